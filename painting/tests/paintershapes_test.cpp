// Painter shapes: which pixels a pen strokes and a brush fills.

#include "kuvpaintprobe.h"
#include "painting/kuvpainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Zarvik;
using kuvtest::alphaAt;
using kuvtest::pixel;
using Canvas = kuvtest::Canvas;

namespace {

// Pixels compare as whole 32-bit values with alpha in the top byte, so matching red also demands
// full opacity. A plain 0u stands for a pixel that nothing touched.
const kuint32 red = 0xffff0000;
const kuint32 green = 0xff00ff00;


} // namespace

TEST(PainterShapes, RectangleFillStrokeOrNothing)
{
    // A fill from 0 to 10 covers columns 0 to 9, so column 10 stays empty. An outline would ink
    // that column, so the probe also shows that a painter without setPen strokes nothing.
    Canvas fillOnly(40, 40);
    fillOnly.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    fillOnly.painter.drawRect(0, 0, 10, 10);
    EXPECT_EQ(pixel(fillOnly.image, 5, 5), red);
    EXPECT_EQ(pixel(fillOnly.image, 10, 5), 0u);

    Canvas both(40, 40);
    // The two-pixel stroke reaches one pixel to either side of the edge. At x = 10 it spans 9 to
    // 11, which is columns 9 and 10, and at x = 30 columns 29 and 30. Column 8 must stay clear.
    both.painter.setPen(CkuvPen(CkuvRgba(0, 255, 0), 2.0));
    both.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    both.painter.drawRect(10, 10, 20, 20);
    EXPECT_EQ(pixel(both.image, 20, 20), red);   // fill inside
    EXPECT_EQ(pixel(both.image, 9, 20), green);  // stroke straddles the edge
    EXPECT_EQ(pixel(both.image, 10, 20), green);
    EXPECT_EQ(pixel(both.image, 30, 20), green);
    EXPECT_EQ(pixel(both.image, 8, 20), 0u);
    kuvtest::keepPng(both.image, "rect");

    // With both pen and brush switched off, shapes that would cross the whole canvas must leave no
    // ink. The point is included because it is drawn with the pen too.
    Canvas none(40, 40);
    none.painter.setPen(CkuvPen(KUV::NoLine));
    none.painter.setBrush(CkuvBrush(KUV::NoBrush));
    none.painter.drawRect(0, 0, 40, 40);
    none.painter.drawLine(0, 0, 40, 40);
    none.painter.drawPoint(5, 5);
    EXPECT_EQ(kuvtest::inkCount(none.image), 0);
}

TEST(PainterShapes, LinesAndPoints)
{
    Canvas c;
    c.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0), 2.0));
    // A pen 2 wide centred on y = 10 covers rows 9 and 10. The probe at x = 55 lies past the end
    // at 50, so a line that overshoots is caught.
    c.painter.drawLine(10, 10, 50, 10);
    EXPECT_EQ(pixel(c.image, 30, 9), red);
    EXPECT_EQ(pixel(c.image, 30, 10), red);
    EXPECT_EQ(pixel(c.image, 30, 12), 0u);
    EXPECT_EQ(pixel(c.image, 55, 10), 0u);

    // The probes sit on one line apiece: (80, 40) is on the horizontal and (60, 80) on the
    // vertical, so losing either line fails the test.
    CkuvVector<CkuvLineF> lines;
    lines.append(CkuvLineF(0, 40, 100, 40));
    lines.append(CkuvLineF(60, 0, 60, 100));
    c.painter.drawLines(lines);
    EXPECT_EQ(pixel(c.image, 80, 40), red);
    EXPECT_EQ(pixel(c.image, 60, 80), red);

    // The boxes around the points are loose, so the exact shape of a point is not fixed here. The
    // empty box between (20, 70) and (30, 80) shows that the points are not joined by a line.
    const CkuvPoint points[] = {CkuvPoint(20, 70), CkuvPoint(30, 80)};
    c.painter.drawPoints(points, 2);
    EXPECT_TRUE(kuvtest::anyInk(c.image, 18, 68, 23, 73));
    EXPECT_TRUE(kuvtest::anyInk(c.image, 28, 78, 33, 83));
    EXPECT_FALSE(kuvtest::anyInk(c.image, 22, 74, 27, 77));
    // A count of zero and a null array must both be accepted. The null comes with a count of 3, so
    // checking the count alone would still read through it. No probe follows: returning normally
    // is what passes.
    c.painter.drawPoints(points, 0);
    c.painter.drawPoints(static_cast<const CkuvPoint *>(nullptr), 3);
    kuvtest::keepPng(c.image, "lines");
}

TEST(PainterShapes, PolygonOutlineStaysOpenFillCloses)
{
    // The points give a top edge at y = 10 and a right edge at x = 90. The side that would close
    // the triangle is the diagonal through (50, 50), which is where the box probe looks for ink.
    const CkuvPointF tri[] = {CkuvPointF(10, 10), CkuvPointF(90, 10), CkuvPointF(90, 90)};
    Canvas pen;
    pen.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0), 2.0));
    pen.painter.drawPolygon(tri, 3);
    EXPECT_EQ(pixel(pen.image, 50, 10), red);
    EXPECT_EQ(pixel(pen.image, 90, 50), red);
    EXPECT_FALSE(kuvtest::anyInk(pen.image, 45, 45, 55, 55)); // closing edge not stroked

    // The same three points under a brush are filled as a closed triangle. (70, 30) lies above the
    // diagonal y = x and is inside, while (30, 70) lies below it and is outside.
    Canvas brush;
    brush.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    CkuvPolygonF poly;
    for (const CkuvPointF &p : tri)
        poly.append(p);
    brush.painter.drawPolygon(poly);
    EXPECT_EQ(pixel(brush.image, 70, 30), red);
    EXPECT_EQ(pixel(brush.image, 30, 70), 0u);

    // One point or none makes no edge, so nothing may be stroked, not even a dot at the single
    // point.
    Canvas tooFew;
    tooFew.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0), 2.0));
    tooFew.painter.drawPolygon(tri, 1);
    tooFew.painter.drawPolygon(CkuvPolygonF());
    EXPECT_EQ(kuvtest::inkCount(tooFew.image), 0);
}

TEST(PainterShapes, FillRuleDecidesTheInnerSquare)
{
    CkuvPath path;
    path.addRect(CkuvRectF(0, 0, 60, 60));
    path.addRect(CkuvRectF(20, 20, 20, 20));
    // No fill rule is set, so this pins the default. Both rectangles run the same way round, which
    // gives the inner square a winding number of 2; being nonzero, it is filled.
    Canvas winding(60, 60);
    winding.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    winding.painter.drawPath(path);
    EXPECT_EQ(pixel(winding.image, 30, 30), red);
    EXPECT_EQ(pixel(winding.image, 10, 10), red);

    Canvas oddEven(60, 60);
    // The same path now leaves a hole: a ray out of the inner square crosses two edges, an even
    // number, while one from (10, 10) in the ring crosses an odd number.
    oddEven.painter.setFillRule(KUV::OddEvenFill);
    oddEven.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    oddEven.painter.drawPath(path);
    EXPECT_EQ(pixel(oddEven.image, 30, 30), 0u);
    EXPECT_EQ(pixel(oddEven.image, 10, 10), red);
}

TEST(PainterShapes, Ellipse)
{
    Canvas c;
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    // The box gives centre (50, 25) and radii 50 and 25. The probes at (3, 3) and (96, 47) are
    // inside the box but outside the curve, so a filled rectangle would fail.
    c.painter.drawEllipse(0, 0, 100, 50);
    EXPECT_EQ(pixel(c.image, 50, 25), red);
    EXPECT_EQ(pixel(c.image, 2, 25), red);
    EXPECT_EQ(pixel(c.image, 50, 2), red);
    EXPECT_EQ(pixel(c.image, 3, 3), 0u);
    EXPECT_EQ(pixel(c.image, 96, 47), 0u);
    EXPECT_EQ(pixel(c.image, 50, 55), 0u);
}

TEST(PainterShapes, RoundedRectRadii)
{
    // Relative 50 % of half of 100 × 50: radii 25 × 12.5.
    Canvas rel;
    rel.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    rel.painter.drawRoundedRect(0, 0, 100, 50, 50, 50, KUV::RelativeSize);
    EXPECT_EQ(pixel(rel.image, 50, 25), red);
    EXPECT_EQ(pixel(rel.image, 2, 25), red);  // straight left side
    EXPECT_EQ(pixel(rel.image, 50, 1), red);  // straight top
    EXPECT_EQ(pixel(rel.image, 3, 2), 0u);    // rounded corner
    // The corner's centre is (25, 12.5). Pixel (20, 2) has its middle 4.5 across and 10 up from
    // there, and 0.18² + 0.8² is about 0.67, below 1, so it is inside. For (3, 2) the sum is about
    // 1.38, outside.
    EXPECT_EQ(pixel(rel.image, 20, 2), red);  // 25 wide corner ends before x = 25
    EXPECT_EQ(pixel(rel.image, 50, 49), 0u);  // outline ends on the last row, 48
    kuvtest::keepPng(rel.image, "roundedrect");

    // Absolute 80 × 80 is capped at 50 × 25: a stadium.
    Canvas abs;
    abs.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    abs.painter.drawRoundedRect(CkuvRectF(0, 0, 100, 50), 80, 80, KUV::AbsoluteSize);
    EXPECT_EQ(pixel(abs.image, 50, 25), red);
    EXPECT_EQ(pixel(abs.image, 50, 1), red);
    // The same pixel was red with the smaller radii. With radii 50 × 25 the corner's centre is
    // (50, 25), and 0.59² + 0.9² is about 1.16, so the pixel now falls outside the curve.
    EXPECT_EQ(pixel(abs.image, 20, 2), 0u);
    EXPECT_EQ(pixel(abs.image, 2, 24), red);
}

TEST(PainterShapes, PiesStartWhereTheAngleSays)
{
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock, so 1440 is a
    // quarter and 5760 a full turn. The last three rows start a full turn or more away from zero
    // and must be reduced: 5760 + 1440 acts as 90 degrees. In the fourth row, a span of 720 fills
    // 45 degrees.
    struct Case {
        int start, span;
        CkuvPoint in, out1, out2;
    } cases[] = {
        {0, 1440, CkuvPoint(75, 25), CkuvPoint(25, 25), CkuvPoint(75, 75)},     // upper right
        {-1440, 1440, CkuvPoint(75, 75), CkuvPoint(75, 25), CkuvPoint(25, 75)}, // from 270 degrees
        {5760 + 1440, 1440, CkuvPoint(25, 25), CkuvPoint(75, 25), CkuvPoint(25, 75)},
        {5760, 720, CkuvPoint(85, 40), CkuvPoint(85, 60), CkuvPoint(40, 20)},
        {-5760, 1440, CkuvPoint(75, 25), CkuvPoint(25, 25), CkuvPoint(75, 75)},
    };
    for (const Case &k : cases) {
        // A fresh canvas for each case keeps an earlier pie from colouring the pixels expected to
        // be empty.
        Canvas c;
        c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        c.painter.drawPie(CkuvRectF(0, 0, 100, 100), k.start, k.span);
        // The start angles all differ, so printing the start is enough to tell which row failed.
        EXPECT_EQ(pixel(c.image, k.in.x(), k.in.y()), red) << k.start;
        EXPECT_EQ(pixel(c.image, k.out1.x(), k.out1.y()), 0u) << k.start;
        EXPECT_EQ(pixel(c.image, k.out2.x(), k.out2.y()), 0u) << k.start;
    }
}

TEST(PainterShapes, ArcAndChord)
{
    Canvas chord;
    chord.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    // The quarter arc runs from (100, 50) to (50, 0), so the chord is the line x - y = 50. At (80,
    // 20) the difference is 60, on the arc's side. At (60, 40) it is 20, a place that a pie would
    // have filled.
    chord.painter.drawChord(CkuvRectF(0, 0, 100, 100), 0, 1440);
    EXPECT_EQ(pixel(chord.image, 80, 20), red);  // between arc and chord
    EXPECT_EQ(pixel(chord.image, 60, 40), 0u);   // on the centre's side of the chord
    kuvtest::keepPng(chord.image, "chord");

    Canvas arc;
    arc.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0), 2.0));
    // A span of 2880 is 180 degrees. The empty box around the centre shows that neither the
    // diameter nor any radius is stroked, and the empty one at the bottom that the arc stops
    // halfway.
    arc.painter.drawArc(0, 0, 100, 100, 0, 2880); // upper half
    EXPECT_TRUE(kuvtest::anyInk(arc.image, 45, 0, 55, 3));
    EXPECT_FALSE(kuvtest::anyInk(arc.image, 45, 97, 55, 100));
    EXPECT_FALSE(kuvtest::anyInk(arc.image, 40, 40, 60, 60));
}

TEST(PainterShapes, PathWithCurves)
{
    Canvas c;
    CkuvPath path;
    path.moveTo(10, 90);
    // At its middle the curve has y = (90 + 3·10 + 3·10 + 90) / 8 = 30. Pixel (50, 20) lies
    // between the curve and its control points, so it would turn red if the control points were
    // joined by straight lines.
    path.cubicTo(CkuvPointF(10, 10), CkuvPointF(90, 10), CkuvPointF(90, 90));
    path.closeSubPath();
    c.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.painter.drawPath(path);
    EXPECT_EQ(pixel(c.image, 50, 60), red);
    EXPECT_EQ(pixel(c.image, 50, 20), 0u); // the curve peaks at y = 30
    EXPECT_EQ(pixel(c.image, 5, 5), 0u);
}

TEST(PainterShapes, AntialiasingSoftensEdges)
{
    Canvas sharp;
    sharp.painter.setAntialiased(CkuvPainter::AntialiasNone);
    sharp.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    // The left edge at 10.5 cuts column 10 in half. Without antialiasing the pixel is either fully
    // on or fully off, and both are accepted because the edge runs through the pixel's middle.
    sharp.painter.drawRect(10.5, 10.5, 20, 20);
    Canvas smooth;
    smooth.painter.setAntialiased(CkuvPainter::AntialiasFast);
    EXPECT_EQ(smooth.painter.antialiased(), CkuvPainter::AntialiasFast);
    smooth.painter.setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
    smooth.painter.drawRect(10.5, 10.5, 20, 20);
    // Only a partial alpha is required, not an exact half, so the test does not depend on how
    // finely the rasteriser measures coverage.
    const int a = alphaAt(smooth.image, 10, 20);
    EXPECT_GT(a, 0);
    EXPECT_LT(a, 255);
    EXPECT_TRUE(alphaAt(sharp.image, 10, 20) == 0 || alphaAt(sharp.image, 10, 20) == 255);
}

// A one-pixel pen at whole coordinate n covers pixel n alone, sharp or smooth;
// a two-pixel pen and fills stay where they were.
TEST(PainterShapes, ThinLinesLandOnTheirPixel)
{
    for (int aa : {int(CkuvPainter::AntialiasNone), int(CkuvPainter::AntialiasFast)}) {
        SCOPED_TRACE(aa);
        Canvas c(60, 60);
        c.painter.setAntialiased(CkuvPainter::AntialiasMode(aa));
        c.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0)));
        c.painter.drawLine(5, 3, 20, 3);
        c.painter.drawLine(3, 5, 3, 20);
        // The outline of a rectangle 9 wide at x = 10 has its right side on column 10 + 9 = 19, so
        // the ink spans ten columns.
        c.painter.drawRect(10, 10, 9, 9);
        // Three points give an open corner of two strokes. The probes check both free ends, (30,
        // 20) and (40, 10), and also that the joint at (30, 10) does not spill to (29, 9).
        CkuvPointF corner[3] = {CkuvPointF(30, 20), CkuvPointF(30, 10), CkuvPointF(40, 10)};
        c.painter.drawPolygon(corner, 3);
        CkuvVector<CkuvLineF> lines;
        lines.append(CkuvLineF(45, 30, 55, 30));
        c.painter.drawLines(lines);
        c.painter.drawEllipse(30, 30, 10, 10);
        kuvtest::keepPng(c.image, aa == CkuvPainter::AntialiasNone ? "thinlines_sharp" : "thinlines_smooth");

        // The neighbours on both sides are probed because a one-pixel line left on the whole
        // coordinate y = 3 would span 2.5 to 3.5. Smoothed, that would tint rows 2 and 3 by half
        // instead of making row 3 solid red.
        struct Probe { int x, y; kuint32 want; } probes[] = {
            {12, 3, red}, {12, 2, 0}, {12, 4, 0},     // horizontal line on row 3
            {5, 3, red}, {20, 3, red}, {4, 3, 0}, {21, 3, 0}, // both end pixels
            {3, 5, red}, {3, 20, red}, {3, 4, 0}, {3, 21, 0},
            {3, 12, red}, {2, 12, 0}, {4, 12, 0},     // vertical line on column 3
            {14, 10, red}, {14, 9, 0}, {14, 11, 0},   // rectangle top
            {10, 14, red}, {9, 14, 0}, {11, 14, 0},   // left
            {19, 14, red}, {18, 14, 0}, {20, 14, 0},  // right at x + w
            {14, 19, red}, {14, 18, 0}, {14, 20, 0},  // bottom at y + h
            {30, 15, red}, {29, 15, 0}, {35, 10, red}, {35, 9, 0}, // polyline
            {30, 20, red}, {30, 21, 0}, {40, 10, red}, {41, 10, 0}, {30, 10, red}, {29, 9, 0},
            {50, 30, red}, {50, 29, 0}, {50, 31, 0},  // drawLines
        };
        for (const Probe &p : probes)
            EXPECT_EQ(pixel(c.image, p.x, p.y), p.want) << p.x << "," << p.y;
        // The ellipse's curves are not exact, so its extremes are mostly covered.
        const Probe ellipse[] = {{35, 30, red}, {35, 29, 0}, {30, 35, red}, {29, 35, 0},
                                 {40, 35, red}, {41, 35, 0}, {35, 40, red}, {35, 41, 0}};
        // Here a pixel counts as inked from alpha 0x80, about half covered, so the soft curve
        // passes while its four extremes must still fall on columns and rows 30 and 40.
        for (const Probe &p : ellipse)
            EXPECT_EQ(alphaAt(c.image, p.x, p.y) >= 0x80, p.want != 0) << p.x << "," << p.y;
    }

    // An even width needs no shift: centred on y = 10 it covers rows 9 and 10 exactly. Moved by
    // half a pixel it would reach 11.5 and ink row 11.
    Canvas wide(40, 40);
    wide.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0), 2));
    wide.painter.drawLine(5, 10, 30, 10);
    EXPECT_EQ(pixel(wide.image, 15, 9), red);
    EXPECT_EQ(pixel(wide.image, 15, 10), red);
    EXPECT_EQ(pixel(wide.image, 15, 11), 0u);

    Canvas filled(40, 40);
    // A default-constructed pen draws no outline: column 20, where the right side of a one-pixel
    // outline would land, stays empty. The fill keeps to 10 through 19.
    filled.painter.setPen(CkuvPen());
    filled.painter.setBrush(CkuvBrush(CkuvRgba(0, 255, 0)));
    filled.painter.drawRect(10, 10, 10, 10);
    EXPECT_EQ(pixel(filled.image, 10, 10), green);
    EXPECT_EQ(pixel(filled.image, 19, 19), green);
    EXPECT_EQ(pixel(filled.image, 20, 15), 0u);
    EXPECT_EQ(pixel(filled.image, 9, 15), 0u);
}

// Lines drawn as the whole pixels they cover must match cairo's stroke byte
// for byte (the reference strokes as the painter does: a one-pixel pen on
// whole coordinates shifted half a pixel, butt ends squared).
void strokeLikeThePainter(cairo_t *cr, const CkuvPen &pen, const std::vector<CkuvLineF> &lines)
{
    const CkuvRgba c = pen.color();
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
    cairo_set_line_width(cr, pen.widthF());
    // The cast depends on the pen's cap values being numbered like cairo's: butt 0, round 1,
    // square 2.
    cairo_set_line_cap(cr, cairo_line_cap_t(pen.penCap()));
    const CkuvVector<double> dashes = pen.dashes();
    if (pen.penType() == KUV::DashLine)
        cairo_set_dash(cr, dashes.constData(), dashes.size(), pen.dashOffset());
    // The decision is made for the path as a whole. One line at y = 2.5 keeps the others unshifted
    // too, even those on whole coordinates.
    bool whole = true;
    for (const CkuvLineF &l : lines)
        for (double v : {l.x1(), l.y1(), l.x2(), l.y2()})
            whole = whole && v == std::floor(v);
    // The width is the pen's own, before any matrix, so 0.5 and 1 are shifted and 2 is not.
    if (whole && pen.widthF() > 0 && pen.widthF() <= 1) {
        // The shift must precede the points of the path, which are transformed as they are added.
        // It counts in the current units: under the setup that scales x by 2, it moves a line one
        // whole pixel sideways.
        cairo_translate(cr, 0.5, 0.5);
        // A line from 5 to 20 shifted to 5.5 to 20.5 would cover its end pixels by half. Square
        // ends stretch it to 5 to 21, so pixels 5 and 20 are full. Dashes are left out because the
        // longer ends would close gaps of 1 under a one-pixel pen.
        if (pen.penCap() == KUV::ButtCap && pen.penType() != KUV::DashLine)
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    }
    for (const CkuvLineF &l : lines) {
        cairo_move_to(cr, l.x1(), l.y1());
        cairo_line_to(cr, l.x2(), l.y2());
    }
    // One stroke for all the lines blends a crossing once. Stroking them one by one would darken
    // the crossings of a translucent colour.
    cairo_stroke(cr);
}

TEST(PainterShapes, LinesAndFilledRectsMatchCairo)
{
    // Each setup makes the same change twice, once through the painter and once directly in cairo,
    // so the two functions of a row have to be kept equivalent.
    struct Setup {
        const char *name;
        void (*painter)(CkuvPainter &);
        void (*cairo)(cairo_t *);
    } setups[] = {
        {"plain", [](CkuvPainter &) {}, [](cairo_t *) {}},
        {"clipped", [](CkuvPainter &p) { p.setClipRect(CkuvRect(7, 6, 9, 11)); },
         [](cairo_t *cr) {
             cairo_rectangle(cr, 7, 6, 9, 11);
             cairo_clip(cr);
         }},
        {"shifted", [](CkuvPainter &p) { p.translate(2, -3); }, [](cairo_t *cr) { cairo_translate(cr, 2, -3); }},
        {"half shift", [](CkuvPainter &p) { p.translate(0.5, 0); }, [](cairo_t *cr) { cairo_translate(cr, 0.5, 0); }},
        {"scaled", [](CkuvPainter &p) { p.scale(2, 1); }, [](cairo_t *cr) { cairo_scale(cr, 2, 1); }},
        {"smooth", [](CkuvPainter &p) { p.setAntialiased(CkuvPainter::AntialiasBest); },
         [](cairo_t *cr) { cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST); }},
        {"fast", [](CkuvPainter &p) { p.setAntialiased(CkuvPainter::AntialiasFast); },
         [](cairo_t *cr) { cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST); }},
    };
    // The translucent colours exercise blending and rounding. At alpha 1 a premultiplied channel
    // can be no more than 0 or 1, so a different rounding shows up at once.
    const CkuvRgba colours[] = {CkuvRgba(255, 0, 0), CkuvRgba(1, 254, 127), CkuvRgba(0, 0, 255, 128),
                                CkuvRgba(10, 200, 30, 1)};
    CkuvVector<double> dash;
    dash.append(2);
    dash.append(1);
    CkuvPen dashed(colours[0], 1, KUV::DashLine);
    dashed.setDashes(dash);
    // The colour given here is a placeholder that the loop replaces; what sets the pens apart is
    // width, cap and dash.
    const CkuvPen pens[] = {
        CkuvPen(colours[0]), CkuvPen(colours[0], 2), CkuvPen(colours[0], 0.5),
        CkuvPen(colours[0], 1, KUV::SolidLine, KUV::SquareCap), CkuvPen(colours[0], 1, KUV::SolidLine, KUV::RoundCap),
        dashed,
    };
    // Horizontal and vertical, both ways, lengths 0, 1 and many, whole and
    // half-pixel, partly off the image; slanted and off-centre ones stroked.
    const double single[][4] = {
        {3, 8, 17, 8}, {17, 8, 3, 8}, {9, 2, 9, 18}, {9, 18, 9, 2}, {5, 5, 5, 5}, {5, 5, 6, 5}, {5, 5, 5, 6},
        {3, 8.5, 17, 8.5}, {17, 8.5, 3, 8.5}, {9.5, 2, 9.5, 18}, {9.5, 18, 9.5, 2}, {4, 6.5, 5, 6.5},
        {4, 6.5, 4, 6.5}, {4.5, 6, 4.5, 7}, {-4, 10.5, 30, 10.5}, {12.5, -5, 12.5, 40}, {3.5, 8.5, 17.5, 8.5},
        {3, 8.25, 17, 8.25}, {2, 3, 15, 12}, {0, 19, 19, 19}, {19.5, 0, 19.5, 20},
    };
    std::vector<std::vector<CkuvLineF>> paths;
    for (const auto &l : single)
        paths.push_back({CkuvLineF(l[0], l[1], l[2], l[3])});
    // Several lines in one path, crossing: a stroke covers a pixel once.
    paths.push_back({CkuvLineF(2, 4, 16, 4), CkuvLineF(4, 2, 4, 16), CkuvLineF(2, 15, 16, 15)});
    // The third line runs back over the first one. With a translucent pen, its pixels must still
    // be blended a single time.
    paths.push_back({CkuvLineF(2, 4.5, 16, 4.5), CkuvLineF(4.5, 2, 4.5, 16), CkuvLineF(16, 4.5, 2, 4.5)});
    paths.push_back({CkuvLineF(2, 4, 16, 4), CkuvLineF(4, 2, 10, 16)});
    // This path mixes a whole row with one at y = 2.5, so the whole-coordinate treatment must be
    // refused for both lines.
    paths.push_back({CkuvLineF(2, 4, 16, 4), CkuvLineF(4, 2.5, 10, 2.5)});
    for (const Setup &s : setups)
        for (int pi = 0; pi < int(sizeof pens / sizeof pens[0]); ++pi)
            for (const CkuvRgba &colour : colours)
                for (const std::vector<CkuvLineF> &path : paths)
                    for (bool one : {true, false}) {
                        // drawLine takes a single line, so longer paths go through drawLines
                        // alone, while single lines are tried through both calls.
                        if (one && path.size() > 1)
                            continue;
                        CkuvPen pen = pens[pi];
                        pen.setColor(colour);
                        Canvas drawn(20, 20), ref(20, 20);
                        // Both images start from the same translucent colour, so blending with
                        // what is already there is compared, alpha included. This comes before the
                        // setup, whose clip could otherwise limit the fill.
                        for (Canvas *c : {&drawn, &ref})
                            c->fillAll(CkuvRgba(40, 90, 160, 200));
                        s.painter(drawn.painter);
                        drawn.painter.setPen(pen);
                        if (one) {
                            drawn.painter.drawLine(path[0]);
                        } else {
                            CkuvVector<CkuvLineF> lines;
                            for (const CkuvLineF &l : path)
                                lines.append(l);
                            drawn.painter.drawLines(lines);
                        }
                        // A second cairo context is about to draw on the surface, so anything
                        // still pending from the fill has to be written out first.
                        cairo_surface_flush(ref.image.surface());
                        cairo_t *cr = cairo_create(ref.image.surface());
                        // This has to come before the setup, because the smooth and fast rows
                        // replace it with their own antialiasing. The setup's matrix must in turn
                        // be in place before the half-pixel shift is added.
                        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                        s.cairo(cr);
                        strokeLikeThePainter(cr, pen, path);
                        cairo_destroy(cr);
                        cairo_surface_mark_dirty(ref.image.surface());
                        // The images must be identical, with no tolerance. ASSERT ends the whole
                        // test at the first differing pixel, and the message names the combination
                        // that led to it.
                        for (int y = 0; y < 20; ++y)
                            for (int x = 0; x < 20; ++x)
                                ASSERT_EQ(pixel(drawn.image, x, y), pixel(ref.image, x, y))
                                    << s.name << " pen " << pi << " alpha " << int(colour.alpha()) << " first line "
                                    << path[0].x1() << "," << path[0].y1() << " " << path[0].x2() << ","
                                    << path[0].y2() << " of " << path.size() << (one ? " drawLine" : " drawLines")
                                    << " at " << x << "," << y;
                    }
    // Rectangles the brush alone fills: whole corners, either way round,
    // empty, off the image (translucent colours and odd matrices fall back).
    const double rects[][4] = {{3, 4, 10, 7}, {13, 11, -10, -7}, {5, 5, 0, 6}, {5, 5, 6, 0}, {-3, -2, 30, 8},
                               {15, 12, 9, 9}, {0, 0, 1, 1}};
    // The painter's own fill under a fractional matrix is not cairo's plain fill; those stay as they were.
    for (const Setup &s : setups)
        for (const CkuvRgba &colour : colours)
            for (const auto &r : rects) {
                // Setups are recognised by their text, so renaming one of these two would bring it
                // back into the comparison.
                if (std::string(s.name) == "half shift" || std::string(s.name) == "scaled")
                    continue;
                Canvas drawn(20, 20), ref(20, 20);
                for (Canvas *c : {&drawn, &ref})
                    c->fillAll(CkuvRgba(40, 90, 160, 200));
                s.painter(drawn.painter);
                // With the pen off, the pixels come from the brush alone, which is what the plain
                // cairo fill below produces.
                drawn.painter.setPen(CkuvPen(KUV::NoLine));
                drawn.painter.setBrush(CkuvBrush(colour));
                // Negative sizes run backwards from the corner: 13, 11 with -10, -7 covers the
                // same area as 3, 4 with 10, 7. A width or height of zero must leave the
                // background unchanged.
                drawn.painter.drawRect(r[0], r[1], r[2], r[3]);
                cairo_surface_flush(ref.image.surface());
                cairo_t *cr = cairo_create(ref.image.surface());
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                s.cairo(cr);
                cairo_set_source_rgba(cr, colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0,
                                      colour.alpha() / 255.0);
                // cairo takes negative sizes as well and merely traces the outline the other way
                // round, which its default winding rule fills alike.
                cairo_rectangle(cr, r[0], r[1], r[2], r[3]);
                cairo_fill(cr);
                cairo_destroy(cr);
                cairo_surface_mark_dirty(ref.image.surface());
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 20; ++x)
                        ASSERT_EQ(pixel(drawn.image, x, y), pixel(ref.image, x, y))
                            << s.name << " alpha " << int(colour.alpha()) << " rect " << r[0] << "," << r[1] << " "
                            << r[2] << "x" << r[3] << " at " << x << "," << y;
            }
}
