#pragma once
// The layout of plain-text documents for the plain text edit: every block is
// laid out on its own in a column of the text width with an 8-pixel margin,
// its rectangle at (0, 0); the edit stacks the blocks. The document size is
// (widest block, block count). Signals: "documentSizeChanged(const CkuvSizeF&)",
// "updateBlock(const CkuvTextBlock&)", "update(const CkuvRectF&)". GUI thread.

#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextobject.h"

namespace Zarvik {

class CkuvPlainTextDocumentLayoutPrivate;

class KUV_EXPORT CkuvPlainTextDocumentLayout : public CkuvAbstractTextDocumentLayout {
public:
    explicit CkuvPlainTextDocumentLayout(CkuvTextDocument *document);
    ~CkuvPlainTextDocumentLayout() override;

    // Blocks are painted by the edit, and hit-tested by its control.
    void draw(CkuvPainter *, const PaintContext &) override {}
    int hitTest(const CkuvPointF &, KUV::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    CkuvSizeF documentSize() const override;
    CkuvRectF frameBoundingRect(CkuvTextFrame *) const override;
    CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const override;
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

    void setTextWidth(double width);
    double textWidth() const;
    void setCursorWidth(int width);
    int cursorWidth() const;
    // Widest line plus both margins; 0 without lines.
    double blockWidth(const CkuvTextBlock &block) const;
    void layoutBlock(const CkuvTextBlock &block) const;
    void ensureBlockLayout(const CkuvTextBlock &block) const;
    void requestUpdate();

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // The private part, open to the plain text edit.
    CkuvPlainTextDocumentLayoutPrivate *priv() const;
    KUV_DECLARE_PRIVATE(CkuvPlainTextDocumentLayout)

private:
    void emitSize() const;
};

} // namespace Zarvik
