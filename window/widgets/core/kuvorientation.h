#pragma once
// Orientation of range controls, splitters and bars: the layouts' own.

#include "window/widgets/layouts/kuvlayoutitem.h"
