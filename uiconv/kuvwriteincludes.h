#pragma once
// The block of include lines at the top of a generated header, and the
// table of which framework header declares which class.

#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class CkuvDomItem;

class KUV_EXPORT CkuvWriteIncludes : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvWriteIncludes(CkuvFormCompiler *compiler);
    ~CkuvWriteIncludes() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptCustomWidgets(CkuvDomCustomWidgets *node) override;
    void acceptCustomWidget(CkuvDomCustomWidget *node) override;
    void acceptLayout(CkuvDomLayout *node) override;
    void acceptWidget(CkuvDomWidget *node) override;
    void acceptSpacer(CkuvDomSpacer *node) override;
    void acceptIncludes(CkuvDomIncludes *node) override;
    void acceptInclude(CkuvDomInclude *node) override;
    void acceptProperty(CkuvDomProperty *node) override;

    // Framework class name to the header path that declares it.
    static CkuvMap<CkuvString, CkuvString> classHeaderPaths();

    void add(const CkuvString &className);

private:
    void record(const CkuvString &header, bool global);
    void addItems(const CkuvList<CkuvDomItem *> &items);

    CkuvMap<CkuvString, bool> m_includeFlags;
    CkuvMap<CkuvString, bool> m_customClasses;
    CkuvMap<CkuvString, CkuvString> m_classHeaders;
    CkuvMap<CkuvString, CkuvString> m_headerPaths;
};

} // namespace Zarvik
