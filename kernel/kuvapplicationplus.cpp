// Threads: the GUI thread makes, runs and ends the application; any thread
// posts events into the receiver's thread queue, and every thread with an
// event loop delivers its own queue through the application. The queue lock
// guards a thread's queue and is released while each event is delivered.
// The application's end closes it to other threads first (closeDeliveries):
// a delivery from another thread holds a CkuvDeliveryGate for one event,
// which counts it, so the end waits for the events under way (at most one
// per thread) and refuses new ones; nothing is locked while an event is
// delivered. The end sleeps on gateDone (guarded by gateLock) until the
// last counted gate lets go. Application-wide event filters
// run only for events delivered on the GUI thread.

#include "kernel/kuvapplicationplus.h"

#include "kernel/kuvabstracteventdispatcher_p.h"
#include "kernel/kuvapplicationplus_p.h"
#include "kernel/kuveventdispatcher.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuveventloop_p.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/thread/kuvwaitcondition.h"
#include "kernel/thread/kuvwritereadlock.h"

#include <optional>
#include <utility>
#include <vector>

namespace Zarvik {

pthread_t kuv_application_thread_id;
CkuvApplicationPlus *CkuvApplicationPlus::self = nullptr;
CkuvAbstractEventDispatcher *CkuvApplicationPlusPrivate::eventDispatcher = nullptr;
std::atomic<CkuvObject *> CkuvApplicationPlusPrivate::app_sensor{nullptr};
std::atomic<bool> CkuvApplicationPlusPrivate::app_running{false};
std::atomic<bool> CkuvApplicationPlusPrivate::app_closing{false};

namespace {
// The application as other threads see it: null before it is made and from
// the start of its end on. Deliveries by other threads count themselves in
// foreignDeliveries before they read it (both sequentially consistent, so
// the end either sees the count or the delivery sees null).
std::atomic<CkuvApplicationPlus *> liveApp{nullptr};
std::atomic<int> foreignDeliveries{0};
// Posts from other threads are refused from the start of the end until the
// next application is made.
std::atomic<bool> deliveriesClosed{false};
thread_local bool guiThread = false;

// Made once and never freed: gates end on other threads until the process ends.
CkuvMutex &gateLock()
{
    static CkuvMutex *lock = new CkuvMutex;
    return *lock;
}
CkuvWaitCondition &gateDone()
{
    static CkuvWaitCondition *done = new CkuvWaitCondition;
    return *done;
}
} // namespace

CkuvDeliveryGate::CkuvDeliveryGate() : m_app(nullptr), m_counted(!guiThread)
{
    if (!m_counted) {
        m_app = CkuvApplicationPlus::self;
        return;
    }
    foreignDeliveries.fetch_add(1);
    m_app = liveApp.load();
}

CkuvDeliveryGate::~CkuvDeliveryGate()
{
    // The last gate to let go while the end waits wakes it. The end reads
    // the count under gateLock before it sleeps, so the wake is not lost.
    if (m_counted && foreignDeliveries.fetch_sub(1) == 1 && deliveriesClosed.load()) {
        CkuvMutexLocker<CkuvMutex> l(&gateLock());
        gateDone().wakeAll();
    }
}

bool CkuvApplicationPlusPrivate::onGuiThread() { return guiThread; }

void CkuvApplicationPlusPrivate::closeDeliveries()
{
    deliveriesClosed.store(true);
    if (!liveApp.exchange(nullptr))
        return;
    const int alive = CkuvThreadPrivate::loopThreadCount();
    if (alive > 0) {
        kuvDebug("CkuvApplicationPlus::~CkuvApplicationPlus: %d threads with an event loop outlive the application; "
                 "their deliveries are refused from now on",
                 alive);
#ifndef NDEBUG
        KUV_ASSERT_X(alive == 0, "CkuvApplicationPlus::~CkuvApplicationPlus",
                     "every thread with an event loop is stopped and joined before the application ends");
#endif
    }
    // Each delivery under way holds its gate for one event and none starts
    // anew: the wait ends once those events are delivered. A handler that
    // does not return is named once a second by the count still waited for.
    CkuvMutexLocker<CkuvMutex> l(&gateLock());
    int waited = 0;
    while (foreignDeliveries.load() > 0) {
        if (!gateDone().wait(&gateLock(), 1000) && foreignDeliveries.load() > 0)
            kuvDebug("CkuvApplicationPlus::~CkuvApplicationPlus: waited %d s for %d events under delivery on other "
                     "threads",
                     ++waited, foreignDeliveries.load());
    }
}

namespace {
CkuvThreadInfo *mainInfo() { return CkuvThreadInfo::get(CkuvApplicationPlusPrivate::mainThread()); }

// The queue of the receiver's thread, or of the main thread.
CkuvThreadInfo *infoFor(CkuvObject *receiver)
{
    CkuvThread *t = receiver->thread();
    return CkuvThreadInfo::get(t ? t : CkuvApplicationPlusPrivate::mainThread());
}
} // namespace

// ---- main thread ----

CkuvApplicationThreadPlus::CkuvApplicationThreadPlus()
{
    CkuvThreadPrivate *d = d_func();
    d->running = true;
    d->finished = false;
}

CkuvApplicationThreadPlus::~CkuvApplicationThreadPlus() { d_func()->running = false; }

CkuvThread *CkuvApplicationPlusPrivate::mainThread()
{
    // Made on first use and kept for the life of the process: objects and
    // events of the main thread may refer to it until the very end.
    static CkuvApplicationThreadPlus *t = new CkuvApplicationThreadPlus;
    return t;
}

// ---- private part ----

CkuvApplicationPlusPrivate::CkuvApplicationPlusPrivate()
{
    kuv_application_thread_id = pthread_self();
    guiThread = true;
    CkuvThreadPrivate::setCurrentThread(mainThread());
    m_thread = mainInfo()->id;
}

CkuvApplicationPlusPrivate::~CkuvApplicationPlusPrivate()
{
    CkuvThreadInfo *info = mainInfo();
    CkuvThreadStorageData::finish(info->storage);
    info->storage = nullptr;
    CkuvThreadPrivate::setCurrentThread(nullptr);
    guiThread = false;
    CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
    info->clearPostedEvents();
    info->postEventList.recursion = 0;
    info->quitNow = false;
}

void CkuvApplicationPlusPrivate::createEventDispatcher()
{
    eventDispatcher = new CkuvEventDispatcher(mm_func());
}

bool CkuvApplicationPlusPrivate::checkInstance(const char *function)
{
    if (!CkuvApplicationPlus::self) {
        kuvDebug("CkuvApplicationPlusPrivate::%s() failed: please instantiate the CkuvApplicationPlusPrivate object first.",
                 function);
        return false;
    }
    return true;
}

void CkuvApplicationPlusPrivate::removePostedEvent(CkuvEvent *event)
{
    // The queue it was posted to, not the deleting thread's: a posted event
    // deleted on another thread must not stay behind in its queue.
    CkuvThreadInfo *info = event->m_queue;
    if (!info)
        return;
    CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
    for (CkuvPostEvent *pe : std::as_const(info->postEventList.list)) {
        if (pe->event == event) {
            pe->receiver->d_func()->postedEvents.fetch_sub(1);
            pe->event = nullptr;
            break;
        }
    }
    event->m_posted = false;
    event->m_queue = nullptr;
}

void CkuvApplicationPlusPrivate::checkReceiverThread(CkuvObject *receiver)
{
    const int id = receiver->d_func()->m_thread;
    CkuvThread *t = CkuvThreadPrivate::threadForId(id);
    CkuvThreadInfo *cur = CkuvThreadInfo::current();
    if (t && (!cur || cur->id != id)) {
        kuvDebug("CkuvApplicationPlusPrivate::checkReceiverThread: cannot post events to objects owned by a different thread");
        KUV_ASSERT(false);
    }
}

bool CkuvApplicationPlusPrivate::runFilters(CkuvObject *holder, CkuvObject *watched, CkuvEvent *event)
{
    // Guarded copies: a filter may install or remove filters (which frees
    // the list's own guards) or delete a filter object while it runs. A
    // filter removed meanwhile is skipped; one installed meanwhile waits
    // for the next event. Most receivers have none: they cost no guard.
    if (!hasFilters(holder))
        return false;
    std::vector<CkuvPointer<CkuvObject>> filters;
    for (CkuvPointer<CkuvObject> *f : holder->d_func()->eventFilters)
        filters.push_back(*f);
    CkuvPointer<CkuvObject> holderGuard(holder);
    for (const CkuvPointer<CkuvObject> &f : filters) {
        if (f.isNull() || holderGuard.isNull())
            continue;
        bool installed = false;
        for (CkuvPointer<CkuvObject> *p : holder->d_func()->eventFilters)
            installed = installed || p->data() == f.data();
        if (installed && f.data()->eventFilter(watched, event))
            return true;
    }
    return false;
}

bool CkuvApplicationPlusPrivate::notify(CkuvObject *receiver, CkuvEvent *event)
{
    // Application-wide filters are GUI objects: they see the GUI thread's
    // events only. Events delivered on other threads reach the receiver's
    // own filters and the receiver.
    CkuvApplicationPlus *app = guiThread ? CkuvApplicationPlus::self : nullptr;
    if (app) {
        if (runFilters(app, receiver, event))
            return true;
        if (receiver == app)
            return app->event(event);
    }
    if (runFilters(receiver, receiver, event))
        return true;
    return receiver->event(event);
}

// ---- application ----

CkuvApplicationPlus::CkuvApplicationPlus() : CkuvApplicationPlus(new CkuvApplicationPlusPrivate) {}

CkuvApplicationPlus::CkuvApplicationPlus(CkuvApplicationPlusPrivate *dd) : CkuvObject(dd, nullptr)
{
    m_className = "CkuvApplicationPlus";
    storeherits("CkuvApplicationPlus");
    init();
    if (CkuvApplicationPlusPrivate::eventDispatcher)
        CkuvApplicationPlusPrivate::eventDispatcher->startingUp();
}

void CkuvApplicationPlus::init()
{
    KUV_D(CkuvApplicationPlus);
    if (self) {
        kuvDebug("CkuvApplicationPlus: must be only one application");
        KUV_ASSERT(false);
    }
    self = this;
    deliveriesClosed.store(false);
    liveApp.store(this);
    CkuvThread::initialize();
    if (!CkuvApplicationPlusPrivate::eventDispatcher)
        d->createEventDispatcher();
    KUV_ASSERT(CkuvApplicationPlusPrivate::eventDispatcher);
    CkuvAbstractEventDispatcher *ed = CkuvApplicationPlusPrivate::eventDispatcher;
    CkuvThreadInfo *info = mainInfo();
    {
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
        info->eventDispatcher.store(ed);
    }
    if (ed->d_func()->m_thread == info->id)
        sendPostedEvents(ed, 0);
}

CkuvApplicationPlus::~CkuvApplicationPlus()
{
    CkuvApplicationPlusPrivate::closeDeliveries();
    CkuvThread::cleanup();
    CkuvThreadInfo *info = mainInfo();
    {
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
        info->eventDispatcher.store(nullptr);
    }
    if (CkuvApplicationPlusPrivate::eventDispatcher)
        CkuvApplicationPlusPrivate::eventDispatcher->closingDown();
    CkuvApplicationPlusPrivate::eventDispatcher = nullptr;
    delete CkuvApplicationPlusPrivate::app_sensor.exchange(nullptr);
    self = nullptr;
}

bool CkuvApplicationPlus::event(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::Quit) {
        exit(0);
        return true;
    }
    return CkuvObject::event(e);
}

bool CkuvApplicationPlus::notify(CkuvObject *receiver, CkuvEvent *event)
{
    if (CkuvApplicationPlusPrivate::app_closing || !receiver)
        return true;
    CkuvApplicationPlusPrivate::checkReceiverThread(receiver);
    if (receiver->isWidget())
        return false;
    return CkuvApplicationPlusPrivate::notify(receiver, event);
}

bool CkuvApplicationPlus::mergeEvent(CkuvEvent *, CkuvObject *, CkuvPostEventList *) { return false; }

bool CkuvApplicationPlus::sendEvent(CkuvObject *receiver, CkuvEvent *event)
{
    return sendSpontaneousEvent(receiver, event);
}

bool CkuvApplicationPlus::sendSpontaneousEvent(CkuvObject *receiver, CkuvEvent *event)
{
    if (!receiver)
        return false;
    event->m_spontaneous = true;
    CkuvDeliveryGate gate;
    return gate.app() ? gate.app()->notify(receiver, event) : false;
}

void CkuvApplicationPlus::postEvent(CkuvObject *receiver, CkuvEvent *event, bool)
{
    if (!receiver) {
        kuvDebug("CkuvApplication::postEvent: Unexpected null receiver");
        delete event;
        return;
    }
    CkuvDeliveryGate gate;
    if (!gate.app() && !guiThread && deliveriesClosed.load()) {
        // The application is ending: nothing from other threads is queued.
        delete event;
        return;
    }
    // The main-thread object registers itself under the write lock: make it
    // before holding the read lock, or a first post would wait on itself.
    CkuvApplicationPlusPrivate::mainThread();
    CkuvReadLocker registry(CkuvObjectPrivate::writeReadLock());
    if (!CkuvObjectPrivate::isValidObject(receiver)) {
        delete event;
        return;
    }
    CkuvThreadInfo *info = infoFor(receiver);
    CkuvPostEventList &queue = info->postEventList;
    CkuvMutexLocker<CkuvMutex> l(&queue.mutex);
    CkuvObjectPrivate *rd = receiver->d_func();
    if (rd->postedEvents.load() > 0 && gate.app() && gate.app()->mergeEvent(event, receiver, &queue)) {
        l.unlock();
        delete event;
        return;
    }
    event->m_posted = true;
    event->m_queue = info;
    rd->postedEvents.fetch_add(1);
    if (event->type() == CkuvEvent::DeferredDelete) {
        event->m_loop = nullptr;
        for (int i = info->eventLoops.size() - 1; i >= 0; --i) {
            if (info->eventLoops.at(i)->isRunning()) {
                event->m_loop = info->eventLoops.at(i);
                break;
            }
        }
    }
    queue.list.append(new CkuvPostEvent{receiver, event});
    info->canWait = false;
    // Woken under the queue's mutex: the thread's end clears its dispatcher
    // under the same mutex before deleting it.
    if (CkuvAbstractEventDispatcher *ed = info->dispatcher())
        ed->wakeUp();
}

void CkuvApplicationPlus::sendPostedEvents(CkuvObject *receiver, int type)
{
    {
        CkuvDeliveryGate probe;
        if (!probe.app())
            return;
    }
    CkuvThreadInfo *info = CkuvThreadInfo::current();
    if (!info) {
        kuvDebug("CkuvApplication::sendPostedEvents: posted event only be send from started thread");
        KUV_ASSERT(false);
    }
    if (receiver && receiver->d_func()->m_thread != info->id) {
        kuvDebug("CkuvApplication::sendPostedEvents::cannot send posted events in another thread");
        KUV_ASSERT(false);
    }
    const int filter = (type == 0 || type == -1) ? 0 : type;
    const bool allowDeferred = type == -1 || type == CkuvEvent::DeferredDelete;
    CkuvPostEventList &queue = info->postEventList;
    queue.mutex.lock();
    ++queue.recursion;
    if (queue.list.isEmpty() || (receiver && receiver->d_func()->postedEvents.load() == 0)) {
        --queue.recursion;
        queue.mutex.unlock();
        return;
    }
    info->canWait = true;
    const int limit = queue.list.size();
    int i = 0;
    for (; i < queue.list.size() && i < limit; ++i) {
        CkuvPostEvent *pe = queue.list.at(i);
        CkuvEvent *e = pe->event;
        if (!e || (receiver && receiver != pe->receiver) || (filter && e->type() != filter))
            continue;
        if (e->type() == CkuvEvent::DeferredDelete) {
            CkuvEventLoop *outermost = info->eventLoops.isEmpty() ? nullptr : info->eventLoops.first();
            // A loop that recorded the event and has since ended no longer
            // holds it back: control is back in an outer loop.
            const bool due = allowDeferred && (!outermost || !e->m_loop || e->m_loop == outermost ||
                                               info->eventLoops.indexOf(e->m_loop) < 0);
            if (!due) {
                if (!receiver && !filter) {
                    pe->event = nullptr;
                    queue.list.append(new CkuvPostEvent{pe->receiver, e});
                }
                continue;
            }
        }
        // One gate per event: the application's end waits for this event
        // only, and from then on the rest stays queued.
        std::optional<CkuvDeliveryGate> gate;
        gate.emplace();
        if (!gate->app())
            break;
        CkuvObject *r = pe->receiver;
        e->m_posted = false;
        e->m_queue = nullptr;
        const int left = r->d_func()->postedEvents.fetch_sub(1) - 1;
        KUV_ASSERT_X(left >= 0, "sendPostedEvents", "r->d_func()->postedEvents>=0");
        pe->event = nullptr;
        queue.mutex.unlock();
        e->m_spontaneous = true;
        gate->app()->notify(r, e);
        gate.reset();
        queue.mutex.lock();
        delete e;
    }
    --queue.recursion;
    if (!receiver && !filter && queue.recursion == 0) {
        for (int k = 0; k < i && !queue.list.isEmpty(); ++k)
            delete queue.list.takeFirst();
    }
    queue.mutex.unlock();
}

void CkuvApplicationPlus::removePostedEvents(CkuvObject *receiver)
{
    if (!receiver)
        return;
    CkuvThreadInfo *info = infoFor(receiver);
    CkuvPostEventList &queue = info->postEventList;
    CkuvMutexLocker<CkuvMutex> l(&queue.mutex);
    CkuvObjectPrivate *rd = receiver->d_func();
    if (rd->postedEvents.load() == 0)
        return;
    int kept = 0;
    for (int i = 0; i < queue.list.size(); ++i) {
        CkuvPostEvent *pe = queue.list.at(i);
        if (pe->receiver == receiver) {
            if (pe->event) {
                rd->postedEvents.fetch_sub(1);
                pe->event->m_posted = false;
                pe->event->m_queue = nullptr;
                CkuvEvent *e = pe->event;
                pe->event = nullptr;
                delete e;
            }
            if (queue.recursion == 0)
                delete pe;
            else
                queue.list[kept++] = pe;
            continue;
        }
        queue.list[kept++] = pe;
    }
    KUV_ASSERT(!receiver->d_func()->postedEvents);
    while (queue.list.size() > kept)
        queue.list.removeLast();
}

int kuvCurrentThreadPostedEventsCount()
{
    CkuvThreadInfo *info = CkuvThreadInfo::current();
    if (!info)
        return 0;
    CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
    return info->postEventList.list.size();
}

int CkuvApplicationPlus::exec()
{
    if (!CkuvApplicationPlusPrivate::checkInstance("exec"))
        return -1;
    if (!pthread_equal(pthread_self(), kuv_application_thread_id))
        return -1;
    CkuvThreadInfo *info = mainInfo();
    {
        CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
        if (!info->eventLoops.isEmpty()) {
            kuvDebug("CkuvApplicationPlus::exec: the event loop is already running");
            return -1;
        }
    }
    CkuvEventLoop loop;
    const int code = loop.exec();
    self->transmit<void>("quited");
    sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
    return code;
}

void CkuvApplicationPlus::exit(int code)
{
    CkuvDeliveryGate gate;
    if (!gate.app())
        return;
    CkuvThreadInfo *info = CkuvThreadInfo::get(CkuvApplicationPlusPrivate::mainThread());
    info->quitNow = true;
    CkuvMutexLocker<CkuvMutex> l(&info->postEventList.mutex);
    for (CkuvEventLoop *loop : std::as_const(info->eventLoops))
        loop->exit(code);
}

void CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessEventsFlags flags)
{
    if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance())
        ed->processEvents(flags);
}

void CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessEventsFlags flags, int maxtime)
{
    if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance())
        kuvRunPassesFor(ed, flags, maxtime);
}

bool CkuvApplicationPlus::hasPendingEvents()
{
    CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance();
    return ed ? ed->hasPendingEvents() : false;
}

void CkuvApplicationPlus::flush()
{
    if (self && CkuvApplicationPlusPrivate::eventDispatcher)
        CkuvApplicationPlusPrivate::eventDispatcher->flush();
}

bool CkuvApplicationPlus::startingUp() { return !CkuvApplicationPlusPrivate::app_running; }
bool CkuvApplicationPlus::closingDown() { return CkuvApplicationPlusPrivate::app_closing; }

CkuvApplicationPlus::EventFilter CkuvApplicationPlus::setEventFilter(EventFilter filter)
{
    KUV_D(CkuvApplicationPlus);
    EventFilter old = d->eventFilter;
    d->eventFilter = filter;
    return old;
}

bool CkuvApplicationPlus::filterEvent(void *message, long *result)
{
    KUV_D(CkuvApplicationPlus);
    if (result)
        *result = 0;
    return d->eventFilter ? d->eventFilter(message, result) : false;
}

} // namespace Zarvik
