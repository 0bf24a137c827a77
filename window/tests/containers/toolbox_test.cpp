// The tool box: inserting pages and the current page, removal by deleting
// or taking a page's content, disabling the current page, title clicks and
// the title button's sizes.

#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "kernel/tests/kuvtestsupport.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/containers/kuvtoolbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::Filled;
using kuvtest::WindowSystem;

namespace {

class CountingToolBox : public CkuvToolBox {
public:
    std::vector<int> removed;

protected:
    void itemRemoved(int index) override { removed.push_back(index); }
};

// The common style, keeping the title options it is asked to draw.
class TitleRecording : public CkuvCommonStyle {
public:
    mutable std::vector<CkuvStyleOptionToolBox> titles;
    void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                     const CkuvWidget *widget = nullptr) const override
    {
        if (auto o = kuvstyleoption_cast<const CkuvStyleOptionToolBox *>(option))
            if (element == ControlToolBoxTab)
                titles.push_back(*o);
        CkuvCommonStyle::drawControl(element, option, painter, widget);
    }
};

struct ToolBoxTest : ::testing::Test {
    WindowSystem ws;
    CountingToolBox box;
    std::vector<int> changes;
    void SetUp() override
    {
        box.setGeometry(0, 0, 200, 300);
        CkuvConnection::connection(&box, "currentChanged(int)", nullptr, [this](int i) { changes.push_back(i); });
    }
    // Pages named "0", "1", ... with plain contents.
    std::vector<Filled *> pages(int n)
    {
        std::vector<Filled *> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(new Filled(0x101010 * kuint32(i + 1)));
            box.insertItem(-1, out.back(), CkuvIcon(), std::to_string(i));
        }
        return out;
    }
};

TEST_F(ToolBoxTest, InsertingAndSwitchingPages)
{
    Filled *a = new Filled(0xff0000);
    EXPECT_EQ(box.insertItem(-1, nullptr, CkuvIcon(), "none"), -1);
    EXPECT_EQ(box.insertItem(-1, a, CkuvIcon(), "A"), 0);
    EXPECT_EQ(changes, std::vector<int>{0});
    EXPECT_EQ(box.currentWidget(), a);
    box.show();
    kuvtest::deliverPosted();
    EXPECT_TRUE(a->isVisible());
    // A page inserted before the current one moves it to index 1.
    Filled *b = new Filled(0x00ff00);
    EXPECT_EQ(box.insertItem(0, b, CkuvIcon(), "B"), 0);
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.itemText(0), "B");
    EXPECT_EQ(box.itemText(7), "");
    // Clicking a title shows its page and hides the other.
    box.titleButton(0)->click();
    kuvtest::deliverPosted();
    EXPECT_EQ(box.currentWidget(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(box.titleButton(0)->isSelected());
    EXPECT_FALSE(box.titleButton(1)->isSelected());
    // The titles below the current page take their content's background.
    CkuvPalette pal = a->palette();
    pal.setBrush(CkuvPalette::All, a->backgroundRole(), CkuvBrush(CkuvRgba(1, 2, 3)));
    a->setPalette(pal);
    box.setCurrentIndex(1);
    box.setCurrentIndex(0);
    CkuvToolBoxButton *below = box.titleButton(1);
    EXPECT_EQ(below->palette().brush(CkuvPalette::Current, below->backgroundRole()), CkuvBrush(CkuvRgba(1, 2, 3)));
    EXPECT_LT(box.titleButton(0)->geometry().bottom(), b->mapTo(&box, CkuvPoint(0, 0)).y());
    EXPECT_LT(b->mapTo(&box, CkuvPoint(0, b->height())).y(), below->geometry().top() + 1);
    box.setCurrentIndex(0); // already current: nothing
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 0, 1, 0}));
    {
        kuvtest::StdoutCapture out;
        box.setCurrentWidget(new Filled(0, &box));
        EXPECT_EQ(out.text(), "CkuvToolBox::widget not contained in tool box\n");
    }
    box.setItemToolTip(0, "tip");
    EXPECT_EQ(box.itemToolTip(0), "");
    EXPECT_EQ(box.titleButton(0)->sizeHint(), CkuvSize(38, 30).expandedTo(CkuvApplication::globalStrut()));
}

// A title click reaches the box under the box's slot name: cut by that name
// and the box, the click changes nothing.
TEST_F(ToolBoxTest, TitleClicksConnectUnderTheirSlotName)
{
    pages(2);
    CkuvConnection::disconnection<void, bool>(box.titleButton(1), "clicked(bool)", &box,
                                              IID_GEN(&box, "CkuvToolBoxPrivate::buttonClicked()"));
    box.titleButton(1)->click();
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes, std::vector<int>{0});
}

TEST_F(ToolBoxTest, TitleOptionCarriesTextAndIcon)
{
    TitleRecording style;
    CkuvImage image(16, 16, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 0, 0));
    box.insertItem(-1, new Filled(0x00ff00), CkuvIcon(image), "Tools");
    CkuvToolBoxButton *title = box.titleButton(0);
    title->setStyle(&style);
    box.show();
    kuvtest::deliverPosted();
    style.titles.clear();
    title->update();
    kuvtest::deliverPosted();
    ASSERT_FALSE(style.titles.empty());
    EXPECT_EQ(style.titles.back().text, "Tools");
    EXPECT_FALSE(style.titles.back().icon.isNull());
    title->setStyle(nullptr);
}

TEST_F(ToolBoxTest, RemovingPages)
{
    std::vector<Filled *> w = pages(3);
    box.setCurrentIndex(1);
    changes.clear();
    // Deleting the current page's content makes page 0 current.
    delete w[1];
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentWidget(), w[0]);
    // removeItem keeps the content alive, owned by the box.
    box.removeItem(1);
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(w[2]->parentWidget(), &box);
    EXPECT_EQ(box.removed, std::vector<int>{1});
    delete w[2]; // no longer a page: nothing happens
    EXPECT_EQ(box.count(), 1);
    delete w[0];
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(changes.back(), -1);
}

TEST_F(ToolBoxTest, DisablingTheCurrentPageMovesToTheNearestEnabled)
{
    struct Case {
        std::vector<int> disabled;
        int current;
    };
    // Page 2 of five is current and gets disabled.
    const std::vector<Case> cases = {
        {{}, 3}, {{3}, 1}, {{3, 1}, 4}, {{3, 1, 4}, 0}, {{3, 1, 4, 0}, 2},
    };
    for (const Case &c : cases) {
        CkuvToolBox t;
        std::vector<CkuvWidget *> w;
        for (int i = 0; i < 5; ++i) {
            w.push_back(new CkuvWidget);
            t.insertItem(-1, w.back(), CkuvIcon(), std::to_string(i));
        }
        t.setCurrentIndex(2);
        for (int d : c.disabled)
            t.setItemEnabled(d, false);
        t.setItemEnabled(2, false);
        EXPECT_EQ(t.currentIndex(), c.current);
        EXPECT_FALSE(t.isItemEnabled(2));
    }
}

} // namespace
