/*
 * Composes and reads the common PLC frames, and looks frame objects up by their code. To send,
 * composeProtocol clears out, fills a small body, stamps a pack number, sets head fields such as
 * the count, and only then calls assemble; refused input leaves out empty and returns 0 or -1.
 * Replies go to parseProtocol, which checks sizes before it reads records, then hands values or
 * alarms to the data sink or just returns a status. The factory owns the objects and gives them
 * all the same sink.
 */
#include "protocol/kuvplcprotocol.h"
#include "protocol/kuvabstractplcprotocol_p.h"

#include "protocol/kuvplcdatasink.h"
#include "protocol/kuvplclinkdescription.h"

#include <cstdio>
#include <cstring>

namespace Zarvik {

// Actual values and read parameters -----------------------------------------

CkuvPlcActualProtocol::CkuvPlcActualProtocol() : CkuvPlcActualProtocol(1, 1001) {}

CkuvPlcActualProtocol::CkuvPlcActualProtocol(int sendCode, int replyCode)
{
    setSendType(sendCode);
    setReceiveType(replyCode);
}

// extra must point to a CkuvParseActual, because the static_cast cannot detect another type. A
// null or invalid request returns 0, not -1.
int CkuvPlcActualProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    const CkuvParseActual *actual = static_cast<const CkuvParseActual *>(extra);
    if (!actual || !actual->isValid() || !actual->dataIDSet().isValid())
        return 0;
    const std::vector<unsigned int> &ids = actual->dataIDSet().array();
    // Only the first 50 ids are requested. 50 * 4 = 200 bytes fill body exactly, so a higher cap
    // needs a larger buffer.
    int count = int(ids.size()) > 50 ? 50 : int(ids.size());
    stampPackNumber();
    setCycle(static_cast<unsigned short>(actual->cycleTime()));
    setCount(static_cast<unsigned short>(count));
    char body[200];
    for (int i = 0; i < count; ++i)
        writeU32(body + 4 * i, ids[std::size_t(i)]);
    return assemble(out, body, 4 * count);
}

// The type code sent in the record decides how many value bytes are read and whether they are
// signed. A code outside 1 to 9 gives an invalid variant, which makes writeToDataBase skip the
// record.
CkuvVariant CkuvPlcActualProtocol::convertValue(unsigned int valueType, const char *b)
{
    float f;
    switch (valueType) {
    case 1:
    case 9:
        return CkuvVariant(int(static_cast<unsigned char>(b[0])));
    case 2:
    case 3:
        // The cast through short keeps the sign: 0xFFFE becomes -2, not 65534.
        return CkuvVariant(int(static_cast<short>(readU16(b))));
    case 4:
    case 5:
        return CkuvVariant(int(readU32(b)));
    case 6:
        return CkuvVariant(readU32(b));
    case 7:
    case 8: {
        unsigned int bits = readU32(b);
        // Copying the bits avoids an aliasing cast: 0x3F800000 becomes 1.0.
        std::memcpy(&f, &bits, 4);
        return CkuvVariant(double(f));
    }
    default:
        return CkuvVariant();
    }
}

// Read and write parameter replies pass through here too. The virtual writeToDataBase at the end
// decides whether their records are stored or merely counted.
int CkuvPlcActualProtocol::parseProtocol(const CkuvByteArray &frame)
{
    CkuvAbstractProtocolPrivate *d = d_func();
    int headTail = d->receiveHead->fixedSize() + d->receiveTail->fixedSize();
    if (frame.size() < headTail)
        return -1;
    d->receiveHead->setPartValue(0, frame.constData(), d->receiveHead->fixedSize());
    int length = readU16(frame.constData() + 2);
    // The length field is outside input: it must fit the datagram.
    if (length < headTail || length > frame.size())
        return -1;
    // Bytes after the declared length are ignored. With 14 bytes of head and tail, a length of 34
    // leaves a 20-byte body, which is two records.
    return writeToDataBase(CkuvByteArray(frame.constData() + 12, length - headTail));
}

// A record holds the id in bytes 0 to 3, the type code in byte 4, a flag in byte 5 that must be 1,
// and the value from byte 6. An incomplete record at the end is dropped by the division.
int CkuvPlcActualProtocol::writeToDataBase(const CkuvByteArray &body)
{
    if (body.isEmpty())
        return -1;
    int records = body.size() / KuvPlcValueRecordSize;
    std::vector<tagPlcValue> values;
    values.reserve(std::size_t(records));
    int valid = 0;
    for (int i = 0; i < records; ++i) {
        const char *r = body.constData() + i * KuvPlcValueRecordSize;
        if (r[5] != 1)
            continue;
        // Counted before the conversion, so the result can exceed the number of stored values when
        // a type code is unknown.
        ++valid;
        tagPlcValue v;
        v.value = convertValue(static_cast<unsigned char>(r[4]), r + 6);
        if (!v.value.isValid())
            continue;
        v.id = readU32(r);
        values.push_back(std::move(v));
    }
    // The whole datagram goes to the storage at once: one lock, one batch of events.
    if (!values.empty())
        dataSink()->updateValues(values);
    return valid;
}

CkuvPlcReadParamProtocol::CkuvPlcReadParamProtocol() : CkuvPlcActualProtocol(2, 1002) {}

// in already holds the ids as 4-byte fields, which are sent unchanged. Leftover bytes are cut: 10
// bytes give 2 ids.
int CkuvPlcReadParamProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    int count = in.size() / 4;
    stampPackNumber();
    setCycle(0);
    setCount(static_cast<unsigned short>(count));
    return assemble(out, in.constData(), count * 4);
}

CkuvPlcWriteParamProtocol::CkuvPlcWriteParamProtocol() : CkuvPlcActualProtocol(3, 1003) {}

// in must hold finished value records; a partial one at the end is not sent.
int CkuvPlcWriteParamProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    int count = in.size() / KuvPlcValueRecordSize;
    stampPackNumber();
    setCount(static_cast<unsigned short>(count));
    return assemble(out, in.constData(), count * KuvPlcValueRecordSize);
}

// Nothing reaches the sink here: the reply is used only to count the records whose flag byte is 1.
int CkuvPlcWriteParamProtocol::writeToDataBase(const CkuvByteArray &body)
{
    if (body.isEmpty())
        return -1;
    int records = body.size() / KuvPlcValueRecordSize, valid = 0;
    for (int i = 0; i < records; ++i)
        if (body.constData()[i * KuvPlcValueRecordSize + 5] == 1)
            ++valid;
    return valid;
}

// Line status ----------------------------------------------------------------

CkuvPlcLineStatusProtocol::CkuvPlcLineStatusProtocol()
{
    setSendType(7);
    setReceiveType(1007);
}

int CkuvPlcLineStatusProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    const CkuvParseLineStatus *ls = static_cast<const CkuvParseLineStatus *>(extra);
    if (!ls || !ls->isValid())
        return 0;
    stampPackNumber();
    // The version travels in the cycle field of the head, while the real cycle time goes into the
    // body, followed by the 2-byte priv value.
    setCycle(static_cast<unsigned short>(ls->version()));
    setCount(1);
    char body[6];
    writeU32(body, ls->cycleTime());
    writeU16(body + 4, static_cast<unsigned short>(ls->priv()));
    return assemble(out, body, 6);
}

// Failure is reported as 0xFFFF, unlike the -1 of the other frames, because the result is an
// unsigned 16-bit status.
int CkuvPlcLineStatusProtocol::parseProtocol(const CkuvByteArray &frame)
{
    if (frame.size() < 20 || readU16(frame.constData()) != KuvPlcReplyHeadMark)
        return 0xFFFF;
    return readU16(frame.constData() + 12);
}

// Alarms ---------------------------------------------------------------------

CkuvPlcAlarmProtocol::CkuvPlcAlarmProtocol()
{
    setSendType(2004);
    setReceiveType(1004);
}

int CkuvPlcAlarmProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    unsigned short pack = stampPackNumber();
    // The pack number just stamped is repeated in the cycle field, so the stamp has to come first.
    setCycle(pack);
    setCount(1);
    return assemble(out, in.constData(), in.size());
}

// Logs every alarm of the frame and returns the error id of the first one.
int CkuvPlcAlarmProtocol::parseProtocol(const CkuvByteArray &frame)
{
    if (frame.size() < 14)
        return -1;
    // Read as signed, so counts from 0x8000 upwards turn negative and are refused below.
    int count = static_cast<short>(readU16(frame.constData() + 10));
    // A count the datagram cannot hold is refused whole: nothing is logged.
    if (count <= 0 || 12 + count * 6 > frame.size())
        return -1;
    CkuvPlcDataSink *sink = dataSink();
    for (int i = 0; i < count; ++i) {
        // Each 6-byte alarm has its state in byte 0 and its error id in bytes 2 to 5; byte 1 is
        // not read.
        const char *r = frame.constData() + 12 + 6 * i;
        sink->addAlarm(readU32(r + 2), 1, static_cast<unsigned char>(r[0]));
    }
    // This is the error id of record 0 (12 + 2). The count check guarantees at least 18 bytes, so
    // the read stays inside the frame.
    return int(readU32(frame.constData() + 14));
}

// Curves and actions ---------------------------------------------------------

CkuvPlcCurveProtocol::CkuvPlcCurveProtocol()
{
    setSendType(5);
    setReceiveType(1005);
}

int CkuvPlcCurveProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &, void *extra)
{
    out.clear();
    const tagPlcCurveRequest *req = static_cast<const tagPlcCurveRequest *>(extra);
    if (!req)
        return -1;
    // Four is the size of items and also what the 16-byte body can hold; the three must change
    // together.
    int count = req->count > 4 ? 4 : req->count;
    stampPackNumber();
    // The selector has no place in the body: it travels in the cycle field.
    setCycle(req->selector);
    setCount(static_cast<unsigned short>(count));
    char body[16];
    for (int i = 0; i < count; ++i)
        writeU32(body + 4 * i, req->items[i]);
    return assemble(out, body, 4 * count);
}

int CkuvPlcCurveProtocol::parseProtocol(const CkuvByteArray &) { return -1; }

CkuvPlcActionProtocol::CkuvPlcActionProtocol()
{
    setSendType(6);
    setReceiveType(1006);
}

int CkuvPlcActionProtocol::composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *)
{
    out.clear();
    if (in.isEmpty())
        return -1;
    int count = in.size() / 4;
    stampPackNumber();
    setCount(static_cast<unsigned short>(count));
    int size = assemble(out, in.constData(), count * 4);
    kuvDebug("PLC Action: %d", size);
    return size;
}

// Returns how many states are negative, so 0 means that none was; -1 means the frame was too short
// for its count.
int CkuvPlcActionProtocol::parseProtocol(const CkuvByteArray &frame)
{
    if (frame.size() < 14)
        return -1;
    int count = readU16(frame.constData() + 10);
    if (12 + count * 4 > frame.size())
        return -1;
    int negative = 0;
    for (int i = 0; i < count; ++i) {
        // The cast makes the top bit a sign: 0xFFFFFFFF is read as -1 and counted.
        int state = int(readU32(frame.constData() + 12 + 4 * i));
        kuvDebug("state: %d", state);
        if (state < 0)
            ++negative;
    }
    return negative;
}

CkuvPlcCANTransmitProtocol::CkuvPlcCANTransmitProtocol(int flag)
{
    setSendType(flag ? 16 : 15);
    setReceiveType(flag ? 1016 : 1015);
}

// Factory --------------------------------------------------------------------

static const int PLCPROTOCOLTYPE[26][2] = {
    {1, 0},    {1001, 0}, {2, 1},    {1002, 1}, {3, 2},    {1003, 2}, {2004, 3}, {1004, 3}, {5, 4},
    {1005, 4}, {6, 5},    {1006, 5}, {7, 6},    {1007, 6}, {8, 7},    {1008, 7}, {9, 8},    {1009, 8},
    {17, 9},   {1017, 9}, {2018, 10}, {1018, 10}, {15, 11}, {1015, 11}, {16, 11}, {1016, 11},
};

CkuvPlcProtocolFactory::CkuvPlcProtocolFactory(CkuvPlcDataSink *sink)
{
    // The order matters: the second number of each PLCPROTOCOLTYPE pair is an index into this
    // list. A new frame goes at the end, with its codes added to the table.
    m_protocols = {new CkuvPlcActualProtocol,         new CkuvPlcReadParamProtocol,     new CkuvPlcWriteParamProtocol,
                   new CkuvPlcAlarmProtocol,          new CkuvPlcCurveProtocol,         new CkuvPlcActionProtocol,
                   new CkuvPlcLineStatusProtocol,     new CkuvPlcMoldSetStatusProtocol, new CkuvPlcMoldSetProtocol,
                   new CkuvPlcTriggerProtocol,        new CkuvPlcTriggerConfirmProtocol, new CkuvPlcCANTransmitProtocol(0)};
    for (CkuvAbstractPlcProtocol *p : m_protocols)
        p->setDataSink(sink);
}

CkuvPlcProtocolFactory::~CkuvPlcProtocolFactory()
{
    for (CkuvAbstractPlcProtocol *p : m_protocols)
        delete p;
}

CkuvAbstractProtocol *CkuvPlcProtocolFactory::protocol(int code) const
{
    // Send and reply codes of a frame lead to the same object: 3 and 1003 both give slot 2. Codes
    // 15, 1015, 16 and 1016 share slot 11.
    for (const auto &pair : PLCPROTOCOLTYPE)
        if (pair[0] == code)
            return m_protocols[std::size_t(pair[1])];
    return nullptr;
}

} // namespace Zarvik
