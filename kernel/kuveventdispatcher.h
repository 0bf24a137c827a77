#pragma once
// The kernel's event dispatcher: a wake-up pipe, socket notifiers, a sorted
// timer list on the monotonic clock, and Unix signals for the main thread.

#include "kernel/kuvabstracteventdispatcher.h"

#include "kernel/platform/kuvsockettypes.h"

namespace Zarvik {

class CkuvEventDispatcherPrivate;

class KUV_EXPORT CkuvEventDispatcher : public CkuvAbstractEventDispatcher {
public:
    KUV_DECLARE_PRIVATE(CkuvEventDispatcher)

    explicit CkuvEventDispatcher(CkuvObject *parent = nullptr);
    ~CkuvEventDispatcher() override;

    bool processEvents(CkuvEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;
    void registerSocketNotifier(CkuvSocketNotifier *notifier) override;
    void unregisterSocketNotifier(CkuvSocketNotifier *notifier) override;
    using CkuvAbstractEventDispatcher::registerTimer;
    void registerTimer(int id, int interval, CkuvObject *object) override;
    bool unregisterTimer(int id) override;
    bool unregisterTimers(CkuvObject *object) override;
    CkuvList<TimerInfo> registeredTimers(CkuvObject *object) const override;
    void wakeUp() override;
    void interrupt() override;
    void flush() override;

    void setSocketNotifierPending(CkuvSocketNotifier *notifier);
    int activateSocketNotifiers();
    int activateTimers();

    // The wait itself. Used while every watched descriptor is below
    // FD_SETSIZE; above that the dispatcher polls instead.
    virtual int select(int nfds, fd_set *read, fd_set *write, fd_set *except, timeval *timeout);

protected:
    CkuvEventDispatcher(CkuvEventDispatcherPrivate *dd, CkuvObject *parent);
};

} // namespace Zarvik
