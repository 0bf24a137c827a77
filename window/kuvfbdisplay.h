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
    bool useOffscreen() const { return false; }
    int pixmapOffsetAlignment() const { return 64; }
    int pixmapLinestepAlignment() const { return 64; }

    static std::string deviceName(const char *name);
    int dataOffset() const { return m_offset; }
    int graphicsTerminal() const { return m_vt; }

    static const char initString[];
    static const int initStringLength;
    static const char shutdownString[];
    static const int shutdownStringLength;

private:
    bool checkMode(int bpp, int lineLength, int xres, int yres, unsigned long memLength, int offset);
    void takeTerminal();
    void releaseTerminal();

    CkuvFbDevice *m_dev;
    int m_fd;
    unsigned char *m_map;
    int m_offset;
    int m_tty;
    int m_vt;
    int m_origVt;
};

} // namespace Zarvik
