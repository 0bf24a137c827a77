#pragma once
// The on-screen number pad: a 360 x 480 top-level window of picture keys
// with transparent touch areas on top. Keys edit the entry text; Enter
// emits "enterClicked" (the main window then names the field), writes the
// number into that field through its setValue and emits "entered" (the
// main window moves the focus on). A number outside the field's range is
// refused: nothing is written, "entered" is not emitted, the pad shows the
// range under the kept text. Close emits "closeClicked". The pad can be
// dragged around the screen.

#include "kernel/text/kuvchar.h"
#include "window/widgets/display/kuvframe.h"

#include <string>

namespace Zarvik {

class CkuvLabel;
class CustomMouseArea;

class Ui_NumPadBox;

class KUV_EXPORT NumPadBox : public CkuvFrame {
public:
    enum Operator { Clear = 0, DeleteLast = 1, DecimalPoint = 2, MinusSign = 3, Digit = 4 };
    // Longer entries are refused key by key: no field holds more digits.
    static constexpr size_t MaxLength = 16;
    // Where a refused entry's range shows (x, y, width, height) and in
    // which colour.
    static constexpr int RangeHintArea[4] = {20, 140, 320, 36};
    static constexpr kuint32 RangeHintColour = 0xc01010;

    explicit NumPadBox(CkuvWidget *parent = nullptr);
    ~NumPadBox() override;

    // Applies one key to the entry text (the pad's keys are ASCII; the text
    // is kept and shown as 8-bit ASCII).
    void setEdit(const CkuvChar &ch, Operator rule);
    void setCurrentInputWidget(CkuvWidget *widget) { m_input = widget; }
    CkuvWidget *currentInputWidget() const { return m_input; }
    std::string entryText() const { return m_text; }
    // The allowed range after a refused entry; empty otherwise.
    std::string rangeHint() const;

    double toDouble() const;
    int toInt() const;
    unsigned toUInt() const;

    // A key area (2 ... 17) pressed or released.
    void keyPressed(int area);
    void keyReleased(int area);
    // The key areas' handlers, one pair per area: the close key, the digits,
    // delete-last, clear, minus, point and Enter (see keyPressed).
    void customMouseArea_2_onPressed() { keyPressed(2); }
    void customMouseArea_2_onReleased() { keyReleased(2); }
    void customMouseArea_3_onPressed() { keyPressed(3); }
    void customMouseArea_3_onReleased() { keyReleased(3); }
    void customMouseArea_4_onPressed() { keyPressed(4); }
    void customMouseArea_4_onReleased() { keyReleased(4); }
    void customMouseArea_5_onPressed() { keyPressed(5); }
    void customMouseArea_5_onReleased() { keyReleased(5); }
    void customMouseArea_6_onPressed() { keyPressed(6); }
    void customMouseArea_6_onReleased() { keyReleased(6); }
    void customMouseArea_7_onPressed() { keyPressed(7); }
    void customMouseArea_7_onReleased() { keyReleased(7); }
    void customMouseArea_8_onPressed() { keyPressed(8); }
    void customMouseArea_8_onReleased() { keyReleased(8); }
    void customMouseArea_9_onPressed() { keyPressed(9); }
    void customMouseArea_9_onReleased() { keyReleased(9); }
    void customMouseArea_10_onPressed() { keyPressed(10); }
    void customMouseArea_10_onReleased() { keyReleased(10); }
    void customMouseArea_11_onPressed() { keyPressed(11); }
    void customMouseArea_11_onReleased() { keyReleased(11); }
    void customMouseArea_12_onPressed() { keyPressed(12); }
    void customMouseArea_12_onReleased() { keyReleased(12); }
    void customMouseArea_13_onPressed() { keyPressed(13); }
    void customMouseArea_13_onReleased() { keyReleased(13); }
    void customMouseArea_14_onPressed() { keyPressed(14); }
    void customMouseArea_14_onReleased() { keyReleased(14); }
    void customMouseArea_15_onPressed() { keyPressed(15); }
    void customMouseArea_15_onReleased() { keyReleased(15); }
    void customMouseArea_16_onPressed() { keyPressed(16); }
    void customMouseArea_16_onReleased() { keyReleased(16); }
    void customMouseArea_17_onPressed() { keyPressed(17); }
    void customMouseArea_17_onReleased() { keyReleased(17); }
    void customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos);

    Ui_NumPadBox *ui() const { return m_ui; }
    // customMouseArea_2 ... customMouseArea_17 by their number.
    CustomMouseArea *keyArea(int area) const { return area >= 2 && area <= 17 ? m_keyAreas[area] : nullptr; }

private:
    void enter();
    // Writes the typed number into the named field; false when refused.
    bool commit();
    void loadConnection();

    Ui_NumPadBox *m_ui;
    std::string m_text;
    bool m_replace;
    // A key was typed since the last Enter or Close: only then does Enter
    // write, so a second Enter never copies the old number into the next field.
    bool m_typed;
    CkuvWidget *m_input;
    CustomMouseArea *m_keyAreas[18] = {};
    CkuvLabel *m_rangeHint = nullptr;
};

} // namespace Zarvik
