#pragma once
// The user's folders as the system names them (kuvfolders_unix.cpp,
// kuvfolders_win.cpp), with '/' between the parts. POSIX systems take them
// from the environment; Windows from the user's profile and the system's
// temporary folder, read through the wide-character calls (a profile name
// outside the code page stays whole).

#include "kernel/text/kuvstring.h"

namespace Zarvik {

// "HOME", "/" when it is not set; on Windows the user's profile folder.
KUV_EXPORT CkuvString kuv_home_folder();
// "TMPDIR", "/tmp/" when it is unset or empty; on Windows the system's
// temporary folder (TMP, TEMP, ...), ending with '/'.
KUV_EXPORT CkuvString kuv_temp_folder();
// The folder of the user's settings: "XDG_CONFIG_HOME" (Latin-1) when it
// starts with '/'; the home folder, '/' and it when it is set otherwise (an
// empty value included); the home folder's ".config" when it is not set; on
// Windows the user's roaming application-data folder.
KUV_EXPORT CkuvString kuv_config_folder();

} // namespace Zarvik
