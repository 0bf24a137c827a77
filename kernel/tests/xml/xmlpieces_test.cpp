// Byte input of the reader: documents fed in pieces cut anywhere give what
// the whole document gives, and bytes that are not text are refused.

#include "tools/xml/kuvdom.h"
#include "kuvtestsupport.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
