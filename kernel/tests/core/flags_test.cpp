#include "kernel/kuvflags.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {
enum Mode { None = 0, Read = 0x1, Write = 0x2, ReadWrite = 0x3, Text = 0x10 };
}

TEST(Flags, CombineTestAndMask)
{
    CkuvFlags<Mode> f(Read);
    f |= Text;
    EXPECT_EQ(int(f), 0x11);
    EXPECT_TRUE(f.testFlag(Read));
    EXPECT_FALSE(f.testFlag(ReadWrite));
    EXPECT_FALSE(f.testFlag(None));
    EXPECT_TRUE(CkuvFlags<Mode>().testFlag(None));
    EXPECT_EQ(int(f & ~CkuvFlags<Mode>(Text)), 0x1);
    EXPECT_EQ(int(CkuvFlags<Mode>(CkuvFlag(-1))), -1);
}
