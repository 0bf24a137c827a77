// Item models: indexes and persistent indexes, the change protocol and its
// signals, the registry across inserts, removals, sorting and resets, the
// flat and string-list models, common items and the common item model.

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/views/kuvabstractitemmodel_p.h"
#include "window/views/kuvcommonitemmodel.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Zarvik;

namespace {

// Shortens the slot parameter lists and the template arguments of the connections below; it is a
// const reference, so an index received in a slot must be turned into text or a persistent index
// before the slot returns if it is needed later.
typedef const CkuvModelIndex &I;

// Writes an index as row.column and an invalid one as a dash, so a change at the top level logs
// its parent as "-". The model and the parent chain are left out: cell 0.0 of the top level and
// cell 0.0 under an item give the same text.
std::string name(const CkuvModelIndex &i)
{
    if (!i.isValid())
        return "-";
    return std::to_string(i.row()) + "." + std::to_string(i.column());
}

// Records every model signal as one text, in order.
struct SignalLog {
    std::vector<std::string> lines;
    // Connects one lambda per signal, each with this log's address captured and no receiver
    // object. Nothing here takes the connections down again, so a log must stay where it was made,
    // and its model must not send one of these signals once the log is gone.
    explicit SignalLog(CkuvAbstractItemModel *m)
    {
        const char *ranged[] = {
            "rowsAboutToBeInserted",    "rowsInserted",    "rowsAboutToBeRemoved",    "rowsRemoved",
            "columnsAboutToBeInserted", "columnsInserted", "columnsAboutToBeRemoved", "columnsRemoved"};
        // These eight signals share one parameter list, so one loop connects them all. Each lambda
        // keeps its own copy of the name, because it runs long after the loop pass that made it.
        for (const char *s : ranged) {
            const std::string n = s;
            CkuvConnection::connection(m, n + "(const CkuvModelIndex&,int,int)", nullptr, [this, n](I p, int a, int b) {
                lines.push_back(n + "(" + name(p) + "," + std::to_string(a) + "," + std::to_string(b) + ")");
            });
        }
        for (const char *s : {"modelAboutToBeReset", "modelReset", "layoutAboutToBeChanged", "layoutChanged"}) {
            const std::string n = s;
            CkuvConnection::connection(m, n + "()", nullptr, [this, n]() { lines.push_back(n); });
        }
        CkuvConnection::connection(
            m, "dataChanged(const CkuvModelIndex&,const CkuvModelIndex&)", nullptr,
            [this](I a, I b) { lines.push_back("dataChanged(" + name(a) + "," + name(b) + ")"); });
        CkuvConnection::connection(m, "headerDataChanged(KUV::Orientation,int,int)", nullptr,
                                   [this](KUV::Orientation o, int a, int b) {
                                       lines.push_back("headerDataChanged(" + std::to_string(int(o)) + "," +
                                                       std::to_string(a) + "," + std::to_string(b) + ")");
                                   });
        // Signals are named by text, so the same constructor also serves the string-list model,
        // whose tests expect no such line. The item's text is read during the emission, while the
        // item is still there.
        CkuvConnection::connection(m, "itemChanged(CkuvCommonItem*)", nullptr, [this](CkuvCommonItem *item) {
            lines.push_back("itemChanged(" + item->text() + ")");
        });
    }
    // Hands out what was logged since the last call and leaves the log empty, so each expectation
    // covers just the steps after the one before it. Some tests call it and drop the result to
    // throw away the signals of their setup.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

// A model of n top-level rows of one column, texts r0, r1, ...
void fill(CkuvCommonItemModel &m, int rows, int columns = 1)
{
    // The texts count from r0 on every call and not from the rows the model already has: a second
    // fill(m, 1) appends another row called r0. With two columns, row 4 reads r4 and r4c1.
    for (int r = 0; r < rows; ++r) {
        CkuvList<CkuvCommonItem *> items;
        for (int c = 0; c < columns; ++c)
            items.append(new CkuvCommonItem("r" + std::to_string(r) + (c ? "c" + std::to_string(c) : "")));
        m.appendRow(items);
    }
}

std::string text(const CkuvModelIndex &i)
{
    return i.data(0).toStdString();
}

// A fixed table of three rows and two columns. A valid parent has neither rows nor columns, which
// keeps it flat, and each cell's value tells its place: row 1, column 1 gives 1 * 10 + 1 = 11.
class Table : public CkuvAbstractTableModel {
public:
    int rowCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 3; }
    int columnCount(const CkuvModelIndex &p = CkuvModelIndex()) const override { return p.isValid() ? 0 : 2; }
    CkuvVariant data(const CkuvModelIndex &i, int role = 0) const override
    {
        return role == 0 ? CkuvVariant(i.row() * 10 + i.column()) : CkuvVariant();
    }
    // Refuses role 0, takes everything else.
    bool setData(const CkuvModelIndex &, const CkuvVariant &, int role = 2) override
    {
        // The role is noted before it is judged, so refused calls show up too; that is how a test
        // sees where setItemData stopped.
        calls.push_back(role);
        return role != 0;
    }
    mutable std::vector<int> calls;
};

// rowCount ignores its parent and answers four for a row as well. That a row of the list has no
// children must therefore come from the base class, which is what the flat model test checks
// through columnCount and hasChildren.
class List : public CkuvAbstractListModel {
public:
    int rowCount(const CkuvModelIndex & = CkuvModelIndex()) const override { return 4; }
    CkuvVariant data(const CkuvModelIndex &, int = 0) const override { return CkuvVariant(); }
};


TEST(ModelIndex, ValuesOrderAndFallbacks)
{
    // An index made without a model has to answer every question itself: row -1, no flags, no
    // data, and an invalid parent and sibling.
    CkuvModelIndex none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.row(), -1);
    EXPECT_EQ(none.parent(), CkuvModelIndex());
    EXPECT_FALSE(none.data().isValid());
    EXPECT_EQ(none.flags(), 0);
    EXPECT_EQ(none.sibling(0, 0), CkuvModelIndex());

    CkuvCommonItemModel m(3, 2);
    const CkuvModelIndex a = m.index(2, 0);
    // Indexes are ordered by row first and by column within a row: (2, 0) comes before (2, 1), and
    // (1, 1) before (2, 0) although its column is higher. The registry test further down relies on
    // this order.
    EXPECT_TRUE(a < m.index(2, 1));
    EXPECT_FALSE(m.index(2, 1) < a);
    EXPECT_TRUE(m.index(1, 1) < a);
    EXPECT_EQ(a.sibling(2, 0), a);
    EXPECT_EQ(a.sibling(0, 1), m.index(0, 1));
    // The model was made by size alone and no item was set, so these are the flags that an empty
    // cell reports.
    EXPECT_EQ(a.flags(), 47);
    EXPECT_EQ(a.parent(), CkuvModelIndex());
}

TEST(PersistentIndex, SharingAssignmentAndModelDeath)
{
    CkuvPersistentModelIndex empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty == CkuvModelIndex());
    EXPECT_EQ(empty.index().row(), -1);
    EXPECT_EQ(empty.model(), nullptr);

    // Held by pointer so that the model can be destroyed in the middle of the test while a
    // persistent index to it lives on.
    auto m = std::make_unique<CkuvCommonItemModel>(4, 1);
    {
        CkuvPersistentModelIndex a(m->index(2, 0));
        CkuvPersistentModelIndex b(m->index(2, 0));
        // Two persistent indexes of one cell share one counted record. Assigning b to a, which
        // already holds that record, must take one reference and give one back, so the count stays
        // at 2.
        ASSERT_EQ(a.record(), b.record());
        EXPECT_EQ(a.record()->ref, 2);
        a = b;
        EXPECT_EQ(a.record()->ref, 2);
        a = a.index(); // assigning its own index makes the same record again
        EXPECT_EQ(a.record(), b.record());
        EXPECT_EQ(m->persistentIndexList().count(), 1);
    }
    // Both holders went out of scope, and the last one to let go takes the record out of the
    // model's registry.
    EXPECT_EQ(m->persistentIndexList().count(), 0);

    CkuvPersistentModelIndex survivor(m->index(3, 0));
    // This is the reset of the unique_ptr, which destroys the model, and not the model's own
    // reset. The record is still held by survivor, so the dying model has to blank it: row and
    // column -1 and no model.
    m.reset();
    EXPECT_FALSE(survivor.isValid());
    EXPECT_EQ(survivor.row(), -1);
    EXPECT_EQ(survivor.column(), -1);
    EXPECT_EQ(survivor.model(), nullptr);
    // Released after the model: must not touch it (ASan would see it).
}

TEST(ChangeProtocol, AnEndCallWithoutABeginCallStops)
{
    // Lifts the end call into public reach, so that it can be made without the begin call that
    // belongs before it.
    struct Open : CkuvCommonItemModel {
        using CkuvCommonItemModel::endRemoveRows;
    };
    // An end call takes the pending change off a stack that the begin call fills. With nothing
    // pending the stack's own check ends the process, and the pattern looks for that check's
    // message, its brackets escaped for the regular expression.
    KUV_EXPECT_DEATH_OUT(
        {
            Open m;
            m.endRemoveRows();
        },
        "!this->isEmpty\\(\\)\" in file kuvstack");
}

// Follows one model through inserts and removals and checks both what is announced and when. The
// slots read the row count and a persistent index while the signal is being sent, which shows the
// state that a view would find.
TEST(ChangeProtocol, SignalsInOrderAndIndexesUpdatedBeforeTheDoneSignal)
{
    CkuvCommonItemModel m;
    fill(m, 5);
    SignalLog log(&m);
    CkuvPersistentModelIndex four(m.index(4, 0));
    std::vector<std::string> seen;
    CkuvConnection::connection(&m, "rowsAboutToBeInserted(const CkuvModelIndex&,int,int)", nullptr, [&](I, int, int) {
        seen.push_back("about rows=" + std::to_string(m.rowCount()) + " four=" + std::to_string(four.row()));
    });
    CkuvConnection::connection(&m, "rowsInserted(const CkuvModelIndex&,int,int)", nullptr, [&](I, int, int) {
        seen.push_back("done rows=" + std::to_string(m.rowCount()) + " four=" + std::to_string(four.row()));
    });
    ASSERT_TRUE(m.insertRows(2, 2));
    // The signals carry the first and the last row, not the first row and a count: insertRows(2,
    // 2) reads 2,3 here, and removeRows(0, 1) below reads 0,0.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rowsAboutToBeInserted(-,2,3)", "rowsInserted(-,2,3)"}));
    // Before the change the slot still finds 5 rows and the index at row 4. In the done signal the
    // two new rows are there and the index has already moved to 4 + 2 = 6, so a slot may use its
    // persistent indexes at once.
    EXPECT_EQ(seen, (std::vector<std::string>{"about rows=5 four=4", "done rows=7 four=6"}));
    EXPECT_EQ(text(four), "r4");

    ASSERT_TRUE(m.removeRows(0, 1));
    ASSERT_TRUE(m.insertColumns(1, 2));
    ASSERT_TRUE(m.removeColumns(0, 1));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rowsAboutToBeRemoved(-,0,0)", "rowsRemoved(-,0,0)",
                                                    "columnsAboutToBeInserted(-,1,2)", "columnsInserted(-,1,2)",
                                                    "columnsAboutToBeRemoved(-,0,0)", "columnsRemoved(-,0,0)"}));
    // The removed first column took the texts with it.
    EXPECT_FALSE(four.isValid());

    // Refused changes say nothing.
    EXPECT_FALSE(m.insertRows(-1, 1));
    // The model now has 5 + 2 - 1 = 6 rows and 1 + 2 - 1 = 2 columns. Row 99 lies beyond the place
    // for appending, removeRows(5, 2) would need a row 6, and removeColumns(0, 3) one column more
    // than there is.
    EXPECT_FALSE(m.insertRows(99, 1));
    EXPECT_FALSE(m.insertRows(0, 0));
    EXPECT_FALSE(m.removeRows(5, 2));
    EXPECT_FALSE(m.removeColumns(0, 3));
    EXPECT_TRUE(log.take().empty());
}

TEST(ChangeProtocol, PersistentIndexesFollowRowsAndColumns)
{
    CkuvCommonItemModel m;
    fill(m, 5, 2);
    // Children under row 2 and row 3.
    m.item(2)->appendRow(new CkuvCommonItem("child2"));
    m.item(3)->appendRow(new CkuvCommonItem("child3"));
    // The records cover both columns and two levels, so each change below can be checked for the
    // cells it must move, the cells it must drop and the children that must stay with their
    // parents.
    CkuvPersistentModelIndex r1(m.index(1, 0)), r4(m.index(4, 0)), r4c1(m.index(4, 1));
    CkuvPersistentModelIndex child2(m.index(0, 0, m.index(2, 0)));
    CkuvPersistentModelIndex child3(m.index(0, 0, m.index(3, 0)));

    // Appending moves nothing; inserting before moves.
    ASSERT_TRUE(m.insertRows(5, 2));
    EXPECT_EQ(r4.row(), 4);
    ASSERT_TRUE(m.insertRows(2, 2));
    EXPECT_EQ(r4.row(), 6);
    EXPECT_EQ(r4c1.row(), 6);
    EXPECT_EQ(text(r4), "r4");
    // Takes the two empty rows out again, so the removal that follows works on the rows as they
    // were filled, with two empty ones at the end.
    ASSERT_TRUE(m.removeRows(2, 2));

    // Removing rows 1..2: row 1 and the child of row 2 go, row 4 moves up,
    // the child of row 3 stays with its parent.
    ASSERT_TRUE(m.removeRows(1, 2));
    EXPECT_FALSE(r1.isValid());
    EXPECT_FALSE(child2.isValid());
    // Two rows above it went, so 4 - 2 = 2. The text is read as well, since a right row number on
    // a record that points at another item would pass the first check.
    EXPECT_EQ(r4.row(), 2);
    EXPECT_EQ(text(r4), "r4");
    EXPECT_EQ(text(r4c1), "r4c1");
    EXPECT_TRUE(child3.isValid());
    EXPECT_EQ(text(child3), "child3");
    // The child's own row under its parent did not change; its parent moved from row 3 to row 1,
    // and the parent worked out from the child has to show that.
    EXPECT_EQ(text(child3.parent()), "r3");

    // Columns.
    ASSERT_TRUE(m.insertColumns(0, 1));
    EXPECT_EQ(r4c1.column(), 2);
    EXPECT_EQ(text(r4c1), "r4c1");
    // Column 0 is the empty one just inserted and column 1 now holds the r0, r1 texts, so r4 goes,
    // while r4c1 moves from column 2 to column 0.
    ASSERT_TRUE(m.removeColumns(0, 2));
    EXPECT_FALSE(r4.isValid());
    EXPECT_EQ(r4c1.column(), 0);
    EXPECT_EQ(text(r4c1), "r4c1");
    // A child of a cell of a removed column goes with it.
    EXPECT_FALSE(child3.isValid());
}

// The registry is kept in index order, which compares rows and columns but spans all parents. A
// shift under one parent can therefore carry a record past records of another parent that did not
// move.
TEST(ChangeProtocol, RegistryStaysSortedWhenShiftsPassOtherParents)
{
    CkuvCommonItemModel m;
    fill(m, 6);
    for (int i = 0; i < 5; ++i)
        m.item(0)->appendRow(new CkuvCommonItem("c" + std::to_string(i)));
    CkuvPersistentModelIndex top(m.index(3, 0));
    CkuvPersistentModelIndex child(m.index(4, 0, m.index(0, 0)));
    // Row 3 moves to row 5, past the child's (4, 0) in the index order.
    ASSERT_TRUE(m.insertRows(1, 2));
    ASSERT_EQ(top.row(), 5);
    // Found again, not made twice.
    CkuvPersistentModelIndex again(m.index(5, 0));
    // A lookup in a list that is no longer in order could miss the record and make a second one
    // for the same cell. The same record and a count of 2 instead of 3 rule that out.
    EXPECT_EQ(again.record(), top.record());
    EXPECT_EQ(m.persistentIndexList().count(), 2);
    // Walks the neighbours: no index may be smaller than the one before it.
    CkuvModelIndexList list = m.persistentIndexList();
    for (int i = 1; i < list.count(); ++i)
        EXPECT_FALSE(list.at(i) < list.at(i - 1));
}

// A slot of the about-to-be signal drops one persistent index and makes another, so a list of
// records gathered before that signal would be out of date when the change ends.
TEST(ChangeProtocol, RecordsMadeOrDroppedWhileAChangeIsPending)
{
    CkuvCommonItemModel m;
    fill(m, 6);
    // Held by pointer so that the slot can release the record while the removal is pending.
    auto early = std::make_unique<CkuvPersistentModelIndex>(m.index(0, 0));
    CkuvPersistentModelIndex five(m.index(5, 0));
    std::unique_ptr<CkuvPersistentModelIndex> made;
    CkuvConnection::connection(&m, "rowsAboutToBeRemoved(const CkuvModelIndex&,int,int)", nullptr, [&](I, int, int) {
        early.reset();
        made = std::make_unique<CkuvPersistentModelIndex>(m.index(4, 0));
    });
    ASSERT_TRUE(m.removeRows(1, 2));
    EXPECT_EQ(five.row(), 3);
    EXPECT_EQ(text(five), "r5");
    ASSERT_TRUE(made);
    // Rows 1 and 2 go, so the record made inside the slot moves from 4 to 2, just as the older one
    // moves from 5 to 3. Both must be shifted once, whichever side of the signal they were made
    // on.
    EXPECT_EQ(made->row(), 2);
    EXPECT_EQ(text(*made), "r4");
    EXPECT_EQ(m.persistentIndexList().count(), 2);
}

TEST(ChangeProtocol, ResetInvalidatesButKeepsRecords)
{
    CkuvStringListModel m(CkuvStringList{CkuvString("a"), CkuvString("b")});
    SignalLog log(&m);
    CkuvPersistentModelIndex a(m.index(0)), b(m.index(1));
    m.setStringList(CkuvStringList{CkuvString("x")});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"modelAboutToBeReset", "modelReset"}));
    EXPECT_FALSE(a.isValid());
    EXPECT_FALSE(b.isValid());
    const CkuvModelIndexList list = m.persistentIndexList();
    // A reset blanks the records but keeps them listed for as long as a and b hold them. Releasing
    // the last holder is what takes a record out, as the sharing test shows.
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list.at(0).isValid());
    EXPECT_FALSE(list.at(1).isValid());
}

TEST(AbstractModel, DefaultsAndMatch)
{
    Table t;
    // Without a header of its own the model numbers its sections from 1, so section 4 reads 5. The
    // table has just two columns: the default does not check the section against them.
    EXPECT_EQ(t.headerData(4, KUV::Horizontal, 0).toInt(), 5);
    EXPECT_FALSE(t.headerData(4, KUV::Horizontal, 1).isValid());
    t.setItemData(t.index(0, 0), CkuvMap<int, CkuvVariant>{{0, CkuvVariant(1)}, {2, CkuvVariant(2)}});
    // setItemData goes through the roles in order and gives up at the first refusal: role 0 is
    // turned down, so role 2 is not tried. An empty map has nothing that can fail and counts as
    // success.
    EXPECT_EQ(t.calls, std::vector<int>{0});
    EXPECT_TRUE(t.setItemData(t.index(0, 0), CkuvMap<int, CkuvVariant>()));
    CkuvMap<int, CkuvVariant> roles = t.itemData(t.index(1, 1));
    // itemData keeps only roles with a valid value, and Table answers role 0 alone.
    ASSERT_EQ(roles.count(), 1);
    EXPECT_EQ(roles.value(0).toInt(), 11);

    List other;
    // Both models have a cell at row 0, column 0, but the index belongs to the other one, so it
    // gets no flags here.
    EXPECT_EQ(int(t.flags(other.index(0))), 0);
    EXPECT_EQ(int(t.flags(t.index(0, 0))), 33);
    EXPECT_EQ(int(t.flags(CkuvModelIndex())), 0);

    // The five texts take rows 0 to 4: x, Abc, y, abc, zabc. Each search below must tell the two
    // spellings and the longer text apart by its flags.
    CkuvCommonItemModel m;
    for (const char *s : {"x", "Abc", "y", "abc", "zabc"})
        m.appendRow(new CkuvCommonItem(s));
    auto rows = [](const CkuvModelIndexList &l) {
        std::vector<int> out;
        for (int i = 0; i < l.count(); ++i)
            out.push_back(l.at(i).row());
        return out;
    };
    // Wrap visits 3, 4, 0, 1, 2.
    EXPECT_EQ(rows(m.match(m.index(3, 0), 0, CkuvVariant("abc"), -1, KUV::MatchFlags(KUV::MatchFlag(1 | 32)))),
              (std::vector<int>{3, 4, 1}));
    // The whole text has to match and case does not count, so Abc and abc are found and zabc is
    // not.
    EXPECT_EQ(rows(m.match(m.index(0, 0), 0, CkuvVariant("aBC"), -1, KUV::MatchFlags(KUV::MatchFixedString))),
              (std::vector<int>{1, 3}));
    // No row is spelled aBC, and with these flags a text that differs in case is no match.
    EXPECT_EQ(rows(m.match(m.index(0, 0), 0, CkuvVariant("aBC"), -1, KUV::MatchFlags(KUV::MatchFlag(8 | 16)))),
              std::vector<int>{});
    // The pattern has to fit from the start of the text, which leaves zabc out although it
    // contains an a.
    EXPECT_EQ(rows(m.match(m.index(0, 0), 0, CkuvVariant("a*"), -1, KUV::MatchFlags(KUV::MatchWildcard))),
              (std::vector<int>{1, 3}));
    // Rows 1, 3 and 4 all end with the text; the limit of one hit stops the search at the first. A
    // limit of 0 finds nothing, while -1 in the other calls sets no limit.
    EXPECT_EQ(rows(m.match(m.index(0, 0), 0, CkuvVariant("abc"), 1, KUV::MatchFlags(KUV::MatchEndsWith))),
              (std::vector<int>{1}));
    EXPECT_TRUE(m.match(m.index(0, 0), 0, CkuvVariant("abc"), 0, KUV::MatchFlags()).isEmpty());
    EXPECT_TRUE(m.match(CkuvModelIndex(), 0, CkuvVariant("abc"), -1, KUV::MatchFlags()).isEmpty());
    m.item(0)->appendRow(new CkuvCommonItem("abc"));
    // With these flags the search goes below the rows as well: the new child under row 0 counts
    // beside rows 1 and 3, which makes three.
    EXPECT_EQ(m.match(m.index(0, 0), 0, CkuvVariant("abc"), -1, KUV::MatchFlags(KUV::MatchFlag(8 | 64))).count(), 3);
}

TEST(FlatModels, TableListEmpty)
{
    Table t;
    EXPECT_TRUE(t.index(2, 1).isValid());
    EXPECT_FALSE(t.index(3, 0).isValid());
    EXPECT_FALSE(t.index(0, 2).isValid());
    EXPECT_EQ(t.index(2, 1).internalId(), 0);
    EXPECT_TRUE(t.hasChildren());
    EXPECT_FALSE(t.hasChildren(t.index(0, 0)));
    List l;
    EXPECT_EQ(l.columnCount(), 1);
    EXPECT_EQ(l.columnCount(l.index(0)), 0);
    EXPECT_FALSE(l.index(0, 1).isValid());
    EXPECT_FALSE(l.hasChildren(l.index(0)));
    CkuvAbstractItemModel *e = CkuvAbstractItemModelPrivate::staticEmptyModel();
    // The empty model is one shared object, so a second call returns the same pointer. It has no
    // rows and no columns, not even for an index that belongs to another model.
    EXPECT_EQ(e, CkuvAbstractItemModelPrivate::staticEmptyModel());
    EXPECT_EQ(e->rowCount(), 0);
    EXPECT_EQ(e->columnCount(t.index(0, 0)), 0);
    EXPECT_STREQ(e->className().c_str(), "CkuvEmptyItemModel");
}

TEST(FlatModels, StringList)
{
    CkuvStringListModel m(CkuvStringList{CkuvString("a"), CkuvString("b")});
    SignalLog log(&m);
    EXPECT_EQ(m.data(m.index(1), 0).toStdString(), "b");
    EXPECT_FALSE(m.data(m.index(1), 6).isValid());
    // The list keeps one string for showing and editing, but it takes changes through role 2 only.
    // A write with role 0 is refused and says nothing.
    EXPECT_FALSE(m.setData(m.index(0), CkuvVariant("x"), 0));
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(m.setData(m.index(0), CkuvVariant("x"), 2));
    EXPECT_EQ(m.stringList().at(0).toStdString(), "x");
    EXPECT_EQ(log.take(), std::vector<std::string>{"dataChanged(0.0,0.0)"});
    EXPECT_EQ(int(m.flags(m.index(0))), 35);
    EXPECT_EQ(int(m.flags(CkuvModelIndex())), 2);

    ASSERT_TRUE(m.insertRows(1, 2));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rowsAboutToBeInserted(-,1,2)", "rowsInserted(-,1,2)"}));
    EXPECT_EQ(m.rowCount(), 4);
    // The list is now x, two empty strings and b: the old row 1 moved down by the two rows
    // inserted before it.
    EXPECT_EQ(m.stringList().at(3).toStdString(), "b");

    // Rows past the end are refused, not announced; so are empty counts and
    // indexes of rows the list does not have.
    EXPECT_FALSE(m.removeRows(1, 5));
    EXPECT_FALSE(m.removeRows(0, 0));
    EXPECT_FALSE(m.insertRows(-1, 1));
    EXPECT_FALSE(m.insertRows(0, 0));
    // Has six rows, so its last index names a row 5 that the list under test, with its four rows,
    // does not have.
    CkuvStringListModel longer(CkuvStringList{CkuvString("1"), CkuvString("2"), CkuvString("3"), CkuvString("4"),
                                              CkuvString("5"), CkuvString("6")});
    EXPECT_FALSE(m.setData(longer.index(5), CkuvVariant("y"), 2));
    EXPECT_FALSE(m.setData(CkuvModelIndex(), CkuvVariant("y"), 2));
    EXPECT_TRUE(log.take().empty());
    ASSERT_TRUE(m.removeRows(1, 3));
    EXPECT_EQ(m.rowCount(), 1);
}

TEST(CommonItem, ValuesFlagsAndTable)
{
    CkuvCommonItem item;
    // Roles 0 and 2 share one stored value: what is set through one is read through the other, and
    // an invalid value set through role 0 takes it away for both.
    item.setData(CkuvVariant(5), 2);
    EXPECT_EQ(item.data(0).toInt(), 5);
    item.setData(CkuvVariant(), 0);
    EXPECT_FALSE(item.data(0).isValid());
    EXPECT_EQ(item.flags(), 47);
    item.setEditable(false);
    // Editing is the flag worth 2, so 47 falls to 45 and the others stay.
    EXPECT_EQ(item.flags(), 45);
    item.setCheckable(true);
    EXPECT_EQ(item.data(KUV::CheckStateRole).toInt(), 0);
    EXPECT_TRUE(item.flags() & KUV::ItemIsUserCheckable);

    CkuvCommonItem parent(3, 1);
    // An item takes rows at a place past its end and grows to reach it: 3 rows, inserted at 5,
    // give 5 + 2 = 7. The model's insertRows refuses such a place.
    EXPECT_TRUE(parent.insertRows(5, 2));
    EXPECT_EQ(parent.rowCount(), 7);

    CkuvCommonItem table(3, 2);
    CkuvCommonItem *a = new CkuvCommonItem("a");
    CkuvCommonItem *b = new CkuvCommonItem("b");
    table.setChild(1, 0, a);
    table.setChild(1, 1, b);
    EXPECT_EQ(a->row(), 1);
    EXPECT_EQ(b->column(), 1);
    {
        kuvtest::StdoutCapture out;
        CkuvCommonItem other;
        // The item already sits in another table. The row is still inserted, but its cell stays
        // empty and a message is printed; taking the item in would give it two owners.
        other.insertRow(0, CkuvList<CkuvCommonItem *>{a});
        EXPECT_NE(out.text().find("CkuvCommonItem::insertRows: Ignoring duplicate insertion of item"),
                  std::string::npos);
        EXPECT_EQ(other.rowCount(), 1);
        EXPECT_EQ(other.child(0, 0), nullptr);
    }
    // takeRow passes the items to the caller: they have no parent any more and are deleted by hand
    // below. The table loses the row but keeps both columns.
    CkuvList<CkuvCommonItem *> row = table.takeRow(1);
    ASSERT_EQ(row.count(), 2);
    EXPECT_EQ(row.at(0), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 2);
    delete a;
    delete b;
    EXPECT_TRUE(table.takeRow(5).isEmpty());

    // An item deleted by hand leaves no dangling cell, model or not.
    CkuvCommonItem *c = new CkuvCommonItem("c");
    table.setChild(0, 1, c);
    // The item's destructor must clear its own cell in the parent, or the table would hold a dead
    // pointer and delete it a second time.
    delete c;
    EXPECT_EQ(table.child(0, 1), nullptr);
}

TEST(CommonItem, SortingOrderStabilityAndPersistentIndexes)
{
    // Two invalid values never sort before each other.
    CkuvCommonItem x, y;
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(y < x);

    CkuvCommonItemModel m;
    m.setColumnCount(2);
    m.setRowCount(4);
    m.setItem(0, 0, new CkuvCommonItem("3"));
    // Replaces the text with a number, so the sort compares numbers in all the filled cells of the
    // column.
    m.item(0, 0)->setData(CkuvVariant(3), 0);
    m.setItem(0, 1, new CkuvCommonItem("first"));
    m.setItem(2, 0, new CkuvCommonItem());
    m.item(2, 0)->setData(CkuvVariant(1), 0);
    m.setItem(3, 0, new CkuvCommonItem());
    m.item(3, 0)->setData(CkuvVariant(3), 0);
    m.setItem(3, 1, new CkuvCommonItem("second"));
    // The column 0 keys are 3, none, 1 and 3. The records sit mostly in column 1 to show that
    // whole rows move, and one marks a cell of the row that has no items at all.
    CkuvPersistentModelIndex first(m.index(0, 1)), second(m.index(3, 1)), one(m.index(2, 0));
    CkuvPersistentModelIndex emptyRow(m.index(1, 1));
    SignalLog log(&m);
    m.sort(0, KUV::AscendingOrder);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"layoutAboutToBeChanged", "layoutChanged"}));
    EXPECT_EQ(m.item(0, 0)->data(0).toInt(), 1);
    EXPECT_EQ(m.item(1, 1)->text(), "first"); // equal keys keep their order
    EXPECT_EQ(m.item(2, 1)->text(), "second");
    EXPECT_EQ(m.item(3, 0), nullptr); // empty cells last
    // The old rows now stand in the order 2, 0, 3, 1. Each record has to follow its row, including
    // the one for an empty cell, which has no item to be found by and can only be mapped by its
    // old row.
    EXPECT_EQ(one.row(), 0);
    EXPECT_EQ(first.row(), 1);
    EXPECT_EQ(second.row(), 2);
    EXPECT_EQ(emptyRow.row(), 3);

    // Descending order is no mere reversal: the two rows with key 3 still keep their order. They
    // take rows 0 and 1 and the key 1 takes row 2, which leaves row 3 for the empty cells again.
    m.sort(0, KUV::DescendingOrder);
    EXPECT_EQ(m.item(0, 1)->text(), "first");
    EXPECT_EQ(m.item(1, 1)->text(), "second");
    EXPECT_EQ(m.item(2, 0)->data(0).toInt(), 1);
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(second.row(), 1);
    EXPECT_EQ(one.row(), 2);

    // A swap of two rows moves each record once.
    CkuvCommonItemModel s;
    s.appendRow(new CkuvCommonItem("b"));
    s.appendRow(new CkuvCommonItem("a"));
    // The two records trade places. If they were moved one at a time by row number, the one just
    // moved to row 1 could be taken for the one that started there and be moved back.
    CkuvPersistentModelIndex pb(s.index(0, 0)), pa(s.index(1, 0));
    s.sort(0);
    EXPECT_EQ(text(pa), "a");
    EXPECT_EQ(text(pb), "b");
    EXPECT_EQ(pa.row(), 0);
    EXPECT_EQ(pb.row(), 1);

    s.setSortRole(6);
    s.item(0)->setData(CkuvVariant(2), 6);
    s.item(1)->setData(CkuvVariant(1), 6);
    s.sort(0);
    // The rows were a, b by text. Under role 6 a has 2 and b has 1, so b comes first, which shows
    // that the set role decides and not the text.
    EXPECT_EQ(s.item(0)->text(), "b");
}

TEST(CommonItemModel, CellsSignalsAndHeaders)
{
    CkuvCommonItemModel m(2, 3);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(int(m.flags(m.index(1, 2))), 47);
    EXPECT_EQ(int(m.flags(CkuvModelIndex())), 8);
    EXPECT_FALSE(m.data(m.index(1, 2)).isValid());
    // Asking for flags and data made no item for the empty cell; the setData below is what creates
    // it.
    EXPECT_EQ(m.item(1, 2), nullptr);
    SignalLog log(&m);
    ASSERT_TRUE(m.setData(m.index(1, 2), CkuvVariant("v"), 2));
    // The model's own slot, connected first, announces the item inside the
    // dataChanged emission, before the slots connected later.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"itemChanged(v)", "dataChanged(1.2,1.2)"}));
    // The same value again, through the other of the two roles that share it, is no change and
    // must not be announced.
    m.setData(m.index(1, 2), CkuvVariant("v"), 0);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(m.setData(CkuvModelIndex(), CkuvVariant("v"), 0));

    EXPECT_EQ(m.headerData(1, KUV::Horizontal, 0).toInt(), 2);
    m.setHorizontalHeaderLabels(CkuvStringList{CkuvString("a"), CkuvString("b")});
    EXPECT_EQ(m.headerData(1, KUV::Horizontal, 0).toStdString(), "b");
    // With three columns there is no section 3, and unlike the abstract model's default this model
    // then gives nothing instead of a number.
    EXPECT_FALSE(m.headerData(3, KUV::Horizontal, 0).isValid());
    log.take();
    m.setHorizontalHeaderItem(5, new CkuvCommonItem("h5"));
    EXPECT_EQ(m.columnCount(), 6);
    // A header item past the last column adds the missing columns 3 to 5 first, and the header
    // change follows once section 5 exists.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"columnsAboutToBeInserted(-,3,5)", "columnsInserted(-,3,5)",
                                                    "headerDataChanged(1,5,5)"}));
    EXPECT_TRUE(m.setHeaderData(0, KUV::Vertical, CkuvVariant("row0"), 0));
    EXPECT_EQ(log.take(), std::vector<std::string>{"headerDataChanged(2,0,0)"});
    // Setting header data does not make the model grow: there are two rows, so section 2 is
    // refused.
    EXPECT_FALSE(m.setHeaderData(2, KUV::Vertical, CkuvVariant("x"), 0));
    m.item(1, 2)->appendRow(new CkuvCommonItem("deep"));
    log.take();
    // Removes a row under an item. The vertical headers belong to the top level alone, so row 0
    // there keeps its text although the removed child was also in row 0.
    ASSERT_TRUE(m.removeRows(0, 1, m.index(1, 2)));
    EXPECT_EQ(m.headerData(0, KUV::Vertical, 0).toStdString(), "row0");
    // Now the top-level row goes and its header item with it. The row that moves up never had one,
    // so it shows the number 1.
    ASSERT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(m.verticalHeaderItem(0), nullptr);
    EXPECT_EQ(m.headerData(0, KUV::Vertical, 0).toInt(), 1);

    // Emptying a cell of a model names the cell.
    log.take();
    m.setItem(0, 2, nullptr);
    EXPECT_EQ(log.take(), std::vector<std::string>{"dataChanged(0.2,0.2)"});

    CkuvCommonItemModel f;
    for (const char *s : {"k", "x", "y", "k"})
        f.appendRow(new CkuvCommonItem(s));
    CkuvList<CkuvCommonItem *> found = f.findItems("k");
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.at(0)->row(), 0);
    EXPECT_EQ(found.at(1)->row(), 3);
    // Writes the property through the meta call: the first entry of the array points at the new
    // value, which has to live until the call returns.
    void *arg[] = {nullptr};
    int role = 9;
    arg[0] = &role;
    f.kuv_metacall(CkuvMetaProperty::WriteProperty, "sortRole", arg);
    EXPECT_EQ(f.sortRole(), 9);
}

TEST(CommonItemModel, LookupsByCellUnderTheRootAndUnderItems)
{
    CkuvCommonItemModel m(3, 2);
    // Has the same size as the model under test, so its indexes fit by row and column and can be
    // refused only for the model they belong to.
    CkuvCommonItemModel other(3, 2);
    m.setItem(1, 1, new CkuvCommonItem("b"));
    m.item(1, 1)->appendRow(new CkuvCommonItem("child"));
    struct Case {
        int row, column;
        bool valid;
    } const cases[] = {{0, 0, true},  {2, 1, true},  {-1, 0, false}, {0, -1, false},
                       {3, 0, false}, {0, 2, false}, {INT_MIN, 1, false}};
    for (const Case &c : cases) {
        const CkuvModelIndex i = m.index(c.row, c.column);
        EXPECT_EQ(i.isValid(), c.valid) << c.row << "," << c.column;
        // A lookup fills an empty cell, so this loop leaves items at (0, 0) and (2, 1). Cell (2,
        // 0) is not among the cases, because the check further down needs it still empty.
        EXPECT_EQ(m.itemFromIndex(i) != nullptr, c.valid) << c.row << "," << c.column;
    }
    EXPECT_EQ(m.itemFromIndex(m.index(1, 1))->text(), "b");
    EXPECT_EQ(m.itemFromIndex(other.index(1, 1)), nullptr);
    EXPECT_FALSE(m.index(0, 0, other.index(1, 1)).isValid());
    const CkuvModelIndex child = m.index(0, 0, m.index(1, 1));
    EXPECT_EQ(text(child), "child");
    EXPECT_EQ(m.itemFromIndex(child), m.item(1, 1)->child(0));
    // The top level has a cell (1, 0), but the table under the item has a single row: the bounds
    // must be those of the parent asked for.
    EXPECT_FALSE(m.index(1, 0, m.index(1, 1)).isValid());
    // An empty cell gets its item on the first lookup, and keeps it.
    EXPECT_EQ(m.item(2, 0), nullptr);
    CkuvCommonItem *made = m.itemFromIndex(m.index(2, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m.item(2, 0), made);
    EXPECT_EQ(made->model(), &m);
    EXPECT_EQ(m.itemFromIndex(m.index(2, 0)), made);
    // So does an empty cell under an item, in that item's table.
    m.item(1, 1)->setColumnCount(2);
    // Widening the item's table to two columns left (0, 1) without an item. The one made here must
    // join that table, with the item as its parent and the same model.
    CkuvCommonItem *under = m.itemFromIndex(m.index(0, 1, m.index(1, 1)));
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(m.item(1, 1)->child(0, 1), under);
    EXPECT_EQ(under->parent(), m.item(1, 1));
    EXPECT_EQ(under->model(), &m);
    // The root that clear() makes answers the lookups from then on.
    m.clear();
    EXPECT_FALSE(m.index(0, 0).isValid());
    fill(m, 2);
    EXPECT_EQ(text(m.index(1, 0)), "r1");
    EXPECT_EQ(m.itemFromIndex(m.index(1, 0))->text(), "r1");
    EXPECT_FALSE(m.index(2, 0).isValid());
}

TEST(CommonItemModel, RowHeadersFollowRowsInsertedBeforeAndAfterThem)
{
    CkuvCommonItemModel m;
    fill(m, 3);
    m.setVerticalHeaderItem(1, new CkuvCommonItem("h"));
    fill(m, 2); // rows 3 and 4, after every header
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.verticalHeaderItem(4), nullptr);
    EXPECT_EQ(m.headerData(4, KUV::Vertical, 0).toInt(), 5);
    // A row put in before the header moves it from 1 to 2, and row 1 must then be without one. The
    // rows appended earlier lay after it and moved nothing.
    m.insertRow(0, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("first")});
    EXPECT_EQ(m.verticalHeaderItem(1), nullptr);
    ASSERT_NE(m.verticalHeaderItem(2), nullptr);
    EXPECT_EQ(m.headerData(2, KUV::Vertical, 0).toStdString(), "h");
    // Sets a header on the last of six rows, well past the one at row 2. Removing row 2 then has
    // to drop that row's header and bring this one from 5 to 4.
    EXPECT_TRUE(m.setHeaderData(5, KUV::Vertical, CkuvVariant("last"), 0));
    EXPECT_EQ(m.headerData(5, KUV::Vertical, 0).toStdString(), "last");
    ASSERT_TRUE(m.removeRows(2, 1));
    EXPECT_EQ(m.headerData(2, KUV::Vertical, 0).toInt(), 3);
    EXPECT_EQ(m.headerData(4, KUV::Vertical, 0).toStdString(), "last");
}

// Rows inserted while nobody watches are not announced; a persistent index
// or a slot of either insertion signal, made at any time, brings the
// announcement back.
TEST(CommonItemModel, InsertionsAreAnnouncedToWhoeverWatchesThem)
{
    for (const char *signal : {"rowsAboutToBeInserted", "rowsInserted"}) {
        // A new model for each signal, so the insertions before the connection really have no slot
        // listening.
        CkuvCommonItemModel m;
        fill(m, 2);
        {
            // For this block the persistent index is the only watcher. It must be enough to bring
            // the full change back, or it would stay at row 1 while its item moves to row 2.
            CkuvPersistentModelIndex second(m.index(1, 0));
            m.insertRow(0, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("a")});
            EXPECT_EQ(second.row(), 2);
        }
        // Nobody watches this insertion. It brings the model to 2 + 1 + 1 = 4 rows, and the slot
        // connected next must be served from then on.
        fill(m, 1);
        std::vector<std::string> heard;
        CkuvConnection::connection(&m, std::string(signal) + "(const CkuvModelIndex&,int,int)", nullptr,
                                   [&](I p, int a, int b) {
                                       heard.push_back(name(p) + " " + std::to_string(a) + " " + std::to_string(b) +
                                                       " of " + std::to_string(m.rowCount()));
                                   });
        m.insertRow(1, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("b")});
        const bool before = std::string(signal) == "rowsAboutToBeInserted";
        // The first signal must come while the 4 old rows are there, the second when the new one
        // makes it 5.
        EXPECT_EQ(heard, std::vector<std::string>{before ? "- 1 1 of 4" : "- 1 1 of 5"}) << signal;
        EXPECT_EQ(m.item(1)->text(), "b");
        // The rows now read a, b, r0, r1, r0; the last is the one appended while nobody watched,
        // so it was stored although it was not announced.
        EXPECT_EQ(m.item(4)->text(), "r0");
    }
}

// An insertion nobody hears still sets and takes back the current sender of
// the model's receivers: inside a slot of another sender, a receiver of the
// model's other signals is left with none.
TEST(CommonItemModel, AnUnheardInsertionStillResetsTheReceiversSender)
{
    for (const bool rows : {true, false}) {
        CkuvCommonItemModel m;
        fill(m, 2);
        CkuvObject t, r;
        CkuvConnection::connection(&m, "dataChanged(const CkuvModelIndex&,const CkuvModelIndex&)", &r, [](I, I) {});
        // Starts as &t so that the check for null below fails if the slot does not run.
        CkuvObject *inSlot = nullptr, *after = &t;
        CkuvConnection::connection(&t, "go", &r, [&] {
            // The receiver is inside a slot of t at this point, so its sender is t. The insertion
            // below has no listener of its own on r; r is only connected to dataChanged.
            inSlot = r.sender();
            if (rows)
                m.insertRow(0, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("a")});
            else
                m.insertColumn(0, CkuvList<CkuvCommonItem *>{new CkuvCommonItem("a")});
            after = r.sender();
        });
        t.transmit<void>("go");
        EXPECT_EQ(inSlot, &t) << rows;
        EXPECT_EQ(after, nullptr) << rows;
        EXPECT_EQ(m.item(0)->text(), "a") << rows;
        EXPECT_EQ(r.sender(), nullptr) << rows;
    }
}

namespace {
// Records whether it still belonged to a model when it was deleted.
class WatchedItem : public CkuvCommonItem {
public:
    explicit WatchedItem(std::vector<bool> *inModel) : m_inModel(inModel) {}
    // Runs before the base class destructor, so it sees whether the item was still tied to a model
    // at the moment its deletion began. The vector is not owned and has to outlive the item.
    ~WatchedItem() override { m_inModel->push_back(model() != nullptr); }

private:
    std::vector<bool> *m_inModel;
};
} // namespace

TEST(CommonItemModel, ItemsLeaveTheModelBeforeTheyAreDeletedWithIt)
{
    for (const bool byClear : {false, true}) {
        // Declared before the model: the items write to it while they are destroyed, so it has to
        // be the last to go.
        std::vector<bool> inModel;
        auto m = std::make_unique<CkuvCommonItemModel>();
        CkuvPersistentModelIndex keep;
        {
            m->appendRow(new WatchedItem(&inModel));
            m->item(0)->appendRow(new WatchedItem(&inModel));
            m->item(0)->child(0)->appendRow(new WatchedItem(&inModel));
            // Points at the innermost of three nested items, so the record can only be cleared if
            // the whole tree is dealt with and not just the top level.
            keep = m->index(0, 0, m->index(0, 0, m->index(0, 0)));
            SignalLog log(m.get());
            if (byClear)
                m->clear();
            else
                m.reset();
            // clear() is a reset and is announced as one; destroying the model sends none of the
            // logged signals.
            EXPECT_EQ(log.take(), byClear ? (std::vector<std::string>{"modelAboutToBeReset", "modelReset"})
                                          : std::vector<std::string>{})
                << byClear;
        }
        // One entry for each of the three items: each was deleted exactly once, and by then none
        // of them, at any depth, still named a model.
        EXPECT_EQ(inModel, (std::vector<bool>{false, false, false})) << byClear;
        EXPECT_FALSE(keep.isValid()) << byClear;
    }
}

// The first reset signal comes while the data is still there, as with every
// other reset; the second once it is gone.
TEST(CommonItemModel, ClearAnnouncesWhileTheDataIsThere)
{
    CkuvCommonItemModel m;
    fill(m, 3);
    m.item(1)->appendRow(new CkuvCommonItem("child"));
    CkuvPersistentModelIndex p(m.index(1, 0)), child(m.index(0, 0, m.index(1, 0)));
    std::string during, childDuring;
    // -1 is no possible row count, so a slot that was not called is noticed.
    int rowsDuring = -1, rowsAfter = -1;
    // Reads through the persistent indexes on both levels, which works only if neither the items
    // nor the records have been touched when the first signal is sent.
    CkuvConnection::connection(&m, "modelAboutToBeReset()", nullptr, [&]() {
        during = text(p);
        childDuring = text(child);
        rowsDuring = m.rowCount();
    });
    CkuvConnection::connection(&m, "modelReset()", nullptr, [&]() { rowsAfter = m.rowCount(); });
    SignalLog log(&m);
    m.clear();
    EXPECT_EQ(during, "r1");
    EXPECT_EQ(childDuring, "child");
    EXPECT_EQ(rowsDuring, 3);
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"modelAboutToBeReset", "modelReset"}));
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(p.isValid());
    EXPECT_FALSE(child.isValid());
}

TEST(CommonItemModel, ItemsLeavingTheModelLeaveNoDanglingIndexes)
{
    CkuvCommonItemModel m;
    fill(m, 3);
    m.item(0)->appendRow(new CkuvCommonItem("under0"));
    m.item(1)->appendRow(new CkuvCommonItem("under1"));
    m.item(2)->appendRow(new CkuvCommonItem("under2"));
    CkuvPersistentModelIndex u0(m.index(0, 0, m.index(0, 0)));
    CkuvPersistentModelIndex u1(m.index(0, 0, m.index(1, 0)));
    CkuvPersistentModelIndex u2(m.index(0, 0, m.index(2, 0)));
    CkuvPersistentModelIndex r2(m.index(2, 0));

    // The item leaves with everything below it, so the index of its child must go. The cell itself
    // stays, empty, and the model keeps its three rows.
    delete m.takeItem(0, 0);
    EXPECT_FALSE(u0.isValid());
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);

    // Deletes the item while it is still in the model, without taking it out first. Its destructor
    // has to reach the model, so that the child's record is dropped as well.
    delete m.item(1, 0);
    EXPECT_FALSE(u1.isValid());

    // Here the row itself goes too, so both the child's index and the row's own become invalid.
    // The caller owns the items and deletes them.
    CkuvList<CkuvCommonItem *> taken = m.takeRow(2);
    EXPECT_FALSE(u2.isValid());
    EXPECT_FALSE(r2.isValid());
    for (int i = 0; i < taken.count(); ++i)
        delete taken.at(i);
    EXPECT_EQ(m.rowCount(), 2);
}

TEST(CommonItemModel, PrototypeColumnsItemDataAndHeaderItems)
{
    CkuvCommonItemModel m(2, 2);
    CkuvCommonItem *proto = new CkuvCommonItem;
    proto->setData(CkuvVariant(7), KUV::UserRole);
    m.setItemPrototype(proto);
    // Items made on demand are clones of the prototype.
    ASSERT_TRUE(m.setData(m.index(1, 1), CkuvVariant("v"), 0));
    // The cell was empty and nothing here set this role on it; the 7 can only have come with the
    // clone of the prototype.
    EXPECT_EQ(m.data(m.index(1, 1), KUV::UserRole).toInt(), 7);
    EXPECT_TRUE(m.setItemData(m.index(0, 0), CkuvMap<int, CkuvVariant>{{2, CkuvVariant("e")}, {6, CkuvVariant()}}));
    const CkuvMap<int, CkuvVariant> roles = m.itemData(m.index(0, 0));
    // The map replaces all the item had: the clone's 7 under UserRole is gone, and the invalid
    // value for role 6 is not stored, which leaves one entry. It was set through role 2 and is
    // listed under role 0.
    ASSERT_EQ(roles.count(), 1);
    EXPECT_EQ(roles.value(0).toStdString(), "e");

    m.setHorizontalHeaderLabels(CkuvStringList{CkuvString("h0"), CkuvString("h1")});
    CkuvPersistentModelIndex v(m.index(1, 1));
    CkuvList<CkuvCommonItem *> column = m.takeColumn(1);
    ASSERT_EQ(column.count(), 2);
    EXPECT_EQ(column.at(1)->text(), "v");
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(m.columnCount(), 1);
    // The header item of the removed column went with it.
    EXPECT_EQ(m.horizontalHeaderItem(1), nullptr);
    // The taken items go back in at the front. The header h0 moves on to section 1 with its
    // column.
    m.insertColumn(0, column);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.item(1, 0)->text(), "v");
    EXPECT_EQ(m.headerData(1, KUV::Horizontal, 0).toStdString(), "h0");

    // Passes the header item to the caller: it belongs to no model any more, its section falls
    // back to the number 2, and the test deletes it at the end.
    CkuvCommonItem *header = m.takeHorizontalHeaderItem(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->model(), nullptr);
    EXPECT_EQ(m.headerData(1, KUV::Horizontal, 0).toInt(), 2);
    {
        kuvtest::StdoutCapture out;
        // This item already fills a cell. Used as a header as well, it would have two owners, so
        // the call prints a message and leaves the header empty.
        m.setVerticalHeaderItem(0, m.item(1, 0));
        EXPECT_NE(out.text().find("CkuvCommonItem::setVerticalHeaderItem: Ignoring duplicate insertion of item"),
                  std::string::npos);
    }
    EXPECT_EQ(m.verticalHeaderItem(0), nullptr);
    delete header;
}

// Items of a derived class (another size), value lists of every length,
// and items made on another thread than the one that deletes them all live
// beside plain items.
class TaggedItem : public CkuvCommonItem {
public:
    explicit TaggedItem(const std::string &tag) : m_tag(tag) {}
    CkuvCommonItem *clone() const override
    {
        // The copy gets its tag from the constructor, with a mark added for each cloning. The
        // assignment after it goes through the base class, so it copies the item's values and
        // leaves the tag alone.
        TaggedItem *t = new TaggedItem(m_tag + "'");
        *static_cast<CkuvCommonItem *>(t) = *this;
        return t;
    }
    int type() const override { return 1001; }
    std::string tag() const { return m_tag; }

private:
    std::string m_tag;
    [[maybe_unused]] double m_more[4] = {}; // a larger item than the base's
};

TEST(CommonItemModel, DerivedItemsValueListsAndItemsFromAnotherThread)
{
    CkuvCommonItemModel m;
    m.setColumnCount(3);
    m.setItemPrototype(new TaggedItem("p"));
    std::vector<CkuvCommonItem *> made;
    // The thread is joined in the same statement, so the vector needs no lock: the main thread
    // touches it only when the worker is done.
    std::thread([&made] {
        for (int r = 0; r < 40; ++r)
            made.push_back(new CkuvCommonItem("t" + std::to_string(r)));
    }).join();
    for (int r = 0; r < 40; ++r) {
        // Row r gets r % 6 + 1 values, the first under role 0 and the others from UserRole + 1 on,
        // each worth r * 10 + role. Row 5 has all six, worth 50 to 55.
        CkuvCommonItem *plain = new CkuvCommonItem;
        // 1 to 6 values: lists grow past their first sizes.
        for (int role = 0; role <= r % 6; ++role)
            plain->setData(CkuvVariant(r * 10 + role), role == 0 ? 0 : KUV::UserRole + role);
        m.appendRow(CkuvList<CkuvCommonItem *>{plain, new TaggedItem("x" + std::to_string(r)), made[size_t(r)]});
    }
    // An empty cell filled on demand is a clone of the derived prototype.
    m.setItem(40, 0, nullptr);
    // Setting an empty cell in row 40 made the model one row longer, so this cell exists but has
    // no item yet.
    CkuvCommonItem *filled = m.itemFromIndex(m.index(40, 1));
    ASSERT_NE(filled, nullptr);
    // The type is checked before the cast below, which is valid only for a TaggedItem. The tag p'
    // shows that the prototype was cloned once and not handed out itself.
    EXPECT_EQ(filled->type(), 1001);
    EXPECT_EQ(static_cast<TaggedItem *>(filled)->tag(), "p'");
    for (int r = 0; r < 40; ++r) {
        const CkuvCommonItem *plain = m.item(r, 0);
        for (int role = 0; role <= r % 6; ++role)
            EXPECT_EQ(plain->data(role == 0 ? 0 : KUV::UserRole + role).toInt(), r * 10 + role) << r << " " << role;
        EXPECT_FALSE(plain->data(KUV::UserRole + 6).isValid());
        EXPECT_EQ(static_cast<TaggedItem *>(m.item(r, 1))->tag(), "x" + std::to_string(r));
        EXPECT_EQ(m.item(r, 2)->text(), "t" + std::to_string(r));
    }
    // Values taken away again shrink nothing that is read afterwards.
    CkuvCommonItem *five = m.item(5, 0);
    for (int role = 5; role >= 1; --role)
        five->setData(CkuvVariant(), KUV::UserRole + role);
    EXPECT_EQ(five->data(0).toInt(), 50);
    EXPECT_FALSE(five->data(KUV::UserRole + 1).isValid());
    EXPECT_TRUE(m.removeRows(0, 20));
    // Rows 0 to 19 went, so row 0 is the former row 20. The copy below comes from row 1, the
    // former row 21, whose first value is 210.
    EXPECT_EQ(static_cast<TaggedItem *>(m.item(0, 1))->tag(), "x20");
    delete m.takeItem(0, 1);
    std::unique_ptr<CkuvCommonItem> copy(m.item(1, 0)->clone());
    EXPECT_EQ(copy->data(0).toInt(), 210);
}


// The value list against a plain list of (role, value) in the order the
// roles were first set: random sets, removals, whole-map sets and copies
// on items of the plain class, of a derived class of the same size, and
// items built while another item's constructor arguments are worked out
// (their private part then lives in a block of its own).
class SameSizeItem : public CkuvCommonItem {
public:
    int type() const override { return 1002; }
};

TEST(CommonItem, ValueListsMatchAPlainListUnderRandomEdits)
{
    static_assert(sizeof(SameSizeItem) == sizeof(CkuvCommonItem), "takes the plain item's blocks");
    typedef std::vector<std::pair<int, CkuvVariant>> Plain;
    // The fixed seed makes every run go through the same edits, so a step number in a failure
    // message can be reached again.
    std::mt19937 gen(63);
    auto pick = [&gen](int n) { return int(gen() % unsigned(n)); };
    const int roles[] = {0, 1, 2, KUV::EditRole, KUV::UserRole + 1, KUV::UserRole + 2, KUV::UserRole + 3};
    auto randomValue = [&]() {
        switch (pick(4)) {
        case 0:
            return CkuvVariant();
        case 1:
            return CkuvVariant(pick(1000));
        case 2:
            return CkuvVariant(std::string(size_t(pick(40)), char('a' + pick(26))));
        default:
            return CkuvVariant(CkuvString::fromLatin1(("t" + std::to_string(pick(9))).c_str()));
        }
    };
    // An item keeps one value for EditRole and DisplayRole, so the plain list files both under
    // DisplayRole.
    auto stored = [](int role) { return role == KUV::EditRole ? int(KUV::DisplayRole) : role; };
    // The rules a single setData has to follow: a valid value replaces the old one in its place,
    // and an invalid one removes the entry and closes the gap. At most one entry per role can come
    // of this.
    auto set = [&](Plain *plain, int role, const CkuvVariant &value) {
        role = stored(role);
        for (size_t i = 0; i < plain->size(); ++i) {
            if ((*plain)[i].first != role)
                continue;
            if (value.isValid())
                (*plain)[i].second = value;
            else
                plain->erase(plain->begin() + long(i));
            return;
        }
        // An invalid value for a role the item lacks is kept as a value.
        plain->emplace_back(role, value);
    };
    // Reads every role through data(). A role that is missing and one stored with an invalid value
    // look the same there; the count of itemData in the loop below tells them apart.
    auto same = [&](const CkuvCommonItem *item, const Plain &plain, int step) {
        std::map<int, CkuvVariant> expected(plain.begin(), plain.end());
        for (int role : roles) {
            const CkuvVariant got = item->data(role);
            auto at = expected.find(stored(role));
            if (at == expected.end() || !at->second.isValid()) {
                EXPECT_FALSE(got.isValid()) << step << " role " << role;
            } else {
                EXPECT_EQ(got.type(), at->second.type()) << step << " role " << role;
                EXPECT_TRUE(got == at->second) << step << " role " << role;
            }
        }
    };

    CkuvCommonItemModel model;
    model.setColumnCount(1);
    // The inner item is gone at the end of this statement, so the text read afterwards shows that
    // the copy holds values of its own.
    std::unique_ptr<CkuvCommonItem> outside(new CkuvCommonItem(*std::unique_ptr<CkuvCommonItem>(new CkuvCommonItem("inner"))));
    EXPECT_EQ(outside->text(), "inner");
    std::vector<CkuvCommonItem *> items;
    std::vector<Plain> plains;
    for (int i = 0; i < 12; ++i) {
        CkuvCommonItem *item;
        // The twelve items take turns through three kinds, four of each: a derived one without
        // values, a copy of a temporary item, and one made from a text. The plain lists start to
        // match, empty for the first kind.
        if (i % 3 == 0)
            item = new SameSizeItem;
        else if (i % 3 == 1)
            item = new CkuvCommonItem(*std::unique_ptr<CkuvCommonItem>(new CkuvCommonItem("n" + std::to_string(i))));
        else
            item = new CkuvCommonItem("t" + std::to_string(i));
        items.push_back(item);
        plains.push_back({});
        if (i % 3 != 0)
            plains.back().emplace_back(int(KUV::DisplayRole), CkuvVariant((i % 3 == 1 ? "n" : "t") + std::to_string(i)));
        model.appendRow(item);
    }
    EXPECT_EQ(items[0]->type(), 1002);
    for (int step = 0; step < 4000; ++step) {
        const size_t k = size_t(pick(int(items.size())));
        CkuvCommonItem *item = items[k];
        // One step in eight sets a whole map, one copies another item, and the other six set a
        // single role.
        switch (pick(8)) {
        case 0: {
            // Every role at once, as a view's editor hands them back.
            std::map<int, CkuvVariant> roleMap;
            CkuvMap<int, CkuvVariant> map;
            // Zero to three entries. An empty map has to leave the item without values, since the
            // plain list is then replaced by an empty one. If a role is drawn twice, the later
            // value wins in both maps.
            for (int n = pick(4); n > 0; --n) {
                const int role = roles[pick(7)];
                const CkuvVariant v = randomValue();
                roleMap[role] = v;
                map.insert(role, v);
            }
            model.setItemData(item->index(), map);
            Plain next;
            // The map is walked in role order and invalid values are left out, unlike with a
            // single setData, where an invalid value for a missing role is kept.
            for (const auto &rv : roleMap)
                if (rv.second.isValid())
                    set(&next, rv.first, rv.second);
            plains[k] = next;
            break;
        }
        case 1: {
            // The source can be the item itself, so assigning an item to itself is covered and has
            // to change nothing.
            const size_t from = size_t(pick(int(items.size())));
            *item = *items[from];
            plains[k] = plains[from];
            break;
        }
        default: {
            const int role = roles[pick(7)];
            const CkuvVariant v = randomValue();
            item->setData(v, role);
            set(&plains[k], role, v);
            break;
        }
        }
        same(item, plains[k], step);
        const CkuvMap<int, CkuvVariant> all = model.itemData(item->index());
        // The count includes entries kept with an invalid value, which data() alone cannot show.
        EXPECT_EQ(all.size(), int(plains[k].size())) << step;
        if (step % 500 == 0) {
            std::unique_ptr<CkuvCommonItem> copy(item->clone());
            same(copy.get(), plains[k], step);
        }
    }
    // Each step checks only the item it changed. This last pass over all of them finds an edit
    // that spilled into another item; -1 in a message stands for it.
    for (size_t k = 0; k < items.size(); ++k)
        same(items[k], plains[k], -1);
}

// Rows and columns put in, taken out and moved at random places of tables
// that grow to thousands of cells (the model's top level and an item's
// table), against a plain table of texts ("" for an empty cell).
TEST(CommonItem, TablesMatchAPlainTableUnderRandomRowAndColumnEdits)
{
    typedef std::vector<std::vector<std::string>> Plain;
    std::mt19937 gen(64);
    // Gives 0 when there is nothing to choose from, so it can be called for an empty range without
    // a division by zero.
    auto pick = [&gen](int n) { return n > 0 ? int(gen() % unsigned(n)) : 0; };
    int made = 0;
    // No text is handed out twice, so a cell that ends up in the wrong place cannot pass for the
    // right one.
    auto newText = [&made]() { return "c" + std::to_string(made++); };
    // Compares the size, every cell and each item's own idea of its row and column. The ASSERT
    // macros leave only this lambda when they fail; the test itself goes on with the next step.
    auto same = [](const CkuvCommonItem *table, const Plain &plain, int columns, const char *what, int step) {
        ASSERT_EQ(table->rowCount(), int(plain.size())) << what << " step " << step;
        ASSERT_EQ(table->columnCount(), columns) << what << " step " << step;
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < columns; ++c) {
                const CkuvCommonItem *cell = table->child(r, c);
                ASSERT_EQ(cell ? cell->text() : std::string(), plain[size_t(r)][size_t(c)])
                    << what << " step " << step << " cell " << r << "," << c;
                if (cell) {
                    ASSERT_EQ(cell->row(), r);
                    ASSERT_EQ(cell->column(), c);
                }
            }
        }
    };

    CkuvCommonItemModel model;
    model.setColumnCount(2);
    model.appendRow(new CkuvCommonItem("holder"));
    struct Side {
        CkuvCommonItem *table;
        Plain plain;
        int columns;
        const char *what;
    };
    // The second table belongs to the item in the first row of the first table. That item must
    // therefore not be removed, moved or replaced, which is why the edits of the top level start
    // at row 1.
    Side sides[2] = {{model.invisibleRootItem(), Plain{{"holder", ""}}, 2, "top level"},
                     {model.item(0, 0), Plain{}, 0, "item"}};
    for (int step = 0; step < 3000; ++step) {
        Side &s = sides[pick(2)];
        const int rows = int(s.plain.size());
        // The top level keeps its first row, the item holding the other table.
        const int first = s.table == model.invisibleRootItem() ? 1 : 0;
        switch (pick(9)) {
        case 0:
        case 1:
        case 2: { // rows of texts, at the end more often than not
            // Two times out of three the rows go to the end; otherwise to any place from the first
            // free row up to and including the end.
            const int at = pick(3) ? rows : first + pick(rows - first + 1);
            const int n = 1 + pick(3);
            for (int k = 0; k < n; ++k) {
                CkuvList<CkuvCommonItem *> items;
                std::vector<std::string> row(size_t(s.columns));
                for (int c = 0; c < s.columns; ++c) {
                    if (pick(4) == 0) {
                        items.append(nullptr);
                        continue;
                    }
                    row[size_t(c)] = newText();
                    items.append(new CkuvCommonItem(row[size_t(c)]));
                }
                // The item's table starts without columns. A list of one item gives it its first
                // column, so the rows already in the plain table, inserted empty, must become one
                // cell wide too.
                if (s.columns == 0) {
                    s.columns = 1;
                    for (std::vector<std::string> &other : s.plain)
                        other.resize(1);
                    row.assign(1, newText());
                    items.append(new CkuvCommonItem(row[0]));
                }
                s.table->insertRow(at + k, items);
                s.plain.insert(s.plain.begin() + at + k, row);
            }
            break;
        }
        case 3: { // empty rows
            const int at = first + pick(rows - first + 1);
            // Up to 20 rows at once against at most 4 removed, which is what makes the tables grow
            // over the run.
            const int n = 1 + pick(20);
            s.table->insertRows(at, n);
            s.plain.insert(s.plain.begin() + at, size_t(n), std::vector<std::string>(size_t(s.columns)));
            break;
        }
        case 4: { // rows removed
            if (rows - first < 1)
                break;
            const int at = first + pick(rows - first);
            // Keeps the range inside the table: with 10 rows and at = 8 it removes one or two.
            const int n = 1 + pick(std::min(rows - at, 4));
            ASSERT_TRUE(s.table->removeRows(at, n));
            s.plain.erase(s.plain.begin() + at, s.plain.begin() + at + n);
            break;
        }
        case 5: { // a row moved
            if (rows - first < 2)
                break;
            const int from = first + pick(rows - first);
            CkuvList<CkuvCommonItem *> items = s.table->takeRow(from);
            const std::vector<std::string> row = s.plain[size_t(from)];
            s.plain.erase(s.plain.begin() + from);
            // rows is still the count before the row was taken, which is exactly the number of
            // places now open: with 5 rows and first = 1, four rows are left and the target is 1
            // to 4, where 4 appends.
            const int to = first + pick(rows - first);
            s.table->insertRow(to, items);
            s.plain.insert(s.plain.begin() + to, row);
            break;
        }
        case 6: { // a column put in or taken out (the item's table only)
            if (s.table == model.invisibleRootItem())
                break;
            // Below three columns one is put in, from there on it is an even chance, so a removal
            // leaves at least two and the table does not fall back to none.
            if (s.columns < 3 || pick(2)) {
                const int at = pick(s.columns + 1);
                s.table->insertColumns(at, 1);
                for (std::vector<std::string> &row : s.plain)
                    row.insert(row.begin() + at, std::string());
                ++s.columns;
            } else {
                const int at = pick(s.columns);
                ASSERT_TRUE(s.table->removeColumns(at, 1));
                for (std::vector<std::string> &row : s.plain)
                    row.erase(row.begin() + at);
                --s.columns;
            }
            break;
        }
        default: { // a cell set
            if (rows - first < 1 || s.columns < 1)
                break;
            const int r = first + pick(rows - first), c = pick(s.columns);
            // One time in five the cell is emptied: the empty text stands for a null item in
            // setChild and for an empty cell in the plain table.
            const std::string text = pick(5) ? newText() : std::string();
            s.table->setChild(r, c, text.empty() ? nullptr : new CkuvCommonItem(text));
            s.plain[size_t(r)][size_t(c)] = text;
            break;
        }
        }
        // A check reads the whole table, so it runs every 50 steps and after each of the last
        // nine.
        if (step % 50 == 0 || step > 2990)
            same(s.table, s.plain, s.columns, s.what, step);
    }
    // Makes sure the run really reached a large table, since the comparison would also pass on
    // small ones.
    EXPECT_GT(model.rowCount(), 1000);
    // The checks in the loop look only at the table just edited, so both are compared once more in
    // full; -1 marks this pass in a message.
    same(sides[0].table, sides[0].plain, sides[0].columns, sides[0].what, -1);
    same(sides[1].table, sides[1].plain, sides[1].columns, sides[1].what, -1);
}

} // namespace
