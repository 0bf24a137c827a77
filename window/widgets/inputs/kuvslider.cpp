// The slider: mouse presses and drags become positions and page actions.

#include "window/widgets/inputs/kuvslider.h"
#include "window/widgets/inputs/kuvslider_p.h"

#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <string>

namespace Zarvik {

namespace {
// Turns mouse input on a slider into value changes and draws the result through the style. A press
// either grabs the handle, jumps to the pointer with the middle button, or starts a repeating page
// step on the groove. It leaves the part in pressedControl, which decides whether moves drag, what
// release undoes and what is painted as pressed. Drawing, hit testing and pixel-to-value
// conversion share the option from initStyleOption, so its upsideDown flag must stay the single
// source of direction.
const int RightButton = 2;
const int MidButton = 4;
} // namespace

// Needs orientation to be set already, as the constructor does. The slider expands along its axis
// and is fixed across it.
void CkuvSliderPrivate::init()
{
    KUV_M(CkuvSlider);
    m->setFocusPolicy(m->style()->styleHint(CkuvBaseStyle::HintButtonFocusPolicy, nullptr, m));
    const bool vertical = orientation == KUV::Vertical;
    m->setSizePolicy(vertical ? CkuvSizePolicy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Expanding)
                              : CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed));
    m->setAttribute(KUV::WA_WState_OwnSizePolicy, false);
}

// Takes a pixel along the slider's axis, as along() gives it, and asks the style for groove and
// handle afresh, so a resize or value change needs no cached geometry updated.
int CkuvSliderPrivate::valueAt(int pixel) const
{
    KUV_M(const CkuvSlider);
    CkuvStyleOptionSlider opt;
    m->initStyleOption(&opt);
    CkuvBaseStyle *style = m->style();
    const CkuvRect groove = style->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubSliderGroove, m);
    const CkuvRect handle = style->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubSliderHandle, m);
    return valueFromPixel(groove, handle, pixel, opt.upsideDown);
}

// Needs no mirroring before a repaint, unlike the scroll bar's version, because initStyleOption
// folds right-to-left layout into upsideDown.
CkuvRect CkuvSliderPrivate::partRect(int part) const
{
    KUV_M(const CkuvSlider);
    CkuvStyleOptionSlider opt;
    m->initStyleOption(&opt);
    return m->style()->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubControl(part), m);
}

CkuvSlider::CkuvSlider(CkuvWidget *parent) : CkuvSlider(KUV::Vertical, parent) {}

CkuvSlider::CkuvSlider(KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvAbstractSlider(new CkuvSliderPrivate, parent)
{
    m_className = "CkuvSlider";
    storeherits("CkuvSlider");
    d_func()->orientation = orientation;
    d_func()->init();
}

CkuvSlider::~CkuvSlider() {}

CkuvSlider::TickPosition CkuvSlider::tickPosition() const { return d_func()->tickPosition; }

void CkuvSlider::setTickPosition(TickPosition position)
{
    d_func()->tickPosition = position;
    update();
}

int CkuvSlider::tickInterval() const { return d_func()->tickInterval; }

void CkuvSlider::setTickInterval(int interval)
{
    // Zero and negative intervals are both stored as 0, so readers never see a negative one.
    d_func()->tickInterval = interval > 0 ? interval : 0;
    update();
}

void CkuvSlider::initStyleOption(CkuvStyleOptionSlider *option) const
{
    if (!option)
        return;
    const KUV_D(CkuvSlider);
    d->initOption(option);
    option->tickPosition = d->tickPosition;
    option->tickInterval = d->tickInterval;
    // A vertical slider has its minimum at the bottom; a horizontal one in a
    // right-to-left widget turns round, its minimum at the right. The style
    // then draws it left to right, and pointer positions are read through the
    // same flag, so drawing and dragging agree.
    const bool rightToLeft = layoutDirection() == 1;
    option->direction = KUV::LeftToRight;
    // Two reversals cancel out: a horizontal slider is upside down when exactly one of inverted
    // appearance and right-to-left holds. A plain vertical slider gets true, which puts its
    // minimum at the bottom, and inverting it gives false.
    option->upsideDown =
        d->orientation == KUV::Horizontal ? d->invertedAppearance != rightToLeft : !d->invertedAppearance;
}

CkuvSize CkuvSlider::sizeHint() const
{
    const KUV_D(CkuvSlider);
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    // Each side with tick marks adds 5 to the thickness. A style thickness of 16 with ticks on
    // both sides gives 26, so a horizontal slider starts from 84 by 26.
    int thickness = style->pixelMetric(CkuvBaseStyle::MetricSliderThickness, &opt, this);
    if (d->tickPosition & TicksAbove)
        thickness += 5;
    if (d->tickPosition & TicksBelow)
        thickness += 5;
    const int length = 84;
    const CkuvSize contents = d->orientation == KUV::Horizontal ? CkuvSize(length, thickness) : CkuvSize(thickness, length);
    return style->sizeFromContents(CkuvBaseStyle::ContentsSlider, &opt, contents, this)
        .expandedTo(CkuvApplication::globalStrut());
}

// Keeps the thickness from sizeHint, tick space included, and shortens only the length to the
// style's slider length.
CkuvSize CkuvSlider::minimumSizeHint() const
{
    CkuvSize s = sizeHint();
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    const int length = this->style()->pixelMetric(CkuvBaseStyle::MetricSliderLength, &opt, this);
    if (d_func()->orientation == KUV::Horizontal)
        s.setWidth(length);
    else
        s.setHeight(length);
    return s;
}

bool CkuvSlider::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvSlider::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvSlider);
    // Refuses an empty range, the right button, and a press made while another button is down,
    // which leaves bits over in the XOR.
    if (d->minimum == d->maximum || e->button() == RightButton || (e->buttons() ^ e->button())) {
        e->ignore();
        return;
    }
    e->accept();
    if (e->button() == MidButton) {
        // The middle button moves the slider straight to the pointer. Marking the handle as
        // pressed then lets mouseMoveEvent carry on as a drag.
        setSliderPosition(d->valueAt(d->along(e->pos())));
        triggerAction(SliderMove);
        setRepeatAction(SliderNoAction);
        d->pressedControl = CkuvBaseStyle::SubSliderHandle;
        update();
    } else {
        CkuvStyleOptionSlider opt;
        initStyleOption(&opt);
        CkuvBaseStyle *style = this->style();
        d->pressedControl = style->hitTestComplexControl(CkuvBaseStyle::ComplexSlider, &opt, e->pos(), this);
        if (d->pressedControl == CkuvBaseStyle::SubSliderGroove) {
            const int v = d->valueAt(d->along(e->pos()));
            // Compares values rather than pixels, so the direction is right for inverted and
            // right-to-left sliders too. With the value at 30, a press that maps to 70 pages up
            // and one that maps to 10 pages down; an equal value starts no action or repeat.
            SliderAction action = v > d->value ? SliderPageStepAdd : v < d->value ? SliderPageStepSub : SliderNoAction;
            if (action != SliderNoAction) {
                triggerAction(action);
                setRepeatAction(action, 500, 50);
            }
        } else if (d->pressedControl == CkuvBaseStyle::SubSliderHandle) {
            setRepeatAction(SliderNoAction);
            const CkuvRect handle = style->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubSliderHandle, this);
            // Keeps the grab point within the handle for dragPosition. A press at 60 on a handle
            // starting at 55 stores 5.
            d->clickOffset = d->along(e->pos()) - (d->orientation == KUV::Horizontal ? handle.left() : handle.top());
            d->snapBackPosition = d->position;
            update(handle);
        }
    }
    // Shared by both ways of taking hold of the handle, a direct press and a middle-button jump.
    // Groove presses never mark the slider as down.
    if (d->pressedControl == CkuvBaseStyle::SubSliderHandle)
        setSliderDown(true);
}

void CkuvSlider::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvSlider);
    // Only a held handle follows the pointer; a groove press goes on paging instead. Holding the
    // right button as well suspends the drag without ending it.
    if (d->pressedControl != CkuvBaseStyle::SubSliderHandle || (e->buttons() & RightButton)) {
        e->ignore();
        return;
    }
    e->accept();
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    const CkuvRect groove = style->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubSliderGroove, this);
    const CkuvRect handle = style->subControlRect(CkuvBaseStyle::ComplexSlider, &opt, CkuvBaseStyle::SubSliderHandle, this);
    const int drag = style->pixelMetric(CkuvBaseStyle::MetricMaximumDragDistance, &opt, this);
    // The event position is passed unreflected, since upsideDown already accounts for
    // right-to-left layout.
    setSliderPosition(d->dragPosition(e->pos(), d->clickOffset, d->snapBackPosition, groove, handle, opt.upsideDown, drag));
}

void CkuvSlider::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvSlider);
    // While any button is still down the press stays in force, so the repeat or drag ends only
    // with the last release.
    if (!d->pressedControl || e->buttons()) {
        e->ignore();
        return;
    }
    e->accept();
    // Saved before clearing, because the part is still needed to lift the handle and choose the
    // area to redraw, and that redraw must find pressedControl at zero.
    const int pressed = d->pressedControl;
    d->pressedControl = 0;
    setRepeatAction(SliderNoAction);
    if (pressed == CkuvBaseStyle::SubSliderHandle)
        setSliderDown(false);
    update(d->partRect(pressed));
}

void CkuvSlider::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvSlider);
    CkuvPainter p(this);
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = CkuvBaseStyle::SubSliderGroove | CkuvBaseStyle::SubSliderHandle;
    if (d->tickPosition != NoTicks)
        opt.subControls |= CkuvBaseStyle::SubSliderTickmarks;
    // Whatever part is held is drawn sunken until release, wherever the pointer has moved.
    if (d->pressedControl) {
        opt.activeSubControls = d->pressedControl;
        opt.state |= CkuvStyleOption::StateSunken;
    }
    this->style()->drawComplexControl(CkuvBaseStyle::ComplexSlider, &opt, &p, this);
}

bool CkuvSlider::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Handles the slider's own two properties by name, reading through the getter and writing
    // through the setter. Other names, and a null name or argv, go to the base class.
    if (name && argv) {
        const std::string n = name;
        // The mask keeps the two lowest bits of a written value, so 6 is stored as 2.
        if (n == "tickPosition")
            return kuvIntProperty(call, argv, tickPosition(), [this](int v) { setTickPosition(TickPosition(v & 3)); },
                                  "TickPosition");
        // Writes go through setTickInterval, so a negative number becomes 0 here as well.
        if (n == "tickInterval")
            return kuvIntProperty(call, argv, tickInterval(), [this](int v) { setTickInterval(v); });
    }
    return CkuvAbstractSlider::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
