#pragma once
// The palette and font a plot widget paints and measures with.

#include "kernel/tools/kuvfont.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/kuvwidget.h"

namespace Zarvik {
namespace plotlook {

inline const CkuvPalette &palette(const CkuvWidget *w) { return w->palette(); }
inline const CkuvFont &font(const CkuvWidget *w) { return w->font(); }

} // namespace plotlook
} // namespace Zarvik
