#include "window/kuvpixmapcache.h"
#include "window/kuvpixmapcache_p.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// A one-row image whose pixels take exactly bytes (a multiple of 4).
CkuvImage imageOfBytes(int bytes, kuint32 colour = 0xff112233)
{
    CkuvImage img(bytes / 4, 1, KUV::FormatArgb32);
    img.fill(CkuvRgba::fromRgba(colour));
    return img;
}

kuint32 pixel(const CkuvImage &img, int x, int y)
{
    return reinterpret_cast<const kuint32 *>(img.scanLine(y))[x];
}

class PixmapCache : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        CkuvPixmapCache::setCacheLimit(1024);
        CkuvPixmapCache::clear();
        // Forgets the keys and the cost seen at the last tick.
        CkuvPMCache::instance()->tick();
    }
};

} // namespace

TEST_F(PixmapCache, ImageOverTheLimitIsRefused)
{
    CkuvPixmapCache::setCacheLimit(1);
    EXPECT_FALSE(CkuvPixmapCache::insert("big", imageOfBytes(1200)));
    EXPECT_EQ(CkuvPixmapCache::find("big"), nullptr);
    CkuvImage out;
    EXPECT_FALSE(CkuvPixmapCache::find("big", out));
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(CkuvPMCache::instance()->count(), 0);
}

TEST_F(PixmapCache, OneImageUnderTwoKeysIsStoredOnce)
{
    CkuvImage img = imageOfBytes(400);
    ASSERT_TRUE(CkuvPixmapCache::insert("a", img));
    ASSERT_TRUE(CkuvPixmapCache::insert("b", img));
    EXPECT_EQ(CkuvPMCache::instance()->count(), 1);
    EXPECT_EQ(CkuvPMCache::instance()->totalCost(), 400);
    ASSERT_NE(CkuvPixmapCache::find("a"), nullptr);
    EXPECT_EQ(CkuvPixmapCache::find("a"), CkuvPixmapCache::find("b"));

    // A key keeps naming its image while that image is cached.
    ASSERT_TRUE(CkuvPixmapCache::insert("a", imageOfBytes(400, 0xff00ff00)));
    EXPECT_EQ(pixel(*CkuvPixmapCache::find("a"), 0, 0), 0xff112233u);

    EXPECT_TRUE(CkuvPixmapCache::remove("a"));
    EXPECT_EQ(CkuvPixmapCache::find("b"), nullptr);
    EXPECT_FALSE(CkuvPixmapCache::remove("a"));
}

TEST_F(PixmapCache, LeastRecentlyUsedLeavesFirst)
{
    CkuvPixmapCache::setCacheLimit(1);
    ASSERT_TRUE(CkuvPixmapCache::insert("first", imageOfBytes(600)));
    ASSERT_TRUE(CkuvPixmapCache::insert("second", imageOfBytes(600)));
    EXPECT_EQ(CkuvPixmapCache::find("first"), nullptr);
    EXPECT_NE(CkuvPixmapCache::find("second"), nullptr);

    CkuvPixmapCache::setCacheLimit(2);
    ASSERT_TRUE(CkuvPixmapCache::insert("a", imageOfBytes(800)));
    ASSERT_TRUE(CkuvPixmapCache::insert("b", imageOfBytes(800)));
    // The look-up makes "a" the most recent, so "b" makes room for "c".
    ASSERT_NE(CkuvPixmapCache::find("a"), nullptr);
    ASSERT_TRUE(CkuvPixmapCache::insert("c", imageOfBytes(800)));
    EXPECT_NE(CkuvPixmapCache::find("a"), nullptr);
    EXPECT_EQ(CkuvPixmapCache::find("b"), nullptr);
    EXPECT_NE(CkuvPixmapCache::find("c"), nullptr);

    CkuvPixmapCache::setCacheLimit(1);
    EXPECT_LE(CkuvPMCache::instance()->totalCost(), 1024);
    EXPECT_EQ(CkuvPixmapCache::cacheLimit(), 1);
}

TEST_F(PixmapCache, LaterDrawingIntoTheSourceLeavesTheCachedImageAlone)
{
    CkuvImage img = imageOfBytes(64, 0xff0000ff);
    ASSERT_TRUE(CkuvPixmapCache::insert("icon", img));
    img.setPixel(0, 0, 0xffff0000);
    img.fill(CkuvRgba::fromRgba(0xff00ff00));

    CkuvImage out;
    ASSERT_TRUE(CkuvPixmapCache::find("icon", out));
    EXPECT_EQ(pixel(out, 0, 0), 0xff0000ffu);
    EXPECT_EQ(pixel(out, 15, 0), 0xff0000ffu);
}

TEST_F(PixmapCache, ClearForgetsImagesAndTheKeyTakesANewOne)
{
    ASSERT_TRUE(CkuvPixmapCache::insert("k", imageOfBytes(100, 0xff010203)));
    CkuvPixmapCache::clear();
    EXPECT_EQ(CkuvPixmapCache::find("k"), nullptr);
    EXPECT_EQ(CkuvPMCache::instance()->totalCost(), 0);

    // No tick has cleaned the key map yet; the new image must still be found.
    ASSERT_TRUE(CkuvPixmapCache::insert("k", imageOfBytes(100, 0xff040506)));
    ASSERT_NE(CkuvPixmapCache::find("k"), nullptr);
    EXPECT_EQ(pixel(*CkuvPixmapCache::find("k"), 0, 0), 0xff040506u);
}

TEST_F(PixmapCache, TicksShrinkTheCacheUntilItIsEmpty)
{
    CkuvPixmapCache::setCacheLimit(8);
    CkuvPMCache *pm = CkuvPMCache::instance();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(CkuvPixmapCache::insert("img" + std::to_string(i), imageOfBytes(1000)));
    EXPECT_TRUE(pm->timerRunning());
    EXPECT_FALSE(pm->isShrinking());

    // In use: at least the least recently used image goes.
    pm->tick();
    EXPECT_EQ(pm->totalCost(), 3000);
    EXPECT_EQ(CkuvPixmapCache::find("img0"), nullptr);
    EXPECT_EQ(pm->keyCount(), 3);
    EXPECT_FALSE(pm->isShrinking());

    // Idle: a quarter of the cost per tick, at the idle rate.
    pm->tick();
    EXPECT_EQ(pm->totalCost(), 2000);
    EXPECT_TRUE(pm->isShrinking());
    EXPECT_EQ(CkuvPixmapCache::find("img1"), nullptr);
    pm->tick();
    EXPECT_EQ(pm->totalCost(), 1000);
    EXPECT_TRUE(pm->timerRunning());
    pm->tick();
    EXPECT_EQ(pm->totalCost(), 0);
    EXPECT_EQ(pm->keyCount(), 0);
    EXPECT_FALSE(pm->timerRunning());

    // The first insertion afterwards starts it again at the normal rate.
    ASSERT_TRUE(CkuvPixmapCache::insert("again", imageOfBytes(1000)));
    EXPECT_TRUE(pm->timerRunning());
    EXPECT_FALSE(pm->isShrinking());
}
