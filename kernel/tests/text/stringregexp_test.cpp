// String and string-list operations that take a regular expression.

#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/tests/kuvtexttestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;

namespace {

using kuvtest::s;
using kuvtest::str;

// Turns the list into plain std::string values, so a mismatch can be compared with a vector
// literal and printed in full.
std::vector<std::string> strs(const CkuvStringList &l)
{
    std::vector<std::string> r;
    for (int i = 0; i < l.size(); ++i)
        r.push_back(str(l.at(i)));
    return r;
}

CkuvStringList list(std::initializer_list<const char *> items)
{
    CkuvStringList l;
    for (const char *i : items)
        l.append(s(i));
    return l;
}

} // namespace

TEST(StringRegExp, SearchAndCount)
{
    CkuvString text = s("one 22 three 4444");
    CkuvRegExp digits(s("\\d+"));
    EXPECT_EQ(text.indexOf(digits), 4);
    // Offset 6 is just past "22", which fills positions 4 and 5, so the search goes on to "4444"
    // at 13.
    EXPECT_EQ(text.indexOf(digits, 6), 13);
    // The backward search tries start positions from the end, so the last digit alone matches at
    // 16; it does not widen to the start of the run at 13.
    EXPECT_EQ(text.lastIndexOf(digits), 16);
    EXPECT_TRUE(text.contains(digits));
    // Overlapping matches count.
    EXPECT_EQ(s("aaaa").count(CkuvRegExp(s("aa"))), 3);
    // The two hits start at 1 and 3 and share the "a" at 3.
    EXPECT_EQ(s("banana").count(CkuvRegExp(s("ana"))), 2);
    EXPECT_EQ(s("").count(digits), 0);
}

TEST(StringRegExp, Replace)
{
    struct Case { const char *subject; const char *pattern; const char *after; const char *result; };
    // An empty match is replaced at every position, the end included, so three characters get four
    // dashes. "^a" holds at the real start only and does not match again after a replacement. A
    // reference beyond the captures, such as \9 with one group, stays as written, as does a lone
    // backslash at the end. A "\1" in the subject itself is never expanded.
    const Case cases[] = {
        {"a1b22c333", "\\d+", "#", "a#b#c#"},
        {"hello world", "(\\w+) (\\w+)", "\\2 \\1", "world hello"},
        {"2024-05-17", "(\\d+)-(\\d+)-(\\d+)", "\\3.\\2.\\1", "17.05.2024"},
        {"abc", "", "-", "-a-b-c-"},
        {"abc", "x*", "-", "-a-b-c-"},
        {"aaa", "^a", "b", "baa"},
        {"axbxc", "x", "", "abc"},
        {"tab\\1", "(b)", "[\\1]", "ta[b]\\1"},
        {"12", "(\\d)", "\\9\\", "\\9\\\\9\\"},
        {"", "", "x", "x"},
        {"", "a", "x", ""},
        {"a.b.c", "\\.", "::", "a::b::c"},
    };
    for (const Case &c : cases) {
        CkuvString subject = s(c.subject);
        subject.replace(CkuvRegExp(s(c.pattern)), s(c.after));
        EXPECT_EQ(str(subject), c.result) << c.subject << " / " << c.pattern << " / " << c.after;
    }
    // More matches than one pass of the fixed buffer holds.
    std::string many(5000, 'x');
    CkuvString big = s(many.c_str());
    big.replace(CkuvRegExp(s("x")), s("ab"));
    EXPECT_EQ(big.size(), 10000);
    // The size alone would also fit garbled text; counting "ab" checks the content.
    EXPECT_EQ(big.count(CkuvRegExp(s("ab"))), 5000);
    // The original of a shared string stays unchanged.
    CkuvString orig = s("a-b");
    CkuvString copy = orig;
    copy.replace(CkuvRegExp(s("-")), s("+"));
    EXPECT_EQ(str(orig), "a-b");
    EXPECT_EQ(str(copy), "a+b");
}

TEST(StringRegExp, Split)
{
    // The pattern takes the blanks around a comma with it, so the pieces come out trimmed. The two
    // adjacent commas still leave one empty piece.
    CkuvRegExp sep(s("\\s*,\\s*"));
    EXPECT_EQ(strs(s("a , b,c ,,d").split(sep)), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(strs(s("a , b,c ,,d").split(sep, CkuvString::SkipEmptyParts)),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(strs(s(",a,").split(CkuvRegExp(s(",")))), (std::vector<std::string>{"", "a", ""}));
    // The empty pattern matches at 0, 1, 2 and 3: four separators make five pieces, the first and
    // last of them empty.
    EXPECT_EQ(strs(s("abc").split(CkuvRegExp(s("")))), (std::vector<std::string>{"", "a", "b", "c", ""}));
    EXPECT_EQ(strs(s("abc").split(CkuvRegExp(s("")), CkuvString::SkipEmptyParts)),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringRegExp, Section)
{
    CkuvString path = s("/usr//local/bin/tool");
    // A run of slashes is one separator, so the sections 0 to 4 are "", "usr", "local", "bin" and
    // "tool".
    CkuvRegExp slash(s("/+"));
    struct Case { int start; int end; int flags; const char *result; };
    // Negative indexes count from the end, -1 being "tool". Separators inside a range keep their
    // own text, hence "usr//local" once SectionSkipEmpty drops the empty section 0. A range past
    // the last section gives an empty string.
    const Case cases[] = {
        {0, 0, 0, ""},
        {1, 1, 0, "usr"},
        {2, 3, 0, "local/bin"},
        {-1, -1, 0, "tool"},
        {-2, -1, 0, "bin/tool"},
        {1, 1, CkuvString::SectionIncludeLeadingSep, "/usr"},
        {1, 1, CkuvString::SectionIncludeTrailingSep, "usr//"},
        {2, 2, CkuvString::SectionIncludeLeadingSep | CkuvString::SectionIncludeTrailingSep, "//local/"},
        {0, 1, CkuvString::SectionSkipEmpty, "usr//local"},
        {5, 6, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(str(path.section(slash, c.start, c.end, CkuvString::SectionFlags(CkuvString::SectionFlag(c.flags)))),
                  c.result)
            << c.start << ".." << c.end << " flags " << c.flags;
    }
    CkuvString csv = s("aXbxc");
    EXPECT_EQ(str(csv.section(CkuvRegExp(s("x")), 1, 1)), "c");
    // The flag overrides the expression's own case sensitivity: now "X" separates too, and section
    // 1 is "b", not "c".
    EXPECT_EQ(str(csv.section(CkuvRegExp(s("x")), 1, 1, CkuvString::SectionCaseInsensitiveSeps)), "b");
}

TEST(StringRegExp, ListOperations)
{
    CkuvStringList l = list({"alpha", "beta1", "gamma", "b2", "beta"});
    CkuvRegExp beta(s("beta\\d*"));
    // Complete matches only: "alphabet" style partial hits are skipped.
    EXPECT_EQ(l.indexOf(beta), 1);
    EXPECT_EQ(l.indexOf(beta, 2), 4);
    EXPECT_EQ(l.indexOf(beta, -1), 4);
    EXPECT_EQ(l.indexOf(beta, 9), -1);
    EXPECT_EQ(l.indexOf(CkuvRegExp(s("alp"))), -1);
    EXPECT_EQ(l.lastIndexOf(beta), 4);
    // Searching backwards from 3 passes "b2" and "gamma" and stops at "beta1". A start past the
    // end, as below, begins at the last item.
    EXPECT_EQ(l.lastIndexOf(beta, 3), 1);
    EXPECT_EQ(l.lastIndexOf(beta, 99), 4);
    EXPECT_EQ(l.lastIndexOf(beta, -10), -1);
    // Unlike indexOf, filter accepts a match anywhere in the item.
    EXPECT_EQ(strs(l.filter(CkuvRegExp(s("\\d")))), (std::vector<std::string>{"beta1", "b2"}));
    // Each item is rewritten in place. In "alpha" the pair "al" becomes "la", while the final "a"
    // has no character after it and stays; "beta" is unchanged for the same reason.
    l.replaceInStrings(CkuvRegExp(s("(a)(\\w)")), s("\\2\\1"));
    EXPECT_EQ(strs(l), (std::vector<std::string>{"lapha", "bet1a", "gmama", "b2", "beta"}));
}
