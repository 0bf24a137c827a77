// The reader on arbitrary text: read whole and read in pieces (sizes taken
// from the input) must give the same events and the same result.
#include "../tests/xmltestsupport.h"

#include <cstdlib>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    const int piece = size ? 1 + data[0] % 13 : 1;
    const CkuvString text = CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (bool namespaces : {false, true}) {
        kuvtest::ParseResult whole = kuvtest::parseXml(text, 0, namespaces);
        kuvtest::ParseResult parts = kuvtest::parseXml(text, piece, namespaces);
        if (whole.ok != parts.ok || whole.log != parts.log || whole.error != parts.error)
            abort();
        // A failed parse always says why.
        if (!whole.ok && whole.error.empty())
            abort();
    }
    return 0;
}
