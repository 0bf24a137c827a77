/*
 * Checks the UTF-16 string class and its string list through their public calls, comparing results
 * with fixed literals. S() builds strings from UTF-8 and items() flattens a list, so that
 * expectations can be written as plain text. PrintTo sits in the strings' own namespace because
 * gtest finds it there by argument lookup. Much of the checking is about state that equality
 * hides: whether a result is null or merely empty, and whether it still shares its block with the
 * source. The tests build their own strings and can run in any order; one of them also reads the
 * reference counts of the shared nulls.
 */
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/text/kuvbytearray.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace Zarvik {
// Readable failure messages.
void PrintTo(const CkuvString &s, std::ostream *os)
{
    *os << (s.isNull() ? "<null>" : "\"" + s.toStdString() + "\"");
}
} // namespace Zarvik

namespace {

CkuvString S(const char *utf8) { return CkuvString::fromUtf8(utf8); }

// Null items become "<null>" here because a null and an empty string compare equal; comparing the
// strings directly would not tell the two apart.
std::vector<std::string> items(const CkuvStringList &l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.size(); ++i)
        out.push_back(l.at(i).isNull() ? "<null>" : l.at(i).toStdString());
    return out;
}

// Null means no value and empty means a value of length zero. A valid pointer with length 0 gives
// an empty string, while a null pointer gives a null one whatever length is passed.
TEST(String, NullAndEmptyStates)
{
    const CkuvChar c('x');
    EXPECT_TRUE(CkuvString().isNull());
    EXPECT_TRUE(CkuvString(&c, 0).isEmpty());
    EXPECT_FALSE(CkuvString(&c, 0).isNull());
    EXPECT_TRUE(CkuvString(static_cast<const CkuvChar *>(nullptr), 5).isNull());
    // A length of -1 means up to the terminator, so this is a real text of zero characters and not
    // null.
    EXPECT_FALSE(CkuvString::fromLatin1("", -1).isNull());
    EXPECT_TRUE(CkuvString::fromLatin1(nullptr).isNull());
    EXPECT_TRUE(CkuvString(static_cast<const char *>(nullptr)).isNull());
    EXPECT_TRUE(CkuvString(CkuvString::null).isNull());
    EXPECT_EQ(CkuvString(), CkuvString(&c, 0)); // a null and an empty string compare equal
    CkuvString s("abc");
    // Shrinking to zero keeps the string non-null; only clear() takes it back to null.
    s.resize(0);
    EXPECT_FALSE(s.isNull());
    s.clear();
    EXPECT_TRUE(s.isNull());
}

// The nulls are shared by every thread without a count: making, copying,
// moving and dropping them leaves their blocks as they were, and a change
// to a null never writes through to another.
TEST(String, NullsAreSharedWithoutACountAndNeverWrittenThrough)
{
    // Each thread churns through nulls and keeps copies made on it: while
    // both threads hold theirs, a counted null would show them.
    struct Held {
        std::vector<CkuvString> strings;
        std::vector<CkuvByteArray> bytes;
    };
    // Every 20th round keeps one copy of each kind, so a thread ends up holding 1000 null strings
    // and 1000 null byte arrays.
    auto churn = [](Held *held) {
        for (int i = 0; i < 20000; ++i) {
            CkuvString s;
            CkuvString t(s);
            CkuvString u(std::move(t));
            u = s;
            CkuvByteArray b;
            CkuvByteArray c(b);
            c = CkuvByteArray();
            if (i % 20 == 0) {
                held->strings.push_back(u);
                held->bytes.push_back(c);
            }
        }
    };
    Held mine, others;
    std::thread other(churn, &others);
    churn(&mine);
    // The join must come before the counts are read and before others is touched, since the second
    // thread writes to it until then.
    other.join();
    EXPECT_EQ(CkuvString::shared_null.ref.load(), CkuvRefCount::Static);
    EXPECT_EQ(CkuvByteArray::shared_null.ref.load(), CkuvRefCount::Static);
    // Dropping the held copies checks the other direction: releasing a null must not lower the
    // marker value either.
    mine = Held();
    others = Held();
    EXPECT_EQ(CkuvString::shared_null.ref.load(), CkuvRefCount::Static);
    EXPECT_EQ(CkuvByteArray::shared_null.ref.load(), CkuvRefCount::Static);

    CkuvString s;
    // A null never counts as detached, so the append below has to allocate a block of its own
    // instead of writing into the shared one.
    EXPECT_FALSE(s.isDetached());
    s.append(CkuvChar('x'));
    CkuvByteArray b;
    b.append('y');
    EXPECT_EQ(s.toStdString(), "x");
    EXPECT_EQ(b.size(), 1);
    EXPECT_TRUE(CkuvString().isNull());
    EXPECT_EQ(CkuvString().size(), 0);
    EXPECT_TRUE(CkuvByteArray().isNull());
    EXPECT_EQ(CkuvByteArray().size(), 0);
}

// Covers how bytes become units: Latin-1 maps each byte to one unit, while the plain char
// constructor decodes UTF-8, so the two bytes C3 A9 give the single unit 0xE9.
TEST(String, EightBitConstruction)
{
    EXPECT_EQ(CkuvString::fromLatin1("\xe9").at(0).unicode(), 0xe9);
    EXPECT_EQ(CkuvString::fromLocal8Bit("\xe9").at(0).unicode(), 0xe9);
    const CkuvString e("\xc3\xa9");
    // An assertion that ends the test, because at(0) below needs a character to read.
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e.at(0).unicode(), 0xe9);
    // An explicit length keeps embedded zeros, whereas the UTF-16 array below is read up to its 0
    // and gives two units.
    EXPECT_EQ(CkuvString::fromLatin1("a\0b", 3).size(), 3);
    const unsigned short u16[] = {0x41, 0x20ac, 0};
    EXPECT_EQ(CkuvString::fromUtf16(u16).size(), 2);
}

TEST(String, ConversionToBytes)
{
    const CkuvString s = S("\xc3\xa9\xe2\x82\xac"); // é€
    // The euro sign has no Latin-1 code and turns into a question mark; the conversion loses it
    // without reporting anything.
    EXPECT_EQ(s.toLatin1(), CkuvByteArray("\xe9?"));
    EXPECT_TRUE(CkuvString("").toLatin1().isNull());
    EXPECT_EQ(s.toUtf8(), CkuvByteArray("\xc3\xa9\xe2\x82\xac"));
    EXPECT_TRUE(CkuvString().toUtf8().isNull());
}

// The name literal is split before "e-" because a hex escape takes all hex digits that follow and
// would swallow the e. Its last character lies outside the 16-bit range, so it is held as a
// surrogate pair that must come back as one four-byte sequence.
TEST(String, StdStringKeepsEveryCharacterAndZeros)
{
    // Names of files and objects: nothing may be lost on the way to std::string.
    const std::string name = "Gr\xc3\xb6\xc3\x9f" "e-\xe2\x82\xac-\xf0\x9f\x98\x80";
    EXPECT_EQ(CkuvString::fromStdString(name).toStdString(), name);
    const CkuvChar withZero[] = {'a', 0, 'b'};
    EXPECT_EQ(CkuvString(withZero, 3).toStdString(), std::string("a\0b", 3));
}

TEST(String, Extraction)
{
    const CkuvString s("abcdef");
    EXPECT_TRUE(CkuvString("").mid(0).isNull());
    // A negative start uses up part of the length: positions -2, -1 and 0 are asked for, and only
    // 0 exists, which leaves "a".
    EXPECT_EQ(s.mid(-2, 3), S("a"));
    EXPECT_EQ(s.mid(2), S("cdef"));
    EXPECT_EQ(s.mid(2, 2), S("cd"));
    // Starting at the very end gives null, while left(0) gives an empty string that is not null.
    EXPECT_TRUE(s.mid(6).isNull());
    EXPECT_TRUE(s.left(0).isEmpty());
    EXPECT_FALSE(s.left(0).isNull());
    // A request that covers the whole text, by a negative or an oversized length, returns the same
    // block without copying.
    EXPECT_TRUE(s.left(-1).isSharedWith(s));
    EXPECT_TRUE(s.right(7).isSharedWith(s));
    EXPECT_EQ(s.right(2), S("ef"));
    EXPECT_EQ(s.leftJustified(8, '*'), S("abcdef**"));
    EXPECT_EQ(s.rightJustified(8, '*'), S("**abcdef"));
    // Without the truncate flag a text longer than the width is returned whole, as the last check
    // shows.
    EXPECT_EQ(s.leftJustified(3, '*', true), S("abc"));
    EXPECT_TRUE(s.leftJustified(3, '*').isSharedWith(s));
}

// Position plus length would exceed the int range in several of these calls, so the limits must be
// clipped without forming that sum.
TEST(String, RangesNearIntMaxDoNotOverflow)
{
    const CkuvString s("abcdef");
    EXPECT_EQ(s.mid(2, INT_MAX), S("cdef"));
    // A length of -1 means up to the end, so even a start far before the text returns all of it.
    EXPECT_EQ(s.mid(INT_MIN + 1, -1), s);
    // The range ends at -INT_MAX + INT_MAX = 0, just before the first character, so nothing is
    // left.
    EXPECT_EQ(s.mid(-INT_MAX, INT_MAX), CkuvString(""));
    EXPECT_EQ(s.mid(1, INT_MAX - 1), S("bcdef"));
    EXPECT_EQ(s.indexOf(S("ab"), INT_MAX), -1);
    CkuvString r = s;
    r.remove(2, INT_MAX);
    EXPECT_EQ(r, S("ab"));
    r = s;
    // Padding up to this position would need a length beyond int, so the insert leaves the string
    // unchanged.
    r.insert(INT_MAX, CkuvChar('x'));
    EXPECT_EQ(r, s);
    r.chop(INT_MAX);
    EXPECT_TRUE(r.isEmpty());
}

TEST(String, EditingAndSharing)
{
    CkuvString a("hello");
    CkuvString b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    // The append gives b its own block first, which is why a keeps its text.
    b.append(CkuvChar('!'));
    EXPECT_EQ(a, S("hello"));
    EXPECT_EQ(b, S("hello!"));

    CkuvString n;
    n.append(a);
    EXPECT_TRUE(n.isSharedWith(a)); // appending to the null string shares

    CkuvString s("abc");
    // Inserting past the end fills the gap with spaces: length 3 and position 5 give two of them
    // before the x.
    s.insert(5, CkuvChar('x'));
    EXPECT_EQ(s, S("abc  x"));
    s = "abc";
    // Negative positions count from the end: 3 - 1 = 2, so the x lands between b and c.
    s.insert(-1, CkuvChar('x'));
    EXPECT_EQ(s, S("abxc"));
    s = "abc";
    // The source pointer lies in the buffer being changed. The units must be read as they were
    // before the tail moves, or the result would not be a + abc + bc.
    s.insert(1, s.unicode(), 3); // units from the string itself
    EXPECT_EQ(s, S("aabcbc"));
    s = "abcdef";
    // Position -2 of six characters is index 4, which removes the e.
    s.remove(-2, 1);
    EXPECT_EQ(s, S("abcdf"));
    // A length beyond the end is clipped, and removing everything leaves an empty string, not a
    // null one.
    s.remove(0, 10);
    EXPECT_TRUE(s.isEmpty() && !s.isNull());
    s = "aXbxc";
    s.remove(CkuvChar('x'), CkuvString::CaseInsensitive);
    EXPECT_EQ(s, S("abc"));
    s = "abab";
    // The replacement is the string itself: units 1 and 2 make way for the old "abab", giving a +
    // abab + b.
    s.replace(1, 2, s);
    EXPECT_EQ(s, S("aababb"));
    s = "abc";
    s.append(s);
    EXPECT_EQ(s, S("abcabc"));
    s.fill('z', 2);
    EXPECT_EQ(s, S("zz"));
}

TEST(String, RawDataIsCopiedOnWrite)
{
    static const CkuvChar text[] = {'a', 'b', 'c'};
    // The string points straight at the caller's array, so that array has to outlive it; being
    // static, it does.
    CkuvString raw = CkuvString::fromRawData(text, 3);
    EXPECT_EQ(raw.unicode(), text);
    raw.append(CkuvChar('d'));
    EXPECT_NE(raw.unicode(), text);
    EXPECT_EQ(raw, S("abcd"));
    EXPECT_EQ(text[2].unicode(), 'c');
    CkuvString raw2 = CkuvString::fromRawData(text, 3);
    // The array has no terminator, so utf16() must move to a copy before index 3 may be read.
    EXPECT_EQ(raw2.utf16()[3], 0); // terminated copy
}

TEST(String, SearchTable)
{
    // One start position serves both directions: index is the answer expected from indexOf and
    // last the one from lastIndexOf.
    struct Case {
        const char *hay, *needle;
        int from;
        CkuvString::CaseSensitivity cs;
        int index, last;
    };
    // A negative start has the length added. In "hello", -10 becomes -5: the forward search then
    // begins at 0, but the backward search finds nothing. A start of -1 becomes 4, and the
    // backward search for "LL" steps back to 2, where the match fits.
    const Case cases[] = {
        {"hello", "lo", -10, CkuvString::CaseSensitive, 3, -1},
        {"hello", "l", 5, CkuvString::CaseSensitive, -1, -1},
        {"hello", "l", 4, CkuvString::CaseSensitive, -1, 3},
        {"hello", "", -1, CkuvString::CaseSensitive, 4, 4},
        {"hello", "LL", 0, CkuvString::CaseSensitive, -1, -1},
        {"hello", "LL", 0, CkuvString::CaseInsensitive, 2, -1},
        {"hello", "LL", -1, CkuvString::CaseInsensitive, -1, 2},
        {"abcabc", "bc", 2, CkuvString::CaseSensitive, 4, 1},
        {"", "a", 0, CkuvString::CaseSensitive, -1, -1},
    };
    for (const Case &c : cases) {
        const CkuvString h = S(c.hay), n = S(c.needle);
        EXPECT_EQ(h.indexOf(n, c.from, c.cs), c.index) << c.hay << " / " << c.needle << " from " << c.from;
        EXPECT_EQ(h.lastIndexOf(n, c.from, c.cs), c.last) << c.hay << " / " << c.needle << " from " << c.from;
    }
    // Long texts go through the matcher; the result must not change.
    CkuvString longText(600, CkuvChar('a'));
    longText.append(S("needle"));
    EXPECT_EQ(longText.indexOf(S("needle")), 600);
    EXPECT_EQ(longText.indexOf(S("NEEDLE"), 0, CkuvString::CaseInsensitive), 600);
    // Seven a's end at index 599 at the latest, so the last match starts at 600 - 7 = 593.
    EXPECT_EQ(longText.lastIndexOf(S("aaaaaaa")), 593);
    // Patterns longer than 32 units: the hash has shifted the first units out.
    const CkuvString p = S("0123456789012345678901234567890123456789");
    EXPECT_EQ((S("xx") + p + S("yy")).indexOf(p), 2);
    EXPECT_EQ((S("xx") + p + S("yy")).lastIndexOf(p), 2);
}

TEST(String, CountAndContains)
{
    // Matches may overlap: "aa" is found at 0 and at 1. An empty pattern matches at each position
    // and at the end, giving 3 + 1 = 4.
    EXPECT_EQ(S("aaa").count(S("aa")), 2);
    EXPECT_EQ(S("abc").count(S("")), 4);
    EXPECT_EQ(S("aAa").count(CkuvChar('a'), CkuvString::CaseInsensitive), 3);
    EXPECT_TRUE(S("Hello").contains(S("ELL"), CkuvString::CaseInsensitive));
}

TEST(String, StartsAndEnds)
{
    EXPECT_FALSE(CkuvString("").startsWith(CkuvChar('a')));
    EXPECT_FALSE(CkuvString("").endsWith(CkuvChar('a')));
    // Null and empty are told apart here although they compare equal: a null string starts with
    // null but not with empty, while an empty one does start with null.
    EXPECT_TRUE(CkuvString().startsWith(CkuvString()));
    EXPECT_FALSE(CkuvString().startsWith(CkuvString("")));
    EXPECT_TRUE(CkuvString("").startsWith(CkuvString()));
    EXPECT_TRUE(S("Hello").startsWith(S("hE"), CkuvString::CaseInsensitive));
    EXPECT_FALSE(S("Hello").startsWith(S("hE")));
    EXPECT_TRUE(S("Hello").endsWith(CkuvLatin1String("llo")));
    EXPECT_TRUE(CkuvString().startsWith(CkuvLatin1String(nullptr)));
    EXPECT_TRUE(S("ab").endsWith(CkuvChar('B'), CkuvString::CaseInsensitive));
}

TEST(String, Split)
{
    // Splitting never yields an empty list here: an empty text gives one null part.
    EXPECT_EQ(items(CkuvString("").split(S(","))), std::vector<std::string>{"<null>"});
    EXPECT_EQ(items(S("a,,b").split(S(","), CkuvString::SkipEmptyParts)), (std::vector<std::string>{"a", "b"}));
    // An empty separator matches before each character and at the end, hence the empty first part
    // and the null last one.
    EXPECT_EQ(items(S("abc").split(CkuvString(""))), (std::vector<std::string>{"", "a", "b", "c", "<null>"}));
    EXPECT_EQ(items(S("a,b,").split(CkuvChar(','))), (std::vector<std::string>{"a", "b", "<null>"}));
    EXPECT_EQ(items(S("aXbxc").split(S("x"), CkuvString::KeepEmptyParts, CkuvString::CaseInsensitive)),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(String, Section)
{
    const CkuvString s("a,b,,c");
    // The fields are a, b, an empty one and c. Index 2 is therefore empty, unless empty fields are
    // skipped, which moves c there.
    EXPECT_TRUE(s.section(S(","), 2, 2).isEmpty());
    EXPECT_EQ(s.section(S(","), 2, 2, CkuvString::SectionSkipEmpty), S("c"));
    EXPECT_EQ(S("a,b,c").section(S(","), -1), S("c"));
    EXPECT_EQ(S("a,b,c").section(S(","), -1, -1, CkuvString::SectionIncludeLeadingSep), S(",c"));
    EXPECT_EQ(S("a,b,c").section(S(","), 0, 0, CkuvString::SectionIncludeTrailingSep), S("a,"));
    EXPECT_EQ(S("aXbxc").section(S("x"), 1, 1, CkuvString::SectionCaseInsensitiveSeps), S("b"));
    // The leading slash makes field 0 empty, so usr is field 1.
    EXPECT_EQ(S("/usr/local/bin").section(CkuvChar('/'), 1, 2), S("usr/local"));
}

TEST(String, ReplaceTable)
{
    struct Case {
        const char *text, *before, *after;
        CkuvString::CaseSensitivity cs;
        const char *result;
    };
    // Matches are taken from the left and do not overlap, so "aaa" becomes "ba". An empty pattern
    // inserts at each position and at the end, even in an empty text.
    const Case cases[] = {
        {"abcabc", "b", "X", CkuvString::CaseSensitive, "aXcaXc"},
        {"abcabc", "bc", "", CkuvString::CaseSensitive, "aa"},
        {"abcabc", "B", "xyz", CkuvString::CaseInsensitive, "axyzcaxyzc"},
        {"abc", "", "-", CkuvString::CaseSensitive, "-a-b-c-"},
        {"aaa", "aa", "b", CkuvString::CaseSensitive, "ba"},
        {"", "a", "b", CkuvString::CaseSensitive, ""},
        {"", "", "x", CkuvString::CaseSensitive, "x"},
    };
    for (const Case &c : cases) {
        CkuvString s = S(c.text);
        s.replace(S(c.before), S(c.after), c.cs);
        EXPECT_EQ(s, S(c.result)) << c.text << " " << c.before << " -> " << c.after;
    }
    CkuvString self("ab");
    // The replacement text is the string being changed, so its old value "ab" has to be used for
    // the b: a + ab.
    self.replace(S("b"), self);
    EXPECT_EQ(self, S("aab"));
    CkuvString chars("a.b.c");
    chars.replace(CkuvChar('.'), CkuvChar('/'));
    EXPECT_EQ(chars, S("a/b/c"));
}

// The expected text is built alongside the input, without calling replace. The 6000 matches grow
// by two units each, taking the text from 9000 to 21000 units.
TEST(String, ReplaceInPassesEqualsSimpleDefinition)
{
    std::string text, expected;
    for (int i = 0; i < 9000; ++i) {
        text += (i % 3 == 2) ? "b" : "a";
        expected += (i % 3 == 2) ? "b" : "xyz";
    }
    CkuvString s = S(text.c_str());
    s.replace(S("a"), S("xyz"));
    EXPECT_EQ(s.toStdString(), expected);
}

TEST(String, TrimSimplifyAndCase)
{
    const CkuvString plain("abc");
    // When there is nothing to trim, the result shares the block of the source; toLower below does
    // the same for text already in lower case.
    EXPECT_TRUE(plain.trimmed().isSharedWith(plain));
    EXPECT_EQ(S(" \t abc \n").trimmed(), S("abc"));
    EXPECT_TRUE(S("   ").trimmed().isEmpty());
    EXPECT_EQ(S("  a \t\n b  c ").simplified(), S("a b c"));
    EXPECT_EQ(S("\xc2\xa0x\xe3\x80\x80").trimmed(), S("x")); // U+00A0 and U+3000 are space
    EXPECT_EQ(S("\xc2\x85x").trimmed().size(), 2);           // U+0085 is not
    const CkuvString lower("already lower");
    EXPECT_TRUE(lower.toLower().isSharedWith(lower));
    EXPECT_EQ(S("ABC \xc3\x89").toLower(), S("abc \xc3\xa9"));
    // The sharp s stays as it is: upper-casing does not expand it to two letters.
    EXPECT_EQ(S("abc \xc3\xa9 \xc3\x9f").toUpper(), S("ABC \xc3\x89 \xc3\x9f"));
}

TEST(String, Comparison)
{
    EXPECT_LT(S("abc").compare(S("abd")), 0);
    EXPECT_GT(S("abcd").compare(S("abc")), 0);
    EXPECT_EQ(S("ABC").compare(S("abc"), CkuvString::CaseInsensitive), 0);
    // The order is by code unit and not by alphabet: B is 0x42 and a is 0x61.
    EXPECT_TRUE(S("B") < S("a"));
    EXPECT_TRUE(S("abc") == CkuvLatin1String("abc"));
    EXPECT_TRUE(CkuvString("") == CkuvLatin1String(nullptr));
    EXPECT_TRUE(S("ab") < CkuvLatin1String("abc"));
    EXPECT_FALSE(S("abc") < CkuvLatin1String(""));
    EXPECT_TRUE(S("abc") > CkuvLatin1String("ab"));
    EXPECT_TRUE(S("a") > CkuvLatin1String(nullptr));
    EXPECT_FALSE(S("ab") > CkuvLatin1String("abc"));
    EXPECT_EQ(S("x"), "x");
}

TEST(String, HashOfUnits)
{
    EXPECT_EQ(kuvHash(CkuvString()), 0u);
    // The value equals (97 * 16 + 98) * 16 + 99, from the units of a, b and c in order.
    EXPECT_EQ(kuvHash(S("abc")), 26499u);
}

TEST(String, Properties)
{
    S("abc").updateProperties();
    // S() makes a new string on each call, so these queries must give the right answer without an
    // explicit update beforehand.
    EXPECT_TRUE(S("abc").isSimpleText());
    EXPECT_FALSE(S("abc").isRightToLeft());
    // The first letter decides the direction, so the same two characters in the other order are
    // left-to-right.
    EXPECT_TRUE(S("\xd7\x90x").isRightToLeft()); // Hebrew first
    EXPECT_FALSE(S("x\xd7\x90").isRightToLeft());
    EXPECT_FALSE(S("\xe0\xa4\x95").isSimpleText()); // U+0915
}

TEST(StringList, Operations)
{
    EXPECT_TRUE(CkuvStringList().join(S(",")).isNull());
    EXPECT_EQ(CkuvStringList({S("a")}).join(S(",")), S("a"));
    // An empty item still gets its separators, which keeps the positions of the others.
    EXPECT_EQ(CkuvStringList({S("a"), S(""), S("b")}).join(S(",")), S("a,,b"));
    const CkuvStringList upper({S("ABC")});
    EXPECT_FALSE(upper.contains(S("abc")));
    EXPECT_TRUE(upper.contains(S("abc"), CkuvString::CaseInsensitive));
    // The list's contains() compares whole items and does not look for substrings; filter() below
    // does.
    EXPECT_FALSE(CkuvStringList({S("abc")}).contains(S("ab")));
    CkuvStringList l({S("b"), S("B"), S("a")});
    CkuvStringList copy = l;
    // Sorting follows code units, so B comes before a. The copy taken before shares nothing that
    // the sort may change.
    l.sort();
    EXPECT_EQ(items(l), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(items(copy), (std::vector<std::string>{"b", "B", "a"}));
    EXPECT_EQ(items(CkuvStringList({S("apple"), S("Grape"), S("kiwi")}).filter(S("AP"), CkuvString::CaseInsensitive)),
              (std::vector<std::string>{"apple", "Grape"}));
    CkuvStringList r({S("a-b"), S("c-d")});
    r.replaceInStrings(S("-"), S("+"));
    EXPECT_EQ(items(r), (std::vector<std::string>{"a+b", "c+d"}));
}

} // namespace
