// The stacked widget: pages, the current page and the signals it passes on.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/containers/kuvstackedwidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::Filled;
using kuvtest::WindowSystem;

namespace {

// Checks which page of a stack is current and visible, and which signals a change sends. watch()
// connects both signals to one log, so a test can compare their order as well as their values. It
// has to be called after the set-up whose signals should not count, or before it when they should.
// The drawing test goes through the window system and must deliver posted events before it reads a
// pixel.
struct StackedWidgetTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::vector<std::string> log;
    void watch(CkuvStackedWidget *s)
    {
        CkuvConnection::connection(s, "currentChanged(int)", nullptr,
                                   [this](int i) { log.push_back("current:" + std::to_string(i)); });
        CkuvConnection::connection(s, "widgetRemoved(int)", nullptr,
                                   [this](int i) { log.push_back("removed:" + std::to_string(i)); });
    }
};

TEST_F(StackedWidgetTest, FirstPageBecomesCurrent)
{
    CkuvStackedWidget *s = new CkuvStackedWidget(&host);
    watch(s);
    // Shown before the pages are added, so the first page must become visible as it enters, while
    // the second is hidden.
    host.show();
    CkuvWidget *a = new CkuvWidget, *b = new CkuvWidget;
    EXPECT_EQ(s->addWidget(a), 0);
    EXPECT_EQ(s->addWidget(b), 1);
    EXPECT_EQ(s->currentIndex(), 0);
    EXPECT_EQ(s->currentWidget(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(a->parentWidget(), s);
    EXPECT_EQ(log, (std::vector<std::string>{"current:0"}));
    EXPECT_TRUE(s->inherits("CkuvStackedWidget"));
}

TEST_F(StackedWidgetTest, InvalidOrSameIndexChangesNothing)
{
    CkuvStackedWidget s;
    s.addWidget(new CkuvWidget);
    s.addWidget(new CkuvWidget);
    watch(&s);
    s.setCurrentIndex(5);
    // Selecting the page that is already current sends nothing, just like the index 5 that has no
    // page.
    s.setCurrentIndex(0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s.currentIndex(), 0);
    CkuvWidget *c = new CkuvWidget;
    // A negative index appends: with two pages present the new one gets index 2.
    EXPECT_EQ(s.insertWidget(-3, c), 2);
    EXPECT_EQ(s.widget(2), c);
    EXPECT_EQ(s.indexOf(c), 2);
    EXPECT_EQ(s.widget(7), nullptr);
    EXPECT_EQ(s.indexOf(&host), -1);
}

TEST_F(StackedWidgetTest, RemovingTheCurrentPage)
{
    CkuvStackedWidget s;
    CkuvWidget *pages[3];
    // The loop variable is a reference to the pointer, so each new page is stored in the array as
    // it is added.
    for (CkuvWidget *&p : pages)
        s.addWidget(p = new CkuvWidget);
    s.setCurrentIndex(1);
    watch(&s);
    // The log shows the order: the stack first settles on a new current page, then reports the
    // removal with the old index 1.
    s.removeWidget(pages[1]);
    EXPECT_EQ(log, (std::vector<std::string>{"current:0", "removed:1"}));
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(pages[1]->parentWidget(), &s); // kept, not deleted
    delete pages[1];
}

TEST_F(StackedWidgetTest, EmptyStack)
{
    CkuvStackedWidget s;
    EXPECT_EQ(s.currentIndex(), -1);
    EXPECT_EQ(s.currentWidget(), nullptr);
    // Starts at -1 so that the 0 below proves the property was written through args.
    int count = -1;
    void *args[] = {&count};
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::ReadProperty, "count", args));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(s.kuv_metacall(CkuvMetaProperty::ExistsProperty, "frameShape", args));
}

TEST_F(StackedWidgetTest, DrawsOnlyTheCurrentPage)
{
    host.resize(300, 200);
    CkuvStackedWidget *s = new CkuvStackedWidget(&host);
    s->setGeometry(20, 20, 200, 100);
    s->addWidget(new Filled(0xff0000));
    s->addWidget(new Filled(0x0000ff));
    host.show();
    kuvtest::deliverPosted();
    // The stack covers x 20 to 219 and y 20 to 119. This pixel is its centre; the last two checks
    // read opposite corners to show that the page fills it.
    EXPECT_EQ(ws.logicalPixel(120, 70), 0xFFFF0000u);
    s->setCurrentIndex(1);
    kuvtest::deliverPosted();
    ws.savePng("stackedwidget.png");
    EXPECT_EQ(ws.logicalPixel(120, 70), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(ws.logicalPixel(219, 119), 0xFF0000FFu);
}

} // namespace
