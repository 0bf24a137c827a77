#pragma once
// Where the operator touches the panel's 800 x 600 screen. The in-process
// panel test checks that each spot lands on what it names; the program test
// taps the real program at the same spots.

#include <cstring>

namespace kuvpanel {

struct Spot {
    int x, y;
};

// The page buttons on the bottom bar (120 wide from x 40), in the order of
// MainWindow::Page, with the bar in its place.
inline Spot pageButton(int page) { return {100 + 120 * page, 580}; }

// The pad's round button; the pad opens where the button was.
const Spot PadButton = {42, 92};
const Spot PadOrigin = {10, 60};

// The middle of a pad key's touch area, relative to the pad: digits, '-',
// '.', 'B' (delete last), 'C' (clear), 'E' (Enter, "OK") and 'X' (close).
inline Spot padKey(char key)
{
    static const char keys[] = "987BC645321-0.EX";
    static const Spot spots[] = {{59, 238},  {137, 237}, {217, 237}, {297, 237}, {297, 297}, {59, 298},
                                 {217, 297}, {137, 297}, {59, 358},  {137, 357}, {217, 357}, {59, 418},
                                 {137, 417}, {217, 417}, {297, 385}, {320, 30}};
    const char *at = std::strchr(keys, key);
    return at && key ? spots[at - keys] : Spot{-1, -1};
}

// One settings field per page: where a tap lands on it and its name. The
// overview's is the clamp position, bound to the machine's data.
struct FieldSpot {
    Spot at;
    const char *name;
};
const FieldSpot PageField[6] = {
    {{170, 84}, "ckuvDoubleSpinBoxSensor"},
    {{174, 208}, "ckuvDoubleSpinBoxSensor_2"},
    {{164, 158}, "ckuvDoubleSpinBoxSensor"},
    {{154, 160}, "ckuvDoubleSpinBoxSensor_2"},
    {{164, 178}, "ckuvDoubleSpinBoxSensor"},
    {{164, 168}, "ckuvDoubleSpinBoxSensor"},
};
// The pad covers those fields where it opens: a drag on its free top-left
// corner moves it to the right half of the screen, clear of the bar.
const Spot PadGrip = {30, 90};
const Spot PadAside = {440, 60};

// The overview's clamp-position field: its data id and range.
const unsigned ClampPositionId = 0x4200018E;
const int ClampPositionMax = 380;

} // namespace kuvpanel
