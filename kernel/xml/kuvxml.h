/*
 * Turns XML text into a series of calls: a reader takes characters from an input source and
 * reports what they form to the handlers set on it. The reader borrows its handlers as plain
 * pointers, so they have to stay alive while a parse runs. Most handler methods return a bool, and
 * a refusal is reported as a parse error at the current place with the text that handler supplies.
 * All state of a parse sits in the reader's private object, so a call that runs out of data can
 * return and a later call can go on with the same source.
 */
#pragma once
// The event-driven XML reader: input sources, attribute lists, the locator,
// the namespace table, the six handler interfaces with their do-nothing
// default, the parse exception and the resumable reader itself.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"

#include <vector>

namespace Zarvik {

// Only pointers and references to these classes are needed here, so code that includes this header
// does not depend on how the private parts are laid out.
class CkuvDevice;
class CkuvXmlInputSourcePrivate;
class CkuvXmlNamespaceSupportPrivate;
class CkuvXmlParseExceptionPrivate;
class CkuvXmlSimpleReader;
class CkuvXmlSimpleReaderPrivate;

// Set while a content handler's skippedEntity runs: whether the skipped
// reference stood in content. One value per thread.
KUV_EXPORT extern thread_local bool kuv_xml_skipped_entity_in_content;

// Serves two kinds of input, decoded text and raw bytes. Bytes set on a plain source stay
// undecoded until something reads them, and the reader then takes at most 32768 (1 << 15) bytes at
// a time, which keeps its buffer small for a large document.
class KUV_EXPORT CkuvXmlInputSource : public CkuvNoCopyable {
public:
    // The reader's end markers; neither is a legal XML character.
    static constexpr kuint16 EndOfData = 0xFFFE;
    // An incremental parse treats the input as over at this marker or at a refused character,
    // while EndOfData makes it wait for more. A parse that is not incremental ends at either
    // marker, once the source holds no more raw bytes for the call.
    static constexpr kuint16 EndOfDocument = 0xFFFF;

    CkuvXmlInputSource();
    explicit CkuvXmlInputSource(CkuvDevice *device);
    virtual ~CkuvXmlInputSource();

    virtual void setData(const CkuvString &data);
    // Successive calls may cut the document anywhere, even inside a character or inside the XML
    // declaration. The first bytes are held back until the encoding is decided, so that the whole
    // document goes through one codec.
    virtual void setData(const CkuvByteArray &data);
    virtual void fetchData();
    // May have to decode first: after a reader has taken the bytes into its own buffer no text
    // exists here, and it is made again from the raw bytes and the decoding state saved from
    // before them.
    virtual CkuvString data() const;
    virtual CkuvChar next();
    virtual void reset();

protected:
    // Decodes bytes: by the encoding an XML declaration at the start names
    // when a codec of that name exists, otherwise as UTF-8, up to the first
    // zero byte. A multi-byte sequence cut at the end waits for the next bytes.
    virtual CkuvString fromRawData(const CkuvByteArray &data, bool beginning = false);

private:
    // Lets the reader move whole pieces into its buffer with takeAvailable() instead of making one
    // virtual next() call for each character.
    friend class CkuvXmlSimpleReaderPrivate;
    // What repeated next() calls would give up to the first end marker,
    // appended to out; returns that marker.
    kuint16 takeAvailable(std::u16string &out);
    // The document's bytes are over: what was held back is appended to out
    // (a character cut at the end as U+0000), and the next bytes begin a new
    // document.
    void endOfBytes(std::u16string *out);
    // Decodes bytes set last that nothing has read as text yet.
    void makeText();
    // Holds the text, the raw bytes and the decoder state. The class cannot be copied, so two
    // sources never share one decoding position.
    CkuvXmlInputSourcePrivate *d;
};

class KUV_EXPORT CkuvXmlAttributes {
public:
    CkuvXmlAttributes() = default;
    virtual ~CkuvXmlAttributes();

    int index(const CkuvString &qName) const;
    int index(const CkuvString &uri, const CkuvString &localPart) const;
    int length() const { return int(entries.size()); }
    int count() const { return length(); }
    // at() checks the range, so a bad index throws std::out_of_range instead of reading past the
    // list. With two entries, 2 throws, and so does -1, because the cast to size_t makes it a huge
    // number.
    CkuvString localName(int index) const { return entries.at(size_t(index)).localName; }
    CkuvString qName(int index) const { return entries.at(size_t(index)).qname; }
    CkuvString name(int index) const { return qName(index); }
    CkuvString uri(int index) const { return entries.at(size_t(index)).uri; }
    CkuvString type(int index) const;
    CkuvString type(const CkuvString &qName) const;
    CkuvString type(const CkuvString &uri, const CkuvString &localName) const;
    CkuvString value(int index) const { return entries.at(size_t(index)).value; }
    CkuvString value(const CkuvString &qName) const;
    CkuvString value(const CkuvString &uri, const CkuvString &localName) const;

    void clear() { entries.clear(); }
    void append(const CkuvString &qName, const CkuvString &uri, const CkuvString &localPart,
                const CkuvString &value);

private:
    friend class CkuvXmlSimpleReaderPrivate; // fills the list in place
    // There is no field for a declared type, so the type() methods cannot tell what an
    // attribute-list declaration said about an attribute.
    struct Attribute {
        CkuvString qname, uri, localName, value;
    };
    // The reader keeps one such list as a member. A handler that needs the attributes after
    // startElement returns should copy the list, which copies every entry.
    std::vector<Attribute> entries;
};

class KUV_EXPORT CkuvXmlLocator {
public:
    CkuvXmlLocator() = default;
    virtual ~CkuvXmlLocator();
    virtual int columnNumber() const = 0;
    virtual int lineNumber() const = 0;
};

// Tells the place of the last event or error, not how far the reader has read ahead. The reader
// stores that place as an offset and counts its line and column only when asked, so parsing does
// not pay for positions nobody reads.
class KUV_EXPORT CkuvXmlSimpleReaderLocator : public CkuvXmlLocator {
public:
    explicit CkuvXmlSimpleReaderLocator(CkuvXmlSimpleReader *reader) : reader(reader) {}
    ~CkuvXmlSimpleReaderLocator() override;
    int columnNumber() const override;
    int lineNumber() const override;

private:
    // A plain pointer, so the locator must not be used after its reader is gone.
    CkuvXmlSimpleReader *reader;
};

// Keeps the current prefix-to-URI table and a stack of whole tables for the enclosing contexts.
// Copying is deleted because the object holds its state through a raw pointer.
class KUV_EXPORT CkuvXmlNamespaceSupport {
public:
    CkuvXmlNamespaceSupport();
    ~CkuvXmlNamespaceSupport();
    CkuvXmlNamespaceSupport(const CkuvXmlNamespaceSupport &) = delete;
    CkuvXmlNamespaceSupport &operator=(const CkuvXmlNamespaceSupport &) = delete;

    void setPrefix(const CkuvString &prefix, const CkuvString &uri);
    // Several prefixes may map to the same URI, and this can return only one of them;
    // prefixes(uri) returns a list.
    CkuvString prefix(const CkuvString &uri) const;
    // Adds an empty mapping for an unknown prefix, as the table always did.
    CkuvString uri(const CkuvString &prefix) const;
    void splitName(const CkuvString &qname, CkuvString &prefix, CkuvString &localname) const;
    // Elements and attributes are told apart because the namespace standard treats names without a
    // prefix differently. Under xmlns="urn:a", the element item belongs to urn:a, but its
    // attribute id belongs to no namespace.
    void processName(const CkuvString &qname, bool isAttribute, CkuvString &nsuri, CkuvString &localname) const;
    CkuvStringList prefixes() const;
    CkuvStringList prefixes(const CkuvString &uri) const;
    // Must be paired with popContext(). The reader records for each open element whether it
    // declared prefixes, so that the matching end tag knows whether there is a context to leave.
    void pushContext();
    void popContext();
    void reset();

private:
    friend class CkuvXmlSimpleReaderPrivate; // looks prefixes up without adding them
    // Constness does not reach through this pointer, which is how the const uri() can add a
    // mapping to the table.
    CkuvXmlNamespaceSupportPrivate *d;
};

// Handed to the error handler as an argument; the caller of parse() learns of a failure from the
// bool result.
class KUV_EXPORT CkuvXmlParseException {
public:
    explicit CkuvXmlParseException(const CkuvString &name = CkuvString(), int c = -1, int l = -1,
                                   const CkuvString &p = CkuvString(), const CkuvString &s = CkuvString());
    CkuvXmlParseException(const CkuvXmlParseException &other);
    CkuvXmlParseException &operator=(const CkuvXmlParseException &other);
    ~CkuvXmlParseException();

    int columnNumber() const;
    int lineNumber() const;
    CkuvString publicId() const;
    CkuvString systemId() const;
    CkuvString message() const;

private:
    CkuvXmlParseExceptionPrivate *d;
};

class KUV_EXPORT CkuvXmlContentHandler {
public:
    virtual ~CkuvXmlContentHandler();
    virtual void setDocumentLocator(CkuvXmlLocator *locator) = 0;
    virtual bool startDocument() = 0;
    virtual bool endDocument() = 0;
    virtual bool startPrefixMapping(const CkuvString &prefix, const CkuvString &uri) = 0;
    virtual bool endPrefixMapping(const CkuvString &prefix) = 0;
    virtual bool startElement(const CkuvString &namespaceURI, const CkuvString &localName, const CkuvString &qName,
                              const CkuvXmlAttributes &atts) = 0;
    virtual bool endElement(const CkuvString &namespaceURI, const CkuvString &localName, const CkuvString &qName) = 0;
    // Character data is gathered into a run before it is reported, so cuts in the input do not
    // show: abc arriving as a and then bc gives the same calls as abc in one piece.
    virtual bool characters(const CkuvString &ch) = 0;
    virtual bool ignorableWhitespace(const CkuvString &ch) = 0;
    virtual bool processingInstruction(const CkuvString &target, const CkuvString &data) = 0;
    // The name alone does not tell where the reference stood. A handler that needs to know must
    // read kuv_xml_skipped_entity_in_content during this call, on the same thread.
    virtual bool skippedEntity(const CkuvString &name) = 0;
    virtual CkuvString errorString() const = 0;
};

class KUV_EXPORT CkuvXmlErrorHandler {
public:
    virtual ~CkuvXmlErrorHandler();
    virtual bool warning(const CkuvXmlParseException &exception) = 0;
    virtual bool error(const CkuvXmlParseException &exception) = 0;
    virtual bool fatalError(const CkuvXmlParseException &exception) = 0;
    virtual CkuvString errorString() const = 0;
};

class KUV_EXPORT CkuvXmlDTDHandler {
public:
    virtual ~CkuvXmlDTDHandler();
    virtual bool notationDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) = 0;
    // An unparsed entity is an external one whose declaration names a notation after NDATA, hence
    // the extra argument compared with externalEntityDecl.
    virtual bool unparsedEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId,
                                    const CkuvString &notationName) = 0;
    virtual CkuvString errorString() const = 0;
};

class KUV_EXPORT CkuvXmlEntityResolver {
public:
    virtual ~CkuvXmlEntityResolver();
    // Two answers come back: the bool says whether parsing may go on, and ret, a reference to the
    // caller's pointer, carries the source to read if there is one.
    virtual bool resolveEntity(const CkuvString &publicId, const CkuvString &systemId, CkuvXmlInputSource *&ret) = 0;
    virtual CkuvString errorString() const = 0;
};

class KUV_EXPORT CkuvXmlLexicalHandler {
public:
    virtual ~CkuvXmlLexicalHandler();
    virtual bool startDTD(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) = 0;
    virtual bool endDTD() = 0;
    virtual bool startEntity(const CkuvString &name) = 0;
    // Comes at the next point between two items of content, not at the entity's last character. If
    // an entity's text is <i and the input goes on with />, the text runs out inside the tag, so
    // its end is placed behind that tag.
    virtual bool endEntity(const CkuvString &name) = 0;
    virtual bool startCDATA() = 0;
    virtual bool endCDATA() = 0;
    virtual bool comment(const CkuvString &ch) = 0;
    virtual CkuvString errorString() const = 0;
};

class KUV_EXPORT CkuvXmlDeclHandler {
public:
    virtual ~CkuvXmlDeclHandler();
    // The default keyword and the value are separate because #FIXED comes with a value, while
    // #REQUIRED and #IMPLIED have none.
    virtual bool attributeDecl(const CkuvString &eName, const CkuvString &aName, const CkuvString &type,
                               const CkuvString &valueDefault, const CkuvString &value) = 0;
    virtual bool internalEntityDecl(const CkuvString &name, const CkuvString &value) = 0;
    virtual bool externalEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) = 0;
    virtual CkuvString errorString() const = 0;
};

// Lets one object serve as any of the six handlers, with a subclass overriding just the events it
// cares about. It still has to be passed to the setter of each interface it should serve.
class KUV_EXPORT CkuvXmlDefaultHandler : public CkuvXmlContentHandler,
                                         public CkuvXmlErrorHandler,
                                         public CkuvXmlDTDHandler,
                                         public CkuvXmlEntityResolver,
                                         public CkuvXmlLexicalHandler,
                                         public CkuvXmlDeclHandler {
public:
    CkuvXmlDefaultHandler() = default;
    ~CkuvXmlDefaultHandler() override;

    void setDocumentLocator(CkuvXmlLocator *locator) override;
    bool startDocument() override;
    bool endDocument() override;
    bool startPrefixMapping(const CkuvString &prefix, const CkuvString &uri) override;
    bool endPrefixMapping(const CkuvString &prefix) override;
    bool startElement(const CkuvString &namespaceURI, const CkuvString &localName, const CkuvString &qName,
                      const CkuvXmlAttributes &atts) override;
    bool endElement(const CkuvString &namespaceURI, const CkuvString &localName, const CkuvString &qName) override;
    bool characters(const CkuvString &ch) override;
    bool ignorableWhitespace(const CkuvString &ch) override;
    bool processingInstruction(const CkuvString &target, const CkuvString &data) override;
    bool skippedEntity(const CkuvString &name) override;

    bool warning(const CkuvXmlParseException &exception) override;
    bool error(const CkuvXmlParseException &exception) override;
    bool fatalError(const CkuvXmlParseException &exception) override;

    bool notationDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;
    bool unparsedEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId,
                            const CkuvString &notationName) override;

    bool resolveEntity(const CkuvString &publicId, const CkuvString &systemId, CkuvXmlInputSource *&ret) override;

    bool startDTD(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;
    bool endDTD() override;
    bool startEntity(const CkuvString &name) override;
    bool endEntity(const CkuvString &name) override;
    bool startCDATA() override;
    bool endCDATA() override;
    bool comment(const CkuvString &ch) override;

    bool attributeDecl(const CkuvString &eName, const CkuvString &aName, const CkuvString &type,
                       const CkuvString &valueDefault, const CkuvString &value) override;
    bool internalEntityDecl(const CkuvString &name, const CkuvString &value) override;
    bool externalEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;

    // This one override answers for all six base interfaces. A subclass that can refuse in several
    // methods has to remember the reason itself, since the call does not say which interface is
    // asking.
    CkuvString errorString() const override;
};

class KUV_EXPORT CkuvXmlReader {
public:
    virtual ~CkuvXmlReader();
    // A false result may mean that the feature is off or that the name is unknown; the optional ok
    // is there to tell these apart.
    virtual bool feature(const CkuvString &name, bool *ok = nullptr) const = 0;
    virtual void setFeature(const CkuvString &name, bool value) = 0;
    virtual bool hasFeature(const CkuvString &name) const = 0;
    virtual void *property(const CkuvString &name, bool *ok = nullptr) const = 0;
    virtual void setProperty(const CkuvString &name, void *value) = 0;
    virtual bool hasProperty(const CkuvString &name) const = 0;
    virtual void setEntityResolver(CkuvXmlEntityResolver *handler) = 0;
    virtual CkuvXmlEntityResolver *entityResolver() const = 0;
    virtual void setDTDHandler(CkuvXmlDTDHandler *handler) = 0;
    virtual CkuvXmlDTDHandler *DTDHandler() const = 0;
    virtual void setContentHandler(CkuvXmlContentHandler *handler) = 0;
    virtual CkuvXmlContentHandler *contentHandler() const = 0;
    virtual void setErrorHandler(CkuvXmlErrorHandler *handler) = 0;
    virtual CkuvXmlErrorHandler *errorHandler() const = 0;
    virtual void setLexicalHandler(CkuvXmlLexicalHandler *handler) = 0;
    virtual CkuvXmlLexicalHandler *lexicalHandler() const = 0;
    virtual void setDeclHandler(CkuvXmlDeclHandler *handler) = 0;
    virtual CkuvXmlDeclHandler *declHandler() const = 0;
    virtual bool parse(const CkuvXmlInputSource &input) = 0;
    virtual bool parse(const CkuvXmlInputSource *input) = 0;
};

class KUV_EXPORT CkuvXmlSimpleReader : public CkuvXmlReader {
public:
    CkuvXmlSimpleReader();
    ~CkuvXmlSimpleReader() override;
    // The private part points back to its reader, so a member-by-member copy would leave two
    // readers sharing one parse state.
    KUV_DISABLE_COPY(CkuvXmlSimpleReader)

    bool feature(const CkuvString &name, bool *ok = nullptr) const override;
    // At the start, namespace processing and the reporting of whitespace-only character data are
    // on, while namespace prefixes and entity start and end reports are off.
    void setFeature(const CkuvString &name, bool value) override;
    bool hasFeature(const CkuvString &name) const override;
    void *property(const CkuvString &name, bool *ok = nullptr) const override;
    void setProperty(const CkuvString &name, void *value) override;
    bool hasProperty(const CkuvString &name) const override;

    void setEntityResolver(CkuvXmlEntityResolver *handler) override;
    CkuvXmlEntityResolver *entityResolver() const override;
    void setDTDHandler(CkuvXmlDTDHandler *handler) override;
    CkuvXmlDTDHandler *DTDHandler() const override;
    void setContentHandler(CkuvXmlContentHandler *handler) override;
    CkuvXmlContentHandler *contentHandler() const override;
    void setErrorHandler(CkuvXmlErrorHandler *handler) override;
    CkuvXmlErrorHandler *errorHandler() const override;
    void setLexicalHandler(CkuvXmlLexicalHandler *handler) override;
    CkuvXmlLexicalHandler *lexicalHandler() const override;
    void setDeclHandler(CkuvXmlDeclHandler *handler) override;
    CkuvXmlDeclHandler *declHandler() const override;

    // The const does not leave the source untouched: the reader holds it through a non-const
    // pointer and uses up its characters as it reads.
    bool parse(const CkuvXmlInputSource &input) override;
    bool parse(const CkuvXmlInputSource *input) override;
    // Incremental: true when the data so far was read without error; more
    // data follows through the source's setData and parseContinue().
    virtual bool parse(const CkuvXmlInputSource *input, bool incremental);
    // Goes on inside whatever construct the last call left unfinished, so the source given to
    // parse() must still exist. After <a><b, setting /></a> and calling this completes the tag b.
    virtual bool parseContinue();

    // The reader's own features (besides the two standard namespace ones).
    static const char *const ReportWhitespaceOnlyCharDataFeature;
    static const char *const ReportStartEndEntityFeature;
    static const char *const NamespacesFeature;
    static const char *const NamespacePrefixesFeature;
    // Limits that end hostile input with an error.
    static constexpr int MaxElementDepth = 1024;
    // A running total over expansions, 8388608 UTF-16 units, so it also stops many small
    // references: a text of 1000 units passes it at the 8389th use.
    static constexpr int MaxEntityExpansionUnits = 8 * 1024 * 1024;
    // Counts expansions whatever their length, because references to an empty entity would never
    // use up the unit limit.
    static constexpr int MaxEntityExpansions = 1024 * 1024;
    static constexpr int MaxEntityDepth = 64; // entities read inside one another

private:
    friend class CkuvXmlSimpleReaderLocator;
    friend class CkuvXmlSimpleReaderPrivate;
    CkuvXmlSimpleReaderPrivate *d;
};

} // namespace Zarvik
