/*
 * Turns one JSON object into a table of strings. parse() drops the old table before it looks at
 * the new value, so a rejected value leaves an invalid entry whose lookups return empty strings.
 */
#include "translator/kuvparselanstring.h"
#include "kernel/text/kuvjsonreader.h"

#include <cstdio>

namespace Zarvik {

CkuvParseLanString::CkuvParseLanString() = default;

CkuvParseLanString::CkuvParseLanString(const rapidjson::Value &value)
{
    parse(value);
}

CkuvParseLanString::~CkuvParseLanString() = default;

void CkuvParseLanString::parse(const rapidjson::Value &value)
{
    m_table.reset();
    m_valid = false;
    if (!value.IsObject() || value.MemberCount() == 0)
        return;
    m_table.reset(new std::unordered_map<std::string, std::string>);
    for (const auto &member : kuvJsonMembers(value)) {
        if (!member.value.IsString())
            continue;
        // The explicit length keeps text after an embedded NUL, which the printf below would cut
        // off.
        const std::string text(member.value.GetString(), member.value.GetStringLength());
        m_table->emplace(std::string(member.name.GetString(), member.name.GetStringLength()), text);
        std::printf("string: %s\n", text.c_str());
    }
    std::fflush(stdout);
    // Any non-empty object counts, even one without a single string member.
    m_valid = true;
}

std::string CkuvParseLanString::value(const std::string &key) const
{
    if (!m_table)
        return std::string();
    const auto it = m_table->find(key);
    return it == m_table->end() ? std::string() : it->second;
}

} // namespace Zarvik
