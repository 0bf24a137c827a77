/*
 * Exercises the socket layer with real sockets on the loopback address, from error texts and
 * options through datagrams and streams to waits. The tests build their own layers, and those that
 * need a port bind to port 0 and ask localPort for the one the system picked, so they do not
 * depend on fixed ports. Because connecting and reading do not block, the tests wait for readiness
 * before they expect data or a finished connection. A few tests change state of the whole process,
 * such as descriptor 0, the descriptor limit or a signal handler, and depend on the order of their
 * steps. Platform differences are handled by conditional blocks and skips.
 */
#include "network/kuvsocketlayer.h"
#include "network/kuvsocketlayer_p.h"

#include "kernel/tests/kuvtestposix.h"
#include "network/tests/kuvtestsockets.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#endif

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {
const CkuvAddress kLoopback(CkuvAddress::LoopbackIPv4);

// A UDP layer bound to a free loopback port.
void bindUdp(CkuvSocketLayer &l)
{
    // A failed ASSERT returns from this helper only, not from the calling test, which then carries
    // on; such asserts also require the void return type.
    ASSERT_TRUE(l.init(CkuvSocketEnums::UdpSocket, CkuvSocketEnums::IPv4Protocol));
    ASSERT_TRUE(l.bind(kLoopback, 0));
    ASSERT_NE(l.localPort(), 0);
}
} // namespace

TEST(SocketLayerTest, ErrorTextTable)
{
    // The position in this array is the enum value passed to errorText, so the order must match
    // the enum. Texts are compared character by character, including the double space and the odd
    // spellings.
    const char *expected[] = {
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
    // The bound equals the number of entries above and has to change together with them.
    for (int i = 0; i < 22; ++i)
        EXPECT_STREQ(CkuvSocketLayerPrivate::errorText(static_cast<CkuvSocketLayerPrivate::ErrorString>(i)),
                     expected[i]);
}

TEST(SocketLayerTest, NewLayersAndOptions)
{
    CkuvSocketLayer udp;
    EXPECT_FALSE(udp.isValid());
    EXPECT_EQ(udp.error(), CkuvSocketEnums::UnknownError);
    EXPECT_EQ(udp.errorString(), "Unknown error");
    // Before init there is no socket to ask, and -1 is the expected answer.
    EXPECT_EQ(udp.option(CkuvSocketLayer::ReceiveBufferOption), -1);
    ASSERT_TRUE(udp.init(CkuvSocketEnums::UdpSocket, CkuvSocketEnums::IPv4Protocol));
#if !defined(_WIN32) // Windows cannot tell a socket's mode; the stream test below reads without blocking
    EXPECT_TRUE(fcntl(udp.socketDescriptor(), F_GETFL) & O_NONBLOCK);
#endif
    // Asked of the system directly, since the layer's own option call is expected to give -1 for
    // BroadcastOption further down.
    int broadcast = 0;
    socklen_t len = sizeof broadcast;
    getsockopt(kuvtest::sock(udp.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char *>(&broadcast),
               &len);
    EXPECT_EQ(broadcast, 1);
    // A lower bound of 48 * 1024 bytes rather than an exact value, because systems may adjust the
    // size they are asked for; Linux reports twice the requested one.
    EXPECT_GE(udp.receiveBufferSize(), 49152);
    EXPECT_GE(udp.sendBufferSize(), 49152);
    EXPECT_EQ(udp.option(CkuvSocketLayer::BroadcastOption), -1);
    EXPECT_EQ(udp.option(CkuvSocketLayer::NonBlockingOption), -1);
    // Listening and accepting belong to stream sockets, so both must fail on a datagram layer.
    EXPECT_FALSE(udp.listen());
    EXPECT_EQ(udp.accept(), -1);
    EXPECT_FALSE(udp.hasPendingDatagrams()); // unbound: no system call

    CkuvSocketLayer tcp;
    ASSERT_TRUE(tcp.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
#if !defined(_WIN32)
    EXPECT_TRUE(fcntl(tcp.socketDescriptor(), F_GETFL) & O_NONBLOCK);
#endif
    EXPECT_FALSE(tcp.listen()); // not bound
    EXPECT_EQ(tcp.socketType(), CkuvSocketEnums::TcpSocket);
}

TEST(SocketLayerTest, DescriptorZeroIsValid)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows sockets are handles, never descriptor 0";
#else
    // Free descriptor 0 so that the next socket gets it.
    const int saved = dup(0);
    // Checked before descriptor 0 is closed: without the saved copy, standard input could not be
    // put back.
    ASSERT_GE(saved, 0);
    close(0);
    {
        // The inner scope destroys the layer before dup2 below. A layer still alive then would
        // lose its socket to dup2 and hold the restored standard input as its descriptor.
        CkuvSocketLayer l;
        // POSIX hands out the lowest free number, which is 0 now. The checks in this block are
        // EXPECTs, so that a failure does not skip the restoring lines.
        const bool ok = l.init(CkuvSocketEnums::UdpSocket, CkuvSocketEnums::IPv4Protocol);
        EXPECT_TRUE(ok);
        EXPECT_EQ(l.socketDescriptor(), 0);
        EXPECT_TRUE(l.isValid());
        EXPECT_TRUE(l.bind(kLoopback, 0));
    }
    dup2(saved, 0);
    close(saved);
#endif
}

TEST(SocketLayerTest, DatagramRoundTripAndPeeks)
{
    CkuvSocketLayer a, b;
    bindUdp(a);
    bindUdp(b);
    EXPECT_EQ(b.localAddress().toString(), "127.0.0.1");

    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats, and
    // lost or shifted bytes show up in the comparison.
    std::vector<char> big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(a.writeDatagram(big.data(), big.size(), kLoopback, b.localPort()), 10000);
    ASSERT_TRUE(b.waitForRead(5000));
    EXPECT_TRUE(b.hasPendingDatagrams());
    EXPECT_EQ(b.pendingDatagramSize(), 10000); // stays queued
    EXPECT_EQ(b.pendingDatagramSize(), 10000);
    std::vector<char> in(10000);
    CkuvAddress from;
    unsigned short fromPort = 0;
    EXPECT_EQ(b.readDatagram(in.data(), in.size(), &from, &fromPort), 10000);
    EXPECT_EQ(in, big);
    EXPECT_TRUE(from == kLoopback);
    // The sender's port tells the receiver which socket to answer, so it must be the port a was
    // bound to.
    EXPECT_EQ(fromPort, a.localPort());

    // maxSize 0 consumes a datagram; a short buffer cuts it.
    a.writeDatagram("abc", 3, kLoopback, b.localPort());
    a.writeDatagram("defgh", 5, kLoopback, b.localPort());
    ASSERT_TRUE(b.waitForRead(5000));
    // Two datagrams of 3 and 5 bytes are queued; a result of 8 would mean that they were added up.
    EXPECT_EQ(b.pendingDatagramSize(), 3); // the first queued datagram only
    EXPECT_EQ(b.readDatagram(nullptr, 0), 0);
    ASSERT_TRUE(b.waitForRead(5000));
    char two[2];
    // Takes "de" and drops "fgh" with the rest of the datagram, which is why the wait below finds
    // the queue empty.
    EXPECT_EQ(b.readDatagram(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "de");
    bool timedOut = false;
    // A time-out of 0 asks once and returns; finding nothing still counts as a time-out and sets
    // both the flag and the error.
    EXPECT_FALSE(b.waitForRead(0, &timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(b.error(), CkuvSocketEnums::OperationTimedOut);
    EXPECT_EQ(b.errorString(), "CkuvSocketLayer: Network operation timed out");
}

TEST(SocketLayerTest, LatestErrorIsReported)
{
    CkuvSocketLayer a;
    bindUdp(a);
    bool timedOut = false;
    // Puts a first error in place, so that the checks after the send can tell a replaced error
    // from a kept one.
    EXPECT_FALSE(a.waitForRead(0, &timedOut));
    EXPECT_EQ(a.error(), CkuvSocketEnums::OperationTimedOut);
    // A send to an address of no protocol fails with the send error, which
    // replaces the time-out.
    EXPECT_EQ(a.writeDatagram("x", 1, CkuvAddress(), 9), -1);
    EXPECT_EQ(a.error(), CkuvSocketEnums::NetworkFailure);
    EXPECT_EQ(a.errorString(), "CkuvSocketLayer: Unable to send a message");
}

TEST(SocketLayerTest, BindAndListenErrors)
{
    CkuvSocketLayer server;
    ASSERT_TRUE(server.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    ASSERT_TRUE(server.bind(kLoopback, 0));
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(server.state(), CkuvSocketEnums::Listening);

    CkuvSocketLayer clash;
    ASSERT_TRUE(clash.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    // The server still holds this port in the listening state, which makes the second bind fail.
    EXPECT_FALSE(clash.bind(kLoopback, server.localPort()));
    EXPECT_EQ(clash.error(), CkuvSocketEnums::AddressInUse);
    EXPECT_EQ(clash.errorString(), "CkuvSocketLayer: The bound address is already in use");

    for (const CkuvSocketEnums::SocketType type : {CkuvSocketEnums::TcpSocket, CkuvSocketEnums::UdpSocket}) {
        // Wine binds a datagram socket to any address.
        if (type == CkuvSocketEnums::UdpSocket && kuvUnderWine())
            continue;
        CkuvSocketLayer foreign;
        ASSERT_TRUE(foreign.init(type, CkuvSocketEnums::IPv4Protocol));
        // The address comes from a block reserved for documentation, so no interface of the test
        // machine is expected to own it. The streamed type tells which of the two rounds failed.
        EXPECT_FALSE(foreign.bind(CkuvAddress(std::string("192.0.2.55")), 0)) << type;
        EXPECT_EQ(foreign.error(), CkuvSocketEnums::AddressNotAvailable) << type;
        EXPECT_EQ(foreign.errorString(), "CkuvSocketLayer: The address is not available") << type;
    }
}

TEST(SocketLayerTest, StreamConnectReadWriteAndPeerClose)
{
    CkuvSocketLayer server;
    ASSERT_TRUE(server.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    ASSERT_TRUE(server.bind(kLoopback, 0));
    ASSERT_TRUE(server.listen());

    CkuvSocketLayer client;
    ASSERT_TRUE(client.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    // A non-blocking connect may finish at once or stay in progress. In the second case the socket
    // becomes writable when the attempt is decided, and calling connectedToHost again collects the
    // result.
    if (!client.connectedToHost(kLoopback, server.localPort())) {
        EXPECT_EQ(client.state(), CkuvSocketEnums::Connecting);
        ASSERT_TRUE(client.waitForWrite(5000));
        ASSERT_TRUE(client.connectedToHost(kLoopback, server.localPort()));
    }
    EXPECT_EQ(client.state(), CkuvSocketEnums::Connected);
    EXPECT_EQ(client.peerPort(), server.localPort());

    // The system completes the handshake on behalf of a listening socket, so the client can be
    // connected before accept is called; the waiting connection makes the server readable.
    ASSERT_TRUE(server.waitForRead(5000));
    CkuvSocketLayer peer;
    // The layer is given just a descriptor and a state, so the TcpSocket expected next has to be
    // found out from the socket itself.
    ASSERT_TRUE(peer.init(server.accept(), CkuvSocketEnums::Connected));
    EXPECT_EQ(peer.socketType(), CkuvSocketEnums::TcpSocket);
    EXPECT_EQ(peer.localPort(), server.localPort());

    EXPECT_EQ(client.write("hello", 5), 5);
    ASSERT_TRUE(peer.waitForRead(5000));
    EXPECT_EQ(peer.bytesAvailable(), 5);
    char buf[16];
    EXPECT_EQ(peer.read(buf, sizeof buf), 5);
    // An open connection without data reads as 0, whereas a closed one reads as -1 below; callers
    // rely on telling the two apart.
    EXPECT_EQ(peer.read(buf, sizeof buf), 0); // nothing yet: would block

    client.close();
    // The end of the stream makes a socket readable, so the wait succeeds although no bytes will
    // come.
    ASSERT_TRUE(peer.waitForRead(5000));
    EXPECT_EQ(peer.read(buf, sizeof buf), -1);
    // The read that meets the end also takes the layer to its closed state; the test never calls
    // close on peer.
    EXPECT_FALSE(peer.isValid());
    EXPECT_EQ(peer.state(), CkuvSocketEnums::Unconnected);
    EXPECT_EQ(peer.error(), CkuvSocketEnums::RemoteHostClosed);
    EXPECT_EQ(peer.errorString(), "CkuvSocketLayer: The remote host closed the connection");
}

#if defined(_WIN32)
// Windows resets the connections of a program that ends (POSIX systems close
// them): the reader learns that the remote host closed, as on those.
TEST(SocketLayerTest, AResetConnectionIsClosedByTheRemoteHost)
{
    CkuvSocketLayer server;
    ASSERT_TRUE(server.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    ASSERT_TRUE(server.bind(kLoopback, 0));
    ASSERT_TRUE(server.listen());
    CkuvSocketLayer client;
    ASSERT_TRUE(client.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    if (!client.connectedToHost(kLoopback, server.localPort())) {
        ASSERT_TRUE(client.waitForWrite(5000));
        ASSERT_TRUE(client.connectedToHost(kLoopback, server.localPort()));
    }
    ASSERT_TRUE(server.waitForRead(5000));
    CkuvSocketLayer peer;
    ASSERT_TRUE(peer.init(server.accept(), CkuvSocketEnums::Connected));
    // Lingering switched on with zero seconds makes the close send a reset instead of the normal
    // end of the stream.
    const linger abort = {1, 0};
    ASSERT_EQ(setsockopt(SOCKET(client.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                         reinterpret_cast<const char *>(&abort), sizeof abort),
              0);
    client.close();
    // A reset also ends the wait for reading; the read that follows reports it.
    ASSERT_TRUE(peer.waitForRead(5000));
    char buf[16];
    EXPECT_EQ(peer.read(buf, sizeof buf), -1);
    EXPECT_FALSE(peer.isValid());
    EXPECT_EQ(peer.error(), CkuvSocketEnums::RemoteHostClosed);
    EXPECT_EQ(peer.errorString(), "CkuvSocketLayer: The remote host closed the connection");
}
#endif

TEST(SocketLayerTest, RefusedConnection)
{
    // A port that was just free: bind, note it, close.
    CkuvSocketLayer probe;
    ASSERT_TRUE(probe.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    ASSERT_TRUE(probe.bind(kLoopback, 0));
    const unsigned short port = probe.localPort();
    // The socket never listened, so nothing accepts on this port, and closing it frees the number.
    probe.close();

    CkuvSocketLayer client;
    ASSERT_TRUE(client.init(CkuvSocketEnums::TcpSocket, CkuvSocketEnums::IPv4Protocol));
    bool connected = client.connectedToHost(kLoopback, port);
    // The refusal can arrive in the first call or only after the wait, so both paths lead to the
    // same checks.
    if (!connected && client.state() == CkuvSocketEnums::Connecting) {
        // The result of the wait is left unchecked; the second connectedToHost is what has to
        // report the refusal.
        client.waitForWrite(5000);
        connected = client.connectedToHost(kLoopback, port);
    }
    EXPECT_FALSE(connected);
    EXPECT_EQ(client.error(), CkuvSocketEnums::ConnectionRefused);
    EXPECT_EQ(client.errorString(), "CkuvSocketLayer: Connection refused");
}

TEST(SocketLayerTest, WaitWorksAboveFdSetSize)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows sockets are handles of any value and select takes every one";
#else
    // An fd_set holds descriptors below FD_SETSIZE only, so a wait built on select could not take
    // the one used here. The soft limit has to allow such a number first.
    rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < FD_SETSIZE + 10) {
        rlimit raised = lim;
        // An unprivileged process may raise its soft limit no further than the hard one. The limit
        // is read back afterwards, so that the skip below judges what was granted.
        raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, FD_SETSIZE + 64);
        setrlimit(RLIMIT_NOFILE, &raised);
        getrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < FD_SETSIZE + 10)
        GTEST_SKIP() << "descriptor limit too low";
    CkuvSocketLayer a, b;
    bindUdp(a);
    // Gives the lowest free descriptor from FD_SETSIZE + 5 upwards, 1029 or more where FD_SETSIZE
    // is 1024. It refers to the same socket as a's own descriptor.
    const int high = fcntl(a.socketDescriptor(), F_DUPFD_CLOEXEC, FD_SETSIZE + 5);
    ASSERT_GE(high, FD_SETSIZE);
    CkuvSocketLayer h;
    ASSERT_TRUE(h.init(high, CkuvSocketEnums::Bound));
    bindUdp(b);
    bool timedOut = false;
    EXPECT_FALSE(h.waitForRead(0, &timedOut));
    EXPECT_TRUE(timedOut);
    // Sent to a's port but awaited through h: both descriptors share one socket and its queue.
    b.writeDatagram("x", 1, kLoopback, a.localPort());
    EXPECT_TRUE(h.waitForRead(5000));
    EXPECT_TRUE(h.hasPendingDatagrams());
#endif
}

#if !defined(_WIN32)
namespace {
// Does nothing, but has to exist: the default action of SIGUSR1 ends the process, and an ignored
// signal would not interrupt the wait.
void onSignal(int) {}
} // namespace
#endif

TEST(SocketLayerTest, InterruptedWaitGoesOnAndFailedWaitIsNotReady)
{
    bool timedOut = false;
#if !defined(_WIN32) // Windows has no signals that interrupt a wait
    struct sigaction sa, old;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal; // no SA_RESTART: poll returns EINTR
    sigaction(SIGUSR1, &sa, &old);
    CkuvSocketLayer a;
    bindUdp(a);
    const pthread_t self = pthread_self();
    std::thread t([self] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Aimed at the waiting thread, as a signal to the whole process could be delivered to
        // another one. At about 30 ms it falls well inside the 300 ms wait.
        pthread_kill(self, SIGUSR1);
    });
    EXPECT_FALSE(a.waitForRead(300, &timedOut));
    t.join();
    EXPECT_TRUE(timedOut); // the signal did not end the wait
    // Restored only after the join, so that the signal cannot arrive while its default action is
    // in force again.
    sigaction(SIGUSR1, &old, nullptr);
#endif

    // A wait on a descriptor closed behind the layer's back fails, and is
    // neither readiness nor a time-out.
    CkuvSocketLayer b;
    bindUdp(b);
    kuvtest::closeSocket(b.socketDescriptor());
    // The first half left this true on POSIX systems, so it is reset to make the check below
    // meaningful.
    timedOut = false;
    // Both start as true, since a wait that cleared them on failure would go unnoticed if they
    // began as false.
    bool readable = true, writable = true;
    EXPECT_FALSE(b.waitForReadOrWrite(&readable, &writable, true, true, 100, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(readable && writable); // flags keep the caller's values
}
