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
//
// Fed in small pieces, the cost stays linear in the input: the scans for a
// token's end go on where they stopped (also for a token carried on from an
// entity's text); a trial puts back only what it changed (open elements,
// namespaces, the entities it declared); a trial that ended inside a name,
// value or entity value is not repeated while only characters that cannot
// end that stretch come; a trial of the document type goes on from the
// last declaration it read whole, with the entities and expansions of the
// declarations before it kept, instead of from the type's start; and a
// trial of a start tag, an attribute value, an attribute-list declaration
// or an enumeration goes on from the last place between its items that the
// trial before reached.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/xml/kuvxml.h"

#include <map>
#include <string>
#include <unordered_set>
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
    // Bytes that have not become text yet: undecoded, waiting for the
    // encoding's decision, or the start of a character the next piece ends.
    bool holdsBytes() const
    {
        return rawPending || (!decided && !head.isEmpty()) || utf8.remainingChars != 0
            || (decoder && decoder->converterState().remainingChars != 0);
    }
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

    // The place of the last keyed event of the reading (see eventKey), and
    // how many came there before it.
    long long keyOff = -1;
    size_t keyCount = 0;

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
    // What an entity's text read in a literal or a declaration leaves
    // unfinished; its units stand at ref.
    struct TextCarry {
        std::u16string text;
        long long ref = 0;
    };

    explicit CkuvXmlSimpleReaderPrivate(CkuvXmlSimpleReader *reader);

    std::vector<CkuvString> tags;
    std::vector<bool> nsPushed; // per open element: it declared prefixes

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
    bool sourceHoldsBytes() const;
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
    // The stretch a trial read was in when the data ended, if it is one
    // that only a few characters can end (a name, white space in a tag, a
    // value or literal, a comment, an instruction, the digits of a
    // character reference, an element's content model): while the
    // characters that come are none of those (in a value: also references
    // that expand to a character, or to plain text within the expansion
    // limits; in a model: names, separators, marks and groups that leave it
    // open), a trial from the same place shows nothing either and is not
    // repeated.
    enum QuietKind {
        QuietNone,
        QuietName,
        QuietSpace,
        QuietValue,
        QuietEntityValue,
        QuietLiteral,   // quote: the one that ends it; 0 for either
        QuietDeclValue, // a value of the XML declaration: '?' may begin its end
        QuietComment,
        QuietInstruction,
        QuietDigits, // quote: 'x' for hexadecimal ones
        QuietModel
    };
    // Fed the characters of a content model one by one from its first
    // particle (or from "#PCDATA"): false at one that may end it or show an
    // error. It never says true where the reading of the model would fail.
    struct ModelScan {
        enum Phase { Expect, InName, After, Marked, MixedAfter, MixedExpect, MixedName };
        Phase phase = Expect;
        int depth = 0; // groups open inside the outermost one
        bool feed(char16_t ch);
    };
    struct Quiet {
        QuietKind kind = QuietNone;
        char16_t quote = 0;
        long long start = -1; // where the trial began
        long long end = 0;    // looked at up to here: the data's end, or a reference it ends in
        std::u16string carry; // the token carried on from an entity, if any
        long long carryRef = 0;
        ModelScan model;
        long long expandedUnits = 0; // the expansions counted up to end
        long long expansions = 0;
    };
    Quiet quiet;           // found by the last trial
    QuietKind tailKind = QuietNone; // set during a trial, by the stretch the data ends in
    char16_t tailQuote = 0;
    long long tailAt = -1; // a reference in a value the data ends in
    ModelScan tailModel;
    long long tailUnits = 0; // the expansions counted when the trial ended
    long long tailExpansions = 0;
    void dataEndsIn(const Cur &c, QuietKind kind, char16_t quote = 0, long long at = -1)
    {
        if (probing && tailKind == QuietNone && !c.entity && offOf(c, c.n) == base + static_cast<long long>(buf.size())) {
            tailKind = kind;
            tailQuote = quote;
            tailAt = at;
        }
    }
    void valueEndsInData(const Cur &c, size_t from, QuietKind kind, char16_t quote);
    bool quietSince(long long &from);
    long long plainReference(size_t k, long long &units, long long &count) const;
    void modelEndsInData(const Cur &c, size_t from, bool mixed);

    // What a trial changes besides its token state is put back from here:
    // the open elements and namespaces, copied before its first change of
    // them, and the names it declared.
    bool keptForTrial = false;
    std::vector<CkuvString> keptTags;
    std::vector<bool> keptNsPushed;
    CkuvXmlNamespaceSupportPrivate keptNamespaces;
    void keepForTrial()
    {
        if (!probing || keptForTrial)
            return;
        keptForTrial = true;
        keptTags = tags;
        keptNsPushed = nsPushed;
        keptNamespaces = *namespaceSupport.d;
    }
    enum EntityTable { General, Parameter, ExternGeneral, ExternParameter };
    std::vector<std::pair<EntityTable, CkuvString>> declaredInTrial;
    void declared(EntityTable table, const CkuvString &name)
    {
        if (probing)
            declaredInTrial.emplace_back(table, name);
    }
    void forgetDeclaredInTrial();

    // A trial of the document type goes on from the last place of its
    // internal subset that it reached between declarations: the state there
    // (the entity tables as the declarations before it left them, the
    // expansions counted, a declaration an entity's text left unfinished).
    // A place between two items of the subset and the reading's state there.
    struct SubsetPlace {
        long long start = -1; // where "<!DOCTYPE" stands; -1: none
        long long at = -1;    // where the subset is read on; -1: not reached
        long long expandedUnits = 0;
        long long expansions = 0;
        CkuvString doctype, publicId, systemId;
        std::u16string carry;
        long long carryRef = 0;
    };
    void keepPlace(SubsetPlace &m, const Cur &c, const TextCarry &carry) const;
    void takePlace(const SubsetPlace &m, size_t &i, TextCarry &carry);
    struct DoctypeMark : SubsetPlace {
        std::map<CkuvString, CkuvString> entities, parameterEntities;
        std::map<CkuvString, ExternEntity> externEntities;
        std::map<CkuvString, ExternParameterEntity> externParameterEntities;
        // Inside an entity value the data ended in: where its text is read
        // on, what it has given so far and the expansions counted then, so
        // that the references before are not expanded again.
        long long valueStart = -1;
        long long valueAt = 0;
        CkuvString valueText;
        long long valueUnits = 0;
        long long valueExpansions = 0;
    };
    DoctypeMark doctypeMark;
    // The last place between references of the entity value being marked.
    struct ValueTrack {
        const Cur *value = nullptr;
        size_t at = 0;
        int textSize = 0;
        long long units = 0;
        long long expansions = 0;
    };
    ValueTrack valueTrack;
    bool markDoctype = false; // this trial reads with doctypeMark's tables
    bool subsetMarks = false; // the subset being read is the marked one
    bool otherSubset = false; // a trial reads a subset that is not the marked one
    void swapDoctypeTables();
    bool resumeDoctype(const Cur &c, size_t &i, TextCarry &carry, bool &marked);
    void markSubset(const Cur &c, const TextCarry &carry);
    // The resolver's answers, by eventKey. A trial asks the resolver when
    // the reference has come, and the reading that follows takes that
    // answer: one question a reference.
    struct Resolved {
        CkuvString publicId, systemId, text, refusal;
        bool accepted = false;
        bool found = false;
    };
    std::map<std::pair<long long, size_t>, Resolved> resolved;
    // The key of an event that a trial hands on to the reading that follows:
    // where its reference stands (an entity's text stands at its reference)
    // and the number of keyed events before it there since the reading, or
    // the item of the subset, began; both meet them in the same order.
    std::pair<long long, size_t> eventKey(const Cur &c, size_t i)
    {
        const long long off = offOf(c, i);
        keyCount = off == keyOff ? keyCount + 1 : 0;
        keyOff = off;
        return {off, keyCount};
    }
    void forgetResolvedBefore(long long off) { resolved.erase(resolved.begin(), resolved.lower_bound({off, 0})); }
    // The resolver is asked in document order: a trial of a subset asks it
    // only when all that stands before the reference has been reported.
    // Otherwise it stops there and the document type, not yet come whole,
    // is reported up to the item the reference is in (through it, when it
    // is a reference of the subset, which has come whole), and the trial
    // runs again. That reading stops between two items of the subset and
    // goes on from there later.
    typedef SubsetPlace ReportedMark;
    ReportedMark reportedMark;
    long long reportStop = -1;     // the reporting read being run stops here
    bool reportPaused = false;     // and did
    long long trialWantsReport = -1;
    bool trialStopped = false;     // a trial stopped at a reference it may not resolve
    CkuvXmlContentHandler *trialContent = nullptr; // the one detached for the trial
    long long subsetRefEnd = -1;   // in a trial: the subset's item is a reference ending here
    // Skipped parameter entities a trial has reported (skippedParameter), by
    // eventKey: the reading that follows takes the handler's answer.
    struct Heard {
        bool accepted = false;
        CkuvString refusal;
    };
    std::map<std::pair<long long, size_t>, Heard> skippedHeard;
    Res skippedParameter(const CkuvString &name, const Cur &c, size_t i);
    bool mayResolveInTrial();
    bool reportDoctypeUpTo(long long stop);
    bool resumeReported(const Cur &c, size_t &i, TextCarry &carry);
    bool trialRead(size_t from);

    // Where a token of content may end, fed a character at a time from its
    // first ('<' or '&'): a start tag at a '>' outside its values, an end
    // tag at its '>', a comment at "-->", an instruction at "?>", a CDATA
    // section at "]]>", a reference at a character that continues no name.
    // It may say so early, never late.
    struct TokenEndScan {
        enum Kind { First, Open, Bang, BangDash, StartTag, EndTag, Comment, Instruction, CData, Reference, Other };
        Kind kind = First;
        char16_t quote = 0;
        int run = 0; // '-', '?' or ']' just before
        bool feed(char16_t ch); // true at a character that may end it
    };
    // The scan of a token carried on from an entity's text over the text
    // after its reference, kept across calls while that token is unfinished.
    struct CarryScan {
        std::u16string carry;
        long long ref = -1;
        long long from = -1; // where the text after the reference begins
        long long at = 0;    // scanned up to here
        TokenEndScan scan;
    };
    CarryScan carryScan;

    // Where a trial's scan of an unfinished token stopped: the next trial
    // goes on from there (a trial's own hints are put back with its state).
    struct ScanHint {
        long long start = -1;
        long long scanned = 0;
        char16_t quote = 0;
    };
    ScanHint trialHint;
    // A trial's token carried on from an entity's text joined with the text
    // after the reference: kept across trials and only lengthened while the
    // token is the same, so that it is not copied whole each time.
    struct TrialJoin {
        std::u16string text;
        std::u16string carry;
        long long ref = -1;
        long long from = -1; // where the text after the reference begins
        long long upTo = 0;  // joined up to here
    };
    TrialJoin trialJoin;
    std::u16string &joinForTrial(const Cur &c);
    // Finds the end of one declaration, comment or instruction of the
    // internal subset, fed a character at a time from its '<'.
    struct DeclEndScan {
        enum Kind { Open, Bang, BangDash, Decl, Comment, Instruction };
        Kind kind = Open;
        bool begun = false;
        char16_t quote = 0;
        int dashes = 0;
        bool question = false;
        bool feed(char16_t ch);
    };
    struct SubsetJoin {
        TrialJoin join;
        DeclEndScan scan;
        long long end = -1; // where the declaration ends, once found
    };
    SubsetJoin subsetJoin;
    Cur joinDeclForTrial(const Cur &c, TextCarry &carry, size_t &end);
    size_t resumeScan(const Cur &c, long long startOff, size_t from, char16_t *quote = nullptr) const;
    Res suspendScan(const Cur &c, long long startOff, size_t at, char16_t quote);

    // A trial that stops inside a start tag, an attribute value, an
    // attribute-list declaration or an enumeration leaves a mark at the last
    // place between its items that it passed (with the expansions counted
    // there); the next trial of the same one goes on from that mark instead
    // of from its start, so that each trial reads only what has come since.
    // Only trials read from marks, and only in the buffer's own text; the
    // reading that reports reads each token whole, once.
    // Also a trial's token carried on from an entity's text (its text after
    // the carried units is the buffer's, shifted).
    bool markable(const Cur &c) const
    {
        return probing && !c.entity
               && (c.split == 0 ? c.s == buf.data()
                                : c.s == trialJoin.text.data() || c.s == subsetJoin.join.text.data());
    }
    // Where the offset off stands in c's text, if not in its carried units.
    size_t indexOf(const Cur &c, long long off) const { return size_t(off - base - c.shift); }
    struct TrialMark {
        long long key = -1; // where what is marked begins
        long long at = 0;   // read on from here
        long long units = 0;
        long long expansions = 0;
        int stage = 0;      // what is read at `at`
    };
    // A mark stands in front of a character that has come, so that what
    // stands before it (a name, white space) is known to end there; inside
    // a value's text (anyPlace) the end of what has come will do.
    bool setMark(TrialMark &m, const Cur &c, size_t key, size_t at, int stage = 0, bool anyPlace = false)
    {
        if ((at >= c.n && !anyPlace) || at < c.split)
            return false;
        m.key = offOf(c, key);
        m.at = offOf(c, at);
        m.units = expandedUnits;
        m.expansions = expansions;
        m.stage = stage;
        return true;
    }
    bool markFor(const TrialMark &m, const Cur &c, size_t key) const { return markable(c) && m.key == offOf(c, key); }
    // Goes on from m (with its counts) if it is the mark of what begins at key.
    bool resumeMark(const TrialMark &m, const Cur &c, size_t key, size_t &at)
    {
        if (!markFor(m, c, key))
            return false;
        at = indexOf(c, m.at);
        expandedUnits = m.units;
        expansions = m.expansions;
        return true;
    }
    // In a start tag: stage 0 between attributes, 1 at the value of the
    // attribute named [nameStart, nameEnd); the names of those before.
    struct TagMark : TrialMark {
        int count = 0;
        long long nameStart = 0, nameEnd = 0;
        std::unordered_set<std::u16string> names;
    };
    TagMark tagMark;
    TrialMark valueMark;   // an attribute value, keyed by its quote
    TrialMark attlistMark; // stage 0 before a definition, 1 at its type, 2 at its default
    TrialMark listMark;    // an enumeration, at its '(' or last '|'
    TrialMark piMark;      // an instruction whose target has been read
    // An entity declaration at its value's quote; stage: 1 a parameter
    // entity, 2 its name declared before.
    struct EntityMark : TrialMark {
        long long nameStart = 0, nameEnd = 0;
    };
    EntityMark entityMark;
    // The names of a start tag's attributes once there are many, for the
    // check that none comes twice.
    std::unordered_set<std::u16string> attributeNames;
    bool attributeSeen(const CkuvString &name);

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
    Res instructionCut(const Cur &c);
    Res cdata(Cur &c);
    Res contentReference(Cur &c);
    Res readReference(const Cur &c, size_t &i, bool &isChar, char32_t &code, CkuvString &name);
    bool appendCodePoint(CkuvString &out, char32_t code);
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
    size_t skipWs(const Cur &c, size_t i);
    size_t skipSpace(const Cur &c, size_t k, size_t end);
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
    Res entityValueDecl(Cur &c, size_t &i, size_t j, size_t nameStart, size_t nameEnd, bool parameter, bool known);
    Res notationDecl(Cur &c, size_t &i);
    Res entityValue(const Cur &c, size_t &i, CkuvString &out);
    Res entityValueText(Cur &v, CkuvString &out, TextCarry &carry, bool runsOn);
    Res entityValueReference(const Cur &v, size_t &j, CkuvString &out, TextCarry &carry);
    Res peReference(const Cur &c, size_t &i, CkuvString &name);
    Res parameterEntityText(const CkuvString &name, const Cur &c, size_t at, bool &found, CkuvString &text);
    bool entityExists(const CkuvString &name) const;
    Res quoted(const Cur &c, size_t &i, CkuvString &out, const char *error);
};

// Fed the characters of a tag or declaration one by one: true at a '>'
// outside its quoted values; quote holds the quote of the value open.
inline bool kuvXmlTagEndsAt(char16_t &quote, char16_t ch)
{
    if (quote) {
        if (ch == quote)
            quote = 0;
        return false;
    }
    if (ch == '"' || ch == '\'')
        quote = ch;
    return ch == '>';
}

// At '&' or '%' of c's text: the reference runs to the end of the text.
bool kuvXmlUnfinishedReference(const CkuvXmlSimpleReaderPrivate::Cur &c, size_t i);


} // namespace Zarvik
