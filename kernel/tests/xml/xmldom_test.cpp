// The DOM: tree edits and reference counting, lists and maps, elements and
// attributes, creation under each invalid-data policy, parsing into a tree,
// and writing trees back as well-formed text.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvtextstream.h"
#include "kuvtestsupport.h"
#include "tools/xml/kuvdom.h"

#include <gtest/gtest.h>

using namespace Zarvik;

// Builds small trees, by hand or with setContent, and checks what the node handles report after
// edits, lookups, copies and writing. A few helpers turn printed output, strings, child lists and
// saved nodes into std::string, so that results can be compared with literals. Handles to the same
// node compare equal, and many checks use this to ask for the very node and not one that looks
// like it. The invalid-data policy is shared by the whole process, so tests that change it do so
// through a guard that puts it back. Several of the writing tests read their own output again to
// show that nothing was lost.
template <typename F>
static std::string printed(F f)
{
    // The capture must exist before f runs, and its text is taken before its destructor ends the
    // capture.
    kuvtest::StdoutCapture capture;
    f();
    return capture.text();
}

// A null string becomes "<null>" and an empty one stays "", so a comparison can tell them apart;
// toStdString alone could blur the two.
static std::string str(const CkuvString &s)
{
    return s.isNull() ? std::string("<null>") : s.toStdString();
}

// Restores the process-wide policy after a test.
class PolicyGuard {
public:
    // The old policy is read in the initializer list, before the body sets the new one. The other
    // way round, the guard would restore its own value.
    explicit PolicyGuard(CkuvDomImplementation::InvalidDataPolicy p) : old(CkuvDomImplementation::invalidDataPolicy())
    {
        CkuvDomImplementation::setInvalidDataPolicy(p);
    }
    // Runs on each way out of a test, including the early return of a failed ASSERT, so later
    // tests do not inherit the changed policy.
    ~PolicyGuard() { CkuvDomImplementation::setInvalidDataPolicy(old); }

private:
    // Whatever was in force at construction, not a fixed default, so nested guards unwind
    // correctly.
    CkuvDomImplementation::InvalidDataPolicy old;
};

// Lists direct children only, in order and separated by commas, for example "b,a,c"; a node
// without children gives "". Text nodes show up as "#text".
static std::string childNames(const CkuvDomNode &n)
{
    std::string out;
    for (CkuvDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        out += (out.empty() ? "" : ",") + str(c.nodeName());
    return out;
}

// Follows one child list through each kind of edit. The steps build on each other, so moving one
// changes the lists expected further down.
TEST(XmlDomTree, InsertAppendMoveAndRemove)
{
    CkuvDomDocument doc;
    CkuvDomElement root = doc.createElement(CkuvString("r"));
    doc.appendChild(root);
    CkuvDomElement a = doc.createElement(CkuvString("a"));
    CkuvDomElement b = doc.createElement(CkuvString("b"));
    CkuvDomElement c = doc.createElement(CkuvString("c"));
    root.appendChild(a);
    // A null reference node means the very front for insertBefore and the very end for
    // insertAfter. The list goes from "a" to "b,a" and then to "b,a,c".
    root.insertBefore(b, CkuvDomNode());
    root.insertAfter(c, CkuvDomNode());
    EXPECT_EQ(childNames(root), "b,a,c");
    root.appendChild(b); // already a child: moves to the end
    EXPECT_EQ(childNames(root), "a,c,b");

    // This element is never put into the document, yet it can take a child away from one that is.
    CkuvDomElement other = doc.createElement(CkuvString("o"));
    other.appendChild(a); // leaves its old parent first
    EXPECT_EQ(childNames(root), "c,b");
    EXPECT_EQ(a.parentNode(), other);

    EXPECT_TRUE(root.replaceChild(c, c).isNull());
    // By now a belongs to other, so root has no such child to replace. The call returns null and
    // must leave c where it was, which the later "c" confirms.
    EXPECT_TRUE(root.replaceChild(c, a).isNull());
    CkuvDomNode removed = root.removeChild(b);
    EXPECT_EQ(removed, b);
    EXPECT_TRUE(b.parentNode().isNull());
    // Removal cuts the link to the parent but not the one to the document, so the node can be
    // inserted again, as happens two lines below.
    EXPECT_EQ(b.ownerDocument(), doc);
    EXPECT_EQ(childNames(root), "c");
    // The return value is the node that was pushed out, not the one put in.
    EXPECT_EQ(root.replaceChild(b, c), c);
    EXPECT_EQ(childNames(root), "b");
}

// Inserting a fragment puts its children into the target, in their order, and leaves the fragment
// empty; the fragment itself never becomes a child.
TEST(XmlDomTree, FragmentsMoveTheirChildren)
{
    CkuvDomDocument doc;
    CkuvDomElement root = doc.createElement(CkuvString("r"));
    CkuvDomDocumentFragment empty = doc.createDocumentFragment();
    // An empty fragment is a success that changes nothing: the fragment comes back, not the null
    // that signals a refusal.
    EXPECT_EQ(root.appendChild(empty), empty);
    EXPECT_FALSE(root.hasChildNodes());
    CkuvDomDocumentFragment frag = doc.createDocumentFragment();
    frag.appendChild(doc.createElement(CkuvString("x")));
    frag.appendChild(doc.createElement(CkuvString("y")));
    root.appendChild(doc.createElement(CkuvString("z")));
    root.insertBefore(frag, root.firstChild());
    EXPECT_EQ(childNames(root), "x,y,z");
    EXPECT_FALSE(frag.hasChildNodes());
    EXPECT_EQ(root.firstChild().parentNode(), root);
}

// A node may not become a child of itself or of its own descendant. A loop would leave walks
// through the tree without an end and nodes that keep each other alive.
TEST(XmlDomTree, CyclesAreRefused)
{
    CkuvDomDocument doc;
    CkuvDomElement a = doc.createElement(CkuvString("a"));
    CkuvDomElement b = doc.createElement(CkuvString("b"));
    a.appendChild(b);
    EXPECT_TRUE(b.appendChild(a).isNull());
    EXPECT_TRUE(a.appendChild(a).isNull());
    EXPECT_TRUE(b.insertBefore(a, CkuvDomNode()).isNull());
    // The refused calls must also leave the existing links alone: b is still under a, and a still
    // has no parent.
    EXPECT_EQ(b.parentNode(), a);
    EXPECT_TRUE(a.parentNode().isNull());
}

// Handles keep their nodes alive, but a node does not keep its document alive. What remains must
// cope with the missing owner.
TEST(XmlDomTree, NodesOutliveTheirDocumentSafely)
{
    // Declared outside the inner block so that they outlive doc, which is destroyed at its closing
    // brace.
    CkuvDomElement e;
    CkuvDomNamedNodeMap attrs;
    CkuvDomDocumentType type;
    {
        CkuvDomDocument doc;
        doc.setContent(CkuvString("<!DOCTYPE r><r x='1'><e/></r>"));
        e = doc.documentElement().firstChildElement();
        attrs = doc.documentElement().attributes();
        type = doc.doctype();
        // The local handle dies with the block, so from then on this node lives only through its
        // parent e.
        CkuvDomElement free = doc.createElement(CkuvString("free"));
        e.appendChild(free);
    }
    // The document is gone; what was held stays usable, without an owner.
    EXPECT_EQ(str(e.tagName()), "e");
    // The owner reads as null and not as a pointer to a destroyed document.
    EXPECT_TRUE(e.ownerDocument().isNull());
    EXPECT_EQ(str(e.firstChild().nodeName()), "free");
    // The map of an element that is gone answers like a null map.
    EXPECT_EQ(attrs.length(), 0);
    EXPECT_TRUE(attrs.namedItem(CkuvString("x")).isNull());
    EXPECT_EQ(str(type.name()), "r");
    // Releases the element and its child now, with no document left for the cleanup to lean on.
    e.clear();
}

// With a namespace, nodeName gives the name with its prefix while tagName gives only the local
// part. An element made by plain createElement has a null localName, which is how the two kinds
// can be told apart.
TEST(XmlDomTree, NamespacedNamesAndNullHandles)
{
    CkuvDomDocument doc;
    CkuvDomElement ns = doc.createElementNS(CkuvString("u"), CkuvString("p:e"));
    EXPECT_EQ(str(ns.nodeName()), "p:e");
    EXPECT_EQ(str(ns.tagName()), "e");
    EXPECT_EQ(str(ns.localName()), "e");
    EXPECT_EQ(str(ns.prefix()), "p");
    CkuvDomElement plain = doc.createElement(CkuvString("e"));
    EXPECT_TRUE(plain.localName().isNull());

    // Calls on a null handle are allowed: queries give neutral answers, and an edit prints a
    // message and does nothing.
    CkuvDomNode null;
    EXPECT_EQ(null.nodeType(), CkuvDomNode::BaseNode);
    EXPECT_TRUE(null.nodeName().isNull());
    EXPECT_EQ(null.lineNumber(), -1);
    EXPECT_TRUE(null.toElement().isNull());
    std::string out = printed([&] { null.appendChild(plain); });
    EXPECT_EQ(out, "Calling appendChild() on a null node does nothing.\n");
    CkuvDomCharacterData cd;
    EXPECT_EQ(cd.length(), 0);
    // A typed handle reports its own type even when it holds no node, unlike the plain handle
    // above, which reports BaseNode.
    EXPECT_EQ(cd.nodeType(), CkuvDomNode::CharacterDataNode);
}

TEST(XmlDomLists, ListsFollowChangesAndRefuseBadIndexes)
{
    CkuvDomDocument doc;
    CkuvDomElement root = doc.createElement(CkuvString("r"));
    doc.appendChild(root);
    // The list is fetched while no such element exists and never fetched again, so the later
    // length of 2 shows that it follows the tree.
    CkuvDomNodeList xs = doc.elementsByTagName(CkuvString("x"));
    EXPECT_EQ(xs.length(), 0);
    CkuvDomElement inner = doc.createElement(CkuvString("i"));
    root.appendChild(inner);
    inner.appendChild(doc.createElement(CkuvString("x")));
    root.appendChild(doc.createElement(CkuvString("x")));
    EXPECT_EQ(xs.length(), 2);
    // With two entries the valid indexes are 0 and 1; one step outside on either side gives a null
    // node.
    EXPECT_TRUE(xs.item(-1).isNull());
    EXPECT_TRUE(xs.item(2).isNull());
    EXPECT_EQ(xs.item(0).parentNode(), inner);
    // Counts direct children only, i and one x. The tag list above also found the x nested inside
    // i.
    EXPECT_EQ(root.childNodes().length(), 2);
    EXPECT_TRUE(root.attributes().item(-1).isNull());
}

TEST(XmlDomElements, AttributesReplaceAndNumbers)
{
    CkuvDomDocument doc;
    CkuvDomElement e = doc.createElement(CkuvString("e"));
    // The two setters format a double differently: this one keeps far more digits, while the
    // namespaced one below stops at six. Text stored through the second does not read back as the
    // same number.
    e.setAttribute(CkuvString("d"), 1.0 / 3.0);
    EXPECT_EQ(str(e.attribute(CkuvString("d"))), "0.3333333333333333");
    e.setAttributeNS(CkuvString("u"), CkuvString("p:d"), 1.0 / 3.0);
    EXPECT_EQ(str(e.attributeNS(CkuvString("u"), CkuvString("d"))), "0.333333");
    e.setAttribute(CkuvString("n"), -5LL);
    EXPECT_EQ(str(e.attribute(CkuvString("n"))), "-5");
    e.setAttribute(CkuvString("s"), CkuvString("1"));
    e.setAttribute(CkuvString("s"), CkuvString("2"));
    EXPECT_EQ(str(e.attribute(CkuvString("s"))), "2");
    // A value set through the element leaves specified() false; only setting it on the attribute
    // node itself turns it true.
    EXPECT_FALSE(e.attributeNode(CkuvString("s")).specified());
    e.attributeNode(CkuvString("s")).setValue(CkuvString("3"));
    EXPECT_TRUE(e.attributeNode(CkuvString("s")).specified());

    // A second attribute node of the same name replaces the first.
    CkuvDomAttr first = doc.createAttribute(CkuvString("k"));
    first.setValue(CkuvString("old"));
    CkuvDomAttr second = doc.createAttribute(CkuvString("k"));
    second.setValue(CkuvString("new"));
    EXPECT_TRUE(e.setAttributeNode(first).isNull());
    // The displaced node is handed back, and it is null when nothing was displaced, as in the line
    // before. The old node then has no owner element, so it is free for use elsewhere.
    EXPECT_EQ(e.setAttributeNode(second), first);
    EXPECT_EQ(e.attributeNode(CkuvString("k")), second);
    EXPECT_EQ(second.ownerElement(), e);
    EXPECT_TRUE(first.ownerElement().isNull());
    // Counts through the map because a lookup by name returns a single node and would hide a
    // leftover duplicate.
    int count = 0;
    for (int i = 0; i < e.attributes().length(); ++i)
        count += e.attributes().item(i).nodeName() == CkuvString("k");
    EXPECT_EQ(count, 1);
    e.removeAttribute(CkuvString("k"));
    EXPECT_FALSE(e.hasAttribute(CkuvString("k")));
    EXPECT_EQ(str(e.attribute(CkuvString("missing"), CkuvString("def"))), "def");
}

// The value of an attribute is held in a text node below it, so the value and the child must agree
// after parsing, setting and cloning.
TEST(XmlDomElements, AttributeValueIsItsTextChild)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString("<a v='one'/>")));
    CkuvDomAttr v = doc.documentElement().attributeNode(CkuvString("v"));
    EXPECT_TRUE(v.hasChildNodes());
    CkuvDomNode text = v.firstChild();
    EXPECT_TRUE(text.isText());
    EXPECT_EQ(str(text.nodeValue()), "one");
    EXPECT_EQ(text.parentNode(), v);
    EXPECT_EQ(v.childNodes().length(), 1);
    // Setting a value puts in a new text node and does not edit the old one. A handle to the old
    // text stays valid but is cut off from the attribute.
    v.setValue(CkuvString("two"));
    EXPECT_TRUE(text.parentNode().isNull());
    EXPECT_EQ(str(v.firstChild().nodeValue()), "two");
    EXPECT_EQ(str(v.cloneNode(true).firstChild().nodeValue()), "two");
}

TEST(XmlDomElements, NormalizeTextAndSplit)
{
    CkuvDomDocument doc;
    CkuvDomElement e = doc.createElement(CkuvString("e"));
    e.appendChild(doc.createTextNode(CkuvString("a")));
    e.appendChild(doc.createTextNode(CkuvString("b")));
    // appendChild returns the node it added, so the chained call puts the CDATA section inside x
    // and not beside it.
    e.appendChild(doc.createElement(CkuvString("x"))).appendChild(doc.createCDATASection(CkuvString("in")));
    e.appendChild(doc.createTextNode(CkuvString("c")));
    EXPECT_EQ(str(e.text()), "abinc");
    e.normalize();
    // Five nodes are not involved, only four: "a", "b", x and "c". The neighbours "a" and "b"
    // merge into "ab", while "c" stays separate because x stands between them, which leaves three.
    EXPECT_EQ(e.childNodes().length(), 3);
    EXPECT_EQ(str(e.firstChild().nodeValue()), "ab");

    CkuvDomText t = doc.createTextNode(CkuvString("abcdef"));
    e.insertBefore(t, CkuvDomNode());
    // Splits at offset 2: t keeps "ab" and a new node with "cdef" goes in right after it.
    CkuvDomText rest = t.splitText(2);
    EXPECT_EQ(str(t.data()), "ab");
    EXPECT_EQ(str(rest.data()), "cdef");
    EXPECT_EQ(t.nextSibling(), rest);
    // The second half needs a parent to be inserted under. Without one the call prints a message,
    // returns null and must leave the text whole.
    CkuvDomText loose = doc.createTextNode(CkuvString("xyz"));
    std::string out = printed([&] { EXPECT_TRUE(loose.splitText(1).isNull()); });
    EXPECT_EQ(out, "CkuvDomText::splitText  The node has no parent. So I can not split");
    EXPECT_EQ(str(loose.data()), "xyz");
}

// The entity and notation maps are views of the declarations under the document type, so adding,
// removing and replacing children has to keep them in step.
TEST(XmlDomDocumentType, MapsFollowTheChildren)
{
    CkuvDomDocument doc;
    doc.setContent(CkuvString("<!DOCTYPE r [<!NOTATION n SYSTEM 's'><!ENTITY a SYSTEM 'x'><!ENTITY b SYSTEM 'y'>]><r/>"));
    CkuvDomDocumentType type = doc.doctype();
    EXPECT_EQ(type.entities().length(), 2);
    EXPECT_EQ(type.notations().length(), 1);
    // A deep copy needs maps filled from its own children; had they stayed empty, these lengths
    // would be 0.
    CkuvDomNode clone = type.cloneNode(true);
    EXPECT_EQ(clone.toDocumentType().entities().length(), 2);
    EXPECT_EQ(clone.toDocumentType().notations().length(), 1);
    EXPECT_TRUE(clone.toDocumentType().publicId().isNull());

    CkuvDomNode a = type.entities().namedItem(CkuvString("a"));
    CkuvDomNode n = type.notations().namedItem(CkuvString("n"));
    // The notation is taken out and then put in the place of entity a, so one call has to remove
    // from one map and add to the other. Afterwards b is the only entity left and n is a notation
    // again.
    type.removeChild(n);
    type.replaceChild(n, a);
    EXPECT_FALSE(type.entities().contains(CkuvString("a")));
    EXPECT_TRUE(type.notations().contains(CkuvString("n")));
    EXPECT_EQ(str(a.toEntity().systemId()), "x");
}

TEST(XmlDomCreate, PolicyAccept)
{
    PolicyGuard guard(CkuvDomImplementation::InvalidDataAccept);
    CkuvDomDocument doc;
    // An empty name is refused even under the accepting policy, while any other text is taken as
    // it stands.
    EXPECT_TRUE(doc.createElement(CkuvString("")).isNull());
    EXPECT_EQ(str(doc.createElement(CkuvString("1a b")).tagName()), "1a b");
}

TEST(XmlDomCreate, PolicyDrop)
{
    PolicyGuard guard(CkuvDomImplementation::InvalidDataDrop);
    CkuvDomDocument doc;
    // The '1' cannot begin a name and the space cannot occur in one, so "1a b" becomes "ab". In
    // "p:1x" the local part is filtered by itself, which gives "p:x".
    EXPECT_EQ(str(doc.createElement(CkuvString("1a b")).tagName()), "ab");
    EXPECT_EQ(str(doc.createElementNS(CkuvString("u"), CkuvString("p:1x")).nodeName()), "p:x");
    // Pairs of hyphens are removed: "a--b" becomes "ab", and of the three hyphens before c one is
    // left over.
    EXPECT_EQ(str(doc.createComment(CkuvString("a--b---c")).data()), "ab-c");
    // A character outside the basic plane is kept; a lone surrogate is not.
    CkuvString emoji = CkuvString::fromUtf8("a\xF0\x9F\x98\x80");
    EXPECT_EQ(doc.createTextNode(emoji).data(), emoji);
    // Half of a surrogate pair is not a character. The filter has to look at pairs together, or it
    // would also drop the valid one tested just before.
    CkuvString lone = CkuvString("a") + CkuvString(CkuvChar(kuint16(0xD800)));
    EXPECT_EQ(str(doc.createTextNode(lone).data()), "a");
    // A public identifier cannot be written in a document type without a system identifier, so "p"
    // is dropped as well.
    CkuvDomDocumentType t = CkuvDomImplementation().createDocumentType(CkuvString("d"), CkuvString("p"), CkuvString());
    EXPECT_TRUE(t.publicId().isNull());
    EXPECT_TRUE(t.systemId().isNull());
}

// Each factory returns a null node where the dropping policy would have repaired the data.
TEST(XmlDomCreate, PolicyReturnNull)
{
    PolicyGuard guard(CkuvDomImplementation::InvalidDataReturnNull);
    CkuvDomDocument doc;
    EXPECT_TRUE(doc.createElement(CkuvString("1a b")).isNull());
    EXPECT_TRUE(doc.createElementNS(CkuvString("u"), CkuvString("p:1x")).isNull());
    EXPECT_TRUE(doc.createComment(CkuvString("a--b")).isNull());
    EXPECT_TRUE(doc.createCDATASection(CkuvString("a]]>b")).isNull());
    EXPECT_TRUE(doc.createProcessingInstruction(CkuvString("t"), CkuvString("a?>b")).isNull());
    // A name the reader accepts but the policy refuses ends the parse cleanly.
    CkuvString msg;
    // The element cannot be created in the middle of the parse, so the tree builder stops the
    // reader. The caller sees an error from the consumer and not a syntax error.
    EXPECT_FALSE(doc.setContent(CkuvString::fromUtf8("<a\xC2\xB2/>"), &msg));
    EXPECT_EQ(str(msg), "CkuvXml: error triggered by consumer\n");
}

TEST(XmlDomDocument, SetContentBuildsTheTree)
{
    CkuvDomDocument doc;
    CkuvString msg;
    int line = 0, column = 0;
    ASSERT_TRUE(doc.setContent(CkuvString("<a>\n  <b/>\n</a>"), &msg, &line, &column));
    CkuvDomElement a = doc.documentElement();
    EXPECT_EQ(str(a.tagName()), "a");
    // The line breaks and spaces around b do not become text nodes, so b is the only child.
    EXPECT_EQ(a.childNodes().length(), 1);
    EXPECT_EQ(str(a.firstChild().nodeName()), "b");
    EXPECT_EQ(a.firstChild().lineNumber(), 2);

    // The position is where the input ran out: second line, one column past the two characters
    // "<b".
    EXPECT_FALSE(doc.setContent(CkuvString("<a>\n<b"), &msg, &line, &column));
    EXPECT_EQ(str(msg), "CkuvXml: unexpected end of file\n");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);

    // The true turns on namespace processing; prefixes, local names and attributeNS lookups need
    // it.
    ASSERT_TRUE(doc.setContent(CkuvString("<p:e xmlns:p='u'><x p:y='1'/></p:e>"), true));
    CkuvDomElement e = doc.documentElement();
    EXPECT_EQ(str(e.localName()), "e");
    EXPECT_EQ(str(e.prefix()), "p");
    EXPECT_EQ(str(e.namespaceURI()), "u");
    EXPECT_EQ(str(e.firstChildElement().attributeNS(CkuvString("u"), CkuvString("y"))), "1");

    // Raw bytes are decoded by the encoding the document declares: the single byte E9 is an e with
    // acute accent, two bytes in UTF-8.
    ASSERT_TRUE(doc.setContent(CkuvByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>")));
    EXPECT_EQ(str(doc.documentElement().text()), "\xc3\xa9");

    CkuvDomDocument empty;
    EXPECT_TRUE(empty.importNode(doc, true).isNull());
    CkuvDomAttr attr = doc.createAttribute(CkuvString("z"));
    attr.setValue(CkuvString("v"));
    // The value comes along even though deep is false, since an attribute without its text child
    // would have lost its content.
    CkuvDomNode copy = empty.importNode(attr, false);
    EXPECT_EQ(str(copy.firstChild().nodeValue()), "v");
    EXPECT_EQ(copy.ownerDocument(), empty);
    std::string out = printed([&] { EXPECT_TRUE(doc.elementById(CkuvString("x")).isNull()); });
    EXPECT_EQ(out, "elementById() is not implemented and will always return a null node.\n");
}

// A device that cannot be opened yields no input, so the error is the same as for an empty
// document, and the tree stays empty.
TEST(XmlDomDocument, DeviceThatCannotOpenGivesAnError)
{
    CkuvFile missing(CkuvString("/nonexistent/form.ui"));
    CkuvDomDocument doc;
    CkuvString msg;
    EXPECT_FALSE(doc.setContent(&missing, &msg));
    EXPECT_EQ(str(msg), "CkuvXml: unexpected end of file\n");
    EXPECT_TRUE(doc.documentElement().isNull());
}

TEST(XmlDomDocument, SkippedEntityKeepsItsPlace)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString("<a>x&u;y</a>")));
    // The reference gets a node of its own, so the text on either side stays in two pieces and the
    // gap can still be located.
    EXPECT_EQ(childNames(doc.documentElement()), "#text,u,#text");
}

// Saves one node to a string. UTF-8 is set so that no character has to be written as a reference,
// and the flush moves buffered text into out before it is read.
static std::string written(const CkuvDomNode &node, int indent = 1)
{
    CkuvString out;
    CkuvTextStream s(&out, CkuvTextStream::WriteOnly);
    s.setCodec(CkuvTextCodec::codecForName("UTF-8"));
    node.save(s, indent);
    s.flush();
    return str(out);
}

TEST(XmlDomSave, ElementsTextAndAttributes)
{
    CkuvDomDocument doc;
    CkuvDomElement a = doc.createElement(CkuvString("a"));
    a.setAttribute(CkuvString("x"), CkuvString("1"));
    a.setAttribute(CkuvString("y"), CkuvString("2"));
    CkuvString out;
    CkuvTextStream s(&out, CkuvTextStream::WriteOnly);
    a.save(s, 1);
    s.flush();
    // An indent of 1 puts one space before the top element too. A space comes before the closing
    // slash only when there are attributes; compare "<d/>" below.
    EXPECT_EQ(str(out), " <a x=\"1\" y=\"2\" />\n");

    doc.setContent(CkuvString("<r><t>hi</t><c><d/></c></r>"));
    // An element that begins with text stays on one line, since added breaks would become part of
    // that text. One that holds elements is spread out, a space deeper per level.
    EXPECT_EQ(str(doc.toString(1)), "<r>\n <t>hi</t>\n <c>\n  <d/>\n </c>\n</r>\n");

    CkuvDomElement e = doc.createElement(CkuvString("e"));
    e.appendChild(doc.createTextNode(CkuvString("a<b&c>d ]]> \"q\"")));
    e.setAttribute(CkuvString("v"), CkuvString("\"\n"));
    // Only what would change the meaning is escaped: '>' just where it ends "]]>", quotes just
    // inside attribute values. The line break in the attribute becomes a reference because a
    // reader turns a raw one into a space.
    EXPECT_EQ(written(e, 0), "<e v=\"&quot;&#xa;\" >a&lt;b&amp;c>d ]]&gt; \"q\"</e>\n");
}

TEST(XmlDomSave, OutputStaysWellFormed)
{
    CkuvDomDocument doc;
    CkuvDomElement e = doc.createElement(CkuvString("e"));
    e.appendChild(doc.createCDATASection(CkuvString("a]]>b")));
    e.appendChild(doc.createComment(CkuvString("x--y-")));
    e.appendChild(doc.createProcessingInstruction(CkuvString("pi"), CkuvString("a?>b")));
    doc.appendChild(e);
    std::string text;
    std::string log = printed([&] { text = str(doc.toString(0)); });
    // The section is cut inside its "]]>", so "]]" ends one section and ">" begins the next.
    // Hyphens in the comment are kept apart with spaces. The instruction cannot be expressed at
    // all, so it is left out and a message is printed.
    EXPECT_EQ(text, "<e><![CDATA[a]]]]><![CDATA[>b]]><!--x- -y- -->\n</e>\n");
    EXPECT_NE(log.find("CkuvDomProcessingInstruction::save"), std::string::npos);
    CkuvDomDocument again;
    ASSERT_TRUE(again.setContent(CkuvString::fromUtf8(text.c_str())));
    // Both sections read back as one continuous text, so the cut loses nothing.
    EXPECT_EQ(str(again.documentElement().text()), "a]]>b");
}

// An instruction whose data begins with a '?' is written so that it reads
// back the same.
TEST(XmlDomSave, InstructionDataBeginningWithAQuestionMark)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString("<?p?x?><a><?q?" "?></a>")));
    const CkuvString text = doc.toString(0);
    CkuvDomDocument again;
    ASSERT_TRUE(again.setContent(text)) << str(text);
    EXPECT_EQ(str(again.firstChild().toProcessingInstruction().data()), "?x");
    EXPECT_EQ(str(again.documentElement().firstChild().toProcessingInstruction().data()), "?");
    // Writing the tree that was read back gives the same text, so repeated saving does not pile up
    // changes.
    EXPECT_EQ(str(again.toString(0)), str(text));
}

TEST(XmlDomSave, NamespacedNodes)
{
    CkuvDomDocument doc;
    CkuvDomElement e = doc.createElementNS(CkuvString("urn:e"), CkuvString("p:e"));
    e.setAttributeNS(CkuvString("urn:q"), CkuvString("q:x"), CkuvString("1"));
    e.setAttributeNS(CkuvString("urn:q"), CkuvString("q:y"), CkuvString("2"));
    e.setAttributeNS(CkuvString("urn:r"), CkuvString("z"), CkuvString("3"));
    doc.appendChild(e);
    const CkuvString text = doc.toString(0);
    // Prefix q is declared once, after its first use, and not repeated for q:y. The attribute z
    // has a namespace but no prefix, so nothing is declared for it and its namespace does not
    // survive in the text.
    EXPECT_EQ(str(text), "<p:e xmlns:p=\"urn:e\" q:x=\"1\" xmlns:q=\"urn:q\" q:y=\"2\" z=\"3\" />\n");
    CkuvDomDocument again;
    ASSERT_TRUE(again.setContent(text, true));
    EXPECT_EQ(str(again.documentElement().attributeNS(CkuvString("urn:q"), CkuvString("y"))), "2");
}

TEST(XmlDomSave, CodecsAndCharactersBeyondThem)
{
    CkuvDomDocument doc;
    // The declared encoding has a code for the first character but none for the euro sign or the
    // emoji, so those two are written as references. The emoji is a surrogate pair in memory and
    // must still give a single reference.
    ASSERT_TRUE(doc.setContent(CkuvString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xc3\xa9\xe2\x82\xac\xF0\x9F\x98\x80</a>")));
    EXPECT_EQ(str(doc.toString(0)),
              "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>\xc3\xa9&#x20ac;&#x1f600;</a>\n");
    // Without a declaration: UTF-8, everything written as it is.
    doc.setContent(CkuvString::fromUtf8("<a>\xF0\x9F\x98\x80</a>"));
    EXPECT_EQ(str(doc.toString(0)), "<a>\xF0\x9F\x98\x80</a>\n");
    // An encoding no codec knows: UTF-8 instead of no codec at all.
    CkuvDomDocument odd;
    CkuvDomProcessingInstruction decl =
        odd.createProcessingInstruction(CkuvString("xml"), CkuvString("version='1.0' encoding='x-unknown'"));
    odd.appendChild(decl);
    odd.appendChild(odd.createElement(CkuvString("a"))).appendChild(odd.createTextNode(CkuvString::fromUtf8("\xc3\xa9")));
    std::string text;
    // The captured output is thrown away; what counts is the text assigned inside.
    printed([&] { text = str(odd.toString(0)); });
    EXPECT_EQ(text, "<?xml version='1.0' encoding='x-unknown'?>\n<a>\xc3\xa9</a>\n");
}

TEST(XmlDomSave, DocumentTypeAndStreamPolicy)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString("<?xml version='1.0'?><!DOCTYPE r PUBLIC 'p' 's' [<!NOTATION n SYSTEM 'ns'><!ENTITY u SYSTEM 'us' NDATA n>]><r/>")));
    EXPECT_EQ(str(doc.toString(0)), "<?xml version='1.0'?>\n<!DOCTYPE r PUBLIC 'p' 's' [\n<!NOTATION n SYSTEM 'ns'>\n"
                                    "<!ENTITY u SYSTEM 'us' NDATA n>\n]>\n<r/>\n");
    CkuvString out;
    CkuvTextStream s(&out, CkuvTextStream::WriteOnly);
    s.setCodec(CkuvTextCodec::codecForName("UTF-8"));
    // Under this policy the declaration names the stream's own codec, whatever the document said,
    // and the document type is left out.
    doc.save(s, 0, CkuvDomNode::EncodingOfStream);
    s.flush();
    EXPECT_EQ(str(out), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n");

    CkuvDomDocument nameless;
    CkuvDomEntity ent; // a document type without a name writes nothing
    EXPECT_EQ(str(nameless.toString(1)), "");
}

// Attributes of different namespaces may share a local name: all are kept,
// copied and written, and the plain name finds the one written under it.
TEST(XmlDomElements, AttributesSharingALocalNameAreAllKept)
{
    CkuvDomDocument doc;
    ASSERT_TRUE(doc.setContent(CkuvString("<a x='1' p:x='2' q:x='3' xmlns:p='u' xmlns:q='v'/>"), true));
    // The original and a deep copy go through the same checks, so a copy that indexed attributes
    // by local name alone would lose entries and fail here.
    for (const CkuvDomElement &e : {doc.documentElement(), doc.documentElement().cloneNode(true).toElement()}) {
        // The text has five attributes, but with namespace processing the two xmlns declarations
        // are not kept as attributes.
        EXPECT_EQ(e.attributes().length(), 3);
        EXPECT_EQ(str(e.attribute(CkuvString("x"))), "1");
        EXPECT_EQ(str(e.attributeNS(CkuvString("u"), CkuvString("x"))), "2");
        EXPECT_EQ(str(e.attributeNS(CkuvString("v"), CkuvString("x"))), "3");
    }
    CkuvDomDocument again;
    ASSERT_TRUE(again.setContent(doc.toString(0), true)) << str(doc.toString(0));
    EXPECT_EQ(again.documentElement().attributes().length(), 3);
    EXPECT_EQ(str(again.toString(0)), str(doc.toString(0))); // in the order read
    EXPECT_EQ(str(again.documentElement().attributeNS(CkuvString("v"), CkuvString("x"))), "3");

    // the same namespaced attribute, or one written under the same name, is replaced
    CkuvDomElement e = doc.documentElement();
    // Same namespace and local name as p:x, so it replaces that one although the prefix differs.
    e.setAttributeNS(CkuvString("u"), CkuvString("r:x"), CkuvString("4"));
    e.setAttribute(CkuvString("x"), CkuvString("5"));
    // The namespace is new, but the written name q:x is taken. Keeping both would put the same
    // name twice in one tag, so the one from namespace v gives way and the count stays at three.
    e.setAttributeNS(CkuvString("w"), CkuvString("q:x"), CkuvString("6"));
    EXPECT_EQ(e.attributes().length(), 3);
    EXPECT_EQ(str(e.attributeNS(CkuvString("u"), CkuvString("x"))), "4");
    EXPECT_EQ(str(e.attribute(CkuvString("x"))), "5");
    EXPECT_EQ(str(e.attributeNS(CkuvString("w"), CkuvString("x"))), "6");
    EXPECT_TRUE(e.attributeNS(CkuvString("v"), CkuvString("x")).isNull());
}
