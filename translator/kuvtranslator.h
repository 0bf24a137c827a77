#pragma once
// Translates source texts into the current language from one JSON language
// file read at construction. Texts without a translation come back unchanged.

#include "kernel/kuvglobal.h"

#include <memory>
#include <string>

namespace Zarvik {

class CkuvEncode;
class CkuvParseTranslator;

class KUV_EXPORT CkuvTranslator {
public:
    explicit CkuvTranslator(const std::string &fileName);
    ~CkuvTranslator();
    KUV_DISABLE_COPY(CkuvTranslator)

    void setCurrentLanKey(const std::string &key) { m_currentLanKey = key; }
    std::string currentLanKey() const { return m_currentLanKey; }
    // Translations (never untranslated texts) are shaped for display when set.
    void setArabics(bool on) { m_arabics = on; }
    bool isArabics() const { return m_arabics; }

    std::string value(std::string text);

private:
    std::unique_ptr<CkuvParseTranslator> m_parser;
    std::unique_ptr<CkuvEncode> m_encode;
    std::string m_currentLanKey;
    bool m_arabics;
};

} // namespace Zarvik
