#pragma once
// Broken invariants of the models and views whose assertion text names a
// fixed source place (a unit with its folder, a given line) rather than the
// place of the check in this tree.

#include "kernel/kuvglobal_p.h"

// The check passes or the program stops with the given text, file and line.
#define KUV_VIEW_ASSERT(cond, text, file, line) \
    ((cond) ? static_cast<void>(0) : ::Zarvik::kuv_assert_at(text, file, line))
