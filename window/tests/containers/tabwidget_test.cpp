// The tab widget: tabs and pages kept in step, removal, keys, positions and
// shapes, size hints and drawing.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabwidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

// A tab bar of a fixed size hint.
class WideBar : public CkuvTabBar {
public:
    // The width of 500 lies well above the 200 that a tab bar may add to a tab widget's hint, so a
    // bar counted in full would show in the result.
    CkuvSize sizeHint() const override { return CkuvSize(500, 30); }
};

// The window system is declared before the host, so it exists before the first widget is made and
// is still there when the host and its children are destroyed.
struct TabWidgetTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::vector<int> changes;
    CkuvTabWidget *make()
    {
        host.resize(400, 300);
        CkuvTabWidget *t = new CkuvTabWidget(&host);
        t->setGeometry(0, 0, 400, 300);
        // Connected before any page is added, so the change to index 0 made by the first tab lands
        // in changes too. Tests that look only at later switches clear the list first.
        CkuvConnection::connection(t, "currentChanged(int)", nullptr, [this](int i) { changes.push_back(i); });
        return t;
    }
    // Page i is filled with 0x100000 times i + 1, so A is 0x100000 and B is 0x200000. A pixel read
    // from the screen therefore tells which page was drawn.
    std::vector<Filled *> abcd(CkuvTabWidget *t)
    {
        std::vector<Filled *> pages;
        const char *names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            pages.push_back(new Filled(0x100000u * unsigned(i + 1)));
            t->addTab(pages.back(), names[i]);
        }
        return pages;
    }
};

TEST_F(TabWidgetTest, NullPageIsRefused)
{
    CkuvTabWidget *t = make();
    EXPECT_EQ(t->addTab(nullptr, "x"), -1);
    EXPECT_EQ(t->count(), 0);
    EXPECT_EQ(t->tabBar()->name(), "kuv_tabwidget_tarbar");
    EXPECT_FALSE(t->tabBar()->drawBase());
}

TEST_F(TabWidgetTest, FirstTabShowsItsPage)
{
    CkuvTabWidget *t = make();
    host.show();
    kuvtest::deliverPosted();
    Filled *a = new Filled, *b = new Filled;
    EXPECT_EQ(t->addTab(a, "A"), 0);
    EXPECT_EQ(t->currentIndex(), 0);
    EXPECT_EQ(t->currentWidget(), a);
    // The first page becomes current by itself, with one signal. The second one below must not
    // take its place.
    EXPECT_EQ(changes, (std::vector<int>{0}));
    EXPECT_EQ(t->addTab(b, "B"), 1);
    EXPECT_EQ(t->currentWidget(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    Filled *c = new Filled;
    // Index 7 lies past the two tabs there are, so the page is appended and the index really used,
    // 2, comes back.
    EXPECT_EQ(t->insertTab(7, c, "C"), 2);
    EXPECT_EQ(t->widget(2), c);
    EXPECT_EQ(t->tabText(2), "C");
}

TEST_F(TabWidgetTest, RemovingTheCurrentTab)
{
    CkuvTabWidget *t = make();
    host.show();
    kuvtest::deliverPosted();
    std::vector<Filled *> pages = abcd(t);
    t->setCurrentIndex(1);
    changes.clear();
    t->removeTab(1);
    EXPECT_EQ(t->count(), 3);
    EXPECT_EQ(t->tabText(1), "C");
    // Removing B leaves A, C, D. C slides into index 1, yet the page expected as current is D at
    // index 2, and the signal carries the index counted after the removal.
    EXPECT_EQ(t->currentIndex(), 2);
    EXPECT_EQ(t->currentWidget(), pages[3]);
    EXPECT_EQ(changes.back(), 2);
    t->removeTab(9);
    EXPECT_EQ(t->count(), 3);
    // A page deleted elsewhere takes its tab with it.
    delete pages[0];
    EXPECT_EQ(t->count(), 2);
    EXPECT_EQ(t->tabText(0), "C");
    // removeTab took this page out of the tab widget without deleting it, so the test frees it
    // here.
    delete pages[1];
}

TEST_F(TabWidgetTest, ClickingATabSwitchesThePage)
{
    CkuvTabWidget *t = make();
    host.show();
    kuvtest::deliverPosted();
    std::vector<Filled *> pages = abcd(t);
    std::vector<int> barChanges;
    // The bar and the tab widget each announce the switch, so the bar's signal is kept in a list
    // of its own; one click must give one entry in each.
    CkuvConnection::connection(t->tabBar(), "currentChanged(int)", nullptr, [&](int i) { barChanges.push_back(i); });
    changes.clear();
    const CkuvRect r = t->tabBar()->tabRect(2);
    const CkuvPoint at((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    // Only a press is sent, with no release after it: the page has to switch on the press already.
    CkuvMouseEvent press(2, at, t->tabBar()->mapToGlobal(at), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(t->tabBar(), &press);
    EXPECT_EQ(barChanges, (std::vector<int>{2}));
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(t->currentWidget(), pages[2]);
}

TEST_F(TabWidgetTest, TabAndBacktabWrap)
{
    CkuvTabWidget *t = make();
    for (const char *n : {"A", "B", "C"})
        t->addTab(new Filled, n);
    t->setCurrentIndex(2);
    // With three tabs, the tab key steps from the last index, 2, round to 0, and the backtab key
    // steps from 0 back to 2.
    CkuvKeyEvent tab(6, 0x1001, 0);
    CkuvApplicationPlus::sendEvent(t, &tab);
    EXPECT_EQ(t->currentIndex(), 0);
    CkuvKeyEvent backtab(6, 0x1002, 0);
    CkuvApplicationPlus::sendEvent(t, &backtab);
    EXPECT_EQ(t->currentIndex(), 2);
    CkuvKeyEvent other(6, 0x1014, 0);
    CkuvApplicationPlus::sendEvent(t, &other);
    // A key the tab widget has no use for must be left ignored, so that a parent can still get it.
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(TabWidgetTest, PositionAndShapeGiveTheBarShape)
{
    CkuvTabWidget *t = make();
    t->setTabPosition(CkuvTabWidget::West);
    EXPECT_EQ(t->tabBar()->shape(), 2);
    t->setTabShape(CkuvTabWidget::Triangular);
    // The side stays West and only the form changes, which moves the bar's shape from 2 to 6.
    EXPECT_EQ(t->tabBar()->shape(), 6);
    CkuvWidget *corner = new CkuvWidget(t);
    t->setCornerWidget(corner, KUV::TopRightCorner);
    t->setCornerWidget(nullptr, KUV::TopRightCorner);
    // Both right corners share one place, and setting null does not empty it: the widget set at
    // the top right is still found at the bottom right.
    EXPECT_EQ(t->cornerWidget(KUV::BottomRightCorner), corner);
    EXPECT_EQ(t->cornerWidget(KUV::TopLeftCorner), nullptr);
}

TEST_F(TabWidgetTest, TabBarHintIsCappedInTheSizeHint)
{
    CkuvTabWidget plain;
    CkuvTabWidget wide;
    wide.setTabBar(new WideBar);
    const CkuvSize base = plain.sizeHint();
    // With an empty bar the plain hint is the stack's; the wide bar adds at
    // most 200 in width.
    EXPECT_LE(wide.sizeHint().width(), std::max(base.width(), 200 + 0) + 16);
    EXPECT_EQ(wide.tabBar()->parentWidget(), &wide);
}

// A tab bar of a given size hint, under a style that does not cap it.
class SizedBar : public CkuvTabBar {
public:
    explicit SizedBar(const CkuvSize &hint) : hint(hint) {}
    CkuvSize sizeHint() const override { return hint; }
    CkuvSize hint;
};

// Only this one hint is answered differently. The others go on to the common style, so the
// measures around the bar stay as they were.
class UncappedBarStyle : public CkuvCommonStyle {
public:
    int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == HintTabBarPreferNoArrows)
            return 1;
        return CkuvCommonStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(TabWidgetTest, UncappedTabBarHintStillEndsAtTheDesktop)
{
    // The window system's desktop is 800 x 600.
    UncappedBarStyle style;
    // Declared after the style, these widgets are destroyed before it and never hold a pointer to
    // a dead style.
    CkuvTabWidget huge, fitting, small;
    huge.setStyle(&style);
    fitting.setStyle(&style);
    small.setStyle(&style);
    huge.setTabBar(new SizedBar(CkuvSize(5000, 900)));
    fitting.setTabBar(new SizedBar(CkuvSize(800, 600)));
    small.setTabBar(new SizedBar(CkuvSize(300, 30)));
    // The bar of 5000 x 900 is cut to 800 x 600, the very size of the fitting bar. Comparing the
    // two hints keeps the frame's own measures out of the test.
    EXPECT_EQ(huge.sizeHint().width(), fitting.sizeHint().width());
    EXPECT_EQ(huge.sizeHint().height(), fitting.sizeHint().height());
    // Under the desktop's size, the bar counts in full (not the 200 cap).
    EXPECT_GT(small.sizeHint().width(), 300);
}

TEST_F(TabWidgetTest, DrawsThePageOfTheCurrentTab)
{
    CkuvTabWidget *t = make();
    std::vector<Filled *> pages = abcd(t);
    host.show();
    kuvtest::deliverPosted();
    t->setCurrentIndex(1);
    // The posted layout and paint events have to run after the switch, or the geometry and pixels
    // read below would still be those of page A.
    kuvtest::deliverPosted();
    ws.savePng("tabwidget.png");
    const CkuvRect bar = t->tabBar()->geometry();
    const CkuvRect page = pages[1]->geometry();
    EXPECT_TRUE(page.isValid());
    // geometry() is relative to each widget's own parent, so both points are mapped to the host
    // before the page's top row is compared with the bar's last row.
    EXPECT_GT(pages[1]->mapTo(&host, CkuvPoint(0, 0)).y(), t->tabBar()->mapTo(&host, CkuvPoint(0, bar.height() - 1)).y());
    const CkuvPoint mid = pages[1]->mapTo(&host, CkuvPoint(page.width() / 2, page.height() / 2));
    // Page B's fill of 0x200000 with full alpha; page A would give 0xFF100000.
    EXPECT_EQ(ws.logicalPixel(mid.x(), mid.y()), 0xFF200000u);
}

} // namespace
