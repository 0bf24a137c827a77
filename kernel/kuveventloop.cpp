// Threads: exit() and wakeUp() come from any thread and only set flags and
// wake the dispatcher; the loop runs on its own thread with no lock held.

#include "kernel/kuveventloop.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread_p.h"

#include <atomic>
#include <chrono>

namespace Zarvik {

class CkuvEventLoopPrivate : public CkuvObjectPrivate {
public:
    // Set from any thread by exit(); read by the loop's thread.
    std::atomic<bool> exit{true};
    std::atomic<int> returnCode{-1};
};

namespace {
CkuvThreadInfo *infoOf(const CkuvObject *o)
{
    CkuvThread *t = o->thread();
    return t ? CkuvThreadInfo::get(t) : nullptr;
}
} // namespace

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
    d->exit = false;
    {
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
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
    const auto start = std::chrono::steady_clock::now();
    const ProcessEventsFlags f = flags & ~ProcessEventsFlags(WaitForEvents);
    while (processEvents(f)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(maxTime))
            break;
    }
    return true;
}

} // namespace Zarvik
