/*
 * Checks GIF decoding at two levels: the incremental decoder fed straight from memory, and the
 * reader that works on file names and devices. Well-formed streams come from a writer helper that
 * takes palette indexes, while malformed ones are spelled out byte by byte. Decoder tests go
 * through one loop that collects copies of the finished frames with their delays, loop count and
 * final state, then compare single pixels with colours worked out from the indexes. Reader tests
 * put their streams into a temporary folder or an in-memory buffer and also check printed
 * messages, delays and what happens after the last frame.
 */
#include "painting/kuvgif.h"
#include "painting/kuvgifformat_p.h"
#include "painting/tests/kuvgifwriter.h"

#include "kernel/file/kuvbuffer.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"

#include "kernel/tests/kuvpngout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using kuvtest::GifFrame;
using kuvtest::GifWriter;

namespace {

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// Tests name colours by position here: 0 red, 1 green, 2 blue, 3 white. Reordering the entries
// changes the expected pixels throughout.
const std::vector<uint32_t> kPalette = {kRed, kGreen, kBlue, kWhite};

// Palette entries are 0xRRGGBB while decoded pixels carry alpha in the top byte, so red 0xFF0000
// is expected as 0xFFFF0000. A transparent pixel is expected as plain 0.
uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

uint32_t pixel(const CkuvImage &image, int x, int y)
{
    // Reads the row as 32-bit values, which holds only for images of four bytes a pixel; x and y
    // are not checked against the size.
    return reinterpret_cast<const uint32_t *>(image.scanLine(y))[x];
}

GifFrame solid(int left, int top, int width, int height, uint8_t index)
{
    // The control block, transparency and disposal stay at the defaults of GifFrame; a test that
    // needs them sets them on the returned frame.
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels.assign(size_t(width) * height, index);
    return f;
}

// Frames decoded from bytes fed in pieces of the given size (0: all at once).
struct Decoded {
    // Entry i belongs to entry i of delays; both are appended together.
    std::vector<CkuvImage> frames;
    std::vector<int> delays;
    int loopCount = 0;
    bool error = false;
    bool done = false;
};

Decoded decodeInPieces(const std::string &gif, size_t piece)
{
    // The decoder reports how many bytes it used, which may be fewer than it was offered. The
    // position moves by that number only, so the unused rest is offered again on the next turn.
    Decoded out;
    CkuvGifFormat decoder;
    CkuvImage image;
    CkuvSize size;
    int delay = 0;
    size_t at = 0;
    while (at < gif.size()) {
        // With 10 bytes and pieces of 4 the decoder is offered 4, 4 and 2, provided it uses them
        // whole.
        const size_t n = piece ? std::min(piece, gif.size() - at) : gif.size() - at;
        const int used = decoder.decode(&image, reinterpret_cast<const unsigned char *>(gif.data() + at), int(n),
                                        &delay, &out.loopCount, &size);
        if (used < 0) {
            out.error = true;
            break;
        }
        at += size_t(used);
        if (decoder.newFrame()) {
            // The same image goes back into the decoder for the next frame, so the list needs a
            // copy with pixels of its own.
            out.frames.push_back(image.copy());
            out.delays.push_back(delay);
            // Without this the frame just stored would still be flagged as new after the next call
            // and be stored twice.
            decoder.clearFrameFlags();
        } else if (used == 0) {
            // No bytes used and no frame finished means no progress; without the break the loop
            // would offer the same bytes for ever.
            break;
        }
    }
    out.done = decoder.isDone();
    return out;
}

bool samePixels(const CkuvImage &a, const CkuvImage &b)
{
    // Comparing sizes first keeps the loops below from reading outside the smaller image.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (pixel(a, x, y) != pixel(b, x, y))
                return false;
    return true;
}

// Pictures the tests draw go beside the test program, in the build folder.
// A three-frame animation that uses every composing rule.
std::string animation()
{
    // The screen is 40x30 and index 3 is the background. Other tests repeat these numbers, so a
    // change here must be carried over to their expected pixels, delays and loop count.
    GifWriter w(40, 30, kPalette, 3);
    w.loop(3);
    std::vector<uint8_t> stripes(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            stripes[size_t(y) * 40 + x] = uint8_t((x / 5 + y / 3) % 4);
    GifFrame first;
    first.width = 40;
    first.height = 30;
    // The stripes are computed in natural row order and then rearranged for the stream, so a
    // correct decoder gives back (x / 5 + y / 3) % 4 at x, y.
    first.pixels = GifWriter::interlaceOrder(stripes, 40, 30);
    first.interlace = true;
    first.control = true;
    first.delay = 5;
    w.add(first);
    // Covers columns 10 to 21 and rows 5 to 13. Every third pixel becomes the transparent index 0,
    // and as the width of 12 is a multiple of 3, the holes line up in columns 10, 13, 16 and 19.
    GifFrame second = solid(10, 5, 12, 9, 1);
    second.control = true;
    second.disposal = 2;
    second.transparent = 0;
    for (size_t i = 0; i < second.pixels.size(); i += 3)
        second.pixels[i] = 0;
    // The order differs from the global map: index 0 would be blue here if it were not
    // transparent, and index 1 is green in both.
    second.localPalette = {kBlue, kGreen};
    w.add(second);
    GifFrame third = solid(30, 20, 20, 20, 2); // reaches past the screen
    third.control = true;
    third.delay = 1;
    w.add(third);
    return w.finish();
}

} // namespace

TEST(GifDecoder, PiecesOfAnySizeDecodeAlike)
{
    const std::string gif = animation();
    const Decoded whole = decodeInPieces(gif, 0);
    ASSERT_EQ(whole.frames.size(), 3u);
    EXPECT_TRUE(whole.done);
    // Pieces of one byte split the two-byte fields and the codes between calls. A GIF data block
    // holds at most 255 bytes, so 255 and 256 match a full block without and with its length byte.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(255), size_t(256)}) {
        const Decoded pieces = decodeInPieces(gif, piece);
        // Has to be an ASSERT: the loop below indexes both lists by the same number.
        ASSERT_EQ(pieces.frames.size(), whole.frames.size()) << piece;
        EXPECT_EQ(pieces.delays, whole.delays);
        EXPECT_EQ(pieces.loopCount, whole.loopCount);
        for (size_t i = 0; i < whole.frames.size(); ++i)
            EXPECT_TRUE(samePixels(pieces.frames[i], whole.frames[i])) << "piece " << piece << " frame " << i;
    }
    // Written for looking at by eye; no check depends on these pictures.
    for (size_t i = 0; i < whole.frames.size(); ++i)
        whole.frames[i].toPng(kuvtest::pngPath("gif_animation_" + std::to_string(i) + ".png"));
}

TEST(GifDecoder, ComposesFramesByTheirDisposal)
{
    const Decoded d = decodeInPieces(animation(), 0);
    ASSERT_EQ(d.frames.size(), 3u);
    // Same order as kPalette, so the stripe formula from animation() can index it directly.
    const uint32_t colours[] = {opaque(kRed), opaque(kGreen), opaque(kBlue), opaque(kWhite)};
    // Interlaced first frame lands on its natural rows.
    for (int y : {0, 1, 4, 7, 13, 29})
        for (int x : {0, 4, 5, 39})
            EXPECT_EQ(pixel(d.frames[0], x, y), colours[(x / 5 + y / 3) % 4]) << x << "," << y;
    // Second frame over the first: its transparent pixels leave the first.
    const CkuvImage &second = d.frames[1];
    EXPECT_EQ(pixel(second, 10, 5), pixel(d.frames[0], 10, 5)); // index 0 transparent
    EXPECT_EQ(pixel(second, 11, 5), opaque(kGreen));              // local map entry 1
    // Column 9 is the last one left of the second frame, so it must still show the first.
    EXPECT_EQ(pixel(second, 9, 5), pixel(d.frames[0], 9, 5));
    // Third frame: the second one's area was cleared (disposal 2) to the
    // transparent colour its own control block named; the stripes remain
    // around it.
    const CkuvImage &third = d.frames[2];
    EXPECT_EQ(pixel(third, 11, 5), 0u);
    // The bottom right corner of the cleared area: 10 + 12 - 1 = 21 and 5 + 9 - 1 = 13.
    EXPECT_EQ(pixel(third, 21, 13), 0u);
    EXPECT_EQ(pixel(third, 9, 5), colours[(9 / 5 + 5 / 3) % 4]);
    // One step past that corner on both axes: 22 / 5 + 14 / 3 = 4 + 4 = 8, and 8 % 4 = 0, so the
    // red stripe must have survived.
    EXPECT_EQ(pixel(third, 22, 14), colours[(22 / 5 + 14 / 3) % 4]);
    // The third frame is clipped to the screen.
    EXPECT_EQ(pixel(third, 39, 29), opaque(kBlue));
    EXPECT_EQ(pixel(third, 29, 29), colours[(29 / 5 + 29 / 3) % 4]);
}

TEST(GifDecoder, DisposalToBackgroundAndRestore)
{
    // Frame 1 covers the left half; frame 2 (disposal 2 or 3) the right half;
    // frame 3 a single pixel, drawn after the disposal of frame 2.
    for (int disposal : {2, 3}) {
        GifWriter w(8, 4, kPalette, 2);
        // Fills the whole 8x4 screen with red; the green frame added next then covers columns 4 to
        // 7.
        GifFrame a = solid(0, 0, 8, 4, 0);
        w.add(a);
        GifFrame b = solid(4, 0, 4, 4, 1);
        b.control = true;
        b.disposal = disposal;
        w.add(b);
        // Sits outside the green area, so what shows at 5, 2 afterwards comes from the disposal
        // alone.
        w.add(solid(0, 0, 1, 1, 3));
        const Decoded d = decodeInPieces(w.finish(), 0);
        ASSERT_EQ(d.frames.size(), 3u);
        EXPECT_EQ(pixel(d.frames[1], 5, 2), opaque(kGreen));
        // Disposal 2 clears to the background, index 2, which is blue. No transparent colour is
        // named here, unlike in animation(), where the cleared area becomes 0. Disposal 3 brings
        // back the red from before the green frame.
        const uint32_t expected = disposal == 2 ? opaque(kBlue) : opaque(kRed);
        EXPECT_EQ(pixel(d.frames[2], 5, 2), expected) << disposal;
        EXPECT_EQ(pixel(d.frames[2], 3, 2), opaque(kRed));
        EXPECT_EQ(pixel(d.frames[2], 0, 0), opaque(kWhite));
    }
}

TEST(GifDecoder, FirstFrameSmallerThanTheScreen)
{
    struct Case {
        int transparent;
        // What the screen shows where the frame does not reach: 0 if the frame names a transparent
        // index, otherwise the background colour, here index 2.
        uint32_t outside;
    } cases[] = {{1, 0u}, {-1, opaque(kBlue)}};
    for (const Case &c : cases) {
        GifWriter w(10, 10, kPalette, 2);
        // Covers columns 2 to 5 and rows 3 to 6, so 5, 6 is the last pixel inside and 6, 6 the
        // first one to its right. Its own pixels are index 0, so naming index 1 transparent leaves
        // them red.
        GifFrame f = solid(2, 3, 4, 4, 0);
        f.control = c.transparent >= 0;
        f.transparent = c.transparent;
        w.add(f);
        const Decoded d = decodeInPieces(w.finish(), 0);
        ASSERT_EQ(d.frames.size(), 1u);
        EXPECT_EQ(pixel(d.frames[0], 0, 0), c.outside);
        EXPECT_EQ(pixel(d.frames[0], 9, 9), c.outside);
        EXPECT_EQ(pixel(d.frames[0], 2, 3), opaque(kRed));
        EXPECT_EQ(pixel(d.frames[0], 5, 6), opaque(kRed));
        EXPECT_EQ(pixel(d.frames[0], 6, 6), c.outside);
    }
}

TEST(GifDecoder, InterlacedFirstPassCoversTheFrame)
{
    // Only the rows of the first pass (0 and 8) arrive.
    GifWriter w(4, 16, kPalette);
    GifFrame f;
    f.width = 4;
    f.height = 16;
    f.interlace = true;
    // Only 8 of the 64 pixels: one red row and one green row. The data ends early, yet the frame
    // must still be delivered.
    f.pixels = {0, 0, 0, 0, 1, 1, 1, 1};
    w.add(f);
    const Decoded d = decodeInPieces(w.finish(), 0);
    ASSERT_EQ(d.frames.size(), 1u);
    // An early interlaced row also stands in for the rows below it that have not arrived: row 0
    // fills rows 0 to 7, and row 8 fills 8 to 15.
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(pixel(d.frames[0], 3, y), opaque(kRed)) << y;
    for (int y = 8; y < 16; ++y)
        EXPECT_EQ(pixel(d.frames[0], 0, y), opaque(kGreen)) << y;
}

TEST(GifDecoder, InterlacedFrameTallerThanTheScreenKeepsItsRows)
{
    // Rows 4..7 fall below the 4x4 screen; the visible ones stay in place.
    GifWriter w(4, 4, kPalette);
    GifFrame f;
    f.width = 4;
    f.height = 8;
    f.interlace = true;
    for (int y = 0; y < 8; ++y)
        f.pixels.insert(f.pixels.end(), 4, uint8_t(y % 4));
    // The stream order becomes 0, 4, 2, 6, 1, 3, 5, 7. Row 4 comes second and lies below the
    // screen, so the decoder must consume its pixels undrawn and still put row 2 in its place.
    f.pixels = GifWriter::interlaceOrder(f.pixels, 4, 8);
    w.add(f);
    const Decoded d = decodeInPieces(w.finish(), 0);
    ASSERT_EQ(d.frames.size(), 1u);
    const uint32_t rows[] = {opaque(kRed), opaque(kGreen), opaque(kBlue), opaque(kWhite)};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(pixel(d.frames[0], 2, y), rows[y]) << y;
}

TEST(GifDecoder, IndexesBeyondTheMapAndDataBeyondTheFrame)
{
    GifWriter w(6, 6, {kRed, kGreen}); // two colours, code size 2 allows 0..3
    GifFrame f = solid(0, 0, 6, 2, 0);
    f.pixels[1] = 2; // one past the map: the transparent entry
    f.pixels[2] = 3;
    // The 12 surplus pixels are green, so any that were drawn below the frame would stand out
    // against the red expected in rows 2 and 3.
    f.pixels.resize(6 * 4, 1); // two rows more than the frame holds
    w.add(f);
    const Decoded d = decodeInPieces(w.finish(), 0);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(pixel(d.frames[0], 0, 0), opaque(kRed));
    EXPECT_EQ(pixel(d.frames[0], 1, 0), 0u);
    EXPECT_EQ(pixel(d.frames[0], 2, 0), 0u);
    // The rows below the frame stay as the screen background left them.
    EXPECT_EQ(pixel(d.frames[0], 0, 2), opaque(kRed));
    EXPECT_EQ(pixel(d.frames[0], 0, 3), opaque(kRed));
}

TEST(GifDecoder, LargeRandomFrameRoundTrips)
{
    // Fills the 4096-entry table several times: clear codes and 12-bit codes.
    std::mt19937 random(7);
    std::vector<uint32_t> palette(256);
    // For example entry 2 is 0x020406. The factor is odd, so the masked products for 0 to 255 all
    // differ and a wrong index shows up as a wrong colour.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint32_t(i * 0x010203u) & 0xFFFFFF;
    const int width = 300, height = 200;
    std::vector<uint8_t> pixels(size_t(width) * height);
    // Runs of 50 equal values let the encoded strings grow, while a random value at every seventh
    // pixel keeps breaking them up. The fixed seed makes the picture the same on each run.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 7 == 0 ? random() % 256 : (i / 50) % 256);
    GifWriter w(width, height, palette);
    GifFrame f;
    f.width = width;
    f.height = height;
    f.pixels = pixels;
    w.add(f);
    const std::string gif = w.finish();
    const Decoded d = decodeInPieces(gif, 0);
    ASSERT_EQ(d.frames.size(), 1u);
    // Samples the picture, and ASSERT stops at the first wrong pixel instead of printing
    // thousands.
    for (int y = 0; y < height; y += 13)
        for (int x = 0; x < width; x += 7)
            ASSERT_EQ(pixel(d.frames[0], x, y), opaque(palette[pixels[size_t(y) * width + x]])) << x << "," << y;
    // The sampling ends at column 294 and row 195, so the last pixel needs a check of its own.
    EXPECT_EQ(pixel(d.frames[0], width - 1, height - 1), opaque(palette[pixels.back()]));
    // Codes wider than 8 bits span several bytes, so the decoder has to carry their bits from call
    // to call.
    const Decoded bytewise = decodeInPieces(gif, 1);
    ASSERT_EQ(bytewise.frames.size(), 1u);
    EXPECT_TRUE(samePixels(bytewise.frames[0], d.frames[0]));
}

// Builds the string value by value so that zero bytes are kept; appending a C string literal would
// stop at the first one.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

TEST(GifDecoder, HostileStreamsEndInError)
{
    // 4x4 screen with two colours, then one 4x4 frame.
    const std::string start = "GIF89a" + bytes({4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255})
                              + bytes({',', 0, 0, 0, 0, 4, 0, 4, 0, 0});
    // With code size 2 the first codes are 3 bits wide and packed from the low bit up. 0xC4 0x01
    // gives 100, 000, 111, which is 4, 0, 7; 0x34 gives 100, 110, which is 4, 6. The cut at 19 is
    // 6 signature bytes, 7 of screen data and 6 of colour map, so the x stands where a block
    // should begin.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        // Start sizes of 12 and 13 bits would outgrow the 4096-entry tables.
        {"code size byte 12", start + bytes({12, 1, 0, 0})},
        {"code size byte 13", start + bytes({13, 1, 0, 0})},
        // Clear (4), pixel 0, then code 7 while the next free code is 6.
        {"code above the next free one", start + bytes({2, 2, 0xC4, 0x01, 0})},
        // Clear, then a first code that names a table entry.
        {"first code not a pixel", start + bytes({2, 1, 0x34, 0})},
        {"unknown introducer", start.substr(0, 19) + "x"},
        {"huge screen", "GIF89a" + bytes({255, 255, 255, 255, 0, 0, 0})
                            + bytes({',', 0, 0, 0, 0, 255, 255, 255, 255, 0, 2, 1, 0x44, 0, ';'})},
    };
    for (const Case &c : cases) {
        kuvtest::StdoutCapture out;
        const Decoded d = decodeInPieces(c.bytes, 0);
        EXPECT_TRUE(d.error) << c.name;
        EXPECT_TRUE(d.frames.empty()) << c.name;
        // A failure must also print something; the wording is left open here.
        EXPECT_FALSE(out.text().empty()) << c.name;
        CkuvGifFormat decoder;
        CkuvImage image;
        decoder.decode(&image, reinterpret_cast<const unsigned char *>(c.bytes.data()), int(c.bytes.size()),
                       nullptr, nullptr, nullptr);
        // The error has to stick: after a broken stream even one further byte is refused with -1.
        // The null pointers show that delay, loop count and size are optional.
        EXPECT_EQ(decoder.decode(&image, reinterpret_cast<const unsigned char *>("x"), 1, nullptr, nullptr, nullptr),
                  -1)
            << c.name;
    }
}

// A pipe, device or folder named as a picture is not opened, whichever call
// comes first, nor a file past the size: one line, once, and nothing blocks.
// A writer waits at the pipe with a picture for a reader that opens it.
TEST(GifDecoder, PipesDevicesAndLargeFilesAreNotRead)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has neither devices nor named pipes in its file system";
#else
    kuvtest::TempDir dir;
    const std::string pipe = dir.file("pipe.gif");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.gif").c_str(), 0700), 0);
    const std::string large = dir.file("large.gif");
    // The temporary stream closes at the end of this statement, so the picture is on disk before
    // the file is resized. Its start is a valid GIF, which leaves the size as the only reason to
    // refuse it.
    std::ofstream(large, std::ios::binary) << animation();
    ASSERT_EQ(kuvtest::truncateFile(large.c_str(), off_t(CkuvGif::MaxFileBytes) + 1), 0);
    // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the test program;
    // the former handler is put back at the end.
    void (*pipeSignal)(int) = ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&pipe] {
        // Opening a pipe for writing blocks until someone opens it for reading, hence the thread.
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        const std::string picture = animation();
        if (fd >= 0 && ::write(fd, picture.data(), picture.size()) >= 0)
            ::close(fd);
    });
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {pipe, "not a regular file"},
        {dir.file("folder.gif"), "not a regular file"},
        {large, "larger than " + std::to_string(CkuvGif::MaxFileBytes) + " bytes"},
    };
    for (const auto &c : cases) {
        // Both orders are tried because the refusal must not depend on which call touches the file
        // first.
        for (bool canReadFirst : {true, false}) {
            kuvtest::StdoutCapture out;
            CkuvGif gif(CkuvString::fromStdString(c.path), CkuvByteArray("gif"));
            CkuvImage image;
            if (canReadFirst) {
                EXPECT_FALSE(gif.canRead()) << c.path;
            }
            // Use only EXPECT until the writer is joined: an ASSERT would leave the function with
            // the thread still joinable, and its destructor would terminate the program.
            EXPECT_FALSE(gif.read(&image)) << c.path;
            EXPECT_FALSE(gif.read(&image)) << c.path;
            // Compares the whole output, so a second line from the repeated calls fails the test.
            EXPECT_EQ(out.text(), "CkuvGif: cannot read " + c.path + ": " + c.reason + "\n");
            EXPECT_EQ(gif.fileName().toStdString(), c.path);
        }
    }
    // Lets the writer go.
    const int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // The read end stays open until the thread is done, so its write has a reader. Nobody empties
    // the pipe, so the picture must stay small enough for the pipe's buffer or the join would
    // hang.
    writer.join();
    ::close(release);
    ::signal(SIGPIPE, pipeSignal);
#endif
}

TEST(GifDecoder, ElevenBitStartSizeIsAccepted)
{
    GifWriter w(4, 1, kPalette);
    GifFrame f = solid(0, 0, 4, 1, 3);
    // The first codes are then 12 bits wide, the most GIF allows; HostileStreamsEndInError covers
    // 12, the first size refused.
    f.minCodeSize = 11;
    w.add(f);
    const Decoded d = decodeInPieces(w.finish(), 0);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(pixel(d.frames[0], 3, 0), opaque(kWhite));
}

class GifReaderTest : public testing::Test {
protected:
    std::string write(const std::string &bytes)
    {
        // The path is the same on each call, so a later call replaces the file. Finish with one
        // reader before writing the next stream.
        const std::string path = dir.file("movie.gif");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    kuvtest::TempDir dir;
};

TEST_F(GifReaderTest, ReadsFramesDelaysAndLoopCountFromAFile)
{
    const std::string path = write(animation());
    // The wrong format name is deliberate: the reader must report gif all the same.
    CkuvGif gif(CkuvString::fromStdString(path), "png");
    EXPECT_EQ(gif.format(), CkuvByteArray("gif"));
    EXPECT_EQ(gif.name(), CkuvByteArray("gif"));
    EXPECT_EQ(gif.fileName().toStdString(), path);
    // No frame has been read yet; the first successful read moves the number to 0.
    EXPECT_EQ(gif.currentImageNumber(), -1);
    EXPECT_EQ(gif.imageCount(), 0);
    EXPECT_TRUE(gif.supportsOption(CkuvGif::Size));
    EXPECT_TRUE(gif.supportsOption(CkuvGif::Animation));
    EXPECT_EQ(gif.option(CkuvGif::Animation).toBool(), true);
    EXPECT_FALSE(gif.write(CkuvImage()));
    ASSERT_TRUE(gif.canRead());
    EXPECT_EQ(gif.option(CkuvGif::Size).toSize(), CkuvSize(40, 30));

    CkuvImage frame;
    // The stream counts in hundredths of a second and the reader answers in milliseconds, so 5
    // becomes 50. Delays of 0 and 1 are both expected as 100.
    const int expectedDelays[] = {50, 100, 100}; // 5, none (0), 1
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(gif.read(&frame)) << i;
        EXPECT_EQ(gif.currentImageNumber(), i);
        EXPECT_EQ(gif.nextImageDelay(), expectedDelays[i]) << i;
        EXPECT_EQ(frame.size(), CkuvSize(40, 30));
    }
    // The writer was given loop(3) and the reader answers 2.
    EXPECT_EQ(gif.loopCount(), 2);
    EXPECT_FALSE(gif.read(&frame));
    EXPECT_FALSE(gif.canRead());
    gif.setScaledSize(CkuvSize(20, 15));
    EXPECT_EQ(gif.scaledSize(), CkuvSize(20, 15));
}

TEST_F(GifReaderTest, DeviceRulesAndSignatureCheck)
{
    GifWriter w(2, 2, kPalette);
    w.add(solid(0, 0, 2, 2, 1));
    const std::string gif = w.finish();
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(CkuvGif::canRead(nullptr));
        EXPECT_EQ(out.text(), "CkuvGif::canRead() called with no device\n");
    }
    // The signature check decides first; the decoder itself does not check it.
    struct Case {
        std::string bytes;
        // The result of the static check on the device; decodes is the result of a reader on the
        // same bytes. They differ for GIF88a, which the check rejects and the reader still
        // decodes.
        bool signature;
        bool decodes;
    } cases[] = {{gif, true, true},
                 {"GIF87a" + gif.substr(6), true, true},
                 {"GIF88a" + gif.substr(6), false, true},
                 {"GIF", false, false}};
    for (const Case &c : cases) {
        CkuvBuffer buffer;
        // The buffer is filled while closed and opened only after the first canRead(), so the
        // refusal comes from the closed device and not from the bytes.
        buffer.setData(c.bytes.data(), int(c.bytes.size()));
        CkuvGif reader(&buffer, "gif");
        EXPECT_FALSE(reader.canRead()); // a device that is not the reader's must be open
        ASSERT_TRUE(buffer.open(KUV::ReadOnly));
        EXPECT_EQ(CkuvGif::canRead(&buffer), c.signature);
        EXPECT_EQ(reader.canRead(), c.decodes);
        CkuvImage frame;
        EXPECT_EQ(reader.read(&frame), c.decodes); // the check only peeked
    }
    CkuvGif none;
    EXPECT_FALSE(none.canRead());
    CkuvImage image;
    EXPECT_FALSE(none.read(&image));
    // A missing file must be refused like a reader without any device.
    CkuvGif missing(CkuvString::fromStdString(dir.file("absent.gif")), "gif");
    EXPECT_FALSE(missing.canRead());
    EXPECT_TRUE(none.fileName().isEmpty());

    // A loop count of zero and a file without loop block both mean endless.
    GifWriter endless(2, 2, kPalette);
    endless.loop(0);
    endless.add(solid(0, 0, 2, 2, 1));
    CkuvGif first(CkuvString::fromStdString(write(endless.finish())), "gif");
    ASSERT_TRUE(first.read(&image));
    EXPECT_EQ(first.loopCount(), -1);
    // This replaces the file that first was reading, so first must not be read again below.
    CkuvGif second(CkuvString::fromStdString(write(gif)), "gif");
    ASSERT_TRUE(second.read(&image));
    EXPECT_EQ(second.loopCount(), -1);
    EXPECT_EQ(pixel(image, 1, 1), opaque(kGreen));
}

TEST_F(GifReaderTest, BrokenStreamsAndCutFrames)
{
    GifWriter w(8, 8, kPalette);
    w.add(solid(0, 0, 8, 8, 2));
    const std::string gif = w.finish();
    CkuvImage image;
    {
        kuvtest::StdoutCapture out;
        // 25 bytes are the signature (6), the screen data (7) and four colours of three bytes
        // (12); the question mark then stands where a block should begin.
        CkuvGif reader(CkuvString::fromStdString(write(gif.substr(0, 25) + "?")), "gif");
        EXPECT_FALSE(reader.read(&image));
    }
    // A file cut inside the pixel data gives the partly decoded frame once.
    const size_t cut = gif.size() - 3;
    CkuvGif reader(CkuvString::fromStdString(write(gif.substr(0, cut))), "gif");
    ASSERT_TRUE(reader.read(&image));
    EXPECT_EQ(pixel(image, 0, 0), opaque(kBlue));
    // The partial frame must not be handed out again, or a caller that loops until read() fails
    // would not end.
    EXPECT_FALSE(reader.read(&image));
    // A decode error inside the last frame ends the data wherever the error
    // falls: the frame counts once whether the device still holds more than it
    // reads ahead or not.
    for (size_t padding : {size_t(0), size_t(40000)}) {
        GifWriter broken(4, 4, kPalette);
        broken.add(solid(0, 0, 4, 4, 2));
        // Clear (4), pixel 0, then code 7 while the next free code is 6.
        broken.bytes() += bytes({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 2, 0xC4, 0x01, 0});
        // Adds comment blocks of 3 + 200 + 1 = 204 bytes. For 40000 that makes 200 blocks or 40800
        // bytes after the error; for 0 it adds none.
        for (size_t at = 0; at < padding; at += 200)
            broken.bytes() += "\x21\xfe\xc8" + std::string(200, 'c') + '\0';
        const std::string data = broken.finish();
        CkuvBuffer device;
        device.setData(data.data(), int(data.size()));
        ASSERT_TRUE(device.open(KUV::ReadOnly));
        CkuvGif pieces(&device, "gif");
        kuvtest::StdoutCapture out;
        ASSERT_TRUE(pieces.read(&image)) << padding;
        ASSERT_TRUE(pieces.read(&image)) << padding;
        EXPECT_EQ(pixel(image, 0, 0), opaque(kPalette[0])) << padding;
        // The broken frame did not get this far, so the blue of the first frame must still be
        // here.
        EXPECT_EQ(pixel(image, 1, 0), opaque(kPalette[2])) << padding;
        EXPECT_FALSE(pieces.read(&image)) << padding;
        // The second frame has number 1; the failed third read must not move it on.
        EXPECT_EQ(pieces.currentImageNumber(), 1);
    }
    // Pixel data has arrived on the cut stream.
    CkuvBuffer buffer;
    buffer.setData(gif.data(), int(cut));
    ASSERT_TRUE(buffer.open(KUV::ReadOnly));
    CkuvGif growing(&buffer, "gif");
    // No canRead() or read() comes first, so the call has to find the answer on a fresh reader.
    EXPECT_TRUE(growing.imageIsComing());
}
