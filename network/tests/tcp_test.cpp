#include "kernel/kuvconnection.h"
#include "kernel/kuvsocketnotifier.h"
#include "network/kuvabstractsocket_p.h"
#include "network/kuvtcp.h"
#include "network/kuvtcpserver.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvsteppedclock.h"
#include "kuvtestsockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using kuvtest::LoopTest;

namespace {
typedef CkuvAbstractSocket S;

// Records the signals of one socket as short texts.
struct SignalLog {
    std::vector<std::string> events;
    CkuvAbstractSocket *socket;
    // Declared after its socket, so it goes first: the socket stays quiet.
    ~SignalLog() { socket->blockSignals(true); }
    explicit SignalLog(CkuvAbstractSocket *s) : socket(s)
    {
        CkuvConnection::connection(s, "stateChanged", nullptr,
                                   [this](S::SocketState st) { events.push_back("state" + std::to_string(st)); });
        CkuvConnection::connection(s, "error(CkuvAbstractSocket::SocketError)", nullptr,
                                   [this](S::SocketError e) { events.push_back("error" + std::to_string(e)); });
        CkuvConnection::connection(s, "hostFound", nullptr, [this]() { events.push_back("hostFound"); });
        CkuvConnection::connection(s, "connected", nullptr, [this]() { events.push_back("connected"); });
        CkuvConnection::connection(s, "disconnected", nullptr, [this]() { events.push_back("disconnected"); });
    }
    bool has(const std::string &e) const
    {
        for (const std::string &x : events)
            if (x == e)
                return true;
        return false;
    }
};

unsigned short freePort()
{
    CkuvTcpServer probe;
    probe.listen(CkuvAddress(CkuvAddress::LoopbackIPv4), 0);
    return probe.serverPort();
}

class TcpTest : public LoopTest {
protected:
    const CkuvAddress lo{CkuvAddress::LoopbackIPv4};
};
} // namespace

TEST_F(TcpTest, UnresolvableHost)
{
    CkuvTcp s;
    SignalLog log(&s);
    s.connectToHost(std::string("no-such-host.invalid"), 80);
    EXPECT_EQ(log.events, (std::vector<std::string>{"state1", "state0", "error2"}));
    EXPECT_EQ(s.state(), S::Unconnected);
    EXPECT_EQ(s.error(), S::HostNotFound);
    EXPECT_EQ(s.errorString(), "CkuvAbstractSocket: Host not found");
}

TEST_F(TcpTest, RefusedConnection)
{
    CkuvTcp s;
    SignalLog log(&s);
    s.connectToHost(lo, freePort());
    ASSERT_TRUE(spinUntil([&] { return s.state() == S::Unconnected; }));
    EXPECT_EQ(log.events.front(), "state1");
    EXPECT_TRUE(log.has("state2"));
    EXPECT_TRUE(log.has("hostFound"));
    EXPECT_EQ(log.events.back(), "error0");
    EXPECT_FALSE(log.has("connected"));
    EXPECT_EQ(s.error(), S::ConnectionRefused);
    EXPECT_FALSE(s.isValid());
    // A second attempt starts from a fresh descriptor.
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    s.connectToHost(lo, server.serverPort());
    EXPECT_TRUE(s.waitForConnected(5000));
}

TEST_F(TcpTest, ConnectWriteReadAndGracefulClose)
{
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    EXPECT_NE(server.serverPort(), 0);
    EXPECT_FALSE(server.listen(lo, 0)); // already listening
    int newConnections = 0;
    CkuvConnection::connection(&server, "newConnection", nullptr, [&]() { ++newConnections; });

    CkuvTcp client;
    SignalLog log(&client);
    long long written = 0;
    CkuvConnection::connection(&client, "bytesWritten(int64)", nullptr, [&](long long n) { written += n; });
    client.connectToHost(std::string("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(spinUntil([&] { return client.state() == S::Connected && newConnections == 1; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"state1", "state2", "hostFound", "state3", "connected"}));
    EXPECT_EQ(client.peerName(), "127.0.0.1");
    EXPECT_EQ(client.peerPort(), server.serverPort());

    CkuvTcp *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(server.nextPendingConnection(), nullptr);
    EXPECT_EQ(peer->state(), S::Connected);
    char buf[64];
    EXPECT_EQ(peer->read(buf, sizeof buf), 0); // nothing received yet

    const std::string line = "hello\nworld\n";
    EXPECT_EQ(client.write(line.data(), line.size()), static_cast<long long>(line.size()));
    EXPECT_EQ(written, 0); // sent on the next write notification
    EXPECT_EQ(client.bytesToWrite(), static_cast<long long>(line.size()));
    ASSERT_TRUE(spinUntil([&] { return peer->canReadLine(); }));
    EXPECT_EQ(written, static_cast<long long>(line.size()));
    EXPECT_EQ(peer->readLine(), CkuvByteArray("hello\n"));

    // Close with unsent data: Closing until the buffer is out.
    client.write("tail", 4);
    client.close();
    EXPECT_EQ(client.state(), S::Closing);
    ASSERT_TRUE(spinUntil([&] { return client.state() == S::Unconnected; }));
    EXPECT_TRUE(log.has("state6"));
    EXPECT_EQ(log.events.back(), "disconnected");
    EXPECT_FALSE(client.isOpen());

    SignalLog peerLog(peer);
    ASSERT_TRUE(spinUntil([&] { return peer->state() == S::Unconnected; }));
    EXPECT_EQ(peer->readAll(), CkuvByteArray("world\ntail"));
    EXPECT_TRUE(peerLog.has("error1")); // remote host closed
    EXPECT_EQ(peerLog.events.back(), "disconnected");
}

TEST_F(TcpTest, RefusedAddressesLeadToTheNext)
{
    // The server listens on 127.0.0.1 only: ::1 and 127.0.0.2 refuse.
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    CkuvTcp client;
    SignalLog log(&client);
    CkuvAbstractSocketPrivate *d = client.d_func();
    d->port = server.serverPort();
    d->startConnecting({CkuvAddress(CkuvAddress::LoopbackIPv6), CkuvAddress(std::string("127.0.0.2")), lo});
    ASSERT_TRUE(spinUntil([&] { return client.state() != S::Connecting; }));
    EXPECT_EQ(client.state(), S::Connected);
    EXPECT_TRUE(client.peerAddress() == lo);
    EXPECT_FALSE(log.has("error0"));
}

TEST_F(TcpTest, ReadBufferBound)
{
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    CkuvTcp client;
    client.connectToHost(lo, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    CkuvTcp *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    peer->setReadBufferSize(100);
    const std::string data(300, 'x');
    client.write(data.data(), data.size());
    ASSERT_TRUE(spinUntil([&] { return peer->bytesAvailable() >= 100; }));
    spin(20);
    EXPECT_EQ(peer->bytesAvailable(), 100);
    // A full buffer takes nothing more: a wait ends at its limit, and a wait
    // without one at once.
    std::vector<std::string> errors;
    CkuvConnection::connection(peer, "error(CkuvAbstractSocket::SocketError)", nullptr,
                               [&](S::SocketError e) { errors.push_back(std::to_string(e)); });
    EXPECT_FALSE(peer->waitForReadyRead(200));
    EXPECT_EQ(peer->error(), S::OperationTimedOut);
    EXPECT_EQ(errors, std::vector<std::string>{std::to_string(S::OperationTimedOut)});
    EXPECT_FALSE(peer->waitForReadyRead(-1));
    EXPECT_EQ(peer->state(), S::Connected);
    EXPECT_EQ(peer->bytesAvailable(), 100);
    char buf[300];
    EXPECT_EQ(peer->read(buf, 100), 100);
    ASSERT_TRUE(spinUntil([&] { return peer->bytesAvailable() >= 100; }));
    EXPECT_EQ(peer->read(buf, 300), 100);
    ASSERT_TRUE(spinUntil([&] { return peer->bytesAvailable() >= 100; }));
    EXPECT_EQ(peer->read(buf, 300), 100);
}

TEST_F(TcpTest, PendingConnectionsBound)
{
    CkuvTcpServer server;
    server.setMaxPendingConnections(1);
    ASSERT_TRUE(server.listen(lo, 0));
    int newConnections = 0;
    CkuvConnection::connection(&server, "newConnection", nullptr, [&]() { ++newConnections; });
    CkuvTcp a, b;
    a.connectToHost(lo, server.serverPort());
    b.connectToHost(lo, server.serverPort());
    ASSERT_TRUE(spinUntil([&] { return newConnections == 1 && a.state() == S::Connected && b.state() == S::Connected; }));
    spin(20);
    EXPECT_EQ(newConnections, 1);
    EXPECT_TRUE(server.hasPendingConnections());
    CkuvTcp *first = server.nextPendingConnection();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(spinUntil([&] { return newConnections == 2; }));
    CkuvTcp *second = server.nextPendingConnection();
    ASSERT_NE(second, nullptr);
    delete first;
    // close() deletes queued sockets; taken ones survive.
    CkuvTcp c;
    c.connectToHost(lo, server.serverPort());
    ASSERT_TRUE(spinUntil([&] { return newConnections == 3; }));
    server.close();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(second->state(), S::Connected);
}

TEST_F(TcpTest, ServerErrorsAndWaits)
{
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    CkuvTcpServer clash;
    EXPECT_FALSE(clash.listen(lo, server.serverPort()));
    EXPECT_EQ(clash.serverError(), S::AddressInUse);
    bool timedOut = false;
    EXPECT_FALSE(server.waitForNewConnection(50, &timedOut));
    EXPECT_TRUE(timedOut);
    CkuvTcp client;
    client.connectToHost(lo, server.serverPort());
    timedOut = false;
    EXPECT_TRUE(server.waitForNewConnection(5000, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(server.hasPendingConnections());
}

TEST_F(TcpTest, WaitsOnUnconnectedSocket)
{
    CkuvTcp s;
    EXPECT_FALSE(s.waitForReadyRead(-1));
    EXPECT_FALSE(s.waitForBytesWritten(-1));
    EXPECT_FALSE(s.waitForConnected(1000));
    EXPECT_EQ(s.error(), S::OperationTimedOut);
    EXPECT_EQ(s.errorString(), "Socket operation timed out");
}

TEST_F(TcpTest, BlockingWaitsWithoutLoop)
{
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    CkuvTcp client;
    client.connectToHost(lo, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.connectToHost(lo, server.serverPort()); // while connected: nothing
    EXPECT_EQ(client.state(), S::Connected);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    CkuvTcp *peer = server.nextPendingConnection();
    client.write("ping", 4);
    EXPECT_TRUE(client.waitForBytesWritten(5000));
    EXPECT_TRUE(peer->waitForReadyRead(5000));
    EXPECT_EQ(peer->readAll(), CkuvByteArray("ping"));
    client.disconnectFromHost();
    EXPECT_EQ(client.state(), S::Unconnected);
    EXPECT_TRUE(peer->waitForDisconnected(5000));
    EXPECT_EQ(peer->state(), S::Unconnected);
}

// The notifier of an object, by its type.
static CkuvSocketNotifier *notifierOf(CkuvObject *owner, int type)
{
    for (CkuvObject *c : owner->children())
        if (c->inherits("CkuvSocketNotifier") && static_cast<CkuvSocketNotifier *>(c)->type() == type)
            return static_cast<CkuvSocketNotifier *>(c);
    return nullptr;
}

TEST_F(TcpTest, HandlersAreConnectedUnderTheirSlotNames)
{
    // Disconnecting a handler by its slot name silences it.
    CkuvTcpServer server;
    ASSERT_TRUE(server.listen(lo, 0));
    CkuvSocketNotifier *accepting = notifierOf(&server, CkuvSocketNotifier::Read);
    ASSERT_NE(accepting, nullptr);
    CkuvConnection::disconnection<void, int>(accepting, "activated", &server,
                                             IID_GEN(&server, "CkuvTcpServerPrivate::processIncomingConnection"));
    CkuvTcp client;
    client.connectToHost(lo, server.serverPort());
    ASSERT_TRUE(spinUntil([&] { return client.state() == S::Connected; }));
    spin(20);
    EXPECT_FALSE(server.hasPendingConnections());
    bool timedOut = false;
    if (!server.hasPendingConnections()) {
        ASSERT_TRUE(server.waitForNewConnection(-1, &timedOut));
    }
    CkuvTcp *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);

    CkuvSocketNotifier *reading = notifierOf(peer, CkuvSocketNotifier::Read);
    ASSERT_NE(reading, nullptr);
    CkuvConnection::disconnection<void, int>(reading, "activated", peer,
                                             IID_GEN(peer, "CkuvAbstractSocketPrivate::canReadNotification"));
    int readyReads = 0;
    CkuvConnection::connection(peer, "readyRead", nullptr, [&]() { ++readyReads; });
    ASSERT_EQ(client.write("ping", 4), 4);
    ASSERT_TRUE(spinUntil([&] { return client.bytesToWrite() == 0; }));
    spin(20);
    EXPECT_EQ(readyReads, 0);
    EXPECT_EQ(peer->bytesAvailable(), 0);
}

namespace {
// What the peer of a waiting socket does: sends a byte, hangs up, or reads
// the bytes the system took from the socket.
enum class PeerAct { Send, HangUp, Read };

// A socket of the system's, closed at the end of its scope.
struct OwnedSocket {
    int fd;
    ~OwnedSocket()
    {
        if (fd != -1)
            kuvtest::closeSocket(fd);
    }
};

// A socket connected on loopback to a peer of the system's.
struct LoopbackConnection {
    unsigned short port = 0;
    OwnedSocket listener{kuvtest::listenOn("127.0.0.1", &port)};
    CkuvTcp client;
    OwnedSocket peer{-1};
    // Connects the client, its read buffer bound first (0: no bound), through
    // its loop; whether it is connected.
    bool connect(long long readBufferSize = 0)
    {
        if (listener.fd == -1)
            return false;
        client.setReadBufferSize(readBufferSize);
        client.connectToHost(CkuvAddress(CkuvAddress::LoopbackIPv4), port);
        if (!kuvtest::spinUntil([&] { return client.state() == S::Connected; }))
            return false;
        peer.fd = kuvtest::acceptSocket(listener.fd);
        return peer.fd != -1;
    }
};

// Writes to the socket until the system takes no more bytes to send from it,
// not even a moment later; the bytes the system took.
long long fillUntilTheSystemTakesNoMore(CkuvTcp &client)
{
    kuvtest::smallSendBuffer(client.socketDescriptor());
    const std::string block(4 << 20, 'x');
    client.write(block.data(), static_cast<long long>(block.size()));
    do {
        for (long long before = -1; before != client.bytesToWrite();) {
            before = client.bytesToWrite();
            client.flush();
        }
    } while (kuvtest::waitWritable(client.socketDescriptor(), 100) > 0);
    return static_cast<long long>(block.size()) - client.bytesToWrite();
}

// Each limited wait of a connected socket ends at what it waits for when
// that comes within its limit, and at its limit when nothing comes.
void socketWaitsKeepTheirLimits()
{
    // Far longer than the peer takes to act, far shorter than the watchdog.
    const int longLimit = kuvtest::Watchdog::seconds() * 1000 / 2;
    struct Case {
        const char *name;
        bool (CkuvAbstractSocket::*wait)(int);
        int limit;
        PeerAct act;
        bool actsWithinTheLimit; // else only when the watchdog fires
        bool fill;               // the system takes no more bytes to send before the wait
    };
    const Case cases[] = {
        {"a byte comes", &CkuvAbstractSocket::waitForReadyRead, longLimit, PeerAct::Send, true, false},
        {"no byte comes", &CkuvAbstractSocket::waitForReadyRead, 150, PeerAct::Send, false, false},
        {"the peer reads", &CkuvAbstractSocket::waitForBytesWritten, longLimit, PeerAct::Read, true, true},
        {"the peer reads nothing", &CkuvAbstractSocket::waitForBytesWritten, 150, PeerAct::Read, false, true},
        {"the peer hangs up", &CkuvAbstractSocket::waitForDisconnected, longLimit, PeerAct::HangUp, true, false},
        {"the peer stays", &CkuvAbstractSocket::waitForDisconnected, 150, PeerAct::HangUp, false, false},
    };
    const CkuvAddress lo(CkuvAddress::LoopbackIPv4);
    {
        SCOPED_TRACE("a connection is made");
        CkuvTcpServer server;
        ASSERT_TRUE(server.listen(lo, 0));
        CkuvTcp client;
        client.connectToHost(lo, server.serverPort());
        EXPECT_TRUE(client.waitForConnected(longLimit)) << "cut short";
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackConnection connection;
        ASSERT_TRUE(connection.connect());
        CkuvTcp &client = connection.client;
        const int peer = connection.peer.fd;
        const long long taken = c.fill ? fillUntilTheSystemTakesNoMore(client) : 0;
        ASSERT_TRUE(!c.fill || client.bytesToWrite() > 0);
        const auto act = [&] {
            switch (c.act) {
            case PeerAct::Send: kuvtest::sendAll(peer, "x"); break;
            case PeerAct::HangUp: kuvtest::shutdownSocket(peer); break;
            case PeerAct::Read: kuvtest::receiveBytes(peer, taken); break;
            }
        };
        kuvtest::Watchdog dog([&] {
            if (!c.actsWithinTheLimit)
                act();
        });
        std::thread within;
        if (c.actsWithinTheLimit)
            within = std::thread([&] {
                // While the socket waits (a wait cut short has ended by then).
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                act();
            });
        const bool result = (client.*c.wait)(c.limit);
        EXPECT_FALSE(dog.stop()) << kuvtest::stretched;
        if (within.joinable())
            within.join();
        EXPECT_EQ(result, c.actsWithinTheLimit) << (c.actsWithinTheLimit ? "cut short" : "");
        if (!c.actsWithinTheLimit) {
            EXPECT_EQ(client.error(), S::OperationTimedOut);
        }
    }
}
} // namespace

// The waits measure their limits on the monotonic clock: a setting of the
// system clock (the host link sets the panel's) cuts short or stretches none
// of them, not even one under way.
TEST_F(TcpTest, WaitsKeepTheirLimitsWhileTheClockIsSet)
{
    kuvtest::underSteppedClock(socketWaitsKeepTheirLimits);
}

// A wait ends at its limit while the socket keeps reporting bytes to read
// that a full read buffer does not take.
TEST_F(TcpTest, WaitsEndAtTheirLimitsWithAFullReadBuffer)
{
    struct Case {
        const char *name;
        bool (CkuvAbstractSocket::*wait)(int);
        bool sendSideFull;
    };
    const Case cases[] = {
        {"disconnect wait", &CkuvAbstractSocket::waitForDisconnected, false},
        {"write wait", &CkuvAbstractSocket::waitForBytesWritten, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackConnection connection;
        ASSERT_TRUE(connection.connect(100));
        CkuvTcp &client = connection.client;
        ASSERT_TRUE(kuvtest::sendAll(connection.peer.fd, std::string(300, 'x')));
        ASSERT_TRUE(spinUntil([&] { return client.bytesAvailable() >= 100; }));
        if (c.sendSideFull) {
            fillUntilTheSystemTakesNoMore(client);
            ASSERT_GT(client.bytesToWrite(), 0);
        }
        // Closing the descriptor under the socket is the only way out of a
        // wait that keeps finding it readable.
        const int fd = client.socketDescriptor();
        kuvtest::Watchdog dog([fd] { kuvtest::closeSocket(fd); });
        EXPECT_FALSE((client.*c.wait)(150));
        EXPECT_FALSE(dog.stop()) << "ran past its limit until its descriptor was closed";
        EXPECT_EQ(client.error(), S::OperationTimedOut);
        EXPECT_EQ(client.errorString(), "CkuvSocketLayer: Network operation timed out");
        EXPECT_EQ(client.state(), S::Connected);
        EXPECT_EQ(client.bytesAvailable(), 100);
    }
}
