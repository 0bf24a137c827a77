#pragma once
// Test seam of the event loop.

#include "kernel/kuveventloop.h"

namespace Zarvik {

class CkuvAbstractEventDispatcher;

// Called by exec() on the loop's thread after the first look at the thread's
// quit flag and before the loop joins the thread's loop stack; null (the
// default) for none. Tests use it to ask for a quit at that very point.
KUV_EXPORT void kuvSetEventLoopStartHook(void (*hook)(CkuvEventLoop *loop));

// Passes of ed with flags less WaitForEvents until one handles nothing or
// more than maxTime ms have gone by, measured as CkuvTime measures them.
void kuvRunPassesFor(CkuvAbstractEventDispatcher *ed, CkuvEventLoop::ProcessEventsFlags flags, int maxTime);

// The clock of kuvRunPassesFor, milliseconds since midnight; null (the
// default) for CkuvTime's.
KUV_EXPORT void kuvSetPassClock(int (*msecsSinceMidnight)());

} // namespace Zarvik
