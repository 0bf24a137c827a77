#include "datastorage/kuvparsedbjson.h"

#include "kernel/text/kuvjsonreader.h"

#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {

bool readAll(const std::string &path, std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

unsigned char low8(const rapidjson::Value &v, unsigned char fallback)
{
    return v.IsUint() ? static_cast<unsigned char>(v.GetUint()) : fallback;
}

} // namespace

std::vector<tagStorageData> CkuvParseDBJson::refuse()
{
    m_failed = true;
    return std::vector<tagStorageData>();
}

std::vector<tagStorageData> CkuvParseDBJson::Parse(const std::string &path)
{
    m_failed = false;
    std::string text;
    if (!readAll(path, text)) {
        kuvDebug("CkuvParseDBJson::Parse\xef\xbc\x9a open error");
        return refuse();
    }
    rapidjson::Document doc;
    tagJsonReadError error;
    if (!kuvReadJson(doc, text, &error, MaxDepth)) {
        kuvDebug("CkuvParseDBJson::Parse: %s: %s", path.c_str(), error.text().c_str());
        return refuse();
    }
    if (!doc.IsObject()) {
        kuvDebug("CkuvParseDBJson::Parse: %s: the root is not an object", path.c_str());
        return refuse();
    }
    auto kuv = doc.FindMember("kuv");
    if (kuv == doc.MemberEnd()) {
        kuvDebug("kuv not be found!");
        return refuse();
    }
    if (!kuv->value.IsArray()) {
        kuvDebug("CkuvParseDBJson::Parse: %s: \"kuv\" is not an array", path.c_str());
        return refuse();
    }
    std::vector<tagStorageData> result;
    result.reserve(kuv->value.Size());
    rapidjson::SizeType index = 0;
    for (const rapidjson::Value &entry : kuv->value.GetArray()) {
        if (!entry.IsObject()) {
            kuvDebug("CkuvParseDBJson::Parse: %s: entry %u is not an object", path.c_str(), unsigned(index));
            return refuse();
        }
        tagStorageData record = deepParse(entry, entry.MemberCount(), path);
        if (record.ID != 0)
            result.push_back(std::move(record));
        ++index;
    }
    return result;
}

tagStorageData CkuvParseDBJson::deepParse(const rapidjson::Value &entry, unsigned int memberCount, const std::string &)
{
    tagStorageData r;
    if (memberCount == 0 || !entry.IsObject())
        return r;
    for (const auto &member : entry.GetObject()) {
        const char *key = member.name.GetString();
        const rapidjson::Value &v = member.value;
        if (!std::strcmp(key, "ID")) {
            if (v.IsUint())
                r.ID = v.GetUint();
        } else if (!std::strcmp(key, "NameID")) {
            if (v.IsString())
                r.NameID.assign(v.GetString(), v.GetStringLength());
        } else if (!std::strcmp(key, "CommSource")) {
            r.CommSource = low8(v, r.CommSource);
        } else if (!std::strcmp(key, "DBSource")) {
            r.DBSource = low8(v, r.DBSource);
        } else if (!std::strcmp(key, "RW")) {
            r.RW = low8(v, r.RW);
        } else if (!std::strcmp(key, "Block")) {
            r.Block = low8(v, r.Block);
        } else if (!std::strcmp(key, "ValueT")) {
            r.ValueT = low8(v, r.ValueT);
        } else if (!std::strcmp(key, "Value")) {
            setValue(v, r.Value);
        } else if (!std::strcmp(key, "DefValue")) {
            setValue(v, r.DefValue);
        } else if (!std::strcmp(key, "Max")) {
            setValue(v, r.Max);
        } else if (!std::strcmp(key, "Min")) {
            setValue(v, r.Min);
        }
    }
    return r;
}

void CkuvParseDBJson::setValue(const rapidjson::Value &json, CkuvVariant &value)
{
    if (json.IsFalse())
        value = CkuvVariant(false);
    else if (json.IsTrue())
        value = CkuvVariant(true);
    else if (json.IsInt())
        value = CkuvVariant(json.GetInt());
    else if (json.IsUint())
        value = CkuvVariant(json.GetUint());
    else if (json.IsInt64())
        value = CkuvVariant(static_cast<long long>(json.GetInt64()));
    else if (json.IsUint64())
        value = CkuvVariant(static_cast<unsigned long long>(json.GetUint64()));
    else if (json.IsNumber())
        value = CkuvVariant(json.GetDouble());
    else if (json.IsString())
        value = CkuvVariant(json.GetString());
}

void CkuvParseDBJson::printJson(const rapidjson::Value &entry)
{
    if (!entry.IsObject())
        return;
    for (const auto &member : entry.GetObject()) {
        const char *key = member.name.GetString();
        const rapidjson::Value &v = member.value;
        if (!std::strcmp(key, "ID")) {
            if (v.IsUint())
                std::printf(" id = %u\n", v.GetUint());
            else
                std::printf(" id = \n");
        } else if (!std::strcmp(key, "NameID")) {
            std::printf(" name = %s\n", v.IsString() ? v.GetString() : "");
        } else if (!std::strcmp(key, "CommSource")) {
            if (v.IsUint())
                std::printf(" CommSource = %u\n", v.GetUint());
            else
                std::printf(" CommSource = \n");
        } else {
            for (const char *k : {"Block", "RW", "ValueT", "Value", "DefValue", "Max", "Min", "DBSource"})
                if (!std::strcmp(key, k))
                    printDependType(k, v);
        }
    }
    std::fflush(stdout);
}

void CkuvParseDBJson::printDependType(const char *key, const rapidjson::Value &json)
{
    std::printf(" %s = ", key);
    if (json.IsBool())
        std::printf("%d", json.GetBool() ? 1 : 0);
    else if (json.IsInt64())
        std::printf("%lld", static_cast<long long>(json.GetInt64()));
    else if (json.IsUint64())
        std::printf("%llu", static_cast<unsigned long long>(json.GetUint64()));
    else if (json.IsNumber())
        std::printf("%g", json.GetDouble());
    else if (json.IsString())
        std::printf("%s", json.GetString());
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace Zarvik
