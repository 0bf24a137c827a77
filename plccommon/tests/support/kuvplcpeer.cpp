/*
 * Opens a loopback UDP socket, reads the panel's datagrams from it and builds the frames to answer
 * with. A test passes port() to description(), starts the panel with that text, then alternates
 * receive() or receiveType() with send(). The frame builders are static and share no state; they
 * write little-endian fields between the marks 0x5588 and 0x6688.
 */
#include "kuvplcpeer.h"

#include "kernel/tests/kuvtestsupport.h"
#include "network/tests/kuvtestsockets.h"

#include <chrono>

namespace kuvplctest {

PlcPeer::PlcPeer()
{
    m_fd = kuvtest::openSocket(AF_INET, SOCK_DGRAM);
    // The zeroed address leaves sin_port at 0, so bind() picks a free port; it can be read back
    // only after the bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(kuvtest::sock(m_fd), reinterpret_cast<sockaddr *>(&a), sizeof a);
    m_port = kuvtest::boundPort(m_fd);
}

PlcPeer::~PlcPeer() { kuvtest::closeSocket(m_fd); }

namespace {
// Takes the time as given; callers scale it first, so receiveType() does not scale its remaining
// time twice.
Bytes receiveWithin(int fd, int timeoutMs)
{
    if (kuvtest::waitReadable(fd, timeoutMs) <= 0)
        return Bytes();
    Bytes b(2048);
    const int n = ::recv(kuvtest::sock(fd), reinterpret_cast<char *>(b.data()), int(b.size()), 0);
    // An error and an empty datagram both end as an empty result, just like a time-out.
    b.resize(n > 0 ? std::size_t(n) : 0);
    return b;
}
} // namespace

Bytes PlcPeer::receive(int timeoutMs) { return receiveWithin(m_fd, kuvtest::scaledWaitMs(timeoutMs)); }

Bytes PlcPeer::receiveType(unsigned short type, int timeoutMs)
{
    // The deadline is fixed once, so skipped frames do not prolong the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kuvtest::scaledWaitMs(timeoutMs));
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0)
            return Bytes();
        // A frame of another type is consumed here and cannot be received later.
        Bytes b = receiveWithin(m_fd, left);
        // The type sits in bytes 4 and 5, so shorter datagrams must be ruled out before get16(),
        // which checks no bounds.
        if (b.size() >= 6 && get16(b, 4) == type)
            return b;
    }
}

void PlcPeer::send(const Bytes &frame, unsigned short toPort)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(toPort);
    ::sendto(kuvtest::sock(m_fd), reinterpret_cast<const char *>(frame.data()), int(frame.size()), 0,
             reinterpret_cast<sockaddr *>(&a), sizeof a);
}

void PlcPeer::put16(Bytes &b, unsigned short v)
{
    // Low byte first: 0x5588 goes out as 88 55.
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}

void PlcPeer::put32(Bytes &b, unsigned int v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

unsigned short PlcPeer::get16(const Bytes &b, int pos) { return static_cast<unsigned short>(b[pos] | (b[pos + 1] << 8)); }
// The upper half is made unsigned before the shift, which could otherwise reach the sign bit of an
// int.
unsigned int PlcPeer::get32(const Bytes &b, int pos) { return get16(b, pos) | (unsigned(get16(b, pos + 2)) << 16); }

Bytes PlcPeer::common(unsigned short type, unsigned short field8, unsigned short count, const Bytes &body)
{
    Bytes f;
    put16(f, 0x5588);
    // The length covers the whole frame: 12 bytes of head, the body and 2 bytes of end mark. A
    // line status with its 6-byte body gives 20.
    put16(f, static_cast<unsigned short>(14 + body.size()));
    put16(f, type);
    put16(f, 0);
    put16(f, field8);
    put16(f, count);
    f.insert(f.end(), body.begin(), body.end());
    put16(f, 0x6688);
    return f;
}

Bytes PlcPeer::trigger(unsigned short type, const Bytes &body)
{
    Bytes f;
    put16(f, 0x5588);
    // This head lacks field8 and count, hence 8 + 2 bytes around the body.
    put16(f, static_cast<unsigned short>(10 + body.size()));
    put16(f, type);
    put16(f, 0);
    f.insert(f.end(), body.begin(), body.end());
    put16(f, 0x6688);
    return f;
}

Bytes PlcPeer::lineStatus(unsigned short status)
{
    Bytes body;
    put16(body, status);
    put32(body, 0);
    return common(1007, 0, 1, body);
}

Bytes PlcPeer::moldSetTaken(unsigned short count) { return common(1009, 0, count, Bytes()); }

Bytes PlcPeer::moldSetStatus(int total)
{
    Bytes body;
    put32(body, unsigned(total));
    return common(1008, 0, 1, body);
}

// Ten bytes without head or marks, meant to be joined into the body of a frame.
Bytes PlcPeer::valueRecord(unsigned int id, unsigned char type, unsigned char valid, unsigned int value)
{
    Bytes r;
    put32(r, id);
    r.push_back(type);
    r.push_back(valid);
    put32(r, value);
    return r;
}

// extraEntries follows the protocol element directly, so unless empty it must begin with a comma.
std::string description(unsigned short plcPort, unsigned short panelPort, const std::string &extraEntries)
{
    return "[{\"Protocol\": {\"Version\": 2, \"Private\": 0, \"Host\": {\"IP\": \"127.0.0.1\", \"Port\": " +
           std::to_string(plcPort) + "}, \"Src\": {\"IP\": \"127.0.0.1\", \"Port\": " + std::to_string(panelPort) +
           "}}}" + extraEntries + "]";
}

} // namespace kuvplctest
