/*
 * Checks address parsing, printing, comparison, copying and name lookup through the public
 * interface. Two tables run text through the parser and compare validity and printed form; the
 * other tests cover special addresses, setters, equality, copies and lookups. The localhost lookup
 * depends on the resolver setup of the machine that runs the tests.
 */
#include "network/kuvaddress.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zarvik;

namespace {
// value is compared only for valid rows, shown for every row: rejected text must print as 0.0.0.0.
struct Ip4Case {
    const char *text;
    bool valid;
    unsigned int value;
    const char *shown;
};

// shown is compared only for valid rows; the empty strings in the others are placeholders.
struct Ip6Case {
    const char *text;
    bool valid;
    const char *shown;
};
} // namespace

TEST(AddressTest, Ip4Table)
{
    const Ip4Case cases[] = {
        {"192.168.1.10", true, 0xC0A8010A, "192.168.1.10"},
        {"192.168.001.010", true, 0xC0A8010A, "192.168.1.10"},
        {" 10.0.0.1 ", true, 0x0A000001, "10.0.0.1"},
        {"0.0.0.0", true, 0, "0.0.0.0"},
        {"255.255.255.255", true, 0xFFFFFFFF, "255.255.255.255"},
        {"256.1.1.1", false, 0, "0.0.0.0"},
        {"1.2.3", false, 0, "0.0.0.0"},
        {"1.2.3.4.5", false, 0, "0.0.0.0"},
        {"1..2.3", false, 0, "0.0.0.0"},
        {"-1.2.3.4", false, 0, "0.0.0.0"},
        {"a.b.c.d", false, 0, "0.0.0.0"},
        {"localhost", false, 0, "0.0.0.0"},
        {"", false, 0, "0.0.0.0"},
    };
    for (const Ip4Case &c : cases) {
        CkuvAddress a{std::string(c.text)};
        EXPECT_EQ(!a.isNull(), c.valid) << c.text;
        EXPECT_EQ(a.toString(), c.shown) << c.text;
        if (c.valid) {
            EXPECT_EQ(a.toIPv4Address(), c.value) << c.text;
            EXPECT_EQ(a.protocol(), CkuvSocketEnums::IPv4Protocol);
            EXPECT_TRUE(a.isIp4Addr());
        }
    }
}

// Output is lower case, without leading zeros and never shortened with "::". Text with too few
// groups and no "::" is accepted and filled from the left, so 1:2:3 becomes 0:0:0:0:0:1:2:3. A
// dotted tail makes the last two groups: 192.168 is c0a8 and 1.2 is 102. 10000 is rejected because
// a group holds 16 bits.
TEST(AddressTest, Ip6Table)
{
    const Ip6Case cases[] = {
        {"::", true, "0:0:0:0:0:0:0:0"},
        {"::1", true, "0:0:0:0:0:0:0:1"},
        {"1::8", true, "1:0:0:0:0:0:0:8"},
        {"1::", true, "1:0:0:0:0:0:0:0"},
        {"1:2:3", true, "0:0:0:0:0:1:2:3"},
        {"1:2:3:4:5:6:7:8", true, "1:2:3:4:5:6:7:8"},
        {"FE80::aBcD", true, "fe80:0:0:0:0:0:0:abcd"},
        {"::ffff:192.168.1.2", true, "0:0:0:0:0:ffff:c0a8:102"},
        {"1:::2", false, ""},
        {":1:2", false, ""},
        {"1:2:", false, ""},
        {"1:2:3:4:5:6:7:8:9", false, ""},
        {"1:10000::", false, ""},
        {"1:x::", false, ""},
        {"::1.2.3", false, ""},
    };
    for (const Ip6Case &c : cases) {
        CkuvAddress a{std::string(c.text)};
        EXPECT_EQ(a.isIp6Addr(), c.valid) << c.text;
        EXPECT_EQ(!a.isNull(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(a.toString(), c.shown) << c.text;
        }
    }
}

TEST(AddressTest, SpecialAddresses)
{
    EXPECT_EQ(CkuvAddress(CkuvAddress::BroadcastIPv4).toIPv4Address(), 0xFFFFFFFFu);
    EXPECT_EQ(CkuvAddress(CkuvAddress::LoopbackIPv4).toIPv4Address(), 0x7F000001u);
    EXPECT_EQ(CkuvAddress(CkuvAddress::AnyIPv4).toString(), "0.0.0.0");
    EXPECT_EQ(CkuvAddress(CkuvAddress::AnyIPv6).toString(), "0:0:0:0:0:0:0:0");
    const CkuvIPv6Address lo = CkuvAddress(CkuvAddress::LoopbackIPv6).toIPv6Address();
    // The bytes run from the most significant down, so ::1 has its single one in the last byte.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(lo[i], 0);
    EXPECT_EQ(lo[15], 1);
    EXPECT_TRUE(CkuvAddress(CkuvAddress::NullAddress).isNull());
    CkuvAddress null;
    EXPECT_TRUE(null.isNull());
    // A null address reports itself as IPv4, so isIp4Addr alone doesn't prove that an address was
    // set.
    EXPECT_TRUE(null.isIp4Addr());
    EXPECT_FALSE(null.isIp6Addr());
}

// Text that can't be parsed makes the address null, yet the former IPv4 number can still be read;
// only clear resets it to 0. Callers have to check isNull before using the number.
TEST(AddressTest, SettersAndFailedTextKeepsOldValue)
{
    CkuvAddress a(0x01020304u);
    EXPECT_FALSE(a.setAddress(std::string("nonsense")));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.ip4Addr(), 0x01020304u);
    a.clear();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.ip4Addr(), 0u);
    CkuvIPv6Address v;
    std::memset(v.c, 0xAB, 16);
    a.setAddress(v);
    EXPECT_TRUE(a.isIp6Addr());
    // Setting an IPv6 address leaves no IPv4 number.
    EXPECT_EQ(a.ip4Addr(), 0u);
}

TEST(AddressTest, EqualityComparesProtocolAndAllBytes)
{
    EXPECT_FALSE(CkuvAddress(std::string("::1")) == CkuvAddress(std::string("::2")));
    EXPECT_TRUE(CkuvAddress(std::string("::1")) == CkuvAddress(CkuvAddress::LoopbackIPv6));
    // Pending text is parsed before comparing.
    EXPECT_TRUE(CkuvAddress(std::string("10.0.0.1")) == CkuvAddress(0x0A000001u));
    EXPECT_FALSE(CkuvAddress(std::string("10.0.0.1")) == CkuvAddress(std::string("10.0.0.2")));
    // IPv4 0.0.0.0, IPv6 :: and null all have ip4 0 but are different.
    EXPECT_FALSE(CkuvAddress(CkuvAddress::AnyIPv4) == CkuvAddress(CkuvAddress::AnyIPv6));
    EXPECT_FALSE(CkuvAddress(CkuvAddress::AnyIPv4) == CkuvAddress());
    // Text that fails to parse compares equal to an address that was never set.
    EXPECT_TRUE(CkuvAddress() == CkuvAddress(std::string("garbage")));
}

// Covers the copy constructor and then assignment: each time the source or the copy is changed
// afterwards, and the other must keep its value.
TEST(AddressTest, CopiesAreDeep)
{
    CkuvAddress a(std::string("1.2.3.4"));
    CkuvAddress b(a);
    b.setAddress(5u);
    EXPECT_EQ(a.toString(), "1.2.3.4");
    a = b;
    b.clear();
    EXPECT_EQ(a.toIPv4Address(), 5u);
}

// Literal addresses of both kinds come back as a list of exactly one, and an empty name gives an
// empty list.
TEST(AddressTest, FromDomainName)
{
    EXPECT_TRUE(CkuvAddress::fromDomainName("").empty());
    const std::list<CkuvAddress> lit = CkuvAddress::fromDomainName("127.0.0.1");
    // Stops the test here on a wrong size, since front on an empty list is undefined.
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit.front().toIPv4Address(), 0x7F000001u);
    const std::list<CkuvAddress> six = CkuvAddress::fromDomainName("::1");
    ASSERT_EQ(six.size(), 1u);
    EXPECT_TRUE(six.front() == CkuvAddress(CkuvAddress::LoopbackIPv6));
    const std::list<CkuvAddress> local = CkuvAddress::fromDomainName("localhost");
    ASSERT_FALSE(local.empty());
    // Systems map localhost to the IPv4 loopback, the IPv6 one or both, in either order, so one
    // match anywhere in the list is enough.
    bool loopback = false;
    for (const CkuvAddress &a : local)
        loopback = loopback || a == CkuvAddress(CkuvAddress::LoopbackIPv4) || a == CkuvAddress(CkuvAddress::LoopbackIPv6);
    EXPECT_TRUE(loopback);
    // The invalid top-level domain is reserved and never registered, so the lookup has to fail.
    EXPECT_TRUE(CkuvAddress::fromDomainName("no-such-host.invalid").empty());
}
