// The automaton compiler and matcher on raw UTF-16 units.

#include "kernel/text/kuvregexp_p.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;

namespace {

// Widens each byte to one unit without decoding, so "\xe9" becomes 0x00E9. The loop variable is
// unsigned because a signed char above 0x7F would be sign-extended, to 0xFFE9 in this case.
CkuvRegExpText u(const std::string &s)
{
    CkuvRegExpText t;
    for (unsigned char c : s)
        t.push_back(c);
    return t;
}

// The reverse of u(). It keeps only the low byte of a unit, so the result is exact for units below
// 0x100, as in the error texts compared here.
std::string narrow(const CkuvRegExpText &t)
{
    std::string s;
    for (kuint16 c : t)
        s.push_back(char(c));
    return s;
}

// Holds a compiled engine together with the pattern, the last subject and the last positions. The
// order of the members matters: e is built from pattern.data(), and members are initialised in the
// order they are declared, so pattern has to stay above e.
struct Rx {
    explicit Rx(const std::string &p, bool cs = true) : pattern(u(p)), e(new CkuvRegExpEngine(pattern.data(), int(pattern.size()), cs)) {}
    int indexIn(const std::string &s, int from = 0, bool minimal = false)
    {
        // The text is kept in a member, not a temporary, because match() takes a bare pointer and
        // the units have to outlive the call.
        subject = u(s);
        // The false stands for oneTest, so the engine searches forward from the given position
        // instead of trying that position alone.
        e->match(subject.data(), int(subject.size()), from, minimal, false, 0, pos);
        // The first two entries are the start and length of the whole match; both are -1 when
        // nothing was found.
        return pos[0];
    }
    // Only valid after indexIn(), since pos is empty until a match has been run.
    int len() const { return pos[1]; }
    std::string error() const { return narrow(e->errorText); }
    CkuvRegExpText pattern;
    std::unique_ptr<CkuvRegExpEngine> e;
    CkuvRegExpText subject;
    std::vector<int> pos;
};

} // namespace

TEST(RegExpEngine, CompileFlags)
{
    struct Case { const char *pattern; bool literal; const char *required; bool caret; };
    // A pattern counts as literal once its escapes are resolved: ab\.c becomes the text ab.c, and
    // a\x41 becomes aA. ^abc is not literal but still needs the text abc. In ^a|b the branches
    // share no text, and b can match anywhere, so nothing is required and the caret does not
    // anchor it. In (^a)?b the group can be left out, which leaves b as the only required text.
    const Case cases[] = {
        {"", true, "", false},
        {"abc", true, "abc", false},
        {"ab\\.c", true, "ab.c", false},
        {"a\\x41", true, "aA", false},
        {"^abc", false, "abc", true},
        {"^a|b", false, "", false},
        {"(^a)?b", false, "b", false},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        EXPECT_TRUE(rx.e->valid) << c.pattern;
        EXPECT_EQ(rx.e->literalOnly, c.literal) << c.pattern;
        EXPECT_EQ(narrow(rx.e->requiredText), c.required) << c.pattern;
        EXPECT_EQ(rx.e->anchoredAtCaret, c.caret) << c.pattern;
    }
    Rx empty("");
    EXPECT_EQ(empty.e->minLength, 0);
    // Without a required text there is nothing to scan the subject for, so this way of searching
    // has to be off.
    EXPECT_FALSE(empty.e->searchByRequiredText);
}

TEST(RegExpEngine, CountedRepetitionCopiesTheAtom)
{
    Rx rx("a{2,5}");
    // Initial and final states, four copies and the atom itself.
    EXPECT_EQ(rx.e->states.size(), 7u);
    // 1024 is the highest count accepted. It gives 1024 states for the a's plus the initial and
    // the final one, 1026 in all.
    Rx big("a{1024}");
    EXPECT_TRUE(big.e->valid);
    EXPECT_EQ(big.e->states.size(), 1026u);
}

TEST(RegExpEngine, ErrorTexts)
{
    struct Case { const char *pattern; const char *error; };
    // The count limit of 1024 holds for both bounds. A repetition also needs something to repeat
    // and cannot follow another one, so a** and a*? are both refused. \0400 is octal for 256, one
    // more than 0377 allows, and \15 exceeds the limit even before it matters that there is just
    // one group.
    const Case cases[] = {
        {"a{1025}", "CkuvRegExp: bad repetition syntax\n"},
        {"a{2,1025}", "CkuvRegExp: bad repetition syntax\n"},
        {"a{2", "CkuvRegExp: bad repetition syntax\n"},
        {"a**", "CkuvRegExp: bad repetition syntax\n"},
        {"*a", "CkuvRegExp: bad repetition syntax\n"},
        {"a*?", "CkuvRegExp: bad repetition syntax\n"},
        {"(a", "CkuvRegExp: unexpected end\n"},
        {"[a", "CkuvRegExp: unexpected end\n"},
        {"a\\", "CkuvRegExp: unexpected end\n"},
        {"a)", "CkuvRegExp: missing left delim\n"},
        {"a]", "CkuvRegExp: missing left delim\n"},
        {"a}", "CkuvRegExp: missing left delim\n"},
        {"(?<a)", "CkuvRegExp: bad lookahead syntax\n"},
        {"(?=a", "CkuvRegExp: bad lookahead syntax\n"},
        {"[\\b]", "CkuvRegExp: bad char class syntax\n"},
        {"[a\\1]", "CkuvRegExp: bad char class syntax\n"},
        {"\\0400", "CkuvRegExp: invalid octal value\n"},
        {"(a)\\15", "CkuvRegExp: met internal limit\n"},
        {"(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)", "CkuvRegExp: met internal limit\n"},
        // Only the first error of a pattern is kept.
        {"a{2(b", "CkuvRegExp: bad repetition syntax\n"},
        {"]a{2", "CkuvRegExp: missing left delim\n"},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        EXPECT_FALSE(rx.e->valid) << c.pattern;
        EXPECT_EQ(rx.error(), c.error) << c.pattern;
        // A refused pattern still leaves an engine that can be asked to match; it finds nothing.
        EXPECT_EQ(rx.indexIn("aaaa"), -1) << c.pattern;
    }
    // These lie just inside the rules that the table above breaks. A count may lack its bounds or
    // have them reversed, \14 is accepted when there are fourteen groups, and in a set a ] in
    // first place or a - in last place stands for itself.
    const char *validPatterns[] = {"a{1024}", "a{}", "a{,3}", "a{5,2}", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)\\14",
                                   "\\0101", "[]a]", "[a-]", "(?:a)", "(?!a)b"};
    for (const char *p : validPatterns) {
        Rx rx(p);
        EXPECT_TRUE(rx.e->valid) << p << " " << rx.error();
    }
}

TEST(RegExpEngine, Matching)
{
    struct Case { const char *pattern; const char *subject; int from; int pos; int len; };
    // Several results follow from the parsing rules. a{5,2} takes five a's, and xa{}y matches "xy"
    // because a{} may match nothing. The reversed range z-a still covers m and z, and the hyphen
    // after \d is a plain hyphen. \0101 is octal for 65, the letter A, and \x4g reads one hex
    // digit and leaves the g as a unit of its own. In the last case ab followed by c, or a
    // followed by bc, covers all three units.
    const Case cases[] = {
        {"", "abc", 2, 2, 0},
        {"a+", "aaa", 0, 0, 3},
        {"a{2,5}", "aaaaaaa", 0, 0, 5},
        {"a{5,2}", "aaaaaaa", 0, 0, 5},
        {"xa{}y", "xy", 0, 0, 2},
        {"(a)|b", "b", 0, 0, 1},
        {"(a+)b\\1", "aabaa", 0, 0, 5},
        {"(a+)b\\1", "aaba", 0, 1, 3},
        {"a(?=b)", "acab", 0, 2, 1},
        {"a(?!b)", "abac", 0, 2, 1},
        {"\\bcat\\b", "a cat", 0, 2, 3},
        {"\\bcat\\b", "concat", 0, -1, -1},
        {"\\bcat\\b", "_cat", 0, -1, -1},
        {"[]a]+", "x]a]", 0, 1, 3},
        {"[a-]+", "x-a-", 0, 1, 3},
        {"[z-a]+", "09mz", 0, 2, 2},
        {"[\\d-z]+", "a1-z", 0, 1, 3},
        {"\\0101", "xA", 0, 1, 1},
        {"\\x4g", "\x04g", 0, 0, 2},
        {"x$", "xax", 0, 2, 1},
        {"[^a]b", "abcb", 0, 2, 2},
        {"\\d+\\.\\d*", "v 12.5", 0, 2, 4},
        {"\\s\\w+", "a  bc", 0, 2, 3},
        {"(\\d{1,3}\\.){3}\\d{1,3}", "ip 192.168.0.17 x", 0, 3, 12},
        {"colou?r", "the color", 0, 4, 5},
        {"(ab|a)(bc|c)", "abc", 0, 0, 3},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        ASSERT_TRUE(rx.e->valid) << c.pattern << rx.error();
        EXPECT_EQ(rx.indexIn(c.subject, c.from), c.pos) << c.pattern << " in " << c.subject;
        // The length is read after indexIn() on the line above has filled the positions.
        EXPECT_EQ(rx.len(), c.len) << c.pattern << " in " << c.subject;
    }
    Rx minimal("a+");
    EXPECT_EQ(minimal.indexIn("aaa", 0, true), 0);
    EXPECT_EQ(minimal.len(), 1);
    // Case folding has to work for a range as well as for single units: B falls into a-c and X
    // equals x.
    Rx ci("[a-c]x", false);
    EXPECT_EQ(ci.indexIn("zBX"), 1);
    Rx ciLit("HeLLo", false);
    EXPECT_EQ(ciLit.indexIn("say hello"), 4);
}

TEST(RegExpEngine, Captures)
{
    struct Case { const char *pattern; const char *subject; std::vector<int> positions; };
    // The numbers are pairs of start and length, the whole match first. The longest whole match
    // decides, so (a|ab)(c|bcd) on "abcd" splits into a and bcd, 4 units, and not into ab and c. A
    // repeated group keeps its last round: (a)+ on "aaa" reports 2, 1. In ((a)|b)+ on "ab" the
    // last round took b, so the inner group is back to 0, 0. A group without a part in a match has
    // 0, 0, but after a failed search each number is -1.
    const Case cases[] = {
        {"(a)|b", "b", {0, 1, 0, 0}},
        {"(a+)b\\1", "aabaa", {0, 5, 0, 2}},
        {"(\\d+)-(\\d+)", "x 12-345", {2, 6, 2, 2, 5, 3}},
        {"(a|ab)(c|bcd)", "abcd", {0, 4, 0, 1, 1, 3}},
        {"(a*)b", "b", {0, 1, 0, 0}},
        {"(a)+", "aaa", {0, 3, 2, 1}},
        {"((a)|b)+", "ab", {0, 2, 1, 1, 0, 0}},
        {"(x)?y", "y", {0, 1, 0, 0}},
        {"(\\w+)@(\\w+)\\.com", "mail bob@example.com now", {5, 15, 5, 3, 9, 7}},
        {"(a)(b)?", "zzz", {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        ASSERT_TRUE(rx.e->valid) << c.pattern;
        rx.indexIn(c.subject);
        // Comparing whole vectors also fixes their size, two numbers for the match and two for
        // each group.
        EXPECT_EQ(rx.pos, c.positions) << c.pattern << " in " << c.subject;
    }
}

TEST(RegExpEngine, BackReferencesAndLookaheads)
{
    struct Case { const char *pattern; const char *subject; int pos; int len; };
    // A back-reference to an empty group matches empty, so (a*)b\1 takes only the b of "bx". In
    // (a)\1{2} the count belongs to the back-reference, which makes three a's. Lookaheads take no
    // length: (?=\d{3})\d on "1a234" first succeeds at 2, where three digits follow, but its match
    // is a single digit. (?!ab)a\w is refused at 0 and matches "ac" at 2.
    const Case cases[] = {
        {"(\\w+) \\1", "say bye bye now", 4, 7},
        {"(a*)b\\1", "bx", 0, 1},
        {"(ab)(cd)\\2\\1", "abcdcdab", 0, 8},
        {"(a)\\1{2}", "aaaa", 0, 3},
        {"q(?=u)", "qiqu", 2, 1},
        {"(?!ab)a\\w", "abac", 2, 2},
        {"(?=\\d{3})\\d", "1a234", 2, 1},
        {"x(?=(y))", "xy", 0, 1},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        ASSERT_TRUE(rx.e->valid) << c.pattern << rx.error();
        EXPECT_EQ(rx.indexIn(c.subject), c.pos) << c.pattern << " in " << c.subject;
        EXPECT_EQ(rx.len(), c.len) << c.pattern << " in " << c.subject;
    }
}

// Hostile patterns end with an error and stay within a size bound.
TEST(RegExpEngine, PathologicalPatternsHitLimits)
{
    struct Case { std::string pattern; const char *error; };
    // Five thousand groups inside each other, correctly closed, so depth is the only thing to
    // refuse.
    std::string deep(5000, '(');
    deep += std::string(5000, ')');
    // These lookaheads are left open, and the expected error shows that the nesting limit is met
    // before the missing ends are noticed.
    std::string deepLookahead;
    for (int i = 0; i < 200; ++i)
        deepLookahead += "(?=";
    std::string anchors;
    for (int i = 0; i < 300; ++i)
        anchors += "(^|$)";
    // Counts of nested groups multiply: three levels of 1024 would ask for more than a billion
    // copies. Empty groups and groups holding just a caret are refused as well, although they
    // match no unit, so the limit cannot rest on the number of units copied.
    const Case cases[] = {
        {"((a{1024}){1024}){1024}", "CkuvRegExp: met size limit\n"},
        {"(((((a?){1000}){1000}){1000}){1000}){1000}", "CkuvRegExp: met size limit\n"},
        {"(a{1000}b?){1000}", "CkuvRegExp: met size limit\n"},
        {"(^|$|\\b){1000}", "CkuvRegExp: met nesting limit\n"},
        {"((((){1024}){1024}){1024}){1024}", "CkuvRegExp: met size limit\n"},
        {"((((^){1024}){1024}){1024}){1024}", "CkuvRegExp: met size limit\n"},
        {"((((x?)*){1024}){1024}){1024}", "CkuvRegExp: met size limit\n"},
        // Runs of parts that may match empty copy their anchors at every step.
        {"(a)\\1{1024}", "CkuvRegExp: met size limit\n"},
        {"\\1{0,1000}", "CkuvRegExp: met size limit\n"},
        {"(a?){1000}", "CkuvRegExp: met size limit\n"},
        {"(\\b|a){1000}", "CkuvRegExp: met size limit\n"},
        {deep, "CkuvRegExp: met nesting limit\n"},
        {deepLookahead, "CkuvRegExp: met nesting limit\n"},
    };
    for (const Case &c : cases) {
        Rx rx(c.pattern);
        EXPECT_FALSE(rx.e->valid) << c.pattern.substr(0, 40);
        EXPECT_EQ(rx.error(), c.error) << c.pattern.substr(0, 40);
        // What was built up to the refusal is measured too. An engine that first grew without
        // bound and reported the error afterwards would fail here.
        EXPECT_LE(rx.e->states.size(), size_t(CkuvRegExpEngine::MaxStates));
        EXPECT_LE(rx.e->alternations.size(), size_t(CkuvRegExpEngine::MaxCompileWork));
        EXPECT_LE(rx.e->atoms.size(), size_t(2 * CkuvRegExpEngine::MaxCompileWork / CkuvRegExpEngine::MapEntryCost));
        EXPECT_EQ(rx.indexIn("aaaa"), -1);
    }
    // A refused pattern stops where it is refused: copies of a fourteenth
    // lookahead or back-reference build nothing more.
    for (const char *refused : {"((?=a)b){1000}", "((a)\\15b){1000}"}) {
        Rx rx(refused);
        EXPECT_EQ(rx.error(), "CkuvRegExp: met internal limit\n") << refused;
        // Every copy of the group holds a b, so a thousand copies would need at least a thousand
        // states. Fewer than 40 shows that the copying stopped.
        EXPECT_LT(rx.e->states.size(), 40u) << refused;
    }
    // Each lookahead builds an engine of its own, and that counts: nested
    // thirteen to a level, they are refused by their size.
    std::string nested = "a";
    // Each level repeats the one below it thirteen times, so five levels come to 13^5 = 371,293
    // innermost lookaheads. Thirteen is chosen because a fourteenth would meet the internal limit,
    // and the size limit would not be reached.
    for (int level = 0; level < 5; ++level)
        nested = "((?=" + nested + ")){13}";
    for (bool cs : {true, false}) {
        Rx rx(nested, cs);
        EXPECT_EQ(rx.error(), "CkuvRegExp: met size limit\n") << cs;
    }

    // A big class copied by a count is refused by its size.
    CkuvRegExpText bigClass(1, '[');
    // Makes 20,000 ranges of two adjacent units each, starting at 0x100. The last one ends at
    // 0x101 + 2 * 19999 = 0x9D3F, so the values fit into 16 bits.
    for (int i = 0; i < 20000; ++i) {
        bigClass.push_back(kuint16(0x100 + 2 * i));
        bigClass.push_back('-');
        bigClass.push_back(kuint16(0x101 + 2 * i));
    }
    bigClass += u("]{1024}");
    // The engine is built directly, because Rx takes a byte string and the units of this class do
    // not fit into bytes.
    CkuvRegExpEngine cls(bigClass.data(), int(bigClass.size()), true);
    EXPECT_EQ(narrow(cls.errorText), "CkuvRegExp: met size limit\n");

    // Long literals and long alternations are no attack: they compile.
    std::string literal;
    for (int i = 0; i < 40000; ++i)
        literal += "ab";
    Rx lit(literal);
    EXPECT_TRUE(lit.e->valid);
    // The x in front moves the match to 1, so the 80,000 units are really searched for and not
    // just compared at the start.
    EXPECT_EQ(lit.indexIn("x" + literal), 1);
    std::string words;
    // The first word gets no bar before it. An empty first branch would match with length 0 at the
    // start of any subject, and the search below would report 0 instead of 4.
    for (int i = 0; i < 10000; ++i)
        words += std::string(i ? "|" : "") + "w" + std::to_string(i);
    Rx alt(words);
    EXPECT_TRUE(alt.e->valid) << alt.error();
    EXPECT_EQ(alt.indexIn("see w9999"), 4);

    // Realistic validator patterns stay well inside the limits.
    Rx fine("^[+-]?\\d{1,1000}(\\.\\d{1,20})?$");
    EXPECT_TRUE(fine.e->valid) << fine.error();
    // The same shapes with counts of 1000 or 1024 are refused in the table above; a count of 100
    // has to remain usable.
    for (const char *modest : {"(a)\\1{100}", "(a?){100}", "(\\b|a){100}"}) {
        Rx rx(modest);
        EXPECT_TRUE(rx.e->valid) << modest << ": " << rx.error();
    }
}

// Runs without capture zones take the deterministic automaton; they must find
// the same matches, lengths and progress as the state simulation.
TEST(RegExpEngine, DeterministicRunsAgreeWithStateRuns)
{
    const char *patterns[] = {"[+-]?\\d+(\\.\\d+)?", "(a|ab)(c|bcd)", "a+", "(x*)*y", "[^abc]+d", "colou?r",
                              "(\\d{1,3}\\.){3}\\d{1,3}", "a.c", ""};
    // The literal with \xe9 is split in two because the c after it is a hex digit and would be
    // read as part of the escape.
    const char *subjects[] = {"-12.5", "abcd", "aaab", "xxxy", "zzd", "the colour", "10.0.0.1x", "abc", ("a\xe9" "c"), ""};
    for (const char *p : patterns) {
        for (int cs = 0; cs < 2; ++cs) {
            Rx rx(p, cs == 1);
            ASSERT_TRUE(rx.e->valid) << p;
            for (const char *subject : subjects) {
                CkuvRegExpText text = u(subject);
                for (int oneTest = 0; oneTest < 2; ++oneTest) {
                    for (int minimal = 0; minimal < 2; ++minimal) {
                        std::vector<int> full, quick;
                        // The last argument asks for the capture zones. The second run below does
                        // without them and is otherwise given the same arguments.
                        rx.e->match(text.data(), int(text.size()), 0, minimal, oneTest, 0, full, true);
                        // Has to be saved here, since the next match() on the same engine
                        // overwrites it.
                        int fullProgress = rx.e->progressLength;
                        rx.e->match(text.data(), int(text.size()), 0, minimal, oneTest, 0, quick, false);
                        // Only start and length are compared. Any further numbers belong to
                        // groups, which the second run was not asked to find.
                        EXPECT_EQ(full[0], quick[0]) << p << " on " << subject;
                        EXPECT_EQ(full[1], quick[1]) << p << " on " << subject;
                        if (oneTest) {
                            EXPECT_EQ(fullProgress, rx.e->progressLength) << p << " on " << subject;
                        }
                    }
                }
            }
        }
    }
}

// Capture zones read back from the one path of an unambiguous automaton must
// be those the state simulation finds; ambiguous automata keep simulating.
TEST(RegExpEngine, CapturesFromOnePathAgreeWithStateRuns)
{
    struct Case { const char *pattern; bool byPath; };
    // byPath is what the compiler is expected to decide. (a*)(a*) can divide a run of a's in
    // several ways, and (\w+)(\d+) can give a digit to either group, so a single path does not
    // settle their captures. Patterns with a caret or a back-reference, and those without a group,
    // are expected to stay false as well.
    const Case cases[] = {
        {"[+-]?\\d+(\\.\\d+)?", true},
        {"(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})", true},
        {"(\\d+)-(\\d+)", true},
        {"(x)?y", true},
        {"(a)(b)?", true},
        {"(a)+", true},
        {"((a)|b)+", true},
        {"(\\w+)@(\\w+)\\.com", true},
        {"([^,]*),([^,]*)", true},
        {"([A-Z][a-z]*) (\\d+)", true},
        {"(\\xe9|b)+", true},
        // Two paths, but alike in what they capture.
        {"(a{2,3})(b{0,2})c", true},
        {"(a|a)b", true},
        {"(x*)*y", true},
        {"(a*)(a*)", false},
        {"(\\w+)(\\d+)", false},
        {"(a|b*)(b|c)*", false},
        {"(a|ab)(c|bcd)(d*)", false},
        {"^(a)b", false},
        {"(a)\\1", false},
        {"abc", false},
    };
    // One literal is split because the B would be read as another hex digit of \xe9. Its \xe9 and
    // \xc9 are the same letter in two cases, which tries folding outside ASCII.
    const char *subjects[] = {"-12.5", "192.168.0.1", "12-345", "y", "xy", "ab", "abab", "bob@example.com",
                              "aaab", "abcd", "xxxy", "Abc 42", "a,b,,c", "", ("\xe9" "B\xc9"), "aabbc", "AAbc"};
    for (const Case &c : cases) {
        for (int cs = 0; cs < 2; ++cs) {
            Rx rx(c.pattern, cs == 1);
            ASSERT_TRUE(rx.e->valid) << c.pattern;
            // The table gives the flag for the case-sensitive engine only. For the folded one it
            // is left open, and just the two runs are compared.
            if (cs == 1) {
                EXPECT_EQ(rx.e->capturesByPath, c.byPath) << c.pattern;
            }
            // The engine's own decision is remembered, because the loop below turns the flag off
            // to force the state simulation and has to put it back before each run by path.
            const bool byPath = rx.e->capturesByPath;
            for (const char *subject : subjects) {
                CkuvRegExpText text = u(subject);
                // With the empty subject, a start of 1 lies past the end, and both ways have to
                // agree on that as well.
                for (int from = 0; from < 2; ++from) {
                    // The two low bits of mode are the two switches, so 0 to 3 runs through all
                    // their combinations: mode 3 is a minimal test at one position.
                    for (int mode = 0; mode < 4; ++mode) {
                        const bool oneTest = (mode & 1) != 0;
                        const bool minimal = (mode & 2) != 0;
                        std::vector<int> path, states;
                        rx.e->capturesByPath = byPath;
                        rx.e->match(text.data(), int(text.size()), from, minimal, oneTest, 0, path, true);
                        const int pathProgress = rx.e->progressLength;
                        rx.e->capturesByPath = false;
                        rx.e->match(text.data(), int(text.size()), from, minimal, oneTest, 0, states, true);
                        // Compares all the numbers, the groups included, and not only start and
                        // length as in the test before.
                        EXPECT_EQ(path, states) << c.pattern << " on " << subject << " from " << from << " mode "
                                                << mode << " cs " << cs;
                        if (oneTest) {
                            EXPECT_EQ(pathProgress, rx.e->progressLength) << c.pattern << " on " << subject;
                        }
                    }
                }
            }
        }
    }
}

// Whatever a pattern copies, joins or nests, its compilation stops within the
// budget: the slow inputs fuzzing found (counted copies of nested lookaheads,
// of optional groups, of back-references and of long literal groups), with
// the patterns that stay valid beside them.
TEST(RegExpEngine, CompileWorkStaysWithinTheBudget)
{
    // The same nesting as in the test above, thirteen to a level, but around a class instead of a
    // single letter.
    std::string nested = "\\w";
    for (int level = 0; level < 5; ++level)
        nested = "((?=" + nested + ")){13}";
    // The group holds 36 null units, an a and a vertical tab, 38 units in all, so a thousand
    // copies come to 38,000. The pattern has to remain a std::string, since a C string would end
    // at the first null.
    const std::string literalGroup = "(" + std::string(36, '\0') + "a\v){1000}";
    struct Case { std::string pattern; bool valid; };
    // In the second case the first four units, "((?=", are replaced by "((==". This turns the
    // outermost lookahead into a plain group that begins with two equal signs, while the
    // lookaheads inside it stay.
    const Case cases[] = {
        {nested, false},
        {"((==" + nested.substr(4), false},
        {"(a?){1000}", false},
        {"(a)\\1{1024}", false},
        {"((?=[a-z]){1,1024}){500,}", false},
        {literalGroup, false},
        {"[^,]{0,200}(,[^,]{0,200}){0,9}", true},
        {"(a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z){1,20}", true},
        {"(\\b|a){100}", true},
    };
    for (const Case &c : cases) {
        for (bool cs : {true, false}) {
            Rx rx(c.pattern, cs);
            // Patterns are cut to 40 units in messages, because the nested ones are long.
            const std::string what = c.pattern.substr(0, 40) + (cs ? "" : " (folded)");
            EXPECT_EQ(rx.e->valid, c.valid) << what << ": " << rx.error();
            // The budget is a fixed part plus an amount for each unit of the pattern, so a longer
            // pattern may cause more work than a short one.
            const long long budget = CkuvRegExpEngine::MaxCompileWork
                                     + CkuvRegExpEngine::PatternUnitWork * static_cast<long long>(c.pattern.size());
            // Holds for valid and refused patterns alike: a refusal must not come after the budget
            // has been overrun.
            EXPECT_LE(rx.e->compileWork(), budget) << what;
        }
    }
}
