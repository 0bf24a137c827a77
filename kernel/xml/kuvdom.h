/*
 * Gives programs access to an XML document tree through value-type handles. A handle is one
 * pointer to a shared record, so copying it copies access and not content, and a change made
 * through one copy shows through the others. A tree comes either from setContent, which parses
 * text, or from the document's create calls, whose results join the tree through the insert and
 * append calls of CkuvDomNode. Navigation returns plain CkuvDomNode handles, which the is and to
 * functions test and narrow to one kind. Node lists and named maps have shared records of their
 * own.
 */
#pragma once
// The DOM: reference-counted private nodes shared by small handle classes.
// Operations never report errors: invalid arguments give null handles, and
// null handles answer with neutral values.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

// These appear below as pointers or references, so their headers need not be included here.
class CkuvDevice;
class CkuvTextStream;
class CkuvXmlInputSource;
class CkuvXmlReader;

// The handle classes return one another by value before they are defined, which C++ allows in a
// declaration. An inline body that uses such a value needs the full class, so CkuvDomNode has to
// stand above the list and map classes.
class CkuvDomAttr;
class CkuvDomCDATASection;
class CkuvDomCharacterData;
class CkuvDomComment;
class CkuvDomDocument;
class CkuvDomDocumentFragment;
class CkuvDomDocumentType;
class CkuvDomElement;
class CkuvDomEntity;
class CkuvDomEntityReference;
class CkuvDomImplementation;
class CkuvDomNamedNodeMap;
class CkuvDomNode;
class CkuvDomNodeList;
class CkuvDomNotation;
class CkuvDomProcessingInstruction;
class CkuvDomText;

// The records stay opaque in this header: the inline functions compare or return the pointer but
// do not dereference it. Anything that counts references therefore has to be defined out of line.
class CkuvDomImplementationPrivate;
class CkuvDomNodePrivate;
class CkuvDomNodeListPrivate;
class CkuvDomNamedNodeMapPrivate;
class CkuvDomDocumentPrivate;

class KUV_EXPORT CkuvDomImplementation {
public:
    // With InvalidDataReturnNull a create call can give a null handle, so a caller that selects it
    // has to test isNull() on what it creates before using it.
    enum InvalidDataPolicy { InvalidDataAccept = 0, InvalidDataDrop = 1, InvalidDataReturnNull = 2 };

    CkuvDomImplementation();
    CkuvDomImplementation(const CkuvDomImplementation &other);
    CkuvDomImplementation &operator=(const CkuvDomImplementation &other);
    ~CkuvDomImplementation();
    bool operator==(const CkuvDomImplementation &other) const { return impl == other.impl; }
    bool operator!=(const CkuvDomImplementation &other) const { return impl != other.impl; }

    bool hasFeature(const CkuvString &feature, const CkuvString &version) const;
    CkuvDomDocumentType createDocumentType(const CkuvString &qName, const CkuvString &publicId,
                                           const CkuvString &systemId);
    CkuvDomDocument createDocument(const CkuvString &nsURI, const CkuvString &qName, const CkuvDomDocumentType &doctype);
    // One process-wide policy, read by every create operation.
    static InvalidDataPolicy invalidDataPolicy();
    // Static, so the change reaches documents that already exist as well as new ones, whichever
    // implementation handle they came from. Code that needs another policy for a moment should
    // read the old value first and put it back.
    static void setInvalidDataPolicy(InvalidDataPolicy policy);
    bool isNull() const { return impl == nullptr; }

private:
    // Wraps an existing record; private because a document hands out its own implementation record
    // through the friend declaration below.
    explicit CkuvDomImplementation(CkuvDomImplementationPrivate *p);
    CkuvDomImplementationPrivate *impl;
    friend class CkuvDomDocument;
};

// The base of the node handles. It has no virtual functions, and the derived handles add no data,
// so a CkuvDomElement passed by value as a CkuvDomNode loses nothing but its static type. A
// derived handle that gained a data member would lose it in such a copy.
class KUV_EXPORT CkuvDomNode {
public:
    // The values 1 to 12 are the node type numbers of the W3C DOM, so they must not be renumbered.
    enum NodeType {
        ElementNode = 1,
        AttributeNode = 2,
        TextNode = 3,
        CDATASectionNode = 4,
        EntityReferenceNode = 5,
        EntityNode = 6,
        ProcessingInstructionNode = 7,
        CommentNode = 8,
        DocumentNode = 9,
        DocumentTypeNode = 10,
        DocumentFragmentNode = 11,
        NotationNode = 12,
        // These two lie outside the standard's range. They are what the plain node record and the
        // plain character data record report when no more specific class overrides the type.
        BaseNode = 21,
        CharacterDataNode = 22
    };
    enum EncodingPolicy { EncodingOfDocument = 1, EncodingOfStream = 2 };

    CkuvDomNode();
    CkuvDomNode(const CkuvDomNode &other);
    CkuvDomNode &operator=(const CkuvDomNode &other);
    ~CkuvDomNode();
    // Identity, not content: two elements with the same name and attributes but separate records
    // compare unequal, and two null handles compare equal.
    bool operator==(const CkuvDomNode &other) const { return impl == other.impl; }
    bool operator!=(const CkuvDomNode &other) const { return impl != other.impl; }

    // The handles stay usable after the tree changes, because they hold the record and not a
    // position in the tree. An invalid call is reported through the returned handle alone, so test
    // it with isNull() when the move matters.
    CkuvDomNode insertBefore(const CkuvDomNode &newChild, const CkuvDomNode &refChild);
    CkuvDomNode insertAfter(const CkuvDomNode &newChild, const CkuvDomNode &refChild);
    CkuvDomNode replaceChild(const CkuvDomNode &newChild, const CkuvDomNode &oldChild);
    CkuvDomNode removeChild(const CkuvDomNode &oldChild);
    CkuvDomNode appendChild(const CkuvDomNode &newChild);
    bool hasChildNodes() const;
    // With deep set the nodes below are copied too. The copy is a separate record, so it compares
    // unequal to its source, and later edits to one do not reach the other.
    CkuvDomNode cloneNode(bool deep = true) const;
    void normalize();
    bool isSupported(const CkuvString &feature, const CkuvString &version) const;

    CkuvString nodeName() const;
    // Not virtual: derived handles hide it with their own version. A call through a CkuvDomNode
    // reference runs this one even when the object is a CkuvDomElement.
    NodeType nodeType() const;
    CkuvDomNode parentNode() const;
    CkuvDomNodeList childNodes() const;
    CkuvDomNode firstChild() const;
    CkuvDomNode lastChild() const;
    CkuvDomNode previousSibling() const;
    CkuvDomNode nextSibling() const;
    CkuvDomNamedNodeMap attributes() const;
    CkuvDomDocument ownerDocument() const;
    CkuvString namespaceURI() const;
    CkuvString localName() const;
    bool hasAttributes() const;

    CkuvString nodeValue() const;
    void setNodeValue(const CkuvString &value);
    CkuvString prefix() const;
    void setPrefix(const CkuvString &pre);

    // The kinds overlap. The record of a CDATA section also counts as text and as character data,
    // so code that branches on the kind should ask isCDATASection() before isText(), and isText()
    // before isCharacterData().
    bool isAttr() const;
    bool isCDATASection() const;
    bool isDocumentFragment() const;
    bool isDocument() const;
    bool isDocumentType() const;
    bool isElement() const;
    bool isEntityReference() const;
    bool isText() const;
    bool isEntity() const;
    bool isNotation() const;
    bool isProcessingInstruction() const;
    bool isCharacterData() const;
    bool isComment() const;

    CkuvDomNode namedItem(const CkuvString &name) const;
    bool isNull() const { return impl == nullptr; }
    void clear();

    // The conversions give a new handle and leave this one as it is. Use them, and not the pointer
    // constructors of the derived handles, when the kind of the node is not known yet.
    CkuvDomAttr toAttr() const;
    CkuvDomCDATASection toCDATASection() const;
    CkuvDomDocumentFragment toDocumentFragment() const;
    CkuvDomDocument toDocument() const;
    CkuvDomDocumentType toDocumentType() const;
    CkuvDomElement toElement() const;
    CkuvDomEntityReference toEntityReference() const;
    CkuvDomText toText() const;
    CkuvDomEntity toEntity() const;
    CkuvDomNotation toNotation() const;
    CkuvDomProcessingInstruction toProcessingInstruction() const;
    CkuvDomCharacterData toCharacterData() const;
    CkuvDomComment toComment() const;

    void save(CkuvTextStream &stream, int indent) const;
    void save(CkuvTextStream &stream, int indent, EncodingPolicy policy) const;

    // The handle does not remember the filter, since it stores nothing but the node. A loop has to
    // pass the same tagName to nextSiblingElement() at each step as it gave to
    // firstChildElement().
    CkuvDomElement firstChildElement(const CkuvString &tagName = CkuvString()) const;
    CkuvDomElement lastChildElement(const CkuvString &tagName = CkuvString()) const;
    CkuvDomElement previousSiblingElement(const CkuvString &tagName = CkuvString()) const;
    CkuvDomElement nextSiblingElement(const CkuvString &tagName = CkuvString()) const;

    // A node record starts with -1 for both, so a negative result means that no source position
    // was recorded, as opposed to a real place in a parsed text.
    int lineNumber() const;
    int columnNumber() const;

    // The shared private node (for the DOM's own classes and the .ui model).
    CkuvDomNodePrivate *privateNode() const { return impl; }
    explicit CkuvDomNode(CkuvDomNodePrivate *node);

protected:
    // Null for an empty handle. Derived handles share this one field, so they can be built from
    // any node pointer, and it is up to their creator to match class and record.
    CkuvDomNodePrivate *impl;
};

// A view of nodes found under a root, not a fixed snapshot. The record refills itself once the
// process-wide change counter has moved, so indexes can shift while the tree is edited: after item
// 0 of three leaves the tree, the former item 1 answers to index 0. Walk from the end, or copy the
// handles first, when removing nodes.
class KUV_EXPORT CkuvDomNodeList {
public:
    CkuvDomNodeList();
    CkuvDomNodeList(const CkuvDomNodeList &other);
    CkuvDomNodeList &operator=(const CkuvDomNodeList &other);
    ~CkuvDomNodeList();
    // Defined out of line, unlike the pointer comparison of the other handles. The inequality
    // below is derived from it, so the two cannot drift apart.
    bool operator==(const CkuvDomNodeList &other) const;
    bool operator!=(const CkuvDomNodeList &other) const { return !(*this == other); }

    CkuvDomNode item(int index) const;
    CkuvDomNode at(int index) const { return item(index); }
    // The other size functions, isEmpty() included, go through this call. Keep the result in a
    // variable when looping over a tree that does not change.
    int length() const;
    int count() const { return length(); }
    int size() const { return length(); }
    bool isEmpty() const { return length() == 0; }

private:
    // Lists are made by the friend classes below, which supply the root and the names to look for.
    explicit CkuvDomNodeList(CkuvDomNodeListPrivate *p);
    CkuvDomNodeListPrivate *impl;
    friend class CkuvDomNode;
    friend class CkuvDomElement;
    friend class CkuvDomDocument;
};

// A handle on a shared map of nodes by name: an element's attributes, or a document type's
// entities or notations. Copies share the map, so setting or removing an item through one copy
// shows in the others.
class KUV_EXPORT CkuvDomNamedNodeMap {
public:
    CkuvDomNamedNodeMap();
    CkuvDomNamedNodeMap(const CkuvDomNamedNodeMap &other);
    CkuvDomNamedNodeMap &operator=(const CkuvDomNamedNodeMap &other);
    ~CkuvDomNamedNodeMap();
    bool operator==(const CkuvDomNamedNodeMap &other) const { return impl == other.impl; }
    bool operator!=(const CkuvDomNamedNodeMap &other) const { return impl != other.impl; }

    CkuvDomNode namedItem(const CkuvString &name) const;
    CkuvDomNode setNamedItem(const CkuvDomNode &newNode);
    CkuvDomNode removeNamedItem(const CkuvString &name);
    CkuvDomNode item(int index) const;
    // Takes the local name without prefix, together with the namespace. Two attributes may share a
    // local name when their namespaces differ, and this lookup tells them apart.
    CkuvDomNode namedItemNS(const CkuvString &nsURI, const CkuvString &localName) const;
    CkuvDomNode setNamedItemNS(const CkuvDomNode &newNode);
    CkuvDomNode removeNamedItemNS(const CkuvString &nsURI, const CkuvString &localName);
    // Counts entries and not distinct names: two attributes with the local name id in different
    // namespaces count as 2.
    int length() const;
    int count() const { return length(); }
    int size() const { return length(); }
    bool isEmpty() const { return length() == 0; }
    bool contains(const CkuvString &name) const;
    bool containsNS(const CkuvString &nsURI, const CkuvString &localName) const;

private:
    explicit CkuvDomNamedNodeMap(CkuvDomNamedNodeMapPrivate *p);
    CkuvDomNamedNodeMapPrivate *impl;
    friend class CkuvDomNode;
    friend class CkuvDomDocumentType;
    friend class CkuvDomElement;
};

// The handle on a document type node. Its entities and notations come back as maps, while the
// identifiers and the internal subset are plain strings.
class KUV_EXPORT CkuvDomDocumentType : public CkuvDomNode {
public:
    CkuvDomDocumentType() = default;
    CkuvString name() const;
    CkuvDomNamedNodeMap entities() const;
    CkuvDomNamedNodeMap notations() const;
    CkuvString publicId() const;
    CkuvString systemId() const;
    CkuvString internalSubset() const;
    // Answers for the handle class and does not look at the node, so a null handle also reports
    // DocumentTypeNode. Use isNull() to learn whether there is a node. The fixed nodeType()
    // functions in the classes below work the same way.
    NodeType nodeType() const { return DocumentTypeNode; }
    // Takes the pointer without checking its kind. The caller must know that the record is a
    // document type, since nodeType() would claim so in any case. The same holds for the pointer
    // constructors of the other derived handles.
    explicit CkuvDomDocumentType(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

// The root handle, which creates nodes, parses text into the tree and writes it out again. A
// default-constructed one is null, while the two explicit constructors start from a name or a
// document type.
class KUV_EXPORT CkuvDomDocument : public CkuvDomNode {
public:
    CkuvDomDocument() = default;
    explicit CkuvDomDocument(const CkuvString &name);
    explicit CkuvDomDocument(const CkuvDomDocumentType &doctype);

    // A created node belongs to the document but is not in the tree yet. It has to be inserted or
    // appended before it shows up among the children or in the output.
    CkuvDomElement createElement(const CkuvString &tagName);
    CkuvDomDocumentFragment createDocumentFragment();
    CkuvDomText createTextNode(const CkuvString &data);
    CkuvDomComment createComment(const CkuvString &data);
    CkuvDomCDATASection createCDATASection(const CkuvString &data);
    CkuvDomProcessingInstruction createProcessingInstruction(const CkuvString &target, const CkuvString &data);
    CkuvDomAttr createAttribute(const CkuvString &name);
    CkuvDomEntityReference createEntityReference(const CkuvString &name);
    CkuvDomNodeList elementsByTagName(const CkuvString &tagname) const;
    // Works on a copy, so the original stays in its own document. The result still has to be
    // inserted to become part of this tree.
    CkuvDomNode importNode(const CkuvDomNode &importedNode, bool deep);
    CkuvDomElement createElementNS(const CkuvString &nsURI, const CkuvString &qName);
    CkuvDomAttr createAttributeNS(const CkuvString &nsURI, const CkuvString &qName);
    CkuvDomNodeList elementsByTagNameNS(const CkuvString &nsURI, const CkuvString &localName);
    CkuvDomElement elementById(const CkuvString &elementId);

    CkuvDomDocumentType doctype() const;
    CkuvDomImplementation implementation() const;
    CkuvDomElement documentElement() const;
    NodeType nodeType() const { return DocumentNode; }

    // A false result means that the text was not accepted. The three error pointers are optional
    // outputs, and a caller that wants only the position can pass null for the message.
    bool setContent(const CkuvByteArray &text, bool namespaceProcessing, CkuvString *errorMsg = nullptr,
                    int *errorLine = nullptr, int *errorColumn = nullptr);
    bool setContent(const CkuvString &text, bool namespaceProcessing, CkuvString *errorMsg = nullptr,
                    int *errorLine = nullptr, int *errorColumn = nullptr);
    bool setContent(CkuvDevice *dev, bool namespaceProcessing, CkuvString *errorMsg = nullptr,
                    int *errorLine = nullptr, int *errorColumn = nullptr);
    // These three leave out namespaceProcessing. A CkuvString pointer as second argument selects
    // them, because an exact pointer match beats the conversion from pointer to bool; passing true
    // or false selects the ones above.
    bool setContent(const CkuvByteArray &text, CkuvString *errorMsg = nullptr, int *errorLine = nullptr,
                    int *errorColumn = nullptr);
    bool setContent(const CkuvString &text, CkuvString *errorMsg = nullptr, int *errorLine = nullptr,
                    int *errorColumn = nullptr);
    bool setContent(CkuvDevice *dev, CkuvString *errorMsg = nullptr, int *errorLine = nullptr,
                    int *errorColumn = nullptr);
    // Has no namespaceProcessing argument, because the caller brings the reader and has to set it
    // up for namespaces beforehand.
    bool setContent(CkuvXmlInputSource *source, CkuvXmlReader *reader, CkuvString *errorMsg = nullptr,
                    int *errorLine = nullptr, int *errorColumn = nullptr);

    CkuvString toString(int indent = 1) const;
    CkuvByteArray toByteArray(int indent = 1) const;

    explicit CkuvDomDocument(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}

private:
    CkuvDomDocumentPrivate *documentPrivate();
};

class KUV_EXPORT CkuvDomDocumentFragment : public CkuvDomNode {
public:
    CkuvDomDocumentFragment() = default;
    NodeType nodeType() const { return DocumentFragmentNode; }
    explicit CkuvDomDocumentFragment(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

// The common interface of text, comment and CDATA handles, whose content is one string that can be
// edited in place.
class KUV_EXPORT CkuvDomCharacterData : public CkuvDomNode {
public:
    CkuvDomCharacterData() = default;
    // Offset and count are unsigned here and in the edits below. A negative int turns into a very
    // large number on the way in, so check for it before the call.
    CkuvString substringData(unsigned long offset, unsigned long count);
    void appendData(const CkuvString &arg);
    void insertData(unsigned long offset, const CkuvString &arg);
    void deleteData(unsigned long offset, unsigned long count);
    void replaceData(unsigned long offset, unsigned long count, const CkuvString &arg);
    int length() const;
    CkuvString data() const;
    void setData(const CkuvString &data);
    // Left to a definition out of line and not fixed here, since a handle of this class can stand
    // over a text, comment or CDATA record, which have different numbers.
    NodeType nodeType() const;
    explicit CkuvDomCharacterData(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

// An attribute is a node but not a child of its element: it is reached through ownerElement() and
// the element's attribute calls, not by walking the children.
class KUV_EXPORT CkuvDomAttr : public CkuvDomNode {
public:
    CkuvDomAttr() = default;
    CkuvString name() const;
    bool specified() const;
    CkuvDomElement ownerElement() const;
    CkuvString value() const;
    void setValue(const CkuvString &value);
    NodeType nodeType() const { return AttributeNode; }
    explicit CkuvDomAttr(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

class KUV_EXPORT CkuvDomElement : public CkuvDomNode {
public:
    CkuvDomElement() = default;
    // The default stands in for a missing attribute. A result equal to defValue therefore does not
    // prove that the attribute is absent; hasAttribute() does.
    CkuvString attribute(const CkuvString &name, const CkuvString &defValue = CkuvString()) const;
    void setAttribute(const CkuvString &name, const CkuvString &value);
    // The numeric overloads end in this one, the unsigned one or the floating-point ones. A long
    // or unsigned long matches none of them exactly and is ambiguous, so cast it at the call.
    void setAttribute(const CkuvString &name, long long value);
    void setAttribute(const CkuvString &name, unsigned long long value);
    // Widens with the sign kept: -5 arrives as -5. A bool is promoted to int and lands here as 0
    // or 1.
    void setAttribute(const CkuvString &name, int value) { setAttribute(name, static_cast<long long>(value)); }
    void setAttribute(const CkuvString &name, unsigned int value)
    {
        // Goes through the unsigned type so that large values stay positive: 4294967295 would
        // become -1 if it passed through int.
        setAttribute(name, static_cast<unsigned long long>(value));
    }
    void setAttribute(const CkuvString &name, float value);
    void setAttribute(const CkuvString &name, double value);
    void removeAttribute(const CkuvString &name);
    CkuvDomAttr attributeNode(const CkuvString &name);
    CkuvDomAttr setAttributeNode(const CkuvDomAttr &newAttr);
    CkuvDomAttr removeAttributeNode(const CkuvDomAttr &oldAttr);
    CkuvDomNodeList elementsByTagName(const CkuvString &tagname) const;
    bool hasAttribute(const CkuvString &name) const;

    CkuvString attributeNS(const CkuvString nsURI, const CkuvString &localName,
                           const CkuvString &defValue = CkuvString()) const;
    // Takes the qualified name, whereas the lookups take the local name. A value set under x:id is
    // read back with the same namespace and id.
    void setAttributeNS(const CkuvString nsURI, const CkuvString &qName, const CkuvString &value);
    void setAttributeNS(const CkuvString nsURI, const CkuvString &qName, long long value);
    void setAttributeNS(const CkuvString nsURI, const CkuvString &qName, unsigned long long value);
    // There is no unsigned int overload in this group, so such a value needs a cast to one of the
    // 64-bit types.
    void setAttributeNS(const CkuvString nsURI, const CkuvString &qName, int value)
    {
        setAttributeNS(nsURI, qName, static_cast<long long>(value));
    }
    // Serves float as well, since a float is promoted to double when no float overload exists.
    void setAttributeNS(const CkuvString nsURI, const CkuvString &qName, double value);
    void removeAttributeNS(const CkuvString &nsURI, const CkuvString &localName);
    CkuvDomAttr attributeNodeNS(const CkuvString &nsURI, const CkuvString &localName);
    CkuvDomAttr setAttributeNodeNS(const CkuvDomAttr &newAttr);
    CkuvDomNodeList elementsByTagNameNS(const CkuvString &nsURI, const CkuvString &localName) const;
    bool hasAttributeNS(const CkuvString &nsURI, const CkuvString &localName) const;

    CkuvString tagName() const;
    void setTagName(const CkuvString &name);
    // Hides the function of the same name in CkuvDomNode, so the static type of the handle decides
    // which one runs.
    CkuvDomNamedNodeMap attributes() const;
    NodeType nodeType() const { return ElementNode; }
    CkuvString text() const;
    explicit CkuvDomElement(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

class KUV_EXPORT CkuvDomText : public CkuvDomCharacterData {
public:
    CkuvDomText() = default;
    // The offset is a signed int, unlike the offsets of the inherited character data calls.
    CkuvDomText splitText(int offset);
    NodeType nodeType() const { return TextNode; }
    explicit CkuvDomText(CkuvDomNodePrivate *n) : CkuvDomCharacterData(n) {}
};

class KUV_EXPORT CkuvDomComment : public CkuvDomCharacterData {
public:
    CkuvDomComment() = default;
    NodeType nodeType() const { return CommentNode; }
    explicit CkuvDomComment(CkuvDomNodePrivate *n) : CkuvDomCharacterData(n) {}
};

// Derives from the text handle, so a CDATA section can be passed wherever a CkuvDomText reference
// is expected.
class KUV_EXPORT CkuvDomCDATASection : public CkuvDomText {
public:
    CkuvDomCDATASection() = default;
    NodeType nodeType() const { return CDATASectionNode; }
    explicit CkuvDomCDATASection(CkuvDomNodePrivate *n) : CkuvDomText(n) {}
};

class KUV_EXPORT CkuvDomNotation : public CkuvDomNode {
public:
    CkuvDomNotation() = default;
    CkuvString publicId() const;
    CkuvString systemId() const;
    NodeType nodeType() const { return NotationNode; }
    explicit CkuvDomNotation(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

class KUV_EXPORT CkuvDomEntity : public CkuvDomNode {
public:
    CkuvDomEntity() = default;
    CkuvString publicId() const;
    CkuvString systemId() const;
    CkuvString notationName() const;
    NodeType nodeType() const { return EntityNode; }
    explicit CkuvDomEntity(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

class KUV_EXPORT CkuvDomEntityReference : public CkuvDomNode {
public:
    CkuvDomEntityReference() = default;
    NodeType nodeType() const { return EntityReferenceNode; }
    explicit CkuvDomEntityReference(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

class KUV_EXPORT CkuvDomProcessingInstruction : public CkuvDomNode {
public:
    CkuvDomProcessingInstruction() = default;
    CkuvString target() const;
    CkuvString data() const;
    void setData(const CkuvString &d);
    NodeType nodeType() const { return ProcessingInstructionNode; }
    explicit CkuvDomProcessingInstruction(CkuvDomNodePrivate *n) : CkuvDomNode(n) {}
};

// Accepts any of the node handles, since they derive from CkuvDomNode, and returns the stream so
// that calls can be chained.
KUV_EXPORT CkuvTextStream &operator<<(CkuvTextStream &stream, const CkuvDomNode &node);

} // namespace Zarvik
