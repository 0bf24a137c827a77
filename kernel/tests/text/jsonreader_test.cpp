// The shared JSON reader: numbers read back exactly as written, with the
// reader's integer types, and inputs that end anywhere are read safely.

#include "kernel/text/kuvjsonreader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Doubles are compared by their bits because == takes 0.0 and -0.0 for equal, which would hide a
// lost sign.
uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// What the storage's JSON export writes for a double.
std::string written(double d)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    // By default the writer refuses NaN and infinity and writes nothing for them, so callers pass
    // finite values only. 0.1 comes out as "[0.1]".
    writer.Double(d);
    writer.EndArray();
    return buffer.GetString();
}

// Gives 0.0 on a failed read as well as for a real zero, so the caller must look at ok too.
double readBack(const std::string &text, bool *ok)
{
    rapidjson::Document doc;
    *ok = kuvReadJson(doc, text) && doc.IsArray() && doc.Size() == 1 && doc[0].IsNumber();
    return *ok ? doc[0].GetDouble() : 0.0;
}

} // namespace

TEST(JsonReader, WrittenDoublesReadBackBitForBit)
{
    // Values at the edges of the format: the largest double, the smallest normal one and the
    // subnormal just below it, the smallest subnormal, the neighbours of 1.0 and negative zero.
    // 9007199254740993 is 2^53 + 1, which no double holds, so the compiler has already rounded it.
    const double hard[] = {
        -7.214991800481927e-300, 0.1, 1e23, 8.98846567431158e307, 1.7976931348623157e308,
        2.2250738585072014e-308, 2.2250738585072009e-308, 4.9406564584124654e-324, 9.8813129168249309e-324,
        5.0e-324 * 12345, 1.0 / 3.0, 9007199254740993.0, 0.30000000000000004, 123456789012345680.0,
        -2.2606631148481385e-299, 1.829402849984213e-298, 6.631236846766476e-316, 2.9802322387695312e-8,
        std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), -0.0,
    };
    for (double d : hard) {
        bool ok = false;
        const double back = readBack(written(d), &ok);
        EXPECT_TRUE(ok) << written(d);
        EXPECT_EQ(bits(back), bits(d)) << written(d);
    }
    // The fixed seed gives the same numbers in each run, so a mismatch can be reproduced.
    std::mt19937_64 random(39);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread the values over the whole range of exponents, where a uniform
        // range of values would nearly always give large numbers. Patterns that are infinite or
        // NaN are drawn again, as JSON has no number for them.
        const double d = [&] {
            for (;;) {
                const uint64_t b = random();
                double v;
                std::memcpy(&v, &b, sizeof v);
                if (std::isfinite(v))
                    return v;
            }
        }();
        bool ok = false;
        // The left side of || is finished before the right, so ok is already set when it is read.
        // It catches a failed read whose 0.0 happens to match d.
        if (bits(readBack(written(d), &ok)) != bits(d) || !ok)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JsonReader, NumbersKeepTheReadersTypes)
{
    rapidjson::Document doc;
    // The integers sit on both sides of each type's limit: 2^32 - 1 and 2^32, -2^31 and one below,
    // 2^64 - 1 and 2^64, -2^63 and one below.
    ASSERT_TRUE(kuvReadJson(doc, "[4294967295, 4294967296, -2147483648, -2147483649, -9223372036854775808,"
                                 " 18446744073709551615, 18446744073709551616, -9223372036854775809, -0, -0.0,"
                                 " 1.5E+2]"));
    EXPECT_TRUE(doc[0].IsUint());
    EXPECT_EQ(doc[0].GetUint(), 4294967295u);
    EXPECT_TRUE(doc[1].IsUint64() && !doc[1].IsUint());
    EXPECT_TRUE(doc[2].IsInt());
    EXPECT_EQ(doc[2].GetInt(), std::numeric_limits<int>::min());
    EXPECT_TRUE(doc[3].IsInt64() && !doc[3].IsInt());
    EXPECT_EQ(doc[3].GetInt64(), -2147483649LL);
    EXPECT_EQ(doc[4].GetInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(doc[5].GetUint64(), std::numeric_limits<uint64_t>::max());
    // One past the largest uint64, so no integer type holds it and it becomes a double. 2^64 is a
    // power of two, so the double is exact.
    EXPECT_TRUE(doc[6].IsDouble());
    EXPECT_EQ(doc[6].GetDouble(), 18446744073709551616.0);
    EXPECT_TRUE(doc[7].IsDouble());
    // Without a fraction "-0" is an integer and loses its sign; "-0.0" is a double and keeps it.
    // signbit is needed there, since -0.0 == 0.0.
    EXPECT_TRUE(doc[8].IsInt());
    EXPECT_EQ(doc[8].GetInt(), 0);
    EXPECT_TRUE(doc[9].IsDouble() && std::signbit(doc[9].GetDouble()));
    EXPECT_EQ(doc[10].GetDouble(), 150.0);
}

// Zero mantissas with large exponents and mantissas far longer than a double
// holds once sent the reader's own conversion outside its tables.
TEST(JsonReader, ExtremeNumberTexts)
{
    const std::string zeros(400, '0');
    // In the fourth row the 1 stands at decimal place 401, so the value is 10^-401 * 10^350 =
    // 1e-51. The very long text, 2.47e-324, is about half the smallest positive double, 4.94e-324,
    // and has to read as zero.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"[0e40]", 0.0},
        {"[0.0e-400]", 0.0},
        {"[0e300]", 0.0},
        {"[0." + zeros + "1e350]", 1e-51},
        {"[1." + zeros + "1]", 1.0},
        {"[0.1000000000000000055511151231257827021181583404541015625]", 0.1},
        {"[2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618"
         "989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931"
         "802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338"
         "409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450"
         "736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840"
         "300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388"
         "58792562830275599565752445550725518931369083625477918694866799496832404970582102851318545139621383772"
         "2826145437693412532098591327667236328125e-324]",
         0.0},
        {"[1e-400]", 0.0},
    };
    for (const auto &c : cases) {
        rapidjson::Document doc;
        tagJsonReadError error;
        ASSERT_TRUE(kuvReadJson(doc, c.text, &error)) << c.text.substr(0, 40) << ": " << error.text();
        EXPECT_EQ(bits(doc[0].GetDouble()), bits(c.value)) << c.text.substr(0, 40);
    }
    // Too large is an error, while too small, as 1e-400 above, quietly reads as zero. 1.8e308 lies
    // just above the largest double, about 1.798e308.
    for (const char *tooBig : {"[1e400]", "[1.8e308]", "[-1.8e308]"}) {
        rapidjson::Document doc;
        tagJsonReadError error;
        EXPECT_FALSE(kuvReadJson(doc, tooBig, &error)) << tooBig;
        // The offset is that of the number's first character, right after the bracket, not of the
        // place where the overflow was noticed.
        EXPECT_EQ(error.text(), "offset 1: Number too big to be stored in double.") << tooBig;
        EXPECT_TRUE(doc.IsNull());
    }
}

// A text that ends inside a string on the lead byte of a multi-byte character
// is a syntax error, found without reading past the text.
TEST(JsonReader, TextEndingOnALeadByte)
{
    // The first byte tells how many should follow: one after C3, two after E2, three after F0. The
    // longer entries break off partway through the character.
    for (const char *lead : {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98"}) {
        // Longer than the in-place buffer of a string, so that its heap block
        // ends right after the terminator.
        const std::string text = "[\"a long enough text before the end" + std::string(lead);
        rapidjson::Document doc;
        tagJsonReadError error;
        // Read with and without UTF-8 validation: the missing closing quote must be reported
        // either way.
        EXPECT_FALSE(kuvReadJson(doc, text, &error, KuvJsonMaxDepth, KuvJsonValidateUtf8));
        EXPECT_EQ(error.kind, tagJsonReadError::Syntax);
        EXPECT_FALSE(kuvReadJson(doc, text, &error));
        EXPECT_EQ(error.kind, tagJsonReadError::Syntax);
    }
    rapidjson::Document doc;
    // The counterpart: a complete three-byte character passes validation, so the errors above come
    // from the cut and not from the lead byte itself.
    ASSERT_TRUE(kuvReadJson(doc, "[\"\xE2\x82\xAC\"]", nullptr, KuvJsonMaxDepth, KuvJsonValidateUtf8));
    EXPECT_STREQ(doc[0].GetString(), "\xE2\x82\xAC");
}

// Read in place, every input gives what the copying read gives: the same
// verdict, error text and values (escapes unescaped within the buffer,
// numbers of every kind, errors at the end and after an embedded NUL), and
// the strings end with a NUL inside the buffer, as keys are compared as C
// strings.
TEST(JsonReader, InPlaceReadsAsTheCopyingRead)
{
    // Comparing the written form covers values, nesting, member order and the kind of each number
    // in one step.
    const auto dump = [](const rapidjson::Document &doc) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    };
    // Both reads below get a depth limit of 3. The first case needs exactly three levels (object,
    // array, object), "[[[[1]]]]" needs four. The two std::string cases give their length, 7, to
    // keep the bytes after the NUL.
    const std::string cases[] = {
        "{\"kuv\": [{\"ID\": 1000, \"NameID\": \"param0\", \"Value\": -12.5e3, \"Max\": 4294967296}]}",
        "[\"a\\u00e9\\ud83d\\ude00\\n\\\"\", -0, 0.1, 18446744073709551616, -9223372036854775809, true, null]",
        "[1,2,3]", "12", "-7.5e-3", "\"\\u0041\"", "[\"\xc3\xa9\"]", "[[[[1]]]]", "{\"a\":{\"b\":[]}} x",
        std::string("[1]\0[2]", 7), std::string("[\"a\0b\"]", 7), "[\"\xe2\x82", "[1e400]", "[1,]", "{\"a\" 1}",
        "[\"tail\\", "[-", "", "   ",
    };
    for (const std::string &text : cases)
        for (const unsigned options : {0u, unsigned(KuvJsonValidateUtf8)}) {
            rapidjson::Document copied, inPlace;
            tagJsonReadError copyError, inPlaceError;
            const bool copyOk = kuvReadJson(copied, text, &copyError, 3, options);
            // Reading in place rewrites the buffer, so each run needs a fresh copy. It holds just
            // the text's bytes with no terminator after them, so the size alone marks the end.
            std::vector<char> buffer(text.begin(), text.end());
            const bool inPlaceOk = kuvReadJsonInPlace(inPlace, buffer.data(), buffer.size(), &inPlaceError, 3, options);
            EXPECT_EQ(inPlaceOk, copyOk) << text;
            EXPECT_EQ(inPlaceError.text(), copyError.text()) << text;
            if (copyOk && inPlaceOk) {
                EXPECT_EQ(dump(inPlace), dump(copied)) << text;
            }
        }
    // The document's strings point into this buffer, so it must outlive doc and stay unchanged
    // while doc is used.
    std::string text = "{\"NameID\": \"pa\\tram\", \"ID\": 7}";
    rapidjson::Document doc;
    ASSERT_TRUE(kuvReadJsonInPlace(doc, text.data(), text.size()));
    const char *name = doc.MemberBegin()->name.GetString();
    // An address within the buffer shows that the name was not copied.
    EXPECT_GE(name, text.data());
    EXPECT_LT(name, text.data() + text.size());
    EXPECT_STREQ(name, "NameID");
    // The two characters of the escape shrink to one tab, so the unescaped string fits where it
    // stood.
    EXPECT_STREQ(doc["NameID"].GetString(), "pa\tram");
    EXPECT_EQ(doc["ID"].GetUint(), 7u);
}
