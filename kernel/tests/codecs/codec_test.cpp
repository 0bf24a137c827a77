#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/codecs/kuvtextcodec_p.h"
#include "kernel/codecs/kuvutfcodec_p.h"

#include "kuvtestsupport.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

typedef CkuvTextCodec::ConverterState State;

std::vector<int> units(const CkuvString &s)
{
    std::vector<int> out;
    for (int i = 0; i < s.size(); ++i)
        out.push_back(s.at(i).unicode());
    return out;
}

std::string bytes(const CkuvByteArray &b) { return b.toStdString(); }

// Runs body on each of the processor's paths in turn (the baseline first),
// so that every one is compared with the references, and leaves the fastest
// in force.
void onEveryPath(const std::function<void()> &body)
{
    const int most = kuvCapUtf8Paths(INT_MAX);
    for (int level = 0; level <= most; ++level) {
        ASSERT_EQ(kuvCapUtf8Paths(level), level);
        SCOPED_TRACE("paths up to level " + std::to_string(level));
        body();
    }
}

CkuvString fromUnits(std::initializer_list<kuint16> u)
{
    std::vector<CkuvChar> c(u.begin(), u.end());
    return CkuvString(c.data(), int(c.size()));
}

// The stateless encoding, one unit at a time: a lone surrogate becomes '?'.
std::string referenceUtf8(const std::vector<kuint16> &u)
{
    std::string want;
    for (size_t k = 0; k < u.size(); ++k) {
        const kuint32 c = u[k];
        if ((c & 0xf800) == 0xd800) {
            if (c < 0xdc00 && k + 1 < u.size() && (u[k + 1] & 0xfc00) == 0xdc00) {
                const kuint32 v = 0x10000 + ((c - 0xd800) << 10) + (u[k + 1] - 0xdc00);
                want += char(0xf0 | (v >> 18));
                want += char(0x80 | ((v >> 12) & 0x3f));
                want += char(0x80 | ((v >> 6) & 0x3f));
                want += char(0x80 | (v & 0x3f));
                ++k;
            } else {
                want += '?';
            }
        } else if (c < 0x80) {
            want += char(c);
        } else if (c < 0x800) {
            want += char(0xc0 | (c >> 6));
            want += char(0x80 | (c & 0x3f));
        } else {
            want += char(0xe0 | (c >> 12));
            want += char(0x80 | ((c >> 6) & 0x3f));
            want += char(0x80 | (c & 0x3f));
        }
    }
    return want;
}

// One character in UTF-8.
void putUtf8(std::string &out, kuint32 c)
{
    const std::vector<kuint16> one = c >= 0x10000 ? std::vector<kuint16>{CkuvChar::highSurrogate(c), CkuvChar::lowSurrogate(c)}
                                                  : std::vector<kuint16>{kuint16(c)};
    out += referenceUtf8(one);
}

// The converter with a state: a pair is one character, any other surrogate
// "?"; a surrogate in the last place waits for the next chunk. The mark first.
std::string statefulRules(const std::vector<kuint16> &u)
{
    std::string out = "\xef\xbb\xbf";
    for (size_t k = 0; k < u.size(); ++k) {
        if ((u[k] & 0xf800) != 0xd800) {
            putUtf8(out, u[k]);
        } else if (k + 1 == u.size()) {
            break;
        } else if (u[k] < 0xdc00 && (u[k + 1] & 0xfc00) == 0xdc00) {
            putUtf8(out, CkuvChar::surrogateToUcs4(u[k], u[k + 1]));
            ++k;
        } else {
            out += '?';
        }
    }
    return out;
}

// The codec: a high surrogate takes the unit behind it along (a "?" if that
// is no low one), a pair of U+10FE01..U+10FEFF is the byte it holds, a high
// surrogate at the end waits.
std::string codecRules(const std::vector<kuint16> &u)
{
    std::string out;
    kuint16 high = 0;
    for (kuint16 c : u) {
        if (high) {
            const kuint32 v = CkuvChar::surrogateToUcs4(high, c);
            if ((c & 0xfc00) != 0xdc00)
                out += '?';
            else if (v >= 0x10fe01 && v <= 0x10feff)
                out += char(v & 0xff);
            else
                putUtf8(out, v);
            high = 0;
        } else if ((c & 0xfc00) == 0xd800) {
            high = c;
        } else if ((c & 0xfc00) == 0xdc00) {
            out += '?';
        } else {
            putUtf8(out, c);
        }
    }
    return out;
}

CkuvTextCodec *codec(const char *name)
{
    CkuvTextCodec *c = CkuvTextCodec::codecForName(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(CodecRegistry, LookupByNameAliasAndMib)
{
    EXPECT_EQ(CkuvTextCodec::codecForName(""), nullptr);
    EXPECT_EQ(CkuvTextCodec::codecForName(CkuvByteArray()), nullptr);
    CkuvTextCodec *utf8 = codec("UTF-8");
    EXPECT_EQ(CkuvTextCodec::codecForName("utf8"), utf8);
    EXPECT_EQ(CkuvTextCodec::codecForName("UTF8"), utf8);
    EXPECT_EQ(CkuvTextCodec::codecForName("u.t.f-8"), utf8);
    EXPECT_EQ(CkuvTextCodec::codecForMib(106), utf8);
    EXPECT_EQ(CkuvTextCodec::codecForName("iso-10646-ucs-2"), codec("UTF-16"));
    EXPECT_EQ(CkuvTextCodec::codecForMib(1013)->name(), CkuvByteArray("UTF-16BE"));
    EXPECT_EQ(CkuvTextCodec::codecForName("no-such-codec"), nullptr);
    EXPECT_EQ(CkuvTextCodec::codecForMib(-1), nullptr);
    EXPECT_TRUE(kuvCodecNameMatch(CkuvByteArray("ISO-8859-15"), CkuvByteArray("ISO 8859-15")));
    EXPECT_TRUE(kuvCodecNameMatch(CkuvByteArray("ISO-8859-15"), CkuvByteArray("iso885915")));
    EXPECT_FALSE(kuvCodecNameMatch(CkuvByteArray("ISO-8859-2"), CkuvByteArray("ISO-8859-2@euro")));
}

TEST(CodecRegistry, OrderOfTheList)
{
    const CkuvList<CkuvByteArray> names = CkuvTextCodec::availableCodecs();
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.at(0), CkuvByteArray("UTF-8"));
    // The codecs of the Latin and table units sit between UTF-8 and the UTF-16 family when present.
    const bool latin = CkuvTextCodec::codecForName("ISO-8859-1") != nullptr;
    const int first16 = names.indexOf(CkuvByteArray("UTF-16LE"));
    EXPECT_EQ(names.at(first16 + 1), CkuvByteArray("UTF-16BE"));
    EXPECT_EQ(names.at(first16 + 2), CkuvByteArray("UTF-16"));
    EXPECT_EQ(names.at(first16 + 3), CkuvByteArray("ISO-10646-UCS-2"));
    if (latin) {
        EXPECT_EQ(names.at(1), CkuvByteArray("ISO-8859-1"));
        EXPECT_EQ(names.at(2), CkuvByteArray("latin1"));
    } else {
        EXPECT_EQ(first16, 1);
    }
    const CkuvList<int> mibs = CkuvTextCodec::availableMibs();
    EXPECT_EQ(mibs.at(0), 106);
}

// With every codec unit built in, the list holds the whole table in search order.
TEST(CodecRegistry, FullListOfBuiltinCodecs)
{
    const struct {
        const char *name;
        int mib;
    } table[] = {
        {"UTF-8", 106}, {"ISO-8859-1", 4}, {"ISO-8859-15", 111}, {"UTF-16LE", 1014}, {"UTF-16BE", 1013},
        {"UTF-16", 1015}, {"roman8", 2004}, {"TIS-620", 2259}, {"WINSAMI2", -165}, {"Apple Roman", -168},
        {"windows-1258", 2258}, {"windows-1257", 2257}, {"windows-1256", 2256}, {"windows-1255", 2255},
        {"windows-1254", 2254}, {"windows-1253", 2253}, {"windows-1252", 2252}, {"windows-1251", 2251},
        {"windows-1250", 2250}, {"IBM866", 2086}, {"IBM874", 0}, {"IBM850", 2009}, {"ISO-8859-16", 112},
        {"ISO-8859-14", 110}, {"ISO-8859-13", 109}, {"ISO-8859-10", 13}, {"ISO-8859-9", 12}, {"ISO-8859-8", 85},
        {"ISO-8859-7", 10}, {"ISO-8859-6", 82}, {"ISO-8859-5", 8}, {"ISO-8859-4", 7}, {"ISO-8859-3", 6},
        {"ISO-8859-2", 5}, {"KOI8-U", 2088}, {"KOI8-R", 2084}, {"Iscii-Mlm", -3008}, {"Iscii-Knd", -3007},
        {"Iscii-Tlg", -3006}, {"Iscii-Tml", -3005}, {"Iscii-Ori", -3004}, {"Iscii-Gjr", -3003},
        {"Iscii-Pnj", -3002}, {"Iscii-Bng", -3001}, {"Iscii-Dev", -3000}, {"TSCII", -3197}, {"mulelao-1", -4242},
    };
    const CkuvList<int> mibs = CkuvTextCodec::availableMibs();
    ASSERT_EQ(mibs.size(), 47) << "a built-in codec is missing";
    for (int i = 0; i < 47; ++i) {
        CkuvTextCodec *c = CkuvTextCodec::codecForName(table[i].name);
        ASSERT_NE(c, nullptr) << table[i].name;
        EXPECT_EQ(c->name(), CkuvByteArray(table[i].name)) << i;
        EXPECT_EQ(CkuvTextCodec::availableMibs().indexOf(c->mibEnum()), i) << table[i].name;
        EXPECT_EQ(c->mibEnum(), table[i].mib) << "MIB number of " << table[i].name;
    }
    EXPECT_EQ(CkuvTextCodec::codecForName("ISO 8859-8-I")->name(), CkuvByteArray("ISO-8859-8"));
    EXPECT_EQ(CkuvTextCodec::codecForName("latin1")->name(), CkuvByteArray("ISO-8859-1"));
    EXPECT_FALSE(CkuvTextCodec::codecForName("ISO-8859-1")->canEncode(CkuvChar(0x20ac)));
    EXPECT_TRUE(CkuvTextCodec::codecForName("ISO-8859-15")->canEncode(CkuvChar(0x20ac)));
    const CkuvList<CkuvByteArray> names = CkuvTextCodec::availableCodecs();
    const char *head[] = {"UTF-8", "ISO-8859-1", "latin1", "CP819", "IBM819", "iso-ir-100", "ISO-8859-15", "latin9",
                          "UTF-16LE"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(names.at(i), CkuvByteArray(head[i])) << i;
}

class ShadowUtf8 : public CkuvTextCodec {
public:
    CkuvByteArray name() const override { return "UTF-8"; }
    int mibEnum() const override { return 106; }
    CkuvString convertToUnicode(const char *, int, ConverterState *) const override { return CkuvString(); }
    CkuvByteArray convertFromUnicode(const CkuvChar *, int, ConverterState *) const override { return CkuvByteArray(); }
};

TEST(CodecRegistry, LaterCodecHidesEarlierAndDeletionUnregisters)
{
    CkuvTextCodec *builtin = codec("UTF-8");
    ShadowUtf8 *shadow = new ShadowUtf8;
    EXPECT_EQ(CkuvTextCodec::codecForName("UTF-8"), shadow);
    EXPECT_EQ(CkuvTextCodec::codecForMib(106), shadow);
    kuvtest::StdoutCapture out;
    delete shadow;
    EXPECT_EQ(out.text(), "CkuvTextCodec::~CkuvTextCodec() called by application\n");
    EXPECT_EQ(CkuvTextCodec::codecForName("UTF-8"), builtin);
}

TEST(CodecRegistry, CanEncode)
{
    EXPECT_TRUE(codec("UTF-8")->canEncode(CkuvChar(0x20ac)));
    EXPECT_FALSE(codec("UTF-8")->canEncode(CkuvChar(0xdc00)));
    EXPECT_TRUE(codec("UTF-16")->canEncode(CkuvString("abc")));
}

TEST(Utf8, StrictDecoder)
{
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xc0\x80", 2)), (std::vector<int>{0xfffd, 0xfffd}));
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xed\xa0\x80", 3)), (std::vector<int>{0xfffd, 0xfffd, 0xfffd}));
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xe2\x82", 2)), (std::vector<int>{0xfffd, 0xfffd}));
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xf4\x90\x80\x80", 4)).size(), 4u); // above U+10FFFF
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xef\xbb\xbfx", 4)), (std::vector<int>{'x'}));
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xf0\x9f\x98\x80", 4)), (std::vector<int>{0xd83d, 0xde00}));
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("a\xffz", 3)), (std::vector<int>{'a', 0xfffd, 'z'}));
}

// The decoders write into a block of the upper bound (a unit a byte) and
// copy out a result that fills less than half of it: whatever the script, no
// decoded string keeps more than about twice the room it needs.
TEST(Utf8, DecodedStringsKeepLittleSpareRoom)
{
    CkuvTextCodec *c = codec("UTF-8");
    for (const char *piece : {"a", "\xc3\xa9", "\xe6\xb8\xa9", "\xf0\x9f\x94\xa7", "D\xc3\xbc" "se \xe6\xb8\xa9 "}) {
        for (int count : {1, 20, 400, 5000}) {
            std::string text;
            for (int k = 0; k < count; ++k)
                text += piece;
            const int size = int(text.size());
            State strict;
            CkuvTextDecoder decoder(c);
            const CkuvString results[] = {CkuvString::fromUtf8(text.data(), size),
                                          CkuvUtf8::convertToUnicode(text.data(), size, &strict),
                                          c->toUnicode(CkuvByteArray(text.data(), size)),
                                          decoder.toUnicode(text.data(), size)};
            for (const CkuvString &s : results) {
                EXPECT_EQ(s, results[0]) << piece << " " << count;
                EXPECT_LE(s.capacity(), 2 * s.size() + 1) << piece << " " << count;
            }
        }
    }
}

TEST(Utf8, StrictStatefulDecoderCarriesIncompleteSequences)
{
    State state;
    EXPECT_TRUE(CkuvUtf8::convertToUnicode("\xe2\x82", 2, &state).isEmpty());
    EXPECT_EQ(state.remainingChars, 2);
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xac", 1, &state)), (std::vector<int>{0x20ac}));
    EXPECT_EQ(state.remainingChars, 0);

    State nulls(CkuvTextCodec::InvalidToNull);
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xff", 1, &nulls)), (std::vector<int>{0}));
    EXPECT_EQ(nulls.invalidChars, 1);

    State bom;
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xef\xbb", 2, &bom)).size(), 0u);
    EXPECT_EQ(units(CkuvUtf8::convertToUnicode("\xbf" "a", 2, &bom)), (std::vector<int>{'a'}));
}

// Decoding a text in chunks of every size gives what decoding it at once gives.
TEST(Utf8, ChunkedDecodingEqualsOneShot)
{
    onEveryPath([&] {
        const std::string mixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z\xff\xe2\x82x\xed\xa0\x80\xc0\x80\xef\xbb\xbf!";
        // a mark that opens the stream goes, one later in it stays
        for (const std::string &text : {mixed, "\xef\xbb\xbf" + mixed, std::string("\xef\xbb\xbf<a/>\xef\xbb\xbf")}) {
            for (bool lenient : {false, true}) {
                CkuvTextCodec *c = codec("UTF-8");
                State whole;
                const CkuvString once = lenient ? c->convertToUnicode(text.data(), int(text.size()), &whole)
                                                : CkuvUtf8::convertToUnicode(text.data(), int(text.size()), &whole);
                for (std::size_t chunk = 1; chunk <= 5; ++chunk) {
                    State state;
                    CkuvString pieces;
                    for (std::size_t i = 0; i < text.size(); i += chunk) {
                        const int n = int(std::min(chunk, text.size() - i));
                        pieces += lenient ? c->convertToUnicode(text.data() + i, n, &state)
                                          : CkuvUtf8::convertToUnicode(text.data() + i, n, &state);
                    }
                    EXPECT_EQ(units(pieces), units(once))
                        << (lenient ? "lenient" : "strict") << " chunk " << chunk << " " << text;
                    EXPECT_EQ(state.invalidChars, whole.invalidChars) << chunk;
                }
                EXPECT_NE(once.at(0).unicode(), 0xfeff) << text;
                EXPECT_EQ(once.at(once.size() - 1).unicode(), text.back() == '!' ? '!' : 0xfeff) << text;
            }
        }
    });
}

// A decoder object carries one stream: a mark cut over two chunks still opens it.
TEST(Utf8, DecoderDropsAMarkCutOverChunks)
{
    for (int cut = 1; cut <= 3; ++cut) {
        const char text[] = "\xef\xbb\xbf<a/>";
        CkuvTextDecoder decoder(codec("UTF-8"));
        CkuvString s = decoder.toUnicode(text, cut);
        s += decoder.toUnicode(CkuvByteArray(&text[cut]));
        EXPECT_EQ(s, CkuvString("<a/>")) << cut;
    }
}

TEST(Utf8, LenientCodecDecoder)
{
    CkuvTextCodec *c = codec("UTF-8");
    State state;
    EXPECT_TRUE(c->convertToUnicode("\xe2\x82", 2, &state).isEmpty());
    EXPECT_EQ(units(c->convertToUnicode("\xac", 1, &state)), (std::vector<int>{0x20ac}));
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("\xe2\x41"))), (std::vector<int>{0xfffd}));
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("\xed\xa0\x80"))), (std::vector<int>{0xd800}));
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("\xef\xbb\xbf"))), (std::vector<int>{0xfeff}));
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("\xef\xbb\xbfx"))), (std::vector<int>{'x'}));
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("a\x80\xf8z"))), (std::vector<int>{'a', 'z'}));
}

// Overlong forms must not become the ASCII characters they spell.
TEST(Utf8, LenientDecoderReplacesOverlongForms)
{
    CkuvTextCodec *c = codec("UTF-8");
    State state;
    const CkuvString s = c->convertToUnicode("\xc0\x80/\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf", 12, &state);
    EXPECT_EQ(units(s), (std::vector<int>{0xfffd, '/', 0xfffd, 0xfffd, 0xfffd}));
    EXPECT_EQ(state.invalidChars, 4);
    EXPECT_EQ(units(c->toUnicode(CkuvByteArray("\xf4\x90\x80\x80"))), (std::vector<int>{0xfffd}));
}

TEST(Utf8, Encoders)
{
    EXPECT_EQ(bytes(fromUnits({0xd800}).toUtf8()), "?");
    EXPECT_EQ(bytes(fromUnits({0xd83d, 0xde00}).toUtf8()), "\xf0\x9f\x98\x80");
    EXPECT_EQ(bytes(fromUnits({0xdc00, 'a', 0xd800}).toUtf8()), "?a?");
    CkuvTextCodec *c = codec("UTF-8");
    State state;
    EXPECT_EQ(bytes(c->convertFromUnicode(CkuvString("a").unicode(), 1, &state)), "\xef\xbb\xbf" "a");
    EXPECT_EQ(bytes(c->convertFromUnicode(CkuvString("b").unicode(), 1, &state)), "b");
    const CkuvString pair = fromUnits({0xdbff, 0xde41});
    EXPECT_EQ(bytes(c->fromUnicode(pair)), "A");
    // A pair split between two chunks.
    State split;
    const CkuvString smile = fromUnits({0xd83d, 0xde00});
    CkuvByteArray out = c->convertFromUnicode(smile.unicode(), 1, &split);
    EXPECT_EQ(split.remainingChars, 1);
    out += c->convertFromUnicode(smile.unicode() + 1, 1, &split);
    EXPECT_EQ(bytes(out), "\xef\xbb\xbf\xf0\x9f\x98\x80");
    State bad;
    EXPECT_EQ(bytes(c->convertFromUnicode(fromUnits({0xd800, 'x', 'y'}).unicode(), 3, &bad)), "\xef\xbb\xbf?y");
    EXPECT_EQ(bad.invalidChars, 1);
}

TEST(Utf8, RoundTrip)
{
    onEveryPath([&] {
        CkuvString all;
        for (kuint32 c = 1; c < 0x110000; c += (c < 0x800 ? 1 : 97)) {
            if (c >= 0xd800 && c < 0xe000)
                continue;
            if (c >= 0x10000) {
                all.append(CkuvChar(CkuvChar::highSurrogate(c)));
                all.append(CkuvChar(CkuvChar::lowSurrogate(c)));
            } else {
                all.append(CkuvChar(c));
            }
        }
        const CkuvByteArray utf8 = all.toUtf8();
        EXPECT_EQ(CkuvString::fromUtf8(utf8.constData(), utf8.size()), all);
        EXPECT_EQ(codec("UTF-8")->toUnicode(utf8), all);
        EXPECT_EQ(codec("UTF-16")->toUnicode(codec("UTF-16")->fromUnicode(all)), all);
        // The byte-order codecs write a mark but read a leading U+FEFF as a character.
        for (const char *name : {"UTF-16BE", "UTF-16LE"})
            EXPECT_EQ(codec(name)->toUnicode(codec(name)->fromUnicode(all)), CkuvString(CkuvChar(0xfeff)) + all) << name;
    });
}

// The string conversions size their buffers before converting (UTF-16 to
// UTF-8 from a counting pass); text of every kind, valid or not, must come
// out as a plain worst-case buffer gives it.
TEST(Utf8, SizedConversionsAgreeWithWorstCaseOnes)
{
    onEveryPath([&] {
        // long enough for the counting lanes to be summed more than once
        std::string cjk;
        std::vector<kuint16> wide;
        for (int k = 0; k < 70000; ++k) {
            cjk += "\xe6\xb8\xa9";
            wide.push_back(kuint16(k % 3 == 0 ? 0x6e29 : k % 3 == 1 ? 0xe9 : 'a'));
        }
        const CkuvString decoded = CkuvString::fromUtf8(cjk.data(), int(cjk.size()));
        ASSERT_EQ(decoded.size(), 70000);
        EXPECT_EQ(decoded.at(69999).unicode(), 0x6e29);
        const CkuvByteArray encoded = CkuvString::fromUtf16(wide.data(), int(wide.size())).toUtf8();
        EXPECT_EQ(encoded.size(), 23334 * 3 + 23333 * 2 + 23333);
        EXPECT_EQ(CkuvString::fromUtf8(encoded.constData(), encoded.size()),
                  CkuvString::fromUtf16(wide.data(), int(wide.size())));

        std::mt19937 random(1213);
        const std::string pieces[] = {"plain ascii text ", "\xc3\xa9", "\xe6\xb8\xa9", "\xf0\x9f\x94\xa7", "\x80",
                                      "\xbf\xbf", "\xe2\x82", "\xf0\x9f\x94", "\xed\xa0\x80", "\xc0\xaf",
                                      "\xff", "\xef\xbb\xbf", "x"};
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            const int count = int(random() % 40);
            for (int k = 0; k < count; ++k)
                text += pieces[random() % 13];
            std::vector<CkuvChar> worst(text.size() + 16);
            const CkuvChar *end = CkuvUtf8::convertToUnicode(worst.data(), text.data(), int(text.size()));
            const CkuvString exact = CkuvString::fromUtf8(text.data(), int(text.size()));
            ASSERT_EQ(exact, CkuvString(worst.data(), int(end - worst.data()))) << round;

            // and back: units of every kind, lone surrogates included
            std::vector<kuint16> u;
            std::string want;
            for (int k = int(random() % 60); k > 0; --k) {
                const kuint16 pick[] = {'a', 0xe9, 0x6e29, 0xd83d, 0xde27, 0xffff, 0x7ff, 0x800, 0x7f, 0x80};
                u.push_back(pick[random() % 10]);
            }
            want = referenceUtf8(u);
            ASSERT_EQ(bytes(CkuvString::fromUtf16(u.data(), int(u.size())).toUtf8()), want) << round;
        }
    });
}

// Every entry point at the edges of its fast paths: ASCII runs of the
// lengths around the vector steps and the stack buffer of small texts, then
// one other character, a sequence cut by the end, or a lone surrogate.
TEST(Utf8, FastPathEdges)
{
    onEveryPath([&] {
        std::vector<int> lengths;
        for (int n = 0; n <= 40; ++n)
            lengths.push_back(n);
        for (int n : {63, 64, 65, 127, 128, 129, 510, 511, 512, 513, 1020, 1021, 1022, 1023, 1024, 1025, 2049})
            lengths.push_back(n);
        CkuvTextCodec *c = codec("UTF-8");

        struct Decoded {
            std::string bytes;
            std::vector<int> strict; // what the strict decoders make of it at the end
            bool valid;
        };
        const Decoded others[] = {
            {"\xc3\xa9", {0xe9}, true},
            {"\xe6\xb8\xa9", {0x6e29}, true},
            {"\xf0\x9f\x94\xa7", {0xd83d, 0xdd27}, true},
            {"\xe2\x82", {0xfffd, 0xfffd}, false}, // cut by the end
            {"\x80", {0xfffd}, false},
        };
        for (int n : lengths) {
            for (const Decoded &other : others) {
                for (int tail : {0, 1, 9}) {
                    const std::string text = std::string(size_t(n), 'a') + other.bytes + std::string(size_t(tail), 'b');
                    std::vector<int> want(size_t(n), 'a');
                    want.insert(want.end(), other.strict.begin(), other.strict.end());
                    want.insert(want.end(), size_t(tail), 'b');
                    const int size = int(text.size());
                    EXPECT_EQ(units(CkuvString::fromUtf8(text.data(), size)), want) << n << " " << tail;
                    State strict;
                    const CkuvString chunk = CkuvUtf8::convertToUnicode(text.data(), size, &strict);
                    if (other.valid || tail) {
                        EXPECT_EQ(units(chunk), want) << n << " " << tail;
                        EXPECT_EQ(strict.remainingChars, 0);
                    } else if (other.bytes.size() == 2) {
                        // the cut sequence waits for the next chunk
                        EXPECT_EQ(units(chunk), std::vector<int>(size_t(n), 'a')) << n;
                        EXPECT_EQ(strict.remainingChars, 2);
                    }
                    if (other.valid) {
                        EXPECT_EQ(units(c->toUnicode(CkuvByteArray(text.data(), size))), want) << n << " " << tail;
                        CkuvTextDecoder decoder(c);
                        EXPECT_EQ(units(decoder.toUnicode(text.data(), size)), want) << n << " " << tail;
                    }
                }
            }
        }

        struct Encoded {
            std::vector<kuint16> units;
            std::string bytes; // by the stateless encoder
        };
        const Encoded wide[] = {
            {{0xe9}, "\xc3\xa9"},
            {{0x7ff}, "\xdf\xbf"},
            {{0x800}, "\xe0\xa0\x80"},
            {{0x6e29}, "\xe6\xb8\xa9"},
            {{0xd83d, 0xdd27}, "\xf0\x9f\x94\xa7"},
            {{0xdbff, 0xdfff}, "\xf4\x8f\xbf\xbf"},
            {{0xdbff, 0xde41}, "\xf4\x8f\xb9\x81"}, // the codec keeps it as the byte 0x41
            {{0xd800}, "?"},
            {{0xdc00}, "?"},
        };
        for (int n : lengths) {
            for (const Encoded &other : wide) {
                // (a long tail puts the unit in blocks that the fast run takes whole)
                for (int tail : {0, 1, 9, 40}) {
                    std::vector<kuint16> u(size_t(n), 'a');
                    u.insert(u.end(), other.units.begin(), other.units.end());
                    u.insert(u.end(), size_t(tail), 'b');
                    const CkuvString text = CkuvString::fromUtf16(u.data(), int(u.size()));
                    const std::string want = std::string(size_t(n), 'a') + other.bytes + std::string(size_t(tail), 'b');
                    EXPECT_EQ(bytes(text.toUtf8()), want) << n << " " << tail;
                    const bool lone = other.bytes == "?";
                    const bool loneLast = lone && tail == 0;
                    // The codec: a lone high surrogate takes the unit behind it along.
                    std::string codecWant = lone && other.units[0] == 0xd800 && tail
                                                ? std::string(size_t(n), 'a') + "?" + std::string(size_t(tail - 1), 'b')
                                                : want;
                    if (other.units.size() == 2 && other.units[1] == 0xde41)
                        codecWant = std::string(size_t(n), 'a') + "A" + std::string(size_t(tail), 'b');
                    if (!(loneLast && other.units[0] == 0xd800)) {
                        EXPECT_EQ(bytes(c->fromUnicode(text)), codecWant) << n << " " << tail;
                        CkuvTextEncoder encoder(c);
                        EXPECT_EQ(bytes(encoder.fromUnicode(text)), "\xef\xbb\xbf" + codecWant) << n << " " << tail;
                    }
                    State state;
                    const CkuvByteArray chunk = CkuvUtf8::convertFromUnicode(text.unicode(), text.size(), &state);
                    if (loneLast) {
                        // the lone surrogate at the end waits for its pair
                        EXPECT_EQ(bytes(chunk), "\xef\xbb\xbf" + std::string(size_t(n), 'a')) << n;
                        EXPECT_EQ(state.remainingChars, 1);
                    } else {
                        EXPECT_EQ(bytes(chunk), "\xef\xbb\xbf" + want) << n << " " << tail;
                        EXPECT_EQ(state.invalidChars, lone ? 1 : 0);
                    }
                }
            }
        }

        // Long mixes: blocks of eight units of every makeup, and their way back.
        std::mt19937 random(52);
        const kuint16 pick[] = {'a', ' ', 0x7f, 0x80, 0xe9, 0x7ff, 0x800, 0x6e29, 0xffff, 0xd83d, 0xde27};
        for (int round = 0; round < 200; ++round) {
            std::vector<kuint16> u;
            const int n = int(random() % 3000);
            const int kinds = 1 + int(random() % 11);
            for (int k = 0; k < n; ++k)
                u.push_back(random() % 3 ? kuint16('a' + k % 26) : pick[random() % unsigned(kinds)]);
            const std::string want = referenceUtf8(u);
            const CkuvString text = CkuvString::fromUtf16(u.data(), int(u.size()));
            ASSERT_EQ(bytes(text.toUtf8()), want) << round;
            ASSERT_EQ(bytes(CkuvUtf8::convertFromUnicode(text.unicode(), text.size())), want) << round;
            if (u.empty() || (u.back() & 0xf800) != 0xd800) {
                State state;
                ASSERT_EQ(bytes(CkuvUtf8::convertFromUnicode(text.unicode(), text.size(), &state)), "\xef\xbb\xbf" + want)
                    << round;
            }
            if (want.find('?') == std::string::npos) {
                ASSERT_EQ(bytes(c->fromUnicode(text)), want) << round;
                ASSERT_EQ(CkuvString::fromUtf8(want.data(), int(want.size())), text) << round;
            }
        }
    });
}

// Blocks of sixteen bytes of ASCII and two-byte characters are decoded
// together; whatever else sits in a block, wherever a block ends, every
// decoder gives what it gives when fed one byte at a time (which never
// fills a block).
TEST(Utf8, DecodingBlocksEqualBytewise)
{
    onEveryPath([&] {
        std::mt19937 random(16);
        const char *const pieces[] = {"a",    "bc",       "\xc3\xa9", "\xc2\x80", "\xdf\xbf", "\xc3",     "\xa9",
                                      "\xc0\x80", "\xc1\xbf", "\xc3\xc3", "\xe6\xb8\xa9", "\xf0\x9f\x94\xa7", "\xff", ("\xc3" "a")};
        CkuvTextCodec *c = codec("UTF-8");
        for (int round = 0; round < 600; ++round) {
            std::string text(size_t(random() % 20), 'x');
            const int count = int(random() % 40);
            const unsigned kinds = 5 + unsigned(round % 10);
            for (int k = 0; k < count; ++k)
                text += random() % 2 ? pieces[random() % 5] : pieces[random() % kinds];
            text += "end";
            const int size = int(text.size());
            CkuvTextDecoder whole(c), bytewise(c);
            CkuvString lenient = whole.toUnicode(text.data(), size), lenientBytes;
            State strict, strictBytes;
            CkuvString exact = CkuvUtf8::convertToUnicode(text.data(), size, &strict), exactBytes;
            for (int k = 0; k < size; ++k) {
                lenientBytes += bytewise.toUnicode(text.data() + k, 1);
                exactBytes += CkuvUtf8::convertToUnicode(text.data() + k, 1, &strictBytes);
            }
            ASSERT_EQ(units(lenient), units(lenientBytes)) << round;
            ASSERT_EQ(units(exact), units(exactBytes)) << round;
            ASSERT_EQ(units(CkuvString::fromUtf8(text.data(), size)), units(exact)) << round;
            ASSERT_EQ(strict.invalidChars, strictBytes.invalidChars) << round;
        }
    });
}

// What the decoders make of a whole input, worked out a byte at a time.
struct Decoded {
    std::vector<int> units;
    int invalid = 0;
    int kept = 0; // bytes (strict) or continuations still due (lenient) at the end
};

void putCodePoint(std::vector<int> &units, kuint32 v)
{
    if (v >= 0x10000) {
        units.push_back(int(0xd800 + ((v - 0x10000) >> 10)));
        units.push_back(int(0xdc00 + ((v - 0x10000) & 0x3ff)));
    } else {
        units.push_back(int(v));
    }
}

// The strict rules by the table of well-formed sequences: a lead's length
// and the range of the byte after it. Each byte of anything else becomes a
// replacement; a stream (stateful) drops a mark that is its first character
// and keeps a well-formed start cut by the end, a single buffer skips a
// leading mark and replaces such a start.
Decoded strictReference(const std::string &s, bool stateful, int replacement)
{
    Decoded d;
    std::size_t i = 0;
    if (!stateful && s.compare(0, 3, "\xef\xbb\xbf") == 0)
        i = 3;
    bool first = true;
    while (i < s.size()) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xbf;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xc2 && c <= 0xdf)
            len = 2;
        else if (c >= 0xe0 && c <= 0xef)
            len = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
        else if (c >= 0xf0 && c <= 0xf4)
            len = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
        std::size_t k = 1;
        while (len && k < len && i + k < s.size()) {
            const unsigned b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf))
                break;
            ++k;
        }
        if (len && k == len) {
            kuint32 v = len == 1 ? c : c & (0x7f >> len);
            for (std::size_t m = 1; m < len; ++m)
                v = (v << 6) | (static_cast<unsigned char>(s[i + m]) & 0x3f);
            if (!(stateful && first && v == 0xfeff))
                putCodePoint(d.units, v);
            i += len;
        } else if (len && stateful && i + k == s.size()) {
            d.kept = int(s.size() - i);
            break;
        } else {
            d.units.push_back(replacement);
            ++d.invalid;
            ++i;
        }
        first = false;
    }
    return d;
}

// The codec's lenient rules: a lead starts a sequence of its length, each
// continuation byte adds to it, and what it ends with is replaced when
// overlong or above U+10FFFF (surrogates pass). A byte that breaks a
// sequence is replaced together with it; stray continuations and leads of
// 0xf8 and above are dropped. A mark goes when it opens a stream, or is
// followed by something in a single buffer.
Decoded lenientReference(const std::string &s, bool stateful)
{
    Decoded d;
    std::size_t i = !stateful && s.size() > 3 && s.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
    bool headerDone = !stateful;
    int need = 0;
    kuint32 uc = 0, min = 0;
    for (; i < s.size(); ++i) {
        const unsigned ch = static_cast<unsigned char>(s[i]);
        if (need) {
            if ((ch & 0xc0) != 0x80) {
                d.units.push_back(0xfffd);
                ++d.invalid;
                need = 0;
            } else if (uc = (uc << 6) | (ch & 0x3f), --need == 0) {
                if (uc < min || uc > 0x10ffff) {
                    d.units.push_back(0xfffd);
                    ++d.invalid;
                } else if (uc != 0xfeff || headerDone) {
                    putCodePoint(d.units, uc);
                }
            }
            headerDone = headerDone || !need;
        } else if (ch < 0x80) {
            d.units.push_back(int(ch));
            headerDone = true;
        } else if (ch < 0xc0 || ch >= 0xf8) {
            headerDone = true;
        } else {
            need = ch >= 0xf0 ? 3 : ch >= 0xe0 ? 2 : 1;
            uc = ch & (0x3f >> need);
            min = need == 3 ? 0x10000 : need == 2 ? 0x800 : 0x80;
        }
    }
    d.kept = need;
    return d;
}

// Every decoder entry point on one input, whole and in random chunks,
// against the byte-at-a-time accounts.
void checkDecoders(const std::string &input, std::mt19937 &random, const std::string &what)
{
    CkuvTextCodec *c = CkuvTextCodec::codecForName("UTF-8");
    const int size = int(input.size());
    // (a block of the exact size, so that the address sanitizer sees a read past it)
    const std::unique_ptr<char[]> bytes(new char[input.size()]);
    std::memcpy(bytes.get(), input.data(), input.size());
    const char *const text = bytes.get();
    const Decoded strict = strictReference(input, false, 0xfffd);
    ASSERT_EQ(units(CkuvString::fromUtf8(text, size)), size ? strict.units : std::vector<int>()) << what;
    ASSERT_EQ(units(CkuvUtf8::convertToUnicode(text, size)), strict.units) << what;
    std::vector<CkuvChar> buffer(std::size_t(size) + 1);
    const CkuvChar *end = CkuvUtf8::convertToUnicode(buffer.data(), text, size);
    ASSERT_EQ(units(CkuvString(buffer.data(), int(end - buffer.data()))), strict.units) << what;
    const Decoded lenient = lenientReference(input, false);
    ASSERT_EQ(units(c->toUnicode(CkuvByteArray::fromRawData(text, size))), lenient.units) << what;

    // streams, cut anywhere: the strict one with either replacement
    std::vector<int> cuts;
    for (int at = 0; at < size; at += 1 + int(random() % (random() % 2 ? 4 : 40)))
        cuts.push_back(at);
    cuts.push_back(size);
    for (const kuint32 flags : {kuint32(0), kuint32(CkuvTextCodec::InvalidToNull)}) {
        const Decoded want = strictReference(input, true, flags ? 0 : 0xfffd);
        State whole(flags), chunked(flags);
        ASSERT_EQ(units(CkuvUtf8::convertToUnicode(text, size, &whole)), want.units) << what;
        ASSERT_EQ(whole.remainingChars, want.kept) << what;
        ASSERT_EQ(whole.invalidChars, want.invalid) << what;
        CkuvString pieces;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
            pieces += CkuvUtf8::convertToUnicode(text + cuts[k], cuts[k + 1] - cuts[k], &chunked);
        ASSERT_EQ(units(pieces), want.units) << what << " chunked";
        ASSERT_EQ(chunked.invalidChars, want.invalid) << what;
    }
    const Decoded stream = lenientReference(input, true);
    CkuvTextDecoder decoder(c);
    ASSERT_EQ(units(decoder.toUnicode(text, size)), stream.units) << what;
    State lenientState;
    CkuvString pieces;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        pieces += c->convertToUnicode(text + cuts[k], cuts[k + 1] - cuts[k], &lenientState);
    ASSERT_EQ(units(pieces), stream.units) << what << " chunked";
    ASSERT_EQ(lenientState.invalidChars, stream.invalid) << what;
    ASSERT_EQ(lenientState.remainingChars, stream.kept) << what;
}

std::string utf8Of(kuint32 v)
{
    std::string s;
    if (v < 0x80) {
        s += char(v);
    } else if (v < 0x800) {
        s += char(0xc0 | (v >> 6));
        s += char(0x80 | (v & 0x3f));
    } else if (v < 0x10000) {
        s += char(0xe0 | (v >> 12));
        s += char(0x80 | ((v >> 6) & 0x3f));
        s += char(0x80 | (v & 0x3f));
    } else {
        s += char(0xf0 | (v >> 18));
        s += char(0x80 | ((v >> 12) & 0x3f));
        s += char(0x80 | ((v >> 6) & 0x3f));
        s += char(0x80 | (v & 0x3f));
    }
    return s;
}

// What the strict rules refuse (or, the mark, treat apart), and sequences
// cut short.
const char *const oddPieces[] = {"\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc2", "\xe6\xb8", "\xf0\x9f\x94", "\xe0\x80\x80",
                                 "\xe0\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80",
                                 "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xff", "\xfe", "\xef\xbb\xbf", "\xc3\xc3",
                                 "\xe6\x41", "\xf0\x9f\x41"};

// One well-formed character: ASCII most often, then two, three and four
// bytes, and the edges of the ranges.
std::string randomCharacter(std::mt19937 &random)
{
    static const kuint32 edges[] = {0x80, 0x7ff, 0x800, 0xd7ff, 0xe000, 0xfeff, 0xfffd, 0xffff, 0x10000, 0x10ffff};
    const unsigned r = random() % 16;
    if (r < 6)
        return std::string(1, char('a' + random() % 26));
    if (r < 9)
        return utf8Of(0x80 + random() % 0x780);
    if (r < 12) {
        const kuint32 v = 0x800 + random() % 0xf800;
        return utf8Of((v & 0xf800) == 0xd800 ? v - 0x800 : v);
    }
    if (r < 14)
        return utf8Of(0x10000 + random() % 0x100000);
    return utf8Of(edges[random() % 10]);
}

// Random mixes of ASCII, well-formed sequences of every length and what the
// rules refuse, wherever they fall in the decoders' blocks and near the end.
TEST(Utf8, DecodersAgreeWithAByteAtATimeAccount)
{
    onEveryPath([&] {
        std::mt19937 random(2026);
        const auto &odd = oddPieces;
        auto character = [&random]() { return randomCharacter(random); };
        auto filler = [&](int count) {
            std::string s;
            while (count-- > 0)
                s += character();
            return s;
        };
        for (int round = 0; round < 1500; ++round) {
            std::string text(std::size_t(random() % 20), 'x');
            const int count = int(random() % (round % 10 ? 40 : 300));
            const unsigned oddShare = random() % 8; // of sixteen
            for (int k = 0; k < count; ++k) {
                if (random() % 16 < oddShare)
                    text += odd[random() % (sizeof odd / sizeof odd[0])];
                else if (random() % 4 == 0)
                    text += std::string(std::size_t(random() % 24), 'y');
                else
                    text += character();
            }
            if (random() % 8 == 0)
                text.insert(0, "\xef\xbb\xbf");
            checkDecoders(text, random, "round " + std::to_string(round));
            if (HasFatalFailure())
                return;
        }
        // each odd piece at every place of the first blocks, between well-formed text
        for (const char *piece : odd) {
            for (int at = 0; at < 40; ++at) {
                const std::string text = filler(at) + piece + filler(int(random() % 40));
                checkDecoders(text, random, std::string("odd at ") + std::to_string(at));
                const std::string ascii = std::string(std::size_t(at), 'q') + piece + std::string(std::size_t(random() % 20), 'r');
                checkDecoders(ascii, random, std::string("odd after ASCII ") + std::to_string(at));
                if (HasFatalFailure())
                    return;
            }
        }
    });
}

// Faults and sequences at every byte of the first two 64-byte windows the
// run for short texts may take whole (the last bytes of a window, a sequence
// across its edge, one cut by the end of a text of 63, 64 or 65 bytes), in
// texts of every length up to two windows.
TEST(Utf8, DecodersAgreeAtEveryPlaceOfAWindow)
{
    onEveryPath([&] {
        std::mt19937 random(64);
        // well-formed text of exactly count bytes
        auto filler = [&random](int count) {
            std::string s;
            while (int(s.size()) < count) {
                const std::string c = randomCharacter(random);
                s += int(s.size() + c.size()) <= count ? c : std::string(1, 'z');
            }
            return s;
        };
        std::vector<std::string> pieces(std::begin(oddPieces), std::end(oddPieces));
        for (const char *whole : {"\xc2\x80", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf0\x9f\x94\xa7",
                                  "\xf4\x8f\xbf\xbf"})
            pieces.push_back(whole);
        for (const std::string &piece : pieces) {
            for (int at = 0; at < 132; ++at) {
                checkDecoders(filler(at) + piece + filler(int(random() % 70)), random, "piece at " + std::to_string(at));
                checkDecoders(filler(at) + piece, random, "piece at the end, at " + std::to_string(at));
                if (HasFatalFailure())
                    return;
            }
            for (const int size : {63, 64, 65, 127})
                checkDecoders(piece + filler(size - int(piece.size())), random, "piece first of " + std::to_string(size));
        }
    });
}

// Every encoder beside a unit-at-a-time account of its rules, on random
// texts thick with surrogates: pairs, pairs of the last high surrogate,
// lone halves, wherever they fall in the blocks the fast run takes whole.
TEST(Utf8, EncodersAgreeWithTheirRulesAroundSurrogates)
{
    onEveryPath([&] {
        const kuint16 pick[] = {'a', 'b', 0xe9, 0x7ff, 0x800, 0x6e29, 0xffff, 0xd83d, 0xde27, 0xdbff, 0xde41, 0xdfff, 0xd800};
        CkuvTextCodec *c = codec("UTF-8");
        // texts of n units, each ASCII with the chance ascii/32, else a pair or
        // one of pick
        auto make = [&pick](std::mt19937 &random, int n, unsigned ascii) {
            std::vector<kuint16> u;
            for (int k = 0; k < n; ++k) {
                const unsigned r = random() % 32;
                if (r < ascii) {
                    u.push_back(kuint16('a' + k % 26));
                } else if (r < ascii + (32 - ascii) * 2 / 5) {
                    u.push_back(0xd83d); // a pair
                    u.push_back(kuint16(0xdc00 + random() % 0x400));
                } else {
                    u.push_back(pick[random() % 13]);
                }
            }
            return u;
        };
        auto check = [&](const std::vector<kuint16> &u, int round) {
            const CkuvString text = CkuvString::fromUtf16(u.data(), int(u.size()));
            ASSERT_EQ(bytes(text.toUtf8()), referenceUtf8(u)) << round;
            State state;
            ASSERT_EQ(bytes(CkuvUtf8::convertFromUnicode(text.unicode(), text.size(), &state)), statefulRules(u)) << round;
            ASSERT_EQ(bytes(c->fromUnicode(text)), codecRules(u)) << round;
            CkuvTextEncoder encoder(c);
            ASSERT_EQ(bytes(encoder.fromUnicode(text)), "\xef\xbb\xbf" + codecRules(u)) << round;
            // (the texts hold no "?": each one is a replacement, a NUL here)
            CkuvTextEncoder nulls(c);
            nulls.converterState().flags = CkuvTextCodec::InvalidToNull;
            std::string withNulls = codecRules(u);
            std::replace(withNulls.begin(), withNulls.end(), '?', '\0');
            ASSERT_EQ(bytes(nulls.fromUnicode(text)), "\xef\xbb\xbf" + withNulls) << round;
            ASSERT_EQ(nulls.converterState().invalidChars, std::count(withNulls.begin(), withNulls.end(), '\0')) << round;
        };
        // Dense texts, and sparse ones: ASCII runs of any length with single
        // other units and pairs anywhere in the blocks the fast runs take.
        std::mt19937 random(63), sparse(64);
        for (int round = 0; round < kuvtest::scaledRuns(3000); ++round) {
            check(make(random, int(random() % (round % 10 == 0 ? 600 : 80)), 12), round);
            check(make(sparse, int(sparse() % (round % 10 == 0 ? 600 : 80)), 29), round);
            if (HasFatalFailure())
                return;
        }
    });
}

// Short texts are encoded straight into a result of two bytes a unit (and
// the extras of a state); three-byte forms beyond what the one-byte ones
// save send the text the long way. On both sides of that bound, whole and
// in chunks that carry a surrogate over, every encoder gives the reference
// bytes, and no result is much more than twice its text.
TEST(Utf8, ShortTextsEncodedInPlaceOrTheLongWay)
{
    onEveryPath([&] {
        CkuvTextCodec *c = codec("UTF-8");
        // (the texts hold no "?": each one in a result is a replacement)
        auto checkAll = [c](const std::vector<kuint16> &u, const std::string &what) {
            const std::string want = referenceUtf8(u), stateful = statefulRules(u), byCodec = codecRules(u);
            bool highWaits = false; // a high surrogate takes the unit behind it along
            for (kuint16 unit : u)
                highWaits = !highWaits && (unit & 0xfc00) == 0xd800;
            const CkuvString text = CkuvString::fromUtf16(u.data(), int(u.size()));
            const CkuvByteArray plain = text.toUtf8();
            ASSERT_EQ(bytes(plain), want) << what;
            EXPECT_LE(plain.capacity(), std::max(2 * int(u.size()), plain.size())) << what;
            EXPECT_LE(plain.size(), plain.capacity()) << what;
            const CkuvByteArray viaCodec = c->fromUnicode(text);
            ASSERT_EQ(bytes(viaCodec), byCodec) << what;
            EXPECT_LE(viaCodec.size(), viaCodec.capacity()) << what;
            // the same in chunks cut anywhere, a pair's halves included
            for (size_t cut = 0; cut <= u.size(); cut += 1 + u.size() / 7) {
                State state;
                CkuvTextEncoder encoder(c);
                const CkuvByteArray a = CkuvUtf8::convertFromUnicode(text.unicode(), int(cut), &state);
                const CkuvByteArray b = CkuvUtf8::convertFromUnicode(text.unicode() + cut, int(u.size() - cut), &state);
                ASSERT_EQ(bytes(a) + bytes(b), stateful) << what << " cut " << cut;
                EXPECT_EQ(state.invalidChars, std::count(stateful.begin(), stateful.end(), '?')) << what << " cut " << cut;
                const CkuvByteArray x = encoder.fromUnicode(text.unicode(), int(cut));
                const CkuvByteArray y = encoder.fromUnicode(text.unicode() + cut, int(u.size() - cut));
                ASSERT_EQ(bytes(x) + bytes(y), "\xef\xbb\xbf" + byCodec) << what << " cut " << cut;
                EXPECT_EQ(encoder.converterState().invalidChars, std::count(byCodec.begin(), byCodec.end(), '?'))
                    << what << " cut " << cut;
                EXPECT_EQ(encoder.converterState().remainingChars, highWaits ? 1 : 0) << what << " cut " << cut;
            }
        };
        // k ASCII units and m three-byte ones fill 2(k + m) bytes exactly when
        // m == k: at, below and above that, the three-byte ones first or last,
        // and with a pair that a chunk may split.
        for (int k : {0, 1, 5, 40, 127}) {
            for (int m : {k - 1, k, k + 1, k + 4}) {
                if (m < 0 || k + m >= 256)
                    continue;
                for (int order = 0; order < 3; ++order) {
                    std::vector<kuint16> u;
                    for (int j = 0; j < k + m; ++j) {
                        const bool three = order == 0 ? j < m : order == 1 ? j >= k : j % 2 == 1 && j / 2 < m;
                        u.push_back(three ? kuint16(0x6e29 + j) : kuint16('a' + j % 26));
                    }
                    if (order == 2 && !u.empty()) {
                        u.insert(u.begin() + std::ptrdiff_t(u.size() / 2), {0xd83d, 0xdd27});
                    }
                    checkAll(u, std::to_string(k) + " ascii " + std::to_string(m) + " three order " + std::to_string(order));
                    if (HasFatalFailure())
                        return;
                }
            }
        }
        // random short texts of every share of three-byte forms
        std::mt19937 random(256);
        // (no pairs of U+10FC00 and above: the codec keeps some of them as one byte)
        const kuint16 pick[] = {'a', 0xe9, 0x7ff, 0x800, 0x6e29, 0xffff, 0xd83d, 0xde27, 0xd800};
        for (int round = 0; round < kuvtest::scaledRuns(1500); ++round) {
            std::vector<kuint16> u;
            const int n = int(random() % 260);
            const unsigned threes = random() % 33;
            for (int j = 0; j < n; ++j) {
                const unsigned r = random() % 32;
                u.push_back(r < threes ? kuint16(0x4e00 + random() % 0x5000) : r % 4 ? kuint16('a' + r) : pick[random() % 9]);
            }
            // lone halves go by each encoder's own rules; keep the pairs whole here
            for (size_t j = 0; j < u.size(); ++j) {
                if ((u[j] & 0xfc00) == 0xd800 && (j + 1 == u.size() || (u[j + 1] & 0xfc00) != 0xdc00))
                    u[j] = 0x20ac;
                else if ((u[j] & 0xfc00) == 0xdc00 && (j == 0 || (u[j - 1] & 0xfc00) != 0xd800))
                    u[j] = 0x20ac;
            }
            checkAll(u, "round " + std::to_string(round));
            if (HasFatalFailure())
                return;
        }
        // Runs of one kind each (ASCII, two bytes, three bytes, pairs, pairs
        // of 0xdbff, lone halves) of any length: every kind of block of the
        // sixteen-unit encoder, blocks cut at a surrogate in any lane, pairs
        // across the ends of blocks, the short last block and, with three-byte
        // runs in any share, the room bound, around every cut of a chunk.
        // n units or a few more, in runs of one kind each; ASCII runs up to
        // asciiRuns long
        auto runsOf = [](std::mt19937 &runs, int n, unsigned kinds, int asciiRuns) {
            std::vector<kuint16> u;
            while (int(u.size()) < n) {
                const unsigned kind = runs() % kinds;
                for (int length = 1 + int(runs() % unsigned(kind ? 20 : asciiRuns)); length > 0; --length) {
                    const kuint16 r = kuint16(runs());
                    switch (kind) {
                    case 0: u.push_back(kuint16('a' + r % 26)); break;
                    case 1: u.push_back(kuint16(0x80 + r % 0x780)); break;
                    case 2: {
                        const kuint16 v = kuint16(0x800 + r % 0xf800);
                        u.push_back((v & 0xf800) == 0xd800 ? kuint16(v ^ 0x4000) : v);
                        break;
                    }
                    case 3: u.insert(u.end(), {kuint16(0xd800 + r % 0x3ff), kuint16(0xdc00 + (r >> 6) % 0x400)}); break;
                    // (not U+10FE3F, which the codec keeps as a "?")
                    case 4: u.insert(u.end(), {0xdbff, kuint16(r % 0x400 == 0x23f ? 0xdc00 : 0xdc00 + r % 0x400)}); break;
                    case 5: u.push_back(kuint16(0xd800 + r % 0x400)); break;
                    default: u.push_back(kuint16(0xdc00 + r % 0x400)); break;
                    }
                }
            }
            return u;
        };
        std::mt19937 runs(16);
        for (int round = 0; round < kuvtest::scaledRuns(1500); ++round) {
            const int n = int(runs() % 200);
            const unsigned kinds = round % 2 ? 7 : 4; // every kind, or none of the surrogates the encoders differ on
            const std::vector<kuint16> u = runsOf(runs, n, kinds, 20);
            checkAll(u, "runs " + std::to_string(round));
            if (HasFatalFailure())
                return;
        }
        // Each lane of the 32-unit blocks and their ends: a pair, one of
        // 0xdbff, a lone half of either kind or a NUL at every unit of texts
        // around one and two blocks long, the other units ASCII, two-byte,
        // three-byte or both of the last kinds in turn (the room rule at the
        // limit).
        for (int n : {31, 32, 33, 63, 64, 65}) {
            for (int fill = 0; fill < 4; ++fill) {
                for (int at = 0; at < n; ++at) {
                    for (const std::vector<kuint16> &what :
                         std::vector<std::vector<kuint16>>{{0xd83d, 0xdd27}, {0xdbff, 0xdc05}, {0xd800}, {0xdfff}, {0}}) {
                        std::vector<kuint16> u;
                        for (int j = 0; j < n; ++j) {
                            const kuint16 three = kuint16(0x6e29 + j), other = fill == 1 ? kuint16(0xe9 + j) : kuint16('a' + j % 26);
                            u.push_back(fill == 2 || (fill == 3 && j % 2) ? three : other);
                        }
                        for (size_t k = 0; k < what.size() && at + k < u.size(); ++k)
                            u[at + k] = what[k];
                        checkAll(u, std::to_string(n) + " units, fill " + std::to_string(fill) + ", " + std::to_string(what[0]) + " at "
                                        + std::to_string(at));
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
        // The same runs in texts of 256 units and more, which take the long
        // way: the eight-unit blocks of the shuffled run, its ASCII blocks of
        // sixteen and the last blocks handed to the plain run, whole and in
        // chunks on either side of the bound.
        std::mt19937 longRuns(256);
        for (int round = 0; round < kuvtest::scaledRuns(150); ++round) {
            const int n = 256 + int(longRuns() % 3000);
            const std::vector<kuint16> u = runsOf(longRuns, n, round % 2 ? 7 : 4, round % 3 ? 20 : 70);
            checkAll(u, "long runs " + std::to_string(round));
            if (HasFatalFailure())
                return;
        }
    });
}

// Texts up to a quarter million units are encoded into a passing buffer of
// the worst case, longer ones into one sized by counting: both sides of that
// bound, with multi-byte characters and a pair split at the chunk's end.
TEST(Utf8, EncodingAroundTheScratchBound)
{
    onEveryPath([&] {
        CkuvTextCodec *c = codec("UTF-8");
        for (int n : {(1 << 18) - 1, 1 << 18, (1 << 18) + 1}) {
            std::vector<kuint16> u;
            const kuint16 pattern[] = {'a', 0xe9, 0x6e29, 0xd83d, 0xdd27, 'b', 0xffff, 0x7ff};
            for (int k = 0; int(u.size()) < n - 1; ++k)
                u.push_back(pattern[k % 8]);
            u.resize(size_t(n - 1));
            u.push_back(0xd83d); // waits for its pair in a chunk
            const CkuvString text = CkuvString::fromUtf16(u.data(), int(u.size()));
            const std::string want = referenceUtf8(u);
            EXPECT_EQ(bytes(text.toUtf8()), want) << n;
            State state;
            const std::string chunk = bytes(CkuvUtf8::convertFromUnicode(text.unicode(), text.size(), &state));
            EXPECT_EQ(chunk, "\xef\xbb\xbf" + want.substr(0, want.size() - 1)) << n;
            EXPECT_EQ(state.remainingChars, 1);
            State codecState;
            EXPECT_EQ(bytes(c->convertFromUnicode(text.unicode(), text.size(), &codecState)), chunk) << n;
            EXPECT_EQ(codecState.remainingChars, 1);
        }
    });
}

TEST(Utf16, MarksAndByteOrder)
{
    const CkuvString a("A");
    EXPECT_EQ(codec("UTF-16")->fromUnicode(a), CkuvByteArray("\xff\xfe" "A\0", 4));
    EXPECT_EQ(codec("UTF-16BE")->fromUnicode(a), CkuvByteArray("\xfe\xff\0A", 4));
    EXPECT_EQ(codec("UTF-16LE")->fromUnicode(a), CkuvByteArray("\xff\xfe" "A\0", 4));
    State st;
    codec("UTF-16BE")->convertFromUnicode(a.unicode(), 1, &st);
    EXPECT_EQ(codec("UTF-16BE")->convertFromUnicode(a.unicode(), 1, &st), CkuvByteArray("\0A", 2));

    CkuvTextCodec *u16 = codec("UTF-16");
    EXPECT_EQ(units(u16->toUnicode(CkuvByteArray("\xfe\xff\0A", 4))), std::vector<int>{'A'});
    EXPECT_EQ(units(u16->toUnicode(CkuvByteArray("\xff\xfe" "A\0", 4))), std::vector<int>{'A'});
    EXPECT_EQ(units(u16->toUnicode(CkuvByteArray("A\0", 2))), std::vector<int>{'A'});
    EXPECT_EQ(units(codec("UTF-16BE")->toUnicode(CkuvByteArray("\xfe\xff\0A", 4))),
              (std::vector<int>{0xfeff, 'A'}));
    EXPECT_EQ(units(CkuvUtf16::convertToUnicode("\xfe\xff\0A", 4, nullptr, BigEndianness)), std::vector<int>{'A'});
}

TEST(Utf16, OddBytesCarryOver)
{
    CkuvTextCodec *u16 = codec("UTF-16");
    const CkuvByteArray data("\xfe\xff\0A\0B\x20\xac", 8);
    for (int split = 0; split <= data.size(); ++split) {
        State state;
        CkuvString s = u16->convertToUnicode(data.constData(), split, &state);
        s += u16->convertToUnicode(data.constData() + split, data.size() - split, &state);
        EXPECT_EQ(units(s), (std::vector<int>{'A', 'B', 0x20ac})) << split;
        EXPECT_EQ(state.remainingChars, 0);
    }
    State odd;
    u16->convertToUnicode("\xff\xfe" "A", 3, &odd);
    EXPECT_EQ(odd.remainingChars, 1);
}

TEST(Codec, CodecForCStringsConvertsToAscii)
{
    const CkuvChar e(0xe9);
    EXPECT_EQ(bytes(CkuvString(e).toAscii()), "\xe9");
    CkuvString::codecForCStrings = codec("UTF-8");
    EXPECT_EQ(bytes(CkuvString(e).toAscii()), "\xc3\xa9");
    CkuvString::codecForCStrings = nullptr;
}

TEST(Codec, DecoderAndEncoderObjects)
{
    CkuvTextDecoder *dec = codec("UTF-8")->makeDecoder();
    CkuvString s = dec->toUnicode("\xe2", 1);
    s += dec->toUnicode(CkuvByteArray("\x82\xac"));
    EXPECT_EQ(units(s), std::vector<int>{0x20ac});
    delete dec;
    CkuvTextEncoder *enc = codec("UTF-16LE")->makeEncoder();
    EXPECT_EQ(enc->fromUnicode(CkuvString("A")).size(), 4);
    EXPECT_EQ(enc->fromUnicode(CkuvString("A")).size(), 2);
    delete enc;
}

} // namespace
