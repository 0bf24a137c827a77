/*
 * Checks the byte-oriented text codecs in three ways: against the C library's iconv, against
 * themselves by decoding and encoding again, and against values written out by hand. One table
 * list drives the first two checks, so bytes where a codec and iconv disagree are excused there
 * and some are pinned by separate tests. Codecs are looked up by name, and results pass through
 * small helpers that turn strings into lists of UTF-16 units and back. Later tests cover state
 * carried between chunks, codecs that map several units to one byte, and the reverse map that the
 * table codecs share, including its use from two threads.
 */
#include "kernel/codecs/kuv8bitcodecs_p.h"
#include "kernel/codecs/kuvtextcodec.h"
#include "kuvtestsupport.h"

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include <atomic>
#include <thread>

#include <set>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// The check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
// returns a value. A null result is therefore recorded and still returned, and a caller that must
// stop on it needs its own ASSERT_NE.
CkuvTextCodec *codec(const char *name)
{
    CkuvTextCodec *c = CkuvTextCodec::codecForName(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

std::vector<kuint16> units(const CkuvString &s)
{
    std::vector<kuint16> v;
    for (int i = 0; i < s.size(); ++i)
        v.push_back(s.unicode()[i].unicode());
    return v;
}

// Each number is one UTF-16 unit, so a character above U+FFFF would have to be given as its two
// surrogates.
CkuvString fromUnits(std::initializer_list<kuint16> u)
{
    std::vector<kuint16> v(u);
    return CkuvString::fromUtf16(v.data(), int(v.size()));
}

#if !defined(_WIN32)
// What the C library's iconv makes of one byte (U+FFFD when it refuses it).
kuint16 iconvByte(const char *charset, unsigned char byte)
{
    // UCS-2LE fixes two bytes per character, low byte first and without a byte order mark, so the
    // result can be put together the same way on any host.
    iconv_t cd = iconv_open("UCS-2LE", charset);
    // An unknown charset gives 0, not 0xFFFD, so that it is not mistaken for a byte that iconv
    // refused.
    if (cd == (iconv_t)-1)
        return 0;
    char in[1] = {char(byte)};
    unsigned char out[8];
    char *ip = in, *op = reinterpret_cast<char *>(out);
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r != size_t(-1)) // composing converters release a held letter only here
        r = iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    // iconv lowers ol as it writes, so the difference counts the output of both calls. A letter
    // held back leaves ol at 8 after the first call and 6 after the flush, and 8 - 6 = 2 passes.
    // No output, or more than one character, counts as refused.
    if (r == size_t(-1) || sizeof out - ol != 2)
        return 0xFFFD;
    return kuint16(out[0] | (out[1] << 8));
}
#endif

// Pairs a codec with the iconv charset it is compared to. The names may differ, and two codecs may
// share one charset, as IBM874 and TIS-620 do with CP874.
struct Table {
    const char *name;
    const char *iconvName;
    std::set<int> differs; // bytes where the codec keeps its own value
};

const std::vector<Table> &tables()
{
    // Built once, on the first call, and shared by the tests that loop over it. A row added here
    // is subject to both the iconv comparison and the round trip, so its codec must decode 256
    // bytes to exactly 256 units.
    static const std::vector<Table> list = {
        {"KOI8-R", "KOI8-R", {}},           {"KOI8-U", "KOI8-U", {}},
        {"ISO-8859-2", "ISO-8859-2", {}},   {"ISO-8859-3", "ISO-8859-3", {}},
        {"ISO-8859-4", "ISO-8859-4", {}},   {"ISO-8859-5", "ISO-8859-5", {}},
        {"ISO-8859-6", "ISO-8859-6", {}},   {"ISO-8859-7", "ISO-8859-7", {0xA4, 0xA5, 0xAA}},
        {"ISO-8859-8", "ISO-8859-8", {0xAF, 0xFD, 0xFE}},
        {"ISO-8859-9", "ISO-8859-9", {}},   {"ISO-8859-10", "ISO-8859-10", {}},
        {"ISO-8859-13", "ISO-8859-13", {}}, {"ISO-8859-14", "ISO-8859-14", {}},
        {"ISO-8859-16", "ISO-8859-16", {}}, {"IBM850", "IBM850", {}},
        {"IBM874", "CP874", {}},            {"IBM866", "IBM866", {}},
        {"windows-1250", "CP1250", {}},     {"windows-1251", "CP1251", {}},
        {"windows-1252", "CP1252", {}},     {"windows-1253", "CP1253", {}},
        {"windows-1254", "CP1254", {}},     {"windows-1255", "CP1255", {}},
        {"windows-1256", "CP1256", {}},     {"windows-1257", "CP1257", {}},
        {"windows-1258", "CP1258", {}},     {"Apple Roman", "MACINTOSH", {0xC6, 0xF0}},
        {"TIS-620", "CP874", {0xA0}},       {"roman8", "HP-ROMAN8", {}},
    };
    return list;
}

// Every byte of the table's codec, decoded.
CkuvString decodeAll(CkuvTextCodec *c)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // The length is explicit because the first byte is 0 and would end a C string. With one unit
    // per byte, the index in the result is the byte value; callers check the size before relying
    // on that.
    return c->toUnicode(CkuvByteArray(all.data(), 256));
}

} // namespace

TEST(Codecs8Bit, TablesAgreeWithIconv)
{
#if defined(_WIN32)
    GTEST_SKIP() << "compares with the C library's iconv, which Windows lacks";
#else
    for (const Table &t : tables()) {
        CkuvTextCodec *c = codec(t.name);
        ASSERT_NE(c, nullptr);
        const CkuvString decoded = decodeAll(c);
        // Must be an ASSERT, since the loop below indexes the string up to 255.
        ASSERT_EQ(decoded.size(), 256) << t.name;
        for (int b = 0x80; b < 0x100; ++b) {
            // For roman8 the bytes 0x80 to 0x9F are left out here because the codec decodes them
            // to U+FFFD, which TablesRoundTrip checks.
            if (t.differs.count(b) || (std::string(t.name) == "roman8" && b < 0xA0))
                continue;
            // A byte unassigned on both sides passes too, as both then give 0xFFFD.
            EXPECT_EQ(decoded.unicode()[b].unicode(), iconvByte(t.iconvName, (unsigned char)b)) << t.name << " byte " << b;
        }
    }
#endif
}

TEST(Codecs8Bit, TablesRoundTrip)
{
    for (const Table &t : tables()) {
        CkuvTextCodec *c = codec(t.name);
        ASSERT_NE(c, nullptr);
        const CkuvString decoded = decodeAll(c);
        ASSERT_EQ(decoded.size(), 256) << t.name;
        if (std::string(t.name) == "roman8") {
            for (int b = 0x80; b < 0xA0; ++b)
                EXPECT_EQ(decoded.unicode()[b].unicode(), 0xFFFD) << "roman8 byte " << b;
        }
        // every assigned value encodes back to a byte that decodes to it
        CkuvByteArray encoded = c->fromUnicode(decoded);
        // Positions line up only while each unit encodes to one byte, unassigned ones included:
        // 0x81 in windows-1252 becomes U+FFFD, then '?', and still fills its place. Characters are
        // compared, not bytes, so two bytes that decode alike may encode to the same one.
        std::vector<kuint16> again = units(c->toUnicode(encoded)), first = units(decoded);
        for (int b = 0; b < 256; ++b)
            if (first[size_t(b)] != 0xFFFD) {
                EXPECT_EQ(again[size_t(b)], first[size_t(b)]) << t.name << " byte " << b;
            }
    }
    // This byte is exempt from the iconv comparison, so its value is pinned here.
    EXPECT_EQ(codec("ISO-8859-8")->toUnicode(CkuvByteArray("\xAF")).unicode()[0].unicode(), 0x203E);
    EXPECT_EQ(codec("WINSAMI2")->toUnicode(CkuvByteArray("\x85\xC9")), fromUnits({0x01B7, 0x00C9}));
    EXPECT_EQ(codec("IBM874")->mibEnum(), 0);
    // Compares pointers: lookup by number must return the same codec object as lookup by name.
    EXPECT_EQ(CkuvTextCodec::codecForMib(0), codec("IBM874"));
}

// Written out from the published code pages: these converters compose, so a
// byte-by-byte reading that forgets to flush loses every base letter.
TEST(Codecs8Bit, HebrewAndVietnameseLettersDecodeAndEncode)
{
    struct Point {
        const char *codec;
        unsigned char byte;
        kuint16 unicode;
    } points[] = {
        {"windows-1255", 0xD4, 0x05F0}, {"windows-1255", 0xD5, 0x05F1}, {"windows-1255", 0xD6, 0x05F2},
        {"windows-1255", 0xE0, 0x05D0}, {"windows-1255", 0xE9, 0x05D9}, {"windows-1255", 0xF9, 0x05E9},
        {"windows-1255", 0xFA, 0x05EA}, {"windows-1255", 0xC4, 0x05B4}, {"windows-1255", 0xFD, 0x200E},
        {"windows-1258", 0x83, 0x0192}, {"windows-1258", 0x8C, 0x0152}, {"windows-1258", 0x9C, 0x0153},
        {"windows-1258", 0x9F, 0x0178}, {"windows-1258", 0xA0, 0x00A0}, {"windows-1258", 0xBF, 0x00BF},
        {"windows-1258", 0xC0, 0x00C0}, {"windows-1258", 0xC3, 0x0102}, {"windows-1258", 0xCC, 0x0300},
        {"windows-1258", 0xD0, 0x0110}, {"windows-1258", 0xD5, 0x01A0}, {"windows-1258", 0xDD, 0x01AF},
        {"windows-1258", 0xE3, 0x0103}, {"windows-1258", 0xF0, 0x0111}, {"windows-1258", 0xF5, 0x01A1},
        {"windows-1258", 0xFD, 0x01B0}, {"windows-1258", 0xFE, 0x20AB}, {"windows-1258", 0xFF, 0x00FF},
    };
    for (const Point &p : points) {
        CkuvTextCodec *c = codec(p.codec);
        ASSERT_NE(c, nullptr);
        const char byte = char(p.byte);
        // Comparing the whole list also catches a missing letter or an extra combining mark, which
        // a look at the first unit alone would not.
        EXPECT_EQ(units(c->toUnicode(CkuvByteArray(&byte, 1))), std::vector<kuint16>{p.unicode})
            << p.codec << " byte " << int(p.byte);
        EXPECT_EQ(c->fromUnicode(fromUnits({p.unicode})), CkuvByteArray(&byte, 1)) << p.codec << " byte " << int(p.byte);
    }
    // every Hebrew letter alef..tav
    CkuvTextCodec *hebrew = codec("windows-1255");
    for (int b = 0xE0; b <= 0xFA; ++b) {
        const char byte = char(b);
        // The letters are contiguous in both sets, so the offset carries over: 0xFA is 0x1A past
        // 0xE0 and gives 0x05D0 + 0x1A = 0x05EA.
        EXPECT_EQ(hebrew->toUnicode(CkuvByteArray(&byte, 1)).unicode()[0].unicode(), 0x05D0 + (b - 0xE0));
    }
}

// Where the C library's table leaves Mac OS Roman: increment sign and the
// logo's private-use code, both ways; the library's values encode to nothing.
TEST(Codecs8Bit, AppleRomanFollowsMacOsRoman)
{
    CkuvTextCodec *mac = codec("Apple Roman");
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(units(mac->toUnicode(CkuvByteArray("\xC6\xF0"))), (std::vector<kuint16>{0x2206, 0xF8FF}));
    EXPECT_EQ(mac->fromUnicode(fromUnits({0x2206, 0xF8FF})).toStdString(), "\xC6\xF0");
    EXPECT_EQ(mac->fromUnicode(fromUnits({0x0394, 0xE01E})).toStdString(), "??");
}

TEST(Codecs8Bit, LatinCodecs)
{
    CkuvTextCodec *l1 = codec("latin1");
    CkuvTextCodec *l9 = codec("ISO 8859-15");
    CkuvTextCodec::ConverterState state;
    const CkuvString euro = fromUnits({0x20AC});
    EXPECT_EQ(l1->convertFromUnicode(euro.unicode(), 1, &state).toStdString(), "?");
    EXPECT_EQ(state.invalidChars, 1);
    EXPECT_EQ(l9->fromUnicode(euro).toStdString(), "\xA4");
    // ISO 8859-15 gives byte 0xA4 to the euro sign, so U+00A4 itself has no byte left and must not
    // pass through as Latin-1 would let it.
    EXPECT_EQ(l9->fromUnicode(fromUnits({0xA4})).toStdString(), "?");
    EXPECT_EQ(l9->toUnicode(CkuvByteArray("\xA4\xA3")), fromUnits({0x20AC, 0xA3}));
    CkuvTextCodec::ConverterState nulls(CkuvTextCodec::InvalidToNull);
    // With InvalidToNull the replacement is a zero byte instead of '?', so the expected array
    // needs its explicit length of 1.
    EXPECT_EQ(l1->convertFromUnicode(euro.unicode(), 1, &nulls), CkuvByteArray("\0", 1));
    EXPECT_TRUE(l1->toUnicode(CkuvByteArray()).isEmpty());
}

TEST(Codecs8Bit, TableEdgeCasesAndTheSharedReverseMap)
{
    CkuvTextCodec *w1252 = codec("windows-1252");
    CkuvTextCodec::ConverterState state;
    CkuvString d = w1252->convertToUnicode("\x81", 1, &state);
    EXPECT_EQ(d, fromUnits({0xFFFD}));
    // An unassigned byte decodes to U+FFFD without being counted as invalid, and the next check
    // shows that U+FFFD does not encode back to 0x81.
    EXPECT_EQ(state.invalidChars, 0);
    EXPECT_EQ(w1252->fromUnicode(fromUnits({0xFFFD})).toStdString(), "?");

    CkuvTextCodec *koi = codec("KOI8-R");
    CkuvTextCodec *cyr = codec("ISO-8859-5");
    CkuvTextCodec *l2 = codec("ISO-8859-2");
    const CkuvString zhe = fromUnits({0x0416, 0x2500});
    EXPECT_EQ(koi->fromUnicode(zhe).toStdString(), "\xF6\x80");
    EXPECT_EQ(cyr->fromUnicode(zhe).toStdString(), "\xB6?");
    // Repeats the first call after another codec has used the shared map. Entries left over from
    // ISO-8859-5 would give 0xB6 instead of 0xF6, and entries left over from KOI8-R would let
    // ISO-8859-2 below write 0x80 for U+2500.
    EXPECT_EQ(koi->fromUnicode(zhe).toStdString(), "\xF6\x80");
    EXPECT_EQ(l2->fromUnicode(fromUnits({0x2500})).toStdString(), "?");
}

TEST(Codecs8Bit, Iscii)
{
    CkuvTextCodec *dev = codec("Iscii-Dev");
    EXPECT_EQ(dev->mibEnum(), -3000);
    EXPECT_EQ(dev->toUnicode(CkuvByteArray("\xB3")), fromUnits({0x0915}));
    EXPECT_EQ(dev->toUnicode(CkuvByteArray("\xE8\xD9")), fromUnits({0x094D, 0x200D}));
    EXPECT_EQ(dev->fromUnicode(fromUnits({0x0915})).toStdString(), "\xB3");
    // a nukta form is written as consonant and nukta
    EXPECT_EQ(dev->fromUnicode(fromUnits({0x0958})).toStdString(), "\xB3\xE9");
    // the lower half stays ASCII both ways
    EXPECT_EQ(dev->fromUnicode(CkuvString("a 1")).toStdString(), "a 1");
    EXPECT_EQ(dev->fromUnicode(fromUnits({0x0B95})).toStdString(), "?");
    // virama, then the joiners
    EXPECT_EQ(dev->fromUnicode(fromUnits({0x094D, 0x200D})).toStdString(), "\xE8\xE9");
    // A joiner with no virama before it is dropped, not replaced by '?'.
    EXPECT_EQ(dev->fromUnicode(fromUnits({0x200D})).toStdString(), "");
    // the virama flag carries over between chunks
    CkuvTextCodec::ConverterState state;
    // The result is ignored; the call is made to leave the virama in the state. The next chunk's
    // 0xD9 becomes U+200D because of it.
    dev->convertToUnicode("\xE8", 1, &state);
    EXPECT_EQ(dev->convertToUnicode("\xD9", 1, &state), fromUnits({0x200D}));
    EXPECT_EQ(codec("Iscii-Mlm")->toUnicode(CkuvByteArray("\xB3")), fromUnits({0x0D15}));
}

TEST(Codecs8Bit, TsciiAndLao)
{
    CkuvTextCodec *ts = codec("TSCII");
    EXPECT_EQ(ts->toUnicode(CkuvByteArray("\xCC")), fromUnits({0x0B95, 0x0BC1}));
    // Two units become one byte, so the encoder has to try the pair before it settles for the
    // first letter alone.
    EXPECT_EQ(ts->fromUnicode(fromUnits({0x0B95, 0x0BC1})).toStdString(), "\xCC");
    EXPECT_EQ(ts->toUnicode(CkuvByteArray("\xFE")), fromUnits({0xFFFD}));
    // Byte 0x82 decodes to nothing. The literal is split because "\x82b" would be read as one
    // longer hex escape.
    EXPECT_EQ(ts->toUnicode(CkuvByteArray("a\x82" "b")), CkuvString("ab"));
    EXPECT_EQ(ts->fromUnicode(fromUnits({0x201C})).toStdString(), "\x93");
    EXPECT_EQ(ts->fromUnicode(fromUnits({0x201D})).toStdString(), "?");
    EXPECT_EQ(ts->fromUnicode(fromUnits({0x0BE7, 0x0BB7, 0x0B82, 0x0BE7})).toStdString(), "\x8C\x81");
    // every byte round-trips except the duplicate 0x94 and the empty 0x82
    for (int b = 0x80; b <= 0xFD; ++b) {
        if (b == 0x82 || b == 0x94)
            continue;
        const char byte = char(b);
        // The cast keeps bytes from 0x80 up positive where char is signed, so they can equal b.
        EXPECT_EQ((unsigned char)ts->fromUnicode(ts->toUnicode(CkuvByteArray(&byte, 1))).toStdString()[0], b) << b;
    }

    CkuvTextCodec *lao = codec("mulelao-1");
    // This codec writes a zero byte for a character it lacks, hence the explicit length of 3.
    EXPECT_EQ(lao->fromUnicode(fromUnits({0x0E81, 0x0E83, 0x41})), CkuvByteArray("\xA1\0A", 3));
    EXPECT_TRUE(lao->toUnicode(CkuvByteArray("abc")).isEmpty());
}

TEST(Codecs8Bit, TwoThreadsEncodeWithDifferentTables)
{
    // the shared reverse map changes owner on every call here
    CkuvTextCodec *koi = codec("KOI8-R");
    CkuvTextCodec *cyr = codec("ISO-8859-5");
    const CkuvString zhe = fromUnits({0x0416, 0x0436, 0x2500});
    // Counted atomically by both threads and checked once after the joins, which also keep zhe and
    // wrong alive while the threads hold references to them.
    std::atomic<int> wrong{0};
    auto run = [&](CkuvTextCodec *c, const std::string &expected) {
        for (int i = 0; i < 2000; ++i)
            if (c->fromUnicode(zhe).toStdString() != expected)
                ++wrong;
    };
    // The expected strings differ in the first and last byte, so a map mixed up between threads
    // shows there; the middle byte is 0xD6 in both charsets and would not reveal it.
    std::thread a(run, koi, std::string("\xF6\xD6\x80"));
    std::thread b(run, cyr, std::string("\xB6\xD6?"));
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
