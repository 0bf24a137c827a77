#pragma once
// Embedded images of a form: the function that returns an image by its enumerator.

#include "uiconv/kuvtreewalker.h"

namespace Zarvik {

class CkuvUic;
class CkuvUIDriver;
class CkuvTextStream;
struct CkuvOption;

class KUV_EXPORT CkuvWriteIconInitialization : public CkuvTreeWalker {
public:
    explicit CkuvWriteIconInitialization(CkuvUic *uic);
    ~CkuvWriteIconInitialization() override;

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
