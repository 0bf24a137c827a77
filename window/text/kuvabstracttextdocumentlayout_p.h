#pragma once
// Private data of CkuvAbstractTextDocumentLayout: the inline-object handlers
// by object type and the document laid out. GUI thread only.

#include "kernel/kuvhash.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"
#include "window/text/kuvabstracttextdocumentlayout.h"

namespace Zarvik {

class CkuvTextDocumentPrivate;

// The handler of one object type: the interface that measures and draws,
// and the same component guarded (null once it is destroyed).
struct CkuvTextObjectHandler {
    CkuvTextObjectInterface *handlerInterface = nullptr;
    CkuvPointer<CkuvObject> handlerObject;
};

class CkuvAbstractTextDocumentLayoutPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractTextDocumentLayout)

    // Drops every handler whose component is the destroyed object.
    void _s_handlerDestroyed(CkuvObject *component);

    CkuvHash<int, CkuvTextObjectHandler> objectHandlers;
    CkuvTextDocument *document = nullptr;
    CkuvTextDocumentPrivate *store = nullptr;
};

} // namespace Zarvik
