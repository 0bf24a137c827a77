#pragma once

#include <algorithm>
#include <map>
// A handler that writes every reader event as one line of a log, so that
// tests compare whole event sequences, and helpers to parse whole or in pieces.

#include "tools/xml/kuvxml.h"

#include <string>
#include <utility>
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
    // With keepPlaces, where the locator stood at each event: its index in
    // the log, line and column.
    bool keepPlaces = false;
    Zarvik::CkuvXmlLocator *locator = nullptr;
    struct Place {
        size_t event;
        int line, column;
    };
    std::vector<Place> places;

    bool ok(const std::string &event)
    {
        if (keepPlaces && locator)
            places.push_back(Place{log.size() - 1, locator->lineNumber(), locator->columnNumber()});
        return event != refuseAt;
    }
    void setDocumentLocator(Zarvik::CkuvXmlLocator *l) override { locator = l; }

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

// How a reading by call is done: features, and an event the recorder refuses.
struct ReadOptions {
    bool namespaces = false;
    bool entities = false;   // startEntity and endEntity reported
    bool whitespace = true;  // white-space-only text reported
    std::string refuseAt;
};

// What each call reported, with the resolver's questions among the events:
// a line an event, then how the call ended ("true", or "false" with the
// error and its place). Without cuts one whole read; otherwise the text fed
// in the pieces that end at the cuts (ascending, the last one the text's
// end), a call a piece and one more with nothing new, as long as the calls
// succeed and the document has not ended.
// The place of the event at index `event` of a recorder's log, as an index of
// text (lines and columns counted as the reader counts them), for each event
// reported with the locator at a place; and the call that reported it.
struct PlacedEvent {
    std::string event;
    int at;
    size_t call;
};

inline std::vector<std::string> eventsByCall(const Zarvik::CkuvString &text, const std::vector<int> &cuts,
                                             const ReadOptions &options = ReadOptions(),
                                             std::vector<PlacedEvent> *placed = nullptr)
{
    Zarvik::CkuvXmlSimpleReader reader;
    reader.setFeature(Zarvik::CkuvString(Zarvik::CkuvXmlSimpleReader::NamespacesFeature), options.namespaces);
    reader.setFeature(Zarvik::CkuvString(Zarvik::CkuvXmlSimpleReader::ReportStartEndEntityFeature), options.entities);
    reader.setFeature(Zarvik::CkuvString(Zarvik::CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature),
                      options.whitespace);
    XmlRecorder rec;
    rec.refuseAt = options.refuseAt;
    rec.keepPlaces = placed != nullptr;
    attach(reader, rec);
    LoggingResolver resolver;
    resolver.log = &rec.log;
    reader.setEntityResolver(&resolver);
    Zarvik::CkuvXmlInputSource source;
    std::vector<std::string> calls;
    size_t reported = 0;
    // Index of each place (line, column) of the text, counted from 1.
    std::map<std::pair<int, int>, int> index;
    if (placed) {
        int line = 1, column = 1;
        for (int k = 0; k <= text.size(); ++k) {
            index.emplace(std::make_pair(line, column), k);
            const Zarvik::kuint16 ch = k < text.size() ? text.at(k).unicode() : 0;
            const bool crlf = ch == '\r' && k + 1 < text.size() && text.at(k + 1).unicode() == '\n';
            if (ch == '\n' || (ch == '\r' && !crlf)) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    }
    size_t place = 0;
    const auto ended = [&](bool ok) {
        std::string out;
        for (; placed && place < rec.places.size(); ++place) {
            const auto at = index.find(std::make_pair(rec.places[place].line, rec.places[place].column));
            placed->push_back(PlacedEvent{rec.log[rec.places[place].event], at == index.end() ? -1 : at->second,
                                          calls.size()});
        }
        for (; reported < rec.log.size(); ++reported)
            out += rec.log[reported] + "\n";
        out += ok ? "true" : "false " + rec.fatal + "@" + std::to_string(rec.fatalLine) + ":"
                                 + std::to_string(rec.fatalColumn);
        calls.push_back(out + "\n");
        return ok && (rec.log.empty() || rec.log.back() != "endDocument");
    };
    if (cuts.empty()) {
        source.setData(text);
        ended(reader.parse(&source, false));
        return calls;
    }
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const int from = k == 0 ? 0 : cuts[k - 1];
        if (k < cuts.size())
            source.setData(text.mid(from, cuts[k] - from));
        if (!ended(k == 0 ? reader.parse(&source, true) : reader.parseContinue()))
            break;
    }
    return calls;
}

// The events of a call record without its result line, and that line.
inline std::pair<std::string, std::string> splitResult(const std::string &call)
{
    const size_t at = call.rfind('\n', call.size() - 2) + 1;
    return {call.substr(0, at), call.substr(at)};
}

// The events of the calls up to count, one after the other, and how the
// last of them ended.
inline std::string firstCalls(const std::vector<std::string> &calls, size_t count)
{
    std::string out;
    for (size_t k = 0; k < count && k < calls.size(); ++k)
        out += splitResult(calls[k]).first;
    return out + splitResult(calls[std::min(count, calls.size()) - 1]).second;
}

// Whether feeding text in the (non-empty) pieces that end at cuts reads as one reading
// does: after each piece the calls have reported exactly what the first
// call of a parse of all that has come reports (the same events in the same
// order, the same error at the same place), and all calls together what a
// whole read reports. Empty when so, else where it differs.
inline std::string readsAsOne(const Zarvik::CkuvString &text, const std::vector<int> &cuts,
                              const ReadOptions &options = ReadOptions())
{
    const std::vector<std::string> calls = eventsByCall(text, cuts, options);
    // A reading that failed reports nothing more: its last call is compared once.
    for (size_t k = 1; k <= cuts.size() && k <= calls.size(); ++k) {
        const Zarvik::CkuvString prefix = text.left(cuts[k - 1]);
        const std::string first = eventsByCall(prefix, {prefix.size()}, options).front();
        const std::string got = firstCalls(calls, k);
        if (got != first)
            return "after piece " + std::to_string(k) + " of " + std::to_string(cuts.size()) + ":\n" + got
                   + "-- the first call of a parse of what has come:\n" + first;
    }
    std::string all;
    for (const std::string &call : calls)
        all += splitResult(call).first;
    const std::pair<std::string, std::string> whole = splitResult(eventsByCall(text, {}, options).front());
    const std::string last = splitResult(calls.back()).second;
    if (all != whole.first || last != whole.second)
        return "all calls:\n" + all + last + "-- whole:\n" + whole.first + whole.second;
    return std::string();
}

// Whether each event (but text, which is reported where its run ends, and
// the resolver's questions) is reported in the call that brings its place:
// neither before that place has come nor in a call after the one that
// brought it. Empty when so, else the first that is not.
inline std::string eventsStandWhereTheirDataCame(const Zarvik::CkuvString &text, const std::vector<int> &cuts,
                                                 const ReadOptions &options = ReadOptions())
{
    std::vector<PlacedEvent> placed;
    const std::vector<std::string> calls = eventsByCall(text, cuts, options, &placed);
    for (const PlacedEvent &e : placed) {
        if (e.call >= cuts.size() || e.event.compare(0, 11, "characters(") == 0)
            continue;
        const int from = e.call == 0 ? 0 : cuts[e.call - 1];
        if (e.at < from || e.at > cuts[e.call])
            return e.event + " at " + std::to_string(e.at) + " reported in call " + std::to_string(e.call)
                   + ", which brought " + std::to_string(from) + " to " + std::to_string(cuts[e.call]);
    }
    return std::string();
}

inline ParseResult parseXml(const char *utf8, int piece = 0, bool namespaces = true)
{
    return parseXml(Zarvik::CkuvString::fromUtf8(utf8), piece, namespaces);
}

} // namespace kuvtest
