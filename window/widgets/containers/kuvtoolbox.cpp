// The tool box: pages of a title button and a scroll area, the current
// page, the title colours of the pages below it, and removal when a page's
// content goes.

#include "window/widgets/containers/kuvtoolbox.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/display/kuvframe_p.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

// Keeps the pages in display order and remembers the current one by its content widget, not by
// index, so inserting or removing other pages cannot make it point at the wrong page.
class CkuvToolBoxPrivate : public CkuvFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvToolBox)
    struct Page {
        CkuvToolBoxButton *button = nullptr;
        CkuvScrollArea *sv = nullptr;
        CkuvWidget *widget = nullptr;
    };
    ~CkuvToolBoxPrivate() override {}

    // Compares addresses only and never looks into w, because widgetDestroyed() passes an object
    // that may already be in its destructor. A null w finds nothing, since insertItem() accepts no
    // null content.
    int indexOfWidget(const CkuvObject *w) const
    {
        for (int i = 0; i < pages.size(); ++i)
            if (static_cast<const CkuvObject *>(pages.at(i).widget) == w)
                return i;
        return -1;
    }
    void relayout();
    void updateTabs();
    void widgetDestroyed(CkuvObject *object);
    void buttonClicked(CkuvToolBoxButton *button);

    CkuvList<Page> pages;
    CkuvVBoxLayout *layout = nullptr;
    // The current page's content widget; pages move in the list.
    CkuvWidget *current = nullptr;
};

// Rebuilds the whole column in list order, each title directly above its scroll area. insertItem()
// needs this for a page placed before others; an appended page is simply added to the end of the
// layout.
void CkuvToolBoxPrivate::relayout()
{
    KUV_M(CkuvToolBox);
    delete layout;
    layout = new CkuvVBoxLayout(m);
    for (int i = 0; i < pages.size(); ++i) {
        layout->addWidget(pages.at(i).button);
        layout->addWidget(pages.at(i).sv);
    }
}

// Titles below the current page take the background of their own content, the others the Window
// role. With page 1 of four current, titles 2 and 3 are coloured and 0 and 1 are not. Without a
// current page no title counts as below.
void CkuvToolBoxPrivate::updateTabs()
{
    const int cur = indexOfWidget(current);
    for (int i = 0; i < pages.size(); ++i) {
        CkuvToolBoxButton *b = pages.at(i).button;
        if (cur >= 0 && i > cur) {
            CkuvPalette p = b->palette();
            const CkuvWidget *w = pages.at(i).widget;
            // The brush is stored under the button's own background role, the one the button is
            // filled with, while it is read under the content's role.
            p.setBrush(CkuvPalette::All, b->backgroundRole(),
                       w->palette().brush(CkuvPalette::Current, w->backgroundRole()));
            b->setPalette(p);
        } else if (b->backgroundRole() != CkuvPalette::Window) {
            b->setBackgroundRole(CkuvPalette::Window);
        }
        b->update();
    }
}

// Drops the page of a content widget, either because the widget is being destroyed or because
// removeItem() lets it go. An object without a page is ignored, which covers contents removed
// earlier and destroyed later.
void CkuvToolBoxPrivate::widgetDestroyed(CkuvObject *object)
{
    KUV_M(CkuvToolBox);
    const int i = indexOfWidget(object);
    if (i < 0)
        return;
    // A copy, because the list entry disappears below while the page's pointers are still needed.
    const Page page = pages.at(i);
    layout->removeWidget(page.sv);
    layout->removeWidget(page.button);
    // The content may be in the middle of its destruction while the scroll area still holds it, so
    // the area's deletion is put off. The button has no part in that and goes at once.
    page.sv->deleteLater();
    delete page.button;
    const bool wasCurrent = current == page.widget;
    // Runs backwards so that removing an entry does not shift the ones still to be checked.
    for (int k = pages.size() - 1; k >= 0; --k)
        if (static_cast<CkuvObject *>(pages.at(k).widget) == object)
            pages.removeAt(k);
    // With the last page gone there is no current one, and listeners are told so with -1.
    if (pages.isEmpty()) {
        current = nullptr;
        m->transmit<void, int>(-1, "currentChanged(int)");
    } else if (wasCurrent) {
        // Drops the pointer to the removed content first; setCurrentIndex(0) then finds no old
        // page to hide and makes the first remaining page current.
        current = nullptr;
        m->setCurrentIndex(0);
    }
}

// Looks the button up on each click, since its page's index changes as others are inserted or
// removed.
void CkuvToolBoxPrivate::buttonClicked(CkuvToolBoxButton *button)
{
    for (int i = 0; i < pages.size(); ++i)
        if (pages.at(i).button == button) {
            mm_func()->setCurrentIndex(indexOfWidget(pages.at(i).widget));
            return;
        }
}

// ---- title button ----

CkuvToolBoxButton::CkuvToolBoxButton(CkuvWidget *parent) : CkuvAbstractButton(parent)
{
    m_className = "CkuvToolBoxButton";
    storeherits("CkuvToolBoxButton");
}

CkuvToolBoxButton::~CkuvToolBoxButton() {}

// The text does not count towards the width. Without an icon the hint is 38x30; a 16 pixel icon
// gives 56x30 and a 32 pixel one 72x40, before the global strut is applied.
CkuvSize CkuvToolBoxButton::sizeHint() const
{
    CkuvSize s(38, 30);
    if (!icon().isNull()) {
        const int i = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, this);
        s = CkuvSize(i + 40, std::max(30, i + 8));
    }
    return s.expandedTo(CkuvApplication::globalStrut());
}

CkuvSize CkuvToolBoxButton::minimumSizeHint() const
{
    if (icon().isNull())
        return CkuvSize(-1, -1);
    const int i = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, this);
    return CkuvSize(i + 8, i + 8);
}

// The style draws the title's shape from the selected and pressed states; icon, text and focus
// frame are then painted over it here, so the order of these steps matters.
void CkuvToolBoxButton::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    CkuvBaseStyle *st = style();
    CkuvStyleOptionToolBox opt;
    opt.init(this);
    opt.text = text();
    opt.icon = icon();
    if (m_selected)
        opt.state |= CkuvStyleOption::StateSelected;
    if (isDown())
        opt.state |= CkuvStyleOption::StateSunken;
    st->drawControl(CkuvBaseStyle::ControlToolBoxTab, &opt, &p, parentWidget());
    const int s = st->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, nullptr, this);
    const CkuvImage img = icon().pixmap(CkuvSize(s, s), isEnabled() ? CkuvIcon::Normal : CkuvIcon::Disabled,
                                        CkuvIcon::Off);
    const CkuvRect cr = st->subElementRect(CkuvBaseStyle::ElementToolBoxTabContents, &opt, this);
    // Becomes the text's rectangle. With contents starting at 10 and a 16 pixel wide icon, the
    // icon covers 14 to 30 and the text starts at 10 + 16 + 9 = 35, leaving a gap of 5. Without an
    // icon the text starts 4 pixels inside the contents.
    CkuvRect tr;
    if (!img.isNull()) {
        st->drawItemPixmap(&p, CkuvRect(cr.left() + 4, (height() - img.height()) / 2, img.width(), img.height()),
                           KUV::AlignCenter, img);
        // The text ends 4 pixels inside the contents rectangle's right edge.
        // Subtracting the rectangle's left as well would mix a coordinate with
        // a width and cut the text short by that offset under styles whose
        // contents rectangle does not start at 0.
        tr = CkuvRect::fromCoords(cr.left() + img.width() + 9, cr.top(), cr.right() - 4, cr.bottom());
    } else {
        tr = CkuvRect::fromCoords(cr.left() + 4, cr.top(), cr.right() - 8, cr.bottom());
    }
    // The two values differ only in bit 0x8000, which is set when the style does not want
    // shortcuts underlined.
    const int flags = st->styleHint(CkuvBaseStyle::HintUnderlineShortcut, &opt, this) ? 0x881 : 0x8881;
    st->drawItemText(&p, tr, flags, palette(), isEnabled(), text(), foregroundRole());
    if (!text().empty() && hasFocus()) {
        CkuvStyleOptionFocusRect f;
        f.rect = tr;
        f.palette = palette();
        f.state = 0;
        st->drawPrimitive(CkuvBaseStyle::PrimitiveFrameFocusRect, &f, &p, this);
    }
}

// ---- tool box ----

CkuvToolBox::CkuvToolBox(CkuvWidget *parent, int flags) : CkuvFrame(new CkuvToolBoxPrivate, parent, flags)
{
    KUV_D(CkuvToolBox);
    m_className = "CkuvToolBox";
    storeherits("CkuvToolBox");
    d->layout = new CkuvVBoxLayout(this);
    d->layout->setMargin(0);
    setBackgroundRole(CkuvPalette::Button);
    setFocusPolicy(KUV::NoFocus);
}

CkuvToolBox::~CkuvToolBox()
{
    // The pages' contents may outlive the box (a removed page's); their
    // later destruction must not reach it.
    CkuvConnection::disconnection(this);
}

// Wraps the content in a hidden scroll area under a new title button and returns the page's index.
// A null widget gives -1; an index outside the present pages, the count included, appends.
int CkuvToolBox::insertItem(int index, CkuvWidget *widget, const CkuvIcon &icon, const std::string &text)
{
    KUV_D(CkuvToolBox);
    if (!widget)
        return -1;
    // Lets the page vanish by itself when its content is destroyed from elsewhere.
    CkuvConnection::connection(widget, "destroyed(CkuvObject*)", this,
                               [this](CkuvObject *o) { d_func()->widgetDestroyed(o); },
                               IID_GEN(this, "CkuvToolBoxPrivate::widgetDestroyed(CkuvObject *object)"));
    CkuvToolBoxPrivate::Page page;
    page.widget = widget;
    page.button = new CkuvToolBoxButton(this);
    page.button->setBackgroundRole(CkuvPalette::Window);
    page.button->setSizePolicy(CkuvSizePolicy::fromWord(0x15));
    page.button->setFocusPolicy(KUV::NoFocus);
    page.button->setName("kuv_toolbox_toolboxbutton");
    // The handler captures the button rather than the index, which would go stale with the next
    // insertion before it.
    CkuvToolBoxButton *b = page.button;
    CkuvConnection::connection(b, "clicked(bool)", this, [this, b](bool) { d_func()->buttonClicked(b); },
                               IID_GEN(this, "CkuvToolBoxPrivate::buttonClicked()"));
    page.sv = new CkuvScrollArea(this);
    page.sv->setWidget(widget);
    page.sv->setWidgetResizable(true);
    // Scroll areas start hidden; setCurrentIndex() shows the current page's and hides the previous
    // one.
    page.sv->hide();
    page.sv->setFrameStyle(0);
    b->setText(text);
    b->setIcon(icon);
    if (index >= 0 && index < d->pages.size()) {
        d->pages.insert(index, page);
        d->relayout();
        // The current page moved: announce its new index.
        if (CkuvWidget *cur = d->current) {
            const int now = d->indexOfWidget(cur);
            if (now >= index) {
                // Without clearing this, setCurrentIndex() would see the same widget and return at
                // once. With page 1 current and a new page at 0, the old page is now 2, is
                // selected again and currentChanged(2) is sent. Pages before the insertion point
                // keep their index and need no signal.
                d->current = nullptr;
                d->pages[now].button->setSelected(false);
                setCurrentIndex(now);
            }
        }
    } else {
        index = d->pages.size();
        d->pages.append(page);
        d->layout->addWidget(b);
        d->layout->addWidget(page.sv);
        // The first page becomes current at once, so a box with pages has a current one.
        if (index == 0)
            setCurrentIndex(0);
    }
    b->show();
    // Needed even when the current page did not change, as the new title may lie below it and need
    // its content's colour.
    d->updateTabs();
    itemInserted(index);
    return index;
}

// Gives the content back instead of destroying it. Its destroyed connection remains, but a later
// signal finds no page and does nothing.
void CkuvToolBox::removeItem(int index)
{
    KUV_D(CkuvToolBox);
    CkuvWidget *w = widget(index);
    if (!w)
        return;
    // Moves the content out of the scroll area before that is scheduled for deletion, which would
    // otherwise take the content along. The content is then a child of the box.
    w->setParent(this);
    d->widgetDestroyed(w);
    // Only this path calls the hook; a page lost through its content's destruction does not.
    itemRemoved(index);
}

int CkuvToolBox::count() const { return d_func()->pages.size(); }
// Worked out from the current widget on each call, so there is no stored index to correct; -1
// means no current page.
int CkuvToolBox::currentIndex() const { return d_func()->indexOfWidget(d_func()->current); }
CkuvWidget *CkuvToolBox::currentWidget() const { return d_func()->current; }

// Selects the new page, hides the old one and announces the change. An index out of range, or the
// page already current, changes nothing and sends no signal.
void CkuvToolBox::setCurrentIndex(int index)
{
    KUV_D(CkuvToolBox);
    if (index < 0 || index >= d->pages.size() || d->pages.at(index).widget == d->current)
        return;
    CkuvToolBoxPrivate::Page &page = d->pages[index];
    page.button->setSelected(true);
    page.button->update();
    // Must be looked up before current is overwritten; it is -1 when there was no page or the
    // caller cleared it.
    const int old = d->indexOfWidget(d->current);
    if (old >= 0) {
        d->pages[old].sv->hide();
        d->pages[old].button->setSelected(false);
        d->pages[old].button->update();
    }
    // Set before updateTabs(), which colours the titles by their place relative to it.
    d->current = page.widget;
    page.sv->show();
    d->updateTabs();
    // Sent last, so that listeners find the box in its new state.
    transmit<void, int>(index, "currentChanged(int)");
}

void CkuvToolBox::setCurrentWidget(CkuvWidget *widget)
{
    const int i = indexOf(widget);
    if (i < 0) {
        std::printf("CkuvToolBox::widget not contained in tool box\n");
        std::fflush(stdout);
        return;
    }
    setCurrentIndex(i);
}

CkuvWidget *CkuvToolBox::widget(int index) const
{
    const CkuvToolBoxPrivate *d = d_func();
    return index >= 0 && index < d->pages.size() ? d->pages.at(index).widget : nullptr;
}

int CkuvToolBox::indexOf(CkuvWidget *widget) const { return widget ? d_func()->indexOfWidget(widget) : -1; }

// Gives null for an index out of range. The item functions below rely on this: their setters then
// do nothing, and their getters return an empty text, an empty icon or false.
CkuvToolBoxButton *CkuvToolBox::titleButton(int index) const
{
    const CkuvToolBoxPrivate *d = d_func();
    return index >= 0 && index < d->pages.size() ? d->pages.at(index).button : nullptr;
}

void CkuvToolBox::setItemText(int index, const std::string &text)
{
    if (CkuvToolBoxButton *b = titleButton(index))
        b->setText(text);
}

std::string CkuvToolBox::itemText(int index) const
{
    CkuvToolBoxButton *b = titleButton(index);
    return b ? b->text() : std::string();
}

void CkuvToolBox::setItemIcon(int index, const CkuvIcon &icon)
{
    if (CkuvToolBoxButton *b = titleButton(index))
        b->setIcon(icon);
}

CkuvIcon CkuvToolBox::itemIcon(int index) const
{
    CkuvToolBoxButton *b = titleButton(index);
    return b ? b->icon() : CkuvIcon();
}

bool CkuvToolBox::isItemEnabled(int index) const
{
    CkuvToolBoxButton *b = titleButton(index);
    return b && b->isEnabled();
}

// Disabling the current page moves on to another enabled one; enabling a page, or disabling one
// that is not current, leaves the choice alone.
void CkuvToolBox::setItemEnabled(int index, bool on)
{
    KUV_D(CkuvToolBox);
    CkuvToolBoxButton *b = titleButton(index);
    if (!b)
        return;
    b->setEnabled(on);
    if (on || d->pages.at(index).widget != d->current)
        return;
    // Another enabled page, alternately below and above, nearest first.
    const int n = d->pages.size();
    // For index 1 of four pages the order is 2, 0, 3. The loop goes on while either side still has
    // pages; if none is enabled, the disabled page stays current.
    for (int step = 1; index + step < n || index - step >= 0; ++step) {
        if (index + step < n && d->pages.at(index + step).button->isEnabled()) {
            setCurrentIndex(index + step);
            return;
        }
        if (index - step >= 0 && d->pages.at(index - step).button->isEnabled()) {
            setCurrentIndex(index - step);
            return;
        }
    }
}

void CkuvToolBox::itemInserted(int) {}
void CkuvToolBox::itemRemoved(int) {}
void CkuvToolBox::showEvent(CkuvShowEvent *e) { CkuvWidget::showEvent(e); }

// The title colours are set by hand from the contents' palettes, so they are applied again after a
// change of style.
void CkuvToolBox::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::StyleChange)
        d_func()->updateTabs();
    CkuvFrame::changeEvent(e);
}

bool CkuvToolBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        // Writing currentIndex goes through setCurrentIndex() with its range check and signal;
        // count passes no setter. Other names go on to CkuvFrame.
        const std::string n = name;
        if (n == "currentIndex")
            return kuvIntProperty(call, argv, currentIndex(), [this](int i) { setCurrentIndex(i); }, "int");
        if (n == "count")
            return kuvIntProperty(call, argv, count(), nullptr, "int");
    }
    return CkuvFrame::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
