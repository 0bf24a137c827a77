#include "kernel/text/kuvregexp.h"

#include "kernel/text/kuvregexp_p.h"

#include "kernel/kuvcache.h"
#include "kernel/thread/kuvmutex.h"

#include <cstring>
#include <mutex>

namespace Zarvik {

namespace {

inline const kuint16 *unitsOf(const CkuvString &s)
{
    return reinterpret_cast<const kuint16 *>(s.unicode());
}

CkuvString emptyString()
{
    return CkuvString(0, CkuvChar());
}

// Released engines kept for reuse, keyed by their regular-expression text.
// An engine is taken out of the cache while in use, so only the cache itself
// needs the lock. Both come into being on first use and are never destroyed:
// engines may be released while other statics are torn down.
CkuvCache<CkuvString, CkuvRegExpEngine> *eginecache_ = nullptr;
CkuvMutex *mutex_ = nullptr;
std::once_flag cacheOnce;

enum { EngineCacheCost = 100 };

void makeCache()
{
    std::call_once(cacheOnce, [] {
        mutex_ = new CkuvMutex;
        eginecache_ = new CkuvCache<CkuvString, CkuvRegExpEngine>(EngineCacheCost);
    });
}

CkuvRegExpEngine *takeCachedEngine(const CkuvString &key, bool caseSensitive)
{
    makeCache();
    CkuvRegExpEngine *e;
    {
        CkuvMutexLocker<CkuvMutex> lock(mutex_);
        e = eginecache_->take(key);
    }
    if (e && e->caseSensitive != caseSensitive) {
        delete e;
        e = nullptr;
    }
    return e;
}

void cacheEngine(const CkuvString &key, CkuvRegExpEngine *e)
{
    // Big automata cost more; one that alone exceeds the total is deleted.
    makeCache();
    const int cost = 1 + int(e->states.size() / 1024);
    CkuvMutexLocker<CkuvMutex> lock(mutex_);
    eginecache_->insert(key, e, cost);
}

bool isSensitive(CkuvString::CaseSensitivity cs)
{
    return cs == CkuvString::CaseSensitive;
}

void prepareEngine(CkuvRegExpPrivate *p)
{
    if (p->engine)
        return;
    if (p->syntax == CkuvRegExp::WildcardPattern) {
        CkuvRegExpText rx = kuvWildcardToRegExp(unitsOf(p->pattern), p->pattern.size());
        p->regexText = rx.empty() ? emptyString() : CkuvString::fromUtf16(rx.data(), int(rx.size()));
    } else {
        p->regexText = p->pattern.isNull() ? emptyString() : p->pattern;
    }
    const bool cs = isSensitive(p->caseSensitivity);
    p->engine = takeCachedEngine(p->regexText, cs);
    if (p->engine)
        ++p->engine->refCount;
    else
        p->engine = new CkuvRegExpEngine(unitsOf(p->regexText), p->regexText.size(), cs);
    p->matchPositions.assign(size_t(2 * (p->engine->groupCount + 1)), -1);
}

void invalidateEngine(CkuvRegExpPrivate *p)
{
    if (p->engine) {
        if (--p->engine->refCount == 0)
            cacheEngine(p->regexText, p->engine);
        p->regexText = CkuvString();
        p->engine = nullptr;
    }
}

void prepareEngineForMatch(CkuvRegExpPrivate *p, const CkuvString &subject)
{
    prepareEngine(p);
    p->lastSubject = subject;
    if (!p->textCache.isEmpty())
        p->textCache.clear();
    p->capturesPending = false;
}

// Runs the engine; captures are left for later when the engine skipped them.
void runMatch(CkuvRegExpPrivate *p, int pos, bool oneTest, int caret)
{
    const CkuvString &s = p->lastSubject;
    p->engine->match(unitsOf(s), s.size(), pos, p->minimal, oneTest, caret, p->matchPositions, false);
    if (p->engine->capturesSkipped) {
        p->capturesPending = true;
        p->pendingCaret = caret;
        p->pendingSerial = p->engine->matchSerial;
    }
}

// Capture zones of the match found: read from the path the engine kept when
// no other run used it since, else from the same run again at the match
// found. The match start and length already reported stay as they are.
void resolveCaptures(CkuvRegExpPrivate *p)
{
    if (!p->capturesPending)
        return;
    p->capturesPending = false;
    const CkuvString &s = p->lastSubject;
    std::vector<int> &full = p->capturePositions;
    if (p->engine->matchSerial != p->pendingSerial || !p->engine->capturesOfKeptTrail(full))
        p->engine->match(unitsOf(s), s.size(), p->matchPositions[0], p->minimal, true, p->pendingCaret, full, true);
    for (size_t i = 2; i < full.size() && i < p->matchPositions.size(); ++i)
        p->matchPositions[i] = full[i];
}

// A setter that drops the engine first works out the captures still
// pending, so the last match keeps its zones; matching pays nothing for it.
void dropEngineKeepingMatch(CkuvRegExpPrivate *p)
{
    resolveCaptures(p);
    invalidateEngine(p);
}

int caretIndex(int offset, CkuvRegExp::CaretMode mode)
{
    if (mode == CkuvRegExp::CaretAtStart)
        return 0;
    if (mode == CkuvRegExp::CaretAtSearchOffset)
        return offset;
    return -1;
}

} // namespace

CkuvRegExp::CkuvRegExp() : d_ptr(new CkuvRegExpPrivate) {}

CkuvRegExp::CkuvRegExp(const CkuvString &pattern, CkuvString::CaseSensitivity cs, PatternSyntax syntax)
    : d_ptr(new CkuvRegExpPrivate)
{
    d_ptr->pattern = pattern;
    d_ptr->caseSensitivity = cs;
    d_ptr->syntax = syntax;
    prepareEngine(d_ptr);
}

CkuvRegExp::CkuvRegExp(const CkuvRegExp &other) : d_ptr(new CkuvRegExpPrivate)
{
    operator=(other);
}

CkuvRegExp::~CkuvRegExp()
{
    invalidateEngine(d_ptr);
    delete d_ptr;
}

CkuvRegExp &CkuvRegExp::operator=(const CkuvRegExp &other)
{
    resolveCaptures(other.d_ptr);
    CkuvRegExpEngine *e = other.d_ptr->engine;
    if (e)
        ++e->refCount;
    CkuvString text = other.d_ptr->regexText;
    invalidateEngine(d_ptr);
    d_ptr->engine = e;
    d_ptr->regexText = text;
    d_ptr->pattern = other.d_ptr->pattern;
    d_ptr->syntax = other.d_ptr->syntax;
    d_ptr->minimal = other.d_ptr->minimal;
    d_ptr->caseSensitivity = other.d_ptr->caseSensitivity;
    d_ptr->lastSubject = other.d_ptr->lastSubject;
    d_ptr->textCache = other.d_ptr->textCache;
    d_ptr->matchPositions = other.d_ptr->matchPositions;
    d_ptr->capturesPending = false;
    return *this;
}

bool CkuvRegExp::operator==(const CkuvRegExp &other) const
{
    return d_ptr->pattern == other.d_ptr->pattern && d_ptr->syntax == other.d_ptr->syntax
           && d_ptr->minimal == other.d_ptr->minimal && d_ptr->caseSensitivity == other.d_ptr->caseSensitivity;
}

bool CkuvRegExp::isEmpty() const
{
    return d_ptr->pattern.isEmpty();
}

bool CkuvRegExp::isValid() const
{
    if (d_ptr->pattern.isEmpty())
        return true;
    prepareEngine(d_ptr);
    return d_ptr->engine->valid;
}

CkuvString CkuvRegExp::pattern() const
{
    return d_ptr->pattern;
}

void CkuvRegExp::setPattern(const CkuvString &pattern)
{
    if (d_ptr->pattern != pattern) {
        d_ptr->pattern = pattern;
        dropEngineKeepingMatch(d_ptr);
    }
}

CkuvString::CaseSensitivity CkuvRegExp::caseSensitivity() const
{
    return d_ptr->caseSensitivity;
}

void CkuvRegExp::setCaseSensitivity(CkuvString::CaseSensitivity cs)
{
    if ((cs == 0) != (d_ptr->caseSensitivity == 0))
        dropEngineKeepingMatch(d_ptr);
    d_ptr->caseSensitivity = cs;
}

CkuvRegExp::PatternSyntax CkuvRegExp::patternSyntax() const
{
    return d_ptr->syntax;
}

void CkuvRegExp::setPatternSyntax(PatternSyntax syntax)
{
    if ((syntax == 0) != (d_ptr->syntax == 0))
        dropEngineKeepingMatch(d_ptr);
    d_ptr->syntax = syntax;
}

bool CkuvRegExp::isMinimal() const
{
    return d_ptr->minimal;
}

void CkuvRegExp::setMinimal(bool minimal)
{
    // a run again for the pending captures would use the new mode
    if (minimal != d_ptr->minimal)
        resolveCaptures(d_ptr);
    d_ptr->minimal = minimal;
}

bool CkuvRegExp::exactMatch(const CkuvString &subject) const
{
    CkuvRegExpPrivate *d = d_ptr;
    prepareEngineForMatch(d, subject);
    runMatch(d, 0, true, 0);
    if (d->matchPositions[1] == subject.size())
        return true;
    d->matchPositions[0] = 0;
    d->matchPositions[1] = d->engine->progressLength;
    return false;
}

int CkuvRegExp::indexIn(const CkuvString &subject, int offset, CaretMode mode) const
{
    CkuvRegExpPrivate *d = d_ptr;
    prepareEngineForMatch(d, subject);
    if (offset < 0)
        offset += subject.size();
    runMatch(d, offset, false, caretIndex(offset, mode));
    return d->matchPositions[0];
}

int CkuvRegExp::lastIndexIn(const CkuvString &subject, int offset, CaretMode mode) const
{
    CkuvRegExpPrivate *d = d_ptr;
    prepareEngineForMatch(d, subject);
    if (offset < 0)
        offset += subject.size();
    if (offset < 0 || offset > subject.size()) {
        std::fill(d->matchPositions.begin(), d->matchPositions.end(), -1);
        return -1;
    }
    for (int i = offset; i >= 0; --i) {
        runMatch(d, i, true, caretIndex(i, mode));
        if (d->matchPositions[0] == i)
            return i;
    }
    return -1;
}

int CkuvRegExp::matchedLength() const
{
    return d_ptr->matchPositions[1];
}

int CkuvRegExp::numCaptures() const
{
    prepareEngine(d_ptr);
    return d_ptr->engine->groupCount;
}

namespace {

// Builds the captured texts once per match; the subject is let go then.
// Text of group n from the subject: empty (not null) for a zero length,
// null for a group that took no part.
CkuvString groupText(const CkuvRegExpPrivate *d, size_t n)
{
    const int start = d->matchPositions[2 * n];
    const int length = d->matchPositions[2 * n + 1];
    if (length == 0)
        return emptyString();
    return start >= 0 ? d->lastSubject.mid(start, length) : CkuvString();
}

const CkuvStringList &capturedTextsOf(CkuvRegExpPrivate *d)
{
    resolveCaptures(d);
    if (d->textCache.isEmpty()) {
        for (size_t n = 0; 2 * n + 1 < d->matchPositions.size(); ++n)
            d->textCache.append(groupText(d, n));
        d->lastSubject = CkuvString();
    }
    return d->textCache;
}

} // namespace

CkuvStringList CkuvRegExp::capturedTexts() const
{
    return capturedTextsOf(d_ptr);
}

CkuvString CkuvRegExp::cap(int n) const
{
    CkuvRegExpPrivate *d = d_ptr;
    // Before the texts are built, one of them is cut from the subject
    // directly: the same text, without making all the others.
    if (d->textCache.isEmpty() && !d->lastSubject.isNull() && n >= 0
        && size_t(2 * n + 1) < d->matchPositions.size()) {
        resolveCaptures(d);
        return groupText(d, size_t(n));
    }
    const CkuvStringList &texts = capturedTextsOf(d);
    if (n < 0 || n >= texts.size())
        return CkuvString();
    return texts.at(n);
}

int CkuvRegExp::pos(int n) const
{
    if (n < 0 || n >= int(d_ptr->matchPositions.size() / 2))
        return -1;
    if (n > 0)
        resolveCaptures(d_ptr);
    return d_ptr->matchPositions[size_t(2 * n)];
}

CkuvString CkuvRegExp::errorString() const
{
    if (!d_ptr->pattern.isEmpty() && !isValid()) {
        const CkuvRegExpText &t = d_ptr->engine->errorText;
        return CkuvString::fromUtf16(t.data(), int(t.size()));
    }
    return CkuvString::fromLatin1("CkuvRegExp: no error occurred\n");
}

CkuvString CkuvRegExp::escape(const CkuvString &text)
{
    static const char meta[] = "$()*+.?[\\]^{|}";
    CkuvString quoted;
    quoted.reserve(text.size() * 2);
    const kuint16 *u = unitsOf(text);
    for (int i = 0; i < text.size(); ++i) {
        kuint16 c = u[i];
        if (c < 128 && c != 0 && std::strchr(meta, char(c)) != nullptr)
            quoted.append(CkuvChar('\\'));
        quoted.append(CkuvChar(c));
    }
    return text.isNull() ? CkuvString() : (quoted.isNull() ? emptyString() : quoted);
}

} // namespace Zarvik
