/*
 * Runs the link between the controller and its iLom server over UDP. Messages, sensor values and
 * received requests end up in send or a dynamic trigger, which queue frames; the task's own thread
 * takes them from the queue, paces them and hands them to a second list, which the worker thread
 * empties into the socket. Received datagrams go the other way, through a chain of checks to the
 * parser. A timer drives checkOnLine, which brings the link up step by step from the state bits
 * and restarts it when the heartbeat limit passes. Separate locks guard the queue, the wire list,
 * the network settings and the dynamic family.
 */
#include "kuvdemo/ilom/kuvtaskilom.h"
#include "kuvdemo/ilom/kuvtaskilom_p.h"

#include "datastorage/kuvdbstoragefactory.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "kernel/kuvtimer.h"
#include "kernel/messaging/kuvwinmessage.h"
#include "network/kuvudp.h"

#include <cstdio>
#include <iostream>

namespace Zarvik {

// The limit checkOnLine compares with the heartbeat timer. It is read afresh at each check that
// gets that far, so a new value counts from the next one without a restart.
std::atomic<int> ILOM_HEARTBEAT_TIME{3000};
// A static member, so there is one list for the whole class. initDynamicFamily fills it from the
// parsed configuration.
tagiLomDynamicList CkuvTaskiLomPrivate::_ilomDynamicList;

// A quit asked for before the thread's loop runs is kept by the thread.
static void kuviLomStopThread(CkuvThread *thread)
{
    // A thread that was not started, or has already ended, needs neither quit nor wait. Otherwise
    // the call blocks until run has returned, so it must not be made from the thread being
    // stopped.
    if (!thread->isRunning())
        return;
    thread->quit();
    thread->wait();
}

CkuviLomWorkerThread::~CkuviLomWorkerThread()
{
}

void CkuviLomWorkerThread::run()
{
    exec();
}

// Only the worker object is made here. Socket, timer and sender come with the first restartiLom,
// and the worker thread is started there too.
CkuvTaskiLomPrivate::CkuvTaskiLomPrivate(CkuvTaskiLom *o, const tagiLomPaths &p)
    : owner(o), paths(p), checkInterval(p.checkInterval)
{
    worker = new CkuviLomWorkerThread;
}

CkuvTaskiLomPrivate::~CkuvTaskiLomPrivate()
{
    // These three were moved to the worker thread, so that thread must have ended before they are
    // deleted. The owner's destructor sees to this by stopping both threads first.
    delete socket;
    delete checkTimer;
    delete sender;
    delete worker;
}

CkuvAbstractDataStorage *CkuvTaskiLomPrivate::storage() const
{
    return CkuvDBStorageFactory::instance()->get(2);
}

// Fills the part of the header that stays the same from frame to frame. The caller holds sendLock,
// as restartiLom does, because finishFrame works on the same sendFrame. The ID is copied under
// netLock inside it, so the order is sendLock first, then netLock; taking them the other way round
// elsewhere could deadlock.
void CkuvTaskiLomPrivate::initSendFixedFrame()
{
    sendFrame.setLength(0);
    sendFrame.setProtocolStamp(0);
    sendFrame.setSpecControlOption(0);
    sendFrame.setCRC32(0);
    sendFrame.setProtocolID(0);
    sendFrame.setProtocolVersion(config.iLomVersion());
    CkuvByteArray id;
    {
        CkuvMutexLocker lock(&netLock);
        id = controllerID;
    }
    sendFrame.setControllerID(id);
}

void CkuvTaskiLomPrivate::setSendFixedFrameLength(unsigned short length)
{
    sendFrame.setLength(length);
}

void CkuvTaskiLomPrivate::setSendFixedFrameProID(unsigned int id)
{
    sendFrame.setProtocolID(id);
}

void CkuvTaskiLomPrivate::setSendFixedFrameCRC32(unsigned int value)
{
    sendFrame.setCRC32(value);
}

void CkuvTaskiLomPrivate::clearSendFixedFrameControlFlag()
{
    sendFrame.setSpecControlOption(0);
}

void CkuvTaskiLomPrivate::addSendFixedFrameControlFlag(unsigned char flag)
{
    sendFrame.setSpecControlOption(flag);
}

// Takes the next number of the shared packet counter. A frame refused for its size uses up no
// number, because finishFrame checks the size before it comes here.
void CkuvTaskiLomPrivate::addSendFixedFrameStamp()
{
    sendFrame.setProtocolStamp(CkuviLomProtocol::packNumberFetchAndAdd());
}

// Puts header, body and footer together and returns the whole frame, or an empty array when it
// would be too large. It takes sendLock itself, since sendFrame is shared by the threads that
// compose.
CkuvByteArray CkuvTaskiLomPrivate::finishFrame(const CkuvByteArray &body, unsigned int id, unsigned char flag)
{
    // The total is checked as an int, before the cast to unsigned short below could cut it.
    const int total = CkuviLomProtocol::HeaderSize + body.size() + CkuviLomProtocol::FooterSize;
    if (total > CkuviLomProtocol::MaxFrameSize) {
        std::cout << "CkuvTaskiLom::send: frame of protocol " << std::hex << id << std::dec << " would be " << total
                  << " bytes, refused" << std::endl;
        return CkuvByteArray();
    }
    CkuvMutexLocker lock(&sendLock);
    CkuvByteArray frame;
    frame.reserve(RoomForFrame);
    // Length, stamp, flag and protocol ID must be set before header() is read. The checksum covers
    // header and body as they stand in the frame, so it can be computed only after both are
    // appended, and it goes out with the footer. A header field changed after that would make the
    // checksum wrong.
    setSendFixedFrameLength(static_cast<unsigned short>(total));
    addSendFixedFrameStamp();
    addSendFixedFrameControlFlag(flag);
    setSendFixedFrameProID(id);
    frame.append(sendFrame.header());
    frame.append(body);
    setSendFixedFrameCRC32(crc.compute(frame));
    frame.append(sendFrame.footer());
    return frame;
}

// Adds a frame at the end of the queue and wakes the task thread. When the queue is full the new
// frame is the one dropped; those already waiting keep their place.
void CkuvTaskiLomPrivate::enqueue(const QueueEntry &entry)
{
    CkuvMutexLocker lock(&sendLock);
    // A stream of bad datagrams would otherwise fill the queue with error replies and push out
    // useful frames.
    if (entry.errorReply) {
        for (const QueueEntry &e : sendQueue)
            if (e.errorReply)
                return; // one error reply waiting is enough
    }
    if (sendQueue.size() >= MaxQueue) {
        std::cout << "CkuvTaskiLom::send: queue full, frame dropped" << std::endl;
        return;
    }
    sendQueue.push_back(entry);
    sendWake.wake();
}

// The code is stored first because send composes a mode 1 frame at once, in the calling thread. If
// an error reply is already waiting, the new one is dropped, but protocolErrorCode still shows the
// latest code.
void CkuvTaskiLomPrivate::protocolError(unsigned int code)
{
    protocolErrorCode = code;
    owner->send(CkuvTaskiLom::ErrorReplyID, 1);
}

bool CkuvTaskiLomPrivate::realPhysicalAddr(const std::string &name, CkuvByteArray &out)
{
    return kuviLomInterface()->hardwareAddress(name.empty() ? std::string("eth1") : name, out);
}

bool CkuvTaskiLomPrivate::ethLinkStatus(const std::string &name)
{
    if (name.empty())
        return false;
    // A negative state means the interface gave no answer and counts as up; 1 is up and other
    // values are down. An empty name is down without asking.
    const int state = kuviLomInterface()->linkState(name);
    if (state < 0) {
        // Counted as up so that a driver without the request still works;
        // said once so that a dead interface can be told apart.
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            std::cout << "CkuvTaskiLom::ethLinkStatus: " << name << " does not report its link; taken as up"
                      << std::endl;
        return true;
    }
    return state == 1;
}

CkuvTaskiLom::CkuvTaskiLom(CkuvObject *parent) : CkuvTaskiLom(tagiLomPaths(), parent)
{
}

CkuvTaskiLom::CkuvTaskiLom(const tagiLomPaths &paths, CkuvObject *parent)
    : CkuvAbstractCommSource(iLomCommType, parent), d_ptr(new CkuvTaskiLomPrivate(this, paths))
{
    storeherits("CkuvTaskiLom");
    init();
}

CkuvTaskiLom::~CkuvTaskiLom()
{
    // The sources of new work are cut off first, sensors and then window messages. m_stop is set
    // before the wake, so that the task thread finds it when it leaves its wait. That thread is
    // stopped before the worker because it posts events to the sender living there, and the
    // private data goes last because both threads use it.
    cancelListenParams();
    CkuvWinMessage::removeSubscriber(this);
    m_stop = true;
    CkuvTaskiLomPrivate *d = d_ptr;
    d->sendWake.wake();
    kuviLomStopThread(this);
    kuviLomStopThread(d->worker);
    delete d;
}

void CkuvTaskiLom::init()
{
    // The configuration must be parsed first: the dynamic family, the protocol version in the
    // frame header and the sensor IDs to listen to are all taken from it. Sensors and messages are
    // connected last, when there is a link object to serve them.
    readConfig();
    initDynamicFamily();
    restartiLom();
    listenParams();
    CkuvWinMessage::addSubscriber(this);
}

void CkuvTaskiLom::readConfig()
{
    d_ptr->config.parse(d_ptr->paths.configFile);
}

void CkuvTaskiLom::lockFamily()
{
    d_ptr->familyLock.lock();
}

void CkuvTaskiLom::unlockFamily()
{
    d_ptr->familyLock.unlock();
}

// Returns the live object without taking a lock. Code that reads or changes the dynamic data list
// through it should hold lockFamily meanwhile, as listenIds goes through that list under the same
// lock.
CkuviLomConfig &CkuvTaskiLom::configUnlocked()
{
    return d_ptr->config;
}

tagiLomInfo CkuvTaskiLom::localNetInfoConfiguration()
{
    return kuviLomReadNetInfo(d_ptr->paths.netInfoFile);
}

void CkuvTaskiLom::setLocalNetInfoConfiguration(const tagiLomInfo &info)
{
    kuviLomWriteNetInfo(d_ptr->paths.netInfoFile, info);
}

CkuvAddress CkuvTaskiLom::localAddress(const std::string &name)
{
    return ifAddress(name);
}

// Mask, server and gateway come from the stored settings, not from the caller, so restartiLom has
// to store its settings before it calls this.
void CkuvTaskiLom::setLocalAddress(const std::string &name, const CkuvAddress &address)
{
    tagiLomInfo info = networkSettings();
    const unsigned int a = address.toIPv4Address();
    const unsigned int mask = CkuvAddress(info.maskIP).toIPv4Address();
    const unsigned int server = CkuvAddress(info.serverIP).toIPv4Address();
    CkuviLomInterface *iface = kuviLomInterface();
    iface->setAddress(name, a, mask);
    // Comparing without the lowest 8 bits tells whether both addresses share their first three
    // bytes. If they do, the server is reached directly; if not, a route to the server's network,
    // its last byte set to 0, is added through the gateway. This is done only when dhcp is 1,
    // since restartiLom otherwise picks an address in the server's own network.
    if (info.dhcp == 1 && (a >> 8) != (server >> 8))
        iface->addRoute(name, server & 0xFFFFFF00u, mask, CkuvAddress(info.gateway).toIPv4Address());
}

// Returns a copy, so the caller can use the settings for as long as it likes without holding
// netLock.
tagiLomInfo CkuvTaskiLom::networkSettings() const
{
    CkuvMutexLocker lock(&d_ptr->netLock);
    return d_ptr->netInfo;
}

CkuvByteArray CkuvTaskiLom::controllerID() const
{
    CkuvMutexLocker lock(&d_ptr->netLock);
    return d_ptr->controllerID;
}

unsigned int CkuvTaskiLom::protocolErrorCode() const
{
    return d_ptr->protocolErrorCode.load();
}

void CkuvTaskiLom::restartiLom()
{
    KUV_D(CkuvTaskiLom);
    // The settings are read and applied under the restart lock; socket and
    // timer are handled after it, so that it is never held while a signal
    // bus is locked.
    CkuvMutexLocker restart(&d->restartLock);
    tagiLomInfo info = localNetInfoConfiguration();
    {
        CkuvMutexLocker lock(&d->netLock);
        d->netInfo = info;
        // The ID is asked for only while it is still empty, so once found it stays the same over
        // later restarts, and a look-up that gave nothing is repeated at the next one.
        if (d->controllerID.isEmpty())
            d->realPhysicalAddr(DefaultEthName, d->controllerID);
    }
    if (info.dhcp != 1) {
        info.maskIP = "255.255.255.0";
        unsigned int a = localAddress(DefaultEthName).toIPv4Address();
        const unsigned int s = CkuvAddress(info.serverIP).toIPv4Address();
        // The present address is kept when it shares the first three bytes with the server. With
        // no address, or one in another network, the server's network is taken with 250 as the
        // last byte: a server ending in 7 gives an address ending in 250.
        if (a == 0 || (a >> 8) != (s >> 8))
            a = (s & 0xFFFFFF00u) | 250u;
        info.localIP = CkuvAddress(a).toString();
        {
            // Stored a second time, now with the chosen address and mask, because setLocalAddress
            // and openDevice read them back through networkSettings.
            CkuvMutexLocker lock(&d->netLock);
            d->netInfo = info;
        }
        setLocalAddress(DefaultEthName, CkuvAddress(a));
    } else {
        setLocalAddress(DefaultEthName, CkuvAddress(info.localIP));
    }
    restart.unlock();
    // The objects and the worker thread are made once. They are moved to the worker before it
    // starts; later restarts keep them and only start the timer again.
    if (d->firstStart) {
        d->socket = new CkuvUdp;
        // Under the slots' names, so that a connection or disconnection by
        // the name reaches these.
        CkuvConnection::connection(d->socket, "readyRead()", this, [this]() { processReceive(); },
                                   kuvConnectionId(this, "CkuvTaskiLom::processReceive()"));
        d->checkTimer = new CkuvTimer;
        CkuvConnection::connection(d->checkTimer, "timeOut()", this, [this]() { checkOnLine(); },
                                   kuvConnectionId(this, "CkuvTaskiLom::checkOnLine"));
        if (d->checkInterval > 0)
            d->checkTimer->start(d->checkInterval);
        d->sender = new CkuviLomSender(d);
        d->socket->moveToThread(d->worker);
        d->sender->moveToThread(d->worker);
        d->checkTimer->moveToThread(d->worker);
        d->worker->start(CkuvThread::InheritPriority);
        d->firstStart = false;
    } else if (d->checkInterval > 0) {
        d->checkTimer->start(d->checkInterval);
    }
    {
        CkuvMutexLocker lock(&d->sendLock);
        d->initSendFixedFrame();
    }
    d->schemaFlag = 1;
    // Puts the link back to its first steps. checkOnLine then works through the bits again, at its
    // next ticks.
    d->stateBits = StartBits;
}

// Mode 0 with ID 0 empties the queue, and mode 0 with another ID does nothing. Mode 1 composes the
// static protocol of that ID; an ID missing from the configured send list is passed over silently.
// With other modes the ID is handed to composeDynamicData. The frame is composed here, in the
// calling thread, and only sent later.
void CkuvTaskiLom::send(unsigned int id, unsigned char mode)
{
    KUV_D(CkuvTaskiLom);
    if (mode == 0) {
        if (id == 0) {
            CkuvMutexLocker lock(&d->sendLock);
            d->sendQueue.clear();
        }
        return;
    }
    CkuvTaskiLomPrivate::QueueEntry entry;
    if (mode == 1) {
        const tagiLomProtocol *found = nullptr;
        for (const tagiLomProtocol &p : d->config.iLomStaticSndProtocolList()) {
            if (p.id == id) {
                found = &p;
                break;
            }
        }
        if (!found)
            return;
        d->composeData(*found, entry.frame);
        if (entry.frame.isEmpty())
            return;
        entry.errorReply = id == ErrorReplyID;
    } else {
        d->composeDynamicData(id, entry.frame);
    }
    d->enqueue(entry);
}

// Returns false only when the queue is empty. A true result can still come with an empty frame,
// which sendData then drops.
bool CkuvTaskiLom::takeFrame(CkuvByteArray &frame)
{
    KUV_D(CkuvTaskiLom);
    CkuvTaskiLomPrivate::QueueEntry entry;
    {
        CkuvMutexLocker lock(&d->sendLock);
        if (d->sendQueue.empty())
            return false;
        entry = d->sendQueue.front();
        d->sendQueue.pop_front();
    }
    // A deferred entry holds only the member's number, and its frame is composed now. This happens
    // after sendLock is released, because finishFrame takes that lock itself. A negative number
    // marks an entry whose frame was composed before it was queued.
    if (entry.deferredMember >= 0)
        d->composeDynamicData(unsigned(entry.deferredMember), entry.frame);
    frame = entry.frame;
    return true;
}

int CkuvTaskiLom::queuedFrames() const
{
    CkuvMutexLocker lock(&d_ptr->sendLock);
    return int(d_ptr->sendQueue.size());
}

void CkuvTaskiLom::run()
{
    CkuvPacer pacer(1); // frames leave at least 1 ms apart
    while (true) {
        CkuvByteArray frame;
        if (takeFrame(frame)) {
            pacer.pace();
            // A frame already taken is still handed on when the stop comes meanwhile; those left
            // in the queue are not sent.
            sendData(frame);
        } else if (!m_stop) {
            d_ptr->sendWake.wait(); // until a frame is queued or the stop
        }
        if (m_stop)
            break;
    }
    // Reached only after the stop. The quit from kuviLomStopThread ends this loop, and with it the
    // thread.
    exec();
}

void CkuvTaskiLom::sendData(const CkuvByteArray &frame)
{
    KUV_D(CkuvTaskiLom);
    if (frame.isEmpty() || !d->sender)
        return;
    {
        CkuvMutexLocker lock(&d->wireLock);
        d->wire.push_back(frame);
    }
    // The socket belongs to the worker thread, so the frame is left in the wire list and an event
    // is posted to the sender living there. The frame must be in the list before the event is
    // posted, or the worker could find nothing to write.
    CkuvApplicationPlus::postEvent(d->sender, new CkuvCustomEvent(CkuvEvent::User + 71));
}

void CkuviLomSender::customEvent(CkuvCustomEvent *)
{
    m_d->writeWire();
}

// Empties the whole list at one event, so events posted for frames already written find it empty
// and return. wireLock is held only while a frame is taken out, so the task thread does not wait
// for the network. A frame that meets an unbound socket, or whose write fails, is dropped and not
// tried again.
void CkuvTaskiLomPrivate::writeWire()
{
    const tagiLomInfo info = owner->networkSettings();
    while (true) {
        CkuvByteArray frame;
        {
            CkuvMutexLocker lock(&wireLock);
            if (wire.empty())
                return;
            frame = wire.front();
            wire.pop_front();
        }
        // An unbound socket would be bound to a port of the system's choosing
        // by the write; nothing leaves before the link has bound it.
        if (!socket || (stateBits & CkuvTaskiLom::BindSocket))
            continue;
        const kint64 n = socket->writeDatagram(frame.constData(), frame.size(), CkuvAddress(info.serverIP),
                                               info.serverPort);
        if (n != frame.size())
            std::cout << "CkuvTaskiLom::sendData: write to " << info.serverIP << ":" << info.serverPort
                      << " failed: " << socket->errorString() << std::endl;
    }
}

bool CkuvTaskiLom::openDevice()
{
    KUV_D(CkuvTaskiLom);
    const tagiLomInfo info = networkSettings();
    if (!d->socket)
        return false;
    return d->socket->bind(CkuvAddress(info.localIP), info.localPort, true);
}

void CkuvTaskiLom::closeDevice()
{
    KUV_D(CkuvTaskiLom);
    if (d->socket)
        d->socket->close();
}

int CkuvTaskiLom::lineStatus() const
{
    return int(d_ptr->stateBits.load());
}

void CkuvTaskiLom::processReceive()
{
    KUV_D(CkuvTaskiLom);
    const CkuvAddress host(networkSettings().serverIP);
    while (true) {
        CkuvByteArray datagram;
        CkuvAddress from;
        {
            if (!d->socket || !d->socket->hasPendingDatagrams())
                return;
            const kint64 size = d->socket->pendingDatagramSize();
            if (size < 0)
                return;
            // One byte more than the largest frame is enough to tell an oversize datagram.
            const int room = size > CkuviLomProtocol::MaxFrameSize + 1 ? CkuviLomProtocol::MaxFrameSize + 1 : int(size);
            datagram.resize(room);
            const kint64 n = d->socket->readDatagram(room ? datagram.data() : nullptr, room, &from);
            if (n < 0)
                return;
            // For a cut datagram the size is set to room whatever the read returned, so that it
            // still counts as oversize.
            datagram.resize(size > room ? room : int(n));
        }
        if (from != host) {
            std::cout << "CkuvTaskiLom::processReceive: datagram from " << from.toString() << " ignored" << std::endl;
            continue;
        }
        receiveData(datagram);
    }
}

// Checks one datagram, parses it and, if asked to, queues the echo. The parts are kept in the
// members recvFrame and recvBody without a lock, so two calls must not overlap.
void CkuvTaskiLom::receiveData(const CkuvByteArray &datagram)
{
    KUV_D(CkuvTaskiLom);
    const int n = datagram.size();
    const int header = CkuviLomProtocol::HeaderSize;
    const int footer = CkuviLomProtocol::FooterSize;
    // Too short to hold a header and a footer. It is dropped without a reply, and the sizes used
    // below cannot become negative.
    if (n < header + footer)
        return;
    if (n > CkuviLomProtocol::MaxFrameSize) {
        d->protocolError(1);
        return;
    }
    d->recvFrame.setHeader(datagram.left(header));
    d->recvFrame.setFooter(datagram.right(footer));
    // The checksum comes before the other fields, because a damaged header could show any version,
    // ID or flag. It is computed over everything but the footer, which is where it is stored, just
    // as finishFrame does it.
    if (d->crc.compute(datagram.constData(), n - footer) != d->recvFrame.CRC32()) {
        d->protocolError(4);
        return;
    }
    if (d->recvFrame.protocolVersion() != d->config.iLomVersion()) {
        d->protocolError(3);
        return;
    }
    if (d->recvFrame.controllerID(CkuviLomProtocol::ControllerIDSize) != controllerID()) {
        d->protocolError(6);
        return;
    }
    d->recvBody = datagram.mid(header, n - header - footer);
    const unsigned int id = d->recvFrame.protocolID();
    const tagiLomProtocol *entry = nullptr;
    for (const tagiLomProtocol &p : d->config.iLomStaticRecvProtocolList()) {
        if (p.id == id) {
            entry = &p;
            break;
        }
    }
    if (!entry)
        return;
    d->parseData(*entry, d->recvBody);
    if (d->recvFrame.specControlOption() == CkuviLomProtocol::EchoFlag) {
        // Keeps the lower 24 bits and sets the top byte to 1: 0x02000101 becomes 0x01000101. The
        // echo goes through send, so it leaves only if that ID is in the configured send list.
        const unsigned int echo = (id & 0xFFFFFFu) | 0x01000000u;
        std::printf("echoID: %x\n", echo);
        std::fflush(stdout);
        send(echo, 1);
    }
}

// One tick of the link. The bits are looked at in a fixed order, and a step that is not finished
// returns, so the later ones wait for it and the next tick tries again.
void CkuvTaskiLom::checkOnLine()
{
    KUV_D(CkuvTaskiLom);
    // exchange reads and clears the request in one go, so several requests made between two ticks
    // lead to one restart, and one made during the restart is kept for the next tick.
    if (d->restartRequested.exchange(false))
        restartiLom();
    if (d->stateBits & WaitLink) {
        if (!DefaultEthName || !*DefaultEthName || !d->ethLinkStatus(DefaultEthName))
            return;
        d->stateBits &= ~WaitLink;
    }
    if (d->stateBits & BindSocket) {
        // If binding fails, the socket is closed and bound once more. If that fails too, the bit
        // stays set, writeWire keeps dropping frames and the next tick tries again.
        if (!openDevice()) {
            closeDevice();
            if (!openDevice())
                return;
        }
        d->stateBits &= ~BindSocket;
    }
    if (d->stateBits & DynamicUpdate)
        return;
    // This request, like the address request below, is queued again at each tick for as long as
    // its bit is set.
    if (d->stateBits & AskDynamicVersion) {
        send(DynamicVersionRequestID, 1);
        return;
    }
    if (d->stateBits & AddressExchange) {
        send(AddressRequestID, 1);
        return;
    }
    // The timer is not valid on the first pass after the exchanges, or after a timeout. The socket
    // is then reopened, so that it is bound to the address and port now in the settings.
    if (!d->heartbeatTimer.isValid()) {
        d->heartbeatTimer.start();
        closeDevice();
        if (!openDevice())
            return;
    }
    if (d->stateBits & TimeUnconfirmed) {
        std::cout << "time checksum size: " << queuedFrames() << std::endl;
        return;
    }
    // With the limit at 3000, an elapsed time of 3000 still passes and 3001 restarts the link. The
    // timer is invalidated so that the next pass begins a new period, and send(0, 0) discards the
    // frames queued for the old link.
    if (d->heartbeatTimer.elapsed() > ILOM_HEARTBEAT_TIME.load()) {
        std::cout << "check link time out" << std::endl;
        d->heartbeatTimer.invalidate();
        restartiLom();
        send(0, 0);
    }
}

// Messages have no sensor ID, so 0 is passed. The last argument is false here and true for
// sensors, whose frames are composed later.
void CkuvTaskiLomPrivate::messageTrigger(unsigned int kind, unsigned int value)
{
    dynamicTrigger(kind, 0, CkuvVariant(value), false);
}

// The handlers with a body pass their value on under a trigger kind of their own; note that touch
// up is 7 and touch move 6. The empty ones still count as handled, so winProc returns 1 for their
// messages.
void CkuvTaskiLomPrivate::dealTimer(unsigned short, unsigned int value) { messageTrigger(2, value); }
void CkuvTaskiLomPrivate::dealToiLomMsgMold(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomMldList(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomMldReq(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomMsgMoldLimit(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomMldDel(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomErrorAdd(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomErrorFix(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomProduceStatus(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomScheduleStatus(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomProductCount(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealBadCount(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealToiLomMsgMoni(unsigned short, unsigned int) {}
void CkuvTaskiLomPrivate::dealKeyDown(unsigned short, unsigned int value) { messageTrigger(3, value); }
void CkuvTaskiLomPrivate::dealKeyUp(unsigned short, unsigned int value) { messageTrigger(4, value); }
void CkuvTaskiLomPrivate::dealTouchDown(unsigned short, unsigned int value) { messageTrigger(5, value); }
void CkuvTaskiLomPrivate::dealTouchUp(unsigned short, unsigned int value) { messageTrigger(7, value); }
void CkuvTaskiLomPrivate::dealTouchMove(unsigned short, unsigned int value) { messageTrigger(6, value); }
void CkuvTaskiLomPrivate::dealHotPlugIn(unsigned short, unsigned int value) { messageTrigger(8, value); }
void CkuvTaskiLomPrivate::dealHotPlugOut(unsigned short, unsigned int value) { messageTrigger(9, value); }

// Maps message numbers to handlers. winProc searches it from the top and takes the first match, so
// the order matters only for a number entered twice. The row with message 0 ends the search and
// must stay last.
const CkuvTaskiLomPrivate::MessageRow CkuvTaskiLomPrivate::_processMessage[] = {
    {1001, &CkuvTaskiLomPrivate::dealTimer},
    {1337, &CkuvTaskiLomPrivate::dealToiLomLogin},
    {1513, &CkuvTaskiLomPrivate::dealToiLomRestart},
    {1593, &CkuvTaskiLomPrivate::dealToiLomMsgRecord},
    {1545, &CkuvTaskiLomPrivate::dealToiLomMsgMold},
    {1547, &CkuvTaskiLomPrivate::dealToiLomMldList},
    {1548, &CkuvTaskiLomPrivate::dealToiLomMldReq},
    {1551, &CkuvTaskiLomPrivate::dealToiLomMsgMoldLimit},
    {1549, &CkuvTaskiLomPrivate::dealToiLomMldDel},
    {1258, &CkuvTaskiLomPrivate::dealToiLomErrorAdd},
    {1259, &CkuvTaskiLomPrivate::dealToiLomErrorFix},
    {1529, &CkuvTaskiLomPrivate::dealToiLomProduceStatus},
    {1530, &CkuvTaskiLomPrivate::dealToiLomScheduleStatus},
    {1531, &CkuvTaskiLomPrivate::dealToiLomProductCount},
    {1561, &CkuvTaskiLomPrivate::dealBadCount},
    {1257, &CkuvTaskiLomPrivate::dealToiLomMsgMoni},
    {1016, &CkuvTaskiLomPrivate::dealKeyDown},
    {1017, &CkuvTaskiLomPrivate::dealKeyUp},
    {1018, &CkuvTaskiLomPrivate::dealTouchDown},
    {1019, &CkuvTaskiLomPrivate::dealTouchUp},
    {1020, &CkuvTaskiLomPrivate::dealTouchMove},
    {1021, &CkuvTaskiLomPrivate::dealHotPlugIn},
    {1022, &CkuvTaskiLomPrivate::dealHotPlugOut},
    {0, nullptr},
};

void CkuvTaskiLomPrivate::dealToiLomLogin(unsigned short, unsigned int) { owner->send(0x01000101, 1); }

// The restart runs on the worker thread, where the check and the address
// item already change the link; two restarts never overlap.
void CkuvTaskiLomPrivate::dealToiLomRestart(unsigned short, unsigned int) { restartRequested = true; }

void CkuvTaskiLomPrivate::dealToiLomMsgRecord(unsigned short, unsigned int) { owner->send(0x01000300, 1); }

// Returns 1 when the table has a row for the message and 0 otherwise.
int CkuvTaskiLom::winProc(unsigned int message, unsigned short word, unsigned int value)
{
    KUV_D(CkuvTaskiLom);
    std::cout << "message: " << message << std::endl;
    for (const CkuvTaskiLomPrivate::MessageRow *row = CkuvTaskiLomPrivate::_processMessage; row->message; ++row) {
        if (row->message == message) {
            (d->*row->handler)(word, value);
            return 1;
        }
    }
    return 0;
}

void CkuvTaskiLom::dataSensorEvent(CkuvDataSensorEvent *event)
{
    KUV_D(CkuvTaskiLom);
    CkuvVariant v;
    // The sensor type decides which event class the cast goes to, so the two must agree. A type
    // not listed triggers nothing.
    switch (event->sensorType()) {
    case CkuvDataSensorEvent::Bool: v = CkuvVariant(static_cast<CkuvBoolDataSensorEvent *>(event)->value()); break;
    case CkuvDataSensorEvent::Int: v = CkuvVariant(static_cast<CkuvIntDataSensorEvent *>(event)->value()); break;
    case CkuvDataSensorEvent::UInt: v = CkuvVariant(static_cast<CkuvUIntDataSensorEvent *>(event)->value()); break;
    case CkuvDataSensorEvent::Double: v = CkuvVariant(static_cast<CkuvDoubleDataSensorEvent *>(event)->value()); break;
    case CkuvDataSensorEvent::Int64:
        v = CkuvVariant(static_cast<long long>(static_cast<CkuvInt64DataSensorEvent *>(event)->value()));
        break;
    case CkuvDataSensorEvent::UInt64:
        v = CkuvVariant(static_cast<unsigned long long>(static_cast<CkuvUInt64DataSensorEvent *>(event)->value()));
        break;
    case CkuvDataSensorEvent::Any: v = static_cast<CkuvAnyDataSensorEvent *>(event)->value(); break;
    default: return;
    }
    // The sensor holds its lock while it delivers: the frame is composed
    // later by the task thread, so the storage is not queried from here.
    d->dynamicTrigger(1, unsigned(event->uid()), v, true);
}

// Collects the parameters of triggers whose ID has 1 above its lowest byte: 0x0105 is taken,
// 0x0205 is not. A parameter used by several triggers appears several times. The IDs are returned
// as a copy, so that bind and unbind run without familyLock.
std::vector<unsigned int> CkuvTaskiLomPrivate::listenIds()
{
    std::vector<unsigned int> ids;
    CkuvMutexLocker lock(&familyLock);
    for (const tagiLomDynamicDataElement &m : config.iLomDynamicDataList().list)
        for (const tagiLomTriggerElement &t : m.st)
            if ((t.triggerID >> 8) == 1)
                for (const tagiLomTriggerParam &p : t.params)
                    ids.push_back(p.id);
    return ids;
}

void CkuvTaskiLom::listenParams()
{
    const std::vector<unsigned int> ids = d_ptr->listenIds();
    for (unsigned int id : ids)
        CkuvApplicationPlus::dataSensor()->bind(int(id), this);
}

// The IDs are worked out again from the present configuration. Before the dynamic data list is
// changed this must therefore be called, and listenParams afterwards, or IDs no longer in the list
// stay bound.
void CkuvTaskiLom::cancelListenParams()
{
    const std::vector<unsigned int> ids = d_ptr->listenIds();
    for (unsigned int id : ids)
        CkuvApplicationPlus::dataSensor()->unbind(int(id), this);
}

void CkuvTaskiLom::initDynamicFamily()
{
    KUV_D(CkuvTaskiLom);
    CkuvMutexLocker lock(&d->familyLock);
    const tagiLomDynamicProtocol &p = d->config.iLomDynamicProtocolList();
    tagiLomDynamicList &l = CkuvTaskiLomPrivate::_ilomDynamicList;
    l.version = p.version;
    // Identifiers and versions are paired by position, so the shorter list sets the count: 5
    // identifiers with 3 versions give 3 entries.
    const std::size_t n = p.identifiers.size() < p.versions.size() ? p.identifiers.size() : p.versions.size();
    l.list.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        l.list[i].identifier = p.identifiers[i];
        l.list[i].version = static_cast<unsigned short>(p.versions[i]);
    }
}

} // namespace Zarvik
