// Patterns as they come from forms and validators: any pattern compiles or is
// refused within a bounded amount of work, and a compiled one matches any
// text with positions inside it.
//
// Input: one flag byte (bit 0 case-insensitive, bit 1 wildcard, bit 2
// minimal), the pattern up to the first line end, the subject after it.
#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvregexp_p.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const size_t cut = rest.find('\n');
    const CkuvString pattern = CkuvString::fromStdString(rest.substr(0, cut));
    const CkuvString subject =
        CkuvString::fromStdString(cut == std::string::npos ? std::string() : rest.substr(cut + 1));

    CkuvRegExp rx(pattern, (flags & 1) ? CkuvString::CaseInsensitive : CkuvString::CaseSensitive,
                  (flags & 2) ? CkuvRegExp::WildcardPattern : CkuvRegExp::RegularExpression);
    rx.setMinimal((flags & 4) != 0);
    if (!rx.isValid())
        return 0;
    const int length = subject.size();
    for (bool last : {false, true}) {
        const int at = last ? rx.lastIndexIn(subject) : rx.indexIn(subject);
        if (at < 0)
            continue;
        KUV_ASSERT(at <= length && rx.matchedLength() >= 0 && at + rx.matchedLength() <= length);
        for (int n = 0; n <= rx.numCaptures(); ++n) {
            const int p = rx.pos(n);
            KUV_ASSERT(p >= -1 && p <= length);
            KUV_ASSERT(p < 0 || p + rx.cap(n).size() <= length);
        }
    }
    rx.exactMatch(subject);

    // Capture zones read back from one path equal the state simulation's.
    const kuint16 *units = reinterpret_cast<const kuint16 *>(pattern.unicode());
    const CkuvRegExpText text = (flags & 2) ? kuvWildcardToRegExp(units, pattern.size())
                                            : CkuvRegExpText(units, units + pattern.size());
    CkuvRegExpEngine engine(text.data(), int(text.size()), (flags & 1) == 0);
    if (engine.valid && engine.capturesByPath) {
        const kuint16 *in = reinterpret_cast<const kuint16 *>(subject.unicode());
        std::vector<int> path, states;
        for (bool oneTest : {false, true}) {
            engine.capturesByPath = true;
            engine.match(in, length, 0, (flags & 4) != 0, oneTest, 0, path);
            engine.capturesByPath = false;
            engine.match(in, length, 0, (flags & 4) != 0, oneTest, 0, states);
            KUV_ASSERT(path == states);
        }
    }
    return 0;
}
