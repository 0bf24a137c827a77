#pragma once
// Reads the JSON data dictionary: a root object whose member "kuv" holds an
// array of flat entry objects, one per data item.

#include "kernel/text/kuvjsonreader.h"
#include "datastorage/kuvabstractdatastorage.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvParseDBJson {
public:
    // Deeper documents are refused; a dictionary needs three levels.
    enum { MaxDepth = KuvJsonMaxDepth };

    // The accepted entries in array order. A file that does not open or is not
    // a well-formed dictionary gives an empty list and failed() true.
    std::vector<tagStorageData> Parse(const std::string &path);
    tagStorageData deepParse(const rapidjson::Value &entry, unsigned int memberCount, const std::string &path);
    void setValue(const rapidjson::Value &json, CkuvVariant &value);
    void printJson(const rapidjson::Value &entry);
    void printDependType(const char *key, const rapidjson::Value &json);

    bool failed() const { return m_failed; }

private:
    std::vector<tagStorageData> refuse();
    bool m_failed = false;
};

} // namespace Zarvik
