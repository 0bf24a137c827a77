#include "datastorage/kuvparsedbjson.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/text/kuvjsonreader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {

// Value types whose values are numbers; 10 is text, other codes are not
// converted by the storage.
bool numericType(unsigned char valueType)
{
    return (valueType >= 1 && valueType <= 9) || (valueType >= 11 && valueType <= 14) || valueType == 16;
}

// Whole text is one decimal number: sign, digits, a fraction, an exponent
// (no spaces, no hexadecimal, no infinity).
bool isNumberText(const std::string &text)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

enum EntryKey { OtherKey, IdKey, NameKey, CommSourceKey, DBSourceKey, RWKey, BlockKey, ValueTKey, ValueKey,
                DefValueKey, MaxKey, MinKey };

// The key of an entry member, found by its first letter and one or two exact
// comparisons rather than a comparison with every known key.
EntryKey entryKey(const char *key)
{
    auto is = [key](const char *name) { return std::strcmp(key, name) == 0; };
    switch (key[0]) {
    case 'I':
        return is("ID") ? IdKey : OtherKey;
    case 'N':
        return is("NameID") ? NameKey : OtherKey;
    case 'C':
        return is("CommSource") ? CommSourceKey : OtherKey;
    case 'D':
        return is("DBSource") ? DBSourceKey : is("DefValue") ? DefValueKey : OtherKey;
    case 'R':
        return is("RW") ? RWKey : OtherKey;
    case 'B':
        return is("Block") ? BlockKey : OtherKey;
    case 'V':
        return is("ValueT") ? ValueTKey : is("Value") ? ValueKey : OtherKey;
    case 'M':
        return is("Max") ? MaxKey : is("Min") ? MinKey : OtherKey;
    default:
        return OtherKey;
    }
}

} // namespace

// An 8-bit field: an unsigned integer up to 255. Cutting a larger number to
// its low 8 bits, or taking 0 for a value of another kind, would give the
// item another comm source, block or type than the dictionary meant (a
// CommSource of 257 would route it to the PLC link): such an entry is refused.
unsigned char CkuvParseDBJson::low8(const char *key, const rapidjson::Value &v, unsigned char fallback)
{
    if (!v.IsUint() || v.GetUint() > 255) {
        refuseEntry(std::string("\"") + key + "\" is not an integer 0-255");
        return fallback;
    }
    return static_cast<unsigned char>(v.GetUint());
}

void CkuvParseDBJson::refuseEntry(const std::string &reason)
{
    if (m_entryProblem.empty())
        m_entryProblem = reason;
}

std::vector<tagStorageData> CkuvParseDBJson::refuse()
{
    m_failed = true;
    return std::vector<tagStorageData>();
}

std::vector<tagStorageData> CkuvParseDBJson::Parse(const std::string &path)
{
    m_failed = false;
    CkuvByteArray bytes;
    std::string why;
    // The dictionary is outside input: a regular file within the size.
    if (!CkuvFileGate::readFile(path, MaxFileBytes, &bytes, nullptr, &why)) {
        kuvDebug("CkuvParseDBJson::Parse\xef\xbc\x9a open error");
        kuvDebug("%s: %s", path.c_str(), why.c_str());
        return refuse();
    }
    // Read in the file's own buffer, which the document's strings point into.
    rapidjson::Document doc;
    tagJsonReadError error;
    if (!kuvReadJsonInPlace(doc, bytes.data(), size_t(bytes.size()), &error, MaxDepth)) {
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
        kuvDebug("%s", path.c_str());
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
        m_entryProblem.clear();
        // Read in place: a record is not moved into the list after it is read.
        tagStorageData &record = result.emplace_back();
        parseEntry(entry, entry.MemberCount(), record);
        if (!m_entryProblem.empty() || record.ID == 0) {
            reportEntry(path, index, record);
            result.pop_back();
        }
        ++index;
    }
    return result;
}

// One line per refused entry, naming it by its place and what it has of an
// id and a name.
void CkuvParseDBJson::reportEntry(const std::string &path, unsigned int index, const tagStorageData &record)
{
    std::string reason = m_entryProblem;
    if (reason.empty())
        reason = "\"ID\" is 0";
    kuvDebug("CkuvParseDBJson::Parse: %s: entry %u (ID %u, NameID \"%s\"): %s; the entry is refused", path.c_str(),
             index, record.ID, record.NameID.c_str(), reason.c_str());
}

tagStorageData CkuvParseDBJson::deepParse(const rapidjson::Value &entry, unsigned int memberCount, const std::string &)
{
    tagStorageData r;
    parseEntry(entry, memberCount, r);
    return r;
}

void CkuvParseDBJson::parseEntry(const rapidjson::Value &entry, unsigned int memberCount, tagStorageData &r)
{
    if (memberCount == 0 || !entry.IsObject()) {
        refuseEntry("it has no \"ID\"");
        return;
    }
    bool hasId = false;
    for (const auto &member : kuvJsonMembers(entry)) {
        const char *key = member.name.GetString();
        const rapidjson::Value &v = member.value;
        CkuvVariant *value = nullptr;
        switch (entryKey(key)) {
        case IdKey:
            hasId = true;
            if (v.IsUint())
                r.ID = v.GetUint();
            else
                refuseEntry("\"ID\" is not an unsigned 32-bit integer");
            break;
        case NameKey:
            if (v.IsString())
                r.NameID.assign(v.GetString(), v.GetStringLength());
            else
                refuseEntry("\"NameID\" is not a string");
            break;
        case CommSourceKey:
            r.CommSource = low8(key, v, r.CommSource);
            break;
        case DBSourceKey:
            r.DBSource = low8(key, v, r.DBSource);
            break;
        case RWKey:
            r.RW = low8(key, v, r.RW);
            break;
        case BlockKey:
            r.Block = low8(key, v, r.Block);
            break;
        case ValueTKey:
            r.ValueT = low8(key, v, r.ValueT);
            break;
        case ValueKey:
            value = &r.Value;
            break;
        case DefValueKey:
            value = &r.DefValue;
            break;
        case MaxKey:
            value = &r.Max;
            break;
        case MinKey:
            value = &r.Min;
            break;
        case OtherKey:
            break;
        }
        if (value) {
            setValue(v, *value);
            if (v.IsNull() || v.IsArray() || v.IsObject())
                refuseEntry(std::string("\"") + key + "\" is not a number, a boolean or a text");
        }
    }
    if (!hasId)
        refuseEntry("it has no \"ID\"");
    // The storage turns the values into the item's type on the first update:
    // a text that is no number would silently become 0.
    if (numericType(r.ValueT)) {
        const std::pair<const char *, const CkuvVariant *> values[] = {
            {"Value", &r.Value}, {"DefValue", &r.DefValue}, {"Max", &r.Max}, {"Min", &r.Min}};
        for (const auto &v : values)
            if (v.second->type() == CkuvVariant::String && !isNumberText(v.second->toStdString()))
                refuseEntry(std::string("\"") + v.first + "\" is \"" + v.second->toStdString() +
                            "\", not a number for value type " + std::to_string(r.ValueT));
    }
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
    for (const auto &member : kuvJsonMembers(entry)) {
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
