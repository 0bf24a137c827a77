#pragma once
// The layout of plain-text documents for the plain text edit: every block is
// laid out on its own in a column of the text width with an 8-pixel margin,
// its rectangle at (0, 0); the edit stacks the blocks. The document size is
// (widest block, block count). Signals: "documentSizeChanged(const CkuvSizeF&)",
// "updateBlock(const CkuvTextBlock&)", "update(const CkuvRectF&)". GUI thread.

#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextobject.h"

#include <unordered_map>
#include <utility>

namespace Zarvik {

class CkuvPlainTextEditPrivate;

class KUV_EXPORT CkuvPlainTextDocumentLayout : public CkuvAbstractTextDocumentLayout {
public:
    explicit CkuvPlainTextDocumentLayout(CkuvTextDocument *document);
    ~CkuvPlainTextDocumentLayout() override;

    int pageCount() const override { return 1; }
    CkuvSizeF documentSize() const override;
    CkuvRectF frameBoundingRect(CkuvTextFrame *) const override { return CkuvRectF(0, 0, m_textWidth, 2147483647.0); }
    CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const override;
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

    void setTextWidth(double width);
    double textWidth() const { return m_textWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }
    int cursorWidth() const { return m_cursorWidth; }
    // Widest line plus both margins; 0 without lines.
    double blockWidth(const CkuvTextBlock &block) const;
    void layoutBlock(const CkuvTextBlock &block) const;
    void ensureBlockLayout(const CkuvTextBlock &block) const;
    void requestUpdate();

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // The edit whose viewport width sets the text width; of several edits on
    // one document only a wider one takes over. Set and cleared by the edits.
    CkuvPlainTextEditPrivate *drivingView = nullptr;
    // Set by the edit while it changes many blocks at once.
    bool suppressBlockUpdates = false;
    bool suppressSizeSignal = false;

private:
    void emitSize() const;
    // Line count and height of the blocks laid out so far, by block: an
    // edit empties a block's lines before the layout hears of it.
    mutable std::unordered_map<int, std::pair<int, double>> m_laidOut;
    double m_textWidth = 0;
    mutable double m_widestWidth = 0;
    mutable int m_widestBlockNumber = 0;
    int m_knownBlockCount = 1;
    int m_cursorWidth = 1;
};

} // namespace Zarvik
