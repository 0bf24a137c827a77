/*
 * Builds a button bar and three screens that lie on top of each other in one view, and switches
 * between them. The buttons share a group, whose buttonClicked signal calls click(); that method
 * finds the screen by the button's object name and changes visibility alone, so the screens live
 * on with their state. The layout screen is the one visible at the start.
 */
#include "kuvdemo/formswitch.h"

#include "kernel/kuvconnection.h"
#include "kuvdemo/layout.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/buttons/kuvpushbutton.h"

#include <functional>

namespace Zarvik {

FormSwitch::FormSwitch(CkuvWidget *parent)
    : CkuvFrame(parent, 0), layoutScreen(nullptr), splitterScreen(nullptr), stackScreen(nullptr), view(nullptr)
{
    CkuvFrame *mainfrm = new CkuvFrame(this, 0);
    mainfrm->setName("mainfrm");
    mainfrm->setGeometry(CkuvRect(0, 0, 800, 600));
    mainfrm->setPalette(CkuvPalette(CkuvRgba(106, 106, 255, 255)));
    mainfrm->setBackgroundRole(CkuvPalette::Window);

    view = new CkuvFrame(mainfrm, 0);
    view->setName("view");
    view->setGeometry(CkuvRect(0, 0, 800, 400));

    CkuvFrame *toolbar = new CkuvFrame(mainfrm, 0);
    toolbar->setName("toolbar");
    toolbar->setGeometry(CkuvRect(0, 440, 800, 160));
    toolbar->setPalette(CkuvPalette(CkuvRgba(0, 106, 255, 255)));
    toolbar->setBackgroundRole(CkuvPalette::Window);

    // click() compares these names, so a change here needs the same change there. The fourth name
    // has no screen.
    const char *names[] = {"pushbtn", "pushbtn1", "pushbtn2", "pushbtn3"};
    const char *texts[] = {"布局画面", "分离器画面", "堆栈画面", "保留"};
    CkuvPushButton *buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new CkuvPushButton(toolbar);
        buttons[i]->setName(names[i]);
        buttons[i]->setText(texts[i]);
        // The buttons stand 10 apart: the third (i = 2) starts at x = 350 and the fourth ends at
        // 680, inside the bar's 800.
        buttons[i]->setGeometry(CkuvRect(10 + 170 * i, 10, 160, 40));
    }
    CkuvButtonGroup *group = new CkuvButtonGroup(toolbar);
    for (CkuvPushButton *b : buttons)
        b->setCheckable(true);
    for (CkuvPushButton *b : buttons)
        group->addButton(b);
    // Matches the layout screen, which is left visible below while the other two are hidden.
    buttons[0]->setChecked(true);

    layoutScreen = new Layout(view);
    layoutScreen->setGeometry(CkuvRect(0, 0, 800, 400));
    layoutScreen->setName("gridlayout");
    splitterScreen = new Splitter(view);
    splitterScreen->setGeometry(CkuvRect(0, 0, 800, 400));
    splitterScreen->setName("splitter");
    splitterScreen->setVisible(false);
    stackScreen = new Stack(view);
    stackScreen->setName("stack");
    stackScreen->setGeometry(CkuvRect(0, 0, 800, 400));
    stackScreen->setVisible(false);

    FormSwitch *self = this;
    CkuvConnection::connection(group, "buttonClicked(CkuvAbstractButton*)", this,
                               std::function<void(CkuvAbstractButton *)>([self](CkuvAbstractButton *b) { self->click(b); }),
                               IID_GEN(this, "FormSwitch::click(CkuvAbstractButton*)"));
    // eventFilter() returns false for what it gets, so the stack screen still handles its own
    // events.
    stackScreen->installEventFilter(this);
}

FormSwitch::~FormSwitch() = default;

void FormSwitch::click(CkuvAbstractButton *button)
{
    if (!button)
        return;
    const std::string n = button->name();
    CkuvWidget *shown = nullptr;
    CkuvWidget *hidden[2] = {nullptr, nullptr};
    if (n == "pushbtn") {
        shown = layoutScreen;
        hidden[0] = splitterScreen;
        hidden[1] = stackScreen;
    } else if (n == "pushbtn1") {
        shown = splitterScreen;
        hidden[0] = layoutScreen;
        hidden[1] = stackScreen;
    } else if (n == "pushbtn2") {
        shown = stackScreen;
        hidden[0] = layoutScreen;
        hidden[1] = splitterScreen;
    } else {
        // A name without a screen, such as "pushbtn3", leaves the present screen in view.
        return;
    }
    // Both others are hidden before the chosen one is shown, so two screens are not visible
    // together; clicking the current button again ends in the same state.
    hidden[0]->setVisible(false);
    hidden[1]->setVisible(false);
    shown->setVisible(true);
}

bool FormSwitch::eventFilter(CkuvObject *, CkuvEvent *) { return false; }

void FormSwitch::mousePressEvent(CkuvMouseEvent *) {}

} // namespace Zarvik
