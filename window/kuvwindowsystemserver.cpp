// Threads: the input thread calls sendMouseEvent, sendKeyEvent and
// processKeyEvent; everything else runs on the GUI thread. m_mtx guards the
// stacking list, focus, grab, cursor and pointer state shared with the input
// thread; windowEvent is emitted and events are sent with it released.

#include "window/kuvwindowsystemserver.h"

#include "kernel/kuvapplicationplus.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvbackingstore.h"
#include "window/kuvcursor.h"
#include "window/kuvdisplay.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

// Keeps a top-to-bottom list of windows, carries out the commands a client queues, turns pointer
// and key input into records for that client, and composes the windows and the background into
// frame memory. Commands flow from doClient through execute to the invoke methods, which change a
// window's region, stacking, focus, grab or cursor, post paint events to its widget and report
// through windowEvent. Painting works in logical coordinates and reaches the frame through
// toDevice; pointer input takes the reverse path through fromDevice. startup must run first, since
// it publishes this pointer and builds the display, client and cursor state that the rest relies
// on.
CkuvWindowSystemServer *kuvServer = nullptr;

// The lock covers reading the pointer, not the window's lifetime: invokeRegionDestroy can delete
// the window once the lock is gone, so a caller on another thread must not hold on to the result.
CkuvWindowStorage *CkuvWindowSystemServer::focusWindow() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    return m_focus;
}

CkuvWindowStorage *CkuvWindowSystemServer::grabWindow() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    return m_grab;
}

CkuvCursorWrapper *CkuvWindowSystemServer::currentCursor() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    return m_cursor;
}

// Reads the position that sendMouseEventLocked stores through kuv_last_x and kuv_last_y, in
// logical coordinates. While either pointer is null, a default point comes back.
CkuvPoint CkuvWindowSystemServer::lastPointerPosition() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    return kuv_last_x && kuv_last_y ? CkuvPoint(*kuv_last_x, *kuv_last_y) : CkuvPoint();
}

CkuvPoint CkuvWindowSystemServer::mousePos() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    return m_mousePos;
}

namespace {
// The format must contain exactly one conversion that takes an int. Flushing at once keeps the
// line from sitting in the stdio buffer when stdout is not a terminal.
void message(const char *format, int value)
{
    std::printf(format, value);
    std::fflush(stdout);
}
} // namespace

// ---- client ----

CkuvPlatformWindowSystemClient::CkuvPlatformWindowSystemClient(int number) : m_number(number) {}

// The client owns the wrappers that invokeDefineCursor stored in its map. System cursors are not
// in that map and are released by cleanupSystemCursors instead.
CkuvPlatformWindowSystemClient::~CkuvPlatformWindowSystemClient()
{
    for (auto &c : cursors)
        delete c.second;
}

// Every client object feeds the same queue; the client number plays no part in the delivery.
void CkuvPlatformWindowSystemClient::sendEvent(const CkuvEventData *record)
{
    kuv_client_enqueue(record);
}

// The rectangle concerns no single window, so the record carries window id 0, the same id that
// mouse and key records use when there is no target.
void CkuvPlatformWindowSystemClient::sendMaxWindowRectEvent(const CkuvRect &rect)
{
    CkuvMaxWindowRectEventData r;
    r.setWindowId(0);
    r.setRect(rect);
    sendEvent(&r);
}

// Returns null once the queue is empty, which ends the loop in doClient. Ownership of a returned
// command passes to the caller, and doClient deletes it after execution.
CkuvWindowCommand *CkuvPlatformWindowSystemClient::readMore()
{
    return kuv_server_dequeue();
}

CkuvPlatformWindowSystemServer::CkuvPlatformWindowSystemServer() = default;
CkuvPlatformWindowSystemServer::~CkuvPlatformWindowSystemServer() = default;

// ---- server ----

CkuvWindowSystemServer::CkuvWindowSystemServer()
    : m_focus(nullptr), m_grab(nullptr), m_rotation(0), m_width(0), m_height(0), m_timeBase(0, 0, 0, 0),
      m_cursorVisible(false), m_cursor(nullptr), m_cursorAfterGrab(nullptr), m_client(nullptr),
      m_lastMouseClient(nullptr), m_lastState(0), m_prevWin(false), m_bgBrush(CkuvRgba(240, 240, 240, 255)),
      m_frame(nullptr), m_stride(0), m_nextId(1000)
{
    m_className = "CkuvWindowSystemServer";
    storeherits("CkuvWindowSystemServer");
}

// A second call while a server exists does nothing. The new object is not stored here: initServer
// publishes it in kuvServer as its first step, because the setup that follows may already need the
// global.
void CkuvWindowSystemServer::startup(int flags)
{
    if (kuvServer)
        return;
    CkuvWindowSystemServer *s = new CkuvWindowSystemServer;
    s->initServer(flags);
}

// Calling this without a running server is harmless, since deleting a null pointer does nothing.
// The destructor resets kuvServer, so startup can be called again afterwards.
void CkuvWindowSystemServer::closedown()
{
    delete kuvServer;
}

CkuvWindowSystemServer::~CkuvWindowSystemServer()
{
    {
        // The global is withdrawn before anything is freed, so code that looks at kuvServer from
        // here on finds null and not a half-destroyed server.
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        if (kuvServer == this)
            kuvServer = nullptr;
    }
    // Windows go without a WindowDestroy event, unlike in invokeRegionDestroy. The client follows
    // them and frees its own cursors, then the shared system cursors go, and the display is shut
    // down last.
    for (CkuvWindowStorage *w : m_windows)
        delete w;
    m_windows.clear();
    delete m_client;
    CkuvCursorWrapper::cleanupSystemCursors();
    closeScreen();
}

// Stores the size of the frame as the device has it, before rotation; logicalSize swaps the two
// for quarter turns. Without a display both are 0, and the pointer clamp and the region clipping
// cope with that.
void CkuvWindowSystemServer::openScreen()
{
    CkuvDisplay *display = kuv_global_display;
    m_width = display ? display->deviceWidth() : 0;
    m_height = display ? display->deviceHeight() : 0;
}

void CkuvWindowSystemServer::closeScreen()
{
    if (kuv_global_display)
        kuv_global_display->shutdown();
}

// Reduces the leading number in the text to 0, 90, 180 or 270. For example "450" gives 90, "-90"
// gives -90 and then 270, and "45", a null pointer or text without a number gives 0. The callers'
// switches rely on no other value coming out.
int CkuvWindowSystemServer::rotationFromText(const char *text)
{
    int n = 0;
    if (!text || std::sscanf(text, "%d", &n) != 1)
        return 0;
    const int r = n % 360;
    if (r == 90 || r == 180 || r == 270 || r == -90 || r == -180 || r == -270)
        return r < 0 ? r + 360 : r;
    return 0;
}

// The order matters: kuv_init_screen runs before the display pointer is read, the client must
// exist before initializeCursor sends its first mouse record, and the rotation must be known
// before a cursor or pointer position is mapped.
void CkuvWindowSystemServer::initServer(int)
{
    kuvServer = this;
    kuv_init_screen();
    CkuvDisplay *display = kuv_global_display;
    openScreen();
    m_frame = display ? display->frameMemory() : nullptr;
    m_stride = display ? display->lineStep() : 0;
    m_client = new CkuvPlatformWindowSystemClient(0);
    const char *rotate = std::getenv("KUV_ROTATE");
    m_rotation = rotationFromText(rotate);
    int turns = 0;
    // A result of 0 can mean a valid request for no rotation or a refused value, so the text is
    // parsed again to tell them apart. "0" and "360" pass silently, while "45" and "abc" are
    // logged.
    if (rotate && *rotate && m_rotation == 0 && (std::sscanf(rotate, "%d", &turns) != 1 || turns % 360 != 0))
        kuvDebug("CkuvWindowSystemServer: KUV_ROTATE=%s is not 90, 180 or 270 degrees (or their negatives); the "
                 "screen is not rotated",
                 rotate);
    setCursorVisible(true);
    initializeCursor();
    if (display)
        refreshBackground();
}

// The screen as windows see it: a frame of 800x480 rotated by 90 or 270 is 480 wide and 800 high.
// Regions must be clipped to this size, not to the frame's, before they are mapped with toDevice.
CkuvSize CkuvWindowSystemServer::logicalSize() const
{
    return (m_rotation == 90 || m_rotation == 270) ? CkuvSize(m_height, m_width) : CkuvSize(m_width, m_height);
}

// One mapping serves drawing and pointer, so that a touch lands on the pixel
// drawn under it.
CkuvPoint CkuvWindowSystemServer::toDevice(const CkuvPoint &p) const
{
    // With an 800x480 frame and a rotation of 90, logical (0, 0) maps to frame (0, 479) and
    // logical (479, 799) to (799, 0). The "- 1" keeps the last row or column inside the frame.
    switch (m_rotation) {
    case 90: return CkuvPoint(p.y(), m_height - 1 - p.x());
    case 180: return CkuvPoint(m_width - 1 - p.x(), m_height - 1 - p.y());
    case 270: return CkuvPoint(m_width - 1 - p.y(), p.x());
    default: return p;
    }
}

// Exact inverse of toDevice for each rotation, so the two must be changed together. With an
// 800x480 frame rotated by 90, frame (0, 479) comes back as logical (0, 0).
CkuvPoint CkuvWindowSystemServer::fromDevice(const CkuvPoint &p) const
{
    switch (m_rotation) {
    case 90: return CkuvPoint(m_height - 1 - p.y(), p.x());
    case 180: return CkuvPoint(m_width - 1 - p.x(), m_height - 1 - p.y());
    case 270: return CkuvPoint(p.y(), m_width - 1 - p.x());
    default: return p;
    }
}

// ---- windows ----

int CkuvWindowSystemServer::indexOf(const CkuvWindowStorage *window) const
{
    auto it = std::find(m_windows.begin(), m_windows.end(), window);
    return it == m_windows.end() ? -1 : int(it - m_windows.begin());
}

// Passing a client turns the lookup into "find or create"; without one an unknown id gives null.
// Callers that already hold m_mtx pass no client, because newWindow takes that mutex itself.
CkuvWindowStorage *CkuvWindowSystemServer::findWindow(int id, CkuvPlatformWindowSystemClient *client)
{
    for (CkuvWindowStorage *w : m_windows)
        if (w->winId() == id)
            return w;
    return client ? newWindow(id, client) : nullptr;
}

CkuvWindowStorage *CkuvWindowSystemServer::newWindow(int id, CkuvPlatformWindowSystemClient *client)
{
    CkuvWindowStorage *w = new CkuvWindowStorage(id, client);
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        // Inserts before the first window that is not onTop. That puts the new window above the
        // ordinary ones but below those that stay on top, and keeps the onTop windows together at
        // the front of the list.
        auto it = std::find_if(m_windows.begin(), m_windows.end(), [](CkuvWindowStorage *o) { return !o->onTop; });
        m_windows.insert(it, w);
    }
    emitWindowEvent(w, WindowCreate);
    return w;
}

// The list runs from top to bottom, so the first hit is the visible one. The test uses the exact
// region, not its bounding box: a point in a hole of a shaped window falls through to the window
// below.
CkuvWindowStorage *CkuvWindowSystemServer::windowAt(const CkuvPoint &pos) const
{
    for (CkuvWindowStorage *w : m_windows)
        if (w->requested.contains(pos))
            return w;
    return nullptr;
}

std::vector<CkuvWindowListEntry> CkuvWindowSystemServer::windowList() const
{
    std::vector<CkuvWindowListEntry> list;
    for (CkuvWindowStorage *w : m_windows)
        list.push_back(CkuvWindowListEntry{w->winId(), w->client() ? w->client()->clientId() : 0, w->name()});
    return list;
}

void CkuvWindowSystemServer::emitWindowEvent(CkuvWindowStorage *window, int event)
{
    transmit<void, CkuvWindowStorage *, int>(window, event, "windowEvent(CkuvWindowStorage*,WindowEvent)");
}

// Applies a new shape and buffer from the client. A window that was empty gets WindowShow followed
// by WindowGeometry, while an empty region gives WindowHide and then gives up focus and grab
// through handleWindowClose. wasEmpty has to be read before setWindowRegion overwrites the old
// region.
void CkuvWindowSystemServer::setRegion(CkuvWindowStorage *w, int shmId, bool opaque, const CkuvRegion &region)
{
    const bool wasEmpty = w->requested.isEmpty();
    // The buffer is sized to the bounding rectangle of the region, and blitWindow and
    // drawIntoBlend count on this: they place the image's top-left pixel at the top-left corner of
    // that rectangle.
    w->backingStore->attach(shmId, region.boundingRect().size());
    w->opaque = opaque ? 1 : 0;
    setWindowRegion(w, region, false);
    if (wasEmpty && !region.isEmpty())
        emitWindowEvent(w, WindowShow);
    emitWindowEvent(w, region.isEmpty() ? WindowHide : WindowGeometry);
    if (region.isEmpty())
        handleWindowClose(w);
}

void CkuvWindowSystemServer::request_region(int id, int shmId, bool opaque, const CkuvRegion &region)
{
    CkuvWindowStorage *w = findWindow(id);
    if (!w)
        message("Invalid window handle %08x\n", id);
    else
        setRegion(w, shmId, opaque, region);
}

// Does not paint by itself: it posts a paint event to the window's widget, and a window without a
// handle is skipped. The overload without the opaque flag composes the region onto the frame at
// once.
void CkuvWindowSystemServer::repaint_region(int id, bool opaque, const CkuvRegion &region)
{
    CkuvWindowStorage *w = findWindow(id);
    if (!w)
        return;
    w->opaque = opaque ? 1 : 0;
    exposeRegion(region, indexOf(w), w->handle(), false);
}

void CkuvWindowSystemServer::repaint_region(int id, const CkuvRegion &region)
{
    CkuvWindowStorage *w = findWindow(id);
    if (w)
        exposeRegion_helper(region, indexOf(w));
}

void CkuvWindowSystemServer::move_region(const CkuvRegionMoveCommand *cmd) { invokeRegionMove(cmd); }
void CkuvWindowSystemServer::destroy_region(const CkuvRegionDestroyCommand *cmd) { invokeRegionDestroy(cmd); }
void CkuvWindowSystemServer::request_focus(const CkuvRequestFocusCommand *cmd) { invokeSetFocus(cmd); }
void CkuvWindowSystemServer::set_altitude(const CkuvChangeAltitudeCommand *cmd) { invokeSetAltitude(cmd); }
void CkuvWindowSystemServer::set_opacity(const CkuvSetOpacityCommand *cmd) { invokeSetOpacity(cmd); }
void CkuvWindowSystemServer::name_region(const CkuvRegionNameCommand *cmd) { invokeRegionName(cmd, m_client); }
void CkuvWindowSystemServer::set_identity(const CkuvIdentifyCommand *cmd) { m_client->setIdentity(cmd->identity); }

void CkuvWindowSystemServer::invokeRegionMove(const CkuvRegionMoveCommand *cmd)
{
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    if (!w) {
        message("invokeRegionMove: Invalid window handle %d\n", cmd->windowId());
        return;
    }
    // The sums are made in 64 bits, so a large dx or dy from the client cannot overflow before it
    // is compared. All four edges are tested, because a box can have one edge in range and the
    // opposite one outside. A refused move leaves the window where it was.
    const CkuvRect box = w->requested.boundingRect();
    const auto inRange = [](kint64 v) { return v >= -KuvCoordinateLimit && v <= KuvCoordinateLimit; };
    if (!inRange(kint64(box.left()) + cmd->dx()) || !inRange(kint64(box.right()) + cmd->dx())
        || !inRange(kint64(box.top()) + cmd->dy()) || !inRange(kint64(box.bottom()) + cmd->dy())) {
        std::printf("invokeRegionMove: move by %d, %d leaves the coordinate range\n", cmd->dx(), cmd->dy());
        std::fflush(stdout);
        return;
    }
    // Shifts the stored region without touching the backing store, since the buffer's size depends
    // on the extent of the region and not on its place.
    moveWindowRegion(w, cmd->dx(), cmd->dy());
    emitWindowEvent(w, WindowGeometry);
}

void CkuvWindowSystemServer::invokeRegionDestroy(const CkuvRegionDestroyCommand *cmd)
{
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    if (!w) {
        message("invokeRegionDestroy: Invalid window handle %d\n", cmd->windowId());
        return;
    }
    // Emptying the region while the window is still listed lets setWindowRegion expose the area it
    // covered.
    setWindowRegion(w, CkuvRegion(), false);
    CkuvWindowStorage *announce = nullptr;
    bool due;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        // Taking the window off the list, passing on the focus and dropping the grab happen under
        // one lock, so the input thread cannot pick the dying window as a target in between.
        // indexOf must still find the window here, so the erase comes before anything frees it.
        m_windows.erase(m_windows.begin() + indexOf(w));
        due = handleWindowCloseLocked(w, &announce);
        if (m_focus == w)
            m_focus = nullptr;
        if (announce == w)
            announce = nullptr;
    }
    // The new focus holder is announced first, then the destruction. The window is deleted last,
    // so slots of WindowDestroy still receive a valid pointer, which they must not keep. The
    // announced window can be null when nobody takes over the focus.
    if (due)
        emitWindowEvent(announce, WindowActive);
    emitWindowEvent(w, WindowDestroy);
    delete w;
}

void CkuvWindowSystemServer::invokeSetFocus(const CkuvRequestFocusCommand *cmd)
{
    if (cmd->flag() != 0 && cmd->flag() != 1) {
        std::printf("Only 0(lose) and 1(gain) supported\n");
        std::fflush(stdout);
        return;
    }
    if (CkuvWindowStorage *w = findWindow(cmd->windowId()))
        setFocus(w, cmd->flag() == 1);
}

// Altitude -1 lowers; 0 and 1 both raise. Altitude 1 with the fixed flag also marks the window as
// staying on top, and that has to be set before raiseWindow, which uses it to choose the insert
// position.
void CkuvWindowSystemServer::invokeSetAltitude(const CkuvChangeAltitudeCommand *cmd)
{
    const int alt = cmd->altitude();
    if (alt < -1 || alt > 1) {
        std::printf("invokeSetAltitude Only lower, raise and stays-on-top supported\n");
        std::fflush(stdout);
        return;
    }
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    if (!w) {
        message("invokeSetAltitude: Invalid window handle %d\n", cmd->windowId());
        return;
    }
    if (alt == 1 && cmd->fixed())
        w->onTop = 1;
    if (alt == -1)
        lowerWindow(w);
    else
        raiseWindow(w);
}

void CkuvWindowSystemServer::invokeSetOpacity(const CkuvSetOpacityCommand *cmd)
{
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    if (!w) {
        message("invokeSetOpacity: Invalid window handle %d\n", cmd->windowId());
        return;
    }
    w->opacity = cmd->opacity();
}

void CkuvWindowSystemServer::invokeDefineCursor(const CkuvWindowCommand *c, CkuvPlatformWindowSystemClient *client)
{
    const CkuvDefineCursorCommand *cmd = static_cast<const CkuvDefineCursorCommand *>(c);
    const int w = cmd->width(), h = cmd->height();
    if (w > 64 || h > 64) {
        std::printf("cursor size must less than 64x64\n");
        std::fflush(stdout);
        return;
    }
    // Bits are packed into whole bytes per row, and the mask follows the image with the same size.
    // A 16x16 cursor takes 16 * 2 = 32 bytes for each, so the record must bring 64; a width of 17
    // needs 3 bytes per row. Negative sizes become -1 and are refused below.
    const int bytes = (w < 0 || h < 0) ? -1 : h * ((w + 7) / 8);
    // The raw data comes with the record: it must hold the image and the mask.
    if (bytes < 0 || cmd->rawLength < 2 * bytes || (bytes > 0 && !cmd->image)) {
        std::printf("CkuvWindowSystemServer::invokeDefineCursor: %d bytes of cursor data, %d needed\n",
                    cmd->rawLength, 2 * bytes);
        std::fflush(stdout);
        return;
    }
    // The first definition of an id wins. Replacing the wrapper would leave m_cursor or
    // m_cursorAfterGrab pointing to a deleted object if the old one were in use.
    if (client->cursors.count(cmd->cursorId()))
        return;
    CkuvCursorWrapper *wrapper = new CkuvCursorWrapper;
    wrapper->set(cmd->image, cmd->image ? cmd->image + bytes : nullptr, w, h, cmd->hotX(), cmd->hotY());
    client->cursors[cmd->cursorId()] = wrapper;
}

void CkuvWindowSystemServer::invokeSelectCursor(const CkuvWindowCommand *c, CkuvPlatformWindowSystemClient *client)
{
    const CkuvSelectCursorCommand *cmd = static_cast<const CkuvSelectCursorCommand *>(c);
    const int id = cmd->cursorId();
    CkuvCursorWrapper *cursor = nullptr;
    // Ids 0 to 21 name system cursors and higher ones the client's own. A negative or undefined id
    // falls back to system cursor 0, so the cursor is not null in the steps below.
    if (id > 21) {
        auto it = client->cursors.find(id);
        if (it != client->cursors.end())
            cursor = it->second;
    } else if (id >= 0) {
        cursor = CkuvCursorWrapper::systemCursor(id);
    }
    if (!cursor)
        cursor = CkuvCursorWrapper::systemCursor(0);
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    // Without a grab, the request counts only if its window contains the pointer. During a grab,
    // the grabbing window changes the cursor at once, while a request for another window is kept
    // in m_cursorAfterGrab until releaseMouse applies it.
    if (!m_grab) {
        if (!w || !w->requested.contains(m_mousePos))
            return;
        setCursor(cursor);
    } else if (m_grab != w) {
        m_cursorAfterGrab = cursor;
    } else {
        setCursor(cursor);
    }
}

// Runs with m_mtx held, as execute arranges, and therefore calls the Locked variant. The last
// state is repeated, so moving the pointer this way does not look like a press or a release.
void CkuvWindowSystemServer::invokePositionCursor(const CkuvWindowCommand *c)
{
    const CkuvPositionCursorCommand *cmd = static_cast<const CkuvPositionCursorCommand *>(c);
    if (CkuvPoint(cmd->x(), cmd->y()) != m_mousePos)
        sendMouseEventLocked(CkuvPoint(cmd->x(), cmd->y()), m_lastState, 0);
}

void CkuvWindowSystemServer::invokeGrabMouse(const CkuvWindowCommand *c)
{
    const CkuvGrabMouseCommand *cmd = static_cast<const CkuvGrabMouseCommand *>(c);
    CkuvWindowStorage *w = findWindow(cmd->windowId());
    if (!w)
        return;
    if (cmd->grab()) {
        // A grab can move between windows of one client, but a request from a different client is
        // ignored while the grab is held.
        if (m_grab && m_grab->client() != w->client())
            return;
        m_grab = w;
    } else if (m_grab) {
        releaseMouse(m_grab);
    }
}

void CkuvWindowSystemServer::invokeRegionName(const CkuvRegionNameCommand *cmd, CkuvPlatformWindowSystemClient *client)
{
    // This is where a window comes into being: the lookup passes the client, so an unknown id
    // creates the window and w is not null. The handle set here is what exposeRegion needs, and
    // until then paint events for the window are dropped.
    CkuvWindowStorage *w = findWindow(cmd->windowId(), client);
    w->setName(cmd->name);
    w->setCaption(cmd->caption);
    w->setHandle(cmd->widget);
    emitWindowEvent(w, WindowName);
}

// ---- commands ----

void CkuvWindowSystemServer::processEventQueue()
{
    doClient(m_client);
}

void CkuvWindowSystemServer::doClient(CkuvPlatformWindowSystemClient *client)
{
    // The queue is emptied before the first command runs. Commands queued while this batch
    // executes, for example by a slot of windowEvent, are therefore not mixed into it.
    std::vector<CkuvWindowCommand *> commands;
    while (CkuvWindowCommand *c = client->readMore())
        commands.push_back(c);
    for (CkuvWindowCommand *c : commands) {
        execute(c, client);
        delete c;
    }
}

// Runs one command and leaves its ownership with doClient. The type field decides the static_cast,
// so it must match the real class of the command. Unknown types are ignored.
void CkuvWindowSystemServer::execute(CkuvWindowCommand *c, CkuvPlatformWindowSystemClient *client)
{
    switch (c->type) {
    case CkuvWindowCommand::Create: {
        CkuvCreationEventData r;
        // Create only hands out an id, starting at 1000; no window exists yet. RegionName with
        // that id makes it, and a Region command sent earlier is answered with "Invalid window
        // handle".
        r.setWindowId(m_nextId++);
        client->sendEvent(&r);
        break;
    }
    case CkuvWindowCommand::Region: {
        const CkuvRegionCommand *cmd = static_cast<CkuvRegionCommand *>(c);
        request_region(cmd->windowId(), cmd->shmId(), cmd->opaque(), cmd->region());
        break;
    }
    case CkuvWindowCommand::RegionMove: invokeRegionMove(static_cast<CkuvRegionMoveCommand *>(c)); break;
    case CkuvWindowCommand::RegionDestroy: invokeRegionDestroy(static_cast<CkuvRegionDestroyCommand *>(c)); break;
    case CkuvWindowCommand::RequestFocus: invokeSetFocus(static_cast<CkuvRequestFocusCommand *>(c)); break;
    case CkuvWindowCommand::ChangeAltitude: invokeSetAltitude(static_cast<CkuvChangeAltitudeCommand *>(c)); break;
    case CkuvWindowCommand::SetOpacity: invokeSetOpacity(static_cast<CkuvSetOpacityCommand *>(c)); break;
    case CkuvWindowCommand::DefineCursor: invokeDefineCursor(c, client); break;
    case CkuvWindowCommand::SelectCursor: {
        // The cursor and grab handlers expect m_mtx to be held, so it is taken here for them. The
        // other handlers lock for themselves, because they also emit windowEvent and must have
        // released the mutex by then.
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        invokeSelectCursor(c, client);
        break;
    }
    case CkuvWindowCommand::PositionCursor: {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        invokePositionCursor(c);
        break;
    }
    case CkuvWindowCommand::GrabMouse: {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        invokeGrabMouse(c);
        break;
    }
    case CkuvWindowCommand::RegionName: invokeRegionName(static_cast<CkuvRegionNameCommand *>(c), client); break;
    case CkuvWindowCommand::Identify: client->setIdentity(static_cast<CkuvIdentifyCommand *>(c)->identity); break;
    case CkuvWindowCommand::RepaintRegion: {
        const CkuvRepaintRegionCommand *cmd = static_cast<CkuvRepaintRegionCommand *>(c);
        repaint_region(cmd->windowId(), cmd->opaque(), cmd->region());
        break;
    }
    default:
        break;
    }
}

// ---- window changes ----

void CkuvWindowSystemServer::setWindowRegion(CkuvWindowStorage *w, const CkuvRegion &region, bool sync)
{
    CkuvRegion exposed;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        // An unchanged region causes no paint event. Otherwise the union of old and new is
        // exposed, so that the area the window leaves is repainted along with the area it gains.
        if (w->requested == region)
            return;
        exposed = w->requested | region;
        w->requested = region;
    }
    exposeRegion(exposed, indexOf(w), w->handle(), sync);
}

void CkuvWindowSystemServer::moveWindowRegion(CkuvWindowStorage *w, int dx, int dy)
{
    CkuvRegion exposed;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        // Collects the region before and after the shift. A window at 0..99 moved by 10 exposes
        // 0..109 horizontally, which covers the strip it uncovers.
        exposed = w->requested;
        w->requested.translate(dx, dy);
        exposed += w->requested;
    }
    exposeRegion(exposed, indexOf(w), w->handle(), false);
}

// A synchronous event is handled before sendEvent returns and can live on the stack; a posted one
// is handled later and must be allocated, because the event queue takes it over. Call this with
// m_mtx released, since sendEvent runs the widget's handler directly.
void CkuvWindowSystemServer::exposeRegion(const CkuvRegion &region, int, CkuvObject *widget, bool sync)
{
    if (!widget)
        return;
    if (sync) {
        CkuvPaintOnScreenEvent e(region);
        CkuvApplicationPlus::sendEvent(widget, &e);
    } else {
        CkuvApplicationPlus::postEvent(widget, new CkuvPaintOnScreenEvent(region));
    }
}

void CkuvWindowSystemServer::raiseWindow(CkuvWindowStorage *w)
{
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        const int i = indexOf(w);
        // Covers both a window that is not listed (-1) and one that is already on top (0); neither
        // gives an event.
        if (i <= 0)
            return;
        m_windows.erase(m_windows.begin() + i);
        // An onTop window goes to the very front, any other to just below the onTop group. The
        // search has to follow the erase, which invalidates iterators and shifts positions.
        auto pos = w->onTop ? m_windows.begin()
                            : std::find_if(m_windows.begin(), m_windows.end(), [](CkuvWindowStorage *o) { return !o->onTop; });
        m_windows.insert(pos, w);
    }
    exposeRegion(w->requested, indexOf(w), w->handle(), false);
    emitWindowEvent(w, WindowRaise);
}

void CkuvWindowSystemServer::lowerWindow(CkuvWindowStorage *w)
{
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        const int i = indexOf(w);
        if (i < 0 || i == int(m_windows.size()) - 1)
            return;
        std::swap(m_windows[size_t(i)], m_windows.back());
    }
    exposeRegion(w->requested, indexOf(w), w->handle(), false);
    emitWindowEvent(w, WindowRaise);
}

// Changes the focus under the lock and reports it afterwards. The announced window may be null if
// the focus was lost and nobody could take it, so slots of windowEvent must accept that for
// WindowActive.
void CkuvWindowSystemServer::setFocus(CkuvWindowStorage *w, bool gain)
{
    CkuvWindowStorage *announce = nullptr;
    bool due;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        due = setFocusLocked(w, gain, &announce);
    }
    // Slots of windowEvent are user code: called with no lock held.
    if (due)
        emitWindowEvent(announce, WindowActive);
}

// Needs m_mtx held and a non-null window. Returns true if the caller has to emit WindowActive for
// *announce once the lock is released; false means nothing changed and *announce was left alone.
bool CkuvWindowSystemServer::setFocusLocked(CkuvWindowStorage *w, bool gain, CkuvWindowStorage **announce)
{
    if (gain) {
        if (m_focus == w)
            return false;
        if (m_focus)
            m_focus->focus(false);
        m_focus = w;
        w->focus(true);
        *announce = w;
        return true;
    }
    // Only the current holder can lose the focus, so a late "lose" request from a window that has
    // already been replaced has no effect.
    if (m_focus != w)
        return false;
    w->focus(false);
    CkuvWindowStorage *best = nullptr;
    // The heir is the non-empty window with the largest focusTime: among 5, 9 and 7 the one with
    // 9. On a tie the window nearer the top stays chosen, because the comparison is strict.
    for (CkuvWindowStorage *o : m_windows)
        if (o != w && !o->requested.isEmpty() && (!best || o->focusTime > best->focusTime))
            best = o;
    // With no other candidate, the focus returns to the same window, provided its focusTime is not
    // 0.
    if (!best && w->focusTime != 0)
        best = w;
    m_focus = nullptr;
    if (best) {
        m_focus = best;
        best->focus(true);
    }
    *announce = best;
    return true;
}

void CkuvWindowSystemServer::handleWindowClose(CkuvWindowStorage *w)
{
    CkuvWindowStorage *announce = nullptr;
    bool due;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        due = handleWindowCloseLocked(w, &announce);
    }
    if (due)
        emitWindowEvent(announce, WindowActive);
}

bool CkuvWindowSystemServer::handleWindowCloseLocked(CkuvWindowStorage *w, CkuvWindowStorage **announce)
{
    // A closing window that had the focus does not get it back.
    w->focusTime = 0;
    // The zeroed focusTime has to be in place before this call, as setFocusLocked reads it. The
    // grab is released even when the window did not hold the focus.
    const bool due = m_focus == w && setFocusLocked(w, false, announce);
    if (m_grab == w)
        releaseMouse(w);
    return due;
}

// Expects m_mtx to be held. Only the holder's grab is dropped; then the cursor that another window
// asked for during the grab is shown.
void CkuvWindowSystemServer::releaseMouse(CkuvWindowStorage *w)
{
    if (!w || m_grab != w)
        return;
    m_grab = nullptr;
    if (m_cursorAfterGrab) {
        CkuvCursorWrapper *c = m_cursorAfterGrab;
        m_cursorAfterGrab = nullptr;
        setCursor(c);
    }
}

// ---- input ----

void CkuvWindowSystemServer::sendMouseEvent(const CkuvPoint &pos, int state, int wheel)
{
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    sendMouseEventLocked(pos, state, wheel);
}

// The position is in frame coordinates. It is clamped to the frame and then mapped: on an 800x480
// frame rotated by 90, (900, -5) becomes (799, 0) and then logical (479, 799). The inner max keeps
// the upper bound at 0 when there is no display.
void CkuvWindowSystemServer::sendMouseEventLocked(const CkuvPoint &pos, int state, int wheel)
{
    if (kuv_screencursor)
        kuv_screencursor->show();
    const int cx = std::min(std::max(pos.x(), 0), std::max(m_width - 1, 0));
    const int cy = std::min(std::max(pos.y(), 0), std::max(m_height - 1, 0));
    const CkuvPoint p = fromDevice(CkuvPoint(cx, cy));
    if (kuv_last_x && kuv_last_y) {
        *kuv_last_x = p.x();
        *kuv_last_y = p.y();
    }
    m_mousePos = p;
    m_lastState = state;
    // A grab overrides the hit test, so a drag that leaves the window still reports to it.
    CkuvWindowStorage *target = m_grab ? m_grab : windowAt(p);
    CkuvMouseEventData record;
    record.set(target ? target->winId() : 0, p.x(), p.y(), state, wheel, m_timeBase.elapsed());
    if (kuv_screencursor && m_cursor) {
        const int hx = m_cursor->hotX(), hy = m_cursor->hotY();
        switch (m_rotation) {
        case 90: kuv_screencursor->move(cx, cy - hy); break;
        case 180: kuv_screencursor->move(cx - hx, cy - hy); break;
        case 270: kuv_screencursor->move(cx - hx, cy); break;
        default: kuv_screencursor->move(cx, cy); break;
        }
    }
    // Remembers whether the last event had a target, so that the default cursor is set once on
    // leaving the windows and not on each move over the background.
    if (target) {
        m_prevWin = true;
    } else if (m_prevWin) {
        if (m_grab)
            m_cursorAfterGrab = CkuvCursorWrapper::systemCursor(0);
        else
            setCursor(CkuvCursorWrapper::systemCursor(0));
        m_prevWin = false;
    }
    // One of the low three bits set over a window starts an implicit grab. It ends below, after
    // the record with all three bits clear has been sent, so the window that saw the press also
    // sees the release.
    if ((state & 7) && target)
        m_grab = target;
    // The server's own client receives each record. The target's client gets it only if it is a
    // different one, and the client of the previous event gets it too if it differs from both, so
    // it learns that the pointer has gone elsewhere.
    m_client->sendEvent(&record);
    CkuvPlatformWindowSystemClient *targetClient = target ? target->client() : nullptr;
    if (targetClient && targetClient != m_client)
        targetClient->sendEvent(&record);
    if (m_lastMouseClient && m_lastMouseClient != m_client && m_lastMouseClient != targetClient)
        m_lastMouseClient->sendEvent(&record);
    m_lastMouseClient = targetClient ? targetClient : m_client;
    if (!(state & 7) && m_grab)
        releaseMouse(m_grab);
}

// Copies the id of the focus window under the lock and sends afterwards, so no window pointer is
// used once the lock is released. Without a focus window the id is 0.
void CkuvWindowSystemServer::sendKeyEvent(int character, int keyCode, int modifiers, bool press, bool autoRepeat)
{
    int id = 0;
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        if (m_focus)
            id = m_focus->winId();
    }
    CkuvKeyEventData record;
    record.set(id, keyCode, character, modifiers, press, autoRepeat);
    m_client->sendEvent(&record);
}

void CkuvWindowSystemServer::processKeyEvent(int character, int keyCode, int modifiers, bool press, bool autoRepeat)
{
    sendKeyEvent(character, keyCode, modifiers, press, autoRepeat);
}

// ---- cursor ----

void CkuvWindowSystemServer::setCursor(CkuvCursorWrapper *cursor)
{
    if (cursor == m_cursor && cursor)
        return;
    m_cursor = cursor;
    CkuvCursorWrapper *shown = (!cursor || !m_cursorVisible) ? CkuvCursorWrapper::systemCursor(KuvBlankCursor) : cursor;
    if (!kuv_screencursor)
        return;
    kuv_screencursor->hide();
    // The signs of the hot spot follow the screen rotation: a hot spot of (3, 5) is passed as (3,
    // -5) at 90, (-3, -5) at 180 and (-3, 5) at 270.
    int hx = shown->hotX(), hy = shown->hotY();
    switch (m_rotation) {
    case 90: hy = -hy; break;
    case 180: hx = -hx; hy = -hy; break;
    case 270: hx = -hx; break;
    default: break;
    }
    kuv_screencursor->set(shown->image(), hx, hy);
    kuv_screencursor->show();
}

void CkuvWindowSystemServer::setCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    // The chosen cursor is saved, because the blank one replaces it in m_cursor. Clearing m_cursor
    // before the last call keeps setCursor from returning early, and the new flag then decides
    // what is shown.
    CkuvCursorWrapper *current = m_cursor;
    setCursor(CkuvCursorWrapper::systemCursor(KuvBlankCursor));
    m_cursorVisible = visible;
    m_cursor = nullptr;
    setCursor(current);
}

// Places the pointer in the middle of the frame, for 800x480 at (400, 240), with state 0. Going
// through sendMouseEvent also sets m_mousePos and the shared last position, so both are valid
// before real input arrives.
void CkuvWindowSystemServer::initializeCursor()
{
    m_cursor = nullptr;
    setCursor(CkuvCursorWrapper::systemCursor(0));
    sendMouseEvent(CkuvPoint(int(m_width * 0.5), int(m_height * 0.5)), 0, 0);
}

// ---- background and composition ----

namespace {
// The largest window rectangle last sent to the client.
CkuvRect maxwindow_rect;

// The frame rectangle that shows a logical one.
CkuvRect deviceRect(const CkuvWindowSystemServer &server, const CkuvRect &box)
{
    // Rotation can swap which corner is top-left, hence the min and max. On an 800x480 frame
    // rotated by 90, logical (0, 0) to (9, 19) maps to corners (0, 479) and (19, 470), which gives
    // x 0 to 19 and y 470 to 479.
    const CkuvPoint a = server.toDevice(box.topLeft()), b = server.toDevice(box.bottomRight());
    return CkuvRect::fromCoords(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                                std::max(a.y(), b.y()));
}
} // namespace

void CkuvWindowSystemServer::setMaxWindowRect(const CkuvRect &rect)
{
    const CkuvDisplay *display = kuv_global_display;
    const CkuvRect device = display ? display->mapToDevice(rect, CkuvSize(display->width(), display->height())) : rect;
    // The comparison is made after mapping to the device, so a repeated call with the same
    // effective rectangle sends nothing. sendMaxWindowRectEvents resends the stored one without
    // this test.
    if (device == maxwindow_rect)
        return;
    maxwindow_rect = device;
    m_client->sendMaxWindowRectEvent(device);
}

void CkuvWindowSystemServer::sendMaxWindowRectEvents()
{
    m_client->sendMaxWindowRectEvent(maxwindow_rect);
}

void CkuvWindowSystemServer::setBackground(const CkuvBrush &brush)
{
    m_bgBrush = brush;
    refreshBackground();
}

// Paints just the part of the screen that no window covers. The lock is held only while the window
// regions are subtracted and is released before painting.
void CkuvWindowSystemServer::refreshBackground()
{
    const CkuvSize s = logicalSize();
    CkuvRegion r(0, 0, s.width(), s.height());
    {
        CkuvMutexLocker<CkuvMutex> l(&m_mtx);
        for (CkuvWindowStorage *w : m_windows) {
            if (r.isEmpty())
                break;
            r -= w->requested;
        }
    }
    if (r.isEmpty())
        return;
    // The cursor steps aside on the frame, whose rectangle differs from the
    // logical one when the screen is rotated.
    const CkuvRect box = r.boundingRect();
    const CkuvRect deviceBox = deviceRect(*this, box);
    // saveUnder must follow the painting and is called only if restoreUnder reported true, so that
    // the cursor keeps the new background beneath it and not the old pixels.
    const bool restored = kuv_sw_cursor && kuv_screencursor && kuv_screencursor->restoreUnder(deviceBox);
    paintBackground(r);
    if (restored)
        kuv_screencursor->saveUnder();
    if (kuv_global_display)
        kuv_global_display->setDirty(deviceBox);
}

void CkuvWindowSystemServer::paintBackground(const CkuvRegion &region)
{
    if (!m_bgBrush.isValid() || region.isEmpty() || !kuv_global_display)
        return;
    if (m_bgBrush.brushType() == KUV::SolidBrush) {
        // The alpha byte is forced to 255, so a translucent background colour still gives opaque
        // frame pixels.
        fillDevice(region, m_bgBrush.color().rgba() | 0xFF000000u);
        return;
    }
    // Another brush is painted over the bounding rectangle in logical
    // coordinates, then copied to the frame for the region.
    const CkuvSize s = logicalSize();
    const CkuvRect box = region.boundingRect() & CkuvRect(0, 0, s.width(), s.height());
    if (box.isEmpty())
        return;
    CkuvImage image(box.width(), box.height(), KUV::FormatArgb32);
    if (!image.isValid())
        return;
    {
        CkuvPainter painter(&image);
        // Shifts the painter so that logical coordinates can be used although the image covers
        // only the box; the box's corner lands on image pixel (0, 0).
        painter.translate(-box.left(), -box.top());
        painter.setPen(CkuvPen(KUV::NoLine));
        painter.setBrush(m_bgBrush);
        painter.drawRect(CkuvRectF(box));
    }
    // cairo may still hold drawing back; the flush brings it into the pixel memory that
    // copyToDevice reads directly.
    cairo_surface_flush(image.surface());
    CkuvPlatformScreen::grab(false);
    copyToDevice(image, box.topLeft(), region);
    CkuvPlatformScreen::ungrab();
}

// Clips in logical coordinates first, so the mapped rectangles stay inside the frame and the raw
// writes need no further bounds check. It takes the screen grab itself, unlike copyToDevice.
void CkuvWindowSystemServer::fillDevice(const CkuvRegion &logical, kuint32 pixel)
{
    if (!m_frame)
        return;
    const CkuvSize s = logicalSize();
    const CkuvRegion clipped = logical & CkuvRect(0, 0, s.width(), s.height());
    CkuvPlatformScreen::grab(false);
    for (const CkuvRect &r : clipped.rects()) {
        const CkuvPoint a = toDevice(r.topLeft()), b = toDevice(r.bottomRight());
        const int x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
        const int y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
        // The first line pixel by pixel, the others copied from it: a copy
        // moves whole vectors, a fill of a 32-bit value here does not.
        kuint32 *first = reinterpret_cast<kuint32 *>(m_frame + size_t(y0) * size_t(m_stride)) + x0;
        const size_t bytes = size_t(x1 - x0 + 1) * sizeof(kuint32);
        std::fill(first, first + (x1 - x0 + 1), pixel);
        for (int y = y0 + 1; y <= y1; ++y)
            std::memcpy(m_frame + size_t(y) * size_t(m_stride) + size_t(x0) * sizeof(kuint32), first, bytes);
    }
    CkuvPlatformScreen::ungrab();
}

// Copies `src`, whose top-left pixel sits at logical `origin`, to the frame
// for the logical region.
void CkuvWindowSystemServer::copyToDevice(const CkuvImage &src, const CkuvPoint &origin, const CkuvRegion &logical)
{
    if (!m_frame || !src.isValid())
        return;
    const CkuvSize s = logicalSize();
    // The third intersection limits the region to what the source image covers, so the offsets
    // from origin below cannot fall outside its pixels.
    const CkuvRegion clipped =
        logical & CkuvRect(0, 0, s.width(), s.height()) & CkuvRect(origin, src.size());
    const unsigned char *base = src.dataPtr();
    const int sstride = src.stride();
    for (const CkuvRect &r : clipped.rects()) {
        // Without rotation a logical row is also a frame row and can be copied whole. With
        // rotation, neighbouring pixels of a row may end up in different frame lines, so each one
        // is mapped separately.
        if (m_rotation == 0) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(m_frame + size_t(y) * size_t(m_stride) + size_t(r.left()) * 4,
                            base + size_t(y - origin.y()) * size_t(sstride) + size_t(r.left() - origin.x()) * 4,
                            size_t(r.width()) * 4);
            continue;
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const kuint32 *line = reinterpret_cast<const kuint32 *>(base + size_t(y - origin.y()) * size_t(sstride));
            for (int x = r.left(); x <= r.right(); ++x) {
                const CkuvPoint dpt = toDevice(CkuvPoint(x, y));
                reinterpret_cast<kuint32 *>(m_frame + size_t(dpt.y()) * size_t(m_stride))[dpt.x()] = line[x - origin.x()];
            }
        }
    }
}

// Copies the window's pixels straight to the frame, without blending. compose uses it for opaque
// windows outside the blend region; a window with no valid image leaves its area untouched.
void CkuvWindowSystemServer::blitWindow(CkuvWindowStorage *w, const CkuvRegion &region)
{
    CkuvImage *img = w->backingStore->image();
    if (!img || !img->isValid() || !m_frame)
        return;
    const CkuvRegion area = w->requested & region;
    if (area.isEmpty())
        return;
    cairo_surface_flush(img->surface());
    CkuvPlatformScreen::grab(false);
    copyToDevice(*img, w->requested.boundingRect().topLeft(), area);
    CkuvPlatformScreen::ungrab();
}

// Draws the window's part of the blend region into the intermediate image,
// whose top-left pixel lies at box.topLeft(); without a window the
// background fills the part.
void CkuvWindowSystemServer::drawIntoBlend(CkuvImage *image, const CkuvRect &box, const CkuvRegion &part,
                                           CkuvWindowStorage *w)
{
    CkuvImage *img = w ? w->backingStore->image() : nullptr;
    if (part.isEmpty() || (w && (!img || !img->isValid())))
        return;
    // The context is clipped to the rectangles of the part, shifted by the box's corner, so the
    // paint calls below touch nothing else in the image. A logical x of 120 with box.left() at 100
    // becomes 20.
    cairo_t *cr = cairo_create(image->surface());
    for (const CkuvRect &r : part.rects())
        cairo_rectangle(cr, r.left() - box.left(), r.top() - box.top(), r.width(), r.height());
    cairo_clip(cr);
    if (!w) {
        const CkuvRgba bg = m_bgBrush.color();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, bg.red() / 255.0, bg.green() / 255.0, bg.blue() / 255.0);
        cairo_paint(cr);
    } else {
        const CkuvPoint o = w->requested.boundingRect().topLeft();
        CkuvPlatformScreen::grab(false);
        cairo_surface_flush(img->surface());
        cairo_set_source_surface(cr, img->surface(), o.x() - box.left(), o.y() - box.top());
        if (w->isOpaque()) {
            // SOURCE replaces what is in the image, whatever alpha the window's pixels carry. The
            // other branch mixes them in: an opacity of 128 gives a weight of about 0.5.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
        } else {
            // The window's opacity weights its pixels over what lies beneath.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_paint_with_alpha(cr, w->opacity / 255.0);
        }
        CkuvPlatformScreen::ungrab();
    }
    cairo_destroy(cr);
}

// Walks down from the top window and draws on the way back, so lower layers are finished before
// upper ones. region is what is still visible at this depth. blend collects the parts under
// translucent windows, which are built in *image and copied to the frame by exposeRegion_helper.
// With a translucent window over an opaque one, both go into the image, the opaque one first.
void CkuvWindowSystemServer::compose(int index, const CkuvRegion &region, CkuvRegion &blend, CkuvImage **image,
                                     int changingIndex)
{
    while (index < int(m_windows.size()) && m_windows[size_t(index)]->requested.isEmpty())
        ++index;
    if (index >= int(m_windows.size()) || region.isEmpty()) {
        // Below the last window: the background, straight or in the image.
        paintBackground(region - blend);
        // By now the walk down is over and blend no longer changes, so its bounding rectangle fits
        // the image for every drawIntoBlend call on the way back. Allocating earlier would give a
        // box that a later window could still enlarge or shrink.
        if (!blend.isEmpty() && image && !*image) {
            const CkuvRect box = blend.boundingRect();
            *image = new CkuvImage(box.width(), box.height(), KUV::FormatArgb32);
        }
        if (image && *image && (*image)->isValid())
            drawIntoBlend(*image, blend.boundingRect(), blend & region, nullptr);
        return;
    }
    CkuvWindowStorage *w = m_windows[size_t(index)];
    if (w->isOpaque()) {
        // An opaque window above the one that changed looks the same as before, so its area needs
        // no blending and it is not copied again below.
        if (index < changingIndex)
            blend -= w->requested;
        // Whatever lies beneath an opaque window is hidden, so its area is removed for all deeper
        // levels. A translucent window passes the region on unchanged, because the layers below it
        // show through.
        compose(index + 1, region - w->requested, blend, image, changingIndex);
        // The blend part is left out here, since it goes to the frame from the finished image.
        // Copying the window there directly would briefly show it without the translucent layers
        // above.
        if (index >= changingIndex)
            blitWindow(w, (region & w->requested) - blend);
    } else {
        blend += region & w->requested;
        compose(index + 1, region, blend, image, changingIndex);
    }
    if (image && *image && (*image)->isValid())
        drawIntoBlend(*image, blend.boundingRect(), blend & region & w->requested, w);
}

// Paints a logical region to the frame at once. changingIndex is the list position of the window
// whose content changed; opaque windows above it are left as they are.
void CkuvWindowSystemServer::exposeRegion_helper(const CkuvRegion &requested, int changingIndex)
{
    const CkuvSize s = logicalSize();
    const CkuvRegion region = requested & CkuvRect(0, 0, s.width(), s.height());
    if (region.isEmpty())
        return;
    // Held through the whole composition, so stacking and regions stay fixed while compose
    // recurses with list indices. Nothing called from here may emit windowEvent.
    CkuvMutexLocker<CkuvMutex> l(&m_mtx);
    const CkuvRect box = region.boundingRect();
    const CkuvRect deviceBox = deviceRect(*this, box);
    const bool restored = kuv_sw_cursor && kuv_screencursor && kuv_screencursor->restoreUnder(deviceBox);
    CkuvRegion blend;
    CkuvImage *image = nullptr;
    compose(0, region, blend, &image, changingIndex);
    if (image && image->isValid()) {
        cairo_surface_flush(image->surface());
        CkuvPlatformScreen::grab(false);
        // The image's first pixel belongs to the corner of blend's bounding rectangle, the same
        // box that compose used when drawing. Copying only blend leaves the directly painted parts
        // alone.
        copyToDevice(*image, blend.boundingRect().topLeft(), blend);
        CkuvPlatformScreen::ungrab();
    }
    delete image;
    if (restored)
        kuv_screencursor->saveUnder();
    // The display is told in frame coordinates which rectangle changed, after the cursor is back
    // in place, so the reported area includes it.
    if (kuv_global_display)
        kuv_global_display->setDirty(deviceBox);
}

} // namespace Zarvik
