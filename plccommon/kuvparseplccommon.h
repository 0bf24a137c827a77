#pragma once
// Reads the PLC-link description, a JSON array of protocol and frame-type
// entries, into the records of protocol/kuvplclinkdescription.h.

#include "protocol/kuvplclinkdescription.h"

#include <string>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvParsePlcCommon {
public:
    // Larger description files are refused.
    enum { MaxFileBytes = 4 * 1024 * 1024 };

    CkuvParsePlcCommon() {}
    explicit CkuvParsePlcCommon(const std::string &fileName) { parse(fileName); }

    bool parse(const std::string &fileName);
    // Parses a description held in memory; the file form reads and calls this.
    bool parseText(const std::string &json);

    bool isValid() const { return m_valid; }
    // Why the description is not valid, or what of it was refused (an
    // address with a port outside 1-65535); empty when all was taken.
    const std::string &errorString() const { return m_error; }
    CkuvParseProtocol protocol() const { return m_protocol; }
    CkuvParseActual actual() const { return m_actual; }
    CkuvParseLineStatus lineStatus() const { return m_lineStatus; }
    std::vector<CkuvParseTrigger> triggers() const { return m_triggers; }
    CkuvParseMoldSet moldSet() const { return m_moldSet; }

private:
    CkuvParseProtocol m_protocol;
    CkuvParseActual m_actual;
    CkuvParseLineStatus m_lineStatus;
    std::vector<CkuvParseTrigger> m_triggers;
    CkuvParseMoldSet m_moldSet;
    bool m_valid = false;
    std::string m_error;
};

} // namespace Zarvik
