// Threads: a store belongs to the GUI thread; the heap-block table is shared
// by every store of the process and guarded by heapMutex.

#include "window/kuvbackingstore.h"

#include "kernel/thread/kuvmutex.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowprotocol.h"
#include "window/kuvwindowsystemserver.h"
#include "window/platform/kuvsharedsegment_p.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace Zarvik {

// Gives each window a 32-bit ARGB pixel buffer that can be named by an integer id, and keeps the
// server's record of a window, which owns one such buffer. create() obtains a shared segment or a
// zeroed heap block; it and attach() both finish in attachMemory(), which turns the id into an
// address and lays an image over it. The id picks the path throughout: -1 is nothing attached, -2
// and below a heap block, anything else a segment. detach() undoes the attachment and runs before
// each new one.
int global_focus_time_counter = 100;

namespace {
bool shmRefused = false;

// Blocks standing in for refused segments, by their (negative) ids.
struct HeapBlock {
    void *memory;
    int users;
};
// Guards the table of heap blocks: client and server sides of a window may
// create and attach on different threads.
CkuvMutex heapMutex;
std::map<int, HeapBlock> heapBlocks;
// Heap ids start at -2 and count down, because -1 already means that nothing is attached.
int nextHeapId = -2;

// Larger images than cairo can hold are refused before any size is computed.
bool usableSize(const CkuvSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= 32767 && size.height() <= 32767;
}

size_t bytesFor(const CkuvSize &size)
{
    // Multiplied as size_t: the largest accepted image, 32767x32767 at four bytes a pixel, needs
    // 4294705156 bytes, more than a 32-bit int holds.
    return size_t(CkuvImage::strideForWidth(size.width(), KUV::FormatArgb32)) * size_t(size.height());
}
} // namespace

void CkuvBackingStore::setSharedMemoryRefused(bool refused)
{
    shmRefused = refused;
}

CkuvBackingStore::CkuvBackingStore() : m_image(nullptr), m_id(-1), m_address(nullptr) {}

CkuvBackingStore::~CkuvBackingStore()
{
    detach();
}

CkuvSize CkuvBackingStore::size() const
{
    return m_image ? CkuvSize(m_image->width(), m_image->height()) : CkuvSize(0, 0);
}

bool CkuvBackingStore::create(const CkuvSize &s)
{
    // An unchanged size keeps the memory, its pixels and its id, so an id already handed out stays
    // good.
    if (m_image && s == size())
        return true;
    detach();
    // The old memory is gone by now. A 0x0 request succeeds with nothing attached, while 0x5 or
    // 40000x10 fails.
    if (!usableSize(s))
        return s.width() == 0 && s.height() == 0;
    const size_t bytes = bytesFor(s);
    std::string why;
    int id = shmRefused ? -1 : kuvsegment::create(bytes, &why);
    if (id != -1) {
        if (!attachMemory(id, s)) {
            kuvsegment::remove(id);
            return false;
        }
        return true;
    }
    if (!shmRefused)
        kuvDebug("CkuvBackingStore::create: shared memory refused (%s), using process memory", why.c_str());
    void *block = std::calloc(bytes, 1);
    if (!block) {
        kuvDebug("CkuvBackingStore::create: out of memory for %dx%d", s.width(), s.height());
        return false;
    }
    {
        CkuvMutexLocker<CkuvMutex> l(&heapMutex);
        id = nextHeapId--;
        if (nextHeapId > -2)
            nextHeapId = -2;
        // Entered with no users; the attachMemory() call below counts the creator as the first.
        heapBlocks[id] = HeapBlock{block, 0};
    }
    return attachMemory(id, s);
}

bool CkuvBackingStore::attach(int id, const CkuvSize &s)
{
    if (id == m_id && m_image && s == size())
        return true;
    detach();
    if (id == -1)
        return true;
    return attachMemory(id, s);
}

bool CkuvBackingStore::attachMemory(int id, const CkuvSize &s)
{
    if (!usableSize(s))
        return false;
    void *address = nullptr;
    if (id <= -2) {
        CkuvMutexLocker<CkuvMutex> l(&heapMutex);
        auto it = heapBlocks.find(id);
        if (it == heapBlocks.end())
            return false;
        // Counted under the same lock as the lookup, so another store's detach() cannot free the
        // block in between.
        ++it->second.users;
        address = it->second.memory;
    } else {
        std::string why;
        address = kuvsegment::attach(id, bytesFor(s), &why);
        if (!address) {
            kuvDebug("CkuvBackingStore::attach: cannot attach segment %d for %dx%d: %s", id, s.width(), s.height(),
                     why.c_str());
            return false;
        }
    }
    // Set only once an address is in hand: a failed attach leaves the store detached.
    m_id = id;
    m_address = address;
    m_image = new CkuvImage(static_cast<unsigned char *>(address), s.width(), s.height(),
                            CkuvImage::strideForWidth(s.width(), KUV::FormatArgb32), KUV::FormatArgb32);
    return true;
}

void CkuvBackingStore::detach()
{
    // The image stands over the attached memory, so it goes before that memory is released.
    delete m_image;
    m_image = nullptr;
    if (!m_address) {
        m_id = -1;
        return;
    }
    if (m_id <= -2) {
        CkuvMutexLocker<CkuvMutex> l(&heapMutex);
        auto it = heapBlocks.find(m_id);
        // With two stores on a block, the first detach takes users from 2 to 1 and keeps it; the
        // second reaches 0 and frees it.
        if (it != heapBlocks.end() && --it->second.users <= 0) {
            std::free(it->second.memory);
            heapBlocks.erase(it);
        }
    } else {
        kuvsegment::detach(m_address);
    }
    m_address = nullptr;
    m_id = -1;
}

void CkuvBackingStore::lock(bool write)
{
    CkuvPlatformScreen::grab(write);
}

void CkuvBackingStore::unlock()
{
    CkuvPlatformScreen::ungrab();
}

// ---- window storage ----

CkuvWindowStorage::CkuvWindowStorage(int id, CkuvPlatformWindowSystemClient *client, CkuvObject *widget)
    : opaque(1), onTop(0), opacity(255), focusTime(0), backingStore(new CkuvBackingStore), m_id(id),
      m_client(client), m_widget(widget)
{
}

CkuvWindowStorage::~CkuvWindowStorage()
{
    delete backingStore;
}

void CkuvWindowStorage::focus(bool gain)
{
    // Only a gain takes a new stamp, 100 and then 101 from the initial counter; a loss keeps the
    // old one.
    if (gain)
        focusTime = global_focus_time_counter++;
    CkuvFocusEventData record;
    record.set(m_id, gain);
    if (m_client)
        m_client->sendEvent(&record);
}

void CkuvWindowStorage::blendToScreen(const CkuvRegion &region)
{
    if (kuvServer)
        kuvServer->blitWindow(this, region);
}

} // namespace Zarvik
