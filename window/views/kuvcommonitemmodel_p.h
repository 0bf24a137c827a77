#pragma once
// Private parts of the common items and their model.

#include "window/views/kuvabstractitemmodel_p.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvitemblocks_p.h"

#include <vector>

namespace Zarvik {

// The values of an item in role order of setting. Most items hold one: it
// lives in the list itself (inside the item's private part); a second one
// moves the values to a block of their own.
class CkuvCommonItemValues {
public:
    typedef CkuvWidgetItemData T;
    typedef T *iterator;
    typedef const T *const_iterator;

    CkuvCommonItemValues() = default;
    CkuvCommonItemValues(const CkuvCommonItemValues &other) { append(other); }
    CkuvCommonItemValues &operator=(const CkuvCommonItemValues &other)
    {
        if (this != &other) {
            destroyAll();
            append(other);
        }
        return *this;
    }
    ~CkuvCommonItemValues()
    {
        destroyAll();
        release();
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T *begin() { return store(); }
    T *end() { return store() + count; }
    const T *begin() const { return store(); }
    const T *end() const { return store() + count; }
    T &operator[](size_t i) { return store()[i]; }
    const T &operator[](size_t i) const { return store()[i]; }

    template <class... Args>
    T &emplace_back(Args &&...args)
    {
        if (count == capacity)
            grow(capacity * 2);
        T *slot = new (store() + count) T(std::forward<Args>(args)...);
        ++count;
        return *slot;
    }
    void push_back(const T &v) { emplace_back(v); }
    T *erase(T *at)
    {
        T *last = end() - 1;
        for (T *p = at; p != last; ++p)
            *p = p[1];
        last->~T();
        --count;
        return at;
    }

private:
    T *store() { return capacity == 1 ? reinterpret_cast<T *>(local) : heap; }
    const T *store() const { return capacity == 1 ? reinterpret_cast<const T *>(local) : heap; }
    void append(const CkuvCommonItemValues &other);
    void grow(unsigned to);
    // Inline: every item runs them as it goes, and most hold one value whose
    // destructor is inline too.
    void destroyAll()
    {
        T *p = store();
        for (unsigned i = 0; i < count; ++i)
            p[i].~T();
        count = 0;
    }
    void release()
    {
        if (capacity > 1)
            releaseHeap();
    }
    void releaseHeap();

    unsigned count = 0;
    unsigned capacity = 1;
    union {
        alignas(T) unsigned char local[sizeof(T)];
        T *heap;
    };
};

// The child table (children, rows, columns) comes from CkuvCommonItemTable.
class CkuvCommonItemPrivate : public CkuvCommonItemTable {
public:
    KUV_DECLARE_PUBLIC(CkuvCommonItem)

    typedef CkuvCommonItemValues Values;

    static void *operator new(std::size_t size) { return kuvitemblocks::takeFor<CkuvCommonItemPrivate>(size); }
    static void operator delete(void *p, std::size_t size)
    {
        kuvitemblocks::giveFor<CkuvCommonItemPrivate>(p, size);
    }

    CkuvCommonItem *mm_ptr = nullptr;
    CkuvCommonItemModel *model = nullptr;
    CkuvCommonItem *parent = nullptr;
    Values values;
    // Where the last search in this table found a child.
    mutable int hint = 2;

    // The child's place in children, or -1.
    int position(const CkuvCommonItem *child) const;
    // The item and its subtree get the model (null: detached). Detaching
    // with forget set also invalidates the model's persistent indexes that
    // lead into the subtree, for detaches no removal announced.
    void setModel(CkuvCommonItemModel *model, bool forget = true);
    bool insertRowsAt(int row, int count, const CkuvList<CkuvCommonItem *> &items);
    bool insertColumnsAt(int column, int count, const CkuvList<CkuvCommonItem *> &items);
    // Makes item a child of this one (its cell is the caller's), or refuses
    // it with a message naming where; inline, as every inserted cell comes
    // through here.
    bool adopt(CkuvCommonItem *item, const char *where)
    {
        if (!item)
            return false;
        CkuvCommonItemPrivate *id = item->d_func();
        if (id->parent || item == mm_ptr)
            return refuseDuplicate(item, where);
        id->parent = mm_ptr;
        if (id->children.empty())
            id->model = model; // nothing below it to tell
        else
            id->setModel(model);
        return true;
    }
    __attribute__((noinline, cold)) static bool refuseDuplicate(const CkuvCommonItem *item, const char *where);
    void sortTable(int column, KUV::SortOrder order, CkuvModelIndexList *from, CkuvModelIndexList *to);
    void setValues(const Values &values);
};

class CkuvCommonItemModelPrivate : public CkuvAbstractItemModelPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvCommonItemModel)

    // A slot per column (row) up to the last one that held a header item;
    // the slots of the columns (rows) past the stored ones are empty.
    std::vector<CkuvCommonItem *> columnHeaders;
    std::vector<CkuvCommonItem *> rowHeaders;
    CkuvCommonItem *root = nullptr;
    CkuvCommonItem *prototype = nullptr;
    int sortRole = 0;

    CkuvCommonItem *newItem() const;
    // The item of an index without making one; the root for the invalid index.
    CkuvCommonItem *existingItem(const CkuvModelIndex &index) const;
    CkuvModelIndex cellIndex(int row, int column, CkuvCommonItem *parent) const;
    void itemChanged(CkuvCommonItem *item);
    void emitItemChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight);
    void forgetItems(const std::vector<const CkuvCommonItem *> &items);

    // Structural notifications from the items.
    void aboutToInsert(CkuvCommonItem *item, bool rows, int first, int last);
    void inserted(CkuvCommonItem *item, bool rows, int first, int count);
    // The header slots' part of inserted(), for insertions nobody sees.
    void headersInserted(CkuvCommonItem *item, bool rows, int first, int count);
    void aboutToRemove(CkuvCommonItem *item, bool rows, int first, int last);
    void removed(CkuvCommonItem *item, bool rows, int first, int count);
};

} // namespace Zarvik
