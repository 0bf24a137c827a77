// The dialog: modal runs in a nested loop, closing, default buttons, arrow
// keys, centring and the extension.

#include "window/widgets/dialogs/kuvdialog.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuveventloop.h"
#include "kernel/kuvintproperty_p.h"
#include "kernel/kuvpointer.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/containers/kuvcontainerhelp_p.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/dialogs/kuvdialog_p.h"
#include "window/widgets/layouts/kuvlayout.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Zarvik {

namespace {

// Null is allowed and answers false, which suits the walks along the focus chain.
bool isPushButton(const CkuvWidget *w) { return w && w->inherits("CkuvPushButton"); }

// Flags with any of the low eight bits set keep the type they name; otherwise the widget becomes a
// Dialog.
int dialogFlags(int flags) { return (flags & 0xff) ? flags : flags | KUV::Dialog; }

} // namespace

CkuvDialogPrivate::~CkuvDialogPrivate() {}

// Makes `b` the one default button by switching the others in this window off; buttons in nested
// windows are skipped. mainDefault is the button to fall back on. With OK as mainDefault,
// setDefault(Cancel) switches OK off but still remembers it, and setDefault(nullptr) later
// switches Cancel off and OK on again.
void CkuvDialogPrivate::setDefault(CkuvPushButton *b)
{
    KUV_M(CkuvDialog);
    CkuvList<CkuvPushButton *> list;
    kuvCollectDescendants(m, "CkuvPushButton", list);
    bool hasMain = false;
    for (int i = 0; i < list.size(); ++i) {
        CkuvPushButton *pb = list.at(i);
        if (pb->window() != static_cast<CkuvWidget *>(m))
            continue;
        if (pb == mainDefault)
            hasMain = true;
        if (pb != b)
            pb->setDefault(false);
    }
    if (!b && hasMain)
        mainDefault->setDefault(true);
    // mainDefault is replaced only when it is not among this window's buttons, which includes the
    // case where it is null.
    if (!hasMain)
        mainDefault = b;
}

void CkuvDialogPrivate::setMainDefault(CkuvPushButton *b)
{
    // Cleared first so that setDefault() finds no main button and records `b` as the new one.
    mainDefault = nullptr;
    setDefault(b);
}

// Leaves mainDefault alone, so setDefault(nullptr) can bring the default button back.
void CkuvDialogPrivate::hideDefault()
{
    CkuvList<CkuvPushButton *> list;
    kuvCollectDescendants(mm_func(), "CkuvPushButton", list);
    for (int i = 0; i < list.size(); ++i)
        list.at(i)->setDefault(false);
}

CkuvDialog::CkuvDialog(CkuvWidget *parent, int flags)
    : CkuvWidget(new CkuvDialogPrivate, parent, dialogFlags(flags))
{
    init();
}

CkuvDialog::CkuvDialog(CkuvDialogPrivate *dd, CkuvWidget *parent, int flags)
    : CkuvWidget(dd, parent, dialogFlags(flags))
{
    init();
}

void CkuvDialog::init()
{
    m_className = "CkuvDialog";
    storeherits("CkuvDialog");
}

CkuvDialog::~CkuvDialog()
{
    KUV_D(CkuvDialog);
    // Hiding ends a running exec() loop; exec() learns the result here
    // since the dialog is gone when its loop returns.
    if (d->resultSink)
        *d->resultSink = d->resultCode;
    CkuvDialog::setVisible(false);
}

int CkuvDialog::exec()
{
    KUV_D(CkuvDialog);
    // The pointer is set only around a running loop, so a call from inside that loop is turned
    // away with -1.
    if (d->eventLoop) {
        std::printf("CkuvDialog::exec: Recursive call detected\n");
        std::fflush(stdout);
        return -1;
    }
    // Held back for the run, so that done() does not schedule a deletion; exec() deletes the
    // dialog itself once it has the result.
    const bool deleteOnClose = testAttribute(KUV::WA_DeleteOnClose);
    setAttribute(KUV::WA_DeleteOnClose, false);
    const bool wasModal = testAttribute(KUV::WA_ShowModal);
    setAttribute(KUV::WA_ShowModal, true);
    d->resultCode = 0;
    int result = 0;
    // The sink points to a local of this call, which outlives the dialog if a handler deletes it.
    int *outerSink = d->resultSink;
    d->resultSink = &result;
    CkuvPointer<CkuvObject> guard(this);
    setVisible(true);
    // Showing can run handlers that hide or delete the dialog at once. A loop started after that
    // would have no later hide to end it.
    if (!guard.isNull() && isVisible()) {
        CkuvEventLoop loop;
        d->eventLoop = &loop;
        loop.exec();
    }
    // Deleted while its loop ran: the destructor left the result behind.
    if (guard.isNull())
        return result;
    d->eventLoop = nullptr;
    d->resultSink = outerSink;
    setAttribute(KUV::WA_ShowModal, wasModal);
    // Read only after the loop has returned, so it includes the code that done() stores after
    // hiding. A plain hide leaves the 0 from the start. The copy in `result` stays valid after the
    // delete.
    result = d->resultCode;
    if (deleteOnClose)
        delete this;
    return result;
}

void CkuvDialog::done(int r)
{
    KUV_D(CkuvDialog);
    // Hiding can run handlers that delete the dialog, after which its members must not be touched.
    CkuvPointer<CkuvObject> guard(this);
    setVisible(false);
    if (guard.isNull())
        return;
    d->resultCode = r;
    // The close without a close event: hidden already, deleted later when
    // asked to be.
    if (testAttribute(KUV::WA_DeleteOnClose)) {
        // Cleared so that a second done() does not ask for the deletion again.
        setAttribute(KUV::WA_DeleteOnClose, false);
        deleteLater();
    }
}

void CkuvDialog::accept() { done(Accepted); }
void CkuvDialog::reject() { done(Rejected); }
int CkuvDialog::result() const { return d_func()->resultCode; }
void CkuvDialog::setResult(int r) { d_func()->resultCode = r; }

void CkuvDialog::setOrientation(KUV::Orientation o) { d_func()->orientation = o; }
KUV::Orientation CkuvDialog::orientation() const { return d_func()->orientation; }
CkuvWidget *CkuvDialog::extension() const { return d_func()->extension; }

void CkuvDialog::setExtension(CkuvWidget *w)
{
    KUV_D(CkuvDialog);
    // The dialog owns its extension: setting a new one, or null, deletes the old.
    delete d->extension;
    d->extension = w;
    if (!w)
        return;
    if (w->parentWidget() != this)
        w->setParent(this);
    w->hide();
}

void CkuvDialog::showExtension(bool show)
{
    KUV_D(CkuvDialog);
    // The wish is kept even when nothing can be shown yet; setVisible() passes it in again once
    // the dialog is up.
    d->doShowExtension = show;
    CkuvWidget *ext = d->extension;
    if (!ext || !testAttribute(KUV::WA_WState_Visible) || ext->isVisible() == show)
        return;
    if (show) {
        // Sizes and limits are saved because setFixedSize() below overwrites them. The layout is
        // switched off so that it does not rearrange the dialog's contents over the enlarged area.
        d->savedSize = size();
        d->savedMinimumSize = minimumSize();
        d->savedMaximumSize = maximumSize();
        if (layout())
            layout()->setEnabled(false);
        CkuvSize s = ext->sizeHint().expandedTo(ext->minimumSize()).boundedTo(ext->maximumSize());
        // A horizontal extension goes to the right, a vertical one below. For a dialog of 200 by
        // 100 and an extension of 80 by 150, horizontal gives a dialog of 280 by 150 with the
        // extension at x 200; vertical gives 200 by 250 with the extension at y 100, widened to
        // 200.
        if (d->orientation == KUV::Horizontal) {
            const int h = std::max(height(), s.height());
            ext->setGeometry(width(), 0, s.width(), h);
            setFixedSize(width() + s.width(), h);
        } else {
            const int w = std::max(width(), s.width());
            ext->setGeometry(0, height(), w, s.height());
            setFixedSize(w, height() + s.height());
        }
        ext->show();
    } else {
        ext->hide();
        // The limits go back before the resize, which the fixed size would otherwise block. The
        // minimum is kept at 1 or more each way.
        setMinimumSize(std::max(d->savedMinimumSize.width(), 1), std::max(d->savedMinimumSize.height(), 1));
        setMaximumSize(d->savedMaximumSize);
        resize(d->savedSize);
        if (layout())
            layout()->setEnabled(true);
    }
}

CkuvSize CkuvDialog::sizeHint() const
{
    const CkuvDialogPrivate *d = d_func();
    const CkuvSize s = CkuvWidget::sizeHint();
    if (!d->extension)
        return s;
    const CkuvSize e = d->extension->sizeHint();
    // Only the side shared with the extension counts here, as showExtension() adds the other one
    // itself. A hint of 200 by 100 with a horizontal extension of 80 by 150 gives 200 by 150.
    if (d->orientation == KUV::Horizontal)
        return CkuvSize(s.width(), std::max(s.height(), e.height()));
    return CkuvSize(std::max(s.width(), e.width()), s.height());
}

CkuvSize CkuvDialog::minimumSizeHint() const
{
    const CkuvDialogPrivate *d = d_func();
    const CkuvSize s = CkuvWidget::minimumSizeHint();
    if (!d->extension)
        return s;
    const CkuvSize e = d->extension->minimumSizeHint();
    if (d->orientation == KUV::Horizontal)
        return CkuvSize(s.width(), std::max(s.height(), e.height()));
    return CkuvSize(std::max(s.width(), e.width()), s.height());
}

void CkuvDialog::setVisible(bool visible)
{
    KUV_D(CkuvDialog);
    if (!visible) {
        if (isVisible())
            CkuvWidget::setVisible(false);
        // Done even when the dialog was hidden already, so that a waiting exec() returns in either
        // case.
        if (d->eventLoop)
            d->eventLoop->exit(0);
        return;
    }
    if (isVisible())
        return;
    if (!testAttribute(KUV::WA_Moved)) {
        // Automatic placement must not count as a position the caller chose, so WA_Moved is
        // cleared again and the next show can centre the dialog anew. The window state is put back
        // in case the move changed it.
        const int state = windowState();
        adjustPosition(parentWidget());
        setAttribute(KUV::WA_Moved, false);
        if (state != windowState())
            setWindowState(state);
    }
    CkuvWidget::setVisible(true);
    showExtension(d->doShowExtension);
    CkuvWidget *fw = window()->focusWidget();
    if (!fw)
        fw = this;
    // Applies when nothing useful has the focus yet. If the first widget that accepts focus is a
    // push button other than the main default, the main default gets the focus instead: with
    // Cancel first and OK as main default, OK is focused. Any other first widget, such as a text
    // field, is left alone.
    if (d->mainDefault && fw->focusPolicy() == KUV::NoFocus) {
        CkuvWidget *first = fw;
        while ((first = first->nextInFocusChain()) && first != fw && first->focusPolicy() == KUV::NoFocus) {
        }
        if (first && first != d->mainDefault && isPushButton(first))
            d->mainDefault->setFocus(KUV::OtherFocusReason);
    }
    // Without a main default, the first button in the focus chain that has autoDefault and accepts
    // focus becomes the default.
    if (!d->mainDefault && isWindow()) {
        CkuvWidget *w = fw;
        while ((w = w->nextInFocusChain()) && w != fw) {
            if (isPushButton(w)) {
                CkuvPushButton *pb = static_cast<CkuvPushButton *>(w);
                if (pb->autoDefault() && pb->focusPolicy() != KUV::NoFocus) {
                    pb->setDefault(true);
                    break;
                }
            }
        }
    }
    if (fw) {
        CkuvFocusEvent e(CkuvEvent::FocusIn, KUV::TabFocusReason);
        CkuvApplicationPlus::sendEvent(fw, &e);
    }
}

void CkuvDialog::showEvent(CkuvShowEvent *e)
{
    // Places the dialog again with the size it has by now, unless the window system sent the event
    // or a position was set.
    if (e->spontaneous() || testAttribute(KUV::WA_Moved))
        return;
    const int state = windowState();
    adjustPosition(parentWidget());
    setAttribute(KUV::WA_Moved, false);
    if (state != windowState())
        setWindowState(state);
}

void CkuvDialog::resizeEvent(CkuvResizeEvent *) {}

void CkuvDialog::closeEvent(CkuvCloseEvent *e)
{
    // Closing a visible dialog counts as rejecting it, so a running exec() answers Rejected.
    if (isVisible())
        reject();
    else
        e->accept();
}

void CkuvDialog::keyPressEvent(CkuvKeyEvent *e)
{
    switch (e->key()) {
    case KUV::KeyEscape: reject(); break;
    case KUV::KeyReturn:
    case KUV::KeyEnter: {
        CkuvList<CkuvPushButton *> list;
        kuvCollectDescendants(this, "CkuvPushButton", list);
        for (int i = 0; i < list.size(); ++i) {
            CkuvPushButton *pb = list.at(i);
            // Only the first visible default button counts. If it is disabled, the key does
            // nothing and no other button is tried.
            if (pb->isDefault() && pb->isVisible()) {
                if (pb->isEnabled())
                    pb->click();
                break;
            }
        }
        break;
    }
    case KUV::KeyLeft:
    case KUV::KeyUp:
    case KUV::KeyRight:
    case KUV::KeyDown: {
        CkuvWidget *f = CkuvApplication::focusWidget();
        // A focused widget with either of these policies keeps the arrow keys for itself;
        // otherwise Right and Down move the focus forward, Left and Up back.
        if (f && (f->focusPolicy() == 11 || f->focusPolicy() == 15)) {
            e->ignore();
            break;
        }
        focusNextPrevChild(e->key() == KUV::KeyRight || e->key() == KUV::KeyDown);
        break;
    }
    default: e->ignore(); break;
    }
}

bool CkuvDialog::eventFilter(CkuvObject *watched, CkuvEvent *e) { return CkuvObject::eventFilter(watched, e); }

bool CkuvDialog::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Only "modal" is handled here, and every other name goes on to the base class.
    if (name && argv && std::string(name) == "modal")
        return kuvBoolProperty(call, argv, isModal(), [this](bool on) { setModal(on); });
    return CkuvWidget::kuv_metacall(call, name, argv);
}

void CkuvDialog::adjustPosition(CkuvWidget *w)
{
    if (w)
        w = w->window();
    CkuvDesktopWidget *desktop = CkuvApplication::desktop();
    CkuvRect desk;
    if (desktop) {
        int screen;
        // The parent's screen comes first. Without a parent, a virtual desktop uses the screen
        // under the pointer.
        if (w)
            screen = desktop->screenNumber(w);
        else if (desktop->isVirtualDesktop())
            screen = desktop->screenNumber(CkuvCursor::pos());
        else
            screen = desktop->screenNumber(this);
        desk = desktop->availableGeometry(screen);
    }
    // Estimates the frame's left and top width from visible windows, as the distance between the
    // frame's corner and the contents. The search ends once both are known.
    int extraw = 0, extrah = 0;
    const std::vector<CkuvWidget *> &tops = CkuvApplication::topLevelWidgets();
    for (size_t i = 0; i < tops.size() && (extraw == 0 || extrah == 0); ++i) {
        CkuvWidget *t = tops[i];
        if (!t->isVisible())
            continue;
        extraw = std::max(extraw, t->geometry().left() - t->x());
        extrah = std::max(extrah, t->geometry().top() - t->y());
    }
    // Missing or unusually large values are replaced as a pair: 4 and 30 are kept, while 0 and 22
    // become 10 and 40.
    if (extraw == 0 || extrah == 0 || extrah >= 40 || extraw >= 10) {
        extraw = 10;
        extrah = 40;
    }
    CkuvPoint c;
    if (w) {
        const CkuvPoint g = w->mapToGlobal(CkuvPoint(0, 0));
        c = CkuvPoint(g.x() + w->width() / 2, g.y() + w->height() / 2);
    } else {
        c = CkuvPoint(desk.left() + (desk.right() - desk.left() + 1) / 2,
                      desk.top() + (desk.bottom() - desk.top() + 1) / 2);
    }
    // Turns the centre into the frame's top left corner. With the centre at 1000, a width of 300
    // and a frame of 10, x is 840. On a screen from 0 to 1023 the dialog would end at 1150, so x
    // becomes 1024 - 300 - 10 = 714.
    int x = c.x() - width() / 2 - extraw;
    int y = c.y() - height() / 2 - extrah;
    if (x + extraw + width() > desk.right() + 1)
        x = desk.right() + 1 - width() - extraw;
    // Tested after the right edge, so a dialog wider than the screen keeps its left side in view.
    if (x < desk.left())
        x = desk.left();
    if (y + extrah + height() > desk.bottom() + 1)
        y = desk.bottom() + 1 - height() - extrah;
    if (y < desk.top())
        y = desk.top();
    move(x, y);
}

} // namespace Zarvik
