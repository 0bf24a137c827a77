// The small text helpers and the LED bits of the input fifo.

#include "kernel/file/kuvutils.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tests/kuvprograms.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;

TEST(Utils, CStrings)
{
    // Answers whether the texts are equal, 1 for yes. C's strcmp gives 0 there, so the two are not
    // interchangeable in a condition.
    EXPECT_EQ(kuv_strcmp("a", "a"), 1);
    EXPECT_EQ(kuv_strcmp("a", "b"), 0);
    EXPECT_EQ(kuv_strdup(nullptr), nullptr);
    // unique_ptr<char[]> frees with delete[], so the copy has to come from new[], not malloc.
    std::unique_ptr<char[]> copy(kuv_strdup("template"));
    EXPECT_STREQ(copy.get(), "template");
    EXPECT_TRUE(kuv_is_upper('Q'));
    EXPECT_FALSE(kuv_is_upper('q'));
    EXPECT_TRUE(kuv_is_digit('7'));
    EXPECT_EQ(kuv_to_lower('Q'), 'q');
    EXPECT_EQ(kuv_to_lower('%'), '%');
}

TEST(Utils, WhitespaceAndSplit)
{
    EXPECT_EQ(kuv_simplifywhitespace("   "), "");
    // Only spaces at the ends go: the tab after "word" stays, as does the space inside "a b"
    // below.
    EXPECT_EQ(kuv_simplifywhitespace("  word\t"), "word\t");
    EXPECT_EQ(kuv_simplifywhitespace(" a b "), "a b");
    typedef std::vector<std::string> V;
    // A text with n separators gives n + 1 fields, empty ones included. The empty text therefore
    // gives one empty field, not an empty list.
    EXPECT_EQ(kuv_string_split(",", ','), (V{"", ""}));
    EXPECT_EQ(kuv_string_split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(kuv_string_split("", ','), (V{""}));
    EXPECT_EQ(kuv_string_split("plain", ','), (V{"plain"}));
    // The explicit length 5 carries the NUL into the string. The split stops there, so "z" is in
    // no field.
    EXPECT_EQ(kuv_string_split(std::string("x,y\0z", 5), ','), (V{"x", "y"}));
}

TEST(Utils, Numbers)
{
    bool ok = true;
    // A failed parse also gives 0, so only ok tells "abc" from "0".
    EXPECT_EQ(kuv_to_int("abc", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kuv_to_int("-42", &ok), -42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(kuv_to_int("ff", &ok, 16), 255);
    // Beyond the range of a 32-bit int: a failure with 0, not a clamped value.
    EXPECT_EQ(kuv_to_int("99999999999", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kuv_to_int("12", nullptr), 12);
    // The parsed value itself, fractions kept.
    EXPECT_DOUBLE_EQ(kuv_to_double("2.75", &ok), 2.75);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(kuv_to_double("-1e10", &ok), -1e10);
    EXPECT_EQ(kuv_to_double("x", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kuv_to_double("1e999", &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(Utils, AllocMoreExamples)
{
    // Each expected value is alloc + extra rounded up to a power of two, at least 8, less extra.
    // For 100 and 16: 116 rounds up to 128, and 128 - 16 = 112.
    const struct {
        int alloc, extra, expected;
    } cases[] = {{0, 0, 8}, {4096, 0, 4096}, {4097, 0, 8192}, {63, 0, 64}, {10, 16, 16},
                 {48, 16, 48}, {100, 16, 112}, {4080, 16, 4080}, {5000, 16, 8176}, {1 << 30, 0, 1 << 30}};
    for (const auto &c : cases)
        EXPECT_EQ(kuvAllocMore(c.alloc, c.extra), c.expected) << c.alloc << "+" << c.extra;
    // Beyond 2^30 the result stays a positive size no smaller than asked.
    EXPECT_GE(kuvAllocMore((1 << 30) + 1, 16), (1 << 30) + 1);
}

TEST(Utils, LedBits)
{
    EXPECT_FALSE(testLED(64));
    // The LEDs of a fifo of this test's own, never a running panel's.
    const int key = kuvtest::programFifoKey();
    ::setenv("KUV_FIFO_KEY", std::to_string(key).c_str(), 1);
    // Keeps the fifo alive between the calls, which attach and release it.
    kuv_shmfifo *holder = kuv_shmfifo_init(key);
    ASSERT_NE(holder, nullptr);
    // The word as found, so that the last check can cover the bits this test never writes.
    const kuint64 before = kuv_shmfifo_leds_get(holder);
    writeLED(5, true);
    writeLED(8, true);
    writeLED(40, false);
    EXPECT_TRUE(testLED(5));
    EXPECT_TRUE(testLED(8));
    EXPECT_FALSE(testLED(40));
    writeLED(40, true);
    writeLED(8, false);
    EXPECT_TRUE(testLED(40));
    EXPECT_FALSE(testLED(8));
    writeLED(64, true); // ignored
    // Bit 64 has no place in the word; a shift that wrapped round would show here as bit 0 set.
    EXPECT_EQ(kuv_shmfifo_leds_get(holder), (before | (1ull << 5) | (1ull << 40)) & ~(1ull << 8));
    kuv_shmfifo_destroy(holder);
    ::unsetenv("KUV_FIFO_KEY");
    kuvtest::removeFifo(key);
}

TEST(Utils, DoublesAreReadInTheCLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the next setlocale call may overwrite the string returned.
    const std::string saved = old ? old : "C";
#if defined(_WIN32)
    // Windows' name of the German locale (a decimal comma).
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "German_Germany.1252")) << "the locale German_Germany.1252 is missing";
#else
    // scripts/setup.sh generates this locale; without it the test proves nothing.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "the locale de_DE.UTF-8 is missing (run scripts/setup.sh)";
#endif
    // With a decimal point in this locale, a reader that follows the locale would pass as well.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    bool ok = false;
    const double v = kuv_to_double("1.5", &ok);
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, 1.5);
}
