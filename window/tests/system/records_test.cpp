// Window-system records, window event classes and cursors.

#include "kernel/tests/kuvtestsupport.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Zarvik;

TEST(WindowRecords, SetDataCopiesOrBorrowsAndClears)
{
    CkuvRegionCommand c;
    // Before the first setData the length is -1, which tells a record that never had raw data from
    // one set to zero bytes.
    EXPECT_EQ(c.rawLength, -1);
    char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    c.setData(bytes, 8, true);
    EXPECT_TRUE(c.ownsRaw);
    EXPECT_NE(c.rawData, bytes);
    EXPECT_EQ(std::memcmp(c.rawData, bytes, 8), 0);
    c.setData(bytes, -3, true); // a negative length changes nothing
    EXPECT_EQ(c.rawLength, 8);
    // Clearing drops ownership as well: the copy flag is true here, yet with no bytes to copy
    // ownsRaw ends false.
    c.setData(nullptr, 0, true);
    EXPECT_EQ(c.rawData, nullptr);
    EXPECT_EQ(c.rawLength, 0);
    EXPECT_FALSE(c.ownsRaw);
    // Without the copy flag the record keeps the caller's pointer, so bytes has to outlive every
    // use of c.rawData.
    c.setData(bytes, 8, false);
    EXPECT_EQ(c.rawData, bytes);
    EXPECT_FALSE(c.ownsRaw);
}

TEST(WindowRecords, QueuedCopiesOwnTheirRawData)
{
    CkuvRegionNameCommand name;
    name.set(1004, "main", "Clamp page");
    // The type number alone picks the class to build, and the cast below relies on that; copyFrom
    // then fills the new record.
    std::unique_ptr<CkuvWindowCommand> copy(CkuvWindowCommand::factory(name.type));
    copy->copyFrom(&name);
    const CkuvRegionNameCommand *n = static_cast<CkuvRegionNameCommand *>(copy.get());
    EXPECT_EQ(n->windowId(), 1004);
    EXPECT_EQ(n->name, "main");
    EXPECT_EQ(n->caption, "Clamp page");
    EXPECT_NE(n->rawData, name.rawData);

    CkuvRegionCommand region;
    CkuvRegion r(CkuvRect(0, 0, 10, 10));
    // Two separate rectangles, so the comparison at the end fails if the copy carries only the
    // first one or just the bounds.
    r += CkuvRect(20, 5, 4, 4);
    region.set(1000, 77, true, r);
    std::unique_ptr<CkuvWindowCommand> rc(CkuvWindowCommand::factory(region.type));
    rc->copyFrom(&region);
    const CkuvRegionCommand *rcopy = static_cast<CkuvRegionCommand *>(rc.get());
    EXPECT_EQ(rcopy->shmId(), 77);
    EXPECT_TRUE(rcopy->opaque());
    EXPECT_EQ(rcopy->region(), r);
}

TEST(WindowRecords, RectangleCountBeyondRawDataIsCut)
{
    CkuvRepaintRegionCommand c;
    c.set(1000, true, CkuvRegion(CkuvRect(1, 2, 3, 4)));
    // Word 2 is the rectangle count. It now claims a million while the raw data still holds one,
    // and region() must stop at that one.
    c.setWord(2, 1000000);
    EXPECT_EQ(c.region(), CkuvRegion(CkuvRect(1, 2, 3, 4)));

    // Inverted rectangles and those beyond any screen are dropped.
    const kint32 words[12] = {0, 0, 9, 9, 5, 5, 2, 2, -2000000000, 0, 2000000000, 10};
    // Four words a rectangle, as left, top, right and bottom with inclusive edges: 0, 0, 9, 9
    // reads back as 10 by 10. The second has its right edge 2 before its left edge 5; the third
    // would be 4000000001 wide, more than an int holds.
    c.setData(reinterpret_cast<const char *>(words), sizeof words, true);
    // The count matches the three stored rectangles, so what goes missing is dropped for its
    // coordinates and not by the cut tested above.
    c.setWord(2, 3);
    EXPECT_EQ(c.region(), CkuvRegion(CkuvRect(0, 0, 10, 10)));
}

TEST(WindowRecords, FactoriesRefuseUnknownTypes)
{
    // The capture has to start before the factory calls, since the refusals are reported on
    // standard output.
    kuvtest::StdoutCapture out;
    EXPECT_EQ(CkuvWindowCommand::factory(2), nullptr);
    EXPECT_EQ(CkuvEventData::factory(5), nullptr);
    const std::string text = out.text();
    EXPECT_NE(text.find("CkuvWindowCommand::factory : Type error - got 00000002!"), std::string::npos);
    EXPECT_NE(text.find("CkuvEventData::factory() : Protocol error - got 00000005!"), std::string::npos);
    std::unique_ptr<CkuvEventData> max(CkuvEventData::factory(CkuvEventData::MaxWindowRect));
    EXPECT_EQ(static_cast<CkuvMaxWindowRectEventData *>(max.get())->rect(), CkuvRect());
}

TEST(WindowRecords, KeyRecordKeepsSixteenBitCharacters)
{
    CkuvKeyEventData k;
    // The character -1 keeps its low sixteen bits and reads back as 0xFFFF, not as a negative
    // number.
    k.set(1000, 0x41, -1, 0x04000000, true, true);
    EXPECT_EQ(k.character(), 0xFFFF);
    k.set(1000, 0x41, 0x4E2D, 0, false, false);
    EXPECT_EQ(k.character(), 0x4E2D);
    EXPECT_FALSE(k.isPress());
    EXPECT_FALSE(k.isAutoRepeat());
}

TEST(WindowEvents, PaintFamilyAndFocus)
{
    // Braces are needed: with parentheses this line would declare a function.
    CkuvPaintEvent empty{CkuvRegion()};
    EXPECT_TRUE(empty.rect().isEmpty());
    CkuvUpdateEvent a(CkuvRect(0, 0, 10, 10));
    CkuvUpdateEvent b(CkuvRect(20, 0, 5, 5));
    a.unite(b);
    // The rectangle is the bounding box, x from 0 to 24, while the region keeps both parts: (22,
    // 8) lies inside the box but below the second part, which ends at y 4.
    EXPECT_EQ(a.rect(), CkuvRect(0, 0, 25, 10));
    EXPECT_TRUE(a.region().contains(CkuvPoint(22, 2)));
    EXPECT_FALSE(a.region().contains(CkuvPoint(22, 8)));
    CkuvRepaintSurfaceEvent s(1003, CkuvRect(1, 1, 2, 2));
    EXPECT_EQ(s.winId(), 1003);
    EXPECT_EQ(int(s.type()), 246);

    // Type 100 is focus gained and 101 focus lost; any other type, such as 38, answers false to
    // both questions.
    CkuvFocusEvent in(100, 7), out(101, 0), other(38, 0);
    EXPECT_TRUE(in.getFocus());
    EXPECT_FALSE(in.loseFocus());
    EXPECT_TRUE(out.loseFocus());
    EXPECT_FALSE(other.getFocus());
    EXPECT_FALSE(other.loseFocus());
    EXPECT_EQ(in.reason(), 7);
}

TEST(Cursors, SharedShapesAndHandles)
{
    // A shape number out of range becomes shape 0 rather than the nearest valid one.
    CkuvCursor big(30);
    EXPECT_EQ(big.shape(), 0);
    EXPECT_EQ(CkuvCursor(3).handle(), 3);

    CkuvCursor a(0), b(0);
    // Read while a and b still share one shape; setShape then moves b alone to another, which
    // lowers a's count by one.
    const int before = a.refCount();
    b.setShape(4);
    EXPECT_EQ(a.shape(), 0);
    EXPECT_EQ(b.shape(), 4);
    EXPECT_EQ(a.refCount(), before - 1);
    CkuvCursor c = b;
    EXPECT_EQ(c.refCount(), b.refCount());

    // From a named shape, as forms write it; the shape is the handle.
    const CkuvCursor split(KUV::SplitHCursor);
    EXPECT_EQ(split.shape(), 12);
    EXPECT_EQ(split.handle(), 12);
    EXPECT_EQ(CkuvCursor(static_cast<KUV::CursorShape>(2)).shape(), KUV::CrossCursor);
    const CkuvCursorShape beam = KUV::IBeamCursor;
    EXPECT_EQ(CkuvCursor(beam).shape(), 4);
}

TEST(Cursors, SystemCursorsAndPixels)
{
    EXPECT_EQ(CkuvCursorWrapper::systemCursor(6), CkuvCursorWrapper::systemCursor(6));
    EXPECT_EQ(CkuvCursorWrapper::systemCursor(6)->image().width(), 16);
    EXPECT_EQ(CkuvCursorWrapper::systemCursor(3)->hotX(), 15);
    // Numbers beyond either end give the very object of shape 0, as the pointers show.
    EXPECT_EQ(CkuvCursorWrapper::systemCursor(20), CkuvCursorWrapper::systemCursor(0));
    EXPECT_EQ(CkuvCursorWrapper::systemCursor(-1), CkuvCursorWrapper::systemCursor(0));
    // A valid shape can still have a null image, so code that draws a cursor has to allow for it.
    EXPECT_TRUE(CkuvCursorWrapper::systemCursor(10)->image().isNull());

    // Bit pairs (data, mask) in the first row: (1,1) (0,1) (1,0) (0,0).
    kuint8 data[2 * 16] = {};
    // Two bytes make a row of 16 pixels. All bits start at zero, so only the pixels set below
    // differ from transparent.
    kuint8 mask[2 * 16] = {};
    // The lowest bit is the leftmost pixel: 0x05 sets data for pixels 0 and 2, and 0x03 sets the
    // mask for pixels 0 and 1.
    data[0] = 0x05;
    mask[0] = 0x03;
    CkuvCursorWrapper w;
    w.set(data, mask, 16, 16, 2, 3);
    const kuint32 *row = reinterpret_cast<const kuint32 *>(w.image().scanLine(0));
    EXPECT_EQ(row[0], 0xFF000000u);
    EXPECT_EQ(row[1], 0xFFFFFFFFu);
    EXPECT_EQ(row[2], 0xFFC3C3C3u);
    EXPECT_EQ(row[3], 0u);
    // The region follows the mask alone: pixel 1 is in it, while pixel 2, grey in the image, has
    // no mask bit and stays out.
    EXPECT_TRUE(w.region().contains(CkuvPoint(1, 0)));
    EXPECT_FALSE(w.region().contains(CkuvPoint(2, 0)));
    CkuvCursorWrapper::cleanupSystemCursors();
}
