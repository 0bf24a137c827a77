/*
 * Holds the tree behind the DOM handles and the handler that fills it from a parser. The node base
 * class keeps the links, names, value and reference count, while subclasses override cloning,
 * saving and the kind tests and add what their kind needs. Edits go through the virtual insert,
 * replace, remove and append functions, which lets the document type keep its name maps in step
 * with its children. Lists, maps and the implementation record are counted by the helper
 * templates, nodes by their own ref and release. The counts are atomic but the links and strings
 * are not, so threads that share a tree need a lock around changes.
 */
#pragma once
// Private nodes of the DOM. A node is held by every handle on it, by its
// parent's child list, by the element attribute maps that contain it and by
// the node lists rooted at it. A node without a parent holds its owner
// document, so that a detached node never points at a freed document.

#include "kernel/xml/kuvdom.h"
#include "kernel/xml/kuvxml.h"

#include <atomic>
#include <map>
#include <vector>

namespace Zarvik {

class CkuvTextStream;
class CkuvDomDocumentPrivate;
class CkuvDomNamedNodeMapPrivate;

// Shared records with an atomic refCount (lists, maps, implementation).
template <typename P>
inline void kuvDomRetain(P *p)
{
    // A null pointer is accepted, so that copying an empty handle needs no test at the caller.
    if (p)
        p->refCount.fetch_add(1);
}

// Deletes through the static type P, and the records counted this way have no virtual destructor,
// so P must be the record's exact class.
template <typename P>
inline void kuvDomDrop(P *p)
{
    // fetch_sub returns the count from before the subtraction. A result of 1 means that this was
    // the last reference; with 3 holders it returns 3 and 2 remain.
    if (p && p->refCount.fetch_sub(1) == 1)
        delete p;
}

// Makes the handle field mine refer to theirs and moves the references along. Either side may be
// null.
template <typename P>
inline void kuvDomAssign(P *&mine, P *theirs)
{
    // Retain comes first because both pointers may name the same record. With a count of 1 the
    // order here goes 1, 2, 1; dropping first would reach 0 and delete the record that is about to
    // be stored.
    kuvDomRetain(theirs);
    kuvDomDrop(mine);
    mine = theirs;
}

// Process-wide change counter; node lists rebuild when it moved.
KUV_EXPORT extern std::atomic<int> kuv_nodeListTime;

// The base record of the tree nodes. Children form a doubly linked list between first and last,
// and one field, ownerNode, serves both as the parent link and as the link to the document. A new
// record starts with one reference, which belongs to its creator.
class KUV_EXPORT CkuvDomNodePrivate {
public:
    CkuvDomNodePrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent = nullptr);
    // The copying constructor behind cloneNode. Subclasses call it from their own copying
    // constructors and then copy the fields that they add.
    CkuvDomNodePrivate(CkuvDomNodePrivate *n, bool deep);
    virtual ~CkuvDomNodePrivate();

    // Relaxed order is enough for adding, because the caller already holds a reference and so the
    // record cannot go away meanwhile.
    void ref() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; true when it was the last.
    bool deref() { return refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Static so that it can be called with null. The pointer must not be used afterwards unless
    // another reference is known to exist.
    static void release(CkuvDomNodePrivate *n)
    {
        // The acquire and release order in deref() makes the writes of the other holders visible
        // to the thread that runs the destructor. The destructor is virtual, so deleting through
        // the base type reaches the subclass.
        if (n && n->deref())
            delete n;
    }

    // Read the parent through this function and not from ownerNode, which names the document while
    // the node is detached.
    CkuvDomNodePrivate *parent() const { return hasParent ? ownerNode : nullptr; }
    // ownerNode and hasParent have to change together, and so does the reference on the document:
    // a detached node holds it, a node with a parent does not. The parent itself is not counted,
    // since parent and child holding each other would keep both alive for good.
    void setParent(CkuvDomNodePrivate *p);
    void setOwnerDocument(CkuvDomDocumentPrivate *doc);
    // Once a node has a parent, its ownerNode no longer names the document, which then has to be
    // found through the ancestors.
    CkuvDomDocumentPrivate *ownerDocument();
    CkuvDomNodePrivate *namedItem(const CkuvString &name);
    // Whether this node is n or lies below it.
    bool isInside(const CkuvDomNodePrivate *n) const;
    // A child does not keep its parent alive, so a node that a handle still holds must be cut
    // loose before its parent goes, or ownerNode would be left pointing at freed memory.
    void detach();

    // Enough for kinds whose content is this one string. Attributes override it because their
    // value is also visible as a text child.
    virtual void setNodeValue(const CkuvString &v) { value = v; }
    // These five are virtual for the sake of the document type, which has to update its entity and
    // notation maps whenever its children change.
    virtual CkuvDomNodePrivate *insertBefore(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild);
    virtual CkuvDomNodePrivate *insertAfter(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild);
    virtual CkuvDomNodePrivate *replaceChild(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *oldChild);
    virtual CkuvDomNodePrivate *removeChild(CkuvDomNodePrivate *oldChild);
    virtual CkuvDomNodePrivate *appendChild(CkuvDomNodePrivate *newChild);
    virtual CkuvDomNodePrivate *cloneNode(bool deep = true);
    virtual void normalize();
    virtual void clear();

    // The kind tests answer false unless a subclass says otherwise. They accumulate along the
    // inheritance chain, whereas nodeType() gives one number, that of the most derived class.
    virtual bool isAttr() const { return false; }
    virtual bool isCDATASection() const { return false; }
    virtual bool isDocumentFragment() const { return false; }
    virtual bool isDocument() const { return false; }
    virtual bool isDocumentType() const { return false; }
    virtual bool isElement() const { return false; }
    virtual bool isEntityReference() const { return false; }
    virtual bool isText() const { return false; }
    virtual bool isEntity() const { return false; }
    virtual bool isNotation() const { return false; }
    virtual bool isProcessingInstruction() const { return false; }
    virtual bool isCharacterData() const { return false; }
    virtual bool isComment() const { return false; }
    virtual CkuvDomNode::NodeType nodeType() const { return CkuvDomNode::BaseNode; }
    // depth is the nesting level of the node and indent the width setting passed down unchanged in
    // meaning, so an override that saves children has to hand on both.
    virtual void save(CkuvTextStream &s, int depth, int indent) const;

    // Starts at 1 for whoever ran the constructor. That reference must be handed on or released,
    // otherwise the record leaks.
    std::atomic<int> refCount{1};
    // One pair of sibling links per node, so a node can stand in one child list at a time and has
    // to leave the old list before it enters another.
    CkuvDomNodePrivate *prev = nullptr;
    CkuvDomNodePrivate *next = nullptr;
    CkuvDomNodePrivate *ownerNode = nullptr; // parent, or owner document (held)
    // Null for a node without children, but also while lazyText is set and the text child has not
    // been made yet. Call ensureChildren() before relying on either end.
    CkuvDomNodePrivate *first = nullptr;
    CkuvDomNodePrivate *last = nullptr;
    CkuvString name;
    CkuvString value;
    CkuvString prefix;
    CkuvString namespaceURI;
    bool createdWithDom1Interface = true;
    // Says which of its two meanings ownerNode has at the moment.
    bool hasParent = false;
    // A plain flag beside the virtual isDocument(). It can still be read while the base destructor
    // runs, when virtual calls no longer reach the subclass.
    bool documentNode = false;
    bool dying = false; // in its destructor: no longer anyone's owner document
    // An attribute's text child is made when first looked at (most never are).
    bool lazyText = false;
    // Cheap enough to call before each look at the children: one test of a flag in the usual case,
    // and the child is built the first time it is needed.
    void ensureChildren()
    {
        if (lazyText)
            makeLazyText();
    }
    // lazyText must be off when this is done, or the next ensureChildren() would build a second
    // text child.
    void makeLazyText();
    // Both stay at -1 until a position is stored, which tells nodes made by a program from parsed
    // ones.
    int lineNumber = -1;
    int columnNumber = -1;

protected:
    // Links n at the place given and makes this node its parent.
    void link(CkuvDomNodePrivate *n, CkuvDomNodePrivate *before, CkuvDomNodePrivate *after);
    // Takes n out of the child list. Its neighbours, and first or last when n stood at an end,
    // must close the gap; n alone in the list leaves both ends null.
    void unlink(CkuvDomNodePrivate *n);
    // after chooses the side of refChild on which the new nodes go.
    CkuvDomNodePrivate *insertRun(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild, bool after);
};

// The record behind a node list: a root, the names to match and the cached result. The cache is
// good for as long as timestamp equals kuv_nodeListTime.
class CkuvDomNodeListPrivate {
public:
    // tag and ns are optional, so a list can be made from the root alone, without names to match.
    CkuvDomNodeListPrivate(CkuvDomNodePrivate *root, const CkuvString &tag = CkuvString(),
                           const CkuvString &ns = CkuvString());
    ~CkuvDomNodeListPrivate();
    // Refills list from the tree. Run it before reading list when the counter has moved, since a
    // node found earlier may have left the tree or been freed.
    void build();
    std::atomic<int> refCount{1};
    // Held by a counted reference, so the list can still be rebuilt after the last handle on the
    // root node is gone.
    CkuvDomNodePrivate *root;
    CkuvString tagname;
    CkuvString nsURI;
    // Bare pointers without references of their own, to be used only after the timestamp check.
    std::vector<CkuvDomNodePrivate *> list;
    // The counter value that the cached result belongs to. If the list was built at 7 and an edit
    // moves the counter to 8, the next use rebuilds it. The counter serves the whole process, so
    // an edit in an unrelated document causes a rebuild too.
    int timestamp = -1;
};

// A name map used in two ways: an element's attribute map holds references to its nodes, while a
// document type's entity and notation maps are mere indexes of nodes that its child list keeps
// alive. Code that adds or removes entries has to know which of the two it is dealing with.
class KUV_EXPORT CkuvDomNamedNodeMapPrivate {
public:
    // Stores the parent without counting it, so a handle on the map does not keep the element or
    // document type alive.
    explicit CkuvDomNamedNodeMapPrivate(CkuvDomNodePrivate *parent) : parent(parent) {}
    ~CkuvDomNamedNodeMapPrivate();
    // The copy needs a parent of its own, because the entries of an attribute map belong to one
    // element.
    CkuvDomNamedNodeMapPrivate *clone(CkuvDomNodePrivate *newParent);

    CkuvDomNodePrivate *namedItem(const CkuvString &name) const;
    CkuvDomNodePrivate *namedItemNS(const CkuvString &nsURI, const CkuvString &localName) const;
    CkuvDomNodePrivate *setNamedItem(CkuvDomNodePrivate *arg);
    CkuvDomNodePrivate *setNamedItemNS(CkuvDomNodePrivate *arg);
    CkuvDomNodePrivate *removeNamedItem(const CkuvString &name);
    CkuvDomNodePrivate *item(int index) const;
    // Counts entries, so two attributes under the same key add 2.
    int length() const { return int(map.size()); }
    // Tests the key alone. It is true when at least one entry stands under the name, whatever its
    // namespace.
    bool contains(const CkuvString &name) const { return map.count(name) != 0; }
    // Index only (the document type's maps): no references, no detaching.
    void add(CkuvDomNodePrivate *n);
    // Erases every entry under the key and releases nothing, so it suits the index maps. On a map
    // that holds references, the erased nodes would keep a count that no one gives back.
    void removeKey(const CkuvString &name) { map.erase(name); }
    // A map has its own count and can outlive its owner through a handle, so the entries of an
    // index have to go before the nodes they point to do.
    void clearMap();
    // Takes arg in. Under one key (a local name) several attributes may
    // stand, of different namespaces; one that would be written under arg's
    // name, or gone is given, leaves the map (its reference passes to the
    // caller when it is gone, else it is released).
    void replaceSameName(CkuvDomNodePrivate *arg, CkuvDomNodePrivate *gone);

    std::atomic<int> refCount{1};
    // Sorted by key and not by the order of insertion. A multimap is needed because attributes
    // from different namespaces may share a local name.
    std::multimap<CkuvString, CkuvDomNodePrivate *> map;
    CkuvDomNodePrivate *parent;
    bool readonly = false;
    bool appendToParent = false;
};

// Carries no state per object apart from the count. It exists so that implementation handles can
// be null or compared.
class CkuvDomImplementationPrivate {
public:
    std::atomic<int> refCount{1};
    // One plain variable for the process, not an atomic one. Set it before other threads start to
    // create nodes.
    static CkuvDomImplementation::InvalidDataPolicy invalidDataPolicy;
};

// Keeps its text in the inherited value string and adds no field, which is why the copying
// constructors of this branch merely forward.
class CkuvDomCharacterDataPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomCharacterDataPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &data);
    CkuvDomCharacterDataPrivate(CkuvDomCharacterDataPrivate *n, bool deep) : CkuvDomNodePrivate(n, deep) {}
    // Each concrete kind needs its own override. Without it the inherited version would build a
    // record of the base kind, and the clone of a comment, say, would report the wrong node type.
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isCharacterData() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::CharacterDataNode; }
};

// Adds its own save to the character data, since text, CDATA and comments are written in different
// forms.
class CkuvDomTextPrivate : public CkuvDomCharacterDataPrivate {
public:
    CkuvDomTextPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &data);
    CkuvDomTextPrivate(CkuvDomTextPrivate *n, bool deep) : CkuvDomCharacterDataPrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isText() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::TextNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
};

// Derives from the text record, so isText() and isCharacterData() stay true here while nodeType()
// says CDATASectionNode.
class CkuvDomCDATASectionPrivate : public CkuvDomTextPrivate {
public:
    CkuvDomCDATASectionPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &data);
    CkuvDomCDATASectionPrivate(CkuvDomCDATASectionPrivate *n, bool deep) : CkuvDomTextPrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isCDATASection() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::CDATASectionNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
};

// Derives from character data directly, so isText() stays false and code that gathers text passes
// comments by.
class CkuvDomCommentPrivate : public CkuvDomCharacterDataPrivate {
public:
    CkuvDomCommentPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &data);
    CkuvDomCommentPrivate(CkuvDomCommentPrivate *n, bool deep) : CkuvDomCharacterDataPrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isComment() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::CommentNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
};

// An attribute keeps its value in the inherited string and shows it as a text child as well. The
// child is made on demand, because most attributes are never walked that way.
class CkuvDomAttrPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomAttrPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &name);
    CkuvDomAttrPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &nsURI,
                       const CkuvString &qName);
    // Copies specified as well, which the base constructor knows nothing about.
    CkuvDomAttrPrivate(CkuvDomAttrPrivate *n, bool deep) : CkuvDomNodePrivate(n, deep), specified(n->specified) {}
    // The value string and a text child that already exists must agree afterwards, so storing the
    // string alone would not do.
    void setNodeValue(const CkuvString &v) override;
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isAttr() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::AttributeNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
    bool specified = false;
};

// Adds the attribute map to the node. Attributes live there and not in the child list, so a walk
// over the children does not meet them.
class CkuvDomElementPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomElementPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &name);
    CkuvDomElementPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &nsURI,
                          const CkuvString &qName);
    CkuvDomElementPrivate(CkuvDomElementPrivate *n, bool deep);
    // The map is a separate counted record, so the element gives up its reference and does not
    // delete it outright: a CkuvDomNamedNodeMap handle may still hold it.
    ~CkuvDomElementPrivate() override;
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isElement() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::ElementNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
    // Returns defValue when the attribute is missing, so the caller cannot tell that case from an
    // attribute with the same value.
    CkuvString attribute(const CkuvString &name, const CkuvString &defValue) const;
    void setAttribute(const CkuvString &name, const CkuvString &value);
    void setAttributeNS(const CkuvString &nsURI, const CkuvString &qName, const CkuvString &newValue);
    void removeAttribute(const CkuvString &name);
    CkuvString text() const;
    // Has no initializer, so each of the three constructors must set it before anything reads it.
    CkuvDomNamedNodeMapPrivate *m_attr;
};

class CkuvDomEntityReferencePrivate : public CkuvDomNodePrivate {
public:
    CkuvDomEntityReferencePrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &name);
    // Takes the base type because this kind has no fields of its own to copy. The processing
    // instruction and the fragment do the same.
    CkuvDomEntityReferencePrivate(CkuvDomNodePrivate *n, bool deep) : CkuvDomNodePrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isEntityReference() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::EntityReferenceNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
};

// Adds the identifiers and the notation name to the node. Its copying constructor takes its own
// type, since these three strings have to be copied besides the base part.
class CkuvDomEntityPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomEntityPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &name,
                         const CkuvString &pub, const CkuvString &sys, const CkuvString &notation);
    CkuvDomEntityPrivate(CkuvDomEntityPrivate *n, bool deep);
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isEntity() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::EntityNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
    // Declared with the system identifier first, while the constructor takes the public one first.
    // Both are strings, so a mix-up would compile without complaint.
    CkuvString m_sys, m_pub, m_notationName;
};

// Like the entity record, but without a notation name. The constructor again takes the public
// identifier before the system one.
class CkuvDomNotationPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomNotationPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &name,
                           const CkuvString &pub, const CkuvString &sys);
    CkuvDomNotationPrivate(CkuvDomNotationPrivate *n, bool deep);
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isNotation() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::NotationNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
    CkuvString m_sys, m_pub;
};

// Declares no fields, so target and data travel in the strings inherited from the node.
class CkuvDomProcessingInstructionPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomProcessingInstructionPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                        const CkuvString &target, const CkuvString &data);
    CkuvDomProcessingInstructionPrivate(CkuvDomNodePrivate *n, bool deep) : CkuvDomNodePrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isProcessingInstruction() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::ProcessingInstructionNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
};

// The entities and notations are children of this node and are also listed by name in two maps.
// The five overrides below exist to keep both views equal; a child added or removed around them
// would leave the maps out of date.
class CkuvDomDocumentTypePrivate : public CkuvDomNodePrivate {
public:
    CkuvDomDocumentTypePrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent = nullptr);
    // The maps of a copy have to list the copied children and not those of n, which may be freed
    // earlier.
    CkuvDomDocumentTypePrivate(CkuvDomDocumentTypePrivate *n, bool deep);
    ~CkuvDomDocumentTypePrivate() override;
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    CkuvDomNodePrivate *insertBefore(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild) override;
    CkuvDomNodePrivate *insertAfter(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild) override;
    CkuvDomNodePrivate *replaceChild(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *oldChild) override;
    CkuvDomNodePrivate *removeChild(CkuvDomNodePrivate *oldChild) override;
    CkuvDomNodePrivate *appendChild(CkuvDomNodePrivate *newChild) override;
    bool isDocumentType() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::DocumentTypeNode; }
    void save(CkuvTextStream &s, int depth, int indent) const override;
    void index(CkuvDomNodePrivate *n);
    // Has to run while the node still exists, since the maps hold bare pointers and look the entry
    // up by the node's name.
    void unindex(CkuvDomNodePrivate *n);
    // Neither map pointer has an initializer, so both constructors must set them. The maps hold no
    // references; the child list keeps the nodes alive.
    CkuvDomNamedNodeMapPrivate *entities;
    CkuvDomNamedNodeMapPrivate *notations;
    CkuvString publicId, systemId, internalSubset;
};

// A loose container for children. It has no save of its own and uses the base version, as a
// fragment has no markup in XML.
class CkuvDomDocumentFragmentPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomDocumentFragmentPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent = nullptr);
    CkuvDomDocumentFragmentPrivate(CkuvDomNodePrivate *n, bool deep) : CkuvDomNodePrivate(n, deep) {}
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isDocumentFragment() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::DocumentFragmentNode; }
};

// The root record. It creates the other nodes, starts the parsing and is what detached nodes hold
// on to, so it lives on while a handle keeps one of them, even after the last document handle has
// gone.
class CkuvDomDocumentPrivate : public CkuvDomNodePrivate {
public:
    CkuvDomDocumentPrivate();
    explicit CkuvDomDocumentPrivate(const CkuvString &name);
    explicit CkuvDomDocumentPrivate(CkuvDomDocumentTypePrivate *dt);
    CkuvDomDocumentPrivate(CkuvDomDocumentPrivate *n, bool deep);
    ~CkuvDomDocumentPrivate() override;
    CkuvDomNodePrivate *cloneNode(bool deep = true) override;
    bool isDocument() const override { return true; }
    CkuvDomNode::NodeType nodeType() const override { return CkuvDomNode::DocumentNode; }
    void clear() override;
    void reset();
    // Stands apart from the virtual save because it takes the encoding policy, which concerns the
    // document as a whole and not single nodes.
    void saveDocument(CkuvTextStream &s, int indent, CkuvDomNode::EncodingPolicy policy) const;
    bool setContent(CkuvXmlInputSource *source, bool namespaceProcessing, CkuvString *errorMsg, int *errorLine,
                    int *errorColumn);
    // For a reader that the caller has set up. A reader pointer selects this overload, since an
    // exact match beats the conversion from pointer to bool that the one above would need.
    bool setContent(CkuvXmlInputSource *source, CkuvXmlReader *reader, CkuvString *errorMsg, int *errorLine,
                    int *errorColumn);

    // The create functions return the record itself, detached from the tree. The result can be
    // null when the policy is InvalidDataReturnNull and the given name or text is not valid XML,
    // so test it before use.
    CkuvDomElementPrivate *createElement(const CkuvString &tagName);
    CkuvDomElementPrivate *createElementNS(const CkuvString &nsURI, const CkuvString &qName);
    CkuvDomTextPrivate *createTextNode(const CkuvString &data);
    CkuvDomCommentPrivate *createComment(const CkuvString &data);
    CkuvDomCDATASectionPrivate *createCDATASection(const CkuvString &data);
    CkuvDomProcessingInstructionPrivate *createProcessingInstruction(const CkuvString &target, const CkuvString &data);
    CkuvDomAttrPrivate *createAttribute(const CkuvString &name);
    CkuvDomAttrPrivate *createAttributeNS(const CkuvString &nsURI, const CkuvString &qName);
    CkuvDomEntityReferencePrivate *createEntityReference(const CkuvString &name);
    // The source is const and cannot be linked in, so the result is a new record that belongs to
    // this document.
    CkuvDomNodePrivate *importNode(const CkuvDomNodePrivate *node, bool deep);

    // Like type below it, this has no initializer and must be set in all four constructors.
    CkuvDomImplementationPrivate *impl;
    CkuvDomDocumentTypePrivate *type;
};

// Builds a tree from the reader's events.
class CkuvDomHandler : public CkuvXmlDefaultHandler {
public:
    // Takes the document to fill and whether names are to be handled with their namespaces. Both
    // are fixed for the life of the handler.
    CkuvDomHandler(CkuvDomDocumentPrivate *d, bool namespaceProcessing);
    ~CkuvDomHandler() override;

    bool endDocument() override;
    bool startElement(const CkuvString &nsURI, const CkuvString &localName, const CkuvString &qName,
                      const CkuvXmlAttributes &atts) override;
    // Undoes the descent of startElement. The two have to come in pairs, or later nodes would land
    // at the wrong level.
    bool endElement(const CkuvString &nsURI, const CkuvString &localName, const CkuvString &qName) override;
    // Between startCDATA() and endCDATA() the cdata flag is set, which lets the same event yield a
    // CDATA section and not plain text.
    bool characters(const CkuvString &ch) override;
    bool processingInstruction(const CkuvString &target, const CkuvString &data) override;
    bool skippedEntity(const CkuvString &name) override;
    bool fatalError(const CkuvXmlParseException &exception) override;
    bool startCDATA() override;
    bool endCDATA() override;
    bool startEntity(const CkuvString &) override;
    bool endEntity(const CkuvString &) override;
    bool startDTD(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;
    bool comment(const CkuvString &ch) override;
    bool unparsedEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId,
                            const CkuvString &notationName) override;
    bool externalEntityDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;
    bool notationDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId) override;
    void setDocumentLocator(CkuvXmlLocator *locator) override;

    // Public so that whoever ran the parse can fetch the message and position afterwards. With no
    // error recorded they keep their initial values, an empty message and zeros.
    CkuvString errorMsg;
    int errorLine = 0;
    int errorColumn = 0;

private:
    void place(CkuvDomNodePrivate *n);
    CkuvDomDocumentPrivate *doc;
    // The current place in the tree, under which the next node goes. It has no initializer, so the
    // constructor must set it before the first event.
    CkuvDomNodePrivate *node;
    CkuvString entityName;
    bool cdata = false;
    bool nsProcessing;
    // Null until the reader hands one over through setDocumentLocator(), so test it before asking
    // for a position.
    CkuvXmlLocator *locator = nullptr;
};

} // namespace Zarvik
