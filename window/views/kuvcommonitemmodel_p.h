#pragma once
// Private parts of the common items and their model.

#include "window/views/kuvabstractitemmodel_p.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvitemblocks_p.h"

#include <vector>

namespace Zarvik {

// The child table (children, rows, columns) comes from CkuvCommonItemTable.
class CkuvCommonItemPrivate : public CkuvCommonItemTable {
public:
    KUV_DECLARE_PUBLIC(CkuvCommonItem)

    typedef std::vector<CkuvWidgetItemData, kuvitemblocks::SmallAllocator<CkuvWidgetItemData>> Values;

    ~CkuvCommonItemPrivate() override = default;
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
    bool adopt(CkuvCommonItem *item, const char *where);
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
    void aboutToRemove(CkuvCommonItem *item, bool rows, int first, int last);
    void removed(CkuvCommonItem *item, bool rows, int first, int count);
};

} // namespace Zarvik
