/*
 * Shows one value on a round face and lets the mouse change it: it lays out frame, scale and
 * needle, paints them, and turns pointer positions back into values. Changes of value, origin, arc
 * or mode go through sliderChange, which sets the angle range of the scale draw; the needle angle
 * and dragging then read that range through scaleMap. Parts that stand still are kept in an image,
 * which invalidateCache drops so that the next paint rebuilds it. In a drag, isScrollPosition has
 * to accept the press first, because it stores the offsets scrolledTo works with.
 */
#include "plot/dials/kuvplotdial.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "plot/dials/kuvplotdialneedle.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotroundscaledraw.h"
#include "plot/scales/kuvplotscalemap.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

struct CkuvPlotDial::PrivateData {
    Shadow frameShadow = Sunken;
    int lineWidth = 0;
    Mode mode = RotateNeedle;
    double origin = 90.0;
    double minScaleArc = 0.0;
    double maxScaleArc = 0.0;
    CkuvPlotDialNeedle *needle = nullptr;
    // Both drag fields are in degrees and mutable because const methods write them. This one is
    // the start of the scale's angle range at the press; dragOffset is the angle between pointer
    // and needle.
    mutable double pressPaintStart = 0.0;
    mutable double dragOffset = 0.0;
    CkuvImage cache;
};

CkuvPlotDial::CkuvPlotDial(CkuvWidget *parent) : CkuvPlotAbstractSlider(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotDial";
    storeherits("CkuvPlotDial");
    setFocusPolicy(KUV::TabFocus);
    // The circle inside the frame is base-coloured; the one inside the scale (window text)
    // starts the same, so only the outer one shows.
    CkuvPalette p = palette();
    for (int group = CkuvPalette::Active; group < CkuvPalette::NColorGroups; ++group)
        p.setBrush(group, CkuvPalette::WindowText, CkuvBrush(p.brush(group, CkuvPalette::Base).color()));
    setPalette(p);
    CkuvPlotRoundScaleDraw *sd = new CkuvPlotRoundScaleDraw;
    sd->setRadius(0.0);
    // The scale draw must be in place before sliderChange, since setAngleRange does nothing
    // without one.
    setAbstractScaleDraw(sd);
    sliderChange();
    // The stored arc starts as 0 to 0, so this counts as a change and opens the full circle.
    setScaleArc(0.0, 360.0);
    setScaleMaxMajor(10);
    setScaleMaxMinor(5);
    setValue(0.0);
}

CkuvPlotDial::~CkuvPlotDial()
{
    delete d_data->needle;
    delete d_data;
}

bool CkuvPlotDial::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Writes use the public setters, so clamping, cache handling and repaints match a direct call.
    // Enums travel as int. A null name or argv goes straight to the base class.
    if (name && argv) {
        if (kuv_strcmp(name, "lineWidth"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return lineWidth(); },
                                          [this](int v) { setLineWidth(v); });
        if (kuv_strcmp(name, "frameShadow"))
            return kuvAnswerProperty<int>(call, argv, "Shadow", [this] { return int(frameShadow()); },
                                          [this](int v) { setFrameShadow(Shadow(v)); });
        if (kuv_strcmp(name, "mode"))
            return kuvAnswerProperty<int>(call, argv, "Mode", [this] { return int(mode()); },
                                          [this](int v) { setMode(Mode(v)); });
        if (kuv_strcmp(name, "origin"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return origin(); },
                                             [this](double v) { setOrigin(v); });
        if (kuv_strcmp(name, "minScaleArc"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return minScaleArc(); },
                                             [this](double v) { setMinScaleArc(v); });
        if (kuv_strcmp(name, "maxScaleArc"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return maxScaleArc(); },
                                             [this](double v) { setMaxScaleArc(v); });
    }
    return CkuvPlotAbstractSlider::kuv_metacall(call, name, argv);
}

// This requests no repaint; that is left to the caller.
void CkuvPlotDial::invalidateCache() { d_data->cache = CkuvImage(); }

void CkuvPlotDial::setFrameShadow(Shadow shadow)
{
    if (shadow == d_data->frameShadow)
        return;
    invalidateCache();
    d_data->frameShadow = shadow;
    // Without a line width no frame is drawn, so a new shadow needs no repaint.
    if (d_data->lineWidth > 0)
        update();
}

CkuvPlotDial::Shadow CkuvPlotDial::frameShadow() const { return d_data->frameShadow; }

void CkuvPlotDial::setLineWidth(int width)
{
    // Negative widths become 0 before the comparison, so setting -3 on a dial without a frame
    // changes nothing.
    width = std::max(width, 0);
    if (width == d_data->lineWidth)
        return;
    invalidateCache();
    d_data->lineWidth = width;
    update();
}

int CkuvPlotDial::lineWidth() const { return d_data->lineWidth; }

void CkuvPlotDial::setMode(Mode mode)
{
    if (mode == d_data->mode)
        return;
    // The image holds scale and frame in one mode, frame and needle in the other, so it cannot
    // outlive a switch. The angle range depends on the value in RotateScale only, hence the
    // sliderChange below.
    invalidateCache();
    d_data->mode = mode;
    sliderChange();
}

CkuvPlotDial::Mode CkuvPlotDial::mode() const { return d_data->mode; }

void CkuvPlotDial::setOrigin(double origin)
{
    invalidateCache();
    d_data->origin = origin;
    sliderChange();
}

double CkuvPlotDial::origin() const { return d_data->origin; }

void CkuvPlotDial::setScaleArc(double minArc, double maxArc)
{
    // A full turn has to survive the reduction, because fmod would turn 360 into 0 and close the
    // arc. Other angles lose whole turns: 450 becomes 90.
    if (minArc != 360.0 && minArc != -360.0)
        minArc = std::fmod(minArc, 360.0);
    if (maxArc != 360.0 && maxArc != -360.0)
        maxArc = std::fmod(maxArc, 360.0);
    // The ends are sorted, and a span above one turn is cut at the upper end: -180 and 270 become
    // -180 and 180.
    double lo = std::min(minArc, maxArc), hi = std::max(minArc, maxArc);
    if (hi - lo > 360.0)
        hi = lo + 360.0;
    if (lo == d_data->minScaleArc && hi == d_data->maxScaleArc)
        return;
    d_data->minScaleArc = lo;
    d_data->maxScaleArc = hi;
    invalidateCache();
    sliderChange();
}

// Moving one end past the other swaps them: a minimum of 200 on an arc of 0 to 90 gives 90 to 200.
void CkuvPlotDial::setMinScaleArc(double minArc) { setScaleArc(minArc, d_data->maxScaleArc); }
double CkuvPlotDial::minScaleArc() const { return d_data->minScaleArc; }
void CkuvPlotDial::setMaxScaleArc(double maxArc) { setScaleArc(d_data->minScaleArc, maxArc); }
double CkuvPlotDial::maxScaleArc() const { return d_data->maxScaleArc; }

void CkuvPlotDial::setNeedle(CkuvPlotDialNeedle *needle)
{
    // Without this return, setting the current needle again would delete the object and keep its
    // pointer. The dial owns its needle; null means none is drawn.
    if (needle == d_data->needle)
        return;
    delete d_data->needle;
    d_data->needle = needle;
    update();
}

const CkuvPlotDialNeedle *CkuvPlotDial::needle() const { return d_data->needle; }
CkuvPlotDialNeedle *CkuvPlotDial::needle() { return d_data->needle; }

void CkuvPlotDial::setScaleDraw(CkuvPlotRoundScaleDraw *scaleDraw)
{
    setAbstractScaleDraw(scaleDraw);
    // The new scale draw has yet to receive the dial's angle range, which sliderChange sets.
    sliderChange();
}

const CkuvPlotRoundScaleDraw *CkuvPlotDial::scaleDraw() const
{
    // The cast needs the installed scale draw to be a round one, as the constructor and
    // setScaleDraw ensure by their types.
    return static_cast<const CkuvPlotRoundScaleDraw *>(abstractScaleDraw());
}

CkuvPlotRoundScaleDraw *CkuvPlotDial::scaleDraw() { return static_cast<CkuvPlotRoundScaleDraw *>(abstractScaleDraw()); }

void CkuvPlotDial::setAngleRange(double angle, double span)
{
    CkuvPlotRoundScaleDraw *sd = scaleDraw();
    if (!sd)
        return;
    // With origin 90 and a full arc, 90 - 270 = -180 is normalised to 180, so the range is 180 to
    // 540. The end may pass 360, which keeps it above the start.
    const double a = plotNormalizeDegrees(angle - 270.0);
    sd->setAngleRange(a, a + span);
}

CkuvRect CkuvPlotDial::boundingRect() const
{
    const CkuvRect cr = contentsRect();
    // The face is the largest centred square: contents of 200 by 100 give a side of 100. The inner
    // rectangles are derived from it.
    const int d = std::min(cr.width(), cr.height());
    const int cx = (cr.left() + cr.right()) / 2, cy = (cr.top() + cr.bottom()) / 2;
    return CkuvRect(cx - (d - 1) / 2, cy - (d - 1) / 2, d, d);
}

CkuvRect CkuvPlotDial::innerRect() const
{
    const int lw = d_data->lineWidth;
    return boundingRect().adjusted(lw, lw, -lw, -lw);
}

CkuvRect CkuvPlotDial::scaleInnerRect() const
{
    CkuvRect r = innerRect();
    if (const CkuvPlotRoundScaleDraw *sd = scaleDraw()) {
        // Ticks and labels need this much room on each side in the current font; the needle and
        // the scale contents get what is left.
        const int e = int(std::ceil(sd->extent(font()))) + 1;
        r = r.adjusted(e, e, -e, -e);
    }
    return r;
}

CkuvSize CkuvPlotDial::minimumSizeHint() const
{
    const int e = scaleDraw() ? int(std::ceil(scaleDraw()->extent(font()))) : 0;
    // An extent of 20 and a frame of 2 give 3 * 20 + 4 = 64 here and 6 * 20 + 4 = 124 in sizeHint.
    const int d = 3 * e + 2 * d_data->lineWidth;
    return CkuvSize(d, d);
}

CkuvSize CkuvPlotDial::sizeHint() const
{
    const int e = scaleDraw() ? int(std::ceil(scaleDraw()->extent(font()))) : 0;
    const int d = 6 * e + 2 * d_data->lineWidth;
    CkuvSize hint(d, d);
    if (!isReadOnly()) {
        const CkuvSize strut = CkuvApplication::globalStrut();
        hint = CkuvSize(std::max(hint.width(), strut.width()), std::max(hint.height(), strut.height()));
    }
    return hint;
}

void CkuvPlotDial::sliderChange()
{
    const double span = d_data->maxScaleArc - d_data->minScaleArc;
    // Set first in both modes, so that the map read below already has the current span.
    setAngleRange(d_data->origin + d_data->minScaleArc, span);
    if (d_data->mode == RotateScale) {
        // Turning the scale back by the value's distance from its start puts the value at the
        // origin. With origin 90, a full arc, a linear scale of 0 to 100 and value 25, p - p1 is
        // 90; the scale then starts at dial angle 0 and 25 lands on 90.
        const double p = scaleMap().transform(value());
        setAngleRange(d_data->origin - (p - scaleMap().p1()), span);
    }
    CkuvPlotAbstractSlider::sliderChange();
}

void CkuvPlotDial::scaleChange()
{
    // In RotateNeedle the scale is part of the image, so a scale change makes it stale.
    invalidateCache();
    CkuvPlotAbstractSlider::scaleChange();
}

void CkuvPlotDial::changeEvent(CkuvEvent *e)
{
    // These events can alter the colours, fonts or texts already painted into the image.
    switch (e->type()) {
    case CkuvEvent::PaletteChange:
    case CkuvEvent::FontChange:
    case CkuvEvent::StyleChange:
    case CkuvEvent::EnabledChange:
    case CkuvEvent::LanguageChange: invalidateCache(); break;
    default: break;
    }
    CkuvPlotAbstractSlider::changeEvent(e);
}

// The result is in scale degrees and can pass 360: on a range of 180 to 540, 3 o'clock is 450.
double CkuvPlotDial::valueAngle() const { return scaleMap().transform(value()); }

// Counter-clockwise from 3 o'clock around the widget's centre; mirrored while the scale turns.
double CkuvPlotDial::pointerAngle(const CkuvPoint &pos) const
{
    const CkuvPointF c((width() - 1) / 2, (height() - 1) / 2);
    return CkuvLineF(c, CkuvPointF(pos.x(), pos.y())).angle();
}

bool CkuvPlotDial::isScrollPosition(const CkuvPoint &pos) const
{
    // The test uses the square, so its corners accept a press too. The exact centre is refused
    // because it gives no direction.
    const CkuvRect ir = innerRect();
    if (!ir.contains(pos, false) || pos == ir.center())
        return false;
    double alpha = pointerAngle(pos);
    // Turning the scale clockwise under a fixed needle lowers the value, the reverse of turning
    // the needle, so the angle is mirrored.
    if (d_data->mode == RotateScale)
        alpha = 360.0 - alpha;
    // Converts the scale angle to the pointer's counter-clockwise one: 180 becomes 270. A press at
    // 280 then stores an offset of 10, which keeps the needle from jumping to the pointer.
    const double needle = plotNormalizeDegrees(90.0 - valueAngle());
    d_data->dragOffset = plotNormalizeDegrees(alpha - needle);
    d_data->pressPaintStart = scaleMap().p1();
    return true;
}

double CkuvPlotDial::scrolledTo(const CkuvPoint &pos) const
{
    const CkuvPlotScaleMap &map = scaleMap();
    const double p1 = map.p1(), p2 = map.p2();
    double alpha = pointerAngle(pos);
    // Each new value moves p1 in this mode, so the turn since the press is added back. If a drag
    // of 10 degrees took p1 from 90 to 80, s changes from 190 to 180 for the same pointer, still
    // 100 past p1.
    if (d_data->mode == RotateScale)
        alpha = 360.0 - ((p1 - d_data->pressPaintStart) + alpha);
    // Back to scale degrees: with an offset of 10, a pointer at 290 gives 280, and 90 - 280 = -190
    // is normalised to 170.
    double s = plotNormalizeDegrees(90.0 - plotNormalizeDegrees(alpha - d_data->dragOffset));
    if (std::fabs(p2 - p1) >= 360.0) {
        // The range can pass 360 while s cannot: on 180 to 540, an s of 90 has to become 450.
        if (s < p1)
            s += 360.0;
        if (!wrapping()) {
            // Without wrapping, a step of more than half a turn counts as crossing the seam and
            // stops at the end it left. From 185, s = 530 gives d = 345 and is clamped to 180; the
            // offset drops by 350, so the same pointer position yields 180 again.
            const double d = s - valueAngle();
            if (std::fabs(d) > 180.0) {
                const double clamped = d > 0.0 ? p1 : p2;
                d_data->dragOffset += clamped - s;
                s = clamped;
            }
        }
    } else {
        // An arc across 12 o'clock has a1 above a2: 270 to 450 becomes 270 to 90, and passing
        // either comparison is then enough. An s of 45 is inside and is lifted to 405 to fit the
        // map.
        const double a1 = plotNormalizeDegrees(p1), a2 = plotNormalizeDegrees(p2);
        const bool inside = a1 < a2 ? (s >= a1 && s <= a2) : (s >= a1 || s <= a2);
        double result;
        if (inside) {
            result = s < p1 ? s + 360.0 : s;
        } else {
            double d1 = std::fabs(a1 - s), d2 = std::fabs(a2 - s);
            if (d1 > 360.0)
                d1 -= 360.0;
            if (d2 > 360.0)
                d2 -= 360.0;
            result = d1 < d2 ? p1 : p2;
        }
        // Beyond an end the offset absorbs the excess, so reversing the drag moves the value at
        // once.
        if (!wrapping())
            d_data->dragOffset += result - s;
        s = result;
    }
    return map.invTransform(s);
}

CkuvPalette::ColorGroup CkuvPlotDial::needleColorGroup() const
{
    if (!isEnabled())
        return CkuvPalette::Disabled;
    return hasFocus() ? CkuvPalette::Active : CkuvPalette::Inactive;
}

void CkuvPlotDial::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    painter.setClipRegion(e->region());
    const CkuvRect cr = contentsRect();
    // The turning scale is painted afresh on each paint, before the image that holds the frame and
    // needle goes over it.
    if (d_data->mode == RotateScale) {
        painter.save();
        painter.setAntialiased(CkuvPainter::AntialiasFast);
        drawContents(&painter);
        painter.restore();
    }
    if (d_data->cache.size() != cr.size() || d_data->cache.isNull()) {
        d_data->cache = CkuvPlotPainter::backingStore(this, cr.size());
        if (!d_data->cache.isNull()) {
            CkuvPainter p(&d_data->cache);
            p.setAntialiased(CkuvPainter::AntialiasFast);
            // The drawing methods use widget coordinates; the shift puts the contents corner at
            // the image's 0, 0.
            p.translate(-cr.x(), -cr.y());
            if (d_data->mode == RotateNeedle)
                drawContents(&p);
            if (d_data->lineWidth > 0)
                drawFrame(&p);
            if (d_data->mode == RotateScale)
                paintNeedle(&p);
        }
    }
    if (!d_data->cache.isNull())
        painter.drawImage(cr.x(), cr.y(), d_data->cache);
    // Painted outside the image, so a new value can reuse the stored scale and frame.
    if (d_data->mode == RotateNeedle)
        paintNeedle(&painter);
}

void CkuvPlotDial::drawFrame(CkuvPainter *painter)
{
    const CkuvRect br = boundingRect();
    CkuvPlotPainter::drawRoundFrame(painter, CkuvRectF(br.x(), br.y(), br.width(), br.height()), palette(),
                                    d_data->lineWidth, d_data->frameShadow);
}

void CkuvPlotDial::drawContents(CkuvPainter *painter) const
{
    const CkuvPalette pal = palette();
    const CkuvBrush &base = pal.brush(CkuvPalette::Current, CkuvPalette::Base);
    // A disc in the window's own brush would not show, so it is skipped unless the system paints
    // no background.
    if (testAttribute(KUV::WA_NoSystemBackground) || !(base == pal.brush(CkuvPalette::Current, CkuvPalette::Window))) {
        const CkuvRect br = boundingRect();
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(base);
        painter->drawEllipse(CkuvRectF(br.x(), br.y(), br.width(), br.height()));
        painter->restore();
    }
    const CkuvRect r = scaleInnerRect();
    const CkuvBrush &text = pal.brush(CkuvPalette::Current, CkuvPalette::WindowText);
    if (!(text == base)) {
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(text);
        painter->drawEllipse(CkuvRectF(r.x(), r.y(), r.width(), r.height()));
        painter->restore();
    }
    const CkuvPointF center(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
    const double radius = r.width() / 2.0;
    painter->save();
    drawScale(painter, center, radius);
    painter->restore();
    painter->save();
    drawScaleContents(painter, center, radius);
    painter->restore();
}

void CkuvPlotDial::drawFocusIndicator(CkuvPainter *painter) const
{
    CkuvPlotPainter::drawFocusRect(painter, this, boundingRect());
}

void CkuvPlotDial::drawScale(CkuvPainter *painter, const CkuvPointF &center, double radius) const
{
    // Radius and centre follow the widget's size and are set on each paint, which is why this
    // const method needs a mutable scale draw.
    CkuvPlotRoundScaleDraw *sd = const_cast<CkuvPlotDial *>(this)->scaleDraw();
    if (!sd)
        return;
    sd->setRadius(radius);
    sd->moveCenter(center);
    const CkuvRgba text = palette().brush(CkuvPalette::Current, CkuvPalette::Text).color();
    // Ticks and backbone take the text colour too.
    CkuvPalette pal = palette();
    // The dial's own WindowText fills the circle inside the scale and starts base-coloured, so a
    // scale drawn with it would not stand out from the face.
    pal.setBrush(CkuvPalette::All, CkuvPalette::WindowText, CkuvBrush(text));
    painter->setFont(font());
    painter->setPen(CkuvPen(text, double(sd->penWidth()), KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
    painter->setBrush(CkuvBrush(CkuvRgba(255, 0, 0, 255)));
    sd->draw(painter, pal);
}

void CkuvPlotDial::drawScaleContents(CkuvPainter *, const CkuvPointF &, double) const {}

void CkuvPlotDial::paintNeedle(CkuvPainter *painter) const
{
    if (!isValid())
        return;
    const CkuvRect r = scaleInnerRect();
    const CkuvPointF center(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
    painter->save();
    painter->setAntialiased(CkuvPainter::AntialiasFast);
    // Adding 270 turns the scale angle into a dial angle: 180 becomes 450, the same direction as
    // 90.
    drawNeedle(painter, center, r.width() / 2.0, valueAngle() + 270.0, needleColorGroup());
    painter->restore();
}

void CkuvPlotDial::drawNeedle(CkuvPainter *painter, const CkuvPointF &center, double radius, double direction,
                              CkuvPalette::ColorGroup group) const
{
    if (d_data->needle)
        d_data->needle->draw(painter, center, radius, direction - 360.0, group);
}

} // namespace Zarvik
