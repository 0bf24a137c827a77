/*
 * Draws a star of two-coloured thorns for the inside of a compass scale and keeps the palette and
 * shape settings for it. A caller gives draw a centre, a radius and a north angle; draw switches a
 * copy of the palette to the requested colour group and passes it on with the stored settings to
 * the static drawRose. Because drawRose can also be called directly, it corrects the thorn count,
 * level count and shrink factor itself. The setters change stored values and request no repaint.
 */
#include "plot/dials/kuvplotcompassrose.h"

#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

CkuvPlotCompassRose::CkuvPlotCompassRose() : d_palette(CkuvApplication::palette()) {}
CkuvPlotCompassRose::~CkuvPlotCompassRose() = default;
void CkuvPlotCompassRose::setPalette(const CkuvPalette &palette) { d_palette = palette; }
const CkuvPalette &CkuvPlotCompassRose::palette() const { return d_palette; }

struct CkuvPlotSimpleCompassRose::PrivateData {
    double width = 0.2;
    int numThorns = 4;
    int numThornLevels = -1;
    double shrinkFactor = 0.9;
};

CkuvPlotSimpleCompassRose::CkuvPlotSimpleCompassRose(int numThorns, int numThornLevels) : d_data(new PrivateData)
{
    // The count is stored as given, so numThorns() may return 6 here, while drawRose rounds it up
    // to 8 for drawing.
    d_data->numThorns = numThorns;
    d_data->numThornLevels = numThornLevels;
    CkuvPalette pal;
    pal.detach();
    pal.setBrush(CkuvPalette::All, CkuvPalette::Dark, CkuvBrush(CkuvRgba(128, 128, 255)));
    pal.setBrush(CkuvPalette::All, CkuvPalette::Light, CkuvBrush(CkuvRgba(192, 255, 255)));
    setPalette(pal);
}

CkuvPlotSimpleCompassRose::~CkuvPlotSimpleCompassRose() { delete d_data; }

// This is half the width of a thorn's base as a share of its length: 0.2 on a thorn of 100 puts
// the base points 20 from the centre.
void CkuvPlotSimpleCompassRose::setWidth(double width) { d_data->width = std::max(0.03, std::min(width, 0.4)); }
double CkuvPlotSimpleCompassRose::width() const { return d_data->width; }

int CkuvPlotSimpleCompassRose::correctedThorns(int count)
{
    if (count <= 3)
        return 4;
    // Integer division rounds up to a multiple of 4: 5 gives 8 / 4 * 4 = 8, and 8 gives 11 / 4 * 4
    // = 8.
    return (count + 3) / 4 * 4;
}

void CkuvPlotSimpleCompassRose::setNumThorns(int count) { d_data->numThorns = correctedThorns(count); }
int CkuvPlotSimpleCompassRose::numThorns() const { return d_data->numThorns; }
void CkuvPlotSimpleCompassRose::setNumThornLevels(int count) { d_data->numThornLevels = count; }
int CkuvPlotSimpleCompassRose::numThornLevels() const { return d_data->numThornLevels; }
void CkuvPlotSimpleCompassRose::setShrinkFactor(double factor) { d_data->shrinkFactor = factor; }
double CkuvPlotSimpleCompassRose::shrinkFactor() const { return d_data->shrinkFactor; }

void CkuvPlotSimpleCompassRose::draw(CkuvPainter *painter, const CkuvPointF &center, double radius, double north,
                                     CkuvPalette::ColorGroup group) const
{
    CkuvPalette pal = palette();
    pal.setCurrentColorGroup(group);
    drawRose(painter, pal, center, radius, north, d_data->width, d_data->numThorns, d_data->numThornLevels,
             d_data->shrinkFactor);
}

namespace {

CkuvPointF polar(const CkuvPointF &c, double r, double a)
{
    return CkuvPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
}

// Where the infinite extensions of the two lines meet; (0, 0) for parallel lines.
CkuvPointF crossing(const CkuvLineF &a, const CkuvLineF &b)
{
    CkuvPointF at;
    if (a.intersects(b, &at) == CkuvLineF::NoIntersection)
        return CkuvPointF(0.0, 0.0);
    return at;
}

} // namespace

void CkuvPlotSimpleCompassRose::drawRose(CkuvPainter *painter, const CkuvPalette &palette, const CkuvPointF &center,
                                         double radius, double north, double width, int numThorns,
                                         int numThornLevels, double shrinkFactor)
{
    const int n = correctedThorns(numThorns);
    // Zero or less asks for one level per four thorns. 16 thorns ask for 4 levels, but the loop
    // ends after 3 because the fourth step would be 180 degrees.
    const int levels = numThornLevels <= 0 ? n / 4 : numThornLevels;
    const double shrink = std::max(0.5, std::min(shrinkFactor, 1.0));
    const double origin = north * M_PI / 180.0;
    painter->save();
    painter->setPen(CkuvPen(KUV::NoLine));
    for (int j = 1; j <= levels; ++j) {
        // Fine levels come first, so the long main thorns are painted over the short ones. With n
        // = 8 the steps are 45 and then 90 degrees.
        const double step = std::pow(2.0, j) * M_PI / n;
        if (step > M_PI_2)
            break;
        double r = radius;
        // Each coarser level still to come shrinks this one, up to three times. With 2 levels and
        // a factor of 0.9, level 1 reaches 0.9 of the radius and level 2 all of it.
        for (int k = j; k <= j + 2; ++k)
            if (k < levels)
                r *= shrink;
        const double leaf = 2.0 * M_PI / step > 32 ? 16.0 : r * width;
        for (double a = origin; a < origin + 2.0 * M_PI; a += step) {
            const CkuvPointF tip = polar(center, r, a);
            const CkuvPointF left = polar(center, leaf, a + M_PI_2);
            const CkuvPointF right = polar(center, leaf, a - M_PI_2);
            const CkuvPointF halfPlus = polar(center, r, a + step / 2.0);
            const CkuvPointF halfMinus = polar(center, r, a - step / 2.0);
            CkuvPolygonF dark;
            // The outer corner lies on the bisector towards the next thorn, so neighbouring halves
            // meet there without overlapping. With r = 100, leaf = 20 and a 90 degree step it is
            // about 16.7 along and 16.7 across the thorn.
            dark << center << tip << crossing(CkuvLineF(center, halfPlus), CkuvLineF(left, tip));
            painter->setBrush(palette.brush(CkuvPalette::Current, CkuvPalette::Dark));
            painter->drawPolygon(dark);
            CkuvPolygonF light;
            light << center << tip << crossing(CkuvLineF(center, halfMinus), CkuvLineF(right, tip));
            painter->setBrush(palette.brush(CkuvPalette::Current, CkuvPalette::Light));
            painter->drawPolygon(light);
        }
    }
    painter->restore();
}

} // namespace Zarvik
