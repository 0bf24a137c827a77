// The focus frame that follows the focus widget and the size grip that
// resizes its window.

#include "window/kuvcursor.h"
#include "window/styles/kuvbasestyle.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/kuvfocusframe.h"
#include "window/widgets/kuvsizegrip.h"
#include "window/widgets/kuvwidget.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// The local position is worked out from the global one as the event is built, so a test can keep
// one global start point and add drag offsets to it.
void send(CkuvWidget *w, int type, const CkuvPoint &global, int button, int buttons)
{
    CkuvMouseEvent e(type, w->mapFromGlobal(global), global, button, buttons, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// Gives -1 when the child is not in the list, so callers that add to the result must rule that
// case out.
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
    // Declared first so that it is destroyed last, after the widgets on the stack.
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
    // The widget's rectangle grown by the margin on both sides: margins of 2 would give 98, 18,
    // 54, 34.
    EXPECT_EQ(frame.geometry(), CkuvRect(100 - h, 20 - v, 50 + 2 * h, 30 + 2 * v));
    EXPECT_TRUE(frame.isVisible());
    // The frame is placed directly before the widget it frames in the parent's child list.
    EXPECT_EQ(indexIn(&top, &frame) + 1, indexIn(&top, b));

    frame.setWidget(edge); // the margins stick out on the left
    EXPECT_EQ(frame.widget(), edge);
    EXPECT_FALSE(frame.isVisible());

    // A window without a parent leaves no place for a frame beside it, so the call ends with no
    // widget at all.
    frame.setWidget(&top);
    EXPECT_EQ(frame.widget(), nullptr);
    EXPECT_FALSE(frame.isVisible());
    // Gives the frame a widget again first, or the null call would have nothing to drop.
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
    ASSERT_TRUE(a->hasFocus());
    // Found by object name among the window's children; the cast rests on that name alone.
    CkuvFocusFrame *frame = nullptr;
    for (CkuvObject *o : top.children())
        if (o->name() == "kuv_focus_frame")
            frame = static_cast<CkuvFocusFrame *>(o);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), a);
    // Taken before the move, so the check needs only the shift from 20, 20 to 40, 40 and not the
    // margins.
    const CkuvRect before = frame->geometry();
    a->move(40, 40);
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
    // The grip sits in a page, not directly in the window, and the drag must still resize the
    // window.
    CkuvWidget *page = new CkuvWidget(&top);
    page->setGeometry(0, 0, 200, 100);
    CkuvSizeGrip *grip = new CkuvSizeGrip(page);
    grip->setGeometry(185, 85, 15, 15);
    top.show();
    EXPECT_EQ(grip->cursor().shape(), 8);
    EXPECT_EQ(grip->sizePolicy().horizontalPolicy(), CkuvSizePolicy::Minimum);
    EXPECT_TRUE(grip->sizeHint().width() >= 13);

    const CkuvPoint start = grip->mapToGlobal(CkuvPoint(5, 5));
    send(grip, 2, start, 1, 1);
    send(grip, 5, start + CkuvPoint(30, 20), 0, 1);
    // The offset from the press point is added to the size at the press: 200 + 30 by 100 + 20.
    EXPECT_EQ(top.size(), CkuvSize(230, 120));
    send(grip, 5, start + CkuvPoint(90, 90), 0, 2); // right button: nothing
    EXPECT_EQ(top.size(), CkuvSize(230, 120));
    // This would give -800 by -900; without a minimum size the window stops at 1 by 1.
    send(grip, 5, start - CkuvPoint(1000, 1000), 0, 1);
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
    // Hidden by the owner this time, so the return to normal must not show it again.
    grip->hide();
    top.showMaximized();
    top.showNormal();
    EXPECT_FALSE(grip->isVisible());
}
