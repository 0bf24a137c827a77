/*
 * Implements a linear slider: it places the slider rectangle and the scale, paints them, and turns
 * presses beside the handle into repeated page steps. Setters that affect the look go through
 * relayout() to layoutSlider(), which stores the rectangle and moves the scale draw; handleRect(),
 * the hit tests and painting work from those results, so the layout has to be current before they
 * run. A page press starts a timer whose ticks call pageStep() until the release or until the
 * scale turns invalid. With tracking off, mouseReleaseEvent() delivers the value signal that
 * pageStep() held back.
 */
#include "plot/widgets/kuvplotslider.h"

#include "painting/kuvpainter.h"
#include "kernel/kuvintproperty_p.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "window/styles/kuvpalette.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvdrawhelper.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {
const KUV::Orientation Horizontal = KUV::Horizontal, Vertical = KUV::Vertical;
const int PolishedAttribute = KUV::WA_WState_Polished, OwnPolicyAttribute = KUV::WA_WState_OwnSizePolicy;
} // namespace

struct CkuvPlotSlider::PrivateData {
    // Zero means no repeat is running.
    int repeatTimerId = 0;
    // False until the first tick has replaced the long initial delay with updateInterval.
    bool timerTick = false;
    int updateInterval = 150;
    // Signed page step, fixed at the press and reused by each tick, so the direction stays the
    // same while the button is held.
    int stepsIncrement = 0;
    // Set by pageStep() when tracking is off, and cleared at the release, where a single signal
    // stands for all the steps.
    bool pendingValueChange = false;
    CkuvRect sliderRect;
    // A zero or negative value in either dimension selects the default from effectiveHandleSize().
    CkuvSize handleSize = CkuvSize(-1, -1);
    int borderWidth = 2;
    int spacing = 4;
    KUV::Orientation orientation = Vertical;
    ScalePosition scalePosition = TrailingScale;
    bool hasTrough = true;
    bool hasGroove = false;
    // Distance along the axis from the value's position to the grabbed point; without it the
    // handle would jump to the pointer when a drag starts.
    int mouseOffset = 0;
    // Mutable because the const minimumSizeHint() fills it; a dimension of zero or less marks it
    // as empty.
    mutable CkuvSize sizeHintCache = CkuvSize(-1, -1);
};

CkuvPlotSlider::CkuvPlotSlider(CkuvWidget *parent) : CkuvPlotAbstractSlider(parent) { initSlider(Vertical); }

CkuvPlotSlider::CkuvPlotSlider(KUV::Orientation orientation, CkuvWidget *parent) : CkuvPlotAbstractSlider(parent)
{
    initSlider(orientation);
}

void CkuvPlotSlider::initSlider(KUV::Orientation orientation)
{
    m_className = "CkuvPlotSlider";
    storeherits("CkuvPlotSlider");
    setSizePolicy(CkuvSizePolicy::fromWord(orientation == Vertical ? 0x70 : 0x07));
    // Cleared so that the default policy does not count as the application's own choice, which
    // would stop setOrientation() from transposing it.
    setAttribute(OwnPolicyAttribute, false);
    // Has to come before updateAlignment(), which reads the orientation and scale position from
    // this struct.
    d_data = new PrivateData;
    d_data->orientation = orientation;
    updateAlignment();
    scaleDraw()->setLength(100);
    setScale(0.0, 100.0);
    setValue(0.0);
}

CkuvPlotSlider::~CkuvPlotSlider() { delete d_data; }

// Answers the properties of this class by name and passes other names, or a null name or argv, to
// the base class. Writes use the public setters and so get the same clamping and relayout: writing
// -3 to borderWidth stores 0.
bool CkuvPlotSlider::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        if (kuv_strcmp(name, "orientation"))
            return kuvAnswerProperty<int>(call, argv, "KUV::Orientation", [this] { return int(orientation()); },
                                          [this](int v) { setOrientation(KUV::Orientation(v & 3)); });
        if (kuv_strcmp(name, "scalePosition"))
            return kuvAnswerProperty<int>(call, argv, "ScalePosition", [this] { return int(scalePosition()); },
                                          [this](int v) { setScalePosition(ScalePosition(v)); });
        if (kuv_strcmp(name, "trough"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return hasTrough(); },
                                           [this](bool v) { setTrough(v); });
        if (kuv_strcmp(name, "groove"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return hasGroove(); },
                                           [this](bool v) { setGroove(v); });
        if (kuv_strcmp(name, "handleSize"))
            return kuvAnswerProperty<CkuvSize>(call, argv, "CkuvSize", [this] { return handleSize(); },
                                               [this](const CkuvSize &v) { setHandleSize(v); });
        if (kuv_strcmp(name, "borderWidth"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return borderWidth(); },
                                          [this](int v) { setBorderWidth(v); });
        if (kuv_strcmp(name, "spacing"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return spacing(); },
                                          [this](int v) { setSpacing(v); });
    }
    return CkuvPlotAbstractSlider::kuv_metacall(call, name, argv);
}

// Geometry changes lay out at once once the style has polished the widget; before that the
// next resize does.
void CkuvPlotSlider::relayout()
{
    if (testAttribute(PolishedAttribute))
        layoutSlider(true);
}

// Has to agree with layoutSlider(), which leaves room for the scale on the side chosen here.
// NoScale falls into the second choice in both cases: left when vertical, bottom when horizontal.
void CkuvPlotSlider::updateAlignment()
{
    CkuvPlotScaleDraw *sd = scaleDraw();
    if (d_data->orientation == Vertical)
        sd->setAlignment(d_data->scalePosition == LeadingScale ? CkuvPlotScaleDraw::RightScale
                                                                : CkuvPlotScaleDraw::LeftScale);
    else
        sd->setAlignment(d_data->scalePosition == TrailingScale ? CkuvPlotScaleDraw::TopScale
                                                                 : CkuvPlotScaleDraw::BottomScale);
}

void CkuvPlotSlider::setOrientation(KUV::Orientation orientation)
{
    if (orientation == d_data->orientation)
        return;
    d_data->orientation = orientation;
    updateAlignment();
    // A policy set by the application is left alone. Otherwise the default is transposed, and the
    // attribute is cleared again so that the next orientation change transposes it too.
    if (!testAttribute(OwnPolicyAttribute)) {
        CkuvSizePolicy sp = sizePolicy();
        sp.transpose();
        setSizePolicy(sp);
        setAttribute(OwnPolicyAttribute, false);
    }
    relayout();
}

KUV::Orientation CkuvPlotSlider::orientation() const { return d_data->orientation; }

void CkuvPlotSlider::setScalePosition(ScalePosition position)
{
    if (position == d_data->scalePosition)
        return;
    d_data->scalePosition = position;
    updateAlignment();
    relayout();
}

CkuvPlotSlider::ScalePosition CkuvPlotSlider::scalePosition() const { return d_data->scalePosition; }

// The trough decides whether the border takes up space and which way round the default handle
// lies, so a change needs a new layout and not just a repaint.
void CkuvPlotSlider::setTrough(bool on)
{
    if (on != d_data->hasTrough) {
        d_data->hasTrough = on;
        relayout();
    }
}

bool CkuvPlotSlider::hasTrough() const { return d_data->hasTrough; }

void CkuvPlotSlider::setGroove(bool on)
{
    if (on != d_data->hasGroove) {
        d_data->hasGroove = on;
        // The groove takes no part in the geometry; the call is needed for the repaint at the end
        // of layoutSlider().
        relayout();
    }
}

bool CkuvPlotSlider::hasGroove() const { return d_data->hasGroove; }

void CkuvPlotSlider::setHandleSize(const CkuvSize &size)
{
    if (size.width() != d_data->handleSize.width() || size.height() != d_data->handleSize.height()) {
        // An explicit size is used as given in both orientations; only the default is turned with
        // the slider.
        d_data->handleSize = size;
        relayout();
    }
}

CkuvSize CkuvPlotSlider::handleSize() const { return d_data->handleSize; }

void CkuvPlotSlider::setBorderWidth(int width)
{
    width = std::max(width, 0);
    if (width != d_data->borderWidth) {
        d_data->borderWidth = width;
        relayout();
    }
}

int CkuvPlotSlider::borderWidth() const { return d_data->borderWidth; }

void CkuvPlotSlider::setSpacing(int spacing)
{
    spacing = std::max(spacing, 0);
    if (spacing != d_data->spacing) {
        d_data->spacing = spacing;
        relayout();
    }
}

int CkuvPlotSlider::spacing() const { return d_data->spacing; }

// Values under 50 are raised to 50. A timer already running keeps its period; the new one applies
// when a timer is next started.
void CkuvPlotSlider::setUpdateInterval(int ms) { d_data->updateInterval = std::max(ms, 50); }

int CkuvPlotSlider::updateInterval() const { return d_data->updateInterval; }

void CkuvPlotSlider::setScaleDraw(CkuvPlotScaleDraw *sd)
{
    const CkuvPlotScaleDraw *previous = scaleDraw();
    if (!sd || sd == previous)
        return;
    // The new draw takes over the side of the old one, since updateAlignment() is not run here and
    // layoutSlider() sets only position and length.
    sd->setAlignment(previous->alignment());
    setAbstractScaleDraw(sd);
    relayout();
}

const CkuvPlotScaleDraw *CkuvPlotSlider::scaleDraw() const
{
    // The cast is unchecked, so the draw installed in the base class must be a CkuvPlotScaleDraw.
    return static_cast<const CkuvPlotScaleDraw *>(abstractScaleDraw());
}

CkuvPlotScaleDraw *CkuvPlotSlider::scaleDraw() { return static_cast<CkuvPlotScaleDraw *>(abstractScaleDraw()); }

// Without a usable explicit size the handle is 32 by 16, turned once if there is no trough and
// once more if the slider is vertical. A vertical slider with a trough therefore gets 16 by 32,
// and one without gets 32 by 16 again.
CkuvSize CkuvPlotSlider::effectiveHandleSize() const
{
    CkuvSize s = d_data->handleSize;
    if (s.width() > 0 && s.height() > 0)
        return s;
    s = CkuvSize(32, 16);
    if (!d_data->hasTrough)
        s.transpose();
    if (d_data->orientation == Vertical)
        s.transpose();
    return s;
}

// Fits the slider rectangle and the scale into the contents rectangle so that the handle just
// reaches the inner border at both ends. Example: horizontal, contents 0 to 199, handle 32 wide,
// border 2 and short labels give a scale start of 17 and a length of 164. The handle then covers 2
// to 33 at one end and 166 to 197 at the other.
void CkuvPlotSlider::layoutSlider(bool update)
{
    const CkuvSize hs = effectiveHandleSize();
    const int w = hs.width(), h = hs.height();
    const int bw = d_data->hasTrough ? d_data->borderWidth : 0;
    int sd = 0;
    if (d_data->scalePosition != NoScale) {
        int d1 = 0, d2 = 0;
        scaleDraw()->getBorderDistHint(font(), d1, d2);
        // End labels can stick out past the scale; the larger overhang is used for both ends, less
        // the border that already gives room.
        sd = std::max(d1, d2) - bw;
    }
    CkuvRect cr = contentsRect();
    CkuvRect sliderRect;
    double scaleX, scaleY, length;
    if (d_data->orientation == Horizontal) {
        // Half the handle already leaves room at each end, so only the excess is cut off. With a
        // hint of 25, border 2 and handle width 32, sd is 23 against 15, so each side loses 8 and
        // the scale starts at 25, just enough for the label.
        if (sd > w / 2 - 1) {
            cr.setLeft(cr.left() + sd - (w / 2 - 1));
            cr.setRight(cr.right() - (sd - (w / 2 - 1)));
        }
        scaleX = cr.left() + bw + w / 2 - 1;
        length = (cr.right() - cr.left() + 1) - w - 2 * bw;
        if (d_data->scalePosition == TrailingScale) {
            // Rectangle edges are inclusive, hence the plus one: a handle height of 16 with border
            // 2 takes exactly 20 rows at the bottom.
            sliderRect = CkuvRect::fromCoords(cr.left(), cr.bottom() + 1 - (h + 2 * bw), cr.right(), cr.bottom());
            scaleY = sliderRect.top() - d_data->spacing;
        } else {
            sliderRect = CkuvRect::fromCoords(cr.left(), cr.top(), cr.right(), cr.top() + h + 2 * bw - 1);
            scaleY = cr.top() + h + 2 * bw + d_data->spacing;
        }
    } else {
        // The same steps as in the horizontal case with the axes swapped; a change to one branch
        // needs its mirror in the other.
        if (sd > h / 2 - 1) {
            cr.setTop(cr.top() + sd - (h / 2 - 1));
            cr.setBottom(cr.bottom() - (sd - (h / 2 - 1)));
        }
        scaleY = cr.top() + bw + h / 2 - 1;
        length = (cr.bottom() - cr.top() + 1) - h - 2 * bw;
        if (d_data->scalePosition == LeadingScale) {
            sliderRect = CkuvRect::fromCoords(cr.left(), cr.top(), cr.left() + w + 2 * bw - 1, cr.bottom());
            scaleX = cr.left() + w + 2 * bw + d_data->spacing;
        } else {
            sliderRect = CkuvRect::fromCoords(cr.right() + 1 - (w + 2 * bw), cr.top(), cr.right(), cr.bottom());
            scaleX = sliderRect.left() - d_data->spacing;
        }
    }
    d_data->sliderRect = sliderRect;
    scaleDraw()->move(scaleX, scaleY);
    scaleDraw()->setLength(length);
    if (update) {
        // The cached hint has to go before updateGeometry(), or a layout asking for the hint would
        // get the old size.
        d_data->sizeHintCache = CkuvSize(-1, -1);
        updateGeometry();
        this->update();
    }
}

CkuvSize CkuvPlotSlider::minimumSizeHint() const
{
    const CkuvSize cached = d_data->sizeHintCache;
    if (cached.width() > 0 && cached.height() > 0)
        return cached;
    const CkuvSize hs = effectiveHandleSize();
    const int bw = d_data->hasTrough ? d_data->borderWidth : 0;
    int sliderLength = 0, scaleExtent = 0;
    if (d_data->scalePosition != NoScale) {
        const CkuvFont f = font();
        int d1 = 0, d2 = 0;
        scaleDraw()->getBorderDistHint(f, d1, d2);
        const int sbd = 2 * (std::max(d1, d2) - bw);
        // The scale's minimum length leaves out the part of the handle that reaches beyond the
        // label overhang. With a hint of 10, border 2 and a handle 32 long, sbd is 16 and another
        // 16 is added.
        sliderLength = scaleDraw()->minLength(f);
        const int handleLength = d_data->orientation == Horizontal ? hs.width() : hs.height();
        if (handleLength > sbd)
            sliderLength += handleLength - sbd;
        scaleExtent = d_data->spacing + int(std::ceil(scaleDraw()->extent(f)));
    }
    // Lower limit for the length, and the whole length when there is no scale.
    sliderLength = std::max(sliderLength, 84);
    int w, h;
    if (d_data->orientation == Horizontal) {
        w = sliderLength;
        h = hs.height() + 2 * bw + scaleExtent;
    } else {
        w = hs.width() + 2 * bw + scaleExtent;
        h = sliderLength;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    d_data->sizeHintCache = CkuvSize(w + left + right, h + top + bottom);
    return d_data->sizeHintCache;
}

CkuvSize CkuvPlotSlider::sizeHint() const
{
    const CkuvSize hint = minimumSizeHint();
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(hint.width(), strut.width()), std::max(hint.height(), strut.height()));
}

CkuvRect CkuvPlotSlider::sliderRect() const { return d_data->sliderRect; }

CkuvRect CkuvPlotSlider::handleRect() const
{
    // An invalid scale gives no handle position. The empty rectangle also keeps isScrollPosition()
    // from starting a drag.
    if (!isValid())
        return CkuvRect();
    const int pos = transform(value());
    const CkuvRect &sr = d_data->sliderRect;
    const CkuvPoint centre = d_data->orientation == Horizontal ? CkuvPoint(pos, (sr.top() + sr.bottom()) / 2)
                                                                : CkuvPoint((sr.left() + sr.right()) / 2, pos);
    const CkuvSize hs = effectiveHandleSize();
    return CkuvRect(centre.x() - (hs.width() - 1) / 2, centre.y() - (hs.height() - 1) / 2, hs.width(), hs.height());
}

double CkuvPlotSlider::scrolledTo(const CkuvPoint &pos) const
{
    int p = d_data->orientation == Horizontal ? pos.x() : pos.y();
    // Undoes the grab offset: a handle at 100 grabbed at 105 stores 5, so a pointer at 125 means
    // position 120.
    p -= d_data->mouseOffset;
    const int a = transform(lowerBound()), b = transform(upperBound());
    // The lower bound can map to the larger pixel, so the two ends are ordered before clamping. A
    // pointer beyond the scale yields the bound at that end.
    p = std::max(std::min(a, b), std::min(p, std::max(a, b)));
    return scaleMap().invTransform(p);
}

bool CkuvPlotSlider::isScrollPosition(const CkuvPoint &pos) const
{
    if (!handleRect().contains(pos))
        return false;
    const int p = d_data->orientation == Horizontal ? pos.x() : pos.y();
    d_data->mouseOffset = p - transform(value());
    return true;
}

// Moves by the page increment with the signals of a user step.
void CkuvPlotSlider::pageStep()
{
    const double before = value();
    incrementValue(d_data->stepsIncrement);
    // At the end of the range a step may change nothing; returning here keeps repeated ticks from
    // sending signals for an unchanged value.
    if (value() == before)
        return;
    if (isTracking())
        emitValueChanged();
    else
        d_data->pendingValueChange = true;
    emitSliderMoved();
}

void CkuvPlotSlider::mousePressEvent(CkuvMouseEvent *e)
{
    if (isReadOnly()) {
        e->ignore();
        return;
    }
    const CkuvPoint pos = e->pos();
    // Only a press on the slider beside the handle pages; a press on the handle, outside the
    // slider or with an invalid scale is left to the base class.
    if (!isValid() || !d_data->sliderRect.contains(pos) || handleRect().contains(pos)) {
        CkuvPlotAbstractSlider::mousePressEvent(e);
        return;
    }
    const int along = d_data->orientation == Horizontal ? pos.x() : pos.y();
    int steps = int(pageSteps());
    // The sign follows pixels first and is then flipped for an inverted scale. With a handle at
    // 100, a press at 60 and a page of 10, the step is -10, or 10 when inverted.
    if (transform(value()) > along)
        steps = -steps;
    if (isInverted())
        steps = -steps;
    d_data->stepsIncrement = steps;
    pageStep();
    // A second press can arrive while a repeat is running; its timer must be stopped before the id
    // is overwritten, or it could no longer be killed.
    if (d_data->repeatTimerId)
        killTimer(d_data->repeatTimerId);
    d_data->timerTick = false;
    // The first wait is longer so that a short click pages once: 300 with the default interval,
    // and never under 250.
    d_data->repeatTimerId = startTimer(std::max(2 * d_data->updateInterval, 250));
}

void CkuvPlotSlider::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() != d_data->repeatTimerId || d_data->repeatTimerId == 0) {
        CkuvPlotAbstractSlider::timerEvent(e);
        return;
    }
    // The scale can become invalid while the button is held, which leaves nothing to step.
    if (!isValid()) {
        killTimer(d_data->repeatTimerId);
        d_data->repeatTimerId = 0;
        return;
    }
    pageStep();
    // Only the first tick swaps the timer for the faster one; restarting on later ticks would
    // serve no purpose.
    if (!d_data->timerTick) {
        killTimer(d_data->repeatTimerId);
        d_data->repeatTimerId = startTimer(d_data->updateInterval);
        d_data->timerTick = true;
    }
}

void CkuvPlotSlider::mouseReleaseEvent(CkuvMouseEvent *e)
{
    if (d_data->repeatTimerId) {
        killTimer(d_data->repeatTimerId);
        d_data->repeatTimerId = 0;
        d_data->timerTick = false;
        d_data->stepsIncrement = 0;
    }
    if (d_data->pendingValueChange) {
        // Cleared before the signal goes out, so that code reacting to it does not find the change
        // still pending.
        d_data->pendingValueChange = false;
        emitValueChanged();
    }
    CkuvPlotAbstractSlider::mouseReleaseEvent(e);
}

// The size hint does not depend on the current size, so the cache is kept and no new geometry is
// requested from within a resize.
void CkuvPlotSlider::resizeEvent(CkuvResizeEvent *) { layoutSlider(false); }

void CkuvPlotSlider::scaleChange()
{
    CkuvPlotAbstractSlider::scaleChange();
    // The pointer is null until initSlider() has allocated the struct, and relayout() may lead to
    // code that reads it.
    if (d_data)
        relayout();
}

void CkuvPlotSlider::changeEvent(CkuvEvent *e)
{
    // Both events can change the label measurements that the layout and the size hint are built
    // on.
    if (e->type() == CkuvEvent::FontChange || e->type() == CkuvEvent::StyleChange)
        relayout();
    CkuvPlotAbstractSlider::changeEvent(e);
}

void CkuvPlotSlider::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    // The scale is skipped when the area to repaint lies wholly inside the slider rectangle, as it
    // can when only the handle has moved.
    if (d_data->scalePosition != NoScale && !d_data->sliderRect.contains(e->rect())) {
        const CkuvPalette pal = palette();
        scaleDraw()->draw(&painter, pal);
    }
    drawSlider(&painter, d_data->sliderRect);
}

void CkuvPlotSlider::drawSlider(CkuvPainter *painter, const CkuvRect &sliderRect) const
{
    const CkuvPalette pal = palette();
    const int bw = d_data->borderWidth;
    CkuvRect inner = sliderRect;
    if (d_data->hasTrough) {
        inner = sliderRect.adjusted(bw, bw, -bw, -bw);
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Mid));
        painter->drawRect(inner.left(), inner.top(), inner.width(), inner.height());
        painter->restore();
        kuvDrawShadePanel(painter, sliderRect, pal, true, bw, nullptr);
    }
    if (d_data->hasGroove) {
        const CkuvSize hs = effectiveHandleSize();
        const bool horizontal = d_data->orientation == Horizontal;
        const int handleLength = horizontal ? hs.width() : hs.height();
        // Insets the groove at both ends: a handle 32 long gives 12, and handles of up to 11 get
        // the minimum of 1.
        const int m = std::max(1, handleLength / 2 - 4);
        int gw, gh;
        if (horizontal) {
            gw = inner.width() - 2 * m;
            // One more pixel for an odd height gives groove and track the same parity, so equal
            // margins are possible: 16 gives 4, with 6 on each side.
            gh = 4 + inner.height() % 2;
        } else {
            gw = 4 + inner.width() % 2;
            gh = inner.height() - 2 * m;
        }
        const CkuvPoint c = inner.center();
        const CkuvRect groove(c.x() - (gw - 1) / 2, c.y() - (gh - 1) / 2, gw, gh);
        const CkuvBrush dark = pal.brush(CkuvPalette::Current, CkuvPalette::Dark);
        kuvDrawShadePanel(painter, groove, pal, true, 1, &dark);
    }
    if (isValid())
        drawHandle(painter, handleRect(), transform(value()));
}

void CkuvPlotSlider::drawHandle(CkuvPainter *painter, const CkuvRect &rect, int pos) const
{
    const CkuvPalette pal = palette();
    const int bw = d_data->borderWidth;
    const CkuvBrush button = pal.brush(CkuvPalette::Current, CkuvPalette::Button);
    kuvDrawShadePanel(painter, rect, pal, false, bw, &button);
    // An even-sized handle has its middle between two pixels: at position 17 a handle 32 wide
    // covers 2 to 33, so its middle lies between 17 and 18, and the line is placed at 18.
    ++pos;
    if (d_data->orientation == Horizontal)
        kuvDrawShadeLine(painter, pos, rect.top() + bw, pos, rect.bottom() - bw, pal, true, 1, 0);
    else
        kuvDrawShadeLine(painter, rect.left() + bw, pos, rect.right() - bw, pos, pal, true, 1, 0);
}

} // namespace Zarvik
