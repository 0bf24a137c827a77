/*
 * Draws a round knob with a marker and a scale around it, and turns pointer positions into values.
 * The scale map gives degrees clockwise from 12 o'clock, while a line's angle runs
 * counter-clockwise from 3 o'clock, so each is 90 minus the other. A drag begins in
 * isScrollPosition(), which stores the offset between pointer and marker; scrolledTo() works from
 * that offset and corrects it on the way. knobRect() is worked out afresh for painting and for hit
 * tests, so there is no cached layout to renew.
 */
#include "plot/dials/kuvplothandwheel.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvgradient.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvregion.h"
#include "kernel/tools/kuvsizepolicy.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotmath.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotroundscaledraw.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

struct CkuvPlotHandWheel::PrivateData {
    HandWheelStyle knobStyle = Raised;
    MarkerStyle markerStyle = Notch;
    int borderWidth = 2;
    int scaleDist = 4;
    // 0 means automatic: knobRect() then fits the knob into the contents rectangle.
    int knobWidth = 0;
    CkuvFlags<KUV::AlignmentFlag> alignment = KUV::AlignCenter;
    int markerSize = 8;
    // Degrees the scale spans, centred on 12 o'clock; above 360 the knob makes several turns.
    double totalAngle = 270.0;
    // Degrees between the pointer and the marker when a drag starts, corrected later when a limit
    // holds the knob back. Mutable because the const isScrollPosition() and scrolledTo() write it.
    mutable double dragOffset = 0.0;
};

CkuvPlotHandWheel::CkuvPlotHandWheel(CkuvWidget *parent) : CkuvPlotAbstractSlider(parent), d_data(new PrivateData)
{
    m_className = "CkuvPlotHandWheel";
    storeherits("CkuvPlotHandWheel");
    CkuvPlotRoundScaleDraw *sd = new CkuvPlotRoundScaleDraw;
    sd->setPenWidth(1);
    setAbstractScaleDraw(sd);
    setTotalAngle(270.0);
    setScale(0.0, 10.0);
    setValue(0.0);
    // The same policy setKnobWidth() sets for an automatic knob, so going back to width 0 restores
    // it.
    setSizePolicy(CkuvSizePolicy::fromWord(0x33));
}

CkuvPlotHandWheel::~CkuvPlotHandWheel() { delete d_data; }

// Answers the properties of this class by name and leaves other names to the base class. Writes go
// through the public setters, so they get the same clamping and repaints as direct calls.
bool CkuvPlotHandWheel::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        typedef CkuvPlotHandWheel H;
        struct IntProp {
            const char *name, *type;
            std::function<int(const H *)> get;
            std::function<void(H *, int)> set;
        } const ints[] = {
            {"knobStyle", "HandWheelStyle", [](const H *h) { return int(h->knobStyle()); },
             [](H *h, int v) { h->setHandWheelStyle(HandWheelStyle(v)); }},
            {"knobWidth", "int", [](const H *h) { return h->knobWidth(); }, [](H *h, int v) { h->setKnobWidth(v); }},
            {"alignment", "KUV::Alignment", [](const H *h) { return int(h->alignment()); },
             [](H *h, int v) { h->setAlignment(CkuvFlag(v)); }},
            {"numTurns", "int", [](const H *h) { return h->numTurns(); }, [](H *h, int v) { h->setNumTurns(v); }},
            {"markerStyle", "MarkerStyle", [](const H *h) { return int(h->markerStyle()); },
             [](H *h, int v) { h->setMarkerStyle(MarkerStyle(v)); }},
            {"markerSize", "int", [](const H *h) { return h->markerSize(); },
             [](H *h, int v) { h->setMarkerSize(v); }},
            {"borderWidth", "int", [](const H *h) { return h->borderWidth(); },
             [](H *h, int v) { h->setBorderWidth(v); }},
        };
        for (const IntProp &p : ints)
            if (kuv_strcmp(name, p.name)) {
                auto get = p.get;
                auto set = p.set;
                return kuvAnswerProperty<int>(call, argv, p.type, [this, get] { return get(this); },
                                              [this, set](int v) { set(this, v); });
            }
        if (kuv_strcmp(name, "totalAngle"))
            return kuvAnswerProperty<double>(call, argv, "double", [this] { return totalAngle(); },
                                             [this](double v) { setTotalAngle(v); });
    }
    return CkuvPlotAbstractSlider::kuv_metacall(call, name, argv);
}

void CkuvPlotHandWheel::setHandWheelStyle(HandWheelStyle style)
{
    if (style != d_data->knobStyle) {
        d_data->knobStyle = style;
        update();
    }
}

CkuvPlotHandWheel::HandWheelStyle CkuvPlotHandWheel::knobStyle() const { return d_data->knobStyle; }

void CkuvPlotHandWheel::setMarkerStyle(MarkerStyle style)
{
    if (style != d_data->markerStyle) {
        d_data->markerStyle = style;
        update();
    }
}

CkuvPlotHandWheel::MarkerStyle CkuvPlotHandWheel::markerStyle() const { return d_data->markerStyle; }

void CkuvPlotHandWheel::setMarkerSize(int size)
{
    if (size != d_data->markerSize) {
        d_data->markerSize = size;
        update();
    }
}

int CkuvPlotHandWheel::markerSize() const { return d_data->markerSize; }

void CkuvPlotHandWheel::setAlignment(KUV::Alignment alignment)
{
    if (int(alignment) != int(d_data->alignment)) {
        d_data->alignment = alignment;
        update();
    }
}

KUV::Alignment CkuvPlotHandWheel::alignment() const { return d_data->alignment; }

// Negative widths count as 0, the automatic size. A change also replaces the size policy, so one
// set by the caller does not survive it.
void CkuvPlotHandWheel::setKnobWidth(int width)
{
    width = std::max(width, 0);
    if (width == d_data->knobWidth)
        return;
    setSizePolicy(CkuvSizePolicy::fromWord(width > 0 ? 0x11 : 0x33));
    d_data->knobWidth = width;
    updateGeometry();
    update();
}

int CkuvPlotHandWheel::knobWidth() const { return d_data->knobWidth; }

void CkuvPlotHandWheel::setBorderWidth(int width)
{
    d_data->borderWidth = std::max(width, 0);
    updateGeometry();
    update();
}

int CkuvPlotHandWheel::borderWidth() const { return d_data->borderWidth; }

// Sets the span without clamping, which is how setNumTurns() gets past the 360 degrees
// setTotalAngle() stops at. The range stays symmetric about 12 o'clock: 270 gives -135 to 135, and
// 3 turns give -540 to 540.
void CkuvPlotHandWheel::applyTotalAngle(double angle)
{
    if (angle == d_data->totalAngle)
        return;
    d_data->totalAngle = angle;
    if (CkuvPlotRoundScaleDraw *sd = scaleDraw())
        sd->setAngleRange(-0.5 * angle, 0.5 * angle);
    updateGeometry();
    update();
}

void CkuvPlotHandWheel::setTotalAngle(double angle)
{
    applyTotalAngle(angle > 360.0 ? 360.0 : (angle <= 10.0 ? 10.0 : angle));
}

double CkuvPlotHandWheel::totalAngle() const { return d_data->totalAngle; }

// For 1 or less, a span of up to 360 is left alone: a 270 degree knob stays at 270, while 720
// falls back to 360. Above 1 the span becomes whole turns.
void CkuvPlotHandWheel::setNumTurns(int turns)
{
    if (turns <= 1) {
        if (d_data->totalAngle > 360.0)
            applyTotalAngle(360.0);
        return;
    }
    applyTotalAngle(turns * 360.0);
}

int CkuvPlotHandWheel::numTurns() const { return int(std::ceil(d_data->totalAngle / 360.0)); }

// The new draw takes the current span; the span of several turns goes to the draw too, which
// a stored angle of 10 to 360 alone would not pass on.
void CkuvPlotHandWheel::setScaleDraw(CkuvPlotRoundScaleDraw *scaleDraw)
{
    setAbstractScaleDraw(scaleDraw);
    if (CkuvPlotRoundScaleDraw *sd = this->scaleDraw())
        sd->setAngleRange(-0.5 * d_data->totalAngle, 0.5 * d_data->totalAngle);
    updateGeometry();
    update();
}

const CkuvPlotRoundScaleDraw *CkuvPlotHandWheel::scaleDraw() const
{
    return static_cast<const CkuvPlotRoundScaleDraw *>(abstractScaleDraw());
}

CkuvPlotRoundScaleDraw *CkuvPlotHandWheel::scaleDraw()
{
    return static_cast<CkuvPlotRoundScaleDraw *>(abstractScaleDraw());
}

int CkuvPlotHandWheel::scaleExtent() const
{
    return scaleDraw() ? int(std::ceil(scaleDraw()->extent(font()))) : 0;
}

// The knob's square, with d pixels kept free around it for the scale. With contents of 200 by 160
// and a scale extent of 26, d is 30 and an automatic knob is 160 - 60 = 100 wide. Where there is
// too little room the automatic size stops at 0.
CkuvRect CkuvPlotHandWheel::knobRect() const
{
    const CkuvRect cr = contentsRect();
    const int d = scaleExtent() + d_data->scaleDist;
    int k = d_data->knobWidth;
    if (k <= 0)
        k = std::max(std::min(cr.width(), cr.height()) - 2 * d, 0);
    // Without a matching bit the knob is centred in that direction; left and top win if both bits
    // are set. right() and bottom() name the last pixel inside, hence the + 1 below.
    const int a = d_data->alignment;
    int left, top;
    if (a & 0x1)
        left = cr.left() + d;
    else if (a & 0x2)
        left = cr.right() - d - k + 1;
    else
        left = (cr.left() + cr.right()) / 2 - (k - 1) / 2;
    if (a & 0x20)
        top = cr.top() + d;
    else if (a & 0x40)
        top = cr.bottom() - d - k + 1;
    else
        top = (cr.top() + cr.bottom()) / 2 - (k - 1) / 2;
    return CkuvRect(left, top, k, k);
}

// A fixed knob width overrides minimum. Otherwise a marker size of 8 and a minimum of 20 count as
// a 24 pixel knob, and a scale extent of 26 makes the side 24 + 2 * 30 = 84, plus the contents
// margins.
CkuvSize CkuvPlotHandWheel::knobSizeHint(int minimum) const
{
    const int k = d_data->knobWidth > 0 ? d_data->knobWidth : std::max(3 * d_data->markerSize, minimum);
    const int side = k + 2 * (scaleExtent() + 4);
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    return CkuvSize(side + left + right, side + top + bottom);
}

CkuvSize CkuvPlotHandWheel::minimumSizeHint() const { return knobSizeHint(20); }

CkuvSize CkuvPlotHandWheel::sizeHint() const
{
    const CkuvSize hint = knobSizeHint(50);
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(hint.width(), strut.width()), std::max(hint.height(), strut.height()));
}

void CkuvPlotHandWheel::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::FontChange || e->type() == CkuvEvent::StyleChange) {
        updateGeometry();
        update();
    }
    CkuvPlotAbstractSlider::changeEvent(e);
}

// Tells whether pos can take hold of the knob and, if so, stores the offset that keeps the marker
// from jumping to the pointer.
bool CkuvPlotHandWheel::isScrollPosition(const CkuvPoint &pos) const
{
    const CkuvRect kr = knobRect();
    // The exact centre is refused, since a line of no length has no angle to measure.
    if (!CkuvRegion(kr).contains(pos) || pos == kr.center())
        return false;
    const CkuvPoint c = kr.center();
    const double alpha = CkuvLineF(CkuvPointF(c.x(), c.y()), CkuvPointF(pos.x(), pos.y())).angle();
    // The marker's place as a line angle: a scale angle of 30 becomes 60. With the pointer at 75
    // the offset is then 15.
    const double nu = plotNormalizeDegrees(90.0 - scaleMap().transform(value()));
    d_data->dragOffset = plotNormalizeDegrees(alpha - nu);
    return true;
}

// Takes the stored offset off the pointer's angle to find where the marker should stand, limits
// that to the scale's range, and lets the map turn it back into a value. isScrollPosition() must
// have accepted the start of the drag first.
double CkuvPlotHandWheel::scrolledTo(const CkuvPoint &pos) const
{
    const CkuvPointF c((width() - 1) / 2, (height() - 1) / 2);
    const double alpha = CkuvLineF(c, CkuvPointF(pos.x(), pos.y())).angle();
    const double phi = plotNormalizeDegrees(alpha - d_data->dragOffset);
    const CkuvPlotScaleMap &map = scaleMap();
    const double p1 = map.p1(), p2 = map.p2();
    const double q = map.transform(value());
    double t;
    if (std::fabs(p2 - p1) <= 360.0) {
        // Back to a clockwise angle, brought to within half a turn of 12 o'clock: phi 300 gives
        // -210, which becomes 150.
        double s = 90.0 - phi;
        if (s <= -180.0)
            s += 360.0;
        else if (s >= 180.0)
            s -= 360.0;
        t = std::max(std::min(p2, s), p1);
        if (!wrapping()) {
            // The knob does not jump across the gap at 6 o'clock.
            if (q > 90.0 && t < -90.0)
                t = p2;
            else if (q < -90.0 && t > 90.0)
                t = p1;
            // The angle lost to the limit goes into the offset, so the knob follows at once when
            // the pointer turns back. With s at 150 and p2 at 135 the offset drops by 15, and the
            // same pointer position then gives 135.
            d_data->dragOffset += t - s;
        }
    } else {
        // The pointer's angle on the turn nearest to the current value.
        const double s = plotNormalizeDegrees(90.0 - phi);
        // The shorter way from the current angle to the pointer, added to q so that full turns are
        // kept. With q at 350 and s at 5, d is 15 and the knob goes on to 365 instead of back to
        // 5.
        double d = plotNormalizeDegrees(s - plotNormalizeDegrees(q));
        if (d > 180.0)
            d -= 360.0;
        const double unbounded = q + d;
        t = unbounded;
        if (!wrapping()) {
            t = std::max(std::min(p2, t), p1);
            d_data->dragOffset += t - unbounded;
        }
    }
    return map.invTransform(t);
}

void CkuvPlotHandWheel::paintEvent(CkuvPaintEvent *e)
{
    const CkuvRect k = knobRect();
    const CkuvRectF kr(k.x(), k.y(), k.width(), k.height());
    CkuvPainter painter(this);
    painter.setClipRegion(e->region());
    painter.setAntialiased(CkuvPainter::AntialiasFast);
    // The scale lies outside the knob, so a repaint within the knob's rectangle can skip it.
    // Otherwise radius and centre are set again, as the knob may have moved or changed size since
    // the last paint.
    if (!k.contains(e->region().boundingRect(), false)) {
        CkuvPlotRoundScaleDraw *sd = scaleDraw();
        sd->setRadius(d_data->scaleDist + 0.5 * kr.width());
        sd->moveCenter(kr.center());
        const CkuvPalette pal = palette();
        sd->draw(&painter, pal);
    }
    drawKnob(&painter, kr);
    drawMarker(&painter, kr, plotNormalizeDegrees(scaleMap().transform(value())));
}

void CkuvPlotHandWheel::drawKnob(CkuvPainter *painter, const CkuvRectF &kr) const
{
    const CkuvPalette pal = palette();
    auto color = [&pal](int role) { return pal.brush(CkuvPalette::Current, role).color(); };
    const double side = std::min(kr.width(), kr.height()) - d_data->borderWidth / 2.0;
    const CkuvPointF kc = kr.center();
    const CkuvRectF square(kc.x() - side / 2, kc.y() - side / 2, side, side);
    painter->save();
    if (d_data->borderWidth == 0) {
        painter->setPen(CkuvPen(KUV::NoLine));
    } else {
        CkuvLinearGradient g(square.x(), square.y(), square.x() + side, square.y() + side);
        g.addStop(0.0, color(CkuvPalette::Light));
        g.addStop(0.3, color(CkuvPalette::Light));
        g.addStop(0.7, color(CkuvPalette::Dark));
        g.addStop(1.0, color(CkuvPalette::Dark));
        painter->setPen(CkuvPen(CkuvBrush(g), double(d_data->borderWidth)));
    }
    const double x = kr.x(), y = kr.y(), w = kr.width(), h = kr.height();
    const CkuvPointF c(x + w / 2, y + h / 2);
    CkuvBrush brush;
    switch (d_data->knobStyle) {
    case Raised: {
        CkuvRadialGradient g(c.x(), c.y(), w, x + 0.3 * w, y + 0.3 * w, w);
        g.addStop(0.0, color(CkuvPalette::Midlight));
        g.addStop(1.0, color(CkuvPalette::Button));
        brush = CkuvBrush(g);
        break;
    }
    case Sunken: {
        CkuvLinearGradient g(x, y, x + w, y + h);
        g.addStop(0.0, color(CkuvPalette::Mid));
        g.addStop(0.5, color(CkuvPalette::Button));
        g.addStop(1.0, color(CkuvPalette::Midlight));
        brush = CkuvBrush(g);
        break;
    }
    case Styled: {
        const CkuvRgba b = color(CkuvPalette::Button);
        CkuvRadialGradient g(c.x() - w / 3, c.y() - h / 2, 1.3 * w, c.x(), c.y() - h / 2, 1.3 * w);
        g.addStop(0.0, b.light(110));
        g.addStop(0.5, b);
        // So close to the stop before it that the tone changes in a step, which shows as an edge
        // across the face.
        g.addStop(0.501, b.dark(102));
        g.addStop(1.0, b.dark(115));
        brush = CkuvBrush(g);
        break;
    }
    // Flat, and any number outside the enum cast in through the property, gets the plain button
    // brush.
    default: brush = pal.brush(CkuvPalette::Current, CkuvPalette::Button); break;
    }
    painter->setBrush(brush);
    painter->drawEllipse(square);
    painter->restore();
}

// Keeps the marker 4 pixels inside the border, with a radius of at least 1. A 50 pixel knob with a
// border of 2 gives 24 - 4 = 20, and a marker size of 0 then becomes 0.4 * 20 = 8.
void CkuvPlotHandWheel::markerGeometry(const CkuvRectF &kr, double *radius, double *size) const
{
    const double r = std::max((kr.width() - d_data->borderWidth) / 2.0 - 4.0, 1.0);
    double m = d_data->markerSize;
    if (m <= 0)
        m = plotRound(0.4 * r);
    *radius = r;
    *size = m;
}

void CkuvPlotHandWheel::drawMarker(CkuvPainter *painter, const CkuvRectF &kr, double angle) const
{
    // Compared as an int, so that NoMarker and numbers outside the enum are turned away alike.
    const int style = d_data->markerStyle;
    if (style < Tick || style > Notch || !isValid())
        return;
    const double a = angle * M_PI / 180.0;
    const double sn = plotFastSin(a), cs = plotFastCos(a);
    const CkuvPointF c = kr.center();
    // A point r pixels from the centre at the marker's angle. y grows downwards, so 0 points up
    // and 90 points right.
    auto at = [&](double r) { return CkuvPointF(c.x() + sn * r, c.y() - cs * r); };
    double R, m;
    markerGeometry(kr, &R, &m);
    const CkuvPalette pal = palette();
    const CkuvRgba text = pal.brush(CkuvPalette::Current, CkuvPalette::ButtonText).color();
    painter->save();
    switch (style) {
    case Tick: {
        const double rb = std::max(R - m, 1.0);
        painter->setPen(CkuvPen(text, 1.0, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
        const CkuvPointF p1 = at(rb), p2 = at(R);
        painter->drawLine(p1.x(), p1.y(), p2.x(), p2.y());
        break;
    }
    case Triangle: {
        const double rb = std::max(R - m, 1.0);
        painter->translate(c.x(), c.y());
        painter->rotate(90.0 - angle);
        CkuvPolygonF poly;
        poly << CkuvPointF(R, 0) << CkuvPointF(rb, (R - rb) / 2) << CkuvPointF(rb, -(R - rb) / 2)
             << CkuvPointF(R, 0);
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(CkuvBrush(text));
        painter->drawPolygon(poly);
        painter->setMatrix(CkuvMatrix());
        break;
    }
    default: {
        // Capped at R so that the disc does not cross the centre. With R 20 and m 30 it is 20 wide
        // and reaches from the centre to R.
        const double dw = std::min(m, R);
        const double dist = R - dw / 2;
        if (dist <= 0.0)
            break;
        const CkuvPointF p = at(dist);
        const CkuvRectF ellipse(p.x() - dw / 2, p.y() - dw / 2, dw, dw);
        painter->setPen(CkuvPen(KUV::NoLine));
        if (style == Dot) {
            painter->setBrush(CkuvBrush(text));
        } else {
            CkuvRgba c1 = pal.brush(CkuvPalette::Current, CkuvPalette::Light).color();
            CkuvRgba c2 = pal.brush(CkuvPalette::Current, CkuvPalette::Mid).color();
            // Nub is light at the top left and looks raised; swapping the colours makes Notch look
            // cut in.
            if (style == Notch)
                std::swap(c1, c2);
            CkuvLinearGradient g(ellipse.x(), ellipse.y(), ellipse.x() + dw, ellipse.y() + dw);
            g.addStop(0.0, c1);
            g.addStop(1.0, c2);
            painter->setBrush(CkuvBrush(g));
        }
        painter->drawEllipse(ellipse);
        break;
    }
    }
    painter->restore();
}

// Frames the knob together with its scale: a knob width of 40, an extent of 20 and a distance of 4
// give 40 + 2 * 24 = 88. An automatic knob and its scale fill the shorter side of the contents, so
// that side is used.
void CkuvPlotHandWheel::drawFocusIndicator(CkuvPainter *painter) const
{
    const CkuvRect cr = contentsRect();
    const int e = scaleExtent();
    const int side = d_data->knobWidth > 0 ? d_data->knobWidth + 2 * (e + d_data->scaleDist)
                                           : std::min(cr.width(), cr.height());
    const CkuvPoint c = cr.center();
    CkuvPlotPainter::drawFocusRect(painter, this, CkuvRect(c.x() - (side - 1) / 2, c.y() - (side - 1) / 2, side, side));
}

} // namespace Zarvik
