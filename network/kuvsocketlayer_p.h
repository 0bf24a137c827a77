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
