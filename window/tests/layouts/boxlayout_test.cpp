// Box layouts: hints with spacing and hidden items, stretches, direction
// changes, right-to-left placing and the order items are moved in.

#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvwindowevents.h"
#include "window/tests/kuvlayouttest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zarvik;
using kuvtest::HintWidget;
using kuvtest::policy;
using kuvtest::WindowSystem;

namespace {

// Records the order in which widgets are moved.
std::vector<CkuvWidget *> moveOrder;

// Appends itself to moveOrder at each move event, so a test can read back the order in which a
// layout placed its widgets. The list is shared by the whole program and is not emptied here:
// clear it just before the step to be measured.
class MovedWidget : public HintWidget {
public:
    using HintWidget::HintWidget;

protected:
    void moveEvent(CkuvMoveEvent *) override { moveOrder.push_back(this); }
};

} // namespace

// Without items only the margins are left: 4 on each side gives 8 by 8 for hint and minimum. The
// maximum is 8 along the row, while the cross direction stays open at 65535.
TEST(BoxLayout, EmptyBoxIsItsMargins)
{
    CkuvHBoxLayout l;
    l.setMargin(4);
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(l.sizeHint(), CkuvSize(8, 8));
    EXPECT_EQ(l.minimumSize(), CkuvSize(8, 8));
    EXPECT_EQ(l.maximumSize().width(), 8);
    EXPECT_EQ(l.maximumSize().height(), 65535);
    EXPECT_EQ(l.takeAt(-1), nullptr);
    EXPECT_EQ(l.takeAt(0), nullptr);
}

// Along the row hints and minima add up with one spacing per gap; across it the largest counts.
// Three visible items have two gaps: 30 + 40 + 50 + 2 * 6 = 132 wide and max(10, 25, 15) = 25
// high.
TEST(BoxLayout, HintsAddSpacingOnlyBetweenVisibleItems)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvHBoxLayout *l = kuvtest::bareLayout<CkuvHBoxLayout>(&top, 6);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(30, 10), CkuvSize(10, 5));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(40, 25), CkuvSize(20, 5));
    HintWidget *c = new HintWidget(nullptr, CkuvSize(50, 15), CkuvSize(30, 8));
    l->addWidget(a);
    l->addWidget(b);
    l->addWidget(c);
    EXPECT_EQ(l->sizeHint(), CkuvSize(30 + 40 + 50 + 12, 25));
    EXPECT_EQ(l->minimumSize(), CkuvSize(10 + 20 + 30 + 12, 8));
    EXPECT_EQ(l->expandingDirections(), 0);

    // Without b one gap is left, 30 + 50 + 6 = 86, and the height falls to 15 because b's 25 no
    // longer counts.
    b->hide();
    // Hints are kept until the layout is redone.
    l->invalidate();
    EXPECT_EQ(l->sizeHint(), CkuvSize(30 + 50 + 6, 15));
    EXPECT_FALSE(l->isEmpty());

    // A hidden widget does not hold the cross maximum down.
    b->setSizePolicy(policy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Fixed));
    a->setSizePolicy(policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Expanding));
    EXPECT_EQ(l->maximumSize().height(), 65535);
    EXPECT_EQ(l->expandingDirections(), KUV::Vertical);

    // Margins count twice in each direction.
    l->setMargin(5);
    EXPECT_EQ(l->sizeHint(), CkuvSize(30 + 50 + 6 + 10, 15 + 10));
    // Hiding does not take an item out: b still holds index 1, so c stays at 2. A widget that is
    // not in the layout gives -1.
    EXPECT_EQ(l->indexOf(c), 2);
    EXPECT_EQ(l->indexOf(&top), -1);
}

// The fixed widgets keep 40 and 60 of the 300, and the stretch item gets the other 200, so b
// starts at 240.
TEST(BoxLayout, StretchTakesTheExtraSpace)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvHBoxLayout *l = kuvtest::bareLayout<CkuvHBoxLayout>(&top, 0);
    HintWidget *a = kuvtest::fixedWidget(CkuvSize(40, 20));
    HintWidget *b = kuvtest::fixedWidget(CkuvSize(60, 20));
    l->addWidget(a);
    l->addStretch(1);
    l->addWidget(b);
    EXPECT_EQ(l->stretch(1), 1);
    EXPECT_EQ(l->stretch(7), 0);
    EXPECT_EQ(l->expandingDirections(), KUV::Horizontal);
    l->setGeometry(CkuvRect(0, 0, 300, 20));
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 40, 20));
    EXPECT_EQ(l->itemAt(1)->geometry(), CkuvRect(40, 0, 200, 20));
    EXPECT_EQ(b->geometry(), CkuvRect(240, 0, 60, 20));

    // Stretch factors share what is left between growing widgets.
    CkuvWidget top2;
    // 310 less one spacing of 10 leaves 300, shared 1 : 2 as 100 and 200; d starts at 100 + 10 =
    // 110.
    CkuvHBoxLayout *l2 = kuvtest::bareLayout<CkuvHBoxLayout>(&top2, 10);
    HintWidget *c = new HintWidget(nullptr, CkuvSize(0, 10), CkuvSize(0, 10));
    HintWidget *d = new HintWidget(nullptr, CkuvSize(0, 10), CkuvSize(0, 10));
    l2->addWidget(c, 1);
    l2->addWidget(d);
    EXPECT_TRUE(l2->setStretchFactor(d, 2));
    EXPECT_FALSE(l2->setStretchFactor(&top, 2));
    l2->setGeometry(CkuvRect(0, 0, 310, 10));
    EXPECT_EQ(c->geometry(), CkuvRect(0, 0, 100, 10));
    EXPECT_EQ(d->geometry(), CkuvRect(110, 0, 200, 10));
}

// Spacing, stretch and strut belong to one direction and must turn with the box. The spacing goes
// from 0 by 10 to 10 by 0 and the strut from 7 wide to 7 high, so the total turns from 7 by 10
// into 10 by 7; the stretch adds nothing to the hint.
TEST(BoxLayout, DirectionChangeTurnsSpacingsAndStretches)
{
    CkuvVBoxLayout l;
    l.setMargin(0);
    l.addSpacing(10);
    l.addStretch(2);
    l.addStrut(7);
    EXPECT_EQ(l.itemAt(0)->sizeHint(), CkuvSize(0, 10));
    EXPECT_EQ(l.sizeHint(), CkuvSize(7, 10));
    l.setDirection(CkuvBoxLayout::LeftToRight);
    EXPECT_EQ(l.direction(), CkuvBoxLayout::LeftToRight);
    EXPECT_EQ(l.itemAt(0)->sizeHint(), CkuvSize(10, 0));
    EXPECT_EQ(l.itemAt(0)->maximumSize(), CkuvSize(10, 65535));
    EXPECT_EQ(l.itemAt(1)->expandingDirections(), KUV::Horizontal);
    EXPECT_EQ(l.itemAt(2)->sizeHint(), CkuvSize(0, 7));
    EXPECT_EQ(l.sizeHint(), CkuvSize(10, 7));
    EXPECT_EQ(l.expandingDirections(), KUV::Horizontal);
}

TEST(BoxLayout, NullWidgetsAndInsertionPositions)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *l = new CkuvVBoxLayout(&top);
    {
        kuvtest::StdoutCapture out;
        l->addWidget(nullptr, 0);
        EXPECT_NE(out.text().find("CkuvLayout: Cannot add null widget"), std::string::npos);
    }
    EXPECT_EQ(l->count(), 0);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(10, 10));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(10, 10));
    l->addWidget(a);
    l->insertWidget(0, b);
    EXPECT_EQ(a->parentWidget(), &top);
    EXPECT_EQ(l->itemAt(0)->widget(), b);
    EXPECT_EQ(l->itemAt(1)->widget(), a);
    // takeAt() hands the item to the caller, who deletes it. The item does not own its widget: b
    // outlives it and is deleted separately at the end.
    CkuvLayoutItem *taken = l->takeAt(0);
    EXPECT_EQ(taken->widget(), b);
    EXPECT_EQ(l->count(), 1);
    delete taken;
    l->removeWidget(a);
    EXPECT_EQ(l->count(), 0);
    EXPECT_EQ(a->parentWidget(), &top);
    delete b;
}

// Right to left mirrors the row: a, added first, gets the right half at x = 30 and b the left.
TEST(BoxLayout, RightToLeftAndPlacingOrder)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setAttribute(KUV::WA_RightToLeft);
    CkuvHBoxLayout *l = kuvtest::bareLayout<CkuvHBoxLayout>(&top, 0);
    MovedWidget *a = kuvtest::fixedWidget<MovedWidget>(CkuvSize(30, 10));
    MovedWidget *b = kuvtest::fixedWidget<MovedWidget>(CkuvSize(30, 10));
    l->addWidget(a);
    l->addWidget(b);
    l->setGeometry(CkuvRect(0, 0, 60, 10));
    EXPECT_EQ(a->geometry(), CkuvRect(30, 0, 30, 10));
    EXPECT_EQ(b->geometry(), CkuvRect(0, 0, 30, 10));

    top.setAttribute(KUV::WA_RightToLeft, false);
    l->invalidate();
    l->setGeometry(CkuvRect(0, 0, 60, 10));
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 30, 10));
    top.show();
    // Growing to the right moves the last item first.
    a->show();
    b->show();
    // Showing the widgets may already have recorded moves; only those of the next setGeometry()
    // are to count.
    moveOrder.clear();
    // b has to leave first: a's new place reaches into the 30 to 59 that b still covers.
    l->setGeometry(CkuvRect(10, 0, 80, 10));
    ASSERT_EQ(moveOrder.size(), 2u);
    EXPECT_EQ(moveOrder[0], b);
    EXPECT_EQ(moveOrder[1], a);
    // Shrinking moves the first item first.
    moveOrder.clear();
    l->setGeometry(CkuvRect(5, 0, 60, 10));
    ASSERT_EQ(moveOrder.size(), 2u);
    EXPECT_EQ(moveOrder[0], a);
}

// The row is added while still empty; a widget put into it later must still become a child of top,
// the widget of the outermost layout. The row sets no spacing of its own and so reports the outer
// layout's 4.
TEST(BoxLayout, NestedLayoutsAndHeightForWidth)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *outer = kuvtest::bareLayout<CkuvVBoxLayout>(&top, 4);
    CkuvHBoxLayout *row = new CkuvHBoxLayout;
    outer->addLayout(row);
    HintWidget *text = new HintWidget(nullptr, CkuvSize(100, 10));
    text->setSizePolicy(policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred, true));
    // With the area set, HintWidget answers heightForWidth(w) with area / w; the true passed to
    // policy() marks the widget as having such a height.
    text->area = 2000;
    HintWidget *left = new HintWidget(nullptr, CkuvSize(20, 20));
    row->addWidget(left);
    outer->addWidget(text);
    EXPECT_EQ(left->parentWidget(), &top);
    EXPECT_EQ(row->spacing(), 4);
    EXPECT_TRUE(outer->hasHeightForWidth());
    // Width 200: the text needs 2000 / 200 = 10, the row 20, one spacing.
    EXPECT_EQ(outer->heightForWidth(200), 20 + 4 + 10);
    EXPECT_EQ(outer->heightForWidth(100), 20 + 4 + 20);
    // The row may shrink to nothing: its widget has no minimum.
    EXPECT_EQ(outer->minimumHeightForWidth(100), 0 + 4 + 20);
    EXPECT_EQ(top.heightForWidth(100), 44);

    // The text asks 2000 / 50 at width 50.
    outer->setGeometry(CkuvRect(0, 0, 50, 64));
    // The row takes 20 and the spacing 4, so the text starts at 24 and its 40 fill the 64 exactly.
    EXPECT_EQ(text->geometry(), CkuvRect(0, 24, 50, 40));
    EXPECT_EQ(left->geometry(), CkuvRect(0, 0, 50, 20));

    // Deleting a nested layout takes it out of its parent.
    delete row;
    EXPECT_EQ(outer->count(), 1);
}

// Generated form code adds widgets, nested layouts and spacers through one
// call; each lands as the kind's own add call puts it.
TEST(BoxLayout, AddElementTakesEveryKindOfItem)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *outer = kuvtest::bareLayout<CkuvVBoxLayout>(&top, 0);
    CkuvHBoxLayout *row = new CkuvHBoxLayout;
    HintWidget *inRow = new HintWidget(nullptr, CkuvSize(20, 20));
    // row has no parent yet, so inRow cannot be given one here; it becomes a child of top when the
    // row is added to outer below.
    row->addElement(inRow);
    HintWidget *label = new HintWidget(nullptr, CkuvSize(30, 10));
    CkuvSpacerItem *spacer = new CkuvSpacerItem(5, 7, CkuvSizePolicy::Fixed, CkuvSizePolicy::Fixed);
    outer->addElement(label);
    outer->addElement(spacer);
    outer->addElement(row);
    ASSERT_EQ(outer->count(), 3);
    EXPECT_EQ(outer->itemAt(0)->widget(), label);
    EXPECT_EQ(outer->itemAt(1)->spacerItem(), spacer);
    EXPECT_EQ(outer->itemAt(2)->layout(), row);
    EXPECT_EQ(row->parent(), outer);
    EXPECT_EQ(label->parentWidget(), &top);
    EXPECT_EQ(inRow->parentWidget(), &top);
    EXPECT_EQ(outer->stretch(0), 0);

    // A layout that has a parent already stays where it is; a null widget
    // is refused.
    kuvtest::StdoutCapture capture;
    CkuvVBoxLayout other;
    CkuvHBoxLayout *owned = new CkuvHBoxLayout;
    other.addLayout(owned);
    // owned already belongs to other, so outer must not take it: the count stays 3 and the parent
    // stays other.
    outer->addElement(owned);
    outer->addElement(static_cast<CkuvWidget *>(nullptr));
    EXPECT_EQ(outer->count(), 3);
    EXPECT_EQ(owned->parent(), &other);
    EXPECT_NE(capture.text().find("Cannot add null widget"), std::string::npos);
}
