// Threads: the object registry's lock guards the set of live objects only;
// events and signals reach user code with no framework lock held (signals:
// kuvmessagebus.cpp).

#include "kernel/kuvobject.h"

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvapplicationplus_p.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/variant/kuvtypeinfo.h"
#include "kernel/thread/kuvthread_p.h"
#include "kernel/thread/kuvwritereadlock.h"

#include <atomic>
#include <unordered_set>
#include <utility>

namespace Zarvik {

namespace {
// Runs an object's life from construction to destruction. Construction gives it a message bus, a
// registry entry, a thread id and a place in the tree; destruction takes these back in a fixed
// order and deletes the children. event() passes incoming events to the virtual handlers, or turns
// a queued invoke into a typed property write. A thread move walks the subtree twice: first to
// send ThreadChange while the old thread id still holds, then, under locks, to hand over queued
// events and set the new id. Timers follow through a queued "reregisterTimers" write, made on
// ThreadChange and carried out later.
std::atomic<int> bus_gen{1};

struct ObjectRegistry {
    CkuvWriteReadLock lock;
    std::unordered_set<const CkuvObject *> objects;
};

ObjectRegistry &objectRegistry()
{
    // The registry is allocated and never deleted, so an object with static lifetime can still
    // remove itself while the process exits.
    static ObjectRegistry *r = new ObjectRegistry; // kept until process exit
    return *r;
}

enum { MaxCleanupHooks = 8 };
// Null marks a free slot. Slots fill from index 0 and are not emptied again, so the destructor may
// read them without a lock.
std::atomic<void (*)(CkuvObject *)> cleanupHooks[MaxCleanupHooks];
} // namespace

bool kuvRegisterObjectCleanupHook(void (*hook)(CkuvObject *))
{
    if (!hook)
        return false;
    for (auto &slot : cleanupHooks) {
        // A failed compare_exchange_strong() overwrites expected with the slot's content, so it
        // has to be null again for each slot.
        void (*expected)(CkuvObject *) = nullptr;
        // A hook that is already registered counts as success and takes no second slot. With all 8
        // slots held by other hooks, the loop ends and the caller gets false.
        if (slot.load() == hook)
            return true;
        if (slot.compare_exchange_strong(expected, hook))
            return true;
    }
    return false;
}

// The thread id, back pointer and bus id are placeholders here; CkuvObject::construct() fills them
// in.
CkuvObjectPrivate::CkuvObjectPrivate()
    : m_thread(0), mm_ptr(nullptr), parent(nullptr), isWidget(false), deleting(false), hasTimers(false),
      sendChildEvents(true), receiveChildEvents(true), needsCleanup(false), postedEvents(0), busId(0)
{
}

// ~CkuvObject() has already deleted the filters and cleared the list by the time it deletes this,
// so nothing is deleted twice.
CkuvObjectPrivate::~CkuvObjectPrivate()
{
    for (CkuvPointer<CkuvObject> *p : std::as_const(eventFilters))
        delete p;
}

void CkuvObjectPrivate::addObjects(CkuvObject *o)
{
    ObjectRegistry &r = objectRegistry();
    CkuvWriteLocker l(&r.lock);
    r.objects.insert(o);
}

void CkuvObjectPrivate::removeObjects(CkuvObject *o)
{
    ObjectRegistry &r = objectRegistry();
    CkuvWriteLocker l(&r.lock);
    r.objects.erase(o);
}

bool CkuvObjectPrivate::isValidObject(const CkuvObject *o)
{
    // Just the address is looked up and the object is not touched, so a pointer to a deleted
    // object may be asked about. The answer holds only as long as the caller keeps the lock.
    return objectRegistry().objects.count(o) != 0;
}

CkuvWriteReadLock *CkuvObjectPrivate::writeReadLock() { return &objectRegistry().lock; }

CkuvObject::CkuvObject(CkuvObject *parent) : d_ptr(new CkuvObjectPrivate), m_className("CkuvObject")
{
    construct(parent, false);
}

// Lets a subclass bring its own private object. Ownership passes here: the destructor deletes it
// through the virtual destructor of CkuvObjectPrivate.
CkuvObject::CkuvObject(CkuvObjectPrivate *dd, CkuvObject *parent) : d_ptr(dd), m_className("CkuvObject")
{
    if (!dd) {
        kuvDebug("CkuvObject::CkuvObject: could not use invalid private data");
        KUV_ASSERT(false);
    }
    construct(parent, dd->isWidget);
}

void CkuvObject::construct(CkuvObject *parent, bool widgetLink)
{
    KUV_D(CkuvObject);
    m_signalsBlocked = false;
    m_currentSender = nullptr;
    m_hasReceivers = false;
    m_classNames.prepend("CkuvObject");
    // Ids count up from 1, so the 0 set by the private constructor means that no bus has been
    // assigned yet.
    d->busId = bus_gen.fetch_add(1);
    m_bus = installMessageBus(d->busId);
    d->mm_ptr = this;
    CkuvObjectPrivate::addObjects(this);
    // The thread id must be settled before setParent() below, which compares it with the parent's.
    // Without a parent it is the current thread's id, or -1 on a thread the framework does not
    // know.
    if (parent) {
        d->m_thread = parent->d_func()->m_thread;
    } else {
        CkuvThreadInfo *info = CkuvThreadInfo::current();
        d->m_thread = info ? info->id : -1;
    }
    // A widget is linked directly, so the parent gets no ChildAdded event from construction.
    if (widgetLink) {
        d->parent = parent;
        if (parent)
            parent->d_func()->children.append(this);
    } else {
        d->setParent(parent);
    }
}

CkuvObject::~CkuvObject()
{
    KUV_D(CkuvObject);
    if (!d->deleting) {
        // Set before anything else: a child that is deleted below checks this flag on its parent
        // and then neither edits the list nor sends ChildRemoved.
        d->deleting = true;
        CkuvMetaObject::clearGuards(this);
        transmit<void, CkuvObject *>(this, "destroyed(CkuvObject*)");
        // The hooks run while the children still exist and the object is still in the registry.
        if (d->needsCleanup.load(std::memory_order_relaxed)) {
            for (auto &slot : cleanupHooks)
                if (auto hook = slot.load())
                    hook(this);
        }
        // hasTimers is set by startTimer() and spares objects that never used a timer the
        // dispatcher lookup. Thread id 0 is accepted without a CkuvThread, as in startTimer().
        if (d->hasTimers) {
            CkuvThread *t = thread();
            if (t || d->m_thread == 0) {
                CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(t);
                if (ed)
                    ed->unregisterTimers(this);
            }
        }
        for (CkuvPointer<CkuvObject> *p : std::as_const(d->eventFilters))
            delete p;
        d->eventFilters.clear();
        // Children are deleted first to last; they see deleting and leave the list alone.
        const CkuvList<CkuvObject *> kids = d->children;
        for (CkuvObject *c : kids)
            delete c;
        // The children are gone but their pointers are still in the list, since they left it
        // alone.
        d->children.clear();
        // Leaving the registry comes before the purge of posted events, so isValidObject() already
        // answers false when they are dropped. This call takes and releases the lock itself, so it
        // has to stay outside the block below.
        CkuvObjectPrivate::removeObjects(this);
        {
            CkuvWriteLocker l(CkuvObjectPrivate::writeReadLock());
            if (d->postedEvents.load() != 0)
                CkuvApplicationPlus::removePostedEvents(this);
        }
        CkuvConnection::disconnection(this);
        setMessageBusInvalid(d->busId);
        m_receivers.clear();
        m_bus = nullptr;
        // A parent that is not being deleted itself hears ChildRemoved here. The subclass
        // destructors have already run, so its handler can use the child only as a plain
        // CkuvObject.
        if (d->parent)
            d->setParent(nullptr);
    }
    delete d_ptr;
    d_ptr = nullptr;
}

// Moves the object between two child lists and tells both parents. Setting the same parent again
// does nothing, so the child keeps its position and no events are sent.
void CkuvObjectPrivate::setParent(CkuvObject *p)
{
    KUV_M(CkuvObject);
    if (p == parent)
        return;
    if (parent && !parent->d_func()->deleting) {
        CkuvObjectPrivate *pd = parent->d_func();
        pd->children.removeOne(m);
        if (sendChildEvents && pd->receiveChildEvents) {
            CkuvChildEvent e(CkuvEvent::ChildRemoved, m);
            CkuvApplicationPlus::sendEvent(parent, &e);
        }
    }
    // Changed only after ChildRemoved was sent, so during that event parent() still returns the
    // old parent.
    parent = p;
    if (p) {
        CkuvObjectPrivate *pd = p->d_func();
        // A tree lives on one thread: moveToThread() gives the whole subtree a single id and
        // relies on this.
        if (m_thread != pd->m_thread) {
            kuvDebug("CkuvObjectPrivate::setParent: New parent must be same as previous parent");
            KUV_ASSERT(false);
        }
        pd->children.append(m);
        // When called from construct(), the subclass part of the child does not exist yet, so a
        // ChildAdded handler sees a plain CkuvObject.
        if (sendChildEvents && pd->receiveChildEvents && !isWidget) {
            CkuvChildEvent e(CkuvEvent::ChildAdded, m);
            CkuvApplicationPlus::sendEvent(p, &e);
        }
    }
}

CkuvObject *CkuvObject::parent() const { return d_func()->parent; }
const CkuvList<CkuvObject *> &CkuvObject::children() const { return d_func()->children; }
bool CkuvObject::isWidget() const { return d_func()->isWidget; }

void CkuvObject::setParent(CkuvObject *parent)
{
    // Widgets change parents through the widget layer.
    if (d_func()->isWidget)
        KUV_ASSERT(false);
    d_func()->setParent(parent);
}

std::string CkuvObject::name() const { return d_func()->objectName; }
void CkuvObject::setName(const std::string &name) { d_func()->objectName = name; }

// Subclasses add their names from base to derived, and prepending puts the latest first. Only the
// pointer is kept, so the text must outlive the object; a string literal does.
void CkuvObject::storeherits(const char *name)
{
    if (name)
        m_classNames.prepend(name);
}

bool CkuvObject::inherits(const char *name) const
{
    if (!name)
        return false;
    // kuv_strcmp() is true on a match, unlike the standard strcmp().
    for (const char *n : m_classNames)
        if (kuv_strcmp(n, name))
            return true;
    return false;
}

CkuvThread *CkuvObject::thread() const { return CkuvThreadPrivate::threadForId(d_func()->m_thread); }

void CkuvObject::moveToThread(CkuvThread *target)
{
    KUV_D(CkuvObject);
    // Only the root of a tree may move, because its children move with it and must share its
    // thread id.
    KUV_ASSERT(d->parent == 0);
    KUV_ASSERT(!d->isWidget);
    CkuvThreadInfo *cur = CkuvThreadInfo::current();
    {
        // Thread ids; a thread the framework does not know has none (-1).
        const int objectThread = d->m_thread;
        const int currentThread = cur ? cur->id : -1;
        // An object is moved from the thread it belongs to; one with id -1 belongs to none and may
        // be moved from elsewhere.
        KUV_ASSERT(d->m_thread == -1 || objectThread == currentThread);
    }
    CkuvThread *objectThread = thread();
    // A null target equals a null thread() also for an object with id 0, but that one still has to
    // change to -1, so only -1 counts as already there.
    if (target == objectThread && (target || d->m_thread == -1))
        return;
    // Sent before the locks are taken, because the ThreadChange handlers are user code, and before
    // the id changes, so that thread() still leads to the old dispatcher.
    d->moveToThread(target);

    CkuvWriteLocker l(CkuvObjectPrivate::writeReadLock());
    CkuvThreadInfo *from = cur ? cur : CkuvThreadInfo::get(CkuvApplicationPlusPrivate::mainThread());
    CkuvThreadInfo *to = CkuvThreadInfo::get(target ? target : CkuvApplicationPlusPrivate::mainThread());
    if (from != to) {
        // Both queues are needed at once. If the second mutex is busy the first is released before
        // trying again, so two moves in opposite directions cannot block each other forever.
        to->postEventList.mutex.lock();
        while (!from->postEventList.mutex.tryLock()) {
            to->postEventList.mutex.unlock();
            to->postEventList.mutex.lock();
        }
    }
    d->setThreadId(from, to, target ? CkuvThreadInfo::get(target)->id : -1);
    if (from != to) {
        to->postEventList.mutex.unlock();
        from->postEventList.mutex.unlock();
    }
}

// Only announces the move, to this object and then its descendants; the ids change later in
// setThreadId(). The child list is copied because a handler may change it.
void CkuvObjectPrivate::moveToThread(CkuvThread *target)
{
    KUV_UNUSED(target);
    KUV_M(CkuvObject);
    CkuvEvent e(CkuvEvent::ThreadChange);
    CkuvApplicationPlus::sendEvent(m, &e);
    const CkuvList<CkuvObject *> kids = children;
    for (CkuvObject *c : kids)
        c->d_func()->moveToThread(target);
}

// The caller holds the registry lock and, when the threads differ, both queue mutexes. Each object
// moves its own events and then calls this for its children.
void CkuvObjectPrivate::setThreadId(CkuvThreadInfo *from, CkuvThreadInfo *to, int id)
{
    KUV_M(CkuvObject);
    if (from != to && !from->postEventList.list.isEmpty()) {
        bool moved = false;
        for (CkuvPostEvent *pe : std::as_const(from->postEventList.list)) {
            if (pe->event && pe->receiver == m) {
                pe->event->m_queue = to;
                to->postEventList.list.append(new CkuvPostEvent{pe->receiver, pe->event});
                // The new entry now carries the event. The old entry stays in the list with a null
                // event, so the list is not altered during the walk and the event has one holder.
                pe->event = nullptr;
                moved = true;
            }
        }
        if (moved) {
            // The new thread may be asleep, so it is told not to wait and is woken to deal with
            // the events it was given.
            to->canWait = false;
            if (CkuvAbstractEventDispatcher *ed = to->dispatcher())
                ed->wakeUp();
        }
    }
    m_thread = id;
    for (CkuvObject *c : std::as_const(children))
        c->d_func()->setThreadId(from, to, id);
}

// Takes ownership of the list and deletes it even when there is no thread to register on. Timers
// keep their ids, so an id from startTimer() stays usable after the move.
void CkuvObjectPrivate::reregisterTimers(void *list)
{
    KUV_M(CkuvObject);
    CkuvList<CkuvAbstractEventDispatcher::TimerInfo> *timers =
        static_cast<CkuvList<CkuvAbstractEventDispatcher::TimerInfo> *>(list);
    CkuvThread *t = m->thread();
    if (t) {
        if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(t))
            for (const auto &ti : *timers)
                ed->registerTimer(ti.first, ti.second, m);
    }
    delete timers;
}

void CkuvObject::reregisterTimers(void *list) { d_func()->reregisterTimers(list); }

bool CkuvObject::event(CkuvEvent *e)
{
    switch (e->type()) {
    case CkuvEvent::Timer:
        removeMessageBus(d_func()->busId);
        timerEvent(static_cast<CkuvTimerEvent *>(e));
        return true;
    case CkuvEvent::ThreadChange: {
        CkuvThread *t = thread();
        if (!t)
            return false;
        CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(t);
        if (!ed)
            return false;
        CkuvList<CkuvAbstractEventDispatcher::TimerInfo> timers = ed->registeredTimers(this);
        if (!timers.isEmpty()) {
            ed->unregisterTimers(this);
            // The list goes to the heap because it must outlive this call. It travels as a void*
            // in a queued write, and CkuvObjectPrivate::reregisterTimers() deletes it.
            void *heap = new CkuvList<CkuvAbstractEventDispatcher::TimerInfo>(timers);
            invokeMethod(this, "reregisterTimers", CkuvVariant(CkuvTypeInfo::VoidStar, &heap));
        }
        return false;
    }
    case CkuvEvent::ChildAdded:
    case CkuvEvent::ChildRemoved:
        childEvent(static_cast<CkuvChildEvent *>(e));
        return true;
    case CkuvEvent::InvokeMethod: {
        CkuvInvokeEvent *ie = static_cast<CkuvInvokeEvent *>(e);
        if (!ie->value().isValid() || ie->name().empty())
            return false;
        // The false means that an undeclared name is dropped, where a direct setProperty() would
        // create a dynamic property.
        typedWrite(ie->name(), ie->value(), false);
        return false;
    }
    case CkuvEvent::DeferredDelete:
        // The object no longer exists after this line, so nothing but the return may follow.
        delete this;
        return false;
    default:
        // Every type from User upwards is cast to CkuvCustomEvent, so events sent with such a type
        // must be of that class.
        if (e->type() >= CkuvEvent::User) {
            customEvent(static_cast<CkuvCustomEvent *>(e));
            return true;
        }
        return false;
    }
}

bool CkuvObject::eventFilter(CkuvObject *, CkuvEvent *) { return false; }
void CkuvObject::timerEvent(CkuvTimerEvent *) {}
void CkuvObject::childEvent(CkuvChildEvent *) {}
void CkuvObject::customEvent(CkuvCustomEvent *) {}
void CkuvObject::dataSensorEvent(CkuvDataSensorEvent *) {}
int CkuvObject::winProc(unsigned int, unsigned short, unsigned int) { return 0; }

bool CkuvObject::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name || !kuv_strcmp(name, "reregisterTimers"))
        return false;
    // Written only, by the queued call of a thread change, with the timer list.
    return kuvAnswerProperty<void *>(call, argv, "void*", std::function<void *()>(),
                                     [this](void *const &list) { d_func()->reregisterTimers(list); });
}

// Untyped write: value must point to storage of the property's declared type, since nothing is
// converted here.
void CkuvObject::setProperty(const std::string &name, void *value)
{
    if (name.empty())
        return;
    void *argv[] = {value};
    kuv_metacall(CkuvMetaProperty::WriteProperty, name.c_str(), argv);
}

bool CkuvObject::property(const std::string &name, void **argv)
{
    if (name.empty())
        return false;
    return kuv_metacall(CkuvMetaProperty::ReadProperty, name.c_str(), argv);
}

bool CkuvObject::findProperty(const std::string &name)
{
    if (name.empty())
        return false;
    void *argv[] = {nullptr};
    return kuv_metacall(CkuvMetaProperty::ExistsProperty, name.c_str(), argv);
}

void CkuvObject::installEventFilter(CkuvObject *filter)
{
    if (!filter)
        return;
    KUV_D(CkuvObject);
    // Runs backwards so that removeAt() does not shift entries still to be visited. It drops
    // filters that have died and an earlier entry for this one, so installing a filter again moves
    // it to the front.
    for (int i = d->eventFilters.size() - 1; i >= 0; --i) {
        CkuvPointer<CkuvObject> *p = d->eventFilters.at(i);
        if (p->isNull() || p->data() == filter) {
            d->eventFilters.removeAt(i);
            delete p;
        }
    }
    d->eventFilters.prepend(new CkuvPointer<CkuvObject>(filter));
}

void CkuvObject::removeEventFilter(CkuvObject *filter)
{
    KUV_D(CkuvObject);
    for (int i = d->eventFilters.size() - 1; i >= 0; --i) {
        CkuvPointer<CkuvObject> *p = d->eventFilters.at(i);
        if (p->data() == filter) {
            d->eventFilters.removeAt(i);
            delete p;
        }
    }
}

// The deletion happens when event() receives the posted DeferredDelete, so the caller may go on
// using the object until then.
void CkuvObject::deleteLater()
{
    CkuvApplicationPlus::postEvent(this, new CkuvEvent(CkuvEvent::DeferredDelete));
}

void CkuvObject::invokeMethod(const CkuvObject *receiver, const char *name, const CkuvVariant &value)
{
    CkuvApplicationPlus::postEvent(const_cast<CkuvObject *>(receiver), new CkuvInvokeEvent(name, value));
}

int CkuvObject::startTimer(int interval)
{
    KUV_D(CkuvObject);
    CkuvThread *t = thread();
    // A missing CkuvThread is accepted only for thread id 0. The 0 returned here and below means
    // that no timer was started.
    if (!t && d->m_thread != 0) {
        kuvDebug("CkuvObject::startTimer: can only be used with a valid thread");
        return 0;
    }
    d->hasTimers = true;
    CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(t);
    if (!ed) {
        kuvDebug("CkuvObject::startTimer: can only be used with threads started with CkuvThread");
        return 0;
    }
    return ed->registerTimer(interval, this);
}

bool CkuvObject::killTimer(int id)
{
    KUV_D(CkuvObject);
    CkuvThread *t = thread();
    if (!t && d->m_thread != 0) {
        kuvDebug("CkuvObject::killTimer: can only be used with a valid thread");
        return false;
    }
    if (CkuvAbstractEventDispatcher *ed = CkuvAbstractEventDispatcher::instance(t))
        ed->unregisterTimer(id);
    return true;
}

// Returns the previous state so that nested callers can restore it: if signals were already
// blocked, the inner call gets true and passes true back when done.
bool CkuvObject::blockSignals(bool block)
{
    const bool previous = m_signalsBlocked;
    m_signalsBlocked = block;
    return previous;
}

} // namespace Zarvik
