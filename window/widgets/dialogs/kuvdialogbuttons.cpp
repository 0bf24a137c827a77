// The dialog buttons: masks, texts, lazily made buttons and their places.
// The style places each kind when it knows the sub-element; otherwise the
// buttons stand at their size hints at the end of the row (or column), in
// the fixed order of the kinds, with the custom widget at the start.

#include "window/widgets/dialogs/kuvdialogbuttons.h"

#include "kernel/kuvconnection.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/dialogs/kuvdialog.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

namespace {

typedef CkuvDialogButtons DB;

// Used by both layoutButtons() and sizeHint(); the two have to agree for the buttons to fit in the
// hinted size.
const int Spacing = 6;

// Ties a button to the style sub-element that may place it and to the signal its click sends. The
// entry for the custom widget has no signal.
struct Kind {
    DB::Button button;
    int element;
    const char *signal;
};

// In the order of laying out; None stands for the custom widget.
const Kind Kinds[] = {
    {DB::Accept, 17, "acceptClicked()"}, {DB::Reject, 18, "rejectClicked()"}, {DB::Apply, 19, "applyClicked()"},
    {DB::Help, 20, "helpClicked()"},     {DB::None, 25, nullptr},             {DB::All, 21, "allClicked()"},
    {DB::Retry, 24, "retryClicked()"},   {DB::Ignore, 23, "ignoreClicked()"}, {DB::Abort, 22, "abortClicked()"},
};

} // namespace

CkuvDialogButtons::CkuvDialogButtons(CkuvWidget *parent, unsigned buttons, KUV::Orientation orientation)
    : CkuvWidget(parent, 0)
{
    init(buttons, orientation);
}

CkuvDialogButtons::CkuvDialogButtons(CkuvDialog *parent, bool connect, unsigned buttons,
                                     KUV::Orientation orientation)
    : CkuvWidget(parent, 0)
{
    init(buttons, orientation);
    // The connections are made only on request and with a parent at hand, so acceptClicked() and
    // rejectClicked() end the dialog without further code.
    if (connect && parent) {
        CkuvConnection::connection(this, "acceptClicked()", parent, [parent] { parent->accept(); },
                                   IID_GEN(parent, "CkuvWidget::accept()"));
        CkuvConnection::connection(this, "rejectClicked()", parent, [parent] { parent->reject(); },
                                   IID_GEN(parent, "CkuvWidget::reject()"));
    }
}

void CkuvDialogButtons::init(unsigned buttons, KUV::Orientation orientation)
{
    m_className = "CkuvDialogButtons";
    storeherits("CkuvDialogButtons");
    // The mask All alone is refused with a message and the widget starts without buttons; together
    // with other kinds it is accepted.
    if (buttons == All) {
        std::printf("CkuvDialogButtons: cannot specify All by itself!\n");
        std::fflush(stdout);
        buttons = None;
    }
    m_orientation = orientation;
    CkuvStyleOption opt;
    opt.init(this);
    const int hint = style()->styleHint(CkuvBaseStyle::HintDialogButtonsDefaultButton, &opt, this, nullptr);
    // A hint of zero means that the style names no default button, and Accept is taken.
    m_default = hint ? Button(hint) : Accept;
    // Both masks start equal: what is visible at first is also enabled.
    m_visible = m_enabled = buttons;
}

CkuvDialogButtons::~CkuvDialogButtons() {}

// b may join several kinds. The mask is the lasting record; buttons that already exist are
// switched at once, and missing ones are made by layoutButtons() when the widget is visible.
void CkuvDialogButtons::setButtonVisible(Button b, bool on)
{
    if (on)
        m_visible |= b;
    else
        m_visible &= ~b;
    for (auto &entry : m_buttons)
        if (entry.first & b)
            entry.second->setVisible(on);
    layoutButtons();
}

void CkuvDialogButtons::setButtonEnabled(Button b, bool on)
{
    // The mask also remembers the state for buttons not made yet; layoutButtons() applies it to
    // them later.
    if (on)
        m_enabled |= b;
    else
        m_enabled &= ~b;
    for (auto &entry : m_buttons)
        if (entry.first & b)
            entry.second->setEnabled(on);
}

void CkuvDialogButtons::setDefaultButton(Button b)
{
    // Refused if b has a bit that is not visible: with Accept and Reject shown, asking for Help
    // leaves the default as it was.
    if (b & ~m_visible) {
        std::printf("CkvDialogButtons: Button '%d' is not visible (so cannot be default)\n", int(b));
        std::fflush(stdout);
        return;
    }
    m_default = b;
}

void CkuvDialogButtons::setButtonText(Button b, const std::string &text)
{
    m_texts[b] = text;
    layoutButtons();
}

// Gives only a text set through setButtonText(). Empty means that there is none, and
// createButton() then falls back on defaultText().
std::string CkuvDialogButtons::buttonText(Button b) const
{
    auto it = m_texts.find(b);
    return it == m_texts.end() ? std::string() : it->second;
}

void CkuvDialogButtons::setOrientation(KUV::Orientation o)
{
    if (o == m_orientation)
        return;
    m_orientation = o;
    // The cast relies on addWidget() having given the container a box layout. Turning its
    // direction keeps the widgets already in it.
    if (m_custom && m_custom->layout())
        static_cast<CkuvBoxLayout *>(m_custom->layout())
            ->setDirection(o == KUV::Horizontal ? CkuvBoxLayout::LeftToRight : CkuvBoxLayout::TopToBottom);
    layoutButtons();
}

// The custom widgets share one container, made with the first of them, so layoutButtons() has a
// single widget to place however many are added.
void CkuvDialogButtons::addWidget(CkuvWidget *w)
{
    if (!w)
        return;
    const bool first = !m_custom;
    if (first) {
        m_custom = new CkuvWidget(this);
        if (m_orientation == KUV::Horizontal)
            new CkuvHBoxLayout(m_custom);
        else
            new CkuvVBoxLayout(m_custom);
    }
    // A widget from elsewhere is moved into the container and shown there; one that is already its
    // child keeps its state.
    if (w->parentWidget() != m_custom) {
        w->setParent(m_custom);
        w->move(0, 0);
        w->show();
    }
    static_cast<CkuvBoxLayout *>(m_custom->layout())->addWidget(w);
    if (first)
        layoutButtons();
}

std::string CkuvDialogButtons::defaultText(Button b) const
{
    switch (b) {
    case Accept: return m_question ? "Yes" : "OK";
    case Reject: return m_question ? "No" : "Cancel";
    case Help: return "Help";
    case Apply: return "Apply";
    case Abort: return "Abort";
    case Retry: return "Retry";
    case Ignore: return "Ignore";
    // The text follows the default button: its own text "Save" gives "Save to All". Without one,
    // Accept gives "Yes to All" or "OK to All", and another default gives "No to All" or "Cancel
    // All".
    case All: {
        const std::string own = buttonText(m_default);
        if (!own.empty())
            return own + " to All";
        if (m_default == Accept)
            return m_question ? "Yes to All" : "OK to All";
        return m_question ? "No to All" : "Cancel All";
    }
    default: return std::string();
    }
}

// Makes the button but does not enter it in m_buttons; the caller has to do so, or the next lookup
// would make another one.
CkuvWidget *CkuvDialogButtons::createButton(Button b)
{
    CkuvPushButton *pb = new CkuvPushButton(this);
    pb->setName("kuvdialog_button");
    CkuvConnection::connection(pb, "clicked()", this, [this, b] { handleClicked(b); },
                               IID_GEN(this, "CkuvDialogButtons::handleClicked()"));
    const std::string own = buttonText(b);
    pb->setText(own.empty() ? defaultText(b) : own);
    return pb;
}

CkuvWidget *CkuvDialogButtons::button(Button b) const
{
    auto it = m_buttons.find(b);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CkuvDialogButtons::handleClicked(Button b)
{
    // Sends two signals for a click, the general one with the kind and then the one named in the
    // table. The entry of the custom widget is passed over because it has no signal.
    for (const Kind &k : Kinds)
        if (k.button == b && k.signal) {
            transmit<void, Button>(b, "clicked(Button)");
            transmit<void>(k.signal);
            return;
        }
}

// Walks the kinds in table order, makes missing buttons and lets the style place each. What the
// style leaves open is placed afterwards: the custom widget at the start, the buttons from the end
// backwards.
void CkuvDialogButtons::layoutButtons()
{
    // Nothing is made or placed while the widget is hidden; showEvent() makes up for it.
    if (!isVisible())
        return;
    CkuvStyleOption opt;
    opt.init(this);
    const bool row = m_orientation == KUV::Horizontal;
    // Buttons the style does not place go at the end, last kind outermost.
    std::vector<CkuvWidget *> unplaced;
    CkuvWidget *custom = nullptr;
    for (const Kind &k : Kinds) {
        CkuvWidget *w;
        if (!k.button) {
            w = m_custom;
            if (!w)
                continue;
        } else {
            w = button(k.button);
            if (!(m_visible & k.button)) {
                if (w)
                    w->hide();
                continue;
            }
            if (!w) {
                w = createButton(k.button);
                m_buttons[k.button] = w;
            }
            if (k.button == m_default)
                w->setFocus(KUV::OtherFocusReason);
            w->setEnabled(m_enabled & k.button);
        }
        w->show();
        const CkuvRect r = style()->subElementRect(CkuvBaseStyle::SubElement(k.element), &opt, this);
        // An invalid rectangle means that the style does not place this element, so it is kept for
        // the fallback below.
        if (r.isValid())
            w->setGeometry(r);
        else if (k.button)
            unplaced.push_back(w);
        else
            custom = w;
    }
    if (custom) {
        // A widget without a usable hint may report negative sizes; these are raised to zero.
        const CkuvSize s = custom->sizeHint().expandedTo(CkuvSize(0, 0));
        custom->setGeometry(row ? CkuvRect(0, 0, s.width(), height()) : CkuvRect(0, 0, width(), s.height()));
    }
    // Runs backwards from the far edge. In a row 300 wide with Accept 80 and Reject 70 wide,
    // Reject starts at 300 - 70 = 230, and Accept at 230 - 6 - 80 = 144. Across the row each
    // button is centred.
    int end = row ? width() : height();
    for (auto it = unplaced.rbegin(); it != unplaced.rend(); ++it) {
        const CkuvSize s = (*it)->sizeHint().expandedTo((*it)->minimumSizeHint());
        if (row) {
            end -= s.width();
            (*it)->setGeometry(end, (height() - s.height()) / 2, s.width(), s.height());
        } else {
            end -= s.height();
            (*it)->setGeometry((width() - s.width()) / 2, end, s.width(), s.height());
        }
        end -= Spacing;
    }
}

// The hint comes from a real button, so a missing one is made here, although the method is const,
// and is kept for later use. It stays hidden until layoutButtons() shows it.
CkuvSize CkuvDialogButtons::sizeHint(Button b) const
{
    CkuvWidget *w = button(b);
    if (!w) {
        w = const_cast<CkuvDialogButtons *>(this)->createButton(b);
        w->hide();
        m_buttons[b] = w;
    }
    return w->sizeHint();
}

CkuvSize CkuvDialogButtons::sizeHint() const
{
    // The buttons side by side (or stacked) with the custom widget.
    int along = 0, across = 0;
    const bool row = m_orientation == KUV::Horizontal;
    // The gap is added only between items: widths of 80 and 70 give 80 + 6 + 70 = 156. Across, the
    // largest item decides.
    auto add = [&](const CkuvSize &s) {
        along += (along ? Spacing : 0) + (row ? s.width() : s.height());
        across = std::max(across, row ? s.height() : s.width());
    };
    if (m_custom)
        add(m_custom->sizeHint().expandedTo(CkuvSize(0, 0)));
    for (const Kind &k : Kinds)
        if (k.button && (m_visible & k.button))
            add(sizeHint(k.button));
    CkuvStyleOption opt;
    opt.init(this);
    // The style may add to the bare size of the contents, and the result is never smaller than the
    // application's global strut.
    const CkuvSize s = style()->sizeFromContents(CkuvBaseStyle::ContentsDialogButtons, &opt,
                                                 row ? CkuvSize(along, across) : CkuvSize(across, along), this);
    return s.expandedTo(CkuvApplication::globalStrut());
}

// The minimum equals the preferred size, so that a layout keeps room for the whole row or column.
CkuvSize CkuvDialogButtons::minimumSizeHint() const { return sizeHint(); }

void CkuvDialogButtons::showEvent(CkuvShowEvent *e)
{
    CkuvWidget::showEvent(e);
    // Changes made while the widget was hidden only reached the masks and texts, so the buttons
    // are made and placed now.
    layoutButtons();
}

void CkuvDialogButtons::resizeEvent(CkuvResizeEvent *) { layoutButtons(); }

void CkuvDialogButtons::changeEvent(CkuvEvent *e)
{
    // Places and size hints both come from the style, so a new one calls for a new layout.
    if (e->type() == CkuvEvent::StyleChange)
        layoutButtons();
    CkuvWidget::changeEvent(e);
}

} // namespace Zarvik
