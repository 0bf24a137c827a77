// The road of one parameter change end to end: an edit in a bound double
// spin box is stored, sent to the PLC as a write-parameter datagram and
// logged with user, date and time; a value the PLC posts comes back into the
// box on the data sensor's next tick.

#include "datatransfer/kuvcommsourcefactory.h"
#include "plccommon/kuvplccommon.h"
#include "plccommon/tests/support/kuvplcpeer.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "sensor/tests/kuvsensortest.h"
#include "window/widgets/inputs/kuvlineedit.h"

#include <fstream>

using namespace Zarvik;
using kuvplctest::Bytes;
using kuvplctest::PlcPeer;
using kuvtest::SensorTest;

TEST_F(SensorTest, ParameterRoad)
{
    item(801, 10, 1);
    item(802, 20, 1);
    item(803, 30, 1);

    PlcPeer peer;
    unsigned short panelPort;
    {
        PlcPeer probe; // a port free a moment ago, for the panel
        panelPort = probe.port();
    }
    const std::string path = m_dir + "/plccommon.json";
    std::ofstream(path) << kuvplctest::description(peer.port(), panelPort,
                                                   ", {\"Type\": {\"ID\": 7, \"CycleTime\": 900}}"
                                                   ", {\"Type\": {\"ID\": 1, \"CycleTime\": 100, \"DataIDList\": [801]}}");
    CkuvAbstractCommSource *link = CkuvCommSourceFactory::get(1);
    ASSERT_NE(link, nullptr);
    link->setCommonFile(path);
    CkuvPlcCommon *plc = static_cast<CkuvPlcCommon *>(link);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return plc->isListening(); }));
    link->start();

    kuvtest::BaseWindow top;
    CkuvDoubleSpinBoxSensor *box = new CkuvDoubleSpinBoxSensor(&top);
    box->setGeometry(20, 20, 160, 30);
    box->setRange(0, 500);
    box->setSuffix(" bar");
    box->setDataID(801);
    top.show();
    kuvtest::flushPosted();
    EXPECT_EQ(box->text(), "10.00 bar");

    // The operator types a value and confirms it.
    const unsigned before = records()->recordLogCount();
    box->selectAll();
    kuvtest::typeText(box, "42");
    kuvtest::pressKey(box, 0x1004);
    EXPECT_EQ(stored(801), 42);

    const Bytes write = peer.receiveType(3);
    ASSERT_EQ(write.size(), 24u);
    EXPECT_EQ(PlcPeer::get32(write, 12), 801u);
    EXPECT_EQ(int(PlcPeer::get32(write, 18)), 42);

    ASSERT_EQ(records()->recordLogCount(), before + 1);
    const tagRecordData r = records()->currentRecordLog();
    EXPECT_EQ(r.ID, 801u);
    EXPECT_EQ(r.NewValue.toInt(), 42);
    EXPECT_EQ(r.OldValue.toInt(), 10);
    EXPECT_EQ(r.UserID, "op7");
    EXPECT_NE(r.Date, 0u);
    EXPECT_NE(r.Time, 0u);

    // The PLC posts a new value; the storage takes it and the data sensor
    // hands it to the box on its next tick.
    peer.send(PlcPeer::common(1001, 0, 1, PlcPeer::valueRecord(801, 4, 1, 77)), panelPort);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return box->value() == 77.0; }, 5000));
    kuvtest::flushPosted();
    EXPECT_EQ(box->text(), "77.00 bar");
    EXPECT_EQ(records()->recordLogCount(), before + 1); // incoming values are not logged again
    windowSystem().savePng("parameterroad.png");
}
