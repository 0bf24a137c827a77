// The abstract item model: defaults, the change protocol, the registry of
// persistent indexes, reset and match; the flat models and the string list.

#include "window/views/kuvabstractitemmodel.h"

#include "kernel/kuvstack.h"
#include "kernel/text/kuvregexp.h"
#include "window/views/kuvabstractitemmodel_p.h"
#include "window/views/kuvviewassert_p.h"
#include "kernel/kuvcontainertools.h"

#include <algorithm>

namespace Zarvik {

// ---- model index -----------------------------------------------------------

CkuvModelIndex CkuvModelIndex::parent() const
{
    return m ? m->parent(*this) : CkuvModelIndex();
}

CkuvModelIndex CkuvModelIndex::child(int row, int column) const
{
    return m ? m->index(row, column, *this) : CkuvModelIndex();
}

CkuvModelIndex CkuvModelIndex::sibling(int row, int column) const
{
    // An index without a model has no siblings. The index's own cell is answered without asking
    // the model; any other cell is looked up under the same parent.
    if (!m)
        return CkuvModelIndex();
    if (row == r && column == c)
        return *this;
    return m->index(row, column, m->parent(*this));
}

CkuvVariant CkuvModelIndex::data(int role) const
{
    return m ? m->data(*this, role) : CkuvVariant();
}

KUV::ItemFlags CkuvModelIndex::flags() const
{
    return m ? m->flags(*this) : KUV::ItemFlags();
}

// ---- persistent index ------------------------------------------------------

static CkuvAbstractItemModelPrivate *modelPrivate(const CkuvAbstractItemModel *model)
{
    // An index hands out its model as const, but registering a record changes the model's private
    // data, hence the cast.
    return const_cast<CkuvAbstractItemModel *>(model)->d_func();
}

// Returns the one record that handles on the same index share, making it if needed. The reference
// count is left to the caller, which must raise it at once. The index must be valid, since its
// model holds the registry.
CkuvPersistentModelIndexData *CkuvPersistentModelIndexData::create(const CkuvModelIndex &index)
{
    KUV_ASSERT(index.isValid());
    CkuvAbstractItemModelPrivate *d = modelPrivate(index.model());
    // lastUsed is a one-entry cache in front of the binary search. It is compared by the record's
    // present index, so a record that has moved since is not returned for its old place.
    if (d->lastUsed && d->lastUsed->index == index)
        return d->lastUsed;
    // The position serves twice: it finds an existing record, or else it is where the new one goes
    // to keep the registry sorted.
    const int p = d->lowerBound(index);
    if (p < int(d->persistent.indexes.size()) && d->persistent.indexes[size_t(p)]->index == index) {
        d->lastUsed = d->persistent.indexes[size_t(p)];
        return d->lastUsed;
    }
    CkuvPersistentModelIndexData *data = new CkuvPersistentModelIndexData;
    data->index = index;
    data->model = const_cast<CkuvAbstractItemModel *>(index.model());
    d->addPersistentIndexData(data, p);
    d->lastUsed = data;
    return data;
}

void CkuvPersistentModelIndexData::destroy(CkuvPersistentModelIndexData *data)
{
    KUV_ASSERT(data);
    KUV_ASSERT(data->ref == 0);
    // The model is null when it was destroyed before the last handle; there is no registry left to
    // leave then. Otherwise the record is unregistered before it is deleted, so the registry keeps
    // no dangling pointer.
    if (data->model) {
        CkuvAbstractItemModelPrivate *d = data->model->d_func();
        KUV_ASSERT(d);
        d->removePersistentIndexData(data);
    }
    delete data;
}

CkuvPersistentModelIndex::CkuvPersistentModelIndex(const CkuvModelIndex &index)
{
    // An invalid index gets no record, so such a handle costs nothing and is not tracked by a
    // model.
    if (index.isValid()) {
        d = CkuvPersistentModelIndexData::create(index);
        ++d->ref;
    }
}

CkuvPersistentModelIndex::CkuvPersistentModelIndex(const CkuvPersistentModelIndex &other) : d(other.d)
{
    if (d)
        ++d->ref;
}

CkuvPersistentModelIndex::~CkuvPersistentModelIndex()
{
    release();
}

// Drops this handle's reference and destroys the record with the last one. Clearing d makes a
// second call harmless and lets the assignments reuse the handle.
void CkuvPersistentModelIndex::release()
{
    if (d && --d->ref == 0)
        CkuvPersistentModelIndexData::destroy(d);
    d = nullptr;
}

CkuvPersistentModelIndex &CkuvPersistentModelIndex::operator=(const CkuvPersistentModelIndex &other)
{
    if (d == other.d)
        return *this;
    // The new record is referenced before the old one is released, so it stays alive whatever the
    // release destroys.
    CkuvPersistentModelIndexData *keep = other.d;
    if (keep)
        ++keep->ref;
    release();
    d = keep;
    return *this;
}

CkuvPersistentModelIndex &CkuvPersistentModelIndex::operator=(const CkuvModelIndex &index)
{
    // The argument may be this record's own index: copy it first.
    const CkuvModelIndex copy = index;
    release();
    // If this handle was the last on its record, the record is gone by now and a new one is made,
    // even for the same index.
    if (copy.isValid()) {
        d = CkuvPersistentModelIndexData::create(copy);
        ++d->ref;
    }
    return *this;
}

CkuvPersistentModelIndex::operator const CkuvModelIndex &() const
{
    // The conversion returns a reference, so a handle without a record needs an invalid index that
    // outlives the call. With a record, the reference follows the model's changes and lasts only
    // as long as the record.
    static const CkuvModelIndex invalid;
    return d ? d->index : invalid;
}

bool CkuvPersistentModelIndex::operator==(const CkuvPersistentModelIndex &other) const
{
    // Two handles without a record are equal; one with and one without are not. Two different
    // records are compared by the index they hold now.
    if (!d || !other.d)
        return d == other.d;
    return d->index == other.d->index;
}

bool CkuvPersistentModelIndex::operator<(const CkuvPersistentModelIndex &other) const
{
    // A null pointer converts to 0 here, so a handle without a record sorts before those with one,
    // and two such handles are not less than each other.
    if (!d || !other.d)
        return std::uintptr_t(d) < std::uintptr_t(other.d);
    return d->index < other.d->index;
}

bool CkuvPersistentModelIndex::operator==(const CkuvModelIndex &other) const
{
    return d ? d->index == other : !other.isValid();
}

// ---- registry --------------------------------------------------------------

CkuvAbstractItemModel *CkuvAbstractItemModelPrivate::staticEmptyModel()
{
    // Made on first use and shared by all callers. It is not deleted here, so it stays usable
    // while static objects are being destroyed.
    static CkuvEmptyItemModel *empty = new CkuvEmptyItemModel;
    return empty;
}

// First position whose index is not less than the given one, or the registry's size if there is
// none. The binary search relies on the registry being sorted by index, which every method that
// changes an index has to preserve.
int CkuvAbstractItemModelPrivate::lowerBound(const CkuvModelIndex &index) const
{
    auto it =
        std::lower_bound(persistent.indexes.begin(), persistent.indexes.end(), index,
                         [](const CkuvPersistentModelIndexData *a, const CkuvModelIndex &b) { return a->index < b; });
    return int(it - persistent.indexes.begin());
}

// The position must come from lowerBound() for the same index, with no change to the registry in
// between.
void CkuvAbstractItemModelPrivate::addPersistentIndexData(CkuvPersistentModelIndexData *data, int position)
{
    persistent.indexes.insert(persistent.indexes.begin() + position, data);
}

// Takes the record out of the registry, the cache and all open changes, so that destroy() can
// delete it afterwards.
void CkuvAbstractItemModelPrivate::removePersistentIndexData(CkuvPersistentModelIndexData *data)
{
    std::vector<CkuvPersistentModelIndexData *> &v = persistent.indexes;
    // The registry is sorted: look among the equal indexes first.
    int p = lowerBound(data->index);
    // Several records can hold equal indexes, for example after a removal made more than one of
    // them invalid, so the pointer decides which one is meant.
    while (p < int(v.size()) && v[size_t(p)] != data && v[size_t(p)]->index == data->index)
        ++p;
    // A record that does not stand where its index would sort is still found by a scan of the
    // whole registry.
    if (p >= int(v.size()) || v[size_t(p)] != data)
        p = int(std::find(v.begin(), v.end(), data) - v.begin());
    if (p >= int(v.size()))
        kuv_index_error("CkuvVector<T>::remove", "kuvvector", __LINE__);
    v.erase(v.begin() + p);
    if (lastUsed == data)
        lastUsed = nullptr;
    // A second entry of the record would sort beside the first.
    bool again = false;
    for (int q = lowerBound(data->index); q < int(v.size()) && v[size_t(q)]->index == data->index && !again; ++q)
        again = v[size_t(q)] == data;
    KUV_VIEW_ASSERT(!again, "!persistent.indexes.contains(data)", "kuvabstractitemmodel", __LINE__);
    // Open changes hold plain pointers to the records that endChange() will write to. A handle may
    // be dropped between begin and end, so its record must leave these lists too.
    for (Change &c : changes) {
        c.shift.erase(std::remove(c.shift.begin(), c.shift.end(), data), c.shift.end());
        c.invalidate.erase(std::remove(c.invalidate.begin(), c.invalidate.end(), data), c.invalidate.end());
    }
}

void CkuvAbstractItemModelPrivate::sortRegistry()
{
    auto less = [](const CkuvPersistentModelIndexData *a, const CkuvPersistentModelIndexData *b) {
        return a->index < b->index;
    };
    // Most changes keep the order (all shifted records under one parent).
    if (std::is_sorted(persistent.indexes.begin(), persistent.indexes.end(), less))
        return;
    // The stable sort leaves records with equal indexes, such as several invalid ones, in their
    // present order.
    std::stable_sort(persistent.indexes.begin(), persistent.indexes.end(),
                     [](const CkuvPersistentModelIndexData *a, const CkuvPersistentModelIndexData *b) {
                         return a->index < b->index;
                     });
}

// Detaches all records from a model that is going away. The handles still own the records; with a
// null model, destroy() later deletes them without touching the dead model.
void CkuvAbstractItemModelPrivate::invalidatePersistentIndexes()
{
    for (CkuvPersistentModelIndexData *data : persistent.indexes) {
        KUV_VIEW_ASSERT(data, "(*it)", "kuvabstractitemmodel_p", __LINE__);
        data->index = CkuvModelIndex();
        data->model = nullptr;
    }
    persistent.indexes.clear();
    lastUsed = nullptr;
}

// ---- change protocol -------------------------------------------------------

// Resolved once: every structural change emits two of them.
static const CkuvSignal aboutSignals[] = {CkuvSignal("rowsAboutToBeInserted(const CkuvModelIndex&,int, int)"),
                                          CkuvSignal("rowsAboutToBeRemoved(const CkuvModelIndex&, int, int)"),
                                          CkuvSignal("columnsAboutToBeInserted(const CkuvModelIndex&, int, int)"),
                                          CkuvSignal("columnsAboutToBeRemoved(const CkuvModelIndex&, int, int)")};
// Both signal lists are indexed by ChangeKind, so their entries must stay in the order of that
// enum.
static const CkuvSignal doneSignals[] = {CkuvSignal("rowsInserted(const CkuvModelIndex&, int, int)"),
                                         CkuvSignal("rowsRemoved(const CkuvModelIndex&, int, int)"),
                                         CkuvSignal("columnsInserted(const CkuvModelIndex&, int, int)"),
                                         CkuvSignal("columnsRemoved(const CkuvModelIndex&, int, int)")};

// True when announcing a change of this kind would have no effect: no record could need moving,
// and emissionMayReach() denies a receiver for both signals.
bool CkuvAbstractItemModelPrivate::changeUnseen(ChangeKind kind) const
{
    const CkuvAbstractItemModel *m = mm_func();
    return persistent.indexes.empty() && !m->emissionMayReach(aboutSignals[kind]) &&
           !m->emissionMayReach(doneSignals[kind]);
}

// First half of a structural change. It notes the change, emits the "about to" signal and then,
// while the model still has its old structure, lists the records that endChange() must move or
// make invalid. Begin and end calls may nest, as the open changes form a stack.
void CkuvAbstractItemModelPrivate::beginChange(ChangeKind kind, const CkuvModelIndex &parent, int first, int last)
{
    KUV_ASSERT(first >= 0);
    KUV_ASSERT(last >= first);
    KUV_M(CkuvAbstractItemModel);
    changes.push_back(Change{parent, first, last, kind, {}, {}});
    // The entry is remembered by position rather than by reference, because slots run by the
    // signal may open and close further changes on the same stack.
    const size_t slot = changes.size() - 1;
    m->transmit<void, const CkuvModelIndex &, int, int>(parent, first, last, aboutSignals[kind]);
    // Scanned after the slots ran: records they made are covered too.
    KUV_ASSERT(slot < changes.size());
    if (persistent.indexes.empty())
        return;
    Change &c = changes[slot];
    const bool rows = kind == InsertRows || kind == RemoveRows;
    if (kind == InsertRows || kind == InsertColumns) {
        const int count = rows ? m->rowCount(parent) : m->columnCount(parent);
        // The count is the one before the insertion. With 5 rows, inserting at 5 moves nothing,
        // while inserting at 2 moves the records in rows 2, 3 and 4.
        if (first >= count)
            return; // appending moves nothing
        for (CkuvPersistentModelIndexData *data : persistent.indexes) {
            const CkuvModelIndex &idx = data->index;
            // The plain number is tested first, which saves the call to the model's parent() for
            // records in front of the insertion.
            if (!idx.isValid() || (rows ? idx.row() : idx.column()) < first)
                continue;
            // Only direct children of the parent change their number. Records deeper down keep
            // their own row and column and are not listed.
            if (m->parent(idx) == parent)
                c.shift.push_back(data);
        }
        return;
    }
    // A removal also hits descendants. For rows 2 to 4, a record in row 3 and everything below it
    // become invalid, a record in row 5 shifts, and a record below row 5 keeps its own numbers.
    for (CkuvPersistentModelIndexData *data : persistent.indexes) {
        if (!data->index.isValid())
            continue;
        CkuvModelIndex idx = data->index;
        bool found = false;
        bool own = true;
        // Climbs from the record until idx is a direct child of the changed parent. own stays true
        // only if that is the record itself rather than one of its ancestors.
        for (;;) {
            const CkuvModelIndex p = m->parent(idx);
            // This test must come before the validity test: for a top-level change the parent is
            // itself invalid, and reaching it is then a match.
            if (p == parent) {
                found = true;
                break;
            }
            if (!p.isValid())
                break;
            idx = p;
            own = false;
        }
        if (!found)
            continue;
        const int at = rows ? idx.row() : idx.column();
        if (own && at > last)
            c.shift.push_back(data);
        else if (at >= first && at <= last)
            c.invalidate.push_back(data);
    }
}

// Second half of a structural change, to be called once the model's data has its new shape, since
// the new indexes are requested from the model. The records are updated before the "done" signal,
// so slots already see persistent indexes at their new places.
CkuvAbstractItemModelPrivate::Change CkuvAbstractItemModelPrivate::endChange(ChangeKind kind)
{
    // An end call without a begin call pops an empty stack, and stops as
    // that does.
    if (changes.empty())
        CkuvStack<int>().pop();
    // Changes close in the reverse order of their opening, so the innermost open one must be of
    // the same kind.
    KUV_ASSERT_X(changes.back().kind == kind, "CkuvAbstractItemModel",
                 "an end call closes a begin call of another kind");
    // The change leaves the stack before the signal goes out, so slots can begin and end changes
    // of their own.
    Change c = std::move(changes.back());
    changes.pop_back();
    KUV_M(CkuvAbstractItemModel);
    // Both ends are inclusive: first 2 and last 4 make 3 rows. An insertion then moves row 2 to
    // row 5, and a removal moves row 5 to row 2.
    const int count = c.last - c.first + 1;
    const bool rows = kind == InsertRows || kind == RemoveRows;
    const int by = (kind == InsertRows || kind == InsertColumns) ? count : -count;
    for (CkuvPersistentModelIndexData *data : c.shift) {
        const CkuvModelIndex &idx = data->index;
        data->index =
            rows ? m->index(idx.row() + by, idx.column(), c.parent) : m->index(idx.row(), idx.column() + by, c.parent);
    }
    for (CkuvPersistentModelIndexData *data : c.invalidate)
        data->index = CkuvModelIndex();
    // Shifted records under one parent can pass records of other parents in
    // the index order: keep the registry sorted after every change.
    if (!c.shift.empty() || !c.invalidate.empty()) {
        sortRegistry();
        lastUsed = nullptr;
    }
    m->transmit<void, const CkuvModelIndex &, int, int>(c.parent, c.first, c.last, doneSignals[kind]);
    return c;
}

// Call this before the data changes, with the numbers the new rows will have: three rows inserted
// at row 2 are announced as 2 to 4. An empty range cannot be announced, as last must not be less
// than first.
void CkuvAbstractItemModel::beginInsertRows(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->beginChange(CkuvAbstractItemModelPrivate::InsertRows, parent, first, last);
}

void CkuvAbstractItemModel::endInsertRows()
{
    d_func()->endChange(CkuvAbstractItemModelPrivate::InsertRows);
}

// The rows must still exist during this call, because beginChange() asks the model for the parents
// of the records to find those inside the range.
void CkuvAbstractItemModel::beginRemoveRows(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->beginChange(CkuvAbstractItemModelPrivate::RemoveRows, parent, first, last);
}

void CkuvAbstractItemModel::endRemoveRows()
{
    d_func()->endChange(CkuvAbstractItemModelPrivate::RemoveRows);
}

// Columns follow the same protocol as rows, with the column number in place of the row number.
void CkuvAbstractItemModel::beginInsertColumns(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->beginChange(CkuvAbstractItemModelPrivate::InsertColumns, parent, first, last);
}

void CkuvAbstractItemModel::endInsertColumns()
{
    d_func()->endChange(CkuvAbstractItemModelPrivate::InsertColumns);
}

void CkuvAbstractItemModel::beginRemoveColumns(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->beginChange(CkuvAbstractItemModelPrivate::RemoveColumns, parent, first, last);
}

void CkuvAbstractItemModel::endRemoveColumns()
{
    d_func()->endChange(CkuvAbstractItemModelPrivate::RemoveColumns);
}

// Only announces the reset. Persistent indexes keep their values until endResetModel().
void CkuvAbstractItemModel::beginResetModel()
{
    transmit<void>("modelAboutToBeReset()");
}

void CkuvAbstractItemModel::endResetModel()
{
    KUV_D(CkuvAbstractItemModel);
    // The records become invalid but stay registered, as their handles still own them and will
    // unregister them later. All indexes are then equal, so the registry remains sorted. This
    // happens before the signal, so slots find no old positions.
    for (CkuvPersistentModelIndexData *data : d->persistent.indexes)
        data->index = CkuvModelIndex();
    d->lastUsed = nullptr;
    transmit<void>("modelReset()");
}

void CkuvAbstractItemModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Moves one record from one index to another; nothing happens if no record holds the old index.
// Its handles follow, since they share the record.
void CkuvAbstractItemModel::changePersistentIndex(const CkuvModelIndex &from, const CkuvModelIndex &to)
{
    KUV_D(CkuvAbstractItemModel);
    std::vector<CkuvPersistentModelIndexData *> &v = d->persistent.indexes;
    if (v.empty())
        return;
    const int p = d->lowerBound(from);
    if (p >= int(v.size()) || v[size_t(p)]->index != from)
        return;
    CkuvPersistentModelIndexData *data = v[size_t(p)];
    // The record is taken out and inserted again at its new place, because changing the index
    // where it stands could break the sort order.
    v.erase(v.begin() + p);
    data->index = to;
    v.insert(v.begin() + d->lowerBound(to), data);
}

void CkuvAbstractItemModel::changePersistentIndexList(const CkuvModelIndexList &from, const CkuvModelIndexList &to)
{
    KUV_D(CkuvAbstractItemModel);
    KUV_ASSERT(from.count() == to.count());
    std::vector<CkuvPersistentModelIndexData *> &v = d->persistent.indexes;
    if (v.empty())
        return;
    // Moved records are held aside until all pairs are looked up. When rows 0 and 1 swap, the
    // record sent to row 1 would otherwise be found again by the second pair and sent back.
    std::vector<CkuvPersistentModelIndexData *> moved;
    for (int i = 0; i < from.count(); ++i) {
        if (from.at(i) == to.at(i))
            continue;
        const int p = d->lowerBound(from.at(i));
        if (p >= int(v.size()) || v[size_t(p)]->index != from.at(i))
            continue;
        CkuvPersistentModelIndexData *data = v[size_t(p)];
        data->index = to.at(i);
        moved.push_back(data);
        v.erase(v.begin() + p);
    }
    // Each record is inserted at its own sorted position, which lowerBound() finds among those
    // already put back.
    for (CkuvPersistentModelIndexData *data : moved)
        v.insert(v.begin() + d->lowerBound(data->index), data);
}

// The list comes in registry order and includes the invalid indexes of records whose items were
// removed.
CkuvModelIndexList CkuvAbstractItemModel::persistentIndexList() const
{
    CkuvModelIndexList list;
    for (const CkuvPersistentModelIndexData *data : d_func()->persistent.indexes)
        list.append(data->index);
    return list;
}

// ---- the model -------------------------------------------------------------

CkuvAbstractItemModel::CkuvAbstractItemModel(CkuvObject *parent)
    : CkuvAbstractItemModel(new CkuvAbstractItemModelPrivate, parent)
{}

CkuvAbstractItemModel::CkuvAbstractItemModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent)
    : CkuvObject(dd, parent)
{
    storeherits("CkuvAbstractItemModel");
    // Constructors run from base to derived and each sets the name again, so the most derived
    // class that sets it wins.
    m_className = "CkuvAbstractItemModel";
}

// Handles may outlive the model, so their records are cut loose here.
CkuvAbstractItemModel::~CkuvAbstractItemModel()
{
    d_func()->invalidatePersistentIndexes();
}

bool CkuvAbstractItemModel::hasChildren(const CkuvModelIndex &parent) const
{
    return rowCount(parent) > 0 && columnCount(parent) > 0;
}

bool CkuvAbstractItemModel::setData(const CkuvModelIndex &, const CkuvVariant &, int)
{
    return false;
}

CkuvVariant CkuvAbstractItemModel::headerData(int section, KUV::Orientation, int role) const
{
    // Sections count from 0 but are shown from 1: section 0 reads 1. The orientation makes no
    // difference, and other roles get an invalid value.
    return role == KUV::DisplayRole ? CkuvVariant(section + 1) : CkuvVariant();
}

bool CkuvAbstractItemModel::setHeaderData(int, KUV::Orientation, const CkuvVariant &, int)
{
    return false;
}

// Collects the roles from 0 up to and including FlagsRole by asking data() for each. Roles without
// a valid value are left out, and roles beyond FlagsRole are not asked for.
CkuvMap<int, CkuvVariant> CkuvAbstractItemModel::itemData(const CkuvModelIndex &index) const
{
    CkuvMap<int, CkuvVariant> roles;
    for (int role = 0; role <= KUV::FlagsRole; ++role) {
        const CkuvVariant v = data(index, role);
        if (v.isValid())
            roles.insert(role, v);
    }
    return roles;
}

// Stops at the first role that setData() refuses; roles written before it stay written. An empty
// map counts as success.
bool CkuvAbstractItemModel::setItemData(const CkuvModelIndex &index, const CkuvMap<int, CkuvVariant> &roles)
{
    bool ok = true;
    for (auto it = roles.begin(); it != roles.end() && ok; ++it)
        ok = setData(index, it.value(), it.key());
    return ok;
}

// The structure is fixed by default: this and the three methods after it refuse until a subclass
// overrides them.
bool CkuvAbstractItemModel::insertRows(int, int, const CkuvModelIndex &)
{
    return false;
}

bool CkuvAbstractItemModel::insertColumns(int, int, const CkuvModelIndex &)
{
    return false;
}

bool CkuvAbstractItemModel::removeRows(int, int, const CkuvModelIndex &)
{
    return false;
}

bool CkuvAbstractItemModel::removeColumns(int, int, const CkuvModelIndex &)
{
    return false;
}

void CkuvAbstractItemModel::fetchMore(const CkuvModelIndex &) {}

bool CkuvAbstractItemModel::canFetchMore(const CkuvModelIndex &) const
{
    return false;
}

KUV::ItemFlags CkuvAbstractItemModel::flags(const CkuvModelIndex &index) const
{
    // An index of another model gets no flags, so it counts as neither selectable nor enabled
    // here.
    if (!index.isValid() || index.model() != this)
        return KUV::ItemFlags();
    return KUV::ItemFlags(KUV::ItemFlag(KUV::ItemIsSelectable | KUV::ItemIsEnabled));
}

void CkuvAbstractItemModel::sort(int, KUV::SortOrder) {}

CkuvModelIndex CkuvAbstractItemModel::buddy(const CkuvModelIndex &index) const
{
    return index;
}

CkuvSize CkuvAbstractItemModel::span(const CkuvModelIndex &) const
{
    return CkuvSize(1, 1);
}

bool CkuvAbstractItemModel::submit()
{
    return true;
}

void CkuvAbstractItemModel::revert() {}

bool CkuvAbstractItemModel::hasIndex(int row, int column, const CkuvModelIndex &parent) const
{
    // The signs are tested first, so the model's counts are not asked for when a number is
    // negative.
    return row >= 0 && column >= 0 && row < rowCount(parent) && column < columnCount(parent);
}

// Searches the column of start, among its siblings, from its row to the last one and, with
// MatchWrap, on from the top. With MatchRecursive the items below each row are searched too. A
// hits value of -1 asks for all matches.
CkuvModelIndexList CkuvAbstractItemModel::match(const CkuvModelIndex &start, int role, const CkuvVariant &value,
                                                int hits, KUV::MatchFlags flags) const
{
    CkuvModelIndexList result;
    // The low four bits hold the kind of comparison as one number; case, wrap and recursion are
    // read as separate flags.
    const int kind = int(flags) & 15;
    const CkuvString::CaseSensitivity cs =
        (int(flags) & KUV::MatchCaseSensitive) ? CkuvString::CaseSensitive : CkuvString::CaseInsensitive;
    const bool wrap = int(flags) & KUV::MatchWrap;
    const bool recursive = int(flags) & KUV::MatchRecursive;
    if (hits == 0 || !start.isValid())
        return result;
    const CkuvModelIndex parentIndex = parent(start);
    const int from = start.row();
    const int to = rowCount(parentIndex);
    CkuvString text;
    bool haveText = false;
    // With 10 rows and a start in row 7, the first pass covers rows 7 to 9 and the wrapped pass
    // rows 0 to 6, so no row is visited twice.
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
        const int first = pass == 0 ? from : 0;
        const int end = pass == 0 ? to : from;
        for (int r = first; r < end; ++r) {
            if (hits != -1 && result.count() >= hits)
                break;
            const CkuvModelIndex idx = index(r, start.column(), parentIndex);
            if (!idx.isValid())
                continue;
            const CkuvVariant v = data(idx, role);
            bool hit = false;
            // The exact comparison works on the variants themselves; the case flag plays no part
            // in it.
            if (kind == KUV::MatchExactly) {
                hit = value == v;
            } else {
                // The search value is turned into text at most once per call, and only when a
                // comparison or a recursion needs it.
                if (!haveText) {
                    text = value.toString();
                    haveText = true;
                }
                const CkuvString item = v.toString();
                switch (kind) {
                case KUV::MatchStartsWith: hit = item.startsWith(text, cs); break;
                case KUV::MatchEndsWith: hit = item.endsWith(text, cs); break;
                case KUV::MatchRegExp:
                    // exactMatch() requires the pattern to cover the item's whole text, not just a
                    // part of it.
                    hit = CkuvRegExp(text, cs, CkuvRegExp::RegularExpression).exactMatch(item);
                    break;
                case KUV::MatchWildcard:
                    hit = CkuvRegExp(text, cs, CkuvRegExp::WildcardPattern).exactMatch(item);
                    break;
                case KUV::MatchFixedString:
                    hit = cs == CkuvString::CaseSensitive ? item == text : item.toLower() == text.toLower();
                    break;
                // Other kinds look for the text anywhere in the item.
                default: hit = item.contains(text, cs); break;
                }
            }
            if (hit)
                result.append(idx);
            // The item itself was appended above, so a parent comes before its descendants in the
            // result.
            if (recursive && hasChildren(idx)) {
                if (!haveText) {
                    text = value.toString();
                    haveText = true;
                }
                const CkuvVariant inner = text.isEmpty() ? value : CkuvVariant(text);
                // The children are searched from row 0 in the same column. Only the missing number
                // of hits is passed on: with 5 wanted and 2 found it is 3, and with 0 left the
                // call returns at once.
                result +=
                    match(index(0, idx.column(), idx), role, inner, hits == -1 ? -1 : hits - result.count(), flags);
            }
        }
    }
    return result;
}

// ---- flat models -----------------------------------------------------------

CkuvAbstractTableModel::CkuvAbstractTableModel(CkuvObject *parent)
    : CkuvAbstractTableModel(new CkuvAbstractItemModelPrivate, parent)
{}

CkuvAbstractTableModel::CkuvAbstractTableModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent)
    : CkuvAbstractItemModel(dd, parent)
{
    storeherits("CkuvAbstractTableModel");
    m_className = "CkuvAbstractTableModel";
}

CkuvModelIndex CkuvAbstractTableModel::index(int row, int column, const CkuvModelIndex &parent) const
{
    // The position is checked against the counts for this parent, but the index made does not
    // record the parent: a flat model has just one level.
    return hasIndex(row, column, parent) ? createIndex(row, column) : CkuvModelIndex();
}

CkuvModelIndex CkuvAbstractTableModel::parent(const CkuvModelIndex &) const
{
    return CkuvModelIndex();
}

bool CkuvAbstractTableModel::hasChildren(const CkuvModelIndex &parent) const
{
    // For an index of another model the answer is no, without asking the counts.
    if (parent.isValid() && parent.model() != this)
        return false;
    return rowCount(parent) > 0 && columnCount(parent) > 0;
}

CkuvAbstractListModel::CkuvAbstractListModel(CkuvObject *parent)
    : CkuvAbstractListModel(new CkuvAbstractItemModelPrivate, parent)
{}

CkuvAbstractListModel::CkuvAbstractListModel(CkuvAbstractItemModelPrivate *dd, CkuvObject *parent)
    : CkuvAbstractItemModel(dd, parent)
{
    storeherits("CkuvAbstractListModel");
    m_className = "CkuvAbstractListModel";
}

CkuvModelIndex CkuvAbstractListModel::index(int row, int column, const CkuvModelIndex &parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : CkuvModelIndex();
}

CkuvModelIndex CkuvAbstractListModel::parent(const CkuvModelIndex &) const
{
    return CkuvModelIndex();
}

int CkuvAbstractListModel::columnCount(const CkuvModelIndex &parent) const
{
    // One column at the top and none below an item. hasIndex() therefore fails under any item,
    // which keeps index() from making children.
    return parent.isValid() ? 0 : 1;
}

bool CkuvAbstractListModel::hasChildren(const CkuvModelIndex &parent) const
{
    return parent.isValid() ? false : rowCount(CkuvModelIndex()) > 0;
}

CkuvEmptyItemModel::CkuvEmptyItemModel(CkuvObject *parent) : CkuvAbstractItemModel(parent)
{
    storeherits("CkuvEmptyItemModel");
    m_className = "CkuvEmptyItemModel";
}

// ---- string list -----------------------------------------------------------

CkuvStringListModel::CkuvStringListModel(CkuvObject *parent) : CkuvAbstractListModel(parent)
{
    storeherits("CkuvStringListModel");
    m_className = "CkuvStringListModel";
}

CkuvStringListModel::CkuvStringListModel(const CkuvStringList &strings, CkuvObject *parent)
    : CkuvAbstractListModel(parent), m_strings(strings)
{
    storeherits("CkuvStringListModel");
    m_className = "CkuvStringListModel";
}

// The parent is ignored, so the count is the same for an item. It is columnCount() in the base
// class that denies items children.
int CkuvStringListModel::rowCount(const CkuvModelIndex &) const
{
    return m_strings.count();
}

CkuvVariant CkuvStringListModel::data(const CkuvModelIndex &index, int role) const
{
    // Display and edit roles share the same string. A row outside the list gives an invalid value
    // instead of reaching at().
    if ((role != KUV::DisplayRole && role != KUV::EditRole) || index.row() < 0 || index.row() >= m_strings.count())
        return CkuvVariant();
    return CkuvVariant(m_strings.at(index.row()));
}

bool CkuvStringListModel::setData(const CkuvModelIndex &index, const CkuvVariant &value, int role)
{
    // An index of another list (a row past the end) is refused, not fatal.
    if (role != KUV::EditRole || !index.isValid() || index.row() >= m_strings.count())
        return false;
    // The string is stored before the signal, so slots that read the item get the new value. The
    // one index is both corners of the changed range.
    m_strings.replace(index.row(), value.toString());
    transmit<void, const CkuvModelIndex &, const CkuvModelIndex &>(
        index, index, "dataChanged(const CkuvModelIndex&,const CkuvModelIndex&)");
    return true;
}

KUV::ItemFlags CkuvStringListModel::flags(const CkuvModelIndex &index) const
{
    return CkuvAbstractListModel::flags(index) | KUV::ItemIsEditable;
}

bool CkuvStringListModel::insertRows(int row, int count, const CkuvModelIndex &)
{
    // A row equal to the count is allowed and appends.
    if (count < 1 || row < 0 || row > m_strings.count())
        return false;
    beginInsertRows(CkuvModelIndex(), row, row + count - 1);
    // Inserting again and again at the same row gives the announced range: two strings at row 3
    // fill rows 3 and 4, and the old row 3 ends up as row 5.
    for (int i = 0; i < count; ++i)
        m_strings.insert(row, CkuvString());
    endInsertRows();
    return true;
}

bool CkuvStringListModel::removeRows(int row, int count, const CkuvModelIndex &)
{
    // Only rows that exist are announced and removed: rows announced past
    // the end would stay as sections of a table's row header.
    if (count < 1 || row < 0 || row + count > m_strings.count())
        return false;
    beginRemoveRows(CkuvModelIndex(), row, row + count - 1);
    // Each removal moves the following strings up by one, so the next one to go is at the same row
    // again.
    for (int i = 0; i < count; ++i)
        m_strings.removeAt(row);
    endRemoveRows();
    return true;
}

void CkuvStringListModel::setStringList(const CkuvStringList &strings)
{
    // The list is replaced as a whole and not compared with the old one, so persistent indexes
    // become invalid even for strings found in both.
    m_strings = strings;
    reset();
}

} // namespace Zarvik
