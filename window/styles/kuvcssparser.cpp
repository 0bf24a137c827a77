// The style-sheet parser: walks the scanned symbols once into the sheet
// model. Error recovery inside a block looks no further than the block's
// closing brace, found once per block, so no input makes it quadratic.

#include "window/styles/kuvcssparser.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvfileinfo.h"

#include <algorithm>

namespace Zarvik {
namespace KuvCss {

namespace {

// Files larger than this are refused: a sheet is a few kilobytes.
const kint64 maxSheetFileSize = 8 * 1024 * 1024;

bool isQuote(const CkuvChar &c) { return c.unicode() == '"' || c.unicode() == '\''; }

} // namespace

// Takes off a single pair only, and only when both ends carry the same quote character. A lone
// quote, an unclosed string or mixed quotes come back unchanged; the size check keeps a
// one-character string from matching itself as both ends.
CkuvString kuvCssStripQuotes(const CkuvString &s)
{
    if (s.size() >= 2 && isQuote(s.at(0)) && s.at(s.size() - 1) == s.at(0))
        return s.mid(1, s.size() - 2);
    return s;
}

// The count is chosen by a member pointer, so one routine serves files, bytes, tokens, rules,
// selector parts and declarations. A refused request leaves the count as it was, and a count other
// than the refused one can still be drawn on after spent is set.
bool LoadBudget::take(kint64 LoadBudget::*count, kint64 n, const char *what)
{
    if (this->*count >= n) {
        this->*count -= n;
        return true;
    }
    // The limit printed comes from a fresh LoadBudget, so it is the default for the whole load and
    // not what remained when the request was refused.
    if (!spent)
        kuvDebug("CkuvCssParser: a style sheet load holds at most %lld %s; the rest is refused",
                 static_cast<long long>(LoadBudget().*count), what);
    spent = true;
    return false;
}

// Resets the whole parse state first, so the early returns below leave an empty symbol list. A
// following parse() then finds nothing to read and returns true with the sheet unchanged.
void CkuvCssParser::init(const CkuvString &css, bool isFile)
{
    // A parser on its own starts each text with a whole budget.
    if (!m_budget)
        m_ownBudget = LoadBudget();
    LoadBudget *b = budget();
    CkuvString text = css;
    sourcePath = CkuvString();
    symbols.clear();
    index = 0;
    errorIndex = -1;
    if (isFile) {
        text = CkuvString();
        CkuvByteArray bytes;
        std::string why;
        // Tests spent before drawing on the file count, so once any count has run out no further
        // file is opened, even if file slots remain.
        if (b->spent || !b->take(&LoadBudget::files, 1, "files"))
            return;
        // The read is capped by whichever is smaller, the per-file limit or the bytes this load
        // has left. After files of 6 and 7 MiB, a 16 MiB budget leaves 3 MiB, and that becomes the
        // cap for the third.
        if (!CkuvFileGate::readFile(css, std::min(maxSheetFileSize, b->bytes), &bytes, nullptr, &why)) {
            // The limit of this load, when that is what refused the file.
            if (why.compare(0, 12, "larger than ") == 0 && b->bytes < maxSheetFileSize)
                b->take(&LoadBudget::bytes, b->bytes + 1, "bytes");
            else {
                kuvDebug("CkuvCssParser - Failed to load file %s", css.toLatin1().constData());
                // Our own line with the reason, when it is more than a missing file.
                if (!CkuvFileGate::missing(why))
                    kuvDebug("CkuvCssParser: %s: %s", css.toLatin1().constData(), why.c_str());
            }
            return;
        }
        // parseTerm puts this directory straight in front of relative url() values, so it has to
        // end in a slash.
        sourcePath = CkuvFileInfo(css).absolutePath();
        if (!sourcePath.endsWith(CkuvChar('/')))
            sourcePath += CkuvChar('/');
        b->take(&LoadBudget::bytes, bytes.size(), "bytes");
        text = CkuvString::fromUtf8(bytes.constData(), bytes.size());
    } else if (!b->take(&LoadBudget::bytes, text.size(), "bytes")) {
        return;
    }
    // A false result means the text held more tokens than the budget. The symbols scanned so far
    // stay in place for parse(), and the oversized request marks the load as spent.
    if (!Scanner::scan(Scanner::preprocess(text), &symbols, b->tokens))
        b->take(&LoadBudget::tokens, b->tokens + 1, "tokens");
    else
        b->take(&LoadBudget::tokens, kint64(symbols.size()), "tokens");
}

// Appends to the sheet as it goes, and a rule is pushed only once it has parsed in full. On a
// false return the sheet therefore holds the complete rules before the failure and nothing of the
// one that failed.
bool CkuvCssParser::parse(StyleSheet *styleSheet)
{
    if (testTokenAndEndsWith(ATKEYWORD_SYM, "charset")) {
        if (!next(STRING) || !next(SEMICOLON))
            return false;
    }
    skipSpaceAndCdoCdc();
    while (testImport()) {
        ImportRule rule;
        if (!parseImport(&rule))
            return false;
        styleSheet->importRules.push_back(rule);
        skipSpaceAndCdoCdc();
    }
    while (hasNext()) {
        if (testMedia()) {
            MediaRule rule;
            if (!parseMedia(&rule))
                return false;
            styleSheet->mediaRules.push_back(rule);
        } else if (testPage()) {
            PageRule rule;
            if (!parsePage(&rule))
                return false;
            styleSheet->pageRules.push_back(rule);
        } else if (testSimpleSelector()) {
            StyleRule rule;
            if (!parseRuleset(&rule) || !budget()->take(&LoadBudget::rules, 1, "rules"))
                return false;
            styleSheet->styleRules.push_back(rule);
        } else if (test(ATKEYWORD_SYM)) {
            // Reached only after the media and page tests have put the keyword back. Nested blocks
            // are counted, so for "@x { a { } }" the brace depth runs 1, 2, 1, 0 and the skip ends
            // at the outer closing brace.
            if (!until(RBRACE))
                return false;
        } else {
            return false;
        }
        skipSpaceAndCdoCdc();
    }
    return true;
}

// Yields a default Symbol when no error was recorded, or when the error lies at the end of the
// input, where errorIndex equals the symbol count.
Symbol CkuvCssParser::errorSymbol() const
{
    if (errorIndex < 0 || errorIndex >= int(symbols.size()))
        return Symbol();
    return symbols[size_t(errorIndex)];
}

// Unlike test(), this consumes the symbol even when it does not match. A caller that wants to go
// on after a false result has to restore index itself, as parseRuleset does.
bool CkuvCssParser::next(TokenType t)
{
    if (index < int(symbols.size())) {
        const bool ok = symbols[size_t(index++)].token == t;
        if (!ok)
            errorIndex = index;
        return ok;
    }
    errorIndex = index;
    return false;
}

// Decides by token type and not by looking at the characters, so an identifier is returned as it
// stands.
CkuvString CkuvCssParser::unquotedLexem() const
{
    CkuvString s = lexem();
    if (symbol().token == STRING && s.size() >= 2)
        s = s.mid(1, s.size() - 2);
    return s;
}

// The target symbol is consumed but left out of the result. Nesting is not counted, and without a
// target the rest of the input is returned.
CkuvString CkuvCssParser::lexemUntil(TokenType t)
{
    CkuvString out;
    while (index < int(symbols.size())) {
        const Symbol &s = symbols[size_t(index++)];
        if (s.token == t)
            break;
        out += s.lexem();
    }
    return out;
}

// On success index stands just past the target. If the symbol before index opens a group, that
// group counts as already open: called right after an LBRACE, braces starts at 1 and the matching
// RBRACE brings it to 0.
bool CkuvCssParser::until(TokenType target, TokenType target2, int limit)
{
    const int end = limit < 0 || limit > int(symbols.size()) ? int(symbols.size()) : limit;
    int braces = 0, brackets = 0, parens = 0;
    if (index > 0 && index <= int(symbols.size())) {
        switch (symbols[size_t(index - 1)].token) {
        case LBRACE: braces = 1; break;
        case LBRACKET: brackets = 1; break;
        case FUNCTION:
        case LPAREN: parens = 1; break;
        default: break;
        }
    }
    while (index < end) {
        const TokenType t = symbols[size_t(index++)].token;
        switch (t) {
        case LBRACE: ++braces; break;
        case RBRACE: --braces; break;
        case LBRACKET: ++brackets; break;
        case RBRACKET: --brackets; break;
        case FUNCTION:
        case LPAREN: ++parens; break;
        case RPAREN: --parens; break;
        default: break;
        }
        // Tested before the negative check below, with counts of zero or less accepted, because
        // the target may itself be the closer that drops a count to -1. In "f( a)" parseFunction
        // skips the space first, so the symbol before index is no longer the FUNCTION, parens
        // starts at 0 and the wanted RPAREN makes it -1.
        if ((t == target || (target2 != NONE && t == target2)) && braces <= 0 && brackets <= 0 && parens <= 0)
            return true;
        // A closer for a group opened outside this search ends it. Stepping back leaves that
        // closer for the caller to read.
        if (braces < 0 || brackets < 0 || parens < 0) {
            --index;
            return false;
        }
    }
    return false;
}

// Consumes the symbol it recognises. parseTerm relies on this and starts from symbol(), the one
// just read, so a successful testTerm has to come directly before it.
bool CkuvCssParser::testTerm()
{
    return test(PLUS) || test(MINUS) || test(NUMBER) || test(PERCENTAGE) || test(LENGTH) || test(STRING)
           || test(IDENT) || test(HASH) || test(FUNCTION);
}

// Consumes the first symbol of the selector, which parseSimpleSelector then picks up through
// symbol(). Calling parseRuleset or parseSelector without this test first would start them one
// symbol too early.
bool CkuvCssParser::testSimpleSelector()
{
    return test(IDENT) || test(STAR) || test(HASH) || test(DOT) || test(LBRACKET) || test(COLON);
}

// Accepts white space after the exclamation mark and any letter case. If the word is something
// else, index goes back to the mark so that nothing is lost.
bool CkuvCssParser::testPrio()
{
    const int saved = index;
    if (!test(EXCLAMATION_SYM))
        return false;
    skipSpace();
    if (!test(IDENT) || lexem().toLower() != CkuvString("important")) {
        index = saved;
        return false;
    }
    return true;
}

// Only the end of the lexem is compared, so whatever stands before the word is ignored. On a
// mismatch the symbol is put back, which lets parse() try import, media and page in turn on the
// same keyword.
bool CkuvCssParser::testTokenAndEndsWith(TokenType t, const char *word)
{
    if (!test(t))
        return false;
    if (!lexem().endsWith(CkuvString(word), CkuvString::CaseInsensitive)) {
        prev();
        return false;
    }
    return true;
}

// Runs with the import keyword already consumed. The address is stored without its quotes but is
// not joined to sourcePath here, unlike url() values in parseTerm.
bool CkuvCssParser::parseImport(ImportRule *importRule)
{
    skipSpace();
    if (test(STRING))
        importRule->href = lexem();
    else if (!testAndParseUri(&importRule->href))
        return false;
    importRule->href = kuvCssStripQuotes(importRule->href);
    skipSpace();
    if (test(IDENT)) {
        importRule->media.append(lexem());
        skipSpace();
        while (test(COMMA)) {
            skipSpace();
            if (!parseMedium(&importRule->media))
                return false;
        }
    }
    if (!next(SEMICOLON))
        return false;
    skipSpace();
    return true;
}

bool CkuvCssParser::parseMedium(CkuvStringList *media)
{
    if (!test(IDENT))
        return false;
    media->append(lexem());
    skipSpace();
    return true;
}

bool CkuvCssParser::parseMedia(MediaRule *mediaRule)
{
    skipSpace();
    if (!parseMedium(&mediaRule->media))
        return false;
    while (test(COMMA)) {
        skipSpace();
        if (!parseMedium(&mediaRule->media))
            return false;
    }
    if (!test(LBRACE))
        return false;
    skipSpace();
    // testSimpleSelector has consumed the first symbol when parseRuleset starts, and parseRuleset
    // skips the space after its closing brace, so the next test lands on the next selector or on
    // the RBRACE of the media block.
    while (testSimpleSelector()) {
        StyleRule rule;
        if (!parseRuleset(&rule) || !budget()->take(&LoadBudget::rules, 1, "rules"))
            return false;
        mediaRule->styleRules.push_back(rule);
    }
    if (!next(RBRACE))
        return false;
    skipSpace();
    return true;
}

// There is no recovery inside a page block: one malformed declaration fails the whole rule, and
// with it the parse. Compare parseRuleset, which can skip ahead.
bool CkuvCssParser::parsePage(PageRule *pageRule)
{
    skipSpace();
    if (test(COLON) && !parsePseudoPage(&pageRule->selector))
        return false;
    skipSpace();
    if (!next(LBRACE))
        return false;
    do {
        skipSpace();
        Declaration decl;
        if (!parseNextDeclaration(&decl))
            return false;
        // An empty property means that parseNextDeclaration found no identifier, as after a
        // trailing semicolon. Such entries are neither stored nor counted.
        if (!decl.property.isEmpty()) {
            if (!budget()->take(&LoadBudget::declarations, 1, "declarations"))
                return false;
            pageRule->declarations.push_back(decl);
        }
    } while (test(SEMICOLON));
    if (!next(RBRACE))
        return false;
    skipSpace();
    return true;
}

bool CkuvCssParser::parsePseudoPage(CkuvString *selector) { return parseClass(selector); }

bool CkuvCssParser::parseClass(CkuvString *name)
{
    if (!next(IDENT))
        return false;
    *name = lexem();
    return true;
}

// Expects the first selector symbol to be consumed already. A declaration that fails to parse does
// not fail the rule as long as the block has a closing brace, but a bad selector or a used-up
// budget does.
bool CkuvCssParser::parseRuleset(StyleRule *styleRule)
{
    Selector sel;
    if (!parseSelector(&sel))
        return false;
    styleRule->selectors.push_back(sel);
    while (test(COMMA)) {
        skipSpace();
        Selector s;
        if (!testSimpleSelector()) {
            errorIndex = index;
            return false;
        }
        if (!parseSelector(&s))
            return false;
        styleRule->selectors.push_back(s);
    }
    skipSpace();
    if (!next(LBRACE))
        return false;
    // Points directly after the LBRACE, before any space is skipped, so that until() sees the
    // opening brace behind it and counts the block as open.
    const int firstDeclaration = index;
    int blockEnd = -2; // index of the closing brace, -1 when there is none
    // A continue in this loop jumps to the test at the bottom, which consumes the semicolon and
    // decides whether another declaration follows.
    do {
        skipSpace();
        const int declStart = index;
        Declaration decl;
        if (parseNextDeclaration(&decl)) {
            if (!decl.property.isEmpty() || decl.propertyId != 0) {
                if (!budget()->take(&LoadBudget::declarations, 1, "declarations"))
                    return false;
                styleRule->declarations.push_back(decl);
            }
            continue;
        }
        // The search restarts from the top of the block because the failed declaration may have
        // left index anywhere, even beyond the closing brace. The value -2 means not searched yet,
        // so later failures in the same block reuse the first result.
        if (blockEnd == -2) {
            index = firstDeclaration;
            blockEnd = until(RBRACE) ? index - 1 : -1;
        }
        // The failed parse may have swallowed the very semicolon recovery needs. In "top: 1px;
        // color; left: 2px" next(COLON) consumes the one after color, so the search goes back to
        // the start of that declaration.
        index = declStart;
        const int limit = blockEnd < 0 ? int(symbols.size()) : blockEnd;
        if (until(SEMICOLON, NONE, limit)) {
            // Puts the semicolon back for the loop condition to consume; without this the loop
            // would end here.
            prev();
            continue;
        }
        // With no closing brace there is no point at which to resume, so the rest of the input is
        // dropped along with this rule.
        if (blockEnd < 0) {
            index = int(symbols.size());
            return false;
        }
        // No usable semicolon was found before the closing brace. The rest of the block is
        // skipped, and the declarations already stored still make a valid rule.
        index = blockEnd + 1;
        skipSpace();
        return true;
    } while (test(SEMICOLON));
    if (!next(RBRACE))
        return false;
    skipSpace();
    return true;
}

bool CkuvCssParser::parseSelector(Selector *sel)
{
    BasicSelector basic;
    if (!parseSimpleSelector(&basic))
        return false;
    while (test(PLUS) || test(GREATER) || test(S)) {
        // The relation belongs to the part on the left, so it is written into basic before that
        // part is pushed and basic is cleared for the next one.
        parseCombinator(&basic.relationToNext);
        // White space before a comma or an opening brace also enters this loop as a possible
        // combinator. Finding no selector after it simply ends the list, and the pending part is
        // pushed below.
        if (!testSimpleSelector())
            break;
        if (!budget()->take(&LoadBudget::selectorParts, 1, "selector parts"))
            return false;
        sel->basicSelectors.push_back(basic);
        basic = BasicSelector();
        if (!parseSimpleSelector(&basic))
            return false;
    }
    if (!budget()->take(&LoadBudget::selectorParts, 1, "selector parts"))
        return false;
    sel->basicSelectors.push_back(basic);
    return true;
}

// Looks at the symbol parseSelector just consumed. White space first means ancestor, and a sign
// after it overrides that: "a > b" goes from IsAncestorOfNext to IsParentOfNext. If the sign came
// first it is put back, so both spellings pass through the same tests.
bool CkuvCssParser::parseCombinator(int *relation)
{
    *relation = BasicSelector::NoRelation;
    if (symbol().token == S) {
        *relation = BasicSelector::IsAncestorOfNext;
        skipSpace();
    } else {
        prev();
    }
    if (test(PLUS))
        *relation = BasicSelector::PrecedesNext;
    else if (test(GREATER))
        *relation = BasicSelector::IsParentOfNext;
    skipSpace();
    return true;
}

bool CkuvCssParser::parseElementName(CkuvString *name)
{
    // The symbol is already consumed; a star names every element.
    if (symbol().token == IDENT) {
        *name = lexem();
        return true;
    }
    if (symbol().token == STAR) {
        *name = CkuvString();
        return true;
    }
    return false;
}

bool CkuvCssParser::parseSimpleSelector(BasicSelector *basicSel)
{
    int minCount = 0;
    // A selector such as ".x" has no element name, so its first symbol is put back for the loop,
    // and at least one id, class, attribute or pseudo must then follow. A plain "a" passes with
    // none.
    if (!parseElementName(&basicSel->elementName)) {
        prev();
        minCount = 1;
    }
    int count = 0;
    for (;;) {
        if (test(HASH)) {
            basicSel->ids.append(lexem().mid(1));
        } else if (test(DOT)) {
            AttributeSelector a;
            if (!next(IDENT))
                return false;
            // A class is stored as a word match on the class attribute, so ".warn" gives the same
            // model entry as [class~="warn"].
            a.name = CkuvString("class");
            a.value = lexem();
            a.matchKind = AttributeSelector::ValueContainsWord;
            basicSel->attributeSelectors.push_back(a);
        } else if (test(LBRACKET)) {
            AttributeSelector a;
            if (!parseAttrib(&a))
                return false;
            basicSel->attributeSelectors.push_back(a);
        } else if (test(COLON)) {
            Pseudo ps;
            if (!parsePseudo(&ps))
                return false;
            basicSel->pseudos.push_back(ps);
        } else {
            break;
        }
        ++count;
    }
    return count >= minCount;
}

// Runs after the opening bracket and consumes the closing one. With a bare [name] matchKind keeps
// its default, HasAttribute, and value stays empty.
bool CkuvCssParser::parseAttrib(AttributeSelector *attr)
{
    skipSpace();
    if (!next(IDENT))
        return false;
    attr->name = lexem();
    skipSpace();
    if (test(EQUAL))
        attr->matchKind = AttributeSelector::ValueEquals;
    else if (test(INCLUDES))
        attr->matchKind = AttributeSelector::ValueContainsWord;
    else if (test(DASHMATCH))
        attr->matchKind = AttributeSelector::ValueBeginsWith;
    else
        return next(RBRACKET);
    skipSpace();
    if (!test(IDENT) && !test(STRING))
        return false;
    attr->value = unquotedLexem();
    skipSpace();
    return next(RBRACKET);
}

bool CkuvCssParser::parsePseudo(Pseudo *pseudo)
{
    // The caller consumed the first colon; this takes the second one of a "::" form if there is
    // one, and no record of it is kept.
    test(COLON);
    pseudo->negated = test(EXCLAMATION_SYM);
    if (test(IDENT)) {
        pseudo->name = lexem();
        pseudo->type = pseudoStateId(pseudo->name);
        return true;
    }
    if (!next(FUNCTION))
        return false;
    // The function form keeps type at 0, since no state id is looked up for it. The chop removes
    // the opening parenthesis that is part of the FUNCTION lexem, and exactly one identifier is
    // accepted as the argument.
    pseudo->function = lexem();
    pseudo->function.chop(1);
    skipSpace();
    if (!test(IDENT))
        return false;
    pseudo->name = lexem();
    skipSpace();
    return next(RPAREN);
}

// Returns true with the declaration untouched when no identifier comes next, so an empty entry is
// not an error. Callers tell the two cases apart by the property name.
bool CkuvCssParser::parseNextDeclaration(Declaration *declaration)
{
    if (!test(IDENT))
        return true;
    parseProperty(declaration);
    if (!next(COLON))
        return false;
    skipSpace();
    if (!testTerm()) {
        errorIndex = index;
        return false;
    }
    if (!parseExpr(&declaration->values))
        return false;
    if (testPrio())
        parsePrio(declaration);
    return true;
}

bool CkuvCssParser::parseProperty(Declaration *decl)
{
    decl->property = lexem();
    decl->propertyId = KuvCss::propertyId(decl->property);
    skipSpace();
    return true;
}

bool CkuvCssParser::parsePrio(Declaration *declaration)
{
    declaration->important = true;
    skipSpace();
    return true;
}

// Operators go into the same list as the terms: "1px, 2px" becomes Length, TermOperatorComma,
// Length, while "1px 2px" gives two lengths side by side. Code that reads values by position has
// to allow for this.
bool CkuvCssParser::parseExpr(std::vector<Value> *values)
{
    Value first;
    if (!parseTerm(&first))
        return false;
    values->push_back(first);
    for (;;) {
        Value op;
        if (parseNextOperator(&op))
            values->push_back(op);
        if (!testTerm())
            break;
        Value term;
        if (!parseTerm(&term))
            return false;
        values->push_back(term);
    }
    return true;
}

bool CkuvCssParser::parseNextOperator(Value *value)
{
    if (test(SLASH))
        value->type = Value::TermOperatorSlash;
    else if (test(COMMA))
        value->type = Value::TermOperatorComma;
    else
        return false;
    skipSpace();
    return true;
}

bool CkuvCssParser::parseTerm(Value *value)
{
    CkuvString str;
    TokenType t = symbol().token;
    if (t == PLUS || t == MINUS) {
        str = CkuvString(t == PLUS ? "+" : "-");
        if (!hasNext()) {
            errorIndex = index;
            return false;
        }
        // The symbol directly after the sign becomes the term. Space is not skipped, so "- 5px"
        // reaches the default case and fails, while MINUS followed by the length 5px gives the
        // text "-5px".
        ++index;
        t = symbol().token;
        if (t == STRING || t == IDENT || t == HASH || t == FUNCTION)
            return false;
    }
    str += lexem();
    switch (t) {
    case STRING:
        value->type = Value::String;
        value->variant = CkuvVariant(unquotedLexem());
        break;
    case IDENT: {
        // An id of 0 means the word is not in the value table. Known words store the integer id
        // and others their text, so type must be checked before variant is read.
        const int id = valueId(str);
        if (id) {
            value->type = Value::KnownIdentifier;
            value->variant = CkuvVariant(id);
        } else {
            value->type = Value::Identifier;
            value->variant = CkuvVariant(str);
        }
        break;
    }
    case LENGTH:
        // A length keeps its unit in the stored text, a percentage loses its sign, and only a
        // plain number is converted to a double.
        value->type = Value::Length;
        value->variant = CkuvVariant(str);
        break;
    case PERCENTAGE:
        value->type = Value::Percentage;
        str.chop(1);
        value->variant = CkuvVariant(str);
        break;
    case NUMBER:
        value->type = Value::Number;
        value->variant = CkuvVariant(str.toDouble());
        break;
    case HASH: {
        CkuvRgba c;
        // The result is not checked because parseHexColor reports success even for a bad colour,
        // which becomes 0, 0, 0, 0. It has also skipped the trailing space, hence the early
        // return.
        parseHexColor(&c);
        value->type = Value::Color;
        value->variant = CkuvVariant(c);
        return true;
    }
    case FUNCTION: {
        CkuvString name, args;
        if (!parseFunction(&name, &args))
            return false;
        // Only the lower-case name makes an address; URL(...) stays a
        // function value (imports take either spelling).
        if (name == CkuvString("url")) {
            CkuvString uri = kuvCssStripQuotes(args.trimmed());
            // Only sheets read from a file have a sourcePath. For one in /themes/, url(img/a.png)
            // becomes /themes/img/a.png; absolute addresses, and those in sheets given as text,
            // stay as written.
            if (!sourcePath.isEmpty() && !uri.isEmpty() && CkuvFileInfo(uri).isRelative())
                uri = sourcePath + uri;
            value->type = Value::Uri;
            value->variant = CkuvVariant(uri);
        } else {
            value->type = Value::Function;
            CkuvStringList list;
            list.append(name);
            list.append(args);
            value->variant = CkuvVariant(list);
        }
        return true;
    }
    default:
        errorIndex = index;
        return false;
    }
    skipSpace();
    return true;
}

bool CkuvCssParser::parseHexColor(CkuvRgba *col)
{
    const CkuvString s = lexem();
    bool ok = false;
    if (s.startsWith(CkuvChar('#'))) {
        // Thirteen characters and the terminator exactly fill buf; anything longer is treated as a
        // bad colour without being copied.
        if (s.size() <= 13) {
            char buf[14];
            for (int i = 0; i < s.size(); ++i) {
                const kuint16 c = s.at(i).unicode();
                // A character that does not fit a byte becomes a terminator. Plain truncation
                // could turn it into a hex digit: U+0141 would be cut to 0x41, the letter A.
                buf[i] = c > 0xff ? 0 : char(c);
            }
            buf[s.size()] = 0;
            ok = kuv_get_hex_rgba(buf, col);
        }
        if (!ok)
            kuvDebug("CkuvRgba::getNamedColor: Could not parse color  %s", s.toUtf8().constData());
    } else {
        ok = s.size() <= 255 && kuv_get_named_rgb(s.unicode(), s.size(), col);
        if (!ok)
            kuvDebug("CkuvRgba::getNamedColor: Unknown color name %s", s.toUtf8().constData());
    }
    if (!ok)
        *col = CkuvRgba(0, 0, 0, 0);
    skipSpace();
    return true;
}

bool CkuvCssParser::parseFunction(CkuvString *name, CkuvString *args)
{
    *name = lexem();
    name->chop(1);
    skipSpace();
    const int start = index;
    if (!until(RPAREN))
        return false;
    args->clear();
    // until() leaves index past the RPAREN, so the last argument symbol is at index - 2. For "f(a,
    // b)" with the FUNCTION at 0, start is 1 and index ends at 6, and symbols 1 to 4 give "a, b".
    for (int i = start; i < index - 1; ++i)
        *args += symbols[size_t(i)].lexem();
    skipSpace();
    return true;
}

// Takes the name in any letter case. When the function is not a url, index is restored and uri is
// left unwritten, so the caller still sees the FUNCTION symbol.
bool CkuvCssParser::testAndParseUri(CkuvString *uri)
{
    const int saved = index;
    if (!test(FUNCTION))
        return false;
    CkuvString name, args;
    if (!parseFunction(&name, &args) || name.toLower() != CkuvString("url")) {
        index = saved;
        return false;
    }
    *uri = kuvCssStripQuotes(args.trimmed());
    return true;
}

} // namespace KuvCss
} // namespace Zarvik
