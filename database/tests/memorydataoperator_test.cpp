// The memory data operator: stored values, conversions on reading, and the
// data-sensor events every write posts.
#include "database/kuvmemorydataoperator.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor_p.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarvik;

namespace {

// Checks the memory operator from two sides: what its read calls return, and which events reach an
// object bound to the data sensor. A write through op stores a value and posts an event; tick
// fires the sensor's timer by hand, display turns what arrives into Delivery records, and the
// tests compare that list. The application has to exist before the sensor is fetched, and display
// is unbound before the application goes. Ids 1, 2, 3 and 1001 are bound; other ids are used for
// storage checks.
struct Delivery {
    int uid;
    int type;
    std::string value;
    bool operator==(const Delivery &o) const { return uid == o.uid && type == o.type && value == o.value; }
};

std::ostream &operator<<(std::ostream &os, const Delivery &d)
{
    return os << "{id " << d.uid << " type " << d.type << " value " << d.value << "}";
}

// The sensor type alone decides the cast, so the number an event carries must agree with its real
// class; a wrong pairing would be undefined behaviour, not a test failure.
std::string valueText(const CkuvDataSensorEvent *e)
{
    // Switching on an int lets plain numbers such as 9 stand beside the named enumerators.
    switch (int(e->sensorType())) {
    case CkuvDataSensorEvent::Bool:
        return static_cast<const CkuvBoolDataSensorEvent *>(e)->value() ? "true" : "false";
    case CkuvDataSensorEvent::Int:
        return std::to_string(static_cast<const CkuvIntDataSensorEvent *>(e)->value());
    case CkuvDataSensorEvent::Double:
        return std::to_string(static_cast<const CkuvDoubleDataSensorEvent *>(e)->value());
    case CkuvDataSensorEvent::ByteArray:
        return static_cast<const CkuvByteArrayDataSensorEvent *>(e)->value().constData();
    // This is the type that notify posts. The event is not asked for a value, so a dash fills the
    // field.
    case 9:
        return "-";
    // Caller-chosen types, such as the 10 passed to writeAsAny below, end up here and are read as
    // text.
    default:
        return static_cast<const CkuvAnyDataSensorEvent *>(e)->value().toStdString();
    }
}

class Display : public CkuvObject {
public:
    // The event is turned into plain values at once, so the log does not depend on the event
    // living on.
    void dataSensorEvent(CkuvDataSensorEvent *e) override { log.push_back({e->uid(), e->sensorType(), valueText(e)}); }
    std::vector<Delivery> log;
};

class MemoryDataOperator : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.reset(new CkuvApplicationPlus);
        sensor = CkuvApplicationPlus::dataSensor();
        for (int id : {1, 2, 3, 1001})
            sensor->bind(id, &display);
    }
    void TearDown() override
    {
        // Unbinding comes before the last tick, so leftover events are flushed while display is no
        // longer a receiver.
        for (int id : {1, 2, 3, 1001})
            sensor->unbind(id, &display);
        tick(); // nothing stays pending for the next test
        app.reset();
    }
    // Sends the sensor a timer event with its own timer id, so delivery happens inside this call
    // without an event loop or waiting. The swap empties display.log, so a call returns just what
    // arrived since the previous one.
    std::vector<Delivery> tick()
    {
        CkuvTimerEvent e(sensor->d_func()->timerId);
        CkuvApplicationPlus::sendEvent(sensor, &e);
        std::vector<Delivery> log;
        log.swap(display.log);
        return log;
    }

    std::unique_ptr<CkuvApplicationPlus> app;
    CkuvDataSensor *sensor = nullptr;
    Display display;
    CkuvMemoryDataOperator op{100};
};

} // namespace

TEST_F(MemoryDataOperator, EveryWriteStoresAndPosts)
{
    EXPECT_EQ(op.dataOperatorType(), CkuvAbstractDataOperator::MemoryDataOperator);
    EXPECT_EQ(op.maxDataCount(), 100);
    // Without merging, the two writes to id 2 stay two events, and both show up in the tick.
    const auto merge = CkuvDataSensorEvent::NoMerge;
    op.writeAsBool(1, true, merge);
    op.writeAsInt(2, -7, merge);
    op.writeAsDouble(1001, 100.98, merge);
    op.writeAsByteArray(3, CkuvByteArray("bytes"), merge);
    op.writeAsAny(2, CkuvVariant(std::string("any")), CkuvDataSensorEvent::SensorType(10), merge);
    op.notify(1, merge);
    // Deliveries follow the order of the writes, not of the ids: 1001 comes before 3. The second
    // number is the sensor type, such as 4 for a double.
    EXPECT_EQ(tick(), (std::vector<Delivery>{{1, 1, "true"},
                                             {2, 2, "-7"},
                                             {1001, 4, std::to_string(100.98)},
                                             {3, 8, "bytes"},
                                             {2, 10, "any"},
                                             {1, 9, "-"}}));
    EXPECT_EQ(op.dataCount(), 4); // id 2 was rewritten, not added
    EXPECT_EQ(op.readAsAny(2).toStdString(), "any");
    EXPECT_TRUE(op.readAsBool(1)); // notify changed nothing
    EXPECT_DOUBLE_EQ(op.readAsDouble(1001), 100.98);
}

TEST_F(MemoryDataOperator, ReadingConvertsOrGivesTheEmptyValue)
{
    // Id 5 has not been written, so the reads have to fall back to a zero or empty value of the
    // requested type.
    EXPECT_EQ(op.readAsInt(5), 0);
    EXPECT_FALSE(op.readAsBool(5));
    EXPECT_EQ(op.readAsDouble(5), 0.0);
    EXPECT_TRUE(op.readAsByteArray(5).isEmpty());
    EXPECT_FALSE(op.readAsAny(5).isValid());

    op.writeAsDouble(1, 2.75, CkuvDataSensorEvent::NoMerge);
    // The expected number comes from the variant's own conversion, so this ties the operator to
    // that rule without fixing how 2.75 is rounded.
    EXPECT_EQ(op.readAsInt(1), CkuvVariant(2.75).toInt());
    op.writeAsInt(2, 12, CkuvDataSensorEvent::NoMerge);
    EXPECT_TRUE(op.readAsByteArray(2).isEmpty()); // only byte-array writes read as bytes
    op.writeAsByteArray(3, CkuvByteArray("ab"), CkuvDataSensorEvent::NoMerge);
    EXPECT_EQ(op.readAsByteArray(3), CkuvByteArray("ab"));
    for (int id = 10; id < 10 + 150; ++id) // more than the maximum count is allowed
        op.writeAsInt(id, id, CkuvDataSensorEvent::NoMerge);
    // Ids 1 to 3 plus 150 new ones make 153, although the operator was built with a maximum of
    // 100.
    EXPECT_EQ(op.dataCount(), 153);
    tick();
}

TEST_F(MemoryDataOperator, MergedWritesOfOneIdDeliverOnlyTheLast)
{
    // Three merged writes before one tick leave a single event that carries the last value, 2.0.
    op.writeAsDouble(1001, 1.0, CkuvDataSensorEvent::Merge);
    op.writeAsDouble(1001, 1.0, CkuvDataSensorEvent::Merge);
    op.writeAsDouble(1001, 2.0, CkuvDataSensorEvent::Merge);
    EXPECT_EQ(tick(), (std::vector<Delivery>{{1001, 4, std::to_string(2.0)}}));
    // Two equal values still give two deliveries, so without merging an unchanged value is no
    // reason to drop an event.
    op.writeAsInt(2, 1, CkuvDataSensorEvent::NoMerge);
    op.writeAsInt(2, 1, CkuvDataSensorEvent::NoMerge);
    EXPECT_EQ(tick().size(), 2u);
}

TEST_F(MemoryDataOperator, TheBaseOperatorHoldsNothing)
{
    // Bare supplies just the two key conversions, so the reads, writes and notify below run the
    // base class's own code.
    struct Bare : CkuvAbstractDataOperator {
        // Inside the struct this name finds the enumerator inherited from the base, not the
        // fixture class of the same name.
        Bare() : CkuvAbstractDataOperator(MemoryDataOperator) {}
        int castUIDFromStringKey(const std::string &) override { return 0; }
        std::string castStringKeyFromUID(int) override { return std::string(); }
    } bare;
    EXPECT_EQ(bare.className(), "CkuvAbstractDataOperator");
    EXPECT_EQ(op.className(), "CkuvMemoryDataOperator");
    EXPECT_EQ(op.castUIDFromStringKey("x"), 0);
    EXPECT_EQ(op.castStringKeyFromUID(1), "");
    bare.writeAsInt(1, 5, CkuvDataSensorEvent::NoMerge);
    bare.notify(1, CkuvDataSensorEvent::NoMerge);
    EXPECT_EQ(bare.readAsInt(1), 0);
    EXPECT_FALSE(bare.readAsBool(1));
    EXPECT_EQ(bare.readAsDouble(1), 0.0);
    EXPECT_TRUE(bare.readAsByteArray(1).isEmpty());
    EXPECT_FALSE(bare.readAsAny(1).isValid());
    // Id 1 is bound to display, so an empty tick means that the base posted nothing, not that a
    // receiver was lacking.
    EXPECT_TRUE(tick().empty());
}
