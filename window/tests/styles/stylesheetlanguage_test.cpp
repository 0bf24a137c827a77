// The style-sheet language: token streams, the parsed model and its error
// recovery, keyword tables and colour readers, selector matching over a
// small tree, and value extraction.

#include "kernel/file/kuvfileinfo.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/styles/kuvcssparser.h"
#include "window/text/kuvfontmetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Zarvik;
using namespace Zarvik::KuvCss;

namespace {

// The bytes are read as UTF-8, which the scanner tests with multi-byte characters such as \xc3\xa9
// depend on.
CkuvString S_(const char *s) { return CkuvString::fromUtf8(s); }

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a parser opens the file.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// Runs the same two steps for each test, preprocess and then scan, and turns each symbol into its
// name. A code without a name would show up as an empty string in the list.
std::vector<std::string> tokens(const char *css)
{
    std::vector<Symbol> syms;
    Scanner::scan(Scanner::preprocess(S_(css)), &syms);
    std::vector<std::string> out;
    for (const Symbol &s : syms)
        out.push_back(Scanner::tokenName(s.token));
    return out;
}

// The text can differ from the source: the escape in "a\:b" is gone from the lexem, and a token
// such as " >" carries the blank before it.
std::vector<std::string> lexems(const char *css)
{
    std::vector<Symbol> syms;
    Scanner::scan(Scanner::preprocess(S_(css)), &syms);
    std::vector<std::string> out;
    for (const Symbol &s : syms)
        out.push_back(s.lexem().toStdString());
    return out;
}

typedef std::vector<std::string> L;

// The sheet is returned even when the parse fails, so a test can look at the rules kept before the
// error. Pass ok to learn which of the two happened.
StyleSheet parse(const char *css, bool *ok = nullptr)
{
    StyleSheet sheet;
    CkuvCssParser parser(S_(css));
    const bool r = parser.parse(&sheet);
    if (ok)
        *ok = r;
    return sheet;
}

// Gives the declarations of the first rule and ignores later ones. No rule at all gives an empty
// list, so check the size before indexing.
std::vector<Declaration> decls(const char *css)
{
    const StyleSheet s = parse(css);
    return s.styleRules.empty() ? std::vector<Declaration>() : s.styleRules[0].declarations;
}

// Wraps the text in a rule "a { ... }" and returns its first declaration. If the parser dropped
// it, a default Declaration comes back, so indexing values relies on the text being accepted.
Declaration decl(const char *text)
{
    const std::vector<Declaration> d = decls((std::string("a { ") + text + " }").c_str());
    return d.empty() ? Declaration() : d[0];
}

} // namespace

TEST(CssScanner, WorkedTokenStreams)
{
    EXPECT_EQ(tokens("CkuvPushButton{color:red}"), (L{"IDENT", "LBRACE", "IDENT", "COLON", "IDENT", "RBRACE"}));
    EXPECT_EQ(lexems("CkuvPushButton{color:red}")[0], "CkuvPushButton");
    // The blank before the combinator belongs to the GREATER token while the blank after it is a
    // token of its own, which makes four tokens instead of five.
    EXPECT_EQ(tokens("a > b"), (L{"IDENT", "GREATER", "S", "IDENT"}));
    EXPECT_EQ(lexems("a > b")[1], " >");
    EXPECT_EQ(tokens("12px 1.5em 50% .5"), (L{"LENGTH", "S", "LENGTH", "S", "PERCENTAGE", "S", "NUMBER"}));
    // A number needs a digit after its point: "3." splits into NUMBER and DOT, while ".5" above is
    // one NUMBER.
    EXPECT_EQ(tokens("3. "), (L{"NUMBER", "DOT", "S"}));
    // A minus starts an identifier before a letter but stands alone before a digit. The sign of a
    // number is therefore joined on by the parser, as the "-2px" margin below shows.
    EXPECT_EQ(tokens("-abc"), (L{"IDENT"}));
    EXPECT_EQ(tokens("-5"), (L{"MINUS", "NUMBER"}));
    // Without an address and a closing bracket this is no URI token, and the scanner falls back to
    // a plain function start.
    EXPECT_EQ(tokens("url("), (L{"FUNCTION"}));
    // A newline ends an open string. The INVALID token keeps the opening quote and the text, and
    // the newline itself is scanned as a blank.
    EXPECT_EQ(tokens("\"abc\n"), (L{"INVALID", "S"}));
    EXPECT_EQ(lexems("\"abc\n")[0], "\"abc");
    // A backslash keeps both a newline and the string's own quote inside the string.
    EXPECT_EQ(tokens("'a\\\nb' \"x\\\"y\""), (L{"STRING", "S", "STRING"}));
    EXPECT_EQ(tokens("@media #1a <!-- --> ~= |= | !"),
              (L{"ATKEYWORD_SYM", "S", "HASH", "S", "CDO", "S", "CDC", "S", "INCLUDES", "S", "DASHMATCH", "S", "OR",
                 "S", "EXCLAMATION_SYM"}));
    // The blanks before the plus and before the brace are absorbed as well. Because of this "a {"
    // leaves no blank behind the selector that could be taken for a descendant combinator.
    EXPECT_EQ(tokens("a,b +c {"), (L{"IDENT", "COMMA", "IDENT", "PLUS", "IDENT", "LBRACE"}));
    // Codes outside the name table, at either end, give an empty string and not a null pointer.
    EXPECT_STREQ(Scanner::tokenName(33), "");
    EXPECT_STREQ(Scanner::tokenName(-1), "");
}

TEST(CssScanner, EscapesCutsAndComments)
{
    // A numeric escape becomes its character before scanning.
    EXPECT_EQ(Scanner::preprocess(S_("\\41 b")).toStdString(), "A b");
    // An escape takes at most six hex digits: 000041 becomes "A" and the seventh digit, 0, stays
    // as text.
    EXPECT_EQ(Scanner::preprocess(S_("\\0000410")).toStdString(), "A0");
    bool flag = false;
    // An escape that is no hex number is left in the text, and the flag turns true to report it.
    // The backslash goes when the lexem is read, as the check on "a:b" below shows.
    EXPECT_EQ(Scanner::preprocess(S_("a\\:b"), &flag).toStdString(), "a\\:b");
    EXPECT_TRUE(flag);
    // Above U+FFFF: the text stays as it was.
    EXPECT_EQ(Scanner::preprocess(S_("\\110000")).toStdString(), "\\110000");
    EXPECT_EQ(tokens("a\\:b"), (L{"IDENT"}));
    EXPECT_EQ(lexems("a\\:b")[0], "a:b");
    // Unusable characters end the token list.
    EXPECT_EQ(tokens("a $ b"), (L{"IDENT", "S"}));
    // The literal is in two pieces because \x takes every hex digit that follows, and the c and d
    // of "cd" would be read as part of the escape.
    EXPECT_EQ(tokens("ab\xc3\xa9" "cd e"), (L{"IDENT"}));
    EXPECT_EQ(tokens("a\xc4\x80z"), (L{"IDENT"}));
    // An unterminated comment leaves the last character to scan.
    EXPECT_EQ(tokens("/* x"), (L{"S", "IDENT"}));
    EXPECT_EQ(lexems("/* x")[0], "/* ");
    // A closed comment counts as a blank, so it separates a from b. The blank before a slash stays
    // a token, unlike the one before a plus.
    EXPECT_EQ(tokens("a/*c*/b /"), (L{"IDENT", "S", "IDENT", "S", "SLASH"}));
    // U+0000 reads as the end.
    const char withNul[] = {'a', ' ', 0, 'b'};
    std::vector<Symbol> syms;
    // The length is passed because the array holds a zero byte inside and has no terminator. The
    // scan yields a and the blank; b is not reached.
    Scanner::scan(CkuvString::fromUtf8(withNul, 4), &syms);
    EXPECT_EQ(syms.size(), 2u);
}

TEST(CssParser, RulesDeclarationsAndRecovery)
{
    std::vector<Declaration> d = decls("a { color: red; foo: 1px }");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].propertyId, Color);
    // An unknown property is kept with the id 0 and its name as written, so it still counts as a
    // declaration.
    EXPECT_EQ(d[1].propertyId, 0);
    EXPECT_EQ(d[1].property.toStdString(), "foo");

    // A bad declaration in the middle is dropped; its neighbours stay.
    bool ok = false;
    StyleSheet s = parse("a { color: red; width: ; height: 4px } b { color: blue }", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.styleRules.size(), 2u);
    ASSERT_EQ(s.styleRules[0].declarations.size(), 2u);
    EXPECT_EQ(s.styleRules[0].declarations[1].propertyId, Height);
    // A bad last declaration without a semicolon keeps the earlier ones.
    s = parse("a { color: red; width: }", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.styleRules.size(), 1u);
    EXPECT_EQ(s.styleRules[0].declarations.size(), 1u);
    // A bad first declaration right after the brace ends the rule at its brace.
    s = parse("a {width: ; color: red} b { color: blue }", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.styleRules.size(), 2u);
    // The good colour after the bad width is lost with it, but the rule itself stays in the list,
    // empty, and the next rule parses normally.
    EXPECT_TRUE(s.styleRules[0].declarations.empty());
    EXPECT_EQ(s.styleRules[1].declarations.size(), 1u);

    // Unknown at-rules are skipped with their block; a stray brace stops the parse.
    s = parse("@font-face { src: x } a { color: red }", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.styleRules.size(), 1u);
    // Here the parse reports failure, yet the rule before the stray brace is kept and b is never
    // reached.
    s = parse("a { color: red } } b { }", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.styleRules.size(), 1u);
    // The blank decides: with one between @charset and the string the parse fails, and without it,
    // as in the next case, the line is accepted.
    parse("@charset \"x\"; a {}", &ok);
    EXPECT_FALSE(ok);
    s = parse("@charset\"x\"; a {}", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.styleRules.size(), 1u);

    s = parse("@media print { a { } }", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.mediaRules.size(), 1u);
    EXPECT_EQ(s.mediaRules[0].styleRules.size(), 1u);
    s = parse("@page :first { margin: 1px }", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.pageRules.size(), 1u);
    EXPECT_EQ(s.pageRules[0].selector.toStdString(), "first");
    EXPECT_TRUE(parse("", &ok).styleRules.empty());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(decl("color: red !important").important);
}

TEST(CssParser, SelectorsAndTerms)
{
    StyleSheet s = parse("a, b > c:hover::indicator { }");
    ASSERT_EQ(s.styleRules.size(), 1u);
    ASSERT_EQ(s.styleRules[0].selectors.size(), 2u);
    // This refers into s, so s must not be parsed into again until the last check on sel is done.
    const Selector &sel = s.styleRules[0].selectors[1];
    ASSERT_EQ(sel.basicSelectors.size(), 2u);
    // The combinator is stored on the left part: b says that it is the parent of what follows.
    EXPECT_EQ(sel.basicSelectors[0].relationToNext, BasicSelector::IsParentOfNext);
    ASSERT_EQ(sel.basicSelectors[1].pseudos.size(), 2u);
    EXPECT_EQ(sel.basicSelectors[1].pseudos[0].type, 0x10u);
    // A pseudo-element has no state bit. Its type is 0 and it is told apart by its name, which
    // pseudoElement() returns in the selector test below.
    EXPECT_EQ(sel.basicSelectors[1].pseudos[1].type, 0u);
    EXPECT_EQ(sel.basicSelectors[1].pseudos[1].name.toStdString(), "indicator");

    s = parse(".x { } a[b|=c] { } #ok:!hover { }");
    ASSERT_EQ(s.styleRules.size(), 3u);
    // A class has no field of its own: ".x" is stored as an attribute test that looks for the word
    // x in "class".
    const AttributeSelector &cls = s.styleRules[0].selectors[0].basicSelectors[0].attributeSelectors[0];
    EXPECT_EQ(cls.name.toStdString(), "class");
    EXPECT_EQ(cls.value.toStdString(), "x");
    EXPECT_EQ(cls.matchKind, AttributeSelector::ValueContainsWord);
    EXPECT_EQ(s.styleRules[1].selectors[0].basicSelectors[0].attributeSelectors[0].matchKind,
              AttributeSelector::ValueBeginsWith);
    EXPECT_TRUE(s.styleRules[2].selectors[0].basicSelectors[0].pseudos[0].negated);

    Declaration d = decl("margin: -2px 3px");
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.values[0].type, Value::Length);
    // The scanner gives MINUS and LENGTH here; the parser folds them into one value that is still
    // a length.
    EXPECT_EQ(d.values[0].text().toStdString(), "-2px");
    d = decl("font: 12px/14px");
    // The slash takes a place in the list between the two lengths, so a reader of the values has
    // to step over it.
    ASSERT_EQ(d.values.size(), 3u);
    EXPECT_EQ(d.values[1].type, Value::TermOperatorSlash);
    d = decl("x: 'str' ident bold 50% 7 #ff0000 foo(1, 2)");
    ASSERT_EQ(d.values.size(), 7u);
    const int types[] = {Value::String, Value::Identifier, Value::KnownIdentifier, Value::Percentage, Value::Number,
                         Value::Color, Value::Function};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d.values[size_t(i)].type, types[i]) << i;
    // The percent sign is carried by the type and not by the text.
    EXPECT_EQ(d.values[3].text().toStdString(), "50");
    EXPECT_EQ(d.values[5].variant.toRgba(), CkuvRgba(255, 0, 0));
}

TEST(CssParser, UrlsAndImports)
{
    kuvtest::ScratchDir dir;
    ASSERT_TRUE(dir.enter("csstest"));
    const std::string file = dir.dir() + "/s.css";
    writeFile(file, "a { image: url('images/a.png'); background-image: URL(/abs/b.png) }");
    StyleSheet s;
    // With true as the second argument the string is the name of a file to load and not the style
    // text itself.
    CkuvCssParser parser(CkuvString::fromStdString(file), true);
    ASSERT_TRUE(parser.parse(&s));
    ASSERT_EQ(s.styleRules.size(), 1u);
    const std::vector<Declaration> &d = s.styleRules[0].declarations;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].values[0].type, Value::Uri);
    // A relative address is resolved against the directory of the sheet. The expected path goes
    // through CkuvFileInfo because the result is absolute whatever form the scratch directory has.
    EXPECT_EQ(d[0].uriValue().toStdString(), CkuvFileInfo(CkuvString::fromStdString(dir.dir())).absoluteFilePath().toStdString() + "/images/a.png");
    // Only the lower-case url( makes an address; URL( is a function value
    // (imports take either spelling).
    ASSERT_EQ(d[1].values[0].type, Value::Function);
    // A function value is a list of its name and its argument text, here "URL" and "/abs/b.png".
    EXPECT_EQ(d[1].values[0].variant.toStringList().join(S_("|")).toStdString(), "URL|/abs/b.png");
    EXPECT_TRUE(d[1].uriValue().isEmpty());

    // Only a matching pair of quotes leaves an import address.
    s = parse("@import url('a.css'); @import \"b.css\" print, screen; @import URL(c.css); a {}");
    ASSERT_EQ(s.importRules.size(), 3u);
    EXPECT_EQ(s.importRules[0].href.toStdString(), "a.css");
    EXPECT_EQ(s.importRules[1].href.toStdString(), "b.css");
    EXPECT_EQ(s.importRules[1].media.count(), 2);
    EXPECT_EQ(s.importRules[2].href.toStdString(), "c.css");

    kuvtest::StdoutCapture out;
    CkuvCssParser missing(S_("/nonexistent/sheet.css"), true);
    // A file that cannot be loaded is no parse error: parse still returns true, and the line on
    // stdout is what tells it from an empty sheet.
    EXPECT_TRUE(missing.parse(&s));
    EXPECT_EQ(out.text(), "CkuvCssParser - Failed to load file /nonexistent/sheet.css\n");
    EXPECT_TRUE(dir.leave());
}

TEST(CssTables, KeywordsAndColours)
{
    // The lookup ignores case, but the hyphen has to be there: "backgroundcolor" is unknown and
    // gives 0.
    EXPECT_EQ(propertyId(S_("BackGround-Color")), 1);
    EXPECT_EQ(propertyId(S_("text-transform")), 99);
    EXPECT_EQ(propertyId(S_("backgroundcolor")), 0);
    EXPECT_EQ(valueId(S_("alternate-base")), 65);
    EXPECT_EQ(pseudoStateId(S_("window")), 0x1000u);
    EXPECT_EQ(pseudoStateId(S_("checked")), pseudoStateId(S_("on")));
    EXPECT_EQ(pseudoStateId(S_("unchecked")), pseudoStateId(S_("off")));
    // The states are single bits, and this one is bit 44. Code that keeps a state mask needs 64
    // bits, or this state is lost.
    EXPECT_EQ(pseudoStateId(S_("alternate")), 0x100000000000ull);
    EXPECT_EQ(repeatId(S_("repeat-y")), 3);
    EXPECT_EQ(tileModeId(S_("stretch")), 2);

    CkuvRgba c;
    const CkuvString dark = S_("dark gray");
    // The blank inside the name is skipped, but this function does not fold case, so "DarkGray"
    // below is not found.
    EXPECT_TRUE(kuv_get_named_rgb(dark.unicode(), dark.size(), &c));
    EXPECT_EQ(c, CkuvRgba(169, 169, 169));
    const CkuvString caps = S_("DarkGray");
    EXPECT_FALSE(kuv_get_named_rgb(caps.unicode(), caps.size(), &c));
    const CkuvString tr = S_("transparent");
    EXPECT_TRUE(kuv_get_named_rgb(tr.unicode(), tr.size(), &c));
    EXPECT_EQ(c, CkuvRgba(0, 0, 0, 0));
    EXPECT_TRUE(kuv_get_hex_rgba("#f08", &c));
    // With three digits each one is doubled: f, 0 and 8 become ff, 00 and 88, and 0x88 is 136.
    EXPECT_EQ(c, CkuvRgba(255, 0, 136));
    EXPECT_TRUE(kuv_get_hex_rgba("#fff000fff", &c));
    // Nine digits are three per channel, of which the upper two count: fff gives ff, or 255.
    EXPECT_EQ(c, CkuvRgba(255, 0, 255));
    EXPECT_TRUE(kuv_get_hex_rgba("#123456789abc", &c));
    // Twelve digits are four per channel, and the upper byte is kept: 1234 gives 0x12, 5678 gives
    // 0x56 and 9abc gives 0x9a.
    EXPECT_EQ(c, CkuvRgba(0x12, 0x56, 0x9a));
    EXPECT_FALSE(kuv_get_hex_rgba("#12345", &c));
    // The two failures treat the output differently: a wrong number of digits sets it to
    // transparent, while a missing "#" leaves the caller's colour alone, as the next case shows.
    EXPECT_EQ(c, CkuvRgba(0, 0, 0, 0));
    c = CkuvRgba(1, 2, 3);
    EXPECT_FALSE(kuv_get_hex_rgba("123", &c));
    EXPECT_EQ(c, CkuvRgba(1, 2, 3));

    kuvtest::StdoutCapture out;
    // A colour that cannot be read does not drop the declaration. It stays as a transparent value,
    // with one line on stdout.
    EXPECT_EQ(decl("color: #12345").values[0].variant.toRgba(), CkuvRgba(0, 0, 0, 0));
    EXPECT_EQ(out.text(), "CkuvRgba::getNamedColor: Could not parse color  #12345\n");
}

namespace {

// A tree of named nodes for the matcher: name, parent, previous sibling.
struct Node {
    std::string name, id;
    // Neither pointer owns its node. The nodes are locals of the test and must outlive each match
    // that walks them.
    const Node *parent = nullptr, *previous = nullptr;
};

// Gives the matcher a tree without widgets. Nodes answer to their name and id and have no other
// attributes. Each hook that hands out a node adds to live and releaseNode takes one off, so a
// count of 0 after matching means that the matcher gave back what it took.
class TreeSelector : public StyleSelector {
public:
    static const Node *n(NodePtr p) { return static_cast<const Node *>(p.ptr); }
    static NodePtr ptr(const Node *node)
    {
        NodePtr p;
        // The handle holds a non-const pointer. The const is put back in n(), so the hooks do not
        // write to a node.
        p.ptr = const_cast<Node *>(node);
        return p;
    }
    bool nodeHasName(NodePtr p, const CkuvString &name) const override { return n(p)->name == name.toStdString(); }
    CkuvString nodeAttribute(NodePtr p, const CkuvString &name) const override
    {
        return name.toStdString() == "id" ? S_(n(p)->id.c_str()) : CkuvString();
    }
    bool nodeHasAttribute(NodePtr, const CkuvString &) const override { return false; }
    bool nodeHasAnyAttribute(NodePtr) const override { return false; }
    bool nodeIsNull(NodePtr p) const override { return !p.ptr; }
    NodePtr nodeParent(NodePtr p) const override
    {
        // Counted even when there is no parent, so the matcher must also release the null node
        // that ends its walk.
        ++live;
        return ptr(n(p)->parent);
    }
    NodePtr nodePreviousSibling(NodePtr p) const override
    {
        ++live;
        return ptr(n(p)->previous);
    }
    NodePtr copyNode(NodePtr p) const override
    {
        ++live;
        return p;
    }
    void releaseNode(NodePtr) const override { --live; }
    // Mutable because the hooks that count are const.
    mutable int live = 0;
};

// Returns a copy because the sheet is a local. The blank in front of the braces is absorbed by the
// brace token, so no trailing combinator is left on the selector.
Selector selector(const char *css)
{
    const StyleSheet s = parse((std::string(css) + " {}").c_str());
    return s.styleRules.empty() ? Selector() : s.styleRules[0].selectors[0];
}

} // namespace

TEST(CssSelector, SpecificityPseudosAndMatching)
{
    // An id counts 0x100, a class 0x10 and a name 0x1. By the same sum "a b:hover" is two names
    // and one state, 0x12, and "*" adds nothing.
    EXPECT_EQ(selector("a.b#c").specificity(), 0x111);
    EXPECT_EQ(selector("*").specificity(), 0);
    EXPECT_EQ(selector("a b:hover").specificity(), 0x12);
    kuint64 neg = 0;
    EXPECT_EQ(selector("a::indicator").pseudoClass(), 0u);
    EXPECT_EQ(selector("a::indicator:hover").pseudoClass(), 0x10u);
    // A negated state is left out of the result and reported through the argument, so a caller
    // that passes nothing does not learn of it.
    EXPECT_EQ(selector("a:!hover").pseudoClass(&neg), 0u);
    EXPECT_EQ(neg, 0x10u);
    // A selector without any pseudo gives 0x100 and not 0; 0 is the answer when there is a
    // pseudo-element but no state.
    EXPECT_EQ(selector("a").pseudoClass(), 0x100u);
    EXPECT_EQ(selector("a::indicator").pseudoElement().toStdString(), "indicator");

    // The tree is a > x, with b, c and d under x. Only d has a previous sibling, c. So "a b"
    // matches by walking up past x, while "a > b" fails because the direct parent is x.
    Node top{"a", "", nullptr, nullptr}, mid{"x", "", &top, nullptr}, leaf{"b", "", &mid, nullptr}, first{"c", "", &mid, nullptr}, second{"d", "", &mid, &first};
    TreeSelector ts;
    EXPECT_TRUE(ts.selectorMatches(selector("a b"), TreeSelector::ptr(&leaf)));
    EXPECT_FALSE(ts.selectorMatches(selector("a > b"), TreeSelector::ptr(&leaf)));
    EXPECT_TRUE(ts.selectorMatches(selector("x > b"), TreeSelector::ptr(&leaf)));
    EXPECT_TRUE(ts.selectorMatches(selector("c + d"), TreeSelector::ptr(&second)));
    EXPECT_FALSE(ts.selectorMatches(selector("b + d"), TreeSelector::ptr(&second)));
    EXPECT_EQ(ts.live, 0);
    // A comment between the selector and its block leaves a trailing
    // combinator: the rule never applies.
    const StyleSheet commented = parse("b /* c */ { color: red }");
    ASSERT_EQ(commented.styleRules.size(), 1u);
    EXPECT_FALSE(ts.selectorMatches(commented.styleRules[0].selectors[0], TreeSelector::ptr(&leaf)));
    // Only a lone part is refused so: a longer selector with a trailing
    // combinator walks up as usual.
    for (const char *css : {"a b/**/{}", "x > b /* c */ {}", "a x b/**/{}"}) {
        const StyleSheet sheet = parse(css);
        ASSERT_EQ(sheet.styleRules.size(), 1u) << css;
        const Selector &sel = sheet.styleRules[0].selectors[0];
        EXPECT_NE(sel.basicSelectors.back().relationToNext, BasicSelector::NoRelation) << css;
        EXPECT_TRUE(ts.selectorMatches(sel, TreeSelector::ptr(&leaf))) << css;
    }
    // The walk still tests the ancestors: those of b are x and a, so a selector that asks for c
    // fails even with the trailing combinator.
    EXPECT_FALSE(ts.selectorMatches(parse("c b/**/{}").styleRules[0].selectors[0], TreeSelector::ptr(&leaf)));
    EXPECT_EQ(ts.live, 0);

    StyleSheet sheet = parse("b { color: red } b { color: blue } b:hover { color: green } b:enabled { width: 1px }");
    // Origin and depth must be set before the push, since the selector stores its own copy of the
    // sheet.
    sheet.origin = StyleSheetOrigin_Inline;
    sheet.depth = 2;
    ts.styleSheets.push_back(sheet);
    std::vector<std::pair<int, StyleRule>> weighted;
    ts.matchRules(TreeSelector::ptr(&leaf), sheet.styleRules, sheet.origin, sheet.depth, &weighted);
    // Rules are matched here without regard to their states, so the hover rule is among the four.
    // Its declaration is left out only by declarationsForNode below, which returns three.
    ASSERT_EQ(weighted.size(), 4u);
    EXPECT_EQ(weighted[0].first, 1 + 8192);
    const std::vector<Declaration> d = ts.declarationsForNode(TreeSelector::ptr(&leaf));
    ASSERT_EQ(d.size(), 3u);
    // Red and blue have the same specificity, so they keep the order of the sheet, and the later
    // one, blue, comes after red for readers that let the last one win.
    EXPECT_EQ(d[1].colorValue(), CkuvRgba(0, 0, 255));
    EXPECT_EQ(d[2].propertyId, Width);
}

TEST(CssValues, LengthsColoursBrushesAndBorders)
{
    ValueExtractor v(decls("a { width: 1.5em; height: 12px; min-width: 12; min-height: 12pt; max-width: auto; "
                           "font-size: 20px }"));
    int w = -1, h = -1, minw = -1, minh = -1, maxw = -1, maxh = -1;
    EXPECT_TRUE(v.extractGeometry(&w, &h, &minw, &minh, &maxw, &maxh));
    // An em is the height of the declared font, not its pixel size.
    const int fontHeight = CkuvFontMetrics(v.font).height();
    // Were the two equal, the next check could not tell the font's height from its pixel size.
    // With a height of 23, for example, 1.5em is 34.5 and rounds to 35.
    ASSERT_NE(fontHeight, 20);
    EXPECT_EQ(w, int(std::lround(fontHeight * 1.5)));
    EXPECT_EQ(h, 12);
    EXPECT_EQ(minw, 12);
    // A length in pt reads as 0 and overwrites the caller's -1, unlike "auto".
    EXPECT_EQ(minh, 0);
    // "auto" is no number: the caller's default stays.
    EXPECT_EQ(maxw, -1);
    EXPECT_EQ(maxh, -1);

    // Lengths far beyond a screen are cut, so sums of them cannot overflow.
    ValueExtractor huge(decls("a { width: 99999999999px; height: -1e300em }"));
    EXPECT_TRUE(huge.extractGeometry(&w, &h, &minw, &minh, &maxw, &maxh));
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(h, -65535);
    // The readers differ for numbers beyond a 32-bit int: width above gives 65535, sizeValue gives
    // 0. The 999999 in the next line fits an int and is cut to the limit.
    EXPECT_EQ(decl("border-radius: 9999999999px").sizeValue(), CkuvSize(0, 0));
    EXPECT_EQ(decl("border-radius: 999999px").sizeValue(), CkuvSize(65535, 65535));

    // Filled with 9 so that a side the reader did not write would show.
    int m[4] = {9, 9, 9, 9}, p[4] = {9, 9, 9, 9};
    ValueExtractor box(decls("a { margin: 1px 2px; padding: 1px 2px 3px }"));
    EXPECT_TRUE(box.extractBox(m, p));
    EXPECT_EQ((std::vector<int>(m, m + 4)), (std::vector<int>{1, 2, 1, 2}));
    // The order is top, right, bottom, left. A missing left copies the right, and a missing bottom
    // copies the top, so 1 2 3 becomes 1 2 3 2.
    EXPECT_EQ((std::vector<int>(p, p + 4)), (std::vector<int>{1, 2, 3, 2}));

    EXPECT_EQ(decl("color: rgb(255, 0, 0)").colorValue(), CkuvRgba(255, 0, 0));
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(decl("color: rgba(255, 0, 0, 50%)").colorValue(), CkuvRgba(255, 0, 0, 128));
    EXPECT_EQ(decl("color: xrgb(255, 0, 0)").colorValue(), CkuvRgba(0, 0, 0, 0));
    EXPECT_EQ(decl("color: rgb(255, 0)").colorValue(), CkuvRgba(0, 0, 0, 0));
    // Components outside 0-255 are clamped, not wrapped.
    EXPECT_EQ(decl("color: rgb(300, -20, 128)").colorValue(), CkuvRgba(255, 0, 128));
    EXPECT_EQ(decl("color: red").colorValue(), CkuvRgba(255, 0, 0));
    CkuvPalette pal;
    pal.setBrush(CkuvPalette::All, CkuvPalette::Highlight, CkuvBrush(CkuvRgba(1, 2, 3)));
    EXPECT_EQ(decl("color: palette(highlight)").colorValue(pal), CkuvRgba(1, 2, 3));

    CkuvBrush b = decl("background: qlineargradient(x1:0)").brushValue();
    EXPECT_FALSE(b.isValid());
    b = decl("background: lineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 black)").brushValue();
    ASSERT_EQ(b.brushType(), KUV::GradientBrush);
    EXPECT_EQ(b.gradient().stops().count(), 2);
    // Coordinates and stops are not enough: the function's name picks the kind of gradient, and a
    // bare "gradient" picks none.
    EXPECT_FALSE(decl("background: gradient(x1:0, stop:0 white, stop:1 black)").brushValue().isValid());

    int widths[4] = {};
    BorderStyle styles[4] = {};
    CkuvBrush brushes[4];
    CkuvSize radii[4];
    ValueExtractor bx(decls("a { border: 2px dashed blue; border-radius: 4px }"));
    EXPECT_TRUE(bx.extractBorder(widths, brushes, styles, radii));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(widths[i], 2);
        EXPECT_EQ(styles[i], BorderDashed);
        EXPECT_EQ(brushes[i].color(), CkuvRgba(0, 0, 255));
        EXPECT_EQ(radii[i], CkuvSize(4, 4));
    }
    ValueExtractor nostyle(decls("a { border: 2px blue }"));
    nostyle.extractBorder(widths, brushes, styles, radii);
    // The array still holds the dashed style of the call before, so this shows that a border
    // without a style is written as none and not left as it was.
    EXPECT_EQ(styles[0], BorderNone);
    EXPECT_EQ(brushes[0].color(), CkuvRgba(0, 0, 255));
}

TEST(CssValues, FontsBackgroundsAlignmentAndImages)
{
    CkuvFont f;
    int adj = -255;
    ValueExtractor v(decls("a { font: bold italic 14px }"));
    EXPECT_TRUE(v.extractFont(&f, &adj));
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.fontSize(), 14);
    CkuvFont g;
    g.setFontSize(11);
    ValueExtractor large(decls("a { font: large }"));
    EXPECT_TRUE(large.extractFont(&g, &adj));
    // A size keyword gives a step through the second argument and leaves the font's own size at
    // 11; applying the step is up to the caller.
    EXPECT_EQ(adj, 1);
    EXPECT_EQ(g.fontSize(), 11);

    CkuvBrush brush;
    CkuvString image;
    int repeat = 0, align = 0, origin = 0, attach = 0, clip = 0;
    ValueExtractor bg(decls("a { background: url(/x.png) no-repeat red }"));
    EXPECT_TRUE(bg.extractBackground(&brush, &image, &repeat, &align, &origin, &attach, &clip));
    EXPECT_EQ(image.toStdString(), "/x.png");
    EXPECT_EQ(repeat, 1);
    EXPECT_EQ(brush.color(), CkuvRgba(255, 0, 0));
    ValueExtractor tr(decls("a { background: transparent }"));
    tr.extractBackground(&brush, &image, &repeat, &align, &origin, &attach, &clip);
    // The brush still held red from the call before, so "transparent" clears it actively.
    EXPECT_FALSE(brush.isValid());
    EXPECT_EQ(align, 0x4);

    // The result joins a horizontal and a vertical flag, and an axis that is not named is centred:
    // left is 0x01 with 0x80, top is 0x20 with 0x04. In "center left" the word center therefore
    // goes to the vertical axis.
    EXPECT_EQ(decl("text-align: left").alignmentValue(), 0x81);
    EXPECT_EQ(decl("text-align: center left").alignmentValue(), 0x81);
    EXPECT_EQ(decl("text-align: top").alignmentValue(), 0x24);
    EXPECT_EQ(decl("x: rect(1 2 3 4)").rectValue(), CkuvRect(1, 2, 3, 4));
    // The arguments are split at blanks, so the first one is "1,", which is no number and reads as
    // 0.
    EXPECT_EQ(decl("x: rect(1, 2 3 4)").rectValue(), CkuvRect(0, 2, 3, 4));
    EXPECT_EQ(decl("x: 3px 4px").sizeValue(), CkuvSize(3, 4));
    CkuvString url;
    // None of these start with a value, so the checks below rely on borderImageValue writing each
    // of them.
    int cuts[4], hm, vm;
    decl("border-image: url(/b.png) 1 2 round repeat").borderImageValue(&url, cuts, &hm, &vm);
    EXPECT_EQ(url.toStdString(), "/b.png");
    EXPECT_EQ((std::vector<int>(cuts, cuts + 4)), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(hm, TileMode_Round);
    EXPECT_EQ(vm, TileMode_Repeat);
    // Each feature sets its own bit, and the two named here join to 1 | 2.
    EXPECT_EQ(decl("style-features: background-color background-gradient").styleFeaturesValue(), 3);
}
