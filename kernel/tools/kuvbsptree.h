#pragma once
// Fixed-depth binary space partition of a rectangle for item lookups: each
// leaf keeps the identifiers of the items whose rectangles reach it.

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"

namespace Zarvik {

class KUV_EXPORT CkuvBspTree {
public:
    struct Node {
        enum Type { None = 0, VerticalPlane = 1, HorizontalPlane = 2, Both = 3 };
        int pos = 0;
        int type = None;
    };

    // One word handed to the visitor; insert and remove read it as an item id.
    union Data {
        Data(int i) : i(i) {}
        Data(void *p) : ptr(p) {}
        int i;
        void *ptr;
    };

    typedef void (*Visitor)(CkuvVector<int> &leaf, const CkuvRect &r, unsigned int visited, Data data);

    // Deeper trees are refused: 1 << 20 leaves is far beyond any view.
    static const unsigned int MaxDepth = 20;

    CkuvBspTree();

    // d = -1: twice the number of decimal digits of n; at least 1.
    void create(int n, int d = -1);
    void init(const CkuvRect &area, int depth, Node::Type type, int index);
    void destroy();

    // Calls visitor with every leaf that r reaches; visited grows by one per call.
    void climbTree(const CkuvRect &r, Visitor visitor, Data data);

    static void insert(CkuvVector<int> &leaf, const CkuvRect &r, unsigned int visited, Data data);
    static void remove(CkuvVector<int> &leaf, const CkuvRect &r, unsigned int visited, Data data);

    unsigned int depth() const { return m_depth; }
    int nodeCount() const { return m_nodes.size(); }
    int leafCount() const { return m_leaves.size(); }
    const Node &node(int i) const { return m_nodes.at(i); }
    const CkuvVector<int> &leaf(int i) const { return m_leaves.at(i); }
    int visited() const { return m_visited; }

private:
    void climbTree(const CkuvRect &r, Visitor visitor, Data data, int index);

    unsigned int m_depth;
    CkuvVector<Node> m_nodes;
    int m_visited;
    CkuvVector<CkuvVector<int>> m_leaves;
};

} // namespace Zarvik
