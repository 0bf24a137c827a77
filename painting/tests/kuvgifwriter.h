/*
 * Builds a GIF in one string, m_bytes, which the constructor starts with the screen header and
 * global palette and the other non-static methods extend or expose. The methods append, so call
 * order is file order: loop() belongs before the first add(), and finish() supplies the closing
 * byte. For each frame, add() picks a code size, lets lzw() pack the palette indexes into a bit
 * stream and passes that to subBlocks() for chunking. Sizes and indexes are not checked against
 * each other, so inconsistent arguments give an inconsistent file.
 */
#pragma once
// A small GIF encoder for the tests and the benchmark: frames of palette
// indexes, optional graphic control and loop extensions, LZW with the usual
// deferred growth of the code size and a clear code when the table is full.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kuvtest {

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    // Indexes in the order they are stored (see interlaceOrder).
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> localPalette; // 0xRRGGBB
    // Only sets the flag bit in the frame header; the caller must already have put the rows of
    // pixels through interlaceOrder().
    bool interlace = false;
    // While this is false, disposal, delay and transparent are not written at all.
    bool control = false; // write a graphic control extension
    int disposal = 0;
    int delay = 0; // hundredths of a second
    int transparent = -1;
    int minCodeSize = -1; // from the palette when negative
};

class GifWriter {
public:
    GifWriter(int width, int height, const std::vector<uint32_t> &globalPalette, int background = 0)
    {
        m_bytes = "GIF89a";
        word(width);
        word(height);
        const int bits = paletteBits(globalPalette.size());
        m_globalBits = globalPalette.empty() ? 0 : bits;
        // The low three bits hold bits - 1, so a palette may have at most 256 colours. Five
        // colours need 3 bits, which gives 0x82 and a table of eight entries.
        m_bytes += char(globalPalette.empty() ? 0 : 0x80 | (bits - 1));
        m_bytes += char(background);
        m_bytes += char(0);
        palette(globalPalette);
    }

    void loop(int count)
    {
        // The \x0b is the length, 11, of the identifier after it. The data block that follows has
        // 3 bytes: a 1 and the 16-bit count, where 0 means loop forever.
        m_bytes += "\x21\xff\x0bNETSCAPE2.0";
        m_bytes += char(3);
        m_bytes += char(1);
        word(count);
        m_bytes += char(0);
    }

    void add(const GifFrame &f)
    {
        if (f.control) {
            m_bytes += "\x21\xf9\x04";
            m_bytes += char((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0));
            word(f.delay);
            // The index byte has to be present even without transparency, since the block length
            // is fixed at 4; bit 0 of the packed byte tells a reader whether to use it.
            m_bytes += char(f.transparent >= 0 ? f.transparent : 0);
            m_bytes += char(0);
        }
        m_bytes += ',';
        word(f.left);
        word(f.top);
        word(f.width);
        word(f.height);
        const int bits = paletteBits(f.localPalette.size());
        m_bytes += char((f.localPalette.empty() ? 0 : 0x80 | (bits - 1)) | (f.interlace ? 0x40 : 0));
        palette(f.localPalette);
        int minCode = f.minCodeSize;
        // GIF allows no code size below 2, so even a two-colour palette uses 2. An explicit
        // minCodeSize skips this and is written as given.
        if (minCode < 0)
            minCode = std::max(2, f.localPalette.empty() ? m_globalBits : bits);
        m_bytes += char(minCode);
        subBlocks(lzw(f.pixels, minCode));
    }

    // Adds the trailer to a copy, so m_bytes stays open and more frames can follow a call to
    // finish().
    std::string finish() const { return m_bytes + ';'; }
    std::string &bytes() { return m_bytes; }

    void subBlocks(const std::string &data)
    {
        // Each chunk carries its length in one byte, hence the limit of 255: 600 bytes become
        // chunks of 255, 255 and 90. Empty data leaves only the zero terminator.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            m_bytes += char(n);
            m_bytes.append(data, at, n);
        }
        m_bytes += char(0);
    }

    static std::string lzw(const std::vector<uint8_t> &indices, int minCode)
    {
        std::string out;
        uint32_t acc = 0;
        int accBits = 0;
        auto emit = [&](int code, int width) {
            // Codes are packed from the lowest bit up. Fewer than 8 bits are left over between
            // calls, so the accumulator has room for the next code.
            acc |= uint32_t(code) << accBits;
            accBits += width;
            while (accBits >= 8) {
                out += char(acc & 0xff);
                acc >>= 8;
                accBits -= 8;
            }
        };
        const int clear = 1 << minCode, end = clear + 1;
        // The reader's view of the table sets the code width.
        int width = minCode + 1, readerNext = clear + 2, readerMax = 2 * clear;
        bool first = true;
        // Indexed by prefix code * 256 + next pixel; -1 means that this string has no code yet.
        std::vector<int> table(4096 * 256, -1);
        int next = clear + 2;
        auto reset = [&] {
            std::fill(table.begin(), table.end(), -1);
            next = clear + 2;
            width = minCode + 1;
            readerNext = clear + 2;
            readerMax = 2 * clear;
            first = true;
        };
        auto written = [&] {
            // A reader can add no entry for the first code after a clear, so it runs one entry
            // behind next. With minCode 2, readerNext starts at 6 and reaches 8 on the third code,
            // and only then do codes grow from 3 to 4 bits. Growth stops at 12 bits.
            if (!first && readerNext < 4096) {
                ++readerNext;
                if (readerNext >= readerMax && readerMax < 4096) {
                    ++width;
                    readerMax *= 2;
                }
            }
            first = false;
        };
        emit(clear, width);
        if (indices.empty()) {
            emit(end, width);
        } else {
            int w = indices[0];
            for (size_t i = 1; i < indices.size(); ++i) {
                const int c = indices[i];
                const int found = table[size_t(w) * 256 + c];
                if (found >= 0) {
                    w = found;
                    continue;
                }
                emit(w, width);
                written();
                if (next < 4096) {
                    table[size_t(w) * 256 + c] = next++;
                } else {
                    // The clear code still goes out at the old width, so reset() must come after
                    // it. The pending pixel c is not lost: it starts the next string.
                    emit(clear, width);
                    reset();
                }
                w = c;
            }
            emit(w, width);
            written();
            // The last data code may have widened the codes, so written() has to run before the
            // end code is emitted.
            emit(end, width);
        }
        if (accBits > 0)
            out += char(acc & 0xff);
        return out;
    }

    // Rows of a frame in the order of the four interlace passes.
    static std::vector<uint8_t> interlaceOrder(const std::vector<uint8_t> &pixels, int width, int height)
    {
        std::vector<uint8_t> out;
        // With height 10 the rows come out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The
        // pixels must hold at least width * height entries.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass])
                out.insert(out.end(), pixels.begin() + size_t(y) * width, pixels.begin() + size_t(y + 1) * width);
        return out;
    }

private:
    static int paletteBits(size_t colours)
    {
        int bits = 1;
        // Smallest power of two that holds the colours, and at least 1 bit: 2 colours give 1, 3
        // give 2, 16 give 4.
        while ((size_t(1) << bits) < colours)
            ++bits;
        return bits;
    }
    void word(int v)
    {
        // Low byte first, so 300 is written as 0x2c 0x01. Bits above the sixteenth are dropped.
        m_bytes += char(v & 0xff);
        m_bytes += char((v >> 8) & 0xff);
    }
    void palette(const std::vector<uint32_t> &colours)
    {
        if (colours.empty())
            return;
        const size_t size = size_t(1) << paletteBits(colours.size());
        for (size_t i = 0; i < size; ++i) {
            // The table must have the full power-of-two length announced in the header, so missing
            // entries are filled with black.
            const uint32_t c = i < colours.size() ? colours[i] : 0;
            m_bytes += char(c >> 16);
            m_bytes += char(c >> 8);
            m_bytes += char(c);
        }
    }

    std::string m_bytes;
    int m_globalBits = 0;
};

} // namespace kuvtest
