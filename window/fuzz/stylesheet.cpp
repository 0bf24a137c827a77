// Style sheets from outside: the scanner and the parser over any bytes
// (unterminated strings and comments, escapes of any length, deep braces,
// long names, huge numbers), then every declaration through the value
// readers and the borders through the border drawing. No crash; the token
// list never outgrows the text.
//
// Input: the sheet text as UTF-8.

#include "painting/kuvpainter.h"
#include "window/styles/kuvcssparser.h"
#include "window/styles/kuvcssutil.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

using namespace Zarvik;
using namespace Zarvik::KuvCss;

namespace {

void require(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "stylesheet fuzz: %s\n", what);
        abort();
    }
}

void readValues(const std::vector<Declaration> &decls)
{
    ValueExtractor v(decls);
    int w[4] = {}, m[4] = {}, p[4] = {}, o[4] = {};
    BorderStyle s[4] = {};
    CkuvBrush b[4];
    CkuvSize r[4];
    // Hostile widths, styles, brushes and radii drawn into a small image.
    if (v.extractBorder(w, b, s, r)) {
        CkuvImage image(24, 24, KUV::FormatArgb32);
        CkuvPainter painter(&image);
        cssDrawBorder(&painter, CkuvRect(1, 1, 22, 22), s, w, b, r);
    }
    v.extractOutline(w, b, s, r, o);
    v.extractBox(m, p);
    int a = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    v.extractGeometry(&a, &c, &d, &e, &f, &g);
    CkuvBrush brush;
    CkuvString image;
    v.extractBackground(&brush, &image, &a, &c, &d, &e, &f);
    CkuvBrush fg, sfg, sbg, abg;
    v.extractPalette(&fg, &sfg, &sbg, &abg);
    v.extractStyleFeatures();
    for (const Declaration &decl : decls) {
        decl.colorValue();
        decl.alignmentValue();
        decl.rectValue();
        decl.sizeValue();
        CkuvString url;
        int cuts[4], h, vv;
        decl.borderImageValue(&url, cuts, &h, &vv);
        // Hostile cuts, widths and tile modes over a small image of our own.
        if (decl.propertyId == BorderImage) {
            static const CkuvImage source(6, 5, KUV::FormatArgb32);
            CkuvImage target(24, 24, KUV::FormatArgb32);
            CkuvPainter painter(&target);
            cssDrawBorderImage(&painter, CkuvRect(1, 1, 22, 22), source, cuts, cuts, h, vv);
            cssDrawBorderImage(&painter, CkuvRect(1, 1, 22, 22), source, cuts, w, h, vv);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = false;
    if (!quiet) {
        // Bad colours print a line each; the replay does not need them.
        quiet = freopen("/dev/null", "w", stdout) != nullptr;
    }
    if (size > 64 * 1024)
        return 0;
    const CkuvString text = CkuvString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    CkuvCssParser parser(text);
    require(int(parser.symbols.size()) <= text.size(), "more tokens than characters");
    for (const Symbol &sym : parser.symbols)
        require(sym.len > 0 && sym.start >= 0 && sym.start + sym.len <= sym.text.size(), "token outside the text");
    StyleSheet sheet;
    parser.parse(&sheet);
    require(parser.index <= int(parser.symbols.size()), "parser ran past the tokens");
    for (const StyleRule &rule : sheet.styleRules) {
        require(!rule.selectors.empty(), "rule without selector");
        for (const Selector &sel : rule.selectors) {
            sel.specificity();
            sel.pseudoClass();
            sel.pseudoElement();
        }
        readValues(rule.declarations);
    }
    for (const MediaRule &media : sheet.mediaRules)
        for (const StyleRule &rule : media.styleRules)
            readValues(rule.declarations);
    return 0;
}
