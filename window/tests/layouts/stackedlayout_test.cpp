// Stacked layout: the current page, insertion and removal with their
// signals, size hints and moving the focus into the new page.

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvlayouttest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvstackedlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::HintWidget;
using kuvtest::WindowSystem;

namespace {

// Records the signals of a stack as "changed N" and "removed N".
struct SignalLog {
    // The callbacks hold the address of this object, so a log must not be copied or moved: the
    // copy would record nothing.
    explicit SignalLog(CkuvStackedLayout *l)
    {
        CkuvConnection::connection(l, "currentChanged(int)", nullptr,
                                   [this](int i) { events.push_back("changed " + std::to_string(i)); });
        CkuvConnection::connection(l, "widgetRemoved(int)", nullptr,
                                   [this](int i) { events.push_back("removed " + std::to_string(i)); });
    }
    std::vector<std::string> events;
};

typedef std::vector<std::string> Log;

} // namespace

TEST(StackedLayout, FirstPageIsCurrentAndInsertsKeepIt)
{
    WindowSystem ws;
    CkuvWidget top;
    top.resize(200, 100);
    CkuvStackedLayout *l = new CkuvStackedLayout(&top);
    SignalLog log(l);
    HintWidget *a = new HintWidget(nullptr, CkuvSize(30, 40), CkuvSize(10, 20));
    HintWidget *b = new HintWidget(nullptr, CkuvSize(50, 10), CkuvSize(5, 25));
    HintWidget *c = new HintWidget(nullptr, CkuvSize(20, 20));
    top.show();
    EXPECT_EQ(l->addWidget(a), 0);
    EXPECT_EQ(l->addWidget(b), 1);
    EXPECT_EQ(l->addWidget(c), 2);
    EXPECT_EQ(log.events, Log({"changed 0"}));
    EXPECT_EQ(l->currentIndex(), 0);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(c->isHidden());
    // Width and height are each the largest over all pages, hidden ones too: the hint takes 50
    // from b and 40 from a, the minimum 10 from a and 25 from b. Switching between these pages
    // thus leaves both sizes alone.
    EXPECT_EQ(l->sizeHint(), CkuvSize(50, 40));
    EXPECT_EQ(l->minimumSize(), CkuvSize(10, 25));
    // The current page fills the layout's rectangle.
    EXPECT_EQ(a->geometry(), top.rect());

    // Unchanged or out of range: nothing happens.
    l->setCurrentIndex(0);
    l->setCurrentIndex(3);
    l->setCurrentIndex(-1);
    EXPECT_EQ(log.events.size(), 1u);

    l->setCurrentIndex(1);
    EXPECT_EQ(log.events.back(), "changed 1");
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(a->isHidden());

    HintWidget *d = new HintWidget(nullptr, CkuvSize(1, 1));
    EXPECT_EQ(l->insertWidget(0, d), 0);
    // The insertion below the current page pushes b from 1 to 2, so the index has to move along
    // for b to stay current.
    EXPECT_EQ(l->currentIndex(), 2);
    EXPECT_EQ(l->currentWidget(), b);
    EXPECT_EQ(l->widget(9), nullptr);

    kuvtest::StdoutCapture out;
    HintWidget stranger;
    l->setCurrentWidget(&stranger);
    CkuvSpacerItem spacer(1, 1);
    l->addItem(&spacer);
    EXPECT_NE(out.text().find("CkuvStackedLayout::setCurrentWidget widget not contained in stack"), std::string::npos);
    EXPECT_NE(out.text().find("CkuvStackedLayout::addItem: Only widgets can be added"), std::string::npos);
    // Both refusals leave the four pages as they were. The spacer lives on the stack, so the
    // layout must not keep it.
    EXPECT_EQ(l->count(), 4);
    l->setCurrentWidget(c);
    EXPECT_EQ(l->currentIndex(), 3);
}

TEST(StackedLayout, RemovingPages)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvStackedLayout *l = new CkuvStackedLayout(&top);
    CkuvWidget *pages[3];
    for (CkuvWidget *&p : pages) {
        p = new CkuvWidget;
        l->addWidget(p);
    }
    // Connected after the pages are added, so the signal for the first page is not in the log.
    SignalLog log(l);
    EXPECT_EQ(l->takeAt(3), nullptr);
    EXPECT_EQ(l->takeAt(-1), nullptr);
    // The current page goes: the one now at its place becomes current.
    CkuvLayoutItem *taken = l->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), pages[0]);
    // takeAt hands the item over to the caller, who has to delete it.
    delete taken;
    // The switch to the next page is reported before the removal. Its index is 0 again, since
    // pages[1] has moved down into the gap.
    EXPECT_EQ(log.events, Log({"changed 0", "removed 0"}));
    EXPECT_EQ(l->currentWidget(), pages[1]);

    // A page below the current one: the index follows the current page.
    l->setCurrentIndex(1);
    log.events.clear();
    delete l->takeAt(0);
    // The index drops from 1 to 0 while pages[2] stays current, so only the removal is signalled
    // and no change.
    EXPECT_EQ(l->currentIndex(), 0);
    EXPECT_EQ(l->currentWidget(), pages[2]);
    EXPECT_EQ(log.events, Log({"removed 0"}));

    delete l->takeAt(0);
    EXPECT_EQ(l->currentIndex(), -1);
    EXPECT_EQ(l->currentWidget(), nullptr);
}

TEST(StackedLayout, FocusFollowsIntoTheNewPage)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvVBoxLayout *box = new CkuvVBoxLayout(&top);
    // The cast selects the constructor that takes a layout; with a null parent the stack starts
    // unattached, and addLayout then nests it.
    CkuvStackedLayout *l = new CkuvStackedLayout(static_cast<CkuvLayout *>(nullptr));
    box->addLayout(l);
    CkuvWidget *page1 = new CkuvWidget;
    CkuvWidget *page2 = new CkuvWidget;
    l->addWidget(page1);
    l->addWidget(page2);
    CkuvWidget *field1 = new CkuvWidget(page1);
    CkuvWidget *field2 = new CkuvWidget(page2);
    field1->setFocusPolicy(KUV::StrongFocus);
    field2->setFocusPolicy(KUV::StrongFocus);
    top.show();
    CkuvApplication::setActiveWindow(&top);
    field1->setFocus();
    // The focus must lie inside the old page before the switch, or there would be nothing to carry
    // over. On the new page field2 is the one widget given a focus policy.
    ASSERT_TRUE(field1->hasFocus());
    l->setCurrentIndex(1);
    EXPECT_TRUE(field2->hasFocus());
    EXPECT_TRUE(page1->isHidden());
}
