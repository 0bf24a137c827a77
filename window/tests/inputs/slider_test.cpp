// The slider and the scroll bar: construction defaults, size hints, mouse
// presses, drags with snap-back, held parts that repeat, and drawing.

#include "kernel/kuvabstracteventdispatcher.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "window/styles/kuvbasestyle.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/inputs/kuvscrollbar_p.h"
#include "window/widgets/inputs/kuvslider.h"
#include "window/widgets/inputs/kuvslider_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

typedef CkuvBaseStyle S;

// Types 2, 3 and 5 are press, release and move. "button" is the one that caused the event, and
// "buttons" are those held after it: a move has no causing button and a release leaves none held.
// sendEvent() delivers at once, so results can be checked on return.
void mouse(CkuvWidget *w, int type, const CkuvPoint &p, int button, int buttons)
{
    CkuvMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
}
void press(CkuvWidget *w, const CkuvPoint &p, int button = 1) { mouse(w, 2, p, button, button); }
void moveTo(CkuvWidget *w, const CkuvPoint &p, int buttons = 1) { mouse(w, 5, p, 0, buttons); }
void release(CkuvWidget *w, const CkuvPoint &p, int button = 1) { mouse(w, 3, p, button, 0); }

// Fires the repeat timer of a range control once.
void tick(CkuvAbstractSlider *s, CkuvAbstractSliderPrivate *d)
{
    // A failed ASSERT leaves only this function, and the calling test goes on. The timer event is
    // sent by hand so that no test has to wait for the real interval.
    ASSERT_TRUE(d->repeatTimer.isActive());
    CkuvTimerEvent e(d->repeatTimer.timerId());
    CkuvApplicationPlus::sendEvent(s, &e);
}

// Reads the interval from the dispatcher's own list, which shows what was really registered. A
// timer that is not running gives -1, which matches none of the expected intervals.
int repeatInterval(CkuvObject *o, int id)
{
    for (const auto &t : CkuvAbstractEventDispatcher::instance()->registeredTimers(o))
        if (t.first == id)
            return t.second;
    return -1;
}

CkuvPoint centre(const CkuvRect &r) { return CkuvPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2); }

// The members are built in this order and destroyed in reverse, so the window system outlives the
// host. Controls declared in a test body are gone before either of them.
struct SliderTest : ::testing::Test {
    WindowSystem ws;
    Filled host{0xffffff};
    // Asks the style where a part lies, using the option the control fills in for itself. The
    // tests therefore press the parts where they really are, with no fixed pixel positions. The
    // rectangle holds for the present value only.
    CkuvRect sliderPart(CkuvSlider *s, int part)
    {
        CkuvStyleOptionSlider opt;
        s->initStyleOption(&opt);
        return s->style()->subControlRect(S::ComplexSlider, &opt, S::SubControl(part), s);
    }
    CkuvRect barPart(CkuvScrollBar *b, int part)
    {
        CkuvStyleOptionSlider opt;
        b->initStyleOption(&opt);
        return b->style()->subControlRect(S::ComplexScrollBar, &opt, S::SubControl(part), b);
    }
};

TEST_F(SliderTest, ConstructionDefaults)
{
    CkuvSlider vertical;
    EXPECT_EQ(vertical.orientation(), KUV::Vertical);
    // The low byte holds the two policies, one per hex digit, and they change places with the
    // orientation: 0x70 upright, 0x07 lying. The scroll bar does the same with 0x10 and 0x01.
    EXPECT_EQ(vertical.sizePolicy().word() & 0xff, 0x70u);
    // The policy chosen by the constructor does not count as one set by the user of the widget.
    EXPECT_FALSE(vertical.testAttribute(KUV::WA_WState_OwnSizePolicy));
    EXPECT_TRUE(vertical.inherits("CkuvAbstractSlider"));
    CkuvSlider horizontal(KUV::Horizontal);
    EXPECT_EQ(horizontal.sizePolicy().word() & 0xff, 0x07u);

    CkuvScrollBar bar;
    EXPECT_EQ(bar.orientation(), KUV::Vertical);
    EXPECT_TRUE(bar.invertedControls());
    EXPECT_EQ(bar.focusPolicy(), int(KUV::NoFocus));
    EXPECT_EQ(bar.sizePolicy().word() & 0xff, 0x10u);
    EXPECT_EQ(CkuvScrollBar(KUV::Horizontal).sizePolicy().word() & 0xff, 0x01u);
}

TEST_F(SliderTest, SizeHints)
{
    CkuvSlider s(KUV::Horizontal);
    const CkuvSize plain = s.sizeHint();
    s.setTickPosition(CkuvSlider::TicksBothSides);
    // Tick marks take their room across the slider, so its height grows by 10 and its length stays
    // as it was.
    EXPECT_EQ(s.sizeHint().height(), plain.height() + 10);
    EXPECT_EQ(s.sizeHint().width(), plain.width());
    const int length = s.style()->pixelMetric(S::MetricSliderLength, nullptr, &s);
    EXPECT_EQ(s.minimumSizeHint().width(), length);
    // A negative interval is stored as 0.
    s.setTickInterval(-4);
    EXPECT_EQ(s.tickInterval(), 0);

    CkuvScrollBar b;
    const int extent = b.style()->pixelMetric(S::MetricScrollBarExtent, nullptr, &b);
    EXPECT_GE(b.sizeHint().width(), extent);
    // The hint has to leave room for more than the two arrows, each taken as one extent long.
    EXPECT_GT(b.sizeHint().height(), 2 * extent);
}

TEST_F(SliderTest, EmptyRangeIgnoresPresses)
{
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(0, 0, 200, 30);
    s.setRange(5, 5);
    CkuvMouseEvent e(2, CkuvPoint(150, 15), CkuvPoint(150, 15), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(&s, &e);
    // The slider ignores it: the press climbs to the host window, whose
    // default handler keeps it; the slider holds no control.
    EXPECT_TRUE(e.isAccepted());
    // 0 stands for no pressed part. The accepted flag cannot show that the slider ignored the
    // press, so the private state is checked instead.
    EXPECT_EQ(s.d_func()->pressedControl, 0);

    CkuvScrollBar b(KUV::Horizontal, &host);
    b.setGeometry(0, 40, 200, 16);
    b.setRange(0, 0);
    // This point is near the right end, away from the start of the bar. With nothing to scroll,
    // the press holds no part and starts no timer.
    press(&b, CkuvPoint(195, 48));
    EXPECT_EQ(b.d_func()->pressedControl, 0);
    EXPECT_FALSE(b.d_func()->repeatTimer.isActive());
}

TEST_F(SliderTest, GroovePressPagesAndRepeatsUntilRelease)
{
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(0, 0, 200, 30);
    const CkuvRect groove = sliderPart(&s, S::SubSliderGroove);
    // Near the maximum end of the groove, well away from the handle at value 0, so the press pages
    // upwards.
    const CkuvPoint far(groove.right() - 2, centre(groove).y());
    press(&s, far);
    EXPECT_EQ(s.value(), 10);
    EXPECT_EQ(s.repeatAction(), CkuvAbstractSlider::SliderPageStepAdd);
    // The press itself makes the first step, 0 to 10. The timer then waits 500 before the first
    // repeat, and that repeat restarts it at 50. The id is read afresh each time because a restart
    // may change it.
    EXPECT_EQ(repeatInterval(&s, s.d_func()->repeatTimer.timerId()), 500);
    tick(&s, s.d_func());
    EXPECT_EQ(s.value(), 20);
    EXPECT_EQ(repeatInterval(&s, s.d_func()->repeatTimer.timerId()), 50);
    tick(&s, s.d_func());
    EXPECT_EQ(s.value(), 30);
    release(&s, far);
    EXPECT_FALSE(s.d_func()->repeatTimer.isActive());
    EXPECT_EQ(s.d_func()->pressedControl, 0);
}

TEST_F(SliderTest, HandleDragSnapsBackWhenTooFarAndResumes)
{
    host.setGeometry(0, 0, 400, 300);
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(50, 50, 200, 30);
    s.setValue(50);
    const CkuvRect handle = sliderPart(&s, S::SubSliderHandle);
    const CkuvPoint grab = centre(handle);
    press(&s, grab);
    EXPECT_TRUE(s.isSliderDown());
    moveTo(&s, CkuvPoint(grab.x() + 40, grab.y()));
    // Remembers the value instead of expecting a number, since the distance per value depends on
    // the style's handle length.
    const int moved = s.value();
    EXPECT_GT(moved, 50);
    const int distance = s.style()->pixelMetric(S::MetricMaximumDragDistance, nullptr, &s);
    // A negative distance means that the style wants no snap-back, so there is nothing to test.
    if (distance >= 0) {
        // Same x, but 5 pixels further below the slider than allowed. The value goes back to the
        // 50 it had at the press. The drag is not over, so returning to the old point gives the
        // old value again.
        moveTo(&s, CkuvPoint(grab.x() + 40, s.height() + distance + 5));
        EXPECT_EQ(s.value(), 50);
        moveTo(&s, CkuvPoint(grab.x() + 40, grab.y()));
        EXPECT_EQ(s.value(), moved);
    }
    release(&s, CkuvPoint(grab.x() + 40, grab.y()));
    EXPECT_FALSE(s.isSliderDown());
}

TEST_F(SliderTest, DragWithoutTrackingCommitsOnRelease)
{
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(0, 0, 200, 30);
    // Without tracking, the moves change sliderPosition() and send sliderMoved, while value()
    // stays at 0. The release copies the position into the value, so valueChanged comes last.
    s.setTracking(false);
    std::vector<std::string> log;
    CkuvConnection::connection(&s, "valueChanged(int)", nullptr, [&](int v) { log.push_back("value:" + std::to_string(v)); });
    CkuvConnection::connection(&s, "sliderMoved(int)", nullptr, [&](int) { log.push_back("moved"); });
    const CkuvPoint grab = centre(sliderPart(&s, S::SubSliderHandle));
    press(&s, grab);
    moveTo(&s, CkuvPoint(grab.x() + 60, grab.y()));
    moveTo(&s, CkuvPoint(grab.x() + 80, grab.y()));
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"moved", "moved"}));
    release(&s, CkuvPoint(grab.x() + 80, grab.y()));
    EXPECT_EQ(s.value(), s.sliderPosition());
    EXPECT_GT(s.value(), 0);
    EXPECT_EQ(log.back(), "value:" + std::to_string(s.value()));
}

TEST_F(SliderTest, MiddleButtonJumpsTheHandle)
{
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(0, 0, 200, 30);
    // Button 4 is the middle one. Pressed at the last pixel, it brings the handle there, which
    // gives the maximum of 99, and the handle then counts as held.
    press(&s, CkuvPoint(199, 15), 4);
    EXPECT_EQ(s.value(), 99);
    EXPECT_EQ(s.d_func()->pressedControl, int(S::SubSliderHandle));
    // The right button never starts anything.
    CkuvSlider t(KUV::Horizontal, &host);
    t.setGeometry(0, 40, 200, 30);
    press(&t, CkuvPoint(199, 55), 2);
    EXPECT_EQ(t.value(), 0);
    EXPECT_EQ(t.d_func()->pressedControl, 0);
}

TEST_F(SliderTest, ScrollBarArrowRepeatsAndStopsOffTheArrow)
{
    CkuvScrollBar b(KUV::Horizontal, &host);
    b.setGeometry(0, 0, 200, 16);
    CkuvScrollBarPrivate *d = b.d_func();
    const CkuvRect add = barPart(&b, S::SubScrollBarAddLine);
    // A style may have no such arrow, and the centre of an invalid rectangle would be a
    // meaningless place to press.
    ASSERT_TRUE(add.isValid());
    press(&b, centre(add));
    EXPECT_EQ(b.value(), 1);
    EXPECT_EQ(repeatInterval(&b, d->repeatTimer.timerId()), 500);
    tick(&b, d);
    EXPECT_EQ(b.value(), 2);
    EXPECT_EQ(repeatInterval(&b, d->repeatTimer.timerId()), 50);
    // Leaving the arrow stops the repeat but does not end the press: the control only notes that
    // the pointer is outside.
    moveTo(&b, CkuvPoint(add.left() - 40, centre(add).y()));
    EXPECT_TRUE(d->pointerOutsidePressedControl);
    EXPECT_FALSE(d->repeatTimer.isActive());
    // Coming back steps at once, from 2 to 3, and the repeat starts over with the long delay of
    // 500 instead of carrying on at 50.
    moveTo(&b, centre(add));
    EXPECT_EQ(b.value(), 3);
    EXPECT_EQ(repeatInterval(&b, d->repeatTimer.timerId()), 500);
    release(&b, centre(add));
    EXPECT_FALSE(d->repeatTimer.isActive());
    EXPECT_EQ(d->pressedControl, 0);
}

TEST_F(SliderTest, ScrollBarPartsMapToActions)
{
    struct Case {
        int part;
        int expected; // from 50, steps 1 and 10
    } cases[] = {
        {S::SubScrollBarAddLine, 51},
        {S::SubScrollBarSubLine, 49},
        {S::SubScrollBarAddPage, 60},
        {S::SubScrollBarSubPage, 40},
    };
    for (const Case &c : cases) {
        // A new bar for each case, so that each starts from 50 with no part held. Given just a
        // parent, it is vertical, hence the tall geometry.
        CkuvScrollBar b(&host);
        b.setGeometry(0, 0, 16, 300);
        b.setValue(50);
        press(&b, centre(barPart(&b, c.part)));
        EXPECT_EQ(b.value(), c.expected) << c.part;
        // The rectangle is asked for again because the step has moved the handle and with it the
        // page areas.
        release(&b, centre(barPart(&b, c.part)));
    }
}

TEST_F(SliderTest, ScrollBarHandleDragAndHideStopsRepeat)
{
    CkuvScrollBar b(KUV::Horizontal, &host);
    b.setGeometry(0, 0, 300, 16);
    const CkuvPoint grab = centre(barPart(&b, S::SubScrollBarSlider));
    press(&b, grab);
    EXPECT_TRUE(b.isSliderDown());
    moveTo(&b, CkuvPoint(grab.x() + 100, grab.y()));
    EXPECT_GT(b.value(), 0);
    release(&b, CkuvPoint(grab.x() + 100, grab.y()));
    EXPECT_FALSE(b.isSliderDown());

    // The bar must be visible first, otherwise hide() would change nothing and the check would
    // prove little.
    host.show();
    kuvtest::deliverPosted();
    press(&b, centre(barPart(&b, S::SubScrollBarAddLine)));
    ASSERT_TRUE(b.d_func()->repeatTimer.isActive());
    // Hiding has to end the press as well as the timer. No release may reach a hidden bar, and it
    // would go on stepping unseen.
    b.hide();
    EXPECT_FALSE(b.d_func()->repeatTimer.isActive());
    EXPECT_EQ(b.d_func()->pressedControl, 0);
}

// Right to left, a horizontal scroll bar or slider is its left-to-right twin
// in a mirror, its minimum at the right, and a drag keeps the handle under
// the pointer: the value follows the handle as it is drawn.
TEST_F(SliderTest, RightToLeftControlsAreMirroredAndDraggedAsDrawn)
{
    host.setGeometry(0, 0, 320, 170);
    CkuvScrollBar ltrBar(KUV::Horizontal, &host), rtlBar(KUV::Horizontal, &host);
    CkuvSlider ltrSlider(KUV::Horizontal, &host), rtlSlider(KUV::Horizontal, &host);
    rtlBar.setLayoutDirection(1);
    rtlSlider.setLayoutDirection(1);
    ltrBar.setGeometry(10, 10, 300, 16);
    rtlBar.setGeometry(10, 40, 300, 16);
    ltrSlider.setGeometry(10, 70, 300, 30);
    rtlSlider.setGeometry(10, 120, 300, 30);
    // Equal ranges and page steps give each pair handles of the same length and the same distance
    // per value, without which twins could not be compared.
    for (CkuvAbstractSlider *c : std::vector<CkuvAbstractSlider *>{&ltrBar, &rtlBar, &ltrSlider, &rtlSlider}) {
        c->setRange(0, 99);
        c->setPageStep(10);
    }
    host.show();
    kuvtest::deliverPosted();
    const CkuvPoint barGrab = centre(barPart(&ltrBar, S::SubScrollBarSlider));
    const CkuvPoint sliderGrab = centre(sliderPart(&ltrSlider, S::SubSliderHandle));
    // The bar's right-to-left grab point is worked out by mirroring: the bar is 300 wide, its
    // pixels run from 0 to 299, so x becomes 299 - x. The slider's is taken from the style.
    struct Pair {
        CkuvAbstractSlider *ltr, *rtl;
        CkuvPoint ltrGrab, rtlGrab; // the handle's middle as drawn at value 0
    } pairs[] = {
        {&ltrBar, &rtlBar, barGrab, CkuvPoint(299 - barGrab.x(), barGrab.y())},
        {&ltrSlider, &rtlSlider, sliderGrab, centre(sliderPart(&rtlSlider, S::SubSliderHandle))},
    };
    for (const Pair &pr : pairs) {
        // At value 0 the right-to-left handle stands at the right end.
        EXPECT_GT(pr.rtlGrab.x(), 250) << pr.rtl->className();
        press(pr.ltr, pr.ltrGrab);
        moveTo(pr.ltr, CkuvPoint(pr.ltrGrab.x() + 50, pr.ltrGrab.y()));
        release(pr.ltr, CkuvPoint(pr.ltrGrab.x() + 50, pr.ltrGrab.y()));
        ASSERT_GT(pr.ltr->value(), 0);
        press(pr.rtl, pr.rtlGrab);
        // Dragging right pushes the handle against its minimum, so the value stays 0. The same
        // press then goes on to 50 left of the grab point, the mirror of the twin's drag, and has
        // to give the same value.
        moveTo(pr.rtl, CkuvPoint(pr.rtlGrab.x() + 50, pr.rtlGrab.y()));
        EXPECT_EQ(pr.rtl->value(), 0) << pr.rtl->className();
        moveTo(pr.rtl, CkuvPoint(pr.rtlGrab.x() - 50, pr.rtlGrab.y()));
        release(pr.rtl, CkuvPoint(pr.rtlGrab.x() - 50, pr.rtlGrab.y()));
        EXPECT_EQ(pr.rtl->value(), pr.ltr->value()) << pr.rtl->className();
    }
    kuvtest::deliverPosted();
    ws.savePng("slider-scrollbar-rtl.png");
    // The handles are drawn under the pointers where the drags ended.
    for (const Pair &pr : pairs) {
        // Takes the handle's colour from the left-to-right twin and expects it at the mirrored
        // place. The 10 is the x of all four controls in the host. The old grab point must have
        // lost that colour, or the handle would not have moved.
        const kuint32 handle = ws.logicalPixel(10 + pr.ltrGrab.x() + 50, pr.ltr->y() + pr.ltrGrab.y());
        EXPECT_EQ(ws.logicalPixel(10 + pr.rtlGrab.x() - 50, pr.rtl->y() + pr.rtlGrab.y()), handle)
            << pr.rtl->className();
        EXPECT_NE(ws.logicalPixel(10 + pr.rtlGrab.x(), pr.rtl->y() + pr.rtlGrab.y()), handle) << pr.rtl->className();
    }
    // The bar, arrows and bevels included, is the exact mirror image of its twin.
    int differing = 0;
    // Compares column x of the right-to-left bar with column 299 - x of the other, row by row.
    // This works because both bars hold the same value after the drags.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 300; ++x)
            differing += ws.logicalPixel(10 + x, 40 + y) != ws.logicalPixel(10 + 299 - x, 10 + y);
    EXPECT_EQ(differing, 0);

    // The arrow at the left end now steps towards the maximum.
    const int before = rtlBar.value();
    // Compared with the value before, since the drag's result depends on the style. The press
    // alone makes the step, and the release keeps the arrow from repeating.
    press(&rtlBar, CkuvPoint(4, 8));
    release(&rtlBar, CkuvPoint(4, 8));
    EXPECT_EQ(rtlBar.value(), before + rtlBar.singleStep());
}

TEST_F(SliderTest, DrawsSliderAndScrollBar)
{
    host.setGeometry(0, 0, 320, 200);
    CkuvSlider s(KUV::Horizontal, &host);
    s.setGeometry(10, 10, 200, 40);
    s.setTickPosition(CkuvSlider::TicksBelow);
    s.setTickInterval(10);
    s.setValue(50);
    CkuvScrollBar b(KUV::Vertical, &host);
    b.setGeometry(280, 10, 16, 180);
    b.setValue(20);
    CkuvScrollBar h(KUV::Horizontal, &host);
    h.setGeometry(10, 150, 200, 16);
    host.show();
    kuvtest::deliverPosted();
    ws.savePng("slider-scrollbar.png");
    // The slider's handle and the bar's handle are not the white background.
    const CkuvRect handle = sliderPart(&s, S::SubSliderHandle);
    const CkuvPoint hp = centre(handle);
    // The part's rectangle is in the control's own coordinates, so the control's position in the
    // host is added: (10, 10) for the slider, (280, 10) for the bar.
    EXPECT_NE(ws.logicalPixel(10 + hp.x(), 10 + hp.y()), 0xFFFFFFFFu);
    const CkuvPoint bp = centre(barPart(&b, S::SubScrollBarSlider));
    EXPECT_NE(ws.logicalPixel(280 + bp.x(), 10 + bp.y()), 0xFFFFFFFFu);
    // Beside the controls the host shows through.
    EXPECT_EQ(ws.logicalPixel(250, 100), 0xFFFFFFFFu);
    // The middle of the horizontal bar, which must have been painted over the window system's
    // background.
    EXPECT_NE(ws.logicalPixel(10 + 100, 150 + 8), kuvtest::Background);
}

} // namespace
