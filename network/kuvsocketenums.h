#pragma once
// Socket enumerations shared by the socket layer, the sockets, the server and
// the host addresses. CkuvAbstractSocket inherits them, so users spell them
// CkuvAbstractSocket::TcpSocket and so on.

namespace Zarvik {

struct CkuvSocketEnums {
    enum SocketType { TcpSocket = 0, UdpSocket = 1, UnknownSocketType = -1 };
    enum NetWorkProtocol { IPv4Protocol = 0, IPv6Protocol = 1, UnknownProtocol = -1 };
    enum SocketState {
        Unconnected = 0,
        HostLookup = 1,
        Connecting = 2,
        Connected = 3,
        Bound = 4,
        Listening = 5,
        Closing = 6
    };
    enum SocketError {
        UnknownError = -1,
        ConnectionRefused = 0,
        RemoteHostClosed = 1,
        HostNotFound = 2,
        AccessDenied = 3,
        OutOfResources = 4,
        OperationTimedOut = 5,
        DatagramTooLarge = 6,
        NetworkFailure = 7,
        AddressInUse = 8,
        AddressNotAvailable = 9,
        UnsupportedOperation = 10
    };
};

} // namespace Zarvik
