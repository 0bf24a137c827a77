#pragma once
// The generated form class: one pointer member per widget, layout, spacer,
// action and action group, the set-up code, the embedded icons, and the
// short class of the same name in the namespace Ui.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvWriteDeclaration : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvWriteDeclaration(CkuvFormCompiler *compiler);
    ~CkuvWriteDeclaration() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptLayout(CkuvDomLayout *node) override;
    void acceptWidget(CkuvDomWidget *node) override;
    void acceptSpacer(CkuvDomSpacer *node) override;
    void acceptAction(CkuvDomAction *node) override;
    void acceptActionGroup(CkuvDomActionGroup *node) override;
};

} // namespace Zarvik
