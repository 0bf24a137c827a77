// The combo box: its items and current choice, the drop-down list, keys,
// size hint and drawing.

#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvcombobox_p.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cctype>

namespace Zarvik {

namespace {

// Compares byte by byte, so without case "Red" equals "rED", but letters encoded in several bytes
// are not folded as whole characters.
bool sameText(const std::string &a, const std::string &b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    // The size test must come first: this form of std::equal reads as many bytes from b as a holds
    // and would run past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower() is undefined for negative values, which bytes from 0x80 up can be where
               // char is signed; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

// ---- drop-down list ----

CkuvComboPopup::CkuvComboPopup(CkuvComboBox *box) : CkuvWidget(box, KUV::Popup), m_box(box)
{
    setFocusPolicy(KUV::StrongFocus);
}

// Painting, hit testing and the list's height all use this one value, measured with the box's
// font. Text 14 high gives rows of 20.
int CkuvComboPopup::rowHeight() const { return kuvcontrol::textSize(m_box, "Xg").height() + 6; }

int CkuvComboPopup::rowAt(int y) const
{
    const int row = y / rowHeight();
    // Division rounds towards zero, so y = -5 would land in row 0 without the test for y >= 0.
    // With rows of 20, y = 45 gives row 2.
    return y >= 0 && row < m_box->count() ? row : -1;
}

void CkuvComboPopup::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    const CkuvPalette pal = m_box->palette();
    CkuvBaseStyle *style = m_box->style();
    p.setPen(CkuvPen(pal.brush(CkuvPalette::Current, CkuvPalette::Dark).color()));
    p.setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Base));
    p.drawRect(0, 0, width() - 1, height() - 1);
    const int rh = rowHeight();
    for (int i = 0; i < m_box->count(); ++i) {
        // Rows keep one pixel clear on each side so that the highlight does not cover the frame;
        // showPopup() adds the matching 2 to the height.
        const CkuvRect row(1, i * rh + 1, width() - 2, rh);
        const bool chosen = i == m_box->currentIndex();
        if (chosen) {
            p.setPen(CkuvPen(KUV::NoLine));
            p.setBrush(pal.brush(CkuvPalette::Current, CkuvPalette::Highlight));
            p.drawRect(row.left(), row.top(), row.width(), row.height());
        }
        // The text goes on after the highlight and switches its colour role with it, so the chosen
        // row stays readable.
        style->drawItemText(&p, row.adjusted(4, 0, -4, 0), 0x81, pal, true, m_box->itemText(i),
                            chosen ? CkuvPalette::HighlightedText : CkuvPalette::Text);
    }
}

void CkuvComboPopup::mouseReleaseEvent(CkuvMouseEvent *e)
{
    // A release outside the list gives -1: the list closes and the choice stays as it was.
    const int row = rect().contains(e->pos()) ? rowAt(e->y()) : -1;
    // The pointer is copied so that nothing after hidePopup() reads this popup's members. Hiding
    // comes before choose(), so signal handlers find the list already closed.
    CkuvComboBox *box = m_box;
    box->hidePopup();
    if (row >= 0)
        box->d_func()->choose(row, true);
}

void CkuvComboPopup::keyPressEvent(CkuvKeyEvent *e)
{
    CkuvComboBox *box = m_box;
    switch (e->key()) {
    // Escape restores nothing: a row already reached with Up or Down stays current.
    case KUV::KeyEscape: box->hidePopup(); break;
    case KUV::KeyReturn:
    case KUV::KeyEnter:
        box->hidePopup();
        // The row is current already, so choose() skips currentIndexChanged(int) and sends just
        // activated(int).
        if (box->currentIndex() >= 0)
            box->d_func()->choose(box->currentIndex(), true);
        break;
    case KUV::KeyUp:
    case KUV::KeyDown:
        // The clamp stops at both ends: with 3 items and index 2, Down computes 3 and stays at 2.
        // These moves do not count as activated until Return or Enter confirms them.
        box->d_func()->choose(std::max(0, std::min(box->count() - 1, box->currentIndex() + (e->key() == KUV::KeyUp ? -1 : 1))),
                              false);
        update();
        break;
    default: e->ignore(); break;
    }
}

// ---- box ----

void CkuvComboBoxPrivate::choose(int index, bool activated)
{
    KUV_M(CkuvComboBox);
    // A handler of the first signal may delete the box. The guard then turns null and the second
    // signal is skipped.
    CkuvPointer<CkuvComboBox> guard(m);
    if (index != current) {
        // Stored before the signal goes out, so a handler that asks for currentIndex() gets the
        // new one.
        current = index;
        m->update();
        m->transmit<void, int>(index, "currentIndexChanged(int)");
    }
    // Sent even when the index did not change, so picking the current item again is still
    // reported; -1 is not.
    if (activated && !guard.isNull() && index >= 0)
        m->transmit<void, int>(index, "activated(int)");
}

CkuvComboBox::CkuvComboBox(CkuvWidget *parent) : CkuvWidget(new CkuvComboBoxPrivate, parent, 0)
{
    m_className = "CkuvComboBox";
    storeherits("CkuvComboBox");
    setFocusPolicy(KUV::StrongFocus);
    setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Fixed));
}

CkuvComboBox::~CkuvComboBox() = default;

int CkuvComboBox::count() const { return int(d_func()->items.size()); }

void CkuvComboBox::insertItem(int index, const CkuvIcon &icon, const std::string &text, const CkuvVariant &userData)
{
    KUV_D(CkuvComboBox);
    if (index < 0 || index > count())
        index = count();
    // The item must be in place before choose() runs, because handlers may read it. With item 2
    // current, an insertion at 1 moves the index to 3 and currentIndexChanged(int) is sent, though
    // the item is the same.
    d->items.insert(d->items.begin() + index, CkuvComboItem{icon, text, userData});
    updateGeometry();
    // The same item stays current (at its new index); the first item
    // inserted into an empty box becomes current.
    d->choose(d->current >= index ? d->current + 1 : std::max(d->current, 0), false);
    // choose() repaints just when the index changes, so an item added behind the current one needs
    // this call.
    update();
}

void CkuvComboBox::addItem(const std::string &text, const CkuvVariant &userData)
{
    insertItem(count(), CkuvIcon(), text, userData);
}

void CkuvComboBox::addItem(const CkuvIcon &icon, const std::string &text, const CkuvVariant &userData)
{
    insertItem(count(), icon, text, userData);
}

void CkuvComboBox::clear()
{
    KUV_D(CkuvComboBox);
    // The open list paints straight from the items, so it is closed before they go.
    if (isPopupVisible())
        hidePopup();
    // Emptied before choose(-1), so handlers of the index change see count() as 0.
    d->items.clear();
    updateGeometry();
    d->choose(-1, false);
    update();
}

std::string CkuvComboBox::itemText(int index) const
{
    // An index outside the items, -1 included, gives an empty string; currentText() relies on this
    // when nothing is chosen.
    return index >= 0 && index < count() ? d_func()->items[size_t(index)].text : std::string();
}

CkuvIcon CkuvComboBox::itemIcon(int index) const
{
    return index >= 0 && index < count() ? d_func()->items[size_t(index)].icon : CkuvIcon();
}

CkuvVariant CkuvComboBox::itemData(int index, int role) const
{
    if (index < 0 || index >= count())
        return CkuvVariant();
    const CkuvComboItem &item = d_func()->items[size_t(index)];
    // Roles other than the two text roles all answer with the user data.
    return role == TextRole || role == EditRole ? CkuvVariant(item.text) : item.userData;
}

int CkuvComboBox::currentIndex() const { return d_func()->current; }

void CkuvComboBox::setCurrentIndex(int index)
{
    if (index < -1 || index >= count())
        return;
    d_func()->choose(index, false);
}

std::string CkuvComboBox::currentText() const { return itemText(d_func()->current); }

int CkuvComboBox::findData(const CkuvVariant &data, int role, CkuvFlags<KUV::MatchFlag> flags) const
{
    const bool byText = role == TextRole || role == EditRole;
    // Converted once before the loop. For the other roles the flags play no part and the variants
    // are compared with ==.
    const std::string wanted = byText ? data.toStdString() : std::string();
    for (int i = 0; i < count(); ++i) {
        const CkuvComboItem &item = d_func()->items[size_t(i)];
        if (byText ? sameText(item.text, wanted, (flags & KUV::MatchCaseSensitive) != 0) : item.userData == data)
            return i;
    }
    return -1;
}

bool CkuvComboBox::isEditable() const { return d_func()->editable; }

void CkuvComboBox::setEditable(bool on)
{
    d_func()->editable = on;
    update();
}

bool CkuvComboBox::hasFrame() const { return d_func()->frame; }

void CkuvComboBox::setFrame(bool on)
{
    KUV_D(CkuvComboBox);
    if (d->frame == on)
        return;
    d->frame = on;
    // The frame is part of the style option that sizeHint() hands to the style, so the wanted size
    // may change with it.
    updateGeometry();
    update();
}

void CkuvComboBox::showPopup()
{
    KUV_D(CkuvComboBox);
    if (count() == 0)
        return;
    // Built on first use and then reused. The box is its parent and so deletes it.
    if (!d->popup)
        d->popup = new CkuvComboPopup(this);
    const CkuvPoint below = mapToGlobal(CkuvPoint(0, height()));
    // As wide as the box, with one row per item plus the frame: 5 rows of 20 give a height of 102.
    d->popup->setGeometry(below.x(), below.y(), width(), d->popup->rowHeight() * count() + 2);
    d->popup->show();
    d->popup->setFocus();
}

void CkuvComboBox::hidePopup()
{
    KUV_D(CkuvComboBox);
    if (d->popup)
        d->popup->hide();
}

bool CkuvComboBox::isPopupVisible() const { return d_func()->popup && d_func()->popup->isVisible(); }

void CkuvComboBox::initStyleOption(CkuvStyleOptionComboBox *option) const
{
    if (!option)
        return;
    const CkuvComboBoxPrivate *d = d_func();
    option->init(this);
    option->editable = d->editable;
    option->frame = d->frame;
    option->currentText = currentText();
    // Also covers the state without a choice, where current is -1 and the option keeps its default
    // icon.
    if (d->current >= 0 && d->current < count()) {
        option->currentIcon = d->items[size_t(d->current)].icon;
        const int side = style()->pixelMetric(CkuvBaseStyle::MetricSmallIconSize, option, this);
        option->iconSize = CkuvSize(side, side);
    }
    option->subControls = -1;
    option->activeSubControls = 0;
    option->font.setColor(option->palette.brush(CkuvPalette::Current, CkuvPalette::Text).color());
    if (isPopupVisible()) {
        option->state |= CkuvStyleOption::StateOn;
        option->activeSubControls = CkuvBaseStyle::SubComboBoxArrow;
    }
}

CkuvSize CkuvComboBox::sizeHint() const
{
    CkuvStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Starts from four letters so that an empty box keeps a usable width. All items are measured,
    // not just the current one, so the box need not resize when the choice changes.
    int w = kuvcontrol::textSize(this, "XXXX").width();
    int h = kuvcontrol::textSize(this, "Xg").height();
    for (const CkuvComboItem &item : d_func()->items) {
        const CkuvSize s = kuvcontrol::textSize(this, item.text);
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    const CkuvSize s =
        style()->sizeFromContents(CkuvBaseStyle::ContentsComboBox, &opt, CkuvSize(w + 4, h + 4), this);
    const CkuvSize strut = CkuvApplication::globalStrut();
    return CkuvSize(std::max(s.width(), strut.width()), std::max(s.height(), strut.height()));
}

CkuvSize CkuvComboBox::minimumSizeHint() const { return sizeHint(); }

void CkuvComboBox::paintEvent(CkuvPaintEvent *)
{
    CkuvStyleOptionComboBox opt;
    initStyleOption(&opt);
    CkuvPainter p(this);
    CkuvBaseStyle *style = this->style();
    style->drawComplexControl(CkuvBaseStyle::ComplexComboBox, &opt, &p, this);
    style->drawControl(CkuvBaseStyle::ControlComboBoxLabel, &opt, &p, this);
}

void CkuvComboBox::mousePressEvent(CkuvMouseEvent *e)
{
    if (e->button() != 1) {
        e->ignore();
        return;
    }
    if (isPopupVisible())
        hidePopup();
    else
        showPopup();
}

void CkuvComboBox::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvComboBox);
    switch (e->key()) {
    case KUV::KeyUp:
        // Unlike in the open list, each step here counts as activated. The ends do not wrap, and
        // Down from -1 picks item 0.
        if (d->current > 0)
            d->choose(d->current - 1, true);
        break;
    case KUV::KeyDown:
        if (d->current + 1 < count())
            d->choose(d->current + 1, true);
        break;
    case KUV::KeySpace: showPopup(); break;
    default: e->ignore(); break;
    }
}

bool CkuvComboBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    const std::string n = name;
    // The item editors read and write their value through these two.
    if (n == "currentItem")
        return kuvAnswerProperty<int>(call, argv, "int",
                                      std::function<int()>([this] { return currentIndex(); }),
                                      std::function<void(const int &)>([this](int i) { setCurrentIndex(i); }));
    if (n == "contents")
        return kuvAnswerProperty<std::string>(
   call, argv, "std::string", std::function<std::string()>([this] { return currentText(); }),
   std::function<void(const std::string &)>([this](const std::string &t) {
       // The lookup is case-sensitive: writing "red" to a box that holds just "Red" appends a new
       // item and makes it current.
       int i = findData(CkuvVariant(t), TextRole);
                if (i < 0) {
                    insertItem(count(), CkuvIcon(), t);
                    i = count() - 1;
                }
                setCurrentIndex(i);
            }));
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
