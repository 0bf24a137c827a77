// Selection ranges and selections (normalising, splitting, merging, index
// runs) and the selection model: commands, the current index, queries and
// how it follows removals, insertions and layout changes of its model.

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/views/kuvcommonitemmodel.h"
#include "window/views/kuvitemselectionmodel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Exercises selection ranges on their own first, then a selection model attached to an item model.
// Most tests build a small numbered model through the shared fixture, drive it with selection
// commands or structural changes, and compare compact text: a list of ranges, a string of 0s and
// 1s, or a log of emitted signals. The log is shared state that is emptied on every read, so each
// comparison covers just the events since the previous read. Expected strings depend on the order
// of ranges and of signals, not just on their content.
typedef const CkuvModelIndex &I;
typedef const CkuvItemSelection &S;

// "top-left..bottom-right" of every range, as rows.cols.
std::string show(const CkuvItemSelection &s)
{
    // Ranges are printed in stored order, without sorting, so a comparison also pins the order in
    // which merge or split appends its pieces. An empty selection gives an empty string; rows 3 to
    // 4 of column 0 give "3.0..4.0".
    std::string out;
    for (int i = 0; i < s.count(); ++i) {
        const CkuvItemSelectionRange &r = s.at(i);
        if (!out.empty())
            out += " ";
        out += std::to_string(r.top()) + "." + std::to_string(r.left()) + ".." + std::to_string(r.bottom()) + "." +
               std::to_string(r.right());
    }
    return out;
}

// Rows selected in column 0 of a flat model, as a string of 0s and 1s.
std::string rows(const CkuvItemSelectionModel &s, int n)
{
    // Reads the model through the selection model, so it can't be used once that model is gone.
    std::string out;
    for (int r = 0; r < n; ++r)
        out += s.isSelected(s.model()->index(r, 0)) ? '1' : '0';
    return out;
}

// Holds a model in which every cell's text is the row number it was created with, so after
// removals the text still tells which original row an item was. The log gathers signals from the
// watched selection model.
struct Fixture {
    CkuvCommonItemModel model;
    std::vector<std::string> log;
    explicit Fixture(int n = 10, int columns = 1)
    {
        // Set before the loop so that a fixture with no rows still has its columns.
        model.setColumnCount(columns);
        for (int r = 0; r < n; ++r) {
            CkuvList<CkuvCommonItem *> items;
            for (int c = 0; c < columns; ++c)
                items.append(new CkuvCommonItem(std::to_string(r)));
            model.appendRow(items);
        }
    }
    // The index is looked up at the time of the call, so after a removal or a sort the same row
    // number can name a different item.
    CkuvModelIndex at(int r, int c = 0) { return model.index(r, c); }
    // Both rows come before both columns: range(1, 5) is rows 1 to 5 of column 0.
    CkuvItemSelection range(int top, int bottom, int left = 0, int right = 0)
    {
        return CkuvItemSelection(at(top, left), at(bottom, right));
    }
    // The handlers capture this fixture, so it must outlive the selection model it watches;
    // declaring the fixture first ensures that.
    void watch(CkuvItemSelectionModel *s)
    {
        CkuvConnection::connection(s, "selectionChanged(const CkuvItemSelection &,const CkuvItemSelection &)", nullptr,
                                   [this](S a, S b) { log.push_back("sel[" + show(a) + "|" + show(b) + "]"); });
        for (const char *n : {"currentChanged", "currentRowChanged", "currentColumnChanged"}) {
            const std::string name = n;
            CkuvConnection::connection(
                s, name + "(const CkuvModelIndex&,const CkuvModelIndex&)", nullptr, [this, name](I a, I b) {
                    // Logs rows for all three signals, including the column one, so
                    // "currentColumnChanged(4,-1)" means row 4 and no previous index. An invalid
                    // index shows as -1.
                    log.push_back(name + "(" + std::to_string(a.row()) + "," + std::to_string(b.row()) + ")");
                });
        }
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // Swapping with an empty vector returns the entries and clears the log in one step.
        out.swap(log);
        return out;
    }
};

} // namespace

TEST(Selection, RangesAndNormalising)
{
    Fixture f(6, 4);
    // The corners are given bottom-right first; the result must still run from 2.1 to 5.3.
    CkuvItemSelection s(f.at(5, 3), f.at(2, 1));
    EXPECT_EQ(show(s), "2.1..5.3");
    EXPECT_TRUE(s.at(0).isValid());
    EXPECT_TRUE(s.contains(f.at(3, 2)));
    EXPECT_FALSE(s.contains(f.at(1, 2)));
    EXPECT_FALSE(s.contains(CkuvModelIndex()));

    // Gives cell 0.0 a child, so that the next select gets two valid corners with different
    // parents.
    f.model.item(0)->appendRow(new CkuvCommonItem("c"));
    {
        kuvtest::StdoutCapture out;
        s.select(f.at(0), f.model.index(0, 0, f.at(0)));
        EXPECT_NE(out.text().find("Can't select indexes from different model or with different parents"),
                  std::string::npos);
    }
    // Still the one range from the start: the rejected pair added nothing, and neither does the
    // invalid corner below.
    EXPECT_EQ(s.count(), 1);
    s.select(CkuvModelIndex(), f.at(0));
    EXPECT_EQ(s.count(), 1);

    // Column by column, each column top to bottom.
    const CkuvModelIndexList idx = CkuvItemSelectionRange(f.at(0, 0), f.at(2, 1)).indexes();
    // Three rows by two columns. Entry 2 is the last cell of column 0 and entry 3 the first of
    // column 1.
    ASSERT_EQ(idx.count(), 6);
    EXPECT_EQ(idx.at(2), f.at(2, 0));
    EXPECT_EQ(idx.at(3), f.at(0, 1));
    // Unselectable cells are left out.
    f.model.item(1, 0)->setSelectable(false);
    EXPECT_EQ(CkuvItemSelectionRange(f.at(0, 0), f.at(2, 1)).indexes().count(), 5);

    // The two ranges share just the corner cell 2.2, which is enough to intersect.
    EXPECT_TRUE(
        CkuvItemSelectionRange(f.at(0, 0), f.at(2, 2)).intersects(CkuvItemSelectionRange(f.at(2, 2), f.at(4, 3))));
    CkuvItemSelection common;
    common.append(
        CkuvItemSelectionRange(f.at(0, 0), f.at(2, 2)).intersect(CkuvItemSelectionRange(f.at(1, 1), f.at(4, 3))));
    // The overlap takes the larger top and left (1, 1) and the smaller bottom and right (2, 2).
    EXPECT_EQ(show(common), "1.1..2.2");
}

TEST(Selection, MergeCommands)
{
    // Thirteen rows, so that the toggle over 3 to 12 can reach past the selected 0 to 9. It
    // removes the shared rows 3 to 9 and adds 10 to 12.
    Fixture f(13);
    struct Case {
        int top, bottom, command;
        const char *result;
    } cases[] = {
        {3, 4, CkuvItemSelectionModel::Deselect, "0.0..2.0 5.0..9.0"},
        {3, 12, CkuvItemSelectionModel::Toggle, "0.0..2.0 10.0..12.0"},
        {3, 4, CkuvItemSelectionModel::Select, "0.0..2.0 5.0..9.0 3.0..4.0"},
        {3, 4, CkuvItemSelectionModel::NoUpdate, "0.0..9.0"},
    };
    for (const Case &c : cases) {
        // Starts afresh for each case. Select cuts the overlap out of the old range and appends
        // the new one last, so no cell is covered twice.
        CkuvItemSelection s = f.range(0, 9);
        s.merge(f.range(c.top, c.bottom), c.command);
        EXPECT_EQ(show(s), c.result) << c.top << ".." << c.bottom << " command " << c.command;
    }
    // Splitting a block around its middle gives the four sides.
    Fixture g(5, 5);
    CkuvItemSelection pieces;
    CkuvItemSelection::split(CkuvItemSelectionRange(g.at(0, 0), g.at(4, 4)),
                             CkuvItemSelectionRange(g.at(2, 2), g.at(2, 2)), &pieces);
    // Above and below keep the full width, while left and right cover row 2 alone, so the four
    // pieces don't overlap at the corners.
    EXPECT_EQ(show(pieces), "0.0..1.4 3.0..4.4 2.0..2.1 2.3..2.4");
}

TEST(Selection, MergeIndexes)
{
    Fixture f(3, 2);
    CkuvList<CkuvPersistentModelIndex> cells;
    for (CkuvModelIndex i : {f.at(0, 0), f.at(0, 1), f.at(1, 0), f.at(1, 1)})
        cells.append(CkuvPersistentModelIndex(i));
    EXPECT_EQ(show(mergeIndexes(cells)), "0.0..1.1");
    f.model.item(0)->appendRow(new CkuvCommonItem("c"));
    CkuvList<CkuvPersistentModelIndex> mixed;
    mixed.append(CkuvPersistentModelIndex(f.at(0, 0)));
    mixed.append(CkuvPersistentModelIndex(f.model.index(0, 0, f.at(0, 0))));
    // Both cells are row 0, column 0, but under different parents, so they can't share a range.
    // The count is checked because show would print them alike.
    EXPECT_EQ(mergeIndexes(mixed).count(), 2);
}

TEST(SelectionModel, CommandsAndCurrent)
{
    Fixture f;
    // Made with the model alone, this becomes the model's child while living on the stack. It must
    // be declared after the fixture so that it is destroyed first and the model doesn't try to
    // delete it.
    CkuvItemSelectionModel s(&f.model);
    EXPECT_EQ(s.parent(), &f.model);
    f.watch(&s);
    s.select(f.at(1), CkuvItemSelectionModel::SelectCurrent);
    s.select(f.at(2), CkuvItemSelectionModel::SelectCurrent);
    EXPECT_EQ(rows(s, 4), "0010");
    EXPECT_EQ(f.take(), (std::vector<std::string>{"sel[1.0..1.0|]", "sel[2.0..2.0|1.0..1.0]"}));
    // Without the current flag the current selection is committed first;
    // with it, the current selection is replaced.
    s.select(f.at(3), CkuvItemSelectionModel::Select);
    s.select(f.at(0), CkuvItemSelectionModel::Select);
    // Row 2 was committed by the select of row 3, and row 3 by the select of row 0, which is now
    // the current selection.
    EXPECT_EQ(rows(s, 4), "1011");
    s.select(f.at(3), CkuvItemSelectionModel::ToggleCurrent);
    // The current row 0 is replaced by a toggle of row 3, which cancels the committed row 3 and
    // leaves row 2.
    EXPECT_EQ(rows(s, 4), "0010");
    // A current toggle counts as a selection even when it only takes away.
    s.select(f.range(2, 3), CkuvItemSelectionModel::ToggleCurrent);
    EXPECT_EQ(rows(s, 4), "0000");
    EXPECT_TRUE(s.hasSelection());
    s.select(f.range(0, 3), CkuvItemSelectionModel::ToggleCurrent);
    // The toggle of 2 to 3 is replaced, not added to: committed rows 2 and 3 are flipped off, and
    // 0 and 1 flipped on.
    EXPECT_EQ(rows(s, 4), "1100");
    // A plain toggle of all that is selected leaves nothing.
    s.select(f.range(0, 1), CkuvItemSelectionModel::Toggle);
    EXPECT_EQ(rows(s, 4), "0000");
    EXPECT_FALSE(s.hasSelection());
    s.select(f.range(0, 1), CkuvItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(rows(s, 4), "1100");
    EXPECT_EQ(s.selectedIndexes().count(), 2);
    f.take();

    s.setCurrentIndex(f.at(4), CkuvItemSelectionModel::NoUpdate);
    EXPECT_EQ(f.take(), (std::vector<std::string>{"currentChanged(4,-1)", "currentRowChanged(4,-1)",
                                                  "currentColumnChanged(4,-1)"}));
    s.setCurrentIndex(f.at(4), CkuvItemSelectionModel::NoUpdate);
    EXPECT_TRUE(f.take().empty());
    s.reset();
    // Unlike clear, reset drops the selection and the current index without a signal.
    EXPECT_TRUE(f.take().empty());
    EXPECT_FALSE(s.currentIndex().isValid());
    EXPECT_FALSE(s.hasSelection());
    s.setCurrentIndex(f.at(5), CkuvItemSelectionModel::Select);
    s.clear();
    // In both calls the selection signal comes before the three current-index signals.
    EXPECT_EQ(f.take(),
              (std::vector<std::string>{"sel[5.0..5.0|]", "currentChanged(5,-1)", "currentRowChanged(5,-1)",
                                        "currentColumnChanged(5,-1)", "sel[|5.0..5.0]", "currentChanged(-1,5)",
                                        "currentRowChanged(-1,5)", "currentColumnChanged(-1,5)"}));
}

TEST(SelectionModel, RowsAndColumnsQueries)
{
    Fixture f(4, 3);
    CkuvItemSelectionModel s(&f.model);
    s.select(CkuvItemSelection(f.at(1, 0), f.at(1, 1)), CkuvItemSelectionModel::Select);
    s.select(CkuvItemSelection(f.at(1, 2), f.at(1, 2)), CkuvItemSelectionModel::Select);
    s.select(f.at(2, 1), CkuvItemSelectionModel::Select | CkuvItemSelectionModel::Rows);
    // Row 1 is covered by two ranges together, columns 0 to 1 and column 2. Row 2 was widened from
    // one cell by the Rows flag.
    EXPECT_TRUE(s.isRowSelected(1));
    EXPECT_TRUE(s.isRowSelected(2));
    EXPECT_FALSE(s.isRowSelected(0));
    EXPECT_TRUE(s.rowIntersectsSelection(1));
    EXPECT_FALSE(s.rowIntersectsSelection(3));
    EXPECT_FALSE(s.isColumnSelected(0));
    // Only a range spanning all columns lists its rows.
    const CkuvModelIndexList sel = s.selectedRows(0);
    ASSERT_EQ(sel.count(), 1);
    // Row 1 is fully selected yet not listed, since neither of its ranges spans all three columns.
    EXPECT_EQ(sel.at(0).row(), 2);
    s.select(f.at(0, 1), CkuvItemSelectionModel::ClearAndSelect | CkuvItemSelectionModel::Columns);
    EXPECT_TRUE(s.isColumnSelected(1));
    EXPECT_EQ(s.selectedColumns(0).count(), 1);
    s.select(f.at(2, 1), CkuvItemSelectionModel::Deselect);
    EXPECT_FALSE(s.isColumnSelected(1));
    EXPECT_TRUE(s.isSelected(f.at(3, 1)));
}

TEST(SelectionModel, FollowsRemovalsAndInsertions)
{
    Fixture f;
    CkuvItemSelectionModel s(&f.model);
    f.watch(&s);
    s.select(f.range(1, 5), CkuvItemSelectionModel::Select);
    s.setCurrentIndex(f.at(3), CkuvItemSelectionModel::NoUpdate);
    f.take();
    ASSERT_TRUE(f.model.removeRows(2, 3));
    // The deselected range uses the row numbers from before the removal. Column 0 stays current,
    // so no column signal is logged.
    EXPECT_EQ(f.take(), (std::vector<std::string>{"currentChanged(1,3)", "currentRowChanged(1,3)", "sel[|2.0..4.0]"}));
    EXPECT_EQ(s.currentIndex().data(0).toStdString(), "1");
    // Old row 5 has moved up to row 2, next to row 1.
    EXPECT_EQ(rows(s, 7), "0110000");

    // A row inserted inside a selected block stays unselected.
    s.select(f.range(1, 5), CkuvItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(f.model.insertRows(3, 1));
    // The block 1 to 5 splits at row 3 into 1 to 2 and 4 to 6.
    EXPECT_EQ(rows(s, 8), "01101110");
    for (const CkuvItemSelectionRange &r : s.selection())
        EXPECT_TRUE(r.isValid());

    Fixture g(5);
    CkuvItemSelectionModel t(&g.model);
    t.setCurrentIndex(g.at(2), CkuvItemSelectionModel::NoUpdate);
    ASSERT_TRUE(g.model.removeRows(0, 5));
    // With every row removed there is no neighbour left to become current.
    EXPECT_FALSE(t.currentIndex().isValid());
    EXPECT_FALSE(t.hasSelection());
}

TEST(SelectionModel, ColumnRemovalCountsTheColumnsOfTheParent)
{
    // The top level has one column, the parent three: removing column 1
    // under the parent moves the current item to the next column there.
    CkuvCommonItemModel m;
    m.appendRow(new CkuvCommonItem("top"));
    CkuvCommonItem *p = m.item(0);
    p->appendRow(CkuvList<CkuvCommonItem *>{new CkuvCommonItem("a"), new CkuvCommonItem("b"), new CkuvCommonItem("c")});
    const CkuvModelIndex parent = m.index(0, 0);
    CkuvItemSelectionModel s(&m);
    s.setCurrentIndex(m.index(0, 1, parent), CkuvItemSelectionModel::NoUpdate);
    ASSERT_TRUE(m.removeColumns(0, 2, parent));
    ASSERT_TRUE(s.currentIndex().isValid());
    // Columns 0 and 1 go together, so the nearest survivor is "c", which moves from column 2 to 0.
    EXPECT_EQ(s.currentIndex().data(0).toStdString(), "c");
    EXPECT_EQ(s.currentIndex().column(), 0);
}

TEST(SelectionModel, KeepsTheItemsAcrossSorting)
{
    Fixture f(0);
    for (const char *t : {"d", "a", "c", "b"})
        f.model.appendRow(new CkuvCommonItem(t));
    CkuvItemSelectionModel s(&f.model);
    CkuvItemSelection dc = f.range(0, 0); // d
    dc.select(f.at(2), f.at(2));          // c
    s.select(dc, CkuvItemSelectionModel::Select);
    f.model.sort(0);
    // Sorted as a, b, c, d, the selected items end up in rows 2 and 3.
    EXPECT_EQ(rows(s, 4), "0011");
    EXPECT_EQ(s.selection().count(), 1); // c and d are neighbours now
}

TEST(SelectionModel, OutlivesItsModel)
{
    CkuvObject owner;
    auto model = std::make_unique<CkuvCommonItemModel>(3, 1);
    // The separate owner keeps the selection model from being the model's child, so it survives
    // the reset below.
    CkuvItemSelectionModel s(model.get(), &owner);
    s.select(model->index(1, 0), CkuvItemSelectionModel::Select);
    CkuvPersistentModelIndex keep(model->index(1, 0));
    model.reset();
    EXPECT_EQ(s.model(), nullptr);
    EXPECT_FALSE(keep.isValid());
    // No model: every query and command answers without calling it.
    EXPECT_FALSE(s.isSelected(CkuvModelIndex()));
    EXPECT_FALSE(s.isRowSelected(0));
    EXPECT_FALSE(s.rowIntersectsSelection(0));
    EXPECT_TRUE(s.selectedRows().isEmpty());
    EXPECT_TRUE(s.selection().isEmpty());
    s.select(CkuvItemSelection(), CkuvItemSelectionModel::Select | CkuvItemSelectionModel::Rows);
    s.clear();

    // Made with its model alone, it is the model's child and goes with it.
    auto owner2 = std::make_unique<CkuvCommonItemModel>(2, 1);
    // Never deleted here: destroying the model does that, and the pointer must not be used
    // afterwards.
    CkuvItemSelectionModel *child = new CkuvItemSelectionModel(owner2.get());
    child->select(owner2->index(0, 0), CkuvItemSelectionModel::Select);
    EXPECT_EQ(child->parent(), owner2.get());
    owner2.reset();
}

TEST(SelectionModel, ColumnsInsertedInsideASelectedBlockStayUnselected)
{
    Fixture f(2, 4);
    CkuvItemSelectionModel s(&f.model);
    s.select(CkuvItemSelection(f.at(0, 0), f.at(1, 3)), CkuvItemSelectionModel::Select);
    ASSERT_TRUE(f.model.insertColumns(2, 1));
    std::string row;
    for (int c = 0; c < 5; ++c)
        row += s.isSelected(f.at(0, c)) ? '1' : '0';
    EXPECT_EQ(row, "11011");
    EXPECT_FALSE(s.isRowSelected(0));
    ASSERT_TRUE(f.model.removeColumns(2, 1));
    // With the gap gone, the columns on both sides cover the whole row again.
    EXPECT_TRUE(s.isRowSelected(0));
}
