// The reader: features, input and locations, the machine that runs the parse
// functions, the top level, elements, content, references, comments and
// processing instructions. The prolog, the document type and its
// declarations are in kuvxmldtd.cpp.

#include "kernel/text/kuvregexp.h"
#include "kernel/xml/kuvxml_p.h"
#include "kernel/xml/kuvxmlutils.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvik {

typedef CkuvXmlSimpleReaderPrivate::Step Step;
typedef CkuvXmlSimpleReaderPrivate::Frame Frame;
typedef CkuvXmlSimpleReaderPrivate::Loc Loc;
typedef CkuvXmlSimpleReaderPrivate::Place Place;

const char *const CkuvXmlSimpleReader::NamespacesFeature = "http://xml.org/sax/features/namespaces";
const char *const CkuvXmlSimpleReader::NamespacePrefixesFeature = "http://xml.org/sax/features/namespace-prefixes";
const char *const CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature =
    "http://zarvik.org/xml/features/report-whitespace-only-CharData";
const char *const CkuvXmlSimpleReader::ReportStartEndEntityFeature =
    "http://zarvik.org/xml/features/report-start-end-entity";

static const char kuvXmlnsUri[] = "http://www.w3.org/2000/xmlns/";

// 0 name start, 1 name character only, 2 other.
static const unsigned char nameCharTable[128] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2, 2, 2,
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2};

int kuvXmlNameClass(char16_t ch)
{
    if (ch < 128)
        return nameCharTable[ch];
    switch (CkuvChar(kuint16(ch)).category()) {
    case CkuvChar::Letter_Uppercase:
    case CkuvChar::Letter_Lowercase:
    case CkuvChar::Letter_Titlecase:
    case CkuvChar::Letter_Modifier:
    case CkuvChar::Letter_Other:
    case CkuvChar::Number_Letter:
        return 0;
    case CkuvChar::Mark_NonSpacing:
    case CkuvChar::Mark_SpacingCombining:
    case CkuvChar::Mark_Enclosing:
    case CkuvChar::Number_DecimalDigit:
    case CkuvChar::Number_Other:
        return 1;
    default:
        return 2;
    }
}

CkuvString kuvXmlText(const std::u16string &s)
{
    return CkuvString(reinterpret_cast<const CkuvChar *>(s.data()), int(s.size()));
}

static bool whitespaceOnly(const CkuvString &s)
{
    const CkuvChar *p = s.unicode();
    for (int i = 0; i < s.size(); ++i)
        if (!p[i].isSpace())
            return false;
    return true;
}

CkuvXmlSimpleReaderPrivate::CkuvXmlSimpleReaderPrivate(CkuvXmlSimpleReader *reader) : q(reader) {}

// Index of the first unit of s[0..n) that is no text: U+0000 (bytes that are
// no character) or an end marker; n when there is none.
static size_t firstNonText(const char16_t *s, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i markers = _mm_set1_epi16(-1); // 0xFFFF; with the low bit set, 0xFFFE too
    for (; k + 8 <= n; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(_mm_or_si128(v, one), markers));
        if (const int mask = _mm_movemask_epi8(stop))
            return k + size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    for (; k < n; ++k)
        if (s[k] == 0 || s[k] == CkuvXmlInputSource::EndOfData || s[k] == CkuvXmlInputSource::EndOfDocument)
            return k;
    return n;
}

// Length of the leading run of s[0..n) without line ends or tabs (units
// above U+000D).
static size_t plainRun(const char16_t *s, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= n; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, cr), zero)))
            return k + size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    while (k < n && s[k] > '\r')
        ++k;
    return k;
}

// ---------------------------------------------------------------- input and locations

void CkuvXmlSimpleReaderPrivate::fill()
{
    if (!input) {
        lastMarker = CkuvXmlInputSource::EndOfDocument;
        return;
    }
    const size_t before = buf.size();
    moreRaw = false;
    if (typeid(*input) == typeid(CkuvXmlInputSource)) {
        lastMarker = input->takeAvailable(buf);
        moreRaw = input->d->rawPartlyTaken();
    } else {
        for (;;) {
            kuint16 u = input->next().unicode();
            if (u == CkuvXmlInputSource::EndOfData || u == CkuvXmlInputSource::EndOfDocument) {
                lastMarker = u;
                break;
            }
            buf.push_back(char16_t(u));
        }
    }
    if (dataEnded())
        input->endOfBytes(&buf);
    if (refusedAt >= 0) {
        buf.resize(before); // nothing after a refused character is read
        return;
    }
    // U+0000 stands for bytes that are no character; the end markers are no
    // characters either. The text ends in front of the first of them, and
    // reaching it is an error.
    const size_t k = before + firstNonText(buf.data() + before, buf.size() - before);
    if (k < buf.size()) {
        refusedAt = base + static_cast<long long>(k);
        buf.resize(k);
    }
}

bool CkuvXmlSimpleReaderPrivate::sourceHoldsBytes() const
{
    return input && typeid(*input) == typeid(CkuvXmlInputSource) && input->d->holdsBytes();
}

// Drops what has been read: every place an event or error may still name
// has been located already.
void CkuvXmlSimpleReaderPrivate::discardRead()
{
    countPlaces(base + static_cast<long long>(pos));
    advanceLoc(base + static_cast<long long>(pos));
    const size_t done = std::min(pos, size_t(locOff - base));
    buf.erase(0, done);
    base += static_cast<long long>(done);
    pos -= done;
}

// A carriage return at the end of what has come is counted once the next
// character shows whether a line feed follows it.
void CkuvXmlSimpleReaderPrivate::advanceLoc(long long off)
{
    long long end = base + static_cast<long long>(buf.size());
    while (locOff < off && locOff < end) {
        const size_t plain = plainRun(buf.data() + (locOff - base), size_t(std::min(off, end) - locOff));
        locCol += int(plain);
        locOff += static_cast<long long>(plain);
        if (locOff >= off || locOff >= end)
            break;
        char16_t ch = buf[size_t(locOff - base)];
        if (ch == '\n') {
            ++locLine;
            locCol = 0;
        } else if (ch == '\r') {
            if (locOff + 1 < end && buf[size_t(locOff + 1 - base)] == '\n') {
                ++locCol;
            } else if (locOff + 1 < end || dataEnded()) {
                ++locLine;
                locCol = 0;
            } else {
                return;
            }
        } else {
            ++locCol;
        }
        ++locOff;
    }
}

// Counts lines and columns up to off, a place that has come.
Loc CkuvXmlSimpleReaderPrivate::countTo(long long off)
{
    if (off >= locOff && off >= base)
        advanceLoc(off);
    Loc at;
    if (off > locOff) {
        at.line = locLine + 1;
    } else {
        at.line = locLine;
        at.col = locCol;
    }
    return at;
}

void CkuvXmlSimpleReaderPrivate::countPlaces(long long upTo)
{
    Place *const kept[] = {&curLoc, &tagLoc, &attrLoc, &refLoc, &entLoc, &extIdEnd, &valueLoc, &badLoc, &badLoc2};
    for (;;) {
        Place *first = nullptr;
        for (Place *k : kept)
            if (k->off >= 0 && k->off <= upTo && (!first || k->off < first->off))
                first = k;
        if (!first)
            return;
        const long long off = first->off;
        const Loc at = countTo(off);
        for (Place *k : kept)
            if (k->off == off)
                *k = Place{-1, at};
    }
}

Loc CkuvXmlSimpleReaderPrivate::locAt(long long off)
{
    countPlaces(off);
    return countTo(off);
}

static inline bool nameChar(char16_t ch)
{
    return ch < 128 ? nameCharTable[ch] != 2 : kuvXmlNameClass(ch) != 2;
}

bool CkuvXmlSimpleReaderPrivate::quickName(std::u16string &out)
{
    const char16_t *s;
    size_t p, n;
    source(s, p, n);
    size_t k = p + 1;
    while (k < n && nameChar(s[k]))
        ++k;
    if (k >= n)
        return false;
    out.assign(s + p, k - p);
    consume(k - p);
    return true;
}

Step CkuvXmlSimpleReaderPrivate::nameInto(Frame &f, int then, bool ref, bool token)
{
    char16_t ch = 0;
    if (peek(ch)) {
        const int cls = kuvXmlNameClass(ch);
        if (token ? cls == 2 : cls != 0)
            return failHere(XMLERR_LETTEREXPECTED);
        if (quickName(ref ? refBuf : nameBuf)) {
            f.state = then;
            return SCall;
        }
    }
    return call(f, then, FName, ref ? 1 : 0, token ? 1 : 0);
}

bool CkuvXmlSimpleReaderPrivate::quickValue(CkuvString &out)
{
    const char16_t *s;
    size_t p, n;
    source(s, p, n);
    const char16_t quote = s[p];
    if (quote != '"' && quote != '\'')
        return false;
    size_t k = p + 1;
    while (k < n && s[k] != quote && s[k] != '&' && s[k] != '<')
        ++k;
    if (k >= n || s[k] != quote)
        return false;
    out = CkuvString(reinterpret_cast<const CkuvChar *>(s + p + 1), int(k - p - 1));
    consume(k + 1 - p);
    return true;
}

Place CkuvXmlSimpleReaderPrivate::here()
{
    char16_t ch = 0;
    if (!peek(ch))
        return endLoc();
    return ents.empty() ? Place{base + static_cast<long long>(pos), Loc()} : entLoc;
}

Place CkuvXmlSimpleReaderPrivate::afterLoc()
{
    return lastFromEnt ? entLoc : Place{base + static_cast<long long>(pos), Loc()};
}

// ---------------------------------------------------------------- expansions

void CkuvXmlSimpleReaderPrivate::pushEntity(const CkuvString &text, const CkuvString &name, bool reportEnd,
                                            const Place &semicolon)
{
    if (ents.empty())
        entLoc = semicolon;
    ents.emplace_back();
    Entity &e = ents.back();
    e.text = text;
    e.s = reinterpret_cast<const char16_t *>(e.text.unicode());
    e.n = size_t(text.size());
    e.p = 0;
    e.name = name;
    e.order = ++entityOrder;
    e.reportEnd = reportEnd;
}

void CkuvXmlSimpleReaderPrivate::popEntity()
{
    Entity &e = ents.back();
    if (e.reportEnd)
        pendingEnds.push_back(EntityEnd{e.order, e.name, !atItemBoundary, locOf(entLoc)});
    ents.pop_back();
}

// Texts open inside one another beyond one more than the internal entities
// of either kind are taken for a recursion; the expansions of a document
// are bounded, so that nested entities cannot expand without end.
Step CkuvXmlSimpleReaderPrivate::enterEntity(const CkuvString &, size_t units)
{
    const size_t internal = std::max(entities.size(), parameterEntities.size());
    if (ents.size() + 1 > internal + 1)
        return failHere(XMLERR_RECURSIVEENTITIES);
    expandedUnits += static_cast<long long>(units);
    ++expansions;
    if (expandedUnits > CkuvXmlSimpleReader::MaxEntityExpansionUnits
        || expansions > CkuvXmlSimpleReader::MaxEntityExpansions
        || ents.size() >= size_t(CkuvXmlSimpleReader::MaxEntityDepth))
        return failHere(XMLERR_TOOMUCHEXPANSION);
    return SDone;
}

// At a place between two items of content: texts used up are left, and the
// ends of the entities whose start was reported are reported, innermost
// first. One whose text ended inside an item ends behind that item.
Step CkuvXmlSimpleReaderPrivate::flushEntityEnds()
{
    atItemBoundary = true;
    while (!ents.empty() && ents.back().p >= ents.back().n)
        popEntity();
    atItemBoundary = false;
    if (pendingEnds.empty())
        return SDone;
    std::stable_sort(pendingEnds.begin(), pendingEnds.end(),
                     [](const EntityEnd &a, const EntityEnd &b) { return a.order > b.order; });
    // One that began before an entity still open (begun by the item its text
    // ended in) ends after it.
    const long long open = ents.empty() ? 0 : ents.back().order;
    size_t due = 0;
    while (due < pendingEnds.size() && pendingEnds[due].order > open)
        ++due;
    if (due == 0)
        return SDone;
    std::vector<EntityEnd> ends(pendingEnds.begin(), pendingEnds.begin() + static_cast<long>(due));
    pendingEnds.erase(pendingEnds.begin(), pendingEnds.begin() + static_cast<long>(due));
    for (const EntityEnd &end : ends) {
        const Place at = end.inItem ? afterLoc() : Place{-1, end.at};
        if (reportRun(at) != SDone)
            return SErr;
        if (lexicalHnd) {
            setLoc(at);
            if (!lexicalHnd->endEntity(end.name))
                return refused(lexicalHnd->errorString());
        }
    }
    return SDone;
}

// ---------------------------------------------------------------- errors

void CkuvXmlSimpleReaderPrivate::reportParseError(const CkuvString &message)
{
    error = message;
    if (errorHnd) {
        CkuvString text = message.isNull() ? CkuvString(XMLERR_NOERROR) : message;
        const Loc at = locOf(curLoc);
        CkuvXmlParseException exception(text, at.col + 1, at.line + 1, CkuvString(""), CkuvString(""));
        errorHnd->fatalError(exception);
    }
}

Step CkuvXmlSimpleReaderPrivate::failText(const CkuvString &message, const Place &at)
{
    setLoc(at);
    reportParseError(message);
    return SErr;
}

Step CkuvXmlSimpleReaderPrivate::fail(const char *message, const Place &at)
{
    return failText(CkuvString(message), at);
}

// The construct being read lacks a character: it comes later, or the
// document ends here (at a character that is no text, that character is
// the error).
Step CkuvXmlSimpleReaderPrivate::needMore()
{
    if (!dataEnded())
        return SMore;
    return fail(refusedAt >= 0 ? XMLERR_UNEXPECTEDCHARACTER : XMLERR_UNEXPECTEDEOF, endLoc());
}

bool CkuvXmlSimpleReaderPrivate::skipWs()
{
    for (;;) {
        char16_t ch = 0;
        if (!peek(ch))
            return false;
        if (!kuvXmlIsWs(ch))
            return true;
        const char16_t *s;
        size_t p, n;
        source(s, p, n);
        size_t k = p + 1;
        while (k < n && kuvXmlIsWs(s[k]))
            ++k;
        consume(k - p);
    }
}

// ---------------------------------------------------------------- the machine

Step CkuvXmlSimpleReaderPrivate::step(Frame &f)
{
    switch (f.fn) {
    case FDoc:
        return docFn(f);
    case FProlog:
        return prologFn(f);
    case FElement:
        return elementFn(f);
    case FContent:
        return contentFn(f);
    case FMisc:
        return miscFn(f);
    case FPI:
        return piFn(f);
    case FComment:
        return commentFn(f);
    case FName:
        return nameFn(f);
    case FReference:
        return referenceFn(f);
    case FAttValue:
        return literalFn(f, 1);
    case FString:
        return stringFn(f);
    case FDoctype:
        return doctypeFn(f);
    case FExternalID:
        return externalIdFn(f);
    case FMarkupDecl:
        return markupDeclFn(f);
    case FElementDecl:
        return elementDeclFn(f);
    case FChoiceSeq:
        return choiceSeqFn(f);
    case FAttlistDecl:
        return attlistDeclFn(f);
    case FAttType:
        return attTypeFn(f);
    case FNameList:
        return nameListFn(f);
    case FEntityDecl:
        return entityDeclFn(f);
    case FEntityValue:
        return literalFn(f, 2);
    case FNotationDecl:
        return notationDeclFn(f);
    case FPEReference:
        return peReferenceFn(f);
    case FEquals:
        return equalsFn(f);
    case FDeclEnd:
        return declEndFn(f);
    }
    return SErr;
}

// Runs the frames until the document is done, the data runs out or an error
// is reported. A function that is done gives the place back to its caller,
// whose state says where it goes on.
Step CkuvXmlSimpleReaderPrivate::runFrames()
{
    while (!frames.empty()) {
        const Step s = step(frames.back());
        if (s == SDone)
            frames.pop_back();
        else if (s != SCall)
            return s;
    }
    return SDone;
}

// ---------------------------------------------------------------- top level

bool CkuvXmlSimpleReaderPrivate::parseBegin(bool incrementalParse)
{
    incremental = incrementalParse;
    buf.clear();
    pos = 0;
    base = 0;
    locOff = 0;
    locLine = 0;
    locCol = 0;
    curLoc = Place();
    located = true;
    ents.clear();
    pendingEnds.clear();
    lastFromEnt = false;
    expandedUnits = 0;
    expansions = 0;
    entityOrder = 0;
    refusedAt = -1;
    fill();
    entities.clear();
    parameterEntities.clear();
    externEntities.clear();
    externParameterEntities.clear();
    tags.clear();
    nsPushed.clear();
    namespaceSupport.reset();
    doctype.clear();
    xmlVersion.clear();
    encoding.clear();
    standalone = 2;
    error.clear();
    xmlDeclPossible = true;
    doctypeRead = false;
    startDTDwasReported = false;
    run.clear();
    runFlag = false;
    frames.assign(1, Frame{FDoc, 0, 0, 0});
    suspended = incremental;
    startedAtEnd = buf.empty() && lastMarker == CkuvXmlInputSource::EndOfDocument;
    if (contentHnd) {
        contentHnd->setDocumentLocator(locator);
        if (!contentHnd->startDocument()) {
            reportParseError(contentHnd->errorString());
            return stop();
        }
    }
    kuv_xml_skipped_entity_in_content = false;
    return parseOn();
}

bool CkuvXmlSimpleReaderPrivate::parseOn()
{
    for (;;) {
        const Step s = runFrames();
        if (s == SErr)
            return stop();
        if (s == SDone)
            return true;
        if (!moreRaw || refusedAt >= 0)
            return true;
        // The source has more of its bytes for this call: the next piece.
        discardRead();
        fill();
    }
}

bool CkuvXmlSimpleReaderPrivate::stop()
{
    tags.clear();
    frames.clear();
    suspended = false;
    if (input)
        input->endOfBytes(nullptr);
    return false;
}

// The document ends behind its last character: endDocument() and a refusal
// of it are located there, however the text came.
bool CkuvXmlSimpleReaderPrivate::finishDocument()
{
    suspended = false;
    setLoc(endLoc());
    if (contentHnd && !contentHnd->endDocument()) {
        reportParseError(contentHnd->errorString());
        return false;
    }
    return true;
}

// The document: the prolog, the document element, and what follows it. Only
// a call that finds the data at its end from its start ends an incremental
// document: trailing comments and instructions may still come.
Step CkuvXmlSimpleReaderPrivate::docFn(Frame &f)
{
    switch (f.state) {
    case 0:
        return call(f, 1, FProlog);
    case 1:
        return call(f, 2, FElement);
    default: {
        if (flushEntityEnds() != SDone)
            return SErr;
        char16_t ch = 0;
        if (peek(ch))
            return call(f, 2, FMisc);
        if (refusedAt >= 0)
            return fail(XMLERR_UNEXPECTEDCHARACTER, endLoc());
        if (moreRaw || (incremental && !startedAtEnd))
            return SMore;
        frames.clear();
        return finishDocument() ? SCall : SErr;
    }
    }
}

// One item after the document element.
Step CkuvXmlSimpleReaderPrivate::miscFn(Frame &f)
{
    char16_t ch = 0;
    if (f.state != 2 && f.state != 4 && !peek(ch))
        return needMore();
    switch (f.state) {
    case 0:
        if (kuvXmlIsWs(ch)) {
            skipWs();
            return SDone;
        }
        if (ch != '<')
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        advance();
        f.state = 1;
        return SCall;
    case 1:
        if (ch == '?')
            return call(f, 2, FPI, 0);
        if (ch != '!')
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        advance();
        f.state = 3;
        return SCall;
    case 2:
        return reportPI() == SDone ? SDone : SErr;
    case 3:
        if (kuvXmlIsWs(ch) || ch == '<' || ch == '?' || ch == '!')
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        return call(f, 4, FComment);
    default:
        return reportComment() == SDone ? SDone : SErr;
    }
}

// ---------------------------------------------------------------- names and keywords

static bool sameText(const CkuvString &a, const std::u16string &b)
{
    return size_t(a.size()) == b.size() && std::memcmp(a.unicode(), b.data(), b.size() * 2) == 0;
}

// Takes the text at hand into the string buffer up to the first `first`
// that `second` follows, or that ends the text at hand (what follows it is
// not known yet), and reads that `first`: true when it stopped there.
bool CkuvXmlSimpleReaderPrivate::textBefore(char16_t first, char16_t second)
{
    const char16_t *s;
    size_t p, n;
    source(s, p, n);
    size_t k = p;
    while (k < n && (s[k] != first || (k + 1 < n && s[k + 1] != second)))
        ++k;
    strBuf.append(s + p, k - p);
    consume(k - p);
    if (k == n)
        return false;
    advance();
    return true;
}

const CkuvString &CkuvXmlSimpleReaderPrivate::intern(const std::u16string &s)
{
    static const CkuvString empty("");
    const size_t len = s.size();
    if (len == 0)
        return empty;
    const char16_t *p = s.data();
    unsigned h = unsigned(len) * 31u + p[0] * 7u + p[len - 1] * 3u + p[len / 2];
    CkuvString &slot = nameCache[h & 255u];
    if (sameText(slot, s))
        return slot;
    slot = kuvXmlText(s);
    return slot;
}

// A name into the name buffer (a = 0) or the reference buffer (a = 1); with
// b set a name token, which may begin with any name character. The
// character after it is not read.
Step CkuvXmlSimpleReaderPrivate::nameFn(Frame &f)
{
    std::u16string &out = f.a ? refBuf : nameBuf;
    char16_t ch = 0;
    if (f.state == 0) {
        if (!peek(ch))
            return needMore();
        const int cls = kuvXmlNameClass(ch);
        if (f.b ? cls == 2 : cls != 0)
            return failHere(XMLERR_LETTEREXPECTED);
        out.clear();
        f.state = 1;
    }
    for (;;) {
        if (!peek(ch))
            return needMore();
        const char16_t *s;
        size_t p, n;
        source(s, p, n);
        size_t k = p;
        while (k < n && (s[k] < 128 ? nameCharTable[s[k]] != 2 : kuvXmlNameClass(s[k]) != 2))
            ++k;
        out.append(s + p, k - p);
        consume(k - p);
        if (k < n)
            return SDone;
    }
}

static const char *const keywords[] = {"DOCTYPE", "SYSTEM", "PUBLIC", "[CDATA[", "LEMENT", "ANY", "EMPTY", "#PCDATA",
                                       "ATTLIST", "REQUIRED", "IMPLIED", "FIXED", "CDATA", "ID", "REF", "ENTIT",
                                       "IES", "MTOKEN", "OTATION", "NTITY", "NDATA", "NOTATION"};

const char *CkuvXmlSimpleReaderPrivate::messageText(int message)
{
    static const char *const texts[] = {"", XMLERR_LETTEREXPECTED, XMLERR_UNEXPECTEDCHARACTER,
                                        XMLERR_ERRORPARSINGDOCTYPE, XMLERR_ERRORPARSINGELEMENT};
    return texts[message];
}

// The keyword a, character by character (state: how many have matched);
// with b, white space must follow it (message b otherwise), which is read.
Step CkuvXmlSimpleReaderPrivate::stringFn(Frame &f)
{
    const char *target = keywords[f.a];
    const int length = int(std::strlen(target));
    char16_t ch = 0;
    while (f.state < length) {
        if (!peek(ch))
            return needMore();
        if (ch != char16_t(target[f.state]))
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        advance();
        ++f.state;
    }
    if (f.b == MsgNone)
        return SDone;
    if (f.state == length) {
        if (!peek(ch))
            return needMore();
        if (!kuvXmlIsWs(ch))
            return failHere(messageText(f.b));
        ++f.state;
    }
    return skipWs() ? SDone : needMore();
}

// ---------------------------------------------------------------- comments and instructions

// At the first '-' after "<!": the comment's text into the string buffer.
Step CkuvXmlSimpleReaderPrivate::commentFn(Frame &f)
{
    for (;;) {
        char16_t ch = 0;
        if (!peek(ch))
            return needMore();
        switch (f.state) {
        case 0:
        case 1:
            if (ch != '-')
                return failHere(XMLERR_ERRORPARSINGCOMMENT);
            advance();
            if (++f.state == 2)
                strBuf.clear();
            break;
        case 2:
            // A dash that another character follows is text.
            if (textBefore(u'-', u'-'))
                f.state = 3;
            break;
        case 3: // a dash in the text
            if (ch != '-') {
                strBuf += u'-';
                f.state = 2;
                break;
            }
            advance();
            f.state = 4;
            break;
        default: // two dashes end it
            if (ch != '>')
                return failHere(XMLERR_ERRORPARSINGCOMMENT);
            advance();
            return SDone;
        }
    }
}

Step CkuvXmlSimpleReaderPrivate::reportComment()
{
    setLoc(afterLoc());
    if (lexicalHnd && !lexicalHnd->comment(kuvXmlText(strBuf)))
        return refused(lexicalHnd->errorString());
    return SDone;
}

// At '?' after '<': the target into the name buffer, the data into the
// string buffer; or, when a = 1 allows it, the XML declaration.
Step CkuvXmlSimpleReaderPrivate::piFn(Frame &f)
{
    enum { Start, Target, Targeted, AfterTarget, Space, Data, Question, DeclItem, DeclQuestion, DeclName, DeclQuote,
           DeclValueStart, DeclValue, DeclValueQuestion, DeclRule };
    for (;;) {
        char16_t ch = 0;
        if (f.state != Targeted && f.state != DeclName && f.state != DeclRule && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            advance();
            f.state = Target;
            break;
        case Target:
            if (kuvXmlNameClass(ch) != 0)
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return nameInto(f, Targeted);
        case Targeted: {
            bool xml = nameBuf.size() == 3;
            for (size_t k = 0; xml && k < 3; ++k)
                xml = (nameBuf[k] | 0x20) == char16_t("xml"[k]);
            piXml = false;
            if (!xml) {
                strBuf.clear();
                f.state = AfterTarget;
                break;
            }
            if (!f.a || nameBuf != u"xml")
                return failHere(XMLERR_INVALIDNAMEFORPI);
            piXml = true;
            xmlStep = 0;
            f.b = 0;
            f.state = DeclItem;
            break;
        }
        case AfterTarget:
            // White space or a '?' follows the target; a '?' that does not
            // begin the "?>" is the first character of the data.
            if (kuvXmlIsWs(ch))
                f.state = Space;
            else if (ch == '?')
                f.state = Data;
            else
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            break;
        case Space:
            if (!skipWs())
                return needMore();
            f.state = Data;
            break;
        case Data:
            // A '?' that a character other than '>' follows is data.
            if (textBefore(u'?', u'>'))
                f.state = Question;
            break;
        case Question:
            if (ch == '>') {
                advance();
                return SDone;
            }
            strBuf += u'?';
            f.state = Data;
            break;
        // The XML declaration: version, then encoding and standalone, each as
        // name='value' behind white space (f.b: white space was seen).
        case DeclItem:
            if (kuvXmlIsWs(ch)) {
                f.b = 1;
                if (!skipWs())
                    return needMore();
                break;
            }
            if (ch == '?') {
                if (xmlStep == 0)
                    return failHere(XMLERR_UNEXPECTEDCHARACTER);
                advance();
                f.state = DeclQuestion;
                break;
            }
            if (!f.b || kuvXmlNameClass(ch) != 0)
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            attrLoc = here();
            return nameInto(f, DeclName);
        case DeclQuestion:
            // Behind a pseudo-attribute a '?' begins the "?>".
            if (ch != '>')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            advance();
            return SDone;
        case DeclName:
            attrName = kuvXmlText(nameBuf);
            return call(f, DeclQuote, FEquals);
        case DeclQuote:
            if (ch != '"' && ch != '\'')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            xmlQuote = ch;
            advance();
            f.state = DeclValueStart;
            break;
        case DeclValueStart:
            valueLoc = here();
            strBuf.clear();
            badSeen = false;
            f.state = DeclValue;
            break;
        case DeclValue:
            // The value is taken as it stands, up to its quote; the "?>" ends
            // the declaration before it.
            if (ch == xmlQuote) {
                advance();
                f.state = DeclRule;
                break;
            }
            if (ch == '?') {
                badLoc2 = here();
                advance();
                f.state = DeclValueQuestion;
                break;
            }
            if (xmlStep == 0 && !badSeen && !kuvXmlVersionChar(ch)) {
                badSeen = true;
                badLoc = here();
            }
            strBuf += ch;
            advance();
            break;
        case DeclValueQuestion:
            if (ch == '>')
                return fail(XMLERR_UNEXPECTEDCHARACTER, badLoc2);
            if (xmlStep == 0 && !badSeen) {
                badSeen = true;
                badLoc = badLoc2;
            }
            strBuf += u'?';
            f.state = DeclValue;
            break;
        case DeclRule: {
            if (xmlDeclAttribute() != SDone)
                return SErr;
            f.b = 0;
            f.state = DeclItem;
            break;
        }
        }
    }
}

// A pseudo-attribute of the XML declaration has been read: its name is
// judged behind its value's quote.
Step CkuvXmlSimpleReaderPrivate::xmlDeclAttribute()
{
    const CkuvString value = kuvXmlText(strBuf);
    const Place behind = afterLoc();
    if (xmlStep == 0) {
        if (attrName != CkuvString("version"))
            return fail(XMLERR_VERSIONEXPECTED, behind);
        // A version number is letters, digits and "_.:-" only.
        if (value.isEmpty())
            return fail(XMLERR_UNEXPECTEDCHARACTER, valueLoc);
        if (badSeen)
            return fail(XMLERR_UNEXPECTEDCHARACTER, badLoc);
        xmlVersion = value;
        xmlStep = 1;
    } else if (xmlStep == 1 && attrName == CkuvString("encoding")) {
        if (!CkuvXmlUtils::isEncName(value) || CkuvTextCodec::codecForName(value.toLatin1()) == nullptr)
            return failText(CkuvString("CkuvXml: encoding not supported: ") + value + CkuvString("\n"), valueLoc);
        encoding = value;
        xmlStep = 2;
    } else if (xmlStep == 3 || (xmlStep == 2 && standalone != 2)) {
        return fail(XMLERR_UNEXPECTEDCHARACTER, attrLoc);
    } else if (attrName == CkuvString("standalone")) {
        if (value == CkuvString("yes"))
            standalone = 0;
        else if (value == CkuvString("no"))
            standalone = 1;
        else
            return fail(XMLERR_WRONGVALUEFORSDECL, behind);
        xmlStep = 3;
    } else {
        return fail(xmlStep == 1 ? XMLERR_EDECLORSDDECLEXPECTED : XMLERR_SDDECLEXPECTED, behind);
    }
    return SDone;
}

// Reports the instruction read last, behind its "?>".
Step CkuvXmlSimpleReaderPrivate::reportPI()
{
    setLoc(afterLoc());
    if (!contentHnd)
        return SDone;
    bool ok;
    if (piXml) {
        CkuvString data = CkuvString("version='") + xmlVersion + CkuvString("'");
        if (!encoding.isEmpty())
            data += CkuvString(" encoding='") + encoding + CkuvString("'");
        if (standalone == 0)
            data += CkuvString(" standalone='yes'");
        else if (standalone == 1)
            data += CkuvString(" standalone='no'");
        ok = contentHnd->processingInstruction(CkuvString("xml"), data);
    } else {
        ok = contentHnd->processingInstruction(intern(nameBuf), kuvXmlText(strBuf));
    }
    return ok ? SDone : refused(contentHnd->errorString());
}

// ---------------------------------------------------------------- references

static bool appendCodePoint(std::u16string &out, unsigned long long code)
{
    if (code > 0x10FFFF)
        return false;
    if (code >= 0x10000) {
        code -= 0x10000;
        out += char16_t(0xD800 + (code >> 10));
        out += char16_t(0xDC00 + (code & 0x3FF));
        return true;
    }
    if (!(code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
          || (code >= 0xE000 && code <= 0xFFFD)))
        return false;
    out += char16_t(code);
    return true;
}

static char16_t predefined(const std::u16string &name)
{
    if (name == u"amp")
        return '&';
    if (name == u"lt")
        return '<';
    if (name == u"gt")
        return '>';
    if (name == u"apos")
        return '\'';
    if (name == u"quot")
        return '"';
    return 0;
}

// At '&': a reference in content (a = 0), an attribute value (1) or an entity
// value (2). Its text, or what replaces it, goes where its context says.
Step CkuvXmlSimpleReaderPrivate::referenceFn(Frame &f)
{
    enum { Start, Amp, Hash, Digits, Named };
    for (;;) {
        char16_t ch = 0;
        if (f.state != Named && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            if (f.a == 0)
                refLoc = here();
            advance();
            f.state = Amp;
            break;
        case Amp:
            if (ch == '#') {
                advance();
                f.state = Hash;
                break;
            }
            // Anything but ';' and '&' is taken for the start of a name.
            if (ch == ';' || ch == '&')
                return failHere(XMLERR_ERRORPARSINGREFERENCE);
            if (kuvXmlNameClass(ch) != 0)
                return failHere(XMLERR_LETTEREXPECTED);
            if (quickName(refBuf)) {
                f.state = Named;
                break;
            }
            return call(f, Named, FName, 1);
        case Hash:
            f.b = ch == 'x';
            if (f.b)
                advance();
            refCode = 0;
            refDigits = 0;
            refOverflow = false;
            f.state = Digits;
            break;
        case Digits: {
            const int digit = ch >= '0' && ch <= '9'              ? ch - '0'
                              : f.b && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : f.b && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                                : -1;
            if (digit >= 0) {
                refCode = refCode * (f.b ? 16 : 10) + unsigned(digit);
                if (refCode > 0x10FFFF)
                    refOverflow = true;
                if (refCode > 0xFFFFFFFFull)
                    refCode = 0xFFFFFFFFull;
                ++refDigits;
                advance();
                break;
            }
            if (refDigits == 0 || ch != ';' || refOverflow)
                return failHere(XMLERR_ERRORPARSINGREFERENCE);
            if (charReference(f.a) != SDone)
                return SErr;
            advance();
            return SDone;
        }
        default:
            if (!peek(ch))
                return needMore();
            if (ch != ';')
                return failHere(XMLERR_ERRORPARSINGREFERENCE);
            return processReference(f.a);
        }
    }
}

// A character reference complete at its ';' (not yet read).
Step CkuvXmlSimpleReaderPrivate::charReference(int context)
{
    if (context != 0)
        return appendCodePoint(strBuf, refCode) ? SDone : failHere(XMLERR_ERRORPARSINGREFERENCE);
    std::u16string units;
    if (!appendCodePoint(units, refCode))
        return failHere(XMLERR_ERRORPARSINGREFERENCE);
    run.append(kuvXmlText(units));
    runFlag = true;
    return SDone;
}

Step CkuvXmlSimpleReaderPrivate::skipped(const CkuvString &name, bool inContent)
{
    if (!contentHnd)
        return SDone;
    setLoc(here());
    kuv_xml_skipped_entity_in_content = inContent;
    const bool ok = contentHnd->skippedEntity(name);
    kuv_xml_skipped_entity_in_content = false;
    return ok ? SDone : refused(contentHnd->errorString());
}

static CkuvString stripTextDecl(const CkuvString &text)
{
    if (!text.startsWith(CkuvLatin1String("<?xml")))
        return text;
    CkuvRegExp rx(CkuvString("^<\\?xml\\s+"
                             "(version\\s*=\\s*(\"[-a-zA-Z0-9_.:]+\"|'[-a-zA-Z0-9_.:]+'))?"
                             "\\s*"
                             "(encoding\\s*=\\s*(\"[A-Za-z][-a-zA-Z0-9_.]*\"|'[A-Za-z][-a-zA-Z0-9_.]*'))?"
                             "\\s*\\?>"));
    CkuvString copy = text;
    copy.replace(rx, CkuvString(""));
    return copy;
}

// Asks the resolver for an external entity's text, at its reference.
Step CkuvXmlSimpleReaderPrivate::resolveExternal(const CkuvString &pub, const CkuvString &sys, bool &found,
                                                 CkuvString &text)
{
    found = false;
    if (!entityRes)
        return SDone;
    CkuvXmlInputSource *source = nullptr;
    setLoc(here());
    const bool accepted = entityRes->resolveEntity(pub, sys, source);
    if (accepted && source) {
        text = stripTextDecl(source->data());
        found = true;
    }
    delete source;
    return accepted ? SDone : refused(entityRes->errorString());
}

// A reference to the entity named in the reference buffer, complete at its
// ';' (not yet read): in content (context 0), an attribute value (1), an
// entity value (2) or between declarations (3; no caller reads general
// references there).
Step CkuvXmlSimpleReaderPrivate::processReference(int context)
{
    if (context == 2) {
        // In an entity value general references stay as they are.
        strBuf += u'&';
        strBuf += refBuf;
        strBuf += u';';
        advance();
        return SDone;
    }
    if (const char16_t ch = predefined(refBuf)) {
        if (context == 0) {
            run.append(CkuvChar(kuint16(ch)));
            runFlag = true;
        } else {
            strBuf += ch;
        }
        advance();
        return SDone;
    }
    const CkuvString name = intern(refBuf);
    CkuvString text;
    bool found = false;
    auto it = entities.find(name);
    if (it != entities.end()) {
        if (context == 3)
            return failHere(XMLERR_INTERNALGENERALENTITYINDTD);
        text = it->second;
        found = true;
    } else {
        auto ext = externEntities.find(name);
        if (ext != externEntities.end()) {
            if (!ext->second.notation.isNull())
                return failHere(XMLERR_UNPARSEDENTITYREFERENCE);
            if (context == 1)
                return failHere(XMLERR_EXTERNALGENERALENTITYINAV);
            if (context == 3)
                return failHere(XMLERR_EXTERNALGENERALENTITYINDTD);
            if (resolveExternal(ext->second.publicId, ext->second.systemId, found, text) != SDone)
                return SErr;
        }
    }
    if (!found) {
        // Unknown or unresolved: the text before it is reported first.
        if (context == 0 && reportRun(refLoc) != SDone)
            return SErr;
        if (skipped(name, context == 0) != SDone)
            return SErr;
        advance();
        return SDone;
    }
    if (enterEntity(name, size_t(text.size())) != SDone)
        return SErr;
    const Place semicolon = here();
    const bool reportEnd = context == 0 && reportEntities;
    if (reportEnd && lexicalHnd) {
        setLoc(semicolon);
        if (!lexicalHnd->startEntity(name))
            return refused(lexicalHnd->errorString());
    }
    advance();
    if (context == 1 && (text.contains(CkuvChar('"')) || text.contains(CkuvChar('\'')))) {
        // Read in a literal, its quotes cannot end the value.
        text.replace(CkuvChar('"'), CkuvString("&quot;"));
        text.replace(CkuvChar('\''), CkuvString("&apos;"));
    }
    pushEntity(text, name, reportEnd, semicolon);
    return SDone;
}

// ---------------------------------------------------------------- attribute values

// At the quote: an attribute value (context 1), references replaced and
// '<' refused, or an entity value (context 2), character references
// replaced, parameter-entity references read in place and general ones kept
// as text; into the string buffer.
Step CkuvXmlSimpleReaderPrivate::literalFn(Frame &f, int context)
{
    char16_t ch = 0;
    if (f.state == 0) {
        if (!peek(ch))
            return needMore();
        if (ch != '"' && ch != '\'')
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        f.a = ch;
        advance();
        strBuf.clear();
        f.state = 1;
    }
    const char16_t quote = char16_t(f.a);
    const char16_t other = context == 1 ? u'<' : u'%';
    for (;;) {
        if (!peek(ch))
            return needMore();
        if (ch == quote) {
            advance();
            return SDone;
        }
        if (ch == '&')
            return call(f, 1, FReference, context);
        if (ch == other) {
            if (context == 1)
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return call(f, 1, FPEReference, 2);
        }
        const char16_t *s;
        size_t p, n;
        source(s, p, n);
        size_t k = p;
        while (k < n && s[k] != quote && s[k] != '&' && s[k] != other)
            ++k;
        strBuf.append(s + p, k - p);
        consume(k - p);
    }
}

// The '=' of an attribute, with white space on either side; done at the
// value's first character.
Step CkuvXmlSimpleReaderPrivate::equalsFn(Frame &f)
{
    char16_t ch = 0;
    if (!skipWs())
        return needMore();
    if (f.state == 0) {
        peek(ch);
        if (ch != '=')
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        advance();
        f.state = 1;
        if (!skipWs())
            return needMore();
    }
    return SDone;
}

// ---------------------------------------------------------------- elements

// The URI and local name of a name read without namespaces.
static const CkuvString &nullString()
{
    static const CkuvString null;
    return null;
}

// With namespaces a name holds at most a prefix and a local part that are
// both names themselves: ":a", "a:" and "a:1" cannot be written back.
static bool qualifiedNameOk(const CkuvString &name)
{
    const int colon = name.indexOf(CkuvChar(':'));
    if (colon < 0)
        return true;
    if (colon == 0 || colon + 1 >= name.size())
        return false;
    const char16_t first = char16_t(name.at(colon + 1).unicode());
    return first != ':' && kuvXmlNameClass(first) == 0;
}

// "xmlns" or "xmlns:..." declares a namespace.
static bool isDeclaration(const CkuvString &name)
{
    const CkuvChar *n = name.unicode();
    const int len = name.size();
    return len >= 5 && n[0] == CkuvChar('x') && n[1] == CkuvChar('m') && n[2] == CkuvChar('l') && n[3] == CkuvChar('n')
           && n[4] == CkuvChar('s') && (len == 5 || n[5] == CkuvChar(':'));
}

// Whether one of the first count attributes of the tag being read is named
// name; the names go into a table once the list is long, so that a tag's
// check stays linear.
bool CkuvXmlSimpleReaderPrivate::attributeSeen(const CkuvString &name, size_t count)
{
    const std::vector<CkuvXmlAttributes::Attribute> &list = attributes.entries;
    constexpr size_t Few = 16;
    if (count < Few) {
        for (size_t k = 0; k < count; ++k)
            if (list[k].qname == name)
                return true;
        return false;
    }
    if (attributeNames.empty())
        for (size_t k = 0; k < count; ++k)
            attributeNames.emplace(reinterpret_cast<const char16_t *>(list[k].qname.unicode()),
                                   size_t(list[k].qname.size()));
    return !attributeNames.emplace(reinterpret_cast<const char16_t *>(name.unicode()), size_t(name.size())).second;
}

// The namespace URI and local name of a qualified name, by the declarations
// in force. A prefix that none declares has the empty URI; unlike the
// table's own uri(), nothing is added for it, so that its end is never
// reported.
void CkuvXmlSimpleReaderPrivate::processName(const CkuvString &qname, bool isAttribute, CkuvString &uri,
                                             CkuvString &local) const
{
    const CkuvXmlNamespaceSupportPrivate::Table &table = namespaceSupport.d->table;
    const int colon = qname.indexOf(CkuvChar(':'));
    if (colon >= 0) {
        const auto it = table.find(qname.left(colon));
        uri = it != table.end() ? it->second : CkuvString("");
        local = qname.mid(colon + 1);
        return;
    }
    uri.clear();
    if (!isAttribute && !table.empty() && table.begin()->first.isEmpty())
        uri = table.begin()->second;
    local = qname;
}

// The start tag is whole (at its '>', or at the '/' of "/>") with count
// attributes: its names are resolved with every declaration of the tag,
// then it is reported.
Step CkuvXmlSimpleReaderPrivate::startTagEnd(bool empty, const Place &at, size_t count)
{
    std::vector<CkuvXmlAttributes::Attribute> &list = attributes.entries;
    list.resize(count);
    const CkuvString &tagName = tags.back();
    setLoc(at);
    if (useNamespaces) {
        bool ok = qualifiedNameOk(tagName);
        for (const CkuvXmlAttributes::Attribute &a : list)
            ok = ok && qualifiedNameOk(a.qname);
        if (!ok)
            return fail(XMLERR_ERRORPARSINGELEMENT, tagLoc);
        bool declares = false;
        for (const CkuvXmlAttributes::Attribute &a : list)
            declares = declares || isDeclaration(a.qname);
        // Only elements that declare prefixes get a table of their own.
        nsPushed.push_back(declares);
        if (declares) {
            namespaceSupport.pushContext();
            // Declarations first, so that a prefix declared anywhere in the tag applies.
            for (CkuvXmlAttributes::Attribute &a : list) {
                if (!isDeclaration(a.qname))
                    continue;
                a.localName = a.qname.size() > 5 ? a.qname.mid(6) : CkuvString("");
                a.uri = CkuvString(kuvXmlnsUri);
                namespaceSupport.setPrefix(a.localName, a.value);
                if (contentHnd && !contentHnd->startPrefixMapping(a.localName, a.value))
                    return refused(contentHnd->errorString());
            }
            if (!useNamespacePrefixes) {
                size_t kept = 0;
                for (size_t k = 0; k < list.size(); ++k)
                    if (!isDeclaration(list[k].qname))
                        std::swap(list[kept++], list[k]);
                list.resize(kept);
            }
        }
        for (CkuvXmlAttributes::Attribute &a : list) {
            if (declares && isDeclaration(a.qname))
                continue;
            if (a.qname.indexOf(CkuvChar(':')) < 0)
                a.localName = a.qname;
            else
                processName(a.qname, true, a.uri, a.localName);
        }
    }
    if (contentHnd) {
        bool ok;
        if (useNamespaces) {
            CkuvString uri, local;
            processName(tagName, false, uri, local);
            ok = contentHnd->startElement(uri, local, tagName, attributes);
        } else {
            ok = contentHnd->startElement(nullString(), nullString(), tagName, attributes);
        }
        if (!ok)
            return refused(contentHnd->errorString());
    }
    if (!empty)
        return SDone;
    const CkuvString name = std::move(tags.back());
    tags.pop_back();
    return reportEnd(name);
}

// endElement, then endPrefixMapping for each prefix the element declared;
// at the place set last.
Step CkuvXmlSimpleReaderPrivate::reportEnd(const CkuvString &qname)
{
    bool pushed = false;
    if (useNamespaces && !nsPushed.empty()) {
        pushed = nsPushed.back();
        nsPushed.pop_back();
    }
    if (!contentHnd) {
        if (pushed)
            namespaceSupport.popContext();
        return SDone;
    }
    bool ok;
    if (useNamespaces) {
        CkuvString uri, local;
        processName(qname, false, uri, local);
        ok = contentHnd->endElement(uri, local, qname);
    } else {
        ok = contentHnd->endElement(nullString(), nullString(), qname);
    }
    if (!ok)
        return refused(contentHnd->errorString());
    if (pushed) {
        CkuvStringList before = namespaceSupport.prefixes();
        namespaceSupport.popContext();
        CkuvStringList after = namespaceSupport.prefixes();
        for (int k = 0; k < before.size(); ++k)
            if (!after.contains(before.at(k)) && !contentHnd->endPrefixMapping(before.at(k)))
                return refused(contentHnd->errorString());
    }
    return SDone;
}

// At the first character of the element's name, its '<' read: the start
// tag, the content and the end tag.
Step CkuvXmlSimpleReaderPrivate::elementFn(Frame &f)
{
    enum { Start, Named, Between, Space, AttributeNamed, Value, Valued, Slash, Content,
           EndName, EndNamed, EndSpace };
    for (;;) {
        char16_t ch = 0;
        if (f.state != Named && f.state != AttributeNamed && f.state != Value && f.state != Valued
            && f.state != EndNamed && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            if (kuvXmlNameClass(ch) != 0)
                return failHere(XMLERR_ERRORPARSINGELEMENT);
            tagLoc = here();
            if (quickName(nameBuf)) {
                f.state = Named;
                break;
            }
            return call(f, Named, FName, 0);
        case Named:
            if (tags.size() >= size_t(CkuvXmlSimpleReader::MaxElementDepth))
                return fail(XMLERR_TOODEEP, tagLoc);
            tags.push_back(intern(nameBuf));
            // The entries of the list are used again (f.b counts them). A
            // large table goes, rather than being cleared bucket by bucket
            // for every tag after it.
            if (!attributeNames.empty())
                attributeNames = std::unordered_set<std::u16string>();
            f.b = 0;
            f.state = Between;
            break;
        case Between:
        case Space:
            if (kuvXmlIsWs(ch)) {
                f.state = Space;
                if (!skipWs())
                    return needMore();
                break;
            }
            if (ch == '>') {
                if (startTagEnd(false, here(), size_t(f.b)) != SDone)
                    return SErr;
                advance();
                return call(f, Content, FContent);
            }
            if (ch == '/') {
                // Reported at the '/': what follows it is judged after.
                if (startTagEnd(true, here(), size_t(f.b)) != SDone)
                    return SErr;
                advance();
                f.state = Slash;
                break;
            }
            // An attribute follows white space, or the quote of a value.
            if (kuvXmlNameClass(ch) != 0 || (f.state == Between && f.b == 0))
                return failHere(XMLERR_ERRORPARSINGELEMENT);
            attrLoc = here();
            if (quickName(nameBuf)) {
                f.state = AttributeNamed;
                break;
            }
            return call(f, AttributeNamed, FName, 0);
        case AttributeNamed:
            // (The name stays in the name buffer until its value is read.)
            // Most often '=' and the quote follow at once.
            if (peek(ch) && ch == '=') {
                advance();
                f.state = Value;
                if (peek(ch) && (ch == '"' || ch == '\''))
                    break;
                frames.push_back(Frame{FEquals, 1, 0, 0});
                return SCall;
            }
            return call(f, Value, FEquals);
        case Value:
            if (!peek(ch))
                return needMore();
            attrQuick = quickValue(attrValue);
            if (attrQuick) {
                f.state = Valued;
                break;
            }
            return call(f, Valued, FAttValue);
        case Valued: {
            const CkuvString &attrName = intern(nameBuf);
            if (attributeSeen(attrName, size_t(f.b)))
                return fail(XMLERR_DUPLICATEATTRIBUTE, attrLoc);
            std::vector<CkuvXmlAttributes::Attribute> &list = attributes.entries;
            if (size_t(f.b) == list.size())
                list.emplace_back();
            CkuvXmlAttributes::Attribute &a = list[size_t(f.b)];
            a.qname = attrName;
            a.uri.clear();
            a.localName.clear();
            if (attrQuick)
                a.value = std::move(attrValue);
            else
                a.value = kuvXmlText(strBuf);
            ++f.b;
            f.state = Between;
            break;
        }
        case Slash:
            if (ch != '>')
                return failHere(XMLERR_ERRORPARSINGELEMENT);
            advance();
            return SDone;
        case Content: // at the '/' of "</"
            advance();
            f.state = EndName;
            break;
        case EndName:
            if (kuvXmlNameClass(ch) != 0)
                return failHere(XMLERR_ERRORPARSINGELEMENT);
            if (quickName(nameBuf)) {
                f.state = EndNamed;
                break;
            }
            return call(f, EndNamed, FName, 0);
        case EndNamed: {
            if (!peek(ch))
                return needMore();
            if (tags.empty() || !sameText(tags.back(), nameBuf))
                return failHere(XMLERR_TAGMISMATCH);
            const CkuvString name = std::move(tags.back());
            tags.pop_back();
            // The end is reported where the name ends, before any white space.
            setLoc(here());
            if (reportEnd(name) != SDone)
                return SErr;
            f.state = EndSpace;
            break;
        }
        default:
            f = Frame{FDeclEnd, 1, MsgElement, 0};
            return SCall;
        }
    }
}

// ---------------------------------------------------------------- content

Step CkuvXmlSimpleReaderPrivate::reportRun(const Place &at)
{
    if (runFlag && contentHnd && !(reportWhitespaceCharData == false && whitespaceOnly(run))) {
        setLoc(at);
        if (!contentHnd->characters(run))
            return refused(contentHnd->errorString());
    }
    run.clear();
    runFlag = false;
    return SDone;
}

// Content, up to the "</" of the end tag (its '/' not read). f.b counts the
// ']' just before in character data, or in a CDATA section.
Step CkuvXmlSimpleReaderPrivate::contentFn(Frame &f)
{
    enum { Item, Open, Instruction, Bang, Commented, CDataOpened, CData };
    for (;;) {
        char16_t ch = 0;
        switch (f.state) {
        case Item: {
            if ((!ents.empty() || !pendingEnds.empty()) && flushEntityEnds() != SDone)
                return SErr;
            if (!peek(ch))
                return needMore();
            if (ch == '<') {
                // The text in front is reported whatever follows.
                if (reportRun(here()) != SDone)
                    return SErr;
                advance();
                f.b = 0;
                f.state = Open;
                break;
            }
            if (ch == '&') {
                // With the ends of entities reported, a reference ends the run.
                if (reportEntities && reportRun(here()) != SDone)
                    return SErr;
                f.b = 0;
                return call(f, Item, FReference, 0);
            }
            runFlag = true;
            const char16_t *s;
            size_t p, n;
            source(s, p, n);
            size_t k = p;
            int brackets = f.b;
            for (; k < n; ++k) {
                const char16_t c = s[k];
                if (c == '<' || c == '&')
                    break;
                if (c == ']') {
                    ++brackets;
                } else {
                    if (c == '>' && brackets >= 2) {
                        run.append(reinterpret_cast<const CkuvChar *>(s + p), int(k - p));
                        consume(k - p);
                        return failHere(XMLERR_ERRORPARSINGCONTENT);
                    }
                    brackets = 0;
                }
            }
            f.b = brackets;
            run.append(reinterpret_cast<const CkuvChar *>(s + p), int(k - p));
            consume(k - p);
            break;
        }
        case Open:
            if (!peek(ch))
                return needMore();
            if (ch == '/')
                return SDone;
            if (ch == '?')
                return call(f, Instruction, FPI, 0);
            if (ch == '!') {
                advance();
                f.state = Bang;
                break;
            }
            if (kuvXmlIsWs(ch) || ch == '>' || ch == '&' || ch == '-' || ch == '[' || ch == ']' || ch == '<')
                return failHere(XMLERR_ERRORPARSINGCONTENT);
            return call(f, Item, FElement);
        case Instruction:
            if (reportPI() != SDone)
                return SErr;
            f.state = Item;
            break;
        case Bang:
            if (!peek(ch))
                return needMore();
            if (ch == '-')
                return call(f, Commented, FComment);
            if (ch == '[')
                return call(f, CDataOpened, FString, KwCData);
            return failHere(XMLERR_ERRORPARSINGCONTENT);
        case Commented:
            if (reportComment() != SDone)
                return SErr;
            f.state = Item;
            break;
        case CDataOpened:
            strBuf.clear();
            f.b = 0;
            f.state = CData;
            break;
        default: {
            if (!peek(ch))
                return needMore();
            const char16_t *s;
            size_t p, n;
            source(s, p, n);
            size_t k = p;
            for (; k < n; ++k) {
                const char16_t c = s[k];
                if (c == ']') {
                    if (f.b < 2)
                        ++f.b;
                    else
                        strBuf += u']';
                } else if (c == '>' && f.b >= 2) {
                    break;
                } else {
                    strBuf.append(size_t(f.b), u']');
                    f.b = 0;
                    strBuf += c;
                }
            }
            consume(k - p);
            if (k == n)
                break;
            // At the '>' of "]]>".
            setLoc(here());
            if (lexicalHnd && !lexicalHnd->startCDATA())
                return refused(lexicalHnd->errorString());
            if (contentHnd && !contentHnd->characters(kuvXmlText(strBuf)))
                return refused(contentHnd->errorString());
            if (lexicalHnd && !lexicalHnd->endCDATA())
                return refused(lexicalHnd->errorString());
            advance();
            f.b = 0;
            f.state = Item;
            break;
        }
        }
    }
}

// ---------------------------------------------------------------- public reader

CkuvXmlSimpleReader::CkuvXmlSimpleReader() : d(new CkuvXmlSimpleReaderPrivate(this))
{
    d->locator = new CkuvXmlSimpleReaderLocator(this);
    d->located = false;
}

CkuvXmlSimpleReader::~CkuvXmlSimpleReader()
{
    delete d->locator;
    delete d;
}

bool CkuvXmlSimpleReader::feature(const CkuvString &name, bool *ok) const
{
    if (ok)
        *ok = true;
    if (name == CkuvString(NamespacesFeature))
        return d->useNamespaces;
    if (name == CkuvString(NamespacePrefixesFeature))
        return d->useNamespacePrefixes;
    std::printf("Unknown feature %s\n", name.toLatin1().data());
    std::fflush(stdout);
    if (ok)
        *ok = false;
    return false;
}

void CkuvXmlSimpleReader::setFeature(const CkuvString &name, bool value)
{
    if (name == CkuvString(NamespacesFeature)) {
        d->useNamespaces = value;
    } else if (name == CkuvString(NamespacePrefixesFeature)) {
        d->useNamespacePrefixes = value;
    } else if (name == CkuvString(ReportWhitespaceOnlyCharDataFeature)) {
        d->reportWhitespaceCharData = value;
    } else if (name == CkuvString(ReportStartEndEntityFeature)) {
        d->reportEntities = value;
    } else {
        std::printf("Unknown feature %s\n", name.toLatin1().data());
        std::fflush(stdout);
    }
}

bool CkuvXmlSimpleReader::hasFeature(const CkuvString &name) const
{
    return name == CkuvString(NamespacesFeature) || name == CkuvString(NamespacePrefixesFeature);
}

void *CkuvXmlSimpleReader::property(const CkuvString &, bool *ok) const
{
    if (ok)
        *ok = false;
    return nullptr;
}

void CkuvXmlSimpleReader::setProperty(const CkuvString &, void *) {}
bool CkuvXmlSimpleReader::hasProperty(const CkuvString &) const { return false; }

void CkuvXmlSimpleReader::setEntityResolver(CkuvXmlEntityResolver *handler) { d->entityRes = handler; }
CkuvXmlEntityResolver *CkuvXmlSimpleReader::entityResolver() const { return d->entityRes; }
void CkuvXmlSimpleReader::setDTDHandler(CkuvXmlDTDHandler *handler) { d->dtdHnd = handler; }
CkuvXmlDTDHandler *CkuvXmlSimpleReader::DTDHandler() const { return d->dtdHnd; }
void CkuvXmlSimpleReader::setContentHandler(CkuvXmlContentHandler *handler) { d->contentHnd = handler; }
CkuvXmlContentHandler *CkuvXmlSimpleReader::contentHandler() const { return d->contentHnd; }
void CkuvXmlSimpleReader::setErrorHandler(CkuvXmlErrorHandler *handler) { d->errorHnd = handler; }
CkuvXmlErrorHandler *CkuvXmlSimpleReader::errorHandler() const { return d->errorHnd; }
void CkuvXmlSimpleReader::setLexicalHandler(CkuvXmlLexicalHandler *handler) { d->lexicalHnd = handler; }
CkuvXmlLexicalHandler *CkuvXmlSimpleReader::lexicalHandler() const { return d->lexicalHnd; }
void CkuvXmlSimpleReader::setDeclHandler(CkuvXmlDeclHandler *handler) { d->declHnd = handler; }
CkuvXmlDeclHandler *CkuvXmlSimpleReader::declHandler() const { return d->declHnd; }

bool CkuvXmlSimpleReader::parse(const CkuvXmlInputSource &input)
{
    return parse(&input, false);
}

bool CkuvXmlSimpleReader::parse(const CkuvXmlInputSource *input)
{
    return parse(input, false);
}

bool CkuvXmlSimpleReader::parse(const CkuvXmlInputSource *input, bool incremental)
{
    // The source is read (and so advanced); the reader never owns it.
    d->input = const_cast<CkuvXmlInputSource *>(input);
    return d->parseBegin(incremental);
}

bool CkuvXmlSimpleReader::parseContinue()
{
    if (!d->suspended)
        return false;
    d->discardRead();
    const size_t before = d->buf.size();
    d->fill();
    // The data is at its end from the start when nothing new came: the source
    // has no more to fetch, or it was given empty data and holds no bytes
    // that a later piece completes. Only then does the document end here.
    const bool nothingNew = d->buf.size() == before && !d->moreRaw;
    d->startedAtEnd =
        nothingNew && (d->lastMarker == CkuvXmlInputSource::EndOfDocument || !d->sourceHoldsBytes());
    return d->parseOn();
}

} // namespace Zarvik
