/*
 * Checks that or-ing enumerators of a declared flag enumeration yields the typed set instead of a
 * bare int, while that set still works wherever an int is expected. The type and overload rules
 * are static assertions, so breaking one stops the build; values and conversions are checked at
 * run time. The last test asks a file engine about a real temporary directory and about a path
 * that does not exist.
 */
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvdir.h"
#include "kernel/file/kuvfileengine.h"
#include "kernel/kuvflags.h"
#include "kernel/tests/kuvflagsettest.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/text/kuvstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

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
    // Every bit of the argument must be present: 0x11 & 0x3 leaves 0x1, not 0x3.
    EXPECT_FALSE(f.testFlag(ReadWrite));
    // Zero is a special case: it tests true only on an empty set, as the next line shows.
    EXPECT_FALSE(f.testFlag(None));
    EXPECT_TRUE(CkuvFlags<Mode>().testFlag(None));
    EXPECT_EQ(int(f & ~CkuvFlags<Mode>(Text)), 0x1);
    EXPECT_EQ(int(CkuvFlags<Mode>(CkuvFlag(-1))), -1);
}

// Flags combined with `|` give the set, which still reads as an int.
namespace {
enum Side { Left = 0x1, Right = 0x2, Top = 0x20 };
typedef CkuvFlags<Side> Sides;
// Without these operators Left | Top would be built-in integer arithmetic and give an int. They
// sit in the namespace of the enumeration, so argument-dependent lookup finds them.
KUV_DECLARE_OPERATORS_FOR_FLAGS(Sides)

struct Holder {
    enum Part { Head = 0x1, Tail = 0x4 };
    typedef CkuvFlags<Part> Parts;
};
KUV_DECLARE_OPERATORS_FOR_FLAGS(Holder::Parts)

constexpr int pick(int) { return 1; }
constexpr int pick(Sides) { return 2; }
constexpr int takesSides(Sides s) { return int(s); }

template <typename T>
constexpr bool isSet(T) { return std::is_same<T, Sides>::value; }
} // namespace

static_assert(std::is_same<decltype(Left | Top), Sides>::value, "two flags make a set");
static_assert(std::is_same<decltype(Left | (Right | Top)), Sides>::value, "a flag and a set make a set");
static_assert(std::is_same<decltype(Holder::Head | Holder::Tail), Holder::Parts>::value, "nested enumerations too");
static_assert(std::is_same<decltype(KUV::ReadOnly | KUV::TextMode), KUVOpenMode>::value, "open modes");
static_assert(std::is_same<decltype(CkuvDir::ListFiles | CkuvDir::ListDirs), CkuvDir::Filters>::value, "directory filters");
static_assert(std::is_same<decltype(CkuvString::SectionSkipEmpty | CkuvString::SectionCaseInsensitiveSeps),
                           CkuvString::SectionFlags>::value,
              "section flags");
static_assert(takesSides(Left | Top) == 0x21, "passes where the set is taken");
static_assert(pick(Left | Top) == 2, "the set's overload is the exact match beside an int one");
// Promotion from an unscoped enumeration to int ranks above the user-defined conversion to Sides.
static_assert(pick(Left) == 1, "a single flag still takes the int one");
static_assert(isSet(Left | Right), "templates deduce the set");

TEST(Flags, CombinedFlagsReadAsInt)
{
    const int a = Left | Top;
    EXPECT_EQ(a, 0x21);
    // Other enumerations and plain ints still combine as ints.
    EXPECT_EQ(Left | 0x100, 0x101);
    const Side s = Side(Left | Right);
    EXPECT_EQ(s, 0x3);
    // Case labels need constant expressions, so both the operator and the set's conversion to int
    // must stay constexpr.
    switch (a) {
    case Left | Top:
        break;
    default:
        ADD_FAILURE() << "a combination as a case label";
    }
    const bool wide = a > 0x10;
    // Right is wrapped so that both arms have the type Sides.
    EXPECT_EQ(int(wide ? Left | Top : Sides(Right)), 0x21);
    // The explicit <int> is needed: deduction would see a set and an int and fail.
    EXPECT_EQ(std::max<int>(Left | Right, 1), 0x3);
    EXPECT_TRUE((Left | Top).testFlag(Top));
}

// A file engine's flags read back as their set; a caller that keeps them in
// an int (or unsigned) word gets the same bits.
KUV_READS_AS_SET(kuvtest::obj<CkuvFileEngine>().fileFlags(0u), CkuvFlags<CkuvFileEngine::FileFlag>);

TEST(Flags, FileEngineFlagsReadAsTheirSet)
{
    kuvtest::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const CkuvFSFileEngine dir(CkuvString::fromUtf8(tmp.path().c_str()));
    const CkuvFileEngine::FileFlags f = dir.fileFlags(CkuvFileEngine::TypesMask | CkuvFileEngine::FlagsMask);
    EXPECT_TRUE(f.testFlag(CkuvFileEngine::IsDirectoryType));
    EXPECT_TRUE(f.testFlag(CkuvFileEngine::DoesExistFlag));
    EXPECT_FALSE(f.testFlag(CkuvFileEngine::IsFileType));
    // Masking again drops any bits outside the type group before the exact comparison.
    const unsigned int types = dir.fileFlags(CkuvFileEngine::TypesMask) & CkuvFileEngine::TypesMask;
    EXPECT_EQ(types, unsigned(CkuvFileEngine::IsDirectoryType));
    const CkuvFSFileEngine missing(CkuvString::fromUtf8(tmp.file("none").c_str()));
    EXPECT_EQ(int(missing.fileFlags(CkuvFileEngine::FlagsMask)), 0);
}
