// Decoding an 800x600 animation of 20 full frames with 256 colours, beside
// giflib on the same bytes. The reference decodes with DGifSlurp and, as a
// program showing the frames would, composes each frame into 32-bit pixels;
// the bare decode is measured as well.
#include "kernel/file/kuvbuffer.h"
#include "painting/kuvgif.h"
#include "painting/tests/kuvgifwriter.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Both decoders compare their frame count with Frames, so a decode that stops early is reported as
// an error and not as a fast time.
const int Width = 800, Height = 600, Frames = 20;

// Smooth shading with a moving disc and some noise: long and short runs.
const std::string &animation()
{
    // Built once, on the first call. Each benchmark calls animation() ahead of its timed loop, so
    // the encoding is not measured and all decoders get identical bytes.
    static const std::string bytes = [] {
        std::vector<uint32_t> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t((i * 7) & 255);
        kuvtest::GifWriter writer(Width, Height, palette);
        writer.loop(0);
        // A fixed seed gives the same noise, and so the same input, on every run.
        std::mt19937 random(11);
        for (int f = 0; f < Frames; ++f) {
            kuvtest::GifFrame frame;
            frame.width = Width;
            frame.height = Height;
            frame.control = true;
            frame.delay = 4;
            frame.pixels.resize(size_t(Width) * Height);
            // The centre stays within 150..650 across and 120..480 down, so the disc of radius 120
            // never leaves the 800x600 screen.
            const double cx = 400 + 250 * std::cos(f * 0.3), cy = 300 + 180 * std::sin(f * 0.3);
            for (int y = 0; y < Height; ++y) {
                for (int x = 0; x < Width; ++x) {
                    // The background uses indices 0..127 in steps 4 pixels wide, shifted by 5 per
                    // frame: x=8, y=6, f=1 gives 2+2+5 = 9.
                    int v = (x / 4 + y / 3 + f * 5) & 127;
                    // Inside the disc the index lies in 128..191: x+y = 700 gives 87, masked to
                    // 23, so 151.
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 120 * 120)
                        v = 128 + ((x + y) / 8 & 63);
                    // About one pixel in 16 takes a random index from the whole palette, which
                    // breaks up the runs.
                    if (random() % 16 == 0)
                        v = int(random() & 255);
                    frame.pixels[size_t(y) * Width + x] = uint8_t(v);
                }
            }
            writer.add(frame);
        }
        return writer.finish();
    }();
    return bytes;
}

void BM_KuvGifReader(benchmark::State &state)
{
    const std::string &gif = animation();
    for (auto _ : state) {
        // A new buffer and reader per iteration start at the first byte again, so their setup is
        // part of the measured time.
        CkuvBuffer buffer;
        buffer.setData(gif.data(), int(gif.size()));
        buffer.open(KUV::ReadOnly);
        CkuvGif reader(&buffer, "gif");
        CkuvImage frame;
        int frames = 0;
        while (reader.read(&frame))
            ++frames;
        if (frames != Frames)
            state.SkipWithError("wrong frame count");
        benchmark::DoNotOptimize(frame.scanLine(Height - 1));
    }
    // The rate counts 20 frames per iteration: 50 ms an iteration reads as 400 frames/s.
    state.counters["frames/s"] = benchmark::Counter(double(Frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KuvGifReader)->Unit(benchmark::kMillisecond);

struct Memory {
    const std::string *bytes;
    // Never passes the size of bytes, which keeps the unsigned subtraction in readMemory from
    // wrapping.
    size_t at;
};

int readMemory(GifFileType *gif, GifByteType *out, int length)
{
    Memory *m = static_cast<Memory *>(gif->UserData);
    // The last read may be short: with 10 bytes left and 255 asked for, 10 are copied and
    // returned; after that it returns 0.
    const size_t n = std::min(size_t(length), m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return int(n);
}

void giflibDecode(benchmark::State &state, bool compose)
{
    const std::string &gif = animation();
    std::vector<uint32_t> screen(size_t(Width) * Height);
    for (auto _ : state) {
        Memory memory{&gif, 0};
        int error = 0;
        GifFileType *file = DGifOpen(&memory, readMemory, &error);
        if (!file || DGifSlurp(file) != GIF_OK || file->ImageCount != Frames) {
            state.SkipWithError("giflib failed");
            break;
        }
        for (int i = 0; compose && i < file->ImageCount; ++i) {
            const SavedImage &image = file->SavedImages[i];
            const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
            GraphicsControlBlock gcb;
            // No pixel byte equals -1, so a frame without a control block is drawn whole.
            int transparent = -1;
            if (DGifSavedExtensionToGCB(file, i, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            uint32_t words[256];
            // Indices past the end of the map become opaque black, so any byte in the raster has
            // an entry.
            for (int c = 0; c < 256; ++c) {
                const GifColorType rgb = c < map->ColorCount ? map->Colors[c] : GifColorType{0, 0, 0};
                words[c] = 0xFF000000u | uint32_t(rgb.Red) << 16 | uint32_t(rgb.Green) << 8 | rgb.Blue;
            }
            const GifImageDesc &d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                const GifByteType *row = image.RasterBits + size_t(y) * d.Width;
                // Places the frame at its offset on the screen: Top 10 and Left 5 start row 0 at
                // word 8005.
                uint32_t *to = &screen[size_t(d.Top + y) * Width + d.Left];
                for (int x = 0; x < d.Width; ++x)
                    if (row[x] != transparent)
                        to[x] = words[row[x]];
            }
            benchmark::DoNotOptimize(screen.data());
        }
        DGifCloseFile(file, &error);
    }
    state.counters["frames/s"] = benchmark::Counter(double(Frames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GiflibComposed(benchmark::State &state) { giflibDecode(state, true); }
BENCHMARK(BM_GiflibComposed)->Unit(benchmark::kMillisecond);

void BM_GiflibDecodeOnly(benchmark::State &state) { giflibDecode(state, false); }
BENCHMARK(BM_GiflibDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
