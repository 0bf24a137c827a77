#include "kernel/kuvglobal.h"

#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;

TEST(AllocMore, BlockLengthRule)
{
    struct Case { int alloc, extra, expected; };
    const Case cases[] = {
        {24, 0, 32},     // below 64: next multiple of 8 above the total
        {32, 0, 40},
        {0, 0, 8},
        {63, 0, 64},
        {64, 0, 64},     // from 64: smallest power of two not below
        {4096, 0, 4096},
        {4097, 0, 8192},
        {10, 20, 12},    // header counted: total 30 -> block 32, less the header
        {100, 20, 108},  // total 120 -> 128
    };
    for (const Case &c : cases)
        EXPECT_EQ(kuvAllocMore(c.alloc, c.extra), c.expected) << c.alloc << "+" << c.extra;
}

TEST(AllocMore, LargeSizesDoNotWrap)
{
    EXPECT_GE(kuvAllocMore(1 << 30, 20), (1 << 30));
    EXPECT_GT(kuvAllocMore(0x7fffff00, 20), 0);
}

TEST(StrCmp, InverseSense)
{
    EXPECT_EQ(kuv_strcmp("CkuvObject", "CkuvObject"), 1);
    EXPECT_EQ(kuv_strcmp("CkuvObject", "CkuvObjec"), 0);
}

TEST(Assert, NamesUnitAndLine)
{
    KUV_EXPECT_DEATH_OUT(KUV_ASSERT(1 == 2), "ASSERT: \"1 == 2\" in file global_test.cpp, line");
}
