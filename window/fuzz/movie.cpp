// GIF data played as a movie: any bytes end in frames or a stop, stepping
// and jumping in both cache modes, and no play loops for ever on its own.
#include "kernel/file/kuvbuffer.h"
#include "kernel/kuvapplicationplus.h"
#include "window/widgets/display/kuvmovie.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Read errors are reported on standard output; keep the runs quiet.
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
    CkuvByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (int cache = 0; cache < 2; ++cache) {
        CkuvBuffer buffer(&bytes);
        buffer.open(KUV::ReadOnly);
        CkuvMovie movie(&buffer);
        movie.setCacheMode(cache ? CkuvMovie::CacheAll : CkuvMovie::CacheNone);
        // Steps past the end loop back as the file says: bounded here.
        int shown = 0;
        for (int i = 0; i < 64 && movie.jumpToNextFrame(); ++i)
            ++shown;
        if (shown > 0 && movie.currentImage().isNull())
            abort();
        movie.jumpToFrame(0);
        movie.jumpToFrame(shown / 2);
        movie.start();
        movie.setPaused(true);
        movie.jumpToFrame(shown + 3);
        movie.stop();
        if (movie.state() != CkuvMovie::NotRunning)
            abort();
    }
    return 0;
}
