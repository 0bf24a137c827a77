// The PLC-link description reader on arbitrary text.
#include "plccommon/kuvparseplccommon.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Zarvik::CkuvParsePlcCommon description;
    if (description.parseText(std::string(reinterpret_cast<const char *>(data), size))) {
        // Whatever was accepted must read back without surprises.
        (void)description.protocol().host().ip().size();
        for (const Zarvik::CkuvParseTrigger &t : description.triggers())
            (void)t.dataIDSet().array().size();
        const Zarvik::CkuvParseMoldSet moldSet = description.moldSet();
        for (const auto &block : moldSet.moldList())
            (void)block.second.dataValueSet().array().size();
    }
    return 0;
}
