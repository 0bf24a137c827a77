// The focus frame that follows the focus widget and the size grip that
// resizes its window.

#include "kernel/kuvconnection.h"
#include "window/kuvcursor.h"
#include "window/styles/kuvbasestyle.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvfocusframe.h"
#include "window/widgets/core/kuvsizegrip.h"
#include "window/widgets/core/kuvwidgetresizehandler.h"
#include "window/widgets/core/kuvwidget.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// A spontaneous mouse event at a point of the widget, as the input gives it.
void pointer(CkuvWidget *w, int type, const CkuvPoint &local, int button, int buttons)
{
    // The global position is worked out from where the widget is now. After a drag has moved the
    // widget, the same local point stands for another place on the screen.
    CkuvMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, 0);
    CkuvApplicationPlus::sendSpontaneousEvent(w, &e);
}

// Takes a global point, so that the steps of a drag can all be measured from one fixed start while
// the window changes its size.
void send(CkuvWidget *w, int type, const CkuvPoint &global, int button, int buttons)
{
    pointer(w, type, w->mapFromGlobal(global), button, buttons);
}

// Gives the place in the parent's child list, or -1 if the object is not one of its children.
int indexIn(const CkuvWidget *parent, const CkuvObject *child)
{
    const CkuvList<CkuvObject *> &kids = parent->children();
    for (int i = 0; i < kids.size(); ++i)
        if (kids.at(i) == child)
            return i;
    return -1;
}

} // namespace

TEST(FocusFrame, FramesWidgetsInsideTheirParentOnly)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 300, 200);
    CkuvWidget *a = new CkuvWidget(&top);
    a->setGeometry(20, 20, 50, 30);
    CkuvWidget *b = new CkuvWidget(&top);
    b->setGeometry(100, 20, 50, 30);
    CkuvWidget *edge = new CkuvWidget(&top);
    edge->setGeometry(0, 100, 50, 30);
    top.show();

    CkuvFocusFrame frame;
    frame.setWidget(b);
    EXPECT_EQ(frame.widget(), b);
    EXPECT_EQ(frame.parentWidget(), &top);
    const int v = frame.style()->pixelMetric(CkuvBaseStyle::MetricFocusFrameVMargin);
    const int h = frame.style()->pixelMetric(CkuvBaseStyle::MetricFocusFrameHMargin);
    // The frame reaches past the widget by the margin on each side, so its corner moves out by one
    // margin and its size grows by two. The margins are read from the style, so the test holds for
    // other values too.
    EXPECT_EQ(frame.geometry(), CkuvRect(100 - h, 20 - v, 50 + 2 * h, 30 + 2 * v));
    EXPECT_TRUE(frame.isVisible());
    // The frame must come directly before b in the child list.
    EXPECT_EQ(indexIn(&top, &frame) + 1, indexIn(&top, b));

    frame.setWidget(edge); // the margins stick out on the left
    // The frame hides but does not let go: widget() still names the widget it was given.
    EXPECT_EQ(frame.widget(), edge);
    EXPECT_FALSE(frame.isVisible());

    // A window has no parent for the frame to lie in, so it is refused and the frame ends up
    // without a widget.
    frame.setWidget(&top);
    EXPECT_EQ(frame.widget(), nullptr);
    EXPECT_FALSE(frame.isVisible());
    frame.setWidget(a);
    frame.setWidget(nullptr);
    EXPECT_EQ(frame.widget(), nullptr);
    EXPECT_FALSE(frame.isVisible());
    frame.setParent(nullptr); // the stack owns it, not the window
}

TEST(FocusFrame, TheApplicationsFrameFollowsTheFocus)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 300, 200);
    CkuvWidget *a = new CkuvWidget(&top);
    a->setGeometry(20, 20, 50, 30);
    a->setFocusPolicy(KUV::StrongFocus);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    a->setFocus();
    // The search below finds a frame only once the focus has really been given, so the test stops
    // here if it was not.
    ASSERT_TRUE(a->hasFocus());
    CkuvFocusFrame *frame = nullptr;
    // The frame is known only by its object name, and the cast relies on that name alone.
    for (CkuvObject *o : top.children())
        if (o->name() == "kuv_focus_frame")
            frame = static_cast<CkuvFocusFrame *>(o);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), a);
    const CkuvRect before = frame->geometry();
    a->move(40, 40);
    // The widget goes from (20, 20) to (40, 40), so the frame must shift by the same 20 each way.
    // No posted events are delivered in between: it has to follow at once.
    EXPECT_EQ(frame->geometry(), before.translated(20, 20));
    a->clearFocus();
    EXPECT_EQ(frame->widget(), nullptr);
    // Deleting the window takes the frame with it.
}

TEST(SizeGrip, DraggingResizesTheWindowDownToItsMinimum)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(100, 100, 200, 100);
    CkuvWidget *page = new CkuvWidget(&top);
    page->setGeometry(0, 0, 200, 100);
    // The grip sits on a page inside the window, which shows that it resizes the window and not
    // merely its own parent.
    CkuvSizeGrip *grip = new CkuvSizeGrip(page);
    grip->setGeometry(185, 85, 15, 15);
    top.show();
    EXPECT_EQ(grip->cursor().shape(), 8);
    EXPECT_EQ(grip->sizePolicy().horizontalPolicy(), CkuvSizePolicy::Minimum);
    EXPECT_TRUE(grip->sizeHint().width() >= 13);

    // Worked out once, before the window changes, since each later step is an offset from this
    // press.
    const CkuvPoint start = grip->mapToGlobal(CkuvPoint(5, 5));
    send(grip, 2, start, 1, 1);
    send(grip, 5, start + CkuvPoint(30, 20), 0, 1);
    // 200 + 30 by 100 + 20.
    EXPECT_EQ(top.size(), CkuvSize(230, 120));
    send(grip, 5, start + CkuvPoint(90, 90), 0, 2); // right button: nothing
    EXPECT_EQ(top.size(), CkuvSize(230, 120));
    send(grip, 5, start - CkuvPoint(1000, 1000), 0, 1);
    // The offset still counts from the press at 200 x 100, which would give a negative size;
    // without a minimum size the window stops at 1 x 1.
    EXPECT_EQ(top.size(), CkuvSize(1, 1));
    top.setMinimumSize(60, 40);
    send(grip, 5, start - CkuvPoint(1000, 1000), 0, 1);
    EXPECT_EQ(top.size(), CkuvSize(60, 40));
}

TEST(SizeGrip, HidesWhileTheWindowIsMaximisedUnlessTheOwnerHidIt)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(100, 100, 200, 100);
    CkuvSizeGrip *grip = new CkuvSizeGrip(&top);
    top.show();
    EXPECT_TRUE(grip->isVisible());
    top.showMaximized();
    EXPECT_FALSE(grip->isVisible());
    top.showNormal();
    EXPECT_TRUE(grip->isVisible());
    // Hidden by its owner this time, so going back to normal must not bring the grip back as it
    // did above.
    grip->hide();
    top.showMaximized();
    top.showNormal();
    EXPECT_FALSE(grip->isVisible());
}

TEST(ResizeHandler, ModesAndCursorsFollowThePointer)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 400, 300);
    CkuvWidget *w = new CkuvWidget(&top);
    w->setGeometry(50, 50, 100, 100);
    CkuvWidgetResizeHandler handler(w);
    top.show();
    // The border is four pixels wide. On a widget of 100 x 100, positions 0 to 3 and 96 to 99
    // count as edges, and a point near two edges is a corner.
    EXPECT_EQ(handler.range(), 4);
    const struct {
        CkuvPoint at;
        CkuvWidgetResizeHandler::MousePosition mode;
        int shape;
    } cases[] = {{CkuvPoint(3, 3), CkuvWidgetResizeHandler::TopLeft, 8},
                 {CkuvPoint(50, 2), CkuvWidgetResizeHandler::Top, 5},
                 {CkuvPoint(97, 98), CkuvWidgetResizeHandler::BottomRight, 8},
                 {CkuvPoint(2, 97), CkuvWidgetResizeHandler::BottomLeft, 7},
                 {CkuvPoint(98, 50), CkuvWidgetResizeHandler::Right, 6},
                 {CkuvPoint(50, 50), CkuvWidgetResizeHandler::Center, 0}};
    for (const auto &c : cases) {
        pointer(w, 5, c.at, 0, 0);
        EXPECT_EQ(handler.mode(), c.mode) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(w->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
    handler.setActive(CkuvWidgetResizeHandler::Resize, false);
    pointer(w, 5, CkuvPoint(3, 3), 0, 0);
    // The same point gave TopLeft above; with resizing off it counts as the inside and the cursor
    // goes back to shape 0.
    EXPECT_EQ(handler.mode(), CkuvWidgetResizeHandler::Center);
    EXPECT_EQ(w->cursor().shape(), 0);
}

TEST(ResizeHandler, DraggingResizesWithinLimitsAndMovesInsideTheParent)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 400, 300);
    CkuvWidget *w = new CkuvWidget(&top);
    w->setGeometry(50, 50, 100, 100);
    w->setMinimumSize(80, 10);
    CkuvWidgetResizeHandler handler(w);
    int activations = 0;
    CkuvConnection::connection(&handler, "activate", nullptr, [&activations]() { ++activations; });
    top.show();

    // The left edge dragged far right stops at the minimum width.
    pointer(w, 2, CkuvPoint(1, 50), 1, 1);
    EXPECT_EQ(activations, 1);
    pointer(w, 5, CkuvPoint(90, 50), 0, 1);
    // The widget covers columns 50 to 149. Its right edge stays at 149 and the minimum width is
    // 80, so the left edge stops at 70.
    EXPECT_EQ(w->geometry(), CkuvRect(149 + 1 - 80, 50, 80, 100));
    // The release ends this drag, so the next press starts afresh from the geometry set below.
    pointer(w, 3, CkuvPoint(1, 50), 1, 0);

    // The bottom-right corner grows with the pointer.
    w->setGeometry(50, 50, 100, 100);
    pointer(w, 2, CkuvPoint(98, 98), 1, 1);
    pointer(w, 5, CkuvPoint(118, 108), 0, 1);
    // The pointer went 20 right and 10 down from the press, and the size grows by just that much.
    EXPECT_EQ(w->geometry(), CkuvRect(50, 50, 120, 110));
    pointer(w, 3, CkuvPoint(118, 108), 1, 0);

    // The inside moves it, but not out of the parent.
    w->setGeometry(50, 50, 100, 100);
    pointer(w, 2, CkuvPoint(50, 50), 1, 1);
    pointer(w, 5, CkuvPoint(60, 70), 0, 1);
    EXPECT_EQ(w->geometry(), CkuvRect(60, 70, 100, 100));
    pointer(w, 5, CkuvPoint(-500, -500), 0, 1);
    EXPECT_EQ(w->pos(), CkuvPoint(-50, -50)); // the pointer is held at the parent's corner
    pointer(w, 5, CkuvPoint(5000, 5000), 0, 1);
    // The pointer is held at (400, 300), the parent's far corner, and the widget keeps the 50 by
    // 50 offset at which it was grabbed, giving (350, 250).
    EXPECT_EQ(w->pos(), CkuvPoint(400 - 50, 300 - 50));
    pointer(w, 3, CkuvPoint(0, 0), 1, 0);

    // A move without a button only chooses the mode.
    const CkuvRect before = w->geometry();
    pointer(w, 5, CkuvPoint(10, 10), 0, 0);
    EXPECT_EQ(w->geometry(), before);
}

TEST(ResizeHandler, WithoutResizingEveryDragMovesAndMaximisedWindowsStay)
{
    WindowSystem ws;
    CkuvWidget win;
    win.setGeometry(100, 100, 200, 150);
    CkuvWidgetResizeHandler handler(&win);
    handler.setActive(CkuvWidgetResizeHandler::Resize, false);
    win.show();
    // This point lies in the top left corner, where a press would start a resize if resizing were
    // on.
    pointer(&win, 2, CkuvPoint(1, 1), 1, 1);
    // The global point is given outright: (111, 121) less the (1, 1) where the window was grabbed
    // puts it at (110, 120), with its size unchanged.
    CkuvMouseEvent drag(5, CkuvPoint(11, 21), CkuvPoint(111, 121), 0, 1, 0);
    CkuvApplicationPlus::sendSpontaneousEvent(&win, &drag);
    EXPECT_EQ(win.geometry(), CkuvRect(110, 120, 200, 150));
    pointer(&win, 3, CkuvPoint(1, 1), 1, 0);

    handler.setActive(CkuvWidgetResizeHandler::Resize, true);
    win.showMaximized();
    // Read after maximising, so the comparison below is with the maximised geometry.
    const CkuvRect full = win.geometry();
    pointer(&win, 2, CkuvPoint(1, 1), 1, 1);
    pointer(&win, 5, CkuvPoint(40, 40), 0, 1);
    // Resizing is on again and the press is at a corner, yet a maximised window is neither resized
    // nor moved.
    EXPECT_EQ(win.geometry(), full);
}
