/*
 * Walks a form tree and files the "database" string lists of its widgets under their connection
 * names. acceptUI() empties the three members, lets the base walk reach acceptWidget(), then
 * reduces the connection names to one of each; tables and fields keep their repeats.
 */
#include "uiconv/kuvuidatabaseinfo.h"

#include "kernel/kuvhash.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvwriteinitialization.h"

namespace Zarvik {

CkuvUIDataBaseInfo::CkuvUIDataBaseInfo(CkuvUIDriver *) {}

CkuvUIDataBaseInfo::~CkuvUIDataBaseInfo() = default;

void CkuvUIDataBaseInfo::acceptUI(CkuvDomUI *ui)
{
    m_connectionNames.clear();
    m_tablesByConnection.clear();
    m_fieldsByConnection.clear();
    CkuvTreeWalker::acceptUI(ui);

    CkuvHash<CkuvString, bool> unique;
    for (const CkuvString &c : m_connectionNames)
        unique.insert(c, true);
    // The hash holds one key per name, so the rebuilt list follows hash order, not the order of
    // the widgets.
    m_connectionNames.clear();
    for (auto it = unique.cbegin(); it != unique.cend(); ++it)
        m_connectionNames.append(it.key());
}

static void appendTo(CkuvMap<CkuvString, CkuvStringList> *map, const CkuvString &key, const CkuvString &value)
{
    CkuvStringList list = map->value(key);
    list.append(value);
    map->insert(key, list);
}

void CkuvUIDataBaseInfo::acceptWidget(CkuvDomWidget *node)
{
    const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(node->elementProperty());
    CkuvDomProperty *frameworkCode = properties.value(CkuvString::fromLatin1("frameworkCode"));
    // Only a frameworkCode property that is present and false stops here; without the property the
    // widget counts.
    if (frameworkCode && !toBool(frameworkCode->elementBool()))
        return;
    CkuvDomProperty *db = properties.value(CkuvString::fromLatin1("database"));
    if (db && db->elementStringList()) {
        const CkuvStringList info = db->elementStringList()->elementString();
        // Positions are connection, table, field: {"db", "staff"} records a connection and a table
        // and stops before the field.
        const CkuvString connection = info.size() > 0 ? info.at(0) : CkuvString();
        if (connection.isEmpty())
            return;
        m_connectionNames.append(connection);
        const CkuvString table = info.size() > 1 ? info.at(1) : CkuvString();
        if (table.isEmpty())
            return;
        appendTo(&m_tablesByConnection, connection, table);
        const CkuvString field = info.size() > 2 ? info.at(2) : CkuvString();
        if (field.isEmpty())
            return;
        appendTo(&m_fieldsByConnection, connection, field);
    }
    CkuvTreeWalker::acceptWidget(node);
}

} // namespace Zarvik
