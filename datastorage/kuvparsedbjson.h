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
    // Larger dictionary files are refused.
    enum { MaxFileBytes = 64 * 1024 * 1024 };

    // The accepted entries in array order. A file that does not open or is not
    // a well-formed dictionary gives an empty list and failed() true. An entry
    // without a usable id or with a field of the wrong kind is left out with
    // one line naming the file, the entry and the reason.
    std::vector<tagStorageData> Parse(const std::string &path);
    tagStorageData deepParse(const rapidjson::Value &entry, unsigned int memberCount, const std::string &path);
    void setValue(const rapidjson::Value &json, CkuvVariant &value);
    void printJson(const rapidjson::Value &entry);
    void printDependType(const char *key, const rapidjson::Value &json);

    bool failed() const { return m_failed; }

private:
    std::vector<tagStorageData> refuse();
    unsigned char low8(const char *key, const rapidjson::Value &v, unsigned char fallback);
    void refuseEntry(const std::string &reason);
    void reportEntry(const std::string &path, unsigned int index, const tagStorageData &record);
    // deepParse into a default record r, which the list holds already.
    void parseEntry(const rapidjson::Value &entry, unsigned int memberCount, tagStorageData &r);
    bool m_failed = false;
    std::string m_entryProblem; // the first fault of the entry being read
};

} // namespace Zarvik
