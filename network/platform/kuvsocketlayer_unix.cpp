// System calls of the socket layer: BSD sockets.
#include "network/kuvsocketlayer_p.h"
#include "network/platform/kuvsockets_p.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace Zarvik {


// Makes a write to a connection closed by the peer fail with EPIPE instead of ending the process.
// The setting holds for the whole process. nativeWrite and nativeSendDatagram call this before
// they send; the once flag makes repeated and concurrent calls harmless, and a handler the program
// installs afterwards is not replaced again.
void kuv_ignore_sigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &sa, nullptr);
    });
}

namespace {

// Monotonic time, so that a change of the system clock can't stretch or cut the timeout in
// nativeSelect. 5 s and 250000000 ns give 5250.
long long nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

} // namespace

// Any protocol other than IPv6 gives an IPv4 socket, and any type other than UDP a stream. On
// failure socketDescriptor keeps its former value and createFailed receives the error number.
bool CkuvSocketLayerPrivate::createNewSocket(CkuvSocketEnums::SocketType type, CkuvSocketEnums::NetWorkProtocol protocol)
{
    const int family = protocol == CkuvSocketEnums::IPv6Protocol ? AF_INET6 : AF_INET;
    const int kind = type == CkuvSocketEnums::UdpSocket ? SOCK_DGRAM : SOCK_STREAM;
    // Close-on-exec is set in the same call that creates the socket: with a separate fcntl,
    // another thread could fork and exec in between and pass the descriptor on.
    const int fd = ::socket(family, kind | SOCK_CLOEXEC, 0);
    // Descriptor 0 is a valid descriptor (standard input may be closed).
    if (fd < 0) {
        createFailed(errno);
        return false;
    }
    socketDescriptor = fd;
    return true;
}

// Rebuilds the cached addresses, ports, protocol and type from the descriptor alone. It fails only
// without a descriptor or when the system calls it bad; an unconnected socket still gives true.
bool CkuvSocketLayerPrivate::fetchConnectionParameters()
{
    // Cleared before any query, so that one that fails leaves no values of an earlier socket
    // behind.
    localPort = peerPort = 0;
    localAddress.clear();
    peerAddress.clear();
    if (socketDescriptor == -1)
        return false;
    sockaddr_storage sa;
    std::memset(&sa, 0, sizeof sa);
    socklen_t len = sizeof sa;
    if (::getsockname(socketDescriptor, reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
        socketProtocol = sa.ss_family == AF_INET   ? CkuvSocketEnums::IPv4Protocol
                         : sa.ss_family == AF_INET6 ? CkuvSocketEnums::IPv6Protocol
                                                    : CkuvSocketEnums::UnknownProtocol;
        kuvReadSockAddr(sa, &localAddress, &localPort);
    } else if (errno == EBADF) {
        setError(CkuvSocketEnums::UnsupportedOperation, InvalidSocketErrorString);
        return false;
    }
    // The first query left the local address in the buffer and its length in len. len tells the
    // next call how much room it has, so it must be set to the full size again.
    std::memset(&sa, 0, sizeof sa);
    len = sizeof sa;
    // Failure is normal here for a socket without a peer: the peer address stays cleared and its
    // port 0.
    if (::getpeername(socketDescriptor, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
        kuvReadSockAddr(sa, &peerAddress, &peerPort);
    int kind = 0;
    socklen_t kindLen = sizeof kind;
    // A kind that is neither stream nor datagram leaves socketType as it was.
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_TYPE, &kind, &kindLen) == 0) {
        if (kind == SOCK_STREAM)
            socketType = CkuvSocketEnums::TcpSocket;
        else if (kind == SOCK_DGRAM)
            socketType = CkuvSocketEnums::UdpSocket;
    }
    return true;
}

// Makes one attempt and leaves its meaning to connectResult. Unlike reads and writes, an
// interrupted call is not repeated; its error number is passed on as it is.
bool CkuvSocketLayerPrivate::nativeConnect(const CkuvAddress &address, unsigned short port)
{
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    const int r = ::connect(socketDescriptor, len ? reinterpret_cast<sockaddr *>(&sa) : nullptr, len);
    // errno is meaningful only after a failure, so success is passed as an explicit 0.
    return connectResult(r == 0 ? 0 : errno);
}

bool CkuvSocketLayerPrivate::nativeBind(const CkuvAddress &address, unsigned short port)
{
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    if (::bind(socketDescriptor, len ? reinterpret_cast<sockaddr *>(&sa) : nullptr, len) == 0) {
        // The state changes only once the system has accepted the address; a failed bind leaves it
        // alone.
        socketState = CkuvSocketEnums::Bound;
        return true;
    }
    bindFailed(errno);
    return false;
}

bool CkuvSocketLayerPrivate::nativeListen(int backlog)
{
    if (::listen(socketDescriptor, backlog) == 0) {
        socketState = CkuvSocketEnums::Listening;
        return true;
    }
    // Only a port in use records an error here; other failures reach the caller just as false.
    if (errno == EADDRINUSE)
        setError(CkuvSocketEnums::AddressInUse, PortInuseErrorString);
    return false;
}

// Returns the new descriptor, or -1 with errno left for the caller. The peer's address is not
// requested, since fetchConnectionParameters can read it from the descriptor.
int CkuvSocketLayerPrivate::nativeAccept()
{
    int fd;
    do {
        fd = ::accept4(socketDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

// A failed query also gives 0, so the result can't tell an error from an empty queue.
kint64 CkuvSocketLayerPrivate::nativeBytesAvailable() const
{
    int n = 0;
    if (::ioctl(socketDescriptor, FIONREAD, &n) == -1)
        return 0;
    return n;
}

// A signal that arrives before any data only repeats the call. On a stream, 0 for a nonzero
// maxSize means the peer has ended its side; errors return whatever readFailed makes of them.
kint64 CkuvSocketLayerPrivate::nativeRead(char *data, kint64 maxSize)
{
    ssize_t r;
    do {
        r = ::read(socketDescriptor, data, static_cast<size_t>(maxSize));
    } while (r == -1 && errno == EINTR);
    return r >= 0 ? r : readFailed(errno);
}

// May take fewer bytes than size, above all on a non-blocking socket; the caller has to send the
// rest.
kint64 CkuvSocketLayerPrivate::nativeWrite(const char *data, kint64 size)
{
    kuv_ignore_sigpipe();
    ssize_t r;
    do {
        r = ::write(socketDescriptor, data, static_cast<size_t>(size));
    } while (r == -1 && errno == EINTR);
    return r >= 0 ? r : writeFailed(errno);
}

kint64 CkuvSocketLayerPrivate::nativeSendDatagram(const char *data, kint64 size, const CkuvAddress &address,
                                                  unsigned short port)
{
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    kuv_ignore_sigpipe();
    ssize_t r;
    do {
        r = ::sendto(socketDescriptor, data, static_cast<size_t>(size), 0,
                     len ? reinterpret_cast<sockaddr *>(&sa) : nullptr, len);
    } while (r == -1 && errno == EINTR);
    if (r >= 0)
        return r;
    sendDatagramFailed(errno);
    return -1;
}

// Takes one datagram off the queue. What doesn't fit in maxSize is lost, so a caller that needs it
// whole asks nativePendingDatagramSize first.
kint64 CkuvSocketLayerPrivate::nativeReceiveDatagram(char *data, kint64 maxSize, CkuvAddress *sender,
                                                     unsigned short *senderPort)
{
    sockaddr_storage from;
    std::memset(&from, 0, sizeof from);
    socklen_t len = sizeof from;
    char scratch;
    // With no room offered, one scratch byte stands in for data, which is then never touched, and
    // the datagram is still consumed. For 20 queued bytes, maxSize 8 returns 8 and drops 12;
    // maxSize 0 returns 0 and drops all 20.
    char *buffer = maxSize > 0 ? data : &scratch;
    const size_t size = maxSize > 0 ? static_cast<size_t>(maxSize) : 1;
    ssize_t r;
    do {
        r = ::recvfrom(socketDescriptor, buffer, size, 0, reinterpret_cast<sockaddr *>(&from), &len);
    } while (r == -1 && errno == EINTR);
    if (r < 0) {
        setError(CkuvSocketEnums::NetworkFailure, ReceiveDatagramErrorString);
        return -1;
    }
    kuvReadSockAddr(from, sender, senderPort);
    return maxSize > 0 ? r : 0;
}

// The peek leaves the datagram queued, and MSG_DONTWAIT keeps the call from waiting even on a
// blocking socket. An empty datagram gives 0, which counts as pending.
bool CkuvSocketLayerPrivate::nativeHasPendingDatagrams() const
{
    sockaddr_storage from;
    socklen_t len = sizeof from;
    char c;
    ssize_t r;
    do {
        r = ::recvfrom(socketDescriptor, &c, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    } while (r == -1 && errno == EINTR);
    return r != -1 || errno == EMSGSIZE;
}

kint64 CkuvSocketLayerPrivate::nativePendingDatagramSize() const
{
    // MSG_TRUNC reports the whole length of the datagram whatever the buffer,
    // so an empty peek sizes it without copying a byte and leaves it queued.
    for (;;) {
        const ssize_t r = ::recv(socketDescriptor, nullptr, 0, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (r == -1 && errno == EINTR)
            continue;
        // -1 when nothing is queued, 0 for an empty datagram: the two must not be confused.
        return r;
    }
}

// Returns 1 when something is ready, 0 on timeout and a negated error number on failure. The two
// flags are written only when it returns 1. A negative msecs waits without limit.
int CkuvSocketLayerPrivate::nativeSelect(int msecs, bool checkRead, bool checkWrite, bool *readyToRead,
                                         bool *readyToWrite) const
{
    // poll, unlike select, takes descriptors at or above FD_SETSIZE.
    pollfd p;
    p.fd = socketDescriptor;
    p.events = static_cast<short>((checkRead ? POLLIN : 0) | (checkWrite ? POLLOUT : 0));
    p.revents = 0;
    // Fixed once before the loop, so that signals can't prolong the wait: with 500 ms, an
    // interruption after 200 leaves 300 for the next round.
    const long long deadline = msecs < 0 ? 0 : nowMs() + msecs;
    for (;;) {
        int wait = -1;
        if (msecs >= 0) {
            const long long rest = deadline - nowMs();
            // A deadline already passed must become 0, because poll takes a negative timeout as
            // endless.
            wait = rest > 0 ? static_cast<int>(rest) : 0;
        }
        const int r = ::poll(&p, 1, wait);
        if (r == -1 && errno == EINTR)
            continue;
        if (r < 0)
            return -errno;
        if (r == 0)
            return 0;
        // poll itself succeeds on a descriptor that is not open and reports it only through this
        // bit.
        if (p.revents & POLLNVAL)
            return -EBADF;
        // Errors and hang-ups are reported through the operation that follows.
        const bool fault = p.revents & (POLLERR | POLLHUP);
        *readyToRead = checkRead && ((p.revents & POLLIN) || fault);
        *readyToWrite = checkWrite && ((p.revents & POLLOUT) || fault);
        return 1;
    }
}

// socketDescriptor keeps its value, so the caller must reset it: the system may soon give the same
// number to another file.
void CkuvSocketLayerPrivate::nativeClose()
{
    if (socketDescriptor != -1)
        ::close(socketDescriptor);
}

bool CkuvSocketLayerPrivate::nativeSetNonBlocking()
{
    // The current flags are read first, because F_SETFL replaces the whole set and would drop the
    // others.
    const int flags = ::fcntl(socketDescriptor, F_GETFL);
    return flags != -1 && ::fcntl(socketDescriptor, F_SETFL, flags | O_NONBLOCK) != -1;
}

// Affects a later bind, so it has to be called before nativeBind. Nonzero allows reuse, 0 forbids
// it.
bool CkuvSocketLayerPrivate::nativeSetAddressReuse(int value)
{
    return ::setsockopt(socketDescriptor, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0;
}

} // namespace Zarvik
