/*
 * Implements the parts of the dispatcher that do not depend on how a platform waits: timer ids,
 * lookup by thread, the event filter and construction. Waiting, notifiers and timer bookkeeping
 * are left to subclasses. The id counter is atomic because dispatchers of different threads draw
 * from it.
 */
#include "kernel/kuvabstracteventdispatcher.h"

#include "kernel/kuvabstracteventdispatcher_p.h"
#include "kernel/thread/kuvthread_p.h"

#include <atomic>

namespace Zarvik {

namespace {
std::atomic<int> timerIdCounter{1};
}

int CkuvAbstractEventDispatcher::nextTimerId() { return timerIdCounter.fetch_add(1); }

CkuvAbstractEventDispatcher::CkuvAbstractEventDispatcher(CkuvObject *parent)
    : CkuvAbstractEventDispatcher(new CkuvAbstractEventDispatcherPrivate, parent)
{
}

CkuvAbstractEventDispatcher::CkuvAbstractEventDispatcher(CkuvAbstractEventDispatcherPrivate *dd, CkuvObject *parent)
    : CkuvObject(dd, parent)
{
    m_className = "CkuvAbstractEventDispatcher";
    storeherits("CkuvAbstractEventDispatcher");
    CkuvThread *t = CkuvThreadPrivate::threadForId(dd->m_thread);
    // One dispatcher per thread: a second one is reported and then asserted on.
    if (t && CkuvThreadInfo::get(t)->dispatcher()) {
        kuvDebug("CkuvAbstractEventDispatcher : An event dispatcher has already been created for this thread\n");
        KUV_ASSERT(false);
    }
}

CkuvAbstractEventDispatcher::~CkuvAbstractEventDispatcher() {}

CkuvAbstractEventDispatcher *CkuvAbstractEventDispatcher::instance(CkuvThread *thread)
{
    // A null thread means the calling one; the result is null when there is no thread info.
    CkuvThreadInfo *info = thread ? CkuvThreadInfo::get(thread) : CkuvThreadInfo::current();
    return info ? info->dispatcher() : nullptr;
}

int CkuvAbstractEventDispatcher::registerTimer(int interval, CkuvObject *object)
{
    // The id is drawn first, then handed to the virtual overload that does the registering, so
    // subclasses need to implement only that one.
    const int id = nextTimerId();
    registerTimer(id, interval, object);
    return id;
}

void CkuvAbstractEventDispatcher::startingUp() {}
void CkuvAbstractEventDispatcher::closingDown() {}

CkuvAbstractEventDispatcher::EventFilter CkuvAbstractEventDispatcher::setEventFilter(EventFilter filter)
{
    KUV_D(CkuvAbstractEventDispatcher);
    // The previous filter is returned so that the caller can chain to it or restore it later.
    EventFilter old = d->eventFilter;
    d->eventFilter = filter;
    return old;
}

bool CkuvAbstractEventDispatcher::filterEvent(void *message)
{
    KUV_D(CkuvAbstractEventDispatcher);
    return d->eventFilter ? d->eventFilter(message) : false;
}

} // namespace Zarvik
