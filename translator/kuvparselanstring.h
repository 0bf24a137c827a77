#pragma once
// One entry of the language file: the translations of one source text, by
// language key.

#include "kernel/kuvglobal.h"

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace Zarvik {

class KUV_EXPORT CkuvParseLanString {
public:
    CkuvParseLanString();
    explicit CkuvParseLanString(const rapidjson::Value &value);
    ~CkuvParseLanString();
    KUV_DISABLE_COPY(CkuvParseLanString)

    // Reads an object of (language key -> translation); members whose value
    // is not a string are skipped, and the first of a repeated key wins.
    void parse(const rapidjson::Value &value);
    // The translation for the key, or an empty string.
    std::string value(const std::string &key) const;
    bool isValid() const { return m_valid; }

private:
    std::unique_ptr<std::unordered_map<std::string, std::string>> m_table;
    bool m_valid = false;
};

} // namespace Zarvik
