#pragma once
// A piece of rich text cut out of a document (a selection or a whole
// document), kept as a small document of its own that can be inserted at a
// cursor in any document. Copies share the piece; one thread only.

#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvTextDocumentFragmentPrivate;
class CkuvTextDocument;
class CkuvTextCursor;

class KUV_EXPORT CkuvTextDocumentFragment {
public:
    CkuvTextDocumentFragment();
    explicit CkuvTextDocumentFragment(const CkuvTextDocument *document);
    explicit CkuvTextDocumentFragment(const CkuvTextCursor &range);
    CkuvTextDocumentFragment(const CkuvTextDocumentFragment &rhs);
    CkuvTextDocumentFragment &operator=(const CkuvTextDocumentFragment &rhs);
    ~CkuvTextDocumentFragment();

    bool isEmpty() const;
    CkuvString toPlainText() const;
    static CkuvTextDocumentFragment fromPlainText(const CkuvString &plainText);

private:
    friend class CkuvTextCursor;
    CkuvTextDocumentFragmentPrivate *d;
};

} // namespace Zarvik
