/*
 * Writes the static function icon(), which turns an IconID into a pixmap: first the image arrays,
 * then a switch with a case for each embeddable image and a default that returns a
 * default-constructed pixmap.
 */
#include "uiconv/kuvwriteiconinitialization.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvwriteicondata.h"
#include "uiconv/kuvwriteinitialization.h"

namespace Zarvik {

CkuvWriteIconInitialization::CkuvWriteIconInitialization(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
}

CkuvWriteIconInitialization::~CkuvWriteIconInitialization() = default;

void CkuvWriteIconInitialization::acceptUI(CkuvDomUI *node)
{
    if (!node->elementImages())
        return;
    const CkuvString &i = m_option->indent;
    *m_output << i << "static CkuvPixmap icon(IconID id)\n" << i << "{\n";
    {
        // The arrays become static locals ahead of the switch, so its cases can name them and take
        // their size with sizeof.
        CkuvWriteIconData data(m_compiler);
        data.acceptUI(node);
    }
    *m_output << i << "switch (id) {\n";
    CkuvTreeWalker::acceptUI(node);
    *m_output << i << i << "default: return CkuvPixmap();\n";
    *m_output << i << "} // switch\n" << i << "} // icon\n\n";
}

void CkuvWriteIconInitialization::acceptImages(CkuvDomImages *images) { CkuvTreeWalker::acceptImages(images); }

void CkuvWriteIconInitialization::acceptImage(CkuvDomImage *image)
{
    // A case for a rejected image would name an enumerator and an array that were never written.
    if (!isEmbeddableImage(image, false))
        return;
    const CkuvString &i = m_option->indent;
    const CkuvString name = image->attributeName();
    *m_output << i << i << "case " << name << "_ID: "
              << " { CkuvImage img; img.loadFromData(" << name << "_data, sizeof(" << name << "_data), "
              << fixString(image->elementData()->attributeFormat()) << "); return CkuvPixmap::fromImage(img); }\n";
}

} // namespace Zarvik
