#pragma once
// Private part of the factory-host link task: queue, frames, working lists,
// locks and the item handlers.
//
// Locks, in the order they may be taken: restart lock, send lock, family
// lock; the list, network and wire locks are leaves. No lock of the task
// is held while the storage or the data sensor is called.

#include "kuvdemo/ilom/kuvilomprotocol.h"
#include "kuvdemo/ilom/kuvtaskilom.h"

#include "datastorage/kuvabstractdatastorage.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvevent.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/thread/kuvwakeup.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/variant/kuvvariant.h"

#include <deque>
#include <vector>

namespace Zarvik {

class CkuvUdp;
class CkuvTimer;

class CkuviLomWorkerThread : public CkuvThread {
public:
    explicit CkuviLomWorkerThread(CkuvObject *parent = nullptr) : CkuvThread(parent) {}
    ~CkuviLomWorkerThread() override;

protected:
    void run() override;
};

// Lives on the worker thread and writes the frames the task thread hands
// over: the socket has one owner.
class CkuviLomSender : public CkuvObject {
public:
    explicit CkuviLomSender(CkuvTaskiLomPrivate *d) : m_d(d) {}
    void customEvent(CkuvCustomEvent *event) override;

private:
    CkuvTaskiLomPrivate *m_d;
};

struct tagiLomDynamicListData {
    unsigned int identifier = 0;
    unsigned short version = 0;
};

struct tagiLomDynamicList {
    unsigned short count = 0;
    unsigned int version = 0;
    std::vector<tagiLomDynamicListData> list;
};

class KUV_EXPORT CkuvTaskiLomPrivate {
public:
    typedef void (CkuvTaskiLomPrivate::*ComposeHandler)(CkuvByteArray &body);
    typedef int (CkuvTaskiLomPrivate::*ParseHandler)(const CkuvByteArray &rest);
    struct ComposeRow {
        unsigned int id;
        ComposeHandler handler;
    };
    struct ParseRow {
        unsigned int id;
        ParseHandler handler;
    };
    typedef void (CkuvTaskiLomPrivate::*MessageHandler)(unsigned short word, unsigned int value);
    struct MessageRow {
        unsigned int message;
        MessageHandler handler;
    };
    // One queue entry: a complete frame, or a dynamic member whose frame is
    // composed when the entry is taken (triggers from the data sensor).
    struct QueueEntry {
        CkuvByteArray frame;
        int deferredMember = -1;
        bool errorReply = false;
    };
    enum { MaxQueue = 64, RoomForFrame = 8193 };

    explicit CkuvTaskiLomPrivate(CkuvTaskiLom *owner, const tagiLomPaths &paths);
    ~CkuvTaskiLomPrivate();

    // Frames.
    void initSendFixedFrame();
    void setSendFixedFrameLength(unsigned short length);
    void setSendFixedFrameProID(unsigned int id);
    void setSendFixedFrameCRC32(unsigned int crc);
    void clearSendFixedFrameControlFlag();
    void addSendFixedFrameControlFlag(unsigned char flag);
    void addSendFixedFrameStamp();
    // Header in front, CRC behind; empty when the frame would exceed the
    // largest frame. Takes the send lock.
    CkuvByteArray finishFrame(const CkuvByteArray &body, unsigned int id, unsigned char flag);
    void enqueue(const QueueEntry &entry);

    void composeData(const tagiLomProtocol &entry, CkuvByteArray &frame);
    int parseData(const tagiLomProtocol &entry, const CkuvByteArray &body);
    void composeDynamicData(unsigned int index, CkuvByteArray &frame);

    // Value types.
    static unsigned short toiLomValueLength(unsigned short linkType);
    static unsigned short storeToiLomValueType(unsigned char storeType);
    static unsigned char iLomToStoreValueType(unsigned short linkType);
    static unsigned char toDBTypeIndex(unsigned char storeType);

    // Triggers.
    int triggerViewIndex(unsigned int kind, unsigned int id, const CkuvVariant &value);
    bool processTriggerParams(unsigned int kind, unsigned int id, const CkuvVariant &value,
                              std::vector<tagiLomTriggerParam> &params);
    bool processTriggerParam(const CkuvVariant &value, tagiLomTriggerParam &param);
    void dynamicTrigger(unsigned int kind, unsigned int id, const CkuvVariant &value, bool defer);
    std::vector<unsigned int> listenIds();

    // Window messages: one handler per row of _processMessage.
    void dealTimer(unsigned short, unsigned int value);
    void dealToiLomLogin(unsigned short, unsigned int);
    void dealToiLomRestart(unsigned short, unsigned int);
    void dealToiLomMsgRecord(unsigned short, unsigned int);
    void dealToiLomMsgMold(unsigned short, unsigned int);
    void dealToiLomMldList(unsigned short, unsigned int);
    void dealToiLomMldReq(unsigned short, unsigned int);
    void dealToiLomMsgMoldLimit(unsigned short, unsigned int);
    void dealToiLomMldDel(unsigned short, unsigned int);
    void dealToiLomErrorAdd(unsigned short, unsigned int);
    void dealToiLomErrorFix(unsigned short, unsigned int);
    void dealToiLomProduceStatus(unsigned short, unsigned int);
    void dealToiLomScheduleStatus(unsigned short, unsigned int);
    void dealToiLomProductCount(unsigned short, unsigned int);
    void dealBadCount(unsigned short, unsigned int);
    void dealToiLomMsgMoni(unsigned short, unsigned int);
    void dealKeyDown(unsigned short, unsigned int value);
    void dealKeyUp(unsigned short, unsigned int value);
    void dealTouchDown(unsigned short, unsigned int value);
    void dealTouchUp(unsigned short, unsigned int value);
    void dealTouchMove(unsigned short, unsigned int value);
    void dealHotPlugIn(unsigned short, unsigned int value);
    void dealHotPlugOut(unsigned short, unsigned int value);
    void messageTrigger(unsigned int kind, unsigned int value);

    // Network.
    bool realPhysicalAddr(const std::string &name, CkuvByteArray &out);
    bool ethLinkStatus(const std::string &name);
    void setLocalNetInformation(const std::string &, const tagiLomInfo &) {}

    // Send handlers.
    void composeReqIPFlag(CkuvByteArray &body);
    void composeIPAddress(CkuvByteArray &body);
    void composeEncoder(CkuvByteArray &body);
    void composeProError(CkuvByteArray &body);
    void composeDateTime(CkuvByteArray &body);
    void composeDateTimeConfirm(CkuvByteArray &body);
    void composeOnline(CkuvByteArray &body);
    void composeStaticVer(CkuvByteArray &body);
    void composeDynamicVer(CkuvByteArray &body);
    void composeDynamicList(CkuvByteArray &body);
    void composeDynamicTrigger(CkuvByteArray &body);
    void composeReadData(CkuvByteArray &body);
    void composeWriteData(CkuvByteArray &body);
    void composeDataDic(CkuvByteArray &body);
    void composeUpdateStaticVerFinish(CkuvByteArray &body);
    void composeUpdateDynamicVerFinish(CkuvByteArray &body);
    // Items the panel announces but fills with nothing.
    void composeUpdateDynamicVerStart(CkuvByteArray &);
    void composePNSN_Hardware(CkuvByteArray &);
    void composePNSN_Software(CkuvByteArray &);
    void composeErrorID(CkuvByteArray &);
    void composeMoldSetIDList(CkuvByteArray &);
    void composeMoldSet(CkuvByteArray &);
    void composeMoldHdr(CkuvByteArray &);
    void composeMoldList(CkuvByteArray &);
    void composeCommandStatus(CkuvByteArray &);
    void composeAllPlan(CkuvByteArray &);
    void composeProduceStatus(CkuvByteArray &);
    void composeChangePlanStatus(CkuvByteArray &);
    void composeProductCount(CkuvByteArray &);
    void composeProductStatusInfo(CkuvByteArray &);
    void composeBadProductInfo(CkuvByteArray &);
    void composeBadCount(CkuvByteArray &);
    void composeiLomUserList(CkuvByteArray &);
    void composeiLomUser(CkuvByteArray &);
    void composeModifyRecord(CkuvByteArray &);
    void composeReqMoldList(CkuvByteArray &);
    void composeErrorInfo(CkuvByteArray &);
    void composeiLomIPInfo(CkuvByteArray &);
    void composePlanStatus(CkuvByteArray &);
    void composeBadProductCount(CkuvByteArray &);
    void composeTotalProductCount(CkuvByteArray &);
    void composeSetProdCount(CkuvByteArray &);
    void composeSchema(const std::vector<tagStorageData> &records, CkuvByteArray &body);
    void composeRowset(const std::vector<tagStorageData> &records, CkuvByteArray &body);
    void composeDataDicSchema(const std::vector<tagStorageData> &records, CkuvByteArray &body);

    // Receive handlers: the count of bytes the item takes at the front of rest.
    int parseIPAddress(const CkuvByteArray &rest);
    int parseDateTime(const CkuvByteArray &rest);
    int parseDateTimeConfirm(const CkuvByteArray &rest);
    int parseOnline(const CkuvByteArray &rest);
    int parseStaticVer(const CkuvByteArray &rest);
    int parseDynamicVer(const CkuvByteArray &rest);
    int parseDynamicList(const CkuvByteArray &rest);
    int parseDynamicTrigger(const CkuvByteArray &rest);
    int parseReadData(const CkuvByteArray &rest);
    int parseWriteData(const CkuvByteArray &rest);
    int parseDataDic(const CkuvByteArray &rest);
    int parseUpdateStaticVerFinish(const CkuvByteArray &rest);
    int parseUpdateDynamicVerFinish(const CkuvByteArray &rest);
    int parseUpdateDynamicVerStart(const CkuvByteArray &rest);
    int parseMoldSetIDList(const CkuvByteArray &rest);
    int parseReqMoldSet(const CkuvByteArray &rest);
    int parseMoldSet(const CkuvByteArray &rest);
    int parseMoldDel(const CkuvByteArray &rest);
    int parseManuFunc(const CkuvByteArray &rest);
    // Items the panel accepts and ignores: they only skip their bytes.
    int parseReqMoldList(const CkuvByteArray &);
    int parseMoldDataLimit(const CkuvByteArray &);
    int parseProductStatusInfo(const CkuvByteArray &rest);
    int parseBadProductInfo(const CkuvByteArray &rest);
    int parsePlan(const CkuvByteArray &);
    int parsePlanDel(const CkuvByteArray &);
    int parseUserList(const CkuvByteArray &);
    int parseiLomUser(const CkuvByteArray &);
    int parseModifyRecord(const CkuvByteArray &);
    int parseMoldList(const CkuvByteArray &);
    int parseiLomIPInfo(const CkuvByteArray &rest);

    static const ComposeRow _compseiLomData[];
    static const MessageRow _processMessage[];
    static const ParseRow _parseiLomData[];
    static const char *const _protocolErrorInfo[];
    // Rows of (link type, value length in bytes), ended by (0, 0).
    static const unsigned short _dataTypeMap[25][2];
    static tagiLomDynamicList _ilomDynamicList;

    CkuvAbstractDataStorage *storage() const;
    // Worker thread: writes every frame handed over by sendData.
    void writeWire();
    // Sets the error code and queues one error reply (at most one waits).
    void protocolError(unsigned int code);
    bool applyDateTime(const CkuvByteArray &rest);

    CkuvTaskiLom *owner;
    tagiLomPaths paths;
    CkuviLomWorkerThread *worker = nullptr;
    CkuvUdp *socket = nullptr;
    CkuvTimer *checkTimer = nullptr;
    CkuviLomSender *sender = nullptr;
    std::deque<CkuvByteArray> wire; // under the wire lock
    int checkInterval = 250;
    bool firstStart = true;
    std::atomic<unsigned int> stateBits{CkuvTaskiLom::StartBits};
    std::atomic<unsigned int> protocolErrorCode{0};
    std::atomic<unsigned char> schemaFlag{1};
    std::atomic<bool> restartRequested{false};
    std::atomic<int> framesComposed{0}; // dynamic data frames, for diagnostics
    CkuviLomCrc crc;
    std::deque<QueueEntry> sendQueue;
    CkuvElapsedTimer heartbeatTimer; // worker thread only
    CkuvByteArray controllerID;      // under the network lock
    CkuviLomProtocol recvFrame;      // worker thread only
    CkuviLomProtocol sendFrame;
    CkuvByteArray recvBody;
    CkuvByteArray keptDefinitions;
    // Working lists of the data items, under the list lock.
    std::vector<unsigned int> readIds;
    std::vector<unsigned int> dicRanges;
    unsigned short writeResultCount = 0;
    std::vector<unsigned char> writeResults;

    CkuvMutex restartLock;
    CkuvMutex sendLock;
    CkuvWakeUp sendWake; // wakes the idle send loop: a frame queued, or stop
    CkuvMutex familyLock;
    mutable CkuvMutex listLock;
    mutable CkuvMutex netLock;
    CkuvMutex wireLock;
    tagiLomInfo netInfo; // under the network lock
    CkuviLomConfig config;
};

} // namespace Zarvik
