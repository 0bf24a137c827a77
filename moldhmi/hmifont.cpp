#include "moldhmi/hmifont.h"

#include <unistd.h>

namespace Zarvik {

const char *const HmiFontFile = "/usr/local/fonts/wqy-microhei.ttc";

std::string hmiFontFile(const char *preferred)
{
    if (::access(preferred, R_OK) == 0)
        return preferred;
    static const char *const fallbacks[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    };
    for (const char *f : fallbacks) {
        if (::access(f, R_OK) == 0) {
            kuvDebug("moldhmi: font file %s is missing; using %s", preferred, f);
            return f;
        }
    }
    kuvDebug("moldhmi: font file %s is missing and no fallback font was found; using the default font", preferred);
    return std::string();
}

} // namespace Zarvik
