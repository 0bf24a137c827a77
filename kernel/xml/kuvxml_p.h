#pragma once
// Private part of the XML reader: one resumable state machine. Each construct
// has a parse function that reads it character by character; a function that
// needs another construct calls it through an explicit stack of frames (the
// parse-state stack), not through C++ recursion, so deep input cannot
// exhaust the C++ stack. When the data runs out inside a construct, the
// reader simply returns: every frame keeps its state, and the next call goes
// on exactly there. So each character is read once, each event is reported
// in the call that brings the character completing it, an error in the call
// that brings the character showing it, and reading a document in pieces of
// any size is the same reading as reading it whole.
//
// An entity's replacement text is read in place of its reference: it goes on
// an expansion stack and the next characters come from it, read by position.
// Its characters stand where its outermost reference's ';' stands. Texts are
// kept across calls: a construct they leave unfinished goes on in the input
// after the reference.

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
    // A reader takes them a piece at a time (pieceBytes at most; a token
    // longer than a piece spans several), so that its buffer stays small
    // however large the document is; rawUsed counts the bytes taken. While
    // some are taken and some not, rawPending stays set.
    CkuvByteArray raw;
    bool rawPending = false; // raw not (wholly) decoded yet
    bool rawTaken = false;   // raw decoded into a reader's buffer; text not made
    bool rawText = false;    // text holds raw's text already
    int rawUsed = 0;
    int rawLimit = 0;        // raw's bytes in front of a zero byte
    static constexpr int pieceBytes = 1 << 15;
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

inline bool kuvXmlIsWs(char16_t ch)
{
    return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
}

// A character of a version number: letters, digits and "_.:-".
inline bool kuvXmlVersionChar(char16_t ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '.'
           || ch == ':' || ch == '-';
}

// The text of s (empty, not null, when s is).
CkuvString kuvXmlText(const std::u16string &s);

#define XMLERR_UNEXPECTEDEOF "CkuvXml: unexpected end of file\n"
#define XMLERR_TAGMISMATCH "CkuvXml: tag mismatch\n"
#define XMLERR_LETTEREXPECTED "CkuvXml: letter is expected\n"
#define XMLERR_UNEXPECTEDCHARACTER "CkuvXml: unexpected character\n"
#define XMLERR_ERRORPARSINGCOMMENT "CkuvXml: error occurred while parsing comment\n"
#define XMLERR_ERRORPARSINGREFERENCE "CkuvXml: error occurred while parsing reference\n"
#define XMLERR_ERRORPARSINGCONTENT "CkuvXml: error occurred while parsing content\n"
#define XMLERR_ERRORPARSINGELEMENT "CkuvXml: error occurred while parsing element\n"
#define XMLERR_ERRORPARSINGDOCTYPE "CkuvXml: error occurred while parsing document type definition\n"
#define XMLERR_INVALIDNAMEFORPI "CkuvXml: invalid name for processing instruction\n"
#define XMLERR_VERSIONEXPECTED "CkuvXml: version expected while reading the XML declaration\n"
#define XMLERR_WRONGVALUEFORSDECL "CkuvXml: wrong value for standalone declaration\n"
#define XMLERR_EDECLORSDDECLEXPECTED \
    "CkuvXml: encoding declaration or standalone declaration expected while reading the XML declaration\n"
#define XMLERR_SDDECLEXPECTED "CkuvXml: standalone declaration expected while reading the XML declaration\n"
#define XMLERR_MORETHANONEDOCTYPE "CkuvXml: more than one document type definition\n"
#define XMLERR_RECURSIVEENTITIES "CkuvXml: recursive entities\n"
#define XMLERR_EXTERNALGENERALENTITYINAV \
    "CkuvXml: external parsed general entity reference not allowed in attribute value\n"
#define XMLERR_INTERNALGENERALENTITYINDTD "CkuvXml: internal general entity reference not allowed in DTD\n"
#define XMLERR_EXTERNALGENERALENTITYINDTD "CkuvXml: external parsed general entity reference not allowed in DTD\n"
#define XMLERR_UNPARSEDENTITYREFERENCE "CkuvXml: unparsed entity reference in wrong context\n"
#define XMLERR_NOERROR "CkuvXml: no error occurred\n"
#define XMLERR_TOODEEP "CkuvXml: elements nested too deeply\n"
#define XMLERR_TOOMUCHEXPANSION "CkuvXml: entity expansion exceeds the limit\n"
#define XMLERR_DUPLICATEATTRIBUTE "CkuvXml: attribute given twice\n"

class CkuvXmlSimpleReaderPrivate {
public:
    explicit CkuvXmlSimpleReaderPrivate(CkuvXmlSimpleReader *reader);

    // A place of the document: line and column, both from 0.
    struct Loc {
        int line = 0;
        int col = 0;
    };
    // A place whose line and column are counted when they are asked for:
    // an offset of the input (off >= 0), or a place counted already (loc).
    struct Place {
        long long off = -1;
        Loc loc;
    };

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

    // What the locator tells: the place of the last event or error.
    Place curLoc;
    bool located = false;

    // ------------------------------------------------------------ input
    CkuvXmlInputSource *input = nullptr;
    std::u16string buf;      // what has come and is not yet dropped
    size_t pos = 0;          // next unread unit of buf
    long long base = 0;      // offset of buf[0] in the whole input
    kuint16 lastMarker = CkuvXmlInputSource::EndOfData;
    bool incremental = false;
    bool moreRaw = false;    // the source holds more of its bytes for this call
    bool suspended = false;  // an incremental parse waits for more data
    long long refusedAt = -1; // where a character that is no text stands
    void fill();
    void discardRead();
    bool sourceHoldsBytes() const;
    // Nothing more comes in this parse after what buf holds.
    bool dataEnded() const
    {
        return refusedAt >= 0 || (!moreRaw && (!incremental || lastMarker == CkuvXmlInputSource::EndOfDocument));
    }

    // Lines and columns, counted as far as locOff.
    long long locOff = 0;
    int locLine = 0;
    int locCol = 0;
    void advanceLoc(long long off);
    Loc locAt(long long off);
    Loc locOf(const Place &at) { return at.off < 0 ? at.loc : locAt(at.off); }
    // The places the reader keeps are counted before the counting passes
    // them, so that the text before can be dropped.
    void countPlaces(long long upTo);
    Loc countTo(long long off);

    // ------------------------------------------------------------ expansions
    struct Entity {
        CkuvString text; // held, so that s stays valid
        const char16_t *s;
        size_t n;
        size_t p;
        CkuvString name;
        long long order; // when it began, for the ends reported in content
        bool reportEnd;  // its startEntity was reported
    };
    std::vector<Entity> ents;
    Place entLoc;             // where the texts on the stack stand
    bool lastFromEnt = false; // the last character read came from one
    long long expandedUnits = 0;
    long long expansions = 0;
    long long entityOrder = 0;
    // Entities that began in content with a reported start and whose texts
    // are used up: their ends are reported at the next place between two
    // items of content. Those used up inside an item stand behind it.
    struct EntityEnd {
        long long order;
        CkuvString name;
        bool inItem;
        Loc at;
    };
    std::vector<EntityEnd> pendingEnds;
    bool atItemBoundary = false;
    void popEntity();
    // The reference ending at semicolon (read now) is replaced by text.
    void pushEntity(const CkuvString &text, const CkuvString &name, bool reportEnd, const Place &semicolon);

    // The current character: false when none has come.
    bool peek(char16_t &ch)
    {
        while (!ents.empty()) {
            const Entity &e = ents.back();
            if (e.p < e.n) {
                ch = e.s[e.p];
                return true;
            }
            popEntity();
        }
        if (pos < buf.size()) {
            ch = buf[pos];
            return true;
        }
        return false;
    }
    // Past the current character (peek() found it).
    void advance()
    {
        if (!ents.empty()) {
            ++ents.back().p;
            lastFromEnt = true;
        } else {
            ++pos;
            lastFromEnt = false;
        }
    }
    // The text the current character comes from, from it on: s[p..n) (peek()
    // found it); consume(k) moves past k characters of it.
    void source(const char16_t *&s, size_t &p, size_t &n) const
    {
        if (!ents.empty()) {
            const Entity &e = ents.back();
            s = e.s;
            p = e.p;
            n = e.n;
        } else {
            s = buf.data();
            p = pos;
            n = buf.size();
        }
    }
    void consume(size_t k)
    {
        if (k == 0)
            return;
        if (!ents.empty()) {
            ents.back().p += k;
            lastFromEnt = true;
        } else {
            pos += k;
            lastFromEnt = false;
        }
    }
    // A name that ends inside the text the current character comes from
    // (its first character checked): read into out at once, without a frame.
    bool quickName(std::u16string &out);
    // A value in quotes without references that ends inside that text: read
    // into out at once.
    bool quickValue(CkuvString &out);
    // The text of a comment or an instruction up to its closing pair.
    bool textBefore(char16_t first, char16_t second);
    Place here();     // where the current character stands
    Place afterLoc(); // right behind the last character read
    Place endLoc() { return Place{base + static_cast<long long>(buf.size()), Loc()}; }

    // ------------------------------------------------------------ the machine
    // Messages that functions take as a working value, by index.
    enum Message { MsgNone, MsgLetter, MsgUnexpected, MsgDoctype, MsgElement };
    static const char *messageText(int message);
    // The keywords parseString matches, by index.
    enum Keyword {
        KwDoctype,
        KwSystem,
        KwPublic,
        KwCData,
        KwElement,
        KwAny,
        KwEmpty,
        KwPCData,
        KwAttlist,
        KwRequired,
        KwImplied,
        KwFixed,
        KwCDataType,
        KwId,
        KwRef,
        KwEntit,
        KwIes,
        KwMToken,
        KwOtation,
        KwEntity,
        KwNData,
        KwNotation
    };
    enum Fn : unsigned char {
        FDoc,
        FProlog,
        FElement,
        FContent,
        FMisc,
        FPI,
        FComment,
        FName,
        FReference,
        FAttValue,
        FString,
        FDoctype,
        FExternalID,
        FMarkupDecl,
        FElementDecl,
        FChoiceSeq,
        FAttlistDecl,
        FAttType,
        FNameList,
        FEntityDecl,
        FEntityValue,
        FNotationDecl,
        FPEReference,
        FEquals,
        FDeclEnd
    };
    // One parse function's state; a and b are its own working values.
    struct Frame {
        Fn fn;
        int state;
        int a;
        int b;
    };
    // SCall: a frame was pushed; SDone: the top frame is done; SMore: the data
    // ran out (every frame waits where it is); SErr: an error was reported.
    enum Step { SCall, SDone, SMore, SErr };
    std::vector<Frame> frames;
    Step call(Frame &f, int then, Fn fn, int a = 0, int b = 0)
    {
        f.state = then;
        frames.push_back(Frame{fn, 0, a, b});
        return SCall;
    }
    Step runFrames();
    Step step(Frame &f);
    // No character: wait for more, or fail at the end of the document.
    Step needMore();
    // Past white space: false when the data ran out first.
    bool skipWs();
    // A name (a name token with token) into the name buffer, or the reference
    // buffer with ref: read at once when it ends in the text at hand, else by
    // a frame; the caller goes on in state then.
    Step nameInto(Frame &f, int then, bool ref = false, bool token = false);

    // ------------------------------------------------------------ errors
    CkuvString error; // null while none has been reported
    Step fail(const char *message, const Place &at);
    Step failHere(const char *message) { return fail(message, here()); }
    Step failText(const CkuvString &message, const Place &at);
    Step refused(const CkuvString &handlerError) { return failText(handlerError, curLoc); }
    void setLoc(const Place &at)
    {
        curLoc = at;
        located = true;
    }
    void reportParseError(const CkuvString &message);

    // ------------------------------------------------------------ document
    std::map<CkuvString, CkuvString> entities;          // internal general
    std::map<CkuvString, CkuvString> parameterEntities; // internal parameter
    struct ExternEntity {
        CkuvString publicId, systemId, notation;
    };
    struct ExternParameterEntity {
        CkuvString publicId, systemId;
    };
    std::map<CkuvString, ExternEntity> externEntities;
    std::map<CkuvString, ExternParameterEntity> externParameterEntities;
    CkuvString doctype, xmlVersion, encoding;
    int standalone = 2;
    CkuvString publicId, systemId;
    bool xmlDeclPossible = true;
    bool doctypeRead = false;
    bool startDTDwasReported = false;
    bool startedAtEnd = false; // this call began with the data at its end

    // Buffers of names, references and strings.
    std::u16string nameBuf, refBuf, strBuf;
    CkuvString nameCache[256];
    const CkuvString &intern(const std::u16string &s);

    // The instruction read last was the XML declaration.
    bool piXml = false;
    char16_t xmlQuote = 0;

    // The character reference being read.
    unsigned long long refCode = 0;
    int refDigits = 0;
    bool refOverflow = false;

    // Elements: the open ones, and whether each declared prefixes.
    std::vector<CkuvString> tags;
    std::vector<bool> nsPushed;
    CkuvXmlAttributes attributes;
    CkuvXmlNamespaceSupport namespaceSupport;
    std::unordered_set<std::u16string> attributeNames;
    bool attributeSeen(const CkuvString &name, size_t count);
    Place tagLoc;  // the name of the start tag being read
    Place attrLoc; // the name of the attribute being read
    CkuvString attrName; // of a pseudo-attribute of the XML declaration
    CkuvString attrValue; // read at once, or empty and the string buffer holds it
    bool attrQuick = false;

    // Content: the run of character data not yet reported.
    CkuvString run;
    bool runFlag = false;
    Place refLoc; // the '&' of the reference being read in content

    // Working values of the declarations.
    CkuvString declElement, declAttribute, declName, declPublic;
    bool declParameter = false;
    bool declKnown = false;
    Place extIdEnd;  // where an external identifier ended
    Place valueLoc;  // the first character of a value of the XML declaration
    Place badLoc;    // the first character of a version that is none
    Place badLoc2;   // a '?' in a value of the XML declaration
    bool badSeen = false;
    int xmlStep = 0;

    // ------------------------------------------------------------ parse functions
    bool parseBegin(bool incrementalParse);
    bool parseOn();
    bool stop();
    bool finishDocument();
    Step docFn(Frame &f);
    Step prologFn(Frame &f);
    Step elementFn(Frame &f);
    Step contentFn(Frame &f);
    Step miscFn(Frame &f);
    Step piFn(Frame &f);
    Step commentFn(Frame &f);
    Step nameFn(Frame &f);
    Step referenceFn(Frame &f);
    Step stringFn(Frame &f);
    Step doctypeFn(Frame &f);
    Step externalIdFn(Frame &f);
    Step markupDeclFn(Frame &f);
    Step elementDeclFn(Frame &f);
    Step choiceSeqFn(Frame &f);
    Step attlistDeclFn(Frame &f);
    Step attTypeFn(Frame &f);
    Step nameListFn(Frame &f);
    Step entityDeclFn(Frame &f);
    Step notationDeclFn(Frame &f);
    Step peReferenceFn(Frame &f);
    Step literalFn(Frame &f, int context);
    Step equalsFn(Frame &f);
    Step declEndFn(Frame &f);

    // Reports and rules shared by them.
    Step reportRun(const Place &at);
    Step flushEntityEnds();
    Step reportPI();
    Step reportComment();
    Step startTagEnd(bool empty, const Place &at, size_t count);
    Step reportEnd(const CkuvString &qname);
    Step skipped(const CkuvString &name, bool inContent);
    Step enterEntity(const CkuvString &name, size_t units);
    Step resolveExternal(const CkuvString &publicId, const CkuvString &systemId, bool &found, CkuvString &text);
    Step processReference(int context);
    Step charReference(int context);
    Step xmlDeclAttribute();
    bool entityExists(const CkuvString &name) const;
    void processName(const CkuvString &qname, bool isAttribute, CkuvString &uri, CkuvString &local) const;
    static constexpr int MaxContentGroupDepth = 256;
};

} // namespace Zarvik
