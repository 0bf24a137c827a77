#pragma once
// Bases of the PLC frames: head mark, length, type and pack number in a
// little-endian head, a fixed tail mark, at most 1460 bytes in all.

#include "protocol/kuvabstractprotocol.h"
#include "kernel/variant/kuvvariant.h"

namespace Zarvik {

class CkuvAbstractPlcProtocolPrivate;
class CkuvPlcDataSink;
class CkuvAbstractPlcCommonProtocolPrivate;

enum : unsigned short { KuvPlcSendHeadMark = 0x8899, KuvPlcReplyHeadMark = 0x5588, KuvPlcTailMark = 0x6688 };
enum : int { KuvPlcMaxFrameSize = 1460, KuvPlcValueRecordSize = 10 };

class KUV_EXPORT CkuvAbstractPlcProtocol : public CkuvAbstractProtocol {
public:
    CkuvAbstractPlcProtocol();

    static unsigned short packNumberFetchAndAdd();
    static unsigned short packNumberFetchAndSub();
    static void packNumberReset();

    void setSendType(int code);
    void setReceiveType(int code);
    unsigned short sendType() const;
    unsigned short receiveType() const;

    virtual void initSend() {}
    virtual void initReceive() {}

    // Where parsed replies go and stored values come from. Not owned; null
    // (the default) means the process-wide storages: values in the
    // safe-memory storage, alarms, curves and monitor records in the control
    // data. dataSink() is never null.
    void setDataSink(CkuvPlcDataSink *sink);
    CkuvPlcDataSink *dataSink() const;

    // One 10-byte value record: id, type, valid flag, 4 value bytes. The value
    // must already be in the kind the storage keeps for the type.
    static void encodeValueRecord(char *dst, unsigned int id, unsigned int valueType, const CkuvVariant &storeValue);

    static unsigned short readU16(const char *p);
    static unsigned int readU32(const char *p);
    static void writeU16(char *p, unsigned short v);
    static void writeU32(char *p, unsigned int v);

protected:
    explicit CkuvAbstractPlcProtocol(CkuvAbstractPlcProtocolPrivate &dd);
    // Draws the next pack number into the send head and returns it.
    unsigned short stampPackNumber();
    // Writes the length and joins send head, body and send tail into out.
    int assemble(CkuvByteArray &out, const char *body, int size);
    void writeHeadU16(int pos, unsigned short v);
};

class KUV_EXPORT CkuvAbstractPlcCommonProtocol : public CkuvAbstractPlcProtocol {
public:
    CkuvAbstractPlcCommonProtocol();
    void initSend() override;
    void initReceive() override;

protected:
    explicit CkuvAbstractPlcCommonProtocol(CkuvAbstractPlcCommonProtocolPrivate &dd);
    void setCycle(unsigned short v);
    void setCount(unsigned short v);
};

class KUV_EXPORT CkuvAbstractPlcTriggerProtocol : public CkuvAbstractPlcProtocol {
public:
    CkuvAbstractPlcTriggerProtocol();
    void initSend() override;
    void initReceive() override;
};

} // namespace Zarvik
