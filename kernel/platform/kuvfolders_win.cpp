#include "kernel/platform/kuvfolders.h"

#include "kernel/platform/kuvwin_p.h"

#include <shlobj.h>

namespace Zarvik {

namespace {

CkuvString portable(CkuvString path)
{
    path.replace(CkuvChar('\\'), CkuvChar('/'));
    return path;
}

// A variable of the process's environment, empty when unset.
CkuvString environment(const wchar_t *name)
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(name, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    return n && n < sizeof buffer / sizeof buffer[0] ? portable(kuvWinString(buffer, int(n))) : CkuvString();
}

// The environment names the folders for the process (as the system sets
// it); the shell's record of the user stands in when it does not.
CkuvString userFolder(const wchar_t *variable, int csidl)
{
    CkuvString path = environment(variable);
    if (path.isEmpty()) {
        wchar_t buffer[MAX_PATH];
        if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) == S_OK)
            path = portable(kuvWinString(buffer));
    }
    while (path.size() > 3 && path.endsWith(CkuvChar('/')))
        path.chop(1);
    return path;
}

} // namespace

CkuvString kuv_home_folder()
{
    const CkuvString home = userFolder(L"USERPROFILE", CSIDL_PROFILE);
    return home.isEmpty() ? CkuvString::fromLatin1("/") : home;
}

CkuvString kuv_temp_folder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(DWORD(sizeof buffer / sizeof buffer[0]), buffer);
    CkuvString path = n && n < sizeof buffer / sizeof buffer[0] ? portable(kuvWinString(buffer, int(n))) : kuv_home_folder();
    if (!path.endsWith(CkuvChar('/')))
        path += CkuvChar('/');
    return path;
}

CkuvString kuv_config_folder()
{
    const CkuvString data = userFolder(L"APPDATA", CSIDL_APPDATA);
    return data.isEmpty() ? kuv_home_folder() + CkuvString::fromLatin1("/AppData/Roaming") : data;
}

} // namespace Zarvik
