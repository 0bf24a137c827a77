/*
 * Files results by index and finds them again inside batches. Every insertion goes through
 * insertResultItem, which either stores the item or parks it until all indexes before it are
 * accounted for, then retries the parked ones. Filtered results leave no gap: later items move
 * down by the number dropped so far.
 */
#include "kernel/concurrent/kuvresultstore.h"

namespace Zarvik {

// Steps within a batch first, then to the next map entry; a single result has m_count 0 and so
// always moves on.
ResultIteratorBase ResultIteratorBase::operator++()
{
    if (m_vectorIndex + 1 < mapIterator.value().m_count) {
        ++m_vectorIndex;
    } else {
        ++mapIterator;
        m_vectorIndex = 0;
    }
    return *this;
}

void ResultIteratorBase::batchedAdvance()
{
    ++mapIterator;
    m_vectorIndex = 0;
}

ResultStoreBase::ResultStoreBase() : insertIndex(0), m_resultCount(0), m_filterMode(false), m_filteredResults(0) {}

ResultStoreBase::~ResultStoreBase() = default;

ResultIteratorBase ResultStoreBase::begin() const { return ResultIteratorBase(m_results.begin()); }
ResultIteratorBase ResultStoreBase::end() const { return ResultIteratorBase(m_results.end()); }

ResultIteratorBase ResultStoreBase::resultAt(int index) const
{
    if (m_results.isEmpty())
        return end();
    // The map holds only the first index of each batch, so an index inside one is found by
    // stepping back. With three results at key 4, index 6 gives offset 2 and is found, while index
    // 7 gives offset 3 and yields end().
    CkuvMap<int, ResultItem>::const_iterator it = m_results.lowerBound(index);
    if (it == m_results.end()) {
        --it;
        if (!it.value().isVector())
            return end();
    } else if (it.key() > index) {
        if (it == m_results.begin())
            return end();
        --it;
    }
    const int offset = index - it.key();
    if (offset >= it.value().count() || (!it.value().isVector() && offset != 0))
        return end();
    return ResultIteratorBase(it, offset);
}

// Index -1 means the next free place. An explicit index only ever raises insertIndex: from 2,
// three results at 5 make it 8.
int ResultStoreBase::updateInsertIndex(int index, int count)
{
    if (index == -1) {
        index = insertIndex;
        insertIndex += count;
    } else {
        insertIndex = insertIndex > index + count ? insertIndex : index + count;
    }
    return index;
}

// Extends the gapless run from index 0. With singles at 0 and 2 the count is 1; storing 1 takes it
// to 3.
void ResultStoreBase::syncResultCount()
{
    ResultIteratorBase it = resultAt(m_resultCount);
    while (it != end()) {
        m_resultCount += it.batchSize();
        it = resultAt(m_resultCount);
    }
}

void ResultStoreBase::insertResultItemIfValid(int index, ResultItem &item)
{
    if (item.isValid()) {
        m_results[index] = item;
        syncResultCount();
    } else {
        m_filteredResults += item.count();
    }
}

void ResultStoreBase::syncPendingResults()
{
    // Results that waited for their turn go in once everything before them is in.
    while (!pendingResults.isEmpty() && pendingResults.begin().key() == m_resultCount + m_filteredResults) {
        // Copied out before erase destroys the entry. Each insertion can raise the sum in the
        // condition to the next waiting key.
        ResultItem item = pendingResults.begin().value();
        const int key = pendingResults.begin().key();
        pendingResults.erase(pendingResults.begin());
        // Its indexes are taken now: a result added without an index goes
        // after them instead of over a stored one.
        updateInsertIndex(key, item.count());
        insertResultItemIfValid(key - m_filteredResults, item);
    }
}

int ResultStoreBase::insertResultItem(int index, ResultItem &item)
{
    int storeIndex;
    // The shift for an item is known only once everything before it has arrived, so in filter mode
    // an item past insertIndex waits.
    if (m_filterMode && index != -1 && index > insertIndex) {
        pendingResults[index] = item;
        storeIndex = index;
    } else {
        storeIndex = updateInsertIndex(index, item.count());
        insertResultItemIfValid(storeIndex - m_filteredResults, item);
    }
    syncPendingResults();
    return storeIndex;
}

int ResultStoreBase::addResult(int index, const void *result)
{
    ResultItem item(result);
    return insertResultItem(index, item);
}

int ResultStoreBase::addResults(int index, const void *results, int vectorSize, int totalCount)
{
    if (!m_filterMode || vectorSize == totalCount) {
        ResultItem item(results, vectorSize);
        return insertResultItem(index, item);
    }
    if (vectorSize > 0) {
        ResultItem item(results, vectorSize);
        insertResultItem(index, item);
    }
    // A null item stands for the dropped tail. If 2 of 4 results at index 0 are kept,
    // m_filteredResults becomes 2 and the batch at index 4 is stored at 2.
    ResultItem filtered(nullptr, totalCount - vectorSize);
    return insertResultItem(index + vectorSize, filtered);
}

} // namespace Zarvik
