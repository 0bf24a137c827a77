#include "kernel/platform/kuvwakepipe_p.h"

#include "kernel/platform/kuvwin_p.h"

#include <cstdio>

namespace Zarvik {
namespace kuvwakepipe {

namespace {
// Winsock is started once for the process and stays up until it ends.
bool startWinsock()
{
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

void fail(const char *step)
{
    std::printf("CkuvEventDispatcher: wake-up socket pair: %s: %s\n", step,
                kuvWinErrorText(DWORD(WSAGetLastError())).toUtf8().constData());
    std::fflush(stdout);
}
} // namespace

bool open(int fds[2])
{
    if (!startWinsock()) {
        fail("WSAStartup");
        return false;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    const char *step = nullptr;
    if (listener == INVALID_SOCKET)
        step = "socket";
    else if (bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        step = "bind";
    else if (listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        step = "listen";
    else if ((a = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) == INVALID_SOCKET)
        step = "socket";
    else if (connect(a, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        step = "connect";
    else if ((b = accept(listener, nullptr, nullptr)) == INVALID_SOCKET)
        step = "accept";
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
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&nodelay), sizeof nodelay);
    SetHandleInformation(reinterpret_cast<HANDLE>(a), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(reinterpret_cast<HANDLE>(b), HANDLE_FLAG_INHERIT, 0);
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
    return getsockopt(SOCKET(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &len) == 0 ||
           WSAGetLastError() != WSAENOTSOCK;
}

} // namespace kuvwakepipe
} // namespace Zarvik
