#include "plccommon/kuvplccommon.h"
#include "plccommon/kuvplccommon_p.h"

#include "datastorage/kuvabstractdatastorage.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvtimer.h"
#include "network/kuvudp.h"
#include "network/platform/kuvsockets_p.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Zarvik {

typedef CkuvMutexLocker<CkuvRecursiveMutex> Locker;

enum { MaxIdsPerFrame = (KuvPlcMaxFrameSize - 14) / 4, MaxRecordsPerWrite = 50, MoldPackSize = 50 };

static CkuvByteArray idBytes(const unsigned int *ids, std::size_t n)
{
    CkuvByteArray out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        CkuvAbstractPlcProtocol::writeU32(b, ids[i]);
        out.append(b, 4);
    }
    return out;
}

// Worker thread ----------------------------------------------------------------

// A quit asked for before the thread reaches its loop is kept by the thread.
static void stopThread(CkuvThread *thread)
{
    thread->quit();
    thread->wait();
}

CkuvPlcWorkerThread::~CkuvPlcWorkerThread() { stopThread(this); }

void CkuvPlcWorkerThread::run()
{
    CkuvPlcCommonPrivate *d = m_link->d.get();
    CkuvUdp socket;
    CkuvTimer timer;
    const bool bound = socket.bind(d->source, d->sourcePort, true);
    if (bound)
        CkuvConnection::connection(&socket, "readyRead", nullptr, [this]() { m_link->processReceive(); });
    else
        kuvDebug("CkuvPlcCommon::setCommonFile: bind failed, the link cannot receive");
    {
        // A socket that could not bind still sends: the PLC keeps hearing the
        // line-status requests, only its replies go unheard.
        Locker l(&d->mutex);
        if (bound)
            d->socket = &socket;
        d->socketFd = socket.socketDescriptor();
        d->listening = bound;
    }
    d->sendWake.wake(); // frames queued meanwhile can leave now
    CkuvConnection::connection(&timer, "timeOut", nullptr, [this]() { m_link->checkOnLine(); });
    timer.start(d->checkOnlineTime);
    exec();
    timer.stop();
    {
        Locker l(&d->mutex);
        d->listening = false;
        d->socketFd = -1;
        d->socket = nullptr;
    }
    // The link lives here only while this loop runs: it goes back to the
    // thread that set the description, so that thread can set another one
    // and delete the link on its own thread.
    if (m_link->thread() == this)
        m_link->moveToThread(m_home);
}

// Link ----------------------------------------------------------------------------

CkuvPlcCommon::CkuvPlcCommon(CkuvObject *parent) : CkuvAbstractCommSource(PlcType, parent), d(new CkuvPlcCommonPrivate)
{
    d->worker.reset(new CkuvPlcWorkerThread(this));
}

CkuvPlcCommon::~CkuvPlcCommon()
{
    m_stop = true;
    d->sendWake.wake();
    wait();
    d->worker.reset();
}

bool CkuvPlcCommon::event(CkuvEvent *e)
{
    // Deleting the link stops its worker and waits for it: a deletion that
    // reaches the link on the worker is done on the thread that set it up.
    CkuvPlcWorkerThread *worker = d->worker.get();
    if (e->type() == CkuvEvent::DeferredDelete && worker && CkuvThread::currentThread() == worker &&
        worker->home()) {
        moveToThread(worker->home());
        deleteLater();
        return true;
    }
    return CkuvThread::event(e);
}

void CkuvPlcCommon::setCommonFile(std::string fileName)
{
    if (isRunning()) {
        kuvDebug("CkuvPlcCommon::setCommonFile: must stop or quit thread first");
        std::fflush(stdout);
        std::abort();
    }
    // The worker is restarted with the new description.
    stopThread(d->worker.get());

    d->description.reset(new CkuvParsePlcCommon(fileName));
    {
        Locker l(&d->mutex);
        d->descriptionFailure.clear();
    }
    const CkuvParsePlcCommon &desc = *d->description;
    d->addressesValid = false;
    // The send cycle is the current description's, the entry's default
    // when it has none: nothing is kept from an earlier file.
    d->cycleTime = desc.isValid() ? desc.lineStatus().cycleTime() : CkuvParseLineStatus().cycleTime();
    if (desc.isValid()) {
        CkuvParseProtocol proto = desc.protocol();
        if (proto.source().isValid()) {
            d->source = CkuvAddress(proto.source().ip());
            d->sourcePort = proto.source().port();
            kuvDebug("local: %s port: %u", proto.source().ip().c_str(), unsigned(d->sourcePort));
        }
        if (proto.host().isValid()) {
            d->host = CkuvAddress(proto.host().ip());
            d->hostText = proto.host().ip();
            d->hostPort = proto.host().port();
        }
        d->addressesValid = proto.source().isValid() && proto.host().isValid();
        CkuvParseLineStatus ls = desc.lineStatus();
        kuvDebug("_commData linestatus isValid: %d", ls.isValid() ? 1 : 0);
        if (ls.isValid()) {
            d->checkOnlineTime = int(ls.cycleTime() / 3);
            kuvDebug("data->_checkOnlineTime%d", d->checkOnlineTime);
        }
        Locker l(&d->mutex);
        CkuvParseMoldSet mold = desc.moldSet();
        auto block = mold.moldList().find(1);
        d->moldBlock = block == mold.moldList().end() ? CkuvParseMoldBlock() : block->second;
        d->triggers = desc.triggers();
    }
    if (!d->addressesValid) {
        // A configuration error: the link stays offline but the process goes on.
        std::string reason = desc.errorString();
        if (reason.empty() || desc.isValid()) {
            const CkuvParseProtocol proto = desc.protocol();
            const std::string missing = !proto.host().isValid() ? "no valid \"Host\" address (IP and port)"
                                                                : "no valid \"Src\" address (IP and port)";
            reason = reason.empty() ? missing : reason + ", so " + missing;
        }
        kuvDebug("CkuvPlcCommon::run Address Error NULL: %s: %s; the link stays offline", fileName.c_str(),
                 reason.c_str());
        Locker l(&d->mutex);
        d->descriptionFailure = fileName + ": " + reason;
        return;
    }
    {
        // A reply may arrive before the send loop runs: the clock it restarts
        // must already be running.
        Locker l(&d->mutex);
        d->receiveClock.start();
    }
    // Posted events and timers of the link are the worker's while it runs.
    // Only the owning thread may move an object, and one with a parent
    // follows its parent: such a link stays where it is.
    CkuvThread *home = thread();
    if (!parent() && home && home == CkuvThread::currentThread()) {
        d->worker->setHome(home);
        moveToThread(d->worker.get());
    }
    d->worker->start(CkuvThread::InheritPriority);
}

std::string CkuvPlcCommon::descriptionFailure() const
{
    Locker l(&d->mutex);
    return d->descriptionFailure;
}

void CkuvPlcCommon::run()
{
    {
        Locker l(&d->mutex);
        d->receiveClock.start();
    }
    if (!d->description) {
        kuvDebug("You Should Call setCommonFile At First");
        std::fflush(stdout);
        std::abort();
    }
    // Frames leave at least 1 ms apart; an idle loop sleeps on sendWake.
    CkuvPacer pacer(1);
    for (bool first = true;; first = false) {
        std::size_t dropped = 0;
        {
            // Frames queued before the loop began are kept: only silence drops them.
            Locker l(&d->mutex);
            d->lineStatus = 0;
            d->receiveClock.restart();
            if (!first) {
                dropped = d->queue.size();
                d->queue.clear();
            }
        }
        if (dropped) {
            d->dropped += dropped;
            kuvDebug("CkuvPlcCommon::run: PLC silent, %zu queued frames dropped", dropped);
        }
        long long elapsed = 0;
        do {
            CkuvByteArray frame;
            bool have = false;
            {
                Locker l(&d->mutex);
                // Frames wait in the queue until the worker's socket exists.
                if (!d->queue.empty() && d->socketFd >= 0) {
                    frame = d->queue.front();
                    d->queue.pop_front();
                    have = true;
                }
            }
            if (have) {
                pacer.pace();
                sendData(frame);
            } else {
                // Idle: sleep until a frame, the socket or the stop comes,
                // or until the cycle time would be over.
                long long left;
                {
                    Locker l(&d->mutex);
                    left = (long long)d->cycleTime - d->receiveClock.elapsed();
                }
                if (left > 0 && !m_stop)
                    d->sendWake.wait(long(left));
            }
            if (m_stop)
                return;
            Locker l(&d->mutex);
            elapsed = d->receiveClock.elapsed();
        } while (elapsed < (long long)d->cycleTime);
    }
}

int CkuvPlcCommon::lineStatus() const { return d->lineStatus; }
unsigned long long CkuvPlcCommon::foreignDatagrams() const { return d->foreign; }
unsigned long long CkuvPlcCommon::droppedFrames() const { return d->dropped; }
bool CkuvPlcCommon::isListening() const { return d->listening; }

bool CkuvPlcCommon::prepareData(const CkuvByteArray &frame)
{
    if (frame.size() > KuvPlcMaxFrameSize) {
        kuvDebug("send data len error current size: %d is bigger than 1460 bytes", frame.size());
        return false;
    }
    {
        Locker l(&d->mutex);
        d->queue.push_back(frame);
    }
    d->sendWake.wake();
    return true;
}

void CkuvPlcCommon::sendData(const CkuvByteArray &frame)
{
    // The socket object belongs to the worker thread; the send loop only
    // writes on its descriptor, which the system allows from any thread.
    Locker l(&d->mutex);
    if (d->socketFd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(d->hostPort);
    if (inet_pton(AF_INET, d->hostText.c_str(), &to.sin_addr) != 1)
        return;
    ::sendto(d->socketFd, frame.constData(), std::size_t(frame.size()), 0, reinterpret_cast<sockaddr *>(&to),
             sizeof to);
}

int CkuvPlcCommon::ID(const CkuvByteArray &frame)
{
    return frame.size() < 6 ? -1 : CkuvAbstractPlcProtocol::readU16(frame.constData() + 4);
}

void CkuvPlcCommon::processReceive()
{
    CkuvUdp *socket;
    {
        Locker l(&d->mutex);
        socket = d->socket;
    }
    if (!socket)
        return;
    // A bounded batch per notification: the rest comes with the next one, so
    // a PLC that never pauses cannot keep the loop from seeing a quit.
    // The size peek doubles as the pending test (-1 once the queue is empty),
    // so a datagram costs one peek and one read.
    for (int batch = 0; batch < MaxDatagramsPerRead; ++batch) {
        const long long size = socket->pendingDatagramSize();
        if (size < 0)
            break;
        CkuvByteArray frame(int(size), '\0');
        CkuvAddress sender;
        unsigned short port = 0;
        long long got = socket->readDatagram(frame.data(), frame.size(), &sender, &port);
        if (got < 0)
            break;
        frame.resize(int(got));
        // Only the PLC named by the description may speak to the link.
        if (sender != d->host || port != d->hostPort) {
            ++d->foreign;
            continue;
        }
        receiveData(frame);
    }
}

void CkuvPlcCommon::receiveData(const CkuvByteArray &frame)
{
    {
        Locker l(&d->mutex);
        d->receiveClock.restart();
    }
    int type = ID(frame);
    CkuvAbstractProtocol *protocol = type < 0 ? nullptr : d->factory.protocol(type);
    if (!protocol) {
        kuvDebug("CkuvPlcCommon::receiveData: Can't Find Protocol (Type: %d )", type < 0 ? 0xFFFF : type);
        return;
    }
    int r = protocol->parseProtocol(frame);
    switch (type) {
    case 1001: checkActual(r); break;
    case 1004:
        // A reply that did not parse is not acknowledged.
        if (frame.size() > 19 && r != -1)
            checkAlarm(r, static_cast<unsigned char>(frame.constData()[12]));
        break;
    case 1007: checkLineStatus(r); break;
    case 1008: checkMoldSetStatus(r); break;
    case 1009: checkMoldSet(r); break;
    case 1017: checkTrigger(r); break;
    case 1018: checkTriggerConfirm(r); break;
    default: break;
    }
}

void CkuvPlcCommon::checkOnLine()
{
    if (!d->description)
        return;
    CkuvParseLineStatus ls = d->description->lineStatus();
    if (!ls.isValid()) {
        kuvDebug("CkuvPlcCommon::checkOnLine: LineStatus Data InValid");
        return;
    }
    queueComposed(7, CkuvByteArray(), &ls);
}

int CkuvPlcCommon::queueComposed(int code, const CkuvByteArray &in, void *extra)
{
    CkuvAbstractProtocol *protocol = d->factory.protocol(code);
    if (!protocol)
        return -1;
    CkuvByteArray frame;
    {
        // One protocol object is composed from several threads.
        Locker l(&d->mutex);
        protocol->composeProtocol(frame, in, extra);
    }
    if (frame.isEmpty())
        return 0;
    return prepareData(frame) ? 0 : -1;
}

// Requests from callers ------------------------------------------------------------------

int CkuvPlcCommon::uploadParam(const std::vector<std::string> &nameIds)
{
    CkuvAbstractDataStorage *s = d->sink.storage();
    return s ? uploadParam(s->IDList(nameIds)) : -1;
}

int CkuvPlcCommon::uploadParam(const std::string &nameId)
{
    CkuvAbstractDataStorage *s = d->sink.storage();
    return s ? uploadParam(s->ID(nameId)) : -1;
}

int CkuvPlcCommon::uploadParam(const std::vector<unsigned int> &ids)
{
    if (ids.empty())
        return -1;
    // A long list goes out in several frames rather than one that is too big.
    int result = 0;
    for (std::size_t i = 0; i < ids.size(); i += MaxIdsPerFrame) {
        std::size_t n = std::min<std::size_t>(MaxIdsPerFrame, ids.size() - i);
        if (uploadParam(idBytes(ids.data() + i, n)) != 0)
            result = -1;
    }
    return result;
}

int CkuvPlcCommon::uploadParam(unsigned int id) { return uploadParam(std::vector<unsigned int>{id}); }
int CkuvPlcCommon::uploadParam(const CkuvByteArray &ids) { return queueComposed(2, ids, nullptr); }

int CkuvPlcCommon::downloadParam(const std::map<std::string, CkuvVariant> &values)
{
    CkuvAbstractDataStorage *s = d->sink.storage();
    if (!s)
        return -1;
    std::map<unsigned int, CkuvVariant> byId;
    for (const auto &e : values)
        byId.emplace(s->ID(e.first), e.second);
    return downloadParam(byId);
}

int CkuvPlcCommon::downloadParam(const std::string &nameId, const CkuvVariant &value)
{
    CkuvAbstractDataStorage *s = d->sink.storage();
    return s ? downloadParam(s->ID(nameId), value) : -1;
}

int CkuvPlcCommon::downloadParam(const std::map<unsigned int, CkuvVariant> &values)
{
    CkuvAbstractDataStorage *s = d->sink.storage();
    if (values.empty() || !s)
        return -1;
    // Every value is sent: more than 50 go out in several frames.
    CkuvByteArray records;
    int inFrame = 0, frames = 0, result = 0;
    char rec[KuvPlcValueRecordSize];
    for (const auto &e : values) {
        tagStorageData item = s->queryData(e.first);
        // Without the item there is no value type to encode the value by.
        CkuvVariant v = item.ID ? s->toStoreValue(item.ValueT, e.second) : CkuvVariant();
        if (!v.isValid())
            continue;
        CkuvAbstractPlcProtocol::encodeValueRecord(rec, e.first, item.ValueT, v);
        records.append(rec, KuvPlcValueRecordSize);
        if (++inFrame == MaxRecordsPerWrite) {
            result |= downloadParam(records);
            records.clear();
            inFrame = 0;
            ++frames;
        }
    }
    if (inFrame) {
        result |= downloadParam(records);
        ++frames;
    }
    return frames ? (result ? -1 : 0) : -1;
}

int CkuvPlcCommon::downloadParam(unsigned int id, const CkuvVariant &value)
{
    if (!value.isValid())
        return -1;
    return downloadParam(std::map<unsigned int, CkuvVariant>{{id, value}});
}

int CkuvPlcCommon::downloadParam(const CkuvByteArray &records) { return queueComposed(3, records, nullptr); }

int CkuvPlcCommon::downloadAction(const std::vector<unsigned int> &ids)
{
    if (ids.empty())
        return -1;
    int result = 0;
    for (std::size_t i = 0; i < ids.size(); i += MaxIdsPerFrame) {
        std::size_t n = std::min<std::size_t>(MaxIdsPerFrame, ids.size() - i);
        if (downloadAction(idBytes(ids.data() + i, n)) != 0)
            result = -1;
    }
    return result;
}

int CkuvPlcCommon::downloadAction(unsigned int id) { return downloadAction(idBytes(&id, 1)); }
int CkuvPlcCommon::downloadAction(const CkuvByteArray &ids) { return queueComposed(6, ids, nullptr); }

int CkuvPlcCommon::downloadTrigger(const CkuvParseTrigger &trigger)
{
    CkuvParseTrigger copy = trigger;
    return queueComposed(17, CkuvByteArray(), &copy);
}

int CkuvPlcCommon::downloadMoldSet(const CkuvParseMoldBlock &block)
{
    Locker l(&d->mutex);
    d->moldBlock = block;
    d->moldBlock.setPackSize(MoldPackSize);
    d->moldBlock.setStartPos(0);
    packMoldSetData();
    return 0;
}

// Worker-side requests and reply handlers ---------------------------------------------

void CkuvPlcCommon::requestActual()
{
    CkuvParseActual actual = d->description ? d->description->actual() : CkuvParseActual();
    if (!actual.isValid()) {
        kuvDebug("CkuvPlcCommon::requestActual: Actual Data InValid");
        return;
    }
    queueComposed(1, CkuvByteArray(), &actual);
}

void CkuvPlcCommon::requestAlarm(unsigned int errorId, unsigned char state)
{
    char body[6] = {char(state), 0};
    CkuvAbstractPlcProtocol::writeU32(body + 2, errorId);
    queueComposed(2004, CkuvByteArray(body, 6), nullptr);
}

void CkuvPlcCommon::requestTrigger()
{
    Locker l(&d->mutex);
    unsigned int index = d->triggerIndex;
    if (index < d->triggers.size())
        queueComposed(17, CkuvByteArray(), &d->triggers[index]);
}

void CkuvPlcCommon::requestTriggerConfirm(unsigned int groupId)
{
    queueComposed(2018, CkuvByteArray(std::to_string(groupId).c_str()), nullptr);
}

void CkuvPlcCommon::requestMoldSetStatus()
{
    Locker l(&d->mutex);
    queueComposed(8, CkuvByteArray(std::to_string(d->moldBlock.dataIDSet().array().size()).c_str()), nullptr);
}

void CkuvPlcCommon::packMoldSetData()
{
    Locker l(&d->mutex);
    if (!d->moldBlock.isValid()) {
        kuvDebug("CkuvPlcCommon::packMoldSetData: MoldSet Block Data InValid");
        return;
    }
    if (d->moldBlock.dataIDSet().array().empty())
        return;
    queueComposed(9, CkuvByteArray(), &d->moldBlock);
}

void CkuvPlcCommon::checkActual(int validCount)
{
    CkuvParseActual actual = d->description ? d->description->actual() : CkuvParseActual();
    if (!actual.isValid()) {
        kuvDebug("CkuvPlcCommon::checkActual: Actual Data InValid");
        return;
    }
    int total = int(actual.dataIDSet().array().size());
    if (validCount != total)
        kuvDebug("CkuvPlcCommon::checkActual: Actual Update MayBe Failed(total count: %d valid count:  %d )", total,
                 validCount);
}

void CkuvPlcCommon::checkAlarm(int errorId, unsigned char state) { requestAlarm(unsigned(errorId), state); }

void CkuvPlcCommon::checkLineStatus(int status)
{
    switch (status) {
    case 1:
    case 2: {
        Locker l(&d->mutex);
        if (status == 2 && !d->moldSetNeeded)
            break;
        d->queue.clear();
        d->moldSetNeeded = false;
        d->moldBlock.setPackSize(MoldPackSize);
        d->moldBlock.setStartPos(0);
        packMoldSetData();
        break;
    }
    case 3: {
        Locker l(&d->mutex);
        d->moldSetNeeded = true;
        break;
    }
    case 0xFFFF: kuvDebug("CkuvPlcCommon::checkLineStatus: Version dismatch"); break;
    default: kuvDebug("CkuvPlcCommon::checkLineStatus: Unknown Status"); break;
    }
    d->lineStatus = status;
}

void CkuvPlcCommon::checkMoldSet(int taken)
{
    Locker l(&d->mutex);
    if (!d->moldBlock.isValid()) {
        kuvDebug("CkuvPlcCommon::packMoldSetData: MoldSet Block Data InValid");
        return;
    }
    unsigned int start = d->moldBlock.queryStartPos(), pack = d->moldBlock.queryPackSize();
    if (taken >= 0 && unsigned(taken) == pack) {
        if (start + pack == d->moldBlock.dataIDSet().array().size()) {
            requestMoldSetStatus();
            return;
        }
        d->moldBlock.setStartPos(start + pack);
    }
    packMoldSetData();
}

void CkuvPlcCommon::checkMoldSetStatus(int total)
{
    {
        Locker l(&d->mutex);
        if (!d->moldBlock.isValid()) {
            kuvDebug("CkuvPlcCommon::packMoldSetData: MoldSet Block Data InValid");
            return;
        }
        if (total < 0 || std::size_t(total) != d->moldBlock.dataIDSet().array().size()) {
            d->moldBlock.setPackSize(MoldPackSize);
            d->moldBlock.setStartPos(0);
            packMoldSetData();
            return;
        }
    }
    d->lineStatus = 3;
    requestActual();
    d->triggerIndex = 0;
    requestTrigger();
}

void CkuvPlcCommon::checkTrigger(int groupId)
{
    Locker l(&d->mutex);
    unsigned int index = d->triggerIndex;
    if (index >= d->triggers.size())
        return;
    if (groupId >= 0 && unsigned(groupId) == d->triggers[index].groupID())
        ++d->triggerIndex;
    requestTrigger();
}

void CkuvPlcCommon::checkTriggerConfirm(int groupId)
{
    // Nothing is acknowledged for a reply that did not parse.
    if (groupId >= 0)
        requestTriggerConfirm(unsigned(groupId));
}

} // namespace Zarvik
