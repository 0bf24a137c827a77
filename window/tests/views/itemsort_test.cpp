// Sorting common items: the comparison is a strict weak ordering over every
// value; in both orders the rows whose item holds no value for the sort role
// follow the valued rows, and the rows whose cell is empty come last, both
// in their old order; checked against a plain stable sort of random tables
// with child tables and persistent indexes.

#include "kernel/tests/kuvtestsupport.h"
#include "window/views/kuvcommonitemmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Row tags live in a role that sorting never reads.
const int TagRole = KUV::UserRole + 7;

CkuvCommonItem *valued(const CkuvVariant &v)
{
    CkuvCommonItem *item = new CkuvCommonItem;
    item->setData(v, KUV::DisplayRole);
    return item;
}

// An item that exists but holds nothing for the sort role.
CkuvCommonItem *valueless()
{
    CkuvCommonItem *item = new CkuvCommonItem;
    item->setData(CkuvVariant(1), KUV::UserRole + 3);
    return item;
}

// The sort column's cells as text, "-" for an empty cell, "?" for a valueless item.
std::vector<std::string> column(const CkuvCommonItemModel &m, int c = 0)
{
    std::vector<std::string> out;
    for (int r = 0; r < m.rowCount(); ++r) {
        const CkuvCommonItem *item = m.item(r, c);
        out.push_back(!item ? "-" : item->data(KUV::DisplayRole).isValid() ? item->data(KUV::DisplayRole).toStdString()
                                                                            : "?");
    }
    return out;
}

} // namespace

TEST(CommonItemSort, ValuelessItemsFollowTheValuedOnesBeforeTheEmptyCells)
{
    struct Case {
        std::vector<const char *> cells; // "-" empty, "?" valueless, else an int or a text
        bool numbers;
        std::vector<std::string> ascending, descending;
    };
    const Case cases[] = {
        {{"5", "?", "3"}, true, {"3", "5", "?"}, {"5", "3", "?"}},
        {{"b", "?", "a"}, false, {"a", "b", "?"}, {"b", "a", "?"}},
        {{"?", "2", "-", "9", "?", "2", "1"}, true, {"1", "2", "2", "9", "?", "?", "-"}, {"9", "2", "2", "1", "?", "?", "-"}},
        {{"-", "?", "-", "?"}, true, {"?", "?", "-", "-"}, {"?", "?", "-", "-"}},
    };
    for (const Case &k : cases) {
        for (const KUV::SortOrder order : {KUV::AscendingOrder, KUV::DescendingOrder}) {
            CkuvCommonItemModel m(int(k.cells.size()), 1);
            for (size_t r = 0; r < k.cells.size(); ++r) {
                const std::string cell = k.cells[r];
                if (cell == "?")
                    m.setItem(int(r), 0, valueless());
                else if (cell != "-")
                    m.setItem(int(r), 0, valued(k.numbers ? CkuvVariant(std::stoi(cell)) : CkuvVariant(cell)));
            }
            m.sort(0, order);
            EXPECT_EQ(column(m), order == KUV::AscendingOrder ? k.ascending : k.descending) << k.cells.size();
        }
    }
}

TEST(CommonItemSort, TheComparisonIsAStrictWeakOrdering)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<CkuvCommonItem *> items = {
        valued(CkuvVariant(3)),
        valued(CkuvVariant(-2)),
        valued(CkuvVariant(3.0)),
        valued(CkuvVariant(2.5)),
        valued(CkuvVariant(-2.5)),
        valued(CkuvVariant(nan)),
        valued(CkuvVariant(inf)),
        valued(CkuvVariant(-inf)),
        valued(CkuvVariant(2u)),
        valued(CkuvVariant(9007199254740993LL)),
        valued(CkuvVariant(9007199254740992.0)),
        valued(CkuvVariant(18446744073709551615ULL)),
        valued(CkuvVariant(1.8446744073709552e19)),
        valued(CkuvVariant(CkuvChar('A'))),
        valued(CkuvVariant(65)),
        valued(CkuvVariant("10")),
        valued(CkuvVariant("9")),
        valued(CkuvVariant(std::string("abc"))),
        valued(CkuvVariant(true)),
        valueless(),
        new CkuvCommonItem,
    };
    const size_t n = items.size();
    auto less = [&](size_t a, size_t b) { return *items[a] < *items[b]; };
    auto equivalent = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
    for (size_t a = 0; a < n; ++a) {
        EXPECT_FALSE(less(a, a)) << a;
        for (size_t b = 0; b < n; ++b) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
            for (size_t c = 0; c < n; ++c) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c)) << a << " " << b << " " << c;
                }
            }
        }
    }
    // Numbers by value whatever their types, NaN after every other number,
    // then other values as text, then items without a value.
    EXPECT_TRUE(less(4, 1));                       // -2.5 < -2
    EXPECT_TRUE(equivalent(0, 2));                 // 3 and 3.0
    EXPECT_TRUE(less(10, 9));                      // 2^53 < 2^53 + 1
    EXPECT_TRUE(less(11, 12));                     // 2^64 - 1 < 2^64
    EXPECT_TRUE(equivalent(13, 14));               // 'A' and 65
    EXPECT_TRUE(less(6, 5));                       // inf before NaN
    EXPECT_TRUE(less(5, 15));                      // NaN before any text
    EXPECT_TRUE(less(15, 16));                     // "10" < "9"
    EXPECT_TRUE(less(18, 19));                     // a value before none
    EXPECT_TRUE(equivalent(19, 20));
    for (CkuvCommonItem *item : items)
        delete item;
}

TEST(CommonItemSort, RandomTablesAgreeWithAPlainStableSort)
{
    // Each table: a sort column of one value kind with empty cells and
    // valueless items, a tag column, and some tag items with a child table
    // of the same kind. The expected order: the valued rows stable-sorted by
    // value, then the valueless rows, then the empty ones, in their old order.
    std::mt19937 random(64);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    enum Kind { Ints, Doubles, Texts };
    struct Row {
        int tag;
        int state; // 0 valued, 1 valueless, 2 empty
        long long i;
        double d;
        std::string t;
    };
    auto makeRows = [&](int count) {
        std::vector<Row> rows;
        for (int r = 0; r < count; ++r) {
            Row row{r, pick(5) == 0 ? 1 : pick(6) == 0 ? 2 : 0, pick(7) - 3, double(pick(9)) / 4 - 1, ""};
            for (int c = pick(3); c > 0; --c)
                row.t += char('a' + pick(3));
            rows.push_back(row);
        }
        return rows;
    };
    auto valueOf = [](Kind kind, const Row &row) {
        return kind == Ints ? CkuvVariant(int(row.i)) : kind == Doubles ? CkuvVariant(row.d) : CkuvVariant(row.t);
    };
    auto expected = [](Kind kind, std::vector<Row> rows, KUV::SortOrder order) {
        std::vector<Row> valuedRows, rest;
        for (const Row &r : rows)
            (r.state == 0 ? valuedRows : rest).push_back(r);
        std::stable_sort(rest.begin(), rest.end(), [](const Row &a, const Row &b) { return a.state < b.state; });
        auto less = [kind](const Row &a, const Row &b) {
            return kind == Ints ? a.i < b.i : kind == Doubles ? a.d < b.d : a.t < b.t;
        };
        if (order == KUV::AscendingOrder)
            std::stable_sort(valuedRows.begin(), valuedRows.end(), less);
        else
            std::stable_sort(valuedRows.begin(), valuedRows.end(), [&](const Row &a, const Row &b) { return less(b, a); });
        std::vector<int> tags;
        for (const Row &r : valuedRows)
            tags.push_back(r.tag);
        for (const Row &r : rest)
            tags.push_back(r.tag);
        return tags;
    };
    auto fill = [&](Kind kind, const std::vector<Row> &rows, auto setCell) {
        for (const Row &r : rows) {
            CkuvCommonItem *tag = new CkuvCommonItem;
            tag->setData(CkuvVariant(r.tag), TagRole);
            setCell(r.tag, 1, tag);
            if (r.state != 2)
                setCell(r.tag, 0, r.state == 0 ? valued(valueOf(kind, r)) : valueless());
        }
    };
    auto tagsOf = [](int rows, auto cell) {
        std::vector<int> tags;
        for (int r = 0; r < rows; ++r)
            tags.push_back(cell(r)->data(TagRole).toInt());
        return tags;
    };

    for (int round = 0; round < 1500; ++round) {
        const Kind kind = Kind(pick(3));
        const std::vector<Row> rows = makeRows(pick(12));
        CkuvCommonItemModel m(int(rows.size()), 2);
        fill(kind, rows, [&](int r, int c, CkuvCommonItem *item) { m.setItem(r, c, item); });
        // Child tables under some tag items, and persistent indexes on the tags.
        std::vector<std::vector<Row>> childRows(rows.size());
        std::vector<CkuvPersistentModelIndex> tagIndexes;
        for (size_t r = 0; r < rows.size(); ++r) {
            tagIndexes.emplace_back(m.index(int(r), 1));
            if (pick(3) != 0)
                continue;
            childRows[r] = makeRows(1 + pick(6));
            CkuvCommonItem *parent = m.item(int(r), 1);
            parent->setColumnCount(2);
            parent->setRowCount(int(childRows[r].size()));
            fill(kind, childRows[r], [&](int cr, int cc, CkuvCommonItem *item) { parent->setChild(cr, cc, item); });
        }
        const KUV::SortOrder order = pick(2) ? KUV::AscendingOrder : KUV::DescendingOrder;
        m.sort(0, order);
        const std::vector<int> want = expected(kind, rows, order);
        ASSERT_EQ(tagsOf(m.rowCount(), [&](int r) { return m.item(r, 1); }), want) << "table " << round;
        for (size_t p = 0; p < want.size(); ++p)
            ASSERT_EQ(tagIndexes[size_t(want[p])].row(), int(p)) << "table " << round;
        for (int r = 0; r < m.rowCount(); ++r) {
            const int tag = want[size_t(r)];
            if (childRows[size_t(tag)].empty())
                continue;
            CkuvCommonItem *parent = m.item(r, 1);
            ASSERT_EQ(tagsOf(parent->rowCount(), [&](int cr) { return parent->child(cr, 1); }),
                      expected(kind, childRows[size_t(tag)], order))
                << "children of table " << round;
        }
    }
}
