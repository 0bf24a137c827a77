/*
 * Runs a timeline that turns elapsed milliseconds into a position, an eased value and a frame
 * number. Timer events measure the time since startTime and pass it to the private setCurrentTime,
 * which works out loop and position and sends signals for what changed. Value and frame are not
 * stored but computed from currentTime. The state, the timer id and the elapsed timer change
 * together in start, resume, setPaused and stop.
 */
#include "kernel/animation/kuvtimeline.h"
#include "kernel/animation/kuvtimeline_p.h"

#include "kernel/kuvintproperty_p.h"

#include <cmath>

namespace Zarvik {

namespace {
// These decimal values, not a more precise pi: frames depend on them.
const double kuv_pi = 3.14159265359;
const double kuv_halfpi = 1.570796326795;
} // namespace

void CkuvTimeLinePrivate::setState(CkuvTimeLine::State newState)
{
    if (newState == state)
        return;
    state = newState;
    mm_func()->transmit<void, CkuvTimeLine::State>(newState, "stateChanged(CkuvTimeLine::State)");
}

void CkuvTimeLinePrivate::setCurrentTime(int msecs)
{
    KUV_M(CkuvTimeLine);
    // Read before the position changes, since both are derived from currentTime.
    const double lastValue = m->currentValue();
    const int lastFrame = m->currentFrame();

    // Measures distance travelled, whatever the direction. With a duration of 1000, forward 2300
    // is loop 2 at 300; backward -300 is 1300 travelled, so loop 1 at 700. The division relies on
    // setDuration refusing 0.
    const int elapsed = direction == CkuvTimeLine::Backward ? duration - msecs : msecs;
    const int loop = elapsed / duration;
    bool looping = loop != currentLoop;
    currentLoop = loop;
    currentTime = direction == CkuvTimeLine::Backward ? duration - (elapsed % duration) : elapsed % duration;

    bool finished = false;
    // A loopCount of 0 repeats without end. Otherwise the position is pinned to the final edge,
    // because the remainder would jump back to the start of a loop.
    if (loopCount && currentLoop >= loopCount) {
        finished = true;
        currentTime = direction == CkuvTimeLine::Backward ? 0 : duration;
        currentLoop = loopCount - 1;
    }

    const double value = m->currentValue();
    if (value != lastValue)
        m->transmit<void, double>(value, "valueChanged(double)");

    const int frame = m->currentFrame();
    if (frame != lastFrame) {
        // A tick that crosses a loop boundary may skip the loop's last frame, so that frame is
        // reported before the new one.
        const int transitionFrame = direction == CkuvTimeLine::Forward ? endFrame : startFrame;
        if (looping && !finished && transitionFrame != frame)
            m->transmit<void, int>(transitionFrame, "frameChanged(int)");
        m->transmit<void, int>(frame, "frameChanged(int)");
    }
    // Moving the position by hand while not running does not report the end. The state change is
    // sent before finished().
    if (finished && state == CkuvTimeLine::Running) {
        m->stop();
        m->transmit<void>("finished()");
    }
}

CkuvTimeLine::CkuvTimeLine(int duration, CkuvObject *parent) : CkuvObject(new CkuvTimeLinePrivate, parent)
{
    m_className = "CkuvTimeLine";
    storeherits("CkuvTimeLine");
    setDuration(duration);
}

CkuvTimeLine::~CkuvTimeLine()
{
    // A paused timeline has already given up its timer.
    if (d_func()->state == Running)
        stop();
}

CkuvTimeLine::State CkuvTimeLine::state() const { return d_func()->state; }
int CkuvTimeLine::loopCount() const { return d_func()->loopCount; }
void CkuvTimeLine::setLoopCount(int count) { d_func()->loopCount = count; }
CkuvTimeLine::Direction CkuvTimeLine::direction() const { return d_func()->direction; }

void CkuvTimeLine::setDirection(Direction direction)
{
    KUV_D(CkuvTimeLine);
    d->direction = direction;
    // Restarts the measurement at the present position; otherwise time already elapsed would be
    // applied again in the new direction.
    d->startTime = d->currentTime;
    d->timer.start();
}

void CkuvTimeLine::toggleDirection() { setDirection(direction() == Forward ? Backward : Forward); }
int CkuvTimeLine::duration() const { return d_func()->duration; }

void CkuvTimeLine::setDuration(int duration)
{
    if (duration <= 0) {
        kuvDebug("CkuvTimeLine::setDuration: cannot set duration <= 0");
        return;
    }
    d_func()->duration = duration;
}

int CkuvTimeLine::startFrame() const { return d_func()->startFrame; }
void CkuvTimeLine::setStartFrame(int frame) { d_func()->startFrame = frame; }
int CkuvTimeLine::endFrame() const { return d_func()->endFrame; }
void CkuvTimeLine::setEndFrame(int frame) { d_func()->endFrame = frame; }

void CkuvTimeLine::setFrameRange(int startFrame, int endFrame)
{
    KUV_D(CkuvTimeLine);
    d->startFrame = startFrame;
    d->endFrame = endFrame;
}

int CkuvTimeLine::updateInterval() const { return d_func()->updateInterval; }
// Takes effect when a timer is next started; a running one keeps its interval.
void CkuvTimeLine::setUpdateInterval(int interval) { d_func()->updateInterval = interval; }
CkuvTimeLine::CurveShape CkuvTimeLine::curveShape() const { return d_func()->curveShape; }
void CkuvTimeLine::setCurveShape(CurveShape shape) { d_func()->curveShape = shape; }
int CkuvTimeLine::currentTime() const { return d_func()->currentTime; }
int CkuvTimeLine::currentFrame() const { return frameForTime(d_func()->currentTime); }
double CkuvTimeLine::currentValue() const { return valueForTime(d_func()->currentTime); }

int CkuvTimeLine::frameForTime(int msec) const
{
    const CkuvTimeLinePrivate *d = d_func();
    const double span = double(d->endFrame - d->startFrame) * valueForTime(msec);
    // Forward truncates and backward rounds up, so with an ascending range the final frame appears
    // only at the very end. For frames 0 to 10 and value 0.55, forward gives 5 and backward 6.
    if (d->direction == Forward)
        return d->startFrame + int(span);
    return int(d->startFrame + std::ceil(span));
}

double CkuvTimeLine::valueForTime(int msec) const
{
    const CkuvTimeLinePrivate *d = d_func();
    // Times outside the timeline hold the value of the nearer edge.
    msec = msec < 0 ? 0 : (msec > d->duration ? d->duration : msec);
    const double value = msec / double(d->duration);
    const double sinValue = 0.5 + std::sin(value * kuv_pi - kuv_halfpi) * 0.5;
    switch (d->curveShape) {
    case EaseInCurve:
    case EaseOutCurve: {
        // Weight of the sine against the straight line. For EaseInCurve it is 1.3 - 2 * value:
        // above 1 until 0.15, below 0 after 0.65, and blended in between.
        const double m = d->curveShape == EaseInCurve ? 1 - 2 * value + 0.3 : 1 - 2 * (1 - value) + 0.3;
        if (m < 0)
            return value;
        if (m > 1)
            return sinValue;
        return sinValue * m + value * (1 - m);
    }
    case EaseInOutCurve:
        return sinValue;
    case SineCurve:
        return (std::sin(msec * kuv_pi * 2 / d->duration - kuv_halfpi) + 1) / 2;
    case CosineCurve:
        return (std::cos(msec * kuv_pi * 2 / d->duration - kuv_halfpi) + 1) / 2;
    case LinearCurve:
    default:
        return value;
    }
}

void CkuvTimeLine::start()
{
    KUV_D(CkuvTimeLine);
    if (d->timerId) {
        kuvDebug("CkuvTimeLine::start: already running");
        return;
    }
    int curTime = d->currentTime;
    // Starting at the finishing edge would end at once, so the position goes to the opposite edge.
    // Elsewhere the run continues from where it is, with the loop count reset.
    if (curTime == d->duration && d->direction == Forward)
        curTime = 0;
    else if (curTime == 0 && d->direction == Backward)
        curTime = d->duration;
    d->timerId = startTimer(d->updateInterval);
    d->startTime = curTime;
    d->currentLoop = 0;
    d->timer.start();
    // Running has to be set first, because setCurrentTime stops the timeline and reports the end
    // only in that state.
    d->setState(Running);
    d->setCurrentTime(curTime);
}

void CkuvTimeLine::resume()
{
    KUV_D(CkuvTimeLine);
    if (d->timerId) {
        kuvDebug("CkuvTimeLine::resume: already running");
        return;
    }
    d->timerId = startTimer(d->updateInterval);
    // Continues from the current position and, unlike start(), neither rewinds nor resets the
    // loop.
    d->startTime = d->currentTime;
    d->timer.start();
    d->setState(Running);
}

void CkuvTimeLine::stop()
{
    KUV_D(CkuvTimeLine);
    if (d->timerId)
        killTimer(d->timerId);
    d->setState(NotRunning);
    d->timerId = 0;
}

void CkuvTimeLine::setPaused(bool paused)
{
    KUV_D(CkuvTimeLine);
    if (d->state == NotRunning) {
        kuvDebug("CkuvTimeLine::setPaused: Not running");
        return;
    }
    if (paused && d->state != Paused) {
        // Remembered here, since resuming restarts the elapsed timer from zero and adds it to
        // startTime.
        d->startTime = d->currentTime;
        killTimer(d->timerId);
        d->timerId = 0;
        d->setState(Paused);
    } else if (!paused && d->state == Paused) {
        d->timerId = startTimer(d->updateInterval);
        d->timer.start();
        d->setState(Running);
    }
}

void CkuvTimeLine::setCurrentTime(int msec)
{
    KUV_D(CkuvTimeLine);
    d->startTime = 0;
    d->currentLoop = 0;
    d->timer.restart();
    d->setCurrentTime(msec);
}

void CkuvTimeLine::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvTimeLine);
    // Timers belonging to others are left unaccepted.
    if (e->timerId() != d->timerId) {
        e->setAccepted(false);
        return;
    }
    e->setAccepted(true);
    // The position comes from the clock, not from counting ticks, so late or lost ticks do not
    // slow the timeline.
    const int elapsed = int(d->timer.elapsed());
    d->setCurrentTime(d->direction == Forward ? d->startTime + elapsed : d->startTime - elapsed);
}

bool CkuvTimeLine::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvTimeLine);
    if (!argv || !name)
        return false;
    // Properties whose setter checks a value or restarts the measurement go through that setter;
    // the others write the field directly.
    if (kuv_strcmp(name, "duration"))
        return kuvIntProperty(call, argv, d->duration, [this](int v) { setDuration(v); });
    if (kuv_strcmp(name, "updateInterval"))
        return kuvIntProperty(call, argv, d->updateInterval, [d](int v) { d->updateInterval = v; });
    if (kuv_strcmp(name, "currentTime"))
        return kuvIntProperty(call, argv, d->currentTime, [this](int v) { setCurrentTime(v); });
    if (kuv_strcmp(name, "loopCount"))
        return kuvIntProperty(call, argv, d->loopCount, [d](int v) { d->loopCount = v; });
    if (kuv_strcmp(name, "direction"))
        return kuvIntProperty(call, argv, int(d->direction), [this](int v) { setDirection(Direction(v)); }, "Direction");
    if (kuv_strcmp(name, "curveShape"))
        return kuvIntProperty(call, argv, int(d->curveShape), [d](int v) { d->curveShape = CurveShape(v); }, "CurveShape");
    if (kuv_strcmp(name, "reregisterTimers"))
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

} // namespace Zarvik
