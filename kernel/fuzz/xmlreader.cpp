// The reader on arbitrary input: read whole and read in pieces (sizes taken
// from the input) must give the same events and the same result, both for
// text and for bytes, whose pieces may cut characters, byte-order marks and
// declarations, and with an entity resolver; and each call must report what
// the data it has brought completes.
#include "../tests/xmltestsupport.h"

#include <cstdlib>

using namespace Zarvik;

static bool same(const kuvtest::ParseResult &a, const kuvtest::ParseResult &b)
{
    return a.ok == b.ok && a.log == b.log && a.error == b.error && a.line == b.line && a.column == b.column;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    const int piece = size ? 1 + data[0] % 13 : 1;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const CkuvString text = CkuvString::fromUtf8(bytes.data(), int(size));
    std::vector<size_t> cuts;
    const size_t step = size ? 1 + data[size - 1] % 7 : 1;
    for (size_t at = step; at < size; at += step)
        cuts.push_back(at);
    for (bool namespaces : {false, true}) {
        kuvtest::ParseResult whole = kuvtest::parseXml(text, 0, namespaces);
        kuvtest::ParseResult parts = kuvtest::parseXml(text, piece, namespaces);
        if (!same(whole, parts))
            abort();
        // A failed parse always says why.
        if (!whole.ok && whole.error.empty())
            abort();
        if (!cuts.empty() && !same(kuvtest::parseXmlBytes(bytes, {}, namespaces),
                                   kuvtest::parseXmlBytes(bytes, cuts, namespaces)))
            abort();
    }
    // With a resolver whose texts are the system identifiers: its questions
    // come where the whole read asks them.
    std::vector<int> pieces;
    for (int at = piece; at < text.size() + piece; at += piece)
        pieces.push_back(std::min(at, text.size()));
    if (!pieces.empty() && kuvtest::readWithResolver(text, {}) != kuvtest::readWithResolver(text, pieces))
        abort();
    // One reading in pieces: after each piece the calls have reported what the
    // first call of a parse of all that has come reports, each event in the
    // call that brings its place; a few cuts, with features from the input.
    // (An empty piece is data that has ended: it may end the document.)
    std::vector<int> few;
    for (size_t k = 1; k < size_t(text.size()) && few.size() < 4; k += 1 + data[k] % 61)
        few.push_back(int(k));
    if (few.empty() || few.back() < text.size())
        few.push_back(text.size());
    kuvtest::ReadOptions options;
    options.namespaces = size > 1 && data[1] % 2;
    options.entities = size > 2 && data[2] % 3 == 0;
    options.whitespace = size <= 3 || data[3] % 4 != 0;
    if (!kuvtest::readsAsOne(text, few, options).empty()
        || !kuvtest::eventsStandWhereTheirDataCame(text, few, options).empty())
        abort();
    return 0;
}
