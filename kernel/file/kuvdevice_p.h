#pragma once
// Private part of CkuvDevice, shared by the private parts of every device.

#include "kernel/file/kuvdevice.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvringbuffer_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvDevicePrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDevice)

    enum AccessKind { Undecided = 0, Sequential = 1, RandomAccess = 2 };
    enum { READ_AHEAD = 16384 };

    CkuvDevicePrivate();
    ~CkuvDevicePrivate() override;

    virtual bool putCharHelper(char c);

    KUVOpenMode openModeFlags;
    std::string errorText;
    CkuvRingBuffer readBuffer;
    kint64 logicalPos;
    kint64 mediumPos;
    bool lineDataFromBase;
    mutable AccessKind accessKind;

    bool isSequential() const
    {
        if (accessKind == Undecided)
            accessKind = mm_func()->isSequential() ? Sequential : RandomAccess;
        return accessKind == Sequential;
    }
    // Moves up to n bytes from the front of the read buffer to data (or
    // drops them when data is null); returns the count.
    kint64 takeFromBuffer(char *data, kint64 n);
};

} // namespace Zarvik
