#include "moldhmi/mainwindow.h"

#include "datatransfer/kuvcommsourcefactory.h"
#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "window/widgets/kuvframe.h"
#include "window/widgets/kuvtoolbutton.h"

#include <algorithm>
#include <cstdio>

namespace Zarvik {

namespace {

CkuvFrame *plainFrame(CkuvWidget *parent, const char *name, int x, int y, int w, int h)
{
    CkuvFrame *f = new CkuvFrame(parent);
    f->setName(name);
    f->setGeometry(x, y, w, h);
    f->setFrameShape(CkuvFrame::Shape(0));
    return f;
}

CkuvLabel *centredLabel(CkuvWidget *parent, const char *name, int x, int y, int w, int h)
{
    CkuvLabel *l = new CkuvLabel(parent);
    l->setName(name);
    l->setGeometry(x, y, w, h);
    l->setAlignment(132);
    return l;
}

CkuvLabel *stepLabel(CkuvWidget *parent, const char *name, int x)
{
    CkuvLabel *l = new CkuvLabel(parent);
    l->setName(name);
    l->setGeometry(x, 30, 12, 12);
    return l;
}

CkuvToolButton *pageButton(CkuvWidget *parent, const char *name, int x)
{
    CkuvToolButton *b = new CkuvToolButton(parent);
    b->setName(name);
    b->setGeometry(x, 0, 120, 40);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

CustomMouseArea *touchArea(CkuvWidget *parent, const char *name, int x, int y, int w, int h)
{
    CustomMouseArea *a = new CustomMouseArea(parent);
    a->setName(name);
    a->setGeometry(x, y, w, h);
    return a;
}

const char *const OnlineImage = "./res/taskcomm-on.png";
const char *const OfflineImage = "./res/taskcomm-off.png";

} // namespace

void Ui_MainWindow::setupUi(CkuvMainWindow *MainWindow)
{
    MainWindow->setName("MainWindow");
    MainWindow->resize(800, 600);
    view = plainFrame(MainWindow, "view", 0, 54, 800, 475);
    statusbar = plainFrame(MainWindow, "statusbar", 0, 0, 800, 55);
    statusBG = hmiPictureLabel(statusbar, "statusBG", 0, 0, 800, 52, "./res/StatusBarBG.png", false);
    title2 = centredLabel(statusbar, "title2", 0, 24, 127, 22);
    title1 = centredLabel(statusbar, "title1", 0, 0, 127, 22);
    bmpStep1 = hmiPictureLabel(statusbar, "bmpStep1", 140, 0, 40, 42, "./res/SemiAuto.png", false);
    bmpStep2 = hmiPictureLabel(statusbar, "bmpStep2", 184, 0, 40, 42, "./res/moldopen.png", false);
    bmpStep4 = hmiPictureLabel(statusbar, "bmpStep4", 272, 0, 40, 42, "./res/moldopen.png", false);
    bmpStep3 = hmiPictureLabel(statusbar, "bmpStep3", 228, 0, 40, 42, "./res/moldopen.png", false);
    bmpStep5 = hmiPictureLabel(statusbar, "bmpStep5", 316, 0, 40, 42, "./res/moldopen.png", false);
    step1 = stepLabel(statusbar, "step1", 172);
    step2 = stepLabel(statusbar, "step2", 218);
    step4 = stepLabel(statusbar, "step4", 306);
    step3 = stepLabel(statusbar, "step3", 262);
    step5 = stepLabel(statusbar, "step5", 350);
    logo = hmiPictureLabel(statusbar, "logo", 380, 0, 131, 42, "./res/LOGO.png", true);
    host = hmiPictureLabel(statusbar, "host", 530, 0, 27, 22, OfflineImage, false);
    driver = hmiPictureLabel(statusbar, "driver", 570, 0, 27, 22, "./res/taskhyb-off.png", false);
    ammter = hmiPictureLabel(statusbar, "ammter", 620, 0, 27, 22, "./res/ammeteroff.png", false);
    ilom = hmiPictureLabel(statusbar, "ilom", 660, 0, 27, 22, "./res/taskilom-off.png", false);
    motor = hmiPictureLabel(statusbar, "motor", 530, 27, 27, 23, "./res/motoroff.png", false);
    hot1 = hmiPictureLabel(statusbar, "hot1", 570, 27, 27, 23, "./res/heateroff.png", false);
    hot2 = hmiPictureLabel(statusbar, "hot2", 620, 27, 27, 23, "./res/heateroff.png", false);
    usb = hmiPictureLabel(statusbar, "usb", 660, 27, 27, 23, "./res/usb.png", false);
    shotScreenBG = hmiPictureLabel(statusbar, "shotScreenBG", 710, 10, 32, 32, "./res/ScreenShot.png", false);
    user = hmiPictureLabel(statusbar, "user", 740, 10, 32, 32, "./res/priv.png", false);
    priv = centredLabel(statusbar, "priv", 770, 10, 24, 24);
    shotScreenBtn = touchArea(statusbar, "shotScreenBtn", 710, 10, 30, 30);
    shotScreenBtn->setFocusPolicy(0);
    userManagerBtn = touchArea(statusbar, "userManagerBtn", 740, 10, 51, 31);
    userManagerBtn->setFocusPolicy(0);
    userManagerBtn->setCheckable(true);
    sep = new CkuvFrame(MainWindow);
    sep->setName("sep");
    sep->setGeometry(2, 52, 788, 6);
    sep->setFrameShape(CkuvFrame::Shape(4));
    sep->setFrameShadow(CkuvFrame::SunkenShadow);
    sep->setLineWidth(1);
    prompt = plainFrame(MainWindow, "prompt", 0, 530, 800, 30);
    ckuvFrame = plainFrame(MainWindow, "ckuvFrame", 0, 560, 800, 40);
    chargeBtn = pageButton(ckuvFrame, "chargeBtn", 400);
    moldBtn = pageButton(ckuvFrame, "moldBtn", 160);
    overView = pageButton(ckuvFrame, "overView", 40);
    overView->setChecked(true);
    overView->setAutoRaise(false);
    overView->setArrowType(KUV::NoArrow);
    nozzleBtn = pageButton(ckuvFrame, "nozzleBtn", 640);
    ejeBtn = pageButton(ckuvFrame, "ejeBtn", 520);
    injeBtn = pageButton(ckuvFrame, "injeBtn", 280);
    customMouseArea = touchArea(ckuvFrame, "customMouseArea", 0, 0, 800, 42);
    translateUi(MainWindow);
    loadConnection(MainWindow);
}

void Ui_MainWindow::translateUi(CkuvMainWindow *MainWindow)
{
    MainWindow->setWindowTitle(tr("Form"));
    for (CkuvLabel *step : {step1, step2, step3, step4, step5})
        step->setText(tr("0"));
    priv->setText(tr("8"));
    overView->setText(tr("主画面"));
    moldBtn->setText(tr("模座"));
    injeBtn->setText(tr("射出"));
    chargeBtn->setText(tr("储料"));
    ejeBtn->setText(tr("托模"));
    nozzleBtn->setText(tr("座台"));
}

void Ui_MainWindow::loadConnection(CkuvMainWindow *MainWindow)
{
    Zarvik::MainWindow *w = static_cast<Zarvik::MainWindow *>(MainWindow);
    struct Toggle {
        CkuvToolButton *button;
        void (Zarvik::MainWindow::*handler)(bool);
        const char *id;
    };
    const Toggle toggles[] = {
        {chargeBtn, &Zarvik::MainWindow::chargeBtn_onToggled, "MainWindow::chargeBtn_onToggled(bool checked)"},
        {ejeBtn, &Zarvik::MainWindow::ejeBtn_onToggled, "MainWindow::ejeBtn_onToggled(bool checked)"},
        {injeBtn, &Zarvik::MainWindow::injeBtn_onToggled, "MainWindow::injeBtn_onToggled(bool checked)"},
        {moldBtn, &Zarvik::MainWindow::moldBtn_onToggled, "MainWindow::moldBtn_onToggled(bool checked)"},
        {nozzleBtn, &Zarvik::MainWindow::nozzleBtn_onToggled, "MainWindow::nozzleBtn_onToggled(bool checked)"},
        {overView, &Zarvik::MainWindow::overView_onToggled, "MainWindow::overView_onToggled(bool checked)"},
    };
    for (const Toggle &t : toggles) {
        void (Zarvik::MainWindow::*handler)(bool) = t.handler;
        CkuvConnection::connection(t.button, "toggled(bool )", w,
                                   std::function<void(bool)>([w, handler](bool checked) { (w->*handler)(checked); }),
                                   kuvConnectionId(w, t.id));
    }
    CkuvConnection::connection(
        customMouseArea, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", w,
        std::function<void(const CkuvPoint &, const CkuvPoint &)>(
            [w](const CkuvPoint &pos, const CkuvPoint &lastPos) { w->customMouseArea_onSwipeChanged(pos, lastPos); }),
        kuvConnectionId(w, "MainWindow::customMouseArea_onSwipeChanged(const CkuvPoint & pos, const CkuvPoint & lastPos)"));
}

MainWindow::MainWindow(CkuvWidget *parent)
    : CkuvMainWindow(parent, 0), m_ui(new Ui_MainWindow), m_pages(), m_numPadBox(nullptr), m_numPadNav(nullptr),
      m_lineTimer(0), m_lineOnline(false)
{
    storeherits("MainWindow");
    m_ui->setupUi(this);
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
    delete m_ui;
    delete m_numPadBox;
    delete m_numPadNav;
}

void MainWindow::initUI()
{
    createMainWindowPages(m_ui->view, m_pages);
    m_numPadBox = new NumPadBox(nullptr);
    m_numPadNav = new NumPadNavigation(nullptr);
    m_numPadNav->move(10, 60);
    m_ui->title2->setText(tr("状态显示"));
    m_ui->customMouseArea->setAttribute(KUV::WA_TransparentForMouseEvents);
    for (int p = ClampPage; p < PageCount; ++p)
        if (m_pages[p])
            m_pages[p]->hide();
    initLineStatus();
    setStepVisible(false);
    createConnection();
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

void MainWindow::setCommonVisible(CkuvWidget *widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

void MainWindow::createConnection()
{
    CkuvConnection::connection(m_numPadNav, "clicked()", this, std::function<void()>([this] { numPadNav_onClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadNav_onClicked()"));
    CkuvConnection::connection(m_numPadBox, "closeClicked()", this,
                               std::function<void()>([this] { numPadBox_onClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadBox_onClicked()"));
    CkuvConnection::connection(m_numPadBox, "enterClicked()", this,
                               std::function<void()>([this] { numPadBox_onEnterClicked(); }),
                               kuvConnectionId(this, "MainWindow::numPadBox_onEnterClicked()"));
}

void MainWindow::show()
{
    CkuvMainWindow::show();
    if (m_numPadNav)
        m_numPadNav->show();
}

void MainWindow::showPage(Page p, bool checked, const char *title)
{
    if (!m_pages[p])
        return;
    if (checked) {
        m_pages[p]->show();
        m_ui->title2->setText(tr(title));
    } else {
        m_pages[p]->hide();
    }
}

void MainWindow::overView_onToggled(bool checked) { showPage(OverviewPage, checked, "状态显示"); }
void MainWindow::moldBtn_onToggled(bool checked) { showPage(ClampPage, checked, "模座"); }
void MainWindow::injeBtn_onToggled(bool checked) { showPage(InjectionPage, checked, "射出"); }
void MainWindow::chargeBtn_onToggled(bool checked) { showPage(ChargingPage, checked, "储料"); }
void MainWindow::ejeBtn_onToggled(bool checked) { showPage(EjectorPage, checked, "托模"); }
void MainWindow::nozzleBtn_onToggled(bool checked) { showPage(NozzlePage, checked, "座台"); }

void MainWindow::customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos)
{
    CkuvFrame *bar = m_ui->ckuvFrame;
    const int x = std::max(-BarSlack, std::min(BarSlack, bar->x() + pos.x() - lastPos.x()));
    bar->move(x, bar->y());
}

void MainWindow::timerEvent(CkuvTimerEvent *)
{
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
    if (e->type() == 6 || e->type() == 7) {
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
    m_numPadBox->move(hmiKeepOnScreen(m_numPadNav->pos(), m_numPadBox->size()));
    m_numPadBox->show();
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
        f->setFocus(7);
    }
}

void MainWindow::numPadBox_onEnterClicked()
{
    m_numPadBox->setCurrentInputWidget(focusWidget());
    nextInput();
}

void MainWindow::nextInput()
{
    if (focusNextPrevChild(true))
        if (CkuvWidget *f = focusWidget())
            f->activeWindow();
}

} // namespace Zarvik
