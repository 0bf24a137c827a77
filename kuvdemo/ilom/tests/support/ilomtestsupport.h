#pragma once
// Scratch folders, a link configuration, a fake network interface and frame
// building for the factory-host link tests.

#include "datastorage/kuvabstractdatastorage.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kuvdemo/ilom/kuvilomnetwork.h"
#include "kuvdemo/ilom/kuvilomprotocol.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zarvik {
// Byte arrays print as hexadecimal in failure messages.
void PrintTo(const CkuvByteArray &bytes, std::ostream *os);
} // namespace Zarvik

namespace kuvilomtest {

// A fresh working folder for each test; one application for the program.
class ScratchTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string &name) const { return m_scratch.dir() + "/" + name; }
    void writeFile(const std::string &name, const std::string &text) const;
    std::string readFile(const std::string &name) const;

    kuvtest::ScratchDir m_scratch;
};

// Interface operations that only record what the link asks for.
class FakeInterface : public Zarvik::CkuviLomInterface {
public:
    unsigned int address(const std::string &name) override;
    bool setAddress(const std::string &name, unsigned int address, unsigned int mask) override;
    bool addRoute(const std::string &name, unsigned int destination, unsigned int mask, unsigned int gateway) override;
    bool hardwareAddress(const std::string &name, Zarvik::CkuvByteArray &out) override;
    int linkState(const std::string &name) override;

    std::mutex lock;
    unsigned int current = 0;
    int link = 1;
    std::vector<std::pair<unsigned int, unsigned int>> setAddresses; // address, mask
    std::vector<unsigned int> routes;                                  // destinations
};

// Installs a fake interface for the life of the object.
class InterfaceGuard {
public:
    InterfaceGuard();
    ~InterfaceGuard();
    FakeInterface fake;
};

extern const char kMac[6];

// Protocol ids of the test configuration.
enum : unsigned int {
    RecvDynVer = 0x02000009, RecvAddress = 0x02000002, RecvConfirm = 0x02000006, RecvDateTime = 0x02000005,
    RecvHeartbeat = 0x02000007, RecvStaticVer = 0x02000008, RecvDictionary = 0x02000014, RecvRead = 0x02000012,
    RecvWrite = 0x02000013, RecvUpdate = 0x02000020, RecvMoldDel = 0x0200003A, RecvPlan = 0x0200003B,
    RecvMoldSet = 0x0200003C,
    SendEmpty = 0x01000030, SendEncoder = 0x01000031, SendHeartbeat = 0x01000007, SendDynList = 0x01000010,
    SendDefinitions = 0x01000011,
};

// Writes the configuration chain below the working folder: protocol version
// 3, static version 0x10, dynamic version dynVersion, family under dyn/.
void writeConfig(unsigned int dynVersion = 0x20, unsigned short serverPort = 3334, unsigned short localPort = 3334,
                 const std::string &localIP = "127.0.0.1", unsigned int dhcp = 1);

// A frame as the host would send it.
Zarvik::CkuvByteArray hostFrame(unsigned int id, const Zarvik::CkuvByteArray &body, unsigned char option = 0,
                                unsigned short version = 3, const char *mac = kMac);

// Splits a frame; false when its CRC or length is wrong.
struct Frame {
    unsigned short length = 0;
    unsigned short version = 0;
    unsigned char stamp = 0;
    unsigned char option = 0;
    unsigned int id = 0;
    std::string mac;
    Zarvik::CkuvByteArray body;
};
bool splitFrame(const Zarvik::CkuvByteArray &frame, Frame &out);

Zarvik::CkuvByteArray bytes(std::initializer_list<int> values);
template <typename T>
Zarvik::CkuvByteArray le(T v)
{
    Zarvik::CkuvByteArray out;
    Zarvik::kuviLomPut(out, v);
    return out;
}

// Storage 2 emptied and filled with the given records.
void fillStorage(const std::vector<Zarvik::tagStorageData> &records);
Zarvik::tagStorageData record(unsigned int id, unsigned char valueType, const Zarvik::CkuvVariant &value,
                              unsigned char rw = 1);

} // namespace kuvilomtest
