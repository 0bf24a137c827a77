#pragma once
// What a text document needs of whatever lays it out: change notification,
// the size and page count, block and frame rectangles, hit tests and
// drawing, and the handlers that measure and draw inline objects. The
// document owns it. GUI thread only.

#include "kernel/kuvobject.h"
#include "kernel/kuvpointer.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "window/styles/kuvpalette.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextformat.h"

#include <map>

namespace KUV {
enum HitTestAccuracy { ExactHit = 0, FuzzyHit = 1 };
}

namespace Zarvik {

class CkuvTextDocument;
class CkuvAbstractTextDocumentLayoutPrivate;
class CkuvTextBlock;
class CkuvTextFrame;
class CkuvTextInlineObject;
class CkuvPainter;

// Measures and draws the inline objects of one object type.
class KUV_EXPORT CkuvTextObjectInterface : public CkuvObject {
public:
    explicit CkuvTextObjectInterface(CkuvObject *parent = nullptr);
    ~CkuvTextObjectInterface() override;
    virtual CkuvSizeF objectSize(CkuvTextDocument *doc, int posInDocument, const CkuvTextFormat &format) = 0;
    virtual void paintObject(CkuvPainter *painter, const CkuvRectF &rect, CkuvTextDocument *doc, int posInDocument,
                             const CkuvTextFormat &format) = 0;
};

class KUV_EXPORT CkuvAbstractTextDocumentLayout : public CkuvObject {
public:
    struct Selection {
        CkuvTextCursor cursor;
        CkuvTextCharFormat format;
    };
    struct PaintContext {
        int caretPosition = -1;
        CkuvPalette palette;
        // Without positive width and height: no clipping.
        CkuvRectF clipRect;
        CkuvVector<Selection> selectionList;
    };

    explicit CkuvAbstractTextDocumentLayout(CkuvTextDocument *doc);
    ~CkuvAbstractTextDocumentLayout() override;

    CkuvTextDocument *document() const;

    virtual void draw(CkuvPainter *painter, const PaintContext &context) = 0;
    // A document position, -1 for none.
    virtual int hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const = 0;
    virtual int pageCount() const = 0;
    virtual CkuvSizeF documentSize() const = 0;
    virtual CkuvRectF frameBoundingRect(CkuvTextFrame *frame) const = 0;
    virtual CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const = 0;
    virtual void documentChanged(int from, int charsRemoved, int charsAdded) = 0;
    virtual void resizeInlineObject(CkuvTextInlineObject item, int posInDocument, const CkuvTextFormat &format);
    virtual void positionInlineObject(CkuvTextInlineObject item, int posInDocument, const CkuvTextFormat &format);
    virtual void drawInlineObject(CkuvPainter *painter, const CkuvRectF &rect, CkuvTextInlineObject item,
                                  int posInDocument, const CkuvTextFormat &format);

    // Anything but a text object interface is refused; a later component
    // for the same type replaces the earlier one.
    void registerHandler(int objectType, CkuvObject *handlerObject);
    // Null for unknown types and for components that are gone.
    CkuvTextObjectInterface *handlerForObject(int objectType) const;
    // The anchor target at a point (exact hit), empty when none.
    CkuvString anchorAt(const CkuvPointF &pos) const;

protected:
    CkuvAbstractTextDocumentLayout(CkuvAbstractTextDocumentLayoutPrivate *d, CkuvTextDocument *doc);
    CkuvTextCharFormat format(int pos) const;
    int formatIndex(int pos) const;

private:
    KUV_DECLARE_PRIVATE(CkuvAbstractTextDocumentLayout)
};

} // namespace Zarvik
