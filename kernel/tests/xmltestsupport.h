#pragma once

#include <algorithm>
// A handler that writes every reader event as one line of a log, so that
// tests compare whole event sequences, and helpers to parse whole or in pieces.

#include "tools/xml/kuvxml.h"

#include <string>
#include <vector>

namespace kuvtest {

inline std::string s(const Zarvik::CkuvString &t)
{
    return t.isNull() ? std::string("<null>") : t.toStdString();
}

class XmlRecorder : public Zarvik::CkuvXmlDefaultHandler {
public:
    std::vector<std::string> log;
    std::string fatal;
    int fatalLine = 0;
    int fatalColumn = 0;
    std::string refuseAt; // an event name that answers false
    bool skippedFlag = false;

    bool ok(const std::string &event)
    {
        return event != refuseAt;
    }

    bool startDocument() override
    {
        log.push_back("startDocument");
        return ok("startDocument");
    }
    bool endDocument() override
    {
        log.push_back("endDocument");
        return ok("endDocument");
    }
    bool startPrefixMapping(const Zarvik::CkuvString &p, const Zarvik::CkuvString &u) override
    {
        log.push_back("startPrefixMapping(" + s(p) + "," + s(u) + ")");
        return ok("startPrefixMapping");
    }
    bool endPrefixMapping(const Zarvik::CkuvString &p) override
    {
        log.push_back("endPrefixMapping(" + s(p) + ")");
        return ok("endPrefixMapping");
    }
    bool startElement(const Zarvik::CkuvString &uri, const Zarvik::CkuvString &local, const Zarvik::CkuvString &q,
                      const Zarvik::CkuvXmlAttributes &atts) override
    {
        std::string line = "startElement(" + s(uri) + "," + s(local) + "," + s(q) + ",[";
        for (int i = 0; i < atts.length(); ++i)
            line += (i ? " " : "") + s(atts.qName(i)) + "{" + s(atts.uri(i)) + "}" + s(atts.localName(i)) + "="
                    + s(atts.value(i));
        log.push_back(line + "])");
        return ok("startElement");
    }
    bool endElement(const Zarvik::CkuvString &uri, const Zarvik::CkuvString &local, const Zarvik::CkuvString &q) override
    {
        log.push_back("endElement(" + s(uri) + "," + s(local) + "," + s(q) + ")");
        return ok("endElement");
    }
    bool characters(const Zarvik::CkuvString &ch) override
    {
        log.push_back("characters(" + s(ch) + ")");
        return ok("characters");
    }
    bool processingInstruction(const Zarvik::CkuvString &t, const Zarvik::CkuvString &d) override
    {
        log.push_back("pi(" + s(t) + "," + s(d) + ")");
        return ok("pi");
    }
    bool skippedEntity(const Zarvik::CkuvString &name) override
    {
        skippedFlag = Zarvik::kuv_xml_skipped_entity_in_content;
        log.push_back("skippedEntity(" + s(name) + (skippedFlag ? ",content" : "") + ")");
        return ok("skippedEntity");
    }
    bool fatalError(const Zarvik::CkuvXmlParseException &e) override
    {
        fatal = s(e.message());
        fatalLine = e.lineNumber();
        fatalColumn = e.columnNumber();
        return true;
    }
    bool notationDecl(const Zarvik::CkuvString &n, const Zarvik::CkuvString &p, const Zarvik::CkuvString &sy) override
    {
        log.push_back("notationDecl(" + s(n) + "," + s(p) + "," + s(sy) + ")");
        return ok("notationDecl");
    }
    bool unparsedEntityDecl(const Zarvik::CkuvString &n, const Zarvik::CkuvString &p, const Zarvik::CkuvString &sy,
                            const Zarvik::CkuvString &no) override
    {
        log.push_back("unparsedEntityDecl(" + s(n) + "," + s(p) + "," + s(sy) + "," + s(no) + ")");
        return ok("unparsedEntityDecl");
    }
    bool startDTD(const Zarvik::CkuvString &n, const Zarvik::CkuvString &p, const Zarvik::CkuvString &sy) override
    {
        log.push_back("startDTD(" + s(n) + "," + s(p) + "," + s(sy) + ")");
        return ok("startDTD");
    }
    bool endDTD() override
    {
        log.push_back("endDTD");
        return ok("endDTD");
    }
    bool startEntity(const Zarvik::CkuvString &n) override
    {
        log.push_back("startEntity(" + s(n) + ")");
        return ok("startEntity");
    }
    bool endEntity(const Zarvik::CkuvString &n) override
    {
        log.push_back("endEntity(" + s(n) + ")");
        return ok("endEntity");
    }
    bool startCDATA() override
    {
        log.push_back("startCDATA");
        return ok("startCDATA");
    }
    bool endCDATA() override
    {
        log.push_back("endCDATA");
        return ok("endCDATA");
    }
    bool comment(const Zarvik::CkuvString &ch) override
    {
        log.push_back("comment(" + s(ch) + ")");
        return ok("comment");
    }
    bool attributeDecl(const Zarvik::CkuvString &e, const Zarvik::CkuvString &a, const Zarvik::CkuvString &,
                       const Zarvik::CkuvString &, const Zarvik::CkuvString &) override
    {
        log.push_back("attributeDecl(" + s(e) + "," + s(a) + ")");
        return ok("attributeDecl");
    }
    bool internalEntityDecl(const Zarvik::CkuvString &n, const Zarvik::CkuvString &v) override
    {
        log.push_back("internalEntityDecl(" + s(n) + "," + s(v) + ")");
        return ok("internalEntityDecl");
    }
    bool externalEntityDecl(const Zarvik::CkuvString &n, const Zarvik::CkuvString &p,
                            const Zarvik::CkuvString &sy) override
    {
        log.push_back("externalEntityDecl(" + s(n) + "," + s(p) + "," + s(sy) + ")");
        return ok("externalEntityDecl");
    }
};

inline void attach(Zarvik::CkuvXmlSimpleReader &reader, XmlRecorder &rec)
{
    reader.setContentHandler(&rec);
    reader.setErrorHandler(&rec);
    reader.setLexicalHandler(&rec);
    reader.setDeclHandler(&rec);
    reader.setDTDHandler(&rec);
}

struct ParseResult {
    bool ok = false;
    std::vector<std::string> log;
    std::string error;
    int line = 0;
    int column = 0;
};

// Runs a reader over `pieces` pieces, each put into the source by
// setPiece(source, k) before it is read: incrementally (a parse call, one
// continuation a piece and one for the end), or whole in one parse call.
template <typename SetPiece>
ParseResult parseXmlPieces(int pieces, bool incremental, bool namespaces, SetPiece setPiece,
                           Zarvik::CkuvXmlEntityResolver *resolver = nullptr, const std::string &refuseAt = "")
{
    Zarvik::CkuvXmlSimpleReader reader;
    reader.setFeature(Zarvik::CkuvString(Zarvik::CkuvXmlSimpleReader::NamespacesFeature), namespaces);
    XmlRecorder rec;
    rec.refuseAt = refuseAt;
    attach(reader, rec);
    reader.setEntityResolver(resolver);
    Zarvik::CkuvXmlInputSource source;
    ParseResult r;
    setPiece(source, 0);
    r.ok = reader.parse(&source, incremental);
    if (incremental) {
        // Empty data after the document element ends the document: a caller
        // that has seen its end gives no more.
        auto ended = [&rec] { return !rec.log.empty() && rec.log.back() == "endDocument"; };
        for (int k = 1; r.ok && k < pieces && !ended(); ++k) {
            setPiece(source, k);
            r.ok = reader.parseContinue();
        }
        if (r.ok && !ended())
            r.ok = reader.parseContinue();
    }
    r.log = rec.log;
    r.error = rec.fatal;
    r.line = rec.fatalLine;
    r.column = rec.fatalColumn;
    return r;
}

// Parses text in one call, or fed in pieces of the given size.
inline ParseResult parseXml(const Zarvik::CkuvString &text, int piece = 0, bool namespaces = true,
                            Zarvik::CkuvXmlEntityResolver *resolver = nullptr, const std::string &refuseAt = "")
{
    if (piece <= 0)
        return parseXmlPieces(
            1, false, namespaces, [&](Zarvik::CkuvXmlInputSource &s, int) { s.setData(text); }, resolver, refuseAt);
    // Always at least one piece, even for an empty text.
    const int pieces = std::max(1, (text.size() + piece - 1) / piece);
    return parseXmlPieces(
        pieces, true, namespaces,
        [&](Zarvik::CkuvXmlInputSource &s, int k) { s.setData(text.mid(k * piece, piece)); }, resolver, refuseAt);
}

// Parses bytes in one call (no cuts), or fed in pieces that end at the
// given byte offsets (ascending).
inline ParseResult parseXmlBytes(const std::string &bytes, const std::vector<size_t> &cuts = {},
                                 bool namespaces = true)
{
    return parseXmlPieces(int(cuts.size()) + 1, !cuts.empty(), namespaces, [&](Zarvik::CkuvXmlInputSource &s, int k) {
        const size_t from = k == 0 ? 0 : cuts[size_t(k) - 1];
        const size_t to = size_t(k) < cuts.size() ? cuts[size_t(k)] : bytes.size();
        s.setData(Zarvik::CkuvByteArray(bytes.data() + from, int(to - from)));
    });
}

// A resolver whose texts are the system identifiers, '~' standing for an
// apostrophe; "refuse" is refused. Its questions are logged among the events.
class LoggingResolver : public Zarvik::CkuvXmlDefaultHandler {
public:
    std::vector<std::string> *log = nullptr;
    bool resolveEntity(const Zarvik::CkuvString &, const Zarvik::CkuvString &systemId,
                       Zarvik::CkuvXmlInputSource *&ret) override
    {
        std::string text = systemId.toStdString();
        log->push_back("resolveEntity(" + text + ")");
        if (text == "refuse")
            return false;
        for (char &ch : text)
            ch = ch == '~' ? '\'' : ch;
        ret = new Zarvik::CkuvXmlInputSource;
        ret->setData(Zarvik::CkuvString::fromUtf8(text.c_str()));
        return true;
    }
};

// The events with the resolver's questions among them, whole (no cuts) or
// in pieces ending at the cuts; failedCall: the call that returned false.
inline std::string readWithResolver(const Zarvik::CkuvString &text, const std::vector<int> &cuts,
                                   int *failedCall = nullptr, const std::string &refuseAt = "")
{
    Zarvik::CkuvXmlSimpleReader reader;
    reader.setFeature(Zarvik::CkuvString(Zarvik::CkuvXmlSimpleReader::NamespacesFeature), false);
    XmlRecorder rec;
    rec.refuseAt = refuseAt;
    attach(reader, rec);
    LoggingResolver resolver;
    resolver.log = &rec.log;
    reader.setEntityResolver(&resolver);
    Zarvik::CkuvXmlInputSource source;
    bool ok = true;
    int call = 0;
    if (cuts.empty()) {
        source.setData(text);
        ok = reader.parse(&source, false);
    } else {
        for (size_t k = 0; ok && k < cuts.size() && (rec.log.empty() || rec.log.back() != "endDocument"); ++k) {
            const int from = k == 0 ? 0 : cuts[k - 1];
            source.setData(text.mid(from, cuts[k] - from));
            call = int(k);
            ok = k == 0 ? reader.parse(&source, true) : reader.parseContinue();
        }
        if (ok && (rec.log.empty() || rec.log.back() != "endDocument")) {
            call = int(cuts.size());
            ok = reader.parseContinue();
        }
    }
    if (failedCall)
        *failedCall = ok ? -1 : call;
    std::string out = ok ? "ok\n" : "failed\n";
    for (const std::string &line : rec.log)
        out += line + "\n";
    return out + rec.fatal + "@" + std::to_string(rec.fatalLine) + ":" + std::to_string(rec.fatalColumn);
}

inline ParseResult parseXml(const char *utf8, int piece = 0, bool namespaces = true)
{
    return parseXml(Zarvik::CkuvString::fromUtf8(utf8), piece, namespaces);
}

} // namespace kuvtest
