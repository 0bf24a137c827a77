// Widgets on the memory frame: ids, geometry and limits, the visibility
// state machine, focus, event delivery and painting by pixel probes.

#include "kernel/kuvpointer.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/kuvpainter.h"
#include "window/kuvcursor.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Records the events a widget receives and can paint itself in one colour.
class Probe : public CkuvWidget {
public:
    explicit Probe(CkuvWidget *parent = nullptr, int flags = 0) : CkuvWidget(parent, flags) {}
    // The type number of each event that reaches event(), in order of arrival. An event swallowed
    // by a filter does not get this far and is not listed.
    std::vector<int> types;
    std::vector<CkuvPoint> moves;     // new, old
    std::vector<CkuvSize> resizes;    // new, old
    CkuvRegion painted;
    int paints = 0;
    int keys = 0;
    kuint32 colour = 0;
    bool refuseClose = false;
    bool closeAgainResult = false;
    bool closeAgain = false;
    // Looked at only when deleteOnPress is null.
    bool deleteSelfOnPress = false;
    CkuvWidget *deleteOnPress = nullptr;

    bool event(CkuvEvent *e) override
    {
        // Recorded before the base class dispatches, because a handler called from there may
        // delete this widget, and the vector with it.
        types.push_back(e->type());
        return CkuvWidget::event(e);
    }
    int count(int type) const { return int(std::count(types.begin(), types.end(), type)); }

protected:
    // One event adds two entries, the new value and then the old, so a size of 2 in the tests
    // means exactly one event. resizeEvent keeps the same layout.
    void moveEvent(CkuvMoveEvent *e) override { moves.push_back(e->pos()), moves.push_back(e->oldPos()); }
    void resizeEvent(CkuvResizeEvent *e) override { resizes.push_back(e->size()), resizes.push_back(e->oldSize()); }
    void paintEvent(CkuvPaintEvent *e) override
    {
        ++paints;
        // Adds up over paint events until a test resets it, so a test that looks at one repaint
        // has to clear it first.
        painted += e->region();
        // Zero means "count but draw nothing", so a probe cannot be asked to paint itself black.
        // It also lets a paint event be sent to a hidden widget without opening a painter on it.
        if (!colour)
            return;
        CkuvPainter p(this);
        p.setPen(CkuvPen(KUV::NoLine));
        // The colour is 0xRRGGBB: 0xffff00 gives red 255, green 255, blue 0. The screen probes
        // compare against the same value with 0xFF in the alpha byte.
        p.setBrush(CkuvBrush(CkuvRgba((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff)));
        // Fills the whole widget whatever region was asked for. Pixels outside the region
        // therefore keep their old colour only if the painter is clipped, which the clipping test
        // relies on.
        p.drawRect(0, 0, width(), height());
    }
    void keyPressEvent(CkuvKeyEvent *e) override
    {
        // Counts keys that get as far as this handler. A Tab used up by focus handling before it
        // leaves the count unchanged.
        ++keys;
        CkuvWidget::keyPressEvent(e);
    }
    void closeEvent(CkuvCloseEvent *e) override
    {
        // closeAgain is not reset here, so the nested close() has to answer without sending
        // another close event; otherwise this handler would call itself without end.
        if (closeAgain)
            closeAgainResult = close();
        if (refuseClose)
            e->ignore();
    }
    void mousePressEvent(CkuvMouseEvent *) override
    {
        // The widget deleted may be this one's parent, which takes this widget along, so no member
        // may be touched after either delete. The else keeps the second branch from running on an
        // object that is already gone.
        if (deleteOnPress)
            delete deleteOnPress;
        else if (deleteSelfOnPress)
            delete this;
    }
};

// Delivers posted events until none is left: an update asks the window
// system, whose answer is posted again.
void flush()
{
    // Ten rounds at most: a widget that posts a new update from its own repaint makes a test fail
    // instead of hanging it. Events may then still be queued on return.
    for (int i = 0; i < 10 && kuvCurrentThreadPostedEventsCount() > 0; ++i)
        CkuvApplicationPlus::sendPostedEvents();
}

CkuvMouseEvent press(int x = 1, int y = 1)
{
    // Type 2 is the number Probe and Filter compare with for a press. The same point serves as
    // local and global position, since the tests using this helper do not look at the position.
    return CkuvMouseEvent(2, CkuvPoint(x, y), CkuvPoint(x, y), 1, 1, 0);
}

// Counts posted update events that reach a widget, and can swallow presses.
class Filter : public CkuvObject {
public:
    int updates = 0;
    // The region of the latest update request alone; each request replaces the one before, while
    // updates keeps counting.
    CkuvRegion region;
    bool swallowPresses = false;
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() == CkuvEvent::UpdateRequest) {
            ++updates;
            // The cast relies on update requests being carried by paint event objects. If their
            // class changes, this has to change with it.
            region = static_cast<CkuvPaintEvent *>(e)->region();
        }
        // Returning true ends the delivery here, so the widget's event() is not called. Update
        // requests are counted but always let through.
        return swallowPresses && e->type() == 2;
    }
};

} // namespace

// ---- identity ----

TEST(Widget, IdsAndDefaultGeometry)
{
    // Declared before the widgets in each test: locals are destroyed in reverse order, so the
    // widgets go while the window system still exists.
    WindowSystem ws;
    auto top = std::make_unique<CkuvWidget>();
    EXPECT_TRUE(top->isWindow());
    EXPECT_GE(top->winId(), 1000);
    EXPECT_EQ(top->geometry(), CkuvRect(0, 0, 800, 600));
    EXPECT_EQ(CkuvWidget::find(top->winId()), top.get());

    CkuvWidget *a = new CkuvWidget(top.get());
    CkuvWidget *b = new CkuvWidget(top.get());
    EXPECT_FALSE(a->isWindow());
    // Child ids count down from -1001 and the counter runs on through the whole process, so
    // earlier tests may have used some. Only the upper bound and the step of one to the next child
    // can be checked here.
    EXPECT_LE(a->winId(), -1001);
    EXPECT_EQ(b->winId(), a->winId() - 1);
    EXPECT_EQ(a->geometry(), CkuvRect(0, 0, 100, 30));
    EXPECT_EQ(a->window(), top.get());
    EXPECT_TRUE(top->isAncestorOf(b));
    EXPECT_EQ(CkuvWidget::find(b->winId()), b);

    CkuvWidget dialog(nullptr, KUV::Dialog);
    // Half the 800x600 screen in both directions and centred: (800 - 400) / 2 = 200, (600 - 300) /
    // 2 = 150.
    EXPECT_EQ(dialog.geometry(), CkuvRect(200, 150, 400, 300));
    EXPECT_TRUE(dialog.isHidden());

    // The id has to be read before the delete; the lookup afterwards shows that the entry went
    // with the widget.
    const int idA = a->winId();
    delete a;
    EXPECT_EQ(CkuvWidget::find(idA), nullptr);
    EXPECT_EQ(top->children().size(), 1);

    CkuvWidget desktop(nullptr, KUV::Desktop);
    EXPECT_EQ(desktop.winId(), -2);
    // The desktop does not become a real parent: the widget ends up parentless and a window of its
    // own, so the desktop will not delete it.
    CkuvWidget onDesktop(&desktop);
    EXPECT_EQ(onDesktop.parentWidget(), nullptr);
    EXPECT_TRUE(onDesktop.isWindow());
}

TEST(Widget, FirstChildIdOfTheProcess)
{
    // Counts the tests selected for this run. With more than one, an earlier test may already have
    // taken -1001, and GTEST_SKIP leaves the test at that point.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "needs a process of its own (ctest runs each case alone)";
    WindowSystem ws;
    CkuvWidget top;
    CkuvWidget child(&top);
    EXPECT_EQ(child.winId(), -1001);
}

TEST(Widget, DestroyDeletesChildrenFirstToLastAndFreesIds)
{
    WindowSystem ws;
    std::vector<int> order;
    struct Child : CkuvWidget {
        Child(CkuvWidget *p, std::vector<int> *o, int n) : CkuvWidget(p), order(o), n(n) {}
        // Runs while the parent's destructor deletes its children, so the numbers land in the
        // order of deletion. The vector lives outside the widgets and outlasts them all.
        ~Child() override { order->push_back(n); }
        std::vector<int> *order;
        int n;
    };
    auto *top = new CkuvWidget;
    new Child(top, &order, 1);
    new Child(top, &order, 2);
    new Child(top, &order, 3);
    const int id = top->winId();
    delete top;
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CkuvWidget::find(id), nullptr);
}

TEST(Widget, PropertiesWithoutExtraAnswerDefaults)
{
    WindowSystem ws;
    CkuvWidget w;
    CkuvSize s;
    // Slot 0 points to the caller's variable, which a read fills and a write takes its value from.
    // The variable must have the property's own type, since the pointer itself carries none.
    void *argv[] = {&s};
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "minimumSize", argv));
    EXPECT_EQ(s, CkuvSize(0, 0));
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "maximumSize", argv));
    EXPECT_EQ(s, CkuvSize(65535, 65535));
    // Starts at -1 so that the expected 0 must have been written by the call.
    int i = -1;
    void *iv[] = {&i};
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "minimumWidth", iv));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(w.kuv_metacall(CkuvMetaProperty::WriteProperty, "x", iv)); // read-only
    EXPECT_FALSE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "nosuch", iv));
    EXPECT_FALSE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "reregisterTimers", iv));
    // The property exists, but without an argument array there is nowhere to put the value, so the
    // call has to refuse rather than follow the null pointer.
    EXPECT_FALSE(w.kuv_metacall(CkuvMetaProperty::ReadProperty, "width", nullptr));
    CkuvSize size(120, 40);
    void *sv[] = {&size};
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::WriteProperty, "size", sv));
    EXPECT_EQ(w.size(), CkuvSize(120, 40));
    std::string type;
    void *tv[] = {&type};
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "geometry", tv));
    EXPECT_EQ(type, "CkuvRect");
    // The timer pointer is written only, and only the widget's own table
    // knows it.
    EXPECT_TRUE(w.kuv_metacall(CkuvMetaProperty::ExistsProperty, "reregisterTimers", tv));
    ASSERT_TRUE(w.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "reregisterTimers", tv));
    EXPECT_EQ(type, "void*");
    EXPECT_FALSE(CkuvWidget::kuv_static_metacall(&w, CkuvMetaProperty::ExistsProperty, "reregisterTimers", tv));
}

// Settings this window system accepts and ignores: the window keeps its
// own store.
TEST(Widget, ToolTipDurationAndCairoTargetChangeNothing)
{
    WindowSystem ws;
    Probe top;
    top.colour = 0x00ff00;
    top.setGeometry(10, 10, 40, 40);
    top.show();
    flush();
    // Kept to compare the pointer itself later: the same address means the store was neither
    // replaced nor dropped.
    CkuvImage *store = top.backingStore();
    ASSERT_NE(store, nullptr);
    top.setToolTipDuration(3000);
    // Null pointers need their types here to name the overload that takes a cairo surface and
    // device.
    top.setBackingStore(static_cast<cairo_surface_t *>(nullptr), static_cast<cairo_device_t *>(nullptr));
    top.update();
    flush();
    EXPECT_EQ(top.backingStore(), store);
    EXPECT_EQ(ws.logicalPixel(20, 20), 0xFF00FF00u);
}

// A window's title reaches the window system with the object name; a
// child's title is only kept.
TEST(Widget, WindowTitleGoesToTheWindowSystem)
{
    WindowSystem ws;
    Probe top;
    // Named before the title is set, so that the name is there when the title goes out to the
    // window system.
    top.setName("main");
    Probe *child = new Probe(&top);
    top.setWindowTitle("Clamp page");
    const CkuvWindowStorage *w = kuvServer->findWindow(top.winId());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), "Clamp page");
    EXPECT_EQ(w->name(), "main");
    EXPECT_EQ(top.count(CkuvEvent::WindowTitleChange), 1);
    top.setWindowTitle("Clamp page");
    // Still 1: setting the title it already has sends no second event.
    EXPECT_EQ(top.count(CkuvEvent::WindowTitleChange), 1);
    child->setWindowTitle("inside");
    EXPECT_EQ(child->windowTitle(), "inside");
    EXPECT_EQ(kuvServer->findWindow(top.winId())->caption(), "Clamp page");
    // The screen keeps empty answers for what the window system has no use for.
    CkuvPlatformScreen *screen = kuv_screen;
    EXPECT_TRUE(screen->windowList().empty());
    screen->hide(top.winId());
    screen->show(top.winId());
    // The same storage object as before, so hide() and show() called on the screen neither removed
    // nor re-created the window.
    EXPECT_EQ(kuvServer->findWindow(top.winId()), w);
}

// ---- geometry ----

TEST(WidgetGeometry, SizeLimitsAndTheirMessages)
{
    WindowSystem ws;
    CkuvWidget w;
    // The cases share one widget, so each limit acts on the size the case before left behind. Both
    // the order and the last entry matter for the checks after the loop.
    struct Case {
        int w, h;
        CkuvSize stored;
        const char *message;
    } cases[] = {
        {70000, 10, CkuvSize(65535, 10), "CkuvWidget::setMaximumSize:The largest allowed size is (65535,65535)"},
        {-1, 10, CkuvSize(0, 10), "CkuvWidget::setMinimumSize: The smallest allowed size is (0,0)"},
        {10, -5, CkuvSize(10, 0), "CkuvWidget::setMinimumSize: The smallest allowed size is (0,0)"},
        {300, 200, CkuvSize(300, 200), nullptr},
    };
    for (const Case &c : cases) {
        // A capture per case, so the text compared holds only what this one call printed.
        kuvtest::StdoutCapture out;
        w.setMaximumSize(c.w, c.h);
        const std::string text = out.text();
        EXPECT_EQ(w.maximumSize(), c.stored) << c.w << "," << c.h;
        if (c.message)
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
    // The size shrank with each limit and does not grow back by itself;
    // resizes are held inside the limits.
    EXPECT_EQ(w.size(), CkuvSize(0, 0));
    w.setMinimumSize(50, 40);
    w.resize(10, 1000);
    // The width 10 is raised to the minimum 50, and the height 1000 is cut to 200, the maximum
    // left by the last case of the loop.
    EXPECT_EQ(w.size(), CkuvSize(50, 200));
    {
        kuvtest::StdoutCapture out;
        w.setMinimumSize(-3, 4);
        EXPECT_NE(out.text().find("The smallest allowed size is (0,0)"), std::string::npos);
    }
    EXPECT_EQ(w.minimumSize(), CkuvSize(-3, 4)); // stored as given
    w.setFixedSize(70, 60);
    EXPECT_EQ(w.size(), CkuvSize(70, 60));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
}

TEST(WidgetGeometry, MappingAndChildAt)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(100, 50, 400, 300);
    CkuvWidget *mid = new CkuvWidget(&top);
    mid->setGeometry(10, 20, 200, 200);
    CkuvWidget *leaf = new CkuvWidget(mid);
    leaf->setGeometry(5, 5, 50, 50);
    // Each level adds its offset: x is 1 + 5 + 10 + 100 = 116 and y is 1 + 5 + 20 + 50 = 76.
    EXPECT_EQ(leaf->mapToGlobal(CkuvPoint(1, 1)), CkuvPoint(116, 76));
    EXPECT_EQ(leaf->mapFromGlobal(CkuvPoint(116, 76)), CkuvPoint(1, 1));
    // Stops at top, so the window's own position (100, 50) is left out: 5 + 10 = 15 and 5 + 20 =
    // 25.
    EXPECT_EQ(leaf->mapTo(&top, CkuvPoint(0, 0)), CkuvPoint(15, 25));
    EXPECT_EQ(leaf->mapFrom(&top, CkuvPoint(15, 25)), CkuvPoint(0, 0));
    // Without a target widget the point comes back unchanged; it is not turned into screen
    // coordinates.
    EXPECT_EQ(leaf->mapTo(nullptr, CkuvPoint(3, 4)), CkuvPoint(3, 4));

    // Three overlapping children: the last added wins where they overlap.
    CkuvWidget box;
    box.setGeometry(0, 0, 100, 100);
    CkuvWidget *c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = new CkuvWidget(&box);
        // They cover x from 0 to 39, 10 to 49 and 20 to 59, so x = 25 lies in all three, 15 in the
        // first two and 5 in the first alone.
        c[i]->setGeometry(i * 10, 0, 40, 40);
    }
    EXPECT_EQ(box.childAt(25, 5), c[2]);
    EXPECT_EQ(box.childAt(15, 5), c[1]);
    EXPECT_EQ(box.childAt(5, 5), c[0]);
    EXPECT_EQ(box.childAt(80, 80), nullptr);
    // Outside the box itself, while the point before it is inside but hits no child. Both answer
    // null.
    EXPECT_EQ(box.childAt(200, 5), nullptr);
    c[2]->setAttribute(KUV::WA_TransparentForMouseEvents);
    EXPECT_EQ(box.childAt(25, 5), c[1]);
    // The box is not shown in this test, so none of its children is visible. childAt() and
    // childrenRect() therefore have to go by whether a child was hidden explicitly, not by whether
    // it is on screen.
    c[1]->hide();
    EXPECT_EQ(box.childAt(25, 5), c[0]);
    // The union of the first and third child, x from 0 to 59. The third still counts here although
    // mouse lookups pass through it.
    EXPECT_EQ(box.childrenRect(), CkuvRect(0, 0, 60, 40)); // hidden one left out

    const CkuvRect r(10, 10, 20, 20);
    EXPECT_EQ(CkuvWidgetPrivate::pointToRect(CkuvPoint(15, 15), r), 0);
    EXPECT_EQ(CkuvWidgetPrivate::pointToRect(CkuvPoint(5, 15), r), 5);
    // The horizontal and vertical distances are added, 32 - 29 = 3 and 33 - 29 = 4, giving 7 and
    // not the straight-line distance 5.
    EXPECT_EQ(CkuvWidgetPrivate::pointToRect(CkuvPoint(32, 33), r), 3 + 4); // right edge 29, bottom 29
}

TEST(WidgetGeometry, AdjustSizeWithoutHintOrChildrenKeepsTheSize)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 320, 200);
    top.adjustSize();
    EXPECT_EQ(top.size(), CkuvSize(320, 200));
    CkuvWidget *c = new CkuvWidget(&top);
    c->setGeometry(10, 5, 50, 20);
    top.adjustSize();
    // The child's offset is kept as a margin on both sides: 10 + 50 + 10 = 70 wide and 5 + 20 + 5
    // = 30 high.
    EXPECT_EQ(top.size(), CkuvSize(70, 30));
}

// An expanding window without a size hint shows at the expanding minimum.
TEST(WidgetGeometry, ExpandingWindowWithoutHintShowsAtTheMinimum)
{
    WindowSystem ws;
    CkuvWidget top;
    top.setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Expanding));
    // No size was set, so the window goes into show() with the default 800x600 and comes out at
    // the smaller size.
    top.show();
    EXPECT_EQ(top.size(), CkuvSize(200, 150));
}

// ---- visibility ----

TEST(WidgetVisibility, ShowHideStateMachineAndPendingEvents)
{
    WindowSystem ws;
    Probe top;
    Probe *child = new Probe(&top);
    EXPECT_TRUE(top.isHidden());
    EXPECT_FALSE(child->isHidden()); // implicitly hidden: goes along with its parent
    EXPECT_FALSE(child->isVisible());

    top.setGeometry(10, 10, 200, 100);
    child->resize(40, 20);
    EXPECT_TRUE(top.moves.empty());
    EXPECT_TRUE(child->resizes.empty()); // nothing while invisible

    top.show();
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(child->isVisible());
    ASSERT_EQ(top.moves.size(), 2u);
    // The geometry was set while hidden, so the move event comes only with show() and gives the
    // same point as new and old position.
    EXPECT_EQ(top.moves[0], top.moves[1]);
    ASSERT_EQ(child->resizes.size(), 2u);
    EXPECT_EQ(child->resizes[0], CkuvSize(40, 20));
    // An old size of (-1, -1) marks the first resize event the widget gets.
    EXPECT_EQ(child->resizes[1], CkuvSize(-1, -1));
    EXPECT_EQ(child->count(42), 1);
    EXPECT_EQ(top.count(103), 1);

    child->hide();
    EXPECT_TRUE(child->isHidden());
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->count(43), 1);
    top.hide();
    top.show();
    EXPECT_FALSE(child->isVisible()); // explicitly hidden stays hidden
    child->show();
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(child->isVisibleTo(&top));

    // A new child of a visible parent starts hidden; re-parenting does too.
    Probe *late = new Probe(&top);
    EXPECT_TRUE(late->isHidden());
    Probe other;
    other.show();
    // Ownership moves along with the parent: the child is now deleted by other and no longer by
    // top.
    child->setParent(&other);
    EXPECT_TRUE(child->isHidden());
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->window(), &other);
}

TEST(Widget, ReparentingMovesToTheOriginAndKeepsTheSize)
{
    WindowSystem ws;
    CkuvWidget first, second;
    CkuvWidget *child = new CkuvWidget(&first);
    child->setGeometry(30, 40, 250, 120);
    child->setParent(&second);
    EXPECT_EQ(child->geometry(), CkuvRect(0, 0, 250, 120));
    // Out of any parent: a window of the same size.
    child->setParent(nullptr);
    EXPECT_TRUE(child->isWindow());
    EXPECT_EQ(child->size(), CkuvSize(250, 120));
    // It has no parent left to delete it.
    delete child;
}

// A change of the window bit re-creates the widget at the origin; it goes
// back to its place only when it really changed kind: a parentless widget
// asked to stop being a window is made one again and stays at the origin.
TEST(Widget, WindowFlagsChangeKeepsThePlaceOnlyWhenTheKindChanges)
{
    WindowSystem ws;
    CkuvWidget parent;
    CkuvWidget *child = new CkuvWidget(&parent);
    child->setGeometry(10, 20, 50, 30);
    child->setWindowFlags(KUV::Window);
    EXPECT_TRUE(child->isWindow());
    // Turning into a window is a change of kind, so the old position inside the parent is kept,
    // now as the window's position.
    EXPECT_EQ(child->pos(), CkuvPoint(10, 20));
    delete child;

    CkuvWidget top;
    top.setGeometry(30, 40, 200, 100);
    top.setWindowFlags(KUV::Widget);
    EXPECT_TRUE(top.isWindow());
    EXPECT_EQ(top.pos(), CkuvPoint(0, 0));
    EXPECT_EQ(top.size(), CkuvSize(200, 100));
}

TEST(WidgetVisibility, MovingAVisibleWindowKeepsTheBackingStore)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 100, 80);
    top.show();
    const CkuvImage *store = top.backingStore();
    ASSERT_NE(store, nullptr);
    // show() has just delivered the events held back while hidden. They are cleared so that the
    // sizes below count the move alone.
    top.moves.clear();
    top.resizes.clear();
    top.move(30, 40);
    EXPECT_EQ(top.moves.size(), 2u);
    EXPECT_EQ(top.moves[0], CkuvPoint(30, 40));
    EXPECT_EQ(top.moves[1], CkuvPoint(0, 0));
    EXPECT_TRUE(top.resizes.empty());
    EXPECT_EQ(top.backingStore(), store);
    top.resize(120, 80);
    ASSERT_NE(top.backingStore(), nullptr);
    // A new size may need a new store, so the size is compared and not the pointer. The old
    // pointer must not be used from here on.
    EXPECT_EQ(top.backingStore()->size(), CkuvSize(120, 80));
}

TEST(WidgetVisibility, CloseRefusedAndCloseFromTheCloseHandler)
{
    WindowSystem ws;
    Probe top;
    top.show();
    top.refuseClose = true;
    EXPECT_FALSE(top.close());
    EXPECT_TRUE(top.isVisible());
    top.refuseClose = false;
    top.closeAgain = true;
    EXPECT_TRUE(top.close());
    // The flag starts false, so true shows both that the handler ran and that the nested close()
    // reported success while the outer one was still under way.
    EXPECT_TRUE(top.closeAgainResult);
    EXPECT_FALSE(top.isVisible());
}

TEST(WidgetVisibility, FullScreenAndBackToNormal)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(40, 30, 200, 100);
    top.show();
    top.showFullScreen();
    EXPECT_TRUE(top.isFullScreen());
    EXPECT_EQ(top.geometry(), CkuvRect(0, 0, 800, 600));
    EXPECT_TRUE(top.windowFlags() & KUV::FramelessWindowHint);
    EXPECT_TRUE(top.isVisible());
    top.showNormal();
    EXPECT_FALSE(top.isFullScreen());
    // The geometry from before full screen has to be remembered by the widget, since full screen
    // overwrote it with that of the screen.
    EXPECT_EQ(top.geometry(), CkuvRect(40, 30, 200, 100));
    // Once for going full screen and once for coming back.
    EXPECT_EQ(top.count(130), 2);
}

TEST(WidgetVisibility, FullScreenRecreatesTheWindowFramelessAndBack)
{
    WindowSystem ws;
    Probe main;
    main.show();
    Probe *dialog = new Probe(&main, KUV::Dialog);
    dialog->setGeometry(100, 80, 300, 200);
    dialog->show();
    const int flags = dialog->windowFlags();
    const int firstId = dialog->winId();
    // The creation and the first show are dropped from the record, so the counts below start with
    // the switch to full screen.
    dialog->types.clear();

    dialog->showFullScreen();
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowFlags(), KUV::FramelessWindowHint | KUV::Window);
    EXPECT_EQ(dialog->count(243), 1);
    EXPECT_EQ(dialog->count(242), 1);
    // The switch gives the window a new id, so an id stored before it no longer names this widget.
    // Coming back changes the id again.
    const int fullId = dialog->winId();
    EXPECT_GT(fullId, 0);
    EXPECT_NE(fullId, firstId);
    EXPECT_EQ(dialog->geometry(), CkuvRect(0, 0, 800, 600));
    EXPECT_TRUE(dialog->isVisible());

    // Another state bit while full screen keeps the flags to return to.
    dialog->setWindowState(KUV::WindowFullScreen | KUV::WindowActive);
    EXPECT_TRUE(dialog->isVisible());

    // Back with the flags it had; the parent stays gone.
    dialog->showNormal();
    EXPECT_EQ(dialog->windowFlags(), flags);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_NE(dialog->winId(), fullId);
    EXPECT_GT(dialog->winId(), 0);
    EXPECT_EQ(dialog->geometry(), CkuvRect(100, 80, 300, 200));
    EXPECT_TRUE(dialog->isVisible());
    // Three state changes: into full screen, the active bit added, and back to normal.
    EXPECT_EQ(dialog->count(130), 3);
    // Full screen cut the tie to main, which therefore no longer deletes the dialog.
    delete dialog;
}

TEST(WidgetVisibility, ShowMinimizedEndsShown)
{
    WindowSystem ws;
    // Runs once from a visible and once from a hidden window. Both must end minimised and visible
    // after a single state change.
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown" : "hidden");
        Probe top;
        top.setGeometry(40, 30, 200, 100);
        if (shownFirst)
            top.show();
        top.showMinimized();
        EXPECT_TRUE(top.isMinimized());
        EXPECT_TRUE(top.isVisible());
        EXPECT_EQ(top.count(130), 1);
        // Minimised and visible: nothing more.
        top.showMinimized();
        EXPECT_EQ(top.count(130), 1);
        // Leaving minimised shows it again at its normal geometry.
        top.hide();
        // The window is hidden at this point, so showNormal() has to clear the minimised state and
        // also make it visible again.
        top.showNormal();
        EXPECT_FALSE(top.isMinimized());
        EXPECT_TRUE(top.isVisible());
        EXPECT_EQ(top.geometry(), CkuvRect(40, 30, 200, 100));
    }
}

// Hiding a modal popup both closes the popup and ends its modality.
TEST(WidgetVisibility, HidingAModalPopupLeavesModality)
{
    WindowSystem ws;
    CkuvWidget popup(nullptr, KUV::Popup);
    popup.setAttribute(KUV::WA_ShowModal);
    popup.setGeometry(10, 10, 80, 60);
    popup.show();
    // Both roles are asserted before hiding; without that, the null checks at the end would pass
    // for a popup that had never taken them.
    ASSERT_EQ(CkuvApplication::activeModalWidget(), &popup);
    ASSERT_EQ(CkuvApplication::activePopupWidget(), &popup);
    popup.hide();
    EXPECT_EQ(CkuvApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(CkuvApplication::activeModalWidget(), nullptr);
}

TEST(WidgetVisibility, StackingReordersSiblings)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvWidget *a = new CkuvWidget(&top);
    CkuvWidget *b = new CkuvWidget(&top);
    CkuvWidget *c = new CkuvWidget(&top);
    // The child list is the stacking order, with the top widget last. From a, b, c, raising a
    // gives b, c, a; lowering it gives a, b, c; putting c under b gives a, c, b.
    a->raise();
    EXPECT_EQ(top.children().last(), a);
    a->lower();
    EXPECT_EQ(top.children().first(), a);
    c->stackUnder(b);
    EXPECT_EQ(top.children().at(1), c);
    EXPECT_EQ(top.children().at(2), b);
}

// ---- events and focus ----

TEST(WidgetEvents, DisabledWidgetIgnoresInputButPaints)
{
    WindowSystem ws;
    Probe top;
    Probe *child = new Probe(&top);
    top.setEnabled(false);
    EXPECT_FALSE(child->isEnabled()); // inherited
    CkuvMouseEvent e = press();
    // The child was not disabled itself, only its parent was, and still the event is reported as
    // not handled.
    EXPECT_FALSE(CkuvApplicationPlus::sendEvent(child, &e));
    CkuvPaintEvent paint(CkuvRect(0, 0, 10, 10));
    EXPECT_TRUE(CkuvApplicationPlus::sendEvent(child, &paint));
    EXPECT_EQ(child->paints, 1);
    top.setEnabled(true);
    EXPECT_TRUE(child->isEnabled());
    // Disabled by its own call this time, so switching the parent off and on again must not enable
    // it.
    child->setEnabled(false);
    top.setEnabled(false);
    top.setEnabled(true);
    EXPECT_FALSE(child->isEnabled()); // explicitly disabled stays so
}

TEST(WidgetEvents, FiltersSeeEventsFirst)
{
    WindowSystem ws;
    Probe w;
    Filter f;
    f.swallowPresses = true;
    w.installEventFilter(&f);
    CkuvMouseEvent e = press();
    // The result is true because the filter took the event, although the widget did not see it.
    EXPECT_TRUE(CkuvApplicationPlus::sendEvent(&w, &e));
    EXPECT_EQ(w.count(2), 0);
    w.removeEventFilter(&f);
    CkuvApplicationPlus::sendEvent(&w, &e);
    EXPECT_EQ(w.count(2), 1);
}

TEST(WidgetEvents, DeletingInsideHandlersIsSafe)
{
    WindowSystem ws;
    {
        Probe *self = new Probe;
        self->deleteSelfOnPress = true;
        // The guard turns null when the object is destroyed, so the test can ask about it without
        // touching freed memory. The widget must be on the heap, as it deletes itself.
        CkuvPointer<CkuvObject> guard(self);
        CkuvMouseEvent e = press();
        CkuvApplicationPlus::sendEvent(self, &e);
        EXPECT_TRUE(guard.isNull());
    }
    {
        Probe *parent = new Probe;
        parent->show();
        Probe *child = new Probe(parent);
        // The child's handler deletes the parent, which deletes the child in the middle of its own
        // event. The delivery has to return without touching either of them.
        child->deleteOnPress = parent;
        CkuvPointer<CkuvObject> gp(parent), gc(child);
        CkuvMouseEvent e = press();
        CkuvApplicationPlus::sendEvent(child, &e);
        EXPECT_TRUE(gp.isNull());
        EXPECT_TRUE(gc.isNull());
    }
    {
        // A posted update for a widget deleted before delivery is dropped.
        Probe *w = new Probe;
        w->show();
        // Posted only because the window is visible; an update on a hidden widget would leave
        // nothing in the queue to drop.
        w->update();
        delete w;
        CkuvApplicationPlus::sendPostedEvents();
    }
}

TEST(WidgetFocus, TabWalksTheChainAndWraps)
{
    WindowSystem ws;
    Probe top;
    Probe *a = new Probe(&top);
    Probe *b = new Probe(&top);
    Probe *c = new Probe(&top);
    Probe *skip = new Probe(&top); // no focus policy
    for (Probe *p : {a, b, c})
        p->setFocusPolicy(KUV::StrongFocus);
    // The chain is a ring in order of creation: top, a, b, c, skip and back to top. It holds
    // widgets without a focus policy too; walking it with Tab passes over them.
    EXPECT_EQ(top.nextInFocusChain(), a);
    EXPECT_EQ(skip->nextInFocusChain(), &top);
    top.show();
    // Focus set in a window that is not active is only remembered, so the window is made active
    // before setFocus().
    CkuvApplication::setActiveWindow(&top);
    a->setFocus();
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(CkuvApplication::focusWidget(), a);
    EXPECT_EQ(a->count(CkuvEvent::FocusIn), 1);

    CkuvKeyEvent tab(6, 0x1001, 0);
    CkuvApplicationPlus::sendEvent(a, &tab);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(a->count(CkuvEvent::FocusOut), 1);
    CkuvApplicationPlus::sendEvent(b, &tab);
    CkuvApplicationPlus::sendEvent(c, &tab);
    // From c the walk passes skip and top, neither of which was given a focus policy, and comes
    // round to a.
    EXPECT_TRUE(a->hasFocus()); // wrapped to the first
    // Tab went through a once and was used to move the focus, so it did not reach keyPressEvent.
    EXPECT_EQ(a->keys, 0);

    // setTabOrder moves c right after a.
    CkuvWidget::setTabOrder(a, c);
    EXPECT_EQ(a->nextInFocusChain(), c);
    EXPECT_EQ(c->nextInFocusChain(), b);

    // Hiding the focus widget passes the focus on; disabled ones are skipped.
    b->setEnabled(false);
    // The chain now runs a, c, b, so c is the next candidate when a gives up the focus.
    a->hide();
    EXPECT_TRUE(c->hasFocus());

    // Without any other focusable widget Tab reaches keyPressEvent.
    Probe lone;
    Probe *only = new Probe(&lone);
    only->setFocusPolicy(KUV::StrongFocus);
    lone.show();
    CkuvApplication::setActiveWindow(&lone);
    only->setFocus();
    CkuvApplicationPlus::sendEvent(only, &tab);
    EXPECT_EQ(only->keys, 1);
    EXPECT_TRUE(only->hasFocus());
    // Deleting the focus widget has to clear the application's pointer to it, or that pointer
    // would name freed memory.
    delete only;
    EXPECT_EQ(CkuvApplication::focusWidget(), nullptr);
}

// A widget with a focus proxy stands in the tab order by its last focusable
// descendant; the descendants are found depth first, by class and name.
TEST(WidgetFocus, TabOrderAfterAProxiedWidget)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvWidget *box = new CkuvWidget(&top);
    CkuvWidget *edit = new CkuvWidget(box);
    CkuvWidget *button = new CkuvWidget(box);
    CkuvWidget *inner = new CkuvWidget(button);
    CkuvWidget *tail = new CkuvWidget(&top);
    box->setName("box");
    edit->setName("edit");
    button->setName("button");
    inner->setName("inner");
    for (CkuvWidget *w : {box, edit, button, tail})
        w->setFocusPolicy(KUV::StrongFocus);
    box->setFocusProxy(edit);
    // The last focusable widget inside box is button, as inner was given no focus policy, so tail
    // is linked in after button and not directly after box or its proxy edit.
    CkuvWidget::setTabOrder(box, tail);
    EXPECT_EQ(button->nextInFocusChain(), tail);

    CkuvList<CkuvObject *> found;
    kuv_findchild_helper(&top, "", "CkuvWidget", &found);
    // Parents come before their children, and a whole branch before the next sibling. The widget
    // the search starts from is not in the result.
    EXPECT_EQ(found, (CkuvList<CkuvObject *>{box, edit, button, inner, tail}));
    found.clear();
    kuv_findchild_helper(&top, "t", "CkuvWidget", &found);
    // The text may stand anywhere in the name: "edit" ends with it and "button" has it in the
    // middle. The widget in the variable tail was not given a name and is not found.
    EXPECT_EQ(found, (CkuvList<CkuvObject *>{edit, button}));
    found.clear();
    kuv_findchild_helper(&top, "", "CkuvLayout", &found);
    EXPECT_TRUE(found.isEmpty());
}

TEST(WidgetFocus, ProxyAndHiddenFocusChild)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvWidget *a = new CkuvWidget(&top);
    CkuvWidget *b = new CkuvWidget(&top);
    a->setFocusProxy(b);
    {
        // Takes up what the refused call may print; the text itself is not checked.
        kuvtest::StdoutCapture out;
        b->setFocusProxy(a); // would loop
    }
    EXPECT_EQ(b->focusProxy(), nullptr);
    // Focus set while the window is hidden is kept for when it shows.
    a->setFocus();
    // The focus goes to the proxy at once, so b is what the window remembers, while the
    // application has no focus widget yet.
    EXPECT_EQ(top.focusWidget(), b);
    EXPECT_EQ(CkuvApplication::focusWidget(), nullptr);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    // A widget with a proxy answers for it: a reports the focus although the application's focus
    // widget is b.
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(CkuvApplication::focusWidget(), b);
}

// A proxy deleted before the widget that names it leaves it with none: the
// widget's focus questions and its own deletion do not reach the dead proxy.
TEST(WidgetFocus, ADeletedProxyLeavesNone)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvWidget *box = new CkuvWidget(&top);
    CkuvWidget *button = new CkuvWidget(box);
    box->setFocusProxy(button);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    box->setFocus();
    EXPECT_TRUE(box->hasFocus());
    // The button holds the real focus and box only has it through the proxy, so the delete has to
    // undo both.
    delete button;
    EXPECT_EQ(box->focusProxy(), nullptr);
    EXPECT_FALSE(box->hasFocus());
    delete box;
}

TEST(WidgetEvents, MouseGrabPassesBetweenWidgets)
{
    WindowSystem ws;
    CkuvWidget top;
    top.show();
    CkuvWidget *a = new CkuvWidget(&top);
    CkuvWidget *b = new CkuvWidget(&top);
    a->grabMouse();
    EXPECT_EQ(CkuvWidget::mouseGrabber(), a);
    // Takes the grab straight from a, without a release in between.
    b->grabMouse(CkuvCursor(3));
    EXPECT_EQ(CkuvWidget::mouseGrabber(), b);
    a->releaseMouse(); // not the grabber: nothing
    EXPECT_EQ(CkuvWidget::mouseGrabber(), b);
    // Deleting the grabber ends the grab; it does not go back to a, which held it before.
    delete b;
    EXPECT_EQ(CkuvWidget::mouseGrabber(), nullptr);
    a->setCursor(CkuvCursor(5));
    EXPECT_EQ(a->cursor().shape(), 5);
    a->unsetCursor();
    // Without a cursor of its own the widget shows its parent's.
    EXPECT_EQ(a->cursor().shape(), top.cursor().shape());

    // What a generated form writes: a named cursor shape; drops not accepted.
    a->setCursor(CkuvCursor(KUV::CrossCursor));
    EXPECT_EQ(a->cursor().shape(), 2);
    a->setAcceptDrops(false);
    EXPECT_EQ(a->cursor().shape(), 2);
}

// ---- painting ----

TEST(WidgetPaint, UpdatesCoalesceIntoOneRepaint)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 200, 100);
    Probe *child = new Probe(&top);
    child->setGeometry(10, 10, 100, 50);
    Filter f;
    child->installEventFilter(&f);
    child->update(); // hidden: nothing
    flush();
    EXPECT_EQ(f.updates, 0);

    top.show();
    flush();
    // The first show may have asked for repaints of its own. They are flushed and forgotten here,
    // so that the counter covers the three calls below.
    f.updates = 0;
    child->update(CkuvRect(0, 0, 10, 10));
    child->update(CkuvRect(50, 20, 10, 10));
    child->update(CkuvRect());
    flush();
    // The two rectangles end up in one request, whose region holds a point from each, (5, 5) and
    // (55, 25). The empty rectangle adds neither a request nor an area.
    EXPECT_EQ(f.updates, 1);
    EXPECT_TRUE(f.region.contains(CkuvPoint(5, 5)));
    EXPECT_TRUE(f.region.contains(CkuvPoint(55, 25)));
    EXPECT_FALSE(f.region.contains(CkuvPoint(30, 30)));
}

// A shown child that its parent clips away entirely still posts its update,
// with an empty region; handling it paints and blends nothing.
TEST(WidgetPaint, UpdateOfAChildClippedAwayPostsAnEmptyRegion)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 100, 100);
    Probe *child = new Probe(&top);
    // Starts at 150 in a parent 100 wide and high, so not one pixel lies inside it. The child
    // still counts as visible.
    child->setGeometry(150, 150, 20, 20);
    Filter f;
    child->installEventFilter(&f);
    top.show();
    flush();
    ASSERT_TRUE(child->isVisible());
    ASSERT_TRUE(child->visibleRegion().isEmpty());

    struct Case {
        const char *what;
        std::function<void()> call;
        int updates;
    };
    const Case cases[] = {
        {"update()", [&] { child->update(); }, 1},
        {"update(rect)", [&] { child->update(CkuvRect(0, 0, 5, 5)); }, 1},
        {"update(x, y, w, h)", [&] { child->update(2, 2, 5, 5); }, 1},
        {"update(empty rect)", [&] { child->update(CkuvRect()); }, 0},
        {"update(empty region)", [&] { child->update(CkuvRegion()); }, 0},
    };
    for (const Case &c : cases) {
        f.updates = 0;
        // Set to something that is not empty, so an empty region afterwards must have come from a
        // new request. Calls that post nothing leave this value, which is why the region is
        // checked only when an update is expected.
        f.region = CkuvRegion(CkuvRect(0, 0, 1, 1));
        top.paints = child->paints = 0;
        // The event record is not cleared between the cases, so the count is compared with its
        // value before the call.
        const int blends = top.count(CkuvEvent::PaintOnScreen);
        c.call();
        flush();
        EXPECT_EQ(f.updates, c.updates) << c.what;
        if (c.updates) {
            EXPECT_TRUE(f.region.isEmpty()) << c.what;
        }
        EXPECT_EQ(child->paints + top.paints, 0) << c.what;
        EXPECT_EQ(top.count(CkuvEvent::PaintOnScreen), blends) << c.what;
        // Also shows that flush() ended because the queue was empty and not because it ran out of
        // rounds.
        EXPECT_EQ(kuvCurrentThreadPostedEventsCount(), 0) << c.what;
    }
}

TEST(WidgetPaint, HierarchyLandsInTheBackingStoreAndOnScreen)
{
    WindowSystem ws;
    Probe top;
    top.colour = 0x0000ff;
    top.setGeometry(50, 40, 200, 120);
    Probe *child = new Probe(&top);
    child->colour = 0xff0000;
    child->setGeometry(20, 10, 60, 30);
    Probe *half = new Probe(&top);
    half->colour = 0x00ff00;
    half->setGeometry(180, 60, 40, 20); // the parent cuts it at 200
    top.show();
    flush();
    ws.savePng("widget-hierarchy.png");
    EXPECT_EQ(ws.logicalPixel(55, 45), 0xFF0000FFu);          // window
    EXPECT_EQ(ws.logicalPixel(50 + 20, 40 + 10), 0xFFFF0000u); // child's corner
    // The child's last pixel: it starts at (20, 10) and is 60x30, so it ends at (79, 39). One
    // column further the window's own colour must show.
    EXPECT_EQ(ws.logicalPixel(50 + 79, 40 + 39), 0xFFFF0000u);
    EXPECT_EQ(ws.logicalPixel(50 + 80, 40 + 39), 0xFF0000FFu);
    // The window's last column, 199. The child would reach to 219, but the next column must
    // already be background.
    EXPECT_EQ(ws.logicalPixel(50 + 199, 40 + 70), 0xFF00FF00u);
    EXPECT_EQ(ws.logicalPixel(50 + 200, 40 + 70), kuvtest::Background);
    EXPECT_EQ(ws.logicalPixel(49, 45), kuvtest::Background);

    // repaint brings only the visible half to the screen.
    EXPECT_EQ(half->visibleRegion().boundingRect(), CkuvRect(0, 0, 20, 20));
    half->colour = 0xffff00;
    half->paints = 0;
    half->painted = CkuvRegion();
    half->repaint();
    flush();
    EXPECT_EQ(half->paints, 1);
    // Inside the child but beyond the cut at 20, so it must not be in the region handed to the
    // paint event.
    EXPECT_FALSE(half->painted.contains(CkuvPoint(25, 5)));
    EXPECT_EQ(ws.logicalPixel(50 + 190, 40 + 70), 0xFFFFFF00u);
    EXPECT_EQ(ws.logicalPixel(50 + 200, 40 + 70), kuvtest::Background);

    // A child shown later in the visible window gets painted.
    Probe *late = new Probe(&top);
    late->colour = 0xff00ff;
    late->setGeometry(100, 80, 20, 20);
    // A child added to a visible parent starts hidden, so it needs its own show().
    late->show();
    flush();
    EXPECT_EQ(ws.logicalPixel(50 + 110, 40 + 90), 0xFFFF00FFu);
    ws.savePng("widget-repaint.png");

    // Hiding a child uncovers its parent, and so does deleting one.
    child->hide();
    flush();
    // Lies where the hidden child was, from (20, 10) to (79, 39) in the window, so blue here means
    // the window was painted again in that place.
    EXPECT_EQ(ws.logicalPixel(50 + 30, 40 + 20), 0xFF0000FFu);
    delete late;
    flush();
    EXPECT_EQ(ws.logicalPixel(50 + 110, 40 + 90), 0xFF0000FFu);
}

// Deleting a visible window brings back at once what it covered: the part
// of the window below it and the background.
TEST(WidgetPaint, DeletingAVisibleWindowUncoversWhatLiesBelow)
{
    WindowSystem ws;
    Probe below;
    below.colour = 0x0000ff;
    below.setGeometry(0, 0, 300, 200);
    below.show();
    Probe *above = new Probe;
    above->colour = 0xf0f0f0;
    // Covers x 200 to 599 and y 100 to 549. It overlaps the lower window in x 200 to 299 and y 100
    // to 199, and the rest lies over the background.
    above->setGeometry(200, 100, 400, 450);
    above->show();
    flush();
    EXPECT_EQ(ws.logicalPixel(250, 150), 0xFFF0F0F0u);
    EXPECT_EQ(ws.logicalPixel(500, 500), 0xFFF0F0F0u);
    delete above;
    flush();
    ws.savePng("widget-deleted-window.png");
    EXPECT_EQ(ws.logicalPixel(250, 150), 0xFF0000FFu);
    // The last pixel of the lower window, inside the part that was covered. The next probe is one
    // column past its edge and must be background.
    EXPECT_EQ(ws.logicalPixel(299, 199), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(300, 150), kuvtest::Background);
    EXPECT_EQ(ws.logicalPixel(500, 500), kuvtest::Background);
    EXPECT_EQ(ws.logicalPixel(50, 50), 0xFF0000FFu);
}

TEST(WidgetPaint, ScrollMovesChildrenAndRepaints)
{
    WindowSystem ws;
    Probe top;
    top.setGeometry(0, 0, 200, 100);
    Probe *a = new Probe(&top);
    Probe *b = new Probe(&top);
    a->setGeometry(0, 0, 20, 20);
    b->setGeometry(30, 0, 20, 20);
    top.show();
    flush();
    a->moves.clear();
    b->moves.clear();
    // A scroll by nothing must not send move events to the children.
    top.scroll(0, 0);
    EXPECT_TRUE(a->moves.empty());
    top.paints = 0;
    top.scroll(5, 0);
    flush();
    EXPECT_EQ(a->geometry().topLeft(), CkuvPoint(5, 0));
    EXPECT_EQ(b->geometry().topLeft(), CkuvPoint(35, 0));
    ASSERT_EQ(a->moves.size(), 2u);
    // The old position is the second entry. The size is asserted first, because reading the index
    // from a shorter vector would be undefined.
    EXPECT_EQ(a->moves[1], CkuvPoint(0, 0));
    EXPECT_EQ(b->moves.size(), 2u);
    // At least one: the scroll has to repaint, but into how many paint events that is split is
    // left open.
    EXPECT_GE(top.paints, 1);
}

TEST(WidgetPaint, PaintingIsClippedToTheRegionAndMovesRepaintBothPlaces)
{
    WindowSystem ws;
    Probe top;
    top.colour = 0x0000ff;
    top.setGeometry(0, 0, 300, 200);
    Probe *child = new Probe(&top);
    child->colour = 0xff0000;
    child->setGeometry(10, 10, 100, 100);
    top.show();
    flush();
    EXPECT_EQ(ws.logicalPixel(60, 60), 0xFFFF0000u);

    // Only the updated part takes the new colour.
    child->colour = 0x00ff00;
    // Asks for x and y from 10 to 29 in the window. The handler still fills the whole child, so
    // the red left at (60, 60) shows that the drawing was clipped.
    child->update(CkuvRect(0, 0, 20, 20));
    flush();
    EXPECT_EQ(ws.logicalPixel(15, 15), 0xFF00FF00u);
    EXPECT_EQ(ws.logicalPixel(60, 60), 0xFFFF0000u);

    // Moving a visible child uncovers the parent and paints the new place.
    child->move(150, 10);
    flush();
    EXPECT_EQ(ws.logicalPixel(60, 60), 0xFF0000FFu);
    // This is (50, 50) inside the child, which was still red before the move. Green shows that the
    // child was painted anew at its new place and its old pixels were not just copied.
    EXPECT_EQ(ws.logicalPixel(200, 60), 0xFF00FF00u);
    ws.savePng("widget-moved.png");
}
