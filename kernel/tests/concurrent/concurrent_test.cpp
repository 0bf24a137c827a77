/*
 * Checks how a result store numbers, counts and finds results that arrive out of order, in batches
 * or filtered, and how an exception store keeps and rethrows what it is given. Results are passed
 * as pointers into one shared int array, so a lookup is checked by comparing addresses and the
 * ints themselves are not read.
 */
#include "kernel/concurrent/kuvexception.h"
#include "kernel/concurrent/kuvresultstore.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

int values[20];

TEST(ResultStoreTest, OutOfOrderResultsCountWhenConsecutive)
{
    ResultStoreBase store;
    const int order[] = {2, 0, 1};
    // Index 2 arrives first and is held back because 0 and 1 are missing, so the count stays 0.
    // Index 0 makes it 1, and index 1 closes the gap, which lets 2 count as well: 3.
    const int counts[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.addResult(order[i], &values[order[i]]), order[i]);
        EXPECT_EQ(store.count(), counts[i]);
    }
    EXPECT_TRUE(store.contains(2));
    EXPECT_FALSE(store.contains(3));
    // An index of -1 lets the store pick the next one, 3 after 0 to 2.
    EXPECT_EQ(store.addResult(-1, &values[3]), 3);
}

TEST(ResultStoreTest, FilteredBatchesAndPendingResults)
{
    ResultStoreBase store;
    store.setFilterMode(true);
    // One result kept out of three covers indexes 0 to 2 and leaves two filtered. Index 3 then
    // follows as key 1.
    store.addResults(0, &values[0], 1, 3);
    store.addResult(3, &values[3]);
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.filteredCount(), 2);
    EXPECT_EQ(store.resultAt(1).item().result, &values[3]);

    ResultStoreBase ahead;
    ahead.setFilterMode(true);
    ahead.addResult(5, &values[5]);
    EXPECT_EQ(ahead.count(), 0);
    EXPECT_FALSE(ahead.hasNextResult());
    for (int i = 0; i < 5; ++i)
        ahead.addResult(i, i % 2 ? nullptr : &values[i]); // 1 and 3 filtered away
    EXPECT_EQ(ahead.count(), 4);
    EXPECT_EQ(ahead.filteredCount(), 2);
    EXPECT_EQ(ahead.resultAt(3).item().result, &values[5]);
}

TEST(ResultStoreTest, ResultWithoutIndexGoesAfterMovedPendingResults)
{
    // 5 kept and 6 filtered wait for 0 to 4; once they move in, indexes up to
    // 6 are taken and a result without an index is the next one, not key 4.
    ResultStoreBase store;
    store.setFilterMode(true);
    EXPECT_EQ(store.addResults(5, &values[5], 1, 2), 6);
    for (int i = 0; i < 5; ++i)
        store.addResult(i, &values[i]);
    EXPECT_EQ(store.count(), 6);
    EXPECT_EQ(store.filteredCount(), 1);
    EXPECT_EQ(store.addResult(-1, &values[7]), 7);
    EXPECT_EQ(store.count(), 7);
    // Index 6 was filtered and takes no key, so index 7 is found under key 6.
    const int *kept[] = {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[7]};
    for (int key = 0; key < 7; ++key) {
        ASSERT_TRUE(store.contains(key)) << key;
        EXPECT_EQ(store.resultAt(key).item().result, kept[key]) << key;
    }
}

TEST(ResultStoreTest, BatchLookupAndIteration)
{
    ResultStoreBase store;
    store.addResults(10, values, 4, 4);
    ResultIteratorBase it = store.resultAt(13);
    ASSERT_NE(it, store.end());
    EXPECT_EQ(it.vectorIndex(), 3);
    EXPECT_EQ(it.resultIndex(), 13);
    // The batch covers 10 to 13, so 14 and 9 fall just outside it on either side and give end().
    EXPECT_EQ(store.resultAt(14), store.end());
    EXPECT_EQ(store.resultAt(9), store.end());
    ResultIteratorBase walk = store.begin();
    for (int i = 0; i < 4; ++i, ++walk)
        EXPECT_EQ(walk.vectorIndex(), i);
    EXPECT_EQ(walk, store.end());
    EXPECT_EQ(store.begin().batchSize(), 4);

    ResultStoreBase single;
    single.addResult(0, &values[0]);
    EXPECT_EQ(single.resultAt(1), single.end());
}

TEST(ExceptionStoreTest, FirstExceptionKeptAndRethrownByClass)
{
    ExceptionStore store;
    store.throwPossibleException();
    EXPECT_FALSE(store.hasThrown());
    EXPECT_FALSE(store.hasException());
    store.setException(UnhandledException());
    Exception *first = store.exception().exception();
    // A second exception is dropped; the unchanged pointer shows that the first object is still
    // the one held.
    store.setException(Exception());
    EXPECT_EQ(store.exception().exception(), first);
    EXPECT_THROW(store.throwPossibleException(), UnhandledException);
    EXPECT_TRUE(store.hasThrown());

    ExceptionHolder a(new Exception);
    ExceptionHolder b = a;
    b = *&b; // self-assignment on purpose
    ExceptionHolder c;
    c = a;
    EXPECT_EQ(c.exception(), a.exception());
}

} // namespace
