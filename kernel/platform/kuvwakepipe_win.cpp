/*
 * Two loopback TCP sockets, connected through a short-lived listener, serve as a pipe: a byte sent
 * on one makes the other readable. Opening checks that the accepted connection is its own, closes
 * the listener and then makes both ends non-blocking. Sending and draining depend on that last
 * step, since a full or empty socket would otherwise stall them.
 */
#include "kernel/platform/kuvwakepipe_p.h"

#include "kernel/platform/kuvplatform.h"
#include "kernel/platform/kuvwin_p.h"

#include <cstdio>

namespace Zarvik {
namespace kuvwakepipe {

namespace {
void fail(const char *step)
{
    std::printf("CkuvEventDispatcher: wake-up socket pair: %s: %s\n", step,
                kuvWinErrorText(DWORD(WSAGetLastError())).toUtf8().constData());
    std::fflush(stdout);
}

bool sameEnd(const sockaddr_in &a, const sockaddr_in &b)
{
    // Field by field, so the padding in sockaddr_in plays no part.
    return a.sin_family == b.sin_family && a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The connection from `from` among those the listener holds: any other
// local program may connect to the loopback port first, and it never gets
// the wake-up end.
SOCKET acceptFrom(SOCKET listener, SOCKET from)
{
    sockaddr_in mine = {};
    int len = sizeof mine;
    if (getsockname(from, reinterpret_cast<sockaddr *>(&mine), &len) != 0)
        return INVALID_SOCKET;
    // A stranger's connection is closed and the next one taken, 16 at most, so a flood of them
    // cannot keep open() here.
    for (int tries = 0; tries < 16; ++tries) {
        sockaddr_in peer = {};
        len = sizeof peer;
        const SOCKET s = accept(listener, reinterpret_cast<sockaddr *>(&peer), &len);
        if (s == INVALID_SOCKET || (len == int(sizeof peer) && sameEnd(peer, mine)))
            return s;
        closesocket(s);
    }
    // closesocket may leave no error of its own, and the caller's fail() prints the last one.
    WSASetLastError(WSAECONNREFUSED);
    return INVALID_SOCKET;
}
} // namespace

bool open(int fds[2])
{
    if (!kuv_start_sockets()) {
        fail("WSAStartup");
        return false;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
    // The port stays 0, so bind takes a free one; getsockname then writes it into addr for
    // connect.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    const BOOL exclusive = TRUE;
    const char *step = nullptr;
    // The first failing step names itself and skips the rest. One thread can do both sides because
    // connect completes against the listen queue, before accept is called.
    if (listener == INVALID_SOCKET)
        step = "socket";
    else if (setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive),
                        sizeof exclusive) != 0 ||
             bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        step = "bind";
    else if (listen(listener, SOMAXCONN) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        step = "listen";
    else if ((a = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) == INVALID_SOCKET)
        step = "socket";
    else if (connect(a, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        step = "connect";
    else if ((b = acceptFrom(listener, a)) == INVALID_SOCKET)
        step = "accept";
    // Reported before the sockets are closed, as closing may replace the last error.
    if (step)
        fail(step);
    if (listener != INVALID_SOCKET)
        closesocket(listener);
    if (step) {
        if (a != INVALID_SOCKET)
            closesocket(a);
        return false;
    }
    u_long on = 1;
    ioctlsocket(a, FIONBIO, &on);
    ioctlsocket(b, FIONBIO, &on);
    BOOL nodelay = TRUE;
    // Sends a lone wake-up byte at once rather than holding it to be merged with later ones.
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&nodelay), sizeof nodelay);
    SetHandleInformation(reinterpret_cast<HANDLE>(a), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(reinterpret_cast<HANDLE>(b), HANDLE_FLAG_INHERIT, 0);
    // The same order as a pipe: fds[0] is read, fds[1] written.
    fds[0] = int(b);
    fds[1] = int(a);
    return true;
}

void close(int fd) { closesocket(SOCKET(fd)); }

void signal(int writeEnd)
{
    const char c = 0;
    send(SOCKET(writeEnd), &c, 1, 0);
}

void drain(int readEnd)
{
    char buf[16];
    while (recv(SOCKET(readEnd), buf, sizeof buf, 0) > 0) {
    }
}

bool isValid(int fd)
{
    int type = 0;
    int len = sizeof type;
    // Only WSAENOTSOCK counts as invalid; any other error still means a socket is there.
    return getsockopt(SOCKET(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &len) == 0 ||
           WSAGetLastError() != WSAENOTSOCK;
}

} // namespace kuvwakepipe
} // namespace Zarvik
