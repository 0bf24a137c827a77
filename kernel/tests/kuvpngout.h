#pragma once
// Where drawing tests leave PNGs for a look: png/ beside the test program,
// under the build folder whatever the working directory.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kuvtest {

inline std::string pngPath(const std::string &name)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = ".";
    if (n > 0) {
        dir.assign(exe, std::size_t(n));
        dir.erase(dir.rfind('/'));
    }
    dir += "/png";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

} // namespace kuvtest
