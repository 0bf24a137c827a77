#include "kernel/text/kuvjsonreader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace Zarvik {

namespace {

// Forwards the reader's events to the document and stops at the depth limit;
// the iterative reader keeps its own stack off the call stack.
struct DepthLimiter {
    rapidjson::Document &doc;
    int maxDepth;
    int depth = 0;
    bool tooDeep = false;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned u) { return doc.Uint(u); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t u) { return doc.Uint64(u); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const char *s, rapidjson::SizeType n, bool copy) { return doc.RawNumber(s, n, copy); }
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

template <unsigned Flags>
struct Generator {
    rapidjson::StringStream &stream;
    int maxDepth;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool operator()(rapidjson::Document &doc)
    {
        rapidjson::Reader reader;
        DepthLimiter limiter{doc, maxDepth};
        result = reader.Parse<Flags>(stream, limiter);
        tooDeep = limiter.tooDeep;
        return !result.IsError();
    }
};

// Numbers always read back as the doubles that were written.
enum : unsigned { BaseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag };

template <unsigned Flags>
void populate(rapidjson::Document &doc, rapidjson::StringStream &stream, int maxDepth, rapidjson::ParseResult *result,
              bool *tooDeep)
{
    Generator<Flags> generator{stream, maxDepth, {}};
    doc.Populate(generator);
    *result = generator.result;
    *tooDeep = generator.tooDeep;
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
    tagJsonReadError local;
    tagJsonReadError &e = error ? *error : local;
    e = tagJsonReadError();
    e.maxDepth = maxDepth;
    rapidjson::StringStream stream(text.c_str());
    rapidjson::ParseResult result;
    bool tooDeep = false;
    if (options & KuvJsonValidateUtf8)
        populate<BaseFlags | rapidjson::kParseValidateEncodingFlag>(doc, stream, maxDepth, &result, &tooDeep);
    else
        populate<BaseFlags>(doc, stream, maxDepth, &result, &tooDeep);
    if (tooDeep) {
        e.kind = tagJsonReadError::TooDeep;
        e.offset = result.Offset();
    } else if (result.IsError()) {
        e.kind = tagJsonReadError::Syntax;
        e.offset = result.Offset();
        e.reason = rapidjson::GetParseError_En(result.Code());
    } else if (stream.Tell() < text.size()) {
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

} // namespace Zarvik
