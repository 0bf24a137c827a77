#pragma once
// Shared by the source files of the common style.

#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "window/styles/kuvstyleoption.h"

namespace Zarvik {

class CkuvCommonStyle;
class CkuvPainter;
class CkuvWidget;

// The colour of a palette role in the option palette's current group.
CkuvRgba kuvRoleColor(const CkuvStyleOption *opt, int role);

// The arrow of a tool button's arrow type, drawn into the rectangle.
void kuvDrawToolButtonArrow(const CkuvStyleOptionToolButton *option, const CkuvRect &rect, CkuvPainter *p,
                            const CkuvCommonStyle *style, const CkuvWidget *widget);

} // namespace Zarvik
