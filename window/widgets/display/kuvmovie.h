#pragma once
// Plays an animated GIF: reads frame after frame, waits each frame's delay
// on a single-shot timer, loops as the file says and announces each step.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

#include <string>

namespace Zarvik {

class CkuvDevice;
class CkuvMoviePrivate;

class KUV_EXPORT CkuvMovie : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvMovie)

    enum MovieState { NotRunning = 0, Paused = 1, Running = 2 };
    enum CacheMode { CacheNone = 0, CacheAll = 1 };

    explicit CkuvMovie(CkuvObject *parent = nullptr);
    CkuvMovie(const std::string &fileName, const CkuvByteArray &format = CkuvByteArray(),
              CkuvObject *parent = nullptr);
    // The device must not be null.
    CkuvMovie(CkuvDevice *device, const CkuvByteArray &format = CkuvByteArray(), CkuvObject *parent = nullptr);
    ~CkuvMovie() override;

    static CkuvList<CkuvByteArray> supportedFormats();

    void setDevice(CkuvDevice *device);
    CkuvDevice *device() const;
    void setFileName(const std::string &fileName);
    std::string fileName() const;
    void setFormat(const CkuvByteArray &format);
    CkuvByteArray format() const;
    CkuvSize scaledSize() const;
    void setScaledSize(const CkuvSize &size);
    int loopCount() const;

    MovieState state() const;
    CkuvRect frameRect() const;
    CkuvImage currentImage() const;
    int currentFrameNumber() const;
    int nextFrameDelay() const;
    bool isValid() const;
    int frameCount() const;

    int speed() const;
    // Percent; applies from the next frame on. Values of 0 or below are
    // refused (every delay is divided by the speed).
    void setSpeed(int percentSpeed);
    CacheMode cacheMode() const;
    void setCacheMode(CacheMode mode);

    void start();
    void stop();
    void setPaused(bool paused);
    bool jumpToFrame(int frameNumber);
    bool jumpToNextFrame();
};

} // namespace Zarvik
