// A document parsed, written and parsed again: the text written from it must
// parse, and writing reaches a fixed point (writing the re-read tree gives
// the same text).
#include "tools/xml/kuvdom.h"

#include <cstdlib>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    const CkuvString text = CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (bool namespaces : {false, true}) {
        CkuvDomDocument first;
        if (!first.setContent(text, namespaces))
            continue;
        const CkuvString written = first.toString(1);
        CkuvDomDocument second;
        CkuvString error;
        if (!second.setContent(written, namespaces, &error))
            abort();
        const CkuvString again = second.toString(1);
        if (again != written)
            abort();
        second.documentElement().cloneNode(true);
    }
    return 0;
}
