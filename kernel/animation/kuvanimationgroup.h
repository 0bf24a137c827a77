#pragma once
// Base of animations made of other animations: an ordered list of child
// animations kept in step with the object tree.

#include "kernel/animation/kuvabstractanimation.h"

namespace Zarvik {

class CkuvAnimationGroupPrivate;

class KUV_EXPORT CkuvAnimationGroup : public CkuvAbstractAnimation {
public:
    KUV_DECLARE_PRIVATE(CkuvAnimationGroup)

    explicit CkuvAnimationGroup(CkuvObject *parent = nullptr);
    ~CkuvAnimationGroup() override;

    CkuvAbstractAnimation *animationAt(int index) const;
    int animationCount() const;
    int indexOfAnimation(CkuvAbstractAnimation *animation) const;
    void addAnimation(CkuvAbstractAnimation *animation);
    void insertAnimation(int index, CkuvAbstractAnimation *animation);
    void removeAnimation(CkuvAbstractAnimation *animation);
    // The caller owns the animation afterwards.
    CkuvAbstractAnimation *takeAnimation(int index);
    void clear();

    bool event(CkuvEvent *e) override;

protected:
    CkuvAnimationGroup(CkuvAnimationGroupPrivate *dd, CkuvObject *parent);
};

} // namespace Zarvik
