#include "window/text/kuvfragmentmap_p.h"

#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {
CkuvFragmentMapData::ReallocFunction s_realloc = &std::realloc;

// All ones when the condition holds, else 0; with it a side is picked by
// arithmetic, which compilers keep free of branches.
inline unsigned maskIf(bool condition)
{
    return 0u - unsigned(condition);
}

inline unsigned pick(unsigned mask, unsigned whenSet, unsigned whenClear)
{
    return whenClear ^ ((whenClear ^ whenSet) & mask);
}
const uint32_t kTag = 0x706D6170;
const unsigned kInitialNodes = 64;
} // namespace

void CkuvFragmentMapData::setReallocFunction(ReallocFunction f)
{
    s_realloc = f ? f : &std::realloc;
}

CkuvFragmentMapData::CkuvFragmentMapData(unsigned size) : fragments(nullptr), fragmentSize(size < 32 ? 32 : size)
{
    init();
}

CkuvFragmentMapData::~CkuvFragmentMapData()
{
    std::free(fragments);
}

void CkuvFragmentMapData::init()
{
    // The first array is small; failing here leaves nothing to fall back on.
    fragments = static_cast<char *>(std::calloc(kInitialNodes, fragmentSize));
    KUV_ASSERT_X(fragments, "CkuvFragmentMapData::init", "out of memory");
    Head *h = head();
    h->tag = kTag;
    h->root = 0;
    h->freelist = 1;
    h->node_count = 0;
    h->allocated = kInitialNodes;
    h->length = 0;
    F(1)->right = 0;
    dropHint();
}

void CkuvFragmentMapData::reset()
{
    std::free(fragments);
    fragments = nullptr;
    init();
}

// Grows the array to hold at least `nodes` nodes (the head included). A
// failed reallocation leaves the old array in place and untouched: nothing
// is written through the null result.
bool CkuvFragmentMapData::grow(unsigned nodes)
{
    Head *h = head();
    if (nodes <= h->allocated)
        return true;
    const long long needed = static_cast<long long>(nodes) * fragmentSize;
    if (needed > 0x7fffffffLL) {
        kuvDebug("CkuvFragmentMapData::createFragment: map full at %u nodes", h->allocated);
        return false;
    }
    const int bytes = kuvAllocMore(int(needed), 0);
    const unsigned fit = unsigned(bytes) / fragmentSize;
    KUV_ASSERT_X(fit >= nodes, "kuvfragmentmap", "needed/fragmentSize > head->allocated");
    void *grown = s_realloc(fragments, size_t(bytes));
    if (!grown) {
        kuvDebug("CkuvFragmentMapData::createFragment: cannot grow the node array to %d bytes", bytes);
        return false;
    }
    fragments = static_cast<char *>(grown);
    h = head();
    // The free chain may end at the old end of the array, the first
    // never-used node; that node exists now and starts the unused run.
    F(h->allocated)->right = 0;
    h->allocated = fit;
    return true;
}

bool CkuvFragmentMapData::reserveMore(unsigned count)
{
    const Head *h = head();
    const unsigned long long wanted = 1ull + h->node_count + count;
    if (wanted > 0xffffffffull)
        return false;
    return grow(unsigned(wanted));
}

unsigned CkuvFragmentMapData::createFragment()
{
    Head *h = head();
    const unsigned freePos = h->freelist;
    KUV_ASSERT_X(freePos <= h->allocated, "kuvfragmentmap", "head->freelist <= head->allocated");
    if (freePos == h->allocated) {
        if (!grow(freePos + 1))
            return 0;
        h = head();
    }
    const unsigned nextFree = F(freePos)->right;
    if (nextFree) {
        h->freelist = nextFree;
    } else {
        h->freelist = freePos + 1;
        if (freePos + 1 < h->allocated)
            F(freePos + 1)->right = 0;
    }
    ++h->node_count;
    return freePos;
}

void CkuvFragmentMapData::freeFragment(unsigned i)
{
    dropHint();
    Head *h = head();
    F(i)->right = h->freelist;
    h->freelist = i;
    --h->node_count;
}

unsigned CkuvFragmentMapData::root() const
{
    const Head *h = head();
    KUV_ASSERT_X(!h->root || !F(h->root)->parent, "kuvfragmentmap", "!head->root || !fragment(head->root)->parent");
    return h->root;
}

unsigned CkuvFragmentMapData::firstNode() const
{
    unsigned n = root();
    if (!n)
        return 0;
    while (F(n)->left)
        n = F(n)->left;
    return n;
}

unsigned CkuvFragmentMapData::next(unsigned n) const
{
    KUV_ASSERT_X(n, "kuvfragmentmap", "n");
    if (F(n)->right) {
        n = F(n)->right;
        while (F(n)->left)
            n = F(n)->left;
        return n;
    }
    unsigned y = F(n)->parent;
    while (y && F(y)->right == n) {
        n = y;
        y = F(y)->parent;
    }
    return y;
}

unsigned CkuvFragmentMapData::previous(unsigned n) const
{
    if (!n) {
        n = root();
        if (!n)
            return 0;
        while (F(n)->right)
            n = F(n)->right;
        return n;
    }
    if (F(n)->left) {
        n = F(n)->left;
        while (F(n)->right)
            n = F(n)->right;
        return n;
    }
    unsigned y = F(n)->parent;
    while (y && F(y)->left == n) {
        n = y;
        y = F(y)->parent;
    }
    return y;
}

unsigned CkuvFragmentMapData::findNode(int k) const
{
    unsigned offset;
    return findNode(k, &offset);
}

unsigned CkuvFragmentMapData::findNode(int k, unsigned *offset) const
{
    *offset = 0;
    if (k < 0)
        return 0;
    unsigned key = unsigned(k);
    if (hintNode) {
        const unsigned hintSize = size(hintNode);
        if (key - hintStart < hintSize) {
            *offset = key - hintStart;
            return hintNode;
        }
        // The neighbours: a step to either side costs less than a descent.
        if (key == hintStart + hintSize) {
            const unsigned n = next(hintNode);
            if (n && size(n)) {
                hintNode = n;
                hintStart = key;
                return n;
            }
        } else if (key + 1 == hintStart) {
            const unsigned n = previous(hintNode);
            if (n && size(n)) {
                hintNode = n;
                hintStart = key + 1 - size(n);
                *offset = size(n) - 1;
                return n;
            }
        }
    }
    const unsigned wanted = key;
    unsigned x = root();
    // The side to go is chosen without a branch: at random places it is a
    // coin toss that a predictor loses half of the time, on every level.
    while (x) {
        const CkuvFragmentHeader *f = F(x);
        const unsigned left = f->size_left;
        const unsigned own = f->size_color >> 1;
        // Below left, the difference wraps past any size.
        if (key - left < own) {
            *offset = key - left;
            hintNode = x;
            hintStart = wanted - *offset;
            return x;
        }
        const unsigned right = maskIf(key >= left);
        key -= (left + own) & right;
        x = pick(right, f->right, f->left);
    }
    return 0;
}

unsigned CkuvFragmentMapData::findNodeByIndex(int ordinal) const
{
    if (ordinal < 0)
        return 0;
    unsigned i = unsigned(ordinal);
    unsigned x = root();
    while (x) {
        const CkuvFragmentHeader *f = F(x);
        if (i < f->weight_left) {
            x = f->left;
        } else if (i == f->weight_left) {
            return x;
        } else {
            i -= f->weight_left + 1;
            x = f->right;
        }
    }
    return 0;
}

unsigned CkuvFragmentMapData::positionFromTree(unsigned node) const
{
    unsigned pos = F(node)->size_left;
    unsigned x = node;
    unsigned p = F(x)->parent;
    while (p) {
        const CkuvFragmentHeader *f = F(p);
        pos += f->right == x ? f->size_left + (f->size_color >> 1) : 0u;
        x = p;
        p = f->parent;
    }
    return pos;
}

void CkuvFragmentMapData::setSize(unsigned node, unsigned newSize)
{
    KUV_ASSERT(newSize <= 0x7fffffffu);
    dropHint();
    const unsigned diff = newSize - size(node); // modular; the sums wrap back
    F(node)->size_color = (newSize << 1) | (F(node)->size_color & 1);
    head()->length += diff;
    unsigned x = node;
    unsigned p = F(x)->parent;
    while (p) {
        CkuvFragmentHeader *f = F(p);
        f->size_left += f->left == x ? diff : 0u;
        x = p;
        p = f->parent;
    }
}

void CkuvFragmentMapData::replaceChild(unsigned parent, unsigned oldChild, unsigned newChild)
{
    if (!parent) {
        head()->root = newChild;
    } else if (F(parent)->left == oldChild) {
        F(parent)->left = newChild;
    } else {
        F(parent)->right = newChild;
    }
}

void CkuvFragmentMapData::rotateLeft(unsigned x)
{
    const unsigned p = F(x)->parent;
    const unsigned y = F(x)->right;
    if (!p)
        KUV_ASSERT_X(head()->root == x, "kuvfragmentmap", "head->root == x");
    F(x)->right = F(y)->left;
    if (F(y)->left)
        F(F(y)->left)->parent = x;
    F(y)->parent = p;
    replaceChild(p, x, y);
    F(y)->left = x;
    F(x)->parent = y;
    F(y)->size_left += F(x)->size_left + size(x);
    F(y)->weight_left += F(x)->weight_left + 1;
}

void CkuvFragmentMapData::rotateRight(unsigned x)
{
    const unsigned p = F(x)->parent;
    const unsigned y = F(x)->left;
    if (!p)
        KUV_ASSERT_X(head()->root == x, "kuvfragmentmap", "head->root == x");
    F(x)->left = F(y)->right;
    if (F(y)->right)
        F(F(y)->right)->parent = x;
    F(y)->parent = p;
    replaceChild(p, x, y);
    F(y)->right = x;
    F(x)->parent = y;
    F(x)->size_left -= F(y)->size_left + size(y);
    F(x)->weight_left -= F(y)->weight_left + 1;
}

void CkuvFragmentMapData::rebalance(unsigned x)
{
    setRed(x);
    while (F(x)->parent && !isBlack(F(x)->parent)) {
        const unsigned p = F(x)->parent;
        const unsigned pp = F(p)->parent;
        KUV_ASSERT_X(pp, "kuvfragmentmap", "pp");
        if (p == F(pp)->left) {
            const unsigned y = F(pp)->right;
            if (y && !isBlack(y)) {
                setBlack(p);
                setBlack(y);
                setRed(pp);
                x = pp;
            } else {
                if (x == F(p)->right) {
                    x = p;
                    rotateLeft(x);
                }
                const unsigned np = F(x)->parent;
                const unsigned npp = F(np)->parent;
                setBlack(np);
                setRed(npp);
                rotateRight(npp);
            }
        } else {
            const unsigned y = F(pp)->left;
            if (y && !isBlack(y)) {
                setBlack(p);
                setBlack(y);
                setRed(pp);
                x = pp;
            } else {
                if (x == F(p)->left) {
                    x = p;
                    rotateRight(x);
                }
                const unsigned np = F(x)->parent;
                const unsigned npp = F(np)->parent;
                setBlack(np);
                setRed(npp);
                rotateLeft(npp);
            }
        }
    }
    setBlack(root());
}

unsigned CkuvFragmentMapData::insert_single(int key, unsigned newSize)
{
    KUV_ASSERT(newSize <= 0x7fffffffu);
    dropHint();
    const unsigned z = createFragment();
    if (!z)
        return 0;
    CkuvFragmentHeader *f = F(z);
    f->left = 0;
    f->right = 0;
    f->size_color = newSize << 1;
    f->size_left = 0;
    f->weight_left = 0;

    head()->length += newSize;
    unsigned x = head()->root;
    if (!x) {
        head()->root = z;
        f->parent = 0;
        rebalance(z);
        return z;
    }
    unsigned k = unsigned(key);
    unsigned y = 0;
    bool asLeft = false;
    // The running sums of the nodes passed on their left are raised on the
    // way down: the new node ends up in their left subtrees.
    // Sides chosen without branches, as in findNode.
    for (;;) {
        y = x;
        CkuvFragmentHeader *fx = F(x);
        const unsigned left = fx->size_left;
        const unsigned own = fx->size_color >> 1;
        asLeft = left >= k;
        // The key must fall on a fragment boundary, never inside one.
        KUV_ASSERT_X(asLeft || k >= left + own, "kuvfragmentmap", "key on a fragment boundary");
        const unsigned leftward = maskIf(asLeft);
        const unsigned child = pick(leftward, fx->left, fx->right);
        if (!child)
            break;
        fx->size_left = left + (newSize & leftward);
        fx->weight_left += 1u & leftward;
        k -= (left + own) & ~leftward;
        x = child;
    }
    F(z)->parent = y;
    if (asLeft) {
        F(y)->left = z;
        F(y)->size_left = newSize;
        F(y)->weight_left = 1;
    } else {
        F(y)->right = z;
    }
    rebalance(z);
    // Typing goes on where the new fragment is; rotations move no position.
    if (newSize && unsigned(key) + newSize <= head()->length) {
        hintNode = z;
        hintStart = unsigned(key);
    }
    return z;
}

unsigned CkuvFragmentMapData::erase_single(unsigned z)
{
    dropHint();
    const unsigned prev = previous(z);
    removeAndRebalance(z);
    freeFragment(z);
    return prev;
}

void CkuvFragmentMapData::removeAndRebalance(unsigned z)
{
    // Take the removed sizes out of the running sums first, while the paths
    // are still those of the old tree.
    unsigned y = z;
    if (F(z)->left && F(z)->right) {
        y = F(z)->right;
        while (F(y)->left)
            y = F(y)->left;
        const unsigned ys = size(y);
        unsigned c = y;
        unsigned p = F(c)->parent;
        while (p != z) {
            CkuvFragmentHeader *f = F(p);
            const bool fromLeft = f->left == c;
            f->size_left -= fromLeft ? ys : 0u;
            f->weight_left -= fromLeft ? 1u : 0u;
            c = p;
            p = f->parent;
        }
        F(y)->size_left = F(z)->size_left;
        F(y)->weight_left = F(z)->weight_left;
    }
    {
        const unsigned zs = size(z);
        head()->length -= zs;
        unsigned c = z;
        unsigned p = F(c)->parent;
        while (p) {
            CkuvFragmentHeader *f = F(p);
            const bool fromLeft = f->left == c;
            f->size_left -= fromLeft ? zs : 0u;
            f->weight_left -= fromLeft ? 1u : 0u;
            c = p;
            p = f->parent;
        }
    }

    unsigned x = 0;
    unsigned xParent = 0;
    if (!F(z)->left)
        x = F(z)->right;
    else if (!F(z)->right)
        x = F(z)->left;
    else
        x = F(y)->right;

    bool removedBlack;
    if (y != z) {
        // Relink y into z's place; nodes are never copied, so indices hold.
        F(F(z)->left)->parent = y;
        F(y)->left = F(z)->left;
        if (y != F(z)->right) {
            xParent = F(y)->parent;
            if (x)
                F(x)->parent = xParent;
            F(xParent)->left = x;
            F(y)->right = F(z)->right;
            F(F(z)->right)->parent = y;
        } else {
            xParent = y;
        }
        const unsigned zp = F(z)->parent;
        if (!zp)
            KUV_ASSERT_X(head()->root == z, "kuvfragmentmap", "head->root == z");
        replaceChild(zp, z, y);
        F(y)->parent = zp;
        removedBlack = isBlack(y);
        const uint32_t zColor = F(z)->size_color & 1;
        F(y)->size_color = (F(y)->size_color & ~1u) | zColor;
    } else {
        xParent = F(z)->parent;
        if (x)
            F(x)->parent = xParent;
        if (!xParent)
            KUV_ASSERT_X(head()->root == z, "kuvfragmentmap", "head->root == z");
        replaceChild(xParent, z, x);
        removedBlack = isBlack(z);
    }

    if (removedBlack) {
        while (x != head()->root && isBlack(x)) {
            if (x == F(xParent)->left) {
                unsigned w = F(xParent)->right;
                if (!isBlack(w)) {
                    setBlack(w);
                    setRed(xParent);
                    rotateLeft(xParent);
                    w = F(xParent)->right;
                }
                if (isBlack(F(w)->left) && isBlack(F(w)->right)) {
                    setRed(w);
                    x = xParent;
                    xParent = F(xParent)->parent;
                } else {
                    if (isBlack(F(w)->right)) {
                        setBlack(F(w)->left);
                        setRed(w);
                        rotateRight(w);
                        w = F(xParent)->right;
                    }
                    F(w)->size_color = (F(w)->size_color & ~1u) | (F(xParent)->size_color & 1);
                    setBlack(xParent);
                    if (F(w)->right)
                        setBlack(F(w)->right);
                    rotateLeft(xParent);
                    break;
                }
            } else {
                unsigned w = F(xParent)->left;
                if (!isBlack(w)) {
                    setBlack(w);
                    setRed(xParent);
                    rotateRight(xParent);
                    w = F(xParent)->left;
                }
                if (isBlack(F(w)->right) && isBlack(F(w)->left)) {
                    setRed(w);
                    x = xParent;
                    xParent = F(xParent)->parent;
                } else {
                    if (isBlack(F(w)->left)) {
                        setBlack(F(w)->right);
                        setRed(w);
                        rotateLeft(w);
                        w = F(xParent)->left;
                    }
                    F(w)->size_color = (F(w)->size_color & ~1u) | (F(xParent)->size_color & 1);
                    setBlack(xParent);
                    if (F(w)->left)
                        setBlack(F(w)->left);
                    rotateRight(xParent);
                    break;
                }
            }
        }
        if (x)
            setBlack(x);
    }
}

int CkuvFragmentMapData::checkSubtree(unsigned n, unsigned parent, uint64_t &sizeSum, uint32_t &count,
                                      std::string &error) const
{
    sizeSum = 0;
    count = 0;
    if (!n)
        return 1;
    if (n >= head()->allocated) {
        error = "node index beyond the array";
        return -1;
    }
    const CkuvFragmentHeader *f = F(n);
    if (f->parent != parent) {
        error = "parent link broken at node " + std::to_string(n);
        return -1;
    }
    if (!isBlack(n) && (!isBlack(f->left) || !isBlack(f->right))) {
        error = "red node with a red child at node " + std::to_string(n);
        return -1;
    }
    uint64_t ls, rs;
    uint32_t lc, rc;
    const int lh = checkSubtree(f->left, n, ls, lc, error);
    if (lh < 0)
        return -1;
    const int rh = checkSubtree(f->right, n, rs, rc, error);
    if (rh < 0)
        return -1;
    if (lh != rh) {
        error = "unequal black heights below node " + std::to_string(n);
        return -1;
    }
    if (f->size_left != ls || f->weight_left != lc) {
        error = "running sums wrong at node " + std::to_string(n);
        return -1;
    }
    sizeSum = ls + rs + size(n);
    count = lc + rc + 1;
    return lh + (isBlack(n) ? 1 : 0);
}

std::string CkuvFragmentMapData::checkTree() const
{
    const unsigned r = head()->root;
    if (r && !isBlack(r))
        return "red root";
    std::string error;
    uint64_t sum;
    uint32_t count;
    if (checkSubtree(r, 0, sum, count, error) < 0)
        return error;
    if (count != head()->node_count)
        return "node count " + std::to_string(head()->node_count) + " but " + std::to_string(count) + " in the tree";
    if (sum != length())
        return "length differs from the sum of the sizes";
    return std::string();
}

} // namespace Zarvik
