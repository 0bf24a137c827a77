/*
 * Declares what an event loop needs from a dispatcher: processing events, watching sockets,
 * running timers, and being woken or interrupted. Subclasses supply the pure virtual functions,
 * while the timer-id source, the filter and the lookup by thread are shared by them all. Startup
 * and shutdown hooks do nothing unless overridden.
 */
#pragma once
// Interface of the per-thread object that waits for work and does it.

#include "kernel/kuveventloop.h"
#include "kernel/kuvobject.h"

#include <utility>

namespace Zarvik {

class CkuvAbstractEventDispatcherPrivate;
class CkuvSocketNotifier;
class CkuvThread;

class KUV_EXPORT CkuvAbstractEventDispatcher : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractEventDispatcher)

    typedef std::pair<int, int> TimerInfo; // (timer id, interval ms)
    // A plain function pointer, so a filter carries no state of its own; its result is what
    // filterEvent returns.
    typedef bool (*EventFilter)(void *message);

    explicit CkuvAbstractEventDispatcher(CkuvObject *parent = nullptr);
    ~CkuvAbstractEventDispatcher() override;

    static CkuvAbstractEventDispatcher *instance(CkuvThread *thread = nullptr);

    virtual bool processEvents(CkuvEventLoop::ProcessEventsFlags flags) = 0;
    virtual bool hasPendingEvents() = 0;
    virtual void registerSocketNotifier(CkuvSocketNotifier *notifier) = 0;
    virtual void unregisterSocketNotifier(CkuvSocketNotifier *notifier) = 0;
    // A subclass that overrides just one registerTimer hides the other overload from calls made
    // through the subclass type.
    virtual int registerTimer(int interval, CkuvObject *object);
    virtual void registerTimer(int id, int interval, CkuvObject *object) = 0;
    virtual bool unregisterTimer(int id) = 0;
    virtual bool unregisterTimers(CkuvObject *object) = 0;
    virtual CkuvList<TimerInfo> registeredTimers(CkuvObject *object) const = 0;
    virtual void wakeUp() = 0;
    virtual void interrupt() = 0;
    virtual void flush() = 0;
    virtual void startingUp();
    virtual void closingDown();

    EventFilter setEventFilter(EventFilter filter);
    bool filterEvent(void *message);

    // Next id of the process-wide timer-id counter (starts at 1, never repeats).
    static int nextTimerId();

protected:
    // Lets a subclass pass its own private object, derived from the dispatcher's, instead of the
    // default one.
    CkuvAbstractEventDispatcher(CkuvAbstractEventDispatcherPrivate *dd, CkuvObject *parent);
};

} // namespace Zarvik
