#pragma once
// Text measurement shared by the controls' size hints, and where the
// controls take their style, palette and font from.

#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvsize.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

namespace kuvcontrol {

// Width and height of the style's item-text rectangle for the text in the
// widget's font, laid out from a zero rectangle and centred.
KUV_EXPORT CkuvSize textSize(const CkuvWidget *w, const std::string &text);

} // namespace kuvcontrol

// Where the controls take their style, palette and font from: the widget's
// own, inherited from its parents and the application.

inline const CkuvBaseStyle *kuvControlStyle(const CkuvWidget *widget)
{
    if (const CkuvBaseStyle *style = widget->style())
        return style;
    // Without an application style: one common style, never deleted, as
    // controls may ask it while the process winds down.
    static const CkuvCommonStyle *fallback = new CkuvCommonStyle;
    return fallback;
}

inline const CkuvPalette &kuvControlPalette(const CkuvWidget *widget) { return widget->palette(); }

inline const CkuvFont &kuvControlFont(const CkuvWidget *widget) { return widget->font(); }

// The common fields of an option record from the widget's state.
inline void kuvInitOption(CkuvStyleOption *option, const CkuvWidget *widget) { option->init(widget); }

} // namespace Zarvik
