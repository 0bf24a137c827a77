// The event-driven reader: events and messages of each construct, whole and
// in pieces, namespaces, the document type with its entities, and the limits
// that end hostile input.

#include "kernel/file/kuvbuffer.h"
#include "kernel/xml/kuvxmlutils.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::parseXml;
using kuvtest::ParseResult;

// Feeds short documents to the XML reader and compares the events, messages and positions it
// reports with tables of expected text. The first tests work on the parts beneath it: character
// classes, input source, attribute list and namespace table. Table tests mostly go through
// parseXml(), which takes the piece size (0 for the whole text) and whether namespaces are on, and
// returns a log with the error and its place. Tests that need their own handler, resolver or
// features attach an XmlRecorder to a reader themselves. Piecewise, they call parse() with true,
// then setData() and parseContinue() in turn; a call that finds no new data ends the document.
typedef std::vector<std::string> Log;

// Ends each entry with a newline, the last one too, so an expected text has to close with one as
// well. An empty log gives an empty string. A single string makes a failed comparison show the
// whole event sequence at once.
static std::string joined(const Log &log)
{
    std::string out;
    for (const std::string &line : log)
        out += line + "\n";
    return out;
}

// Probes the predicates at the edges of their ranges, one code unit at a time, where a slip in a
// range table would show. The string predicates are checked on their first character, on a
// forbidden character and on empty input.
TEST(XmlUtils, CharacterClasses)
{
    // Of the control characters below 0x20, XML 1.0 admits tab, line feed and carriage return, so
    // 0x09 passes while 0x0B, between two of them, fails.
    EXPECT_TRUE(CkuvXmlUtils::isChar(CkuvChar(kuint16(0x09))));
    EXPECT_FALSE(CkuvXmlUtils::isChar(CkuvChar(kuint16(0x0B))));
    // 0xFFFD is the last 16-bit value that counts as a character; its neighbour 0xFFFE is already
    // outside.
    EXPECT_TRUE(CkuvXmlUtils::isChar(CkuvChar(kuint16(0xFFFD))));
    EXPECT_FALSE(CkuvXmlUtils::isChar(CkuvChar(kuint16(0xFFFE))));
    // Half of a surrogate pair is no character by itself, and the predicate sees one unit without
    // its partner.
    EXPECT_FALSE(CkuvXmlUtils::isChar(CkuvChar(kuint16(0xD800))));
    EXPECT_TRUE(CkuvXmlUtils::isLetter(CkuvChar('A')));
    // The multiplication sign 0x00D7 lies amid the accented Latin letters, so one unbroken range
    // over that block would wrongly let it in.
    EXPECT_FALSE(CkuvXmlUtils::isLetter(CkuvChar(kuint16(0x00D7))));
    // The ideographic zero 0x3007 stands apart from the large block of ideographs and needs its
    // own entry.
    EXPECT_TRUE(CkuvXmlUtils::isLetter(CkuvChar(kuint16(0x3007))));
    // The middle dot may continue a name although it is not a letter.
    EXPECT_TRUE(CkuvXmlUtils::isNameChar(CkuvChar(kuint16(0x00B7))));
    // Digits are not limited to ASCII: 0x0660 is the Arabic-Indic zero.
    EXPECT_TRUE(CkuvXmlUtils::isDigit(CkuvChar(kuint16(0x0660))));
    EXPECT_TRUE(CkuvXmlUtils::isCombiningChar(CkuvChar(kuint16(0x0300))));
    // An NCName is the part of a name on one side of the colon, so a colon disqualifies it, as do
    // a leading digit and an empty string.
    EXPECT_FALSE(CkuvXmlUtils::isNCName(CkuvString("a:b")));
    EXPECT_TRUE(CkuvXmlUtils::isNCName(CkuvString("_x1")));
    EXPECT_FALSE(CkuvXmlUtils::isNCName(CkuvString("1x")));
    EXPECT_FALSE(CkuvXmlUtils::isNCName(CkuvString("")));
    EXPECT_TRUE(CkuvXmlUtils::isEncName(CkuvString("UTF-8")));
    // An encoding name has to start with a Latin letter; digits may follow later, as in UTF-8.
    EXPECT_FALSE(CkuvXmlUtils::isEncName(CkuvString("8bit")));
    EXPECT_TRUE(CkuvXmlUtils::isPublicID(CkuvString("-//A//B")));
    // Unlike a name, a public identifier may be empty. A double quote and a tab lie outside its
    // character set, though a space or line break would be inside it.
    EXPECT_TRUE(CkuvXmlUtils::isPublicID(CkuvString("")));
    EXPECT_FALSE(CkuvXmlUtils::isPublicID(CkuvString("a\"b")));
    EXPECT_FALSE(CkuvXmlUtils::isPublicID(CkuvString("a\tb")));
}

// Reading past the text gives two different markers in turn, EndOfData and then EndOfDocument.
// Between the two a caller can still supply more text, which piecewise reading relies on.
TEST(XmlInputSource, DeliversTextThenEndMarkers)
{
    // A source that was never given data skips EndOfData and reports the end of the document at
    // once.
    CkuvXmlInputSource empty;
    EXPECT_EQ(empty.next().unicode(), CkuvXmlInputSource::EndOfDocument);

    CkuvXmlInputSource source;
    source.setData(CkuvString("ab"));
    EXPECT_EQ(source.next().unicode(), 'a');
    EXPECT_EQ(source.next().unicode(), 'b');
    // data() returns the full current text whatever the read position is; here both characters
    // have been taken already.
    EXPECT_EQ(source.data(), CkuvString("ab"));
    // reset() goes back to the first character of the same text, so the two characters come out a
    // second time before the markers do.
    source.reset();
    EXPECT_EQ(source.next().unicode(), 'a');
    EXPECT_EQ(source.next().unicode(), 'b');
    EXPECT_EQ(source.next().unicode(), CkuvXmlInputSource::EndOfData);
    EXPECT_EQ(source.next().unicode(), CkuvXmlInputSource::EndOfDocument);

    CkuvXmlInputSource bytes;
    // The length has to be given, because a plain literal would be measured up to its zero byte.
    // The five bytes are a, b, zero, c, d, and the decoded text stops in front of the zero.
    bytes.setData(CkuvByteArray("ab\0cd", 5));
    EXPECT_EQ(bytes.data(), CkuvString("ab"));
}

// The decoder has to keep its state between setData() calls: a lead byte at the end of one piece
// is completed by the bytes of the next.
TEST(XmlInputSource, MultiByteSequenceSplitAcrossPiecesDecodesWhole)
{
    const CkuvByteArray euro("\xe2\x82\xac");
    CkuvXmlInputSource source;
    CkuvString all;
    // The pieces are E2, 82 and AC. The first two add nothing to the collected text, and the third
    // completes the sequence: 0x2000 + 0x80 + 0x2C = 0x20AC. Decoding each piece by itself would
    // give replacement characters, or nothing, instead of one character.
    for (int i = 0; i < euro.size(); ++i) {
        source.setData(CkuvByteArray(euro.data() + i, 1));
        all += source.data();
    }
    EXPECT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).unicode(), 0x20AC);
}

// In ISO-8859-1 the byte E9 is one whole letter, the same one that UTF-8 writes as C3 A9. Read as
// UTF-8, E9 would be a lead byte followed by '<' and could not decode. The comparison uses
// endsWith() because the declaration remains part of the text.
TEST(XmlInputSource, DeclaredEncodingIsHonoured)
{
    CkuvXmlInputSource source;
    source.setData(CkuvByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>"));
    EXPECT_TRUE(source.data().endsWith(CkuvString::fromUtf8("<a>\xc3\xa9</a>")));
}

// Bytes are decoded when they are read: the text a reader took, data() and
// reset() afterwards, and bytes replaced before anyone read them all come out
// as if each piece had been decoded when it was set.
TEST(XmlInputSource, BytesDecodeAlikeWhenReadLater)
{
    // The expected text is built from the same bytes as the source, so a difference can come only
    // from when the source decodes them.
    const CkuvString text = CkuvString::fromUtf8("<a>\xc3\xa9\xe2\x82\xac</a>");
    CkuvXmlInputSource read;
    read.setData(CkuvByteArray("<a>\xc3\xa9\xe2\x82\xac</a>"));
    CkuvXmlSimpleReader reader;
    CkuvXmlDefaultHandler handler;
    reader.setContentHandler(&handler);
    // parse() without the incremental flag takes the source to its end. data() must still return
    // the full text afterwards, not what remains to be read, and reset() must make it readable
    // again from the first '<'.
    ASSERT_TRUE(reader.parse(&read));
    EXPECT_EQ(read.data(), text);
    read.reset();
    EXPECT_EQ(read.next().unicode(), '<');

    // The first piece decides the encoding even though nothing read it.
    CkuvXmlInputSource latin;
    latin.setData(CkuvByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>"));
    // This replaces the earlier piece before anything asked for its text. The declaration it held
    // must still have chosen the encoding, or E9 would be taken as UTF-8.
    latin.setData(CkuvByteArray("<a>\xe9</a>"));
    // The result holds the second piece alone, so setData() replaces text and does not append to
    // it.
    EXPECT_EQ(latin.data(), CkuvString::fromUtf8("<a>\xc3\xa9</a>"));

    // A sequence cut between pieces, each taken by the reader in turn.
    CkuvXmlInputSource cut;
    CkuvXmlSimpleReader incremental;
    incremental.setContentHandler(&handler);
    // The piece ends with two of the three bytes of U+20AC. They are held back, so data() shows
    // just the start tag and the reader does not see a broken character.
    cut.setData(CkuvByteArray("<a>\xe2\x82"));
    ASSERT_TRUE(incremental.parse(&cut, true));
    EXPECT_EQ(cut.data(), CkuvString("<a>"));
    cut.setData(CkuvByteArray("\xac</a>"));
    EXPECT_TRUE(incremental.parseContinue());
    // The bytes held back appear at the front of the next piece's text, joined with the AC that
    // completes them.
    EXPECT_EQ(cut.data(), CkuvString::fromUtf8("\xe2\x82\xac</a>"));
}

// append() takes the qualified name, the namespace URI, the local name and the value in that
// order. Entries keep their order of insertion, and their indexes count from zero.
TEST(XmlAttributes, ListOperations)
{
    CkuvXmlAttributes atts;
    // The index is not checked against the list: even with no entries, type() answers CDATA.
    EXPECT_EQ(atts.type(99), CkuvString("CDATA"));
    atts.append(CkuvString("p:x"), CkuvString("u"), CkuvString("x"), CkuvString("1"));
    atts.append(CkuvString("y"), CkuvString(), CkuvString(), CkuvString("2"));
    EXPECT_EQ(atts.length(), 2);
    EXPECT_EQ(atts.index(CkuvString("y")), 1);
    // The two-argument lookup goes by URI and local name, so it finds p:x without knowing its
    // prefix.
    EXPECT_EQ(atts.index(CkuvString("u"), CkuvString("x")), 0);
    EXPECT_EQ(atts.value(CkuvString("p:x")), CkuvString("1"));
    // A missing attribute yields a null string, which a caller can tell from an attribute whose
    // value is empty.
    EXPECT_TRUE(atts.value(CkuvString("zz")).isNull());
}

// Covers behaviour of the table that callers depend on without seeing it: the binding present from
// the start, a lookup that leaves a trace, the default namespace and contexts that undo their
// bindings.
TEST(XmlNamespaceSupport, TableBehaviour)
{
    CkuvXmlNamespaceSupport ns;
    CkuvStringList fresh = ns.prefixes();
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh.at(0), CkuvString("xml"));
    // Asking for an unknown prefix returns an empty URI and also enters the prefix in the table,
    // as the next check shows. A lookup therefore changes what prefixes() returns later.
    EXPECT_EQ(ns.uri(CkuvString("p")), CkuvString(""));
    EXPECT_TRUE(ns.prefixes().contains(CkuvString("p")));

    // A null prefix sets the default namespace.
    ns.setPrefix(CkuvString(), CkuvString("def"));
    CkuvString uri, local;
    // With true the name is taken as an attribute's. The default namespace does not apply to
    // attributes without a prefix, so the URI stays empty; as an element name, the same a gets
    // def.
    ns.processName(CkuvString("a"), true, uri, local);
    EXPECT_TRUE(uri.isEmpty());
    ns.processName(CkuvString("a"), false, uri, local);
    EXPECT_EQ(uri, CkuvString("def"));
    // Bindings made after pushContext() last until the matching popContext(). The prefix q is
    // found for its URI inside the context and is gone afterwards, when the lookup gives an empty
    // string.
    ns.pushContext();
    ns.setPrefix(CkuvString("q"), CkuvString("uq"));
    EXPECT_EQ(ns.prefix(CkuvString("uq")), CkuvString("q"));
    ns.popContext();
    EXPECT_EQ(ns.prefix(CkuvString("uq")), CkuvString(""));

    CkuvString prefix;
    // Without a colon the whole name lands in the prefix and the local part is empty. A caller
    // cannot take an empty prefix as the sign of an unprefixed name.
    ns.splitName(CkuvString("abc"), prefix, local);
    EXPECT_EQ(prefix, CkuvString("abc"));
    EXPECT_TRUE(local.isEmpty());
}

// A row holds pointers to literals and owns nothing. The events leave out startDocument and
// endDocument, which the test puts around them, so a row describes a document that is read
// successfully.
struct EventCase {
    // Becomes part of the test's name after its punctuation is replaced, so two names must differ
    // in more than punctuation.
    const char *name;
    const char *xml;
    const char *events; // lines joined with '\n', between startDocument and endDocument
};

static const EventCase eventCases[] = {
    {"empty element", "<a/>", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    {"predefined reference", "<a>x&amp;y</a>",
     "startElement(<null>,<null>,a,[])\ncharacters(x&y)\nendElement(<null>,<null>,a)\n"},
    {"character references", "<a>&#x41;&#66;</a>",
     "startElement(<null>,<null>,a,[])\ncharacters(AB)\nendElement(<null>,<null>,a)\n"},
    {"brackets in text", "<a>]]x</a>", "startElement(<null>,<null>,a,[])\ncharacters(]]x)\nendElement(<null>,<null>,a)\n"},
    {"cdata", "<a><![CDATA[a]]b]]></a>",
     "startElement(<null>,<null>,a,[])\nstartCDATA\ncharacters(a]]b)\nendCDATA\nendElement(<null>,<null>,a)\n"},
    {"comment", "<a><!-- a - b --></a>", "startElement(<null>,<null>,a,[])\ncomment( a - b )\nendElement(<null>,<null>,a)\n"},
    {"processing instructions", "<a><?pi   data?><?pi a?b?></a>",
     "startElement(<null>,<null>,a,[])\npi(pi,data)\npi(pi,a?b)\nendElement(<null>,<null>,a)\n"},
    {"xml declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
     "pi(xml,version='1.0' encoding='UTF-8')\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    {"attributes", "<a x='1' y=\"&lt;2&#x3e;\"/>",
     "startElement(<null>,<null>,a,[x{<null>}<null>=1 y{<null>}<null>=<2>])\nendElement(<null>,<null>,a)\n"},
    {"text around children", "<a>t1<b>t2</b>t3</a>",
     "startElement(<null>,<null>,a,[])\ncharacters(t1)\nstartElement(<null>,<null>,b,[])\ncharacters(t2)\n"
     "endElement(<null>,<null>,b)\ncharacters(t3)\nendElement(<null>,<null>,a)\n"},
    {"internal entity", "<!DOCTYPE a [<!ENTITY e 'x'><!ENTITY e 'y'>]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x)\nendDTD\nstartElement(<null>,<null>,a,[])\ncharacters(x)\n"
     "endElement(<null>,<null>,a)\n"},
    {"entity with markup", "<!DOCTYPE a [<!ENTITY e '<b>in</b>'>]><a>1&e;2</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,<b>in</b>)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "characters(1)\nstartElement(<null>,<null>,b,[])\ncharacters(in)\nendElement(<null>,<null>,b)\ncharacters(2)\n"
     "endElement(<null>,<null>,a)\n"},
    {"attribute list", "<!DOCTYPE a [<!ATTLIST a b CDATA #REQUIRED>]><a/>",
     "startDTD(a,<null>,<null>)\nattributeDecl(a,b)\nendDTD\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    {"notation with public id only", "<!DOCTYPE a [<!NOTATION n PUBLIC 'p'>]><a/>",
     "startDTD(a,<null>,<null>)\nnotationDecl(n,p,<null>)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "endElement(<null>,<null>,a)\n"},
    {"undeclared parameter entity", "<!DOCTYPE a [%p;]><a/>",
     "startDTD(a,<null>,<null>)\nskippedEntity(%p)\nendDTD\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    {"parameter entity expands declarations", "<!DOCTYPE a [<!ENTITY % d '<!ENTITY g \"v\">'>%d;]><a>&g;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(%d,<!ENTITY g \"v\">)\ninternalEntityDecl(g,v)\nendDTD\n"
     "startElement(<null>,<null>,a,[])\ncharacters(v)\nendElement(<null>,<null>,a)\n"},
    {"undeclared entity in content", "<a>x&foo;y</a>",
     "startElement(<null>,<null>,a,[])\ncharacters(x)\nskippedEntity(foo,content)\ncharacters(y)\n"
     "endElement(<null>,<null>,a)\n"},
    {"undeclared entity in attribute", "<a v='&foo;'/>",
     "skippedEntity(foo)\nstartElement(<null>,<null>,a,[v{<null>}<null>=])\nendElement(<null>,<null>,a)\n"},
    {"external ids and unparsed entity",
     "<!DOCTYPE a SYSTEM 's' [<!NOTATION n SYSTEM 'ns'><!ENTITY u SYSTEM 'us' NDATA n><!ENTITY x PUBLIC 'xp' 'xs'>]><a/>",
     "startDTD(a,<null>,s)\nnotationDecl(n,<null>,ns)\nunparsedEntityDecl(u,<null>,us,n)\nexternalEntityDecl(x,xp,xs)\n"
     "endDTD\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    // a '?' after the target that does not begin the "?>" starts the data
    {"instruction data beginning with a question mark", "<?p?x?><a><?q?x?><?r?" "?></a>",
     "pi(p,?x)\nstartElement(<null>,<null>,a,[])\npi(q,?x)\npi(r,?)\nendElement(<null>,<null>,a)\n"},
    {"misc after root", "<a/><!--c--><?p d?> ",
     "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\ncomment(c)\npi(p,d)\n"},
    {"element declarations", "<!DOCTYPE a [<!ELEMENT a (b|(c,d)*)+><!ELEMENT b (#PCDATA|c)*><!ELEMENT c EMPTY>]><a/>",
     "startDTD(a,<null>,<null>)\nendDTD\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    {"content models", "<!DOCTYPE a [<!ELEMENT a ((b,c)|d*)+><!ELEMENT b (#PCDATA|c)*><!ELEMENT c ( d? , e )>]><a/>",
     "startDTD(a,<null>,<null>)\nendDTD\nstartElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n"},
    // a notation may go without identifier; a parameter entity read in a
    // literal keeps its quotes as references
    {"notation without identifier and quotes in a literal",
     "<!DOCTYPE a [<!NOTATION m><!ENTITY % p '\"q\"'><!ENTITY e \"%p;\">]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(%p,\"q\")\ninternalEntityDecl(e,&quot;q&quot;)\nendDTD\n"
     "startElement(<null>,<null>,a,[])\ncharacters(\"q\")\nendElement(<null>,<null>,a)\n"},
    // a parameter entity's text is read in place of its reference: in an
    // entity value a reference it leaves unfinished goes on in the literal,
    // in the internal subset a declaration it leaves unfinished goes on
    // after it
    {"parameter entity text ended in the literal",
     "<!DOCTYPE a [<!ENTITY % p 'x&#38;am'><!ENTITY % q '&#38;#'><!ENTITY % r 'Q'><!ENTITY % s '&#37;r'>"
     "<!ENTITY e \"%p;p;%q;65;%s;;\">]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(%p,x&am)\ninternalEntityDecl(%q,&#)\ninternalEntityDecl(%r,Q)\n"
     "internalEntityDecl(%s,%r)\ninternalEntityDecl(e,x&amp;AQ)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "characters(x&AQ)\nendElement(<null>,<null>,a)\n"},
    {"declaration ended after the parameter entity",
     "<!DOCTYPE a [<!ENTITY % d '<!ENTITY g \"v\"'>%d;><!ENTITY % q '<!ATTLIST a b CDATA'><!ENTITY % n '&#37;q;'>"
     "%n; #IMPLIED>]><a>&g;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(%d,<!ENTITY g \"v\")\ninternalEntityDecl(g,v)\n"
     "internalEntityDecl(%q,<!ATTLIST a b CDATA)\ninternalEntityDecl(%n,%q;)\nattributeDecl(a,b)\nendDTD\n"
     "startElement(<null>,<null>,a,[])\ncharacters(v)\nendElement(<null>,<null>,a)\n"},
    // also one that leaves a literal or a comment open, whatever stands in it
    {"literal and comment closed after the parameter entity",
     "<!DOCTYPE a [<!ENTITY % d '<!ENTITY g \"'><!ENTITY % c '<!--'>%d;v\">%c;]>-->]><a>&g;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(%d,<!ENTITY g \")\ninternalEntityDecl(%c,<!--)\n"
     "internalEntityDecl(g, v)\ncomment( ]>)\nendDTD\nstartElement(<null>,<null>,a,[])\ncharacters( v)\n"
     "endElement(<null>,<null>,a)\n"},
    {"non-BMP reference", "<a>&#x1F600;</a>",
     "startElement(<null>,<null>,a,[])\ncharacters(\xF0\x9F\x98\x80)\nendElement(<null>,<null>,a)\n"},
    // an entity's text is read in place of its reference: elements open and
    // close on either side of it, and what it leaves unfinished goes on
    {"element closed after the entity", "<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</b></a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,<b>)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "startElement(<null>,<null>,b,[])\nendElement(<null>,<null>,b)\nendElement(<null>,<null>,a)\n"},
    {"tag ended after the entity", "<!DOCTYPE a [<!ENTITY e '<b c'>]><a>&e;='1'/></a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,<b c)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "startElement(<null>,<null>,b,[c{<null>}<null>=1])\nendElement(<null>,<null>,b)\nendElement(<null>,<null>,a)\n"},
    {"document element closed in the entity", "<!DOCTYPE a [<!ENTITY e 'x</a><!--c'>]><a>&e;-->",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x</a><!--c)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "characters(x)\nendElement(<null>,<null>,a)\ncomment(c)\n"},
    {"reference ended after the entity", "<!DOCTYPE a [<!ENTITY e 'x&#38;am'>]><a>&e;p;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x&am)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "characters(x&)\nendElement(<null>,<null>,a)\n"},
    {"carried reference naming an entity", "<!DOCTYPE a [<!ENTITY f 'F'><!ENTITY e '&#38;f'>]><a>&e;;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(f,F)\ninternalEntityDecl(e,&f)\nendDTD\nstartElement(<null>,<null>,a,[])\n"
     "characters(F)\nendElement(<null>,<null>,a)\n"},
    // in an attribute value too, also through an entity whose text ends in
    // another one's
    {"references ended after the entity in a value",
     "<!DOCTYPE a [<!ENTITY e 'x&#38;'><!ENTITY f '&e;lt;'>]><a b='&e;amp;&e;#65;&f;'/>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x&)\ninternalEntityDecl(f,&e;lt;)\nendDTD\n"
     "startElement(<null>,<null>,a,[b{<null>}<null>=x&xAx<])\nendElement(<null>,<null>,a)\n"},
};

// Adds nothing to the base class; a type of its own gives these tests a suite name and a parameter
// type.
class XmlEvents : public ::testing::TestWithParam<EventCase> {};

// Cutting the input must not show in the events. A token broken between pieces has to be completed
// first, and text must not be split into more characters events than the whole document gives.
TEST_P(XmlEvents, WholeAndInPiecesGiveTheSameEvents)
{
    const EventCase &c = GetParam();
    // For the row whose parameter entities end in the literal, the value of e builds up like this:
    // x&am plus p; makes x&amp;, then &# plus 65; makes A, then %r plus ; brings in Q. The
    // declared value is therefore x&amp;AQ. Its &amp; is resolved when the content refers to e,
    // which gives the text x&AQ.
    const std::string expected = "startDocument\n" + std::string(c.events) + "endDocument\n";
    ParseResult whole = parseXml(c.xml, 0, false);
    EXPECT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(joined(whole.log), expected);
    // Different sizes cut the same tokens at different places. Seven characters split the
    // predefined reference row after x&am, while one character leaves a boundary inside every
    // token longer than that.
    for (int piece : {1, 2, 3, 7}) {
        ParseResult parts = parseXml(c.xml, piece, false);
        EXPECT_TRUE(parts.ok) << "piece " << piece << ": " << parts.error;
        EXPECT_EQ(joined(parts.log), expected) << "piece " << piece;
    }
}

// The generator gives each row a readable test name in place of a number.
INSTANTIATE_TEST_SUITE_P(Cases, XmlEvents, ::testing::ValuesIn(eventCases),
                         [](const ::testing::TestParamInfo<EventCase> &info) {
                             std::string n = info.param.name;
                             // Test names may hold only letters, digits and underscores. "non-BMP
                             // reference" turns into non_BMP_reference. The cast matters because
                             // isalnum() is undefined for a negative char.
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// These rows say only that reading fails and with which message; the place of an error is the
// concern of LocatedError. The message includes its final newline, since the whole string is
// compared.
struct ErrorCase {
    const char *xml;
    const char *message;
};

// Several rows sit just beyond a limit. The code point 0x110000 is one past 0x10FFFF, the last
// there is; 0xD800 is half a surrogate pair; and 99999999999 does not fit in 32 bits, so the
// digits have to be judged without relying on the overflowed number. The empty document is an
// error of its own: it ends before any element was found.
static const ErrorCase errorCases[] = {
    {"<a", "CkuvXml: unexpected end of file\n"},
    {"", "CkuvXml: unexpected end of file\n"},
    {" <?xml version='1.0'?><a/>", "CkuvXml: invalid name for processing instruction\n"},
    {"<?xml encoding='UTF-8'?><a/>", "CkuvXml: version expected while reading the XML declaration\n"},
    {"<?xml version='1.0' standalone='maybe'?><a/>", "CkuvXml: wrong value for standalone declaration\n"},
    {"<?xml version='1.0' foo='x'?><a/>",
     "CkuvXml: encoding declaration or standalone declaration expected while reading the XML declaration\n"},
    {"<a><?XML version='1.0'?></a>", "CkuvXml: invalid name for processing instruction\n"},
    {"<!DOCTYPE a><!DOCTYPE a><a/>", "CkuvXml: more than one document type definition\n"},
    {"<!DOCTYPE a PUBLIC 'p'><a/>", "CkuvXml: unexpected character\n"},
    {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", "CkuvXml: recursive entities\n"},
    {"<a>]]></a>", "CkuvXml: error occurred while parsing content\n"},
    {"<a><!-- a -- b --></a>", "CkuvXml: error occurred while parsing comment\n"},
    {"<a></b>", "CkuvXml: tag mismatch\n"},
    {"<a/><b/>", "CkuvXml: unexpected character\n"},
    {"<a/>text", "CkuvXml: unexpected character\n"},
    {"text<a/>", "CkuvXml: error occurred while parsing element\n"},
    {"<a>&#;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a>&#0;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a>&#xFFFF;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a>&#x110000;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a>&#99999999999;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a>&#xD800;</a>", "CkuvXml: error occurred while parsing reference\n"},
    {"<a x='1' x='2'/>", "CkuvXml: attribute given twice\n"},
    {"<a x='<'/>", "CkuvXml: unexpected character\n"},
    {"<?xml version='1.0' encoding='no-such-charset'?><a/>", "CkuvXml: encoding not supported: no-such-charset\n"},
    {"<?xml version='1.0' encoding='UTF 8'?><a/>", "CkuvXml: encoding not supported: UTF 8\n"},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x' NDATA n>]><a>&e;</a>", "CkuvXml: unparsed entity reference in wrong context\n"},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x'>]><a v='&e;'/>",
     "CkuvXml: external parsed general entity reference not allowed in attribute value\n"},
    {"<a>< b/></a>", "CkuvXml: error occurred while parsing content\n"},
    {"<1a/>", "CkuvXml: error occurred while parsing element\n"},
    {"<a><-b/></a>", "CkuvXml: error occurred while parsing content\n"},
    {"<a><.b/></a>", "CkuvXml: error occurred while parsing element\n"},
    {"<a></1a></a>", "CkuvXml: error occurred while parsing element\n"},
    {"<a></></a>", "CkuvXml: error occurred while parsing element\n"},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA #DEFAULT>]><a/>", "CkuvXml: letter is expected\n"},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA #REQ>]><a/>", "CkuvXml: unexpected character\n"},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA plain>]><a/>", "CkuvXml: unexpected character\n"},
};

// A separate fixture is needed because the parameter type differs from that of the event tests.
class XmlErrors : public ::testing::TestWithParam<ErrorCase> {};

// Checks that a failure does not depend on how much text was available when it was found: one
// character at a time must lead to the same message and the same log.
TEST_P(XmlErrors, EndWithTheirMessageWholeAndInPieces)
{
    const ErrorCase &c = GetParam();
    ParseResult whole = parseXml(c.xml, 0, false);
    EXPECT_FALSE(whole.ok);
    EXPECT_EQ(whole.error, c.message) << c.xml;
    // With pieces of one character, each decision has to survive the input running out just before
    // and just after it.
    ParseResult bytes = parseXml(c.xml, 1, false);
    EXPECT_FALSE(bytes.ok);
    EXPECT_EQ(bytes.error, c.message) << c.xml;
    // Nothing is reported after the error.
    EXPECT_EQ(bytes.log, whole.log) << c.xml;
}

// Without a name generator these tests are numbered by position in the table, so a row inserted in
// the middle renumbers those behind it. The message in the test prints the document to identify
// the row.
INSTANTIATE_TEST_SUITE_P(Cases, XmlErrors, ::testing::ValuesIn(errorCases));

// An error stands at the character that shows it, after everything in front
// of that character has been reported.
struct LocatedError {
    const char *xml;
    // Everything the reader must report before the error and nothing more. An empty string means
    // that the document fails before its first event.
    const char *events; // after startDocument
    const char *message;
    // Counts from one, so an error at the end of the text stands one past its length: the six
    // characters of "<a>xy<" give column 7.
    int column;         // the documents are one line
};

// The column is that of the character that shows the error, not of the token's beginning. In the
// first row the two document types take 12 characters each, so the refusal stands at 25, where the
// root element begins. In the first entity row the declaration part ends at 32 and the start tag
// at 35; the reference takes 36 to 38, and the recursion is placed at its ';', column 38.
static const LocatedError locatedErrors[] = {
    // a second document type is read and reported before it is refused
    {"<!DOCTYPE a><!DOCTYPE b><a/>", "startDTD(a,<null>,<null>)\nendDTD\nstartDTD(b,<null>,<null>)\nendDTD\n",
     "CkuvXml: more than one document type definition\n", 25},
    // an empty-element tag is reported up to its '/', an end tag up to its name
    {"<a b='1'/x>", "startElement(<null>,<null>,a,[b{<null>}<null>=1])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing element\n", 10},
    {"<a/ >", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing element\n", 4},
    {"<a></a b>", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing element\n", 8},
    {"<a></b >", "startElement(<null>,<null>,a,[])\n", "CkuvXml: tag mismatch\n", 7},
    // text is reported at the '<' behind it, whatever follows
    {"<a>xy< b", "startElement(<null>,<null>,a,[])\ncharacters(xy)\n", "CkuvXml: error occurred while parsing content\n", 7},
    {"<a>xy<", "startElement(<null>,<null>,a,[])\ncharacters(xy)\n", "CkuvXml: unexpected end of file\n", 7},
    {"<a>xy<b c></b></a>", "startElement(<null>,<null>,a,[])\ncharacters(xy)\n", "CkuvXml: unexpected character\n", 10},
    // after '&' anything but '#', ';' and '&' starts a name
    {"<a>&1;</a>", "startElement(<null>,<null>,a,[])\n", "CkuvXml: letter is expected\n", 5},
    {"<a>&;</a>", "startElement(<null>,<null>,a,[])\n", "CkuvXml: error occurred while parsing reference\n", 5},
    {"<a>&&a;</a>", "startElement(<null>,<null>,a,[])\n", "CkuvXml: error occurred while parsing reference\n", 5},
    {"<a b='&'/>", "", "CkuvXml: letter is expected\n", 8},
    {"<a b='& '/>", "", "CkuvXml: letter is expected\n", 8},
    // the target of an instruction begins with a name start character
    {"<a><? x?></a>", "startElement(<null>,<null>,a,[])\n", "CkuvXml: unexpected character\n", 6},
    {"<a/><?1?>", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n", "CkuvXml: unexpected character\n", 7},
    // a pseudo-attribute is judged behind its closing quote
    {"<?xml encoding='UTF-8'?><a/>", "", "CkuvXml: version expected while reading the XML declaration\n", 23},
    {"<?xml version='1.0' standalone='maybe'?><a/>", "", "CkuvXml: wrong value for standalone declaration\n", 39},
    {"<?xml version='1.0' foo='x'?><a/>", "",
     "CkuvXml: encoding declaration or standalone declaration expected while reading the XML declaration\n", 28},
    {"<?xml version='1.0' encoding='UTF-8' foo='x'?><a/>", "",
     "CkuvXml: standalone declaration expected while reading the XML declaration\n", 45},
    // where a pseudo-attribute may begin, only its name or the "?>" may stand
    {"<?xml 1?><a/>", "", "CkuvXml: unexpected character\n", 7},
    {"<?xml ?x?><a/>", "", "CkuvXml: unexpected character\n", 7},
    {"<?xml version='1.0' 1?><a/>", "", "CkuvXml: unexpected character\n", 21},
    {"<?xml version='1.0'?x?><a/>", "", "CkuvXml: unexpected character\n", 21},
    {"<?xml version='1.0' encoding='UTF-8' ?x?><a/>", "", "CkuvXml: unexpected character\n", 39},
    // after the document element "<!" begins a comment only
    {"<a/><!<", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n", "CkuvXml: unexpected character\n", 7},
    {"<a/><! -->", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n", "CkuvXml: unexpected character\n", 7},
    {"<a/><!x>", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing comment\n", 7},
    // text read from an entity stands at the ';' of its reference
    {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,&e;)\nendDTD\nstartElement(<null>,<null>,a,[])\n",
     "CkuvXml: recursive entities\n", 38},
    {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a v='&e;'/>", "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,&e;)\nendDTD\n",
     "CkuvXml: recursive entities\n", 41},
    // also when the token's end comes later
    {"<!DOCTYPE a [<!ENTITY t '<b c=\"1\" c'>]><a>&t;=\"2\"/></a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(t,<b c=\"1\" c)\nendDTD\nstartElement(<null>,<null>,a,[])\n",
     "CkuvXml: attribute given twice\n", 45},
    // a reference an entity's text leaves unfinished in a value ends at the quote
    {"<!DOCTYPE a [<!ENTITY e 'x&#38;'>]><a b='&e;'/>", "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x&)\nendDTD\n",
     "CkuvXml: letter is expected\n", 45},
    {"<!DOCTYPE a [<!ENTITY e 'x&#38;'>]><a b='&e;amp'/>", "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,x&)\nendDTD\n",
     "CkuvXml: error occurred while parsing reference\n", 48},
    // a value inside an entity's text ends at its own quote
    {"<!DOCTYPE a [<!ENTITY e \"<b c='&#38;am'/>\">]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,<b c='&am'/>)\nendDTD\nstartElement(<null>,<null>,a,[])\n",
     "CkuvXml: error occurred while parsing reference\n", 51},
    // a tag begun in an entity's text goes on after its reference
    {"<!DOCTYPE a [<!ENTITY e '<b'>]><a>&e;</a>",
     "startDTD(a,<null>,<null>)\ninternalEntityDecl(e,<b)\nendDTD\nstartElement(<null>,<null>,a,[])\n",
     "CkuvXml: error occurred while parsing element\n", 38},
    // a token the end of the document cuts off is read as far as it goes:
    // its own error stands where it shows, what is reported before it is
    // reported, and only a character it lacks is the end of the file
    {"<a/x", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing element\n", 4},
    {"<a/", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n", "CkuvXml: unexpected end of file\n", 4},
    {"<a b=1", "", "CkuvXml: unexpected character\n", 6},
    {"<a b='&1", "", "CkuvXml: letter is expected\n", 8},
    {"<a b='&u;", "skippedEntity(u)\n", "CkuvXml: unexpected end of file\n", 10},
    {"<a></a b", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n",
     "CkuvXml: error occurred while parsing element\n", 8},
    {"<a></a ", "startElement(<null>,<null>,a,[])\nendElement(<null>,<null>,a)\n", "CkuvXml: unexpected end of file\n", 8},
    {"<a><?x!", "startElement(<null>,<null>,a,[])\n", "CkuvXml: unexpected character\n", 7},
    {"<?xml version='1.0' foo='x'", "",
     "CkuvXml: encoding declaration or standalone declaration expected while reading the XML declaration\n", 28},
    {"<!DOCTYPE a x", "", "CkuvXml: error occurred while parsing document type definition\n", 13},
};

// The same for the document type and its declarations.
#define DTD "startDTD(a,<null>,<null>)\n"
// Rows whose events start with DTD fail after startDTD was reported, inside the internal subset.
// The first three fail in front of it, in the name or the external identifier, and have no events.
// In the SYSTEX row twelve characters precede the keyword, so its wrong sixth letter is column 18.
// The macro is a literal that the compiler joins with the events behind it.
static const LocatedError declarationErrors[] = {
    {"<!DOCTYPE [><a/>", "", "CkuvXml: error occurred while parsing document type definition\n", 11},
    {"<!DOCTYPE a SYSTEX 's'><a/>", "", "CkuvXml: unexpected character\n", 18},
    {"<!DOCTYPE a PUBLIC 'a\"b' 's'><a/>", "", "CkuvXml: unexpected character\n", 22},
    // in the internal subset only '<' opens a declaration
    {"<!DOCTYPE a [x]><a/>", DTD, "CkuvXml: letter is expected\n", 14},
    {"<!DOCTYPE a [D]><a/>", DTD, "CkuvXml: error occurred while parsing document type definition\n", 14},
    {"<!DOCTYPE a [<!FOO>]><a/>", DTD, "CkuvXml: letter is expected\n", 16},
    {"<!DOCTYPE a [<!EX>]><a/>", DTD, "CkuvXml: letter is expected\n", 17},
    {"<!DOCTYPE a [<!-x>]><a/>", DTD, "CkuvXml: error occurred while parsing comment\n", 17},
    {"<!DOCTYPE a [<!ELEMX a ANY>]><a/>", DTD, "CkuvXml: unexpected character\n", 20},
    // element content models
    {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", DTD, "CkuvXml: unexpected character\n", 37},
    {"<!DOCTYPE a [<!ELEMENT a (b|#c)>]><a/>", DTD, "CkuvXml: letter is expected\n", 29},
    // attribute types and defaults
    {"<!DOCTYPE a [<!ATTLIST a b CDAT #IMPLIED>]><a/>", DTD, "CkuvXml: unexpected character\n", 32},
    {"<!DOCTYPE a [<!ATTLIST a b ENTITX #IMPLIED>]><a/>", DTD, "CkuvXml: letter is expected\n", 33},
    {"<!DOCTYPE a [<!ATTLIST a b NOTATION(x) #IMPLIED>]><a/>", DTD, "CkuvXml: letter is expected\n", 36},
    {"<!DOCTYPE a [<!ATTLIST a b (x y) #IMPLIED>]><a/>", DTD, "CkuvXml: letter is expected\n", 31},
    // entities are stored and reported before what follows them is judged
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 's' NDATX n>]><a/>", DTD, "CkuvXml: unexpected character\n", 40},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 's' NDATA n x>]><a/>", DTD "unparsedEntityDecl(e,<null>,s,n)\n",
     "CkuvXml: letter is expected\n", 44},
    {"<!DOCTYPE a [<!ENTITY e 'v'x>]><a/>", DTD "internalEntityDecl(e,v)\n", "CkuvXml: letter is expected\n", 28},
    {"<!DOCTYPE a [<!ENTITY e 'a&b'>]><a/>", DTD, "CkuvXml: error occurred while parsing reference\n", 29},
    {"<!DOCTYPE a [<!ENTITY e 'a%b'>]><a/>", DTD, "CkuvXml: letter is expected\n", 29},
    {"<!DOCTYPE a [<!ENTITY % p '<x>'>%p;]><a/>", DTD "internalEntityDecl(%p,<x>)\n", "CkuvXml: letter is expected\n",
     35},
    {"<!DOCTYPE a [<!ENTITY % d '<!ENTITY g \"v\"'>%d;x>]><a/>",
     DTD "internalEntityDecl(%d,<!ENTITY g \"v\")\ninternalEntityDecl(g,v)\n", "CkuvXml: letter is expected\n", 47},
    {"<!DOCTYPE a [<!NOTATION >]><a/>", DTD, "CkuvXml: unexpected character\n", 25},
    {"<!DOCTYPE a [<!NOTATION 1>]><a/>", DTD, "CkuvXml: letter is expected\n", 25},
    {"<!DOCTYPE a [<!NOTATION n SYSTEM 's'x>]><a/>", DTD "notationDecl(n,<null>,s)\n", "CkuvXml: unexpected character\n",
     37},
    // cut off by the end of the document
    {"<!DOCTYPE a [<!-- x -- y", DTD, "CkuvXml: error occurred while parsing comment\n", 23},
    {"<!DOCTYPE a [<?x!", DTD, "CkuvXml: unexpected character\n", 17},
    {"<!DOCTYPE a [<!ENTITY e 'a&#x;", DTD, "CkuvXml: error occurred while parsing reference\n", 30},
    {"<!DOCTYPE a [<!ENTITY e 'v'><!ENTITY f 'w", DTD "internalEntityDecl(e,v)\n", "CkuvXml: unexpected end of file\n",
     42},
};
#undef DTD

// One fixture serves both tables of located errors, since their rows have the same type and pass
// the same checks.
class XmlLocatedErrors : public ::testing::TestWithParam<LocatedError> {};

// Demands the same message, column and events from the whole text and from single characters. An
// error found too early would lose events, and one found too late would move the column.
TEST_P(XmlLocatedErrors, StandAtTheirCharacterWholeAndInPieces)
{
    const LocatedError &c = GetParam();
    // 0 passes the whole text at once, 1 a character at a time.
    for (int piece : {0, 1}) {
        ParseResult r = parseXml(c.xml, piece, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message) << c.xml << " piece " << piece;
        EXPECT_EQ(r.line, 1) << c.xml;
        EXPECT_EQ(r.column, c.column) << c.xml << " piece " << piece;
        // The events stop at the error: no endDocument is added here, unlike in XmlEvents.
        EXPECT_EQ(joined(r.log), "startDocument\n" + std::string(c.events)) << c.xml << " piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlLocatedErrors, ::testing::ValuesIn(locatedErrors));
// A second instantiation of the same suite needs its own prefix, which also tells the two tables
// apart in the test output.
INSTANTIATE_TEST_SUITE_P(Declarations, XmlLocatedErrors, ::testing::ValuesIn(declarationErrors));

// Fed a character at a time, an error inside a token not yet complete ends
// the call that brings the character showing it.
TEST(XmlReader, ErrorEndsTheCallThatBringsItsCharacter)
{
    // The application's resolver, asked once for each reference however
    // often the unfinished token is tried.
    class Texts : public CkuvXmlDefaultHandler {
    public:
        // Public and per object: the loop below makes a new resolver for each row, so the count
        // starts from zero.
        int asked = 0;
        // Identifies the entity by its system identifier and ignores the public one. The new
        // source is handed over through ret, and the resolver keeps no pointer to it.
        bool resolveEntity(const CkuvString &, const CkuvString &systemId, CkuvXmlInputSource *&ret) override
        {
            ++asked;
            ret = new CkuvXmlInputSource;
            // The entity p yields a complete declaration; anything else yields a start tag left
            // open on purpose. With x followed by c=1, the reader sees an unquoted value and must
            // fail at the 1, index 45, in the main document.
            ret->setData(systemId == CkuvString("p") ? CkuvString("<!ENTITY e 'v'>") : CkuvString("<b "));
            return true;
        }
    };
    const struct {
        const char *xml;
        // Counts from zero, one less than a column would. In the first row the characters before
        // the unquoted 1 take indexes 0 to 4, so the call that brings index 5 must fail.
        int at;    // index of that character
        // An unfinished token may be tried again with each new character. The 1 in a row with an
        // external entity checks that these retries do not ask the resolver a second time.
        int asked; // questions to the resolver
    } cases[] = {
        {"<a b=1 c='2'/>", 5, 0},
        {"<a b='&1'/>", 7, 0},
        {"<a></a b>", 7, 0},
        {"<?xml encoding='UTF-8'?><a/>", 21, 0}, // judged at its closing quote
        {"<!DOCTYPE a [<!ENTITY e 'a&b'>]><a/>", 28, 0},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", 36, 0},
        // An external parameter entity earlier in the same document type.
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p'>%p;<!ELEMENT a (#PCDATA|b)>]><a/>", 63, 1},
        // A start tag an external entity's text leaves open.
        {"<!DOCTYPE a [<!ENTITY x SYSTEM 'x'>]><a>&x;c=1/></a>", 45, 1},
        // Content models, references in values and digits of a reference
        // that go on for long without an error.
        {"<!DOCTYPE a [<!ELEMENT a (b|(c,d)*|e f)>]><a/>", 37, 0},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b|c d)*>]><a/>", 38, 0},
        {"<!DOCTYPE a [<!ENTITY e 'v'><!ENTITY l '<'>]><a b='&e;&e;&l;'/>", 59, 0},
        {"<!DOCTYPE a [<!ENTITY h '&#38;'>]><a b='&h;&e;'/>", 43, 0},
        {"<a>&#00000000000000000000000065x;</a>", 31, 0},
        {"<a>&#x0000000110000;</a>", 19, 0},
        // Errors behind the attributes, definitions and names read before
        // them, also where an entity's text begins the tag or declaration.
        {"<a x='1' y='2' z='3' x='4'/>", 25, 0},
        {"<a x='1' y='2' z=3/>", 17, 0},
        {"<a x='1' y='&#38;&#x;'/>", 20, 0},
        {"<a b   x/>", 7, 0},
        {"<!DOCTYPE a [<!ATTLIST a x CDATA 'v' y CDATA 'w' z BAD 'u'>]><a/>", 51, 0},
        {"<!DOCTYPE a [<!ATTLIST a x (v0|v1|v2|,) 'v0'>]><a/>", 37, 0},
        {"<!DOCTYPE a [<!ENTITY e '<b'>]><a>&e; x='1' y='2' x='3'/></a>", 54, 0},
        {"<!DOCTYPE a [<!ENTITY % d '<!ATTLIST a'>%d; x CDATA 'v' y CDATA 'w' z BAD 'u'>]><a/>", 70, 0},
    };
    // Reader, recorder, resolver and source are all new for each row, so no state from an earlier
    // failure carries over.
    for (const auto &k : cases) {
        CkuvXmlSimpleReader reader;
        kuvtest::XmlRecorder rec;
        kuvtest::attach(reader, rec);
        Texts resolver;
        reader.setEntityResolver(&resolver);
        const CkuvString text = CkuvString::fromUtf8(k.xml);
        CkuvXmlInputSource source;
        source.setData(text.left(1));
        // -1 stands for no error so far and 0 for a failure on the first character. The variable
        // doubles as the loop's stop condition.
        int failedAt = reader.parse(&source, true) ? -1 : 0;
        // Stops at the last character without the extra call that would announce the end of the
        // data. An error noticed only at the end of the document thus leaves -1 and fails the
        // comparison.
        for (int at = 1; failedAt < 0 && at < text.size(); ++at) {
            // The reader goes on reading from the source passed to parse(), so the same object is
            // refilled rather than replaced.
            source.setData(text.mid(at, 1));
            if (!reader.parseContinue())
                failedAt = at;
        }
        EXPECT_EQ(failedAt, k.at) << k.xml << " " << rec.fatal;
        EXPECT_FALSE(rec.fatal.empty()) << k.xml;
        EXPECT_EQ(resolver.asked, k.asked) << k.xml;
    }
}

// The text ends inside a tag on its second line. The four characters after the line break take
// columns 1 to 4, and the missing character would be column 5.
TEST(XmlReader, ErrorPositionCountsFromOne)
{
    ParseResult r = parseXml("<a>\n<b x", 0, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "CkuvXml: unexpected end of file\n");
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.column, 5);
}

// The document ends behind its last character: endDocument() and a refusal
// of it stand there, whether the text comes whole or a character at a time.
TEST(XmlReader, DocumentEndStandsBehindTheLastCharacter)
{
    // Notes the position at the moment endDocument() is called; asking after parse() has returned
    // would not show where the handler was called.
    class EndRecorder : public kuvtest::XmlRecorder {
    public:
        // Handed in through setDocumentLocator() and not owned here. endDocument() uses it without
        // a check, so the reader has to supply it before that event.
        CkuvXmlLocator *locator = nullptr;
        std::string endAt;
        void setDocumentLocator(CkuvXmlLocator *l) override { locator = l; }
        bool endDocument() override
        {
            // Written as line:column, the same form as the table, so that one string comparison
            // covers both numbers.
            endAt = std::to_string(locator->lineNumber()) + ":" + std::to_string(locator->columnNumber());
            // Passing the call on to the base class keeps the event in the log and lets refuseAt
            // take effect. The position is stored first, so it is known for a refused event too.
            return XmlRecorder::endDocument();
        }
    };
    // The end is one past the last character: the 11 characters of the row with the element abc
    // give 1:12. After a line break it is column 1 of the next line, and CR LF moves it by one
    // line, not two. The last row has three breaks and ends at 4:1.
    const struct {
        const char *xml;
        const char *at;
    } cases[] = {
        {"<a/>", "1:5"},    {"<a/>  ", "1:7"},  {"<a/>\n", "2:1"},         {"<a/>\r", "2:1"},
        {"<a/>\r\n", "2:1"}, {"<abc></abc>", "1:12"}, {"<a/><!--x-->", "1:13"}, {"<a>\n</a>\n\n", "4:1"},
    };
    for (const auto &c : cases) {
        // Each document is read in four ways: accepted or refused, whole or in pieces. The
        // expected position is the same in all four.
        for (bool refuse : {false, true}) {
            for (bool pieces : {false, true}) {
                CkuvXmlSimpleReader reader;
                EndRecorder rec;
                kuvtest::attach(reader, rec);
                if (refuse)
                    rec.refuseAt = "endDocument";
                const CkuvString text = CkuvString::fromUtf8(c.xml);
                CkuvXmlInputSource source;
                bool ok;
                if (!pieces) {
                    source.setData(text);
                    ok = reader.parse(&source);
                } else {
                    source.setData(text.left(1));
                    ok = reader.parse(&source, true);
                    // Feeds the remaining characters and stops at the first failure, so that a
                    // failed reader is not asked to continue.
                    for (int i = 1; ok && i < text.size(); ++i) {
                        source.setData(text.mid(i, 1));
                        ok = reader.parseContinue();
                    }
                    // No new data was set before this call, which tells the reader that the
                    // document is over; endDocument() comes from here. The test of ok in front
                    // keeps an earlier failure from being hidden.
                    ok = ok && reader.parseContinue();
                }
                const std::string where = std::string(c.xml) + (pieces ? " in pieces" : " whole");
                // A refused endDocument() has to make the last call fail, even though the document
                // itself was read completely.
                EXPECT_EQ(ok, !refuse) << where;
                EXPECT_EQ(rec.endAt, c.at) << where;
                if (refuse) {
                    EXPECT_EQ(rec.fatal, "CkuvXml: error triggered by consumer\n") << where;
                    // The error must be placed where the handler was called, so the refusal and
                    // the position seen in endDocument() have to agree.
                    EXPECT_EQ(std::to_string(rec.fatalLine) + ":" + std::to_string(rec.fatalColumn), c.at) << where;
                }
            }
        }
    }
}

TEST(XmlReader, LineBreaksCountedAsTheyCome)
{
    // CR LF is one break, CR alone one, LF CR two.
    for (auto c : {std::make_pair("<a>\r\n<b></c>", 2), std::make_pair("<a>\r<b></c>", 2),
                   std::make_pair("<a>\n\r<b></c>", 3)}) {
        // The mismatched end tag stands on the last line of each text, so the line of the error is
        // one more than the number of breaks in front of it.
        ParseResult r = parseXml(c.first, 0, false);
        EXPECT_EQ(r.error, "CkuvXml: tag mismatch\n");
        EXPECT_EQ(r.line, c.second) << c.first;
    }
}

// Prefixes can be resolved only when the tag is complete, since a declaration may follow the name
// or attribute that needs it. Mappings are reported before the element starts and are ended after
// it.
TEST(XmlReader, NamespacesResolveAfterTheWholeTag)
{
    // Leaving out the further arguments reads the whole text with namespaces on: names now arrive
    // resolved, and the declaration is missing from the attribute list.
    ParseResult r = parseXml("<p:a xmlns:p='u'/>");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(joined(r.log), "startDocument\nstartPrefixMapping(p,u)\nstartElement(u,a,p:a,[])\nendElement(u,a,p:a)\n"
                             "endPrefixMapping(p)\nendDocument\n");
    // A declaration written after the attribute that uses it applies too.
    r = parseXml("<a p:x='1' xmlns:p='u' xmlns='d'><b/></a>");
    ASSERT_TRUE(r.ok) << r.error;
    // Entries 0 to 2 are startDocument and the two prefix mappings. The element has no prefix and
    // takes the default namespace d, while p:x gets u from the declaration behind it.
    EXPECT_EQ(r.log[3], "startElement(d,a,a,[p:x{u}x=1])");
    // The child declares nothing and inherits the default namespace of its parent.
    EXPECT_EQ(r.log[4], "startElement(d,b,b,[])");
}

// By default a namespace declaration is reported as a mapping and dropped from the attributes.
// This feature keeps it in the list as well, under a namespace of its own.
TEST(XmlReader, NamespacePrefixesFeatureKeepsDeclarations)
{
    CkuvXmlSimpleReader reader;
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacePrefixesFeature), true);
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source;
    source.setData(CkuvString("<a xmlns:p='u'/>"));
    ASSERT_TRUE(reader.parse(source));
    // Entry 2 follows startDocument and the mapping of p. The element's URI is null because p does
    // not apply to a name without a prefix and no default namespace is declared.
    EXPECT_EQ(rec.log[2], "startElement(<null>,a,a,[xmlns:p{http://www.w3.org/2000/xmlns/}p=u])");
}

// Follows one incremental document through its whole life: refused before the start, waiting
// within a tag, complete but not ended, ended, and refused again.
TEST(XmlReader, IncrementalDocumentEndsOnlyWhenNoMoreDataComes)
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    // There is nothing to continue before parse() has been called with a source.
    EXPECT_FALSE(reader.parseContinue());
    CkuvXmlInputSource source;
    source.setData(CkuvString("<a x='1' "));
    ASSERT_TRUE(reader.parse(&source, true));
    // Only startDocument may be in the log. The tag is unfinished, and reporting it now would lose
    // the attribute that comes with the next piece.
    EXPECT_EQ(rec.log.size(), 1u);
    source.setData(CkuvString("y='2'>t</a>"));
    ASSERT_TRUE(reader.parseContinue());
    // The root element is closed, but comments and instructions may still follow it, so the
    // document must not end yet.
    EXPECT_EQ(rec.log.back(), "endElement(<null>,a,a)");
    EXPECT_EQ(rec.log[1], "startElement(<null>,a,a,[x{<null>}x=1 y{<null>}y=2])");
    // Called without new data, the reader takes the missing input as the end of the document and
    // succeeds; one more call finds nothing to continue.
    ASSERT_TRUE(reader.parseContinue());
    EXPECT_EQ(rec.log.back(), "endDocument");
    EXPECT_FALSE(reader.parseContinue());
}

// Empty data is data at its end from the start: the document ends there.
// Bytes that only begin a character are no such end: they wait for the rest.
TEST(XmlReader, EmptyDataAfterTheDocumentElementEndsTheDocument)
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source;
    source.setData(CkuvString("<a/>"));
    ASSERT_TRUE(reader.parse(&source, true));
    EXPECT_EQ(rec.log.back(), "endElement(<null>,a,a)");
    // An empty piece has the same effect as setting none at all: the next call reports
    // endDocument.
    source.setData(CkuvString(""));
    ASSERT_TRUE(reader.parseContinue());
    EXPECT_EQ(rec.log.back(), "endDocument");
    EXPECT_FALSE(reader.parseContinue());

    CkuvXmlSimpleReader bytes;
    kuvtest::XmlRecorder brec;
    kuvtest::attach(bytes, brec);
    CkuvXmlInputSource bsource;
    bsource.setData(CkuvByteArray("<a/>"));
    ASSERT_TRUE(bytes.parse(&bsource, true));
    // C3 opens a two-byte sequence, so no character comes out yet. The text is empty as in the
    // case above, but the held byte shows that more must follow, and the call succeeds without
    // ending the document.
    bsource.setData(CkuvByteArray("\xc3"));
    ASSERT_TRUE(bytes.parseContinue());
    EXPECT_NE(brec.log.back(), "endDocument");
    // A9 completes the letter U+00E9. Text is not allowed after the root element, so this call
    // must fail, and endDocument must not have been reported.
    bsource.setData(CkuvByteArray("\xa9"));
    EXPECT_FALSE(bytes.parseContinue());
    EXPECT_FALSE(brec.fatal.empty());
    EXPECT_NE(brec.log.back(), "endDocument");
}

// With namespaces, a prefix that no declaration began (its name's URI is
// empty) is never ended; a declared prefix ends right after its element's
// endElement, also when it was used undeclared before.
TEST(XmlReader, PrefixNeverBegunIsNeverEnded)
{
    const struct {
        const char *xml;
        // An undeclared prefix gives an empty URI, while an unprefixed name without a default
        // namespace gives a null one; the log shows the two differently. In the last row q is
        // first used undeclared on an attribute and an element, then declared on c. Its mapping
        // begins and ends around c alone, and closing the outer element ends just p.
        const char *events; // between startDocument and endDocument
    } cases[] = {
        {"<p:a xmlns:p='u'><q:b/></p:a>",
         "startPrefixMapping(p,u)\nstartElement(u,a,p:a,[])\nstartElement(,b,q:b,[])\nendElement(,b,q:b)\n"
         "endElement(u,a,p:a)\nendPrefixMapping(p)\n"},
        {"<a><q:b/></a>",
         "startElement(<null>,a,a,[])\nstartElement(,b,q:b,[])\nendElement(,b,q:b)\nendElement(<null>,a,a)\n"},
        {"<p:a xmlns:p='u' q:x='1'><q:b/><c xmlns:q='v'/></p:a>",
         "startPrefixMapping(p,u)\nstartElement(u,a,p:a,[q:x{}x=1])\nstartElement(,b,q:b,[])\nendElement(,b,q:b)\n"
         "startPrefixMapping(q,v)\nstartElement(<null>,c,c,[])\nendElement(<null>,c,c)\nendPrefixMapping(q)\n"
         "endElement(u,a,p:a)\nendPrefixMapping(p)\n"},
    };
    for (const auto &k : cases) {
        for (int piece : {0, 1}) {
            ParseResult r = parseXml(k.xml, piece, true);
            EXPECT_TRUE(r.ok) << k.xml << " " << r.error;
            // TableBehaviour shows that a mere lookup puts a prefix in the namespace table. An end
            // computed from the table's prefixes alone would therefore include q, which was never
            // begun, and this comparison would fail.
            EXPECT_EQ(joined(r.log), "startDocument\n" + std::string(k.events) + "endDocument\n")
                << k.xml << " piece " << piece;
        }
    }
}

// A handler method that returns false stops the reader. The message then comes from the handler's
// own error text, not from the reader's list of syntax errors.
TEST(XmlReader, HandlerRefusalStopsWithItsErrorString)
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    // The first start tag is refused, with the child still unread.
    rec.refuseAt = "startElement";
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source;
    source.setData(CkuvString("<a><b/></a>"));
    EXPECT_FALSE(reader.parse(source));
    EXPECT_EQ(rec.fatal, "CkuvXml: error triggered by consumer\n");
    // Two entries leave no room for an event of the child element or for endDocument.
    EXPECT_EQ(rec.log.size(), 2u);
}

// A refusal stands where the reader stood when it called the handler: at the
// '/' of "/>", and behind an end tag's name.
TEST(XmlReader, HandlerRefusalStandsWhereTheHandlerWasCalled)
{
    struct Case {
        // The recorder refuses the event of this name, so one document can be stopped at different
        // points of the same tag.
        const char *refuseAt;
        const char *xml;
        // In the first document 16 characters precede the '/', so the four events that belong to
        // the empty-element tag share column 17. In the last one the end tag's name ends at 22,
        // and the refusal stands at 23, in front of the space.
        int column;
    };
    const Case cases[] = {
        {"startElement", "<p:a xmlns:p='u'/>", 17},     {"endElement", "<p:a xmlns:p='u'/>", 17},
        {"startPrefixMapping", "<p:a xmlns:p='u'/>", 17}, {"endPrefixMapping", "<p:a xmlns:p='u'/>", 17},
        {"startElement", "<a  />", 5},                 {"endElement", "<a></a  >", 7},
        {"endPrefixMapping", "<p:a xmlns:p='u'></p:a >", 23},
    };
    for (const Case &c : cases) {
        for (int piece : {0, 1}) {
            CkuvXmlSimpleReader reader;
            kuvtest::XmlRecorder rec;
            rec.refuseAt = c.refuseAt;
            kuvtest::attach(reader, rec);
            CkuvXmlInputSource source;
            const CkuvString text(c.xml);
            bool ok;
            if (piece == 0) {
                source.setData(text);
                ok = reader.parse(source);
            } else {
                source.setData(text.mid(0, 1));
                ok = reader.parse(&source, true);
                // Runs one round past the last character, where mid() has nothing left to give and
                // the empty piece would end the document. The refusals lie earlier in these texts,
                // so ok stops the loop before that.
                for (int k = 1; ok && k <= text.size(); ++k) {
                    source.setData(text.mid(k, 1));
                    ok = reader.parseContinue();
                }
            }
            EXPECT_FALSE(ok) << c.xml;
            EXPECT_EQ(rec.fatal, "CkuvXml: error triggered by consumer\n") << c.xml;
            EXPECT_EQ(rec.fatalLine, 1);
            // Reading in pieces must not shift the place: the handler is called at the same
            // character whether the rest of the tag is already there or not.
            EXPECT_EQ(rec.fatalColumn, c.column) << c.refuseAt << " in " << c.xml << " piece " << piece;
        }
    }
}

// A refused declaration stands where it was reported: behind the value's
// quote, the notation's name, the external identifier, or the '>' that ends
// the declaration of a parsed external entity; the start of the document
// type at the first declaration of its internal subset.
TEST(XmlReader, RefusedDeclarationStandsWhereItWasReported)
{
    // Three kinds of refusal share the table: a stored entity, an external one and the document
    // type itself. The line is given too, since one document spans several lines.
    const struct {
        const char *xml;
        const char *refuse;
        int line;
        // In the first row the value's closing quote is column 27, so the refusal stands at 28.
        // For the parsed external entity e the '>' is at 35 and the refusal at 36; a space before
        // the '>' moves both by one. For the parameter entity p the place is directly behind the
        // identifier, at 37.
        int column;
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", "internalEntityDecl", 1, 28},
        {"<!DOCTYPE a [<!ENTITY u SYSTEM 's' NDATA n>]><a/>", "unparsedEntityDecl", 1, 43},
        {"<!DOCTYPE a [<!ENTITY % p SYSTEM 's'>]><a/>", "externalEntityDecl", 1, 37},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM 's'>]><a/>", "externalEntityDecl", 1, 36},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM 's' >]><a/>", "externalEntityDecl", 1, 37},
        {"<!DOCTYPE a [\n  <!ENTITY e 'x'>\n]><a/>", "startDTD", 2, 3},
        {"<!DOCTYPE a [ ]><a/>", "startDTD", 1, 15},
        {"<!DOCTYPE a SYSTEM 's' ><a/>", "startDTD", 1, 24},
    };
    for (const auto &k : cases) {
        // Sixteen characters is a size that cuts inside a declaration but still hands several
        // tokens over at once.
        for (int piece : {0, 1, 16}) {
            // The fourth argument is an optional resolver and the fifth the name of the event to
            // refuse.
            const ParseResult r = parseXml(CkuvString(k.xml), piece, false, nullptr, k.refuse);
            EXPECT_FALSE(r.ok) << k.xml;
            EXPECT_EQ(r.error, "CkuvXml: error triggered by consumer\n") << k.xml;
            EXPECT_EQ(r.line, k.line) << k.xml << " piece " << piece;
            EXPECT_EQ(r.column, k.column) << k.xml << " piece " << piece;
        }
    }
}

// Checks the defaults of a new reader, namespaces on and prefix attributes off, and how unknown
// names are answered.
TEST(XmlReader, FeaturesAndProperties)
{
    CkuvXmlSimpleReader reader;
    // Starts as false, so that the check after the first call proves that feature() set it.
    bool ok = false;
    EXPECT_TRUE(reader.feature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(reader.feature(CkuvString(CkuvXmlSimpleReader::NamespacePrefixesFeature)));
    // ok goes from true back to false here: feature() does not know this name and returns false
    // for it. setFeature() is called with the same name in the next test, where it takes effect.
    EXPECT_FALSE(reader.feature(CkuvString(CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature), &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(reader.hasFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature)));
    EXPECT_FALSE(reader.hasFeature(CkuvString(CkuvXmlSimpleReader::ReportStartEndEntityFeature)));
    // An unknown property gives a null pointer, with ok as the sign that the name was not
    // recognised.
    EXPECT_EQ(reader.property(CkuvString("x"), &ok), nullptr);
    EXPECT_FALSE(ok);
}

// Turns on the entity events and turns off text that consists of white space alone, then checks
// both in one document.
TEST(XmlReader, WhitespaceOnlyTextAndEntityEvents)
{
    CkuvXmlSimpleReader reader;
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature), false);
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::ReportStartEndEntityFeature), true);
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), false);
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source;
    source.setData(CkuvString("<!DOCTYPE a [<!ENTITY e 'in'>]><a>\n <b/>x&e;y</a>"));
    ASSERT_TRUE(reader.parse(source)) << rec.fatal;
    const std::string text = joined(rec.log);
    // The line break and space between the two start tags are such a text, so no characters event
    // may begin with a newline.
    EXPECT_EQ(text.find("characters(\n"), std::string::npos);
    // The entity's text is reported separately between its start and end, and the x and y around
    // it become events of their own.
    EXPECT_NE(text.find("characters(x)\nstartEntity(e)\ncharacters(in)\nendEntity(e)\ncharacters(y)"),
              std::string::npos)
        << text;
}

// With start and end of entities reported, an entity ends where its text
// does: a token its text leaves unfinished is reported before its end.
TEST(XmlReader, EntityEndsAfterTheTokenItsTextLeavesUnfinished)
{
    const struct {
        const char *xml;
        // Entries are joined and ended with '|'. The second row shows what the feature changes: x
        // and & arrive as two events, whereas the similar row in eventCases, read without it, has
        // them joined as x&. In the third row the tag begun in f takes its attribute from outside
        // both entities, so both ends wait until that element has been reported.
        const char *events; // between the document element's start and end
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY e 'x<b'>]><a>&e;/>y</a>",
         "startEntity(e)|characters(x)|startElement(<null>,<null>,b,[])|endElement(<null>,<null>,b)|endEntity(e)|"
         "characters(y)|"},
        {"<!DOCTYPE a [<!ENTITY e 'x&#38;am'>]><a>&e;p;y</a>",
         "startEntity(e)|characters(x)|characters(&)|endEntity(e)|characters(y)|"},
        {"<!DOCTYPE a [<!ENTITY f '<b'><!ENTITY e '&f;'>]><a>&e; c='1'/></a>",
         "startEntity(e)|startEntity(f)|startElement(<null>,<null>,b,[c{<null>}<null>=1])|endElement(<null>,<null>,b)|"
         "endEntity(f)|endEntity(e)|"},
        // a reference carried on that names an entity itself
        {"<!DOCTYPE a [<!ENTITY f 'F'><!ENTITY e '&#38;f'>]><a>&e;;</a>",
         "startEntity(e)|startEntity(f)|characters(F)|endEntity(f)|endEntity(e)|"},
    };
    for (const auto &k : cases) {
        for (int piece : {0, 1}) {
            CkuvXmlSimpleReader reader;
            reader.setFeature(CkuvString(CkuvXmlSimpleReader::ReportStartEndEntityFeature), true);
            reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), false);
            kuvtest::XmlRecorder rec;
            kuvtest::attach(reader, rec);
            const CkuvString text = CkuvString::fromUtf8(k.xml);
            CkuvXmlInputSource source;
            // In pieces the first call gets a single character; otherwise the whole text is set
            // and the incremental flag below stays false.
            source.setData(piece ? text.left(1) : text);
            bool ok = reader.parse(&source, piece != 0);
            // Goes one step past the text, because the reader ends an incremental document only
            // when a call brings no more data.
            for (int at = 1; ok && piece && at <= text.size(); ++at) {
                source.setData(text.mid(at, 1));
                ok = reader.parseContinue();
            }
            EXPECT_TRUE(ok) << k.xml << " " << rec.fatal;
            std::string inner;
            // Becomes true after the line that opens the root element has been examined, so that
            // line is left out of the result. The loop breaks at the root's end tag, which leaves
            // the document type and both document events out as well.
            bool in = false;
            for (const std::string &line : rec.log) {
                if (line == "endElement(<null>,<null>,a)")
                    break;
                if (in)
                    inner += line + "|";
                in = in || line == "startElement(<null>,<null>,a,[])";
            }
            EXPECT_EQ(inner, k.events) << k.xml << " piece " << piece;
        }
    }
}

// Gives each external entity a text that names its system identifier, so a test can see which
// entity was asked for. The text begins with an XML declaration, which has to be taken off before
// the rest is used. The new source passes to the caller through ret, and no pointer to it is kept
// here.
class Resolver : public CkuvXmlDefaultHandler {
public:
    bool resolveEntity(const CkuvString &, const CkuvString &systemId, CkuvXmlInputSource *&ret) override
    {
        ret = new CkuvXmlInputSource;
        ret->setData(CkuvString("<?xml version='1.0' encoding='UTF-8'?>from ") + systemId);
        return true;
    }
};

// The content must be exactly "from sys": the declaration in front of the entity's text is neither
// reported as text nor refused as an instruction in the wrong place.
TEST(XmlReader, ExternalEntityThroughResolver)
{
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    Resolver resolver;
    reader.setEntityResolver(&resolver);
    CkuvXmlInputSource source;
    source.setData(CkuvString("<!DOCTYPE a [<!ENTITY x SYSTEM 'sys'>]><a>&x;</a>"));
    ASSERT_TRUE(reader.parse(source)) << rec.fatal;
    EXPECT_NE(joined(rec.log).find("characters(from sys)"), std::string::npos) << joined(rec.log);
}

// An external parameter entity in an entity value is read through the
// resolver as in the internal subset; its quotes do not end the value.
TEST(XmlReader, ExternalParameterEntityInEntityValueThroughResolver)
{
    // The system identifier contains an apostrophe and so stands in double quotes, while the value
    // of e is delimited by apostrophes. The resolver's text thus brings the delimiter into the
    // literal.
    const CkuvString text("<!DOCTYPE a [<!ENTITY % p SYSTEM \"it's\"><!ENTITY e '[%p;]'>]><a>&e;</a>");
    for (int piece : {0, 1, 16}) {
        Resolver resolver;
        const ParseResult r = parseXml(text, piece, false, &resolver);
        ASSERT_TRUE(r.ok) << r.error << " piece " << piece;
        const std::string log = joined(r.log);
        // The apostrophe is stored as a reference, which keeps it from ending the value now or
        // being misread later.
        EXPECT_NE(log.find("internalEntityDecl(e,[from it&apos;s])"), std::string::npos) << log << " piece " << piece;
        // When the content refers to e, the stored reference turns back into a plain apostrophe.
        EXPECT_NE(log.find("characters([from it's])"), std::string::npos) << log << " piece " << piece;
        // A skipped entity would mean that the reader passed over p without asking the resolver.
        EXPECT_EQ(log.find("skippedEntity"), std::string::npos) << log << " piece " << piece;
    }
}

// Entities open inside one another beyond one more than the internal
// entities of either kind are refused as a recursion, so an external entity
// may refer to another one only while enough internal ones are declared.
TEST(XmlReader, EntityNestingIsBoundByTheInternalEntities)
{
    // Entity x refers to y, and y is plain text, so reading x opens two external entities inside
    // each other without any recursion.
    class Texts : public CkuvXmlDefaultHandler {
    public:
        bool resolveEntity(const CkuvString &, const CkuvString &systemId, CkuvXmlInputSource *&ret) override
        {
            ret = new CkuvXmlInputSource;
            ret->setData(systemId == CkuvString("x") ? CkuvString("&y;") : CkuvString("text"));
            return true;
        }
    };
    const struct {
        const char *internal;
        // Joined with '|' in the order they were reported. In the refused row the root element has
        // started, but no text from either entity has been reported.
        const char *events; // the last two
        const char *error;
        // The two declarations end at column 57 and the root's start tag at 62, so the ';' of the
        // reference is 65. Zero stands for no error.
        int column;
    } cases[] = {
        {"", "endDTD|startElement(<null>,<null>,a,[])|", "CkuvXml: recursive entities\n", 65},
        {"<!ENTITY i 'i'>", "endElement(<null>,<null>,a)|endDocument|", "", 0},
    };
    for (const auto &k : cases) {
        CkuvXmlSimpleReader reader;
        reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), false);
        kuvtest::XmlRecorder rec;
        kuvtest::attach(reader, rec);
        Texts resolver;
        reader.setEntityResolver(&resolver);
        CkuvXmlInputSource source;
        source.setData(CkuvString("<!DOCTYPE a [<!ENTITY x SYSTEM 'x'><!ENTITY y SYSTEM 'y'>") + CkuvString(k.internal)
                       + CkuvString("]><a>&x;</a>"));
        // An empty expected message doubles as the statement that reading succeeds.
        EXPECT_EQ(reader.parse(source), *k.error == 0) << k.internal;
        EXPECT_EQ(rec.fatal, k.error) << k.internal;
        EXPECT_EQ(rec.fatalColumn, k.column) << k.internal;
        std::string last;
        // The guard keeps the unsigned subtraction from wrapping round when the log holds fewer
        // than two entries.
        for (size_t n = rec.log.size() >= 2 ? rec.log.size() - 2 : 0; n < rec.log.size(); ++n)
            last += rec.log[n] + "|";
        EXPECT_EQ(last, k.events) << k.internal;
    }
}

// With no resolver to supply the text, the reference is reported as skipped and reading goes on;
// it is not an error.
TEST(XmlReader, ExternalEntityWithoutResolverIsSkipped)
{
    ParseResult r = parseXml("<!DOCTYPE a [<!ENTITY x SYSTEM 'sys'>]><a>&x;</a>", 0, false);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(joined(r.log).find("skippedEntity(x,content)"), std::string::npos);
}

TEST(XmlReader, DeviceInputIsReadWhole)
{
    // The cast gives the null pointer a type, which selects the constructor that takes a
    // CkuvObject. The buffer must outlive the source that reads from it.
    CkuvBuffer buffer(static_cast<CkuvObject *>(nullptr));
    buffer.setData(CkuvByteArray("<a>\xc3\xa9</a>"));
    CkuvXmlSimpleReader reader;
    kuvtest::XmlRecorder rec;
    kuvtest::attach(reader, rec);
    CkuvXmlInputSource source(&buffer);
    ASSERT_TRUE(reader.parse(source)) << rec.fatal;
    // Entry 2 follows startDocument and the start tag. The two bytes must have been decoded into
    // one letter, which the log writes as UTF-8 again.
    EXPECT_EQ(rec.log[2], "characters(\xc3\xa9)");
}

// Hostile input ends with an error instead of exhausting time or memory.
TEST(XmlReader, BillionLaughsEndsWithTheLimit)
{
    // Each level refers ten times to the one below it, from l1 to l9, so a full expansion of l9
    // would hold ten to the ninth copies of the text of l0. The document itself grows by only
    // about fifty characters a level.
    std::string doc = "<!DOCTYPE a [<!ENTITY l0 'hahahahahahahahahaha'>";
    for (int i = 1; i < 10; ++i) {
        doc += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            doc += "&l" + std::to_string(i - 1) + ";";
        doc += "'>";
    }
    doc += "]><a>&l9;</a>";
    ParseResult r = parseXml(doc.c_str(), 0, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "CkuvXml: entity expansion exceeds the limit\n");
    std::string attr = doc;
    // Uses the same declarations with the reference moved into an attribute value, which is
    // expanded on a different path and has to meet the same limit.
    attr.replace(attr.find("<a>&l9;</a>"), std::string::npos, "<a v='&l9;'/>");
    r = parseXml(attr.c_str(), 0, false);
    EXPECT_EQ(r.error, "CkuvXml: entity expansion exceeds the limit\n");
}

// Here the text stays empty however often it is expanded: l7 leads to ten million references to l0
// and not one character. A limit on the length of the result would not stop this, so the
// references have to count as well.
TEST(XmlReader, EmptyEntityExpansionsAreCountedToo)
{
    std::string doc = "<!DOCTYPE a [<!ENTITY l0 ''>";
    for (int i = 1; i < 8; ++i) {
        doc += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            doc += "&l" + std::to_string(i - 1) + ";";
        doc += "'>";
    }
    doc += "]><a>&l7;</a>";
    ParseResult r = parseXml(doc.c_str(), 0, false);
    EXPECT_EQ(r.error, "CkuvXml: entity expansion exceeds the limit\n");
}

// Entities nested without recursion, as deep as the internal entities
// allow, still end at a depth the reader's stack can take.
TEST(XmlReader, DeepEntityNestingEndsWithTheLimit)
{
    // The first depth is the greatest that must still be read, the second lies far beyond it. The
    // chain declares as many internal entities as it nests, so the bound tested in
    // EntityNestingIsBoundByTheInternalEntities does not step in first.
    for (int depth : {CkuvXmlSimpleReader::MaxEntityDepth, 100000}) {
        std::string doc = "<!DOCTYPE a [<!ENTITY e1 'x'>";
        // Each entity refers to the one before it, and e1 holds the text, so a reference to the
        // last opens all of them at once.
        for (int i = 2; i <= depth; ++i)
            doc += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
        doc += "]><a>&e" + std::to_string(depth) + ";</a>";
        ParseResult r = parseXml(doc.c_str(), 0, false);
        if (depth == CkuvXmlSimpleReader::MaxEntityDepth) {
            EXPECT_TRUE(r.ok) << r.error;
        } else {
            // The message names the expansion limit and not a recursion, since no entity in the
            // chain refers back to itself.
            EXPECT_EQ(r.error, "CkuvXml: entity expansion exceeds the limit\n");
        }
    }
}

// Checks the element limit from both sides: far too many open elements fail with their own
// message, and exactly the permitted number is read.
TEST(XmlReader, DeepNestingEndsWithTheLimit)
{
    std::string doc;
    // No end tags are needed, because the depth has to be refused before the reader reaches the
    // end of the text.
    for (int i = 0; i < 100000; ++i)
        doc += "<a>";
    ParseResult r = parseXml(doc.c_str(), 0, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "CkuvXml: elements nested too deeply\n");
    std::string fine;
    // Exactly as many elements as allowed, properly closed. A limit that was off by one would fail
    // here.
    for (int i = 0; i < CkuvXmlSimpleReader::MaxElementDepth; ++i)
        fine += "<a>";
    for (int i = 0; i < CkuvXmlSimpleReader::MaxElementDepth; ++i)
        fine += "</a>";
    EXPECT_TRUE(parseXml(fine.c_str(), 0, false).ok);
}

// A name and a value far longer than one piece have to be gathered over many calls: the name alone
// spans more than 70 pieces of 4096 characters.
TEST(XmlReader, LongNamesAndValuesAreReadWhole)
{
    std::string name(300000, 'n');
    std::string value(1000000, 'v');
    std::string doc = "<" + name + " a='" + value + "'/>";
    ParseResult r = parseXml(doc.c_str(), 4096, false);
    ASSERT_TRUE(r.ok) << r.error;
    // Compares lengths, so that a failure does not print more than a million characters. The
    // expected size is that of the event with empty name and value plus the lengths of the two.
    EXPECT_EQ(r.log[1].size(), std::string("startElement(<null>,<null>,,[a{<null>}<null>=])").size() + name.size()
                                   + value.size());
}
