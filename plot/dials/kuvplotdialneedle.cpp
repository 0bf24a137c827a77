/*
 * Draws the needles a dial can show: an arrow or plain line, a two-ended compass needle and a wind
 * arrow. The public draw moves the painter to the centre and rotates it, so each drawNeedle builds
 * its shape along the x axis with the pivot at 0, 0. It also saves and restores the painter, which
 * leaves drawNeedle free to change pen, brush and matrix. Colours come from the palette that each
 * needle's constructor fills with a few roles and are looked up for the requested colour group.
 */
#include "plot/dials/kuvplotdialneedle.h"

#include "kernel/tools/kuvgradient.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmath.h"
#include "window/kuvapplication.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

CkuvRgba groupColor(const CkuvPalette &pal, int group, int role) { return pal.brush(group, role).color(); }

// A palette with only the given roles set, the same in every colour group.
CkuvPalette rolePalette(std::initializer_list<std::pair<int, CkuvRgba>> roles)
{
    CkuvPalette pal;
    pal.detach();
    for (const auto &r : roles)
        pal.setBrush(CkuvPalette::All, r.first, CkuvBrush(r.second));
    return pal;
}

// One half lit, one half in shadow, with a quarter of the knob on each side.
void plotDrawShadedPointer(CkuvPainter *painter, const CkuvRgba &light, const CkuvRgba &dark, double length,
                           double width)
{
    // The tip tapers over a tenth of the length, but at least 5: a length of 100 and a width of 16
    // give a taper of 10 and a knob 24 across.
    const double peak = std::max(length / 10.0, 5.0);
    const double knobWidth = width + 8;
    const CkuvRectF knobRect(-knobWidth / 2, -knobWidth / 2, knobWidth, knobWidth);

    CkuvPath lightPath;
    lightPath.moveTo(0, 0);
    lightPath.lineTo(0.0, 0.5 * width);
    lightPath.lineTo(length - peak, 0.5 * width);
    lightPath.lineTo(length, 0.0);
    lightPath.lineTo(0.0, 0.0);
    CkuvPath lightArc;
    // The quarter sweeps to the same side of the axis as this half of the pointer, so the colour
    // split runs straight through shaft and knob.
    lightArc.arcTo(knobRect, 0.0, -90.0);
    lightPath.addPath(lightArc);

    CkuvPath darkPath;
    darkPath.moveTo(0, 0);
    darkPath.lineTo(0.0, -0.5 * width);
    darkPath.lineTo(length - peak, -0.5 * width);
    darkPath.lineTo(length, 0.0);
    darkPath.lineTo(0.0, 0.0);
    CkuvPath darkArc;
    darkArc.arcTo(knobRect, 0.0, 90.0);
    darkPath.addPath(darkArc);

    painter->save();
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(CkuvBrush(light));
    painter->drawPath(lightPath);
    painter->setBrush(CkuvBrush(dark));
    painter->drawPath(darkPath);
    painter->restore();
}

void fillPath(CkuvPainter *painter, const CkuvPath &path, const CkuvBrush &brush)
{
    painter->setBrush(brush);
    painter->drawPath(path);
}

} // namespace

// Starts from the application's palette; the needle constructors below replace it.
CkuvPlotDialNeedle::CkuvPlotDialNeedle() : d_palette(CkuvApplication::palette()) {}

CkuvPlotDialNeedle::~CkuvPlotDialNeedle() = default;

void CkuvPlotDialNeedle::setPalette(const CkuvPalette &palette) { d_palette = palette; }

const CkuvPalette &CkuvPlotDialNeedle::palette() const { return d_palette; }

void CkuvPlotDialNeedle::draw(CkuvPainter *painter, const CkuvPointF &center, double length, double direction,
                              CkuvPalette::ColorGroup group) const
{
    painter->save();
    painter->translate(center.x(), center.y());
    painter->rotate(-direction);
    drawNeedle(painter, length, group);
    painter->restore();
}

void CkuvPlotDialNeedle::drawKnob(CkuvPainter *painter, double width, const CkuvBrush &brush, bool sunken) const
{
    // A palette derived from the one colour supplies rim shades that match the brush.
    const CkuvPalette pal(brush.color());
    CkuvRgba c1 = pal.brush(CkuvPalette::Current, CkuvPalette::Light).color();
    CkuvRgba c2 = pal.brush(CkuvPalette::Current, CkuvPalette::Dark).color();
    // With the shades swapped the dark one is at the upper left, so the knob looks pressed in.
    if (sunken)
        std::swap(c1, c2);
    // The pivot is mapped to device coordinates because the matrix is reset below. Otherwise the
    // rim's shading would turn with the needle; this way its first shade stays at the upper left
    // at each angle.
    const CkuvPointF c = painter->matrix().map(CkuvPointF(0.0, 0.0));
    const CkuvRectF rect(c.x() - width / 2, c.y() - width / 2, width, width);
    CkuvLinearGradient gradient(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height());
    gradient.addStop(0.0, c1);
    // The shades stay flat up to 0.3 and from 0.7, which keeps the blend in the middle of the rim.
    gradient.addStop(0.3, c1);
    gradient.addStop(0.7, c2);
    gradient.addStop(1.0, c2);
    painter->save();
    painter->setMatrix(CkuvMatrix());
    painter->setPen(CkuvPen(CkuvBrush(gradient), 1.0));
    painter->setBrush(brush);
    painter->drawEllipse(rect);
    painter->restore();
}

CkuvPlotDialSimpleNeedle::CkuvPlotDialSimpleNeedle(Style style, bool hasKnob, const CkuvRgba &mid,
                                                   const CkuvRgba &base)
    : d_style(style), d_hasKnob(hasKnob), d_width(-1.0)
{
    setPalette(rolePalette({{CkuvPalette::Mid, mid}, {CkuvPalette::Base, base}}));
}

void CkuvPlotDialSimpleNeedle::setWidth(double width) { d_width = width; }
double CkuvPlotDialSimpleNeedle::width() const { return d_width; }

double CkuvPlotDialSimpleNeedle::effectiveWidth(double length) const
{
    // A width of 0 or less, such as the initial -1, means automatic. An arrow of length 150 gets
    // 9, one of length 50 gets the minimum of 6, and the other style gets 5.
    if (d_width > 0.0)
        return d_width;
    return d_style == Arrow ? std::max(length * 0.06, 6.0) : 5.0;
}

double CkuvPlotDialSimpleNeedle::knobSize(double length) const
{
    const double w = effectiveWidth(length);
    // The length limits an arrow's knob so that it does not swamp a short needle: length 50 and
    // width 6 give min(12, 10) = 10. The line's automatic width of 5 gives a knob of 15.
    return d_style == Arrow ? std::min(2.0 * w, 0.2 * length) : std::max(3.0 * w, 5.0);
}

void CkuvPlotDialSimpleNeedle::drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const
{
    const CkuvPalette &pal = palette();
    const double w = effectiveWidth(length);
    if (d_style == Arrow) {
        // For length 150 and width 9 the peak is 3.6: the sides narrow from 4.5 at the pivot to
        // 2.7 at 146.4, then meet at the tip.
        const double peak = std::max(0.4 * w, 2.0);
        CkuvPath path;
        path.moveTo(0, 0);
        path.lineTo(0.0, 0.5 * w);
        path.lineTo(length - peak, 0.3 * w);
        path.lineTo(length, 0.0);
        path.lineTo(length - peak, -0.3 * w);
        path.lineTo(0.0, -0.5 * w);
        const CkuvRectF br = path.boundingRect();
        // The two shades colour the outline only; the area is filled with the Mid brush itself.
        const CkuvPalette midPal(groupColor(pal, group, CkuvPalette::Mid));
        const CkuvRgba c1 = midPal.brush(CkuvPalette::Current, CkuvPalette::Light).color();
        const CkuvRgba c2 = midPal.brush(CkuvPalette::Current, CkuvPalette::Dark).color();
        CkuvLinearGradient gradient(br.x(), br.y(), br.x(), br.y() + br.height());
        gradient.addStop(0.0, c1);
        gradient.addStop(0.5, c1);
        // Two stops this close make a hard change at the axis, so one long edge is light and the
        // other dark, with no blend between.
        gradient.addStop(0.5001, c2);
        gradient.addStop(1.0, c2);
        painter->setPen(CkuvPen(CkuvBrush(gradient), 1.0, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
        painter->setBrush(pal.brush(group, CkuvPalette::Mid));
        painter->drawPath(path);
    } else {
        painter->setPen(CkuvPen(pal.brush(group, CkuvPalette::Mid), w));
        painter->drawLine(0.0, 0.0, length, 0.0);
    }
    // The knob goes last because it has to cover the pivot end of the needle.
    const double k = knobSize(length);
    if (d_hasKnob && k > 0.0)
        drawKnob(painter, k, pal.brush(group, CkuvPalette::Base), false);
}

CkuvPlotCompassMagnetNeedle::CkuvPlotCompassMagnetNeedle(Style style, const CkuvRgba &light, const CkuvRgba &dark)
    : d_style(style)
{
    // Base is not a parameter: it is a fixed light grey and colours the knob of the thin style.
    setPalette(rolePalette({{CkuvPalette::Light, light},
                            {CkuvPalette::Dark, dark},
                            {CkuvPalette::Base, CkuvRgba(240, 240, 240)}}));
}

// The minimum takes over below a length of 18: a length of 12 gives 3 instead of 2.
double CkuvPlotCompassMagnetNeedle::thinWidth(double length) { return std::max(length / 6.0, 3.0); }

double CkuvPlotCompassMagnetNeedle::triangleWidth(double length) { return plotRound(length / 3.0); }

void CkuvPlotCompassMagnetNeedle::drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const
{
    const CkuvPalette &pal = palette();
    const CkuvRgba light = groupColor(pal, group, CkuvPalette::Light);
    const CkuvRgba dark = groupColor(pal, group, CkuvPalette::Dark);
    if (d_style == ThinStyle) {
        const double w = thinWidth(length);
        plotDrawShadedPointer(painter, light.light(110), light.dark(110), length, w);
        // The second pointer is the same shape after half a turn, so the dark end points the
        // opposite way. The turn need not be undone: draw restores the painter, and drawKnob
        // depends only on where the pivot maps.
        painter->rotate(180.0);
        plotDrawShadedPointer(painter, dark.light(110), dark.dark(110), length, w);
        drawKnob(painter, w, pal.brush(group, CkuvPalette::Base), true);
        return;
    }
    const double w = triangleWidth(length);
    // Four triangles meet at the pivot, two for each end, with a lighter and a darker shade on
    // either side of the axis. A length of 100 gives w = 33, so they reach 16.5 to each side.
    struct Thorn {
        double tipX, sideY;
        CkuvRgba color;
    } const thorns[] = {{length, w / 2, light.light(110)},
                        {length, -w / 2, light.dark(110)},
                        {-length, w / 2, dark.light(110)},
                        {-length, -w / 2, dark.dark(110)}};
    painter->setPen(CkuvPen(KUV::NoLine));
    for (const Thorn &t : thorns) {
        CkuvPath path;
        path.moveTo(0, 0);
        path.lineTo(t.tipX, 0.0);
        path.lineTo(0.0, t.sideY);
        fillPath(painter, path, CkuvBrush(t.color));
    }
}

CkuvPlotCompassWindArrow::CkuvPlotCompassWindArrow(Style style, const CkuvRgba &light, const CkuvRgba &dark)
    : d_style(style)
{
    setPalette(rolePalette({{CkuvPalette::Light, light}, {CkuvPalette::Dark, dark}}));
}

void CkuvPlotCompassWindArrow::drawNeedle(CkuvPainter *painter, double length, CkuvPalette::ColorGroup group) const
{
    const CkuvPalette &pal = palette();
    painter->setPen(CkuvPen(KUV::NoLine));
    if (d_style == Style2) {
        // The two triangles mirror each other and share the axis from the pivot to 0.7 of the
        // length. Their outer corners lie at the full length, 0.3 of it to each side, which leaves
        // a notch at the far end.
        CkuvPath upper;
        upper.moveTo(0, 0);
        upper.lineTo(0.7 * length, 0.0);
        upper.lineTo(length, 0.3 * length);
        fillPath(painter, upper, pal.brush(group, CkuvPalette::Light));
        CkuvPath lower;
        lower.moveTo(0, 0);
        lower.lineTo(0.7 * length, 0.0);
        lower.lineTo(length, -0.3 * length);
        fillPath(painter, lower, pal.brush(group, CkuvPalette::Dark));
        return;
    }
    // Each pair is a distance as a share of the length and an angle in degrees from the axis. The
    // entries mirror around the 0 degree one, which keeps the arrow symmetric; changing one side
    // means changing its partner.
    static const double points[7][2] = {{0.4, -45}, {0.3, -20}, {1.0, -15}, {0.8, 0},
                                        {1.0, 15},  {0.3, 20},  {0.4, 45}};
    CkuvPath path;
    path.moveTo(0, 0);
    for (const auto &p : points) {
        // For length 100 the pair 1.0 and 15 lands at about (96.6, -25.9).
        const double a = p[1] * M_PI / 180.0;
        path.lineTo(length * p[0] * plotFastCos(a), -length * p[0] * plotFastSin(a));
    }
    // This shape is filled with Light alone, so the dark colour matters only to Style2.
    fillPath(painter, path, pal.brush(group, CkuvPalette::Light));
}

} // namespace Zarvik
