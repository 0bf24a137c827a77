/*
 * Holds the byte offsets through which the PLC frame code patches its heads, together with the
 * frame's type codes and sink.
 */
#pragma once

#include "protocol/kuvabstractplcprotocol.h"
#include "protocol/kuvabstractprotocol_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvAbstractPlcProtocolPrivate : public CkuvAbstractProtocolPrivate {
public:
    int headMarkPos = 0;
    int tailMarkPos = 0;
    int lengthPos = 2;
    int typePos = 4;
    int packNumberPos = 6;
    unsigned short sendType = 0;
    unsigned short receiveType = 0;
    CkuvPlcDataSink *sink = nullptr;
};

class KUV_EXPORT CkuvAbstractPlcCommonProtocolPrivate : public CkuvAbstractPlcProtocolPrivate {
public:
    int cyclePos = 8;
    // Shares offset 8 with cyclePos, so a head carries one or the other.
    int versionPos = 8;
    int countPos = 10;
};

} // namespace Zarvik
