#pragma once
// Where the controls take their style, palette and font from. One place, so
// that the controls follow the widget's own inherited values once it has
// them; until then the process-wide common style, the application palette
// and the default font.

#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/kuvwidget.h"

namespace Zarvik {

inline const CkuvBaseStyle *kuvControlStyle(const CkuvWidget *)
{
    // Never deleted: controls may ask it while the process winds down.
    static const CkuvCommonStyle *style = new CkuvCommonStyle;
    return style;
}

inline CkuvPalette kuvControlPalette(const CkuvWidget *) { return CkuvApplication::palette(); }

inline CkuvFont kuvControlFont(const CkuvWidget *) { return CkuvFont(); }

// The common fields of an option record from the widget's state.
inline void kuvInitOption(CkuvStyleOption *option, const CkuvWidget *widget)
{
    option->state = 0;
    if (widget->isEnabled())
        option->state |= CkuvStyleOption::StateEnabled;
    if (widget->hasFocus())
        option->state |= CkuvStyleOption::StateHasFocus;
    if (widget->isActiveWindow())
        option->state |= CkuvStyleOption::StateActive;
    if (widget->testAttribute(KUV::WA_UnderMouse))
        option->state |= CkuvStyleOption::StateMouseOver;
    option->direction = widget->testAttribute(KUV::WA_RightToLeft) ? 1 : 0;
    option->rect = widget->rect();
    option->palette = kuvControlPalette(widget);
    option->font = kuvControlFont(widget);
}

// Text width in a font, outside a paint event: the extents do not depend on
// the image, so one small scratch image serves every control.
inline int kuvMeasureText(const CkuvFont &font, const std::string &text)
{
    if (text.empty())
        return 0;
    static const CkuvImage scratch(8, 8, KUV::FormatArgb32);
    CkuvPainter p(&scratch);
    p.setFont(font);
    return p.metricsText(text);
}

} // namespace Zarvik
