/*
 * Exercises the data side of the link: dictionary, read and write requests, host-defined dynamic
 * members, and the triggers that start and end their frames. A test fills the storage, passes a
 * little-endian request body in with receive() or straight to a parse function, then sends a reply
 * id and compares the drained frame byte by byte. Some state outlives a single call, such as the
 * last read list, the schema flag and whether a member has started, so the order of calls inside a
 * test matters. The closing test runs storage updates, window messages and frame taking on
 * separate threads against one task.
 */
#include "support/ilomlinkfixture.h"

#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/tests/kuvlooptest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kernel/kuvapplicationplus.h"

using namespace Zarvik;
using namespace kuvilomtest;

namespace {

// The writing tests read items back through this storage, so they check what was really stored and
// not just the result codes in the reply.
CkuvAbstractDataStorage *storage()
{
    return CkuvDBStorageFactory::instance()->get(2);
}

// The size check is not fatal, so an empty drain marks the test as failed and yields a default
// Frame instead of indexing an empty vector. With several frames the first is returned.
Frame only(const std::vector<Frame> &frames)
{
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? Frame() : frames[0];
}

class DataTest : public LinkTest {
protected:
    // Everything pending is drained and has to be exactly one frame, so frames queued by earlier
    // steps must be drained before this is called.
    Frame reply(unsigned int id)
    {
        task->send(id, 1);
        return only(drain());
    }
};

TEST_F(DataTest, DictionaryByRanges)
{
    // The two extra fields land at fixed places in the 11-byte record: Extra[0] = 3 at byte 6 and
    // Extra[2] = 2 at byte 8. Item 150 leaves them unset and gets zeros there.
    tagStorageData a = record(100, 4, CkuvVariant(7LL));
    a.Extra[0] = CkuvVariant(3u);
    a.Extra[2] = CkuvVariant(2u);
    fillStorage({a, record(150, 8, CkuvVariant(1.5)), record(200, 4, CkuvVariant(1LL))});
    // Bounds are taken in pairs, here 100 to 200. The upper bound is exclusive: items 100 and 150
    // are expected in the reply, item 200 is not.
    CkuvByteArray ranges = le<unsigned int>(100);
    ranges.append(le<unsigned int>(200));
    ranges.append(le<unsigned int>(300)); // no partner: not used
    receive(RecvDictionary, ranges);
    const Frame f = reply(0x01000014);
    ASSERT_EQ(f.body.size(), 2 + 2 * 11);
    EXPECT_EQ(kuviLomGet<unsigned short>(f.body.constData(), 0), 2);
    // The records are sorted by id before comparing, because their order in the reply is not part
    // of what is checked.
    std::vector<CkuvByteArray> records = {f.body.mid(2, 11), f.body.mid(13, 11)};
    std::sort(records.begin(), records.end(), [](const CkuvByteArray &x, const CkuvByteArray &y) {
        return kuviLomGet<unsigned int>(x.constData(), 0) < kuviLomGet<unsigned int>(y.constData(), 0);
    });
    EXPECT_EQ(records[0], bytes({100, 0, 0, 0, 7, 0, 3, 0, 2, 0, 0}));
    // Storage type 8 appears as type 12 on the wire, as type 4 appeared as 7 in the record before.
    EXPECT_EQ(records[1], bytes({150, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0}));
    // A 6-byte request keeps one bound and takes all six bytes.
    EXPECT_EQ(d()->parseDataDic(bytes({1, 0, 0, 0, 9, 9})), 6);
}

TEST_F(DataTest, DictionaryLargerThanAFrameIsCut)
{
    // A full answer would need 2 + 1000 * 11 = 11002 bytes, well over the 8191 a frame may have.
    std::vector<tagStorageData> many;
    for (unsigned int id = 1; id <= 1000; ++id)
        many.push_back(record(id, 4, CkuvVariant(1LL)));
    fillStorage(many);
    CkuvByteArray ranges = le<unsigned int>(1);
    ranges.append(le<unsigned int>(2000));
    receive(RecvDictionary, ranges);
    const Frame f = reply(0x01000014);
    const int n = kuviLomGet<unsigned short>(f.body.constData(), 0);
    // The body alone limits the count to 744, since 2 + 744 * 11 = 8186 and one more record would
    // pass 8191. The lower bound of 700 shows that the frame is filled and not cut far too early.
    EXPECT_GT(n, 700);
    EXPECT_LT(n, 1000);
    // The count in the body must match the records really present, so the cut falls between
    // records and never inside one.
    EXPECT_EQ(f.body.size(), 2 + 11 * n);
    EXPECT_LE(f.length, 8191);
}

TEST_F(DataTest, ReadRepliesCarryTheSchemaUntilADictionaryReply)
{
    fillStorage({record(110, 4, CkuvVariant(0x01020304LL)), record(111, 8, CkuvVariant(2.5))});
    // A read request is a 2-byte count followed by that many 4-byte ids. The list is kept, so
    // later replies answer it again without a new request.
    CkuvByteArray req = le<unsigned short>(3);
    for (unsigned int id : {110u, 111u, 999u})
        req.append(le<unsigned int>(id));
    receive(RecvRead, req);
    Frame f = reply(0x01000012);
    // A reply with schema is the flag 1, a count, one 9-byte schema record for each requested id,
    // then a second count and the values. Each value is a 2-byte length followed by its data.
    CkuvByteArray expected = bytes({1, 3, 0});
    expected.append(bytes({110, 0, 0, 0, 7, 0, 0, 0, 0}));
    expected.append(bytes({111, 0, 0, 0, 12, 0, 0, 0, 0}));
    expected.append(bytes({0, 0, 0, 0, 0, 0, 0, 0, 0})); // not held: id 0, type 0
    expected.append(bytes({3, 0, 4, 0, 4, 3, 2, 1, 4, 0}));
    // Item 111 holds a double but travels as a 4-byte float, so 2.5 is expected in float form. The
    // item that is not held still takes its place in the list with length 0, which keeps values
    // and ids aligned.
    const float half = 2.5f;
    expected.append(CkuvByteArray(reinterpret_cast<const char *>(&half), 4));
    expected.append(bytes({0, 0}));
    EXPECT_EQ(f.body, expected);

    task->send(0x01000014, 1); // the dictionary reply clears the flag
    drain();
    f = reply(0x01000012);
    // Without the schema the values' own count follows the flag directly: 3 bytes, two values of 2
    // + 4 bytes and an empty one of 2.
    EXPECT_EQ(f.body.left(3), bytes({0, 3, 0}));
    EXPECT_EQ(f.body.size(), 3 + 6 + 6 + 2);
    // Only one reply goes without the schema; the next one carries it again.
    f = reply(0x01000012);
    EXPECT_EQ(f.body.at(0), 1);

    // A count that runs past the body changes nothing.
    receive(RecvRead, bytes({50, 0, 1, 0, 0, 0}));
    f = reply(0x01000012);
    // The rejected request asked for 50 ids but held 4 bytes of them, so the earlier list of three
    // is still answered. Offset 1 holds a count in both reply forms, so the check does not depend
    // on the flag.
    EXPECT_EQ(kuviLomGet<unsigned short>(f.body.constData(), 1), 3);
}

// Builds a 10-byte header of id, type, two zero bytes and text length, followed by the text
// without a terminator. Values of all types are written as text.
CkuvByteArray writeRecord(unsigned int id, unsigned short type, const char *text)
{
    CkuvByteArray r = le<unsigned int>(id);
    r.append(le<unsigned short>(type));
    r.append(le<unsigned short>(0));
    r.append(le<unsigned short>(static_cast<unsigned short>(std::strlen(text))));
    r.append(text);
    return r;
}

TEST_F(DataTest, WritesReachOnlyWritableItemsWithinTheirLimits)
{
    // Item 300 accepts 0 to 5000. Item 301 is the one that must refuse writes, which its last
    // argument 0 brings about.
    tagStorageData limited = record(300, 4, CkuvVariant(1LL));
    limited.Min = CkuvVariant(0LL);
    limited.Max = CkuvVariant(5000LL);
    fillStorage({limited, record(301, 4, CkuvVariant(1LL), 0), record(302, 8, CkuvVariant(0.0)),
                 record(303, 10, CkuvVariant(std::string("old"))), record(304, 13, CkuvVariant(1ULL))});
    // Result 0 means written. Result 1 covers an unknown id, an item that is not writable and a
    // wire type that does not fit the item, such as 6 for item 300. Result 2 covers a value
    // outside the limits (9999 over 5000) and text that is not a number throughout (12a). The
    // largest unsigned 64-bit value checks that type 8 does not pass through a signed conversion.
    struct Case {
        unsigned int id;
        unsigned short type;
        const char *text;
        int result;
    } cases[] = {
        {300, 7, "1234", 0},  {301, 7, "5", 1},     {302, 12, "2.5", 0}, {303, 17, "new", 0},
        {300, 6, "7", 1},     {300, 7, "9999", 2},  {300, 7, "12a", 2},  {999, 7, "1", 1},
        {304, 8, "18446744073709551615", 0},
    };
    CkuvByteArray body = le<unsigned short>(sizeof cases / sizeof cases[0]);
    for (const Case &c : cases)
        body.append(writeRecord(c.id, c.type, c.text));
    receive(RecvWrite, body);
    // Three more records for item 300 follow the good one and all fail, so 1234 must survive them.
    EXPECT_EQ(storage()->queryValue(300u).toLongLong(), 1234);
    EXPECT_EQ(storage()->queryValue(301u).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(storage()->queryValue(302u).toDouble(), 2.5);
    EXPECT_EQ(storage()->queryValue(303u).toStdString(), "new");
    EXPECT_EQ(storage()->queryValue(304u).toULongLong(), 18446744073709551615ULL);
    const Frame f = reply(0x01000013);
    // The reply repeats the count and gives one result byte per record, in the order of the
    // request.
    CkuvByteArray expected = le<unsigned short>(sizeof cases / sizeof cases[0]);
    for (const Case &c : cases)
        expected.append(char(c.result));
    EXPECT_EQ(f.body, expected);

    // An item whose records run past the body is not written at all.
    CkuvByteArray cut = le<unsigned short>(2);
    cut.append(writeRecord(300, 7, "42"));
    // The second record keeps its 10-byte header and one of its two text characters. The first
    // record is complete, yet 42 must not be stored either: the whole item is checked before
    // anything is written.
    cut.append(writeRecord(300, 7, "43").left(11));
    EXPECT_EQ(d()->parseWriteData(cut), cut.size());
    EXPECT_EQ(storage()->queryValue(300u).toLongLong(), 1234);
    // An item with count 0 is valid and takes just its two count bytes.
    EXPECT_EQ(d()->parseWriteData(le<unsigned short>(0)), 2);
}

// Body of the definitions item: one member with the given data ids, one
// start trigger and one end trigger, each with one 4-byte parameter.
CkuvByteArray definitions(unsigned int member, std::vector<unsigned int> ids, unsigned short startTrigger,
                          unsigned int startId, unsigned int startCond, int startValue, unsigned short endTrigger,
                          int endValue)
{
    CkuvByteArray b = le<unsigned short>(1);
    b.append(le<unsigned int>(member));
    b.append(le<unsigned short>(2));
    b.append(le<unsigned short>(static_cast<unsigned short>(ids.size())));
    for (unsigned int id : ids)
        b.append(le<unsigned int>(id));
    // Appends a one-trigger list of 24 bytes: trigger count, trigger id and parameter count (6),
    // data id and condition (8), type, two zero bytes and value length (6), and the value (4).
    auto trigger = [&](unsigned short t, unsigned int id, unsigned int cond, int value) {
        b.append(le<unsigned short>(1));
        b.append(le<unsigned short>(t));
        b.append(le<unsigned short>(1));
        b.append(le<unsigned int>(id));
        b.append(le<unsigned int>(cond));
        b.append(le<unsigned short>(7));
        b.append(le<unsigned short>(0));
        b.append(le<unsigned short>(4));
        b.append(le<int>(value));
    };
    trigger(startTrigger, startId, startCond, startValue);
    trigger(endTrigger, 1234, 1, endValue);
    return b;
}

TEST_F(DataTest, DynamicUpdateIsStoredWrittenBackAndTriggered)
{
    fillStorage({record(120, 4, CkuvVariant(6LL))});
    d()->stateBits = 0x7F;
    // As a decimal number this is 50331649, the name under which the member's file is looked for
    // below, while the version names its file in hexadecimal.
    const unsigned int member = 0x03000001;
    CkuvByteArray body; // 410001 takes nothing
    body.append(le<unsigned int>(4));
    body.append(le<unsigned short>(1));
    body.append(le<unsigned int>(member));
    body.append(le<unsigned short>(2));
    // The member starts when item 120 changes to more than 5 and ends on a key down with value 7.
    const CkuvByteArray defs = definitions(member, {120}, 0x0100, 120, 0x002, 5, 0x0300, 7);
    body.append(defs);
    body.append(le<unsigned int>(0x21));
    receive(RecvUpdate, body);

    // Bits 2 and 3 of the line status must be clear after the update, although stateBits began
    // with its low seven bits set.
    EXPECT_EQ(task->lineStatus() & 0x0C, 0);
    task->withConfig([&](CkuviLomConfig &c) {
        // The version kept is the 0x21 that closes the message, not the 4 at its beginning.
        EXPECT_EQ(c.iLomDynamicVersion(), 0x21u);
        EXPECT_EQ(c.iLomDynamicProtocolList().identifiers, std::vector<unsigned int>{member});
        ASSERT_EQ(c.iLomDynamicDataList().list.size(), 1u);
        EXPECT_EQ(c.iLomDynamicDataList().list[0].identifiers, std::vector<unsigned int>{120});
    });
    EXPECT_NE(readFile("protocol.ini").find("Version=00000021"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path("dyn/00000021.ini")));
    EXPECT_TRUE(std::filesystem::exists(path("dyn/50331649.ini")));
    // What the host sent comes back unchanged, to the end of its message.
    task->send(SendDefinitions, 1);
    EXPECT_EQ(only(drain()).body, defs + le<unsigned int>(0x21));
    task->send(SendDynList, 1);
    // The list item is the first 12 bytes of the update: 4 for the leading number, 2 for the count
    // and 6 for the single member entry.
    EXPECT_EQ(only(drain()).body, body.mid(0, 12));

    // The data-change trigger fires for 6 > 5; its frame is composed by the taker.
    CkuvInt64DataSensorEvent event(120, 6, CkuvDataSensorEvent::NoMerge);
    task->dataSensorEvent(&event);
    Frame f = only(drain());
    EXPECT_EQ(f.id, member);
    EXPECT_EQ(f.option, 0);
    // Flag 1, one schema record for item 120 with wire type 7, then one value of length 4 holding
    // 6.
    EXPECT_EQ(f.body, bytes({1, 1, 0, 120, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 4, 0, 6, 0, 0, 0}));
    CkuvInt64DataSensorEvent low(120, 5, CkuvDataSensorEvent::NoMerge);
    task->dataSensorEvent(&low); // started: reported again only when a trigger fires
    EXPECT_TRUE(drain().empty());
    // Key down (kind 3) with value 7 fires the end trigger, whatever its data id.
    task->winProc(1016, 0, 7);
    // The end trigger also sends a frame of the member, so the host gets one last set of values.
    EXPECT_EQ(only(drain()).id, member);
    task->winProc(1016, 0, 7); // not started any more
    EXPECT_TRUE(drain().empty());

    // The same family is read back by a new task.
    makeTask();
    task->withConfig([&](CkuviLomConfig &c) {
        ASSERT_EQ(c.iLomDynamicDataList().list.size(), 1u);
        ASSERT_EQ(c.iLomDynamicDataList().list[0].st.size(), 1u);
        // The condition value comes back from the files as the same four raw bytes the host sent.
        EXPECT_EQ(c.iLomDynamicDataList().list[0].st[0].params[0].value, le<int>(5));
    });
}

TEST_F(DataTest, DefinitionsItemSizesAndBounds)
{
    // With no data ids the item is 58 bytes: 10 for the member, then 24 for each of the two
    // triggers.
    const CkuvByteArray defs = definitions(9, {}, 0x0100, 1, 1, 0, 0x0200, 0);
    // Without its end trigger the item is the 36 bytes of the example.
    CkuvByteArray one = defs.left(defs.size() - 24);
    one.append(le<unsigned short>(0));
    EXPECT_EQ(one.size(), 36);
    EXPECT_EQ(d()->parseDynamicTrigger(one), 36);
    // Counts that run past the body: nothing taken, the family unchanged.
    d()->parseUpdateDynamicVerStart(CkuvByteArray());
    // The cuts run 1, 8, 15 and so on to 57. The cut at 36 is as long as the valid item above, but
    // its last two bytes announce an end trigger that does not follow, so it must be refused. A
    // refused item still reports all its bytes as taken.
    for (int cut = 1; cut < defs.size(); cut += 7)
        EXPECT_EQ(d()->parseDynamicTrigger(defs.left(cut)), cut);
    task->withConfig([](CkuviLomConfig &c) { EXPECT_TRUE(c.iLomDynamicDataList().list.empty()); });
    // The count of 9 at byte 4 has a single byte behind it, so all 7 bytes are consumed. A list
    // with count 0 ends after its 6 bytes.
    EXPECT_EQ(d()->parseDynamicList(bytes({1, 0, 0, 0, 9, 0, 1})), 7);
    EXPECT_EQ(d()->parseDynamicList(bytes({1, 0, 0, 0, 0, 0})), 6);
}

TEST_F(DataTest, DynamicFramesOfEmptyAndVanishedMembers)
{
    task->withConfig([](CkuviLomConfig &c) {
        tagiLomDynamicData data;
        data.list.resize(1);
        data.list[0].id = 0x03000009;
        c.setiLomDynamicDataList(data);
    });
    // With 12 as the second argument, the first one is an index into the dynamic list and not a
    // frame id.
    task->send(0, 12);
    task->send(1, 12); // past the list: an empty frame that nothing sends
    const std::vector<Frame> frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    // The 5 body bytes are the flag and two zero counts; the frame length is 20 more than the
    // body.
    EXPECT_EQ(frames[0].length, 25);
    EXPECT_EQ(frames[0].body, bytes({1, 0, 0, 0, 0}));
    EXPECT_EQ(frames[1].length, 0);
}

// Leaves the data id at its default; tests that match on an item set it afterwards.
tagiLomTriggerParam param(unsigned short type, unsigned int cond, CkuvByteArray value)
{
    tagiLomTriggerParam p;
    p.type = type;
    p.cond = cond;
    p.value = value;
    return p;
}

TEST_F(DataTest, TriggerConditions)
{
    const float one = 1.0f;
    const double zero = 0.0;
    // Each condition bit is a test of the new value against the parameter: 0x001 equal, 0x002
    // greater, 0x004 less, 0x020 a common bit, 0x100 different. Parameter bytes are little-endian
    // and short ones are filled up with zeros, so {5} is 5 and four 0xFF bytes are 4294967295, not
    // -1. Text holding the digit 5 is likewise read as its character code 53. Floats compare with
    // a small tolerance, between 0.000001 and 0.0001 at 1, while text compares in character order.
    struct Case {
        const char *what;
        tagiLomTriggerParam p;
        CkuvVariant value;
        bool fires;
    } cases[] = {
        {"int > 5: 6", param(7, 0x002, bytes({5, 0, 0, 0})), CkuvVariant(6), true},
        {"int > 5: 5", param(7, 0x002, bytes({5, 0, 0, 0})), CkuvVariant(5), false},
        {"int > 5: -1", param(7, 0x002, bytes({5, 0, 0, 0})), CkuvVariant(-1), false},
        {"uint < 5: 4", param(8, 0x004, bytes({5})), CkuvVariant(4u), true},
        {"uint < 5: 5", param(8, 0x004, bytes({5})), CkuvVariant(5u), false},
        {"no sign extension", param(7, 0x001, bytes({0xFF, 0xFF, 0xFF, 0xFF})), CkuvVariant(4294967295LL), true},
        {"no sign extension -1", param(7, 0x001, bytes({0xFF, 0xFF, 0xFF, 0xFF})), CkuvVariant(-1), false},
        {"float = 1: 1.000001", param(12, 0x001, CkuvByteArray(reinterpret_cast<const char *>(&one), 4)),
         CkuvVariant(1.000001), true},
        {"float = 1: 1.0001", param(12, 0x001, CkuvByteArray(reinterpret_cast<const char *>(&one), 4)),
         CkuvVariant(1.0001), false},
        {"double = 0: 0", param(13, 0x001, CkuvByteArray(reinterpret_cast<const char *>(&zero), 8)),
         CkuvVariant(0.0), true},
        {"double = 0: 1e-300", param(13, 0x001, CkuvByteArray(reinterpret_cast<const char *>(&zero), 8)),
         CkuvVariant(1e-300), false},
        {"text after ABC: ABD", param(17, 0x002, CkuvByteArray("ABC")), CkuvVariant("ABD"), true},
        {"text after ABC: ABCD", param(17, 0x002, CkuvByteArray("ABC")), CkuvVariant("ABCD"), true},
        {"text after ABC: AB", param(17, 0x002, CkuvByteArray("ABC")), CkuvVariant("AB"), false},
        {"text ignores bit 3", param(17, 0x008, CkuvByteArray("A")), CkuvVariant("B"), false},
        {"0x180 on 0", param(7, 0x180, bytes({0})), CkuvVariant(0), true},
        {"bit 5 common bit", param(7, 0x020, bytes({6})), CkuvVariant(2), true},
        {"bit 5 no common bit", param(7, 0x020, bytes({4})), CkuvVariant(2), false},
        {"bit 8 differs", param(7, 0x100, bytes({4})), CkuvVariant(4), false},
        {"hand-written 5 is 53", param(7, 0x001, CkuvByteArray("5")), CkuvVariant(53), true},
        {"hand-written 5 is not 5", param(7, 0x001, CkuvByteArray("5")), CkuvVariant(5), false},
        {"no store type", param(6, 0x001, bytes({1})), CkuvVariant(1), false},
    };
    // The cases are taken by non-const reference because evaluating a parameter can change it, as
    // lastValue shows below.
    for (Case &c : cases)
        EXPECT_EQ(d()->processTriggerParam(c.value, c.p), c.fires) << c.what;

    // Bit 3 keeps the new highest value.
    tagiLomTriggerParam rising = param(7, 0x008, CkuvByteArray());
    // The first value 3 fires, 2 does not exceed it, and 4 does. The parameter object must
    // therefore be the same one from call to call.
    EXPECT_TRUE(d()->processTriggerParam(CkuvVariant(3), rising));
    EXPECT_FALSE(d()->processTriggerParam(CkuvVariant(2), rising));
    EXPECT_TRUE(d()->processTriggerParam(CkuvVariant(4), rising));
    // The highest value is held as eight bytes, although the parameter has a 4-byte wire type.
    EXPECT_EQ(rising.lastValue, bytes({4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DataTest, FirstStartingMemberIsReported)
{
    // Both members get the same start trigger, kind 5 (the high byte of 0x0500) with a value equal
    // to 9, so one event matches both and only the order in the list decides.
    task->withConfig([](CkuviLomConfig &c) {
        tagiLomDynamicData data;
        data.list.resize(2);
        for (int i = 0; i < 2; ++i) {
            tagiLomTriggerElement t;
            t.triggerID = 0x0500;
            t.params.push_back(param(7, 0x001, bytes({9})));
            data.list[std::size_t(i)].st.push_back(t);
        }
        c.setiLomDynamicDataList(data);
    });
    EXPECT_EQ(d()->triggerViewIndex(5, 0, CkuvVariant(9)), 0);
    EXPECT_EQ(d()->triggerViewIndex(5, 0, CkuvVariant(8)), -1); // started, no end trigger: remembered -1
    // No trigger has kind 10, so the matching value 9 alone does not start anything.
    EXPECT_EQ(d()->triggerViewIndex(10, 0, CkuvVariant(9)), -1);
    // Touch up is kind 7, touch move kind 6.
    task->withConfig([](CkuviLomConfig &c) { c.iLomDynamicDataList().list[1].st[0].triggerID = 0x0700; });
    task->withConfig([](CkuviLomConfig &c) { c.iLomDynamicDataList().list[0].st[0].triggerID = 0x0600; });
    // The two members now wait for different kinds, so one message with value 9 must produce
    // exactly one frame.
    task->winProc(1019, 0, 9);
    const std::vector<Frame> frames = drain();
    ASSERT_EQ(frames.size(), 1u);
}

} // namespace

namespace {

// Storage updates from another thread post data-change events while the
// task thread composes the triggered frames from the storage and window
// messages arrive: everything must come to an end (the test's time limit is
// the watchdog).
TEST_F(DataTest, TriggersUnderConcurrentStorageUpdates)
{
    fillStorage({record(130, 4, CkuvVariant(0LL))});
    task->withConfig([](CkuviLomConfig &c) {
        tagiLomDynamicData data;
        data.list.resize(1);
        data.list[0].id = 0x03000030;
        data.list[0].identifiers = {130};
        tagiLomTriggerElement t;
        t.triggerID = 0x0100;
        // Condition 0x100 against 0 is met by every update, since the writer stores 1 to 3000.
        t.params.push_back(param(7, 0x100, bytes({0})));
        t.params[0].id = 130;
        data.list[0].st.push_back(t);
        // The same element is reused as the end trigger: a key down with a nonzero value. The
        // message thread alternates 0 and 1, so every second message can end the member and the
        // next data change can start it again.
        t.triggerID = 0x0300;
        t.params[0].id = 0;
        data.list[0].et.push_back(t);
        c.setiLomDynamicDataList(data);
    });
    task->listenParams();
    // The sensor is shared by the application, so the interval is set back to 200 at the end. The
    // short one makes change events arrive while the writer is still running.
    CkuvApplicationPlus::dataSensor()->setDetectTimeInterval(5);
    // The link's send loop, played by a thread of the test: it takes each
    // frame as the task's loop does (a triggered frame is composed from the
    // storage when taken) and keeps what the host would receive.
    std::mutex delivered;
    std::vector<CkuvByteArray> frames;
    std::atomic<bool> stop{false};
    std::thread link([&]() {
        CkuvByteArray frame;
        while (!stop) {
            if (task->takeFrame(frame)) {
                std::lock_guard<std::mutex> g(delivered);
                frames.push_back(frame);
            } else {
                std::this_thread::yield();
            }
        }
    });
    // The value of item 130 a delivered frame carries: flag, one schema
    // record (2 + 9 bytes), one rowset value (2 + 2 + 4 bytes).
    auto carried = [](const Frame &f) -> long long {
        // The id of the schema record is at 3, after flag and count. The value's length is at 1 +
        // 2 + 9 + 2 = 14 and its data at 16. A frame of another shape gives -1, which the storage
        // never holds here.
        if (f.body.size() != 1 + 2 + 9 + 2 + 2 + 4 || kuviLomGet<unsigned int>(f.body.constData(), 3) != 130 ||
            kuviLomGet<unsigned short>(f.body.constData(), 14) != 4)
            return -1;
        return kuviLomGet<int>(f.body.constData(), 16);
    };
    // Gives -1 as well while no frame has arrived, so the wait below simply goes on.
    auto lastCarried = [&]() {
        std::lock_guard<std::mutex> g(delivered);
        Frame f;
        return !frames.empty() && splitFrame(frames.back(), f) ? carried(f) : -1;
    };

    const long long updates = 3000;
    std::atomic<bool> done{false};
    std::thread writer([&]() {
        for (long long i = 1; i <= updates; ++i) {
            storage()->updateValue(130u, CkuvVariant(i), true);
            if (i % 30 == 0)
                CkuvThread::msleep(1);
        }
        // Set only after the last update, so the wait cannot end on a value that a later update
        // would replace.
        done = true;
    });
    std::thread messages([&]() {
        for (unsigned int i = 0; i < 3000 && !done; ++i)
            task->winProc(1016, 0, i & 1);
    });
    // The data-change events are delivered here; the last one triggers a
    // frame composed after the last update.
    EXPECT_TRUE(kuvtest::pumpUntil([&]() { return done && lastCarried() == updates; }, 30000))
        << "last value delivered: " << lastCarried();
    // The wait above uses a non-fatal check on purpose: leaving the test early would destroy
    // running threads, which terminates the program. The producers are joined before the link
    // thread is stopped, so frames are taken for as long as they can be triggered.
    writer.join();
    messages.join();
    stop = true;
    link.join();
    task->cancelListenParams();
    CkuvApplicationPlus::dataSensor()->setDetectTimeInterval(200);

    // Every delivered frame is a whole dynamic-data frame of the member,
    // carrying a value the storage held.
    ASSERT_FALSE(frames.empty());
    for (const CkuvByteArray &bytes : frames) {
        Frame f;
        ASSERT_TRUE(splitFrame(bytes, f));
        EXPECT_EQ(f.id, 0x03000030u);
        // A frame takes its value from the storage at the moment it is taken, so updates may be
        // skipped or repeated and only the range is checked. The lower bound 0 also rejects a
        // malformed frame, for which carried() gives -1.
        const long long value = carried(f);
        EXPECT_GE(value, 0);
        EXPECT_LE(value, updates);
    }
}

} // namespace
