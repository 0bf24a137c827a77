#pragma once
// How the controls reach the style, palette and font of a widget and fill
// the common part of a style option. Kept in one place so that every
// control asks the same way.

#include "kernel/tools/kuvfont.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"

#include <string>

namespace Zarvik {

class CkuvWidget;

namespace kuvcontrol {

CkuvBaseStyle *style(const CkuvWidget *w);
CkuvPalette palette(const CkuvWidget *w);
CkuvFont font(const CkuvWidget *w);
// State, direction, rectangle (the whole widget), palette and font.
void initOption(CkuvStyleOption *option, const CkuvWidget *w);
// Width and height of the style's item-text rectangle for the text, laid
// out from a zero rectangle, centred, as the size hints measure it.
CkuvSize textSize(const CkuvWidget *w, const std::string &text);

} // namespace kuvcontrol
} // namespace Zarvik
