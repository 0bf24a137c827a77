// The serial port over a pseudo-terminal pair: opening, settings, modem
// lines, reading and writing through the event loop, waits and errors.

#include "serialport/kuvserialport.h"
#include "serialport/kuvserialport_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "serialtestsupport.h"

#include <errno.h>
#include <string.h>
#include <termios.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvserialtest::SerialPortLoop;

namespace {

typedef CkuvSerialPort Port;

std::string text(const CkuvString &s) { return s.toStdString(); }

// Records every signal of one port.
class Recorder : public CkuvObject {
public:
    // The port is the sender and the recorder the context object of each connection. Signals
    // emitted before construction are lost, so the place of the declaration matters: tests that
    // build it after open leave out the ErrorNone that a successful open emits.
    explicit Recorder(Port *port) : port(port)
    {
        CkuvConnection::connection(port, "error(CkuvSerialPort::SerialPortError)", this,
                                   [this](Port::SerialPortError e) { errors.push_back(e); });
        CkuvConnection::connection(port, "readyRead()", this, [this]() { ++readyReads; });
        CkuvConnection::connection(port, "bytesWritten(int64)", this, [this](kint64 n) { written.push_back(n); });
        // The rate and its directions are pushed together, so the same index in rates and
        // rateDirections describes one signal.
        CkuvConnection::connection(port, "baudRateChanged(int,CkuvSerialPort::Directions)", this,
                                   [this](int rate, Port::Directions dirs) {
                                       rates.push_back(rate);
                                       rateDirections.push_back(int(dirs));
                                   });
        CkuvConnection::connection(port, "dataBitsChanged(CkuvSerialPort::DataBits)", this,
                                   [this](Port::DataBits v) { dataBits.push_back(v); });
        CkuvConnection::connection(port, "breakEnabledChanged(bool)", this,
                                   [this](bool v) { breaks.push_back(v); });
    }
    // One write may be announced in several parts, so tests compare this sum with the payload size
    // instead of counting signals.
    kint64 totalWritten() const
    {
        kint64 sum = 0;
        for (kint64 n : written)
            sum += n;
        return sum;
    }
    // Not owned. Tests declare the recorder after its port, so the recorder is destroyed first.
    Port *port;
    std::vector<Port::SerialPortError> errors;
    int readyReads = 0;
    std::vector<kint64> written;
    std::vector<int> rates;
    std::vector<int> rateDirections;
    std::vector<Port::DataBits> dataBits;
    std::vector<bool> breaks;
};

// Asks the terminal itself through the port's descriptor, so a test sees what reached the line and
// not what the port has stored. The record is zeroed first, so a failed tcgetattr leaves plain
// zeros instead of indeterminate flags.
termios portTermios(const Port &port)
{
    termios tio;
    ::memset(&tio, 0, sizeof tio);
    ::tcgetattr(port.handle(), &tio);
    return tio;
}

} // namespace

// ---- error records and system errors ----

TEST(SerialPortErrorInfo, NullTextTakesTheDefaultAndEmptyTextStays)
{
    // With the text argument left out, the string is null and the text belonging to the code is
    // filled in.
    const CkuvSerialPortErrorInfo timeout(Port::ErrorTimeout);
    EXPECT_EQ(text(timeout.errorString), "Operation timed out");
    // An empty string that is not null counts as a given text, so the timeout default does not
    // replace it.
    const CkuvSerialPortErrorInfo emptyText(Port::ErrorTimeout, CkuvString::fromLatin1(""));
    EXPECT_TRUE(emptyText.errorString.isEmpty());
    EXPECT_FALSE(emptyText.errorString.isNull());
    // This code has no default text, so the string stays null; for permission errors the text
    // comes from the system error number instead.
    const CkuvSerialPortErrorInfo permission(Port::ErrorPermission);
    EXPECT_TRUE(permission.errorString.isNull());
    EXPECT_EQ(text(CkuvSerialPortErrorInfo(Port::ErrorNotOpen).errorString), "Device is not open");
    EXPECT_EQ(text(CkuvSerialPortErrorInfo(Port::ErrorNone).errorString), "No error");
}

TEST(SerialPortErrorInfo, SystemErrorNumbersMapToCodesAndTexts)
{
    Port port;
    // Code and text are chosen separately. EMFILE has a fixed text but only the unknown code,
    // while ENODEV shares its code with ENOENT and still takes the text from strerror.
    const struct {
        int number;
        Port::SerialPortError code;
        const char *fixedText; // null: the system's text
    } cases[] = {
        {ENOENT, Port::ErrorDeviceNotFound, "CkuvDevice: No such file or directory"},
        {ENODEV, Port::ErrorDeviceNotFound, nullptr},
        {EACCES, Port::ErrorPermission, "CkuvDevice: Permission denied"},
        {EPERM, Port::ErrorPermission, nullptr},
        {EBUSY, Port::ErrorPermission, nullptr},
        {EMFILE, Port::ErrorUnknown, "CkuvDevice: Too many open files"},
        {ENOSPC, Port::ErrorUnknown, "CkuvDevice: No space left on device"},
        {EIO, Port::ErrorResource, nullptr},
        {EBADF, Port::ErrorResource, nullptr},
        {EAGAIN, Port::ErrorResource, nullptr},
        {EINVAL, Port::ErrorUnsupportedOperation, nullptr},
        {ENOTTY, Port::ErrorUnsupportedOperation, nullptr},
        {EPIPE, Port::ErrorUnknown, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // The mapping takes the number as an argument and needs no open device, so a
        // default-constructed port is enough.
        const CkuvSerialPortErrorInfo info = port.d_func()->getSystemError(c.number);
        EXPECT_EQ(info.errorCode, c.code);
        EXPECT_EQ(text(info.errorString), c.fixedText ? c.fixedText : ::strerror(c.number));
    }
    // Zero is not treated as success: it gives ErrorUnknown with an empty text, not ErrorNone.
    // Callers therefore have to decide that something failed before they ask for the mapping.
    const CkuvSerialPortErrorInfo none = port.d_func()->getSystemError(0);
    EXPECT_EQ(none.errorCode, Port::ErrorUnknown);
    EXPECT_TRUE(none.errorString.isEmpty());
}

TEST(SerialPortErrorInfo, ClearErrorEmitsNoneAndSetsNoErrorText)
{
    Port port;
    Recorder rec(&port);
    port.clearError();
    EXPECT_EQ(port.error(), Port::ErrorNone);
    EXPECT_EQ(port.errorString(), "No error");
    // Clearing also goes out through the error signal, so a slot connected to it has to expect
    // ErrorNone as a value.
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], Port::ErrorNone);
}

// ---- names and stored settings on a closed port ----

TEST(SerialPort, NamesAndPaths)
{
    Port port(CkuvString::fromLatin1("ttyS1"));
    EXPECT_EQ(text(port.portName()), "ttyS1");
    port.setPortName(CkuvString::fromLatin1("/tmp/ttyV0"));
    EXPECT_EQ(text(port.portName()), "/tmp/ttyV0");
    // A handle of -1 marks the closed port; setting a name does not touch the device.
    EXPECT_EQ(port.handle(), -1);
    EXPECT_TRUE(port.isSequential());
    EXPECT_TRUE(port.inherits("CkuvSerialPort"));
}

TEST(SerialPort, ClosedPortStoresSettingsAndAnnouncesChanges)
{
    Port port;
    Recorder rec(&port);
    EXPECT_TRUE(port.setDataBits(Port::Data7));
    // Setting the value already held succeeds but emits nothing, so the count below stays at one.
    EXPECT_TRUE(port.setDataBits(Port::Data7));
    ASSERT_EQ(rec.dataBits.size(), 1u);
    EXPECT_EQ(rec.dataBits[0], Port::Data7);
    EXPECT_EQ(port.dataBits(), Port::Data7);

    // Both directions start at 9600. After this call output is 19200 and input still 9600, so
    // asking for both at once has no single answer and gives -1.
    EXPECT_TRUE(port.setBaudRate(19200, Port::DirectionOutput));
    EXPECT_EQ(port.baudRate(Port::DirectionAll), -1);
    EXPECT_EQ(port.baudRate(Port::DirectionInput), 9600);
    // Output already has 19200, so only input changes and the second signal names DirectionInput,
    // although the call asked for both directions.
    EXPECT_TRUE(port.setBaudRate(19200, Port::DirectionAll));
    ASSERT_EQ(rec.rates.size(), 2u);
    EXPECT_EQ(rec.rates[1], 19200);
    EXPECT_EQ(rec.rateDirections[1], int(Port::DirectionInput));
    EXPECT_EQ(port.baudRate(), 19200);

    // Not checked until the port opens.
    EXPECT_TRUE(port.setBaudRate(0));
    EXPECT_EQ(port.baudRate(), 0);
}

TEST(SerialPort, ClosedPortRefusesLineOperations)
{
    Port port;
    Recorder rec(&port);
    // Each refused call prints a line, and the capture lets the test count them.
    kuvtest::StdoutCapture out;
    EXPECT_FALSE(port.flush());
    EXPECT_EQ(port.error(), Port::ErrorNotOpen);
    EXPECT_EQ(port.errorString(), "Device is not open");
    EXPECT_EQ(int(port.pinoutSignals()), 0);
    EXPECT_FALSE(port.setDataTerminalReady(true));
    EXPECT_FALSE(port.setRequestToSend(true));
    EXPECT_FALSE(port.setBreakEnabled(true));
    EXPECT_FALSE(port.clear());
    // The line state of a closed port is not asked of descriptor -1.
    EXPECT_FALSE(port.isDataTerminalReady());
    EXPECT_FALSE(port.isRequestToSend());
    EXPECT_EQ(port.error(), Port::ErrorNotOpen);
    const std::string printed = out.text();
    size_t lines = 0;
    // Each search starts one character after the last match, so every occurrence is counted once.
    for (size_t at = printed.find("serialport: device not open"); at != std::string::npos;
         at = printed.find("serialport: device not open", at + 1))
        ++lines;
    // Eight calls were refused: flush, pinoutSignals, the three line setters, clear and the two
    // line getters. Each one prints one line and emits one error; reading error() or errorString()
    // adds nothing.
    EXPECT_EQ(lines, 8u);
    EXPECT_EQ(rec.errors.size(), 8u);

    // close says so without the line; waits end at once instead of hanging.
    kuvtest::StdoutCapture quiet;
    // The second capture keeps what close prints apart from the eight lines counted above.
    port.close();
    EXPECT_EQ(port.error(), Port::ErrorNotOpen);
    EXPECT_EQ(quiet.text().find("device not open"), std::string::npos);
    EXPECT_FALSE(port.waitForReadyRead(-1));
    EXPECT_EQ(port.error(), Port::ErrorNotOpen);
    EXPECT_FALSE(port.waitForBytesWritten(-1));
    EXPECT_EQ(port.error(), Port::ErrorNotOpen);
}

// ---- opening ----

TEST_F(SerialPortLoop, OpenModesAndFailures)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    Recorder rec(&port);

    // A valid direction does not rescue a mode: append, truncate, text and unbuffered access are
    // refused even when joined with reading or writing, and Closed is refused because it names no
    // direction.
    const struct {
        int mode;
    } refused[] = {{KUV::Closed}, {KUV::ReadOnly | KUV::AppendMode}, {KUV::ReadWrite | KUV::TruncateMode},
                   {KUV::ReadWrite | KUV::TextMode}, {KUV::ReadOnly | KUV::NoBuffer}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.mode);
        // Joined flags are kept as a plain int in the table, so they have to be wrapped again
        // before open accepts them.
        EXPECT_FALSE(port.open(KUVOpenMode(CkuvFlag(c.mode))));
        EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
        EXPECT_EQ(port.errorString(), "Unsupported open mode");
        EXPECT_FALSE(port.isOpen());
    }

    // Drops the errors of the refused opens, so the count below covers the successful one alone.
    rec.errors.clear();
    {
        kuvtest::StdoutCapture out;
        ASSERT_TRUE(port.open(KUV::ReadWrite));
        // A successful open prints a summary that contains the port's name; the capture also keeps
        // it out of the test log.
        EXPECT_NE(out.text().find("name: " + pty.path()), std::string::npos);
    }
    ASSERT_EQ(rec.errors.size(), 1u);
    // Success is announced through the error signal as well, with ErrorNone.
    EXPECT_EQ(rec.errors[0], Port::ErrorNone);
    EXPECT_GE(port.handle(), 0);
    EXPECT_EQ(::fcntl(port.handle(), F_GETFL) & O_ACCMODE, O_RDWR);
    // Close-on-exec keeps programs started later from inheriting the descriptor and holding the
    // line open.
    EXPECT_TRUE(::fcntl(port.handle(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(port.d_func()->isReadNotificationEnabled());
    const ReadNotifier *reader = port.d_func()->readNotifier;
    // The notifier has to exist before its type, socket and parent are looked at, hence the
    // assertion that stops the test.
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->type(), int(CkuvSocketNotifier::Read));
    EXPECT_EQ(reader->socket(), port.handle());
    EXPECT_EQ(reader->parent(), &port);

    // The second open fails with an error but leaves the first one in force: the port still
    // reports open afterwards.
    EXPECT_FALSE(port.open(KUV::ReadWrite));
    EXPECT_EQ(port.error(), Port::ErrorOpen);
    EXPECT_EQ(port.errorString(), "Device is already open");
    EXPECT_TRUE(port.isOpen());

    port.close();
    EXPECT_EQ(port.handle(), -1);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SerialPortLoop, WriteOnlyOpenHasNoReadNotifier)
{
    // A second descriptor on the same terminal sees the settings the port writes, because they
    // belong to the terminal and not to a descriptor. It is opened before the port, since the port
    // asks for exclusive use of the line. O_NOCTTY keeps the terminal from becoming the
    // controlling one of the test process.
    const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios tio;

    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::WriteOnly));
    EXPECT_EQ(::fcntl(port.handle(), F_GETFL) & O_ACCMODE, O_WRONLY);
    // Without reading, no notifier object is created at all; it is not merely disabled.
    EXPECT_FALSE(port.d_func()->readNotifier);
    ::tcgetattr(probe, &tio);
    // CLOCAL makes the terminal ignore the modem status lines, and a write-only open has to set it
    // too.
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    port.close();
    ::close(probe);
}

TEST(SerialPortOpen, MissingDeviceAndNonTerminal)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    Port port(CkuvString::fromLocal8Bit(dir.file("ttyNone").c_str()));
    EXPECT_FALSE(port.open(KUV::ReadWrite));
    EXPECT_EQ(port.error(), Port::ErrorDeviceNotFound);
    EXPECT_EQ(port.errorString(), "CkuvDevice: No such file or directory");
    EXPECT_FALSE(port.isOpen());

    // A plain file is no terminal: the settings cannot be read.
    FILE *f = ::fopen(dir.file("plain").c_str(), "w");
    ASSERT_TRUE(f);
    ::fclose(f);
    // The same port object is used again after its failed open, which shows that a failure leaves
    // it closed and ready for another name.
    port.setPortName(CkuvString::fromLocal8Bit(dir.file("plain").c_str()));
    // Built after the first failure, so only the errors of the second open are recorded.
    Recorder recorder(&port);
    EXPECT_FALSE(port.open(KUV::ReadWrite));
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
    EXPECT_EQ(port.handle(), -1);
    EXPECT_FALSE(port.isOpen());
    // Exclusive mode is refused first (reported, the open goes on), then
    // reading the settings fails.
    const std::vector<Port::SerialPortError> expected{Port::ErrorNone, Port::ErrorUnsupportedOperation,
                                                      Port::ErrorUnsupportedOperation};
    // The leading ErrorNone comes from open itself, before it touches the settings. The two
    // failures share one code because ENOTTY maps to ErrorUnsupportedOperation.
    EXPECT_EQ(recorder.errors, expected);
}

TEST_F(SerialPortLoop, RefusedRateClosesAndKeepsTheRawSettings)
{
    const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios before;
    ::tcgetattr(probe, &before);
    // A new terminal starts in canonical mode. Without this the check in the loop would pass even
    // if open had written nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);

    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    // The two rates fail for different reasons: 0 is no rate at all, while 14400 is a positive
    // rate missing from the standard table. The texts below tell them apart.
    for (int rate : {0, 14400}) {
        SCOPED_TRACE(rate);
        ::tcsetattr(probe, TCSANOW, &before);
        // The closed port stores the rate unchecked, so the refusal comes from open. The saved
        // settings were put back just before, so each round starts in canonical mode.
        port.setBaudRate(rate);
        EXPECT_FALSE(port.open(KUV::ReadWrite));
        EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
        EXPECT_EQ(port.errorString(), rate == 0 ? "Invalid baud rate value" : "Custom baud rate is not supported");
        EXPECT_EQ(port.handle(), -1);
        EXPECT_FALSE(port.isOpen());
        // The raw settings were written before the rate was refused.
        termios after;
        ::tcgetattr(probe, &after);
        EXPECT_FALSE(after.c_lflag & ICANON);
    }
    ::close(probe);
}

TEST_F(SerialPortLoop, CloseRestoresTheLineSettings)
{
    // This descriptor stays open across the port's close, so the settings can still be read once
    // the port has given up its own.
    const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    termios tio;
    ::tcgetattr(probe, &tio);
    // Proves that open did switch to raw mode; otherwise finding ICANON after close would say
    // nothing about restoring.
    EXPECT_FALSE(tio.c_lflag & ICANON);
    port.close();
    ::tcgetattr(probe, &tio);
    EXPECT_TRUE(tio.c_lflag & ICANON);
    ::close(probe);
}

// ---- settings on an open port ----

// A pseudo-terminal forces eight data bits without parity, so the rules
// for the control flags are checked on a record.
TEST(SerialPortSettings, TermiosRules)
{
    // The rules are static functions that change only the record passed in, so no device is
    // needed.
    typedef CkuvSerialPortPrivate P;
    // Values outside the enumeration, here 9 and -1, fall back to eight bits.
    const struct {
        Port::DataBits bits;
        tcflag_t size;
    } sizes[] = {{Port::Data5, CS5}, {Port::Data6, CS6}, {Port::Data7, CS7}, {Port::Data8, CS8},
                 {Port::DataBits(9), CS8}, {Port::DataBits(-1), CS8}};
    for (const auto &c : sizes) {
        termios tio;
        ::memset(&tio, 0, sizeof tio);
        // Starting with all size bits set shows that the old size is cleared first. CS5 is zero on
        // Linux, so merely adding it to CS8 would leave eight bits.
        tio.c_cflag = CS8;
        P::applyDataBits(&tio, c.bits);
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size) << int(c.bits);
    }

    // ParityNone drops PARENB but leaves PARODD as it was. An unknown value such as 1 turns parity
    // on and also keeps PARODD, so it ends odd or even depending on the start. It marks bad bytes
    // with INPCK and PARMRK, where the known values set IGNPAR.
    const struct {
        int parity;
        tcflag_t startFlags;
        tcflag_t cflags; // PARENB | PARODD | CMSPAR afterwards
        tcflag_t iflags; // IGNPAR | INPCK | PARMRK afterwards
    } parities[] = {
        {Port::ParityNone, PARENB | PARODD, PARODD, IGNPAR},
        {Port::ParityEven, PARODD | INPCK, PARENB, IGNPAR},
        {Port::ParityOdd, 0, PARENB | PARODD, IGNPAR},
        {Port::ParitySpace, PARODD, PARENB | CMSPAR, IGNPAR},
        {Port::ParityMark, 0, PARENB | PARODD | CMSPAR, IGNPAR},
        {1, PARODD, PARENB | PARODD, INPCK | PARMRK},
        {1, 0, PARENB, INPCK | PARMRK},
        {-1, PARODD, PARENB | PARODD, INPCK | PARMRK},
    };
    for (const auto &c : parities) {
        SCOPED_TRACE(c.parity);
        termios tio;
        ::memset(&tio, 0, sizeof tio);
        // One table field holds start flags for both words. The masks split them, because the
        // INPCK bit has another meaning in the control flags.
        tio.c_cflag = c.startFlags & (PARENB | PARODD);
        tio.c_iflag = c.startFlags & INPCK;
        P::applyParity(&tio, Port::Parity(c.parity));
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.cflags);
        EXPECT_EQ(tio.c_iflag & (IGNPAR | INPCK | PARMRK), c.iflags);
    }

    termios tio;
    ::memset(&tio, 0, sizeof tio);
    P::applyStopBits(&tio, Port::StopBitsTwo);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    // CSTOPB is set before each unknown value is applied, so the checks prove that it gets cleared
    // and was not simply absent. Anything unknown means one stop bit.
    P::applyStopBits(&tio, Port::StopBits(3));
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    P::applyStopBits(&tio, Port::StopBitsTwo);
    P::applyStopBits(&tio, Port::StopBits(-1));
    EXPECT_FALSE(tio.c_cflag & CSTOPB);

    const struct {
        int flow;
        bool rtscts;
        bool xonxoff;
    } flows[] = {{Port::FlowHardware, true, false}, {Port::FlowSoftware, false, true}, {Port::FlowNone, false, false},
                 {7, false, false}, {-1, false, false}};
    for (const auto &c : flows) {
        ::memset(&tio, 0, sizeof tio);
        // Each row starts from the opposite of what it expects. FlowHardware, for example, begins
        // with CRTSCTS off and the three XON/XOFF bits on, and has to swap both.
        tio.c_cflag = c.rtscts ? 0 : CRTSCTS;
        tio.c_iflag = c.xonxoff ? 0 : (IXON | IXOFF | IXANY);
        P::applyFlowControl(&tio, Port::FlowControl(c.flow));
        EXPECT_EQ(bool(tio.c_cflag & CRTSCTS), c.rtscts) << c.flow;
        // All three bits must be set to count as software flow control. One leftover bit would
        // also compare as false, so the next check asks for none at all.
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF | IXANY)) == (IXON | IXOFF | IXANY), c.xonxoff) << c.flow;
        if (!c.xonxoff) {
            EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0)) << c.flow;
        }
    }
}

TEST_F(SerialPortLoop, LineSettingsReachTheTerminal)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    // Set while the port is closed, so these values are only stored; open then has to write them
    // to the terminal.
    port.setStopBits(Port::StopBitsTwo);
    port.setFlowControl(Port::FlowSoftware);
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    termios tio = portTermios(port);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(IXON | IXOFF | IXANY));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    // With VMIN and VTIME both zero, a read returns at once with whatever is there, possibly 0
    // bytes, so an empty read does not block the event loop.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    // On an open port a setter writes to the terminal at once, so the change can be read back
    // straight away.
    EXPECT_TRUE(port.setStopBits(Port::StopBitsOne));
    EXPECT_FALSE(portTermios(port).c_cflag & CSTOPB);
    EXPECT_TRUE(port.setFlowControl(Port::FlowHardware));
    tio = portTermios(port);
    EXPECT_TRUE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | IXANY));
    EXPECT_EQ(port.flowControl(), Port::FlowHardware);
    // The pseudo-terminal does not keep the parity control flags, so only the input flags show
    // which rule was applied.
    EXPECT_TRUE(port.setParity(Port::Parity(1)));
    EXPECT_EQ(portTermios(port).c_iflag & (INPCK | PARMRK | IGNPAR), tcflag_t(INPCK | PARMRK));
    EXPECT_TRUE(port.setParity(Port::ParityOdd));
    EXPECT_EQ(portTermios(port).c_iflag & (INPCK | PARMRK | IGNPAR), tcflag_t(IGNPAR));
}

TEST_F(SerialPortLoop, BaudRatesPerDirection)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    // The terminal interface keeps one rate for both directions here; the
    // split rates are applied without error, the output one last.
    port.setBaudRate(9600, Port::DirectionInput);
    port.setBaudRate(115200, Port::DirectionOutput);
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    termios tio = portTermios(port);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B115200));

    // Without a direction argument the rate applies to input and output together.
    EXPECT_TRUE(port.setBaudRate(1800));
    tio = portTermios(port);
    EXPECT_EQ(::cfgetispeed(&tio), speed_t(B1800));
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B1800));

    Recorder rec(&port);
    // An open port tries the rate on the line before storing it. The refused 14400 leaves 1800 in
    // place and emits no change, unlike a closed port, which would have stored it.
    EXPECT_FALSE(port.setBaudRate(14400));
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
    EXPECT_EQ(port.errorString(), "Custom baud rate is not supported");
    EXPECT_EQ(port.baudRate(), 1800);
    EXPECT_TRUE(rec.rates.empty());
}

TEST(SerialPortRates, StandardTable)
{
    const CkuvList<int> rates = CkuvSerialPortPrivate::standardBaudRates();
    ASSERT_EQ(rates.size(), 30);
    EXPECT_EQ(rates.first(), 50);
    EXPECT_EQ(rates.last(), 4000000);
    // Strictly rising order also rules out duplicates.
    for (int i = 1; i < rates.size(); ++i)
        EXPECT_LT(rates.at(i - 1), rates.at(i));
    EXPECT_EQ(CkuvSerialPortPrivate::settingFromBaudRate(1800), int(B1800));
    EXPECT_EQ(CkuvSerialPortPrivate::settingFromBaudRate(921600), int(B921600));
    // Zero means that the rate has no standard setting. A rate of 0 gives the same answer, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(CkuvSerialPortPrivate::settingFromBaudRate(14400), 0);
    EXPECT_EQ(CkuvSerialPortPrivate::settingFromBaudRate(0), 0);
}

// ---- modem lines and break ----

TEST_F(SerialPortLoop, ModemLinesRefusedByAPseudoTerminal)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    // A pseudo-terminal has no modem lines, so the request fails with ENOTTY. The result 0 also
    // stands for no line raised, so a caller has to look at the error to tell the difference.
    EXPECT_EQ(int(port.pinoutSignals()), 0);
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
    EXPECT_EQ(port.errorString(), ::strerror(ENOTTY));
    EXPECT_FALSE(port.setDataTerminalReady(true));
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);

    // Without this the error checked after setRequestToSend could be left over from the calls
    // above.
    port.clearError();
    EXPECT_TRUE(port.setFlowControl(Port::FlowHardware));
    // Under hardware flow control the RTS line belongs to the driver, so the port refuses before
    // asking the system. The empty text shows it: a system failure would have carried the ENOTTY
    // text.
    EXPECT_FALSE(port.setRequestToSend(true));
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
    EXPECT_TRUE(port.errorString().empty());
}

TEST_F(SerialPortLoop, BreakStateIsAnnouncedOnceAndEndsWithClose)
{
    if (kuvtest::underEmulator())
        GTEST_SKIP() << "qemu-user does not implement the break ioctls (TIOCSBRK, TIOCCBRK)";
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    EXPECT_TRUE(port.setBreakEnabled(true));
    // The break is already on, so the call succeeds without a second signal.
    EXPECT_TRUE(port.setBreakEnabled(true));
    ASSERT_EQ(rec.breaks.size(), 1u);
    EXPECT_TRUE(rec.breaks[0]);
    EXPECT_TRUE(port.isBreakEnabled());
    port.close();
    EXPECT_FALSE(port.isBreakEnabled());
    // Closing resets the break state without announcing it, so a slot that follows this signal
    // does not hear that the break ended.
    EXPECT_EQ(rec.breaks.size(), 1u);
}

// ---- reading and writing through the event loop ----

TEST_F(SerialPortLoop, ReadsArriveThroughTheLoop)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    ASSERT_TRUE(pty.send("hello\nworld"));

    // Nothing is read behind the loop's back.
    char c;
    // The bytes already wait in the terminal, but read serves only the port's own buffer, which is
    // filled when the event loop or a wait handles a read event.
    EXPECT_EQ(port.read(&c, 1), 0);

    // 11 is six bytes of the first line with its newline plus five of the second.
    ASSERT_TRUE(spinUntil([&] { return port.bytesAvailable() == 11; }));
    // The text may arrive in more than one piece, so the number of signals is not fixed.
    EXPECT_GE(rec.readyReads, 1);
    EXPECT_TRUE(port.canReadLine());
    EXPECT_EQ(std::string(port.readLine().constData()), "hello\n");
    const CkuvByteArray rest = port.readAll();
    EXPECT_EQ(std::string(rest.constData(), size_t(rest.size())), "world");
    EXPECT_TRUE(port.atEnd());
}

TEST_F(SerialPortLoop, WritesGoOutAtWritableEventsAndAreAnnounced)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    const std::string payload = "01234567890123456789";
    // write only queues: it returns the full 20, yet nothing reaches the other end until the loop
    // reports the line writable.
    EXPECT_EQ(port.write(payload.data(), kint64(payload.size())), kint64(payload.size()));
    EXPECT_EQ(port.bytesToWrite(), 20);
    EXPECT_FALSE(pty.hasPendingOutput());
    EXPECT_TRUE(port.d_func()->isWriteNotificationEnabled());
    const WriteNotifier *writer = port.d_func()->writeNotifier;
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->type(), int(CkuvSocketNotifier::Write));
    EXPECT_EQ(writer->parent(), &port);

    ASSERT_TRUE(spinUntil([&] { return !rec.written.empty(); }));
    ASSERT_EQ(rec.written.size(), 1u);
    EXPECT_EQ(rec.written[0], 20);
    EXPECT_EQ(port.bytesToWrite(), 0);
    // An idle line is almost always writable, so a notifier left on with an empty queue would wake
    // the loop without end.
    EXPECT_FALSE(port.d_func()->isWriteNotificationEnabled());
    EXPECT_EQ(pty.receive(20), payload);
}

TEST_F(SerialPortLoop, LargeWritesArriveWholeAndInOrder)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    // Far more than a pseudo-terminal buffers, so the data has to leave in several parts. Steps of
    // 7 through 26 letters give a, h, o, v, c and so on, so swapped or missing parts show up in
    // the comparison.
    std::string payload(100000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char('a' + (i * 7) % 26);
    port.write(payload.data(), kint64(payload.size()));
    std::string received;
    // The other end is drained inside the condition. If nobody read there, the terminal would fill
    // up and the remaining writes would not get through.
    ASSERT_TRUE(spinUntil([&] {
        received += pty.drain();
        return received.size() >= payload.size() && rec.totalWritten() == kint64(payload.size());
    }));
    EXPECT_EQ(received, payload);
}

TEST_F(SerialPortLoop, ReadBufferLimitPausesAndResumesReading)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    port.setReadBufferSize(1000);
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    ASSERT_TRUE(pty.send(std::string(1500, 'x')));
    // The limit takes 1000 of the 1500 bytes; the other 500 stay in the terminal.
    ASSERT_TRUE(spinUntil([&] { return port.bytesAvailable() == 1000; }));
    EXPECT_FALSE(port.d_func()->isReadNotificationEnabled());

    // Reading from the buffer alone does not resume; asking for more than
    // it holds does.
    char buf[1000];
    // 400 bytes remain and reading stays paused, although there is room below the limit again.
    EXPECT_EQ(port.read(buf, 600), 600);
    EXPECT_FALSE(port.d_func()->isReadNotificationEnabled());
    // Asking for 1000 with 400 held empties the buffer and turns the notifier back on, which lets
    // the remaining 500 in.
    EXPECT_EQ(port.read(buf, 1000), 400);
    EXPECT_TRUE(port.d_func()->isReadNotificationEnabled());
    ASSERT_TRUE(spinUntil([&] { return port.bytesAvailable() == 500; }));

    // A limit below what is held stops reading at the next event.
    port.setReadBufferSize(100);
    // The extra byte only causes a read event. With 500 held against a limit of 100 the port
    // switches the notifier off and leaves the byte in the terminal, so the count stays at 500.
    ASSERT_TRUE(pty.send("y"));
    ASSERT_TRUE(spinUntil([&] { return !port.d_func()->isReadNotificationEnabled(); }));
    EXPECT_EQ(port.bytesAvailable(), 500);
}

TEST_F(SerialPortLoop, ClearDropsBufferedAndQueuedBytes)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    ASSERT_TRUE(pty.send("abc"));
    ASSERT_TRUE(spinUntil([&] { return port.bytesAvailable() == 3; }));
    // The loop does not run before the clear, so the six bytes are still in the port's queue.
    port.write("queued", 6);
    EXPECT_TRUE(port.clear(Port::DirectionOutput));
    EXPECT_EQ(port.bytesToWrite(), 0);
    // Each direction is cleared on its own: dropping the output leaves the three received bytes
    // alone.
    EXPECT_EQ(port.bytesAvailable(), 3);
    EXPECT_TRUE(port.clear(Port::DirectionInput));
    EXPECT_EQ(port.bytesAvailable(), 0);
}

TEST_F(SerialPortLoop, BytesQueuedBeforeCloseAreNotSentAfterReopening)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    // Closed before the loop runs, so these bytes exist only in the port's queue and have to be
    // dropped with it.
    port.write("stale", 5);
    port.close();
    EXPECT_EQ(port.bytesToWrite(), 0);

    Recorder rec(&port);
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    port.write("fresh", 5);
    ASSERT_TRUE(spinUntil([&] { return rec.totalWritten() == 5; }));
    // Leftover bytes would arrive first and show up here in place of the new ones.
    EXPECT_EQ(pty.receive(5), "fresh");
}

TEST_F(SerialPortLoop, NestedCompletionKeepsItsCount)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    bool nested = false;
    // The slot writes and waits while the port is still announcing the first block, so the inner
    // completion runs inside the outer one. Each must keep its own byte count.
    CkuvConnection::connection(&port, "bytesWritten(int64)", &rec, [&](kint64) {
        // Completing the inner 50 bytes emits the signal again; without the flag every completion
        // would queue another write.
        if (nested)
            return;
        nested = true;
        port.write(std::string(50, 'b').c_str(), 50);
        EXPECT_TRUE(port.waitForBytesWritten(5000));
    });
    port.write(std::string(100, 'a').c_str(), 100);
    std::string received;
    ASSERT_TRUE(spinUntil([&] {
        received += pty.drain();
        return rec.totalWritten() >= 150 && received.size() >= 150;
    }));
    // The loop above accepts 150 or more, so a block announced twice is caught only by this exact
    // check.
    EXPECT_EQ(rec.totalWritten(), 150);
    EXPECT_EQ(received, std::string(100, 'a') + std::string(50, 'b'));
}

TEST_F(SerialPortLoop, HangUpIsReportedOnceAndStopsNotification)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);

    // Nothing there: a read of 0 bytes is no error.
    EXPECT_FALSE(port.d_func()->readNotification());
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(port.error(), Port::ErrorNone);

    // Closing the controlling end hangs up the line, which the port notices at its next read
    // event.
    pty.closeMaster();
    ASSERT_TRUE(spinUntil([&] { return !rec.errors.empty(); }));
    EXPECT_EQ(port.error(), Port::ErrorResource);
    EXPECT_EQ(port.errorString(), "Device disappeared from the system");
    // A hung-up line stays readable, so a notifier left on would report the same error at every
    // turn of the loop.
    EXPECT_FALSE(port.d_func()->isReadNotificationEnabled());

    // A write to the dead line fails once and leaves the notifier off.
    rec.errors.clear();
    port.write("x", 1);
    ASSERT_TRUE(spinUntil([&] { return !rec.errors.empty(); }));
    EXPECT_EQ(port.error(), Port::ErrorResource);
    EXPECT_FALSE(port.d_func()->isWriteNotificationEnabled());
    EXPECT_EQ(rec.errors.size(), 1u);
    // The failed byte is not dropped; it stays queued until a clear or a close.
    EXPECT_EQ(port.bytesToWrite(), 1);
}

// ---- waits ----

TEST_F(SerialPortLoop, WaitForReadyRead)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);
    // A timeout of 0 checks once and gives up; with nothing to read this is reported as a timeout.
    EXPECT_FALSE(port.waitForReadyRead(0));
    EXPECT_EQ(port.error(), Port::ErrorTimeout);
    EXPECT_EQ(port.errorString(), "Operation timed out");

    ASSERT_TRUE(pty.send("ping"));
    // The wait reads the line itself and emits readyRead, so the event loop does not have to run.
    EXPECT_TRUE(port.waitForReadyRead(-1));
    EXPECT_EQ(rec.readyReads, 1);
    EXPECT_EQ(port.bytesAvailable(), 4);

    // Time used up serving queued bytes ends the wait without an error.
    port.clearError();
    rec.errors.clear();
    ASSERT_EQ(port.write("w", 1), 1);
    EXPECT_FALSE(port.waitForReadyRead(0));
    EXPECT_EQ(port.error(), Port::ErrorNone);
    EXPECT_TRUE(rec.errors.empty());

    // A wait on a line that was hung up ends with the error, not a spin.
    pty.closeMaster();
    EXPECT_FALSE(port.waitForReadyRead(-1));
    EXPECT_EQ(port.error(), Port::ErrorResource);
}

TEST_F(SerialPortLoop, ReadyReadIsNotEmittedAgainFromItsOwnSlot)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    int emitted = 0;
    // -1 means that the slot has not finished its inner wait; the loop below spins until this
    // changes.
    int emittedDuringSlot = -1;
    bool innerRead = false;
    CkuvConnection::connection(&port, "readyRead()", &port, [&]() {
        ++emitted;
        // Only the first emission sends more and waits. A later one, for bytes that come after the
        // slot has returned, must not start over.
        if (emitted == 1) {
            pty.send("second");
            // The inner wait still reads the new bytes and returns true; only the signal is held
            // back while its slot is running.
            innerRead = port.waitForReadyRead(5000);
            emittedDuringSlot = emitted;
        }
    });
    ASSERT_TRUE(pty.send("first"));
    ASSERT_TRUE(spinUntil([&] { return emittedDuringSlot != -1; }));
    EXPECT_TRUE(innerRead);
    EXPECT_EQ(emittedDuringSlot, 1);
    // More than the five bytes of the first message proves that the inner wait added some. The
    // second message may come in parts, so no exact size is asked for.
    EXPECT_GT(port.bytesAvailable(), 5);
}

TEST_F(SerialPortLoop, WaitForBytesWritten)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    Recorder rec(&port);

    // Nothing queued, nothing pending: false at once, error unchanged.
    EXPECT_FALSE(port.waitForBytesWritten(1000));
    EXPECT_EQ(port.error(), Port::ErrorNone);

    port.write("0123456789", 10);
    // True here means that the block was handed to the system. Its bytesWritten signal is still
    // pending, so the recorder has seen nothing yet.
    EXPECT_TRUE(port.waitForBytesWritten(1000));
    EXPECT_EQ(pty.receive(10), "0123456789");
    EXPECT_TRUE(rec.written.empty());

    // The block handed to the system is announced by the next wait even
    // though nothing more is queued.
    EXPECT_TRUE(port.waitForBytesWritten(-1));
    ASSERT_EQ(rec.written.size(), 1u);
    EXPECT_EQ(rec.written[0], 10);
    // Now nothing is queued or pending, so even a wait without a time limit returns false at once.
    EXPECT_FALSE(port.waitForBytesWritten(-1));
}

TEST_F(SerialPortLoop, WriteOnlyPortCannotWaitForReading)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::WriteOnly));
    // Without a limit this would hang if the port waited for data it cannot read, so it has to
    // refuse first.
    EXPECT_FALSE(port.waitForReadyRead(-1));
    EXPECT_EQ(port.error(), Port::ErrorUnsupportedOperation);
    port.write("ab", 2);
    EXPECT_TRUE(port.waitForBytesWritten(1000));
    EXPECT_EQ(pty.receive(2), "ab");
}

TEST_F(SerialPortLoop, DestructionClosesAnOpenPort)
{
    int fd = -1;
    {
        Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
        ASSERT_TRUE(port.open(KUV::ReadWrite));
        // The number is kept because the port is gone by the time it is checked.
        fd = port.handle();
    }
    // Asking for the descriptor flags fails with EBADF once the number is closed, which shows that
    // the destructor closed the line.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(SerialPortLoop, CloseFromAReadyReadSlot)
{
    Port port(CkuvString::fromLocal8Bit(pty.path().c_str()));
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    // The port is closed from inside its own read handling, so the code that emitted the signal
    // has to cope with a closed port when the slot returns.
    CkuvConnection::connection(&port, "readyRead()", &port, [&]() { port.close(); });
    ASSERT_TRUE(pty.send("bye"));
    ASSERT_TRUE(spinUntil([&] { return !port.isOpen(); }));
    // Gives the loop a few turns to deal with whatever the close left behind before the port is
    // opened again.
    spin(3);
    ASSERT_TRUE(port.open(KUV::ReadWrite));
    // The reopened port has to have a working read notifier, with no state left over from the one
    // that was closed in the middle of its event.
    EXPECT_TRUE(port.d_func()->isReadNotificationEnabled());
}
