// Threads: exit() and wakeUp() come from any thread and only set flags and
// wake the dispatcher; the loop runs on its own thread with no lock held.

#include "kernel/kuveventloop.h"

#include "kernel/kuveventloop_p.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread_p.h"

#include <atomic>

namespace Zarvik {

class CkuvEventLoopPrivate : public CkuvObjectPrivate {
public:
    // Set from any thread by exit(); read by the loop's thread.
    std::atomic<bool> exit{true};
    std::atomic<int> returnCode{-1};
};

namespace {
std::atomic<void (*)(CkuvEventLoop *)> startHook{nullptr};
std::atomic<long long (*)()> passClock{nullptr};

// Milliseconds on the monotonic clock: a setting of the system clock neither
// cuts the passes short nor draws them out.
long long passClockNow()
{
    if (long long (*clock)() = passClock.load())
        return clock();
    CkuvElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

CkuvThreadInfo *infoOf(const CkuvObject *o)
{
    CkuvThread *t = o->thread();
    return t ? CkuvThreadInfo::get(t) : nullptr;
}
} // namespace

void kuvSetEventLoopStartHook(void (*hook)(CkuvEventLoop *)) { startHook = hook; }
void kuvSetPassClock(long long (*msecs)()) { passClock = msecs; }

void kuvRunPassesFor(CkuvAbstractEventDispatcher *ed, CkuvEventLoop::ProcessEventsFlags flags, int maxTime)
{
    // Whole milliseconds: passes shorter than one count as none, so a pass
    // that handled something is followed by another one.
    const long long start = passClockNow();
    const CkuvEventLoop::ProcessEventsFlags f = flags & ~CkuvEventLoop::ProcessEventsFlags(CkuvEventLoop::WaitForEvents);
    while (ed->processEvents(f)) {
        if (passClockNow() - start > maxTime)
            break;
    }
}

CkuvEventLoop::CkuvEventLoop(CkuvObject *parent) : CkuvObject(new CkuvEventLoopPrivate, parent)
{
    m_className = "CkuvEventLoop";
    storeherits("CkuvEventLoop");
}

CkuvEventLoop::~CkuvEventLoop() {}

int CkuvEventLoop::exec(ProcessEventsFlags flags)
{
    KUV_D(CkuvEventLoop);
    CkuvThreadInfo *info = infoOf(this);
    if (!info || info->quitNow.load())
        return -1;
    if (auto hook = startHook.load())
        hook(this);
    {
        // A thread's or the application's exit() sets quitNow and then, under
        // this lock, exits the loops on the stack: looked at again here, a
        // quit that came before the loop is on the stack is never lost.
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
        if (info->quitNow.load())
            return -1;
        d->exit = false;
        info->eventLoops.append(this);
    }
    while (!d->exit.load())
        processEvents(flags | WaitForEvents | DeliverDeferredDeletes);
    {
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
        if (info->eventLoops.isEmpty() || info->eventLoops.last() != this) {
            kuvDebug("CkuvEventLoop::exec: internal error");
            KUV_ASSERT(false);
        }
        info->eventLoops.remove(info->eventLoops.size() - 1);
    }
    return d->returnCode.load();
}

void CkuvEventLoop::exit(int code)
{
    KUV_D(CkuvEventLoop);
    CkuvThreadInfo *info = infoOf(this);
    if (!info)
        return;
    d->returnCode = code;
    d->exit = true;
    if (CkuvAbstractEventDispatcher *ed = info->dispatcher())
        ed->interrupt();
}

bool CkuvEventLoop::isRunning() const { return !d_func()->exit.load(); }

void CkuvEventLoop::wakeUp()
{
    CkuvThreadInfo *info = infoOf(this);
    if (info)
        if (CkuvAbstractEventDispatcher *ed = info->dispatcher())
            ed->wakeUp();
}

bool CkuvEventLoop::processEvents(ProcessEventsFlags flags)
{
    CkuvThreadInfo *info = infoOf(this);
    if (!info)
        return false;
    CkuvAbstractEventDispatcher *ed = info->dispatcher();
    KUV_ASSERT(ed);
    return ed->processEvents(flags);
}

bool CkuvEventLoop::processEvents(ProcessEventsFlags flags, int maxTime)
{
    CkuvThreadInfo *info = infoOf(this);
    if (!info)
        return false;
    CkuvAbstractEventDispatcher *ed = info->dispatcher();
    KUV_ASSERT(ed);
    kuvRunPassesFor(ed, flags, maxTime);
    return true;
}

} // namespace Zarvik
