// The movie: reading frames through the GIF reader, optional caching,
// looping, speed and the single-shot frame timer.

#include "window/widgets/display/kuvmovie.h"
#include "window/widgets/display/kuvmovie_p.h"

#include "kernel/file/kuvdevice.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"

#include <cstdio>

namespace Zarvik {

namespace {
// The first call starts the timer and later ones measure from there, so a reading means nothing by
// itself. next() uses the difference of two readings.
long long monotonicMs()
{
    static CkuvElapsedTimer origin;
    static bool started = false;
    if (!started) {
        origin.start();
        started = true;
    }
    return origin.elapsed();
}
} // namespace

long long (*CkuvMoviePrivate::clock)() = &monotonicMs;

CkuvMoviePrivate::CkuvMoviePrivate() = default;

// Both objects are owned here: init() creates the timer, the CkuvMovie constructors create the
// reader, and a rewind in infoForFrame() replaces it.
CkuvMoviePrivate::~CkuvMoviePrivate()
{
    delete nextImageTimer;
    delete reader;
}

void CkuvMoviePrivate::init(CkuvMovie *m)
{
    // No parent: the movie has no children of its own; the private part
    // deletes the timer with the movie.
    nextImageTimer = new CkuvTimer;
    // Frames have delays of their own, so _s_loadNextFrame() arms the timer again after each frame
    // shown while Running.
    nextImageTimer->setSingleShot(true);
    CkuvConnection::connection(nextImageTimer, "timeOut()", m, [this]() { _s_loadNextFrame(); },
                               IID_GEN(m, "CkuvMoviePrivate::_s_loadNextFrame()"));
}

void CkuvMoviePrivate::enterState(CkuvMovie::MovieState s)
{
    // Stored before the signal, so a handler that asks for state() already gets the new one.
    state = s;
    mm_func()->transmit<void, CkuvMovie::MovieState>(s, "stateChanged(CkuvMovie::MovieState)");
}

// Call it after the reader has its new source: the device position recorded here is the one a
// later rewind seeks to. The cached frames go too, since their numbers belong to the old source.
// Speed, cache mode and the current image stay as they are.
void CkuvMoviePrivate::reset()
{
    nextImageTimer->stop();
    if (reader->device())
        initialDevicePos = reader->device()->pos();
    currentFrameNumber = -1;
    nextFrameNumber = 0;
    greatestFrameNumber = -1;
    nextDelay = 0;
    playCounter = -1;
    haveReadAll = false;
    isFirstIteration = true;
    frameMap.clear();
}

CkuvFrameInfo CkuvMoviePrivate::readFrame()
{
    if (!reader->canRead()) {
        // Remembered so that infoForFrame() can answer for numbers past the end without the
        // reader, and so that frameCount() knows its count is final.
        haveReadAll = true;
        return CkuvFrameInfo::endMarker();
    }
    CkuvImage image;
    // A failed read gives an info with delay -1, which is invalid but not an end marker, so next()
    // stops instead of looping.
    if (!reader->read(&image) || !image.isValid())
        return CkuvFrameInfo();
    CkuvFrameInfo info;
    // The reader draws the next frame into the same pixels.
    info.image = image.copy();
    info.delay = reader->nextImageDelay();
    return info;
}

CkuvFrameInfo CkuvMoviePrivate::infoForFrame(int n)
{
    if (n < 0)
        return CkuvFrameInfo();
    // With frames 0 to 4 read and the end known, 5 gives the end marker and 6 an invalid info.
    if (haveReadAll && n > greatestFrameNumber)
        return n == greatestFrameNumber + 1 ? CkuvFrameInfo::endMarker() : CkuvFrameInfo();

    // Without a cache the reader only goes forward. With frame 3 current, 4 is read next and 0
    // rewinds, while 2 or 6 gives an invalid info. Frame 0 of a movie that has shown nothing is
    // simply the next one and needs no rewind.
    if (cacheMode == CkuvMovie::CacheNone) {
        if (n != currentFrameNumber + 1) {
            if (n != 0)
                return CkuvFrameInfo();
            // Rewind: a fresh reader over the same source.
            CkuvDevice *device = reader->device();
            // A sequential device cannot seek back, so its movie cannot be rewound.
            if (device && device->isSequential())
                return CkuvFrameInfo();
            // Name and format are copied out before the old reader is deleted, as the new one is
            // built from them.
            const CkuvString name = reader->fileName();
            const CkuvByteArray format = reader->format();
            delete reader;
            reader = name.isEmpty() ? new CkuvGif(device, format) : new CkuvGif(name, format);
            reader->canRead();
            // The start is the recorded position, not 0, because a device may be handed over with
            // other data before the movie.
            if (reader->device())
                reader->device()->seek(initialDevicePos);
        }
        const CkuvFrameInfo info = readFrame();
        // The number only grows: later rounds read lower frames again and must not shrink it. The
        // end marker is left out, or frameCount() would be one too high.
        if (!info.endMark && info.isValid() && n > greatestFrameNumber)
            greatestFrameNumber = n;
        return info;
    }

    // Frames come in order, so a jump to 5 with 2 as the greatest reads and stores 3, 4 and 5. An
    // end or a failure on the way is returned at once and is not stored.
    while (greatestFrameNumber < n) {
        const CkuvFrameInfo info = readFrame();
        if (info.endMark || !info.isValid())
            return info;
        ++greatestFrameNumber;
        frameMap.insert(greatestFrameNumber, info);
    }
    return frameMap.value(n, CkuvFrameInfo());
}

int CkuvMoviePrivate::speedAdjustedDelay(int delay) const
{
    // At speed 200 a delay of 100 becomes 50. The product is taken in 64 bits, as a large delay
    // times 100 would overflow an int.
    return int(kint64(delay) * 100 / (speed > 0 ? speed : 100));
}

// Makes the next frame the current one and works out how long it stays. At an end marker it goes
// back to frame 0 if rounds are left; false means the play is over or no frame could be read.
bool CkuvMoviePrivate::next()
{
    const long long began = clock();
    const CkuvFrameInfo info = infoForFrame(nextFrameNumber);
    if (!info.isValid())
        return false;
    if (info.endMark) {
        // An end at frame 0 means there is no frame at all: looping back to
        // frame 0 again would never show one.
        if (nextFrameNumber == 0)
            return false;
        // The loop count is fetched at the first end of a play; later ends only count down.
        if (isFirstIteration) {
            playCounter = reader->loopCount();
            isFirstIteration = false;
        }
        // A loop count of 2 becomes 1 at the first end and 0 at the second, and the third end
        // stops here, so the frames are shown three times. 0 shows them once, and -1 is never
        // counted down and loops forever.
        if (playCounter == 0)
            return false;
        nextFrameNumber = 0;
        if (playCounter != -1)
            --playCounter;
        // Goes one level deep at most: the inner call asks for frame 0, where a second end returns
        // false.
        return next();
    }
    currentFrameNumber = nextFrameNumber++;
    const CkuvSize scaled = reader->scaledSize();
    // A negative width or height means no scaling was asked for.
    if (scaled.width() >= 0 && scaled.height() >= 0 && scaled != info.image.size())
        currentImage = info.image.scaled(scaled);
    else
        currentImage = info.image;
    const long long took = clock() - began;
    // The time spent reading and scaling is part of the wait: a delay of 100 with 30 used leaves
    // 70, and with 130 used leaves 0.
    const long long delay = speedAdjustedDelay(info.delay) - took;
    nextDelay = int(delay < 0 ? 0 : delay);
    return true;
}

bool CkuvMoviePrivate::_s_loadNextFrame(bool starting)
{
    KUV_M(CkuvMovie);
    // A handler of any signal below may delete the movie, so the guard is checked before members
    // are touched again. The result is still true then, because the frame was loaded.
    CkuvPointer<CkuvMovie> guard(m);
    if (next()) {
        // Running is entered only once a first frame is there; a movie without one goes to the
        // failure branch and never sends started().
        if (starting && state == CkuvMovie::NotRunning) {
            enterState(CkuvMovie::Running);
            if (guard.isNull())
                return true;
            m->transmit<void>("started()");
            if (guard.isNull())
                return true;
        }
        // The new size is announced before updated(), so a listener can adapt before it draws the
        // frame.
        if (currentImage.size() != frameRect.size()) {
            frameRect = CkuvRect(0, 0, currentImage.width(), currentImage.height());
            m->transmit<void, const CkuvSize &>(currentImage.size(), "resized(const CkuvSize&)");
            if (guard.isNull())
                return true;
        }
        m->transmit<void, const CkuvRect &>(frameRect, "updated(const CkuvRect&)");
        if (guard.isNull())
            return true;
        m->transmit<void, int>(currentFrameNumber, "frameChanged(int)");
        if (guard.isNull())
            return true;
        // The state is read after the signals, so a handler that paused or stopped the movie keeps
        // the timer from being armed again.
        if (state == CkuvMovie::Running)
            nextImageTimer->start(nextDelay);
        return true;
    }
    // 0 is the regular end of the last round; anything else means a frame could not be had.
    if (playCounter != 0)
        std::printf("read another frame error\n");
    // A failed jump leaves a paused movie paused. Otherwise the play is over, and the next start()
    // begins at frame 0 and fetches the loop count again.
    if (state != CkuvMovie::Paused) {
        nextFrameNumber = 0;
        isFirstIteration = true;
        playCounter = -1;
        enterState(CkuvMovie::NotRunning);
        if (!guard.isNull())
            m->transmit<void>("finished()");
    }
    return false;
}

// ---- public ----

CkuvMovie::CkuvMovie(CkuvObject *parent) : CkuvObject(new CkuvMoviePrivate, parent)
{
    KUV_D(CkuvMovie);
    d->reader = new CkuvGif;
    m_className = "CkuvMovie";
    storeherits("CkuvMovie");
    d->init(this);
}

CkuvMovie::CkuvMovie(const std::string &fileName, const CkuvByteArray &format, CkuvObject *parent)
    : CkuvObject(new CkuvMoviePrivate, parent)
{
    KUV_D(CkuvMovie);
    d->reader = new CkuvGif(CkuvString::fromAscii(fileName.c_str()), format);
    if (d->reader->device())
        d->initialDevicePos = d->reader->device()->pos();
    m_className = "CkuvMovie";
    storeherits("CkuvMovie");
    d->init(this);
}

CkuvMovie::CkuvMovie(CkuvDevice *device, const CkuvByteArray &format, CkuvObject *parent)
    : CkuvObject(new CkuvMoviePrivate, parent)
{
    KUV_D(CkuvMovie);
    if (!device)
        std::printf("device is nullptr\n");
    KUV_ASSERT_X(device, "widgets/kuvmovie", "device is nullptr");
    d->reader = new CkuvGif(device, format);
    d->initialDevicePos = device->pos();
    m_className = "CkuvMovie";
    storeherits("CkuvMovie");
    d->init(this);
}

CkuvMovie::~CkuvMovie() { d_func()->nextImageTimer->stop(); }

CkuvList<CkuvByteArray> CkuvMovie::supportedFormats()
{
    CkuvList<CkuvByteArray> list;
    list.append(CkuvByteArray("gif"));
    return list;
}

void CkuvMovie::setDevice(CkuvDevice *device)
{
    KUV_D(CkuvMovie);
    d->reader->setDevice(device);
    d->reset();
}

CkuvDevice *CkuvMovie::device() const { return d_func()->reader->device(); }

void CkuvMovie::setFileName(const std::string &fileName)
{
    KUV_D(CkuvMovie);
    d->reader->setFileName(CkuvString::fromAscii(fileName.c_str()));
    d->reset();
}

std::string CkuvMovie::fileName() const
{
    const CkuvByteArray a = d_func()->reader->fileName().toAscii();
    return std::string(a.constData(), size_t(a.size()));
}

void CkuvMovie::setFormat(const CkuvByteArray &format) { d_func()->reader->setFormat(format); }
CkuvByteArray CkuvMovie::format() const { return d_func()->reader->format(); }
CkuvSize CkuvMovie::scaledSize() const { return d_func()->reader->scaledSize(); }
void CkuvMovie::setScaledSize(const CkuvSize &size) { d_func()->reader->setScaledSize(size); }
int CkuvMovie::loopCount() const { return d_func()->reader->loopCount(); }
CkuvMovie::MovieState CkuvMovie::state() const { return d_func()->state; }
CkuvRect CkuvMovie::frameRect() const { return d_func()->frameRect; }
CkuvImage CkuvMovie::currentImage() const { return d_func()->currentImage; }
int CkuvMovie::currentFrameNumber() const { return d_func()->currentFrameNumber; }
int CkuvMovie::nextFrameDelay() const { return d_func()->nextDelay; }
int CkuvMovie::speed() const { return d_func()->speed; }
CkuvMovie::CacheMode CkuvMovie::cacheMode() const { return d_func()->cacheMode; }
void CkuvMovie::setCacheMode(CacheMode mode) { d_func()->cacheMode = mode; }

void CkuvMovie::setSpeed(int percentSpeed)
{
    if (percentSpeed <= 0) {
        kuvDebug("CkuvMovie::setSpeed: speed %d refused, it must be above 0", percentSpeed);
        return;
    }
    d_func()->speed = percentSpeed;
}

bool CkuvMovie::isValid() const
{
    const CkuvMoviePrivate *d = d_func();
    // Once a frame has been read the movie counts as valid, even with the reader at its end and
    // nothing left to read.
    return d->greatestFrameNumber >= 0 || d->reader->canRead();
}

int CkuvMovie::frameCount() const
{
    const CkuvMoviePrivate *d = d_func();
    // A reader count of 0 is taken as unknown. The frames are then counted by playing: 0 until the
    // end was reached, and 10 when frame 9 was the last.
    if (d->reader->imageCount() != 0)
        return d->reader->imageCount();
    return d->haveReadAll ? d->greatestFrameNumber + 1 : 0;
}

void CkuvMovie::start()
{
    KUV_D(CkuvMovie);
    if (d->state == NotRunning) {
        d->_s_loadNextFrame(true);
    } else if (d->state == Paused) {
        setPaused(false);
    }
}

void CkuvMovie::stop()
{
    KUV_D(CkuvMovie);
    if (d->state == NotRunning)
        return;
    d->enterState(NotRunning);
    d->nextImageTimer->stop();
    // The current image and frame number are kept, so the last picture stays available; only the
    // next start() goes back to frame 0.
    d->nextFrameNumber = 0;
}

void CkuvMovie::setPaused(bool paused)
{
    KUV_D(CkuvMovie);
    if (paused) {
        if (d->state == NotRunning)
            return;
        d->enterState(Paused);
        d->nextImageTimer->stop();
    } else {
        if (d->state == Running)
            return;
        d->enterState(Running);
        // The wait starts over with the full nextDelay, not with what was left when the movie was
        // paused.
        d->nextImageTimer->start(d->nextDelay);
    }
}

// Under CacheNone only frame 0 and the frame after the current one can be reached. A failed load
// ends a movie that is not paused, with finished().
bool CkuvMovie::jumpToFrame(int frameNumber)
{
    KUV_D(CkuvMovie);
    if (frameNumber < 0)
        return false;
    if (d->currentFrameNumber == frameNumber)
        return true;
    d->nextFrameNumber = frameNumber;
    // The pending tick belongs to the old position; _s_loadNextFrame() arms the timer again for
    // the new frame.
    if (d->state == Running)
        d->nextImageTimer->stop();
    // A movie that never showed a frame also ends with next = current + 1.
    return d->_s_loadNextFrame(false) && d->nextFrameNumber == d->currentFrameNumber + 1;
}

bool CkuvMovie::jumpToNextFrame() { return jumpToFrame(d_func()->currentFrameNumber + 1); }

} // namespace Zarvik
