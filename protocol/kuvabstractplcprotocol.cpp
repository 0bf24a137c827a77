/*
 * Builds PLC frames from a head, a caller's body and a tail, and converts numbers to and from
 * their low-byte-first form. The constructors of the common and trigger bases size the parts and
 * write the marks; after that the setters patch single fields of the stored head. A sender stamps
 * the pack number and sets its fields first and calls assemble() last, since that joins the bytes
 * as they stand. The pack counter is shared by the frame objects of the process, while the other
 * frame state sits in the object's private data.
 */
#include "protocol/kuvabstractplcprotocol.h"
#include "protocol/kuvabstractplcprotocol_p.h"
#include "protocol/kuvplcstoragesink.h"

#include <atomic>
#include <cstring>

namespace Zarvik {

// Atomic because frames may be built on several threads; 16 bits wide, so 65535 is followed by 0.
static std::atomic<unsigned short> packNumber{0};

unsigned short CkuvAbstractPlcProtocol::packNumberFetchAndAdd() { return packNumber.fetch_add(1); }
unsigned short CkuvAbstractPlcProtocol::packNumberFetchAndSub() { return packNumber.fetch_sub(1); }
void CkuvAbstractPlcProtocol::packNumberReset() { packNumber.store(0); }

unsigned short CkuvAbstractPlcProtocol::readU16(const char *p)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    // Going through unsigned char keeps bytes of 0x80 and above from sign-extending: 99 88 reads
    // as 0x8899.
    return static_cast<unsigned short>(u[0] | (u[1] << 8));
}

unsigned int CkuvAbstractPlcProtocol::readU32(const char *p)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return unsigned(u[0]) | (unsigned(u[1]) << 8) | (unsigned(u[2]) << 16) | (unsigned(u[3]) << 24);
}

void CkuvAbstractPlcProtocol::writeU16(char *p, unsigned short v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void CkuvAbstractPlcProtocol::writeU32(char *p, unsigned int v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

void CkuvAbstractPlcProtocol::encodeValueRecord(char *dst, unsigned int id, unsigned int valueType,
                                                const CkuvVariant &value)
{
    writeU32(dst, id);
    dst[4] = char(valueType);
    dst[5] = 1;
    unsigned int bits = 0;
    if (valueType == 8 || valueType == 9) {
        // Doubles travel as IEEE single; the PLC has no wider field.
        float f = float(value.toDouble());
        // Copies the bit pattern, not the number: 1.5 becomes 0x3FC00000 and goes out as 00 00 C0
        // 3F.
        std::memcpy(&bits, &f, 4);
    } else if (value.userType() == CkuvVariant::ULongLong) {
        bits = unsigned(value.toULongLong());
    } else {
        // Keeps the low 32 bits, so -2 goes out as FE FF FF FF.
        bits = unsigned(value.toLongLong());
    }
    writeU32(dst + 6, bits);
}

CkuvAbstractPlcProtocol::CkuvAbstractPlcProtocol() : CkuvAbstractProtocol(*new CkuvAbstractPlcProtocolPrivate) {}
CkuvAbstractPlcProtocol::CkuvAbstractPlcProtocol(CkuvAbstractPlcProtocolPrivate &dd) : CkuvAbstractProtocol(dd) {}

static CkuvAbstractPlcProtocolPrivate *plc(CkuvAbstractProtocolPrivate *d)
{
    // Both constructors install a CkuvAbstractPlcProtocolPrivate or a class derived from it, which
    // makes this downcast valid.
    return static_cast<CkuvAbstractPlcProtocolPrivate *>(d);
}

void CkuvAbstractPlcProtocol::writeHeadU16(int pos, unsigned short v)
{
    char b[2];
    writeU16(b, v);
    d_func()->sendHead->setPartValue(pos, b, 2);
}

// The head must already have its full size: the one-byte part made by the base constructor would
// stop the process at typePos 4.
void CkuvAbstractPlcProtocol::setSendType(int code)
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    d->sendType = static_cast<unsigned short>(code);
    writeHeadU16(d->typePos, d->sendType);
}

void CkuvAbstractPlcProtocol::setReceiveType(int code)
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    d->receiveType = static_cast<unsigned short>(code);
    char b[2];
    writeU16(b, d->receiveType);
    d->receiveHead->setPartValue(d->typePos, b, 2);
}

void CkuvAbstractPlcProtocol::setDataSink(CkuvPlcDataSink *sink) { plc(d_func())->sink = sink; }
CkuvPlcDataSink *CkuvAbstractPlcProtocol::dataSink() const
{
    // Holds no state of its own (it asks the factories on every call), so
    // every thread may share it.
    static CkuvPlcStorageSink storages;
    CkuvPlcDataSink *sink = plc(d_ptr)->sink;
    return sink ? sink : &storages;
}

unsigned short CkuvAbstractPlcProtocol::sendType() const { return plc(d_ptr)->sendType; }
unsigned short CkuvAbstractPlcProtocol::receiveType() const { return plc(d_ptr)->receiveType; }

unsigned short CkuvAbstractPlcProtocol::stampPackNumber()
{
    unsigned short n = packNumberFetchAndAdd();
    writeHeadU16(plc(d_func())->packNumberPos, n);
    return n;
}

int CkuvAbstractPlcProtocol::assemble(CkuvByteArray &out, const char *body, int size)
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    int total = d->sendHead->fixedSize() + size + d->sendTail->fixedSize();
    // The length counts head, body and tail: 12 + 20 + 2 gives 34. It must be written before the
    // head is joined into out below.
    writeHeadU16(d->lengthPos, static_cast<unsigned short>(total));
    out = d->sendHead->buffer();
    if (size > 0)
        out.append(body, size);
    out.append(d->sendTail->buffer());
    return out.size();
}

static void initParts(CkuvAbstractPlcProtocolPrivate *d, CkuvAbstractPartProtocol *head,
                      CkuvAbstractPartProtocol *tail, int headSize, unsigned short type)
{
    char b[2];
    // Sizing comes first because setFixedSize() swaps in a zeroed buffer; running this again
    // therefore clears cycle, count and pack number too.
    head->setFixedSize(headSize);
    tail->setFixedSize(2);
    CkuvAbstractPlcProtocol::writeU16(b, KuvPlcSendHeadMark);
    head->setPartValue(d->headMarkPos, b, 2);
    CkuvAbstractPlcProtocol::writeU16(b, type);
    head->setPartValue(d->typePos, b, 2);
    CkuvAbstractPlcProtocol::writeU16(b, KuvPlcTailMark);
    tail->setPartValue(d->tailMarkPos, b, 2);
}

CkuvAbstractPlcCommonProtocol::CkuvAbstractPlcCommonProtocol()
    : CkuvAbstractPlcProtocol(*new CkuvAbstractPlcCommonProtocolPrivate)
{
    // A virtual call in a constructor reaches this class's version, so an override in a subclass
    // isn't run here.
    initSend();
    initReceive();
}

CkuvAbstractPlcCommonProtocol::CkuvAbstractPlcCommonProtocol(CkuvAbstractPlcCommonProtocolPrivate &dd)
    : CkuvAbstractPlcProtocol(dd)
{
    initSend();
    initReceive();
}

void CkuvAbstractPlcCommonProtocol::initSend()
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    initParts(d, d->sendHead, d->sendTail, 12, d->sendType);
}

void CkuvAbstractPlcCommonProtocol::initReceive()
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    initParts(d, d->receiveHead, d->receiveTail, 12, d->receiveType);
}

void CkuvAbstractPlcCommonProtocol::setCycle(unsigned short v)
{
    writeHeadU16(static_cast<CkuvAbstractPlcCommonProtocolPrivate *>(d_func())->cyclePos, v);
}

void CkuvAbstractPlcCommonProtocol::setCount(unsigned short v)
{
    writeHeadU16(static_cast<CkuvAbstractPlcCommonProtocolPrivate *>(d_func())->countPos, v);
}

CkuvAbstractPlcTriggerProtocol::CkuvAbstractPlcTriggerProtocol()
{
    initSend();
    initReceive();
}

void CkuvAbstractPlcTriggerProtocol::initSend()
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    // Eight bytes end right after the pack number, so this head has no cycle or count field.
    initParts(d, d->sendHead, d->sendTail, 8, d->sendType);
}

void CkuvAbstractPlcTriggerProtocol::initReceive()
{
    CkuvAbstractPlcProtocolPrivate *d = plc(d_func());
    initParts(d, d->receiveHead, d->receiveTail, 8, d->receiveType);
}

} // namespace Zarvik
