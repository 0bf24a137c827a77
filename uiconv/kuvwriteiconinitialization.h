#pragma once
// Embedded images of a form: the function that returns an image by its enumerator.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvWriteIconInitialization : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvWriteIconInitialization(CkuvFormCompiler *compiler);
    ~CkuvWriteIconInitialization() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptImages(CkuvDomImages *images) override;
    void acceptImage(CkuvDomImage *image) override;
};

} // namespace Zarvik
