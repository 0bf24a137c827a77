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

// Waits up to timeoutMs for the socket to become readable: > 0 when it is,
// 0 after the time-out, < 0 on failure.
inline int waitReadable(int fd, int timeoutMs)
{
#if defined(_WIN32)
    WSAPOLLFD p{sock(fd), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, timeoutMs);
#else
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs);
#endif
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

} // namespace kuvtest
