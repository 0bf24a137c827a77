#pragma once
// A self-contained animation clock: while running it fires an object timer
// every update interval, maps the elapsed time through a curve shape to a
// value from 0 to 1 and a frame, loops, and can run backwards.

#include "kernel/kuvobject.h"

namespace Zarvik {

class CkuvTimeLinePrivate;

class KUV_EXPORT CkuvTimeLine : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTimeLine)

    enum State { NotRunning = 0, Paused = 1, Running = 2 };
    enum Direction { Forward = 0, Backward = 1 };
    enum CurveShape { EaseInCurve = 0, EaseOutCurve = 1, EaseInOutCurve = 2, LinearCurve = 3, SineCurve = 4, CosineCurve = 5 };

    explicit CkuvTimeLine(int duration = 1000, CkuvObject *parent = nullptr);
    ~CkuvTimeLine() override;

    State state() const;
    int loopCount() const;
    void setLoopCount(int count);
    Direction direction() const;
    void setDirection(Direction direction);
    void toggleDirection();
    int duration() const;
    void setDuration(int duration);
    int startFrame() const;
    void setStartFrame(int frame);
    int endFrame() const;
    void setEndFrame(int frame);
    void setFrameRange(int startFrame, int endFrame);
    int updateInterval() const;
    void setUpdateInterval(int interval);
    CurveShape curveShape() const;
    void setCurveShape(CurveShape shape);
    int currentTime() const;
    int currentFrame() const;
    double currentValue() const;
    int frameForTime(int msec) const;
    virtual double valueForTime(int msec) const;

    void start();
    void resume();
    void stop();
    void setPaused(bool paused);
    void setCurrentTime(int msec);

    void timerEvent(CkuvTimerEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
};

} // namespace Zarvik
