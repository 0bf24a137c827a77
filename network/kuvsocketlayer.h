/*
 * Declares the socket object that CkuvTcpServer and CkuvUdp drive. One of the two init calls comes
 * first and gives it a descriptor; CkuvTcpServer then sets address reuse, binds, listens and
 * accepts, in that order. A failing call reports through its return value, and the caller fetches
 * error() and errorString() right afterwards. The state itself lives in CkuvSocketLayerPrivate
 * behind d_ptr.
 */
#pragma once
// Thin non-blocking wrapper around one BSD socket descriptor. Every failing
// system call becomes a socket error code plus a fixed message; nothing
// blocks except the explicit waits.

#include "kernel/kuvglobal.h"
#include "network/kuvaddress.h"
#include "network/kuvsocketenums.h"

#include <string>

namespace Zarvik {

class CkuvSocketLayerPrivate;

class KUV_EXPORT CkuvSocketLayer {
public:
    KUV_DECLARE_PRIVATE(CkuvSocketLayer)

    typedef CkuvSocketEnums::SocketType SocketType;
    typedef CkuvSocketEnums::NetWorkProtocol NetWorkProtocol;
    typedef CkuvSocketEnums::SocketState SocketState;
    typedef CkuvSocketEnums::SocketError SocketError;

    // AddressReuseOption only helps a bind that comes after it, so CkuvTcpServer::listen and
    // CkuvUdp::bind both set it first.
    enum SocketOption {
        NonBlockingOption = 0,
        BroadcastOption = 1,
        ReceiveBufferOption = 2,
        SendBufferOption = 3,
        AddressReuseOption = 4
    };

    CkuvSocketLayer();
    ~CkuvSocketLayer();
    // Not copyable: a copy would share d_ptr, and with it the one descriptor, with its source.
    CkuvSocketLayer(const CkuvSocketLayer &) = delete;
    CkuvSocketLayer &operator=(const CkuvSocketLayer &) = delete;

    bool init(SocketType type, NetWorkProtocol protocol);
    // Adopts an existing descriptor in the state the caller names;
    // CkuvTcpServer::setSocketDescriptor passes Listening.
    bool init(int descriptor, SocketState state);
    bool isValid() const;

    int socketDescriptor() const;
    SocketType socketType() const;
    NetWorkProtocol protocol() const;
    SocketState state() const;
    SocketError error() const;
    std::string errorString() const;

    bool connectedToHost(const CkuvAddress &address, unsigned short port);
    bool bind(const CkuvAddress &address, unsigned short port);
    bool listen();
    // Gives the descriptor of one waiting connection, or -1, which ends the accept loop of
    // CkuvTcpServer.
    int accept();
    void close();

    kint64 bytesAvailable() const;
    kint64 read(char *data, kint64 maxSize);
    kint64 write(const char *data, kint64 size);
    kint64 readDatagram(char *data, kint64 maxSize, CkuvAddress *sender = nullptr, unsigned short *senderPort = nullptr);
    kint64 writeDatagram(const char *data, kint64 size, const CkuvAddress &address, unsigned short port);
    bool hasPendingDatagrams() const;
    kint64 pendingDatagramSize() const;

    CkuvAddress localAddress() const;
    unsigned short localPort() const;
    CkuvAddress peerAddress() const;
    unsigned short peerPort() const;

    kint64 receiveBufferSize() const;
    void setReceiveBufferSize(kint64 size);
    kint64 sendBufferSize() const;
    void setSendBufferSize(kint64 size);
    int option(SocketOption option) const;
    bool setOption(SocketOption option, int value);

    // The default of 30000 milliseconds is half a minute. A false result covers both expiry and
    // failure, and timedOut tells them apart.
    bool waitForRead(int msecs = 30000, bool *timedOut = nullptr);
    bool waitForWrite(int msecs = 30000, bool *timedOut = nullptr);
    bool waitForReadOrWrite(bool *readyToRead, bool *readyToWrite, bool checkRead, bool checkWrite, int msecs = 30000,
                            bool *timedOut = nullptr);

    // Records an error for the owner (the most recent error is kept).
    void setError(SocketError error, const std::string &text);

private:
    CkuvSocketLayerPrivate *d_ptr;
};

// Installs the ignore action for SIGPIPE once per process.
KUV_EXPORT void kuv_ignore_sigpipe();

} // namespace Zarvik
