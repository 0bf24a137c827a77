/*
 * Implements construction and merging of paint events and holds out-of-line destructors for window
 * events. A paint event carries its area twice, as a region and as one rectangle around it, and
 * merging has to update both together.
 */
#include "window/kuvwindowevents.h"

namespace Zarvik {

CkuvFocusEvent::~CkuvFocusEvent() = default;
CkuvMoveEvent::~CkuvMoveEvent() = default;
CkuvResizeEvent::~CkuvResizeEvent() = default;
CkuvSwipeEvent::~CkuvSwipeEvent() = default;
CkuvPaintEvent::~CkuvPaintEvent() = default;
CkuvUpdateEvent::~CkuvUpdateEvent() = default;
CkuvPaintOnScreenEvent::~CkuvPaintOnScreenEvent() = default;
CkuvMouseEvent::~CkuvMouseEvent() = default;
CkuvKeyEvent::~CkuvKeyEvent() = default;
CkuvRepaintSurfaceEvent::~CkuvRepaintSurfaceEvent() = default;
CkuvWindowStateChangeEvent::~CkuvWindowStateChangeEvent() = default;

CkuvPaintEvent::CkuvPaintEvent(int type, const CkuvRegion &region)
    : CkuvEvent(type), m_rect(region.boundingRect()), m_region(region), m_flag(0)
{
}

CkuvPaintEvent::CkuvPaintEvent(int type, const CkuvRect &rect)
    : CkuvEvent(type), m_rect(rect), m_region(rect), m_flag(0)
{
}

void CkuvPaintEvent::unite(const CkuvPaintEvent &other)
{
    m_region += other.m_region;
    // An empty rectangle must not stretch the bounds, so it is replaced or ignored instead of
    // being joined.
    if (m_rect.isEmpty())
        m_rect = other.m_rect;
    else if (!other.m_rect.isEmpty())
        m_rect = m_rect | other.m_rect;
}

} // namespace Zarvik
