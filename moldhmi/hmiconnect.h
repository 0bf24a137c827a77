#pragma once
// Connections of the panel's forms carry as their id a number made from the
// handler's signature text, so connecting the same handler to the same
// signal again replaces the earlier connection instead of adding a second.

#include "kernel/kuvconnection.h"

namespace Zarvik {

inline long long hmiConnectionId(const char *text)
{
    unsigned long long h = 1469598103934665603ull;
    for (const char *p = text; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return static_cast<long long>(h >> 1); // ids stay positive; -1 means "new"
}

} // namespace Zarvik
