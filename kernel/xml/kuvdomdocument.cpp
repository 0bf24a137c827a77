// DOM documents: the implementation record and its policy, node creation
// with its repair rules, import, the declaration and character-data nodes,
// and building a tree from XML text through the reader.

#include "kernel/file/kuvbuffer.h"
#include "kernel/xml/kuvdom_p.h"
#include "kernel/xml/kuvxmlutils.h"

#include <cstdio>

namespace Zarvik {

// Builds and fills DOM documents. Creation calls on a document handle go to its shared private
// record, which runs names and text through the repair rules under one program-wide policy and
// returns a null node when they refuse. Parsing resets the record, then lets a handler turn reader
// events into nodes, using the same creation calls for tree nodes and adding declarations to the
// doctype. New nodes come back with their creation count already given up, so a handle or a parent
// must take them. The doctype also indexes its entity and notation children by name.
void kuv_split_namespace(CkuvString &prefix, CkuvString &name, const CkuvString &qName, bool hasURI);

// One setting serves all documents. The repair rules read it when a node is created, so changing
// it does not touch nodes that already exist. The starting value passes data through as given.
CkuvDomImplementation::InvalidDataPolicy CkuvDomImplementationPrivate::invalidDataPolicy =
    CkuvDomImplementation::InvalidDataAccept;

static CkuvDomImplementation::InvalidDataPolicy policy()
{
    return CkuvDomImplementationPrivate::invalidDataPolicy;
}

// ---------------------------------------------------------------- repair rules

static CkuvString fixedXmlName(const CkuvString &name, bool *ok, bool namespaces)
{
    // Returns the usable form of a name and reports through ok whether there is one. With
    // namespaces set, the filter runs on the local part and the prefix is put back in front at the
    // end; otherwise the whole string, colons included, is treated as the local part.
    CkuvString prefix, local;
    if (namespaces)
        kuv_split_namespace(prefix, local, name, true);
    else
        local = name;
    // An empty local part fails under every policy, even the accepting one, because a node cannot
    // go without a name.
    if (local.isEmpty()) {
        *ok = false;
        return CkuvString();
    }
    if (policy() == CkuvDomImplementation::InvalidDataAccept) {
        *ok = true;
        return name;
    }
    CkuvString result;
    bool firstChar = true;
    // firstChar stays true until a character is kept, so the stricter start rule applies to the
    // first kept character and not just to position 0. When dropping, "1a b" loses the 1, which
    // cannot start a name, keeps a, loses the space and keeps b, giving "ab".
    for (int i = 0; i < local.size(); ++i) {
        CkuvChar c = local.at(i);
        bool take = firstChar ? (c.unicode() == '_' || c.unicode() == ':' || CkuvXmlUtils::isLetter(c))
                              : CkuvXmlUtils::isNameChar(c);
        if (take) {
            result.append(c);
            firstChar = false;
        } else if (policy() == CkuvDomImplementation::InvalidDataReturnNull) {
            *ok = false;
            return CkuvString();
        }
    }
    // Dropping can use up the whole name: in "123" no digit may start a name, so nothing is kept
    // and the call fails instead of giving an empty name.
    if (result.isEmpty()) {
        *ok = false;
        return CkuvString();
    }
    *ok = true;
    if (!prefix.isEmpty())
        return prefix + CkuvString(":") + result;
    return result;
}

// Characters XML cannot hold are dropped or refused; a well-formed surrogate
// pair (a character outside the basic plane) is kept.
static CkuvString fixedCharData(const CkuvString &data, bool *ok)
{
    // The accepting policy returns the text before any scan, so the loop below only has to tell
    // dropping from refusing.
    if (policy() == CkuvDomImplementation::InvalidDataAccept) {
        *ok = true;
        return data;
    }
    CkuvString result;
    for (int i = 0; i < data.size(); ++i) {
        CkuvChar c = data.at(i);
        kuint16 u = c.unicode();
        // Both halves are checked before either is kept, and i + 1 is tested against the size
        // first, so a high surrogate at the very end falls through to the single-character test.
        // For example D83D followed by DE00 is kept as two units, and the extra ++i stops DE00
        // from being judged alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < data.size() && data.at(i + 1).unicode() >= 0xDC00
            && data.at(i + 1).unicode() <= 0xDFFF) {
            result.append(c);
            result.append(data.at(i + 1));
            ++i;
            continue;
        }
        if (CkuvXmlUtils::isChar(c)) {
            result.append(c);
        } else if (policy() == CkuvDomImplementation::InvalidDataReturnNull) {
            *ok = false;
            return CkuvString();
        }
    }
    *ok = true;
    // Text that was empty, or lost all its characters, comes back as an empty string and not a
    // null one, so success never yields a null string on this path.
    return result.isNull() ? CkuvString("") : result;
}

// Removes a forbidden sequence until none is left, or refuses at the first one found. Each removal
// shortens the string, so the loop ends.
static CkuvString fixedSequence(const CkuvString &data, const char *sequence, bool *ok)
{
    CkuvString result = data;
    const CkuvString seq(sequence);
    for (;;) {
        // The search restarts at the beginning because a removal can join the text on both sides
        // into a new match. With "]]>" as the sequence, "]]]>]>" has a match at 1; removing it
        // leaves "]]>", which the next turn finds at 0 and removes as well.
        int at = result.indexOf(seq);
        if (at < 0)
            break;
        if (policy() == CkuvDomImplementation::InvalidDataReturnNull) {
            *ok = false;
            return CkuvString();
        }
        result.remove(at, seq.size());
    }
    *ok = true;
    return result;
}

// Combines both text rules for nodes whose content must not hold their own closing mark: "--" for
// comments, "]]>" for CDATA sections and "?>" for processing instructions.
static CkuvString fixedData(const CkuvString &data, const char *sequence, bool *ok)
{
    if (policy() == CkuvDomImplementation::InvalidDataAccept) {
        *ok = true;
        return data;
    }
    // Characters are filtered before the sequence is searched for, since dropping one can bring
    // the parts of a sequence together: two hyphens with a forbidden character between them become
    // "--" only after this step.
    CkuvString fixed = fixedCharData(data, ok);
    if (!*ok)
        return CkuvString();
    return fixedSequence(fixed, sequence, ok);
}

// ---------------------------------------------------------------- implementation

CkuvDomImplementation::CkuvDomImplementation() : impl(nullptr) {}
// Adds its own count to the record, so the document that passes in its record keeps the count it
// already holds.
CkuvDomImplementation::CkuvDomImplementation(CkuvDomImplementationPrivate *p) : impl(p)
{
    kuvDomRetain(impl);
}
CkuvDomImplementation::CkuvDomImplementation(const CkuvDomImplementation &other) : impl(other.impl)
{
    // The source may be a default-constructed object, so the retain call has to cope with a null
    // record.
    kuvDomRetain(impl);
}
CkuvDomImplementation &CkuvDomImplementation::operator=(const CkuvDomImplementation &other)
{
    kuvDomAssign(impl, other.impl);
    return *this;
}
CkuvDomImplementation::~CkuvDomImplementation()
{
    kuvDomDrop(impl);
}

// The comparison is exact and case-sensitive: "XML" with an empty version or "1.0" is supported,
// and anything else is not.
bool CkuvDomImplementation::hasFeature(const CkuvString &feature, const CkuvString &version) const
{
    return feature == CkuvLatin1String("XML") && (version.isEmpty() || version == CkuvLatin1String("1.0"));
}

CkuvDomImplementation::InvalidDataPolicy CkuvDomImplementation::invalidDataPolicy()
{
    return CkuvDomImplementationPrivate::invalidDataPolicy;
}

void CkuvDomImplementation::setInvalidDataPolicy(InvalidDataPolicy p)
{
    CkuvDomImplementationPrivate::invalidDataPolicy = p;
}

// Makes a doctype that belongs to no document yet; a document built from it later becomes its
// parent. A name or identifier the policy refuses gives a null handle.
CkuvDomDocumentType CkuvDomImplementation::createDocumentType(const CkuvString &qName, const CkuvString &publicId,
                                                              const CkuvString &systemId)
{
    bool ok = false;
    CkuvString fixedName = fixedXmlName(qName, &ok, true);
    if (!ok)
        return CkuvDomDocumentType();
    CkuvString pub = publicId;
    CkuvString sys = systemId;
    if (policy() != InvalidDataAccept) {
        // The public identifier has a restricted character set of its own. When repairing, a bad
        // one is discarded whole instead of being filtered.
        if (!CkuvXmlUtils::isPublicID(pub)) {
            if (policy() == InvalidDataReturnNull)
                return CkuvDomDocumentType();
            pub = CkuvString();
        }
        for (CkuvString *id : {&pub, &sys}) {
            // An XML literal is wrapped in either single or double quotes, so an identifier
            // holding both kinds cannot be written out. Removing the single quotes leaves one that
            // fits between single quotes: a'b"c becomes ab"c.
            if (id->contains(CkuvChar('\'')) && id->contains(CkuvChar('"'))) {
                if (policy() == InvalidDataReturnNull)
                    return CkuvDomDocumentType();
                id->remove(CkuvChar('\''));
            }
        }
    }
    CkuvDomDocumentTypePrivate *dt = new CkuvDomDocumentTypePrivate(nullptr, nullptr);
    dt->name = fixedName;
    // Without a system identifier neither value is stored, because XML does not allow a doctype to
    // give a public identifier alone.
    if (!systemId.isNull()) {
        dt->publicId = pub;
        dt->systemId = sys;
    }
    // The object starts with a count of one that nobody owns. It is given up here so that the
    // returned handle holds the only one; deref lowers the count without deleting.
    dt->deref();
    return CkuvDomDocumentType(dt);
}

CkuvDomDocument CkuvDomImplementation::createDocument(const CkuvString &nsURI, const CkuvString &qName,
                                                      const CkuvDomDocumentType &doctype)
{
    CkuvDomDocument doc(doctype);
    CkuvDomElement root = doc.createElementNS(nsURI, qName);
    // The root is created by the new document and so obeys the name rules. If its name is refused
    // the whole result is a null document, and the local one goes away, letting go of the doctype
    // it had taken.
    if (root.isNull())
        return CkuvDomDocument();
    doc.appendChild(root);
    return doc;
}

// ---------------------------------------------------------------- character data and declarations

CkuvDomCharacterDataPrivate::CkuvDomCharacterDataPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                                         const CkuvString &data)
    : CkuvDomNodePrivate(doc, parent)
{
    // Derived constructors run after this one and replace the name, so a CDATA section is named
    // "#character-data", then "#text" and finally "#cdata-section".
    value = data;
    name = CkuvString("#character-data");
}

CkuvDomTextPrivate::CkuvDomTextPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                       const CkuvString &data)
    : CkuvDomCharacterDataPrivate(doc, parent, data)
{
    name = CkuvString("#text");
}

CkuvDomCDATASectionPrivate::CkuvDomCDATASectionPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                                       const CkuvString &data)
    : CkuvDomTextPrivate(doc, parent, data)
{
    name = CkuvString("#cdata-section");
}

CkuvDomCommentPrivate::CkuvDomCommentPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                             const CkuvString &data)
    : CkuvDomCharacterDataPrivate(doc, parent, data)
{
    name = CkuvString("#comment");
}

CkuvDomEntityReferencePrivate::CkuvDomEntityReferencePrivate(CkuvDomDocumentPrivate *doc,
                                                             CkuvDomNodePrivate *parent, const CkuvString &n)
    : CkuvDomNodePrivate(doc, parent)
{
    name = n;
}

CkuvDomEntityPrivate::CkuvDomEntityPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                           const CkuvString &n, const CkuvString &pub, const CkuvString &sys,
                                           const CkuvString &notation)
    : CkuvDomNodePrivate(doc, parent), m_sys(sys), m_pub(pub), m_notationName(notation)
{
    name = n;
}

// The base copy knows nothing of the identifiers and the notation name, so each class with fields
// of its own has to carry them over in its copy constructor.
CkuvDomEntityPrivate::CkuvDomEntityPrivate(CkuvDomEntityPrivate *n, bool deep)
    : CkuvDomNodePrivate(n, deep), m_sys(n->m_sys), m_pub(n->m_pub), m_notationName(n->m_notationName)
{
}

CkuvDomNotationPrivate::CkuvDomNotationPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                               const CkuvString &n, const CkuvString &pub, const CkuvString &sys)
    : CkuvDomNodePrivate(doc, parent), m_sys(sys), m_pub(pub)
{
    name = n;
}

CkuvDomNotationPrivate::CkuvDomNotationPrivate(CkuvDomNotationPrivate *n, bool deep)
    : CkuvDomNodePrivate(n, deep), m_sys(n->m_sys), m_pub(n->m_pub)
{
}

CkuvDomProcessingInstructionPrivate::CkuvDomProcessingInstructionPrivate(CkuvDomDocumentPrivate *doc,
                                                                         CkuvDomNodePrivate *parent,
                                                                         const CkuvString &target,
                                                                         const CkuvString &data)
    : CkuvDomNodePrivate(doc, parent)
{
    name = target;
    value = data;
}

CkuvDomDocumentFragmentPrivate::CkuvDomDocumentFragmentPrivate(CkuvDomDocumentPrivate *doc,
                                                               CkuvDomNodePrivate *parent)
    : CkuvDomNodePrivate(doc, parent)
{
    name = CkuvString("#document-fragment");
}

// Each class needs its own cloneNode so that a copy made through a base pointer has the full
// derived type. The clone is returned with its creation count given up: whoever calls it must take
// a count or place it in a tree.
#define KUV_DOM_CLONE(Class)                                  \
    CkuvDomNodePrivate *Class::cloneNode(bool deep)           \
    {                                                         \
        CkuvDomNodePrivate *p = new Class(this, deep);        \
        p->deref();                                           \
        return p;                                             \
    }
KUV_DOM_CLONE(CkuvDomCharacterDataPrivate)
KUV_DOM_CLONE(CkuvDomTextPrivate)
KUV_DOM_CLONE(CkuvDomCDATASectionPrivate)
KUV_DOM_CLONE(CkuvDomCommentPrivate)
KUV_DOM_CLONE(CkuvDomEntityReferencePrivate)
KUV_DOM_CLONE(CkuvDomEntityPrivate)
KUV_DOM_CLONE(CkuvDomNotationPrivate)
KUV_DOM_CLONE(CkuvDomProcessingInstructionPrivate)
KUV_DOM_CLONE(CkuvDomDocumentFragmentPrivate)
KUV_DOM_CLONE(CkuvDomDocumentTypePrivate)
KUV_DOM_CLONE(CkuvDomDocumentPrivate)
#undef KUV_DOM_CLONE

// ---------------------------------------------------------------- document type

static CkuvDomNamedNodeMapPrivate *indexMap(CkuvDomNodePrivate *parent)
{
    // Shared by both doctype constructors, so that the entity map and the notation map are always
    // set up the same way with the doctype as parent.
    CkuvDomNamedNodeMapPrivate *m = new CkuvDomNamedNodeMapPrivate(parent);
    m->appendToParent = true;
    return m;
}

CkuvDomDocumentTypePrivate::CkuvDomDocumentTypePrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent)
    : CkuvDomNodePrivate(doc, parent), entities(indexMap(this)), notations(indexMap(this))
{
}

CkuvDomDocumentTypePrivate::CkuvDomDocumentTypePrivate(CkuvDomDocumentTypePrivate *n, bool deep)
    : CkuvDomNodePrivate(n, deep), entities(indexMap(this)), notations(indexMap(this))
{
    // The base constructor has copied the children but the two maps start empty, so they are
    // rebuilt from the copies. Copying the source's maps instead would leave this doctype pointing
    // at the other one's nodes.
    for (CkuvDomNodePrivate *p = first; p; p = p->next)
        index(p);
}

CkuvDomDocumentTypePrivate::~CkuvDomDocumentTypePrivate()
{
    // A map can outlive the doctype when a handle still holds a count on it. It is emptied and cut
    // off from its parent first, so such a handle sees an empty map and not pointers to a dead
    // doctype; the map itself is deleted only if this was the last count.
    for (CkuvDomNamedNodeMapPrivate *m : {entities, notations}) {
        m->map.clear();
        m->parent = nullptr;
        if (m->refCount.fetch_sub(1) == 1)
            delete m;
    }
}

// Keeps the maps in step with the child list. The methods below that change the children must call
// this or its counterpart; nodes that are neither entities nor notations are ignored.
void CkuvDomDocumentTypePrivate::index(CkuvDomNodePrivate *n)
{
    if (n->isEntity())
        entities->add(n);
    else if (n->isNotation())
        notations->add(n);
}

void CkuvDomDocumentTypePrivate::unindex(CkuvDomNodePrivate *n)
{
    // Removal goes by name and not by node, which is why the order of calls matters in
    // replaceChild.
    if (n->isEntity())
        entities->removeKey(n->name);
    else if (n->isNotation())
        notations->removeKey(n->name);
}

CkuvDomNodePrivate *CkuvDomDocumentTypePrivate::insertBefore(CkuvDomNodePrivate *newChild,
                                                             CkuvDomNodePrivate *refChild)
{
    CkuvDomNodePrivate *p = CkuvDomNodePrivate::insertBefore(newChild, refChild);
    // The base call returns null when it refuses the insertion, so only a node that really went in
    // is indexed. A fragment is not itself a child afterwards and is left out.
    if (p && p == newChild && !p->isDocumentFragment())
        index(p);
    return p;
}

CkuvDomNodePrivate *CkuvDomDocumentTypePrivate::insertAfter(CkuvDomNodePrivate *newChild,
                                                            CkuvDomNodePrivate *refChild)
{
    CkuvDomNodePrivate *p = CkuvDomNodePrivate::insertAfter(newChild, refChild);
    if (p && p == newChild && !p->isDocumentFragment())
        index(p);
    return p;
}

CkuvDomNodePrivate *CkuvDomDocumentTypePrivate::appendChild(CkuvDomNodePrivate *newChild)
{
    // Goes through this class's insertAfter, with a null reference child meaning the end of the
    // list, so that appended declarations are indexed too.
    return insertAfter(newChild, nullptr);
}

CkuvDomNodePrivate *CkuvDomDocumentTypePrivate::removeChild(CkuvDomNodePrivate *oldChild)
{
    CkuvDomNodePrivate *p = CkuvDomNodePrivate::removeChild(oldChild);
    // Indexed entries are dropped only once the base class has really removed the child; a refused
    // removal leaves the maps alone.
    if (p)
        unindex(p);
    return p;
}

CkuvDomNodePrivate *CkuvDomDocumentTypePrivate::replaceChild(CkuvDomNodePrivate *newChild,
                                                             CkuvDomNodePrivate *oldChild)
{
    CkuvDomNodePrivate *p = CkuvDomNodePrivate::replaceChild(newChild, oldChild);
    if (p && p == oldChild) {
        // The old child must leave the index before the new one enters it. If both are called x,
        // the reverse order would remove the key x just after the new node was stored under it.
        unindex(oldChild);
        index(newChild);
    }
    return p;
}

// ---------------------------------------------------------------- document private

CkuvDomDocumentPrivate::CkuvDomDocumentPrivate()
    : CkuvDomNodePrivate(nullptr, nullptr), impl(new CkuvDomImplementationPrivate), type(nullptr)
{
    documentNode = true;
    name = CkuvString("#document");
    // The doctype's creation count becomes the document's own count on it, so no ref() is needed
    // here. Every constructor leaves type set, which lets the parse handler use it without a
    // check.
    type = new CkuvDomDocumentTypePrivate(this, this);
}

CkuvDomDocumentPrivate::CkuvDomDocumentPrivate(const CkuvString &aname) : CkuvDomDocumentPrivate()
{
    type->name = aname;
}

CkuvDomDocumentPrivate::CkuvDomDocumentPrivate(CkuvDomDocumentTypePrivate *dt)
    : CkuvDomNodePrivate(nullptr, nullptr), impl(new CkuvDomImplementationPrivate), type(dt)
{
    documentNode = true;
    name = CkuvString("#document");
    if (type) {
        // A doctype passed in belongs to someone else, so the document adds a count. It becomes
        // the parent only if there is none yet: a doctype already in another document is shared
        // and keeps its first parent.
        type->ref();
        if (!type->hasParent)
            type->setParent(this);
    } else {
        type = new CkuvDomDocumentTypePrivate(this, this);
    }
}

CkuvDomDocumentPrivate::CkuvDomDocumentPrivate(CkuvDomDocumentPrivate *n, bool deep)
    : CkuvDomNodePrivate(n, deep), impl(new CkuvDomImplementationPrivate), type(nullptr)
{
    documentNode = true;
    // The doctype is copied deeply even for a shallow document copy, so that declarations are not
    // shared between the two. The source must still have its doctype, which is not so between
    // clear() and reset().
    type = static_cast<CkuvDomDocumentTypePrivate *>(n->type->cloneNode(true));
    // A clone arrives with its creation count given up, so the document has to take one, unlike
    // with a doctype it makes itself.
    type->ref();
    type->setParent(this);
}

// Gives up the document's count on its doctype. Only a doctype whose parent is this document is
// detached; one shared from another document keeps its link there.
static void releaseType(CkuvDomDocumentTypePrivate *type, CkuvDomNodePrivate *doc)
{
    if (!type)
        return;
    if (type->parent() == doc) {
        // Still held by a handle: it must not point at the document any more.
        type->hasParent = false;
        type->ownerNode = nullptr;
    }
    CkuvDomNodePrivate::release(type);
}

CkuvDomDocumentPrivate::~CkuvDomDocumentPrivate()
{
    dying = true;
    if (impl && impl->refCount.fetch_sub(1) == 1)
        delete impl;
    releaseType(type, this);
}

void CkuvDomDocumentPrivate::clear()
{
    if (impl && impl->refCount.fetch_sub(1) == 1)
        delete impl;
    // The pointers are set to null as they are released, so a destructor that follows does not
    // give up the same counts again.
    impl = nullptr;
    releaseType(type, this);
    type = nullptr;
    CkuvDomNodePrivate::clear();
}

void CkuvDomDocumentPrivate::reset()
{
    // The implementation record and the doctype are made anew because clear() leaves both null,
    // while the rest of the class relies on having them. Handles to the old doctype keep that old
    // object.
    clear();
    impl = new CkuvDomImplementationPrivate;
    type = new CkuvDomDocumentTypePrivate(this, this);
}

// Gives up the creation count of a new node, so that the first handle or parent to take it becomes
// its only owner. The pointer must not be null, and a result that nobody takes is never freed.
template <typename T>
static T *floating(T *p)
{
    p->deref();
    return p;
}

// The name is treated as a single piece, with no prefix split off, so "a:b" stays one tag name. A
// refused name gives null, as in the other creation methods here.
CkuvDomElementPrivate *CkuvDomDocumentPrivate::createElement(const CkuvString &tagName)
{
    bool ok;
    CkuvString fixed = fixedXmlName(tagName, &ok, false);
    return ok ? floating(new CkuvDomElementPrivate(this, nullptr, fixed)) : nullptr;
}

CkuvDomElementPrivate *CkuvDomDocumentPrivate::createElementNS(const CkuvString &nsURI, const CkuvString &qName)
{
    bool ok;
    CkuvString fixed = fixedXmlName(qName, &ok, true);
    return ok ? floating(new CkuvDomElementPrivate(this, nullptr, nsURI, fixed)) : nullptr;
}

CkuvDomTextPrivate *CkuvDomDocumentPrivate::createTextNode(const CkuvString &data)
{
    bool ok;
    // Text needs only the character rule, not a forbidden sequence, since it has no closing mark
    // of its own that the content could imitate.
    CkuvString fixed = fixedCharData(data, &ok);
    return ok ? floating(new CkuvDomTextPrivate(this, nullptr, fixed)) : nullptr;
}

CkuvDomCommentPrivate *CkuvDomDocumentPrivate::createComment(const CkuvString &data)
{
    bool ok;
    CkuvString fixed = fixedData(data, "--", &ok);
    return ok ? floating(new CkuvDomCommentPrivate(this, nullptr, fixed)) : nullptr;
}

CkuvDomCDATASectionPrivate *CkuvDomDocumentPrivate::createCDATASection(const CkuvString &data)
{
    bool ok;
    CkuvString fixed = fixedData(data, "]]>", &ok);
    return ok ? floating(new CkuvDomCDATASectionPrivate(this, nullptr, fixed)) : nullptr;
}

CkuvDomProcessingInstructionPrivate *CkuvDomDocumentPrivate::createProcessingInstruction(const CkuvString &target,
                                                                                         const CkuvString &data)
{
    bool ok;
    // Data and target must both pass, and ok is reused, so each result is tested before the next
    // call overwrites it. The node is built only after both checks and there is nothing to release
    // on refusal.
    CkuvString fixedDataText = fixedData(data, "?>", &ok);
    if (!ok)
        return nullptr;
    CkuvString fixedTarget = fixedXmlName(target, &ok, false);
    if (!ok)
        return nullptr;
    return floating(new CkuvDomProcessingInstructionPrivate(this, nullptr, fixedTarget, fixedDataText));
}

CkuvDomAttrPrivate *CkuvDomDocumentPrivate::createAttribute(const CkuvString &aname)
{
    bool ok;
    CkuvString fixed = fixedXmlName(aname, &ok, false);
    return ok ? floating(new CkuvDomAttrPrivate(this, nullptr, fixed)) : nullptr;
}

CkuvDomAttrPrivate *CkuvDomDocumentPrivate::createAttributeNS(const CkuvString &nsURI, const CkuvString &qName)
{
    bool ok;
    CkuvString fixed = fixedXmlName(qName, &ok, true);
    return ok ? floating(new CkuvDomAttrPrivate(this, nullptr, nsURI, fixed)) : nullptr;
}

CkuvDomEntityReferencePrivate *CkuvDomDocumentPrivate::createEntityReference(const CkuvString &aname)
{
    bool ok;
    CkuvString fixed = fixedXmlName(aname, &ok, false);
    return ok ? floating(new CkuvDomEntityReferencePrivate(this, nullptr, fixed)) : nullptr;
}

// Copies a node from any document so that this one owns the copy. The copy has no parent and its
// creation count is given up, so the caller must take it; the source is left as it was.
CkuvDomNodePrivate *CkuvDomDocumentPrivate::importNode(const CkuvDomNodePrivate *importedNode, bool deep)
{
    // The copy constructors take a non-const source, which is the only reason for the cast.
    CkuvDomNodePrivate *node = const_cast<CkuvDomNodePrivate *>(importedNode);
    CkuvDomNodePrivate *copy = nullptr;
    switch (node->nodeType()) {
    case CkuvDomNode::ElementNode:
        copy = new CkuvDomElementPrivate(static_cast<CkuvDomElementPrivate *>(node), deep);
        break;
    case CkuvDomNode::AttributeNode:
        // An attribute's value lives in its child nodes, so it is copied deeply whatever the
        // caller asked for; a shallow copy would lose the value.
        copy = new CkuvDomAttrPrivate(static_cast<CkuvDomAttrPrivate *>(node), true);
        break;
    case CkuvDomNode::TextNode:
        copy = new CkuvDomTextPrivate(static_cast<CkuvDomTextPrivate *>(node), deep);
        break;
    case CkuvDomNode::CDATASectionNode:
        copy = new CkuvDomCDATASectionPrivate(static_cast<CkuvDomCDATASectionPrivate *>(node), deep);
        break;
    case CkuvDomNode::EntityReferenceNode:
        // The children of an entity reference are the expansion made by the source document, whose
        // entities may differ here, so only the reference itself is copied.
        copy = new CkuvDomEntityReferencePrivate(node, false);
        break;
    case CkuvDomNode::EntityNode:
        copy = new CkuvDomEntityPrivate(static_cast<CkuvDomEntityPrivate *>(node), deep);
        break;
    case CkuvDomNode::ProcessingInstructionNode:
        copy = new CkuvDomProcessingInstructionPrivate(node, deep);
        break;
    case CkuvDomNode::CommentNode:
        copy = new CkuvDomCommentPrivate(static_cast<CkuvDomCommentPrivate *>(node), deep);
        break;
    case CkuvDomNode::DocumentFragmentNode:
        copy = new CkuvDomDocumentFragmentPrivate(node, deep);
        break;
    case CkuvDomNode::NotationNode:
        copy = new CkuvDomNotationPrivate(static_cast<CkuvDomNotationPrivate *>(node), deep);
        break;
    // Documents and doctypes end up here, since DOM does not allow either to be imported.
    default:
        return nullptr;
    }
    // The copy must be tied to this document before it is handed out, or it would go on naming the
    // source document as its owner.
    copy->setOwnerDocument(this);
    copy->deref();
    return copy;
}

// ---------------------------------------------------------------- tree builder

CkuvDomHandler::CkuvDomHandler(CkuvDomDocumentPrivate *d, bool namespaceProcessing)
    : doc(d), node(d), nsProcessing(namespaceProcessing)
{
}

CkuvDomHandler::~CkuvDomHandler() = default;

void CkuvDomHandler::setDocumentLocator(CkuvXmlLocator *l)
{
    locator = l;
}

void CkuvDomHandler::place(CkuvDomNodePrivate *n)
{
    // Records the position the reader has reached when the event arrives. Without a locator the
    // node keeps its initial position.
    if (locator) {
        n->lineNumber = locator->lineNumber();
        n->columnNumber = locator->columnNumber();
    }
    // node is the innermost open element, or the document itself outside the root. Appending gives
    // the floating new node its first owner.
    node->appendChild(n);
}

bool CkuvDomHandler::endDocument()
{
    // Start and end tags must have balanced: any element still open leaves node below the
    // document, and the parse is refused.
    return node == doc;
}

bool CkuvDomHandler::startElement(const CkuvString &nsURI, const CkuvString &, const CkuvString &qName,
                                  const CkuvXmlAttributes &atts)
{
    // Uses the same mode for the element and its attributes: either URI plus qualified name, or
    // the plain qualified name alone.
    CkuvDomElementPrivate *n = nsProcessing ? doc->createElementNS(nsURI, qName) : doc->createElement(qName);
    // The policy may refuse a name the reader accepted: refuse the event.
    if (!n)
        return false;
    place(n);
    // From here on, events land inside the new element until endElement moves back up to its
    // parent.
    node = n;
    for (int i = 0; i < atts.length(); ++i) {
        if (nsProcessing)
            n->setAttributeNS(atts.uri(i), atts.qName(i), atts.value(i));
        else
            n->setAttribute(atts.qName(i), atts.value(i));
    }
    return true;
}

bool CkuvDomHandler::endElement(const CkuvString &, const CkuvString &, const CkuvString &)
{
    // An end tag with no open element to close is refused, so node can never climb above the
    // document.
    if (node == doc || !node->parent())
        return false;
    node = node->parent();
    return true;
}

bool CkuvDomHandler::characters(const CkuvString &ch)
{
    // Text directly under the document is refused. Comments and processing instructions have no
    // such test and may stand outside the root element.
    if (node == doc)
        return false;
    CkuvDomNodePrivate *n;
    // The CDATA test comes first, so text in a CDATA section becomes a CDATA node even while an
    // entity is being reported.
    if (cdata) {
        n = doc->createCDATASection(ch);
    } else if (!entityName.isEmpty()) {
        // Text that comes from an entity is split in two: the doctype gets an entity holding the
        // text, and the tree gets only a reference to it. If x stands for hi, the element with &x;
        // receives a reference named x and the doctype an entity x with the value hi.
        CkuvDomEntityPrivate *e =
            new CkuvDomEntityPrivate(doc, nullptr, entityName, CkuvString(), CkuvString(), CkuvString());
        e->value = ch;
        doc->type->appendChild(e);
        // This entity was made directly and not through a creation method, so its creation count
        // is given up here, after the doctype has taken it.
        e->deref();
        n = doc->createEntityReference(entityName);
    } else {
        n = doc->createTextNode(ch);
    }
    if (!n)
        return false;
    place(n);
    return true;
}

bool CkuvDomHandler::processingInstruction(const CkuvString &target, const CkuvString &data)
{
    CkuvDomNodePrivate *n = doc->createProcessingInstruction(target, data);
    if (!n)
        return false;
    place(n);
    return true;
}

bool CkuvDomHandler::skippedEntity(const CkuvString &name)
{
    // Skipped entities outside element content leave no node in the tree; returning true lets the
    // reader carry on.
    if (!kuv_xml_skipped_entity_in_content)
        return true;
    CkuvDomNodePrivate *n = doc->createEntityReference(name);
    if (!n)
        return false;
    place(n);
    return true;
}

bool CkuvDomHandler::fatalError(const CkuvXmlParseException &exception)
{
    // The position is kept here because the reader hands it over only during this call; setContent
    // copies it to the caller after a failed parse. The base class decides the return value.
    errorMsg = exception.message();
    errorLine = exception.lineNumber();
    errorColumn = exception.columnNumber();
    return CkuvXmlDefaultHandler::fatalError(exception);
}

bool CkuvDomHandler::startCDATA()
{
    cdata = true;
    return true;
}

bool CkuvDomHandler::endCDATA()
{
    cdata = false;
    return true;
}

bool CkuvDomHandler::startEntity(const CkuvString &name)
{
    // characters() takes a non-empty name as the sign that text comes from an entity, so endEntity
    // must clear it or all later text would be turned into references.
    entityName = name;
    return true;
}

bool CkuvDomHandler::endEntity(const CkuvString &)
{
    entityName.clear();
    return true;
}

bool CkuvDomHandler::startDTD(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId)
{
    // The names are written straight into the doctype that reset() made, so a handle taken on it
    // during the parse stays valid.
    doc->type->name = name;
    doc->type->publicId = publicId;
    doc->type->systemId = systemId;
    return true;
}

bool CkuvDomHandler::comment(const CkuvString &ch)
{
    CkuvDomNodePrivate *n = doc->createComment(ch);
    if (!n)
        return false;
    place(n);
    return true;
}

bool CkuvDomHandler::unparsedEntityDecl(const CkuvString &name, const CkuvString &publicId,
                                        const CkuvString &systemId, const CkuvString &notationName)
{
    // Appending through the doctype also puts the entity into its index. The doctype then holds
    // the node, and the creation count is given up.
    CkuvDomEntityPrivate *e = new CkuvDomEntityPrivate(doc, nullptr, name, publicId, systemId, notationName);
    doc->type->appendChild(e);
    e->deref();
    return true;
}

bool CkuvDomHandler::externalEntityDecl(const CkuvString &name, const CkuvString &publicId,
                                        const CkuvString &systemId)
{
    // A parsed external entity has no notation, and the null notation name is what sets it apart
    // from an unparsed one.
    return unparsedEntityDecl(name, publicId, systemId, CkuvString());
}

bool CkuvDomHandler::notationDecl(const CkuvString &name, const CkuvString &publicId, const CkuvString &systemId)
{
    CkuvDomNotationPrivate *n = new CkuvDomNotationPrivate(doc, nullptr, name, publicId, systemId);
    doc->type->appendChild(n);
    n->deref();
    return true;
}

bool CkuvDomDocumentPrivate::setContent(CkuvXmlInputSource *source, bool namespaceProcessing, CkuvString *errorMsg,
                                        int *errorLine, int *errorColumn)
{
    CkuvXmlSimpleReader reader;
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), namespaceProcessing);
    // The two namespace features are set as opposites because the overload called below works out
    // its mode from both: true gives namespaces on and prefixes off, hence namespace processing,
    // and false gives the reverse.
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacePrefixesFeature), !namespaceProcessing);
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::ReportWhitespaceOnlyCharDataFeature), false);
    return setContent(source, &reader, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocumentPrivate::setContent(CkuvXmlInputSource *source, CkuvXmlReader *reader, CkuvString *errorMsg,
                                        int *errorLine, int *errorColumn)
{
    // The old contents go before parsing starts, so a failed parse does not bring them back; what
    // was built up to the error stays in the document.
    reset();
    // Namespace processing needs namespaces on and prefixes off. A caller's reader with both
    // features on therefore gets plain qualified names.
    const bool nsProcessing = reader->feature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature))
                              && !reader->feature(CkuvString(CkuvXmlSimpleReader::NamespacePrefixesFeature));
    CkuvDomHandler handler(this, nsProcessing);
    // One handler object takes all five roles, so the open element, the CDATA state and the entity
    // name are shared between content, lexical and declaration events.
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->setLexicalHandler(&handler);
    reader->setDeclHandler(&handler);
    reader->setDTDHandler(&handler);
    const bool ok = reader->parse(source);
    // The handler dies here; the caller's reader must not keep it.
    reader->setContentHandler(nullptr);
    reader->setErrorHandler(nullptr);
    reader->setLexicalHandler(nullptr);
    reader->setDeclHandler(nullptr);
    reader->setDTDHandler(nullptr);
    // The caller's error variables are written only on failure and each may be null; after a
    // success they keep what they held before.
    if (!ok) {
        if (errorMsg)
            *errorMsg = handler.errorMsg;
        if (errorLine)
            *errorLine = handler.errorLine;
        if (errorColumn)
            *errorColumn = handler.errorColumn;
    }
    return ok;
}

// ---------------------------------------------------------------- handles

CkuvDomDocument::CkuvDomDocument(const CkuvString &name) : CkuvDomNode()
{
    // The new record's creation count becomes this handle's own count, so nothing is added or
    // given up.
    impl = new CkuvDomDocumentPrivate(name);
}

CkuvDomDocument::CkuvDomDocument(const CkuvDomDocumentType &doctype) : CkuvDomNode()
{
    impl = new CkuvDomDocumentPrivate(static_cast<CkuvDomDocumentTypePrivate *>(doctype.privateNode()));
}

CkuvDomDocumentPrivate *CkuvDomDocument::documentPrivate()
{
    // A null document handle gets its record on the first call that needs one. Only this handle
    // gains it: copies made while it was null stay null.
    if (!impl)
        impl = new CkuvDomDocumentPrivate();
    return static_cast<CkuvDomDocumentPrivate *>(impl);
}

CkuvDomElement CkuvDomDocument::createElement(const CkuvString &tagName)
{
    return CkuvDomElement(documentPrivate()->createElement(tagName));
}

CkuvDomDocumentFragment CkuvDomDocument::createDocumentFragment()
{
    // A fragment has a fixed name and no data, so no repair rule applies and, unlike the other
    // creation calls, this one cannot be refused.
    return CkuvDomDocumentFragment(floating(new CkuvDomDocumentFragmentPrivate(documentPrivate(), nullptr)));
}

CkuvDomText CkuvDomDocument::createTextNode(const CkuvString &data)
{
    return CkuvDomText(documentPrivate()->createTextNode(data));
}

CkuvDomComment CkuvDomDocument::createComment(const CkuvString &data)
{
    return CkuvDomComment(documentPrivate()->createComment(data));
}

CkuvDomCDATASection CkuvDomDocument::createCDATASection(const CkuvString &data)
{
    return CkuvDomCDATASection(documentPrivate()->createCDATASection(data));
}

CkuvDomProcessingInstruction CkuvDomDocument::createProcessingInstruction(const CkuvString &target,
                                                                          const CkuvString &data)
{
    return CkuvDomProcessingInstruction(documentPrivate()->createProcessingInstruction(target, data));
}

CkuvDomAttr CkuvDomDocument::createAttribute(const CkuvString &name)
{
    return CkuvDomAttr(documentPrivate()->createAttribute(name));
}

CkuvDomEntityReference CkuvDomDocument::createEntityReference(const CkuvString &name)
{
    return CkuvDomEntityReference(documentPrivate()->createEntityReference(name));
}

CkuvDomNodeList CkuvDomDocument::elementsByTagName(const CkuvString &tagname) const
{
    // Queries do not create a record the way creation calls do: a null document gives an empty
    // list and stays null.
    if (!impl)
        return CkuvDomNodeList();
    return CkuvDomNodeList(new CkuvDomNodeListPrivate(impl, tagname));
}

CkuvDomNode CkuvDomDocument::importNode(const CkuvDomNode &importedNode, bool deep)
{
    CkuvDomDocumentPrivate *d = documentPrivate();
    if (importedNode.isNull())
        return CkuvDomNode();
    return CkuvDomNode(d->importNode(importedNode.privateNode(), deep));
}

CkuvDomElement CkuvDomDocument::createElementNS(const CkuvString &nsURI, const CkuvString &qName)
{
    return CkuvDomElement(documentPrivate()->createElementNS(nsURI, qName));
}

CkuvDomAttr CkuvDomDocument::createAttributeNS(const CkuvString &nsURI, const CkuvString &qName)
{
    return CkuvDomAttr(documentPrivate()->createAttributeNS(nsURI, qName));
}

CkuvDomNodeList CkuvDomDocument::elementsByTagNameNS(const CkuvString &nsURI, const CkuvString &localName)
{
    if (!impl)
        return CkuvDomNodeList();
    return CkuvDomNodeList(new CkuvDomNodeListPrivate(impl, localName, nsURI));
}

CkuvDomElement CkuvDomDocument::elementById(const CkuvString &)
{
    std::printf("elementById() is not implemented and will always return a null node.\n");
    std::fflush(stdout);
    return CkuvDomElement();
}

CkuvDomDocumentType CkuvDomDocument::doctype() const
{
    return CkuvDomDocumentType(impl ? static_cast<CkuvDomDocumentPrivate *>(impl)->type : nullptr);
}

CkuvDomImplementation CkuvDomDocument::implementation() const
{
    if (!impl)
        return CkuvDomImplementation();
    // The returned object shares the document's own record and adds its own count, so it stays
    // usable after the document is gone.
    return CkuvDomImplementation(static_cast<CkuvDomDocumentPrivate *>(impl)->impl);
}

CkuvDomElement CkuvDomDocument::documentElement() const
{
    // Takes the first element among the direct children, passing over comments and processing
    // instructions that stand before the root.
    for (CkuvDomNodePrivate *p = impl ? impl->first : nullptr; p; p = p->next)
        if (p->isElement())
            return CkuvDomElement(p);
    return CkuvDomElement();
}

bool CkuvDomDocument::setContent(const CkuvString &text, bool namespaceProcessing, CkuvString *errorMsg,
                                 int *errorLine, int *errorColumn)
{
    CkuvXmlInputSource source;
    source.setData(text);
    return documentPrivate()->setContent(&source, namespaceProcessing, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(CkuvDevice *dev, bool namespaceProcessing, CkuvString *errorMsg, int *errorLine,
                                 int *errorColumn)
{
    CkuvXmlInputSource source(dev);
    return documentPrivate()->setContent(&source, namespaceProcessing, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(const CkuvByteArray &text, bool namespaceProcessing, CkuvString *errorMsg,
                                 int *errorLine, int *errorColumn)
{
    // The bytes are wrapped as a device and follow the same path as file contents, while the
    // string overload hands its text to the source directly. The buffer lives on the stack, which
    // is enough because parsing ends before the call returns.
    CkuvBuffer buffer(static_cast<CkuvObject *>(nullptr));
    buffer.setData(text);
    return setContent(&buffer, namespaceProcessing, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(const CkuvString &text, CkuvString *errorMsg, int *errorLine, int *errorColumn)
{
    // The overloads without a namespace argument all pass false, so elements and attributes keep
    // their qualified names with no URI.
    return setContent(text, false, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(const CkuvByteArray &text, CkuvString *errorMsg, int *errorLine, int *errorColumn)
{
    return setContent(text, false, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(CkuvDevice *dev, CkuvString *errorMsg, int *errorLine, int *errorColumn)
{
    return setContent(dev, false, errorMsg, errorLine, errorColumn);
}

bool CkuvDomDocument::setContent(CkuvXmlInputSource *source, CkuvXmlReader *reader, CkuvString *errorMsg,
                                 int *errorLine, int *errorColumn)
{
    // The reader is tested before the record is touched, so a call without one leaves the existing
    // contents as they are.
    if (!reader)
        return false;
    return documentPrivate()->setContent(source, reader, errorMsg, errorLine, errorColumn);
}

// ---------------------------------------------------------------- small handles

#define DT_IMPL static_cast<CkuvDomDocumentTypePrivate *>(impl)

CkuvString CkuvDomDocumentType::name() const { return impl ? impl->name : CkuvString(); }
CkuvString CkuvDomDocumentType::publicId() const { return impl ? DT_IMPL->publicId : CkuvString(); }
CkuvString CkuvDomDocumentType::systemId() const { return impl ? DT_IMPL->systemId : CkuvString(); }
CkuvString CkuvDomDocumentType::internalSubset() const { return impl ? DT_IMPL->internalSubset : CkuvString(); }

CkuvDomNamedNodeMap CkuvDomDocumentType::entities() const
{
    if (!impl)
        return CkuvDomNamedNodeMap();
    // The map handle takes over a count instead of adding one, so it is added here first. Without
    // it, dropping the handle would use up the doctype's own count.
    DT_IMPL->entities->refCount.fetch_add(1);
    return CkuvDomNamedNodeMap(DT_IMPL->entities);
}

CkuvDomNamedNodeMap CkuvDomDocumentType::notations() const
{
    if (!impl)
        return CkuvDomNamedNodeMap();
    DT_IMPL->notations->refCount.fetch_add(1);
    return CkuvDomNamedNodeMap(DT_IMPL->notations);
}
#undef DT_IMPL

CkuvString CkuvDomCharacterData::data() const { return impl ? impl->value : CkuvString(); }

void CkuvDomCharacterData::setData(const CkuvString &v)
{
    if (impl)
        impl->setNodeValue(v);
}

int CkuvDomCharacterData::length() const { return impl ? impl->value.size() : 0; }

CkuvString CkuvDomCharacterData::substringData(unsigned long offset, unsigned long n)
{
    return impl ? impl->value.mid(int(offset), int(n)) : CkuvString();
}

void CkuvDomCharacterData::appendData(const CkuvString &arg)
{
    // The editing methods change the value in the shared record, so every handle on the same node
    // sees the new text. On a null handle they do nothing.
    if (impl)
        impl->value.append(arg);
}

void CkuvDomCharacterData::insertData(unsigned long offset, const CkuvString &arg)
{
    if (impl)
        impl->value.insert(int(offset), arg);
}

void CkuvDomCharacterData::deleteData(unsigned long offset, unsigned long n)
{
    if (impl)
        impl->value.remove(int(offset), int(n));
}

void CkuvDomCharacterData::replaceData(unsigned long offset, unsigned long n, const CkuvString &arg)
{
    if (impl)
        impl->value.replace(int(offset), int(n), arg);
}

CkuvDomNode::NodeType CkuvDomCharacterData::nodeType() const
{
    // A null handle has no record to ask, so it answers with the general character data type.
    return impl ? impl->nodeType() : CharacterDataNode;
}

CkuvDomText CkuvDomText::splitText(int offset)
{
    // Cuts this node at offset and puts the rest in a new text node right after it. The second
    // half needs a place in the tree, so a node without a parent is left unchanged and a null
    // handle is returned.
    if (!impl)
        return CkuvDomText();
    CkuvDomNodePrivate *parent = impl->parent();
    if (!parent) {
        std::printf("CkuvDomText::splitText  The node has no parent. So I can not split");
        std::fflush(stdout);
        return CkuvDomText();
    }
    // The tail has to be copied before the value is cut. With "hello" and offset 2, the new node
    // gets "llo" and truncate then leaves "he" in this one.
    CkuvDomTextPrivate *t = new CkuvDomTextPrivate(impl->ownerDocument(), nullptr, impl->value.mid(offset));
    impl->value.truncate(offset);
    parent->insertAfter(t, impl);
    // The handle takes its count before the creation count is given up, so the new node is held
    // throughout.
    CkuvDomText result(t);
    t->deref();
    return result;
}

CkuvString CkuvDomProcessingInstruction::target() const { return impl ? impl->name : CkuvString(); }
CkuvString CkuvDomProcessingInstruction::data() const { return impl ? impl->value : CkuvString(); }

void CkuvDomProcessingInstruction::setData(const CkuvString &d)
{
    if (impl)
        impl->setNodeValue(d);
}

CkuvString CkuvDomEntity::publicId() const
{
    // The cast relies on an entity handle only ever holding an entity record, as nothing is
    // checked here; the same goes for the notation accessors below.
    return impl ? static_cast<CkuvDomEntityPrivate *>(impl)->m_pub : CkuvString();
}
CkuvString CkuvDomEntity::systemId() const
{
    return impl ? static_cast<CkuvDomEntityPrivate *>(impl)->m_sys : CkuvString();
}
CkuvString CkuvDomEntity::notationName() const
{
    return impl ? static_cast<CkuvDomEntityPrivate *>(impl)->m_notationName : CkuvString();
}
CkuvString CkuvDomNotation::publicId() const
{
    return impl ? static_cast<CkuvDomNotationPrivate *>(impl)->m_pub : CkuvString();
}
CkuvString CkuvDomNotation::systemId() const
{
    return impl ? static_cast<CkuvDomNotationPrivate *>(impl)->m_sys : CkuvString();
}

} // namespace Zarvik
