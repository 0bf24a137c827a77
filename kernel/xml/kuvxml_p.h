#pragma once
// Private part of the XML reader. The reader keeps the text it has been
// given in one buffer and reads it token by token (a tag, a run of text, a
// reference, a comment, ...). A token is read and reported only once it is
// whole in the buffer; when the data ends inside one, the reader stops in
// front of it and reads it again, whole, after the next data has come. So
// feeding the text in pieces of any size gives the same events as feeding it
// at once; a token the end of the document cuts off is read as far as it
// goes. Before it stops, a trial read of the unfinished token (nothing
// reported, the state put back) tells whether what has come already shows an
// error; then that error ends the call that brought its character. An
// entity's text, in content, in values and in the document type, is read in
// place of its reference. Element nesting lives in an explicit stack, not in
// recursion.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/xml/kuvxml.h"

#include <map>
#include <string>
#include <vector>

namespace Zarvik {

class CkuvXmlInputSourcePrivate {
public:
    ~CkuvXmlInputSourcePrivate() { delete decoder; }
    CkuvDevice *device = nullptr;
    CkuvString text;
    int pos = 0;
    int length = 0;
    bool endOfData = true;
    // Decoding of byte input. The bytes of a document are held back until
    // its start shows whether an XML declaration names an encoding, so that
    // all of them go through one codec however they were cut. UTF-8 is
    // decoded strictly: a byte that is not part of a character becomes
    // U+0000, which the reader refuses (no byte input yields it otherwise).
    bool decided = false;
    bool zeroSeen = false;
    CkuvByteArray head;
    CkuvTextDecoder *decoder = nullptr; // the declared codec; null for UTF-8
    CkuvTextCodec::ConverterState utf8{CkuvTextCodec::InvalidToNull};

    // Bytes given to setData() of a plain source are decoded when they are
    // read: a reader takes them straight into its buffer, without a decoded
    // copy of the whole document in between. raw holds them; the decoding
    // state from before them is kept, so that their text can still be made
    // for data() or reset() after the reader has taken them.
    struct DecodeState {
        bool decided = false;
        bool zeroSeen = false;
        CkuvByteArray head;
        kuint32 flags = 0;
        int remainingChars = 0;
        int invalidChars = 0;
        kuint32 stateData[3] = {0, 0, 0};
    };
    // A reader takes them a piece at a time (pieceBytes at most, more when a
    // token is longer), so that its buffer stays small however large the
    // document is; rawUsed counts the bytes taken. While some are taken and
    // some not, rawPending stays set.
    CkuvByteArray raw;
    bool rawPending = false; // raw not (wholly) decoded yet
    bool rawTaken = false;   // raw decoded into a reader's buffer; text not made
    bool rawText = false;    // text holds raw's text already
    int rawUsed = 0;
    int rawLimit = 0;        // raw's bytes in front of a zero byte
    int pieceBytes = 1 << 15;
    DecodeState beforeRaw;

    bool rawPartlyTaken() const { return rawPending && rawUsed > 0; }
    CkuvString decode(const char *bytes, int n);
    void restart();
    DecodeState state() const;
    void setState(const DecodeState &s);
    bool decodeInto(std::u16string &out);
};

class CkuvXmlNamespaceSupportPrivate {
public:
    typedef std::map<CkuvString, CkuvString> Table;
    CkuvXmlNamespaceSupportPrivate() { reset(); }
    void reset();
    Table table;
    std::vector<Table> stack;
};

// 0 a character that starts a name, 1 one that only continues it, 2 other.
int kuvXmlNameClass(char16_t ch);

// What reading a token changes of the reader, besides its namespace table
// and its entities: a trial read puts it back afterwards.
struct CkuvXmlReaderTokenState {
    enum Phase { Prolog, Content, AfterRoot, Finished };

    Phase phase = Prolog;

    // Locations: counters valid at locOff; curOff is what the locator tells.
    long long locOff = 0;
    int locLine = 0;
    int locCol = 0;
    long long curOff = -1;

    std::vector<CkuvString> tags;
    std::vector<bool> nsPushed; // per open element: it declared prefixes

    std::vector<CkuvString> expansionNames;
    long long expandedUnits = 0;
    long long expansions = 0;

    CkuvString doctype, xmlVersion, encoding;
    int standalone = 2;
    CkuvString publicId, systemId;
    CkuvString error;

    bool xmlDeclPossible = true;
    bool doctypeRead = false;
    bool startDTDwasReported = false;

    // An entity's text read in content is read as if it stood in place of
    // its reference: a token it leaves unfinished is carried on into the
    // text after the reference.
    std::u16string carry;
    long long carryRef = 0;
    // Entities whose texts ended inside the carried token, by the order in
    // which they began; their ends are reported once it has been read.
    std::vector<std::pair<long long, CkuvString>> carryEnds;
    long long entityOrder = 0;

    // The run of character data not yet reported.
    CkuvString run;
    bool runFlag = false;
    int bracketRun = 0;

    // Where the scan of an unfinished token stopped, to go on from there.
    long long hintStart = -1;
    long long hintScanned = 0;
    char16_t hintQuote = 0;
};

class CkuvXmlSimpleReaderPrivate : public CkuvXmlReaderTokenState {
public:
    enum Res { ROk, RMore, RErr };

    // A stretch of text being read: the reader's buffer, or the replacement
    // text of an entity (always whole).
    struct Cur {
        const char16_t *s;
        size_t n;
        size_t p;
        bool entity;
        long long refOff; // in an entity: where its reference stood
        bool whole;       // the text ends here for good (entity, or a token found whole)
        // A token an entity's text left unfinished, joined with the text
        // after the reference: its first split units stand at splitRef, the
        // others where they stand in the text joined to them (shifted).
        size_t split = 0;
        long long splitRef = 0;
        long long shift = 0;
    };

    struct ExternEntity {
        CkuvString publicId, systemId, notation;
    };
    struct ExternParameterEntity {
        CkuvString publicId, systemId;
    };

    explicit CkuvXmlSimpleReaderPrivate(CkuvXmlSimpleReader *reader);

    // Handlers, not owned.
    CkuvXmlSimpleReader *q;
    CkuvXmlContentHandler *contentHnd = nullptr;
    CkuvXmlErrorHandler *errorHnd = nullptr;
    CkuvXmlDTDHandler *dtdHnd = nullptr;
    CkuvXmlEntityResolver *entityRes = nullptr;
    CkuvXmlLexicalHandler *lexicalHnd = nullptr;
    CkuvXmlDeclHandler *declHnd = nullptr;
    CkuvXmlSimpleReaderLocator *locator = nullptr;

    bool useNamespaces = true;
    bool useNamespacePrefixes = false;
    bool reportWhitespaceCharData = true;
    bool reportEntities = false;

    // Input.
    CkuvXmlInputSource *input = nullptr;
    std::u16string buf;
    size_t pos = 0;          // next unread unit of buf
    long long base = 0;      // offset of buf[0] in the whole input
    kuint16 lastMarker = CkuvXmlInputSource::EndOfData;
    bool incremental = false;
    bool moreRaw = false;    // the source holds more of its bytes for this parse
    int pieceBytes = DefaultPiece; // bytes of a plain source taken at a time
    static constexpr int DefaultPiece = 1 << 15;
    bool suspended = false;  // an incremental parse waits for more data
    long long refusedAt = -1; // where a character that is no text stands

    CkuvXmlAttributes attributes;
    CkuvXmlNamespaceSupport namespaceSupport;
    std::map<CkuvString, CkuvString> entities;          // internal general
    std::map<CkuvString, CkuvString> parameterEntities; // internal parameter
    std::map<CkuvString, ExternEntity> externEntities;
    std::map<CkuvString, ExternParameterEntity> externParameterEntities;

    CkuvString nameCache[256];

    // Reading and locations.
    void fill();
    void discardRead();     // drops what has been read from buf
    bool dataEnded() const; // nothing more comes after buf
    // The text c ends where the whole document ends: a token it cuts off
    // is read as far as it goes, and what it lacks is the end of the data.
    bool cutByEnd(const Cur &c) const
    {
        return !c.entity && dataEnded() && offOf(c, c.n) >= base + static_cast<long long>(buf.size());
    }
    bool stop();            // ends the parse after an error
    void locate(long long off);
    // The stretch [.., n) of c's text, read from p.
    static Cur part(const Cur &c, size_t n, size_t p, bool whole)
    {
        Cur t = c;
        t.n = n;
        t.p = p;
        t.whole = whole;
        return t;
    }
    void setPos(const Cur &c, size_t i) { curOff = offOf(c, i); }
    long long offOf(const Cur &c, size_t i) const
    {
        return i < c.split ? c.splitRef : c.entity ? c.refOff : base + static_cast<long long>(i) + c.shift;
    }
    void advanceLoc(long long off);
    int lineAt(long long off);
    int columnAt(long long off);

    // Errors.
    Res fail(const char *message, const Cur &c, size_t i);
    Res failText(const CkuvString &message, const Cur &c, size_t i);
    void reportParseError(const CkuvString &message);
    Res refused(const CkuvString &handlerError, const Cur &c, size_t i) { return failText(handlerError, c, i); }

    // Top level.
    bool parseBegin(bool incrementalParse);
    bool parseOn(bool startedAtEnd);
    Res prolog(Cur &c);
    Res content(Cur &c);
    Res contentToken(Cur &c);
    Res misc(Cur &c);
    Res miscToken(Cur &c);
    Res tokens(Cur &c, bool inMisc);
    Res carried(Cur &c, bool inMisc);
    bool finishDocument();
    Res readOn(Cur &c);

    // A trial read of the unfinished token at the end of what has come.
    bool endedHere = false; // read what has come as if nothing more came
    bool probing = false;   // a trial: handlers detached
    bool unfinishedShowsError();
    bool trialShowsError(size_t from);
    // The last trial that found nothing in a start tag inside a value: the
    // tag's start, where the data then ended, and the value's quote.
    long long probedStart = -1;
    long long probedEnd = 0;
    char16_t probedQuote = 0;
    // The resolver's answers, by where their reference stands (in an
    // entity's text: where the entity's reference stands, and the place in
    // the text). A trial asks the resolver when the reference has come, and
    // the reading that follows takes that answer: one question a reference.
    struct Resolved {
        CkuvString publicId, systemId, text, refusal;
        bool accepted = false;
        bool found = false;
    };
    std::map<std::pair<long long, size_t>, Resolved> resolved;
    void forgetResolvedBefore(long long off) { resolved.erase(resolved.begin(), resolved.lower_bound({off, 0})); }

    size_t resumeScan(const Cur &c, long long startOff, size_t from) const;
    Res suspendScan(const Cur &c, long long startOff, size_t at, char16_t quote);

    // Tokens.
    CkuvString intern(const char16_t *p, size_t len);
    Res scanName(const Cur &c, size_t &i, bool required);
    Res startTag(Cur &c);
    Res endTag(Cur &c);
    Res reportEnd(const Cur &c, size_t at, const CkuvString &qname);
    Res declName(const Cur &c, size_t &j, const char *error, CkuvString &name);
    Res comment(Cur &c, size_t &i, CkuvString &text);
    Res commentItem(Cur &c, size_t i);
    Res piItem(Cur &c, size_t i, bool xmlDeclAllowed);
    Res pi(Cur &c, size_t &i, bool xmlDeclAllowed, CkuvString &target, CkuvString &data, bool &wasXmlDecl);
    Res cdata(Cur &c);
    Res contentReference(Cur &c);
    Res readReference(const Cur &c, size_t &i, bool &isChar, char32_t &code, CkuvString &name);
    bool appendCodePoint(CkuvString &out, char32_t code);
    // What an entity's text read in a literal or a declaration leaves
    // unfinished; its units stand at ref.
    struct TextCarry {
        std::u16string text;
        long long ref = 0;
    };
    // The carried units (taken out of carry) joined with c's text from c.p
    // up to upTo, in buffer, read as one text.
    static Cur joinCarry(const Cur &c, TextCarry &carry, std::u16string &buffer, size_t upTo);
    Res attValue(const Cur &c, size_t &i, CkuvString &out);
    typedef Res (CkuvXmlSimpleReaderPrivate::*ReferenceAt)(const Cur &c, size_t &i, CkuvString &out,
                                                           TextCarry &carry);
    Res literalText(Cur &c, CkuvString &out, TextCarry &carry, bool runsOn, ReferenceAt reference,
                    const char *stops);
    Res attText(Cur &c, CkuvString &out, TextCarry &carry, bool runsOn);
    Res attReferenceAt(const Cur &c, size_t &i, CkuvString &out, TextCarry &carry);
    Res attReference(const CkuvString &name, CkuvString &out, const Cur &at, size_t atI, TextCarry &carry);
    Res skipped(const CkuvString &name, bool inContent, const Cur &c, size_t i);
    Res resolveExternal(const CkuvString &publicId, const CkuvString &systemId, bool &found, CkuvString &text,
                        const Cur &c, size_t i);
    Res enterEntity(const CkuvString &name, size_t units, const Cur &c, size_t i);
    void leaveEntity() { expansionNames.pop_back(); }
    Res expandInContent(const CkuvString &name, const CkuvString &text, const Cur &c, size_t i);
    Res reportCarryEnds(const Cur &c, size_t i);
    Res reportRun(const Cur &c, size_t i);
    Res reportXmlDecl(const Cur &c, size_t i);

    // Document type.
    Res doctypeDecl(Cur &c);
    Res doctypeBody(Cur &c);
    bool trialDoctypeDone = false; // a trial read got past the document type
    Res findDoctypeEnd(const Cur &c, size_t &end);
    Res externalId(Cur &c, size_t &i, bool allowPublicOnly);
    Res internalSubset(Cur &c, bool topLevel, TextCarry &carry);
    Res peInSubset(Cur &c, size_t &i, TextCarry &carry);
    Res markupDecl(Cur &c, size_t &i);
    Res keyword(const Cur &c, size_t &i, const char *lit);
    Res spaceAfter(const Cur &c, size_t &j, const char *error);
    Res keywordAndWs(const Cur &c, size_t &j, const char *lit);
    Res declEnd(const Cur &c, size_t &j, const char *error);
    Res choiceSeq(const Cur &c, size_t &j, int depth);
    Res attType(const Cur &c, size_t &j);
    Res tokenList(const Cur &c, size_t &j, bool tokens);
    static constexpr int MaxContentGroupDepth = 256;
    Res elementDecl(Cur &c, size_t &i);
    Res attlistDecl(Cur &c, size_t &i);
    Res entityDecl(Cur &c, size_t &i);
    Res notationDecl(Cur &c, size_t &i);
    Res entityValue(const Cur &c, size_t &i, CkuvString &out);
    Res entityValueText(Cur &v, CkuvString &out, TextCarry &carry, bool runsOn);
    Res entityValueReference(const Cur &v, size_t &j, CkuvString &out, TextCarry &carry);
    Res peReference(const Cur &c, size_t &i, CkuvString &name);
    bool entityExists(const CkuvString &name) const;
    Res quoted(const Cur &c, size_t &i, CkuvString &out, const char *error);
};

// At '&' or '%' of c's text: the reference runs to the end of the text.
bool kuvXmlUnfinishedReference(const CkuvXmlSimpleReaderPrivate::Cur &c, size_t i);


} // namespace Zarvik
