#pragma once
// Selections of model items and the selection model.
//
// A CkuvItemSelectionRange is one rectangle of cells under one parent, held
// by two persistent indexes so that it follows the model's structural
// changes. A CkuvItemSelection is a list of ranges with the operations that
// build, query, merge and split them. CkuvItemSelectionModel keeps, for one
// model, which items are selected and which one is current, follows the
// model's removals, insertions and layout changes, and announces
// "selectionChanged(const CkuvItemSelection &, const CkuvItemSelection &)"
// (selected, deselected) and "currentChanged", "currentRowChanged",
// "currentColumnChanged" (const CkuvModelIndex &current, const
// CkuvModelIndex &previous). GUI thread only.

#include "kernel/kuvflags.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"
#include "window/views/kuvabstractitemmodel.h"

namespace Zarvik {

class KUV_EXPORT CkuvItemSelectionRange {
public:
    CkuvItemSelectionRange() = default;
    CkuvItemSelectionRange(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
        : tl(topLeft), br(bottomRight)
    {}
    explicit CkuvItemSelectionRange(const CkuvModelIndex &index) : tl(index), br(index) {}

    const CkuvPersistentModelIndex &topLeft() const { return tl; }
    const CkuvPersistentModelIndex &bottomRight() const { return br; }
    int top() const { return tl.row(); }
    int left() const { return tl.column(); }
    int bottom() const { return br.row(); }
    int right() const { return br.column(); }
    int width() const { return br.column() - tl.column() + 1; }
    int height() const { return br.row() - tl.row() + 1; }
    CkuvModelIndex parent() const { return tl.parent(); }
    const CkuvAbstractItemModel *model() const { return tl.model(); }

    bool isValid() const;
    bool contains(const CkuvModelIndex &index) const;
    bool intersects(const CkuvItemSelectionRange &other) const;
    CkuvItemSelectionRange intersect(const CkuvItemSelectionRange &other) const;
    CkuvModelIndexList indexes() const;

    bool operator==(const CkuvItemSelectionRange &o) const { return tl == o.tl && br == o.br; }
    bool operator!=(const CkuvItemSelectionRange &o) const { return !(*this == o); }

private:
    CkuvPersistentModelIndex tl;
    CkuvPersistentModelIndex br;
};

KUV_DECLARE_ELEMENT_KIND(CkuvItemSelectionRange, KUV_RELOCATABLE_TYPE)

class KUV_EXPORT CkuvItemSelection : public CkuvList<CkuvItemSelectionRange> {
public:
    CkuvItemSelection() = default;
    CkuvItemSelection(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight);

    void select(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight);
    bool contains(const CkuvModelIndex &index) const;
    CkuvModelIndexList indexes() const;
    // Folds other into this selection by the command (select, deselect or
    // toggle bits of CkuvItemSelectionModel::SelectionFlag).
    void merge(const CkuvItemSelection &other, int command);
    // Appends to result the parts of range outside other.
    static void split(const CkuvItemSelectionRange &range, const CkuvItemSelectionRange &other,
                      CkuvItemSelection *result);
};

// Ranges of a sorted list of persistent indexes: runs along a row, then
// runs of equal columns on consecutive rows joined.
KUV_EXPORT CkuvItemSelection mergeIndexes(const CkuvList<CkuvPersistentModelIndex> &indexes);

class CkuvItemSelectionModelPrivate;

class KUV_EXPORT CkuvItemSelectionModel : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvItemSelectionModel)

    enum SelectionFlag {
        NoUpdate = 0,
        Clear = 1,
        Select = 2,
        Deselect = 4,
        Toggle = 8,
        Current = 16,
        Rows = 32,
        Columns = 64,
        SelectCurrent = Select | Current,
        ToggleCurrent = Toggle | Current,
        ClearAndSelect = Clear | Select
    };
    KUV_DECLARE_FLAGS(SelectionFlags, SelectionFlag)

    // The model is also the parent object.
    explicit CkuvItemSelectionModel(CkuvAbstractItemModel *model);
    CkuvItemSelectionModel(CkuvAbstractItemModel *model, CkuvObject *parent);
    ~CkuvItemSelectionModel() override;

    virtual void select(const CkuvModelIndex &index, int command);
    virtual void select(const CkuvItemSelection &selection, int command);
    virtual void clear();
    virtual void reset();
    void clearSelection();

    CkuvAbstractItemModel *model() const;
    CkuvModelIndex currentIndex() const;
    void setCurrentIndex(const CkuvModelIndex &index, int command);

    bool isSelected(const CkuvModelIndex &index) const;
    bool isRowSelected(int row, const CkuvModelIndex &parent = CkuvModelIndex()) const;
    bool isColumnSelected(int column, const CkuvModelIndex &parent = CkuvModelIndex()) const;
    bool rowIntersectsSelection(int row, const CkuvModelIndex &parent = CkuvModelIndex()) const;
    bool columnIntersectsSelection(int column, const CkuvModelIndex &parent = CkuvModelIndex()) const;
    bool hasSelection() const;
    CkuvModelIndexList selectedIndexes() const;
    CkuvModelIndexList selectedRows(int column = 0) const;
    CkuvModelIndexList selectedColumns(int row = 0) const;
    const CkuvItemSelection selection() const;

protected:
    CkuvItemSelectionModel(CkuvItemSelectionModelPrivate *dd, CkuvAbstractItemModel *model);
    void emitSelectionChanged(const CkuvItemSelection &newSelection, const CkuvItemSelection &oldSelection);

private:
    void construct(CkuvAbstractItemModel *model);
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvItemSelectionModel::SelectionFlags)

} // namespace Zarvik
