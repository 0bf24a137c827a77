#pragma once
// Private part of CkuvAbstractSocket.

#include "kernel/file/kuvdevice_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/kuvringbuffer_p.h"
#include "network/kuvabstractsocket.h"
#include "network/kuvsocketlayer.h"

#include <list>

namespace Zarvik {

class CkuvSocketNotifier;

// Switches a notifier off, deletes it later and clears the pointer.
KUV_EXPORT void kuvDropNotifier(CkuvSocketNotifier *&notifier);

class KUV_EXPORT CkuvAbstractSocketPrivate : public CkuvDevicePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractSocket)

    CkuvAbstractSocketPrivate();
    ~CkuvAbstractSocketPrivate() override;

    bool initSocketLayer(CkuvSocketEnums::SocketType type, CkuvSocketEnums::NetWorkProtocol protocol);
    void resetSocketLayer();
    void setupSocketNotifiers();
    void startConnecting(const std::list<CkuvAddress> &addresses);
    void connectToNextAddress();
    void testConnection();
    void abortConnectionAttempt();
    bool canReadNotification(int descriptor);
    bool canWriteNotification(int descriptor);
    bool readFromSocket();
    bool flush();

    void setReadNotifierEnabled(bool on);
    void setWriteNotifierEnabled(bool on);
    bool readNotifierEnabled() const;
    // Copies the layer's error into the socket; with emit, reports it.
    void takeLayerError(bool emit);
    void setErrorAndText(CkuvSocketEnums::SocketError error, const std::string &text);
    void setState(CkuvSocketEnums::SocketState state);
    void emitError();
    bool waitFailed();
    // A limited wait that the socket's reports carried to its limit: the
    // layer's time-out is set and announced; false.
    bool limitReached();

    kint64 readAhead;
    bool savedReadNotifierState;
    bool readNotifierStateSaved;
    bool emittingReadyRead;
    bool emittingBytesWritten;
    bool closeCalled;
    std::string hostName;
    CkuvAddress currentAddress;
    unsigned short port;
    std::list<CkuvAddress> addresses;
    CkuvSocketLayer socketLayer;
    CkuvSocketNotifier *readNotifier;
    CkuvSocketNotifier *writeNotifier;
    kint64 readBufferSize;
    CkuvRingBuffer readBuffer;
    CkuvRingBuffer writeBuffer;
    bool isBuffered;
    CkuvSocketEnums::SocketType socketType;
    CkuvSocketEnums::SocketState socketState;
    CkuvSocketEnums::SocketError socketError;
    // Guards the error code and text when another thread sends datagrams.
    mutable CkuvMutex errorLock;
};

} // namespace Zarvik
