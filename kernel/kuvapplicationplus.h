#pragma once
// The process's one application object of the kernel: synchronous and posted
// delivery of events, the main event loop and its dispatcher.

#include "kernel/kuveventloop.h"
#include "kernel/kuvobject.h"

namespace Zarvik {

class CkuvApplicationPlusPrivate;
class CkuvDataSensor;
struct CkuvPostEventList;

class KUV_EXPORT CkuvApplicationPlus : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvApplicationPlus)

    typedef bool (*EventFilter)(void *message, long *result);

    CkuvApplicationPlus();
    ~CkuvApplicationPlus() override;

    bool event(CkuvEvent *e) override;
    virtual bool notify(CkuvObject *receiver, CkuvEvent *event);
    // May fold event into one already queued for receiver (called under the
    // queue's mutex); true makes postEvent delete event.
    virtual bool mergeEvent(CkuvEvent *event, CkuvObject *receiver, CkuvPostEventList *list);

    static CkuvApplicationPlus *self;

    static bool sendEvent(CkuvObject *receiver, CkuvEvent *event);
    static bool sendSpontaneousEvent(CkuvObject *receiver, CkuvEvent *event);
    // Any thread; the application owns event from now on.
    static void postEvent(CkuvObject *receiver, CkuvEvent *event, bool = false);
    static void sendPostedEvents(CkuvObject *receiver = nullptr, int type = 0);
    static void removePostedEvents(CkuvObject *receiver);

    static int exec();
    static void exit(int code = 0);
    static void quit() { exit(0); }
    static void processEvents(CkuvEventLoop::ProcessEventsFlags flags = CkuvEventLoop::ProcessAllEvents);
    static void processEvents(CkuvEventLoop::ProcessEventsFlags flags, int maxtime);
    static bool hasPendingEvents();
    static void flush();
    static bool startingUp();
    static bool closingDown();

    // The process-wide data sensor (implemented beside the sensor).
    static CkuvDataSensor *dataSensor();

    EventFilter setEventFilter(EventFilter filter);
    bool filterEvent(void *message, long *result);

    // Installs (watch) or removes the handler that turns signal into the
    // application's "unixSignal" on the main thread.
    static void handleUnixSignal(int signal, bool watch);

protected:
    explicit CkuvApplicationPlus(CkuvApplicationPlusPrivate *dd);

private:
    void init();
};

// Entries in the calling thread's posted-event queue.
KUV_EXPORT int kuvCurrentThreadPostedEventsCount();

} // namespace Zarvik
