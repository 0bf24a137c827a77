#pragma once
// Incremental GIF decoder: a state machine fed bytes in pieces of any size.
// It draws every frame into one 32-bit premultiplied ARGB image of the
// logical screen's size, composing frames according to their disposal.
//
// Hostile files end in the error state with bounded work: code sizes stay
// within 12 bits, a code beyond the next free one is an error, and the
// screen is refused above MaxScreenPixels.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class KUV_EXPORT CkuvGifFormat {
public:
    // 16 MB of pixels; ample for a panel, small enough for a hostile header.
    enum { MaxScreenPixels = 1 << 22 };
    enum { MaxCodes = 4096, StackSize = 8192 };

    CkuvGifFormat();
    ~CkuvGifFormat();
    KUV_DISABLE_COPY(CkuvGifFormat)

    // Consumes bytes of data and returns how many, or -1 once in the error
    // state. Returns early right after a complete frame and after the trailer.
    int decode(CkuvImage *image, const unsigned char *data, int length, int *nextDelay, int *loopCount,
               CkuvSize *nextSize);

    void disposePrevious(CkuvImage *image);
    // Ends the current pixel row and moves to the next one of the frame.
    void nextY(CkuvImage *image);
    // Rows y .. y + h - 1, columns x .. x + w - 1, clipped to the image.
    void fillRect(CkuvImage *image, int x, int y, int w, int h, CkuvRgba colour);

    // A frame is complete / pixel data of a frame has arrived.
    bool newFrame() const { return m_newFrame; }
    bool partialNewFrame() const { return m_partialNewFrame; }
    void clearFrameFlags() { m_newFrame = m_partialNewFrame = false; }
    bool isDone() const { return m_state == Done; }
    bool isError() const { return m_state == Error; }

private:
    enum State {
        Header,
        ScreenDescriptor,
        GlobalColorMap,
        LocalColorMap,
        Introducer,
        ImageDescriptor,
        LzwSize,
        DataBlockSize,
        DataBlock,
        ExtensionLabel,
        GraphicControl,
        Application,
        NetscapeBlockSize,
        NetscapeBlock,
        SkipBlockSize,
        SkipBlock,
        Done,
        Error
    };

    void attach(CkuvImage *image);
    void release(CkuvImage *image);
    bool beginFrame(CkuvImage *image, CkuvSize *nextSize);
    void startPixels();
    void decodeData(const unsigned char *data, int length);
    void put(int index);
    void rowDone();
    void fillWords(int x, int y, int w, int h, kuint32 word);
    CkuvRgba backgroundColour() const;
    kuint16 holdWord(int at) const { return kuint16(m_hold[at] | m_hold[at + 1] << 8); }

    bool m_newFrame = false;
    bool m_partialNewFrame = false;

    // Colour maps, each with a transparent entry after its last colour.
    CkuvRgba m_globalMap[257];
    CkuvRgba m_localMap[257];
    int m_globalCount = 0;
    int m_localCount = 0;
    int m_colourCount = 0;
    CkuvImage m_backingStore;

    unsigned char m_hold[16];
    int m_count = 0;
    int m_expected = 0;
    State m_state = Header;

    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_background = -1;
    int m_transparent = -1;

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_right = 0, m_bottom = 0;
    bool m_localMapUsed = false;
    int m_interlace = 0;
    int m_disposal = 0;
    bool m_disposed = true;

    // LZW state; prefix[k] < k for every code built since the last clear.
    int m_lzwSize = 0;
    int m_codeSize = 0;
    int m_clearCode = 0;
    int m_endCode = 0;
    int m_maxCodeSize = 0;
    int m_nextFree = 0;
    int m_firstCode = 0;
    int m_oldCode = 0;
    bool m_firstAfterClear = true;
    bool m_dataEnded = false;
    kuint32 m_accumulator = 0;
    int m_bitCount = 0;
    kuint16 m_prefix[MaxCodes];
    kuint16 m_suffix[MaxCodes];
    kuint16 m_stack[StackSize];
    kuint32 m_palette[MaxCodes];

    // Pixel position; m_row is null while the position is outside the
    // picture, and m_full is set once every row of the frame has passed.
    int m_x = 0, m_y = 0;
    int m_xStop = 0, m_yStop = 0;
    kuint32 *m_row = nullptr;
    bool m_full = false;

    int m_frameNumber = -1;

    // The image being drawn, as words.
    kuint32 *m_bits = nullptr;
    int m_stride = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};

} // namespace Zarvik
