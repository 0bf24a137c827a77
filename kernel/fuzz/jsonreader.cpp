// JSON as it arrives in the dictionary file and from peers: the copying
// reader and the one that reads in the file's own buffer give the same
// verdict, the same error and the same values, and the latter writes only
// within its buffer (which is exactly as long as the text here).
#include "kernel/text/kuvjsonreader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Zarvik;

namespace {

std::string dump(const rapidjson::Document &doc)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const unsigned options : {0u, unsigned(KuvJsonValidateUtf8)}) {
        const int depth = size % 2 ? 3 : KuvJsonMaxDepth;
        rapidjson::Document copied, inPlace;
        tagJsonReadError copyError, inPlaceError;
        const bool copyOk = kuvReadJson(copied, text, &copyError, depth, options);
        std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
        if (size)
            std::copy(text.begin(), text.end(), buffer.get());
        const bool inPlaceOk = kuvReadJsonInPlace(inPlace, buffer.get(), size, &inPlaceError, depth, options);
        if (copyOk != inPlaceOk || copyError.text() != inPlaceError.text())
            abort();
        if (copyOk && dump(copied) != dump(inPlace))
            abort();
    }
    return 0;
}
