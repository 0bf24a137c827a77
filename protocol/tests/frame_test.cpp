/*
 * Checks the PLC frames in both directions: requests are composed and compared with literal bytes,
 * and replies built by hand are parsed. A factory picks the protocol object by function code;
 * composeProtocol fills a byte array and returns its size, while parseProtocol returns a number
 * taken from the reply and passes decoded data to a sink. RecordingSink keeps that data for
 * comparison, and the plain base sink serves tests that look only at the parse result. The pack
 * number is shared static state, so a test that compares it resets it before composing. The
 * fixed-size part buffer and the source base class are checked on their own.
 */
#include "protocol/kuvabstractcommsource.h"
#include "protocol/kuvplcdatasink.h"
#include "protocol/kuvplcprotocol.h"
#include "protocol/kuvplclinkdescription.h"
#include "kernel/tests/kuvtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Zarvik;

// Converting to unsigned char lets marker bytes such as 0x99 compare equal to their literals, even
// where plain char is signed and would hold them as negative numbers.
static std::vector<unsigned char> bytes(const CkuvByteArray &b)
{
    return std::vector<unsigned char>(b.constData(), b.constData() + b.size());
}

// The length is passed explicitly because frames contain zero bytes, which would end a C string
// early.
static CkuvByteArray frameOf(std::vector<unsigned char> v)
{
    return CkuvByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

TEST(PartProtocol, WritesWithinItsFixedSize)
{
    CkuvAbstractPartProtocol part(12);
    EXPECT_EQ(bytes(part.buffer()), std::vector<unsigned char>(12, 0));
    char p[2] = {1, 2};
    // Bytes 10 and 11 are the last two of 12, so this is the furthest write that still fits. It
    // leaves the position at 12, just past the end.
    EXPECT_EQ(part.setPartValue(10, p, 2), 2);
    EXPECT_EQ(part.position(), 12);
    part.setPosition(0);
    char q[1] = {7};
    part.append(q, 1);
    char r[1] = {8};
    part.append(r, 1); // same position both times
    // append writes at the position without moving it, so 8 replaced 7 and byte 1 is still zero.
    EXPECT_EQ(bytes(part.partValue(0, 2)), (std::vector<unsigned char>{8, 0}));
    // Resizing also clears the content: the 8 written at byte 0 is gone afterwards.
    part.setFixedSize(3);
    EXPECT_EQ(bytes(part.buffer()), std::vector<unsigned char>(3, 0));
}

namespace {
// A part that overrides the writes with their mutable-source signatures.
class CountingPart : public CkuvAbstractPartProtocol {
public:
    CountingPart() : CkuvAbstractPartProtocol(4) {}
    int setPartValue(int pos, void *src, int len) override
    {
        ++writes;
        return CkuvAbstractPartProtocol::setPartValue(pos, src, len);
    }
    int append(void *src, int len) override
    {
        ++writes;
        return CkuvAbstractPartProtocol::append(src, len);
    }
    int writes = 0;
};
} // namespace

TEST(PartProtocol, OverriddenWritesServeReadOnlyCallers)
{
    CountingPart counting;
    // Calls go through the base reference because the overrides hide the base overloads of the
    // same name. On the derived type the read-only source would find no matching function, as
    // const char * does not convert to void *.
    CkuvAbstractPartProtocol &part = counting;
    const char ro[2] = {5, 6};
    char rw[1] = {9};
    EXPECT_EQ(part.setPartValue(0, ro, 2), 2);
    EXPECT_EQ(part.append(ro, 1), 1);
    EXPECT_EQ(part.append(rw, 1), 1);
    // Three calls give three writes: the read-only overloads reach the overrides too, and no call
    // is counted twice.
    EXPECT_EQ(counting.writes, 3);
    // setPartValue left the position at 2. Both appends then wrote there, so 9 replaced the 5 and
    // the last byte was never touched.
    EXPECT_EQ(bytes(part.buffer()), (std::vector<unsigned char>{5, 6, 9, 0}));
}

TEST(PartProtocolDeathTest, RefusesOverflowAndBadSizes)
{
    CkuvAbstractPartProtocol part(12);
    char p[2] = {1, 2};
    // 11 + 2 is 13, one byte past the size of 12.
    KUV_EXPECT_DEATH_OUT(part.setPartValue(11, p, 2), "setPartValue position: 11 length: 2");
    KUV_EXPECT_DEATH_OUT(CkuvAbstractPartProtocol bad(0), "CkuvAbstractPartProtocol size: 0 error size must be more than 0");
    // A write may leave the position at 12, but setting it there directly is refused; 11 is the
    // highest index inside the buffer.
    KUV_EXPECT_DEATH_OUT(part.setPosition(12), "setPostion: 12 error position");
    KUV_EXPECT_DEATH_OUT(part.partValue(6, 7), "partValue position: 6 length: 7");
}

namespace {
// Supplies only run(), so the calls in the test below reach the base class behaviour.
class NullSource : public CkuvAbstractCommSource {
public:
    NullSource() : CkuvAbstractCommSource(20) {}
    void run() override {}
};
} // namespace

TEST(CommSource, BaseRefusesEverything)
{
    NullSource s;
    // The base answers requests with -1, while the line status is 0 and the value list is empty
    // rather than an error.
    EXPECT_EQ(s.uploadParam(1u), -1);
    EXPECT_EQ(s.downloadParam(1u, CkuvVariant(1)), -1);
    EXPECT_EQ(s.downloadAction(CkuvByteArray("abcd")), -1);
    EXPECT_EQ(s.downloadMoldSet(), -1);
    EXPECT_EQ(s.lineStatus(), 0);
    EXPECT_TRUE(s.values(1).isEmpty());
    EXPECT_EQ(s.commType(), 20u);
}

TEST(PlcFrame, PackNumberWrapsAndFactorySharesObjects)
{
    CkuvAbstractPlcProtocol::packNumberReset();
    EXPECT_EQ(CkuvAbstractPlcProtocol::packNumberFetchAndAdd(), 0);
    EXPECT_EQ(CkuvAbstractPlcProtocol::packNumberFetchAndAdd(), 1);
    // The two calls above took 0 and 1 and the loop takes 2 to 65535, so the following fetch shows
    // the 16-bit wrap back to 0.
    for (int i = 2; i < 65536; ++i)
        CkuvAbstractPlcProtocol::packNumberFetchAndAdd();
    EXPECT_EQ(CkuvAbstractPlcProtocol::packNumberFetchAndAdd(), 0);

    CkuvPlcProtocolFactory f;
    // A request code and its reply code, 1000 higher, give the same object; a code the factory
    // does not know gives a null pointer.
    EXPECT_EQ(f.protocol(1001), f.protocol(1));
    EXPECT_EQ(f.protocol(4), nullptr);
    EXPECT_EQ(f.protocol(18), nullptr);
    auto *can = dynamic_cast<CkuvAbstractPlcProtocol *>(f.protocol(16));
    ASSERT_NE(can, nullptr);
    // One object can also serve two request codes: asked for by 16 it still sends as 15, and 1015
    // finds it as well.
    EXPECT_EQ(can->sendType(), 15);
    EXPECT_EQ(f.protocol(16), f.protocol(1015));
    EXPECT_EQ(dynamic_cast<CkuvAbstractPlcProtocol *>(f.protocol(2004))->sendType(), 2004);
}

// The frames compared here are little-endian: marker 0x99 0x88, u16 total length, u16 code, u16
// pack number, the body, then the tail 0x88 0x66. The length counts the whole frame, markers
// included.
TEST(PlcFrame, RequestsByteForByte)
{
    CkuvPlcProtocolFactory f;
    CkuvByteArray out;

    // Line status: version 3 at offset 8, count 1, cycle 3000 ms and private 5.
    CkuvParseLineStatus ls;
    ls.setValid();
    ls.setCycleTime(3000);
    ls.setVersion(3);
    ls.setPriv(5);
    // Without the reset, bytes 6 and 7 would depend on which tests ran earlier in the process.
    CkuvAbstractPlcProtocol::packNumberReset();
    // Head 8, version 2, count 2, cycle time 4, private 2 and tail 2 make 20. The cycle time 3000
    // is 0x0BB8, sent as B8 0B 00 00.
    EXPECT_EQ(f.protocol(7)->composeProtocol(out, CkuvByteArray(), &ls), 20);
    EXPECT_EQ(bytes(out), (std::vector<unsigned char>{0x99, 0x88, 20, 0, 7, 0, 0, 0, 3, 0, 1, 0, 0xB8, 0x0B, 0, 0, 5,
                                                      0, 0x88, 0x66}));

    // Alarm: pack number twice.
    CkuvByteArray alarm = frameOf({2, 0, 0x10, 0, 0, 0});
    // This is the second frame since the reset, so 1 appears at offsets 6 and 8. The six alarm
    // bytes follow the count at offset 10 unchanged.
    EXPECT_EQ(f.protocol(2004)->composeProtocol(out, alarm, nullptr), 20);
    EXPECT_EQ(bytes(out), (std::vector<unsigned char>{0x99, 0x88, 20, 0, 0xD4, 0x07, 1, 0, 1, 0, 1, 0, 2, 0, 0x10, 0,
                                                      0, 0, 0x88, 0x66}));

    // Actual values: 60 ids give 50 in the body.
    CkuvParseActual actual;
    CkuvParseArray ids;
    std::vector<unsigned int> sixty;
    for (unsigned int i = 0; i < 60; ++i)
        sixty.push_back(100 + i);
    ids.setArray(sixty);
    ids.setValid();
    actual.setDataIDSet(ids);
    actual.setValid();
    // Head 12, 50 ids of 4 bytes and tail 2 make 214; the ten ids past the fiftieth are left out.
    EXPECT_EQ(f.protocol(1)->composeProtocol(out, CkuvByteArray(), &actual), 214);
    EXPECT_EQ(out.at(10), 50);
    // 500 is 0x01F4, so its low byte is 0xF4. The cast keeps a signed char from turning it
    // negative.
    EXPECT_EQ((unsigned char)out.at(8), 500 & 0xFF);
    ids.setValid(false);
    actual.setDataIDSet(ids);
    // An invalid id set gives 0 and also empties the output, which still held the 214-byte frame
    // from the call before.
    EXPECT_EQ(f.protocol(1)->composeProtocol(out, CkuvByteArray(), &actual), 0);
    EXPECT_TRUE(out.isEmpty());

    // Write parameter: 25 bytes give 2 records.
    EXPECT_EQ(f.protocol(3)->composeProtocol(out, CkuvByteArray(25, 'x'), nullptr), 34);
    EXPECT_EQ(out.at(10), 2);
    EXPECT_EQ(f.protocol(3)->composeProtocol(out, CkuvByteArray(), nullptr), -1);

    // Trigger confirm: 8-byte head.
    EXPECT_EQ(f.protocol(2018)->composeProtocol(out, CkuvByteArray("12"), nullptr), 12);
    // There is no count field here: the group id directly follows the 8-byte head. The pack number
    // is 4 because four frames were composed before this one; the two refused requests used up no
    // number.
    EXPECT_EQ(bytes(out), (std::vector<unsigned char>{0x99, 0x88, 12, 0, 0xE2, 0x07, 4, 0, 12, 0, 0x88, 0x66}));
    // The refusal is reported on standard output, so capturing has to start before the call.
    kuvtest::StdoutCapture cap;
    EXPECT_EQ(f.protocol(2018)->composeProtocol(out, CkuvByteArray("x12"), nullptr), 0);
    EXPECT_NE(cap.text().find("Group ID Illegal"), std::string::npos);

    // Mould-set status: 120 as i32.
    EXPECT_EQ(f.protocol(8)->composeProtocol(out, CkuvByteArray("120"), nullptr), 18);
    EXPECT_EQ(out.at(12), 120);
    EXPECT_EQ(out.at(10), 1);
}

// Decimal texts of the trigger-confirm (u16 group id at offset 8) and the
// mould-set-status (i32 count at offset 12) requests: leading zeros do not
// count, values the field cannot hold are refused.
TEST(PlcFrame, DecimalTextsOfConfirmAndMouldStatus)
{
    CkuvPlcProtocolFactory f;
    struct Case {
        int code;
        const char *text;
        int size;          // composed frame size or the refusal
        long long value;   // the field's value when composed
        // An empty text means that nothing may be printed at all.
        const char *printed;
    } cases[] = {
        {2018, "00000000012", 12, 12, ""},
        {2018, "0", 12, 0, ""},
        {2018, "000000000065535", 12, 65535, ""},
        {2018, "65536", 0, 0, "Group ID Illegal"},
        {2018, "99999999999", 0, 0, "Group ID Illegal"},
        {2018, "-1", 0, 0, "Group ID Illegal"},
        {8, "00000000120", 18, 120, ""},
        {8, "-00000000005", 18, -5, ""},
        {8, "-2147483648", 18, -2147483648LL, ""},
        {8, "2147483648", -1, 0, "mold count convert error"},
        {8, "12345678901", -1, 0, "mold count convert error"},
        {8, "12a", -1, 0, "mold count convert error"},
    };
    // The two codes refuse differently: 2018 returns 0 and 8 returns -1. The oversized texts
    // matter because cutting the number down would pass unnoticed: 65536 would become group 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CkuvByteArray out;
        kuvtest::StdoutCapture cap;
        const int size = f.protocol(c.code)->composeProtocol(out, CkuvByteArray(c.text), nullptr);
        const std::string printed = cap.text();
        EXPECT_EQ(size, c.size);
        if (*c.printed)
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        else
            EXPECT_EQ(printed, "");
        // Both refusals, 0 and -1, must leave the output empty.
        EXPECT_EQ(out.size(), std::max(c.size, 0));
        // EXPECT does not stop the test, so a frame of the wrong size is skipped here before fixed
        // offsets are read from it.
        if (c.size <= 0 || out.size() != c.size)
            continue;
        const std::vector<unsigned char> b = bytes(out);
        if (c.code == 2018) {
            EXPECT_EQ(b[8] | b[9] << 8, c.value);
        } else {
            // The top byte is made unsigned before the shift, since 0x80 << 24 does not fit an
            // int; the case -2147483648 has exactly that byte.
            const unsigned int v = b[12] | b[13] << 8 | b[14] << 16 | unsigned(b[15]) << 24;
            EXPECT_EQ(int(v), c.value);
        }
    }
}

TEST(PlcFrame, TriggerFrames)
{
    CkuvPlcTriggerProtocol t;
    CkuvParseTrigger trig;
    trig.setGroupID(3);
    trig.setDataIDFlag(1);
    CkuvParseArray ids;
    ids.setArray({100, 101});
    ids.setValid();
    trig.setDataIDSet(ids);
    trig.setValid();
    CkuvByteArray out;
    // The two ids take 8 of the 36 bytes, and the length field at offset 2 repeats the returned
    // size.
    EXPECT_EQ(t.composeProtocol(out, CkuvByteArray(), &trig), 36);
    EXPECT_EQ(out.at(2), 36);

    // One set, one condition of type 2 with 10 and 2.5.
    CkuvParseTriggerCondition c;
    c.setType(2);
    CkuvParseParamsArray params;
    float f = 2.5f;
    int bits;
    // Parameters travel as 32-bit integers, so a float goes in by its bit pattern: 2.5f is
    // 0x40200000, seen below as 00 00 20 40. A numeric conversion would send 2.
    std::memcpy(&bits, &f, 4);
    params.setArray({10, bits});
    c.setParams(params);
    CkuvParseTriggerParamSet set;
    set.setConditions({c});
    CkuvParseTriggerFeature feature;
    feature.setTriggerParams({set});
    char buf[32] = {};
    // Four u16 fields (set count, condition count, type and parameter count) and two 4-byte
    // parameters make 16.
    EXPECT_EQ(t.composeTriggerFeature(buf, &feature), 16);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 16),
              (std::vector<unsigned char>{1, 0, 1, 0, 2, 0, 2, 0, 10, 0, 0, 0, 0, 0, 0x20, 0x40}));

    // Too many ids for one frame: refused, not cut.
    std::vector<unsigned int> many(400, 7);
    ids.setArray(many);
    trig.setDataIDSet(ids);
    EXPECT_EQ(t.composeProtocol(out, CkuvByteArray(), &trig), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(PlcReply, ShortMarkedAndOversizedReplies)
{
    CkuvPlcDataSink nowhere; // parsing only: no storage or control database
    CkuvPlcProtocolFactory f(&nowhere);
    std::vector<unsigned char> ls{0x88, 0x55, 20, 0, 0xEF, 0x03, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0x88, 0x66};
    // The result is the status at offset 12. 0xFFFF reports a failed parse here, where the other
    // replies use -1.
    EXPECT_EQ(f.protocol(1007)->parseProtocol(frameOf(ls)), 3);
    ls[0] = 0x99;
    EXPECT_EQ(f.protocol(1007)->parseProtocol(frameOf(ls)), 0xFFFF);
    // The marker is restored first, so the next refusal comes only from the missing byte: 19 are
    // left where the length field says 20.
    ls[0] = 0x88;
    ls.pop_back();
    EXPECT_EQ(f.protocol(1007)->parseProtocol(frameOf(ls)), 0xFFFF);

    // Mould-set status only at exactly 18 bytes.
    std::vector<unsigned char> ms(18, 0);
    ms[12] = 120;
    EXPECT_EQ(f.protocol(1008)->parseProtocol(frameOf(ms)), 120);
    ms.push_back(0);
    EXPECT_EQ(f.protocol(1008)->parseProtocol(frameOf(ms)), -1);

    // Alarm: count 0, count beyond the datagram, and two records.
    std::vector<unsigned char> al{0x88, 0x55, 26, 0, 0xEC, 0x03, 0, 0, 0, 0, 2, 0,
                                  2, 0, 0x21, 0, 0, 0, 1, 0, 0x22, 0, 0, 0, 0x88, 0x66};
    // Returns the id of the first alarm. Each record is 6 bytes, a u16 state followed by a u32 id,
    // so two of them fill 12 + 12 + 2 = 26.
    EXPECT_EQ(f.protocol(1004)->parseProtocol(frameOf(al)), 0x21);
    al[10] = 5;
    EXPECT_EQ(f.protocol(1004)->parseProtocol(frameOf(al)), -1);
    al[10] = 0;
    EXPECT_EQ(f.protocol(1004)->parseProtocol(frameOf(al)), -1);

    // Value-record reply whose length field exceeds the datagram is refused.
    std::vector<unsigned char> act(24, 0);
    act[2] = 200;
    EXPECT_EQ(f.protocol(1001)->parseProtocol(frameOf(act)), -1);
    // A length of 10 lies within the datagram but is less than the 14 bytes of head and tail, so
    // it is refused as well.
    act[2] = 10;
    EXPECT_EQ(f.protocol(1001)->parseProtocol(frameOf(act)), -1);
}

TEST(PlcReply, TriggerErrorsAreFailures)
{
    CkuvPlcTriggerProtocol t;
    std::vector<unsigned char> r{0x88, 0x55, 22, 0, 0xF9, 0x03, 0, 0, 5, 0, 0, 0, 1, 0, 0x34, 0x12, 0, 0, 9, 0};
    // 15 bytes end in the middle of the first failed id, which starts at offset 14.
    EXPECT_EQ(t.parseProtocol(frameOf(std::vector<unsigned char>(r.begin(), r.begin() + 15))), -1);
    // With a zero result code at offset 10 the group id from offset 8 is returned, even though the
    // reply lists a failed id.
    EXPECT_EQ(t.parseProtocol(frameOf(r)), 5);
    // 0xFFDE is -34 as a signed 16-bit number. The error turns the return value into -1 and prints
    // the group and the failed id, the latter in hexadecimal.
    r[10] = 0xDE;
    r[11] = 0xFF;
    kuvtest::StdoutCapture cap;
    EXPECT_EQ(t.parseProtocol(frameOf(r)), -1);
    std::string text = cap.text();
    EXPECT_NE(text.find("groupID: 5 plc trigger data request error"), std::string::npos);
    EXPECT_NE(text.find("Failed ID: 1234 Error Code: 9"), std::string::npos);

    // Trigger confirm with more items than the datagram holds is a parse error.
    CkuvPlcDataSink nowhere;
    CkuvPlcTriggerConfirmProtocol c;
    // Given a sink, the protocol delivers there and not to the process-wide storages.
    c.setDataSink(&nowhere);
    std::vector<unsigned char> tc{0x88, 0x55, 0, 0, 0xFA, 0x03, 0, 0, 105, 0, 3, 0, 0, 0, 8, 0};
    // The head announces 8 items of 4 bytes but the datagram ends after its 16 bytes. Adding 32
    // bytes makes the same head acceptable.
    EXPECT_EQ(c.parseProtocol(frameOf(tc)), -1);
    tc.resize(16 + 32, 0);
    EXPECT_EQ(c.parseProtocol(frameOf(tc)), 105);
}

TEST(PlcValue, ConversionTable)
{
    // The value field is 4 bytes for each type, and the type decides how much of it counts and
    // whether it is signed. FE FF 00 00 is 254 as type 1 and -2 as type 2, where the full 32 bits
    // would give 65534.
    struct Row {
        unsigned type;
        std::vector<unsigned char> b;
        double expect;
    } rows[] = {
        {1, {0xFE, 0xFF, 0, 0}, 254},          {2, {0xFE, 0xFF, 0, 0}, -2},  {3, {0xFE, 0xFF, 0, 0}, -2},
        {4, {0xFE, 0xFF, 0xFF, 0xFF}, -2},     {6, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {7, {0, 0, 0xC0, 0x3F}, 1.5},          {8, {0, 0, 0xC0, 0x3F}, 1.5}, {9, {0x81, 1, 0, 0}, 0x81},
    };
    for (const Row &r : rows) {
        CkuvVariant v = CkuvPlcActualProtocol::convertValue(r.type, reinterpret_cast<const char *>(r.b.data()));
        EXPECT_DOUBLE_EQ(v.toDouble(), r.expect) << "type " << r.type;
    }
    // An unknown type gives an invalid variant, not a zero that could pass for a reading.
    EXPECT_FALSE(CkuvPlcActualProtocol::convertValue(12, "\0\0\0\0").isValid());
}

namespace {

// Keeps what the frames deliver, and plays a storage of 4-byte integers and doubles.
class RecordingSink : public CkuvPlcDataSink {
public:
    // One entry per updateValues call, so a test can tell one batch of two values from two batches
    // of one.
    std::vector<std::vector<tagPlcValue>> batches;
    std::vector<std::vector<unsigned int>> alarms; // id, kind, state
    std::vector<std::pair<unsigned int, std::vector<tagPlcCurveSample>>> curves;
    // Runs parallel to curves: the same index belongs to the same call.
    std::vector<bool> curveEnds;
    int monitorRecords = 0;
    std::map<unsigned int, tagPlcValue> items;

    void updateValues(const std::vector<tagPlcValue> &values) override { batches.push_back(values); }
    // Answers with one type per id in the order asked, and 0 for an id that is not stored. The
    // count check keeps operator[] from adding the unknown id to the map.
    std::vector<unsigned int> valueTypes(const std::vector<unsigned int> &ids) override
    {
        std::vector<unsigned int> types;
        for (unsigned int id : ids)
            types.push_back(items.count(id) ? items[id].valueType : 0);
        return types;
    }
    // An unknown id gets a default value in its place, so the answers stay aligned with the ids.
    std::vector<tagPlcValue> storedValues(const std::vector<unsigned int> &ids) override
    {
        std::vector<tagPlcValue> values;
        for (unsigned int id : ids)
            values.push_back(items.count(id) ? items[id] : tagPlcValue());
        return values;
    }
    void addAlarm(unsigned int id, unsigned short kind, unsigned short state) override
    {
        alarms.push_back({id, kind, state});
    }
    void addCurveSamples(unsigned int type, const std::vector<tagPlcCurveSample> &s, bool last) override
    {
        curves.emplace_back(type, s);
        curveEnds.push_back(last);
    }
    void addMonitorRecord() override { ++monitorRecords; }

    void item(unsigned int id, unsigned int type, CkuvVariant v)
    {
        tagPlcValue &i = items[id];
        i.id = id;
        i.valueType = type;
        i.value = v;
    }
};

// n little-endian bytes of v; bytes past the fourth are zero.
void put(std::vector<unsigned char> &b, unsigned int v, int n)
{
    // Shifting a 32-bit number by 32 or more is undefined, so the fifth byte onwards is written as
    // zero directly; put(r, 0, 6) depends on this.
    for (int i = 0; i < n; ++i)
        b.push_back(i < 4 ? (v >> (8 * i)) & 0xFF : 0);
}

// Gives the bit pattern, not the rounded number, so that put can write a float as its four wire
// bytes.
unsigned int floatBits(float f)
{
    unsigned int u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

TEST(PlcSink, ActualValuesArriveAsOneBatch)
{
    RecordingSink sink;
    CkuvPlcProtocolFactory f(&sink);
    // Three records: a valid int, one flagged invalid, a valid float; a stray byte at the end.
    std::vector<unsigned char> r;
    put(r, 0x5588, 2);
    // Head 12 and tail 2 make 14, and three records of 10 bytes make 30.
    put(r, 14 + 30, 2);
    put(r, 1001, 2);
    put(r, 0, 6);
    for (unsigned int rec : {0u, 1u, 2u}) {
        put(r, 500 + rec, 4);
        r.push_back(rec == 2 ? 7 : 4);
        // The flag after the type byte marks record 501 as invalid; it is then neither counted in
        // the result nor delivered.
        r.push_back(rec == 1 ? 0 : 1);
        put(r, rec == 2 ? floatBits(2.5f) : unsigned(-7), 4);
    }
    put(r, 0x6688, 2);
    EXPECT_EQ(f.protocol(1001)->parseProtocol(frameOf(r)), 2);
    // ASSERT ends the test here if the batch is absent, since the lines below index into it.
    ASSERT_EQ(sink.batches.size(), 1u);
    ASSERT_EQ(sink.batches[0].size(), 2u);
    EXPECT_EQ(sink.batches[0][0].id, 500u);
    EXPECT_EQ(sink.batches[0][0].value.toInt(), -7);
    EXPECT_EQ(sink.batches[0][1].id, 502u);
    EXPECT_DOUBLE_EQ(sink.batches[0][1].value.toDouble(), 2.5);

    // A sink that keeps nothing: the frame is still parsed and counted.
    CkuvPlcDataSink nowhere;
    CkuvPlcProtocolFactory alone(&nowhere);
    EXPECT_EQ(alone.protocol(1001)->parseProtocol(frameOf(r)), 2);
    // Still one batch: the second parse went to the other factory's sink.
    EXPECT_EQ(sink.batches.size(), 1u);
}

TEST(PlcSink, AlarmsCurvesAndTriggerConfirmations)
{
    RecordingSink sink;
    CkuvPlcProtocolFactory f(&sink);
    std::vector<unsigned char> al{0x88, 0x55, 26, 0, 0xEC, 0x03, 0, 0, 0, 0, 2, 0,
                                  2, 0, 0x21, 0, 0, 0, 1, 0, 0x22, 0, 0, 0, 0x88, 0x66};
    EXPECT_EQ(f.protocol(1004)->parseProtocol(frameOf(al)), 0x21);
    // Each entry is id, kind, state. The state comes from the first two bytes of the record.
    EXPECT_EQ(sink.alarms, (std::vector<std::vector<unsigned int>>{{0x21, 1, 2}, {0x22, 1, 1}}));

    // Curve 5 (group 105), state 3 ends it; five samples make two groups, the second padded.
    std::vector<unsigned char> curve;
    put(curve, 0x5588, 2);
    put(curve, 0, 6);
    put(curve, 105, 2);
    put(curve, 3, 2);
    put(curve, 0, 2);
    put(curve, 5, 2);
    for (float s : {1.f, 2.f, 3.f, 4.f, 5.f})
        put(curve, floatBits(s), 4);
    EXPECT_EQ(f.protocol(1018)->parseProtocol(frameOf(curve)), 105);
    ASSERT_EQ(sink.curves.size(), 1u);
    EXPECT_EQ(sink.curves[0].first, 5u);
    // Samples are taken four at a time: 1 to 4 fill the first group, 5 becomes x of the second,
    // and its y is padded with 0.
    ASSERT_EQ(sink.curves[0].second.size(), 2u);
    EXPECT_EQ(sink.curves[0].second[1].x, 5);
    EXPECT_EQ(sink.curves[0].second[1].y, 0);
    EXPECT_TRUE(sink.curveEnds[0]);

    // Group 2: values read by the storage's type, unknown ids skipped, a monitor record added.
    sink.item(40, 8, CkuvVariant(0.0));
    sink.item(41, 2, CkuvVariant(0));
    std::vector<unsigned char> tc;
    put(tc, 0x5588, 2);
    put(tc, 0, 6);
    put(tc, 2, 2);
    put(tc, 0, 4);
    put(tc, 3, 2);
    put(tc, 40, 4);
    put(tc, floatBits(-1.25f), 4);
    // Id 99 was never stored, so its type is 0 and the record is skipped; the one after it is
    // still read.
    put(tc, 99, 4);
    put(tc, 1, 4);
    put(tc, 41, 4);
    put(tc, 0xFFFE, 4);
    // Returns the group, not the number of values delivered, although both are 2 here.
    EXPECT_EQ(f.protocol(1018)->parseProtocol(frameOf(tc)), 2);
    ASSERT_EQ(sink.batches.size(), 1u);
    ASSERT_EQ(sink.batches[0].size(), 2u);
    EXPECT_DOUBLE_EQ(sink.batches[0][0].value.toDouble(), -1.25);
    EXPECT_EQ(sink.batches[0][1].id, 41u);
    EXPECT_EQ(sink.batches[0][1].value.toInt(), -2);
    EXPECT_EQ(sink.monitorRecords, 1);
}

TEST(PlcSink, MouldSetComposesFromStoredValues)
{
    RecordingSink sink;
    CkuvPlcProtocolFactory f(&sink);
    sink.item(10, 4, CkuvVariant(300LL));
    sink.item(12, 8, CkuvVariant(0.5));
    CkuvParseMoldBlock block;
    CkuvParseArray ids;
    ids.setArray({10, 11, 12});
    ids.setValid();
    block.setDataIDSet(ids);
    block.setValid();
    block.setPackSize(50);
    CkuvByteArray out;
    // Id 11 is not stored: two records go out.
    EXPECT_EQ(f.protocol(9)->composeProtocol(out, CkuvByteArray(), &block), 12 + 20 + 2);
    EXPECT_EQ(out.at(10), 2);
    // Records start at offsets 12 and 22. Each holds a 4-byte id, a type byte, a valid byte and
    // the value, which puts the values at 18 and 28.
    EXPECT_EQ(CkuvAbstractPlcProtocol::readU32(out.constData() + 12), 10u);
    EXPECT_EQ(CkuvAbstractPlcProtocol::readU32(out.constData() + 18), 300u);
    // The stored double 0.5 goes out as a 4-byte single because its type is 8.
    EXPECT_EQ(CkuvAbstractPlcProtocol::readU32(out.constData() + 28), floatBits(0.5f));

    // A sink that knows no item: nothing to send.
    CkuvPlcDataSink nowhere;
    CkuvPlcProtocolFactory alone(&nowhere);
    EXPECT_EQ(alone.protocol(9)->composeProtocol(out, CkuvByteArray(), &block), -1);
}
