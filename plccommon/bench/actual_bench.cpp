// Actual-value datagrams from a loopback PLC into the storage, beside a fair
// hand-written receiver (thread, hash map, wake-up of a GUI thread) and a raw
// same-thread recvfrom loop that only decodes the same records.

#include "plccommon/kuvplccommon.h"

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/tests/kuvtempdir.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace Zarvik;

namespace {

const int Records = 50;

int boundSocket(unsigned short *port)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

void sendTo(int fd, const std::vector<unsigned char> &f, unsigned short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

void put(std::vector<unsigned char> &b, unsigned int v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// An actual-value reply whose records all carry value.
std::vector<unsigned char> actualReply(unsigned int value)
{
    std::vector<unsigned char> f;
    put(f, 0x5588, 2);
    put(f, 14 + 10 * Records, 2);
    put(f, 1001, 2);
    put(f, 0, 2);
    put(f, 0, 2);
    put(f, Records, 2);
    for (int i = 0; i < Records; ++i) {
        put(f, 7001 + i, 4);
        f.push_back(4);
        f.push_back(1);
        put(f, value, 4);
    }
    put(f, 0x6688, 2);
    return f;
}

// Sends one burst of datagrams per iteration and waits until the receiving
// side has stored the last value. The wait checks every 20 us with a sleep in
// between, so the checker neither spins on the receiver's lock nor steals its
// core. A burst of 1 measures the latency of one datagram, longer bursts the
// throughput.
template <typename Send, typename Done>
void runBursts(benchmark::State &state, Send send, Done done)
{
    const int burst = int(state.range(0));
    std::vector<std::vector<unsigned char>> frames;
    std::vector<double> us;
    unsigned int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frames.clear();
        for (int i = 1; i <= burst; ++i)
            frames.push_back(actualReply(value + unsigned(i)));
        value += unsigned(burst);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (const auto &f : frames)
            send(f);
        const auto give_up = t0 + std::chrono::seconds(5);
        while (!done(value)) {
            if (std::chrono::steady_clock::now() > give_up) {
                state.SkipWithError("datagrams lost");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["datagrams_per_s"] =
        benchmark::Counter(double(state.iterations()) * burst, benchmark::Counter::kIsRate);
}

// Burst sizes: 1 (latency) and 32 (throughput; fits the 49152-byte receive
// buffer both receivers ask for).
void bursts(benchmark::internal::Benchmark *b)
{
    b->Arg(1)->Arg(32)->UseRealTime();
}

void BM_LinkActualToStorage(benchmark::State &state)
{
    // The process-wide storage keeps its mirror in the working folder: use a
    // scratch one, never the folder the benchmark was started from.
    static kuvtest::TempDir scratch;
    if (!scratch.isValid() || ::chdir(scratch.path().c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    static CkuvApplicationPlus *app = new CkuvApplicationPlus;
    (void)app;
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    static bool inserted = false;
    for (int i = 0; i < Records && !inserted; ++i) {
        tagStorageData item;
        item.ID = 7001 + i;
        item.NameID = "bench" + std::to_string(i);
        item.ValueT = 4;
        item.Value = CkuvVariant(0LL);
        s->insertData(item);
    }
    inserted = true;
    unsigned short plcPort, panelPort;
    int plc = boundSocket(&plcPort);
    ::close(boundSocket(&panelPort));
    std::string ids;
    for (int i = 0; i < Records; ++i)
        ids += (i ? "," : "") + std::to_string(7001 + i);
    const std::string path = scratch.file("plccommon.json");
    std::ofstream(path) << "[{\"Protocol\": {\"Host\": {\"IP\": \"127.0.0.1\", \"Port\": " << plcPort
                        << "}, \"Src\": {\"IP\": \"127.0.0.1\", \"Port\": " << panelPort << "}}}, {\"Type\": {\"ID\": 1, \"DataIDList\": [" << ids << "]}}]";
    std::unique_ptr<CkuvPlcCommon> link(new CkuvPlcCommon);
    link->setCommonFile(path);
    std::remove(path.c_str());
    while (!link->isListening())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Every iteration counts from 0 again: start from a stored 0.
    s->updateValue(7000 + Records, CkuvVariant(0LL), true);
    const unsigned int last = 7000 + Records;
    runBursts(
        state, [&](const std::vector<unsigned char> &f) { sendTo(plc, f, panelPort); },
        [&](unsigned int value) { return s->queryValue(last).toUInt() == value; });
    link.reset();
    ::close(plc);
}
BENCHMARK(BM_LinkActualToStorage)->Apply(bursts);

// The fair reference: what a user would write instead of the link. A
// receiver thread takes each datagram with one recvfrom, decodes it into a
// mutex-guarded hash map, queues the changed ids and wakes the GUI thread
// through an eventfd; the GUI thread takes the queued ids and reads their
// values.
class HandWrittenReceiver {
public:
    explicit HandWrittenReceiver(unsigned short *port)
    {
        m_fd = boundSocket(port);
        int size = 49152;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval tv{0, 100000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        for (int i = 0; i < Records; ++i)
            m_values[unsigned(7001 + i)] = 0;
        m_receiver = std::thread([this] { receive(); });
        m_gui = std::thread([this] { gui(); });
    }
    ~HandWrittenReceiver()
    {
        m_stop = true;
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
        m_receiver.join();
        m_gui.join();
        ::close(m_fd);
        ::close(m_wake);
    }
    // What the GUI thread last saw for the last id.
    unsigned int seen() const { return m_seen.load(std::memory_order_acquire); }

private:
    void receive()
    {
        unsigned char buf[2048];
        while (!m_stop) {
            const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, nullptr, nullptr);
            if (n < 14 || (buf[4] | buf[5] << 8) != 1001)
                continue;
            const int count = buf[10] | buf[11] << 8;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                for (int i = 0; i < count && 12 + 10 * (i + 1) <= n; ++i) {
                    const unsigned char *r = buf + 12 + 10 * i;
                    const unsigned id = unsigned(r[0] | r[1] << 8 | r[2] << 16 | unsigned(r[3]) << 24);
                    const unsigned v = unsigned(r[6] | r[7] << 8 | r[8] << 16 | unsigned(r[9]) << 24);
                    auto it = m_values.find(id);
                    if (it != m_values.end() && it->second != v) {
                        it->second = v;
                        m_changed.push_back(id);
                    }
                }
            }
            const uint64_t one = 1;
            (void)!::write(m_wake, &one, sizeof one);
        }
    }
    void gui()
    {
        std::vector<unsigned int> ids;
        const unsigned int last = 7000 + Records;
        while (!m_stop) {
            uint64_t n;
            if (::read(m_wake, &n, sizeof n) != sizeof n)
                continue;
            std::lock_guard<std::mutex> l(m_mutex);
            ids.swap(m_changed);
            m_changed.clear();
            for (unsigned int id : ids)
                if (id == last)
                    m_seen.store(m_values[id], std::memory_order_release);
        }
    }

    int m_fd = -1;
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned int> m_seen{0};
    std::mutex m_mutex;
    std::unordered_map<unsigned int, unsigned int> m_values;
    std::vector<unsigned int> m_changed;
    std::thread m_receiver, m_gui;
};

void BM_HandWrittenReceiver(benchmark::State &state)
{
    unsigned short rxPort, txPort;
    int tx = boundSocket(&txPort);
    HandWrittenReceiver receiver(&rxPort);
    runBursts(
        state, [&](const std::vector<unsigned char> &f) { sendTo(tx, f, rxPort); },
        [&](unsigned int value) { return receiver.seen() == value; });
    ::close(tx);
}
BENCHMARK(BM_HandWrittenReceiver)->Apply(bursts);

// The raw floor: the same thread sends and takes each datagram back with one
// recvfrom and decodes it, with no second thread, lock or wake-up.
void BM_RawRecvfromDecode(benchmark::State &state)
{
    unsigned short rxPort, txPort;
    int rx = boundSocket(&rxPort), tx = boundSocket(&txPort);
    std::vector<std::pair<unsigned int, int>> decoded(Records);
    unsigned char buf[2048];
    unsigned int got = 0;
    runBursts(
        state,
        [&](const std::vector<unsigned char> &f) {
            sendTo(tx, f, rxPort);
            const ssize_t n = ::recvfrom(rx, buf, sizeof buf, 0, nullptr, nullptr);
            for (int i = 0; i < Records && 12 + 10 * (i + 1) <= n; ++i) {
                const unsigned char *r = buf + 12 + 10 * i;
                decoded[i] = {unsigned(r[0] | r[1] << 8 | r[2] << 16 | unsigned(r[3]) << 24),
                              int(r[6] | r[7] << 8 | r[8] << 16 | unsigned(r[9]) << 24)};
            }
            benchmark::DoNotOptimize(decoded.data());
            got = unsigned(decoded[Records - 1].second);
        },
        [&](unsigned int value) { return got == value; });
    ::close(rx);
    ::close(tx);
}
BENCHMARK(BM_RawRecvfromDecode)->Apply(bursts);

} // namespace
