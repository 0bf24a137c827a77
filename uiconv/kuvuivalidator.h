#pragma once
// The pass that names every widget, layout, spacer, action and action group
// in walk order before any code is written, so numbering of equal names does
// not depend on which writer asks first.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvUIValidator : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvUIValidator(CkuvFormCompiler *compiler);
    ~CkuvUIValidator() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptWidget(CkuvDomWidget *node) override;
    void acceptLayoutItem(CkuvDomLayoutItem *node) override;
    void acceptLayout(CkuvDomLayout *node) override;
    void acceptActionGroup(CkuvDomActionGroup *node) override;
    void acceptAction(CkuvDomAction *node) override;
};

} // namespace Zarvik
