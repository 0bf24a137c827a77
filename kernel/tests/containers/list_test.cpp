/*
 * Checks the implicitly shared list on two levels. RawList owns one private block and stores small
 * integers as slot words, so that begin, end and alloc can be compared with numbers worked out by
 * hand. The tests of the typed list then cover sharing, copy-on-write, element lifetimes,
 * searching, iterators and range assertions, with items() turning a list into a std::vector for
 * comparison. Other and Reloc count in static members, so a test that reads the counts resets them
 * first and lets its lists die in an inner block before it expects none alive.
 */
#include "kernel/kuvlist.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/tests/kuvcontainertestsupport.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvtest::Other;
using kuvtest::Reloc;

namespace {

// The type-independent half on its own block, to watch the slot arithmetic.
struct RawList {
    CkuvListData p;
    RawList()
    {
        p.d = &CkuvListData::shared_null;
        p.d->ref.ref();
        // p must leave the shared null block here, because the destructor passes p.d to std::free,
        // which is wrong for a static object. The count of 1 shows that the new block is private.
        EXPECT_EQ(p.detach(), nullptr);
        EXPECT_EQ(p.d->ref, 1);
    }
    ~RawList() { std::free(p.d); }
    // Appends markers 0 .. n - 1 as slot words.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            *p.append() = reinterpret_cast<void *>(std::intptr_t(i));
    }
    std::vector<long> words() const
    {
        std::vector<long> out;
        for (void **s = p.begin(); s != p.end(); ++s)
            out.push_back(long(reinterpret_cast<std::intptr_t>(*s)));
        return out;
    }
};

template <typename T>
std::vector<T> items(const CkuvList<T> &l)
{
    return std::vector<T>(l.begin(), l.end());
}

} // namespace

TEST(ListData, GrowthFollowsBlockRule)
{
    // Pointer-sized slots behind the header (three counts, the flags and
    // padding to the slots' alignment): grow(n) = kuvAllocMore(n * slot, header) / slot,
    // so appending one by one passes through these counts.
    constexpr int slot = int(sizeof(void *));
    constexpr int header = CkuvListData::DataHeaderSize;
    static_assert(header == (slot == 8 ? 24 : 20), "header of the block");
    // With 8-byte slots 5 * 8 + 24 = 64, 13 * 8 + 24 = 128 and 29 * 8 + 24 = 256, so from 5 on the
    // blocks are powers of two. With 4-byte slots this holds from 11 on: 11 * 4 + 20 = 64.
    const std::vector<int> counts = slot == 8 ? std::vector<int>{2, 4, 5, 13, 29, 61, 125, 253}
                                              : std::vector<int>{3, 5, 7, 9, 11, 27, 59, 123, 251};
    RawList l;
    EXPECT_EQ(l.p.d->alloc, 0);
    std::vector<int> seen;
    for (int i = 0; i < 130; ++i) {
        *l.p.append() = nullptr;
        if (seen.empty() || seen.back() != l.p.d->alloc)
            seen.push_back(l.p.d->alloc);
    }
    EXPECT_EQ(seen, counts);
    for (int n : seen)
        EXPECT_EQ(CkuvListData::grow(n), kuvAllocMore(n * slot, header) / slot);
}

TEST(ListData, PrependToEmptyBlockUsesLastSlot)
{
    RawList l;
    *l.p.prepend() = reinterpret_cast<void *>(7);
    const int n = CkuvListData::grow(1); // 2 slots with 64-bit pointers, 3 with 32-bit
    EXPECT_EQ(l.p.d->alloc, n);
    // The word sits in the last slot, which leaves n - 1 free slots in front for further prepends:
    // with n = 2, begin is 1 and end is 2.
    EXPECT_EQ(l.p.d->begin, n - 1);
    EXPECT_EQ(l.p.d->end, n);
    EXPECT_EQ(l.words(), (std::vector<long>{7}));
}

TEST(ListData, AppendCompactsWhenFrontIsMostlyFree)
{
    RawList l;
    // A count that appending one by one reaches exactly (13 slots with 64-bit
    // pointers, 7 with 32-bit): the block is full.
    const int full = CkuvListData::grow(6);
    l.fill(full);
    ASSERT_EQ(l.p.d->alloc, full);
    // With full = 13 this is 26 / 3 + 1 = 9: four words stay in slots 9 to 12, with no free slot
    // behind them.
    const int removed = 2 * full / 3 + 1; // first slot in use past two thirds
    for (int i = 0; i < removed; ++i)
        l.p.remove(0);
    EXPECT_EQ(l.p.d->begin, removed);
    *l.p.append() = reinterpret_cast<void *>(99);
    // The append slides the words forward instead of growing the block. With kept = 4 they go to
    // slots 4 to 7 and the new word to slot 8, so end is 2 * 4 + 1 = 9 and four slots stay free in
    // front.
    const int kept = full - removed;
    EXPECT_EQ(l.p.d->alloc, full);
    EXPECT_EQ(l.p.d->begin, kept);
    EXPECT_EQ(l.p.d->end, 2 * kept + 1);
    std::vector<long> words;
    for (int i = removed; i < full; ++i)
        words.push_back(i);
    words.push_back(99);
    EXPECT_EQ(l.words(), words);
}

TEST(ListData, RemoveAndInsertShiftTheShorterOrTailSide)
{
    RawList l;
    l.fill(6);
    // begin tells which side was shifted: it advances when the words before the gap move up and
    // stays when those behind it move down. The words become 0 2 3 4 5, then 0 2 4 5, then 0 2 5.
    const int begin = l.p.d->begin;
    l.p.remove(1); // 1 < 5: head moves
    EXPECT_EQ(l.p.d->begin, begin + 1);
    l.p.remove(2); // size 5, 2 < 3: head moves
    EXPECT_EQ(l.p.d->begin, begin + 2);
    l.p.remove(2); // size 4, tie: tail moves
    EXPECT_EQ(l.p.d->begin, begin + 2);
    // The parentheses around the vector keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(l.words(), (std::vector<long>{0, 2, 5}));
    // end grows although only one word precedes the gap and slots are free in front, so insertion
    // does not choose the shorter side as removal does.
    const int end = l.p.d->end;
    *l.p.insert(1) = reinterpret_cast<void *>(8); // middle insertion shifts the tail
    EXPECT_EQ(l.p.d->end, end + 1);
    EXPECT_EQ(l.words(), (std::vector<long>{0, 8, 2, 5}));
    l.p.remove(1, 2);
    EXPECT_EQ(l.words(), (std::vector<long>{0, 5}));
}

TEST(ListData, MoveKeepsTheOrderOfTheOthers)
{
    // Both strategies of each direction: a block with room at both ends, and
    // distances long and short compared with the size.
    for (int from : {0, 1, 8, 9}) {
        for (int to : {0, 1, 8, 9}) {
            // A fresh block for each pair, so that no move starts from the result of another.
            RawList l;
            l.fill(13);
            l.p.remove(0);
            l.p.remove(0);
            l.p.remove(10); // room at both ends, size 10, values 2 .. 11
            std::vector<long> expected = l.words();
            // to is the position in the finished order, so the model erases first and inserts
            // afterwards. Moving 1 to 8 gives 2 4 5 6 7 8 9 10 3 11.
            long v = expected[from];
            expected.erase(expected.begin() + from);
            expected.insert(expected.begin() + to, v);
            l.p.move(from, to);
            EXPECT_EQ(l.words(), expected) << from << " -> " << to;
        }
    }
}

TEST(List, EmptyListsShareTheNullBlock)
{
    CkuvList<int> a;
    CkuvList<int> b;
    EXPECT_TRUE(a.isSharedWith(b));
    a.append(1);
    EXPECT_FALSE(a.isSharedWith(b));
    a.clear();
    EXPECT_TRUE(a.isSharedWith(b));
}

TEST(List, CopyOnWrite)
{
    CkuvList<int> a{1, 2, 3};
    CkuvList<int> b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    // The non-const operator[] detaches before the write, so only b's block changes. b has then
    // given up its share of the first block, which is why a counts as detached too.
    b[1] = 20;
    EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(items(b), (std::vector<int>{1, 20, 3}));
    EXPECT_TRUE(a.isDetached());
    EXPECT_TRUE(b.isDetached());
}

TEST(List, UnsharableBlockIsCopiedAtOnce)
{
    CkuvList<int> a{1, 2};
    // With sharing switched off, the copy constructor and the assignment both have to build a
    // block of their own at once, without waiting for a write.
    a.setSharable(false);
    CkuvList<int> b = a;
    EXPECT_FALSE(a.isSharedWith(b));
    CkuvList<int> c;
    c = a;
    EXPECT_FALSE(c.isSharedWith(a));
    EXPECT_EQ(c, a);
}

TEST(List, HeapElementsAreCopiedAndDestroyedOnce)
{
    Other::reset();
    {
        CkuvList<Other> a;
        for (int i = 0; i < 10; ++i)
            a.append(Other(i));
        EXPECT_EQ(Other::counts.alive(), 10);
        // This object drops to index 2 with removeFirst() and returns to index 3 with prepend(),
        // so at(3) below names the same object again.
        const Other *addr = &a.at(3);
        a.removeFirst();
        a.append(Other(50));
        a.prepend(Other(51));
        EXPECT_EQ(&a.at(3), addr); // heap elements never move
        const int copied = Other::counts.copied;
        CkuvList<Other> b = a;
        EXPECT_EQ(Other::counts.copied, copied);
        b.append(Other(60)); // one detach copies every element once, then the new one
        // The detach copies the 11 shared elements and the append copies its argument: 11 + 1 =
        // 12.
        EXPECT_EQ(Other::counts.copied - copied, 12);
        EXPECT_EQ(a.size(), 11);
        EXPECT_EQ(b.size(), 12);
    }
    EXPECT_EQ(Other::counts.alive(), 0);
}

TEST(List, BracedListsTakeOneBlockOfTheirSize)
{
    Other::reset();
    {
        const Other one(1), two(2), three(3);
        CkuvList<Other> a{one, two, three};
        // Three locals and three elements; the copies in the initializer list's own array are gone
        // once the declaration ends.
        EXPECT_EQ(Other::counts.alive(), 6);
        EXPECT_EQ(a.at(2).value, 3);
        EXPECT_TRUE(a.isDetached());
        a.append(Other(4)); // grows and appends like any other block
        a.prepend(Other(0));
        EXPECT_EQ(a.size(), 5);
        EXPECT_EQ(a.first().value, 0);
        EXPECT_EQ(a.last().value, 4);
    }
    EXPECT_EQ(Other::counts.alive(), 0);
    CkuvList<int> none{};
    EXPECT_TRUE(none.isSharedWith(CkuvList<int>()));
    CkuvList<int *> cells{nullptr, nullptr};
    EXPECT_EQ(cells.size(), 2);
    CkuvList<int *> copy = cells;
    copy.append(nullptr);
    EXPECT_EQ(cells.size(), 2);
}

TEST(List, RelocatableElementsLiveInTheSlots)
{
    Reloc::reset();
    {
        CkuvList<Reloc> a;
        for (int i = 0; i < 20; ++i)
            a.append(Reloc(i));
        // One temporary and one copy per append; growth moves slots bitwise.
        EXPECT_EQ(Reloc::counts.copied, 20);
        // 0 and 1 go, which leaves the 18 values 2 to 19 and puts 19 at index 17.
        a.removeAt(0);
        a.takeAt(0);
        CkuvList<Reloc> b = a;
        b[0] = Reloc(-1);
        EXPECT_EQ(a.at(0).value, 2);
        EXPECT_EQ(b.at(0).value, -1);
        EXPECT_EQ(b.at(17).value, 19);
    }
    EXPECT_EQ(Reloc::counts.alive(), 0);
}

TEST(List, AddingAnOwnElementSurvivesGrowth)
{
    CkuvList<Reloc> r{Reloc(5)};
    CkuvList<Other> o{Other(6)};
    for (int i = 0; i < 40; ++i) {
        // The argument refers to an element of the list being changed. A Reloc lives in a slot, so
        // its value must be taken before the slots move or the block is replaced; an Other keeps
        // its heap address.
        r.append(r.at(0));
        r.prepend(r.last());
        // Index 2 exists even in the first round: one element, the append and the prepend make
        // three.
        r.insert(1, r.at(2));
        o.append(o.at(0));
        o.prepend(o.last());
    }
    for (const Reloc &x : r)
        EXPECT_EQ(x.value, 5);
    for (const Other &x : o)
        EXPECT_EQ(x.value, 6);
}

TEST(List, AppendingAListToItself)
{
    CkuvList<Other> a{Other(1), Other(2)};
    // The source grows while it is being read, so the number of elements to copy must be fixed
    // beforehand: 2 become 4, then 8.
    a += a;
    a += a;
    std::vector<int> v;
    for (const Other &x : a)
        v.push_back(x.value);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(List, RemoveAllWithOwnElementAndSharedBlock)
{
    CkuvList<int> a{3, 1, 3, 3, 2};
    CkuvList<int> b = a;
    EXPECT_EQ(b.removeAll(9), 0);
    EXPECT_FALSE(a.isSharedWith(b)); // detached although nothing matched
    // first() returns a reference to the leading 3. Comparing through it while elements shift
    // could read 1 instead and miss the other 3s, so the value has to be kept apart.
    EXPECT_EQ(a.removeAll(a.first()), 3);
    EXPECT_EQ(items(a), (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.removeOne(3));
    EXPECT_EQ(items(b), (std::vector<int>{1, 3, 3, 2}));
    EXPECT_FALSE(b.removeOne(7));
}

TEST(List, IndexOfStartPositions)
{
    const CkuvList<int> l{4, 5, 4, 6};
    struct Case { int value, from, expected; };
    // A negative from counts from the back: -1 starts at index 3, where it finds 6 but no 4. -9
    // gives -9 + 4 = -5 and is raised to 0, while 4 is past the last index and finds nothing.
    const Case cases[] = {
        {4, 0, 0}, {4, 1, 2}, {6, -1, 3}, {4, -1, -1}, {4, 4, -1}, {4, -9, 0}, {7, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(l.indexOf(c.value, c.from), c.expected) << c.value << " from " << c.from;
    EXPECT_EQ(l.lastIndexOf(4), 2);
    EXPECT_EQ(l.lastIndexOf(4, 1), 0);
    EXPECT_EQ(l.lastIndexOf(6, 10), 3);
    EXPECT_EQ(l.count(4), 2);
}

TEST(List, EqualityComparesFromTheBack)
{
    CkuvList<int> a{1, 2, 3};
    CkuvList<int> b{1, 2, 3};
    CkuvList<int> c{1, 2};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    b.last() = 4;
    EXPECT_TRUE(a != b);
}

TEST(List, AccessReplaceSwapMove)
{
    CkuvList<int> l{0, 1, 2, 3, 4};
    EXPECT_EQ(l.value(2), 2);
    // Out of range, value() returns a default-constructed T, here 0, or the fallback passed in,
    // where at() would assert.
    EXPECT_EQ(l.value(5), 0);
    EXPECT_EQ(l.value(-1, 9), 9);
    l.replace(0, 10);
    l.swap(1, 4);
    EXPECT_EQ(items(l), (std::vector<int>{10, 4, 2, 3, 1}));
    l.move(0, 4);
    EXPECT_EQ(items(l), (std::vector<int>{4, 2, 3, 1, 10}));
    l.move(4, 0);
    EXPECT_EQ(items(l), (std::vector<int>{10, 4, 2, 3, 1}));
    EXPECT_EQ(l.takeAt(1), 4);
    EXPECT_EQ(l.takeFirst(), 10);
    EXPECT_EQ(l.takeLast(), 1);
    EXPECT_EQ(items(l), (std::vector<int>{2, 3}));
    EXPECT_EQ(items(CkuvList<int>{1, 2, 3, 4}.mid(1, 2)), (std::vector<int>{2, 3}));
}

TEST(List, IteratorsWorkWithStandardAlgorithms)
{
    CkuvList<int> l{5, 3, 9, 1, 7};
    std::sort(l.begin(), l.end());
    EXPECT_EQ(items(l), (std::vector<int>{1, 3, 5, 7, 9}));
    // The range is half open: 3 and 5 go, and the result points to the element that followed them.
    CkuvList<int>::iterator it = l.erase(l.begin() + 1, l.begin() + 3);
    EXPECT_EQ(*it, 7);
    EXPECT_EQ(items(l), (std::vector<int>{1, 7, 9}));
    int sum = 0;
    for (int x : l)
        sum += x;
    EXPECT_EQ(sum, 17);

    CkuvMutableListIterator<int> m(l);
    while (m.hasNext()) {
        // remove() drops the element that next() has just returned, so it needs a next() before
        // it; the loop then goes on with 9.
        if (m.next() == 7)
            m.remove();
    }
    EXPECT_EQ(items(l), (std::vector<int>{1, 9}));
    CkuvListIterator<int> r(l);
    r.toBack();
    EXPECT_EQ(r.previous(), 9);
}

TEST(List, BinaryFind)
{
    const CkuvList<int> l{1, 3, 3, 3, 8};
    EXPECT_EQ(kuvBinaryFind(l.begin(), l.begin(), 3), l.begin());
    EXPECT_EQ(kuvBinaryFind(l.begin(), l.end(), 3) - l.begin(), 3); // last of the equal ones
    // A missing value gives the end of the range, not the place where it would be inserted, which
    // is index 4 for 5.
    EXPECT_EQ(kuvBinaryFind(l.begin(), l.end(), 5), l.end());
    EXPECT_EQ(kuvBinaryFind(l.begin(), l.end(), 8) - l.begin(), 4);
    EXPECT_EQ(kuvBinaryFind(l.begin(), l.end(), 1) - l.begin(), 0);
}

TEST(ListDeath, IndexErrors)
{
    CkuvList<int> l{1, 2};
    // The const reference selects the const overloads of at() and operator[]; l[2] goes through
    // the other one.
    const CkuvList<int> &c = l;
    KUV_EXPECT_DEATH_OUT(c.at(2), "CkuvList<T>::at index out of range\nASSERT failure in CkuvList<T>::at: "
                                  "\"index out of range\", file kuvlist.h");
    KUV_EXPECT_DEATH_OUT(c[-1], "CkuvList<T>::operator\\[\\] index out of range");
    KUV_EXPECT_DEATH_OUT(l[2] = 0, "CkuvList<T>::operator\\[\\] index out of range");
    KUV_EXPECT_DEATH_OUT(l.takeAt(5), "CkuvList<T>::takeAt index out of range");
    KUV_EXPECT_DEATH_OUT(l.replace(2, 0), "CkuvList<T>::replace index out of range");
    KUV_EXPECT_DEATH_OUT(l.swap(0, 2), "CkuvList<T>::swap index out of range");
    KUV_EXPECT_DEATH_OUT(l.move(-1, 0), "CkuvList<T>::move index out of range");
    CkuvList<int> e;
    KUV_EXPECT_DEATH_OUT(e.first(), "ASSERT: \"!isEmpty\\(\\)\" in file kuvlist.h");
    KUV_EXPECT_DEATH_OUT(e.removeLast(), "ASSERT: \"!isEmpty\\(\\)\" in file kuvlist.h");
}

TEST(List, CopiesInOtherThreadsDetachAndLetGo)
{
    // Holders of one block detach and drop it at the same time; whoever
    // lets go last frees it, and no holder sees another's writes.
    EXPECT_EQ(kuvtest::detachInThreads<CkuvList<std::string>>(
                  [] {
                      CkuvList<std::string> l;
                      for (int i = 0; i < 100; ++i)
                          l.append(std::to_string(i));
                      return l;
                  },
                  [](CkuvList<std::string> &l, int t) {
                      // Append and removeFirst() keep the size at 100 and shift the old strings
                      // down by one, so "50" ends at index 49 and the new string at 99.
                      l.append(std::to_string(t));
                      l.removeFirst();
                  },
                  [](const CkuvList<std::string> &l, int t) {
                      return l.size() == 100 && l.at(99) == std::to_string(t) && l.at(49) == "50";
                  }),
              0);
}
