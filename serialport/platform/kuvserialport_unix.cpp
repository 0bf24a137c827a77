// The terminal interface behind CkuvSerialPort: opening, line settings,
// modem lines and error numbers, then the notifier-driven transfer and the
// blocking waits.

#include "serialport/kuvserialport_p.h"

#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvmap.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace Zarvik {

namespace {

// The map is built on the first call and shared from then on as read-only. settingFromBaudRate
// looks up a constant by rate and standardBaudRates hands out the keys, so one new table entry
// serves both.
const CkuvMap<int, int> &standardBaudRateMap()
{
    static const CkuvMap<int, int> baudRateMap = [] {
        CkuvMap<int, int> map;
        const struct {
            int rate;
            int constant;
        } table[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
                     {150, B150},         {200, B200},         {300, B300},         {600, B600},
                     {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
                     {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
                     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
                     {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                     {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                     {3500000, B3500000}, {4000000, B4000000}};
        for (const auto &entry : table)
            map.insert(entry.rate, entry.constant);
        return map;
    }();
    return baudRateMap;
}

int closeRetrying(int fd)
{
    int r;
    do {
        r = ::close(fd);
    } while (r == -1 && errno == EINTR);
    return r;
}

// On the non-blocking descriptor these errors mean only that nothing can be moved now. readOnce
// and startAsyncWrite treat them as no progress, not as a failure.
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// A notifier being served right now is deleted by the loop afterwards.
template <typename Notifier>
void dropNotifier(Notifier *&notifier)
{
    if (!notifier)
        return;
    // Switched off first, since a notifier given to deleteLater lives on until the loop removes it
    // and must not fire for a descriptor that close is giving up.
    notifier->setEnabled(false);
    // While serving is set, a ServingScope further up the stack refers to the flag inside this
    // object and writes to it on return, so deleting here would leave it a dangling reference.
    if (notifier->serving)
        notifier->deleteLater();
    else
        delete notifier;
    // Clearing the caller's pointer lets the next switch on create a new notifier for the
    // descriptor open by then.
    notifier = nullptr;
}

// Keeps a notifier's serving flag up while its event is handled.
class ServingScope {
public:
    // The old value is kept rather than assumed false: if the same notifier is served again from
    // within a slot, the inner scope restores true and the outer one clears the flag.
    explicit ServingScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~ServingScope() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

CkuvSerialNotifier::CkuvSerialNotifier(CkuvSerialPortPrivate *d, int descriptor, int type, CkuvObject *parent)
    : CkuvSocketNotifier(descriptor, type, parent), serving(false), dptr(d)
{
}

// Common event path of both notifiers: a socket activation runs the given step of the port, other
// events go to the base class. The step's result is dropped, because failures are reported by the
// step itself through setError.
bool CkuvSerialNotifier::serve(CkuvEvent *e, bool (CkuvSerialPortPrivate::*step)())
{
    if (e->type() != CkuvEvent::SockAct)
        return CkuvSocketNotifier::event(e);
    // Must surround the call, because the step can run a slot that closes the port, and close then
    // reaches dropNotifier for this very object.
    ServingScope scope(serving);
    (dptr->*step)();
    return true;
}

ReadNotifier::ReadNotifier(CkuvSerialPortPrivate *d, int descriptor, CkuvObject *parent)
    : CkuvSerialNotifier(d, descriptor, Read, parent)
{
}

bool ReadNotifier::event(CkuvEvent *e) { return serve(e, &CkuvSerialPortPrivate::readNotification); }

WriteNotifier::WriteNotifier(CkuvSerialPortPrivate *d, int descriptor, CkuvObject *parent)
    : CkuvSerialNotifier(d, descriptor, Write, parent)
{
}

bool WriteNotifier::event(CkuvEvent *e) { return serve(e, &CkuvSerialPortPrivate::completeAsyncWrite); }

// The settings start as 9600 baud, 8 data bits, no parity, one stop bit and no flow control. They
// are only stored here; open writes them to the line. A descriptor of -1 stands for a closed port,
// which switchNotifier and stillOpen recognise by its sign.
CkuvSerialPortPrivate::CkuvSerialPortPrivate()
    : readBufferLimit(0),
      writeBuffer(WriteBufferBlockSize),
      error(CkuvSerialPort::ErrorNone),
      inputBaudRate(9600),
      outputBaudRate(9600),
      dataBits(CkuvSerialPort::Data8),
      parity(CkuvSerialPort::ParityNone),
      stopBits(CkuvSerialPort::StopBitsOne),
      flowControl(CkuvSerialPort::FlowNone),
      restoreOnClose(true),
      breakEnabled(false),
      descriptor(-1),
      readNotifier(nullptr),
      writeNotifier(nullptr),
      readyReadEmitting(false),
      bytesWrittenEmitting(false),
      pendingBytesWritten(0),
      writeInProgress(false)
{
    ::memset(&savedTermios, 0, sizeof savedTermios);
}

CkuvSerialPortPrivate::~CkuvSerialPortPrivate() {}

// Opens the node, saves its settings for close, then writes raw mode with the stored line settings
// and the baud rate. If reading or writing the settings fails, the descriptor is closed and set
// back to -1, so a false result leaves the port closed.
bool CkuvSerialPortPrivate::open(KUVOpenMode mode)
{
    const CkuvByteArray path = systemLocation.toLocal8Bit();
    kuvDebug("name: %s", path.constData());

    int flags = O_RDONLY;
    // Both bits are tested together and first, because a read-write mode also contains the write
    // bit and would otherwise end up as O_WRONLY.
    if ((mode & KUV::ReadWrite) == KUV::ReadWrite)
        flags = O_RDWR;
    else if (mode & KUV::WriteOnly)
        flags = O_WRONLY;
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process. O_NONBLOCK
    // keeps the open from waiting for a carrier and later transfers from blocking the event loop.
    flags |= O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

    int fd;
    do {
        fd = ::open(path.constData(), flags, 0777);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        setError(getSystemError());
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    descriptor = fd;

    // A line that refuses exclusive use still works: the refusal is
    // reported and the open goes on.
    if (::ioctl(descriptor, TIOCEXCL) == -1)
        setError(getSystemError());

    termios tio;
    // A path that is not a terminal fails here: tcgetattr gives ENOTTY, which getSystemError turns
    // into ErrorUnsupportedOperation.
    if (!getTermios(&tio)) {
        closeRetrying(descriptor);
        descriptor = -1;
        return false;
    }
    // Copied before raw mode is applied, so that close can put back what was set when the port was
    // opened.
    savedTermios = tio;

    ::cfmakeraw(&tio);
    // With both values 0 a read returns at once with whatever has arrived, possibly nothing.
    // readOnce relies on this and asks isHungUp what a count of 0 means.
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VMIN] = 0;
    // CLOCAL makes the driver ignore the modem status lines, so a missing carrier does not hang up
    // the port.
    tio.c_cflag |= CLOCAL;
    if (mode & KUV::ReadOnly)
        tio.c_cflag |= CREAD;
    // These calls come after cfmakeraw because it sets 8 data bits and switches parity off itself;
    // in the other order the stored choices would be lost.
    applyDataBits(&tio, dataBits);
    applyParity(&tio, parity);
    applyStopBits(&tio, stopBits);
    applyFlowControl(&tio, flowControl);

    // A refused rate leaves the raw settings already written in place.
    if (!setTermios(&tio) || !setBaudRate()) {
        closeRetrying(descriptor);
        descriptor = -1;
        return false;
    }

    // Only a readable port gets its notifier here. The write notifier is made once there is
    // something to send.
    if (mode & KUV::ReadOnly)
        setReadNotificationEnabled(true);
    return true;
}

// The descriptor must still be valid on entry, as the old settings and the exclusive use are given
// back through it before it is closed.
void CkuvSerialPortPrivate::close()
{
    if (restoreOnClose)
        ::tcsetattr(descriptor, TCSANOW, &savedTermios);
    ::ioctl(descriptor, TIOCNXCL);
    // The notifiers go before the descriptor is closed, because the system may reuse its number at
    // once and they would then watch an unrelated file.
    dropNotifier(readNotifier);
    dropNotifier(writeNotifier);
    closeRetrying(descriptor);
    descriptor = -1;
    // A bytesWritten slot may be what closes the port. completeAsyncWrite then goes on after the
    // slot, finds 0 here, holds its subtraction at 0 and has nothing left to announce.
    pendingBytesWritten = 0;
    writeInProgress = false;
    // Bytes queued for this line must not reach whatever is opened next.
    writeBuffer.clear();
}

bool CkuvSerialPortPrivate::getTermios(termios *tio)
{
    ::memset(tio, 0, sizeof *tio);
    return succeeded(::tcgetattr(descriptor, tio));
}

// TCSANOW applies the settings at once, without waiting for output still queued in the driver.
bool CkuvSerialPortPrivate::setTermios(const termios *tio)
{
    return succeeded(::tcsetattr(descriptor, TCSANOW, tio));
}

void CkuvSerialPortPrivate::applyDataBits(termios *tio, CkuvSerialPort::DataBits bits)
{
    // The sizes are codes in one field of several bits, so the old code is cleared first. On
    // Linux, CS6 or-ed onto a remaining CS7 would read as CS8.
    tio->c_cflag &= ~tcflag_t(CSIZE);
    switch (bits) {
    case CkuvSerialPort::Data5:
        tio->c_cflag |= CS5;
        break;
    case CkuvSerialPort::Data6:
        tio->c_cflag |= CS6;
        break;
    case CkuvSerialPort::Data7:
        tio->c_cflag |= CS7;
        break;
    default:
        tio->c_cflag |= CS8;
        break;
    }
}

void CkuvSerialPortPrivate::applyParity(termios *tio, CkuvSerialPort::Parity value)
{
    // Input parity is neither checked nor marked as a starting point; the default branch below
    // reverses this.
    tio->c_iflag &= ~tcflag_t(PARMRK | INPCK);
    tio->c_iflag |= IGNPAR;
    switch (value) {
    case CkuvSerialPort::ParityNone:
        tio->c_cflag &= ~tcflag_t(PARENB);
        break;
    case CkuvSerialPort::ParityEven:
        tio->c_cflag &= ~tcflag_t(PARODD);
        tio->c_cflag |= PARENB;
        break;
    case CkuvSerialPort::ParityOdd:
        tio->c_cflag |= PARENB | PARODD;
        break;
    // CMSPAR makes the parity bit constant instead of computed, and PARODD then picks its value:
    // clear for space, a 0 bit, and set for mark, a 1 bit.
    case CkuvSerialPort::ParitySpace:
        tio->c_cflag &= ~tcflag_t(PARODD);
        tio->c_cflag |= CMSPAR | PARENB;
        break;
    case CkuvSerialPort::ParityMark:
        tio->c_cflag |= CMSPAR | PARENB | PARODD;
        break;
    default:
        // Unknown parity: generate it and mark errors in the input.
        tio->c_cflag |= PARENB;
        tio->c_iflag &= ~tcflag_t(IGNPAR);
        tio->c_iflag |= PARMRK | INPCK;
        break;
    }
}

void CkuvSerialPortPrivate::applyStopBits(termios *tio, CkuvSerialPort::StopBits value)
{
    if (value == CkuvSerialPort::StopBitsTwo)
        tio->c_cflag |= CSTOPB;
    else
        tio->c_cflag &= ~tcflag_t(CSTOPB);
}

void CkuvSerialPortPrivate::applyFlowControl(termios *tio, CkuvSerialPort::FlowControl value)
{
    // Each branch settles the flags of both schemes, so a change from one to the other, or to
    // none, leaves nothing of the previous one behind.
    switch (value) {
    case CkuvSerialPort::FlowHardware:
        tio->c_cflag |= CRTSCTS;
        tio->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        break;
    case CkuvSerialPort::FlowSoftware:
        tio->c_cflag &= ~tcflag_t(CRTSCTS);
        // IXANY lets any received character resume stopped output, not just the start character.
        tio->c_iflag |= IXON | IXOFF | IXANY;
        break;
    default:
        tio->c_cflag &= ~tcflag_t(CRTSCTS);
        tio->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        break;
    }
}

namespace {
// Changes one setting on an open line: reads the current ones, lets apply edit its own flags and
// writes the whole structure back, which is how the other settings survive. If the read fails
// nothing is written, and getTermios has already reported the error.
template <typename T>
bool changeTermios(CkuvSerialPortPrivate *d, void (*apply)(termios *, T), T value)
{
    termios tio;
    if (!d->getTermios(&tio))
        return false;
    apply(&tio, value);
    return d->setTermios(&tio);
}
} // namespace

bool CkuvSerialPortPrivate::setDataBits(CkuvSerialPort::DataBits value)
{
    return changeTermios(this, &applyDataBits, value);
}

bool CkuvSerialPortPrivate::setParity(CkuvSerialPort::Parity value) { return changeTermios(this, &applyParity, value); }

bool CkuvSerialPortPrivate::setStopBits(CkuvSerialPort::StopBits value)
{
    return changeTermios(this, &applyStopBits, value);
}

bool CkuvSerialPortPrivate::setFlowControl(CkuvSerialPort::FlowControl value)
{
    return changeTermios(this, &applyFlowControl, value);
}

// Equal rates are written in one step. Different ones take two, input first, and a refused input
// rate ends the call before the output rate is tried.
bool CkuvSerialPortPrivate::setBaudRate()
{
    if (inputBaudRate == outputBaudRate)
        return setBaudRate(inputBaudRate, CkuvSerialPort::DirectionAll);
    return setBaudRate(inputBaudRate, CkuvSerialPort::DirectionInput) &&
           setBaudRate(outputBaudRate, CkuvSerialPort::DirectionOutput);
}

// The lookup gives 0 for a rate without a constant, which decides the path: 9600 finds B9600 and
// goes to setStandardBaudRate, while 12345 finds nothing and goes to setCustomBaudRate, which
// refuses it.
bool CkuvSerialPortPrivate::setBaudRate(int rate, CkuvSerialPort::Directions directions)
{
    if (rate <= 0) {
        setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorUnsupportedOperation,
                                         CkuvString::fromLatin1("Invalid baud rate value")));
        return false;
    }
    const int constant = settingFromBaudRate(rate);
    return constant > 0 ? setStandardBaudRate(constant, directions) : setCustomBaudRate(rate, directions);
}

bool CkuvSerialPortPrivate::setStandardBaudRate(int speedConstant, CkuvSerialPort::Directions directions)
{
    // Reading first keeps the speed of a direction that was not asked for, since cfsetispeed and
    // cfsetospeed only edit the structure and setTermios writes it whole.
    termios tio;
    if (!getTermios(&tio))
        return false;
    if ((directions & CkuvSerialPort::DirectionInput) && !succeeded(::cfsetispeed(&tio, speed_t(speedConstant))))
        return false;
    if ((directions & CkuvSerialPort::DirectionOutput) && !succeeded(::cfsetospeed(&tio, speed_t(speedConstant))))
        return false;
    return setTermios(&tio);
}

bool CkuvSerialPortPrivate::setCustomBaudRate(int, CkuvSerialPort::Directions)
{
    setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorUnsupportedOperation,
                                     CkuvString::fromLatin1("Custom baud rate is not supported")));
    return false;
}

int CkuvSerialPortPrivate::settingFromBaudRate(int rate) { return standardBaudRateMap().value(rate); }

CkuvList<int> CkuvSerialPortPrivate::standardBaudRates() { return standardBaudRateMap().keys(); }

// Fetches the state of all modem lines with one request and translates it bit by bit through a
// table. If the request fails, the error is set and PinNoSignal is returned.
CkuvSerialPort::PinoutSignals CkuvSerialPortPrivate::pinoutSignals()
{
    int bits = 0;
    if (::ioctl(descriptor, TIOCMGET, &bits) == -1) {
        setError(getSystemError());
        return CkuvSerialPort::PinNoSignal;
    }
    static const struct {
        int modem;
        CkuvSerialPort::PinoutSignal pin;
    } lines[] = {{TIOCM_LE, CkuvSerialPort::PinDataSetReady},
                 {TIOCM_DTR, CkuvSerialPort::PinDataTerminalReady},
                 {TIOCM_RTS, CkuvSerialPort::PinRequestToSend},
                 {TIOCM_ST, CkuvSerialPort::PinSecondaryTransmittedData},
                 {TIOCM_SR, CkuvSerialPort::PinSecondaryReceivedData},
                 {TIOCM_CTS, CkuvSerialPort::PinClearToSend},
                 {TIOCM_CAR, CkuvSerialPort::PinDataCarrierDetect},
                 {TIOCM_RNG, CkuvSerialPort::PinRingIndicator},
                 {TIOCM_DSR, CkuvSerialPort::PinDataSetReady}};
    CkuvSerialPort::PinoutSignals result;
    for (const auto &line : lines) {
        // Several lines can be up at once, so the pins are or-ed together. TIOCM_LE and TIOCM_DSR
        // share a pin, which still appears once when both are set.
        if (bits & line.modem)
            result |= line.pin;
    }
    return result;
}

namespace {
// TIOCMBIS sets and TIOCMBIC clears just the bits in the mask, so one line can be switched without
// reading or disturbing the others.
bool modemIoctl(CkuvSerialPortPrivate *d, unsigned long request, int bit)
{
    return d->succeeded(::ioctl(d->descriptor, request, &bit));
}
} // namespace

bool CkuvSerialPortPrivate::setDataTerminalReady(bool set)
{
    return modemIoctl(this, set ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
}

bool CkuvSerialPortPrivate::setRequestToSend(bool set)
{
    return modemIoctl(this, set ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
}

bool CkuvSerialPortPrivate::setBreakEnabled(bool set)
{
    return succeeded(::ioctl(descriptor, set ? TIOCSBRK : TIOCCBRK));
}

bool CkuvSerialPortPrivate::sendBreak(int duration)
{
    return succeeded(::tcsendbreak(descriptor, duration));
}

// Discards what the driver holds: bytes received but not read, or written but not sent. readBuffer
// and writeBuffer are not touched here.
bool CkuvSerialPortPrivate::clear(CkuvSerialPort::Directions directions)
{
    int queue = TCIFLUSH;
    // The combined case is tested before the output one, since it contains the output bit too and
    // would otherwise flush only that side.
    if ((directions & CkuvSerialPort::DirectionAll) == CkuvSerialPort::DirectionAll)
        queue = TCIOFLUSH;
    else if (directions & CkuvSerialPort::DirectionOutput)
        queue = TCOFLUSH;
    return succeeded(::tcflush(descriptor, queue));
}

// Must run straight after the system call, because getSystemError reads errno and a call in
// between may overwrite it.
bool CkuvSerialPortPrivate::succeeded(int result)
{
    if (result != -1)
        return true;
    setError(getSystemError());
    return false;
}

// Finds the text and the port's error code in two separate switches, because the groupings differ:
// EACCES has a text of its own but shares ErrorPermission with EPERM and EBUSY. A code of -1
// stands for the current errno; callers with other work to do first save errno and pass it in.
CkuvSerialPortErrorInfo CkuvSerialPortPrivate::getSystemError(int code) const
{
    if (code == -1)
        code = errno;
    CkuvSerialPortErrorInfo info(CkuvSerialPort::ErrorUnknown);
    switch (code) {
    case 0:
        break;
    case ENOENT:
        info.errorString = CkuvString::fromLatin1("CkuvDevice: No such file or directory");
        break;
    case EACCES:
        info.errorString = CkuvString::fromLatin1("CkuvDevice: Permission denied");
        break;
    case EMFILE:
        info.errorString = CkuvString::fromLatin1("CkuvDevice: Too many open files");
        break;
    case ENOSPC:
        info.errorString = CkuvString::fromLatin1("CkuvDevice: No space left on device");
        break;
    default:
        info.errorString = CkuvString::fromLocal8Bit(::strerror(code));
        break;
    }
    info.errorString = info.errorString.trimmed();

    switch (code) {
    case EPERM:
    case EACCES:
    case EBUSY:
        info.errorCode = CkuvSerialPort::ErrorPermission;
        break;
    case ENOENT:
    case ENODEV:
        info.errorCode = CkuvSerialPort::ErrorDeviceNotFound;
        break;
    // ErrorResource has effects beyond the report: readOnce switches reading off for it, and both
    // transfer directions keep it where other codes become ErrorRead or ErrorWrite.
    case EIO:
    case EBADF:
    case EAGAIN:
        info.errorCode = CkuvSerialPort::ErrorResource;
        break;
    case EINVAL:
    case ENOTTY:
        info.errorCode = CkuvSerialPort::ErrorUnsupportedOperation;
        break;
    default:
        info.errorCode = CkuvSerialPort::ErrorUnknown;
        break;
    }
    return info;
}

// A read interrupted by a signal is repeated, so a result of -1 stands for some other error, whose
// number is still in errno for the caller.
kint64 CkuvSerialPortPrivate::readFromPort(char *data, kint64 maxSize)
{
    ssize_t r;
    do {
        r = ::read(descriptor, data, size_t(maxSize));
    } while (r == -1 && errno == EINTR);
    return r;
}

kint64 CkuvSerialPortPrivate::writeToPort(const char *data, kint64 size)
{
    ssize_t r;
    do {
        r = ::write(descriptor, data, size_t(size));
    } while (r == -1 && errno == EINTR);
    return r;
}

// ---- notifiers and transfer ----

bool CkuvSerialPortPrivate::isReadNotificationEnabled() const { return readNotifier && readNotifier->isEnabled(); }

bool CkuvSerialPortPrivate::isWriteNotificationEnabled() const
{
    return writeNotifier && writeNotifier->isEnabled();
}

namespace {
// Switches a notifier; the first switch on creates it, enabled.
template <typename Notifier>
void switchNotifier(CkuvSerialPortPrivate *d, Notifier *&notifier, bool enable)
{
    if (notifier)
        notifier->setEnabled(enable);
    else if (enable && d->descriptor >= 0)
        notifier = new Notifier(d, d->descriptor, d->mm_func());
}
} // namespace

void CkuvSerialPortPrivate::setReadNotificationEnabled(bool enable)
{
    switchNotifier(this, readNotifier, enable);
}

void CkuvSerialPortPrivate::setWriteNotificationEnabled(bool enable)
{
    switchNotifier(this, writeNotifier, enable);
}

bool CkuvSerialPortPrivate::readNotification() { return readOnce() > 0; }

// A raw line with VMIN 0 reads 0 bytes when nothing is there, and so does a
// line that was hung up; only the latter says so in poll.
bool CkuvSerialPortPrivate::isHungUp() const
{
    // The timeout of 0 only asks for the present state. poll reports POLLHUP and POLLNVAL without
    // being asked for them, and waiting data alone does not count as a hang-up.
    pollfd p{descriptor, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r == -1 && errno == EINTR);
    return r > 0 && (p.revents & (POLLHUP | POLLNVAL));
}

// Moves at most one chunk from the line into readBuffer. The result is 1 for new bytes, 0 when
// there is nothing for now, and -1 when reading cannot go on because the buffer is full, the line
// hung up or the read failed. Both waits depend on this distinction.
int CkuvSerialPortPrivate::readOnce()
{
    kint64 amount = ReadChunkSize;
    // A limit of 0 means no limit. Otherwise only the free room is asked for: with a limit of 100
    // and 80 bytes held, amount is at most 20.
    if (readBufferLimit != 0) {
        const kint64 room = readBufferLimit - readBuffer.size();
        if (room <= 0) {
            // Left on, the notifier would fire on every pass of the loop for bytes there is no
            // room to take. A full buffer sets no error.
            setReadNotificationEnabled(false);
            return -1;
        }
        amount = std::min(amount, room);
    }
    // The read goes straight into space reserved in the buffer, which is then cut back to what
    // came: with 20 reserved and 5 read, 15 are chopped. On the other paths the whole reservation
    // must be chopped, or garbage would count as received data.
    char *space = readBuffer.reserve(int(amount));
    const kint64 got = readFromPort(space, amount);
    // Saved now, as the buffer calls and the poll below may change errno before it is examined.
    const int err = errno;
    if (got > 0) {
        readBuffer.chop(int(amount - got));
        if (readBufferLimit != 0 && readBuffer.size() >= readBufferLimit)
            setReadNotificationEnabled(false);
        // A slot that waits for more data can come back here. Its bytes are stored, but readyRead
        // is not sent again from inside itself.
        if (!readyReadEmitting) {
            readyReadEmitting = true;
            mm_func()->transmit<void>("readyRead()");
            readyReadEmitting = false;
        }
        return 1;
    }
    readBuffer.chop(int(amount));
    if (got == 0) {
        if (!isHungUp())
            return 0;
        setReadNotificationEnabled(false);
        setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorResource));
        return -1;
    }
    if (wouldBlock(err))
        return 0;
    CkuvSerialPortErrorInfo info = getSystemError(err);
    // A resource error is expected to last, so the notifier is switched off to keep it from
    // repeating. Other errors are reported as ErrorRead with reading left on.
    if (info.errorCode == CkuvSerialPort::ErrorResource)
        setReadNotificationEnabled(false);
    else
        info.errorCode = CkuvSerialPort::ErrorRead;
    setError(info);
    return -1;
}

// Only queues the bytes and returns the full size; the sending is left to the write notifier,
// flush or one of the waits.
kint64 CkuvSerialPortPrivate::writeData(const char *data, kint64 size)
{
    for (kint64 done = 0; done < size;) {
        // The buffer is given int counts, so a very large block is appended in steps of at most
        // half of INT_MAX.
        const int step = int(std::min<kint64>(size - done, INT_MAX / 2));
        writeBuffer.append(data + done, step);
        done += step;
    }
    if (!writeBuffer.empty() && !isWriteNotificationEnabled())
        setWriteNotificationEnabled(true);
    return size;
}

// Hands one contiguous block of writeBuffer to the system and marks it as in progress. The bytes
// leave the queue now but are announced by completeAsyncWrite later. While a block is in progress,
// a further call does nothing and returns true.
bool CkuvSerialPortPrivate::startAsyncWrite()
{
    if (writeBuffer.empty() || writeInProgress)
        return true;
    kint64 written = writeToPort(writeBuffer.readPointer(), writeBuffer.nextDataBlockSize());
    if (written == -1) {
        const int err = errno;
        if (!wouldBlock(err)) {
            CkuvSerialPortErrorInfo info = getSystemError(err);
            if (info.errorCode != CkuvSerialPort::ErrorResource)
                info.errorCode = CkuvSerialPort::ErrorWrite;
            // The next write switches it on again; left on, a dead line
            // would report the same failure on every pass of the loop.
            setWriteNotificationEnabled(false);
            setError(info);
            return false;
        }
        // A full driver queue is not a failure: with 0 written nothing leaves the buffer, and the
        // next writable event tries the same block again.
        written = 0;
    }
    writeBuffer.free(int(written));
    // Added rather than assigned, because a completion nested in a bytesWritten slot gets here
    // while the outer count is still being announced.
    pendingBytesWritten += written;
    writeInProgress = true;
    if (!isWriteNotificationEnabled())
        setWriteNotificationEnabled(true);
    return true;
}

// Announces the block handed over earlier, then starts the next one. With an empty queue it
// switches the notifier off instead, since an idle line stays writable and would keep waking the
// loop.
bool CkuvSerialPortPrivate::completeAsyncWrite()
{
    if (pendingBytesWritten > 0 && !bytesWrittenEmitting) {
        bytesWrittenEmitting = true;
        // The count is copied because it can grow while slots run. With 100 announced and 50 more
        // handed over by a nested completion, 150 - 100 leaves 50 to announce next.
        const kint64 announced = pendingBytesWritten;
        mm_func()->transmit<void, kint64>(announced, "bytesWritten(int64)");
        // A completion nested in a slot may have handed on another block;
        // its count stays for the next writable event to announce.
        pendingBytesWritten = std::max<kint64>(0, pendingBytesWritten - announced);
        bytesWrittenEmitting = false;
        // The descriptor is tested again because the slot may have closed the port, and then no
        // writable event will follow.
        if (pendingBytesWritten > 0 && descriptor >= 0) {
            writeInProgress = true;
            setWriteNotificationEnabled(true);
            return true;
        }
    }
    writeInProgress = false;
    if (writeBuffer.empty()) {
        setWriteNotificationEnabled(false);
        return true;
    }
    return startAsyncWrite();
}

// Takes one step, not the whole queue: a pending block is announced and at most one further block
// is offered to the system.
bool CkuvSerialPortPrivate::flush() { return completeAsyncWrite(); }

// Blocks until a watched direction is ready. A negative msecs waits without limit. When the result
// is false an error has been set, ErrorTimeout if the time ran out, and the two outputs are left
// as they were.
bool CkuvSerialPortPrivate::waitForReadOrWrite(bool *selectForRead, bool *selectForWrite, bool checkRead,
                                               bool checkWrite, int msecs)
{
    KUV_ASSERT(selectForRead && selectForWrite);
    pollfd p{descriptor, short((checkRead ? POLLIN : 0) | (checkWrite ? POLLOUT : 0)), 0};
    timespec timeout;
    const timespec *limit = nullptr;
    if (msecs >= 0) {
        // Split because tv_nsec has to stay below one second: 2500 ms becomes 2 s and 500000000
        // ns.
        timeout.tv_sec = msecs / 1000;
        timeout.tv_nsec = long(msecs % 1000) * 1000000L;
        limit = &timeout;
    }
    const int r = safe_poll(&p, 1, limit);
    if (r < 0) {
        setError(getSystemError());
        return false;
    }
    if (r == 0) {
        setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorTimeout));
        return false;
    }
    // poll itself succeeded in this case, so errno says nothing about the bad descriptor and EBADF
    // is passed explicitly.
    if (p.revents & POLLNVAL) {
        setError(getSystemError(EBADF));
        return false;
    }
    // A hang-up or line error is passed on as readiness, so that the read
    // or write that follows finds and reports it instead of polling again.
    const bool broken = p.revents & (POLLHUP | POLLERR);
    *selectForWrite = checkWrite && ((p.revents & POLLOUT) || broken);
    *selectForRead = checkRead && ((p.revents & POLLIN) || broken);
    return true;
}

namespace {
// Gives what is left of a wait made of several polls. Used-up time is held at 0, because a
// negative value would make waitForReadOrWrite wait without limit: 1000 ms with 1200 elapsed gives
// 0, not -200.
int remainingTime(int msecs, const CkuvElapsedTimer &timer)
{
    if (msecs == -1)
        return -1;
    return int(std::max<long long>(0, msecs - timer.elapsed()));
}
} // namespace

// A closed port has nothing to wait for; a slot run by the wait may also
// have closed it.
bool CkuvSerialPortPrivate::stillOpen()
{
    if (descriptor >= 0)
        return true;
    reportNotOpen();
    return false;
}

// Waits until one read brings bytes. Queued output is sent meanwhile, so that a device which
// answers only after a request gets that request while the caller is blocked here.
bool CkuvSerialPortPrivate::waitForReadyRead(int msecs)
{
    if (!stillOpen())
        return false;
    if (!(openModeFlags & KUV::ReadOnly)) {
        setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorUnsupportedOperation,
                                         CkuvString::fromLatin1("Device is not open for reading")));
        return false;
    }
    CkuvElapsedTimer timer;
    timer.start();
    for (;;) {
        bool readable = false;
        bool writable = false;
        if (!stillOpen())
            return false;
        // writeInProgress is included so that the last block is still announced when the queue is
        // already empty.
        if (!waitForReadOrWrite(&readable, &writable, true, !writeBuffer.empty() || writeInProgress,
                                remainingTime(msecs, timer)))
            return false;
        if (readable) {
            const int r = readOnce();
            if (r != 0)
                return r > 0;
        }
        if (writable && !completeAsyncWrite())
            return false;
        // Time used up serving the write side: no bytes came, and no
        // error is reported for that.
        if (msecs != -1 && remainingTime(msecs, timer) == 0)
            return false;
    }
}

// With nothing queued and nothing unannounced it returns false at once and sets no error.
// Otherwise the first writable event ends the wait: it announces a pending block or, with none
// pending, hands over the first queued one. Incoming bytes are stored meanwhile but do not end the
// wait.
bool CkuvSerialPortPrivate::waitForBytesWritten(int msecs)
{
    if (!stillOpen())
        return false;
    if (writeBuffer.empty() && pendingBytesWritten <= 0)
        return false;
    CkuvElapsedTimer timer;
    timer.start();
    for (;;) {
        bool readable = false;
        bool writable = false;
        if (!stillOpen())
            return false;
        // A block handed to the system is completed by the next writable
        // event even when nothing more is queued. Reading is watched only
        // while it can make progress.
        const bool checkRead = (openModeFlags & KUV::ReadOnly) && isReadNotificationEnabled();
        if (!waitForReadOrWrite(&readable, &writable, checkRead, true, remainingTime(msecs, timer)))
            return false;
        if (readable && readOnce() < 0)
            return false;
        if (writable)
            return completeAsyncWrite();
        if (msecs != -1 && remainingTime(msecs, timer) == 0) {
            setError(CkuvSerialPortErrorInfo(CkuvSerialPort::ErrorTimeout));
            return false;
        }
    }
}

} // namespace Zarvik
