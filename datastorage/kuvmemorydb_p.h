#pragma once
// Test seam of the mirror's rebuild thread.

#include "kernel/kuvglobal.h"

#include <atomic>

namespace Zarvik {

// Called by the rebuild thread before each step (a block, a row of a
// rebuild) with the flag that stops it; null (the default) for none.
KUV_EXPORT void kuvSetMirrorRebuildStepHook(void (*hook)(const std::atomic<bool> *ending));

} // namespace Zarvik
