/*
 * Hands out one shared style that is never deleted, so it outlasts static destruction.
 */
#include "window/widgets/kuvfallbackstyle_p.h"

#include "window/styles/kuvcommonstyle.h"

namespace Zarvik {

const CkuvBaseStyle *kuvFallbackStyle()
{
    static const CkuvBaseStyle *style = new CkuvCommonStyle;
    return style;
}

} // namespace Zarvik
