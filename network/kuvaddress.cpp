/*
 * Holds an IPv4 or IPv6 address and converts it between text, numbers and the platform's socket
 * structures. Text given to the constructor is only stored, and the first accessor that needs the
 * value parses it through parsePending(); the setters settle the value at once. The protocol
 * decides which of the two stored values counts, and an unknown protocol marks a null address.
 * Name lookup tries the name as numeric text first and asks the resolver only when that fails.
 */
#include "network/kuvaddress.h"

#include "kernel/file/kuvutils.h"
#include "network/platform/kuvsockets_p.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Zarvik {

class CkuvAddressPrivate {
public:
    // Kept in host byte order, whereas ip6 below is kept in network order, highest byte first.
    unsigned int ip4 = 0;
    unsigned char ip6[16] = {};
    int protocol = CkuvSocketEnums::UnknownProtocol;
    // False only while text still waits to be parsed; until then protocol, ip4 and ip6 do not
    // reflect it.
    bool isParsed = true;
    std::string text;

    void parse();
};

namespace {

int digitValue(char c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return -1;
    // A digit too large for the base counts as no digit: 'a' gives 10 in base 16 but -1 in base
    // 10.
    return v < base ? v : -1;
}

// Leading white space and a sign accepted; the number ends at the first
// character that is no digit. *all tells whether the whole text was read.
bool readNumber(const std::string &s, int base, long long *out, bool *all = nullptr)
{
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        const int d = digitValue(s[i], base);
        if (d < 0)
            break;
        // Once v reaches 2^32 it stops growing, so a long run of digits cannot overflow. The value
        // stays above the callers' limits, and the remaining digits are still consumed, which
        // keeps *all correct.
        if (v < 0x100000000LL)
            v = v * base + d;
    }
    if (all)
        *all = i == s.size();
    if (!digits)
        return false;
    *out = negative ? -v : v;
    return true;
}

bool parseIp4(const std::string &text, unsigned int *out)
{
    const std::vector<std::string> parts = kuv_string_split(text, '.');
    if (parts.size() != 4)
        return false;
    unsigned int value = 0;
    for (const std::string &p : parts) {
        long long n;
        if (!readNumber(p, 10, &n) || n < 0 || n > 255)
            return false;
        value = value * 256 + static_cast<unsigned int>(n);
    }
    *out = value;
    return true;
}

// Fills the 16 bytes from the end backwards, so that a "::" gap can be skipped once the groups
// after it are placed. Skipped bytes are not written, so the caller must pass a zeroed buffer; on
// false it may be partly filled.
bool parseIp6(const std::string &text, unsigned char *bytes)
{
    const std::vector<std::string> parts = kuv_string_split(text, ':');
    const int count = static_cast<int>(parts.size());
    if (count < 3 || count > 8)
        return false;
    // A dotted last part carries an IPv4 address: two groups.
    unsigned int tail4 = 0;
    bool hasTail4 = false;
    {
        const std::string &last = parts.back();
        long long n;
        bool all = false;
        const bool isGroup = readNumber(last, 16, &n, &all) && all && n >= 0 && n <= 0xFFFF;
        if (!isGroup && last.find('.') != std::string::npos) {
            if (!parseIp4(last, &tail4))
                return false;
            hasTail4 = true;
        }
    }
    // Zero groups that an empty middle part stands for. "fe80::1" splits into 3 parts, 2 of them
    // groups, so 9 - 3 = 6 are missing; a dotted tail takes the room of two groups, hence 8.
    const int fill = (hasTail4 ? 8 : 9) - count;
    int pos = 16;
    for (int i = count - 1; i >= 0; --i) {
        // No room is left for another part. Seven groups before a dotted tail end here: the tail
        // and six groups use all 16 bytes, and the write for the first group would land before the
        // buffer.
        if (pos <= 0)
            return false;
        const std::string &p = parts[i];
        if (i == count - 1 && hasTail4) {
            if (pos < 4)
                return false;
            pos -= 4;
            bytes[pos] = tail4 >> 24;
            bytes[pos + 1] = (tail4 >> 16) & 0xFF;
            bytes[pos + 2] = (tail4 >> 8) & 0xFF;
            bytes[pos + 3] = tail4 & 0xFF;
            continue;
        }
        if (!p.empty()) {
            long long n;
            if (!readNumber(p, 16, &n) || n < 0 || n > 0xFFFF)
                return false;
            pos -= 2;
            bytes[pos] = static_cast<unsigned char>(n >> 8);
            bytes[pos + 1] = static_cast<unsigned char>(n & 0xFF);
        } else if (i == count - 1) {
            // An empty part at either end is valid only as half of a "::", so its neighbour must
            // be empty too. It takes one zero group itself: "::1" moves pos from 16 to 14, 2 and
            // 0.
            if (!parts[i - 1].empty())
                return false;
            pos -= 2;
        } else if (i == 0) {
            if (!parts[1].empty())
                return false;
            pos -= 2;
        } else {
            pos -= 2 * fill;
            if (pos < 0)
                return false;
        }
    }
    return true;
}

// Returns null for a value without a text here; the constructor then leaves the address null.
const char *specialText(CkuvAddress::SpecialAddress a)
{
    switch (a) {
    case CkuvAddress::BroadcastIPv4:
        return "255.255.255.255";
    case CkuvAddress::LoopbackIPv4:
        return "127.0.0.1";
    case CkuvAddress::LoopbackIPv6:
        return "::1";
    case CkuvAddress::AnyIPv4:
        return "0.0.0.0";
    case CkuvAddress::AnyIPv6:
        return "::";
    default:
        return nullptr;
    }
}

} // namespace

void CkuvAddressPrivate::parse()
{
    // Set even if parsing fails, so that bad text is not parsed again at each access.
    isParsed = true;
    protocol = CkuvSocketEnums::UnknownProtocol;
    const std::string t = kuv_simplifywhitespace(text);
    if (t.find(':') != std::string::npos) {
        unsigned char buf[16] = {};
        if (parseIp6(t, buf)) {
            std::memcpy(ip6, buf, 16);
            protocol = CkuvSocketEnums::IPv6Protocol;
        }
    } else if (t.find('.') != std::string::npos) {
        unsigned int v;
        if (parseIp4(t, &v)) {
            ip4 = v;
            protocol = CkuvSocketEnums::IPv4Protocol;
        }
    }
}

CkuvAddress::CkuvAddress() : d(new CkuvAddressPrivate) {}

CkuvAddress::CkuvAddress(unsigned int ip4) : d(new CkuvAddressPrivate)
{
    setAddress(ip4);
}

CkuvAddress::CkuvAddress(const unsigned char *ip6, int) : d(new CkuvAddressPrivate)
{
    setAddress(ip6);
}

CkuvAddress::CkuvAddress(const std::string &text) : d(new CkuvAddressPrivate)
{
    d->text = text;
    d->isParsed = false;
}

CkuvAddress::CkuvAddress(SpecialAddress address) : d(new CkuvAddressPrivate)
{
    if (const char *t = specialText(address)) {
        d->text = t;
        d->parse();
    }
}

// Copies the private object, pending text included, so a copy of an unparsed address does its own
// parsing later.
CkuvAddress::CkuvAddress(const CkuvAddress &other) : d(new CkuvAddressPrivate(*other.d)) {}

CkuvAddress &CkuvAddress::operator=(const CkuvAddress &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

CkuvAddress::~CkuvAddress()
{
    delete d;
}

// Must run before protocol, ip4 or ip6 is read. It is const but may still change the private
// object behind d.
void CkuvAddress::parsePending() const
{
    if (!d->isParsed)
        d->parse();
}

void CkuvAddress::setAddress(unsigned int ip4)
{
    d->ip4 = ip4;
    d->protocol = CkuvSocketEnums::IPv4Protocol;
    d->isParsed = true;
}

// Reads exactly 16 bytes from ip6, in network order.
void CkuvAddress::setAddress(const unsigned char *ip6, int)
{
    std::memcpy(d->ip6, ip6, 16);
    d->protocol = CkuvSocketEnums::IPv6Protocol;
    d->isParsed = true;
}

void CkuvAddress::setAddress(const CkuvIPv6Address &ip6)
{
    std::memcpy(d->ip6, ip6.c, 16);
    d->ip4 = 0;
    d->protocol = CkuvSocketEnums::IPv6Protocol;
    d->isParsed = true;
}

bool CkuvAddress::setAddress(const std::string &text)
{
    d->text = text;
    d->parse();
    return d->protocol != CkuvSocketEnums::UnknownProtocol;
}

void CkuvAddress::clear()
{
    d->ip4 = 0;
    std::memset(d->ip6, 0, 16);
    d->protocol = CkuvSocketEnums::UnknownProtocol;
    // Also drops text still waiting to be parsed, which would otherwise bring the address back at
    // the next access.
    d->isParsed = true;
}

int CkuvAddress::protocol() const
{
    parsePending();
    return d->protocol;
}

unsigned int CkuvAddress::ip4Addr() const
{
    parsePending();
    return d->ip4;
}

CkuvIPv6Address CkuvAddress::ip6Addr() const
{
    parsePending();
    CkuvIPv6Address a;
    std::memcpy(a.c, d->ip6, 16);
    return a;
}

bool CkuvAddress::isNull() const
{
    return protocol() == CkuvSocketEnums::UnknownProtocol;
}

bool CkuvAddress::isIp6Addr() const
{
    return protocol() == CkuvSocketEnums::IPv6Protocol;
}

// True for a null address as well; check isNull() where the difference matters.
bool CkuvAddress::isIp4Addr() const
{
    return protocol() != CkuvSocketEnums::IPv6Protocol;
}

// Writes all eight IPv6 groups without "::", so the loopback reads 0:0:0:0:0:0:0:1. The longest
// result has 39 characters and fits the buffer. A default-constructed address gives 0.0.0.0.
std::string CkuvAddress::toString() const
{
    parsePending();
    char buf[64];
    if (d->protocol == CkuvSocketEnums::IPv6Protocol) {
        unsigned g[8];
        for (int i = 0; i < 8; ++i)
            g[i] = (d->ip6[2 * i] << 8) | d->ip6[2 * i + 1];
        std::snprintf(buf, sizeof buf, "%x:%x:%x:%x:%x:%x:%x:%x", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    } else {
        const unsigned v = d->ip4;
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    return buf;
}

// Compares only the value that the protocol selects, so leftovers in the other field do not
// matter. Two null addresses are equal.
bool CkuvAddress::operator==(const CkuvAddress &other) const
{
    const int p = protocol();
    if (p != other.protocol())
        return false;
    if (p == CkuvSocketEnums::IPv4Protocol)
        return d->ip4 == other.d->ip4;
    if (p == CkuvSocketEnums::IPv6Protocol)
        return std::memcmp(d->ip6, other.d->ip6, 16) == 0;
    return true;
}

// Returns the length of the structure filled in, or 0 for a null address, in which case *out is
// all zero.
socklen_t kuvMakeSockAddr(const CkuvAddress &address, unsigned short port, sockaddr_storage *out)
{
    std::memset(out, 0, sizeof *out);
    if (address.protocol() == CkuvSocketEnums::IPv4Protocol) {
        sockaddr_in *a = reinterpret_cast<sockaddr_in *>(out);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (address.protocol() == CkuvSocketEnums::IPv6Protocol) {
        sockaddr_in6 *a = reinterpret_cast<sockaddr_in6 *>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const CkuvIPv6Address ip6 = address.toIPv6Address();
        // No byte swap is needed, as these bytes are already in network order.
        std::memcpy(a->sin6_addr.s6_addr, ip6.c, 16);
        return sizeof(sockaddr_in6);
    }
    return 0;
}

// Either pointer may be null if that part is not wanted. Any family other than AF_INET6 is read as
// IPv4.
void kuvReadSockAddr(const sockaddr_storage &s, CkuvAddress *address, unsigned short *port)
{
    if (s.ss_family == AF_INET6) {
        const sockaddr_in6 *a = reinterpret_cast<const sockaddr_in6 *>(&s);
        if (address)
            address->setAddress(a->sin6_addr.s6_addr);
        if (port)
            *port = ntohs(a->sin6_port);
    } else {
        const sockaddr_in *a = reinterpret_cast<const sockaddr_in *>(&s);
        if (address)
            address->setAddress(static_cast<unsigned int>(ntohl(a->sin_addr.s_addr)));
        if (port)
            *port = ntohs(a->sin_port);
    }
}

// Blocks the calling thread while the resolver works. An empty list is the only sign of failure.
std::list<CkuvAddress> CkuvAddress::fromDomainName(const std::string &name)
{
    std::list<CkuvAddress> result;
    if (name.empty())
        return result;
    // Numeric text needs no lookup at all.
    CkuvAddress literal(name);
    if (!literal.isNull()) {
        result.push_back(literal);
        return result;
    }
    if (!kuvStartSockets())
        return result;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *info = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &info) != 0 || !info)
        return result;
    for (addrinfo *ai = info; ai; ai = ai->ai_next) {
        CkuvAddress a;
        if (ai->ai_family == AF_INET) {
            a.setAddress(ntohl(reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr));
        } else if (ai->ai_family == AF_INET6) {
            a.setAddress(reinterpret_cast<sockaddr_in6 *>(ai->ai_addr)->sin6_addr.s6_addr);
        } else {
            continue;
        }
        // Drops repeats while keeping the order in which the resolver gave the addresses.
        bool seen = false;
        for (const CkuvAddress &r : result)
            seen = seen || r == a;
        if (!seen)
            result.push_back(a);
    }
    // The results are copies, so the resolver's list can be released here.
    freeaddrinfo(info);
    return result;
}

} // namespace Zarvik
