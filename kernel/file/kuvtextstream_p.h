#pragma once
// The byte target of a text stream. Strings are read and written directly;
// every other target (byte array, stdio stream, later any device) sits
// behind this one seam.

#include "kernel/file/kuvtextstream.h"

namespace Zarvik {

class KUV_EXPORT CkuvTextStreamDevice {
public:
    virtual ~CkuvTextStreamDevice();
    // Bytes read (0 at the end), or -1 on an error.
    virtual long long read(char *data, long long maxSize) = 0;
    // Bytes written, or -1 on an error.
    virtual long long write(const char *data, long long size) = 0;
    virtual bool atEnd() const = 0;
    virtual bool seek(long long pos) = 0;
    virtual bool isTextModeEnabled() const { return false; }
    virtual void setTextModeEnabled(bool) {}
    // Pushes written bytes further (files); false when that failed.
    virtual bool flush() { return true; }
};

// Makes the stream read and write through device (owned when own is true),
// as setDevice does for a device.
KUV_EXPORT void kuvTextStreamSetDevice(CkuvTextStream &stream, CkuvTextStreamDevice *device, bool own);

} // namespace Zarvik
