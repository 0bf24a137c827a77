/*
 * Makes framebuffer displays, hooking up their static cache clearing first, and classifies paths.
 */
#include "window/platform/kuvdevicedisplay_p.h"

#include "window/kuvfbdisplay.h"

#include <sys/stat.h>

namespace Zarvik {

CkuvDisplay *kuvNewDeviceDisplay()
{
    CkuvDisplay::clearCacheFunc = &CkuvFbDisplay::clearCache;
    return new CkuvFbDisplay;
}

bool kuvNotRegularFile(const std::string &path)
{
    struct stat st;
    // Any lstat failure, not just a missing path, gives false.
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace Zarvik
