#pragma once
// The position of an item in an item model: row and column under a parent,
// one word the model uses to find the item again, and the model itself.
// Only a model makes valid indexes; the default one is invalid.

#include "kernel/kuvglobal.h"

#include <cstdint>

namespace Zarvik {

class CkuvAbstractItemModel;

class CkuvModelIndex {
public:
    CkuvModelIndex() = default;

    int row() const { return r; }
    int column() const { return c; }
    void *internalPointer() const { return reinterpret_cast<void *>(i); }
    std::int64_t internalId() const { return std::int64_t(std::intptr_t(i)); }
    const CkuvAbstractItemModel *model() const { return m; }
    bool isValid() const { return r >= 0 && c >= 0 && m; }

    bool operator==(const CkuvModelIndex &o) const { return r == o.r && c == o.c && i == o.i && m == o.m; }
    bool operator!=(const CkuvModelIndex &o) const { return !(*this == o); }
    // Row, column, internal word, then the model's address decide in turn.
    bool operator<(const CkuvModelIndex &o) const
    {
        if (r != o.r)
            return r < o.r;
        if (c != o.c)
            return c < o.c;
        if (i != o.i)
            return i < o.i;
        return std::uintptr_t(m) < std::uintptr_t(o.m);
    }

private:
    friend class CkuvAbstractItemModel;
    // Models fill all four fields.
    CkuvModelIndex(int row, int column, void *word, const CkuvAbstractItemModel *model)
        : r(row), c(column), i(reinterpret_cast<std::uintptr_t>(word)), m(model)
    {
    }

    int r = -1;
    int c = -1;
    std::uintptr_t i = 0;
    const CkuvAbstractItemModel *m = nullptr;
};

KUV_DECLARE_ELEMENT_KIND(CkuvModelIndex, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
