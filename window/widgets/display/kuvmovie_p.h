#pragma once
// Private data of CkuvMovie: the reader, the play position and the frame
// map of the cache mode.

#include "kernel/kuvmap.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvtimer.h"
#include "painting/kuvgif.h"
#include "window/widgets/display/kuvmovie.h"

namespace Zarvik {

struct CkuvFrameInfo {
    CkuvImage image;
    int delay = -1;
    bool endMark = false;

    bool isValid() const { return endMark || (image.isValid() && delay >= 0); }
    static CkuvFrameInfo endMarker()
    {
        CkuvFrameInfo info;
        info.endMark = true;
        return info;
    }
};

class KUV_EXPORT CkuvMoviePrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvMovie)

    CkuvMoviePrivate();
    ~CkuvMoviePrivate() override;

    void init(CkuvMovie *m);
    void reset();
    // The reader's next frame, the end marker when it has no more, or an
    // invalid info when the frame cannot be decoded.
    CkuvFrameInfo readFrame();
    CkuvFrameInfo infoForFrame(int frameNumber);
    bool next();
    int speedAdjustedDelay(int delay) const;
    bool isDone() const { return playCounter == 0; }
    void enterState(CkuvMovie::MovieState s);
    // Whether a frame was loaded.
    bool _s_loadNextFrame(bool starting);
    void _s_loadNextFrame() { _s_loadNextFrame(false); }

    // Milliseconds of a monotonic clock; the time a frame took to read is
    // taken off its delay. Replaceable so that the timing can be followed.
    static long long (*clock)();

    CkuvGif *reader = nullptr;
    int speed = 100;
    CkuvMovie::MovieState state = CkuvMovie::NotRunning;
    CkuvRect frameRect;
    CkuvImage currentImage;
    int currentFrameNumber = -1;
    int nextFrameNumber = 0;
    int greatestFrameNumber = -1;
    int nextDelay = 0;
    int playCounter = -1;
    kint64 initialDevicePos = 0;
    CkuvMovie::CacheMode cacheMode = CkuvMovie::CacheNone;
    bool haveReadAll = false;
    bool isFirstIteration = true;
    CkuvMap<int, CkuvFrameInfo> frameMap;
    CkuvTimer *nextImageTimer = nullptr;
};

} // namespace Zarvik
