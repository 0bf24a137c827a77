/*
 * Builds a CkuvAbstractSocket of type TcpSocket and turns its buffering on, where CkuvUdp turns it
 * off.
 */
#include "network/kuvtcp.h"

#include "network/kuvabstractsocket_p.h"

namespace Zarvik {

CkuvTcp::CkuvTcp(CkuvObject *parent) : CkuvAbstractSocket(TcpSocket, parent)
{
    m_className = "CkuvTcp";
    storeherits("CkuvTcp");
    d_func()->isBuffered = true;
}

CkuvTcp::~CkuvTcp() {}

} // namespace Zarvik
