// Datagrams from the factory host: raw bytes, and frames that pass the
// checks (CRC, version, panel address) so that their bodies reach the items.

#include "ilomfuzzsupport.h"

#include <stddef.h>
#include <stdint.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CkuvTaskiLom *t = kuvilomfuzz::task();
    if (size > 9000)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    if (size < 2 || (data[0] & 1) == 0) {
        t->receiveData(CkuvByteArray(bytes, int(size)));
    } else {
        const auto &entries = kuvilomfuzz::receiveEntries();
        CkuvByteArray frame;
        const CkuvByteArray body(bytes + 2, int(size) - 2);
        kuviLomPut(frame, static_cast<unsigned short>(20 + body.size()));
        kuviLomPut(frame, static_cast<unsigned short>(3));
        kuviLomPut(frame, static_cast<unsigned char>(0));
        kuviLomPut(frame, static_cast<unsigned char>(data[0] & 0x40));
        kuviLomPut(frame, entries[data[1] % entries.size()].first);
        frame.append(t->controllerID());
        frame.append(body);
        kuviLomPut(frame, CkuviLomCrc().compute(frame));
        t->receiveData(frame);
    }
    kuvilomfuzz::drain(t);
    return 0;
}
