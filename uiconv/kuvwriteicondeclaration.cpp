/*
 * Writes one "name_ID," line for each embeddable image of a form, inside an enumeration that the
 * caller opens and closes, and enters the image's name in the driver.
 */
#include "uiconv/kuvwriteicondeclaration.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvwriteicondata.h"

namespace Zarvik {

CkuvWriteIconDeclaration::CkuvWriteIconDeclaration(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
}

CkuvWriteIconDeclaration::~CkuvWriteIconDeclaration() = default;

void CkuvWriteIconDeclaration::acceptUI(CkuvDomUI *node) { CkuvTreeWalker::acceptUI(node); }

void CkuvWriteIconDeclaration::acceptImages(CkuvDomImages *images) { CkuvTreeWalker::acceptImages(images); }

void CkuvWriteIconDeclaration::acceptImage(CkuvDomImage *image)
{
    // Warns about a rejected image; the two other icon passes skip it silently.
    if (!isEmbeddableImage(image, true))
        return;
    m_driver->insertPixmap(image->attributeName());
    *m_output << m_option->indent << m_option->indent << image->attributeName() << "_ID,\n";
}

} // namespace Zarvik
