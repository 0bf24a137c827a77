/*
 * Writes the bytes of a form's images as constant C++ arrays and holds the test that decides which
 * images are embedded at all. The enumeration, array and switch passes share that test, so an
 * image left out of one is left out of all three.
 */
#include "uiconv/kuvwriteicondata.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"

namespace Zarvik {

static bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isEmbeddableImage(const CkuvDomImage *image, bool warn)
{
    const std::string name = kuvform::utf8(image->attributeName());
    const char *why = nullptr;
    if (!kuvform::isIdentifier(name)) {
        why = "its name is not an identifier";
    } else if (!image->elementData()) {
        why = "it has no data";
    } else if (image->elementData()->attributeFormat() == CkuvString::fromLatin1("XPM.GZ")) {
        why = "compressed XPM data is not supported";
    } else {
        const std::string hex = kuvform::utf8(image->elementData()->text());
        // Two digits make a byte, so "0a1" fails here. Empty data fails too, and acceptImage()
        // relies on that when it takes bytes - 1.
        if (hex.empty() || hex.size() % 2)
            why = "its data is not whole bytes";
        // Keeps the first reason found, and counts blanks and line breaks between digits as not
        // hexadecimal.
        for (char c : hex) {
            if (!why && !isHexDigit(c))
                why = "its data is not hexadecimal";
        }
    }
    if (why && warn)
        kuvform::warning("kuvuic: image '%s' left out: %s\n", name.c_str(), why);
    return !why;
}

CkuvWriteIconData::CkuvWriteIconData(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
}

CkuvWriteIconData::~CkuvWriteIconData() = default;

void CkuvWriteIconData::acceptUI(CkuvDomUI *node) { CkuvTreeWalker::acceptUI(node); }

void CkuvWriteIconData::acceptImages(CkuvDomImages *images) { CkuvTreeWalker::acceptImages(images); }

// Twelve bytes a line, the last one without a comma.
void CkuvWriteIconData::acceptImage(CkuvDomImage *image)
{
    if (!isEmbeddableImage(image, false))
        return;
    const std::string indent = kuvform::utf8(m_option->indent);
    const std::string name = kuvform::utf8(image->attributeName());
    const std::string hex = kuvform::utf8(image->elementData()->text());
    std::string out = indent + "static const unsigned char " + name + "_data[] = { \n" + indent;
    const size_t bytes = hex.size() / 2;
    // Stops one byte early: "0a1b2c" gives "0x0a, 0x1b, " here and "0x2c" after the loop. With 13
    // bytes the line breaks after k = 11 and the last byte stands alone on the second line.
    for (size_t k = 0; k + 1 < bytes; ++k) {
        out += "0x";
        out += hex.substr(2 * k, 2);
        out += ',';
        out += (k % 12 == 11) ? "\n" + indent : std::string(" ");
    }
    out += "0x" + hex.substr(2 * (bytes - 1), 2) + "\n";
    out += "};\n\n";
    *m_output << out.c_str();
}

} // namespace Zarvik
