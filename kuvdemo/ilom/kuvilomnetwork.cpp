/*
 * Runs socket ioctls to read and change an Ethernet interface, and keeps the link's network
 * settings in the NETINFO group of an INI file. Each interface operation opens its own datagram
 * socket and closes it on return, so no state passes between calls. Other code gets the operations
 * object through an atomic pointer that starts at the built-in one and can be swapped, and
 * ifAddress follows whichever is installed. Addresses stay host-order numbers until they are
 * placed in a kernel structure.
 */
#include "kuvdemo/ilom/kuvilomnetwork.h"

#include "kernel/settings/kuvsettings.h"
#include "kernel/text/kuvstring.h"
#include "kernel/variant/kuvvariant.h"

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Zarvik {

const char *DefaultEthName = "eth1";

namespace {

// Owns one descriptor for the length of a call. Creation can fail and leave fd at -1, so each user
// tests it before relying on the result.
class Socket {
public:
    Socket() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Names longer than IFNAMSIZ - 1 characters are cut. strncpy adds no terminator when the name
// fills the space, so the last byte is set here.
void copyName(char *dst, const std::string &name)
{
    std::strncpy(dst, name.c_str(), IFNAMSIZ - 1);
    dst[IFNAMSIZ - 1] = 0;
}

// Clears the whole structure first, so port and padding reach the kernel as zero.
void putAddress(struct sockaddr *sa, unsigned int address)
{
    struct sockaddr_in *in = reinterpret_cast<struct sockaddr_in *>(sa);
    std::memset(in, 0, sizeof *in);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(address);
}

// Finds name in the interface list (at most 8 entries, searched from the last).
bool findInterface(int fd, const std::string &name, struct ifreq &out)
{
    struct ifreq entries[8];
    struct ifconf conf;
    conf.ifc_len = sizeof entries;
    conf.ifc_req = entries;
    // Linux reports only interfaces that have an IPv4 address here, and shortens ifc_len to the
    // part it filled.
    if (::ioctl(fd, SIOCGIFCONF, &conf) < 0)
        return false;
    for (int i = int(conf.ifc_len / sizeof(struct ifreq)) - 1; i >= 0; --i) {
        if (name == entries[i].ifr_name) {
            // The copied entry carries the interface name, which lets callers pass it straight to
            // their next ioctl.
            out = entries[i];
            return true;
        }
    }
    return false;
}

CkuviLomInterface g_real;
std::atomic<CkuviLomInterface *> g_iface{&g_real};

CkuvString key(const char *k)
{
    return CkuvString::fromAscii(k);
}

} // namespace

CkuviLomInterface::~CkuviLomInterface()
{
}

unsigned int CkuviLomInterface::address(const std::string &name)
{
    Socket s;
    struct ifreq req;
    if (s.fd < 0 || !findInterface(s.fd, name, req) || ::ioctl(s.fd, SIOCGIFADDR, &req) < 0)
        return 0;
    return ntohl(reinterpret_cast<struct sockaddr_in *>(&req.ifr_addr)->sin_addr.s_addr);
}

bool CkuviLomInterface::setAddress(const std::string &name, unsigned int address, unsigned int mask)
{
    Socket s;
    if (s.fd < 0) {
        std::perror("socket   error");
        return false;
    }
    struct ifreq req;
    std::memset(&req, 0, sizeof req);
    copyName(req.ifr_name, name);
    putAddress(&req.ifr_addr, address);
    bool ok = true;
    if (::ioctl(s.fd, SIOCSIFADDR, &req) < 0) {
        std::perror("ioctl   SIOCSIFADDR   error");
        ok = false;
    }
    // Address and netmask share one union in ifreq, so this overwrites the address. The mask goes
    // second because Linux resets it to a default when the address changes.
    putAddress(&req.ifr_netmask, mask);
    if (::ioctl(s.fd, SIOCSIFNETMASK, &req) < 0) {
        std::perror("ioctl");
        ok = false;
    }
    return ok;
}

bool CkuviLomInterface::addRoute(const std::string &name, unsigned int destination, unsigned int mask,
                                 unsigned int gateway)
{
    Socket s;
    struct rtentry rt;
    std::memset(&rt, 0, sizeof rt);
    putAddress(&rt.rt_dst, destination);
    putAddress(&rt.rt_genmask, mask);
    putAddress(&rt.rt_gateway, gateway);
    rt.rt_flags = RTF_GATEWAY;
    char dev[IFNAMSIZ];
    copyName(dev, name);
    // rt_dev is only a pointer, so dev has to live until the ioctl returns.
    rt.rt_dev = dev;
    if (s.fd < 0 || ::ioctl(s.fd, SIOCADDRT, &rt) < 0) {
        std::perror("set_gateway  error");
        return false;
    }
    return true;
}

bool CkuviLomInterface::hardwareAddress(const std::string &name, CkuvByteArray &out)
{
    Socket s;
    struct ifreq req;
    if (s.fd < 0 || !findInterface(s.fd, name, req) || ::ioctl(s.fd, SIOCGIFHWADDR, &req) < 0)
        return false;
    out.append(req.ifr_hwaddr.sa_data, 6);
    return true;
}

int CkuviLomInterface::linkState(const std::string &name)
{
    Socket s;
    if (s.fd < 0)
        return -1;
    struct ethtool_value value;
    value.cmd = ETHTOOL_GLINK;
    value.data = 0;
    struct ifreq req;
    std::memset(&req, 0, sizeof req);
    copyName(req.ifr_name, name);
    // The driver writes its answer through this pointer into value. No interface list is
    // consulted, so the query also works without an IPv4 address.
    req.ifr_data = reinterpret_cast<char *>(&value);
    if (::ioctl(s.fd, SIOCETHTOOL, &req) < 0)
        return -1;
    return value.data ? 1 : 0;
}

CkuviLomInterface *kuviLomInterface()
{
    return g_iface.load();
}

// Ownership does not move: neither the old nor the new object is deleted here.
CkuviLomInterface *kuvSetiLomInterface(CkuviLomInterface *iface)
{
    return g_iface.exchange(iface ? iface : &g_real);
}

CkuvAddress ifAddress(const std::string &name)
{
    return CkuvAddress(name.empty() ? 0u : kuviLomInterface()->address(name));
}

// Keys absent from the file keep the defaults of tagiLomInfo. Ports are cut to 16 bits and DHCP to
// 8, so a stored 65537 would read as port 1.
tagiLomInfo kuviLomReadNetInfo(const std::string &file)
{
    tagiLomInfo info;
    CkuvSettings s(CkuvString::fromAscii(file.c_str(), int(file.size())), CkuvSettings::IniFormat);
    s.beginGroup(key("NETINFO"));
    auto text = [&](const char *k, const std::string &def) {
        return s.value(key(k), CkuvVariant(def)).toString().toStdString();
    };
    info.localIP = text("LOCALIP", info.localIP);
    info.maskIP = text("MASKIP", info.maskIP);
    info.gateway = text("GATEWAY", info.gateway);
    info.serverIP = text("SERVERIP", info.serverIP);
    info.localPort = static_cast<unsigned short>(s.value(key("LOCALPORT"), CkuvVariant(3334u)).toUInt());
    info.serverPort = static_cast<unsigned short>(s.value(key("SERVERPORT"), CkuvVariant(3334u)).toUInt());
    info.dhcp = static_cast<unsigned char>(s.value(key("DHCP"), CkuvVariant(1u)).toUInt());
    s.endGroup();
    return info;
}

void kuviLomWriteNetInfo(const std::string &file, const tagiLomInfo &info)
{
    CkuvSettings s(CkuvString::fromAscii(file.c_str(), int(file.size())), CkuvSettings::IniFormat);
    s.beginGroup(key("NETINFO"));
    s.setValue(key("LOCALIP"), CkuvVariant(info.localIP));
    s.setValue(key("MASKIP"), CkuvVariant(info.maskIP));
    s.setValue(key("GATEWAY"), CkuvVariant(info.gateway));
    s.setValue(key("SERVERIP"), CkuvVariant(info.serverIP));
    s.setValue(key("LOCALPORT"), CkuvVariant(unsigned(info.localPort)));
    s.setValue(key("SERVERPORT"), CkuvVariant(unsigned(info.serverPort)));
    s.setValue(key("DHCP"), CkuvVariant(unsigned(info.dhcp)));
    s.endGroup();
    s.sync();
    // A failed write is only printed; the caller gets no result.
    if (s.status() != CkuvSettings::NoError)
        std::cout << "kuviLomWriteNetInfo: cannot write " << file << std::endl;
}

bool kuviLomAddressAcceptable(unsigned int address, unsigned int server)
{
    const unsigned int first = address >> 24;
    const unsigned int host = address & 0xFF;
    if (first == 0 || first == 127 || first >= 224) // this network, loopback, multicast and above
        return false;
    if (host == 0 || host == 255) // network and broadcast address of the /24
        return false;
    return address != server;
}

} // namespace Zarvik
