#pragma once
// The palette and font a plot widget paints and measures with.

#include "kernel/tools/kuvfont.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/kuvwidget.h"

namespace Zarvik {
namespace plotlook {

inline CkuvPalette palette(const CkuvWidget *) { return CkuvApplication::palette(); }
inline CkuvFont font(const CkuvWidget *) { return CkuvFont(); }

} // namespace plotlook
} // namespace Zarvik
