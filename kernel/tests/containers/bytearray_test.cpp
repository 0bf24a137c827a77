/*
 * Pins down the edge cases of a byte array (null against empty, positions outside the text,
 * embedded zero bytes, inserting an array into itself) and of two matchers that search for a
 * preset pattern in text and in bytes. The tests do not depend on each other; many turn the result
 * into a std::string first, so that a mismatch is readable.
 */
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvbytearraymatcher.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstringmatcher.h"

#include "kuvtestsupport.h"

#include <climits>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Null gets its own text, so a null result cannot pass where an empty one is expected.
std::string str(const CkuvByteArray &b) { return b.isNull() ? "<null>" : b.toStdString(); }

TEST(ByteArray, Construction)
{
    EXPECT_TRUE(CkuvByteArray(0, 'x').isNull());
    EXPECT_FALSE(CkuvByteArray("abc", 0).isNull());
    EXPECT_TRUE(CkuvByteArray("abc", 0).isEmpty());
    EXPECT_TRUE(CkuvByteArray(static_cast<const char *>(nullptr)).isNull());
    EXPECT_FALSE(CkuvByteArray("").isNull());
    CkuvByteArray a;
    // In either byte order the first byte of this value is 0, so an append that stopped at a zero
    // byte would add nothing.
    const int value = 0x00010000;
    a.append(reinterpret_cast<const char *>(&value), 4);
    EXPECT_EQ(a.size(), 4);
    CkuvByteArray empty("");
    const CkuvByteArray other("xyz");
    // Appending to an empty array takes over the other's data instead of copying the bytes.
    empty.append(other);
    EXPECT_TRUE(empty.isSharedWith(other));
    a = "short";
    EXPECT_EQ(str(a), "short");
}

TEST(ByteArray, AtOutsideEndsInAssertion)
{
    const CkuvByteArray a("abc");
    KUV_EXPECT_DEATH_OUT(a.at(3), "i >= 0 && i < size\\(\\).*kuvbytearray.h");
}

TEST(ByteArray, Extraction)
{
    EXPECT_TRUE(CkuvByteArray("").mid(0).isNull());
    EXPECT_TRUE(CkuvByteArray("abc").left(-1).isEmpty());
    EXPECT_EQ(str(CkuvByteArray("abc").right(3)), "abc");
    // The range covers positions -2 to 0, and what lies before the start is cut off, which leaves
    // one byte.
    EXPECT_EQ(str(CkuvByteArray("abcdef").mid(-2, 3)), "a");
    // Position plus length would overflow an int here, so the length has to be limited without
    // forming that sum.
    EXPECT_EQ(str(CkuvByteArray("abcdef").mid(2, INT_MAX)), "cdef");
    EXPECT_EQ(str(CkuvByteArray("abcdef").mid(INT_MIN + 1)), "abcdef");
    CkuvList<CkuvByteArray> parts = CkuvByteArray("a,,b").split(',');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(str(parts.at(1)), "");
    // A trailing separator still yields a last part, but a null one, while the empty part between
    // two separators above is not null.
    parts = CkuvByteArray("a,").split(',');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts.at(1).isNull());
    EXPECT_EQ(str(CkuvByteArray("  a \t b\n").simplified()), "a b");
    EXPECT_EQ(str(CkuvByteArray("  a  ").trimmed()), "a");
    EXPECT_EQ(str(CkuvByteArray("ab").leftJustified(4, '.')), "ab..");
    EXPECT_EQ(str(CkuvByteArray("ab").rightJustified(4, '.')), "..ab");
    EXPECT_EQ(str(CkuvByteArray("aB\xc9").toLower()), "ab\xe9");
    // Case follows Latin-1: 0xe9 becomes 0xc9, but 0xb5 and 0xff have no capital in that set and
    // stay.
    EXPECT_EQ(str(CkuvByteArray("ab\xe9\xb5\xff").toUpper()), "AB\xc9\xb5\xff");
}

TEST(ByteArray, Search)
{
    const CkuvByteArray hello("hello");
    EXPECT_EQ(hello.indexOf(CkuvByteArray("lo"), -10), 3);
    // A start past the end finds nothing when searching for an array, while the search for a
    // single char below begins at the last byte.
    EXPECT_EQ(hello.lastIndexOf(CkuvByteArray("l"), 99), -1);
    EXPECT_EQ(hello.lastIndexOf('l', 99), 3);
    EXPECT_EQ(hello.lastIndexOf(CkuvByteArray("ll")), 2);
    EXPECT_EQ(hello.indexOf('o', INT_MAX), -1);
    const CkuvByteArray text("xa\0cx", 5);
    // The pattern differs from the text only after the zero byte; a comparison that ended at the
    // zero would report 1.
    EXPECT_EQ(text.indexOf(CkuvByteArray("a\0b", 3)), -1);
    EXPECT_EQ(text.indexOf(CkuvByteArray("a\0c", 3)), 1);
    // Overlapping matches count, here at 0 and 1. In the same way, 600 times 'a' below holds 600 -
    // 6 + 1 = 595 runs of six.
    EXPECT_EQ(CkuvByteArray("aaa").count(CkuvByteArray("aa")), 2);
    EXPECT_EQ(CkuvByteArray("a,b,c").count(','), 2);
    CkuvByteArray big(600, 'a');
    big.append("needle");
    EXPECT_EQ(big.indexOf(CkuvByteArray("needle")), 600);
    EXPECT_EQ(big.count(CkuvByteArray("aaaaaa")), 595);
    EXPECT_TRUE(hello.startsWith("he"));
    EXPECT_TRUE(hello.endsWith(CkuvByteArray("")));
    EXPECT_FALSE(CkuvByteArray().startsWith('h'));
}

TEST(ByteArray, EditingTable)
{
    CkuvByteArray a("abc");
    // Inserting past the end fills the gap with spaces: the size is 3 and the position 5, so two
    // are added.
    a.insert(5, "x");
    EXPECT_EQ(str(a), "abc  x");
    a = "abc";
    // The source is the array being changed, so its old content must be what goes in: "a" + "abc"
    // + "bc".
    a.insert(1, a);
    EXPECT_EQ(str(a), "aabcbc");
    a.remove(1, INT_MAX);
    EXPECT_EQ(str(a), "a");
    a = "abc";
    a.prepend("x").append('y');
    EXPECT_EQ(str(a), "xabcy");
    a = "a.b.c";
    a.replace('.', CkuvByteArray("--"));
    EXPECT_EQ(str(a), "a--b--c");
    a.replace(CkuvByteArray("--"), CkuvByteArray(""));
    EXPECT_EQ(str(a), "abc");
    // An empty pattern matches before each byte and once at the end, four places in "abc".
    a.replace(CkuvByteArray(""), CkuvByteArray("|"));
    EXPECT_EQ(str(a), "|a|b|c|");
    std::string longText(5000, 'a'), expected;
    for (int i = 0; i < 5000; ++i)
        expected += "xyz";
    a = longText.c_str();
    a.replace(CkuvByteArray("a"), CkuvByteArray("xyz"));
    EXPECT_EQ(str(a), expected);
}

TEST(ByteArray, Base64)
{
    EXPECT_EQ(str(CkuvByteArray("abc").toBase64()), "YWJj");
    EXPECT_EQ(str(CkuvByteArray("ab").toBase64()), "YWI=");
    EXPECT_EQ(str(CkuvByteArray("a").toBase64()), "YQ==");
    // Decoding skips characters outside the alphabet, such as the space and the newline, and also
    // accepts text without its '=' padding.
    EXPECT_EQ(str(CkuvByteArray::fromBase64("YW Jj\n")), "abc");
    EXPECT_EQ(str(CkuvByteArray::fromBase64("YQ")), "a");
    const CkuvByteArray binary("\0\xff\x10\x80z", 5);
    EXPECT_EQ(CkuvByteArray::fromBase64(binary.toBase64()), binary);
}

TEST(ByteArray, StricmpAndHash)
{
    EXPECT_EQ(kuvStricmp("ABC", "abc"), 0);
    // Null sorts before any text and equals another null.
    EXPECT_EQ(kuvStricmp(nullptr, "x"), -1);
    EXPECT_EQ(kuvStricmp("x", nullptr), 1);
    EXPECT_EQ(kuvStricmp(nullptr, nullptr), 0);
    EXPECT_LT(kuvStricmp("abc", "abd"), 0);
    // The result is ((97 * 16) + 98) * 16 + 99 for the codes of 'a', 'b' and 'c'.
    EXPECT_EQ(kuvHash(CkuvByteArray("abc")), 26499u);
    EXPECT_EQ(kuvHash(CkuvByteArray()), 0u);
}

TEST(Matcher, StringMatcher)
{
    CkuvStringMatcher empty(CkuvString(""));
    const CkuvString text("abc");
    // An empty pattern matches at the start position itself, up to and including the text's size;
    // a negative start counts as 0.
    EXPECT_EQ(empty.indexIn(text, 3), 3);
    EXPECT_EQ(empty.indexIn(text, 4), -1);
    EXPECT_EQ(empty.indexIn(text, -5), 0);
    CkuvStringMatcher m(CkuvString("ABC"), CkuvString::CaseInsensitive);
    EXPECT_EQ(m.indexIn(CkuvString("xxabcxx")), 2);
    // The switch has to work in both directions on the same matcher, so the pattern's own case
    // must not be lost.
    m.setCaseSensitivity(CkuvString::CaseSensitive);
    EXPECT_EQ(m.indexIn(CkuvString("xxabcxx")), -1);
    m.setCaseSensitivity(CkuvString::CaseInsensitive);
    EXPECT_EQ(m.indexIn(CkuvString("xxabcxx")), 2);
    // U+0041 and U+0141 share a table entry; the search stays exact.
    const CkuvChar units[] = {0x141, 'A', 0x141, 'A'};
    // The pattern is 'A', 0x141. Comparing low bytes alone would match at 0, where the text has
    // 0x141, 'A'; the true match is at 1.
    CkuvStringMatcher shared(CkuvString(units + 1, 2));
    EXPECT_EQ(shared.indexIn(CkuvString(units, 4)), 1);
    EXPECT_EQ(CkuvStringMatcher(CkuvString("toolong")).indexIn(CkuvString("short")), -1);
    CkuvStringMatcher copy = m;
    EXPECT_EQ(copy.indexIn(CkuvString("ABC")), 0);
}

TEST(Matcher, ByteArrayMatcher)
{
    CkuvByteArrayMatcher m(CkuvByteArray("needle"));
    EXPECT_EQ(m.indexIn(CkuvByteArray("haystack with a needle in it")), 16);
    EXPECT_EQ(m.indexIn(CkuvByteArray("haystack with a needle in it"), 17), -1);
    EXPECT_EQ(CkuvByteArrayMatcher(CkuvByteArray("")).indexIn(CkuvByteArray("ab"), 2), 2);
}

} // namespace
