#pragma once
// The application's palettes, fonts, style and style sheet: made with the
// application and dropped with it. GUI thread only.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvPalette;

class CkuvApplicationLook {
public:
    // Stores the palette the platform offers; applied unless the program set one.
    static void setSystemPalette(const CkuvPalette &palette);
    // Frees every palette, font and the style; the next use makes new ones.
    static void cleanup();
};

} // namespace Zarvik
