#pragma once
// Embedded images of a form: one enumerator per image.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvWriteIconDeclaration : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvWriteIconDeclaration(CkuvFormCompiler *compiler);
    ~CkuvWriteIconDeclaration() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptImages(CkuvDomImages *images) override;
    void acceptImage(CkuvDomImage *image) override;
};

} // namespace Zarvik
