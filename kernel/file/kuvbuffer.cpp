/*
 * Serves a byte array in memory as a device, either the private part's own array or one lent by
 * the caller. buf points at the array in use, and reads, writes and seeks work on it at ioIndex.
 * The base class reaches it through readData and writeData but keeps its own position and
 * read-ahead, so seek must update both sides. setBuffer and setData act only while the device is
 * closed.
 */
#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvdevice_p.h"

#include <cstring>

namespace Zarvik {

class CkuvBufferPrivate : public CkuvDevicePrivate {
public:
    // Only the address of defaultBuf is taken; that member is declared after buf and is not
    // constructed yet.
    CkuvBufferPrivate() : signalsPending(false), writtenSinceSignal(0), ioIndex(0), buf(&defaultBuf) {}
    ~CkuvBufferPrivate() override {}

    bool signalsPending;
    kint64 writtenSinceSignal;
    kint64 ioIndex;
    CkuvByteArray *buf;
    CkuvByteArray defaultBuf;
};

CkuvBuffer::CkuvBuffer(CkuvObject *parent) : CkuvDevice(new CkuvBufferPrivate, parent)
{
    m_className = "CkuvBuffer";
    storeherits("CkuvBuffer");
}

CkuvBuffer::CkuvBuffer(CkuvByteArray *array, CkuvObject *parent) : CkuvBuffer(parent)
{
    if (array)
        d_func()->buf = array;
}

CkuvBuffer::~CkuvBuffer() {}

CkuvByteArray &CkuvBuffer::buffer() { return *d_func()->buf; }
const CkuvByteArray &CkuvBuffer::buffer() const { return *d_func()->buf; }
const CkuvByteArray &CkuvBuffer::data() const { return *d_func()->buf; }

void CkuvBuffer::setBuffer(CkuvByteArray *array)
{
    KUV_D(CkuvBuffer);
    if (isOpen()) {
        kuvDebug("CkuvBuffer::setBuffer: Buffer is open");
        return;
    }
    // Null switches back to the own array, which is emptied in either case.
    d->buf = array ? array : &d->defaultBuf;
    d->defaultBuf.clear();
}

void CkuvBuffer::setData(const CkuvByteArray &data)
{
    if (isOpen()) {
        kuvDebug("CkuvBuffer::setData: Buffer is open");
        return;
    }
    *d_func()->buf = data;
}

bool CkuvBuffer::open(KUVOpenMode mode)
{
    KUV_D(CkuvBuffer);
    if (mode & KUV::AppendMode)
        mode |= KUV::WriteOnly;
    if (!(mode & KUV::ReadWrite)) {
        kuvDebug("CkuvFile::open: File access not specified");
        return false;
    }
    setOpenMode(mode);
    if (mode & KUV::TruncateMode)
        d->buf->resize(0);
    d->ioIndex = (mode & KUV::AppendMode) ? d->buf->size() : 0;
    return true;
}

void CkuvBuffer::close()
{
    // The base class emits aboutToClose() before anything is reset, so slots still find ioIndex in
    // place.
    CkuvDevice::close();
    d_func()->ioIndex = -1;
}

kint64 CkuvBuffer::size() const { return d_func()->buf->size(); }

kint64 CkuvBuffer::pos() const { return isOpen() ? d_func()->ioIndex : 0; }

bool CkuvBuffer::seek(kint64 pos)
{
    KUV_D(CkuvBuffer);
    if (!isOpen()) {
        kuvDebug("CkuvBuffer::seek: Device is not open");
        return false;
    }
    // pos may equal the size: with 10 bytes, 10 is accepted and 11 refused.
    if (pos < 0 || pos > d->buf->size()) {
        kuvDebug("CkuvBuffer::seek: Index %lld out of range\n", pos);
        return false;
    }
    if (!CkuvDevice::seek(pos))
        return false;
    d->ioIndex = pos;
    return true;
}

bool CkuvBuffer::atEnd() const
{
    if (!isOpen()) {
        kuvDebug("CkuvBuffer::atEnd: Device is not open");
        return false;
    }
    const CkuvBufferPrivate *d = d_func();
    return d->ioIndex == d->buf->size();
}

bool CkuvBuffer::canReadLine() const
{
    const CkuvBufferPrivate *d = d_func();
    if (!isOpen() || d->ioIndex < 0 || d->ioIndex >= d->buf->size())
        return false;
    return std::memchr(d->buf->constData() + d->ioIndex, '\n', size_t(d->buf->size() - d->ioIndex)) != nullptr;
}

kint64 CkuvBuffer::readData(char *data, kint64 maxSize)
{
    KUV_D(CkuvBuffer);
    const kint64 size = d->buf->size();
    // At 8 of 10 bytes a request for 5 is cut to 2; at the end the result is 0, not -1.
    if (d->ioIndex + maxSize > size) {
        if (d->ioIndex >= size)
            return 0;
        maxSize = size - d->ioIndex;
    }
    std::memcpy(data, d->buf->constData() + d->ioIndex, size_t(maxSize));
    d->ioIndex += maxSize;
    return maxSize;
}

kint64 CkuvBuffer::writeData(const char *data, kint64 size)
{
    KUV_D(CkuvBuffer);
    const kint64 end = d->ioIndex + size;
    // Only the part past the end grows the array: 5 bytes at 8 of 10 give end 13. Both failures
    // return before ioIndex moves.
    if (end > d->buf->size()) {
        if (end > 0x7FFFFFFF) {
            kuvDebug("CkuvBuffer::writeData: Memory allocation error");
            return -1;
        }
        d->buf->resize(int(end));
        if (d->buf->size() != end) {
            kuvDebug("CkuvBuffer::writeData: Memory allocation error");
            return -1;
        }
    }
    std::memcpy(d->buf->data() + d->ioIndex, data, size_t(size));
    d->ioIndex = end;
    d->writtenSinceSignal += size;
    // A slot may write again from inside these signals. The nested write only adds to
    // writtenSinceSignal, which stops endless recursion, and its bytes wait for a later signal:
    // after an outer write of 5 and a nested one of 3, 3 remain, and a next write of 4 reports 7.
    if (!d->signalsPending) {
        d->signalsPending = true;
        const kint64 written = d->writtenSinceSignal;
        transmit<void, kint64>(written, "bytesWritten(int64)");
        d->writtenSinceSignal -= written;
        transmit<void>("readyRead()");
        d->signalsPending = false;
    }
    return size;
}

} // namespace Zarvik
