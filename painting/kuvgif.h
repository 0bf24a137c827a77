#pragma once
// Reads animated GIF files frame by frame from a device. Data may arrive in
// any pieces; unconsumed bytes are kept between calls.

#include "kernel/file/kuvdevice.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class CkuvGifFormat;

class KUV_EXPORT CkuvGif {
public:
    enum ImageOption { Size = 0, Animation = 12 };
    // Larger picture files are refused.
    enum { MaxFileBytes = 64 * 1024 * 1024 };

    CkuvGif();
    // Over a device that the caller keeps open.
    CkuvGif(CkuvDevice *device, const CkuvByteArray &format);
    // Over a file that the reader opens and owns.
    CkuvGif(const CkuvString &fileName, const CkuvByteArray &format);
    ~CkuvGif();
    KUV_DISABLE_COPY(CkuvGif)

    // Either starts decoding afresh from the new source.
    void setDevice(CkuvDevice *device);
    CkuvDevice *device() const { return m_device; }
    void setFileName(const CkuvString &fileName);
    CkuvString fileName() const;

    bool canRead();
    static bool canRead(CkuvDevice *device);
    // The next frame. The result shares its pixels with the reader, which
    // draws the following frame into them: keep a copy() to hold a frame.
    bool read(CkuvImage *image);
    bool write(const CkuvImage &) { return false; }
    bool imageIsComing();

    int nextImageDelay() const { return m_nextDelay; }
    // -1 means endless.
    int loopCount() const { return m_loopCount - 1; }
    int imageCount() const { return 0; }
    int currentImageNumber() const { return m_frameNumber; }

    CkuvVariant option(ImageOption option);
    void setOption(ImageOption, const CkuvVariant &) {}
    bool supportsOption(ImageOption option) const { return option == Size || option == Animation; }

    CkuvByteArray name() const { return CkuvByteArray("gif"); }
    void setFormat(const CkuvByteArray &) { m_format = "gif"; }
    CkuvByteArray format() const { return m_format; }
    void setScaledSize(const CkuvSize &size) { m_scaledSize = size; }
    CkuvSize scaledSize() const { return m_scaledSize; }

private:
    void restart();
    // Reads more of the device into the buffer; false when nothing came.
    bool fill();
    // Opens the owned file on a descriptor of the file gate.
    bool openOwnedFile();
    void closeOwnedFile();

    CkuvGifFormat *m_decoder;
    CkuvDevice *m_device = nullptr;
    CkuvByteArray m_format;
    CkuvByteArray m_buffer;
    CkuvImage m_image;
    int m_nextDelay = 0;
    int m_loopCount = 0;
    CkuvSize m_screenSize;
    bool m_ownsDevice = false;
    // The owned file's name and the gate's descriptor it is open on (-1
    // while it is not).
    CkuvString m_fileName;
    int m_fd = -1;
    // The named file is not one to read (said once).
    bool m_refused = false;
    CkuvSize m_scaledSize;
    int m_frameNumber = -1;
};

} // namespace Zarvik
