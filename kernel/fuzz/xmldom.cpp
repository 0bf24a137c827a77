// A document parsed, written and parsed again: the text written from it must
// parse, and writing reaches a fixed point. Without namespace processing the
// first text written is already that fixed point; with it, one more round is
// allowed, since names that are not namespace-well-formed (an undeclared
// prefix, a name beginning with ':') are settled by the first one. The bytes
// written for a document without a declaration read back as its text does.
#include "tools/xml/kuvdom.h"

#include <cstdlib>

using namespace Zarvik;

static CkuvString roundTrip(const CkuvString &text, bool namespaces)
{
    CkuvDomDocument doc;
    if (!doc.setContent(text, namespaces))
        abort();
    doc.documentElement().cloneNode(true);
    return doc.toString(1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    const CkuvString text = CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (bool namespaces : {false, true}) {
        CkuvDomDocument first;
        if (!first.setContent(text, namespaces))
            continue;
        CkuvString written = first.toString(1);
        CkuvString again = roundTrip(written, namespaces);
        if (namespaces) {
            written = again;
            again = roundTrip(written, namespaces);
        }
        if (again != written)
            abort();
        // Without a declaration the bytes written are UTF-8 and read back as
        // such, whatever instructions come first.
        const CkuvDomNode head = first.firstChild();
        if (!(head.isProcessingInstruction() && head.nodeName() == CkuvString("xml"))) {
            CkuvDomDocument bytes;
            if (!bytes.setContent(first.toByteArray(1), namespaces)
                || bytes.toString(1) != roundTrip(first.toString(1), namespaces))
                abort();
        }
    }
    return 0;
}
