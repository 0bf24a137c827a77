/*
 * Checks the contiguous vector, the stack and the shared data pointer. The vector tests pin down
 * exact capacities, the point at which a shared block is copied, and how elements are treated when
 * the block grows: Other must be constructed at its new address, while Relocated may be moved as
 * bytes. Both count in static members, which a test resets before it reads them. The helpers turn
 * vectors into std::vector<int> for comparison, and Value wraps a Record to show copy-on-write of
 * a single object.
 */
#include "kernel/kuvshareddata.h"
#include "kernel/kuvstack.h"
#include "kernel/kuvvector.h"

#include <string>
#include <vector>

#include "kernel/tests/kuvcontainertestsupport.h"
#include "kernel/tests/kuvtestsupport.h"

using namespace Zarvik;
using kuvtest::Other;
using kuvtest::Relocated;

namespace {

template <typename T>
std::vector<int> capacities(int appends, T value)
{
    CkuvVector<T> v;
    std::vector<int> seen;
    for (int i = 0; i < appends; ++i) {
        v.append(value);
        // A capacity is noted only when it differs from the last one, so the result has one number
        // per growth.
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    return seen;
}

std::vector<int> values(const CkuvVector<int> &v)
{
    return std::vector<int>(v.begin(), v.end());
}

template <typename T>
std::vector<int> counted(const CkuvVector<T> &v)
{
    std::vector<int> out;
    for (const T &t : v)
        out.push_back(t.value);
    return out;
}

} // namespace

TEST(Vector, GrowthRules)
{
    // The header holds no pointer, so the record sizes and with them the
    // capacities are those of the 32-bit targets.
    static_assert(sizeof(CkuvVectorTypedData<int>) == 20 && sizeof(CkuvVectorTypedData<double>) == 24, "layout");
    // With 16 bytes in front of the elements, 12 * 4 + 16 = 64 and 28 * 4 + 16 = 128 for int, and
    // 6 * 8 + 16 = 64 and 14 * 8 + 16 = 128 for double; from there on the blocks are powers of
    // two.
    EXPECT_EQ(capacities(1000, 1), (std::vector<int>{2, 4, 6, 8, 10, 12, 28, 60, 124, 252, 508, 1020}));
    EXPECT_EQ(capacities(200, 1.5), (std::vector<int>{2, 4, 6, 14, 30, 62, 126, 254}));
    // Here the capacity is n + n / 2 for the size n that no longer fitted: 2 gives 3, 4 gives 6, 7
    // gives 10 and 11 gives 16.
    EXPECT_EQ(capacities(100, Other(1)), (std::vector<int>{1, 3, 6, 10, 16, 25, 39, 60, 91, 138}));
    EXPECT_EQ(CkuvVectorData::grow(20, 13, 4, false), kuvAllocMore(13 * 4, 16) / 4);
}

TEST(Vector, ResizeShrinksOnlyBelowHalf)
{
    CkuvVector<int> v(20);
    v.append(1);
    ASSERT_EQ(v.capacity(), 28);
    // 15 is not below half of 28, so the block stays. 0 is below it and brings the smallest int
    // block, which has 2 slots; a second resize to 0 leaves that alone.
    v.resize(15);
    EXPECT_EQ(v.capacity(), 28);
    v.resize(0);
    EXPECT_EQ(v.capacity(), 2);
    v.resize(0);
    EXPECT_EQ(v.capacity(), 2);

    CkuvVector<Other> o;
    for (int i = 0; i < 5; ++i)
        o.append(Other(i));
    // For this kind the rule gives 0 + 0 / 2 = 0, so no slot is kept.
    o.resize(0);
    EXPECT_EQ(o.capacity(), 0);
}

TEST(Vector, ConcatenationTrimsCapacity)
{
    CkuvVector<int> v;
    for (int i = 0; i < 13; ++i)
        v.append(i);
    ASSERT_EQ(v.capacity(), 28);
    // Even an empty operand makes += fit the block to the joined size, from 28 down to 13.
    v += CkuvVector<int>();
    EXPECT_EQ(v.capacity(), 13);
    // Source and target are the same vector, so its 13 elements must still be readable while the
    // block is replaced. The second run starts at index 13 with 0.
    v += v;
    EXPECT_EQ(v.size(), 26);
    EXPECT_EQ(v.at(13), 0);
    EXPECT_EQ(v.at(25), 12);
}

TEST(Vector, SharingAndCopyOnWrite)
{
    CkuvVector<int> a{1, 2, 3};
    CkuvVector<int> b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    b[0] = 10;
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(values(b), (std::vector<int>{10, 2, 3}));
    a = *&a; // self-assignment on purpose
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3}));
    a.clear();
    EXPECT_TRUE(a.isSharedWith(CkuvVector<int>()));
    EXPECT_EQ(a.capacity(), 0);
}

TEST(Vector, MidAndSearch)
{
    const CkuvVector<int> v{7, 8, 7, 9};
    EXPECT_TRUE(v.mid(0).isSharedWith(v));
    // A start equal to the size is allowed and gives an empty vector, and a length beyond the end
    // is cut, so mid(2, 10) has two elements.
    EXPECT_TRUE(v.mid(4).isEmpty());
    EXPECT_EQ(values(v.mid(1, 2)), (std::vector<int>{8, 7}));
    EXPECT_EQ(values(v.mid(2, 10)), (std::vector<int>{7, 9}));
    struct Case { int value, from, expected; };
    // A negative from counts from the back: -1 starts at index 3, and -2 at index 2, before the 9.
    // 10 is lowered to 3, but -9 stays before the front and finds nothing.
    const Case cases[] = {{7, -1, 2}, {7, 1, 0}, {9, 10, 3}, {9, -2, -1}, {7, -9, -1}, {5, -1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(v.lastIndexOf(c.value, c.from), c.expected) << c.value << " from " << c.from;
    EXPECT_EQ(v.indexOf(7, 1), 2);
    EXPECT_EQ(v.value(4), 0);
    EXPECT_EQ(v.value(-1, 5), 5);
    EXPECT_TRUE(v == (CkuvVector<int>{7, 8, 7, 9}));
    EXPECT_FALSE(v == (CkuvVector<int>{7, 8, 7}));
}

TEST(Vector, InsertOfNothingOnASharedVector)
{
    CkuvVector<int> a{1, 2};
    CkuvVector<int> b = a;
    // constData() leaves the block shared, which the first check below depends on.
    const int *p = b.constData();
    // The iterator form with a count of 0 touches nothing (the iterator is
    // taken from the shared block on purpose).
    EXPECT_EQ(b.insert(const_cast<int *>(p), 0, 5), p);
    EXPECT_TRUE(a.isSharedWith(b));
    b.insert(0, 0, 5); // the index form detaches
    EXPECT_FALSE(a.isSharedWith(b));
}

TEST(Vector, InsertEraseFill)
{
    CkuvVector<int> v{1, 2, 3};
    v.insert(1, 2, 9);
    EXPECT_EQ(values(v), (std::vector<int>{1, 9, 9, 2, 3}));
    v.prepend(0);
    // Index and count: 0 1 9 9 2 3 loses the two 9s.
    v.remove(2, 2);
    EXPECT_EQ(values(v), (std::vector<int>{0, 1, 2, 3}));
    v.remove(0);
    v.pop_back();
    EXPECT_EQ(values(v), (std::vector<int>{1, 2}));
    // With a size given, fill() resizes as well, here from two elements to three.
    v.fill(4, 3);
    EXPECT_EQ(values(v), (std::vector<int>{4, 4, 4}));
    v.replace(1, 5);
    EXPECT_EQ(values(v), (std::vector<int>{4, 5, 4}));
    EXPECT_EQ(v.toList().size(), 3);
    EXPECT_EQ(v.toList().at(1), 5);
}

TEST(Vector, SizedConstructor)
{
    // Parentheses ask for four elements of value 0; braces would make one element of value 4.
    CkuvVector<int> zeros(4);
    EXPECT_EQ(values(zeros), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(zeros.capacity(), 4);
    Other::reset();
    {
        CkuvVector<Other> o(3);
        EXPECT_EQ(Other::counts.constructed, 3);
        CkuvVector<std::string> s(2);
        EXPECT_EQ(s.at(1), "");
    }
    EXPECT_EQ(Other::counts.alive(), 0);
}

TEST(Vector, OtherKindIsNeverMovedBitwise)
{
    Other::reset();
    {
        CkuvVector<Other> v;
        for (int i = 0; i < 50; ++i)
            v.append(Other(i));
        v.insert(10, 3, Other(-1));
        v.remove(0, 5);
        CkuvVector<Other> copy = v;
        copy.append(Other(99));
        for (const CkuvVector<Other> *w : {&v, &copy}) {
            // self holds the address an Other was constructed at. Moving the object as bytes would
            // keep the old address in it, and the comparison would fail.
            for (const Other &o : *w)
                EXPECT_EQ(o.self, &o.value);
        }
        // 50 + 3 - 5 = 48. The inserted elements at 10 to 12 drop to 5 to 7 when five leave the
        // front, so the old value 10 is found at index 8.
        EXPECT_EQ(counted(v).size(), 48u);
        EXPECT_EQ(v.at(5).value, -1);
        EXPECT_EQ(v.at(8).value, 10);
    }
    EXPECT_EQ(Other::counts.alive(), 0);
}

TEST(Vector, RelocatableKindGrowsWithoutCopies)
{
    Relocated::reset();
    {
        CkuvVector<Relocated> v;
        for (int i = 0; i < 40; ++i)
            v.append(Relocated(i));
        // One copy into the local and one into the block per append; no
        // copies for the growths of the private block.
        EXPECT_EQ(Relocated::counts.copied, 80);
        CkuvVector<Relocated> w = v;
        w[0] = Relocated(-1); // detach copy-constructs over the byte copy
        // The detach adds one copy for each of the 40 elements, 80 + 40 = 120; the assignment to
        // w[0] is not counted.
        EXPECT_EQ(Relocated::counts.copied, 120);
        EXPECT_EQ(v.at(0).value, 0);
        EXPECT_EQ(w.at(0).value, -1);
        v.insert(1, Relocated(7));
        EXPECT_EQ(counted(v).at(1), 7);
        EXPECT_EQ(counted(v).at(2), 1);
        v.resize(3);
        EXPECT_EQ(counted(v), (std::vector<int>{0, 7, 1}));
    }
    EXPECT_EQ(Relocated::counts.alive(), 0);
}

TEST(Vector, AppendingAnOwnElementSurvivesGrowth)
{
    CkuvVector<std::string> v{"abc"};
    // at(0) refers into the block that append() may replace, so the value has to be taken before
    // the old block goes.
    for (int i = 0; i < 30; ++i)
        v.append(v.at(0));
    for (const std::string &s : v)
        EXPECT_EQ(s, "abc");
}

TEST(Vector, CopiesInOtherThreadsDetachAndLetGo)
{
    EXPECT_EQ(kuvtest::detachInThreads<CkuvVector<std::string>>(
                  [] {
                      CkuvVector<std::string> v;
                      for (int i = 0; i < 100; ++i)
                          v.append(std::to_string(i));
                      return v;
                  },
                  [](CkuvVector<std::string> &v, int t) { v[0] = std::to_string(t); },
                  [](const CkuvVector<std::string> &v, int t) {
                      return v.size() == 100 && v.at(0) == std::to_string(t) && v.at(99) == "99";
                  }),
              0);
}

TEST(Stack, PushPopTop)
{
    CkuvStack<int> s;
    s.push(1);
    s.push(2);
    EXPECT_EQ(s.top(), 2);
    // top() returns a reference to the last element, so the assignment changes the stack itself
    // and pop() then returns 3.
    s.top() = 3;
    EXPECT_EQ(s.pop(), 3);
    EXPECT_EQ(s.pop(), 1);
    EXPECT_TRUE(s.isEmpty());
    KUV_EXPECT_DEATH_OUT(s.pop(), "ASSERT: \"!this->isEmpty\\(\\)\" in file kuvstack.h");
    KUV_EXPECT_DEATH_OUT(s.top(), "ASSERT: \"!this->isEmpty\\(\\)\" in file kuvstack.h");
}

namespace {
struct Record : CkuvSharedData {
    int x = 0;
};
class Value {
public:
    Value() : d(new Record) {}
    int x() const { return d->x; }
    // In this non-const method d-> is the access that detaches: a Record with other holders is
    // copied before x is written. The const x() reads without a copy.
    void setX(int x) { d->x = x; }
    // constData() hands out the address without detaching, so the tests can compare records and
    // counts without changing them.
    const Record *record() const { return d.constData(); }

private:
    CkuvSharedDataPointer<Record> d;
};
} // namespace

TEST(SharedDataPointer, CopiesTheRecordOnWrite)
{
    Value a;
    EXPECT_EQ(int(a.record()->ref), 1);
    Value b = a;
    EXPECT_EQ(a.record(), b.record());
    EXPECT_EQ(int(a.record()->ref), 2);
    b.setX(5);
    EXPECT_NE(a.record(), b.record());
    EXPECT_EQ(a.x(), 0);
    EXPECT_EQ(b.x(), 5);
    // The write moved b to a record of its own, so the count of the first one fell from 2 back to
    // 1.
    EXPECT_EQ(int(a.record()->ref), 1);
    EXPECT_EQ(int(b.record()->ref), 1);
    Record copy(*b.record());
    // No pointer holds this local record yet. A copied count would stand for holders that the new
    // record does not have.
    EXPECT_EQ(int(copy.ref), 0); // a copy never inherits the count
}

TEST(VectorDeath, IndexErrors)
{
    CkuvVector<int> v{1, 2};
    const CkuvVector<int> &c = v;
    KUV_EXPECT_DEATH_OUT(c.at(2), "CkuvVector<T>::at index out of range\nASSERT failure in CkuvVector<T>::at: "
                                  "\"index out of range\", file kuvvector.h");
    KUV_EXPECT_DEATH_OUT(c[-1], "CkuvVector<T>::operator\\[\\] index out of range");
    KUV_EXPECT_DEATH_OUT(v[2] = 1, "CkuvVector<T>::operator\\[\\] index out of range");
    KUV_EXPECT_DEATH_OUT(v.insert(3, 1), "CkuvVector<T>::insert index out of range");
    KUV_EXPECT_DEATH_OUT(v.remove(2), "CkuvVector<T>::remove index out of range");
    // The end of the range counts too: 1 + 2 = 3 is past the size of 2. A negative count is
    // refused with the same message.
    KUV_EXPECT_DEATH_OUT(v.remove(1, 2), "CkuvVector<T>::remove index out of range");
    KUV_EXPECT_DEATH_OUT(v.remove(0, -1), "CkuvVector<T>::remove index out of range");
    KUV_EXPECT_DEATH_OUT(v.replace(-1, 0), "CkuvVector<T>::replace index out of range");
    // mid() reports a negative start under the name of at().
    KUV_EXPECT_DEATH_OUT(v.mid(-1), "CkuvVector<T>::at index out of range");
    CkuvVector<int> e;
    KUV_EXPECT_DEATH_OUT(e.first(), "ASSERT: \"!isEmpty\\(\\)\" in file kuvvector.h");
    KUV_EXPECT_DEATH_OUT(e.pop_back(), "ASSERT: \"!isEmpty\\(\\)\" in file kuvvector.h");
}
