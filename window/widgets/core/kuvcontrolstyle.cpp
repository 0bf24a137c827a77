// Text measurement shared by the controls' size hints.

#include "window/widgets/core/kuvcontrolstyle_p.h"

#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {
namespace kuvcontrol {

CkuvSize textSize(const CkuvWidget *w, const std::string &text)
{
    const CkuvRect r = w->style()->itemTextRect(w->font(), CkuvRect::fromCoords(0, 0, 0, 0), 0x84, false, text);
    return CkuvSize(r.width(), r.height());
}

} // namespace kuvcontrol
} // namespace Zarvik
