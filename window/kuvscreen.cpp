// Threads: the screen belongs to the GUI thread, except the client queue,
// which the input thread fills through the server (kuv_client_enqueue);
// clientQueueLock guards that queue only.

#include "window/kuvscreen.h"

#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwritereadlock.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvdisplay.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"
#include "window/widgets/core/kuvwidget.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace Zarvik {

CkuvScreen *kuv_screen = nullptr;
// The handle last sent by selectCursor, which skips repeats; -1 until a cursor has been selected.
int kuv_last_cursor = -1;
// This and kuv_last_y point into the screen's shared memory, so they are null again once the
// destructor has run.
int *kuv_last_x = nullptr;
int *kuv_last_y = nullptr;
CkuvRect kuv_maxWindowRect;
// Set once fillQueue has applied the server's first maximum window rectangle itself; later ones go
// to the event queue instead.
bool servermaxrect = false;
CkuvWriteReadLock *CkuvPlatformScreen::lock = nullptr;

namespace {
// Owns its commands until they are dequeued. It has no lock, so only the GUI thread may touch it.
std::deque<CkuvWindowCommand *> outgoing;
std::deque<CkuvEventData *> incomming;
// Guards "incomming"; always taken inside the server mutex, never around it.
CkuvMutex clientQueueLock;

// Makes an empty record of the same type and copies into it, so callers can pass records that live
// on their stack. The result is null when the factory makes nothing for the type, and both enqueue
// functions then drop the record.
template <class Record, class Factory>
Record *queuedCopy(const Record *r, Factory make)
{
    Record *copy = make(r->type);
    if (copy)
        copy->copyFrom(r);
    return copy;
}
} // namespace

void kuv_server_enqueue(const CkuvWindowCommand *command)
{
    if (CkuvWindowCommand *c = queuedCopy(command, CkuvWindowCommand::factory))
        outgoing.push_back(c);
}

void kuv_client_enqueue(const CkuvEventData *record)
{
    CkuvEventData *c = queuedCopy(record, CkuvEventData::factory);
    if (!c)
        return;
    // Taken only after the copy is made, so the input thread holds the queue for no longer than
    // the append.
    CkuvMutexLocker<CkuvMutex> l(&clientQueueLock);
    incomming.push_back(c);
}

// Passes ownership of the oldest command to the caller; null when none waits.
CkuvWindowCommand *kuv_server_dequeue()
{
    if (outgoing.empty())
        return nullptr;
    CkuvWindowCommand *c = outgoing.front();
    outgoing.pop_front();
    return c;
}

int kuv_server_queue_size()
{
    return int(outgoing.size());
}

std::deque<CkuvWindowCommand *> &kuv_get_server_queue() { return outgoing; }

// ---- platform screen ----

CkuvPlatformScreen::CkuvPlatformScreen() = default;
CkuvPlatformScreen::~CkuvPlatformScreen() = default;
std::vector<CkuvWindowListEntry> CkuvPlatformScreen::windowList() { return {}; }

void CkuvPlatformScreen::initLock()
{
    if (!lock)
        lock = new CkuvWriteReadLock;
}

// Does nothing before initLock or after the screen's destructor has deleted the lock; ungrab has
// the same guard, so a pair stays balanced as long as the lock is not made or deleted in between.
void CkuvPlatformScreen::grab(bool write)
{
    if (!lock)
        return;
    if (write)
        lock->lockForWrite();
    else
        lock->lockForRead();
}

void CkuvPlatformScreen::ungrab()
{
    if (lock)
        lock->unlock();
}

// ---- screen ----

class CkuvScreenPrivate {
public:
    char *sharedMemory = nullptr;
    // Starts as a base amount, grows by what the display needs before the allocation, then shrinks
    // as the constructor hands out pieces from the end. What remains is the part reported by
    // sharedRamSize().
    int sharedSize = 102400;
    // The newest mouse record, held back so that following ones for the same window and state can
    // replace it.
    CkuvEventData *pendingMouse = nullptr;
    // Counts the mouse records seen in the current run of equal window and state; 1 means that the
    // held one is the first of its run.
    int repeatCount = 0;
    std::deque<CkuvEventData *> eventQueue;
    std::deque<int> idPool;

    void fillQueue();
    CkuvEventData *dequeue();
    bool queueNotEmpty() const { return pendingMouse || !eventQueue.empty(); }
    // Looks at the sorted queue only; a held mouse record does not show here, though queueNotEmpty
    // counts it.
    CkuvEventData *peek() const { return eventQueue.empty() ? nullptr : eventQueue.front(); }
    void create() const
    {
        CkuvCreateCommand c;
        kuv_server_enqueue(&c);
    }
    void sendCommand(const CkuvWindowCommand *command) const { kuv_server_enqueue(command); }
    // The oldest record of the server, not sorted into the queue.
    CkuvEventData *readMore() const;
    void flush() const {}
    // Runs the server until it has handed out a window id.
    void waitForCreation();
    // For a client whose server is elsewhere: one look, then the end.
    [[noreturn]] void waitForConnection();
};

CkuvEventData *CkuvScreenPrivate::readMore() const
{
    CkuvMutexLocker<CkuvMutex> l(&clientQueueLock);
    if (incomming.empty())
        return nullptr;
    CkuvEventData *r = incomming.front();
    incomming.pop_front();
    return r;
}

void CkuvScreenPrivate::waitForCreation()
{
    // Each pass lets the server work and sorts whatever it sent. There is no sleep and no limit on
    // passes: the loop ends with the first id or when the server is gone.
    while (idPool.empty() && kuvServer)
        fillQueue();
}

void CkuvScreenPrivate::waitForConnection()
{
    fillQueue();
    std::exit(1);
}

// Lets the server work, then sorts its records: ids go to the pool, mouse records are compressed,
// the rest is queued. Every record taken is either kept in one of these places or deleted here.
void CkuvScreenPrivate::fillQueue()
{
    if (!kuvServer)
        return;
    kuvServer->processEventQueue();
    for (;;) {
        CkuvEventData *r;
        {
            // Held for one removal at a time, so the input thread can append between records and
            // no widget is shown under the lock, as setMaxWindowRect may do below.
            CkuvMutexLocker<CkuvMutex> l(&clientQueueLock);
            if (incomming.empty())
                break;
            r = incomming.front();
            incomming.pop_front();
        }
        switch (r->type) {
        case CkuvEventData::Creation:
            idPool.push_back(r->windowId());
            delete r;
            break;
        case CkuvEventData::Mouse: {
            if (!kuv_global_display) {
                delete r;
                break;
            }
            CkuvMouseEventData *m = static_cast<CkuvMouseEventData *>(r);
            // Compression keeps the first and last record of a run. For M1 to M4 with equal window
            // and state, M2 pushes M1 to the queue, M3 deletes M2 and M4 deletes M3, leaving M4
            // held. A record with another window or state then queues M4 and starts a new run, so
            // no change of state is lost.
            if (pendingMouse) {
                const CkuvMouseEventData *p = static_cast<CkuvMouseEventData *>(pendingMouse);
                if (p->windowId() != m->windowId() || p->state() != m->state()) {
                    eventQueue.push_back(pendingMouse);
                    repeatCount = 0;
                } else if (repeatCount == 1) {
                    eventQueue.push_back(pendingMouse);
                } else {
                    delete pendingMouse;
                }
            }
            const CkuvSize dev(kuv_global_display->deviceWidth(), kuv_global_display->deviceHeight());
            // Turns device coordinates into the display's own and writes them back in place, so
            // readers of the queue get mapped positions.
            const CkuvPoint p = kuv_global_display->mapFromDevice(CkuvPoint(m->x(), m->y()), dev);
            m->setWord(1, p.x());
            m->setWord(2, p.y());
            pendingMouse = m;
            ++repeatCount;
            break;
        }
        case CkuvEventData::MaxWindowRect:
            if (!servermaxrect && kuv_global_display) {
                servermaxrect = true;
                setMaxWindowRect(static_cast<CkuvMaxWindowRectEventData *>(r)->rect());
                delete r;
                break;
            }
            eventQueue.push_back(r);
            break;
        default:
            eventQueue.push_back(r);
            break;
        }
    }
}

CkuvEventData *CkuvScreenPrivate::dequeue()
{
    if (!eventQueue.empty()) {
        CkuvEventData *r = eventQueue.front();
        eventQueue.pop_front();
        return r;
    }
    // The held mouse record is handed out only when the queue is empty. Taking it ends the run, so
    // the next mouse record counts as a first one. The caller owns the result, which is null when
    // nothing waits.
    CkuvEventData *r = pendingMouse;
    pendingMouse = nullptr;
    repeatCount = 0;
    return r;
}

void setMaxWindowRect(const CkuvRect &rect)
{
    // Without a display there is nothing to map with, so the rectangle is stored as given;
    // otherwise it is taken as device coordinates.
    if (!kuv_global_display) {
        kuv_maxWindowRect = rect;
        return;
    }
    const CkuvSize s(kuv_global_display->deviceWidth(), kuv_global_display->deviceHeight());
    kuv_maxWindowRect = kuv_global_display->mapFromDevice(rect, kuv_global_display->mapToDevice(s));
    // A copy: showing a window may make or delete widgets.
    const std::vector<CkuvWidget *> tops = CkuvApplication::topLevelWidgets();
    for (CkuvWidget *w : tops)
        if (w->isVisible() && w->isMaximized()) {
            // Going through the normal state first makes a maximized window take up the new
            // rectangle.
            w->showNormal();
            w->showMaximized();
        }
}

CkuvScreen::CkuvScreen() : d(new CkuvScreenPrivate)
{
    initLock();
    CkuvDisplay *display = kuv_get_display("/dev/fb0");
    if (display->frameMemory() && display->mapSize() > 0) {
        // Clear from the visible frame to the end of the mapping.
        std::memset(display->frameMemory(), 0, size_t(display->mapSize() - display->dataOffset()));
    }
    d->sharedSize += display->memoryNeeded("/dev/fb0");
    d->sharedMemory = static_cast<char *>(std::calloc(size_t(d->sharedSize), 1));
    KUV_ASSERT(d->sharedMemory);
    const int fullSize = d->sharedSize;
    CkuvIdentifyCommand identify;
    identify.set("KUV");
    kuv_server_enqueue(&identify);
    setMaxWindowRect(CkuvRect::fromCoords(0, 0, display->width() - 1, display->height() - 1));
    // Pieces are cut from the end downwards: display, cursor, last x, last y. With 120000 bytes,
    // 8000 for the display and 4000 for the cursor, the cursor starts at 108000, x lies at 107996
    // and y at 107992, which is also the size left over. The order matters, since each step starts
    // where the one before it stopped.
    d->sharedSize -= display->sharedRamSize(d->sharedMemory + fullSize);
    display->init();
    char *cursorEnd = d->sharedMemory + d->sharedSize;
    const int cursorBytes = display->initCursor(cursorEnd, true);
    d->sharedSize -= cursorBytes + 8;
    kuv_last_x = reinterpret_cast<int *>(cursorEnd - cursorBytes - 4);
    kuv_last_y = reinterpret_cast<int *>(cursorEnd - cursorBytes - 8);
    kuv_screen = this;
    // Started last, when the display, the cursor memory and kuv_screen are already set.
    CkuvWindowSystemServer::startup(0);
}

CkuvScreen::~CkuvScreen()
{
    std::printf("destructor ScreenData ....\n");
    std::fflush(stdout);
    // The server is closed before the display and cursor are deleted, and the shared memory is
    // freed only after both, because they were given parts of it. The statics are reset at the end
    // so that a later screen starts afresh.
    CkuvWindowSystemServer::closedown();
    if (kuv_global_display) {
        kuv_global_display->disconnect();
        delete kuv_global_display;
        kuv_global_display = nullptr;
    }
    delete kuv_screencursor;
    kuv_screencursor = nullptr;
    kuv_last_x = kuv_last_y = nullptr;
    for (CkuvEventData *r : d->eventQueue)
        delete r;
    delete d->pendingMouse;
    {
        CkuvMutexLocker<CkuvMutex> l(&clientQueueLock);
        for (CkuvEventData *r : incomming)
            delete r;
        incomming.clear();
    }
    for (CkuvWindowCommand *c : outgoing)
        delete c;
    outgoing.clear();
    std::free(d->sharedMemory);
    delete d;
    delete lock;
    lock = nullptr;
    kuv_last_cursor = -1;
    servermaxrect = false;
    if (kuv_screen == this)
        kuv_screen = nullptr;
}

// Not a mere query: it runs the server and sorts its records, as getEvent does.
bool CkuvScreen::eventPending()
{
    d->fillQueue();
    return d->queueNotEmpty();
}

CkuvEventData *CkuvScreen::getEvent()
{
    d->fillQueue();
    return d->dequeue();
}

int CkuvScreen::width() const { return kuv_global_display ? kuv_global_display->width() : 0; }
int CkuvScreen::height() const { return kuv_global_display ? kuv_global_display->height() : 0; }
int CkuvScreen::depth() const { return kuv_global_display ? kuv_global_display->depth() : 0; }
int CkuvScreen::pixmapDepth() const { return kuv_global_display ? kuv_global_display->pixmapDepth() : 0; }
bool CkuvScreen::supportDepth(int depth) const
{
    return kuv_global_display && kuv_global_display->supportsDepth(depth);
}

unsigned char *CkuvScreen::frameBuffer() const
{
    return kuv_global_display ? kuv_global_display->frameMemory() : nullptr;
}
void *CkuvScreen::sharedRam() const { return d->sharedMemory; }
int CkuvScreen::sharedRamSize() const { return d->sharedSize; }

// Calls the server directly, like the region, focus, altitude and opacity functions below, and
// does nothing without one. Such a call overtakes commands still waiting in the outgoing queue,
// which the cursor and mouse grab functions use.
void CkuvScreen::setIdentity(const std::string &text)
{
    if (!kuvServer)
        return;
    CkuvIdentifyCommand c;
    c.set(text);
    kuvServer->set_identity(&c);
}

void CkuvScreen::nameRegion(int id, const std::string &name, const std::string &caption, CkuvObject *widget)
{
    if (!kuvServer)
        return;
    CkuvRegionNameCommand c;
    c.set(id, name, caption);
    c.widget = widget;
    kuvServer->name_region(&c);
}

void CkuvScreen::requestRegion(int id, int shmId, bool opaque, const CkuvRegion &region)
{
    if (kuvServer)
        kuvServer->request_region(id, shmId, opaque, region);
}

void CkuvScreen::repaintRegion(int id, bool opaque, const CkuvRegion &region)
{
    if (kuvServer)
        kuvServer->repaint_region(id, opaque, region);
}

void CkuvScreen::repaintRegion(int id, const CkuvRegion &region)
{
    if (kuvServer)
        kuvServer->repaint_region(id, region);
}

void CkuvScreen::moveRegion(int id, int dx, int dy)
{
    if (!kuvServer)
        return;
    CkuvRegionMoveCommand c;
    c.set(id, dx, dy);
    kuvServer->move_region(&c);
}

void CkuvScreen::destroyRegion(int id)
{
    if (!kuvServer)
        return;
    CkuvRegionDestroyCommand c;
    c.set(id);
    kuvServer->destroy_region(&c);
}

void CkuvScreen::requestFocus(int id, bool gain)
{
    if (!kuvServer)
        return;
    CkuvRequestFocusCommand c;
    c.set(id, gain ? 1 : 0);
    kuvServer->request_focus(&c);
}

void CkuvScreen::setAltitude(int id, int altitude, bool fixed)
{
    if (!kuvServer)
        return;
    CkuvChangeAltitudeCommand c;
    c.set(id, altitude, fixed);
    kuvServer->set_altitude(&c);
}

void CkuvScreen::setOpacity(int id, kuint8 opacity)
{
    if (!kuvServer)
        return;
    CkuvSetOpacityCommand c;
    c.set(id, opacity);
    kuvServer->set_opacity(&c);
}

int CkuvScreen::takeId()
{
    // Asks for a replacement for the id about to be taken. An empty pool adds 30 more requests, so
    // the first call makes 31 and takes one, and later calls find a reserve. Without a server the
    // result is 0.
    d->create();
    if (d->idPool.empty()) {
        for (int i = 0; i < 30; ++i)
            d->create();
        d->waitForCreation();
        if (d->idPool.empty())
            return 0;
    }
    const int id = d->idPool.front();
    d->idPool.pop_front();
    return id;
}

void CkuvScreen::defineCursor(int id, const CkuvImage &image, const CkuvImage &mask, int hotX, int hotY)
{
    if (image.format() != KUV::FormatA8 || mask.format() != KUV::FormatA8 || image.size() != mask.size()) {
        std::printf("cursor format pixel must be a 8-bit quantity holding an alpha value \n");
        std::fflush(stdout);
        return;
    }
    // The server takes 1-bit rows; an alpha of 128 or more sets the bit.
    const int w = image.width(), h = image.height(), row = (w + 7) / 8;
    // Holds two bitmaps, the image's rows and then the mask's. At 12 by 16 a row takes 2 bytes, so
    // the buffer has 64 and the mask starts at 32. Pixel x 10, y 1 of the image is bit 2 of byte
    // 3, the leftmost pixel of a byte being its lowest bit.
    std::vector<char> raw(size_t(2 * row * h), 0);
    for (int pass = 0; pass < 2; ++pass) {
        const CkuvImage &src = pass ? mask : image;
        for (int y = 0; y < h; ++y) {
            const unsigned char *line = src.scanLine(y);
            for (int x = 0; x < w; ++x)
                if (line[x] >= 128)
                    raw[size_t(pass * row * h + y * row + x / 8)] |= char(1 << (x % 8));
        }
    }
    CkuvDefineCursorCommand c;
    c.setWord(0, w);
    c.setWord(1, h);
    c.setWord(2, hotX);
    c.setWord(3, hotY);
    c.setWord(4, id);
    c.setData(raw.data(), int(raw.size()), false);
    kuv_server_enqueue(&c);
}

void CkuvScreen::setWindowCaption(CkuvWidget *widget, const std::string &caption)
{
    // Only a top-level widget that already has a window id is named; for others the call does
    // nothing.
    if (widget && widget->isWindow() && widget->winId() > 0)
        nameRegion(widget->winId(), widget->name(), caption, widget);
}

namespace {
// The id of the top-level window the widget belongs to; 0 for no widget, so selectCursor and
// grabMouse accept null.
int windowIdOf(CkuvWidget *widget)
{
    return widget ? widget->window()->winId() : 0;
}
} // namespace

void CkuvScreen::selectCursor(CkuvWidget *widget, int handle)
{
    if (handle == kuv_last_cursor)
        return;
    kuv_last_cursor = handle;
    CkuvSelectCursorCommand c;
    c.set(windowIdOf(widget), handle);
    kuv_server_enqueue(&c);
}

void CkuvScreen::setCursorPosition(int x, int y)
{
    CkuvPositionCursorCommand c;
    c.set(x, y);
    kuv_server_enqueue(&c);
}

void CkuvScreen::grabMouse(CkuvWidget *widget, bool grab)
{
    CkuvGrabMouseCommand c;
    c.set(windowIdOf(widget), grab);
    kuv_server_enqueue(&c);
}

} // namespace Zarvik
