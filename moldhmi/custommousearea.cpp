/*
 * Turns swipe events into signals by comparing each position with two stored ones, where the
 * gesture began and where the last event was. A gesture that ends as a tap sends "maybeClicked()"
 * first and its closing "swipeChanged" after it.
 */
#include "moldhmi/custommousearea.h"

#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <cstdlib>

namespace Zarvik {

CustomMouseArea::CustomMouseArea(CkuvWidget *parent) : CkuvAbstractButton(parent)
{
    storeherits("CustomMouseArea");
    setPalette(transparentPalette());
    // A touch area never takes the focus: the field being edited keeps it
    // while the pad's keys are tapped.
    setFocusPolicy(KUV::NoFocus);
}

CustomMouseArea::~CustomMouseArea() = default;

CkuvPalette CustomMouseArea::transparentPalette()
{
    return CkuvPalette(CkuvRgba(0, 0, 10, 0), CkuvRgba(0, 0, 0, 0));
}

void CustomMouseArea::swipeEvent(CkuvSwipeEvent *e)
{
    const CkuvPoint pos = e->pos();
    if (e->type() == CkuvEvent::SwipeUpdate) {
        transmit<void, const CkuvPoint &, const CkuvPoint &>(pos, m_lastPos, "swipeChanged(const CkuvPoint&,const CkuvPoint&)");
    } else if (e->type() == CkuvEvent::SwipeEnd) {
        // Horizontal plus vertical travel: from (10, 10) to (12, 11) is 3, still a tap; to (12,
        // 12) is 4, no tap.
        const int distance = std::abs(pos.x() - m_pressPos.x()) + std::abs(pos.y() - m_pressPos.y());
        if (distance <= 3)
            transmit<void>("maybeClicked()");
        transmit<void, const CkuvPoint &, const CkuvPoint &>(pos, m_lastPos, "swipeChanged(const CkuvPoint&,const CkuvPoint&)");
    } else {
        // Any other type counts as the start; sending pos twice reports zero movement.
        m_pressPos = pos;
        transmit<void, const CkuvPoint &, const CkuvPoint &>(pos, pos, "swipeChanged(const CkuvPoint&,const CkuvPoint&)");
    }
    // Stored last, as the signals above need the previous position.
    m_lastPos = pos;
}

void CustomMouseArea::mouseDoubleClickEvent(CkuvMouseEvent *e) { mousePressEvent(e); }

void CustomMouseArea::paintEvent(CkuvPaintEvent *) {}

} // namespace Zarvik
