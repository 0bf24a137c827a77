/*
 * Runs one pass of the GUI thread's event loop, fitting the window system's records in around the
 * plain dispatcher's work. A pass sends posted events, acts on an interrupt signal, lets the
 * display take its screenshot, then puts the waiting records through handle(). Once the screen has
 * none left, it draws pending cursor changes, serves the server's queue and gives the base
 * dispatcher its turn. Input that a pass must exclude waits in m_deferred, which owns those
 * records until a later pass or the destructor.
 */
#include "window/kuveventdispatcherextend.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventdispatcher_p.h"
#include "window/kuvapplication.h"
#include "window/kuvdisplay.h"
#include "window/kuvmcreceiver.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"

namespace Zarvik {

CkuvEventDispatcherExtend::CkuvEventDispatcherExtend(CkuvObject *parent) : CkuvEventDispatcher(parent)
{
    m_className = "CkuvEventDispatcherExtend";
    storeherits("CkuvEventDispatcherExtend");
    CkuvMCReceiver::setWakeFd(d_func()->pipeWrite);
}

CkuvEventDispatcherExtend::~CkuvEventDispatcherExtend()
{
    // Withdrawn first, while the base class that holds the pipe still exists.
    CkuvMCReceiver::setWakeFd(-1);
    for (CkuvEventData *r : m_deferred)
        delete r;
}

int CkuvEventDispatcherExtend::handle(CkuvEventData *record, int *handled)
{
    if (filterEvent(record))
        return -1;
    int result = 0;
    if (CkuvApplication *app = CkuvApplication::instance())
        result = app->processEventData(record);
    ++*handled;
    delete record;
    return result;
}

bool CkuvEventDispatcherExtend::processEvents(CkuvEventLoop::ProcessEventsFlags flags)
{
    CkuvEventDispatcherPrivate *d = d_func();
    CkuvApplicationPlus::sendPostedEvents(nullptr, 0);
    // An interrupt signal only set a flag; the program ends here, in order.
    if (CkuvMCReceiver::interruptRequested()) {
        CkuvMCReceiver::clearInterrupt();
        CkuvApplicationPlus::exit(0);
    }
    if (kuv_global_display)
        kuv_global_display->pollScreenshot();
    const bool excludeInput = flags & 1;
    int handled = 0;
    for (;;) {
        if (d->interrupt.load())
            break;
        // Held input goes before the screen's new records, so a key held back earlier is still
        // seen before a click that came after it.
        if (!excludeInput && !m_deferred.empty()) {
            CkuvEventData *r = m_deferred.front();
            m_deferred.pop_front();
            if (handle(r, &handled) == 1)
                return true;
            continue;
        }
        if (kuv_screen && kuv_screen->eventPending()) {
            CkuvEventData *r = kuv_screen->getEvent();
            if (!r)
                continue;
            // Other kinds of record are handled even now, so they overtake the held input.
            if (excludeInput && (r->type == CkuvEventData::Mouse || r->type == CkuvEventData::Key)) {
                m_deferred.push_back(r);
                continue;
            }
            if (handle(r, &handled) == 1)
                return true;
            continue;
        }
        // The input thread moves the cursor; the frame is drawn here, on the
        // thread that composes it.
        if (auto *cursor = dynamic_cast<CkuvFrameScreenCursor *>(kuv_screencursor))
            cursor->catchUp();
        if (d->interrupt.load())
            break;
        if (kuv_server_queue_size() > 0 && kuvServer)
            kuvServer->processEventQueue();
        if (CkuvEventDispatcher::processEvents(flags))
            return true;
        break;
    }
    // A request to interrupt ends this call only; the next one starts with the flag down.
    d->interrupt.store(false);
    return handled > 0;
}

bool CkuvEventDispatcherExtend::hasPendingEvents()
{
    if (kuvCurrentThreadPostedEventsCount() > 0)
        return true;
    return kuv_screen && kuv_screen->eventPending();
}

void CkuvEventDispatcherExtend::flush()
{
    CkuvEventDispatcher::flush();
    if (kuv_screen)
        kuv_screen->eventPending();
}

} // namespace Zarvik
