// Compile side of the regular-expression engine: tokenizer, recursive-descent
// parser and the fragments the automaton is assembled from.

#include "kernel/text/kuvregexp_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

namespace {

// The first message passed to error() or limit() is the one kept in errorText, and a non-empty
// errorText is also the failure flag that makes parse() return -1.
const char *const RXERR_REPETITION = "CkuvRegExp: bad repetition syntax";
const char *const RXERR_LOOKAHEAD = "CkuvRegExp: bad lookahead syntax";
const char *const RXERR_CHARCLASS = "CkuvRegExp: bad char class syntax";
const char *const RXERR_LEFTDELIM = "CkuvRegExp: missing left delim";
const char *const RXERR_END = "CkuvRegExp: unexpected end";
const char *const RXERR_OCTAL = "CkuvRegExp: invalid octal value";
const char *const RXERR_LIMIT = "CkuvRegExp: met internal limit";
const char *const RXERR_DISABLED = "CkuvRegExp: disabled feature used";
// Our own guards against hostile patterns.
const char *const RXERR_SIZE = "CkuvRegExp: met size limit";
const char *const RXERR_NESTING = "CkuvRegExp: met nesting limit";

inline bool isDecimal(int c) { return c >= '0' && c <= '9'; }
inline bool isOctal(int c) { return c >= '0' && c <= '7'; }

// Gives -1 for a unit that is not a hex digit, and also for the end marker -1, so the \x loop in
// getEscape() stops at the end of the pattern without a test of its own.
inline int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number of entries a box holds in its state lists and anchor maps. parseFactor() charges this
// for each copy it builds for a counted repetition.
inline long long boxSize(const CkuvRegExpEngine::Box &b)
{
    return static_cast<long long>(b.ls.size() + b.rs.size() + b.lanchors.size() + b.ranchors.size());
}

// An absent key reads as 0. That works for anchors, where 0 means no condition, and for
// re-entries, because atom 0 is the root made with startAtom(false) and is not a group that can be
// re-entered.
inline int lookup(const std::map<int, int> &m, int key)
{
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

CkuvRegExpText textOf(const char *s)
{
    CkuvRegExpText t;
    // The cast to unsigned char keeps bytes above 127 from being sign-extended when they are
    // widened to a text unit.
    while (*s)
        t.push_back(static_cast<unsigned char>(*s++));
    t.push_back('\n');
    return t;
}

} // namespace

// ---------------------------------------------------------------- classes

CkuvRegExpEngine::CharClass::CharClass()
{
    std::fill(firstOccurrence, firstOccurrence + NumBadChars, int(NoOccurrence));
}

// Membership test: a unit is in the class when a category bit or a range holds it, and a negated
// class turns that answer round.
bool CkuvRegExpEngine::CharClass::in(kuint16 c) const
{
    // Units are hashed by their value modulo NumBadChars. A bucket still at NoOccurrence has had
    // no range marked in it, so the ranges need not be walked.
    if (firstOccurrence[c % NumBadChars] == NoOccurrence)
        return negative;
    // Bit k of the mask stands for the category whose value is k.
    if (categories != 0 && (categories & (1 << KuvRegExpChar::category(c))) != 0)
        return !negative;
    for (const Range &r : ranges) {
        if (c >= r.from && c <= r.to)
            return !negative;
    }
    return negative;
}

// A negated class may take units from every bucket, so the whole table is zeroed. Otherwise in()
// would stop at an untouched bucket, and the bad-character table copied from here would promise
// that such units cannot occur.
void CkuvRegExpEngine::CharClass::setNegative(bool v)
{
    negative = v;
    std::fill(firstOccurrence, firstOccurrence + NumBadChars, 0);
}

// A category is not broken down into the buckets its units fall in, so the quick rejection is
// given up for the whole class.
void CkuvRegExpEngine::CharClass::addCategories(int bits)
{
    categories |= bits;
    std::fill(firstOccurrence, firstOccurrence + NumBadChars, 0);
}

void CkuvRegExpEngine::CharClass::addRange(kuint16 a, kuint16 b)
{
    if (a > b)
        std::swap(a, b);
    ranges.push_back(Range{a, b});
    // A range at least as wide as the table touches every bucket. Narrower ones are walked from
    // the bucket of a to the bucket of b and may wrap: with a table of 64, the range 0x3E to 0x41
    // would mark 62, 63, 0 and 1.
    if (b - a >= NumBadChars) {
        std::fill(firstOccurrence, firstOccurrence + NumBadChars, 0);
    } else {
        int i = a % NumBadChars;
        int last = b % NumBadChars;
        for (;;) {
            firstOccurrence[i] = 0;
            // Tested after marking, so that a range of one unit, where i equals last from the
            // start, still marks its bucket.
            if (i == last)
                break;
            i = (i + 1) % NumBadChars;
        }
    }
}

void CkuvRegExpEngine::CharClass::clear()
{
    // firstOccurrence keeps its zeros: that only weakens the quick rejection.
    categories = 0;
    ranges.clear();
    negative = false;
}

// ---------------------------------------------------------------- engine

CkuvRegExpEngine::CkuvRegExpEngine(const kuint16 *pattern, int length, bool cs)
    : work(&ownWork)
{
    // Work in proportion to the pattern's length is its own; the budget
    // bounds what copies and joins add to it.
    ownWork.limit = MaxCompileWork + PatternUnitWork * static_cast<long long>(std::max(length, 0));
    setup(cs);
    // parse() returns the offset where it stopped, or -1 on an error. A stray closing parenthesis
    // ends the expression early: "ab)" stops at 2, not 3, and is refused here. error() keeps an
    // earlier message, so the missing-delimiter text shows up just when nothing else was reported.
    valid = (parse(pattern, length) == length);
    if (!valid) {
        literalOnly = false;
        error(RXERR_LEFTDELIM);
    }
}

// Used for lookaheads. The engine starts at the nesting depth of its parent and spends from the
// parent's work budget, so nested lookaheads cannot each begin with a fresh allowance. Parsing is
// left to the caller.
CkuvRegExpEngine::CkuvRegExpEngine(bool cs, int startDepth, Work *sharedWork)
    : depth(startDepth), work(sharedWork)
{
    setup(cs);
}

CkuvRegExpEngine::~CkuvRegExpEngine() = default;

void CkuvRegExpEngine::setup(bool cs)
{
    refCount = 1;
    atoms.resize(32);
    atomCount = 0;
    currentAtom = -1;
    groupCount = 0;
    captureSlots = 0;
    highestBackRef = 0;
    minLength = 0;
    requiredEarliest = 0;
    requiredLatest = 0;
    progressLength = 0;
    anchoredAtCaret = true;
    literalOnly = true;
    searchByRequiredText = true;
    valid = false;
    caseSensitive = cs;
    // Zero means a unit may occur at the very start, which gives no skip. This is the neutral
    // value until setupHeuristics() fills the table.
    std::fill(firstOccurrence, firstOccurrence + NumBadChars, 0);
}

// Records a message but lets parsing go on; later messages are dropped because they are often
// consequences of the first.
void CkuvRegExpEngine::error(const char *message)
{
    if (errorText.empty())
        errorText = textOf(message);
}

// Unlike error(), this also sets aborted. From then on getToken() returns Tok_Eos and charge()
// refuses, so the recursive parser and its copy loops unwind quickly.
void CkuvRegExpEngine::limit(const char *message)
{
    error(message);
    aborted = true;
}

// Counts compile work; work past the budget is refused (and not counted:
// it is not done).
bool CkuvRegExpEngine::charge(long long amount)
{
    if (aborted)
        return false;
    // Compared with what is left rather than by adding amount to spent, so a very large amount
    // cannot overflow the sum.
    if (amount > work->limit - work->spent) {
        limit(RXERR_SIZE);
        return false;
    }
    work->spent += amount;
    return true;
}

// Ranges are compared in the order they were added. Two classes that hold the same units through
// differently ordered ranges count as different, which costs one more table but does not change a
// match.
bool CkuvRegExpEngine::sameClass(const CharClass &a, const CharClass &b)
{
    return a.categories == b.categories && a.negative == b.negative && a.ranges.size() == b.ranges.size()
           && std::equal(a.ranges.begin(), a.ranges.end(), b.ranges.begin(),
                         [](const CharClass::Range &x, const CharClass::Range &y) { return x.from == y.from && x.to == y.to; });
}

// ---------------------------------------------------------------- tokenizer

void CkuvRegExpEngine::startTokenizer(const kuint16 *pattern, int length)
{
    // The pattern is not copied, so the caller's buffer must stay valid until parse() returns.
    // lookChar holds the unit after the current token, with -1 for the end, and readPos points one
    // past lookChar.
    patternChars = pattern;
    patternLength = length;
    tokenStart = 0;
    if (length > 0) {
        lookChar = pattern[0];
        readPos = 1;
    } else {
        lookChar = -1;
        readPos = 0;
    }
    // Owned through a raw pointer: parse() deletes it once the expression has been read.
    tokenClass = new CharClass;
    repMin = repMax = 0;
    errorText.clear();
}

int CkuvRegExpEngine::getChar()
{
    // At the end readPos stays put, so repeated calls keep returning -1.
    return readPos == patternLength ? -1 : patternChars[readPos++];
}

// Moves on by n units counted from lookChar, which has been read already; hence n - 1. With
// lookChar at index 3 and readPos 4, skipping 2 leaves lookChar at index 5 and readPos 6.
void CkuvRegExpEngine::skipChars(int n)
{
    if (n > 0) {
        readPos += n - 1;
        lookChar = getChar();
    }
}

// Reads a decimal count starting at lookChar, or returns def when there is no digit, as for the
// missing bound in "{3,}" or "{,5}".
int CkuvRegExpEngine::getRep(int def)
{
    if (!isDecimal(lookChar))
        return def;
    int rep = 0;
    do {
        rep = 10 * rep + (lookChar - '0');
        // Checked after each digit so that a long number cannot grow without bound. The remaining
        // digits are still consumed, which leaves the tokenizer at the comma or brace.
        if (rep > MaxRep) {
            error(RXERR_REPETITION);
            rep = def;
        }
        lookChar = getChar();
    } while (isDecimal(lookChar));
    return rep;
}

// Called with lookChar on the unit after the backslash. Escapes that name a set add to tokenClass
// and return Tok_CharClass, so the same code serves a set on its own and one inside square
// brackets, where it joins what the class already holds.
int CkuvRegExpEngine::getEscape()
{
    static const char backTab[] = "afnrtv";
    static const kuint16 backChars[] = {0x07, 0x0C, 0x0A, 0x0D, 0x09, 0x0B};

    int prevCh = lookChar;
    if (prevCh == -1) {
        error(RXERR_END);
        return Tok_Char | '\\';
    }
    lookChar = getChar();
    if (prevCh < 256) {
        const char *p = std::strchr(backTab, prevCh);
        // strchr also finds the terminating zero of backTab, so a NUL unit in the pattern has to
        // be excluded or it would index past backChars.
        if (p != nullptr && prevCh != 0)
            return Tok_Char | backChars[p - backTab];
    }
    switch (prevCh) {
    case 'b':
        return Tok_Word;
    case 'B':
        return Tok_NonWord;
    case 'd':
        tokenClass->addCategories(0x00000010);
        return Tok_CharClass;
    case 'D':
        // The complement of the \d mask within the low 31 bits: 0x7FFFFFFF without 0x10.
        tokenClass->addCategories(0x7FFFFFEF);
        return Tok_CharClass;
    case 's':
        // Bit 10 is in neither this mask nor the one for \S. Units of that category are split by
        // explicit ranges instead: 0x09 to 0x0D here, and 0x00 to 0x08, 0x0E to 0x1F and 0x7F to
        // 0x9F there. A change to one of the two needs the matching change in the other.
        tokenClass->addCategories(0x00000380);
        tokenClass->addRange(0x0009, 0x000D);
        return Tok_CharClass;
    case 'S':
        tokenClass->addCategories(0x7FFFF87F);
        tokenClass->addRange(0x0000, 0x0008);
        tokenClass->addRange(0x000E, 0x001F);
        tokenClass->addRange(0x007F, 0x009F);
        return Tok_CharClass;
    case 'w':
        // The masks of \w and \W share no bit, and bit 20 is missing from both. That category is
        // divided by hand: the underscore goes to \w, the ranges listed under \W go there.
        tokenClass->addCategories(0x000F8070);
        tokenClass->addRange('_', '_');
        return Tok_CharClass;
    case 'W':
        tokenClass->addCategories(0x7FE07F8F);
        tokenClass->addRange(0x203F, 0x2040);
        tokenClass->addRange(0x2040, 0x2040);
        tokenClass->addRange(0x2054, 0x2054);
        tokenClass->addRange(0x30FB, 0x30FB);
        tokenClass->addRange(0xFE33, 0xFE34);
        tokenClass->addRange(0xFE4D, 0xFE4F);
        tokenClass->addRange(0xFF3F, 0xFF3F);
        tokenClass->addRange(0xFF65, 0xFF65);
        return Tok_CharClass;
    // Up to three octal digits may follow the zero, so "\0101" is 1 * 64 + 0 * 8 + 1 = 65, the
    // letter A. Three digits can reach 511, hence the check against 0xFF.
    case '0': {
        int val = 0;
        for (int i = 0; i < 3 && isOctal(lookChar); ++i) {
            val = 8 * val + (lookChar - '0');
            lookChar = getChar();
        }
        if (val > 0xFF)
            error(RXERR_OCTAL);
        return Tok_Char | val;
    }
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        int n = prevCh - '0';
        // Every following digit belongs to the number, whatever the count of groups: "\12" is
        // group 12, not group 1 followed by a 2. The cap at 0xFFFF on return keeps the number
        // within 16 bits beside the token flag.
        while (isDecimal(lookChar)) {
            // Saturate: any group number this large is refused anyway.
            if (n < 0x10000)
                n = 10 * n + (lookChar - '0');
            lookChar = getChar();
        }
        return Tok_BackRef | std::min(n, 0xFFFF);
    }
    // Takes at most four hex digits and stops at the first other unit: "\x41" gives 4 * 16 + 1 =
    // 65. With no digit at all the value is 0.
    case 'x': {
        int val = 0;
        for (int i = 0; i < 4 && hexValue(lookChar) >= 0; ++i) {
            val = 16 * val + hexValue(lookChar);
            lookChar = getChar();
        }
        return Tok_Char | val;
    }
    default:
        return Tok_Char | prevCh;
    }
}

// Called with lookChar just after the opening bracket. A plain unit waits in pending until the
// next one shows whether it starts a range: in "[a-z]" the a waits, the hyphen opens the range and
// z closes it.
int CkuvRegExpEngine::getCharClass()
{
    if (lookChar == '^') {
        tokenClass->setNegative(true);
        lookChar = getChar();
    }
    bool rangeOpen = false;
    int pending = -1;
    bool first = true;
    // A closing bracket in first place is a literal, so "[]a]" holds the bracket and the letter a.
    while (lookChar != -1 && (first || lookChar != ']')) {
        first = false;
        // A hyphen opens a range only when a unit is waiting and no range is open yet. In
        // "[a-z-9]" the second hyphen finds nothing waiting and becomes a literal, and in "[+--]"
        // the last one is the upper end.
        if (lookChar == '-' && pending >= 0 && !rangeOpen) {
            rangeOpen = true;
            lookChar = getChar();
            continue;
        }
        if (pending >= 0 && !rangeOpen) {
            tokenClass->addRange(kuint16(pending), kuint16(pending));
            pending = -1;
        }
        int tok;
        if (lookChar == '\\') {
            lookChar = getChar();
            tok = getEscape();
        } else {
            tok = Tok_Char | lookChar;
            lookChar = getChar();
        }
        if (tok == Tok_CharClass) {
            // A set cannot be the upper end of a range, so in "[a-\d]" the hyphen and the a are
            // added as single units next to the digits.
            if (rangeOpen) {
                tokenClass->addRange('-', '-');
                tokenClass->addRange(kuint16(pending), kuint16(pending));
                rangeOpen = false;
                pending = -1;
            }
        } else if ((tok & Tok_Char) != 0 && (tok & Tok_BackRef) == 0) {
            // Removing the flag leaves the unit itself. Tokens without a unit, such as \b or a
            // back reference, fall to the error branch below.
            int ch = tok ^ Tok_Char;
            if (rangeOpen) {
                tokenClass->addRange(kuint16(pending), kuint16(ch));
                rangeOpen = false;
                pending = -1;
            } else {
                pending = ch;
            }
        } else {
            error(RXERR_CHARCLASS);
        }
    }
    // A range still open at the bracket, as in "[a-]", means a literal hyphen; the waiting a is
    // added by the next test.
    if (rangeOpen)
        tokenClass->addRange('-', '-');
    if (pending >= 0)
        tokenClass->addRange(kuint16(pending), kuint16(pending));
    if (lookChar == -1)
        error(RXERR_END);
    else
        lookChar = getChar();
    return Tok_CharClass;
}

// Returns the token that starts at lookChar and leaves lookChar one past it. Details go to shared
// fields: repMin and repMax for a quantifier, tokenClass for a class. They are reset on the next
// call, so a caller that needs them longer has to copy them first.
int CkuvRegExpEngine::getToken()
{
    if (aborted) {
        tokenStart = readPos;
        return Tok_Eos;
    }
    // lookChar has been read already, so the token began one place before readPos. At the end of
    // the pattern nothing was read ahead, and the Tok_Eos case puts readPos back, which makes
    // tokenStart equal the length.
    tokenStart = readPos - 1;
    tokenClass->clear();
    repMin = repMax = 0;
    int c = lookChar;
    lookChar = getChar();
    switch (c) {
    case -1:
        tokenStart = readPos;
        return Tok_Eos;
    case '$':
        return Tok_Dollar;
    case '(':
        if (lookChar == '?') {
            // lookChar is the question mark, so the unit read here is the one after it, which
            // tells the three group kinds apart.
            int label = getChar();
            lookChar = getChar();
            if (label == ':')
                return Tok_MagicLeftParen;
            if (label == '=')
                return Tok_PosLookahead;
            if (label == '!')
                return Tok_NegLookahead;
            error(RXERR_LOOKAHEAD);
            return Tok_MagicLeftParen;
        }
        return Tok_LeftParen;
    case ')':
        return Tok_RightParen;
    case '*':
        repMin = 0;
        repMax = InftyRep;
        return Tok_Quantifier;
    case '+':
        repMin = 1;
        repMax = InftyRep;
        return Tok_Quantifier;
    case '.':
        // The dot is the negation of an empty class and so takes every unit, line breaks included.
        tokenClass->setNegative(true);
        return Tok_CharClass;
    case '?':
        repMin = 0;
        repMax = 1;
        return Tok_Quantifier;
    case '[':
        return getCharClass();
    case '\\':
        return getEscape();
    case ']':
    case '}':
        error(RXERR_LEFTDELIM);
        return Tok_Char | c;
    case '^':
        return Tok_Caret;
    case '{':
        // "{3}" gives 3 and 3, "{3,}" gives 3 and InftyRep, "{,5}" gives 0 and 5, and reversed
        // bounds such as "{5,2}" are swapped to 2 and 5.
        repMin = getRep(0);
        repMax = repMin;
        if (lookChar == ',') {
            lookChar = getChar();
            repMax = getRep(InftyRep);
            if (repMax < repMin)
                std::swap(repMin, repMax);
        }
        if (lookChar != '}')
            error(RXERR_REPETITION);
        lookChar = getChar();
        return Tok_Quantifier;
    case '|':
        return Tok_Bar;
    default:
        return Tok_Char | c;
    }
}

// ---------------------------------------------------------------- states

int CkuvRegExpEngine::setupState(int matchCode)
{
    if (int(states.size()) >= MaxStates) {
        limit(RXERR_SIZE);
        return 0;
    }
    charge(MapEntryCost);
    std::unique_ptr<State> s(new State);
    s->atom = currentAtom;
    s->matchCode = matchCode;
    states.push_back(std::move(s));
    return int(states.size()) - 1;
}

int CkuvRegExpEngine::createState(kuint16 ch)
{
    return setupState(ch);
}

int CkuvRegExpEngine::createState(const CharClass &cc)
{
    if (!charge(static_cast<long long>(cc.ranges.size())))
        return 0;
    // The class is copied because tokenClass is reused for the next token. The match code carries
    // the index of the copy under CharClassBit.
    classes.emplace_back(new CharClass(cc));
    return setupState(CharClassBit | (int(classes.size()) - 1));
}

int CkuvRegExpEngine::createState(int backRef)
{
    // Raised even for a group that does not exist, since parse() sizes the capture slots to cover
    // the highest number referred to.
    if (backRef > highestBackRef) {
        highestBackRef = backRef;
        if (backRef > MaxBackRefs) {
            limit(RXERR_LIMIT);
            return 0;
        }
    }
    if (backRef > MaxBackRefs)
        return 0;
    return setupState(BackRefBit | backRef);
}

// Both lists must be sorted and free of duplicates, and the result is too; the binary search in
// addPlusTransitions() depends on it. The append case keeps long literal runs cheap, since new
// states have higher indices: {1, 4} and {7} give {1, 4, 7} without a rebuild.
void CkuvRegExpEngine::mergeInto(std::vector<int> *a, const std::vector<int> &b)
{
    if (b.empty())
        return;
    if (a->empty()) {
        charge(static_cast<long long>(b.size()));
        *a = b;
    } else if (b.size() == 1 && b.front() > a->back()) {
        charge(1);
        a->push_back(b.front());
    } else {
        charge(static_cast<long long>(a->size()) + static_cast<long long>(b.size()));
        std::vector<int> c;
        c.reserve(a->size() + b.size());
        std::set_union(a->begin(), a->end(), b.begin(), b.end(), std::back_inserter(c));
        a->swap(c);
    }
}

void CkuvRegExpEngine::addCatTransitions(const std::vector<int> &from, const std::vector<int> &to)
{
    for (int s : from) {
        if (aborted)
            return;
        mergeInto(&states[s]->transitions, to);
    }
}

// Adds the loop back from the last states of a repeated fragment to its first ones and notes which
// atom is entered again, so that the captures of the last round can be dropped.
void CkuvRegExpEngine::addPlusTransitions(const std::vector<int> &from, const std::vector<int> &to, int atom)
{
    for (int s : from) {
        if (aborted)
            return;
        State &st = *states[s];
        // Copied before the merge, because only transitions the loop adds are re-entries. In
        // "((a)+)+" the inner loop already made the step from a to a, so the outer one leaves it
        // marked with the inner group.
        std::vector<int> oldOuts = st.transitions;
        mergeInto(&st.transitions, to);
        if (atoms[atom].captureIndex >= 0) {
            if (!st.reentries)
                st.reentries.reset(new std::map<int, int>);
            for (int next : to) {
                if (st.reentries->count(next) == 0
                    && !std::binary_search(oldOuts.begin(), oldOuts.end(), next))
                    st.reentries->insert(std::make_pair(next, atom));
            }
        }
    }
}

void CkuvRegExpEngine::addAnchors(int from, int to, int a)
{
    // A node now (in a map that may hold thousands), and later a lookup and
    // the capture steps of its transition.
    if (!charge(AnchorNodeCost))
        return;
    State &st = *states[from];
    if (!st.transitionAnchors)
        st.transitionAnchors.reset(new std::map<int, int>);
    // A transition can be reached in more than one way, for example through nested loops. It is
    // open when either condition holds, so the two are joined as alternatives and not overwritten.
    auto it = st.transitionAnchors->find(to);
    if (it != st.transitionAnchors->end()) {
        it->second = anchorAlternation(it->second, a);
    } else {
        st.transitionAnchors->insert(std::make_pair(to, a));
    }
}

// Returns a code for "a or b". Plain codes are bit sets of conditions that must hold together, so
// when one set contains the other the smaller is enough: caret, or caret with word boundary, is
// just caret. Other pairs become an entry in alternations, whose index is returned with the
// Anchor_Alternation bit.
int CkuvRegExpEngine::anchorAlternation(int a, int b)
{
    if (((a & b) == a || (a & b) == b) && ((a | b) & int(Anchor_Alternation)) == 0)
        return a & b;
    // Repeated joins of the same pair share the newest entry instead of adding one each time.
    int n = int(alternations.size());
    if (n > 0 && alternations[n - 1].first == a && alternations[n - 1].second == b)
        return (n - 1) | int(Anchor_Alternation);
    auto depthOf = [this](int code) {
        return (code & int(Anchor_Alternation)) ? alternations[code & 0x7FFFFFFF].depth : 0;
    };
    // Alternations nest and are walked by recursion, as in anchorConcatenation(), so their depth
    // is bounded as they are built.
    int d = std::max(depthOf(a), depthOf(b)) + 1;
    if (d > MaxAnchorDepth) {
        limit(RXERR_NESTING);
        return 0;
    }
    if (!charge(1))
        return 0;
    alternations.push_back(AnchorAlternation{a, b, d});
    return n | int(Anchor_Alternation);
}

// Returns a code for "a and b". Plain codes are merged by their bits; an alternation is
// distributed, turning (x or y) and b into (x and b) or (y and b). Both branches recurse, so the
// work can double at each level and every call on an alternation is charged.
int CkuvRegExpEngine::anchorConcatenation(int a, int b)
{
    if (((a | b) & int(Anchor_Alternation)) == 0)
        return a | b;
    if (!charge(1))
        return 0;
    if ((b & int(Anchor_Alternation)) != 0)
        std::swap(a, b);
    // Taken by value, since the recursive calls may append to alternations and move its storage.
    AnchorAlternation alt = alternations[a & 0x7FFFFFFF];
    int aa = anchorConcatenation(alt.first, b);
    int bb = anchorConcatenation(alt.second, b);
    return anchorAlternation(aa, bb);
}

// Takes ownership of eng in both outcomes. The lookahead with index n is represented by the bit
// Anchor_FirstLookahead shifted by n, which is why their number is limited.
int CkuvRegExpEngine::addLookahead(CkuvRegExpEngine *eng, bool negative)
{
    int n = int(lookaheads.size());
    if (n == MaxLookaheads) {
        // The pattern is refused: stop here, or each further copy of a
        // repeated lookahead would build and drop an engine of its own.
        limit(RXERR_LIMIT);
        delete eng;
        return 0;
    }
    std::unique_ptr<Lookahead> la(new Lookahead);
    la->engine.reset(eng);
    la->negative = negative;
    lookaheads.push_back(std::move(la));
    return int(Anchor_FirstLookahead) << n;
}

// ---------------------------------------------------------------- boxes

CkuvRegExpEngine::Box::Box(CkuvRegExpEngine *engine)
    : eng(engine), skipanchors(0), earliestStart(0), latestStart(0), maxl(0), minl(0)
{
    std::fill(occ1, occ1 + NumBadChars, int(NoOccurrence));
}

// Used for a count of zero. The states made for the discarded fragment stay in the engine, but the
// empty box no longer joins them to the rest.
void CkuvRegExpEngine::Box::clearBox()
{
    *this = Box(eng);
}

void CkuvRegExpEngine::Box::set(kuint16 ch)
{
    // A single state is both the first and the last of its fragment. ls and rs list the states
    // where a match of the fragment may begin and end.
    ls.assign(1, eng->createState(ch));
    rs = ls;
    str = leftStr = rightStr = CkuvRegExpText(1, ch);
    maxl = 1;
    minl = 1;
    occ1[ch % NumBadChars] = 0;
}

void CkuvRegExpEngine::Box::set(const CharClass &cc)
{
    ls.assign(1, eng->createState(cc));
    rs = ls;
    maxl = 1;
    minl = 1;
    // The class table already has the form needed: 0 for a bucket a unit of the class may fall in,
    // NoOccurrence for the others. No text is set, since a class does not fix a unit.
    std::copy(cc.firstOccurrence, cc.firstOccurrence + NumBadChars, occ1);
}

void CkuvRegExpEngine::Box::set(int backRef)
{
    ls.assign(1, eng->createState(backRef));
    rs = ls;
    // The fragment may be passed over when the group it refers to captured nothing, and that
    // condition is its skip anchor. The range check keeps the shift within the bits set aside for
    // back references.
    if (backRef >= 1 && backRef <= MaxBackRefs)
        skipanchors = int(Anchor_BackRef1Empty) << (backRef - 1);
    maxl = InftyLen;
    minl = 0;
}

// Appends b to this fragment. The order matters: transitions and anchors need the old ls and rs,
// the text offsets need the old minl and maxl, and the lengths are therefore updated last.
void CkuvRegExpEngine::Box::cat(const Box &b)
{
    eng->addCatTransitions(rs, b.ls);
    addAnchorsToEngine(b);
    if (eng->aborted)
        return;

    // Every anchor map entry written below costs a node: a run of boxes that
    // may match empty (back references, optional anchors) writes one for
    // each state so far at each step.
    if (minl == 0) {
        if (!eng->charge(AnchorEntryCost * static_cast<long long>(b.lanchors.size() + (skipanchors ? b.ls.size() : 0))))
            return;
        for (const auto &e : b.lanchors)
            lanchors[e.first] = e.second;
        // To begin in b, this fragment must be skipped, so its skip condition is added to the
        // anchors of b's first states. In "^a" the caret box has no state, just a skip anchor,
        // which ends up in front of a.
        if (skipanchors != 0) {
            for (int s : b.ls)
                lanchors[s] = eng->anchorConcatenation(lookup(lanchors, s), skipanchors);
        }
        eng->mergeInto(&ls, b.ls);
    }
    if (b.minl == 0) {
        if (!eng->charge(AnchorEntryCost * static_cast<long long>(b.ranchors.size() + (b.skipanchors ? rs.size() : 0))))
            return;
        for (const auto &e : b.ranchors)
            ranchors[e.first] = e.second;
        // The mirror case: the old last states stay last states because b can be skipped, on b's
        // skip condition. This is how the "$" in "a$" becomes an anchor behind a.
        if (b.skipanchors != 0) {
            for (int s : rs)
                ranchors[s] = eng->anchorConcatenation(lookup(ranchors, s), b.skipanchors);
        }
        eng->mergeInto(&rs, b.rs);
    } else {
        if (!eng->charge(AnchorEntryCost * static_cast<long long>(b.ranchors.size())))
            return;
        ranchors = b.ranchors;
        rs = b.rs;
    }
    eng->charge(static_cast<long long>(ls.size() + rs.size()));

    if (eng->textWork > MaxTextWork) {
        // Long literal runs would copy their text at every step: give up the
        // required-text heuristic (and the literal search) instead.
        eng->literalOnly = false;
        str.clear();
        leftStr.clear();
        rightStr.clear();
        earliestStart = latestStart = 0;
    } else if (maxl != InftyLen) {
        eng->textWork += static_cast<long long>(rightStr.size() + b.leftStr.size());
        // The longest fixed text may lie across the joint. For ".ab", joining a to the dot gives
        // text a at offset 1; joining b then finds "a" + "b" longer than either part and sets the
        // start to 2 - 1 = 1. With an unbounded left side no latest start exists, so the text
        // found so far is kept.
        if (rightStr.size() + b.leftStr.size() > std::max(str.size(), b.str.size())) {
            earliestStart = minl - int(rightStr.size());
            latestStart = maxl - int(rightStr.size());
            str = rightStr + b.leftStr;
        } else if (b.str.size() > str.size()) {
            earliestStart = minl + b.earliestStart;
            latestStart = maxl + b.latestStart;
            str = b.str;
        }
    }

    if (eng->textWork <= MaxTextWork) {
        // A prefix can grow only while it spans the whole left fragment, and a suffix only when b
        // is fixed text from end to end. Otherwise the new suffix is just that of b.
        if (int(leftStr.size()) == maxl)
            leftStr += b.leftStr;
        if (int(b.rightStr.size()) == b.maxl)
            rightStr += b.rightStr;
        else
            rightStr = b.rightStr;
    }

    if (maxl == InftyLen || b.maxl == InftyLen)
        maxl = InftyLen;
    else
        maxl += b.maxl;

    // A unit found at offset k in b lies at least minl + k from the start of the joined fragment;
    // the smaller offset wins because the table must not promise too much.
    for (int i = 0; i < NumBadChars; ++i) {
        if (b.occ1[i] != NoOccurrence && minl + b.occ1[i] < occ1[i])
            occ1[i] = minl + b.occ1[i];
    }

    minl += b.minl;
    // The result can be skipped only if both parts can, and then both conditions have to hold.
    if (minl == 0)
        skipanchors = eng->anchorConcatenation(skipanchors, b.skipanchors);
    else
        skipanchors = 0;
}

// Makes this fragment match either itself or b, by joining first and last states without adding
// transitions between the two.
void CkuvRegExpEngine::Box::orx(const Box &b)
{
    eng->mergeInto(&ls, b.ls);
    for (const auto &e : b.lanchors)
        lanchors[e.first] = e.second;
    eng->mergeInto(&rs, b.rs);
    for (const auto &e : b.ranchors)
        ranchors[e.first] = e.second;
    eng->charge(AnchorEntryCost * static_cast<long long>(b.lanchors.size() + b.ranchors.size()));

    // Must come before minl is lowered below, because it asks whether this side could be empty on
    // its own. If both can, either condition will do; if only b can, its condition alone decides.
    if (b.minl == 0) {
        if (minl == 0)
            skipanchors = eng->anchorAlternation(skipanchors, b.skipanchors);
        else
            skipanchors = b.skipanchors;
    }

    for (int i = 0; i < NumBadChars; ++i) {
        if (occ1[i] > b.occ1[i])
            occ1[i] = b.occ1[i];
    }
    // The branches need not share a text, so the required text is dropped and not compared.
    earliestStart = 0;
    latestStart = 0;
    str.clear();
    leftStr.clear();
    rightStr.clear();
    if (b.maxl > maxl)
        maxl = b.maxl;
    if (b.minl < minl)
        minl = b.minl;
}

// Lets the fragment repeat by linking its last states to its first ones. minl and the required
// text stay as they are, since the first round is still needed; opt() removes them for "*".
void CkuvRegExpEngine::Box::plus(int atom)
{
    eng->addPlusTransitions(rs, ls, atom);
    eng->addCatTransitions(rs, ls);
    addAnchorsToEngine(*this);
    maxl = InftyLen;
}

// Makes the fragment skippable without a condition. Its states and transitions stay, but no text
// is required any more and the shortest match is empty.
void CkuvRegExpEngine::Box::opt()
{
    earliestStart = 0;
    latestStart = 0;
    str.clear();
    leftStr.clear();
    rightStr.clear();
    skipanchors = 0;
    minl = 0;
}

// Puts a condition after the fragment: on its last states, and on skipping it if it can be empty.
// For a box without states, as for "^" alone, just the skip part takes effect.
void CkuvRegExpEngine::Box::catAnchor(int a)
{
    if (a == 0)
        return;
    for (int r : rs)
        ranchors[r] = eng->anchorConcatenation(lookup(ranchors, r), a);
    if (minl == 0)
        skipanchors = eng->anchorConcatenation(skipanchors, a);
}

// Each pair of a last state here and a first state of the next fragment gets the conditions of
// both sides together. An entry is written even when they come to 0, so a transition that also has
// an unconditional way in becomes unconditional.
void CkuvRegExpEngine::Box::addAnchorsToEngine(const Box &to) const
{
    for (int l : to.ls) {
        int la = lookup(to.lanchors, l);
        for (int r : rs) {
            if (eng->aborted)
                return;
            int a = eng->anchorConcatenation(lookup(ranchors, r), la);
            eng->addAnchors(r, l, a);
        }
    }
}

void CkuvRegExpEngine::Box::setupHeuristics()
{
    eng->requiredEarliest = earliestStart;
    eng->requiredLatest = latestStart;
    eng->requiredText = str;
    // The units are folded one by one, so the text keeps its length and the offsets stay valid.
    if (!eng->caseSensitive) {
        for (kuint16 &c : eng->requiredText)
            c = KuvRegExpChar::toLower(c);
    }
    eng->minLength = minl;
    if (eng->caseSensitive) {
        // Offsets are cut to minl, so a search does not move on by more than the shortest match.
        for (int i = 0; i < NumBadChars; ++i) {
            if (occ1[i] != NoOccurrence && occ1[i] >= minl)
                occ1[i] = minl;
        }
        std::copy(occ1, occ1 + NumBadChars, eng->firstOccurrence);
    } else {
        // The offsets were gathered from the units as written, not from their other case, so
        // without case sensitivity the table is set to promise nothing.
        std::fill(eng->firstOccurrence, eng->firstOccurrence + NumBadChars, 0);
    }
    eng->heuristicallyChooseHeuristic();
}

// Chooses between searching for the required text and the bad-character table by estimating which
// skips further. The first test also keeps minLength from being zero in the divisions.
void CkuvRegExpEngine::heuristicallyChooseHeuristic()
{
    if (minLength == 0) {
        searchByRequiredText = false;
    } else if (literalOnly) {
        searchByRequiredText = true;
    } else {
        // Longer text relative to the match scores higher, and an uncertain position lowers the
        // score. For "\dabc" the text has 3 of 4 units at a fixed offset, which gives 64 * 3 / 4 -
        // 0 = 48.
        int goodStringScore = (64 * int(requiredText.size()) / minLength) - (requiredLatest - requiredEarliest);
        int badCharScore = 0;
        // Every second bucket is sampled; a bucket that cannot occur counts as the full step
        // minLength.
        for (int i = 1; i < NumBadChars; i += 2) {
            int step = firstOccurrence[i];
            badCharScore += step == NoOccurrence ? minLength : step;
        }
        badCharScore /= minLength;
        searchByRequiredText = (badCharScore < goodStringScore);
    }
}

// ---------------------------------------------------------------- parser

int CkuvRegExpEngine::startAtom(bool capturing)
{
    // Atoms cost work even without states: "((^){1024}){1024}" makes no state.
    charge(MapEntryCost);
    // Grows the table when atomCount is one less than a power of two: at 31 the size goes from 32
    // to 64. Doubling keeps the total cost of growth linear.
    if ((atomCount & (atomCount + 1)) == 0 && atomCount + 1 >= int(atoms.size()))
        atoms.resize(2 * (atomCount + 1));
    // A parent is numbered before its children, so parentAtom is smaller than the atom's own
    // index. transitionCaptureOps() relies on this to find common ancestors and to mark a subtree
    // in one pass.
    atoms[atomCount].parentAtom = currentAtom;
    atoms[atomCount].captureIndex = capturing ? captureSlots++ : -1;
    currentAtom = atomCount;
    return atomCount++;
}

// Compiles the pattern up to its end or an unmatched closing parenthesis and returns that offset,
// or -1 after an error. A lookahead uses the early stop to find its own end.
int CkuvRegExpEngine::parse(const kuint16 *pattern, int length)
{
    valid = true;
    startTokenizer(pattern, length);
    token = getToken();
    mayCapture = true;
    startAtom(false);

    CharClass anything;
    Box start(this);
    // The start and end states are made before the body so that they take the first two indices,
    // which the rest of the engine addresses as InitialState and FinalState.
    start.set(anything);
    Box end(this);
    end.set(anything);

    Box middle(this);
    parseExpression(&middle);
    currentAtom = atoms[0].parentAtom;
    // Taken from the body alone, before the two extra states add their length to the joined box.
    middle.setupHeuristics();
    start.cat(middle);
    start.cat(end);

    delete tokenClass;
    tokenClass = nullptr;
    groupCount = captureSlots;
    // While parsing, captureSlots counts the groups. Afterwards it also covers back references to
    // groups that do not exist, so their slots can be read.
    captureSlots = std::max(groupCount, highestBackRef);

    // The match work area grows with states times captures.
    int ns = int(states.size());
    int slide = std::max(minLength + 1, 16);
    // Three arrays of one entry per state, four of captures times states, four of captures, then
    // the slide table. With 5 states, 2 slots and a minimum length of 3 that is (3 + 8) * 5 + 8 +
    // 16 = 79. The carving below must add up to the same sum.
    long long areaSize = (3 + 4LL * captureSlots) * ns + 4LL * captureSlots + slide;
    if (areaSize > MaxWorkArea)
        limit(RXERR_SIZE);

    // What finishing costs, in every engine: a lookahead's engine is built
    // for every copy of it (thirteen a level, nested, build engines by the
    // thousand), so its fixed cost and its tables count as well. Flattening
    // builds a Latin-1 table of 256 units per class, each unit looked up in
    // the category table and, without case, folded both ways.
    // (A class copied for a count takes its table from the copy before it.)
    long long tables = 0;
    for (size_t c = 0; c < classes.size(); ++c)
        tables += c == 0 || !sameClass(*classes[c], *classes[c - 1]);
    const long long tableSteps = caseSensitive ? ClassTableCost : FoldedClassTableCost;
    charge(EngineCost + tables * tableSteps + static_cast<long long>(classes.size()) * MapEntryCost
           + static_cast<long long>(ns) * MapEntryCost + areaSize / 4);

    if (!errorText.empty())
        return -1;

    finishStates();
    slideSize = slide;
    workArea.assign(size_t(areaSize), 0);
    // The pointers set from here on point into workArea, so the vector must not be resized while
    // they are in use.
    int *p = workArea.data();
    nextIndexOf = p;
    p += ns;
    curStack = p;
    p += ns;
    nextStack = p;
    p += ns;
    curCapBegin = p;
    p += captureSlots * ns;
    nextCapBegin = p;
    p += captureSlots * ns;
    curCapEnd = p;
    p += captureSlots * ns;
    nextCapEnd = p;
    p += captureSlots * ns;
    tempCapBegin = p;
    p += captureSlots;
    tempCapEnd = p;
    p += captureSlots;
    capBegin = p;
    p += captureSlots;
    capEnd = p;
    p += captureSlots;
    slideTab = p;
    // -1 marks a state that is not yet in the next set.
    std::fill(nextIndexOf, nextIndexOf + ns, -1);

    const State &s0 = *states[InitialState];
    anchoredAtCaret = bool(s0.transitionAnchors);
    if (s0.transitionAnchors) {
        for (const auto &e : *s0.transitionAnchors) {
            // A match is tied to the caret only if every way out of the start state demands it. An
            // alternation is not looked into and counts as no, which costs speed and not
            // correctness.
            if ((e.second & int(Anchor_Alternation)) != 0 || (e.second & int(Anchor_Caret)) == 0) {
                anchoredAtCaret = false;
                break;
            }
        }
    }
    return tokenStart;
}

// Flattens states, maps and class tests into arrays, so that a match step
// does no map lookups and tests Latin-1 units against a bit set.
void CkuvRegExpEngine::finishStates()
{
    const size_t ns = states.size();
    // The transitions of state k are the entries from flatStart[k] up to flatStart[k + 1]; the
    // extra last element closes the final state. flatAnchor and flatReentry run parallel to
    // flatTarget.
    flatStart.assign(ns + 1, 0);
    stateCode.assign(ns, 0);
    stateAtom.assign(ns, 0);
    flatTarget.clear();
    flatAnchor.clear();
    flatReentry.clear();
    for (size_t k = 0; k < ns; ++k) {
        const State &st = *states[k];
        flatStart[k] = int(flatTarget.size());
        for (int t : st.transitions) {
            flatTarget.push_back(t);
            flatAnchor.push_back(st.transitionAnchors ? lookup(*st.transitionAnchors, t) : 0);
            flatReentry.push_back(st.reentries ? lookup(*st.reentries, t) : 0);
        }
        int m = st.matchCode;
        // Literal units are stored in lower case so that a match step folds just the text unit.
        // Class and back-reference codes hold an index or a number and must be left alone.
        if ((m & (CharClassBit | BackRefBit)) == 0 && !caseSensitive)
            m = KuvRegExpChar::toLower(kuint16(m));
        stateCode[k] = m;
        stateAtom[k] = st.atom;
    }
    flatStart[ns] = int(flatTarget.size());

    // Latin-1 membership of each class, in time linear in its ranges.
    latin1Members.assign(classes.size() * 4, 0);
    for (size_t c = 0; c < classes.size(); ++c) {
        const CharClass &cc = *classes[c];
        if (c > 0 && sameClass(cc, *classes[c - 1])) {
            std::copy_n(&latin1Members[(c - 1) * 4], 4, &latin1Members[c * 4]);
            continue;
        }
        bool raw[256];
        // raw leaves out the negation, which member applies afterwards.
        for (int ch = 0; ch < 256; ++ch)
            raw[ch] = cc.categories != 0 && (cc.categories & (1 << KuvRegExpChar::category(kuint16(ch)))) != 0;
        for (const CharClass::Range &r : cc.ranges) {
            for (int ch = r.from; ch <= r.to && ch < 256; ++ch)
                raw[ch] = true;
        }
        auto member = [&](kuint16 ch) { return ch < 256 ? raw[ch] != cc.negative : cc.in(ch); };
        for (int ch = 0; ch < 256; ++ch) {
            bool inside;
            if (caseSensitive) {
                inside = member(kuint16(ch));
            } else {
                bool lo = member(KuvRegExpChar::toLower(kuint16(ch)));
                bool up = member(KuvRegExpChar::toUpper(kuint16(ch)));
                // A plain class takes a unit if either case is in it. A negated one needs both
                // cases outside what it lists: "[^a]" must refuse A as well.
                inside = cc.negative ? (lo && up) : (lo || up);
            }
            if (inside)
                latin1Members[c * 4 + size_t(ch >> 6)] |= kuint64(1) << (ch & 63);
        }
    }
    atomMarks.assign(size_t(atomCount), 0);
    // Needs the flat arrays and atomMarks filled above; checkCapturePaths() in turn needs the
    // finished lists and dfaEligible, so the order of these last steps is fixed.
    buildCaptureOps();

    dfaEligible = highestBackRef == 0 && lookaheads.empty()
                  && std::all_of(flatAnchor.begin(), flatAnchor.end(), [](int a) { return a == 0; });
    checkCapturePaths();
}

namespace {

// Units above Latin-1 whose lower or upper case is in Latin-1: with case
// folding they meet Latin-1 units and classes.
const std::vector<kuint16> &highUnitsFoldingLow()
{
    // Built once, on first use, because it scans 65280 units. The counter is an int so that the
    // loop can pass 0xFFFF and end.
    static const std::vector<kuint16> units = [] {
        std::vector<kuint16> v;
        for (int ch = 256; ch <= 0xFFFF; ++ch) {
            if (KuvRegExpChar::toLower(kuint16(ch)) < 256 || KuvRegExpChar::toUpper(kuint16(ch)) < 256)
                v.push_back(kuint16(ch));
        }
        return v;
    }();
    return units;
}

bool mayHoldHighUnits(const CkuvRegExpEngine::CharClass &cc)
{
    if (cc.negative || cc.categories != 0)
        return true;
    return std::any_of(cc.ranges.begin(), cc.ranges.end(),
                       [](const CkuvRegExpEngine::CharClass::Range &r) { return r.to >= 256; });
}

} // namespace

// Whether a state with match code m takes unit ch: the matcher's own test.
bool CkuvRegExpEngine::codeAccepts(int m, int ch) const
{
    // Only for unit and class codes. The callers see no back references, because
    // checkCapturePaths() returns early unless dfaEligible is set.
    if (m < CharClassBit)
        return m == (caseSensitive ? ch : KuvRegExpChar::toLower(kuint16(ch)));
    const size_t cls = size_t(m - CharClassBit);
    if (ch < 256)
        return ((latin1Members[cls * 4 + size_t(ch >> 6)] >> (ch & 63)) & 1) != 0;
    const CharClass &cc = *classes[cls];
    if (caseSensitive)
        return cc.in(kuint16(ch));
    const bool lo = cc.in(KuvRegExpChar::toLower(kuint16(ch)));
    const bool up = cc.in(KuvRegExpChar::toUpper(kuint16(ch)));
    return cc.negative ? (lo && up) : (lo || up);
}

// Whether some unit is taken by both states; true when in doubt.
bool CkuvRegExpEngine::codesMayShare(int a, int b) const
{
    int ma = stateCode[size_t(a)];
    int mb = stateCode[size_t(b)];
    if (ma < CharClassBit && mb < CharClassBit)
        return ma == mb;
    // From here on ma is the literal unit if there is one, and mb is a class.
    if (mb < CharClassBit)
        std::swap(ma, mb);
    if (ma < CharClassBit) {
        if (caseSensitive)
            return codeAccepts(mb, ma);
        if (ma >= 256)
            return true;
        for (int ch = 0; ch < 256; ++ch) {
            if (codeAccepts(ma, ch) && codeAccepts(mb, ch))
                return true;
        }
        for (kuint16 ch : highUnitsFoldingLow()) {
            if (codeAccepts(ma, ch) && codeAccepts(mb, ch))
                return true;
        }
        return false;
    }
    const size_t ca = size_t(ma - CharClassBit);
    const size_t cb = size_t(mb - CharClassBit);
    for (size_t w = 0; w < 4; ++w) {
        if ((latin1Members[ca * 4 + w] & latin1Members[cb * 4 + w]) != 0)
            return true;
    }
    if (!caseSensitive) {
        for (kuint16 ch : highUnitsFoldingLow()) {
            if (codeAccepts(ma, ch) && codeAccepts(mb, ch))
                return true;
        }
    }
    return mayHoldHighUnits(*classes[ca]) && mayHoldHighUnits(*classes[cb]);
}

// The zones of a match are those of its path when every two paths that
// read the same text to the final state change the zones alike at every
// step (most often: there are no two such paths). Pairs of paths are
// followed as pairs of states, with a mark once their zone changes have
// differed; a marked pair that can still end together refuses. The pairs
// are explored within a work bound; past it, or when unsure, the state
// simulation stays.
void CkuvRegExpEngine::checkCapturePaths()
{
    capturesByPath = false;
    const int ns = int(states.size());
    if (!dfaEligible || captureSlots == 0 || !capOpsReady || ns > MaxPathCheckStates)
        return;
    // Two transitions are alike when their lists have the same operations in the same order.
    auto sameOps = [this](int ka, int kb) {
        const int na = capOpStart[size_t(ka) + 1] - capOpStart[size_t(ka)];
        return na == capOpStart[size_t(kb) + 1] - capOpStart[size_t(kb)]
               && std::equal(capOps.begin() + capOpStart[size_t(ka)], capOps.begin() + capOpStart[size_t(ka) + 1],
                             capOps.begin() + capOpStart[size_t(kb)]);
    };
    // With case folding a test scans units: remember it per pair of codes.
    std::map<std::pair<int, int>, bool> shared;
    auto mayShare = [&](int a, int b) {
        if (caseSensitive)
            return codesMayShare(a, b);
        const auto key = std::make_pair(stateCode[size_t(a)], stateCode[size_t(b)]);
        auto it = shared.find(key);
        if (it == shared.end())
            it = shared.emplace(key, codesMayShare(a, b)).first;
        return it->second;
    };

    // Node (p * ns + q) * 2 + differed. Reached nodes, and the steps
    // between them (to, from) to walk back.
    std::vector<char> reached(size_t(ns) * size_t(ns) * 2, 0);
    std::vector<int> queue(1, (InitialState * ns + InitialState) * 2);
    std::vector<std::pair<int, int>> steps;
    reached[size_t(queue[0])] = 1;
    long long work = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        // With 10 states, the pair 3 and 4 with differing zones is (3 * 10 + 4) * 2 + 1 = 69;
        // halving gives 34, which splits back into 3 and 4.
        const int node = queue[head];
        const int p = node / 2 / ns;
        const int q = node / 2 % ns;
        work += 1 + static_cast<long long>(flatStart[p + 1] - flatStart[p]) * (flatStart[q + 1] - flatStart[q]);
        if (work > MaxPathCheckWork)
            return;
        for (int kp = flatStart[p]; kp < flatStart[p + 1]; ++kp) {
            const int p2 = flatTarget[kp];
            for (int kq = flatStart[q]; kq < flatStart[q + 1]; ++kq) {
                const int q2 = flatTarget[kq];
                // One path ends here while the other reads on, so they do not end on the same text
                // at this step.
                if ((p2 == FinalState) != (q2 == FinalState))
                    continue;
                // Once set, the mark is passed on to all later pairs on the way.
                const bool differed = (node & 1) != 0 || !sameOps(kp, kq);
                if (p2 == FinalState) {
                    if (differed)
                        return;  // two paths end together, with different zones
                    continue;
                }
                if (!mayShare(p2, q2))
                    continue;
                const int next = (p2 * ns + q2) * 2 + int(differed);
                // Recorded even when the pair was reached before, since the walk back needs every
                // way into a node.
                steps.emplace_back(next, node);
                if (!reached[size_t(next)]) {
                    reached[size_t(next)] = 1;
                    queue.push_back(next);
                }
            }
        }
    }
    // A marked node that can still end refuses: walk back from the nodes
    // whose states can both end.
    std::sort(steps.begin(), steps.end());
    std::vector<char> live(reached.size(), 0);
    std::vector<int> back;
    std::vector<char> ends(size_t(ns), 0);
    for (int s = 0; s < ns; ++s) {
        for (int k = flatStart[s]; k < flatStart[s + 1]; ++k)
            ends[size_t(s)] |= char(flatTarget[k] == FinalState);
    }
    for (int node : queue) {
        if (ends[size_t(node / 2 / ns)] && ends[size_t(node / 2 % ns)]) {
            live[size_t(node)] = 1;
            back.push_back(node);
        }
    }
    while (!back.empty()) {
        const int node = back.back();
        back.pop_back();
        if ((node & 1) != 0)
            return;
        // steps is sorted by target, and INT_MIN sorts before any source, so this finds the first
        // step that leads into node.
        auto it = std::lower_bound(steps.begin(), steps.end(), std::make_pair(node, INT_MIN));
        for (; it != steps.end() && it->first == node; ++it) {
            if (!live[size_t(it->second)]) {
                live[size_t(it->second)] = 1;
                back.push_back(it->second);
            }
        }
    }
    capturesByPath = true;
}

// The zones a transition closes, forgets and opens depend only on the atoms
// of its two states (and the atom it re-enters), so they can be listed once.
void CkuvRegExpEngine::transitionCaptureOps(int from, int k, std::vector<int> &out)
{
    int c = stateAtom[size_t(from)];
    int n = stateAtom[size_t(flatTarget[size_t(k)])];
    int p;
    int q = flatReentry[size_t(k)];
    if (q > 0) {
        // Re-entering a repeated group forgets what its inner groups
        // captured in the previous round.
        std::fill(atomMarks.begin(), atomMarks.end(), 0);
        atomMarks[size_t(q)] = 1;
        // A parent comes before its children, so one forward pass marks everything below q.
        for (int a = q; a < atomCount; ++a) {
            if (a > q && atomMarks[size_t(atoms[a].parentAtom)] == 0)
                continue;
            atomMarks[size_t(a)] = 1;
            if (atoms[a].captureIndex >= 0)
                out.push_back(atoms[a].captureIndex << 2 | CapUnset);
        }
        // Stopping at the parent makes the last loop open q itself again along with the groups
        // below it.
        p = atoms[q].parentAtom;
    } else {
        // Leaving atoms up to the common ancestor closes their zones.
        p = c;
        int qq = n;
        while (p != qq && p >= 0 && qq >= 0) {
            // The larger index cannot be an ancestor of the smaller one, so it is the one to
            // climb. The two meet at the common ancestor.
            if (p > qq) {
                if (atoms[p].captureIndex >= 0)
                    out.push_back(atoms[p].captureIndex << 2 | CapClose);
                p = atoms[p].parentAtom;
            } else {
                qq = atoms[qq].parentAtom;
            }
        }
    }
    // Climbs from the target atom to the ancestor, so inner groups are opened before outer ones.
    while (n != p && n >= 0) {
        if (atoms[n].captureIndex >= 0)
            out.push_back(atoms[n].captureIndex << 2 | CapOpen);
        n = atoms[n].parentAtom;
    }
}

void CkuvRegExpEngine::buildCaptureOps()
{
    capOpsReady = false;
    capOps.clear();
    // The operations of transition k run from capOpStart[k] to capOpStart[k + 1], hence one
    // element more than there are transitions.
    capOpStart.assign(flatTarget.size() + 1, 0);
    if (captureSlots == 0)
        return;
    for (size_t s = 0; s + 1 < flatStart.size(); ++s) {
        for (int k = flatStart[s]; k < flatStart[s + 1]; ++k) {
            capOpStart[size_t(k)] = int(capOps.size());
            transitionCaptureOps(int(s), k, capOps);
            if (capOps.size() > size_t(MaxCapOps)) {
                // Too many to keep: the matcher works them out per step.
                capOps.clear();
                capOps.shrink_to_fit();
                return;
            }
        }
    }
    capOpStart[flatTarget.size()] = int(capOps.size());
    capOpsReady = true;
}

// Parses branches separated by bars into box. An empty branch, as in "a|", leaves an empty box,
// which makes the whole alternative skippable.
void CkuvRegExpEngine::parseExpression(Box *box)
{
    parseTerm(box);
    while (token == Tok_Bar && !aborted) {
        literalOnly = false;
        Box rightBox(this);
        token = getToken();
        parseTerm(&rightBox);
        box->orx(rightBox);
    }
}

// Parses a sequence of factors and joins them from left to right; a term without factors leaves
// box untouched.
void CkuvRegExpEngine::parseTerm(Box *box)
{
    if (token != Tok_Eos && token != Tok_RightParen && token != Tok_Bar)
        parseFactor(box);
    while (token != Tok_Eos && token != Tok_RightParen && token != Tok_Bar && !aborted) {
        Box rightBox(this);
        parseFactor(&rightBox);
        box->cat(rightBox);
    }
}

void CkuvRegExpEngine::parseFactor(Box *box)
{
    // depth comes from the enclosing engines and nesting from this one, so the bound covers groups
    // and lookaheads together and limits the recursion.
    if (depth + nesting >= MaxNesting) {
        limit(RXERR_NESTING);
        return;
    }
    ++nesting;
    // A group inside a copy made for a count gets no slot, because mayCapture is off then; the
    // group numbers follow the pattern as written.
    int outerAtom = startAtom(mayCapture && token == Tok_LeftParen);

    // Tokenizer state, to parse the atom again for counted repetition.
    int savedTokenStart = tokenStart;
    int savedReadPos = readPos;
    int savedLookChar = lookChar;
    int savedToken = token;
    bool savedMayCapture = mayCapture;
    std::unique_ptr<CharClass> savedClass;
    // tokenClass is cleared by the next getToken(), so a class has to be saved to be parsed again.
    if (token == Tok_CharClass)
        savedClass.reset(new CharClass(*tokenClass));

    parseAtom(box);
    currentAtom = atoms[outerAtom].parentAtom;

    if (token == Tok_Quantifier && !aborted) {
        literalOnly = false;
        if (repMax == InftyRep) {
            box->plus(outerAtom);
        } else if (repMax == 0) {
            box->clearBox();
        }
        if (repMin == 0)
            box->opt();

        mayCapture = false;
        // alpha is the number of further required copies and beta the number of optional ones.
        // "{2,4}" gives 1 and 2, "{3,}" gives 2 and 0. For "{0}" beta is -1 and the loop does not
        // run.
        int alpha = (repMin == 0) ? 0 : repMin - 1;
        int beta = (repMax == InftyRep) ? 0 : repMax - (alpha + 1);
        int quantMin = repMin;
        int quantMax = repMax;
        int quantToken = token;
        int afterStart = tokenStart;
        int afterRead = readPos;
        int afterLook = lookChar;

        Box rightBox(this);
        ++copying;
        // Builds the copies from the inside out, optional ones first. For "a{2,4}" rightBox
        // becomes (a)?, then (a(a)?)?, then a(a(a)?)?, and the original a is joined last. Nesting
        // the optional copies avoids separate ways to skip each one.
        for (int i = 0; i < beta + alpha && !aborted; ++i) {
            tokenStart = savedTokenStart;
            readPos = savedReadPos;
            lookChar = savedLookChar;
            token = savedToken;
            if (savedClass) {
                if (!charge(static_cast<long long>(savedClass->ranges.size())))
                    break;
                *tokenClass = *savedClass;
            }
            repMin = repMax = 0;
            Box leftBox(this);
            parseAtom(&leftBox);
            leftBox.cat(rightBox);
            if (i < beta)
                leftBox.opt();
            if (!charge(boxSize(leftBox)))
                break;
            rightBox = std::move(leftBox);
        }
        --copying;
        if (!aborted) {
            // The first parsed atom, the one that holds the captures, goes last, so a group
            // reports its final round.
            rightBox.cat(*box);
            *box = std::move(rightBox);
        }
        // Puts the tokenizer back behind the quantifier, whose token was replaced while the copies
        // were parsed, and then reads on.
        tokenStart = afterStart;
        readPos = afterRead;
        lookChar = afterLook;
        token = quantToken;
        repMin = quantMin;
        repMax = quantMax;
        token = getToken();
        mayCapture = savedMayCapture;
    }
    --nesting;
}

// Parses one atom from the current token into box and reads the token after it. Anchors and
// lookaheads add no state, just a condition on the box.
void CkuvRegExpEngine::parseAtom(Box *box)
{
    // Every parse counts: copies of an empty group make nothing else to
    // count. A copy for a count is charged at what its box costs (its tables
    // and texts set up, joined and moved); the pattern's own atoms, as many
    // as its length, at a map entry's.
    if (!charge(copying ? BoxCost : MapEntryCost))
        return;
    CkuvRegExpEngine *eng = nullptr;
    bool neg = false;
    int len;

    if ((token & Tok_Char) != 0 && (token & Tok_BackRef) == 0) {
        box->set(kuint16(token ^ Tok_Char));
    } else {
        literalOnly = false;
        if ((token & Tok_BackRef) != 0) {
            box->set(token ^ Tok_BackRef);
        } else {
            switch (token) {
            case Tok_Dollar:
                box->catAnchor(Anchor_Dollar);
                break;
            case Tok_Caret:
                box->catAnchor(Anchor_Caret);
                break;
            case Tok_Word:
                box->catAnchor(Anchor_Word);
                break;
            case Tok_NonWord:
                box->catAnchor(Anchor_NonWord);
                break;
            case Tok_LeftParen:
            case Tok_MagicLeftParen:
                token = getToken();
                parseExpression(box);
                // The parenthesis is left in token; the getToken() at the end steps over it.
                if (token != Tok_RightParen)
                    error(RXERR_END);
                break;
            case Tok_CharClass:
                box->set(*tokenClass);
                break;
            case Tok_Quantifier:
                // A quantifier with nothing before it to repeat, as in "*a" or the second star of
                // "a**".
                error(RXERR_REPETITION);
                break;
            case Tok_PosLookahead:
            case Tok_NegLookahead:
                neg = (token == Tok_NegLookahead);
                eng = new CkuvRegExpEngine(caseSensitive, depth + nesting, work);
                // lookChar has been read already, so the inner pattern begins one place before
                // readPos, except at the end, where nothing was read ahead. For "(?=ab)c" the
                // inner engine gets "ab)c", stops at 2, and skipChars(2) leaves lookChar on the
                // parenthesis.
                if (lookChar == -1)
                    len = eng->parse(patternChars + readPos, 0);
                else
                    len = eng->parse(patternChars + readPos - 1, patternLength - readPos + 1);
                if (eng->aborted) {
                    // Keep the sub-engine's reason: a limit, not bad syntax.
                    if (errorText.empty())
                        errorText = eng->errorText;
                    aborted = true;
                } else if (len == -1) {
                    error(RXERR_LOOKAHEAD);
                } else if (len > 0) {
                    skipChars(len);
                }
                // Ownership passes on here even after an error, so the inner engine is released
                // with this one or at the lookahead limit.
                box->catAnchor(addLookahead(eng, neg));
                token = getToken();
                if (token != Tok_RightParen)
                    error(RXERR_LOOKAHEAD);
                break;
            default:
                error(RXERR_DISABLED);
            }
        }
    }
    token = getToken();
}

// ---------------------------------------------------------------- wildcards

CkuvRegExpText kuvWildcardToRegExp(const kuint16 *wc, int wclen)
{
    CkuvRegExpText rx;
    int i = 0;
    while (i < wclen) {
        kuint16 c = wc[i++];
        switch (c) {
        case '*':
            rx.push_back('.');
            rx.push_back('*');
            break;
        case '?':
            rx.push_back('.');
            break;
        case '$':
        case '(':
        case ')':
        case '+':
        case '.':
        case '\\':
        case '^':
        case '{':
        case '|':
        case '}':
            rx.push_back('\\');
            rx.push_back(c);
            break;
        case '[':
            rx.push_back(c);
            // A leading caret and a closing bracket right after it are copied first, so that the
            // bracket counts as a member and does not end the set.
            if (i < wclen && wc[i] == '^')
                rx.push_back(wc[i++]);
            if (i < wclen) {
                if (wc[i] == ']')
                    rx.push_back(wc[i++]);
                while (i < wclen && wc[i] != ']') {
                    // A backslash has no special meaning in a wildcard set but would start an
                    // escape in the result, so it is doubled.
                    if (wc[i] == '\\')
                        rx.push_back('\\');
                    rx.push_back(wc[i++]);
                }
            }
            if (i < wclen)
                rx.push_back(wc[i++]);  // the closing ]
            else
                return rx;
            break;
        default:
            rx.push_back(c);
        }
    }
    return rx;
}

} // namespace Zarvik
