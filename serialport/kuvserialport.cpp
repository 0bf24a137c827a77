/*
 * Checks calls on a serial port, keeps its line settings and announces their changes, leaving the
 * terminal calls to the private object. A setting made while closed is just stored; on an open
 * port it is applied first, and a refusal leaves the stored value as it was and announces no
 * change. Errors found here go through setError, which records them and transmits the error
 * signal. Opening prepares the device before the base class, so a failure there ends the call with
 * the base class never opened.
 */
#include "serialport/kuvserialport.h"

#include "serialport/kuvserialport_p.h"
#include "serialport/kuvserialportinfo.h"
#include "serialport/kuvserialportinfo_p.h"

namespace Zarvik {

namespace {
// Append, truncate, text and unbuffered make no sense on a line.
const int unsupportedModes = KUV::AppendMode | KUV::TruncateMode | KUV::TextMode | KUV::NoBuffer;

// Codes missing from the switch, such as ErrorPermission or ErrorUnsupportedOperation, yield null,
// and the error info then keeps its null text.
const char *defaultErrorText(CkuvSerialPort::SerialPortError code)
{
    switch (code) {
    case CkuvSerialPort::ErrorNone:
        return "No error";
    case CkuvSerialPort::ErrorOpen:
        return "Device is already open";
    case CkuvSerialPort::ErrorWrite:
        return "Error writing to device";
    case CkuvSerialPort::ErrorRead:
        return "Error reading from device";
    case CkuvSerialPort::ErrorResource:
        return "Device disappeared from the system";
    case CkuvSerialPort::ErrorTimeout:
        return "Operation timed out";
    case CkuvSerialPort::ErrorNotOpen:
        return "Device is not open";
    default:
        return nullptr;
    }
}
} // namespace

CkuvSerialPortErrorInfo::CkuvSerialPortErrorInfo(CkuvSerialPort::SerialPortError code, const CkuvString &text)
    : errorCode(code), errorString(text)
{
    if (errorString.isNull()) {
        if (const char *fallback = defaultErrorText(code))
            errorString = CkuvString::fromLatin1(fallback);
    }
}

// The code and text are stored before the signal goes out, so a slot that calls error() sees the
// new value. Clearing passes through here too and transmits ErrorNone.
void CkuvSerialPortPrivate::setError(const CkuvSerialPortErrorInfo &info)
{
    KUV_M(CkuvSerialPort);
    error = info.errorCode;
    const CkuvByteArray text = info.errorString.toAscii();
    m->setErrorString(std::string(text.constData(), size_t(text.size())));
    m->transmit<void, CkuvSerialPort::SerialPortError>(error, "error(CkuvSerialPort::SerialPortError)");
}

void CkuvSerialPortPrivate::reportNotOpen()
{
    setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorNotOpen));
    kuvDebug("serialport: device not open");
}

CkuvSerialPort::CkuvSerialPort(CkuvObject *parent) : CkuvDevice(new CkuvSerialPortPrivate, parent)
{
    m_className = "CkuvSerialPort";
    storeherits("CkuvSerialPort");
}

CkuvSerialPort::CkuvSerialPort(const CkuvString &name, CkuvObject *parent) : CkuvSerialPort(parent)
{
    setPortName(name);
}

CkuvSerialPort::CkuvSerialPort(const CkuvSerialPortInfo &info, CkuvObject *parent) : CkuvSerialPort(parent)
{
    setPort(info);
}

CkuvSerialPort::~CkuvSerialPort()
{
    // The check matters because close() on a closed port reports ErrorNotOpen.
    if (isOpen())
        close();
}

void CkuvSerialPort::setPortName(const CkuvString &name)
{
    d_func()->systemLocation = CkuvSerialPortInfoPrivate::portNameToSystemLocation(name);
}

CkuvString CkuvSerialPort::portName() const
{
    return CkuvSerialPortInfoPrivate::portNameFromSystemLocation(d_func()->systemLocation);
}

void CkuvSerialPort::setPort(const CkuvSerialPortInfo &info) { d_func()->systemLocation = info.systemLocation(); }

int CkuvSerialPort::handle() const { return d_func()->descriptor; }

bool CkuvSerialPort::setBaudRate(int rate, Directions directions)
{
    KUV_D(CkuvSerialPort);
    if (isOpen() && !d->setBaudRate(rate, directions))
        return false;
    // Each direction that already had this rate is dropped from the flags, so the signal names
    // just the real changes. With input 9600 and output 115200, setting 115200 for both stores the
    // input rate, clears the output flag and announces DirectionInput.
    if (directions & DirectionInput) {
        if (rate == d->inputBaudRate)
            directions &= ~int(DirectionInput);
        else
            d->inputBaudRate = rate;
    }
    if (directions & DirectionOutput) {
        if (rate == d->outputBaudRate)
            directions &= ~int(DirectionOutput);
        else
            d->outputBaudRate = rate;
    }
    if (directions & DirectionAll)
        transmit<void, int, Directions>(rate, directions, "baudRateChanged(int,CkuvSerialPort::Directions)");
    return true;
}

int CkuvSerialPort::baudRate(Directions directions) const
{
    const CkuvSerialPortPrivate *d = d_func();
    if ((directions & DirectionAll) == DirectionAll)
        return d->inputBaudRate == d->outputBaudRate ? d->inputBaudRate : -1;
    // A lone DirectionOutput lands here, and so does an empty set, which also answers the output
    // rate.
    return (directions & DirectionInput) ? d->inputBaudRate : d->outputBaudRate;
}

namespace {
// The rule shared by the four line setters: apply while open, then store
// and announce a change.
template <typename T, typename Apply>
bool changeSetting(CkuvSerialPort *port, bool open, T &stored, T value, Apply apply, const char *signal)
{
    // While closed, apply is skipped and any value is accepted; the device first judges it at the
    // next open.
    if (open && !apply(value))
        return false;
    // Setting the same value again still reaches an open device but is not announced. The new
    // value is stored before the signal, so a slot reading the getter sees it.
    if (stored != value) {
        stored = value;
        port->transmit<void, T>(value, signal);
    }
    return true;
}
} // namespace

bool CkuvSerialPort::setDataBits(DataBits dataBits)
{
    KUV_D(CkuvSerialPort);
    return changeSetting(this, isOpen(), d->dataBits, dataBits, [d](DataBits v) { return d->setDataBits(v); },
                         "dataBitsChanged(CkuvSerialPort::DataBits)");
}

CkuvSerialPort::DataBits CkuvSerialPort::dataBits() const { return d_func()->dataBits; }

bool CkuvSerialPort::setParity(Parity parity)
{
    KUV_D(CkuvSerialPort);
    return changeSetting(this, isOpen(), d->parity, parity, [d](Parity v) { return d->setParity(v); },
                         "parityChanged(CkuvSerialPort::Parity)");
}

CkuvSerialPort::Parity CkuvSerialPort::parity() const { return d_func()->parity; }

bool CkuvSerialPort::setStopBits(StopBits stopBits)
{
    KUV_D(CkuvSerialPort);
    return changeSetting(this, isOpen(), d->stopBits, stopBits, [d](StopBits v) { return d->setStopBits(v); },
                         "stopBitsChanged(CkuvSerialPort::StopBits)");
}

CkuvSerialPort::StopBits CkuvSerialPort::stopBits() const { return d_func()->stopBits; }

bool CkuvSerialPort::setFlowControl(FlowControl flowControl)
{
    KUV_D(CkuvSerialPort);
    return changeSetting(this, isOpen(), d->flowControl, flowControl,
                         [d](FlowControl v) { return d->setFlowControl(v); },
                         "flowControlChanged(CkuvSerialPort::FlowControl)");
}

CkuvSerialPort::FlowControl CkuvSerialPort::flowControl() const { return d_func()->flowControl; }

// Only the number changes here: bytes already buffered stay, even above a lower limit.
void CkuvSerialPort::setReadBufferSize(kint64 size) { d_func()->readBufferLimit = size; }

kint64 CkuvSerialPort::readBufferSize() const { return d_func()->readBufferLimit; }

CkuvSerialPort::PinoutSignals CkuvSerialPort::pinoutSignals()
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        // PinNoSignal is 0, so isDataTerminalReady and isRequestToSend answer false on a closed
        // port, after ErrorNotOpen is reported.
        return PinNoSignal;
    }
    return d->pinoutSignals();
}

// A closed port has no lines to ask: the query would run on descriptor -1.
bool CkuvSerialPort::isDataTerminalReady() { return pinoutSignals() & PinDataTerminalReady; }

bool CkuvSerialPort::isRequestToSend() { return pinoutSignals() & PinRequestToSend; }

bool CkuvSerialPort::setDataTerminalReady(bool set)
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        return false;
    }
    // No copy of this line's state is stored, so it is read from the device before the change;
    // afterwards old and new could not be told apart.
    const bool before = d->pinoutSignals() & PinDataTerminalReady;
    const bool ok = d->setDataTerminalReady(set);
    if (ok && set != before)
        transmit<void, bool>(set, "dataTerminalReadyChanged(bool)");
    return ok;
}

bool CkuvSerialPort::setRequestToSend(bool set)
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        return false;
    }
    // With hardware flow control the RTS line belongs to the driver, and setting it by hand would
    // disturb the handshake, so the call is refused before the device is touched.
    if (d->flowControl == FlowHardware) {
        d->setError(CkuvSerialPortErrorInfo(ErrorUnsupportedOperation));
        return false;
    }
    const bool before = d->pinoutSignals() & PinRequestToSend;
    const bool ok = d->setRequestToSend(set);
    if (ok && set != before)
        transmit<void, bool>(set, "requestToSendChanged(bool)");
    return ok;
}

bool CkuvSerialPort::isBreakEnabled() const { return d_func()->breakEnabled; }

bool CkuvSerialPort::setBreakEnabled(bool set)
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        return false;
    }
    // Break state is not among the pinout signals, so the change is judged against the stored
    // flag, which is updated only once the device has accepted.
    if (!d->setBreakEnabled(set))
        return false;
    if (set != d->breakEnabled) {
        d->breakEnabled = set;
        transmit<void, bool>(set, "breakEnabledChanged(bool)");
    }
    return true;
}

bool CkuvSerialPort::clear(Directions directions)
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        return false;
    }
    // The port's own buffers are emptied first, then d->clear handles the device side. A failure
    // there returns false with the buffers already emptied.
    if (directions & DirectionInput)
        d->readBuffer.clear();
    if (directions & DirectionOutput)
        d->writeBuffer.clear();
    return d->clear(directions);
}

bool CkuvSerialPort::flush()
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->reportNotOpen();
        return false;
    }
    return d->flush();
}

CkuvSerialPort::SerialPortError CkuvSerialPort::error() const { return d_func()->error; }

void CkuvSerialPort::clearError() { d_func()->setError(CkuvSerialPortErrorInfo(ErrorNone)); }

bool CkuvSerialPort::isSequential() const { return true; }

bool CkuvSerialPort::open(KUVOpenMode mode)
{
    KUV_D(CkuvSerialPort);
    if (isOpen()) {
        d->setError(CkuvSerialPortErrorInfo(ErrorOpen));
        return false;
    }
    // Either direction is enough, since the mask tests for any common bit. Write access with
    // AppendMode passes the first test and fails the second.
    if ((mode & KUV::ReadWrite) == 0 || (mode & unsupportedModes) != 0) {
        d->setError(CkuvSerialPortErrorInfo(ErrorUnsupportedOperation, CkuvString::fromLatin1("Unsupported open mode")));
        return false;
    }
    // An old error is wiped before the attempt; doing it later would erase the reason d->open
    // reported.
    clearError();
    if (!d->open(mode))
        return false;
    return CkuvDevice::open(mode);
}

void CkuvSerialPort::close()
{
    KUV_D(CkuvSerialPort);
    if (!isOpen()) {
        d->setError(CkuvSerialPortErrorInfo(ErrorNotOpen));
        return;
    }
    d->close();
    // Reset without a signal, so a closed port does not go on claiming a break from the session
    // that just ended.
    d->breakEnabled = false;
    CkuvDevice::close();
}

bool CkuvSerialPort::atEnd() const { return CkuvDevice::atEnd(); }

kint64 CkuvSerialPort::bytesAvailable() const { return CkuvDevice::bytesAvailable(); }

// The port keeps its own write buffer beside what the base class counts, so both are added.
kint64 CkuvSerialPort::bytesToWrite() const { return CkuvDevice::bytesToWrite() + d_func()->writeBuffer.size(); }

bool CkuvSerialPort::canReadLine() const { return CkuvDevice::canReadLine(); }

bool CkuvSerialPort::waitForReadyRead(int msecs) { return d_func()->waitForReadyRead(msecs); }

bool CkuvSerialPort::waitForBytesWritten(int msecs) { return d_func()->waitForBytesWritten(msecs); }

// Received bytes reach the read buffer only through the read notifier or a
// wait; this only resumes notification stopped by a full buffer.
kint64 CkuvSerialPort::readData(char *, kint64)
{
    KUV_D(CkuvSerialPort);
    // Without a limit the buffer cannot fill up and stop the notifier, so there is nothing to
    // resume. isReadable keeps a write-only port from being watched for input.
    if (d->readBufferLimit != 0 && isOpen() && isReadable() && !d->isReadNotificationEnabled())
        d->setReadNotificationEnabled(true);
    return 0;
}

kint64 CkuvSerialPort::readLineData(char *data, kint64 maxSize) { return CkuvDevice::readLineData(data, maxSize); }

kint64 CkuvSerialPort::writeData(const char *data, kint64 size) { return d_func()->writeData(data, size); }

} // namespace Zarvik
