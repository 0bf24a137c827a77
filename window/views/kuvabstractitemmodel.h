#pragma once
// The interface every view, delegate and selection model reads and edits
// data through: a tree of tables of cells, one value per role and cell.
//
// Concrete models call the begin/end pairs around their structural changes;
// the base emits the change signals and keeps the persistent indexes of the
// model pointing at their items (or invalid once the items are gone).
// Signals (blanks and parentheses do not count):
//   rowsAboutToBeInserted / rowsInserted / rowsAboutToBeRemoved / rowsRemoved
//   and the four column forms (const CkuvModelIndex&, int, int);
//   modelAboutToBeReset(), modelReset(); dataChanged(const CkuvModelIndex&,
//   const CkuvModelIndex&); headerDataChanged(KUV::Orientation,int,int);
//   layoutAboutToBeChanged(), layoutChanged().
// GUI thread only; slots run inside the begin and end calls.

#include "kernel/kuvflags.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvmap.h"
#include "kernel/kuvobject.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/tools/kuvsize.h"
#include "window/views/kuvmodelindex.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace KUV {

enum ItemDataRole {
    DisplayRole = 0,
    DecorationRole = 1,
    EditRole = 2,
    ToolTipRole = 3,
    StatusTipRole = 4,
    WhatsThisRole = 5,
    FontRole = 6,
    TextAlignmentRole = 7,
    BackgroundRole = 8,
    ForegroundRole = 9,
    CheckStateRole = 10,
    SizeHintRole = 13,
    FlagsRole = 31,
    UserRole = 32
};

enum MatchFlag {
    MatchExactly = 0,
    MatchContains = 1,
    MatchStartsWith = 2,
    MatchEndsWith = 3,
    MatchRegExp = 4,
    MatchWildcard = 5,
    MatchFixedString = 8,
    MatchCaseSensitive = 16,
    MatchWrap = 32,
    MatchRecursive = 64
};
KUV_DECLARE_FLAGS(MatchFlags, MatchFlag)
KUV_DECLARE_OPERATORS_FOR_FLAGS(MatchFlags)

enum SortOrder { AscendingOrder = 0, DescendingOrder = 1 };

} // namespace KUV

namespace Zarvik {

class CkuvAbstractItemModelPrivate;

typedef CkuvList<CkuvModelIndex> CkuvModelIndexList;

class KUV_EXPORT CkuvAbstractItemModel : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractItemModel)

    explicit CkuvAbstractItemModel(CkuvObject *parent = nullptr);
    ~CkuvAbstractItemModel() override;

    virtual CkuvModelIndex index(int row, int column, const CkuvModelIndex &parent = CkuvModelIndex()) const = 0;
    virtual CkuvModelIndex parent(const CkuvModelIndex &index) const = 0;
    virtual int rowCount(const CkuvModelIndex &parent = CkuvModelIndex()) const = 0;
    virtual int columnCount(const CkuvModelIndex &parent = CkuvModelIndex()) const = 0;
    virtual bool hasChildren(const CkuvModelIndex &parent = CkuvModelIndex()) const;
    virtual CkuvVariant data(const CkuvModelIndex &index, int role = KUV::DisplayRole) const = 0;
    virtual bool setData(const CkuvModelIndex &index, const CkuvVariant &value, int role = KUV::EditRole);
    virtual CkuvVariant headerData(int section, KUV::Orientation orientation, int role = KUV::DisplayRole) const;
    virtual bool setHeaderData(int section, KUV::Orientation orientation, const CkuvVariant &value,
                               int role = KUV::EditRole);
    virtual CkuvMap<int, CkuvVariant> itemData(const CkuvModelIndex &index) const;
    virtual bool setItemData(const CkuvModelIndex &index, const CkuvMap<int, CkuvVariant> &roles);
    virtual bool insertRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex());
    virtual bool insertColumns(int column, int count, const CkuvModelIndex &parent = CkuvModelIndex());
    virtual bool removeRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex());
    virtual bool removeColumns(int column, int count, const CkuvModelIndex &parent = CkuvModelIndex());
    virtual void fetchMore(const CkuvModelIndex &parent);
    virtual bool canFetchMore(const CkuvModelIndex &parent) const;
    virtual KUV::ItemFlags flags(const CkuvModelIndex &index) const;
    virtual void sort(int column, KUV::SortOrder order = KUV::AscendingOrder);
    virtual CkuvModelIndex buddy(const CkuvModelIndex &index) const;
    virtual CkuvModelIndexList
    match(const CkuvModelIndex &start, int role, const CkuvVariant &value, int hits = 1,
          KUV::MatchFlags flags = KUV::MatchFlags(KUV::MatchFlag(KUV::MatchStartsWith | KUV::MatchWrap))) const;
    virtual CkuvSize span(const CkuvModelIndex &index) const;
    virtual bool submit();
    virtual void revert();

    bool hasIndex(int row, int column, const CkuvModelIndex &parent = CkuvModelIndex()) const;
    bool insertRow(int row, const CkuvModelIndex &parent = CkuvModelIndex()) { return insertRows(row, 1, parent); }
    bool removeRow(int row, const CkuvModelIndex &parent = CkuvModelIndex()) { return removeRows(row, 1, parent); }

    // Every record's current index, in registry order; invalidated records
    // answer invalid indexes.
    CkuvModelIndexList persistentIndexList() const;

protected:
    CkuvAbstractItemModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent);

    CkuvModelIndex createIndex(int row, int column, void *word = nullptr) const
    {
        return CkuvModelIndex(row, column, word, this);
    }

    void beginInsertRows(const CkuvModelIndex &parent, int first, int last);
    void endInsertRows();
    void beginRemoveRows(const CkuvModelIndex &parent, int first, int last);
    void endRemoveRows();
    void beginInsertColumns(const CkuvModelIndex &parent, int first, int last);
    void endInsertColumns();
    void beginRemoveColumns(const CkuvModelIndex &parent, int first, int last);
    void endRemoveColumns();

    // Announces that everything changed; every persistent index becomes
    // invalid. The two halves let a model drop its data in between, so that
    // slots of the first signal still read the old data.
    void reset();
    void beginResetModel();
    void endResetModel();

    void changePersistentIndex(const CkuvModelIndex &from, const CkuvModelIndex &to);
    void changePersistentIndexList(const CkuvModelIndexList &from, const CkuvModelIndexList &to);

    friend class CkuvPersistentModelIndexData;
};

// A base for flat models: one level of rows and columns.
class KUV_EXPORT CkuvAbstractTableModel : public CkuvAbstractItemModel {
public:
    explicit CkuvAbstractTableModel(CkuvObject *parent = nullptr);

    CkuvModelIndex index(int row, int column, const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    CkuvModelIndex parent(const CkuvModelIndex &index) const override;
    bool hasChildren(const CkuvModelIndex &parent = CkuvModelIndex()) const override;

protected:
    CkuvAbstractTableModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent);
};

// A base for flat models of one column.
class KUV_EXPORT CkuvAbstractListModel : public CkuvAbstractItemModel {
public:
    explicit CkuvAbstractListModel(CkuvObject *parent = nullptr);

    CkuvModelIndex index(int row, int column = 0, const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    CkuvModelIndex parent(const CkuvModelIndex &index) const override;
    int columnCount(const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    bool hasChildren(const CkuvModelIndex &parent = CkuvModelIndex()) const override;

protected:
    CkuvAbstractListModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent);
};

// The model with nothing in it; one per process
// (CkuvAbstractItemModelPrivate::staticEmptyModel()).
class KUV_EXPORT CkuvEmptyItemModel : public CkuvAbstractItemModel {
public:
    explicit CkuvEmptyItemModel(CkuvObject *parent = nullptr);

    CkuvModelIndex index(int, int, const CkuvModelIndex & = CkuvModelIndex()) const override
    {
        return CkuvModelIndex();
    }
    CkuvModelIndex parent(const CkuvModelIndex &) const override { return CkuvModelIndex(); }
    int rowCount(const CkuvModelIndex & = CkuvModelIndex()) const override { return 0; }
    int columnCount(const CkuvModelIndex & = CkuvModelIndex()) const override { return 0; }
    bool hasChildren(const CkuvModelIndex & = CkuvModelIndex()) const override { return false; }
    CkuvVariant data(const CkuvModelIndex &, int = KUV::DisplayRole) const override { return CkuvVariant(); }
};

// A list model over a string list.
class KUV_EXPORT CkuvStringListModel : public CkuvAbstractListModel {
public:
    explicit CkuvStringListModel(CkuvObject *parent = nullptr);
    explicit CkuvStringListModel(const CkuvStringList &strings, CkuvObject *parent = nullptr);

    int rowCount(const CkuvModelIndex &parent = CkuvModelIndex()) const override;
    CkuvVariant data(const CkuvModelIndex &index, int role = KUV::DisplayRole) const override;
    bool setData(const CkuvModelIndex &index, const CkuvVariant &value, int role = KUV::EditRole) override;
    KUV::ItemFlags flags(const CkuvModelIndex &index) const override;
    bool insertRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;
    bool removeRows(int row, int count, const CkuvModelIndex &parent = CkuvModelIndex()) override;

    CkuvStringList stringList() const { return m_strings; }
    void setStringList(const CkuvStringList &strings);

private:
    CkuvStringList m_strings;
};

} // namespace Zarvik
