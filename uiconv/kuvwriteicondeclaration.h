#pragma once
// Embedded images of a form: one enumerator per image.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvuicpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvWriteIconDeclaration : public CkuvTreeWalker, private CkuvUicPass {
public:
    explicit CkuvWriteIconDeclaration(CkuvUic *uic);
    ~CkuvWriteIconDeclaration() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptImages(CkuvDomImages *images) override;
    void acceptImage(CkuvDomImage *image) override;
};

} // namespace Zarvik
