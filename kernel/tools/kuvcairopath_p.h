#pragma once
// Hands a path to cairo as the current path: moves, lines and cubic curves;
// a curve without its two data elements and unknown elements are skipped.

#include "kernel/tools/kuvpath.h"

#include <cairo.h>

namespace Zarvik {

KUV_EXPORT void kuvTraceCairoPath(cairo_t *cr, const CkuvPath &path);

} // namespace Zarvik
