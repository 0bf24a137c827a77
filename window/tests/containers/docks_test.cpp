// Dock widgets in a main window: adding, splitting, removing, previews and
// drops, separator drags, the dock widget's own settings, and the saved
// layout state (round trip and refusal of malformed states).

#include "kernel/file/kuvtextstream.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/containers/kuvdockwidgetlayout.h"
#include "window/widgets/containers/kuvdockwidgetseparator.h"
#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <type_traits>
#include <utility>

// Areas and features that callers combine are sets of their own type.
static_assert(std::is_same<decltype(KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea), KUV::DockWidgetAreas>::value,
              "dock areas combine into a set");
static_assert(std::is_same<decltype(Zarvik::CkuvDockWidget::DockWidgetClosable | Zarvik::CkuvDockWidget::DockWidgetMovable),
                           Zarvik::CkuvDockWidget::DockWidgetFeatures>::value,
              "dock features combine into a set");
// Separator drags of a whole area report a change as a number.
static_assert(std::is_same<decltype(std::declval<Zarvik::CkuvMainWindowLayout &>().constrain(nullptr, 0)), int>::value,
              "an area's constrain gives a number");

using namespace Zarvik;
using kuvtest::Filled;
using kuvtest::WindowSystem;

namespace {

CkuvMainWindowLayout *layoutOf(CkuvMainWindow *w) { return static_cast<CkuvMainWindowLayout *>(w->layout()); }

CkuvDockWidgetLayout *areaLayout(CkuvMainWindow *w, int pos)
{
    CkuvLayoutItem *item = layoutOf(w)->layout_info.at(pos).item;
    return item ? static_cast<CkuvDockWidgetLayout *>(item->layout()) : nullptr;
}

CkuvDockWidgetSeparator *areaSeparator(CkuvMainWindow *w, int pos)
{
    CkuvLayoutItem *sep = layoutOf(w)->layout_info.at(pos).sep;
    return sep ? static_cast<CkuvDockWidgetSeparator *>(sep->widget()) : nullptr;
}

std::string text(const CkuvRect &r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

std::string saved(CkuvMainWindow *w)
{
    CkuvString text;
    CkuvTextStream s(&text, CkuvTextStream::WriteOnly);
    layoutOf(w)->saveState(s);
    s.flush();
    return text.toStdString();
}

bool restore(CkuvMainWindow *w, const std::string &state)
{
    CkuvString text = CkuvString::fromStdString(state);
    CkuvTextStream s(&text, CkuvTextStream::ReadOnly);
    return layoutOf(w)->restoreState(s);
}

void send(CkuvWidget *w, int type, const CkuvPoint &global, int button, int buttons)
{
    CkuvMouseEvent e(type, w->mapFromGlobal(global), global, button, buttons, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// Press at `from`, move to each point, release at the last (global points).
void drag(CkuvWidget *w, const CkuvPoint &from, const std::vector<CkuvPoint> &to)
{
    send(w, CkuvEvent::MouseButtonPress, from, 1, 1);
    for (const CkuvPoint &p : to)
        send(w, CkuvEvent::MouseMove, p, 0, 1);
    send(w, CkuvEvent::MouseButtonRelease, to.empty() ? from : to.back(), 1, 0);
}

// A main window 400 x 300 at the screen's origin with a grey centre.
struct DockTest : ::testing::Test {
    WindowSystem ws;
    CkuvMainWindow win;
    Filled *centre = nullptr;
    void SetUp() override
    {
        win.setGeometry(0, 0, 400, 300);
        centre = new Filled(0x808080);
        centre->setMinimumSize(40, 40);
        win.setCentralWidget(centre);
    }
    CkuvDockWidget *dock(const std::string &name, kuint32 colour)
    {
        CkuvDockWidget *d = new CkuvDockWidget(name, &win);
        d->setName(name);
        Filled *content = new Filled(colour);
        content->setMinimumSize(30, 30);
        d->setWidget(content);
        return d;
    }
    void showWindow()
    {
        win.show();
        kuvtest::deliverPosted();
    }
    // Dock "a" on the left, "b" at the bottom, shown; the state they make.
    std::string leftAndBottom(CkuvDockWidget **a, CkuvDockWidget **b)
    {
        *a = dock("a", 0xff0000);
        *b = dock("b", 0x00ff00);
        win.addDockWidget(KUV::LeftDockWidgetArea, *a);
        win.addDockWidget(KUV::BottomDockWidgetArea, *b);
        showWindow();
        return saved(&win);
    }
};

TEST_F(DockTest, DocksOnThreeSidesTakeTheirAreas)
{
    CkuvDockWidget *left = dock("left", 0xff0000);
    CkuvDockWidget *right = dock("right", 0x00c000);
    CkuvDockWidget *bottom = dock("bottom", 0x0000ff);
    win.addDockWidget(KUV::LeftDockWidgetArea, left);
    win.addDockWidget(KUV::RightDockWidgetArea, right);
    win.addDockWidget(KUV::BottomDockWidgetArea, bottom);
    showWindow();
    EXPECT_EQ(win.dockWidgetArea(left), KUV::LeftDockWidgetArea);
    EXPECT_EQ(win.dockWidgetArea(right), KUV::RightDockWidgetArea);
    EXPECT_EQ(win.dockWidgetArea(bottom), KUV::BottomDockWidgetArea);
    EXPECT_EQ(areaLayout(&win, 0)->orientation(), KUV::Vertical);
    EXPECT_EQ(areaLayout(&win, 3)->orientation(), KUV::Horizontal);
    // Left area at the left edge, right at the right edge, the bottom area
    // spans the width under both (bottom corners belong to it).
    const CkuvRect l = left->geometry(), r = right->geometry(), b = bottom->geometry(), c = centre->geometry();
    EXPECT_EQ(l.left(), 0);
    EXPECT_EQ(r.right(), 399);
    EXPECT_EQ(b.left(), 0);
    EXPECT_EQ(b.right(), 399);
    EXPECT_EQ(b.bottom(), 299);
    EXPECT_LT(l.right(), c.left());
    EXPECT_GT(r.left(), c.right());
    EXPECT_LT(c.bottom(), b.top());
    EXPECT_LE(l.bottom(), b.top());
    EXPECT_TRUE(areaSeparator(&win, 0)->isVisible());
    ws.savePng("mainwindow_docks.png");
    const CkuvPoint lc = left->widget()->mapToGlobal(left->widget()->rect().center());
    const CkuvPoint rc = right->widget()->mapToGlobal(right->widget()->rect().center());
    const CkuvPoint bc = bottom->widget()->mapToGlobal(bottom->widget()->rect().center());
    EXPECT_EQ(ws.logicalPixel(lc.x(), lc.y()), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(rc.x(), rc.y()), 0xFF00C000u);
    EXPECT_EQ(ws.logicalPixel(bc.x(), bc.y()), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(c.center().x(), c.center().y()), 0xFF808080u);
}

TEST_F(DockTest, AddingSplittingMovingAndRemoving)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("b", 0x00ff00);
    CkuvDockWidget *c = dock("c", 0x0000ff);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::LeftDockWidgetArea, b);
    showWindow();
    CkuvDockWidgetLayout *left = areaLayout(&win, 0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->count(), 3); // a, separator, b
    EXPECT_EQ(left->itemAt(1)->widget(), b);
    EXPECT_LT(a->geometry().bottom(), b->geometry().top()); // a column
    // Split b: b and c side by side in a nested row, b first.
    win.splitDockWidget(b, c, KUV::Horizontal);
    kuvtest::deliverPosted();
    ASSERT_EQ(left->count(), 3);
    CkuvLayout *nested = left->itemAt(1)->layout();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(static_cast<CkuvDockWidgetLayout *>(nested)->orientation(), KUV::Horizontal);
    EXPECT_EQ(nested->itemAt(0)->widget(), b);
    EXPECT_EQ(nested->itemAt(1)->widget(), c);
    EXPECT_LT(b->geometry().right(), c->geometry().left());
    EXPECT_EQ(win.dockWidgetArea(c), KUV::LeftDockWidgetArea);
    // Adding to the top area takes c out of the nested row, which is left
    // with b alone.
    win.addDockWidget(KUV::TopDockWidgetArea, c);
    kuvtest::deliverPosted();
    EXPECT_EQ(win.dockWidgetArea(c), KUV::TopDockWidgetArea);
    EXPECT_EQ(nested->count(), 1);
    // Removing the last dock widget of an area empties its slot at once.
    win.removeDockWidget(c);
    EXPECT_EQ(layoutOf(&win)->layout_info.at(2).item, nullptr);
    EXPECT_EQ(c->parentWidget(), &win);
    kuvtest::StdoutCapture out;
    EXPECT_EQ(win.dockWidgetArea(c), KUV::NoDockWidgetArea);
    EXPECT_EQ(out.text(), "CkuvMainWindow::dockWidgetArea: dockwidget' is not managed by this main window.\n");
}

TEST_F(DockTest, DeletingADockWidgetEmptiesItsArea)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("b", 0x00ff00);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::RightDockWidgetArea, b);
    showWindow();
    CkuvPointer<CkuvObject> left(areaLayout(&win, 0));
    delete a;
    // The emptied layout goes through the event loop; meanwhile it takes
    // no room.
    kuvtest::deliverPosted();
    EXPECT_EQ(centre->geometry().left(), 0);
    CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(layoutOf(&win)->layout_info.at(0).item, nullptr);
    EXPECT_EQ(layoutOf(&win)->layout_info.at(0).sep, nullptr);
    const std::string state = saved(&win);
    EXPECT_TRUE(restore(&win, state));
    EXPECT_EQ(win.dockWidgetArea(b), KUV::RightDockWidgetArea);
}

TEST_F(DockTest, AreaChecksRefuse)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    a->setAllowedAreas(KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea);
    {
        kuvtest::StdoutCapture out;
        win.addDockWidget(KUV::TopDockWidgetArea, a);
        win.addDockWidget(KUV::TopDockWidgetArea, a, KUV::Horizontal);
        EXPECT_EQ(out.text(), "CkuvMainWindow::addDockWidget: specified area is not an allowed area\n"
                              "CkuvMainWindow::addDockWidget: specified 'area' is not an allowed area \n");
    }
    EXPECT_EQ(layoutOf(&win)->layout_info.at(2).item, nullptr);
    CkuvDockWidget *b = dock("b", 0x00ff00);
    win.addDockWidget(KUV::TopDockWidgetArea, b);
    kuvtest::StdoutCapture out;
    win.splitDockWidget(b, a, KUV::Horizontal);
    EXPECT_EQ(out.text(), "CkuvMainWindow::splitDockWidget, specified 'area' is not an allowed area\n");
}

// A value naming several areas that the dock allows docks in the left area,
// in both forms, whether or not it names the left one; a dock that does not
// allow the left area refuses it.
TEST_F(DockTest, AValueOfSeveralAreasDocksLeftWhereAllowed)
{
    struct Case {
        int allowed, area;
        bool docks;
    } cases[] = {
        {15, 3, true},   {15, 13, true}, {5, 5, true},  {15, 12, true}, {15, 6, true}, {15, 0, false},
        {12, 12, false}, {6, 6, false},  {3, 5, false}, {15, 16, false},
    };
    for (const Case &c : cases)
        for (int form = 2; form <= 3; ++form) {
            const std::string what = std::to_string(c.allowed) + " " + std::to_string(c.area) + " form " +
                                     std::to_string(form);
            CkuvDockWidget *d = dock("d", 0xff0000);
            d->setAllowedAreas(KUV::DockWidgetAreas(c.allowed));
            kuvtest::StdoutCapture out;
            if (form == 2)
                win.addDockWidget(KUV::DockWidgetArea(c.area), d);
            else
                win.addDockWidget(KUV::DockWidgetArea(c.area), d, KUV::Vertical);
            const std::string text = out.text();
            const KUV::DockWidgetArea area = win.dockWidgetArea(d);
            if (c.docks) {
                EXPECT_EQ(text, "") << what;
                EXPECT_EQ(area, KUV::LeftDockWidgetArea) << what;
                ASSERT_NE(areaLayout(&win, 0), nullptr) << what;
                EXPECT_EQ(areaLayout(&win, 0)->orientation(), KUV::Vertical) << what;
            } else {
                EXPECT_EQ(text.rfind("CkuvMainWindow::addDockWidget: specified ", 0), 0u) << what;
                EXPECT_EQ(area, KUV::NoDockWidgetArea) << what;
            }
            delete d;
            kuvtest::deliverPosted();
            CkuvApplicationPlus::sendPostedEvents(nullptr, CkuvEvent::DeferredDelete);
        }

    // On a shown window (top and bottom asked for) it is drawn at the left
    // edge beside the centre, not over it.
    showWindow();
    CkuvDockWidget *d = dock("d", 0xff0000);
    win.addDockWidget(KUV::DockWidgetArea(KUV::TopDockWidgetArea | KUV::BottomDockWidgetArea), d);
    kuvtest::deliverPosted();
    ws.savePng("dock_several_areas.png");
    const CkuvRect c = centre->geometry();
    EXPECT_EQ(d->geometry().left(), 0);
    EXPECT_LT(d->geometry().right(), c.left());
    EXPECT_EQ(ws.logicalPixel(c.center().x(), c.center().y()), 0xFF808080u);
    const CkuvPoint at = d->widget()->mapToGlobal(d->widget()->rect().center());
    EXPECT_EQ(ws.logicalPixel(at.x(), at.y()), 0xFFFF0000u);
}

TEST_F(DockTest, SeparatorBetweenDocksFollowsThePointerWithinMinimums)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("b", 0x00ff00);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::LeftDockWidgetArea, b);
    showWindow();
    CkuvDockWidgetLayout *left = areaLayout(&win, 0);
    CkuvDockWidgetSeparator *sep = static_cast<CkuvDockWidgetSeparator *>(left->layout_info.at(1).item->widget());
    ASSERT_TRUE(sep->isVisible());
    const int ha = a->height(), hb = b->height();
    const CkuvPoint press = sep->mapToGlobal(CkuvPoint(5, 2));
    // A right-button press starts nothing.
    send(sep, CkuvEvent::MouseButtonPress, press, 2, 2);
    EXPECT_FALSE(sep->isDragging());
    EXPECT_EQ(left->save_layout_info, nullptr);
    send(sep, CkuvEvent::MouseButtonPress, press, 1, 1);
    EXPECT_TRUE(sep->isDragging());
    send(sep, CkuvEvent::MouseMove, press + CkuvPoint(0, 20), 0, 1);
    EXPECT_EQ(a->height(), ha + 20);
    EXPECT_EQ(b->height(), hb - 20);
    // Every move starts from the press: back at the press point, back to
    // the arrangement of the press.
    send(sep, CkuvEvent::MouseMove, press, 0, 1);
    EXPECT_EQ(a->height(), ha);
    // Far down: b stops at its minimum.
    send(sep, CkuvEvent::MouseMove, press + CkuvPoint(0, 1000), 0, 1);
    EXPECT_EQ(b->height(), b->minimumSizeHint().height());
    EXPECT_EQ(a->height() + b->height(), ha + hb);
    send(sep, CkuvEvent::MouseButtonRelease, press + CkuvPoint(0, 1000), 1, 0);
    EXPECT_FALSE(sep->isDragging());
    EXPECT_EQ(left->save_layout_info, nullptr);
}

// The separator of a whole area belongs to no entry of the area's layout;
// its drag resizes the area against the centre.
TEST_F(DockTest, AreaSeparatorResizesTheArea)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    CkuvDockWidget *r = dock("r", 0x00ff00);
    win.addDockWidget(KUV::RightDockWidgetArea, r);
    showWindow();
    CkuvDockWidgetSeparator *sep = areaSeparator(&win, 0);
    ASSERT_TRUE(sep->isVisible());
    const int wa = a->width(), wc = centre->width(), wr = r->width();
    const CkuvPoint press = sep->mapToGlobal(CkuvPoint(2, 50));
    drag(sep, press, {press + CkuvPoint(15, 0), press + CkuvPoint(30, 3)});
    kuvtest::deliverPosted();
    EXPECT_EQ(a->width(), wa + 30);
    EXPECT_EQ(centre->width(), wc - 30);
    EXPECT_EQ(r->width(), wr);
    EXPECT_EQ(sep->geometry().left(), a->geometry().right() + 1);
    // The right area's separator moves the other way: dragging it left
    // widens the right area, taking from the centre down to its minimum,
    // then from the opposite area.
    CkuvDockWidgetSeparator *rsep = areaSeparator(&win, 1);
    const CkuvPoint rpress = rsep->mapToGlobal(CkuvPoint(2, 50));
    drag(rsep, rpress, {rpress - CkuvPoint(1000, 0)});
    kuvtest::deliverPosted();
    EXPECT_EQ(centre->width(), 40);
    EXPECT_EQ(a->width(), areaLayout(&win, 0)->minimumSize().width());
    EXPECT_EQ(a->width() + centre->width() + r->width() + 2 * sep->width(), 400);
}

// Inserting hands back the new entry, with a separator on the side that
// keeps entries and separators alternating.
TEST_F(DockTest, InsertGivesTheNewEntry)
{
    CkuvDockWidgetLayout *l = layoutOf(&win)->layoutForArea(KUV::LeftDockWidgetArea);
    CkuvLayoutItem *ia = new CkuvWidgetItem(dock("a", 0xff0000));
    CkuvLayoutItem *ib = new CkuvWidgetItem(dock("b", 0x00ff00));
    CkuvLayoutItem *ic = new CkuvWidgetItem(dock("c", 0x0000ff));
    CkuvDockWidgetLayoutInfo *e = &l->insert(-1, ia);
    EXPECT_EQ(e, &l->layout_info[0]);
    e = &l->insert(7, ib); // past the end: appended after a separator
    EXPECT_EQ(e, &l->layout_info[2]);
    e = &l->insert(1, ic); // before b, with a separator after it
    EXPECT_EQ(e, &l->layout_info[2]);
    EXPECT_EQ(e->item, ic);
    e->cur_size = 42;
    const std::vector<CkuvLayoutItem *> items = {ia, nullptr, ic, nullptr, ib};
    ASSERT_EQ(l->layout_info.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l->layout_info.at(i).is_sep, items[i] == nullptr) << i;
        if (items[i]) {
            EXPECT_EQ(l->layout_info.at(i).item, items[i]) << i;
        }
    }
    EXPECT_EQ(l->layout_info.at(2).cur_size, 42);
}

// The unit's free operations: the half a drop takes, which splits fit, and
// finding a dock widget in a tree of rows and columns.
TEST_F(DockTest, SplitHalvesFitsAndLookUp)
{
    const CkuvRect r(0, 0, 100, 50);
    const CkuvPoint upperLeft(10, 10), lowerLeft(10, 40);
    const int LR = KUV::LeftDockWidgetArea | KUV::RightDockWidgetArea;
    const struct {
        KUV::Orientation o;
        int area, allowed;
        CkuvPoint p;
        int areaAfter;
        CkuvRect half;
    } cases[] = {
        {KUV::Horizontal, KUV::LeftDockWidgetArea, 15, upperLeft, KUV::LeftDockWidgetArea, CkuvRect::fromCoords(0, 0, 46, 49)},
        {KUV::Horizontal, KUV::RightDockWidgetArea, 15, upperLeft, KUV::RightDockWidgetArea, CkuvRect::fromCoords(53, 0, 99, 49)},
        {KUV::Vertical, KUV::TopDockWidgetArea, 15, upperLeft, KUV::TopDockWidgetArea, CkuvRect::fromCoords(0, 0, 99, 21)},
        {KUV::Vertical, KUV::BottomDockWidgetArea, 15, upperLeft, KUV::BottomDockWidgetArea, CkuvRect::fromCoords(0, 28, 99, 49)},
        // Not allowed: the side of the point, then the other side, then
        // above or below the centre.
        {KUV::Horizontal, KUV::TopDockWidgetArea, LR, upperLeft, KUV::LeftDockWidgetArea, CkuvRect::fromCoords(0, 0, 46, 49)},
        {KUV::Horizontal, KUV::TopDockWidgetArea, KUV::RightDockWidgetArea, upperLeft, KUV::RightDockWidgetArea, CkuvRect::fromCoords(53, 0, 99, 49)},
        {KUV::Horizontal, KUV::TopDockWidgetArea, KUV::BottomDockWidgetArea, lowerLeft, KUV::BottomDockWidgetArea, CkuvRect::fromCoords(0, 28, 99, 49)},
        {KUV::Vertical, KUV::LeftDockWidgetArea, KUV::TopDockWidgetArea, upperLeft, KUV::TopDockWidgetArea, CkuvRect::fromCoords(0, 0, 99, 21)},
        {KUV::Horizontal, KUV::TopDockWidgetArea, KUV::BottomDockWidgetArea, upperLeft, KUV::TopDockWidgetArea, CkuvRect()},
        {KUV::Horizontal, KUV::LeftDockWidgetArea, 0, upperLeft, KUV::LeftDockWidgetArea, CkuvRect()},
    };
    for (const auto &c : cases) {
        int area = c.area;
        const CkuvRect half = trySplit(c.o, area, c.allowed, r, c.p, 6);
        EXPECT_EQ(text(half), text(c.half)) << c.o << " " << c.area << " " << c.allowed;
        if (c.half.isValid()) {
            EXPECT_EQ(area, c.areaAfter) << c.o << " " << c.area << " " << c.allowed;
        }
    }
    {
        kuvtest::StdoutCapture out;
        int area = 16;
        EXPECT_FALSE(trySplit(KUV::Horizontal, area, 16, r, upperLeft, 6).isValid());
        EXPECT_EQ(out.text(), "CkuvDockWidgetLayout: internal error\n");
    }
    EXPECT_EQ(getAllowedAreas(r, CkuvSize(40, 30), CkuvSize(40, 30), 6), LR);
    EXPECT_EQ(getAllowedAreas(r, CkuvSize(50, 20), CkuvSize(50, 20), 6),
              KUV::TopDockWidgetArea | KUV::BottomDockWidgetArea);
    EXPECT_EQ(getAllowedAreas(r, CkuvSize(50, 30), CkuvSize(50, 30), 6), 0);

    CkuvDockWidget *a = dock("a", 0xff0000), *b = dock("b", 0x00ff00), *c = dock("c", 0x0000ff);
    CkuvDockWidget *stray = dock("stray", 0xffff00);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::LeftDockWidgetArea, b);
    win.splitDockWidget(b, c, KUV::Horizontal);
    CkuvDockWidgetLayout *left = areaLayout(&win, 0);
    CkuvDockWidgetLayout *row = static_cast<CkuvDockWidgetLayout *>(left->itemAt(1)->layout());
    ASSERT_NE(row, nullptr);
    CkuvDockWidgetLayout *found = left;
    int index = 0;
    locateDockWidget(c, found, index);
    EXPECT_EQ(found, row);
    EXPECT_EQ(index, 2);
    found = left;
    locateDockWidget(a, found, index);
    EXPECT_EQ(found, left);
    EXPECT_EQ(index, 0);
    locateDockWidget(stray, found, index);
    EXPECT_EQ(index, -1);
}

// An area asked for by a combined value is the left one throughout: its
// separator still widens it when dragged sideways.
TEST_F(DockTest, ACombinedAreaValueGivesTheLeftArea)
{
    CkuvDockWidgetLayout *l = layoutOf(&win)->layoutForArea(KUV::DockWidgetArea(3));
    EXPECT_EQ(l, areaLayout(&win, 0));
    EXPECT_EQ(l->area(), KUV::LeftDockWidgetArea);
    EXPECT_EQ(l->orientation(), KUV::Vertical);
    CkuvDockWidget *a = dock("a", 0xff0000);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    showWindow();
    ASSERT_EQ(areaLayout(&win, 0), l);
    const int wa = a->width();
    CkuvDockWidgetSeparator *sep = areaSeparator(&win, 0);
    const CkuvPoint press = sep->mapToGlobal(CkuvPoint(2, 50));
    drag(sep, press, {press + CkuvPoint(20, 0)});
    kuvtest::deliverPosted();
    EXPECT_EQ(a->width(), wa + 20);
}

// Appending across a fresh area's orientation turns the area and adds the
// dock widget alone: no empty nested entry that would keep the area alive.
TEST_F(DockTest, AppendingAcrossAFreshAreaTurnsIt)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    win.addDockWidget(KUV::LeftDockWidgetArea, a, KUV::Horizontal);
    CkuvDockWidgetLayout *l = areaLayout(&win, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->orientation(), KUV::Horizontal);
    EXPECT_EQ(l->count(), 1);
    EXPECT_EQ(l->itemAt(0)->widget(), a);
    win.removeDockWidget(a);
    EXPECT_EQ(layoutOf(&win)->layout_info.at(0).item, nullptr);
}

// A drag preview over an empty area is the strip the area would take: the
// dragged size across the window, inside the area's separator.
TEST_F(DockTest, PreviewOverAnEmptyAreaIsItsStrip)
{
    enum Case { DockedBesideAnother, Floating, AloneInItsArea };
    for (Case c : {DockedBesideAnother, Floating, AloneInItsArea}) {
        SCOPED_TRACE(int(c));
        CkuvMainWindow w;
        w.setGeometry(0, 0, 400, 300);
        Filled *middle = new Filled(0x808080);
        w.setCentralWidget(middle);
        CkuvDockWidget *l = new CkuvDockWidget("l", &w);
        l->setWidget(new Filled(0xff0000));
        w.addDockWidget(KUV::LeftDockWidgetArea, l);
        if (c != AloneInItsArea) {
            CkuvDockWidget *k = new CkuvDockWidget("k", &w);
            k->setWidget(new Filled(0x00ff00));
            w.addDockWidget(KUV::LeftDockWidgetArea, k);
        }
        w.show();
        kuvtest::deliverPosted();
        if (c == Floating) {
            l->setFloating(true);
            kuvtest::deliverPosted();
        }
        CkuvMainWindowLayout *ml = layoutOf(&w);
        // Ten pixels above the bottom edge of the centre: the empty bottom area.
        const CkuvPoint at = middle->mapToGlobal(CkuvPoint(middle->width() / 2, middle->height() - 10));
        ml->saveLayoutInfo();
        const CkuvRect r = ml->placeDockWidget(l, CkuvRect(0, 0, 80, 60), at);
        ml->resetLayoutInfo();
        ml->discardLayoutInfo();
        const int ext = areaSeparator(&w, 0)->width();
        EXPECT_EQ(text(r), text(CkuvRect(w.mapToGlobal(CkuvPoint(0, 300 - 60 + ext)), CkuvSize(400, 60 - ext))));
        EXPECT_EQ(w.dockWidgetArea(l), KUV::LeftDockWidgetArea);
    }
    // A window never laid out has no strip to show.
    CkuvDockWidget *a = dock("a", 0xff0000);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    CkuvMainWindowLayout *ml = layoutOf(&win);
    ASSERT_FALSE(ml->geometry().isValid());
    const CkuvPoint nearBottom = centre->mapToGlobal(CkuvPoint(centre->width() / 2, centre->height() - 10));
    ASSERT_EQ(ml->locateDockWidget(a, nearBottom), KUV::BottomDockWidgetArea);
    ml->saveLayoutInfo();
    const CkuvRect r = ml->placeDockWidget(a, CkuvRect(0, 0, 80, 60), nearBottom);
    ml->resetLayoutInfo();
    ml->discardLayoutInfo();
    EXPECT_FALSE(r.isValid()) << text(r);
}

TEST_F(DockTest, DockWidgetSettings)
{
    CkuvDockWidget *d = dock("d", 0xff0000);
    EXPECT_EQ(d->features(), 7);
    EXPECT_EQ(d->allowedAreas(), 15);
    EXPECT_NE(d->titleBar()->floatButton(), nullptr);
    EXPECT_NE(d->titleBar()->closeButton(), nullptr);
    // The signals carry the flag types their signatures name.
    std::vector<int> features, areas, tops;
    CkuvConnection::connection(d, "featuresChanged(CkuvDockWidget::DockWidgetFeatures)", nullptr,
                               [&](CkuvDockWidget::DockWidgetFeatures f) { features.push_back(f); });
    CkuvConnection::connection(d, "allowedAreasChanged(KUV::DockWidgetAreas)", nullptr,
                               [&](KUV::DockWidgetAreas a) { areas.push_back(a); });
    CkuvConnection::connection(d, "topLevelChanged(bool)", nullptr, [&](bool t) { tops.push_back(t); });
    d->setFeatures(8);
    EXPECT_EQ(d->features(), 0);
    EXPECT_EQ(d->titleBar()->floatButton(), nullptr);
    EXPECT_EQ(d->titleBar()->closeButton(), nullptr);
    EXPECT_EQ(features, std::vector<int>{0});
    d->setAllowedAreas(31);
    EXPECT_EQ(d->allowedAreas(), 15);
    d->setAllowedAreas(KUV::DockWidgetAreas(KUV::LeftDockWidgetArea) | KUV::TopDockWidgetArea);
    const KUV::DockWidgetAreas allowed = d->allowedAreas();
    EXPECT_EQ(allowed, 5);
    EXPECT_EQ(areas, (std::vector<int>{5}));
    d->setAllowedAreas(KUV::AllDockWidgetAreas);
    d->setFeatures(CkuvDockWidget::DockWidgetFeatures(CkuvDockWidget::DockWidgetMovable));
    const CkuvDockWidget::DockWidgetFeatures movable = d->features();
    EXPECT_EQ(movable, 2);
    EXPECT_EQ(d->titleBar()->closeButton(), nullptr);
    d->setFeatures(0);
    win.addDockWidget(KUV::LeftDockWidgetArea, d);
    showWindow();
    // Not closable: closing leaves it open.
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());
    d->setFloating(true);
    d->setFloating(true);
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(tops, std::vector<int>{1});
    // A floating dock widget takes no room: its area is empty.
    kuvtest::deliverPosted();
    EXPECT_FALSE(areaSeparator(&win, 0)->isVisible());
    EXPECT_EQ(centre->geometry().left(), 0);
    d->setFeatures(7);
    EXPECT_TRUE(d->close());
    EXPECT_FALSE(d->isVisible());
}

// A dock widget made without a parent docks as one made in the window does,
// added to an area or split beside another: a child of the window, shown
// in its place; its float button then floats it and docks it again.
TEST_F(DockTest, ADockMadeWithoutAParentDocksAsOneMadeInTheWindow)
{
    for (bool split : {false, true}) {
        CkuvRect expected;
        for (bool parentless : {false, true}) {
            const std::string what = std::string(split ? "split" : "added") + (parentless ? ", no parent" : ", in the window");
            CkuvMainWindow w;
            w.setGeometry(0, 0, 400, 300);
            Filled *middle = new Filled(0x808080);
            middle->setMinimumSize(40, 40);
            w.setCentralWidget(middle);
            CkuvDockWidget *first = nullptr;
            if (split) {
                first = new CkuvDockWidget("a", &w);
                first->setWidget(new Filled(0x0000ff));
                w.addDockWidget(KUV::LeftDockWidgetArea, first);
            }
            CkuvDockWidget *d = parentless ? new CkuvDockWidget("d") : new CkuvDockWidget("d", &w);
            Filled *content = new Filled(0xff0000);
            content->setMinimumSize(30, 30);
            d->setWidget(content);
            if (split)
                w.splitDockWidget(first, d, KUV::Vertical);
            else
                w.addDockWidget(KUV::LeftDockWidgetArea, d);
            w.show();
            kuvtest::deliverPosted();
            if (parentless)
                ws.savePng(split ? "dock_without_parent_split.png" : "dock_without_parent.png");

            EXPECT_EQ(d->parentWidget(), &w) << what;
            EXPECT_FALSE(d->isWindow()) << what;
            EXPECT_TRUE(d->isVisible()) << what;
            EXPECT_EQ(w.dockWidgetArea(d), KUV::LeftDockWidgetArea) << what;
            if (!parentless)
                expected = d->geometry();
            EXPECT_EQ(text(d->geometry()), text(expected)) << what;
            EXPECT_LT(d->geometry().right(), middle->geometry().left()) << what;
            const CkuvPoint at = content->mapToGlobal(content->rect().center());
            EXPECT_EQ(ws.logicalPixel(at.x(), at.y()), 0xFFFF0000u) << what;

            d->titleBar()->floatButton()->click();
            kuvtest::deliverPosted();
            EXPECT_TRUE(d->isWindow()) << what;
            EXPECT_TRUE(d->isVisible()) << what;
            d->titleBar()->floatButton()->click();
            kuvtest::deliverPosted();
            EXPECT_FALSE(d->isWindow()) << what;
            EXPECT_TRUE(d->isVisible()) << what;
            EXPECT_EQ(text(d->geometry()), text(expected)) << what;
        }
    }
}

// Each title button reaches the dock widget under its own slot name: a
// disconnection by that name and receiver removes that button's effect and
// leaves the other button working.
TEST_F(DockTest, TitleButtonsConnectUnderTheirSlotNames)
{
    for (bool cutFloat : {true, false}) {
        CkuvDockWidget *d = dock("d", 0xff0000);
        win.addDockWidget(KUV::LeftDockWidgetArea, d);
        showWindow();
        CkuvDockWidgetTitle *title = d->titleBar();
        if (cutFloat)
            CkuvConnection::disconnection<void>(title->floatButton(), "clicked()", title,
                                                IID_GEN(title, "CkuvDockWidgetTitle::toggleTopLevel()"));
        else
            CkuvConnection::disconnection<void>(title->closeButton(), "clicked()", d,
                                                IID_GEN(d, "CkuvDockWidget::close()"));
        title->floatButton()->click();
        EXPECT_EQ(d->isWindow(), !cutFloat) << "float cut " << cutFloat;
        title->closeButton()->click();
        EXPECT_EQ(d->isVisible(), !cutFloat) << "float cut " << cutFloat;
        delete d;
    }
}

TEST_F(DockTest, DraggingATitleDocksOnTheOtherSide)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    showWindow();
    const std::string before = saved(&win);
    CkuvDockWidgetTitle *title = a->titleBar();
    const CkuvPoint press = title->mapToGlobal(CkuvPoint(4, 4));
    const CkuvPoint nearRight = win.mapToGlobal(CkuvPoint(395, 150));
    send(title, CkuvEvent::MouseButtonPress, press, 1, 1);
    ASSERT_TRUE(title->isDragging());
    // Previews leave the arrangement as it was.
    send(title, CkuvEvent::MouseMove, nearRight, 0, 1);
    EXPECT_EQ(saved(&win), before);
    EXPECT_EQ(win.dockWidgetArea(a), KUV::LeftDockWidgetArea);
    send(title, CkuvEvent::MouseButtonRelease, nearRight, 1, 0);
    kuvtest::deliverPosted();
    EXPECT_EQ(win.dockWidgetArea(a), KUV::RightDockWidgetArea);
    EXPECT_EQ(a->geometry().right(), 399);
    EXPECT_EQ(layoutOf(&win)->layout_info.at(0).item, nullptr);
    // Dropped far from every edge, a floatable dock widget floats where it
    // was let go.
    const CkuvPoint p2 = a->titleBar()->mapToGlobal(CkuvPoint(4, 4));
    const CkuvPoint middle = win.mapToGlobal(CkuvPoint(150, 150));
    drag(a->titleBar(), p2, {middle});
    EXPECT_TRUE(a->isWindow());
    EXPECT_EQ(a->geometry().topLeft(), middle - CkuvPoint(4 + a->titleBar()->x(), 4 + a->titleBar()->y()));
}

TEST_F(DockTest, DroppingOnAnotherDockSplitsItsPlace)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("b", 0x00ff00);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::RightDockWidgetArea, b);
    showWindow();
    const CkuvPoint press = b->titleBar()->mapToGlobal(CkuvPoint(4, 4));
    // Into the lower half of a: below it in the left column.
    const CkuvPoint lower = a->mapToGlobal(CkuvPoint(a->width() / 2, a->height() - 20));
    send(b->titleBar(), CkuvEvent::MouseButtonPress, press, 1, 1);
    send(b->titleBar(), CkuvEvent::MouseMove, lower, 0, 1);
    EXPECT_EQ(win.dockWidgetArea(b), KUV::RightDockWidgetArea); // a preview only
    send(b->titleBar(), CkuvEvent::MouseButtonRelease, lower, 1, 0);
    kuvtest::deliverPosted();
    EXPECT_EQ(win.dockWidgetArea(b), KUV::LeftDockWidgetArea);
    CkuvDockWidgetLayout *left = areaLayout(&win, 0);
    ASSERT_EQ(left->count(), 3);
    EXPECT_EQ(left->itemAt(0)->widget(), a);
    EXPECT_EQ(left->itemAt(1)->widget(), b);
    EXPECT_LT(a->geometry().bottom(), b->geometry().top());
    EXPECT_EQ(layoutOf(&win)->layout_info.at(1).item, nullptr);
    EXPECT_EQ(centre->geometry().right(), 399);
}

TEST_F(DockTest, StateRoundTrip)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("", 0x00ff00);
    b->setWindowTitle("Tool box two"); // no object name: saved under its title
    CkuvDockWidget *c = dock("c", 0x0000ff);
    CkuvDockWidget *f = dock("f", 0xffff00);
    win.addDockWidget(KUV::LeftDockWidgetArea, a);
    win.addDockWidget(KUV::LeftDockWidgetArea, b);
    win.splitDockWidget(b, c, KUV::Horizontal);
    win.addDockWidget(KUV::TopDockWidgetArea, f);
    showWindow();
    f->setFloating(true);
    f->setGeometry(200, 100, 90, 70);
    kuvtest::deliverPosted();
    const std::string state = saved(&win);
    // Every token ends with a blank; the markers are the unsigned codes.
    EXPECT_EQ(state.substr(0, 3), "\xc3\xbd ");
    EXPECT_EQ(state.back(), ' ');
    EXPECT_NE(state.find("Tool%0020box%0020two "), std::string::npos);
    const CkuvRect ga = a->geometry(), gb = b->geometry(), gc = c->geometry();
    // Rearrange, then restore.
    win.addDockWidget(KUV::BottomDockWidgetArea, c);
    win.addDockWidget(KUV::RightDockWidgetArea, a);
    f->setFloating(false);
    win.addDockWidget(KUV::BottomDockWidgetArea, f);
    kuvtest::deliverPosted();
    ASSERT_NE(saved(&win), state);
    // Through bytes, as a file would keep it.
    CkuvByteArray bytes;
    {
        CkuvTextStream out(&bytes, CkuvTextStream::WriteOnly);
        CkuvString text = CkuvString::fromStdString(state);
        out << text;
    }
    CkuvTextStream in(bytes);
    ASSERT_TRUE(layoutOf(&win)->restoreState(in));
    kuvtest::deliverPosted();
    EXPECT_EQ(saved(&win), state);
    EXPECT_EQ(a->geometry(), ga);
    EXPECT_EQ(b->geometry(), gb);
    EXPECT_EQ(c->geometry(), gc);
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(f->geometry(), CkuvRect(200, 100, 90, 70));
    EXPECT_EQ(win.dockWidgetArea(c), KUV::LeftDockWidgetArea);
    // A dock widget the state does not name stays where it was; a name
    // that no longer exists is skipped and the rest still read.
    CkuvDockWidget *extra = dock("extra", 0x00ffff);
    win.addDockWidget(KUV::BottomDockWidgetArea, extra);
    std::string renamed = state;
    renamed.replace(renamed.find(" a "), 3, " gone ");
    ASSERT_TRUE(restore(&win, renamed));
    EXPECT_EQ(win.dockWidgetArea(extra), KUV::BottomDockWidgetArea);
    EXPECT_EQ(win.dockWidgetArea(a), KUV::LeftDockWidgetArea);
    EXPECT_EQ(win.dockWidgetArea(c), KUV::LeftDockWidgetArea);
}

TEST_F(DockTest, MalformedStatesChangeNothing)
{
    CkuvDockWidget *a, *b;
    const std::string state = leftAndBottom(&a, &b);
    const CkuvRect ga = a->geometry(), gb = b->geometry();
    const std::string M = "\xc3\xbd ", L = "\xc3\xbc ", D = "\xc3\xbb ";
    std::string deep = M + "1 0 10 10 ";
    for (int i = 0; i < 40; ++i)
        deep += L + "\x01 1 " + L + "0 0 0 0 ";
    const std::vector<std::string> bad = {
        "", "x", "253 0 10 10 ",                       // a digit string is no marker
        M + "1 4 10 10 " + L + "\x02 0 10 10 ",        // position 4
        M + "1 -1 10 10 " + L + "\x02 0 10 10 ",       // negative position
        M + "5 ",                                      // more than four areas
        M + "2 0 10 10 " + L + "\x02 0 0 10 10 " + L + "\x02 0 10 10 ", // an area twice
        M + "1 0 10 10 " + L + "\x03 0 10 10 ",        // orientation 3
        M + "1 0 10 10 " + L + "\x02 99999 ",          // too many entries
        M + "1 0 10 10 " + L + "\x02 1 " + D + "a \x04 0 0 0 0 10 10 ", // flags 4
        M + "1 0 10 10 " + L + "\x02 1 " + D + "a%00 \x01 0 0 0 0 10 10 ", // short escape
        M + "1 0 10 10 " + L + "\x02 1 " + D + "a \x01 99999999999 0 0 0 10 10 ", // overflow
        M + "1 0 10 10 " + L + "\x02 1 " + D + "a \x01 1x 0 0 0 10 10 ", // not a number
        M + "1 0 10 10 " + L + "\x02 1 ",               // an entry's marker missing
        deep,                                          // nested too deeply
    };
    std::vector<bool> restored;
    std::vector<std::string> after;
    const std::vector<std::string> inputs = bad;
    {
        kuvtest::StdoutCapture out;
        for (const std::string &s : inputs) {
            restored.push_back(restore(&win, s));
            after.push_back(saved(&win));
        }
        EXPECT_NE(out.text().find("CkuvMainWindowLayout::restoreState: state refused: "), std::string::npos);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_FALSE(restored[i]) << i << ": " << inputs[i];
        EXPECT_EQ(after[i], state) << i << ": " << inputs[i];
    }
    kuvtest::deliverPosted();
    EXPECT_EQ(a->geometry(), ga);
    EXPECT_EQ(b->geometry(), gb);
}

// A state cut off at its end reads the missing numbers as 0: the read
// succeeds, and the dock widgets it does not name go back where they were.
TEST_F(DockTest, CutOffStatesReadMissingNumbersAsZero)
{
    CkuvDockWidget *a, *b;
    const std::string state = leftAndBottom(&a, &b);
    // The centre's width and height are the last two numbers.
    std::string noCentre = state.substr(0, state.size() - 1);
    noCentre = noCentre.substr(0, noCentre.rfind(' ') + 1);
    noCentre = noCentre.substr(0, noCentre.size() - 1);
    noCentre = noCentre.substr(0, noCentre.rfind(' ') + 1);
    const std::string M = "\xc3\xbd ";
    for (const std::string &cut : {M, M + "0 ", noCentre}) {
        SCOPED_TRACE(cut);
        kuvtest::StdoutCapture out;
        EXPECT_TRUE(restore(&win, cut));
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(win.dockWidgetArea(a), KUV::LeftDockWidgetArea);
        EXPECT_EQ(win.dockWidgetArea(b), KUV::BottomDockWidgetArea);
    }
    // The full state still reads back as it was written.
    ASSERT_TRUE(restore(&win, state));
    EXPECT_EQ(saved(&win), state);
}

} // namespace

TEST_F(DockTest, AHiddenDockTakesNoSpaceAndLeavesOneSeparator)
{
    CkuvDockWidget *a = dock("a", 0xff0000);
    CkuvDockWidget *b = dock("b", 0x00c000);
    CkuvDockWidget *c = dock("c", 0x0000ff);
    for (CkuvDockWidget *d : {a, b, c})
        win.addDockWidget(KUV::LeftDockWidgetArea, d);
    showWindow();
    CkuvDockWidgetLayout *l = areaLayout(&win, 0);
    ASSERT_EQ(l->count(), 5);
    auto separator = [l](int entry) { return l->layout_info.at(entry).item->widget(); };
    b->hide();
    kuvtest::deliverPosted();
    layoutOf(&win)->activate();
    EXPECT_TRUE(separator(1)->isHidden());
    EXPECT_FALSE(separator(3)->isHidden());
    // a, one separator, c: nothing between them.
    EXPECT_EQ(separator(3)->geometry().top(), a->geometry().bottom() + 1);
    EXPECT_EQ(separator(3)->geometry().height(), l->layout_info.at(3).cur_size);
    EXPECT_EQ(c->geometry().top(), separator(3)->geometry().bottom() + 1);
    EXPECT_EQ(c->geometry().bottom(), a->geometry().top() + l->geometry().height() - 1);
    b->show();
    kuvtest::deliverPosted();
    layoutOf(&win)->activate();
    EXPECT_FALSE(separator(1)->isHidden());
    EXPECT_EQ(b->geometry().top(), separator(1)->geometry().bottom() + 1);
    EXPECT_EQ(c->geometry().top(), separator(3)->geometry().bottom() + 1);
}
