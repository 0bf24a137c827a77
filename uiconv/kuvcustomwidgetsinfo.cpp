/*
 * Gathers the form's custom widget declarations into a map by class name and answers questions
 * about classes from it. acceptUI must run before extends can know a declared class, and each run
 * starts from an empty map. The map only points at nodes of the form, so the form must outlive the
 * lookups.
 */
#include "uiconv/kuvcustomwidgetsinfo.h"

#include "uiconv/kuvui.h"

namespace Zarvik {

CkuvCustomWidgetsInfo::CkuvCustomWidgetsInfo(CkuvUIDriver *) {}

CkuvCustomWidgetsInfo::~CkuvCustomWidgetsInfo() = default;

void CkuvCustomWidgetsInfo::acceptUI(CkuvDomUI *ui)
{
    m_customWidgetNodes.clear();
    if (ui->elementCustomWidgets())
        acceptCustomWidgets(ui->elementCustomWidgets());
}

void CkuvCustomWidgetsInfo::acceptCustomWidgets(CkuvDomCustomWidgets *node) { CkuvTreeWalker::acceptCustomWidgets(node); }

void CkuvCustomWidgetsInfo::acceptCustomWidget(CkuvDomCustomWidget *node)
{
    // A declaration without a class name could not be looked up, so it is left out.
    if (node->elementClass().isEmpty())
        return;
    m_customWidgetNodes.insert(node->elementClass(), node);
}

bool CkuvCustomWidgetsInfo::extends(const CkuvString &className, const CkuvString &baseClassName) const
{
    if (className == baseClassName)
        return true;
    // A class the form does not declare has no node, hence the null test below.
    CkuvDomCustomWidget *c = m_customWidgetNodes.value(className);
    return c && c->elementExtends() == baseClassName;
}

CkuvString CkuvCustomWidgetsInfo::realClassName(const CkuvString &className) const
{
    if (className == CkuvString::fromLatin1("Line"))
        return CkuvString::fromLatin1("CkuvFrame");
    return className;
}

} // namespace Zarvik
