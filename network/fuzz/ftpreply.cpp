// What an FTP server sends: the control connection's replies, read by the
// protocol interpreter over a loopback connection that the server then hangs
// up, and the lines of a directory listing. The first byte picks the parser.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventloop.h"
#include "kernel/text/kuvstringlist.h"
#include "network/kuvftpdtp_p.h"
#include "network/kuvftppi_p.h"
#include "network/kuvurlinfo.h"
#include "network/tests/kuvtestsockets.h"

#include <stdint.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Zarvik;
using kuvtest::closeSocket;
using kuvtest::sock;

namespace {

// A connected loopback pair: fds[0] for the client, fds[1] for the server.
bool loopbackPair(int fds[2])
{
    const int listener = kuvtest::openSocket(AF_INET, SOCK_STREAM);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bool ok = listener >= 0 && bind(sock(listener), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
              listen(sock(listener), 1) == 0 && getsockname(sock(listener), reinterpret_cast<sockaddr *>(&a), &len) == 0;
    fds[0] = ok ? kuvtest::openSocket(AF_INET, SOCK_STREAM) : -1;
    ok = ok && fds[0] >= 0 && connect(sock(fds[0]), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    fds[1] = ok ? kuvtest::acceptSocket(listener) : -1;
    if (listener >= 0)
        closeSocket(listener);
    return ok && fds[1] >= 0;
}

void sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const int n = send(sock(fd), data, int(size), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void replies(const char *data, size_t size)
{
    int fds[2];
    if (!loopbackPair(fds)) {
        if (fds[0] >= 0)
            closeSocket(fds[0]);
        return;
    }
    CkuvFtpPI pi;
    pi.commandSocket.setSocketDescriptor(fds[0]);
    // the first half as the greeting; then, if it let the client in, two
    // commands that need no data connection, and the rest as their replies
    // (the socket's own waits drive it: an idle pass of the event loop would
    // cost milliseconds per input)
    const size_t half = size / 2;
    if (half > 0) {
        sendAll(fds[1], data, half);
        pi.commandSocket.waitForReadyRead(1000);
    }
    if (pi.state == CkuvFtpPI::Idle) {
        CkuvStringList cmds;
        cmds << CkuvString("MKD x\r\n") << CkuvString("SIZE x\r\n");
        pi.sendCommands(cmds);
    }
    sendAll(fds[1], data + half, size - half);
    closeSocket(fds[1]);
    for (int i = 0; i < 1000 && pi.commandSocket.waitForReadyRead(1000); ++i) {
    }
    CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
}

void listing(const char *data, size_t size)
{
    const std::string text(data, size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        CkuvUrlInfo info;
        CkuvFtpDTP::parseDir(CkuvString::fromUtf8(text.substr(start, end - start + 1).c_str()), CkuvString("me"), &info);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<CkuvApplicationPlus> app(new CkuvApplicationPlus);
    if (size == 0)
        return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    if (data[0] & 1)
        listing(text, size - 1);
    else
        replies(text, size - 1);
    return 0;
}
