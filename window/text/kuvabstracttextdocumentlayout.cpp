// The parts of the layout interface that every layout shares: the inline
// object handlers and the format and anchor look-ups. GUI thread only.

#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvabstracttextdocumentlayout_p.h"

#include "kernel/kuvconnection.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextobject.h"

namespace Zarvik {

// Keeps a table from object type to the component that measures and draws inline objects of that
// type, and answers format and anchor queries by document position. Sizing and drawing both go
// through handlerForObject(), so a type without a live handler is left unsized and undrawn.
// Entries leave the table when their component signals its destruction. Anchor look-up chains the
// subclass's hitTest() to format(), which searches the fragments of the block at that position.
CkuvTextObjectInterface::CkuvTextObjectInterface(CkuvObject *parent) : CkuvObject(parent)
{
    m_className = "CkuvTextObjectInterface";
    storeherits("CkuvTextObjectInterface");
}

CkuvTextObjectInterface::~CkuvTextObjectInterface() = default;

CkuvTextDocument *CkuvAbstractTextDocumentLayout::document() const { return d_func()->document; }

void CkuvAbstractTextDocumentLayout::registerHandler(int objectType, CkuvObject *handlerObject)
{
    KUV_D(CkuvAbstractTextDocumentLayout);
    // The static_cast below relies on this check, which matches the class name by string; renaming
    // the interface means changing the string here and in its constructor together.
    if (!handlerObject || !handlerObject->inherits("CkuvTextObjectInterface"))
        return;
    CkuvConnection::connection(handlerObject, "destroyed(CkuvObject*)", this,
                               std::function<void(CkuvObject *)>([d](CkuvObject *o) { d->_s_handlerDestroyed(o); }));
    CkuvTextObjectHandler h;
    h.handlerInterface = static_cast<CkuvTextObjectInterface *>(handlerObject);
    h.handlerObject = handlerObject;
    // Only the table entry is replaced; the earlier component is neither deleted nor disconnected
    // here.
    d->objectHandlers.insert(objectType, h);
}

// Walks the whole table rather than stopping at the first match, because one component may be
// registered for several object types.
void CkuvAbstractTextDocumentLayoutPrivate::_s_handlerDestroyed(CkuvObject *component)
{
    for (auto it = objectHandlers.begin(); it != objectHandlers.end();) {
        // erase() yields the next valid iterator, so only the other branch advances.
        if (static_cast<CkuvObject *>(it.value().handlerInterface) == component)
            it = objectHandlers.erase(it);
        else
            ++it;
    }
}

CkuvTextObjectInterface *CkuvAbstractTextDocumentLayout::handlerForObject(int objectType) const
{
    KUV_D(const CkuvAbstractTextDocumentLayout);
    auto it = d->objectHandlers.constFind(objectType);
    // The guard covers a component gone before its signal reached us.
    if (it == d->objectHandlers.constEnd() || it.value().handlerObject.isNull())
        return nullptr;
    return it.value().handlerInterface;
}

void CkuvAbstractTextDocumentLayout::resizeInlineObject(CkuvTextInlineObject item, int posInDocument,
                                                        const CkuvTextFormat &format)
{
    CkuvTextObjectInterface *handler = handlerForObject(format.objectType());
    if (!handler)
        return;
    // The full height becomes ascent, so the object stands on the baseline: a size of 40 by 30
    // gives width 40, ascent 30, descent 0.
    const CkuvSizeF s = handler->objectSize(document(), posInDocument, format);
    item.setWidth(s.width());
    item.setAscent(s.height());
    item.setDescent(0);
}

void CkuvAbstractTextDocumentLayout::positionInlineObject(CkuvTextInlineObject, int, const CkuvTextFormat &) {}

void CkuvAbstractTextDocumentLayout::drawInlineObject(CkuvPainter *painter, const CkuvRectF &rect,
                                                      CkuvTextInlineObject, int posInDocument,
                                                      const CkuvTextFormat &format)
{
    CkuvTextObjectInterface *handler = handlerForObject(format.objectType());
    if (handler)
        handler->paintObject(painter, rect, document(), posInDocument, format);
}

// Scans the block's fragments in order; without a document or a fragment containing the position,
// the result is a default-constructed fragment.
static CkuvTextFragment fragmentAt(const CkuvTextDocument *doc, int pos)
{
    if (!doc)
        return CkuvTextFragment();
    const CkuvTextBlock block = doc->findBlock(pos);
    for (CkuvTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(pos))
            return it.fragment();
    return CkuvTextFragment();
}

CkuvTextCharFormat CkuvAbstractTextDocumentLayout::format(int pos) const
{
    return fragmentAt(document(), pos).charFormat();
}

int CkuvAbstractTextDocumentLayout::formatIndex(int pos) const
{
    const CkuvTextFragment f = fragmentAt(document(), pos);
    // -1 keeps "no fragment" distinct from a real index such as 0.
    return f.isValid() ? f.charFormatIndex() : -1;
}

CkuvString CkuvAbstractTextDocumentLayout::anchorAt(const CkuvPointF &pos) const
{
    const int p = hitTest(pos, KUV::ExactHit);
    // A miss must stop here, since format() expects a document position and -1 is not one.
    if (p < 0)
        return CkuvString();
    return format(p).anchorHref();
}

} // namespace Zarvik
