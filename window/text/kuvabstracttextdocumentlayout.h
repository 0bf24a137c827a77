#pragma once
// What a text document needs of whatever lays it out: change notification,
// the size and page count, and block rectangles. The document owns it.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class CkuvTextDocument;
class CkuvTextBlock;

class KUV_EXPORT CkuvAbstractTextDocumentLayout : public CkuvObject {
public:
    explicit CkuvAbstractTextDocumentLayout(CkuvTextDocument *doc);
    ~CkuvAbstractTextDocumentLayout() override;

    CkuvTextDocument *document() const { return m_document; }

    virtual int pageCount() const = 0;
    virtual CkuvSizeF documentSize() const = 0;
    virtual CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const = 0;
    virtual void documentChanged(int from, int charsRemoved, int charsAdded) = 0;

private:
    CkuvTextDocument *m_document;
};

} // namespace Zarvik
