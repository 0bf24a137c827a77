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
#include <memory>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Keeps the last header option per section that the header drew or measured.
struct OptionNotes : CkuvCommonStyle {
    mutable std::map<int, CkuvStyleOptionHeader> drawn, measured;
    void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                     const CkuvWidget *widget) const override
    {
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
