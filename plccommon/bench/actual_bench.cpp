// Actual-value datagrams from a loopback PLC into the storage, beside a raw
// recvfrom loop that only decodes the same records.

#include "plccommon/kuvplccommon.h"

#include "datastorage/kuvabstractdatastorage.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventloop.h"
#include "kernel/tests/kuvtempdir.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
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

void reportLatency(benchmark::State &state, std::vector<double> &us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["records_per_s"] =
        benchmark::Counter(double(state.iterations()) * Records, benchmark::Counter::kIsRate);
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
    CkuvApplicationPlus app;
    CkuvAbstractDataStorage *s = CkuvDBStorageFactory::instance()->get(2);
    for (int i = 0; i < Records; ++i) {
        tagStorageData item;
        item.ID = 7001 + i;
        item.NameID = "bench" + std::to_string(i);
        item.ValueT = 4;
        item.Value = CkuvVariant(0LL);
        s->insertData(item);
    }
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
    std::vector<double> us;
    unsigned int value = 0;
    const unsigned int last = 7000 + Records;
    for (auto _ : state) {
        ++value;
        std::vector<unsigned char> f = actualReply(value);
        auto t0 = std::chrono::steady_clock::now();
        sendTo(plc, f, panelPort);
        while (s->queryValue(last).toUInt() != value) {
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (value % 256 == 0)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents);
    }
    reportLatency(state, us);
    link.reset();
    ::close(plc);
}
BENCHMARK(BM_LinkActualToStorage)->UseRealTime();

void BM_RawRecvfromDecode(benchmark::State &state)
{
    unsigned short rxPort, txPort;
    int rx = boundSocket(&rxPort), tx = boundSocket(&txPort);
    std::vector<double> us;
    std::vector<std::pair<unsigned int, int>> decoded(Records);
    unsigned char buf[2048];
    unsigned int value = 0;
    for (auto _ : state) {
        ++value;
        std::vector<unsigned char> f = actualReply(value);
        auto t0 = std::chrono::steady_clock::now();
        sendTo(tx, f, rxPort);
        ssize_t n = ::recvfrom(rx, buf, sizeof buf, 0, nullptr, nullptr);
        for (int i = 0; i < Records && 12 + 10 * (i + 1) <= n; ++i) {
            const unsigned char *r = buf + 12 + 10 * i;
            decoded[i] = {unsigned(r[0] | r[1] << 8 | r[2] << 16 | unsigned(r[3]) << 24),
                          int(r[6] | r[7] << 8 | r[8] << 16 | unsigned(r[9]) << 24)};
        }
        benchmark::DoNotOptimize(decoded.data());
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    reportLatency(state, us);
    ::close(rx);
    ::close(tx);
}
BENCHMARK(BM_RawRecvfromDecode)->UseRealTime();

} // namespace
