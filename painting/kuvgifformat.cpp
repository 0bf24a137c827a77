/*
 * Turns a GIF byte stream into pixels over a series of decode calls. decode walks the blocks,
 * gathers short pieces in m_hold and hands runs of image data to decodeData, whose strings go
 * through put into the current row and through rowDone to the next one. beginFrame stands between
 * an image descriptor and its pixels: it disposes of the frame before and then records the new
 * rectangle. Pointers into the image last from attach to release, while the state, the bit
 * accumulator and the pixel position persist, so input may break off after any byte.
 */
#include "painting/kuvgifformat_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

CkuvGifFormat::CkuvGifFormat()
{
    // These arrays have no initialisers in the class. m_stack is left out because decodeData
    // writes an entry before it reads it.
    std::memset(m_hold, 0, sizeof m_hold);
    std::memset(m_prefix, 0, sizeof m_prefix);
    std::memset(m_suffix, 0, sizeof m_suffix);
    std::memset(m_palette, 0, sizeof m_palette);
}

CkuvGifFormat::~CkuvGifFormat() = default;

// Caches the image's pixels, with the stride counted in 32-bit words. An image that is null,
// invalid or not ARGB32 leaves a null pointer and zero sizes, so that fillWords and the row checks
// draw nothing.
void CkuvGifFormat::attach(CkuvImage *image)
{
    m_bits = nullptr;
    m_stride = m_imageWidth = m_imageHeight = 0;
    if (!image || !image->isValid() || image->format() != KUV::FormatArgb32)
        return;
    m_bits = reinterpret_cast<kuint32 *>(image->dataPtr());
    m_stride = image->stride() / 4;
    m_imageWidth = image->width();
    m_imageHeight = image->height();
}

// Both pointers are dropped because the caller may replace the image before the next call. The
// position m_x, m_y stays, and decode finds the row again from it.
void CkuvGifFormat::release(CkuvImage *image)
{
    if (m_bits)
        image->markDirty();
    m_bits = nullptr;
    m_row = nullptr;
}

void CkuvGifFormat::fillWords(int x, int y, int w, int h, kuint32 word)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sums are made in 64 bits, so x + w cannot overflow before it is clipped. With x = -5 and
    // w = 20 on a wide enough image, columns 0 to 14 are filled.
    const int x1 = int(std::min<kint64>(kint64(x) + w, m_imageWidth));
    const int y1 = int(std::min<kint64>(kint64(y) + h, m_imageHeight));
    if (!m_bits || x0 >= x1 || y0 >= y1)
        return;
    for (int row = y0; row < y1; ++row)
        std::fill(m_bits + size_t(row) * m_stride + x0, m_bits + size_t(row) * m_stride + x1, word);
}

void CkuvGifFormat::fillRect(CkuvImage *image, int x, int y, int w, int h, CkuvRgba colour)
{
    attach(image);
    // Map colours are opaque and the transparent colour is the zero word, so
    // the plain word is already premultiplied.
    fillWords(x, y, w, h, colour.rgba());
    release(image);
}

CkuvRgba CkuvGifFormat::backgroundColour() const
{
    // The background index belongs to the global map.
    if (m_background < 0 || m_background > m_globalCount)
        return CkuvRgba();
    // An index equal to m_globalCount reaches the transparent entry kept after the last colour.
    return m_globalMap[m_background];
}

// Undoes the last complete frame once. A graphic control extension or beginFrame calls it,
// whichever comes first, and m_disposed turns the later call into a no-op.
void CkuvGifFormat::disposePrevious(CkuvImage *image)
{
    if (m_disposed)
        return;
    // When decode has already attached the image, it must stay attached: a release here would null
    // m_bits and m_row under the caller.
    const bool attached = !m_bits;
    if (attached)
        attach(image);
    const int l = std::max(m_left, 0), t = std::max(m_top, 0);
    const int r = std::min(m_right, m_imageWidth - 1), b = std::min(m_bottom, m_imageHeight - 1);
    if (m_bits && l <= r && t <= b) {
        if (m_disposal == 2) {
            kuint32 word = 0;
            // The cleared area becomes transparent if the frame had a transparent index, otherwise
            // the background colour. Without a global map there is no background index, and the
            // top left pixel of the image stands in.
            if (m_transparent < 0)
                word = m_background >= 0 ? backgroundColour().rgba() : m_bits[0];
            fillWords(l, t, r - l + 1, b - t + 1, word);
        } else if (m_disposal == 3 && m_frameNumber >= 0 && m_backingStore.isValid()) {
            // The saved pixels start at the store's own top left corner, so its row 0 goes back to
            // row t. The store may be larger than this frame, hence the smaller of both sizes.
            const kuint32 *saved = reinterpret_cast<const kuint32 *>(m_backingStore.dataPtr());
            const int savedStride = m_backingStore.stride() / 4;
            const int cols = std::min(r - l + 1, m_backingStore.width());
            const int rows = std::min(b - t + 1, m_backingStore.height());
            for (int row = 0; row < rows; ++row)
                std::memcpy(m_bits + size_t(t + row) * m_stride + l, saved + size_t(row) * savedStride,
                            size_t(cols) * 4);
        }
    }
    if (attached)
        release(image);
    // A following frame without a graphic control extension then has disposal 0 and is left in
    // place.
    m_disposal = 0;
    m_disposed = true;
}

// Image descriptor: places the frame on the screen and prepares the image.
bool CkuvGifFormat::beginFrame(CkuvImage *image, CkuvSize *nextSize)
{
    const int left = holdWord(0), top = holdWord(2), width = holdWord(4), height = holdWord(6);
    const int flags = m_hold[8];

    // A screen more than about ten times the frame's size, with 200 as the least size compared, is
    // not believed and is rebuilt from the frame's far edge. A width of 5000 with a frame 100 wide
    // gives 500 > 200 and is dropped; with a frame 600 wide it stays.
    if (m_screenWidth / 10 > std::max(width, 200))
        m_screenWidth = -1;
    if (m_screenHeight / 10 > std::max(height, 200))
        m_screenHeight = -1;
    if (m_screenWidth <= 0)
        m_screenWidth = left + width;
    if (m_screenHeight <= 0)
        m_screenHeight = top + height;
    // The product is taken in 64 bits, as two 16-bit sizes can exceed an int when multiplied.
    if (m_screenWidth <= 0 || m_screenHeight <= 0
        || kint64(m_screenWidth) * m_screenHeight > kint64(MaxScreenPixels)) {
        kuvDebug("CkuvGifFormat::decode: refusing a %dx%d screen", m_screenWidth, m_screenHeight);
        return false;
    }

    if (!image->isValid() || image->width() != m_screenWidth || image->height() != m_screenHeight
        || image->format() != KUV::FormatArgb32) {
        *image = CkuvImage(m_screenWidth, m_screenHeight, KUV::FormatArgb32);
        if (!image->isValid()) {
            kuvDebug("CkuvGifFormat::decode: no memory for a %dx%d screen", m_screenWidth, m_screenHeight);
            return false;
        }
        if (nextSize)
            *nextSize = CkuvSize(m_screenWidth, m_screenHeight);
    }
    // The image may just have been replaced, which leaves the pointer taken by decode stale.
    attach(image);

    // This must come before the fields below change, since it works on the old frame's rectangle,
    // and before the backing store is overwritten.
    disposePrevious(image);

    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Inclusive edges, clipped to the screen; disposePrevious uses them after the frame is
    // complete.
    m_right = std::max(std::min(m_screenWidth, left + width) - 1, 0);
    m_bottom = std::max(std::min(m_screenHeight, top + height) - 1, 0);
    m_localMapUsed = flags & 0x80;
    m_interlace = (flags & 0x40) ? 1 : 0;
    if (m_localMapUsed) {
        // The low three bits give 2 to 256 colours: flags 0x82 mean 2 << 2 = 8. One entry more is
        // cleared, so index 8 is then the transparent one.
        m_localCount = 2 << (flags & 7);
        std::fill(m_localMap, m_localMap + m_localCount + 1, CkuvRgba());
        m_colourCount = m_localCount;
    } else {
        m_colourCount = m_globalCount;
    }

    // m_frameNumber is still -1 during the first frame. If that frame leaves part of the screen
    // uncovered, the whole screen gets a defined colour first.
    if (m_frameNumber < 0 && (left != 0 || top != 0 || width < m_screenWidth || height < m_screenHeight)) {
        if (m_transparent >= 0)
            fillWords(0, 0, m_imageWidth, m_imageHeight, 0);
        else if (m_background >= 0)
            fillWords(0, 0, m_imageWidth, m_imageHeight, backgroundColour().rgba());
    }

    // Disposal 3 puts back what was there before the frame, so the area is saved now, before the
    // first pixel is drawn.
    if (m_disposal == 3) {
        const int l = std::min(left, m_imageWidth), t = std::min(top, m_imageHeight);
        const int w = std::min(m_right + 1, m_imageWidth) - l, h = std::min(m_bottom + 1, m_imageHeight) - t;
        if (w > 0 && h > 0) {
            // The store grows to the largest width and height needed so far and does not shrink,
            // which saves reallocating it for frames of varying size.
            if (m_backingStore.width() < w || m_backingStore.height() < h || !m_backingStore.isValid())
                m_backingStore = CkuvImage(std::max(w, m_backingStore.width()), std::max(h, m_backingStore.height()),
                                           KUV::FormatArgb32);
            if (m_backingStore.isValid()) {
                kuint32 *saved = reinterpret_cast<kuint32 *>(m_backingStore.dataPtr());
                const int savedStride = m_backingStore.stride() / 4;
                for (int row = 0; row < h; ++row)
                    std::memcpy(saved + size_t(row) * savedStride, m_bits + size_t(t + row) * m_stride + l,
                                size_t(w) * 4);
                m_backingStore.markDirty();
            }
        }
    }

    startPixels();
    return true;
}

// Resets the bit reader and the pixel position for a new frame. It needs the frame rectangle and
// an attached image, so beginFrame calls it last.
void CkuvGifFormat::startPixels()
{
    m_accumulator = 0;
    m_bitCount = 0;
    m_oldCode = m_firstCode = 0;
    m_firstAfterClear = true;
    m_dataEnded = false;
    m_x = m_left;
    m_y = m_top;
    // Exclusive limits for drawing. The frame itself may reach further, and put and rowDone still
    // count the pixels beyond them.
    m_xStop = std::min({m_screenWidth, m_imageWidth, m_left + m_width});
    m_yStop = std::min({m_screenHeight, m_imageHeight, m_top + m_height});
    // A frame without area has no row to finish, so its pixels are discarded from the start.
    m_full = m_width == 0 || m_height == 0;
    m_row = (m_bits && m_x < m_xStop && m_y < m_yStop) ? m_bits + size_t(m_y) * m_stride : nullptr;
}

// Takes one pixel and advances. The stream also carries pixels beyond the visible edge, so these
// are counted without being drawn. With left 90, width 20 and a stop at 100, columns 90 to 99 are
// drawn, the row pointer is dropped at 100, and rowDone runs when m_x reaches 110.
inline void CkuvGifFormat::put(int index)
{
    if (m_full)
        return;
    if (m_row && index != m_transparent)
        m_row[m_x] = m_palette[index];
    if (++m_x >= m_xStop) {
        if (m_x == m_left + m_width)
            rowDone();
        else
            m_row = nullptr;
    }
}

void CkuvGifFormat::rowDone()
{
    const int lastRow = m_top + m_height - 1;
    const int y = m_y;
    // The row pointer is dropped past the right edge, so take it anew.
    const kuint32 *written = (m_bits && m_left < m_xStop && y < m_yStop) ? m_bits + size_t(y) * m_stride : nullptr;
    // Interlaced passes show early: each row stands in for the rows below it
    // until their own pass comes. Pass 0 is a plain frame.
    static const int step[] = {1, 8, 8, 4, 2}, start[] = {0, 0, 4, 2, 1}, copies[] = {0, 7, 3, 1, 0};
    const int copyRows = copies[m_interlace];
    m_y += step[m_interlace];
    // Moves on to the next pass that has a row in the frame. With 10 rows from the top, pass 1
    // takes rows 0 and 8, pass 2 row 4, pass 3 rows 2 and 6, and pass 4 the odd rows. A frame one
    // row high runs through the passes at once and is full.
    while (m_interlace > 0 && m_interlace < 4 && m_y > lastRow) {
        ++m_interlace;
        m_y = m_top + start[m_interlace];
    }
    // Copies are skipped for frames with a transparent index: the row may hold older pixels where
    // nothing was drawn, and copying would spread them downwards.
    if (written && m_transparent < 0) {
        const int count = std::min(copyRows, m_yStop - 1 - y);
        for (int i = 1; i <= count; ++i)
            std::memcpy(m_bits + size_t(y + i) * m_stride + m_left, written + m_left, size_t(m_xStop - m_left) * 4);
    }
    m_x = m_left;
    if (m_y > lastRow)
        m_full = true;
    m_row = (m_bits && m_x < m_xStop && m_y < m_yStop) ? m_bits + size_t(m_y) * m_stride : nullptr;
}

// Works outside decode, so it attaches the image itself. m_row is null again afterwards, and the
// next decode call derives it from the new position.
void CkuvGifFormat::nextY(CkuvImage *image)
{
    attach(image);
    if (m_bits && m_x < m_xStop && m_y < m_yStop)
        m_row = m_bits + size_t(m_y) * m_stride;
    rowDone();
    release(image);
}

void CkuvGifFormat::decodeData(const unsigned char *data, int length)
{
    // Later sub-blocks still pass through here until the terminator, but their contents no longer
    // count.
    if (m_dataEnded)
        return;
    const int clearCode = m_clearCode, endCode = m_endCode;
    for (int i = 0; i < length; ++i) {
        // Codes are packed from the lowest bit up. At most 11 bits are left over from the byte
        // before, so 19 bits are the most held and the 32-bit accumulator suffices.
        m_accumulator |= kuint32(data[i]) << m_bitCount;
        m_bitCount += 8;
        while (m_bitCount >= m_codeSize) {
            int code = int(m_accumulator & ((1u << m_codeSize) - 1));
            m_accumulator >>= m_codeSize;
            m_bitCount -= m_codeSize;
            if (code == clearCode) {
                // Right after the start or another clear code the table is already in its initial
                // state, so there is nothing to reset.
                if (!m_firstAfterClear) {
                    m_codeSize = m_lzwSize + 1;
                    m_maxCodeSize = 2 * clearCode;
                    m_nextFree = clearCode + 2;
                }
                m_firstAfterClear = true;
                continue;
            }
            if (code == endCode) {
                // Whatever follows in the frame's sub-blocks is ignored.
                m_dataEnded = true;
                return;
            }
            if (m_firstAfterClear) {
                // Nothing to repeat yet: only a plain pixel can start a string.
                if (code > endCode) {
                    m_state = Error;
                    return;
                }
                m_oldCode = m_firstCode = code;
                put(code);
                m_firstAfterClear = false;
                continue;
            }
            const int inCode = code;
            int sp = 0;
            // A code may name an existing entry or the one about to be made; beyond that there is
            // no string to follow.
            if (code > m_nextFree) {
                m_state = Error;
                return;
            }
            // The code names the entry this very step will create: the previous string plus its
            // own first pixel. With clear code 4, the codes 4, 1, 6 reach this at 6: pixel 1 is
            // pushed, the walk goes on from code 1, and the output is 1, 1.
            if (code == m_nextFree) {
                m_stack[sp++] = kuint16(m_firstCode);
                code = m_oldCode;
            }
            // Follows the prefixes from the string's last pixel to its first, which is why the
            // pixels are stacked and then popped in reverse.
            while (code > endCode) {
                m_stack[sp++] = m_suffix[code];
                // An entry that is its own prefix would loop forever. The depth limit leaves one
                // slot for the first pixel pushed after the loop.
                if (m_prefix[code] == code || sp >= StackSize - 1) {
                    m_state = Error;
                    return;
                }
                code = m_prefix[code];
            }
            m_firstCode = m_suffix[code];
            m_stack[sp++] = kuint16(m_firstCode);
            // Each code after the first adds the previous string plus this string's first pixel.
            // Once 4096 entries exist the table stays as it is until a clear code.
            if (m_nextFree < MaxCodes) {
                m_prefix[m_nextFree] = kuint16(m_oldCode);
                m_suffix[m_nextFree] = kuint16(m_firstCode);
                ++m_nextFree;
                // Codes widen as soon as the next free one no longer fits. With m_lzwSize 2, codes
                // start at 3 bits, and filling entry 7 makes m_nextFree 8, so the next code is
                // read with 4 bits. The width stops at 12.
                if (m_nextFree >= m_maxCodeSize && m_maxCodeSize < MaxCodes) {
                    ++m_codeSize;
                    m_maxCodeSize *= 2;
                }
            }
            // This is the code as read, not the one the walk above ended on, because the next
            // entry extends the whole string.
            m_oldCode = inCode;
            while (sp > 0)
                put(m_stack[--sp]);
        }
    }
}

int CkuvGifFormat::decode(CkuvImage *image, const unsigned char *data, int length, int *nextDelay, int *loopCount,
                          CkuvSize *nextSize)
{
    if (m_state == Error)
        return -1;
    if (!data || length < 0)
        length = 0;
    attach(image);
    if (m_bits) {
        // The caller may pass a different image from last time, so the limits shrink to it and the
        // row pointer is derived afresh from the saved position.
        m_xStop = std::min(m_xStop, m_imageWidth);
        m_yStop = std::min(m_yStop, m_imageHeight);
        m_row = (m_x < m_xStop && m_y < m_yStop) ? m_bits + size_t(m_y) * m_stride : nullptr;
    }
    int i = 0;
    bool stop = false;
    while (i < length && !stop && m_state != Done && m_state != Error) {
        if (m_state == DataBlock) {
            // Takes what is left of the sub-block or of the input, whichever is shorter. m_count
            // carries over, so a sub-block may span several calls.
            const int n = std::min(m_expected - m_count, length - i);
            m_partialNewFrame = true;
            decodeData(data + i, n);
            i += n;
            m_count += n;
            if (m_state == Error) {
                kuvDebug("CkuvGifFormat::decode: corrupt image data in frame %d", m_frameNumber + 1);
                break;
            }
            if (m_count == m_expected)
                m_state = DataBlockSize;
            continue;
        }
        const unsigned char ch = data[i++];
        switch (m_state) {
        case Header:
            m_hold[m_count++] = ch;
            if (m_count == 6) {
                m_count = 0;
                m_state = ScreenDescriptor;
            }
            break;
        case ScreenDescriptor:
            m_hold[m_count++] = ch;
            if (m_count == 7) {
                m_count = 0;
                m_screenWidth = holdWord(0);
                m_screenHeight = holdWord(2);
                // m_transparent is an index, and -1 matches no pixel value in put.
                m_transparent = -1;
                if (m_hold[4] & 0x80) {
                    m_globalCount = 2 << (m_hold[4] & 7);
                    std::fill(m_globalMap, m_globalMap + m_globalCount + 1, CkuvRgba());
                    m_background = m_hold[5];
                    m_colourCount = m_globalCount;
                    m_state = GlobalColorMap;
                } else {
                    m_globalCount = 0;
                    m_background = -1;
                    m_state = Introducer;
                }
            }
            break;
        case GlobalColorMap:
        case LocalColorMap: {
            // m_count runs over the whole map, and a colour is stored when its third byte arrives.
            // Byte 5, counted from 0, completes entry 6 / 3 - 1 = 1.
            m_hold[m_count % 3] = ch;
            ++m_count;
            if (m_count % 3 == 0) {
                const int entry = m_count / 3 - 1;
                CkuvRgba *map = m_state == GlobalColorMap ? m_globalMap : m_localMap;
                map[entry] = CkuvRgba(m_hold[0], m_hold[1], m_hold[2], 255);
                const int size = m_state == GlobalColorMap ? m_globalCount : m_localCount;
                if (entry + 1 == size) {
                    m_count = 0;
                    m_state = m_state == GlobalColorMap ? Introducer : LzwSize;
                }
            }
            break;
        }
        case Introducer:
            m_count = 0;
            if (ch == ',') {
                m_state = ImageDescriptor;
            } else if (ch == ';') {
                m_state = Done;
            } else if (ch == '!') {
                m_state = ExtensionLabel;
            } else {
                kuvDebug("CkuvGifFormat::decode: unknown block introducer 0x%02x", ch);
                m_state = Error;
            }
            break;
        case ImageDescriptor:
            m_hold[m_count++] = ch;
            if (m_count == 9) {
                m_count = 0;
                // The frame is prepared before a local map is read: beginFrame clears that map and
                // sets the count that ends it.
                if (!beginFrame(image, nextSize)) {
                    m_state = Error;
                    break;
                }
                m_state = m_localMapUsed ? LocalColorMap : LzwSize;
            }
            break;
        case LzwSize: {
            // Codes grow to at most 12 bits, the size of the tables.
            if (ch > 11) {
                kuvDebug("CkuvGifFormat::decode: code size %d out of range", int(ch));
                m_state = Error;
                break;
            }
            m_lzwSize = ch;
            m_codeSize = ch + 1;
            m_clearCode = 1 << ch;
            m_endCode = m_clearCode + 1;
            m_nextFree = m_clearCode + 2;
            m_maxCodeSize = 2 * m_clearCode;
            const CkuvRgba *map = m_localMapUsed ? m_localMap : (m_globalCount > 0 ? m_globalMap : nullptr);
            for (int k = 0; k < m_clearCode; ++k) {
                m_suffix[k] = kuint16(k);
                m_prefix[k] = 0;
                // Pixel values past the map become transparent words. With 4 colours and a code
                // size of 3, values 0 to 3 are colours, 4 hits the spare entry and 5 to 7 get 0.
                m_palette[k] = (map && k <= m_colourCount) ? map[k].rgba() : 0;
            }
            m_state = DataBlockSize;
            break;
        }
        case DataBlockSize:
            if (ch) {
                m_expected = ch;
                m_count = 0;
                m_state = DataBlock;
            } else {
                // An empty sub-block ends the frame. Its disposal is left for the next frame, so
                // the finished picture can be shown, and the loop stops here to give the caller
                // that chance.
                m_newFrame = true;
                m_disposed = false;
                ++m_frameNumber;
                m_state = Introducer;
                stop = true;
            }
            break;
        case ExtensionLabel:
            m_count = 0;
            m_state = ch == 0xF9 ? GraphicControl : ch == 0xFF ? Application : SkipBlockSize;
            break;
        case GraphicControl:
            // m_hold[0] is the block's own length. Longer blocks are counted to their end but not
            // stored, and the checks on m_count below keep bytes a short block did not bring from
            // being used.
            if (m_count < 5)
                m_hold[m_count] = ch;
            ++m_count;
            if (m_count == 1 + m_hold[0]) {
                // The previous frame has to go while m_disposal and m_transparent still describe
                // it; the lines below overwrite both.
                disposePrevious(image);
                const int flags = m_count > 1 ? m_hold[1] : 0;
                m_disposal = (flags >> 2) & 7;
                const int delay = m_count >= 4 ? holdWord(2) : 0;
                // Delays come in hundredths of a second and go out in milliseconds: 7 becomes 70.
                // Values 0 and 1, or a block too short to hold a delay, become 100.
                if (nextDelay)
                    *nextDelay = (m_count < 4 || delay < 2) ? 100 : delay * 10;
                m_transparent = ((flags & 1) && m_count >= 5) ? m_hold[4] : -1;
                m_count = 0;
                m_state = SkipBlockSize;
            }
            break;
        case Application:
            if (m_count < 11)
                m_hold[m_count] = ch;
            ++m_count;
            if (m_count == 1 + m_hold[0]) {
                // The identifier follows the length byte, so its 8 characters are complete once 9
                // bytes are counted.
                const bool netscape = m_count >= 9 && std::memcmp(m_hold + 1, "NETSCAPE", 8) == 0;
                m_count = 0;
                m_state = netscape ? NetscapeBlockSize : SkipBlockSize;
            }
            break;
        case NetscapeBlockSize:
        case SkipBlockSize:
            m_count = 0;
            // An empty block ends the extension. Otherwise the length is kept, and the state still
            // tells whether the content is to be read or skipped.
            if (!ch) {
                m_state = Introducer;
            } else {
                m_expected = ch;
                m_state = m_state == NetscapeBlockSize ? NetscapeBlock : SkipBlock;
            }
            break;
        case NetscapeBlock:
            if (m_count < 3)
                m_hold[m_count] = ch;
            if (++m_count == m_expected) {
                // Byte 0 is the sub-block's id and bytes 1 and 2 the loop count. Any further
                // sub-blocks are skipped.
                if (m_expected >= 3 && loopCount)
                    *loopCount = holdWord(1);
                m_count = 0;
                m_state = SkipBlockSize;
            }
            break;
        case SkipBlock:
            if (++m_count == m_expected) {
                m_count = 0;
                m_state = SkipBlockSize;
            }
            break;
        case DataBlock:
        case Done:
        case Error:
            break;
        }
    }
    release(image);
    // After a completed frame this can be less than length; the caller passes the remaining bytes
    // in the next call.
    return m_state == Error ? -1 : i;
}

} // namespace Zarvik
