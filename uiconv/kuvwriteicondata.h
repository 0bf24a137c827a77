#pragma once
// Embedded images of a form: each image's bytes as a constant array.

#include "uiconv/kuvtreewalker.h"

namespace Zarvik {

class CkuvUic;
class CkuvUIDriver;
class CkuvTextStream;
struct CkuvOption;

class KUV_EXPORT CkuvWriteIconData : public CkuvTreeWalker {
public:
    explicit CkuvWriteIconData(CkuvUic *uic);
    ~CkuvWriteIconData() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptImages(CkuvDomImages *images) override;
    void acceptImage(CkuvDomImage *image) override;

private:
    CkuvUic *m_uic;
    CkuvUIDriver *m_driver;
    CkuvTextStream *m_output;
    const CkuvOption *m_option;
};

} // namespace Zarvik

namespace Zarvik {
// True when an image can be embedded: its name is an identifier and its data
// is hexadecimal byte pairs in a format other than compressed XPM (which
// this compiler does not unpack). With warn, says why not on standard error.
KUV_EXPORT bool isEmbeddableImage(const CkuvDomImage *image, bool warn);
} // namespace Zarvik
