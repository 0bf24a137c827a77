#pragma once
// The console test of the style-sheet parser: what the value extractor
// draws out of every rule of a sheet, and each rule's border drawn into
// "border.png". The parser and the sheet live as long as the test object.

#include "window/styles/kuvcssparser.h"

namespace Zarvik {

class KUV_EXPORT StyleSheetTest {
public:
    explicit StyleSheetTest(const char *file);

private:
    KuvCss::CkuvCssParser parser;
    KuvCss::StyleSheet sheet;
};

} // namespace Zarvik
