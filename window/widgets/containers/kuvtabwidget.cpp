// The tab widget: a tab bar and a page stack kept in step, placed and
// framed by the style.

#include "window/widgets/containers/kuvtabwidget.h"
#include "window/widgets/containers/kuvtabwidget_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/core/kuvdesktopwidget.h"

#include <algorithm>
#include <string>

namespace Zarvik {

namespace {
typedef CkuvBaseStyle S;
} // namespace

CkuvTabWidgetPrivate::~CkuvTabWidgetPrivate() {}

// Builds the stack before the bar, because setTabBar() ends in a layout pass that works on both.
// The connections made here and in setTabBar() keep the two in step: removals travel from the
// stack to the bar, changes of the current index from the bar to the stack.
void CkuvTabWidgetPrivate::init()
{
    KUV_M(CkuvTabWidget);
    stack = new CkuvStackedWidget(m);
    // The names are kept as stored forms and style sheets know them.
    stack->setName("kuv_tabwidget_statckedwidget");
    stack->setLineWidth(0);
    // A page leaving the stack takes its tab with it, whether or not the removal began in this
    // class's removeTab().
    CkuvConnection::connection(stack, "widgetRemoved(int)", m, [this](int i) { removeTab(i); });
    CkuvTabBar *bar = new CkuvTabBar(m);
    bar->setName("kuv_tabwidget_tarbar");
    // The frame is painted by the tab widget itself in paintEvent(), so the bar's own base line is
    // turned off.
    bar->setDrawBase(false);
    m->setTabBar(bar);
    m->setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Expanding));
    m->setFocusPolicy(KUV::TabFocus);
    m->setFocusProxy(tabs);
}

// Runs on the bar's currentChanged signal and passes it on as the widget's own. An index the stack
// does not hold, such as -1, neither switches the page nor is announced.
void CkuvTabWidgetPrivate::showTab(int index)
{
    if (index < 0 || index >= stack->count())
        return;
    // The stack switches first, so listeners to the signal already find the new page in
    // currentWidget().
    stack->setCurrentIndex(index);
    mm_func()->transmit<void, int>(index, "currentChanged(int)");
}

// Answers the stack's widgetRemoved signal, so index is the page's place in the stack and must
// match the tab's place in the bar. The tabRemoved() hook comes last, when the bar and the layout
// are done.
void CkuvTabWidgetPrivate::removeTab(int index)
{
    tabs->removeTab(index);
    setUpLayout(false);
    mm_func()->tabRemoved(index);
}

// Gathers the sizes the style needs to place or draw the parts. Layout, painting and sizeHint()
// all go through here and so give the style the same picture.
void CkuvTabWidgetPrivate::getStyleOption(CkuvStyleOptionTabWidgetFrame *option) const
{
    KUV_M(const CkuvTabWidget);
    option->init(m);
    const int o = m->style()->pixelMetric(S::MetricTabBarBaseOverlap, nullptr, m);
    // A hidden bar takes no width and only the stack's frame width as its height.
    const CkuvSize t = tabs->isVisibleTo(m) ? tabs->sizeHint() : CkuvSize(0, stack->frameWidth());
    // A corner widget may not outgrow the bar less the style's overlap: with a 200x30 bar and an
    // overlap of 2, a 40x50 corner is cut to 40x28. A missing corner counts as 0x0.
    auto cornerSize = [&](const CkuvWidget *c) {
        if (!c)
            return CkuvSize(0, 0);
        const CkuvSize s = c->sizeHint();
        return CkuvSize(std::min(s.width(), t.width() - o), std::min(s.height(), t.height() - o));
    };
    option->rightCornerWidgetSize = cornerSize(rightCorner);
    option->leftCornerWidgetSize = cornerSize(leftCorner);
    option->shape = barShape();
    option->tabBarSize = t;
}

// Asks the style for all rectangles from one option and moves the children there. While the widget
// is not visible it does nothing, so earlier changes cost no layout; showEvent() then makes up for
// them.
void CkuvTabWidgetPrivate::setUpLayout(bool onlyCheck)
{
    KUV_M(CkuvTabWidget);
    if (!m->isVisible())
        return;
    CkuvStyleOptionTabWidgetFrame opt;
    getStyleOption(&opt);
    CkuvBaseStyle *style = m->style();
    const CkuvRect bar = style->subElementRect(S::ElementTabWidgetTabBar, &opt, m);
    // Stored because paintEvent() draws the frame into this rectangle; it stays valid until the
    // next layout pass.
    panelRect = style->subElementRect(S::ElementTabWidgetTabPane, &opt, m);
    const CkuvRect contents = style->subElementRect(S::ElementTabWidgetTabContents, &opt, m);
    const CkuvRect left = style->subElementRect(S::ElementTabWidgetLeftCorner, &opt, m);
    const CkuvRect right = style->subElementRect(S::ElementTabWidgetRightCorner, &opt, m);
    tabs->setGeometry(bar);
    stack->setGeometry(contents);
    if (leftCorner)
        leftCorner->setGeometry(left);
    if (rightCorner)
        rightCorner->setGeometry(right);
    // With onlyCheck set, just the repaint is left out; the children are still moved.
    if (!onlyCheck)
        m->update();
    // A changed text, icon or position may alter the size hints, so the parent's layout has to be
    // told.
    m->updateGeometry();
}

CkuvTabWidget::CkuvTabWidget(CkuvWidget *parent) : CkuvWidget(new CkuvTabWidgetPrivate, parent, 0)
{
    m_className = "CkuvTabWidget";
    storeherits("CkuvTabWidget");
    d_func()->init();
}

CkuvTabWidget::~CkuvTabWidget()
{
    // The pages die after this part of the object: their removal must not
    // reach the slots that keep the bar in step.
    CkuvConnection::disconnection(this);
}

int CkuvTabWidget::addTab(CkuvWidget *page, const std::string &text) { return insertTab(-1, page, CkuvIcon(), text); }

int CkuvTabWidget::addTab(CkuvWidget *page, const CkuvIcon &icon, const std::string &text)
{
    return insertTab(-1, page, icon, text);
}

int CkuvTabWidget::insertTab(int index, CkuvWidget *page, const std::string &text)
{
    return insertTab(index, page, CkuvIcon(), text);
}

// A null page gives -1 and changes nothing. An index below 0 or not below the count appends: with
// three tabs, -1, 3 and 9 all become 3.
int CkuvTabWidget::insertTab(int index, CkuvWidget *page, const CkuvIcon &icon, const std::string &text)
{
    KUV_D(CkuvTabWidget);
    if (!page)
        return -1;
    // The stack must hold the page before the bar announces a first
    // current tab, so that the page can be shown.
    const int at = index >= 0 && index < d->tabs->count() ? index : d->tabs->count();
    d->stack->insertWidget(at, page);
    index = d->tabs->insertTab(at, icon, text);
    d->setUpLayout(false);
    // The hook runs once the stack, the bar and the layout all know the page.
    tabInserted(index);
    return index;
}

// Takes the page out of the stack only; the widgetRemoved signal then removes the tab. Calling the
// bar here as well would drop a second tab. The page itself is not deleted here.
void CkuvTabWidget::removeTab(int index)
{
    if (CkuvWidget *page = d_func()->stack->widget(index))
        d_func()->stack->removeWidget(page);
}

int CkuvTabWidget::count() const { return d_func()->tabs->count(); }
int CkuvTabWidget::currentIndex() const { return d_func()->tabs->currentIndex(); }
// Goes to the bar alone; the stack follows through showTab() when the bar reports the change.
void CkuvTabWidget::setCurrentIndex(int index) { d_func()->tabs->setCurrentIndex(index); }
CkuvWidget *CkuvTabWidget::currentWidget() const { return d_func()->stack->currentWidget(); }
void CkuvTabWidget::setCurrentWidget(CkuvWidget *page) { setCurrentIndex(d_func()->stack->indexOf(page)); }
int CkuvTabWidget::indexOf(CkuvWidget *page) const { return d_func()->stack->indexOf(page); }
CkuvWidget *CkuvTabWidget::widget(int index) const { return d_func()->stack->widget(index); }
std::string CkuvTabWidget::tabText(int index) const { return d_func()->tabs->tabText(index); }

// A new text can change the tab's width, hence the new layout.
void CkuvTabWidget::setTabText(int index, const std::string &text)
{
    d_func()->tabs->setTabText(index, text);
    d_func()->setUpLayout(false);
}

CkuvIcon CkuvTabWidget::tabIcon(int index) const { return d_func()->tabs->tabIcon(index); }

void CkuvTabWidget::setTabIcon(int index, const CkuvIcon &icon)
{
    d_func()->tabs->setTabIcon(index, icon);
    d_func()->setUpLayout(false);
}

bool CkuvTabWidget::isTabEnabled(int index) const { return d_func()->tabs->isTabEnabled(index); }
void CkuvTabWidget::setTabEnabled(int index, bool on) { d_func()->tabs->setTabEnabled(index, on); }
CkuvTabBar *CkuvTabWidget::tabBar() const { return d_func()->tabs; }

// Makes the bar a child of this widget and deletes the former one. No tabs are copied from the old
// bar.
void CkuvTabWidget::setTabBar(CkuvTabBar *bar)
{
    KUV_D(CkuvTabWidget);
    // Without the second test, passing the bar in use would delete it and then go on using it.
    if (!bar || bar == d->tabs)
        return;
    if (bar->parentWidget() != this) {
        bar->setParent(this);
        bar->show();
    }
    // On the first call, from init(), tabs is still null and the delete does nothing.
    delete d->tabs;
    d->tabs = bar;
    setFocusProxy(bar);
    CkuvConnection::connection(bar, "currentChanged(int)", this, [d](int i) { d->showTab(i); });
    d->setUpLayout(false);
}

CkuvTabWidget::TabPosition CkuvTabWidget::tabPosition() const { return d_func()->position; }

void CkuvTabWidget::setTabPosition(TabPosition position)
{
    KUV_D(CkuvTabWidget);
    if (d->position == position)
        return;
    d->position = position;
    // The bar's shape mixes position and tab shape, so a change of either has to send the combined
    // value.
    d->tabs->setShape(CkuvTabBar::Shape(d->barShape()));
    d->setUpLayout(false);
}

CkuvTabWidget::TabShape CkuvTabWidget::tabShape() const { return d_func()->shape; }

void CkuvTabWidget::setTabShape(TabShape shape)
{
    KUV_D(CkuvTabWidget);
    if (d->shape == shape)
        return;
    d->shape = shape;
    d->tabs->setShape(CkuvTabBar::Shape(d->barShape()));
    d->setUpLayout(false);
}

// Bit 0 of the corner picks the right slot, and the other bits are ignored. Only the pointer is
// stored: parent and visibility are left to the caller, and the widget gets its place at the next
// layout pass.
void CkuvTabWidget::setCornerWidget(CkuvWidget *widget, KUV::Corner corner)
{
    if (!widget)
        return;
    if (corner & 1)
        d_func()->rightCorner = widget;
    else
        d_func()->leftCorner = widget;
}

CkuvWidget *CkuvTabWidget::cornerWidget(KUV::Corner corner) const
{
    return (corner & 1) ? d_func()->rightCorner : d_func()->leftCorner;
}

CkuvSize CkuvTabWidget::sizeHint() const
{
    const KUV_D(CkuvTabWidget);
    const CkuvSize lc = d->leftCorner ? d->leftCorner->sizeHint() : CkuvSize(0, 0);
    const CkuvSize rc = d->rightCorner ? d->rightCorner->sizeHint() : CkuvSize(0, 0);
    const CkuvSize s = d->stack->sizeHint();
    CkuvSize t = d->tabs->sizeHint();
    CkuvStyleOption hintOpt;
    hintOpt.init(this);
    CkuvBaseStyle *style = this->style();
    // Unless the style prefers bars without scroll arrows, the bar counts for at most 200x200: a
    // 900x30 bar asks for 200x30. With that preference the desktop size is the limit.
    if (!style->styleHint(S::HintTabBarPreferNoArrows, &hintOpt, d->tabs))
        t = t.boundedTo(CkuvSize(200, 200));
    else if (const CkuvDesktopWidget *desktop = CkuvApplication::desktop())
        t = t.boundedTo(desktop->size());
    CkuvSize size;
    // Along the bar, bar and corners add up and compete with the stack; across it, the thickest of
    // them is added to the stack. For North with a 20x24 left corner, no right one, a 150x26 bar
    // and a 120x80 stack this gives 170x106.
    if (d->position == North || d->position == South)
        size = CkuvSize(std::max(lc.width() + t.width() + rc.width(), s.width()),
                        s.height() + std::max(std::max(lc.height(), rc.height()), t.height()));
    else
        size = CkuvSize(s.width() + std::max(std::max(lc.width(), rc.width()), t.width()),
                        std::max(lc.height() + t.height() + rc.height(), s.height()));
    CkuvStyleOptionTabWidgetFrame opt;
    d->getStyleOption(&opt);
    return style->sizeFromContents(S::ContentsTabWidget, &opt, size, this).expandedTo(CkuvApplication::globalStrut());
}

CkuvSize CkuvTabWidget::minimumSizeHint() const
{
    const KUV_D(CkuvTabWidget);
    const CkuvSize lc = d->leftCorner ? d->leftCorner->minimumSizeHint() : CkuvSize(0, 0);
    const CkuvSize rc = d->rightCorner ? d->rightCorner->minimumSizeHint() : CkuvSize(0, 0);
    const CkuvSize s = d->stack->minimumSizeHint();
    const CkuvSize t = d->tabs->minimumSizeHint();
    const CkuvSize size(std::max(lc.width() + t.width() + rc.width(), s.width()),
                        s.height() + std::max(std::max(lc.height(), rc.height()), t.height()));
    CkuvStyleOption opt(0, 0);
    opt.rect = rect();
    opt.palette = palette();
    return style()
        ->sizeFromContents(S::ContentsTabWidget, &opt, size, this)
        .expandedTo(CkuvApplication::globalStrut());
}

void CkuvTabWidget::tabInserted(int) {}
void CkuvTabWidget::tabRemoved(int) {}

// Steps through the tabs with wrap-around. Other keys, and fewer than two tabs, leave the event
// ignored.
void CkuvTabWidget::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvTabWidget);
    const int n = count();
    if ((e->key() != KUV::KeyTab && e->key() != KUV::KeyBacktab) || n < 2) {
        e->ignore();
        return;
    }
    const int step = e->key() == KUV::KeyTab ? 1 : -1;
    // Adding n keeps the remainder from going negative: with three tabs, Backtab on 0 gives (0 - 1
    // + 3) % 3 = 2, and Tab on 2 gives 6 % 3 = 0.
    setCurrentIndex((currentIndex() + step + n) % n);
    // If no widget has the focus after the switch, the bar takes it, so the keyboard keeps a
    // target.
    if (!CkuvApplication::focusWidget())
        d->tabs->setFocus(KUV::OtherFocusReason);
}

void CkuvTabWidget::showEvent(CkuvShowEvent *) { d_func()->setUpLayout(false); }

// The rectangles come from the style, so a new style makes the stored ones stale.
void CkuvTabWidget::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::StyleChange)
        d_func()->setUpLayout(false);
    CkuvWidget::changeEvent(e);
}

void CkuvTabWidget::resizeEvent(CkuvResizeEvent *) { d_func()->setUpLayout(false); }

void CkuvTabWidget::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvTabWidget);
    CkuvPainter p(this);
    CkuvStyleOptionTabWidgetFrame opt;
    d->getStyleOption(&opt);
    // Replaces the rectangle set by init(), as the frame surrounds only the page area found by the
    // last layout pass.
    opt.rect = d->panelRect;
    style()->drawPrimitive(S::PrimitiveFrameTabWidget, &opt, &p, this);
}

bool CkuvTabWidget::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        const std::string n = name;
        // The mask keeps a written position within the four enum values: 6 becomes 2, West. The
        // count entry passes no setter, and names not matched here go on to CkuvWidget.
        if (n == "tabPosition")
            return kuvIntProperty(call, argv, tabPosition(), [this](int v) { setTabPosition(TabPosition(v & 3)); },
                                  "TabPosition");
        if (n == "tabShape")
            return kuvIntProperty(call, argv, tabShape(), [this](int v) { setTabShape(TabShape(v)); }, "TabShape");
        if (n == "currentIndex")
            return kuvIntProperty(call, argv, currentIndex(), [this](int v) { setCurrentIndex(v); });
        if (n == "count")
            return kuvIntProperty(call, argv, count(), nullptr);
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
