// The range model shared by the slider and the scroll bar.

#include "window/widgets/inputs/kuvabstractslider.h"
#include "window/widgets/inputs/kuvabstractslider_p.h"

#include "kernel/kuvevent.h"
#include "kernel/kuvintproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/kuvwindowevents.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

namespace {


// |v| without overflow at INT_MIN.
int magnitude(int v) { return v == INT_MIN ? INT_MAX : std::abs(v); }

} // namespace

// Adds in 64 bits and stops at the limits of int: 2147483640 plus 10 gives INT_MAX instead of
// wrapping to a negative number. The step starts from the value, not from the handle position,
// which may differ during a drag without tracking.
int CkuvAbstractSliderPrivate::stepped(long long step) const
{
    long long v = (long long)value + step;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return int(v);
}

// `pixel` is where the near edge of the handle should be, so the usable way is the groove less the
// handle's length. With a groove from 0 to 99 and a handle of 20, the last edge position is 80,
// and pixel 40 is passed on as 40 out of 80.
int CkuvAbstractSliderPrivate::valueFromPixel(const CkuvRect &groove, const CkuvRect &handle, int pixel,
                                              bool upsideDown) const
{
    const bool horizontal = orientation == KUV::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    const int first = horizontal ? groove.left() : groove.top();
    const int last = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    return CkuvBaseStyle::sliderValueFromPosition(minimum, maximum, pixel - first, last - first, upsideDown);
}

// Turns a pointer position into a slider position during a drag. Subtracting clickOffset keeps the
// handle under the point where it was grabbed, instead of letting its edge jump to the pointer.
int CkuvAbstractSliderPrivate::dragPosition(const CkuvPoint &pointer, int clickOffset, int snapBack,
                                            const CkuvRect &groove, const CkuvRect &handle, bool upsideDown,
                                            int maximumDragDistance) const
{
    KUV_M(const CkuvAbstractSlider);
    // With a distance of 0 or more, a pointer outside the widget's rectangle widened by that
    // distance on each side gives back `snapBack`. A negative distance turns this off.
    if (maximumDragDistance >= 0) {
        const CkuvRect r = m->rect().adjusted(-maximumDragDistance, -maximumDragDistance, maximumDragDistance,
                                              maximumDragDistance);
        if (!r.contains(pointer))
            return snapBack;
    }
    return valueFromPixel(groove, handle, along(pointer) - clickOffset, upsideDown);
}

void CkuvAbstractSliderPrivate::initOption(CkuvStyleOptionSlider *option) const
{
    option->init(mm_func());
    option->orientation = orientation;
    option->minimum = minimum;
    option->maximum = maximum;
    // Position and value are handed over separately because they differ while the handle is
    // dragged with tracking off.
    option->sliderPosition = position;
    option->sliderValue = value;
    option->singleStep = singleStep;
    option->pageStep = pageStep;
    option->subControls = 0;
    option->activeSubControls = 0;
    if (orientation == KUV::Horizontal)
        option->state |= CkuvStyleOption::StateHorizontal;
}

CkuvAbstractSlider::CkuvAbstractSlider(CkuvWidget *parent) : CkuvAbstractSlider(new CkuvAbstractSliderPrivate, parent) {}

CkuvAbstractSlider::CkuvAbstractSlider(CkuvAbstractSliderPrivate *dd, CkuvWidget *parent) : CkuvWidget(dd, parent, 0)
{
    m_className = "CkuvAbstractSlider";
    storeherits("CkuvAbstractSlider");
}

// The repeat timer was started with this object as its receiver, so it must not run on past it.
CkuvAbstractSlider::~CkuvAbstractSlider() { d_func()->repeatTimer.stop(); }

KUV::Orientation CkuvAbstractSlider::orientation() const { return d_func()->orientation; }

void CkuvAbstractSlider::setOrientation(KUV::Orientation orientation)
{
    KUV_D(CkuvAbstractSlider);
    if (d->orientation == orientation)
        return;
    d->orientation = orientation;
    // Width and height policies swap with the orientation unless the widget has a policy of its
    // own. The attribute is cleared after setSizePolicy(), so that the next change of orientation
    // swaps them again.
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        CkuvSizePolicy sp = sizePolicy();
        sp.transpose();
        setSizePolicy(sp);
        setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    update();
    updateGeometry();
}

int CkuvAbstractSlider::minimum() const { return d_func()->minimum; }
// A limit set past the other one takes it along: setMinimum(20) with a maximum of 10 gives 20 to
// 20.
void CkuvAbstractSlider::setMinimum(int minimum) { setRange(minimum, minimum > maximum() ? minimum : maximum()); }
int CkuvAbstractSlider::maximum() const { return d_func()->maximum; }
void CkuvAbstractSlider::setMaximum(int maximum) { setRange(minimum() < maximum ? minimum() : maximum, maximum); }

void CkuvAbstractSlider::setRange(int min, int max)
{
    KUV_D(CkuvAbstractSlider);
    if (max < min)
        max = min;
    d->minimum = min;
    d->maximum = max;
    sliderChange(SliderRangeChange);
    transmit<void, int, int>(min, max, "rangeChanged(int,int)");
    // Puts the old value through bound() again with the new limits. If it comes back unchanged,
    // setValue() returns without a signal. The range must be stored before this call.
    setValue(d->value);
}

int CkuvAbstractSlider::singleStep() const { return d_func()->singleStep; }

void CkuvAbstractSlider::setSingleStep(int step)
{
    KUV_D(CkuvAbstractSlider);
    // The sign is dropped because the direction comes from the action: -5 is stored as 5, and
    // SliderSingleStepSub still goes down.
    d->singleStep = magnitude(step);
    d->pageStep = magnitude(d->pageStep);
    sliderChange(SliderStepsChange);
}

int CkuvAbstractSlider::pageStep() const { return d_func()->pageStep; }

void CkuvAbstractSlider::setPageStep(int step)
{
    KUV_D(CkuvAbstractSlider);
    d->pageStep = magnitude(step);
    d->singleStep = magnitude(d->singleStep);
    sliderChange(SliderStepsChange);
}

bool CkuvAbstractSlider::hasTracking() const { return d_func()->tracking; }
void CkuvAbstractSlider::setTracking(bool on) { d_func()->tracking = on; }
bool CkuvAbstractSlider::isSliderDown() const { return d_func()->pressed; }

// Pressing only sends a signal. Releasing also makes a handle position that was held back, as with
// tracking off, the new value.
void CkuvAbstractSlider::setSliderDown(bool down)
{
    KUV_D(CkuvAbstractSlider);
    const bool was = d->pressed;
    if (down == was) {
        // Even without a press to end, a position that differs from the value is taken over.
        if (!down && d->position != d->value)
            triggerAction(SliderMove);
        return;
    }
    d->pressed = down;
    if (down) {
        transmit<void>("sliderPressed");
        return;
    }
    // Sent before the position is taken over, so a handler can still see the old value() next to
    // the new sliderPosition().
    transmit<void>("sliderReleased");
    if (d->position != d->value)
        triggerAction(SliderMove);
}

int CkuvAbstractSlider::sliderPosition() const { return d_func()->position; }

// Moves the handle; the value follows at once only with tracking on. A drag then runs through
// sliderMoved, triggerAction(SliderMove), actionTriggered, setValue() and valueChanged.
void CkuvAbstractSlider::setSliderPosition(int position)
{
    KUV_D(CkuvAbstractSlider);
    position = d->bound(position);
    if (position == d->position)
        return;
    d->position = position;
    // Inside triggerAction() no repaint is needed here, as the setValue() at its end asks for an
    // update when the value changes.
    if (!d->blockTracking)
        repaint();
    transmit<void, int>(position, "sliderMoved(int)");
    // The step actions of triggerAction() call this method; without the blockTracking test it
    // would call triggerAction() again from within.
    if (d->tracking && !d->blockTracking)
        triggerAction(SliderMove);
}

bool CkuvAbstractSlider::invertedAppearance() const { return d_func()->invertedAppearance; }

void CkuvAbstractSlider::setInvertedAppearance(bool on)
{
    d_func()->invertedAppearance = on;
    update();
}

bool CkuvAbstractSlider::invertedControls() const { return d_func()->invertedControls; }
void CkuvAbstractSlider::setInvertedControls(bool on) { d_func()->invertedControls = on; }
int CkuvAbstractSlider::value() const { return d_func()->value; }

void CkuvAbstractSlider::setValue(int value)
{
    KUV_D(CkuvAbstractSlider);
    value = d->bound(value);
    if (value == d->value)
        return;
    d->value = value;
    // The handle follows a value set from outside. After triggerAction() or a drag it is already
    // there, so sliderMoved is not sent a second time.
    if (d->position != value) {
        d->position = value;
        transmit<void, int>(value, "sliderMoved(int)");
    }
    sliderChange(SliderValueChange);
    transmit<void, int>(value, "valueChanged(int)");
}

// Moves the handle first, then tells listeners, then takes the position over as the value. With
// value 50 and single step 5, SliderSingleStepAdd sends sliderMoved(55), actionTriggered and
// valueChanged(55).
void CkuvAbstractSlider::triggerAction(SliderAction action)
{
    KUV_D(CkuvAbstractSlider);
    d->blockTracking = true;
    switch (action) {
    case SliderSingleStepAdd: setSliderPosition(d->stepped(d->singleStep)); break;
    case SliderSingleStepSub: setSliderPosition(d->stepped(-(long long)d->singleStep)); break;
    case SliderPageStepAdd: setSliderPosition(d->stepped(d->pageStep)); break;
    case SliderPageStepSub: setSliderPosition(d->stepped(-(long long)d->pageStep)); break;
    case SliderToMinimum: setSliderPosition(d->minimum); break;
    case SliderToMaximum: setSliderPosition(d->maximum); break;
    // SliderMove ends up here: the position is already set and only has to become the value below.
    default: break;
    }
    transmit<void, SliderAction>(action, "actionTriggered(CkuvAbstractSlider::SliderAction)");
    d->blockTracking = false;
    // Reads the position after the signal, so an actionTriggered handler can still correct it with
    // setSliderPosition() before it becomes the value.
    setValue(d->position);
}

// Waits thresholdTime before the first action and repeatTime between later ones: 500 and 50 act
// after 500 and then every 50. SliderNoAction ends the repeating.
void CkuvAbstractSlider::setRepeatAction(SliderAction action, int thresholdTime, int repeatTime)
{
    KUV_D(CkuvAbstractSlider);
    d->repeatAction = action;
    if (action == SliderNoAction) {
        d->repeatTimer.stop();
        return;
    }
    d->pendingRepeatTime = repeatTime;
    d->repeatTimer.start(thresholdTime, this);
}

CkuvAbstractSlider::SliderAction CkuvAbstractSlider::repeatAction() const { return d_func()->repeatAction; }

void CkuvAbstractSlider::timerEvent(CkuvTimerEvent *e)
{
    KUV_D(CkuvAbstractSlider);
    if (e->timerId() != d->repeatTimer.timerId())
        return;
    // Non-zero only until the first tick, which switches the timer to the shorter or longer repeat
    // interval. A repeatTime of 0 leaves the threshold interval running.
    if (d->pendingRepeatTime) {
        d->repeatTimer.start(d->pendingRepeatTime, this);
        d->pendingRepeatTime = 0;
    }
    // Comes after the timer was restarted, so a handler that stops the repeating through
    // setRepeatAction() is not overruled.
    triggerAction(d->repeatAction);
}

void CkuvAbstractSlider::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractSlider);
    SliderAction action = SliderNoAction;
    switch (e->key()) {
    case KUV::KeyHome: action = SliderToMinimum; break;
    case KUV::KeyEnd: action = SliderToMaximum; break;
    // Left and Right follow invertedAppearance, so the handle moves the way the key points even
    // when drawn mirrored. Up, Down and the page keys follow invertedControls, and Home and End
    // follow neither.
    case KUV::KeyLeft: action = d->invertedAppearance ? SliderSingleStepAdd : SliderSingleStepSub; break;
    case KUV::KeyRight: action = d->invertedAppearance ? SliderSingleStepSub : SliderSingleStepAdd; break;
    case KUV::KeyUp: action = d->invertedControls ? SliderSingleStepSub : SliderSingleStepAdd; break;
    case KUV::KeyDown: action = d->invertedControls ? SliderSingleStepAdd : SliderSingleStepSub; break;
    case KUV::KeyPageUp: action = d->invertedControls ? SliderPageStepSub : SliderPageStepAdd; break;
    case KUV::KeyPageDown: action = d->invertedControls ? SliderPageStepAdd : SliderPageStepSub; break;
    // Other keys are marked as ignored, and no action is triggered for them.
    default: e->ignore(); return;
    }
    e->accept();
    triggerAction(action);
}

void CkuvAbstractSlider::changeEvent(CkuvEvent *e)
{
    // A slider disabled in mid-press must not go on repeating or stay pressed. The release also
    // takes over a handle position not yet used as the value.
    if (e->type() == CkuvEvent::EnabledChange && !isEnabled()) {
        d_func()->repeatTimer.stop();
        setSliderDown(false);
    }
    CkuvWidget::changeEvent(e);
}

// The kind of change makes no difference here: range, steps and value all just ask for an update.
void CkuvAbstractSlider::sliderChange(SliderChange) { update(); }

bool CkuvAbstractSlider::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!name || !argv)
        return CkuvWidget::kuv_metacall(call, name, argv);
    const std::string n = name;
    if (n == "minimum")
        return kuvIntProperty(call, argv, minimum(), [this](int v) { setMinimum(v); });
    if (n == "maximum")
        return kuvIntProperty(call, argv, maximum(), [this](int v) { setMaximum(v); });
    if (n == "singleStep")
        return kuvIntProperty(call, argv, singleStep(), [this](int v) { setSingleStep(v); });
    if (n == "pageStep")
        return kuvIntProperty(call, argv, pageStep(), [this](int v) { setPageStep(v); });
    if (n == "value")
        return kuvIntProperty(call, argv, value(), [this](int v) { setValue(v); });
    if (n == "sliderPosition")
        return kuvIntProperty(call, argv, sliderPosition(), [this](int v) { setSliderPosition(v); });
    // Any number other than KUV::Vertical becomes Horizontal, so no invalid orientation can be
    // stored this way.
    if (n == "orientation")
        return kuvIntProperty(call, argv, orientation(),
                              [this](int v) { setOrientation(v == KUV::Vertical ? KUV::Vertical : KUV::Horizontal); },
                              "KUV::Orientation");
    if (n == "tracking")
        return kuvBoolProperty(call, argv, hasTracking(), [this](bool on) { setTracking(on); });
    if (n == "invertedAppearance")
        return kuvBoolProperty(call, argv, invertedAppearance(), [this](bool on) { setInvertedAppearance(on); });
    if (n == "invertedControls")
        return kuvBoolProperty(call, argv, invertedControls(), [this](bool on) { setInvertedControls(on); });
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
