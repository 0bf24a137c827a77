/*
 * Owns the four parts of a frame object, made in the constructor and deleted in the destructor, so
 * copying is disabled.
 */
#pragma once

#include "protocol/kuvabstractprotocol.h"

namespace Zarvik {

class KUV_EXPORT CkuvAbstractProtocolPrivate {
public:
    CkuvAbstractProtocolPrivate();
    virtual ~CkuvAbstractProtocolPrivate();
    KUV_DISABLE_COPY(CkuvAbstractProtocolPrivate)

    CkuvAbstractPartProtocol *sendHead;
    CkuvAbstractPartProtocol *sendTail;
    CkuvAbstractPartProtocol *receiveHead;
    CkuvAbstractPartProtocol *receiveTail;
};

} // namespace Zarvik
