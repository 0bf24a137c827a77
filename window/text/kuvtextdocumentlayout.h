#pragma once
// The layout of rich-text documents: frames, flows of blocks, floats,
// tables and pages, laid out lazily in steps on a 10 ms timer so that a long
// document never holds the GUI thread; then hit tests and drawing.
// Signals: "documentSizeChanged(const CkuvSizeF&)", "pageCountChanged(int)",
// "update(const CkuvRectF&)". GUI thread only.

#include "kernel/kuvbasictimer.h"
#include "window/text/kuvabstracttextdocumentlayout.h"

namespace Zarvik {

class CkuvTextDocumentLayoutPrivate;

class KUV_EXPORT CkuvTextDocumentLayout : public CkuvAbstractTextDocumentLayout {
public:
    explicit CkuvTextDocumentLayout(CkuvTextDocument *doc);
    ~CkuvTextDocumentLayout() override;

    void draw(CkuvPainter *painter, const PaintContext &context) override;
    int hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    CkuvSizeF documentSize() const override;
    CkuvRectF frameBoundingRect(CkuvTextFrame *frame) const override;
    CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const override;
    // Lays out the frames the change touches (lazily after a whole new
    // text) and reports the new size and the area to repaint.
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    // An object with a handler takes the handler's size; a frame standing
    // for the object gets it as its own, and a floating one takes no room in
    // the line.
    void resizeInlineObject(CkuvTextInlineObject item, int posInDocument, const CkuvTextFormat &format) override;
    // A floating object frame is placed as a float of its frame's flow.
    void positionInlineObject(CkuvTextInlineObject item, int posInDocument, const CkuvTextFormat &format) override;
    // Floating frames are drawn with their flow, not in the line.
    void drawInlineObject(CkuvPainter *painter, const CkuvRectF &rect, CkuvTextInlineObject item, int posInDocument,
                          const CkuvTextFormat &format) override;

    void setCursorWidth(int width);
    int cursorWidth() const;
    // Every line gets this many columns; no relayout by itself.
    void setFixedColumnWidth(int width);
    double idealWidth() const;
    bool contentHasAlignment() const;
    // 100 when complete, else the laid-out share of the document.
    int layoutStatus() const;
    void ensureLayouted(double y) const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void timerEvent(CkuvTimerEvent *e) override;
    CkuvSizeF dynamicDocumentSize() const;
    int dynamicPageCount() const;
    // Lays out the frames the change touches; the area to repaint.
    CkuvRectF doLayout(int from, int oldLength, int length);
    void layoutFinished();

private:
    friend class CkuvTextDocumentLayoutPrivate;
    CkuvTextDocumentLayoutPrivate *d;
};

} // namespace Zarvik
