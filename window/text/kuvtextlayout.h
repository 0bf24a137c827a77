#pragma once
// One paragraph broken into lines: the caller creates lines one by one,
// gives each a width (or a column count) and a position, then asks cursor
// questions and draws. Text geometry is whole pixels. GUI thread.
//
//     layout.beginLayout();
//     for (CkuvTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
//         l.setLineWidth(w);
//         l.setPosition(CkuvPointF(0, y));
//         y += l.height() + 1;
//     }
//     layout.endLayout();

#include "kernel/kuvvector.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "window/text/kuvtextengine_p.h"
#include "window/text/kuvtextformat.h"
#include "window/text/kuvtextoption.h"

namespace Zarvik {

class CkuvPainter;
class CkuvTextLine;

class KUV_EXPORT CkuvTextInlineObject {
public:
    CkuvTextInlineObject(int item, CkuvTextEngine *engine) : m_item(item), m_engine(engine) {}
    bool isValid() const { return m_engine != nullptr; }

    double width() const;
    double ascent() const;
    double descent() const;
    double height() const { return ascent() + descent() - 1; }
    CkuvRectF rect() const;
    void setWidth(double w);
    void setAscent(double a);
    void setDescent(double d);
    int textPosition() const;
    int textDirection() const { return 0; }
    int formatIndex() const { return 0; }
    CkuvTextFormat format() const { return CkuvTextFormat(); }

private:
    int m_item;
    CkuvTextEngine *m_engine;
};

class KUV_EXPORT CkuvTextLayout {
public:
    typedef CkuvTextFormatRange FormatRange;
    enum CursorMode { SkipCharacters = 0, SkipWords = 1 };

    CkuvTextLayout();
    explicit CkuvTextLayout(const CkuvString &text);
    CkuvTextLayout(const CkuvString &text, const CkuvFont &font);
    // The text is the source's, read when the layout itemizes.
    explicit CkuvTextLayout(const CkuvTextLayoutSource *source);
    ~CkuvTextLayout();
    CkuvTextLayout(const CkuvTextLayout &) = delete;
    CkuvTextLayout &operator=(const CkuvTextLayout &) = delete;

    void setText(const CkuvString &text);
    CkuvString text() const;
    // Used from the next beginLayout on.
    void setFont(const CkuvFont &font);
    CkuvFont font() const;
    void setTextOption(const CkuvTextOption &option);
    CkuvTextOption textOption() const;
    // Character formats over ranges: font, foreground, background and
    // underline of their characters. Used from the next beginLayout on.
    void setAdditionalFormats(const CkuvVector<FormatRange> &formats);
    CkuvVector<FormatRange> additionalFormats() const;
    void clearAdditionalFormats() { setAdditionalFormats(CkuvVector<FormatRange>()); }
    void setPosition(const CkuvPointF &p);
    CkuvPointF position() const;
    void setCacheEnabled(bool enable);
    bool cacheEnabled() const;

    void beginLayout();
    // An invalid line once the text is used up or outside begin/endLayout.
    CkuvTextLine createLine();
    void endLayout();
    void clearLayout();

    int lineCount() const;
    CkuvTextLine lineAt(int i) const;
    CkuvTextLine lineForTextPosition(int pos) const;
    CkuvRectF boundingRect() const;
    double minimumWidth() const;
    double maximumWidth() const;

    bool isValidCursorPosition(int pos) const;
    int nextCursorPosition(int pos, CursorMode mode = SkipCharacters) const;
    int previousCursorPosition(int pos, CursorMode mode = SkipCharacters) const;

    // Draws the lines inside clip (all when clip is empty). The selections
    // are filled with their format's background (the palette's highlight
    // when none) under their characters, whose text takes the format's
    // foreground (the highlighted-text colour when none); every character is
    // drawn once.
    void draw(CkuvPainter *p, const CkuvPointF &pos, const CkuvVector<FormatRange> &selections = CkuvVector<FormatRange>(),
              const CkuvRectF &clip = CkuvRectF()) const;
    void drawCursor(CkuvPainter *p, const CkuvPointF &pos, int cursorPosition) const;
    void drawCursor(CkuvPainter *p, const CkuvPointF &pos, int cursorPosition, int width) const;

    CkuvTextEngine *engine() const { return d; }

private:
    CkuvTextEngine *d;
};

class KUV_EXPORT CkuvTextLine {
public:
    enum Edge { Leading = 0, Trailing = 1 };
    enum CursorPosition { CursorBetweenCharacters = 0, CursorOnCharacter = 1 };

    CkuvTextLine() = default;
    CkuvTextLine(int index, CkuvTextEngine *engine) : m_index(index), m_engine(engine) {}
    bool isValid() const { return m_engine != nullptr; }
    int lineNumber() const { return m_index; }

    CkuvRectF rect() const;
    CkuvRectF naturalTextRect() const;
    double x() const;
    double y() const;
    double width() const;
    double ascent() const;
    double descent() const;
    // ascent + descent - 1.
    double height() const;
    double naturalTextWidth() const;
    int textStart() const;
    int textLength() const;
    CkuvPointF position() const { return CkuvPointF(x(), y()); }
    void setPosition(const CkuvPointF &p);

    void setLineWidth(double width);
    void setNumColumns(int columns);
    void setNumColumns(int columns, double width);

    // x of the cursor before *cursorPos, which is clamped into the line.
    double cursorToX(int *cursorPos, Edge edge = Leading) const;
    double cursorToX(int cursorPos, Edge edge = Leading) const { return cursorToX(&cursorPos, edge); }
    int xToCursor(double x, CursorPosition mode = CursorBetweenCharacters) const;

    // The line's text from its baseline at pos; range (may be null) and
    // selections as for the layout's draw.
    void draw(CkuvPainter *p, const CkuvPointF &pos, const CkuvTextFormatRange *range = nullptr) const;

private:
    friend class CkuvTextLayout;
    CkuvScriptLine &line() const;
    void layout(int columns, int width);
    void drawLine(CkuvPainter *p, const CkuvPointF &origin, const CkuvVector<CkuvTextFormatRange> &selections) const;

    int m_index = 0;
    CkuvTextEngine *m_engine = nullptr;
};

} // namespace Zarvik
