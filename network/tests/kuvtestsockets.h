#pragma once
// The system's socket calls for the tests' own loopback peers: BSD sockets,
// or Winsock 2 on Windows (started here; sockets close with closesocket and
// take no part in poll()). Sockets are ints, as the framework's descriptors.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace kuvtest {

#if defined(_WIN32)
inline bool startSockets()
{
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}
inline SOCKET sock(int fd) { return fd == -1 ? INVALID_SOCKET : SOCKET(unsigned(fd)); }
#else
inline bool startSockets() { return true; }
inline int sock(int fd) { return fd; }
#endif

// A new socket of the family and type; -1 when none could be made.
inline int openSocket(int family, int type)
{
    if (!startSockets())
        return -1;
#if defined(_WIN32)
    const SOCKET s = ::socket(family, type, 0);
    return s == INVALID_SOCKET ? -1 : int(s);
#else
    return ::socket(family, type, 0);
#endif
}

inline void closeSocket(int fd)
{
#if defined(_WIN32)
    ::closesocket(sock(fd));
#else
    ::close(fd);
#endif
}

// Ends both directions of a connection (a hang-up the peer sees).
inline void shutdownSocket(int fd)
{
#if defined(_WIN32)
    ::shutdown(sock(fd), SD_BOTH);
#else
    ::shutdown(fd, SHUT_RDWR);
#endif
}

inline int acceptSocket(int listener)
{
#if defined(_WIN32)
    const SOCKET s = ::accept(sock(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? -1 : int(s);
#else
    return ::accept(listener, nullptr, nullptr);
#endif
}

// Waits up to timeoutMs for the socket to become readable, or with
// forWriting to take more bytes to send: > 0 when it does, 0 after the
// time-out, < 0 on failure.
inline int waitReady(int fd, bool forWriting, int timeoutMs)
{
#if defined(_WIN32)
    WSAPOLLFD p{sock(fd), short(forWriting ? POLLWRNORM : POLLRDNORM), 0};
    return ::WSAPoll(&p, 1, timeoutMs);
#else
    pollfd p{fd, short(forWriting ? POLLOUT : POLLIN), 0};
    return ::poll(&p, 1, timeoutMs);
#endif
}

inline int waitReadable(int fd, int timeoutMs) { return waitReady(fd, false, timeoutMs); }
inline int waitWritable(int fd, int timeoutMs) { return waitReady(fd, true, timeoutMs); }

// Keeps the system's send buffer of a socket small, so that a peer that
// reads nothing soon holds up the sender.
inline void smallSendBuffer(int fd)
{
    const int size = 4096;
    ::setsockopt(sock(fd), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&size), sizeof size);
}

// Receives exactly n bytes (fewer when the connection ends first); the count.
inline long long receiveBytes(int fd, long long n)
{
    char buf[4096];
    long long done = 0;
    while (done < n) {
        const long long room = static_cast<long long>(sizeof buf);
        const long long want = n - done < room ? n - done : room;
        const int r = int(::recv(sock(fd), buf, int(want), 0));
        if (r <= 0)
            break;
        done += r;
    }
    return done;
}

// The port a socket is bound to (host order), 0 when unknown.
inline unsigned short boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(sock(fd), reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// A TCP socket listening on ip at a port the system picks (written to
// *port); -1 when none could be made.
inline int listenOn(const char *ip, unsigned short *port)
{
    const int fd = openSocket(AF_INET, SOCK_STREAM);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &a.sin_addr);
    if (fd == -1 || ::bind(sock(fd), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(sock(fd), 4) != 0) {
        if (fd != -1)
            closeSocket(fd);
        return -1;
    }
    *port = boundPort(fd);
    return fd;
}

// A TCP connection from the address source (any port) to a port of
// 127.0.0.1; -1 when it could not be made.
inline int connectFrom(const char *source, unsigned short port)
{
    const int fd = openSocket(AF_INET, SOCK_STREAM);
    if (fd == -1)
        return -1;
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    inet_pton(AF_INET, source, &a.sin_addr);
    ::bind(sock(fd), reinterpret_cast<sockaddr *>(&a), sizeof a);
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(sock(fd), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        closeSocket(fd);
        return -1;
    }
    return fd;
}

// Sends the whole of s; false when the connection failed first.
inline bool sendAll(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        const int n = int(::send(sock(fd), s.data() + done, int(s.size() - done), MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace kuvtest
