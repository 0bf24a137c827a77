#pragma once
// Client side of the in-process window system: window ids, region requests,
// the command queue towards the server ("outgoing") and the event queue back
// ("incomming"), and the start-up of display and server.

#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvregion.h"

#include <deque>
#include <string>
#include <vector>

namespace Zarvik {

class CkuvObject;
class CkuvWriteReadLock;
class CkuvWindowCommand;
class CkuvEventData;
class CkuvScreenPrivate;
class CkuvWidget;
struct CkuvWindowListEntry;

class KUV_EXPORT CkuvPlatformScreen {
public:
    CkuvPlatformScreen();
    virtual ~CkuvPlatformScreen();
    KUV_DISABLE_COPY(CkuvPlatformScreen)

    virtual bool eventPending() { return false; }
    virtual CkuvEventData *getEvent() { return nullptr; }
    virtual int width() const { return 0; }
    virtual int height() const { return 0; }
    virtual int depth() const { return 0; }
    virtual int pixmapDepth() const { return 0; }
    virtual bool supportDepth(int) const { return false; }
    virtual std::vector<CkuvWindowListEntry> windowList();
    virtual int windowAt(const CkuvPoint &) { return 0; }
    virtual void setIdentity(const std::string &) {}
    virtual void nameRegion(int, const std::string &, const std::string &, CkuvObject *) {}
    virtual void requestRegion(int, int, bool, const CkuvRegion &) {}
    virtual void repaintRegion(int, bool, const CkuvRegion &) {}
    virtual void setGeometry(int, const CkuvRect &) {}
    virtual void createRegion(int, bool, const CkuvRect &, CkuvObject *) {}
    virtual void moveRegion(int, int, int) {}
    virtual void resizeRegion(int, const CkuvSize &) {}
    virtual void repaintRegion(int, const CkuvRegion &) {}
    virtual void destroyRegion(int) {}
    virtual void show(int) {}
    virtual void hide(int) {}
    virtual void requestFocus(int, bool) {}
    virtual void setWindowCaption(CkuvWidget *, const std::string &) {}
    virtual void setAltitude(int, int, bool) {}
    virtual void setOpacity(int, kuint8) {}
    virtual int takeId() { return 0; }
    virtual void defineCursor(int, const CkuvImage &, const CkuvImage &, int, int) {}
    virtual void selectCursor(CkuvWidget *, int) {}
    virtual void setCursorPosition(int, int) {}
    virtual void grabMouse(CkuvWidget *, bool) {}

    static CkuvWriteReadLock *lock;
    static void initLock();
    static void grab(bool write = false);
    static void ungrab();
};

class KUV_EXPORT CkuvScreen : public CkuvPlatformScreen {
public:
    CkuvScreen();
    ~CkuvScreen() override;

    bool eventPending() override;
    CkuvEventData *getEvent() override;
    int width() const override;
    int height() const override;
    int depth() const override;
    int pixmapDepth() const override;
    bool supportDepth(int d) const override;
    void setIdentity(const std::string &text) override;
    void nameRegion(int id, const std::string &name, const std::string &caption, CkuvObject *widget) override;
    void requestRegion(int id, int shmId, bool opaque, const CkuvRegion &region) override;
    void repaintRegion(int id, bool opaque, const CkuvRegion &region) override;
    void moveRegion(int id, int dx, int dy) override;
    void repaintRegion(int id, const CkuvRegion &region) override;
    void destroyRegion(int id) override;
    void requestFocus(int id, bool gain) override;
    // A window's title goes to the window system with its object name.
    void setWindowCaption(CkuvWidget *widget, const std::string &caption) override;
    void setAltitude(int id, int altitude, bool fixed) override;
    void setOpacity(int id, kuint8 opacity) override;
    int takeId() override;
    // Cursor images are 8-bit alpha (a value of 128 or more is set).
    void defineCursor(int id, const CkuvImage &image, const CkuvImage &mask, int hotX, int hotY) override;
    // Both go to the window of the widget.
    void selectCursor(CkuvWidget *widget, int handle) override;
    void setCursorPosition(int x, int y) override;
    void grabMouse(CkuvWidget *widget, bool grab) override;

    unsigned char *frameBuffer() const;
    void *sharedRam() const;
    int sharedRamSize() const;

private:
    CkuvScreenPrivate *d;
};

extern KUV_EXPORT CkuvScreen *kuv_screen;
extern KUV_EXPORT int kuv_last_cursor;
extern KUV_EXPORT int *kuv_last_x;
extern KUV_EXPORT int *kuv_last_y;
extern KUV_EXPORT CkuvRect kuv_maxWindowRect;
extern KUV_EXPORT bool servermaxrect;

KUV_EXPORT void kuv_server_enqueue(const CkuvWindowCommand *command);
KUV_EXPORT void kuv_client_enqueue(const CkuvEventData *record);
// Takes the oldest command out of "outgoing", or null.
KUV_EXPORT CkuvWindowCommand *kuv_server_dequeue();
KUV_EXPORT int kuv_server_queue_size();
// The "outgoing" queue itself, oldest command first.
KUV_EXPORT std::deque<CkuvWindowCommand *> &kuv_get_server_queue();
// Takes the largest window rectangle (device coordinates); visible
// maximised windows are maximised again into it.
KUV_EXPORT void setMaxWindowRect(const CkuvRect &rect);

} // namespace Zarvik
