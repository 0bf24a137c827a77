// Selection ranges, selections and the selection model.

#include "window/views/kuvitemselectionmodel.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

// ---- range -----------------------------------------------------------------

bool CkuvItemSelectionRange::isValid() const
{
    // An inverted rectangle is a possible value and means "no cells": intersect() returns one for
    // ranges that do not meet, and this order test is how callers notice.
    return tl.isValid() && br.isValid() && tl.parent() == br.parent() && bottom() >= top() && right() >= left();
}

bool CkuvItemSelectionRange::contains(const CkuvModelIndex &index) const
{
    // Row and column numbers repeat under different parents, so the parent has to match before the
    // numbers mean anything.
    return tl.parent() == index.parent() && top() <= index.row() && index.row() <= bottom() &&
           left() <= index.column() && index.column() <= right();
}

bool CkuvItemSelectionRange::intersects(const CkuvItemSelectionRange &other) const
{
    // Two intervals meet when each starts no later than the other ends. Rows 0-2 and 2-5 share row
    // 2 (0 <= 5 and 2 <= 2); rows 0-2 and 3-5 do not meet, as 3 <= 2 fails.
    return tl.parent() == other.tl.parent() && top() <= other.bottom() && other.top() <= bottom() &&
           left() <= other.right() && other.left() <= right();
}

// Takes the larger start and the smaller end. Rows 0-4 and 3-6 give 3-4; rows 0-2 and 5-6 give top
// 5 and bottom 2, which isValid() rejects. A range without a model gives a default range.
CkuvItemSelectionRange CkuvItemSelectionRange::intersect(const CkuvItemSelectionRange &other) const
{
    const CkuvAbstractItemModel *m = model();
    if (!m)
        return CkuvItemSelectionRange();
    const CkuvModelIndex p = other.parent();
    return CkuvItemSelectionRange(m->index(std::max(top(), other.top()), std::max(left(), other.left()), p),
                                  m->index(std::min(bottom(), other.bottom()), std::min(right(), other.right()), p));
}

CkuvModelIndexList CkuvItemSelectionRange::indexes() const
{
    CkuvModelIndexList list;
    if (!isValid())
        return list;
    const CkuvAbstractItemModel *m = model();
    const CkuvModelIndex p = parent();
    // Walks down one column before going to the next. mergeIndexes() cannot join cells in that
    // order, which is why layoutChanged() sorts them first.
    for (int c = left(); c <= right(); ++c) {
        for (int r = top(); r <= bottom(); ++r) {
            const CkuvModelIndex idx = m->index(r, c, p);
            // A range may cover cells that cannot be selected. They are dropped here, so the list
            // can be shorter than the rectangle, or empty for a valid range.
            if (int(m->flags(idx)) & KUV::ItemIsSelectable)
                list.append(idx);
        }
    }
    return list;
}

// ---- selection -------------------------------------------------------------

CkuvItemSelection::CkuvItemSelection(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    select(topLeft, bottomRight);
}

void CkuvItemSelection::select(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    // An invalid corner adds nothing, so a selection built from an invalid index is empty.
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    if (topLeft.model() != bottomRight.model() || topLeft.parent() != bottomRight.parent()) {
        std::printf("Can't select indexes from different model or with different parents\n");
        std::fflush(stdout);
        return;
    }
    if (topLeft.row() <= bottomRight.row() && topLeft.column() <= bottomRight.column()) {
        append(CkuvItemSelectionRange(topLeft, bottomRight));
        return;
    }
    // The corners may come from a drag in any direction. Corners (5,1) and (2,3), as row and
    // column, become top 2, bottom 5, left 1, right 3, so the range runs from (2,1) to (5,3).
    const int top = std::min(topLeft.row(), bottomRight.row());
    const int bottom = std::max(topLeft.row(), bottomRight.row());
    const int left = std::min(topLeft.column(), bottomRight.column());
    const int right = std::max(topLeft.column(), bottomRight.column());
    const CkuvAbstractItemModel *m = topLeft.model();
    const CkuvModelIndex tl =
        topLeft.row() == top && topLeft.column() == left ? topLeft : m->index(top, left, topLeft.parent());
    const CkuvModelIndex br = bottomRight.row() == bottom && bottomRight.column() == right
                                  ? bottomRight
                                  : m->index(bottom, right, bottomRight.parent());
    append(CkuvItemSelectionRange(tl, br));
}

bool CkuvItemSelection::contains(const CkuvModelIndex &index) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i).contains(index))
            return true;
    return false;
}

CkuvModelIndexList CkuvItemSelection::indexes() const
{
    CkuvModelIndexList list;
    // Nothing removes duplicates: a cell shared by two overlapping ranges is listed once for each
    // of them.
    for (int i = 0; i < count(); ++i)
        list += at(i).indexes();
    return list;
}

// Appends the parts of range that lie outside other, as up to four rectangles that do not overlap.
// Both must share a parent and meet, which cutOut() checks beforehand. Cutting rows 1-2, columns
// 1-2 out of rows 0-4, columns 0-4 gives row 0 and rows 3-4 at full width, then column 0 and
// columns 3-4 for rows 1-2.
void CkuvItemSelection::split(const CkuvItemSelectionRange &range, const CkuvItemSelectionRange &other,
                              CkuvItemSelection *result)
{
    const CkuvAbstractItemModel *m = range.model();
    if (!m)
        return;
    const CkuvModelIndex p = other.parent();
    int t = range.top();
    int b = range.bottom();
    const int l = range.left();
    const int r = range.right();
    if (t < other.top()) {
        result->append(CkuvItemSelectionRange(m->index(t, l, p), m->index(other.top() - 1, r, p)));
        // The rows above are dealt with, so the range shrinks to the rows both share. The side
        // pieces below use the reduced t and b and thus do not overlap the full-width pieces.
        t = other.top();
    }
    if (other.bottom() < b) {
        result->append(CkuvItemSelectionRange(m->index(other.bottom() + 1, l, p), m->index(b, r, p)));
        b = other.bottom();
    }
    if (l < other.left())
        result->append(CkuvItemSelectionRange(m->index(t, l, p), m->index(b, other.left() - 1, p)));
    if (other.right() < r)
        result->append(CkuvItemSelectionRange(m->index(t, other.right() + 1, p), m->index(b, r, p)));
}

// Every range of list meeting x is replaced by its pieces outside x.
static void cutOut(CkuvItemSelection *list, const CkuvItemSelectionRange &x)
{
    int i = 0;
    while (i < list->count()) {
        if (!list->at(i).intersects(x)) {
            ++i;
            continue;
        }
        // A copy, because split() appends its pieces to the list this range is read from.
        const CkuvItemSelectionRange range = list->at(i);
        CkuvItemSelection::split(range, x, list);
        // The next range moves into position i, so i stays as it is. The pieces just appended are
        // reached later but lie outside x, so they are passed over and the loop ends.
        list->removeAt(i);
    }
}

// Applies other to this selection. With rows 0-4 here and rows 3-6 in other, Select gives 0-2 and
// 3-6, Deselect gives 0-2, and Toggle gives 0-2 and 5-6. An empty other, or a command with none of
// these three flags, changes nothing.
void CkuvItemSelection::merge(const CkuvItemSelection &other, int command)
{
    if (!(command &
          (CkuvItemSelectionModel::Select | CkuvItemSelectionModel::Deselect | CkuvItemSelectionModel::Toggle)) ||
        other.isEmpty())
        return;
    CkuvItemSelection newSelection = other;
    // The overlaps are gathered in full before the cutting starts, since the cutting changes the
    // lists being compared.
    CkuvList<CkuvItemSelectionRange> intersections;
    for (int n = 0; n < newSelection.count(); ++n) {
        // An invalid range takes no part in the cutting, yet is still appended at the end;
        // CkuvItemSelectionModel::selection() filters such ranges out.
        if (!newSelection.at(n).isValid())
            continue;
        for (int s = 0; s < count(); ++s)
            if (newSelection.at(n).intersects(at(s)))
                intersections.append(at(s).intersect(newSelection.at(n)));
    }
    for (int i = 0; i < intersections.count(); ++i) {
        // Select also cuts the overlap out of the old ranges, so adding the new ones does not
        // cover the same cells twice.
        cutOut(this, intersections.at(i));
        // Cells selected before and toggled now must end up in neither list.
        if (command & CkuvItemSelectionModel::Toggle)
            cutOut(&newSelection, intersections.at(i));
    }
    if (!(command & CkuvItemSelectionModel::Deselect))
        *this += newSelection;
}

// Rebuilds rectangles from single cells in two passes: neighbours in a row become runs, then equal
// runs in consecutive rows become blocks. Cells (0,1) (0,2) (1,1) (1,2) (3,1) give three runs and
// then two ranges: rows 0-1 with columns 1-2, and the cell (3,1). It compares list neighbours
// alone, so the cells of a row must stand together in column order.
CkuvItemSelection mergeIndexes(const CkuvList<CkuvPersistentModelIndex> &indexes)
{
    CkuvList<CkuvItemSelectionRange> runs;
    int i = 0;
    while (i < indexes.count()) {
        const CkuvPersistentModelIndex &first = indexes.at(i);
        int j = i;
        // A repeated index fails the column + 1 test and starts a run of its own, so duplicates in
        // the list end up as separate ranges.
        while (j + 1 < indexes.count() && indexes.at(j + 1).parent() == first.parent() &&
               indexes.at(j + 1).row() == first.row() && indexes.at(j + 1).column() == indexes.at(j).column() + 1)
            ++j;
        runs.append(CkuvItemSelectionRange(first, indexes.at(j)));
        i = j + 1;
    }
    CkuvItemSelection result;
    i = 0;
    while (i < runs.count()) {
        const CkuvItemSelectionRange &block = runs.at(i);
        int bottom = block.bottom();
        int j = i;
        while (j + 1 < runs.count()) {
            const CkuvItemSelectionRange &next = runs.at(j + 1);
            // A run joins the block if it has the same parent and columns and lies in the very
            // next row. For a block starting at row 4, the run two places further on must have top
            // 4 + 2 = 6.
            if (next.parent() != block.parent() || next.left() != block.left() || next.right() != block.right() ||
                next.top() != block.top() + (j + 1 - i) || next.bottom() != bottom + 1)
                break;
            bottom = next.bottom();
            ++j;
        }
        result.append(CkuvItemSelectionRange(block.topLeft(), runs.at(j).bottomRight()));
        i = j + 1;
    }
    return result;
}

// ---- selection model -------------------------------------------------------

class CkuvItemSelectionModelPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvItemSelectionModel)

    CkuvPointer<CkuvAbstractItemModel> model;
    // The settled part of the selection. It does not yet reflect currentSelection, so readers have
    // to combine the two, as effective() does.
    CkuvItemSelection ranges;
    // The ranges of the latest select() call, kept apart from the settled ones so that a following
    // call with Current can replace them.
    CkuvItemSelection currentSelection;
    CkuvPersistentModelIndex currentIndex;
    // How currentSelection is to be applied to ranges. It keeps its value after a commit, which
    // does no harm because merging an empty selection does nothing.
    int currentCommand = 0;
    // Cells of ranges and of currentSelection, held between layoutAboutToBeChanged() and
    // layoutChanged() and empty at other times.
    CkuvList<CkuvPersistentModelIndex> savedIndexes;
    CkuvList<CkuvPersistentModelIndex> savedCurrentIndexes;
    // Connection ids in the order of the watched signals; they stay at -1 when there is no model.
    long long ids[6] = {-1, -1, -1, -1, -1, -1};

    // The selection as seen from outside: the settled ranges with the pending ones applied to a
    // copy, leaving both lists unchanged.
    CkuvItemSelection effective() const
    {
        CkuvItemSelection s = ranges;
        s.merge(currentSelection, currentCommand);
        return s;
    }
    // Makes the pending ranges permanent. effective() gives the same result before and after, so
    // no signal is needed.
    void commit()
    {
        ranges.merge(currentSelection, currentCommand);
        currentSelection.clear();
    }
    CkuvItemSelection expand(const CkuvItemSelection &selection, int command) const;
    void aboutToRemove(const CkuvModelIndex &parent, int start, int end, bool rows);
    void aboutToInsert(const CkuvModelIndex &parent, int start, int end, bool rows);
    void layoutAboutToBeChanged();
    void layoutChanged();
    bool lineSelected(int line, const CkuvModelIndex &parent, bool rows) const;
    bool lineIntersects(int line, const CkuvModelIndex &parent, bool rows) const;
};

// The position in this table is shared with ids, construct() and the destructor. The first four
// signals carry an index and two numbers, the last two carry nothing; the destructor relies on
// that split.
static const char *const watched[] = {"rowsAboutToBeRemoved(const CkuvModelIndex&,int,int)",
                                      "columnsAboutToBeRemoved(const CkuvModelIndex&,int,int)",
                                      "rowsAboutToBeInserted(const CkuvModelIndex&,int,int)",
                                      "columnsAboutToBeInserted(const CkuvModelIndex&,int,int)",
                                      "layoutAboutToBeChanged()",
                                      "layoutChanged()"};

// The model also becomes the parent object; the constructor taking a parent keeps the two apart.
CkuvItemSelectionModel::CkuvItemSelectionModel(CkuvAbstractItemModel *model)
    : CkuvItemSelectionModel(new CkuvItemSelectionModelPrivate, model)
{}

CkuvItemSelectionModel::CkuvItemSelectionModel(CkuvAbstractItemModel *model, CkuvObject *parent)
    : CkuvObject(new CkuvItemSelectionModelPrivate, parent)
{
    construct(model);
}

CkuvItemSelectionModel::CkuvItemSelectionModel(CkuvItemSelectionModelPrivate *dd, CkuvAbstractItemModel *model)
    : CkuvObject(dd, model)
{
    construct(model);
}

// Shared by the constructors. The handlers capture the bare private pointer, so the destructor has
// to disconnect them before that object goes away. A null model leaves a selection model that
// follows nothing.
void CkuvItemSelectionModel::construct(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvItemSelectionModel);
    storeherits("CkuvItemSelectionModel");
    m_className = "CkuvItemSelectionModel";
    d->model = model;
    if (!model)
        return;
    typedef const CkuvModelIndex &P;
    d->ids[0] = CkuvConnection::connection(model, watched[0], this,
                                           [d](P p, int s, int e) { d->aboutToRemove(p, s, e, true); });
    d->ids[1] = CkuvConnection::connection(model, watched[1], this,
                                           [d](P p, int s, int e) { d->aboutToRemove(p, s, e, false); });
    d->ids[2] = CkuvConnection::connection(model, watched[2], this,
                                           [d](P p, int s, int e) { d->aboutToInsert(p, s, e, true); });
    d->ids[3] = CkuvConnection::connection(model, watched[3], this,
                                           [d](P p, int s, int e) { d->aboutToInsert(p, s, e, false); });
    d->ids[4] = CkuvConnection::connection(model, watched[4], this, [d]() { d->layoutAboutToBeChanged(); });
    d->ids[5] = CkuvConnection::connection(model, watched[5], this, [d]() { d->layoutChanged(); });
}

CkuvItemSelectionModel::~CkuvItemSelectionModel()
{
    KUV_D(CkuvItemSelectionModel);
    if (CkuvAbstractItemModel *model = d->model.data()) {
        // Disconnecting needs the argument types of the signal, hence one loop for the signals
        // with arguments and one for those without.
        for (int i = 0; i < 4; ++i)
            CkuvConnection::disconnection<void, const CkuvModelIndex &, int, int>(model, watched[i], this, d->ids[i]);
        for (int i = 4; i < 6; ++i)
            CkuvConnection::disconnection<void>(model, watched[i], this, d->ids[i]);
    }
}

CkuvAbstractItemModel *CkuvItemSelectionModel::model() const
{
    return d_func()->model.data();
}

CkuvModelIndex CkuvItemSelectionModel::currentIndex() const
{
    return d_func()->currentIndex;
}

// Widens each range to whole rows, whole columns, or both as two separate ranges. With 4 columns,
// Rows turns rows 2-3, column 1 into rows 2-3, columns 0-3. Without a model the result is empty.
CkuvItemSelection CkuvItemSelectionModelPrivate::expand(const CkuvItemSelection &selection, int command) const
{
    CkuvItemSelection out;
    const CkuvAbstractItemModel *m = model.data();
    if (!m)
        return out;
    for (int i = 0; i < selection.count(); ++i) {
        const CkuvItemSelectionRange &r = selection.at(i);
        const CkuvModelIndex p = r.parent();
        if (command & CkuvItemSelectionModel::Rows)
            out.append(CkuvItemSelectionRange(m->index(r.top(), 0, p), m->index(r.bottom(), m->columnCount(p) - 1, p)));
        if (command & CkuvItemSelectionModel::Columns)
            out.append(CkuvItemSelectionRange(m->index(0, r.left(), p), m->index(m->rowCount(p) - 1, r.right(), p)));
    }
    return out;
}

// An invalid index becomes an empty selection, but the command still runs, so Clear takes effect
// even then.
void CkuvItemSelectionModel::select(const CkuvModelIndex &index, int command)
{
    select(CkuvItemSelection(index, index), command);
}

// A call without Current settles the previous pending ranges first; one with Current drops them
// and puts the new ones in their place. So selecting row 2 and then rows 2-5 with Current leaves
// 2-5 pending, and a later call with Current for rows 2-3 shrinks that to 2-3 with no trace of
// rows 4-5.
void CkuvItemSelectionModel::select(const CkuvItemSelection &selection, int command)
{
    KUV_D(CkuvItemSelectionModel);
    if (command == NoUpdate)
        return;
    // Has to be taken before the lists change, as the signal reports the difference from this
    // state.
    const CkuvItemSelection old = d->effective();
    CkuvItemSelection given = selection;
    if (command & (Rows | Columns))
        given = d->expand(selection, command);
    if (command & Clear) {
        d->ranges.clear();
        d->currentSelection.clear();
    }
    // Must come before currentCommand is overwritten: the pending ranges have to be merged with
    // the command they were given with. After a Clear there is nothing left to settle.
    if (!(command & Current))
        d->commit();
    if (command & (Select | Deselect | Toggle)) {
        d->currentCommand = command;
        d->currentSelection = given;
    }
    emitSelectionChanged(d->effective(), old);
}

// Reports newly selected and newly deselected cells as two separate lists. With old rows 0-3 and
// new rows 2-5 the overlap is 2-3, so selected becomes 4-5 and deselected 0-1.
void CkuvItemSelectionModel::emitSelectionChanged(const CkuvItemSelection &newSelection,
                                                  const CkuvItemSelection &oldSelection)
{
    if (newSelection.isEmpty() && oldSelection.isEmpty())
        return;
    if (!oldSelection.isEmpty() && newSelection.count() == oldSelection.count()) {
        // The sharing test is a cheap way out before the ranges are compared one by one.
        if (newSelection.isSharedWith(oldSelection) || newSelection == oldSelection)
            return;
    }
    typedef const CkuvItemSelection &S;
    const char *signal = "selectionChanged(const CkuvItemSelection &, const CkuvItemSelection &)";
    // With one side empty there is nothing to cancel out, so the lists go out as they are.
    if (newSelection.isEmpty() || oldSelection.isEmpty()) {
        transmit<void, S, S>(newSelection, oldSelection, signal);
        return;
    }
    CkuvItemSelection selected = newSelection;
    CkuvItemSelection deselected = oldSelection;
    // Ranges in both are no change.
    for (int i = 0; i < selected.count();) {
        const int j = deselected.indexOf(selected.at(i));
        if (j < 0) {
            ++i;
            continue;
        }
        selected.removeAt(i);
        deselected.removeAt(j);
    }
    // What remains may still overlap in part. The overlaps are collected first, because cutting
    // alters both lists.
    CkuvList<CkuvItemSelectionRange> intersections;
    for (int i = 0; i < deselected.count(); ++i)
        for (int j = 0; j < selected.count(); ++j)
            if (deselected.at(i).intersects(selected.at(j)))
                intersections.append(deselected.at(i).intersect(selected.at(j)));
    for (int i = 0; i < intersections.count(); ++i) {
        cutOut(&deselected, intersections.at(i));
        cutOut(&selected, intersections.at(i));
    }
    transmit<void, S, S>(selected, deselected, signal);
}

// Moves the current index and applies command to the selection. Listeners hear of the selection
// change first, then of the new current index, then of a changed row or column.
void CkuvItemSelectionModel::setCurrentIndex(const CkuvModelIndex &index, int command)
{
    KUV_D(CkuvItemSelectionModel);
    // The current index is unchanged, so no current signal is due, but the selection command still
    // has to be applied.
    if (index == d->currentIndex.index()) {
        if (command != NoUpdate)
            select(index, command);
        return;
    }
    const CkuvModelIndex previous = d->currentIndex;
    // Set before select(), so that handlers of selectionChanged already see the new current index.
    d->currentIndex = index;
    if (command != NoUpdate)
        select(index, command);
    // Read back instead of reusing index, because handlers run by select() can have moved the
    // current index again.
    const CkuvModelIndex current = d->currentIndex;
    typedef const CkuvModelIndex &I;
    transmit<void, I, I>(current, previous, "currentChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
    if (current.row() != previous.row())
        transmit<void, I, I>(current, previous, "currentRowChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
    if (current.column() != previous.column())
        transmit<void, I, I>(current, previous, "currentColumnChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
}

void CkuvItemSelectionModel::clearSelection()
{
    KUV_D(CkuvItemSelectionModel);
    if (d->ranges.isEmpty() && d->currentSelection.isEmpty())
        return;
    // With nothing selected afterwards, the whole former effective selection is the deselected
    // part, so no difference has to be worked out.
    const CkuvItemSelection old = d->effective();
    d->ranges.clear();
    d->currentSelection.clear();
    typedef const CkuvItemSelection &S;
    transmit<void, S, S>(CkuvItemSelection(), old,
                         "selectionChanged(const CkuvItemSelection &, const CkuvItemSelection&)");
}

void CkuvItemSelectionModel::clear()
{
    KUV_D(CkuvItemSelectionModel);
    clearSelection();
    const CkuvModelIndex previous = d->currentIndex;
    d->currentIndex = CkuvModelIndex();
    // Without a former current index nothing has changed, and the three signals are left out.
    if (previous.isValid()) {
        typedef const CkuvModelIndex &I;
        const CkuvModelIndex current;
        transmit<void, I, I>(current, previous, "currentChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
        transmit<void, I, I>(current, previous, "currentRowChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
        transmit<void, I, I>(current, previous, "currentColumnChanged(const CkuvModelIndex &,const CkuvModelIndex &)");
    }
}

// Does the work of clear() in silence. The earlier blocking state is restored rather than switched
// off, so a caller that had blocked signals keeps them blocked.
void CkuvItemSelectionModel::reset()
{
    const bool was = blockSignals(true);
    clear();
    blockSignals(was);
}

// Works out for one cell what effective() would give, without building the merged lists. An index
// of another model is not selected.
bool CkuvItemSelectionModel::isSelected(const CkuvModelIndex &index) const
{
    const CkuvItemSelectionModelPrivate *d = d_func();
    const CkuvAbstractItemModel *m = d->model.data();
    if (!m || !index.isValid() || index.model() != m)
        return false;
    bool selected = false;
    for (int i = 0; i < d->ranges.count() && !selected; ++i)
        selected = d->ranges.at(i).isValid() && d->ranges.at(i).contains(index);
    if (!d->currentSelection.isEmpty()) {
        // The pending command acts on the settled state: Deselect can switch a selected cell off,
        // Toggle flips it if the pending ranges hold it, and Select can switch an unselected one
        // on.
        const int cmd = d->currentCommand;
        if ((cmd & Deselect) && selected)
            selected = !d->currentSelection.contains(index);
        else if (cmd & Toggle)
            selected ^= d->currentSelection.contains(index);
        else if ((cmd & Select) && !selected)
            selected = d->currentSelection.contains(index);
    }
    // Ranges may cover cells that cannot be selected, so the flag has the last word here, as it
    // does in indexes().
    return selected && (int(m->flags(index)) & KUV::ItemIsSelectable);
}

// Whether every cell of a row (rows) or column is selected.
bool CkuvItemSelectionModelPrivate::lineSelected(int line, const CkuvModelIndex &parent, bool rows) const
{
    const CkuvAbstractItemModel *m = model.data();
    if (!m || (parent.isValid() && parent.model() != m))
        return false;
    auto lo = [rows](const CkuvItemSelectionRange &r) { return rows ? r.top() : r.left(); };
    auto hi = [rows](const CkuvItemSelectionRange &r) { return rows ? r.bottom() : r.right(); };
    auto spans = [&](const CkuvItemSelectionRange &r) { return lo(r) <= line && line <= hi(r); };
    // A pending Deselect that touches the line at a single cell is enough: the line cannot be
    // fully selected any more.
    if (!currentSelection.isEmpty() && (currentCommand & CkuvItemSelectionModel::Deselect)) {
        for (int i = 0; i < currentSelection.count(); ++i)
            if (currentSelection.at(i).parent() == parent && spans(currentSelection.at(i)))
                return false;
    }
    // Where a pending Toggle overlaps settled ranges it switches cells off, so an overlap on this
    // line leaves a gap. A Toggle over unselected cells adds to the line and is counted below.
    if (!currentSelection.isEmpty() && (currentCommand & CkuvItemSelectionModel::Toggle)) {
        for (int i = 0; i < currentSelection.count(); ++i) {
            if (!spans(currentSelection.at(i)))
                continue;
            for (int j = 0; j < ranges.count(); ++j)
                if (spans(ranges.at(j)) && currentSelection.at(i).intersect(ranges.at(j)).isValid())
                    return false;
        }
    }
    // Simply joining the lists is enough now. A pending Deselect touching this line under this
    // parent has already returned, so its ranges cannot fill a gap here.
    CkuvItemSelection joined = ranges;
    joined += currentSelection;
    const int across = rows ? m->columnCount(parent) : m->rowCount(parent);
    // A line without cells counts as not selected; the loop below would otherwise report true for
    // it.
    if (across <= 0)
        return false;
    int c = 0;
    // Jumps from range to range along the line. With 5 columns and ranges 0-1 and 2-4, c goes 0,
    // 2, 5 and the line is covered; with 0-1 and 3-4 nothing holds column 2 and the answer is
    // false.
    while (c < across) {
        int found = -1;
        for (int i = 0; i < joined.count() && found < 0; ++i) {
            const CkuvItemSelectionRange &r = joined.at(i);
            const int a = rows ? r.left() : r.top();
            const int b = rows ? r.right() : r.bottom();
            if (r.parent() == parent && spans(r) && a <= c && c <= b)
                found = b;
        }
        if (found < 0)
            return false;
        c = std::max(c, found) + 1;
    }
    return true;
}

bool CkuvItemSelectionModelPrivate::lineIntersects(int line, const CkuvModelIndex &parent, bool rows) const
{
    const CkuvAbstractItemModel *m = model.data();
    if (!m || (parent.isValid() && parent.model() != m))
        return false;
    const CkuvItemSelection s = effective();
    for (int i = 0; i < s.count(); ++i) {
        const CkuvItemSelectionRange &r = s.at(i);
        if (rows ? (r.top() <= line && line <= r.bottom()) : (r.left() <= line && line <= r.right()))
            return true;
    }
    return false;
}

bool CkuvItemSelectionModel::isRowSelected(int row, const CkuvModelIndex &parent) const
{
    return d_func()->lineSelected(row, parent, true);
}

bool CkuvItemSelectionModel::isColumnSelected(int column, const CkuvModelIndex &parent) const
{
    return d_func()->lineSelected(column, parent, false);
}

bool CkuvItemSelectionModel::rowIntersectsSelection(int row, const CkuvModelIndex &parent) const
{
    return d_func()->lineIntersects(row, parent, true);
}

bool CkuvItemSelectionModel::columnIntersectsSelection(int column, const CkuvModelIndex &parent) const
{
    return d_func()->lineIntersects(column, parent, false);
}

bool CkuvItemSelectionModel::hasSelection() const
{
    const CkuvItemSelectionModelPrivate *d = d_func();
    // For a plain Deselect or Toggle both lists can hold ranges while their merge is empty, so the
    // merge has to decide.
    if (d->currentCommand == Deselect || d->currentCommand == Toggle)
        return !d->effective().isEmpty();
    return !d->ranges.isEmpty() || !d->currentSelection.isEmpty();
}

CkuvModelIndexList CkuvItemSelectionModel::selectedIndexes() const
{
    return d_func()->effective().indexes();
}

const CkuvItemSelection CkuvItemSelectionModel::selection() const
{
    CkuvItemSelection s = d_func()->effective();
    // Runs backwards so that removing a range does not shift those still to be checked.
    for (int i = s.count() - 1; i >= 0; --i)
        if (!s.at(i).isValid())
            s.removeAt(i);
    return s;
}

CkuvModelIndexList CkuvItemSelectionModel::selectedRows(int column) const
{
    CkuvModelIndexList list;
    const CkuvAbstractItemModel *m = model();
    if (!m)
        return list;
    const CkuvItemSelection s = selection();
    for (int i = 0; i < s.count(); ++i) {
        const CkuvItemSelectionRange &r = s.at(i);
        const CkuvModelIndex p = r.parent();
        // A row is listed when one single range spans its full width: with 4 columns, left 0 and
        // right 3 pass, since 3 + 1 equals 4.
        if (r.left() != 0 || r.right() + 1 != m->columnCount(p))
            continue;
        for (int row = r.top(); row <= r.bottom(); ++row)
            list.append(m->index(row, column, p));
    }
    return list;
}

CkuvModelIndexList CkuvItemSelectionModel::selectedColumns(int row) const
{
    CkuvModelIndexList list;
    const CkuvAbstractItemModel *m = model();
    if (!m)
        return list;
    const CkuvItemSelection s = selection();
    for (int i = 0; i < s.count(); ++i) {
        const CkuvItemSelectionRange &r = s.at(i);
        const CkuvModelIndex p = r.parent();
        // The same test turned round: one range has to reach from the first row to the last of its
        // parent.
        if (r.top() != 0 || r.bottom() + 1 != m->rowCount(p))
            continue;
        for (int column = r.left(); column <= r.right(); ++column)
            list.append(m->index(row, column, p));
    }
    return list;
}

// ---- following the model ---------------------------------------------------

void CkuvItemSelectionModelPrivate::aboutToRemove(const CkuvModelIndex &parent, int start, int end, bool rows)
{
    KUV_M(CkuvItemSelectionModel);
    CkuvAbstractItemModel *mod = model.data();
    if (!mod)
        return;
    // Runs while the lines still exist, so their neighbours can be looked up by their present
    // numbers.
    const CkuvModelIndex cur = currentIndex;
    const int at = rows ? cur.row() : cur.column();
    if (cur.isValid() && cur.parent() == parent && start <= at && at <= end) {
        const CkuvModelIndex previous = cur;
        const int count = rows ? mod->rowCount(parent) : mod->columnCount(parent);
        CkuvModelIndex next;
        // Prefers the line before the removed block, then the one after it. Removing rows 3-4
        // moves to row 2; removing rows 0-1 of 5 moves to row 2, as 1 < 4. If the whole parent is
        // emptied, next stays invalid.
        if (start > 0)
            next =
                rows ? mod->index(start - 1, previous.column(), parent) : mod->index(previous.row(), start - 1, parent);
        else if (end < count - 1)
            next = rows ? mod->index(end + 1, previous.column(), parent) : mod->index(previous.row(), end + 1, parent);
        // Set before the signals, so handlers that ask for the current index no longer get a cell
        // that is about to go.
        currentIndex = next;
        const CkuvModelIndex current = currentIndex;
        typedef const CkuvModelIndex &I;
        m->transmit<void, I, I>(current, previous, "currentChanged(const CkuvModelIndex&,const CkuvModelIndex&)");
        if (rows || current.row() != previous.row())
            m->transmit<void, I, I>(current, previous,
                                    "currentRowChanged(const CkuvModelIndex&,const CkuvModelIndex&)");
        if (!rows || current.column() != previous.column())
            m->transmit<void, I, I>(current, previous,
                                    "currentColumnChanged(const CkuvModelIndex&,const CkuvModelIndex&)");
    }
    // Deselects the doomed lines over their full extent, so listeners get them as deselected while
    // they still exist. A range over rows 0-5 losing rows 2-3 is cut into 0-1 and 4-5.
    if (rows)
        m->select(
            CkuvItemSelection(mod->index(start, 0, parent), mod->index(end, mod->columnCount(parent) - 1, parent)),
            CkuvItemSelectionModel::Deselect);
    else
        m->select(CkuvItemSelection(mod->index(0, start, parent), mod->index(mod->rowCount(parent) - 1, end, parent)),
                  CkuvItemSelectionModel::Deselect);
    // Settles the Deselect at once, so that no pending range is left pointing at the removed
    // lines.
    commit();
}

void CkuvItemSelectionModelPrivate::aboutToInsert(const CkuvModelIndex &parent, int start, int, bool rows)
{
    CkuvAbstractItemModel *mod = model.data();
    if (!mod)
        return;
    // Folds the pending ranges in first, so that just one list needs splitting. The effective
    // selection is unchanged and no signal goes out.
    commit();
    // No range may span the insertion point: split the ones that do, so
    // the corners after it move with their rows.
    CkuvList<CkuvItemSelectionRange> pieces;
    for (int i = 0; i < ranges.count();) {
        const CkuvItemSelectionRange r = ranges.at(i);
        // Strictly before start on one side: an insertion at the very first line of a range moves
        // it as a whole, and one just after its end leaves it alone. For rows 2-6, inserting at 4
        // splits, inserting at 2 or 7 does not.
        const bool spans = rows ? (r.top() < start && start <= r.bottom()) : (r.left() < start && start <= r.right());
        if (!r.isValid() || r.parent() != parent || !spans) {
            ++i;
            continue;
        }
        if (rows) {
            // Rows 2-6 with an insertion at 4 become 2-3 and 4-6. After two new rows the second
            // piece stands at 6-8, and the new rows stay unselected.
            pieces.append(CkuvItemSelectionRange(r.topLeft(), mod->index(start - 1, r.right(), parent)));
            pieces.append(CkuvItemSelectionRange(mod->index(start, r.left(), parent), r.bottomRight()));
        } else {
            pieces.append(CkuvItemSelectionRange(r.topLeft(), mod->index(r.bottom(), start - 1, parent)));
            pieces.append(CkuvItemSelectionRange(mod->index(r.top(), start, parent), r.bottomRight()));
        }
        ranges.removeAt(i);
    }
    // Added after the loop, so the pieces are not examined again.
    ranges += pieces;
}

static CkuvList<CkuvPersistentModelIndex> persistentList(const CkuvModelIndexList &indexes)
{
    CkuvList<CkuvPersistentModelIndex> list;
    for (int i = 0; i < indexes.count(); ++i)
        list.append(CkuvPersistentModelIndex(indexes.at(i)));
    return list;
}

void CkuvItemSelectionModelPrivate::layoutAboutToBeChanged()
{
    // A range is known by two corners, which say nothing about the cells between them once a sort
    // has scattered these. So each selectable cell is remembered on its own.
    savedIndexes = persistentList(ranges.indexes());
    savedCurrentIndexes = persistentList(currentSelection.indexes());
}

static void sortPersistent(CkuvList<CkuvPersistentModelIndex> *list)
{
    std::vector<CkuvPersistentModelIndex> v;
    for (int i = 0; i < list->count(); ++i)
        v.push_back(list->at(i));
    std::stable_sort(v.begin(), v.end());
    list->clear();
    for (const CkuvPersistentModelIndex &p : v)
        list->append(p);
}

void CkuvItemSelectionModelPrivate::layoutChanged()
{
    // With nothing saved the ranges are left as they are.
    if (savedIndexes.isEmpty() && savedCurrentIndexes.isEmpty())
        return;
    ranges.clear();
    currentSelection.clear();
    // The saved order runs column by column, while mergeIndexes() needs the cells of a row side by
    // side, so sorting has to come first.
    sortPersistent(&savedIndexes);
    sortPersistent(&savedCurrentIndexes);
    ranges = mergeIndexes(savedIndexes);
    // Rebuilt apart from ranges, so the pending part stays pending and currentCommand still
    // applies to it.
    currentSelection = mergeIndexes(savedCurrentIndexes);
    savedIndexes.clear();
    savedCurrentIndexes.clear();
}

} // namespace Zarvik
