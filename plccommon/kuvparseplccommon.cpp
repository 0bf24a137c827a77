/*
 * Turns a JSON array into the link's protocol, frame-type and trigger records. The file form does
 * a size-limited read and passes the text on; the text form resets the object, then hands each
 * element's content to the matching record in array order. Structural errors stop the walk and
 * leave the object invalid.
 */
#include "plccommon/kuvparseplccommon.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/text/kuvjsonreader.h"

#include <cerrno>
#include <cstring>

namespace Zarvik {

typedef rapidjson::Value JValue;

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
    // The reset above left m_valid false, so returning here is enough to mark failure. Records
    // filled from earlier elements stay, so check isValid() before using them.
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
            // A missing ID fails the whole text, but one such as "7" or -1 only skips its element.
            if (!id->value.IsUint())
                continue;
            switch (id->value.GetUint()) {
            case 1: m_actual.parse(entry); break;
            case 7: m_lineStatus.parse(entry); break;
            case 9: m_moldSet.parse(entry); break;
            case 17: {
                // Valid triggers keep their array order, which the link follows when sending them
                // one by one.
                const CkuvParseTrigger t(entry);
                if (t.isValid())
                    m_triggers.push_back(t);
                break;
            }
            default: break;
            }
            // "Type" wins: a "Protocol" in the same element is not read.
            continue;
        }
        auto protocol = e.FindMember("Protocol");
        // An element with neither member carries nothing for the link: ignored.
        if (protocol != e.MemberEnd()) {
            m_protocol.parse(protocol->value);
            // The first refusal is kept and parsing still succeeds, so errorString() can be
            // non-empty on a valid description.
            if (m_error.empty())
                m_error = m_protocol.refused();
        }
    }
    // Done after the loop because "Protocol" may follow the line-status entry in the array.
    if (m_protocol.isValid()) {
        kuvDebug("parse version: %u", m_protocol.version());
        m_lineStatus.setVersion(m_protocol.version());
        m_lineStatus.setPriv(m_protocol.priv());
    }
    m_valid = true;
    return true;
}

} // namespace Zarvik
