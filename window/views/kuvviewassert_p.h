#pragma once
// Broken invariants of the models and views whose assertion text names a
// fixed source place (a unit with its folder, a given line) rather than the
// place of the check in this tree.

#include <cstdio>
#include <cstdlib>

namespace Zarvik {

[[noreturn]] __attribute__((noinline, cold)) inline void kuvViewAssert(const char *assertion, const char *file,
                                                                        int line)
{
    std::printf("ASSERT: \"%s\" in file %s, line %d\n", assertion, file, line);
    std::fflush(stdout);
    std::abort();
}

} // namespace Zarvik

// The check passes or the program stops with the given text, file and line.
#define KUV_VIEW_ASSERT(cond, text, file, line) \
    ((cond) ? static_cast<void>(0) : ::Zarvik::kuvViewAssert(text, file, line))
