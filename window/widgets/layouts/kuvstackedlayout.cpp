/*
 * Keeps a list of pages and an index, and makes sure that switching the index shows one page and
 * hides the previous one. Inserting and taking pages adjust the index so that it follows the
 * current widget, and go through setCurrentIndex() when a new current page has to be chosen. Sizes
 * are computed over all pages, while geometry is passed only to the current one. Signals go out
 * after the list and index have been updated, so a listener sees the new state.
 */
#include "window/widgets/layouts/kuvstackedlayout.h"

#include "window/widgets/layouts/kuvlayout_p.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <vector>

namespace Zarvik {

class CkuvStackedLayoutPrivate : public CkuvLayoutPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvStackedLayout)
    ~CkuvStackedLayoutPrivate() override;

    // Widget items, owned.
    std::vector<CkuvLayoutItem *> list;
    // Position of the current page in list, or -1 when there is none.
    int index = -1;
};

CkuvStackedLayoutPrivate::~CkuvStackedLayoutPrivate() {}

// The cast selects the parent-layout constructor; a bare nullptr would fit both one-argument
// constructors.
CkuvStackedLayout::CkuvStackedLayout() : CkuvStackedLayout(static_cast<CkuvLayout *>(nullptr)) {}

CkuvStackedLayout::CkuvStackedLayout(CkuvWidget *parent)
    : CkuvLayout(new CkuvStackedLayoutPrivate, nullptr, parent)
{
    m_className = "CkuvStackedLayout";
    storeherits("CkuvStackedLayout");
}

CkuvStackedLayout::CkuvStackedLayout(CkuvLayout *parentLayout)
    : CkuvLayout(new CkuvStackedLayoutPrivate, parentLayout, nullptr)
{
    m_className = "CkuvStackedLayout";
    storeherits("CkuvStackedLayout");
}

CkuvStackedLayout::~CkuvStackedLayout()
{
    KUV_D(CkuvStackedLayout);
    std::vector<CkuvLayoutItem *> items;
    // The list is emptied before the items die, so a call back into this layout meanwhile finds no
    // dangling pointers. The widgets are not owned by their items and are not deleted here.
    items.swap(d->list);
    for (CkuvLayoutItem *item : items)
        delete item;
}

int CkuvStackedLayout::addWidget(CkuvWidget *w) { return insertWidget(-1, w); }

int CkuvStackedLayout::insertWidget(int index, CkuvWidget *w)
{
    KUV_D(CkuvStackedLayout);
    if (!w) {
        kuvDebug("CkuvLayout: Cannot add null widget");
        return -1;
    }
    addChildWidget(w);
    const int n = int(d->list.size());
    // Any index outside the list means append: with 3 pages, both -1 and 5 give position 3.
    const int pos = index >= 0 && index < n ? index : n;
    d->list.insert(d->list.begin() + pos, new CkuvWidgetItem(w));
    invalidate();
    // The first page becomes current and is shown. A later one is hidden and put at the back; with
    // current index 1, inserting at 0 or 1 moves the index to 2 without a "currentChanged(int)",
    // as the current widget is the same.
    if (d->index < 0) {
        setCurrentIndex(pos);
    } else {
        w->setVisible(false);
        w->lower();
        // The current index keeps naming the current widget.
        if (pos <= d->index)
            ++d->index;
    }
    return pos;
}

void CkuvStackedLayout::addItem(CkuvLayoutItem *item)
{
    CkuvWidget *w = item->widget();
    if (!w) {
        kuvDebug("CkuvStackedLayout::addItem: Only widgets can be added");
        return;
    }
    // The widget is wrapped in a fresh item by insertWidget(), so the item passed in is used up
    // and deleted.
    insertWidget(count(), w);
    delete item;
}

int CkuvStackedLayout::count() const { return int(d_func()->list.size()); }

CkuvLayoutItem *CkuvStackedLayout::itemAt(int index) const
{
    const CkuvStackedLayoutPrivate *d = d_func();
    return index >= 0 && index < int(d->list.size()) ? d->list[size_t(index)] : nullptr;
}

CkuvWidget *CkuvStackedLayout::widget(int index) const
{
    CkuvLayoutItem *item = itemAt(index);
    return item ? item->widget() : nullptr;
}

CkuvLayoutItem *CkuvStackedLayout::takeAt(int index)
{
    KUV_D(CkuvStackedLayout);
    if (index < 0 || index >= int(d->list.size()))
        return nullptr;
    // Ownership of the item passes to the caller.
    CkuvLayoutItem *item = d->list[size_t(index)];
    d->list.erase(d->list.begin() + index);
    if (index == d->index) {
        // With the index at -1 the switch below sees no previous page. Otherwise, taking page 0 of
        // 3 would make the following page both previous and next, and setCurrentIndex() would
        // return without showing it. The page before the taken one is preferred: taking 2 selects
        // 1, taking 0 selects the new 0.
        d->index = -1;
        if (!d->list.empty())
            setCurrentIndex(std::max(index - 1, 0));
    } else if (index < d->index) {
        --d->index;
    }
    // Carries the position the page had before removal, and follows any "currentChanged(int)" from
    // the switch above.
    transmit<void, int>(index, "widgetRemoved(int)");
    return item;
}

int CkuvStackedLayout::currentIndex() const { return d_func()->index; }

CkuvWidget *CkuvStackedLayout::currentWidget() const { return widget(d_func()->index); }

// The widget of the new page that takes the focus from f: the page's own
// focus widget, else the next in the chain that accepts tab focus, else the page.
static CkuvWidget *focusTarget(CkuvWidget *page, CkuvWidget *f)
{
    if (CkuvWidget *own = page->focusWidget())
        return own;
    // The chain is circular, so coming back to f ends the search.
    for (CkuvWidget *w = f->nextInFocusChain(); w && w != f; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & KUV::TabFocus) && !w->focusProxy() && w->isVisibleTo(page) && w->isEnabled() &&
            page->isAncestorOf(w))
            return w;
    }
    return page;
}

void CkuvStackedLayout::setCurrentIndex(int index)
{
    KUV_D(CkuvStackedLayout);
    CkuvWidget *prev = currentWidget();
    CkuvWidget *next = widget(index);
    // An index out of range or naming the current page changes nothing and sends no signal.
    if (!next || next == prev)
        return;
    CkuvWidget *p = parentWidget();
    // Updates are held back to avoid painting the half-finished switch, and turned on again only
    // if they were on before, so a caller's own block stays in force.
    const bool reenable = p && p->updatesEnabled();
    if (reenable)
        p->setUpdatesEnabled(false);
    d->index = index;
    next->raise();
    next->setVisible(true);
    if (p) {
        // Must run while the previous page is still shown and holds its focus. Focus elsewhere in
        // the window, outside the previous page, is left alone.
        CkuvWidget *f = p->window()->focusWidget();
        if (f && (!prev || prev->isAncestorOf(f)))
            focusTarget(next, f)->setFocus(KUV::OtherFocusReason);
    }
    if (prev)
        prev->setVisible(false);
    if (reenable)
        p->setUpdatesEnabled(true);
    transmit<void, int>(index, "currentChanged(int)");
}

void CkuvStackedLayout::setCurrentWidget(CkuvWidget *w)
{
    const int i = indexOf(w);
    if (i < 0) {
        kuvDebug("CkuvStackedLayout::setCurrentWidget widget not contained in stack");
        return;
    }
    setCurrentIndex(i);
}

// The largest width and height among one size of the stacked widgets.
static CkuvSize largest(const std::vector<CkuvLayoutItem *> &list, CkuvSize (CkuvWidget::*size)() const)
{
    // Asks the widgets, not their items, since an item answers 0 x 0 for a hidden page. So hidden
    // pages count and switching does not alter the result: 100 x 40 and 60 x 80 give 100 x 80.
    CkuvSize s(0, 0);
    for (CkuvLayoutItem *item : list)
        if (CkuvWidget *w = item->widget())
            s = s.expandedTo((w->*size)());
    return s;
}

CkuvSize CkuvStackedLayout::sizeHint() const { return largest(d_func()->list, &CkuvWidget::sizeHint); }
CkuvSize CkuvStackedLayout::minimumSize() const { return largest(d_func()->list, &CkuvWidget::minimumSizeHint); }

void CkuvStackedLayout::setGeometry(const CkuvRect &r)
{
    // The other pages keep their old rectangles.
    if (CkuvWidget *w = currentWidget())
        w->setGeometry(r);
}

} // namespace Zarvik
