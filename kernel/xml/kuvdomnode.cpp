// DOM node storage: reference counting, tree edits, node lists, named node
// maps, elements and attributes, and the node handles.

#include "kernel/xml/kuvdom_p.h"

#include <cstdio>

namespace Zarvik {

// Stores the DOM tree as reference-counted private nodes and exposes them through small handle
// classes that take and drop those references. Edits run from a handle to insertRun(),
// replaceChild() or removeChild() on the private node, which relink siblings and move ownership
// between the tree, handles and the document. Attributes live apart from the children, in a map
// owned by their element. The counter declared here is raised by those edits and by setting an
// attribute value; node lists compare it with their own timestamp and rebuild before answering
// when it has moved on.
std::atomic<int> kuv_nodeListTime{0};

// Prefix and local part of a qualified name. Without ':' the prefix is
// empty when the name has a namespace and null otherwise.
void kuv_split_namespace(CkuvString &prefix, CkuvString &name, const CkuvString &qName, bool hasURI)
{
    // The split is at the first ':', so "a:b" gives prefix "a" and name "b", and "a:b:c" gives "a"
    // and "b:c". With a colon present, hasURI has no influence.
    int i = qName.indexOf(CkuvChar(':'));
    if (i == -1) {
        // The difference between an empty and a null prefix matters later: namedItemNS() skips
        // nodes with a null prefix, and setNamedItemNS() and setPrefix() treat them as nodes
        // without a namespace.
        prefix = hasURI ? CkuvString("") : CkuvString();
        name = qName;
    } else {
        prefix = qName.left(i);
        name = qName.mid(i + 1);
    }
}

// A node handed back with no reference left (a replaced or removed one that
// nobody takes) is freed here.
static void dropUnheld(CkuvDomNodePrivate *n)
{
    // Nodes that a handle still holds have a count above zero and are left alone; they are freed
    // when that handle lets go. Call this only after the node has been unlinked from its parent or
    // map.
    if (n && n->refCount.load() == 0)
        delete n;
}

// Yields null for a document already being destroyed, so that children orphaned during its
// teardown don't take a new reference to it. The test reads data members, which are still valid in
// the base destructor when the derived document part is already gone.
static CkuvDomDocumentPrivate *asDocument(CkuvDomNodePrivate *n)
{
    return n && n->documentNode && !n->dying ? static_cast<CkuvDomDocumentPrivate *>(n) : nullptr;
}

// ---------------------------------------------------------------- node private

CkuvDomNodePrivate::CkuvDomNodePrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *par)
{
    // ownerNode has two meanings: with hasParent set it is the parent, not counted as a reference;
    // otherwise it is the owner document, and the node holds one reference to it. The parent wins
    // here, and doc is then not used because ownerDocument() finds it by walking up.
    if (par)
        setParent(par);
    else
        setOwnerDocument(doc);
}

// The copy starts without a parent and holds the source's document directly. Children are copied
// only when deep is set, each as a deep clone.
CkuvDomNodePrivate::CkuvDomNodePrivate(CkuvDomNodePrivate *n, bool deep)
    : name(n->name), value(n->value), prefix(n->prefix), namespaceURI(n->namespaceURI),
      createdWithDom1Interface(n->createdWithDom1Interface)
{
    setOwnerDocument(n->ownerDocument());
    if (!deep)
        return;
    // A pending text child has no node to copy yet. The copy takes over the flag and builds its
    // own text from the copied value when needed.
    if (n->lazyText) {
        lazyText = true;
        return;
    }
    // A clone arrives with no references, and the insertion adds the one that the tree holds. A
    // null reference child means append, so the order is kept.
    for (CkuvDomNodePrivate *x = n->first; x; x = x->next)
        CkuvDomNodePrivate::insertAfter(x->cloneNode(true), nullptr);
}

// Each child loses the tree's reference. Those with no other holder are deleted, while those still
// held by a handle live on as parentless nodes that keep the document alive themselves.
CkuvDomNodePrivate::~CkuvDomNodePrivate()
{
    // Must be set before any ownerDocument() call below. For a document it makes asDocument()
    // return null, also for descendants that walk up to it while they are being deleted.
    dying = true;
    CkuvDomDocumentPrivate *doc = documentNode ? nullptr : ownerDocument();
    CkuvDomNodePrivate *p = first;
    while (p) {
        // The next sibling is read first, because p may be deleted or have its links cleared.
        CkuvDomNodePrivate *n = p->next;
        if (p->deref()) {
            delete p;
        } else {
            p->prev = p->next = nullptr;
            p->hasParent = false;
            // ownerNode still points at the parent, which was never counted. It is cleared
            // together with hasParent so that setOwnerDocument() doesn't mistake the parent for a
            // held document and release it.
            p->ownerNode = nullptr;
            p->setOwnerDocument(doc);
        }
        p = n;
    }
    first = last = nullptr;
    // Only a parentless node holds a counted reference through ownerNode; releasing a parent here
    // would drop a reference that was never taken.
    if (!hasParent && ownerNode)
        release(ownerNode);
}

// Switches the node from holding its document to pointing at a parent. The parent isn't
// referenced, which avoids a cycle with the reference that the parent holds on its child. A
// previous parent isn't released either, since it was not counted.
void CkuvDomNodePrivate::setParent(CkuvDomNodePrivate *p)
{
    CkuvDomNodePrivate *heldDoc = !hasParent ? ownerNode : nullptr;
    ownerNode = p;
    hasParent = p != nullptr;
    if (!p)
        ownerNode = nullptr;
    release(heldDoc);
}

void CkuvDomNodePrivate::setOwnerDocument(CkuvDomDocumentPrivate *doc)
{
    // Remembered before ownerNode is overwritten, and only when it is a counted document rather
    // than a parent.
    CkuvDomNodePrivate *heldDoc = !hasParent ? ownerNode : nullptr;
    // The new reference is taken before the old one is released, so setting the same document
    // again can't bring its count to zero in between.
    if (doc)
        doc->ref();
    ownerNode = doc;
    hasParent = false;
    release(heldDoc);
}

// Climbs through the parents until it meets a document or a parentless node, whose ownerNode is
// the document it holds. The cost grows with the depth of the node. The result is null when there
// is no document or it is being destroyed.
CkuvDomDocumentPrivate *CkuvDomNodePrivate::ownerDocument()
{
    CkuvDomNodePrivate *p = this;
    while (p->hasParent) {
        p = p->ownerNode;
        if (p->documentNode)
            return asDocument(p);
    }
    return asDocument(p->ownerNode);
}

// The walk starts at this node itself, so a node counts as inside itself. The insert methods rely
// on that to refuse adding a node to itself as well as to a descendant.
bool CkuvDomNodePrivate::isInside(const CkuvDomNodePrivate *n) const
{
    for (const CkuvDomNodePrivate *p = this; p; p = p->parent())
        if (p == n)
            return true;
    return false;
}

// Turns a node that has a parent into a free one that holds the document. The document has to be
// looked up first, through the parent chain that is cut here. Call it only on a node with a
// parent: a document reference already held in ownerNode would be overwritten without being
// released. Sibling links of neighbours are not touched, so unlink() comes first for children.
void CkuvDomNodePrivate::detach()
{
    CkuvDomDocumentPrivate *doc = ownerDocument();
    if (doc)
        doc->ref();
    prev = next = nullptr;
    hasParent = false;
    ownerNode = nullptr;
    setOwnerDocument(doc);
    release(doc);
}

// Searches the direct children only and returns the first one with that name. The stored name has
// no prefix for nodes made with a namespace.
CkuvDomNodePrivate *CkuvDomNodePrivate::namedItem(const CkuvString &n)
{
    ensureChildren();
    for (CkuvDomNodePrivate *p = first; p; p = p->next)
        if (p->name == n)
            return p;
    return nullptr;
}

// Pointer work only: it adds no reference, so the caller must already have taken the one that the
// tree will own. The node must not be in another child list. With children A and B, before = B
// places n between them, and before = A also moves first to n.
void CkuvDomNodePrivate::link(CkuvDomNodePrivate *n, CkuvDomNodePrivate *before, CkuvDomNodePrivate *after)
{
    // Exactly one of before/after names the neighbour; both null: append.
    n->setParent(this);
    if (before) {
        n->next = before;
        n->prev = before->prev;
        if (before->prev)
            before->prev->next = n;
        else
            first = n;
        before->prev = n;
    } else if (after) {
        n->prev = after;
        n->next = after->next;
        if (after->next)
            after->next->prev = n;
        else
            last = n;
        after->next = n;
    } else {
        n->prev = last;
        n->next = nullptr;
        if (last)
            last->next = n;
        else
            first = n;
        last = n;
    }
}

// Takes n out of the sibling chain and moves first or last when n was at an end. Parent and
// reference count stay as they are; removeChild() and replaceChild() follow up with detach() and
// deref().
void CkuvDomNodePrivate::unlink(CkuvDomNodePrivate *n)
{
    if (n->prev)
        n->prev->next = n->next;
    else
        first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        last = n->prev;
    n->prev = n->next = nullptr;
}

void CkuvDomNodePrivate::makeLazyText()
{
    // The flag is cleared before the child is added so that the text is made once. The new node's
    // initial reference becomes the tree's, which is why link() is called without a ref().
    lazyText = false;
    link(new CkuvDomTextPrivate(nullptr, nullptr, value), nullptr, nullptr);
}

// Common path for all insertions. A null refChild means the front when after is false and the end
// when it is true. The result is newChild, or null if the insertion is refused: no child given,
// child equal to refChild, refChild not a child of this node, or a cycle. Nothing is moved in the
// refused cases.
CkuvDomNodePrivate *CkuvDomNodePrivate::insertRun(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild,
                                                  bool after)
{
    ensureChildren();
    if (!newChild || newChild == refChild)
        return nullptr;
    if (refChild && refChild->parent() != this)
        return nullptr;
    // A node may not go below itself: that would make the tree a cycle.
    if (isInside(newChild))
        return nullptr;
    // Raised after the checks, so a refused insertion doesn't make node lists rebuild.
    kuv_nodeListTime.fetch_add(1);
    if (newChild->isDocumentFragment()) {
        if (!newChild->first)
            return newChild;
        // A fragment hands over its whole child chain and stays behind empty. The reference that
        // the fragment held on each child now belongs to this node, so no counts change.
        CkuvDomNodePrivate *runFirst = newChild->first;
        CkuvDomNodePrivate *runLast = newChild->last;
        // The children already have hasParent set, so their ownerNode is a plain parent pointer
        // and can be replaced directly, with no document reference to release.
        for (CkuvDomNodePrivate *c = runFirst; c; c = c->next)
            c->ownerNode = this;
        newChild->first = newChild->last = nullptr;
        CkuvDomNodePrivate *before = nullptr;
        if (after)
            before = refChild ? refChild->next : nullptr;
        else
            before = refChild ? refChild : first;
        // Both forms reduce to a gap between prevNode and before, where null stands for an end of
        // the list. With children A, B and a run X, Y: insertBefore B gives prevNode = A and
        // before = B, so the order is A, X, Y, B. insertAfter B gives before = null and prevNode =
        // B, so last becomes Y.
        CkuvDomNodePrivate *prevNode = before ? before->prev : last;
        runFirst->prev = prevNode;
        runLast->next = before;
        if (prevNode)
            prevNode->next = runFirst;
        else
            first = runFirst;
        if (before)
            before->prev = runLast;
        else
            last = runLast;
        return newChild;
    }
    // This is the reference the tree will own. It is taken before the removal from the old parent,
    // which gives up that parent's reference and could otherwise leave the node with none.
    newChild->ref();
    if (CkuvDomNodePrivate *oldParent = newChild->parent()) {
        oldParent->removeChild(newChild);
        if (refChild && refChild->parent() != this)
            refChild = nullptr;
    }
    if (after)
        link(newChild, nullptr, refChild);
    else if (refChild)
        link(newChild, refChild, nullptr);
    else if (first)
        link(newChild, first, nullptr);
    else
        link(newChild, nullptr, nullptr);
    return newChild;
}

CkuvDomNodePrivate *CkuvDomNodePrivate::insertBefore(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild)
{
    return insertRun(newChild, refChild, false);
}

CkuvDomNodePrivate *CkuvDomNodePrivate::insertAfter(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *refChild)
{
    return insertRun(newChild, refChild, true);
}

// With no reference child, insertAfter() places the node at the end.
CkuvDomNodePrivate *CkuvDomNodePrivate::appendChild(CkuvDomNodePrivate *newChild)
{
    return insertAfter(newChild, nullptr);
}

// Puts newChild, or the children of a fragment, in front of oldChild and then takes oldChild out.
// On success oldChild is returned and may have no reference left, so the caller must wrap it in a
// handle or free it. With an empty fragment nothing is replaced and the fragment is returned.
// Invalid arguments give null and change nothing.
CkuvDomNodePrivate *CkuvDomNodePrivate::replaceChild(CkuvDomNodePrivate *newChild, CkuvDomNodePrivate *oldChild)
{
    ensureChildren();
    if (!newChild || !oldChild || oldChild->parent() != this || newChild == oldChild)
        return nullptr;
    if (isInside(newChild))
        return nullptr;
    kuv_nodeListTime.fetch_add(1);
    if (newChild->isDocumentFragment()) {
        if (!newChild->first)
            return newChild;
        insertRun(newChild, oldChild, false);
    } else {
        // Taken before the removal below so that moving a node keeps it referenced throughout. If
        // newChild is already a child of this node, it simply changes its place.
        newChild->ref();
        if (CkuvDomNodePrivate *oldParent = newChild->parent())
            oldParent->removeChild(newChild);
        link(newChild, oldChild, nullptr);
    }
    // oldChild stays linked until now because it marks the position for the new nodes.
    unlink(oldChild);
    oldChild->detach();
    oldChild->deref();
    return oldChild;
}

// Returns the child without freeing it, even when the tree held the last reference. A caller
// either takes a reference, as the handles do, or passes the result to dropUnheld(). A node that
// is not a child of this one gives null.
CkuvDomNodePrivate *CkuvDomNodePrivate::removeChild(CkuvDomNodePrivate *oldChild)
{
    ensureChildren();
    if (!oldChild || oldChild->parent() != this)
        return nullptr;
    kuv_nodeListTime.fetch_add(1);
    unlink(oldChild);
    oldChild->detach();
    oldChild->deref();
    return oldChild;
}

CkuvDomNodePrivate *CkuvDomNodePrivate::cloneNode(bool deep)
{
    CkuvDomNodePrivate *p = new CkuvDomNodePrivate(this, deep);
    // Gives up the reference from construction, so the clone is returned with a count of zero.
    // Whoever receives it, a parent, a map or a handle, adds the first real one. The overrides for
    // attributes and elements follow the same rule.
    p->deref();
    return p;
}

// Joins neighbouring text children into the first of each run; a child of another kind ends the
// run. Texts "ab", "c", "d" become one node "abcd". Only direct children are handled, not deeper
// levels.
void CkuvDomNodePrivate::normalize()
{
    ensureChildren();
    CkuvDomNodePrivate *runStart = nullptr;
    CkuvDomNodePrivate *p = first;
    while (p) {
        // Saved before the removal below, which clears p->next and may free p.
        CkuvDomNodePrivate *n = p->next;
        if (p->isText()) {
            if (runStart) {
                runStart->value += p->value;
                dropUnheld(removeChild(p));
            } else {
                runStart = p;
            }
        } else {
            runStart = nullptr;
        }
        p = n;
    }
}

// Drops all children in the same way as the destructor but keeps the node. A pending text child is
// cancelled too, so it isn't built from value afterwards.
void CkuvDomNodePrivate::clear()
{
    lazyText = false;
    CkuvDomDocumentPrivate *doc = documentNode ? nullptr : ownerDocument();
    CkuvDomNodePrivate *p = first;
    // The list is emptied before children are deleted, so this node never points at a freed child.
    first = last = nullptr;
    while (p) {
        CkuvDomNodePrivate *n = p->next;
        if (p->deref()) {
            delete p;
        } else {
            p->prev = p->next = nullptr;
            p->hasParent = false;
            p->ownerNode = nullptr;
            p->setOwnerDocument(doc);
        }
        p = n;
    }
}

// ---------------------------------------------------------------- node lists

CkuvDomNodeListPrivate::CkuvDomNodeListPrivate(CkuvDomNodePrivate *r, const CkuvString &tag, const CkuvString &ns)
    : root(r), tagname(tag), nsURI(ns)
{
    // The reference keeps the root alive as long as the list exists. The nodes collected in the
    // list are not referenced.
    if (root)
        root->ref();
}

CkuvDomNodeListPrivate::~CkuvDomNodeListPrivate()
{
    CkuvDomNodePrivate::release(root);
}

// Refills the cached list. Without a tag name it holds the direct children; with one, all matching
// descendants in document order, the root itself excluded. A null nsURI accepts any namespace, and
// the tag is compared with the stored name, which has no prefix for namespaced elements.
void CkuvDomNodeListPrivate::build()
{
    // Read before the walk, so an edit counted after this point leaves the list older than the
    // counter and triggers another build.
    timestamp = kuv_nodeListTime.load();
    list.clear();
    if (!root)
        return;
    root->ensureChildren();
    if (tagname.isNull()) {
        for (CkuvDomNodePrivate *p = root->first; p; p = p->next)
            list.push_back(p);
        return;
    }
    CkuvDomNodePrivate *p = root->first;
    // Walks without recursion: down to the first child, otherwise climb until a node has a next
    // sibling. For a root with children a and c, where a contains b, the order is a, b, c; from b
    // the climb reaches a and moves on to c, and from c it reaches the root and stops.
    while (p && p != root) {
        if (p->isElement() && p->name == tagname && (nsURI.isNull() || p->namespaceURI == nsURI))
            list.push_back(p);
        if (p->first) {
            p = p->first;
            continue;
        }
        while (p && p != root && !p->next)
            p = p->parent();
        if (!p || p == root)
            break;
        p = p->next;
    }
}

// ---------------------------------------------------------------- named node maps

CkuvDomNamedNodeMapPrivate::~CkuvDomNamedNodeMapPrivate()
{
    clearMap();
}

// Gives up the map's reference on each node. With appendToParent set the nodes belong to the
// parent's child list, so the entries are only forgotten.
void CkuvDomNamedNodeMapPrivate::clearMap()
{
    if (!appendToParent) {
        for (auto &entry : map) {
            CkuvDomNodePrivate *n = entry.second;
            // A node that a handle still holds must not keep pointing at the owner that is going
            // away. detach() makes it hold the document instead.
            if (parent && n->parent() == parent)
                n->detach();
            CkuvDomNodePrivate::release(n);
        }
    }
    map.clear();
}

// Copies the entries as deep clones owned by newParent. The returned map carries its initial
// reference, which goes to the caller.
CkuvDomNamedNodeMapPrivate *CkuvDomNamedNodeMapPrivate::clone(CkuvDomNodePrivate *newParent)
{
    CkuvDomNamedNodeMapPrivate *m = new CkuvDomNamedNodeMapPrivate(newParent);
    m->readonly = readonly;
    m->appendToParent = appendToParent;
    for (auto &entry : map) {
        CkuvDomNodePrivate *c = entry.second->cloneNode(true);
        // Swaps the document reference that the fresh clone holds for a plain parent pointer. The
        // ref() that follows is the one the map owns, since a clone starts with none.
        c->setParent(newParent);
        c->ref();
        m->map.insert(m->map.end(), std::make_pair(entry.first, c)); // same order
    }
    return m;
}

// The name an attribute is written under.
static CkuvString writtenName(const CkuvDomNodePrivate *n)
{
    // Prefix "a" and name "id" with a namespace give "a:id". Without a namespace the name already
    // holds the full text, so it is returned as it is.
    if (n->namespaceURI.isNull() || n->prefix.isEmpty())
        return n->name;
    return n->prefix + CkuvString(":") + n->name;
}

// Under a key shared by attributes of several namespaces, the one written
// under that very name comes first.
CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::namedItem(const CkuvString &name) const
{
    // Keys are stored names, so for namespaced attributes the local part. With "a:id" and "id"
    // both stored under "id", a search for "id" finds the plain one; if only "a:id" exists, it is
    // returned as the fallback. A search for "a:id" finds only an attribute made without a
    // namespace under that full name.
    auto range = map.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (writtenName(it->second) == name)
            return it->second;
    return range.first == range.second ? nullptr : range.first->second;
}

// Scans all entries and skips those with a null prefix, which were created without a namespace. An
// empty prefix does take part, which is why the split keeps the two apart.
CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::namedItemNS(const CkuvString &nsURI, const CkuvString &localName) const
{
    for (auto &entry : map) {
        CkuvDomNodePrivate *n = entry.second;
        if (!n->prefix.isNull() && n->namespaceURI == nsURI && n->name == localName)
            return n;
    }
    return nullptr;
}

void CkuvDomNamedNodeMapPrivate::add(CkuvDomNodePrivate *n)
{
    // behind the entries of the same key: written back in the order read
    map.insert(map.upper_bound(n->name), std::make_pair(n->name, n));
}

// Adds arg in place of gone, which may be null, and of any other entry written under the same
// name. Entries with the same key but another prefix stay. So a new "a:id" also pushes out an
// "a:id" of a different namespace, and an element isn't written with the same attribute name
// twice.
void CkuvDomNamedNodeMapPrivate::replaceSameName(CkuvDomNodePrivate *arg, CkuvDomNodePrivate *gone)
{
    arg->ref();
    const CkuvString written = writtenName(arg);
    auto range = map.equal_range(arg->name);
    for (auto it = range.first; it != range.second;) {
        CkuvDomNodePrivate *n = it->second;
        if (n != gone && writtenName(n) != written) {
            ++it;
            continue;
        }
        // erase() returns the following entry, so the loop continues without using the invalidated
        // iterator.
        it = map.erase(it);
        if (parent && n->parent() == parent)
            n->detach();
        // gone is the caller's result and must survive with possibly no reference left. Other
        // displaced nodes are returned to nobody, so they are freed here if the map was their last
        // holder.
        if (n == gone)
            n->deref();
        else
            CkuvDomNodePrivate::release(n);
    }
    // An attribute created by an element already has its parent. A free one gets it here and
    // releases the document it held.
    if (parent && !arg->hasParent)
        arg->setParent(parent);
    add(arg);
}

CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::setNamedItem(CkuvDomNodePrivate *arg)
{
    if (readonly || !arg)
        return nullptr;
    if (appendToParent)
        return parent->appendChild(arg);
    // The node written under the same name is replaced; it is the result.
    CkuvDomNodePrivate *earlier = namedItem(arg->name);
    if (earlier == arg)
        return arg;
    // namedItem() may have fallen back to an entry that merely shares the key. If "a:id" is stored
    // and "id" is set, both remain and the result is null.
    if (earlier && writtenName(earlier) != writtenName(arg))
        earlier = nullptr;
    replaceSameName(arg, earlier);
    return earlier;
}

CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::setNamedItemNS(CkuvDomNodePrivate *arg)
{
    if (readonly || !arg)
        return nullptr;
    if (appendToParent)
        return parent->appendChild(arg);
    if (arg->prefix.isNull())
        return setNamedItem(arg);
    // Found by namespace and local name, so an attribute is replaced even if its prefix differs:
    // setting "b:id" displaces "a:id" when both have the same URI.
    CkuvDomNodePrivate *earlier = namedItemNS(arg->namespaceURI, arg->name);
    if (earlier == arg)
        return arg;
    replaceSameName(arg, earlier);
    return earlier;
}

// Takes out every entry stored under the key and returns the first, possibly with no reference
// left; the others are released. A read-only map or an unknown name gives null.
CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::removeNamedItem(const CkuvString &name)
{
    if (readonly)
        return nullptr;
    auto it = map.find(name);
    if (it == map.end())
        return nullptr;
    CkuvDomNodePrivate *n = it->second;
    if (appendToParent)
        return parent->removeChild(n);
    auto range = map.equal_range(name);
    // The nodes are collected first because erasing the range invalidates its iterators.
    std::vector<CkuvDomNodePrivate *> removed;
    for (auto r = range.first; r != range.second; ++r)
        removed.push_back(r->second);
    map.erase(range.first, range.second);
    for (size_t i = 0; i < removed.size(); ++i) {
        if (parent && removed[i]->parent() == parent)
            removed[i]->detach();
        if (i == 0)
            removed[i]->deref();
        else
            CkuvDomNodePrivate::release(removed[i]);
    }
    return n;
}

CkuvDomNodePrivate *CkuvDomNamedNodeMapPrivate::item(int index) const
{
    // The cast turns a negative index into a very large one, so a single comparison covers both
    // ends: -1 becomes the highest unsigned value and gives null.
    if (unsigned(index) >= unsigned(map.size()))
        return nullptr;
    auto it = map.begin();
    std::advance(it, index);
    return it->second;
}

// ---------------------------------------------------------------- elements and attributes

CkuvDomAttrPrivate::CkuvDomAttrPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent, const CkuvString &n)
    : CkuvDomNodePrivate(doc, parent)
{
    // The whole name is kept, including any ':', and the prefix is left unset. This is what marks
    // an attribute as created without a namespace.
    name = n;
}

CkuvDomAttrPrivate::CkuvDomAttrPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                       const CkuvString &nsURI, const CkuvString &qName)
    : CkuvDomNodePrivate(doc, parent)
{
    kuv_split_namespace(prefix, name, qName, !nsURI.isNull());
    namespaceURI = nsURI;
    createdWithDom1Interface = false;
}

// Replaces the value and discards the old text child. A new one isn't built yet; the flag makes
// ensureChildren() create it from value on demand.
void CkuvDomAttrPrivate::setNodeValue(const CkuvString &v)
{
    value = v;
    if (first)
        dropUnheld(removeChild(first));
    // The value's one text child is made when someone looks for it.
    kuv_nodeListTime.fetch_add(1);
    lazyText = true;
}

CkuvDomNodePrivate *CkuvDomAttrPrivate::cloneNode(bool deep)
{
    CkuvDomNodePrivate *p = new CkuvDomAttrPrivate(this, deep);
    p->deref();
    return p;
}

// The map stores this element as its parent, and its initial reference belongs to the element.
// Handles to the map add their own.
CkuvDomElementPrivate::CkuvDomElementPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                             const CkuvString &tagname)
    : CkuvDomNodePrivate(doc, parent), m_attr(new CkuvDomNamedNodeMapPrivate(this))
{
    name = tagname;
}

CkuvDomElementPrivate::CkuvDomElementPrivate(CkuvDomDocumentPrivate *doc, CkuvDomNodePrivate *parent,
                                             const CkuvString &nsURI, const CkuvString &qName)
    : CkuvDomNodePrivate(doc, parent), m_attr(new CkuvDomNamedNodeMapPrivate(this))
{
    kuv_split_namespace(prefix, name, qName, !nsURI.isNull());
    namespaceURI = nsURI;
    createdWithDom1Interface = false;
}

// Attributes are copied even when deep is false; the flag only decides about the children.
CkuvDomElementPrivate::CkuvDomElementPrivate(CkuvDomElementPrivate *n, bool deep)
    : CkuvDomNodePrivate(n, deep), m_attr(n->m_attr->clone(this))
{
}

CkuvDomElementPrivate::~CkuvDomElementPrivate()
{
    // The order matters: clearMap() compares each attribute's parent with the map's, so the parent
    // pointer may only be reset afterwards. Resetting it tells map handles that outlive the
    // element to answer as null maps, and the map itself is deleted only when no such handle
    // remains.
    m_attr->clearMap();
    m_attr->parent = nullptr;
    if (m_attr->refCount.fetch_sub(1) == 1)
        delete m_attr;
}

CkuvDomNodePrivate *CkuvDomElementPrivate::cloneNode(bool deep)
{
    CkuvDomNodePrivate *p = new CkuvDomElementPrivate(this, deep);
    p->deref();
    return p;
}

CkuvString CkuvDomElementPrivate::attribute(const CkuvString &n, const CkuvString &defValue) const
{
    CkuvDomNodePrivate *a = m_attr->namedItem(n);
    return a ? a->value : defValue;
}

void CkuvDomElementPrivate::setAttribute(const CkuvString &aname, const CkuvString &newValue)
{
    CkuvDomNodePrivate *n = m_attr->namedItem(aname);
    if (n) {
        n->setNodeValue(newValue);
        return;
    }
    // The new attribute starts with one reference of its own and the map adds a second. The
    // deref() at the end gives up the first, which leaves the map as the owner.
    n = new CkuvDomAttrPrivate(ownerDocument(), this, aname);
    n->setNodeValue(newValue);
    dropUnheld(m_attr->setNamedItem(n));
    n->deref();
}

void CkuvDomElementPrivate::setAttributeNS(const CkuvString &nsURI, const CkuvString &qName,
                                           const CkuvString &newValue)
{
    CkuvString pre, lname;
    // Passing true makes the prefix empty rather than null when qName has no ':'.
    kuv_split_namespace(pre, lname, qName, true);
    CkuvDomNodePrivate *n = m_attr->namedItemNS(nsURI, lname);
    if (n) {
        n->setNodeValue(newValue);
        // The prefix of an existing attribute follows the new name: setting "b:id" on a stored
        // "a:id" with the same URI makes it "b:id". The key is the local name, so the map entry
        // stays valid.
        n->prefix = pre;
        return;
    }
    n = new CkuvDomAttrPrivate(ownerDocument(), this, nsURI, qName);
    n->setNodeValue(newValue);
    dropUnheld(m_attr->setNamedItemNS(n));
    n->deref();
}

void CkuvDomElementPrivate::removeAttribute(const CkuvString &aname)
{
    dropUnheld(m_attr->removeNamedItem(aname));
}

// Joins the text below this element in document order, so text "x", an element holding "y" and
// text "z" give "xyz". Only elements are entered; the children of other node kinds are not
// visited. With no text the result is empty but not null.
CkuvString CkuvDomElementPrivate::text() const
{
    CkuvString t(CkuvLatin1String(""));
    // Iterative walk: deep trees must not exhaust the stack.
    const CkuvDomNodePrivate *p = first;
    while (p) {
        if (p->isText())
            t += p->value;
        if (p->isElement() && p->first) {
            p = p->first;
            continue;
        }
        // Climbs until a node has a next sibling. Reaching this element ends the walk, so its own
        // siblings are not visited.
        while (p && !p->next) {
            p = p->parent();
            if (p == this)
                p = nullptr;
        }
        if (p)
            p = p->next;
    }
    return t;
}

// ---------------------------------------------------------------- handles

CkuvDomNode::CkuvDomNode() : impl(nullptr) {}

CkuvDomNode::CkuvDomNode(CkuvDomNodePrivate *n) : impl(n)
{
    if (impl)
        impl->ref();
}

CkuvDomNode::CkuvDomNode(const CkuvDomNode &other) : impl(other.impl)
{
    if (impl)
        impl->ref();
}

CkuvDomNode &CkuvDomNode::operator=(const CkuvDomNode &other)
{
    // The reference to the new node is taken before the old one is dropped, so assigning a handle
    // to itself can't free the node.
    if (other.impl)
        other.impl->ref();
    CkuvDomNodePrivate::release(impl);
    impl = other.impl;
    return *this;
}

CkuvDomNode::~CkuvDomNode()
{
    CkuvDomNodePrivate::release(impl);
}

// Gives the full name with prefix, unlike tagName(), localName() and the attribute's name(), which
// return the stored name alone.
CkuvString CkuvDomNode::nodeName() const
{
    if (!impl)
        return CkuvString();
    if (!impl->prefix.isEmpty())
        return impl->prefix + CkuvString(":") + impl->name;
    return impl->name;
}

CkuvString CkuvDomNode::nodeValue() const { return impl ? impl->value : CkuvString(); }

void CkuvDomNode::setNodeValue(const CkuvString &v)
{
    if (impl)
        impl->setNodeValue(v);
}

CkuvDomNode::NodeType CkuvDomNode::nodeType() const { return impl ? impl->nodeType() : BaseNode; }
CkuvDomNode CkuvDomNode::parentNode() const { return CkuvDomNode(impl ? impl->parent() : nullptr); }

CkuvDomNodeList CkuvDomNode::childNodes() const
{
    if (!impl)
        return CkuvDomNodeList();
    // The list handle takes over the new list's initial reference and adds none. The list is
    // filled on the first call to item() or length().
    return CkuvDomNodeList(new CkuvDomNodeListPrivate(impl));
}

CkuvDomNode CkuvDomNode::firstChild() const
{
    // Creates a pending text child first, so an attribute whose value was just set shows its text
    // node.
    if (impl)
        impl->ensureChildren();
    return CkuvDomNode(impl ? impl->first : nullptr);
}

CkuvDomNode CkuvDomNode::lastChild() const
{
    if (impl)
        impl->ensureChildren();
    return CkuvDomNode(impl ? impl->last : nullptr);
}
CkuvDomNode CkuvDomNode::previousSibling() const { return CkuvDomNode(impl ? impl->prev : nullptr); }
CkuvDomNode CkuvDomNode::nextSibling() const { return CkuvDomNode(impl ? impl->next : nullptr); }

CkuvDomNamedNodeMap CkuvDomNode::attributes() const
{
    if (!impl || !impl->isElement())
        return CkuvDomNamedNodeMap();
    CkuvDomNamedNodeMapPrivate *m = static_cast<CkuvDomElementPrivate *>(impl)->m_attr;
    // Taken by hand because the map handle's constructor adopts the pointer without adding a
    // reference, while its destructor drops one.
    m->refCount.fetch_add(1);
    return CkuvDomNamedNodeMap(m);
}

CkuvDomDocument CkuvDomNode::ownerDocument() const
{
    return CkuvDomDocument(impl ? impl->ownerDocument() : nullptr);
}

CkuvDomNode CkuvDomNode::cloneNode(bool deep) const
{
    // The private clone arrives with a count of zero, and the handle gives it its first reference.
    return CkuvDomNode(impl ? impl->cloneNode(deep) : nullptr);
}

void CkuvDomNode::normalize()
{
    if (impl)
        impl->normalize();
}

bool CkuvDomNode::isSupported(const CkuvString &feature, const CkuvString &version) const
{
    CkuvDomImplementation i;
    return i.hasFeature(feature, version);
}

CkuvString CkuvDomNode::namespaceURI() const { return impl ? impl->namespaceURI : CkuvString(); }
CkuvString CkuvDomNode::prefix() const { return impl ? impl->prefix : CkuvString(); }

void CkuvDomNode::setPrefix(const CkuvString &pre)
{
    // A null prefix marks a node created without a namespace, and such a node can't be given one
    // here.
    if (!impl || impl->prefix.isNull())
        return;
    if (isAttr() || isElement())
        impl->prefix = pre;
}

CkuvString CkuvDomNode::localName() const
{
    // Nodes created without a namespace have no local part, so the result is null even though a
    // name is stored.
    if (!impl || impl->createdWithDom1Interface)
        return CkuvString();
    return impl->name;
}

bool CkuvDomNode::hasAttributes() const
{
    return impl && impl->isElement() && static_cast<CkuvDomElementPrivate *>(impl)->m_attr->length() > 0;
}

CkuvDomNode CkuvDomNode::insertBefore(const CkuvDomNode &newChild, const CkuvDomNode &refChild)
{
    return CkuvDomNode(impl ? impl->insertBefore(newChild.impl, refChild.impl) : nullptr);
}

CkuvDomNode CkuvDomNode::insertAfter(const CkuvDomNode &newChild, const CkuvDomNode &refChild)
{
    return CkuvDomNode(impl ? impl->insertAfter(newChild.impl, refChild.impl) : nullptr);
}

CkuvDomNode CkuvDomNode::replaceChild(const CkuvDomNode &newChild, const CkuvDomNode &oldChild)
{
    return CkuvDomNode(impl ? impl->replaceChild(newChild.impl, oldChild.impl) : nullptr);
}

CkuvDomNode CkuvDomNode::removeChild(const CkuvDomNode &oldChild)
{
    // The removed node may have no reference left, and the returned handle takes one at once. If
    // the caller ignores the result, the temporary handle frees the node. replaceChild() depends
    // on the same mechanism.
    return CkuvDomNode(impl ? impl->removeChild(oldChild.impl) : nullptr);
}

CkuvDomNode CkuvDomNode::appendChild(const CkuvDomNode &newChild)
{
    if (!impl) {
        std::printf("Calling appendChild() on a null node does nothing.\n");
        std::fflush(stdout);
        return CkuvDomNode();
    }
    return CkuvDomNode(impl->appendChild(newChild.impl));
}

// A pending text child counts as a child, and asking doesn't create it.
bool CkuvDomNode::hasChildNodes() const { return impl && (impl->first || impl->lazyText); }

// Only lets go of the node and makes the handle null. The node's children are not removed.
void CkuvDomNode::clear()
{
    CkuvDomNodePrivate::release(impl);
    impl = nullptr;
}

CkuvDomNode CkuvDomNode::namedItem(const CkuvString &name) const
{
    return CkuvDomNode(impl ? impl->namedItem(name) : nullptr);
}

bool CkuvDomNode::isAttr() const { return impl && impl->isAttr(); }
bool CkuvDomNode::isCDATASection() const { return impl && impl->isCDATASection(); }
bool CkuvDomNode::isDocumentFragment() const { return impl && impl->isDocumentFragment(); }
bool CkuvDomNode::isDocument() const { return impl && impl->isDocument(); }
bool CkuvDomNode::isDocumentType() const { return impl && impl->isDocumentType(); }
bool CkuvDomNode::isElement() const { return impl && impl->isElement(); }
bool CkuvDomNode::isEntityReference() const { return impl && impl->isEntityReference(); }
bool CkuvDomNode::isText() const { return impl && impl->isText(); }
bool CkuvDomNode::isEntity() const { return impl && impl->isEntity(); }
bool CkuvDomNode::isNotation() const { return impl && impl->isNotation(); }
bool CkuvDomNode::isProcessingInstruction() const { return impl && impl->isProcessingInstruction(); }
bool CkuvDomNode::isCharacterData() const { return impl && impl->isCharacterData(); }
bool CkuvDomNode::isComment() const { return impl && impl->isComment(); }

int CkuvDomNode::lineNumber() const { return impl ? impl->lineNumber : -1; }
int CkuvDomNode::columnNumber() const { return impl ? impl->columnNumber : -1; }

// Generates the conversion methods. A null handle, or a node for which the test fails, converts to
// a null handle of the target type; otherwise the new handle shares the same node.
#define KUV_DOM_CONVERT(Kind, test)                                                                 \
    CkuvDom##Kind CkuvDomNode::to##Kind() const                                                     \
    {                                                                                               \
        return impl && impl->test() ? CkuvDom##Kind(impl) : CkuvDom##Kind();                        \
    }
KUV_DOM_CONVERT(Attr, isAttr)
KUV_DOM_CONVERT(CDATASection, isCDATASection)
KUV_DOM_CONVERT(DocumentFragment, isDocumentFragment)
KUV_DOM_CONVERT(Document, isDocument)
KUV_DOM_CONVERT(DocumentType, isDocumentType)
KUV_DOM_CONVERT(Element, isElement)
KUV_DOM_CONVERT(EntityReference, isEntityReference)
KUV_DOM_CONVERT(Text, isText)
KUV_DOM_CONVERT(Entity, isEntity)
KUV_DOM_CONVERT(Notation, isNotation)
KUV_DOM_CONVERT(ProcessingInstruction, isProcessingInstruction)
KUV_DOM_CONVERT(CharacterData, isCharacterData)
KUV_DOM_CONVERT(Comment, isComment)
#undef KUV_DOM_CONVERT

static bool tagMatches(const CkuvDomNodePrivate *p, const CkuvString &tagName)
{
    // An empty tag name accepts any element. Otherwise it is compared with the stored name, so the
    // prefix of a namespaced element must be left out.
    return p->isElement() && (tagName.isEmpty() || p->name == tagName);
}

CkuvDomElement CkuvDomNode::firstChildElement(const CkuvString &tagName) const
{
    // ensureChildren() isn't needed here, since a pending child is a text node and can't match.
    for (CkuvDomNodePrivate *p = impl ? impl->first : nullptr; p; p = p->next)
        if (tagMatches(p, tagName))
            return CkuvDomElement(p);
    return CkuvDomElement();
}

CkuvDomElement CkuvDomNode::lastChildElement(const CkuvString &tagName) const
{
    for (CkuvDomNodePrivate *p = impl ? impl->last : nullptr; p; p = p->prev)
        if (tagMatches(p, tagName))
            return CkuvDomElement(p);
    return CkuvDomElement();
}

CkuvDomElement CkuvDomNode::nextSiblingElement(const CkuvString &tagName) const
{
    for (CkuvDomNodePrivate *p = impl ? impl->next : nullptr; p; p = p->next)
        if (tagMatches(p, tagName))
            return CkuvDomElement(p);
    return CkuvDomElement();
}

CkuvDomElement CkuvDomNode::previousSiblingElement(const CkuvString &tagName) const
{
    for (CkuvDomNodePrivate *p = impl ? impl->prev : nullptr; p; p = p->prev)
        if (tagMatches(p, tagName))
            return CkuvDomElement(p);
    return CkuvDomElement();
}

// ---------------------------------------------------------------- list and map handles

CkuvDomNodeList::CkuvDomNodeList() : impl(nullptr) {}
CkuvDomNodeList::CkuvDomNodeList(CkuvDomNodeListPrivate *p) : impl(p) {}

CkuvDomNodeList::CkuvDomNodeList(const CkuvDomNodeList &other) : impl(other.impl)
{
    kuvDomRetain(impl);
}

CkuvDomNodeList &CkuvDomNodeList::operator=(const CkuvDomNodeList &other)
{
    kuvDomAssign(impl, other.impl);
    return *this;
}

CkuvDomNodeList::~CkuvDomNodeList()
{
    kuvDomDrop(impl);
}

bool CkuvDomNodeList::operator==(const CkuvDomNodeList &other) const
{
    if (impl == other.impl)
        return true;
    if (!impl || !other.impl)
        return false;
    return impl->root == other.impl->root && impl->tagname == other.impl->tagname;
}

CkuvDomNode CkuvDomNodeList::item(int index) const
{
    if (!impl || index < 0)
        return CkuvDomNode();
    // Lists are live: if the tree has changed since the last build, or none has taken place, the
    // cache is refilled before it is read. The stored pointers are not referenced, so they must
    // not be used without this check.
    if (impl->timestamp < kuv_nodeListTime.load() || impl->timestamp < 0)
        impl->build();
    if (size_t(index) >= impl->list.size())
        return CkuvDomNode();
    return CkuvDomNode(impl->list[size_t(index)]);
}

int CkuvDomNodeList::length() const
{
    if (!impl)
        return 0;
    if (impl->timestamp < kuv_nodeListTime.load() || impl->timestamp < 0)
        impl->build();
    return int(impl->list.size());
}

CkuvDomNamedNodeMap::CkuvDomNamedNodeMap() : impl(nullptr) {}
CkuvDomNamedNodeMap::CkuvDomNamedNodeMap(CkuvDomNamedNodeMapPrivate *p) : impl(p) {}

CkuvDomNamedNodeMap::CkuvDomNamedNodeMap(const CkuvDomNamedNodeMap &other) : impl(other.impl)
{
    kuvDomRetain(impl);
}

CkuvDomNamedNodeMap &CkuvDomNamedNodeMap::operator=(const CkuvDomNamedNodeMap &other)
{
    kuvDomAssign(impl, other.impl);
    return *this;
}

CkuvDomNamedNodeMap::~CkuvDomNamedNodeMap()
{
    kuvDomDrop(impl);
}

// A map whose element is gone answers like a null map.
#define KUV_MAP_LIVE (impl && impl->parent)

CkuvDomNode CkuvDomNamedNodeMap::namedItem(const CkuvString &name) const
{
    return CkuvDomNode(KUV_MAP_LIVE ? impl->namedItem(name) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::setNamedItem(const CkuvDomNode &newNode)
{
    // A map can outlive its element, since each handle holds a reference to it. The parent test
    // matters because the private setters work through the parent.
    return CkuvDomNode(KUV_MAP_LIVE ? impl->setNamedItem(newNode.privateNode()) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::removeNamedItem(const CkuvString &name)
{
    return CkuvDomNode(KUV_MAP_LIVE ? impl->removeNamedItem(name) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::item(int index) const
{
    return CkuvDomNode(KUV_MAP_LIVE ? impl->item(index) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::namedItemNS(const CkuvString &nsURI, const CkuvString &localName) const
{
    return CkuvDomNode(KUV_MAP_LIVE ? impl->namedItemNS(nsURI, localName) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::setNamedItemNS(const CkuvDomNode &newNode)
{
    return CkuvDomNode(KUV_MAP_LIVE ? impl->setNamedItemNS(newNode.privateNode()) : nullptr);
}

CkuvDomNode CkuvDomNamedNodeMap::removeNamedItemNS(const CkuvString &nsURI, const CkuvString &localName)
{
    if (!KUV_MAP_LIVE)
        return CkuvDomNode();
    CkuvDomNodePrivate *n = impl->namedItemNS(nsURI, localName);
    return n ? CkuvDomNode(impl->removeNamedItem(n->name)) : CkuvDomNode();
}

int CkuvDomNamedNodeMap::length() const { return KUV_MAP_LIVE ? impl->length() : 0; }
bool CkuvDomNamedNodeMap::contains(const CkuvString &name) const { return KUV_MAP_LIVE && impl->contains(name); }

bool CkuvDomNamedNodeMap::containsNS(const CkuvString &nsURI, const CkuvString &localName) const
{
    return KUV_MAP_LIVE && impl->namedItemNS(nsURI, localName) != nullptr;
}
#undef KUV_MAP_LIVE

// ---------------------------------------------------------------- attribute and element handles

#define ATTR_IMPL static_cast<CkuvDomAttrPrivate *>(impl)
// The cast is unchecked and relies on the handle really holding an element; toElement() and the
// element searches test the node type before they build such a handle.
#define ELEM_IMPL static_cast<CkuvDomElementPrivate *>(impl)

CkuvString CkuvDomAttr::name() const { return impl ? impl->name : CkuvString(); }
bool CkuvDomAttr::specified() const { return impl && ATTR_IMPL->specified; }
CkuvString CkuvDomAttr::value() const { return impl ? impl->value : CkuvString(); }

void CkuvDomAttr::setValue(const CkuvString &v)
{
    if (!impl)
        return;
    impl->setNodeValue(v);
    ATTR_IMPL->specified = true;
}

// An attribute that was removed from its element, or never set on one, has no parent and gives a
// null handle.
CkuvDomElement CkuvDomAttr::ownerElement() const
{
    if (!impl || !impl->parent() || !impl->parent()->isElement())
        return CkuvDomElement();
    return CkuvDomElement(impl->parent());
}

CkuvString CkuvDomElement::tagName() const { return impl ? impl->name : CkuvString(); }

// Changes the stored name only; prefix and namespace stay as they were.
void CkuvDomElement::setTagName(const CkuvString &name)
{
    if (impl)
        impl->name = name;
}

CkuvDomNamedNodeMap CkuvDomElement::attributes() const { return CkuvDomNode::attributes(); }

CkuvString CkuvDomElement::attribute(const CkuvString &name, const CkuvString &defValue) const
{
    return impl ? ELEM_IMPL->attribute(name, defValue) : defValue;
}

void CkuvDomElement::setAttribute(const CkuvString &name, const CkuvString &value)
{
    if (impl)
        ELEM_IMPL->setAttribute(name, value);
}

void CkuvDomElement::setAttribute(const CkuvString &name, long long value)
{
    CkuvString x;
    x.setNum(value);
    setAttribute(name, x);
}

void CkuvDomElement::setAttribute(const CkuvString &name, unsigned long long value)
{
    CkuvString x;
    x.setNum(value);
    setAttribute(name, x);
}

void CkuvDomElement::setAttribute(const CkuvString &name, float value)
{
    CkuvString x;
    x.setNum(value, 'g', 6);
    setAttribute(name, x);
}

void CkuvDomElement::setAttribute(const CkuvString &name, double value)
{
    char buf[256];
    // Writes up to 16 significant digits, so 0.1 stays "0.1" and a third becomes
    // "0.3333333333333333".
    int n = std::snprintf(buf, sizeof buf, "%.16g", value);
    CkuvString x;
    if (n >= 1)
        x = CkuvString::fromLatin1(buf, n < int(sizeof buf) ? n : int(sizeof buf) - 1);
    else
        x.setNum(value, 'g', 6);
    setAttribute(name, x);
}

void CkuvDomElement::removeAttribute(const CkuvString &name)
{
    if (impl)
        ELEM_IMPL->removeAttribute(name);
}

CkuvDomAttr CkuvDomElement::attributeNode(const CkuvString &name)
{
    return CkuvDomAttr(impl ? ELEM_IMPL->m_attr->namedItem(name) : nullptr);
}

CkuvDomAttr CkuvDomElement::setAttributeNode(const CkuvDomAttr &newAttr)
{
    if (!impl || newAttr.isNull())
        return CkuvDomAttr();
    CkuvDomNodePrivate *n = newAttr.privateNode();
    // The result is the attribute that was displaced, null if there was none, or newAttr itself if
    // the map already holds it. A displaced node may have no reference left until the returned
    // handle takes one.
    CkuvDomNodePrivate *earlier = ELEM_IMPL->m_attr->setNamedItem(n);
    n->setParent(impl);
    return CkuvDomAttr(earlier);
}

CkuvDomAttr CkuvDomElement::removeAttributeNode(const CkuvDomAttr &oldAttr)
{
    if (!impl || oldAttr.isNull())
        return CkuvDomAttr();
    return CkuvDomAttr(ELEM_IMPL->m_attr->removeNamedItem(oldAttr.privateNode()->name));
}

CkuvDomNodeList CkuvDomElement::elementsByTagName(const CkuvString &tagname) const
{
    if (!impl)
        return CkuvDomNodeList();
    return CkuvDomNodeList(new CkuvDomNodeListPrivate(impl, tagname));
}

bool CkuvDomElement::hasAttribute(const CkuvString &name) const
{
    return impl && ELEM_IMPL->m_attr->contains(name);
}

CkuvString CkuvDomElement::attributeNS(const CkuvString nsURI, const CkuvString &localName,
                                       const CkuvString &defValue) const
{
    if (!impl)
        return defValue;
    CkuvDomNodePrivate *n = ELEM_IMPL->m_attr->namedItemNS(nsURI, localName);
    return n ? n->value : defValue;
}

void CkuvDomElement::setAttributeNS(const CkuvString nsURI, const CkuvString &qName, const CkuvString &value)
{
    if (impl)
        ELEM_IMPL->setAttributeNS(nsURI, qName, value);
}

void CkuvDomElement::setAttributeNS(const CkuvString nsURI, const CkuvString &qName, long long value)
{
    CkuvString x;
    x.setNum(value);
    setAttributeNS(nsURI, qName, x);
}

void CkuvDomElement::setAttributeNS(const CkuvString nsURI, const CkuvString &qName, unsigned long long value)
{
    CkuvString x;
    x.setNum(value);
    setAttributeNS(nsURI, qName, x);
}

void CkuvDomElement::setAttributeNS(const CkuvString nsURI, const CkuvString &qName, double value)
{
    CkuvString x;
    x.setNum(value, 'g', 6);
    setAttributeNS(nsURI, qName, x);
}

void CkuvDomElement::removeAttributeNS(const CkuvString &nsURI, const CkuvString &localName)
{
    if (!impl)
        return;
    // The namespace lookup decides whether anything is removed at all; an unknown attribute leaves
    // the element unchanged.
    CkuvDomNodePrivate *n = ELEM_IMPL->m_attr->namedItemNS(nsURI, localName);
    if (n)
        ELEM_IMPL->removeAttribute(n->name);
}

CkuvDomAttr CkuvDomElement::attributeNodeNS(const CkuvString &nsURI, const CkuvString &localName)
{
    return CkuvDomAttr(impl ? ELEM_IMPL->m_attr->namedItemNS(nsURI, localName) : nullptr);
}

CkuvDomAttr CkuvDomElement::setAttributeNodeNS(const CkuvDomAttr &newAttr)
{
    if (!impl || newAttr.isNull())
        return CkuvDomAttr();
    CkuvDomNodePrivate *n = newAttr.privateNode();
    CkuvDomNodePrivate *earlier = ELEM_IMPL->m_attr->setNamedItemNS(n);
    n->setParent(impl);
    return CkuvDomAttr(earlier);
}

CkuvDomNodeList CkuvDomElement::elementsByTagNameNS(const CkuvString &nsURI, const CkuvString &localName) const
{
    if (!impl)
        return CkuvDomNodeList();
    // The local name acts as the tag to match, and the namespace narrows it. A null nsURI would
    // accept any namespace.
    return CkuvDomNodeList(new CkuvDomNodeListPrivate(impl, localName, nsURI));
}

bool CkuvDomElement::hasAttributeNS(const CkuvString &nsURI, const CkuvString &localName) const
{
    return impl && ELEM_IMPL->m_attr->namedItemNS(nsURI, localName) != nullptr;
}

CkuvString CkuvDomElement::text() const { return impl ? ELEM_IMPL->text() : CkuvString(); }

#undef ATTR_IMPL
#undef ELEM_IMPL

} // namespace Zarvik
