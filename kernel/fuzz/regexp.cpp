// Patterns as they come from forms and validators: any pattern compiles or is
// refused within a bounded amount of work, and a compiled one matches any
// text with positions inside it.
//
// Input: one flag byte (bit 0 case-insensitive, bit 1 wildcard, bit 2
// minimal), the pattern up to the first line end, the subject after it.
#include "kernel/text/kuvregexp.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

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
    return 0;
}
