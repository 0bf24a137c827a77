// The abstract scroll area: bar policies and layout, scrolling through the
// bars, and the viewport's events routed to the scroll area.

#include "window/widgets/containers/kuvabstractscrollarea.h"
#include "window/widgets/containers/kuvabstractscrollarea_p.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <string>

namespace Zarvik {

// Bar movements become scrollContentsBy calls, and events of the viewport are handed back to the
// scroll area. init() builds two bars and a viewport; layoutChildren() decides which bars show and
// places all three. A value change runs hslide or vslide, which compare it with the last handled
// value and pass on the difference. A range change runs rangeChanged, which refreshes the
// at-maximum flags before laying out again. The viewport's events go through viewportEvent, while
// the area's own events go through event(), so the two paint and resize paths stay apart.
CkuvWheelEvent::~CkuvWheelEvent() {}

CkuvAbstractScrollAreaHelper::~CkuvAbstractScrollAreaHelper() {}

// The class name is tested before the cast because static_cast checks nothing at run time. With
// another parent, or once the area has set detached, the event gets plain widget handling and
// viewportEvent is not called.
bool CkuvAbstractScrollAreaHelper::event(CkuvEvent *e)
{
    CkuvWidget *p = parentWidget();
    if (p && !detached && p->inherits("CkuvAbstractScrollArea"))
        return static_cast<CkuvAbstractScrollArea *>(p)->viewportEvent(e);
    return CkuvWidget::event(e);
}

CkuvAbstractScrollAreaPrivate::~CkuvAbstractScrollAreaPrivate() {}

// Runs from the constructor body. Both bars and the viewport must exist before a range changes,
// because rangeChanged reads both bars and the layout then places the viewport.
void CkuvAbstractScrollAreaPrivate::init()
{
    KUV_M(CkuvAbstractScrollArea);
    m->setFocusPolicy(15);
    m->setFrameStyle(CkuvFrame::StylePanel | CkuvFrame::SunkenShadow);
    m->setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Expanding));
    horizontalBar = new CkuvScrollBar(KUV::Horizontal, m);
    CkuvConnection::connection(horizontalBar, "valueChanged(int)", m, [this](int v) { hslide(v); });
    CkuvConnection::connection(horizontalBar, "rangeChanged(int,int)", m, [this](int, int) { rangeChanged(); });
    verticalBar = new CkuvScrollBar(KUV::Vertical, m);
    CkuvConnection::connection(verticalBar, "valueChanged(int)", m, [this](int v) { vslide(v); });
    CkuvConnection::connection(verticalBar, "rangeChanged(int,int)", m, [this](int, int) { rangeChanged(); });
    viewportWidget = new CkuvAbstractScrollAreaHelper(m);
    viewportWidget->setBackgroundRole(CkuvPalette::Base);
}

// Decides first which bars are needed, then cuts their strips off the available rectangle and
// gives the rest, less the margins, to the viewport. Rectangles are worked out left to right and
// mirrored afterwards. Coordinates are inclusive, hence the + 1 at the start of each bar.
void CkuvAbstractScrollAreaPrivate::layoutChildren()
{
    KUV_M(CkuvAbstractScrollArea);
    // An as-needed bar shows while its minimum is below its maximum, so a range of 0 to 0 hides
    // it. ScrollBarAlwaysOff matches neither test and gives false.
    const bool needH = horizontalPolicy == KUV::ScrollBarAlwaysOn ||
                       (horizontalPolicy == KUV::ScrollBarAsNeeded && horizontalBar->minimum() < horizontalBar->maximum());
    const bool needV = verticalPolicy == KUV::ScrollBarAlwaysOn ||
                       (verticalPolicy == KUV::ScrollBarAsNeeded && verticalBar->minimum() < verticalBar->maximum());
    const int th = horizontalBar->sizeHint().height();
    const int tv = verticalBar->sizeHint().width();
    const CkuvRect R = m->rect();
    CkuvStyleOption opt(0, 0);
    opt.init(m);
    // Right to left, the bars and the viewport are reflected across the whole
    // widget (the option's own rectangle starts at (1, 1) and would shift
    // every mirrored rectangle by one pixel).
    opt.direction = m->layoutDirection() == 1 ? KUV::RightToLeft : KUV::LeftToRight;
    auto mirror = [&](const CkuvRect &r) { return CkuvBaseStyle::visualRect(opt.direction, R, r); };
    CkuvBaseStyle *style = m->style();
    CkuvRect V;
    // The style chooses between a frame around the viewport and bars together and a frame around
    // the viewport alone with the bars outside it.
    if (!style->styleHint(CkuvBaseStyle::HintScrollViewFrameOnlyAroundContents, &opt, m)) {
        // The frame rectangle comes first, because contentsRect is read from it on the next line.
        m->setFrameRect(R);
        const CkuvRect C = m->contentsRect();
        V = C;
        if (needH) {
            // With C.bottom() at 99 and a bar 16 high, the viewport ends at row 83 and the bar
            // takes rows 84 to 99. If the vertical bar is needed too, the horizontal one stops tv
            // columns early and leaves the corner free.
            V.setBottom(C.bottom() - th);
            horizontalBar->setGeometry(
                mirror(CkuvRect::fromCoords(C.left(), C.bottom() - th + 1, C.right() - (needV ? tv : 0), C.bottom())));
        }
        if (needV) {
            V.setRight(C.right() - tv);
            // V.bottom() is already shortened for the horizontal bar, so the vertical bar ends
            // above the corner. This block has to follow the needH block.
            verticalBar->setGeometry(mirror(CkuvRect::fromCoords(C.right() - tv + 1, C.top(), C.right(), V.bottom())));
        }
        V = mirror(V);
    } else {
        // The gap between frame and bar is twice the frame width. With R.bottom() at 199, a bar 16
        // high and a frame width of 2, the frame ends at row 179, rows 180 to 183 stay empty and
        // the bar starts at row 184.
        const int g = 2 * style->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth, nullptr, nullptr);
        CkuvRect F = R;
        if (needH) {
            F.setBottom(R.bottom() - th - g);
            horizontalBar->setGeometry(mirror(
                CkuvRect::fromCoords(0, R.bottom() - th + 1, (m->width() - 1) - (needV ? tv + g : 0), R.bottom())));
        }
        if (needV) {
            F.setRight(R.right() - tv - g);
            verticalBar->setGeometry(mirror(CkuvRect::fromCoords(R.right() - tv + 1, 0, R.right(), F.bottom())));
        }
        // The frame is mirrored before contentsRect is read, so V is already on the correct side
        // and is not mirrored again as in the other branch.
        m->setFrameRect(mirror(F));
        V = m->contentsRect();
    }
    horizontalBar->setVisible(needH);
    verticalBar->setVisible(needV);
    // Margins are applied after mirroring, so the left margin stays on the physical left in a
    // right-to-left layout too.
    V.setLeft(V.left() + leftMargin);
    V.setTop(V.top() + topMargin);
    V.setRight(V.right() - rightMargin);
    V.setBottom(V.bottom() - bottomMargin);
    viewportWidget->setGeometry(V);
}

// Recomputes both flags, whichever bar announced the change. If the last value is 100 and the
// maximum drops from 100 to 50, the flag turns false, so hslide(50) scrolls by 50 instead of
// returning early as a repeated maximum.
void CkuvAbstractScrollAreaPrivate::rangeChanged()
{
    // The bar announces the range before it clamps its value to it.
    horizontalAtMaximum = lastHorizontalValue == horizontalBar->maximum();
    verticalAtMaximum = lastVerticalValue == verticalBar->maximum();
    showOrHideScrollBars();
}

// Turns a bar value into a relative scroll: going from 30 to 50 gives dx = -20, so the content
// moves left. A repeated maximum returns early; another repeated value still calls
// scrollContentsBy, with a difference of 0.
void CkuvAbstractScrollAreaPrivate::hslide(int value)
{
    if (value == horizontalBar->maximum()) {
        if (horizontalAtMaximum)
            return;
        horizontalAtMaximum = true;
    } else {
        horizontalAtMaximum = false;
    }
    const int dx = lastHorizontalValue - value;
    lastHorizontalValue = value;
    // Called through the public object, so a subclass's override of scrollContentsBy runs.
    mm_func()->scrollContentsBy(dx, 0);
}

// The vertical twin of hslide, with its own last value and flag. Going from 20 back to 0 gives dy
// = 20, which moves the content down.
void CkuvAbstractScrollAreaPrivate::vslide(int value)
{
    if (value == verticalBar->maximum()) {
        if (verticalAtMaximum)
            return;
        verticalAtMaximum = true;
    } else {
        verticalAtMaximum = false;
    }
    const int dy = lastVerticalValue - value;
    lastVerticalValue = value;
    mm_func()->scrollContentsBy(0, dy);
}

CkuvAbstractScrollArea::CkuvAbstractScrollArea(CkuvWidget *parent)
    : CkuvAbstractScrollArea(new CkuvAbstractScrollAreaPrivate, parent)
{
}

CkuvAbstractScrollArea::CkuvAbstractScrollArea(CkuvAbstractScrollAreaPrivate *dd, CkuvWidget *parent)
    : CkuvFrame(dd, parent, 0)
{
    m_className = "CkuvAbstractScrollArea";
    storeherits("CkuvAbstractScrollArea");
    dd->init();
}

CkuvAbstractScrollArea::~CkuvAbstractScrollArea()
{
    // The bars die after this part of the object; nothing they announce may
    // reach scrollContentsBy any more.
    CkuvConnection::disconnection(this);
    // A shown area hides its children as it dies: the viewport's events must
    // not reach the handlers of the parts already destroyed.
    d_func()->viewportWidget->detached = true;
}

CkuvWidget *CkuvAbstractScrollArea::viewport() const { return d_func()->viewportWidget; }
CkuvScrollBar *CkuvAbstractScrollArea::horizontalScrollBar() const { return d_func()->horizontalBar; }
CkuvScrollBar *CkuvAbstractScrollArea::verticalScrollBar() const { return d_func()->verticalBar; }
KUV::ScrollBarPolicy CkuvAbstractScrollArea::horizontalScrollBarPolicy() const { return d_func()->horizontalPolicy; }

// A hidden area just stores the policy; layoutChildren reads it the next time it runs, for example
// on a resize or a range change.
void CkuvAbstractScrollArea::setHorizontalScrollBarPolicy(KUV::ScrollBarPolicy policy)
{
    d_func()->horizontalPolicy = policy;
    if (isVisible())
        d_func()->layoutChildren();
}

KUV::ScrollBarPolicy CkuvAbstractScrollArea::verticalScrollBarPolicy() const { return d_func()->verticalPolicy; }

void CkuvAbstractScrollArea::setVerticalScrollBarPolicy(KUV::ScrollBarPolicy policy)
{
    d_func()->verticalPolicy = policy;
    if (isVisible())
        d_func()->layoutChildren();
}

// Unlike the policy setters, this lays out at once even when the area is hidden. layoutChildren
// subtracts the margins from the viewport's rectangle, not from the bars.
void CkuvAbstractScrollArea::setViewportMargins(int left, int top, int right, int bottom)
{
    KUV_D(CkuvAbstractScrollArea);
    d->leftMargin = left;
    d->topMargin = top;
    d->rightMargin = right;
    d->bottomMargin = bottom;
    d->layoutChildren();
}

// Just the always-on bars take room here; an as-needed bar counts as absent even while it shows.
// An area of 200 by 100 with a frame width of 1 and an always-on vertical bar 16 wide gives 182 by
// 98.
CkuvSize CkuvAbstractScrollArea::maximumViewportSize() const
{
    const KUV_D(CkuvAbstractScrollArea);
    const int f = 2 * frameWidth();
    const int tv = d->verticalPolicy == KUV::ScrollBarAlwaysOn ? d->verticalBar->sizeHint().width() : 0;
    const int th = d->horizontalPolicy == KUV::ScrollBarAlwaysOn ? d->horizontalBar->sizeHint().height() : 0;
    return CkuvSize(width() - f - tv, height() - f - th);
}

// Leaves room for three bar thicknesses each way plus the frame: bars 16 thick and a frame width
// of 1 give 50 by 50.
CkuvSize CkuvAbstractScrollArea::minimumSizeHint() const
{
    const KUV_D(CkuvAbstractScrollArea);
    const int f = 2 * frameWidth();
    return CkuvSize(3 * d->verticalBar->sizeHint().width() + f, 3 * d->horizontalBar->sizeHint().height() + f);
}

CkuvSize CkuvAbstractScrollArea::sizeHint() const { return minimumSizeHint(); }

// Handles the area's own events. Paint and resize end here without reaching the virtual paintEvent
// and resizeEvent, which serve the viewport's events instead.
bool CkuvAbstractScrollArea::event(CkuvEvent *e)
{
    switch (int(e->type())) {
    case CkuvEvent::Paint:
        // The qualified call draws the frame even when a subclass overrides paintEvent to draw the
        // content.
        CkuvFrame::paintEvent(static_cast<CkuvPaintEvent *>(e));
        return true;
    case CkuvEvent::Resize:
        d_func()->layoutChildren();
        return true;
    case CkuvEvent::StyleChange:
    case CkuvEvent::MouseButtonPress:
    case CkuvEvent::MouseButtonRelease:
    case CkuvEvent::MouseButtonDblClick:
    case CkuvEvent::MouseMove: d_func()->layoutChildren(); break;
    default: break;
    }
    return CkuvWidget::event(e);
}

// Passing the viewport's event to CkuvWidget::event on this object makes the scroll area's virtual
// handlers run for it. The call is qualified on purpose: going through event() would paint the
// frame or lay out again instead of calling paintEvent or resizeEvent.
bool CkuvAbstractScrollArea::viewportEvent(CkuvEvent *e)
{
    KUV_D(CkuvAbstractScrollArea);
    switch (int(e->type())) {
    case CkuvEvent::MouseButtonPress:
    case CkuvEvent::MouseButtonRelease:
    case CkuvEvent::MouseButtonDblClick:
    case CkuvEvent::MouseMove:
    case CkuvEvent::Paint:
    case CkuvEvent::Resize: return CkuvWidget::event(e);
    case CkuvEvent::Wheel: {
        // The area's own wheel handling goes first. If it declines or ignores the event, a bar
        // receives it, and a resulting value change comes back through hslide or vslide.
        const bool handled = CkuvWidget::event(e);
        if (!handled || !e->isAccepted()) {
            // Any event of this type may arrive; only a wheel event names a bar.
            const CkuvWheelEvent *w = dynamic_cast<const CkuvWheelEvent *>(e);
            CkuvScrollBar *bar = w && w->orientation() == KUV::Horizontal ? d->horizontalBar : d->verticalBar;
            return CkuvApplicationPlus::sendEvent(bar, e);
        }
        return d->viewportWidget->baseEvent(e);
    }
    // baseEvent is needed here, since the viewport's event() would call viewportEvent again
    // without end.
    default: return d->viewportWidget->baseEvent(e);
    }
}

// The default ignores the distances and repaints the whole viewport. An override has to arrange
// its own update, or call this one.
void CkuvAbstractScrollArea::scrollContentsBy(int, int) { d_func()->viewportWidget->update(); }

// The four mouse handlers refuse the event, so a press that no subclass handles is not reported as
// used.
void CkuvAbstractScrollArea::mousePressEvent(CkuvMouseEvent *e) { e->ignore(); }
void CkuvAbstractScrollArea::mouseReleaseEvent(CkuvMouseEvent *e) { e->ignore(); }
void CkuvAbstractScrollArea::mouseDoubleClickEvent(CkuvMouseEvent *e) { e->ignore(); }
void CkuvAbstractScrollArea::mouseMoveEvent(CkuvMouseEvent *e) { e->ignore(); }

// Keys act on the bars, not on the content: a changed bar value reaches scrollContentsBy through
// the connections made in init. An unlisted key returns before accept(), so it stays ignored.
void CkuvAbstractScrollArea::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvAbstractScrollArea);
    switch (e->key()) {
    case KUV::KeyLeft: d->horizontalBar->triggerAction(CkuvAbstractSlider::SliderSingleStepSub); break;
    case KUV::KeyUp: d->verticalBar->triggerAction(CkuvAbstractSlider::SliderSingleStepSub); break;
    case KUV::KeyRight: d->horizontalBar->triggerAction(CkuvAbstractSlider::SliderSingleStepAdd); break;
    case KUV::KeyDown: d->verticalBar->triggerAction(CkuvAbstractSlider::SliderSingleStepAdd); break;
    case KUV::KeyPageUp: d->verticalBar->triggerAction(CkuvAbstractSlider::SliderPageStepSub); break;
    case KUV::KeyPageDown: d->verticalBar->triggerAction(CkuvAbstractSlider::SliderPageStepAdd); break;
    default: e->ignore(); return;
    }
    e->accept();
}

// Empty because the frame is drawn in event() and the layout is done there too; subclasses
// override these two for the viewport.
void CkuvAbstractScrollArea::paintEvent(CkuvPaintEvent *) {}
void CkuvAbstractScrollArea::resizeEvent(CkuvResizeEvent *) {}

// Property access by name. Writes go through the public setters, so a visible area is laid out
// again; other names, or a null name or argv, go on to CkuvFrame.
bool CkuvAbstractScrollArea::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        if (n == "verticalScrollBarPolicy")
            return kuvIntProperty(call, argv, verticalScrollBarPolicy(),
                                  [this](int v) { setVerticalScrollBarPolicy(KUV::ScrollBarPolicy(v)); },
                                  "KUV::ScrollBarPolicy");
        if (n == "horizontalScrollBarPolicy")
            return kuvIntProperty(call, argv, horizontalScrollBarPolicy(),
                                  [this](int v) { setHorizontalScrollBarPolicy(KUV::ScrollBarPolicy(v)); },
                                  "KUV::ScrollBarPolicy");
    }
    return CkuvFrame::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
