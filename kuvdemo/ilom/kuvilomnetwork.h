#pragma once
// The panel's network settings for the factory-host link and the seam through
// which the link reads and changes the Ethernet interface.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"
#include "network/kuvaddress.h"

#include <string>

namespace Zarvik {

// Interface the link works on.
KUV_EXPORT extern const char *DefaultEthName;

struct tagiLomInfo {
    std::string localIP = "192.168.8.123";
    std::string maskIP = "255.255.255.0";
    std::string gateway = "192.168.8.1";
    std::string serverIP = "192.168.8.100";
    unsigned short localPort = 3334;
    unsigned short serverPort = 3334;
    unsigned char dhcp = 1; // 1: address from the file; other: chosen at start, 0: taken from the host
};

// Network-interface operations; the default one runs socket ioctls. Tests
// install a fake so that no real interface changes. Addresses are host-order
// IPv4 numbers (first dotted number most significant).
class KUV_EXPORT CkuviLomInterface {
public:
    virtual ~CkuviLomInterface();
    // 0 when the interface has no IPv4 address or does not exist.
    virtual unsigned int address(const std::string &name);
    virtual bool setAddress(const std::string &name, unsigned int address, unsigned int mask);
    virtual bool addRoute(const std::string &name, unsigned int destination, unsigned int mask, unsigned int gateway);
    // Appends the 6-byte hardware address; false leaves out unchanged.
    virtual bool hardwareAddress(const std::string &name, CkuvByteArray &out);
    // 1 up, 0 down, -1 when the driver does not answer.
    virtual int linkState(const std::string &name);
};

KUV_EXPORT CkuviLomInterface *kuviLomInterface();
// Replaces the interface operations (null restores the real ones); returns the previous.
KUV_EXPORT CkuviLomInterface *kuvSetiLomInterface(CkuviLomInterface *iface);

KUV_EXPORT CkuvAddress ifAddress(const std::string &name);

KUV_EXPORT tagiLomInfo kuviLomReadNetInfo(const std::string &file);
KUV_EXPORT void kuviLomWriteNetInfo(const std::string &file, const tagiLomInfo &info);

// Whether a host-given address may become the panel's: a unicast host address
// of a /24 network that is not the host's own.
KUV_EXPORT bool kuviLomAddressAcceptable(unsigned int address, unsigned int server);

} // namespace Zarvik
