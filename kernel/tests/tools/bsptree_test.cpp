/*
 * Exercises a binary space partitioning tree from sizing to teardown: create() fixes the depth,
 * init() places the planes, and climbTree() then calls a function for each leaf a rectangle
 * reaches. Inserting, removing and querying all go through that one climb with different
 * callbacks. Small trees are checked against planes worked out by hand, a larger one against a
 * plain overlap test of every item. Query results travel through a file-level pointer, so queries
 * cannot be nested.
 */
#include "kernel/tools/kuvbsptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace Zarvik;

namespace {

// What one query met: an item appears once per leaf that holds it, so duplicates are expected,
// while stamps has one entry per leaf.
struct Visit {
    std::vector<int> items;
    std::vector<unsigned int> stamps;
    int leaves = 0;
};

// The callback is a plain function without captures, so this pointer tells it where to write. It
// is set only while query() climbs; collect() must not run at other times.
Visit *g_visit = nullptr;

void collect(CkuvVector<int> &leaf, const CkuvRect &, unsigned int visited, CkuvBspTree::Data)
{
    ++g_visit->leaves;
    g_visit->stamps.push_back(visited);
    for (int i = 0; i < leaf.size(); ++i)
        g_visit->items.push_back(leaf.at(i));
}

Visit query(CkuvBspTree &tree, const CkuvRect &r)
{
    Visit v;
    g_visit = &v;
    tree.climbTree(r, collect, CkuvBspTree::Data(0));
    // v goes out of scope on return, so the pointer must not outlive the climb.
    g_visit = nullptr;
    return v;
}

CkuvBspTree builtTree(int depth, const CkuvRect &area, CkuvBspTree::Node::Type type = CkuvBspTree::Node::Both)
{
    CkuvBspTree tree;
    tree.create(0, depth);
    // init() gets the depth the tree settled on, since create() may adjust the one asked for, as
    // it does for 0.
    tree.init(area, int(tree.depth()), type, 0);
    return tree;
}

TEST(BspTree, DepthFromItemCount)
{
    // A tree of depth d has 2^d - 1 nodes and 2^d leaves, so depth 3 means 7 and 8. A d of -1
    // leaves the depth to the item count; 0 is raised to 1 and 64 cut to MaxDepth.
    const struct {
        int n, d;
        unsigned int depth;
        int nodes, leaves;
    } cases[] = {
        {0, -1, 1, 1, 2}, {5, -1, 2, 3, 4}, {150, -1, 6, 63, 64}, {100, 3, 3, 7, 8}, {-42, -1, 4, 15, 16},
        {10, 0, 1, 1, 2}, {1, 64, CkuvBspTree::MaxDepth, (1 << CkuvBspTree::MaxDepth) - 1, 1 << CkuvBspTree::MaxDepth},
    };
    for (const auto &c : cases) {
        CkuvBspTree tree;
        EXPECT_EQ(tree.depth(), 6u);
        tree.create(c.n, c.d);
        EXPECT_EQ(tree.depth(), c.depth) << c.n << " " << c.d;
        EXPECT_EQ(tree.nodeCount(), c.nodes) << c.n << " " << c.d;
        EXPECT_EQ(tree.leafCount(), c.leaves) << c.n << " " << c.d;
    }
}

TEST(BspTree, SplitPlanes)
{
    CkuvBspTree tree = builtTree(2, CkuvRect(0, 0, 100, 100));
    EXPECT_EQ(tree.node(0).type, CkuvBspTree::Node::VerticalPlane);
    // The area covers 0 to 99 inclusive, and (0 + 99) / 2 rounds down to 49.
    EXPECT_EQ(tree.node(0).pos, 49);
    for (int i : {1, 2}) {
        EXPECT_EQ(tree.node(i).type, CkuvBspTree::Node::HorizontalPlane);
        EXPECT_EQ(tree.node(i).pos, 49);
    }
    // One axis only: halves of halves; the front half holds the centre line.
    CkuvBspTree v = builtTree(2, CkuvRect(0, 0, 100, 100), CkuvBspTree::Node::VerticalPlane);
    EXPECT_EQ(v.node(0).pos, 49);
    // The front half is 0 to 49, split at 24; the back half is 50 to 99, split at 74.
    EXPECT_EQ(v.node(1).pos, 24);
    EXPECT_EQ(v.node(2).pos, 74);
    // Coordinates whose sum leaves 32 bits.
    CkuvBspTree far = builtTree(1, CkuvRect::fromCoords(2000000000, 0, 2100000000, 10), CkuvBspTree::Node::VerticalPlane);
    EXPECT_EQ(far.node(0).pos, 2050000000);
}

TEST(BspTree, InsertQueryRemove)
{
    CkuvBspTree tree = builtTree(2, CkuvRect(0, 0, 100, 100));
    // The straddling item covers x 40 to 59 and so crosses the plane at 49, but its y range of 10
    // to 14 stays on one side.
    const CkuvRect small(10, 10, 5, 5), straddling(40, 10, 20, 5), everywhere(0, 0, 100, 100);
    tree.climbTree(small, CkuvBspTree::insert, CkuvBspTree::Data(1));
    tree.climbTree(straddling, CkuvBspTree::insert, CkuvBspTree::Data(2));
    tree.climbTree(everywhere, CkuvBspTree::insert, CkuvBspTree::Data(3));

    Visit v = query(tree, small);
    EXPECT_EQ(v.leaves, 1);
    std::sort(v.items.begin(), v.items.end());
    // Item 2 does not touch the query rectangle but shares its leaf: a query returns whole leaves,
    // and exact overlap is left to the caller.
    EXPECT_EQ(v.items, (std::vector<int>{1, 2, 3}));

    // The straddling item sits in two leaves; one query meets it twice with
    // the same stamp, and a new query has a new stamp.
    v = query(tree, straddling);
    EXPECT_EQ(v.leaves, 2);
    EXPECT_EQ(std::count(v.items.begin(), v.items.end(), 2), 2);
    EXPECT_EQ(v.stamps[0], v.stamps[1]);
    const unsigned int stamp = v.stamps[0];
    EXPECT_EQ(query(tree, small).stamps[0], stamp + 1);

    v = query(tree, CkuvRect(70, 70, 5, 5));
    EXPECT_EQ(v.items, (std::vector<int>{3}));

    // Removing an id the leaf lacks leaves it as it was.
    tree.climbTree(small, CkuvBspTree::remove, CkuvBspTree::Data(99));
    EXPECT_EQ(query(tree, small).items.size(), 3u);
    // Removal uses the rectangle of the insertion, so that it reaches the same leaves; a smaller
    // one could leave copies behind.
    tree.climbTree(straddling, CkuvBspTree::remove, CkuvBspTree::Data(2));
    v = query(tree, straddling);
    EXPECT_EQ(std::count(v.items.begin(), v.items.end(), 2), 0);

    tree.destroy();
    EXPECT_EQ(query(tree, everywhere).leaves, 0);
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST(BspTree, QueriesFindEveryOverlappingItem)
{
    CkuvBspTree tree;
    tree.create(300);
    const CkuvRect area(0, 0, 640, 480);
    tree.init(area, int(tree.depth()), CkuvBspTree::Node::Both, 0);
    std::vector<CkuvRect> items;
    unsigned int seed = 7;
    // A fixed seed and wrapping unsigned arithmetic make the sequence repeatable. The shift drops
    // the low bits, which repeat after short periods in such a generator.
    auto next = [&seed](int m) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(m));
    };
    for (int i = 0; i < 300; ++i) {
        // Items may stick out of the area, up to x = 678 against 639, and must be found all the
        // same.
        items.push_back(CkuvRect(next(620), next(460), 1 + next(60), 1 + next(40)));
        tree.climbTree(items.back(), CkuvBspTree::insert, CkuvBspTree::Data(i));
    }
    for (int q = 0; q < 50; ++q) {
        const CkuvRect r(next(600), next(440), 1 + next(100), 1 + next(100));
        const Visit v = query(tree, r);
        const std::set<int> found(v.items.begin(), v.items.end());
        for (int i = 0; i < 300; ++i) {
            // Checked in one direction only: extra items from shared leaves are fine, a missing
            // one is not.
            if (items[std::size_t(i)].intersects(r)) {
                EXPECT_TRUE(found.count(i)) << "query " << q << " item " << i;
            }
        }
        // A query covers at most 100 by 100 of 640 by 480, so visiting every leaf would mean the
        // planes rule nothing out.
        EXPECT_LT(v.leaves, tree.leafCount()) << "query " << q;
    }
}

} // namespace
