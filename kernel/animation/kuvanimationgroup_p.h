#pragma once

#include "kernel/animation/kuvabstractanimation_p.h"
#include "kernel/animation/kuvanimationgroup.h"

namespace Zarvik {

class KUV_EXPORT CkuvAnimationGroupPrivate : public CkuvAbstractAnimationPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAnimationGroup)

    CkuvAnimationGroupPrivate() { isGroup = true; }
    ~CkuvAnimationGroupPrivate() override;

    virtual void animationInsertedAt(int) {}
    virtual void animationRemoved(int index, CkuvAbstractAnimation *animation);
    // Takes the entry at index out; object is that entry as an object.
    void takeAt(int index, CkuvObject *object);

    CkuvList<CkuvAbstractAnimation *> animations;
};

} // namespace Zarvik
