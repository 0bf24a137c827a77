// The style, palette and font the controls draw with, and the common part
// of their style options.

#include "window/widgets/kuvcontrolstyle_p.h"

#include "window/kuvapplication.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/widgets/kuvwidget.h"

namespace Zarvik {
namespace kuvcontrol {

CkuvBaseStyle *style(const CkuvWidget *)
{
    // Built on the first call and shared by all widgets; the argument is not looked at.
    static CkuvCommonStyle common;
    return &common;
}

// Every widget gets the application's palette, whichever one is passed.
CkuvPalette palette(const CkuvWidget *) { return CkuvApplication::palette(); }

CkuvFont font(const CkuvWidget *) { return CkuvFont(); }

void initOption(CkuvStyleOption *option, const CkuvWidget *w)
{
    // Cleared first, so an option used twice keeps no flags from before.
    option->state = 0;
    const CkuvWidget *window = w->window();
    if (w->isEnabled())
        option->state |= CkuvStyleOption::StateEnabled;
    if (w->hasFocus())
        option->state |= CkuvStyleOption::StateHasFocus;
    // The attribute is read from the window, not from the widget itself, and a null window leaves
    // the flag out.
    if (window && window->testAttribute(KUV::WA_KeyboardFocusChange))
        option->state |= CkuvStyleOption::StateKeyboardFocusChange;
    if (w->isActiveWindow())
        option->state |= CkuvStyleOption::StateActive;
    option->direction = 0;
    option->rect = w->rect();
    option->palette = palette(w);
    option->font = font(w);
}

CkuvSize textSize(const CkuvWidget *w, const std::string &text)
{
    // Only width and height are kept, so it does not matter where the text falls around the zero
    // rectangle.
    const CkuvRect r = style(w)->itemTextRect(font(w), CkuvRect::fromCoords(0, 0, 0, 0), 0x84, false, text);
    return CkuvSize(r.width(), r.height());
}

} // namespace kuvcontrol
} // namespace Zarvik
