#include "kernel/text/kuvjsonreader.h"

#include "kernel/file/kuvutils.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstdint>

namespace Zarvik {

namespace {

// The text as the reader's input: reading at or past the end gives NUL without
// moving, so a multi-byte lead byte at the very end cannot make the UTF-8
// check look beyond the buffer.
struct BoundedStream {
    typedef char Ch;
    const char *begin;
    const char *cur;
    const char *end;

    Ch Peek() const { return cur < end ? *cur : '\0'; }
    Ch Take() { return cur < end ? *cur++ : '\0'; }
    size_t Tell() const { return size_t(cur - begin); }
    Ch *PutBegin()
    {
        KUV_ASSERT(false);
        return nullptr;
    }
    void Put(Ch) { KUV_ASSERT(false); }
    void Flush() { KUV_ASSERT(false); }
    size_t PutEnd(Ch *)
    {
        KUV_ASSERT(false);
        return 0;
    }
};

// The same over a buffer the caller lets the reader change: strings are
// unescaped where they stand, each ending with a NUL that the reader writes
// over its closing quote or earlier, so writing never passes reading. At
// the end of the text reading stops (the reader is given NULs) while a cut
// string may still be written: nothing is written past the buffer then (the
// text is refused in any case).
struct InPlaceStream : BoundedStream {
    char *dst = nullptr;

    Ch *PutBegin() { return dst = const_cast<char *>(cur); }
    void Put(Ch c)
    {
        if (dst != end)
            *dst++ = c;
    }
    void Flush() {}
    size_t PutEnd(Ch *head) { return size_t(dst - head); }
};

// Numbers reach the handler as their text, which the reader has already
// checked against the grammar; they are converted here. The reader's own
// full-precision conversion overruns its tables on some inputs ("0e40", long
// mantissas), and its normal one is not exact; strtod is correctly rounded,
// so every double written in its shortest or 17-digit form reads back bit for
// bit. Integers keep the reader's types: 32-bit where they fit, then 64-bit,
// then double.
enum class NumberKind { Int, Uint, Int64, Uint64, Double, TooBig };
struct Number {
    NumberKind kind = NumberKind::Double;
    uint64_t magnitude = 0;
    double value = 0.0;
};

Number convertNumber(const char *s, size_t n)
{
    Number number;
    const bool minus = n > 0 && s[0] == '-';
    bool integral = true;
    bool overflow = false;
    for (size_t i = minus ? 1 : 0; i < n; ++i) {
        const unsigned digit = unsigned(s[i] - '0');
        if (digit > 9) {
            integral = false;
            break;
        }
        if (number.magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            number.magnitude = number.magnitude * 10 + digit;
    }
    if (integral && !overflow) {
        const uint64_t m = number.magnitude;
        if (minus)
            number.kind = m <= 0x80000000u ? NumberKind::Int
                          : m <= (uint64_t(1) << 63) ? NumberKind::Int64
                                                     : NumberKind::Double;
        else
            number.kind = m <= 0xFFFFFFFFu ? NumberKind::Uint : NumberKind::Uint64;
        if (number.kind != NumberKind::Double)
            return number;
    }
    // The text ends at a delimiter or the end of the input, which strtod does
    // not take as part of a number; copy it so that it ends with a NUL.
    const std::string text(s, n);
    number.value = kuv_strtod_c(text.c_str(), nullptr);
    number.kind = std::isinf(number.value) ? NumberKind::TooBig : NumberKind::Double;
    return number;
}

// Forwards the reader's events to the document and stops at the depth limit;
// the iterative reader keeps its own stack off the call stack.
struct DepthLimiter {
    rapidjson::Document &doc;
    int maxDepth;
    // Read in place, a number's text is the n bytes before the reading
    // position (the reader's own pointer for it is not the start).
    const BoundedStream *inPlace = nullptr;
    int depth = 0;
    bool tooDeep = false;
    bool numberTooBig = false;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned u) { return doc.Uint(u); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t u) { return doc.Uint64(u); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const char *s, rapidjson::SizeType n, bool)
    {
        const Number number = convertNumber(inPlace ? inPlace->cur - n : s, n);
        switch (number.kind) {
        case NumberKind::Int:
            return doc.Int(int(-int64_t(number.magnitude)));
        case NumberKind::Uint:
            return doc.Uint(unsigned(number.magnitude));
        case NumberKind::Int64:
            return doc.Int64(int64_t(0 - number.magnitude));
        case NumberKind::Uint64:
            return doc.Uint64(number.magnitude);
        case NumberKind::Double:
            return doc.Double(number.value);
        case NumberKind::TooBig:
            break;
        }
        numberTooBig = true;
        return false;
    }
    bool String(const char *s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
    bool Key(const char *s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
    bool enter()
    {
        if (++depth > maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool StartObject() { return enter() && doc.StartObject(); }
    bool EndObject(rapidjson::SizeType n)
    {
        --depth;
        return doc.EndObject(n);
    }
    bool StartArray() { return enter() && doc.StartArray(); }
    bool EndArray(rapidjson::SizeType n)
    {
        --depth;
        return doc.EndArray(n);
    }
};

template <unsigned Flags, typename Stream>
struct Generator {
    Stream &stream;
    int maxDepth;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool numberTooBig = false;
    bool operator()(rapidjson::Document &doc)
    {
        rapidjson::Reader reader;
        DepthLimiter limiter{doc, maxDepth, (Flags & rapidjson::kParseInsituFlag) ? &stream : nullptr};
        result = reader.Parse<Flags>(stream, limiter);
        tooDeep = limiter.tooDeep;
        numberTooBig = limiter.numberTooBig;
        return !result.IsError();
    }
};

enum : unsigned { BaseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag };

template <unsigned Flags, typename Stream>
Generator<Flags, Stream> populate(rapidjson::Document &doc, Stream &stream, int maxDepth)
{
    Generator<Flags, Stream> generator{stream, maxDepth, {}};
    doc.Populate(generator);
    return generator;
}

template <unsigned Flags, typename Stream>
bool readJson(rapidjson::Document &doc, Stream &stream, tagJsonReadError *error, int maxDepth, unsigned options)
{
    tagJsonReadError local;
    tagJsonReadError &e = error ? *error : local;
    e = tagJsonReadError();
    e.maxDepth = maxDepth;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool numberTooBig = false;
    if (options & KuvJsonValidateUtf8) {
        const auto g = populate<Flags | rapidjson::kParseValidateEncodingFlag>(doc, stream, maxDepth);
        result = g.result, tooDeep = g.tooDeep, numberTooBig = g.numberTooBig;
    } else {
        const auto g = populate<Flags>(doc, stream, maxDepth);
        result = g.result, tooDeep = g.tooDeep, numberTooBig = g.numberTooBig;
    }
    if (tooDeep) {
        e.kind = tagJsonReadError::TooDeep;
        e.offset = result.Offset();
    } else if (result.IsError()) {
        e.kind = tagJsonReadError::Syntax;
        e.offset = result.Offset();
        e.reason = rapidjson::GetParseError_En(numberTooBig ? rapidjson::kParseErrorNumberTooBig : result.Code());
    } else if (stream.cur < stream.end) {
        // The reader stops at an embedded NUL; what follows it was never read.
        e.kind = tagJsonReadError::TrailingData;
        e.offset = stream.Tell();
    }
    if (e.kind != tagJsonReadError::None) {
        doc.SetNull();
        return false;
    }
    return true;
}

} // namespace

std::string tagJsonReadError::text() const
{
    switch (kind) {
    case None:
        return std::string();
    case TooDeep:
        return "nested deeper than " + std::to_string(maxDepth) + " levels";
    case TrailingData:
        return "offset " + std::to_string(offset) + ": unexpected data";
    case Syntax:
        break;
    }
    return "offset " + std::to_string(offset) + ": " + reason;
}

bool kuvReadJson(rapidjson::Document &doc, const std::string &text, tagJsonReadError *error, int maxDepth,
                 unsigned options)
{
    BoundedStream stream{text.data(), text.data(), text.data() + text.size()};
    return readJson<BaseFlags>(doc, stream, error, maxDepth, options);
}

bool kuvReadJsonInPlace(rapidjson::Document &doc, char *text, std::size_t size, tagJsonReadError *error,
                        int maxDepth, unsigned options)
{
    InPlaceStream stream;
    stream.begin = stream.cur = text;
    stream.end = text + size;
    return readJson<BaseFlags | rapidjson::kParseInsituFlag>(doc, stream, error, maxDepth, options);
}

} // namespace Zarvik
