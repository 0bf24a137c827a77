/*
 * Turns a mouse drag on the grip into a resize of its target widget. The constructor finds the
 * target and watches it through an event filter; a press records the pointer and the target's
 * size, and each move computes the new size from that record. The filter hides or shows the grip
 * as the target's window state changes, unless the owner has hidden it.
 */
#include "window/widgets/core/kuvsizegrip.h"

#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <algorithm>

namespace Zarvik {

namespace {
bool isWorkspace(const CkuvWidget *w) { return w && (w->className() == "CkuvWorkspace" || w->inherits("CkuvWorkspace")); }
} // namespace

class CkuvSizeGripPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSizeGrip)
    // The widget the grip resizes: the window, or the child of a workspace.
    CkuvWidget *findTopLevel() const;

    CkuvPoint pressPoint;
    CkuvSize sizeAtPress = CkuvSize(-1, -1);
    CkuvPointer<CkuvWidget> topLevel;
    bool hiddenByUser = false;
};

CkuvWidget *CkuvSizeGripPrivate::findTopLevel() const
{
    KUV_M(const CkuvSizeGrip);
    CkuvWidget *w = m->parentWidget();
    // Without a parent the grip is its own target; the constructor and destructor test for this so
    // that it does not filter its own events.
    if (!w)
        return const_cast<CkuvSizeGrip *>(m);
    while (!w->isWindow()) {
        CkuvWidget *p = w->parentWidget();
        // Stopping just below a workspace yields the workspace's direct child, so the drag resizes
        // that child and not the outer window.
        if (!p || isWorkspace(p))
            break;
        w = p;
    }
    return w;
}

CkuvSizeGrip::CkuvSizeGrip(CkuvWidget *parent) : CkuvWidget(new CkuvSizeGripPrivate, parent, 0)
{
    KUV_D(CkuvSizeGrip);
    m_className = "CkuvSizeGrip";
    storeherits("CkuvSizeGrip");
    setCursor(CkuvCursor(layoutDirection() == 1 ? 7 : 8));
    setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed));
    d->topLevel = d->findTopLevel();
    if (d->topLevel && d->topLevel != this)
        d->topLevel->installEventFilter(this);
}

CkuvSizeGrip::~CkuvSizeGrip()
{
    KUV_D(CkuvSizeGrip);
    if (d->topLevel && d->topLevel != this)
        d->topLevel->removeEventFilter(this);
}

CkuvSize CkuvSizeGrip::sizeHint() const
{
    CkuvStyleOption option;
    option.init(this);
    return style()
        ->sizeFromContents(CkuvBaseStyle::ContentsSizeGrip, &option, CkuvSize(13, 13), this)
        .expandedTo(CkuvApplication::globalStrut());
}

void CkuvSizeGrip::setVisible(bool visible)
{
    // Records the owner's wish, which eventFilter checks before it changes the visibility.
    d_func()->hiddenByUser = !visible;
    CkuvWidget::setVisible(visible);
}

bool CkuvSizeGrip::event(CkuvEvent *e) { return CkuvWidget::event(e); }

bool CkuvSizeGrip::eventFilter(CkuvObject *watched, CkuvEvent *e)
{
    KUV_D(CkuvSizeGrip);
    CkuvWidget *tlw = d->topLevel.data();
    // The base version is called because the override would record this automatic hide as the
    // owner's, and the grip would stay hidden after a restore.
    if (!d->hiddenByUser && tlw && watched == tlw && e->type() == CkuvEvent::WindowStateChange)
        CkuvWidget::setVisible(!(tlw->isMaximized() || tlw->isFullScreen()));
    return false;
}

void CkuvSizeGrip::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvSizeGrip);
    d->pressPoint = e->globalPos();
    d->sizeAtPress = d->topLevel ? d->topLevel->size() : CkuvSize(-1, -1);
}

void CkuvSizeGrip::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvSizeGrip);
    CkuvWidget *tlw = d->topLevel.data();
    // The button state must equal 1 exactly, so a second held button suspends the drag. The size
    // -1,-1 stands for no usable press.
    if (e->buttons() != 1 || !tlw || tlw->testAttribute(KUV::WA_WState_ConfigPending) || !d->sizeAtPress.isValid())
        return;
    CkuvPoint np = e->globalPos();
    // Inside a workspace the pointer counts only within its area.
    for (CkuvWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!isWorkspace(w))
            continue;
        CkuvPoint local = w->mapFromGlobal(np);
        local = CkuvPoint(std::min(std::max(local.x(), 0), w->width()), std::min(std::max(local.y(), 0), w->height()));
        np = w->mapToGlobal(local);
        break;
    }
    const bool rtl = layoutDirection() == 1;
    const int dx = (rtl ? -1 : 1) * (np.x() - d->pressPoint.x());
    const CkuvSize least = tlw->minimumSize().expandedTo(minimumSize()).expandedTo(CkuvSize(1, 1));
    // Measured from the press, not from the last move: a 400x300 target pressed at 500,400 with
    // the pointer now at 520,390 becomes 420x290.
    const CkuvSize size = CkuvSize(d->sizeAtPress.width() + dx, d->sizeAtPress.height() + np.y() - d->pressPoint.y())
                              .expandedTo(least);
    // Resizing can run handlers that delete the grip, so its members may be touched afterwards
    // only if the guard still holds.
    CkuvPointer<CkuvObject> guard(this);
    tlw->resize(size);
    if (!rtl || guard.isNull() || tlw->size() != size)
        return;
    // Right to left, a drag from x = 50 to 40 widens 300 to 310 and moves the target 10 left,
    // keeping its right edge. The press point and width are then rebased, or the next move would
    // apply the same shift again.
    tlw->move(tlw->x() + np.x() - d->pressPoint.x(), tlw->y());
    d->pressPoint.setX(np.x());
    d->sizeAtPress.setWidth(size.width());
}

void CkuvSizeGrip::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOption option;
    option.init(this);
    CkuvPainter p(this);
    style()->drawControl(CkuvBaseStyle::ControlSizeGrip, &option, &p, this);
}

} // namespace Zarvik
