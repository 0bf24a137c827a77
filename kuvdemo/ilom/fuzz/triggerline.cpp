// Trigger lines of the family's member files: read, written and read again
// give the same trigger.

#include "kuvdemo/ilom/kuvilomconfig.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const CkuvByteArray line(reinterpret_cast<const char *>(data), int(size));
    // This first reading may already drop or zero parts of the input, so its result is the
    // reference. For example, 7;1;5 gives trigger 7 without parameters, which is written as 7;0
    // and reads back equal.
    const tagiLomTriggerElement t = CkuviLomConfig::parseTriggerLine(line, false);
    const tagiLomTriggerElement again = CkuviLomConfig::parseTriggerLine(CkuviLomConfig::triggerLine(t), false);
    // Equal sizes come first, as the loop uses one index for both lists.
    if (again.triggerID != t.triggerID || again.params.size() != t.params.size())
        abort();
    for (size_t i = 0; i < t.params.size(); ++i) {
        const tagiLomTriggerParam &a = t.params[i];
        const tagiLomTriggerParam &b = again.params[i];
        if (a.id != b.id || a.cond != b.cond || a.type != b.type || a.uom != b.uom || a.value != b.value)
            abort();
    }
    return 0;
}
