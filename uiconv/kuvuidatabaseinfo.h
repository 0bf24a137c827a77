/*
 * Collects during acceptUI() and answers afterwards: the getters have nothing to give until a form
 * has been walked, and a second walk replaces the first result.
 */
#pragma once
// The database bindings the form's widgets declare (connections, tables and
// fields), gathered before the writers run.

#include "kernel/kuvmap.h"
#include "kernel/text/kuvstringlist.h"
#include "uiconv/kuvtreewalker.h"

namespace Zarvik {

class CkuvUIDriver;

class KUV_EXPORT CkuvUIDataBaseInfo : public CkuvTreeWalker {
public:
    explicit CkuvUIDataBaseInfo(CkuvUIDriver *driver);
    ~CkuvUIDataBaseInfo() override;

    void acceptUI(CkuvDomUI *ui) override;
    void acceptWidget(CkuvDomWidget *node) override;

    CkuvStringList connections() const { return m_connectionNames; }
    // A table bound by two widgets is listed twice.
    CkuvStringList tables(const CkuvString &connection) const { return m_tablesByConnection.value(connection); }
    CkuvStringList fields(const CkuvString &connection) const { return m_fieldsByConnection.value(connection); }

private:
    CkuvStringList m_connectionNames;
    CkuvMap<CkuvString, CkuvStringList> m_tablesByConnection;
    // Keyed by connection alone, so fields of different tables share one list.
    CkuvMap<CkuvString, CkuvStringList> m_fieldsByConnection;
};

} // namespace Zarvik
