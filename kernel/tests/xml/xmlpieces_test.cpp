// Byte input of the reader: documents fed in pieces cut anywhere give what
// the whole document gives, and bytes that are not text are refused.

#include "tools/xml/kuvdom.h"
#include "kuvtestsupport.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

using namespace Zarvik;
using kuvtest::parseXmlBytes;
using kuvtest::ParseResult;

namespace {

std::string joined(const ParseResult &r)
{
    std::string out = r.ok ? "ok\n" : "failed\n";
    for (const std::string &line : r.log)
        out += line + "\n";
    return out + r.error + "@" + std::to_string(r.line) + ":" + std::to_string(r.column);
}

const std::string bom = "\xef\xbb\xbf";

// Documents where a cut can fall inside a character, a mark, a declaration,
// a line break or a refused byte.
const std::string documents[] = {
    "<a/><!--\xc3\xa9-->",
    bom + "<?xml version='1.0'?><a/>",
    bom + "<a>\xe2\x82\xac</a>",
    "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xc3\xa9</a>",
    "<?xml version='1.0' encoding='ISO-8859-1' standalone='\xe9'?><a/>",
    "<?xml-stylesheet href='s' encoding='ISO-8859-1'?><a>\xc3\xa9</a>",
    "<a>x" + bom + "y</a>",
    "<a>\r\n<b>\r\n</c>",
    "<a>\r\r\n\n\r</a>",
    "<a b\x8d" "c='1'/>",
    "<a>x\xef\xbf\xbfy</a>",
    "<a>\xef\xbf\xbe</a>",
    "<a/>\xc3",
    "<a>&amp;<![CDATA[\xf0\x9f\x98\x80]]><?p d?></a>",
    "<!DOCTYPE a [<!ENTITY e 'v\xc3\xa9'>]><a x='&e;'>&e;</a>",
};

} // namespace

// Every way of cutting a document into two or three pieces gives the events,
// result, message and error position of reading it whole.
TEST(XmlPieces, EveryCutGivesTheWholeResult)
{
    for (const std::string &doc : documents) {
        for (bool namespaces : {false, true}) {
            const std::string whole = joined(parseXmlBytes(doc, {}, namespaces));
            bool same = true; // the first difference of each document is shown
            for (size_t i = 0; same && i <= doc.size(); ++i) {
                for (size_t j = i; same && j <= doc.size(); ++j) {
                    const std::vector<size_t> cuts = i == j ? std::vector<size_t>{i} : std::vector<size_t>{i, j};
                    const std::string parts = joined(parseXmlBytes(doc, cuts, namespaces));
                    same = parts == whole;
                    EXPECT_EQ(parts, whole) << "document " << doc << " cut at " << i << " and " << j;
                }
            }
        }
    }
}

// What the documents above give when read whole.
TEST(XmlPieces, WholeDocumentsReadAsText)
{
    struct Case {
        std::string doc;
        bool ok;
        std::string firstElement; // the log line of the document element, or the message
    };
    const Case cases[] = {
        {"<a/><!--\xc3\xa9-->", true, "comment(\xc3\xa9)"},
        {bom + "<?xml version='1.0'?><a/>", true, "pi(xml,version='1.0')"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xc3\xa9</a>", true, "characters(\xc3\x83\xc2\xa9)"},
        // Only the declaration names an encoding; other instructions are text.
        {"<?xml-stylesheet href='s' encoding='ISO-8859-1'?><a>\xc3\xa9</a>", true, "characters(\xc3\xa9)"},
        {"<a>x" + bom + "y</a>", true, "characters(x" + bom + "y)"},
        {"<a b\x8d" "c='1'/>", false, "CkuvXml: unexpected character\n"},
        {"<a>x\xef\xbf\xbfy</a>", false, "CkuvXml: unexpected character\n"},
        {"<a>\xef\xbf\xbe</a>", false, "CkuvXml: unexpected character\n"},
        {"<a/>\xc3", false, "CkuvXml: unexpected character\n"},
        {"<a>\xff</a>", false, "CkuvXml: unexpected character\n"},
    };
    for (const Case &c : cases) {
        const ParseResult r = parseXmlBytes(c.doc);
        EXPECT_EQ(r.ok, c.ok) << c.doc;
        if (c.ok) {
            bool found = false;
            for (const std::string &line : r.log)
                found = found || line == c.firstElement;
            EXPECT_TRUE(found) << c.doc << "\n" << joined(r);
        } else {
            EXPECT_EQ(r.error, c.firstElement) << c.doc;
            // nothing of the element holding the bad byte is reported
            for (const std::string &line : r.log)
                EXPECT_EQ(line.find("b\xef\xbf\xbd"), std::string::npos) << c.doc;
        }
    }
}

TEST(XmlPieces, RefusedByteIsLocated)
{
    const ParseResult r = parseXmlBytes("<a>\n <b c\xff='1'/></a>");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.column, 6);
    // the text in front of the tag, not the tag
    EXPECT_EQ(r.log.back(), "characters(\n )");
}

// A source reads each new document's declaration afresh, and no piece of a
// document starts its decoding over.
TEST(XmlPieces, SourceDecidesTheEncodingPerDocument)
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source;
    source.setData(CkuvByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>"));
    EXPECT_TRUE(reader.parse(&source));
    source.setData(CkuvByteArray("<?xml version='1.0' encoding='UTF-8'?><a>\xc3\xa9</a>"));
    EXPECT_TRUE(reader.parse(&source));
    EXPECT_EQ(rec.log[3], "characters(\xc3\xa9)");
    EXPECT_EQ(rec.log[9], "characters(\xc3\xa9)");

    // a failed document does not leave its encoding to the next one either
    source.setData(CkuvByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a>"));
    EXPECT_FALSE(reader.parse(&source));
    rec.log.clear();
    source.setData(CkuvByteArray("<a>\xc3\xa9</a>"));
    EXPECT_TRUE(reader.parse(&source));
    EXPECT_EQ(rec.log[2], "characters(\xc3\xa9)");
}

// A document that starts with an instruction named like the declaration is
// written as UTF-8 and read back as UTF-8.
TEST(XmlPieces, DomKeepsTextBehindAnInstructionNamedLikeTheDeclaration)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString::fromUtf8("<?xml-stylesheet href='s' encoding='ISO-8859-1'?><a>\xc3\xa9</a>")));
    const CkuvByteArray saved = doc.toByteArray();
    CkuvDomDocument again;
    ASSERT_TRUE(again.setContent(saved));
    EXPECT_EQ(again.documentElement().text(), CkuvString::fromUtf8("\xc3\xa9"));
}

// A zero byte ends the bytes of a document, in whichever piece it comes.
TEST(XmlPieces, ZeroByteEndsTheDocumentInAnyPiece)
{
    const std::string doc("<a>x</a>\0<b/>", 13);
    const ParseResult whole = parseXmlBytes(doc);
    EXPECT_TRUE(whole.ok);
    for (size_t cut = 1; cut < doc.size(); ++cut)
        EXPECT_EQ(joined(parseXmlBytes(doc, {cut})), joined(whole)) << cut;
}

namespace {

// A source of its own kind decodes the bytes it is given at once and hands
// the text on a character at a time: the reader's plain path, without the
// pieces a plain source's bytes are read in.
class WholeTextSource : public CkuvXmlInputSource {
};

struct LargeRead {
    std::string result;     // joined events, message and position
    CkuvString afterwards;  // the source's data() after the parse
};

LargeRead readLarge(CkuvXmlInputSource &source, const std::string &doc, const std::string &refuseAt,
                    const std::string &more = std::string())
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    rec.refuseAt = refuseAt;
    kuvtest::attach(reader, rec);
    source.setData(CkuvByteArray(doc.data(), int(doc.size())));
    ParseResult r;
    if (more.empty()) {
        r.ok = reader.parse(&source);
    } else {
        r.ok = reader.parse(&source, true);
        if (r.ok) {
            source.setData(CkuvByteArray(more.data(), int(more.size())));
            r.ok = reader.parseContinue() && reader.parseContinue();
        }
    }
    r.log = rec.log;
    r.error = rec.fatal;
    r.line = rec.fatalLine;
    r.column = rec.fatalColumn;
    return LargeRead{joined(r), source.data()};
}

} // namespace

// Documents larger than the pieces a reader takes of a plain source's bytes:
// characters, line breaks, tokens and refused bytes across the pieces' edges
// give what the same bytes decoded at once give.
TEST(XmlPieces, LargeDocumentsReadInPiecesGiveTheWholeResult)
{
    const size_t piece = 1 << 15;
    std::vector<std::string> docs;
    // A character of each length (and a broken one) at every place around
    // the first edge, behind an ASCII run that starts at a vector-aligned offset.
    for (const std::string ch : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x82", "\r\n", "\xff"}) {
        for (size_t at = piece - 4; at <= piece + 1; ++at) {
            std::string doc = "<a>" + std::string(at - 3, 'x') + ch + std::string(piece, 'y') + "</a>";
            docs.push_back(doc);
        }
    }
    // Tokens longer than several pieces.
    const std::string longText(5 * piece + 7, 'z');
    docs.push_back("<a>" + longText + "</a>");
    docs.push_back("<a><!--" + longText + "--></a>");
    docs.push_back("<a><![CDATA[" + longText + "]]></a>");
    docs.push_back("<a b='" + longText + "'/>");
    docs.push_back("<a><?p " + longText + "?></a>");
    // Errors in a later piece are located by the lines of all before them.
    std::string lines;
    for (int i = 0; i < 9000; ++i)
        lines += "<b>line</b>\r\n";
    docs.push_back("<a>" + lines + "<b c\xff='1'/></a>");
    docs.push_back("<a>" + lines + "</c>");
    docs.push_back("<a>" + lines + "</a>" + std::string("\0<b/>", 5));
    docs.push_back("<a>" + lines + "</a><b/>");
    docs.push_back("<a>" + lines);

    for (const std::string &doc : docs) {
        for (const std::string &refuse : {std::string(), std::string("endElement")}) {
            WholeTextSource text;
            CkuvXmlInputSource plain;
            const LargeRead expected = readLarge(text, doc, refuse);
            const LargeRead got = readLarge(plain, doc, refuse);
            EXPECT_EQ(got.result, expected.result) << doc.substr(0, 60) << " ... " << doc.size();
            EXPECT_EQ(got.afterwards.size(), expected.afterwards.size()) << doc.substr(0, 60);
            EXPECT_TRUE(got.afterwards == expected.afterwards) << doc.substr(0, 60);
        }
    }

    // Incremental: the large first piece is read in pieces before the parse
    // waits for the next one.
    WholeTextSource text;
    CkuvXmlInputSource plain;
    const std::string first = "<a>" + lines + "<b>\xe2\x82";
    const std::string second = "\xac</b></a>";
    const LargeRead expected = readLarge(text, first, std::string(), second);
    EXPECT_EQ(readLarge(plain, first, std::string(), second).result, expected.result);
    EXPECT_NE(expected.result.find("characters(\xe2\x82\xac)"), std::string::npos);
}

namespace {

// Reads documents whose one token spans most of them whole and in small
// pieces; whether each gives the same in both.
bool spanningTokensReadAlike()
{
    // Smaller where each step costs many times more; the normal build's
    // sizes are those that a reading quadratic in its pieces cannot finish.
    const size_t mib = kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated ? 1 << 17 : 1 << 20;
    std::string subset = "<!DOCTYPE a [\n";
    for (int i = 0; subset.size() < mib; ++i)
        subset += "<!ENTITY e" + std::to_string(i) + " \"v" + std::to_string(i) + "\">\n";
    subset += "]><a>&e7;</a>";
    // Many references to one parameter entity in an entity value, up to
    // just below the expansion limit.
    std::string expansions = "<!DOCTYPE a [<!ENTITY % b '" + std::string(1000, 'b') + "'><!ENTITY e \"";
    for (size_t i = 0; i < mib / 128; ++i)
        expansions += "%b;";
    expansions += "\">]><a/>";
    const std::string big(mib, 'v');
    std::string references = "<a b=\"";
    while (references.size() < mib)
        references += "vv&amp;&#38;";
    references += "\"/>";
    std::string model = "<!DOCTYPE a [<!ELEMENT a (b";
    while (model.size() < mib)
        model += "|(c,d)*";
    model += ")><!ELEMENT b (#PCDATA";
    while (model.size() < 2 * mib)
        model += "|b";
    model += ")*>]><a/>";
    std::string entities = "<!DOCTYPE a [<!ENTITY e 'v'>]><a b=\"";
    while (entities.size() < mib)
        entities += "&e;";
    entities += "\"/>";
    const struct {
        std::string doc;
        int piece;
    } cases[] = {
        {subset, 8},
        {"<!DOCTYPE a [<!ENTITY e \"" + big + "\">]><a>&e;</a>", 8},
        {"<" + std::string(2 * mib, 'n') + "/>", 8},
        {"<!DOCTYPE a [<!ENTITY e '<b c=\"'>]><a>&e;" + big + "\"/></a>", 8},
        {"<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"'>%p;" + big + "\">]><a>&e;</a>", 8},
        {expansions, 1},
        // Characters, references, white space and comments in long tokens.
        {references, 8},
        {"<a" + std::string(mib, ' ') + "/>", 8},
        {"<!DOCTYPE a [<!--" + big + "-->]><a/>", 8},
        {"<!DOCTYPE a SYSTEM \"" + big + "\"><a/>", 8},
        // Content models, values of entity references, long digit runs.
        {model, 8},
        {entities, 8},
        {"<a>&#" + std::string(mib, '0') + "65;&#x" + std::string(mib, '0') + "41;</a>", 8},
    };
    bool same = true;
    for (const auto &k : cases) {
        const ParseResult whole = kuvtest::parseXml(k.doc.c_str(), 0, false);
        const ParseResult pieces = kuvtest::parseXml(k.doc.c_str(), k.piece, false);
        if (!whole.ok || joined(pieces) != joined(whole)) {
            std::fprintf(stderr, "differs: %.40s\n", k.doc.c_str());
            same = false;
        }
    }
    return same;
}

} // namespace

// A token that spans most of the document, fed in small pieces, is read at
// about the cost of reading it whole: each piece's work is on what it
// brings, not on all that came before. Run in a child that a watchdog ends
// if the reading falls far behind.
TEST(XmlPieces, TokensSpanningTheDocumentAreReadInSmallPiecesWithoutHanging)
{
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kuvtest::scaledWaitMs(60000)));
                std::fprintf(stderr, "hangs\n");
                std::_Exit(3);
            }).detach();
            std::fprintf(stderr, "%s\n", spanningTokensReadAlike() ? "read alike" : "read differently");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "read alike");
}

namespace {

struct Shape {
    const char *name;
    std::string doc;
    int piece;
    bool ok = true; // read whole without an error
};

std::string hexDigits(size_t size)
{
    std::string s;
    for (size_t i = 0; i < size; ++i)
        s += "0123456789abcdef"[(i * 7 + i / 16) % 16];
    return s;
}

// Documents whose every piece used to make the reader read its unfinished
// token again from its start: long values of name characters, tags and
// attribute lists with many attributes (also a tag or declaration that an
// entity's text begins), values of references that expand to '&', long enumerations,
// comments with many dashes, literals with many '?', instructions with
// long targets, long white space and a long entity name before a value of
// references; and a tag with many attributes read whole.
std::vector<Shape> shapes()
{
    const size_t mib = kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated ? 1 << 17 : 1 << 20;
    const auto settings = [](size_t size) {
        return "<settings>\n<entry key=\"a\" value=\"1\"/>\n<entry key=\"state\" value=\"" + hexDigits(size)
               + "\"/>\n</settings>\n";
    };
    const auto many = [](const std::string &unit, size_t size) {
        std::string out;
        while (out.size() < size)
            out += unit;
        return out;
    };
    const auto attributes = [](size_t size) {
        std::string tag = "<a";
        for (int i = 0; tag.size() < size; ++i)
            tag += " a" + std::to_string(i) + "=\"v\"";
        return tag + "/>";
    };
    std::string defaults = "<!DOCTYPE a [<!ENTITY e 'v'><!ATTLIST a x CDATA \"";
    while (defaults.size() < mib)
        defaults += "&e;";
    defaults += "\">]><a/>";
    std::string ampersands = "<!DOCTYPE a [<!ENTITY e '&#38;#38;'>]><a b=\"";
    while (ampersands.size() < mib)
        ampersands += "&e;";
    ampersands += "\"/>";
    std::string enumeration = "<!DOCTYPE a [<!ATTLIST a x (v0";
    for (int i = 1; enumeration.size() < mib; ++i)
        enumeration += "|v" + std::to_string(i);
    enumeration += ") 'v0'>]><a/>";
    std::string definitions = "<!DOCTYPE a [<!ATTLIST a";
    for (int i = 0; definitions.size() < mib; ++i)
        definitions += " x" + std::to_string(i) + " CDATA 'v'";
    definitions += ">]><a/>";
    // Values whose references expand past the limit, in a tag and as a
    // default: the limit's error stands at the same reference.
    const std::string big(1 << 16, 'v');
    std::string overLimit = "<!DOCTYPE a [<!ENTITY e '" + big + "&#38;#38;'>]><a b=\"";
    std::string defaultOverLimit = "<!DOCTYPE a [<!ENTITY e '" + big + "'><!ATTLIST a x CDATA \"";
    for (int i = 0; i < 130; ++i) {
        overLimit += i % 2 ? "&e;" : "x&#38;&e;";
        defaultOverLimit += i % 2 ? "&e;" : "x&#38;&e;";
    }
    overLimit += "\"/>";
    defaultOverLimit += "\">]><a/>";
    // White space runs in the declarations, the document type and a tag.
    const auto spaced = [](size_t run) {
        const std::string ws(run, ' ');
        return "<?xml" + ws + "version='1.0'?><!DOCTYPE a" + ws + "[" + ws + "<!ATTLIST a" + ws
               + "x CDATA 'v'><!ENTITY e" + ws + "'v'>]><a b" + ws + "=" + ws + "'v'/>";
    };
    // Declarations that a parameter entity's text begins: many attribute
    // definitions, a long enumeration, a value of many references.
    const auto carriedDeclarations = [](size_t size) {
        std::string doc = "<!DOCTYPE a [<!ENTITY % q 'v'><!ENTITY % d '<!ATTLIST a'>"
                          "<!ENTITY % n '<!ATTLIST b x (v'><!ENTITY % g '<!ENTITY e \"'>%d;";
        for (int i = 0; doc.size() < size; ++i)
            doc += " x" + std::to_string(i) + " CDATA 'v'";
        doc += ">%n;";
        for (int i = 0; doc.size() < 2 * size; ++i)
            doc += "|v" + std::to_string(i);
        doc += ") 'v'>%g;";
        while (doc.size() < 3 * size)
            doc += "%q;";
        return doc + "\">]><a>&e;</a>";
    };
    std::string questions;
    while (questions.size() < mib)
        questions += "x?";
    std::string dashes = "<!DOCTYPE a [<!--";
    while (dashes.size() < 2 * mib)
        dashes += " -x";
    dashes += " -->]><a/>";
    return {
        {"ValueOfNameCharacters", "<a b=\"" + hexDigits(2 * mib) + "\"/>", 64},
        {"SettingsValue", settings(2 * mib), 64},
        {"SettingsValueInBlocks", settings(8 * mib), 4096},
        {"ManyAttributes", attributes(mib), 16},
        {"ManyAttributesWhole", attributes(4 * mib), 0},
        {"SmallTagsAfterALargeOne", "<r>" + attributes(4 * mib) + many("<b x='1'/>", 2 * mib) + "</r>", 16},
        {"DefaultOfReferences", defaults, 16},
        {"ReferencesToAmpersands", ampersands, 16},
        {"LongEnumeration", enumeration, 16},
        {"ManyDefinitions", definitions, 16},
        {"SubsetCommentWithDashes", dashes, 16},
        {"LongEntityNameWithReferences",
         "<!DOCTYPE a [<!ENTITY % q 'v'><!ENTITY " + std::string(mib / 2, 'n') + " '" + many("%q;", mib / 2) + "'>]><a/>",
         16},
        {"LiteralsWithQuestionMarks",
         "<!DOCTYPE a PUBLIC \"" + questions + "\" \"" + questions + "\" [<!ENTITY e SYSTEM '" + questions + "'>]><a/>",
         16},
        {"InstructionWithLongTarget", "<a><?" + std::string(mib, 't') + " " + questions + "?></a>", 16},
        {"CarriedTagWithManyAttributes",
         "<!DOCTYPE a [<!ENTITY e \"<b\">]><a>&e;" + attributes(mib).substr(2) + "</a>", 16},
        {"LongWhiteSpace", spaced(mib), 16},
        {"CarriedDeclarations", carriedDeclarations(mib / 4), 16},
        // Tags that an entity's text begins and the text after it ends, read whole.
        {"TagsBegunByAnEntityWhole", "<!DOCTYPE r [<!ENTITY s '<a '>]><r>" + many("&s;x='1'/>", 4 * mib) + "</r>", 0},
        {"TagsBegunByAnEntity", "<!DOCTYPE r [<!ENTITY s '<a '>]><r>" + many("&s;x='1'/>", mib) + "</r>", 64},
        {"ValueOverTheExpansionLimit", overLimit, 1, false},
        {"DefaultOverTheExpansionLimit", defaultOverLimit, 1, false},
    };
}

void PrintTo(const Shape &shape, std::ostream *os)
{
    *os << shape.name;
}

class XmlPiecesShape : public testing::TestWithParam<Shape> {};

} // namespace

// Each shape fed in small pieces is read at about the cost of its whole
// read, and alike; a child that a watchdog ends tells a reading far behind.
TEST_P(XmlPiecesShape, ReadsInSmallPiecesWithoutHanging)
{
    const Shape &k = GetParam();
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kuvtest::scaledWaitMs(30000)));
                std::fprintf(stderr, "hangs\n");
                std::_Exit(3);
            }).detach();
            const CkuvString text = CkuvString::fromUtf8(k.doc.c_str());
            const ParseResult whole = kuvtest::parseXml(text, 0, false);
            bool alike = true;
            if (k.piece > 0) {
                // An error ends the call that brings its character (on the first line).
                int last = 0;
                const int pieces = (text.size() + k.piece - 1) / k.piece;
                const ParseResult parts =
                    kuvtest::parseXmlPieces(pieces, true, false, [&](CkuvXmlInputSource &s, int at) {
                        last = at;
                        s.setData(text.mid(at * k.piece, k.piece));
                    });
                alike = joined(parts) == joined(whole) && (parts.ok || last == (parts.column - 1) / k.piece);
            }
            std::fprintf(stderr, "%s\n", whole.ok == k.ok && alike ? "read alike" : "read differently");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "read alike");
}

INSTANTIATE_TEST_SUITE_P(Shapes, XmlPiecesShape, testing::ValuesIn(shapes()),
                         [](const testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

namespace {

// Random documents: a document type with entity, attribute-list, element
// and notation declarations, comments and instructions; elements with
// attributes whose values hold references; text, references, sections and
// comments in content. Names, values, literals and texts are sometimes
// long; a few characters are sometimes changed, so that errors stand
// anywhere.
class RandomDocument {
public:
    explicit RandomDocument(unsigned seed) : rng(seed) {}

    std::string make()
    {
        openValue = false;
        std::string doc;
        if (chance(3))
            doc += "<?xml version='1.0'?>";
        if (chance(2))
            doc += doctype();
        doc += element(0);
        if (chance(4))
            doc += "<!--" + text("-") + "-->";
        mutate(doc);
        return doc;
    }

    std::mt19937 rng;

private:
    bool openValue = false; // the entity t's tag ends inside a value
    int upTo(int n) { return int(rng() % unsigned(n)); }
    bool chance(int n) { return upTo(n) == 0; }
    size_t length() { return chance(6) ? size_t(100 + upTo(3000)) : size_t(upTo(6)); }

    std::string name()
    {
        static const char first[] = "abcxyz_:";
        static const char more[] = "abcxyz_:-.09";
        std::string n(1, first[upTo(8)]);
        for (size_t k = length(); k > 0; --k)
            n += more[upTo(12)];
        return n;
    }
    // Text without the characters in `avoid`, with references when refs.
    std::string text(const char *avoid, bool refs = false)
    {
        static const char chars[] = "ab x09\n-?]>;#%&<'\"";
        std::string t;
        for (size_t k = length(); k > 0; --k) {
            if (refs && chance(8)) {
                static const char *const r[] = {"&amp;", "&#38;", "&#x41;", "&e0;", "&e1;", "&lt;", "&u;", "&#38;#38;"};
                t += r[upTo(8)];
                continue;
            }
            const char ch = chars[upTo(int(sizeof chars) - 1)];
            if (!std::strchr(avoid, ch))
                t += ch;
        }
        return t;
    }
    std::string quoted(const char *avoid, bool refs)
    {
        const char q = chance(2) ? '"' : '\'';
        const char both[] = {q, '&', '<', '%', 0};
        std::string avoided = std::string(avoid) + both;
        return q + text(avoided.c_str(), refs) + q;
    }
    std::string doctype()
    {
        std::string d = "<!DOCTYPE " + name();
        if (chance(3))
            d += " SYSTEM " + quoted("", false);
        d += " [";
        for (int k = upTo(8); k >= 0; --k) {
            switch (upTo(11)) {
            case 0:
                d += "<!ENTITY e" + std::to_string(upTo(2)) + " " + quoted("", true) + ">";
                break;
            case 1:
                d += "<!ENTITY % p " + quoted("", true) + ">%p;";
                break;
            case 2: {
                d += "<!ATTLIST " + name();
                for (int a = upTo(chance(4) ? 300 : 3); a >= 0; --a) {
                    d += " " + name() + (chance(2) ? " CDATA" : " (" + name() + "|" + name() + ")");
                    d += chance(3) ? " #IMPLIED" : " " + quoted("", true);
                }
                d += ">";
                break;
            }
            case 3:
                d += "<!ELEMENT " + name() + " (" + name() + (chance(2) ? "|" : ",") + name() + ")*>";
                break;
            case 4:
                d += "<!NOTATION " + name() + " PUBLIC " + quoted("'\"", false) + ">";
                break;
            case 5:
                d += "<!--" + text("-") + "-->";
                break;
            case 6:
                d += "<?p " + text("?") + "?>";
                break;
            case 8: {
                // Declarations that the subset after the reference goes on.
                d += "<!ENTITY % d \"<!ATTLIST " + name() + "\">%d;";
                for (int a = upTo(chance(3) ? 300 : 3); a >= 0; --a)
                    d += " " + name() + (chance(2) ? " CDATA " + quoted("", true) : " (" + name() + "|" + name() + ") #IMPLIED");
                d += ">";
                break;
            }
            case 9:
                d += "<!ENTITY % g \"<!ENTITY f '\">%g;" + text("'%&<") + (chance(2) ? "%p;&#38;" : "") + "'>";
                break;
            case 7:
                // A tag that the content after the reference goes on.
                openValue = chance(2);
                d += openValue ? "<!ENTITY t \"<tb x='1' y='\">" : "<!ENTITY t \"<tb\">";
                break;
            default:
                d += "<!ENTITY u SYSTEM " + quoted("", false) + ">";
                break;
            }
            if (chance(2))
                d += "\n";
        }
        return d + "]>";
    }
    std::string element(int depth)
    {
        const std::string tag = name();
        std::string e = "<" + tag;
        for (int a = upTo(chance(5) ? 400 : 4); a > 0; --a)
            e += (chance(2) ? " " : "\n") + name() + "=" + quoted("", true);
        if (chance(4))
            return e + "/>";
        e += ">";
        for (int k = upTo(depth < 4 ? 5 : 1); k > 0; --k) {
            switch (upTo(6)) {
            case 0:
                e += element(depth + 1);
                break;
            case 5:
                e += "&t;" + (openValue ? text("'<&") + "'" : std::string());
                for (int a = upTo(chance(3) ? 300 : 3); a > 0; --a)
                    e += " " + name() + "=" + quoted("", true);
                e += "/>";
                break;
            case 1:
                e += text("<&]", false) + (chance(2) ? "&e0;" : "&#x42;");
                break;
            case 2:
                e += "<![CDATA[" + text("]") + "]]>";
                break;
            case 3:
                e += "<!--" + text("-") + "-->";
                break;
            default:
                e += "<?q " + text("?") + "?>";
                break;
            }
        }
        return e + "</" + tag + " >";
    }
    void mutate(std::string &doc)
    {
        static const char chars[] = "<>&;'\"=/!?-[]%#ax 9";
        for (int k = chance(2) ? upTo(3) : 0; k > 0 && !doc.empty(); --k) {
            const size_t at = size_t(rng() % doc.size());
            const char ch = chars[upTo(int(sizeof chars) - 1)];
            switch (upTo(3)) {
            case 0:
                doc[at] = ch;
                break;
            case 1:
                doc.insert(at, 1, ch);
                break;
            default:
                doc.erase(at, 1);
                break;
            }
        }
    }
};

} // namespace

// Random documents read whole and in pieces of random sizes give the same
// events, result, message and error position.
TEST(XmlPieces, RandomDocumentsReadAlikeWholeAndInPieces)
{
    RandomDocument random(20261217);
    const int documents = kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated ? 150 : 1500;
    int failures = 0;
    for (int n = 0; n < documents && failures < 3; ++n) {
        const std::string doc = random.make();
        const CkuvString text = CkuvString::fromUtf8(doc.c_str());
        const bool namespaces = random.rng() % 2 == 0;
        const std::string whole = joined(kuvtest::parseXml(text, 0, namespaces));
        // Pieces of one size, or of sizes drawn anew for each.
        const int fixed = random.rng() % 3 == 0 ? 1 + int(random.rng() % 64) : 0;
        std::vector<int> cuts{0};
        while (cuts.back() < text.size())
            cuts.push_back(cuts.back() + (fixed ? fixed : 1 + int(random.rng() % (random.rng() % 4 ? 16 : 4096))));
        const int pieces = std::max(1, int(cuts.size()) - 1);
        const ParseResult parts = kuvtest::parseXmlPieces(pieces, true, namespaces, [&](CkuvXmlInputSource &s, int k) {
            s.setData(text.mid(cuts[size_t(k)], cuts[size_t(k) + 1] - cuts[size_t(k)]));
        });
        if (joined(parts) != whole) {
            ++failures;
            ADD_FAILURE() << "document " << n << " (" << doc.size() << " bytes, pieces "
                          << (fixed ? std::to_string(fixed) : std::string("random")) << "): " << doc.substr(0, 300)
                          << "\nwhole:  " << whole.substr(whole.size() > 300 ? whole.size() - 300 : 0)
                          << "\npieces: " << joined(parts).substr(joined(parts).size() > 300 ? joined(parts).size() - 300 : 0);
        }
    }
}

namespace {

std::vector<int> evenCuts(int size, int piece)
{
    std::vector<int> cuts;
    for (int at = piece; at < size + piece; at += piece)
        cuts.push_back(std::min(at, size));
    return cuts;
}

} // namespace

// In pieces the resolver is asked where the whole read asks it: after
// everything before the reference has been reported. An error behind the
// reference still ends the call that brings its character.
TEST(XmlPieces, ResolverIsAskedInDocumentOrder)
{
    const struct {
        const char *xml;
        int at; // in pieces of one character: the call that fails, -1 none
        const char *refuseAt = "";
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '<!ENTITY y ~t~>'><!ENTITY x 'v'>%p;<!ENTITY z 'w'>]><a>&y;</a>", -1},
        // Declarations inside the entity's text before a reference in it.
        {"<!DOCTYPE a [<!ENTITY % q SYSTEM '<!ENTITY y ~t~>'><!ENTITY % i '<!ENTITY j \"k\">&#37;q;'>"
         "<!ENTITY x 'v'>%i;<!ENTITY z 'w'>]><a>&y;&j;</a>",
         -1},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY x 'v'><!ENTITY e 'a%p;b'><!ENTITY z 'w'>]><a>&e;</a>", -1},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%p;b%p;c'>]><a>&e;</a>", -1},
        // A skipped entity before the reference in the same value.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY x 'v'><!ENTITY e 'a%u;b%p;c'><!ENTITY z 'w'>]><a>&e;</a>", -1},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%u;b%p;c%p;'><!BAD>]><a/>", 66},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%u;b%p;c% x'>]><a/>", 60},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%u;b%p;c%p;%u;%p;d'>]><a>&e;</a>", -1},
        // A refusal ends the call in which its event is reported.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%u;b%p;c'>]><a/>", 53, "skippedEntity"},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'tt'><!ENTITY e 'a%p;b%u;c'>]><a/>", 57, "skippedEntity"},
        // A declaration the entity's text leaves open, closed after the reference.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '<!ENTITY y ~t'>%p;~><!ENTITY z 'w'>]><a>&y;</a>", 66},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '<!ENTITY y ~%u;'>%p;%u;%p;'><!BAD>]><a/>", 64},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'refuse'><!ENTITY x 'v'>%p;<!ENTITY z 'w'>]><a/>", 59},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '<!BAD>'><!ENTITY x 'v'>%p;<!ENTITY z 'w'>]><a/>", 59},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM ' '><!ENTITY x 'v'>%p; <!BAD ]><a/>", 58},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p1'><!ENTITY % q SYSTEM 'q1'>%p;<!ENTITY z 'w'>%q;%p;]><a/>", 65},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM '<!--c-->'><?pi d?>%p;<!--d-->]><a/>", -1},
        // A second document type, which a trial of the first reaches.
        {"<!DOCTYPE a [<!ENTITY % d '<?p'>%d; x?>]><!DOCTYPE a [<!ENTITY % p SYSTEM '<!ENTITY y ~t~>'>%p;]><a/>", 96},
        // References in content.
        {"<!DOCTYPE a [<!ENTITY x SYSTEM 'xx'><!ENTITY y 'v'>]><a>t&y;u&x;w<b/>&x;</a>", -1},
        {"<!DOCTYPE a [<!ENTITY x SYSTEM '<b>'><!ENTITY u SYSTEM '</b>'>]><a>t&x;u&u;w</a>", -1},
    };
    for (const auto &k : cases) {
        const CkuvString text = CkuvString::fromUtf8(k.xml);
        const std::string whole = kuvtest::readWithResolver(text, {}, nullptr, k.refuseAt);
        for (int piece : {1, 2, 3, 5, 7, 16, 4096}) {
            int failedCall = 0;
            EXPECT_EQ(kuvtest::readWithResolver(text, evenCuts(text.size(), piece), &failedCall, k.refuseAt), whole)
                << k.xml << " piece " << piece;
            if (piece == 1) {
                EXPECT_EQ(failedCall, k.at) << k.xml;
            }
        }
    }
}

namespace {

// A random internal subset of external and internal parameter entities,
// references to them in the subset and in entity values, skipped ones and
// declarations their texts leave open, and a document element that uses
// its entities.
std::string randomSubset(std::mt19937 &rng)
{
    const auto upTo = [&rng](int n) { return int(rng() % unsigned(n)); };
    static const char *const texts[] = {"<!ENTITY y ~t~>", "<!ENTITY y ~t", "<!--c-->", "<?pi x?>", "<!BAD>", " ",
                                        "refuse", "<!ENTITY y ~%u;", "%u;", "<!ENTITY % z ~<!ENTITY w ~~>~>%z;"};
    std::string d = "<!DOCTYPE a [";
    for (int k = upTo(3); k >= 0; --k)
        d += "<!ENTITY % p" + std::to_string(k) + " SYSTEM '" + texts[upTo(int(sizeof texts / sizeof *texts))] + "'>";
    for (int k = upTo(8) + 1; k > 0; --k) {
        const std::string p = std::to_string(upTo(3));
        switch (upTo(9)) {
        case 0:
        case 1:
            d += "<!ENTITY % p" + p + " SYSTEM '" + texts[upTo(int(sizeof texts / sizeof *texts))] + "'>";
            break;
        case 2:
            d += "<!ENTITY % i" + p + " '<!ENTITY j" + p + " \"k\">&#37;p" + std::to_string(upTo(3)) + ";'>";
            break;
        case 8:
            // References inside a value, through an internal entity.
            d += "<!ENTITY % v" + p + " '&#37;u;&#37;p" + p + ";'><!ENTITY f" + p + " 'x%v" + p + ";y%v" + p + ";'>";
            break;
        case 3:
            d += std::string(upTo(2) ? "%p" : "%i") + p + ";";
            break;
        case 4:
            d += "<!ENTITY e" + p + " 'a" + (upTo(2) ? "%u;" : "") + "b%p" + p + ";c" + (upTo(2) ? "%p0;" : "") + "'>";
            break;
        case 5:
            d += upTo(2) ? "'>" : "%u;";
            break;
        case 6:
            d += upTo(2) ? "<!--d-->" : "<?q r?>";
            break;
        default:
            d += "<!ENTITY x" + p + " 'v'>";
            break;
        }
        if (upTo(3) == 0)
            d += " ";
    }
    d += "]>";
    if (upTo(8) == 0)
        d += "<!DOCTYPE a [<!ENTITY % r SYSTEM '<!ENTITY y ~t~>'>%r;%u;]>";
    d += "<a>&e0;&y;</a>";
    if (upTo(4) == 0)
        d[size_t(upTo(int(d.size())))] = "<>%;'a "[upTo(7)];
    return d;
}

} // namespace

// Random internal subsets of external and internal parameter entities,
// references to them in the subset and in entity values, skipped ones and
// declarations their texts leave open, read whole and in random pieces:
// the same events, the resolver's questions among them, and result, also
// where the content handler refuses a skipped entity.
TEST(XmlPieces, RandomSubsetsAskTheResolverAlikeWholeAndInPieces)
{
    std::mt19937 rng(20261218);
    const auto upTo = [&rng](int n) { return int(rng() % unsigned(n)); };
    const int documents = kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated ? 300 : 3000;
    int failures = 0;
    for (int n = 0; n < documents && failures < 3; ++n) {
        const std::string d = randomSubset(rng);
        const CkuvString text = CkuvString::fromUtf8(d.c_str());
        const std::string refuse = upTo(5) == 0 ? "skippedEntity" : "";
        const std::string whole = kuvtest::readWithResolver(text, {}, nullptr, refuse);
        std::vector<int> cuts;
        // Pieces of one character, all in one piece, or of random sizes.
        const int fixed = upTo(3) == 0 ? 1 : upTo(4) == 0 ? text.size() : 0;
        for (int at = 0; at < text.size();)
            cuts.push_back(at = std::min(text.size(), at + (fixed ? fixed : 1 + upTo(16))));
        if (cuts.empty())
            cuts.push_back(0);
        const std::string parts = kuvtest::readWithResolver(text, cuts, nullptr, refuse);
        if (parts != whole) {
            ++failures;
            ADD_FAILURE() << "document " << n << ": " << d << "\nwhole:  " << whole << "\npieces: " << parts;
        }
    }
}

namespace {

// Random elements with namespace declarations, prefixed names that are
// declared, undeclared or declared later, and empty and default ones.
std::string randomNamespaces(std::mt19937 &rng)
{
    const auto upTo = [&rng](int n) { return int(rng() % unsigned(n)); };
    static const char *const prefixes[] = {"p", "q", "r", "xml", "xmlns", ""};
    const auto qname = [&] {
        const std::string prefix = prefixes[upTo(6)];
        return (prefix.empty() ? std::string("e") : prefix + ":") + char('a' + upTo(3));
    };
    std::string d;
    std::vector<std::string> open;
    for (int k = upTo(12) + 1; k > 0; --k) {
        if (!open.empty() && upTo(3) == 0) {
            d += "</" + open.back() + ">";
            open.pop_back();
            continue;
        }
        const std::string tag = qname();
        d += "<" + tag;
        for (int a = upTo(4); a > 0; --a) {
            switch (upTo(4)) {
            case 0:
                d += std::string(" xmlns") + (upTo(3) ? std::string(":") + prefixes[upTo(3)] : std::string()) + "='u"
                     + std::to_string(upTo(3)) + "'";
                break;
            case 1:
                d += " " + qname() + "='v'";
                break;
            case 2:
                d += " xmlns:" + std::string(prefixes[upTo(3)]) + "=''";
                break;
            default:
                d += " a" + std::to_string(upTo(3)) + "=\"w\"";
                break;
            }
        }
        if (upTo(3) == 0) {
            d += "/>";
            continue;
        }
        d += ">";
        open.push_back(tag);
        if (upTo(2))
            d += "t";
    }
    while (!open.empty()) {
        d += "</" + open.back() + ">";
        open.pop_back();
    }
    if (upTo(6) == 0 && !d.empty())
        d[size_t(upTo(int(d.size())))] = ":<>'x "[upTo(6)];
    return d;
}

// Short runs of the pieces markup is made of, in any order.
std::string randomMarkup(std::mt19937 &rng)
{
    static const char *const bits[] = {
        "<", ">", "a", "b:c", "xmlns:p='u'", "p:", "&", ";", "&e;", "&f;", "&amp;", "&#", "x", "6", "'", "\"", "=",
        "<!", "--", "-", "]]>", "]", "[", "<?", "?>", "?", "%", "%p;", "<!DOCTYPE d [", "<!ENTITY e '",
        "<!ENTITY f \"<b ", "<!ENTITY % p '", "<!ATTLIST a x CDATA ", "#IMPLIED", "<!ELEMENT a (", "|", ")", "*",
        "<!NOTATION n PUBLIC 'p'", " SYSTEM 's'", "<![CDATA[", " ", "\n", "\r", "\t", "/", "</a>", "<a>", "<a/>",
        "<?xml version='1.0'", " encoding='UTF-8'", " standalone='yes'", "\xc3\xa9", "<b x='1' y=\"2\"/>", "NDATA n",
        "ANY", "EMPTY", "#PCDATA", "<!--c-->", "&#x41;", "&#0;"};
    std::string d;
    for (int k = 1 + int(rng() % 40); k > 0; --k)
        d += bits[rng() % (sizeof bits / sizeof *bits)];
    return d;
}

std::vector<int> cutsOf(int size, int piece)
{
    std::vector<int> cuts;
    for (int at = piece; at < size + piece; at += piece)
        cuts.push_back(std::min(at, size));
    if (cuts.empty())
        cuts.push_back(0);
    return cuts;
}

} // namespace

// The reader fed in pieces is one reading: after each piece the calls have
// reported exactly what the first call of a parse of all that has come
// reports (so each event stands in the call that brings what completes it,
// each error in the call that brings its character, the resolver is asked
// where a whole read asks it), and all calls together give the whole read.
// Random documents, subsets, namespaces and markup, with every feature and
// refusals, in pieces of 1, 2, 3, 7 and random sizes.
TEST(XmlPieces, EachCallReportsWhatItsDataCompletes)
{
    RandomDocument random(20261219);
    std::mt19937 &rng = random.rng;
    static const char *const refusals[] = {"startElement", "endElement", "characters", "startDTD", "endDTD",
                                           "comment", "pi", "internalEntityDecl", "skippedEntity",
                                           "startPrefixMapping", "endPrefixMapping", "startEntity", "endEntity",
                                           "attributeDecl", "notationDecl", "startCDATA", "endDocument"};
    const int documents = kuvtest::kuvTestSanitized || kuvtest::kuvTestEmulated ? 40 : 400;
    int failures = 0;
    for (int n = 0; n < documents && failures < 3; ++n) {
        std::string doc;
        switch (n % 4) {
        case 0:
            do
                doc = random.make();
            while (doc.size() > 1500);
            break;
        case 1:
            doc = randomSubset(rng);
            break;
        case 2:
            doc = randomNamespaces(rng);
            break;
        default:
            doc = randomMarkup(rng);
            break;
        }
        const CkuvString text = CkuvString::fromUtf8(doc.c_str());
        kuvtest::ReadOptions options;
        options.namespaces = rng() % 2 == 0;
        options.entities = rng() % 3 == 0;
        options.whitespace = rng() % 4 != 0;
        if (rng() % 4 == 0)
            options.refuseAt = refusals[rng() % (sizeof refusals / sizeof *refusals)];
        std::vector<std::vector<int>> cutsList;
        for (int piece : {1, 2, 3, 7})
            cutsList.push_back(cutsOf(text.size(), piece));
        std::vector<int> randomCuts;
        for (int at = 0; at < text.size();)
            randomCuts.push_back(at = std::min(text.size(), at + 1 + int(rng() % 64)));
        cutsList.push_back(randomCuts.empty() ? std::vector<int>{0} : randomCuts);
        for (const std::vector<int> &cuts : cutsList) {
            std::string difference = kuvtest::readsAsOne(text, cuts, options);
            if (difference.empty())
                difference = kuvtest::eventsStandWhereTheirDataCame(text, cuts, options);
            if (!difference.empty()) {
                ++failures;
                ADD_FAILURE() << "document " << n << " in " << cuts.size() << " pieces: " << doc << "\n"
                              << difference;
                break;
            }
        }
    }
}

// The document type in pieces: startDTD is reported when the internal subset
// begins, each declaration, comment, instruction and skipped parameter
// entity of it in the call that reads it (also from a parameter entity's
// text, and one that the text after the reference ends), and a refusal of
// it ends that call.
TEST(XmlPieces, DeclarationsAreReportedInTheCallThatReadsThem)
{
    const struct {
        const char *item;
        const char *events;
        const char *refuse; // the item's event that a handler refuses
    } cases[] = {
        {"<!ENTITY e 'x'>", "internalEntityDecl(e,x)\n", "internalEntityDecl"},
        {"<!ENTITY % p 'x'>", "internalEntityDecl(%p,x)\n", "internalEntityDecl"},
        {"<!ENTITY e SYSTEM 's'>", "externalEntityDecl(e,<null>,s)\n", "externalEntityDecl"},
        {"<!ENTITY % p PUBLIC 'i' 's'>", "externalEntityDecl(%p,i,s)\n", "externalEntityDecl"},
        {"<!ENTITY u SYSTEM 's' NDATA n>", "unparsedEntityDecl(u,<null>,s,n)\n", "unparsedEntityDecl"},
        {"<!NOTATION n SYSTEM 's'>", "notationDecl(n,<null>,s)\n", "notationDecl"},
        {"<!ATTLIST a b CDATA #IMPLIED c CDATA 'v'>", "attributeDecl(a,b)\nattributeDecl(a,c)\n", "attributeDecl"},
        {"<!ELEMENT a (b|c)*>", "", "startDTD"},
        {"<!--c-->", "comment(c)\n", "comment"},
        {"<?p d?>", "pi(p,d)\n", "pi"},
        {"%u;", "skippedEntity(%u)\n", "skippedEntity"},
        {"<!ENTITY % d '<!ENTITY g \"v\"><!--c--><?p d?>'>%d;",
         "internalEntityDecl(%d,<!ENTITY g \"v\"><!--c--><?p d?>)\ninternalEntityDecl(g,v)\ncomment(c)\npi(p,d)\n", "pi"},
        {"<!ENTITY % o '<!ENTITY g \"'>%o;v\">", "internalEntityDecl(%o,<!ENTITY g \")\ninternalEntityDecl(g, v)\n",
         "internalEntityDecl"},
        {"<!ENTITY % x SYSTEM '<!ENTITY g ~v~>'>%x;",
         "externalEntityDecl(%x,<null>,<!ENTITY g ~v~>)\nresolveEntity(<!ENTITY g ~v~>)\ninternalEntityDecl(g,v)\n",
         "internalEntityDecl"},
    };
    for (const auto &k : cases) {
        const std::string head = "<!DOCTYPE a [" + std::string(k.item);
        const CkuvString text = CkuvString::fromUtf8((head + "<!ENTITY z 'w'>]><a/>").c_str());
        const std::vector<int> cuts{int(head.size()), text.size()};
        const std::string first = "startDocument\nstartDTD(a,<null>,<null>)\n" + std::string(k.events);
        EXPECT_EQ(kuvtest::eventsByCall(text, cuts).front(), first + "true\n") << k.item;
        // Refused, the call ends at that event's first report.
        kuvtest::ReadOptions refusing;
        refusing.refuseAt = k.refuse;
        const std::string until = first.substr(0, first.find('\n', first.find(k.refuse)) + 1);
        const std::string refused = kuvtest::eventsByCall(text, cuts, refusing).front();
        EXPECT_EQ(refused.substr(0, until.size() + 6), until + "false ") << k.item;
    }
    // Nothing of the subset has come but white space: startDTD waits for what
    // follows it.
    const CkuvString text("<!DOCTYPE a [ <!ENTITY e 'x'>]><a/>");
    const std::vector<std::string> calls = kuvtest::eventsByCall(text, {13, 14, 29, text.size()});
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "startDocument\ntrue\n");
    EXPECT_EQ(calls[1], "true\n");
    EXPECT_EQ(calls[2], "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x)\ntrue\n");
}

// The resolver is asked where a whole read asks it, wherever the document is
// cut: at the reference in content, after the document type is reported;
// its refusal is reported there.
TEST(XmlPieces, ResolverIsAskedWhereTheWholeReadAsksIt)
{
    for (const char *system : {"X", "refuse"}) {
        const CkuvString text = CkuvString::fromUtf8(
            (std::string("<!DOCTYPE a [<!ENTITY x SYSTEM \"") + system + "\"><!ENTITY % d \"\">]><e>&x;</e>").c_str());
        const std::string whole = kuvtest::readWithResolver(text, {});
        EXPECT_LT(whole.find("startElement"), whole.find("resolveEntity")) << whole;
        for (int cut = 1; cut < text.size(); ++cut)
            EXPECT_EQ(kuvtest::readWithResolver(text, {cut, text.size()}), whole) << system << " cut at " << cut;
    }
}
