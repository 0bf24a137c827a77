// The dialog button box: role lists, standard buttons with translated
// texts, the button order of the style's layout policy, and the signals of
// a click.

#include "window/widgets/dialogs/kuvdialogbuttonbox.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvpointer.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/containers/kuvcontainerhelp_p.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace Zarvik {

namespace {

typedef CkuvDialogButtonBox Box;

// The role does double duty: it picks the list, and so the place, that a button gets, and the
// signal that its click sends.
struct StandardInfo {
    int which;
    const char *text;
    Box::ButtonRole role;
};

// The order of these rows has no effect on the dialog: rows are looked up by flag, creation
// follows the flag bits and placing follows Orders.
const StandardInfo Standards[] = {
    {Box::Ok, "OK", Box::AcceptRole},
    {Box::Save, "Save", Box::AcceptRole},
    {Box::SaveAll, "Save All", Box::AcceptRole},
    {Box::Open, "Open", Box::AcceptRole},
    {Box::Yes, "Yes", Box::YesRole},
    {Box::YesToAll, "Yes to All", Box::YesRole},
    {Box::No, "No", Box::NoRole},
    {Box::NoToAll, "No to All", Box::NoRole},
    {Box::Abort, "Abort", Box::RejectRole},
    {Box::Retry, "Retry", Box::AcceptRole},
    {Box::Ignore, "Ignore", Box::AcceptRole},
    {Box::Close, "Close", Box::RejectRole},
    {Box::Cancel, "Cancel", Box::RejectRole},
    {Box::Discard, "Discard", Box::DestructiveRole},
    {Box::Help, "Help", Box::HelpRole},
    {Box::Apply, "Apply", Box::ApplyRole},
    {Box::Reset, "Reset", Box::ResetRole},
    {Box::RestoreDefaults, "Restore Defaults", Box::ResetRole},
};

// Only an exact single flag matches. A combination such as Ok | Cancel (0x400400) or NoButton
// gives nullptr, which createButton() passes on to its caller.
const StandardInfo *standardInfo(int which)
{
    for (const StandardInfo &s : Standards)
        if (s.which == which)
            return &s;
    return nullptr;
}

// The untranslated text of a standard button under a layout policy.
const char *standardText(const StandardInfo &s, int policy)
{
    // Discard is the one button whose wording depends on the policy: 1 and 3 have their own
    // phrases and other values give the plain word.
    if (s.which == Box::Discard)
        return policy == 1 ? "Don't Save" : policy == 3 ? "Close without Saving" : "Discard";
    return s.text;
}

// Button orders: a role, Alternate (the accept buttons after the first),
// Stretch, the Reversed bit, and End.
const unsigned Alt = 0x10000000u, Str = 0x20000000u, End = 0x40000000u, Rev = 0x80000000u;
// Short names for the table below. The values equal those of ButtonRole, because layoutButtons()
// uses them directly as an index into roles[]; renumbering one enum means renumbering the other.
enum : unsigned { Ac = 0, Rj = 1, De = 2, Act = 3, He = 4, Ye = 5, No = 6, Re = 7, Ap = 8 };

// Indexed by orientation (0 horizontal, 1 vertical), then by policy. The unfilled tail of a row is
// zero, which is also the value of Ac, so the End mark has to stand in each row. With OK, Cancel
// and Help, the first row gives a stretch, OK, Cancel, Help.
const unsigned Orders[2][5][14] = {
    {
        {Re, Str, Ye, Ac, Alt, De, No, Act, Rj, Ap, He, End},
        {He, Re, Ap, Act, Str, De | Rev, Alt | Rev, Rj | Rev, Ac, No | Rev, Ye | Rev, End},
        {He, Re, Str, Ye, No, Act, Ac, Alt, Ap, De, Rj, End},
        {He, Re, Str, Act, Ap | Rev, De | Rev, Alt | Rev, Rj | Rev, Ac, No | Rev, Ye | Rev, End},
        {Re, Ap, Act, Str, He, End},
    },
    {
        {Act, Ye, Ac, Alt, De, No, Rj, Ap, Re, He, Str, End},
        {Ye, No, Ac, Rj, Alt, De, Str, Act, Ap, Re, He, End},
        {Ac, Alt, Ap, Act, Ye, No, Str, Re, De, Rj, He, End},
        {Ye, No, Ac, Rj, Alt, De, Ap, Act, Str, Re, He, End},
        {Act, Ap, Re, Str, He, End},
    },
};

// The slot names a button's connections to the box go by.
const char *const ClickedSlot = "CkuvDialogButtonBoxPrivate::_s_handleButtonClicked()";
// addButton() and disconnect() both build the connection id from these strings, so a disconnection
// finds its connection only while the two use the same constant.
const char *const DestroyedSlot = "CkuvDialogButtonBoxPrivate::_s_handleButtonDestroyed()";

} // namespace

// Holds what the box knows about its buttons. A button stands in one role list and in links; a
// standard one is also in standards. Code that adds or drops a button has to keep the three in
// step.
class CkuvDialogButtonBoxPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDialogButtonBox)
    ~CkuvDialogButtonBoxPrivate() override {}

    void initLayout();
    void layoutButtons();
    void addButton(CkuvAbstractButton *button, Box::ButtonRole role, bool relayout);
    CkuvPushButton *createButton(int which, bool relayout);
    void createStandardButtons(int buttons);
    void handleClicked(CkuvAbstractButton *button);
    void disconnect(CkuvAbstractButton *button);
    int policy() const;

    // Indexed by ButtonRole. Inside a list the order of adding is kept, and it matters: the first
    // accept button takes the Ac place and is the candidate for default button.
    CkuvList<CkuvAbstractButton *> roles[Box::NRoles];
    // Standard buttons by the address of their button part: a button in
    // destruction is only compared, never converted.
    std::map<const void *, std::pair<CkuvPushButton *, int>> standards;
    // The buttons whose clicks and destruction reach the box.
    std::set<CkuvAbstractButton *> links;
    KUV::Orientation orientation = KUV::Horizontal;
    // The style's answer as of the last initLayout(). Both the order and the standard texts are
    // taken from this copy, so a new style counts only after initLayout() has run again.
    int layoutPolicy = 0;
    CkuvBoxLayout *buttonLayout = nullptr;
    // True only while a button's destroyed signal is handled. It tells removeButton() to drop the
    // pointer from the lists and leave the button itself alone.
    bool internalRemove = false;
    // When set, one stretch goes at each end and the stretches of the table are skipped.
    bool center = false;
};

int CkuvDialogButtonBoxPrivate::policy() const
{
    return mm_func()->style()->styleHint(CkuvBaseStyle::HintDialogButtonLayout, nullptr, mm_func(), nullptr);
}

// Refreshes the cached policy and makes sure that a layout of the right direction exists. It
// places no buttons, so its callers run layoutButtons() right after it.
void CkuvDialogButtonBoxPrivate::initLayout()
{
    KUV_M(CkuvDialogButtonBox);
    layoutPolicy = policy();
    if (buttonLayout) {
        // Tests for the opposite class, so a layout is thrown away only when it runs in the wrong
        // direction; a change of centring or style keeps the present one.
        const bool fits = orientation == KUV::Horizontal ? !buttonLayout->inherits("CkuvVBoxLayout")
                                                         : !buttonLayout->inherits("CkuvHBoxLayout");
        if (!fits) {
            delete buttonLayout;
            buttonLayout = nullptr;
        }
    }
    if (!buttonLayout) {
        if (orientation == KUV::Horizontal)
            buttonLayout = new CkuvHBoxLayout(m);
        else
            buttonLayout = new CkuvVBoxLayout(m);
    }
    buttonLayout->setMargin(0);
    // A size policy chosen by the user of the box is left alone. The attribute is cleared after
    // setting the default, so that the default does not pass for such a choice and can be replaced
    // when the orientation changes.
    if (!m->testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        m->setSizePolicy(CkuvSizePolicy::fromWord(orientation == KUV::Horizontal ? 7 : 112));
        m->setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    // The focus that the box accepts is passed on to its first button through the focus proxy set
    // in layoutButtons().
    m->setFocusPolicy(KUV::TabFocus);
}

// Rebuilds the arrangement from nothing: empties the layout, walks one row of Orders while adding
// the buttons of each role, then chains the focus in the resulting order. Only the layout items
// are deleted; the buttons live on in the role lists and are added again.
void CkuvDialogButtonBoxPrivate::layoutButtons()
{
    KUV_M(CkuvDialogButtonBox);
    if (!buttonLayout)
        return;
    // Counts down so that taking an item out does not shift the ones still to be taken.
    for (int i = buttonLayout->count() - 1; i >= 0; --i)
        delete buttonLayout->takeAt(i);
    int p = layoutPolicy;
    // Policy 1 switches to the last row when the box has no accepting, rejecting, destructive, yes
    // or no button. With just Apply and Help in a horizontal box this gives Apply, a stretch,
    // Help. Only the local p changes, so the texts still follow policy 1.
    if (p == 1 && roles[Box::AcceptRole].isEmpty() && roles[Box::RejectRole].isEmpty() &&
        roles[Box::DestructiveRole].isEmpty() && roles[Box::YesRole].isEmpty() && roles[Box::NoRole].isEmpty())
        p = 4;
    // The value comes from the style and is about to index a table with five rows, so anything
    // else falls back to row 0.
    if (p < 0 || p > 4)
        p = 0;
    if (center)
        buttonLayout->addStretch(0);
    // Adding also shows the button, so a button that was hidden by hand comes back with the next
    // layout.
    auto add = [this](CkuvAbstractButton *b) {
        buttonLayout->addWidget(b);
        b->show();
    };
    const unsigned *order = Orders[orientation == KUV::Vertical ? 1 : 0][p];
    for (int k = 0; k < 14 && order[k] != End; ++k) {
        const unsigned code = order[k];
        // Str is compared whole, before the Rev bit is split off, and it has no buttons to add.
        if (code == Str) {
            if (!center)
                buttonLayout->addStretch(0);
            continue;
        }
        // De | Rev is 0x80000002: reversed becomes true and c becomes 2, the index of
        // DestructiveRole.
        const bool reversed = code & Rev;
        const unsigned c = code & ~Rev;
        const CkuvList<CkuvAbstractButton *> *list;
        int from;
        // Alt starts at index 1 because Ac places the first accept button. With OK, Save and Open
        // in the list, Ac adds OK and Alt adds Save, Open, or Open, Save when reversed.
        if (c == Alt) {
            list = &roles[Box::AcceptRole];
            from = 1;
        } else if (c == Ac) {
            if (!roles[Box::AcceptRole].isEmpty())
                add(roles[Box::AcceptRole].at(0));
            continue;
        } else {
            list = &roles[c];
            from = 0;
        }
        // Policy 1 sets destructive buttons apart with a gap of 16 on both sides. The leading gap
        // is left out while the layout holds at most one item, for instance just the stretch
        // before them.
        const bool destructive = c == De && !list->isEmpty() && p == 1;
        if (destructive && buttonLayout->count() > 1)
            buttonLayout->addSpacing(16);
        if (reversed)
            for (int i = list->size() - 1; i >= from; --i)
                add(list->at(i));
        else
            for (int i = from; i < list->size(); ++i)
                add(list->at(i));
        if (destructive)
            buttonLayout->addSpacing(16);
    }
    // Cleared first, so that the box does not keep pointing to a button that has left it and ends
    // without a proxy when no button is laid out.
    m->setFocusProxy(nullptr);
    CkuvWidget *previous = nullptr;
    for (int i = 0; i < buttonLayout->count(); ++i) {
        CkuvWidget *w = buttonLayout->itemAt(i)->widget();
        // Stretches and spacings are layout items too, but they have no widget to focus.
        if (!w)
            continue;
        // The first button in the layout receives the focus of the box, and each later one is
        // chained to its predecessor, so Tab follows the visible order and not the order of
        // adding.
        if (!previous)
            m->setFocusProxy(w);
        else
            CkuvWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (center)
        buttonLayout->addStretch(0);
}

// Expects a valid role and a button that is already a child of the box and in none of its lists;
// the public overloads and createButton() see to that. Passing false for relayout lets a caller
// add several buttons and lay out once.
void CkuvDialogButtonBoxPrivate::addButton(CkuvAbstractButton *button, Box::ButtonRole role, bool relayout)
{
    KUV_M(CkuvDialogButtonBox);
    CkuvConnection::connection(button, "clicked(bool)", m, [this, button](bool) { handleClicked(button); },
                               IID_GEN(m, ClickedSlot));
    CkuvConnection::connection(
        button, "destroyed(CkuvObject*)", m,
        [this, button](CkuvObject *) {
            // The button is already being destroyed here, so its address may be compared but the
            // object must not be disconnected or given a new parent.
            internalRemove = true;
            mm_func()->removeButton(button);
            internalRemove = false;
        },
        IID_GEN(m, DestroyedSlot));
    links.insert(button);
    roles[role].append(button);
    if (relayout)
        layoutButtons();
}

// Undoes both connections made by addButton(). A button that is not in links is skipped, so
// calling this twice or for a foreign button does nothing.
void CkuvDialogButtonBoxPrivate::disconnect(CkuvAbstractButton *button)
{
    auto it = links.find(button);
    if (it == links.end())
        return;
    KUV_M(CkuvDialogButtonBox);
    CkuvConnection::disconnection<void, bool>(button, "clicked(bool)", m, IID_GEN(m, ClickedSlot));
    CkuvConnection::disconnection<void, CkuvObject *>(button, "destroyed(CkuvObject*)", m, IID_GEN(m, DestroyedSlot));
    links.erase(it);
}

// Makes a standard button as a child of the box and enters it under its flag. There is no check
// for an existing one, so asking twice for the same flag makes two buttons.
CkuvPushButton *CkuvDialogButtonBoxPrivate::createButton(int which, bool relayout)
{
    const StandardInfo *s = standardInfo(which);
    if (!s)
        return nullptr;
    const char *text = standardText(*s, layoutPolicy);
    CkuvPushButton *b = new CkuvPushButton(tr(text), mm_func());
    // The name is built from the untranslated text, for example "kuv_Cancel", so it does not
    // change with the language.
    b->setName(std::string("kuv_") + text);
    // The key goes through CkuvAbstractButton because removeButton() and standardButton() look up
    // by that pointer type; the address of the derived object need not be the same.
    standards[static_cast<const void *>(static_cast<CkuvAbstractButton *>(b))] = std::make_pair(b, which);
    addButton(b, s->role, relayout);
    return b;
}

void CkuvDialogButtonBoxPrivate::createStandardButtons(int buttons)
{
    // Visits each flag from Ok to RestoreDefaults; other bits are ignored. 0x400400 makes OK and
    // then Cancel. Buttons that share a role are therefore listed in flag order.
    for (unsigned bit = 0x400; bit <= 0x8000000; bit <<= 1)
        if (buttons & int(bit))
            createButton(int(bit), false);
    layoutButtons();
}

void CkuvDialogButtonBoxPrivate::handleClicked(CkuvAbstractButton *button)
{
    KUV_M(CkuvDialogButtonBox);
    // A receiver of the first signal may delete the box, for instance along with its dialog. After
    // that no member may be touched.
    CkuvPointer<CkuvObject> guard(m);
    m->transmit<void, CkuvAbstractButton *>(button, "clicked(CkuvAbstractButton*)");
    if (guard.isNull())
        return;
    // The role is looked up after the first signal. If a receiver has removed the button
    // meanwhile, the answer is InvalidRole and no second signal goes out.
    switch (m->buttonRole(button)) {
    case Box::AcceptRole:
    case Box::YesRole: m->transmit<void>("accepted()"); break;
    case Box::RejectRole:
    case Box::NoRole: m->transmit<void>("rejected()"); break;
    case Box::HelpRole: m->transmit<void>("helpRequested()"); break;
    // Destructive, action, reset and apply buttons have no signal of their own; their clicks are
    // told apart by the button passed in the first signal.
    default: break;
    }
}

CkuvDialogButtonBox::CkuvDialogButtonBox(CkuvWidget *parent) : CkuvWidget(new CkuvDialogButtonBoxPrivate, parent, 0)
{
    init(KUV::Horizontal);
}

CkuvDialogButtonBox::CkuvDialogButtonBox(KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvWidget(new CkuvDialogButtonBoxPrivate, parent, 0)
{
    init(orientation);
}

CkuvDialogButtonBox::CkuvDialogButtonBox(StandardButtons buttons, CkuvWidget *parent)
    : CkuvWidget(new CkuvDialogButtonBoxPrivate, parent, 0)
{
    init(KUV::Horizontal);
    // Has to follow init(), which sets the policy that the texts depend on and the layout that the
    // buttons go into.
    d_func()->createStandardButtons(buttons);
}

CkuvDialogButtonBox::CkuvDialogButtonBox(StandardButtons buttons, KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvWidget(new CkuvDialogButtonBoxPrivate, parent, 0)
{
    init(orientation);
    d_func()->createStandardButtons(buttons);
}

void CkuvDialogButtonBox::init(KUV::Orientation orientation)
{
    KUV_D(CkuvDialogButtonBox);
    m_className = "CkuvDialogButtonBox";
    storeherits("CkuvDialogButtonBox");
    // Stored before initLayout(), which reads it to choose the kind of layout.
    d->orientation = orientation;
    d->initLayout();
    d->layoutButtons();
}

CkuvDialogButtonBox::~CkuvDialogButtonBox()
{
    // The buttons go with the children; their destruction must not reach
    // the box any more.
    KUV_D(CkuvDialogButtonBox);
    // disconnect() erases the entry it is given, so the set shrinks with each turn until the loop
    // ends.
    while (!d->links.empty())
        d->disconnect(*d->links.begin());
}

void CkuvDialogButtonBox::addButton(CkuvAbstractButton *button, ButtonRole role)
{
    if (role < 0 || role >= NRoles) {
        std::printf("CkuvDialogButtonBox::addButton: Invalid ButtonRole, button not added\n");
        std::fflush(stdout);
        return;
    }
    if (!button)
        return;
    // A button that is already in the box is taken out first, so it changes its role instead of
    // being listed twice. It also stops counting as a standard button.
    removeButton(button);
    button->setParent(this);
    d_func()->addButton(button, role, true);
}

CkuvPushButton *CkuvDialogButtonBox::addButton(const std::string &text, ButtonRole role)
{
    if (role < 0 || role >= NRoles) {
        std::printf("CkuvDialogButtonBox::addButton: Invalid ButtonRole, button not added\n");
        std::fflush(stdout);
        return nullptr;
    }
    CkuvPushButton *b = new CkuvPushButton(text, this);
    d_func()->addButton(b, role, true);
    return b;
}

CkuvPushButton *CkuvDialogButtonBox::addButton(StandardButton which) { return d_func()->createButton(which, true); }

// Takes the button out of the bookkeeping and hands it back without a parent, so from then on the
// caller has to delete it. During the destruction of a button it stops after the bookkeeping.
void CkuvDialogButtonBox::removeButton(CkuvAbstractButton *button)
{
    KUV_D(CkuvDialogButtonBox);
    if (!button)
        return;
    d->standards.erase(static_cast<const void *>(button));
    for (int r = 0; r < NRoles; ++r)
        d->roles[r].removeOne(button);
    if (d->internalRemove) {
        d->links.erase(button);
        return;
    }
    d->disconnect(button);
    if (button->parentWidget() == this)
        button->setParent(nullptr);
}

// Deletes the buttons in the lists, whoever made them. Each is disconnected before its deletion,
// so the destroyed signal does not reach removeButton() while the lists are being emptied.
void CkuvDialogButtonBox::clear()
{
    KUV_D(CkuvDialogButtonBox);
    d->standards.clear();
    for (int r = 0; r < NRoles; ++r) {
        while (!d->roles[r].isEmpty()) {
            CkuvAbstractButton *b = d->roles[r].takeAt(0);
            d->disconnect(b);
            delete b;
        }
    }
}

// Grouped by role number and then in order of adding, which is not the order on screen.
CkuvList<CkuvAbstractButton *> CkuvDialogButtonBox::buttons() const
{
    CkuvList<CkuvAbstractButton *> all;
    for (int r = 0; r < NRoles; ++r)
        all.append(d_func()->roles[r]);
    return all;
}

CkuvDialogButtonBox::ButtonRole CkuvDialogButtonBox::buttonRole(CkuvAbstractButton *button) const
{
    for (int r = 0; r < NRoles; ++r)
        if (d_func()->roles[r].contains(button))
            return ButtonRole(r);
    return InvalidRole;
}

void CkuvDialogButtonBox::setStandardButtons(StandardButtons buttons)
{
    KUV_D(CkuvDialogButtonBox);
    // Works on a copy: each deletion comes back through the destroyed signal to removeButton(),
    // which erases from d->standards and would invalidate an iterator into it. Buttons added with
    // a role of their own stay.
    const std::map<const void *, std::pair<CkuvPushButton *, int>> old = d->standards;
    for (const auto &entry : old)
        delete entry.second.first;
    d->createStandardButtons(buttons);
}

CkuvDialogButtonBox::StandardButtons CkuvDialogButtonBox::standardButtons() const
{
    // Joins the flags of the present standard buttons; OK and Cancel give 0x400 | 0x400000 =
    // 0x400400.
    int all = 0;
    for (const auto &entry : d_func()->standards)
        all |= entry.second.second;
    return StandardButtons(CkuvFlag(all));
}

CkuvDialogButtonBox::StandardButton CkuvDialogButtonBox::standardButton(CkuvAbstractButton *button) const
{
    const auto &s = d_func()->standards;
    auto it = s.find(static_cast<const void *>(button));
    return it == s.end() ? NoButton : StandardButton(it->second.second);
}

CkuvPushButton *CkuvDialogButtonBox::button(StandardButton which) const
{
    // The map is ordered by address, so among several buttons with the same flag it is not settled
    // which one is returned.
    for (const auto &entry : d_func()->standards)
        if (entry.second.second == which)
            return entry.second.first;
    return nullptr;
}

void CkuvDialogButtonBox::setOrientation(KUV::Orientation orientation)
{
    KUV_D(CkuvDialogButtonBox);
    if (orientation == d->orientation)
        return;
    d->orientation = orientation;
    d->initLayout();
    d->layoutButtons();
}

KUV::Orientation CkuvDialogButtonBox::orientation() const { return d_func()->orientation; }

void CkuvDialogButtonBox::setCenterButtons(bool center)
{
    KUV_D(CkuvDialogButtonBox);
    if (center == d->center)
        return;
    d->center = center;
    d->initLayout();
    d->layoutButtons();
}

bool CkuvDialogButtonBox::centerButtons() const { return d_func()->center; }

bool CkuvDialogButtonBox::event(CkuvEvent *e)
{
    KUV_D(CkuvDialogButtonBox);
    // On showing, the first accept button becomes the default unless another push button already
    // is. It has to be a CkuvPushButton, as other buttons have no default state to set here.
    if (e->type() == CkuvEvent::Show) {
        CkuvAbstractButton *first = d->roles[AcceptRole].isEmpty() ? nullptr : d->roles[AcceptRole].at(0);
        CkuvPushButton *firstPush = first && first->inherits("CkuvPushButton") ? static_cast<CkuvPushButton *>(first)
                                                                                  : nullptr;
        CkuvWidget *search = this;
        // Climbs to the nearest enclosing dialog, so that a default button outside the box counts
        // as well. If a window is reached with no dialog on the way, only the buttons inside the
        // box are searched.
        for (CkuvWidget *w = this; w && !w->isWindow();) {
            w = w->parentWidget();
            if (w && w->inherits("CkuvDialog")) {
                search = w;
                break;
            }
        }
        CkuvList<CkuvPushButton *> list;
        kuvCollectDescendants(search, "CkuvPushButton", list);
        bool other = false;
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i) != firstPush && list.at(i)->isDefault())
                other = true;
        if (!other && firstPush)
            firstPush->setDefault(true);
    } else if (e->type() == CkuvEvent::LanguageChange) {
        // Only standard buttons are translated anew, and a text set on one by hand is replaced.
        // Buttons added with a text of their own keep it.
        for (const auto &entry : d->standards)
            if (const StandardInfo *s = standardInfo(entry.second.second))
                entry.second.first->setText(tr(standardText(*s, d->layoutPolicy)));
    }
    return CkuvWidget::event(e);
}

void CkuvDialogButtonBox::changeEvent(CkuvEvent *e)
{
    // A new style can bring another policy, so it is read again before the buttons are put in
    // order.
    if (e->type() == CkuvEvent::StyleChange) {
        d_func()->initLayout();
        d_func()->layoutButtons();
    }
    CkuvWidget::changeEvent(e);
}

bool CkuvDialogButtonBox::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Three properties are handled by name, and writing goes through the normal setters with all
    // their effects; writing standardButtons deletes and remakes those buttons. Other names go to
    // the base class.
    if (name && argv) {
        const std::string n = name;
        if (n == "orientation")
            return kuvIntProperty(call, argv, orientation(),
                                  [this](int v) { setOrientation(KUV::Orientation(v)); }, "KUV::Orientation");
        if (n == "standardButtons")
            return kuvIntProperty(call, argv, standardButtons(), [this](int v) { setStandardButtons(v); },
                                  "StandardButtons");
        if (n == "centerButtons")
            return kuvBoolProperty(call, argv, centerButtons(), [this](bool on) { setCenterButtons(on); });
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
