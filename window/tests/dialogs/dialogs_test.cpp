// Dialogs and their buttons: modal runs closed by a scripted event, the
// result codes, deletion during and after a run, centring, keys and the
// extension; the button box's order, roles, signals, defaults and
// translated texts.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "kernel/kuvtimer.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"
#include "translator/kuvtranslator.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/dialogs/kuvdialog.h"
#include "window/widgets/dialogs/kuvdialogbuttonbox.h"
#include "window/widgets/dialogs/kuvdialogbuttons.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <type_traits>

// Standard buttons that callers combine are a set of their own type.
static_assert(std::is_same<decltype(Zarvik::CkuvDialogButtonBox::Ok | Zarvik::CkuvDialogButtonBox::Cancel),
                           Zarvik::CkuvDialogButtonBox::StandardButtons>::value,
              "standard buttons combine into a set");

using namespace Zarvik;
using kuvtest::Filled;
using kuvtest::WindowSystem;

namespace {

// Runs `step` from the event loop as soon as it is entered.
struct Scripted {
    // The step hangs on this timer, so the object has to stay in scope until the loop has run,
    // together with everything the step captures by reference.
    CkuvTimer timer;
    explicit Scripted(std::function<void()> step)
    {
        // A repeating timer of length zero would run the step again on later passes of the loop.
        timer.setSingleShot(true);
        CkuvConnection::connection(&timer, "timeOut", nullptr, step);
        timer.start(0);
    }
};

// Sends the press alone, straight to the widget given and not to the one with the focus. The event
// is gone on return, so a test that needs its accepted flag builds the event itself.
void key(CkuvWidget *w, int code)
{
    CkuvKeyEvent e(CkuvEvent::KeyPress, code, 0);
    CkuvApplicationPlus::sendEvent(w, &e);
}

// Each test gets a fresh fixture, so the window system is up before the test body starts and
// outlives the widgets local to it.
struct DialogTest : ::testing::Test {
    WindowSystem ws;
};

TEST_F(DialogTest, ExecReturnsTheResultOfHowItClosed)
{
    struct Case {
        const char *what;
        std::function<void(CkuvDialog *)> close;
        int result;
    };
    // close() and Escape count as a rejection: the 3 set just before close() is overwritten with
    // 0. A plain hide() also ends the run but leaves the result alone, so the 4 comes back.
    const std::vector<Case> cases = {
        {"accept", [](CkuvDialog *d) { d->accept(); }, 1},
        {"reject", [](CkuvDialog *d) { d->reject(); }, 0},
        {"done(7)", [](CkuvDialog *d) { d->done(7); }, 7},
        {"close", [](CkuvDialog *d) { d->setResult(3), d->close(); }, 0},
        {"escape", [](CkuvDialog *d) { key(d, 0x1000); }, 0},
        {"hide", [](CkuvDialog *d) { d->setResult(4), d->hide(); }, 4},
    };
    for (const Case &c : cases) {
        CkuvDialog d;
        d.resize(100, 60);
        bool modalWhileRunning = false;
        // Modality has to be read in here, because exec sets it for the length of the run and
        // restores it before it returns.
        Scripted s([&] {
            modalWhileRunning = d.isModal();
            c.close(&d);
        });
        EXPECT_EQ(d.exec(), c.result) << c.what;
        EXPECT_TRUE(modalWhileRunning) << c.what;
        EXPECT_FALSE(d.isModal()) << c.what; // the attribute as before the run
        EXPECT_FALSE(d.isVisible()) << c.what;
    }
}

TEST_F(DialogTest, RecursiveExecIsRefused)
{
    CkuvDialog d;
    // Starts at 0 so that the -1 checked below can only come from the refused call.
    int inner = 0;
    std::string printed;
    // The inner call is made while the outer one is still in its loop. It must return at once,
    // since the accept() that ends the outer run comes after it. The capture lives inside the
    // step, so it collects the message of the inner call.
    Scripted s([&] {
        kuvtest::StdoutCapture out;
        inner = d.exec();
        printed = out.text();
        d.accept();
    });
    EXPECT_EQ(d.exec(), 1);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(printed, "CkuvDialog::exec: Recursive call detected\n");
}

TEST_F(DialogTest, DeletionDuringAndAfterARun)
{
    // Delete on close: the result is read, then the dialog goes before exec
    // returns.
    CkuvDialog *d = new CkuvDialog;
    d->setAttribute(KUV::WA_DeleteOnClose);
    // Watches the object from outside, so its deletion can be checked without touching d, which
    // dangles once exec returns.
    CkuvPointer<CkuvObject> guard(d);
    Scripted s([&] { d->done(9); });
    EXPECT_EQ(d->exec(), 9);
    EXPECT_TRUE(guard.isNull());
    // Deleted by a slot while its own exec runs: exec comes back with the
    // last result and touches nothing of the dialog.
    CkuvDialog *e = new CkuvDialog;
    CkuvPointer<CkuvObject> eguard(e);
    // The first script has already fired and is single-shot, so it does not reach for the deleted
    // d when this second loop runs.
    Scripted t([&] {
        // Set before the delete: exec has to hand back this 5 although the object that stored it
        // is gone.
        e->setResult(5);
        delete e;
    });
    EXPECT_EQ(e->exec(), 5);
    EXPECT_TRUE(eguard.isNull());
}

TEST_F(DialogTest, CentredOnTheScreenUnlessMoved)
{
    CkuvDialog d;
    // The middle of the screen less half the size less the frame estimate: 400 - 100 - 10 = 290
    // across and 300 - 50 - 40 = 210 down.
    d.resize(200, 100);
    d.show();
    // Screen 800 x 600, frame estimate 10 by 40.
    EXPECT_EQ(d.pos(), CkuvPoint(400 - 100 - 10, 300 - 50 - 40));
    d.hide();
    CkuvDialog big;
    // Wider than the screen: centring alone would give 400 - 450 - 10 = -60.
    big.resize(900, 100);
    big.show();
    EXPECT_EQ(big.x(), 0); // kept inside the screen
    CkuvDialog moved;
    moved.resize(200, 100);
    // An explicit position set before the first show switches the centring off.
    moved.move(15, 25);
    moved.show();
    EXPECT_EQ(moved.pos(), CkuvPoint(15, 25));
    // Over a parent window: centred on it.
    CkuvWidget parent;
    parent.setGeometry(100, 100, 300, 200);
    parent.show();
    CkuvDialog child(&parent);
    child.resize(100, 50);
    child.show();
    // The parent covers 100 to 400 across and 100 to 300 down, so its middle is 250, 200 and the
    // dialog lands at 190, 135.
    EXPECT_EQ(child.pos(), CkuvPoint(250 - 50 - 10, 200 - 25 - 40));
}

TEST_F(DialogTest, KeysAndTheDefaultButton)
{
    CkuvDialog d;
    CkuvVBoxLayout *l = new CkuvVBoxLayout(&d);
    // Added before "two", which makes it the first auto-default button and the one chosen on show.
    CkuvPushButton *one = new CkuvPushButton("one", &d);
    CkuvPushButton *two = new CkuvPushButton("two", &d);
    l->addWidget(one);
    l->addWidget(two);
    int clicks = 0;
    // Counts the clicks of "two" alone; a click on "one" would not show up here.
    CkuvConnection::connection(two, "clicked()", nullptr, [&] { ++clicks; });
    // Shown without a default: the first auto-default button becomes one.
    d.show();
    EXPECT_TRUE(one->isDefault());
    one->setDefault(false);
    two->setDefault(true);
    // The key goes to the dialog, which passes it on as a click on its current default button.
    key(&d, 0x1005);
    EXPECT_EQ(clicks, 1);
    // The button stays the default but is disabled, so the next key must not click it and the
    // count stays at 1.
    two->setEnabled(false);
    key(&d, 0x1004);
    EXPECT_EQ(clicks, 1);
    // Built by hand instead of through key(), because the accepted flag is read afterwards: a key
    // the dialog has no use for must be left unaccepted.
    CkuvKeyEvent letter(CkuvEvent::KeyPress, 'a', 0);
    CkuvApplicationPlus::sendEvent(&d, &letter);
    EXPECT_FALSE(letter.isAccepted());
    // Escape takes the path of a rejection here too, without a running exec: the dialog is hidden
    // and the result is 0.
    CkuvKeyEvent esc(CkuvEvent::KeyPress, 0x1000, 0);
    CkuvApplicationPlus::sendEvent(&d, &esc);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
}

TEST_F(DialogTest, Extension)
{
    CkuvDialog d;
    d.resize(100, 60);
    Filled *first = new Filled(0xff0000);
    // The dialog takes ownership of its extension, and setting another one deletes the one before,
    // which the guard shows.
    d.setExtension(first);
    CkuvPointer<CkuvObject> guard(first);
    Filled *ext = new Filled(0x00ff00);
    // The minimum size decides how much room the extension gets: 50 more in width and at least 80
    // in height.
    ext->setMinimumSize(50, 80);
    d.setExtension(ext);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(ext->parentWidget(), &d);
    d.showExtension(true); // hidden dialog: only remembered
    EXPECT_FALSE(ext->isVisible());
    d.show();
    EXPECT_TRUE(ext->isVisible());
    // The widths add up, 100 + 50, while the height is the larger of 60 and 80.
    EXPECT_EQ(d.size(), CkuvSize(150, 80));
    // Starts at the dialog's former right edge and fills the new height.
    EXPECT_EQ(ext->geometry(), CkuvRect(100, 0, 50, 80));
    d.showExtension(false);
    EXPECT_FALSE(ext->isVisible());
    // Hiding the extension brings back the size the dialog had before it was shown, not just the
    // width.
    EXPECT_EQ(d.size(), CkuvSize(100, 60));
}

// A style whose dialog button layout policy is chosen by the test.
class PolicyStyle : public CkuvCommonStyle {
public:
    // Set it before the style is given to a box, because the box asks for the hint when it lays
    // itself out.
    int policy = 0;
    int styleHint(StyleHint hint, const CkuvStyleOption *option, const CkuvWidget *widget,
                  CkuvStyleHintReturn *data) const override
    {
        // Just this one hint is replaced. The others go to the common style, so sizes and spacing
        // stay as usual and the policies differ in order alone.
        if (hint == HintDialogButtonLayout)
            return policy;
        return CkuvCommonStyle::styleHint(hint, option, widget, data);
    }
};

// The buttons' texts in the order they stand in the box.
std::string order(CkuvDialogButtonBox *box)
{
    // The list does not tell where a button stands, so the order is read from the positions.
    // Hidden buttons are left out, since their geometry says nothing about the layout.
    CkuvList<CkuvAbstractButton *> all = box->buttons();
    std::vector<CkuvAbstractButton *> v;
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i)->isVisible())
            v.push_back(all.at(i));
    // A row is sorted by x and a column by y; the other coordinate would not tell the buttons
    // apart.
    const bool row = box->orientation() == KUV::Horizontal;
    std::sort(v.begin(), v.end(), [row](CkuvAbstractButton *a, CkuvAbstractButton *b) {
        return row ? a->x() < b->x() : a->y() < b->y();
    });
    std::string s;
    // The comma goes in front of each text but the first, so two buttons give "OK,Cancel" with
    // none at the end.
    for (CkuvAbstractButton *b : v)
        s += (s.empty() ? "" : ",") + b->text();
    return s;
}

TEST_F(DialogTest, ButtonBoxOrderFollowsOrientationAndPolicy)
{
    struct Case {
        int policy;
        KUV::Orientation orientation;
        const char *order;
    };
    // Texts from left to right, or from top to bottom for a column. The same policy orders the two
    // differently: policy 0 starts a row with Reset but puts it next to last in a column.
    const std::vector<Case> cases = {
        {0, KUV::Horizontal, "Reset,Yes,OK,Save,Don't,No,Act,Cancel,Apply,Help"},
        {1, KUV::Horizontal, "Help,Reset,Apply,Act,Don't,Save,Cancel,OK,No,Yes"},
        {2, KUV::Horizontal, "Help,Reset,Yes,No,Act,OK,Save,Apply,Don't,Cancel"},
        {4, KUV::Horizontal, "Reset,Apply,Act,Help"},
        {0, KUV::Vertical, "Act,Yes,OK,Save,Don't,No,Cancel,Apply,Reset,Help"},
        {2, KUV::Vertical, "OK,Save,Apply,Act,Yes,No,Reset,Don't,Cancel,Help"},
    };
    for (const Case &c : cases) {
        // Declared before the host so that it outlives the box, which keeps using it until it is
        // deleted at the end of the round.
        PolicyStyle style;
        style.policy = c.policy;
        CkuvWidget host;
        host.setGeometry(0, 0, 780, 500);
        CkuvDialogButtonBox *box = new CkuvDialogButtonBox(c.orientation, &host);
        box->setStyle(&style); // a style change lays the box out again
        box->setGeometry(0, 0, 780, 500);
        // Policy 4 is tried with just the four buttons added below, so its row in the table is
        // shorter.
        if (c.policy != 4) {
            box->addButton(CkuvDialogButtonBox::Ok);
            box->addButton("Save", CkuvDialogButtonBox::AcceptRole);
            box->addButton("Don't", CkuvDialogButtonBox::DestructiveRole);
            box->addButton(CkuvDialogButtonBox::Cancel);
            box->addButton("Yes", CkuvDialogButtonBox::YesRole);
            box->addButton("No", CkuvDialogButtonBox::NoRole);
        }
        box->addButton("Act", CkuvDialogButtonBox::ActionRole);
        box->addButton(CkuvDialogButtonBox::Apply);
        box->addButton(CkuvDialogButtonBox::Help);
        box->addButton(CkuvDialogButtonBox::Reset);
        host.show();
        // The layout may still wait in posted events; they have to run before order() reads
        // positions.
        kuvtest::deliverPosted();
        EXPECT_EQ(order(box), c.order) << c.policy << " " << c.orientation;
        delete box;
    }
    // Centred or not, OK and Cancel stand at the right end of a row after
    // the stretch.
    CkuvWidget host;
    host.setGeometry(0, 0, 400, 100);
    CkuvDialogButtonBox *box = new CkuvDialogButtonBox(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel, &host);
    box->setGeometry(0, 0, 400, 40);
    host.show();
    kuvtest::deliverPosted();
    EXPECT_EQ(order(box), "OK,Cancel");
    // The right edge is the last column inside the box, 0 + 400 - 1, so no margin is left there.
    EXPECT_EQ(box->button(CkuvDialogButtonBox::Cancel)->geometry().right(), 399);
    // The object name is "kuv_" followed by the button's text.
    EXPECT_EQ(box->button(CkuvDialogButtonBox::Ok)->name(), "kuv_OK");
}

TEST_F(DialogTest, ButtonBoxSignalsAndRoles)
{
    // Made without a parent and never shown, so the test owns it until a slot deletes it at the
    // end.
    CkuvDialogButtonBox *box =
        new CkuvDialogButtonBox(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Apply | CkuvDialogButtonBox::Help);
    CkuvPointer<CkuvObject> guard(box);
    std::vector<std::string> heard;
    // Connected first and recording the button's text, so the list also shows the order in which
    // the box emits its signals.
    CkuvConnection::connection(box, "clicked(CkuvAbstractButton*)", nullptr,
                               [&](CkuvAbstractButton *b) { heard.push_back("clicked " + b->text()); });
    CkuvConnection::connection(box, "accepted()", nullptr, [&] { heard.push_back("accepted"); });
    CkuvConnection::connection(box, "rejected()", nullptr, [&] { heard.push_back("rejected"); });
    CkuvConnection::connection(box, "helpRequested()", nullptr, [&] { heard.push_back("help"); });
    box->button(CkuvDialogButtonBox::Ok)->click();
    box->button(CkuvDialogButtonBox::Apply)->click();
    box->button(CkuvDialogButtonBox::Help)->click();
    // The general signal comes before the one for the role. Apply has no signal of its own and
    // adds a single entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"clicked OK", "accepted", "clicked Apply", "clicked Help", "help"}));
    const CkuvDialogButtonBox::StandardButtons standard = box->standardButtons();
    EXPECT_EQ(standard, CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Apply | CkuvDialogButtonBox::Help);

    // An invalid role is refused; adding again moves a button, never doubles it.
    CkuvPushButton *own = new CkuvPushButton("own");
    {
        kuvtest::StdoutCapture out;
        // 9 is no known role, so the box prints a message and does not take the button. It stays
        // without a parent, and the test can still add it properly.
        box->addButton(own, CkuvDialogButtonBox::ButtonRole(9));
        EXPECT_EQ(out.text(), "CkuvDialogButtonBox::addButton: Invalid ButtonRole, button not added\n");
    }
    EXPECT_EQ(own->parentWidget(), nullptr);
    box->addButton(own, CkuvDialogButtonBox::ActionRole);
    box->addButton(own, CkuvDialogButtonBox::ActionRole);
    // OK, Apply, Help and the test's own button: the second add of the same button has not made a
    // fifth entry.
    EXPECT_EQ(box->buttons().size(), 4);
    EXPECT_EQ(box->buttonRole(own), CkuvDialogButtonBox::ActionRole);
    // Removing a standard button: parentless, no longer standard, silent.
    CkuvPushButton *ok = box->button(CkuvDialogButtonBox::Ok);
    // Removing hands the button back to the caller, who has to delete it.
    box->removeButton(ok);
    EXPECT_EQ(box->standardButton(ok), CkuvDialogButtonBox::NoButton);
    EXPECT_EQ(ok->parentWidget(), nullptr);
    // Emptied so that an entry after the click could only come from a connection the removal had
    // left behind.
    heard.clear();
    ok->click();
    EXPECT_TRUE(heard.empty());
    delete ok;
    // Deleting a button in the box takes it out.
    delete box->button(CkuvDialogButtonBox::Apply);
    EXPECT_EQ(box->standardButtons(), CkuvDialogButtonBox::Help);
    // Help and the test's own button are left.
    EXPECT_EQ(box->buttons().size(), 2);
    // setStandardButtons replaces the standard ones with new objects.
    CkuvPushButton *help = box->button(CkuvDialogButtonBox::Help);
    box->setStandardButtons(CkuvDialogButtonBox::StandardButtons(CkuvDialogButtonBox::Help) | CkuvDialogButtonBox::Close);
    // Only the old address is compared; the button behind it must not be used any more.
    EXPECT_NE(box->button(CkuvDialogButtonBox::Help), help);
    EXPECT_EQ(box->button(CkuvDialogButtonBox::Help)->name(), "kuv_Help");
    // Replacing the standard buttons leaves those added with a role of their own in place.
    EXPECT_EQ(box->buttonRole(own), CkuvDialogButtonBox::ActionRole);
    // A slot that deletes the box: nothing more is emitted.
    heard.clear();
    // The slot deletes the sender in the middle of its own signal, so the box must notice this
    // before it goes on to the signal for the role.
    CkuvConnection::connection(box, "clicked(CkuvAbstractButton*)", nullptr, [&](CkuvAbstractButton *) { delete box; }, 99);
    box->button(CkuvDialogButtonBox::Close)->click();
    EXPECT_TRUE(guard.isNull());
    // The recording slot, connected earlier, has run, and no role signal follows the deletion.
    EXPECT_EQ(heard, std::vector<std::string>{"clicked Close"});
}

// The box's focus proxy is its first button: a box emptied, or whose first
// button was deleted, answers focus questions and goes without touching it.
TEST_F(DialogTest, ButtonBoxOutlivesItsFocusProxy)
{
    CkuvDialogButtonBox *cleared =
        new CkuvDialogButtonBox(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel);
    // Checked first, so that the null after clear() is known to be a change.
    ASSERT_NE(cleared->focusProxy(), nullptr);
    cleared->clear();
    EXPECT_EQ(cleared->focusProxy(), nullptr);
    // The destructor runs on a box without buttons and must not reach for the former proxy.
    delete cleared;

    CkuvDialogButtonBox box(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel);
    delete box.focusProxy();
    // A box with a proxy asks it for the focus, so the deleted button must already have been
    // dropped as the proxy.
    EXPECT_FALSE(box.hasFocus());
    EXPECT_EQ(box.buttons().size(), 1);
}

// A button's click reaches the box under the box's slot name: cut by that
// name and the box, OK emits nothing more.
TEST_F(DialogTest, ButtonBoxClicksConnectUnderTheirSlotName)
{
    CkuvDialogButtonBox box(CkuvDialogButtonBox::StandardButtons(CkuvDialogButtonBox::Ok) | CkuvDialogButtonBox::Cancel,
                            KUV::Vertical);
    int accepted = 0, clicked = 0;
    CkuvConnection::connection(&box, "accepted()", nullptr, [&] { ++accepted; });
    CkuvConnection::connection(&box, "clicked(CkuvAbstractButton*)", nullptr, [&](CkuvAbstractButton *) { ++clicked; });
    CkuvPushButton *ok = box.button(CkuvDialogButtonBox::Ok);
    // Cuts the link between OK and the box. The box learns of the click through it alone, so
    // neither the general signal nor accepted() may follow.
    CkuvConnection::disconnection<void, bool>(ok, "clicked(bool)", &box,
                                              IID_GEN(&box, "CkuvDialogButtonBoxPrivate::_s_handleButtonClicked()"));
    ok->click();
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(clicked, 0);
    // Cancel has a connection of its own, which shows that the call above cut OK's and no other.
    box.button(CkuvDialogButtonBox::Cancel)->click();
    EXPECT_EQ(clicked, 1);
}

TEST_F(DialogTest, DialogWithButtonBoxRunsAndDefaults)
{
    CkuvDialog d;
    d.setWindowTitle("Save changes");
    d.resize(320, 120);
    CkuvVBoxLayout *l = new CkuvVBoxLayout(&d);
    Filled *body = new Filled(0x4080c0);
    l->addWidget(body);
    CkuvDialogButtonBox *box = new CkuvDialogButtonBox(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel);
    l->addWidget(box);
    // The box does not close the dialog by itself; these two connections turn its signals into the
    // result of exec.
    CkuvConnection::connection(box, "accepted()", &d, [&] { d.accept(); });
    CkuvConnection::connection(box, "rejected()", &d, [&] { d.reject(); });
    CkuvPushButton *ok = box->button(CkuvDialogButtonBox::Ok);
    bool defaultOnShow = false;
    Scripted s([&] {
        // Lets the layout finish first, as the points tested below are taken from the final
        // geometry.
        kuvtest::deliverPosted();
        // Kept in a variable because the dialog is hidden again by the time exec returns.
        defaultOnShow = ok->isDefault();
        ws.savePng("dialog_buttonbox.png");
        const CkuvPoint c = ok->mapToGlobal(ok->rect().center());
        const CkuvPoint b = body->mapToGlobal(body->rect().center());
        // The body's fill colour 0x4080c0 with full alpha in front.
        EXPECT_EQ(ws.logicalPixel(b.x(), b.y()), 0xFF4080C0u);
        // The middle of OK must show something else, so the button was drawn and is not covered by
        // the body.
        EXPECT_NE(ws.logicalPixel(c.x(), c.y()), 0xFF4080C0u);
        key(&d, 0x1004); // Return clicks the default button: OK
    });
    EXPECT_EQ(d.exec(), 1);
    EXPECT_TRUE(defaultOnShow);
    // Another default push button in the dialog keeps OK non-default.
    CkuvDialog e;
    CkuvVBoxLayout *el = new CkuvVBoxLayout(&e);
    CkuvPushButton *mine = new CkuvPushButton("mine", &e);
    el->addWidget(mine);
    mine->setDefault(true);
    CkuvDialogButtonBox *ebox = new CkuvDialogButtonBox(CkuvDialogButtonBox::Ok);
    el->addWidget(ebox);
    e.show();
    EXPECT_FALSE(ebox->button(CkuvDialogButtonBox::Ok)->isDefault());
}

TEST_F(DialogTest, StandardTextsAreTranslated)
{
    kuvtest::TempDir dir;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the translator reads it.
    std::ofstream(dir.file("lang.json"))
        << R"([{"Cancel": {"eng": "Cancel", "deu": "Abbrechen"}}, {"OK": {"eng": "OK", "deu": "Gut"}}])";
    CkuvApplication::installTranslator(new CkuvTranslator(dir.file("lang.json")));
    // Made before the language changes, so its buttons have to be given new texts while they
    // exist.
    CkuvDialogButtonBox box(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel);
    box.show();
    EXPECT_EQ(box.button(CkuvDialogButtonBox::Cancel)->text(), "Cancel");
    CkuvApplication::setCurrentLanguage("deu");
    // The buttons hear of the new language through posted events; without this call the old texts
    // could still be there.
    CkuvApplicationPlus::sendPostedEvents();
    EXPECT_EQ(box.button(CkuvDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(box.button(CkuvDialogButtonBox::Ok)->text(), "Gut");
    // The name keeps the untranslated text although the button now reads "Gut", so a lookup by
    // name works in any language.
    EXPECT_EQ(box.button(CkuvDialogButtonBox::Ok)->name(), "kuv_OK");
    // A box made after the change takes the translated text at once and needs no event.
    CkuvDialogButtonBox later(CkuvDialogButtonBox::Cancel);
    EXPECT_EQ(later.button(CkuvDialogButtonBox::Cancel)->text(), "Abbrechen");
    // The language belongs to the whole application; left at "deu" it would change the button
    // texts in later tests.
    CkuvApplication::setCurrentLanguage("eng");
}

TEST_F(DialogTest, DialogButtonsMakeTheirButtonsWhenShown)
{
    {
        kuvtest::StdoutCapture out;
        // All goes along with other buttons and is refused when it stands alone: a message is
        // printed and no such button counts as visible.
        CkuvDialogButtons none(static_cast<CkuvWidget *>(nullptr), CkuvDialogButtons::All);
        EXPECT_EQ(out.text(), "CkuvDialogButtons: cannot specify All by itself!\n");
        EXPECT_FALSE(none.isButtonVisible(CkuvDialogButtons::All));
    }
    CkuvDialog d;
    d.resize(300, 80);
    CkuvDialogButtons *b = new CkuvDialogButtons(
        &d, true, CkuvDialogButtons::Accept | CkuvDialogButtons::Reject | CkuvDialogButtons::All);
    b->setGeometry(0, 40, 300, 40);
    // Question mode changes the standard wording, which is why Reject reads "No" below. A text set
    // by the caller still wins for Accept.
    b->setQuestionMode(true);
    // No button exists yet, so the text, the enabled state and the visibility are stored and
    // applied when the buttons are made on show.
    b->setButtonText(CkuvDialogButtons::Accept, "Sure");
    b->setButtonEnabled(CkuvDialogButtons::Reject, false);
    b->setButtonVisible(CkuvDialogButtons::Apply, false);
    // Hiding it a second time must change nothing; a flag that were toggled instead of cleared
    // would bring the button back.
    b->setButtonVisible(CkuvDialogButtons::Apply, false);
    EXPECT_FALSE(b->isButtonVisible(CkuvDialogButtons::Apply));
    EXPECT_EQ(b->button(CkuvDialogButtons::Accept), nullptr); // nothing while hidden
    {
        kuvtest::StdoutCapture out;
        // Help is not among the buttons asked for, so the call is refused and the default stays
        // with Accept. The message gives the kind by its number.
        b->setDefaultButton(CkuvDialogButtons::Help);
        EXPECT_EQ(out.text(), "CkvDialogButtons: Button '4' is not visible (so cannot be default)\n");
    }
    EXPECT_EQ(b->defaultButton(), CkuvDialogButtons::Accept);
    // A slot takes the kind as the enumeration.
    std::vector<CkuvDialogButtons::Button> clicked;
    int rejects = 0;
    CkuvConnection::connection(b, "clicked(Button)", nullptr,
                               std::function<void(CkuvDialogButtons::Button)>(
                                   [&](CkuvDialogButtons::Button k) { clicked.push_back(k); }));
    CkuvConnection::connection(b, "rejectClicked()", nullptr, [&] { ++rejects; });
    // Runs inside exec because the buttons come into being when the dialog is shown.
    Scripted s([&] {
        ASSERT_NE(b->button(CkuvDialogButtons::Accept), nullptr);
        auto text = [&](CkuvDialogButtons::Button k) { return static_cast<CkuvPushButton *>(b->button(k))->text(); };
        EXPECT_EQ(text(CkuvDialogButtons::Accept), "Sure");
        EXPECT_EQ(text(CkuvDialogButtons::Reject), "No");
        // The text is put together from the current text of Accept, so the caller's "Sure" appears
        // here as well.
        EXPECT_EQ(text(CkuvDialogButtons::All), "Sure to All");
        EXPECT_EQ(b->button(CkuvDialogButtons::Accept)->name(), "kuvdialog_button");
        CkuvPushButton *reject = static_cast<CkuvPushButton *>(b->button(CkuvDialogButtons::Reject));
        EXPECT_FALSE(reject->isEnabled());
        EXPECT_TRUE(b->button(CkuvDialogButtons::Accept)->geometry().isValid());
        // The button now exists, so this has to act on the live widget and not just on the stored
        // state.
        b->setButtonEnabled(CkuvDialogButtons::Reject, true);
        // Set so that the 0 returned below shows that reject() replaced it.
        d.setResult(8);
        reject->click();
    });
    EXPECT_EQ(d.exec(), 0);
    // One click gives one general signal carrying the kind, and one rejectClicked() beside it.
    EXPECT_EQ(clicked, std::vector<CkuvDialogButtons::Button>{CkuvDialogButtons::Reject});
    EXPECT_EQ(rejects, 1);
}

// The dialog buttons reach their dialog's accept() and reject() and their
// own click handler under those slot names: cutting any one of them by name
// and receiver leaves the dialog open after a click.
TEST_F(DialogTest, DialogButtonsConnectUnderTheirSlotNames)
{
    enum Cut { AcceptSlot, RejectSlot, HandlerSlot };
    // Each row cuts one connection and then clicks the button whose path runs through it. The
    // handler could be tried with either button; Reject is used.
    const struct {
        Cut cut;
        CkuvDialogButtons::Button click;
    } cases[] = {
        {AcceptSlot, CkuvDialogButtons::Accept},
        {RejectSlot, CkuvDialogButtons::Reject},
        {HandlerSlot, CkuvDialogButtons::Reject},
    };
    for (const auto &c : cases) {
        CkuvDialog d;
        d.resize(300, 80);
        CkuvDialogButtons *b = new CkuvDialogButtons(&d, true);
        b->setGeometry(0, 40, 300, 40);
        d.show();
        // Lets pending events run before the buttons are fetched and clicked.
        kuvtest::deliverPosted();
        CkuvWidget *button = b->button(c.click);
        ASSERT_NE(button, nullptr);
        switch (c.cut) {
        case AcceptSlot:
            // This and the next case cut the last step, from the button row to the dialog. The
            // name must be the one used when connecting, with the CkuvWidget prefix although the
            // receiver is a dialog.
            CkuvConnection::disconnection<void>(b, "acceptClicked()", &d, IID_GEN(&d, "CkuvWidget::accept()"));
            break;
        case RejectSlot:
            CkuvConnection::disconnection<void>(b, "rejectClicked()", &d, IID_GEN(&d, "CkuvWidget::reject()"));
            break;
        case HandlerSlot:
            // Cuts one step earlier, between the single button and the row, so the row never hears
            // of the click and has nothing to pass on.
            CkuvConnection::disconnection<void>(button, "clicked()", b, IID_GEN(b, "CkuvDialogButtons::handleClicked()"));
            break;
        }
        static_cast<CkuvPushButton *>(button)->click();
        // Still visible means that the cut connection was the only way from this button to the
        // dialog.
        EXPECT_TRUE(d.isVisible()) << "cut " << c.cut;
        // The other kind still closes it.
        CkuvWidget *other = b->button(c.click == CkuvDialogButtons::Accept ? CkuvDialogButtons::Reject
                                                                            : CkuvDialogButtons::Accept);
        // Its connections were not touched, even in the handler case, where each button is
        // connected to the handler separately.
        static_cast<CkuvPushButton *>(other)->click();
        EXPECT_FALSE(d.isVisible()) << "cut " << c.cut;
    }
}

} // namespace
