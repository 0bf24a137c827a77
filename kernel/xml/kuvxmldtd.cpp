// The reader's document type declaration: external identifier, internal
// subset, element, attribute-list, entity and notation declarations and
// parameter-entity references. Nothing is validated and no external DTD is
// read; entities are stored for the references in the document.

#include "kernel/xml/kuvxml_p.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Zarvik {

#define XMLERR_ERRORPARSINGDOCTYPE "CkuvXml: error occurred while parsing document type definition\n"
#define XMLERR_LETTEREXPECTED "CkuvXml: letter is expected\n"
#define XMLERR_UNEXPECTEDCHARACTER "CkuvXml: unexpected character\n"
#define XMLERR_ERRORPARSINGREFERENCE "CkuvXml: error occurred while parsing reference\n"

typedef CkuvXmlSimpleReaderPrivate::Res Res;
typedef CkuvXmlSimpleReaderPrivate::Cur Cur;

static inline bool isWs(char16_t ch)
{
    return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
}

// The character at i, or 0 behind the end of the text (0 is in no class).
static inline char16_t chAt(const Cur &c, size_t i)
{
    return i < c.n ? c.s[i] : char16_t(0);
}

static inline bool oneOf(char16_t ch, const char *set)
{
    return ch != 0 && ch < 128 && std::strchr(set, char(ch)) != nullptr;
}

// Past the white space at i; white space the data ends in is left alone
// by the next trials while only white space comes.
size_t CkuvXmlSimpleReaderPrivate::skipWs(const Cur &c, size_t i)
{
    while (i < c.n && isWs(c.s[i]))
        ++i;
    if (i >= c.n)
        dataEndsIn(c, QuietSpace);
    return i;
}

static bool at(const Cur &c, size_t i, const char *lit)
{
    for (size_t k = 0; lit[k]; ++k)
        if (i + k >= c.n || c.s[i + k] != char16_t(lit[k]))
            return false;
    return true;
}

static CkuvString text(const Cur &c, size_t from, size_t to)
{
    return CkuvString(reinterpret_cast<const CkuvChar *>(c.s + from), int(to - from));
}

// Finds the '>' that closes "<!DOCTYPE ...", past quoted literals and the
// internal subset with its comments and processing instructions. The scan is
// a small state machine, so that it goes on where it stopped when the
// declaration comes in pieces.
Res CkuvXmlSimpleReaderPrivate::findDoctypeEnd(const Cur &c, size_t &end)
{
    enum { Outside, Quoted, Subset, SubsetQuoted, Comment, Instruction };
    const long long startOff = offOf(c, c.p);
    size_t i = c.p + 2;
    int state = Outside;
    char16_t quote = 0;
    // A trial leaves the hint to the reading before it, which scanned all
    // that has come, and keeps its own for a comment or instruction inside.
    const auto suspend = [&](size_t at, char16_t kept) { return probing ? RMore : suspendScan(c, startOff, at, kept); };
    char16_t kept = 0;
    if (resumeScan(c, startOff, i, &kept) != i) {
        i = resumeScan(c, startOff, i);
        state = kept >> 8;
        quote = char16_t(kept & 0xFF);
    }
    for (; i < c.n; ++i) {
        const char16_t ch = c.s[i];
        switch (state) {
        case Outside:
        case Subset:
            if (ch == '"' || ch == '\'') {
                quote = ch;
                state = state == Outside ? Quoted : SubsetQuoted;
            } else if (state == Subset && ch == '<') {
                if (i + 3 >= c.n)
                    return suspend(i, char16_t(state << 8));
                if (c.s[i + 1] == '!' && c.s[i + 2] == '-' && c.s[i + 3] == '-') {
                    state = Comment;
                    i += 3;
                } else if (c.s[i + 1] == '?') {
                    state = Instruction;
                    ++i;
                }
            } else if (ch == '[') {
                state = Subset;
            } else if (ch == ']') {
                state = Outside;
            } else if (ch == '>' && state == Outside) {
                end = i;
                return ROk;
            }
            break;
        case Quoted:
        case SubsetQuoted:
            if (ch == quote)
                state = state == Quoted ? Outside : Subset;
            break;
        case Comment:
            if (ch == '-') {
                if (i + 2 >= c.n)
                    return suspend(i, char16_t(state << 8));
                if (c.s[i + 1] == '-' && c.s[i + 2] == '>') {
                    state = Subset;
                    i += 2;
                }
            }
            break;
        case Instruction:
            if (ch == '?') {
                if (i + 1 >= c.n)
                    return suspend(i, char16_t(state << 8));
                if (c.s[i + 1] == '>') {
                    state = Subset;
                    ++i;
                }
            }
            break;
        }
    }
    return suspend(i, char16_t((state << 8) | (quote & 0xFF)));
}

Res CkuvXmlSimpleReaderPrivate::doctypeDecl(Cur &c)
{
    size_t end = 0;
    if (!at(c, c.p, "<!DOCTYPE")) {
        size_t k = c.p;
        const char *lit = "<!DOCTYPE";
        while (k < c.n && *lit && c.s[k] == char16_t(*lit)) {
            ++k;
            ++lit;
        }
        if (k >= c.n)
            return RMore;
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
    }
    // What can be judged before the end is known is judged at once.
    size_t k = c.p + 9;
    if (k < c.n) {
        if (!isWs(c.s[k]))
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, k);
        k = skipWs(c, k);
        if (k < c.n && oneOf(c.s[k], "[]%>"))
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, k);
        if (k < c.n && kuvXmlNameClass(c.s[k]) != 0)
            return fail(XMLERR_LETTEREXPECTED, c, k);
    }
    Res r = findDoctypeEnd(c, end);
    // A declaration the document's end cuts off is read as far as it goes.
    const bool cut = r == RMore && cutByEnd(c);
    if (!cut && r != ROk)
        return r;
    // The text of a parameter entity, read in place of its reference, may
    // open a literal, comment or instruction that the input after the
    // reference closes, which the scan for the end cannot see: a trial read
    // then tells whether the declaration has come whole.
    if (!cut && !dataEnded() && std::find(c.s + c.p, c.s + end, char16_t('%')) != c.s + end) {
        trialDoctypeDone = false;
        const bool shows = trialShowsError(c.p);
        if (!error.isNull())
            return RErr; // reported while the trial asked for it
        if (!trialDoctypeDone) {
            if (!shows)
                return RMore;
            endedHere = true; // read as far as it goes, up to that error
            r = doctypeBody(c);
            endedHere = false;
            return r;
        }
    }
    return doctypeBody(c);
}

// The declaration from "<!DOCTYPE", read as far as its text goes.
Res CkuvXmlSimpleReaderPrivate::doctypeBody(Cur &c)
{
    Cur t = part(c, c.n, c.p, true);
    TextCarry carry;
    size_t i = c.p + 9;
    bool marked = false;
    bool inSubset = resumeReported(c, i, carry);
    if (!inSubset) {
        startDTDwasReported = false;
        inSubset = resumeDoctype(c, i, carry, marked);
    }
    if (!inSubset) {
        publicId.clear();
        systemId.clear();
        if (i >= t.n || !isWs(c.s[i]))
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        i = skipWs(t, i);
        if (oneOf(chAt(t, i), "[]%>"))
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        size_t nameStart = i;
        if (scanName(t, i, true) != ROk)
            return RErr;
        doctype = text(t, nameStart, i);
        bool sawWs = i < t.n && isWs(c.s[i]);
        i = skipWs(t, i);
        if (chAt(t, i) == 'P' || chAt(t, i) == 'S') {
            if (!sawWs)
                return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
            if (externalId(t, i, false) != ROk)
                return RErr;
            i = skipWs(t, i);
        }
        if (chAt(t, i) == '[') {
            ++i;
            // Reported at what follows the white space after '['.
            size_t at = i;
            while (at < t.n && isWs(t.s[at]))
                ++at;
            setPos(c, at);
            if (lexicalHnd && !startDTDwasReported) {
                startDTDwasReported = true;
                if (!lexicalHnd->startDTD(doctype, publicId, systemId))
                    return refused(lexicalHnd->errorString(), c, at);
            }
            inSubset = true;
        }
    }
    if (inSubset) {
        t.p = i;
        subsetMarks = marked;
        otherSubset = probing && !marked;
        const Res r = internalSubset(t, true, carry);
        subsetMarks = false;
        otherSubset = false;
        if (r != ROk)
            return RErr;
        i = t.p + 1; // past ']'
        i = skipWs(t, i);
    }
    if (chAt(t, i) != '>')
        return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
    const size_t end = i;
    setPos(c, end);
    if (lexicalHnd) {
        if (!startDTDwasReported) {
            startDTDwasReported = true;
            if (!lexicalHnd->startDTD(doctype, publicId, systemId))
                return refused(lexicalHnd->errorString(), c, end);
        }
        if (!lexicalHnd->endDTD())
            return refused(lexicalHnd->errorString(), c, end);
    }
    c.p = end + 1;
    trialDoctypeDone = probing;
    if (!probing) {
        doctypeMark = DoctypeMark(); // read: its trials are over
        reportedMark = ReportedMark();
        skippedHeard.clear();
    }
    return ROk;
}

// The reporting read of a document type goes on where one stopped before
// its end had come.
bool CkuvXmlSimpleReaderPrivate::resumeReported(const Cur &c, size_t &i, TextCarry &carry)
{
    if (probing || c.entity || c.split || reportedMark.start != offOf(c, c.p) || reportedMark.at < base)
        return false;
    takePlace(reportedMark, i, carry);
    return true;
}

void CkuvXmlSimpleReaderPrivate::keepPlace(SubsetPlace &m, const Cur &c, const TextCarry &carry) const
{
    m.at = offOf(c, c.p);
    m.carry = carry.text;
    m.carryRef = carry.ref;
    m.expandedUnits = expandedUnits;
    m.expansions = expansions;
    m.doctype = doctype;
    m.publicId = publicId;
    m.systemId = systemId;
}

void CkuvXmlSimpleReaderPrivate::takePlace(const SubsetPlace &m, size_t &i, TextCarry &carry)
{
    i = size_t(m.at - base);
    carry.text = m.carry;
    carry.ref = m.carryRef;
    expandedUnits = m.expandedUnits;
    expansions = m.expansions;
    doctype = m.doctype;
    publicId = m.publicId;
    systemId = m.systemId;
}

// Reports the document type a trial is reading, which has not come whole,
// up to stop, a place between two items of its subset that the trial
// reached: false when that reading fails (its error reported).
bool CkuvXmlSimpleReaderPrivate::reportDoctypeUpTo(long long stop)
{
    const long long start = doctypeMark.start;
    Cur c{buf.data(), buf.size(), size_t(start - base), false, 0, false};
    reportStop = stop;
    reportPaused = false;
    const Res r = doctypeBody(c);
    reportStop = -1;
    if (reportPaused) {
        reportPaused = false;
        reportedMark.start = start;
        return true;
    }
    // Only an error keeps it from the stop, which stands inside the subset.
    if (r == ROk || error.isNull())
        reportParseError(CkuvString(XMLERR_ERRORPARSINGDOCTYPE));
    return false;
}

// In a trial of a subset, at a reference whose answer the resolver has not
// given yet: whether the resolver may be asked now. If not, the trial
// stops, asking for the reporting to go on when it can.
bool CkuvXmlSimpleReaderPrivate::mayResolveInTrial()
{
    if (!probing)
        return true;
    // A second document type in a trial is read after the first has been.
    if (otherSubset) {
        trialStopped = true;
        return false;
    }
    if (!subsetMarks)
        return true;
    const bool reported = reportedMark.start == doctypeMark.start;
    const long long stop = subsetRefEnd >= 0 ? subsetRefEnd : doctypeMark.at;
    // In a declaration whose items before are reported, only skipped
    // entities and the resolver's questions come before the reference, and
    // the trial has reported them.
    if (reported && stop <= reportedMark.at)
        return true;
    trialWantsReport = stop;
    trialStopped = true;
    return false;
}

// A parameter entity without text: skippedEntity("%name") to the content
// handler. A trial of a declaration reports it when all before the
// declaration has been reported, so that the resolver may be asked after it
// in the trial; the reading that follows takes the handler's answer.
Res CkuvXmlSimpleReaderPrivate::skippedParameter(const CkuvString &name, const Cur &c, size_t i)
{
    const std::pair<long long, size_t> key = eventKey(c, i);
    CkuvXmlContentHandler *handler = contentHnd;
    if (probing) {
        // Not in a reference of the subset: the declarations of its text
        // are reported when it is.
        const bool reported = subsetMarks && reportedMark.start == doctypeMark.start
                              && reportedMark.at == doctypeMark.at && subsetRefEnd < 0;
        handler = reported ? trialContent : nullptr;
    }
    auto heard = skippedHeard.find(key);
    if (heard == skippedHeard.end()) {
        if (!handler)
            return ROk;
        setPos(c, i);
        Heard answer;
        answer.accepted = handler->skippedEntity(CkuvString("%") + name);
        if (!answer.accepted)
            answer.refusal = handler->errorString();
        if (!probing)
            return answer.accepted ? ROk : refused(answer.refusal, c, i);
        heard = skippedHeard.insert_or_assign(key, std::move(answer)).first;
    }
    return heard->second.accepted ? ROk : refused(heard->second.refusal, c, i);
}

void CkuvXmlSimpleReaderPrivate::swapDoctypeTables()
{
    entities.swap(doctypeMark.entities);
    parameterEntities.swap(doctypeMark.parameterEntities);
    externEntities.swap(doctypeMark.externEntities);
    externParameterEntities.swap(doctypeMark.externParameterEntities);
}

// In a trial: the tables of the declarations read so far take the place of
// the reader's (marked), and when an earlier trial reached the internal
// subset, the reading goes on at its last mark (i there, carry what was
// carried there): true then. The declarations before the mark are not read
// again.
bool CkuvXmlSimpleReaderPrivate::resumeDoctype(const Cur &c, size_t &i, TextCarry &carry, bool &marked)
{
    // One document type a trial: a second one in it reads on with the first's tables.
    if (!probing || markDoctype || c.entity || c.split)
        return false;
    const long long start = offOf(c, c.p);
    if (doctypeMark.start != start) {
        doctypeMark = DoctypeMark();
        doctypeMark.start = start;
        doctypeMark.entities = entities;
        doctypeMark.parameterEntities = parameterEntities;
        doctypeMark.externEntities = externEntities;
        doctypeMark.externParameterEntities = externParameterEntities;
    }
    swapDoctypeTables();
    markDoctype = true;
    marked = true;
    if (doctypeMark.at < base)
        return false;
    takePlace(doctypeMark, i, carry);
    return true;
}

// Between two items of the subset a trial marks where it is; the names it
// declared before are the mark's.
void CkuvXmlSimpleReaderPrivate::markSubset(const Cur &c, const TextCarry &carry)
{
    if (!subsetMarks)
        return;
    subsetRefEnd = -1;
    keepPlace(doctypeMark, c, carry);
    declaredInTrial.clear();
}

// After a declaration's keyword: white space, then a name into name.
Res CkuvXmlSimpleReaderPrivate::declName(const Cur &c, size_t &j, const char *error, CkuvString &name)
{
    if (j >= c.n || !isWs(c.s[j]))
        return fail(error, c, j);
    j = skipWs(c, j);
    size_t nameStart = j;
    if (scanName(c, j, true) != ROk)
        return RErr;
    name = text(c, nameStart, j);
    return ROk;
}

// A quoted literal without references, into out.
Res CkuvXmlSimpleReaderPrivate::quoted(const Cur &c, size_t &i, CkuvString &out, const char *error)
{
    if (i >= c.n || (c.s[i] != '"' && c.s[i] != '\''))
        return fail(error, c, i);
    char16_t q = c.s[i];
    size_t j = i + 1;
    while (j < c.n && c.s[j] != q)
        ++j;
    if (j >= c.n) {
        dataEndsIn(c, QuietLiteral, q);
        return fail(error, c, j);
    }
    out = text(c, i + 1, j);
    i = j + 1;
    return ROk;
}

// The keyword lit at i, i moved past it; the first character that differs
// is refused.
Res CkuvXmlSimpleReaderPrivate::keyword(const Cur &c, size_t &i, const char *lit)
{
    for (; *lit; ++lit, ++i)
        if (i >= c.n || c.s[i] != char16_t(*lit))
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    return ROk;
}

// White space must stand at j (error otherwise); j is moved behind it.
Res CkuvXmlSimpleReaderPrivate::spaceAfter(const Cur &c, size_t &j, const char *error)
{
    if (!isWs(chAt(c, j)))
        return fail(error, c, j);
    j = skipWs(c, j);
    return ROk;
}

// A keyword whose first letter must stand at j (a letter is expected
// otherwise), then white space; j is moved behind both.
Res CkuvXmlSimpleReaderPrivate::keywordAndWs(const Cur &c, size_t &j, const char *lit)
{
    if (chAt(c, j) != char16_t(lit[0]))
        return fail(XMLERR_LETTEREXPECTED, c, j);
    if (keyword(c, j, lit) != ROk)
        return RErr;
    return spaceAfter(c, j, XMLERR_LETTEREXPECTED);
}

Res CkuvXmlSimpleReaderPrivate::externalId(Cur &c, size_t &i, bool allowPublicOnly)
{
    publicId.clear();
    systemId.clear();
    const bool isPublic = chAt(c, i) == 'P';
    if (chAt(c, i) != 'S' && !isPublic)
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    if (keyword(c, i, isPublic ? "PUBLIC" : "SYSTEM") != ROk)
        return RErr;
    if (!isWs(chAt(c, i)))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    i = skipWs(c, i);
    if (isPublic) {
        // A public literal holds neither kind of quote.
        const char16_t q = chAt(c, i);
        if (q != '"' && q != '\'')
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
        size_t j = i + 1;
        for (; chAt(c, j) != q; ++j) {
            if (j >= c.n)
                dataEndsIn(c, QuietLiteral);
            if (j >= c.n || c.s[j] == '"' || c.s[j] == '\'')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
        }
        const CkuvString pub = text(c, i + 1, j);
        i = j + 1;
        const size_t k = skipWs(c, i);
        if (k > i && (chAt(c, k) == '"' || chAt(c, k) == '\'')) {
            publicId = pub;
            i = k;
        } else if (allowPublicOnly) {
            publicId = pub;
            i = k;
            return ROk;
        } else {
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
        }
    }
    return quoted(c, i, systemId, XMLERR_UNEXPECTEDCHARACTER);
}

bool CkuvXmlSimpleReaderPrivate::entityExists(const CkuvString &name) const
{
    return entities.count(name) || parameterEntities.count(name) || externEntities.count(name)
           || externParameterEntities.count(name);
}

// At '%': "%name;" with the name into name, i past the ';'.
Res CkuvXmlSimpleReaderPrivate::peReference(const Cur &c, size_t &i, CkuvString &name)
{
    size_t j = i + 1;
    size_t nameStart = j;
    if (scanName(c, j, true) != ROk)
        return RErr;
    if (j >= c.n || c.s[j] != ';')
        return fail(XMLERR_LETTEREXPECTED, c, j);
    name = text(c, nameStart, j);
    i = j + 1;
    return ROk;
}

// Fed a character at a time from its '<': true at the character that ends
// the declaration, comment or instruction.
bool CkuvXmlSimpleReaderPrivate::DeclEndScan::feed(char16_t ch)
{
    if (!begun) {
        begun = true; // the '<'
        return false;
    }
    if (kind == Open || kind == Bang || kind == BangDash) {
        const Kind next = kind == Open ? (ch == '?' ? Instruction : ch == '!' ? Bang : Decl)
                                       : ch == '-' ? (kind == Bang ? BangDash : Comment)
                                                   : Decl;
        const bool decided = next == Decl;
        kind = next;
        if (!decided)
            return false;
    }
    switch (kind) {
    case Decl:
        return kuvXmlTagEndsAt(quote, ch);
    case Comment:
        if (ch == '>' && dashes >= 2)
            return true;
        dashes = ch == '-' ? dashes + 1 : 0;
        return false;
    case Instruction: {
        const bool end = question && ch == '>';
        question = ch == '?';
        return end;
    }
    default:
        return false;
    }
}

// A trial's declaration carried on from a parameter entity's text at the top
// of the subset, joined with the text after the reference up to its end (or
// the end of the data): the joined text and the scan for its end are kept
// across trials and only lengthened while the declaration is the same.
Cur CkuvXmlSimpleReaderPrivate::joinDeclForTrial(const Cur &c, TextCarry &carry, size_t &end)
{
    SubsetJoin &k = subsetJoin;
    const long long from = offOf(c, c.p);
    const long long last = offOf(c, c.n);
    if (k.join.from != from || k.join.ref != carry.ref || k.join.upTo > last || k.join.carry != carry.text) {
        k.join = TrialJoin{carry.text, carry.text, carry.ref, from, from};
        k.scan = DeclEndScan();
        for (char16_t ch : carry.text)
            k.scan.feed(ch);
        k.end = -1;
    }
    k.join.text.append(c.s + (k.join.upTo - base), size_t(last - k.join.upTo));
    size_t i = size_t(k.join.upTo - base);
    k.join.upTo = last;
    if (k.end < 0) {
        while (i < c.n && !k.scan.feed(c.s[i]))
            ++i;
        if (i < c.n)
            k.end = offOf(c, i);
    }
    end = k.end < 0 ? c.n : size_t(k.end - base);
    const size_t split = carry.text.size();
    Cur t = part(c, split + std::min(end + 1, c.n) - c.p, 0, c.whole);
    t.s = k.join.text.data();
    t.split = split;
    t.splitRef = carry.ref;
    t.shift = c.shift + static_cast<long long>(c.p) - static_cast<long long>(split);
    carry.text.clear();
    return t;
}

// Declarations and parameter-entity references up to ']' (top level) or to
// the end of a parameter entity's text. The text of a parameter entity is
// read in place of its reference: a declaration it leaves unfinished is
// handed back in carry and goes on in the text after the reference.
Res CkuvXmlSimpleReaderPrivate::internalSubset(Cur &c, bool topLevel, TextCarry &carry)
{
    std::u16string joined;
    for (;;) {
        if (topLevel) {
            keyOff = -1; // each item counts its events from its start
            markSubset(c, carry);
            if (reportStop >= 0 && !probing && offOf(c, c.p) >= reportStop) {
                keepPlace(reportedMark, c, carry);
                reportPaused = true;
                return RErr;
            }
        }
        if (!carry.text.empty()) {
            const size_t split = carry.text.size();
            // A trial at the top level goes on with what the one before joined.
            const bool kept = topLevel && probing && !c.entity && c.split == 0 && c.s == buf.data();
            Cur t;
            if (kept) {
                size_t end = 0;
                t = joinDeclForTrial(c, carry, end);
            } else {
                DeclEndScan scan;
                for (char16_t ch : carry.text)
                    scan.feed(ch);
                size_t end = c.p;
                while (end < c.n && !scan.feed(c.s[end]))
                    ++end;
                if (end >= c.n && !topLevel) {
                    carry.text.append(c.s + c.p, c.n - c.p);
                    c.p = c.n;
                    return ROk;
                }
                t = joinCarry(c, carry, joined, std::min(end + 1, c.n));
            }
            size_t k = 0;
            if (markupDecl(t, k) != ROk)
                return RErr;
            if (k < split) {
                carry.text.assign(t.s + k, split - k);
                carry.ref = t.splitRef;
            } else {
                c.p += k - split;
            }
            continue;
        }
        size_t i = skipWs(c, c.p);
        c.p = i;
        if (i >= c.n) {
            if (topLevel)
                return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
            return ROk;
        }
        char16_t ch = c.s[i];
        if (ch == ']') {
            if (topLevel)
                return ROk;
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        }
        if (ch == '%') {
            if (peInSubset(c, i, carry) != ROk)
                return RErr;
            c.p = i;
            continue;
        }
        // Anything else begins a declaration, which '<' must open.
        if (oneOf(ch, "DPS[>"))
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        if (ch != '<')
            return fail(XMLERR_LETTEREXPECTED, c, i);
        if (!topLevel) {
            DeclEndScan scan;
            size_t end = i;
            while (end < c.n && !scan.feed(c.s[end]))
                ++end;
            if (end >= c.n) {
                carry.text.assign(c.s + i, c.n - i);
                carry.ref = offOf(c, i);
                c.p = c.n;
                return ROk;
            }
        }
        if (markupDecl(c, i) != ROk)
            return RErr;
        c.p = i;
    }
}

// The text of parameter entity name: an internal one's value, or what the
// resolver gives for an external one; found is false when there is none.
Res CkuvXmlSimpleReaderPrivate::parameterEntityText(const CkuvString &name, const Cur &c, size_t at, bool &found,
                                                    CkuvString &text)
{
    found = false;
    auto it = parameterEntities.find(name);
    if (it != parameterEntities.end()) {
        text = it->second;
        found = true;
        return ROk;
    }
    auto ext = externParameterEntities.find(name);
    if (ext == externParameterEntities.end())
        return ROk;
    return resolveExternal(ext->second.publicId, ext->second.systemId, found, text, c, at);
}

// At '%' in the internal subset: the reference, i moved past it, and the
// entity's text read with a space on either side.
Res CkuvXmlSimpleReaderPrivate::peInSubset(Cur &c, size_t &i, TextCarry &carry)
{
    CkuvString name;
    if (peReference(c, i, name) != ROk)
        return RErr;
    if (probing && !c.entity && c.split == 0)
        subsetRefEnd = offOf(c, i);
    const size_t semi = i - 1; // text read from the entity stands here
    CkuvString replacement;
    bool found = false;
    if (parameterEntityText(name, c, semi, found, replacement) != ROk)
        return RErr;
    if (!found)
        return skippedParameter(name, c, semi);
    if (enterEntity(CkuvString("%") + name, size_t(replacement.size()), c, semi) != ROk)
        return RErr;
    CkuvString padded = CkuvString(" ") + replacement + CkuvString(" ");
    Cur e{reinterpret_cast<const char16_t *>(padded.unicode()), size_t(padded.size()), 0, true, offOf(c, semi), true};
    if (internalSubset(e, false, carry) != ROk)
        return RErr;
    leaveEntity();
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::markupDecl(Cur &c, size_t &i)
{
    if (chAt(c, i + 1) == '?') {
        CkuvString target, data;
        bool wasDecl = false;
        Res r = pi(c, i, false, target, data, wasDecl);
        if (r != ROk)
            return r == RMore ? fail(XMLERR_UNEXPECTEDCHARACTER, c, c.n) : r;
        setPos(c, i);
        if (contentHnd && !contentHnd->processingInstruction(target, data))
            return refused(contentHnd->errorString(), c, i);
        return ROk;
    }
    if (chAt(c, i + 1) != '!')
        return fail(XMLERR_LETTEREXPECTED, c, i + 1);
    switch (chAt(c, i + 2)) {
    case '-': {
        CkuvString textOut;
        Res r = comment(c, i, textOut);
        if (r != ROk)
            return r == RMore ? fail("CkuvXml: error occurred while parsing comment\n", c, c.n) : r;
        setPos(c, i);
        if (lexicalHnd && !lexicalHnd->comment(textOut))
            return refused(lexicalHnd->errorString(), c, i);
        return ROk;
    }
    case 'A':
        return attlistDecl(c, i);
    case 'N':
        return notationDecl(c, i);
    case 'E':
        if (chAt(c, i + 3) == 'L')
            return elementDecl(c, i);
        if (chAt(c, i + 3) == 'N')
            return entityDecl(c, i);
        return fail(XMLERR_LETTEREXPECTED, c, i + 3);
    default:
        return fail(XMLERR_LETTEREXPECTED, c, i + 2);
    }
}

// A choice or sequence of content particles, from behind its '(' up to and
// past its ')'. Groups nest by recursion, bounded so that a hostile model
// cannot exhaust the stack.
Res CkuvXmlSimpleReaderPrivate::choiceSeq(const Cur &c, size_t &j, int depth)
{
    for (;;) {
        // A particle: a nested group or a name.
        if (chAt(c, j) == '(') {
            j = skipWs(c, j + 1);
            if (j >= c.n || oneOf(c.s[j], ")?*+|,") || depth >= MaxContentGroupDepth)
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
            if (choiceSeq(c, j, depth + 1) != ROk)
                return RErr;
        } else {
            if (j >= c.n || isWs(c.s[j]) || oneOf(c.s[j], ")?*+|,"))
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
            if (scanName(c, j, true) != ROk)
                return RErr;
        }
        // Its occurrence mark, then a separator or the end of the group.
        if (isWs(chAt(c, j)) || oneOf(chAt(c, j), "?*+"))
            j = skipWs(c, j + 1);
        if (chAt(c, j) == ')') {
            ++j;
            return ROk;
        }
        if (!oneOf(chAt(c, j), "|,"))
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
        j = skipWs(c, j + 1);
    }
}

bool CkuvXmlSimpleReaderPrivate::ModelScan::feed(char16_t ch)
{
    const bool ws = isWs(ch);
    switch (phase) {
    case Expect:
        if (ch == '(') {
            if (depth >= MaxContentGroupDepth)
                return false;
            ++depth;
        } else if (!ws) {
            if (kuvXmlNameClass(ch) != 0)
                return false;
            phase = InName;
        }
        return true;
    case InName:
        if (kuvXmlNameClass(ch) != 2)
            return true;
        phase = After;
        return feed(ch);
    case After:
    case Marked:
        if (ch == ')') {
            // The outermost group's end is left to the reading.
            if (depth == 0)
                return false;
            --depth;
            phase = After;
        } else if (ch == '|' || ch == ',') {
            phase = Expect;
        } else if (ws || (phase == After && oneOf(ch, "?*+"))) {
            phase = Marked;
        } else {
            return false;
        }
        return true;
    case MixedAfter:
        if (ch == '|')
            phase = MixedExpect;
        return ws || ch == '|';
    case MixedExpect:
        if (ws)
            return true;
        phase = MixedName;
        return kuvXmlNameClass(ch) == 0;
    case MixedName:
        if (kuvXmlNameClass(ch) != 2)
            return true;
        phase = MixedAfter;
        return feed(ch);
    }
    return false;
}

// A trial read of the content model from `from` (its first particle, or
// "#PCDATA") stopped at the end of the data: if nothing in it can show an
// error, the trial is not repeated while the model stays open.
void CkuvXmlSimpleReaderPrivate::modelEndsInData(const Cur &c, size_t from, bool mixed)
{
    if (!probing || c.entity || offOf(c, c.n) != base + static_cast<long long>(buf.size()))
        return;
    ModelScan m;
    size_t k = from;
    if (mixed) {
        if (!at(c, k, "#PCDATA"))
            return;
        k += 7;
        m.phase = ModelScan::MixedAfter;
    }
    for (; k < c.n; ++k)
        if (!m.feed(c.s[k]))
            return;
    // It takes the place of the name or white space inside it.
    tailKind = QuietModel;
    tailModel = m;
    tailAt = -1;
}

Res CkuvXmlSimpleReaderPrivate::elementDecl(Cur &c, size_t &i)
{
    size_t j = i;
    if (keyword(c, j, "<!ELEMENT") != ROk)
        return RErr;
    if (spaceAfter(c, j, XMLERR_UNEXPECTEDCHARACTER) != ROk)
        return RErr;
    if (oneOf(chAt(c, j), ">|()#?*+"))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    if (scanName(c, j, true) != ROk)
        return RErr;
    if (spaceAfter(c, j, XMLERR_UNEXPECTEDCHARACTER) != ROk)
        return RErr;
    // After the model: white space or a mark that is consumed before '>'.
    bool markAllowed = false;
    if (chAt(c, j) == 'A' || chAt(c, j) == 'E') {
        if (keyword(c, j, chAt(c, j) == 'A' ? "ANY" : "EMPTY") != ROk)
            return RErr;
    } else if (chAt(c, j) != '(') {
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    } else if (chAt(c, j = skipWs(c, j + 1)) == '#') {
        const size_t model = j;
        if (keyword(c, j, "#PCDATA") != ROk)
            return RErr;
        j = skipWs(c, j);
        if (chAt(c, j) == ')') {
            // "(#PCDATA)" may be followed by '*'.
            ++j;
            if (chAt(c, j) == '*')
                ++j;
        } else {
            // Mixed content with names ends in ")*".
            while (chAt(c, j) == '|') {
                j = skipWs(c, j + 1);
                if (j >= c.n || isWs(c.s[j]) || oneOf(c.s[j], ">|()#?*+")) {
                    modelEndsInData(c, model, true);
                    return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
                }
                if (scanName(c, j, true) != ROk) {
                    modelEndsInData(c, model, true);
                    return RErr;
                }
                j = skipWs(c, j);
            }
            if (j >= c.n)
                modelEndsInData(c, model, true);
            if (chAt(c, j) != ')')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
            if (chAt(c, ++j) != '*')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
            ++j;
        }
    } else {
        if (j >= c.n || oneOf(c.s[j], ">|?*+"))
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
        const size_t model = j;
        if (choiceSeq(c, j, 0) != ROk) {
            modelEndsInData(c, model, false);
            return RErr;
        }
        markAllowed = true;
    }
    if (markAllowed && oneOf(chAt(c, j), "?*+"))
        ++j;
    j = skipWs(c, j);
    if (chAt(c, j) != '>')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    i = j + 1;
    return ROk;
}

// At '(': names, or name tokens, separated by '|', up to and past ')'.
Res CkuvXmlSimpleReaderPrivate::tokenList(const Cur &c, size_t &j, bool tokens)
{
    // A trial goes on from the last separator the one before reached.
    const bool marking = markable(c);
    const size_t open = j;
    if (marking)
        resumeMark(listMark, c, open, j);
    for (;;) {
        if (marking)
            setMark(listMark, c, open, j);
        j = skipWs(c, j + 1);
        if (!tokens) {
            if (scanName(c, j, true) != ROk)
                return RErr;
        } else {
            if (j >= c.n || kuvXmlNameClass(c.s[j]) == 2)
                return fail(XMLERR_LETTEREXPECTED, c, j);
            while (j < c.n && kuvXmlNameClass(c.s[j]) != 2)
                ++j;
            if (j >= c.n)
                dataEndsIn(c, QuietName);
        }
        j = skipWs(c, j);
        if (chAt(c, j) == ')') {
            ++j;
            return ROk;
        }
        if (chAt(c, j) != '|')
            return fail(XMLERR_LETTEREXPECTED, c, j);
    }
}

// An attribute type; the type read is not kept.
Res CkuvXmlSimpleReaderPrivate::attType(const Cur &c, size_t &j)
{
    switch (chAt(c, j)) {
    case '(':
        return tokenList(c, j, true); // an enumeration
    case 'C':
        return keyword(c, j, "CDATA");
    case 'I':
        if (keyword(c, j, "ID") != ROk)
            return RErr;
        if (chAt(c, j) != 'R')
            return ROk;
        if (keyword(c, j, "REF") != ROk)
            return RErr;
        if (chAt(c, j) == 'S')
            ++j;
        return ROk;
    case 'E':
        if (keyword(c, j, "ENTIT") != ROk)
            return RErr;
        if (chAt(c, j) == 'Y') {
            ++j;
            return ROk;
        }
        if (chAt(c, j) == 'I')
            return keyword(c, j, "IES");
        return fail(XMLERR_LETTEREXPECTED, c, j);
    case 'N':
        ++j;
        if (chAt(c, j) == 'M') {
            if (keyword(c, j, "MTOKEN") != ROk)
                return RErr;
            if (chAt(c, j) == 'S')
                ++j;
            return ROk;
        }
        if (keywordAndWs(c, j, "OTATION") != ROk)
            return RErr;
        if (chAt(c, j) != '(')
            return fail(XMLERR_LETTEREXPECTED, c, j);
        return tokenList(c, j, false); // notation names
    default:
        return fail(XMLERR_LETTEREXPECTED, c, j);
    }
}

// A trial goes on from its mark: before a definition (stage 0), at its type
// (1) or at its default (2). What it reads is not reported, so the names
// that a trial from a mark lacks are never needed.
Res CkuvXmlSimpleReaderPrivate::attlistDecl(Cur &c, size_t &i)
{
    size_t j = i;
    CkuvString element;
    const bool marking = markable(c);
    int stage = 0;
    if (marking && resumeMark(attlistMark, c, i, j)) {
        stage = attlistMark.stage;
    } else {
        if (keyword(c, j, "<!ATTLIST") != ROk)
            return RErr;
        if (declName(c, j, XMLERR_LETTEREXPECTED, element) != ROk)
            return RErr;
        if (marking)
            attlistMark = TrialMark();
    }
    for (;; stage = 0) {
        CkuvString attribute;
        if (stage == 0) {
            if (marking)
                setMark(attlistMark, c, i, j, 0);
            j = skipWs(c, j);
            if (chAt(c, j) == '>') {
                i = j + 1;
                return ROk;
            }
            size_t nameStart = j;
            if (scanName(c, j, true) != ROk)
                return RErr;
            attribute = text(c, nameStart, j);
            if (spaceAfter(c, j, XMLERR_LETTEREXPECTED) != ROk)
                return RErr;
            stage = 1;
        }
        if (stage == 1) {
            if (marking)
                setMark(attlistMark, c, i, j, 1);
            if (attType(c, j) != ROk)
                return RErr;
            if (!isWs(chAt(c, j)))
                return fail(XMLERR_LETTEREXPECTED, c, j);
        }
        if (marking)
            setMark(attlistMark, c, i, j, 2);
        // The default: a keyword, a value, or #FIXED and what follows it.
        for (;;) {
            j = skipWs(c, j);
            if (chAt(c, j) != '#') {
                CkuvString value;
                Res r = attValue(c, j, value);
                if (r != ROk)
                    return r == RErr ? r : fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
                break;
            }
            ++j;
            const char16_t k = chAt(c, j);
            if (k != 'R' && k != 'I' && k != 'F')
                return fail(XMLERR_LETTEREXPECTED, c, j);
            if (keyword(c, j, k == 'R' ? "REQUIRED" : k == 'I' ? "IMPLIED" : "FIXED") != ROk)
                return RErr;
            if (k != 'F')
                break;
            if (!isWs(chAt(c, j)))
                return fail(XMLERR_LETTEREXPECTED, c, j);
        }
        if (!isWs(chAt(c, j)) && chAt(c, j) != '>')
            return fail(XMLERR_LETTEREXPECTED, c, j);
        setPos(c, j);
        if (declHnd
            && !declHnd->attributeDecl(element, attribute, CkuvString(""), CkuvString(""), CkuvString("")))
            return refused(declHnd->errorString(), c, j);
    }
}

// Replacement text of an entity value: character references replaced,
// parameter-entity references expanded in place, general references kept as
// text.
Res CkuvXmlSimpleReaderPrivate::entityValueText(Cur &v, CkuvString &out, TextCarry &carry, bool runsOn)
{
    return literalText(v, out, carry, runsOn, &CkuvXmlSimpleReaderPrivate::entityValueReference, "&%");
}

// At '&' or '%' in an entity value: the reference, j moved past it.
Res CkuvXmlSimpleReaderPrivate::entityValueReference(const Cur &v, size_t &j, CkuvString &out, TextCarry &carry)
{
    if (v.s[j] == '&') {
        bool isChar = false;
        char32_t code = 0;
        CkuvString name;
        const size_t from = j;
        if (readReference(v, j, isChar, code, name) != ROk)
            return RErr;
        if (!isChar)
            out.append(reinterpret_cast<const CkuvChar *>(v.s + from), int(j - from));
        else if (!appendCodePoint(out, code))
            return fail(XMLERR_ERRORPARSINGREFERENCE, v, j - 1);
        return ROk;
    }
    CkuvString name;
    if (peReference(v, j, name) != ROk)
        return RErr;
    CkuvString value;
    bool found = false;
    if (parameterEntityText(name, v, j - 1, found, value) != ROk)
        return RErr;
    if (!found)
        return skippedParameter(name, v, j - 1);
    // Read in a literal, its quotes cannot end the value.
    value.replace(CkuvChar('"'), CkuvString("&quot;"));
    value.replace(CkuvChar('\''), CkuvString("&apos;"));
    if (enterEntity(CkuvString("%") + name, size_t(value.size()), v, j - 1) != ROk)
        return RErr;
    Cur e{reinterpret_cast<const char16_t *>(value.unicode()), size_t(value.size()), 0, true, offOf(v, j - 1), true};
    if (entityValueText(e, out, carry, true) != ROk)
        return RErr;
    leaveEntity();
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::entityValue(const Cur &c, size_t &i, CkuvString &out)
{
    const char16_t q = chAt(c, i);
    if (q != '"' && q != '\'')
        return fail(XMLERR_LETTEREXPECTED, c, i);
    // A trial of the subset goes on inside the value where the last one
    // stopped, with what the text before has given.
    const long long valueOff = offOf(c, i);
    const bool marking = subsetMarks && markable(c);
    DoctypeMark &m = doctypeMark;
    const bool resumed = marking && m.valueStart == valueOff && m.valueAt > valueOff;
    const size_t from = resumed ? indexOf(c, m.valueAt) : i + 1;
    size_t close = from;
    while (close < c.n && c.s[close] != q)
        ++close;
    // A value the document's end cuts off is read as far as it goes.
    if (close >= c.n && !cutByEnd(c))
        return fail(XMLERR_LETTEREXPECTED, c, close);
    out = CkuvString("");
    if (resumed) {
        out = std::move(m.valueText);
        expandedUnits = m.valueUnits;
        expansions = m.valueExpansions;
    }
    m.valueStart = -1;
    Cur v = part(c, close, from, true);
    TextCarry carry;
    if (marking)
        valueTrack = ValueTrack{&v, from, out.size(), expandedUnits, expansions};
    if (close >= c.n)
        valueEndsInData(v, from, QuietEntityValue, q);
    const Res r = entityValueText(v, out, carry, false);
    if (marking) {
        valueTrack.value = nullptr;
        // A trial stopped at a reference reads the value again from its
        // start once what stands before is reported.
        if (close >= c.n && valueTrack.at >= v.split && !trialStopped) {
            out.truncate(valueTrack.textSize);
            m.valueStart = valueOff;
            m.valueAt = offOf(v, valueTrack.at);
            m.valueText = std::move(out);
            m.valueUnits = valueTrack.units;
            m.valueExpansions = valueTrack.expansions;
        }
    }
    if (r != ROk)
        return RErr;
    if (close >= c.n)
        return fail(XMLERR_LETTEREXPECTED, c, close);
    i = close + 1;
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::entityDecl(Cur &c, size_t &i)
{
    size_t j = i;
    // A trial goes on at the value, its name and what it found of it kept.
    EntityMark &m = entityMark;
    if (resumeMark(m, c, i, j))
        return entityValueDecl(c, i, j, indexOf(c, m.nameStart), indexOf(c, m.nameEnd), m.stage & 1, m.stage & 2);
    if (keyword(c, j, "<!ENTITY") != ROk)
        return RErr;
    if (spaceAfter(c, j, XMLERR_LETTEREXPECTED) != ROk)
        return RErr;
    bool parameter = false;
    if (chAt(c, j) == '%') {
        parameter = true;
        ++j;
        if (spaceAfter(c, j, XMLERR_LETTEREXPECTED) != ROk)
            return RErr;
    }
    size_t nameStart = j;
    if (scanName(c, j, true) != ROk)
        return RErr;
    const CkuvString name = text(c, nameStart, j);
    const size_t nameEnd = j;
    if (spaceAfter(c, j, XMLERR_LETTEREXPECTED) != ROk)
        return RErr;
    // The first declaration of a name is stored and reported once its value
    // or identifier is read; later ones are dropped.
    const bool known = entityExists(name);
    if (chAt(c, j) == '"' || chAt(c, j) == '\'') {
        if (markable(c) && nameStart >= c.split && setMark(m, c, i, j, (parameter ? 1 : 0) | (known ? 2 : 0))) {
            m.nameStart = offOf(c, nameStart);
            m.nameEnd = offOf(c, nameEnd);
        }
        return entityValueDecl(c, i, j, nameStart, nameEnd, parameter, known);
    }
    if (externalId(c, j, false) != ROk)
        return RErr;
    const CkuvString pub = publicId;
    const CkuvString sys = systemId;
    if (parameter) {
        if (!known) {
            setPos(c, j);
            externParameterEntities[name] = ExternParameterEntity{pub, sys};
            declared(ExternParameter, name);
            if (declHnd && !declHnd->externalEntityDecl(CkuvString("%") + name, pub, sys))
                return refused(declHnd->errorString(), c, j);
        }
    } else {
        if (!isWs(chAt(c, j)) && chAt(c, j) != '>')
            return fail(XMLERR_LETTEREXPECTED, c, j);
        j = skipWs(c, j);
        if (chAt(c, j) == '>') {
            // A parsed external entity, reported once its declaration is
            // whole: behind its '>'.
            i = j + 1;
            if (known)
                return ROk;
            setPos(c, i);
            externEntities[name] = ExternEntity{pub, sys, CkuvString()};
            declared(ExternGeneral, name);
            if (declHnd && !declHnd->externalEntityDecl(name, pub, sys))
                return refused(declHnd->errorString(), c, i);
            return ROk;
        }
        if (keywordAndWs(c, j, "NDATA") != ROk)
            return RErr;
        const size_t ns = j;
        if (scanName(c, j, true) != ROk)
            return RErr;
        const CkuvString notation = text(c, ns, j);
        if (!known) {
            setPos(c, j);
            externEntities[name] = ExternEntity{pub, sys, notation};
            declared(ExternGeneral, name);
            if (dtdHnd && !dtdHnd->unparsedEntityDecl(name, pub, sys, notation))
                return refused(dtdHnd->errorString(), c, j);
        }
    }
    if (declEnd(c, j, XMLERR_LETTEREXPECTED) != ROk)
        return RErr;
    i = j + 1;
    return ROk;
}

// The rest of an entity declaration from its value's quote at j: the name
// stands at [nameStart, nameEnd); known when an earlier one declared it.
Res CkuvXmlSimpleReaderPrivate::entityValueDecl(Cur &c, size_t &i, size_t j, size_t nameStart, size_t nameEnd,
                                                bool parameter, bool known)
{
    CkuvString value;
    if (entityValue(c, j, value) != ROk)
        return RErr;
    if (!known) {
        const CkuvString name = text(c, nameStart, nameEnd);
        setPos(c, j);
        (parameter ? parameterEntities : entities)[name] = value;
        declared(parameter ? Parameter : General, name);
        if (declHnd && !declHnd->internalEntityDecl(parameter ? CkuvString("%") + name : name, value))
            return refused(declHnd->errorString(), c, j);
    }
    if (declEnd(c, j, XMLERR_LETTEREXPECTED) != ROk)
        return RErr;
    i = j + 1;
    return ROk;
}

// White space, if any, and the '>' that closes a declaration, at j.
Res CkuvXmlSimpleReaderPrivate::declEnd(const Cur &c, size_t &j, const char *error)
{
    if (!isWs(chAt(c, j)) && chAt(c, j) != '>')
        return fail(error, c, j);
    j = skipWs(c, j);
    if (chAt(c, j) != '>')
        return fail(error, c, j);
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::notationDecl(Cur &c, size_t &i)
{
    size_t j = i;
    if (keyword(c, j, "<!NOTATION") != ROk)
        return RErr;
    if (spaceAfter(c, j, XMLERR_UNEXPECTEDCHARACTER) != ROk)
        return RErr;
    // A '>' where the name belongs is a character out of place.
    if (chAt(c, j) == '>')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    const size_t nameStart = j;
    if (scanName(c, j, true) != ROk)
        return RErr;
    const CkuvString name = text(c, nameStart, j);
    if (!isWs(chAt(c, j)) && chAt(c, j) != '>')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    j = skipWs(c, j);
    // Without an identifier nothing is reported.
    if (chAt(c, j) != '>') {
        if (externalId(c, j, true) != ROk)
            return RErr;
        setPos(c, j);
        if (dtdHnd && !dtdHnd->notationDecl(name, publicId, systemId))
            return refused(dtdHnd->errorString(), c, j);
        if (declEnd(c, j, XMLERR_UNEXPECTEDCHARACTER) != ROk)
            return RErr;
    }
    i = j + 1;
    return ROk;
}

} // namespace Zarvik
