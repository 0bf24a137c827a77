// Header view: the option each section is measured and drawn with, the
// model's decoration and colours on screen, and the cursor after a double
// click on a grip.

#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvcursor.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/views/kuvviewtest.h"
#include "window/views/kuvheaderview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <memory>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Keeps the last header option per section that the header drew or measured.
struct OptionNotes : CkuvCommonStyle {
    mutable std::map<int, CkuvStyleOptionHeader> drawn, measured;
    mutable std::vector<CkuvStyleOption> emptyAreas; // control 26
    void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                     const CkuvWidget *widget) const override
    {
        if (int(element) == 26)
            emptyAreas.push_back(*option);
        if (element == ControlHeader)
            if (auto h = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(option))
                drawn[h->section] = *h;
        CkuvCommonStyle::drawControl(element, option, painter, widget);
    }
    CkuvSize sizeFromContents(ContentsType type, const CkuvStyleOption *option, const CkuvSize &size,
                              const CkuvWidget *widget) const override
    {
        if (type == ContentsHeaderSection)
            if (auto h = kuvstyleoption_cast<const CkuvStyleOptionHeader *>(option))
                measured[int(measured.size())] = *h;
        return CkuvCommonStyle::sizeFromContents(type, option, size, widget);
    }
};

struct OpenHeader : CkuvHeaderView {
    using CkuvHeaderView::CkuvHeaderView;
    using CkuvHeaderView::initStyleOption;
};

struct HeaderViewTest : ::testing::Test {
    WindowSystem ws;
    CkuvWidget host;
    std::unique_ptr<CkuvCommonItemModel> model{gridModel(2, 3)};
    OpenHeader *header = nullptr;

    void SetUp() override
    {
        host.resize(320, 60);
        header = new OpenHeader(KUV::Horizontal, &host);
        header->setGeometry(0, 0, 300, 30);
        header->setModel(model.get());
        host.show();
        deliverPosted();
    }
    CkuvCommonItem *headerItem(int column)
    {
        CkuvCommonItem *item = new CkuvCommonItem("W" + std::to_string(column));
        model->setHorizontalHeaderItem(column, item);
        return item;
    }
};

TEST_F(HeaderViewTest, SectionsCarryTheirDecorationAndTheWidgetsState)
{
    // Moves without a button reach the header, for the cursor over grips.
    EXPECT_TRUE(header->viewport()->testAttribute(KUV::WA_MouseTracking));
    CkuvStyleOptionHeader base;
    header->initStyleOption(&base);
    EXPECT_EQ(base.state, CkuvStyleOption::StateRaised | CkuvStyleOption::StateHorizontal |
                              CkuvStyleOption::StateEnabled);
    EXPECT_EQ(base.orientation, int(KUV::Horizontal));
    EXPECT_EQ(base.section, 0);

    OptionNotes style;
    header->setStyle(&style);
    CkuvImage image(8, 8, KUV::FormatArgb32);
    image.fill(CkuvRgba(200, 10, 10));
    headerItem(0)->setData(CkuvVariant(CkuvIcon(image)), KUV::DecorationRole);
    headerItem(1)->setData(CkuvVariant(image), KUV::DecorationRole);
    headerItem(2);
    // Measured with the icon, whichever way the model gives it.
    for (int s = 0; s < 3; ++s) {
        style.measured.clear();
        header->sectionSizeHint(s);
        ASSERT_EQ(style.measured.size(), 1u);
        EXPECT_EQ(style.measured[0].icon.isNull(), s == 2) << s;
        EXPECT_EQ(style.measured[0].text, "W" + std::to_string(s));
    }
    style.drawn.clear();
    header->viewport()->update();
    deliverPosted();
    header->setStyle(nullptr);
    ASSERT_EQ(style.drawn.size(), 3u);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(style.drawn[s].icon.isNull(), s == 2) << s;
    EXPECT_EQ(style.drawn[1].iconAlignment, 0x80);
}

// The model's background fills a section (a gradient starts at the
// section's own corner) and its foreground draws the text.
TEST_F(HeaderViewTest, PaintsTheModelsColours)
{
    const CkuvRgba red(220, 0, 0), blue(0, 0, 220), green(0, 160, 0);
    headerItem(0)->setData(CkuvVariant(CkuvBrush(red)), KUV::BackgroundRole);
    CkuvLinearGradient ramp(0, 0, 100, 0);
    ramp.addStop(0, red);
    ramp.addStop(1, blue);
    headerItem(1)->setData(CkuvVariant(CkuvBrush(ramp)), KUV::BackgroundRole);
    CkuvCommonItem *text = headerItem(2);
    text->setText("WWWWWWWW");
    text->setData(CkuvVariant(green), KUV::ForegroundRole);
    deliverPosted();
    ws.savePng("headerview-colours.png");
    const CkuvPoint at = header->viewport()->mapTo(&host, CkuvPoint(0, 0));
    auto pixel = [&](int x, int y) { return ws.logicalPixel(at.x() + x, at.y() + y); };
    EXPECT_EQ(pixel(20, 4), rgb(red.rgba()));
    const kuint32 left = pixel(104, 15), right = pixel(195, 15);
    EXPECT_GT((left >> 16) & 0xff, left & 0xff); // reddish where the section starts
    EXPECT_GT(right & 0xff, (right >> 16) & 0xff); // bluish where it ends
    bool greenText = false;
    for (int x = 200; x < 300 && !greenText; ++x)
        for (int y = 0; y < 30 && !greenText; ++y)
            greenText = pixel(x, y) == rgb(green.rgba());
    EXPECT_TRUE(greenText);
}

// The sections of a right-to-left header sit at the right edge; the empty
// area is filled to their left, not over them.
TEST_F(HeaderViewTest, RightToLeftFillsTheGapBeforeTheSections)
{
    const CkuvRgba red(220, 0, 0);
    for (int c = 0; c < 3; ++c) {
        headerItem(c)->setData(CkuvVariant(CkuvBrush(red)), KUV::BackgroundRole);
        header->resizeSection(c, 50);
    }
    const CkuvPoint at = header->viewport()->mapTo(&host, CkuvPoint(0, 0));
    auto pixel = [&](int x, int y) { return ws.logicalPixel(at.x() + x, at.y() + y); };
    for (int direction : {1, 0}) {
        header->setLayoutDirection(direction);
        header->viewport()->update();
        deliverPosted();
        ws.savePng(direction ? "headerview-rtl-gap.png" : "headerview-ltr-gap.png");
        const int sections = direction ? 225 : 75, empty = direction ? 75 : 225;
        EXPECT_EQ(pixel(sections, 4), rgb(red.rgba())) << direction;
        EXPECT_NE(pixel(empty, 4), rgb(red.rgba())) << direction;
    }
}

// What the sections leave free is drawn by the style as the empty header
// area, with a plain option from the widget: after the sections, before
// them right to left, below them in a vertical header.
TEST_F(HeaderViewTest, TheStyleDrawsTheEmptyArea)
{
    OptionNotes style;
    for (int c = 0; c < 3; ++c)
        header->resizeSection(c, 50);
    CkuvHeaderView vertical(KUV::Vertical, &host);
    vertical.setGeometry(300, 0, 20, 60);
    vertical.setModel(model.get());
    vertical.resizeSection(0, 20);
    vertical.resizeSection(1, 20);
    vertical.show();
    struct Case {
        CkuvHeaderView *view;
        int direction;
        CkuvRect gap;
        bool horizontal;
    };
    for (const Case &c : {Case{header, 0, CkuvRect(150, 0, 150, 30), true},
                          Case{header, 1, CkuvRect(0, 0, 150, 30), true},
                          Case{&vertical, 0, CkuvRect(0, 40, 20, 20), false}}) {
        SCOPED_TRACE(c.gap.x() * 10 + c.direction);
        c.view->setLayoutDirection(c.direction);
        c.view->setStyle(&style);
        style.emptyAreas.clear();
        c.view->viewport()->update();
        deliverPosted();
        c.view->setStyle(nullptr);
        ASSERT_EQ(style.emptyAreas.size(), 1u);
        const CkuvStyleOption &o = style.emptyAreas[0];
        EXPECT_EQ(o.type, 0);
        EXPECT_EQ(o.version, 1);
        EXPECT_EQ(o.rect, c.gap);
        EXPECT_EQ((o.state & CkuvStyleOption::StateHorizontal) != 0, c.horizontal);
        EXPECT_TRUE(o.state & CkuvStyleOption::StateEnabled);
    }
    deliverPosted();
    ws.savePng("headerview-empty-area.png");
}

// A double click on a grip whose handler stops the section resizing puts
// the arrow back in place of the split cursor.
TEST_F(HeaderViewTest, DoubleClickOnAGripTestsTheCursorAgain)
{
    CkuvWidget *vp = header->viewport();
    const CkuvPoint grip(header->sectionViewportPosition(1) - 1, 10);
    mouse(vp, 5, grip, 0);
    ASSERT_EQ(header->cursor().shape(), 12);
    int handled = -1;
    CkuvConnection::connection(header, "sectionHandleDoubleClicked(int)", header, [&](int s) {
        if (handled == -1)
            header->setResizeMode(s, CkuvHeaderView::Fixed);
        handled = s;
    });
    doubleClick(vp, grip);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(header->cursor().shape(), 0);
    // Over a grip that still resizes the split cursor stays.
    mouse(vp, 5, CkuvPoint(150, 10), 0);
    mouse(vp, 5, CkuvPoint(header->sectionViewportPosition(2) - 1, 10), 0);
    ASSERT_EQ(header->cursor().shape(), 12);
    doubleClick(vp, CkuvPoint(header->sectionViewportPosition(2) - 1, 10));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(header->cursor().shape(), 12);
}

} // namespace

// The header's model connections are keyed by their slot names: a view that
// takes one over removes exactly that one, and the others go on.
namespace {
struct ResettingModel : CkuvCommonItemModel {
    using CkuvCommonItemModel::CkuvCommonItemModel;
    void resetNow() { reset(); }
};
} // namespace

// A reset that keeps the column count keeps what the user did to the
// sections: a hidden one stays hidden, a resized one its size.
TEST_F(HeaderViewTest, AResetWithTheSameCountKeepsTheSections)
{
    ResettingModel resetting(2, 3);
    header->setModel(&resetting);
    header->setSectionHidden(1, true);
    header->resizeSection(2, 40);
    resetting.resetNow();
    EXPECT_EQ(header->count(), 3);
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(2), 40);
    header->setModel(model.get());
}

TEST_F(HeaderViewTest, ModelConnectionsGoByTheirSlotNames)
{
    typedef const CkuvModelIndex &I;
    CkuvConnection::disconnection<void, I, int, int>(
        model.get(), "columnsInserted(const CkuvModelIndex&,int,int)", header,
        kuvConnectionId(header, "CkuvHeaderView::sectionsInserted(const CkuvModelIndex&,int,int)"));
    model->insertColumns(0, 1);
    EXPECT_EQ(header->count(), 3);
    model->removeColumns(0, 2);
    EXPECT_EQ(header->count(), 1);
}
