// CkuvRegExp: syntaxes, errors, captures, caret modes, wildcards and escape.

#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/tests/kuvtexttestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

using kuvtest::s;
using kuvtest::str;

TEST(RegExp, EmptyPattern)
{
    CkuvRegExp rx;
    EXPECT_TRUE(rx.isEmpty());
    EXPECT_TRUE(rx.isValid());
    EXPECT_EQ(str(rx.errorString()), "CkuvRegExp: no error occurred\n");
    // An empty pattern matches with length 0 right at the offset, so a search from 2 reports 2 and
    // not 0.
    EXPECT_EQ(rx.indexIn(s("abc"), 2), 2);
    EXPECT_EQ(rx.matchedLength(), 0);
}

TEST(RegExp, ErrorStrings)
{
    struct Case { const char *pattern; const char *error; };
    // Each pattern trips a different check. 1025 is one above the highest count allowed, octal
    // 0400 is 256 and so one above 0377, and the three nested counts of 1024 multiply to more than
    // a billion copies.
    const Case cases[] = {
        {"a{1025}", "CkuvRegExp: bad repetition syntax\n"},
        {"(a", "CkuvRegExp: unexpected end\n"},
        {"a)", "CkuvRegExp: missing left delim\n"},
        {"(?<a)", "CkuvRegExp: bad lookahead syntax\n"},
        {"[\\B]", "CkuvRegExp: bad char class syntax\n"},
        {"\\0400", "CkuvRegExp: invalid octal value\n"},
        {"(a)\\15", "CkuvRegExp: met internal limit\n"},
        {"((a{1024}){1024}){1024}", "CkuvRegExp: met size limit\n"},
    };
    for (const Case &c : cases) {
        CkuvRegExp rx(s(c.pattern));
        EXPECT_FALSE(rx.isValid()) << c.pattern;
        EXPECT_EQ(str(rx.errorString()), c.error) << c.pattern;
        // An invalid pattern finds nothing and reports null captures.
        EXPECT_FALSE(rx.exactMatch(s("a")));
        // After a failed exactMatch the length is that of the part that matched, here 0. A failed
        // search leaves -1 instead, as the LastIndexIn test shows.
        EXPECT_EQ(rx.matchedLength(), 0);
        EXPECT_EQ(rx.indexIn(s("aaa")), -1);
        EXPECT_TRUE(rx.cap(0).isNull());
    }
    CkuvRegExp ok(s("a+"));
    EXPECT_EQ(str(ok.errorString()), "CkuvRegExp: no error occurred\n");
}

TEST(RegExp, CaretModes)
{
    struct Case { const char *pattern; const char *subject; int offset; CkuvRegExp::CaretMode mode; int pos; };
    // CaretAtStart lets ^ match at index 0 only, CaretAtSearchOffset at the given offset, and
    // CaretNever nowhere; so ^b in "ab" from 1 is found only in the second mode. A negative offset
    // counts from the end: -2 in "abb" starts at 3 - 2 = 1, where b is not the last unit, and b$
    // matches at 2. Offset 4 lies past the end of "abc" and finds nothing.
    const Case cases[] = {
        {"^b", "ab", 1, CkuvRegExp::CaretAtStart, -1},
        {"^b", "ab", 1, CkuvRegExp::CaretAtSearchOffset, 1},
        {"^b", "ab", 1, CkuvRegExp::CaretNever, -1},
        {"^a", "ab", 0, CkuvRegExp::CaretAtStart, 0},
        {"^a", "ab", 0, CkuvRegExp::CaretNever, -1},
        {"b$", "abb", -2, CkuvRegExp::CaretAtStart, 2},
        {"x", "abc", 4, CkuvRegExp::CaretAtStart, -1},
    };
    for (const Case &c : cases) {
        CkuvRegExp rx(s(c.pattern));
        EXPECT_EQ(rx.indexIn(s(c.subject), c.offset, c.mode), c.pos) << c.pattern << " mode " << c.mode;
    }
}

TEST(RegExp, MatchLengthsAndExactMatch)
{
    CkuvRegExp plus(s("a+"));
    EXPECT_EQ(plus.indexIn(s("aaa")), 0);
    EXPECT_EQ(plus.matchedLength(), 3);
    // The setter takes effect on an object that has already matched: the next search stops at the
    // shortest match, one a instead of three.
    plus.setMinimal(true);
    EXPECT_EQ(plus.indexIn(s("aaa")), 0);
    EXPECT_EQ(plus.matchedLength(), 1);

    CkuvRegExp ab(s("ab"));
    EXPECT_FALSE(ab.exactMatch(s("abc")));
    // A failed exactMatch still tells how far the pattern got: 2 units of "abc" before the surplus
    // c, and below it 1 unit of "a", which is only the beginning of ab.
    EXPECT_EQ(ab.matchedLength(), 2);
    EXPECT_FALSE(ab.exactMatch(s("a")));
    EXPECT_EQ(ab.matchedLength(), 1);
    EXPECT_TRUE(ab.exactMatch(s("ab")));

    CkuvRegExp ci(s("HeLLo"), CkuvString::CaseInsensitive);
    EXPECT_TRUE(ci.exactMatch(s("hello")));
    EXPECT_EQ(ci.indexIn(s("say HELLO")), 4);
}

TEST(RegExp, CapturesAndBackReferences)
{
    struct Case { const char *pattern; const char *subject; std::vector<std::string> caps; std::vector<int> pos; };
    // Entry 0 of caps and pos is the whole match, and the groups follow. On "aaba" the
    // back-reference fails from 0, because the group must take aa to reach the b and only one a
    // follows it; the match starts at 1 with a single a in the group. A lookahead adds neither
    // length nor an entry, so a(?=b) on "acab" gives just the a at 2.
    const Case cases[] = {
        {"(a+)b\\1", "aabaa", {"aabaa", "aa"}, {0, 0}},
        {"(a+)b\\1", "aaba", {"aba", "a"}, {1, 1}},
        {"(\\d+)\\.(\\d+)", "v 12.50", {"12.50", "12", "50"}, {2, 2, 5}},
        {"(\\w+)@(\\w+)", "to bob@host", {"bob@host", "bob", "host"}, {3, 3, 7}},
        {"a(?=b)", "acab", {"a"}, {2}},
        {"a(?!b)", "abac", {"a"}, {2}},
        {"\\bcat\\b", "a cat", {"cat"}, {2}},
    };
    for (const Case &c : cases) {
        CkuvRegExp rx(s(c.pattern));
        ASSERT_TRUE(rx.isValid()) << c.pattern;
        // The result is not looked at here, because pos(0) in the loop below is compared with the
        // expected start.
        rx.indexIn(s(c.subject));
        CkuvStringList texts = rx.capturedTexts();
        // This check has to be fatal: the loop below indexes c.caps and c.pos up to the size of
        // this list.
        ASSERT_EQ(texts.size(), int(c.caps.size())) << c.pattern;
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(str(texts.at(i)), c.caps[size_t(i)]) << c.pattern << " cap " << i;
            EXPECT_EQ(rx.pos(i), c.pos[size_t(i)]) << c.pattern << " pos " << i;
        }
    }

    // A group that did not take part is empty but not null, at position 0.
    CkuvRegExp alt(s("(a)|b"));
    EXPECT_EQ(alt.indexIn(s("b")), 0);
    EXPECT_EQ(alt.matchedLength(), 1);
    EXPECT_TRUE(alt.cap(1).isEmpty());
    EXPECT_FALSE(alt.cap(1).isNull());
    EXPECT_EQ(alt.pos(1), 0);
    // Group 5 does not exist in the pattern, which shows as a null text and position -1, while
    // group 1 exists and merely took no part.
    EXPECT_TRUE(alt.cap(5).isNull());
    EXPECT_EQ(alt.pos(5), -1);

    // After a failed search: numCaptures + 1 null strings and pos -1.
    CkuvRegExp two(s("(a)(b)"));
    EXPECT_EQ(two.indexIn(s("xyz")), -1);
    CkuvStringList texts = two.capturedTexts();
    // Fixes the size of the list first, so that the loop below cannot pass by running over too few
    // entries.
    ASSERT_EQ(texts.size(), two.numCaptures() + 1);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(texts.at(i).isNull());
    EXPECT_EQ(two.pos(0), -1);

    // \b: "_" is a word unit; "concat" holds no word "cat".
    CkuvRegExp word(s("\\bcat\\b"));
    EXPECT_EQ(word.indexIn(s("concat")), -1);
    EXPECT_EQ(word.indexIn(s("_cat")), -1);
}

// A group read alone (before the whole list is made) is the same text as
// its entry in the list, null and empty ones included.
TEST(RegExp, CapturedTextReadAloneEqualsTheListEntry)
{
    // The subjects give every kind of group: "42" leaves the optional fraction out, (a*)(b) on "b"
    // captures an empty text, and (x)?y on "zz" fails altogether, so its groups are null.
    struct Case {
        const char *pattern, *subject;
    } cases[] = {
        {"[+-]?\\d+(\\.\\d+)?", "-12.5"}, {"[+-]?\\d+(\\.\\d+)?", "42"}, {"(a)|b", "b"},
        {"(a*)(b)", "b"},                      {"(x)?y", "zz"},                    {"(\\d{1,3})\\.(\\d{1,3})", "10.200"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // Two objects with the same pattern are needed. Calling capturedTexts() on the first one
        // would make the list that its cap() calls have to do without.
        CkuvRegExp alone(CkuvString(c.pattern)), listed(CkuvString(c.pattern));
        alone.indexIn(CkuvString(c.subject));
        listed.indexIn(CkuvString(c.subject));
        const CkuvStringList texts = listed.capturedTexts();
        for (int n : {0, 1, 2, -1, 3}) { // the groups first, then outside the list
            SCOPED_TRACE(std::string(c.pattern) + " / " + c.subject + " group " + std::to_string(n));
            const CkuvString one = alone.cap(n), entry = listed.cap(n);
            EXPECT_EQ(one, entry);
            // Null is compared apart from the text, so that a null and an empty string are told
            // apart here whatever operator== makes of them.
            EXPECT_EQ(one.isNull(), entry.isNull());
        }
        EXPECT_EQ(alone.capturedTexts(), texts); // and the list made afterwards
    }
}

// Groups are read after other matches ran on the same compiled pattern (a
// copy shares it): each object still reports the groups of its own match.
TEST(RegExp, CapturesAfterInterleavedMatches)
{
    CkuvRegExp first(s("(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})"));
    CkuvRegExp second(first);
    ASSERT_TRUE(first.exactMatch(s("192.168.100.254")));
    ASSERT_TRUE(second.exactMatch(s("10.0.0.1")));
    EXPECT_EQ(str(first.cap(3)), "100");
    EXPECT_EQ(str(second.cap(1)), "10");
    EXPECT_EQ(first.pos(4), 12);
    ASSERT_EQ(second.indexIn(s("ip 1.22.3.44 x")), 3);
    EXPECT_EQ(str(first.cap(1)), "192");
    EXPECT_EQ(str(second.cap(4)), "44");
    // The match starts at 3 with the single digit 1, and the dot is at 4, so group 2 starts at 5.
    EXPECT_EQ(second.pos(2), 5);

    // A failed exact match keeps the groups of the part that matched.
    CkuvRegExp number(s("([+-]?)(\\d+)(\\.\\d+)?"));
    CkuvRegExp other(number);
    // The pattern gets through -12.5 and stops at the x. That leaves length 5 and the groups "-",
    // "12" and ".5", which must survive the exact match that the copy makes next.
    EXPECT_FALSE(number.exactMatch(s("-12.5x")));
    EXPECT_TRUE(other.exactMatch(s("7")));
    EXPECT_EQ(number.matchedLength(), 5);
    EXPECT_EQ(str(number.cap(2)), "12");
    EXPECT_EQ(str(number.cap(3)), ".5");
    EXPECT_EQ(str(other.cap(2)), "7");
    EXPECT_TRUE(other.cap(3).isEmpty());

    // The last match found from the end, read after another search.
    EXPECT_EQ(number.lastIndexIn(s("1 -23")), 4);
    EXPECT_EQ(other.indexIn(s("+8")), 0);
    // The search from the end tries the last positions first. At 4 the digit 3 already matches
    // alone, so the group holds "3" and not "23".
    EXPECT_EQ(str(number.cap(2)), "3");
    EXPECT_EQ(str(other.cap(1)), "+");
}

TEST(RegExp, LastIndexIn)
{
    CkuvRegExp rx(s("a"));
    // An offset of -1 searches back from the end. From 1 the search meets the X first and goes on
    // to the a at 0, while 4 lies past the three units and finds nothing.
    EXPECT_EQ(rx.lastIndexIn(s("aXa"), -1), 2);
    EXPECT_EQ(rx.lastIndexIn(s("aXa"), 1), 0);
    EXPECT_EQ(rx.lastIndexIn(s("aXa"), 4), -1);
    // The failed search also replaces the earlier match: position and length are both -1
    // afterwards.
    EXPECT_EQ(rx.pos(0), -1);
    EXPECT_EQ(rx.matchedLength(), -1);
}

TEST(RegExp, Wildcards)
{
    struct Case { const char *pattern; const char *subject; bool cs; bool match; };
    // The whole subject has to match. A question mark takes exactly one unit, so a?c refuses "ac".
    // Within a set, a ] in first place and a backslash stand for themselves, and a leading ^
    // negates: in [^a]* on "ba" the set takes the b and the star takes the a. Dots and parentheses
    // have no special meaning.
    const Case cases[] = {
        {"*.TXT", "readme.txt", false, true},
        {"*.TXT", "readme.txt", true, false},
        {"a?c", "abc", true, true},
        {"a?c", "ac", true, false},
        {"[]x]*", "]zz", true, true},
        {"[a\\b]", "\\", true, true},
        {"file(1).log", "file(1).log", true, true},
        {"a.b", "axb", true, false},
        {"[^a]*", "ba", true, true},
    };
    for (const Case &c : cases) {
        CkuvRegExp rx(s(c.pattern), c.cs ? CkuvString::CaseSensitive : CkuvString::CaseInsensitive,
                      CkuvRegExp::WildcardPattern);
        ASSERT_TRUE(rx.isValid()) << c.pattern;
        EXPECT_EQ(rx.exactMatch(s(c.subject)), c.match) << c.pattern << " on " << c.subject;
    }
    // The set is not closed before the pattern ends, which gives the same error text as an
    // unclosed group in a regular expression.
    CkuvRegExp open(s("abc["), CkuvString::CaseSensitive, CkuvRegExp::WildcardPattern);
    EXPECT_FALSE(open.isValid());
    EXPECT_EQ(str(open.errorString()), "CkuvRegExp: unexpected end\n");
}

TEST(RegExp, SettersAndCopies)
{
    CkuvRegExp rx(s("a+"));
    CkuvRegExp copy(rx);
    EXPECT_TRUE(copy == rx);
    // Changing the copy must not reach the original: in "aabb" the copy now finds b+ at 2, while
    // rx still finds a+ at 0.
    copy.setPattern(s("b+"));
    EXPECT_FALSE(copy == rx);
    EXPECT_EQ(copy.indexIn(s("aabb")), 2);
    EXPECT_EQ(rx.indexIn(s("aabb")), 0);

    // Setting the same non-zero syntax again keeps the compiled engine.
    CkuvRegExp wc(s("a*"), CkuvString::CaseSensitive, CkuvRegExp::WildcardPattern);
    wc.setPatternSyntax(CkuvRegExp::WildcardPattern);
    EXPECT_TRUE(wc.exactMatch(s("axyz")));
    // As a wildcard, a* is an a followed by anything; as a regular expression it is a run of a's.
    // The same text "axyz" is therefore accepted before the change and refused after it.
    wc.setPatternSyntax(CkuvRegExp::RegularExpression);
    EXPECT_FALSE(wc.exactMatch(s("axyz")));
    EXPECT_TRUE(wc.exactMatch(s("aaa")));

    CkuvRegExp cs(s("abc"));
    cs.setCaseSensitivity(CkuvString::CaseInsensitive);
    EXPECT_TRUE(cs.exactMatch(s("ABC")));

    // Engines are shared and reused; assignment keeps both usable.
    CkuvRegExp a(s("(x)(y)"));
    CkuvRegExp b;
    b = a;
    // Giving a new pattern to the source of the assignment must leave b with the engine that has
    // two groups.
    a = CkuvRegExp(s("z"));
    EXPECT_EQ(b.numCaptures(), 2);
    EXPECT_EQ(b.indexIn(s("axy")), 1);
    EXPECT_EQ(str(b.cap(2)), "y");
}

// A setter after a match leaves that match's groups readable, though the
// engine that found them is gone (or would now find others).
TEST(RegExp, LastMatchOutlivesSetters)
{
    struct Case {
        const char *name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // so convert to it.
        void (*set)(CkuvRegExp &);
    };
    // Some of these changes would give another result if the new settings were used for the old
    // match: (x)(y) finds nothing in "abbc", and a minimal search would take one b where the match
    // took two.
    const Case cases[] = {
        {"case", [](CkuvRegExp &rx) { rx.setCaseSensitivity(CkuvString::CaseInsensitive); }},
        {"pattern", [](CkuvRegExp &rx) { rx.setPattern(s("(x)(y)")); }},
        {"syntax", [](CkuvRegExp &rx) { rx.setPatternSyntax(CkuvRegExp::WildcardPattern); }},
        {"minimal", [](CkuvRegExp &rx) { rx.setMinimal(true); }},
    };
    // With a copy's match in between, the shared engine no longer keeps the
    // groups and they are found by running again.
    for (const Case &c : cases) {
        for (bool interleaved : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interleaved ? ", engine used meanwhile" : ""));
            CkuvRegExp rx(s("(b+)"));
            CkuvRegExp copy(rx);
            ASSERT_EQ(rx.indexIn(s("abbc")), 1);
            // The copy's match differs from that of rx in both numbers, position 0 and length 7
            // against 1 and 2, so groups taken over from it by mistake would show.
            if (interleaved) {
                ASSERT_EQ(copy.indexIn(s("bbbbbbb")), 0);
            }
            // No group of rx has been read so far, so its captures are asked for the first time
            // after the setter has run.
            c.set(rx);
            EXPECT_EQ(rx.pos(1), 1);
            EXPECT_EQ(str(rx.cap(1)), "bb");
            EXPECT_EQ(rx.capturedTexts(), CkuvStringList() << s("bb") << s("bb"));
        }
    }
}

TEST(RegExp, Escape)
{
    struct Case { const char *text; const char *escaped; };
    // In the second case each of the 14 special units gets one backslash of its own, the backslash
    // included, which makes 28 units. Blanks, digits and the hyphen stay as they are.
    const Case cases[] = {
        {"a.b(c)", "a\\.b\\(c\\)"},
        {"$()*+.?[\\]^{|}", "\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
        {"plain 42-x", "plain 42-x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(CkuvRegExp::escape(s(c.text))), c.escaped) << c.text;
    const kuint16 units[] = {0x00E9, 0x4E2D, '.'};
    CkuvString wide = CkuvString::fromUtf16(units, 3);
    CkuvString esc = CkuvRegExp::escape(wide);
    // Only the dot gets a backslash, so three units become four; the two units outside ASCII pass
    // unchanged.
    ASSERT_EQ(esc.size(), 4);
    EXPECT_EQ(esc.at(0).unicode(), 0x00E9);
    EXPECT_EQ(esc.at(1).unicode(), 0x4E2D);
    // An escaped text matches itself literally.
    CkuvRegExp lit(CkuvRegExp::escape(s("1+1=(2)")));
    EXPECT_TRUE(lit.exactMatch(s("1+1=(2)")));
}

TEST(RegExp, UnicodeClasses)
{
    const kuint16 digits[] = {0x0661, 0x0662};  // Arabic-Indic digits
    CkuvRegExp d(s("^\\d+$"));
    EXPECT_TRUE(d.exactMatch(CkuvString::fromUtf16(digits, 2)));
    // A Latin letter with a diaeresis, a Cyrillic letter and the underscore all count as word
    // units.
    const kuint16 word[] = {0x00C4, 0x0436, '_'};
    CkuvRegExp w(s("\\w+"));
    EXPECT_TRUE(w.exactMatch(CkuvString::fromUtf16(word, 3)));
    // The two pairs differ only in case and lie outside ASCII, so the match needs case folding for
    // Latin and Cyrillic letters.
    const kuint16 upper[] = {0x00C4, 0x0416};
    const kuint16 lower[] = {0x00E4, 0x0436};
    CkuvRegExp ci(CkuvString::fromUtf16(upper, 2), CkuvString::CaseInsensitive);
    EXPECT_TRUE(ci.exactMatch(CkuvString::fromUtf16(lower, 2)));
    // The ideographic space, the no-break space and the tab, which \s has to take in one run.
    const kuint16 space[] = {0x3000, 0x00A0, '\t'};
    CkuvRegExp sp(s("\\s+"));
    EXPECT_TRUE(sp.exactMatch(CkuvString::fromUtf16(space, 3)));
}

// Copies are used by one thread at a time, but the engine cache is shared by
// all threads: engines released on one thread are taken on another.
TEST(RegExp, EngineCacheAcrossThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures(0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // counter can be captured by reference, since all threads are joined before it goes out of
        // scope.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 300; ++i) {
                // The parity of i chooses the pattern and (i + t) % 3 the case flag, so the
                // threads are out of step: in round 0, thread 0 asks for the case-insensitive
                // engine and thread 1 for the case-sensitive one.
                CkuvRegExp rx(s(i % 2 ? "(\\d+)-(\\d+)" : "[a-z]+"), (i + t) % 3 ? CkuvString::CaseSensitive
                                                                                   : CkuvString::CaseInsensitive);
                // Both objects end with the round, so every thread gives up its engines and asks
                // for new ones 300 times.
                CkuvRegExp copy = rx;
                if (i % 2) {
                    if (copy.indexIn(s("x 12-34")) != 2 || str(copy.cap(2)) != "34")
                        ++failures;
                } else if (!copy.exactMatch(s("abc"))) {
                    ++failures;
                }
            }
        });
    }
    // Joining comes before the counter is read, so the sum is complete. It is also required by
    // std::thread, whose destructor ends the program if the thread is still joinable.
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
