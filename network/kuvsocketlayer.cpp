/*
 * Wraps one socket descriptor with a state machine and turns failed system calls into a
 * SocketError with a message. The public methods check descriptor, state or type before handing
 * over to the native calls, and the failure helpers look up error numbers in one table or switch
 * per kind of call. init comes first, because the operations are refused without a descriptor;
 * then a client connects, while a server goes through bind, listen and accept in that order. As
 * init sets up non-blocking mode, the wait methods are the way to learn when reading or writing
 * can go on.
 */
#include "network/kuvsocketlayer.h"

#include "network/kuvsocketlayer_p.h"
#include "network/platform/kuvsockets_p.h"

#include <cerrno>
#include <cstring>

namespace Zarvik {

const char *CkuvSocketLayerPrivate::errorText(ErrorString code)
{
    // Indexed by the numeric value of ErrorString, so the order here must follow that enumeration:
    // a text inserted in the middle shifts the messages after it. A code outside the table gives
    // Unknown error.
    static const char *const texts[] = {
        "CkuvSocketLayer: Unable to initialize a non-blocking socket",
        "CkuvSocketLayer: Unable to initialize  broadcasting socket",
        "CkuvSocketLayer: Attempt to use an IPv6 socket on a platform without ipv6 support",
        "CkuvSocketLayer: The remote host closed the connection",
        "CkuvSocketLayer: Network operation timed out",
        "CkuvSocketLayer: Out of resources",
        "CkuvSocketLayer: Unsupported socket operation",
        "CkuvSocketLayer: Unsupported protocol type",
        "CkuvSocketLayer: Invalid socket socketDescriptor",
        "CkuvSocketLayer: Network unreachable",
        "CkuvSocketLayer: Permission denied",
        "CkuvSocketLayer: Connection time out",
        "CkuvSocketLayer: Connection refused",
        "CkuvSocketLayer: The bound address is already in use",
        "CkuvSocketLayer: The address is not available",
        "CkuvSocketLayer: The address is protected",
        "CkuvSocketLayer: Datagram is to large to send",
        "CkuvSocketLayer: Unable to send a message",
        "CkuvSocketLayer: Unable to receive a message",
        "CkuvSocketLayer: Unable to write",
        "CkuvSocketLayer: Unable to read",
        "CkuvSocketLayer: Another socket is already listening on the same port",
    };
    const int i = static_cast<int>(code);
    return i >= 0 && i < static_cast<int>(sizeof texts / sizeof texts[0]) ? texts[i] : "Unknown error";
}

CkuvSocketLayerPrivate::CkuvSocketLayerPrivate(CkuvSocketLayer *owner)
    : socketDescriptor(-1),
      socketType(CkuvSocketEnums::UnknownSocketType),
      socketProtocol(CkuvSocketEnums::UnknownProtocol),
      socketState(CkuvSocketEnums::Unconnected),
      socketError(CkuvSocketEnums::UnknownError),
      socketErrorString("Unknown error"),
      peerPort(0),
      localPort(0),
      mm_ptr(owner)
{
}

// The most recent failure is the one that explains the current result, so
// each recording replaces the previous one.
void CkuvSocketLayerPrivate::setError(CkuvSocketEnums::SocketError error, ErrorString code)
{
    setError(error, errorText(code));
}

void CkuvSocketLayerPrivate::setError(CkuvSocketEnums::SocketError error, const std::string &text)
{
    socketError = error;
    socketErrorString = text;
}

namespace {
// What an error number of a system call means: the error and its message.
struct Meaning {
    int err;
    CkuvSocketEnums::SocketError error;
    CkuvSocketLayerPrivate::ErrorString text;
};
typedef CkuvSocketLayerPrivate P;

// One table per system call, because the same number can mean different things: EINVAL stands for
// an unsupported protocol here, but for an unsupported operation when connecting or binding.
const Meaning kCreateErrors[] = {
    {ENOMEM, CkuvSocketEnums::OutOfResources, P::ResourceErrorString},
    {ENFILE, CkuvSocketEnums::OutOfResources, P::ResourceErrorString},
    {EMFILE, CkuvSocketEnums::OutOfResources, P::ResourceErrorString},
    {ENOBUFS, CkuvSocketEnums::OutOfResources, P::ResourceErrorString},
    {EACCES, CkuvSocketEnums::AccessDenied, P::AccessErrorString},
    {EINVAL, CkuvSocketEnums::UnsupportedOperation, P::ProtocolUnsupportedErrorString},
    {EPROTONOSUPPORT, CkuvSocketEnums::UnsupportedOperation, P::ProtocolUnsupportedErrorString},
    {EAFNOSUPPORT, CkuvSocketEnums::UnsupportedOperation, P::ProtocolUnsupportedErrorString},
};

// An address in use is a NetworkFailure here, while kBindErrors reports AddressInUse. A connect
// that the system itself timed out is a NetworkFailure too; OperationTimedOut is what
// waitForReadOrWrite records when its own wait runs out.
const Meaning kConnectErrors[] = {
    {EPERM, CkuvSocketEnums::AccessDenied, P::AccessErrorString},
    {EACCES, CkuvSocketEnums::AccessDenied, P::AccessErrorString},
    {EAGAIN, CkuvSocketEnums::OutOfResources, P::ResourceErrorString}, // no local port left
    {ENOBUFS, CkuvSocketEnums::OutOfResources, P::ResourceErrorString},
    {EINVAL, CkuvSocketEnums::UnsupportedOperation, P::OperationUnsupportedErrorString},
    {EADDRINUSE, CkuvSocketEnums::NetworkFailure, P::AddressInuseErrorString},
    {ENETUNREACH, CkuvSocketEnums::NetworkFailure, P::HostUnreachableErrorString},
    {ETIMEDOUT, CkuvSocketEnums::NetworkFailure, P::ConnectionTimeOutErrorString},
    {ECONNREFUSED, CkuvSocketEnums::ConnectionRefused, P::ConnectionRefusedErrorString},
};

// EACCES gets a message of its own here, since for a bind it typically means a port reserved for
// privileged processes.
const Meaning kBindErrors[] = {
    {EACCES, CkuvSocketEnums::AccessDenied, P::AddressProtectedErrorString},
    {EINVAL, CkuvSocketEnums::UnsupportedOperation, P::OperationUnsupportedErrorString},
    {EADDRINUSE, CkuvSocketEnums::AddressInUse, P::AddressInuseErrorString},
    {EADDRNOTAVAIL, CkuvSocketEnums::AddressNotAvailable, P::AddressNotAvailableErrorString},
};

// Records the meaning of err from the table; an error number it does not
// list leaves the recorded error as it was.
template <std::size_t N> void record(P *d, const Meaning (&table)[N], int err)
{
    for (const Meaning &m : table)
        if (m.err == err) {
            d->setError(m.error, m.text);
            return;
        }
}
} // namespace

void CkuvSocketLayerPrivate::createFailed(int err)
{
    record(this, kCreateErrors, err);
}

// Takes the error number of a connect call, 0 for success. EISCONN counts as success because a
// repeated call on a non-blocking socket can answer so once the earlier attempt has gone through.
// False covers both a pending and a failed attempt; a pending one is recognised by the state
// Connecting, while a failed one leaves the state as it was.
bool CkuvSocketLayerPrivate::connectResult(int err)
{
    if (err == 0 || err == EISCONN) {
        socketState = CkuvSocketEnums::Connected;
        return true;
    }
    if (err == EALREADY || err == EINPROGRESS || err == EINTR) // the attempt goes on in the background
        socketState = CkuvSocketEnums::Connecting;
    else
        record(this, kConnectErrors, err);
    return false;
}

void CkuvSocketLayerPrivate::bindFailed(int err)
{
    record(this, kBindErrors, err);
}

// Gives -2 when there is just no data yet and -1 for a failure. Error numbers not listed return -1
// but leave the recorded error as it was, so the error then need not belong to this read.
kint64 CkuvSocketLayerPrivate::readFailed(int err)
{
    switch (err) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ; equal ones would make a duplicate case label.
    case EWOULDBLOCK:
#endif
        return -2; // nothing to read now; told apart from the end of the stream
    case EIO:
    case EBADF:
    case EINVAL:
        setError(CkuvSocketEnums::NetworkFailure, ReadErrorString);
        return -1;
    default:
        return -1;
    }
}

// Gives 0 when the socket cannot take data at the moment, so that the caller can offer the same
// bytes again later, and -1 for a failure. Only a lost connection closes the socket; after a
// datagram that was too large it stays usable.
kint64 CkuvSocketLayerPrivate::writeFailed(int err)
{
    switch (err) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return 0;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
        setError(CkuvSocketEnums::RemoteHostClosed, RemoteHostClosedErrorString);
        // Goes through the owner so that the descriptor, state, ports and addresses are reset
        // together. The error recorded above survives, as close does not set one.
        mm_func()->close();
        return -1;
    case EMSGSIZE:
        setError(CkuvSocketEnums::DatagramTooLarge, DatagramTooLargeErrorString);
        return -1;
    default:
        return -1;
    }
}

void CkuvSocketLayerPrivate::sendDatagramFailed(int err)
{
    if (err == EMSGSIZE)
        setError(CkuvSocketEnums::DatagramTooLarge, DatagramTooLargeErrorString);
    else
        setError(CkuvSocketEnums::NetworkFailure, SendDatagramErrorString);
}

CkuvSocketLayer::CkuvSocketLayer() : d_ptr(new CkuvSocketLayerPrivate(this)) {}

CkuvSocketLayer::~CkuvSocketLayer()
{
    // Must come before the delete, since close works on the private object.
    if (isValid())
        close();
    delete d_ptr;
}

// Opens a new socket, closing the one held before. If an option that the socket depends on cannot
// be set, the new descriptor is closed again and the object is left without a socket, but with the
// error recorded.
bool CkuvSocketLayer::init(SocketType type, NetWorkProtocol protocol)
{
    KUV_D(CkuvSocketLayer);
    if (isValid())
        close();
    if (!d->createNewSocket(type, protocol))
        return false;
    // Without this, reads and writes could block the calling thread, and the would-block cases in
    // readFailed and writeFailed would not arise.
    if (!setOption(NonBlockingOption, 1)) {
        d->setError(CkuvSocketEnums::UnsupportedOperation, CkuvSocketLayerPrivate::NonBlockingInitFailedErrorString);
        close();
        return false;
    }
    // The system refuses to send to a broadcast address unless this option is on.
    if (type == CkuvSocketEnums::UdpSocket && !setOption(BroadcastOption, 1)) {
        d->setError(CkuvSocketEnums::UnsupportedOperation, CkuvSocketLayerPrivate::BroadcastingInitFailedErrorString);
        close();
        return false;
    }
    // 0xC000 is 49152 bytes, or 48 KiB. The sizes are a wish only: a refusal does not make init
    // fail.
    setReceiveBufferSize(0xC000);
    setSendBufferSize(0xC000);
    d->socketType = type;
    d->socketProtocol = protocol;
    return true;
}

// Adopts an existing descriptor and from then on closes it like one of its own. The state is taken
// from the caller without a check, so it has to match what the descriptor really is.
bool CkuvSocketLayer::init(int descriptor, SocketState state)
{
    KUV_D(CkuvSocketLayer);
    if (isValid())
        close();
    d->socketDescriptor = descriptor;
    if (!d->fetchConnectionParameters()) {
        // The descriptor is let go without being closed, so here it still belongs to the caller.
        // When setting an option fails further down, it is closed instead.
        d->socketDescriptor = -1;
        return false;
    }
    if (d->socketType != CkuvSocketEnums::UnknownSocketType) {
        if (!setOption(NonBlockingOption, 1)) {
            d->setError(CkuvSocketEnums::UnsupportedOperation,
                        CkuvSocketLayerPrivate::NonBlockingInitFailedErrorString);
            close();
            return false;
        }
        if (d->socketType == CkuvSocketEnums::UdpSocket && !setOption(BroadcastOption, 1)) {
            d->setError(CkuvSocketEnums::UnsupportedOperation,
                        CkuvSocketLayerPrivate::BroadcastingInitFailedErrorString);
            close();
            return false;
        }
    }
    // Set last, because close would put it back to Unconnected.
    d->socketState = state;
    return true;
}

bool CkuvSocketLayer::isValid() const
{
    return d_func()->socketDescriptor != -1;
}

int CkuvSocketLayer::socketDescriptor() const
{
    return d_func()->socketDescriptor;
}

CkuvSocketLayer::SocketType CkuvSocketLayer::socketType() const
{
    return d_func()->socketType;
}

CkuvSocketLayer::NetWorkProtocol CkuvSocketLayer::protocol() const
{
    return d_func()->socketProtocol;
}

CkuvSocketLayer::SocketState CkuvSocketLayer::state() const
{
    return d_func()->socketState;
}

// Starts as UnknownError, and the methods here do not reset it on success, so it says something
// only after a call that failed.
CkuvSocketLayer::SocketError CkuvSocketLayer::error() const
{
    return d_func()->socketError;
}

std::string CkuvSocketLayer::errorString() const
{
    return d_func()->socketErrorString;
}

void CkuvSocketLayer::setError(SocketError error, const std::string &text)
{
    d_func()->setError(error, text);
}

// Starts a connection or carries on with a pending one. A false result is not final: while state()
// is Connecting the attempt is still running and the call can be repeated.
bool CkuvSocketLayer::connectedToHost(const CkuvAddress &address, unsigned short port)
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || (d->socketState != CkuvSocketEnums::Unconnected && d->socketState != CkuvSocketEnums::Connecting))
        return false;
    if (!d->nativeConnect(address, port))
        return false;
    // The result is not checked: the connection stands even if its parameters cannot be read.
    d->fetchConnectionParameters();
    return true;
}

// Allowed once per socket at most, as a bound or connected one is refused; close and init are
// needed before binding anew.
bool CkuvSocketLayer::bind(const CkuvAddress &address, unsigned short port)
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || d->socketState != CkuvSocketEnums::Unconnected)
        return false;
    if (!d->nativeBind(address, port))
        return false;
    d->fetchConnectionParameters();
    return true;
}

// Takes only a TCP socket that is already in state Bound, so bind has to succeed first.
bool CkuvSocketLayer::listen()
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || d->socketState != CkuvSocketEnums::Bound || d->socketType != CkuvSocketEnums::TcpSocket)
        return false;
    return d->nativeListen(50);
}

int CkuvSocketLayer::accept()
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || d->socketState != CkuvSocketEnums::Listening || d->socketType != CkuvSocketEnums::TcpSocket)
        return -1;
    return d->nativeAccept();
}

// Leaves the type, the protocol and the recorded error alone. init and writeFailed rely on that:
// they record the failure first and close afterwards.
void CkuvSocketLayer::close()
{
    KUV_D(CkuvSocketLayer);
    d->nativeClose();
    d->socketDescriptor = -1;
    d->socketState = CkuvSocketEnums::Unconnected;
    d->localPort = d->peerPort = 0;
    d->localAddress.clear();
    d->peerAddress.clear();
}

// Tells the two empty cases apart: -1 without a descriptor, 0 for a socket that is not connected
// yet.
kint64 CkuvSocketLayer::bytesAvailable() const
{
    if (!isValid())
        return -1;
    if (d_func()->socketState == CkuvSocketEnums::Unconnected)
        return 0;
    return d_func()->nativeBytesAvailable();
}

// Returns the bytes read, 0 if nothing is there now, and -1 on failure or at the end of a TCP
// stream. Bound is accepted besides Connected, so that a UDP socket can read without a peer.
kint64 CkuvSocketLayer::read(char *data, kint64 maxSize)
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || (d->socketState != CkuvSocketEnums::Connected && d->socketState != CkuvSocketEnums::Bound))
        return -1;
    const kint64 r = d->nativeRead(data, maxSize);
    // Turns the private code for no data yet into 0, before the test below that takes a 0 for the
    // end of the stream.
    if (r == -2)
        return 0;
    // Only a TCP read that asked for data and got none means that the peer has closed. A request
    // for 0 bytes gives 0 on a live connection too, and an empty UDP datagram is valid.
    if (r == 0 && maxSize > 0 && d->socketType == CkuvSocketEnums::TcpSocket) {
        close();
        d->setError(CkuvSocketEnums::RemoteHostClosed, CkuvSocketLayerPrivate::RemoteHostClosedErrorString);
        d->socketState = CkuvSocketEnums::Unconnected;
        return -1;
    }
    return r;
}

// Needs a connected socket; a UDP socket without a peer sends through writeDatagram, which takes
// the address with the data.
kint64 CkuvSocketLayer::write(const char *data, kint64 size)
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || d->socketState != CkuvSocketEnums::Connected)
        return -1;
    return d->nativeWrite(data, size);
}

// A TCP socket gives 0 here, not the -1 of a missing descriptor, whereas writeDatagram answers -1
// for both.
kint64 CkuvSocketLayer::readDatagram(char *data, kint64 maxSize, CkuvAddress *sender, unsigned short *senderPort)
{
    if (!isValid())
        return -1;
    if (d_func()->socketType == CkuvSocketEnums::TcpSocket)
        return 0;
    return d_func()->nativeReceiveDatagram(data, maxSize, sender, senderPort);
}

kint64 CkuvSocketLayer::writeDatagram(const char *data, kint64 size, const CkuvAddress &address, unsigned short port)
{
    if (!isValid() || d_func()->socketType != CkuvSocketEnums::UdpSocket)
        return -1;
    return d_func()->nativeSendDatagram(data, size, address, port);
}

bool CkuvSocketLayer::hasPendingDatagrams() const
{
    const CkuvSocketLayerPrivate *d = d_func();
    if (!isValid() || d->socketState == CkuvSocketEnums::Unconnected || d->socketType != CkuvSocketEnums::UdpSocket)
        return false;
    return d->nativeHasPendingDatagrams();
}

kint64 CkuvSocketLayer::pendingDatagramSize() const
{
    if (!isValid())
        return -1;
    if (d_func()->socketType == CkuvSocketEnums::TcpSocket)
        return 0;
    return d_func()->nativePendingDatagramSize();
}

CkuvAddress CkuvSocketLayer::localAddress() const
{
    return d_func()->localAddress;
}

unsigned short CkuvSocketLayer::localPort() const
{
    return d_func()->localPort;
}

CkuvAddress CkuvSocketLayer::peerAddress() const
{
    return d_func()->peerAddress;
}

unsigned short CkuvSocketLayer::peerPort() const
{
    return d_func()->peerPort;
}

// Asks the system, so the value can differ from the one set: Linux, for example, doubles a
// requested size, turning 49152 into 98304 where its limit allows.
kint64 CkuvSocketLayer::receiveBufferSize() const
{
    return isValid() ? option(ReceiveBufferOption) : -1;
}

// A refused size goes unnoticed here; reading receiveBufferSize afterwards shows what is in force.
void CkuvSocketLayer::setReceiveBufferSize(kint64 size)
{
    if (isValid())
        setOption(ReceiveBufferOption, static_cast<int>(size));
}

kint64 CkuvSocketLayer::sendBufferSize() const
{
    return isValid() ? option(SendBufferOption) : -1;
}

void CkuvSocketLayer::setSendBufferSize(kint64 size)
{
    if (isValid())
        setOption(SendBufferOption, static_cast<int>(size));
}

// Non-blocking mode and address reuse go to native helpers, the rest to setsockopt. For
// NonBlockingOption the value is not looked at, so that mode can only be switched on.
bool CkuvSocketLayer::setOption(SocketOption option, int value)
{
    if (!isValid())
        return false;
    KUV_D(CkuvSocketLayer);
    int name;
    switch (option) {
    case NonBlockingOption:
        return d->nativeSetNonBlocking();
    case AddressReuseOption:
        return d->nativeSetAddressReuse(value);
    case BroadcastOption:
        name = SO_BROADCAST;
        break;
    case ReceiveBufferOption:
        name = SO_RCVBUF;
        break;
    case SendBufferOption:
        name = SO_SNDBUF;
        break;
    default:
        return false;
    }
    // The cast suits platforms whose setsockopt takes a char pointer instead of a void pointer.
    return ::setsockopt(d->socketDescriptor, SOL_SOCKET, name, reinterpret_cast<const char *>(&value), sizeof value) ==
           0;
}

// Covers fewer options than setOption: the non-blocking and broadcast settings cannot be read back
// and give -1, as does a failed call.
int CkuvSocketLayer::option(SocketOption option) const
{
    if (!isValid())
        return -1;
    int name;
    switch (option) {
    case ReceiveBufferOption:
        name = SO_RCVBUF;
        break;
    case SendBufferOption:
        name = SO_SNDBUF;
        break;
    case AddressReuseOption:
        name = SO_REUSEADDR;
        break;
    default:
        return -1;
    }
    int value = 0;
    // Has to hold the size of value before the call, as getsockopt reads it as the room available
    // and then overwrites it.
    socklen_t len = sizeof value;
    if (::getsockopt(d_func()->socketDescriptor, SOL_SOCKET, name, reinterpret_cast<char *>(&value), &len) != 0)
        return -1;
    return value;
}

bool CkuvSocketLayer::waitForRead(int msecs, bool *timedOut)
{
    bool r = false, w = false;
    return waitForReadOrWrite(&r, &w, true, false, msecs, timedOut) && r;
}

bool CkuvSocketLayer::waitForWrite(int msecs, bool *timedOut)
{
    bool r = false, w = false;
    return waitForReadOrWrite(&r, &w, false, true, msecs, timedOut) && w;
}

// Waits until the socket is ready in a direction asked for, or msecs have passed. readyToRead and
// readyToWrite are written only on success, and timedOut is only ever set to true, so the caller
// must initialise all three. A missing or unconnected socket returns false at once and records no
// error.
bool CkuvSocketLayer::waitForReadOrWrite(bool *readyToRead, bool *readyToWrite, bool checkRead, bool checkWrite,
                                         int msecs, bool *timedOut)
{
    KUV_D(CkuvSocketLayer);
    if (!isValid() || d->socketState == CkuvSocketEnums::Unconnected)
        return false;
    bool r = false, w = false;
    const int result = d->nativeSelect(msecs, checkRead, checkWrite, &r, &w);
    if (result > 0) {
        if (readyToRead)
            *readyToRead = r;
        if (readyToWrite)
            *readyToWrite = w;
        return true;
    }
    if (result == 0) {
        if (timedOut)
            *timedOut = true;
        d->setError(CkuvSocketEnums::OperationTimedOut, CkuvSocketLayerPrivate::TimeOutErrorString);
    }
    // A negative result is the negated error number, so -EBADF yields the system text for EBADF.
    if (result < 0)
        d->setError(CkuvSocketEnums::UnknownError, std::string("CkuvSocketLayer: ") + std::strerror(-result));
    // A failed wait is never taken for readiness.
    return false;
}

} // namespace Zarvik
