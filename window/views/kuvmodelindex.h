#pragma once
// The position of an item in an item model, and its long-lived form.
//
// A CkuvModelIndex names a cell (row, column) under a parent, carries one
// word the model uses to find the item again, and points at the model that
// made it. It is valid only until the model changes its structure. A
// CkuvPersistentModelIndex shares one record per (index, model) that the
// model rewrites on every structural change, so it keeps naming the same
// item or becomes invalid when the item goes away; never dangling.
// GUI thread only: the record's count is a plain integer.

#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/variant/kuvvariant.h"

#include <cstdint>

namespace KUV {

// What may be done with an item; its model's flags for an index.
enum ItemFlag {
    NoItemFlags = 0,
    ItemIsSelectable = 1,
    ItemIsEditable = 2,
    ItemIsDragEnabled = 4,
    ItemIsDropEnabled = 8,
    ItemIsUserCheckable = 16,
    ItemIsEnabled = 32,
    ItemIsTristate = 64
};
KUV_DECLARE_FLAGS(ItemFlags, ItemFlag)
KUV_DECLARE_OPERATORS_FOR_FLAGS(ItemFlags)

} // namespace KUV

namespace Zarvik {

class CkuvAbstractItemModel;

class KUV_EXPORT CkuvModelIndex {
public:
    CkuvModelIndex() = default;

    int row() const { return r; }
    int column() const { return c; }
    void *internalPointer() const { return reinterpret_cast<void *>(i); }
    std::int64_t internalId() const { return std::int64_t(std::intptr_t(i)); }
    const CkuvAbstractItemModel *model() const { return m; }
    bool isValid() const { return r >= 0 && c >= 0 && m; }

    // Asked of the model; the invalid index (or value) without one.
    CkuvModelIndex parent() const;
    CkuvModelIndex child(int row, int column) const;
    CkuvModelIndex sibling(int row, int column) const;
    CkuvVariant data(int role = 0) const;
    KUV::ItemFlags flags() const;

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
    // Only models fill the four fields.
    CkuvModelIndex(int row, int column, void *word, const CkuvAbstractItemModel *model)
        : r(row), c(column), i(reinterpret_cast<std::uintptr_t>(word)), m(model)
    {}

    int r = -1;
    int c = -1;
    std::uintptr_t i = 0;
    const CkuvAbstractItemModel *m = nullptr;
};

KUV_DECLARE_ELEMENT_KIND(CkuvModelIndex, KUV_RELOCATABLE_TYPE)

// One per registered (index, model); owned by its persistent indexes, listed
// by the model while both live.
class KUV_EXPORT CkuvPersistentModelIndexData {
public:
    CkuvModelIndex index;
    int ref = 0;
    CkuvAbstractItemModel *model = nullptr;

    // The record of a valid index, made when the model has none.
    static CkuvPersistentModelIndexData *create(const CkuvModelIndex &index);
    static void destroy(CkuvPersistentModelIndexData *data);
};

class KUV_EXPORT CkuvPersistentModelIndex {
public:
    CkuvPersistentModelIndex() = default;
    CkuvPersistentModelIndex(const CkuvModelIndex &index);
    CkuvPersistentModelIndex(const CkuvPersistentModelIndex &other);
    ~CkuvPersistentModelIndex();

    CkuvPersistentModelIndex &operator=(const CkuvPersistentModelIndex &other);
    CkuvPersistentModelIndex &operator=(const CkuvModelIndex &index);

    operator const CkuvModelIndex &() const;
    const CkuvModelIndex &index() const { return *this; }

    bool operator==(const CkuvPersistentModelIndex &other) const;
    bool operator!=(const CkuvPersistentModelIndex &other) const { return !(*this == other); }
    bool operator<(const CkuvPersistentModelIndex &other) const;
    bool operator==(const CkuvModelIndex &other) const;
    bool operator!=(const CkuvModelIndex &other) const { return !(*this == other); }

    int row() const { return d ? d->index.row() : -1; }
    int column() const { return d ? d->index.column() : -1; }
    void *internalPointer() const { return d ? d->index.internalPointer() : nullptr; }
    std::int64_t internalId() const { return d ? d->index.internalId() : 0; }
    const CkuvAbstractItemModel *model() const { return d ? d->index.model() : nullptr; }
    bool isValid() const { return d && d->index.isValid(); }

    CkuvModelIndex parent() const { return index().parent(); }
    CkuvModelIndex child(int row, int column) const { return index().child(row, column); }
    CkuvModelIndex sibling(int row, int column) const { return index().sibling(row, column); }
    CkuvVariant data(int role = 0) const { return index().data(role); }
    KUV::ItemFlags flags() const { return index().flags(); }

    // The shared record (tests and the model's upkeep look at it).
    const CkuvPersistentModelIndexData *record() const { return d; }

private:
    void release();
    CkuvPersistentModelIndexData *d = nullptr;
};

KUV_DECLARE_ELEMENT_KIND(CkuvPersistentModelIndex, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
