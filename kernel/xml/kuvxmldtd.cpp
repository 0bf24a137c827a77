// The reader's document type declaration: external identifier, internal
// subset, element, attribute-list, entity and notation declarations and
// parameter-entity references. Nothing is validated and no external DTD is
// read; entities are stored for the references in the document.

#include "kernel/xml/kuvxml_p.h"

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

static size_t skipWs(const Cur &c, size_t i)
{
    while (i < c.n && isWs(c.s[i]))
        ++i;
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
    if (resumeScan(c, startOff, i) != i) {
        i = resumeScan(c, startOff, i);
        state = hintQuote >> 8;
        quote = char16_t(hintQuote & 0xFF);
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
                    return suspendScan(c, startOff, i, char16_t(state << 8));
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
                    return suspendScan(c, startOff, i, char16_t(state << 8));
                if (c.s[i + 1] == '-' && c.s[i + 2] == '>') {
                    state = Subset;
                    i += 2;
                }
            }
            break;
        case Instruction:
            if (ch == '?') {
                if (i + 1 >= c.n)
                    return suspendScan(c, startOff, i, char16_t(state << 8));
                if (c.s[i + 1] == '>') {
                    state = Subset;
                    ++i;
                }
            }
            break;
        }
    }
    return suspendScan(c, startOff, i, char16_t((state << 8) | (quote & 0xFF)));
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
    Res r = findDoctypeEnd(c, end);
    if (r != ROk)
        return r;
    Cur t{c.s, end + 1, c.p, c.entity, c.refOff, true};
    startDTDwasReported = false;
    publicId.clear();
    systemId.clear();
    size_t i = c.p + 9;
    if (i >= end || !isWs(c.s[i]))
        return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
    i = skipWs(t, i);
    size_t nameStart = i;
    r = scanName(t, i, true);
    if (r != ROk)
        return RErr;
    doctype = text(t, nameStart, i);
    bool sawWs = i < end && isWs(c.s[i]);
    i = skipWs(t, i);
    if (c.s[i] == 'P' || c.s[i] == 'S') {
        if (!sawWs)
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        if (externalId(t, i, false) != ROk)
            return RErr;
        i = skipWs(t, i);
    }
    if (c.s[i] == '[') {
        ++i;
        setPos(c, i);
        if (lexicalHnd && !startDTDwasReported) {
            startDTDwasReported = true;
            if (!lexicalHnd->startDTD(doctype, publicId, systemId))
                return refused(lexicalHnd->errorString(), c, i);
        }
        t.p = i;
        if (internalSubset(t, true) != ROk)
            return RErr;
        i = t.p + 1; // past ']'
        i = skipWs(t, i);
    }
    if (i != end)
        return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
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
    return ROk;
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
    if (j >= c.n)
        return fail(error, c, j);
    out = text(c, i + 1, j);
    i = j + 1;
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::externalId(Cur &c, size_t &i, bool allowPublicOnly)
{
    publicId.clear();
    systemId.clear();
    if (at(c, i, "SYSTEM")) {
        i += 6;
        if (i >= c.n || !isWs(c.s[i]))
            return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
        i = skipWs(c, i);
        return quoted(c, i, systemId, XMLERR_UNEXPECTEDCHARACTER);
    }
    if (!at(c, i, "PUBLIC"))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    i += 6;
    if (i >= c.n || !isWs(c.s[i]))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, i);
    i = skipWs(c, i);
    CkuvString pub;
    if (quoted(c, i, pub, XMLERR_UNEXPECTEDCHARACTER) != ROk)
        return RErr;
    publicId = pub;
    size_t k = skipWs(c, i);
    if (k > i && k < c.n && (c.s[k] == '"' || c.s[k] == '\'')) {
        i = k;
        return quoted(c, i, systemId, XMLERR_UNEXPECTEDCHARACTER);
    }
    if (!allowPublicOnly)
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
    systemId = CkuvString();
    return ROk;
}

bool CkuvXmlSimpleReaderPrivate::entityExists(const CkuvString &name) const
{
    return entities.count(name) || parameterEntities.count(name) || externEntities.count(name)
           || externParameterEntities.count(name);
}

// At '%': "%name;" with the name into name, i past the ';'.
Res CkuvXmlSimpleReaderPrivate::peReference(Cur &c, size_t &i, CkuvString &name)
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

// Declarations and parameter-entity references up to ']' (top level) or to
// the end of a parameter entity's text.
Res CkuvXmlSimpleReaderPrivate::internalSubset(Cur &c, bool topLevel)
{
    for (;;) {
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
            CkuvString name;
            if (peReference(c, i, name) != ROk)
                return RErr;
            CkuvString replacement;
            bool found = false;
            auto it = parameterEntities.find(name);
            if (it != parameterEntities.end()) {
                replacement = it->second;
                found = true;
            } else {
                auto ext = externParameterEntities.find(name);
                if (ext != externParameterEntities.end()
                    && resolveExternal(ext->second.publicId, ext->second.systemId, found, replacement, c, i) != ROk)
                    return RErr;
            }
            if (!found) {
                if (contentHnd) {
                    setPos(c, i);
                    if (!contentHnd->skippedEntity(CkuvString("%") + name))
                        return refused(contentHnd->errorString(), c, i);
                }
                c.p = i;
                continue;
            }
            if (enterEntity(CkuvString("%") + name, size_t(replacement.size()), c, i) != ROk)
                return RErr;
            CkuvString padded = CkuvString(" ") + replacement + CkuvString(" ");
            Cur e{reinterpret_cast<const char16_t *>(padded.unicode()), size_t(padded.size()), 0, true, offOf(c, i), true};
            if (internalSubset(e, false) != ROk)
                return RErr;
            leaveEntity();
            c.p = i;
            continue;
        }
        if (ch != '<')
            return fail(XMLERR_ERRORPARSINGDOCTYPE, c, i);
        if (markupDecl(c, i) != ROk)
            return RErr;
        c.p = i;
    }
}

Res CkuvXmlSimpleReaderPrivate::markupDecl(Cur &c, size_t &i)
{
    if (at(c, i, "<?")) {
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
    if (at(c, i, "<!--")) {
        CkuvString textOut;
        Res r = comment(c, i, textOut);
        if (r != ROk)
            return r == RMore ? fail("CkuvXml: error occurred while parsing comment\n", c, c.n) : r;
        setPos(c, i);
        if (lexicalHnd && !lexicalHnd->comment(textOut))
            return refused(lexicalHnd->errorString(), c, i);
        return ROk;
    }
    if (at(c, i, "<!ELEMENT"))
        return elementDecl(c, i);
    if (at(c, i, "<!ATTLIST"))
        return attlistDecl(c, i);
    if (at(c, i, "<!ENTITY"))
        return entityDecl(c, i);
    if (at(c, i, "<!NOTATION"))
        return notationDecl(c, i);
    return fail(XMLERR_LETTEREXPECTED, c, i + 1);
}

// A content model group "( ... )" with names, "#PCDATA", '|', ',' and
// occurrence marks; nested groups recurse (bounded by the declaration's size).
static bool contentGroup(const Cur &c, size_t &i, int depth)
{
    if (depth > 64 || i >= c.n || c.s[i] != '(')
        return false;
    i = skipWs(c, i + 1);
    for (;;) {
        if (i >= c.n)
            return false;
        if (c.s[i] == '(') {
            if (!contentGroup(c, i, depth + 1))
                return false;
        } else if (at(c, i, "#PCDATA")) {
            i += 7;
        } else {
            size_t k = i;
            while (k < c.n && !isWs(c.s[k]) && c.s[k] != '|' && c.s[k] != ',' && c.s[k] != ')' && c.s[k] != '('
                   && c.s[k] != '?' && c.s[k] != '*' && c.s[k] != '+' && c.s[k] != '>')
                ++k;
            if (k == i)
                return false;
            i = k;
            if (i < c.n && (c.s[i] == '?' || c.s[i] == '*' || c.s[i] == '+'))
                ++i;
        }
        i = skipWs(c, i);
        if (i >= c.n)
            return false;
        if (c.s[i] == ')') {
            ++i;
            if (i < c.n && (c.s[i] == '?' || c.s[i] == '*' || c.s[i] == '+'))
                ++i;
            return true;
        }
        if (c.s[i] != '|' && c.s[i] != ',')
            return false;
        i = skipWs(c, i + 1);
    }
}

Res CkuvXmlSimpleReaderPrivate::elementDecl(Cur &c, size_t &i)
{
    size_t j = i + 9;
    CkuvString element;
    if (declName(c, j, XMLERR_UNEXPECTEDCHARACTER, element) != ROk)
        return RErr;
    if (j >= c.n || !isWs(c.s[j]))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    j = skipWs(c, j);
    if (at(c, j, "EMPTY")) {
        j += 5;
    } else if (at(c, j, "ANY")) {
        j += 3;
    } else if (!contentGroup(c, j, 0)) {
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    }
    j = skipWs(c, j);
    if (j >= c.n || c.s[j] != '>')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    i = j + 1;
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::attlistDecl(Cur &c, size_t &i)
{
    size_t j = i + 9;
    CkuvString element;
    if (declName(c, j, XMLERR_LETTEREXPECTED, element) != ROk)
        return RErr;
    size_t nameStart = j;
    for (;;) {
        size_t k = skipWs(c, j);
        if (k >= c.n)
            return fail(XMLERR_LETTEREXPECTED, c, k);
        if (c.s[k] == '>') {
            i = k + 1;
            return ROk;
        }
        if (k == j)
            return fail(XMLERR_LETTEREXPECTED, c, k);
        nameStart = k;
        if (scanName(c, k, true) != ROk)
            return RErr;
        const CkuvString attribute = text(c, nameStart, k);
        if (k >= c.n || !isWs(c.s[k]))
            return fail(XMLERR_LETTEREXPECTED, c, k);
        k = skipWs(c, k);
        // The type: a keyword, NOTATION with a list, or an enumeration.
        if (k < c.n && c.s[k] == '(') {
            size_t close = k;
            while (close < c.n && c.s[close] != ')')
                ++close;
            if (close >= c.n)
                return fail(XMLERR_LETTEREXPECTED, c, close);
            k = close + 1;
        } else {
            static const char *const types[] = {"CDATA", "IDREFS", "IDREF", "ID", "ENTITIES", "ENTITY",
                                                "NMTOKENS", "NMTOKEN", "NOTATION"};
            bool matched = false;
            for (const char *type : types) {
                if (at(c, k, type)) {
                    k += std::char_traits<char>::length(type);
                    matched = true;
                    if (type == types[8]) {
                        k = skipWs(c, k);
                        size_t close = k;
                        if (close >= c.n || c.s[close] != '(')
                            return fail(XMLERR_LETTEREXPECTED, c, close);
                        while (close < c.n && c.s[close] != ')')
                            ++close;
                        if (close >= c.n)
                            return fail(XMLERR_LETTEREXPECTED, c, close);
                        k = close + 1;
                    }
                    break;
                }
            }
            if (!matched)
                return fail(XMLERR_LETTEREXPECTED, c, k);
        }
        if (k >= c.n || !isWs(c.s[k]))
            return fail(XMLERR_LETTEREXPECTED, c, k);
        k = skipWs(c, k);
        if (at(c, k, "#REQUIRED")) {
            k += 9;
        } else if (at(c, k, "#IMPLIED")) {
            k += 8;
        } else if (k + 1 < c.n && c.s[k] == '#' && c.s[k + 1] != 'R' && c.s[k + 1] != 'I' && c.s[k + 1] != 'F') {
            return fail(XMLERR_LETTEREXPECTED, c, k + 1); // no keyword of that letter
        } else {
            if (at(c, k, "#FIXED")) {
                k += 6;
                if (k >= c.n || !isWs(c.s[k]))
                    return fail(XMLERR_LETTEREXPECTED, c, k);
                k = skipWs(c, k);
            }
            CkuvString value;
            Res r = attValue(c, k, value);
            if (r != ROk)
                return r == RErr ? r : fail(XMLERR_LETTEREXPECTED, c, k);
        }
        if (k >= c.n || (!isWs(c.s[k]) && c.s[k] != '>'))
            return fail(XMLERR_LETTEREXPECTED, c, k);
        setPos(c, k);
        if (declHnd
            && !declHnd->attributeDecl(element, attribute, CkuvString(""), CkuvString(""), CkuvString("")))
            return refused(declHnd->errorString(), c, k);
        j = k;
    }
}

// Replacement text of an entity value: character references replaced,
// parameter-entity references expanded, general references kept as text.
Res CkuvXmlSimpleReaderPrivate::entityValueText(const char16_t *s, size_t n, CkuvString &out, const Cur &atCur,
                                                size_t atI)
{
    Cur e{s, n, 0, atCur.entity, atCur.refOff, true};
    size_t j = 0;
    while (j < n) {
        char16_t ch = s[j];
        if (ch == '&') {
            bool isChar = false;
            char32_t code = 0;
            CkuvString name;
            size_t from = j;
            Cur whole{s, n, 0, true, offOf(atCur, atI), true};
            Res r = readReference(whole, j, isChar, code, name);
            if (r != ROk)
                return RErr;
            if (isChar) {
                if (!appendCodePoint(out, code))
                    return fail(XMLERR_ERRORPARSINGREFERENCE, atCur, atI);
            } else {
                out.append(reinterpret_cast<const CkuvChar *>(s + from), int(j - from));
            }
            continue;
        }
        if (ch == '%') {
            size_t from = j;
            CkuvString name;
            Cur whole{s, n, 0, true, offOf(atCur, atI), true};
            if (peReference(whole, j, name) != ROk)
                return RErr;
            KUV_UNUSED(from);
            auto it = parameterEntities.find(name);
            if (it == parameterEntities.end()) {
                if (contentHnd) {
                    setPos(atCur, atI);
                    if (!contentHnd->skippedEntity(CkuvString("%") + name))
                        return refused(contentHnd->errorString(), atCur, atI);
                }
                continue;
            }
            const CkuvString value = it->second;
            if (enterEntity(CkuvString("%") + name, size_t(value.size()), atCur, atI) != ROk)
                return RErr;
            Res r = entityValueText(reinterpret_cast<const char16_t *>(value.unicode()), size_t(value.size()), out,
                                    atCur, atI);
            leaveEntity();
            if (r != ROk)
                return r;
            continue;
        }
        out.append(CkuvChar(kuint16(ch)));
        ++j;
    }
    KUV_UNUSED(e);
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::entityValue(const Cur &c, size_t &i, CkuvString &out)
{
    CkuvString raw;
    size_t start = i;
    if (quoted(c, i, raw, XMLERR_LETTEREXPECTED) != ROk)
        return RErr;
    out = CkuvString("");
    return entityValueText(reinterpret_cast<const char16_t *>(raw.unicode()), size_t(raw.size()), out, c, start);
}

Res CkuvXmlSimpleReaderPrivate::entityDecl(Cur &c, size_t &i)
{
    size_t j = i + 8;
    if (j >= c.n || !isWs(c.s[j]))
        return fail(XMLERR_LETTEREXPECTED, c, j);
    j = skipWs(c, j);
    bool parameter = false;
    if (j < c.n && c.s[j] == '%') {
        parameter = true;
        ++j;
        if (j >= c.n || !isWs(c.s[j]))
            return fail(XMLERR_LETTEREXPECTED, c, j);
        j = skipWs(c, j);
    }
    size_t nameStart = j;
    if (scanName(c, j, true) != ROk)
        return RErr;
    const CkuvString name = text(c, nameStart, j);
    if (j >= c.n || !isWs(c.s[j]))
        return fail(XMLERR_LETTEREXPECTED, c, j);
    j = skipWs(c, j);
    const bool known = entityExists(name);
    if (j < c.n && (c.s[j] == '"' || c.s[j] == '\'')) {
        CkuvString value;
        if (entityValue(c, j, value) != ROk)
            return RErr;
        size_t k = skipWs(c, j);
        if (k >= c.n || c.s[k] != '>')
            return fail(XMLERR_LETTEREXPECTED, c, k);
        i = k + 1;
        if (known)
            return ROk;
        setPos(c, k);
        if (parameter) {
            parameterEntities[name] = value;
            if (declHnd && !declHnd->internalEntityDecl(CkuvString("%") + name, value))
                return refused(declHnd->errorString(), c, k);
        } else {
            entities[name] = value;
            if (declHnd && !declHnd->internalEntityDecl(name, value))
                return refused(declHnd->errorString(), c, k);
        }
        return ROk;
    }
    if (externalId(c, j, false) != ROk)
        return RErr;
    const CkuvString pub = publicId;
    const CkuvString sys = systemId;
    size_t k = skipWs(c, j);
    CkuvString notation;
    if (!parameter && k > j && at(c, k, "NDATA")) {
        k += 5;
        if (k >= c.n || !isWs(c.s[k]))
            return fail(XMLERR_LETTEREXPECTED, c, k);
        k = skipWs(c, k);
        size_t ns = k;
        if (scanName(c, k, true) != ROk)
            return RErr;
        notation = text(c, ns, k);
        k = skipWs(c, k);
    }
    if (k >= c.n || c.s[k] != '>')
        return fail(XMLERR_LETTEREXPECTED, c, k);
    i = k + 1;
    if (known)
        return ROk;
    setPos(c, k);
    if (parameter) {
        externParameterEntities[name] = ExternParameterEntity{pub, sys};
        if (declHnd && !declHnd->externalEntityDecl(CkuvString("%") + name, pub, sys))
            return refused(declHnd->errorString(), c, k);
    } else if (!notation.isNull()) {
        externEntities[name] = ExternEntity{pub, sys, notation};
        if (dtdHnd && !dtdHnd->unparsedEntityDecl(name, pub, sys, notation))
            return refused(dtdHnd->errorString(), c, k);
    } else {
        externEntities[name] = ExternEntity{pub, sys, CkuvString()};
        if (declHnd && !declHnd->externalEntityDecl(name, pub, sys))
            return refused(declHnd->errorString(), c, k);
    }
    return ROk;
}

Res CkuvXmlSimpleReaderPrivate::notationDecl(Cur &c, size_t &i)
{
    size_t j = i + 10;
    CkuvString name;
    if (declName(c, j, XMLERR_UNEXPECTEDCHARACTER, name) != ROk)
        return RErr;
    if (j >= c.n || !isWs(c.s[j]))
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, j);
    j = skipWs(c, j);
    if (externalId(c, j, true) != ROk)
        return RErr;
    size_t k = skipWs(c, j);
    if (k >= c.n || c.s[k] != '>')
        return fail(XMLERR_UNEXPECTEDCHARACTER, c, k);
    setPos(c, k);
    if (dtdHnd && !dtdHnd->notationDecl(name, publicId, systemId))
        return refused(dtdHnd->errorString(), c, k);
    i = k + 1;
    return ROk;
}

} // namespace Zarvik
