// Layout items and the layout base: the smart minimum and maximum sizes,
// spacers, widget items, margins, spacing, invalidation and activation.

#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvlayouttest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zarvik;
using kuvtest::HintWidget;
using kuvtest::policy;
using kuvtest::WindowSystem;

TEST(LayoutItem, SmartMinimumAndMaximumSizes)
{
    WindowSystem ws;
    CkuvWidget top;
    HintWidget w(&top, CkuvSize(80, 30), CkuvSize(40, 20));
    w.setSizePolicy(policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Minimum));
    // Preferred may shrink, so the width is the minimum hint, 40; Minimum may not, so the height
    // is the full hint, 30.
    EXPECT_EQ(kuvSmartMinSize(&w), CkuvSize(40, 30));

    w.setSizePolicy(policy(CkuvSizePolicy::Ignored, CkuvSizePolicy::Fixed));
    EXPECT_EQ(kuvSmartMinSize(&w), CkuvSize(0, 30));

    // Explicit limits override the hints: the minimum width 12 replaces 0, and the maximum height
    // 25 cuts the hint of 30. A minimum height of 0 counts as not set and takes no part.
    w.setMinimumSize(12, 0);
    w.setMaximumSize(65535, 25);
    EXPECT_EQ(kuvSmartMinSize(&w), CkuvSize(12, 25));
    // Height for width raises the height, never lowers it.
    w.setMaximumSize(65535, 65535);
    w.setSizePolicy(policy(CkuvSizePolicy::Ignored, CkuvSizePolicy::Fixed, true));
    // HintWidget turns its area into a height for the width it is given. At the smart width of 12
    // an area of 12 * 48 asks for 48, which beats the hint of 30; the 3 asked for below does not.
    w.area = 12 * 48;
    EXPECT_EQ(kuvSmartMinSize(&w), CkuvSize(12, 48));
    w.area = 12 * 3;
    EXPECT_EQ(kuvSmartMinSize(&w), CkuvSize(12, 30));

    HintWidget m(&top, CkuvSize(80, 30), CkuvSize(40, 20));
    m.setMinimumSize(0, 50);
    m.setSizePolicy(policy(CkuvSizePolicy::Maximum, CkuvSizePolicy::Fixed));
    // Not allowed to grow: held at the hint, but never below the minimum.
    EXPECT_EQ(kuvSmartMaxSize(&m, 0), CkuvSize(80, 50));
    // An aligned direction may take any room.
    EXPECT_EQ(kuvSmartMaxSize(&m, KUV::AlignLeft), CkuvSize(65535, 50));
    EXPECT_EQ(kuvSmartMaxSize(&m, KUV::AlignBottom), CkuvSize(80, 65535));
    // Centring carries a flag for both axes, so neither is held at its hint any longer.
    EXPECT_EQ(kuvSmartMaxSize(&m, KUV::AlignCenter), CkuvSize(65535, 65535));
    m.setSizePolicy(policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Expanding));
    m.setMaximumSize(200, 65535);
    EXPECT_EQ(kuvSmartMaxSize(&m, 0), CkuvSize(200, 65535));
}

TEST(LayoutItem, Spacers)
{
    // A spacer has one size and derives its limits from the policies. Expanding can shrink and
    // grow, giving 0 to 65535 across; Fixed can do neither, giving 10 to 10 down.
    CkuvSpacerItem grow(20, 10, CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed);
    EXPECT_EQ(grow.sizeHint(), CkuvSize(20, 10));
    EXPECT_EQ(grow.minimumSize(), CkuvSize(0, 10));
    EXPECT_EQ(grow.maximumSize(), CkuvSize(65535, 10));
    EXPECT_EQ(grow.expandingDirections(), KUV::Horizontal);
    // A spacer counts as empty although its hint is 20 by 10, so emptiness must not be read as
    // taking no space.
    EXPECT_TRUE(grow.isEmpty());
    EXPECT_EQ(grow.spacerItem(), &grow);
    EXPECT_EQ(grow.geometry(), CkuvRect());
    grow.changeSize(5, 6, CkuvSizePolicy::Fixed, CkuvSizePolicy::MinimumExpanding);
    EXPECT_EQ(grow.minimumSize(), CkuvSize(5, 6));
    EXPECT_EQ(grow.maximumSize(), CkuvSize(5, 65535));
    EXPECT_EQ(grow.expandingDirections(), KUV::Vertical);
    EXPECT_TRUE(grow.isEmpty());
}

TEST(LayoutItem, WidgetItems)
{
    WindowSystem ws;
    CkuvWidget top;
    HintWidget w(&top, CkuvSize(5, 8), CkuvSize(3, 4));
    w.setSizePolicy(policy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Fixed));
    CkuvWidgetItem item(&w);

    // Centred in a wider cell: (10 - 5) * 0.5 = 2.5 is cut to 2.
    item.setAlignment(KUV::AlignHCenter);
    EXPECT_EQ(item.maximumSize().width(), 65535);
    item.setGeometry(CkuvRect(0, 0, 10, 20));
    // With no vertical flag the widget is centred down the cell as well: (20 - 8) / 2 = 6. It
    // keeps its hint of 5 by 8 instead of filling the cell.
    EXPECT_EQ(w.geometry(), CkuvRect(2, 6, 5, 8));
    // A vertical-only alignment puts a narrower widget at the left edge.
    item.setAlignment(KUV::AlignBottom);
    item.setGeometry(CkuvRect(10, 0, 10, 20));
    EXPECT_EQ(w.geometry(), CkuvRect(10, 12, 5, 8));

    // An aligned direction never expands.
    w.setSizePolicy(policy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Expanding));
    item.setAlignment(KUV::AlignHCenter);
    EXPECT_EQ(item.expandingDirections(), KUV::Vertical);

    // The ignored policy drops the hint to the minimum.
    w.setSizePolicy(policy(CkuvSizePolicy::Ignored, CkuvSizePolicy::Fixed));
    // The width falls to 0, not to the minimum hint of 3; an explicit minimum does raise it, as
    // the 2 set next shows.
    EXPECT_EQ(item.sizeHint(), CkuvSize(0, 8));
    w.setMinimumSize(2, 0);
    EXPECT_EQ(item.sizeHint(), CkuvSize(2, 8));

    // A hidden widget takes no space and is not moved.
    w.hide();
    const CkuvRect before = w.geometry();
    EXPECT_TRUE(item.isEmpty());
    EXPECT_EQ(item.sizeHint(), CkuvSize(0, 0));
    EXPECT_EQ(item.minimumSize(), CkuvSize(0, 0));
    EXPECT_EQ(item.maximumSize(), CkuvSize(0, 0));
    EXPECT_EQ(item.expandingDirections(), 0);
    item.setGeometry(CkuvRect(50, 50, 30, 30));
    EXPECT_EQ(w.geometry(), before);

    // A child that is a window is never placed by the parent's layout.
    CkuvWidget dialog(&top, KUV::Dialog);
    // The dialog is shown first, because a hidden one would be empty for that reason alone and the
    // window case would go untested.
    dialog.show();
    CkuvWidgetItem windowItem(&dialog);
    const CkuvRect dialogRect = dialog.geometry();
    EXPECT_TRUE(windowItem.isEmpty());
    windowItem.setGeometry(CkuvRect(0, 0, 10, 10));
    EXPECT_EQ(dialog.geometry(), dialogRect);
}

TEST(LayoutBase, MarginAndSpacingDefaults)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *outer = new CkuvVBoxLayout(&top);
    CkuvHBoxLayout *inner = new CkuvHBoxLayout;
    outer->addLayout(inner);
    // A margin left unset depends on where the layout sits: 11 for the layout of a window, 0 for
    // one nested in another layout and, further down, 9 for the layout of a child widget.
    EXPECT_EQ(outer->margin(), 11);
    EXPECT_EQ(inner->margin(), 0);
    EXPECT_EQ(inner->spacing(), 6);
    // The nested layout has no spacing of its own yet, so it follows its parent to 3 until its own
    // value of 1 takes over.
    outer->setSpacing(3);
    EXPECT_EQ(inner->spacing(), 3);
    inner->setSpacing(1);
    EXPECT_EQ(inner->spacing(), 1);

    CkuvWidget child(&top);
    CkuvHBoxLayout childLayout(&child);
    EXPECT_EQ(childLayout.margin(), 9);
    childLayout.setMargin(0);
    EXPECT_EQ(childLayout.margin(), 0);
    EXPECT_EQ(childLayout.parentWidget(), &child);
    EXPECT_EQ(inner->parentWidget(), &top);
}

TEST(LayoutBase, SecondLayoutIsRefusedAndTouchesNothing)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvHBoxLayout *first = new CkuvHBoxLayout(&top);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(10, 10));
    first->addWidget(a);
    kuvtest::StdoutCapture out;
    // Two ways in are tried: the box layout's constructor, which prints the first message, and
    // setLayout, which prints the second. Both objects live on the stack and end up without a
    // parent, so nothing but their scope deletes them.
    CkuvVBoxLayout second(&top);
    CkuvVBoxLayout third;
    top.setLayout(&third);
    const std::string text = out.text();
    EXPECT_NE(text.find("already in a layout "), std::string::npos);
    EXPECT_NE(text.find("CkuvWidget::setLayout() : already has a layout"), std::string::npos);
    EXPECT_EQ(top.layout(), first);
    EXPECT_EQ(first->parent(), &top);
    EXPECT_EQ(second.parent(), nullptr);
    EXPECT_EQ(third.parent(), nullptr);
    EXPECT_EQ(first->count(), 1);
    top.resize(300, 200);
    top.show();
    EXPECT_EQ(a->geometry(), CkuvRect(11, 11, 300 - 22, 200 - 22));
}

namespace {
// The least a layout of one's own needs: it holds nothing.
class BareLayout : public CkuvLayout {
public:
    explicit BareLayout(CkuvWidget *parent) : CkuvLayout(parent) {}
    // The item is neither kept nor deleted, so it stays with the caller; count, itemAt and takeAt
    // agree by reporting nothing.
    void addItem(CkuvLayoutItem *) override {}
    void setGeometry(const CkuvRect &r) override { CkuvLayout::setGeometry(r); }
    CkuvLayoutItem *itemAt(int) const override { return nullptr; }
    CkuvLayoutItem *takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    CkuvSize sizeHint() const override { return CkuvSize(0, 0); }
};
} // namespace

// A layout made for a widget goes through the widget's own installation: a
// widget with a layout refuses a second one with the widget's message.
TEST(LayoutBase, PublicConstructorInstallsAsTheWidgetWould)
{
    WindowSystem ws;
    CkuvWidget top;
    BareLayout first(&top);
    EXPECT_EQ(top.layout(), &first);
    EXPECT_EQ(first.parent(), &top);
    kuvtest::StdoutCapture out;
    BareLayout second(&top);
    const std::string text = out.text();
    EXPECT_NE(text.find("CkuvWidget::setLayout() : already has a layout"), std::string::npos);
    // Box layouts print this other message from their own constructor, so its absence shows which
    // route was taken.
    EXPECT_EQ(text.find("already in a layout "), std::string::npos);
    EXPECT_EQ(top.layout(), &first);
    EXPECT_EQ(second.parent(), nullptr);
}

TEST(LayoutBase, InvalidationPostsOneRequestForAVisibleWidget)
{
    WindowSystem ws;
    CkuvWidget top;
    kuvtest::RequestCounter counter;
    top.installEventFilter(&counter);
    CkuvHBoxLayout *l = new CkuvHBoxLayout(&top);
    kuvtest::flushPosted();
    // Hidden: nothing is posted.
    l->activate();
    l->invalidate();
    kuvtest::flushPosted();
    EXPECT_EQ(counter.requests, 0);

    top.show();
    kuvtest::flushPosted();
    // Showing may have posted requests of its own; they are delivered first and then dropped from
    // the count.
    counter.requests = 0;
    l->invalidate();
    l->invalidate();
    kuvtest::flushPosted();
    EXPECT_EQ(counter.requests, 1);
    // The request itself redid the layout.
    EXPECT_FALSE(l->activate());
}

TEST(LayoutBase, SizeConstraintsOnActivation)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvHBoxLayout *l = new CkuvHBoxLayout(&top);
    l->setMargin(5);
    l->setSpacing(0);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(40, 20), CkuvSize(10, 5));
    l->addWidget(a);
    top.show();
    // A window gets the total minimum by default.
    EXPECT_EQ(top.minimumSize(), CkuvSize(20, 15));
    // The margin is added on both sides: 10 + 2 * 5 = 20 by 5 + 2 * 5 = 15 for the minimum, and 40
    // + 10 = 50 by 20 + 10 = 30 for the hint.
    EXPECT_EQ(top.sizeHint(), CkuvSize(50, 30));
    EXPECT_EQ(a->geometry(), CkuvRect(5, 5, top.width() - 10, top.height() - 10));

    l->setSizeConstraint(CkuvLayout::SetFixedSize);
    // Activation applies the constraint: minimum and maximum both become the hint of 50 by 30 and
    // the window is resized to it, which leaves the child exactly its 40 by 20.
    l->activate();
    EXPECT_EQ(top.minimumSize(), CkuvSize(50, 30));
    EXPECT_EQ(top.maximumSize(), CkuvSize(50, 30));
    EXPECT_EQ(top.size(), CkuvSize(50, 30));
    EXPECT_EQ(a->geometry(), CkuvRect(5, 5, 40, 20));

    // The margins come on top of the child's own maximum, so the sum has to be capped at 65535.
    EXPECT_LE(l->totalMaximumSize().width(), 65535);
    EXPECT_LE(l->totalMaximumSize().height(), 65535);

    // The nearest size the widget and its layout accept.
    l->setSizeConstraint(CkuvLayout::SetNoConstraint);
    // Clears the limits on the widget itself so that only the layout's count. Its minimum then
    // raises 5 by 5 to 20 by 15, and 90 by 70 passes unchanged.
    top.setMinimumSize(0, 0);
    top.setMaximumSize(65535, 65535);
    EXPECT_EQ(CkuvLayout::closestAcceptableSize(&top, CkuvSize(5, 5)), CkuvSize(20, 15));
    EXPECT_EQ(CkuvLayout::closestAcceptableSize(&top, CkuvSize(90, 70)), CkuvSize(90, 70));
}

TEST(LayoutBase, ResizingAWindowPlacesItsItemsAgain)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *l = kuvtest::bareLayout<CkuvVBoxLayout>(&top, 0);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(40, 20));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(40, 20));
    l->addWidget(a);
    l->addWidget(b);
    top.resize(100, 100);
    top.show();
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 100, 50));
    EXPECT_EQ(b->geometry(), CkuvRect(0, 50, 100, 50));
    // A visible window lays out again within the resize itself, so no posted events need flushing
    // before the check.
    top.resize(60, 200);
    EXPECT_EQ(b->geometry(), CkuvRect(0, 100, 60, 100));

    // A deleted child leaves the layout at once.
    delete a;
    EXPECT_EQ(l->count(), 1);
    top.resize(60, 100);
    EXPECT_EQ(b->geometry(), CkuvRect(0, 0, 60, 100));
}

TEST(LayoutBase, HidingAChildInAShownWindowGivesItsSpaceAway)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvHBoxLayout *l = kuvtest::bareLayout<CkuvHBoxLayout>(&top, 10);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(10, 10));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(10, 10));
    HintWidget *c = new HintWidget(nullptr, CkuvSize(10, 10));
    l->addWidget(a);
    l->addWidget(b);
    l->addWidget(c);
    top.resize(320, 50);
    top.show();
    // The two gaps of 10 come off first: (320 - 20) / 3 = 100 each, which puts the third at 2 *
    // (100 + 10) = 220.
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 100, 50));
    EXPECT_EQ(c->geometry(), CkuvRect(220, 0, 100, 50));
    const CkuvRect hiddenAt = b->geometry();
    // The new places are read only after the posted events are flushed. One gap vanishes with the
    // widget: (320 - 10) / 2 = 155 each, so the last starts at 155 + 10 = 165.
    b->hide();
    kuvtest::flushPosted();
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 155, 50));
    EXPECT_EQ(c->geometry(), CkuvRect(165, 0, 155, 50));
    EXPECT_EQ(b->geometry(), hiddenAt);
    b->show();
    kuvtest::flushPosted();
    EXPECT_EQ(c->geometry(), CkuvRect(220, 0, 100, 50));
}
