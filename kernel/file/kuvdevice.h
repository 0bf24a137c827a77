/*
 * Splits byte-stream access into public read, write and peek calls that are not virtual and a set
 * of virtual functions that a concrete device overrides. readData and writeData are pure, so a
 * CkuvDevice cannot be created on its own, while readLineData has a base version. The open mode,
 * error text, read buffer and positions sit in CkuvDevicePrivate, which a derived device can
 * extend and hand in through the protected constructor.
 */
#pragma once
// Base of everything read and written as a byte stream: files, buffers,
// sockets and serial ports. Read-ahead, line reading, peeking and text mode
// live here; a device supplies readData, writeData and optionally
// readLineData.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvobject.h"

#include <string>

namespace KUV {
enum KUVOpenModeFlag {
    Closed = 0x00,
    ReadOnly = 0x01,
    // ReadWrite is ReadOnly and WriteOnly together (0x01 | 0x02 = 0x03), so testing one bit is
    // enough to learn about one direction.
    WriteOnly = 0x02,
    ReadWrite = 0x03,
    AppendMode = 0x04,
    TruncateMode = 0x08,
    TextMode = 0x10,
    NoBuffer = 0x20
};
KUV_DECLARE_OPERATORS_FOR_FLAGS(::Zarvik::CkuvFlags<KUVOpenModeFlag>)
} // namespace KUV

namespace Zarvik {

typedef CkuvFlags<KUV::KUVOpenModeFlag> KUVOpenMode;

class CkuvDevicePrivate;

class KUV_EXPORT CkuvDevice : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvDevice)

    explicit CkuvDevice(CkuvObject *parent = nullptr);
    ~CkuvDevice() override;

    virtual bool isSequential() const;
    virtual bool open(KUVOpenMode mode);
    virtual void close();
    virtual kint64 pos() const;
    virtual kint64 size() const;
    virtual bool seek(kint64 pos);
    virtual bool atEnd() const;
    virtual bool reset();
    virtual kint64 bytesAvailable() const;
    virtual kint64 bytesToWrite() const;
    virtual bool canReadLine() const;
    virtual bool waitForReadyRead(int msecs);
    virtual bool waitForBytesWritten(int msecs);

    KUVOpenMode openMode() const;
    void setTextModeEnable(bool enable);
    bool isTextModeEnable() const;
    bool isOpen() const;
    bool isReadable() const;
    bool isWritable() const;

    kint64 read(char *data, int maxSize);
    CkuvByteArray read(int maxSize);
    CkuvByteArray readAll();
    kint64 readLine(char *data, kint64 maxSize);
    CkuvByteArray readLine(kint64 maxSize = 0);
    kint64 write(const char *data, kint64 size);
    // Passes the array's own size, so zero bytes inside the data do not end the write early.
    kint64 write(const CkuvByteArray &data) { return write(data.constData(), data.size()); }
    kint64 peek(char *data, kint64 maxSize);
    CkuvByteArray peek(kint64 maxSize);
    bool getChar(char *c);
    bool putChar(char c);
    void ungetChar(char c);

    std::string errorString() const;

protected:
    CkuvDevice(CkuvDevicePrivate *dd, CkuvObject *parent);

    virtual kint64 readData(char *data, kint64 maxSize) = 0;
    virtual kint64 readLineData(char *data, kint64 maxSize);
    virtual kint64 writeData(const char *data, kint64 size) = 0;

    // Protected, so callers see the mode and the error text through the getters and only the
    // device classes set them.
    void setOpenMode(KUVOpenMode mode);
    void setErrorString(const std::string &text);
};

} // namespace Zarvik
