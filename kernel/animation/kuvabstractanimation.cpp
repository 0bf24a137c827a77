/*
 * Runs timed animations from one shared clock. A driver tick goes to the unified timer, which
 * works out the time passed and gives it to its animation timers; these move each top-level
 * animation with setCurrentTime, and an animation that reaches its end stops itself. Starting runs
 * the other way: setState registers the animation, the animation timer registers with the unified
 * timer, and that starts the driver. When nothing but pause animations run, the driver rests and a
 * slow pause timer ticks instead. Both timers are process-wide objects, and no lock guards their
 * lists.
 */
#include "kernel/animation/kuvabstractanimation.h"
#include "kernel/animation/kuvabstractanimation_p.h"

#include "kernel/animation/kuvanimationgroup.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"

#include <climits>

namespace Zarvik {

namespace {

// Takes item out of running, keeping a tick loop's index on the item after it,
// or out of toStart when it is not running. True when running became empty
// and no stop is pending yet: the caller stops its timer then.
template <typename T>
bool takeOutOfRunning(CkuvList<T *> &running, CkuvList<T *> &toStart, T *item, int &index, bool &stopPending)
{
    const int idx = running.indexOf(item);
    if (idx == -1) {
        toStart.removeOne(item);
        return false;
    }
    running.removeAt(idx);
    // Removing at or before the index shifts the rest down by one. With the loop at index 2 and
    // item 1 removed, the index becomes 1 and the loop's ++ brings it to 2, the item that was at
    // 3. Outside a loop it may fall to -1, which does not matter because both loops begin at 0.
    if (idx <= index)
        --index;
    if (!running.isEmpty() || stopPending)
        return false;
    // Cleared again by the caller's stopTimer(), so a nested removal does not ask for a second
    // stop.
    stopPending = true;
    return true;
}

} // namespace

// ---- animation ----

CkuvAbstractAnimationPrivate::~CkuvAbstractAnimationPrivate() = default;

// The one path for state changes outside the destructor: rewind if starting, switch the state,
// register or unregister with the timer, notify, then act on the new state. The timer comes before
// the notifications, so callbacks find the registration already in step with the state.
void CkuvAbstractAnimationPrivate::setState(CkuvAbstractAnimation::State newState)
{
    typedef CkuvAbstractAnimation A;
    // With a loop count of 0 there is nothing to play, so start() leaves the animation stopped.
    if (state == newState || loopCount == 0)
        return;
    KUV_M(CkuvAbstractAnimation);
    const A::State oldState = state;
    // Taken before the callbacks below can move time, loop or direction; the Stopped case uses
    // them to tell a full run from an early stop.
    const int oldCurrentTime = currentTime;
    const int oldCurrentLoop = currentLoop;
    const A::Direction oldDirection = direction;

    // Leaving Stopped rewinds, while going on from Paused keeps the position. Backward starts at
    // the far end: 200 ms with 3 loops starts at 600. An endless animation has a total of -1, so
    // it starts at the end of a single loop.
    if (oldState == A::Stopped && (newState == A::Paused || newState == A::Running)) {
        totalCurrentTime = currentTime =
            direction == A::Forward ? 0 : (loopCount == -1 ? m->duration() : m->totalDuration());
    }

    state = newState;
    // updateState and the slots of both signals may delete the animation or change its state
    // again. After each of them the method returns if that happened, because the nested setState
    // has then done its own notifying.
    CkuvPointer<A> guard(m);
    // A child of a group that is not stopped is only counted as running; it does not get its own
    // place in the tick list.
    const bool isTopLevel = !group || group->state() == A::Stopped;
    if (oldState == A::Running) {
        // Brings the time up to now before the animation leaves the timer; otherwise time passed
        // since the last slow tick would be missing from the paused position.
        if (newState == A::Paused && hasRegisteredTimer)
            CkuvAnimationTimer::ensureTimerUpdate();
        CkuvAnimationTimer::unregisterAnimation(m);
    } else if (newState == A::Running) {
        CkuvAnimationTimer::registerAnimation(m, isTopLevel);
    }

    m->updateState(newState, oldState);
    if (guard.isNull() || newState != state)
        return;
    m->transmit<void, A::State, A::State>(newState, oldState,
                                          "updateState(CkuvAbstractAnimation::State,CkuvAbstractAnimation::State)");
    if (guard.isNull() || newState != state)
        return;
    m->transmit<void, A::State, A::State>(newState, oldState,
                                          "stateChanged(CkuvAbstractAnimation::State,CkuvAbstractAnimation::State)");
    if (guard.isNull() || newState != state)
        return;

    switch (state) {
    case A::Paused:
        break;
    case A::Running:
        // Applies the start position at once instead of at the first tick. An animation of
        // duration 0 is at its end right away and stops inside this call.
        if (oldState == A::Stopped && isTopLevel) {
            CkuvAnimationTimer::ensureTimerUpdate();
            m->setCurrentTime(totalCurrentTime);
        }
        break;
    case A::Stopped: {
        const int dura = m->duration();
        // Deleted later, not here, because this method and its callers still use the object.
        if (deleteWhenStopped)
            m->deleteLater();
        // finished is sent for a run to the end. Forward, 200 ms with 3 loops ends at time 200 in
        // loop 2, and 200 * 3 equals 200 * 3; a stop at 150 gives 450 and no signal. Without a
        // fixed length or loop count, any stop counts as finished. The products are 64-bit so that
        // long animations do not overflow.
        if (dura == -1 || loopCount < 0 ||
            (oldDirection == A::Forward && kint64(oldCurrentTime) * (oldCurrentLoop + 1) == kint64(dura) * loopCount) ||
            (oldDirection == A::Backward && oldCurrentTime == 0))
            m->transmit<void>("finished");
        break;
    }
    }
}

CkuvAbstractAnimation::CkuvAbstractAnimation(CkuvObject *parent)
    : CkuvAbstractAnimation(new CkuvAbstractAnimationPrivate, parent)
{
}

CkuvAbstractAnimation::CkuvAbstractAnimation(CkuvAbstractAnimationPrivate *dd, CkuvObject *parent)
    : CkuvObject(dd, nullptr)
{
    m_className = "CkuvAbstractAnimation";
    storeherits("CkuvAbstractAnimation");
    // Parented after the class chain is set, so a group parent recognises an animation.
    setParent(parent);
}

// Does not use setState: in a destructor the virtual updateState no longer reaches the subclass. A
// running animation must leave the timer here, or the next tick would use a deleted object; a
// paused one left it when it was paused.
CkuvAbstractAnimation::~CkuvAbstractAnimation()
{
    KUV_D(CkuvAbstractAnimation);
    if (d->state != Stopped) {
        const State oldState = d->state;
        d->state = Stopped;
        transmit<void, State, State>(Stopped, oldState,
                                     "stateChanged(CkuvAbstractAnimation::State,CkuvAbstractAnimation::State)");
        if (oldState == Running)
            CkuvAnimationTimer::unregisterAnimation(this);
    }
}

CkuvAbstractAnimation::State CkuvAbstractAnimation::state() const { return d_func()->state; }
CkuvAnimationGroup *CkuvAbstractAnimation::group() const { return d_func()->group; }
CkuvAbstractAnimation::Direction CkuvAbstractAnimation::direction() const { return d_func()->direction; }
// Time over all loops, while currentLoopTime() is the time within the loop. For 200 ms loops, 450
// here means loop 2 at 50.
int CkuvAbstractAnimation::currentTime() const { return d_func()->totalCurrentTime; }
int CkuvAbstractAnimation::currentLoopTime() const { return d_func()->currentTime; }
int CkuvAbstractAnimation::loopCount() const { return d_func()->loopCount; }
void CkuvAbstractAnimation::setLoopCount(int loopCount) { d_func()->loopCount = loopCount; }
int CkuvAbstractAnimation::currentLoop() const { return d_func()->currentLoop; }

// A duration of 0 or -1 is returned unchanged, and endless looping gives -1, which means no known
// end. Otherwise 200 ms with 3 loops gives 600.
int CkuvAbstractAnimation::totalDuration() const
{
    const int dura = duration();
    if (dura <= 0)
        return dura;
    const int loops = loopCount();
    if (loops < 0)
        return -1;
    return dura * loops;
}

// On a stopped animation the position moves to where the new direction begins: Backward with 200
// ms and 3 loops gives time 200 in loop 2.
void CkuvAbstractAnimation::setDirection(Direction direction)
{
    KUV_D(CkuvAbstractAnimation);
    if (d->direction == direction)
        return;
    if (state() == Stopped) {
        if (direction == Backward) {
            d->currentTime = duration();
            d->currentLoop = d->loopCount - 1;
        } else {
            d->currentTime = 0;
            d->currentLoop = 0;
        }
    }
    // Time already passed must be counted in the old direction, since the tick takes its sign from
    // direction; so the update comes before the switch.
    if (d->hasRegisteredTimer)
        CkuvAnimationTimer::ensureTimerUpdate();
    d->direction = direction;
    updateDirection(direction);
    // The time left in a pause animation depends on the direction, so the pause length is worked
    // out again.
    if (d->hasRegisteredTimer)
        CkuvAnimationTimer::updateAnimationTimer();
    transmit<void, Direction>(direction, "directionChanged(CkuvAbstractAnimation::Direction)");
}

// On a paused animation this goes on from where it was. On a running one it does nothing, and the
// deletion policy stays as it was.
void CkuvAbstractAnimation::start(DeletionPolicy policy)
{
    KUV_D(CkuvAbstractAnimation);
    if (d->state == Running)
        return;
    d->deleteWhenStopped = policy != KeepWhenStopped;
    d->setState(Running);
}

void CkuvAbstractAnimation::stop()
{
    KUV_D(CkuvAbstractAnimation);
    if (d->state == Stopped)
        return;
    d->setState(Stopped);
}

void CkuvAbstractAnimation::pause()
{
    KUV_D(CkuvAbstractAnimation);
    // Refused because setState would otherwise rewind and pause an animation that was not started.
    if (d->state == Stopped) {
        kuvDebug("CkuvAbstractAnimation::pause: Cannot pause a stopped animation ");
        return;
    }
    d->setState(Paused);
}

void CkuvAbstractAnimation::resume()
{
    KUV_D(CkuvAbstractAnimation);
    if (d->state != Paused) {
        kuvDebug("CkuvAbstractAnimation::resume: Cannot resume an animation that is not paused ");
        return;
    }
    d->setState(Running);
}

void CkuvAbstractAnimation::setPaused(bool paused)
{
    if (paused)
        pause();
    else
        resume();
}

// Takes the time over all loops, holds it within 0 and the total, splits it into loop and loop
// time, and hands the latter to updateCurrentTime. Ticks, start and outside callers all come
// through here, so reaching the end stops the animation whoever set the time.
void CkuvAbstractAnimation::setCurrentTime(int msecs)
{
    KUV_D(CkuvAbstractAnimation);
    msecs = msecs < 0 ? 0 : msecs;
    const int dura = duration();
    const int totalDura = dura <= 0 ? dura : (d->loopCount < 0 ? -1 : dura * d->loopCount);
    if (totalDura != -1 && msecs > totalDura)
        msecs = totalDura;
    d->totalCurrentTime = msecs;

    const int oldLoop = d->currentLoop;
    d->currentLoop = dura <= 0 ? 0 : msecs / dura;
    // The exact end belongs to the last loop, not to one past it: 600 with 200 ms loops divides to
    // 3, and is turned into loop 2 at time 200.
    if (d->currentLoop == d->loopCount) {
        d->currentTime = dura > 0 ? dura : 0;
        d->currentLoop = d->loopCount - 1 > 0 ? d->loopCount - 1 : 0;
    } else if (d->direction == Forward) {
        d->currentTime = dura <= 0 ? msecs : msecs % dura;
    } else {
        // Backward, a loop boundary is the end of the earlier loop. At 400 with 200 ms loops the
        // division gives loop 2, but the time comes out as 200, so the loop drops to 1. At 0 the
        // remainder is -1 and the time 0.
        d->currentTime = dura <= 0 ? msecs : ((msecs - 1) % dura) + 1;
        if (d->currentTime == dura)
            --d->currentLoop;
    }

    updateCurrentTime(d->currentTime);
    if (d->currentLoop != oldLoop)
        transmit<void, int>(d->currentLoop, "currentLoopChanged(int)");

    // With no known total, totalDura is -1 and a forward run does not stop by itself; backward it
    // still stops at 0. The state is checked again because updateCurrentTime or a slot may have
    // stopped it already.
    if ((d->direction == Forward && d->totalCurrentTime == totalDura) ||
        (d->direction == Backward && d->totalCurrentTime == 0)) {
        if (d->state != Stopped)
            stop();
    }
}

void CkuvAbstractAnimation::updateState(State, State) {}
void CkuvAbstractAnimation::updateDirection(Direction) {}

bool CkuvAbstractAnimation::event(CkuvEvent *e) { return CkuvObject::event(e); }

// ---- animation timer ----

CkuvAbstractAnimationTimer::CkuvAbstractAnimationTimer() : isRegistered(false), isPaused(false), pauseDuration(0)
{
    m_className = "CkuvAbstractAnimationTimer";
    storeherits("CkuvAbstractAnimationTimer");
}

CkuvAnimationTimer::CkuvAnimationTimer()
    : lastTick(0), currentAnimationIdx(0), insideTick(false), startAnimationPending(false), stopTimerPending(false),
      runningLeafAnimations(0)
{
    m_className = "CkuvAnimationTimer";
    storeherits("CkuvAnimationTimer");
}

// The argument is not used; both forms return the same object.
CkuvAnimationTimer *CkuvAnimationTimer::instance(bool)
{
    // Made on first use and kept to the end: objects still animating at
    // exit unregister through it.
    static CkuvAnimationTimer *inst = new CkuvAnimationTimer;
    return inst;
}

CkuvAnimationTimer *CkuvAnimationTimer::instance() { return instance(true); }

// Matters only while paused: ticks are then far apart and the time may lag behind. Inside a tick
// the time is being updated already.
void CkuvAnimationTimer::ensureTimerUpdate()
{
    CkuvAnimationTimer *inst = instance();
    CkuvUnifiedTimer *unified = CkuvUnifiedTimer::instance();
    if (inst->isPaused && !unified->m_insideTick)
        unified->updateAnimationTimers(-1);
}

void CkuvAnimationTimer::updateAnimationTimer() { instance()->restartAnimationTimer(); }

// Moves each animation in the tick list by delta, added for Forward and taken off for Backward:
// from 500, a delta of 16 gives 516 or 484. A nested call returns at once, so no time is counted
// twice.
void CkuvAnimationTimer::updateAnimationsTime(kint64 delta)
{
    if (insideTick)
        return;
    lastTick += delta;
    if (delta == 0)
        return;
    insideTick = true;
    // The index is a member because setCurrentTime may stop and remove animations while the loop
    // runs; takeOutOfRunning then corrects it so that none is skipped.
    for (currentAnimationIdx = 0; currentAnimationIdx < animations.size(); ++currentAnimationIdx) {
        CkuvAbstractAnimation *animation = animations.at(currentAnimationIdx);
        const int elapsed = CkuvAbstractAnimationPrivate::get(animation)->totalCurrentTime +
                            int(animation->direction() == CkuvAbstractAnimation::Forward ? delta : -delta);
        animation->setCurrentTime(elapsed);
    }
    insideTick = false;
    currentAnimationIdx = 0;
}

// Chooses between resting and ticking. When no leaf animation runs but pauses do, the timer is
// paused, with the shortest time left refreshed on each call. Otherwise a paused timer is resumed
// and an unregistered one started.
void CkuvAnimationTimer::restartAnimationTimer()
{
    if (runningLeafAnimations == 0 && !runningPauseAnimations.isEmpty())
        CkuvUnifiedTimer::pauseAnimationTimer(this, closestPauseAnimationTimeToFinish());
    else if (isPaused)
        CkuvUnifiedTimer::resumeAnimationTimer(this);
    else if (!isRegistered)
        CkuvUnifiedTimer::startAnimationTimer(this);
}

void CkuvAnimationTimer::startAnimations()
{
    if (!startAnimationPending)
        return;
    startAnimationPending = false;
    // Runs before the new animations join, so they do not get time from before their start. It
    // also swallows idle time: after 5000 ms with nothing running, the last tick is moved to now
    // rather than letting the next tick jump by 5000.
    CkuvUnifiedTimer::instance()->maybeUpdateAnimationsToCurrentTime();
    animations += animationsToStart;
    animationsToStart.clear();
    if (!animations.isEmpty())
        restartAnimationTimer();
}

void CkuvAnimationTimer::stopTimer()
{
    stopTimerPending = false;
    const bool pendingStart = startAnimationPending && !animationsToStart.isEmpty();
    if (animations.isEmpty() && !pendingStart) {
        // Resumed first to take the timer off the paused list, which stopAnimationTimer does not
        // touch; a leftover entry would upset the count in localRestart.
        CkuvUnifiedTimer::resumeAnimationTimer(this);
        CkuvUnifiedTimer::stopAnimationTimer(this);
        lastTick = 0;
    }
}

// Each running animation is counted, but just the top-level ones go on the tick list. setState
// calls this on entering Running and unregisterAnimation on leaving it, so the calls come in
// pairs.
void CkuvAnimationTimer::registerAnimation(CkuvAbstractAnimation *animation, bool isTopLevel)
{
    CkuvAnimationTimer *inst = instance();
    inst->registerRunningAnimation(animation);
    if (isTopLevel) {
        CkuvAbstractAnimationPrivate *ad = CkuvAbstractAnimationPrivate::get(animation);
        KUV_ASSERT(!CkuvAbstractAnimationPrivate::get(animation)->hasRegisteredTimer);
        ad->hasRegisteredTimer = true;
        inst->animationsToStart.append(animation);
        if (!inst->startAnimationPending) {
            inst->startAnimationPending = true;
            inst->startAnimations();
        }
    }
}

void CkuvAnimationTimer::unregisterAnimation(CkuvAbstractAnimation *animation)
{
    CkuvAnimationTimer *inst = instance();
    inst->unregisterRunningAnimation(animation);
    CkuvAbstractAnimationPrivate *ad = CkuvAbstractAnimationPrivate::get(animation);
    if (!ad->hasRegisteredTimer)
        return;
    if (takeOutOfRunning(inst->animations, inst->animationsToStart, animation, inst->currentAnimationIdx,
                         inst->stopTimerPending))
        inst->stopTimer();
    ad->hasRegisteredTimer = false;
}

// Groups are left out because their children are registered on their own. Pauses are kept apart
// from other leaves so that restartAnimationTimer can tell when nothing visible moves.
void CkuvAnimationTimer::registerRunningAnimation(CkuvAbstractAnimation *animation)
{
    CkuvAbstractAnimationPrivate *ad = CkuvAbstractAnimationPrivate::get(animation);
    if (ad->isGroup)
        return;
    if (ad->isPause)
        runningPauseAnimations.append(animation);
    else
        ++runningLeafAnimations;
}

// Must mirror registerRunningAnimation case by case, or the leaf count drifts and the driver rests
// or runs at the wrong time.
void CkuvAnimationTimer::unregisterRunningAnimation(CkuvAbstractAnimation *animation)
{
    CkuvAbstractAnimationPrivate *ad = CkuvAbstractAnimationPrivate::get(animation);
    if (ad->isGroup)
        return;
    if (ad->isPause)
        runningPauseAnimations.removeOne(animation);
    else
        --runningLeafAnimations;
    KUV_ASSERT(runningLeafAnimations >= 0);
}

// For a pause of 1000 at loop time 300 the time left is 700 forward and 300 backward. With no
// pauses the result is INT_MAX; restartAnimationTimer checks for that before it calls.
int CkuvAnimationTimer::closestPauseAnimationTimeToFinish()
{
    int closest = INT_MAX;
    for (CkuvAbstractAnimation *a : runningPauseAnimations) {
        const int left = a->direction() == CkuvAbstractAnimation::Forward ? a->duration() - a->currentLoopTime()
                                                                          : a->currentLoopTime();
        if (left < closest)
            closest = left;
    }
    return closest;
}

// Counts the tick list, so children driven by a running group are not included.
int CkuvAnimationTimer::runningAnimationCount() { return animations.size(); }

// ---- drivers ----

CkuvAnimationDriver::CkuvAnimationDriver(CkuvObject *parent) : CkuvAnimationDriver(new CkuvAnimationDriverPrivate, parent)
{
}

CkuvAnimationDriver::CkuvAnimationDriver(CkuvAnimationDriverPrivate *dd, CkuvObject *parent) : CkuvObject(dd, parent)
{
    m_className = "CkuvAnimationDriver";
    storeherits("CkuvAnimationDriver");
}

// An installed driver must hand back to the default one before it is gone, or the unified timer
// would keep a dead pointer.
CkuvAnimationDriver::~CkuvAnimationDriver()
{
    CkuvUnifiedTimer *timer = CkuvUnifiedTimer::instance(false);
    if (timer && timer->canUninstallAnimationDriver(this))
        uninstall();
}

void CkuvAnimationDriver::install() { CkuvUnifiedTimer::instance()->installAnimationDriver(this); }
void CkuvAnimationDriver::uninstall() { CkuvUnifiedTimer::instance()->uninstallAnimationDriver(this); }
bool CkuvAnimationDriver::isRunning() const { return d_func()->running; }
void CkuvAnimationDriver::advance() { advanceAnimation(-1); }

// One tick. The step is passed on but the time comes from the clock in
// CkuvUnifiedTimer::elapsed(). The restart afterwards switches between driver and pause timer if
// this tick changed what is running.
void CkuvAnimationDriver::advanceAnimation(kint64 timeStep)
{
    CkuvUnifiedTimer *timer = CkuvUnifiedTimer::instance();
    if (!timer->m_insideTick)
        timer->updateAnimationTimers(timeStep);
    timer->restart();
}

kint64 CkuvAnimationDriver::elapsed() const
{
    const CkuvAnimationDriverPrivate *d = d_func();
    return d->running ? d->timer.elapsed() : 0;
}

// The flag and the clock are set before the signal, so a slot already sees a running driver. The
// default driver starts its ticking from that signal.
void CkuvAnimationDriver::start()
{
    KUV_D(CkuvAnimationDriver);
    if (d->running)
        return;
    d->running = true;
    d->timer.start();
    transmit<void>("started");
}

void CkuvAnimationDriver::stop()
{
    KUV_D(CkuvAnimationDriver);
    if (!d->running)
        return;
    d->running = false;
    transmit<void>("stopped");
}

// Ticks by its own timer, which follows the started and stopped signals; the base class start()
// and stop() thus need no override.
CkuvDefaultAnimationDriver::CkuvDefaultAnimationDriver(CkuvUnifiedTimer *timer) : m_unifiedTimer(timer)
{
    m_className = "CkuvDefaultAnimationDriver";
    storeherits("CkuvDefaultAnimationDriver");
    CkuvConnection::connection(this, "started()", this, [this]() { startTimer(); });
    CkuvConnection::connection(this, "stopped()", this, [this]() { stopTimer(); });
}

CkuvDefaultAnimationDriver::~CkuvDefaultAnimationDriver() = default;

void CkuvDefaultAnimationDriver::timerEvent(CkuvTimerEvent *e)
{
    KUV_ASSERT(e->timerId() == m_timer.timerId());
    advance();
}

// The interval is read only here, so a new one needs the driver to be restarted, as
// setTimingInterval does.
void CkuvDefaultAnimationDriver::startTimer() { m_timer.start(m_unifiedTimer->timingInterval(), this); }
void CkuvDefaultAnimationDriver::stopTimer() { m_timer.stop(); }

// ---- unified timer ----

CkuvUnifiedTimer::CkuvUnifiedTimer()
    : m_driver(&m_defaultDriver), m_defaultDriver(this), m_lastTick(0), m_timingInterval(16), m_currentAnimationIdx(0),
      m_insideTick(false), m_insideRestart(false), m_startTimersPending(false), m_stopTimerPending(false),
      m_driverStartTime(0), m_temporalDrift(0)
{
    m_className = "CkuvUnifiedTimer";
    storeherits("CkuvUnifiedTimer");
}

CkuvUnifiedTimer *CkuvUnifiedTimer::instance(bool create)
{
    // Kept to the end like the animation timer.
    static CkuvUnifiedTimer *inst = new CkuvUnifiedTimer;
    KUV_UNUSED(create);
    return inst;
}

CkuvUnifiedTimer *CkuvUnifiedTimer::instance() { return instance(true); }

// One continuous time from two clocks: the driver's own, added to the time at which it started,
// while it runs, and m_time corrected by the drift while it does not. 0 before the first start.
kint64 CkuvUnifiedTimer::elapsed() const
{
    if (m_driver->isRunning())
        return m_driverStartTime + m_driver->elapsed();
    if (m_time.isValid())
        return m_time.elapsed() + m_temporalDrift;
    return 0;
}

// The step parameter is not used; the delta is the clock reading minus the last tick. A clock at
// 1016 after a tick at 1000 gives 16.
void CkuvUnifiedTimer::updateAnimationTimers(kint64)
{
    if (m_insideTick)
        return;
    const kint64 totalElapsed = elapsed();
    const kint64 delta = totalElapsed - m_lastTick;
    m_lastTick = totalElapsed;
    if (delta <= 0)
        return;
    m_insideTick = true;
    for (m_currentAnimationIdx = 0; m_currentAnimationIdx < m_animationTimers.size(); ++m_currentAnimationIdx)
        m_animationTimers.at(m_currentAnimationIdx)->updateAnimationsTime(delta);
    m_insideTick = false;
    m_currentAnimationIdx = 0;
}

void CkuvUnifiedTimer::maybeUpdateAnimationsToCurrentTime()
{
    // A lag of up to 50 is left to the next regular tick.
    if (elapsed() - m_lastTick > 50 && !m_insideTick)
        updateAnimationTimers(-1);
}

int CkuvUnifiedTimer::runningAnimationCount()
{
    int count = 0;
    for (CkuvAbstractAnimationTimer *t : m_animationTimers)
        count += t->runningAnimationCount();
    return count;
}

void CkuvUnifiedTimer::restart()
{
    // While the flag is set, localRestart returns at once, so the choice between driver and pause
    // timer is made a single time, after all timers have updated their state.
    m_insideRestart = true;
    for (CkuvAbstractAnimationTimer *t : m_animationTimers)
        t->restartAnimationTimer();
    m_insideRestart = false;
    localRestart();
}

void CkuvUnifiedTimer::localRestart()
{
    if (m_insideRestart)
        return;
    // When the paused timers are as many as those started and waiting to start, none needs
    // frequent ticks: the driver stops and the pause timer ticks through timerEvent.
    if (!m_pausedAnimationTimers.isEmpty() &&
        m_animationTimers.size() + m_animationTimersToStart.size() == m_pausedAnimationTimers.size()) {
        m_driver->stop();
        m_pauseTimer.start(2000, this);
    } else if (!m_driver->isRunning() && !m_animationTimers.isEmpty()) {
        // Only while an animation timer is registered: a tick that stopped
        // the last animation must not start the driver again.
        if (m_pauseTimer.isActive())
            m_pauseTimer.stop();
        startAnimationDriver();
    }
}

void CkuvUnifiedTimer::setTimingInterval(int interval)
{
    m_timingInterval = interval;
    // A resting driver picks the new interval up when it next starts.
    if (m_driver->isRunning() && !m_pauseTimer.isActive()) {
        stopAnimationDriver();
        startAnimationDriver();
    }
}

void CkuvUnifiedTimer::startTimers()
{
    m_startTimersPending = false;
    m_animationTimers += m_animationTimersToStart;
    m_animationTimersToStart.clear();
    if (!m_animationTimers.isEmpty()) {
        // The clock is started once and then keeps running; time that passes with no animation is
        // dropped by maybeUpdateAnimationsToCurrentTime.
        if (!m_time.isValid()) {
            m_lastTick = 0;
            m_temporalDrift = 0;
            m_driverStartTime = 0;
            m_time.start();
        }
        localRestart();
    }
}

void CkuvUnifiedTimer::stopTimer()
{
    m_stopTimerPending = false;
    if (m_animationTimers.isEmpty()) {
        stopAnimationDriver();
        m_pauseTimer.stop();
    }
}

// Serves the pause timer. It brings the animations up to date, then restart() decides whether the
// pause goes on or the driver takes over.
void CkuvUnifiedTimer::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() == m_pauseTimer.timerId()) {
        if (!m_insideTick)
            updateAnimationTimers(-1);
        restart();
    }
}

// isRegistered keeps a timer from entering the list twice and is set before startTimers, which can
// lead back here through a restart.
void CkuvUnifiedTimer::startAnimationTimer(CkuvAbstractAnimationTimer *timer)
{
    if (timer->isRegistered)
        return;
    timer->isRegistered = true;
    CkuvUnifiedTimer *inst = instance();
    inst->m_animationTimersToStart.append(timer);
    if (!inst->m_startTimersPending) {
        inst->m_startTimersPending = true;
        inst->startTimers();
    }
}

void CkuvUnifiedTimer::stopAnimationTimer(CkuvAbstractAnimationTimer *timer)
{
    if (!timer->isRegistered)
        return;
    timer->isRegistered = false;
    CkuvUnifiedTimer *inst = instance();
    // The same removal as for single animations: the tick loop's index is corrected, and the
    // driver stops with the last timer.
    if (takeOutOfRunning(inst->m_animationTimers, inst->m_animationTimersToStart, timer, inst->m_currentAnimationIdx,
                         inst->m_stopTimerPending))
        inst->stopTimer();
}

// Registers the timer first, because localRestart compares the paused timers with the registered
// ones. A repeated call refreshes the duration without a second entry in the paused list.
void CkuvUnifiedTimer::pauseAnimationTimer(CkuvAbstractAnimationTimer *timer, int duration)
{
    CkuvUnifiedTimer *inst = instance();
    if (!timer->isRegistered)
        startAnimationTimer(timer);
    const bool wasPaused = timer->isPaused;
    timer->isPaused = true;
    timer->pauseDuration = duration;
    if (!wasPaused)
        inst->m_pausedAnimationTimers.append(timer);
    inst->localRestart();
}

void CkuvUnifiedTimer::resumeAnimationTimer(CkuvAbstractAnimationTimer *timer)
{
    if (!timer->isPaused)
        return;
    timer->isPaused = false;
    CkuvUnifiedTimer *inst = instance();
    inst->m_pausedAnimationTimers.removeOne(timer);
    inst->localRestart();
}

int CkuvUnifiedTimer::closestPausedAnimationTimerTimeToFinish()
{
    int closest = INT_MAX;
    for (CkuvAbstractAnimationTimer *t : m_pausedAnimationTimers)
        if (t->pauseDuration < closest)
            closest = t->pauseDuration;
    return closest;
}

void CkuvUnifiedTimer::installDriver(CkuvAnimationDriver *driver)
{
    // Stopping the old driver saves its time as drift and starting the new one takes that as its
    // base, so the animations see no jump when drivers change in mid-run.
    if (m_driver->isRunning()) {
        stopAnimationDriver();
        m_driver = driver;
        startAnimationDriver();
    } else {
        m_driver = driver;
    }
}

// One custom driver at a time: the current one must be uninstalled, which brings the default back,
// before another is accepted.
void CkuvUnifiedTimer::installAnimationDriver(CkuvAnimationDriver *driver)
{
    if (m_driver != &m_defaultDriver) {
        kuvDebug("CkuvUnifiedTimer: animation driver already installed...");
        return;
    }
    installDriver(driver);
}

void CkuvUnifiedTimer::uninstallAnimationDriver(CkuvAnimationDriver *driver)
{
    if (m_driver != driver) {
        kuvDebug("CkuvUnifiedTimer: trying to uninstall a driver that is not installed...");
        return;
    }
    installDriver(&m_defaultDriver);
}

bool CkuvUnifiedTimer::canUninstallAnimationDriver(CkuvAnimationDriver *driver)
{
    return m_driver == driver && driver != &m_defaultDriver;
}

void CkuvUnifiedTimer::startAnimationDriver()
{
    if (m_driver->isRunning()) {
        kuvDebug("CkuvUnifiedTimer::startAnimationDriver: driver is already running...");
        return;
    }
    // Read before the driver starts; once it runs, elapsed() would count from the old base.
    m_driverStartTime = elapsed();
    m_driver->start();
}

void CkuvUnifiedTimer::stopAnimationDriver()
{
    if (!m_driver->isRunning()) {
        kuvDebug("CkuvUnifiedTimer::stopAnimationDriver: driver is not running ");
        return;
    }
    // Must come before the stop, while elapsed() still uses the driver's clock. If that gives 1000
    // and m_time reads 1010, the drift is -10 and time goes on from 1000 without a jump.
    m_temporalDrift = elapsed() - m_time.elapsed();
    m_driver->stop();
}

} // namespace Zarvik
