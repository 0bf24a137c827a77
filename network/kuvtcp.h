#pragma once
// The stream socket: reads go through the read buffer, writes through the
// write buffer, sent on the next write notification.

#include "network/kuvabstractsocket.h"

namespace Zarvik {

class KUV_EXPORT CkuvTcp : public CkuvAbstractSocket {
public:
    explicit CkuvTcp(CkuvObject *parent = nullptr);
    ~CkuvTcp() override;
};

} // namespace Zarvik
