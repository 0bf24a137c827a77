// Every PLC reply parser on the same datagram, delivering to a sink that
// knows a few items, as the link's receive thread would.
#include "protocol/kuvplcdatasink.h"
#include "protocol/kuvplcprotocol.h"

#include <cstddef>
#include <cstdint>

namespace {

class Sink : public Zarvik::CkuvPlcDataSink {
public:
    std::vector<unsigned int> valueTypes(const std::vector<unsigned int> &ids) override
    {
        std::vector<unsigned int> types;
        for (unsigned int id : ids)
            types.push_back(id % 16);
        return types;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Sink sink;
    static Zarvik::CkuvPlcProtocolFactory factory(&sink);
    if (size > 4096)
        return 0;
    const Zarvik::CkuvByteArray frame(reinterpret_cast<const char *>(data), int(size));
    for (int code : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1015, 1017, 1018})
        factory.protocol(code)->parseProtocol(frame);
    return 0;
}
