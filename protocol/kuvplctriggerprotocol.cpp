#include "protocol/kuvplcprotocol.h"
#include "protocol/kuvabstractplcprotocol_p.h"

#include "datastorage/kuvdbstoragefactory.h"
#include "datastorage/kuvabstractdatastorage.h"
#include "plccommon/kuvparseplccommon.h"
#include "controldata/kuvabstractcontroldata.h"
#include "controldata/kuvcontroldatafactory.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Zarvik {

static CkuvAbstractDataStorage *safeStorage() { return CkuvDBStorageFactory::instance()->get(2); }

// Whole unsigned decimal text only; false for anything else or overflow.
static bool parseDecimal(const CkuvByteArray &text, bool allowSign, long long *out)
{
    std::string s = text.toStdString();
    if (s.empty())
        return false;
    std::size_t i = (allowSign && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size() || s.size() - i > 10)
        return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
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

int CkuvPlcTriggerProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    const CkuvParseTrigger *t = static_cast<const CkuvParseTrigger *>(extra);
    if (!t || !t->isValid())
        return 0;
    const std::vector<unsigned int> &ids = t->dataIDSet().array();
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
    stampPackNumber();
    return assemble(out, body, n);
}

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
    int unit = group > 99 ? 4 : 8;
    // A count beyond the datagram is a parse error: nothing is stored or confirmed.
    if (16 + count * unit > frame.size())
        return -1;
    if (group > 99) {
        setCurveData(unsigned(group - 100), f + 16, count, unsigned(state));
        return group;
    }
    writeToDataBase(CkuvByteArray(f + 16, count * 8));
    if (group == 1)
        setTemperPID();
    if (group == 2)
        if (CkuvAbstractControlData *moni = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Moni))
            moni->addMoniLog();
    return group;
}

int CkuvPlcTriggerConfirmProtocol::writeToDataBase(const CkuvByteArray &body)
{
    CkuvAbstractDataStorage *storage = safeStorage();
    if (!storage)
        return 0;
    int records = body.size() / 8;
    for (int i = 0; i < records; ++i) {
        const char *r = body.constData() + 8 * i;
        unsigned int id = readU32(r);
        CkuvVariant type = storage->queryField(id, "ValueT", CkuvAbstractDataStorage::DefaultField);
        if (!type.isValid())
            continue;
        const char *b = r + 4;
        CkuvVariant v;
        switch (type.toInt()) {
        case 1:
        case 5: v = CkuvVariant(int(static_cast<unsigned char>(b[0]))); break;
        case 2:
        case 6: v = CkuvVariant(int(static_cast<short>(readU16(b)))); break;
        case 3:
        case 7:
        case 14: v = CkuvVariant(int(readU32(b))); break;
        case 4:
        case 13: v = CkuvVariant(readU32(b)); break;
        case 8:
        case 9: {
            // Both double kinds travel as IEEE single in the 4 value bytes.
            unsigned int bits = readU32(b);
            float fl;
            std::memcpy(&fl, &bits, 4);
            v = CkuvVariant(double(fl));
            break;
        }
        default: continue;
        }
        storage->updateValue(id, v, true);
    }
    return 0;
}

int CkuvPlcTriggerConfirmProtocol::setCurveData(unsigned int curveType, const void *data, int count,
                                                unsigned int state)
{
    if (count <= 0 || !data)
        return 0;
    CkuvAbstractControlData *curves = CkuvControlDataFactory::instance()->get(CkuvControlDataFactory::Curve);
    if (!curves)
        return 0;
    const char *samples = static_cast<const char *>(data);
    int groups = (count + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        // A short last group is padded with zeros; nothing past count is read.
        double v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 && g * 4 + k < count; ++k) {
            unsigned int bits = readU32(samples + 4 * (g * 4 + k));
            float f;
            std::memcpy(&f, &bits, 4);
            v[k] = f;
        }
        tagCurveData record;
        record.x = v[0];
        record.y = v[1];
        record.z = v[2];
        record.w = v[3];
        curves->addCurveLog(curveType, record);
    }
    if (state == 3)
        curves->saveCurveLog(curveType);
    return groups;
}

// Mould-set status and mould set --------------------------------------------------

CkuvPlcMoldSetStatusProtocol::CkuvPlcMoldSetStatusProtocol()
{
    setSendType(8);
    setReceiveType(1008);
}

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
    writeU32(body, unsigned(total));
    stampPackNumber();
    setCount(1);
    return assemble(out, body, 4);
}

int CkuvPlcMoldSetStatusProtocol::parseProtocol(const CkuvByteArray &frame)
{
    return frame.size() == 18 ? int(readU32(frame.constData() + 12)) : -1;
}

CkuvPlcMoldSetProtocol::CkuvPlcMoldSetProtocol()
{
    setSendType(9);
    setReceiveType(1009);
}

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
    unsigned int r = n - p, pack;
    if (s >= r)
        pack = r;
    else if (s != 0)
        pack = s;
    else
        return -1;
    // 145 records fill a 1460-byte frame.
    const unsigned int maxRecords = (KuvPlcMaxFrameSize - 14) / KuvPlcValueRecordSize;
    if (pack > maxRecords)
        pack = maxRecords;
    block->setPackSize(pack);
    CkuvAbstractDataStorage *storage = safeStorage();
    if (!storage)
        return -1;
    std::vector<unsigned int> part(ids.begin() + p, ids.begin() + p + pack);
    CkuvAbstractDataStorage::DataList items = storage->queryDataList(part);
    if (items.empty())
        return -1;
    CkuvByteArray body;
    char rec[KuvPlcValueRecordSize];
    int count = 0;
    for (const tagStorageData &item : items) {
        if (!item.Value.isValid())
            continue;
        encodeValueRecord(rec, item.ID, item.ValueT, item.Value);
        body.append(rec, KuvPlcValueRecordSize);
        ++count;
    }
    stampPackNumber();
    setCount(static_cast<unsigned short>(count));
    return assemble(out, body.constData(), body.size());
}

int CkuvPlcMoldSetProtocol::parseProtocol(const CkuvByteArray &frame)
{
    return frame.size() < 14 ? -1 : int(readU16(frame.constData() + 10));
}

} // namespace Zarvik
