/*
 * Carries clock ticks down to animations through three levels. A driver's advance() stands at the
 * top, the unified timer below it holds a list of animation timers, and an animation timer passes
 * the elapsed delta on to the animations registered with it. Concrete animations take part by
 * supplying duration() and updateCurrentTime(), both pure here. Animations and drivers keep their
 * state in private objects reached through d_func(), while the timers use plain fields. Both timer
 * singletons keep a separate to-start list beside the running one, with inside-tick and pending
 * flags.
 */
#pragma once
// Base of every animation: state (stopped, paused, running), direction, loops
// and the current time. Time comes from the process-wide unified timer,
// which an animation driver ticks (every 16 ms by default).

#include "kernel/kuvbasictimer.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"
#include "kernel/animation/kuvanimationclock_p.h"

namespace Zarvik {

class CkuvAbstractAnimationPrivate;
class CkuvAnimationGroup;
class CkuvAnimationDriverPrivate;
class CkuvUnifiedTimer;

class KUV_EXPORT CkuvAbstractAnimation : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractAnimation)

    enum State { Stopped = 0, Paused = 1, Running = 2 };
    enum Direction { Forward = 0, Backward = 1 };
    enum DeletionPolicy { KeepWhenStopped = 0, DeleteWhenStopped = 1 };

    explicit CkuvAbstractAnimation(CkuvObject *parent = nullptr);
    ~CkuvAbstractAnimation() override;

    State state() const;
    // Set by CkuvAnimationGroup::insertAnimation() and cleared when the group takes the animation
    // out, so null means it is in no group.
    CkuvAnimationGroup *group() const;
    Direction direction() const;
    void setDirection(Direction direction);
    int currentTime() const;
    int currentLoopTime() const;
    int loopCount() const;
    void setLoopCount(int loopCount);
    int currentLoop() const;
    // Milliseconds of one loop, -1 when undetermined.
    virtual int duration() const = 0;
    int totalDuration() const;

    void start(DeletionPolicy policy = KeepWhenStopped);
    void pause();
    void resume();
    void setPaused(bool paused);
    void stop();
    // The time is an int, so with 32 bits it ends at 2147483647 ms, a little under 25 days.
    void setCurrentTime(int msecs);

    // CkuvAnimationGroup::event() handles child events first and then passes the event on to this
    // function; another override should do the same.
    bool event(CkuvEvent *e) override;

protected:
    // Lets a subclass hand in a larger private object, as CkuvAnimationGroup does, so that one
    // private object serves the whole class chain.
    CkuvAbstractAnimation(CkuvAbstractAnimationPrivate *dd, CkuvObject *parent);
    virtual void updateCurrentTime(int currentTime) = 0;
    virtual void updateState(State newState, State oldState);
    virtual void updateDirection(Direction direction);
};

// What the unified timer needs to drive a set of animations without knowing their kind: its lists
// hold pointers to this type.
class KUV_EXPORT CkuvAbstractAnimationTimer : public CkuvObject {
public:
    CkuvAbstractAnimationTimer();
    virtual void updateAnimationsTime(kint64 delta) = 0;
    virtual void restartAnimationTimer() = 0;
    virtual int runningAnimationCount() = 0;

    // These three fields have no initialisers here, so their first values have to come from the
    // constructor.
    bool isRegistered;
    bool isPaused;
    int pauseDuration;
};

// Advances the running top-level animations; one per process.
class KUV_EXPORT CkuvAnimationTimer : public CkuvAbstractAnimationTimer {
public:
    static CkuvAnimationTimer *instance();
    static CkuvAnimationTimer *instance(bool create);

    static void registerAnimation(CkuvAbstractAnimation *animation, bool isTopLevel);
    static void unregisterAnimation(CkuvAbstractAnimation *animation);
    static void ensureTimerUpdate();
    static void updateAnimationTimer();

    int closestPauseAnimationTimeToFinish();
    int runningAnimationCount() override;
    void startAnimations();
    void stopTimer();
    void restartAnimationTimer() override;
    void updateAnimationsTime(kint64 delta) override;
    void registerRunningAnimation(CkuvAbstractAnimation *animation);
    void unregisterRunningAnimation(CkuvAbstractAnimation *animation);

private:
    // Private, so that an instance can be made only by the class's own functions, such as
    // instance().
    CkuvAnimationTimer();

    kint64 lastTick;
    int currentAnimationIdx;
    bool insideTick;
    bool startAnimationPending;
    bool stopTimerPending;
    CkuvList<CkuvAbstractAnimation *> animations;
    CkuvList<CkuvAbstractAnimation *> animationsToStart;
    int runningLeafAnimations;
    CkuvList<CkuvAbstractAnimation *> runningPauseAnimations;
};

// A replaceable source of ticks. None of the virtual functions is pure, so a subclass overrides
// just those that differ.
class KUV_EXPORT CkuvAnimationDriver : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvAnimationDriver)

    explicit CkuvAnimationDriver(CkuvObject *parent = nullptr);
    ~CkuvAnimationDriver() override;

    void install();
    void uninstall();
    bool isRunning() const;

    virtual void advance();
    virtual kint64 elapsed() const;
    virtual void start();
    virtual void stop();

    void advanceAnimation(kint64 timeStep = -1);
    // The start time is fixed: the argument is dropped, and startTime() still returns 0 after
    // setStartTime(500).
    void setStartTime(kint64) {}
    kint64 startTime() const { return 0; }

protected:
    CkuvAnimationDriver(CkuvAnimationDriverPrivate *dd, CkuvObject *parent);
};

// Ticks the unified timer from an object timer at its timing interval.
class KUV_EXPORT CkuvDefaultAnimationDriver : public CkuvAnimationDriver {
public:
    explicit CkuvDefaultAnimationDriver(CkuvUnifiedTimer *timer);
    ~CkuvDefaultAnimationDriver() override;
    void timerEvent(CkuvTimerEvent *e) override;
    void startTimer();
    void stopTimer();

private:
    CkuvBasicTimer m_timer;
    // The unified timer holds its default driver by value, so for that driver this pointer
    // outlives its use.
    CkuvUnifiedTimer *m_unifiedTimer;
};

class KUV_EXPORT CkuvUnifiedTimer : public CkuvObject {
public:
    static CkuvUnifiedTimer *instance();
    static CkuvUnifiedTimer *instance(bool create);

    static void startAnimationTimer(CkuvAbstractAnimationTimer *timer);
    static void stopAnimationTimer(CkuvAbstractAnimationTimer *timer);
    static void pauseAnimationTimer(CkuvAbstractAnimationTimer *timer, int duration);
    static void resumeAnimationTimer(CkuvAbstractAnimationTimer *timer);

    kint64 elapsed() const;
    void updateAnimationTimers(kint64 currentTick);
    void maybeUpdateAnimationsToCurrentTime();
    void restart();
    void localRestart();
    void startTimers();
    void stopTimer();
    void setTimingInterval(int interval);
    int timingInterval() const { return m_timingInterval; }
    int runningAnimationCount();
    int closestPausedAnimationTimerTimeToFinish();

    void installAnimationDriver(CkuvAnimationDriver *driver);
    void uninstallAnimationDriver(CkuvAnimationDriver *driver);
    bool canUninstallAnimationDriver(CkuvAnimationDriver *driver);
    void startAnimationDriver();
    void stopAnimationDriver();

    // The basic timer this object holds itself is m_pauseTimer; the regular ticks of the default
    // driver come from that driver's own timer.
    void timerEvent(CkuvTimerEvent *e) override;

private:
    friend class CkuvAnimationTimer;
    friend class CkuvAnimationDriver;
    CkuvUnifiedTimer();
    void installDriver(CkuvAnimationDriver *driver);

    // Kept apart from m_defaultDriver, so that the driver in use can be a different object.
    CkuvAnimationDriver *m_driver;
    // Members are built in declaration order, so while this one is constructed the fields below it
    // do not exist yet.
    CkuvDefaultAnimationDriver m_defaultDriver;
    CkuvBasicTimer m_pauseTimer;
    CkuvAnimationStopwatch m_time;
    kint64 m_lastTick;
    int m_timingInterval;
    int m_currentAnimationIdx;
    bool m_insideTick;
    bool m_insideRestart;
    bool m_startTimersPending;
    bool m_stopTimerPending;
    CkuvList<CkuvAbstractAnimationTimer *> m_animationTimers;
    CkuvList<CkuvAbstractAnimationTimer *> m_animationTimersToStart;
    CkuvList<CkuvAbstractAnimationTimer *> m_pausedAnimationTimers;
    kint64 m_driverStartTime;
    kint64 m_temporalDrift;
};

} // namespace Zarvik
