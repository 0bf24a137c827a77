#pragma once
// State and system calls of CkuvSocketLayer.

#include "network/kuvsocketlayer.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvSocketLayerPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSocketLayer)

    enum ErrorString {
        NonBlockingInitFailedErrorString = 0,
        BroadcastingInitFailedErrorString,
        NoIpV6ErrorString,
        RemoteHostClosedErrorString,
        TimeOutErrorString,
        ResourceErrorString,
        OperationUnsupportedErrorString,
        ProtocolUnsupportedErrorString,
        InvalidSocketErrorString,
        HostUnreachableErrorString,
        AccessErrorString,
        ConnectionTimeOutErrorString,
        ConnectionRefusedErrorString,
        AddressInuseErrorString,
        AddressNotAvailableErrorString,
        AddressProtectedErrorString,
        DatagramTooLargeErrorString,
        SendDatagramErrorString,
        ReceiveDatagramErrorString,
        WriteErrorString,
        ReadErrorString,
        PortInuseErrorString
    };

    explicit CkuvSocketLayerPrivate(CkuvSocketLayer *owner);

    static const char *errorText(ErrorString code);
    void setError(CkuvSocketEnums::SocketError error, ErrorString code);
    void setError(CkuvSocketEnums::SocketError error, const std::string &text);

    // What a failed system call means for the layer, by its POSIX error
    // number (the Windows unit translates Winsock's numbers first).
    void createFailed(int err);
    // true once connected (err 0 or EISCONN); an attempt that goes on in the
    // background leaves the state Connecting.
    bool connectResult(int err);
    void bindFailed(int err);
    // -2 when nothing can be read now, else -1.
    kint64 readFailed(int err);
    // 0 when nothing can be written now, else -1.
    kint64 writeFailed(int err);
    void sendDatagramFailed(int err);

    bool createNewSocket(CkuvSocketEnums::SocketType type, CkuvSocketEnums::NetWorkProtocol protocol);
    bool fetchConnectionParameters();
    bool nativeConnect(const CkuvAddress &address, unsigned short port);
    bool nativeBind(const CkuvAddress &address, unsigned short port);
    bool nativeListen(int backlog);
    int nativeAccept();
    kint64 nativeBytesAvailable() const;
    // -2 when nothing can be read now, 0 at the end of the stream.
    kint64 nativeRead(char *data, kint64 maxSize);
    kint64 nativeWrite(const char *data, kint64 size);
    kint64 nativeSendDatagram(const char *data, kint64 size, const CkuvAddress &address, unsigned short port);
    kint64 nativeReceiveDatagram(char *data, kint64 maxSize, CkuvAddress *sender, unsigned short *senderPort);
    bool nativeHasPendingDatagrams() const;
    kint64 nativePendingDatagramSize() const;
    // Positive: ready; 0: time-out; negative: the wait failed.
    int nativeSelect(int msecs, bool checkRead, bool checkWrite, bool *readyToRead, bool *readyToWrite) const;
    void nativeClose();
    bool nativeSetNonBlocking();
    bool nativeSetAddressReuse(int value);

    int socketDescriptor;
    CkuvSocketEnums::SocketType socketType;
    CkuvSocketEnums::NetWorkProtocol socketProtocol;
    CkuvSocketEnums::SocketState socketState;
    CkuvSocketEnums::SocketError socketError;
    std::string socketErrorString;
    CkuvAddress peerAddress;
    unsigned short peerPort;
    CkuvAddress localAddress;
    unsigned short localPort;
    CkuvSocketLayer *mm_ptr;
};

} // namespace Zarvik
