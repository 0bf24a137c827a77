// The scroll bar: presses on its parts become actions that repeat while
// held; the handle follows drags.

#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/inputs/kuvscrollbar_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

namespace Zarvik {

namespace {
// Turns mouse presses on the parts of a scroll bar into slider actions or handle drags. A press
// hit-tests the style's layout and stores the part in pressedControl, which the move, release,
// hide, value-change and paint handlers then read. Arrow and page parts go through
// activateControl, which steps once and arms a repeat, while the handle is moved by pixel
// arithmetic. Part rectangles and hit tests work in left-to-right coordinates, so pointer
// positions pass through logical() on the way in and repaint rectangles through visual() on the
// way out.
const int LeftButton = 1;
const int MidButton = 4;
typedef CkuvBaseStyle S;
} // namespace

// Reads orientation to choose the size policy, so the constructor must set orientation first. The
// bar can grow along its axis and stays fixed across it.
void CkuvScrollBarPrivate::init()
{
    KUV_M(CkuvScrollBar);
    invertedControls = true;
    m->setFocusPolicy(KUV::NoFocus);
    m->setSizePolicy(orientation == KUV::Vertical ? CkuvSizePolicy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Minimum)
                                                  : CkuvSizePolicy(CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed));
    m->setAttribute(KUV::WA_WState_OwnSizePolicy, false);
}

// Builds a fresh option on each call, so the rectangle follows the current slider state. The
// result is unmirrored; pass it through visual() before repainting.
CkuvRect CkuvScrollBarPrivate::partRect(int part) const
{
    KUV_M(const CkuvScrollBar);
    CkuvStyleOptionSlider opt;
    m->initStyleOption(&opt);
    return m->style()->subControlRect(S::ComplexScrollBar, &opt, S::SubControl(part), m);
}

bool CkuvScrollBarPrivate::mirrored() const
{
    return orientation == KUV::Horizontal && mm_func()->layoutDirection() == 1;
}

CkuvPoint CkuvScrollBarPrivate::logical(const CkuvPoint &p) const
{
    return mirrored() ? S::visualPos(1, mm_func()->rect(), p) : p;
}

CkuvRect CkuvScrollBarPrivate::visual(const CkuvRect &r) const
{
    return mirrored() ? S::visualRect(1, mm_func()->rect(), r) : r;
}

// Runs on a press and again when the pointer returns to a held part, so returning makes an
// immediate step. The handle, or no part at all, takes the default branch and arms no repeat.
void CkuvScrollBarPrivate::activateControl()
{
    KUV_M(CkuvScrollBar);
    CkuvAbstractSlider::SliderAction action = CkuvAbstractSlider::SliderNoAction;
    switch (pressedControl) {
    case S::SubScrollBarAddLine: action = CkuvAbstractSlider::SliderSingleStepAdd; break;
    case S::SubScrollBarSubLine: action = CkuvAbstractSlider::SliderSingleStepSub; break;
    case S::SubScrollBarAddPage: action = CkuvAbstractSlider::SliderPageStepAdd; break;
    case S::SubScrollBarSubPage: action = CkuvAbstractSlider::SliderPageStepSub; break;
    case S::SubScrollBarFirst: action = CkuvAbstractSlider::SliderToMinimum; break;
    case S::SubScrollBarLast: action = CkuvAbstractSlider::SliderToMaximum; break;
    default: return;
    }
    // The step comes before the repeat is armed, so a sliderChange raised during it still sees the
    // earlier repeat action.
    m->triggerAction(action);
    m->setRepeatAction(action, 500, 50);
}

CkuvScrollBar::CkuvScrollBar(CkuvWidget *parent) : CkuvScrollBar(KUV::Vertical, parent) {}

CkuvScrollBar::CkuvScrollBar(KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvAbstractSlider(new CkuvScrollBarPrivate, parent)
{
    m_className = "CkuvScrollBar";
    storeherits("CkuvScrollBar");
    d_func()->orientation = orientation;
    d_func()->init();
}

CkuvScrollBar::~CkuvScrollBar() {}

void CkuvScrollBar::initStyleOption(CkuvStyleOptionSlider *option) const
{
    if (!option)
        return;
    const KUV_D(CkuvScrollBar);
    d->initOption(option);
    // Right-to-left layout is left out here because painting and logical() already mirror the bar;
    // adding it to this flag would flip it twice.
    option->upsideDown = d->invertedAppearance;
}

CkuvSize CkuvScrollBar::sizeHint() const
{
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    const int extent = style->pixelMetric(S::MetricScrollBarExtent, &opt, this);
    const int handle = style->pixelMetric(S::MetricScrollBarSliderMin, &opt, this);
    // Leaves room for two arrows and the shortest handle. With an extent of 16 and a minimum
    // handle of 20, a horizontal bar starts from 52 by 16 before the style adjusts it.
    const CkuvSize contents = d_func()->orientation == KUV::Horizontal ? CkuvSize(2 * extent + handle, extent)
                                                                       : CkuvSize(extent, 2 * extent + handle);
    return style->sizeFromContents(S::ContentsScrollBar, &opt, contents, this).expandedTo(CkuvApplication::globalStrut());
}

bool CkuvScrollBar::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvScrollBar::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvScrollBar);
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    const bool midAbsolute = style->styleHint(S::HintScrollBarMiddleClickAbsolutePosition, &opt, this);
    // An empty range has nothing to scroll. The XOR is nonzero when another button is already
    // down: pressing left (1) while middle (4) is held gives 5 ^ 1 = 4, and the press is ignored.
    if (d->minimum == d->maximum || (e->buttons() ^ e->button()) ||
        !(e->button() == LeftButton || (midAbsolute && e->button() == MidButton))) {
        e->ignore();
        return;
    }
    e->accept();
    const CkuvPoint pos = d->logical(e->pos());
    d->pressedControl = style->hitTestComplexControl(S::ComplexScrollBar, &opt, pos, this);
    d->pointerOutsidePressedControl = false;
    const bool horizontal = d->orientation == KUV::Horizontal;
    const CkuvRect handle = style->subControlRect(S::ComplexScrollBar, &opt, S::SubScrollBarSlider, this);
    if (d->pressedControl == S::SubScrollBarSlider) {
        d->snapBackPosition = d->position;
        // Remembers where on the handle the press landed, so a drag doesn't jerk its edge to the
        // pointer. A press at 50 on a handle starting at 42 stores 8.
        d->clickOffset = d->along(pos) - (horizontal ? handle.left() : handle.top());
    }
    if (d->pressedControl == S::SubScrollBarSlider || d->pressedControl == S::SubScrollBarAddPage ||
        d->pressedControl == S::SubScrollBarSubPage) {
        const bool jump = (e->button() == MidButton && midAbsolute) ||
                          (e->button() == LeftButton && style->styleHint(S::HintScrollBarLeftClickAbsolutePosition, &opt, this));
        if (jump) {
            const int length = horizontal ? handle.width() : handle.height();
            const CkuvRect groove = style->subControlRect(S::ComplexScrollBar, &opt, S::SubScrollBarGroove, this);
            // Centres the handle on the pointer: for a length of 20 and a press at 100, its start
            // is aimed at 90 and clickOffset becomes 10. Switching pressedControl to the handle
            // makes later moves drag it and keeps activateControl from paging.
            setSliderPosition(d->valueFromPixel(groove, handle, d->along(pos) - length / 2, opt.upsideDown));
            d->clickOffset = length / 2;
            d->pressedControl = S::SubScrollBarSlider;
        }
    }
    d->activateControl();
    repaint(d->visual(d->partRect(d->pressedControl)));
    if (d->pressedControl == S::SubScrollBarSlider)
        setSliderDown(true);
}

void CkuvScrollBar::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvScrollBar);
    if (!d->pressedControl)
        return;
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    const bool midAbsolute = style->styleHint(S::HintScrollBarMiddleClickAbsolutePosition, &opt, this);
    // A move counts only while a button that could have started the press is still down.
    if (!((e->buttons() & LeftButton) || (midAbsolute && (e->buttons() & MidButton))))
        return;
    if (d->pressedControl == S::SubScrollBarSlider) {
        const CkuvRect groove = style->subControlRect(S::ComplexScrollBar, &opt, S::SubScrollBarGroove, this);
        const CkuvRect handle = style->subControlRect(S::ComplexScrollBar, &opt, S::SubScrollBarSlider, this);
        const int drag = style->pixelMetric(S::MetricMaximumDragDistance, &opt, this);
        setSliderPosition(d->dragPosition(d->logical(e->pos()), d->clickOffset, d->snapBackPosition, groove, handle,
                                          opt.upsideDown, drag));
        return;
    }
    if (style->styleHint(S::HintScrollBarScrollWhenPointerLeavesControl, &opt, this))
        return;
    const CkuvRect pressed = style->subControlRect(S::ComplexScrollBar, &opt, S::SubControl(d->pressedControl), this);
    const bool inside = pressed.contains(d->logical(e->pos()));
    // Acts only when the pointer crosses the part's edge, so further moves on the same side
    // neither restart the repeat nor repaint. Leaving stops the repeat but keeps pressedControl,
    // which lets the pointer come back and resume.
    if (!inside && !d->pointerOutsidePressedControl) {
        d->pointerOutsidePressedControl = true;
        setRepeatAction(SliderNoAction);
        repaint(d->visual(pressed));
    } else if (inside && d->pointerOutsidePressedControl) {
        d->pointerOutsidePressedControl = false;
        d->activateControl();
        repaint(d->visual(pressed));
    }
}

void CkuvScrollBar::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvScrollBar);
    // The press lasts until no other button is held. If left (1) is released while middle (4)
    // stays down, 4 & ~1 is 4 and nothing ends yet.
    if (!d->pressedControl || (e->buttons() & ~e->button()))
        return;
    setRepeatAction(SliderNoAction);
    // The part is saved because pressedControl must be zero before the repaint, or paintEvent
    // would still draw it as pressed.
    const int pressed = d->pressedControl;
    d->pressedControl = 0;
    if (pressed == S::SubScrollBarSlider)
        setSliderDown(false);
    repaint(d->visual(d->partRect(pressed)));
}

void CkuvScrollBar::hideEvent(CkuvHideEvent *)
{
    KUV_D(CkuvScrollBar);
    // Drops the press when the bar is hidden, so the repeat doesn't go on scrolling out of sight.
    if (d->pressedControl) {
        d->pressedControl = 0;
        setRepeatAction(SliderNoAction, 500, 50);
    }
}

void CkuvScrollBar::sliderChange(SliderChange change)
{
    KUV_D(CkuvScrollBar);
    // Checks, after each value change during a page repeat, whether the handle has come under the
    // pointer, and stops there if the style asks for it. Arrow repeats are not checked.
    if (change == SliderValueChange && repeatAction() != SliderNoAction &&
        (d->pressedControl == S::SubScrollBarAddPage || d->pressedControl == S::SubScrollBarSubPage)) {
        CkuvStyleOptionSlider opt;
        initStyleOption(&opt);
        CkuvBaseStyle *style = this->style();
        // No mouse event is at hand during a repeat, so the pointer is read from the cursor and
        // converted to widget, then left-to-right, coordinates.
        const CkuvPoint pointer = d->logical(mapFromGlobal(CkuvCursor::pos()));
        if (style->styleHint(S::HintScrollBarStopMouseOverSlider, &opt, this) &&
            style->hitTestComplexControl(S::ComplexScrollBar, &opt, pointer, this) == S::SubScrollBarSlider)
            setRepeatAction(SliderNoAction);
    }
    CkuvAbstractSlider::sliderChange(change);
}

void CkuvScrollBar::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvScrollBar);
    CkuvPainter p(this);
    // Maps x to width - x. In a bar 200 wide, a part laid out from 0 to 16 appears from 184 to
    // 200, matching the reflection logical() applies to the pointer.
    if (d->mirrored()) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    CkuvStyleOptionSlider opt;
    initStyleOption(&opt);
    // Sets every bit, so no part is masked out of the drawing.
    opt.subControls = -1;
    if (d->pressedControl) {
        opt.activeSubControls = d->pressedControl;
        // The held part stays active when the pointer slides off it, but looks sunken only while
        // the pointer is over it.
        if (!d->pointerOutsidePressedControl)
            opt.state |= CkuvStyleOption::StateSunken;
    }
    this->style()->drawComplexControl(S::ComplexScrollBar, &opt, &p, this);
}

} // namespace Zarvik
