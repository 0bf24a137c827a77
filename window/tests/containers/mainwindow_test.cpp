// The main window and its layout: central widget, corners, icon size and
// tool-button style, slot counting and the placing of areas around the
// centre.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

// An item of a fixed preferred size, standing in for a dock area.
class AreaItem : public CkuvLayoutItem {
public:
    // The public hint and empty fields can be changed after the item is placed, so a test can
    // alter what the layout reads without telling it. Such a change has to be followed by
    // invalidate() before new results are expected.
    explicit AreaItem(const CkuvSize &hint) : hint(hint) {}
    CkuvSize sizeHint() const override { return hint; }
    CkuvSize minimumSize() const override { return CkuvSize(10, 10); }
    CkuvSize maximumSize() const override { return CkuvSize(KuvLayoutMax, KuvLayoutMax); }
    CkuvFlags<KUV::Orientation> expandingDirections() const override { return CkuvFlags<KUV::Orientation>(); }
    // The rectangle is kept exactly as the layout hands it over, so the tests read the placement
    // itself, with no clamping by the item.
    void setGeometry(const CkuvRect &r) override { rect = r; }
    CkuvRect geometry() const override { return rect; }
    bool isEmpty() const override { return empty; }
    CkuvSize hint;
    CkuvRect rect;
    bool empty = false;
};

// The cast is unchecked: it holds only for a window whose layout is still the main window layout.
CkuvMainWindowLayout *layoutOf(CkuvMainWindow *w) { return static_cast<CkuvMainWindowLayout *>(w->layout()); }

struct MainWindowTest : ::testing::Test {
    WindowSystem ws;
};

TEST_F(MainWindowTest, NewWindowDefaults)
{
    CkuvWidget parent;
    // Declared after its parent on the stack, so the child window is destroyed first and the
    // parent never meets a dead child.
    CkuvMainWindow w(&parent);
    EXPECT_TRUE(w.isWindow());
    // Typed window flags and plain ints both make a window.
    CkuvMainWindow typed(&parent, CkuvFlags<KUV::WindowType>(KUV::FramelessWindowHint));
    // The Window bit is expected although the caller passed only the frameless hint.
    EXPECT_EQ(typed.windowFlags(), KUV::FramelessWindowHint | KUV::Window);
    CkuvMainWindow plain(&parent, 0);
    EXPECT_TRUE(plain.isWindow());
    // The size is asked from the style instead of being written as a number, so the check holds
    // under a style with other metrics.
    const int m = w.style()->pixelMetric(CkuvBaseStyle::MetricToolBarIconSize, nullptr, nullptr);
    EXPECT_EQ(w.iconSize(), CkuvSize(m, m));
    EXPECT_EQ(w.toolButtonStyle(), KUV::ToolButtonIconOnly);
    EXPECT_EQ(w.corner(KUV::TopLeftCorner), KUV::TopDockWidgetArea);
    EXPECT_EQ(w.corner(KUV::TopRightCorner), KUV::TopDockWidgetArea);
    EXPECT_EQ(w.corner(KUV::BottomLeftCorner), KUV::BottomDockWidgetArea);
    EXPECT_EQ(w.corner(KUV::BottomRightCorner), KUV::BottomDockWidgetArea);
    EXPECT_TRUE(w.saveState().isEmpty());
    EXPECT_FALSE(w.restoreState(CkuvByteArray("anything")));
    EXPECT_TRUE(w.inherits("CkuvMainWindow"));
}

TEST_F(MainWindowTest, IconSizeAndToolButtonStyle)
{
    CkuvMainWindow w;
    std::vector<CkuvSize> sizes;
    std::vector<int> styles;
    CkuvConnection::connection(&w, "iconSizeChanged(const CkuvSize &)", nullptr,
                               [&](const CkuvSize &s) { sizes.push_back(s); });
    CkuvConnection::connection(&w, "toolButtonStyleChanged(KUV::ToolButtonStyle)", nullptr,
                               [&](KUV::ToolButtonStyle s) { styles.push_back(s); });
    const CkuvSize metric = w.iconSize();
    // One negative side is enough to select the style's size; the height of 20 is not used.
    w.setIconSize(CkuvSize(-1, 20)); // the style's size again: nothing changes
    EXPECT_TRUE(sizes.empty());
    w.setIconSize(CkuvSize(24, 24));
    w.setIconSize(CkuvSize(24, 24));
    // Two identical calls leave one entry, because the signal is sent only when the size really
    // changes.
    EXPECT_EQ(sizes, (std::vector<CkuvSize>{CkuvSize(24, 24)}));
    CkuvEvent styleChange(CkuvEvent::KUVType(70));
    CkuvApplicationPlus::sendEvent(&w, &styleChange);
    EXPECT_EQ(w.iconSize(), CkuvSize(24, 24)); // explicit: kept
    // This drops the explicit size, so the window falls back to the style's metric read at the
    // start.
    w.setIconSize(CkuvSize(-1, -1));
    EXPECT_EQ(w.iconSize(), metric);
    // Icon only is already the default, so this call must stay silent; the next one is the first
    // real change.
    w.setToolButtonStyle(KUV::ToolButtonIconOnly);
    EXPECT_TRUE(styles.empty());
    w.setToolButtonStyle(KUV::ToolButtonTextUnderIcon);
    EXPECT_EQ(styles, (std::vector<int>{KUV::ToolButtonTextUnderIcon}));
    CkuvSize read;
    // The first slot of the array points at the storage that the property read fills in.
    void *args[] = {&read};
    EXPECT_TRUE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "iconSize", args));
    EXPECT_EQ(read, metric);
}

TEST_F(MainWindowTest, CornerChecksTheArea)
{
    CkuvMainWindow w;
    kuvtest::StdoutCapture out;
    // The right area does not touch the top-left corner, so the call prints a message and leaves
    // the old assignment. The top and left areas are the two that meet there.
    w.setCorner(KUV::TopLeftCorner, KUV::RightDockWidgetArea);
    EXPECT_EQ(out.text(), "CkuvMainWindow::setCorner: 'area' is not valid for 'corner'\n");
    EXPECT_EQ(w.corner(KUV::TopLeftCorner), KUV::TopDockWidgetArea);
    w.setCorner(KUV::TopLeftCorner, KUV::LeftDockWidgetArea);
    EXPECT_EQ(w.corner(KUV::TopLeftCorner), KUV::LeftDockWidgetArea);
}

TEST_F(MainWindowTest, CentralWidgetFillsTheWindowAndCanBeReplaced)
{
    CkuvMainWindow w;
    w.resize(300, 200);
    Filled *a = new Filled(0xff0000);
    w.setCentralWidget(a);
    EXPECT_EQ(a->parentWidget(), &w);
    w.show();
    kuvtest::deliverPosted();
    EXPECT_EQ(w.centralWidget(), a);
    // With no areas around it, the centre gets the whole 300x200 window.
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 300, 200));
    CkuvMainWindowLayout *l = layoutOf(&w);
    EXPECT_EQ(l->count(), 1);
    Filled *b = new Filled(0x0000ff);
    w.setCentralWidget(b);
    kuvtest::deliverPosted();
    EXPECT_EQ(w.centralWidget(), b);
    EXPECT_EQ(b->geometry(), CkuvRect(0, 0, 300, 200));
    EXPECT_EQ(a->parentWidget(), &w); // the old one is kept
    ws.savePng("mainwindow.png");
    // The point is the middle of the window, where the new blue widget must show instead of the
    // old red one, which is still a child of the window.
    EXPECT_EQ(ws.logicalPixel(150, 100), 0xFF0000FFu);
    // Deleting the central widget empties the centre.
    delete b;
    EXPECT_EQ(w.centralWidget(), nullptr);
    EXPECT_EQ(l->count(), 0);
    // Clearing a centre that is already empty must be harmless and leave the count at zero.
    w.setCentralWidget(nullptr);
    EXPECT_EQ(l->count(), 0);
}

TEST_F(MainWindowTest, CountIsTheOccupiedSlotsAndTakingEnds)
{
    CkuvMainWindow w;
    CkuvMainWindowLayout *l = layoutOf(&w);
    EXPECT_EQ(l->count(), 0);
    w.setCentralWidget(new CkuvWidget);
    // The slot is filled directly, past the public API. The item then leaves through takeAt(), and
    // the loop below deletes it.
    l->layout_info[CkuvMainWindowLayout::Left].item = new AreaItem(CkuvSize(100, 50));
    EXPECT_EQ(l->count(), 2);
    int taken = 0;
    // Index 0 is enough, since the remaining items close up after each take: the count goes 2, 1,
    // 0. The assertion ends the loop if taking ever fails to lower the count.
    while (l->count()) {
        delete l->takeAt(0);
        ASSERT_LT(++taken, 10);
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(l->itemAt(0), nullptr);
    kuvtest::StdoutCapture out;
    // Null is passed because the call is expected only to print its message, so there is no item
    // to clean up.
    l->addItem(nullptr);
    EXPECT_EQ(out.text(), "CkuvMainWindowLayout: please use the public CkuvMainWindow API instead.\n");
}

TEST_F(MainWindowTest, CornersDecideWhoSpansTheEdge)
{
    CkuvMainWindow w;
    w.resize(400, 300);
    CkuvWidget *centre = new CkuvWidget;
    centre->setMinimumSize(50, 40); // the centre takes what the areas leave
    w.setCentralWidget(centre);
    CkuvMainWindowLayout *l = layoutOf(&w);
    AreaItem *left = new AreaItem(CkuvSize(100, 50));
    AreaItem *top = new AreaItem(CkuvSize(80, 40));
    l->layout_info[CkuvMainWindowLayout::Left].item = left;
    l->layout_info[CkuvMainWindowLayout::Top].item = top;
    // Writing into the slots does not notify the layout, so it has to be told that its cached
    // sizes are stale.
    l->invalidate();
    w.show();
    kuvtest::deliverPosted();
    const int ext = w.style()->pixelMetric(CkuvBaseStyle::MetricDockWidgetSeparatorExtent, nullptr, nullptr);
    // Default corners: the top area spans the width, the left one starts below.
    EXPECT_EQ(top->rect, CkuvRect::fromCoords(0, 0, 399, 40 + ext - 1 - ext));
    // The top area fills rows 0 to 39, as the corner coordinates are inclusive; the separator
    // follows, so the left area starts at 40 + ext.
    EXPECT_EQ(left->rect.left(), 0);
    EXPECT_EQ(left->rect.top(), 40 + ext);
    EXPECT_EQ(left->rect.width(), 100); // the separator strip takes the rest
    EXPECT_EQ(w.centralWidget()->geometry(), CkuvRect::fromCoords(100 + ext, 40 + ext, 399, 299));
    // The top-left corner to the left area: it runs up to the top edge.
    w.setCorner(KUV::TopLeftCorner, KUV::LeftDockWidgetArea);
    // The layout is run directly, so the new rectangles can be checked without delivering posted
    // events.
    l->relayout(CkuvInternal::RelayoutNormal);
    EXPECT_EQ(left->rect.top(), 0);
    EXPECT_EQ(top->rect.left(), 100 + ext);
    // An empty area takes no space.
    left->empty = true;
    l->invalidate();
    kuvtest::deliverPosted();
    // Both the 100 columns of the left area and its separator are gone, so the centre starts at
    // the window's edge.
    EXPECT_EQ(w.centralWidget()->geometry().left(), 0);
}

TEST_F(MainWindowTest, SizeHintIsCachedUntilInvalidated)
{
    CkuvMainWindow w;
    Filled *c = new Filled(0xff0000);
    c->setMinimumSize(50, 40);
    w.setCentralWidget(c);
    CkuvMainWindowLayout *l = layoutOf(&w);
    AreaItem *left = new AreaItem(CkuvSize(100, 50));
    l->layout_info[CkuvMainWindowLayout::Left].item = left;
    l->invalidate();
    const CkuvSize first = l->sizeHint();
    left->hint = CkuvSize(200, 50);
    // The item already reports 200, but the layout still answers from its cache.
    EXPECT_EQ(l->sizeHint(), first);
    l->invalidate();
    // The left area grew from 100 to 200 and sits beside the centre, so the whole width grows by
    // the same 100.
    EXPECT_EQ(l->sizeHint().width(), first.width() + 100);
    // Side by side, heights do not add up: the larger of the centre's 40 and the item's 10
    // decides.
    EXPECT_EQ(l->minimumSize().height(), 40);
}

} // namespace
