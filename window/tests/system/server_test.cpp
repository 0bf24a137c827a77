// The window-system server and its client on a memory frame: ids, commands,
// focus, altitude, grabs, rotated input and composition.

#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kuvwindowtest.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvtimer.h"
#include "kernel/tools/kuvgradient.h"
#include "window/kuvcursor.h"
#include "window/widgets/core/kuvwidget.h"

#include <cairo.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace Zarvik;
using kuvtest::Background;
using kuvtest::WindowSystem;

namespace {

// Flattens a window list to its ids in list order. The stacking tests compare the result from the
// topmost window down, so {top, b, a} means that top covers b and b covers a.
std::vector<int> ids(const std::vector<CkuvWindowStorage *> &list)
{
    std::vector<int> out;
    for (CkuvWindowStorage *w : list)
        out.push_back(w->winId());
    return out;
}

// The pointers that ofType returns belong to the records, so they would dangle once a temporary
// vector was gone. This deleted overload takes rvalues, so passing ws.records() directly does not
// compile and callers have to keep the records in a named variable first.
template <class Record>
std::vector<const Record *> ofType(const std::vector<std::unique_ptr<CkuvEventData>> &&, int) = delete;

// Picks the records of one type, in their original order, as non-owning pointers. The downcast is
// unchecked: Record has to be the class that belongs to the type number passed in, and the vector
// must outlive the result.
template <class Record>
std::vector<const Record *> ofType(const std::vector<std::unique_ptr<CkuvEventData>> &records, int type)
{
    std::vector<const Record *> out;
    for (const auto &r : records)
        if (r->type == type)
            out.push_back(static_cast<const Record *>(r.get()));
    return out;
}

} // namespace

// The text is read as a whole number of degrees and brought into one turn: -90 becomes 270 and 450
// becomes 90. What is then not a multiple of 90 (45), is no number at all ("abc", "") or does not
// fit a 32-bit int (99999999999) is expected to mean no rotation.
TEST(WindowServer, RotationFromEnvironmentText)
{
    const struct { const char *text; int rotation; } cases[] = {
        {"90", 90}, {"-90", 270}, {"450", 90}, {"180", 180}, {"-180", 180}, {"270", 270},
        {"45", 0}, {"abc", 0}, {"", 0}, {"360", 0}, {"99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CkuvWindowSystemServer::rotationFromText(c.text), c.rotation) << c.text;
    // A null pointer has to be accepted as well and counts as no rotation.
    EXPECT_EQ(CkuvWindowSystemServer::rotationFromText(nullptr), 0);
}

TEST(WindowServer, WindowIdsArriveAheadOfUse)
{
    WindowSystem ws;
    // Ids start at 1000. The queue is empty after this first take, while the next take leaves a
    // command waiting, so the two calls take different paths although both simply return an id.
    EXPECT_EQ(kuv_screen->takeId(), 1000);
    EXPECT_EQ(kuvServer->client()->identity(), "KUV");
    EXPECT_EQ(kuv_server_queue_size(), 0);
    EXPECT_EQ(kuv_screen->takeId(), 1001);
    // The second take queued one create and did not wait for it.
    EXPECT_EQ(kuv_server_queue_size(), 1);
    // The size has to be asserted before front() is used, because front() on an empty queue is
    // undefined.
    ASSERT_EQ(kuv_get_server_queue().size(), 1u);
    EXPECT_EQ(kuv_get_server_queue().front()->type, int(CkuvWindowCommand::Create));
    // Ids 1002 to 1039 must follow without a gap or a repeat, however often the client has to get
    // new ones from the server on the way.
    for (int i = 2; i < 40; ++i)
        EXPECT_EQ(kuv_screen->takeId(), 1000 + i);
}

TEST(WindowServer, NewWindowsGoBelowStaysOnTopAndRaiseKeepsThemBelow)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    const int top = ws.window(CkuvRect(50, 50, 100, 100), 0xFF00FF00u);
    // The second argument of setAltitude selects the operation: 0 raises, -1 lowers, and 1 deals
    // with stays-on-top, which the flag turns on here. Any window made or raised later without it
    // has to end up below this one.
    kuv_screen->setAltitude(top, 1, true);
    const int b = ws.window(CkuvRect(10, 10, 100, 100), 0xFF0000FFu);
    // The list starts with the topmost window. b is the newest but enters below top, so it only
    // gets in front of a.
    EXPECT_EQ(ids(kuvServer->windows()), (std::vector<int>{top, b, a}));
    kuv_screen->setAltitude(a, 0, false);
    EXPECT_EQ(ids(kuvServer->windows()), (std::vector<int>{top, a, b}));
    kuv_screen->setAltitude(a, -1, false);
    EXPECT_EQ(ids(kuvServer->windows()), (std::vector<int>{top, b, a}));
    // The record of a window does not stack, show or activate by itself.
    CkuvWindowStorage *record = kuvServer->findWindow(b);
    record->raise();
    record->lower();
    record->hide();
    record->show();
    record->setActive();
    EXPECT_EQ(ids(kuvServer->windows()), (std::vector<int>{top, b, a}));
    // After hide() and show() on the record alone, the requested region still covers the corner of
    // b at (10, 10).
    EXPECT_TRUE(record->requested.contains(CkuvPoint(10, 10)));

    // Refusals are printed to standard output, so the capture has to exist before the bad calls
    // are made. Altitude 2 is no known operation, and 4242 is an id that no window has.
    kuvtest::StdoutCapture out;
    kuv_screen->setAltitude(a, 2, false);
    kuv_screen->setAltitude(4242, 0, false);
    kuv_screen->moveRegion(4242, 1, 1);
    kuv_screen->setOpacity(4242, 10);
    kuv_screen->destroyRegion(4242);
    // The window starts at x = 0, and a shift by 2000000000 is refused as a whole. Below, its
    // region must still contain (0, 0), which shows that nothing was moved part of the way.
    kuv_screen->moveRegion(a, 2000000000, 0);
    // A region asked for an unknown window is refused alike on both roads:
    // the direct call and the queued command.
    kuv_screen->requestRegion(4246, -1, true, CkuvRegion(CkuvRect(0, 0, 10, 10)));
    // The same request as the direct call above, this time sent as a command. It only takes effect
    // when the queue is processed, so that has to happen before the captured text is read.
    CkuvRegionCommand region;
    region.set(4246, -1, true, CkuvRegion(CkuvRect(0, 0, 10, 10)));
    kuv_server_enqueue(&region);
    kuvServer->processEventQueue();
    const std::string text = out.text();
    // This message prints the handle as eight hexadecimal digits: 4246 is 0x1096. The messages
    // about 4242 print it in decimal.
    const std::string refusal = "Invalid window handle 00001096\n";
    const size_t first = text.find(refusal);
    ASSERT_NE(first, std::string::npos);
    // Searching again from one character past the first hit demands a second copy of the message,
    // so both the direct call and the command must have printed it.
    EXPECT_NE(text.find(refusal, first + 1), std::string::npos);
    // Asking for a region must not create a record for an id that the server did not know.
    EXPECT_EQ(kuvServer->findWindow(4246), nullptr);
    EXPECT_NE(text.find("invokeRegionMove: move by 2000000000, 0 leaves the coordinate range"), std::string::npos);
    EXPECT_TRUE(kuvServer->findWindow(a)->requested.contains(CkuvPoint(0, 0)));
    EXPECT_NE(text.find("invokeSetAltitude Only lower, raise and stays-on-top supported"), std::string::npos);
    EXPECT_NE(text.find("invokeSetAltitude: Invalid window handle 4242"), std::string::npos);
    EXPECT_NE(text.find("invokeRegionMove: Invalid window handle 4242"), std::string::npos);
    EXPECT_NE(text.find("invokeSetOpacity: Invalid window handle 4242"), std::string::npos);
    EXPECT_NE(text.find("invokeRegionDestroy: Invalid window handle 4242"), std::string::npos);
    // After all the refused calls the stacking is exactly what it was before them.
    EXPECT_EQ(ids(kuvServer->windows()), (std::vector<int>{top, b, a}));
}

TEST(WindowServer, FocusMovesAndFallsBack)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    const int b = ws.window(CkuvRect(200, 0, 100, 100), 0xFF00FF00u);
    // Drops the records that came from making the windows, so that the count below covers the two
    // focus requests alone.
    ws.records();
    kuv_screen->requestFocus(a, true);
    kuv_screen->requestFocus(b, true);
    const auto focusRecords = ws.records();
    auto focus = ofType<CkuvFocusEventData>(focusRecords, CkuvEventData::Focus);
    // Three records come from two requests: a gains, then b's request makes a lose before b gains.
    // The loss has to come before the gain, so that the client does not see two focused windows at
    // once.
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0]->windowId(), a);
    EXPECT_TRUE(focus[0]->gotFocus());
    EXPECT_EQ(focus[1]->windowId(), a);
    EXPECT_FALSE(focus[1]->gotFocus());
    EXPECT_EQ(focus[2]->windowId(), b);
    EXPECT_TRUE(focus[2]->gotFocus());

    // Losing the focus hands it to the window that had it most recently.
    kuv_screen->requestFocus(b, false);
    EXPECT_EQ(kuvServer->focusWindow()->winId(), a);
    // A destroyed focus window leaves it to the other one.
    kuv_screen->destroyRegion(a);
    EXPECT_EQ(kuvServer->focusWindow()->winId(), b);
    // The only window with a region gets the focus back.
    kuv_screen->requestFocus(b, false);
    EXPECT_EQ(kuvServer->focusWindow()->winId(), b);

    CkuvRequestFocusCommand bad;
    // 1 stands for gaining the focus and 0 for losing it, so 3 is neither. The command is handed
    // straight to the server's handler, without going through the queue.
    bad.set(b, 3);
    kuvtest::StdoutCapture out;
    kuvServer->request_focus(&bad);
    EXPECT_NE(out.text().find("Only 0(lose) and 1(gain) supported"), std::string::npos);
}

TEST(WindowServer, PressGrabsUntilRelease)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    const int b = ws.window(CkuvRect(200, 0, 100, 100), 0xFF00FF00u);
    ws.records();
    // The second argument is the button state, 1 for held and 0 for none. The press lands inside
    // a, which covers x 0 to 99, and makes a the grabbing window.
    kuvServer->sendMouseEvent(CkuvPoint(10, 10), 1, 0);
    EXPECT_EQ(kuvServer->grabWindow()->winId(), a);
    // x = 250 lies over b, which covers 200 to 299, but the button is still down. Without the grab
    // this record would go to b and a would miss the rest of its drag.
    kuvServer->sendMouseEvent(CkuvPoint(250, 10), 1, 0);
    kuvServer->sendMouseEvent(CkuvPoint(250, 12), 0, 0);
    EXPECT_EQ(kuvServer->grabWindow(), nullptr);
    // The grab has ended with the release, so this move is the first one delivered by position,
    // and it reaches b. It stays a record of its own although it follows the release with the same
    // state and almost the same position; that makes four.
    kuvServer->sendMouseEvent(CkuvPoint(251, 12), 0, 0);
    const auto mouseRecords = ws.records();
    auto mouse = ofType<CkuvMouseEventData>(mouseRecords, CkuvEventData::Mouse);
    ASSERT_EQ(mouse.size(), 4u);
    EXPECT_EQ(mouse[0]->windowId(), a);
    EXPECT_EQ(mouse[1]->windowId(), a); // held button: still the grabbing window
    EXPECT_EQ(mouse[1]->x(), 250);
    EXPECT_EQ(mouse[2]->windowId(), a); // the release goes to it as well
    EXPECT_EQ(mouse[3]->windowId(), b);

    // An explicit grab lasts until a record without a button.
    CkuvGrabMouseCommand grab;
    grab.set(b, true);
    kuv_server_enqueue(&grab);
    // Enqueuing alone does not change the grab. eventPending() gets the waiting command to the
    // server, so it has to run before grabWindow() is read.
    kuv_screen->eventPending();
    EXPECT_EQ(kuvServer->grabWindow()->winId(), b);
    // Here the grab is ended by a second command with false, not by a mouse record.
    grab.set(b, false);
    kuv_server_enqueue(&grab);
    kuv_screen->eventPending();
    EXPECT_EQ(kuvServer->grabWindow(), nullptr);
}

// Moves in a row may be folded into one, because only the newest position matters, but a change of
// button state must survive as its own record.
TEST(WindowServer, MouseMovesAreFoldedButPressesAreNot)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 300, 300), 0xFFFF0000u);
    ws.records();
    // Four moves go out at x = 10, 11, 12 and 13 and two records come back. The first keeps x =
    // 10, and the other three become one that carries the last position, 13.
    for (int i = 0; i < 4; ++i)
        kuvServer->sendMouseEvent(CkuvPoint(10 + i, 10), 0, 0);
    const auto movesRecords = ws.records();
    auto moves = ofType<CkuvMouseEventData>(movesRecords, CkuvEventData::Mouse);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->x(), 10);
    EXPECT_EQ(moves[1]->x(), 13);

    kuvServer->sendMouseEvent(CkuvPoint(20, 10), 0, 0);
    kuvServer->sendMouseEvent(CkuvPoint(21, 10), 0, 0);
    kuvServer->sendMouseEvent(CkuvPoint(22, 10), 0, 0);
    // This differs from the move before it only in the button state; the position is the same.
    // Folding by position alone would lose either the press or the hover before it.
    kuvServer->sendMouseEvent(CkuvPoint(22, 10), 1, 0);
    const auto withPressRecords = ws.records();
    auto withPress = ofType<CkuvMouseEventData>(withPressRecords, CkuvEventData::Mouse);
    // How many of the moves were folded is left open, so only a lower bound is asked for. It also
    // protects the index size() - 2 below, which would wrap round with fewer than two records.
    ASSERT_GE(withPress.size(), 2u);
    EXPECT_EQ(withPress.back()->state(), 1);
    EXPECT_EQ(withPress.back()->windowId(), a);
    EXPECT_EQ(withPress[withPress.size() - 2]->state(), 0);
}

TEST(WindowServer, KeysGoToTheFocusWindow)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    // No pointer event is sent in this test, so the key can find its window only through the
    // focus.
    kuv_screen->requestFocus(a, true);
    ws.records();
    kuvServer->processKeyEvent(-1, 0x41, 0x02000000, true, false);
    const auto keysRecords = ws.records();
    auto keys = ofType<CkuvKeyEventData>(keysRecords, CkuvEventData::Key);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->windowId(), a);
    // The character was passed as -1 and arrives as 0xFFFF, the same bits kept in 16 of them. Code
    // that compares it with -1 would therefore miss it.
    EXPECT_EQ(keys[0]->character(), 0xFFFF);
    EXPECT_EQ(keys[0]->keyCode(), 0x41);
    EXPECT_EQ(keys[0]->modifiers(), 0x02000000);
    EXPECT_TRUE(keys[0]->isPress());
}

// Touches arrive in device pixels of an 800 x 480 frame, while the server keeps the pointer in
// logical coordinates. At 90 and 270 degrees the logical screen is 480 x 800. For 90 degrees,
// device (10, 20) becomes x = 479 - 20 = 459 and y = 10; for 270 degrees it becomes x = 20 and y =
// 799 - 10 = 789.
TEST(WindowServer, PointerClampsAndRotatesOntoTheDrawnPixel)
{
    const struct { int rotation; CkuvPoint touch; CkuvPoint logical; } cases[] = {
        {0, {10, 20}, {10, 20}},
        {90, {10, 20}, {459, 10}},
        {180, {10, 20}, {789, 459}},
        {270, {10, 20}, {20, 789}},
        {0, {-5, 9999}, {0, 479}},
        {90, {0, 0}, {479, 0}},
        {270, {799, 479}, {479, 0}},
    };
    for (const auto &c : cases) {
        WindowSystem ws(800, 480, c.rotation);
        kuvServer->sendMouseEvent(c.touch, 0, 0);
        EXPECT_EQ(kuvServer->mousePos(), c.logical) << c.rotation;
        // The touched device pixel is where that logical point is drawn.
        const CkuvPoint clamped(std::min(std::max(c.touch.x(), 0), 799), std::min(std::max(c.touch.y(), 0), 479));
        EXPECT_EQ(kuvServer->toDevice(kuvServer->mousePos()), clamped) << c.rotation;
        // The client-side cursor position has to be the logical one too, not the raw touch.
        EXPECT_EQ(CkuvCursor::pos(), c.logical);
    }
}

TEST(WindowServer, CompositionProbesAtEveryRotation)
{
    for (int rotation : {0, 90, 180, 270}) {
        WindowSystem ws(320, 240, rotation);
        // The logical size swaps with the rotation: 320 x 240 at 0 and 180 degrees, 240 x 320 at
        // 90 and 270. The windows fit into both shapes, so the same probes serve all four rounds.
        const CkuvSize s = kuvServer->logicalSize();
        const int red = ws.window(CkuvRect(10, 20, 60, 40), 0xFFFF0000u);
        const int green = ws.window(CkuvRect(50, 40, 60, 40), 0xFF00FF00u);
        // Each repaint names the whole logical screen, which is more than the window covers. The
        // probes just outside the windows check that a window paints only within its own region.
        kuv_screen->repaintRegion(red, CkuvRegion(0, 0, s.width(), s.height()));
        kuv_screen->repaintRegion(green, CkuvRegion(0, 0, s.width(), s.height()));
        EXPECT_EQ(ws.logicalPixel(10, 20), 0xFFFF0000u) << rotation;      // red's corner
        // Red covers x 10 to 69 and y 20 to 59, and green x 50 to 109 and y 40 to 79. This is
        // red's last pixel, and it also lies in green, which was made later and so is on top.
        EXPECT_EQ(ws.logicalPixel(69, 59), 0xFF00FF00u) << rotation;      // overlap: green on top
        EXPECT_EQ(ws.logicalPixel(109, 79), 0xFF00FF00u) << rotation;     // green's far corner
        EXPECT_EQ(ws.logicalPixel(9, 20), Background) << rotation;        // just outside
        EXPECT_EQ(ws.logicalPixel(110, 79), Background) << rotation;
        EXPECT_EQ(ws.logicalPixel(s.width() - 1, s.height() - 1), Background) << rotation;
        // The picture is for looking at; no check here reads it back.
        ws.savePng("compose-" + std::to_string(rotation) + ".png");

        // Moving green uncovers red once red repaints the exposed part.
        kuv_screen->moveRegion(green, 100, 0);
        kuv_screen->repaintRegion(red, CkuvRegion(0, 0, s.width(), s.height()));
        kuv_screen->repaintRegion(green, CkuvRegion(0, 0, s.width(), s.height()));
        // Green now covers x 150 to 209. The former overlap belongs to red, green's old far corner
        // at (109, 79) shows the background, and (150, 40) is green's new top left corner.
        EXPECT_EQ(ws.logicalPixel(69, 59), 0xFFFF0000u) << rotation;
        EXPECT_EQ(ws.logicalPixel(150, 40), 0xFF00FF00u) << rotation;
        EXPECT_EQ(ws.logicalPixel(109, 79), Background) << rotation;
    }
}

// The cursor steps aside while the background is repainted and comes back
// over it, also where the device rectangle differs from the logical one.
TEST(WindowServer, BackgroundRepaintKeepsTheCursorOnTopWhenRotated)
{
    WindowSystem ws(320, 240, 90); // logically 240 x 320
    ws.window(CkuvRect(0, 0, 240, 100), 0xFFFF0000u);
    // Device (300, 20) is logical (219, 300): below the window.
    kuvServer->sendMouseEvent(CkuvPoint(300, 20), 0, 0);
    // The cast gives null if the screen cursor is of another class, so the assertion below has to
    // come before its area is used.
    const CkuvFrameScreenCursor *cursor = dynamic_cast<CkuvFrameScreenCursor *>(kuv_screencursor);
    ASSERT_TRUE(cursor && cursor->isShown());
    // The area is in device coordinates, so it is cut to the 320 x 240 device frame and not to the
    // logical 240 x 320. Without the cut, a cursor near the right edge could make the loop read
    // outside the frame.
    const CkuvRect area = cursor->area() & CkuvRect(0, 0, 320, 240);
    ASSERT_FALSE(area.isEmpty());
    const kuint32 blue = 0xFF0000FFu;
    // The new background has to be on the frame when this call returns, since the pixels are read
    // straight afterwards without any event handling.
    kuvServer->setBackground(CkuvBrush(CkuvRgba(0, 0, 0xFF)));
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            drawn += ws.devicePixel(x, y) != blue;
    // Within its area the cursor may leave pixels transparent, so the test only asks that some of
    // them differ from the blue. If the repaint had covered the cursor, the count would be 0.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ws.logicalPixel(10, 310), blue);
}

// A background brush that is not one colour is painted as the brush, in
// logical coordinates, at every rotation.
TEST(WindowServer, GradientBackgroundFollowsTheLogicalScreen)
{
    for (int rotation : {0, 90}) {
        WindowSystem ws(320, 240, rotation);
        const CkuvSize s = kuvServer->logicalSize();
        // The ramp runs along the logical width and does not change with y. At 90 degrees that is
        // the device's height, so a brush painted in device coordinates would fail the probes
        // below.
        CkuvLinearGradient ramp(0, 0, s.width(), 0);
        ramp.addStop(0, CkuvRgba(255, 0, 0));
        ramp.addStop(1, CkuvRgba(0, 0, 255));
        kuvServer->setBackground(CkuvBrush(ramp));
        // The probes sit 2 pixels in from each side and at different heights. For a width of 240,
        // the left one is about 1 percent along the ramp, which gives red near 252 and blue near
        // 3, well within the limits.
        const kuint32 left = ws.logicalPixel(2, s.height() / 2), right = ws.logicalPixel(s.width() - 3, 7);
        EXPECT_GT((left >> 16) & 0xff, 240u) << rotation;
        EXPECT_LT(left & 0xff, 15u) << rotation;
        EXPECT_GT(right & 0xff, 240u) << rotation;
        EXPECT_LT((right >> 16) & 0xff, 15u) << rotation;
        ws.savePng("gradient-background-" + std::to_string(rotation) + ".png");
    }
}

TEST(WindowServer, TranslucentWindowBlendsOverWhatLiesBeneath)
{
    WindowSystem ws(320, 240);
    const int red = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    const int blue = ws.window(CkuvRect(50, 0, 100, 100), 0xFF0000FFu, false);
    // 128 of 255 is about one half. Over red this gives a red part of 255 * 127 / 255 = 127 and a
    // blue part of 128; the tolerance of 2 leaves room for rounding.
    kuv_screen->setOpacity(blue, 128);
    kuv_screen->repaintRegion(red, CkuvRegion(0, 0, 320, 240));
    kuv_screen->repaintRegion(blue, CkuvRegion(0, 0, 320, 240));
    const kuint32 over = ws.logicalPixel(75, 50);
    EXPECT_NEAR(int((over >> 16) & 0xff), 127, 2);
    EXPECT_NEAR(int(over & 0xff), 128, 2);
    // x = 125 is past red's right edge, so blue blends with the bare background here. Red is (16 *
    // 127 + 128) / 255 = 8, and blue is 48 * 127 / 255 = 23 plus 128, so 151.
    const kuint32 overBg = ws.logicalPixel(125, 50);
    EXPECT_NEAR(int((overBg >> 16) & 0xff), (0x10 * 127 + 128) / 255, 2);
    EXPECT_NEAR(int(overBg & 0xff), (0x30 * 127) / 255 + 128, 2);
    EXPECT_EQ(ws.logicalPixel(25, 50), 0xFFFF0000u);
    ws.savePng("translucent.png");
    // A region far beyond the screen composes only the screen.
    kuv_screen->repaintRegion(blue, CkuvRegion(-100000, -100000, 1 << 30, 1 << 30));
    // The pixel must be exactly the same after another repaint. Composition has to start again
    // from what lies beneath; blending blue over the already blended pixel would push its blue
    // part from 128 to about 192.
    EXPECT_EQ(ws.logicalPixel(75, 50), over);
}

// A change of a window's region only posts a repaint request. The widget paints when the posted
// events are sent, and requests still waiting by then are joined.
TEST(WindowServer, RegionChangesAskTheWidgetToRepaint)
{
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    // The target of the window made last. It counts its paints and keeps the region it was asked
    // to expose.
    kuvtest::PaintTarget *t = ws.targets.back().get();
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(t->paints, 1);
    EXPECT_TRUE(t->exposed.contains(CkuvPoint(99, 99)));
    kuv_screen->moveRegion(a, 10, 0);
    kuv_screen->moveRegion(a, 10, 0);
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(t->paints, 2); // the two waiting requests were merged
    // Two moves by 10 put the window at x 20 to 119. The merged request has to reach the final
    // right edge, not just the one after the first move.
    EXPECT_TRUE(t->exposed.contains(CkuvPoint(119, 0)));
}

TEST(WindowServer, CursorDefinitionsAndSelection)
{
    WindowSystem ws;
    CkuvWidget a;
    a.setGeometry(0, 0, 400, 400);
    a.show();
    kuvtest::flushPosted();
    // The pointer is put over the widget first, because which cursor the server shows depends on
    // the window under the pointer.
    kuvServer->sendMouseEvent(CkuvPoint(10, 10), 0, 0);
    // One image for each outcome: 64 x 64 is the largest size accepted, despite the wording of the
    // message, 65 is one pixel too wide, and the third is small enough but not in the 8-bit alpha
    // format.
    CkuvImage ok(64, 64, KUV::FormatA8), wide(65, 10, KUV::FormatA8), argb(8, 8, KUV::FormatArgb32);
    kuvtest::StdoutCapture out;
    kuv_screen->defineCursor(40, ok, ok, 1, 1);
    kuv_screen->defineCursor(41, wide, wide, 0, 0);
    kuv_screen->defineCursor(42, argb, argb, 0, 0);
    // Definitions travel as commands, so the cursor table and the printed refusals are looked at
    // only after this call has had them handled.
    kuv_screen->eventPending();
    const std::string text = out.text();
    EXPECT_NE(text.find("cursor size must less than 64x64"), std::string::npos);
    EXPECT_NE(text.find("cursor format pixel must be a 8-bit quantity holding an alpha value"), std::string::npos);
    EXPECT_EQ(kuvServer->client()->cursors.count(40), 1u);
    EXPECT_EQ(kuvServer->client()->cursors.count(41), 0u);

    kuv_screen->selectCursor(&a, 40);
    kuv_screen->eventPending();
    // The very cursor object registered under handle 40 is current, not a copy.
    EXPECT_EQ(kuvServer->currentCursor(), kuvServer->client()->cursors[40]);
    kuv_screen->selectCursor(&a, 6);
    // The queue was emptied before this selection, so the one waiting command is the selection
    // itself.
    EXPECT_EQ(kuv_server_queue_size(), 1);
    kuv_screen->selectCursor(&a, 6); // the same handle again queues nothing
    EXPECT_EQ(kuv_server_queue_size(), 1);
    kuv_screen->eventPending();
    // Handle 6 was not defined by this client and selects the built-in system cursor instead.
    EXPECT_EQ(kuvServer->currentCursor(), CkuvCursorWrapper::systemCursor(6));
}

// Walks a shared segment through its life: one store creates it, a second attaches by id, the
// creator lets go, and the segment disappears when the second lets go as well.
TEST(BackingStore, SegmentsLiveWhileAttachedAndVanishAfter)
{
    CkuvBackingStore creator;
    ASSERT_TRUE(creator.create(CkuvSize(40, 30)));
    const int id = creator.sharedMemoryId();
    ASSERT_GE(id, 0);
    // Asking again for the size it already has succeeds and keeps the segment. A new id here would
    // cut off everyone attached to the old one.
    EXPECT_TRUE(creator.create(CkuvSize(40, 30)));
    EXPECT_EQ(creator.sharedMemoryId(), id);
    {
        CkuvBackingStore server;
        ASSERT_TRUE(server.attach(id, CkuvSize(40, 30)));
        // One mapping per process, and its size still bounds what is asked.
        EXPECT_EQ(server.image()->dataPtr(), creator.image()->dataPtr());
        {
            kuvtest::StdoutCapture out;
            CkuvBackingStore larger;
            // The segment holds 30 rows, so asking for 31 has to fail; otherwise the last row
            // would lie beyond the memory. The capture keeps the refusal out of the test output.
            EXPECT_FALSE(larger.attach(id, CkuvSize(40, 31)));
        }
        creator.image()->setPixel(3, 4, 0xFF123456u);
        EXPECT_EQ(reinterpret_cast<kuint32 *>(server.image()->scanLine(4))[3], 0xFF123456u);
        // The creator lets go first. The segment has to survive for the store still attached, with
        // the pixel at (3, 4) unchanged.
        creator.detach();
        EXPECT_EQ(reinterpret_cast<kuint32 *>(server.image()->scanLine(4))[3], 0xFF123456u);
        // An id of -1 is a request to hold nothing: it succeeds, drops the attachment and leaves
        // no image. As this was the last store on the segment, the id is dead from here on.
        EXPECT_TRUE(server.attach(-1, CkuvSize(40, 30)));
        EXPECT_EQ(server.image(), nullptr);
    }
    // Gone with its last store: no one attaches it any more.
    {
        kuvtest::StdoutCapture out;
        CkuvBackingStore late;
        EXPECT_FALSE(late.attach(id, CkuvSize(40, 30)));
    }
    // The image stays the one over the segment whatever is handed in.
    CkuvBackingStore own;
    ASSERT_TRUE(own.create(CkuvSize(8, 8)));
    CkuvImage *image = own.image();
    const int ownId = own.sharedMemoryId();
    // The store keeps its own image when another is handed in. If it took this 5 x 5 one, its
    // image would no longer match the 8 x 8 segment that its id stands for.
    own.setImage(CkuvImage(5, 5, KUV::FormatArgb32));
    own.setSurfaceView(nullptr);
    EXPECT_EQ(own.image(), image);
    EXPECT_EQ(own.size(), CkuvSize(8, 8));
    EXPECT_EQ(own.surfaceView(), nullptr);
    EXPECT_EQ(own.sharedMemoryId(), ownId);

    // An empty size is no error: the call succeeds and the store simply has no image. A caller
    // must therefore test image() as well as the result.
    EXPECT_TRUE(creator.create(CkuvSize(0, 0)));
    EXPECT_EQ(creator.image(), nullptr);
    // 2^20 by 2^20 pixels make 2^40, which wraps to 0 in 32 bits. The size has to be refused, not
    // wrapped to a small segment under a huge image.
    EXPECT_FALSE(creator.create(CkuvSize(1 << 20, 1 << 20)));
    EXPECT_FALSE(creator.attach(id, CkuvSize(-5, 10)));
}

TEST(BackingStore, RefusedSharedMemoryFallsBackToProcessMemory)
{
    // The switch is static and so holds for the whole process. It has to be set before the window
    // makes its store, and reset at the end so that later tests get shared memory again.
    CkuvBackingStore::setSharedMemoryRefused(true);
    {
        WindowSystem ws(200, 100);
        const int a = ws.window(CkuvRect(0, 0, 50, 50), 0xFF00FF00u);
        // The store reports process memory, yet the same repaint and pixel check as with a shared
        // segment must work.
        EXPECT_TRUE(ws.stores.back()->isHeap());
        kuv_screen->repaintRegion(a, CkuvRegion(0, 0, 200, 100));
        EXPECT_EQ(ws.logicalPixel(25, 25), 0xFF00FF00u);
    }
    CkuvBackingStore::setSharedMemoryRefused(false);
}

namespace {
// Keeps the events delivered to it, in order.
class EventLog : public CkuvObject {
public:
    // Reports every event as handled and passes none on to the base class. Besides the type it
    // keeps what the merge test needs: the position of the latest move and the region of each
    // surface repaint.
    bool event(CkuvEvent *e) override
    {
        log.push_back(int(e->type()));
        if (e->type() == CkuvEvent::Move)
            lastPos = static_cast<CkuvMoveEvent *>(e)->pos();
        if (e->type() == CkuvEvent::RepaintSurface)
            surfaces.push_back(static_cast<CkuvRepaintSurfaceEvent *>(e)->region());
        return true;
    }
    std::vector<int> log;
    CkuvPoint lastPos;
    std::vector<CkuvRegion> surfaces;
};
} // namespace

// Posts nine events and expects six. Kinds that may be merged are joined while they wait, and the
// joined event keeps the place of the first one.
TEST(Application, WaitingEventsOfOneKindAreMerged)
{
    WindowSystem ws(200, 100);
    EventLog target;
    CkuvApplicationPlus::postEvent(&target, new CkuvMoveEvent(CkuvPoint(1, 1), CkuvPoint(0, 0)));
    CkuvApplicationPlus::postEvent(&target, new CkuvMoveEvent(CkuvPoint(5, 6), CkuvPoint(1, 1)));
    // Surface repaints are joined only for the same window id. The first and third both name 1000
    // and become one, ahead of the one for 1001 although that was posted in between.
    CkuvApplicationPlus::postEvent(&target, new CkuvRepaintSurfaceEvent(1000, CkuvRect(0, 0, 2, 2)));
    CkuvApplicationPlus::postEvent(&target, new CkuvRepaintSurfaceEvent(1001, CkuvRect(0, 0, 2, 2)));
    CkuvApplicationPlus::postEvent(&target, new CkuvRepaintSurfaceEvent(1000, CkuvRect(8, 8, 2, 2)));
    CkuvApplicationPlus::postEvent(&target, new CkuvEvent(255));
    CkuvApplicationPlus::postEvent(&target, new CkuvEvent(255));
    // Two events of type 76 both arrive, while the two of type 255 become one: merging depends on
    // the type and is not done for every repeat.
    CkuvApplicationPlus::postEvent(&target, new CkuvEvent(76));
    CkuvApplicationPlus::postEvent(&target, new CkuvEvent(76));
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(target.log, (std::vector<int>{38, 246, 246, 255, 76, 76}));
    EXPECT_EQ(target.lastPos, CkuvPoint(5, 6));
    ASSERT_EQ(target.surfaces.size(), 2u);
    // (9, 9) lies only in the second rectangle posted for window 1000, so finding it shows that
    // the regions were united. Window 1001 must not pick it up.
    EXPECT_TRUE(target.surfaces[0].contains(CkuvPoint(9, 9)));
    EXPECT_FALSE(target.surfaces[1].contains(CkuvPoint(9, 9)));
}

TEST(Application, OverrideCursorsStack)
{
    WindowSystem ws(200, 100);
    CkuvWidget a;
    a.setGeometry(0, 0, 200, 100);
    a.show();
    kuvtest::flushPosted();
    // The widget has to be shown and its posted events flushed before this, so that there is a
    // window under the pointer to take the record.
    kuvServer->sendMouseEvent(CkuvPoint(10, 10), 0, 0);
    CkuvApplicationPlus::processEvents(); // the application learns where the pointer is
    EXPECT_EQ(CkuvApplication::lastMousePosition(), CkuvPoint(10, 10));
    EXPECT_EQ(CkuvApplication::overrideCursor(), nullptr);
    CkuvApplication::setOverrideCursor(CkuvCursor(3));
    CkuvApplication::setOverrideCursor(CkuvCursor(13));
    // The newest override wins; restoring takes off one level and brings back the earlier one.
    // With none left, overrideCursor() is null, so callers have to test it before using it.
    EXPECT_EQ(CkuvApplication::overrideCursor()->shape(), 13);
    CkuvApplication::restoreOverrideCursor();
    EXPECT_EQ(CkuvApplication::overrideCursor()->shape(), 3);
    // The override is set on the client side; the server shows it only once the waiting commands
    // have been handled.
    kuv_screen->eventPending();
    EXPECT_EQ(kuvServer->currentCursor(), CkuvCursorWrapper::systemCursor(3));
    CkuvApplication::restoreOverrideCursor();
    EXPECT_EQ(CkuvApplication::overrideCursor(), nullptr);
}

TEST(Application, ScreenshotAtExitShowsTheComposedScreen)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        WindowSystem ws(200, 100);
        const int a = ws.window(CkuvRect(20, 10, 50, 40), 0xFFFF8000u);
        kuv_screen->repaintRegion(a, CkuvRegion(0, 0, 200, 100));
        // Only the path is set here. The file is written when the window system ends with this
        // block, so it can be opened only after the closing brace.
        kuv_global_display->setScreenshotPath(dir.file("screen.png"));
    }
    cairo_surface_t *s = cairo_image_surface_create_from_png(dir.file("screen.png").c_str());
    // Cairo reports a missing or damaged file through the status of the surface and does not
    // return null, so this has to be checked before any pixel is read.
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    auto pixel = [s](int x, int y) {
        // The stride is in bytes, so the row is found on the byte pointer first and only then
        // indexed as 32-bit pixels.
        return reinterpret_cast<const kuint32 *>(cairo_image_surface_get_data(s)
                                                 + y * cairo_image_surface_get_stride(s))[x];
    };
    // The window starts at x = 20, so this is its first pixel and x = 19 is the background right
    // beside it.
    EXPECT_EQ(pixel(20, 10), 0xFFFF8000u);
    EXPECT_EQ(pixel(19, 10), Background);
    cairo_surface_destroy(s);
}

// A program's screenshot shows the screen as its event loop left it, not
// the background its windows uncover when they are deleted afterwards.
TEST(Application, ScreenshotOfARunKeepsTheLastFrameOfTheLoop)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        WindowSystem ws(200, 100);
        CkuvWidget *window = new CkuvWidget;
        window->setGeometry(20, 10, 50, 40);
        window->show();
        kuvtest::flushPosted();
        // Confirms that the widget's own colour is on the frame before the loop starts; without it
        // the comparison with the file would prove nothing.
        ASSERT_EQ(ws.logicalPixel(30, 20), 0xFFF0F0F0u);
        kuv_global_display->setScreenshotPath(dir.file("run.png"));
        // The quit event is posted before exec(), so the loop finds it waiting, ends and writes
        // the screenshot.
        CkuvApplicationPlus::postEvent(ws.app.get(), new CkuvEvent(CkuvEvent::Quit));
        CkuvApplication::exec();
        delete window;
        // The live frame already shows the background here, while the file must still show the
        // window. The end of the window system after this must not replace the file with this
        // later picture.
        EXPECT_EQ(ws.logicalPixel(30, 20), Background);
    }
    cairo_surface_t *s = cairo_image_surface_create_from_png(dir.file("run.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const kuint32 *row = reinterpret_cast<const kuint32 *>(cairo_image_surface_get_data(s)
                                                           + 20 * cairo_image_surface_get_stride(s));
    EXPECT_EQ(row[30], 0xFFF0F0F0u);
    EXPECT_EQ(row[19], Background);
    cairo_surface_destroy(s);
}

TEST(WindowServer, WindowEventsAreAnnounced)
{
    WindowSystem ws(200, 100);
    std::vector<int> events;
    CkuvConnection::connection(kuvServer, "windowEvent(CkuvWindowStorage*,WindowEvent)", nullptr,
                               [&](CkuvWindowStorage *, int e) { events.push_back(e); });
    const int a = ws.window(CkuvRect(0, 0, 50, 50), 0xFF00FF00u);
    const int b = ws.window(CkuvRect(10, 0, 50, 50), 0xFF0000FFu);
    // Making the two windows announces events too. They are dropped so that the list below holds
    // only the four calls that follow.
    events.clear();
    kuv_screen->setAltitude(a, 0, false);
    kuv_screen->requestFocus(a, true);
    // An empty region is how a window is hidden, so it is announced as WindowHide. A region for a
    // window that already has one, as at the end of this test, is announced as WindowGeometry.
    kuv_screen->requestRegion(b, -1, true, CkuvRegion());
    kuv_screen->destroyRegion(b);
    EXPECT_EQ(events, (std::vector<int>{WindowRaise, WindowActive, WindowHide, WindowDestroy}));
    kuv_screen->requestRegion(a, -1, true, CkuvRegion(CkuvRect(0, 0, 5, 5)));
    EXPECT_EQ(events.back(), WindowGeometry);
}

TEST(WindowServer, WindowEventSlotsRunWithTheServerUnlocked)
{
    // A slot of windowEvent waits for another thread that needs the server
    // (as the input thread does): it must not wait on a lock the server holds.
    WindowSystem ws;
    const int a = ws.window(CkuvRect(0, 0, 100, 100), 0xFFFF0000u);
    const int b = ws.window(CkuvRect(200, 0, 100, 100), 0xFF00FF00u);
    kuv_screen->requestFocus(a, true);
    kuv_screen->requestFocus(b, true);
    ws.records();
    int blocked = 0, calls = 0;
    CkuvConnection::connection(kuvServer, "windowEvent(CkuvWindowStorage*,WindowEvent)", nullptr,
                               [&](CkuvWindowStorage *, int event) {
                                   // Other window events pass through the same slot and are
                                   // ignored; the test looks only at changes of the active window.
                                   if (event != WindowActive)
                                       return;
                                   ++calls;
                                   std::atomic<bool> done{false};
                                   // Stands in for the input thread. If the server held its lock
                                   // while it ran this slot, sendMouseEvent() could not get in and
                                   // done would stay false.
                                   std::thread input([&] {
                                       kuvServer->sendMouseEvent(CkuvPoint(5, 5), 0, 0);
                                       done = true;
                                   });
                                   // The deadline tells a thread that is merely slow to start from
                                   // one that is stuck; after five seconds without done the call
                                   // counts as blocked.
                                   const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                                   while (!done && std::chrono::steady_clock::now() < end)
                                       std::this_thread::yield();
                                   blocked += done ? 0 : 1;
                                   // The thread writes to done by reference, so it has to finish
                                   // before done goes out of scope. Destroying a thread that was
                                   // not joined would also terminate the program.
                                   input.join();
                               });
    // Gain, loss, and the close of the focus window, each announcing.
    kuv_screen->requestFocus(a, true);
    // b has the focus at first. The line above moves it to a, this one hands it back to b, and
    // closing b passes it to a again: three activations, hence at least three calls.
    kuv_screen->requestFocus(a, false);
    kuv_screen->destroyRegion(b);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(blocked, 0);
}

// The application's wake-up timer runs from the start, every 50 ms, with
// nothing else to do and no screenshot asked for.
TEST(Application, WakeUpTimerRunsFromTheStart)
{
    WindowSystem ws(200, 100);
    struct TimerSeen : CkuvObject {
        int interval = 0;
        // Sits on the application and sees the events of other objects. A timer without a parent
        // is taken to be the application's own, and false lets each event go on to its receiver.
        bool eventFilter(CkuvObject *o, CkuvEvent *e) override
        {
            if (e->type() == CkuvEvent::Timer && o->inherits("CkuvTimer") && !o->parent())
                interval = static_cast<CkuvTimer *>(o)->interval();
            return false;
        }
    } seen;
    ws.app->installEventFilter(&seen);
    int passes = 0;
    while (!seen.interval) { // without the timer the loop waits for ever
        CkuvApplicationPlus::processEvents(CkuvEventLoop::WaitForEvents);
        ++passes;
    }
    // The filter was declared after the window system and is destroyed before it, so it has to be
    // taken off while both still exist.
    ws.app->removeEventFilter(&seen);
    EXPECT_GT(passes, 0);
    EXPECT_EQ(seen.interval, 50);
}

// A language change reaches every window and the base class, which does
// not handle it.
TEST(Application, LanguageChangeGoesOnToTheBase)
{
    WindowSystem ws(200, 100);
    struct Window : CkuvWidget {
        int changes = 0;
        // Counts the change and still passes it to the base class. Swallowing it here would hide
        // whether the base class gets to see it.
        bool event(CkuvEvent *e) override
        {
            changes += e->type() == CkuvEvent::LanguageChange;
            return CkuvWidget::event(e);
        }
    } w;
    CkuvEvent change(CkuvEvent::LanguageChange);
    // False means that no one claimed the event. The count is read after the posted events are
    // flushed, and it has to be exactly one.
    EXPECT_FALSE(CkuvApplicationPlus::sendEvent(ws.app.get(), &change));
    kuvtest::flushPosted();
    EXPECT_EQ(w.changes, 1);
}

// Windows left to the end of the application are deleted by it, with their
// children.
TEST(Application, EndDeletesTheWindowsLeftToIt)
{
    struct Counted : CkuvWidget {
        Counted(int *n, CkuvWidget *parent) : CkuvWidget(parent), n(n) {}
        // Counts through a pointer, so the counter has to outlive the widgets. That is why it is
        // declared outside the block in which the window system ends.
        ~Counted() override { ++*n; }
        int *n;
    };
    int destroyed = 0;
    {
        WindowSystem ws(200, 100);
        Counted *window = new Counted(&destroyed, nullptr);
        new Counted(&destroyed, window);
        window->show();
        kuvtest::flushPosted();
    }
    // The window and its child are each destroyed once. Neither is deleted by the test itself.
    EXPECT_EQ(destroyed, 2);
}

// A window transparent for the mouse is looked through: the widget below
// answers, and the window keeps its mask.
TEST(Application, WidgetAtLooksThroughTransparentWindows)
{
    WindowSystem ws(200, 100);
    CkuvWidget below, over;
    below.setGeometry(0, 0, 200, 100);
    over.setGeometry(0, 0, 100, 100);
    const CkuvRegion mask(CkuvRect(0, 0, 100, 100));
    over.setMask(mask);
    below.show();
    over.show();
    over.raise();
    kuvtest::flushPosted();
    // Shows first that the upper window does answer at this point, so the change below is due to
    // the attribute alone.
    ASSERT_EQ(CkuvApplication::widgetAt(CkuvPoint(10, 10)), &over);
    over.setAttribute(KUV::WA_TransparentForMouseEvents, true);
    EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(10, 10)), &below);
    EXPECT_EQ(over.mask(), mask);
    // This point is outside the upper window, which ends at x = 99, so here the lower one answers
    // in any case.
    EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(150, 10)), &below);
}

// Without a mask, the whole window is looked through. A window that has
// nothing left to look through besides the point itself hides nothing, but
// answers for nothing either. Either way the look-up ends and the masks
// are as they were.
TEST(Application, WidgetAtLooksThroughTransparentWindowsWithoutAMask)
{
    const struct {
        CkuvRect over;
        CkuvRegion mask;
    } cases[] = {
        // Without a mask, as a 1x1 window, and with a mask that is only the point.
        {CkuvRect(0, 0, 100, 100), CkuvRegion()},
        {CkuvRect(50, 50, 1, 1), CkuvRegion()},
        {CkuvRect(0, 0, 100, 100), CkuvRegion(CkuvRect(50, 50, 1, 1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.over.width());
        WindowSystem ws(300, 300);
        CkuvWidget below, over;
        below.setGeometry(0, 0, 300, 300);
        over.setGeometry(c.over);
        // Setting an empty mask is avoided, so the first two cases really run with a window that
        // had no mask set.
        if (!c.mask.isEmpty())
            over.setMask(c.mask);
        over.setAttribute(KUV::WA_TransparentForMouseEvents, true);
        below.show();
        over.show();
        over.raise();
        kuvtest::flushPosted();
        EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(50, 50)), &below);
        // For the first two cases this expects an empty mask: a look-up that cuts the window for a
        // moment must not leave a mask behind where there was none.
        EXPECT_EQ(over.mask(), c.mask);
        EXPECT_EQ(CkuvApplication::widgetAt(CkuvPoint(200, 200)), &below);
    }
}

// With the last override cursor gone, the widget under the pointer shows
// its own cursor again.
TEST(Application, RestoringTheLastOverrideShowsTheCursorUnderThePointer)
{
    WindowSystem ws(200, 100);
    CkuvWidget window;
    window.setGeometry(0, 0, 200, 100);
    CkuvWidget *child = new CkuvWidget(&window);
    child->setGeometry(0, 0, 50, 50);
    // Only the child has cursor 4, and it covers the point (10, 10). Restoring therefore has to
    // find the innermost widget, not just the window.
    child->setCursor(CkuvCursor(4));
    window.show();
    kuvtest::flushPosted();
    kuvServer->sendMouseEvent(CkuvPoint(10, 10), 0, 0);
    CkuvApplicationPlus::processEvents();
    CkuvApplication::setOverrideCursor(CkuvCursor(3));
    // This is the client's note of the handle it last selected, and it changes at once. The
    // server's own cursor is compared further down, after the commands have been handled.
    EXPECT_EQ(kuv_last_cursor, 3);
    CkuvApplication::restoreOverrideCursor();
    EXPECT_EQ(kuv_last_cursor, 4);
    kuv_screen->eventPending();
    EXPECT_EQ(kuvServer->currentCursor(), CkuvCursorWrapper::systemCursor(4));
}

// Every run of the loop writes the screenshot it ends with.
TEST(Application, EveryLoopWritesItsScreenshot)
{
    kuvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    WindowSystem ws(200, 100);
    const std::string shot = dir.file("loop.png");
    kuv_global_display->setScreenshotPath(shot);
    for (int run = 0; run < 2; ++run) {
        // Removes the file of the run before, so that finding one afterwards proves that this run
        // wrote it. In the first round there is nothing to remove, and the result is ignored.
        std::remove(shot.c_str());
        CkuvApplicationPlus::postEvent(ws.app.get(), new CkuvEvent(CkuvEvent::Quit));
        CkuvApplication::exec();
        struct stat st;
        EXPECT_EQ(::stat(shot.c_str(), &st), 0) << "run " << run;
    }
}

namespace {
// A display whose device coordinates lie 10 pixels lower than the screen's.
class ShiftedDisplay : public CkuvMemoryDisplay {
public:
    ShiftedDisplay() : CkuvMemoryDisplay(800, 600) {}
    // Moves the rectangle down by 10 and ignores the screen size, so a rectangle sent without this
    // mapping is easy to tell from one sent with it.
    CkuvRect mapToDevice(const CkuvRect &r, const CkuvSize &) const override { return r.translated(0, 10); }
};
} // namespace

// The server sends the largest window rectangle in the display's device
// coordinates, and the same rectangle only once.
TEST(WindowServer, LargestWindowRectangleGoesOutInDeviceCoordinates)
{
    WindowSystem ws;
    ws.records();
    servermaxrect = true; // the client hands the records on
    ShiftedDisplay shifted;
    CkuvDisplay *own = kuv_global_display;
    // The display is swapped only around the two calls. It has to be put back before the local one
    // goes out of scope, and before the window system uses the display again.
    kuv_global_display = &shifted;
    kuvServer->setMaxWindowRect(CkuvRect(0, 0, 400, 300));
    kuvServer->setMaxWindowRect(CkuvRect(0, 0, 400, 300));
    kuv_global_display = own;
    std::vector<CkuvRect> sent;
    // A temporary is fine here, unlike with ofType: the loop keeps it alive to its end, and the
    // rectangles are copied out.
    for (const auto &r : ws.records())
        if (r->type == CkuvEventData::MaxWindowRect)
            sent.push_back(static_cast<const CkuvMaxWindowRectEventData *>(r.get())->rect());
    // (0, 0) became (0, 10) with the size unchanged. The second identical call must add no record,
    // or there would be two entries.
    EXPECT_EQ(sent, std::vector<CkuvRect>{CkuvRect(0, 10, 400, 300)});
}

// A new largest window rectangle maximises the maximised windows again,
// the first one from the server too.
TEST(Application, MaximisedWindowsTakeANewLargestRectangle)
{
    WindowSystem ws;
    CkuvWidget window;
    window.showMaximized();
    kuvtest::flushPosted();
    // With no rectangle set yet, maximising fills the whole default screen of 800 x 600. It is
    // asserted so that the later size is known to come from the change.
    ASSERT_EQ(window.size(), CkuvSize(800, 600));
    kuvServer->setMaxWindowRect(CkuvRect(0, 0, 400, 300));
    // The server only queues the new rectangle as a record. The client takes it up in this call
    // and resizes the window, so the geometry is read afterwards.
    kuv_screen->eventPending();
    EXPECT_EQ(window.geometry(), CkuvRect(0, 0, 400, 300));
    // The window must still count as maximised after the resize, or it would miss the next change
    // of the rectangle.
    EXPECT_TRUE(window.isMaximized());
}
