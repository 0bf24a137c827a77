// Data-bound spin boxes: binding and loading ids, incoming events by kind
// and role, comparison of doubles, and what goes back to the storage.

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "sensor/kuvdoublespinboxsensor.h"
#include "sensor/kuvsensorbox_p.h"
#include "sensor/kuvspinboxsensor.h"
#include "sensor/tests/kuvsensortest.h"
#include "window/widgets/inputs/kuvlineedit.h"

#include <memory>

using namespace Zarvik;
using kuvtest::SensorTest;

namespace {

// Notes the id of each event it gets, so a test can tell that a posted value has been delivered.
class Watcher : public CkuvObject {
public:
    void dataSensorEvent(CkuvDataSensorEvent *e) override { seen.push_back(e->uid()); }
    std::vector<int> seen;
};

// Adds one to *count at each valueChanged(double) of the box; count has to stay valid as long as
// the connection does.
int valueSignals(CkuvObject *box, CkuvObject *receiver, int *count)
{
    return int(CkuvConnection::connection(box, "valueChanged(double)", receiver, [count](double) { ++*count; }));
}

} // namespace

TEST(SensorCompare, DoublesWithinThirteenDigits)
{
    using kuvsensor::sameValue;
    struct C {
        double a, b;
        bool same;
    };
    // The tolerance is 1e-12 times the smaller magnitude. At 1.0 it lets 1e-13 pass but not 1e-11,
    // at 1e20 it is 1e8 and covers a gap of 1e6, and beside 0 it shrinks to 0, so even 1e-300
    // differs.
    for (const C &c : {C{1.0, 1.0 + 1e-13, true}, C{1.0, 1.0 + 1e-11, false}, C{0.0, 1e-300, false},
                       C{0.0, 0.0, true}, C{-5.0, -5.0, true}, C{1e20, 1e20 + 1e6, true}}) {
        EXPECT_EQ(sameValue(c.a, c.b), c.same) << c.a << " " << c.b;
    }
}

TEST_F(SensorTest, BindingAndLoading)
{
    item(501, 12);
    item(502, 80);
    CkuvSpinBoxSensor box;
    EXPECT_EQ(box.className(), "CkuvSpinBoxSensor");
    EXPECT_TRUE(box.inherits("CkuvSpinBox"));
    EXPECT_EQ(box.dataID(), 0u);
    EXPECT_EQ(box.maxDataID(), 0u);
    EXPECT_EQ(box.minDataID(), 0u);
    box.setDataID(0);
    EXPECT_EQ(box.value(), 0);
    box.setDataID(501);
    EXPECT_EQ(box.value(), 12);
    // The base setter makes the box differ from the storage without writing, so the reload below
    // has something to restore.
    box.CkuvSpinBox::setValue(3);
    box.setDataID(501); // the same id reloads
    EXPECT_EQ(box.value(), 12);
    box.setMaxDataID(502); // the int box waits for an event
    EXPECT_EQ(box.maximum(), 99);

    CkuvDoubleSpinBoxSensor dbox;
    dbox.setMaxDataID(502); // the double box loads at once
    EXPECT_DOUBLE_EQ(dbox.maximum(), 80.0);
    // The new minimum also lifts the value from 0 to 12, which is why the value is 12 further down
    // although id 999 loads nothing.
    dbox.setMinDataID(501);
    EXPECT_DOUBLE_EQ(dbox.minimum(), 12.0);
    dbox.setDataID(999); // not in the storage: unchanged
    EXPECT_DOUBLE_EQ(dbox.value(), 12.0);
}

// One box takes the events in order, so each row starts from the value and maximum the row before
// it left.
TEST_F(SensorTest, IncomingEventsByKindAndRole)
{
    CkuvSpinBoxSensor box;
    box.setRange(-10, 10);
    box.setDataID(21);
    box.setMaxDataID(22);
    // The value and maximum are those expected after the event, whether it changed anything or
    // not.
    struct E {
        CkuvDataSensorEvent *event;
        int value, maximum;
    };
    // The first five rows are accepted: two doubles cut toward zero, a bool as 1, a new maximum,
    // and a variant. The rest must leave 4 and 5 alone: an empty variant, the unsigned kind that
    // fromEvent does not take, a double no int can hold, id 0, and an id with no role.
    const E cases[] = {
        {new CkuvDoubleDataSensorEvent(21, 7.9, CkuvDataSensorEvent::NoMerge), 7, 10},
        {new CkuvDoubleDataSensorEvent(21, -7.9, CkuvDataSensorEvent::NoMerge), -7, 10},
        {new CkuvBoolDataSensorEvent(21, true, CkuvDataSensorEvent::NoMerge), 1, 10},
        {new CkuvIntDataSensorEvent(22, 5, CkuvDataSensorEvent::NoMerge), 1, 5},
        {new CkuvAnyDataSensorEvent(21, CkuvVariant(4LL), CkuvDataSensorEvent::Any, CkuvDataSensorEvent::NoMerge), 4,
         5},
        {new CkuvAnyDataSensorEvent(21, CkuvVariant(), CkuvDataSensorEvent::Any, CkuvDataSensorEvent::NoMerge), 4, 5},
        {new CkuvUIntDataSensorEvent(21, 3u, CkuvDataSensorEvent::NoMerge), 4, 5},
        {new CkuvDoubleDataSensorEvent(21, 1e30, CkuvDataSensorEvent::NoMerge), 4, 5},
        {new CkuvIntDataSensorEvent(0, 2, CkuvDataSensorEvent::NoMerge), 4, 5},
        {new CkuvIntDataSensorEvent(23, 2, CkuvDataSensorEvent::NoMerge), 4, 5},
    };
    const unsigned before = records()->recordLogCount();
    for (const E &c : cases) {
        box.dataSensorEvent(c.event);
        EXPECT_EQ(box.value(), c.value) << c.event->uid() << " kind " << c.event->sensorType();
        EXPECT_EQ(box.maximum(), c.maximum) << c.event->uid();
        // The handler is called directly rather than through the sensor, so the test still owns
        // the event.
        delete c.event;
    }
    EXPECT_EQ(records()->recordLogCount(), before); // incoming values are never written back

    // One id in two roles: only the value takes it.
    CkuvSpinBoxSensor both;
    both.setRange(0, 100);
    both.setDataID(12);
    both.setMaxDataID(12);
    // applyIncoming compares the value id first and stops there, so the 40 never reaches the
    // maximum.
    both.setDataValue(12, 40);
    EXPECT_EQ(both.value(), 40);
    EXPECT_EQ(both.maximum(), 100);
}

TEST_F(SensorTest, DoubleBoxIgnoresDifferencesBelowItsPrecision)
{
    CkuvDoubleSpinBoxSensor box;
    // With fewer decimals the box could round both small steps away, and the signal count would
    // say nothing about sameValue.
    box.setDecimals(13);
    box.setDataID(31);
    box.setDataValue(31, 1.0);
    int changes = 0;
    CkuvObject receiver;
    valueSignals(&box, &receiver, &changes);
    // A step of 1e-13 is inside the tolerance of 1e-12, so the setter is not even called.
    box.setDataValue(31, 1.0 + 1e-13);
    EXPECT_EQ(changes, 0);
    // Compared with the 1.0 still held, 1e-11 is outside the tolerance, so this one is set and
    // signalled.
    box.setDataValue(31, 1.0 + 1e-11);
    EXPECT_EQ(changes, 1);
}

TEST_F(SensorTest, MovingARoleUnbindsTheSharedId)
{
    CkuvSpinBoxSensor box;
    box.setRange(0, 100);
    box.setDataID(41);
    box.setMaxDataID(41);
    // Moving the maximum from 41 to 43 unbinds id 41 for the box as a whole, since unbind takes an
    // id and a box but no role. The value role keeps 41 as its id yet gets no more events for it.
    box.setMaxDataID(43);
    Watcher watcher;
    // Without a second receiver, a value of 0 could just mean that the post had not been delivered
    // yet.
    CkuvApplicationPlus::dataSensor()->bind(41, &watcher);
    CkuvApplicationPlus::dataSensor()->postValue(41, CkuvVariant(55), CkuvDataSensorEvent::Any,
                                                 CkuvDataSensorEvent::NoMerge);
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !watcher.seen.empty(); }));
    EXPECT_EQ(box.value(), 0);
    // The watcher has no unbinding of its own, so this must come before it goes out of scope.
    CkuvApplicationPlus::dataSensor()->unbind(41, &watcher);
}

TEST_F(SensorTest, LocalChangesWriteTheShownValueOnce)
{
    item(7, 0);
    item(9, 0);
    CkuvSpinBoxSensor box;
    box.setRange(0, 100);
    box.setDataID(7);
    const unsigned before = records()->recordLogCount();
    box.setValue(150);
    EXPECT_EQ(box.value(), 100);
    EXPECT_EQ(stored(7), 100); // the bounded value, never 150
    EXPECT_EQ(records()->recordLogCount(), before + 1);
    EXPECT_EQ(records()->currentRecordLog().UserID, "op7");
    // The box already shows 100, so applyLocal returns before setting or writing.
    box.setValue(100);
    EXPECT_EQ(records()->recordLogCount(), before + 1);

    // The unchanged count covers id 7 as well: lowering the limit below the shown 100 writes
    // nothing for the value either.
    box.setMaximum(80); // maximum id 0: only the limit
    EXPECT_EQ(box.maximum(), 80);
    EXPECT_EQ(records()->recordLogCount(), before + 1);
    // Id 9 holds 0, but binding does not load it, so the maximum is still 80 and the 90 below
    // counts as a change.
    box.setMaxDataID(9);
    box.setMaximum(90);
    EXPECT_EQ(stored(9), 90);

    // For setMaximum the type of the pointer picks the function, so a call through the base type
    // bypasses the write-back.
    CkuvSpinBox *plain = &box; // the spin box's own setter writes nothing
    const unsigned now = records()->recordLogCount();
    plain->setMaximum(95);
    EXPECT_EQ(stored(9), 90);
    EXPECT_EQ(records()->recordLogCount(), now);
}

// A local change is written whatever the storage holds: the box shows 3
// while the storage holds 10, and setting 10 writes it (and logs it).
TEST_F(SensorTest, LocalChangeIsWrittenWhenTheStorageHoldsItAlready)
{
    item(64, 10);
    CkuvSpinBoxSensor box;
    box.setRange(0, 100);
    box.setDataID(64);
    ASSERT_EQ(box.value(), 10);
    box.CkuvSpinBox::setValue(3); // the spin box's own setter writes nothing
    ASSERT_EQ(stored(64), 10);
    const unsigned before = records()->recordLogCount();
    // applyLocal compares 10 with the shown 3, not with the storage. The end of an edit goes the
    // other way: writeShown compares with the storage and would skip this write.
    box.setValue(10);
    EXPECT_EQ(box.value(), 10);
    EXPECT_EQ(records()->recordLogCount(), before + 1);
}

TEST_F(SensorTest, EditingFinishedWritesOnlyARealChange)
{
    item(61, 5);
    kuvtest::BaseWindow top;
    CkuvDoubleSpinBoxSensor *box = new CkuvDoubleSpinBoxSensor(&top);
    box->setDataID(61);
    top.show();
    kuvtest::flushPosted();
    const unsigned before = records()->recordLogCount();
    // The key and the focus loss each end an edit; writeShown finds 5 both in the box and in the
    // storage and returns.
    kuvtest::pressKey(box, 0x1004); // unchanged: nothing written
    kuvtest::focusEvent(box, false, 7);
    EXPECT_EQ(records()->recordLogCount(), before);

    box->selectAll();
    kuvtest::typeText(box, "42");
    kuvtest::pressKey(box, 0x1004);
    EXPECT_EQ(stored(61), 42);
    EXPECT_EQ(records()->recordLogCount(), before + 1);

    // Declared after the window, so it is destroyed before its parent.
    CkuvDoubleSpinBoxSensor unbound(&top);
    // With value id 0, applyLocal changes the box and skips the write; the key press then reaches
    // writeShown, which returns at once for id 0.
    unbound.setValue(3);
    kuvtest::pressKey(&unbound, 0x1004); // value id 0: nothing written
    EXPECT_EQ(records()->recordLogCount(), before + 1);
}

// The write on editing finished is connected under the name "internal_method":
// a disconnection by that name and the box takes it away, and nothing else.
TEST_F(SensorTest, EditingFinishedWriteGoesByItsName)
{
    item(62, 5);
    item(63, 5);
    kuvtest::BaseWindow top;
    CkuvSpinBoxSensor *whole = new CkuvSpinBoxSensor(&top);
    CkuvDoubleSpinBoxSensor *real = new CkuvDoubleSpinBoxSensor(&top);
    whole->setDataID(62);
    real->setDataID(63);
    top.show();
    kuvtest::flushPosted();
    const unsigned before = records()->recordLogCount();
    for (CkuvAbstractSpinBox *box : {static_cast<CkuvAbstractSpinBox *>(whole), static_cast<CkuvAbstractSpinBox *>(real)}) {
        // Names the same signal, receiver and id as the connection made in the constructor, and
        // must match it to take it away.
        CkuvConnection::disconnection<void>(box, "editingFinished()", box, IID_GEN(box, "internal_method"));
        box->selectAll();
        kuvtest::typeText(box, "42");
        kuvtest::pressKey(box, 0x1004);
    }
    // The typed text still becomes the value; only the step that stores it is gone.
    EXPECT_EQ(whole->value(), 42);
    EXPECT_EQ(stored(62), 5);
    EXPECT_EQ(stored(63), 5);
    EXPECT_EQ(records()->recordLogCount(), before);
}

TEST_F(SensorTest, DestroyedBoxIsUnbound)
{
    Watcher watcher;
    CkuvApplicationPlus::dataSensor()->bind(71, &watcher);
    {
        std::unique_ptr<CkuvDoubleSpinBoxSensor> box(new CkuvDoubleSpinBoxSensor);
        box->setDataID(71);
        box->setMaxDataID(72);
        // Posted while the box is alive but delivered only after the block has ended. If the
        // destructor left the binding in place, the sensor would call a deleted box.
        CkuvApplicationPlus::dataSensor()->postValue(71, CkuvVariant(3.0), CkuvDataSensorEvent::Any,
                                                     CkuvDataSensorEvent::NoMerge);
    }
    // Once the watcher has its event, the delivery round that could have reached the box has run.
    ASSERT_TRUE(kuvtest::pumpUntil([&] { return !watcher.seen.empty(); }));
    CkuvApplicationPlus::dataSensor()->unbind(71, &watcher);
}
