#include "kernel/platform/kuvfolders.h"

#include "kernel/file/kuvfile.h"

#include <cstdlib>

namespace Zarvik {

CkuvString kuv_home_folder()
{
    const char *home = std::getenv("HOME");
    return home ? CkuvFile::decodeName(CkuvByteArray(home)) : CkuvString::fromLatin1("/");
}

CkuvString kuv_temp_folder()
{
    const char *tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? CkuvFile::decodeName(CkuvByteArray(tmp)) : CkuvString::fromLatin1("/tmp/");
}

CkuvString kuv_config_folder()
{
    const char *env = std::getenv("XDG_CONFIG_HOME");
    const CkuvString xdg = env ? CkuvString::fromLatin1(env) : CkuvString();
    if (xdg.startsWith(CkuvChar('/')))
        return xdg;
    const char *home = std::getenv("HOME");
    const CkuvString base = CkuvString::fromLocal8Bit(home && *home ? home : "/");
    return base + CkuvChar('/') + (xdg.isEmpty() ? CkuvString::fromLatin1(".config") : xdg);
}

} // namespace Zarvik
