/*
 * Runs a listening socket and queues a CkuvTcp for each accepted descriptor. listen() or
 * setSocketDescriptor() prepares the layer and then creates a read notifier, whose activation runs
 * processIncomingConnection(). That loop accepts, passes the descriptor to the virtual
 * incomingConnection() and transmits "newConnection"; nextPendingConnection() hands the sockets
 * out in order of arrival. The queue limit links both ends: a full queue switches the notifier
 * off, and taking a socket switches it on again. waitForNewConnection() enters the same loop
 * directly.
 */
#include "network/kuvtcpserver.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvsocketnotifier.h"
#include "network/kuvabstractsocket_p.h"
#include "network/kuvsocketlayer.h"
#include "network/kuvtcp.h"

#include <list>

namespace Zarvik {

class CkuvTcpServerPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTcpServer)

    void processIncomingConnection();
    void setupNotifier();
    // Copies the layer's latest error, which serverError() and errorString() then report. Call it
    // right after the failing layer call, before another one can replace the error.
    void takeLayerError()
    {
        serverError = socketLayer.error();
        serverErrorString = socketLayer.errorString();
    }

    // Oldest connection at the front. Sockets still in here belong to the server, and close()
    // deletes them.
    std::list<CkuvTcp *> pendingConnections;
    unsigned short serverPort = 0;
    CkuvAddress serverAddress;
    CkuvSocketEnums::SocketState state = CkuvSocketEnums::Unconnected;
    CkuvSocketLayer socketLayer;
    CkuvSocketEnums::SocketError serverError = CkuvSocketEnums::UnknownError;
    std::string serverErrorString;
    int maxPendingConnections = 50;
    // Null until setupNotifier() runs; disabled while the queue is full.
    CkuvSocketNotifier *socketNotifier = nullptr;
};

// Needs a layer that already listens, because the notifier is tied to the descriptor of that
// moment.
void CkuvTcpServerPrivate::setupNotifier()
{
    CkuvTcpServer *m = mm_func();
    socketNotifier = new CkuvSocketNotifier(socketLayer.socketDescriptor(), CkuvSocketNotifier::Read, m);
    CkuvConnection::connection(socketNotifier, "activated", m, [this](int) { processIncomingConnection(); },
                               IID_GEN(m, "CkuvTcpServerPrivate::processIncomingConnection"));
}

void CkuvTcpServerPrivate::processIncomingConnection()
{
    CkuvTcpServer *m = mm_func();
    // One activation can stand for several waiting clients, so the loop goes on until accept()
    // gives -1, the queue is full or the server stops listening.
    for (;;) {
        // The limit is tested before each accept: with the default of 50, a queue of 50 stops here
        // and the next client stays in the system's backlog. The notifier has to go off, since the
        // descriptor stays readable and would activate it over and over.
        if (static_cast<int>(pendingConnections.size()) >= maxPendingConnections) {
            if (socketNotifier && socketNotifier->isEnabled())
                socketNotifier->setEnabled(false);
            return;
        }
        const int descriptor = socketLayer.accept();
        if (descriptor == -1)
            return;
        m->incomingConnection(descriptor);
        m->transmit<void>("newConnection");
        // A "newConnection" handler may have called close(), and then there is no listening
        // descriptor left to accept from.
        if (socketLayer.state() != CkuvSocketEnums::Listening)
            return;
    }
}

CkuvTcpServer::CkuvTcpServer(CkuvObject *parent) : CkuvObject(new CkuvTcpServerPrivate, parent)
{
    m_className = "CkuvTcpServer";
    storeherits("CkuvTcpServer");
}

CkuvTcpServer::~CkuvTcpServer()
{
    close();
}

bool CkuvTcpServer::listen(const CkuvAddress &address, unsigned short port)
{
    KUV_D(CkuvTcpServer);
    if (d->state == CkuvSocketEnums::Listening)
        return false;
    CkuvSocketLayer &l = d->socketLayer;
    if (!l.init(CkuvSocketEnums::TcpSocket, static_cast<CkuvSocketEnums::NetWorkProtocol>(address.protocol()))) {
        d->takeLayerError();
        return false;
    }
    // Has to precede bind, so that a restarted server can take a port whose old connections are
    // still winding down.
    l.setOption(CkuvSocketLayer::AddressReuseOption, 1);
    if (!l.bind(address, port) || !l.listen()) {
        d->takeLayerError();
        return false;
    }
    d->setupNotifier();
    // Read back from the layer rather than copied from the arguments: with port 0 the system picks
    // the port.
    d->serverAddress = l.localAddress();
    d->serverPort = l.localPort();
    d->state = CkuvSocketEnums::Listening;
    return true;
}

// Takes over a descriptor that already listens: the layer is told the state Listening, and neither
// bind nor listen is called here.
bool CkuvTcpServer::setSocketDescriptor(int descriptor)
{
    KUV_D(CkuvTcpServer);
    if (d->socketLayer.state() == CkuvSocketEnums::Listening)
        return false;
    if (!d->socketLayer.init(descriptor, CkuvSocketEnums::Listening)) {
        d->takeLayerError();
        return false;
    }
    d->setupNotifier();
    d->state = d->socketLayer.state();
    d->serverAddress = d->socketLayer.localAddress();
    d->serverPort = d->socketLayer.localPort();
    return true;
}

void CkuvTcpServer::close()
{
    KUV_D(CkuvTcpServer);
    // The notifier goes before the descriptor is closed, so that it never watches a closed one.
    kuvDropNotifier(d->socketNotifier);
    // Only untaken sockets are deleted; those handed out by nextPendingConnection() have left the
    // list.
    while (!d->pendingConnections.empty()) {
        CkuvTcp *s = d->pendingConnections.back();
        d->pendingConnections.pop_back();
        delete s;
    }
    if (d->socketLayer.isValid())
        d->socketLayer.close();
    d->state = CkuvSocketEnums::Unconnected;
}

bool CkuvTcpServer::isListening() const
{
    return d_func()->socketLayer.state() == CkuvSocketEnums::Listening;
}

bool CkuvTcpServer::hasPendingConnections() const
{
    return !d_func()->pendingConnections.empty();
}

CkuvTcp *CkuvTcpServer::nextPendingConnection()
{
    KUV_D(CkuvTcpServer);
    if (d->pendingConnections.empty())
        return nullptr;
    // Taking a socket frees a place, so accepting can resume if a full queue had stopped it.
    if (d->socketNotifier && !d->socketNotifier->isEnabled())
        d->socketNotifier->setEnabled(true);
    CkuvTcp *s = d->pendingConnections.front();
    d->pendingConnections.pop_front();
    return s;
}

void CkuvTcpServer::setMaxPendingConnections(int count)
{
    d_func()->maxPendingConnections = count;
}

int CkuvTcpServer::maxPendingConnections() const
{
    return d_func()->maxPendingConnections;
}

bool CkuvTcpServer::waitForNewConnection(int msecs, bool *timedOut)
{
    KUV_D(CkuvTcpServer);
    if (d->state != CkuvSocketEnums::Listening)
        return false;
    bool expired = false;
    if (!d->socketLayer.waitForRead(msecs, &expired)) {
        d->takeLayerError();
        if (timedOut)
            *timedOut = expired;
        return false;
    }
    // Accepts at once instead of waiting for the notifier, so "newConnection" is transmitted
    // inside this call.
    d->processIncomingConnection();
    return true;
}

unsigned short CkuvTcpServer::serverPort() const
{
    return d_func()->socketLayer.localPort();
}

CkuvAddress CkuvTcpServer::serverAddress() const
{
    return d_func()->socketLayer.localAddress();
}

int CkuvTcpServer::socketDescriptor() const
{
    return d_func()->socketLayer.socketDescriptor();
}

CkuvSocketEnums::SocketError CkuvTcpServer::serverError() const
{
    return d_func()->serverError;
}

std::string CkuvTcpServer::errorString() const
{
    return d_func()->serverErrorString;
}

// An override that creates its own socket has to pass it to addPendingConnection(), or
// nextPendingConnection() will not find it and it will not count towards the limit.
void CkuvTcpServer::incomingConnection(int descriptor)
{
    CkuvTcp *s = new CkuvTcp(this);
    s->setSocketDescriptor(descriptor, CkuvSocketEnums::Connected, KUV::ReadWrite);
    addPendingConnection(s);
}

void CkuvTcpServer::addPendingConnection(CkuvTcp *socket)
{
    d_func()->pendingConnections.push_back(socket);
}

} // namespace Zarvik
