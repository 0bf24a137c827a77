/*
 * Finds the entry for a text, then its translation under the current language key, with the text
 * itself as the fallback at both steps.
 */
#include "translator/kuvtranslator.h"

#include "kernel/codecs/kuvencode.h"
#include "translator/kuvparsetranslator.h"

namespace Zarvik {

CkuvTranslator::CkuvTranslator(const std::string &fileName)
    : m_parser(new CkuvParseTranslator(fileName)), m_encode(new CkuvEncode), m_currentLanKey("eng"), m_arabics(false)
{
}

CkuvTranslator::~CkuvTranslator() = default;

std::string CkuvTranslator::value(std::string text)
{
    const CkuvParseLanString *entry = m_parser->value(text);
    if (!entry)
        return text;
    std::string translation = entry->value(m_currentLanKey);
    // An absent language key and an empty translation look alike here.
    if (translation.empty())
        return text;
    return m_arabics ? m_encode->toArabic(translation) : translation;
}

} // namespace Zarvik
