// System calls of the socket layer: Winsock 2. The layer keeps a socket as an
// int (the descriptor of its interface); Windows socket handles fit in 32 bits
// and INVALID_SOCKET becomes -1.
#include "network/kuvsocketlayer_p.h"

// The Win32 headers first: kuvsockets_p.h undefines some of their macros,
// which later Win32 headers would need.
#include "kernel/platform/kuvwin_p.h"

#include <mswsock.h>

#include "network/platform/kuvsockets_p.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace Zarvik {

// Windows raises no signal for a write to a closed connection.
void kuv_ignore_sigpipe() {}

namespace {

SOCKET handleOf(int descriptor)
{
    return descriptor == -1 ? INVALID_SOCKET : static_cast<SOCKET>(static_cast<unsigned int>(descriptor));
}

int descriptorOf(SOCKET s)
{
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

// Winsock takes byte counts as int: a larger request moves what fits.
int byteCount(kint64 n)
{
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// The POSIX error number of a Winsock error, for the layer's interpretation
// that both systems share.
int posixError(int wsaError)
{
    switch (wsaError) {
    case WSAEINTR:
        return EINTR;
    case WSAEACCES:
        return EACCES;
    case WSAEFAULT:
    case WSAEINVAL:
        return EINVAL;
    case WSAEMFILE:
        return EMFILE;
    case WSA_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    case WSAEWOULDBLOCK:
        return EWOULDBLOCK;
    case WSAEINPROGRESS:
        return EINPROGRESS;
    case WSAEALREADY:
        return EALREADY;
    case WSAENOTSOCK:
    case WSAEBADF:
        return EBADF;
    case WSAEMSGSIZE:
        return EMSGSIZE;
    case WSAEPROTONOSUPPORT:
    case WSAESOCKTNOSUPPORT:
        return EPROTONOSUPPORT;
    case WSAEAFNOSUPPORT:
        return EAFNOSUPPORT;
    case WSAEADDRINUSE:
        return EADDRINUSE;
    case WSAEADDRNOTAVAIL:
        return EADDRNOTAVAIL;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
        return EHOSTUNREACH;
    case WSAENETDOWN:
        return ENETDOWN;
    case WSAENETRESET:
        return ENETRESET;
    case WSAENOTCONN:
        return ENOTCONN;
    case WSAEOPNOTSUPP:
        return EOPNOTSUPP;
    case WSAEPROTOTYPE:
        return EPROTOTYPE;
    case WSAENOPROTOOPT:
        return ENOPROTOOPT;
    case WSAEPFNOSUPPORT:
        return EAFNOSUPPORT;
    case WSAEDESTADDRREQ:
        return EDESTADDRREQ;
    case WSAENAMETOOLONG:
        return ENAMETOOLONG;
    case WSAELOOP:
        return ELOOP;
    case WSAECONNABORTED:
        return ECONNABORTED;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAENOBUFS:
        return ENOBUFS;
    case WSAEISCONN:
        return EISCONN;
    case WSAESHUTDOWN:
        return EPIPE;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    default:
        return EIO;
    }
}

int lastError()
{
    return posixError(WSAGetLastError());
}

// The pending error of a socket (a connection attempt that failed), 0 when none.
int pendingError(SOCKET s)
{
    int value = 0;
    int len = sizeof value;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&value), &len) != 0)
        return WSAGetLastError();
    return value;
}

// A datagram socket reports no "port unreachable" of an earlier send as a
// failure of its next receive (POSIX sockets that are not connected do not).
void ignorePortUnreachable(SOCKET s)
{
    BOOL report = FALSE;
    DWORD bytes = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &bytes, nullptr, nullptr);
}

} // namespace

bool CkuvSocketLayerPrivate::createNewSocket(CkuvSocketEnums::SocketType type, CkuvSocketEnums::NetWorkProtocol protocol)
{
    if (!kuvStartSockets()) {
        setError(CkuvSocketEnums::OutOfResources, ResourceErrorString);
        return false;
    }
    const int family = protocol == CkuvSocketEnums::IPv6Protocol ? AF_INET6 : AF_INET;
    const int kind = type == CkuvSocketEnums::UdpSocket ? SOCK_DGRAM : SOCK_STREAM;
    // Not inherited by programs the process starts (as SOCK_CLOEXEC); Windows 7
    // before its service pack refuses the flag, and the handle's flag does it.
    SOCKET s = ::WSASocketW(family, kind, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        s = ::WSASocketW(family, kind, 0, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (s != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    if (s == INVALID_SOCKET) {
        createFailed(lastError());
        return false;
    }
    if (kind == SOCK_DGRAM)
        ignorePortUnreachable(s);
    socketDescriptor = descriptorOf(s);
    return true;
}

bool CkuvSocketLayerPrivate::fetchConnectionParameters()
{
    localPort = peerPort = 0;
    localAddress.clear();
    peerAddress.clear();
    if (socketDescriptor == -1)
        return false;
    const SOCKET s = handleOf(socketDescriptor);
    sockaddr_storage sa;
    std::memset(&sa, 0, sizeof sa);
    int len = sizeof sa;
    if (::getsockname(s, reinterpret_cast<sockaddr *>(&sa), &len) == 0) {
        socketProtocol = sa.ss_family == AF_INET   ? CkuvSocketEnums::IPv4Protocol
                         : sa.ss_family == AF_INET6 ? CkuvSocketEnums::IPv6Protocol
                                                    : CkuvSocketEnums::UnknownProtocol;
        kuvReadSockAddr(sa, &localAddress, &localPort);
    } else if (WSAGetLastError() == WSAENOTSOCK) {
        setError(CkuvSocketEnums::UnsupportedOperation, InvalidSocketErrorString);
        return false;
    }
    std::memset(&sa, 0, sizeof sa);
    len = sizeof sa;
    if (::getpeername(s, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
        kuvReadSockAddr(sa, &peerAddress, &peerPort);
    int kind = 0;
    int kindLen = sizeof kind;
    if (::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&kind), &kindLen) == 0) {
        if (kind == SOCK_STREAM)
            socketType = CkuvSocketEnums::TcpSocket;
        else if (kind == SOCK_DGRAM)
            socketType = CkuvSocketEnums::UdpSocket;
    }
    return true;
}

bool CkuvSocketLayerPrivate::nativeConnect(const CkuvAddress &address, unsigned short port)
{
    const SOCKET s = handleOf(socketDescriptor);
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    if (!len)
        return connectResult(EINVAL);
    if (socketState == CkuvSocketEnums::Connecting) {
        // An attempt that failed in the background reports its failure here
        // (a second connect would start a new attempt on Windows).
        if (const int pending = pendingError(s))
            return connectResult(posixError(pending));
    }
    if (::connect(s, reinterpret_cast<sockaddr *>(&sa), len) == 0)
        return connectResult(0);
    const int error = WSAGetLastError();
    // A connection under way: WSAEWOULDBLOCK at first, WSAEINVAL from older
    // systems while it goes on.
    if (error == WSAEWOULDBLOCK || (error == WSAEINVAL && socketState == CkuvSocketEnums::Connecting))
        return connectResult(EINPROGRESS);
    return connectResult(posixError(error));
}

bool CkuvSocketLayerPrivate::nativeBind(const CkuvAddress &address, unsigned short port)
{
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    if (len && ::bind(handleOf(socketDescriptor), reinterpret_cast<sockaddr *>(&sa), len) == 0) {
        socketState = CkuvSocketEnums::Bound;
        return true;
    }
    bindFailed(len ? lastError() : EINVAL);
    return false;
}

bool CkuvSocketLayerPrivate::nativeListen(int backlog)
{
    if (::listen(handleOf(socketDescriptor), backlog) == 0) {
        socketState = CkuvSocketEnums::Listening;
        return true;
    }
    if (WSAGetLastError() == WSAEADDRINUSE)
        setError(CkuvSocketEnums::AddressInUse, PortInuseErrorString);
    return false;
}

int CkuvSocketLayerPrivate::nativeAccept()
{
    SOCKET s;
    do {
        s = ::accept(handleOf(socketDescriptor), nullptr, nullptr);
    } while (s == INVALID_SOCKET && WSAGetLastError() == WSAEINTR);
    if (s == INVALID_SOCKET)
        return -1;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // Accepted sockets take the listener's non-blocking mode on Windows; a
    // new connection starts blocking, as on POSIX systems.
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return descriptorOf(s);
}

kint64 CkuvSocketLayerPrivate::nativeBytesAvailable() const
{
    u_long n = 0;
    if (::ioctlsocket(handleOf(socketDescriptor), FIONREAD, &n) != 0)
        return 0;
    return static_cast<kint64>(n);
}

kint64 CkuvSocketLayerPrivate::nativeRead(char *data, kint64 maxSize)
{
    int r;
    do {
        r = ::recv(handleOf(socketDescriptor), data, byteCount(maxSize), 0);
    } while (r == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
    if (r >= 0)
        return r;
    // Windows resets the connections of a program that ends, where POSIX
    // systems close them: the reader meets the end of the stream on both.
    const int error = WSAGetLastError();
    if (error == WSAECONNRESET || error == WSAECONNABORTED)
        return 0;
    return readFailed(posixError(error));
}

kint64 CkuvSocketLayerPrivate::nativeWrite(const char *data, kint64 size)
{
    int r;
    do {
        r = ::send(handleOf(socketDescriptor), data, byteCount(size), 0);
    } while (r == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
    return r >= 0 ? r : writeFailed(lastError());
}

kint64 CkuvSocketLayerPrivate::nativeSendDatagram(const char *data, kint64 size, const CkuvAddress &address,
                                                  unsigned short port)
{
    sockaddr_storage sa;
    const socklen_t len = kuvMakeSockAddr(address, port, &sa);
    if (!len) {
        sendDatagramFailed(EINVAL);
        return -1;
    }
    int r;
    do {
        r = ::sendto(handleOf(socketDescriptor), data, byteCount(size), 0, reinterpret_cast<sockaddr *>(&sa),
                     len);
    } while (r == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
    if (r >= 0)
        return r;
    sendDatagramFailed(lastError());
    return -1;
}

kint64 CkuvSocketLayerPrivate::nativeReceiveDatagram(char *data, kint64 maxSize, CkuvAddress *sender,
                                                     unsigned short *senderPort)
{
    sockaddr_storage from;
    std::memset(&from, 0, sizeof from);
    int len = sizeof from;
    char scratch;
    char *buffer = maxSize > 0 ? data : &scratch;
    const int size = maxSize > 0 ? byteCount(maxSize) : 1;
    int r;
    do {
        r = ::recvfrom(handleOf(socketDescriptor), buffer, size, 0, reinterpret_cast<sockaddr *>(&from), &len);
    } while (r == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
    // A datagram longer than the buffer fills it and the rest is dropped, as
    // on POSIX systems; Windows reports that as a failure.
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
        r = size;
    if (r < 0) {
        setError(CkuvSocketEnums::NetworkFailure, ReceiveDatagramErrorString);
        return -1;
    }
    kuvReadSockAddr(from, sender, senderPort);
    return maxSize > 0 ? r : 0;
}

bool CkuvSocketLayerPrivate::nativeHasPendingDatagrams() const
{
    // Windows has no peek that never blocks on a blocking socket: look first.
    bool readable = false, writable = false;
    if (nativeSelect(0, true, false, &readable, &writable) <= 0 || !readable)
        return false;
    sockaddr_storage from;
    int len = sizeof from;
    char c;
    const int r = ::recvfrom(handleOf(socketDescriptor), &c, 1, MSG_PEEK, reinterpret_cast<sockaddr *>(&from), &len);
    return r != SOCKET_ERROR || WSAGetLastError() == WSAEMSGSIZE;
}

kint64 CkuvSocketLayerPrivate::nativePendingDatagramSize() const
{
    // FIONREAD counts every queued datagram on some Windows versions, so it
    // only bounds the first one: a peek into that much room sizes it and
    // leaves it queued. -1 when none is queued.
    if (!nativeHasPendingDatagrams())
        return -1;
    const SOCKET s = handleOf(socketDescriptor);
    u_long queued = 0;
    if (::ioctlsocket(s, FIONREAD, &queued) != 0)
        return -1;
    std::vector<char> room(queued > 0 ? queued : 1);
    sockaddr_storage from;
    int len = sizeof from;
    const int r = ::recvfrom(s, room.data(), static_cast<int>(room.size()), MSG_PEEK,
                             reinterpret_cast<sockaddr *>(&from), &len);
    return r == SOCKET_ERROR ? -1 : r;
}

int CkuvSocketLayerPrivate::nativeSelect(int msecs, bool checkRead, bool checkWrite, bool *readyToRead,
                                         bool *readyToWrite) const
{
    // select, unlike WSAPoll on older systems, reports a failed connection
    // attempt (in the exception set); Windows' fd_set is a list of sockets,
    // so any socket value fits.
    const SOCKET s = handleOf(socketDescriptor);
    const ULONGLONG deadline = msecs < 0 ? 0 : GetTickCount64() + ULONGLONG(msecs);
    for (;;) {
        fd_set readSet, writeSet, exceptSet;
        FD_ZERO(&readSet);
        FD_ZERO(&writeSet);
        FD_ZERO(&exceptSet);
        if (checkRead)
            FD_SET(s, &readSet);
        if (checkWrite)
            FD_SET(s, &writeSet);
        FD_SET(s, &exceptSet);
        timeval wait = {0, 0};
        if (msecs >= 0) {
            const ULONGLONG now = GetTickCount64();
            const ULONGLONG rest = deadline > now ? deadline - now : 0;
            wait.tv_sec = static_cast<long>(rest / 1000);
            wait.tv_usec = static_cast<long>((rest % 1000) * 1000);
        }
        const int r = ::select(0, &readSet, &writeSet, &exceptSet, msecs < 0 ? nullptr : &wait);
        if (r == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEINTR)
                continue;
            return error == WSAENOTSOCK ? -EBADF : -EINVAL;
        }
        if (r == 0)
            return 0;
        // Errors are reported through the operation that follows.
        const bool fault = FD_ISSET(s, &exceptSet);
        *readyToRead = checkRead && (FD_ISSET(s, &readSet) || fault);
        *readyToWrite = checkWrite && (FD_ISSET(s, &writeSet) || fault);
        return 1;
    }
}

void CkuvSocketLayerPrivate::nativeClose()
{
    if (socketDescriptor != -1)
        ::closesocket(handleOf(socketDescriptor));
}

bool CkuvSocketLayerPrivate::nativeSetNonBlocking()
{
    u_long on = 1;
    return ::ioctlsocket(handleOf(socketDescriptor), FIONBIO, &on) == 0;
}

bool CkuvSocketLayerPrivate::nativeSetAddressReuse(int value)
{
    // Windows takes a listening port again while old connections of it linger
    // without any option, and its SO_REUSEADDR would let a second stream
    // socket take a port in use: streams keep the default. Shared datagram
    // ports take SO_REUSEADDR on both sockets, as on POSIX systems; an
    // unshared one is exclusive, so that no later socket with SO_REUSEADDR
    // can take it.
    if (socketType != CkuvSocketEnums::UdpSocket)
        return true;
    const SOCKET s = handleOf(socketDescriptor);
    const int exclusive = value ? 0 : 1;
    const auto set = [s](int name, int v) {
        return ::setsockopt(s, SOL_SOCKET, name, reinterpret_cast<const char *>(&v), sizeof v) == 0;
    };
    // The two options exclude each other: the one that ends set goes last.
    if (value) {
        set(SO_EXCLUSIVEADDRUSE, exclusive);
        return set(SO_REUSEADDR, value);
    }
    const bool ok = set(SO_REUSEADDR, value);
    set(SO_EXCLUSIVEADDRUSE, exclusive);
    return ok;
}

} // namespace Zarvik
