// Threads: a socket belongs to its thread; another thread may send datagrams
// on it, so errorLock guards the error code and text.

#include "network/kuvabstractsocket.h"
#include "kernel/thread/kuvmutex.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuvsocketnotifier.h"
#include "network/kuvabstractsocket_p.h"
#include "network/kuvsocketlayer_p.h"

#include <cstring>

namespace Zarvik {

namespace {
const int kBlockSize = 32768;
// Longest single wait, in milliseconds, in waitForConnected with a limit and in
// waitForDisconnected. Longer waits are made of several slices.
const int kWaitSlice = 30000;

// Milliseconds left of msecs since the stopwatch started; -1 means no limit.
// The stopwatch runs on the monotonic clock: the host link sets the system
// clock, and a wait measured on that would end at once or hang.
int timeLeft(int msecs, const CkuvElapsedTimer &stopWatch)
{
    if (msecs == -1)
        return -1;
    // A wait that has overrun gives 0 rather than a negative number, which would be mistaken for
    // no limit: 500 ms asked and 620 elapsed is -120, returned as 0.
    const long long left = msecs - stopWatch.elapsed();
    return left < 0 ? 0 : static_cast<int>(left);
}
} // namespace

// Starts without descriptor or notifiers. isBuffered is false, so reads and writes go straight to
// the socket layer until it is set.
CkuvAbstractSocketPrivate::CkuvAbstractSocketPrivate()
    : readAhead(0),
      savedReadNotifierState(false),
      readNotifierStateSaved(false),
      emittingReadyRead(false),
      emittingBytesWritten(false),
      closeCalled(false),
      port(0),
      readNotifier(nullptr),
      writeNotifier(nullptr),
      readBufferSize(0),
      readBuffer(kBlockSize),
      writeBuffer(kBlockSize),
      isBuffered(false),
      socketType(CkuvSocketEnums::UnknownSocketType),
      socketState(CkuvSocketEnums::Unconnected),
      socketError(CkuvSocketEnums::UnknownError)
{
}

CkuvAbstractSocketPrivate::~CkuvAbstractSocketPrivate() {}

// Code and text change under one lock, so another thread cannot read a half-written text. No
// signal is sent.
void CkuvAbstractSocketPrivate::setErrorAndText(CkuvSocketEnums::SocketError error, const std::string &text)
{
    CkuvMutexLocker<CkuvMutex> lock(&errorLock);
    socketError = error;
    errorText = text;
}

// Copies the layer's last error to the socket. The inner block ends before emitError, because that
// takes errorLock again.
void CkuvAbstractSocketPrivate::takeLayerError(bool emit)
{
    {
        CkuvMutexLocker<CkuvMutex> lock(&errorLock);
        socketError = socketLayer.error();
        errorText = socketLayer.errorString();
    }
    if (emit)
        emitError();
}

// The code is copied under the lock and sent after its release, so a slot may call error() or
// errorText() without blocking on it.
void CkuvAbstractSocketPrivate::emitError()
{
    CkuvSocketEnums::SocketError e;
    {
        CkuvMutexLocker<CkuvMutex> lock(&errorLock);
        e = socketError;
    }
    mm_func()->transmit<void, CkuvSocketEnums::SocketError>(e, "error(CkuvAbstractSocket::SocketError)");
}

void CkuvAbstractSocketPrivate::setState(CkuvSocketEnums::SocketState state)
{
    // Stored before the signal, so that a slot asking state() sees the new value.
    socketState = state;
    mm_func()->transmit<void, CkuvSocketEnums::SocketState>(state, "stateChanged");
}

void CkuvAbstractSocketPrivate::setReadNotifierEnabled(bool on)
{
    if (readNotifier)
        readNotifier->setEnabled(on);
}

void CkuvAbstractSocketPrivate::setWriteNotifierEnabled(bool on)
{
    if (writeNotifier)
        writeNotifier->setEnabled(on);
}

bool CkuvAbstractSocketPrivate::readNotifierEnabled() const
{
    return readNotifier && readNotifier->isEnabled();
}

// Replaces whatever descriptor was open. A failure is recorded but not signalled: the caller
// decides what to report.
bool CkuvAbstractSocketPrivate::initSocketLayer(CkuvSocketEnums::SocketType type,
                                                CkuvSocketEnums::NetWorkProtocol protocol)
{
    resetSocketLayer();
    if (!socketLayer.init(type, protocol)) {
        takeLayerError(false);
        return false;
    }
    setupSocketNotifiers();
    return true;
}

// Notifiers are often dropped from inside their own "activated" emission,
// so they are switched off now and deleted by the loop later.
void kuvDropNotifier(CkuvSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    // The pointer is taken by reference so that the member itself becomes null. The enable
    // functions and the null checks after a signal rely on that.
    notifier = nullptr;
}

// The notifiers go before the descriptor, so the event loop does not watch a closed number, which
// the system may hand out again. socketState is left alone and remains the caller's task.
void CkuvAbstractSocketPrivate::resetSocketLayer()
{
    kuvDropNotifier(readNotifier);
    kuvDropNotifier(writeNotifier);
    if (socketLayer.isValid())
        socketLayer.close();
}

void CkuvAbstractSocketPrivate::setupSocketNotifiers()
{
    CkuvAbstractSocket *m = mm_func();
    const int fd = socketLayer.socketDescriptor();
    readNotifier = new CkuvSocketNotifier(fd, CkuvSocketNotifier::Read, m);
    writeNotifier = new CkuvSocketNotifier(fd, CkuvSocketNotifier::Write, m);
    // Both start switched off. A connected socket is writable nearly all the time, so the write
    // notifier is on just while connecting or while data waits; the read notifier is switched on
    // with the connection.
    readNotifier->setEnabled(false);
    writeNotifier->setEnabled(false);
    CkuvConnection::connection(readNotifier, "activated", m, [this](int d) { canReadNotification(d); },
                               IID_GEN(m, "CkuvAbstractSocketPrivate::canReadNotification"));
    CkuvConnection::connection(writeNotifier, "activated", m, [this](int d) { canWriteNotification(d); },
                               IID_GEN(m, "CkuvAbstractSocketPrivate::canWriteNotification"));
}

// Takes the addresses in the given order and drops repeats, so A, B, A is tried as A, B. The first
// attempt is made before this returns, and so the signals can arrive during the call.
void CkuvAbstractSocketPrivate::startConnecting(const std::list<CkuvAddress> &list)
{
    CkuvAbstractSocket *m = mm_func();
    addresses.clear();
    for (const CkuvAddress &a : list) {
        bool seen = false;
        for (const CkuvAddress &b : addresses)
            seen = seen || a == b;
        if (!seen)
            addresses.push_back(a);
    }
    if (addresses.empty()) {
        // State, code and text are all in place before the first signal, so a slot on stateChanged
        // already finds the error.
        socketState = CkuvSocketEnums::Unconnected;
        setErrorAndText(CkuvSocketEnums::HostNotFound, "CkuvAbstractSocket: Host not found");
        m->transmit<void, CkuvSocketEnums::SocketState>(socketState, "stateChanged");
        emitError();
        return;
    }
    setState(CkuvSocketEnums::Connecting);
    m->transmit<void>("hostFound");
    connectToNextAddress();
}

// Tries addresses from the front of the list until one connects, one is left in progress, or none
// remains. An attempt in progress is finished later by testConnection, which comes back here if it
// failed.
void CkuvAbstractSocketPrivate::connectToNextAddress()
{
    CkuvAbstractSocket *m = mm_func();
    for (;;) {
        // Reached when the list is used up, as after the last pending attempt has failed.
        if (addresses.empty()) {
            socketState = CkuvSocketEnums::Unconnected;
            setErrorAndText(CkuvSocketEnums::ConnectionRefused, "CkuvAbstractSocket: Connection refused");
            resetSocketLayer();
            emitError();
            return;
        }
        currentAddress = addresses.front();
        // A descriptor that already tried another address starts afresh.
        if (!socketLayer.isValid() || socketLayer.protocol() != currentAddress.protocol() ||
            socketLayer.state() == CkuvSocketEnums::Unconnected || socketLayer.state() == CkuvSocketEnums::Connecting)
            initSocketLayer(socketType, static_cast<CkuvSocketEnums::NetWorkProtocol>(currentAddress.protocol()));
        if (socketLayer.connectedToHost(currentAddress, port)) {
            // The address leaves the list once tried, so a later call goes on with the next.
            // currentAddress keeps it for testConnection.
            addresses.pop_front();
            setState(CkuvSocketEnums::Connected);
            setReadNotifierEnabled(true);
            // Data may have been written before the connection stood; it is sent from here on.
            if (!writeBuffer.empty())
                setWriteNotifierEnabled(true);
            m->transmit<void>("connected");
            return;
        }
        addresses.pop_front();
        if (socketLayer.state() != CkuvSocketEnums::Connecting) {
            // A hard failure of this address: the next one may still work.
            if (!addresses.empty())
                continue;
            // Nothing is connecting any more: say so before the error.
            resetSocketLayer();
            setState(CkuvSocketEnums::Unconnected);
            takeLayerError(true);
            return;
        }
        // The end of a connection attempt shows as writability, and canWriteNotification passes
        // that on to testConnection while the state is Connecting.
        setWriteNotifierEnabled(true);
        return;
    }
}

// Settles a pending attempt by calling connectedToHost again for the same address. If it still
// does not succeed, the next address gets its turn.
void CkuvAbstractSocketPrivate::testConnection()
{
    CkuvAbstractSocket *m = mm_func();
    if (socketLayer.state() != CkuvSocketEnums::Connected && !socketLayer.connectedToHost(currentAddress, port)) {
        connectToNextAddress();
        return;
    }
    setState(CkuvSocketEnums::Connected);
    setReadNotifierEnabled(true);
    // Switched on even with nothing to send: the first notification finds writeBuffer empty and
    // switches it off again.
    setWriteNotifierEnabled(true);
    m->transmit<void>("connected");
}

// Ends the wait for the current address rather than the whole connection: testConnection accepts
// it if it has connected by now and otherwise moves on to the next one.
void CkuvAbstractSocketPrivate::abortConnectionAttempt()
{
    setWriteNotifierEnabled(false);
    if (socketLayer.isValid())
        testConnection();
}

// Runs from the read notifier and also directly from the wait functions. It takes in what has
// arrived, emits readyRead and puts the notifier back as it was. False means that the buffer was
// full or the connection ended.
bool CkuvAbstractSocketPrivate::canReadNotification(int)
{
    CkuvAbstractSocket *m = mm_func();
    if (readNotifier && !readNotifierStateSaved) {
        // The notifier is off while slots run, so a nested event loop does not report the same
        // data again. The flag keeps a nested call from saving this temporary off state as the one
        // to restore.
        savedReadNotifierState = readNotifier->isEnabled();
        readNotifierStateSaved = true;
        readNotifier->setEnabled(false);
    }
    bool grew;
    if (!isBuffered) {
        setReadNotifierEnabled(false);
        grew = socketLayer.hasPendingDatagrams();
    } else {
        // Nothing is read, which leaves the rest with the system and slows the sender. The
        // notifier stays off as set above until readData makes room.
        if (readBufferSize && readBuffer.size() >= readBufferSize)
            return false;
        const int before = readBuffer.size();
        if (!readFromSocket()) {
            // The layer is already closed here, so disconnectFromHost cannot wait for unsent data
            // and goes straight to Unconnected.
            m->disconnectFromHost();
            return false;
        }
        if (readBufferSize && readBuffer.size() == readBufferSize)
            setReadNotifierEnabled(false);
        grew = readBuffer.size() > before;
    }
    if (grew) {
        // A slot that waits for more data comes back through this function. The data is still
        // added to the buffer, but readyRead is not emitted inside itself.
        if (!emittingReadyRead) {
            emittingReadyRead = true;
            m->transmit<void>("readyRead");
            emittingReadyRead = false;
        }
        // The slot may have closed the socket, so the notifier must not be switched on again.
        if (socketState == CkuvSocketEnums::Unconnected || socketState == CkuvSocketEnums::Closing)
            return true;
    } else {
        if (socketState == CkuvSocketEnums::Unconnected || socketState == CkuvSocketEnums::Closing || !readNotifier)
            return true;
        // Woken with nothing new to report: keep listening.
        readNotifier->setEnabled(true);
    }
    if (readNotifierStateSaved && readNotifier && readNotifier->isEnabled() != savedReadNotifierState) {
        readNotifier->setEnabled(savedReadNotifierState);
        readNotifierStateSaved = false;
    }
    // Whatever happened, the saved state is spent.
    readNotifierStateSaved = false;
    return true;
}

// Moves what has arrived into readBuffer, within readBufferSize when that is set. The result tells
// whether the layer is still open, not whether bytes came.
bool CkuvAbstractSocketPrivate::readFromSocket()
{
    // Readable with 0 bytes waiting can mean that the peer has closed, and only a read finds out,
    // hence the 4096. With a limit of 1000 and 900 bytes held, the request is cut to 100.
    kint64 n = socketLayer.bytesAvailable();
    if (n > 0)
        n += readAhead;
    else if (n == 0)
        n = 4096;
    if (readBufferSize) {
        const kint64 room = readBufferSize - readBuffer.size();
        if (n > room)
            n = room;
    }
    if (n > 0) {
        // Space is reserved for the full request and the unused tail is cut off again: 4096
        // reserved and 100 read chops 3996. After a failed read the whole reservation goes.
        char *space = readBuffer.reserve(static_cast<int>(n));
        const kint64 got = socketLayer.read(space, n);
        readBuffer.chop(static_cast<int>(got > 0 ? n - got : n));
    }
    if (socketLayer.isValid())
        return true;
    takeLayerError(true);
    resetSocketLayer();
    return false;
}

// While connecting, writability means that the attempt has an outcome; otherwise there is room to
// send. True means that the buffer shrank.
bool CkuvAbstractSocketPrivate::canWriteNotification(int)
{
    if (socketState == CkuvSocketEnums::Connecting) {
        testConnection();
        return false;
    }
    const int before = writeBuffer.size();
    flush();
    if (writeBuffer.empty())
        setWriteNotifierEnabled(false);
    return writeBuffer.size() < before;
}

// Sends at most one contiguous block of writeBuffer per call. What remains goes out on later
// notifications, so one call need not empty the buffer.
bool CkuvAbstractSocketPrivate::flush()
{
    CkuvAbstractSocket *m = mm_func();
    if (!socketLayer.isValid() || writeBuffer.empty())
        return false;
    const int block = writeBuffer.nextDataBlockSize();
    const kint64 written = socketLayer.write(writeBuffer.readPointer(), block);
    if (written < 0) {
        takeLayerError(true);
        // Drops the unsent data and closes, as it can no longer be delivered. The error has been
        // signalled before that.
        m->abort();
        return false;
    }
    // Freed before the signal, so bytesToWrite() is already up to date in a slot. The flag keeps a
    // slot that writes and flushes from nesting the signal.
    writeBuffer.free(static_cast<int>(written));
    if (written > 0 && !emittingBytesWritten) {
        emittingBytesWritten = true;
        m->transmit<void, kint64>(written, "bytesWritten(int64)");
        emittingBytesWritten = false;
    }
    if (writeBuffer.empty())
        setWriteNotifierEnabled(false);
    // disconnectFromHost left the socket open to send the rest. Calling close again after each
    // block lets it finish once the buffer is empty.
    if (socketState == CkuvSocketEnums::Closing)
        m->close();
    return true;
}

// Common exit for a failed wait: the layer's error is taken over and signalled. A mere timeout
// leaves the socket open, so the caller can wait again; other errors close it.
bool CkuvAbstractSocketPrivate::waitFailed()
{
    CkuvAbstractSocket *m = mm_func();
    takeLayerError(true);
    if (socketError != CkuvSocketEnums::OperationTimedOut)
        m->close();
    return false;
}

bool CkuvAbstractSocketPrivate::limitReached()
{
    // A wait with a limit ends at it, whatever the socket keeps reporting,
    // as one whose last pass timed out.
    setErrorAndText(CkuvSocketEnums::OperationTimedOut,
                    CkuvSocketLayerPrivate::errorText(CkuvSocketLayerPrivate::TimeOutErrorString));
    emitError();
    return false;
}

CkuvAbstractSocket::CkuvAbstractSocket(SocketType type, CkuvObject *parent)
    : CkuvAbstractSocket(new CkuvAbstractSocketPrivate, type, parent)
{
}

CkuvAbstractSocket::CkuvAbstractSocket(CkuvAbstractSocketPrivate *dd, SocketType type, CkuvObject *parent)
    : CkuvDevice(dd, parent)
{
    m_className = "CkuvAbstractSocket";
    storeherits("CkuvAbstractSocket");
    dd->socketType = type;
}

// abort rather than close, so unsent data cannot hold the socket in Closing. The reset after it
// covers a descriptor that is open while the state is Unconnected.
CkuvAbstractSocket::~CkuvAbstractSocket()
{
    if (d_func()->socketState != Unconnected)
        abort();
    d_func()->resetSocketLayer();
}

CkuvAbstractSocket::SocketType CkuvAbstractSocket::socketType() const
{
    return d_func()->socketType;
}

CkuvAbstractSocket::SocketState CkuvAbstractSocket::state() const
{
    return d_func()->socketState;
}

CkuvAbstractSocket::SocketError CkuvAbstractSocket::error() const
{
    CkuvMutexLocker<CkuvMutex> lock(&d_func()->errorLock);
    return d_func()->socketError;
}

std::string CkuvAbstractSocket::errorText() const
{
    CkuvMutexLocker<CkuvMutex> lock(&d_func()->errorLock);
    return d_func()->errorText;
}

// Sets the field alone, without the stateChanged signal that the private setState sends.
void CkuvAbstractSocket::setSocketState(SocketState state)
{
    d_func()->socketState = state;
}

void CkuvAbstractSocket::setSocketError(SocketError error)
{
    CkuvMutexLocker<CkuvMutex> lock(&d_func()->errorLock);
    d_func()->socketError = error;
}

int CkuvAbstractSocket::socketDescriptor() const
{
    return d_func()->socketLayer.socketDescriptor();
}

bool CkuvAbstractSocket::isValid() const
{
    return d_func()->socketLayer.isValid();
}

CkuvAddress CkuvAbstractSocket::localAddress() const
{
    return isValid() ? d_func()->socketLayer.localAddress() : CkuvAddress();
}

unsigned short CkuvAbstractSocket::localPort() const
{
    return isValid() ? d_func()->socketLayer.localPort() : 0;
}

CkuvAddress CkuvAbstractSocket::peerAddress() const
{
    return isValid() ? d_func()->socketLayer.peerAddress() : CkuvAddress();
}

unsigned short CkuvAbstractSocket::peerPort() const
{
    return isValid() ? d_func()->socketLayer.peerPort() : 0;
}

std::string CkuvAbstractSocket::peerName() const
{
    return d_func()->hostName;
}

kint64 CkuvAbstractSocket::readBufferSize() const
{
    return d_func()->readBufferSize;
}

void CkuvAbstractSocket::setReadBufferSize(kint64 size)
{
    d_func()->readBufferSize = size;
}

// Ignored while a connection is being made or stands. The name lookup and the first attempt run
// inside the call, so hostFound, connected or an error may be signalled before it returns.
void CkuvAbstractSocket::connectToHost(const std::string &hostName, unsigned short port, KUVOpenMode mode)
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Connecting || d->socketState == Connected)
        return;
    d->hostName = hostName;
    d->port = port;
    // Bytes left from an earlier connection must not mix with the new one, and an old close must
    // not shut the device when this connection ends.
    d->readBuffer.clear();
    d->writeBuffer.clear();
    d->readAhead = 0;
    d->closeCalled = false;
    setOpenMode(mode);
    d->setState(HostLookup);
    d->startConnecting(CkuvAddress::fromDomainName(hostName));
}

void CkuvAbstractSocket::connectToHost(const CkuvAddress &address, unsigned short port, KUVOpenMode mode)
{
    connectToHost(address.toString(), port, mode);
}

// Takes over an open descriptor, replacing the current one. stateChanged is sent only if the state
// differs, and connected is not sent at all.
bool CkuvAbstractSocket::setSocketDescriptor(int descriptor, SocketState state, KUVOpenMode mode)
{
    KUV_D(CkuvAbstractSocket);
    d->resetSocketLayer();
    if (!d->socketLayer.init(descriptor, state)) {
        d->takeLayerError(false);
        return false;
    }
    d->setupSocketNotifiers();
    setOpenMode(mode);
    if (state != d->socketState)
        d->setState(state);
    d->setReadNotifierEnabled(true);
    // Asks for 4096 bytes more than are reported as waiting, so 200 waiting gives a request for
    // 4296, and data that arrives meanwhile is taken in the same read.
    d->readAhead = 4096;
    return true;
}

// Closes in two stages. With data still to send it stays in Closing and returns, and flush comes
// back here through close; with none it goes to Unconnected and emits disconnected.
void CkuvAbstractSocket::disconnectFromHost()
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Unconnected)
        return;
    // Once closing has begun nothing more is taken in.
    kuvDropNotifier(d->readNotifier);
    if (d->socketState != Closing)
        d->setState(Closing);
    if (!d->writeBuffer.empty() && d->socketLayer.isValid()) {
        d->setWriteNotifierEnabled(true);
        return;
    }
    d->resetSocketLayer();
    d->socketState = Unconnected;
    transmit<void, SocketState>(Unconnected, "stateChanged");
    transmit<void>("disconnected");
    // The received data is thrown away only if close() was called. After a plain disconnect it
    // stays in readBuffer and can still be read.
    if (d->closeCalled) {
        d->readBuffer.clear();
        d->writeBuffer.clear();
        CkuvDevice::close();
    }
}

// The device closes at once, but data already written is still sent; closeCalled tells
// disconnectFromHost to clean up when that is done.
void CkuvAbstractSocket::close()
{
    KUV_D(CkuvAbstractSocket);
    CkuvDevice::close();
    if (d->socketState != Unconnected) {
        d->closeCalled = true;
        disconnectFromHost();
    }
}

void CkuvAbstractSocket::abort()
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Unconnected)
        return;
    // With the buffer empty, disconnectFromHost has nothing to wait for, which is all that sets
    // this apart from close().
    d->writeBuffer.clear();
    close();
}

bool CkuvAbstractSocket::flush()
{
    return d_func()->flush();
}

bool CkuvAbstractSocket::isSequential() const
{
    return true;
}

bool CkuvAbstractSocket::atEnd() const
{
    if (!isOpen())
        return true;
    return d_func()->readBuffer.empty() && CkuvDevice::bytesAvailable() == 0;
}

// In buffered mode, counts the bytes held by CkuvDevice plus those in readBuffer. Without a buffer
// the layer is asked for what is waiting.
kint64 CkuvAbstractSocket::bytesAvailable() const
{
    const CkuvAbstractSocketPrivate *d = d_func();
    if (d->isBuffered)
        return CkuvDevice::bytesAvailable() + d->readBuffer.size();
    if (d->socketLayer.isValid())
        return d->socketLayer.bytesAvailable();
    return CkuvDevice::bytesAvailable();
}

kint64 CkuvAbstractSocket::bytesToWrite() const
{
    return d_func()->writeBuffer.size();
}

bool CkuvAbstractSocket::canReadLine() const
{
    return d_func()->readBuffer.canReadLine() || CkuvDevice::canReadLine();
}

// Buffered reads come from readBuffer alone and give 0 when it is empty, without touching the
// network. Unbuffered reads go to the layer and record a failure without signalling it.
kint64 CkuvAbstractSocket::readData(char *data, kint64 maxSize)
{
    KUV_D(CkuvAbstractSocket);
    if (!d->isBuffered) {
        const kint64 r = d->socketLayer.read(data, maxSize);
        if (r < 0)
            d->takeLayerError(false);
        return r;
    }
    if (d->readBuffer.empty())
        return 0;
    // Reading makes room, so a notifier that was left off by a full buffer is switched on again.
    if (d->readNotifier && !d->readNotifier->isEnabled() && d->socketState == Connected)
        d->readNotifier->setEnabled(true);
    if (maxSize == 1) {
        *data = static_cast<char>(d->readBuffer.getChar());
        return 1;
    }
    kint64 done = 0;
    // The buffer is a chain of blocks, so a large read takes several copies: for 50000 bytes with
    // 32768 in the first block, the second copy takes at most 17232.
    while (done < maxSize && !d->readBuffer.empty()) {
        kint64 n = d->readBuffer.nextDataBlockSize();
        if (n > maxSize - done)
            n = maxSize - done;
        std::memcpy(data + done, d->readBuffer.readPointer(), static_cast<size_t>(n));
        d->readBuffer.free(static_cast<int>(n));
        done += n;
    }
    return done;
}

kint64 CkuvAbstractSocket::readLineData(char *data, kint64 maxSize)
{
    return CkuvDevice::readLineData(data, maxSize);
}

// Buffered data is only queued, and the full size is returned before anything is sent; later
// failures show up in flush. Unbuffered data is sent at once, and a failure is recorded without an
// error signal.
kint64 CkuvAbstractSocket::writeData(const char *data, kint64 size)
{
    KUV_D(CkuvAbstractSocket);
    if (d->isBuffered) {
        d->writeBuffer.append(data, static_cast<int>(size));
        if (!d->writeBuffer.empty())
            d->setWriteNotifierEnabled(true);
        return size;
    }
    const kint64 r = d->socketLayer.write(data, size);
    if (r < 0) {
        d->takeLayerError(false);
        return r;
    }
    transmit<void, kint64>(r, "bytesWritten(int64)");
    return r;
}

// Drives the connection without the event loop. One stopwatch covers all addresses, so trying
// several does not lengthen the limit.
bool CkuvAbstractSocket::waitForConnected(int msecs)
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Connected)
        return true;
    CkuvElapsedTimer stopWatch;
    stopWatch.start();
    if (d->socketState == HostLookup) {
        d->startConnecting(CkuvAddress::fromDomainName(d->hostName));
        if (d->socketState == Unconnected)
            return false;
    }
    bool waited = false;
    bool timedOut = false;
    while (d->socketState == Connecting) {
        const int left = timeLeft(msecs, stopWatch);
        if (msecs != -1 && left == 0)
            break;
        timedOut = false;
        waited = true;
        // With a limit of 40000 the first wait lasts up to 30000 and the second gets the rest.
        // Without a limit it is a single open wait.
        d->socketLayer.waitForWrite(msecs == -1 ? -1 : (left < kWaitSlice ? left : kWaitSlice), &timedOut);
        if (!timedOut)
            d->testConnection();
    }
    // The last wait reported something and testConnection dealt with it, so the state is the
    // answer.
    if (waited && !timedOut)
        return d->socketState == Connected;
    if (d->socketState != Connected) {
        // The limit was reached: the attempt is dropped and the error recorded, but neither is
        // signalled.
        d->socketState = Unconnected;
        d->resetSocketLayer();
        d->setErrorAndText(OperationTimedOut, "Socket operation timed out");
        return false;
    }
    return true;
}

// Calls the notification handlers itself, so it works without a running event loop. Queued data is
// sent too, since the peer may be waiting for it before it answers.
bool CkuvAbstractSocket::waitForReadyRead(int msecs)
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Unconnected)
        return false;
    CkuvElapsedTimer stopWatch;
    stopWatch.start();
    do {
        // A full read buffer takes nothing until it is read: readability is
        // not waited for then (it would be reported at once, again and
        // again), and without a limit nor bytes to send the wait is over.
        const bool full = d->isBuffered && d->readBufferSize > 0 && d->readBuffer.size() >= d->readBufferSize;
        if (full && msecs == -1 && d->writeBuffer.empty())
            return false;
        bool readable = false, writable = false;
        if (!d->socketLayer.waitForReadOrWrite(&readable, &writable, !full, !d->writeBuffer.empty(),
                                               timeLeft(msecs, stopWatch)))
            return d->waitFailed();
        if (readable && d->canReadNotification(socketDescriptor()))
            return true;
        if (writable)
            d->canWriteNotification(socketDescriptor());
        if (msecs != -1 && timeLeft(msecs, stopWatch) == 0 &&
            (d->socketState == Connected || d->socketState == Bound))
            return d->limitReached();
    } while (d->socketState == Connected || (!d->isBuffered && d->socketState == Bound));
    return false;
}

// Returns true after one round of writing, even if part of the buffer remains. With nothing queued
// it returns false at once.
bool CkuvAbstractSocket::waitForBytesWritten(int msecs)
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Unconnected || d->writeBuffer.empty())
        return false;
    CkuvElapsedTimer stopWatch;
    stopWatch.start();
    while (d->socketState == Connected) {
        bool readable = false, writable = false;
        if (!d->socketLayer.waitForReadOrWrite(&readable, &writable, true, !d->writeBuffer.empty(),
                                               timeLeft(msecs, stopWatch)))
            return d->waitFailed();
        // Incoming data is taken in as well, so that a peer busy sending does not stop reading
        // what is sent to it.
        if (readable)
            d->canReadNotification(socketDescriptor());
        if (writable) {
            d->canWriteNotification(socketDescriptor());
            return true;
        }
        if (msecs != -1 && timeLeft(msecs, stopWatch) == 0 && d->socketState == Connected)
            return d->limitReached();
    }
    return false;
}

// Returns false at once if already unconnected. Otherwise it keeps reading and writing until the
// state becomes Unconnected, the limit passes or the layer is gone.
bool CkuvAbstractSocket::waitForDisconnected(int msecs)
{
    KUV_D(CkuvAbstractSocket);
    if (d->socketState == Unconnected)
        return false;
    CkuvElapsedTimer stopWatch;
    stopWatch.start();
    for (;;) {
        bool readable = false, writable = false;
        // disconnectFromHost drops the read notifier, so while the rest is being sent only
        // writability is waited for.
        const bool checkRead = d->socketLayer.isValid() && d->readNotifier;
        // The result is not used: a slice that ends without an event simply leads to another pass,
        // until the limit if there is one.
        d->socketLayer.waitForReadOrWrite(&readable, &writable, checkRead, !d->writeBuffer.empty(),
                                          msecs == -1 ? kWaitSlice
                                                      : std::min(kWaitSlice, timeLeft(msecs, stopWatch)));
        // Taken before the handlers run, so an event seen in the last pass is still dealt with and
        // may complete the disconnection.
        const bool atLimit = msecs != -1 && timeLeft(msecs, stopWatch) == 0;
        if (atLimit && d->socketState != Unconnected && !readable && !writable)
            return d->waitFailed();
        if (readable && d->canReadNotification(socketDescriptor()) && d->socketState == Unconnected)
            return true;
        if (writable)
            d->canWriteNotification(socketDescriptor());
        if (d->socketState == Unconnected)
            return true;
        if (!d->socketLayer.isValid())
            return d->waitFailed();
        if (atLimit)
            return d->limitReached();
    }
}

} // namespace Zarvik
