#pragma once
// A device over a byte array in memory: its own, or one the caller lends.
// Every write emits "bytesWritten(int64)" and "readyRead" at once.

#include "kernel/file/kuvdevice.h"
#include "kernel/text/kuvbytearray.h"

namespace Zarvik {

class CkuvBufferPrivate;

class KUV_EXPORT CkuvBuffer : public CkuvDevice {
public:
    KUV_DECLARE_PRIVATE(CkuvBuffer)

    explicit CkuvBuffer(CkuvObject *parent = nullptr);
    // array stays the caller's and must outlive the buffer's use of it.
    explicit CkuvBuffer(CkuvByteArray *array, CkuvObject *parent = nullptr);
    ~CkuvBuffer() override;

    CkuvByteArray &buffer();
    const CkuvByteArray &buffer() const;
    const CkuvByteArray &data() const;
    void setBuffer(CkuvByteArray *array);
    void setData(const CkuvByteArray &data);
    void setData(const char *data, int size) { setData(CkuvByteArray(data, size)); }

    bool open(KUVOpenMode mode) override;
    void close() override;
    kint64 size() const override;
    kint64 pos() const override;
    bool seek(kint64 pos) override;
    bool atEnd() const override;
    bool canReadLine() const override;

protected:
    kint64 readData(char *data, kint64 maxSize) override;
    kint64 writeData(const char *data, kint64 size) override;
};

} // namespace Zarvik
