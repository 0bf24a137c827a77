// 1460-byte datagrams per second on loopback: through CkuvUdp's "readyRead"
// loop, beside a plain sendto/poll/recvfrom loop. Both sides send the same
// batches from a plain socket; only the receiving differs.
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuveventloop.h"
#include "network/kuvudp.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace Zarvik;

namespace {
const int kFrame = 1460;
// A full batch is 32 * 1460 = 46720 bytes of payload, against the 1048576 bytes asked for in
// plainSocket.
const int kBatch = 32; // well inside the receive buffer

// Opens a datagram socket on a loopback port chosen by the kernel: sin_port stays 0 from the
// memset, and getsockname reads the real port back. The caller closes the descriptor.
int plainSocket(sockaddr_in *bound)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    if (bound)
        *bound = a;
    return fd;
}

void sendBatch(int fd, const sockaddr_in &to, const char *frame)
{
    for (int i = 0; i < kBatch; ++i)
        sendto(fd, frame, kFrame, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

void BM_PlainRecvfrom(benchmark::State &state)
{
    sockaddr_in to;
    const int rx = plainSocket(&to);
    const int tx = plainSocket(nullptr);
    std::vector<char> frame(kFrame, 'x'), in(kFrame);
    long long received = 0;
    for (auto _ : state) {
        sendBatch(tx, to, frame.data());
        int got = 0;
        // One wakeup may cover only part of the batch, so the poll is repeated until all 32
        // datagrams are counted.
        while (got < kBatch) {
            pollfd p{rx, POLLIN, 0};
            poll(&p, 1, 1000);
            sockaddr_in from;
            socklen_t len = sizeof from;
            // Drains without blocking: once the queue is empty recvfrom returns -1, which ends the
            // inner loop and leads back to the count check.
            while (recvfrom(rx, in.data(), in.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len) ==
                   kFrame) {
                ++got;
                // recvfrom overwrites len with the length of the sender's address, so it is set
                // again before the next call.
                len = sizeof from;
            }
        }
        received += got;
    }
    state.SetItemsProcessed(received);
    close(rx);
    close(tx);
}
BENCHMARK(BM_PlainRecvfrom);

void BM_CkuvUdpReadyRead(benchmark::State &state)
{
    // Created before the socket, and so destroyed after it.
    CkuvApplicationPlus app;
    CkuvUdp rx;
    rx.bind(CkuvAddress(CkuvAddress::LoopbackIPv4), 0, false);
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 was asked for in bind, so the port actually given has to be read back for the sender.
    to.sin_port = htons(rx.localPort());
    const int tx = plainSocket(nullptr);
    std::vector<char> frame(kFrame, 'x');
    int got = 0;
    // The handler captures got by reference and empties the queue on each signal, so one signal
    // can account for many datagrams.
    CkuvConnection::connection(&rx, "readyRead", nullptr, [&]() {
        while (rx.hasPendingDatagrams()) {
            std::vector<char> in(static_cast<size_t>(rx.pendingDatagramSize()));
            CkuvAddress from;
            unsigned short port;
            if (rx.readDatagram(in.data(), in.size(), &from, &port) == kFrame)
                ++got;
        }
    });
    long long received = 0;
    for (auto _ : state) {
        // Reset before sending, as the handler adds to the same counter.
        got = 0;
        sendBatch(tx, to, frame.data());
        while (got < kBatch)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
        received += got;
    }
    state.SetItemsProcessed(received);
    close(tx);
}
BENCHMARK(BM_CkuvUdpReadyRead);
} // namespace
