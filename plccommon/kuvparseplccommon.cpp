#include "plccommon/kuvparseplccommon.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/text/kuvjsonreader.h"

#include <cerrno>
#include <cstring>

namespace Zarvik {

typedef rapidjson::Value JValue;

static bool readUnsigned(const JValue &v, unsigned int *out)
{
    if (!v.IsUint())
        return false;
    *out = v.GetUint();
    return true;
}

// Walks an id array; stops at the first element that is not unsigned.
static CkuvParseArray parseIdArray(const JValue &v)
{
    CkuvParseArray result;
    if (!v.IsArray())
        return result;
    std::vector<unsigned int> ids;
    for (const JValue &e : v.GetArray()) {
        if (!e.IsUint()) {
            result.setArray(ids);
            return result;
        }
        ids.push_back(e.GetUint());
    }
    result.setArray(ids);
    result.setValid();
    return result;
}

static CkuvParseParamsArray parseParams(const JValue &v)
{
    CkuvParseParamsArray result;
    if (!v.IsArray())
        return result;
    std::vector<int> params;
    for (const JValue &e : v.GetArray()) {
        if (e.IsInt()) {
            params.push_back(e.GetInt());
        } else if (e.IsUint()) {
            params.push_back(int(e.GetUint()));
        } else if (e.IsDouble()) {
            // Out-of-range doubles become the single's infinity.
            float f = float(e.GetDouble());
            int bits;
            std::memcpy(&bits, &f, 4);
            params.push_back(bits);
        } else {
            kuvDebug("Data Type Convert Error .....");
            result.setArray(params);
            return result;
        }
    }
    result.setArray(params);
    result.setValid();
    return result;
}

// A port outside 1-65535 would be cut to its low 16 bits and name another
// service: the address is refused and *problem says why.
static CkuvParseProtocolData parseAddress(const JValue &v, const char *key, std::string *problem)
{
    CkuvParseProtocolData a;
    if (!v.IsObject())
        return a;
    bool portOk = true;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        if (!std::strcmp(m->name.GetString(), "IP") && m->value.IsString()) {
            a.setIp(m->value.GetString());
        } else if (!std::strcmp(m->name.GetString(), "Port")) {
            const JValue &port = m->value;
            portOk = port.IsUint() && port.GetUint() >= 1 && port.GetUint() <= 65535;
            if (portOk) {
                a.setPort(static_cast<unsigned short>(port.GetUint()));
            } else if (problem->empty()) {
                const std::string text = port.IsNumber() ? std::to_string(port.GetDouble()) : "not a number";
                *problem = std::string("\"") + key + "\" port " +
                           (port.IsInt64() ? std::to_string(port.GetInt64()) : text) + " is outside 1-65535";
            }
        }
    }
    a.setValid(!a.ip().empty() && portOk);
    return a;
}

static CkuvParseTriggerCondition parseCondition(const JValue &v)
{
    CkuvParseTriggerCondition c;
    if (!v.IsObject())
        return c;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (!std::strcmp(m->name.GetString(), "Type") && readUnsigned(m->value, &u))
            c.setType(u);
        else if (!std::strcmp(m->name.GetString(), "Params"))
            c.setParams(parseParams(m->value));
    }
    c.setValid();
    return c;
}

static CkuvParseTriggerParamSet parseParamSet(const JValue &v)
{
    CkuvParseTriggerParamSet set;
    if (!v.IsObject())
        return set;
    auto m = v.FindMember("Condition");
    if (m == v.MemberEnd() || !m->value.IsArray())
        return set;
    std::vector<CkuvParseTriggerCondition> conditions;
    for (const JValue &e : m->value.GetArray()) {
        if (!e.IsObject()) {
            set.setConditions(conditions);
            return set;
        }
        CkuvParseTriggerCondition c = parseCondition(e);
        if (c.isValid())
            conditions.push_back(c);
    }
    set.setConditions(conditions);
    set.setValid();
    return set;
}

static CkuvParseTriggerFeature parseFeature(const JValue &v)
{
    CkuvParseTriggerFeature f;
    if (!v.IsArray())
        return f;
    std::vector<CkuvParseTriggerParamSet> sets;
    for (const JValue &e : v.GetArray())
        sets.push_back(parseParamSet(e));
    f.setTriggerParams(sets);
    f.setValid();
    return f;
}

static bool is(const JValue::ConstMemberIterator &m, const char *key) { return !std::strcmp(m->name.GetString(), key); }

static CkuvParseActual parseActual(const JValue &v)
{
    CkuvParseActual a;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (is(m, "ID") && readUnsigned(m->value, &u))
            a.setID(u);
        else if (is(m, "CycleTime") && readUnsigned(m->value, &u))
            a.setCycleTime(u);
        else if (is(m, "DataIDList"))
            a.setDataIDSet(parseIdArray(m->value));
    }
    a.setValid();
    return a;
}

static CkuvParseLineStatus parseLineStatus(const JValue &v)
{
    CkuvParseLineStatus l;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (is(m, "ID") && readUnsigned(m->value, &u))
            l.setID(u);
        else if (is(m, "CycleTime") && readUnsigned(m->value, &u))
            l.setCycleTime(u);
    }
    l.setValid();
    return l;
}

static CkuvParseTrigger parseTrigger(const JValue &v)
{
    CkuvParseTrigger t;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        const JValue &x = m->value;
        if (is(m, "ID") && readUnsigned(x, &u)) t.setID(u);
        else if (is(m, "GroupID") && readUnsigned(x, &u)) t.setGroupID(u);
        else if (is(m, "OutTime") && readUnsigned(x, &u)) t.setOutTime(u);
        else if (is(m, "DelayTime") && readUnsigned(x, &u)) t.setDelayTime(u);
        else if (is(m, "SendCount") && readUnsigned(x, &u)) t.setSendCount(u);
        else if (is(m, "DataIDFlag") && readUnsigned(x, &u)) t.setDataIDFlag(u);
        else if (is(m, "DataIDList")) t.setDataIDSet(parseIdArray(x));
        else if (is(m, "StartTrigger")) t.setStartTrigger(parseFeature(x));
        else if (is(m, "SendTrigger")) t.setSendTrigger(parseFeature(x));
        else if (is(m, "StopTrigger")) t.setStopTrigger(parseFeature(x));
    }
    t.setValid();
    return t;
}

static CkuvParseMoldBlock parseMoldBlock(const JValue &v)
{
    CkuvParseMoldBlock b;
    if (!v.IsObject())
        return b;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (is(m, "Type") && readUnsigned(m->value, &u)) b.setType(u);
        else if (is(m, "DataIDList")) b.setDataIDSet(parseIdArray(m->value));
        else if (is(m, "DataTypeList")) b.setDataTypeSet(parseIdArray(m->value));
        else if (is(m, "DataStateList")) b.setDataStateSet(parseIdArray(m->value));
        else if (is(m, "DataValueList")) b.setDataValueSet(parseParams(m->value));
    }
    b.setValid();
    return b;
}

static CkuvParseMoldSet parseMoldSet(const JValue &v)
{
    CkuvParseMoldSet s;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (is(m, "ID") && readUnsigned(m->value, &u))
            s.setID(u);
        else if (is(m, "MoldList") && m->value.IsArray())
            for (const JValue &e : m->value.GetArray()) {
                CkuvParseMoldBlock b = parseMoldBlock(e);
                if (b.isValid())
                    s.insertBlock(b);
            }
    }
    s.setValid();
    return s;
}

static CkuvParseProtocol parseProtocolEntry(const JValue &v, std::string *problem)
{
    CkuvParseProtocol p;
    if (!v.IsObject())
        return p;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        unsigned int u;
        if (is(m, "Version") && readUnsigned(m->value, &u)) p.setVersion(u);
        else if (is(m, "Private") && readUnsigned(m->value, &u)) p.setPriv(u);
        else if (is(m, "Host")) p.setHost(parseAddress(m->value, "Host", problem));
        else if (is(m, "Src")) p.setSource(parseAddress(m->value, "Src", problem));
    }
    p.setValid();
    return p;
}

bool CkuvParsePlcCommon::parse(const std::string &fileName)
{
    *this = CkuvParsePlcCommon();
    // The description is outside input: a regular file within the size.
    CkuvByteArray bytes;
    std::string why;
    if (!CkuvFileGate::readFile(fileName, MaxFileBytes, &bytes, nullptr, &why)) {
        m_error = (CkuvFileGate::missing(why) ? "cannot open: " : "cannot read: ") + why;
        return false;
    }
    return parseText(std::string(bytes.constData(), size_t(bytes.size())));
}

// Failures are kept in m_error, not printed: the link says them once, with
// the file's name.
bool CkuvParsePlcCommon::parseText(const std::string &json)
{
    *this = CkuvParsePlcCommon();
    auto fail = [this](const std::string &why) {
        m_error = why;
        return false;
    };
    if (json.empty())
        return fail("the file is empty");
    rapidjson::Document doc;
    tagJsonReadError error;
    if (!kuvReadJson(doc, json, &error))
        return fail(error.text());
    if (!doc.IsArray())
        return fail("the root is not an array");
    rapidjson::SizeType index = 0;
    for (const JValue &e : doc.GetArray()) {
        const std::string element = "element " + std::to_string(index++);
        if (!e.IsObject())
            return fail(element + " is not an object");
        auto type = e.FindMember("Type");
        if (type != e.MemberEnd()) {
            const JValue &entry = type->value;
            if (!entry.IsObject())
                return fail(element + ": \"Type\" is not an object");
            auto id = entry.FindMember("ID");
            if (id == entry.MemberEnd())
                return fail(element + ": \"Type\" has no \"ID\"");
            if (!id->value.IsUint())
                continue;
            switch (id->value.GetUint()) {
            case 1: m_actual = parseActual(entry); break;
            case 7: m_lineStatus = parseLineStatus(entry); break;
            case 9: m_moldSet = parseMoldSet(entry); break;
            case 17: {
                CkuvParseTrigger t = parseTrigger(entry);
                if (t.isValid())
                    m_triggers.push_back(t);
                break;
            }
            default: break;
            }
            continue;
        }
        auto protocol = e.FindMember("Protocol");
        // An element with neither member carries nothing for the link: ignored.
        if (protocol != e.MemberEnd())
            m_protocol = parseProtocolEntry(protocol->value, &m_error);
    }
    if (m_protocol.isValid()) {
        kuvDebug("parse version: %u", m_protocol.version());
        m_lineStatus.setVersion(m_protocol.version());
        m_lineStatus.setPriv(m_protocol.priv());
    }
    m_valid = true;
    return true;
}

} // namespace Zarvik
