#pragma once
// Embedded images of a form: each image's bytes as a constant array.

#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

namespace Zarvik {

class KUV_EXPORT CkuvWriteIconData : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    explicit CkuvWriteIconData(CkuvFormCompiler *compiler);
    ~CkuvWriteIconData() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptImages(CkuvDomImages *images) override;
    void acceptImage(CkuvDomImage *image) override;
};

// True when an image can be embedded: its name is an identifier and its data
// is hexadecimal byte pairs in a format other than compressed XPM (which
// this compiler does not unpack). With warn, says why not on standard error.
KUV_EXPORT bool isEmbeddableImage(const CkuvDomImage *image, bool warn);
} // namespace Zarvik
