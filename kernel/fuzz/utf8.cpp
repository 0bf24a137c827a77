// UTF-8 as it arrives in files and from peers: every decoder, whole and in
// pieces, held against the others and against what the text encodes back to.
#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/codecs/kuvutfcodec_p.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

using namespace Zarvik;

namespace {

// The text decoded piece by piece; the pieces' lengths (1 to 150 bytes, so
// that they fall on both sides of the decoders' block sizes) come from the
// text's own bytes.
template <typename Decode>
CkuvString inPieces(const char *text, int size, Decode decode)
{
    CkuvString out;
    for (int i = 0, k = 0; i < size; ++k) {
        int len = 1 + static_cast<unsigned char>(text[k % size]) % 150;
        if (len > size - i)
            len = size - i;
        out += decode(text + i, len);
        i += len;
    }
    return out;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char *text = reinterpret_cast<const char *>(data);
    const int n = int(size);
    CkuvTextCodec *codec = CkuvTextCodec::codecForName("UTF-8");

    // A stream decodes the same whole or in pieces, and ends in the same state.
    CkuvTextDecoder whole(codec), pieces(codec);
    const CkuvString lenient = whole.toUnicode(text, n);
    check(inPieces(text, n, [&](const char *p, int len) { return pieces.toUnicode(p, len); }) == lenient);
    check(whole.converterState().remainingChars == pieces.converterState().remainingChars);
    check(whole.converterState().invalidChars == pieces.converterState().invalidChars);

    CkuvTextCodec::ConverterState wholeState, piecesState;
    const CkuvString strict = CkuvUtf8::convertToUnicode(text, n, &wholeState);
    check(inPieces(text, n, [&](const char *p, int len) { return CkuvUtf8::convertToUnicode(p, len, &piecesState); })
          == strict);
    check(wholeState.remainingChars == piecesState.remainingChars);
    check(wholeState.invalidChars == piecesState.invalidChars);

    // The one-shot decoder is the strict one with the bytes of a sequence cut
    // by the end replaced, a unit a byte at most, into a string or a buffer.
    const CkuvString oneShot = CkuvString::fromUtf8(text, n);
    CkuvString expected = strict;
    for (int k = 0; k < wholeState.remainingChars; ++k)
        expected += CkuvChar(0xfffd);
    check(oneShot == expected);
    check(oneShot.size() <= n);
    std::vector<CkuvChar> buffer(size + 1);
    const CkuvChar *end = CkuvUtf8::convertToUnicode(buffer.data(), text, n);
    check(CkuvString(buffer.data(), int(end - buffer.data())) == oneShot);

    // Well-formed text: every decoder reads it alike, and it encodes back to
    // its bytes (less a leading byte-order mark, which the decoders drop; the
    // codec keeps a mark that is the whole text as a character).
    if (wholeState.invalidChars == 0 && wholeState.remainingChars == 0) {
        const bool mark = n >= 3 && memcmp(text, "\xef\xbb\xbf", 3) == 0;
        const CkuvString stateless = codec->toUnicode(CkuvByteArray(text, n));
        check(stateless == (mark && n == 3 ? CkuvString(CkuvChar(0xfeff)) : strict));
        check(lenient == strict);
        const CkuvByteArray back = strict.toUtf8();
        const int skip = mark ? 3 : 0;
        // An empty input may come as a null pointer, which memcmp must not see.
        check(back.size() == n - skip && (n == skip || memcmp(back.constData(), text + skip, size_t(n - skip)) == 0));
    }
    return 0;
}
