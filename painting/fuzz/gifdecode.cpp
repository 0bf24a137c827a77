// GIF files: any bytes end in a frame, the trailer or the error state, and
// decoding them byte by byte gives the same pictures as decoding them whole.
#include "kernel/file/kuvbuffer.h"
#include "painting/kuvgif.h"
#include "painting/kuvgifformat_p.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Refusals are reported on standard output; keep the runs quiet.
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

namespace {

struct Run {
    CkuvGifFormat decoder;
    CkuvImage image;
    int frames = 0;
    bool error = false;
};

// Feeds the data in pieces of step bytes; calls frame() for each complete frame.
template <typename F>
void feed(Run &run, const uint8_t *data, size_t size, size_t step, F frame)
{
    CkuvSize screen;
    int delay = 0, loops = 0;
    size_t at = 0;
    while (at < size) {
        const int n = int(step ? (size - at < step ? size - at : step) : size - at);
        const int used = run.decoder.decode(&run.image, data + at, n, &delay, &loops, &screen);
        if (used < 0) {
            run.error = true;
            return;
        }
        KUV_ASSERT(used <= n);
        at += size_t(used);
        if (run.decoder.newFrame()) {
            frame(run.image);
            ++run.frames;
            run.decoder.clearFrameFlags();
        } else if (used == 0) {
            return;
        }
    }
}

bool samePixels(const CkuvImage &a, const CkuvImage &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.scanLine(y), b.scanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::vector<CkuvImage> frames;
    Run whole;
    feed(whole, data, size, 0, [&](const CkuvImage &image) {
        if (frames.size() < 8)
            frames.push_back(image.copy());
    });
    if (size <= 4096) {
        Run bytewise;
        size_t index = 0;
        feed(bytewise, data, size, 1, [&](const CkuvImage &image) {
            if (index < frames.size())
                KUV_ASSERT(samePixels(image, frames[index]));
            ++index;
        });
        KUV_ASSERT(bytewise.frames == whole.frames);
        KUV_ASSERT(bytewise.error == whole.error);
    }

    // The reader over the same bytes.
    CkuvBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(KUV::ReadOnly);
    CkuvGif reader(&buffer, "gif");
    CkuvImage image;
    int read = 0;
    while (reader.read(&image) && read < 1000)
        ++read;
    KUV_ASSERT(read <= whole.frames + 1);
    return 0;
}
