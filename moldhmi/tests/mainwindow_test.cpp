// The panel's main window in process on the memory screen, against the
// loopback PLC peer: page switching, the line-status icon, the key echo,
// the number pad and its button, the bottom bar's swipe, and a value typed
// on the pad through the input fifo reaching the PLC and the records.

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
#include "moldhmi/custommousearea.h"
#include "moldhmi/hmifont.h"
#include "moldhmi/mainwindow.h"
#include "moldhmi/numpadbox.h"
#include "moldhmi/numpadnavigation.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_mainwindow.h"
#include "plccommon/kuvplccommon.h"
#include "plccommon/tests/support/kuvplcpeer.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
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
using kuvplctest::Bytes;
using kuvplctest::PlcPeer;

namespace {

// The colour of the picture files the build draws for the status icons.
const kuint32 OnGreen = 0x20b040;
const kuint32 OffGrey = 0x808080;

const testing::Environment *const panelEnvironment =
    testing::AddGlobalTestEnvironment(new hmitest::PanelEnvironment("moldhmi"));

// The PLC's side: answers every line-status request with "online" and
// keeps the write-parameter frames it receives.
class PlcResponder {
public:
    explicit PlcResponder(unsigned short panelPort)
        : m_panelPort(panelPort), m_thread([this] { run(); })
    {
    }
    ~PlcResponder()
    {
        m_stop = true;
        m_thread.join();
    }
    unsigned short port() const { return m_peer.port(); }
    void send(const Bytes &frame) { m_peer.send(frame, m_panelPort); }
    std::vector<Bytes> writes()
    {
        CkuvMutexLocker l(&m_mutex);
        return m_writes;
    }

private:
    void run()
    {
        while (!m_stop) {
            const Bytes f = m_peer.receive(50);
            if (f.size() < 10)
                continue;
            const unsigned short type = PlcPeer::get16(f, 4);
            if (type == 7)
                m_peer.send(PlcPeer::lineStatus(3), m_panelPort);
            else if (type == 3) {
                CkuvMutexLocker l(&m_mutex);
                m_writes.push_back(f);
            }
        }
    }

    PlcPeer m_peer;
    unsigned short m_panelPort;
    std::atomic<bool> m_stop{false};
    CkuvMutex m_mutex;
    std::vector<Bytes> m_writes;
    std::thread m_thread;
};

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

    // The PLC link pointed at a responding PLC and started.
    CkuvPlcCommon *startLink()
    {
        unsigned short panelPort;
        {
            PlcPeer probe; // a port free a moment ago, for the panel
            panelPort = probe.port();
        }
        m_plc.reset(new PlcResponder(panelPort));
        std::ofstream("plccommon.json") << kuvplctest::description(
            m_plc->port(), panelPort,
            ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}"
            ", {\"Type\": {\"ID\": 1, \"CycleTime\": 100, \"DataIDList\": [1107296654, 536871063]}}");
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
};

int visiblePages(MainWindow *w)
{
    int n = 0;
    for (int p = 0; p < MainWindow::PageCount; ++p)
        n += w->page(MainWindow::Page(p))->isVisible() ? 1 : 0;
    return n;
}

template <typename T>
T *childNamed(CkuvObject *parent, const std::string &name)
{
    for (CkuvObject *c : parent->children())
        if (c->name() == name)
            return static_cast<T *>(c);
    return nullptr;
}

int runFifoTool(std::vector<std::string> args)
{
    args.insert(args.begin(), {kuvtest::fifoToolPath(), "-k", std::to_string(kuvtest::testFifoKey()), "-t", "30000"});
    return kuvtest::waitProgram(kuvtest::startProgram(args));
}

int countRows(const char *sql)
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2("database.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

TEST_F(Panel, EachPageButtonShowsItsPageAndTitle)
{
    MainWindow *w = open();
    Ui_MainWindow *ui = w->ui();
    EXPECT_TRUE(ui->overView->isChecked());
    EXPECT_TRUE(w->page(MainWindow::OverviewPage)->isVisible());
    EXPECT_EQ(visiblePages(w), 1);
    EXPECT_EQ(ui->title2->text(), "状态显示");
    windowSystem().savePng("moldhmi_page_overview.png");

    struct Step {
        CkuvToolButton *button;
        MainWindow::Page page;
        const char *title;
        const char *png;
    } steps[] = {
        {ui->moldBtn, MainWindow::ClampPage, "模座", "moldhmi_page_clamp.png"},
        {ui->injeBtn, MainWindow::InjectionPage, "射出", "moldhmi_page_injection.png"},
        {ui->chargeBtn, MainWindow::ChargingPage, "储料", "moldhmi_page_charging.png"},
        {ui->ejeBtn, MainWindow::EjectorPage, "托模", "moldhmi_page_ejector.png"},
        {ui->nozzleBtn, MainWindow::NozzlePage, "座台", "moldhmi_page_nozzle.png"},
        {ui->overView, MainWindow::OverviewPage, "状态显示", nullptr},
        {ui->injeBtn, MainWindow::InjectionPage, "射出", nullptr},
    };
    for (const Step &s : steps) {
        kuvtest::click(s.button, 60, 20);
        kuvtest::flushPosted();
        EXPECT_TRUE(s.button->isChecked()) << s.title;
        EXPECT_TRUE(w->page(s.page)->isVisible()) << s.title;
        EXPECT_EQ(visiblePages(w), 1) << s.title;
        EXPECT_EQ(ui->title2->text(), s.title);
        if (s.png)
            windowSystem().savePng(s.png);
    }
}

TEST_F(Panel, KeysAreEchoedAndThePadSwapsPlacesWithItsButton)
{
    MainWindow *w = open();
    NumPadBox *pad = w->numPadBox();
    NumPadNavigation *nav = w->numPadNavigation();
    EXPECT_TRUE(nav->isVisible());
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(nav->pos(), CkuvPoint(10, 60));

    {
        kuvtest::StdoutCapture out;
        kuvtest::key(w->ui()->moldBtn, 0x41, true);
        kuvtest::key(w->ui()->moldBtn, 0x41, false);
        EXPECT_NE(out.text().find("moldBtn : 6\nmoldBtn : 7\n"), std::string::npos) << out.text();
    }

    nav->move(200, 150);
    w->numPadNav_onClicked();
    EXPECT_FALSE(nav->isVisible());
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->pos(), CkuvPoint(200, 120)); // kept whole on the screen: 600 - 480
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_numpad.png");
    pad->customMouseArea_onSwipeChanged(CkuvPoint(0, 0), CkuvPoint(50, 0));
    w->numPadBox_onClicked();
    EXPECT_TRUE(nav->isVisible());
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(nav->pos(), CkuvPoint(150, 120));
}

TEST_F(Panel, BarSwipeKeepsEveryPageButtonOnScreen)
{
    MainWindow *w = open();
    CkuvFrame *bar = w->ui()->ckuvFrame;
    w->customMouseArea_onSwipeChanged(CkuvPoint(30, 570), CkuvPoint(0, 570));
    EXPECT_EQ(bar->pos(), CkuvPoint(30, 560));
    w->customMouseArea_onSwipeChanged(CkuvPoint(500, 570), CkuvPoint(0, 570));
    EXPECT_EQ(bar->pos(), CkuvPoint(MainWindow::BarSlack, 560));
    w->customMouseArea_onSwipeChanged(CkuvPoint(0, 570), CkuvPoint(900, 570));
    EXPECT_EQ(bar->pos(), CkuvPoint(-MainWindow::BarSlack, 560));
}

// A swipe through the input fifo moves the bottom bar; a tap through the
// fifo on a page button then moves to that page.
TEST_F(Panel, SwipeAndTapThroughTheInputFifo)
{
    MainWindow *w = open();
    CkuvFrame *bar = w->ui()->ckuvFrame;
    ASSERT_EQ(runFifoTool({"pointer", "300", "580", "1"}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return CkuvApplication::mouseButtons() != 0; }));
    usleep(200 * 1000); // the window system passes moves on at most every 150 ms
    ASSERT_EQ(runFifoTool({"pointer", "280", "580", "1"}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return bar->x() != 0; }));
    ASSERT_EQ(runFifoTool({"pointer", "280", "580", "0"}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return CkuvApplication::mouseButtons() == 0; }));
    EXPECT_EQ(bar->x(), -20);
    // Ejector button at bar x 520..640.
    ASSERT_EQ(runFifoTool({"tap", "560", "580"}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->ui()->ejeBtn->isChecked(); }));
    EXPECT_TRUE(w->page(MainWindow::EjectorPage)->isVisible());
    EXPECT_EQ(visiblePages(w), 1);
}

// The whole road: the link comes online and the status icon turns on; a
// value the PLC posts shows on the overview; a number typed on the pad
// through the input fifo reaches the PLC as a write and is logged.
TEST_F(Panel, PlcOnlineLiveValuesAndAValueTypedOnThePad)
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

    // A field of the overview bound to a parameter of the dictionary.
    CkuvDoubleSpinBoxSensor *field = new CkuvDoubleSpinBoxSensor(w->page(MainWindow::OverviewPage));
    field->setGeometry(640, 400, 120, 30);
    field->setRange(0, 999);
    field->setDecimals(0);
    field->setDataID(801);
    field->show();
    // The overview's clamp position field follows its data id.
    CkuvDoubleSpinBoxSensor *live = childNamed<CkuvDoubleSpinBoxSensor>(w->page(MainWindow::OverviewPage),
                                                                        "ckuvDoubleSpinBoxSensor");
    ASSERT_NE(live, nullptr);
    field->setFocus();
    kuvtest::flushPosted();
    EXPECT_EQ(field->value(), 10.0);

    m_plc->send(PlcPeer::common(1001, 0, 1, PlcPeer::valueRecord(1107296654, 4, 1, 123)));
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return live->value() == 123.0; }, 5000));

    const int before = countRows("SELECT COUNT(*) FROM Record WHERE ID = 801");
    // Tap the pad's button, then 4, 2 and Enter on the pad that opens there.
    ASSERT_EQ(runFifoTool({"tap", "42", "92"}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->numPadBox()->isVisible(); }, 10000));
    const CkuvPoint pad = w->numPadBox()->pos();
    ASSERT_EQ(runFifoTool({"tap", std::to_string(pad.x() + 217), std::to_string(pad.y() + 297)}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->numPadBox()->entryText() == "4"; }, 10000));
    ASSERT_EQ(runFifoTool({"tap", std::to_string(pad.x() + 137), std::to_string(pad.y() + 357)}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return w->numPadBox()->entryText() == "42"; }, 10000));
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_numpad_typed.png");
    ASSERT_EQ(runFifoTool({"tap", std::to_string(pad.x() + 297), std::to_string(pad.y() + 385)}), 0);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return field->value() == 42.0; }));

    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !m_plc->writes().empty(); }));
    const Bytes write = m_plc->writes().front();
    ASSERT_EQ(write.size(), 24u);
    EXPECT_EQ(PlcPeer::get32(write, 12), 801u);
    EXPECT_EQ(int(PlcPeer::get32(write, 18)), 42);
    EXPECT_TRUE(kuvtest::pumpUntil(
        [&] { return countRows("SELECT COUNT(*) FROM Record WHERE ID = 801") == before + 1; }, 3000));
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM Record WHERE ID = 801 AND NewValue = 42"), 1);
    kuvtest::flushPosted();
    windowSystem().savePng("moldhmi_overview_live.png");
}
