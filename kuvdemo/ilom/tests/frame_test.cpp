/*
 * Exercises the frame object by itself, without a task or a socket. Setters write into a 16-byte
 * header and a 4-byte footer, and the raw bytes are compared and then loaded into a second object
 * to show that reading reverses writing. The checksum is held against known CRC-32 values. The
 * packet counter is static, so its test resets it before and after use.
 */
#include "kuvdemo/ilom/kuvilomprotocol.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zarvik;

TEST(iLomFrame, FieldsLandAtTheirOffsetsLittleEndian)
{
    CkuviLomProtocol f;
    EXPECT_EQ(f.headerSize(), 16);
    EXPECT_EQ(f.footerSize(), 4);
    EXPECT_EQ(f.header(), CkuvByteArray(16, '\0'));
    f.setLength(0x1234);
    f.setProtocolVersion(0x0203);
    f.setProtocolStamp(0x7F);
    f.setSpecControlOption(0x01);
    f.setSpecControlOption(0x40); // replaces, never combines
    f.setProtocolID(0x01000004);
    f.setControllerID(CkuvByteArray("\x02\x00\x5E\x10\x20\x30", 6));
    f.setControllerID(CkuvByteArray()); // empty leaves the id in place
    f.setCRC32(0xDEADBEEF);
    // Multi-byte fields go low byte first: version 0x0203 sits at offset 2 as 03 02, and id
    // 0x01000004 at offset 6 as 04 00 00 01.
    const char expected[16] = {0x34, 0x12, 0x03, 0x02, 0x7F, 0x40, 0x04, 0x00,
                               0x00, 0x01, 0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    EXPECT_EQ(f.header(), CkuvByteArray(expected, 16));
    EXPECT_EQ(f.footer(), CkuvByteArray("\xEF\xBE\xAD\xDE", 4));
    EXPECT_EQ(f.length(), 0x1234);
    EXPECT_EQ(f.protocolVersion(), 0x0203);
    EXPECT_EQ(f.protocolStamp(), 0x7F);
    EXPECT_EQ(f.specControlOption(), 0x40);
    EXPECT_EQ(f.protocolID(), 0x01000004u);
    EXPECT_EQ(f.CRC32(), 0xDEADBEEFu);
    EXPECT_EQ(f.controllerID(6), CkuvByteArray("\x02\x00\x5E\x10\x20\x30", 6));

    CkuviLomProtocol g;
    g.setHeader(f.header());
    g.setFooter(f.footer());
    EXPECT_EQ(g.protocolID(), 0x01000004u);
    g.setHeader(CkuvByteArray(17, 'x')); // more than the part holds: refused
    EXPECT_EQ(g.protocolID(), 0x01000004u);
    g.init();
    EXPECT_EQ(g.header(), CkuvByteArray(16, '\0'));
}

TEST(iLomFrame, CrcIsTheComplementOfTheCommonCrc32)
{
    CkuviLomCrc crc;
    // The common CRC-32 of no bytes is 0, so its complement has all bits set.
    EXPECT_EQ(crc.compute("", 0), 0xFFFFFFFFu);
    // The common CRC-32 of "123456789" is CBF43926.
    EXPECT_EQ(crc.compute("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(crc.compute("a", 1), ~0xE8B7BE43u);
}

TEST(iLomFrame, PackCounterWrapsBothWays)
{
    CkuviLomProtocol::packNumberReset();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(CkuviLomProtocol::packNumberFetchAndAdd(), i);
    EXPECT_EQ(CkuviLomProtocol::packNumberFetchAndAdd(), 0);
    CkuviLomProtocol::packNumberReset();
    // Both calls return the value from before the change: going down from 0 returns 0 and leaves
    // 255, and the add after it returns 255 and leaves 0.
    EXPECT_EQ(CkuviLomProtocol::packNumberFetchAndSub(), 0);
    EXPECT_EQ(CkuviLomProtocol::packNumber.load(), 255);
    EXPECT_EQ(CkuviLomProtocol::packNumberFetchAndAdd(), 255);
    EXPECT_EQ(CkuviLomProtocol::packNumber.load(), 0);
    CkuviLomProtocol::packNumberReset();
}
