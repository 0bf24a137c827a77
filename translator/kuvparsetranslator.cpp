/*
 * Loads a language file into a table of entries by source text. parse() reads the bytes under a
 * size limit and passes them to parseData(), which checks the JSON and builds one entry per
 * member. Both start by clearing the old state, so a failed load never leaves earlier translations
 * behind.
 */
#include "translator/kuvparsetranslator.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/text/kuvjsonreader.h"
#include "kernel/text/kuvstring.h"


#include <cstdio>

namespace Zarvik {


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
    // A language file is outside input: a regular file within this size, or
    // nothing (a device or pipe cannot hold the program).
    CkuvByteArray bytes;
    std::string why;
    const bool read = CkuvFileGate::readFile(fileName, MaxFileBytes, &bytes, nullptr, &why);
    std::printf("file.open\n");
    std::fflush(stdout);
    if (!read) {
        // A missing file passes without a message; other read failures are logged.
        if (!CkuvFileGate::missing(why))
            kuvDebug("CkuvParseTranslator::parse: cannot read %s: %s", fileName.c_str(), why.c_str());
        return;
    }
    std::printf("Parse\n");
    std::fflush(stdout);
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
    // Texts end up on the screen, so malformed UTF-8 is refused with the rest
    // of the syntax errors.
    rapidjson::Document doc;
    tagJsonReadError error;
    if (!kuvReadJson(doc, std::string(data, size), &error, MaxDepth, KuvJsonValidateUtf8)) {
        kuvDebug("CkuvParseTranslator::parse: %s", error.text().c_str());
        return;
    }
    if (!doc.IsArray() || doc.Empty())
        return;
    m_table.reset(new std::unordered_map<std::string, std::unique_ptr<CkuvParseLanString>>);
    std::printf("translator: %u\n", unsigned(doc.Size()));
    std::fflush(stdout);
    for (const rapidjson::Value &element : doc.GetArray()) {
        // Stops at the first element that is empty or no object. Entries gathered so far stay
        // available through value(), while isValid() remains false.
        if (!element.IsObject() || element.MemberCount() == 0)
            return;
        for (const auto &member : kuvJsonMembers(element)) {
            std::unique_ptr<CkuvParseLanString> entry(new CkuvParseLanString(member.value));
            // If the source text is already present, emplace keeps the old entry and the new one
            // is destroyed.
            m_table->emplace(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(entry));
        }
    }
    m_valid = true;
}

// The pointer stays usable until the next parse or the parser's destruction, since both free the
// table.
CkuvParseLanString *CkuvParseTranslator::value(const std::string &text) const
{
    if (!m_table)
        return nullptr;
    const auto it = m_table->find(text);
    return it == m_table->end() ? nullptr : it->second.get();
}

} // namespace Zarvik
