/*
 * Tests the memory storage, the locking wrapper around it, and the events that changes send to the
 * data sensor. A write is converted to the item's type, compared with the stored value and, if it
 * differs, marked in Dirty and posted. Dirty is 0 for an item in step with the mirror, 1 for an
 * inserted, 2 for a changed and 3 for a deleted one. A change reaches the file in two steps:
 * syncToMemoryDB queues the dirty items as blocks, then the mirror's sync writes them. The later
 * tests run writers, event delivery and mirror commits on several threads to check order and
 * locking.
 */
#include "datastorage/kuvmemorydatastorage.h"
#include "datastorage/kuvsafememorystorage.h"
#include "support/kuvstoragetestsupport.h"
#include "kernel/messaging/kuvdatasensor_p.h"
#include "kernel/tests/kuvtestsupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Zarvik;
using namespace kuvstoragetest;

namespace {

typedef CkuvAbstractDataStorage S;

// Starts each test with four mirrored items and no pending changes. Neither storage nor mirror
// runs by itself, so a test sees Dirty states and file contents exactly between the steps it
// takes.
class MemoryStorageTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        storage.reset(new CkuvMemoryDataStorage(path("kuvmem.db"), nullptr, 0));
        storage->createLocalDB();
        storage->insertDataList({item(1, "speed", 3, CkuvVariant(10LL), CkuvVariant(5LL)),
                                 item(2, "temp", 8, CkuvVariant(1.5), CkuvVariant(2.5)),
                                 item(3, "label", 10, CkuvVariant(std::string("a")), CkuvVariant(std::string("d"))),
                                 item(4, "odd", 15, CkuvVariant(1LL))});
        // Both steps are needed here: the first clears the Dirty marks by queueing the inserts,
        // the second puts the rows in the file.
        storage->syncToMemoryDB();
        ASSERT_TRUE(storage->memoryDB()->sync());
        // 99 belongs to no item; watching it shows that writes to an unknown ID post nothing.
        probe.reset(new SensorProbe({1, 2, 3, 4, 99}));
        // Throws away what the setup may have posted, so later counts start at zero.
        probe->take();
    }
    void TearDown() override
    {
        probe.reset();
        storage.reset();
        TempDirTest::TearDown();
    }
    unsigned dirty(unsigned id) { return storage->queryField(id, "Dirty", S::DefaultField).toUInt(); }
    // Deleted items stay in the storage in state 3 until the next cycle, and selecting by Dirty
    // still finds them.
    size_t pendingDeletes()
    {
        return storage->queryDataListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::Equal).size();
    }
    // Reads the state through a selection by Dirty, which covers deleted items too. At most 3
    // takes in every state, and 99 lies outside them, so it stands for an item that is gone.
    unsigned rawDirty(unsigned id)
    {
        auto all = storage->queryDataListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::LessEqual);
        for (const auto &r : all)
            if (r.ID == id)
                return r.Dirty;
        return 99;
    }
    std::vector<RawRow> mirror(const std::string &sql = "SELECT ID, Value FROM kuv ORDER BY ID")
    {
        return rawQuery(path("kuvmem.db"), sql);
    }

    std::unique_ptr<CkuvMemoryDataStorage> storage;
    std::unique_ptr<SensorProbe> probe;
};

TEST_F(MemoryStorageTest, RealChangeMarksAndPostsOnce)
{
    // The text is converted to the item's integer type before it is stored, and the call returns
    // the old value, 10.
    CkuvVariant old = storage->updateValue(1, CkuvVariant(std::string("12")), true);
    EXPECT_EQ(old.type(), CkuvVariant::LongLong);
    EXPECT_EQ(old.toLongLong(), 10);
    CkuvVariant now = storage->queryValue(1u);
    EXPECT_EQ(now.type(), CkuvVariant::LongLong);
    EXPECT_EQ(now.toLongLong(), 12);
    // State 2 means changed since the last cycle.
    EXPECT_EQ(rawDirty(1), 2u);
    auto events = probe->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uid, 1);
    EXPECT_EQ(events[0].type, 10);
    // The last argument of updateValue sets whether the event may merge with a waiting one.
    EXPECT_EQ(events[0].merge, 1);
    EXPECT_EQ(events[0].value.toLongLong(), 12);

    // Equal after conversion: old value back, nothing marked, nothing posted.
    storage->syncToMemoryDB();
    EXPECT_EQ(storage->updateValue(1, CkuvVariant(12.0), false).toLongLong(), 12);
    EXPECT_EQ(storage->updateValue("speed", CkuvVariant(12), false).toLongLong(), 12);
    // Equality is judged on the converted value: 12.0 becomes the integer 12, which is already
    // stored, so the item stays in step.
    EXPECT_EQ(rawDirty(1), 0u);
    // A null value changes nothing; unknown ids give invalid and post nothing.
    EXPECT_EQ(storage->updateValue(1, CkuvVariant(), false).toLongLong(), 12);
    EXPECT_FALSE(storage->updateValue(99, CkuvVariant(1), false).isValid());
    EXPECT_FALSE(storage->updateValue("nobody", CkuvVariant(1), false).isValid());
    EXPECT_TRUE(probe->take().empty());
}

TEST_F(MemoryStorageTest, ConversionByValueType)
{
    // Pairs a value type with an input and the variant type it must be stored as. Types 0, 15 and
    // 17 have no conversion and give an invalid variant.
    struct Case {
        unsigned char type;
        CkuvVariant in;
        int outType;
    } cases[] = {
        {3, CkuvVariant(std::string("12")), CkuvVariant::LongLong}, {9, CkuvVariant(3), CkuvVariant::Double},
        {10, CkuvVariant(7), CkuvVariant::StdString},              {13, CkuvVariant(7), CkuvVariant::ULongLong},
        {16, CkuvVariant(true), CkuvVariant::ULongLong},           {15, CkuvVariant(1), CkuvVariant::Invalid},
        {0, CkuvVariant(1), CkuvVariant::Invalid},                 {17, CkuvVariant(1), CkuvVariant::Invalid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storage->toStoreValue(c.type, c.in).type(), c.outType) << int(c.type);
    // Type 15 stores the invalid conversion and reports it as a change.
    storage->updateValue(4, CkuvVariant(2), false);
    EXPECT_FALSE(storage->queryValue(4u).isValid());
    EXPECT_EQ(probe->take().size(), 1u);
    // The base storage hands values back unconverted.
    CkuvAbstractDataStorage base;
    EXPECT_EQ(base.toStoreValue(3, CkuvVariant(std::string("12"))).type(), CkuvVariant::StdString);
}

TEST_F(MemoryStorageTest, InsertDeleteAndRevive)
{
    {
        kuvtest::StdoutCapture out;
        storage->insertData(item(1, "other", 3, CkuvVariant(1LL)));
        EXPECT_EQ(out.text(), "CkuvMemoryDataStorage::insertData: ID= 1 Already Exists\n");
    }
    EXPECT_EQ(storage->nameID(1), "speed");
    // ID 0 cannot be stored, since 0 is the answer for an unknown name. The range count of 3
    // further down confirms that nothing was added.
    storage->insertData(item(0, "zero", 3, CkuvVariant(1LL)));
    EXPECT_EQ(storage->ID("zero"), 0u);

    storage->deleteData("speed");
    EXPECT_FALSE(storage->queryValue(1u).isValid());
    EXPECT_EQ(storage->ID("speed"), 0u);
    EXPECT_EQ(storage->nameID(1), "");
    // Four items less the deleted one; the range starts at 0 and would show an item stored there.
    EXPECT_EQ(storage->queryValueListBetween(0, 100).size(), 3u);
    EXPECT_EQ(storage->queryDataListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::Equal).size(), 1u);

    // Re-inserting before the sync revives the stored record, not the new one.
    storage->insertData(item(1, "new", 3, CkuvVariant(77LL)));
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 10);
    // The revived item counts as inserted again, so the next cycle writes its row anew.
    EXPECT_EQ(rawDirty(1), 1u);

    storage->deleteDataList(2u, S::Equal);
    storage->syncToMemoryDB();
    EXPECT_TRUE(storage->memoryDB()->sync());
    EXPECT_EQ(storage->ID("temp"), 0u);
    // Row 1 has the revived 10 and not the 77 from the second insert, and row 2 is gone.
    EXPECT_EQ(mirror(), (std::vector<RawRow>{{"1", "10"}, {"3", "a"}, {"4", "1"}}));
    // Deleting a missing id through Equal does nothing; Equal selects the id itself.
    storage->deleteDataList(42u, S::Equal);
    auto values = storage->queryValueList(42u, S::Equal);
    // Equal answers for the ID it was given, so an unknown one yields a single invalid entry and
    // not an empty list.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FALSE(values[0].isValid());
}

TEST_F(MemoryStorageTest, FieldUpdatesAndLists)
{
    // The field comes back as it would from a single byte: 257 - 256 = 1.
    storage->updateField(1, "RW", CkuvVariant(257), false);
    EXPECT_EQ(storage->queryField(1, "RW", S::DefaultField).toInt(), 1);
    EXPECT_EQ(rawDirty(1), 2u);
    storage->updateField(1, "Max", CkuvVariant(std::string("99")), false);
    // Max follows the item's value type, so the text 99 is kept as an integer.
    EXPECT_EQ(storage->queryField(1, "Max", S::DefaultField).type(), CkuvVariant::LongLong);
    // The name is the key for lookups by name and cannot be changed as a field.
    storage->updateField(1, "NameID", CkuvVariant(std::string("x")), false);
    EXPECT_EQ(storage->nameID(1), "speed");
    EXPECT_FALSE(storage->queryField(1, "DBSource", S::DefaultField).isValid());
    // Field changes mark the item but post no event.
    EXPECT_TRUE(probe->take().empty());

    // An item inserted since the last cycle takes field changes and stays an insert.
    storage->insertData(item(50, "fresh", 3, CkuvVariant(1LL)));
    storage->updateField(50, "RW", CkuvVariant(1), false);
    EXPECT_EQ(storage->queryField(50, "RW", S::DefaultField).toInt(), 1);
    // The state stays 1 although a field changed, because 1 already sends the whole record.
    EXPECT_EQ(rawDirty(50), 1u);

    // Mismatched lists change nothing.
    storage->updateValueList(S::IdList{1, 2, 3}, S::ValueList{CkuvVariant(1), CkuvVariant(2)}, false);
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 10);
    storage->updateValueList(S::NameList{"speed", "temp"}, S::ValueList{CkuvVariant(1), CkuvVariant(2)}, false);
    // One answer for each name asked, in a list of the same length; the unknown name is not
    // skipped.
    EXPECT_EQ(storage->queryValueList(S::NameList{"speed", "temp", "none"}).size(), 3u);
    EXPECT_EQ(storage->queryValue(2u).toDouble(), 2.0);
    EXPECT_EQ(probe->take().size(), 2u);

    {
        kuvtest::StdoutCapture out;
        // A field that cannot be selected by gives an empty list and one line of output.
        EXPECT_TRUE(storage->queryValueListByField("Name", S::DefaultField, CkuvVariant(1), S::Equal).empty());
        EXPECT_EQ(out.text(), "CkuvMemoryDataStorage::deleteDataListByField: Not Support ByFieldName\n");
    }
}

TEST_F(MemoryStorageTest, InsertedThenChangedStillReachesTheMirror)
{
    // The mirror has no row for this item yet. If the changes below turned its state from inserted
    // to changed, the cycle would send an update that matches no row, and the item would be
    // missing from the file. Kept as an insert, it carries the latest values, 5 and 9.
    storage->insertData(item(60, "late", 3, CkuvVariant(1LL)));
    storage->updateValue(60, CkuvVariant(5), false);
    storage->updateField(60, "Max", CkuvVariant(9), false);
    storage->syncToMemoryDB();
    EXPECT_TRUE(storage->memoryDB()->sync());
    EXPECT_EQ(mirror("SELECT ID, NameID, Value, Max FROM kuv WHERE ID = 60"),
              (std::vector<RawRow>{{"60", "late", "5", "9"}}));
}

TEST_F(MemoryStorageTest, ResetKeepsDeletedItemsDeleted)
{
    // Away from both the first value and the default, so that the 5 after the reset can only come
    // from the default.
    storage->updateValue(1, CkuvVariant(40), false);
    storage->deleteData(2);
    probe->take();
    storage->reset();
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 5);
    EXPECT_FALSE(storage->queryValue(2u).isValid());
    // Resetting must not mark the deleted item as changed, or the cycle would lose the delete and
    // leave its row in the mirror.
    EXPECT_EQ(pendingDeletes(), 1u);
    // The label goes from a to its default d, which counts as a change.
    EXPECT_EQ(rawDirty(3), 2u);
    EXPECT_TRUE(probe->take().empty());
    storage->syncToMemoryDB();
    EXPECT_TRUE(storage->memoryDB()->sync());
    EXPECT_EQ(mirror("SELECT ID FROM kuv ORDER BY ID"), (std::vector<RawRow>{{"1"}, {"3"}, {"4"}}));
}

// Until the next sync a deleted item is hidden from every lookup but the
// selections by dirty state, which find it whole.
TEST_F(MemoryStorageTest, DirtySelectionFindsDeletedItemsUntilSync)
{
    storage->deleteData(2);
    // A lookup without a result returns an empty record, recognised by ID 0.
    EXPECT_EQ(storage->queryData(2u).ID, 0u);
    const S::DataList deleted = storage->queryDataListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::Equal);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].ID, 2u);
    EXPECT_EQ(deleted[0].NameID, "temp");
    EXPECT_EQ(deleted[0].Value.toDouble(), 1.5);
    const S::ValueList values = storage->queryValueListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::Equal);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].toDouble(), 1.5);
    storage->syncToMemoryDB();
    // The item leaves the storage once its delete is queued; the mirror has not written anything
    // yet at this point.
    EXPECT_TRUE(storage->queryDataListByField("Dirty", S::DefaultField, CkuvVariant(3u), S::Equal).empty());
}

TEST_F(MemoryStorageTest, FailedRebuildIsReported)
{
    // Refuses each commit, so the rebuild behind createLocalDB fails after its rows are in place.
    sqlite3_commit_hook(storage->memoryDB()->sqliteDB()->m_db, [](void *) { return 1; }, nullptr);
    {
        kuvtest::StdoutCapture out;
        EXPECT_FALSE(storage->createLocalDB());
        EXPECT_NE(out.text().find("CkuvMemoryDB: cannot write the mirror: "), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("constraint failed"), std::string::npos) << out.text();
    }
    sqlite3_commit_hook(storage->memoryDB()->sqliteDB()->m_db, nullptr, nullptr);
    EXPECT_TRUE(storage->createLocalDB());
}

TEST_F(MemoryStorageTest, RefusedBlockKeepsItemsDirty)
{
    tagDBBlock filler;
    filler.operation = 99;
    // Fills the queue until it refuses a block; the unknown operation makes the fillers change no
    // row.
    while (storage->memoryDB()->push(filler)) {
    }
    storage->updateValue(1, CkuvVariant(11), false);
    storage->deleteData(3);
    storage->syncToMemoryDB();
    // The marks may be cleared only when the mirror has taken the block. Cleared earlier, the
    // change to 11 and the delete would be forgotten.
    EXPECT_EQ(rawDirty(1), 2u);
    EXPECT_EQ(pendingDeletes(), 1u);
    EXPECT_TRUE(storage->memoryDB()->sync());
    // With the queue empty again, a second cycle hands over the same pending items.
    storage->syncToMemoryDB();
    EXPECT_TRUE(storage->memoryDB()->sync());
    EXPECT_EQ(rawDirty(1), 0u);
    EXPECT_EQ(mirror(), (std::vector<RawRow>{{"1", "11"}, {"2", "1.5"}, {"4", "1"}}));
}

TEST_F(MemoryStorageTest, SelectionsByOperatorBlockAndRange)
{
    // Item 2 alone gets a Block other than 0, which the field selections below rely on.
    storage->updateField(2, "Block", CkuvVariant(7), false);
    // Sorts the IDs so that the expected lists do not depend on the order in which the storage
    // returns items.
    auto sorted = [](S::DataList l) {
        std::vector<unsigned> ids;
        for (auto &r : l)
            ids.push_back(r.ID);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(sorted(storage->queryDataList(2u, S::GreaterEqual)), (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(sorted(storage->queryDataList(2u, S::Less)), (std::vector<unsigned>{1}));
    // The range includes its start and leaves out its end: 2 to 4 selects 2 and 3.
    EXPECT_EQ(sorted(storage->queryDataListBetween(2, 4)), (std::vector<unsigned>{2, 3}));
    EXPECT_EQ(sorted(storage->queryDataListByField("Block", S::DefaultField, CkuvVariant(7), S::Equal)),
              (std::vector<unsigned>{2}));
    // An operator outside the enumeration selects nothing.
    EXPECT_TRUE(storage->queryDataList(2u, S::Operator(9)).empty());
    // Items 1, 3 and 4 have Block 0 and go; item 2 with Block 7 remains.
    storage->deleteDataListByField("Block", S::DefaultField, CkuvVariant(0), S::Equal);
    EXPECT_EQ(sorted(storage->queryDataListBetween(0, 100)), (std::vector<unsigned>{2}));
}

TEST_F(MemoryStorageTest, SafeStorageLocksAndForwards)
{
    // Uses a file of its own, since the fixture's storage still has kuvmem.db open.
    CkuvSafeMemoryStorage safe(path("safe.db"), nullptr, 0);
    CkuvAbstractDataStorage *s = &safe;
    CkuvMemoryDataStorage *inner = safe.memoryStorage();
    inner->insertData(item(5, "five", 3, CkuvVariant(1LL)));
    inner->updateField(5, "CommSource", CkuvVariant(1), false);
    EXPECT_EQ(s->commSource("five"), 1u);
    // An unknown name gives 0 in its place, so the answers line up with the names.
    EXPECT_EQ(safe.commSourceList(S::NameList{"five", "none"}), (S::IdList{1, 0}));
    // The wrapper offers no mutex to callers; the lock it takes belongs to the inner storage.
    EXPECT_EQ(s->mutex(), nullptr);
    EXPECT_EQ(s->toStoreValue(3, CkuvVariant(std::string("1"))).type(), CkuvVariant::StdString);

    // Writers on two threads through the wrapper while the sync cycle runs.
    std::thread a([&] {
        for (int i = 0; i < 2000; ++i)
            s->updateValue(5u, CkuvVariant(i), true);
    });
    // This side reads whole records of the same item that the other thread is writing.
    std::thread b([&] {
        for (int i = 0; i < 2000; ++i)
            s->queryData(5u);
    });
    for (int i = 0; i < 20; ++i)
        inner->syncToMemoryDB();
    a.join();
    b.join();
    // Only one thread writes, so its last value must be the one left.
    EXPECT_EQ(s->queryValue(5u).toLongLong(), 1999);
    // The lock is free again after every call.
    EXPECT_TRUE(inner->mutex()->tryLock());
    inner->mutex()->unlock();
}


// A display bound to an id reads the storage in its handler, as data-bound
// widgets do, while a PLC-like thread writes values as fast as it can.
class ReadingDisplay : public CkuvObject {
public:
    explicit ReadingDisplay(CkuvAbstractDataStorage *storage) : storage(storage) {}
    // Reads the storage from inside the delivery, which takes the storage's lock. If a writer held
    // that lock while waiting for the sensor, and the sensor waited for this handler, neither
    // would go on.
    void dataSensorEvent(CkuvDataSensorEvent *e) override
    {
        ++handled;
        last = static_cast<CkuvAnyDataSensorEvent *>(e)->value().toLongLong();
        // While a writer runs this may already be newer than the event's value; the two must agree
        // once writing has stopped.
        stored = storage->queryValue(unsigned(e->uid())).toLongLong();
    }
    CkuvAbstractDataStorage *storage;
    int handled = 0;
    // Starts at -1, a value no test writes, so an event that was not delivered cannot pass for
    // one.
    long long last = -1;
    long long stored = -1;
};

// Delivers the waiting events at the moment of the call, so a test decides when the handlers run.
void deliver() { CkuvApplicationPlus::dataSensor()->d_func()->deliverPending(); }

TEST_F(MemoryStorageTest, BoundHandlerReadsStorageWhileWorkerWrites)
{
    CkuvSafeMemoryStorage safe(path("safe.db"), nullptr, 0);
    safe.memoryStorage()->insertData(item(7, "pressure", 3, CkuvVariant(0LL)));
    ReadingDisplay display(&safe);
    CkuvApplicationPlus::dataSensor()->bind(7, &display);
    std::atomic<bool> stop{false};
    std::atomic<long long> written{0};
    std::thread plc([&] {
        // Every value is new, so each write is a real change and posts an event. The last one is
        // published after the loop for the final comparison.
        long long v = 0;
        while (!stop.load())
            safe.updateValue(7u, CkuvVariant(++v), true);
        written = v;
    });
    // Each pass delivers while the writer holds or waits for the storage.
    while (display.handled < 3000)
        deliver();
    stop = true;
    plc.join();
    // The last write may have been posted after the final pass of the loop, so one more delivery
    // is needed once the writer has ended.
    deliver();
    // Merging may swallow values in between, but not the last.
    EXPECT_EQ(display.last, written.load());
    EXPECT_EQ(display.stored, written.load());
}

// Writers on several threads: the events of one id leave in the order of the
// writes, so the last one delivered carries the value the storage holds.
TEST_F(MemoryStorageTest, EventsOfOneIdFollowTheWrites)
{
    CkuvSafeMemoryStorage safe(path("safe.db"), nullptr, 0);
    safe.memoryStorage()->insertData(item(8, "flow", 3, CkuvVariant(0LL)));
    ReadingDisplay display(&safe);
    CkuvApplicationPlus::dataSensor()->bind(8, &display);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::thread> writers;
        for (int w = 0; w < 3; ++w)
            writers.emplace_back([&, w] {
                // Within a round i * 3 + w differs for every write and ends at 902, well below the
                // 100000 between rounds. Round 2, i 5 and w 1 give 200016, for example. No write
                // repeats the stored value, so none is dropped as unchanged.
                for (int i = 1; i <= 300; ++i)
                    safe.updateValue(8u, CkuvVariant(static_cast<long long>(round * 100000 + i * 3 + w)), true);
            });
        for (std::thread &t : writers)
            t.join();
        deliver();
        // Which writer comes last is left open; what counts is that event and storage agree.
        // Posting out of step with storing would leave the display on an older value.
        ASSERT_EQ(display.last, safe.queryValue(8u).toLongLong()) << "round " << round;
    }
}

// Two storages and a direct poster share the sensor: every change keeps the
// place and the merges it would have had if posted at once.
TEST_F(MemoryStorageTest, StorageEventsKeepTheirPlaceAmongPosts)
{
    CkuvSafeMemoryStorage safe(path("safe.db"), nullptr, 0);
    safe.memoryStorage()->insertDataList({item(1, "one", 3, CkuvVariant(0LL)), item(2, "two", 3, CkuvVariant(0LL))});
    CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor();
    // The queue goes from 1:11 to 1:11, 2:7 with the direct post. The next two writes replace the
    // value in the first event, first with 21, then with 12, and leave it in front.
    storage->updateValue(1u, CkuvVariant(11), true);
    sensor->postValue(2, CkuvVariant(7), CkuvDataSensorEvent::Any, CkuvDataSensorEvent::NoMerge);
    safe.updateValue(1u, CkuvVariant(21), true); // merges into the first event
    storage->updateValue(1u, CkuvVariant(12), true); // and so does this
    // Without merging this becomes an event of its own behind the posted 7, so five calls leave
    // three events.
    safe.updateValue(2u, CkuvVariant(5), false);
    std::vector<SensorEvent> events = probe->take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].uid, 1);
    EXPECT_EQ(events[0].value.toLongLong(), 12);
    EXPECT_EQ(events[1].uid, 2);
    EXPECT_EQ(events[1].value.toLongLong(), 7);
    EXPECT_EQ(events[2].uid, 2);
    EXPECT_EQ(events[2].value.toLongLong(), 5);
    EXPECT_EQ(events[2].merge, 0);
}

} // namespace

namespace {

// Blocks the mirror's commit until released, so a write stays in progress.
struct CommitGate {
    // Guards the three flags, which the committing thread and the test both use.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, timedOut = false;

    // Called by SQLite on the committing thread, with the pointer given at registration as self.
    // It reports its arrival and then holds the commit open; waiting gives up the mutex, so
    // release can still get in.
    static int hook(void *self)
    {
        CommitGate *g = static_cast<CommitGate *>(self);
        std::unique_lock<std::mutex> lock(g->mutex);
        g->entered = true;
        g->changed.notify_all();
        // A safety valve only: a correct storage releases the gate at once.
        g->timedOut = !g->changed.wait_for(lock, std::chrono::seconds(30), [g] { return g->released; });
        // Zero lets the commit go ahead.
        return 0;
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before waiting, so a commit that arrived earlier is not missed.
        changed.wait(lock, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace

// The GUI thread asks every second whether the mirror exists; the answer must
// not wait for a mirror transaction in progress.
TEST_F(MemoryStorageTest, MirrorQuestionDoesNotWaitForAWrite)
{
    // The fixture's storage must close kuvmem.db before the wrapper below opens the same file.
    storage.reset();
    CkuvSafeMemoryStorage safe(path("kuvmem.db"), nullptr, 0);
    CkuvMemoryDB *mirror = safe.memoryStorage()->memoryDB();
    safe.memoryStorage()->createLocalDB();
    EXPECT_TRUE(safe.hasLocalDB());
    safe.insertData(item(7, "seven", 3, CkuvVariant(7LL)));
    // Queues the insert, so that the writer thread has a transaction to commit.
    safe.memoryStorage()->syncToMemoryDB();

    CommitGate gate;
    sqlite3_commit_hook(mirror->sqliteDB()->m_db, &CommitGate::hook, &gate);
    std::thread writer([&] { EXPECT_TRUE(mirror->sync()); });
    gate.waitEntered();
    // Asked while the commit is held open. If the answer waited for the write, the gate would not
    // be released until its 30 seconds ran out, and timedOut would tell.
    EXPECT_TRUE(safe.hasLocalDB());
    gate.release();
    writer.join();
    // The gate is declared after the wrapper and so destroyed before it; the hook must not keep
    // pointing at it.
    sqlite3_commit_hook(mirror->sqliteDB()->m_db, nullptr, nullptr);
    EXPECT_FALSE(gate.timedOut);
    EXPECT_TRUE(safe.hasLocalDB());
}

// A datagram's values arrive as one list: stored together, then posted.
TEST_F(MemoryStorageTest, ValueListStoresAllThenPosts)
{
    // Item 1 goes from 10 to 11 and item 2 from 1.5 to 3.5. The unknown 99 between them does not
    // stop the rest of the list.
    storage->updateValueList({1, 99, 2, 1}, {CkuvVariant(11), CkuvVariant(5), CkuvVariant(3.5), CkuvVariant(11)}, true);
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 11);
    EXPECT_DOUBLE_EQ(storage->queryValue(2u).toDouble(), 3.5);
    std::vector<SensorEvent> events = probe->take();
    ASSERT_EQ(events.size(), 2u); // 99 is unknown, the repeated 11 changes nothing
    // The events keep the order of the list.
    EXPECT_EQ(events[0].uid, 1);
    EXPECT_EQ(events[1].uid, 2);
    storage->updateValueList({1, 2}, {CkuvVariant(1)}, true); // lengths differ: nothing
    EXPECT_EQ(storage->queryValue(1u).toLongLong(), 11);
}
