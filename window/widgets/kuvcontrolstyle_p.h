#pragma once
// Text measurement shared by the controls' size hints.

#include "kernel/tools/kuvsize.h"

#include <string>

namespace Zarvik {

class CkuvWidget;

namespace kuvcontrol {

// Width and height of the style's item-text rectangle for the text in the
// widget's font, laid out from a zero rectangle and centred.
CkuvSize textSize(const CkuvWidget *w, const std::string &text);

} // namespace kuvcontrol
} // namespace Zarvik
