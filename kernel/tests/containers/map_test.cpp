/*
 * Checks the ordered map against std::map and against results worked out by hand. Random
 * insertions and removals test the order of the keys, and smaller cases cover several entries
 * under one key, missing keys, copy-on-write, bounds and iterators. Probe looks below the
 * interface at the levels of the node structure, which depend on how many insertions came before.
 * entries() flattens a map into key and value pairs in iteration order, so a whole map can be
 * compared at once.
 */
#include "kernel/kuvmap.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kernel/tests/kuvcontainertestsupport.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvtest::Other;

namespace {

// Deriving from the map gives access to d, and a Probe still copies and compares as a map.
struct Probe : CkuvMap<int, int> {
    int topLevel() const { return d->topLevel; }
};

template <class K, class V>
std::vector<std::pair<K, V>> entries(const CkuvMap<K, V> &m)
{
    std::vector<std::pair<K, V>> out;
    for (typename CkuvMap<K, V>::const_iterator i = m.begin(); i != m.end(); ++i)
        out.push_back({i.key(), i.value()});
    return out;
}

} // namespace

TEST(Map, KeepsKeysInOrderLikeTheStandardMap)
{
    std::srand(7);
    CkuvMap<int, int> m;
    std::map<int, int> ref;
    for (int i = 0; i < 3000; ++i) {
        const int k = std::rand() % 1000;
        if (i % 3 == 2) {
            EXPECT_EQ(m.remove(k), int(ref.erase(k)));
        } else {
            m.insert(k, i);
            ref[k] = i;
        }
    }
    EXPECT_EQ(m.size(), int(ref.size()));
    EXPECT_EQ(entries(m), (std::vector<std::pair<int, int>>(ref.begin(), ref.end())));
    std::vector<int> backward;
    // end() holds no entry, so the iterator steps back before each read, and the loop stops once
    // the first entry has been taken.
    for (CkuvMap<int, int>::const_iterator i = m.end(); i != m.begin();)
        backward.push_back((--i).key());
    EXPECT_EQ(int(backward.size()), m.size());
    EXPECT_EQ(backward.front(), ref.rbegin()->first);
}

TEST(Map, InsertReplacesAndMultiAddsInFront)
{
    CkuvMap<std::string, int> m;
    m.insert("b", 1);
    m.insert("a", 2);
    m.insert("b", 3);
    EXPECT_EQ(m.size(), 2);
    EXPECT_EQ(m.value("b"), 3);
    m.insertMulti("a", 4);
    EXPECT_EQ(m.values("a").at(0), 4); // the later value first
    EXPECT_EQ(m.values("a").at(1), 2);
    EXPECT_EQ(m.count("a"), 2);
    EXPECT_EQ(m.uniqueKeys().size(), 2);
    // remove() takes both entries of the key and returns their number, which leaves b with its
    // replaced value.
    EXPECT_EQ(m.remove("a"), 2);
    EXPECT_EQ(entries(m), (std::vector<std::pair<std::string, int>>{{"b", 3}}));
}

TEST(Map, MissingKeys)
{
    CkuvMap<int, std::string> m{{1, "x"}};
    CkuvMap<int, std::string> copy = m;
    EXPECT_EQ(m.remove(5), 0);
    EXPECT_FALSE(m.isSharedWith(copy)); // detached all the same
    EXPECT_EQ(m, copy);
    EXPECT_EQ(m.value(5), "");
    EXPECT_EQ(m.size(), 1);
    // value() left the size at 1 above, but operator[] inserts a default value for a missing key.
    EXPECT_EQ(m[5], "");
    EXPECT_EQ(m.size(), 2);
    EXPECT_EQ(m.take(1), "x");
    EXPECT_EQ(m.take(1), "");
    EXPECT_EQ(m.find(9), m.end());
}

TEST(Map, LevelsOfFreshAndCopiedMaps)
{
    Probe m;
    for (int i = 0; i < 7; ++i)
        m.insert(i, i);
    EXPECT_EQ(m.topLevel(), 0);
    m.insert(7, 7); // random bits 7: the first node of level 1
    EXPECT_EQ(m.topLevel(), 1);
    for (int i = 8; i < 64; ++i)
        m.insert(i, i);
    Probe copy = m;
    // The copy shares m's nodes until this call. Its 64 entries take the counter from 0 to 63, for
    // which level 2 is expected.
    copy.detach(); // the copy is built in key order from the counter 0, 1, 2, ...
    EXPECT_EQ(copy.topLevel(), 2);
    EXPECT_EQ(copy, m);
}

TEST(Map, ClearAndAssignment)
{
    CkuvMap<int, int> m{{1, 1}, {2, 2}};
    m = *&m; // self-assignment on purpose
    EXPECT_EQ(m.size(), 2);
    m.clear();
    CkuvMap<int, int> empty;
    EXPECT_TRUE(m.isSharedWith(empty));
    CkuvMap<int, int> copy = m;
    EXPECT_TRUE(copy.isSharedWith(empty));
}

TEST(Map, CopyOnWriteAndElementLifetimes)
{
    Other::reset();
    {
        CkuvMap<int, Other> a;
        for (int i = 0; i < 50; ++i)
            a.insert(i, Other(i));
        const int copied = Other::counts.copied;
        CkuvMap<int, Other> b = a;
        b[3] = Other(-3);
        // The detach copies all 50 values; assigning the new one to an entry that exists adds no
        // copy.
        EXPECT_EQ(Other::counts.copied - copied, 50);
        EXPECT_EQ(a.value(3).value, 3);
        EXPECT_EQ(b.value(3).value, -3);
        b.remove(4);
        b.erase(b.begin());
    }
    EXPECT_EQ(Other::counts.alive(), 0);
}

// The typedef hides the comma between the template arguments, at which the preprocessor would
// otherwise split the arguments of EXPECT_EQ.
typedef CkuvMap<int, std::string> TextMap;

TEST(Map, CopiesInOtherThreadsDetachAndLetGo)
{
    EXPECT_EQ(kuvtest::detachInThreads<TextMap>(
                  [] {
                      TextMap m;
                      for (int i = 0; i < 100; ++i)
                          m.insert(i, std::to_string(i));
                      return m;
                  },
                  [](TextMap &m, int t) { m.insert(0, std::to_string(t)); },
                  [](const TextMap &m, int t) {
                      // Key 0 is already there, so insert() replaces its value and the size stays
                      // 100.
                      return m.size() == 100 && m.value(0) == std::to_string(t) && m.value(99) == "99";
                  }),
              0);
}

TEST(Map, EraseAndBounds)
{
    CkuvMultiMap<int, char> m;
    // The letter comes from the size before the insertion, which gives 1 a, 3 b, 3 c, 3 d, 5 e.
    for (int k : {1, 3, 3, 3, 5})
        m.insert(k, char('a' + m.size()));
    // Entries of key 3 come newest first: d, c, b.
    CkuvMap<int, char>::iterator it = m.find(3);
    ++it;
    EXPECT_EQ(it.value(), 'c');
    // erase() returns the entry after the removed one; assigning it replaces the iterator to the
    // entry that is gone.
    it = m.erase(it);
    EXPECT_EQ(it.value(), 'b');
    EXPECT_EQ(m.count(3), 2);
    EXPECT_EQ(m.lowerBound(2).key(), 3);
    EXPECT_EQ(m.lowerBound(3).value(), 'd');
    EXPECT_EQ(m.upperBound(3).key(), 5);
    EXPECT_EQ(m.upperBound(5), m.end());
    EXPECT_TRUE(m.contains(3, 'b'));
    EXPECT_EQ(m.remove(3, 'b'), 1);
    EXPECT_EQ(m.firstKey(), 1);
    EXPECT_EQ(m.lastKey(), 5);

    CkuvMap<int, int> n{{1, 10}, {2, 20}, {3, 30}};
    CkuvMutableMapIterator<int, int> w(n);
    while (w.hasNext()) {
        // key(), value(), setValue() and remove() act on the entry passed last, so next() has to
        // come first.
        w.next();
        if (w.key() == 2)
            w.remove();
        else
            w.setValue(w.value() + 1);
    }
    EXPECT_EQ(entries(n), (std::vector<std::pair<int, int>>{{1, 11}, {3, 31}}));
    CkuvMapIterator<int, int> r(n);
    r.toBack();
    r.previous();
    EXPECT_EQ(r.key(), 3);
}
