#pragma once
#include "kernel/kuvglobal.h"

namespace Zarvik {

// Prints the assertion with the file exactly as given (folders kept) and
// stops; kuv_assert names the unit alone. For checks whose text names a
// fixed place rather than the place of the check.
[[noreturn]] KUV_EXPORT void kuv_assert_at(const char *assertion, const char *file, int line);

} // namespace Zarvik
