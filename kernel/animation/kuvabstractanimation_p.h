/*
 * Holds the mutable state behind the public animation and driver classes, where groups and other
 * subclasses can extend or reach it.
 */
#pragma once
// Private parts of the animation base and of the drivers.

#include "kernel/animation/kuvabstractanimation.h"
#include "kernel/kuvobject_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvAbstractAnimationPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractAnimation)

    CkuvAbstractAnimationPrivate() = default;
    ~CkuvAbstractAnimationPrivate() override;

    // Gives other classes a way to the private part; a group uses it to write the group field.
    static CkuvAbstractAnimationPrivate *get(CkuvAbstractAnimation *a) { return a->d_func(); }
    void setState(CkuvAbstractAnimation::State newState);

    CkuvAbstractAnimation::State state = CkuvAbstractAnimation::Stopped;
    CkuvAbstractAnimation::Direction direction = CkuvAbstractAnimation::Forward;
    int totalCurrentTime = 0;
    int currentTime = 0;
    int loopCount = 1;
    int currentLoop = 0;
    bool deleteWhenStopped = false;
    bool hasRegisteredTimer = false;
    bool isPause = false;
    bool isGroup = false;
    // A plain back pointer that the group sets and clears; ownership follows the object parent
    // instead.
    CkuvAnimationGroup *group = nullptr;
};

class KUV_EXPORT CkuvAnimationDriverPrivate : public CkuvObjectPrivate {
public:
    CkuvAnimationStopwatch timer;
    bool running = false;
};

} // namespace Zarvik
