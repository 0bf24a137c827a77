#include "window/widgets/layouts/kuvlayout.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvevent.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/layouts/kuvlayout_p.h"
#include "window/widgets/layouts/kuvlayoutengine_p.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <algorithm>

namespace Zarvik {

CkuvLayoutPrivate::CkuvLayoutPrivate() {}
CkuvLayoutPrivate::~CkuvLayoutPrivate() {}

const CkuvBaseStyle *CkuvLayoutPrivate::styleFor(const CkuvWidget *w)
{
    return w ? w->style() : CkuvApplication::style();
}

int CkuvLayoutPrivate::effectiveSpacing() const { return std::max(mm_func()->spacing(), 0); }

CkuvSize CkuvLayoutPrivate::maximumWithMargins(const CkuvSize &s) const
{
    const CkuvLayout *m = mm_func();
    const int m2 = 2 * m->margin();
    CkuvSize r(std::min(s.width() + m2, KuvLayoutMax), std::min(s.height() + m2, KuvLayoutMax));
    if (m->alignment() & KUV::AlignHorizontal_Mask)
        r.setWidth(KuvLayoutMax);
    if (m->alignment() & KUV::AlignVertical_Mask)
        r.setHeight(KuvLayoutMax);
    return r;
}

// The object parent: the parent layout, else a widget that has no layout yet.
static CkuvObject *initialParent(CkuvLayout *parentLayout, CkuvWidget *parentWidget)
{
    if (parentLayout)
        return parentLayout;
    if (parentWidget && !parentWidget->layout())
        return parentWidget;
    return nullptr;
}

// Installed as the protected constructor does: the items a re-parenting
// would walk cannot be asked before the derived layout exists.
// A widget that already has a layout refuses this one as its setLayout does.
CkuvLayout::CkuvLayout(CkuvWidget *parent)
    : CkuvLayout(new CkuvLayoutPrivate, nullptr, parent && parent->layout() ? nullptr : parent)
{
    if (parent && parent->layout() != this)
        kuvDebug("CkuvWidget::setLayout() : already has a layout");
}

CkuvLayout::CkuvLayout() : CkuvLayout(new CkuvLayoutPrivate, nullptr, nullptr) {}

CkuvLayout::CkuvLayout(CkuvLayoutPrivate *dd, CkuvLayout *parentLayout, CkuvWidget *parentWidget)
    : CkuvObject(dd, initialParent(parentLayout, parentWidget))
{
    m_className = "CkuvLayout";
    storeherits("CkuvLayout");
    KUV_D(CkuvLayout);
    if (parentLayout) {
        parentLayout->addItem(this);
    } else if (parentWidget) {
        // A widget keeps its first layout; the new one stays unattached.
        if (parentWidget->layout()) {
            kuvDebug("already in a layout ");
            return;
        }
        d->topLevel = true;
        parentWidget->d_func()->layout = this;
        d->rect = CkuvRect();
        update();
    }
}

CkuvLayout::~CkuvLayout()
{
    KUV_D(CkuvLayout);
    // A parent layout forgets this one now, while it can still be compared
    // as an item; when the parent itself is going, it is past caring.
    CkuvObject *p = parent();
    if (p && !p->isWidget() && !p->d_func()->deleting)
        static_cast<CkuvLayout *>(p)->removeItem(this);
    if (d->topLevel && parent() && parent()->isWidget()) {
        CkuvWidget *w = static_cast<CkuvWidget *>(parent());
        if (w->layout() == this)
            w->d_func()->layout = nullptr;
    }
}

// ---- plain answers ----

CkuvRect CkuvLayout::geometry() const { return d_func()->rect; }
CkuvSize CkuvLayout::minimumSize() const { return CkuvSize(0, 0); }
CkuvSize CkuvLayout::maximumSize() const { return CkuvSize(KuvLayoutMax, KuvLayoutMax); }
CkuvFlags<KUV::Orientation> CkuvLayout::expandingDirections() const { return KUV::Horizontal | KUV::Vertical; }

void CkuvLayout::setGeometry(const CkuvRect &r) { d_func()->rect = r; }

bool CkuvLayout::isEmpty() const
{
    for (int i = 0; CkuvLayoutItem *item = itemAt(i); ++i)
        if (!item->isEmpty())
            return false;
    return true;
}

int CkuvLayout::indexOf(CkuvWidget *w) const
{
    for (int i = 0; CkuvLayoutItem *item = itemAt(i); ++i)
        if (item->widget() == w)
            return i;
    return -1;
}

// ---- settings ----

int CkuvLayout::margin() const
{
    const CkuvLayoutPrivate *d = d_func();
    if (d->margin >= 0)
        return d->margin;
    if (!d->topLevel)
        return 0;
    const CkuvWidget *w = parentWidget();
    if (!w)
        return 0;
    const bool window = w->isWindow() || w->windowType() == KUV::SubWindow;
    return CkuvLayoutPrivate::styleFor(w)->pixelMetric(
        CkuvBaseStyle::PixelMetric(window ? CkuvBaseStyle::MetricDefaultTopLevelMargin : 62));
}

void CkuvLayout::setMargin(int margin)
{
    d_func()->margin = margin;
    invalidate();
}

int CkuvLayout::spacing() const
{
    const CkuvLayoutPrivate *d = d_func();
    if (d->spacing >= 0)
        return d->spacing;
    const CkuvLayout *l = this;
    while (!l->d_func()->topLevel) {
        CkuvObject *p = l->parent();
        if (!p || p->isWidget())
            return -1;
        l = static_cast<const CkuvLayout *>(p);
        if (l->d_func()->spacing >= 0)
            return l->d_func()->spacing;
    }
    return CkuvLayoutPrivate::styleFor(l->parentWidget())->pixelMetric(CkuvBaseStyle::MetricDefaultLayoutSpacing);
}

void CkuvLayout::setSpacing(int spacing)
{
    d_func()->spacing = spacing;
    invalidate();
}

void CkuvLayout::setSizeConstraint(SizeConstraint c)
{
    KUV_D(CkuvLayout);
    if (d->constraint == c)
        return;
    d->constraint = c;
    invalidate();
}

CkuvLayout::SizeConstraint CkuvLayout::sizeConstraint() const { return d_func()->constraint; }
void CkuvLayout::setEnabled(bool on) { d_func()->enabled = on; }
bool CkuvLayout::isEnabled() const { return d_func()->enabled; }

// Sets the alignment of the first item the test accepts.
template <typename Test>
static bool setItemAlignment(CkuvLayout *l, Test test, int alignment)
{
    for (int i = 0; CkuvLayoutItem *item = l->itemAt(i); ++i) {
        if (test(item)) {
            item->setAlignment(alignment);
            l->invalidate();
            return true;
        }
    }
    return false;
}

bool CkuvLayout::setAlignment(CkuvWidget *w, int alignment)
{
    return setItemAlignment(this, [w](CkuvLayoutItem *i) { return i->widget() == w; }, alignment);
}

bool CkuvLayout::setAlignment(CkuvLayout *l, int alignment)
{
    return setItemAlignment(this, [l](CkuvLayoutItem *i) { return i->layout() == l; }, alignment);
}

// ---- items ----

void CkuvLayout::addWidget(CkuvWidget *w)
{
    addChildWidget(w);
    addItem(new CkuvWidgetItem(w));
}

void CkuvLayout::addElement(CkuvWidget *w)
{
    if (!w) {
        kuvDebug("CkuvLayout: Cannot add null widget");
        return;
    }
    addWidget(w);
}

void CkuvLayout::addElement(CkuvLayout *l)
{
    if (!l)
        return;
    addChildLayout(l);
    // A layout that kept its old parent stays out of this one.
    if (l->parent() == this)
        addItem(l);
}

void CkuvLayout::addElement(CkuvLayoutItem *item)
{
    if (item)
        addItem(item);
}

void CkuvLayout::removeWidget(CkuvWidget *w)
{
    int i = 0;
    while (CkuvLayoutItem *item = itemAt(i)) {
        if (item->widget() == w) {
            delete takeAt(i);
            invalidate();
        } else {
            ++i;
        }
    }
}

void CkuvLayout::removeItem(CkuvLayoutItem *item)
{
    int i = 0;
    while (CkuvLayoutItem *it = itemAt(i)) {
        if (it == item) {
            takeAt(i);
            invalidate();
        } else {
            ++i;
        }
    }
}

void CkuvLayout::setMenuBar(CkuvWidget *w)
{
    if (w)
        addChildWidget(w);
    d_func()->menubar = w;
}

CkuvWidget *CkuvLayout::menuBar() const { return d_func()->menubar; }

CkuvWidget *CkuvLayout::parentWidget() const
{
    const CkuvLayout *l = this;
    while (!l->d_func()->topLevel) {
        CkuvObject *p = l->parent();
        if (!p || p->isWidget())
            return nullptr;
        l = static_cast<const CkuvLayout *>(p);
    }
    CkuvObject *p = l->parent();
    return p && p->isWidget() ? static_cast<CkuvWidget *>(p) : nullptr;
}

bool CkuvLayoutPrivate::removeWidgetRecursively(CkuvLayoutItem *item, const CkuvObject *w)
{
    CkuvLayout *l = item->layout();
    if (!l)
        return false;
    for (int i = 0; CkuvLayoutItem *child = l->itemAt(i); ++i) {
        if (child->widget() && static_cast<CkuvObject *>(child->widget()) == w) {
            delete l->takeAt(i);
            l->invalidate();
            return true;
        }
    }
    for (int i = 0; CkuvLayoutItem *child = l->itemAt(i); ++i)
        if (removeWidgetRecursively(child, w))
            return true;
    return false;
}

void CkuvLayout::addChildWidget(CkuvWidget *w)
{
    CkuvWidget *mw = parentWidget();
    CkuvWidget *pw = w->parentWidget();
    if (pw && w->testAttribute(KUV::WA_LaidOut) && pw->layout() &&
        CkuvLayoutPrivate::removeWidgetRecursively(pw->layout(), w))
        kuvDebug("widget already in layout move to a  new layout ");
    if (!mw) {
        w->setAttribute(KUV::WA_LaidOut);
        return;
    }
    bool reparent = !pw;
    if (pw && pw != mw) {
        kuvDebug("widget parent uncrorrect ");
        reparent = true;
    }
    if (reparent)
        w->setParent(mw);
    w->setAttribute(KUV::WA_LaidOut);
    if (mw->isVisible() && !(w->isHidden() && w->testAttribute(KUV::WA_WState_ExplicitShowHide)))
        w->setVisible(true);
}

void CkuvLayoutPrivate::reparentChildWidgets(CkuvWidget *mw)
{
    KUV_M(CkuvLayout);
    if (menubar && menubar->parentWidget() != mw)
        menubar->setParent(mw);
    for (int i = 0; CkuvLayoutItem *item = m->itemAt(i); ++i) {
        if (CkuvWidget *w = item->widget()) {
            if (w->parentWidget() != mw)
                w->setParent(mw);
        } else if (CkuvLayout *l = item->layout()) {
            l->d_func()->reparentChildWidgets(mw);
        }
    }
}

void CkuvLayout::addChildLayout(CkuvLayout *l)
{
    if (l->parent()) {
        kuvDebug("layout already have parent ");
        return;
    }
    l->setParent(this);
    if (CkuvWidget *mw = parentWidget())
        l->d_func()->reparentChildWidgets(mw);
}

void CkuvLayout::childEvent(CkuvChildEvent *e)
{
    if (!d_func()->enabled || e->type() != CkuvEvent::ChildRemoved)
        return;
    for (int i = 0; CkuvLayoutItem *item = itemAt(i); ++i) {
        if (item->layout() && static_cast<CkuvObject *>(item->layout()) == e->child()) {
            takeAt(i);
            invalidate();
            return;
        }
    }
}

// ---- activation ----

void CkuvLayout::invalidate()
{
    d_func()->rect = CkuvRect();
    update();
}

void CkuvLayout::update()
{
    CkuvLayout *l = this;
    if (!l->d_func()->activated)
        return;
    l->d_func()->activated = false;
    while (!l->d_func()->topLevel) {
        CkuvObject *p = l->parent();
        if (!p || p->isWidget())
            return;
        l = static_cast<CkuvLayout *>(p);
        if (!l->d_func()->activated)
            return;
        l->d_func()->activated = false;
    }
    CkuvObject *p = l->parent();
    if (p && p->isWidget() && static_cast<CkuvWidget *>(p)->isVisible())
        CkuvApplicationPlus::postEvent(p, new CkuvEvent(CkuvEvent::LayoutRequest));
}

void CkuvLayoutPrivate::activateRecursive(CkuvLayoutItem *item)
{
    item->invalidate();
    if (CkuvLayout *l = item->layout()) {
        for (int i = 0; CkuvLayoutItem *child = l->itemAt(i); ++i)
            activateRecursive(child);
        l->d_func()->activated = true;
    }
}

bool CkuvLayout::activate()
{
    KUV_D(CkuvLayout);
    CkuvObject *p = parent();
    if (!p)
        return false;
    if (!d->topLevel)
        return p->isWidget() ? false : static_cast<CkuvLayout *>(p)->activate();
    if (d->activated)
        return false;
    CkuvWidget *mw = static_cast<CkuvWidget *>(p);
    CkuvLayoutPrivate::activateRecursive(this);

    CkuvWidExtra *extra = mw->d_func()->createWidExtra();
    const kuint8 explicitMin = extra->explicitMin;
    const bool explicitW = explicitMin & 1;
    const bool explicitH = explicitMin & 2;
    switch (d->constraint) {
    case SetDefaultConstraint:
        if (mw->isWindow()) {
            CkuvSize ms = totalMinimumSize();
            if (explicitW)
                ms.setWidth(mw->minimumSize().width());
            if (explicitH)
                ms.setHeight(mw->minimumSize().height());
            if (!(explicitW && explicitH) && hasHeightForWidth() && minimumHeightForWidth(ms.width()) > ms.height()) {
                if (!explicitH)
                    ms.setHeight(0);
                if (!explicitW)
                    ms.setWidth(0);
            }
            mw->setMinimumSize(ms);
        }
        break;
    case SetMinimumSize: mw->setMinimumSize(totalMinimumSize()); break;
    case SetFixedSize: mw->setFixedSize(totalSizeHint()); break;
    case SetMaximumSize: mw->setMaximumSize(totalMaximumSize()); break;
    case SetMinAndMaxSize:
        mw->setMinimumSize(totalMinimumSize());
        mw->setMaximumSize(totalMaximumSize());
        break;
    case SetNoConstraint: break;
    }
    d->doResize(mw->size());
    mw->d_func()->extra->explicitMin = explicitMin;
    mw->updateGeometry();
    return true;
}

int CkuvLayoutPrivate::menuBarHeightForWidth(int w) const
{
    if (!menubar || menubar->isHidden() || menubar->isWindow())
        return 0;
    return menubar->heightForWidth(std::max(w, menubar->minimumSize().width()));
}

void CkuvLayoutPrivate::doResize(const CkuvSize &size)
{
    KUV_M(CkuvLayout);
    CkuvWidget *mw = m->parentWidget();
    const int mbh = menuBarHeightForWidth(size.width());
    CkuvRect r = mw->testAttribute(KUV::WA_LayoutOnEntireRect) ? CkuvRect(0, 0, size.width(), size.height())
                                                                : mw->contentsRect();
    r.setTop(r.top() + mbh);
    m->setGeometry(r);
    if (menubar)
        menubar->setGeometry(0, 0, size.width(), mbh);
}

void CkuvLayoutPrivate::margins(int *side, int *top) const
{
    *side = *top = 0;
    if (!topLevel)
        return;
    const CkuvWidget *mw = mm_func()->parentWidget();
    if (!mw)
        return;
    int l, t, r, b;
    mw->getContentsMargins(&l, &t, &r, &b);
    *side = l + r;
    *top = t + b;
}

int CkuvLayout::totalHeightForWidth(int w) const
{
    int side, top;
    d_func()->margins(&side, &top);
    return top + heightForWidth(w - side) + d_func()->menuBarHeightForWidth(w);
}

CkuvSize CkuvLayout::totalMinimumSize() const
{
    int side, top;
    d_func()->margins(&side, &top);
    const CkuvSize s = minimumSize();
    return CkuvSize(s.width() + side, s.height() + top + d_func()->menuBarHeightForWidth(s.width() + side));
}

CkuvSize CkuvLayout::totalSizeHint() const
{
    int side, top;
    d_func()->margins(&side, &top);
    CkuvSize s = sizeHint();
    if (hasHeightForWidth())
        s.setHeight(heightForWidth(s.width() + side));
    return CkuvSize(s.width() + side, s.height() + top + d_func()->menuBarHeightForWidth(s.width()));
}

CkuvSize CkuvLayout::totalMaximumSize() const
{
    int side, top;
    d_func()->margins(&side, &top);
    const CkuvSize s = maximumSize();
    if (!d_func()->topLevel)
        return s;
    return CkuvSize(std::min(s.width() + side, KuvLayoutMax),
                    std::min(s.height() + top + d_func()->menuBarHeightForWidth(s.width()), KuvLayoutMax));
}

CkuvRect CkuvLayout::alignmentRect(const CkuvRect &r) const
{
    const int a = alignment();
    CkuvSize s = sizeHint();
    CkuvLayout *self = const_cast<CkuvLayout *>(this);
    // Read without the alignment, which would make the maximum unbounded.
    self->CkuvLayoutItem::setAlignment(0);
    const CkuvSize ms = maximumSize();
    self->CkuvLayoutItem::setAlignment(a);
    const int e = expandingDirections();
    if ((e & KUV::Horizontal) || !(a & KUV::AlignHorizontal_Mask))
        s.setWidth(std::min(r.width(), ms.width()));
    if ((e & KUV::Vertical) || !(a & KUV::AlignVertical_Mask)) {
        s.setHeight(std::min(r.height(), ms.height()));
    } else if (hasHeightForWidth()) {
        const int hfw = heightForWidth(s.width());
        if (hfw < s.height())
            s.setHeight(std::min(hfw, ms.height()));
    }
    const int y = kuvAlignedStart(r.top(), r.height(), s.height(), a & KUV::AlignBottom, a & KUV::AlignTop);
    const CkuvWidget *mw = parentWidget();
    const int direction = mw ? (mw->testAttribute(KUV::WA_RightToLeft) ? 1 : 0) : CkuvApplication::layoutDirection();
    const int visual = CkuvBaseStyle::visualAlignment(direction, a);
    const int x =
        kuvAlignedStart(r.left(), r.width(), s.width(), visual & KUV::AlignRight, visual & KUV::AlignLeft);
    return CkuvRect(x, y, s.width(), s.height());
}

void CkuvLayout::widgetEvent(CkuvEvent *e)
{
    KUV_D(CkuvLayout);
    if (!d->enabled)
        return;
    switch (int(e->type())) {
    case CkuvEvent::LayoutRequest: activate(); break;
    case CkuvEvent::ChildRemoved: {
        // The child may be half destroyed: it is only compared, never used.
        const CkuvObject *child = static_cast<CkuvChildEvent *>(e)->child();
        if (!child || !child->isWidget())
            break;
        if (child == static_cast<CkuvObject *>(d->menubar))
            d->menubar = nullptr;
        CkuvLayoutPrivate::removeWidgetRecursively(this, child);
        break;
    }
    case CkuvEvent::Resize:
        if (d->activated)
            d->doResize(static_cast<CkuvResizeEvent *>(e)->size());
        else
            activate();
        break;
    default: break;
    }
}

CkuvSize CkuvLayout::closestAcceptableSize(const CkuvWidget *w, const CkuvSize &size)
{
    CkuvSize r = size.boundedTo(kuvSmartMaxSize(w, 0)).expandedTo(kuvSmartMinSize(w));
    CkuvLayout *l = w->layout();
    if (!l || !l->hasHeightForWidth() || r.height() >= l->minimumHeightForWidth(r.width()))
        return r;
    const int current = l->minimumHeightForWidth(w->width());
    const int wanted = l->minimumHeightForWidth(r.width());
    if (w->height() < current || current == wanted) {
        r.setHeight(wanted);
        return r;
    }
    int maxw = std::max(w->width(), r.width());
    const int maxh = std::max(w->height(), r.height());
    int minw = std::min(w->width(), r.width());
    const int minh = std::min(w->height(), r.height());
    int minhfw = l->minimumHeightForWidth(minw);
    int maxhfw = l->minimumHeightForWidth(maxw);
    while (minw < maxw) {
        const double half = (maxw - minw) * 0.5;
        if (minhfw > maxh) {
            minw = maxw - int(half);
            minhfw = l->minimumHeightForWidth(minw);
        } else if (maxhfw < minh) {
            maxw = minw + int(half);
            maxhfw = l->minimumHeightForWidth(maxw);
        } else {
            break;
        }
    }
    return r.expandedTo(CkuvSize(minw, minhfw));
}

} // namespace Zarvik
