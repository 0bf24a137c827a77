// Icons on push buttons, tool buttons, check boxes and tabs: the controls hand
// their icon to the style, which draws it beside or above the text in the
// icon mode the control's state asks for.

#include "kernel/tools/kuvimage.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;
using namespace kuvtest;

namespace {

const kuint32 kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00, kYellow = 0xffffff00;

CkuvImage solid(int w, int h, kuint32 argb)
{
    CkuvImage img(w, h, KUV::FormatArgb32);
    img.fill(CkuvRgba(argb >> 16 & 0xff, argb >> 8 & 0xff, argb & 0xff));
    return img;
}

// 16 x 16: red left half, blue right half; green when disabled, yellow when active.
CkuvIcon twoColourIcon()
{
    CkuvImage normal = solid(16, 16, kRed);
    {
        CkuvPainter p(&normal);
        p.setPen(CkuvPen(KUV::NoLine));
        p.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
        p.drawRect(8, 0, 8, 16);
    }
    CkuvIcon icon(normal);
    icon.addPixmap(solid(16, 16, kGreen), CkuvIcon::Disabled);
    icon.addPixmap(solid(16, 16, kYellow), CkuvIcon::Active);
    return icon;
}

// Bounds of the pixels of one colour within [x0, x1) x [y0, y1); empty when none.
template <typename PixelAt> CkuvRect findColour(PixelAt at, int x0, int y0, int x1, int y1, kuint32 argb)
{
    int l = x1, t = y1, r = x0 - 1, b = y0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (at(x, y) == argb) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    return r < l ? CkuvRect() : CkuvRect::fromCoords(l, t, r, b);
}

CkuvRect onScreen(const WindowSystem &ws, const CkuvRect &area, kuint32 argb)
{
    return findColour([&](int x, int y) { return ws.logicalPixel(x, y) | 0xff000000u; }, area.left(), area.top(),
                      area.right() + 1, area.bottom() + 1, argb);
}

// The icon shows whole and unmirrored: red 8 x 16 on the left, blue beside it.
void expectIconAt(const CkuvRect &redPart, const CkuvRect &bluePart, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(redPart.isNull());
    ASSERT_FALSE(bluePart.isNull());
    EXPECT_EQ(redPart.size(), CkuvSize(8, 16));
    EXPECT_EQ(bluePart.size(), CkuvSize(8, 16));
    EXPECT_EQ(bluePart.left(), redPart.right() + 1);
    EXPECT_EQ(bluePart.top(), redPart.top());
}

// A button of class B on the host with the two-colour icon at 16 x 16.
template <typename B> B *iconButton(CkuvWidget *host, const std::string &text, const CkuvRect &geometry)
{
    B *b = new B(host);
    b->setText(text);
    b->setIcon(twoColourIcon());
    b->setIconSize(CkuvSize(16, 16));
    b->setGeometry(geometry.left(), geometry.top(), geometry.width(), geometry.height());
    return b;
}

} // namespace

TEST(ButtonIcon, PushButtonDrawsIconBeforeItsText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 120);
    iconButton<CkuvPushButton>(&host, "Start", CkuvRect(10, 10, 120, 40));
    iconButton<CkuvPushButton>(&host, "Start", CkuvRect(150, 10, 120, 40))->setEnabled(false);
    iconButton<CkuvPushButton>(&host, "", CkuvRect(10, 60, 40, 40));
    host.show();
    flush();
    ws.savePng("buttonicon-push.png");

    const CkuvRect area(10, 10, 120, 40);
    const CkuvRect redPart = onScreen(ws, area, kRed), bluePart = onScreen(ws, area, kBlue);
    expectIconAt(redPart, bluePart, "push button");
    // Vertically centred; the text's ink starts right of the icon.
    EXPECT_NEAR((redPart.top() + redPart.bottom()) / 2.0, 30, 1.5);
    bool inkLeft = false, inkRight = false;
    for (int y = 15; y < 45; ++y) {
        for (int x = 14; x < redPart.left(); ++x)
            inkLeft = inkLeft || isDark(ws.logicalPixel(x, y));
        for (int x = bluePart.right() + 1; x < 126; ++x)
            inkRight = inkRight || isDark(ws.logicalPixel(x, y));
    }
    EXPECT_FALSE(inkLeft);
    EXPECT_TRUE(inkRight);

    // Disabled: the icon's disabled image, not the normal one.
    const CkuvRect offArea(150, 10, 120, 40);
    EXPECT_TRUE(onScreen(ws, offArea, kRed).isNull());
    EXPECT_EQ(onScreen(ws, offArea, kGreen).size(), CkuvSize(16, 16));

    // Without text the icon sits in the middle.
    const CkuvRect alone = onScreen(ws, CkuvRect(10, 60, 40, 40), kRed);
    ASSERT_FALSE(alone.isNull());
    EXPECT_NEAR(alone.left() + 8, 30, 1.5);
    EXPECT_NEAR((alone.top() + alone.bottom()) / 2.0, 80, 1.5);
}

TEST(ButtonIcon, ToolButtonIconAloneOrBesideText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 80);
    iconButton<CkuvToolButton>(&host, "", CkuvRect(10, 10, 40, 40));
    iconButton<CkuvToolButton>(&host, "Eject", CkuvRect(70, 10, 100, 40))
        ->setToolButtonStyle(KUV::ToolButtonTextBesideIcon);
    iconButton<CkuvToolButton>(&host, "", CkuvRect(190, 10, 40, 40))->setEnabled(false);
    host.show();
    flush();
    ws.savePng("buttonicon-tool.png");

    const CkuvRect a(10, 10, 40, 40);
    const CkuvRect redPart = onScreen(ws, a, kRed);
    expectIconAt(redPart, onScreen(ws, a, kBlue), "icon only");
    EXPECT_NEAR(redPart.left() + 8, 30, 1.5);
    EXPECT_NEAR((redPart.top() + redPart.bottom()) / 2.0, 30, 1.5);

    const CkuvRect b(70, 10, 100, 40);
    const CkuvRect besideRed = onScreen(ws, b, kRed);
    expectIconAt(besideRed, onScreen(ws, b, kBlue), "beside text");
    bool inkRight = false;
    for (int y = 15; y < 45; ++y)
        for (int x = besideRed.right() + 9; x < 166; ++x)
            inkRight = inkRight || isDark(ws.logicalPixel(x, y));
    EXPECT_TRUE(inkRight);

    const CkuvRect c(190, 10, 40, 40);
    EXPECT_TRUE(onScreen(ws, c, kRed).isNull());
    EXPECT_EQ(onScreen(ws, c, kGreen).size(), CkuvSize(16, 16));
}

TEST(ButtonIcon, CheckBoxAndTabShowTheirIcons)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 120);
    iconButton<CkuvCheckBox>(&host, "Heater", CkuvRect(10, 10, 150, 30));
    CkuvTabBar *bar = new CkuvTabBar(&host);
    bar->addTab(twoColourIcon(), "Mould");
    bar->addTab("Clamp");
    bar->setGeometry(10, 60, 280, 40);
    host.show();
    flush();
    ws.savePng("buttonicon-checktab.png");

    const CkuvRect boxArea(10, 10, 150, 30);
    expectIconAt(onScreen(ws, boxArea, kRed), onScreen(ws, boxArea, kBlue), "check box");

    const CkuvRect tabArea(10, 60, 280, 40);
    const CkuvRect tabRed = onScreen(ws, tabArea, kRed);
    expectIconAt(tabRed, onScreen(ws, tabArea, kBlue), "tab");
    // In the first tab, six pixels in from its left.
    EXPECT_LT(tabRed.right(), 10 + bar->tabRect(0).right());
}

// A check box with an icon takes clicks as far to the right as its text is
// drawn, the text standing beside the icon.
TEST(ButtonIcon, CheckBoxWithIconTakesClicksOverItsWholeText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 200, 60);
    CkuvCheckBox *box = iconButton<CkuvCheckBox>(&host, "Hello", CkuvRect(0, 0, 120, 34));
    host.show();
    flush();
    ws.savePng("buttonicon-checkclick.png");
    int inkRight = -1;
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 120; ++x)
            if (!isHost(ws.logicalPixel(x, y)))
                inkRight = std::max(inkRight, x);
    ASSERT_GT(inkRight, 60);
    click(box, inkRight, 17);
    EXPECT_TRUE(box->isChecked());
    click(box, inkRight + 4, 17); // past the focus rectangle's margin
    EXPECT_TRUE(box->isChecked());
}

// The icon mode follows the state: focus on a push button and the pointer over
// an auto-raised tool button make it active; disabled wins over both.
TEST(ButtonIcon, IconModesFollowTheState)
{
    CkuvCommonStyle style;
    struct Case {
        bool tool;
        int state;
        kuint32 want;
    } cases[] = {
        {false, CkuvStyleOption::StateEnabled, kRed},
        {false, CkuvStyleOption::StateEnabled | CkuvStyleOption::StateHasFocus, kYellow},
        {false, CkuvStyleOption::StateHasFocus, kGreen},
        {true, CkuvStyleOption::StateEnabled, kRed},
        {true, CkuvStyleOption::StateEnabled | CkuvStyleOption::StateMouseOver, kRed},
        {true, CkuvStyleOption::StateEnabled | CkuvStyleOption::StateMouseOver | CkuvStyleOption::StateAutoRaise,
         kYellow},
        {true, CkuvStyleOption::StateMouseOver | CkuvStyleOption::StateAutoRaise, kGreen},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.tool) + " " + std::to_string(k.state));
        Canvas c(40, 40);
        if (k.tool) {
            CkuvStyleOptionToolButton o;
            o.rect = CkuvRect(0, 0, 40, 40);
            o.state = k.state;
            o.icon = twoColourIcon();
            o.iconSize = CkuvSize(16, 16);
            o.features = 0;
            style.drawControl(CkuvBaseStyle::ControlToolButtonLabel, &o, &c.painter);
        } else {
            CkuvStyleOptionButton o;
            o.rect = CkuvRect(0, 0, 40, 40);
            o.state = k.state;
            o.icon = twoColourIcon();
            o.iconSize = CkuvSize(16, 16);
            style.drawControl(CkuvBaseStyle::ControlPushButtonLabel, &o, &c.painter);
        }
        const CkuvRect found =
            findColour([&](int x, int y) { return kuvtest::pixel(c.image, x, y); }, 0, 0, 40, 40, k.want);
        EXPECT_FALSE(found.isNull());
        EXPECT_EQ(found.left(), 12);
        EXPECT_EQ(found.top(), 12);
    }
}
