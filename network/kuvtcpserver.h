#pragma once
// Listens on a local address and port, accepts without blocking and queues
// each connection as a CkuvTcp until the user takes it.

#include "kernel/kuvobject.h"
#include "network/kuvaddress.h"
#include "network/kuvsocketenums.h"

#include <string>

namespace Zarvik {

class CkuvTcp;
class CkuvTcpServerPrivate;

class KUV_EXPORT CkuvTcpServer : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTcpServer)

    explicit CkuvTcpServer(CkuvObject *parent = nullptr);
    ~CkuvTcpServer() override;

    bool listen(const CkuvAddress &address = CkuvAddress(CkuvAddress::AnyIPv4), unsigned short port = 0);
    bool setSocketDescriptor(int descriptor);
    void close();
    bool isListening() const;

    virtual bool hasPendingConnections() const;
    virtual CkuvTcp *nextPendingConnection();

    void setMaxPendingConnections(int count);
    int maxPendingConnections() const;
    bool waitForNewConnection(int msecs = 0, bool *timedOut = nullptr);

    unsigned short serverPort() const;
    CkuvAddress serverAddress() const;
    int socketDescriptor() const;
    CkuvSocketEnums::SocketError serverError() const;
    std::string errorString() const;

protected:
    virtual void incomingConnection(int descriptor);
    void addPendingConnection(CkuvTcp *socket);
};

} // namespace Zarvik
