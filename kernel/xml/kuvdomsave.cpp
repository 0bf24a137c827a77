// Writing a DOM tree as XML text. Whatever the tree holds, the output is
// well-formed: CDATA sections are split around "]]>", dashes in comments
// are kept apart, an instruction whose data holds "?>" is left out, and a
// character the stream's codec cannot encode becomes one reference per
// code point.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/text/kuvregexp.h"
#include "kernel/xml/kuvdom_p.h"

namespace Zarvik {

static CkuvTextCodec *utf8Codec()
{
    return CkuvTextCodec::codecForName("UTF-8");
}

// Codecs listed here skip the per-character canEncode() test in encodeText(). A codec left out,
// such as mib 1016, still works but is asked about each character from 0x80 up. Adding one that
// cannot encode everything would let characters through without a reference.
static bool encodesAll(const CkuvTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1015) || (mib >= 1017 && mib <= 1019);
}

// Takes a whole code point, not a UTF-16 unit, and writes it in hexadecimal: 0x416 becomes
// "&#x416;". Surrogate pairs have to be joined by the caller first.
static void appendReference(CkuvString &out, unsigned code)
{
    out += CkuvString("&#x");
    out += CkuvString::number(code, 16);
    out += CkuvChar(';');
}

// Escapes markup and whatever the stream's codec cannot encode. performAVN is for attribute
// values, where a reader would turn a raw line end or tab into a blank. encodeEOLs is for text,
// where a raw "\r" would be read back as "\n"; "\n" and tabs stay as they are there.
static CkuvString encodeText(const CkuvString &str, CkuvTextStream &s, bool encodeQuotes, bool performAVN,
                             bool encodeEOLs)
{
    CkuvTextCodec *codec = s.codec() ? s.codec() : utf8Codec();
    // A missing codec counts as encoding everything, which also keeps the canEncode() calls below
    // from going through a null pointer.
    const bool all = !codec || encodesAll(codec);
    const CkuvChar *p = str.unicode();
    const int n = str.size();
    CkuvString out;
    out.reserve(n + 8);
    int plain = 0; // start of the run not yet copied
    // Copies the untouched run that ends before upTo. It does not move plain, so each caller must
    // set plain past the character it has just replaced, or that character would be copied as
    // well.
    auto flush = [&](int upTo) {
        if (upTo > plain)
            out.append(p + plain, upTo - plain);
    };
    for (int i = 0; i < n; ++i) {
        const kuint16 u = p[i].unicode();
        const char *rep = nullptr;
        // The order matters little except for "\r", which both flags can claim. '>' is escaped
        // after "]]" alone, since that sequence may not stand in text: "a]]>b" gives "a]]&gt;b",
        // while "a>b" is unchanged.
        if (u == '<')
            rep = "&lt;";
        else if (u == '"' && encodeQuotes)
            rep = "&quot;";
        else if (u == '&')
            rep = "&amp;";
        else if (u == '>' && i >= 2 && p[i - 1].unicode() == ']' && p[i - 2].unicode() == ']')
            rep = "&gt;";
        else if (performAVN && u == '\r')
            rep = "&#xd;";
        else if (performAVN && u == '\n')
            rep = "&#xa;";
        else if (performAVN && u == '\t')
            rep = "&#x9;";
        else if (!performAVN && encodeEOLs && u == '\r')
            rep = "&#xd;";
        if (rep) {
            flush(i);
            out += CkuvString(rep);
            plain = i + 1;
            continue;
        }
        if (u < 0x80)
            continue;
        // UTF-16 keeps characters above 0xFFFF as a high and a low unit, which have to be tested
        // and written together. The bound on i + 1 makes a high unit at the end of the string
        // count as a lone one.
        if (u >= 0xD800 && u <= 0xDFFF) {
            const bool pair = u <= 0xDBFF && i + 1 < n && p[i + 1].unicode() >= 0xDC00 && p[i + 1].unicode() <= 0xDFFF;
            // Stepping over the low unit keeps the next round from taking it for a lone surrogate.
            if (pair && (all || codec->canEncode(CkuvString(p + i, 2)))) {
                ++i;
                continue;
            }
            flush(i);
            if (pair) {
                // Joins the two halves: 0xD801 0xDC37 gives 0x10000 + (1 << 10) + 0x37 = 0x10437,
                // written as "&#x10437;".
                appendReference(out, 0x10000u + ((unsigned(u) - 0xD800u) << 10) + (p[i + 1].unicode() - 0xDC00u));
                ++i;
            } else {
                // A lone surrogate is no character; the replacement character stands in.
                appendReference(out, 0xFFFDu);
            }
            plain = i + 1;
            continue;
        }
        if (!all && !codec->canEncode(p[i])) {
            flush(i);
            appendReference(out, u);
            plain = i + 1;
        }
    }
    // Each replacement sets plain to at least 1, so 0 means that nothing was replaced and the
    // input can be returned as it is.
    if (plain == 0)
        return str;
    flush(n);
    return out;
}

// Single quotes are the default; data with an apostrophe in it gets double quotes. No character is
// escaped here, as identifiers in a DOCTYPE, notation or entity declaration do not expand
// references.
static CkuvString quotedValue(const CkuvString &data)
{
    const CkuvChar quote = data.indexOf(CkuvChar('\'')) == -1 ? CkuvChar('\'') : CkuvChar('"');
    return CkuvString(quote) + data + CkuvString(quote);
}

static void writeIndent(CkuvTextStream &s, int depth, int indent)
{
    if (depth * indent > 0)
        s << CkuvString(depth * indent, CkuvChar(' '));
}

static void lineEnd(CkuvTextStream &s)
{
    Zarvik::endl(s);
}

// Fallback for node types without a save() of their own: the children are written and the node
// itself leaves no trace. The depth is passed on unchanged because no tag is opened around them.
void CkuvDomNodePrivate::save(CkuvTextStream &s, int depth, int indent) const
{
    for (const CkuvDomNodePrivate *n = first; n; n = n->next)
        n->save(s, depth, indent);
}

// Writes neither indentation nor a line end, since either would become part of the text when read
// back. Double quotes stay raw inside an element and become "&quot;" under any other parent or
// none.
void CkuvDomTextPrivate::save(CkuvTextStream &s, int, int) const
{
    const CkuvDomNodePrivate *p = parent();
    s << encodeText(value, s, !(p && p->isElement()), false, true);
}

void CkuvDomCDATASectionPrivate::save(CkuvTextStream &s, int, int) const
{
    // "]]>" inside would end the section: split it into two sections there.
    CkuvString text = value;
    // Works on a copy, since the method is const. "a]]>b" comes out as
    // "<![CDATA[a]]]]><![CDATA[>b]]>": the first section holds "a]]" and the second ">b", so a
    // reader that joins them gets the same characters.
    text.replace(CkuvString("]]>"), CkuvString("]]]]><![CDATA[>"));
    s << CkuvString("<![CDATA[") << text << CkuvString("]]>");
}

void CkuvDomEntityReferencePrivate::save(CkuvTextStream &s, int, int) const
{
    s << CkuvChar('&') << name << CkuvChar(';');
}

void CkuvDomProcessingInstructionPrivate::save(CkuvTextStream &s, int, int) const
{
    if (value.contains(CkuvString("?>"))) {
        kuvDebug("CkuvDomProcessingInstruction::save: data of \"%s\" holds \"?>\"; instruction not written",
                 name.toLatin1().data());
        return;
    }
    s << CkuvString("<?") << name << CkuvChar(' ') << value << CkuvString("?>");
    // Like comments: a line end in front of text would add to that text.
    if (!(next && next->isText()))
        lineEnd(s);
}

void CkuvDomCommentPrivate::save(CkuvTextStream &s, int depth, int indent) const
{
    // Blanks written after a text node would be read back as part of that text, so the comment
    // then follows it directly.
    if (!(prev && prev->isText()))
        writeIndent(s, depth, indent);
    // Two dashes may not meet inside a comment: a blank keeps them apart.
    CkuvString text;
    text.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        text.append(value.at(i));
        // Looks at the original value, not at the growing copy, so runs of any length are split:
        // "a---b" becomes "a- - -b".
        if (value.at(i).unicode() == '-' && i + 1 < value.size() && value.at(i + 1).unicode() == '-')
            text.append(CkuvChar(' '));
    }
    s << CkuvString("<!--") << text;
    // A dash at the end would run into the closing "-->" and give "--->", which is not allowed.
    if (text.endsWith(CkuvChar('-')))
        s << CkuvChar(' ');
    s << CkuvString("-->");
    if (!(next && next->isText()))
        lineEnd(s);
}

// Serves an attribute that is saved by itself. CkuvDomElementPrivate::save() writes its attributes
// in its own loop, because it has to track prefixes across the whole tag; a change to the format
// here has to be made there too.
void CkuvDomAttrPrivate::save(CkuvTextStream &s, int, int) const
{
    if (namespaceURI.isNull() || prefix.isEmpty()) {
        s << name << CkuvString("=\"") << encodeText(value, s, true, true, false) << CkuvChar('"');
        return;
    }
    s << prefix << CkuvChar(':') << name << CkuvString("=\"") << encodeText(value, s, true, true, false)
      << CkuvChar('"');
    // An owner element with the same prefix declares it in its own tag, and a second xmlns for one
    // prefix in a tag is an error.
    if (!ownerNode || ownerNode->prefix != prefix)
        s << CkuvString(" xmlns:") << prefix << CkuvString("=\"") << encodeText(namespaceURI, s, true, true, false)
          << CkuvChar('"');
}

// Children get depth + 1, and each non-text neighbour stands on its own line. With indent 1 and
// depth 0, an "a" holding an empty "b" gives "<a>", then " <b/>", then "</a>". Next to text no
// blanks or line ends are added, so "<a>hi</a>" stays on one line.
void CkuvDomElementPrivate::save(CkuvTextStream &s, int depth, int indent) const
{
    if (!(prev && prev->isText()))
        writeIndent(s, depth, indent);
    CkuvString tag;
    if (!namespaceURI.isNull() && !prefix.isEmpty())
        tag = prefix + CkuvString(":") + name;
    else
        tag = name;
    s << CkuvChar('<') << tag;
    // The namespace is declared again on each element that has one, without looking at its
    // ancestors, so a subtree saved alone still carries its declarations.
    if (!namespaceURI.isNull()) {
        s << CkuvString(" xmlns");
        if (!prefix.isEmpty())
            s << CkuvChar(':') << prefix;
        s << CkuvString("=\"") << encodeText(namespaceURI, s, true, false, false) << CkuvChar('"');
    }
    if (!m_attr->map.empty()) {
        // One blank goes before the first attribute and one after each, so the tag ends as in '<e
        // a="1" />'.
        s << CkuvChar(' ');
        // Prefixes already declared in this tag by earlier attributes. With two attributes of
        // prefix "p" on an element of prefix "q", the first writes xmlns:p and the second finds
        // "p" here; a repeated xmlns:p would make the tag malformed.
        std::vector<CkuvString> declared;
        for (const auto &entry : m_attr->map) {
            const CkuvDomNodePrivate *a = entry.second;
            // Without a prefix an attribute has no namespace in the text; it is
            // written by its name alone (":name" would not read back).
            if (a->namespaceURI.isNull() || a->prefix.isEmpty()) {
                s << a->name << CkuvString("=\"") << encodeText(a->value, s, true, true, false) << CkuvChar('"')
                  << CkuvChar(' ');
                continue;
            }
            s << a->prefix << CkuvChar(':') << a->name << CkuvString("=\"") << encodeText(a->value, s, true, true, false)
              << CkuvChar('"');
            // The element's own prefix was declared above, ahead of the attributes.
            bool known = a->ownerNode && a->ownerNode->prefix == a->prefix;
            for (const CkuvString &d : declared)
                known = known || d == a->prefix;
            if (!known) {
                s << CkuvString(" xmlns:") << a->prefix << CkuvString("=\"")
                  << encodeText(a->namespaceURI, s, true, true, false) << CkuvChar('"');
                declared.push_back(a->prefix);
            }
            s << CkuvChar(' ');
        }
    }
    if (!first) {
        s << CkuvString("/>");
    } else {
        s << CkuvChar('>');
        if (!first->isText())
            lineEnd(s);
        for (const CkuvDomNodePrivate *n = first; n; n = n->next)
            n->save(s, depth + 1, indent);
        // A last child that is not text has ended its line already, so the closing tag starts a
        // new one and needs the same indentation as the opening tag.
        if (!last->isText())
            writeIndent(s, depth, indent);
        s << CkuvString("</") << tag << CkuvChar('>');
    }
    if (!(next && next->isText()))
        lineEnd(s);
}

void CkuvDomDocumentTypePrivate::save(CkuvTextStream &s, int depth, int indent) const
{
    // A doctype without a name stands for no doctype at all: not even its entities and notations
    // are written.
    if (name.isEmpty())
        return;
    s << CkuvString("<!DOCTYPE ") << name;
    if (!publicId.isNull()) {
        s << CkuvString(" PUBLIC ") << quotedValue(publicId);
        if (!systemId.isNull())
            s << CkuvChar(' ') << quotedValue(systemId);
    } else if (!systemId.isNull()) {
        s << CkuvString(" SYSTEM ") << quotedValue(systemId);
    }
    // The bracketed part appears when there is something to declare. Notations go first, ahead of
    // the entities whose NDATA may name them.
    if (entities->length() > 0 || notations->length() > 0) {
        s << CkuvString(" [");
        lineEnd(s);
        for (const auto &entry : notations->map)
            entry.second->save(s, depth, indent);
        for (const auto &entry : entities->map)
            entry.second->save(s, depth, indent);
        s << CkuvChar(']');
    }
    s << CkuvChar('>');
    lineEnd(s);
}

void CkuvDomNotationPrivate::save(CkuvTextStream &s, int, int) const
{
    s << CkuvString("<!NOTATION ") << name << CkuvChar(' ');
    // Unlike an external entity, a notation may have a public identifier without a system one, so
    // the system part is optional after PUBLIC.
    if (m_pub.isNull()) {
        s << CkuvString("SYSTEM ") << quotedValue(m_sys);
    } else {
        s << CkuvString("PUBLIC ") << quotedValue(m_pub);
        if (!m_sys.isNull())
            s << CkuvChar(' ') << quotedValue(m_sys);
    }
    s << CkuvChar('>');
    lineEnd(s);
}

void CkuvDomEntityPrivate::save(CkuvTextStream &s, int, int) const
{
    CkuvString entityName = name;
    // A leading '%' in the name marks a parameter entity, whose declaration needs a blank after
    // the sign: "%x" is written as "% x".
    if (entityName.startsWith(CkuvChar('%')))
        entityName = CkuvString("% ") + entityName.mid(1);
    // With neither identifier the entity is internal and its value is written in double quotes. A
    // reader expands character references and '%' references while it reads the declaration, so
    // these are escaped once more: "&#60;" becomes "&#38;#60;". A general reference such as "&x;"
    // is left alone, as it is not expanded at that point.
    if (m_sys.isNull() && m_pub.isNull()) {
        // The value as text (not as bytes): characters beyond ASCII stay whole.
        CkuvString text;
        for (int i = 0; i < value.size(); ++i) {
            const kuint16 u = value.at(i).unicode();
            if (u == '"')
                text += CkuvString("&#34;");
            else if (u == '%')
                text += CkuvString("&#37;");
            else if (u == '&' && i + 1 < value.size() && value.at(i + 1).unicode() == '#')
                text += CkuvString("&#38;");
            else
                text.append(value.at(i));
        }
        s << CkuvString("<!ENTITY ") << entityName << CkuvString(" \"") << text << CkuvString("\">");
        lineEnd(s);
        return;
    }
    s << CkuvString("<!ENTITY ") << entityName << CkuvChar(' ');
    if (m_pub.isNull())
        s << CkuvString("SYSTEM ") << quotedValue(m_sys);
    else
        s << CkuvString("PUBLIC ") << quotedValue(m_pub) << CkuvChar(' ') << quotedValue(m_sys);
    if (!m_notationName.isNull())
        s << CkuvString(" NDATA ") << m_notationName;
    s << CkuvChar('>');
    lineEnd(s);
}

// The tree keeps the XML declaration as an ordinary instruction named "xml". A null node gives
// false, so an empty document needs no test by the caller.
static bool isXmlDeclaration(const CkuvDomNodePrivate *n)
{
    return n && n->isProcessingInstruction() && n->name == CkuvLatin1String("xml");
}

// Either the stream's codec decides and a new declaration is written to match it, or the tree's
// own declaration decides and the stream's codec is set from it. The second way replaces the codec
// the caller had set, and it stays replaced after the call.
void CkuvDomDocumentPrivate::saveDocument(CkuvTextStream &s, int indent, CkuvDomNode::EncodingPolicy policy) const
{
    if (policy != CkuvDomNode::EncodingOfDocument) {
        if (!s.codec())
            s.setCodec(utf8Codec());
        s << CkuvString("<?xml version=\"1.0\" encoding=\"") << CkuvString::fromLatin1(s.codec()->name().data())
          << CkuvString("\"?>\n");
        const CkuvDomNodePrivate *startNode = first;
        // Starts behind the tree's own declaration, which would otherwise follow the new one as a
        // second declaration and might name another encoding.
        for (const CkuvDomNodePrivate *n = first; n; n = n->next) {
            if (isXmlDeclaration(n)) {
                startNode = n->next;
                break;
            }
        }
        for (const CkuvDomNodePrivate *n = startNode; n; n = n->next)
            n->save(s, 0, indent);
        return;
    }
    CkuvTextCodec *codec = nullptr;
    if (isXmlDeclaration(first)) {
        CkuvRegExp encoding(CkuvString("encoding\\s*=\\s*((\"([^\"]*)\")|('([^']*)'))"));
        CkuvString name;
        if (encoding.indexIn(first->value, 0) != -1) {
            // Group 3 is the name in double quotes and group 5 the one in single quotes. For
            // encoding='UTF-8' group 3 is empty and group 5 holds "UTF-8".
            name = encoding.cap(3);
            if (name.isEmpty())
                name = encoding.cap(5);
        }
        if (!name.isEmpty())
            codec = CkuvTextCodec::codecForName(name.toLatin1());
        if (!codec && !name.isEmpty())
            kuvDebug("CkuvDomDocument::save: no codec for encoding \"%s\"; writing UTF-8", name.toLatin1().data());
    }
    // No codec for the declared name: UTF-8 rather than no codec at all.
    s.setCodec(codec ? codec : utf8Codec());
    bool doctypeWritten = false;
    for (const CkuvDomNodePrivate *n = first; n; n = n->next) {
        // The doctype is not in the list of children being walked, so it is put in ahead of the
        // first node that is not the XML declaration; nothing may precede that declaration.
        if (!doctypeWritten && !isXmlDeclaration(n)) {
            if (type)
                type->save(s, 0, indent);
            doctypeWritten = true;
        }
        n->save(s, 0, indent);
    }
}

// A null node writes nothing. The policy matters for documents alone; any other node uses the
// stream's codec as it is and starts at depth 1, so an element saved by itself is indented by one
// step.
void CkuvDomNode::save(CkuvTextStream &stream, int indent, EncodingPolicy policy) const
{
    if (!impl)
        return;
    if (impl->isDocument())
        static_cast<const CkuvDomDocumentPrivate *>(impl)->saveDocument(stream, indent, policy);
    else
        impl->save(stream, 1, indent);
}

void CkuvDomNode::save(CkuvTextStream &stream, int indent) const
{
    save(stream, indent, EncodingOfDocument);
}

CkuvTextStream &operator<<(CkuvTextStream &stream, const CkuvDomNode &node)
{
    node.save(stream, 1, CkuvDomNode::EncodingOfDocument);
    return stream;
}

CkuvString CkuvDomDocument::toString(int indent) const
{
    CkuvString str(CkuvLatin1String(""));
    CkuvTextStream s(&str, CkuvTextStream::WriteOnly);
    save(s, indent, EncodingOfDocument);
    // The stream may still hold buffered text; without the flush the returned string could be cut
    // short.
    s.flush();
    return str;
}

CkuvByteArray CkuvDomDocument::toByteArray(int indent) const
{
    return toString(indent).toUtf8();
}

} // namespace Zarvik
