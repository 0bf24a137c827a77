/*
 * Runs the whole test in the constructor: the sheet is parsed once, then each rule goes through
 * its own ValueExtractor, which fills local variables that are printed or painted from. The order
 * inside a rule matters, since border and outline share the same arrays and printEdges prints
 * whatever they hold at that moment. The border is therefore printed and painted before the
 * outline is extracted.
 */
#include "kuvdemo/stylesheettest.h"

#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"
#include "window/styles/kuvcssutil.h"
#include "window/styles/kuvpalette.h"

#include <iostream>

namespace Zarvik {

using namespace KuvCss;

namespace {

// The values 1, 2 and 3 print as [1 , 2 , 3 ] after the title; with n of 0 only the brackets
// remain.
template <typename T>
void printList(const char *title, const T *values, int n)
{
    std::cout << title << " [";
    for (int i = 0; i < n; ++i)
        std::cout << (i ? " , " : "") << values[i];
    std::cout << " ]" << std::endl;
}

void printEdges(const int *widths, const BorderStyle *styles, const CkuvSize *radii, const CkuvBrush *brushes)
{
    printList("borders", widths, 4);
    const int styleNumbers[4] = {styles[0], styles[1], styles[2], styles[3]};
    printList("styles", styleNumbers, 4);
    int r[8];
    // Flattens each radius into a width and height pair: the first fills r[0] and r[1], the last
    // r[6] and r[7].
    for (int i = 0; i < 4; ++i) {
        r[2 * i] = radii[i].width();
        r[2 * i + 1] = radii[i].height();
    }
    printList("radii", r, 8);
    for (int i = 0; i < 4; ++i) {
        const CkuvRgba c = brushes[i].color();
        std::cout << "Color " << i + 1 << " : r: " << unsigned(c.red()) << " g: " << unsigned(c.green())
                  << " b: " << unsigned(c.blue()) << " a: " << unsigned(c.alpha()) << std::endl;
    }
}

} // namespace

StyleSheetTest::StyleSheetTest(const char *file) : parser(CkuvString(file), true)
{
    // A failed parse is only reported; the loop still runs over the rules that sheet holds by
    // then.
    if (!parser.parse(&sheet))
        std::cout << "parse error " << std::endl;
    std::cout << "count: " << sheet.styleRules.size() << std::endl;
    for (const StyleRule &original : sheet.styleRules) {
        const StyleRule rule = original;
        std::cout << "declarations: " << rule.declarations.size() << std::endl;
        ValueExtractor extractor(rule.declarations, CkuvPalette());
        std::cout << "features: " << extractor.extractStyleFeatures() << std::endl;
        // The -1 start values let a size the extractor leaves alone be told from a size of 0.
        int w = -1, h = -1, minw = -1, minh = -1, maxw = -1, maxh = -1;
        extractor.extractGeometry(&w, &h, &minw, &minh, &maxw, &maxh);
        std::cout << "w: " << w << " h: " << h << " minw: " << minw << " minh: " << minh << " maxw " << maxw
                  << " maxh " << maxh << std::endl;
        int margins[4] = {}, paddings[4] = {}, spacing = -1;
        extractor.extractBox(margins, paddings, &spacing);
        printList("paddings", paddings, 4);

        int widths[4] = {};
        BorderStyle styles[4] = {};
        CkuvSize radii[4] = {CkuvSize(-1, -1), CkuvSize(-1, -1), CkuvSize(-1, -1), CkuvSize(-1, -1)};
        CkuvBrush brushes[4];
        extractor.extractBorder(widths, brushes, styles, radii);
        std::cout << "border---------------------------" << std::endl;
        printEdges(widths, styles, radii, brushes);

        std::cout << "1------>" << std::endl;
        {
            CkuvImage image(800, 600, KUV::FormatArgb32);
            std::cout << "2------>" << std::endl;
            {
                // The painter lives in a scope of its own so that it is destroyed, and its drawing
                // finished, before toPng saves the image.
                CkuvPainter painter(&image);
                std::cout << "3------>" << std::endl;
                cssDrawBorder(&painter, CkuvRect(10, 10, 400, 400), styles, widths, brushes, radii);
                std::cout << "4------>" << std::endl;
            }
            // Each rule writes the same file, so the last rule's border is what remains for
            // propertyTest to load.
            image.toPng("border.png");
        }

        int offsets[4] = {};
        // Clears the border's widths and styles, which could otherwise be printed for a rule
        // without an outline. Radii and brushes are not cleared, so they keep the border's values
        // unless extractOutline replaces them.
        for (int i = 0; i < 4; ++i) {
            widths[i] = 0;
            styles[i] = BorderNone;
        }
        extractor.extractOutline(widths, brushes, styles, radii, offsets);
        std::cout << "outline---------------------------" << std::endl;
        printEdges(widths, styles, radii, brushes);
        printList("offsets", offsets, 4);

        std::cout << "background---------------------------" << std::endl;
        CkuvBrush brush;
        CkuvString address;
        // Whatever extractBackground does not change is printed with these start values.
        int repeat = 4, alignment = 0x21, origin = 1, attachment = 2, clip = 2;
        extractor.extractBackground(&brush, &address, &repeat, &alignment, &origin, &attachment, &clip);
        if (!address.isEmpty())
            std::cout << "uri: " << address.toAscii().constData() << std::endl;
        std::cout << "brushType: " << int(brush.brushType()) << std::endl;
        std::cout << "Repeat: " << unsigned(repeat) << std::endl;
        std::cout << "align: " << unsigned(alignment) << std::endl;
        std::cout << "origin: " << unsigned(origin) << std::endl;
        std::cout << "attachment: " << unsigned(attachment) << std::endl;
        std::cout << "clip: " << unsigned(clip) << std::endl;
    }
}

} // namespace Zarvik
