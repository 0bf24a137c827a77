#pragma once
// The dock areas of a main window; the corners where two of them meet are
// the layouts' KUV::Corner.

#include "window/widgets/layouts/kuvlayoutitem.h"

namespace KUV {
enum DockWidgetArea {
    NoDockWidgetArea = 0,
    LeftDockWidgetArea = 0x1,
    RightDockWidgetArea = 0x2,
    TopDockWidgetArea = 0x4,
    BottomDockWidgetArea = 0x8,
    AllDockWidgetAreas = 0xf
};
KUV_DECLARE_FLAGS(DockWidgetAreas, DockWidgetArea)
KUV_DECLARE_OPERATORS_FOR_FLAGS(DockWidgetAreas)
} // namespace KUV
