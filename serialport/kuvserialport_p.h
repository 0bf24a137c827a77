#pragma once
// Private part of CkuvSerialPort: the only code that calls the terminal
// interface. Everything runs on the port's thread; the emitting flags only
// keep a signal from being emitted again while its slots run.

#include "kernel/file/kuvdevice_p.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvringbuffer_p.h"
#include "kernel/kuvsocketnotifier.h"
#include "serialport/kuvserialport.h"

#include <termios.h>

namespace Zarvik {

// One error as reported through CkuvSerialPortPrivate::setError. A null
// text takes the code's default text, where the code has one.
class KUV_EXPORT CkuvSerialPortErrorInfo {
public:
    explicit CkuvSerialPortErrorInfo(CkuvSerialPort::SerialPortError code = CkuvSerialPort::ErrorNone,
                                     const CkuvString &text = CkuvString());

    CkuvSerialPort::SerialPortError errorCode;
    CkuvString errorString;
};

class CkuvSerialPortPrivate;

// Watches the port's descriptor for one direction and drives the transfer.
class CkuvSerialNotifier : public CkuvSocketNotifier {
public:
    CkuvSerialNotifier(CkuvSerialPortPrivate *d, int descriptor, int type, CkuvObject *parent);

    // True while the notifier's event is being handled.
    bool serving;

protected:
    // An activation runs step on the port and is not announced as "activated".
    bool serve(CkuvEvent *e, bool (CkuvSerialPortPrivate::*step)());

    CkuvSerialPortPrivate *dptr;
};

// A readable descriptor reads once into the read buffer.
class ReadNotifier : public CkuvSerialNotifier {
public:
    ReadNotifier(CkuvSerialPortPrivate *d, int descriptor, CkuvObject *parent);
    bool event(CkuvEvent *e) override;
};

// A writable descriptor completes the block written before and starts the next.
class WriteNotifier : public CkuvSerialNotifier {
public:
    WriteNotifier(CkuvSerialPortPrivate *d, int descriptor, CkuvObject *parent);
    bool event(CkuvEvent *e) override;
};

class KUV_EXPORT CkuvSerialPortPrivate : public CkuvDevicePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSerialPort)

    enum { WriteBufferBlockSize = 16384, ReadChunkSize = 512 };

    CkuvSerialPortPrivate();
    ~CkuvSerialPortPrivate() override;

    // Opening, closing, line settings, modem lines, errors.
    bool open(KUVOpenMode mode);
    void close();
    bool getTermios(termios *tio);
    bool setTermios(const termios *tio);
    bool setDataBits(CkuvSerialPort::DataBits dataBits);
    bool setParity(CkuvSerialPort::Parity parity);
    bool setStopBits(CkuvSerialPort::StopBits stopBits);
    bool setFlowControl(CkuvSerialPort::FlowControl flowControl);
    bool setBaudRate();
    bool setBaudRate(int rate, CkuvSerialPort::Directions directions);
    bool setStandardBaudRate(int speedConstant, CkuvSerialPort::Directions directions);
    bool setCustomBaudRate(int rate, CkuvSerialPort::Directions directions);
    static int settingFromBaudRate(int rate);
    static CkuvList<int> standardBaudRates();

    CkuvSerialPort::PinoutSignals pinoutSignals();
    bool setDataTerminalReady(bool set);
    bool setRequestToSend(bool set);
    bool setBreakEnabled(bool set);
    bool sendBreak(int duration);
    bool clear(CkuvSerialPort::Directions directions);

    CkuvSerialPortErrorInfo getSystemError(int code = -1) const;
    void setError(const CkuvSerialPortErrorInfo &info);
    // For a system call's result: false after reporting errno when it is -1.
    bool succeeded(int result);
    // Reports ErrorNotOpen with the line on standard output.
    void reportNotOpen();

    kint64 readFromPort(char *data, kint64 maxSize);
    kint64 writeToPort(const char *data, kint64 size);

    // Notifiers, buffered transfer and waits.
    bool isReadNotificationEnabled() const;
    bool isWriteNotificationEnabled() const;
    void setReadNotificationEnabled(bool enable);
    void setWriteNotificationEnabled(bool enable);
    bool readNotification();
    // One read into the read buffer: 1 bytes read, 0 nothing there now,
    // -1 failed or no room.
    int readOnce();
    bool isHungUp() const;
    kint64 writeData(const char *data, kint64 size);
    bool startAsyncWrite();
    bool completeAsyncWrite();
    bool flush();
    bool waitForReadOrWrite(bool *selectForRead, bool *selectForWrite, bool checkRead, bool checkWrite, int msecs);
    bool waitForReadyRead(int msecs);
    bool waitForBytesWritten(int msecs);
    bool stillOpen();

    // Builds the settings of one line setting into tio.
    static void applyDataBits(termios *tio, CkuvSerialPort::DataBits dataBits);
    static void applyParity(termios *tio, CkuvSerialPort::Parity parity);
    static void applyStopBits(termios *tio, CkuvSerialPort::StopBits stopBits);
    static void applyFlowControl(termios *tio, CkuvSerialPort::FlowControl flowControl);

    kint64 readBufferLimit;
    CkuvRingBuffer writeBuffer;
    CkuvSerialPort::SerialPortError error;
    CkuvString systemLocation;
    int inputBaudRate;
    int outputBaudRate;
    CkuvSerialPort::DataBits dataBits;
    CkuvSerialPort::Parity parity;
    CkuvSerialPort::StopBits stopBits;
    CkuvSerialPort::FlowControl flowControl;
    bool restoreOnClose;
    bool breakEnabled;
    termios savedTermios;
    int descriptor;
    ReadNotifier *readNotifier;
    WriteNotifier *writeNotifier;
    bool readyReadEmitting;
    bool bytesWrittenEmitting;
    kint64 pendingBytesWritten;
    bool writeInProgress;
};

} // namespace Zarvik
