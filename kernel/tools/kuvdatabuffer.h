#pragma once
// A growable array of plain values for the curve and path-graph code: the
// capacity starts at 1 and doubles, and access is range-checked.

#include "kernel/kuvglobal.h"

#include <algorithm>
#include <memory>

namespace Zarvik {

template <typename T>
class CkuvDataBuffer {
public:
    CkuvDataBuffer() = default;
    explicit CkuvDataBuffer(int capacity) { reserve(capacity); }
    CkuvDataBuffer(const CkuvDataBuffer &) = delete;
    CkuvDataBuffer &operator=(const CkuvDataBuffer &) = delete;

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    T *data() { return m_data.get(); }
    const T *data() const { return m_data.get(); }

    T &at(int i)
    {
        checkIndex(i);
        return m_data[i];
    }
    const T &at(int i) const
    {
        checkIndex(i);
        return m_data[i];
    }
    T &last() { return at(m_size - 1); }

    void add(const T &t)
    {
        if (m_size == m_capacity)
            reserve(m_capacity ? 2 * m_capacity : 1);
        m_data[m_size++] = t;
    }
    void reset() { m_size = 0; }
    void reserve(int capacity)
    {
        if (capacity <= m_capacity)
            return;
        std::unique_ptr<T[]> grown(new T[capacity]);
        std::copy(m_data.get(), m_data.get() + m_size, grown.get());
        m_data = std::move(grown);
        m_capacity = capacity;
    }

private:
    // The stop names the condition in the compact form callers grep for.
    void checkIndex(int i) const
    {
        if (!(i >= 0 && i < m_size))
            kuv_assert("i>=0&&i<m_size", __FILE__, __LINE__);
    }

    std::unique_ptr<T[]> m_data;
    int m_size = 0;
    int m_capacity = 0;
};

} // namespace Zarvik
