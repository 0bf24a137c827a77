#pragma once

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvobject_p.h"
#include "kernel/thread/kuvthread.h"

#include <pthread.h>

#include <atomic>

namespace Zarvik {

class CkuvAbstractEventDispatcher;
class CkuvThreadInfo;

// Stands for the main thread; its run does nothing.
class KUV_EXPORT CkuvApplicationThreadPlus : public CkuvThread {
public:
    CkuvApplicationThreadPlus();
    ~CkuvApplicationThreadPlus() override;

protected:
    void run() override {}
};

class KUV_EXPORT CkuvApplicationPlusPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvApplicationPlus)

    CkuvApplicationPlusPrivate();
    ~CkuvApplicationPlusPrivate() override;

    virtual void createEventDispatcher();

    CkuvApplicationPlus::EventFilter eventFilter = nullptr;

    static CkuvAbstractEventDispatcher *eventDispatcher;
    // The data sensor, owned by the application (made by dataSensor()).
    // Read without a lock by every writer of machine data.
    static std::atomic<CkuvObject *> app_sensor;
    static std::atomic<bool> app_running;
    // Set while the window application ends: the GUI thread's deliveries
    // are refused from then on.
    static std::atomic<bool> app_closing;

    static CkuvThread *mainThread();
    static bool checkInstance(const char *function);
    static void removePostedEvent(CkuvEvent *event);
    static bool notify(CkuvObject *receiver, CkuvEvent *event);
    // The event filters installed on `holder`, newest first (the order of
    // every filter list), each called with `watched`; true when one of them
    // consumed the event. The application's filters see the receiver as the
    // watched object, an object's own filters that object.
    static bool runFilters(CkuvObject *holder, CkuvObject *watched, CkuvEvent *event);
    static bool hasFilters(const CkuvObject *holder) { return !holder->d_func()->eventFilters.empty(); }
    static void setSpontaneous(CkuvEvent *event, bool on) { event->m_spontaneous = on; }
    static void checkReceiverThread(CkuvObject *receiver);

    // The calling thread made the application (the GUI thread).
    static bool onGuiThread();
    // Closes the application to other threads; called by the GUI thread as
    // the application starts to end (idempotent). From then on deliveries
    // and posts from other threads are refused; it returns once deliveries
    // already under way on them have ended. Every thread that ran an event
    // loop should have been stopped and joined before: in debug builds one
    // still running stops the process, in others it is reported.
    static void closeDeliveries();
};

// The application for one delivery, or null when there is none or, on a
// thread other than the GUI thread, when it has started to end. While a
// gate holds the application, its end waits.
class KUV_EXPORT CkuvDeliveryGate {
public:
    CkuvDeliveryGate();
    ~CkuvDeliveryGate();
    KUV_DISABLE_COPY(CkuvDeliveryGate)
    CkuvApplicationPlus *app() const { return m_app; }

private:
    CkuvApplicationPlus *m_app;
    bool m_counted;
};

extern KUV_EXPORT pthread_t kuv_application_thread_id;

} // namespace Zarvik
