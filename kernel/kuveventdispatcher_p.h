#pragma once

#include "kernel/kuvabstracteventdispatcher_p.h"
#include "kernel/kuveventdispatcher.h"

#include <atomic>

namespace Zarvik {

class CkuvSocketNotifier;
class CkuvThreadInfo;

struct CkuvSockNot {
    CkuvSocketNotifier *obj;
    int fd;
    int type;
    bool pending;
};

// Times are nanoseconds on the monotonic clock.
struct CkuvTimerInfo {
    int id;
    long long interval;
    long long timeout;
    CkuvObject *obj;
};

class KUV_EXPORT CkuvEventDispatcherPrivate : public CkuvAbstractEventDispatcherPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvEventDispatcher)

    CkuvEventDispatcherPrivate();
    ~CkuvEventDispatcherPrivate() override;

    bool mainThread = false;
    int pipeRead = -1;
    int pipeWrite = -1;
    int highest = -1;
    // Per group (read, write, exception), sorted by descending socket.
    CkuvList<CkuvSockNot *> groups[3];
    CkuvList<CkuvTimerInfo *> timers;
    CkuvList<CkuvSockNot *> pendingList;
    std::atomic<int> wakeUps{0};
    std::atomic<bool> interrupt{false};

    void checkThread(const char *message) const;
    // False for an invalid notifier (reported); a notifier or caller on
    // another thread is a broken invariant.
    bool checkNotifier(CkuvSocketNotifier *n, const char *message) const;
    void insertTimer(CkuvTimerInfo *t);
    // Nanoseconds until the first timer, -1 when there is none.
    long long timerWait() const;
    CkuvSockNot *find(CkuvSocketNotifier *n) const;
    void recomputeHighest();
    int processEventsFromSelect(int flags, long long timeout);
    int processEventsFromPoll(int flags, long long timeout);
    void disableInvalidSockets();
    void drainPipe();
};

} // namespace Zarvik
