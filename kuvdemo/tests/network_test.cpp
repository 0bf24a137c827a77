// The network test objects against loopback peers that the tests start:
// a UDP echo, a TCP echo server, a TCP client's greeting and an FTP client
// against a small scripted server.

#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kuvdemo/kuviotest.h"
#include "network/tests/kuvftptestserver.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

sockaddr_in loopback(unsigned short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A raw socket of one type bound to a free loopback port.
struct Peer {
    explicit Peer(int type) : fd(::socket(AF_INET, type, 0))
    {
        sockaddr_in a = loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Peer() { ::close(fd); }
    int fd;
    unsigned short port = 0;
};

unsigned short freePort(int type)
{
    Peer p(type);
    return p.port;
}

// What arrives on fd within the loop passes, read without blocking.
std::string receiveWhileSpinning(int fd, size_t want, kuvtest::LoopTest *, int ms = 3000)
{
    std::string got;
    kuvtest::pumpUntil(
        [&] {
            char buf[2048];
            pollfd p{fd, POLLIN, 0};
            while (got.size() < want && ::poll(&p, 1, 0) == 1) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n < 0)
                    break;
                got.append(buf, size_t(n));
                if (n == 0)
                    break;
            }
            return got.size() >= want;
        },
        ms);
    return got;
}

class Network : public kuvtest::LoopTest {};

} // namespace

TEST_F(Network, UdpEchoPrintsAndAnswersEachDatagramWhole)
{
    kuvtest::StdoutCapture out;
    CkuvUdpTest udp("127.0.0.1", freePort(SOCK_DGRAM));
    ASSERT_NE(udp.port(), 0);
    Peer peer(SOCK_DGRAM);
    const sockaddr_in to = loopback(udp.port());
    // Two datagrams before the loop runs, one with a zero byte inside, and
    // an empty one.
    const std::string hello = "Hello World";
    const std::string zero("ab\0cd", 5);
    for (const std::string *d : {&hello, &zero})
        ::sendto(peer.fd, d->data(), d->size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ::sendto(peer.fd, "", 0, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);

    std::vector<std::string> echoes;
    ASSERT_TRUE(kuvtest::pumpUntil([&] {
        char buf[64];
        const ssize_t n = ::recv(peer.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n >= 0)
            echoes.emplace_back(buf, size_t(n));
        return echoes.size() == 3;
    }));
    EXPECT_EQ(echoes, (std::vector<std::string>{hello, zero, ""}));
    EXPECT_EQ(out.text(), "UDP read=================> \nsize: 11 data read:Hello World\n"
                          "UDP read=================> \nsize: 5 data read:ab\n"
                          "UDP read=================> \nsize: 0 data read:\n");
}

TEST_F(Network, TcpServerEchoesEachClientOnItsOwnSocket)
{
    kuvtest::StdoutCapture out;
    CkuvTcpServerTest server(freePort(SOCK_STREAM));
    ASSERT_NE(server.port(), 0);
    Peer a(SOCK_STREAM), b(SOCK_STREAM);
    const sockaddr_in to = loopback(server.port());
    ASSERT_EQ(::connect(a.fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    ASSERT_EQ(::send(a.fd, "abc", 3, 0), 3);
    EXPECT_EQ(receiveWhileSpinning(a.fd, 3, this), "abc");
    ASSERT_EQ(::connect(b.fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    ASSERT_EQ(::send(b.fd, "xy", 2, 0), 2);
    EXPECT_EQ(receiveWhileSpinning(b.fd, 2, this), "xy");
    EXPECT_EQ(out.text(), "available=3\navailable=2\n");
}

TEST_F(Network, TcpServerOnATakenPortReportsAndStaysIdle)
{
    Peer taken(SOCK_STREAM);
    ASSERT_EQ(::listen(taken.fd, 1), 0);
    kuvtest::StdoutCapture out;
    CkuvTcpServerTest server(taken.port);
    EXPECT_EQ(out.text(), "tcp server error...\n");
}

// The client connects, writes and closes at once: the peer sees the
// connection, and what reaches it is the greeting or the part of it that
// the socket had sent when it closed.
TEST_F(Network, TcpClientConnectsAndSendsAtMostItsGreeting)
{
    Peer listener(SOCK_STREAM);
    ASSERT_EQ(::listen(listener.fd, 1), 0);
    CkuvTcpTest client("127.0.0.1", listener.port);
    int conn = -1;
    ASSERT_TRUE(kuvtest::pumpUntil([&] {
        pollfd p{listener.fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1)
            conn = ::accept(listener.fd, nullptr, nullptr);
        return conn >= 0;
    }));
    std::string got;
    kuvtest::pumpUntil([&] {
        char buf[64];
        const ssize_t n = ::recv(conn, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            got.append(buf, size_t(n));
        return n == 0; // the client's close
    });
    ::close(conn);
    EXPECT_EQ(std::string("Hello World").compare(0, got.size(), got), 0) << got;
    // The unconnected socket's deferred deletion.
    spin(10);
}

namespace {

// A scripted FTP server on loopback: one session, replies by command; a
// passive data connection for RETR and STOR.
class ScriptedFtp {
public:
    ScriptedFtp() : control(SOCK_STREAM), data(SOCK_STREAM)
    {
        ::listen(control.fd, 1);
        ::listen(data.fd, 1);
        thread = std::thread([this] { run(); });
    }
    ~ScriptedFtp()
    {
        stop = true;
        thread.join();
    }
    Peer control, data;
    std::string file = "remote bytes";
    std::atomic<bool> stop{false};
    std::vector<std::string> commands;
    std::string stored;

private:
    static void say(int fd, const std::string &s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
    int acceptWithin(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < 500 && !stop; ++i)
            if (::poll(&p, 1, 10) == 1)
                return ::accept(fd, nullptr, nullptr);
        return -1;
    }
    void run()
    {
        const int c = acceptWithin(control.fd);
        if (c < 0)
            return;
        say(c, "220 ready\r\n");
        std::string line, buffered;
        while (!stop) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            char buf[512];
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            buffered.append(buf, size_t(n));
            size_t end;
            while ((end = buffered.find("\r\n")) != std::string::npos) {
                line = buffered.substr(0, end);
                buffered.erase(0, end + 2);
                commands.push_back(line);
                reply(c, line);
                if (line == "QUIT") {
                    ::close(c);
                    return;
                }
            }
        }
        ::close(c);
    }
    void reply(int c, const std::string &line)
    {
        const std::string verb = line.substr(0, line.find(' '));
        if (verb == "USER")
            say(c, "331 password\r\n");
        else if (verb == "PASS")
            say(c, "230 in\r\n");
        else if (verb == "CWD" || verb == "TYPE")
            say(c, "250 ok\r\n");
        else if (verb == "PASV")
            say(c, "227 Entering Passive Mode (127,0,0,1," + std::to_string(data.port >> 8) + "," +
                       std::to_string(data.port & 0xff) + ")\r\n");
        else if (verb == "SIZE")
            say(c, "213 " + std::to_string(file.size()) + "\r\n");
        else if (verb == "RETR" || verb == "STOR") {
            say(c, "150 opening\r\n");
            const int d = acceptWithin(data.fd);
            if (verb == "RETR") {
                say(d, file);
            } else {
                char buf[512];
                ssize_t n;
                while ((n = ::recv(d, buf, sizeof buf, 0)) > 0)
                    stored.append(buf, size_t(n));
            }
            ::close(d);
            say(c, "226 done\r\n");
        } else if (verb == "QUIT")
            say(c, "221 bye\r\n");
        else
            say(c, "502 no\r\n");
    }
    std::thread thread;
};

} // namespace

TEST_F(Network, FtpDownloadAndUploadThroughAScriptedServer)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("kuvdemoftp"));
    {
        ScriptedFtp server;
        kuvtest::StdoutCapture out;
        CkuvFtpTest ftp(server.control.port);
        ftp.connect("127.0.0.1", "user", "secret");
        ftp.download("pub", "got.bin");
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return kuvtest::readFile("got.bin") == server.file; }, 10000)) << out.text();
        EXPECT_TRUE(kuvtest::pumpUntil([&] { return !server.commands.empty() && server.commands.back() == "QUIT"; }));
        EXPECT_NE(std::find(server.commands.begin(), server.commands.end(), "CWD pub"), server.commands.end());
        EXPECT_NE(out.text().find("state="), std::string::npos);
    }
    {
        ScriptedFtp server;
        std::ofstream("up.bin") << "local bytes";
        CkuvFtpTest ftp(server.control.port);
        ftp.connect("127.0.0.1", "user", "secret");
        ftp.upload("up.bin");
        EXPECT_TRUE(kuvtest::pumpUntil([&] { return !server.commands.empty() && server.commands.back() == "QUIT"; }, 10000));
        EXPECT_EQ(server.stored, "local bytes");
    }
    EXPECT_TRUE(dir.leave());
}

// A local file that cannot be created: no CWD and no transfer, only QUIT.
TEST_F(Network, DownloadIntoAnUncreatableFileQueuesOnlyTheQuit)
{
    ScriptedFtp server;
    CkuvFtpTest ftp(server.control.port);
    ftp.connect("127.0.0.1", "", "");
    ftp.download("pub", "/nonexistent-folder/got.bin");
    EXPECT_TRUE(kuvtest::pumpUntil([&] { return !server.commands.empty() && server.commands.back() == "QUIT"; }, 10000));
    for (const std::string &c : server.commands) {
        EXPECT_NE(c.rfind("CWD", 0), 0u) << c;
        EXPECT_NE(c.rfind("RETR", 0), 0u) << c;
    }
}

// A second download queued before the first has run leaves the first file
// open: its transfer still writes into it when its turn comes.
TEST_F(Network, ASecondDownloadLeavesTheFirstFileOpen)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("kuvdemoftpqueue"));
    {
        ScriptedFtp server;
        kuvtest::StdoutCapture out;
        {
            CkuvFtpTest ftp(server.control.port);
            ftp.connect("127.0.0.1", "user", "secret");
            ftp.download("pub", "a.txt");
            ftp.download("pub", "b.txt");
            // The session ends with its QUIT, or the queue gives up.
            EXPECT_TRUE(kuvtest::pumpUntil([&] {
                return (!server.commands.empty() && server.commands.back() == "QUIT") ||
                       out.text().find("failed") != std::string::npos;
            }, 20000)) << out.text();
        }
        EXPECT_EQ(out.text().find("Writing the downloaded data failed"), std::string::npos) << out.text();
        EXPECT_EQ(out.text().find("Downloading file failed"), std::string::npos) << out.text();
    }
    EXPECT_EQ(kuvtest::readFile("a.txt"), "remote bytes");
    EXPECT_TRUE(dir.leave());
}

// The queue a user types: connect, download, connect again, download
// another file. Against a real server session by session, every step runs
// and each file holds its own bytes.
TEST_F(Network, AQueueOfTwoSessionsDownloadsBothFiles)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("kuvdemoftptwo"));
    std::filesystem::create_directories("root/pub");
    std::ofstream("root/pub/a.txt") << "AAAA";
    std::ofstream("root/pub/b.txt") << "BBBBBB";
    {
        kuvtest::FtpTestServer server(std::filesystem::absolute("root").string());
        ASSERT_NE(server.port(), 0);
        kuvtest::StdoutCapture out;
        {
            CkuvFtpTest ftp(server.port());
            ftp.connect("127.0.0.1", "kuv", "secret");
            ftp.download("pub", "a.txt");
            ftp.connect("127.0.0.1", "kuv", "secret");
            ftp.download("pub", "b.txt");
            // The end of the queue closes the last file; the first one is
            // closed with the client.
            EXPECT_TRUE(kuvtest::pumpUntil([&] {
                return kuvtest::readFile("b.txt") == "BBBBBB" || out.text().find("failed") != std::string::npos;
            }, 20000)) << out.text();
        }
        EXPECT_EQ(out.text().find("failed"), std::string::npos) << out.text();
    }
    EXPECT_EQ(kuvtest::readFile("a.txt"), "AAAA");
    EXPECT_EQ(kuvtest::readFile("b.txt"), "BBBBBB");
    EXPECT_TRUE(dir.leave());
}
