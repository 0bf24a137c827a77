#pragma once
// The datagram socket. Every operation goes straight to the socket layer;
// "readyRead" means a datagram is pending.

#include "network/kuvabstractsocket.h"

namespace Zarvik {

class KUV_EXPORT CkuvUdp : public CkuvAbstractSocket {
public:
    explicit CkuvUdp(CkuvObject *parent = nullptr);
    ~CkuvUdp() override;

    // shared sets address reuse: another local socket may then bind the
    // same port, so receivers should check the sender readDatagram reports.
    bool bind(const CkuvAddress &address, unsigned short port, bool shared);
    bool bind(unsigned short port, bool shared);

    kint64 writeDatagram(const char *data, kint64 size, const CkuvAddress &address, unsigned short port);
    kint64 readDatagram(char *data, kint64 maxSize, CkuvAddress *address = nullptr, unsigned short *port = nullptr);
    bool hasPendingDatagrams() const;
    kint64 pendingDatagramSize() const;
};

} // namespace Zarvik
