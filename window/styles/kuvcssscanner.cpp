// The style-sheet scanner: numeric escapes first, then one pass of a small
// automaton over lower-cased characters with at most two characters of
// look-ahead. The first U+0000 ends the text for the automaton.

#include "window/styles/kuvcssparser.h"

namespace Zarvik {
namespace KuvCss {

namespace {

bool isHex(kuint16 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNewline(kuint16 c) { return c == '\n' || c == '\f' || c == '\r'; }
bool isSpace(kuint16 c) { return c == '\t' || c == ' ' || isNewline(c); }
// Upper-case letters are absent because the callers pass characters that peek() has already
// lower-cased. Characters from 0x80 to 0xff do not count as name characters, those from 0x100 up
// do.
bool isNameStart(kuint16 c) { return (c >= 'a' && c <= 'z') || c == '_' || c >= 0x100; }
bool isNameChar(kuint16 c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }
bool isDigit(kuint16 c) { return c >= '0' && c <= '9'; }

// Expects a character that isHex() accepts; anything else falls through to the last line and gives
// a meaningless number.
int hexValue(kuint16 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

int textEnd(const CkuvString &s)
{
    const CkuvChar *p = s.unicode();
    for (int i = 0; i < s.size(); ++i)
        if (p[i].unicode() == 0)
            return i;
    return s.size();
}

} // namespace

// Rebuilds the token's text in its original case, dropping the backslash of each escape and
// keeping the character after it, so `a\:b` becomes `a:b`. A range that does not fit the text
// gives an empty string.
CkuvString Symbol::lexem() const
{
    CkuvString out;
    if (len <= 0 || start < 0 || start + len > text.size())
        return out;
    const CkuvChar *p = text.unicode() + start;
    int slash = 0;
    // The search stops before the last character, since a backslash there has nothing to escape
    // and stays in the result.
    while (slash < len - 1 && p[slash].unicode() != '\\')
        ++slash;
    if (slash >= len - 1)
        return text.mid(start, len);
    for (int i = 0; i < len; ++i) {
        if (p[i].unicode() == '\\' && i + 1 < len)
            ++i;
        out += p[i];
    }
    return out;
}

CkuvCssScanner::CkuvCssScanner(const CkuvString &text) : input(text), end(textEnd(text)) {}

// Answers 0 outside the text. That value can serve as the end mark because `end` lies at or before
// the first U+0000, so no character inside the range is 0.
kuint16 CkuvCssScanner::peek(int at) const
{
    if (at < 0 || at >= end)
        return 0;
    const kuint16 c = input.unicode()[at].unicode();
    return (c >= 'A' && c <= 'Z') ? kuint16(c + 32) : c;
}

kuint16 CkuvCssScanner::next()
{
    const kuint16 c = peek(pos);
    // Standing still at the end keeps `pos` from passing `end`, so the lengths computed from it
    // stay within the text.
    if (c)
        ++pos;
    return c;
}

// A hex digit after the backslash is refused: preprocess() replaces the numeric escapes that fit
// 16 bits, and one that it leaves, such as `\1F600`, does not form part of a name.
bool CkuvCssScanner::escapeAt(int at) const
{
    if (peek(at) != '\\')
        return false;
    const kuint16 n = peek(at + 1);
    return n != 0 && !isNewline(n) && !isHex(n);
}

// The end of a run of name characters and escapes from `at`; with
// `allowStart` false the run must begin with a name-start character or an
// escape. Answers `at` when nothing matched.
int CkuvCssScanner::nameEnd(int at, bool allowStart) const
{
    int i = at;
    for (;;) {
        const kuint16 c = peek(i);
        if (escapeAt(i)) {
            i += 2;
        } else if (c && (i > at || allowStart ? isNameChar(c) : isNameStart(c))) {
            ++i;
        } else {
            return i;
        }
    }
}

// The end of an identifier starting at `at`, or -1.
int CkuvCssScanner::identEnd(int at) const
{
    int i = at;
    // One leading hyphen is allowed but needs a name start or an escape behind it: `-x` is an
    // identifier, while `-` and `-->` give -1, which lets lex() go on to try CDC and MINUS.
    if (peek(i) == '-')
        ++i;
    const int e = nameEnd(i, false);
    return e == i ? -1 : e;
}

int CkuvCssScanner::handleCommentStart()
{
    while (pos + 1 < end) {
        if (peek(pos) == '*' && peek(pos + 1) == '/') {
            pos += 2;
            return S;
        }
        ++pos;
    }
    // Unterminated: the last character is scanned on its own.
    pos = end - 1 > lexemStart + 1 ? end - 1 : end;
    return S;
}

// Scans one token from `pos` and leaves its place in `lexemStart` and `lexemLength`. The answer -1
// stands both for the end of the text and for a character that begins no token, with the length
// left at 0; scan() stops on either.
int CkuvCssScanner::lex()
{
    const int start = pos;
    lexemStart = start;
    lexemLength = 0;
    const kuint16 c = next();
    int token = -1;
    auto done = [&](int t) {
        lexemLength = pos - start;
        return t;
    };
    if (c == 0)
        return -1;
    if (isSpace(c)) {
        // White space before one of these four characters is folded into its token: `a > b` gives
        // IDENT, GREATER with the lexem ` >`, S and IDENT. White space after it remains a separate
        // S.
        while (isSpace(peek(pos)))
            ++pos;
        switch (peek(pos)) {
        case '+': ++pos; return done(PLUS);
        case ',': ++pos; return done(COMMA);
        case '>': ++pos; return done(GREATER);
        case '{': ++pos; return done(LBRACE);
        default: return done(S);
        }
    }
    if (c == '/') {
        if (peek(pos) == '*') {
            ++pos;
            return done(handleCommentStart());
        }
        return done(SLASH);
    }
    if (c == '"' || c == '\'') {
        const CkuvChar *raw = input.unicode();
        int i = pos;
        for (;;) {
            // A string cut off by the end of the text, a line break or an unusable escape becomes
            // INVALID and stops just before the obstacle, where the next call begins. The opening
            // quote is already consumed, so the token is not empty.
            if (i >= end) {
                pos = i;
                return done(INVALID);
            }
            const kuint16 ch = raw[i].unicode();
            if (ch == c) {
                pos = i + 1;
                return done(STRING);
            }
            if (isNewline(ch)) {
                pos = i;
                return done(INVALID);
            }
            if (ch == '\\') {
                const kuint16 n = i + 1 < end ? raw[i + 1].unicode() : 0;
                if (n == 0 || isHex(n)) {
                    pos = i;
                    return done(INVALID);
                }
                // A backslash before a line break continues the string; CR LF counts as one break,
                // hence three characters instead of two.
                i += (n == '\r' && i + 2 < end && raw[i + 2].unicode() == '\n') ? 3 : 2;
                continue;
            }
            ++i;
        }
    }
    if (isDigit(c) || (c == '.' && isDigit(peek(pos)))) {
        while (isDigit(peek(pos)))
            ++pos;
        // The point is taken only with a digit behind it, so `12.` gives NUMBER and then DOT. A
        // number that began with a point gets no second fraction: `.5.3` is two numbers.
        if (c != '.' && peek(pos) == '.' && isDigit(peek(pos + 1))) {
            ++pos;
            while (isDigit(peek(pos)))
                ++pos;
        }
        if (peek(pos) == '%') {
            ++pos;
            return done(PERCENTAGE);
        }
        // Any identifier directly behind the digits counts as a unit, so `10px` is one LENGTH; the
        // unit's name is not checked here. The -1 for no identifier fails the test below.
        const int e = identEnd(pos);
        if (e > pos) {
            pos = e;
            return done(LENGTH);
        }
        return done(NUMBER);
    }
    if (c == '-' || isNameStart(c) || escapeAt(start)) {
        const int e = identEnd(start);
        if (e > start) {
            pos = e;
            // The parenthesis belongs to the FUNCTION lexem, as in `url(`, so no separate LPAREN
            // follows.
            if (peek(pos) == '(') {
                ++pos;
                return done(FUNCTION);
            }
            return done(IDENT);
        }
        if (c == '-' && peek(pos) == '-' && peek(pos + 1) == '>') {
            pos += 2;
            return done(CDC);
        }
        if (c == '-')
            return done(MINUS);
        pos = start;
        return -1;
    }
    switch (c) {
    case '@': {
        const int e = identEnd(pos);
        if (e < 0)
            return -1;
        pos = e;
        return done(ATKEYWORD_SYM);
    }
    case '#': {
        // A digit may come first here, unlike in an identifier, so that a colour such as `#00ff00`
        // is one HASH.
        const int e = nameEnd(pos, true);
        if (e == pos)
            return -1;
        pos = e;
        return done(HASH);
    }
    case '<':
        if (peek(pos) == '!' && peek(pos + 1) == '-' && peek(pos + 2) == '-') {
            pos += 3;
            return done(CDO);
        }
        return -1;
    case '~':
        if (peek(pos) != '=')
            return -1;
        ++pos;
        return done(INCLUDES);
    case '|':
        if (peek(pos) == '=') {
            ++pos;
            return done(DASHMATCH);
        }
        return done(OR);
    case '!': token = EXCLAMATION_SYM; break;
    case ':': token = COLON; break;
    case ';': token = SEMICOLON; break;
    case '{': token = LBRACE; break;
    case '}': token = RBRACE; break;
    case '.': token = DOT; break;
    case '*': token = STAR; break;
    case '[': token = LBRACKET; break;
    case ']': token = RBRACKET; break;
    case '=': token = EQUAL; break;
    case '(': token = LPAREN; break;
    case ')': token = RPAREN; break;
    case '+': token = PLUS; break;
    case ',': token = COMMA; break;
    case '>': token = GREATER; break;
    default: break;
    }
    if (token < 0) {
        pos = start;
        return -1;
    }
    return done(token);
}

namespace Scanner {

// Replaces numeric escapes by their character and leaves other backslashes for the automaton.
// `hasEscapes` is set to true when such a backslash remains but is not cleared otherwise, so the
// caller has to initialise it.
CkuvString preprocess(const CkuvString &input, bool *hasEscapes)
{
    const CkuvChar *p = input.unicode();
    const int n = input.size();
    int i = 0;
    // Untouched texts (the usual case) are shared, not copied.
    while (i < n && p[i].unicode() != '\\')
        ++i;
    if (i == n)
        return input;
    CkuvString out = input.left(i);
    while (i < n) {
        const kuint16 c = p[i].unicode();
        if (c != '\\') {
            out += p[i++];
            continue;
        }
        int digits = 0;
        while (digits < 7 && i + 1 + digits < n) {
            const kuint16 h = p[i + 1 + digits].unicode();
            if (h >= 0x100 || !isHex(h))
                break;
            ++digits;
        }
        if (digits == 0) {
            if (hasEscapes)
                *hasEscapes = true;
            out += p[i++];
            continue;
        }
        // Six digits at most form the value, and a seventh stays ordinary text: `\000041b` becomes
        // `Ab`, from 4 * 16 + 1 = 65 and the untouched `b`.
        const int take = digits < 6 ? digits : 6;
        unsigned value = 0;
        for (int k = 0; k < take; ++k)
            value = value * 16 + unsigned(hexValue(p[i + 1 + k].unicode()));
        // The value does not fit one 16-bit character, so the backslash is copied and its digits
        // follow as plain text.
        if (value > 0xffff) {
            out += p[i++];
            continue;
        }
        out += CkuvChar(kuint16(value));
        i += 1 + take;
    }
    return out;
}

void scan(const CkuvString &text, std::vector<Symbol> *symbols) { scan(text, symbols, -1); }

// Appends to `symbols` without clearing it. A negative `maxSymbols` means no limit. False means
// that a further token existed beyond the limit; a text with exactly `maxSymbols` tokens still
// gives true.
bool scan(const CkuvString &text, std::vector<Symbol> *symbols, kint64 maxSymbols)
{
    CkuvCssScanner scanner(text);
    // About one token per three characters in real sheets.
    kint64 expected = text.size() / 2 + 16;
    if (maxSymbols >= 0 && expected > maxSymbols)
        expected = maxSymbols;
    symbols->reserve(symbols->size() + size_t(expected));
    for (kint64 n = 0;; ++n) {
        const int t = scanner.lex();
        if (t < 0 || scanner.lexemLength <= 0)
            return true;
        if (maxSymbols >= 0 && n >= maxSymbols)
            return false;
        symbols->emplace_back();
        Symbol &sym = symbols->back();
        sym.token = TokenType(t);
        // Each symbol keeps the text that its start and length refer to, so lexem() works after
        // the scanner is gone.
        sym.text = scanner.input;
        sym.start = scanner.lexemStart;
        sym.len = scanner.lexemLength;
    }
}

const char *tokenName(int type)
{
    // The position in the table is the token's number, so the names must keep the order of
    // TokenType, and a new entry also needs the bound of 32 raised.
    static const char *const names[] = {
        "NONE", "S", "CDO", "CDC", "INCLUDES", "DASHMATCH", "LBRACE", "PLUS", "GREATER", "COMMA", "STRING",
        "INVALID", "IDENT", "HASH", "ATKEYWORD_SYM", "EXCLAMATION_SYM", "LENGTH", "PERCENTAGE", "NUMBER",
        "FUNCTION", "COLON", "SEMICOLON", "RBRACE", "SLASH", "MINUS", "DOT", "STAR", "LBRACKET", "RBRACKET",
        "EQUAL", "LPAREN", "RPAREN", "OR"};
    return type >= 0 && type <= 32 ? names[type] : "";
}

} // namespace Scanner

} // namespace KuvCss
} // namespace Zarvik
