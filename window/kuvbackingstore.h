#pragma once
// Backing stores: a 32-bit ARGB image per window in a shared-memory segment
// (System V on POSIX, a named file mapping on Windows; where such memory is
// refused, a block of this process), and the server's record of one window.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvregion.h"

#include <string>

namespace Zarvik {

class CkuvObject;
class CkuvPlatformWindowSystemClient;
class CkuvSurfaceView;

class KUV_EXPORT CkuvBackingStore {
public:
    CkuvBackingStore();
    ~CkuvBackingStore();
    KUV_DISABLE_COPY(CkuvBackingStore)

    // Makes a new segment of `size` (the creator's side); false when no
    // memory could be had.
    bool create(const CkuvSize &size);
    // Attaches segment `id` with an image of `size`; -1 only detaches.
    bool attach(int id, const CkuvSize &size);
    void detach();

    CkuvSize size() const;
    CkuvImage *image() const { return m_image; }
    // The image always stands over the segment and widgets paint through
    // their own painters: no view is kept and none can be set.
    CkuvSurfaceView *surfaceView() const { return nullptr; }
    void setImage(const CkuvImage &) {}
    void setSurfaceView(CkuvSurfaceView *) {}
    int sharedMemoryId() const { return m_id; }
    bool isHeap() const { return m_id <= -2; }
    void lock(bool write);
    void unlock();

    // Tests: refuse shared memory as a locked-down system would.
    static void setSharedMemoryRefused(bool refused);

private:
    bool attachMemory(int id, const CkuvSize &size);

    CkuvImage *m_image;
    int m_id;
    void *m_address;
};

class KUV_EXPORT CkuvWindowStorage {
public:
    CkuvWindowStorage(int id, CkuvPlatformWindowSystemClient *client, CkuvObject *widget = nullptr);
    ~CkuvWindowStorage();
    KUV_DISABLE_COPY(CkuvWindowStorage)

    int winId() const { return m_id; }
    CkuvPlatformWindowSystemClient *client() const { return m_client; }
    CkuvObject *handle() const { return m_widget; }
    void setHandle(CkuvObject *widget) { m_widget = widget; }
    const std::string &name() const { return m_name; }
    const std::string &caption() const { return m_caption; }
    void setName(const std::string &n) { m_name = n; }
    void setCaption(const std::string &c) { m_caption = c; }

    // Records the focus change and tells the window's client.
    void focus(bool gain);
    void blendToScreen(const CkuvRegion &region);
    // Stacking, visibility and activation are the server's: nothing to do here.
    void raise() {}
    void lower() {}
    void show() {}
    void hide() {}
    void setActive() {}

    bool isOpaque() const { return opaque && opacity == 255; }

    kuint8 opaque;
    kuint8 onTop;
    kuint8 opacity;
    int focusTime;
    CkuvRegion requested;
    CkuvRegion allocated;
    CkuvBackingStore *backingStore;

private:
    int m_id;
    CkuvPlatformWindowSystemClient *m_client;
    std::string m_name;
    std::string m_caption;
    CkuvObject *m_widget;
};

extern KUV_EXPORT int global_focus_time_counter;

} // namespace Zarvik
