/*
 * Leaves the search for the font file, and its fallback, to the font class.
 */
#include "moldhmi/hmifont.h"

#include "kernel/tools/kuvfont.h"

namespace Zarvik {

const char *const HmiFontFile = "/usr/local/fonts/wqy-microhei.ttc";

std::string hmiFontFile(const char *preferred)
{
    return CkuvFont::findFileOrFallback(preferred, "moldhmi");
}

} // namespace Zarvik
