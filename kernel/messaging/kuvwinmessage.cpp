// Threads: messages are posted from any thread and handed out on the
// board's thread; the subscriber lock is never held while winProc runs.

#include "kernel/messaging/kuvwinmessage.h"
#include "kernel/thread/kuvmutex.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvobject_p.h"

#include <set>

namespace Zarvik {

namespace {

// The subscribers, ordered by address. The lock guards the set only; it is
// not held while winProc runs, so a handler may subscribe, unsubscribe or
// delete objects (which unsubscribes them).
struct Subscribers {
    CkuvMutex mutex;
    std::set<CkuvObject *> subsribers;
};

Subscribers &board()
{
    static Subscribers *s = new Subscribers; // outlives every object
    return *s;
}

void objectDestroyed(CkuvObject *object)
{
    CkuvWinMessage::removeSubscriber(object);
}

// Calls f(object) for each subscriber in address order until f returns true.
// The walk finds its place again after each call, so a subscriber removed by
// a handler is never called, and one added behind the place is.
template <typename F>
void forEachSubscriber(F f)
{
    Subscribers &b = board();
    CkuvObject *object = nullptr;
    for (;;) {
        {
            CkuvMutexLocker<CkuvMutex> guard(&b.mutex);
            auto it = object ? b.subsribers.upper_bound(object) : b.subsribers.begin();
            if (it == b.subsribers.end())
                return;
            object = *it;
        }
        if (f(object))
            return;
    }
}

} // namespace

CkuvMessageEvent::CkuvMessageEvent(unsigned int message, unsigned short wparam, unsigned int lparam)
    : CkuvCustomEvent(static_cast<int>(message), nullptr), m_wparam(wparam), m_lparam(lparam)
{
}

CkuvWinMessage *CkuvWinMessage::instance()
{
    static CkuvWinMessage one(nullptr);
    return &one;
}

CkuvWinMessage::CkuvWinMessage(CkuvObject *parent) : CkuvObject(parent), m_timerId(0)
{
    m_className = "CkuvWinMessage";
    storeherits("CkuvWinMessage");
    // Runs for the board's whole life, subscribers or not: its id, the
    // ticks' wparam, never changes.
    m_timerId = startTimer(TickInterval);
}

CkuvWinMessage::~CkuvWinMessage()
{
    if (m_timerId > 0)
        killTimer(m_timerId);
}

void CkuvWinMessage::addSubscriber(CkuvObject *object)
{
    if (!object)
        return;
    Subscribers &b = board();
    CkuvMutexLocker<CkuvMutex> guard(&b.mutex);
    static const bool hooked = kuvRegisterObjectCleanupHook(&objectDestroyed);
    KUV_ASSERT(hooked);
    if (b.subsribers.insert(object).second)
        object->d_func()->setNeedsCleanup();
}

void CkuvWinMessage::removeSubscriber(CkuvObject *object)
{
    Subscribers &b = board();
    CkuvMutexLocker<CkuvMutex> guard(&b.mutex);
    b.subsribers.erase(object);
}

void CkuvWinMessage::polish(unsigned int message, unsigned short wparam, unsigned int lparam)
{
    if (message < FirstMessage || message > LastMessage) {
        kuvDebug("message out of range ( %d ,%d )", int(FirstMessage), int(LastMessage));
        KUV_ASSERT(message >= FirstMessage && message <= LastMessage);
    }
    CkuvApplicationPlus::postEvent(instance(), new CkuvMessageEvent(message, wparam, lparam));
}

// The base winProc returns 0 and does nothing else, so calling it is the same
// as skipping a subscriber that keeps it.
void CkuvWinMessage::customEvent(CkuvCustomEvent *event)
{
    CkuvMessageEvent *message = dynamic_cast<CkuvMessageEvent *>(event);
    if (!message)
        return;
    const unsigned int number = static_cast<unsigned int>(event->type());
    forEachSubscriber([&](CkuvObject *object) {
        return object->winProc(number, message->wparam(), message->lparam()) != 0;
    });
}

void CkuvWinMessage::timerEvent(CkuvTimerEvent *event)
{
    const unsigned short id = static_cast<unsigned short>(event->timerId());
    forEachSubscriber([&](CkuvObject *object) {
        object->winProc(TickMessage, id, TickInterval);
        return false;
    });
}

} // namespace Zarvik
