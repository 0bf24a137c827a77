#pragma once
// The PLC's side of the link on loopback, driven step by step by a test:
// it receives the panel's frames and sends the replies a test scripts.

#include <cstdint>
#include <string>
#include <vector>

namespace kuvplctest {

typedef std::vector<unsigned char> Bytes;

class PlcPeer {
public:
    PlcPeer();
    ~PlcPeer();

    unsigned short port() const { return m_port; }
    // The next datagram from the panel, empty after the time-out.
    Bytes receive(int timeoutMs = 2000);
    // The next datagram of a frame type, skipping others; empty after the time-out.
    // The default is a generous bound for a loaded machine, not a timing: it is
    // only reached when the frame never comes.
    Bytes receiveType(unsigned short type, int timeoutMs = 15000);
    void send(const Bytes &frame, unsigned short toPort);

    // Reply frames (common 12-byte or trigger 8-byte heads, reply mark 0x5588).
    static Bytes common(unsigned short type, unsigned short field8, unsigned short count, const Bytes &body);
    static Bytes trigger(unsigned short type, const Bytes &body);
    static Bytes lineStatus(unsigned short status);
    static Bytes moldSetTaken(unsigned short count);
    static Bytes moldSetStatus(int total);
    static Bytes valueRecord(unsigned int id, unsigned char type, unsigned char valid, unsigned int value);
    static void put16(Bytes &b, unsigned short v);
    static void put32(Bytes &b, unsigned int v);
    static unsigned short get16(const Bytes &b, int pos);
    static unsigned int get32(const Bytes &b, int pos);

private:
    int m_fd = -1;
    unsigned short m_port = 0;
};

// A link description pointing at loopback.
std::string description(unsigned short plcPort, unsigned short panelPort, const std::string &extraEntries);

} // namespace kuvplctest
