// Painter state: colours, transforms, clipping, save and restore, by pixel probes.

#include "kuvpaintprobe.h"
#include "painting/kuvpaintdevice.h"
#include "painting/kuvpainter.h"

#include <gtest/gtest.h>

using namespace Zarvik;
using kuvtest::pixel;
using Canvas = kuvtest::Canvas;

namespace {

// These colours are opaque, so their premultiplied pixel value equals the plain one and probes can
// compare exactly.
const kuint32 red = 0xffff0000;
const kuint32 blue = 0xff0000ff;
const kuint32 clear = 0;


} // namespace

TEST(Painter, WithoutTargetIsInvalidAndIgnoresEverything)
{
    // A bare nullptr would fit both the image and the device constructor, so the casts choose the
    // overload.
    CkuvPainter none(static_cast<const CkuvImage *>(nullptr));
    CkuvPainter noDevice(static_cast<const CkuvPaintDevice *>(nullptr));
    CkuvPaintDevice empty;
    CkuvPainter onEmpty(&empty);
    // Each kind of missing target goes through the same calls, with save() and restore() in
    // balance. Drawing must do nothing and text must measure 0, while pen state is still kept.
    for (CkuvPainter *p : {&none, &noDevice, &onEmpty}) {
        EXPECT_FALSE(p->isValid());
        p->setPen(CkuvPen(CkuvRgba(255, 0, 0)));
        p->setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        p->save();
        p->rotate(30);
        p->setClipRect(CkuvRect(0, 0, 5, 5));
        p->drawRect(0, 0, 10, 10);
        p->drawText(0, 0, "x");
        p->restore();
        EXPECT_EQ(p->metricsText("abc"), 0);
        EXPECT_EQ(p->pen().color(), CkuvRgba(255, 0, 0)); // stored without a context
    }
}

// Later tests rely on these defaults: without antialiasing, edges on whole coordinates give full
// or empty pixels, and the identity matrix makes coordinates equal pixel positions.
TEST(Painter, StartsAliasedWindingOver)
{
    Canvas c;
    EXPECT_TRUE(c.painter.isValid());
    EXPECT_EQ(c.painter.antialiased(), CkuvPainter::AntialiasNone);
    EXPECT_EQ(c.painter.fillRule(), KUV::WindingFill);
    EXPECT_EQ(c.painter.compositionOperator(), CkuvPainter::CompositionSourceOver);
    EXPECT_TRUE(c.painter.matrix().isIdentity());
}

// The far edge is exclusive: 10 + 20 = 30, so column and row 29 are the last ones filled. The
// clear pixel at (9, 15) also shows that no outline is drawn around the shape.
TEST(Painter, FilledRectangleCoversExactlyItsPixels)
{
    Canvas c;
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawRect(10, 10, 20, 20);
    EXPECT_EQ(pixel(c.image, 10, 10), red);
    EXPECT_EQ(pixel(c.image, 20, 20), red);
    EXPECT_EQ(pixel(c.image, 29, 29), red);
    EXPECT_EQ(pixel(c.image, 30, 30), clear);
    EXPECT_EQ(pixel(c.image, 9, 15), clear);
}

TEST(Painter, ColoursReachCairoUnquantised)
{
    // Whole-percent steps would turn 1 into 0 and 254 into 252.
    const CkuvRgba colours[] = {CkuvRgba(1, 128, 254), CkuvRgba(3, 77, 199), CkuvRgba(255, 254, 2)};
    for (const CkuvRgba &col : colours) {
        Canvas c(4, 4);
        c.fillAll(col);
        // The fill takes its colour from the brush and the line below takes it from the pen, so
        // both routes into cairo are checked for exact channel values.
        EXPECT_EQ(pixel(c.image, 1, 1), col.rgba());
        CkuvImage line(4, 4, KUV::FormatArgb32);
        CkuvPainter p(&line);
        // A width of 4 centred on y = 2 spans rows 0 to 3, so the line covers the whole 4 x 4
        // image.
        p.setPen(CkuvPen(col, 4.0));
        p.drawLine(0, 2, 4, 2);
        EXPECT_EQ(pixel(line, 1, 1), col.rgba());
    }
}

TEST(Painter, TransformsMoveDrawing)
{
    Canvas c;
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.translate(50, 0);
    c.painter.drawRect(0, 0, 10, 10);
    EXPECT_EQ(pixel(c.image, 55, 5), red);
    // Where the rectangle would be if translate() had no effect.
    EXPECT_EQ(pixel(c.image, 5, 5), clear);

    // Transforms accumulate, so each part starts again from the identity.
    c.painter.resetMatrix();
    c.painter.scale(2, 2);
    c.painter.drawRect(10, 30, 5, 5); // lands on (20, 60)-(30, 70)
    EXPECT_EQ(pixel(c.image, 29, 69), red);
    // Lies inside the unscaled rectangle, columns 10 to 14 and rows 30 to 34, so it would be red
    // if the scale were ignored.
    EXPECT_EQ(pixel(c.image, 12, 32), clear);

    c.painter.resetMatrix();
    c.painter.translate(80, 80);
    c.painter.rotate(90); // counter-clockwise on screen: x now points up
    // After the turn a point (x, y) lands on (80 + y, 80 - x), so the 10 x 5 rectangle covers
    // columns 80 to 84 and rows 70 to 79. Translating first makes (80, 80) the centre of the turn.
    c.painter.drawRect(0, 0, 10, 5);
    EXPECT_EQ(pixel(c.image, 82, 75), red);
    // Would be red if the turn went clockwise; the probe after it would be red if there were no
    // turn at all.
    EXPECT_EQ(pixel(c.image, 77, 85), clear);
    EXPECT_EQ(pixel(c.image, 85, 82), clear);
    kuvtest::keepPng(c.image, "transforms");
}

TEST(Painter, SettingTheOriginDiscardsRotation)
{
    Canvas c;
    c.painter.setOrigin(CkuvPointF(10, 10));
    c.painter.rotate(30);
    // A new origin replaces the whole matrix instead of adding to it: the result is a plain shift
    // by (5, 5), neither (15, 15) nor anything still rotated.
    c.painter.setOrigin(CkuvPointF(5, 5));
    EXPECT_EQ(c.painter.matrix(), CkuvMatrix(1, 0, 0, 1, 5, 5));
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawRect(0, 0, 2, 2);
    EXPECT_EQ(pixel(c.image, 5, 5), red);
    EXPECT_EQ(pixel(c.image, 6, 6), red);
    EXPECT_EQ(pixel(c.image, 4, 4), clear);

    // setMatrix does not add the origin; a combined world matrix goes first.
    c.painter.setMatrix(CkuvMatrix(1, 0, 0, 1, 40, 0));
    // Passing true combines this matrix with the current one, so shifts of (40, 0) and (0, 40) put
    // the square at (40, 40). Had the origin (5, 5) been added as well, it would start at (45, 45)
    // and the probe would find nothing.
    c.painter.setWorldMatrix(CkuvMatrix(1, 0, 0, 1, 0, 40), true);
    c.painter.drawRect(0, 0, 2, 2);
    EXPECT_EQ(pixel(c.image, 40, 40), red);
}

TEST(Painter, ClipRectLimitsDrawing)
{
    Canvas c;
    c.painter.setClipRect(CkuvRect(10, 10, 20, 20));
    // fillAll() draws from -1000 to 2000, so only the clip can bound the result: columns and rows
    // 10 to 29.
    c.fillAll(CkuvRgba(255, 0, 0));
    EXPECT_EQ(pixel(c.image, 10, 10), red);  // inside, on the edge
    EXPECT_EQ(pixel(c.image, 29, 29), red);  // last pixel inside
    EXPECT_EQ(pixel(c.image, 30, 29), clear); // just outside
    EXPECT_EQ(pixel(c.image, 9, 10), clear);
    EXPECT_EQ(pixel(c.image, 60, 60), clear);
    kuvtest::keepPng(c.image, "cliprect");
}

// A clip that has become empty must not be mistaken for having no clip, which would let the fill
// cover the whole canvas. The cases reach the empty state through rectangles, through regions and
// through set operations.
TEST(Painter, EmptyClipClipsEverything)
{
    struct Case {
        const char *what;
        void (*clip)(CkuvPainter &);
    } cases[] = {
        {"disjoint intersection of rectangles",
         [](CkuvPainter &p) {
             p.setClipRect(CkuvRect(0, 0, 10, 10));
             // The first rectangle ends at column 9 and this one starts at 50, so nothing is left
             // in common.
             p.setClipRect(CkuvRect(50, 50, 10, 10), KUV::IntersectClip);
         }},
        {"empty rectangle", [](CkuvPainter &p) { p.setClipRect(CkuvRect()); }},
        {"empty region", [](CkuvPainter &p) { p.setClipRegion(CkuvRegion()); }},
        {"region minus itself",
         [](CkuvPainter &p) {
             p.setClipRegion(CkuvRegion(0, 0, 40, 40));
             p.setClipRegion(CkuvRegion(0, 0, 40, 40), KUV::SubtractClip);
         }},
    };
    for (const Case &k : cases) {
        // A fresh canvas for each case keeps the clip and the ink of one from affecting the next.
        Canvas c(50, 50);
        k.clip(c.painter);
        c.fillAll(CkuvRgba(255, 0, 0));
        EXPECT_EQ(kuvtest::inkCount(c.image), 0) << k.what;
    }
}

// The first clip covers columns 0 to 19 and the second 10 to 29. Column 5 is therefore only in the
// first, 15 in both, 25 only in the second and 35 in neither, which tells the five operations
// apart. Exclusive or, for example, keeps 5 and 25 and drops 15.
TEST(Painter, ClipOperationsCombineRegions)
{
    struct Case {
        KUV::ClipOperation op;
        kuint32 at5, at15, at25; // probes on the row y = 5
    } cases[] = {
        {KUV::ReplaceClip, clear, red, red},
        {KUV::UniteClip, red, red, red},
        {KUV::IntersectClip, clear, red, clear},
        {KUV::SubtractClip, red, clear, clear},
        {KUV::XorClip, red, clear, red},
    };
    for (const Case &k : cases) {
        Canvas c(40, 10);
        c.painter.setClipRect(CkuvRect(0, 0, 20, 10));
        c.painter.setClipRect(CkuvRect(10, 0, 20, 10), k.op);
        c.fillAll(CkuvRgba(255, 0, 0));
        EXPECT_EQ(pixel(c.image, 5, 5), k.at5) << "op " << k.op;
        EXPECT_EQ(pixel(c.image, 15, 5), k.at15) << "op " << k.op;
        EXPECT_EQ(pixel(c.image, 25, 5), k.at25) << "op " << k.op;
        EXPECT_EQ(pixel(c.image, 35, 5), clear) << "op " << k.op;
    }
}

TEST(Painter, ClipOnAnUnclippedPainter)
{
    // Intersecting with "no clip" gives the rectangle; uniting keeps everything;
    // subtracting cuts a hole out of everything.
    Canvas a(40, 10);
    // The clip covers columns 10 to 19, so column 5 is outside it and column 15 inside. Each
    // operation gets its own canvas because it must be the first clip on its painter.
    a.painter.setClipRect(CkuvRect(10, 0, 10, 10), KUV::IntersectClip);
    a.fillAll(CkuvRgba(255, 0, 0));
    EXPECT_EQ(pixel(a.image, 5, 5), clear);
    EXPECT_EQ(pixel(a.image, 15, 5), red);

    Canvas b(40, 10);
    b.painter.setClipRect(CkuvRect(10, 0, 10, 10), KUV::UniteClip);
    b.fillAll(CkuvRgba(255, 0, 0));
    // Outside the rectangle, yet still painted: an unclipped painter already allows everything,
    // and uniting must not shrink that.
    EXPECT_EQ(pixel(b.image, 5, 5), red);

    Canvas s(40, 10);
    s.painter.setClipRect(CkuvRect(10, 0, 10, 10), KUV::SubtractClip);
    s.fillAll(CkuvRgba(255, 0, 0));
    EXPECT_EQ(pixel(s.image, 5, 5), red);
    EXPECT_EQ(pixel(s.image, 15, 5), clear);
}

// The second clip narrows the painter's own region to 10 x 10. The caller's region must still
// equal the copy made beforehand, so the painter may not combine clips in the object it was given.
TEST(Painter, ClipLeavesTheCallersRegionAlone)
{
    Canvas c;
    const CkuvRegion r(0, 0, 50, 50);
    const CkuvRegion copy = r;
    c.painter.setClipRegion(r, KUV::ReplaceClip);
    c.painter.setClipRect(CkuvRect(20, 20, 10, 10), KUV::IntersectClip);
    EXPECT_EQ(r, copy);
}

TEST(Painter, ClipFollowsTheWorldMatrixAndResetClipClearsIt)
{
    Canvas c;
    c.painter.translate(50, 50);
    // The matrix is applied when the clip is set, so this clip covers (50, 50) to (59, 59) on the
    // canvas. Resetting the matrix afterwards does not move it back.
    c.painter.setClipRect(CkuvRect(0, 0, 10, 10));
    c.painter.resetMatrix();
    c.fillAll(CkuvRgba(255, 0, 0));
    EXPECT_EQ(pixel(c.image, 55, 55), red);
    EXPECT_EQ(pixel(c.image, 5, 5), clear);
    // Lifts the limit altogether, so the blue fill reaches (5, 5), which the red one could not.
    c.painter.resetClip();
    c.fillAll(CkuvRgba(0, 0, 255));
    EXPECT_EQ(pixel(c.image, 5, 5), blue);
}

TEST(Painter, ClipPath)
{
    Canvas c;
    CkuvPath ellipse;
    // The ellipse touches all four sides, with centre (50, 50) and radius 50. The pixel (2, 2) is
    // about 67 away from the centre, so the corners stay clear.
    ellipse.addEllipse(CkuvRectF(0, 0, 100, 100));
    c.painter.setClipPath(ellipse);
    c.fillAll(CkuvRgba(255, 0, 0));
    EXPECT_EQ(pixel(c.image, 50, 50), red);
    EXPECT_EQ(pixel(c.image, 2, 2), clear);
    EXPECT_EQ(pixel(c.image, 97, 97), clear);
    // A rectangle intersected into a path clip narrows it.
    c.painter.setClipRect(CkuvRect(0, 0, 50, 100), KUV::IntersectClip);
    c.fillAll(CkuvRgba(0, 0, 255));
    EXPECT_EQ(pixel(c.image, 30, 50), blue);
    // Inside the ellipse but right of column 49, so the narrowed clip keeps the earlier red from
    // being painted over.
    EXPECT_EQ(pixel(c.image, 70, 50), red);
    EXPECT_EQ(pixel(c.image, 2, 2), clear);
    kuvtest::keepPng(c.image, "clippath");
}

TEST(Painter, RestoreBringsBackBrushClipAndMatrix)
{
    Canvas c;
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.setClipRect(CkuvRect(0, 0, 60, 100));
    // From here to restore() brush, clip, matrix and operator are all changed, so each of them has
    // to come back.
    c.painter.save();
    c.painter.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    c.painter.setClipRect(CkuvRect(0, 0, 10, 10));
    c.painter.translate(30, 30);
    c.painter.setCompositionOperator(CkuvPainter::CompositionSource);
    c.painter.restore();
    EXPECT_EQ(c.painter.compositionOperator(), CkuvPainter::CompositionSourceOver);
    EXPECT_TRUE(c.painter.matrix().isIdentity());
    // If the shift by 30 had survived, this rectangle would start at (30, 30); if the inner clip
    // had survived, it would end at column 9. Either way (20, 20) would stay clear.
    c.painter.drawRect(0, 0, 100, 100);
    EXPECT_EQ(pixel(c.image, 20, 20), red);  // brush and clip from before the save
    EXPECT_EQ(pixel(c.image, 59, 50), red);
    EXPECT_EQ(pixel(c.image, 60, 50), clear); // outer clip still holds
    kuvtest::keepPng(c.image, "restore");
}

// An extra restore() has no saved state to return to and must not leave the painter unable to
// draw.
TEST(Painter, RestoreWithoutSaveLeavesThePainterUsable)
{
    Canvas c;
    c.painter.restore();
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawRect(0, 0, 5, 5);
    EXPECT_EQ(pixel(c.image, 2, 2), red);
}

TEST(Painter, SourceOperatorReplacesPixels)
{
    Canvas c;
    c.fillAll(CkuvRgba(255, 0, 0));
    c.painter.setCompositionOperator(CkuvPainter::CompositionSource);
    EXPECT_EQ(c.painter.compositionOperator(), CkuvPainter::CompositionSource);
    // A fully transparent colour changes nothing when painted over red, but the source operator
    // writes it as it is and so erases the square.
    c.painter.setBrush(CkuvBrush(CkuvRgba(0, 0, 0, 0)));
    c.painter.drawRect(0, 0, 10, 10);
    EXPECT_EQ(pixel(c.image, 5, 5), clear);
    EXPECT_EQ(pixel(c.image, 15, 5), red);
}

TEST(Painter, DashedPenLeavesGaps)
{
    Canvas c(100, 10);
    CkuvPen pen(CkuvRgba(255, 0, 0), 4.0, KUV::DashLine);
    // The lengths are in drawing units, not multiples of the pen width: 10 on and 10 off from x =
    // 0, so columns 5 and 25 are inked and 15 falls in the gap. Multiplied by the width of 4, the
    // first dash would reach 40 and cover column 15.
    pen.setDashes(CkuvVector<double>{10.0, 10.0});
    c.painter.setPen(pen);
    c.painter.drawLine(0, 5, 100, 5);
    EXPECT_EQ(pixel(c.image, 5, 5), red);
    EXPECT_EQ(pixel(c.image, 15, 5), clear);
    EXPECT_EQ(pixel(c.image, 25, 5), red);
    // A solid pen set afterwards draws without dashes.
    c.painter.setPen(CkuvPen(CkuvRgba(0, 0, 255), 4.0));
    // Follows the same path as the dashed line, so a dash pattern left behind in the context would
    // show as a gap at column 15.
    c.painter.drawLine(0, 5, 100, 5);
    EXPECT_EQ(pixel(c.image, 15, 5), blue);
}

TEST(Painter, GradientBrushAndPenBrush)
{
    Canvas c(100, 20);
    CkuvLinearGradient g(0, 0, 100, 0);
    g.addStop(0, CkuvRgba(255, 0, 0));
    g.addStop(1, CkuvRgba(0, 0, 255));
    c.painter.setBrush(CkuvBrush(g));
    c.painter.drawRect(0, 0, 100, 10);
    const kuint32 left = pixel(c.image, 2, 5), right = pixel(c.image, 97, 5);
    // The centre of column 2 is 2.5% along the gradient, which gives red about 249 and blue about
    // 6. The bounds of 240 and 15 leave room for rounding, and column 97 mirrors these values.
    EXPECT_GT((left >> 16) & 0xff, 240u);
    EXPECT_LT(left & 0xff, 15u);
    EXPECT_GT(right & 0xff, 240u);
    EXPECT_LT((right >> 16) & 0xff, 15u);

    // A pen can also be built from a brush. The line spans rows 13 to 16, clear of the gradient in
    // rows 0 to 9.
    c.painter.setPen(CkuvPen(CkuvBrush(CkuvRgba(0, 255, 0)), 4.0));
    c.painter.drawLine(0, 15, 100, 15);
    EXPECT_EQ(pixel(c.image, 50, 15), 0xff00ff00);
    kuvtest::keepPng(c.image, "gradient");
}
