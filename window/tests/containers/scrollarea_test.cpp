// Scroll areas: bar policies and layout, viewport margins, scrolling by the
// bars, keys, routing of viewport events, the held widget's place, size and
// ranges, focus that scrolls into view, and drawing.

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvabstractscrollarea_p.h"
#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/containers/kuvscrollarea_p.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

// Records what the abstract scroll area hands to its virtual operations.
class Recording : public CkuvAbstractScrollArea {
public:
    // Calls are only recorded and no content is moved, so the tests see the raw deltas and sizes.
    explicit Recording(CkuvWidget *parent = nullptr) : CkuvAbstractScrollArea(parent) {}
    std::vector<std::pair<int, int>> scrolls;
    std::vector<CkuvSize> resizes;
    int presses = 0;
    void scrollContentsBy(int dx, int dy) override { scrolls.emplace_back(dx, dy); }
    // Gives the tests a direct way to run the private layout step, without waiting for an event to
    // cause it.
    void relayout() { d_func()->layoutChildren(); }

protected:
    void resizeEvent(CkuvResizeEvent *e) override { resizes.push_back(e->size()); }
    void mousePressEvent(CkuvMouseEvent *e) override
    {
        // Counted before the base handler runs, which leaves the press unaccepted so that it can
        // travel on to the parent.
        ++presses;
        CkuvAbstractScrollArea::mousePressEvent(e);
    }
};

// A scroll area whose focus step can be driven by the test.
class FocusArea : public CkuvScrollArea {
public:
    bool step(bool next) { return focusNextPrevChild(next); }
};

struct ScrollAreaTest : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the window system is there
    // before the host widget and outlives it. Areas local to a test go before both.
    WindowSystem ws;
    CkuvWidget host;

    // A frameless 200x100 area without bars, shown: its viewport is the area.
    void showBare(CkuvScrollArea &a)
    {
        // The frame and both bars would take space from the viewport. With them gone it is exactly
        // 200x100, which the ranges in the tests below rely on.
        a.setFrameStyle(0);
        a.setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
        a.setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
        a.resize(200, 100);
        host.show();
        kuvtest::deliverPosted();
    }
};

TEST_F(ScrollAreaTest, AsNeededBarsFollowTheirRanges)
{
    Recording a(&host);
    a.setFrameStyle(0);
    a.setGeometry(0, 0, 200, 100);
    CkuvScrollBar *v = a.verticalScrollBar();
    // An empty range keeps the horizontal bar away, so only the vertical bar can change the
    // viewport's size here.
    a.horizontalScrollBar()->setRange(0, 0);
    // The bar's thickness comes from its own size hint, so the expected rectangles do not depend
    // on the style.
    const int tv = v->sizeHint().width();
    host.show();
    kuvtest::deliverPosted();
    v->setRange(0, 0);
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(a.viewport()->geometry(), CkuvRect(0, 0, 200, 100));
    // A range that is no longer empty shows the bar at once: the viewport gives up tv columns on
    // the right without posted events being delivered in between.
    v->setRange(0, 50);
    EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(a.viewport()->geometry(), CkuvRect(0, 0, 200 - tv, 100));
    EXPECT_EQ(v->geometry(), CkuvRect(200 - tv, 0, tv, 100));
}

TEST_F(ScrollAreaTest, PoliciesAlwaysAndNever)
{
    Recording a(&host);
    a.setFrameStyle(0);
    a.setGeometry(0, 0, 200, 100);
    host.show();
    kuvtest::deliverPosted();
    a.setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOn);
    a.setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOn);
    CkuvScrollBar *h = a.horizontalScrollBar();
    CkuvScrollBar *v = a.verticalScrollBar();
    const int th = h->sizeHint().height(), tv = v->sizeHint().width();
    EXPECT_FALSE(h->isHidden());
    EXPECT_FALSE(v->isHidden());
    // The corner square stays uncovered.
    EXPECT_EQ(h->geometry(), CkuvRect(0, 100 - th, 200 - tv, th));
    // The vertical bar stops th rows above the bottom and the horizontal one tv columns before the
    // right edge, so neither covers the square where they would meet.
    EXPECT_EQ(v->geometry(), CkuvRect(200 - tv, 0, tv, 100 - th));
    // Bars that are always on count against the maximum size, so it equals the viewport with both
    // bars shown.
    EXPECT_EQ(a.maximumViewportSize(), CkuvSize(200 - tv, 100 - th));

    a.setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    // A range that would show an as-needed bar must not show this one.
    v->setRange(0, 80);
    EXPECT_TRUE(v->isHidden());
    v->setValue(30);
    ASSERT_FALSE(a.scrolls.empty());
    // The hidden bar still drives the contents: going from 0 to 30 arrives as a vertical scroll of
    // -30.
    EXPECT_EQ(a.scrolls.back(), std::make_pair(0, -30));
}

TEST_F(ScrollAreaTest, ViewportMarginsAreNotClamped)
{
    Recording a(&host);
    a.setFrameStyle(0);
    a.resize(200, 100);
    // Both ranges are emptied so that no bar takes space and the margins alone decide the
    // viewport's rectangle.
    a.horizontalScrollBar()->setRange(0, 0);
    a.verticalScrollBar()->setRange(0, 0);
    a.setViewportMargins(10, 20, 30, 40);
    // The corners are inclusive: the right one is 200 - 30 - 1 = 169 and the bottom one 100 - 40 -
    // 1 = 59.
    EXPECT_EQ(a.viewport()->geometry(), CkuvRect::fromCoords(10, 20, 169, 59));
    a.setViewportMargins(150, 80, 150, 80);
    // The margins add up to 300 columns in a width of 200, so the right edge would fall at 49,
    // left of the left edge at 150. The rectangle comes out empty instead of being forced to some
    // minimum.
    EXPECT_TRUE(a.viewport()->geometry().isEmpty());
}

TEST_F(ScrollAreaTest, BarValuesBecomeScrolls)
{
    Recording a(&host);
    CkuvScrollBar *v = a.verticalScrollBar();
    v->setRange(0, 100);
    v->setValue(30);
    v->setValue(10);
    // A scroll is the old value minus the new one: 0 to 30 gives -30, and 30 to 10 gives 20.
    EXPECT_EQ(a.scrolls, (std::vector<std::pair<int, int>>{{0, -30}, {0, 20}}));
    a.scrolls.clear();
    // The maximum scrolls once; leaving it and coming back scrolls again.
    v->setValue(100);
    // Neither a fresh layout nor a repeated slide to the current maximum may scroll again, so the
    // list still holds the single -90 from moving 10 to 100.
    a.relayout();
    CkuvAbstractScrollAreaPrivate *d = a.d_func();
    d->vslide(100);
    EXPECT_EQ(a.scrolls.size(), 1u);
    v->setValue(90);
    v->setValue(100);
    // Leaving the maximum adds 100 - 90 = 10, and returning to it adds 90 - 100 = -10.
    EXPECT_EQ(a.scrolls, (std::vector<std::pair<int, int>>{{0, -90}, {0, 10}, {0, -10}}));
}

TEST_F(ScrollAreaTest, TheMaximumFollowsTheRange)
{
    // A view that follows its end sets the bar to each new maximum.
    Recording a(&host);
    CkuvScrollBar *v = a.verticalScrollBar();
    v->setRange(0, 10);
    v->setValue(10);
    // Raising the maximum does not move the value, so nothing scrolls until the next line sets it
    // to 20.
    v->setRange(0, 20);
    v->setValue(20);
    // A shrinking range clamps the value at its end: that scrolls too.
    v->setRange(0, 5);
    CkuvScrollBar *h = a.horizontalScrollBar();
    h->setRange(0, 10);
    h->setValue(10);
    h->setRange(0, 30);
    h->setValue(30);
    // The vertical bar runs 0, 10, 20 and is then clamped to 5, giving -10, -10 and 15. The
    // horizontal one runs 0, 10, 30, giving -10 and -20 in the first member of the pair.
    EXPECT_EQ(a.scrolls, (std::vector<std::pair<int, int>>{{0, -10}, {0, -10}, {0, 15}, {-10, 0}, {-20, 0}}));
    // At the same maximum a second announcement still scrolls nothing.
    a.d_func()->vslide(5);
    EXPECT_EQ(a.scrolls.size(), 5u);
}

TEST_F(ScrollAreaTest, KeysStepTheBars)
{
    Recording a(&host);
    CkuvScrollBar *v = a.verticalScrollBar();
    CkuvScrollBar *h = a.horizontalScrollBar();
    v->setRange(0, 100);
    // Page and single step are given different sizes, so the resulting value tells which of them a
    // key used. The horizontal bar keeps its default step.
    v->setPageStep(50);
    v->setSingleStep(5);
    h->setRange(0, 100);
    struct {
        int key;
        CkuvScrollBar *bar;
        int expected;
    } cases[] = {{0x1017, v, 50}, {0x1015, v, 55}, {0x1013, v, 50}, {0x1016, v, 0},
                 {0x1014, h, 1},  {0x1012, h, 0}};
    // The order of the rows matters, because each expected value builds on the one before: the
    // vertical bar goes 50, 55, 50, 0 and the horizontal one 1, 0.
    for (auto c : cases) {
        CkuvKeyEvent k(6, c.key, 0);
        CkuvApplicationPlus::sendEvent(&a, &k);
        EXPECT_TRUE(k.isAccepted());
        EXPECT_EQ(c.bar->value(), c.expected) << std::hex << c.key;
    }
    // A key that steps neither bar has to stay unaccepted, so that somebody else can still handle
    // it.
    CkuvKeyEvent other(6, 0x1010, 0);
    CkuvApplicationPlus::sendEvent(&a, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(ScrollAreaTest, ViewportEventsReachTheAreaHandlers)
{
    Recording a(&host);
    a.resize(200, 100);
    EXPECT_TRUE(a.resizes.empty()); // the area's own resize only lays out
    // The viewport is resized directly, and its resize events are what the area's handler
    // receives.
    a.viewport()->resize(50, 40);
    host.show();
    kuvtest::deliverPosted();
    ASSERT_FALSE(a.resizes.empty());
    // The event carries the position twice, in the viewport's own coordinates and in global ones,
    // so both have to name the same point.
    CkuvMouseEvent press(2, CkuvPoint(5, 5), a.viewport()->mapToGlobal(CkuvPoint(5, 5)), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(a.viewport(), &press);
    // Once for the viewport; the handler ignores it, so it climbs to the
    // area as the viewport's parent (the handler a second time) and on to
    // the host window, whose default handler keeps it.
    EXPECT_EQ(a.presses, 2);
    EXPECT_TRUE(press.isAccepted());
}

TEST_F(ScrollAreaTest, UnhandledWheelGoesToTheBarOfItsOrientation)
{
    Recording a(&host);
    std::vector<int> seen;
    // One watcher sits on each bar and both write to the same list, so the order of arrival across
    // the bars is kept as well.
    struct Watch : CkuvObject {
        std::vector<int> *seen;
        int tag;
        bool eventFilter(CkuvObject *, CkuvEvent *e) override
        {
            if (int(e->type()) == 31)
                seen->push_back(tag);
            // Returning false lets the event go on to the bar, so watching does not change the
            // delivery.
            return false;
        }
    } h, v;
    h.seen = v.seen = &seen;
    h.tag = 1;
    v.tag = 2;
    a.horizontalScrollBar()->installEventFilter(&h);
    a.verticalScrollBar()->installEventFilter(&v);
    CkuvWheelEvent across(120, KUV::Horizontal);
    // The event starts out ignored, so nothing counts it as handled before the area passes it to a
    // bar.
    across.ignore();
    CkuvApplicationPlus::sendEvent(a.viewport(), &across);
    CkuvWheelEvent down(-120, KUV::Vertical);
    down.ignore();
    CkuvApplicationPlus::sendEvent(a.viewport(), &down);
    CkuvEvent plain(CkuvEvent::KUVType(31)); // not a wheel event: the vertical bar
    plain.ignore();
    CkuvApplicationPlus::sendEvent(a.viewport(), &plain);
    // The horizontal wheel gives the 1, the vertical wheel the first 2 and the plain event the
    // second 2. The plain event has no orientation to read, so the type has to be checked before
    // it is treated as a wheel event.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
}

TEST_F(ScrollAreaTest, RightToLeftPutsTheVerticalBarLeft)
{
    Recording a(&host);
    a.setFrameStyle(0);
    a.setAttribute(KUV::WA_RightToLeft);
    a.resize(200, 100);
    a.setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOn);
    a.setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOn);
    // The host is never shown in this test, so the layout is run by hand before the rectangles are
    // read.
    a.relayout();
    const int tv = a.verticalScrollBar()->sizeHint().width();
    const int th = a.horizontalScrollBar()->sizeHint().height();
    EXPECT_EQ(a.verticalScrollBar()->geometry(), CkuvRect(0, 0, tv, 100 - th));
    // The whole arrangement is mirrored: the horizontal bar and the viewport both start at tv, and
    // the uncovered square moves to the bottom left.
    EXPECT_EQ(a.horizontalScrollBar()->geometry(), CkuvRect(tv, 100 - th, 200 - tv, th));
    EXPECT_EQ(a.viewport()->geometry(), CkuvRect(tv, 0, 200 - tv, 100 - th));
}

TEST_F(ScrollAreaTest, DrawsRightToLeftWithTheVerticalBarAtTheLeftEdge)
{
    host.resize(240, 140);
    CkuvScrollArea a(&host);
    a.setAttribute(KUV::WA_RightToLeft);
    a.setFrameStyle(0);
    // The area sits at (20, 20) in the host, so its column x is sampled at 20 + x, and row 70 is
    // its own row 50, halfway down.
    a.setGeometry(20, 20, 200, 100);
    a.setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    Filled *w = new Filled(0xff0000);
    // At 400 rows the content is taller than the area, which brings up the vertical bar asserted
    // below.
    w->resize(400, 400);
    a.setWidget(w);
    host.show();
    kuvtest::deliverPosted();
    ws.savePng("scrollarea-rtl.png");
    ASSERT_FALSE(a.verticalScrollBar()->isHidden());
    const int tv = a.verticalScrollBar()->width();
    EXPECT_EQ(a.verticalScrollBar()->x(), 0);
    // The bar covers the area's first columns, the content its last ones.
    for (int x : {0, tv - 1})
        EXPECT_NE(ws.logicalPixel(20 + x, 70), 0xFFFF0000u) << x;
    EXPECT_EQ(ws.logicalPixel(20 + 199, 70), 0xFFFF0000u);
    // A second sample well inside the viewport, 60 columns past the bar, makes sure that the
    // content reaches beyond the right edge.
    EXPECT_EQ(ws.logicalPixel(20 + tv + 60, 70), 0xFFFF0000u);
}

TEST_F(ScrollAreaTest, NewScrollAreaDefaults)
{
    CkuvScrollArea a;
    EXPECT_EQ(a.widget(), nullptr);
    EXPECT_EQ(a.horizontalScrollBar()->singleStep(), 20);
    EXPECT_EQ(a.verticalScrollBar()->singleStep(), 20);
    const int fs = a.font().fontSize();
    const int fw = a.frameWidth();
    // Without a widget the hint is 12 by 8 font sizes plus the frame on both sides. The cap of 36
    // by 24 font sizes is applied last, to the sum.
    EXPECT_EQ(a.sizeHint(), CkuvSize(12 * fs + 2 * fw, 8 * fs + 2 * fw).boundedTo(CkuvSize(36 * fs, 24 * fs)));
    EXPECT_TRUE(a.inherits("CkuvAbstractScrollArea"));
}

TEST_F(ScrollAreaTest, SizeHintIsCapped)
{
    CkuvScrollArea a;
    const int fs = a.font().fontSize();
    CkuvWidget *w = new CkuvWidget;
    // Both sides exceed the cap of 36 by 24 font sizes, so width and height are each cut.
    w->setMinimumSize(50 * fs, 30 * fs);
    w->resize(50 * fs, 30 * fs);
    a.setWidget(w);
    // A bar that is always on must not push the hint past the cap either.
    a.setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOn);
    EXPECT_EQ(a.sizeHint(), CkuvSize(36 * fs, 24 * fs));
}

TEST_F(ScrollAreaTest, FixedWidgetSetsRangesAndPageSteps)
{
    CkuvScrollArea a(&host);
    showBare(a);
    // Every number below is worked out from this viewport size, so the test stops here if it
    // differs.
    ASSERT_EQ(a.viewport()->size(), CkuvSize(200, 100));
    CkuvWidget *w = new CkuvWidget(a.viewport());
    w->resize(300, 150);
    a.setWidget(w);
    EXPECT_EQ(w->parentWidget(), a.viewport());
    // The maximum is what does not fit: 300 - 200 = 100 across and 150 - 100 = 50 down. The page
    // step is the visible extent in each direction.
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 100);
    EXPECT_EQ(a.horizontalScrollBar()->pageStep(), 200);
    EXPECT_EQ(a.verticalScrollBar()->maximum(), 50);
    EXPECT_EQ(a.verticalScrollBar()->pageStep(), 100);
    EXPECT_EQ(w->size(), CkuvSize(300, 150));
    a.horizontalScrollBar()->setValue(40);
    EXPECT_EQ(w->x(), -40);

    // The same widget again or null changes nothing; a new one leaves the
    // old one with the viewport.
    a.setWidget(w);
    a.setWidget(nullptr);
    EXPECT_EQ(a.widget(), w);
    CkuvWidget *w2 = new CkuvWidget;
    a.setWidget(w2);
    EXPECT_EQ(w->parentWidget(), a.viewport());
    // Taking the widget hands it back without a parent, so the caller owns it and has to delete
    // it. The replaced one still belongs to the viewport.
    EXPECT_EQ(a.takeWidget(), w2);
    EXPECT_EQ(w2->parentWidget(), nullptr);
    EXPECT_EQ(a.widget(), nullptr);
    delete w2;
}

TEST_F(ScrollAreaTest, RangesFollowTheHeldWidgetWhenItResizesItself)
{
    CkuvScrollArea a(&host);
    showBare(a);
    CkuvWidget *w = new CkuvWidget;
    w->resize(300, 150);
    a.setWidget(w);
    w->show();
    // This is the maximum, 300 - 200, so the later shrinking has a value to clamp.
    a.horizontalScrollBar()->setValue(100);
    // The widget grows (new contents), then shrinks below the range in use.
    w->resize(500, 400);
    kuvtest::deliverPosted();
    // The widget was resized behind the area's back, yet the ranges follow: 500 - 200 and 400 -
    // 100 are both 300.
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 300);
    EXPECT_EQ(a.verticalScrollBar()->maximum(), 300);
    w->resize(250, 400);
    kuvtest::deliverPosted();
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 50);
    // The new maximum is 250 - 200 = 50. The value of 100 no longer fits, so it is clamped and the
    // widget moves along with it.
    EXPECT_EQ(w->x(), -50);

    // A widget no longer held does not move the bars.
    CkuvWidget *taken = a.takeWidget();
    taken->resize(900, 900);
    kuvtest::deliverPosted();
    // Had the area still followed the widget, the maximum would now be 900 - 200 = 700.
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 50);
    delete taken;
}

TEST_F(ScrollAreaTest, ResizableWidgetFillsTheViewport)
{
    CkuvScrollArea a(&host);
    a.setFrameStyle(0);
    a.resize(200, 100);
    a.setWidgetResizable(true);
    host.show();
    kuvtest::deliverPosted();
    CkuvWidget *w = new CkuvWidget(a.viewport());
    w->setMinimumSize(50, 50);
    w->resize(300, 150);
    a.setWidget(w);
    // The 300x150 set before is overridden by the viewport's size, which is possible because the
    // minimum of 50x50 is smaller. Nothing is left to scroll, so the as-needed bar stays hidden.
    EXPECT_EQ(w->size(), CkuvSize(200, 100));
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(a.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(a.horizontalScrollBar()->isHidden());
}

TEST_F(ScrollAreaTest, FocusScrollsIntoView)
{
    host.resize(400, 300);
    FocusArea *a = new FocusArea;
    a->setParent(&host);
    a->setFrameStyle(0);
    a->setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    a->setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    a->resize(200, 100);
    CkuvWidget *w = new CkuvWidget(a->viewport());
    w->resize(400, 150);
    CkuvWidget *first = new CkuvWidget(w);
    first->setGeometry(10, 10, 20, 20);
    first->setFocusPolicy(KUV::StrongFocus);
    CkuvWidget *far = new CkuvWidget(w);
    // Columns 250 to 289 lie outside the 200 visible ones, while rows 10 to 29 are in view, so
    // only a horizontal scroll is needed.
    far->setGeometry(250, 10, 40, 20);
    far->setFocusPolicy(KUV::StrongFocus);
    a->setWidget(w);
    host.show();
    kuvtest::deliverPosted();
    // The host is made active and the focus is placed first, because the step moves on from the
    // widget that holds it.
    CkuvApplication::setActiveWindow(&host);
    first->setFocus();
    ASSERT_EQ(CkuvApplication::focusWidget(), first);
    EXPECT_TRUE(a->step(true));
    ASSERT_EQ(CkuvApplication::focusWidget(), far);
    // The last column of the target is 250 + 40 - 1 = 289; less the viewport's width of 200, that
    // gives 89.
    EXPECT_EQ(a->horizontalScrollBar()->value(), 89);
    EXPECT_EQ(a->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w->x(), -89);
}

TEST_F(ScrollAreaTest, DrawsTheScrolledWidget)
{
    host.resize(320, 240);
    CkuvScrollArea a(&host);
    a.setGeometry(10, 10, 200, 150);
    Filled *w = new Filled(0xff0000, a.viewport());
    w->mark = 0x00ff00;
    w->resize(400, 300);
    a.setWidget(w);
    host.show();
    kuvtest::deliverPosted();
    a.horizontalScrollBar()->setValue(10);
    a.verticalScrollBar()->setValue(5);
    kuvtest::deliverPosted();
    ws.savePng("scrollarea.png");
    // The frame is left on here, so the viewport's origin in the host is mapped instead of being
    // assumed to be (10, 10).
    const CkuvPoint vp = a.viewport()->mapTo(&host, CkuvPoint(0, 0));
    EXPECT_EQ(w->pos(), CkuvPoint(-10, -5));
    // The green origin mark is 20 pixels: shifted by (10, 5) it ends at (9, 14).
    EXPECT_EQ(ws.logicalPixel(vp.x() + 5, vp.y() + 5), 0xFF00FF00u);
    // Column 12 is past the mark's last visible column 9, and row 17 in the next check is past its
    // last row 14, so both show the red fill.
    EXPECT_EQ(ws.logicalPixel(vp.x() + 12, vp.y() + 5), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(vp.x() + 5, vp.y() + 17), 0xFFFF0000u);
    // The content of 400x300 exceeds the 200x150 area both ways, so the default policy shows both
    // bars.
    EXPECT_FALSE(a.verticalScrollBar()->isHidden());
    EXPECT_FALSE(a.horizontalScrollBar()->isHidden());
}

// A widget made elsewhere keeps its size when the area adopts it, so its far
// corner can be scrolled into view.
TEST_F(ScrollAreaTest, AdoptedWidgetKeepsItsSizeAndScrollsToItsFarCorner)
{
    host.resize(320, 240);
    CkuvScrollArea a(&host);
    a.setGeometry(10, 10, 200, 150);
    Filled *w = new Filled(0xff0000, &host);
    w->resize(400, 300);
    Filled *corner = new Filled(0x00ff00, w);
    // 380 + 20 = 400 and 280 + 20 = 300, so the green child ends exactly at the widget's far
    // corner.
    corner->setGeometry(380, 280, 20, 20);
    a.setWidget(w);
    EXPECT_EQ(w->parentWidget(), a.viewport());
    EXPECT_EQ(w->size(), CkuvSize(400, 300));
    host.show();
    kuvtest::deliverPosted();
    // Frame and bars take their share of the 200x150, so the expected maxima are built from the
    // real viewport size.
    const CkuvSize vs = a.viewport()->size();
    EXPECT_EQ(a.horizontalScrollBar()->maximum(), 400 - vs.width());
    EXPECT_EQ(a.verticalScrollBar()->maximum(), 300 - vs.height());
    a.horizontalScrollBar()->setValue(a.horizontalScrollBar()->maximum());
    a.verticalScrollBar()->setValue(a.verticalScrollBar()->maximum());
    kuvtest::deliverPosted();
    ws.savePng("scrollarea-far-corner.png");
    const CkuvPoint far = a.viewport()->mapTo(&host, CkuvPoint(vs.width() - 1, vs.height() - 1));
    // At both maxima the last viewport pixel shows the widget's (399, 299). Five pixels back from
    // it is (394, 294), inside the green child; 25 columns back is column 374, left of it and
    // therefore red.
    EXPECT_EQ(ws.logicalPixel(far.x() - 5, far.y() - 5), 0xFF00FF00u);
    EXPECT_EQ(ws.logicalPixel(far.x() - 25, far.y() - 5), 0xFFFF0000u);
}

} // namespace
