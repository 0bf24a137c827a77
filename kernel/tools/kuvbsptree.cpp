/*
 * Stores the tree as two flat arrays, inner nodes in heap order and leaves behind them, so the
 * children of node i are 2i+1 and 2i+2. Call create to size the arrays, then init with depth() and
 * index 0 to place the planes; climbs then carry a visitor to the leaves.
 */
#include "kernel/tools/kuvbsptree.h"

#include <cstdlib>

namespace Zarvik {

CkuvBspTree::CkuvBspTree() : m_depth(6), m_visited(0) {}

void CkuvBspTree::create(int n, int d)
{
    if (d == -1) {
        unsigned int digits = 0;
        // Widening before llabs keeps INT_MIN in range. For n = 1000 there are 4 digits, so depth
        // 8, 255 nodes and 256 leaves; n = 0 gives depth 0, raised to 1 below.
        for (long long v = std::llabs((long long)n); v > 0; v /= 10)
            ++digits;
        m_depth = 2 * digits;
    } else {
        m_depth = d < 0 ? 0u : unsigned(d);
    }
    if (m_depth < 1)
        m_depth = 1;
    if (m_depth > MaxDepth) {
        kuvDebug("CkuvBspTree::create: depth %u too large, using %u", m_depth, MaxDepth);
        m_depth = MaxDepth;
    }
    m_nodes.resize((1 << m_depth) - 1);
    m_leaves.resize(1 << m_depth);
}

void CkuvBspTree::init(const CkuvRect &area, int depth, Node::Type type, int index)
{
    if (index < 0 || index >= m_nodes.size())
        return;
    int t = type;
    // Depth counts down by one per level, so its parity alternates the planes.
    if (type == Node::Both)
        t = (depth & 1) ? Node::HorizontalPlane : Node::VerticalPlane;
    const int cx = int(((long long)area.left() + area.right()) / 2);
    const int cy = int(((long long)area.top() + area.bottom()) / 2);
    Node &node = m_nodes[index];
    node.type = t;
    node.pos = t == Node::VerticalPlane ? cx : cy;
    if (depth - 1 <= 0)
        return;
    // The plane itself belongs to the front: for 0 to 99, cx is 49, back ends at 48 and front
    // starts at 49.
    CkuvRect front = area, back = area;
    if (t == Node::VerticalPlane) {
        front.setLeft(cx);
        back.setRight(cx - 1);
    } else {
        front.setTop(cy);
        back.setBottom(cy - 1);
    }
    init(back, depth - 1, type, 2 * index + 1);
    init(front, depth - 1, type, 2 * index + 2);
}

void CkuvBspTree::destroy()
{
    m_leaves.clear();
    m_nodes.clear();
}

void CkuvBspTree::climbTree(const CkuvRect &r, Visitor visitor, Data data)
{
    if (m_nodes.isEmpty())
        return;
    ++m_visited;
    climbTree(r, visitor, data, 0);
}

void CkuvBspTree::climbTree(const CkuvRect &r, Visitor visitor, Data data, int index)
{
    const int nodes = m_nodes.size();
    if (index >= nodes) {
        // With 3 nodes, indexes 3 to 6 are leaves 0 to 3.
        const int leaf = index - nodes;
        if (leaf < m_leaves.size())
            visitor(m_leaves[leaf], r, unsigned(m_visited), data);
        return;
    }
    const Node &node = m_nodes.at(index);
    const bool vertical = node.type == Node::VerticalPlane;
    if ((vertical ? r.left() : r.top()) < node.pos)
        climbTree(r, visitor, data, 2 * index + 1);
    if ((vertical ? r.right() : r.bottom()) >= node.pos)
        climbTree(r, visitor, data, 2 * index + 2);
}

void CkuvBspTree::insert(CkuvVector<int> &leaf, const CkuvRect &, unsigned int, Data data)
{
    leaf.append(data.i);
}

void CkuvBspTree::remove(CkuvVector<int> &leaf, const CkuvRect &, unsigned int, Data data)
{
    // Takes out one occurrence; an absent id is ignored.
    const int i = leaf.indexOf(data.i);
    if (i >= 0)
        leaf.remove(i);
}

} // namespace Zarvik
