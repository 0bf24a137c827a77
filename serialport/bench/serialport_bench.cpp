// Bytes per second over a pseudo-terminal pair: through CkuvSerialPort's
// event-loop reading and writing, beside plain poll/read/write loops on the
// same kind of pair. A thread on the controlling side plays the device at
// the other end, the same in every run; only the subsidiary side's handling
// differs.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "serialport/kuvserialport.h"

#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {
// 1 MiB, or 256 full chunks of kChunk.
const size_t kTotal = 1 << 20; // per iteration
const size_t kChunk = 4096;

// The two ends of a pseudo-terminal. It has to outlive both the Peer and the port that use it.
struct Pair {
    Pair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other end can be opened by its path only after it has been granted and unlocked.
        grantpt(master);
        unlockpt(master);
        // ptsname may reuse its buffer on the next call, so the name is copied.
        path = ptsname(master);
        // Makes the peer's reads and writes return at once when they cannot go on, so that its
        // loops reach poll.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pair()
    {
        // Stays -1 in the port runs, where the port opens the path itself.
        if (slave >= 0)
            close(slave);
        close(master);
    }
    // The plain side: opened and set raw as the port would.
    void openRawSlave()
    {
        slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio;
        tcgetattr(slave, &tio);
        // In the default line mode, input would be held back until a newline, and the peer sends
        // none.
        cfmakeraw(&tio);
        // Set after cfmakeraw, which may change these entries itself. With both at 0 a read
        // returns whatever is there without waiting.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &tio);
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

// The device at the other end of the line: a thread that sends or takes
// kTotal bytes through the controlling side, waiting whenever it must.
class Peer {
public:
    Peer(int master, bool sending) : m_thread([master, sending] { sending ? feed(master) : drain(master); }) {}
    // Waits until the peer has moved all of kTotal. As the peer is made inside the timed loop,
    // starting and joining the thread count in each iteration.
    ~Peer() { m_thread.join(); }

private:
    static void feed(int master)
    {
        std::vector<char> data(kChunk, 'x');
        size_t sent = 0;
        while (sent < kTotal) {
            // A write may take only part of the chunk, so the next length comes from what is still
            // missing and never passes kTotal.
            const ssize_t n = write(master, data.data(), std::min(kChunk, kTotal - sent));
            if (n > 0) {
                sent += size_t(n);
            } else {
                // The line is full: wait for room, but try again after a second at the latest.
                pollfd p{master, POLLOUT, 0};
                poll(&p, 1, 1000);
            }
        }
    }
    static void drain(int master)
    {
        // Room for 16 KiB, though a read may bring much less.
        std::vector<char> buf(kChunk * 4);
        size_t got = 0;
        while (got < kTotal) {
            const ssize_t n = read(master, buf.data(), buf.size());
            if (n > 0) {
                got += size_t(n);
            } else {
                pollfd p{master, POLLIN, 0};
                poll(&p, 1, 1000);
            }
        }
    }
    std::thread m_thread;
};

void BM_PlainRead(benchmark::State &state)
{
    // The most one read asks for: with 512, an iteration takes at least 2048 reads.
    const size_t blockSize = size_t(state.range(0));
    Pair pair;
    pair.openRawSlave();
    std::vector<char> buf(blockSize);
    for (auto _ : state) {
        Peer peer(pair.master, true);
        size_t got = 0;
        while (got < kTotal) {
            pollfd p{pair.slave, POLLIN, 0};
            poll(&p, 1, -1);
            const ssize_t n = read(pair.slave, buf.data(), blockSize);
            if (n > 0)
                got += size_t(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
// Measured in wall-clock time, because this thread spends much of the run waiting for the peer,
// which its own CPU time would not show.
BENCHMARK(BM_PlainRead)->Arg(512)->Arg(16384)->UseRealTime();

void BM_PortReadyRead(benchmark::State &state)
{
    // Comes first so that it outlives the port and the event processing below can use it.
    CkuvApplicationPlus app;
    Pair pair;
    CkuvSerialPort port(CkuvString::fromLocal8Bit(pair.path.c_str()));
    port.open(KUV::ReadWrite);
    std::vector<char> buf(kChunk * 4);
    // Declared outside the timed loop, since the callback holds a reference to it over all
    // iterations.
    size_t got = 0;
    CkuvConnection::connection(&port, "readyRead()", nullptr, [&]() {
        const kint64 n = port.read(buf.data(), int(buf.size()));
        if (n > 0)
            got += size_t(n);
    });
    for (auto _ : state) {
        Peer peer(pair.master, true);
        // The peer may be sending already, but its bytes are counted only while events are
        // processed below, so the reset loses none.
        got = 0;
        while (got < kTotal)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_PortReadyRead)->UseRealTime();

void BM_PortWaitForReadyRead(benchmark::State &state)
{
    CkuvApplicationPlus app;
    Pair pair;
    // Declared after the pair, so the port goes before the controlling end is closed.
    CkuvSerialPort port(CkuvString::fromLocal8Bit(pair.path.c_str()));
    port.open(KUV::ReadWrite);
    std::vector<char> buf(kChunk * 4);
    for (auto _ : state) {
        Peer peer(pair.master, true);
        size_t got = 0;
        while (got < kTotal) {
            // Waits in the port itself; this loop never calls processEvents, which is the
            // difference from the run above.
            port.waitForReadyRead(-1);
            const kint64 n = port.read(buf.data(), int(buf.size()));
            if (n > 0)
                got += size_t(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_PortWaitForReadyRead)->UseRealTime();

void BM_PlainWrite(benchmark::State &state)
{
    const size_t blockSize = size_t(state.range(0));
    Pair pair;
    pair.openRawSlave();
    std::vector<char> data(blockSize, 'y');
    for (auto _ : state) {
        Peer peer(pair.master, false);
        size_t sent = 0;
        while (sent < kTotal) {
            pollfd p{pair.slave, POLLOUT, 0};
            poll(&p, 1, -1);
            // Only what the terminal accepted is counted; the block's contents are all alike, so
            // each write can start at its beginning.
            const ssize_t n = write(pair.slave, data.data(), std::min(blockSize, kTotal - sent));
            if (n > 0)
                sent += size_t(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_PlainWrite)->Arg(512)->Arg(16384)->UseRealTime();

void BM_PortWrite(benchmark::State &state)
{
    CkuvApplicationPlus app;
    Pair pair;
    CkuvSerialPort port(CkuvString::fromLocal8Bit(pair.path.c_str()));
    port.open(KUV::ReadWrite);
    const std::vector<char> data(kTotal, 'y');
    for (auto _ : state) {
        Peer peer(pair.master, false);
        // The whole 1 MiB is handed over in one call, and the event loop then runs until the port
        // has none of it left to write.
        port.write(data.data(), kint64(data.size()));
        while (port.bytesToWrite() > 0)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
    }
    // Counted after the loop, when each iteration's peer has been joined and so has taken its full
    // kTotal.
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_PortWrite)->UseRealTime();
} // namespace
