// Grid layout: growth and default positioning, row and column hints with
// spacing and hidden items, stretches, spans, origin corners and height for
// width.

#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvlayouttest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvgridlayout.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::HintWidget;
using kuvtest::policy;
using kuvtest::WindowSystem;

namespace {

struct Cell {
    int row, column, rowSpan, columnSpan;
};

Cell position(const CkuvGridLayout &g, int index)
{
    Cell c{-9, -9, -9, -9};
    g.getItemPosition(index, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
    return c;
}

} // namespace

TEST(GridLayout, GrowsAndFillsFreeCells)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 0);
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->columnCount(), 1);
    g->addWidget(new HintWidget, 2, 3);
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->cellRect(-1, 0), CkuvRect());
    EXPECT_EQ(g->cellRect(3, 0), CkuvRect());

    CkuvGridLayout rowsFirst;
    rowsFirst.setDefaultPositioning(2, KUV::Horizontal);
    for (int i = 0; i < 4; ++i)
        rowsFirst.addItem(new CkuvSpacerItem(1, 1));
    const Cell expectRows[] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        const Cell c = position(rowsFirst, i);
        EXPECT_EQ(c.row, expectRows[i].row) << i;
        EXPECT_EQ(c.column, expectRows[i].column) << i;
    }

    CkuvGridLayout columnsFirst;
    columnsFirst.setDefaultPositioning(3, KUV::Vertical);
    for (int i = 0; i < 4; ++i)
        columnsFirst.addItem(new CkuvSpacerItem(1, 1));
    EXPECT_EQ(position(columnsFirst, 2).row, 2);
    EXPECT_EQ(position(columnsFirst, 2).column, 0);
    EXPECT_EQ(position(columnsFirst, 3).row, 0);
    EXPECT_EQ(position(columnsFirst, 3).column, 1);
    // Outside the list nothing is written.
    EXPECT_EQ(position(columnsFirst, 4).row, -9);
}

TEST(GridLayout, RefusedInputIsReported)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 0);
    kuvtest::StdoutCapture out;
    g->addWidget(nullptr, 0, 0);
    HintWidget w;
    g->addWidget(&w, -1, 2);
    g->addItem(new CkuvSpacerItem(1, 1), 3, 1, -3, 1);
    const std::string text = out.text();
    EXPECT_NE(text.find("CkuvLayout: Cannot add null widget to layout"), std::string::npos);
    EXPECT_NE(text.find("CkuvGridLayout: Cannot add widget to gridlayout at row -1 column 2"), std::string::npos);
    EXPECT_EQ(g->count(), 1);
    EXPECT_EQ(g->takeAt(1), nullptr);
    EXPECT_EQ(g->takeAt(-1), nullptr);
}

TEST(GridLayout, HintsSkipEmptyLinesAndHiddenWidgets)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 5);
    HintWidget *a = kuvtest::fixedWidget(CkuvSize(30, 10));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(20, 40));
    HintWidget *hidden = kuvtest::fixedWidget(CkuvSize(50, 50));
    g->addWidget(a, 0, 0);
    g->addWidget(b, 1, 2);
    g->addWidget(hidden, 0, 2);
    hidden->hide();
    // Column 1 holds only a spacer: it takes no spacing.
    g->addItem(new CkuvSpacerItem(0, 0), 1, 1);
    g->invalidate();
    EXPECT_EQ(g->sizeHint(), CkuvSize(30 + 20 + 5, 10 + 40 + 5));
    // The hidden widget does not hold column 2 at its fixed width.
    EXPECT_EQ(g->maximumSize().width(), 65535);
    EXPECT_EQ(g->maximumSize().height(), 65535);
    g->setMargin(2);
    // The preferred widget may shrink to nothing.
    EXPECT_EQ(g->minimumSize().width(), 30 + 0 + 5 + 4);
}

TEST(GridLayout, StretchesSpansAndCorners)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 10);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(20, 10), CkuvSize(20, 10));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(20, 10), CkuvSize(20, 10));
    HintWidget *wide = new HintWidget(nullptr, CkuvSize(100, 10), CkuvSize(100, 10));
    g->addWidget(a, 0, 0);
    g->addWidget(b, 0, 1);
    g->addWidget(wide, 1, 0, 1, 2);
    EXPECT_EQ(position(*g, 2).columnSpan, 2);
    // The spanning widget needs 100: the two columns share 90 after one spacing.
    g->invalidate();
    EXPECT_EQ(g->minimumSize().width(), 100);
    EXPECT_EQ(g->sizeHint().width(), 100);
    EXPECT_EQ(g->columnMinimumWidth(0), 0);

    // With a stretch on column 1 only, that column takes every extra pixel,
    // also of the spanning widget's minimum.
    g->setColumnStretch(1, 2);
    EXPECT_EQ(g->columnStretch(1), 2);
    EXPECT_EQ(g->columnStretch(9), 0);
    g->setGeometry(CkuvRect(0, 0, 300, 30));
    EXPECT_EQ(g->cellRect(0, 0), CkuvRect(0, 0, 20, 10));
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 20, 10));
    EXPECT_EQ(b->geometry(), CkuvRect(30, 0, 270, 10));
    EXPECT_EQ(wide->geometry(), CkuvRect(0, 20, 300, 10));

    g->setOriginCorner(KUV::BottomRightCorner);
    EXPECT_EQ(g->originCorner(), KUV::BottomRightCorner);
    g->invalidate();
    g->setGeometry(CkuvRect(0, 0, 300, 30));
    EXPECT_EQ(a->geometry(), CkuvRect(280, 20, 20, 10));
    EXPECT_EQ(wide->geometry(), CkuvRect(0, 0, 300, 10));

    // A span reaching to the last column follows the grid as it grows.
    g->addWidget(new HintWidget(nullptr, CkuvSize(5, 5)), 2, 0, 1, -1);
    g->addWidget(new HintWidget(nullptr, CkuvSize(5, 5)), 0, 3);
    EXPECT_EQ(position(*g, 3).columnSpan, 4);
}

TEST(GridLayout, SpanningMinimumRaisesItsColumns)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 6);
    HintWidget *a = kuvtest::fixedWidget(CkuvSize(10, 10), CkuvSize(10, 10));
    HintWidget *b = kuvtest::fixedWidget(CkuvSize(10, 10), CkuvSize(10, 10));
    HintWidget *wide = new HintWidget(nullptr, CkuvSize(80, 10), CkuvSize(80, 10));
    g->addWidget(a, 0, 0);
    g->addWidget(b, 0, 1);
    g->addWidget(wide, 1, 0, 1, 2);
    g->invalidate();
    // The fixed columns are widened so that the wide widget fits with one spacing.
    EXPECT_EQ(g->minimumSize().width(), 80);
    EXPECT_EQ(g->maximumSize().width(), 80);
    g->setGeometry(CkuvRect(0, 0, 80, 26));
    EXPECT_EQ(wide->geometry().width(), 80);
    EXPECT_EQ(g->cellRect(0, 0).left(), 0);
    EXPECT_EQ(g->cellRect(0, 1).right(), 79);
    EXPECT_EQ(g->cellRect(0, 1).left() - g->cellRect(0, 0).right() - 1, 6);
    // The fixed widgets keep their width inside the wider cells.
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 10, 10));
}

TEST(GridLayout, HeightForWidthRows)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 0);
    HintWidget *text = new HintWidget(nullptr, CkuvSize(100, 10));
    text->setSizePolicy(policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred, true));
    text->area = 1000;
    HintWidget *label = kuvtest::fixedWidget(CkuvSize(20, 15));
    g->addWidget(label, 0, 0);
    g->addWidget(text, 0, 1);
    g->addWidget(new HintWidget(nullptr, CkuvSize(10, 30)), 1, 0, 1, 2);
    EXPECT_TRUE(g->hasHeightForWidth());
    // Width 120: the text column is 100 wide and needs 10; row 1 needs 30.
    EXPECT_EQ(g->heightForWidth(120), 15 + 30);
    // Width 70: the text gets 50 and needs 20.
    EXPECT_EQ(g->heightForWidth(70), 20 + 30);
    EXPECT_EQ(g->minimumHeightForWidth(70), 50);
    g->setGeometry(CkuvRect(0, 0, 70, 50));
    EXPECT_EQ(text->geometry(), CkuvRect(20, 0, 50, 20));
    EXPECT_EQ(g->cellRect(1, 0).top(), 20);
}

// Generated form code adds every kind of item through one call with its
// cell and spans.
TEST(GridLayout, AddElementPlacesEveryKindOfItem)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvGridLayout *g = kuvtest::bareLayout<CkuvGridLayout>(&top, 0);
    HintWidget *w = new HintWidget(nullptr, CkuvSize(20, 10));
    CkuvVBoxLayout *nested = new CkuvVBoxLayout;
    CkuvSpacerItem *spacer = new CkuvSpacerItem(20, 40, CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed);
    g->addElement(w, 1, 2, 1, 1);
    g->addElement(nested, 0, 1, 2, 1);
    g->addElement(spacer, 0, 0, 2, 3);
    ASSERT_EQ(g->count(), 3);
    EXPECT_EQ(g->itemAt(0)->widget(), w);
    EXPECT_EQ(g->itemAt(1)->layout(), nested);
    EXPECT_EQ(g->itemAt(2)->spacerItem(), spacer);
    EXPECT_EQ(nested->parent(), g);
    EXPECT_EQ(w->parentWidget(), &top);
    const Cell expect[] = {{1, 2, 1, 1}, {0, 1, 2, 1}, {0, 0, 2, 3}};
    for (int i = 0; i < 3; ++i) {
        const Cell c = position(*g, i);
        EXPECT_EQ(c.row, expect[i].row) << i;
        EXPECT_EQ(c.column, expect[i].column) << i;
        EXPECT_EQ(c.rowSpan, expect[i].rowSpan) << i;
        EXPECT_EQ(c.columnSpan, expect[i].columnSpan) << i;
    }
    // Without a cell the grid's next free place is taken, as addItem does.
    g->addElement(new HintWidget);
    EXPECT_EQ(g->count(), 4);
}
