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
// more than maxTime ms have gone by, in whole milliseconds of the monotonic
// clock.
void kuvRunPassesFor(CkuvAbstractEventDispatcher *ed, CkuvEventLoop::ProcessEventsFlags flags, int maxTime);

// The clock of kuvRunPassesFor, in milliseconds; null (the default) for the
// monotonic clock.
KUV_EXPORT void kuvSetPassClock(long long (*msecs)());

} // namespace Zarvik
