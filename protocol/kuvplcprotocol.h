/*
 * Declares the PLC frame classes, each of which pairs a send code with a reply code, and the
 * factory that finds them by either. A caller composes a request with composeProtocol and gives
 * the answer to parseProtocol of the same object. The request data come either as raw bytes in in
 * or as a typed object behind extra, depending on the frame. Value frames split the work further:
 * parseProtocol unpacks the frame and writeToDataBase handles its records.
 */
#pragma once
// The PLC frame types and the factory that hands out one object per type.

#include "protocol/kuvabstractplcprotocol.h"

#include <vector>

namespace Zarvik {

class CkuvParseTriggerFeature;
class CkuvPlcDataSink;

// Replies carrying value records: actual values and read parameters.
class KUV_EXPORT CkuvPlcActualProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcActualProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
    // Takes the bare records without head and tail, and returns the number flagged valid, or -1
    // for an empty body.
    int writeToDataBase(const CkuvByteArray &body) override;
    // bytes must hold as many bytes as the type needs, up to four; no length is checked.
    static CkuvVariant convertValue(unsigned int valueType, const char *bytes);

protected:
    // Lets the parameter frames below reuse the reply handling under their own codes.
    CkuvPlcActualProtocol(int sendCode, int replyCode);
};

class KUV_EXPORT CkuvPlcReadParamProtocol : public CkuvPlcActualProtocol {
public:
    CkuvPlcReadParamProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
};

// Inherits parseProtocol but overrides writeToDataBase, so a write reply leaves the stored values
// alone.
class KUV_EXPORT CkuvPlcWriteParamProtocol : public CkuvPlcActualProtocol {
public:
    CkuvPlcWriteParamProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int writeToDataBase(const CkuvByteArray &body) override;
};

class KUV_EXPORT CkuvPlcLineStatusProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcLineStatusProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

class KUV_EXPORT CkuvPlcAlarmProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcAlarmProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

// Passed to CkuvPlcCurveProtocol::composeProtocol through extra. At most four items are sent, even
// if count is larger.
struct tagPlcCurveRequest {
    unsigned short selector = 0;
    unsigned short count = 0;
    unsigned int items[4] = {0, 0, 0, 0};
};

class KUV_EXPORT CkuvPlcCurveProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcCurveProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

class KUV_EXPORT CkuvPlcActionProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcActionProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

class KUV_EXPORT CkuvPlcCANTransmitProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    // A non-zero flag selects codes 16 and 1016, zero selects 15 and 1015.
    explicit CkuvPlcCANTransmitProtocol(int flag);
    int composeProtocol(CkuvByteArray &, const CkuvByteArray &, void *) override { return -1; }
    int parseProtocol(const CkuvByteArray &) override { return -1; }
};

class KUV_EXPORT CkuvPlcMoldSetStatusProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcMoldSetStatusProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

// composeProtocol also writes to the object behind extra: it stores the number of ids the frame
// covers, so that object must be modifiable.
class KUV_EXPORT CkuvPlcMoldSetProtocol : public CkuvAbstractPlcCommonProtocol {
public:
    CkuvPlcMoldSetProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
};

class KUV_EXPORT CkuvPlcTriggerProtocol : public CkuvAbstractPlcTriggerProtocol {
public:
    CkuvPlcTriggerProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    // Error statuses are failures: they print and return -1.
    int parseProtocol(const CkuvByteArray &frame) override;
    // Writes to dst without a bounds check: the caller makes room for featureSize bytes first.
    // Returns the bytes written.
    int composeTriggerFeature(void *dst, const CkuvParseTriggerFeature *feature);
    // Must count exactly what composeTriggerFeature writes, as the frame limit is checked with it.
    static int featureSize(const CkuvParseTriggerFeature &feature);
};

// Reads the data frames of a group. The group number decides the record form: up to 99 they are id
// and value pairs, above that curve samples.
class KUV_EXPORT CkuvPlcTriggerConfirmProtocol : public CkuvAbstractPlcTriggerProtocol {
public:
    CkuvPlcTriggerConfirmProtocol();
    int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra) override;
    int parseProtocol(const CkuvByteArray &frame) override;
    int writeToDataBase(const CkuvByteArray &body) override;
    // Returns the number of 4-sample curve records formed.
    int setCurveData(unsigned int curveType, const void *data, int count, unsigned int state);
    void setTemperPID() {}
};

// Every frame object is made when the factory is, so lookups from several
// threads never create one; all of them deliver to the sink given here (null:
// the process-wide storages).
class KUV_EXPORT CkuvPlcProtocolFactory {
public:
    explicit CkuvPlcProtocolFactory(CkuvPlcDataSink *sink = nullptr);
    virtual ~CkuvPlcProtocolFactory();
    KUV_DISABLE_COPY(CkuvPlcProtocolFactory)
    // The object of a send or reply code; null for an unknown code.
    CkuvAbstractProtocol *protocol(int code) const;

private:
    // Owned here and deleted by the destructor, which is why the factory cannot be copied.
    // Pointers from protocol() are valid only as long as the factory lives.
    std::vector<CkuvAbstractPlcProtocol *> m_protocols;
};

} // namespace Zarvik
