// Language files: any bytes must leave a parser whose lookups are safe.
#include "translator/kuvparsetranslator.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every translation read is printed; keep the runs quiet.
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CkuvParseTranslator parser;
    parser.parseData(reinterpret_cast<const char *>(data), size);
    for (const char *text : {"A", "Start", ""}) {
        if (const CkuvParseLanString *entry = parser.value(text)) {
            entry->value("eng");
            KUV_ASSERT(entry->isValid() || entry->value("eng").empty());
        }
    }
    return 0;
}
