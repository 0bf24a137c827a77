#pragma once
// What the form says of its own widget classes: which framework class each
// one directly extends.

#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "uiconv/kuvtreewalker.h"

namespace Zarvik {

class CkuvUIDriver;

class KUV_EXPORT CkuvCustomWidgetsInfo : public CkuvTreeWalker {
public:
    explicit CkuvCustomWidgetsInfo(CkuvUIDriver *driver);
    ~CkuvCustomWidgetsInfo() override;

    void acceptUI(CkuvDomUI *ui) override;
    void acceptCustomWidgets(CkuvDomCustomWidgets *node) override;
    void acceptCustomWidget(CkuvDomCustomWidget *node) override;

    // True when className is baseClassName or a custom widget declared as
    // extending it directly (one level only).
    bool extends(const CkuvString &className, const CkuvString &baseClassName) const;
    CkuvString realClassName(const CkuvString &className) const;

private:
    CkuvMap<CkuvString, CkuvDomCustomWidget *> m_customWidgetNodes;
};

} // namespace Zarvik
