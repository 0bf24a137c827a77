// The movie: frame signals, looping, speed, pausing, stopping, jumps with
// and without the frame cache, frame counts and bad sources. The frame
// timer is fired by hand and the clock is held still.

#include "kernel/file/kuvbuffer.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvgifwriter.h"
#include "window/widgets/display/kuvmovie.h"
#include "window/widgets/display/kuvmovie_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::GifFrame;
using kuvtest::GifWriter;

namespace {

typedef std::vector<std::string> Seen;

long long stillClock() { return 1000; }

// Frames of 4 x 3, one colour each; delays in hundredths of a second; no
// loop block when loop < 0.
std::string gifBytes(int frames, int loop, const std::vector<int> &delays = {10})
{
    GifWriter w(4, 3, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff});
    if (loop >= 0)
        w.loop(loop);
    for (int i = 0; i < frames; ++i) {
        GifFrame f;
        f.width = 4;
        f.height = 3;
        f.pixels.assign(size_t(f.width * f.height), uint8_t(i % 4));
        f.control = true;
        f.delay = delays[size_t(i) % delays.size()];
        w.add(f);
    }
    return w.finish();
}

struct MovieFixture : public ::testing::Test {
    std::unique_ptr<CkuvApplicationPlus> app{new CkuvApplicationPlus};
    CkuvByteArray bytes;
    CkuvBuffer buffer;
    Seen seen;

    void SetUp() override
    {
        CkuvMoviePrivate::clock = &stillClock;
    }
    void TearDown() override { CkuvMoviePrivate::clock = saved; }

    void load(const std::string &gif)
    {
        buffer.close();
        bytes = CkuvByteArray(gif.data(), int(gif.size()));
        buffer.setBuffer(&bytes);
        buffer.open(KUV::ReadOnly);
    }
    void watch(CkuvMovie *m)
    {
        CkuvConnection::connection(m, "stateChanged(CkuvMovie::MovieState)", nullptr,
                                   [this](CkuvMovie::MovieState s) { seen.push_back("state:" + std::to_string(s)); });
        CkuvConnection::connection(m, "started()", nullptr, [this]() { seen.push_back("started"); });
        CkuvConnection::connection(m, "finished()", nullptr, [this]() { seen.push_back("finished"); });
        CkuvConnection::connection(m, "resized(const CkuvSize&)", nullptr, [this](const CkuvSize &s) {
            seen.push_back("resized:" + std::to_string(s.width()) + "x" + std::to_string(s.height()));
        });
        CkuvConnection::connection(m, "updated(const CkuvRect&)", nullptr,
                                   [this](const CkuvRect &) { seen.push_back("updated"); });
        CkuvConnection::connection(m, "frameChanged(int)", nullptr,
                                   [this](int n) { seen.push_back("frame:" + std::to_string(n)); });
    }
    // The movie's frame timer.
    static CkuvTimer *timer(CkuvMovie *m) { return m->d_func()->nextImageTimer; }
    // Lets the running frame timer expire; false when it is not running.
    static bool expire(CkuvMovie *m)
    {
        CkuvTimer *t = timer(m);
        if (!t || !t->isActive())
            return false;
        CkuvTimerEvent e(t->timerId());
        CkuvApplicationPlus::sendEvent(t, &e);
        return true;
    }
    // Frame numbers shown, in order.
    Seen frames() const
    {
        Seen out;
        for (const std::string &s : seen)
            if (s.compare(0, 6, "frame:") == 0)
                out.push_back(s.substr(6));
        return out;
    }

    long long (*saved)() = CkuvMoviePrivate::clock;
};

} // namespace

TEST_F(MovieFixture, PlaysOnceWithItsSignals)
{
    load(gifBytes(3, 1, {10, 20, 30}));
    CkuvMovie movie(&buffer);
    EXPECT_EQ(movie.className(), "CkuvMovie");
    EXPECT_EQ(movie.state(), CkuvMovie::NotRunning);
    EXPECT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameRect(), CkuvRect());
    watch(&movie);
    movie.start();
    EXPECT_EQ(movie.state(), CkuvMovie::Running);
    EXPECT_EQ(movie.nextFrameDelay(), 100);
    EXPECT_EQ(timer(&movie)->interval(), 100);
    EXPECT_TRUE(expire(&movie));
    EXPECT_EQ(timer(&movie)->interval(), 200);
    EXPECT_TRUE(expire(&movie));
    EXPECT_EQ(timer(&movie)->interval(), 300);
    {
        kuvtest::StdoutCapture out;
        EXPECT_TRUE(expire(&movie));
        EXPECT_EQ(out.text().find("read another frame error"), std::string::npos);
    }
    EXPECT_FALSE(expire(&movie));
    EXPECT_EQ(seen, (Seen{"state:2", "started", "resized:4x3", "updated", "frame:0", "updated", "frame:1", "updated",
                          "frame:2", "state:0", "finished"}));
    EXPECT_EQ(movie.state(), CkuvMovie::NotRunning);
    EXPECT_EQ(movie.frameRect(), CkuvRect(0, 0, 4, 3));
    EXPECT_EQ(movie.frameCount(), 3);
}

TEST_F(MovieFixture, LoopsAsTheFileSays)
{
    load(gifBytes(3, 2));
    CkuvMovie movie(&buffer);
    EXPECT_EQ(movie.loopCount(), -1); // nothing read yet
    watch(&movie);
    movie.start();
    EXPECT_EQ(movie.frameCount(), 0);
    while (expire(&movie)) {
    }
    EXPECT_EQ(frames(), (Seen{"0", "1", "2", "0", "1", "2"}));
    EXPECT_EQ(seen.back(), "finished");
    EXPECT_EQ(movie.frameCount(), 3);

    // A file without an end to its loops keeps playing.
    load(gifBytes(2, 0));
    CkuvMovie endless(&buffer);
    seen.clear();
    watch(&endless);
    endless.start();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(expire(&endless));
    EXPECT_EQ(frames(), (Seen{"0", "1", "0", "1", "0", "1", "0", "1"}));
    EXPECT_EQ(endless.state(), CkuvMovie::Running);
}

TEST_F(MovieFixture, SpeedScalesDelays)
{
    load(gifBytes(3, 0, {10, 20, 10}));
    CkuvMovie movie(&buffer);
    movie.setSpeed(200);
    movie.start();
    EXPECT_EQ(movie.nextFrameDelay(), 50);
    movie.setSpeed(50);
    EXPECT_TRUE(expire(&movie));
    EXPECT_EQ(movie.nextFrameDelay(), 400);
    movie.setSpeed(1000); // short delays are kept as they are
    EXPECT_TRUE(expire(&movie));
    EXPECT_EQ(movie.nextFrameDelay(), 10);
    movie.setSpeed(50);

    for (int bad : {0, -100}) {
        std::string said;
        {
            kuvtest::StdoutCapture out;
            movie.setSpeed(bad);
            said = out.text();
        }
        EXPECT_EQ(movie.speed(), 50);
        EXPECT_NE(said.find("CkuvMovie::setSpeed"), std::string::npos);
    }
}

// Reading a frame takes 30 ms on this clock: its time comes off the delay,
// and a delay shorter than that leaves none.
long long slowClock()
{
    static long long now = 0;
    return now += 30;
}

TEST_F(MovieFixture, ReadingTimeComesOffTheDelay)
{
    CkuvMoviePrivate::clock = &slowClock;
    load(gifBytes(3, 0, {10, 20, 10}));
    CkuvMovie movie(&buffer);
    movie.setSpeed(1000);
    movie.start();
    EXPECT_EQ(movie.nextFrameDelay(), 0);
    movie.setSpeed(100);
    EXPECT_TRUE(expire(&movie));
    EXPECT_EQ(movie.nextFrameDelay(), 170);
}

TEST_F(MovieFixture, PauseResumeAndStop)
{
    load(gifBytes(3, 0));
    CkuvMovie movie(&buffer);
    watch(&movie);
    movie.setPaused(true); // not running: nothing
    movie.stop();
    EXPECT_TRUE(seen.empty());
    movie.start();
    seen.clear();
    movie.setPaused(true);
    EXPECT_EQ(seen, (Seen{"state:1"}));
    EXPECT_FALSE(timer(&movie)->isActive());
    EXPECT_EQ(movie.currentFrameNumber(), 0);
    movie.setPaused(true);
    movie.start();
    EXPECT_EQ(seen, (Seen{"state:1", "state:1", "state:2"}));
    EXPECT_TRUE(timer(&movie)->isActive());
    movie.start(); // running: nothing
    seen.clear();
    movie.stop();
    EXPECT_EQ(seen, (Seen{"state:0"}));
    EXPECT_FALSE(timer(&movie)->isActive());
    // Started again, it plays from the first frame.
    seen.clear();
    movie.start();
    EXPECT_EQ(frames(), (Seen{"0"}));
}

TEST_F(MovieFixture, JumpsWithoutCache)
{
    load(gifBytes(3, 1));
    CkuvMovie movie(&buffer);
    EXPECT_TRUE(movie.jumpToNextFrame()); // frame 0 of a new movie
    EXPECT_EQ(movie.currentFrameNumber(), 0);
    EXPECT_EQ(movie.state(), CkuvMovie::NotRunning);
    EXPECT_TRUE(movie.jumpToFrame(1));
    EXPECT_TRUE(movie.jumpToFrame(1));
    EXPECT_TRUE(movie.jumpToFrame(2));
    EXPECT_TRUE(movie.jumpToFrame(0)); // rewinds the reader
    EXPECT_EQ(movie.currentFrameNumber(), 0);
    EXPECT_TRUE(movie.jumpToFrame(1));
    EXPECT_FALSE(movie.jumpToFrame(-1));

    movie.start();
    watch(&movie);
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(movie.jumpToFrame(5));
        EXPECT_NE(out.text().find("read another frame error"), std::string::npos);
    }
    EXPECT_EQ(seen, (Seen{"state:0", "finished"}));

    // Paused, a failed jump keeps the state and finishes nothing.
    movie.start();
    movie.setPaused(true);
    seen.clear();
    EXPECT_FALSE(movie.jumpToFrame(7));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(movie.state(), CkuvMovie::Paused);
}

TEST_F(MovieFixture, CachedFramesAreJumpedToWithoutReading)
{
    load(gifBytes(4, 1));
    CkuvMovie movie(&buffer);
    movie.setCacheMode(CkuvMovie::CacheAll);
    EXPECT_TRUE(movie.jumpToFrame(3));
    // The source is gone; the frames read so far are still there.
    buffer.close();
    for (int n : {1, 0, 2, 3}) {
        EXPECT_TRUE(movie.jumpToFrame(n)) << n;
        EXPECT_EQ(movie.currentFrameNumber(), n);
    }
}

// Data without a frame ends at frame 0, and without a loop count it loops
// endlessly: a jump past the end comes back to frame 0 once, finds the end
// there too, and fails.
TEST_F(MovieFixture, JumpsIntoDataWithoutFrames)
{
    for (const std::string &data : {std::string("not a picture"), gifBytes(0, 0)}) {
        for (CkuvMovie::CacheMode mode : {CkuvMovie::CacheAll, CkuvMovie::CacheNone}) {
            load(data);
            CkuvMovie movie(&buffer);
            movie.setCacheMode(mode);
            kuvtest::StdoutCapture out;
            EXPECT_FALSE(movie.jumpToFrame(2));
            EXPECT_FALSE(movie.jumpToFrame(1));
            EXPECT_FALSE(movie.jumpToFrame(0));
            movie.start();
            EXPECT_EQ(movie.state(), CkuvMovie::NotRunning);
            EXPECT_EQ(movie.currentFrameNumber(), -1);
        }
    }
}

TEST_F(MovieFixture, ScaledFramesAndSizeChanges)
{
    load(gifBytes(3, 1));
    CkuvMovie movie(&buffer);
    watch(&movie);
    movie.setScaledSize(CkuvSize(8, 6));
    movie.start();
    EXPECT_EQ(movie.currentImage().size(), CkuvSize(8, 6));
    movie.setScaledSize(CkuvSize(2, 2));
    expire(&movie);
    expire(&movie); // the same size again: no resize
    EXPECT_EQ(seen, (Seen{"state:2", "started", "resized:8x6", "updated", "frame:0", "resized:2x2", "updated",
                          "frame:1", "updated", "frame:2"}));
    EXPECT_EQ(movie.frameRect(), CkuvRect(0, 0, 2, 2));
}

// The frame timer is no child of the movie, yet goes with it.
TEST_F(MovieFixture, FrameTimerHasNoParentAndGoesWithTheMovie)
{
    load(gifBytes(2, 1));
    CkuvMovie *movie = new CkuvMovie(&buffer);
    EXPECT_TRUE(movie->children().empty());
    CkuvTimer *t = timer(movie);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent(), nullptr);
    bool timerGone = false;
    CkuvConnection::connection(t, "destroyed(CkuvObject*)", nullptr,
                               std::function<void(CkuvObject *)>([&](CkuvObject *) { timerGone = true; }));
    movie->start();
    delete movie;
    EXPECT_TRUE(timerGone);
}

TEST_F(MovieFixture, FilesAndBadSources)
{
    kuvtest::TempDir dir;
    const std::string path = dir.file("anim.gif");
    {
        const std::string gif = gifBytes(2, 1);
        std::ofstream(path, std::ios::binary).write(gif.data(), std::streamsize(gif.size()));
    }
    CkuvMovie movie(path);
    EXPECT_EQ(movie.fileName(), path);
    EXPECT_TRUE(movie.isValid());
    movie.start();
    expire(&movie);
    EXPECT_EQ(movie.currentFrameNumber(), 1);
    EXPECT_TRUE(movie.jumpToFrame(0)); // rewinding reopens the file

    // A source without frames fails the first start, and every jump.
    CkuvMovie missing(dir.file("none.gif"));
    EXPECT_FALSE(missing.isValid());
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(missing.jumpToNextFrame());
        EXPECT_FALSE(missing.jumpToFrame(0));
    }
    watch(&missing);
    {
        kuvtest::StdoutCapture out;
        missing.start();
        EXPECT_NE(out.text().find("read another frame error"), std::string::npos);
    }
    EXPECT_EQ(seen, (Seen{"state:0", "finished"}));

    // A truncated file plays what it has, then reports the error.
    const std::string gif = gifBytes(3, 1);
    load(gif.substr(0, gif.size() * 2 / 3));
    CkuvMovie cut(&buffer);
    seen.clear();
    watch(&cut);
    cut.start();
    while (expire(&cut)) {
    }
    EXPECT_EQ(seen.back(), "finished");
    EXPECT_EQ(CkuvMovie::supportedFormats().size(), 1);
}
