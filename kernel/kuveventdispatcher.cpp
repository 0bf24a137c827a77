// Threads: wakeUp() and interrupt() come from any thread and only touch
// atomics and the wake-up pipe; timers and socket notifiers are handed out on
// the dispatcher's thread with no lock held.

#include "kernel/kuveventdispatcher.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"
#include "kernel/kuveventdispatcher_p.h"
#include "kernel/kuvsocketnotifier.h"
#include "kernel/platform/kuvwakepipe_p.h"
#include "kernel/thread/kuvthread_p.h"

#include "kernel/platform/kuvposix_p.h"
#include "kernel/platform/kuvsystem_p.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <utility>

namespace Zarvik {

namespace {
// One slot per signal number, 0 to 64. A signal caught several times before delivery leaves a
// single mark and is delivered once.
volatile sig_atomic_t signals_fired[65];
volatile sig_atomic_t signal_received = 0;

void signalHandler(int sig)
{
    // The slot is marked before the general flag, so a reader that sees signal_received set finds
    // the slot set too.
    if (sig >= 0 && sig <= 64)
        signals_fired[sig] = 1;
    signal_received = 1;
}

// Monotonic: setting the system clock neither holds the timers back nor
// fires them all early (a 30 s time-out would end at once).
long long monotonicNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The timers' clock counts whole microseconds: timers started within one
// microsecond share their time-out, and the newest of them fires first.
long long timerNow() { return monotonicNow() / 1000 * 1000; }

// The signals caught since the last call, as the application's
// "unixSignal" (the main thread's loop only).
void deliverSignals()
{
    while (signal_received) {
        // Cleared before the scan: a signal caught during the scan raises the flag again and
        // brings another round. Clearing it afterwards could lose that signal.
        signal_received = 0;
        for (int sig = 0; sig <= 64; ++sig) {
            if (signals_fired[sig]) {
                signals_fired[sig] = 0;
                if (CkuvApplicationPlus::self)
                    CkuvApplicationPlus::self->transmit<void, int, bool>(sig, true, "unixSignal");
            }
        }
    }
}

const char *const groupNames[] = {"read", "write", "exception"};
const char *const groupTitles[] = {"Read", "Write", "Exception"};

// The type indexes the three groups and the name tables, so it must pass this check before it is
// used as an index.
bool validNotifier(int fd, int type)
{
    if (fd < 0 || type < 0 || type > 2) {
        kuvDebug("CkuvSocketNotifier: Internal error");
        return false;
    }
    return true;
}
} // namespace

// ---- private part ----

CkuvEventDispatcherPrivate::CkuvEventDispatcherPrivate() {}

// The dispatcher owns its timer and notifier records, but not the objects they point to. A pipe
// end is still -1 if the pipe could not be opened.
CkuvEventDispatcherPrivate::~CkuvEventDispatcherPrivate()
{
    if (pipeRead >= 0)
        kuvwakepipe::close(pipeRead);
    if (pipeWrite >= 0)
        kuvwakepipe::close(pipeWrite);
    for (CkuvTimerInfo *t : timers)
        delete t;
    for (auto &g : groups)
        for (CkuvSockNot *sn : std::as_const(g))
            delete sn;
}

void CkuvEventDispatcherPrivate::checkThread(const char *message) const
{
    CkuvThreadInfo *cur = CkuvThreadInfo::current();
    if (!cur || cur->id != m_thread) {
        kuvDebug("%s", message);
        KUV_ASSERT(false);
    }
}

bool CkuvEventDispatcherPrivate::checkNotifier(CkuvSocketNotifier *n, const char *message) const
{
    if (!validNotifier(n->socket(), n->type()))
        return false;
    CkuvThreadInfo *cur = CkuvThreadInfo::current();
    if (!cur || cur->id != m_thread || n->d_func()->m_thread != m_thread) {
        kuvDebug("%s", message);
        KUV_ASSERT(false);
    }
    return true;
}

// Keeps the list sorted by time-out, earliest first; timerWait() and activateTimers() look only at
// the first record. The strict comparison puts a newcomer ahead of its equals: 20 goes into 10,
// 20, 30 at index 1.
void CkuvEventDispatcherPrivate::insertTimer(CkuvTimerInfo *t)
{
    int i = 0;
    while (i < timers.size() && timers.at(i)->timeout < t->timeout)
        ++i;
    timers.insert(i, t);
}

// An overdue timer gives 0, not a negative number, because the wait takes a negative time-out as
// no limit.
long long CkuvEventDispatcherPrivate::timerWait() const
{
    if (timers.isEmpty())
        return -1;
    const long long rest = timers.first()->timeout - timerNow();
    return rest > 0 ? rest : 0;
}

// The notifier's type is used as an index here, so callers validate it first. Null means the
// notifier has no record.
CkuvSockNot *CkuvEventDispatcherPrivate::find(CkuvSocketNotifier *n) const
{
    for (CkuvSockNot *sn : std::as_const(groups[n->type()]))
        if (sn->obj == n && sn->fd == n->socket())
            return sn;
    return nullptr;
}

// Each group is sorted by descending socket, so its first record already holds its largest
// descriptor.
void CkuvEventDispatcherPrivate::recomputeHighest()
{
    highest = -1;
    for (auto &g : groups)
        if (!g.isEmpty() && g.first()->fd > highest)
            highest = g.first()->fd;
}

void CkuvEventDispatcherPrivate::drainPipe()
{
    // The counter is reset after the drain. In the other order, a wakeUp() in between could have
    // its byte swallowed while the counter stays 1, and later calls would then write nothing.
    kuvwakepipe::drain(pipeRead);
    wakeUps.store(0);
}

void CkuvEventDispatcherPrivate::disableInvalidSockets()
{
    // Notifiers are collected first and disabled after the scan, so a record that leaves its group
    // does not upset the loops over the groups.
    std::vector<CkuvSocketNotifier *> bad;
    for (int type = 0; type < 3; ++type) {
        for (CkuvSockNot *sn : std::as_const(groups[type])) {
            if (!kuvwakepipe::isValid(sn->fd)) {
                std::printf("CkuvSocketNotifier: invalid socket %d and type '%s', disabling...\n", sn->fd,
                            groupTitles[type]);
                std::fflush(stdout);
                bad.push_back(sn->obj);
            }
        }
    }
    for (CkuvSocketNotifier *n : bad)
        n->setEnabled(false);
}

// The time-out is in nanoseconds, negative for no limit. The result counts the notifiers
// activated, plus 1 if the wake-up pipe was read.
int CkuvEventDispatcherPrivate::processEventsFromSelect(int flags, long long timeout)
{
    KUV_M(CkuvEventDispatcher);
    const bool skipNotifiers = flags & CkuvEventLoop::SkipSocketNotifiers;
    // An fd_set has no room for descriptors from FD_SETSIZE up. The pipe is watched even when
    // notifiers are skipped, so it is tested in either case.
    if ((highest >= FD_SETSIZE && !skipNotifiers) || pipeRead >= FD_SETSIZE)
        return processEventsFromPoll(flags, timeout);
    fd_set sets[3];
    for (auto &s : sets)
        FD_ZERO(&s);
    if (!skipNotifiers)
        for (int type = 0; type < 3; ++type)
            for (CkuvSockNot *sn : std::as_const(groups[type]))
                FD_SET(sn->fd, &sets[type]);
    FD_SET(pipeRead, &sets[0]);
    // select() wants the largest descriptor plus one: with highest 12 and the pipe at 5 that is
    // 13, or 6 when notifiers are skipped.
    const int nfds = (highest > pipeRead && !skipNotifiers ? highest : pipeRead) + 1;
    for (;;) {
        if (mainThread)
            deliverSignals();
        // select() overwrites the sets it is given, so each round works on fresh copies.
        fd_set work[3] = {sets[0], sets[1], sets[2]};
        timeval tv;
        timeval *tvp = nullptr;
        if (timeout >= 0) {
            // Splits nanoseconds into seconds and microseconds: 2500000000 becomes 2 s and 500000
            // us.
            tv.tv_sec = static_cast<time_t>(timeout / 1000000000LL);
            tv.tv_usec = static_cast<suseconds_t>((timeout % 1000000000LL) / 1000);
            tvp = &tv;
        }
        const int r = m->select(nfds, &work[0], &work[1], &work[2], tvp);
        if (r != -1) {
            int n = 0;
            if (r > 0) {
                if (FD_ISSET(pipeRead, &work[0])) {
                    drainPipe();
                    n = 1;
                }
                // Marking a notifier changes only pendingList, not the groups walked here. The
                // handlers run afterwards, from activateSocketNotifiers().
                if (!skipNotifiers)
                    for (int type = 0; type < 3; ++type)
                        for (CkuvSockNot *sn : std::as_const(groups[type]))
                            if (FD_ISSET(sn->fd, &work[type]))
                                m->setSocketNotifierPending(sn->obj);
            }
            return n + m->activateSocketNotifiers();
        }
        // An interrupted wait goes round again, which lets the main thread deliver the signal that
        // broke it.
        if (errno == EAGAIN || errno == EINTR)
            continue;
        break;
    }
    if (errno != EBADF) {
        std::perror("select");
        return m->activateSocketNotifiers();
    }
    // EBADF does not tell which descriptor is bad, so every registered one is tested.
    disableInvalidSockets();
    return m->activateSocketNotifiers();
}

// select() cannot watch descriptors at or above FD_SETSIZE: poll does.
int CkuvEventDispatcherPrivate::processEventsFromPoll(int flags, long long timeout)
{
    KUV_M(CkuvEventDispatcher);
    const bool skipNotifiers = flags & CkuvEventLoop::SkipSocketNotifiers;
    std::vector<pollfd> fds;
    std::vector<CkuvSockNot *> owners;
    // Entry 0 is the pipe and has no owner. From 1 on, fds and owners run in parallel, so one
    // index serves both.
    fds.push_back(pollfd{static_cast<decltype(pollfd::fd)>(pipeRead), POLLIN, 0});
    owners.push_back(nullptr);
    static const short events[] = {POLLIN, POLLOUT, POLLPRI};
    if (!skipNotifiers)
        for (int type = 0; type < 3; ++type)
            for (CkuvSockNot *sn : std::as_const(groups[type])) {
                fds.push_back(pollfd{static_cast<decltype(pollfd::fd)>(sn->fd), events[type], 0});
                owners.push_back(sn);
            }
    const long long start = monotonicNow();
    for (;;) {
        if (mainThread)
            deliverSignals();
        long long rest = timeout;
        if (timeout >= 0) {
            // Counted from the start, so interruptions do not lengthen the wait: after 4 ms of a
            // 10 ms time-out, 6 ms are left.
            rest = start + timeout - monotonicNow();
            if (rest < 0)
                rest = 0;
        }
        // Rounded up to whole milliseconds: 400000 ns becomes 1 ms. Rounding down would give 0 and
        // make the loop spin until the timer is due.
        const int ms = timeout < 0 ? -1 : static_cast<int>((rest + 999999) / 1000000);
        const int r = ::poll(fds.data(), fds.size(), ms);
        if (r == -1 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r == -1) {
            std::perror("poll");
            return m->activateSocketNotifiers();
        }
        int n = 0;
        if (fds[0].revents & POLLIN) {
            drainPipe();
            n = 1;
        }
        bool invalid = false;
        std::vector<CkuvSocketNotifier *> ready;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // An invalid descriptor is not reported as ready; its notifier is disabled below.
            // Errors and hang-ups do count as ready, so that the handler gets to see them.
            if (fds[i].revents & POLLNVAL)
                invalid = true;
            else if (fds[i].revents & (events[owners[i]->type] | POLLERR | POLLHUP))
                ready.push_back(owners[i]->obj);
        }
        for (CkuvSocketNotifier *sn : ready)
            m->setSocketNotifierPending(sn);
        if (invalid)
            disableInvalidSockets();
        return n + m->activateSocketNotifiers();
    }
}

// ---- CkuvEventDispatcher ----

CkuvEventDispatcher::CkuvEventDispatcher(CkuvObject *parent) : CkuvEventDispatcher(new CkuvEventDispatcherPrivate, parent)
{
}

CkuvEventDispatcher::CkuvEventDispatcher(CkuvEventDispatcherPrivate *dd, CkuvObject *parent)
    : CkuvAbstractEventDispatcher(dd, parent)
{
    m_className = "CkuvEventDispatcher";
    storeherits("CkuvEventDispatcher");
    int fds[2];
    if (kuvwakepipe::open(fds)) {
        dd->pipeRead = fds[0];
        dd->pipeWrite = fds[1];
    }
    // Decided once, by the thread that runs the constructor. Only a dispatcher with this flag
    // delivers Unix signals.
    dd->mainThread = pthread_equal(kuv_application_thread_id, pthread_self());
}

CkuvEventDispatcher::~CkuvEventDispatcher() {}

// Only the first call since the last drain signals the pipe; further ones find the counter at 1
// and add nothing, so a burst of calls does not fill it.
void CkuvEventDispatcher::wakeUp()
{
    KUV_D(CkuvEventDispatcher);
    if (d->wakeUps.exchange(1) == 0)
        kuvwakepipe::signal(d->pipeWrite);
}

void CkuvEventDispatcher::interrupt()
{
    KUV_D(CkuvEventDispatcher);
    // The flag goes up before the wake-up, so the pass that follows the woken wait finds it set.
    d->interrupt.store(true);
    wakeUp();
}

void CkuvEventDispatcher::flush() {}

// Looks only at the calling thread's posted events; due timers and ready sockets do not count.
bool CkuvEventDispatcher::hasPendingEvents() { return kuvCurrentThreadPostedEventsCount() != 0; }

void CkuvEventDispatcher::registerTimer(int id, int interval, CkuvObject *object)
{
    KUV_D(CkuvEventDispatcher);
    CkuvThreadInfo *cur = CkuvThreadInfo::current();
    if (!object || !cur || cur->id != d->m_thread || object->d_func()->m_thread != d->m_thread) {
        kuvDebug("CkuvEventDispatcher::registerTimer: timer cannot started from another thread");
        KUV_ASSERT(false);
    }
    if (interval < 0) {
        kuvDebug("CkuvEventDispatcher::registerTimer: Invalid arguments");
        KUV_ASSERT(false);
    }
    CkuvTimerInfo *t = new CkuvTimerInfo;
    t->id = id;
    t->interval = static_cast<long long>(interval) * 1000000LL;
    // The first firing comes one full interval from now. An interval of 0 is due at once.
    t->timeout = timerNow() + t->interval;
    t->obj = object;
    d->insertTimer(t);
}

bool CkuvEventDispatcher::unregisterTimer(int id)
{
    KUV_D(CkuvEventDispatcher);
    d->checkThread("CkuvEventDispatcher::unregisterTimer: timer cannot stop from another thread");
    for (int i = 0; i < d->timers.size(); ++i) {
        CkuvTimerInfo *t = d->timers.at(i);
        if (t->id == id) {
            d->timers.removeAt(i);
            delete t;
            return true;
        }
    }
    return false;
}

bool CkuvEventDispatcher::unregisterTimers(CkuvObject *object)
{
    KUV_D(CkuvEventDispatcher);
    // Walks backwards, so removing a record does not shift those still to be looked at.
    for (int i = d->timers.size() - 1; i >= 0; --i) {
        CkuvTimerInfo *t = d->timers.at(i);
        if (t->obj == object) {
            d->timers.removeAt(i);
            delete t;
        }
    }
    return true;
}

CkuvList<CkuvAbstractEventDispatcher::TimerInfo> CkuvEventDispatcher::registeredTimers(CkuvObject *object) const
{
    const CkuvEventDispatcherPrivate *d = d_func();
    CkuvList<TimerInfo> list;
    for (CkuvTimerInfo *t : std::as_const(d->timers))
        if (t->obj == object)
            list.append(TimerInfo(t->id, static_cast<int>(t->interval / 1000000LL)));
    return list;
}

// Fires due timers, each put back into the list before its handler runs. The budget, the number of
// timers at the start, bounds the pass even if handlers take long enough for timers to fall due
// again.
int CkuvEventDispatcher::activateTimers()
{
    KUV_D(CkuvEventDispatcher);
    d->checkThread("CkuvEventDispatcher::activateTimers: timers cannot activate from another thread");
    if (d->timers.isEmpty())
        return 0;
    int budget = d->timers.size();
    int count = 0;
    int rememberedId = 0;
    long long rememberedInterval = 0;
    while (budget-- > 0) {
        const long long now = timerNow();
        if (d->timers.isEmpty())
            break;
        CkuvTimerInfo *t = d->timers.first();
        if (t->timeout > now)
            break;
        // The remembered timer is back at the front, so the pass ends. With a 0 ms timer and a 50
        // ms one not yet due, the first fires once, not twice.
        if (rememberedId != 0 && t->id == rememberedId)
            break;
        // The mark moves to a fired timer with the same or a shorter interval, as that one tends
        // to come round again soonest.
        if (rememberedId == 0 || t->interval <= rememberedInterval) {
            rememberedId = t->id;
            rememberedInterval = t->interval;
        }
        d->timers.removeFirst();
        // Stepping from the old time-out avoids drift, and missed periods are dropped. With
        // interval 100 and time-out 1000, firing at 1030 gives 1100; firing at 1250 gives 1350,
        // since 1100 has already passed.
        t->timeout += t->interval;
        if (t->timeout < now)
            t->timeout = now + t->interval;
        d->insertTimer(t);
        // Timers with interval 0 are not counted. Otherwise they would make every pass report
        // work, and kuvRunPassesFor() would go on until its time is up.
        if (t->interval > 0)
            ++count;
        // Copied before sending: the handler may unregister this timer, which deletes the record,
        // so t is not touched afterwards.
        const int id = t->id;
        CkuvObject *obj = t->obj;
        CkuvTimerEvent e(id);
        CkuvApplicationPlus::sendEvent(obj, &e);
        // If a handler removed the remembered timer, the mark could not come round again; it is
        // cleared and the next timer fired takes its place.
        bool stillThere = false;
        for (CkuvTimerInfo *o : std::as_const(d->timers))
            if (o->id == rememberedId) {
                stillThere = true;
                break;
            }
        if (!stillThere)
            rememberedId = 0;
    }
    return count;
}

void CkuvEventDispatcher::registerSocketNotifier(CkuvSocketNotifier *notifier)
{
    KUV_D(CkuvEventDispatcher);
    const int fd = notifier->socket();
    const int type = notifier->type();
    if (!d->checkNotifier(notifier, "CkuvEventDispatcher::registerSocketNotifier: cannot register from another thread"))
        return;
    CkuvSockNot *sn = new CkuvSockNot{notifier, fd, type, false};
    CkuvList<CkuvSockNot *> &g = d->groups[type];
    int i = 0;
    // Keeps the group in descending order, with a newcomer after its equals: 7 goes into 9, 7, 3
    // at index 2. A duplicate is reported but still registered.
    while (i < g.size() && g.at(i)->fd >= fd) {
        if (g.at(i)->fd == fd)
            kuvDebug("CkuvSocketNotifier: Multiple socket notifiers for same socket %d and type %s", fd,
                     groupNames[type]);
        ++i;
    }
    g.insert(i, sn);
    if (fd > d->highest)
        d->highest = fd;
}

void CkuvEventDispatcher::unregisterSocketNotifier(CkuvSocketNotifier *notifier)
{
    KUV_D(CkuvEventDispatcher);
    const int fd = notifier->socket();
    const int type = notifier->type();
    if (!d->checkNotifier(notifier, "CkuvEventDispatcher::registerSocketNotifier: cannot unregister from another thread"))
        return;
    CkuvSockNot *sn = d->find(notifier);
    if (!sn)
        return;
    // Taken out of the pending list before it is deleted, so a handler may unregister a notifier
    // that is still waiting for its turn in activateSocketNotifiers().
    d->pendingList.removeOne(sn);
    d->groups[type].removeOne(sn);
    delete sn;
    if (fd == d->highest)
        d->recomputeHighest();
}

// The pending flag keeps a record from entering the list twice. The insert position runs from 0 to
// the list's size, the latter meaning the end.
void CkuvEventDispatcher::setSocketNotifierPending(CkuvSocketNotifier *notifier)
{
    KUV_D(CkuvEventDispatcher);
    if (!validNotifier(notifier->socket(), notifier->type()))
        return;
    d->checkThread("CkuvEventDispatcher::setSocketNotifierPending: notifierPending cannot set from another thread");
    CkuvSockNot *sn = d->find(notifier);
    if (!sn || sn->pending)
        return;
    // A random place spreads activations fairly over busy sockets.
    d->pendingList.insert((std::rand() & 0xff) % (d->pendingList.size() + 1), sn);
    sn->pending = true;
}

int CkuvEventDispatcher::activateSocketNotifiers()
{
    KUV_D(CkuvEventDispatcher);
    int count = 0;
    static const short events[] = {POLLIN, POLLOUT, POLLPRI};
    while (!d->pendingList.isEmpty()) {
        // The record leaves the list and its flag is cleared before the event is sent. The handler
        // may delete it by unregistering, or mark it pending again.
        CkuvSockNot *sn = d->pendingList.takeFirst();
        if (sn->pending) {
            sn->pending = false;
            CkuvEvent e(CkuvEvent::SockAct);
            CkuvApplicationPlus::sendEvent(sn->obj, &e);
            ++count;
        }
        // The handler may have consumed what made the others ready.
        if (d->pendingList.isEmpty())
            break;
        std::vector<pollfd> fds;
        for (CkuvSockNot *p : std::as_const(d->pendingList))
            fds.push_back(pollfd{static_cast<decltype(pollfd::fd)>(p->fd), events[p->type], 0});
        int r;
        do {
            r = ::poll(fds.data(), fds.size(), 0);
        } while (r == -1 && (errno == EINTR || errno == EAGAIN));
        // When the check itself fails, the rest of the list is kept and activated unchecked.
        if (r == -1)
            continue;
        // fds[i] belongs to the pending record at i. Going backwards keeps the two in step while
        // records are removed.
        for (int i = int(fds.size()) - 1; i >= 0; --i) {
            if (!(fds[i].revents & (events[d->pendingList.at(i)->type] | POLLERR | POLLHUP | POLLNVAL))) {
                d->pendingList.at(i)->pending = false;
                d->pendingList.removeAt(i);
            }
        }
    }
    return count;
}

// Waits again if the system call returns 0 before the whole time-out has passed. With a time-out
// all three sets must be non-null, as they are copied.
int CkuvEventDispatcher::select(int nfds, fd_set *read, fd_set *write, fd_set *except, timeval *timeout)
{
    if (!timeout)
        return ::select(nfds, read, write, except, nullptr);
    const long long total = static_cast<long long>(timeout->tv_sec) * 1000000000LL + timeout->tv_usec * 1000LL;
    const long long start = monotonicNow();
    // A select() that times out clears the sets, so they are restored from these copies before the
    // next try.
    fd_set r0 = *read, w0 = *write, e0 = *except;
    for (;;) {
        long long rest = start + total - monotonicNow();
        if (rest < 0)
            rest = 0;
        timeval tv;
        tv.tv_sec = static_cast<time_t>(rest / 1000000000LL);
        tv.tv_usec = static_cast<suseconds_t>((rest % 1000000000LL) / 1000);
        const int r = ::select(nfds, read, write, except, &tv);
        // Ready descriptors and errors go back at once, with errno left for the caller to examine.
        if (r != 0)
            return r;
        const long long elapsed = monotonicNow() - start;
        if (elapsed <= 0 || elapsed >= total)
            return 0;
        *read = r0;
        *write = w0;
        *except = e0;
    }
}

// One pass: posted events, then the wait with its socket notifiers, then timers. The result covers
// wake-ups, notifiers and timers with a non-zero interval, not the posted events sent at the
// start.
bool CkuvEventDispatcher::processEvents(CkuvEventLoop::ProcessEventsFlags flags)
{
    KUV_D(CkuvEventDispatcher);
    transmit<void>("awake");
    CkuvApplicationPlus::sendPostedEvents(nullptr, (flags & CkuvEventLoop::DeliverDeferredDeletes) ? -1 : 0);
    CkuvThread *t = CkuvThreadPrivate::threadForId(d->m_thread);
    CkuvThreadInfo *info = t ? CkuvThreadInfo::get(t) : CkuvThreadInfo::current();
    const bool canWait = info && info->canWait.load() && (flags & CkuvEventLoop::WaitForEvents);
    // Reading the flag also clears it, so one interrupt() ends one pass.
    if (d->interrupt.exchange(false))
        return false;
    if (canWait) {
        transmit<void>("aboutToBlock");
        // A slot connected to aboutToBlock may have called interrupt(), so the flag is looked at
        // again before the wait. One that comes later ends the wait through the pipe.
        if (d->interrupt.exchange(false))
            return false;
    }
    long long timeout = 10000000LL; // 10 ms
    const bool skipTimers = flags & CkuvEventLoop::SkipTimers;
    // Two cases replace the 10 ms: waiting with timers skipped has no limit, and waiting with
    // timers registered lasts until the first is due.
    if (skipTimers) {
        if (canWait)
            timeout = -1;
    } else if (canWait && !d->timers.isEmpty()) {
        timeout = d->timerWait();
    }
    int n = d->processEventsFromSelect(flags, timeout);
    // Runs after the wait, so a timer that fell due meanwhile fires in the same pass.
    if (!skipTimers)
        n += activateTimers();
    return n > 0;
}

// Numbers outside 0 to 64 have no slot in signals_fired and are ignored. A caught signal is only
// marked here; the main thread's wait sends it on as unixSignal.
void CkuvApplicationPlus::handleUnixSignal(int sig, bool watch)
{
    if (sig < 0 || sig > 64)
        return;
    kuv_watch_signal(sig, watch ? &signalHandler : nullptr);
}

} // namespace Zarvik
