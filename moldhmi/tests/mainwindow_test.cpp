// The panel's main window in process on the memory screen, against the
// loopback PLC peer, driven only as the operator drives it: taps, drags and
// keys through the input fifo. Page switching, the line-status icon, the
// key echo, the number pad and its button, the bottom bar's swipe, a field
// of each page edited on the pad, and a value reaching the PLC and the
// records, or refused when out of range.

#include "controldata/kuvcontroldatafactory.h"
#include "database/kuvdbfactory.h"
#include "datastorage/kuvdbstoragefactory.h"
#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "moldhmi/tests/support/hmitestsupport.h"
#include "kernel/tests/kuvlooptest.h"
#include "kernel/tests/kuvprograms.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvfont.h"
#include "moldhmi/combinedpage.h"
#include "moldhmi/custommousearea.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "moldhmi/tests/support/kuvpanelplc.h"
#include "moldhmi/tests/support/kuvpanelscreen.h"
#include "moldhmi/tests/support/kuvpaneltap.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"
#include "ui_numpadbox.h"
#include "plccommon/kuvplccommon.h"
#include "plccommon/tests/support/kuvplcpeer.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvspinbox.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>

using namespace Zarvik;
using hmitest::windowSystem;
using hmitest::sourceDir;
using kuvpanel::countRows;
using kuvpanel::PlcResponder;
using kuvplctest::Bytes;
using kuvplctest::PlcPeer;

namespace {

// The colour of the picture files the build draws for the status icons.
const kuint32 OnGreen = 0x20b040;
const kuint32 OffGrey = 0x808080;

const testing::Environment *const panelEnvironment =
    testing::AddGlobalTestEnvironment(new hmitest::PanelEnvironment("moldhmi"));

class Panel : public testing::Test {
protected:
    void SetUp() override { CkuvControlDataFactory::instance(); }
    void TearDown() override
    {
        m_window.reset();
        windowSystem().records();
        CkuvCommSourceFactory::ruinInstance();
        m_plc.reset();
        CkuvControlDataFactory::ruinInstance();
    }

    MainWindow *open()
    {
        m_window.reset(new MainWindow(nullptr));
        m_window->resize(800, 600);
        m_window->show();
        kuvtest::flushPosted();
        return m_window.get();
    }

    bool tap(const kuvpanel::Spot &s) { return m_tap.tap(s.x, s.y); }
    bool tapPageButton(MainWindow::Page p)
    {
        return tap(kuvpanel::pageButton(p))
            && kuvtest::pumpUntil([&] { return m_window->page(p)->isVisible(); });
    }
    // Taps the keys of `keys` on the open pad (see kuvpanel::padKey).
    bool typeOnPad(const std::string &keys)
    {
        const CkuvPoint pad = m_window->numPadBox()->pos();
        for (char k : keys) {
            const kuvpanel::Spot s = kuvpanel::padKey(k);
            if (!m_tap.tap(pad.x() + s.x, pad.y() + s.y))
                return false;
        }
        return true;
    }
    bool openPad()
    {
        return tap(kuvpanel::PadButton) && kuvtest::pumpUntil([&] { return m_window->numPadBox()->isVisible(); });
    }
    bool movePadAside()
    {
        using namespace kuvpanel;
        const CkuvPoint grip(PadGrip.x, PadGrip.y);
        return m_tap.drag(grip, grip + CkuvPoint(PadAside.x - PadOrigin.x, PadAside.y - PadOrigin.y))
            && m_window->numPadBox()->pos() == CkuvPoint(PadAside.x, PadAside.y);
    }
    // The field of the page that the page's tap spot lands on.
    CkuvAbstractSpinBox *pageField(MainWindow::Page p)
    {
        const kuvpanel::FieldSpot &f = kuvpanel::PageField[p];
        CkuvWidget *w = CkuvApplication::widgetAt(CkuvPoint(f.at.x, f.at.y));
        while (w && !w->inherits("CkuvAbstractSpinBox"))
            w = w->parentWidget();
        return static_cast<CkuvAbstractSpinBox *>(w);
    }

    // The PLC link pointed at a responding PLC and started.
    CkuvPlcCommon *startLink()
    {
        m_plc.reset(new PlcResponder(kuvpanel::freePanelPort()));
        std::ofstream("plccommon.json") << kuvpanel::panelLinkDescription(*m_plc);
        CkuvAbstractCommSource *link = CkuvCommSourceFactory::get(1);
        link->setCommonFile("plccommon.json");
        CkuvPlcCommon *plc = static_cast<CkuvPlcCommon *>(link);
        EXPECT_TRUE(kuvtest::pumpUntil([&] { return plc->isListening(); }));
        link->start(CkuvThread::InheritPriority);
        return plc;
    }

    kuint32 pixel(int x, int y) { return windowSystem().logicalPixel(x, y) & 0xffffff; }

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PlcResponder> m_plc;
    kuvpanel::Tapper m_tap;
};

int visiblePages(MainWindow *w)
{
    int n = 0;
    for (int p = 0; p < MainWindow::PageCount; ++p)
        n += w->page(MainWindow::Page(p))->isVisible() ? 1 : 0;
    return n;
}

// A fingerprint of the screen inside `r` (every second pixel).
kuint64 screenHash(const CkuvRect &r)
{
    kuint64 h = 1469598103934665603ull;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            h = (h ^ (windowSystem().logicalPixel(x, y) & 0xffffff)) * 1099511628211ull;
    return h;
}

// Pixels inside `r` that are neither of the two given colours.
int otherPixels(const CkuvRect &r, kuint32 a, kuint32 b)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const kuint32 p = windowSystem().logicalPixel(x, y) & 0xffffff;
            n += (p != a && p != b) ? 1 : 0;
        }
    return n;
}

int pixelsOf(const CkuvRect &r, kuint32 colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (windowSystem().logicalPixel(x, y) & 0xffffff) == colour ? 1 : 0;
    return n;
}

CkuvRect globalRect(CkuvWidget *w) { return CkuvRect(w->mapToGlobal(CkuvPoint(0, 0)), w->size()); }

const char *const PageTitles[MainWindow::PageCount] = {"状态显示", "模座", "射出", "储料", "托模", "座台"};
const char *const PagePngs[MainWindow::PageCount] = {"moldhmi_page_overview.png", "moldhmi_page_clamp.png",
                                                     "moldhmi_page_injection.png", "moldhmi_page_charging.png",
                                                     "moldhmi_page_ejector.png", "moldhmi_page_nozzle.png"};

} // namespace

// Each page button, tapped, shows its page alone with its title: the page
// area and the title differ on screen from every other page's.
TEST_F(Panel, EachPageButtonShowsItsPageAndTitle)
{
    MainWindow *w = open();
    Ui_MainWindow *ui = w->ui();
    EXPECT_TRUE(ui->overView->isChecked());
    const CkuvRect view = globalRect(ui->view);
    const CkuvRect title = globalRect(ui->title2);
    std::vector<kuint64> views, titles;
    const MainWindow::Page order[] = {MainWindow::ClampPage,   MainWindow::InjectionPage, MainWindow::ChargingPage,
                                      MainWindow::EjectorPage, MainWindow::NozzlePage,    MainWindow::OverviewPage};
    for (MainWindow::Page p : order) {
        SCOPED_TRACE(PageTitles[p]);
        ASSERT_TRUE(tapPageButton(p));
        EXPECT_TRUE((ui->*MainWindow::pageTable[p].button)->isChecked());
        EXPECT_EQ(visiblePages(w), 1);
        EXPECT_EQ(ui->title2->text(), PageTitles[p]);
        kuvtest::flushPosted();
        windowSystem().savePng(PagePngs[p]);
        // The title is drawn (text on the status bar's colour) and differs
        // from the titles before; so does the page area.
        EXPECT_GT(otherPixels(title, 0x2b4a6f, 0x2b4a6f), 20);
        const kuint64 v = screenHash(view), t = screenHash(title);
        for (kuint64 seen : views)
            EXPECT_NE(v, seen);
        for (kuint64 seen : titles)
            EXPECT_NE(t, seen);
        views.push_back(v);
        titles.push_back(t);
        // The page's field is on screen where the operator taps it.
        CkuvAbstractSpinBox *field = pageField(p);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->name(), kuvpanel::PageField[p].name);
        EXPECT_TRUE(w->page(p)->isAncestorOf(field));
    }
    // Tapping the shown page's button again keeps it.
    ASSERT_TRUE(tap(kuvpanel::pageButton(MainWindow::OverviewPage)));
    EXPECT_TRUE(w->page(MainWindow::OverviewPage)->isVisible());
    EXPECT_EQ(visiblePages(w), 1);
}

// Every key press and release is echoed at each delivery: once under the
// field that takes it, and under every widget up to the window for a key
// that nobody takes and so climbs.
TEST_F(Panel, KeysAreEchoedAtEachDelivery)
{
    MainWindow *w = open();
    // The lines of a key that climbs from `from` to the window.
    auto climb = [](CkuvWidget *from, int type) {
        std::string lines;
        for (CkuvWidget *c = from; c; c = c->isWindow() ? nullptr : c->parentWidget())
            lines += c->name() + " : " + std::to_string(type) + "\n";
        return lines;
    };
    ASSERT_TRUE(tapPageButton(MainWindow::ClampPage));
    CkuvAbstractSpinBox *field = pageField(MainWindow::ClampPage);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(tap(kuvpanel::PageField[MainWindow::ClampPage].at));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->focusWidget() == field; }));
    {
        // The field takes the digit's press; its release climbs.
        kuvtest::StdoutCapture out;
        ASSERT_TRUE(m_tap.stroke('5', '5'));
        EXPECT_EQ(out.text(), field->name() + " : 6\n" + climb(field, 7));
    }
    // The read-only field of the overview takes no letter.
    ASSERT_TRUE(tapPageButton(MainWindow::OverviewPage));
    CkuvAbstractSpinBox *shown = pageField(MainWindow::OverviewPage);
    ASSERT_TRUE(tap(kuvpanel::PageField[MainWindow::OverviewPage].at));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->focusWidget() == shown; }));
    EXPECT_EQ(climb(shown, 6), "ckuvDoubleSpinBoxSensor : 6\nOverView : 6\nview : 6\nMainWindow : 6\n");
    kuvtest::StdoutCapture out;
    ASSERT_TRUE(m_tap.stroke(0x41));
    EXPECT_EQ(out.text(), climb(shown, 6) + climb(shown, 7));
}

// The page buttons' connections carry their handlers' signature texts as
// ids: connected again under those ids, other slots replace the window's
// own (a tap then switches nothing), and the named handlers switch pages.
TEST_F(Panel, PageButtonsConnectToTheirNamedHandlers)
{
    MainWindow *w = open();
    Ui_MainWindow *ui = w->ui();
    struct Button {
        MainWindow::Page page;
        const char *id;
        void (MainWindow::*handler)(bool);
    } const buttons[] = {
        {MainWindow::OverviewPage, "MainWindow::overView_onToggled(bool checked)", &MainWindow::overView_onToggled},
        {MainWindow::ClampPage, "MainWindow::moldBtn_onToggled(bool checked)", &MainWindow::moldBtn_onToggled},
        {MainWindow::InjectionPage, "MainWindow::injeBtn_onToggled(bool checked)", &MainWindow::injeBtn_onToggled},
        {MainWindow::ChargingPage, "MainWindow::chargeBtn_onToggled(bool checked)", &MainWindow::chargeBtn_onToggled},
        {MainWindow::EjectorPage, "MainWindow::ejeBtn_onToggled(bool checked)", &MainWindow::ejeBtn_onToggled},
        {MainWindow::NozzlePage, "MainWindow::nozzleBtn_onToggled(bool checked)", &MainWindow::nozzleBtn_onToggled},
    };
    auto connect = [&](const Button &b, std::function<void(bool)> slot) {
        CkuvConnection::connection(ui->*MainWindow::pageTable[b.page].button, "toggled(bool )", w, std::move(slot),
                                   kuvConnectionId(w, b.id));
    };
    std::vector<int> checked;
    for (const Button &b : buttons)
        connect(b, [&checked, b](bool on) {
            if (on)
                checked.push_back(b.page);
        });
    for (int p = MainWindow::PageCount - 1; p >= 0; --p) {
        ASSERT_TRUE(tap(kuvpanel::pageButton(p)));
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return (ui->*MainWindow::pageTable[p].button)->isChecked(); }));
    }
    EXPECT_EQ(checked, std::vector<int>({5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(ui->title2->text(), "状态显示");
    EXPECT_EQ(visiblePages(w), 1);
    EXPECT_TRUE(w->page(MainWindow::OverviewPage)->isVisible());

    for (const Button &b : buttons)
        connect(b, [w, b](bool on) { (w->*b.handler)(on); });
    ASSERT_TRUE(tapPageButton(MainWindow::EjectorPage));
    EXPECT_EQ(ui->title2->text(), "托模");
    EXPECT_EQ(visiblePages(w), 1);
    // The pages are the five areas' own classes.
    EXPECT_NE(dynamic_cast<ClampIntergrated *>(w->page(MainWindow::ClampPage)), nullptr);
    EXPECT_NE(dynamic_cast<InjeIntergrated *>(w->page(MainWindow::InjectionPage)), nullptr);
    EXPECT_NE(dynamic_cast<ChargeIntergrated *>(w->page(MainWindow::ChargingPage)), nullptr);
    EXPECT_NE(dynamic_cast<EjeIntergrated *>(w->page(MainWindow::EjectorPage)), nullptr);
    EXPECT_NE(dynamic_cast<NozzleIntergrated *>(w->page(MainWindow::NozzlePage)), nullptr);
}

// The combined pages stand under the page area in the order clamp,
// injection, ejector, charging, nozzle, whichever page the operator opens
// first (here the charging page, then the ejector page).
TEST_F(Panel, CombinedPagesStandInTheirOrderUnderThePageArea)
{
    MainWindow *w = open();
    Ui_MainWindow *ui = w->ui();
    for (int p : {MainWindow::ChargingPage, MainWindow::EjectorPage}) {
        ASSERT_TRUE(tap(kuvpanel::pageButton(p)));
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return (ui->*MainWindow::pageTable[p].button)->isChecked(); }));
    }
    auto combined = [ui] {
        std::vector<std::string> names;
        for (CkuvObject *c : ui->view->children()) {
            if (dynamic_cast<ClampIntergrated *>(c))
                names.push_back("clamp");
            else if (dynamic_cast<InjeIntergrated *>(c))
                names.push_back("injection");
            else if (dynamic_cast<EjeIntergrated *>(c))
                names.push_back("ejector");
            else if (dynamic_cast<ChargeIntergrated *>(c))
                names.push_back("charging");
            else if (dynamic_cast<NozzleIntergrated *>(c))
                names.push_back("nozzle");
        }
        return names;
    };
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return combined().size() == 5; }));
    EXPECT_EQ(combined(), std::vector<std::string>({"clamp", "injection", "ejector", "charging", "nozzle"}));
    EXPECT_EQ(ui->title2->text(), "托模");
    EXPECT_EQ(visiblePages(w), 1);
}

// The pad's button opens the pad in its place; the pad's keys edit the
// entry; Close gives the place back to the button; both can be dragged and
// stay whole on the screen.
TEST_F(Panel, PadOpensEditsClosesAndMovesByTaps)
{
    MainWindow *w = open();
    NumPadBox *pad = w->numPadBox();
    NumPadNavigation *nav = w->numPadNavigation();
    EXPECT_TRUE(nav->isVisible());
    EXPECT_FALSE(pad->isVisible());
    ASSERT_TRUE(openPad());
    EXPECT_FALSE(nav->isVisible());
    EXPECT_EQ(pad->pos(), CkuvPoint(kuvpanel::PadOrigin.x, kuvpanel::PadOrigin.y));
    // Each spot of the table lands on its key.
    const char *keys = "987BC645321-0.EX";
    for (int area = 2; area <= 17; ++area) {
        const kuvpanel::Spot s = kuvpanel::padKey(keys[area == 2 ? 15 : area - 3]);
        EXPECT_TRUE(pad->keyArea(area)->geometry().contains(CkuvPoint(s.x, s.y))) << area;
    }

    struct Case {
        const char *keys;
        const char *shown;
    } cases[] = {
        {"1.5.", "1.5"}, // a second point is ignored
        {"C5-", "5"},    // the sign only leads
        {"C-12", "-12"},
        {"CB", ""}, // delete-last and clear on an empty text
        {"123B", "12"},
        {"C123C4", "4"},
        {"C1000", "1000"}, // a key tapped again at once counts twice
        {"C12345678901234567890", "1234567890123456"}, // capped at 16 characters
    };
    const CkuvRect edit = globalRect(pad->ui()->edit);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(typeOnPad(c.keys));
        EXPECT_EQ(pad->entryText(), c.shown);
        kuvtest::flushPosted();
        // The entry is drawn: ink in the entry line exactly when there is text.
        const int ink = otherPixels(edit, 0xf8f7ed, 0xffffff);
        if (*c.shown)
            EXPECT_GT(ink, 10);
        else
            EXPECT_EQ(ink, 0);
    }
    windowSystem().savePng("moldhmi_numpad.png");

    // Dragging the pad by its free top-left corner.
    const CkuvPoint at = pad->mapToGlobal(CkuvPoint(20, 30));
    ASSERT_TRUE(m_tap.drag(at, at + CkuvPoint(180, 90)));
    EXPECT_EQ(pad->pos(), CkuvPoint(190, 120)); // kept whole on the screen: 600 - 480
    // Close: the button comes back where the pad was.
    ASSERT_TRUE(typeOnPad("X"));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !pad->isVisible() && nav->isVisible(); }));
    EXPECT_EQ(nav->pos(), CkuvPoint(190, 120));
    // The button drags too, and a tap that moves it no more than 3 pixels
    // still opens the pad.
    const CkuvPoint button = nav->mapToGlobal(CkuvPoint(32, 32));
    ASSERT_TRUE(m_tap.drag(button, button + CkuvPoint(-100, 2000)));
    EXPECT_EQ(nav->pos(), CkuvPoint(90, 600 - nav->height()));
    EXPECT_FALSE(pad->isVisible());
    const CkuvPoint moved = nav->mapToGlobal(CkuvPoint(32, 32));
    ASSERT_TRUE(m_tap.drag(moved, moved + CkuvPoint(2, 1), 1));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return pad->isVisible(); }));
}

// A drag on the bottom bar moves it sideways, never so far that a page
// button leaves the screen; a tap on a button of the moved bar still works.
TEST_F(Panel, BarSwipeKeepsEveryPageButtonOnScreen)
{
    MainWindow *w = open();
    CkuvFrame *bar = w->ui()->ckuvFrame;
    ASSERT_TRUE(m_tap.drag(CkuvPoint(300, 580), CkuvPoint(280, 580)));
    EXPECT_EQ(bar->pos(), CkuvPoint(-20, 560));
    ASSERT_TRUE(m_tap.drag(CkuvPoint(200, 580), CkuvPoint(700, 585)));
    EXPECT_EQ(bar->pos(), CkuvPoint(MainWindow::BarSlack, 560));
    ASSERT_TRUE(m_tap.drag(CkuvPoint(700, 580), CkuvPoint(0, 580)));
    EXPECT_EQ(bar->pos(), CkuvPoint(-MainWindow::BarSlack, 560));
    kuvtest::flushPosted();
    // The bar's left end shows past the last button; the screen's right
    // edge shows the nozzle button.
    windowSystem().savePng("moldhmi_bar_swiped.png");
    // Ejector button, now at bar x 520..640 minus the slack.
    const kuvpanel::Spot eje = kuvpanel::pageButton(MainWindow::EjectorPage);
    ASSERT_TRUE(m_tap.tap(eje.x - MainWindow::BarSlack, eje.y));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->ui()->ejeBtn->isChecked(); }));
    EXPECT_TRUE(w->page(MainWindow::EjectorPage)->isVisible());
    EXPECT_EQ(visiblePages(w), 1);
}

// The line comes online and the status icon turns on; a value the PLC
// posts shows on the overview.
TEST_F(Panel, PlcOnlineAndLiveValues)
{
    CkuvPlcCommon *plc = startLink();
    MainWindow *w = open();
    CkuvLabel *host = w->ui()->host;
    const CkuvPoint icon = host->mapToGlobal(CkuvPoint(4, 11)); // beside the caption
    EXPECT_EQ(pixel(icon.x(), icon.y()), OffGrey);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return plc->lineStatus() == 3; }, 5000));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->lineShownOnline(); }, 3000));
    kuvtest::flushPosted();
    EXPECT_EQ(pixel(icon.x(), icon.y()), OnGreen);

    CkuvAbstractSpinBox *live = pageField(MainWindow::OverviewPage);
    ASSERT_NE(live, nullptr);
    const kuint64 before = screenHash(globalRect(live));
    m_plc->send(PlcPeer::common(1001, 0, 1, PlcPeer::valueRecord(kuvpanel::ClampPositionId, 4, 1, 123)));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return live->text() == "123.00mm"; }, 5000));
    kuvtest::flushPosted();
    EXPECT_NE(screenHash(globalRect(live)), before);
    windowSystem().savePng("moldhmi_overview_live.png");
}

// The whole road by touch: a tap gives a field the focus, the pad writes
// into it, OK commits. On the overview the field is bound to the machine:
// the PLC receives the value and a Record row is written. On every other
// page the field shows the value.
TEST_F(Panel, AFieldOfEachPageEditedOnThePad)
{
    startLink();
    MainWindow *w = open();
    ASSERT_TRUE(openPad());
    // The pad covers the fields where it opens: move it aside.
    ASSERT_TRUE(movePadAside());

    const std::string records = "SELECT COUNT(*) FROM Record WHERE ID = " + std::to_string(kuvpanel::ClampPositionId);
    const int rowsBefore = countRows(records);
    struct Step {
        MainWindow::Page page;
        const char *keys; // typed before OK
        double value;
    } steps[] = {
        {MainWindow::OverviewPage, "158B9", 159},
        {MainWindow::ClampPage, "12.5", 12.5},
        {MainWindow::InjectionPage, "37", 37},
        {MainWindow::ChargingPage, "8", 8},
        {MainWindow::EjectorPage, "4.25", 4.25},
        {MainWindow::NozzlePage, "66", 66},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(PageTitles[s.page]);
        if (s.page != MainWindow::OverviewPage) {
            ASSERT_TRUE(tapPageButton(s.page)) << CkuvApplication::mouseButtons() << " " << (CkuvWidget::mouseGrabber() ? "grab" : "") << (CkuvApplication::activePopupWidget() ? "popup" : "");
        }
        CkuvAbstractSpinBox *field = pageField(s.page);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(tap(kuvpanel::PageField[s.page].at));
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->focusWidget() == field; }));
        kuvtest::flushPosted();
        const kuint64 shownBefore = screenHash(globalRect(field));
        ASSERT_TRUE(typeOnPad(std::string("C") + s.keys + "E"));
        auto *dbl = static_cast<CkuvDoubleSpinBox *>(field);
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return dbl->value() == s.value; }));
        kuvtest::flushPosted();
        EXPECT_NE(screenHash(globalRect(field)), shownBefore);
    }
    windowSystem().savePng("moldhmi_nozzle_typed.png");

    // Only the overview's field is bound: one write, one row.
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !m_plc->writes().empty(); }));
    const Bytes write = m_plc->writes().front();
    ASSERT_EQ(write.size(), 24u);
    EXPECT_EQ(PlcPeer::get32(write, 12), kuvpanel::ClampPositionId);
    EXPECT_EQ(int(PlcPeer::get32(write, 18)), 159);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return countRows(records) == rowsBefore + 1; }, 3000));
    EXPECT_EQ(countRows(records + " AND NewValue = 159"), 1);
    EXPECT_EQ(m_plc->writes().size(), 1u);
}

// A number outside the field's range is refused on screen: the pad keeps
// the text and shows the range, nothing reaches the field, the PLC or the
// records; the corrected number then goes through alone.
TEST_F(Panel, AnOutOfRangeEntryIsRefusedAndNothingWritten)
{
    startLink();
    MainWindow *w = open();
    NumPadBox *pad = w->numPadBox();
    ASSERT_TRUE(openPad());
    ASSERT_TRUE(movePadAside());
    CkuvAbstractSpinBox *field = pageField(MainWindow::OverviewPage);
    ASSERT_NE(field, nullptr);
    auto *box = static_cast<CkuvDoubleSpinBox *>(field);
    const double old = box->value();
    const std::string records = "SELECT COUNT(*) FROM Record WHERE ID = " + std::to_string(kuvpanel::ClampPositionId);
    const int rowsBefore = countRows(records);

    ASSERT_TRUE(tap(kuvpanel::PageField[MainWindow::OverviewPage].at));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->focusWidget() == field; }));
    const CkuvRect hint(pad->mapToGlobal(CkuvPoint(NumPadBox::RangeHintArea[0], NumPadBox::RangeHintArea[1])),
                        CkuvSize(NumPadBox::RangeHintArea[2], NumPadBox::RangeHintArea[3]));
    for (const char *keys : {"C5000E", "C-1E"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(typeOnPad(keys));
        ASSERT_TRUE(kuvtest::pumpUntil([&] { return !pad->rangeHint().empty(); }));
        EXPECT_EQ(pad->rangeHint(), "0.00 ~ 380.00");
        EXPECT_EQ(pad->entryText(), std::string(keys).substr(1, std::string(keys).size() - 2));
        EXPECT_EQ(box->value(), old);
        EXPECT_EQ(w->focusWidget(), field); // the focus stays for correcting
        kuvtest::flushPosted();
        EXPECT_GT(pixelsOf(hint, NumPadBox::RangeHintColour), 20); // the range, in red
        windowSystem().savePng("moldhmi_numpad_refused.png");
    }
    // Typing clears the range; the corrected value is written alone.
    ASSERT_TRUE(typeOnPad("BBC"));
    EXPECT_TRUE(pad->rangeHint().empty());
    kuvtest::flushPosted();
    EXPECT_EQ(pixelsOf(hint, NumPadBox::RangeHintColour), 0);
    ASSERT_TRUE(typeOnPad("370E"));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return box->value() == 370.0; }));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return countRows(records) == rowsBefore + 1; }, 3000));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !m_plc->writes().empty(); }));
    const std::vector<Bytes> writes = m_plc->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(int(PlcPeer::get32(writes[0], 18)), 370);
    EXPECT_EQ(countRows(records + " AND NewValue = 370"), 1);
}

