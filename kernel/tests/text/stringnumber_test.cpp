/*
 * Checks conversion between numbers and text for strings and byte arrays, along with the arg() and
 * sprintf() formatting built on it. Results pass through str() and are compared as UTF-8. The
 * shared state is the process-wide default locale, which the fixture sets to C around the tests;
 * several of them switch it to German midway to show which calls follow it and which do not.
 * Failure is reported through the ok flag together with a zero result, so the tests look at both
 * where zero alone would be ambiguous.
 */
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/text/kuvstring.h"
#include "kuvtestsupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sys/types.h>

using namespace Zarvik;

namespace {

std::string str(const CkuvString &s) { return s.toUtf8().toStdString(); }

// The default locale outlives a test, so it is reset on both sides: a test that sets German can
// neither upset the next one nor inherit an earlier setting.
class StringNumber : public ::testing::Test {
protected:
    void SetUp() override { CkuvLocale::setDefault(CkuvLocale(CkuvLocale::C)); }
    void TearDown() override { CkuvLocale::setDefault(CkuvLocale(CkuvLocale::C)); }
};

} // namespace

TEST_F(StringNumber, NumberAndSetNum)
{
    EXPECT_EQ(str(CkuvString::number(1234567)), "1234567");
    // A negative number in base 16 shows its 64-bit two's complement, 2^64 - 255, even though an
    // int was passed.
    EXPECT_EQ(str(CkuvString::number(-255, 16)), "ffffffffffffff01");
    EXPECT_EQ(str(CkuvString::number(255u, 2)), "11111111");
    EXPECT_EQ(str(CkuvString::number(3.14159, 'f', 2)), "3.14");
    EXPECT_EQ(str(CkuvString::number(1234.5, 'E', 2)), "1.23E+03");
    EXPECT_EQ(str(CkuvString::number(0.1, 'g', 17)), "0.10000000000000001");
    EXPECT_EQ(str(CkuvString::number(1e100, 'g', 6)), "1e+100");
    // never the default locale's symbols
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
    EXPECT_EQ(str(CkuvString::number(1234.5, 'f', 1)), "1234.5");
    EXPECT_EQ(CkuvByteArray::number(1234.5, 'f', 1).toStdString(), "1234.5");
    EXPECT_EQ(CkuvByteArray::number(-42).toStdString(), "-42");
    EXPECT_EQ(CkuvByteArray::number(255u, 16).toStdString(), "ff");
}

TEST_F(StringNumber, ToNumbersRangeChecked)
{
    bool ok = true;
    // Each text is read as three types, with the expected value and flag for each. 40000 exceeds
    // the short limit of 32767 but fits an unsigned short. 4294967297 is 2^32 + 1 and would become
    // 1 if it were cut to 32 bits, so it must fail with 0. Spaces around the digits are ignored.
    struct Case {
        const char *text;
        short s;
        bool sOk;
        unsigned short us;
        bool usOk;
        int i;
        bool iOk;
    } cases[] = {
        {"40000", 0, false, 40000, true, 40000, true},
        {"4294967297", 0, false, 0, false, 0, false},
        {"65535", 0, false, 65535, true, 65535, true},
        {"70000", 0, false, 0, false, 70000, true},
        {"-32768", -32768, true, 0, false, -32768, true},
        {"", 0, false, 0, false, 0, false},
        {" 12 ", 12, true, 12, true, 12, true},
    };
    for (const Case &k : cases) {
        CkuvString s(k.text);
        EXPECT_EQ(s.toShort(&ok), k.s) << k.text;
        EXPECT_EQ(ok, k.sOk) << k.text;
        EXPECT_EQ(s.toUShort(&ok), k.us) << k.text;
        EXPECT_EQ(ok, k.usOk) << k.text;
        EXPECT_EQ(s.toInt(&ok), k.i) << k.text;
        EXPECT_EQ(ok, k.iOk) << k.text;
    }
    EXPECT_EQ(CkuvString("ff").toInt(&ok, 16), 255);
    EXPECT_EQ(CkuvString("-1").toULongLong(&ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvString("-1.5").toFloat(&ok), -1.5f);
    EXPECT_TRUE(ok);
    // 1e39 lies beyond the float range of about 3.4e38; the string reports failure and zero
    // instead of infinity.
    EXPECT_EQ(CkuvString("1e39").toFloat(&ok), 0.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvString("1,5").toDouble(&ok), 0.0); // no group separators in C text
    EXPECT_FALSE(ok);
}

TEST_F(StringNumber, MachineTextUnderAGermanDefault)
{
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
    bool ok;
    // In German the point groups digits, yet text that is valid in C notation keeps its C meaning:
    // 1.5 and not 1500. For the same reason toInt below fails instead of reading 1500.
    EXPECT_EQ(CkuvString("1.500").toDouble(&ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CkuvString("1.500").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray("1.500").toDouble(&ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CkuvString("1,5").toDouble(&ok), 1.5); // the user's own notation
    EXPECT_TRUE(ok);
}

TEST_F(StringNumber, ByteArrayNumbers)
{
    bool ok = true;
    EXPECT_EQ(CkuvByteArray("").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray().toLongLong(&ok), 0);
    EXPECT_FALSE(ok);
    // 2^32 + 1 would wrap to 1, and 2^32 below would wrap to 0, where only the flag reveals the
    // failure.
    EXPECT_EQ(CkuvByteArray("4294967297").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray("4294967296").toUInt(&ok), 0u);
    EXPECT_FALSE(ok);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int.
    EXPECT_EQ(CkuvByteArray("-2147483648").toInt(&ok), -2147483647 - 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CkuvByteArray("70000").toShort(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray("65535").toUShort(&ok), 65535);
    EXPECT_TRUE(ok);
    // Base 0 takes the base from the prefix: 0x means 16 and a leading 0 means 8, so 017 is 8 + 7
    // = 15.
    EXPECT_EQ(CkuvByteArray("0x1f").toInt(&ok, 0), 31);
    EXPECT_EQ(CkuvByteArray("017").toInt(&ok, 0), 15);
    // This is 2^63, one more than the largest signed 64-bit value.
    EXPECT_EQ(CkuvByteArray("9223372036854775808").toLongLong(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray("18446744073709551615").toULongLong(&ok), 18446744073709551615ULL);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CkuvByteArray("12x").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::isnan(CkuvByteArray("nan").toDouble(&ok)) && ok);
    EXPECT_EQ(CkuvByteArray("1e400").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CkuvByteArray("0.1").toDouble(&ok), 0.1);
    // The value sits at the border between subnormal and normal doubles, and must match the
    // compiler's own reading exactly.
    EXPECT_EQ(CkuvByteArray("2.2250738585072011e-308").toDouble(&ok), 2.2250738585072011e-308);
}

// The byte array's toFloat has no range test: a value beyond the float range
// rounds like a conversion, to the largest float or to infinity.
TEST_F(StringNumber, ByteArrayToFloatHasNoRangeTest)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float fmax = std::numeric_limits<float>::max();
    const struct {
        const char *text;
        float value;
        bool ok;
    } cases[] = {
        {"-1.5", -1.5f, true},
        {"1e39", inf, true},
        {"-1e39", -inf, true},
        {"3.5e38", inf, true},
        {"3.40282350e38", fmax, true}, // above the largest float, below the midpoint to 2^128
        {"-3.40282350e38", -fmax, true},
        {"3.4028235677973366e38", inf, true}, // the midpoint itself: ties to even
        {"1e-50", 0.0f, true},
        {"12x", 0.0f, false},
    };
    for (const auto &c : cases) {
        // The flag starts as the opposite of what is expected, so a call that failed to set it
        // would be noticed.
        bool ok = !c.ok;
        EXPECT_EQ(CkuvByteArray(c.text).toFloat(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    EXPECT_TRUE(std::isnan(CkuvByteArray("nan").toFloat(&ok)) && ok);
    // The string keeps its range test.
    EXPECT_EQ(CkuvString("3.40282350e38").toFloat(&ok), 0.0f);
    EXPECT_FALSE(ok);
}

TEST_F(StringNumber, Arg)
{
    // Each call fills the lowest-numbered marker, wherever it stands and however often it occurs,
    // and leaves the rest for later calls.
    EXPECT_EQ(str(CkuvString("%1 %2").arg(CkuvString("x"))), "x %2");
    EXPECT_EQ(str(CkuvString("%2 %1").arg(CkuvString("x"))), "%2 x");
    EXPECT_EQ(str(CkuvString("%1 and %1").arg(CkuvString("x"))), "x and x");
    // A positive width pads on the left and a negative one on the right.
    EXPECT_EQ(str(CkuvString("%1").arg(CkuvString("ab"), 4, CkuvChar('*'))), "**ab");
    EXPECT_EQ(str(CkuvString("%1").arg(CkuvString("ab"), -4, CkuvChar('*'))), "ab**");
    EXPECT_EQ(str(CkuvString("50%").arg(CkuvString("x"))), "50%");
    // Two digits are read as one number, so %9 is the lowest marker here and %10 is not taken for
    // %1 followed by a 0.
    EXPECT_EQ(str(CkuvString("%10-%9").arg(7)), "%10-7");
    EXPECT_EQ(str(CkuvString("%1%2").arg('c')), "c%2");
    EXPECT_EQ(str(CkuvString("%1").arg(255, 0, 16)), "ff");
    EXPECT_EQ(str(CkuvString("%1").arg(2.5, 6, 'f', 2, CkuvChar('0'))), "002.50");
    // The L asks for the default locale's symbols; the plain marker next to it stays ungrouped
    // although both take the same value.
    EXPECT_EQ(str(CkuvString("%L1 %1").arg(1234567)), "1,234,567 1234567");
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
    EXPECT_EQ(str(CkuvString("%L1|%1").arg(1234567)), "1.234.567|1234567");
    EXPECT_EQ(str(CkuvString("%L1").arg(1234.5, 0, 'f', 1)), "1.234,5");
}

TEST_F(StringNumber, MultiArg)
{
    // Arguments go to the markers in ascending order of their numbers: x to %2 and y to %5, which
    // puts y first in the text.
    EXPECT_EQ(str(CkuvString("%5 %2").arg(CkuvString("x"), CkuvString("y"))), "y x");
    EXPECT_EQ(str(CkuvString("%1%2%1").arg(CkuvString("a"), CkuvString("b"))), "aba");
    // The capture has to exist before the call, since the message about the surplus argument is
    // printed during it.
    kuvtest::StdoutCapture out;
    CkuvString r = CkuvString("%1").arg(CkuvString("a"), CkuvString("b"));
    EXPECT_EQ(out.text(), "CkuvString::arg(): Argument missing: %1, b");
    EXPECT_EQ(str(r), "a");
}

TEST_F(StringNumber, Sprintf)
{
    CkuvString s;
    // Each sprintf call replaces the previous contents, so one string can serve all the checks.
    // Text for %s is decoded as UTF-8.
    EXPECT_EQ(str(s.sprintf("%5.2f|%-4d|%x|%s", 3.14159, 7, 255, "\xC3\xA9")), " 3.14|7   |ff|\xC3\xA9");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    // malformed formats are copied through
    EXPECT_EQ(str(s.sprintf("%y")), "%y");
    EXPECT_EQ(str(s.sprintf("%")), "%");
    EXPECT_EQ(str(s.sprintf("100%%")), "100%");
    EXPECT_EQ(str(s.sprintf("%5")), "%5");
#pragma GCC diagnostic pop
    EXPECT_EQ(str(s.sprintf("%+d|% d|%05d|%.3d|%#o|%#x|%X", 5, 5, -42, 7, 8, 255, 255)), "+5| 5|-0042|007|010|0xff|FF");
    // A star takes its width or precision from the arguments, ahead of the value. 2.25 is exact in
    // binary, so rounding to one digit is a tie and goes to the even 2.2.
    EXPECT_EQ(str(s.sprintf("%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 2.25)), "   1|2  |2.2");
    // The number given to %c is a character code: 0xE9 becomes one character, which takes two
    // bytes in UTF-8.
    EXPECT_EQ(str(s.sprintf("%c%c", 'a', 0xE9)), "a\xC3\xA9");
    EXPECT_EQ(str(s.sprintf("%.2s", "abc")), "ab");
    EXPECT_EQ(str(s.sprintf("%e|%G", 1234.5, 0.00001)), "1.234500e+03|1E-05");
    // every argument is taken with its own width
    // (long is 64 bits on the host, 32 on the panel: its extremes show a wrong width either way)
    const long lmin = std::numeric_limits<long>::min();
    const unsigned long ulmax = std::numeric_limits<unsigned long>::max();
    // Taking one argument with the wrong width can shift those after it, so the closing 42 also
    // checks that the whole list was read in step.
    EXPECT_EQ(str(s.sprintf("%ld %lld %lu %zu %zd %jd %td %hd %hhu %d", lmin, -5LL, ulmax, size_t(7), ssize_t(-7),
                            intmax_t(-9), ptrdiff_t(-2), short(-1), (unsigned char)255, 42)),
              std::to_string(lmin) + " -5 " + std::to_string(ulmax) + " 7 -7 -9 -2 -1 255 42");
    EXPECT_EQ(str(s.sprintf("%Lf|%d", 1.5L, 3)), "1.500000|3");
    EXPECT_EQ(str(s.sprintf("%llx", 0x123456789abcULL)), "123456789abc");
    EXPECT_EQ(str(s.sprintf("%p", reinterpret_cast<void *>(0x1f))), "0x1f");
    // %n writes nothing, and the next argument is still the right one
    int n = 77;
    // The pointer still has to be consumed, or %d would print part of it instead of 5.
    EXPECT_EQ(str(s.sprintf("ab%n|%d", &n, 5)), "ab|5");
    EXPECT_EQ(n, 77);
    const unsigned short wide[] = {0x41, 0x20AC, 0};
    // The text for %ls is read as 16-bit units up to a 0, which is why the array holds unsigned
    // short and is only cast to wchar_t.
    EXPECT_EQ(str(s.sprintf("%ls", reinterpret_cast<const wchar_t *>(wide))), "A\xE2\x82\xAC");
    EXPECT_TRUE(s.sprintf(nullptr).isEmpty());
    // German default changes nothing
    CkuvLocale::setDefault(CkuvLocale(CkuvLocale::German, CkuvLocale::Germany));
    EXPECT_EQ(str(s.sprintf("%.1f", 1234.5)), "1234.5");
}
