/*
 * Gives a socket the interface of a device, so that code written for CkuvDevice can also work on a
 * connection. Callers connect by host name or by address, or adopt an existing descriptor, and
 * then read and write through the device calls, with readData(), readLineData() and writeData()
 * overridden as the data hooks. The buffers, the state, the error and the socket layer live in
 * CkuvAbstractSocketPrivate.
 */
#pragma once
// Common base of the TCP and UDP sockets: a device over one non-blocking
// socket layer, driven by the event dispatcher of its thread through two
// socket notifiers.

#include "kernel/file/kuvdevice.h"
#include "network/kuvaddress.h"
#include "network/kuvsocketenums.h"

#include <string>

namespace Zarvik {

class CkuvAbstractSocketPrivate;

class KUV_EXPORT CkuvAbstractSocket : public CkuvDevice, public CkuvSocketEnums {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractSocket)

    CkuvAbstractSocket(SocketType type, CkuvObject *parent);
    ~CkuvAbstractSocket() override;

    SocketType socketType() const;
    SocketState state() const;
    SocketError error() const;
    void setSocketState(SocketState state);
    void setSocketError(SocketError error);
    int socketDescriptor() const;
    bool isValid() const;

    CkuvAddress localAddress() const;
    unsigned short localPort() const;
    CkuvAddress peerAddress() const;
    unsigned short peerPort() const;
    std::string peerName() const;

    kint64 readBufferSize() const;
    void setReadBufferSize(kint64 size);

    void connectToHost(const std::string &hostName, unsigned short port, KUVOpenMode mode = KUV::ReadWrite);
    void connectToHost(const CkuvAddress &address, unsigned short port, KUVOpenMode mode = KUV::ReadWrite);
    // With the defaults the descriptor is taken as already connected and open both ways; pass
    // state and mode when either differs.
    bool setSocketDescriptor(int descriptor, SocketState state = Connected, KUVOpenMode mode = KUV::ReadWrite);
    void disconnectFromHost();
    void abort();
    bool flush();

    bool isSequential() const override;
    void close() override;
    bool atEnd() const override;
    kint64 bytesAvailable() const override;
    kint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForReadyRead(int msecs = 30000) override;
    bool waitForBytesWritten(int msecs = 30000) override;

    bool waitForConnected(int msecs = 30000);
    bool waitForDisconnected(int msecs = 30000);

    // The error code and text together, read under the socket's error lock.
    std::string errorText() const;

protected:
    // Takes the private object from the subclass, so that a derived socket can extend
    // CkuvAbstractSocketPrivate with its own fields.
    CkuvAbstractSocket(CkuvAbstractSocketPrivate *dd, SocketType type, CkuvObject *parent);

    kint64 readData(char *data, kint64 maxSize) override;
    kint64 readLineData(char *data, kint64 maxSize) override;
    kint64 writeData(const char *data, kint64 size) override;
};

} // namespace Zarvik
