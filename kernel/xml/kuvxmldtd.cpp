// The reader's prolog and document type declaration: the XML declaration,
// comments and instructions before the document element, the external
// identifier, the internal subset with its element, attribute-list, entity
// and notation declarations and parameter-entity references. Nothing is
// validated and no external DTD is read; entities are stored for the
// references in the document. Each declaration is reported as it is read.

#include "kernel/xml/kuvxml_p.h"

#include <cstring>

namespace Zarvik {

// These nested types are named at file scope because the return type of a member function defined
// outside its class is looked up before the class scope opens.
typedef CkuvXmlSimpleReaderPrivate::Step Step;
typedef CkuvXmlSimpleReaderPrivate::Frame Frame;
typedef CkuvXmlSimpleReaderPrivate::Place Place;

// The zero test is needed because strchr also finds the terminator of the set. The limit of 128
// keeps the cast from cutting a wide character down to a listed one: U+013E would otherwise become
// 0x3E, which is '>'.
static inline bool oneOf(char16_t ch, const char *set)
{
    return ch != 0 && ch < 128 && std::strchr(set, char(ch)) != nullptr;
}

static inline bool isQuote(char16_t ch)
{
    return ch == '"' || ch == '\'';
}

// What stands before the document element; done with its '<' read and the
// first character of its name current.
Step CkuvXmlSimpleReaderPrivate::prologFn(Frame &f)
{
    // The position in the grammar lives in f.state and not in a local, so the function can return
    // for more input and go on where it stopped. The state handed to call() is the one the frame
    // resumes in when the called parser is done.
    enum { Item, Open, Instruction, Bang, Doctype, Commented };
    for (;;) {
        char16_t ch = 0;
        // The three excepted states act on what a finished parser has left behind and look at no
        // character. Without the exception a comment that ends a chunk of input would stay
        // unreported until more data came.
        if (f.state != Instruction && f.state != Doctype && f.state != Commented && !peek(ch))
            return needMore();
        switch (f.state) {
        case Item:
            // A byte-order mark may stand first.
            if (ch == 0xFEFF && ents.empty() && base + static_cast<long long>(pos) == 0) {
                advance();
                break;
            }
            if (kuvXmlIsWs(ch)) {
                // An XML declaration has to be the very first thing in the document, so even a
                // single blank ahead of it rules it out.
                xmlDeclPossible = false;
                if (!skipWs())
                    return needMore();
                break;
            }
            if (ch != '<')
                return failHere(XMLERR_ERRORPARSINGELEMENT);
            advance();
            f.state = Open;
            break;
        case Open:
            // The last argument tells the instruction parser whether an XML declaration is still
            // acceptable here.
            if (ch == '?')
                return call(f, Instruction, FPI, xmlDeclPossible ? 1 : 0);
            // Anything but '?' and '!' is taken as the start of the document element. The
            // character stays unread, so the caller finds it current.
            if (ch != '!')
                return SDone;
            advance();
            f.state = Bang;
            break;
        case Instruction:
            if (reportPI() != SDone)
                return SErr;
            xmlDeclPossible = false;
            f.state = Item;
            break;
        case Bang:
            // The 'D' is looked at but not consumed, because doctypeFn matches its keyword from
            // that letter on. The same holds for the '-' below.
            if (ch == 'D')
                return call(f, Doctype, FDoctype);
            if (ch == '-')
                return call(f, Commented, FComment);
            return failHere(XMLERR_ERRORPARSINGELEMENT);
        case Doctype:
            // A second one is read (and reported) whole before it is refused.
            if (doctypeRead)
                return fail(XMLERR_MORETHANONEDOCTYPE, afterLoc());
            doctypeRead = true;
            xmlDeclPossible = false;
            f.state = Item;
            break;
        default:
            if (reportComment() != SDone)
                return SErr;
            xmlDeclPossible = false;
            f.state = Item;
            break;
        }
    }
}

// At the 'D' of "<!DOCTYPE". startDTD is reported when the internal subset
// begins, each declaration of the subset as it is read, endDTD at the '>'.
Step CkuvXmlSimpleReaderPrivate::doctypeFn(Frame &f)
{
    enum { Start, Space, Named, AfterName, ExternalId, AfterId, Subset, Items, SubsetEnd, End };
    for (;;) {
        char16_t ch = 0;
        // Subset is left out of the peek on purpose: it has to run even when the document ends
        // right behind '[', and needMore() here would return before startDTD is reported.
        if (f.state != Start && f.state != Named && f.state != Subset && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            return call(f, Space, FString, KwDoctype, MsgDoctype);
        case Space:
            // Once skipWs() succeeds a character is there, so the following peek is not checked.
            // It is still needed, since ch holds what was current before the white space was
            // skipped.
            if (!skipWs())
                return needMore();
            peek(ch);
            if (oneOf(ch, "[]%>"))
                return failHere(XMLERR_ERRORPARSINGDOCTYPE);
            // A declaration without an external identifier goes from the name straight to '[' or
            // '>', past externalIdFn, so both identifiers are emptied here for startDTD to report.
            publicId.clear();
            systemId.clear();
            startDTDwasReported = false;
            return nameInto(f, Named);
        case Named:
            // The name is copied out at once, because nameBuf is filled again by the names in the
            // internal subset.
            doctype = kuvXmlText(nameBuf);
            f.a = 0;
            f.state = AfterName;
            break;
        case AfterName:
            // An external identifier follows white space (f.a: seen).
            if (kuvXmlIsWs(ch)) {
                // The flag is set before the skip, so white space that ends a chunk still counts
                // when the function is entered again at the 'S' or 'P'.
                f.a = 1;
                if (!skipWs())
                    return needMore();
                break;
            }
            if (ch == 'P' || ch == 'S') {
                if (!f.a)
                    return failHere(XMLERR_ERRORPARSINGDOCTYPE);
                // With a = 0 a public literal has to be followed by a system literal, unlike in a
                // notation declaration.
                return call(f, ExternalId, FExternalID, 0);
            }
            f.state = AfterId;
            break;
        case ExternalId:
            if (!skipWs())
                return needMore();
            f.state = AfterId;
            break;
        case AfterId:
            // Without a '[' the declaration has to end here; the End state refuses whatever is not
            // '>'.
            if (ch == '[') {
                advance();
                f.state = Subset;
                break;
            }
            f.state = End;
            break;
        case Subset:
            // Reported at what follows the white space after '[', or at the
            // end of the document that ends there.
            if (!skipWs() && !dataEnded())
                return SMore;
            // This has to come before the first declaration is read: entity and notation
            // declarations run externalIdFn too, which overwrites publicId and systemId. The flag
            // keeps End from reporting startDTD a second time.
            if (lexicalHnd && !startDTDwasReported) {
                startDTDwasReported = true;
                setLoc(here());
                if (!lexicalHnd->startDTD(doctype, publicId, systemId))
                    return refused(lexicalHnd->errorString());
            }
            f.state = Items;
            break;
        case Items:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == ']') {
                // A parameter entity's text cannot end the subset.
                if (!ents.empty())
                    return failHere(XMLERR_ERRORPARSINGDOCTYPE);
                advance();
                f.state = SubsetEnd;
                break;
            }
            // The frame resumes in Items, so the text that the reference puts in place is read as
            // further declarations by this same loop.
            if (ch == '%')
                return call(f, Items, FPEReference, 3);
            // Both this test and the next one end in failure; they differ in the message. A '>'
            // gives XMLERR_ERRORPARSINGDOCTYPE, an 'x' gives XMLERR_LETTEREXPECTED.
            if (oneOf(ch, "DPS[>"))
                return failHere(XMLERR_ERRORPARSINGDOCTYPE);
            if (ch != '<')
                return failHere(XMLERR_LETTEREXPECTED);
            return call(f, Items, FMarkupDecl);
        case SubsetEnd:
            if (!skipWs())
                return needMore();
            f.state = End;
            break;
        default:
            if (ch != '>')
                return failHere(XMLERR_ERRORPARSINGDOCTYPE);
            setLoc(here());
            if (lexicalHnd) {
                // Reached without a subset, as in "<!DOCTYPE a>", where Subset never ran. The
                // identifiers are still those of the document type, since no declaration has
                // replaced them.
                if (!startDTDwasReported) {
                    startDTDwasReported = true;
                    if (!lexicalHnd->startDTD(doctype, publicId, systemId))
                        return refused(lexicalHnd->errorString());
                }
                if (!lexicalHnd->endDTD())
                    return refused(lexicalHnd->errorString());
            }
            advance();
            return SDone;
        }
    }
}

// At 'S' or 'P': "SYSTEM" and a literal, or "PUBLIC" and a public literal,
// then a system literal; with a = 1 the public literal may stand alone.
// f.b: the quote of the literal being read.
Step CkuvXmlSimpleReaderPrivate::externalIdFn(Frame &f)
{
    // Both results are left in publicId and systemId, and extIdEnd notes where the identifier
    // ended. Callers read them as soon as they resume, because the next identifier overwrites all
    // three.
    enum { Start, SystemLiteral, SystemText, PublicSpace, PublicText, PublicRead, PublicAfter };
    for (;;) {
        char16_t ch = 0;
        if (!peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            publicId.clear();
            systemId.clear();
            if (ch == 'S')
                return call(f, SystemLiteral, FString, KwSystem, MsgUnexpected);
            if (ch == 'P')
                return call(f, PublicSpace, FString, KwPublic, MsgUnexpected);
            return failHere(XMLERR_UNEXPECTEDCHARACTER);
        case SystemLiteral:
            if (!isQuote(ch))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            // The opening quote is kept in the frame, so a literal cut by the end of a chunk still
            // knows which character closes it, and the other kind may stand inside a system
            // literal.
            f.b = ch;
            advance();
            strBuf.clear();
            f.state = SystemText;
            break;
        // Takes the run up to the closing quote in one piece. If the source ends first, the run
        // stays in strBuf and the loop goes on with what comes next: a literal arriving as "a."
        // and then "dtd" with its quote yields a.dtd.
        case SystemText: {
            const char16_t *s;
            size_t p, n;
            source(s, p, n);
            size_t k = p;
            while (k < n && s[k] != char16_t(f.b))
                ++k;
            strBuf.append(s + p, k - p);
            consume(k - p);
            if (k < n) {
                advance();
                systemId = kuvXmlText(strBuf);
                // The place is noted now because the callers report later, and by then the reader
                // may have moved on.
                extIdEnd = afterLoc();
                return SDone;
            }
            break;
        }
        case PublicSpace:
            if (!isQuote(ch))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            f.b = ch;
            advance();
            strBuf.clear();
            f.state = PublicText;
            break;
        case PublicText:
            // A public literal holds neither kind of quote.
            if (ch == char16_t(f.b)) {
                advance();
                // The public literal is held aside until what follows it has been accepted;
                // publicId stays empty if the declaration fails before that.
                declPublic = kuvXmlText(strBuf);
                f.state = PublicRead;
                break;
            }
            if (isQuote(ch))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            strBuf += ch;
            advance();
            break;
        case PublicRead:
            if (kuvXmlIsWs(ch)) {
                // Bit 1 of f.a is the caller's permission for a lone public literal, bit 2 records
                // white space behind it. A notation's a = 1 thus becomes 3, and both facts outlast
                // a pause for input.
                f.a |= 2;
                if (!skipWs())
                    return needMore();
            }
            f.state = PublicAfter;
            break;
        default:
            // A system literal follows white space; or the public one ends it.
            if ((f.a & 2) && isQuote(ch)) {
                publicId = declPublic;
                // The quote has not been consumed, so SystemLiteral finds it current and handles
                // it as it does after "SYSTEM".
                f.state = SystemLiteral;
                break;
            }
            // With a = 1, PUBLIC "p""s" also gets here, for want of white space. It returns with
            // the second quote current, and declEndFn then refuses that quote.
            if (!(f.a & 1))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            publicId = declPublic;
            extIdEnd = here();
            return SDone;
        }
    }
}

// At the '<' of a declaration, comment or instruction of the internal subset.
Step CkuvXmlSimpleReaderPrivate::markupDeclFn(Frame &f)
{
    enum { Start, Open, Instruction, Bang, Commented, BangE };
    char16_t ch = 0;
    if (f.state != Instruction && f.state != Commented && !peek(ch))
        return needMore();
    switch (f.state) {
    case Start:
        advance();
        f.state = Open;
        // This function has no loop: returning SCall with the frame still in place has it run
        // again in its new state.
        return SCall;
    case Open:
        // The 0 rules out an XML declaration, which cannot stand inside the internal subset.
        if (ch == '?')
            return call(f, Instruction, FPI, 0);
        if (ch != '!')
            return failHere(XMLERR_LETTEREXPECTED);
        advance();
        f.state = Bang;
        return SCall;
    case Instruction:
        return reportPI() == SDone ? SDone : SErr;
    case Bang:
        // The keyword parsers begin at the character not yet read.
        if (ch == '-')
            return call(f, Commented, FComment);
        if (ch == 'A') {
            // The frame is replaced, not stacked upon, so when the attribute list is done control
            // goes straight back to the subset loop in doctypeFn.
            f = Frame{FAttlistDecl, 0, 0, 0};
            return SCall;
        }
        if (ch == 'N') {
            f = Frame{FNotationDecl, 0, 0, 0};
            return SCall;
        }
        if (ch != 'E')
            return failHere(XMLERR_LETTEREXPECTED);
        // ELEMENT and ENTITY share their first letter, so it is consumed here and the next one
        // decides. For "<!ENTITY" the 'N' is left current, and entityDeclFn starts its keyword
        // there.
        advance();
        f.state = BangE;
        return SCall;
    case Commented:
        return reportComment() == SDone ? SDone : SErr;
    default:
        if (ch == 'L') {
            f = Frame{FElementDecl, 0, 0, 0};
            return SCall;
        }
        if (ch == 'N') {
            f = Frame{FEntityDecl, 0, 0, 0};
            return SCall;
        }
        return failHere(XMLERR_LETTEREXPECTED);
    }
}

// At the 'L' after "<!E". Nothing is reported.
Step CkuvXmlSimpleReaderPrivate::elementDeclFn(Frame &f)
{
    enum { Start, Space, Named, NameSpace, Open, PCData, PCDataClosed, Bar, MixedNamed, MixedClosed, Model,
           After };
    for (;;) {
        char16_t ch = 0;
        if (f.state != Start && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            return call(f, Space, FString, KwElement, MsgUnexpected);
        case Named:
            if (!kuvXmlIsWs(ch))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            f.state = NameSpace;
            break;
        case Space:
            if (!skipWs())
                return needMore();
            peek(ch);
            // These characters get the message for an unexpected character here; other unsuitable
            // ones are left to the name reader.
            if (oneOf(ch, ">|()#?*+"))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return nameInto(f, Named);
        case NameSpace:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == 'A')
                return call(f, After, FString, KwAny);
            if (ch == 'E')
                return call(f, After, FString, KwEmpty);
            if (ch != '(')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            advance();
            f.state = Open;
            break;
        case Open:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == '#')
                return call(f, PCData, FString, KwPCData);
            if (oneOf(ch, ">|?*+"))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            // The '(' and the white space behind it are already consumed, as choiceSeqFn expects
            // to start on a particle and refuses white space there. The 0 marks the outermost
            // group.
            return call(f, Model, FChoiceSeq, 0);
        case PCData:
        case MixedNamed:
            // "(#PCDATA)" may be followed by '*'; mixed content with names
            // ends in ")*".
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == '|') {
                advance();
                f.state = Bar;
                break;
            }
            if (ch != ')')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            advance();
            // The two states differ in what must follow the ')'. "(#PCDATA)" passes with or
            // without '*', while "(#PCDATA|b)" goes through Bar and MixedNamed to MixedClosed and
            // fails unless a '*' comes next.
            f.state = f.state == PCData ? PCDataClosed : MixedClosed;
            break;
        case PCDataClosed:
            if (ch == '*')
                advance();
            f.state = After;
            break;
        // Only a name may follow the bar: the set holds '(' as well, so mixed content cannot
        // contain a nested group.
        case Bar:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (oneOf(ch, ">|()#?*+"))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return nameInto(f, MixedNamed);
        case MixedClosed:
            if (ch != '*')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            advance();
            f.state = After;
            break;
        // choiceSeqFn stops behind the outermost ')', which leaves that group's occurrence mark to
        // be read here.
        case Model:
            if (oneOf(ch, "?*+"))
                advance();
            f.state = After;
            break;
        default:
            // The end of the declaration takes over this frame. State 1 goes straight to the
            // optional white space and the '>', and the third value picks the message for anything
            // else.
            f = Frame{FDeclEnd, 1, MsgUnexpected, 0};
            return SCall;
        }
    }
}

// At a particle of a choice or sequence (a: the groups open around it), up
// to and past the group's ')'. Groups nest through frames, bounded so that
// a hostile model cannot grow the stack without end.
Step CkuvXmlSimpleReaderPrivate::choiceSeqFn(Frame &f)
{
    enum { Particle, Group, Particled, Marked, Separated };
    for (;;) {
        char16_t ch = 0;
        if (!peek(ch))
            return needMore();
        switch (f.state) {
        case Particle:
            if (ch == '(') {
                advance();
                f.state = Group;
                break;
            }
            if (kuvXmlIsWs(ch) || oneOf(ch, ")?*+|,"))
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return nameInto(f, Particled);
        case Group:
            if (!skipWs())
                return needMore();
            peek(ch);
            // The outermost group runs with a = 0 and a nested one with one more than its parent,
            // so a frame that has reached MaxContentGroupDepth opens no further group. An empty
            // group "()" is refused here too.
            if (oneOf(ch, ")?*+|,") || f.a >= MaxContentGroupDepth)
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return call(f, Particled, FChoiceSeq, f.a + 1);
        // A mark has to touch its particle. "b*" has its mark consumed here, but for "b *" the
        // blank is consumed instead, and Marked then refuses the '*'. A nested group's mark is
        // also read here, by the parent.
        case Particled:
            // Its occurrence mark, then a separator or the end of the group.
            if (kuvXmlIsWs(ch) || oneOf(ch, "?*+"))
                advance();
            f.state = Marked;
            break;
        case Marked:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == ')') {
                advance();
                return SDone;
            }
            if (ch != '|' && ch != ',')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            advance();
            f.state = Separated;
            break;
        default:
            // White space behind a separator has to go before Particle runs, because that state
            // treats it as an error.
            if (!skipWs())
                return needMore();
            f.state = Particle;
            break;
        }
    }
}

// At the 'A' of "ATTLIST". Each definition is announced once its default has
// been read; its type and default are not kept.
Step CkuvXmlSimpleReaderPrivate::attlistDeclFn(Frame &f)
{
    enum { Start, Space, ElementNamed, Definition, AttributeNamed, TypeSpace, Typed, Default, Hash, Fixed, Report };
    for (;;) {
        char16_t ch = 0;
        if (f.state != Start && f.state != ElementNamed && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            return call(f, Space, FString, KwAttlist, MsgLetter);
        case Space:
            if (!skipWs())
                return needMore();
            return nameInto(f, ElementNamed);
        case ElementNamed:
            // The element name is kept for the whole list, since several definitions may follow
            // and nameBuf is reused by the attribute names.
            declElement = kuvXmlText(nameBuf);
            f.state = Definition;
            break;
        case Definition:
            if (!skipWs())
                return needMore();
            peek(ch);
            // This ends the list after the last definition and also accepts a list that has none.
            if (ch == '>') {
                advance();
                return SDone;
            }
            return nameInto(f, AttributeNamed);
        case AttributeNamed:
            // Copied before the type is read, because an enumeration or a list of notation names
            // goes through the name reader as well.
            declAttribute = kuvXmlText(nameBuf);
            if (!kuvXmlIsWs(ch))
                return failHere(XMLERR_LETTEREXPECTED);
            f.state = TypeSpace;
            break;
        case TypeSpace:
            if (!skipWs())
                return needMore();
            return call(f, Typed, FAttType);
        // White space is required both behind the type and behind #FIXED, so the two states share
        // this check.
        case Typed:
        case Fixed:
            if (!kuvXmlIsWs(ch))
                return failHere(XMLERR_LETTEREXPECTED);
            f.state = Default;
            break;
        case Default:
            // A keyword, a value, or #FIXED and what follows it.
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch != '#')
                return call(f, Report, FAttValue);
            advance();
            f.state = Hash;
            break;
        case Hash:
            if (ch == 'R')
                return call(f, Report, FString, KwRequired);
            if (ch == 'I')
                return call(f, Report, FString, KwImplied);
            if (ch == 'F')
                return call(f, Fixed, FString, KwFixed);
            return failHere(XMLERR_LETTEREXPECTED);
        default:
            // Checked before the handler is told, so a definition with something stuck to its
            // default is not announced. The '>' stays unread for Definition to consume.
            if (!kuvXmlIsWs(ch) && ch != '>')
                return failHere(XMLERR_LETTEREXPECTED);
            setLoc(here());
            // The three empty strings fill the places of the type and default, which were parsed
            // but not stored. "<!ATTLIST e a CDATA #IMPLIED b ID #REQUIRED>" leads to two calls,
            // one for a and one for b, both with e.
            if (declHnd
                && !declHnd->attributeDecl(declElement, declAttribute, CkuvString(""), CkuvString(""), CkuvString("")))
                return refused(declHnd->errorString());
            f.state = Definition;
            break;
        }
    }
}

// At the first character of an attribute type; the type is not kept.
Step CkuvXmlSimpleReaderPrivate::attTypeFn(Frame &f)
{
    enum { Start, Id, Optional, Entit, N, NotationSpace, Done };
    char16_t ch = 0;
    // Done needs no character, so a type that ends a chunk is finished without waiting for the
    // next one.
    if (f.state != Done && !peek(ch))
        return needMore();
    switch (f.state) {
    case Start:
        switch (ch) {
        case '(':
            // An enumeration holds name tokens, which may begin with a digit, hence a = 1.
            // nameListFn takes over the frame and returns directly to attlistDeclFn.
            f = Frame{FNameList, 0, 1, 0}; // an enumeration
            return SCall;
        case 'C':
            return call(f, Done, FString, KwCDataType);
        case 'I':
            return call(f, Id, FString, KwId);
        case 'E':
            return call(f, Entit, FString, KwEntit);
        case 'N':
            // NMTOKEN, NMTOKENS and NOTATION share the 'N', so it is consumed alone and the next
            // letter chooses.
            advance();
            f.state = N;
            return SCall;
        default:
            return failHere(XMLERR_LETTEREXPECTED);
        }
    // Longer types are built from shorter ones: IDREFS is read as ID, then REF, then the optional
    // 'S'. For plain ID the following character is left for attlistDeclFn to judge.
    case Id:
        if (ch == 'R')
            return call(f, Optional, FString, KwRef);
        return SDone;
    case Optional: // the 'S' of IDREFS or NMTOKENS
        if (ch == 'S')
            advance();
        return SDone;
    case Entit:
        // The common start of ENTITY and ENTITIES is behind; 'Y' completes the singular and 'I'
        // begins the rest of the plural.
        if (ch == 'Y') {
            advance();
            return SDone;
        }
        if (ch == 'I')
            return call(f, Done, FString, KwIes);
        return failHere(XMLERR_LETTEREXPECTED);
    case N:
        if (ch == 'M')
            return call(f, Optional, FString, KwMToken);
        if (ch != 'O')
            return failHere(XMLERR_LETTEREXPECTED);
        return call(f, NotationSpace, FString, KwOtation, MsgLetter);
    case NotationSpace:
        if (ch != '(')
            return failHere(XMLERR_LETTEREXPECTED);
        f = Frame{FNameList, 0, 0, 0}; // notation names
        return SCall;
    default:
        return SDone;
    }
}

// At '(': names (a = 0) or name tokens (a = 1), separated by '|', up to and
// past ')'.
Step CkuvXmlSimpleReaderPrivate::nameListFn(Frame &f)
{
    enum { Separator, Item, Named };
    for (;;) {
        switch (f.state) {
        case Separator:
            // Steps over the '(' on entry and over a '|' later. Neither is checked here: the
            // caller has seen the '(' and the Named state below has seen the '|', so this frame
            // must be entered with '(' current.
            advance();
            f.state = Item;
            break;
        case Item:
            if (!skipWs())
                return needMore();
            return nameInto(f, Named, false, f.a != 0);
        default: {
            if (!skipWs())
                return needMore();
            char16_t ch = 0;
            peek(ch);
            if (ch == ')') {
                advance();
                return SDone;
            }
            if (ch != '|')
                return failHere(XMLERR_LETTEREXPECTED);
            // The bar is left unread for Separator. A name is then required, so "(a|)" fails in
            // the name reader.
            f.state = Separator;
            break;
        }
        }
    }
}

// White space or the '>' behind a declaration's last item (state 0), then
// white space and the '>' (state 1); message a for any other character.
Step CkuvXmlSimpleReaderPrivate::declEndFn(Frame &f)
{
    const char *error = messageText(f.a);
    char16_t ch = 0;
    if (!peek(ch))
        return needMore();
    if (f.state == 0) {
        if (!kuvXmlIsWs(ch) && ch != '>')
            return failHere(error);
        // The new state is stored before the skip, so a pause within the white space resumes
        // behind the first check.
        f.state = 1;
    }
    if (!skipWs())
        return needMore();
    peek(ch);
    if (ch != '>')
        return failHere(error);
    advance();
    return SDone;
}

// entityDeclFn asks this before it stores anything, which is how the first declaration of a name
// wins.
bool CkuvXmlSimpleReaderPrivate::entityExists(const CkuvString &name) const
{
    return entities.count(name) || parameterEntities.count(name) || externEntities.count(name)
           || externParameterEntities.count(name);
}

// At the 'N' of "NTITY". The first declaration of a name is stored and
// reported once its value or identifier is read; later ones are dropped.
Step CkuvXmlSimpleReaderPrivate::entityDeclFn(Frame &f)
{
    enum { Start, Space, Percent, PercentSpace, Name, Named, NameSpace, Valued, Identified, GeneralAfter,
           GeneralSpace, NDataSpace, Notated };
    for (;;) {
        char16_t ch = 0;
        // The excepted states act on names or values already read. Storing and reporting an entity
        // therefore does not wait for the character behind its value or identifier.
        if (f.state != Start && f.state != Name && f.state != Valued && f.state != Identified && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            return call(f, Space, FString, KwEntity, MsgLetter);
        case Percent:
        case Named:
            if (!kuvXmlIsWs(ch))
                return failHere(XMLERR_LETTEREXPECTED);
            f.state = f.state == Percent ? PercentSpace : NameSpace;
            break;
        case Space:
            if (!skipWs())
                return needMore();
            peek(ch);
            // The flag outlives the calls made for the name and the value, and later decides which
            // map receives the entity and whether its name is reported with a '%'.
            declParameter = ch == '%';
            if (declParameter) {
                advance();
                f.state = Percent;
                break;
            }
            f.state = Name;
            break;
        case PercentSpace:
            if (!skipWs())
                return needMore();
            f.state = Name;
            break;
        case Name:
            return nameInto(f, Named);
        case NameSpace:
            // f.b records that the name has been copied, so entering this state again after a
            // pause in the white space does not repeat it.
            if (f.b == 0) {
                declName = kuvXmlText(nameBuf);
                f.b = 1;
            }
            if (!skipWs())
                return needMore();
            peek(ch);
            // Looked up before anything is stored, and kept while the value or identifier is read.
            // A known name is still parsed to its '>', so errors in a repeated declaration are
            // found all the same.
            declKnown = entityExists(declName);
            if (isQuote(ch))
                return call(f, Valued, FEntityValue);
            // Whatever is not a quote goes to externalIdFn, which refuses anything but 'S' or 'P'.
            // The 0 demands a system literal.
            return call(f, Identified, FExternalID, 0);
        case Valued:
            if (!declKnown) {
                const CkuvString value = kuvXmlText(strBuf);
                (declParameter ? parameterEntities : entities)[declName] = value;
                setLoc(afterLoc());
                if (declHnd
                    && !declHnd->internalEntityDecl(declParameter ? CkuvString("%") + declName : declName, value))
                    return refused(declHnd->errorString());
            }
            // Reached for known and new names alike, as the rest of the declaration has to be
            // checked either way.
            f = Frame{FDeclEnd, 0, MsgLetter, 0};
            return SCall;
        case Identified:
            if (!declParameter) {
                f.state = GeneralAfter;
                break;
            }
            if (!declKnown) {
                // Only the identifiers are stored. The text is asked for when a reference is met,
                // through resolveExternal() in peReferenceFn.
                externParameterEntities[declName] = ExternParameterEntity{publicId, systemId};
                setLoc(extIdEnd);
                if (declHnd && !declHnd->externalEntityDecl(CkuvString("%") + declName, publicId, systemId))
                    return refused(declHnd->errorString());
            }
            f = Frame{FDeclEnd, 0, MsgLetter, 0};
            return SCall;
        case GeneralAfter:
            // The identifier must be set off from NDATA by white space; a '>' may follow it
            // directly.
            if (!kuvXmlIsWs(ch) && ch != '>')
                return failHere(XMLERR_LETTEREXPECTED);
            f.state = GeneralSpace;
            break;
        case GeneralSpace:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == '>') {
                // A parsed external entity, reported once its declaration is
                // whole: behind its '>'.
                advance();
                if (declKnown)
                    return SDone;
                // The empty third field stands for a parsed entity; an unparsed one has its
                // notation's name there.
                externEntities[declName] = ExternEntity{publicId, systemId, CkuvString()};
                setLoc(afterLoc());
                if (declHnd && !declHnd->externalEntityDecl(declName, publicId, systemId))
                    return refused(declHnd->errorString());
                return SDone;
            }
            if (ch != 'N')
                return failHere(XMLERR_LETTEREXPECTED);
            return call(f, NDataSpace, FString, KwNData, MsgLetter);
        case NDataSpace:
            return nameInto(f, Notated);
        case Notated:
            // An unparsed entity goes to dtdHnd, not declHnd, and is stored and reported as soon
            // as its notation name is complete, ahead of the check for '>'.
            if (!declKnown) {
                const CkuvString notation = kuvXmlText(nameBuf);
                externEntities[declName] = ExternEntity{publicId, systemId, notation};
                setLoc(here());
                if (dtdHnd && !dtdHnd->unparsedEntityDecl(declName, publicId, systemId, notation))
                    return refused(dtdHnd->errorString());
            }
            f = Frame{FDeclEnd, 0, MsgLetter, 0};
            return SCall;
        }
    }
}

// At the 'N' of "NOTATION". Reported once its identifier is read; without
// one nothing is reported.
Step CkuvXmlSimpleReaderPrivate::notationDeclFn(Frame &f)
{
    enum { Start, Space, Named, NameSpace, Identified };
    for (;;) {
        char16_t ch = 0;
        // Identified is excepted so that the notation is reported without waiting for another
        // character.
        if (f.state != Start && f.state != Identified && !peek(ch))
            return needMore();
        switch (f.state) {
        case Start:
            return call(f, Space, FString, KwNotation, MsgUnexpected);
        case Space:
            if (!skipWs())
                return needMore();
            peek(ch);
            // A '>' where the name belongs is a character out of place.
            if (ch == '>')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            return nameInto(f, Named);
        case Named:
            declName = kuvXmlText(nameBuf);
            // A '>' right behind the name is let through; NameSpace then consumes it and ends the
            // declaration without a report.
            if (!kuvXmlIsWs(ch) && ch != '>')
                return failHere(XMLERR_UNEXPECTEDCHARACTER);
            f.state = NameSpace;
            break;
        case NameSpace:
            if (!skipWs())
                return needMore();
            peek(ch);
            if (ch == '>') {
                advance();
                return SDone;
            }
            // The 1 allows a public literal alone: for a notation gif declared with PUBLIC "g",
            // the handler gets "g" and an empty system identifier.
            return call(f, Identified, FExternalID, 1);
        case Identified:
            setLoc(extIdEnd);
            if (dtdHnd && !dtdHnd->notationDecl(declName, publicId, systemId))
                return refused(dtdHnd->errorString());
            f = Frame{FDeclEnd, 0, MsgUnexpected, 0};
            return SCall;
        }
    }
}

// At '%': a parameter-entity reference in an entity value (a = 2) or between
// the declarations of the subset (a = 3). Its text is read in place; in the
// subset with a space on either side, in a value with its quotes as
// references, so that they cannot end the value.
Step CkuvXmlSimpleReaderPrivate::peReferenceFn(Frame &f)
{
    enum { Start, Percent, Named };
    char16_t ch = 0;
    if (!peek(ch))
        return needMore();
    switch (f.state) {
    case Start:
        advance();
        f.state = Percent;
        return SCall;
    case Percent:
        // Class 0 is the one accepted for a first character, so "% a" and "%;" fail at the
        // character behind the '%'.
        if (kuvXmlNameClass(ch) != 0)
            return failHere(XMLERR_LETTEREXPECTED);
        // The third argument sends the name to refBuf, from which it is read back once the ';' is
        // current.
        return nameInto(f, Named, true);
    default:
        break;
    }
    if (ch != ';')
        return failHere(XMLERR_LETTEREXPECTED);
    const CkuvString name = kuvXmlText(refBuf);
    CkuvString text;
    bool found = false;
    // Internal entities are looked up first. An external one is resolved only on reference, and a
    // name in neither map leaves found false.
    auto it = parameterEntities.find(name);
    if (it != parameterEntities.end()) {
        text = it->second;
        found = true;
    } else {
        auto ext = externParameterEntities.find(name);
        if (ext != externParameterEntities.end()
            && resolveExternal(ext->second.publicId, ext->second.systemId, found, text) != SDone)
            return SErr;
    }
    // An entity without text is reported as skipped under its '%' name, and reading goes on behind
    // the ';' as if the reference were empty.
    if (!found) {
        if (skipped(CkuvString("%") + name, false) != SDone)
            return SErr;
        advance();
        return SDone;
    }
    // Called before anything is consumed or pushed, so a refusal leaves the input at the ';'. The
    // size passed is that of the stored text, ahead of the escaping or padding below.
    if (enterEntity(CkuvString("%") + name, size_t(text.size())) != SDone)
        return SErr;
    const Place semicolon = here();
    // The ';' has to be consumed before the push. Afterwards the entity's text is what gets read,
    // and advancing then would lose its first character instead.
    advance();
    // In a value, say "hi" becomes say &quot;hi&quot;, and the quotes reach the value as
    // references. In the subset the added blanks keep the text apart from what stands around the
    // reference.
    if (f.a == 2) {
        text.replace(CkuvChar('"'), CkuvString("&quot;"));
        text.replace(CkuvChar('\''), CkuvString("&apos;"));
    } else {
        text = CkuvString(" ") + text + CkuvString(" ");
    }
    // The '%' keeps a parameter entity's name distinct from a general entity's, matching the name
    // given to enterEntity() above.
    pushEntity(text, CkuvString("%") + name, false, semicolon);
    return SDone;
}

} // namespace Zarvik
