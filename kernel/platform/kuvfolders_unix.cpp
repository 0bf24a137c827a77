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
    // A variable that is set counts even when empty: the home folder, a slash
    // and its (empty) value.
    const char *env = std::getenv("XDG_CONFIG_HOME");
    if (!env)
        return kuv_home_folder() + CkuvString::fromLatin1("/.config");
    const CkuvString xdg = CkuvString::fromLatin1(env);
    if (xdg.startsWith(CkuvChar('/')))
        return xdg;
    return kuv_home_folder() + CkuvChar('/') + xdg;
}

} // namespace Zarvik
