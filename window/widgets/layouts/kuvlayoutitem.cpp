/*
 * Answers size, stretch and placement questions for the things a layout arranges. The abstract
 * item supplies neutral defaults that its subclasses override where they have more to say. The
 * spacer derives its limits from a stored size and policy. The widget item reads hints, policy and
 * limits from its widget on each call, lets a layout inside that widget influence the answer, and
 * reports nothing while it is empty. Placement fits the widget into the given rectangle and then
 * aligns it there.
 */
#include "window/widgets/layouts/kuvlayoutitem.h"

#include "window/styles/kuvbasestyle.h"
#include "window/widgets/layouts/kuvlayout.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>

namespace Zarvik {

CkuvLayoutItem::~CkuvLayoutItem() {}
bool CkuvLayoutItem::hasHeightForWidth() const { return false; }
// -1 stands for "no height for this width", matching the default hasHeightForWidth().
int CkuvLayoutItem::heightForWidth(int) const { return -1; }
// Goes through the virtual heightForWidth(), so a subclass that overrides only that one gets a
// consistent minimum too.
int CkuvLayoutItem::minimumHeightForWidth(int w) const { return heightForWidth(w); }
void CkuvLayoutItem::invalidate() {}
CkuvWidget *CkuvLayoutItem::widget() { return nullptr; }
CkuvLayout *CkuvLayoutItem::layout() { return nullptr; }
CkuvSpacerItem *CkuvLayoutItem::spacerItem() { return nullptr; }

// ---- spacer ----

CkuvSpacerItem::CkuvSpacerItem(int w, int h, CkuvSizePolicy::Policy horizontal, CkuvSizePolicy::Policy vertical)
{
    // The size members have no initializers of their own, so this call is what gives them their
    // first values.
    changeSize(w, h, horizontal, vertical);
}

CkuvSpacerItem::~CkuvSpacerItem() {}

void CkuvSpacerItem::changeSize(int w, int h, CkuvSizePolicy::Policy horizontal, CkuvSizePolicy::Policy vertical)
{
    m_width = w;
    m_height = h;
    m_policy = CkuvSizePolicy(horizontal, vertical);
}

CkuvSize CkuvSpacerItem::minimumSize() const
{
    // Decided per direction: with ShrinkFlag a 40 wide spacer may vanish to 0, without it 40 is
    // the floor.
    return CkuvSize((m_policy.horizontalPolicy() & CkuvSizePolicy::ShrinkFlag) ? 0 : m_width,
                    (m_policy.verticalPolicy() & CkuvSizePolicy::ShrinkFlag) ? 0 : m_height);
}

CkuvSize CkuvSpacerItem::maximumSize() const
{
    // The counterpart of minimumSize(): with GrowFlag the direction is unbounded (65535),
    // otherwise the spacer's own length is also its ceiling.
    return CkuvSize((m_policy.horizontalPolicy() & CkuvSizePolicy::GrowFlag) ? KuvLayoutMax : m_width,
                    (m_policy.verticalPolicy() & CkuvSizePolicy::GrowFlag) ? KuvLayoutMax : m_height);
}

namespace {

// The directions in which a policy asks for all the space it can get.
CkuvFlags<KUV::Orientation> expandingOf(const CkuvSizePolicy &policy)
{
    CkuvFlags<KUV::Orientation> e;
    if (policy.horizontalPolicy() & CkuvSizePolicy::ExpandFlag)
        e |= KUV::Horizontal;
    if (policy.verticalPolicy() & CkuvSizePolicy::ExpandFlag)
        e |= KUV::Vertical;
    return e;
}

} // namespace

CkuvFlags<KUV::Orientation> CkuvSpacerItem::expandingDirections() const { return expandingOf(m_policy); }

int kuvAlignedStart(int start, int space, int length, bool toEnd, bool toStart)
{
    // toEnd wins if both flags are set. With start 10, space 100 and length 30 the result is 80 at
    // the end, 10 at the start and 45 centred. A length larger than the space gives a negative
    // offset when centred or at the end.
    if (toEnd)
        return start + (space - length);
    if (toStart)
        return start;
    // Centred, truncated toward zero.
    return start + int((space - length) * 0.5);
}

// ---- widget item ----

CkuvWidgetItem::~CkuvWidgetItem() {}

bool CkuvWidgetItem::isEmpty() const { return m_widget->isHidden() || m_widget->isWindow(); }

CkuvSize CkuvWidgetItem::sizeHint() const
{
    if (isEmpty())
        return CkuvSize(0, 0);
    // The order of the steps matters: an Ignored policy drops the hint to 0 first, then the
    // maximum caps it and the minimum raises it last. So a minimum beats both: hint 200, maximum
    // 150, minimum 160 gives 160, and an ignored width with minimum 30 still gives 30.
    CkuvSize s = m_widget->sizeHint().expandedTo(m_widget->minimumSizeHint());
    const CkuvSizePolicy policy = m_widget->sizePolicy();
    if (policy.horizontalPolicy() == CkuvSizePolicy::Ignored)
        s.setWidth(0);
    if (policy.verticalPolicy() == CkuvSizePolicy::Ignored)
        s.setHeight(0);
    return s.boundedTo(m_widget->maximumSize()).expandedTo(m_widget->minimumSize());
}

CkuvSize CkuvWidgetItem::minimumSize() const
{
    return isEmpty() ? CkuvSize(0, 0) : kuvSmartMinSize(this);
}

CkuvSize CkuvWidgetItem::maximumSize() const
{
    return isEmpty() ? CkuvSize(0, 0) : kuvSmartMaxSize(this, alignment());
}

CkuvFlags<KUV::Orientation> CkuvWidgetItem::expandingDirections() const
{
    if (isEmpty())
        return CkuvFlags<KUV::Orientation>();
    const CkuvSizePolicy policy = m_widget->sizePolicy();
    CkuvFlags<KUV::Orientation> e = expandingOf(policy);
    // A layout inside the widget can pass its wish to expand outwards, but only in a direction
    // where the widget's own policy allows growth.
    if (CkuvLayout *l = m_widget->layout()) {
        const int le = l->expandingDirections();
        if ((policy.horizontalPolicy() & CkuvSizePolicy::GrowFlag) && (le & KUV::Horizontal))
            e |= KUV::Horizontal;
        if ((policy.verticalPolicy() & CkuvSizePolicy::GrowFlag) && (le & KUV::Vertical))
            e |= KUV::Vertical;
    }
    // An aligned widget sits inside its cell instead of filling it, so it must not claim extra
    // space in that direction, whatever the policy or inner layout asked for.
    if (alignment() & KUV::AlignHorizontal_Mask)
        e &= ~KUV::Horizontal;
    if (alignment() & KUV::AlignVertical_Mask)
        e &= ~KUV::Vertical;
    return e;
}

bool CkuvWidgetItem::hasHeightForWidth() const
{
    if (isEmpty())
        return false;
    // An inner layout decides alone; the policy counts only for a widget without one.
    if (CkuvLayout *l = m_widget->layout())
        return l->hasHeightForWidth();
    return m_widget->sizePolicy().hasHeightForWidth();
}

int CkuvWidgetItem::heightForWidth(int w) const
{
    if (isEmpty())
        return -1;
    CkuvLayout *l = m_widget->layout();
    int h = l ? l->totalHeightForWidth(w) : m_widget->heightForWidth(w);
    // The minimum is applied after the maximum and so wins over it. The final bound turns a
    // negative answer into 0, so -1 comes only from an empty item.
    h = std::min(h, m_widget->maximumSize().height());
    h = std::max(h, m_widget->minimumSize().height());
    return std::max(h, 0);
}

CkuvRect CkuvWidgetItem::geometry() const { return m_widget->geometry(); }

void CkuvWidgetItem::setGeometry(const CkuvRect &r)
{
    if (isEmpty())
        return;
    // Alignment 0 asks for the limit without regard to alignment, which is worked out separately
    // below.
    const CkuvSize bound = kuvSmartMaxSize(this, 0);
    int w = std::min(r.width(), bound.width());
    int h = std::min(r.height(), bound.height());
    const int a = alignment();
    if (a & (KUV::AlignHorizontal_Mask | KUV::AlignVertical_Mask)) {
        const CkuvSize hint = m_widget->sizeHint();
        const CkuvSize minimum = m_widget->minimumSize();
        // Aligned widgets shrink to their hint but not below their minimum: in a 200 wide cell,
        // hint 80 and minimum 100 give 100. The width must be settled before the height, because
        // heightForWidth() needs the narrowed width.
        if (a & KUV::AlignHorizontal_Mask)
            w = std::min(w, std::max(hint.width(), minimum.width()));
        if (a & KUV::AlignVertical_Mask)
            h = std::min(h, hasHeightForWidth() ? heightForWidth(w) : std::max(hint.height(), minimum.height()));
    }
    const int direction = m_widget->testAttribute(KUV::WA_RightToLeft) ? 1 : 0;
    const int visual = CkuvBaseStyle::visualAlignment(direction, a);
    const int x = kuvAlignedStart(r.left(), r.width(), w, visual & KUV::AlignRight, visual & KUV::AlignLeft);
    // Only the horizontal flags depend on the reading direction, so the vertical ones come from
    // the unmapped alignment. With neither top nor bottom set, a widget held below the cell's
    // height by its maximum is centred.
    const int y = kuvAlignedStart(r.top(), r.height(), h, a & KUV::AlignBottom, a & KUV::AlignTop);
    m_widget->setGeometry(x, y, w, h);
}

} // namespace Zarvik
