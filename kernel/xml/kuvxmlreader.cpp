// The reader: features, the top level, elements, content and references.
// The document type and its declarations are in kuvxmldtd.cpp.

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

#define XMLERR_UNEXPECTEDEOF "CkuvXml: unexpected end of file\n"
#define XMLERR_TAGMISMATCH "CkuvXml: tag mismatch\n"
#define XMLERR_LETTEREXPECTED "CkuvXml: letter is expected\n"
#define XMLERR_UNEXPECTEDCHARACTER "CkuvXml: unexpected character\n"
#define XMLERR_ERRORPARSINGCOMMENT "CkuvXml: error occurred while parsing comment\n"
#define XMLERR_ERRORPARSINGREFERENCE "CkuvXml: error occurred while parsing reference\n"
#define XMLERR_ERRORPARSINGCONTENT "CkuvXml: error occurred while parsing content\n"
#define XMLERR_ERRORPARSINGELEMENT "CkuvXml: error occurred while parsing element\n"
#define XMLERR_INVALIDNAMEFORPI "CkuvXml: invalid name for processing instruction\n"
#define XMLERR_VERSIONEXPECTED "CkuvXml: version expected while reading the XML declaration\n"
#define XMLERR_WRONGVALUEFORSDECL "CkuvXml: wrong value for standalone declaration\n"
#define XMLERR_EDECLORSDDECLEXPECTED \
    "CkuvXml: encoding declaration or standalone declaration expected while reading the XML declaration\n"
#define XMLERR_SDDECLEXPECTED "CkuvXml: standalone declaration expected while reading the XML declaration\n"
#define XMLERR_RECURSIVEENTITIES "CkuvXml: recursive entities\n"
#define XMLERR_EXTERNALGENERALENTITYINAV \
    "CkuvXml: external parsed general entity reference not allowed in attribute value\n"
#define XMLERR_UNPARSEDENTITYREFERENCE "CkuvXml: unparsed entity reference in wrong context\n"
#define XMLERR_NOERROR "CkuvXml: no error occurred\n"
#define XMLERR_TOODEEP "CkuvXml: elements nested too deeply\n"
#define XMLERR_TOOMUCHEXPANSION "CkuvXml: entity expansion exceeds the limit\n"
#define XMLERR_DUPLICATEATTRIBUTE "CkuvXml: attribute given twice\n"

const char *const CkuvXmlSimpleReader::NamespacesFeature = "http://xml.org/sax/features/namespaces";
const char *const CkuvXmlSimpleReader::NamespacePrefixesFeature = "http://xml.org/sax/features/namespace-prefixes";
const char *const CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature =
    "http://zarvik.org/xml/features/report-whitespace-only-CharData";
const char *const CkuvXmlSimpleReader::ReportStartEndEntityFeature =
    "http://zarvik.org/xml/features/report-start-end-entity";

static const char kuvXmlnsUri[] = "http://www.w3.org/2000/xmlns/";

static inline bool isWs(char16_t ch)
{
    return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
}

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

static CkuvString str(const char16_t *p, size_t n)
{
    return CkuvString(reinterpret_cast<const CkuvChar *>(p), int(n));
}

// How much of lit the text at i matches before it ends (or -1 on a mismatch).
static int partialMatch(const CkuvXmlSimpleReaderPrivate::Cur &c, size_t i, const char *lit)
{
    int k = 0;
    for (; lit[k]; ++k) {
        if (i + size_t(k) >= c.n)
            return k;
        if (c.s[i + size_t(k)] != char16_t(lit[k]))
            return -1;
    }
    return k;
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

// ---------------------------------------------------------------- reading and locations

void CkuvXmlSimpleReaderPrivate::fill()
{
    if (!input) {
        lastMarker = CkuvXmlInputSource::EndOfDocument;
        return;
    }
    const size_t before = buf.size();
    moreRaw = false;
    if (typeid(*input) == typeid(CkuvXmlInputSource)) {
        input->d->pieceBytes = pieceBytes;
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

void CkuvXmlSimpleReaderPrivate::discardRead()
{
    // Up to where lines are counted; a token carried on from an entity's
    // text still stands at that entity's reference.
    long long upTo = base + static_cast<long long>(pos);
    if (!carry.empty())
        upTo = std::min(upTo, carryRef);
    advanceLoc(upTo);
    const size_t done = std::min(pos, size_t(locOff - base));
    buf.erase(0, done);
    base += static_cast<long long>(done);
    pos -= done;
}

bool CkuvXmlSimpleReaderPrivate::dataEnded() const
{
    return endedHere || refusedAt >= 0 || (!moreRaw && (!incremental || lastMarker == CkuvXmlInputSource::EndOfDocument));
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

int CkuvXmlSimpleReaderPrivate::lineAt(long long off)
{
    if (off >= locOff && off >= base)
        advanceLoc(off);
    return off > locOff ? locLine + 1 : locLine;
}

int CkuvXmlSimpleReaderPrivate::columnAt(long long off)
{
    if (off >= locOff && off >= base)
        advanceLoc(off);
    return off > locOff ? 0 : locCol;
}

// ---------------------------------------------------------------- errors

void CkuvXmlSimpleReaderPrivate::reportParseError(const CkuvString &message)
{
    error = message;
    if (errorHnd) {
        CkuvString text = message.isNull() ? CkuvString(XMLERR_NOERROR) : message;
        CkuvXmlParseException exception(text, columnAt(curOff) + 1, lineAt(curOff) + 1, CkuvString(""),
                                        CkuvString(""));
        errorHnd->fatalError(exception);
    }
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::failText(const CkuvString &message, const Cur &c,
                                                                     size_t i)
{
    setPos(c, i);
    reportParseError(message);
    return RErr;
}

// A character the grammar lacks at the end of the document is the end of
// the data (or the character that is no text there). Rules judged after a
// construct is complete, and refusals, keep their own message there.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::fail(const char *message, const Cur &c, size_t i)
{
    if (!c.entity && dataEnded() && offOf(c, i) >= base + static_cast<long long>(buf.size()))
        message = refusedAt >= 0 ? XMLERR_UNEXPECTEDCHARACTER : XMLERR_UNEXPECTEDEOF;
    return failText(CkuvString(message), c, i);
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
    curOff = 0;
    expansionNames.clear();
    expandedUnits = 0;
    expansions = 0;
    refusedAt = -1;
    pieceBytes = DefaultPiece;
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
    phase = Prolog;
    xmlDeclPossible = true;
    doctypeRead = false;
    run.clear();
    runFlag = false;
    bracketRun = 0;
    carry.clear();
    carryEnds.clear();
    entityOrder = 0;
    hintStart = -1;
    quiet = Quiet();
    doctypeMark = DoctypeMark();
    reportedMark = ReportedMark();
    carryScan = CarryScan();
    trialHint = ScanHint();
    tagMark = TagMark();
    valueMark = TrialMark();
    attlistMark = TrialMark();
    listMark = TrialMark();
    piMark = TrialMark();
    entityMark = EntityMark();
    trialJoin = TrialJoin();
    subsetJoin = SubsetJoin();
    skippedHeard.clear();
    resolved.clear();
    suspended = incremental;
    if (contentHnd) {
        contentHnd->setDocumentLocator(locator);
        if (!contentHnd->startDocument()) {
            reportParseError(contentHnd->errorString());
            return stop();
        }
    }
    kuv_xml_skipped_entity_in_content = false;
    return parseOn(buf.empty() && lastMarker == CkuvXmlInputSource::EndOfDocument);
}

bool CkuvXmlSimpleReaderPrivate::parseOn(bool startedAtEnd)
{
    Cur c{};
    for (;;) {
        // Answers for references the reading has left behind are not asked again.
        forgetResolvedBefore(base + static_cast<long long>(pos));
        c = Cur{buf.data(), buf.size(), pos, false, 0, false};
        const Res r = readOn(c);
        pos = c.p;
        if (r == RErr)
            return stop();
        if (!moreRaw || refusedAt >= 0)
            break;
        // The source has more of its bytes: the next piece, behind what is
        // left unread. A token longer than a piece makes the pieces grow, so
        // that it is not scanned again and again.
        discardRead();
        pieceBytes = buf.size() - pos > size_t(pieceBytes) ? std::min(pieceBytes, INT_MAX / 4) * 2 : DefaultPiece;
        fill();
    }
    // The data ran out.
    if (refusedAt >= 0) {
        curOff = refusedAt;
        reportParseError(CkuvString(XMLERR_UNEXPECTEDCHARACTER));
        return stop();
    }
    if (phase == AfterRoot && pos == buf.size() && carry.empty()) {
        if (!incremental || startedAtEnd)
            return finishDocument();
        return true;
    }
    if (dataEnded()) {
        setPos(c, buf.size());
        reportParseError(CkuvString(XMLERR_UNEXPECTEDEOF));
        return stop();
    }
    // An error inside the unfinished token ends this call, which brought the
    // character that shows it: the token is read as far as it goes, as if
    // nothing more came, and so reported up to that error.
    if (unfinishedShowsError()) {
        if (!error.isNull())
            return stop(); // reported while a trial asked for it
        endedHere = true;
        c = Cur{buf.data(), buf.size(), pos, false, 0, false};
        const Res r = readOn(c);
        endedHere = false;
        pos = c.p;
        if (r == RErr)
            return stop();
    }
    return true;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::readOn(Cur &c)
{
    keyOff = -1; // a reading counts the events at a place from its first
    Res r = ROk;
    if (phase == Prolog)
        r = prolog(c);
    if (r == ROk && phase == Content)
        r = content(c);
    if (r == ROk && phase == AfterRoot)
        r = misc(c);
    return r;
}

// Whether the unfinished token at the end of what has come already shows an
// error (a trial read).
bool CkuvXmlSimpleReaderPrivate::unfinishedShowsError()
{
    const long long start = base + static_cast<long long>(pos);
    const long long end = base + static_cast<long long>(buf.size());
    if (quiet.kind != QuietNone && quiet.start == start && quiet.end >= start && quiet.end <= end
        && quiet.carry == carry && (carry.empty() || quiet.carryRef == carryRef) && quietSince(quiet.end))
        return false;
    quiet.kind = QuietNone;
    tailKind = QuietNone;
    const bool shows = trialShowsError(pos);
    if (!shows && tailKind != QuietNone) {
        quiet.kind = tailKind;
        quiet.quote = tailQuote;
        quiet.start = start;
        quiet.end = tailAt >= 0 ? tailAt : end;
        quiet.carry = carry;
        quiet.carryRef = carryRef;
        quiet.model = tailModel;
        quiet.expandedUnits = tailUnits;
        quiet.expansions = tailExpansions;
    }
    return shows;
}

static bool allowedCode(unsigned long long code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

static char16_t predefined(const CkuvString &name);

// At '&' in s[0..n): the end of a reference that stands for a character (a
// character reference, a predefined entity, or any entity when anyName),
// 0 while what has come of it may still become one, -1 otherwise.
static long long characterReference(const char16_t *s, size_t n, size_t i, bool anyName)
{
    size_t j = i + 1;
    if (j >= n)
        return 0;
    if (s[j] == '#') {
        const bool hex = ++j < n && s[j] == 'x';
        j += hex ? 1 : 0;
        const size_t digits = j;
        unsigned long long code = 0;
        for (; j < n; ++j) {
            const char16_t ch = s[j];
            int d = ch >= '0' && ch <= '9' ? ch - '0' : -1;
            if (hex && d < 0)
                d = ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0)
                break;
            code = code * (hex ? 16 : 10) + unsigned(d);
            if (code > 0x10FFFF)
                return -1;
        }
        if (j >= n)
            return 0;
        return j > digits && s[j] == ';' && allowedCode(code) ? static_cast<long long>(j + 1) : -1;
    }
    if (kuvXmlNameClass(s[j]) != 0)
        return -1;
    const size_t name = j;
    while (j < n && kuvXmlNameClass(s[j]) != 2)
        ++j;
    if (j >= n)
        return 0;
    if (s[j] != ';' || !(anyName || predefined(str(s + name, j - name))))
        return -1;
    return static_cast<long long>(j + 1);
}

// Whether the characters that have come since `from` leave the stretch the
// last trial ended in as it was: none of them can end it. from moves to the
// end, or to a reference in a value that has not come whole.
// At '&' in buf: the end of a reference to an internal entity whose text
// is plain (no reference, no '<'), counted into the expansions as reading
// it in a value at the top level would count it; 0 while its name has not
// come whole, -1 for any other or one past the limits.
long long CkuvXmlSimpleReaderPrivate::plainReference(size_t k, long long &units, long long &count) const
{
    size_t j = k + 1;
    if (!expansionNames.empty() || (j < buf.size() && kuvXmlNameClass(buf[j]) != 0))
        return -1;
    while (j < buf.size() && kuvXmlNameClass(buf[j]) != 2)
        ++j;
    if (j >= buf.size())
        return 0;
    if (buf[j] != ';')
        return -1;
    const auto it = entities.find(str(buf.data() + k + 1, j - k - 1));
    if (it == entities.end() || it->second.contains(CkuvChar('&')) || it->second.contains(CkuvChar('<')))
        return -1;
    if (units + it->second.size() > CkuvXmlSimpleReader::MaxEntityExpansionUnits
        || count + 1 > CkuvXmlSimpleReader::MaxEntityExpansions)
        return -1;
    units += it->second.size();
    ++count;
    return static_cast<long long>(j + 1);
}

bool CkuvXmlSimpleReaderPrivate::quietSince(long long &from)
{
    const char16_t q = quiet.quote;
    const bool value = quiet.kind == QuietValue || quiet.kind == QuietEntityValue;
    for (size_t k = size_t(from - base); k < buf.size(); ++k) {
        const char16_t ch = buf[k];
        if (value && ch == '&') {
            long long next = characterReference(buf.data(), buf.size(), k, quiet.kind == QuietEntityValue);
            if (next < 0 && quiet.kind == QuietValue)
                next = plainReference(k, quiet.expandedUnits, quiet.expansions);
            if (next < 0)
                return false;
            if (next == 0) {
                from = base + static_cast<long long>(k);
                return true;
            }
            k = size_t(next) - 1;
            continue;
        }
        switch (quiet.kind) {
        case QuietName:
            if (kuvXmlNameClass(ch) == 2)
                return false;
            break;
        case QuietSpace:
            if (!isWs(ch))
                return false;
            break;
        case QuietValue:
            if (ch == q || ch == '<')
                return false;
            break;
        case QuietEntityValue:
            if (ch == q || ch == '%')
                return false;
            break;
        case QuietLiteral:
            if (q ? ch == q : ch == '"' || ch == '\'')
                return false;
            break;
        case QuietDeclValue:
            if (ch == '"' || ch == '\'' || ch == '?')
                return false;
            break;
        case QuietComment:
            if (ch == '-')
                return false;
            break;
        case QuietInstruction:
            if (ch == '?')
                return false;
            break;
        case QuietDigits:
            if (!(ch >= '0' && ch <= '9')
                && !(q == 'x' && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))))
                return false;
            break;
        case QuietModel:
            if (!quiet.model.feed(ch))
                return false;
            break;
        case QuietNone:
            return false;
        }
    }
    from = base + static_cast<long long>(buf.size());
    return true;
}

// A trial found the value from `from` to c.n cut by the end of the data:
// the next trial's characters are looked at from the reference the data
// ends in, if it is short; a long one is left to its name's stretch. From
// is where the trial began reading the value, which no reference straddles.
void CkuvXmlSimpleReaderPrivate::valueEndsInData(const Cur &c, size_t from, QuietKind kind, char16_t quote)
{
    if (!probing)
        return;
    size_t k = c.n;
    while (k > from && c.s[k - 1] != ';' && (c.s[k - 1] == '#' || kuvXmlNameClass(c.s[k - 1]) != 2))
        --k;
    const bool inReference = k > from && (c.s[k - 1] == '&' || c.s[k - 1] == '%');
    if (inReference && c.n - k > 32)
        return;
    dataEndsIn(c, kind, quote, inReference ? offOf(c, k - 1) : -1);
}

void CkuvXmlSimpleReaderPrivate::forgetDeclaredInTrial()
{
    for (const auto &name : declaredInTrial) {
        switch (name.first) {
        case General:
            entities.erase(name.second);
            break;
        case Parameter:
            parameterEntities.erase(name.second);
            break;
        case ExternGeneral:
            externEntities.erase(name.second);
            break;
        case ExternParameter:
            externParameterEntities.erase(name.second);
            break;
        }
    }
    declaredInTrial.clear();
}

// Reads what has come, from `from` on, as if nothing more came, with the
// handlers detached, and puts the reader's state back: true when it shows
// an error before the end. The resolver's answers stay for the reading
// that follows. A trial that needs an answer before what stands ahead of
// its reference has been reported has that reported first; an error in
// that reporting is reported at once (true, with the error set).
bool CkuvXmlSimpleReaderPrivate::trialShowsError(size_t from)
{
    for (;;) {
        const bool shows = trialRead(from);
        if (trialWantsReport < 0)
            return shows;
        if (!reportDoctypeUpTo(trialWantsReport))
            return true;
    }
}

bool CkuvXmlSimpleReaderPrivate::trialRead(size_t from)
{
    trialWantsReport = -1;
    trialStopped = false;
    trialContent = contentHnd;
    CkuvXmlReaderTokenState saved = *this;
    // The handlers are taken out for the trial and put back after it.
    CkuvXmlContentHandler *content = nullptr;
    CkuvXmlErrorHandler *errors = nullptr;
    CkuvXmlDTDHandler *dtd = nullptr;
    CkuvXmlLexicalHandler *lexical = nullptr;
    CkuvXmlDeclHandler *decl = nullptr;
    const auto swapHandlers = [&] {
        std::swap(content, contentHnd);
        std::swap(errors, errorHnd);
        std::swap(dtd, dtdHnd);
        std::swap(lexical, lexicalHnd);
        std::swap(decl, declHnd);
    };
    swapHandlers();
    probing = true;
    endedHere = true;
    keptForTrial = false;
    declaredInTrial.clear();
    Cur c{buf.data(), buf.size(), from, false, 0, false};
    bool shows = readOn(c) == RErr && !error.isNull() && error != CkuvString(XMLERR_UNEXPECTEDEOF);
    if (trialStopped) {
        // Nothing was looked at behind the reference.
        shows = false;
        tailKind = QuietNone;
    }
    tailUnits = expandedUnits;
    tailExpansions = expansions;
    endedHere = false;
    probing = false;
    swapHandlers();

    static_cast<CkuvXmlReaderTokenState &>(*this) = std::move(saved);
    if (keptForTrial) {
        tags.swap(keptTags);
        nsPushed.swap(keptNsPushed);
        std::swap(*namespaceSupport.d, keptNamespaces);
        keptTags.clear();
        keptNsPushed.clear();
        keptForTrial = false;
    }
    // Names declared since the subset's last mark; the mark keeps the others.
    forgetDeclaredInTrial();
    if (markDoctype) {
        swapDoctypeTables();
        markDoctype = false;
    }
    return shows;
}

bool CkuvXmlSimpleReaderPrivate::stop()
{
    tags.clear();
    suspended = false;
    if (input)
        input->endOfBytes(nullptr);
    return false;
}

// The document ends behind its last character: endDocument() and a refusal
// of it are located there, however the text came.
bool CkuvXmlSimpleReaderPrivate::finishDocument()
{
    phase = Finished;
    suspended = false;
    curOff = base + static_cast<long long>(buf.size());
    if (contentHnd && !contentHnd->endDocument()) {
        reportParseError(contentHnd->errorString());
        return false;
    }
    return true;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::prolog(Cur &c)
{
    for (;;) {
        size_t i = c.p;
        if (i >= c.n)
            return RMore;
        if (base + static_cast<long long>(i) == 0 && c.s[i] == 0xFEFF) {
            c.p = i + 1;
            continue;
        }
        char16_t ch = c.s[i];
        if (isWs(ch)) {
            while (i < c.n && isWs(c.s[i]))
                ++i;
            c.p = i;
            xmlDeclPossible = false;
            continue;
        }
        if (ch != '<')
            return fail(XMLERR_ERRORPARSINGELEMENT, c, i);
        if (i + 1 >= c.n)
            return RMore;
        char16_t ch2 = c.s[i + 1];
        if (ch2 == '?') {
            Res r = piItem(c, i, xmlDeclPossible);
            if (r != ROk)
                return r;
            xmlDeclPossible = false;
            continue;
        }
        if (ch2 == '!') {
            if (i + 2 >= c.n)
                return RMore;
            char16_t ch3 = c.s[i + 2];
            if (ch3 == 'D') {
                // A second one is read (and reported) whole before it is refused.
                Res r = doctypeDecl(c);
                if (r != ROk)
                    return r;
                if (doctypeRead)
                    return failText(CkuvString("CkuvXml: more than one document type definition\n"), c, c.p);
                doctypeRead = true;
                xmlDeclPossible = false;
                continue;
            }
            if (ch3 == '-') {
                Res r = commentItem(c, i);
                if (r != ROk)
                    return r;
                xmlDeclPossible = false;
                continue;
            }
            return fail(XMLERR_ERRORPARSINGELEMENT, c, i + 2);
        }
        phase = Content;
        return ROk;
    }
}

// An instruction (or the XML declaration), reported to the content handler;
// c.p moves past it.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::piItem(Cur &c, size_t i, bool xmlDeclAllowed)
{
    CkuvString target, data;
    bool wasDecl = false;
    size_t j = i;
    Res r = pi(c, j, xmlDeclAllowed, target, data, wasDecl);
    if (r != ROk)
        return r;
    setPos(c, j);
    if (contentHnd) {
        if (wasDecl) {
            if (reportXmlDecl(c, j) != ROk)
                return RErr;
        } else if (!contentHnd->processingInstruction(target, data)) {
            return refused(contentHnd->errorString(), c, j);
        }
    }
    c.p = j;
    return ROk;
}

// A comment, reported to the lexical handler; c.p moves past it.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::commentItem(Cur &c, size_t i)
{
    size_t j = i;
    CkuvString text;
    Res r = comment(c, j, text);
    if (r != ROk)
        return r;
    setPos(c, j);
    if (lexicalHnd && !lexicalHnd->comment(text))
        return refused(lexicalHnd->errorString(), c, j);
    c.p = j;
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::reportXmlDecl(const Cur &c, size_t i)
{
    CkuvString data = CkuvString("version='") + xmlVersion + CkuvString("'");
    if (!encoding.isEmpty())
        data += CkuvString(" encoding='") + encoding + CkuvString("'");
    if (standalone == 0)
        data += CkuvString(" standalone='yes'");
    else if (standalone == 1)
        data += CkuvString(" standalone='no'");
    if (!contentHnd->processingInstruction(CkuvString("xml"), data))
        return refused(contentHnd->errorString(), c, i);
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::misc(Cur &c)
{
    return tokens(c, true);
}

// One item after the document element at c.p.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::miscToken(Cur &c)
{
    size_t i = c.p;
    char16_t ch = c.s[i];
    if (isWs(ch)) {
        while (i < c.n && isWs(c.s[i]))
            ++i;
        c.p = i;
        return ROk;
    }
    if (ch != '<')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    if (i + 1 >= c.n)
        return RMore;
    if (c.s[i + 1] == '?')
        return piItem(c, i, false);
    if (c.s[i + 1] == '!') {
        if (i + 2 < c.n) {
            const char16_t ch3 = c.s[i + 2];
            if (isWs(ch3) || ch3 == '<' || ch3 == '?' || ch3 == '!')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, i + 2);
        }
        return commentItem(c, i);
    }
    return fail(XMLERR_UNEXPECTEDCHARACTER, c, i + 1);
}

// ---------------------------------------------------------------- resumed scans

// Where to go on scanning an unfinished token that starts at startOff: past
// what an earlier attempt already looked at, so that data coming in small
// pieces is not scanned again and again.
size_t CkuvXmlSimpleReaderPrivate::resumeScan(const Cur &c, long long startOff, size_t from, char16_t *quote) const
{
    if (c.entity || (c.split != 0 && !markable(c)))
        return from;
    long long at = static_cast<long long>(from);
    if (c.split == 0 && hintStart == startOff && hintScanned - base > at) {
        at = hintScanned - base;
        if (quote)
            *quote = hintQuote;
    }
    if (probing && trialHint.start == startOff && trialHint.scanned - base - c.shift > at) {
        at = trialHint.scanned - base - c.shift;
        if (quote)
            *quote = trialHint.quote;
    }
    return size_t(at);
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::suspendScan(const Cur &c, long long startOff, size_t at,
                                                                        char16_t quote)
{
    // A trial's own state is put back after it: its hint is kept apart.
    if (markable(c) && at >= c.split)
        trialHint = ScanHint{startOff, offOf(c, at), quote};
    if (!c.entity && c.split == 0) {
        hintStart = startOff;
        hintScanned = offOf(c, at);
        hintQuote = quote;
    }
    return RMore;
}

// Past the white space from k up to end; white space the data ends in is
// left alone by the next trials while only white space comes.
size_t CkuvXmlSimpleReaderPrivate::skipSpace(const Cur &c, size_t k, size_t end)
{
    while (k < end && isWs(c.s[k]))
        ++k;
    if (k >= c.n)
        dataEndsIn(c, QuietSpace);
    return k;
}

// ---------------------------------------------------------------- names

CkuvString CkuvXmlSimpleReaderPrivate::intern(const char16_t *p, size_t len)
{
    if (len == 0)
        return CkuvString("");
    unsigned h = unsigned(len) * 31u + p[0] * 7u + p[len - 1] * 3u + p[len / 2];
    CkuvString &slot = nameCache[h & 255u];
    if (size_t(slot.size()) == len && std::memcmp(slot.unicode(), p, len * 2) == 0)
        return slot;
    slot = str(p, len);
    return slot;
}

// Moves i past a name. RMore when the text ends inside it.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::scanName(const Cur &c, size_t &i, bool required)
{
    if (i >= c.n) {
        if (!c.whole)
            return RMore;
        return required ? fail(XMLERR_LETTEREXPECTED, c, i) : ROk;
    }
    if (kuvXmlNameClass(c.s[i]) != 0) {
        if (required)
            return fail(XMLERR_LETTEREXPECTED, c, i);
        return ROk;
    }
    ++i;
    while (i < c.n && kuvXmlNameClass(c.s[i]) != 2)
        ++i;
    if (i == c.n)
        dataEndsIn(c, QuietName);
    return i < c.n || c.whole ? ROk : RMore;
}

// ---------------------------------------------------------------- comments and PIs

// At "<!": reads "<!--" ... "-->"; the text between into text.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::comment(Cur &c, size_t &i, CkuvString &text)
{
    const size_t start = i;
    int m = partialMatch(c, i, "<!--");
    if (m < 0) {
        size_t bad = i + 2;
        while (bad < c.n && bad < i + 4 && c.s[bad] == '-')
            ++bad;
        return fail(XMLERR_ERRORPARSINGCOMMENT, c, bad);
    }
    if (m < 4)
        return RMore;
    size_t j = i + 4;
    const long long startOff = offOf(c, start);
    j = resumeScan(c, startOff, j);
    for (;;) {
        while (j < c.n && c.s[j] != '-')
            ++j;
        if (j >= c.n)
            dataEndsIn(c, QuietComment);
        if (j + 1 >= c.n) {
            return suspendScan(c, startOff, j, 0);
        }
        if (c.s[j + 1] != '-') {
            ++j;
            continue;
        }
        if (j + 2 >= c.n) {
            return suspendScan(c, startOff, j, 0);
        }
        if (c.s[j + 2] != '>')
            return fail(XMLERR_ERRORPARSINGCOMMENT, c, j + 2);
        break;
    }
    text = str(c.s + i + 4, j - i - 4);
    i = j + 3;
    return ROk;
}

// An instruction past its target that the end of the data cuts off.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::instructionCut(const Cur &c)
{
    if (c.s[c.n - 1] != '?') // a '?' may begin the "?>"
        dataEndsIn(c, QuietInstruction);
    return fail(XMLERR_UNEXPECTEDCHARACTER, c, c.n);
}

// At "<?": a processing instruction, or the XML declaration when allowed.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::pi(Cur &c, size_t &i, bool xmlDeclAllowed,
                                                               CkuvString &target, CkuvString &data,
                                                               bool &wasXmlDecl)
{
    const size_t start = i;
    const long long startOff = offOf(c, start);
    if (i + 2 < c.n && kuvXmlNameClass(c.s[i + 2]) != 0)
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i + 2);
    // The whole instruction must be in the text first, unless the document
    // ends inside it.
    size_t end = i + 2;
    end = resumeScan(c, startOff, end);
    bool cut = false;
    for (;;) {
        while (end < c.n && c.s[end] != '?')
            ++end;
        if (end + 1 >= c.n) {
            if (!cutByEnd(c))
                return suspendScan(c, startOff, end, 0);
            if (probing)
                suspendScan(c, startOff, end, 0); // the next trial goes on from here
            cut = true;
            end = c.n;
            break;
        }
        if (c.s[end + 1] == '>')
            break;
        ++end;
    }
    // A trial that has read the target before goes on behind it.
    if (cut && markFor(piMark, c, i))
        return instructionCut(c);
    Cur t = part(c, end, i, !cut);
    size_t j = i + 2;
    Res r = scanName(t, j, true);
    if (r == RErr)
        return r;
    if (r == RMore)
        return fail(XMLERR_LETTEREXPECTED, c, j);
    target = intern(c.s + i + 2, j - i - 2);
    if (target.toLower() == CkuvString("xml")) {
        if (!xmlDeclAllowed || target != CkuvString("xml"))
            return fail(XMLERR_INVALIDNAMEFORPI, c, j);
        wasXmlDecl = true;
        // version, then encoding and standalone, as name='value' pairs.
        int step = 0;
        for (;;) {
            size_t k = j;
            k = skipSpace(c, k, end);
            // A '?' the end cuts off may begin the "?>".
            if (k == end || (cut && k + 1 == end && c.s[k] == '?')) {
                if (cut)
                    return fail(XMLERR_UNEXPECTEDCHARACTER, c, c.n);
                if (step == 0)
                    return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
                j = k;
                break;
            }
            // Behind the version a '?' begins the "?>": the character after it is the wrong one.
            if (step > 0 && c.s[k] == '?')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, k + 1);
            if (k == j || kuvXmlNameClass(c.s[k]) != 0)
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            size_t nameStart = k;
            r = scanName(t, k, true);
            if (r != ROk)
                return r == RErr ? r : fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            CkuvString name = str(c.s + nameStart, k - nameStart);
            k = skipSpace(c, k, end);
            if (k >= end || c.s[k] != '=')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            ++k;
            k = skipSpace(c, k, end);
            if (k >= end || (c.s[k] != '"' && c.s[k] != '\''))
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            char16_t quote = c.s[k];
            size_t v = k + 1;
            while (v < end && c.s[v] != quote)
                ++v;
            if (v >= end) {
                if (cut && c.s[c.n - 1] != '?') // a '?' may begin the "?>"
                    dataEndsIn(c, QuietDeclValue);
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, v);
            }
            CkuvString value = str(c.s + k + 1, v - k - 1);
            if (step == 0) {
                if (name != CkuvString("version"))
                    return failText(CkuvString(XMLERR_VERSIONEXPECTED), c, v + 1);
                // A version number is letters, digits and "_.:-" only.
                for (int n = 0; n < value.size() || n == 0; ++n) {
                    const char16_t vc = n < value.size() ? char16_t(value.at(n).unicode()) : 0;
                    if (!((vc >= 'a' && vc <= 'z') || (vc >= 'A' && vc <= 'Z') || (vc >= '0' && vc <= '9')
                          || vc == '_' || vc == '.' || vc == ':' || vc == '-'))
                        return fail(XMLERR_UNEXPECTEDCHARACTER, c, k + 1 + size_t(n));
                }
                xmlVersion = value;
                step = 1;
            } else if (step == 1 && name == CkuvString("encoding")) {
                if (!CkuvXmlUtils::isEncName(value) || CkuvTextCodec::codecForName(value.toLatin1()) == nullptr)
                    return failText(CkuvString("CkuvXml: encoding not supported: ") + value + CkuvString("\n"), c,
                                    k + 1);
                encoding = value;
                step = 2;
            } else if (step == 3 || (step == 2 && standalone != 2)) {
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, nameStart);
            } else if (name == CkuvString("standalone")) {
                if (value == CkuvString("yes"))
                    standalone = 0;
                else if (value == CkuvString("no"))
                    standalone = 1;
                else
                    return failText(CkuvString(XMLERR_WRONGVALUEFORSDECL), c, v + 1);
                step = 3;
            } else {
                return failText(CkuvString(step == 1 ? XMLERR_EDECLORSDDECLEXPECTED : XMLERR_SDDECLEXPECTED), c, v + 1);
            }
            j = v + 1;
        }
        data = CkuvString();
        i = end + 2;
        return ROk;
    }
    wasXmlDecl = false;
    // White space or a '?' follows the target; a '?' that does not begin
    // the "?>" is the first character of the data.
    if (j < end && !isWs(c.s[j]) && c.s[j] != '?')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    if (cut) {
        if (markable(c))
            setMark(piMark, c, i, j);
        return instructionCut(c);
    }
    while (j < end && isWs(c.s[j]))
        ++j;
    data = j < end ? str(c.s + j, end - j) : CkuvString("");
    i = end + 2;
    return ROk;
}

// ---------------------------------------------------------------- references

bool CkuvXmlSimpleReaderPrivate::appendCodePoint(CkuvString &out, char32_t code)
{
    if (code > 0x10FFFF)
        return false;
    if (code >= 0x10000) {
        code -= 0x10000;
        out.append(CkuvChar(kuint16(0xD800 + (code >> 10))));
        out.append(CkuvChar(kuint16(0xDC00 + (code & 0x3FF))));
        return true;
    }
    if (!(code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
          || (code >= 0xE000 && code <= 0xFFFD)))
        return false;
    out.append(CkuvChar(kuint16(code)));
    return true;
}

// At '&': a character reference (isChar, code) or an entity name, up to and
// past the ';'.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::readReference(const Cur &c, size_t &i, bool &isChar,
                                                                          char32_t &code, CkuvString &name)
{
    size_t j = i + 1;
    if (j >= c.n) // what ends a whole text (a quote) starts no name
        return c.whole ? fail(XMLERR_LETTEREXPECTED, c, j) : RMore;
    if (c.s[j] == '#') {
        isChar = true;
        ++j;
        bool hex = false;
        if (j < c.n && c.s[j] == 'x') {
            hex = true;
            ++j;
        }
        size_t digits = j;
        unsigned long long value = 0;
        bool overflow = false;
        for (; j < c.n; ++j) {
            char16_t ch = c.s[j];
            unsigned d;
            if (ch >= '0' && ch <= '9')
                d = ch - '0';
            else if (hex && ch >= 'a' && ch <= 'f')
                d = ch - 'a' + 10;
            else if (hex && ch >= 'A' && ch <= 'F')
                d = ch - 'A' + 10;
            else
                break;
            value = value * (hex ? 16 : 10) + d;
            if (value > 0x10FFFF)
                overflow = true;
            if (value > 0xFFFFFFFFull)
                value = 0xFFFFFFFFull;
        }
        if (j >= c.n) {
            dataEndsIn(c, QuietDigits, hex ? 'x' : 0);
            return c.whole ? fail(XMLERR_ERRORPARSINGREFERENCE, c, j) : RMore;
        }
        if (j == digits || c.s[j] != ';' || overflow)
            return fail(XMLERR_ERRORPARSINGREFERENCE, c, j);
        code = char32_t(value);
        i = j + 1;
        return ROk;
    }
    isChar = false;
    size_t nameStart = j;
    // Anything but ';' is taken for the start of a name.
    if (c.s[j] != ';' && kuvXmlNameClass(c.s[j]) != 0)
        return fail(XMLERR_LETTEREXPECTED, c, j);
    Res r = scanName(c, j, false);
    if (r == RMore)
        return c.whole ? fail(XMLERR_ERRORPARSINGREFERENCE, c, j) : RMore;
    if (j == nameStart || j >= c.n || c.s[j] != ';')
        return fail(XMLERR_ERRORPARSINGREFERENCE, c, j);
    name = intern(c.s + nameStart, j - nameStart);
    i = j + 1;
    return ROk;
}

static char16_t predefined(const CkuvString &name)
{
    if (name == CkuvLatin1String("amp"))
        return '&';
    if (name == CkuvLatin1String("lt"))
        return '<';
    if (name == CkuvLatin1String("gt"))
        return '>';
    if (name == CkuvLatin1String("apos"))
        return '\'';
    if (name == CkuvLatin1String("quot"))
        return '"';
    return 0;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::enterEntity(const CkuvString &name, size_t units,
                                                                        const Cur &c, size_t i)
{
    // Texts open inside one another beyond one more than the internal
    // entities of either kind are taken for a recursion.
    const size_t internal = std::max(entities.size(), parameterEntities.size());
    if (expansionNames.size() + 1 > internal + 1)
        return fail(XMLERR_RECURSIVEENTITIES, c, i);
    expandedUnits += static_cast<long long>(units);
    ++expansions;
    if (expandedUnits > CkuvXmlSimpleReader::MaxEntityExpansionUnits
        || expansions > CkuvXmlSimpleReader::MaxEntityExpansions
        || expansionNames.size() >= size_t(CkuvXmlSimpleReader::MaxEntityDepth))
        return fail(XMLERR_TOOMUCHEXPANSION, c, i);
    expansionNames.push_back(name);
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::skipped(const CkuvString &name, bool inContent,
                                                                    const Cur &c, size_t i)
{
    if (!contentHnd)
        return ROk;
    setPos(c, i);
    kuv_xml_skipped_entity_in_content = inContent;
    bool ok = contentHnd->skippedEntity(name);
    kuv_xml_skipped_entity_in_content = false;
    if (!ok)
        return refused(contentHnd->errorString(), c, i);
    return ROk;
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

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::resolveExternal(const CkuvString &pub,
                                                                            const CkuvString &sys, bool &found,
                                                                            CkuvString &text, const Cur &c,
                                                                            size_t i)
{
    found = false;
    if (!entityRes)
        return ROk;
    const std::pair<long long, size_t> key = eventKey(c, i);
    auto at = resolved.find(key);
    if (at == resolved.end() || at->second.publicId != pub || at->second.systemId != sys) {
        if (!mayResolveInTrial())
            return RErr;
        Resolved answer;
        answer.publicId = pub;
        answer.systemId = sys;
        CkuvXmlInputSource *source = nullptr;
        setPos(c, i);
        answer.accepted = entityRes->resolveEntity(pub, sys, source);
        if (!answer.accepted)
            answer.refusal = entityRes->errorString();
        else if (source) {
            answer.text = stripTextDecl(source->data());
            answer.found = true;
        }
        delete source;
        at = resolved.insert_or_assign(key, std::move(answer)).first;
    }
    const Resolved &answer = at->second;
    if (!answer.accepted)
        return refused(answer.refusal, c, i);
    text = answer.text;
    found = answer.found;
    return ROk;
}

// ---------------------------------------------------------------- attribute values

// At the opening quote: the value, with references replaced, into out.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::attValue(const Cur &c, size_t &i, CkuvString &out)
{
    if (i >= c.n)
        return c.whole || cutByEnd(c) ? fail(XMLERR_UNEXPECTEDCHARACTER, c, i) : RMore;
    char16_t quote = c.s[i];
    if (quote != '"' && quote != '\'')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    size_t j = i + 1;
    // A trial goes on in a value the data ends in from its mark (no quote
    // stands before it).
    const bool marking = markable(c);
    const bool marked = markFor(valueMark, c, i);
    size_t end = marked ? indexOf(c, valueMark.at) : j;
    while (end < c.n && c.s[end] != quote)
        ++end;
    // A value the document's end cuts off is read as far as it goes.
    const bool cut = end >= c.n && cutByEnd(c);
    if (end >= c.n && !cut)
        return c.whole ? fail(XMLERR_UNEXPECTEDCHARACTER, c, end) : RMore;
    size_t from = j;
    if (!cut) {
        // Plain values (the usual case) are taken in one piece.
        size_t k = j;
        while (k < end && c.s[k] != '&' && c.s[k] != '<')
            ++k;
        if (k == end) {
            out = str(c.s + j, end - j);
            i = end + 1;
            return ROk;
        }
    } else if (marked) {
        resumeMark(valueMark, c, i, from);
    } else if (marking) {
        setMark(valueMark, c, i, j, 0, true);
    }
    out = CkuvString("");
    Cur t = part(c, end, from, true);
    TextCarry carry;
    if (cut)
        valueEndsInData(c, from, QuietValue, quote);
    const bool track = cut && marking;
    if (track)
        valueTrack = ValueTrack{&t, from, 0, expandedUnits, expansions};
    const Res r = attText(t, out, carry, false);
    if (track) {
        setMark(valueMark, c, i, valueTrack.at, 0, true);
        valueMark.units = valueTrack.units;
        valueMark.expansions = valueTrack.expansions;
        valueTrack.value = nullptr;
    }
    if (r != ROk)
        return RErr;
    if (cut)
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, end);
    i = end + 1;
    return ROk;
}

// At '&' (or '%'): the reference runs to the end of the text, so in an
// entity's text read in place it goes on in what follows its reference.
bool kuvXmlUnfinishedReference(const CkuvXmlSimpleReaderPrivate::Cur &c, size_t i)
{
    size_t k = i + 1;
    while (k < c.n && c.s[k] != ';' && (c.s[k] == '#' || kuvXmlNameClass(c.s[k]) != 2))
        ++k;
    return k >= c.n;
}

CkuvXmlSimpleReaderPrivate::Cur CkuvXmlSimpleReaderPrivate::joinCarry(const Cur &c, TextCarry &carry,
                                                                      std::u16string &buffer, size_t upTo)
{
    const size_t split = carry.text.size();
    buffer.clear();
    buffer.swap(carry.text);
    buffer.append(c.s + c.p, upTo - c.p);
    Cur t = part(c, buffer.size(), 0, c.whole);
    t.s = buffer.data();
    t.split = split;
    t.splitRef = carry.ref;
    t.shift = c.shift + static_cast<long long>(c.p) - static_cast<long long>(split);
    return t;
}

// Text of a literal, or an entity's text read in one, from c.p to its end;
// reference(c, i, out, carry) reads what stands at a character of stops. An
// entity's text runs on: it is read in place of its reference, so a
// reference it leaves unfinished is handed back in carry and goes on in the
// text after it.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::literalText(Cur &c, CkuvString &out, TextCarry &carry,
                                                                        bool runsOn, ReferenceAt reference,
                                                                        const char *stops)
{
    std::u16string joined;
    for (;;) {
        if (!carry.text.empty()) {
            // What comes next goes on a reference an entity's text left
            // unfinished: its characters are no longer judged one by one.
            if (!runsOn && probing)
                tailKind = QuietNone;
            const size_t split = carry.text.size();
            const long long ref = carry.ref;
            Cur t = joinCarry(c, carry, joined, c.n);
            if (runsOn && kuvXmlUnfinishedReference(t, 0)) {
                carry.text = joined;
                carry.ref = ref;
                c.p = c.n;
                return ROk;
            }
            size_t k = 0;
            if ((this->*reference)(t, k, out, carry) != ROk)
                return RErr;
            c.p += k - split;
            continue;
        }
        if (valueTrack.value == &c)
            valueTrack = ValueTrack{&c, c.p, out.size(), expandedUnits, expansions};
        if (c.p >= c.n)
            return ROk;
        const char16_t ch = c.s[c.p];
        if (ch >= 128 || !std::strchr(stops, char(ch))) {
            const size_t s0 = c.p;
            while (c.p < c.n && (c.s[c.p] >= 128 || !std::strchr(stops, char(c.s[c.p]))))
                ++c.p;
            out.append(reinterpret_cast<const CkuvChar *>(c.s + s0), int(c.p - s0));
            continue;
        }
        if (runsOn && ch != '<' && kuvXmlUnfinishedReference(c, c.p)) {
            carry.text.assign(c.s + c.p, c.n - c.p);
            carry.ref = offOf(c, c.p);
            c.p = c.n;
            return ROk;
        }
        if ((this->*reference)(c, c.p, out, carry) != ROk)
            return RErr;
    }
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::attText(Cur &c, CkuvString &out, TextCarry &carry,
                                                                    bool runsOn)
{
    return literalText(c, out, carry, runsOn, &CkuvXmlSimpleReaderPrivate::attReferenceAt, "&<");
}

// At '&' in a value: the reference, i moved past it; '<' is refused.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::attReferenceAt(const Cur &c, size_t &i, CkuvString &out,
                                                                           TextCarry &carry)
{
    if (c.s[i] == '<')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    bool isChar = false;
    char32_t code = 0;
    CkuvString name;
    if (readReference(c, i, isChar, code, name) != ROk)
        return RErr;
    if (isChar)
        return appendCodePoint(out, code) ? ROk : fail(XMLERR_ERRORPARSINGREFERENCE, c, i - 1);
    return attReference(name, out, c, i - 1, carry);
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::attReference(const CkuvString &name, CkuvString &out,
                                                                         const Cur &at, size_t atI, TextCarry &carry)
{
    if (char16_t ch = predefined(name)) {
        out.append(CkuvChar(kuint16(ch)));
        return ROk;
    }
    auto it = entities.find(name);
    if (it != entities.end()) {
        const CkuvString text = it->second;
        if (enterEntity(name, size_t(text.size()), at, atI) != ROk)
            return RErr;
        Cur e{reinterpret_cast<const char16_t *>(text.unicode()), size_t(text.size()), 0, true, offOf(at, atI), true};
        Res r = attText(e, out, carry, true);
        leaveEntity();
        return r;
    }
    auto ext = externEntities.find(name);
    if (ext != externEntities.end()) {
        if (ext->second.notation.isNull())
            return fail(XMLERR_EXTERNALGENERALENTITYINAV, at, atI);
        return fail(XMLERR_UNPARSEDENTITYREFERENCE, at, atI);
    }
    return skipped(name, false, at, atI);
}

// ---------------------------------------------------------------- elements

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

// Whether an attribute of the tag being read is named name; the names go
// into a table once the list is long, so that a tag's check stays linear.
bool CkuvXmlSimpleReaderPrivate::attributeSeen(const CkuvString &name)
{
    const std::vector<CkuvXmlAttributes::Attribute> &list = attributes.entries;
    constexpr size_t Few = 16;
    if (list.size() < Few) {
        for (const CkuvXmlAttributes::Attribute &other : list)
            if (other.qname == name)
                return true;
        return false;
    }
    if (attributeNames.empty())
        for (const CkuvXmlAttributes::Attribute &other : list)
            attributeNames.emplace(reinterpret_cast<const char16_t *>(other.qname.unicode()), size_t(other.qname.size()));
    return !attributeNames.emplace(reinterpret_cast<const char16_t *>(name.unicode()), size_t(name.size())).second;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::startTag(Cur &c)
{
    const size_t start = c.p; // at '<'
    const long long startOff = offOf(c, start);
    if (start + 1 < c.n && kuvXmlNameClass(c.s[start + 1]) != 0)
        return fail(XMLERR_ERRORPARSINGELEMENT, c, start + 1);
    // Find the end of the tag outside quoted values first.
    char16_t quote = 0;
    size_t end = resumeScan(c, startOff, start + 1, &quote);
    for (; end < c.n; ++end) {
        char16_t ch = c.s[end];
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '>') {
            break;
        }
    }
    // A tag the document's end cuts off is read as far as it goes.
    const bool cut = end >= c.n && cutByEnd(c);
    if (end >= c.n && !cut)
        return suspendScan(c, startOff, end, quote);
    if (cut && probing)
        suspendScan(c, startOff, end, quote); // the next trial goes on from here
    Cur t = part(c, end, start + 1, !cut);
    // Attributes: name, '=', quoted value; all collected (straight into the
    // list) before any is reported.
    std::vector<CkuvXmlAttributes::Attribute> &list = attributes.entries;
    list.clear();
    // A large table goes, rather than being cleared bucket by bucket for
    // every tag after it.
    if (!attributeNames.empty())
        attributeNames = std::unordered_set<std::u16string>();
    bool empty = false;
    size_t junk = 0; // a character after "/" that is not '>'
    size_t i = start + 1;
    CkuvString qname;
    Res r = ROk;
    // A trial of a tag the data ends in goes on from its mark.
    TagMark *mark = cut && markable(c) ? &tagMark : nullptr;
    const bool resumed = mark && resumeMark(*mark, c, start, i);
    bool inValue = resumed && mark->stage == 1;
    if (!resumed) {
        r = scanName(t, i, true);
        if (r == RErr)
            return r;
        if (r == RMore)
            return fail(XMLERR_ERRORPARSINGELEMENT, c, i);
        qname = intern(c.s + start + 1, i - start - 1);
        if (tags.size() >= size_t(CkuvXmlSimpleReader::MaxElementDepth))
            return fail(XMLERR_TOODEEP, c, start + 1);
        if (mark)
            *mark = TagMark();
    }
    for (int count = mark ? mark->count : 0;; ++count) {
        size_t k = i, nameStart, nameEnd;
        if (inValue) {
            nameStart = indexOf(c, mark->nameStart);
            nameEnd = indexOf(c, mark->nameEnd);
            inValue = false;
        } else {
            // Behind a value's quote its end has come; behind the tag's
            // name, once a character follows.
            if (mark && setMark(*mark, c, start, i, 0, count > 0))
                mark->count = count;
            k = skipSpace(c, k, end);
            if (k >= end) {
                if (cut) {
                    dataEndsIn(c, QuietSpace);
                    return fail(XMLERR_UNEXPECTEDEOF, c, k);
                }
                i = k;
                break;
            }
            if (c.s[k] == '/') {
                if (k + 1 != end || cut)
                    junk = k + 1;
                empty = true;
                i = k;
                break;
            }
            if (k == i && count > 0 && c.s[k - 1] != '"' && c.s[k - 1] != '\'')
                return fail(XMLERR_ERRORPARSINGELEMENT, c, k);
            if (k == i && count == 0)
                return fail(XMLERR_ERRORPARSINGELEMENT, c, k);
            if (kuvXmlNameClass(c.s[k]) != 0)
                return fail(XMLERR_ERRORPARSINGELEMENT, c, k);
            nameStart = k;
            r = scanName(t, k, true);
            if (r != ROk)
                return r == RErr ? r : fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            nameEnd = k;
            k = skipSpace(c, k, end);
            if (k >= end || c.s[k] != '=')
                return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
            ++k;
            k = skipSpace(c, k, end);
            if (mark && nameStart >= c.split && setMark(*mark, c, start, k, 1)) {
                mark->nameStart = offOf(c, nameStart);
                mark->nameEnd = offOf(c, nameEnd);
            }
        }
        CkuvString value;
        r = attValue(t, k, value);
        if (r != ROk)
            return r == RErr ? r : fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
        CkuvString name = intern(c.s + nameStart, nameEnd - nameStart);
        const bool twice = mark ? !mark->names.emplace(c.s + nameStart, nameEnd - nameStart).second
                                : attributeSeen(name);
        if (twice)
            return fail(XMLERR_DUPLICATEATTRIBUTE, c, nameStart);
        list.push_back(CkuvXmlAttributes::Attribute{std::move(name), CkuvString(), CkuvString(), std::move(value)});
        i = k;
    }
    if (resumed) {
        size_t q = start + 1;
        scanName(t, q, true);
        qname = intern(c.s + start + 1, q - start - 1);
    }
    // The text in front is reported once the tag is known to be whole.
    if (reportRun(c, start) != ROk)
        return RErr;
    bracketRun = 0;
    // The reader stands at the tag's '>', or at the '/' of "/>": what the
    // handlers are told there, and a refusal of theirs, stands there too.
    const size_t at = junk ? i : empty ? end - 1 : end;
    setPos(c, at);
    if (useNamespaces) {
        bool ok = qualifiedNameOk(qname);
        // A trial from a mark has the names of all, the list only those since.
        if (mark) {
            for (const std::u16string &n : mark->names)
                ok = ok && qualifiedNameOk(str(n.data(), n.size()));
        } else {
            for (const CkuvXmlAttributes::Attribute &a : list)
                ok = ok && qualifiedNameOk(a.qname);
        }
        if (!ok)
            return fail(XMLERR_ERRORPARSINGELEMENT, c, start + 1);
    }
    keepForTrial();
    tags.push_back(qname);
    if (useNamespaces) {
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
                    return refused(contentHnd->errorString(), c, at);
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
                namespaceSupport.processName(a.qname, true, a.uri, a.localName);
        }
    }
    c.p = end + 1;
    if (contentHnd) {
        CkuvString uri, local;
        if (useNamespaces)
            namespaceSupport.processName(qname, false, uri, local);
        if (!contentHnd->startElement(uri, local, qname, attributes))
            return refused(contentHnd->errorString(), c, at);
    }
    if (!empty)
        return ROk;
    tags.pop_back();
    r = reportEnd(c, at, qname);
    if (r != ROk || !junk)
        return r;
    return fail(XMLERR_ERRORPARSINGELEMENT, c, junk);
}

// endElement, then endPrefixMapping for each prefix the element declared.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::reportEnd(const Cur &c, size_t at, const CkuvString &qname)
{
    keepForTrial();
    bool pushed = false;
    if (useNamespaces && !nsPushed.empty()) {
        pushed = nsPushed.back();
        nsPushed.pop_back();
    }
    if (!contentHnd) {
        if (pushed)
            namespaceSupport.popContext();
        return ROk;
    }
    CkuvString uri, local;
    if (useNamespaces)
        namespaceSupport.processName(qname, false, uri, local);
    if (!contentHnd->endElement(uri, local, qname))
        return refused(contentHnd->errorString(), c, at);
    if (pushed) {
        CkuvStringList before = namespaceSupport.prefixes();
        namespaceSupport.popContext();
        CkuvStringList after = namespaceSupport.prefixes();
        for (int k = 0; k < before.size(); ++k)
            if (!after.contains(before.at(k)) && !contentHnd->endPrefixMapping(before.at(k)))
                return refused(contentHnd->errorString(), c, at);
    }
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::endTag(Cur &c)
{
    const size_t start = c.p; // at "</"
    size_t end = start + 2;
    while (end < c.n && c.s[end] != '>')
        ++end;
    const bool cut = end >= c.n && cutByEnd(c);
    if (end >= c.n && !cut)
        return RMore;
    Cur t = part(c, end, start + 2, !cut);
    size_t i = start + 2;
    if (i >= end || kuvXmlNameClass(c.s[i]) != 0)
        return fail(XMLERR_ERRORPARSINGELEMENT, c, i);
    Res r = scanName(t, i, true);
    if (r == RMore)
        return fail(XMLERR_ERRORPARSINGELEMENT, c, i);
    if (r == RErr)
        return r;
    CkuvString name = intern(c.s + start + 2, i - start - 2);
    if (tags.empty() || tags.back() != name)
        return fail(XMLERR_TAGMISMATCH, c, i);
    keepForTrial();
    tags.pop_back();
    // The end is reported where the name ends, before any white space.
    setPos(c, i);
    r = reportEnd(c, i, name);
    size_t k = skipSpace(c, i, end);
    if (r != ROk)
        return r;
    if (cut && k == end)
        dataEndsIn(c, QuietSpace);
    if (k != end || cut)
        return fail(XMLERR_ERRORPARSINGELEMENT, c, k);
    c.p = end + 1;
    return ROk;
}

// ---------------------------------------------------------------- content

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::reportRun(const Cur &c, size_t i)
{
    if (runFlag && contentHnd && !(reportWhitespaceCharData == false && whitespaceOnly(run))) {
        setPos(c, i);
        if (!contentHnd->characters(run))
            return refused(contentHnd->errorString(), c, i);
    }
    run.clear();
    runFlag = false;
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::cdata(Cur &c)
{
    const size_t start = c.p; // at "<!["
    int m = partialMatch(c, start + 2, "[CDATA[");
    if (m < 0) {
        size_t bad = start + 2;
        while (c.s[bad] == char16_t("[CDATA["[bad - start - 2]))
            ++bad;
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, bad);
    }
    if (m < 7)
        return RMore;
    const long long startOff = offOf(c, start);
    size_t j = start + 9;
    j = resumeScan(c, startOff, j);
    for (;;) {
        while (j < c.n && c.s[j] != ']')
            ++j;
        if (j + 2 >= c.n)
            return suspendScan(c, startOff, j, 0);
        if (c.s[j + 1] == ']' && c.s[j + 2] == '>')
            break;
        ++j;
    }
    CkuvString text = str(c.s + start + 9, j - start - 9);
    if (reportRun(c, start) != ROk)
        return RErr;
    bracketRun = 0;
    setPos(c, j + 2);
    if (lexicalHnd && !lexicalHnd->startCDATA())
        return refused(lexicalHnd->errorString(), c, j + 2);
    if (contentHnd && !contentHnd->characters(text))
        return refused(contentHnd->errorString(), c, j + 2);
    if (lexicalHnd && !lexicalHnd->endCDATA())
        return refused(lexicalHnd->errorString(), c, j + 2);
    c.p = j + 3;
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::expandInContent(const CkuvString &name,
                                                                            const CkuvString &text, const Cur &c,
                                                                            size_t i)
{
    if (enterEntity(name, size_t(text.size()), c, i) != ROk)
        return RErr;
    if (reportEntities && lexicalHnd) {
        setPos(c, i);
        if (!lexicalHnd->startEntity(name))
            return refused(lexicalHnd->errorString(), c, i);
    }
    const long long order = ++entityOrder;
    // Elements may open in the text and close after it, or the other way
    // round, and a token it leaves unfinished goes on after the reference.
    Cur e{reinterpret_cast<const char16_t *>(text.unicode()), size_t(text.size()), 0, true, offOf(c, i), true};
    Res r = content(e);
    if (r != ROk)
        return RErr;
    leaveEntity();
    if (!reportEntities)
        return ROk;
    // Its text ends inside that token: it ends once the token has been read.
    if (!carry.empty()) {
        carryEnds.emplace_back(order, name);
        return ROk;
    }
    if (reportRun(c, i) != ROk)
        return RErr;
    if (lexicalHnd && !lexicalHnd->endEntity(name))
        return refused(lexicalHnd->errorString(), c, i);
    return ROk;
}

// The ends of the entities whose texts ended inside the carried token that
// has now been read, innermost first.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::reportCarryEnds(const Cur &c, size_t i)
{
    std::sort(carryEnds.begin(), carryEnds.end(),
              [](const std::pair<long long, CkuvString> &a, const std::pair<long long, CkuvString> &b) {
                  return a.first > b.first;
              });
    std::vector<std::pair<long long, CkuvString>> ends;
    ends.swap(carryEnds);
    for (const auto &end : ends) {
        if (reportRun(c, i) != ROk)
            return RErr;
        if (lexicalHnd && !lexicalHnd->endEntity(end.second))
            return refused(lexicalHnd->errorString(), c, i);
    }
    return ROk;
}

CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::contentReference(Cur &c)
{
    size_t i = c.p;
    // One an entity's text leaves unfinished goes on after it.
    if (c.entity && kuvXmlUnfinishedReference(c, i))
        return RMore;
    // One the data ends in is read once it has come whole (or a trial
    // reads it), its long name or digits not again and again.
    if (!c.whole && !cutByEnd(c)) {
        const long long startOff = offOf(c, i);
        size_t k = resumeScan(c, startOff, i + 1);
        while (k < c.n && c.s[k] != ';' && (c.s[k] == '#' || kuvXmlNameClass(c.s[k]) != 2))
            ++k;
        if (k >= c.n)
            return suspendScan(c, startOff, k, 0);
    }
    bool isChar = false;
    char32_t code = 0;
    CkuvString name;
    Res r = readReference(c, i, isChar, code, name);
    if (r != ROk)
        return r;
    if (reportEntities && runFlag && reportRun(c, c.p) != ROk)
        return RErr;
    if (!runFlag) {
        run.clear();
    }
    bracketRun = 0;
    if (isChar) {
        if (!appendCodePoint(run, code))
            return fail(XMLERR_ERRORPARSINGREFERENCE, c, i - 1);
        runFlag = true;
        c.p = i;
        return ROk;
    }
    if (char16_t ch = predefined(name)) {
        run.append(CkuvChar(kuint16(ch)));
        runFlag = true;
        c.p = i;
        return ROk;
    }
    auto it = entities.find(name);
    if (it != entities.end()) {
        const CkuvString text = it->second;
        if (expandInContent(name, text, c, i - 1) != ROk)
            return RErr;
        c.p = i;
        return ROk;
    }
    auto ext = externEntities.find(name);
    if (ext != externEntities.end() && !ext->second.notation.isNull())
        return fail(XMLERR_UNPARSEDENTITYREFERENCE, c, i - 1);
    if (ext != externEntities.end()) {
        bool found = false;
        CkuvString text;
        if (resolveExternal(ext->second.publicId, ext->second.systemId, found, text, c, i - 1) != ROk)
            return RErr;
        if (found) {
            if (expandInContent(name, text, c, i - 1) != ROk)
                return RErr;
            c.p = i;
            return ROk;
        }
    }
    // Unknown or unresolved: the text before it is reported first, in order.
    if (reportRun(c, c.p) != ROk)
        return RErr;
    if (skipped(name, true, c, i - 1) != ROk)
        return RErr;
    c.p = i;
    return ROk;
}

// Content up to the end tag that closes the document element, or to the end
// of an entity's text.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::content(Cur &c)
{
    if (!c.entity && tags.empty() && carry.empty()) {
        // The document element's start tag.
        Res r = startTag(c);
        if (r != ROk)
            return r;
    }
    return tokens(c, false);
}

// Tokens of content, or of what follows the document element, to the end of
// c; a token an entity's text leaves unfinished is carried on after it.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::tokens(Cur &c, bool inMisc)
{
    for (;;) {
        if (!inMisc && tags.empty()) {
            // The document element has been closed, perhaps by an entity's text.
            phase = AfterRoot;
            if (!c.entity)
                return ROk;
            inMisc = true;
        }
        if (!carry.empty()) {
            Res r = carried(c, inMisc);
            if (r != ROk)
                return r;
            if (!carry.empty() && c.entity && c.p >= c.n)
                return ROk; // it goes on after this entity's text
            continue;
        }
        const size_t at = c.p;
        if (at >= c.n)
            return c.entity ? ROk : RMore;
        Res r = inMisc ? miscToken(c) : contentToken(c);
        if (r == RMore && c.entity) {
            carry.assign(c.s + at, c.n - at);
            carryRef = offOf(c, at);
            c.p = c.n;
            return ROk;
        }
        if (r != ROk)
            return r;
    }
}

bool CkuvXmlSimpleReaderPrivate::TokenEndScan::feed(char16_t ch)
{
    const int before = run;
    run = ch == '-' || ch == '?' || ch == ']' ? (before > 0 && kind != StartTag ? before + 1 : 1) : 0;
    switch (kind) {
    case First:
        kind = ch == '<' ? Open : ch == '&' ? Reference : Other;
        return kind == Other;
    case Open:
        kind = ch == '/' ? EndTag : ch == '?' ? Instruction : ch == '!' ? Bang : StartTag;
        return ch == '>';
    case Bang:
        kind = ch == '-' ? BangDash : ch == '[' ? CData : Other;
        return kind == Other;
    case BangDash:
        kind = ch == '-' ? Comment : Other;
        run = 0;
        return kind == Other;
    case StartTag:
        return kuvXmlTagEndsAt(quote, ch);
    case EndTag:
        return ch == '>';
    case Comment:
    case CData:
        return ch == '>' && before >= 2;
    case Instruction:
        return ch == '>' && before >= 1;
    case Reference:
        return ch != '#' && kuvXmlNameClass(ch) == 2;
    case Other:
        return true;
    }
    return true;
}

// The carried token joined with the buffer's text from c.p, for a trial:
// what an earlier trial of the same token joined is only lengthened.
std::u16string &CkuvXmlSimpleReaderPrivate::joinForTrial(const Cur &c)
{
    TrialJoin &k = trialJoin;
    const long long from = offOf(c, c.p);
    const long long end = offOf(c, c.n);
    if (k.from != from || k.ref != carryRef || k.upTo > end || k.carry != carry) {
        k.text = carry;
        k.carry = carry;
        k.ref = carryRef;
        k.from = from;
        k.upTo = from;
    }
    k.text.append(c.s + (k.upTo - base), size_t(end - k.upTo));
    k.upTo = end;
    return k.text;
}

// Joins the token an entity's text left unfinished with the text of c and
// reads it on.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::carried(Cur &c, bool inMisc)
{
    // At the top level the text after the reference is scanned only where
    // no earlier call has scanned it: while the token cannot have ended, it
    // is not joined and read again.
    if (!c.entity && c.split == 0 && !dataEnded()) {
        const long long from = base + static_cast<long long>(c.p);
        CarryScan &k = carryScan;
        if (k.from != from || k.ref != carryRef || k.carry != carry) {
            k = CarryScan{carry, carryRef, from, from, TokenEndScan()};
            for (char16_t ch : carry)
                if (k.scan.feed(ch))
                    k.at = -1; // it may end inside what was carried
        }
        if (k.at >= from) {
            size_t i = size_t(k.at - base);
            while (i < c.n && !k.scan.feed(c.s[i]))
                ++i;
            if (i >= c.n) {
                k.at = base + static_cast<long long>(c.n);
                return RMore;
            }
            k.at = -1;
        }
    }
    const size_t split = carry.size();
    std::u16string joined;
    std::u16string &text = !c.entity && c.split == 0 && probing ? joinForTrial(c) : joined;
    if (&text == &joined) {
        text.swap(carry);
        text.append(c.s + c.p, c.n - c.p);
    } else {
        carry.clear();
    }
    Cur j = part(c, text.size(), 0, c.whole);
    j.s = text.data();
    j.split = split;
    j.splitRef = carryRef;
    j.shift = c.shift + static_cast<long long>(c.p) - static_cast<long long>(split);
    // The token may be a reference to an entity whose own text leaves a
    // token unfinished: that one is carried on after this one.
    Res r = inMisc ? miscToken(j) : contentToken(j);
    if (r == RMore && c.entity) {
        // Still unfinished: it goes on after this text too.
        carry = std::move(text);
        c.p = c.n;
        return ROk;
    }
    if (r == RMore)
        carry.assign(text, 0, split); // read again once more has come
    if (r != ROk)
        return r;
    if (j.p < split) {
        carry.append(text, j.p, split - j.p);
    } else {
        c.p += j.p - split;
    }
    if (carry.empty() && !carryEnds.empty())
        return reportCarryEnds(c, c.p);
    return ROk;
}

// One token of content at c.p: a run of text, a reference or markup.
CkuvXmlSimpleReaderPrivate::Res CkuvXmlSimpleReaderPrivate::contentToken(Cur &c)
{
    size_t i = c.p;
    char16_t ch = c.s[i];
    if (ch != '<' && ch != '&') {
        size_t s0 = i;
        int br = bracketRun;
        for (; i < c.n; ++i) {
            ch = c.s[i];
            if (ch == '<' || ch == '&')
                break;
            if (ch == ']') {
                ++br;
            } else {
                if (ch == '>' && br >= 2)
                    return fail(XMLERR_ERRORPARSINGCONTENT, c, i);
                br = 0;
            }
        }
        bracketRun = br;
        if (!runFlag) {
            run = str(c.s + s0, i - s0);
            runFlag = true;
        } else {
            run.append(reinterpret_cast<const CkuvChar *>(c.s + s0), int(i - s0));
        }
        c.p = i;
        return ROk;
    }
    if (ch == '&') {
        Res r = contentReference(c);
        if (r != ROk)
            return r;
        return ROk;
    }
    // '<': the text in front is reported whatever follows.
    if (reportRun(c, i) != ROk)
        return RErr;
    bracketRun = 0;
    if (i + 1 >= c.n)
        return RMore;
    char16_t ch2 = c.s[i + 1];
    if (ch2 == '/') {
        const long long startOff = offOf(c, i);
        size_t probe = resumeScan(c, startOff, i + 2);
        while (probe < c.n && c.s[probe] != '>')
            ++probe;
        if (probe >= c.n && !cutByEnd(c))
            return suspendScan(c, startOff, probe, 0);
        if (reportRun(c, i) != ROk)
            return RErr;
        bracketRun = 0;
        return endTag(c);
    }
    if (ch2 == '?')
        return piItem(c, i, false);
    if (ch2 == '!') {
        if (i + 2 >= c.n)
            return RMore;
        char16_t ch3 = c.s[i + 2];
        if (ch3 == '-')
            return commentItem(c, i);
        if (ch3 == '[')
            return cdata(c);
        return fail(XMLERR_ERRORPARSINGCONTENT, c, i + 2);
    }
    if (isWs(ch2) || ch2 == '>' || ch2 == '&' || ch2 == '-' || ch2 == '[' || ch2 == ']' || ch2 == '<')
        return fail(XMLERR_ERRORPARSINGCONTENT, c, i + 1);
    return startTag(c);
}

// ---------------------------------------------------------------- public reader

CkuvXmlSimpleReader::CkuvXmlSimpleReader() : d(new CkuvXmlSimpleReaderPrivate(this))
{
    d->locator = new CkuvXmlSimpleReaderLocator(this);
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
    d->pieceBytes = CkuvXmlSimpleReaderPrivate::DefaultPiece;
    const size_t before = d->buf.size();
    d->fill();
    // The data is at its end from the start when nothing new came: the source
    // has no more to fetch, or it was given empty data and holds no bytes
    // that a later piece completes. Only then does the document end here.
    const bool nothingNew = d->buf.size() == before && !d->moreRaw;
    return d->parseOn(nothingNew && (d->lastMarker == CkuvXmlInputSource::EndOfDocument || !d->sourceHoldsBytes()));
}

} // namespace Zarvik
