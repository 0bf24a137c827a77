/*
 * Declares a value class that keeps a string together with the way it is shown, so that callers
 * can copy, compare, measure and paint it as one object. Font and colour each have a plain getter
 * and a second query that takes the caller's default. Measuring accepts a default font in the same
 * way. The static functions work on engines and formats, not on the state of one text.
 */
#pragma once
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/variant/kuvtypeinfo.h"

namespace Zarvik {

class CkuvPainter;
class CkuvPlotTextEngine;

// The text value of the plot library: a string with format, alignment, font, colour, border and
// background, measured and drawn by the text engine of its format.
class KUV_EXPORT CkuvPlotText {
public:
    // An enum in kuvplottextengine.cpp repeats these numbers: there 0 starts a search over the
    // engines and 1 is the fallback, so both places must change together.
    enum TextFormat { AutoText = 0, PlainText = 1 };
    // Separate bits, so a set fits one int: font and background together are 1 | 4 = 5.
    enum PaintAttribute { PaintUsingTextFont = 1, PaintUsingTextColor = 2, PaintBackground = 4 };
    enum LayoutAttribute { MinimumLayout = 1 };

    // Not explicit, so a CkuvString converts to a plot text with the format AutoText.
    CkuvPlotText(const CkuvString &text = CkuvString(), int format = AutoText);
    CkuvPlotText(const CkuvPlotText &other);
    ~CkuvPlotText();
    CkuvPlotText &operator=(const CkuvPlotText &other);

    bool operator==(const CkuvPlotText &other) const;
    bool operator!=(const CkuvPlotText &other) const { return !(*this == other); }

    void setText(const CkuvString &text, int format = AutoText);
    CkuvString text() const;
    // Only the characters count: a text with a background but no string is empty.
    bool isEmpty() const { return text().isEmpty(); }

    void setRenderFlags(int flags);
    int renderFlags() const;

    void setFont(const CkuvFont &font);
    CkuvFont font() const;
    CkuvFont usedFont(const CkuvFont &defaultFont) const;

    void setColor(const CkuvRgba &color);
    CkuvRgba color() const;
    CkuvRgba usedColor(const CkuvRgba &defaultColor) const;

    void setBorderRadius(double radius);
    double borderRadius() const;
    void setBorderPen(const CkuvPen &pen);
    CkuvPen borderPen() const;
    void setBackgroundBrush(const CkuvBrush &brush);
    CkuvBrush backgroundBrush() const;

    void setPaintAttribute(int attribute, bool on = true);
    bool testPaintAttribute(int attribute) const;
    void setLayoutAttribute(int attribute, bool on = true);
    bool testLayoutAttribute(int attribute) const;

    double heightForWidth(double width, const CkuvFont &defaultFont = CkuvFont()) const;
    CkuvSizeF textSize(const CkuvFont &defaultFont = CkuvFont()) const;
    void draw(CkuvPainter *painter, const CkuvRectF &rect, bool rotated = false) const;

    static const CkuvPlotTextEngine *textEngine(const CkuvString &text, int format);
    static void setTextEngine(int format, CkuvPlotTextEngine *engine);
    static const CkuvPlotTextEngine *textEngine(int format);

private:
    struct PrivateData;
    struct LayoutCache;
    // Raw pointers, which is why the copy constructor, assignment and destructor are declared
    // above; implicit ones would copy just the addresses.
    PrivateData *d_data;
    LayoutCache *d_layoutCache;
};

} // namespace Zarvik

KUV_DECLARE_TYPE_ID_NAMED(Zarvik::CkuvPlotText, "CkuvPlotText")
