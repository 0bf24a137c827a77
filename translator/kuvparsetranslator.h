#pragma once
// The language file: a JSON array of objects, each mapping source texts to
// objects of (language key -> translation). The first definition of a source
// text wins.

#include "kernel/kuvglobal.h"
#include "kernel/text/kuvjsonreader.h"
#include "translator/kuvparselanstring.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace Zarvik {

class KUV_EXPORT CkuvParseTranslator {
public:
    // A language file needs three levels; deeper documents are refused so a
    // hostile file cannot exhaust the parser's stack.
    enum { MaxDepth = KuvJsonMaxDepth };
    // Larger language files are refused.
    enum { MaxFileBytes = 16 * 1024 * 1024 };

    CkuvParseTranslator();
    explicit CkuvParseTranslator(const std::string &fileName);
    ~CkuvParseTranslator();
    KUV_DISABLE_COPY(CkuvParseTranslator)

    void parse(const std::string &fileName);
    // The same rules over bytes already in memory.
    void parseData(const char *data, size_t size);
    // The entry of the source text, owned by the parser, or null.
    CkuvParseLanString *value(const std::string &text) const;
    bool isValid() const { return m_valid; }

private:
    std::unique_ptr<std::unordered_map<std::string, std::unique_ptr<CkuvParseLanString>>> m_table;
    bool m_valid = false;
};

} // namespace Zarvik
