// Separator drags. A separator between entries asks its dock layout how far
// the boundary may move; the separator of a whole area asks the main window
// layout, which trades the area's size against the centre and the opposite
// area.

#include "window/widgets/containers/kuvdockwidgetseparator.h"

#include "kernel/kuvpointer.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/containers/kuvdockwidgetlayout.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"

namespace Zarvik {

// A press records the starting point and has one layout save its arrangement: the main window
// layout for an area's separator, the dock layout for one between entries. Each move restores that
// arrangement and applies the whole distance from the press, so limits met along the way leave no
// trace in later moves. The release lays out a last time, discards the saved arrangement and gives
// the focus back. The drag state exists from press to release, and its presence is what tells the
// handlers a drag is running.
struct CkuvDockWidgetSeparator::SeparatorDragState {
    CkuvPoint origin;
    CkuvPoint current;
    CkuvPointer<CkuvWidget> previousFocus;
};

CkuvDockWidgetSeparator::CkuvDockWidgetSeparator(CkuvDockWidgetLayout *layout, CkuvWidget *parent)
    : CkuvWidget(parent, 0), m_layout(layout)
{
    m_className = "CkuvDockWidgetSeparator";
    storeherits("CkuvDockWidgetSeparator");
    setCursor(CkuvCursor(layout && layout->orientation() == KUV::Horizontal ? KUV::SplitHCursor : KUV::SplitVCursor));
}

CkuvDockWidgetSeparator::~CkuvDockWidgetSeparator() { delete m_state; }

CkuvMainWindowLayout *CkuvDockWidgetSeparator::areaOwner() const
{
    // A separator found in the dock layout's own list lies between two entries, so only one
    // missing from that list can belong to a whole area.
    if (!m_layout || m_layout->hasSeparator(this))
        return nullptr;
    CkuvWidget *pw = parentWidget();
    CkuvLayout *l = pw ? pw->layout() : nullptr;
    // The class name check is what makes the static_cast valid; a parent with another kind of
    // layout gives null.
    return l && l->inherits("CkuvMainWindowLayout") ? static_cast<CkuvMainWindowLayout *>(l) : nullptr;
}

bool CkuvDockWidgetSeparator::movesHorizontally() const
{
    if (!m_layout)
        return true;
    // An area's separator moves across the area: left and right areas
    // change their width.
    if (!m_layout->hasSeparator(this) && m_layout->parent() && !m_layout->parent()->inherits("CkuvDockWidgetLayout"))
        return m_layout->area() == KUV::LeftDockWidgetArea || m_layout->area() == KUV::RightDockWidgetArea;
    return m_layout->orientation() == KUV::Horizontal;
}

CkuvRect CkuvDockWidgetSeparator::calcRect(const CkuvPoint &point) const
{
    // The rectangle starts half the thickness before the point: with width 5 and x 100 it starts
    // at 98 and covers 98 to 102.
    if (movesHorizontally())
        return CkuvRect(point.x() - width() / 2, 0, width(), height());
    return CkuvRect(0, point.y() - height() / 2, width(), height());
}

bool CkuvDockWidgetSeparator::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvDockWidgetSeparator::mousePressEvent(CkuvMouseEvent *e)
{
    // A second press during a drag keeps the first drag.
    if (e->button() != 1 || m_state || !m_layout)
        return;
    CkuvWidget *pw = parentWidget();
    m_state = new SeparatorDragState;
    // Positions are kept in the parent's coordinates because the separator itself moves during the
    // drag, and coordinates relative to it would shift along with it.
    m_state->origin = m_state->current = pw ? pw->mapFromGlobal(e->globalPos()) : e->globalPos();
    m_state->previousFocus = CkuvApplication::focusWidget();
    if (m_state->previousFocus)
        m_state->previousFocus->clearFocus();
    if (CkuvMainWindowLayout *ml = areaOwner())
        ml->saveLayoutInfo();
    else
        m_layout->saveLayoutInfo();
}

void CkuvDockWidgetSeparator::mouseMoveEvent(CkuvMouseEvent *e)
{
    if (!m_state)
        return;
    CkuvWidget *pw = parentWidget();
    const CkuvPoint p = pw ? pw->mapFromGlobal(e->globalPos()) : e->globalPos();
    // The distance counts from the press, not from the last move: pressed at 200 and dragged to
    // 230, then 250, it gives 30, then 50. The saved arrangement must therefore be put back before
    // each is applied, or the second move would add up to 80.
    const int delta = movesHorizontally() ? p.x() - m_state->origin.x() : p.y() - m_state->origin.y();
    CkuvPoint moved;
    CkuvMainWindowLayout *ml = areaOwner();
    if (ml) {
        ml->resetLayoutInfo();
        const int d = ml->constrainedDelta(m_layout, delta);
        moved = movesHorizontally() ? CkuvPoint(d, 0) : CkuvPoint(0, d);
    } else {
        m_layout->resetLayoutInfo();
        moved = m_layout->constrain(this, delta);
    }
    const CkuvPoint now = m_state->origin + moved;
    // This compares the limited position, not the pointer's. Once the boundary can go no further,
    // more pointer travel yields the same point and no new layout pass.
    if (now == m_state->current)
        return;
    m_state->current = now;
    if (ml)
        ml->relayout(CkuvInternal::RelayoutNormal);
    else
        m_layout->relayout(CkuvInternal::RelayoutNormal);
}

void CkuvDockWidgetSeparator::mouseReleaseEvent(CkuvMouseEvent *e)
{
    if (e->button() != 1 || !m_state)
        return;
    if (CkuvMainWindowLayout *ml = areaOwner()) {
        ml->relayout(CkuvInternal::RelayoutNormal);
        ml->discardLayoutInfo();
    } else {
        m_layout->relayout(CkuvInternal::RelayoutNormal);
        m_layout->discardLayoutInfo();
    }
    // The member is cleared before the focus moves, so code that runs on the focus change already
    // finds isDragging() false.
    SeparatorDragState *state = m_state;
    m_state = nullptr;
    if (state->previousFocus)
        state->previousFocus->setFocus(KUV::OtherFocusReason);
    delete state;
}

void CkuvDockWidgetSeparator::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    CkuvStyleOption opt;
    opt.rect = rect();
    opt.palette = palette();
    opt.state = isEnabled() ? CkuvStyleOption::StateEnabled : 0;
    // The style flag describes how the bar lies, not how it moves: a separator that moves up and
    // down is drawn as a horizontal bar.
    if (!movesHorizontally())
        opt.state |= CkuvStyleOption::StateHorizontal;
    style()->drawPrimitive(CkuvBaseStyle::PrimitiveElement(29), &opt, &p, this);
}

} // namespace Zarvik
