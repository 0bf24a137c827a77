/*
 * Runs CkuvUdp sockets against each other over loopback and checks their states, errors, signals
 * and datagram contents. Receivers bind to port 0 and senders ask localPort() for the number the
 * system gave, so no test depends on a fixed port. Some tests block in waitForReadyRead; those
 * that count signals turn the loop with spinUntil, and their slots run only then. The last test
 * hands a bound socket to a worker thread with its own loop while the test's thread keeps sending
 * through it.
 */
#include "kernel/kuvconnection.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/kuvtimer.h"
#include "network/kuvudp.h"
#include "kernel/tests/kuvlooptest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;
using kuvtest::LoopTest;

namespace {
typedef CkuvAbstractSocket S;

class UdpTest : public LoopTest {
protected:
    const CkuvAddress lo{CkuvAddress::LoopbackIPv4};
};
} // namespace

TEST_F(UdpTest, BindStatesAndErrors)
{
    CkuvUdp a;
    std::vector<int> states;
    std::vector<int> errors;
    CkuvConnection::connection(&a, "stateChanged", nullptr, [&](S::SocketState s) { states.push_back(s); });
    CkuvConnection::connection(&a, "error(CkuvAbstractSocket::SocketError)", nullptr,
                               [&](S::SocketError e) { errors.push_back(e); });
    ASSERT_TRUE(a.bind(lo, 0, false));
    EXPECT_EQ(a.state(), S::Bound);
    EXPECT_EQ(states, std::vector<int>{S::Bound});
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(a.atEnd());
    EXPECT_FALSE(a.bind(lo, 0, false)); // bound already
    // This one error comes from the refused second bind; the first bind reported none.
    EXPECT_EQ(errors.size(), 1u);

    CkuvUdp b;
    // The first socket must still be bound here, since the clash needs its port in use.
    EXPECT_FALSE(b.bind(lo, a.localPort(), false));
    EXPECT_EQ(b.error(), S::AddressInUse);
    EXPECT_EQ(b.errorString(), "CkuvSocketLayer: The bound address is already in use");

    a.close();
    // The list still starts with a single Bound, so the refused second bind changed no state.
    // close() passes through Closing although nothing waits to be sent.
    EXPECT_EQ(states, (std::vector<int>{S::Bound, S::Closing, S::Unconnected}));
    EXPECT_FALSE(a.isValid());
}

TEST_F(UdpTest, SharedBindLetsTwoSocketsTakeOnePort)
{
    CkuvUdp a, b;
    ASSERT_TRUE(a.bind(lo, 0, true));
    // Both sides pass true. With false on both, the same second bind fails with AddressInUse, as
    // BindStatesAndErrors shows.
    EXPECT_TRUE(b.bind(lo, a.localPort(), true));
}

TEST_F(UdpTest, UnboundSenderAndSenderAddress)
{
    CkuvUdp receiver, sender;
    ASSERT_TRUE(receiver.bind(lo, 0, false));
    EXPECT_EQ(sender.writeDatagram("abc", 3, lo, receiver.localPort()), 3);
    // Sending gives the socket a port but does not count as binding, so the state stays as it was.
    EXPECT_EQ(sender.state(), S::Unconnected);
    EXPECT_FALSE(sender.hasPendingDatagrams());
    // A socket that neither bound nor sent anything answers -1, which sets it apart from the 0 of
    // a zero-size read on a bound socket.
    EXPECT_EQ(CkuvUdp().readDatagram(nullptr, 0), -1);
    ASSERT_TRUE(receiver.waitForReadyRead(5000));
    ASSERT_TRUE(receiver.hasPendingDatagrams());
    CkuvAddress from;
    unsigned short port = 0;
    char buf[8];
    EXPECT_EQ(receiver.readDatagram(buf, sizeof buf, &from, &port), 3);
    EXPECT_TRUE(from == lo);
    EXPECT_NE(port, 0); // the port the system chose for the unbound sender
}

TEST_F(UdpTest, LargeDatagramsThroughReadyRead)
{
    CkuvUdp receiver, sender;
    ASSERT_TRUE(receiver.bind(lo, 0, true));
    std::vector<std::vector<char>> got;
    int readyReads = 0;
    CkuvConnection::connection(&receiver, "readyRead", nullptr, [&]() {
        ++readyReads;
        while (receiver.hasPendingDatagrams()) {
            // The size is asked anew for each datagram, because a UDP read into a shorter buffer
            // would lose the tail.
            std::vector<char> d(static_cast<size_t>(receiver.pendingDatagramSize()));
            EXPECT_EQ(receiver.readDatagram(d.data(), d.size()), static_cast<long long>(d.size()));
            got.push_back(d);
        }
    });
    long long bytesWritten = 0;
    CkuvConnection::connection(&sender, "bytesWritten(int64)", nullptr, [&](long long n) { bytesWritten += n; });
    std::vector<char> big(9000), frame(1460);
    // The period of 251 does not divide power-of-two block sizes: a 4096-byte block put in the
    // wrong place would be off by 80 (4096 % 251) and fail the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>(i % 13);
    // Both datagrams go out before the loop turns, so the first readyRead finds them queued and
    // the slot's while loop takes 9000 bytes, then 1460.
    ASSERT_EQ(sender.writeDatagram(big.data(), big.size(), lo, receiver.localPort()), 9000);
    ASSERT_EQ(sender.writeDatagram(frame.data(), frame.size(), lo, receiver.localPort()), 1460);
    // The loop has not turned yet, so bytesWritten must have been emitted from within
    // writeDatagram.
    EXPECT_EQ(bytesWritten, 9000 + 1460);
    ASSERT_TRUE(spinUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], big);
    EXPECT_EQ(got[1], frame);
    EXPECT_EQ(readyReads, 1); // both read in one slot call
}

TEST_F(UdpTest, SlotReadingOneDatagramIsCalledAgain)
{
    CkuvUdp receiver, sender;
    ASSERT_TRUE(receiver.bind(lo, 0, false));
    int readyReads = 0;
    // Each call leaves any further datagram queued, so the second one is read only if readyRead is
    // emitted again for it.
    CkuvConnection::connection(&receiver, "readyRead", nullptr, [&]() {
        ++readyReads;
        char c[4];
        receiver.readDatagram(c, sizeof c);
    });
    sender.writeDatagram("1", 1, lo, receiver.localPort());
    sender.writeDatagram("2", 1, lo, receiver.localPort());
    ASSERT_TRUE(spinUntil([&] { return readyReads == 2; }));
    // A few more turns give a surplus third signal the chance to show up.
    spin(5);
    EXPECT_EQ(readyReads, 2);
    EXPECT_FALSE(receiver.hasPendingDatagrams());
}

TEST_F(UdpTest, ZeroSizeReadDropsDatagramAndIPv6ReplacesDescriptor)
{
    CkuvUdp receiver, sender;
    ASSERT_TRUE(receiver.bind(lo, 0, false));
    sender.writeDatagram("xyz", 3, lo, receiver.localPort());
    ASSERT_TRUE(receiver.waitForReadyRead(5000));
    // Zero is a success here: the three bytes are discarded with their datagram.
    EXPECT_EQ(receiver.readDatagram(nullptr, 0), 0);
    EXPECT_FALSE(receiver.hasPendingDatagrams());

    CkuvUdp v6;
    if (!v6.bind(CkuvAddress(CkuvAddress::LoopbackIPv6), 0, false))
        GTEST_SKIP() << "no IPv6 loopback";
    EXPECT_EQ(receiver.writeDatagram("6", 1, CkuvAddress(CkuvAddress::LoopbackIPv6), v6.localPort()), 1);
    EXPECT_FALSE(receiver.hasPendingDatagrams()); // the IPv4 binding is gone
    ASSERT_TRUE(v6.waitForReadyRead(5000));
    CkuvAddress from;
    char c;
    EXPECT_EQ(v6.readDatagram(&c, 1, &from), 1);
    EXPECT_TRUE(from.isIp6Addr());
}

TEST_F(UdpTest, SendFromAnotherThread)
{
    CkuvUdp receiver, sender;
    ASSERT_TRUE(receiver.bind(lo, 0, false));
    // Bound before the thread starts, so the thread finds the descriptor ready and only sends.
    ASSERT_TRUE(sender.bind(lo, 0, false));
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            sender.writeDatagram("t", 1, lo, receiver.localPort());
    });
    int count = 0;
    CkuvConnection::connection(&receiver, "readyRead", nullptr, [&]() {
        char c;
        while (receiver.hasPendingDatagrams())
            if (receiver.readDatagram(&c, 1) == 1)
                ++count;
    });
    // No slot has run by now, so the system's receive buffer must hold all 100 one-byte datagrams.
    // The count is touched by this thread alone and needs no atomic.
    t.join();
    EXPECT_TRUE(spinUntil([&] { return count == 100; }));
}

namespace {
// A thread that runs an event loop until another thread sets stop. A timer on the worker polls the
// flag every 5 ms and calls exit(0) there, which ends exec() and then run().
class LoopThread : public CkuvThread {
public:
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};
    void run() override
    {
        CkuvTimer check;
        CkuvConnection::connection(&check, "timeOut", nullptr, [this] {
            if (stop)
                exit(0);
        });
        check.start(5);
        // Tells the starter that the timer is running; exec() is entered only afterwards.
        ready = true;
        exec();
    }
};
} // namespace

// The PLC link's arrangement: bound here, moved to a worker thread whose
// loop reads, while this thread sends through the same socket.
TEST_F(UdpTest, MovedToWorkerThread)
{
    LoopThread worker;
    worker.start();
    while (!worker.ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CkuvUdp *link = new CkuvUdp;
    ASSERT_TRUE(link->bind(lo, 0, true));
    // Atomic because the slot counts on the worker while this thread polls the value.
    std::atomic<int> onWorker{0};
    std::atomic<int> elsewhere{0};
    CkuvConnection::connection(link, "readyRead", nullptr, [&] {
        char buf[2048];
        while (link->hasPendingDatagrams()) {
            link->readDatagram(buf, sizeof buf);
            (CkuvThread::currentThread() == &worker ? onWorker : elsewhere)++;
        }
    });
    // From here on the worker's loop does the reading. This thread calls only localPort(),
    // writeDatagram() and finally deleteLater() on the link.
    link->moveToThread(&worker);

    CkuvUdp peer;
    ASSERT_TRUE(peer.bind(lo, 0, false));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(peer.writeDatagram("ping", 4, lo, link->localPort()), 4);
        EXPECT_EQ(link->writeDatagram("pong", 4, lo, peer.localPort()), 4); // from this thread
    }
    // Gives the worker at least 4 s (2000 sleeps of 2 ms), and stops early once all 20 have
    // arrived.
    for (int i = 0; i < 2000 && onWorker < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(onWorker, 20);
    EXPECT_EQ(elsewhere, 0);
    int pongs = 0;
    char buf[8];
    while (peer.waitForReadyRead(1000) && peer.hasPendingDatagrams()) {
        while (peer.hasPendingDatagrams())
            if (peer.readDatagram(buf, sizeof buf) == 4)
                ++pongs;
        // Leaving at 20 saves a last wait of a full second for a datagram that will not come.
        if (pongs == 20)
            break;
    }
    EXPECT_EQ(pongs, 20);
    // Requested before stop is set, while the worker's loop still runs and can carry out the
    // deletion on its own thread.
    link->deleteLater();
    worker.stop = true;
    EXPECT_TRUE(worker.wait(10000));
}
