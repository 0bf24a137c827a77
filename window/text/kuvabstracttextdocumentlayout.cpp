// The parts of the layout interface that every layout shares: the inline
// object handlers and the format and anchor look-ups. GUI thread only.

#include "window/text/kuvabstracttextdocumentlayout.h"

#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextobject.h"

namespace Zarvik {

CkuvTextObjectInterface::CkuvTextObjectInterface(CkuvObject *parent) : CkuvObject(parent)
{
    m_className = "CkuvTextObjectInterface";
    storeherits("CkuvTextObjectInterface");
}

CkuvTextObjectInterface::~CkuvTextObjectInterface() = default;

void CkuvAbstractTextDocumentLayout::draw(CkuvPainter *, const PaintContext &) {}

int CkuvAbstractTextDocumentLayout::hitTest(const CkuvPointF &, KUV::HitTestAccuracy) const { return -1; }

CkuvRectF CkuvAbstractTextDocumentLayout::frameBoundingRect(CkuvTextFrame *) const { return CkuvRectF(); }

void CkuvAbstractTextDocumentLayout::registerHandler(int objectType, CkuvObject *handlerObject)
{
    if (!handlerObject || !handlerObject->inherits("CkuvTextObjectInterface"))
        return;
    // Changes held back are laid out with the handlers they were made under.
    m_document->docHandle()->settleLayout();
    // The guarded pointer reads null once the component is destroyed, which
    // is all the removal a gone component needs.
    m_handlers[objectType] = handlerObject;
}

CkuvTextObjectInterface *CkuvAbstractTextDocumentLayout::handlerForObject(int objectType) const
{
    auto it = m_handlers.find(objectType);
    if (it == m_handlers.end() || it->second.isNull())
        return nullptr;
    return static_cast<CkuvTextObjectInterface *>(it->second.data());
}

void CkuvAbstractTextDocumentLayout::resizeInlineObject(CkuvTextInlineObject item, int posInDocument,
                                                        const CkuvTextFormat &format)
{
    CkuvTextObjectInterface *handler = handlerForObject(format.objectType());
    if (!handler)
        return;
    const CkuvSizeF s = handler->objectSize(m_document, posInDocument, format);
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
        handler->paintObject(painter, rect, m_document, posInDocument, format);
}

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
    return fragmentAt(m_document, pos).charFormat();
}

int CkuvAbstractTextDocumentLayout::formatIndex(int pos) const
{
    const CkuvTextFragment f = fragmentAt(m_document, pos);
    return f.isValid() ? f.charFormatIndex() : -1;
}

CkuvString CkuvAbstractTextDocumentLayout::anchorAt(const CkuvPointF &pos) const
{
    const int p = hitTest(pos, KUV::ExactHit);
    if (p < 0)
        return CkuvString();
    return format(p).anchorHref();
}

} // namespace Zarvik
