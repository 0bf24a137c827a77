#include "moldhmi/mainwindow.h"

#include "controldata/kuvabstractcontroldata.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"
#include "window/kuvmcreceiver.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

namespace {

const char *const OnlineImage = "./res/taskcomm-on.png";
const char *const OfflineImage = "./res/taskcomm-off.png";
// Between the pages made after the first frame; longer than one round of
// the event loop, so the frame is out before the first is made.
const int PageInterval = 30;

// The order in which the combined pages stand under the page area (not the
// bar's order: the ejector page comes before the charging page).
const MainWindow::Page MadeOrder[] = {MainWindow::ClampPage, MainWindow::InjectionPage, MainWindow::EjectorPage,
                                      MainWindow::ChargingPage, MainWindow::NozzlePage};

} // namespace

// The page buttons' and the bar's connections carry arguments, which the
// form compiler does not write: they are made here, each with its handler's
// signature text as its id.
void MainWindow::loadConnection()
{
    MainWindow *w = this;
    Ui_MainWindow *ui = m_ui;
    // In the form's order: charging, ejector, injection, clamp, nozzle, overview.
    for (Page p : {ChargingPage, EjectorPage, InjectionPage, ClampPage, NozzlePage, OverviewPage}) {
        const PageEntry &e = pageTable[p];
        void (MainWindow::*handler)(bool) = e.handler;
        CkuvConnection::connection(ui->*e.button, "toggled(bool )", w,
                                   std::function<void(bool)>([w, handler](bool checked) { (w->*handler)(checked); }),
                                   kuvConnectionId(w, e.handlerId));
    }
    CkuvConnection::connection(
        ui->customMouseArea, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", w,
        std::function<void(const CkuvPoint &, const CkuvPoint &)>(
            [w](const CkuvPoint &pos, const CkuvPoint &lastPos) { w->customMouseArea_onSwipeChanged(pos, lastPos); }),
        kuvConnectionId(w, "MainWindow::customMouseArea_onSwipeChanged(const CkuvPoint & pos, const CkuvPoint & lastPos)"));
}

MainWindow::MainWindow(CkuvWidget *parent)
    : CkuvMainWindow(parent, 0), m_ui(new Ui_MainWindow), m_pages(), m_numPadBox(nullptr), m_numPadNav(nullptr),
      m_lineTimer(0), m_pageTimer(0), m_lineOnline(false)
{
    storeherits("MainWindow");
    m_ui->setupUi(this);
    loadConnection();
    initUI();
    m_lineTimer = startTimer(1000);
    if (CkuvApplication::instance())
        CkuvApplication::instance()->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    if (CkuvApplication::instance())
        CkuvApplication::instance()->removeEventFilter(this);
    killTimer(m_lineTimer);
    if (m_pageTimer > 0)
        killTimer(m_pageTimer);
    delete m_ui;
    delete m_numPadBox;
    delete m_numPadNav;
}

void MainWindow::initUI()
{
    m_pages[OverviewPage] = pageTable[OverviewPage].make(m_ui->view);
    m_numPadNav = new NumPadNavigation(nullptr);
    // The pad and its button float above the screen, whichever window the
    // window system raised last.
    m_numPadNav->setWindowFlags(m_numPadNav->windowFlags() | KUV::WindowStaysOnTopHint);
    m_numPadNav->move(10, 60);
    m_ui->title2->setText(tr("状态显示"));
    m_ui->customMouseArea->setAttribute(KUV::WA_TransparentForMouseEvents);
    initLineStatus();
    setStepVisible(false);
    createConnection();
}

// Pages are made in one fixed order, whichever is asked for first, so that
// the page area's children stand in the same order however the panel is used.
CkuvWidget *MainWindow::ensurePage(Page p)
{
    if (p == OverviewPage)
        return m_pages[p];
    for (Page q : MadeOrder) {
        if (!m_pages[q]) {
            // A page takes the focus while it is made, as it did when all were
            // made before the first frame; a focus given since (a tap) stays.
            CkuvWidget *had = focusWidget();
            m_pages[q] = pageTable[q].make(m_ui->view);
            m_pages[q]->hide();
            const bool tapped = m_operatorPressed || had != m_focusLeft.data();
            m_focusLeft = focusWidget();
            if (tapped && had && focusWidget() != had)
                had->setFocus(KUV::OtherFocusReason);
        }
        if (q == p)
            break;
    }
    return m_pages[p];
}

NumPadBox *MainWindow::ensureNumPadBox()
{
    if (m_numPadBox)
        return m_numPadBox;
    m_numPadBox = new NumPadBox(nullptr);
    m_numPadBox->setWindowFlags(m_numPadBox->windowFlags() | KUV::WindowStaysOnTopHint);
    CkuvConnection::connection(m_numPadBox, "closeClicked()", this,
                               std::function<void()>([this] { numPadBox_onClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadBox_onClicked()"));
    CkuvConnection::connection(m_numPadBox, "enterClicked()", this,
                               std::function<void()>([this] { numPadBox_onEnterClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadBox_onEnterClicked()"));
    CkuvConnection::connection(m_numPadBox, "entered()", this, std::function<void()>([this] { nextInput(); }),
                               kuvConnectionId(this, "MainWindow::nextInput()"));
    return m_numPadBox;
}

bool MainWindow::makeNextDeferred()
{
    for (Page p : MadeOrder)
        if (!m_pages[p]) {
            ensurePage(p);
            return true;
        }
    if (m_numPadBox)
        return false;
    ensureNumPadBox();
    return true;
}

void MainWindow::initLineStatus()
{
    for (CkuvWidget *w : {static_cast<CkuvWidget *>(m_ui->ammter), static_cast<CkuvWidget *>(m_ui->ilom),
                          static_cast<CkuvWidget *>(m_ui->hot2), static_cast<CkuvWidget *>(m_ui->usb)})
        w->hide();
}

void MainWindow::setStepVisible(bool visible)
{
    hmiSetPicture(m_ui->bmpStep1, "./res/hand.png");
    for (CkuvLabel *l : {m_ui->bmpStep2, m_ui->bmpStep3, m_ui->bmpStep4, m_ui->bmpStep5, m_ui->step1, m_ui->step2,
                         m_ui->step3, m_ui->step4, m_ui->step5})
        setCommonVisible(l, visible);
}

void MainWindow::showConfigurationFailure(bool dictionary, bool link)
{
    m_dictionaryFailed = dictionary;
    m_linkFailed = link;
    showFailures();
}

void MainWindow::showFailures()
{
    m_inputFailed = CkuvMCReceiver::inputFailure();
    m_recordsFailed = CkuvAbstractControlData::storeFailed();
    CkuvLabel *note = m_ui->title1;
    const bool dictionary = m_dictionaryFailed, link = m_linkFailed;
    if (!dictionary && !link && !m_inputFailed && !m_recordsFailed) {
        note->setText(std::string());
        return;
    }
    CkuvPalette palette = note->palette();
    palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(255, 64, 64)));
    palette.setBrush(CkuvPalette::WindowText, CkuvBrush(CkuvRgba(255, 64, 64)));
    note->setPalette(palette);
    // The most pressing first: a panel that cannot be touched, then records lost.
    note->setText(tr(m_inputFailed      ? "触摸输入失败"
                     : m_recordsFailed  ? "记录保存失败"
                     : dictionary && link ? "配置读取失败"
                     : dictionary       ? "字典读取失败"
                                        : "通讯配置错误"));
}

void MainWindow::setCommonVisible(CkuvWidget *widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

void MainWindow::createConnection()
{
    CkuvConnection::connection(m_numPadNav, "clicked()", this, std::function<void()>([this] { numPadNav_onClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadNav_onClicked()"));
}

void MainWindow::showEvent(CkuvShowEvent *e)
{
    CkuvMainWindow::showEvent(e);
    if (m_numPadNav && (!m_numPadBox || !m_numPadBox->isVisible()))
        m_numPadNav->show();
}

void MainWindow::pageButton_onToggled(Page page, bool checked)
{
    if (!checked && !m_pages[page])
        return;
    if (checked) {
        ensurePage(page)->show();
        m_ui->title2->setText(tr(pageTable[page].title));
    } else {
        m_pages[page]->hide();
    }
}

void MainWindow::customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos)
{
    CkuvFrame *bar = m_ui->ckuvFrame;
    const int x = std::max(-BarSlack, std::min(BarSlack, bar->x() + pos.x() - lastPos.x()));
    bar->move(x, bar->y());
}

void MainWindow::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() == m_pageTimer) {
        if (!makeNextDeferred()) {
            killTimer(m_pageTimer);
            m_pageTimer = -1;
        }
        return;
    }
    if (CkuvMCReceiver::inputFailure() != m_inputFailed ||
        CkuvAbstractControlData::storeFailed() != m_recordsFailed)
        showFailures();
    CkuvAbstractCommSource *link = CkuvCommSourceFactory::get(1);
    const bool online = link && link->lineStatus() == 3;
    if (online && !m_lineOnline) {
        m_lineOnline = true;
        hmiSetPicture(m_ui->host, OnlineImage);
    } else if (!online && m_lineOnline) {
        m_lineOnline = false;
        hmiSetPicture(m_ui->host, OfflineImage);
    }
}

bool MainWindow::eventFilter(CkuvObject *watched, CkuvEvent *e)
{
    // The window's first paint: the other pages are made after it, one per
    // tick, between taps.
    if (e->type() == CkuvEvent::Paint && watched == this && m_pageTimer == 0) {
        m_pageTimer = startTimer(PageInterval);
        m_focusLeft = focusWidget();
    }
    if (e->type() == CkuvEvent::MouseButtonPress || e->type() == CkuvEvent::KeyPress)
        m_operatorPressed = true;
    // Every delivery of a key is echoed: one the receiver does not take climbs
    // to its parents and is echoed under each.
    if (e->type() == CkuvEvent::KeyPress || e->type() == CkuvEvent::KeyRelease) {
        std::printf("%s : %d\n", watched ? watched->name().c_str() : "", int(e->type()));
        std::fflush(stdout);
    }
    return false;
}

void MainWindow::numPadNav_onClicked()
{
    if (!m_numPadNav)
        return;
    m_numPadNav->hide();
    NumPadBox *pad = ensureNumPadBox();
    pad->move(hmiKeepOnScreen(m_numPadNav->pos(), pad->size()));
    pad->show();
    if (CkuvWidget *f = focusWidget())
        f->activeWindow();
}

void MainWindow::numPadBox_onClicked()
{
    if (!m_numPadNav)
        return;
    m_numPadBox->hide();
    m_numPadNav->moveOnScreen(m_numPadBox->pos());
    m_numPadNav->show();
    if (CkuvWidget *f = focusWidget()) {
        f->activeWindow();
        f->setFocus(KUV::OtherFocusReason);
    }
}

// The pad asks which field it writes into; it moves on (entered) only after
// a value the field takes.
void MainWindow::numPadBox_onEnterClicked() { m_numPadBox->setCurrentInputWidget(focusWidget()); }

void MainWindow::nextInput()
{
    if (focusNextPrevChild(true))
        if (CkuvWidget *f = focusWidget())
            f->activeWindow();
}

} // namespace Zarvik
