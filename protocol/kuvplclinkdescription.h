/*
 * Holds the parsed settings as plain values: two list records are the building blocks, the entry
 * records combine them, and the trigger and mold records nest further records by value. Copying a
 * record therefore copies its whole tree, and no record points into the JSON it was read from. A
 * default-made record is invalid but carries its defaults. Setters leave the valid flag alone, so
 * code that builds a record by hand calls setValid() itself.
 */
#pragma once
// Value records of the PLC-link description. They stand here, below the link,
// because the frame types compose requests from them; the reader of the
// description file walks its entries one layer up. Each record reads its own
// JSON value: the constructor from a value parses it, and parse() reads a
// value afresh (the record is reset first) and gives isValid().

#include "kernel/kuvglobal.h"

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace Zarvik {

// Unsigned 32-bit numbers in their JSON order, duplicates included. After a failed parse array()
// may still hold the elements read before the bad one, so test isValid() before using it.
class KUV_EXPORT CkuvParseArray {
public:
    CkuvParseArray() = default;
    // The result of parse() is dropped here, so the caller learns of a failure from isValid().
    explicit CkuvParseArray(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    const std::vector<unsigned int> &array() const { return m_array; }
    void setArray(const std::vector<unsigned int> &a) { m_array = a; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    std::vector<unsigned int> m_array;
    bool m_valid = false;
};

// Parameters as 4-byte patterns: whole numbers as two's complement, fractions as IEEE single.
class KUV_EXPORT CkuvParseParamsArray {
public:
    CkuvParseParamsArray() = default;
    explicit CkuvParseParamsArray(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    // The list doesn't record which elements were fractions: 1069547520 may be that whole number
    // or the single 1.5. The reader has to know the type from elsewhere.
    const std::vector<int> &array() const { return m_array; }
    void setArray(const std::vector<int> &a) { m_array = a; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    std::vector<int> m_array;
    bool m_valid = false;
};

// One end point. The IP is kept as text and its form isn't checked here, so the record can be
// valid with an empty ip().
class KUV_EXPORT CkuvParseProtocolData {
public:
    CkuvParseProtocolData() = default;
    explicit CkuvParseProtocolData(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    const std::string &ip() const { return m_ip; }
    unsigned short port() const { return m_port; }
    void setIp(const std::string &ip) { m_ip = ip; }
    void setPort(unsigned short port) { m_port = port; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }
    // Why a "Port" was refused (outside 1-65535: its low 16 bits would name
    // another service); empty when none was.
    const std::string &refused() const { return m_refused; }

private:
    std::string m_ip;
    // Stays at 65535 when no Port was given or the given one was refused.
    unsigned short m_port = 0xFFFF;
    bool m_valid = false;
    std::string m_refused;
};

// The link's two end points plus two numbers. It is valid once its JSON value was an object, so
// host().isValid() and source().isValid() need their own test; a host without an IP is marked
// invalid.
class KUV_EXPORT CkuvParseProtocol {
public:
    CkuvParseProtocol() = default;
    explicit CkuvParseProtocol(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    const CkuvParseProtocolData &source() const { return m_source; }
    const CkuvParseProtocolData &host() const { return m_host; }
    unsigned int version() const { return m_version; }
    unsigned int priv() const { return m_priv; }
    void setSource(const CkuvParseProtocolData &s) { m_source = s; }
    void setHost(const CkuvParseProtocolData &h) { m_host = h; }
    void setVersion(unsigned int v) { m_version = v; }
    void setPriv(unsigned int p) { m_priv = p; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }
    // The first refused address port, named by its key ("Host" or "Src").
    const std::string &refused() const { return m_refused; }

private:
    // Kept apart from m_valid: a refused port doesn't make this record invalid.
    std::string m_refused;
    CkuvParseProtocolData m_source;
    CkuvParseProtocolData m_host;
    unsigned int m_version = 0;
    unsigned int m_priv = 0;
    bool m_valid = false;
};

// A list of ids with a cycle time. If DataIDList is missing or malformed the record is still
// valid, but dataIDSet().isValid() is false.
class KUV_EXPORT CkuvParseActual {
public:
    CkuvParseActual() = default;
    explicit CkuvParseActual(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int ID() const { return m_id; }
    unsigned int cycleTime() const { return m_cycleTime; }
    const CkuvParseArray &dataIDSet() const { return m_ids; }
    void setID(unsigned int id) { m_id = id; }
    void setCycleTime(unsigned int t) { m_cycleTime = t; }
    void setDataIDSet(const CkuvParseArray &ids) { m_ids = ids; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    unsigned int m_id = 0;
    // Applies when CycleTime is missing or isn't an unsigned number.
    unsigned int m_cycleTime = 500;
    CkuvParseArray m_ids;
    bool m_valid = false;
};

// Like the record above but without ids. parse() fills the ID and the cycle time; version and priv
// come from their setters and start at 0.
class KUV_EXPORT CkuvParseLineStatus {
public:
    CkuvParseLineStatus() = default;
    explicit CkuvParseLineStatus(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int ID() const { return m_id; }
    unsigned int cycleTime() const { return m_cycleTime; }
    unsigned int version() const { return m_version; }
    unsigned int priv() const { return m_priv; }
    void setID(unsigned int id) { m_id = id; }
    void setCycleTime(unsigned int t) { m_cycleTime = t; }
    void setVersion(unsigned int v) { m_version = v; }
    void setPriv(unsigned int p) { m_priv = p; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    unsigned int m_id = 0;
    unsigned int m_cycleTime = 10000;
    unsigned int m_version = 0;
    unsigned int m_priv = 0;
    bool m_valid = false;
};

// One condition: a type number and its parameters as 4-byte patterns. The number of parameters
// isn't compared with the type here.
class KUV_EXPORT CkuvParseTriggerCondition {
public:
    CkuvParseTriggerCondition() = default;
    explicit CkuvParseTriggerCondition(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int type() const { return m_type; }
    const CkuvParseParamsArray &params() const { return m_params; }
    void setType(unsigned int t) { m_type = t; }
    void setParams(const CkuvParseParamsArray &p) { m_params = p; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    unsigned int m_type = 0;
    CkuvParseParamsArray m_params;
    bool m_valid = false;
};

// The conditions of one set, read from the Condition array of a JSON object. When parsing stops at
// a bad element the earlier conditions stay, so conditions() can be non-empty on an invalid set.
class KUV_EXPORT CkuvParseTriggerParamSet {
public:
    CkuvParseTriggerParamSet() = default;
    explicit CkuvParseTriggerParamSet(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    const std::vector<CkuvParseTriggerCondition> &conditions() const { return m_conditions; }
    void setConditions(const std::vector<CkuvParseTriggerCondition> &c) { m_conditions = c; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    std::vector<CkuvParseTriggerCondition> m_conditions;
    bool m_valid = false;
};

// An ordered list of parameter sets. It is valid when its JSON was an array, even if single sets
// in it aren't, so check isValid() on each set while walking triggerParams().
class KUV_EXPORT CkuvParseTriggerFeature {
public:
    CkuvParseTriggerFeature() = default;
    explicit CkuvParseTriggerFeature(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    const std::vector<CkuvParseTriggerParamSet> &triggerParams() const { return m_sets; }
    void setTriggerParams(const std::vector<CkuvParseTriggerParamSet> &s) { m_sets = s; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    std::vector<CkuvParseTriggerParamSet> m_sets;
    bool m_valid = false;
};

// A trigger request: six numbers, the ids and three features for start, send and stop. A feature
// whose key was absent keeps its invalid default, which tells it from an empty array, a valid
// feature with no sets.
class KUV_EXPORT CkuvParseTrigger {
public:
    CkuvParseTrigger() = default;
    explicit CkuvParseTrigger(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int ID() const { return m_id; }
    unsigned int groupID() const { return m_groupId; }
    unsigned int outTime() const { return m_outTime; }
    unsigned int delayTime() const { return m_delayTime; }
    unsigned int sendCount() const { return m_sendCount; }
    unsigned int dataIDFlag() const { return m_dataIdFlag; }
    const CkuvParseArray &dataIDSet() const { return m_ids; }
    const CkuvParseTriggerFeature &startTrigger() const { return m_start; }
    const CkuvParseTriggerFeature &sendTrigger() const { return m_send; }
    const CkuvParseTriggerFeature &stopTrigger() const { return m_stop; }
    void setID(unsigned int v) { m_id = v; }
    void setGroupID(unsigned int v) { m_groupId = v; }
    void setOutTime(unsigned int v) { m_outTime = v; }
    void setDelayTime(unsigned int v) { m_delayTime = v; }
    void setSendCount(unsigned int v) { m_sendCount = v; }
    void setDataIDFlag(unsigned int v) { m_dataIdFlag = v; }
    void setDataIDSet(const CkuvParseArray &ids) { m_ids = ids; }
    void setStartTrigger(const CkuvParseTriggerFeature &f) { m_start = f; }
    void setSendTrigger(const CkuvParseTriggerFeature &f) { m_send = f; }
    void setStopTrigger(const CkuvParseTriggerFeature &f) { m_stop = f; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    // Zero also stands for a key that was absent or not unsigned, so a reader can't tell those
    // cases from a given 0.
    unsigned int m_id = 0, m_groupId = 0, m_outTime = 0, m_delayTime = 0, m_sendCount = 0, m_dataIdFlag = 0;
    CkuvParseArray m_ids;
    CkuvParseTriggerFeature m_start, m_send, m_stop;
    bool m_valid = false;
};

// One block of a mold set, as lists of ids, types, states and values. Each list has its own valid
// flag, and parse() doesn't compare their lengths, so code that pairs them by index must check the
// sizes first.
class KUV_EXPORT CkuvParseMoldBlock {
public:
    CkuvParseMoldBlock() = default;
    explicit CkuvParseMoldBlock(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int type() const { return m_type; }
    const CkuvParseArray &dataIDSet() const { return m_ids; }
    const CkuvParseArray &dataTypeSet() const { return m_types; }
    const CkuvParseArray &dataStateSet() const { return m_states; }
    const CkuvParseParamsArray &dataValueSet() const { return m_values; }
    void setType(unsigned int t) { m_type = t; }
    void setDataIDSet(const CkuvParseArray &a) { m_ids = a; }
    void setDataTypeSet(const CkuvParseArray &a) { m_types = a; }
    void setDataStateSet(const CkuvParseArray &a) { m_states = a; }
    void setDataValueSet(const CkuvParseParamsArray &a) { m_values = a; }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

    // Working fields of a download in packs; not read from the file.
    unsigned int queryStartPos() const { return m_startPos; }
    unsigned int queryPackSize() const { return m_packSize; }
    void setStartPos(unsigned int p) { m_startPos = p; }
    void setPackSize(unsigned int s) { m_packSize = s; }

private:
    unsigned int m_type = 0;
    CkuvParseArray m_ids, m_types, m_states;
    CkuvParseParamsArray m_values;
    // parse() resets the whole record, so the start position and the pack size go back to 0 with
    // it.
    unsigned int m_startPos = 0;
    unsigned int m_packSize = 0;
    bool m_valid = false;
};

// Blocks keyed by their type. The map keeps them in ascending type order, not in file order: types
// 5, 2 are walked as 2, 5.
class KUV_EXPORT CkuvParseMoldSet {
public:
    CkuvParseMoldSet() = default;
    explicit CkuvParseMoldSet(const rapidjson::Value &value) { parse(value); }
    bool parse(const rapidjson::Value &value);

    unsigned int ID() const { return m_id; }
    const std::map<unsigned int, CkuvParseMoldBlock> &moldList() const { return m_blocks; }
    void setID(unsigned int id) { m_id = id; }
    // The first block of a type is kept.
    void insertBlock(const CkuvParseMoldBlock &b) { m_blocks.emplace(b.type(), b); }
    bool isValid() const { return m_valid; }
    void setValid(bool v = true) { m_valid = v; }

private:
    unsigned int m_id = 0;
    // Blocks whose Type was missing share key 0, so one of those remains.
    std::map<unsigned int, CkuvParseMoldBlock> m_blocks;
    bool m_valid = false;
};

} // namespace Zarvik
