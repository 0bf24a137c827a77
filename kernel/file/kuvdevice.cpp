/*
 * Gives subclasses byte, block and line access on top of their readData and writeData. For
 * random-access devices it tracks two positions: logicalPos is where the caller stands, mediumPos
 * where the medium stands, often further on because readBuffer holds read-ahead. Reads drain
 * readBuffer first; before the medium is touched, the virtual seek is called if the two positions
 * differ. Text mode drops carriage returns on reading, while logicalPos still counts them.
 */
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvdevice_p.h"

#include <cstring>

namespace Zarvik {

namespace {
const int SCRATCH = 4096;

// Removes every CR from data[from, end); returns how many were removed.
int dropCarriageReturns(char *data, kint64 from, kint64 end)
{
    // Compacts in place: out never passes in, so no byte is overwritten before it is read.
    // "a\r\nb" becomes "a\nb" with result 1, and the caller must shorten its own length.
    char *out = data + from;
    int removed = 0;
    for (char *in = data + from; in < data + end; ++in) {
        if (*in == '\r')
            ++removed;
        else
            *out++ = *in;
    }
    return removed;
}
} // namespace

CkuvDevicePrivate::CkuvDevicePrivate()
    : openModeFlags(KUV::Closed),
      errorText("Unknown error"),
      readBuffer(READ_AHEAD),
      logicalPos(0),
      mediumPos(0),
      lineDataFromBase(false),
      accessKind(Undecided)
{
}

CkuvDevicePrivate::~CkuvDevicePrivate() {}

bool CkuvDevicePrivate::putCharHelper(char c)
{
    return mm_func()->write(&c, 1) == 1;
}

// Works block by block, since the read-ahead need not lie in one piece. Null data discards the
// bytes. The result is below n when the read-ahead runs dry, and moving logicalPos is left to the
// caller.
kint64 CkuvDevicePrivate::takeFromBuffer(char *data, kint64 n)
{
    kint64 done = 0;
    while (done < n && !readBuffer.empty()) {
        const int block = readBuffer.nextDataBlockSize();
        const int step = int(std::min<kint64>(block, n - done));
        if (data)
            std::memcpy(data + done, readBuffer.readPointer(), size_t(step));
        readBuffer.free(step);
        done += step;
    }
    return done;
}

CkuvDevice::CkuvDevice(CkuvObject *parent) : CkuvDevice(new CkuvDevicePrivate, parent) {}

CkuvDevice::CkuvDevice(CkuvDevicePrivate *dd, CkuvObject *parent) : CkuvObject(dd, parent)
{
    m_className = "CkuvDevice";
    storeherits("CkuvDevice");
}

CkuvDevice::~CkuvDevice() {}

bool CkuvDevice::isSequential() const { return false; }

bool CkuvDevice::open(KUVOpenMode mode)
{
    KUV_D(CkuvDevice);
    d->openModeFlags = mode;
    d->logicalPos = (mode & KUV::AppendMode) ? size() : 0;
    d->accessKind = CkuvDevicePrivate::Undecided;
    return true;
}

void CkuvDevice::close()
{
    KUV_D(CkuvDevice);
    if (d->openModeFlags == KUV::Closed)
        return;
    // Emitted while the mode flags are still set, so slots see an open device; the check above
    // keeps a second close() silent.
    transmit<void>("aboutToClose()");
    d->openModeFlags = KUV::Closed;
    d->errorText.clear();
    d->logicalPos = 0;
    d->readBuffer.clear();
}

kint64 CkuvDevice::pos() const { return d_func()->logicalPos; }

kint64 CkuvDevice::size() const { return d_func()->isSequential() ? bytesAvailable() : 0; }

// Moves only the bookkeeping and the read-ahead. An override has to move the medium itself, as
// CkuvBuffer::seek does with ioIndex.
bool CkuvDevice::seek(kint64 pos)
{
    KUV_D(CkuvDevice);
    if (d->openModeFlags == KUV::Closed) {
        kuvDebug("CkuvDevice::seek: The device is not open");
        return false;
    }
    if (pos < 0) {
        kuvDebug("CkuvDevice::seek: Invalid pos: %lld", pos);
        return false;
    }
    kint64 offset = pos - d->logicalPos;
    if (!d->isSequential()) {
        d->logicalPos = pos;
        d->mediumPos = pos;
    }
    // Bytes already taken are gone from the read-ahead, so a backward seek drops all of it. A
    // forward one keeps what lies beyond the target: with 96 bytes held at position 4, seek(10)
    // drops 6 and keeps 90.
    if (offset < 0) {
        d->readBuffer.clear();
    } else {
        while (offset > 0 && !d->readBuffer.empty()) {
            const kint64 step = std::min<kint64>(offset, 0x7FFFFFFF);
            const kint64 dropped = d->takeFromBuffer(nullptr, step);
            offset -= step;
            if (dropped < step)
                break;
        }
    }
    return true;
}

bool CkuvDevice::atEnd() const
{
    const CkuvDevicePrivate *d = d_func();
    if (d->openModeFlags == KUV::Closed)
        return true;
    if (!d->readBuffer.empty())
        return false;
    return bytesAvailable() == 0;
}

bool CkuvDevice::reset() { return seek(0); }

kint64 CkuvDevice::bytesAvailable() const
{
    const CkuvDevicePrivate *d = d_func();
    if (d->isSequential())
        return d->readBuffer.size();
    // Read-ahead is already part of this difference: size 100 and position 4 give 96, however much
    // is buffered. A position past the end gives 0.
    const kint64 n = size() - d->logicalPos;
    return n < 0 ? 0 : n;
}

kint64 CkuvDevice::bytesToWrite() const { return 0; }

bool CkuvDevice::canReadLine() const { return d_func()->readBuffer.canReadLine(); }

bool CkuvDevice::waitForReadyRead(int) { return false; }

bool CkuvDevice::waitForBytesWritten(int) { return false; }

KUVOpenMode CkuvDevice::openMode() const { return d_func()->openModeFlags; }

void CkuvDevice::setOpenMode(KUVOpenMode mode)
{
    KUV_D(CkuvDevice);
    d->openModeFlags = mode;
    d->accessKind = CkuvDevicePrivate::Undecided;
}

void CkuvDevice::setTextModeEnable(bool enable)
{
    KUV_D(CkuvDevice);
    if (enable)
        d->openModeFlags |= KUV::TextMode;
    else
        d->openModeFlags &= ~int(KUV::TextMode);
}

bool CkuvDevice::isTextModeEnable() const { return (d_func()->openModeFlags & KUV::TextMode) != 0; }
bool CkuvDevice::isOpen() const { return d_func()->openModeFlags != KUV::Closed; }
bool CkuvDevice::isReadable() const { return (d_func()->openModeFlags & KUV::ReadOnly) != 0; }
bool CkuvDevice::isWritable() const { return (d_func()->openModeFlags & KUV::WriteOnly) != 0; }

kint64 CkuvDevice::read(char *data, int maxSize)
{
    KUV_D(CkuvDevice);
    if (!isReadable() || maxSize < 0)
        return -1;
    const bool sequential = d->isSequential();
    const bool textMode = isTextModeEnable();

    if (maxSize == 1) {
        const int c = d->readBuffer.getChar();
        if (c != -1) {
            // The carriage return goes back so that the loop below drops it and fetches a
            // following byte instead.
            if (c == '\r' && textMode) {
                d->readBuffer.ungetChar(char(c));
            } else {
                if (data)
                    *data = char(c);
                if (!sequential)
                    ++d->logicalPos;
                return 1;
            }
        }
    }

    kint64 readSoFar = 0;
    for (;;) {
        kint64 chunk = 0;
        bool more = false;
        bool direct = true;
        if (!d->readBuffer.empty()) {
            chunk = d->takeFromBuffer(data + readSoFar, maxSize - readSoFar);
            direct = false;
        } else if (maxSize < CkuvDevicePrivate::READ_AHEAD && !(d->openModeFlags & KUV::NoBuffer)) {
            // The whole block is reserved first and its unfilled part chopped after the read, so a
            // short or failed read leaves no stray bytes. Seeking to logicalPos is an offset of 0
            // in CkuvDevice::seek, which therefore does not eat the reserved space.
            char *space = d->readBuffer.reserve(CkuvDevicePrivate::READ_AHEAD);
            if (!sequential && d->logicalPos != d->mediumPos && !seek(d->logicalPos)) {
                d->readBuffer.chop(CkuvDevicePrivate::READ_AHEAD);
                return -1;
            }
            const kint64 got = readData(space, CkuvDevicePrivate::READ_AHEAD);
            if (got < 0) {
                d->readBuffer.chop(CkuvDevicePrivate::READ_AHEAD);
            } else {
                d->readBuffer.chop(int(CkuvDevicePrivate::READ_AHEAD - got));
                if (got > 0) {
                    if (!sequential)
                        d->mediumPos += got;
                    chunk = d->takeFromBuffer(data + readSoFar, maxSize - readSoFar);
                    direct = false;
                }
            }
        }
        if (!direct) {
            readSoFar += chunk;
            if (!sequential)
                d->logicalPos += chunk;
        }
        bool done = false;
        // The read-ahead may cover only part of the request: with 20 bytes held and 50 wanted, the
        // other 30 go straight into data. The positions can still differ here after a write or
        // seek that left read-ahead in place.
        if (readSoFar < maxSize) {
            if (!sequential && d->logicalPos != d->mediumPos && !seek(d->logicalPos))
                return -1;
            const kint64 wanted = maxSize - readSoFar;
            const kint64 got = readData(data + readSoFar, wanted);
            // An error is reported only if nothing was read; otherwise the bytes so far are
            // returned.
            if (got == -1 && readSoFar == 0)
                return -1;
            if (got <= 0) {
                done = true;
            } else {
                chunk += got;
                readSoFar += got;
                if (!sequential) {
                    d->logicalPos += got;
                    d->mediumPos += got;
                }
                more = got == wanted;
            }
        } else {
            done = true;
        }
        if (done) {
            if (readSoFar == 0)
                return 0;
            more = false;
        }
        if (textMode) {
            // Only this pass's bytes are searched, as earlier ones are already stripped. A removal
            // leaves room, so the loop runs again: for "a\r\nbc" and maxSize 4 the first pass
            // leaves "a\nb" and the second adds "c". Thus a short count means the medium gave
            // less, which readAll relies on.
            const kint64 start = readSoFar - chunk;
            const void *cr = std::memchr(data + start, '\r', size_t(chunk));
            if (!cr)
                return readSoFar;
            const int removed = dropCarriageReturns(data, static_cast<const char *>(cr) - data, readSoFar);
            readSoFar -= removed;
            more = removed > 0;
        }
        if (!more)
            return readSoFar;
    }
}

CkuvByteArray CkuvDevice::read(int maxSize)
{
    CkuvByteArray result;
    if (maxSize < 0)
        return result;
    char scratch[SCRATCH];
    int total = 0;
    while (total < maxSize) {
        const kint64 got = read(scratch, std::min(maxSize - total, SCRATCH));
        if (got < 1)
            break;
        result.append(scratch, int(got));
        total += int(got);
        if (bytesAvailable() < 1)
            break;
    }
    return result;
}

CkuvByteArray CkuvDevice::readAll()
{
    KUV_D(CkuvDevice);
    CkuvByteArray result;
    auto failedGrowth = [](CkuvDevice *device) {
        device->setErrorString("CkuvDevice::readAll: out of memory");
        return CkuvByteArray();
    };
    // With a known length one read is enough; text mode may return fewer bytes, so the array is
    // cut to the count. Sequential devices and those whose size() is 0 are read in steps below.
    if (!d->isSequential() && size() != 0) {
        const kint64 avail = bytesAvailable();
        if (avail > 0x7FFFFFFF)
            return result;
        result.resize(int(avail));
        if (result.size() != int(avail))
            return failedGrowth(this);
        const kint64 got = read(result.data(), int(avail));
        result.resize(got < 0 ? 0 : int(got));
        return result;
    }
    int total = 0;
    for (;;) {
        // Past what one array can hold the growth fails: so does the read.
        if (total > 0x7FFFFFFF - 2 * SCRATCH)
            return failedGrowth(this);
        result.resize(total + SCRATCH);
        if (result.size() != total + SCRATCH)
            return failedGrowth(this);
        const kint64 got = read(result.data() + total, SCRATCH);
        // A short count ends the reading: with 8192 bytes gathered, a last read of 100 leaves
        // 8292.
        if (got != SCRATCH) {
            result.resize(total + (got < 0 ? 0 : int(got)));
            return result;
        }
        total += SCRATCH;
    }
}

kint64 CkuvDevice::readLineData(char *data, kint64 maxSize)
{
    KUV_D(CkuvDevice);
    // read() below moves logicalPos itself; the flag stops readLine from adding the same bytes
    // again.
    d->lineDataFromBase = true;
    kint64 stored = 0;
    kint64 last = 0;
    bool readAny = false;
    while (stored < maxSize) {
        char c;
        last = read(&c, 1);
        readAny = true;
        if (last != 1)
            break;
        data[stored++] = c;
        if (c == '\n')
            break;
    }
    if (stored > 0)
        return stored;
    // With nothing stored, a sequential device passes on the 0 or -1 of read(), while a
    // random-access one gives -1.
    if (d->isSequential())
        return readAny ? last : 0;
    return -1;
}

kint64 CkuvDevice::readLine(char *data, kint64 maxSize)
{
    KUV_D(CkuvDevice);
    if (maxSize < 2)
        return -1;
    const bool sequential = d->isSequential();
    const bool textMode = isTextModeEnable();
    kint64 readSoFar = 0;
    if (!d->readBuffer.empty()) {
        const int limit = int(std::min<kint64>(maxSize - 1, 0x7FFFFFFF));
        const int got = d->readBuffer.readLine(data, limit);
        readSoFar = got > 0 ? got : 0;
        if (!sequential)
            d->logicalPos += readSoFar;
        if (readSoFar > 0 && data[readSoFar - 1] == '\n') {
            // For "ab\r\n" the newline replaces the carriage return and the length is 3, though
            // logicalPos has advanced by all 4.
            if (textMode && readSoFar >= 2 && data[readSoFar - 2] == '\r') {
                data[readSoFar - 2] = '\n';
                --readSoFar;
            }
            data[readSoFar] = '\0';
            return readSoFar;
        }
    }
    if (!sequential && d->logicalPos != d->mediumPos && !seek(d->logicalPos))
        return -1;
    d->lineDataFromBase = false;
    const kint64 got = readLineData(data + readSoFar, maxSize - 1 - readSoFar);
    if (got < 0) {
        data[readSoFar] = '\0';
        return readSoFar > 0 ? readSoFar : -1;
    }
    kint64 total = readSoFar + got;
    // A readLineData override may have moved the medium by its own means. logicalPos is advanced
    // for it, and mediumPos becomes -1, matching no real position, so the next access to the
    // medium seeks first.
    if (!d->lineDataFromBase && !sequential) {
        d->logicalPos += got;
        d->mediumPos = -1;
    }
    data[total] = '\0';
    // Tested on the joined line, because the carriage return may come from the read-ahead and the
    // newline from readLineData.
    if (textMode && total >= 2 && data[total - 1] == '\n' && data[total - 2] == '\r') {
        data[total - 2] = '\n';
        data[total - 1] = '\0';
        --total;
    }
    return total;
}

CkuvByteArray CkuvDevice::readLine(kint64 maxSize)
{
    CkuvByteArray result;
    if (maxSize < 0)
        return result;
    const int step = maxSize == 0 ? SCRATCH : int(std::min<kint64>(maxSize, SCRATCH));
    kint64 total = 0;
    for (;;) {
        result.resize(int(result.size() + step));
        const kint64 got = readLine(result.data() + total, result.size() - total);
        if (got <= 0) {
            if (got == -1 && total == 0)
                return CkuvByteArray();
            result.resize(int(total));
            return result;
        }
        total += got;
        // One byte is kept for the closing zero. With maxSize 0 the first round fits 4095 bytes in
        // 4096; if no newline came, the array grows to 8192 and reading resumes at 4095, over that
        // zero.
        const bool full = total + 1 == result.size();
        if (!(full && result.constData()[total - 1] != '\n' && (maxSize == 0 || total < maxSize)))
            break;
    }
    result.resize(int(total));
    return result;
}

kint64 CkuvDevice::write(const char *data, kint64 size)
{
    KUV_D(CkuvDevice);
    if (!isWritable() || size < 0)
        return -1;
    const bool sequential = d->isSequential();
    // After a read-ahead the medium stands past logicalPos; without this seek the bytes would land
    // too far on.
    if (!sequential && d->logicalPos != d->mediumPos && !seek(d->logicalPos))
        return -1;
    const kint64 written = writeData(data, size);
    if (written <= 0 || sequential)
        return written;
    d->logicalPos += written;
    d->mediumPos += written;
    // The front of the read-ahead was just overwritten on the medium and is stale: with 96 bytes
    // held at position 4, writing 10 leaves 86, starting at 14.
    d->takeFromBuffer(nullptr, written);
    return written;
}

kint64 CkuvDevice::peek(char *data, kint64 maxSize)
{
    const kint64 got = read(data, int(std::min<kint64>(maxSize, 0x7FFFFFFF)));
    // Last byte first, so that the first one ends up in front again. After a failed read got is -1
    // and nothing is put back.
    for (kint64 i = got - 1; i >= 0; --i)
        ungetChar(data[i]);
    return got;
}

CkuvByteArray CkuvDevice::peek(kint64 maxSize)
{
    const CkuvByteArray bytes = read(int(std::min<kint64>(maxSize, 0x7FFFFFFF)));
    for (int i = bytes.size() - 1; i >= 0; --i)
        ungetChar(bytes.constData()[i]);
    return bytes;
}

bool CkuvDevice::getChar(char *c)
{
    KUV_D(CkuvDevice);
    if (!isReadable()) {
        kuvDebug(isOpen() ? "CkuvDevice::getChar: WriteOnly device" : "CkuvDevice::getChar: Closed device");
        return false;
    }
    const int b = d->readBuffer.getChar();
    if (b != -1) {
        // As in read(), which is called below to skip the carriage return. That path moves
        // logicalPos itself, so it is raised here only for a byte taken directly.
        if (b == '\r' && isTextModeEnable()) {
            d->readBuffer.ungetChar(char(b));
        } else {
            if (c)
                *c = char(b);
            if (!d->isSequential())
                ++d->logicalPos;
            return true;
        }
    }
    char byte;
    if (read(&byte, 1) != 1)
        return false;
    if (c)
        *c = byte;
    return true;
}

bool CkuvDevice::putChar(char c) { return d_func()->putCharHelper(c); }

void CkuvDevice::ungetChar(char c)
{
    KUV_D(CkuvDevice);
    if (!isReadable())
        return;
    // The byte goes in front of the read-ahead and the medium stays untouched, so it need not be
    // the byte last read.
    d->readBuffer.ungetChar(c);
    if (!d->isSequential())
        --d->logicalPos;
}

std::string CkuvDevice::errorString() const { return d_func()->errorText; }

void CkuvDevice::setErrorString(const std::string &text) { d_func()->errorText = text; }

} // namespace Zarvik
