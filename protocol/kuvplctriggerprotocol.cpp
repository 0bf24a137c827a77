/*
 * Composes and reads the trigger, trigger-confirm and mould-set frames. A trigger request packs
 * its settings, three features and a list of ids into one frame, which is measured before anything
 * is written. Data frames of a group are read by the confirm object, which sends values or curve
 * samples to the sink and returns the group; its composeProtocol takes a group number as text and
 * builds the frame for it. The mould-set frame reads stored values through the same sink and sends
 * them in blocks of limited size.
 */
#include "protocol/kuvplcprotocol.h"
#include "protocol/kuvabstractplcprotocol_p.h"

#include "protocol/kuvplcdatasink.h"
#include "protocol/kuvplclinkdescription.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zarvik {

// Whole decimal text only (a sign where allowed); false for anything else or
// for more than ten significant digits, which no caller accepts. Leading
// zeros do not count.
static bool parseDecimal(const CkuvByteArray &text, bool allowSign, long long *out)
{
    std::string s = text.toStdString();
    if (s.empty())
        return false;
    // Digits start after an optional sign; a sign with nothing behind it is refused by the next
    // check.
    std::size_t i = (allowSign && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size())
        return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    // Finds the first digit that counts. For "000123" it is index 3, leaving 3 digits. For "000"
    // the search finds nothing, and the minimum falls back to the last zero, leaving 1.
    const std::size_t first = std::min(s.find_first_not_of('0', i), s.size() - 1);
    if (s.size() - first > 10)
        return false;
    *out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

// Trigger ----------------------------------------------------------------------

CkuvPlcTriggerProtocol::CkuvPlcTriggerProtocol()
{
    setSendType(17);
    setReceiveType(1017);
}

// Adds 2 bytes for the set count, 2 per set for its condition count, and 4 per condition plus 4
// per parameter. One set with one condition of two parameters takes 2 + 2 + 4 + 8 = 16 bytes.
int CkuvPlcTriggerProtocol::featureSize(const CkuvParseTriggerFeature &feature)
{
    int size = 2;
    for (const CkuvParseTriggerParamSet &set : feature.triggerParams()) {
        size += 2;
        for (const CkuvParseTriggerCondition &c : set.conditions())
            size += 4 + 4 * int(c.params().array().size());
    }
    return size;
}

// Each level is written as a count followed by its entries, so a reader can walk the feature
// without a total length. Any change to this layout has to be made in featureSize as well.
int CkuvPlcTriggerProtocol::composeTriggerFeature(void *dst, const CkuvParseTriggerFeature *feature)
{
    char *p = static_cast<char *>(dst);
    const auto &sets = feature->triggerParams();
    writeU16(p, static_cast<unsigned short>(sets.size()));
    int n = 2;
    for (const CkuvParseTriggerParamSet &set : sets) {
        writeU16(p + n, static_cast<unsigned short>(set.conditions().size()));
        n += 2;
        for (const CkuvParseTriggerCondition &c : set.conditions()) {
            const std::vector<int> &params = c.params().array();
            writeU16(p + n, static_cast<unsigned short>(c.type()));
            writeU16(p + n + 2, static_cast<unsigned short>(params.size()));
            n += 4;
            for (int v : params) {
                writeU32(p + n, unsigned(v));
                n += 4;
            }
        }
    }
    return n;
}

// Returns 0 with out empty for an invalid or oversized trigger.
int CkuvPlcTriggerProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    const CkuvParseTrigger *t = static_cast<const CkuvParseTrigger *>(extra);
    if (!t || !t->isValid())
        return 0;
    const std::vector<unsigned int> &ids = t->dataIDSet().array();
    // The 12 covers the four 2-byte settings in front plus the id flag and id count. Three empty
    // features and 10 ids give 12 + 6 + 40 = 58 bytes. The sum is long long so that a huge id list
    // cannot overflow it.
    long long bodySize = 12LL + featureSize(t->startTrigger()) + featureSize(t->sendTrigger()) +
                         featureSize(t->stopTrigger()) + 4LL * (long long)ids.size();
    // Head and tail take 10 bytes of the 1460; a longer trigger is refused, never cut.
    if (bodySize > KuvPlcMaxFrameSize - 10) {
        kuvDebug("CkuvPlcTriggerProtocol::composeProtocol: trigger of group %u needs %lld bytes, more than 1460",
                 t->groupID(), bodySize + 10);
        return 0;
    }
    char body[KuvPlcMaxFrameSize];
    std::memset(body, 0, sizeof body);
    writeU16(body, static_cast<unsigned short>(t->groupID()));
    writeU16(body + 2, static_cast<unsigned short>(t->outTime()));
    writeU16(body + 4, static_cast<unsigned short>(t->delayTime()));
    writeU16(body + 6, static_cast<unsigned short>(t->sendCount()));
    int n = 8;
    // Each call returns its length, so the next feature starts right behind it. The order start,
    // send, stop is part of the frame layout.
    n += composeTriggerFeature(body + n, &t->startTrigger());
    n += composeTriggerFeature(body + n, &t->sendTrigger());
    n += composeTriggerFeature(body + n, &t->stopTrigger());
    writeU16(body + n, static_cast<unsigned short>(t->dataIDFlag()));
    writeU16(body + n + 2, static_cast<unsigned short>(ids.size()));
    n += 4;
    for (unsigned int id : ids) {
        writeU32(body + n, id);
        n += 4;
    }
    // Stamped only after the size check, so a refused trigger uses up no pack number.
    stampPackNumber();
    return assemble(out, body, n);
}

// Returns the group, or -1 for a bad frame or one of the three error statuses. Failed ids are
// printed but do not change the result.
int CkuvPlcTriggerProtocol::parseProtocol(const CkuvByteArray &frame)
{
    if (frame.size() < 16 || readU16(frame.constData()) != KuvPlcReplyHeadMark)
        return -1;
    const char *f = frame.constData();
    unsigned short group = readU16(f + 8), status = readU16(f + 10);
    const char *text = nullptr;
    if (status == 0xFFFF)
        text = " plc trigger memory overflow";
    else if (status == 0xFFDF)
        text = " plc trigger configure error";
    else if (status == 0xFFDE)
        text = " plc trigger data request error";
    if (text)
        kuvDebug("groupID: %u%s", unsigned(group), text);
    int failed = readU16(f + 12);
    // Only the failed ids the datagram really holds are read.
    int available = (frame.size() - 14) / 6;
    // The list starts at byte 14 with 6 bytes per entry: a 4-byte id and a 2-byte error code. A
    // frame of 28 bytes holds (28 - 14) / 6 = 2 of them, whatever the count field says.
    if (failed > available)
        failed = available;
    for (int i = 0; i < failed; ++i)
        kuvDebug("Failed ID: %x Error Code: %u", readU32(f + 14 + 6 * i), unsigned(readU16(f + 18 + 6 * i)));
    // An error status is a failure, not a confirmation of the group.
    return text ? -1 : int(group);
}

// Trigger confirm ---------------------------------------------------------------

CkuvPlcTriggerConfirmProtocol::CkuvPlcTriggerConfirmProtocol()
{
    setSendType(2018);
    setReceiveType(1018);
}

// in is the group number as unsigned decimal text up to 65535, so "0042" is sent as 42. Empty or
// illegal text returns 0.
int CkuvPlcTriggerConfirmProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return 0;
    long long group = 0;
    if (!parseDecimal(in, false, &group) || group > 0xFFFF) {
        kuvDebug("CkuvPlcTriggerConfirmProtocol::composeProtocol: Group ID Illegal");
        return 0;
    }
    char body[2];
    writeU16(body, static_cast<unsigned short>(group));
    stampPackNumber();
    return assemble(out, body, 2);
}

int CkuvPlcTriggerConfirmProtocol::parseProtocol(const CkuvByteArray &frame)
{
    if (frame.size() < 16 || readU16(frame.constData()) != KuvPlcReplyHeadMark)
        return -1;
    const char *f = frame.constData();
    int group = readU16(f + 8), state = readU16(f + 10), count = readU16(f + 14);
    // Curve groups send 4-byte floats, the others 8-byte records. For 6 entries, group 103 needs
    // 16 + 24 = 40 bytes and group 5 needs 16 + 48 = 64.
    int unit = group > 99 ? 4 : 8;
    // A count beyond the datagram is a parse error: nothing is stored or confirmed.
    if (16 + count * unit > frame.size())
        return -1;
    if (group > 99) {
        // The curve type is the group less 100, so group 103 delivers curve 3.
        setCurveData(unsigned(group - 100), f + 16, count, unsigned(state));
        return group;
    }
    writeToDataBase(CkuvByteArray(f + 16, count * 8));
    if (group == 1)
        setTemperPID();
    // The monitor record is added after the values of this frame have gone to the sink.
    if (group == 2)
        dataSink()->addMonitorRecord();
    return group;
}

// Works in three steps: collect all ids, ask the sink for their types in one call, then decode
// each value by its type. The result is 0 in every case.
int CkuvPlcTriggerConfirmProtocol::writeToDataBase(const CkuvByteArray &body)
{
    int records = body.size() / 8;
    if (records == 0)
        return 0;
    CkuvPlcDataSink *sink = dataSink();
    std::vector<unsigned int> ids;
    ids.reserve(std::size_t(records));
    for (int i = 0; i < records; ++i)
        ids.push_back(readU32(body.constData() + 8 * i));
    // The records carry no type: each value is read as the storage keeps its item.
    const std::vector<unsigned int> types = sink->valueTypes(ids);
    std::vector<tagPlcValue> values;
    values.reserve(ids.size());
    // The second bound protects against a sink that returns fewer types than it was asked for.
    for (int i = 0; i < records && std::size_t(i) < types.size(); ++i) {
        const char *b = body.constData() + 8 * i + 4;
        tagPlcValue v;
        v.id = ids[std::size_t(i)];
        v.valueType = types[std::size_t(i)];
        // These are the type codes of the storage, not those of convertValue: code 5 is one byte
        // here but a 32-bit integer there. The two switches cannot be merged.
        switch (v.valueType) {
        case 1:
        case 5: v.value = CkuvVariant(int(static_cast<unsigned char>(b[0]))); break;
        case 2:
        case 6: v.value = CkuvVariant(int(static_cast<short>(readU16(b)))); break;
        case 3:
        case 7:
        case 14: v.value = CkuvVariant(int(readU32(b))); break;
        case 4:
        case 13: v.value = CkuvVariant(readU32(b)); break;
        case 8:
        case 9: {
            // Both double kinds travel as IEEE single in the 4 value bytes.
            unsigned int bits = readU32(b);
            float fl;
            std::memcpy(&fl, &bits, 4);
            v.value = CkuvVariant(double(fl));
            break;
        }
        // Continues the for loop, so an item of unknown type, such as 0 for one the storage does
        // not know, is not stored.
        default: continue;
        }
        values.push_back(std::move(v));
    }
    if (!values.empty())
        sink->updateValues(values);
    return 0;
}

// data must hold count floats of 4 bytes each; parseProtocol has checked this against the frame
// size.
int CkuvPlcTriggerConfirmProtocol::setCurveData(unsigned int curveType, const void *data, int count,
                                                unsigned int state)
{
    if (count <= 0 || !data)
        return 0;
    const char *bytes = static_cast<const char *>(data);
    // Rounds up to whole samples: 6 floats give (6 + 3) / 4 = 2, the second with only x and y
    // filled.
    int groups = (count + 3) / 4;
    std::vector<tagPlcCurveSample> samples(static_cast<std::size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        // A short last group is padded with zeros; nothing past count is read.
        double v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 && g * 4 + k < count; ++k) {
            unsigned int bits = readU32(bytes + 4 * (g * 4 + k));
            float f;
            std::memcpy(&f, &bits, 4);
            v[k] = f;
        }
        tagPlcCurveSample &s = samples[std::size_t(g)];
        s.x = v[0];
        s.y = v[1];
        s.z = v[2];
        s.w = v[3];
    }
    // State 3 marks the last batch, on which the storage sink saves the curve.
    dataSink()->addCurveSamples(curveType, samples, state == 3);
    return groups;
}

// Mould-set status and mould set --------------------------------------------------

CkuvPlcMoldSetStatusProtocol::CkuvPlcMoldSetStatusProtocol()
{
    setSendType(8);
    setReceiveType(1008);
}

// in is signed decimal text that must fit a 32-bit integer. Other text returns -1 and leaves out
// empty.
int CkuvPlcMoldSetStatusProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    long long total = 0;
    if (!parseDecimal(in, true, &total) || total > 0x7FFFFFFFLL || total < -0x80000000LL) {
        kuvDebug("CkuvPlcMoldSetStatusProtocol::composeProtocol mold count convert error");
        return -1;
    }
    char body[4];
    // The conversion keeps the bit pattern, so -1 is sent as 0xFFFFFFFF.
    writeU32(body, unsigned(total));
    stampPackNumber();
    setCount(1);
    return assemble(out, body, 4);
}

// Exactly 18 bytes are accepted: the 4-byte result at offset 12 plus 14 bytes of head and tail.
int CkuvPlcMoldSetStatusProtocol::parseProtocol(const CkuvByteArray &frame)
{
    return frame.size() == 18 ? int(readU32(frame.constData() + 12)) : -1;
}

CkuvPlcMoldSetProtocol::CkuvPlcMoldSetProtocol()
{
    setSendType(9);
    setReceiveType(1009);
}

// Sends one block of the id list, from the start position for at most the requested pack size.
// Returns -1 when the start is past the end, the pack size is 0, or the sink has no items for the
// block.
int CkuvPlcMoldSetProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    CkuvParseMoldBlock *block = static_cast<CkuvParseMoldBlock *>(extra);
    if (!block)
        return -1;
    const std::vector<unsigned int> &ids = block->dataIDSet().array();
    unsigned int p = block->queryStartPos(), s = block->queryPackSize(), n = unsigned(ids.size());
    if (p >= n)
        return -1;
    // r is what remains from the start position; p < n was checked, so it is at least 1. With 200
    // ids, start 150 and pack size 80, r is 50 and the pack shrinks to 50.
    unsigned int r = n - p, pack;
    if (s >= r)
        pack = r;
    else if (s != 0)
        pack = s;
    else
        return -1;
    // At most 144 records: they make a 1454-byte frame, a 145th would make 1464.
    const unsigned int maxRecords = (KuvPlcMaxFrameSize - 14) / KuvPlcValueRecordSize;
    if (pack > maxRecords)
        pack = maxRecords;
    // Reports the size really used after both limits. It counts ids, not records: items without a
    // valid value still belong to the block.
    block->setPackSize(pack);
    std::vector<unsigned int> part(ids.begin() + p, ids.begin() + p + pack);
    std::vector<tagPlcValue> items = dataSink()->storedValues(part);
    if (items.empty())
        return -1;
    CkuvByteArray body;
    char rec[KuvPlcValueRecordSize];
    int count = 0;
    for (const tagPlcValue &item : items) {
        // Items without a value are left out, so the count in the head comes from count, not from
        // pack.
        if (!item.value.isValid())
            continue;
        encodeValueRecord(rec, item.id, item.valueType, item.value);
        body.append(rec, KuvPlcValueRecordSize);
        ++count;
    }
    stampPackNumber();
    setCount(static_cast<unsigned short>(count));
    return assemble(out, body.constData(), body.size());
}

// Returns the 16-bit word at offset 10, or -1 when the frame is shorter than a bare head and tail.
int CkuvPlcMoldSetProtocol::parseProtocol(const CkuvByteArray &frame)
{
    return frame.size() < 14 ? -1 : int(readU16(frame.constData() + 10));
}

} // namespace Zarvik
