// The splash screen: placement, its image as the window background, the
// message drawn over it, and hiding.

#include "kernel/kuvconnection.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvsplashscreen.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::WindowSystem;

namespace {

// Left half green, right half blue.
CkuvImage twoColours(int w, int h)
{
    // The boundary is at w / 2, so with w = 300 columns 0 to 149 are green and 150 to 299 blue. An
    // odd width gives the extra column to blue.
    CkuvImage img(w, h, KUV::FormatArgb32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<kuint32 *>(img.scanLine(y))[x] = x < w / 2 ? 0xFF00A000u : 0xFF0000A0u;
    img.markDirty();
    return img;
}

// Pixels of the message's colour inside the rectangle of the screen.
int pixelsOf(const WindowSystem &ws, kuint32 colour, const CkuvRect &r)
{
    // right() and bottom() are the last pixels inside the rectangle, hence the <= in both loops.
    // The comparison is exact, so a pixel blended between text and image is not counted.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += ws.logicalPixel(x, y) == colour;
    return n;
}

} // namespace

TEST(SplashScreen, CentredFramelessWindowShowingItsImage)
{
    WindowSystem ws;
    CkuvSplashScreen splash(twoColours(300, 200));
    EXPECT_EQ(splash.windowType(), KUV::SplashScreen);
    EXPECT_TRUE(splash.inherits("CkuvSplashScreen"));
    // Centred on the 800x600 screen: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200.
    EXPECT_EQ(splash.geometry(), CkuvRect(250, 200, 300, 200));
    EXPECT_FALSE(splash.isVisible());
    splash.show();
    kuvtest::flushPosted();
    ws.savePng("splash-shown.png");
    EXPECT_EQ(ws.logicalPixel(250, 200), 0xFF00A000u);
    // The last pixel of the image: 250 + 300 - 1 = 549 and 200 + 200 - 1 = 399.
    EXPECT_EQ(ws.logicalPixel(549, 399), 0xFF0000A0u);
    EXPECT_EQ(ws.logicalPixel(249, 200), kuvtest::Background);

    // The second point is the first one in screen coordinates, (250 + 5, 200 + 5). The press alone
    // has to hide the splash.
    CkuvMouseEvent press(2, CkuvPoint(5, 5), CkuvPoint(255, 205), 1, 1, 0);
    CkuvApplicationPlus::sendEvent(&splash, &press);
    EXPECT_FALSE(splash.isVisible());
}

TEST(SplashScreen, MessageDrawnWhileHiddenAppearsWhenShown)
{
    WindowSystem ws;
    CkuvSplashScreen splash(twoColours(300, 200));
    int changes = 0;
    // Starts as a value the test does not expect, so the later comparison passes only if the
    // handler really stored something.
    std::string last = "x";
    CkuvConnection::connection(&splash, "messageChanged(const std::string&)", nullptr,
                               [&](const std::string &m) { ++changes, last = m; });
    CkuvFont big;
    big.setFontSize(40);
    splash.setFont(big);
    splash.showMessage("Loading", 1, CkuvRgba(255, 255, 255));
    EXPECT_EQ(changes, 0);
    splash.show();
    kuvtest::flushPosted();
    ws.savePng("splash-message.png");
    const CkuvRect text(250 + 5, 200 + 5, 150, 45);
    // The image holds no white, so white pixels here can come only from the message.
    EXPECT_GT(pixelsOf(ws, 0xFFFFFFFFu, text), 20);

    splash.clearMessage();
    kuvtest::flushPosted();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last, "");
    EXPECT_EQ(pixelsOf(ws, 0xFFFFFFFFu, text), 0);
    splash.finish(nullptr);
    EXPECT_FALSE(splash.isVisible());
}

TEST(SplashScreen, NullImageKeepsTheWindowBackground)
{
    WindowSystem ws;
    CkuvSplashScreen splash;
    // A copy taken before the message, so a palette changed by showMessage() would show as a
    // difference.
    const CkuvBrush before = splash.palette().brush(CkuvPalette::Active, CkuvPalette::Window);
    splash.showMessage("nothing to draw on");
    EXPECT_TRUE(splash.palette().brush(CkuvPalette::Active, CkuvPalette::Window) == before);
    EXPECT_FALSE(splash.testAttribute(KUV::WA_SetPalette));
}
