#pragma once
// The in-process window-system server: windows in stacking order, their
// composition onto the frame, pointer position, grab, focus and cursor, and
// raw input turned into event records for the client.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvregion.h"
#include "kernel/time/kuvtime.h"
#include "kernel/thread/kuvmutex.h"

#include <map>
#include <string>
#include <vector>

namespace Zarvik {

class CkuvCursorWrapper;
class CkuvEventData;
class CkuvWindowCommand;
class CkuvWindowStorage;
class CkuvRegionMoveCommand;
class CkuvRegionDestroyCommand;
class CkuvRequestFocusCommand;
class CkuvChangeAltitudeCommand;
class CkuvSetOpacityCommand;
class CkuvRegionNameCommand;
class CkuvIdentifyCommand;

enum WindowEvent {
    WindowCreate = 1,
    WindowDestroy = 2,
    WindowHide = 4,
    WindowShow = 8,
    WindowRaise = 16,
    WindowGeometry = 64,
    WindowActive = 128,
    WindowName = 256
};

class KUV_EXPORT CkuvPlatformWindowSystemClient : public CkuvObject {
public:
    explicit CkuvPlatformWindowSystemClient(int number = 0);
    ~CkuvPlatformWindowSystemClient() override;

    int clientId() const { return m_number; }
    const std::string &identity() const { return m_identity; }
    void setIdentity(const std::string &text) { m_identity = text; }
    void sendEvent(const CkuvEventData *record);
    void sendMaxWindowRectEvent(const CkuvRect &rect);
    CkuvWindowCommand *readMore();

    std::map<int, CkuvCursorWrapper *> cursors;

private:
    int m_number;
    std::string m_identity;
};

class KUV_EXPORT CkuvPlatformWindowSystemServer : public CkuvObject {
public:
    CkuvPlatformWindowSystemServer();
    ~CkuvPlatformWindowSystemServer() override;
    virtual void sendKeyEvent(int, int, int, bool, bool) {}
    virtual void processKeyEvent(int, int, int, bool, bool) {}
    virtual void setMaxWindowRect(const CkuvRect &) {}
    virtual void sendMouseEvent(const CkuvPoint &, int, int) {}
    virtual void setBackground(const CkuvBrush &) {}
    virtual void processEventQueue() {}
    virtual void initServer(int) {}
};

struct CkuvWindowListEntry {
    int winId;
    int clientId;
    std::string name;
};

class KUV_EXPORT CkuvWindowSystemServer : public CkuvPlatformWindowSystemServer {
public:
    static void startup(int flags);
    static void closedown();
    ~CkuvWindowSystemServer() override;

    // Direct calls of the screen client (GUI thread).
    void request_region(int id, int shmId, bool opaque, const CkuvRegion &region);
    void repaint_region(int id, bool opaque, const CkuvRegion &region);
    void repaint_region(int id, const CkuvRegion &region);
    void move_region(const CkuvRegionMoveCommand *cmd);
    void destroy_region(const CkuvRegionDestroyCommand *cmd);
    void request_focus(const CkuvRequestFocusCommand *cmd);
    void set_altitude(const CkuvChangeAltitudeCommand *cmd);
    void set_opacity(const CkuvSetOpacityCommand *cmd);
    void name_region(const CkuvRegionNameCommand *cmd);
    void set_identity(const CkuvIdentifyCommand *cmd);

    // Input (any thread).
    void sendMouseEvent(const CkuvPoint &pos, int state, int wheel) override;
    void sendKeyEvent(int character, int keyCode, int modifiers, bool press, bool autoRepeat) override;
    void processKeyEvent(int character, int keyCode, int modifiers, bool press, bool autoRepeat) override;

    void processEventQueue() override;
    void setMaxWindowRect(const CkuvRect &rect) override;
    void sendMaxWindowRectEvents();
    void setBackground(const CkuvBrush &brush) override;
    void refreshBackground();
    void paintBackground(const CkuvRegion &region);

    CkuvWindowStorage *windowAt(const CkuvPoint &pos) const;
    std::vector<CkuvWindowListEntry> windowList() const;
    const std::vector<CkuvWindowStorage *> &windows() const { return m_windows; }
    CkuvWindowStorage *findWindow(int id, CkuvPlatformWindowSystemClient *client = nullptr);
    CkuvWindowStorage *newWindow(int id, CkuvPlatformWindowSystemClient *client);
    CkuvWindowStorage *focusWindow() const;
    // The last pointer position written by the input thread (the shared
    // words CkuvCursor::pos reports), read under the server's lock.
    CkuvPoint lastPointerPosition() const;
    CkuvWindowStorage *grabWindow() const;
    CkuvPlatformWindowSystemClient *client() const { return m_client; }

    void setCursor(CkuvCursorWrapper *cursor);
    CkuvCursorWrapper *currentCursor() const;
    void setCursorVisible(bool visible);
    void showCursor() { setCursorVisible(true); }
    void hideCursor() { setCursorVisible(false); }
    void initializeCursor();
    void releaseMouse(CkuvWindowStorage *window);
    void setFocus(CkuvWindowStorage *window, bool gain);
    void handleWindowClose(CkuvWindowStorage *window);
    void raiseWindow(CkuvWindowStorage *window);
    void lowerWindow(CkuvWindowStorage *window);
    void moveWindowRegion(CkuvWindowStorage *window, int dx, int dy);
    void setWindowRegion(CkuvWindowStorage *window, const CkuvRegion &region, bool sync);
    void exposeRegion(const CkuvRegion &region, int index, CkuvObject *widget, bool sync);
    void exposeRegion_helper(const CkuvRegion &region, int changingIndex);

    // Copies the window's store to the frame for `region` (logical).
    void blitWindow(CkuvWindowStorage *window, const CkuvRegion &region);

    // Takes the display's device size as the screen size; closeScreen()
    // shuts the display down (the terminal gets its text mode back).
    void openScreen();
    void closeScreen();
    // Composes `region` from the window at `index` down: opaque windows at
    // or below `changingIndex` go to the frame, the parts under translucent
    // windows (gathered in `blend`) into *image, made at the size of the
    // blend region's bounding rectangle once the walk reaches the bottom.
    void compose(int index, const CkuvRegion &region, CkuvRegion &blend, CkuvImage **image, int changingIndex);
    // The composition works on what changed only: these do nothing.
    void composeRegion() {}
    void refresh() {}
    void refresh(const CkuvRegion &) {}
    // Painting is never switched off here: the screen always shows the
    // windows.
    void enablePainting(bool) {}

    int rotation() const { return m_rotation; }
    // Logical screen size (width and height swap at 90 and 270 degrees).
    CkuvSize logicalSize() const;
    // Device pixel shown at logical point p, and the other way round.
    CkuvPoint toDevice(const CkuvPoint &p) const;
    CkuvPoint fromDevice(const CkuvPoint &p) const;
    static int rotationFromText(const char *text);

    CkuvPoint mousePos() const;

private:
    CkuvWindowSystemServer();
    void initServer(int flags) override;
    void doClient(CkuvPlatformWindowSystemClient *client);
    void execute(CkuvWindowCommand *command, CkuvPlatformWindowSystemClient *client);
    int indexOf(const CkuvWindowStorage *window) const;
    void setRegion(CkuvWindowStorage *window, int shmId, bool opaque, const CkuvRegion &region);
    void invokeRegionMove(const CkuvRegionMoveCommand *cmd);
    void invokeRegionDestroy(const CkuvRegionDestroyCommand *cmd);
    void invokeSetFocus(const CkuvRequestFocusCommand *cmd);
    void invokeSetAltitude(const CkuvChangeAltitudeCommand *cmd);
    void invokeSetOpacity(const CkuvSetOpacityCommand *cmd);
    void invokeDefineCursor(const CkuvWindowCommand *cmd, CkuvPlatformWindowSystemClient *client);
    void invokeSelectCursor(const CkuvWindowCommand *cmd, CkuvPlatformWindowSystemClient *client);
    void invokePositionCursor(const CkuvWindowCommand *cmd);
    void invokeGrabMouse(const CkuvWindowCommand *cmd);
    void invokeRegionName(const CkuvRegionNameCommand *cmd, CkuvPlatformWindowSystemClient *client);
    void emitWindowEvent(CkuvWindowStorage *window, int event);
    void fillDevice(const CkuvRegion &logical, kuint32 pixel);
    void copyToDevice(const CkuvImage &src, const CkuvPoint &origin, const CkuvRegion &logical);
    void drawIntoBlend(CkuvImage *image, const CkuvRect &box, const CkuvRegion &part, CkuvWindowStorage *window);

    std::vector<CkuvWindowStorage *> m_windows;
    CkuvWindowStorage *m_focus;
    CkuvWindowStorage *m_grab;
    int m_rotation;
    int m_width;
    int m_height;
    CkuvTime m_timeBase;
    bool m_cursorVisible;
    CkuvCursorWrapper *m_cursor;
    CkuvCursorWrapper *m_cursorAfterGrab;
    CkuvPlatformWindowSystemClient *m_client;
    CkuvPlatformWindowSystemClient *m_lastMouseClient;
    int m_lastState;
    CkuvPoint m_mousePos;
    bool m_prevWin;
    CkuvBrush m_bgBrush;
    unsigned char *m_frame;
    int m_stride;
    int m_nextId;
    // Guards the stacking list, focus, grab, cursor and pointer state that
    // the input thread reads and writes; not recursive. Never held while a
    // signal is emitted or an event is sent. Lock order: this, then the
    // screen's client queue.
    mutable CkuvMutex m_mtx;

    // The same as the public functions, with m_mtx held by the caller; true
    // when a WindowActive for *announce is due, which the caller emits after
    // unlocking.
    bool setFocusLocked(CkuvWindowStorage *window, bool gain, CkuvWindowStorage **announce);
    bool handleWindowCloseLocked(CkuvWindowStorage *window, CkuvWindowStorage **announce);
    void sendMouseEventLocked(const CkuvPoint &pos, int state, int wheel);
};

extern KUV_EXPORT CkuvWindowSystemServer *kuvServer;

} // namespace Zarvik
