#pragma once
// Helpers of the text tests: Latin-1 literals into text and back, so that
// expectations read as plain strings.

#include "kernel/text/kuvstring.h"

#include <string>

namespace kuvtest {

inline Zarvik::CkuvString s(const char *text) { return Zarvik::CkuvString::fromLatin1(text); }

// The low byte of every character; failure messages show the text as is.
inline std::string str(const Zarvik::CkuvString &t)
{
    std::string r;
    for (int i = 0; i < t.size(); ++i)
        r.push_back(char(t.at(i).unicode()));
    return r;
}

} // namespace kuvtest
