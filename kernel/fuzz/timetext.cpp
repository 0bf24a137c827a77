// Date and time text as it arrives from files and peers: the parsers, then the
// arithmetic and conversions a caller would apply to what they returned.
#include "kernel/time/kuvtime.h"

#include <stdint.h>
#include <stdlib.h>

#include <string>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0; // the empty date-time text only prints its message
    const std::string text(reinterpret_cast<const char *>(data), size);

    const CkuvTime t = CkuvTime::fromString(text);
    // a parsed time stays far inside 64 bits, whatever the fields said
    const kint64 ms = kint64(t.msecsSinceMidnight());
    if (ms > (kint64(1) << 60) || ms < -(kint64(1) << 60))
        abort();
    t.addSecs(-86400);
    t.addMsecs(2147483647);
    (void)t.secsTo(CkuvTime(12, 0, 0));
    (void)t.toString();

    const CkuvDate d = CkuvDate::fromString(text);
    if (!d.isNull() && !d.isValid())
        abort();
    (void)d.toString();

    const CkuvDateTime dt = CkuvDateTime::fromString(text);
    const CkuvDateTime moved = dt.addSecs(-2147483647 - 1).addSecs(2147483647);
    (void)dt.secsTo(moved);
    (void)dt.toTime_t();
    (void)dt.toString();
    (void)(dt < moved);
    CkuvDateTime offset = dt;
    offset.setOffsetFromUtc(-86400);
    (void)offset.toTimeSpec(CkuvDateTime::OffsetFromUTC).toUTC().toTime_t();
    return 0;
}
