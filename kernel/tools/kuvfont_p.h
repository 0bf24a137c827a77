#pragma once
// Fonts for loaders that name a file themselves and set its size limit.

#include "kernel/tools/kuvfont.h"

#include <string>

namespace Zarvik {

// Face 0 of the file at path as given (no search in the font folders), read
// through the file gate with at most maxBytes bytes. Without a face the font
// is the default one and *why says why: the gate's reason, or "not a font
// file". Prints nothing.
KUV_EXPORT CkuvFont kuvFontFromFile(const std::string &path, kint64 maxBytes, std::string *why);

// How many times font files were read whole since the program started (a
// file whose faces live and that has not changed is not read again).
KUV_EXPORT kint64 kuvFontFileReads();

} // namespace Zarvik
