#pragma once
// The panel's screen size, for keeping the pad, its button and the bottom
// bar reachable.

#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class CkuvWidget;

// The screen's size, 800 x 600 when no screen is open.
KUV_EXPORT CkuvSize hmiScreenSize();

// The top-left corner `to` moved just enough that a window of `size` lies on
// the screen (a window larger than the screen is aligned at the origin).
KUV_EXPORT CkuvPoint hmiKeepOnScreen(const CkuvPoint &to, const CkuvSize &size);

} // namespace Zarvik
