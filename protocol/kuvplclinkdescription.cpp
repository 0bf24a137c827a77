/*
 * Turns JSON values into the description's records. A parser first resets its record and then
 * reads: object records pick their members by key, list records push their elements in order. A
 * number of the wrong kind inside an entry is passed over and leaves the field as it was, while
 * nested lists and addresses keep their own valid flag. A valid outer record therefore says little
 * about its nested ones, and a user must ask those too. Unknown keys are ignored.
 */
#include "protocol/kuvplclinkdescription.h"

#include <cstring>

namespace Zarvik {

namespace {

typedef rapidjson::Value JValue;

bool readUnsigned(const JValue &v, unsigned int *out)
{
    // On refusal *out keeps its value, so a CycleTime of -5 leaves an actual record at its default
    // of 500.
    if (!v.IsUint())
        return false;
    *out = v.GetUint();
    return true;
}

// Exact match, length included: a JSON key may hold a NUL.
bool is(const JValue &name, const char *key)
{
    const std::size_t n = std::strlen(key);
    return name.GetStringLength() == n && !std::memcmp(name.GetString(), key, n);
}

// An entry object: the record starts from its defaults, take() sees each
// member in order, and the record is valid once the walk has ended.
template <typename Record, typename Take>
bool readEntry(Record *record, const JValue &v, Take take)
{
    *record = Record();
    if (!v.IsObject())
        return false;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
        take(m->name, m->value);
    // Set even when no member was recognised, so {} gives a valid record of defaults.
    record->setValid();
    return true;
}

// The single nearest to a double, as its bit pattern; out-of-range doubles
// become the single's infinity.
int singleBits(double value)
{
    const float f = float(value);
    int bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

// Stops at the first element that is not unsigned, keeping those before it.
bool CkuvParseArray::parse(const JValue &v)
{
    *this = CkuvParseArray();
    if (!v.IsArray())
        return false;
    for (const JValue &e : v.GetArray()) {
        // From [3, 4, -1, 5] the record keeps 3 and 4 but is not valid.
        if (!e.IsUint())
            return false;
        m_array.push_back(e.GetUint());
    }
    m_valid = true;
    return true;
}

bool CkuvParseParamsArray::parse(const JValue &v)
{
    *this = CkuvParseParamsArray();
    if (!v.IsArray())
        return false;
    for (const JValue &e : v.GetArray()) {
        // IsInt() comes first and takes -2147483648 to 2147483647; IsUint() then gets the upper
        // half, so 4294967295 is stored as -1.
        if (e.IsInt()) {
            m_array.push_back(e.GetInt());
        } else if (e.IsUint()) {
            m_array.push_back(int(e.GetUint()));
        } else if (e.IsDouble()) {
            // A number written with a fraction comes here even if whole: 2.0 is stored as
            // 0x40000000, while 2 is stored as 2.
            m_array.push_back(singleBits(e.GetDouble()));
        } else {
            // Reached by non-numbers and by whole numbers too big for 32 bits, such as 5000000000;
            // earlier elements stay, but the record isn't valid.
            kuvDebug("Data Type Convert Error .....");
            return false;
        }
    }
    m_valid = true;
    return true;
}

bool CkuvParseProtocolData::parse(const JValue &v)
{
    *this = CkuvParseProtocolData();
    if (!v.IsObject())
        return false;
    // A missing Port is no error: the record stays valid with port 65535.
    bool portOk = true;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        if (is(m->name, "IP") && m->value.IsString()) {
            m_ip = m->value.GetString();
        } else if (is(m->name, "Port")) {
            const JValue &port = m->value;
            // IsUint() is tested first because GetUint() requires it. 70000 fails the range and
            // would otherwise narrow to 4464.
            portOk = port.IsUint() && port.GetUint() >= 1 && port.GetUint() <= 65535;
            if (portOk) {
                m_port = static_cast<unsigned short>(port.GetUint());
            } else if (m_refused.empty()) {
                // The first refusal is kept. Whole numbers are printed as integers further down,
                // so -1 doesn't show up as -1.000000; 80.5 prints as 80.500000.
                const std::string text = port.IsNumber() ? std::to_string(port.GetDouble()) : "not a number";
                m_refused = "port " + (port.IsInt64() ? std::to_string(port.GetInt64()) : text) +
                            " is outside 1-65535";
            }
        }
    }
    m_valid = portOk;
    return m_valid;
}

bool CkuvParseProtocol::parse(const JValue &v)
{
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        CkuvParseProtocolData *address = is(key, "Host") ? &m_host : is(key, "Src") ? &m_source : nullptr;
        if (is(key, "Version"))
            readUnsigned(x, &m_version);
        else if (is(key, "Private"))
            readUnsigned(x, &m_priv);
        if (!address)
            return;
        address->parse(x);
        // Every frame goes to the host: without its IP they would all be
        // dropped unseen. The source may leave it out.
        if (address == &m_host && m_host.ip().empty())
            m_host.setValid(false);
        // Copies up the first refusal with its key: "Host" port 70000 is outside 1-65535.
        if (m_refused.empty() && !address->refused().empty())
            m_refused = std::string("\"") + key.GetString() + "\" " + address->refused();
    });
}

bool CkuvParseActual::parse(const JValue &v)
{
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        if (is(key, "ID"))
            readUnsigned(x, &m_id);
        else if (is(key, "CycleTime"))
            readUnsigned(x, &m_cycleTime);
        else if (is(key, "DataIDList"))
            m_ids.parse(x);
    });
}

bool CkuvParseLineStatus::parse(const JValue &v)
{
    // m_version and m_priv aren't read here; they stay 0 until their setters are called.
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        if (is(key, "ID"))
            readUnsigned(x, &m_id);
        else if (is(key, "CycleTime"))
            readUnsigned(x, &m_cycleTime);
    });
}

bool CkuvParseTriggerCondition::parse(const JValue &v)
{
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        if (is(key, "Type"))
            readUnsigned(x, &m_type);
        else if (is(key, "Params"))
            m_params.parse(x);
    });
}

// Keeps the valid conditions before the first element that is not an object.
bool CkuvParseTriggerParamSet::parse(const JValue &v)
{
    *this = CkuvParseTriggerParamSet();
    if (!v.IsObject())
        return false;
    const auto m = v.FindMember("Condition");
    // An absent Condition and one that isn't an array both leave an invalid, empty set; an empty
    // array gives a valid one.
    if (m == v.MemberEnd() || !m->value.IsArray())
        return false;
    for (const JValue &e : m->value.GetArray()) {
        if (!e.IsObject())
            return false;
        const CkuvParseTriggerCondition c(e);
        if (c.isValid())
            m_conditions.push_back(c);
    }
    m_valid = true;
    return true;
}

// Every parameter set is kept, valid or not.
bool CkuvParseTriggerFeature::parse(const JValue &v)
{
    *this = CkuvParseTriggerFeature();
    if (!v.IsArray())
        return false;
    // Keeping invalid sets too preserves the positions: element i of the JSON array is element i
    // here.
    for (const JValue &e : v.GetArray())
        m_sets.emplace_back(e);
    m_valid = true;
    return true;
}

bool CkuvParseTrigger::parse(const JValue &v)
{
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        const struct {
            const char *key;
            unsigned int *field;
        } numbers[] = {{"ID", &m_id},
                       {"GroupID", &m_groupId},
                       {"OutTime", &m_outTime},
                       {"DelayTime", &m_delayTime},
                       {"SendCount", &m_sendCount},
                       {"DataIDFlag", &m_dataIdFlag}};
        // The table points at this record's own fields, so a match writes straight into it and
        // skips the list keys below.
        for (const auto &n : numbers)
            if (is(key, n.key)) {
                readUnsigned(x, n.field);
                return;
            }
        if (is(key, "DataIDList"))
            m_ids.parse(x);
        else if (is(key, "StartTrigger"))
            m_start.parse(x);
        else if (is(key, "SendTrigger"))
            m_send.parse(x);
        else if (is(key, "StopTrigger"))
            m_stop.parse(x);
    });
}

bool CkuvParseMoldBlock::parse(const JValue &v)
{
    // The four lists are parsed separately, and one that fails leaves the block valid and the
    // other lists as they are.
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        if (is(key, "Type"))
            readUnsigned(x, &m_type);
        else if (is(key, "DataIDList"))
            m_ids.parse(x);
        else if (is(key, "DataTypeList"))
            m_types.parse(x);
        else if (is(key, "DataStateList"))
            m_states.parse(x);
        else if (is(key, "DataValueList"))
            m_values.parse(x);
    });
}

// Of two blocks of one type the first is kept.
bool CkuvParseMoldSet::parse(const JValue &v)
{
    // Types 2, 1, 2 give two entries. A MoldList that isn't an array is ignored.
    return readEntry(this, v, [this](const JValue &key, const JValue &x) {
        if (is(key, "ID")) {
            readUnsigned(x, &m_id);
        } else if (is(key, "MoldList") && x.IsArray()) {
            // An element that is not an object still takes its type (0).
            for (const JValue &e : x.GetArray())
                insertBlock(CkuvParseMoldBlock(e));
        }
    });
}

} // namespace Zarvik
