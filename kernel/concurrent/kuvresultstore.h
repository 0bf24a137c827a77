/*
 * Declares a map from the first index of each batch to its item, and an iterator that pairs a map
 * position with an offset inside the batch. Adding goes through the protected insertion steps,
 * which keep the counters and the two maps in line with each other.
 */
#pragma once
// Untyped results of work done elsewhere, indexed by their place in the whole
// sequence; they may arrive out of order, in batches, or filtered away. The
// store neither owns the results nor locks: its owner guards it.

#include "kernel/kuvglobal.h"
#include "kernel/kuvmap.h"

namespace Zarvik {

// A null result marks a range that was filtered out, and count() then tells how many indexes it
// covers.
class KUV_EXPORT ResultItem {
public:
    ResultItem(const void *result, int count) : m_count(count), result(result) {}
    explicit ResultItem(const void *result = nullptr) : m_count(0), result(result) {}
    bool isValid() const { return result != nullptr; }
    // m_count 0 means a single result, which count() reports as 1; a batch of one has m_count 1
    // and is still a vector.
    bool isVector() const { return m_count != 0; }
    int count() const { return m_count == 0 ? 1 : m_count; }

    int m_count;
    const void *result;
};

class KUV_EXPORT ResultIteratorBase {
public:
    ResultIteratorBase() : m_vectorIndex(0) {}
    ResultIteratorBase(CkuvMap<int, ResultItem>::const_iterator it, int vectorIndex = 0)
        : mapIterator(it), m_vectorIndex(vectorIndex)
    {
    }
    int vectorIndex() const { return m_vectorIndex; }
    int resultIndex() const { return mapIterator.key() + m_vectorIndex; }

    ResultIteratorBase operator++();
    int batchSize() const { return mapIterator.value().count(); }
    // Skips the rest of the batch, whatever the current offset.
    void batchedAdvance();
    bool operator==(const ResultIteratorBase &other) const
    {
        return mapIterator == other.mapIterator && m_vectorIndex == other.m_vectorIndex;
    }
    bool operator!=(const ResultIteratorBase &other) const { return !operator==(other); }
    // Gives the whole batch; vectorIndex() picks the element.
    const ResultItem &item() const { return mapIterator.value(); }

    CkuvMap<int, ResultItem>::const_iterator mapIterator;
    int m_vectorIndex;
};

class KUV_EXPORT ResultStoreBase {
public:
    ResultStoreBase();
    virtual ~ResultStoreBase();

    void setFilterMode(bool enable) { m_filterMode = enable; }
    bool filterMode() const { return m_filterMode; }
    int addResult(int index, const void *result);
    int addResults(int index, const void *results, int vectorSize, int totalCount);
    ResultIteratorBase begin() const;
    ResultIteratorBase end() const;
    bool hasNextResult() const { return !m_results.isEmpty(); }
    ResultIteratorBase resultAt(int index) const;
    bool contains(int index) const { return resultAt(index) != end(); }
    // Counts only the unbroken run from index 0; results stored beyond a gap can be reached with
    // resultAt but aren't included yet.
    int count() const { return m_resultCount; }
    int filteredCount() const { return m_filteredResults; }

protected:
    int insertResultItem(int index, ResultItem &item);
    void insertResultItemIfValid(int index, ResultItem &item);
    void syncPendingResults();
    void syncResultCount();
    int updateInsertIndex(int index, int count);

    // Keyed by index after filtered results are taken out, unlike insertIndex and pendingResults,
    // which use the caller's numbering.
    CkuvMap<int, ResultItem> m_results;
    int insertIndex;
    int m_resultCount;
    bool m_filterMode;
    CkuvMap<int, ResultItem> pendingResults;
    int m_filteredResults;
};

} // namespace Zarvik
