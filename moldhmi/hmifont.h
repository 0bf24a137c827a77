#pragma once
// The panel's font file, with a fallback when the panel's own font is not
// installed.

#include "kernel/kuvglobal.h"

#include <string>

namespace Zarvik {

// The panel's own font file.
KUV_EXPORT extern const char *const HmiFontFile;

// HmiFontFile when it is readable; otherwise says so in one line and
// returns the first readable of the fallback files (empty when none is:
// the framework then uses its default font).
KUV_EXPORT std::string hmiFontFile(const char *preferred = HmiFontFile);

} // namespace Zarvik
