#include "kernel/codecs/kuvencode.h"
#include "kuvtestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

std::string utf8(const std::vector<unsigned long> &cps)
{
    std::vector<unsigned long> z(cps);
    z.push_back(0);
    std::vector<unsigned char> out(z.size() * 6 + 1);
    CkuvEncode::UnicodeConvertUtf8(z.data(), out.data());
    return std::string(reinterpret_cast<const char *>(out.data()));
}

std::vector<unsigned long> decode(const std::string &s)
{
    std::vector<unsigned long> cps(s.size() + 1);
    const int n = CkuvEncode::Utf8ConvertUnicode(reinterpret_cast<const unsigned char *>(s.c_str()), cps.data());
    cps.resize(size_t(n - 1));
    return cps;
}

TEST(EncodeTest, ArabicShapingVectors)
{
    struct Case {
        std::vector<unsigned long> in, out;
    } cases[] = {
        {{0x0628}, {0xFE8F}},
        {{0x0628, 0x0628}, {0xFE90, 0xFE91}},
        {{0x0644, 0x0627}, {0xFEFB}},
        {{0x0628, 0x0644, 0x0627}, {0xFEFC, 0xFE91}},
        {{0x0628, 0x20, 0x062A}, {0xFE95, 0x20, 0xFE8F}},
        {{0x0628, 0x0628, 0x20, 0x31, 0x32, 0x20, 0x062A}, {0xFE90, 0xFE91, 0x20, 0x31, 0x32, 0x20, 0xFE95}},
        {{0x20, 0x0628, 0x062A, 0x20}, {0x20, 0xFE96, 0xFE91, 0x20}},
        {{0x68, 0x69, 0x20, 0x6A}, {0x68, 0x69, 0x20, 0x6A}},
        {{0x20}, {0x20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(CkuvEncode::toArabic(utf8(c.in))), c.out) << utf8(c.in);
    EXPECT_EQ(CkuvEncode::toArabic(""), "");
}

TEST(EncodeTest, ShapingStaysWithinTheCount)
{
    // The alef after the counted lam is not part of the text and must not be consumed.
    unsigned long text[] = {0x0644, 0x0627, 0};
    CkuvEncode::CovertToUnicodeTable(text, 2);
    EXPECT_EQ(text[0], 0xFEDDul);
    EXPECT_EQ(text[1], 0ul);
    unsigned long untouched[] = {0x0628, 0x0628};
    CkuvEncode::CovertToUnicodeTable(untouched, 0);
    EXPECT_EQ(untouched[0], 0x0628ul);
}

TEST(EncodeTest, Utf8LongFormsAndWidth)
{
    unsigned char out[6];
    EXPECT_EQ(CkuvEncode::enc_unicode_to_utf8_one(0x10FFFF, out, 6), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 4), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(CkuvEncode::enc_unicode_to_utf8_one(0x3FFFFFF, out, 6), 5);
    EXPECT_EQ(CkuvEncode::enc_unicode_to_utf8_one(0x7FFFFFFF, out, 6), 6);
    EXPECT_EQ(out[0], 0xFD);
    EXPECT_EQ(CkuvEncode::enc_unicode_to_utf8_one(0x80000000ul, out, 6), 0);
    unsigned long cp = 0;
    EXPECT_EQ(CkuvEncode::enc_utf8_to_unicode_one(out, &cp, 6), 6);
    EXPECT_EQ(cp, 0x7FFFFFFFul);
    EXPECT_EQ(CkuvEncode::enc_utf8_to_unicode_one(out, &cp, 7), 0);

    unsigned long cps[8];
    int width = 0;
    EXPECT_EQ(CkuvEncode::Utf8ConvertUnicode(reinterpret_cast<const unsigned char *>("a\xD8\xA8\xE2\x82\xAC"), cps, &width), 4);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(cps[2], 0x20ACul);
    EXPECT_EQ(cps[3], 0ul);
}

TEST(EncodeTest, DecodingIsBoundedByInputAndOutput)
{
    unsigned long cps[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // A lead byte whose sequence runs past the text, and bytes that start nothing.
    EXPECT_EQ(CkuvEncode::Utf8ConvertUnicode(reinterpret_cast<const unsigned char *>("\x80" "a\xFF\xE2\x82"), cps), 2);
    EXPECT_EQ(cps[0], static_cast<unsigned long>('a'));
    EXPECT_EQ(cps[1], 0ul);
    // Only the first three bytes are the text; the rest must not be read.
    const unsigned char text[] = {'x', 0xD8, 0xA8, 0xD8, 0xA8};
    EXPECT_EQ(CkuvEncode::Utf8ConvertUnicode(text, 2, cps, 8), 2);
    EXPECT_EQ(cps[0], static_cast<unsigned long>('x'));
    // Room for two elements: one code point and the ending 0.
    EXPECT_EQ(CkuvEncode::Utf8ConvertUnicode(reinterpret_cast<const unsigned char *>("abc"), 3, cps, 2), 2);
    EXPECT_EQ(cps[1], 0ul);
    EXPECT_EQ(cps[2], 9ul);
    unsigned char small[4] = {1, 1, 1, 1};
    const unsigned long wide[] = {'a', 0x20AC, 0};
    CkuvEncode::UnicodeConvertUtf8(wide, small, 3);
    EXPECT_STREQ(reinterpret_cast<char *>(small), "a");
}

TEST(EncodeTest, CharsetConversionThroughTheConverter)
{
    CkuvEncode enc("ISO-8859-1", "UTF-8");
    unsigned long cps[CkuvEncode::BufferSize];
    ASSERT_EQ(enc.CodeChange(reinterpret_cast<const unsigned char *>("caf\xE9"), cps), 0);
    EXPECT_EQ(cps[3], 0xE9ul);
    EXPECT_EQ(cps[4], 0ul);
    unsigned char back[16];
    ASSERT_EQ(enc.CodeChange(cps, back, sizeof back), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(back), "caf\xE9");
    // Too small an output fails instead of writing past it.
    unsigned char tiny[3];
    EXPECT_EQ(enc.CodeChange(cps, tiny, sizeof tiny), -1);
    char out[8];
    EXPECT_EQ(enc.code_convert("NO-SUCH-CHARSET", "UTF-8", "a", 1, out, sizeof out), -1);
    enc.SetFromCharset("NO-SUCH-CHARSET");
    EXPECT_EQ(enc.CodeChange(reinterpret_cast<const unsigned char *>("a"), cps), -1);
}

// The form without a size writes the text and its ending 0 only: a buffer
// that holds exactly that keeps the bytes after it.
TEST(EncodeTest, CharsetConversionWithoutSizeWritesOnlyTheText)
{
    CkuvEncode enc("ISO-8859-1", "UTF-8");
    unsigned long cps[] = {'c', 'a', 'f', 0xE9, 0};
    struct {
        unsigned char text[5];
        unsigned char canary[CkuvEncode::BufferSize]; // room for what an overrun writes
    } guarded;
    std::memset(&guarded, 0xAA, sizeof guarded);
    ASSERT_EQ(enc.CodeChange(cps, guarded.text), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(guarded.text), "caf\xE9");
    EXPECT_EQ(std::vector<unsigned char>(guarded.canary, guarded.canary + sizeof guarded.canary),
              std::vector<unsigned char>(sizeof guarded.canary, 0xAA));
    // A failed conversion writes nothing.
    unsigned long euro[] = {0x20AC, 0};
    std::memset(&guarded, 0xAA, sizeof guarded);
    EXPECT_EQ(enc.CodeChange(euro, guarded.text), -1);
    EXPECT_EQ(guarded.text[0], 0xAA);
}

// Every system gives the same answer for the same bytes: what is no text in
// the charset (or no character of it) is refused, never replaced.
TEST(EncodeTest, CharsetConversionRefusesWhatIsNoText)
{
    const struct {
        const char *from, *to, *in, *out; // out null: refused
    } cases[] = {
        {"GBK", "UTF-8", "\xC4\xE3", "\xE4\xBD\xA0"},
        {"GBK", "UTF-8", "\x81\x20", nullptr},
        {"GBK", "UTF-8", "a\xC4", nullptr},
        {"BIG5", "UTF-8", "\xA7\x41", "\xE4\xBD\xA0"},
        {"BIG5", "UTF-8", "\xA1\x20", nullptr},
        {"GB18030", "UTF-8", "\x81\x20", nullptr},
        {"UTF-8", "UTF-8", "\xC3", nullptr},
        {"ASCII", "UTF-8", "\xE9", nullptr},
        {"UTF-8", "ISO-8859-1", "\xC4\x81", nullptr},
        {"UTF-8", "GBK", "\xE4\xBD\xA0", "\xC4\xE3"},
        {"UTF-8", "GBK", "\xF0\x9F\x98\x80", nullptr},
        // User-defined ranges: the code pages map them to private-use
        // characters, the converter only where the charset has them.
        {"GBK", "UTF-8", "\xAA\xA1", nullptr},
        {"GBK", "UTF-8", "\xFE\xFE", nullptr},
        {"CP936", "UTF-8", "\xA1\x40", nullptr},
        {"BIG5", "UTF-8", "\xFA\x40", nullptr},
        {"UTF-8", "GBK", "\xEE\x80\x80", nullptr},
        {"UTF-8", "BIG5", "\xEE\x80\x80", nullptr},
        {"BIG5", "UTF-8", "\xC6\xA1", "\xEF\x9A\xB1"},
        {"CP932", "UTF-8", "\xF0\x40", "\xEE\x80\x80"},
        {"SJIS", "UTF-8", "\xF0\x40", nullptr},
        // A surrogate without its pair, on the way in and out.
        {"UTF-16BE", "UTF-16LE", "\xD8\x41\x41\x42", nullptr},
        {"UTF-16BE", "UTF-8", "\xDC\x41\x41\x42", nullptr},
        {"UTF-16BE", "GB18030", "\xD8\x41\x41\x42", nullptr},
        {"UTF-8", "UTF-16BE", "\xED\xA0\x81", nullptr},
    };
    CkuvEncode enc;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to + ": " + c.in);
        char out[16];
        const int r = enc.code_convert(c.from, c.to, c.in, std::strlen(c.in), out, sizeof out);
        if (c.out) {
            EXPECT_EQ(r, 0);
            EXPECT_STREQ(out, c.out);
        } else {
            EXPECT_EQ(r, -1);
        }
    }
}

TEST(EncodeDeathTest, NullCharsetName)
{
    CkuvEncode enc;
    KUV_EXPECT_DEATH_OUT(enc.SetToCharset(nullptr), "codecs/kuvencode.*tocharset");
}

} // namespace
