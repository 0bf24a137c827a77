#pragma once
// A serial line as a sequential device. Reading and writing never block:
// the read notifier fills the read buffer and transmits "readyRead()", the
// write notifier drains the write buffer and transmits "bytesWritten(int64)",
// both on the event loop of the port's thread. Line settings may be changed
// before or after opening; the stored values are applied at every open.

#include "kernel/file/kuvdevice.h"
#include "kernel/kuvflags.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvSerialPortInfo;
class CkuvSerialPortPrivate;

class KUV_EXPORT CkuvSerialPort : public CkuvDevice {
public:
    KUV_DECLARE_PRIVATE(CkuvSerialPort)

    enum Direction { DirectionInput = 1, DirectionOutput = 2, DirectionAll = DirectionInput | DirectionOutput };
    typedef CkuvFlags<Direction> Directions;

    // The line settings hold any int: the terminal rules give every unknown
    // value a meaning.
    enum DataBits : int { Data5 = 5, Data6 = 6, Data7 = 7, Data8 = 8 };
    enum Parity : int { ParityNone = 0, ParityEven = 2, ParityOdd = 3, ParitySpace = 4, ParityMark = 5 };
    enum StopBits : int { StopBitsOne = 1, StopBitsTwo = 2 };
    enum FlowControl : int { FlowNone = 0, FlowHardware = 1, FlowSoftware = 2 };

    enum PinoutSignal {
        PinNoSignal = 0x00,
        PinDataTerminalReady = 0x04,
        PinDataCarrierDetect = 0x08,
        PinDataSetReady = 0x10,
        PinRingIndicator = 0x20,
        PinRequestToSend = 0x40,
        PinClearToSend = 0x80,
        PinSecondaryTransmittedData = 0x100,
        PinSecondaryReceivedData = 0x200
    };
    typedef CkuvFlags<PinoutSignal> PinoutSignals;

    // The numbers are fixed; 4, 5 and 6 are not produced.
    enum SerialPortError {
        ErrorNone = 0,
        ErrorDeviceNotFound = 1,
        ErrorPermission = 2,
        ErrorOpen = 3,
        ErrorWrite = 7,
        ErrorRead = 8,
        ErrorResource = 9,
        ErrorUnsupportedOperation = 10,
        ErrorUnknown = 11,
        ErrorTimeout = 12,
        ErrorNotOpen = 13
    };

    explicit CkuvSerialPort(CkuvObject *parent = nullptr);
    explicit CkuvSerialPort(const CkuvString &name, CkuvObject *parent = nullptr);
    explicit CkuvSerialPort(const CkuvSerialPortInfo &info, CkuvObject *parent = nullptr);
    ~CkuvSerialPort() override;

    // A new name or port takes effect at the next open.
    void setPortName(const CkuvString &name);
    CkuvString portName() const;
    void setPort(const CkuvSerialPortInfo &info);
    // The descriptor of the open device, -1 while closed.
    int handle() const;

    bool setBaudRate(int rate, Directions directions = DirectionAll);
    // For DirectionAll: the common rate, or -1 when the two directions differ.
    int baudRate(Directions directions = DirectionAll) const;
    bool setDataBits(DataBits dataBits);
    DataBits dataBits() const;
    bool setParity(Parity parity);
    Parity parity() const;
    bool setStopBits(StopBits stopBits);
    StopBits stopBits() const;
    bool setFlowControl(FlowControl flowControl);
    FlowControl flowControl() const;

    // Most bytes the read buffer may hold; 0 means no limit.
    void setReadBufferSize(kint64 size);
    kint64 readBufferSize() const;

    PinoutSignals pinoutSignals();
    bool isDataTerminalReady();
    bool setDataTerminalReady(bool set);
    bool isRequestToSend();
    bool setRequestToSend(bool set);
    bool isBreakEnabled() const;
    bool setBreakEnabled(bool set = true);

    // Discards what is buffered and queued in the given directions.
    bool clear(Directions directions = DirectionAll);
    // Hands the next queued block to the system without waiting.
    bool flush();

    SerialPortError error() const;
    void clearError();

    bool isSequential() const override;
    bool open(KUVOpenMode mode) override;
    void close() override;
    bool atEnd() const override;
    kint64 bytesAvailable() const override;
    kint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForReadyRead(int msecs = 30000) override;
    bool waitForBytesWritten(int msecs = 30000) override;

protected:
    kint64 readData(char *data, kint64 maxSize) override;
    kint64 readLineData(char *data, kint64 maxSize) override;
    kint64 writeData(const char *data, kint64 size) override;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvSerialPort::Directions)
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvSerialPort::PinoutSignals)

} // namespace Zarvik
