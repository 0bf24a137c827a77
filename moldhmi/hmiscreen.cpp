/*
 * Gives the screen's size, 800 by 600 without a usable one from the server, and keeps windows
 * within it.
 */
#include "moldhmi/hmiscreen.h"

#include "window/kuvwindowsystemserver.h"

#include <algorithm>

namespace Zarvik {

CkuvSize hmiScreenSize()
{
    if (kuvServer) {
        const CkuvSize s = kuvServer->logicalSize();
        if (s.width() > 0 && s.height() > 0)
            return s;
    }
    return CkuvSize(800, 600);
}

CkuvPoint hmiKeepOnScreen(const CkuvPoint &to, const CkuvSize &size)
{
    const CkuvSize screen = hmiScreenSize();
    // A window wider than the screen makes the limit negative; the outer max then puts it at 0.
    const int x = std::max(0, std::min(to.x(), screen.width() - size.width()));
    const int y = std::max(0, std::min(to.y(), screen.height() - size.height()));
    return CkuvPoint(x, y);
}

} // namespace Zarvik
