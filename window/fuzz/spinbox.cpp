// Operator input and machine values into spin boxes: typed text with any
// prefix and suffix, ranges near the int limits, any decimals, steps, and
// values that are not numbers. The value must stay inside the range.
//
// Input: byte 0 picks the box and range (bit 0 double, bits 1-3 a range,
// bit 4 wrapping), byte 1 the decimals and step; prefix and suffix run up to
// the next 0 bytes (UTF-8 as it comes); then pairs of operation and
// argument bytes.

#include "window/fuzz/kuvfuzzapplication.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <stdint.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace Zarvik;

namespace {

using kuvfuzz::require;

struct Range {
    int min, max;
};
const Range ranges[8] = {{0, 99},       {INT_MIN, INT_MAX}, {INT_MAX - 10, INT_MAX}, {INT_MIN, INT_MIN + 10},
                         {-1000, 1000}, {100, 200},         {-50, -10},              {5, 5}};

std::string field(const uint8_t *data, size_t size, size_t &i)
{
    std::string s;
    while (i < size && data[i] != 0 && s.size() < 12)
        s += char(data[i++]);
    ++i;
    return s;
}

void key(CkuvWidget *w, int code, kuint16 c)
{
    CkuvKeyEvent k(6, code, 0, c);
    CkuvApplicationPlus::sendEvent(w, &k);
}

template <class Box>
void run(Box &box, const uint8_t *data, size_t size, size_t i)
{
    auto inRange = [&] { return box.minimum() <= box.value() && box.value() <= box.maximum(); };
    require(inRange(), "value outside the range at the start");
    for (int steps = 0; i + 1 < size && steps < 48; i += 2, ++steps) {
        const uint8_t op = data[i], arg = data[i + 1];
        switch (op % 12) {
        case 0: key(&box, arg, kuint16(arg)); break;
        case 1: key(&box, 0x1000 + arg % 0x20, 0); break;
        case 2: box.stepBy(int(int8_t(arg)) * (op & 0x80 ? 1000000 : 1)); break;
        case 3: box.lineEdit()->setText(std::string(1, char(arg)) + "9"); break;
        case 4: box.interpretText(); break;
        case 5: box.selectAll(); break;
        case 6: box.setWrapping(arg & 1); break;
        case 7: box.lineEdit()->setCursorPosition(arg % 16); break;
        case 8: box.setSpecialValueText(arg & 1 ? "off" : ""); break;
        case 9: box.clear(); break;
        case 10: {
            CkuvFocusEvent f(CkuvEvent::FocusOut, arg % 8);
            CkuvApplicationPlus::sendEvent(&box, &f);
            break;
        }
        default: box.lineEdit()->insert(std::string(1, char(arg))); break;
        }
        require(inRange(), "value outside the range");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kuvfuzz::startApplication(0x4b590000);
    if (size < 2)
        return 0;
    const uint8_t pick = data[0], second = data[1];
    size_t i = 2;
    const std::string prefix = field(data, size, i);
    const std::string suffix = field(data, size, i);
    const Range r = ranges[(pick >> 1) & 7];
    if (pick & 1) {
        CkuvDoubleSpinBox box;
        box.setDecimals(second % 16);
        box.setRange(r.min, r.max);
        box.setPrefix(prefix);
        box.setSuffix(suffix);
        box.setWrapping(pick & 0x10);
        const double odd[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e-300, 0.5};
        box.setValue(odd[second % 6]);
        box.setSingleStep((second >> 4) * 0.25);
        run(box, data, size, i);
    } else {
        CkuvSpinBox box;
        box.setRange(r.min, r.max);
        box.setPrefix(prefix);
        box.setSuffix(suffix);
        box.setWrapping(pick & 0x10);
        box.setSingleStep(second & 0x80 ? INT_MAX : second);
        run(box, data, size, i);
    }
    return 0;
}
