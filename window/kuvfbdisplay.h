#pragma once
// Display on a Linux framebuffer device, with the virtual terminal switched
// to graphics mode while the program runs and restored at shutdown.

#include "window/kuvdisplay.h"

#include <cstddef>

namespace Zarvik {

// The system calls the framebuffer display makes, so that a stand-in can
// record them where no device exists.
class KUV_EXPORT CkuvFbDevice {
public:
    virtual ~CkuvFbDevice();
    virtual int open(const char *path, int flags);
    virtual int close(int fd);
    virtual int ioctl(int fd, unsigned long request, void *arg);
    virtual void *mmap(size_t length, int fd);
    virtual int munmap(void *address, size_t length);
    virtual long write(int fd, const void *data, size_t length);
    virtual void sync();
};

class KUV_EXPORT CkuvFbDisplay : public CkuvDisplay {
public:
    // The display owns `device`; null means the real system calls.
    explicit CkuvFbDisplay(CkuvFbDevice *device = nullptr);
    ~CkuvFbDisplay() override;

    bool connect(const char *name) override;
    void disconnect() override;
    bool init() override;
    void shutdown() override;
    void setMode(int width, int height, int depth) override;
    void blank(bool on) override;
    bool useOffscreen() const override { return false; }
    int pixmapOffsetAlignment() const override { return 64; }
    int pixmapLinestepAlignment() const override { return 64; }

    // Off-screen memory beyond the visible frame, kept in a table in the
    // device memory (only where useOffscreen() allows it): cache() finds
    // room for `amount` bytes, uncache() gives an entry of this process
    // back, clearCache() every entry of one client.
    unsigned char *cache(int amount) override;
    void uncache(unsigned char *p) override;
    static void clearCache(CkuvDisplay *display, int clientId);
    // Entries cache() makes belong to no client.
    enum { OwnEntry = -1 };

    static std::string deviceName(const char *name);
    int graphicsTerminal() const { return m_vt; }

    static const char initString[];
    static const int initStringLength;
    static const char shutdownString[];
    static const int shutdownStringLength;

protected:
    // One entry of the off-screen table: byte offsets into the frame memory.
    struct CacheEntry {
        kint32 start;
        kint32 end;
        kint32 clientId;
    };
    int cacheCount() const;
    CacheEntry cacheEntry(int pos) const;
    void insertEntry(int pos, int start, int end, int clientId);
    void deleteEntry(int pos);

private:
    void placeCacheTable();
    kint32 *cacheHeader() const;
    bool checkMode(int bpp, int lineLength, int xres, int yres, unsigned long memLength, int offset);
    void takeTerminal();
    void releaseTerminal();

    CkuvFbDevice *m_dev;
    int m_fd;
    unsigned char *m_map;
    int m_tty;
    int m_vt;
    int m_origVt;
    int m_cacheTable; // offset of the table into the frame memory, or -1
};

} // namespace Zarvik
