#pragma once
// Private parts of the text objects. The store sets the store pointer and
// object index when it creates an object; frames learn of their marker
// characters through fragmentAdded and fragmentRemoved.

#include "kernel/kuvobject_p.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtextobject.h"

#include <vector>

namespace Zarvik {

class CkuvTextObjectPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextObject)
    CkuvTextDocumentPrivate *pieceTable = nullptr;
    int objectIndex = -1;
};

class CkuvTextBlockGroupPrivate : public CkuvTextObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextBlockGroup)
    std::vector<CkuvTextBlock> blocks;
    void markBlocksDirty();
};

// A list keeps nothing beyond its group's blocks.
class CkuvTextListPrivate : public CkuvTextBlockGroupPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextList)
};

class KUV_EXPORT CkuvTextFramePrivate : public CkuvTextObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextFrame)
    ~CkuvTextFramePrivate() override;
    virtual void fragmentAdded(CkuvChar type, unsigned fragment);
    virtual void fragmentRemoved(CkuvChar type, unsigned fragment);
    void remove_me();

    unsigned fragment_start = 0;
    unsigned fragment_end = 0;
    CkuvTextFrame *parentFrame = nullptr;
    std::vector<CkuvTextFrame *> childFrames;
    CkuvTextFrameLayoutData *layoutData = nullptr;
};

} // namespace Zarvik
