/*
 * Checks a bit array through two views: its raw bytes, which show the header byte and the padding,
 * and a string of 0 and 1 that starts with bit 0.
 */
#include "kernel/kuvbitarray.h"

#include <string>
#include <vector>

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

namespace {

// The cast keeps 0xff as 255; a signed char would give -1 and fail the comparisons.
std::vector<int> bytesOf(const CkuvBitArray &a)
{
    std::vector<int> out;
    const CkuvByteArray &b = a.bytes();
    for (int i = 0; i < b.size(); ++i)
        out.push_back(static_cast<unsigned char>(b.constData()[i]));
    return out;
}

std::string bitsOf(const CkuvBitArray &a)
{
    std::string s;
    for (int i = 0; i < a.size(); ++i)
        s += a.testBit(i) ? '1' : '0';
    return s;
}

} // namespace

TEST(BitArray, Layout)
{
    // The first byte is the number of bits in all bytes less the size: 3 * 8 - 10 = 14. Bits fill
    // a byte from the lowest up, so bits 8 and 9 give 0x03.
    EXPECT_EQ(bytesOf(CkuvBitArray(10, true)), (std::vector<int>{14, 0xff, 0x03}));
    EXPECT_EQ(bytesOf(CkuvBitArray(8, false)), (std::vector<int>{8, 0x00}));
    EXPECT_EQ(CkuvBitArray(10, true).size(), 10);
    CkuvBitArray empty(0, true);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(bytesOf(empty).size(), 0u);
}

TEST(BitArray, ResizeClearsTheBitsItAdds)
{
    CkuvBitArray a(8, true);
    a.resize(4);
    a.resize(8);
    EXPECT_EQ(bitsOf(a), "11110000");
    a.resize(20);
    EXPECT_EQ(bitsOf(a), "11110000000000000000");
    EXPECT_EQ(a.count(true), 4);
    a.resize(0);
    EXPECT_TRUE(a.isEmpty());
}

TEST(BitArray, SetClearToggleAndSharing)
{
    CkuvBitArray a(12);
    CkuvBitArray b = a;
    a.setBit(3);
    a[11] = true;
    // toggleBit() returns the value from before the change: bit 3 was set, so it gives true and
    // leaves the bit clear.
    EXPECT_TRUE(a.toggleBit(3) == true);
    a.setBit(5, true);
    a.clearBit(11);
    EXPECT_EQ(bitsOf(a), "000001000000");
    EXPECT_EQ(bitsOf(b), "000000000000");
    EXPECT_TRUE(bool(a[5]));
    EXPECT_NE(a, b);
}

TEST(BitArray, FillARange)
{
    CkuvBitArray a(24);
    a.fill(true, 3, 21);
    EXPECT_EQ(bitsOf(a), "000111111111111111111000");
    a.fill(false, 8, 16);
    EXPECT_EQ(bitsOf(a), "000111110000000011111000");
    // Without a range the number is a new size: the 24 bits become 5, all set.
    a.fill(true, 5);
    EXPECT_EQ(bitsOf(a), "11111");
}

TEST(BitArray, Operators)
{
    const CkuvBitArray ten(10, true);
    const CkuvBitArray three(3, true);
    // The shorter operand counts as padded with zeros, and the result takes the longer size.
    EXPECT_EQ(bitsOf(ten & three), "1110000000");
    EXPECT_EQ(bitsOf(three & ten), "1110000000");
    EXPECT_EQ(bitsOf(ten | three), "1111111111");
    EXPECT_EQ(bitsOf(ten ^ three), "0001111111");
    EXPECT_EQ(bitsOf(three ^ ten), "0001111111");
    // Plain inversion of 0x03 would give 0xfc; the six unused bits must stay 0, and the header
    // byte is not inverted.
    EXPECT_EQ(bytesOf(~ten), (std::vector<int>{14, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(~three), (std::vector<int>{13, 0x00}));
    EXPECT_EQ(~CkuvBitArray(10, false), ten);
    EXPECT_EQ((ten & CkuvBitArray()).count(true), 0);
    EXPECT_TRUE((~CkuvBitArray()).isEmpty());
}

TEST(BitArrayDeath, IndexOutsideTheArray)
{
    CkuvBitArray a(4);
    KUV_EXPECT_DEATH_OUT(a.testBit(4), "ASSERT: \"i >= 0 && i < size\\(\\)\" in file kuvbitarray.h");
    KUV_EXPECT_DEATH_OUT(a.setBit(-1), "ASSERT: \"i >= 0 && i < size\\(\\)\" in file kuvbitarray.h");
}
