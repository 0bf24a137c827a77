#pragma once
// The console tests that the demonstration runs before its window: lists
// and guarded pointers, and the settings files.

#include "kernel/kuvglobal.h"

namespace Zarvik {

KUV_EXPORT void listTest();
KUV_EXPORT void settingsTests();

} // namespace Zarvik
