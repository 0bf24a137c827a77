#include "kernel/kuvringbuffer_p.h"

#include <cstring>
#include <string>

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

namespace {

std::string drain(CkuvRingBuffer &b)
{
    std::string out;
    for (int c = b.getChar(); c != -1; c = b.getChar())
        out += char(c);
    return out;
}

} // namespace

TEST(RingBuffer, NewBufferIsEmpty)
{
    CkuvRingBuffer b(16);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.getChar(), -1);
    EXPECT_NE(b.readPointer(), nullptr);
    EXPECT_EQ(b.nextDataBlockSize(), 0);
    EXPECT_FALSE(b.canReadLine());
}

TEST(RingBuffer, GrowsAHalfEmptyBlockAndOpensANewOneOtherwise)
{
    CkuvRingBuffer b(16);
    b.append(std::string(19, 'x').append("\n").data(), 20);
    EXPECT_EQ(b.nextDataBlockSize(), 20); // the first block grew to 20
    b.append("\nabcd", 5);                // cut at 20, a new block of 16 holds 5
    EXPECT_EQ(b.nextDataBlockSize(), 20);
    EXPECT_EQ(b.size(), 25);
    EXPECT_EQ(b.indexOf('\n'), 19);
    EXPECT_EQ(b.indexOf('a'), 21);
    b.free(19);
    EXPECT_EQ(b.nextDataBlockSize(), 1);
    b.free(1);
    EXPECT_EQ(b.size(), 5);
    EXPECT_EQ(b.indexOf('\n'), 0); // first byte of what was the second block
    EXPECT_EQ(b.nextDataBlockSize(), 5);
    EXPECT_EQ(drain(b), "\nabcd");
    EXPECT_TRUE(b.empty());
}

TEST(RingBuffer, HalfOfAnOddBlockIsNotRoundedDown)
{
    // 8 of 17 and 10 of 21 are below half: the block grows, no second block.
    CkuvRingBuffer odd(17);
    odd.append(std::string(8, 'a').data(), 8);
    odd.append(std::string(10, 'b').data(), 10);
    EXPECT_EQ(odd.nextDataBlockSize(), 18);

    CkuvRingBuffer grown(16);
    grown.append(std::string(21, 'a').data(), 21);
    grown.chop(11);
    grown.append(std::string(12, 'b').data(), 12);
    EXPECT_EQ(grown.size(), 22);
    EXPECT_EQ(grown.nextDataBlockSize(), 22);
    EXPECT_EQ(drain(grown), std::string(10, 'a') + std::string(12, 'b'));
}

TEST(RingBuffer, ReserveCountsAtOnceAndLargeRequestsGetTheirOwnBlock)
{
    CkuvRingBuffer b(16);
    b.append("0123456789", 10);
    char *p = b.reserve(40); // 10 is not below half of 16: a new block of 40
    EXPECT_EQ(b.size(), 50);
    std::memset(p, 'y', 40);
    EXPECT_EQ(b.nextDataBlockSize(), 10);
    char out[64];
    EXPECT_EQ(b.read(out, 64), 50);
    EXPECT_EQ(std::string(out, 12), "0123456789yy");
    EXPECT_TRUE(b.empty());
}

TEST(RingBuffer, UngetChar)
{
    CkuvRingBuffer b(16);
    b.ungetChar('q');
    EXPECT_EQ(b.size(), 1);
    EXPECT_EQ(b.getChar(), 'q');
    EXPECT_EQ(b.getChar(), -1);
    b.append("bc", 2);
    b.getChar();
    b.ungetChar('a');
    b.ungetChar('z'); // readOffset was 0: a block in front
    EXPECT_EQ(drain(b), "zac");
    b.putChar(char(0xff));
    EXPECT_EQ(b.getChar(), 255);
}

TEST(RingBuffer, ReadLine)
{
    struct Case { int maxLength, result; const char *line, *rest; };
    const Case cases[] = {
        {10, 3, "ab\n", "cd"},
        {2, 1, "a", "b\ncd"},
        {1, 0, "", "ab\ncd"},
        {0, -1, nullptr, "ab\ncd"},
    };
    for (const Case &c : cases) {
        CkuvRingBuffer b(16);
        b.append("ab\ncd", 5);
        char data[16];
        EXPECT_EQ(b.readLine(data, c.maxLength), c.result) << c.maxLength;
        if (c.line) {
            EXPECT_STREQ(data, c.line);
        }
        EXPECT_EQ(drain(b), c.rest);
    }
    CkuvRingBuffer none(16);
    none.append("abc", 3);
    char data[8];
    EXPECT_EQ(none.readLine(data, 8), -1);
}

TEST(RingBuffer, ReadLineAcrossBlocks)
{
    CkuvRingBuffer b(16);
    b.append(std::string(20, 'x').data(), 20);
    b.append("\nrest", 5); // the newline opens the second block
    char data[32];
    EXPECT_EQ(b.readLine(data, 32), 21);
    EXPECT_EQ(std::string(data), std::string(20, 'x') + "\n");
    EXPECT_EQ(drain(b), "rest");
}

TEST(RingBuffer, ChopAndTruncate)
{
    CkuvRingBuffer b(16);
    b.append(std::string(20, 'a').data(), 20);
    b.append("bbbbb", 5);
    b.chop(7); // the second block and two bytes of the first
    EXPECT_EQ(b.size(), 18);
    b.truncate(3);
    EXPECT_EQ(drain(b), "aaa");

    b.append(std::string(20, 'c').data(), 20);
    b.append("ddd", 3);
    b.chop(b.size());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size(), 0);
    b.append(std::string(8, 'e').data(), 8);
    // The first block is 16 again after the clear, and 8 is not below its
    // half: the block is cut at 8 and a new one started.
    b.append(std::string(10, 'f').data(), 10);
    EXPECT_EQ(b.nextDataBlockSize(), 8);
    b.chop(0);
    b.chop(-3);
    EXPECT_EQ(b.size(), 18);
}
