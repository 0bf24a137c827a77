// Random structural and data changes on the common item model with
// persistent indexes and a selection model attached, checked after every
// step against a plain nested-vector model of the same cells: contents,
// where every persistent index points (or that it went invalid), and which
// cells are selected.
//
// Input: a sequence of operations, one opcode byte and up to four argument
// bytes each (missing bytes read as 0).

#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvitemselectionmodel.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Input cursor over the caller's bytes, which it does not own. Each step takes four bytes, so the
// last operation may be cut short and run with zeros for the rest.
struct Reader {
    const uint8_t *p;
    size_t n;
    bool done() const { return n == 0; }
    int byte()
    {
        // Checked before the decrement, because n is unsigned and would wrap from 0 to a huge
        // count.
        if (!n)
            return 0;
        --n;
        return *p++;
    }
};

// The reference: a table of top-level cells, each possibly holding a list
// of child cells (one column). Every cell has a key that never repeats.
struct Cell {
    int key = 0;
    // True once the model holds an item object here. Cells from inserted rows and columns start
    // without one and gain it through setData; sorting and adding children depend on the
    // difference.
    bool item = false;
    std::string text;
    std::vector<Cell> children;
};

struct Reference {
    // Kept apart from rows because the column count must survive a table without rows. Each inner
    // vector of rows holds exactly this many cells; with 0 columns the rows still count but are
    // empty.
    int columns = 0;
    std::vector<std::vector<Cell>> rows;
    int nextKey = 1;

    // Uses up a key on each call. Moves and sorts copy cells with their keys instead of calling
    // this, which is how a cell is recognised at its new place.
    Cell make(bool item, const std::string &text) { return Cell{nextKey++, item, text, {}}; }
    int rowCount() const { return int(rows.size()); }
};

// A cell's expected position. The parent stays -1, -1 for a top-level cell, which is what check()
// expects from the row and column of an invalid parent index.
struct Where {
    int parentRow = -1;
    int parentColumn = -1;
    int row = -1;
    int column = -1;
};

// Linear search by key through both levels. A child is reported in column 0 under its parent's
// position; when the key is not found, *w is left untouched.
bool locate(const Reference &ref, int key, Where *w)
{
    for (int r = 0; r < ref.rowCount(); ++r) {
        for (int c = 0; c < ref.columns; ++c) {
            const Cell &cell = ref.rows[size_t(r)][size_t(c)];
            if (cell.key == key) {
                *w = Where{-1, -1, r, c};
                return true;
            }
            for (size_t k = 0; k < cell.children.size(); ++k) {
                if (cell.children[k].key == key) {
                    *w = Where{r, c, int(k), 0};
                    return true;
                }
            }
        }
    }
    return false;
}

void fail(const char *what)
{
    std::fprintf(stderr, "itemmodel fuzz: %s\n", what);
    // Ending in abort() turns a mismatch into a crash, which libFuzzer reports together with the
    // input.
    abort();
}

void expect(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// Maps a non-negative number to one of 15 texts, so equal texts are common and sorting has ties to
// keep in order. For b = 7: 7 % 5 = 2 gives 'c', 7 / 5 = 1 gives '1', hence "c1".
std::string textOf(int b)
{
    return std::string(1, char('a' + b % 5)) + char('0' + (b / 5) % 3);
}

// One persistent index under observation and the cell it was made on. valid only goes from true to
// false: a cell that is taken out and put back keeps its key, but the old index must stay invalid.
struct Tracked {
    std::unique_ptr<CkuvPersistentModelIndex> index;
    int key;
    bool valid;
};

// The model under test and its reference, changed in parallel. Member order matters: selection and
// tracked are declared after model, so they are destroyed before the model they refer to.
struct Run {
    CkuvCommonItemModel model;
    CkuvItemSelectionModel selection{&model};
    Reference ref;
    std::vector<Tracked> tracked;
    // Holds keys rather than positions, so the expected selection follows its cells through
    // inserts and sorts without any update. Only top-level keys are put in.
    std::set<int> selected;

    // Keys of a top-level cell and its children.
    void keysOf(const Cell &cell, std::set<int> *out) const
    {
        out->insert(cell.key);
        for (const Cell &c : cell.children)
            out->insert(c.key);
    }
    // Persistent indexes of these cells must be invalid from now on, and
    // the cells are no longer selected.
    void gone(const std::set<int> &keys)
    {
        for (Tracked &t : tracked)
            if (keys.count(t.key))
                t.valid = false;
        for (int k : keys)
            selected.erase(k);
    }

    // Orders rows by the text in column 0. Rows without an item there go last in both directions,
    // in their old order. Reads row[0], so callers must make sure there is at least one column.
    void sortLevel(std::vector<std::vector<Cell>> *table, bool descending)
    {
        std::vector<std::vector<Cell>> withItem, empty;
        for (auto &row : *table)
            (row[0].item ? withItem : empty).push_back(row);
        // Descending swaps the operands instead of reversing the result, so ties keep their order:
        // b0, a1, b0 becomes first b0, second b0, a1.
        std::stable_sort(withItem.begin(), withItem.end(), [descending](const auto &a, const auto &b) {
            return descending ? b[0].text < a[0].text : a[0].text < b[0].text;
        });
        table->clear();
        for (auto &row : withItem)
            table->push_back(row);
        for (auto &row : empty)
            table->push_back(row);
    }

    // Wraps each child in a one-cell row so that sortLevel() can apply the same rules to it.
    void sortChildren(std::vector<Cell> *children, bool descending)
    {
        std::vector<std::vector<Cell>> table;
        for (Cell &c : *children)
            table.push_back({c});
        sortLevel(&table, descending);
        children->clear();
        for (auto &row : table)
            children->push_back(row[0]);
    }

    void step(Reader &in)
    {
        // All four bytes are read before the switch, so an operation that ignores its arguments or
        // is skipped still consumes them. Value 12 has no case of its own and lands in the
        // default.
        const int op = in.byte() % 14;
        const int a = in.byte();
        const int b = in.byte();
        const int c = in.byte();
        const int rows = ref.rowCount();
        switch (op) {
        case 0: { // insert empty top-level rows
            // Bounds the cost of check(). Two rows added at 11 make 13, the most the table can
            // reach.
            if (rows >= 12)
                break;
            const int row = a % (rows + 1);
            const int count = 1 + b % 2;
            expect(model.insertRows(row, count), "insertRows refused");
            for (int i = 0; i < count; ++i) {
                std::vector<Cell> cells;
                for (int k = 0; k < ref.columns; ++k)
                    cells.push_back(ref.make(false, ""));
                ref.rows.insert(ref.rows.begin() + row, cells);
            }
            break;
        }
        case 1: { // remove top-level rows
            if (!rows)
                break;
            const int row = a % rows;
            // Keeps the range inside the table: with 3 rows and row = 2, min(2, 1) = 1, so count
            // is 1; with row = 1 it may be 1 or 2.
            const int count = 1 + b % std::min(2, rows - row);
            expect(model.removeRows(row, count), "removeRows refused");
            // Keys are gathered before the erase, while the cells can still be read.
            std::set<int> keys;
            for (int r = row; r < row + count; ++r)
                for (const Cell &cell : ref.rows[size_t(r)])
                    keysOf(cell, &keys);
            ref.rows.erase(ref.rows.begin() + row, ref.rows.begin() + row + count);
            gone(keys);
            break;
        }
        case 2: { // insert a top-level column
            if (ref.columns >= 4)
                break;
            const int column = a % (ref.columns + 1);
            expect(model.insertColumns(column, 1), "insertColumns refused");
            for (auto &row : ref.rows)
                row.insert(row.begin() + column, ref.make(false, ""));
            ++ref.columns;
            break;
        }
        case 3: { // remove a top-level column
            // Removing the last column is allowed: the rows stay, each with no cells, and the row
            // count must not change.
            if (!ref.columns)
                break;
            const int column = a % ref.columns;
            expect(model.removeColumns(column, 1), "removeColumns refused");
            std::set<int> keys;
            for (auto &row : ref.rows) {
                keysOf(row[size_t(column)], &keys);
                row.erase(row.begin() + column);
            }
            --ref.columns;
            gone(keys);
            break;
        }
        case 4: { // move a top-level row: take it out and put it back elsewhere
            if (!rows || !ref.columns)
                break;
            const int from = a % rows;
            CkuvList<CkuvCommonItem *> items = model.takeRow(from);
            expect(items.count() == ref.columns, "takeRow count");
            // The copy keeps keys, texts and children, so the row returns as the same cells.
            std::vector<Cell> moved = ref.rows[size_t(from)];
            ref.rows.erase(ref.rows.begin() + from);
            std::set<int> keys;
            for (const Cell &cell : moved)
                keysOf(cell, &keys);
            // Taking a row out counts as removal even though it comes back: its indexes turn
            // invalid and its cells and their children lose their selection.
            gone(keys);
            // Counted after the row was taken out: of 3 rows 2 remain, so the target is 0 to 2.
            const int to = b % (ref.rowCount() + 1);
            model.insertRow(to, items);
            ref.rows.insert(ref.rows.begin() + to, moved);
            break;
        }
        case 5: { // set a top-level cell's text
            if (!rows || !ref.columns)
                break;
            Cell &cell = ref.rows[size_t(a % rows)][size_t(b % ref.columns)];
            const std::string text = textOf(c);
            expect(model.setData(model.index(a % rows, b % ref.columns), CkuvVariant(text), 0), "setData refused");
            // Setting data on an empty cell gives it an item. The key stays, so persistent indexes
            // and selection on the cell must survive.
            cell.item = true;
            cell.text = text;
            break;
        }
        case 6: { // insert a child under a top-level cell that has an item
            if (!rows || !ref.columns)
                break;
            Cell &cell = ref.rows[size_t(a % rows)][size_t(b % ref.columns)];
            // Without an item there is no parent object to insert into.
            if (!cell.item || cell.children.size() >= 4)
                break;
            CkuvCommonItem *parent = model.item(a % rows, b % ref.columns);
            expect(parent != nullptr, "item of a filled cell");
            const int at = c % int(cell.children.size() + 1);
            // Position and text come from the same byte. With 2 children, c = 23 gives position 23
            // % 3 = 2 and text textOf(3), "d0".
            const std::string text = textOf(c / 7);
            parent->insertRow(at, CkuvList<CkuvCommonItem *>{new CkuvCommonItem(text)});
            cell.children.insert(cell.children.begin() + at, ref.make(true, text));
            break;
        }
        case 7: { // remove a child
            if (!rows || !ref.columns)
                break;
            Cell &cell = ref.rows[size_t(a % rows)][size_t(b % ref.columns)];
            if (cell.children.empty())
                break;
            const int at = c % int(cell.children.size());
            expect(model.removeRows(at, 1, model.index(a % rows, b % ref.columns)), "child removeRows refused");
            // Only one key is needed, as children have no children here; it is read before the
            // erase destroys the cell.
            gone({cell.children[size_t(at)].key});
            cell.children.erase(cell.children.begin() + at);
            break;
        }
        case 8: { // sort by column 0, children too
            if (!ref.columns || !rows)
                break;
            const bool descending = a & 1;
            model.sort(0, descending ? KUV::DescendingOrder : KUV::AscendingOrder);
            // No call to gone(): sorting must carry persistent indexes and selection along with
            // their cells. Column 0 decides the row order, while the children of cells in every
            // column are sorted too.
            sortLevel(&ref.rows, descending);
            for (auto &row : ref.rows)
                for (Cell &cell : row)
                    sortChildren(&cell.children, descending);
            break;
        }
        case 9: { // a persistent index on a cell
            if (!rows || !ref.columns || tracked.size() >= 24)
                break;
            const int r = a % rows, col = b % ref.columns;
            const Cell &cell = ref.rows[size_t(r)][size_t(col)];
            CkuvModelIndex index = model.index(r, col);
            int key = cell.key;
            // An odd c asks for a child and its upper bits choose which: c = 5 with 2 children
            // gives 2 % 2 = 0, the first. A cell without children is tracked itself.
            if ((c & 1) && !cell.children.empty()) {
                const int k = (c >> 1) % int(cell.children.size());
                index = model.index(k, 0, index);
                key = cell.children[size_t(k)].key;
            }
            tracked.push_back(Tracked{std::make_unique<CkuvPersistentModelIndex>(index), key, true});
            break;
        }
        case 10: // let one go
            if (!tracked.empty())
                tracked.erase(tracked.begin() + a % int(tracked.size()));
            break;
        case 11: { // a selection command on a top-level rectangle
            if (!rows || !ref.columns)
                break;
            // The second corner comes from the high four bits and may lie above or left of the
            // first. With 3 rows, a = 33 gives r1 = 0 and r2 = 2.
            const int r1 = a % rows, r2 = (a / 16) % rows;
            const int c1 = b % ref.columns, c2 = (b / 16) % ref.columns;
            static const int commands[] = {CkuvItemSelectionModel::Select, CkuvItemSelectionModel::Deselect,
                                           CkuvItemSelectionModel::Toggle, CkuvItemSelectionModel::ClearAndSelect};
            const int command = commands[c % 4];
            selection.select(CkuvItemSelection(model.index(r1, c1), model.index(r2, c2)), command);
            // Clearing comes before the rectangle is applied and also drops cells outside it.
            if (command & CkuvItemSelectionModel::Clear)
                selected.clear();
            for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r) {
                for (int col = std::min(c1, c2); col <= std::max(c1, c2); ++col) {
                    const int key = ref.rows[size_t(r)][size_t(col)].key;
                    // Toggle matches neither flag and reaches the last branch, where erase()
                    // returning 0 means the key was absent and has to be added. Cells without an
                    // item are expected to be selectable as well.
                    if (command & CkuvItemSelectionModel::Select)
                        selected.insert(key);
                    else if (command & CkuvItemSelectionModel::Deselect)
                        selected.erase(key);
                    else if (!selected.erase(key))
                        selected.insert(key);
                }
            }
            break;
        }
        case 13: { // move a top-level column
            if (!rows || !ref.columns)
                break;
            const int from = a % ref.columns;
            CkuvList<CkuvCommonItem *> items = model.takeColumn(from);
            expect(items.count() == rows, "takeColumn count");
            std::vector<Cell> moved;
            std::set<int> keys;
            for (auto &row : ref.rows) {
                moved.push_back(row[size_t(from)]);
                keysOf(row[size_t(from)], &keys);
                row.erase(row.begin() + from);
            }
            // Lowered for the time the column is out, so that the target is counted among the
            // remaining columns; with a single column it can only be 0.
            --ref.columns;
            gone(keys);
            const int to = b % (ref.columns + 1);
            model.insertColumn(to, items);
            // moved holds one cell per row in row order, so each goes back to the row it came
            // from.
            for (size_t r = 0; r < ref.rows.size(); ++r)
                ref.rows[r].insert(ref.rows[r].begin() + to, moved[r]);
            ++ref.columns;
            break;
        }
        default: // the current index
            // NoUpdate must leave the selection alone, so the reference is not touched and check()
            // would notice a change.
            if (rows && ref.columns)
                selection.setCurrentIndex(model.index(a % rows, b % ref.columns), CkuvItemSelectionModel::NoUpdate);
            break;
        }
    }

    // Full comparison after each step. It relies on step() having applied the same change to both
    // sides.
    void check()
    {
        expect(model.rowCount() == ref.rowCount(), "row count");
        expect(model.columnCount() == ref.columns, "column count");
        for (int r = 0; r < ref.rowCount(); ++r) {
            for (int c = 0; c < ref.columns; ++c) {
                const Cell &cell = ref.rows[size_t(r)][size_t(c)];
                const CkuvModelIndex index = model.index(r, c);
                // A cell without an item has an empty text in the reference, so the model must
                // answer with an empty string there.
                expect(index.data(0).toStdString() == cell.text, "cell text");
                expect(model.rowCount(index) == int(cell.children.size()), "child count");
                for (size_t k = 0; k < cell.children.size(); ++k)
                    expect(model.index(int(k), 0, index).data(0).toStdString() == cell.children[k].text, "child text");
                expect(selection.isSelected(index) == (selected.count(cell.key) > 0), "selected cells");
            }
        }
        for (const Tracked &t : tracked) {
            const CkuvPersistentModelIndex &p = *t.index;
            expect(p.isValid() == t.valid, t.valid ? "persistent index lost" : "persistent index not invalidated");
            // A key can still be in the table after its index became invalid, as when a row is
            // moved, so its position must not be compared.
            if (!t.valid)
                continue;
            Where w;
            // Removals go through gone(), so a key still marked valid has to be found.
            expect(locate(ref, t.key, &w), "tracked key");
            expect(p.row() == w.row && p.column() == w.column, "persistent index position");
            const CkuvModelIndex parent = p.parent();
            expect(parent.row() == w.parentRow && parent.column() == w.parentColumn, "persistent index parent");
        }
        const CkuvModelIndexList list = model.persistentIndexList();
        // Neighbours may be equal, since several persistent indexes can sit on one cell; only a
        // descending pair is an error.
        for (int i = 1; i < list.count(); ++i)
            expect(!(list.at(i) < list.at(i - 1)), "registry order");
        const CkuvItemSelection s = selection.selection();
        for (int i = 0; i < s.count(); ++i)
            expect(s.at(i).isValid(), "selection range");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The cap of 4096 bytes limits a run to 1024 steps of four bytes.
    Reader in{data, std::min<size_t>(size, 4096)};
    Run run;
    // Start from a small filled table.
    run.model.setColumnCount(2);
    run.ref.columns = 2;
    // Model and reference get the same texts, a0 b0, c0 d0 and e0 a1, and each cell has an item.
    // The first comparison happens after the first step.
    for (int r = 0; r < 3; ++r) {
        std::vector<Cell> row;
        CkuvList<CkuvCommonItem *> items;
        for (int c = 0; c < 2; ++c) {
            const std::string text = textOf(r * 2 + c);
            items.append(new CkuvCommonItem(text));
            row.push_back(run.ref.make(true, text));
        }
        run.model.appendRow(items);
        run.ref.rows.push_back(row);
    }
    while (!in.done()) {
        run.step(in);
        run.check();
    }
    return 0;
}
