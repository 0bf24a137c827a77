#include "translator/kuvparsetranslator.h"

#include "kernel/file/kuvfile.h"
#include "kernel/kuvstring.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdio>

namespace Zarvik {

namespace {

// Forwards the reader's events to the document and stops at MaxDepth.
struct DepthLimiter {
    rapidjson::Document &doc;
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
        if (++depth > CkuvParseTranslator::MaxDepth) {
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

// Texts end up on the screen, so malformed UTF-8 is refused with the rest of
// the syntax errors.
struct Generator {
    rapidjson::MemoryStream &stream;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool operator()(rapidjson::Document &doc)
    {
        rapidjson::Reader reader;
        DepthLimiter limiter{doc};
        result = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(stream, limiter);
        tooDeep = limiter.tooDeep;
        return !result.IsError();
    }
};

} // namespace

CkuvParseTranslator::CkuvParseTranslator() = default;

CkuvParseTranslator::CkuvParseTranslator(const std::string &fileName)
{
    parse(fileName);
}

CkuvParseTranslator::~CkuvParseTranslator() = default;

void CkuvParseTranslator::parse(const std::string &fileName)
{
    m_table.reset();
    m_valid = false;
    CkuvFile file(CkuvString::fromStdString(fileName));
    file.open(KUV::ReadOnly);
    std::printf("file.open\n");
    std::fflush(stdout);
    if (!file.isOpen())
        return;
    std::printf("Parse\n");
    std::fflush(stdout);
    const CkuvByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        return;
    parseData(bytes.constData(), size_t(bytes.size()));
}

void CkuvParseTranslator::parseData(const char *data, size_t size)
{
    m_table.reset();
    m_valid = false;
    if (size == 0)
        return;
    rapidjson::Document doc;
    rapidjson::MemoryStream stream(data, size);
    Generator generator{stream, {}};
    doc.Populate(generator);
    if (generator.tooDeep) {
        kuvDebug("CkuvParseTranslator::parse: nested deeper than %d levels", int(MaxDepth));
        return;
    }
    if (generator.result.IsError()) {
        kuvDebug("CkuvParseTranslator::parse: offset %zu: %s", generator.result.Offset(),
                 rapidjson::GetParseError_En(generator.result.Code()));
        return;
    }
    // The reader takes a NUL byte for the end of the text.
    if (stream.Tell() < size) {
        kuvDebug("CkuvParseTranslator::parse: offset %zu: unexpected data", stream.Tell());
        return;
    }
    if (!doc.IsArray() || doc.Empty())
        return;
    m_table.reset(new std::unordered_map<std::string, std::unique_ptr<CkuvParseLanString>>);
    std::printf("translator: %u\n", unsigned(doc.Size()));
    std::fflush(stdout);
    for (const rapidjson::Value &element : doc.GetArray()) {
        if (!element.IsObject() || element.MemberCount() == 0)
            return;
        for (const auto &member : element.GetObject()) {
            std::unique_ptr<CkuvParseLanString> entry(new CkuvParseLanString(member.value));
            m_table->emplace(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(entry));
        }
    }
    m_valid = true;
}

CkuvParseLanString *CkuvParseTranslator::value(const std::string &text) const
{
    if (!m_table)
        return nullptr;
    const auto it = m_table->find(text);
    return it == m_table->end() ? nullptr : it->second.get();
}

} // namespace Zarvik
