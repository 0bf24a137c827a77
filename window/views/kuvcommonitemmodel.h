#pragma once
// The ready-made tree model and its items.
//
// A CkuvCommonItem holds one value per role, its flags (under role 31) and a
// row-major table of child items, so items form a tree of tables. Items can
// be built without a model; once in a model every change they make is
// announced through it. The model owns an invisible root item whose table
// holds the top-level rows, optional header items, and a prototype cloned
// for items it creates on demand. It adds the signal
// "itemChanged(CkuvCommonItem*)" and sorting by a chosen role.
// GUI thread only.

#include "window/kuvicon.h"
#include "window/views/kuvabstractitemmodel.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace Zarvik {

class CkuvCommonItem;
class CkuvCommonItemModel;
class CkuvCommonItemPrivate;
class CkuvCommonItemModelPrivate;

// One stored value of an item.
struct CkuvWidgetItemData {
    CkuvWidgetItemData() = default;
    CkuvWidgetItemData(int r, const CkuvVariant &v) : role(r), value(v) {}
    int role = 0;
    CkuvVariant value;
    bool operator==(const CkuvWidgetItemData &o) const { return role == o.role && value == o.value; }
};

// The cells of a table: one pointer, to the first cell of a block that keeps
// its count and room just before the cells. An item's private part holds a
// word where a vector would take three (a large model has one per cell), and
// a growing table is reallocated rather than copied to new memory.
class CkuvCommonItemCells {
public:
    typedef CkuvCommonItem **iterator;
    typedef CkuvCommonItem *const *const_iterator;

    CkuvCommonItemCells() = default;
    CkuvCommonItemCells(const CkuvCommonItemCells &) = delete;
    CkuvCommonItemCells &operator=(const CkuvCommonItemCells &) = delete;
    // Most items have no table: no call for them.
    ~CkuvCommonItemCells()
    {
        if (m_cells)
            std::free(block());
    }

    std::size_t size() const { return m_cells ? block()->size : 0; }
    bool empty() const { return size() == 0; }
    CkuvCommonItem **data() { return m_cells; }
    CkuvCommonItem *const *data() const { return m_cells; }
    iterator begin() { return m_cells; }
    iterator end() { return m_cells + size(); }
    const_iterator begin() const { return m_cells; }
    const_iterator end() const { return m_cells + size(); }
    CkuvCommonItem *&operator[](std::size_t i) { return m_cells[i]; }
    CkuvCommonItem *operator[](std::size_t i) const { return m_cells[i]; }

    // n empty cells before at; room grows geometrically. Appending into room
    // left by that growth (a model filled row by row) is done inline.
    void insertNulls(std::size_t at, std::size_t n)
    {
        Block *b = block();
        if (!b || at != b->size || b->capacity - b->size < n) {
            insertNullsSlow(at, n);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            m_cells[at + i] = nullptr;
        b->size += n;
    }
    void erase(std::size_t first, std::size_t last);
    // n empty cells in place of the old ones.
    void assignNulls(std::size_t n);
    void assign(const std::vector<CkuvCommonItem *> &cells);
    void clear();

private:
    struct Block {
        std::size_t size;
        std::size_t capacity;
    };
    Block *block() const { return m_cells ? reinterpret_cast<Block *>(m_cells) - 1 : nullptr; }
    void reserve(std::size_t capacity);
    void insertNullsSlow(std::size_t at, std::size_t n);
    CkuvCommonItem **m_cells = nullptr;
};

// The child table of an item. It begins the item's private part (whose
// first base it is), so that the model's inline lookups below can read it:
// row-major, cell (r, c) at r * columns + c, empty cells null.
class CkuvCommonItemTable {
public:
    CkuvCommonItemCells children;
    int rows = 0;
    int columns = 0;
};

class KUV_EXPORT CkuvCommonItem {
public:
    KUV_DECLARE_PRIVATE(CkuvCommonItem)

    CkuvCommonItem();
    CkuvCommonItem(int rows, int columns = 1);
    explicit CkuvCommonItem(const std::string &text);
    CkuvCommonItem(const CkuvIcon &icon, const std::string &text);
    // Copies the values only: no children, no model, no parent.
    CkuvCommonItem(const CkuvCommonItem &other);
    CkuvCommonItem &operator=(const CkuvCommonItem &other);
    virtual ~CkuvCommonItem();
    // Items of exactly this class come from small blocks kept for items, each
    // with its private part (a large model makes two or more per row);
    // derived items do not.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}

    virtual CkuvVariant data(int role = KUV::UserRole + 1) const;
    virtual void setData(const CkuvVariant &value, int role = KUV::UserRole + 1);
    virtual CkuvCommonItem *clone() const;
    virtual int type() const { return 0; }
    // The sort comparison of the sort role's values: a strict weak ordering
    // in which an item without a value comes after every item with one.
    virtual bool operator<(const CkuvCommonItem &other) const;

    std::string text() const { return data(KUV::DisplayRole).toStdString(); }
    void setText(const std::string &text) { setData(CkuvVariant(text), KUV::DisplayRole); }
    void emitDataChanged();

    KUV::ItemFlags flags() const;
    void setFlags(int flags);
    void setEnabled(bool on);
    void setEditable(bool on);
    void setSelectable(bool on);
    void setCheckable(bool on);
    void setTristate(bool on);

    int rowCount() const;
    int columnCount() const;
    bool hasChildren() const;
    CkuvCommonItem *child(int row, int column = 0) const;
    CkuvCommonItem *parent() const;
    CkuvCommonItemModel *model() const;
    int row() const;
    int column() const;
    CkuvModelIndex index() const;

    bool insertRows(int row, int count);
    bool insertColumns(int column, int count);
    void insertRow(int row, const CkuvList<CkuvCommonItem *> &items);
    void insertColumn(int column, const CkuvList<CkuvCommonItem *> &items);
    void insertRows(int row, const CkuvList<CkuvCommonItem *> &items);
    void appendRow(const CkuvList<CkuvCommonItem *> &items) { insertRow(rowCount(), items); }
    void appendRow(CkuvCommonItem *item) { insertRow(rowCount(), CkuvList<CkuvCommonItem *>{item}); }
    void appendColumn(const CkuvList<CkuvCommonItem *> &items) { insertColumn(columnCount(), items); }
    bool removeRows(int row, int count);
    void removeRow(int row) { removeRows(row, 1); }
    bool removeColumns(int column, int count);
    void removeColumn(int column) { removeColumns(column, 1); }
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void setChild(int row, int column, CkuvCommonItem *item);
    void setChild(int row, CkuvCommonItem *item) { setChild(row, 0, item); }
    CkuvCommonItem *takeChild(int row, int column = 0);
    CkuvList<CkuvCommonItem *> takeRow(int row);
    CkuvList<CkuvCommonItem *> takeColumn(int column);
    // Stable; in both orders rows whose item holds no value for the sort
    // role follow the valued ones and rows with an empty cell come last,
    // both in their old order. Child tables likewise.
    void sortChildren(int column, KUV::SortOrder order = KUV::AscendingOrder);

protected:
    explicit CkuvCommonItem(CkuvCommonItemPrivate *dd);
    CkuvCommonItemPrivate *d_ptr;

private:
    const CkuvCommonItemTable *table() const { return reinterpret_cast<const CkuvCommonItemTable *>(d_ptr); }
    friend class CkuvCommonItemModel;
    friend class CkuvCommonItemModelPrivate;
};

class KUV_EXPORT CkuvCommonItemModel : public CkuvAbstractItemModel {
public:
    KUV_DECLARE_PRIVATE(CkuvCommonItemModel)

    explicit CkuvCommonItemModel(CkuvObject *parent = nullptr);
    CkuvCommonItemModel(int rows, int columns, CkuvObject *parent = nullptr);
    ~CkuvCommonItemModel() override;

    // Asked for every cell a view paints: top-level cells are found inline.
    // The parent is copied for the call: the caller's index then stays out
    // of memory on the top-level path.
    CkuvModelIndex index(int row, int column, const CkuvModelIndex &parent = CkuvModelIndex()) const override
    {
        CkuvCommonItem *p = !parent.model() && m_root ? m_root : parentItem(CkuvModelIndex(parent));
        if (!p)
            return CkuvModelIndex();
        const CkuvCommonItemTable *t = p->table();
        if (unsigned(row) >= unsigned(t->rows) || unsigned(column) >= unsigned(t->columns))
            return CkuvModelIndex();
        return createIndex(row, column, p);
    }
    CkuvModelIndex parent(const CkuvModelIndex &index) const override;
    int rowCount(const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    int columnCount(const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    bool hasChildren(const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    CkuvVariant data(const CkuvModelIndex &index, int role = KUV::DisplayRole) const override;
    bool setData(const CkuvModelIndex &index, const CkuvVariant &value, int role = KUV::EditRole) override;
    CkuvVariant headerData(int section, KUV::Orientation orientation, int role = KUV::DisplayRole) const override;
    bool setHeaderData(int section, KUV::Orientation orientation, const CkuvVariant &value,
                       int role = KUV::EditRole) override;
    CkuvMap<int, CkuvVariant> itemData(const CkuvModelIndex &index) const override;
    bool setItemData(const CkuvModelIndex &index, const CkuvMap<int, CkuvVariant> &roles) override;
    bool insertRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;
    bool insertColumns(int column, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;
    bool removeRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;
    bool removeColumns(int column, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;
    KUV::ItemFlags flags(const CkuvModelIndex &index) const override;
    void sort(int column, KUV::SortOrder order = KUV::AscendingOrder) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // The item of an index; an empty cell gets a new item (the prototype's
    // clone) without announcement.
    CkuvCommonItem *itemFromIndex(const CkuvModelIndex &index) const
    {
        CkuvCommonItem *parent = static_cast<CkuvCommonItem *>(index.internalPointer());
        if (index.model() != this || !parent)
            return nullptr;
        const CkuvCommonItemTable *t = parent->table();
        if (unsigned(index.row()) >= unsigned(t->rows) || unsigned(index.column()) >= unsigned(t->columns))
            return nullptr;
        CkuvCommonItem *cell = t->children[size_t(index.row()) * size_t(t->columns) + size_t(index.column())];
        return cell ? cell : fillCell(parent, index.row(), index.column());
    }
    CkuvModelIndex indexFromItem(const CkuvCommonItem *item) const;
    CkuvCommonItem *item(int row, int column = 0) const;
    CkuvCommonItem *invisibleRootItem() const;

    void appendRow(const CkuvList<CkuvCommonItem *> &items);
    void appendRow(CkuvCommonItem *item) { appendRow(CkuvList<CkuvCommonItem *>{item}); }
    void insertRow(int row, const CkuvList<CkuvCommonItem *> &items);
    void appendColumn(const CkuvList<CkuvCommonItem *> &items);
    void insertColumn(int column, const CkuvList<CkuvCommonItem *> &items);
    CkuvList<CkuvCommonItem *> takeRow(int row);
    CkuvList<CkuvCommonItem *> takeColumn(int column);
    void setRowCount(int rows);
    void setColumnCount(int columns);
    CkuvCommonItem *takeItem(int row, int column = 0);
    void setItem(int row, int column, CkuvCommonItem *item);
    void setItem(int row, CkuvCommonItem *item) { setItem(row, 0, item); }
    // Empties the model; slots of modelAboutToBeReset still see the old data,
    // those of modelReset the empty model.
    void clear();

    CkuvCommonItem *horizontalHeaderItem(int column) const;
    CkuvCommonItem *verticalHeaderItem(int row) const;
    void setHorizontalHeaderItem(int column, CkuvCommonItem *item);
    void setVerticalHeaderItem(int row, CkuvCommonItem *item);
    CkuvCommonItem *takeHorizontalHeaderItem(int column);
    CkuvCommonItem *takeVerticalHeaderItem(int row);
    void setHorizontalHeaderLabels(const CkuvStringList &labels);
    void setVerticalHeaderLabels(const CkuvStringList &labels);

    int sortRole() const;
    void setSortRole(int role);
    const CkuvCommonItem *itemPrototype() const;
    void setItemPrototype(CkuvCommonItem *item);
    CkuvList<CkuvCommonItem *> findItems(const std::string &text,
                                         KUV::MatchFlags flags = KUV::MatchFlags(KUV::MatchExactly),
                                         int column = 0) const;

protected:
    CkuvCommonItemModel(CkuvCommonItemModelPrivate *dd, CkuvObject *parent);

private:
    friend class CkuvCommonItem;
    friend class CkuvCommonItemPrivate;
    // The item whose table index() reads for a parent of this or another
    // model, or while there is no root; null when there is none.
    CkuvCommonItem *parentItem(const CkuvModelIndex &parent) const;
    // Puts a new item into the empty cell (row, column) of parent's table and
    // returns it.
    CkuvCommonItem *fillCell(CkuvCommonItem *parent, int row, int column) const;
    // The private part's root, for the inline lookups.
    CkuvCommonItem *m_root = nullptr;
};

} // namespace Zarvik
