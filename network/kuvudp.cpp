/*
 * Sends and receives datagrams directly through the socket layer, with buffering off. bind() and
 * writeDatagram() both create the layer's socket on demand, so a sender need not bind first.
 * Failures are taken over from the layer by takeLayerError(), while reads and queries never create
 * a socket.
 */
#include "network/kuvudp.h"

#include "network/kuvabstractsocket_p.h"

namespace Zarvik {

CkuvUdp::CkuvUdp(CkuvObject *parent) : CkuvAbstractSocket(UdpSocket, parent)
{
    m_className = "CkuvUdp";
    storeherits("CkuvUdp");
    d_func()->isBuffered = false;
}

CkuvUdp::~CkuvUdp() {}

bool CkuvUdp::bind(const CkuvAddress &address, unsigned short port, bool shared)
{
    KUV_D(CkuvAbstractSocket);
    // A socket serves one protocol: if it was made for IPv4 and the address is IPv6, it is
    // initialised anew. The cast needs both enums to number the protocols alike.
    if (!d->socketLayer.isValid() || d->socketLayer.protocol() != address.protocol()) {
        if (!d->initSocketLayer(UdpSocket, static_cast<NetWorkProtocol>(address.protocol())))
            return false;
    }
    d->socketLayer.setOption(CkuvSocketLayer::AddressReuseOption, shared ? 1 : 0);
    if (!d->socketLayer.bind(address, port)) {
        d->takeLayerError(true);
        return false;
    }
    // Only after a successful bind: hasPendingDatagrams() answers false while the state is
    // Unconnected, and the read notifier is what makes arrivals known.
    d->setState(Bound);
    d->setReadNotifierEnabled(true);
    return true;
}

bool CkuvUdp::bind(unsigned short port, bool shared)
{
    return bind(CkuvAddress(CkuvAddress::AnyIPv4), port, shared);
}

kint64 CkuvUdp::writeDatagram(const char *data, kint64 size, const CkuvAddress &address, unsigned short port)
{
    KUV_D(CkuvAbstractSocket);
    if (!d->socketLayer.isValid() || d->socketLayer.protocol() != address.protocol()) {
        if (!d->initSocketLayer(UdpSocket, static_cast<NetWorkProtocol>(address.protocol())))
            return 0;
    }
    const kint64 r = d->socketLayer.writeDatagram(data, size, address, port);
    if (r < 0) {
        d->takeLayerError(true);
        return r;
    }
    // Nothing is queued, so the bytes count as written as soon as the layer accepts them, and the
    // signal goes out before this call returns.
    transmit<void, kint64>(r, "bytesWritten(int64)");
    return r;
}

kint64 CkuvUdp::readDatagram(char *data, kint64 maxSize, CkuvAddress *address, unsigned short *port)
{
    KUV_D(CkuvAbstractSocket);
    if (!d->socketLayer.isValid())
        return -1;
    const kint64 r = d->socketLayer.readDatagram(data, maxSize, address, port);
    if (r < 0)
        d->takeLayerError(true);
    return r;
}

bool CkuvUdp::hasPendingDatagrams() const
{
    const CkuvAbstractSocketPrivate *d = d_func();
    return d->socketLayer.isValid() && d->socketState != Unconnected && d->socketLayer.hasPendingDatagrams();
}

kint64 CkuvUdp::pendingDatagramSize() const
{
    const CkuvAbstractSocketPrivate *d = d_func();
    // -1 stands for no valid socket, since a pending datagram may have size 0.
    return d->socketLayer.isValid() ? d->socketLayer.pendingDatagramSize() : -1;
}

} // namespace Zarvik
