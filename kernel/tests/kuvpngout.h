#pragma once
// Where drawing tests leave PNGs for a look: png/ beside the test program,
// under the build folder whatever the working directory.

#if defined(_WIN32)
#include "kernel/tests/kuvtestposix.h"
#else
#include "kernel/tests/kuvprograms.h"
#endif

#include <sys/stat.h>

#include <string>

namespace kuvtest {

inline std::string pngPath(const std::string &name)
{
    std::string dir = testProgramDir() + "/png";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

} // namespace kuvtest
