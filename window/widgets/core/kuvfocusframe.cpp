/*
 * Keeps one shared focus frame and places it around a chosen widget. focusFrame creates it on
 * demand, setWidget chooses the target, and update moves the frame into the target's parent and
 * shows or hides it. Placement is worked out during setWidget, so passing the same widget again
 * recomputes it.
 */
#include "window/widgets/core/kuvfocusframe.h"

#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class CkuvFocusFramePrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvFocusFrame)
    // Follows the framed widget: same parent, its rectangle plus the margins.
    void update();

    CkuvPointer<CkuvWidget> widget;
};

namespace {
CkuvPointer<CkuvFocusFrame> focus_frame;
} // namespace

CkuvFocusFrame *CkuvWidgetPrivate::focusFrame(bool create)
{
    if (!focus_frame && create) {
        focus_frame = new CkuvFocusFrame;
        focus_frame->setName("kuv_focus_frame");
    }
    return focus_frame.data();
}

void CkuvWidgetPrivate::dropFocusFrame()
{
    // A frame with a parent is deleted by that parent along with its other children, so just a
    // parentless one is deleted here.
    if (focus_frame && !focus_frame->parent())
        delete focus_frame.data();
    focus_frame = nullptr;
}

CkuvFocusFrame::CkuvFocusFrame(CkuvWidget *parent) : CkuvWidget(new CkuvFocusFramePrivate, parent, 0)
{
    m_className = "CkuvFocusFrame";
    storeherits("CkuvFocusFrame");
    setAttribute(KUV::WA_TransparentForMouseEvents);
    setFocusPolicy(KUV::NoFocus);
    setAttribute(KUV::WA_NoSystemBackground);
    setAttribute(KUV::WA_NoChildEventsForParent);
}

CkuvFocusFrame::~CkuvFocusFrame() = default;

void CkuvFocusFrame::setWidget(CkuvWidget *widget)
{
    KUV_D(CkuvFocusFrame);
    CkuvWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (widget && !widget->isWindow() && !(parent && parent->windowType() == KUV::SubWindow)) {
        d->widget = widget;
        d->update();
    } else {
        d->widget = nullptr;
        setVisible(false);
    }
}

CkuvWidget *CkuvFocusFrame::widget() const { return d_func()->widget.data(); }

void CkuvFocusFramePrivate::update()
{
    KUV_M(CkuvFocusFrame);
    CkuvWidget *w = widget.data();
    if (!w)
        return;
    // Reparenting comes before the geometry because setParent puts the frame back at 0,0.
    m->setParent(w->parentWidget());
    const int v = m->style()->pixelMetric(CkuvBaseStyle::MetricFocusFrameVMargin, nullptr, m);
    const int h = m->style()->pixelMetric(CkuvBaseStyle::MetricFocusFrameHMargin, nullptr, m);
    // With margins h = 2 and v = 3, a widget at 10,20 sized 100x30 gives a frame at 8,17 sized
    // 104x36.
    const CkuvRect r(w->x() - h, w->y() - v, w->width() + 2 * h, w->height() + 2 * v);
    if (m->geometry() != r)
        m->setGeometry(r);
    CkuvWidget *p = m->parentWidget();
    // The frame must fit wholly inside the parent: a widget at x = 1 with h = 2 would start it at
    // -1, so it is hidden.
    if (p && CkuvRect(0, 0, p->width(), p->height()).contains(r)) {
        m->stackUnder(w);
        m->show();
    } else {
        m->hide();
    }
}

void CkuvFocusFrame::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOption option;
    option.init(this);
    option.rect = CkuvRect(0, 0, width(), height());
    CkuvPainter p(this);
    style()->drawControl(CkuvBaseStyle::ControlFocusFrame, &option, &p, this);
}

} // namespace Zarvik
