#pragma once
// Shared by the source files of the common style.

#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "window/styles/kuvstyleoption.h"

#include <cstddef>

namespace Zarvik {

class CkuvCommonStyle;
class CkuvPainter;
class CkuvWidget;

// The colour of a palette role in the option palette's current group.
CkuvRgba kuvRoleColor(const CkuvStyleOption *opt, int role);

// The arrow of a tool button's arrow type, drawn into the rectangle.
void kuvDrawToolButtonArrow(const CkuvStyleOptionToolButton *option, const CkuvRect &rect, CkuvPainter *p,
                            const CkuvCommonStyle *style, const CkuvWidget *widget);

// The style answers each element with its own function; a table maps the
// element's number to it.
template <typename Fn>
struct CkuvStyleEntry {
    int element;
    Fn fn;
};

// The function the table gives for the element, or null when it has none.
template <typename Fn, std::size_t N>
Fn kuvStyleFunction(const CkuvStyleEntry<Fn> (&table)[N], int element)
{
    for (const CkuvStyleEntry<Fn> &entry : table)
        if (entry.element == element)
            return entry.fn;
    return nullptr;
}

} // namespace Zarvik
