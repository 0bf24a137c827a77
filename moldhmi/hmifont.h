#pragma once
// The panel's font file, with a fallback when the panel's own font is not
// installed.

#include "kernel/kuvglobal.h"

#include <string>

namespace Zarvik {

// The panel's own font file.
KUV_EXPORT extern const char *const HmiFontFile;

// The file of preferred when the font class finds it; otherwise the font
// class's fallback, said in one line (empty when there is none: the
// framework then uses its default font).
KUV_EXPORT std::string hmiFontFile(const char *preferred = HmiFontFile);

} // namespace Zarvik
