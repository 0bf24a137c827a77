// The tab bar: tab sizes and layout, scrolling by whole tabs, selection by
// mouse, keys and calls, and drawing through the style.

#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabbar_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/containers/kuvtabwidget.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <algorithm>
#include <string>

namespace Zarvik {

namespace {
typedef CkuvBaseStyle S;
const int LeftButton = 1;
// Pixels of the tab before a selected one that stay in view.
const int KeepBefore = 8;
} // namespace

CkuvTabBarPrivate::~CkuvTabBarPrivate() {}

// Runs from the constructor, since later code uses both buttons without a null check. leftButton
// scrolls towards the first tab and rightButton towards the last, whichever side they end up on.
void CkuvTabBarPrivate::init()
{
    KUV_M(CkuvTabBar);
    leftButton = new CkuvToolButton(m);
    CkuvConnection::connection(leftButton, "clicked", m, [this]() { scrollTabs(true); });
    leftButton->hide();
    rightButton = new CkuvToolButton(m);
    CkuvConnection::connection(rightButton, "clicked", m, [this]() { scrollTabs(false); });
    rightButton->hide();
    m->setFocusPolicy(KUV::TabFocus);
    m->setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Fixed));
}

// Room for both buttons together, each at least as wide as the strut: a metric of 16 and a strut
// of 20 give 40. layoutTabs halves this to get one button.
int CkuvTabBarPrivate::extraWidth() const
{
    KUV_M(const CkuvTabBar);
    const int basis = m->style()->pixelMetric(S::MetricTabBarScrollButtonWidth, nullptr, m);
    return 2 * std::max(basis, CkuvApplication::globalStrut().width());
}

int CkuvTabBarPrivate::available() const
{
    KUV_M(const CkuvTabBar);
    return (vertical() ? m->height() : m->width()) - extraWidth();
}

// Lays out at once when visible. Otherwise it just marks the layout dirty, and showEvent, tabRect
// or sizeHint does the work when needed, so adding many tabs to a hidden bar need not lay out each
// time.
void CkuvTabBarPrivate::refresh()
{
    KUV_M(CkuvTabBar);
    if (!m->isVisible()) {
        layoutDirty = true;
        return;
    }
    layoutTabs();
    m->update();
    m->updateGeometry();
}

// Places the tabs end to end from 0 in unscrolled, left-to-right coordinates, then evens out their
// thickness and decides whether the scroll buttons are needed. Tabs 60 and 80 wide get 0 to 59 and
// 60 to 139.
void CkuvTabBarPrivate::layoutTabs()
{
    KUV_M(CkuvTabBar);
    scrollOffset = 0;
    // Has to be cleared before the loop: tabSizeHint fills a style option, which asks tabRect,
    // which would call back into this method while the flag is set, without end.
    layoutDirty = false;
    const CkuvSize S = m->size();
    int last = 0, thickest = 0, available = 0;
    const bool vert = vertical();
    for (int i = 0; i < int(tabList.size()); ++i) {
        const CkuvSize h = m->tabSizeHint(i);
        if (vert) {
            tabList[size_t(i)].rect = CkuvRect::fromCoords(0, last, h.width() - 1, last + h.height() - 1);
            last += h.height();
            thickest = std::max(thickest, h.width());
        } else {
            tabList[size_t(i)].rect = CkuvRect::fromCoords(last, 0, last + h.width() - 1, h.height() - 1);
            last += h.width();
            thickest = std::max(thickest, h.height());
        }
    }
    // The greatest thickness is known only after the first pass, so this second pass stretches the
    // thinner tabs to match: heights of 24 and 30 both become 30.
    for (Tab &t : tabList) {
        if (vert)
            t.rect.setRight(t.rect.left() + thickest - 1);
        else
            t.rect.setBottom(t.rect.top() + thickest - 1);
    }
    available = vert ? S.height() : S.width();
    // Overflow is judged against the full length, as the buttons take room only once they are
    // needed. With 300 pixels and e at 40, they get 260 to 279 and 280 to 299 in left-to-right
    // layout.
    if (!tabList.empty() && last > available) {
        const int e = extraWidth(), half = e / 2;
        if (!vert) {
            const CkuvRect A = CkuvBaseStyle::visualRect(m->testAttribute(KUV::WA_RightToLeft) ? 1 : 0, m->rect(),
                                                         CkuvRect::fromCoords(available - e, 0, available - 1, S.height() - 1));
            const CkuvRect first = CkuvRect::fromCoords(A.left(), A.top(), A.left() + half - 1, A.bottom());
            const CkuvRect second = CkuvRect::fromCoords(A.right() - half + 1, A.top(), A.right(), A.bottom());
            const bool rtl = m->testAttribute(KUV::WA_RightToLeft);
            // In right-to-left layout the halves and arrows swap, so leftButton still leads to the
            // first tab and its arrow points that way.
            leftButton->setGeometry(rtl ? second : first);
            leftButton->setArrowType(rtl ? KUV::RightArrow : KUV::LeftArrow);
            rightButton->setGeometry(rtl ? first : second);
            rightButton->setArrowType(rtl ? KUV::LeftArrow : KUV::RightArrow);
        } else {
            leftButton->setGeometry(CkuvRect::fromCoords(0, available - e, S.width() - 1, available - e + half - 1));
            leftButton->setArrowType(KUV::UpArrow);
            rightButton->setGeometry(CkuvRect::fromCoords(0, available - half, S.width() - 1, available - 1));
            rightButton->setArrowType(KUV::DownArrow);
        }
        leftButton->setEnabled(scrollOffset > 0);
        rightButton->setEnabled(last - scrollOffset >= available - e);
        leftButton->show();
        rightButton->show();
    } else {
        leftButton->hide();
        rightButton->hide();
    }
    m->tabLayoutChange();
}

void CkuvTabBarPrivate::updateButtonsEnabled()
{
    leftButton->setEnabled(scrollOffset > 0);
    rightButton->setEnabled(!tabList.empty() && trailing(tabList.back().rect) - scrollOffset >= available());
}

// Changes the offset so that the tab comes into view. With 200 pixels available and no offset, a
// tab at 180 to 259 sets it to 60 and so ends on pixel 199. A tab cut off at the start also gets
// KeepBefore pixels in front of it, except the first, which has no neighbour there.
void CkuvTabBarPrivate::makeVisible(int index)
{
    KUV_M(CkuvTabBar);
    if (!validIndex(index) || leftButton->isHidden())
        return;
    const CkuvRect &r = tabList[size_t(index)].rect;
    const int start = leading(r), end = trailing(r), avail = available();
    const int old = scrollOffset;
    if (scrollOffset > start)
        scrollOffset = index == 0 ? start : start - KeepBefore;
    else if (scrollOffset + avail < end)
        scrollOffset = end - avail + 1;
    // A tab that already fits at offset 0 brings the bar back to its start, so no needless scroll
    // is left.
    if (scrollOffset != 0 && end < avail)
        scrollOffset = 0;
    updateButtonsEnabled();
    if (scrollOffset != old)
        m->update();
}

// Finds the nearest tab cut off on the chosen side and lets makeVisible do the scrolling.
// Searching from the last tab when going back, and from the first when going forward, makes the
// first hit the closest one.
void CkuvTabBarPrivate::scrollTabs(bool towardsStart)
{
    const int avail = available();
    const int n = int(tabList.size());
    if (towardsStart) {
        for (int i = n - 1; i >= 0; --i)
            if (leading(tabList[size_t(i)].rect) - scrollOffset < 0) {
                makeVisible(i);
                return;
            }
    } else {
        for (int i = 0; i < n; ++i)
            if (trailing(tabList[size_t(i)].rect) - scrollOffset > avail) {
                makeVisible(i);
                return;
            }
    }
}

// The current tab is tested first because paintEvent draws it last, over its neighbours, so it
// wins where rectangles overlap. It is found even when disabled; other disabled tabs are passed
// over. No hit gives -1.
int CkuvTabBarPrivate::indexAtPos(const CkuvPoint &p) const
{
    KUV_M(const CkuvTabBar);
    if (validIndex(currentIndex) && m->tabRect(currentIndex).contains(p))
        return currentIndex;
    for (int i = 0; i < int(tabList.size()); ++i)
        if (tabList[size_t(i)].enabled && m->tabRect(i).contains(p))
            return i;
    return -1;
}

void CkuvTabBarPrivate::getStyleOption(int index, CkuvStyleOptionTab *option) const
{
    KUV_M(const CkuvTabBar);
    option->init(m);
    // Focus and enabled are decided again below for this tab, so that just the current tab shows
    // focus and a disabled tab in an enabled bar looks disabled.
    option->state &= ~(CkuvStyleOption::StateHasFocus | CkuvStyleOption::StateMouseOver | CkuvStyleOption::StateEnabled);
    option->rect = m->tabRect(index);
    option->row = 0;
    const Tab &tab = tabList[size_t(index)];
    if (index == pressedIndex)
        option->state |= CkuvStyleOption::StateSunken;
    if (index == currentIndex) {
        option->state |= CkuvStyleOption::StateSelected;
        if (m->hasFocus())
            option->state |= CkuvStyleOption::StateHasFocus;
    }
    if (m->isEnabled() && tab.enabled)
        option->state |= CkuvStyleOption::StateEnabled;
    if (m->isActiveWindow())
        option->state |= CkuvStyleOption::StateActive;
    option->shape = shape;
    option->text = tab.text;
    option->icon = tab.icon;
    // Three tabs get positions 0, 1 and 2; a single tab gets 3.
    const int n = int(tabList.size());
    if (index == 0)
        option->position = n <= 1 ? 3 : 0;
    else if (index == n - 1)
        option->position = 2;
    else
        option->position = 1;
    // Tells the style on which side the selected neighbour lies: with tab 1 of three current, tab
    // 0 gets 1, tab 2 gets 2 and the current tab itself gets 0.
    if (index > 0 && index - 1 == currentIndex)
        option->selectedPosition = 2;
    else if (index < n - 1 && index + 1 == currentIndex)
        option->selectedPosition = 1;
    else
        option->selectedPosition = 0;
    option->cornerWidgets = 0;
    CkuvWidget *p = m->parentWidget();
    // static_cast makes no check of its own, so the class is tested by name first. The bits
    // combine: corner widgets on both sides give 3.
    if (p && (p->className() == "CkuvTabWidget" || p->inherits("CkuvTabWidget"))) {
        const CkuvTabWidget *tw = static_cast<const CkuvTabWidget *>(p);
        if (tw->cornerWidget(KUV::TopLeftCorner) || tw->cornerWidget(KUV::BottomLeftCorner))
            option->cornerWidgets |= 1;
        if (tw->cornerWidget(KUV::TopRightCorner) || tw->cornerWidget(KUV::BottomRightCorner))
            option->cornerWidgets |= 2;
    }
}

CkuvTabBar::CkuvTabBar(CkuvWidget *parent) : CkuvWidget(new CkuvTabBarPrivate, parent, 0)
{
    m_className = "CkuvTabBar";
    storeherits("CkuvTabBar");
    d_func()->init();
}

CkuvTabBar::~CkuvTabBar() { CkuvConnection::disconnection(this); }

int CkuvTabBar::addTab(const std::string &text) { return insertTab(-1, CkuvIcon(), text); }
int CkuvTabBar::addTab(const CkuvIcon &icon, const std::string &text) { return insertTab(-1, icon, text); }
int CkuvTabBar::insertTab(int index, const std::string &text) { return insertTab(index, CkuvIcon(), text); }

// An index that names no tab, such as the -1 from addTab, appends: with three tabs both -1 and 7
// become 3. tabInserted runs last, after a first tab has become current and its signal has gone
// out.
int CkuvTabBar::insertTab(int index, const CkuvIcon &icon, const std::string &text)
{
    KUV_D(CkuvTabBar);
    CkuvTabBarPrivate::Tab tab;
    tab.text = text;
    tab.icon = icon;
    if (!d->validIndex(index))
        index = count();
    d->tabList.insert(d->tabList.begin() + index, tab);
    d->refresh();
    if (count() == 1)
        setCurrentIndex(index);
    tabInserted(index);
    return index;
}

void CkuvTabBar::removeTab(int index)
{
    KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return;
    d->tabList.erase(d->tabList.begin() + index);
    if (index == d->currentIndex)
        setCurrentIndex(d->validIndex(index + 1) ? index + 1 : 0);
    d->refresh();
    tabRemoved(index);
}

int CkuvTabBar::count() const { return int(d_func()->tabList.size()); }

int CkuvTabBar::currentIndex() const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(d->currentIndex) ? d->currentIndex : -1;
}

// Ignores an index that names no tab, which mouseReleaseEvent relies on when it passes -1. The
// signal goes out for a valid index even if it was current already, and comes last, so listeners
// find the new index and scroll offset in place.
void CkuvTabBar::setCurrentIndex(int index)
{
    KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return;
    d->currentIndex = index;
    update();
    d->makeVisible(index);
    transmit<void, int>(index, "currentChanged(int)");
}

CkuvTabBar::Shape CkuvTabBar::shape() const { return d_func()->shape; }

void CkuvTabBar::setShape(Shape shape)
{
    KUV_D(CkuvTabBar);
    if (d->shape == shape)
        return;
    d->shape = shape;
    d->refresh();
}

bool CkuvTabBar::drawBase() const { return d_func()->drawBase; }
void CkuvTabBar::setDrawBase(bool on) { d_func()->drawBase = on; }

std::string CkuvTabBar::tabText(int index) const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(index) ? d->tabList[size_t(index)].text : std::string();
}

void CkuvTabBar::setTabText(int index, const std::string &text)
{
    KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return;
    d->tabList[size_t(index)].text = text;
    d->refresh();
}

CkuvIcon CkuvTabBar::tabIcon(int index) const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(index) ? d->tabList[size_t(index)].icon : CkuvIcon();
}

void CkuvTabBar::setTabIcon(int index, const CkuvIcon &icon)
{
    KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return;
    CkuvIcon &old = d->tabList[size_t(index)].icon;
    // tabSizeHint cares just whether an icon is present, so swapping one for another needs a
    // repaint and no layout. This must be worked out before the assignment, as old refers to the
    // stored icon.
    const bool sameSize = !old.isNull() && !icon.isNull();
    old = icon;
    if (sameSize)
        update(tabRect(index));
    else
        d->refresh();
}

std::string CkuvTabBar::tabToolTip(int index) const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(index) ? d->tabList[size_t(index)].toolTip : std::string();
}

void CkuvTabBar::setTabToolTip(int index, const std::string &text)
{
    if (d_func()->validIndex(index))
        d_func()->tabList[size_t(index)].toolTip = text;
}

CkuvVariant CkuvTabBar::tabData(int index) const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(index) ? d->tabList[size_t(index)].data : CkuvVariant();
}

void CkuvTabBar::setTabData(int index, const CkuvVariant &data)
{
    if (d_func()->validIndex(index))
        d_func()->tabList[size_t(index)].data = data;
}

bool CkuvTabBar::isTabEnabled(int index) const
{
    const KUV_D(CkuvTabBar);
    return d->validIndex(index) && d->tabList[size_t(index)].enabled;
}

void CkuvTabBar::setTabEnabled(int index, bool on)
{
    KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return;
    d->tabList[size_t(index)].enabled = on;
    update();
    if (on && !d->validIndex(d->currentIndex))
        setCurrentIndex(index);
    else if (!on && index == d->currentIndex)
        setCurrentIndex(d->validIndex(index + 1) ? index + 1 : 0);
}

// Turns a stored rectangle into widget coordinates: lays out first if that is overdue, takes off
// the scroll offset, then adapts for right-to-left. A tab stored at 120 to 199 with an offset of
// 50 appears at 70 to 149 in left-to-right layout. A bad index gives an empty rectangle.
CkuvRect CkuvTabBar::tabRect(int index) const
{
    const KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return CkuvRect::fromCoords(0, 0, -1, -1);
    if (d->layoutDirty)
        const_cast<CkuvTabBarPrivate *>(d)->layoutTabs();
    CkuvRect r = d->tabList[size_t(index)].rect;
    if (d->vertical())
        r.translate(0, -d->scrollOffset);
    else
        r.translate(-d->scrollOffset, 0);
    return CkuvBaseStyle::visualRect(testAttribute(KUV::WA_RightToLeft) ? 1 : 0, rect(), r);
}

// Length runs along the bar and thickness across it, so the two swap places for vertical tabs
// before the style adjusts them. Text 40 wide, an icon of 16 and horizontal space of 24 make a
// length of 80.
CkuvSize CkuvTabBar::tabSizeHint(int index) const
{
    const KUV_D(CkuvTabBar);
    if (!d->validIndex(index))
        return CkuvSize(-1, -1);
    CkuvStyleOptionTab opt;
    d->getStyleOption(index, &opt);
    CkuvBaseStyle *style = this->style();
    const CkuvTabBarPrivate::Tab &tab = d->tabList[size_t(index)];
    const int iconExtent = tab.icon.isNull() ? -1 : style->pixelMetric(S::MetricSmallIconSize, nullptr, this);
    const CkuvFont font = this->font();
    const int textWidth = CkuvPainter::textWidth(font, tab.text);
    const int length = textWidth + iconExtent + style->pixelMetric(S::MetricTabBarTabHSpace, &opt, this);
    const int thickness =
        std::max(font.fontSize() + 10, iconExtent) + style->pixelMetric(S::MetricTabBarTabVSpace, &opt, this);
    const CkuvSize size = d->vertical() ? CkuvSize(thickness, length) : CkuvSize(length, thickness);
    return style->sizeFromContents(S::ContentsTabBarTab, &opt, size, this);
}

// Joins the stored rectangles, which ignore scrolling, so the answer covers the whole run of tabs
// even when part is out of view.
CkuvSize CkuvTabBar::sizeHint() const
{
    const KUV_D(CkuvTabBar);
    if (d->layoutDirty)
        const_cast<CkuvTabBarPrivate *>(d)->layoutTabs();
    CkuvRect u = CkuvRect::fromCoords(0, 0, -1, -1);
    for (const CkuvTabBarPrivate::Tab &t : d->tabList)
        u |= t.rect;
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(u.width(), strut.width()), std::max(u.height(), strut.height()));
}

// Asks for full size if the style prefers no arrows; otherwise two buttons plus 75 pixels suffice
// along the bar, 107 for buttons of 16.
CkuvSize CkuvTabBar::minimumSizeHint() const
{
    const KUV_D(CkuvTabBar);
    if (style()->styleHint(S::HintTabBarPreferNoArrows, nullptr, this))
        return sizeHint();
    const CkuvSize button = d->rightButton->sizeHint();
    if (d->vertical())
        return CkuvSize(sizeHint().width(), 2 * button.height() + 75);
    return CkuvSize(2 * button.width() + 75, sizeHint().height());
}

bool CkuvTabBar::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvTabBar::tabInserted(int) {}
void CkuvTabBar::tabRemoved(int) {}
void CkuvTabBar::tabLayoutChange() {}

void CkuvTabBar::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTabBar);
    if (e->button() != LeftButton) {
        e->ignore();
        return;
    }
    d->pressedIndex = d->indexAtPos(e->pos());
    if (!d->validIndex(d->pressedIndex))
        return;
    // The style names the event type that selects. If it is the press, the tab becomes current
    // now; otherwise it is repainted as sunken and the release decides.
    if (int(e->type()) == style()->styleHint(S::HintTabBarSelectMouseType, nullptr, this))
        setCurrentIndex(d->pressedIndex);
    else
        update(tabRect(d->pressedIndex));
}

void CkuvTabBar::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTabBar);
    if (e->button() != LeftButton)
        e->ignore();
    const int i = d->indexAtPos(e->pos());
    // Releasing away from the pressed tab gives -1, which setCurrentIndex ignores.
    const int target = i == d->pressedIndex ? i : -1;
    const int old = d->pressedIndex;
    d->pressedIndex = -1;
    if (d->validIndex(old))
        update(tabRect(old));
    if (int(e->type()) == style()->styleHint(S::HintTabBarSelectMouseType, nullptr, this))
        setCurrentIndex(target);
}

// Lets the pressed tab follow the pointer while the left button alone is held, for styles that
// select on release. Pressing tab 0 and dragging to tab 2 makes 2 the pressed one, and releasing
// there selects it; off the tabs it becomes -1.
void CkuvTabBar::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvTabBar);
    if (e->buttons() != LeftButton) {
        e->ignore();
        return;
    }
    if (style()->styleHint(S::HintTabBarSelectMouseType, nullptr, this) != CkuvEvent::MouseButtonRelease)
        return;
    const int i = d->indexAtPos(e->pos());
    if (i == d->pressedIndex)
        return;
    if (d->validIndex(d->pressedIndex))
        update(tabRect(d->pressedIndex));
    d->pressedIndex = i;
    if (d->validIndex(i))
        update(tabRect(i));
}

void CkuvTabBar::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvTabBar);
    if (e->key() != KUV::KeyLeft && e->key() != KUV::KeyRight) {
        e->ignore();
        return;
    }
    const int towardsStart = testAttribute(KUV::WA_RightToLeft) ? KUV::KeyRight : KUV::KeyLeft;
    const int step = e->key() == towardsStart ? -1 : 1;
    // Steps over disabled tabs and stops at the ends without wrapping: from tab 1 with tab 2
    // disabled, going forward selects tab 3. If no enabled tab lies that way, the selection stays.
    for (int i = d->currentIndex + step; i >= 0 && i < count(); i += step)
        if (d->tabList[size_t(i)].enabled) {
            setCurrentIndex(i);
            break;
        }
}

void CkuvTabBar::showEvent(CkuvShowEvent *)
{
    KUV_D(CkuvTabBar);
    // Rectangles must be laid out first, because makeVisible may read them. In an empty bar index
    // 0 is invalid and the call does nothing.
    if (d->layoutDirty)
        d->layoutTabs();
    if (!d->validIndex(d->currentIndex))
        setCurrentIndex(0);
}

void CkuvTabBar::changeEvent(CkuvEvent *e)
{
    d_func()->refresh();
    CkuvWidget::changeEvent(e);
}

void CkuvTabBar::resizeEvent(CkuvResizeEvent *)
{
    KUV_D(CkuvTabBar);
    // layoutTabs puts the offset back to 0, so the current tab has to be brought into view again
    // afterwards.
    d->layoutTabs();
    d->makeVisible(d->currentIndex);
}

// Draws the visible tabs in order but holds the current one back until the others are done, so
// that it lies over its neighbours. The base and the tear mark follow, as they need what the loop
// has gathered.
void CkuvTabBar::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvTabBar);
    CkuvPainter p(this);
    CkuvBaseStyle *style = this->style();
    CkuvStyleOptionTabBarBase base;
    base.init(this);
    base.shape = d->shape;
    base.tabBarRect = CkuvRect::fromCoords(0, 0, -1, -1);
    const bool vert = d->vertical();
    const bool rtl = testAttribute(KUV::WA_RightToLeft);
    CkuvStyleOptionTab cut, current;
    bool haveCut = false, currentVisible = false;
    for (int i = 0; i < count(); ++i) {
        CkuvStyleOptionTab o;
        d->getStyleOption(i, &o);
        // Tested before hidden tabs are skipped, and the last match wins: in a left-to-right bar,
        // cut ends up as the tab closest to the left edge among those that begin beyond it.
        if ((!vert && !rtl && o.rect.left() < 0) || (!vert && rtl && o.rect.right() > width()) ||
            (vert && o.rect.top() < 0)) {
            cut = o;
            haveCut = true;
        }
        const bool hidden = vert ? (o.rect.bottom() < 0 || o.rect.top() > height())
                                 : (o.rect.right() < 0 || o.rect.left() > width());
        if (hidden)
            continue;
        base.tabBarRect |= o.rect;
        if (i == d->currentIndex) {
            base.selectedTabRect = o.rect;
            current = o;
            currentVisible = true;
            continue;
        }
        p.save();
        style->drawControl(S::ControlTabBarTab, &o, &p, this);
        p.restore();
    }
    if (currentVisible) {
        p.save();
        style->drawControl(S::ControlTabBarTab, &current, &p, this);
        p.restore();
    }
    if (d->drawBase) {
        p.save();
        style->drawPrimitive(S::PrimitiveElement(12), &base, &p, this);
        p.restore();
    }
    // A cut tab matters just while the scroll buttons show. cut.rect first holds the whole bar for
    // the style to work from, then takes the indicator's place that the style returns.
    if (haveCut && !d->leftButton->isHidden()) {
        cut.rect = rect();
        cut.rect = style->subElementRect(S::ElementTabBarTearIndicator, &cut, this);
        p.save();
        style->drawPrimitive(S::PrimitiveElement(41), &cut, &p, this);
        p.restore();
    }
}

// shape travels as an int and is cast back for setShape, while count passes a null setter because
// it follows from the tabs. Names not handled here go on to CkuvWidget.
bool CkuvTabBar::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        if (n == "shape")
            return kuvIntProperty(call, argv, shape(), [this](int v) { setShape(Shape(v)); }, "Shape");
        if (n == "currentIndex")
            return kuvIntProperty(call, argv, currentIndex(), [this](int v) { setCurrentIndex(v); });
        if (n == "count")
            return kuvIntProperty(call, argv, count(), nullptr);
        if (n == "drawBase")
            return kuvBoolProperty(call, argv, drawBase(), [this](bool on) { setDrawBase(on); });
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
