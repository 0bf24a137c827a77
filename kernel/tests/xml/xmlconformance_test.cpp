// Well-formed and not well-formed documents made from the XML 1.0
// productions: every well-formed one must be read, every other one refused,
// except where the reader is knowingly lenient (each such case says why).
// The counts are printed for the record.

#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using kuvtest::parseXml;

namespace {

// Feeds a table of small XML texts to parseXml and compares each result with what its row
// promises. The first test checks acceptance against the row's verdict and keeps a tally that it
// prints at the end. The second parses each text twice, whole and in pieces, and wants the same
// outcome both times, whatever the row says. The tests share nothing but the constant table, so
// they can run in either order, and a new case needs only a new row.
struct Doc {
    const char *xml;
    bool wellFormed;
    // A non-null reason turns the expectation round: the row still counts as not well-formed, but
    // the reader has to accept it. The test looks only at whether the pointer is null, and does
    // not look at it at all when wellFormed is true.
    const char *lenient; // for a not well-formed document the reader accepts: why
};

// Rows are plain C strings, so bytes outside ASCII are written as escapes and a document cannot
// contain a zero byte. Two entity rows differ in one level of escaping. With '&#38;#60;' the first
// reference is resolved when the entity is declared, which leaves '&#60;' to become character data
// later. With '&#60;' the entity's text already holds a bare '<', so using it breaks the markup.
const Doc docs[] = {
    // document, prolog, misc
    {"<a/>", true, nullptr},
    {"<a></a>", true, nullptr},
    {"<?xml version='1.0'?><a/>", true, nullptr},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>", true, nullptr},
    {"<?xml version='1.0' standalone='no'?><a/>", true, nullptr},
    {"<?xml version = '1.0' encoding = 'ISO-8859-1' ?>\n<a/>", true, nullptr},
    {"<!-- c --><a/><!-- d -->", true, nullptr},
    {"<?pi?><a/><?pi data?>", true, nullptr},
    {"\n\t <a/>\n", true, nullptr},
    {"\xEF\xBB\xBF<a/>", true, nullptr},
    {"", false, nullptr},
    {"   ", false, nullptr},
    {"<a/><b/>", false, nullptr},
    {"x<a/>", false, nullptr},
    {"<a/>x", false, nullptr},
    {" <?xml version='1.0'?><a/>", false, nullptr},
    {"<?xml version='1.0'?><?xml version='1.0'?><a/>", false, nullptr},
    {"<?xml encoding='UTF-8'?><a/>", false, nullptr},
    {"<?xml version='1.0' standalone='maybe'?><a/>", false, nullptr},
    {"<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", false, nullptr},
    {"<?xml version='1.0'encoding='UTF-8'?><a/>", false, nullptr},
    {"<?XML version='1.0'?><a/>", false, nullptr},
    {"<a/><?xml version='1.0'?>", false, nullptr},
    {"<?xml version='1.0' encoding='UTF-8'><a/>", false, nullptr},
    {"<?xml version=\"1'0\"?><a/>", false, nullptr},
    {"<?xml version=''?><a/>", false, nullptr},
    // elements and attributes
    {"<a b='1' c=\"2\"/>", true, nullptr},
    {"<a b = '1' ></a >", true, nullptr},
    {"<a\n\tb='1'\n/>", true, nullptr},
    {"<a b='\"'  c=\"'\"/>", true, nullptr},
    {"<a.b-c_d:e/>", true, nullptr},
    {"<_a/>", true, nullptr},
    {"<\xC3\xA9l\xC3\xA8ve/>", true, nullptr},
    {"<a><b><c/></b></a>", true, nullptr},
    {"<a b='&lt;&amp;&gt;&apos;&quot;'/>", true, nullptr},
    {"<a b='&#60;'/>", true, nullptr},
    {"<a", false, nullptr},
    {"<a>", false, nullptr},
    {"<a></b>", false, nullptr},
    {"<a><b></a></b>", false, nullptr},
    {"<1a/>", false, nullptr},
    {"<-a/>", false, nullptr},
    {"< a/>", false, nullptr},
    {"<a b/>", false, nullptr},
    {"<a b=1/>", false, nullptr},
    {"<a b='1' b='2'/>", false, nullptr},
    {"<a b='<'/>", false, nullptr},
    {"<a b='&'/>", false, nullptr},
    {"<a b='1'/ >", false, nullptr},
    {"<a></ a>", false, nullptr},
    {"<a/ >", false, nullptr},
    {"<a b='1'c='2'/>", false, "attributes that follow a quoted value without white space are accepted"},
    {"<a b='1'><b></b ></a>", true, nullptr},
    // character data and references
    {"<a>text</a>", true, nullptr},
    {"<a>a > b</a>", true, nullptr},
    {"<a>]]</a>", true, nullptr},
    {"<a>]></a>", true, nullptr},
    {"<a>&#x41;&#65;&#x10FFFF;</a>", true, nullptr},
    {"<a>&#x9;&#xA;&#xD;</a>", true, nullptr},
    {"<a>&lt;&gt;&amp;&apos;&quot;</a>", true, nullptr},
    {"<a>]]></a>", false, nullptr},
    {"<a>a < b</a>", false, nullptr},
    {"<a>a & b</a>", false, nullptr},
    {"<a>&#0;</a>", false, nullptr},
    {"<a>&#x8;</a>", false, nullptr},
    {"<a>&#xD800;</a>", false, nullptr},
    {"<a>&#xFFFE;</a>", false, nullptr},
    {"<a>&#x110000;</a>", false, nullptr},
    {"<a>&#x;</a>", false, nullptr},
    {"<a>&#12a;</a>", false, nullptr},
    {"<a>&#X41;</a>", false, nullptr},
    {"<a>&lt</a>", false, nullptr},
    {"<a>& lt;</a>", false, nullptr},
    {"<a>&undeclared;</a>", false, "an undeclared entity is reported as skipped, as a non-validating reader may"},
    {"<a>\x01</a>", false, "raw control characters are not checked"},
    // comments, PIs, CDATA
    {"<a><!----></a>", true, nullptr},
    {"<a><!-- - --></a>", true, nullptr},
    {"<a><!-- a -- b --></a>", false, nullptr},
    {"<a><!-- a ---></a>", false, nullptr},
    {"<a><!- a --></a>", false, nullptr},
    {"<a><?p a?b?></a>", true, nullptr},
    {"<a><?p?></a>", true, nullptr},
    {"<a><?xml-stylesheet href='x'?></a>", true, nullptr},
    {"<a><?1p?></a>", false, nullptr},
    {"<a><?p?x?></a>", false, "a '?' right after the target that does not close the instruction begins its data"},
    {"<a><?xMl?></a>", false, nullptr},
    {"<a><![CDATA[<&>]]></a>", true, nullptr},
    {"<a><![CDATA[]]></a>", true, nullptr},
    {"<a><![CDATA[a]]b]]></a>", true, nullptr},
    {"<a><![cdata[x]]></a>", false, nullptr},
    {"<a><![CDATA[x]></a>", false, nullptr},
    {"<![CDATA[x]]><a/>", false, nullptr},
    // document type, declarations, entities
    {"<!DOCTYPE a><a/>", true, nullptr},
    {"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", true, nullptr},
    {"<!DOCTYPE a PUBLIC '-//X//Y' 'a.dtd'><a/>", true, nullptr},
    {"<!DOCTYPE a [ ]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!ELEMENT a (b|c)*><!ELEMENT b EMPTY><!ELEMENT c ANY>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*><!ELEMENT b (c,(d|e)+,f?)>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA #IMPLIED c (x|y) 'x' d ID #REQUIRED e CDATA #FIXED 'v'>]><a d='1'/>", true,
     nullptr},
    {"<!DOCTYPE a [<!ATTLIST a n NOTATION (p|q) #IMPLIED>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY e '<b>&#38;#60;</b>'>]><a>&e;</a>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY e '<b>&#60;</b>'>]><a>&e;</a>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'v'>]><a b='&e;'/>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY % p 'x'><!ENTITY e '%p;'>]><a>&e;</a>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a>&e;</a>", true, nullptr},
    {"<!DOCTYPE a [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!NOTATION n PUBLIC '-//N'>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!-- c --><?p d?>]><a/>", true, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x'><!ENTITY e 'y'>]><a>&e;</a>", true, nullptr},
    {"<!DOCTYPE a><!DOCTYPE a><a/>", false, nullptr},
    {"<a/><!DOCTYPE a>", false, nullptr},
    {"<!DOCTYPE a PUBLIC 'p'><a/>", false, nullptr},
    {"<!DOCTYPE a SYSTEM><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ELEMENT a>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ELEMENT a (b>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ATTLIST a b FOO #IMPLIED>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ATTLIST a b CDATA>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x' junk>]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!FOO>]><a/>", false, nullptr},
    {"<!DOCTYPE a [text]><a/>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]><a>&e;</a>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</b></a>", false,
     "an entity's text is read in place of its reference, so elements open and close on either side of it"},
    {"<!DOCTYPE a [<!ENTITY e 'a<b'>]><a c='&e;'/>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x'>]><a c='&e;'/>", false, nullptr},
    {"<!DOCTYPE a [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><a>&u;</a>", false, nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e</a>", false, nullptr},
    {"<!DOCTYPE a [%undeclared;]><a/>", true, nullptr},
    // namespaces (read with namespace processing)
    {"<p:a xmlns:p='urn:p'><p:b/></p:a>", true, nullptr},
    {"<a xmlns='urn:d'><b/></a>", true, nullptr},
    {"<a p:x='1' xmlns:p='urn:p'/>", true, nullptr},
    {"<p:a/>", false, "an undeclared prefix maps to an empty namespace name instead of being an error"},
    {"<:a/>", false, nullptr},
    {"<a:/>", false, nullptr},
    {"<a b:='1'/>", false, nullptr},
    {"<a:1/>", false, nullptr},
    // line ends
    {"<a>\r\n</a>", true, nullptr},
    {"<a\rb='1'/>", true, nullptr},
};

} // namespace

// Each row takes one of three paths: well-formed and read, not well-formed and refused, or not
// well-formed but knowingly accepted. The checks are EXPECT and not ASSERT, so one bad row neither
// hides the rows after it nor cuts the tally short.
TEST(XmlConformance, WellFormedReadOthersRefused)
{
    // Here wf and nwf together add up to the number of rows. Lenient rows are counted inside nwf,
    // so when every check passes nwfRefused plus lenient equals nwf.
    int wf = 0, wfRead = 0, nwf = 0, nwfRefused = 0, lenient = 0;
    for (const Doc &d : docs) {
        // The last argument turns on namespace processing, which the rows on prefixes depend on:
        // '<a:1/>' is refused for its local part, although a colon is otherwise just another name
        // character.
        kuvtest::ParseResult r = parseXml(d.xml, 0, true);
        if (d.wellFormed) {
            ++wf;
            // The bool adds 0 or 1, so a refused document raises wf without raising wfRead and the
            // printed line shows the gap.
            wfRead += r.ok;
            EXPECT_TRUE(r.ok) << "refused a well-formed document: " << d.xml << " (" << r.error << ")";
            continue;
        }
        ++nwf;
        // Counted before leniency is considered, so the printed number of refusals is what the
        // reader really did and not what the table hoped for.
        nwfRefused += !r.ok;
        if (d.lenient) {
            ++lenient;
            // Leniency is checked as strictly as refusal. If the reader starts to refuse such a
            // text, this fails until the row's reason is set back to nullptr, so the list of
            // exceptions cannot go stale.
            EXPECT_TRUE(r.ok) << "now refused, update the table: " << d.xml;
        } else {
            EXPECT_FALSE(r.ok) << "read a document that is not well-formed: " << d.xml;
            // A refusal has to come with a message; a bare false would leave a caller nothing to
            // report.
            EXPECT_FALSE(r.error.empty());
        }
    }
    // Reached even after failed expectations, so the tally is there to compare when a change to
    // the reader breaks several rows at once.
    std::printf("conformance: %d of %d well-formed documents read, %d of %d not well-formed refused "
                "(%d accepted knowingly)\n",
                wfRead, wf, nwfRefused, nwf, lenient);
}

// Pieces of size 1 put a boundary between any two neighbouring bytes: inside a UTF-8 sequence,
// between the two characters of a line end, in the middle of ']]>' or of a reference such as
// '&#x41;'. State that the reader fails to carry over from one piece to the next shows up as a
// difference.
TEST(XmlConformance, PiecesGiveTheSameResult)
{
    for (const Doc &d : docs) {
        // The verdict in the row is not consulted here; a document that is wrongly accepted still
        // passes as long as both ways of feeding it agree.
        kuvtest::ParseResult whole = parseXml(d.xml, 0, true);
        kuvtest::ParseResult bytes = parseXml(d.xml, 1, true);
        EXPECT_EQ(whole.ok, bytes.ok) << d.xml;
        // The log is compared for refused documents too, so what was recorded before the error
        // must not depend on where the input was cut.
        EXPECT_EQ(whole.log, bytes.log) << d.xml;
        // The message must match as well, so running out of one piece must not be mistaken for the
        // end of the document.
        EXPECT_EQ(whole.error, bytes.error) << d.xml;
    }
}
