// The tab bar: current-tab rules for insertion, removal and disabling,
// keys, mouse selection, scrolling by whole tabs, tab geometry, size hints
// and drawing.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabbar_p.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::WindowSystem;
using kuvtest::Filled;

namespace {

// Tabs of a fixed size, so that scrolling can be reasoned about in pixels.
class FixedTabs : public CkuvTabBar {
public:
    explicit FixedTabs(CkuvWidget *parent = nullptr) : CkuvTabBar(parent) {}
    // Five such tabs need 500 pixels, so they overflow a bar of 300, while four exactly fill one
    // of 400.
    CkuvSize tabSize = CkuvSize(100, 30);
    CkuvSize tabSizeHint(int index) const override
    {
        // An index without a tab gets the invalid size (-1, -1), the answer CkuvTabBar itself
        // gives in the EmptyBar test.
        return index >= 0 && index < count() ? tabSize : CkuvSize(-1, -1);
    }
};

// The common style, but tabs are selected when the button is released.
class SelectOnRelease : public CkuvCommonStyle {
public:
    int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *returnData = nullptr) const override
    {
        // The answer is the mouse event type that selects a tab: 3 is the release sent by the
        // tests below, where the common style answers 2, the press. Other hints go on to the
        // common style.
        if (hint == HintTabBarSelectMouseType)
            return 3;
        return CkuvCommonStyle::styleHint(hint, option, widget, returnData);
    }
};

// The common style, recording the base line and tear marks it is asked for.
class Recording : public CkuvCommonStyle {
public:
    struct Call {
        int element;
        CkuvRect rect;
        std::string text;
    };
    // Mutable because drawPrimitive() is const and still has to record.
    mutable std::vector<Call> calls;
    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override
    {
        if (element == 12 || element == 41) {
            // The cast gives null for an option that does not describe a tab, and the text is then
            // left empty.
            auto tab = kuvstyleoption_cast<const CkuvStyleOptionTab *>(option);
            calls.push_back({int(element), option->rect, tab ? tab->text : std::string()});
        }
        // Recorded elements are still drawn, so the recording does not change what the bar looks
        // like.
        CkuvCommonStyle::drawPrimitive(element, option, painter, widget);
    }
};

struct TabBarTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::vector<int> changes;
    // Appends each reported index to changes. Adding the first tab already sends 0, so call this
    // after the tabs are in place unless that signal is part of the test.
    void watch(CkuvTabBar *bar)
    {
        CkuvConnection::connection(bar, "currentChanged(int)", nullptr, [this](int i) { changes.push_back(i); });
    }
    // Gives A to D the indexes 0 to 3 and leaves A current.
    static void abcd(CkuvTabBar &bar)
    {
        for (const char *t : {"A", "B", "C", "D"})
            bar.addTab(t);
    }
};

TEST_F(TabBarTest, EmptyBar)
{
    CkuvTabBar bar;
    watch(&bar);
    EXPECT_EQ(bar.currentIndex(), -1);
    // With no tabs the hint falls back to the application's global minimum size.
    EXPECT_EQ(bar.sizeHint(), CkuvApplication::globalStrut().expandedTo(CkuvSize(0, 0)));
    bar.setCurrentIndex(0);
    EXPECT_TRUE(changes.empty());
    // Corners (0, 0) and (-1, -1) make a rectangle of zero width and height, the answer for a
    // missing tab.
    EXPECT_EQ(bar.tabRect(0), CkuvRect::fromCoords(0, 0, -1, -1));
    EXPECT_EQ(bar.tabText(3), "");
    EXPECT_FALSE(bar.isTabEnabled(0));
    EXPECT_EQ(bar.tabSizeHint(0), CkuvSize(-1, -1));
}

TEST_F(TabBarTest, FirstTabBecomesCurrentAndSettingAgainEmits)
{
    CkuvTabBar bar;
    watch(&bar);
    EXPECT_EQ(bar.addTab("one"), 0);
    EXPECT_EQ(bar.addTab("two"), 1);
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_EQ(changes, (std::vector<int>{0}));
    // Unlike the stacked widget, the bar sends the signal again even when the index does not
    // change.
    bar.setCurrentIndex(0);
    EXPECT_EQ(changes, (std::vector<int>{0, 0}));
    // An index past the end appends, so 9 becomes 2.
    EXPECT_EQ(bar.insertTab(9, "three"), 2);
}

TEST_F(TabBarTest, RemovalSkipsToTheTabAfterTheNext)
{
    CkuvTabBar bar;
    abcd(bar);
    bar.setCurrentIndex(1);
    // Removing B leaves A, C, D. The selection passes over C, now at index 1, and lands on D at
    // index 2. When the last tab is the one removed there is nothing behind it, and the selection
    // returns to 0.
    bar.removeTab(1);
    EXPECT_EQ(bar.currentIndex(), 2);
    EXPECT_EQ(bar.tabText(2), "D");
    bar.removeTab(2); // the current last tab
    EXPECT_EQ(bar.currentIndex(), 0);
    bar.removeTab(7);
    EXPECT_EQ(bar.count(), 2);
    bar.removeTab(1);
    bar.removeTab(0);
    EXPECT_EQ(bar.currentIndex(), -1);
}

TEST_F(TabBarTest, InsertionInFrontLeavesTheCurrentIndex)
{
    CkuvTabBar bar;
    abcd(bar);
    bar.setCurrentIndex(2);
    // The index is kept, not the tab: the order becomes Z, A, B, C, D, so index 2 now means B
    // where it meant C before.
    bar.insertTab(0, "Z");
    EXPECT_EQ(bar.currentIndex(), 2);
    EXPECT_EQ(bar.tabText(2), "B");
}

TEST_F(TabBarTest, DisablingTheCurrentTab)
{
    CkuvTabBar bar;
    abcd(bar);
    bar.setCurrentIndex(3);
    // Disabling the current last tab sends the selection to index 0.
    bar.setTabEnabled(3, false);
    EXPECT_EQ(bar.currentIndex(), 0);
    // Tab 2 is disabled in advance so that the tab following the current one is not usable when
    // tab 1 is disabled.
    bar.setTabEnabled(2, false);
    bar.setCurrentIndex(1);
    bar.setTabEnabled(1, false);
    EXPECT_EQ(bar.currentIndex(), 2); // even though tab 2 is disabled
}

TEST_F(TabBarTest, ArrowKeysSkipDisabledTabs)
{
    CkuvTabBar bar;
    abcd(bar);
    bar.setTabEnabled(1, false);
    bar.setTabEnabled(2, false);
    // The event goes straight to the bar, which need not be shown. The same object is sent twice:
    // the first press jumps from 0 over the disabled 1 and 2 to 3, the second finds no further tab
    // and does not wrap around.
    CkuvKeyEvent right(6, 0x1014, 0);
    CkuvApplicationPlus::sendEvent(&bar, &right);
    EXPECT_EQ(bar.currentIndex(), 3);
    CkuvApplicationPlus::sendEvent(&bar, &right);
    EXPECT_EQ(bar.currentIndex(), 3);
    CkuvKeyEvent left(6, 0x1012, 0);
    CkuvApplicationPlus::sendEvent(&bar, &left);
    EXPECT_EQ(bar.currentIndex(), 0);
    bar.setAttribute(KUV::WA_RightToLeft);
    CkuvApplicationPlus::sendEvent(&bar, &left); // Left points to the end now
    EXPECT_EQ(bar.currentIndex(), 3);
    // A key the bar has no use for must stay unaccepted.
    CkuvKeyEvent up(6, 0x1013, 0);
    CkuvApplicationPlus::sendEvent(&bar, &up);
    EXPECT_FALSE(up.isAccepted());
}

TEST_F(TabBarTest, ScrollButtonsBringTabsIntoView)
{
    host.resize(400, 100);
    FixedTabs *bar = new FixedTabs(&host);
    bar->setGeometry(0, 0, 300, 30);
    for (int i = 0; i < 5; ++i)
        bar->addTab("tab" + std::to_string(i));
    host.show();
    kuvtest::deliverPosted();
    CkuvTabBarPrivate *d = bar->d_func();
    // Two scroll buttons of 16 pixels take 32 off the 300, so the tabs have columns 0 to 267. The
    // offsets below all follow from these 268 pixels.
    ASSERT_EQ(d->extraWidth(), 32);
    ASSERT_FALSE(d->leftButton->isHidden());
    EXPECT_FALSE(d->rightButton->isHidden());
    EXPECT_FALSE(d->leftButton->isEnabled());
    EXPECT_EQ(d->leftButton->geometry(), CkuvRect(268, 0, 16, 30));
    EXPECT_EQ(d->rightButton->geometry(), CkuvRect(284, 0, 16, 30));
    bar->setCurrentIndex(4);
    // Tab 4 ends at 500, and 500 - 268 = 232 brings its last pixel to column 267. Nothing lies
    // beyond it, which is why the right button is disabled.
    EXPECT_EQ(d->scrollOffset, 232);
    EXPECT_EQ(bar->tabRect(4).right(), 267);
    EXPECT_TRUE(d->leftButton->isEnabled());
    EXPECT_FALSE(d->rightButton->isEnabled());
    // Back to the left: 8 pixels of the tab before stay visible.
    bar->setCurrentIndex(2);
    // Tab 2 starts at 200, and 200 - 8 = 192.
    EXPECT_EQ(d->scrollOffset, 192);
    // A tab that fits without scrolling takes the offset back to 0.
    bar->setCurrentIndex(1);
    EXPECT_EQ(d->scrollOffset, 0);
    bar->setCurrentIndex(0);
    EXPECT_EQ(d->scrollOffset, 0);
    // The right button scrolls to the first tab that is cut at the end.
    d->rightButton->click();
    // At offset 0, tab 2 spans 200 to 299 and is cut at 268; 300 - 268 = 32 shows all of it. The
    // left button then brings back tab 0, whose first 32 pixels were hidden.
    EXPECT_EQ(d->scrollOffset, 32);
    d->leftButton->click();
    EXPECT_EQ(d->scrollOffset, 0);
}

TEST_F(TabBarTest, ACutTabGetsATearMark)
{
    Recording style;
    host.resize(400, 100);
    FixedTabs *bar = new FixedTabs(&host);
    bar->setStyle(&style);
    bar->setGeometry(0, 0, 300, 30);
    for (int i = 0; i < 5; ++i)
        bar->addTab("tab" + std::to_string(i));
    host.show();
    kuvtest::deliverPosted();
    bar->setCurrentIndex(4); // scrolled by 232: tab 2 starts at -32
    // Drops what the first drawing recorded, so that only the repaint requested next is checked.
    style.calls.clear();
    bar->update();
    kuvtest::deliverPosted();
    std::vector<std::string> tears;
    bool base = false;
    for (const Recording::Call &c : style.calls) {
        if (c.element == 41) {
            tears.push_back(c.text);
            // The mark is 4 pixels wide at the left edge, over the full height of 30. Tabs 0 and 1
            // end before column 0, so they are out of view altogether and get no mark.
            EXPECT_EQ(c.rect, CkuvRect::fromCoords(0, 0, 3, 29));
        }
        base = base || c.element == 12;
    }
    EXPECT_EQ(tears, (std::vector<std::string>{"tab2"}));
    EXPECT_TRUE(base);
    // Unscrolled, nothing is cut; without the base flag no base line.
    bar->setCurrentIndex(0);
    bar->setDrawBase(false);
    style.calls.clear();
    bar->update();
    kuvtest::deliverPosted();
    EXPECT_TRUE(style.calls.empty());
    // The style is a local and is destroyed when this body ends, while the bar lives on as a child
    // of the fixture's host. It must let go of the style first.
    bar->setStyle(nullptr);
}

TEST_F(TabBarTest, TabsShareTheLargestThickness)
{
    host.resize(400, 200);
    CkuvTabBar bar(&host);
    bar.resize(400, 60);
    bar.addTab("short");
    bar.addTab(CkuvIcon(CkuvImage(16, 16, KUV::FormatArgb32)), "short");
    host.show();
    kuvtest::deliverPosted();
    const int iconMetric = bar.style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, &bar);
    // Both tabs carry the same text, so the difference in width comes from the icon alone: its
    // metric plus 1 pixel.
    EXPECT_EQ(bar.tabRect(1).width() - bar.tabRect(0).width(), iconMetric + 1);
    EXPECT_EQ(bar.tabRect(0).height(), bar.tabRect(1).height());
    // On the west side the tabs run downwards, so the shared thickness is now the width, and each
    // tab starts right below the one before.
    bar.setShape(CkuvTabBar::RoundedWest);
    EXPECT_EQ(bar.tabRect(0).width(), bar.tabRect(1).width());
    EXPECT_EQ(bar.tabRect(1).top(), bar.tabRect(0).bottom() + 1);
}

TEST_F(TabBarTest, PressSelectsWithTheCommonStyle)
{
    host.resize(400, 100);
    FixedTabs *bar = new FixedTabs(&host);
    bar->setGeometry(0, 0, 400, 30);
    abcd(*bar);
    host.show();
    kuvtest::deliverPosted();
    watch(bar);
    // The rest of the test depends on this hint: 2 is the type of the press event sent next.
    ASSERT_EQ(bar->style()->styleHint(CkuvBaseStyle::HintTabBarSelectMouseType, nullptr, bar), 2);
    // Tab 2 covers x 200 to 299, so 250 hits it. The release at 350 lies over tab 3 and must not
    // select again, which the single entry in changes confirms.
    CkuvMouseEvent press(2, CkuvPoint(250, 10), bar->mapToGlobal(CkuvPoint(250, 10)), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(bar, &press);
    EXPECT_EQ(bar->currentIndex(), 2);
    CkuvMouseEvent release(3, CkuvPoint(350, 10), bar->mapToGlobal(CkuvPoint(350, 10)), 1, 0, 0);
    CkuvApplicationPlus::sendEvent(bar, &release);
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(changes, (std::vector<int>{2}));
    CkuvMouseEvent right(2, CkuvPoint(50, 10), bar->mapToGlobal(CkuvPoint(50, 10)), 2, 2, 0);
    CkuvApplicationPlus::sendEvent(bar, &right);
    // The bar ignores the right button; the host window keeps the press.
    EXPECT_TRUE(right.isAccepted());
    EXPECT_EQ(bar->currentIndex(), 2);
}

TEST_F(TabBarTest, ReleaseSelectsWhenTheStyleSaysSo)
{
    SelectOnRelease style;
    host.resize(400, 100);
    FixedTabs *bar = new FixedTabs(&host);
    bar->setStyle(&style);
    bar->setGeometry(0, 0, 400, 30);
    abcd(*bar);
    host.show();
    kuvtest::deliverPosted();
    CkuvTabBarPrivate *d = bar->d_func();
    // Sends one mouse event at height 10, with the global position worked out from the local x.
    // Each tab is 100 wide, so x / 100 is the index under the pointer.
    auto send = [&](int type, int x, int button, int buttons) {
        CkuvMouseEvent e(type, CkuvPoint(x, 10), bar->mapToGlobal(CkuvPoint(x, 10)), button, buttons, 0);
        CkuvApplicationPlus::sendEvent(bar, &e);
    };
    send(2, 150, 1, 1);
    EXPECT_EQ(bar->currentIndex(), 0); // the press only shows the tab pressed
    EXPECT_EQ(d->pressedIndex, 1);
    send(5, 250, 0, 1); // the pressed look follows the pointer
    EXPECT_EQ(d->pressedIndex, 2);
    // Tab 1 was pressed first, but the move made 2 the pressed index. A release at 150 is over tab
    // 1 and no longer matches it, so the selection stays and the pressed index is cleared.
    send(3, 150, 1, 0); // released over another tab: nothing is chosen
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(d->pressedIndex, -1);
    send(2, 350, 1, 1);
    send(3, 350, 1, 0);
    EXPECT_EQ(bar->currentIndex(), 3);
    // Needed for the same reason as in the tear mark test: the local style goes away before the
    // bar does.
    bar->setStyle(nullptr);
}

TEST_F(TabBarTest, SizeHints)
{
    FixedTabs bar;
    abcd(bar);
    // Four tabs side by side give 4 * 100 = 400 by 30. The minimum needs room only for both scroll
    // buttons and 75 pixels of tabs.
    EXPECT_EQ(bar.sizeHint(), CkuvSize(400, 30).expandedTo(CkuvApplication::globalStrut()));
    const CkuvSize button = bar.d_func()->rightButton->sizeHint();
    EXPECT_EQ(bar.minimumSizeHint(), CkuvSize(2 * button.width() + 75, 30));
}

TEST_F(TabBarTest, PropertiesByName)
{
    CkuvTabBar bar;
    abcd(bar);
    int index = 2;
    // Properties are passed by address, both here and through the args array of kuv_metacall().
    bar.setProperty("currentIndex", &index);
    EXPECT_EQ(bar.currentIndex(), 2);
    int count = 0;
    void *args[] = {&count};
    EXPECT_TRUE(bar.kuv_metacall(CkuvMetaProperty::ReadProperty, "count", args));
    EXPECT_EQ(count, 4);
    // The count can be read but not written, and the refusal shows in the return value.
    EXPECT_FALSE(bar.kuv_metacall(CkuvMetaProperty::WriteProperty, "count", args));
    std::string type;
    void *targs[] = {&type};
    EXPECT_TRUE(bar.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "shape", targs));
    EXPECT_EQ(type, "Shape");
    // Written as given, like setShape.
    for (int shape : {3, 9}) {
        bar.setProperty("shape", &shape);
        EXPECT_EQ(int(bar.shape()), shape);
    }
}

TEST_F(TabBarTest, DrawsTabs)
{
    host.resize(400, 100);
    CkuvTabBar *bar = new CkuvTabBar(&host);
    bar->setGeometry(10, 10, 300, 40);
    for (const char *t : {"Mould", "Inject", "Eject"})
        bar->addTab(t);
    bar->setCurrentIndex(1);
    host.show();
    kuvtest::deliverPosted();
    ws.savePng("tabbar.png");
    // Something is drawn inside the current tab.
    const CkuvRect r = bar->tabRect(1);
    bool drawn = false;
    // The bar's bottom right pixel serves as background, which works while the three short tabs do
    // not reach that far.
    const kuint32 background = ws.logicalPixel(10 + 299, 10 + 39);
    // tabRect() is relative to the bar, so 10 is added on both axes for the window. The scan ends
    // at the first differing pixel; it proves that something is drawn, not what.
    for (int x = r.left(); x <= r.right() && !drawn; ++x)
        for (int y = r.top(); y <= r.bottom() && !drawn; ++y)
            drawn = ws.logicalPixel(10 + x, 10 + y) != background;
    EXPECT_TRUE(drawn);
}

} // namespace
