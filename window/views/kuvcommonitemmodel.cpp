// Common items and the common item model.

#include "window/views/kuvcommonitemmodel.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "window/views/kuvcommonitemmodel_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

namespace Zarvik {

namespace {
// Resolved once: emitted for every change of an item in a model.
const CkuvSignal dataChangedSignal("dataChanged(const CkuvModelIndex&, const CkuvModelIndex&)");
const CkuvSignal itemChangedSignal("itemChanged(CkuvCommonItem*)");
} // namespace

// ---- item values -----------------------------------------------------------

void CkuvCommonItemValues::append(const CkuvCommonItemValues &other)
{
    // Growth at least doubles the capacity, so repeated appends stay cheap. With count 2, capacity
    // 2 and one value to add, grow() gets max(3, 4) = 4.
    if (count + other.count > capacity)
        grow(std::max(count + other.count, 2 * capacity));
    // The slots past count are raw memory, so each value is constructed in place rather than
    // assigned; count advances with each one and thus covers exactly the constructed values.
    for (const T &v : other)
        new (store() + count++) T(v);
}

// Moves the values to a larger block. A capacity of exactly 2 comes from the pooled blocks and any
// other size from the general allocator, and releaseHeap() has to repeat that choice when it gives
// the block back.
void CkuvCommonItemValues::grow(unsigned to)
{
    T *fresh = static_cast<T *>(to == 2 ? kuvitemblocks::Blocks<2 * sizeof(T)>::take() : ::operator new(to * sizeof(T)));
    T *old = store();
    // Copies a value and destroys the old one right away, so that after the loop the old storage
    // holds no live objects and can be released as plain memory.
    for (unsigned i = 0; i < count; ++i) {
        new (fresh + i) T(old[i]);
        old[i].~T();
    }
    // Must come before capacity changes: the old capacity tells which allocator the old block
    // belongs to. Growing from 2 to 4 with the lines swapped would hand a pooled block to the
    // general allocator.
    release();
    heap = fresh;
    capacity = to;
}

// Frees memory only; the values in it must already be destroyed, as grow() does in its loop.
void CkuvCommonItemValues::releaseHeap()
{
    if (capacity == 2)
        kuvitemblocks::Blocks<2 * sizeof(T)>::give(heap);
    else
        ::operator delete(heap);
}

// ---- cells -----------------------------------------------------------------

void CkuvCommonItemCells::reserve(std::size_t capacity)
{
    // Read before realloc, which may free the old header. The size is written back below because a
    // first block arrives with an uninitialised header.
    const std::size_t size = this->size();
    Block *b = static_cast<Block *>(std::realloc(block(), sizeof(Block) + capacity * sizeof(CkuvCommonItem *)));
    // On failure realloc leaves the old block alone and m_cells still points into it, so the table
    // is unchanged when the exception leaves.
    if (!b)
        throw std::bad_alloc();
    b->size = size;
    b->capacity = capacity;
    // The cells start directly behind the header in the same block. Growing may move them, so a
    // pointer to a cell does not outlive a call that can reserve.
    m_cells = reinterpret_cast<CkuvCommonItem **>(b + 1);
}

// Opens a gap of n null cells before position at, which must not exceed the size. With 4 cells in
// a block of 4 and n = 2, the new capacity is max(6, 8) = 8.
void CkuvCommonItemCells::insertNullsSlow(std::size_t at, std::size_t n)
{
    const std::size_t size = this->size();
    // Returns before the header is touched: an empty table may have no block at all, and then
    // there is no size field to write.
    if (n == 0)
        return;
    const std::size_t capacity = m_cells ? block()->capacity : 0;
    if (capacity - size < n)
        reserve(std::max(size + n, 2 * capacity));
    // Appending a row (the common case) moves nothing and writes a few cells.
    if (at != size)
        std::memmove(m_cells + at + n, m_cells + at, (size - at) * sizeof(CkuvCommonItem *));
    // After the move the gap still holds stale pointers of the shifted cells. They are overwritten
    // so that no item appears in two cells.
    std::fill_n(m_cells + at, n, nullptr);
    block()->size = size + n;
}

// Closes the gap over the cells from first up to, but not including, last. Just pointers go: the
// items are not deleted, so callers copy or detach them beforehand. The block keeps its capacity
// for later rows.
void CkuvCommonItemCells::erase(std::size_t first, std::size_t last)
{
    const std::size_t size = this->size();
    if (first == last)
        return;
    std::memmove(m_cells + first, m_cells + last, (size - last) * sizeof(CkuvCommonItem *));
    block()->size = size - (last - first);
}

void CkuvCommonItemCells::assignNulls(std::size_t n)
{
    // Dropping the old block first means the new one is allocated without realloc copying cells
    // that are about to be overwritten.
    clear();
    if (n == 0)
        return;
    reserve(n);
    std::fill_n(m_cells, n, nullptr);
    block()->size = n;
}

// Replaces the whole table with a copy of the list. The column operations and the sort use it:
// they arrange the pointers in a separate vector first, since the old cells are gone once clear()
// has run.
void CkuvCommonItemCells::assign(const std::vector<CkuvCommonItem *> &cells)
{
    clear();
    if (cells.empty())
        return;
    reserve(cells.size());
    std::memcpy(m_cells, cells.data(), cells.size() * sizeof(CkuvCommonItem *));
    block()->size = cells.size();
}

// Frees the table but not the items it points at; their owner has to delete or hand them over
// separately.
void CkuvCommonItemCells::clear()
{
    if (!m_cells)
        return;
    std::free(block());
    m_cells = nullptr;
}

// ---- item private ----------------------------------------------------------

int CkuvCommonItemPrivate::position(const CkuvCommonItem *child) const
{
    // Finds a child's cell by a linear search that begins near the last hit, because callers tend
    // to ask for neighbouring cells in turn. Returns -1 when the item is not in the table.
    const int n = int(children.size());
    // Starts two cells before the last hit, so a small step back is still found at once. With hint
    // 10 the cells from 8 to the end are tried first, and after them 7 down to 0.
    const int start = std::max(hint - 2, 0);
    for (int p = start; p < n; ++p) {
        if (children[size_t(p)] == child) {
            hint = p;
            return p;
        }
    }
    // Cleared in case the second search fails too; the next call then starts at cell 0.
    hint = -1;
    // The table may have shrunk since the hint was stored, so the start is limited to the cell
    // count. With hint 10 and 5 cells left, the first loop does nothing and this one runs from 4
    // to 0.
    for (int p = std::min(start, n) - 1; p >= 0; --p) {
        if (children[size_t(p)] == child) {
            hint = p;
            return p;
        }
    }
    return -1;
}

// The item list of insertions that bring no items: no temporary list per call.
static const CkuvList<CkuvCommonItem *> &noItems()
{
    static const CkuvList<CkuvCommonItem *> none;
    return none;
}


// Lists the item itself first and then its descendants, skipping empty cells. It recurses once per
// level of the tree.
static void collect(const CkuvCommonItem *item, std::vector<const CkuvCommonItem *> *out)
{
    out->push_back(item);
    for (const CkuvCommonItem *c : item->d_func()->children)
        if (c)
            collect(c, out);
}

// Sets the model pointer throughout the subtree. Neither signals nor persistent indexes are dealt
// with here; setModel() takes care of the latter.
static void assignModel(CkuvCommonItem *item, CkuvCommonItemModel *to)
{
    item->d_func()->model = to;
    for (CkuvCommonItem *c : item->d_func()->children)
        if (c)
            assignModel(c, to);
}

// Whether the model has persistent indexes that items leaving it may void.
static bool hasPersistent(const CkuvCommonItemModel *model)
{
    // Spares the walk over a subtree when there is no persistent index to void, or no model at
    // all.
    return model && !model->d_func()->persistent.indexes.empty();
}

// Moves the item and its subtree to another model, or out of any with null. Callers pass false for
// forget when aboutToRemove() has already announced the loss, and for header items, which are not
// cells of the tree.
void CkuvCommonItemPrivate::setModel(CkuvCommonItemModel *to, bool forget)
{
    CkuvCommonItemModel *from = model;
    if (from == to)
        return;
    // Without a table nothing below can be named by an index (the common
    // case of a new cell joining a model).
    if (children.empty()) {
        model = to;
        return;
    }
    // Indexes whose parent item leaves the model would point at an item the
    // model no longer owns: they become invalid.
    if (forget && hasPersistent(from)) {
        // An index stores its parent item as internal pointer, so it is the items of this subtree
        // that have to be looked for in the persistent indexes of the old model.
        std::vector<const CkuvCommonItem *> subtree;
        collect(mm_ptr, &subtree);
        assignModel(mm_ptr, to);
        from->d_func()->forgetItems(subtree);
        return;
    }
    assignModel(mm_ptr, to);
}

// Reports an item that cannot be inserted and returns false in every case, so a caller can report
// and refuse in a single return statement.
bool CkuvCommonItemPrivate::refuseDuplicate(const CkuvCommonItem *item, const char *where)
{
    std::printf("CkuvCommonItem::%s: Ignoring duplicate insertion of item %p\n", where,
                static_cast<const void *>(item));
    std::fflush(stdout);
    return false;
}

// Inserts count rows before row and fills them from items, row by row. A short list leaves the
// remaining cells empty, and entries beyond count * columns are not looked at. An invalid position
// is refused before anything is announced.
bool CkuvCommonItemPrivate::insertRowsAt(int row, int count, const CkuvList<CkuvCommonItem *> &items)
{
    if (count < 1 || row < 0 || row > rows)
        return false;
    // Nothing below runs code of others: with nobody to tell, only the
    // model's own bookkeeping is done.
    const bool announce = model && !model->d_func()->changeUnseen(CkuvAbstractItemModelPrivate::InsertRows);
    // The decision is taken once and used again at the end, so that the begin and end calls of the
    // model stay paired.
    if (announce)
        model->d_func()->aboutToInsert(mm_ptr, true, row, row + count - 1);
    if (rows > 0) {
        // Cells lie row after row, so whole rows form one run. Inserting 2 rows at row 1 of a
        // table with 3 columns opens 6 cells at cell 3.
        children.insertNulls(size_t(row) * size_t(columns), size_t(count) * size_t(columns));
        rows += count;
    } else {
        // The first rows need no shifting of cells, so the table is simply made anew. With no
        // columns yet it stays without cells while the row count still grows.
        children.assignNulls(size_t(count) * size_t(columns));
        rows = count;
    }
    // Adopting changes no table of this item: the first new cell stays put.
    const int n = std::min(items.count(), count * columns);
    CkuvCommonItem **cells = children.data() + size_t(row) * size_t(columns);
    for (int i = 0; i < n; ++i) {
        CkuvCommonItem *item = items.at(i);
        // A refused item leaves its cell empty; the rows themselves are inserted all the same.
        if (adopt(item, "insertRows"))
            cells[i] = item;
    }
    // Either way the header slots of the root move along with the rows: inserted() does this
    // itself before it ends the announcement, and without an audience headersInserted() is called
    // directly.
    if (announce)
        model->d_func()->inserted(mm_ptr, true, row, count);
    else if (model)
        model->d_func()->headersInserted(mm_ptr, true, row, count);
    return true;
}

// Inserts columns before column. Unlike new rows they are spread over the whole table, so a new
// one is built, and items fill the new cells row by row, count to a row.
bool CkuvCommonItemPrivate::insertColumnsAt(int column, int count, const CkuvList<CkuvCommonItem *> &items)
{
    if (count < 1 || column < 0 || column > columns)
        return false;
    if (model)
        model->d_func()->aboutToInsert(mm_ptr, false, column, column + count - 1);
    const int newColumns = columns + count;
    std::vector<CkuvCommonItem *> table(size_t(rows) * size_t(newColumns), nullptr);
    // Cells left of the gap keep their column and the others move right by count. In a 2 by 2
    // table with one column inserted at 1, the cell at row 1, column 1 goes from place 3 to 1 * 3
    // + 2 = 5.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table[size_t(r * newColumns + (c < column ? c : c + count))] = children[size_t(r * columns + c)];
    children.assign(table);
    // Set before the items are placed, because the place below is worked out with the new width.
    // With width 4, column 1 and count 2, item 3 lands in row 1 at 1 * 4 + 1 + 1 = 6.
    columns = newColumns;
    for (int i = 0; i < items.count() && i < rows * count; ++i) {
        CkuvCommonItem *item = items.at(i);
        if (adopt(item, "insertColumns"))
            children[size_t((i / count) * columns + column + i % count)] = item;
    }
    if (model)
        model->d_func()->inserted(mm_ptr, false, column, count);
    return true;
}

// Replaces all values at once with a single notification, or with none when the lists are equal.
// The comparison goes by position, so the same roles in another order count as a change.
void CkuvCommonItemPrivate::setValues(const Values &next)
{
    if (next.size() == values.size()) {
        bool same = true;
        for (size_t i = next.size(); i-- > 0 && same;)
            same = next[i].role == values[i].role && next[i].value.type() == values[i].value.type() &&
                   next[i].value == values[i].value;
        if (same)
            return;
    }
    values = next;
    mm_ptr->emitDataChanged();
}

// ---- item ------------------------------------------------------------------

// An item of exactly this class is made in one block with its private part
// right behind it: one block to take and give back, and the two parts share
// cache lines. The block is claimed by the constructor that runs at its
// address; until then it is remembered here (any other item built in
// between, e.g. while the constructor's arguments are worked out, finds
// another address and takes a private part of its own).
namespace {
typedef kuvitemblocks::Blocks<sizeof(CkuvCommonItem) + sizeof(CkuvCommonItemPrivate)> ItemBlocks;
// The private part is built at offset sizeof(CkuvCommonItem), and that address is suitably aligned
// only if the item's size is a multiple of the private part's alignment.
static_assert(sizeof(CkuvCommonItem) % alignof(CkuvCommonItemPrivate) == 0, "the private part follows the item");
// Building and clearing a large model mostly waits for memory: two of these
// per row of two cells.
static_assert(sizeof(void *) != 8 || sizeof(CkuvCommonItem) + sizeof(CkuvCommonItemPrivate) <= 96,
              "an item and its private part fill at most 96 bytes");
// One per thread: an item under construction in one thread must not have its block claimed by a
// constructor running in another.
thread_local void *unclaimedBlock KUV_ITEM_BLOCKS_TLS = nullptr;

// Here self serves as an address alone, since the item's constructor has not run yet. A match
// means the block came from operator new below and has room for both parts.
CkuvCommonItemPrivate *newPrivate(CkuvCommonItem *self)
{
    if (unclaimedBlock != self)
        return new CkuvCommonItemPrivate;
    // Cleared before the private part is built, so that one block is claimed just once.
    unclaimedBlock = nullptr;
    return ::new (reinterpret_cast<char *>(self) + sizeof(CkuvCommonItem)) CkuvCommonItemPrivate;
}

// Tells the destructor how the private part has to end: one inside the item's block is destroyed
// in place, while a separate one is deleted.
bool privateInBlock(const CkuvCommonItem *self, const CkuvCommonItemPrivate *d)
{
    return reinterpret_cast<const char *>(d) == reinterpret_cast<const char *>(self) + sizeof(CkuvCommonItem);
}

// Asks for the item's two lines and, when its first value has a shared
// holder, for that. Written out at the caller (a macro): the compiler drops
// calls of a function whose only effect is a prefetch.
#if defined(__GNUC__)
#define KUV_PREFETCH_ITEM(item)                                                           \
    do {                                                                                 \
        __builtin_prefetch(item);                                                        \
        __builtin_prefetch(reinterpret_cast<const char *>(item) + 64);                   \
    } while (0)
#define KUV_PREFETCH_FIRST_VALUE(item)                                                    \
    do {                                                                                 \
        const CkuvCommonItemValues &values_ = (item)->d_func()->values;                  \
        if (!values_.empty() && values_[0].value.data_ptr().is_shared)                   \
            __builtin_prefetch(values_[0].value.data_ptr().data.shared);                 \
    } while (0)
#else
#define KUV_PREFETCH_ITEM(item) KUV_UNUSED(item)
#define KUV_PREFETCH_FIRST_VALUE(item) KUV_UNUSED(item)
#endif
} // namespace

void *CkuvCommonItem::operator new(std::size_t size)
{
    // Derived items are larger and use the general allocator.
    if (size != sizeof(CkuvCommonItem))
        return ::operator new(size);
    void *p = ItemBlocks::take();
    // The block is noted here for newPrivate(), which the constructor calls through its delegating
    // form. Between the two calls the mark is the one sign that space for a private part follows
    // the item.
    unclaimedBlock = p;
    return p;
}

void CkuvCommonItem::operator delete(void *p, std::size_t size)
{
    if (size != sizeof(CkuvCommonItem)) {
        ::operator delete(p);
        return;
    }
    // Construction can fail before the block is claimed. A mark left behind would match the next
    // item that gets the same address by other means, and that item would then build its private
    // part in memory it does not have.
    if (unclaimedBlock == p)
        unclaimedBlock = nullptr;
    ItemBlocks::give(p);
}

CkuvCommonItem::CkuvCommonItem() : CkuvCommonItem(newPrivate(this)) {}

// Takes over the private part, which the destructor ends. The back pointer is set here, so a
// derived item's private part gets it as well.
CkuvCommonItem::CkuvCommonItem(CkuvCommonItemPrivate *dd) : d_ptr(dd)
{
    // table() reads the private part as its first base.
    KUV_ASSERT(static_cast<CkuvCommonItemTable *>(dd) == reinterpret_cast<CkuvCommonItemTable *>(dd));
    d_ptr->mm_ptr = this;
}

CkuvCommonItem::CkuvCommonItem(int rows, int columns) : CkuvCommonItem()
{
    // Order does not matter for the result: 3 rows without columns have no cells, and the columns
    // then build a table of 3 * 2. A negative count leaves the dimension at 0.
    setRowCount(rows);
    setColumnCount(columns);
}

CkuvCommonItem::CkuvCommonItem(const std::string &text) : CkuvCommonItem()
{
    // What setData stores for a new item outside any model, made in place.
    CkuvWidgetItemData &v = d_ptr->values.emplace_back();
    v.role = KUV::DisplayRole;
    v.value.create(CkuvVariant::StdString, &text);
}

CkuvCommonItem::CkuvCommonItem(const CkuvIcon &icon, const std::string &text) : CkuvCommonItem()
{
    setData(CkuvVariant(icon), KUV::DecorationRole);
    setData(CkuvVariant(text), KUV::DisplayRole);
}


// Copies the values alone. The copy has no children, no parent and no model, so it can be inserted
// anywhere; clone() relies on this.
CkuvCommonItem::CkuvCommonItem(const CkuvCommonItem &other) : CkuvCommonItem()
{
    d_ptr->values = other.d_ptr->values;
}

// Takes over the other item's values while place, children and model stay as they are. No change
// is announced here.
CkuvCommonItem &CkuvCommonItem::operator=(const CkuvCommonItem &other)
{
    if (this != &other)
        d_ptr->values = other.d_ptr->values;
    return *this;
}

// The part of an item's end that tells its model and parent and deletes its
// children; out of line, as most items, cleared by their owner, skip it.
__attribute__((noinline)) static void letGo(CkuvCommonItem *item)
{
    CkuvCommonItemPrivate *d = item->d_func();
    // Deleted by its owner while in a model: indexes into the subtree go.
    if (hasPersistent(d->model)) {
        // Collected while the children still exist, since the walk follows their tables.
        std::vector<const CkuvCommonItem *> subtree;
        collect(item, &subtree);
        d->model->d_func()->forgetItems(subtree);
    }
    // Each child clears its own children's model as it goes. A large table
    // is mostly waiting for memory: the cells a few steps ahead, and then
    // the holder of their first value, are fetched while this one goes.
    CkuvCommonItem *const *cells = d->children.data();
    // The table keeps its place and size during the loop: a child whose parent pointer is cleared
    // does not write into it when it is deleted.
    const size_t n = d->children.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 32 < n && cells[i + 32])
            KUV_PREFETCH_ITEM(cells[i + 32]);
        if (i + 16 < n && cells[i + 16])
            KUV_PREFETCH_FIRST_VALUE(cells[i + 16]);
        CkuvCommonItem *child = cells[i];
        if (!child)
            continue;
        // Without a parent the child's destructor skips the search for its own cell, which would
        // make deleting a large table slow, and without a model it does not look for persistent
        // indexes that were already voided above.
        child->d_func()->parent = nullptr;
        child->d_func()->model = nullptr;
        delete child;
    }
    d->children.clear();
    if (d->parent) {
        // Whether or not in a model, the parent must not keep the cell.
        CkuvCommonItemPrivate *pd = d->parent->d_func();
        const int index = pd->position(item);
        KUV_ASSERT(index != -1);
        // The cell is emptied but stays in the table, so the parent's row and column counts and
        // the places of the other items do not change.
        pd->children[size_t(index)] = nullptr;
    }
}

CkuvCommonItem::~CkuvCommonItem()
{
    KUV_D(CkuvCommonItem);
    // An item with neither model, parent nor children has nothing to tell anyone. Cells cleared by
    // letGo() of their parent usually take this short way.
    if (d->model || d->parent || !d->children.empty())
        letGo(this);
    // A private part inside the item's block must not be deleted on its own: its memory goes back
    // together with the item's in operator delete.
    if (privateInBlock(this, d_ptr))
        d_ptr->~CkuvCommonItemPrivate();
    else
        delete d_ptr;
}

// Searches the stored roles in order; an item carries few of them. Edit and display role share one
// value, and a role that is not stored gives an invalid variant.
CkuvVariant CkuvCommonItem::data(int role) const
{
    if (role == KUV::EditRole)
        role = KUV::DisplayRole;
    for (const CkuvWidgetItemData &v : d_func()->values)
        if (v.role == role)
            return v.value;
    return CkuvVariant();
}

// Stores a value under its role, or removes the stored one when value is invalid. Setting an equal
// value of the same type does nothing, so that no needless dataChanged goes out.
void CkuvCommonItem::setData(const CkuvVariant &value, int role)
{
    KUV_D(CkuvCommonItem);
    if (role == KUV::EditRole)
        role = KUV::DisplayRole;
    for (size_t i = 0; i < d->values.size(); ++i) {
        CkuvWidgetItemData &v = d->values[i];
        if (v.role != role)
            continue;
        if (value.isValid()) {
            // Equal only with the same type: the variant's equality converts,
            // and 2.7 set over a stored 2 would otherwise be dropped.
            if (v.value.type() == value.type() && v.value == value)
                return;
            v.value = value;
        } else {
            d->values.erase(d->values.begin() + long(i));
        }
        emitDataChanged();
        return;
    }
    // Made in place: no temporary record whose value is copied and dropped.
    d->values.emplace_back(role, value);
    emitDataChanged();
}

// newItem() makes the model's items through this from the prototype, so a derived item has to
// override it if its clones are to be of its own class.
CkuvCommonItem *CkuvCommonItem::clone() const
{
    return new CkuvCommonItem(*this);
}

// An item outside any model changes silently; inside one, the model's private part finds out
// whether it is a cell or a header.
void CkuvCommonItem::emitDataChanged()
{
    if (d_func()->model)
        d_func()->model->d_func()->itemChanged(this);
}

KUV::ItemFlags CkuvCommonItem::flags() const
{
    // Flags are an ordinary value under FlagsRole. As long as none is stored the answer is 47, the
    // same number the model's flags() gives for an empty cell.
    const CkuvVariant v = data(KUV::FlagsRole);
    return KUV::ItemFlags(CkuvFlag(v.isValid() ? v.toInt() : 47));
}

void CkuvCommonItem::setFlags(int flags)
{
    setData(CkuvVariant(flags), KUV::FlagsRole);
}

// Starts from the flags in effect, defaults included. The first change therefore stores 47 with
// one bit switched, and the other defaults are kept.
static void changeFlag(CkuvCommonItem *item, int flag, bool on)
{
    item->setFlags(on ? (item->flags() | flag) : (item->flags() & ~flag));
}

void CkuvCommonItem::setEnabled(bool on)
{
    changeFlag(this, KUV::ItemIsEnabled, on);
}

void CkuvCommonItem::setEditable(bool on)
{
    changeFlag(this, KUV::ItemIsEditable, on);
}

void CkuvCommonItem::setSelectable(bool on)
{
    changeFlag(this, KUV::ItemIsSelectable, on);
}

void CkuvCommonItem::setCheckable(bool on)
{
    // An item that becomes checkable gets a check state of 0, unless it has one already. The state
    // is stored before the flag, so whoever hears of the flag finds a state to read.
    if (on && !(flags() & KUV::ItemIsUserCheckable) && !data(KUV::CheckStateRole).isValid())
        setData(CkuvVariant(0), KUV::CheckStateRole);
    changeFlag(this, KUV::ItemIsUserCheckable, on);
}

void CkuvCommonItem::setTristate(bool on)
{
    changeFlag(this, KUV::ItemIsTristate, on);
}

int CkuvCommonItem::rowCount() const
{
    return d_func()->rows;
}

int CkuvCommonItem::columnCount() const
{
    return d_func()->columns;
}

bool CkuvCommonItem::hasChildren() const
{
    // Goes by the table's size, not by its contents: 2 by 2 empty cells count as children, 3 rows
    // without columns do not.
    return d_func()->rows > 0 && d_func()->columns > 0;
}

CkuvCommonItem *CkuvCommonItem::child(int row, int column) const
{
    const CkuvCommonItemPrivate *d = d_func();
    // Null is the answer for a place outside the table as well as for an empty cell; callers that
    // must tell them apart check the counts.
    if (row < 0 || column < 0 || row >= d->rows || column >= d->columns)
        return nullptr;
    return d->children[size_t(row * d->columns + column)];
}

CkuvCommonItem *CkuvCommonItem::parent() const
{
    const CkuvCommonItemPrivate *d = d_func();
    // The invisible root is kept from callers: a top-level item reports no parent although its
    // private part points at the root.
    if (d->parent && d->model && d->parent == d->model->d_func()->root)
        return nullptr;
    return d->parent;
}

CkuvCommonItemModel *CkuvCommonItem::model() const
{
    return d_func()->model;
}

int CkuvCommonItem::row() const
{
    const CkuvCommonItem *p = d_func()->parent;
    if (!p)
        return -1;
    const int at = p->d_func()->position(this);
    // Cells are numbered row after row, so the quotient is the row and the remainder the column.
    // Place 7 in a table of 3 columns is row 2, column 1.
    return at < 0 ? -1 : at / p->d_func()->columns;
}

int CkuvCommonItem::column() const
{
    const CkuvCommonItem *p = d_func()->parent;
    if (!p)
        return -1;
    const int at = p->d_func()->position(this);
    return at < 0 ? -1 : at % p->d_func()->columns;
}

CkuvModelIndex CkuvCommonItem::index() const
{
    return d_func()->model ? d_func()->model->indexFromItem(this) : CkuvModelIndex();
}

bool CkuvCommonItem::insertRows(int row, int count)
{
    if (count < 1)
        return false;
    // A position past the end is filled up to. Inserting 2 rows at row 5 of a 3-row table becomes
    // 4 rows at row 3, so rows 3 and 4 are filler and 5 and 6 are the ones asked for.
    if (row > rowCount()) {
        count += row - rowCount();
        row = rowCount();
    }
    return d_func()->insertRowsAt(row, count, noItems());
}

bool CkuvCommonItem::insertColumns(int column, int count)
{
    if (count < 1)
        return false;
    // Fills the distance to the last column in the same way as insertRows() does for rows.
    if (column > columnCount()) {
        count += column - columnCount();
        column = columnCount();
    }
    return d_func()->insertColumnsAt(column, count, noItems());
}

void CkuvCommonItem::insertRow(int row, const CkuvList<CkuvCommonItem *> &items)
{
    if (row < 0)
        return;
    // The table is widened first because insertRowsAt() takes no more items than the row has
    // columns. Row and columns are thus announced as two separate changes.
    if (items.count() > columnCount())
        setColumnCount(items.count());
    d_func()->insertRowsAt(row, 1, items);
}

void CkuvCommonItem::insertColumn(int column, const CkuvList<CkuvCommonItem *> &items)
{
    if (column < 0)
        return;
    // A column longer than the table first adds rows; otherwise insertColumnsAt() would stop at
    // the last existing row.
    if (items.count() > rowCount())
        setRowCount(items.count());
    d_func()->insertColumnsAt(column, 1, items);
}

void CkuvCommonItem::insertRows(int row, const CkuvList<CkuvCommonItem *> &items)
{
    KUV_D(CkuvCommonItem);
    const int n = items.count();
    if (row < 0 || row > d->rows || n < 1)
        return;
    // Without a column the new rows would have no cells to hold the items.
    if (d->columns == 0)
        setColumnCount(1);
    // One item per row, in column 0.
    CkuvList<CkuvCommonItem *> cells;
    // insertRowsAt() reads its list row by row, so the other columns are padded with nulls. Items
    // a and b with 3 columns become a, null, null, b, null, null.
    for (int k = 0; k < n; ++k) {
        cells.append(items.at(k));
        for (int c = 1; c < d->columns; ++c)
            cells.append(nullptr);
    }
    d->insertRowsAt(row, n, cells);
}

// Deletes the rows with their items and subtrees. The model is told first, while the rows are
// still in place, and the end of the removal is announced when table and items are up to date.
bool CkuvCommonItem::removeRows(int row, int count)
{
    KUV_D(CkuvCommonItem);
    if (count < 1 || row < 0 || d->rows < row + count)
        return false;
    if (d->model)
        d->model->d_func()->aboutToRemove(this, true, row, row + count - 1);
    const size_t first = size_t(row) * size_t(d->columns);
    const size_t last = first + size_t(count) * size_t(d->columns);
    // The pointers are saved before the table closes over them. The items are deleted after that,
    // so a destructor does not meet a table that still lists dying items.
    std::vector<CkuvCommonItem *> gone(d->children.begin() + first, d->children.begin() + last);
    d->children.erase(first, last);
    d->rows -= count;
    for (CkuvCommonItem *item : gone) {
        if (!item)
            continue;
        // The item is detached by hand: its cell is gone already, and a parent pointer left in
        // place would send the destructor looking for it.
        item->d_func()->parent = nullptr;
        item->d_func()->setModel(nullptr, false);
        delete item;
    }
    if (d->model)
        d->model->d_func()->removed(this, true, row, count);
    return true;
}

bool CkuvCommonItem::removeColumns(int column, int count)
{
    KUV_D(CkuvCommonItem);
    if (count < 1 || column < 0 || d->columns < column + count)
        return false;
    if (d->model)
        d->model->d_func()->aboutToRemove(this, false, column, column + count - 1);
    const int newColumns = d->columns - count;
    std::vector<CkuvCommonItem *> table;
    std::vector<CkuvCommonItem *> gone;
    table.reserve(size_t(d->rows) * size_t(newColumns));
    // One pass splits the cells into those kept and those that go. Removing column 1 from a 2 by 3
    // table keeps places 0, 2, 3 and 5 and puts 1 and 4 into gone.
    for (int r = 0; r < d->rows; ++r)
        for (int c = 0; c < d->columns; ++c)
            (c >= column && c < column + count ? gone : table).push_back(d->children[size_t(r * d->columns + c)]);
    // The narrow table and its width are in place before an item is deleted, so the cell
    // arithmetic holds again by then.
    d->children.assign(table);
    d->columns = newColumns;
    for (CkuvCommonItem *item : gone) {
        if (!item)
            continue;
        item->d_func()->parent = nullptr;
        item->d_func()->setModel(nullptr, false);
        delete item;
    }
    if (d->model)
        d->model->d_func()->removed(this, false, column, count);
    return true;
}

void CkuvCommonItem::setRowCount(int rows)
{
    const int now = rowCount();
    // Grows or shrinks at the end. A negative count is taken as 0: setRowCount(-1) on 4 rows
    // removes rows 0 to 3, and on an empty table it does nothing.
    if (rows > now)
        insertRows(now, rows - now);
    else if (rows < now)
        removeRows(std::max(rows, 0), now - std::max(rows, 0));
}

void CkuvCommonItem::setColumnCount(int columns)
{
    const int now = columnCount();
    if (columns > now)
        insertColumns(now, columns - now);
    else if (columns < now)
        removeColumns(std::max(columns, 0), now - std::max(columns, 0));
}

// Puts item into a cell and deletes the one that was there; null empties the cell. The table grows
// as needed, and on success the item belongs to this one.
void CkuvCommonItem::setChild(int row, int column, CkuvCommonItem *item)
{
    KUV_D(CkuvCommonItem);
    if (item == this) {
        std::printf("CkuvCommonItem::setChild: Can't make an item a child of itself %p\n", static_cast<void *>(item));
        std::fflush(stdout);
        return;
    }
    if (row < 0 || column < 0)
        return;
    if (row >= d->rows)
        setRowCount(row + 1);
    if (column >= d->columns)
        setColumnCount(column + 1);
    // Worked out after the growth above, since a new column shifts the place of each cell behind
    // the first row.
    const size_t at = size_t(row * d->columns + column);
    CkuvCommonItem *old = d->children[at];
    if (old == item)
        return;
    // Adopted before the old item is touched: if the new one is refused, the cell keeps what it
    // had.
    if (item && !d->adopt(item, "setChild"))
        return;
    if (old) {
        old->d_func()->parent = nullptr;
        // No removal of rows is announced here, so setModel() is left to void the persistent
        // indexes into the old subtree itself.
        old->d_func()->setModel(nullptr);
        delete old;
    }
    d->children[at] = item;
    if (d->model) {
        // The item must already be in the table at this point, as itemChanged() finds its index by
        // searching for its cell.
        if (item)
            d->model->d_func()->itemChanged(item);
        else // an emptied cell: announce the cell itself
            d->model->d_func()->emitItemChanged(d->model->d_func()->cellIndex(row, column, this),
                                                d->model->d_func()->cellIndex(row, column, this));
    }
}

// Hands the item over to the caller, who then owns it, and leaves an empty cell behind. The table
// keeps its size and no signal is sent; persistent indexes into the item's subtree become invalid.
CkuvCommonItem *CkuvCommonItem::takeChild(int row, int column)
{
    KUV_D(CkuvCommonItem);
    CkuvCommonItem *item = child(row, column);
    if (!item)
        return nullptr;
    item->d_func()->parent = nullptr;
    item->d_func()->setModel(nullptr);
    d->children[size_t(row * d->columns + column)] = nullptr;
    return item;
}

// Removes a row but passes its items to the caller instead of deleting them. The list has one
// entry per column, null for an empty cell, so positions still tell the columns; a row out of
// range gives an empty list.
CkuvList<CkuvCommonItem *> CkuvCommonItem::takeRow(int row)
{
    KUV_D(CkuvCommonItem);
    CkuvList<CkuvCommonItem *> items;
    if (row < 0 || row >= d->rows)
        return items;
    // Announced before the items leave, so that indexes into their subtrees
    // can still be traced to the removed row.
    if (d->model)
        d->model->d_func()->aboutToRemove(this, true, row, row);
    for (int c = 0; c < d->columns; ++c) {
        CkuvCommonItem *&cell = d->children[size_t(row * d->columns + c)];
        if (cell) {
            cell->d_func()->parent = nullptr;
            cell->d_func()->setModel(nullptr, false);
        }
        items.append(cell);
        cell = nullptr;
    }
    d->children.erase(size_t(row) * size_t(d->columns), size_t(row + 1) * size_t(d->columns));
    --d->rows;
    if (d->model)
        d->model->d_func()->removed(this, true, row, 1);
    return items;
}

CkuvList<CkuvCommonItem *> CkuvCommonItem::takeColumn(int column)
{
    KUV_D(CkuvCommonItem);
    CkuvList<CkuvCommonItem *> items;
    if (column < 0 || column >= d->columns)
        return items;
    if (d->model)
        d->model->d_func()->aboutToRemove(this, false, column, column);
    // Collects the cells of the other columns while the wanted ones are detached and listed by
    // row. The table is then replaced in one go, with its width lowered right after.
    std::vector<CkuvCommonItem *> table;
    for (int r = 0; r < d->rows; ++r) {
        for (int c = 0; c < d->columns; ++c) {
            CkuvCommonItem *cell = d->children[size_t(r * d->columns + c)];
            if (c != column) {
                table.push_back(cell);
                continue;
            }
            if (cell) {
                cell->d_func()->parent = nullptr;
                cell->d_func()->setModel(nullptr, false);
            }
            items.append(cell);
        }
    }
    d->children.assign(table);
    --d->columns;
    if (d->model)
        d->model->d_func()->removed(this, false, column, 1);
    return items;
}

namespace {

// The value a sort compares: the model's sort role, or role 0 outside a model.
CkuvVariant sortValue(const CkuvCommonItem *item)
{
    // Takes the role from the item's own model, so comparing two items outside a model falls back
    // to role 0.
    const CkuvCommonItemModel *model = item->d_func()->model;
    return item->data(model ? model->sortRole() : 0);
}

// Relies on the variant's numeric types having consecutive ids from Int to Char.
bool isNumber(int type) { return type >= int(CkuvVariant::Int) && type <= int(CkuvVariant::Char); }

// A number of any of the variant's numeric types, held without loss.
struct SortNumber {
    // Tells which of the three members is set. Whole numbers do not go through double, which is
    // exact just up to 2^53: 9007199254740993 would become equal to 9007199254740992.
    enum Kind { Signed, Unsigned, Real } kind;
    long long s = 0;
    unsigned long long u = 0;
    double d = 0;
};

SortNumber sortNumber(const CkuvVariant &v)
{
    SortNumber n{SortNumber::Signed};
    switch (v.type()) {
    case CkuvVariant::UInt:
    case CkuvVariant::ULongLong:
        n.kind = SortNumber::Unsigned;
        n.u = v.toULongLong();
        break;
    case CkuvVariant::Char:
        n.kind = SortNumber::Unsigned;
        n.u = v.toChar().unicode();
        break;
    case CkuvVariant::Double:
        n.kind = SortNumber::Real;
        n.d = v.toDouble();
        break;
    // The remaining numeric types are read as signed 64-bit numbers.
    default: n.s = v.toLongLong(); break;
    }
    return n;
}

// A NaN is neither smaller nor larger and would come out as 0, equal to anything. That breaks a
// strict weak ordering, so compareNumbers() sorts NaN out beforehand.
template <typename T> int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// A finite or infinite double against a whole number, exactly.
int compareReal(double d, const SortNumber &whole)
{
    // Compares the whole part as an integer, so that no precision is lost, and lets the fraction
    // decide a tie.
    const double t = std::trunc(d);
    int c;
    if (whole.kind == SortNumber::Signed) {
        // Values outside the 64-bit range are settled here, because converting them to an integer
        // would be undefined. The lower bound, -2^63, is itself representable and passes; the
        // upper one, 2^63, is not.
        if (d < -9223372036854775808.0)
            return -1;
        if (d >= 9223372036854775808.0)
            return 1;
        c = sign(static_cast<long long>(t), whole.s);
    } else {
        if (d < 0)
            return -1;
        if (d >= 18446744073709551616.0)
            return 1;
        c = sign(static_cast<unsigned long long>(t), whole.u);
    }
    // With equal whole parts the fraction decides. 2.5 against 2 gives sign(2.5, 2) = 1, and -2.5
    // against -2 gives sign(-2.5, -2) = -1.
    return c ? c : sign(d, t);
}

// Numbers of any types by value; NaN after every other number.
int compareNumbers(const SortNumber &a, const SortNumber &b)
{
    const bool aNan = a.kind == SortNumber::Real && std::isnan(a.d);
    const bool bNan = b.kind == SortNumber::Real && std::isnan(b.d);
    // Two NaNs are equivalent, 1 - 1 = 0. A NaN against a number gives 1 - 0 = 1 and so comes
    // later.
    if (aNan || bNan)
        return int(aNan) - int(bNan);
    if (a.kind == SortNumber::Real)
        return b.kind == SortNumber::Real ? sign(a.d, b.d) : compareReal(a.d, b);
    // compareReal() expects the real number first, so the operands are swapped and the sign is
    // turned back.
    if (b.kind == SortNumber::Real)
        return -compareReal(b.d, a);
    if (a.kind == b.kind)
        return a.kind == SortNumber::Signed ? sign(a.s, b.s) : sign(a.u, b.u);
    // Signed against unsigned: a negative number is smaller than any unsigned one. Without this
    // test the cast would turn -1 into 2^64 - 1 and sort it last.
    if (a.kind == SortNumber::Signed)
        return a.s < 0 ? -1 : sign(static_cast<unsigned long long>(a.s), b.u);
    return b.s < 0 ? 1 : sign(a.u, static_cast<unsigned long long>(b.s));
}

} // namespace

// A strict weak ordering over every value, so that sorting is well defined:
// values of one numeric type compare by value as do mixed numbers; numbers
// come before other values, which compare as text; an item without a value
// comes after every item with one, and two such items are equivalent.
bool CkuvCommonItem::operator<(const CkuvCommonItem &other) const
{
    const CkuvVariant l = sortValue(this);
    const CkuvVariant r = sortValue(&other);
    if (!l.isValid() || !r.isValid())
        return l.isValid() && !r.isValid();
    const bool ln = isNumber(l.type()), rn = isNumber(r.type());
    // When one side is a number and the other is not, the left is smaller exactly if it is the
    // number.
    if (ln != rn)
        return ln;
    if (ln)
        return compareNumbers(sortNumber(l), sortNumber(r)) < 0;
    return l.toString().compare(r.toString()) < 0;
}

void CkuvCommonItemPrivate::sortTable(int column, KUV::SortOrder order, CkuvModelIndexList *from,
                                      CkuvModelIndexList *to)
{
    // A table too narrow for the column is left as it is, and so are the tables below it, since
    // the recursion at the end is not reached.
    if (column >= columns)
        return;
    // In both orders: the valued rows sorted, then the rows whose item has
    // no value for the sort role, then the rows with an empty cell; the
    // last two keep their old order.
    std::vector<std::pair<CkuvCommonItem *, int>> sorted;
    // Items are compared in sorted alone. Keeping the other rows apart holds them at the end in
    // descending order too, where turning the comparison round would bring them to the front.
    std::vector<int> valueless, rest;
    for (int r = 0; r < rows; ++r) {
        CkuvCommonItem *item = children[size_t(r * columns + column)];
        if (!item)
            rest.push_back(r);
        else if (sortValue(item).isValid())
            sorted.emplace_back(item, r);
        else
            valueless.push_back(r);
    }
    // The descending order swaps the operands instead of reversing the result, so that rows with
    // equal values keep their old order in both directions.
    if (order == KUV::AscendingOrder)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return *a.first < *b.first; });
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return *b.first < *a.first; });
    // Entry n names the old row that moves to row n. Column values 3, 1, an empty cell and 2, in
    // ascending order, give 1, 3, 0, 2.
    std::vector<int> order2;
    for (const auto &p : sorted)
        order2.push_back(p.second);
    order2.insert(order2.end(), valueless.begin(), valueless.end());
    order2.insert(order2.end(), rest.begin(), rest.end());
    std::vector<CkuvCommonItem *> table(children.size(), nullptr);
    for (int n = 0; n < rows; ++n) {
        const int o = order2[size_t(n)];
        for (int j = 0; j < columns; ++j) {
            table[size_t(n * columns + j)] = children[size_t(o * columns + j)];
            // Rows that moved are recorded cell by cell, with from and to growing in step. Indexes
            // into the rows' own children need no entry: they name their parent item, which is the
            // same object after the move.
            if (model && o != n) {
                from->append(model->d_func()->cellIndex(o, j, mm_ptr));
                to->append(model->d_func()->cellIndex(n, j, mm_ptr));
            }
        }
    }
    children.assign(table);
    // The old hint points at some other item now; with 2 the next search starts at cell 0.
    hint = 2;
    // The children's tables follow by the same column and add their moves to the same two lists,
    // so that sortChildren() can apply all of them together.
    for (CkuvCommonItem *child : children)
        if (child)
            child->d_func()->sortTable(column, order, from, to);
}

void CkuvCommonItem::sortChildren(int column, KUV::SortOrder order)
{
    KUV_D(CkuvCommonItem);
    if (column < 0 || d->rows == 0)
        return;
    CkuvCommonItemModel *model = d->model;
    // Persistent indexes are rewritten between the two signals, so that listeners to
    // layoutChanged() find them at the new places.
    if (model)
        model->transmit<void>("layoutAboutToBeChanged()");
    CkuvModelIndexList from;
    CkuvModelIndexList to;
    d->sortTable(column, order, &from, &to);
    // All moves at once: a record moved by one pair is not met again by the
    // next pair's search.
    if (model) {
        model->changePersistentIndexList(from, to);
        model->transmit<void>("layoutChanged()");
    }
}

// ---- model private ---------------------------------------------------------

CkuvCommonItem *CkuvCommonItemModelPrivate::newItem() const
{
    // With a prototype, cells and headers the model makes itself are clones of it and thus bring
    // its values and class.
    return prototype ? prototype->clone() : new CkuvCommonItem;
}

// Looks an index up without creating anything: an empty cell gives null. An invalid index stands
// for the root, unless it belongs to another model.
CkuvCommonItem *CkuvCommonItemModelPrivate::existingItem(const CkuvModelIndex &index) const
{
    if (!index.isValid())
        return index.model() == nullptr || index.model() == mm_func() ? root : nullptr;
    if (index.model() != mm_func())
        return nullptr;
    const CkuvCommonItem *parent = static_cast<const CkuvCommonItem *>(index.internalPointer());
    return parent ? parent->child(index.row(), index.column()) : nullptr;
}

CkuvModelIndex CkuvCommonItemModelPrivate::cellIndex(int row, int column, CkuvCommonItem *parent) const
{
    // An index carries the parent item, not the cell's own. That is why an empty cell can have an
    // index, and why the index still names the same cell when an item is put there.
    return mm_func()->createIndex(row, column, parent);
}

void CkuvCommonItemModelPrivate::itemChanged(CkuvCommonItem *item)
{
    KUV_M(CkuvCommonItemModel);
    // An item with a parent is a cell of the tree. One without is searched for among the headers,
    // and the root, found in neither, changes without a signal.
    if (item->d_func()->parent) {
        const CkuvModelIndex index = m->indexFromItem(item);
        m->transmit<void, const CkuvModelIndex &, const CkuvModelIndex &>(index, index, dataChangedSignal);
        return;
    }
    auto at = std::find(columnHeaders.begin(), columnHeaders.end(), item);
    if (at != columnHeaders.end()) {
        const int n = int(at - columnHeaders.begin());
        m->transmit<void, KUV::Orientation, int, int>(KUV::Horizontal, n, n,
                                                      "headerDataChanged(KUV::Orientation,int, int)");
        return;
    }
    at = std::find(rowHeaders.begin(), rowHeaders.end(), item);
    if (at != rowHeaders.end()) {
        const int n = int(at - rowHeaders.begin());
        m->transmit<void, KUV::Orientation, int, int>(KUV::Vertical, n, n,
                                                      "headerDataChanged(KUV::Orientation,int, int)");
    }
}

void CkuvCommonItemModelPrivate::emitItemChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight)
{
    mm_func()->transmit<void, const CkuvModelIndex &, const CkuvModelIndex &>(topLeft, bottomRight,
                                                                              dataChangedSignal);
}

void CkuvCommonItemModelPrivate::forgetItems(const std::vector<const CkuvCommonItem *> &items)
{
    if (persistent.indexes.empty() || items.empty())
        return;
    // Indexes are matched by their internal pointer, the parent item, so this voids the indexes of
    // cells below the given items and not those of the items themselves. The pointers are
    // compared, not followed.
    const std::unordered_set<const void *> gone(items.begin(), items.end());
    bool changed = false;
    for (CkuvPersistentModelIndexData *data : persistent.indexes) {
        if (data->index.isValid() && gone.count(data->index.internalPointer())) {
            data->index = CkuvModelIndex();
            changed = true;
        }
    }
    // Indexes were changed in place, so the registry is sorted again and the remembered last
    // record is dropped.
    if (changed) {
        sortRegistry();
        lastUsed = nullptr;
    }
}

// Here item is the parent that gets the rows or columns. For the root indexFromItem() gives an
// invalid index, which is how the top level is named. Both first and last are inclusive.
void CkuvCommonItemModelPrivate::aboutToInsert(CkuvCommonItem *item, bool rows, int first, int last)
{
    KUV_M(CkuvCommonItemModel);
    const CkuvModelIndex parent = m->indexFromItem(item);
    if (rows)
        m->beginInsertRows(parent, first, last);
    else
        m->beginInsertColumns(parent, first, last);
}

void CkuvCommonItemModelPrivate::headersInserted(CkuvCommonItem *item, bool rows, int first, int count)
{
    // Just the root's table has headers; rows added below any other item leave them alone.
    if (item != root)
        return;
    // Slots past the stored ones are empty anyway: appending stores nothing.
    std::vector<CkuvCommonItem *> &headers = rows ? rowHeaders : columnHeaders;
    // The header list may be shorter than the table. With 2 stored headers, inserting 2 sections
    // at 1 moves the second header to slot 3, while inserting at 5 changes nothing.
    if (size_t(first) < headers.size())
        headers.insert(headers.begin() + first, size_t(count), nullptr);
}

void CkuvCommonItemModelPrivate::inserted(CkuvCommonItem *item, bool rows, int first, int count)
{
    KUV_M(CkuvCommonItemModel);
    // Before the end of the insertion is announced, so that listeners who read the headers then
    // get the shifted ones.
    headersInserted(item, rows, first, count);
    if (rows)
        m->endInsertRows();
    else
        m->endInsertColumns();
}

void CkuvCommonItemModelPrivate::aboutToRemove(CkuvCommonItem *item, bool rows, int first, int last)
{
    KUV_M(CkuvCommonItemModel);
    const CkuvModelIndex parent = m->indexFromItem(item);
    if (rows)
        m->beginRemoveRows(parent, first, last);
    else
        m->beginRemoveColumns(parent, first, last);
}

void CkuvCommonItemModelPrivate::removed(CkuvCommonItem *item, bool rows, int first, int count)
{
    KUV_M(CkuvCommonItemModel);
    if (item == root) {
        std::vector<CkuvCommonItem *> &headers = rows ? rowHeaders : columnHeaders;
        // Limited to the headers actually stored. With 2 headers and sections 1 to 3 removed, from
        // is 1 and to is 2, so one slot goes.
        const long from = std::min<long>(first, long(headers.size()));
        const long to = std::min<long>(first + count, long(headers.size()));
        for (long i = from; i < to; ++i) {
            if (CkuvCommonItem *h = headers[size_t(i)]) {
                // Taken out of the model first, so that the header's destructor has no model to
                // deal with.
                h->d_func()->setModel(nullptr, false);
                delete h;
            }
        }
        headers.erase(headers.begin() + from, headers.begin() + to);
    }
    if (rows)
        m->endRemoveRows();
    else
        m->endRemoveColumns();
}

// ---- model -----------------------------------------------------------------

CkuvCommonItemModel::CkuvCommonItemModel(CkuvObject *parent)
    : CkuvCommonItemModel(new CkuvCommonItemModelPrivate, parent)
{
    d_func()->root->d_func()->setModel(this);
}

CkuvCommonItemModel::CkuvCommonItemModel(int rows, int columns, CkuvObject *parent)
    : CkuvCommonItemModel(new CkuvCommonItemModelPrivate, parent)
{
    KUV_D(CkuvCommonItemModel);
    // The table is built while the root belongs to no model, so nothing is announced during
    // construction; the model is set as the last step.
    d->root->setColumnCount(columns);
    d->root->setRowCount(rows);
    d->columnHeaders.assign(size_t(std::max(columns, 0)), nullptr);
    d->rowHeaders.assign(size_t(std::max(rows, 0)), nullptr);
    d->root->d_func()->setModel(this);
}

CkuvCommonItemModel::CkuvCommonItemModel(CkuvCommonItemModelPrivate *dd, CkuvObject *parent)
    : CkuvAbstractItemModel(dd, parent)
{
    storeherits("CkuvCommonItemModel");
    m_className = "CkuvCommonItemModel";
    // The root is not given its model here; the two constructors above do that once this one
    // returns. m_root repeats d->root, so code that replaces the root has to set both.
    dd->root = new CkuvCommonItem;
    m_root = dd->root;
    CkuvCommonItemModelPrivate *d = dd;
    CkuvConnection::connection(this, "dataChanged(const CkuvModelIndex&,const CkuvModelIndex&)", this,
                               [this](const CkuvModelIndex &tl, const CkuvModelIndex &br) {
                                   // Turns each range reported by dataChanged into one itemChanged
                                   // per item. Empty cells are passed over, and no items are
                                   // created for them.
                                   for (int r = tl.row(); r <= br.row(); ++r) {
                                       for (int c = tl.column(); c <= br.column(); ++c) {
                                           CkuvCommonItem *item = d_func()->existingItem(index(r, c, tl.parent()));
                                           if (item)
                                               transmit<void, CkuvCommonItem *>(item, itemChangedSignal);
                                       }
                                   }
                               });
    KUV_UNUSED(d);
}

CkuvCommonItemModel::~CkuvCommonItemModel()
{
    KUV_D(CkuvCommonItemModel);
    // Nothing is announced while the model goes: every item leaves the
    // model just before it is deleted (see ~CkuvCommonItem), so the tree is
    // walked once.
    d->root->d_func()->model = nullptr;
    // Cleared before the deletion, so that it does not point at a dying tree.
    m_root = nullptr;
    delete d->root;
    d->root = nullptr;
    for (CkuvCommonItem *h : d->columnHeaders)
        delete h;
    for (CkuvCommonItem *h : d->rowHeaders)
        delete h;
    d->columnHeaders.clear();
    d->rowHeaders.clear();
    // The prototype belongs to the model, like the tree and the headers.
    delete d->prototype;
}

CkuvCommonItem *CkuvCommonItemModel::parentItem(const CkuvModelIndex &parent) const
{
    const CkuvCommonItemModelPrivate *d = d_func();
    if (!parent.isValid())
        return parent.model() == nullptr || parent.model() == this ? d->root : nullptr;
    return parent.model() == this ? d->existingItem(parent) : nullptr;
}

CkuvModelIndex CkuvCommonItemModel::parent(const CkuvModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return CkuvModelIndex();
    // The internal pointer already is the parent item, so its own index is the answer. For a
    // top-level cell that is the root, which has no parent and therefore gives an invalid index.
    return indexFromItem(static_cast<const CkuvCommonItem *>(index.internalPointer()));
}

// Puts a new item into a cell without a signal. The caller must pass a place inside the table
// whose cell is empty: neither is checked, and an item already there would be overwritten without
// being deleted.
CkuvCommonItem *CkuvCommonItemModel::fillCell(CkuvCommonItem *parent, int row, int column) const
{
    CkuvCommonItemPrivate *pd = parent->d_func();
    CkuvCommonItem *item = d_func()->newItem();
    item->d_func()->parent = parent;
    item->d_func()->setModel(pd->model);
    pd->children[size_t(row) * size_t(pd->columns) + size_t(column)] = item;
    return item;
}

CkuvModelIndex CkuvCommonItemModel::indexFromItem(const CkuvCommonItem *item) const
{
    // The root and the header items have no parent and thus no index.
    if (!item || !item->d_func()->parent)
        return CkuvModelIndex();
    CkuvCommonItem *parent = item->d_func()->parent;
    const int at = parent->d_func()->position(item);
    if (at < 0)
        return CkuvModelIndex();
    const int columns = parent->d_func()->columns;
    return createIndex(at / columns, at % columns, parent);
}

CkuvCommonItem *CkuvCommonItemModel::item(int row, int column) const
{
    return d_func()->root->child(row, column);
}

CkuvCommonItem *CkuvCommonItemModel::invisibleRootItem() const
{
    return d_func()->root;
}

int CkuvCommonItemModel::rowCount(const CkuvModelIndex &parent) const
{
    // An empty cell, like an index of another model, has no rows; asking does not create an item.
    const CkuvCommonItem *item = d_func()->existingItem(parent);
    return item ? item->rowCount() : 0;
}

int CkuvCommonItemModel::columnCount(const CkuvModelIndex &parent) const
{
    const CkuvCommonItem *item = d_func()->existingItem(parent);
    return item ? item->columnCount() : 0;
}

bool CkuvCommonItemModel::hasChildren(const CkuvModelIndex &parent) const
{
    const CkuvCommonItem *item = d_func()->existingItem(parent);
    return item && item->hasChildren();
}

CkuvVariant CkuvCommonItemModel::data(const CkuvModelIndex &index, int role) const
{
    const CkuvCommonItem *item = d_func()->existingItem(index);
    return item ? item->data(role) : CkuvVariant();
}

bool CkuvCommonItemModel::setData(const CkuvModelIndex &index, const CkuvVariant &value, int role)
{
    // Other calls take an invalid index for the root; here it is refused, so the root's values
    // cannot be set this way.
    if (!index.isValid())
        return false;
    CkuvCommonItem *item = itemFromIndex(index);
    if (!item)
        return false;
    item->setData(value, role);
    return true;
}

CkuvMap<int, CkuvVariant> CkuvCommonItemModel::itemData(const CkuvModelIndex &index) const
{
    CkuvMap<int, CkuvVariant> roles;
    if (const CkuvCommonItem *item = d_func()->existingItem(index))
        for (const CkuvWidgetItemData &v : item->d_func()->values)
            roles.insert(v.role, v.value);
    return roles;
}

// Replaces the values of the item as a whole: roles missing from the map are lost. The new list is
// complete before it is handed to setValues(), so there is at most one notification.
bool CkuvCommonItemModel::setItemData(const CkuvModelIndex &index, const CkuvMap<int, CkuvVariant> &roles)
{
    CkuvCommonItem *item = itemFromIndex(index);
    if (!item)
        return false;
    CkuvCommonItemPrivate::Values values;
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        if (!it.value().isValid())
            continue;
        // Edit and display role share one slot here too. If the map has both, the one met later in
        // its order wins.
        const int role = it.key() == KUV::EditRole ? int(KUV::DisplayRole) : it.key();
        auto same =
            std::find_if(values.begin(), values.end(), [role](const CkuvWidgetItemData &v) { return v.role == role; });
        if (same != values.end())
            same->value = it.value();
        else
            values.push_back(CkuvWidgetItemData{role, it.value()});
    }
    item->d_func()->setValues(values);
    return true;
}

KUV::ItemFlags CkuvCommonItemModel::flags(const CkuvModelIndex &index) const
{
    // The place outside all items accepts drops and nothing else.
    if (!index.isValid() || index.model() != this)
        return KUV::ItemFlags(KUV::ItemIsDropEnabled);
    const CkuvCommonItem *item = d_func()->existingItem(index);
    return item ? item->flags() : KUV::ItemFlags(CkuvFlag(47));
}

bool CkuvCommonItemModel::insertRows(int row, int count, const CkuvModelIndex &parent)
{
    CkuvCommonItem *item = parent.isValid() ? itemFromIndex(parent) : d_func()->root;
    // Stricter than CkuvCommonItem::insertRows(), which fills up to a row past the end: here such
    // a row is refused. A negative row or a count below 1 is turned down by insertRowsAt().
    if (!item || row > item->rowCount())
        return false;
    return item->d_func()->insertRowsAt(row, count, noItems());
}

bool CkuvCommonItemModel::insertColumns(int column, int count, const CkuvModelIndex &parent)
{
    CkuvCommonItem *item = parent.isValid() ? itemFromIndex(parent) : d_func()->root;
    if (!item || column > item->columnCount())
        return false;
    return item->d_func()->insertColumnsAt(column, count, noItems());
}

bool CkuvCommonItemModel::removeRows(int row, int count, const CkuvModelIndex &parent)
{
    // Looks the parent up without creating an item, as an empty cell has no rows to remove.
    CkuvCommonItem *item = parent.isValid() ? d_func()->existingItem(parent) : d_func()->root;
    return item && item->removeRows(row, count);
}

bool CkuvCommonItemModel::removeColumns(int column, int count, const CkuvModelIndex &parent)
{
    CkuvCommonItem *item = parent.isValid() ? d_func()->existingItem(parent) : d_func()->root;
    return item && item->removeColumns(column, count);
}

void CkuvCommonItemModel::sort(int column, KUV::SortOrder order)
{
    // Sorts the top level and, through sortTable(), the tables of the items below it by the same
    // column.
    d_func()->root->sortChildren(column, order);
}

bool CkuvCommonItemModel::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Handles the one property added by this class; other names go on to the base class.
    if (name && argv && std::string(name) == "sortRole")
        return kuvIntProperty(call, argv, sortRole(), [this](int r) { setSortRole(r); });
    return CkuvAbstractItemModel::kuv_metacall(call, name, argv);
}

void CkuvCommonItemModel::appendRow(const CkuvList<CkuvCommonItem *> &items)
{
    // The position is taken before insertRow() may widen the table, which is harmless: new columns
    // do not change the number of rows.
    d_func()->root->insertRow(d_func()->root->rowCount(), items);
}

void CkuvCommonItemModel::insertRow(int row, const CkuvList<CkuvCommonItem *> &items)
{
    d_func()->root->insertRow(row, items);
}

void CkuvCommonItemModel::appendColumn(const CkuvList<CkuvCommonItem *> &items)
{
    d_func()->root->insertColumn(d_func()->root->columnCount(), items);
}

void CkuvCommonItemModel::insertColumn(int column, const CkuvList<CkuvCommonItem *> &items)
{
    d_func()->root->insertColumn(column, items);
}

CkuvList<CkuvCommonItem *> CkuvCommonItemModel::takeRow(int row)
{
    return d_func()->root->takeRow(row);
}

CkuvList<CkuvCommonItem *> CkuvCommonItemModel::takeColumn(int column)
{
    return d_func()->root->takeColumn(column);
}

void CkuvCommonItemModel::setRowCount(int rows)
{
    d_func()->root->setRowCount(rows);
}

void CkuvCommonItemModel::setColumnCount(int columns)
{
    d_func()->root->setColumnCount(columns);
}

CkuvCommonItem *CkuvCommonItemModel::takeItem(int row, int column)
{
    return d_func()->root->takeChild(row, column);
}

void CkuvCommonItemModel::setItem(int row, int column, CkuvCommonItem *item)
{
    d_func()->root->setChild(row, column, item);
}

void CkuvCommonItemModel::clear()
{
    KUV_D(CkuvCommonItemModel);
    // Slots of the first signal still read the data (persistent indexes
    // included); the second comes once it is gone.
    beginResetModel();
    // Without a model the root's destructor neither searches the persistent indexes nor reaches
    // back into a model that is being emptied.
    d->root->d_func()->model = nullptr; // the items leave as they are deleted
    m_root = nullptr;
    delete d->root;
    // The new root starts with no rows and no columns and joins the model before endResetModel(),
    // so listeners can use the empty model at once. The sort role and the prototype are kept.
    d->root = new CkuvCommonItem;
    m_root = d->root;
    d->root->d_func()->setModel(this);
    for (CkuvCommonItem *h : d->columnHeaders)
        delete h;
    for (CkuvCommonItem *h : d->rowHeaders)
        delete h;
    d->columnHeaders.clear();
    d->rowHeaders.clear();
    endResetModel();
}

CkuvCommonItem *CkuvCommonItemModel::horizontalHeaderItem(int column) const
{
    const CkuvCommonItemModelPrivate *d = d_func();
    // The header list grows on demand, so a section can exist without a slot; it then has no
    // header item, just as with an empty slot.
    if (column < 0 || column >= d->root->columnCount() || column >= int(d->columnHeaders.size()))
        return nullptr;
    return d->columnHeaders[size_t(column)];
}

CkuvCommonItem *CkuvCommonItemModel::verticalHeaderItem(int row) const
{
    const CkuvCommonItemModelPrivate *d = d_func();
    if (row < 0 || row >= d->root->rowCount() || row >= int(d->rowHeaders.size()))
        return nullptr;
    return d->rowHeaders[size_t(row)];
}

// Shared by both orientations. The model takes over item and deletes the header it replaces; null
// removes the header. A section past the end first enlarges the table.
static void setHeaderItem(CkuvCommonItemModel *m, CkuvCommonItemModelPrivate *d, bool columns, int section,
                          CkuvCommonItem *item)
{
    if (section < 0)
        return;
    CkuvCommonItem *root = d->root;
    if (columns && section >= root->columnCount())
        root->setColumnCount(section + 1);
    if (!columns && section >= root->rowCount())
        root->setRowCount(section + 1);
    std::vector<CkuvCommonItem *> &headers = columns ? d->columnHeaders : d->rowHeaders;
    if (section >= int(headers.size()))
        headers.resize(size_t(section + 1), nullptr);
    // The reference is taken after all resizing, since growth of the vector would leave it
    // dangling.
    CkuvCommonItem *&slot = headers[size_t(section)];
    if (slot == item)
        return;
    if (item) {
        // A cell has a parent, and a header in use has a model but no parent, so both are tested.
        // A refusal leaves the old header in place.
        if (item->model() || item->d_func()->parent) {
            std::printf("CkuvCommonItem::%s: Ignoring duplicate insertion of item %p\n",
                        columns ? "setHorizontalHeaderItem" : "setVerticalHeaderItem", static_cast<void *>(item));
            std::fflush(stdout);
            return;
        }
        item->d_func()->setModel(m);
    }
    if (CkuvCommonItem *old = slot) {
        old->d_func()->setModel(nullptr, false);
        delete old;
    }
    slot = item;
    if (columns)
        m->transmit<void, KUV::Orientation, int, int>(KUV::Horizontal, section, section,
                                                      "headerDataChanged(KUV::Orientation,int,int)");
    else
        m->transmit<void, KUV::Orientation, int, int>(KUV::Vertical, section, section,
                                                      "headerDataChanged(KUV::Orientation, int, int)");
}

void CkuvCommonItemModel::setHorizontalHeaderItem(int column, CkuvCommonItem *item)
{
    setHeaderItem(this, d_func(), true, column, item);
}

void CkuvCommonItemModel::setVerticalHeaderItem(int row, CkuvCommonItem *item)
{
    setHeaderItem(this, d_func(), false, row, item);
}

// Hands the header item to the caller. The slot stays as a null entry, so the headers behind it
// keep their sections; no signal is sent.
static CkuvCommonItem *takeHeader(std::vector<CkuvCommonItem *> &headers, int section)
{
    if (section < 0 || section >= int(headers.size()) || !headers[size_t(section)])
        return nullptr;
    CkuvCommonItem *item = headers[size_t(section)];
    item->d_func()->setModel(nullptr, false);
    headers[size_t(section)] = nullptr;
    return item;
}

CkuvCommonItem *CkuvCommonItemModel::takeHorizontalHeaderItem(int column)
{
    return takeHeader(d_func()->columnHeaders, column);
}

CkuvCommonItem *CkuvCommonItemModel::takeVerticalHeaderItem(int row)
{
    return takeHeader(d_func()->rowHeaders, row);
}

static void setLabels(CkuvCommonItemModel *m, CkuvCommonItemModelPrivate *d, bool columns, const CkuvStringList &labels)
{
    CkuvCommonItem *root = d->root;
    // More labels than sections enlarge the table, but fewer do not shrink it, and headers beyond
    // the last label keep their text.
    if (columns && root->columnCount() < labels.count())
        root->setColumnCount(labels.count());
    if (!columns && root->rowCount() < labels.count())
        root->setRowCount(labels.count());
    for (int i = 0; i < labels.count(); ++i) {
        // An existing header item is kept and just its text changes, so other roles such as an
        // icon survive.
        CkuvCommonItem *item = columns ? m->horizontalHeaderItem(i) : m->verticalHeaderItem(i);
        if (!item) {
            item = d->newItem();
            setHeaderItem(m, d, columns, i, item);
        }
        item->setData(CkuvVariant(labels.at(i).toStdString()), KUV::DisplayRole);
    }
}

void CkuvCommonItemModel::setHorizontalHeaderLabels(const CkuvStringList &labels)
{
    setLabels(this, d_func(), true, labels);
}

void CkuvCommonItemModel::setVerticalHeaderLabels(const CkuvStringList &labels)
{
    setLabels(this, d_func(), false, labels);
}

CkuvVariant CkuvCommonItemModel::headerData(int section, KUV::Orientation orientation, int role) const
{
    if (section < 0)
        return CkuvVariant();
    const CkuvCommonItemModelPrivate *d = d_func();
    if (orientation != KUV::Horizontal && orientation != KUV::Vertical)
        return CkuvAbstractItemModel::headerData(section, orientation, role);
    const bool columns = orientation == KUV::Horizontal;
    // A section outside the table has no data, even if the base class would have a default for it.
    if (section >= (columns ? d->root->columnCount() : d->root->rowCount()))
        return CkuvVariant();
    const CkuvCommonItem *item = columns ? horizontalHeaderItem(section) : verticalHeaderItem(section);
    // The base class answers when there is no header item. An item that lacks the role gives an
    // invalid variant and hides that default.
    return item ? item->data(role) : CkuvAbstractItemModel::headerData(section, orientation, role);
}

bool CkuvCommonItemModel::setHeaderData(int section, KUV::Orientation orientation, const CkuvVariant &value, int role)
{
    KUV_D(CkuvCommonItemModel);
    if (section < 0 || (orientation != KUV::Horizontal && orientation != KUV::Vertical))
        return false;
    const bool columns = orientation == KUV::Horizontal;
    // Unlike setting a header item, this does not enlarge the table: a section that does not exist
    // is refused.
    if (section >= (columns ? d->root->columnCount() : d->root->rowCount()))
        return false;
    std::vector<CkuvCommonItem *> &headers = columns ? d->columnHeaders : d->rowHeaders;
    if (section >= int(headers.size()))
        headers.resize(size_t(section + 1), nullptr);
    CkuvCommonItem *&slot = headers[size_t(section)];
    if (!slot) {
        CkuvCommonItem *item = d->newItem();
        item->d_func()->setModel(this);
        // The item goes into its slot before the value is set, because itemChanged() finds the
        // section to announce by searching the header list.
        slot = item;
    }
    slot->setData(value, role);
    return true;
}

int CkuvCommonItemModel::sortRole() const
{
    return d_func()->sortRole;
}

void CkuvCommonItemModel::setSortRole(int role)
{
    // Takes effect with the next sort or comparison; rows already sorted stay where they are.
    d_func()->sortRole = role;
}

const CkuvCommonItem *CkuvCommonItemModel::itemPrototype() const
{
    return d_func()->prototype;
}

void CkuvCommonItemModel::setItemPrototype(CkuvCommonItem *item)
{
    KUV_D(CkuvCommonItemModel);
    if (d->prototype == item)
        return;
    // The model owns the prototype and deletes the one it replaces. Items made earlier are clones
    // and not affected; with null, plain items are made again.
    delete d->prototype;
    d->prototype = item;
}

CkuvList<CkuvCommonItem *> CkuvCommonItemModel::findItems(const std::string &text, KUV::MatchFlags flags,
                                                          int column) const
{
    CkuvList<CkuvCommonItem *> items;
    // The search starts at the first top-level row of the column and compares the display text.
    // Hits are turned into items in the order in which match() returned them.
    const CkuvModelIndexList hits = match(index(0, column), KUV::DisplayRole, CkuvVariant(text), -1, flags);
    for (int i = 0; i < hits.count(); ++i)
        if (CkuvCommonItem *item = itemFromIndex(hits.at(i)))
            items.append(item);
    return items;
}

} // namespace Zarvik
