#pragma once
// An IPv4 or IPv6 host address. Text is parsed on the first question asked
// of it; copies are deep.

#include "kernel/kuvglobal.h"
#include "network/kuvsocketenums.h"

#include <list>
#include <string>

namespace Zarvik {

struct CkuvIPv6Address {
    unsigned char c[16];
    unsigned char &operator[](int i) { return c[i]; }
    unsigned char operator[](int i) const { return c[i]; }
};

class CkuvAddressPrivate;

class KUV_EXPORT CkuvAddress {
public:
    enum SpecialAddress {
        NullAddress = 0,
        BroadcastIPv4 = 1,
        LoopbackIPv4 = 2,
        LoopbackIPv6 = 3,
        AnyIPv4 = 4,
        AnyIPv6 = 5
    };

    CkuvAddress();
    explicit CkuvAddress(unsigned int ip4);
    CkuvAddress(const unsigned char *ip6, int = 0);
    explicit CkuvAddress(const std::string &text);
    CkuvAddress(SpecialAddress address);
    CkuvAddress(const CkuvAddress &other);
    CkuvAddress &operator=(const CkuvAddress &other);
    virtual ~CkuvAddress();

    void setAddress(unsigned int ip4);
    void setAddress(const unsigned char *ip6, int = 0);
    void setAddress(const CkuvIPv6Address &ip6);
    bool setAddress(const std::string &text);
    void clear();

    int protocol() const;
    unsigned int ip4Addr() const;
    unsigned int toIPv4Address() const { return ip4Addr(); }
    CkuvIPv6Address ip6Addr() const;
    CkuvIPv6Address toIPv6Address() const { return ip6Addr(); }
    bool isNull() const;
    bool isIp6Addr() const;
    bool isIp4Addr() const;
    std::string toString() const;

    // Same protocol and the same address bytes (a null address equals only a
    // null address).
    bool operator==(const CkuvAddress &other) const;
    bool operator!=(const CkuvAddress &other) const { return !(*this == other); }

    // Resolves a host name (or numeric text) into its addresses, IPv4 and
    // IPv6, in the order of the system's lookup. Blocks while a name is looked
    // up; numeric text is answered without a lookup.
    static std::list<CkuvAddress> fromDomainName(const std::string &name);

private:
    void parsePending() const;
    CkuvAddressPrivate *d;
};

} // namespace Zarvik
