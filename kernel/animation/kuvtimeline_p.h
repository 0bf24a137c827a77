/*
 * Holds the settings and running state behind a time line; the defaults describe one forward run
 * with an eased curve.
 */
#pragma once

#include "kernel/animation/kuvanimationclock_p.h"
#include "kernel/animation/kuvtimeline.h"
#include "kernel/kuvobject_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvTimeLinePrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTimeLine)

    void setCurrentTime(int msecs);
    void setState(CkuvTimeLine::State newState);

    int startTime = 0;
    int duration = 1000;
    int startFrame = 0;
    int endFrame = 0;
    // With the default duration of 1000, an interval of 40 splits one run into 25 steps.
    int updateInterval = 40;
    int loopCount = 1;
    int currentLoop = 0;
    int currentTime = 0;
    int timerId = 0;
    CkuvAnimationStopwatch timer;
    CkuvTimeLine::Direction direction = CkuvTimeLine::Forward;
    CkuvTimeLine::CurveShape curveShape = CkuvTimeLine::EaseInOutCurve;
    CkuvTimeLine::State state = CkuvTimeLine::NotRunning;
};

} // namespace Zarvik
