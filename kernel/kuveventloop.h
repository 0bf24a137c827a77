#pragma once
// Runs passes of its thread's event dispatcher until told to exit. Loops nest.

#include "kernel/kuvflags.h"
#include "kernel/kuvobject.h"

namespace Zarvik {

class CkuvEventLoopPrivate;

class KUV_EXPORT CkuvEventLoop : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvEventLoop)

    enum EventProcessFlag {
        ProcessAllEvents = 0x00,
        SkipUserInput = 0x01,
        SkipSocketNotifiers = 0x02,
        WaitForEvents = 0x04,
        SkipTimers = 0x08,
        DeliverDeferredDeletes = 0x10
    };
    typedef CkuvFlags<EventProcessFlag> ProcessEventsFlags;

    explicit CkuvEventLoop(CkuvObject *parent = nullptr);
    ~CkuvEventLoop() override;

    int exec(ProcessEventsFlags flags = ProcessAllEvents);
    void exit(int code = 0);
    void quit() { exit(0); }
    bool isRunning() const;
    void wakeUp();
    bool processEvents(ProcessEventsFlags flags = ProcessAllEvents);
    bool processEvents(ProcessEventsFlags flags, int maxTime);
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvEventLoop::ProcessEventsFlags)

} // namespace Zarvik
