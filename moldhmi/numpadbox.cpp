/*
 * Turns touches on the pad's key areas into an entry text and writes that text into a spin box. A
 * press shows the key's down picture and edits the text; a release restores the picture and, for
 * the close and enter keys, triggers their action. On Enter the pad first signals enterClicked, so
 * that the main window can name the focused field, then checks and writes the number, and signals
 * entered unless the number was out of range. Two flags carry state between keys: m_replace makes
 * the next key start a new text, and m_typed tells whether there is anything to write.
 */
#include "moldhmi/numpadbox.h"

#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_numpadbox.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Zarvik {

namespace {

// One key: a rule of 0 or more is passed to setEdit() as its Operator, while the negative ones
// bypass editing.
struct PadKey {
    CkuvLabel *Ui_NumPadBox::*label;
    // 0 for keys that add no character to the text.
    char ch;
    int rule; // -1: close, -2: enter
    const char *picture;
};

// Indexed by the area number 2 ... 17.
const PadKey padKeys[18] = {
    {},
    {},
    {&Ui_NumPadBox::close, 0, -1, "close"},
    {&Ui_NumPadBox::num9, '9', 4, "9"},
    {&Ui_NumPadBox::num8, '8', 4, "8"},
    {&Ui_NumPadBox::num7, '7', 4, "7"},
    {&Ui_NumPadBox::backspace, 0, 1, "Backspace"},
    {&Ui_NumPadBox::clear, 0, 0, "clear"},
    {&Ui_NumPadBox::num6, '6', 4, "6"},
    {&Ui_NumPadBox::num4, '4', 4, "4"},
    {&Ui_NumPadBox::num5, '5', 4, "5"},
    {&Ui_NumPadBox::num3, '3', 4, "3"},
    {&Ui_NumPadBox::num2, '2', 4, "2"},
    {&Ui_NumPadBox::num1, '1', 4, "1"},
    {&Ui_NumPadBox::minus, '-', 3, "minus"},
    {&Ui_NumPadBox::num0, '0', 4, "0"},
    {&Ui_NumPadBox::dot, '.', 2, "dot"},
    {&Ui_NumPadBox::enter, 0, -2, "Enter"},
};

// Key "9" gives ./res/pad/9_down.png while held and ./res/pad/9.png otherwise.
std::string padPicture(const char *key, bool down)
{
    return std::string("./res/pad/") + key + (down ? "_down.png" : ".png");
}

// The whole text as a number; false for an empty text, a lone sign or point,
// or anything trailing.
bool parseDouble(const std::string &text, double *out)
{
    // Without this test an empty text would pass as 0: strtod stops at its start, which is also
    // its end.
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // A lone "-" leaves end at the start of the text, so it fails the first test; the other two
    // refuse values a double cannot hold.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// As parseDouble(), for whole numbers: "1.5" stops at the point and is refused, not cut to 1.
bool parseInt(const std::string &text, long *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Where long is wider than int, strtol accepts values an int cannot hold, so the int limits
    // are tested as well; callers rely on this when they cast.
    if (end != text.c_str() + text.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *out = v;
    return true;
}

} // namespace

// The key areas' connections are made here, each to its area's named
// handler with the handler's signature text as its id; the handlers share
// one table of keys.
void NumPadBox::loadConnection()
{
    NumPadBox *pad = this;
    CkuvConnection::connection(
        m_ui->customMouseArea, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", pad,
        std::function<void(const CkuvPoint &, const CkuvPoint &)>(
            [pad](const CkuvPoint &pos, const CkuvPoint &lastPos) { pad->customMouseArea_onSwipeChanged(pos, lastPos); }),
        kuvConnectionId(pad, "NumPadBox::customMouseArea_onSwipeChanged(const CkuvPoint & pos, const CkuvPoint & lastPos)"));
    typedef void (NumPadBox::*Handler)();
    struct Area {
        CustomMouseArea *Ui_NumPadBox::*area;
        Handler pressed, released;
    };
#define KUV_PAD_AREA(n)                                                                                                \
    {&Ui_NumPadBox::customMouseArea_##n, &NumPadBox::customMouseArea_##n##_onPressed,                                 \
     &NumPadBox::customMouseArea_##n##_onReleased}
    // The two empty entries keep each index equal to its area number, as in padKeys.
    static const Area areas[18] = {{},
                                   {},
                                   KUV_PAD_AREA(2),
                                   KUV_PAD_AREA(3),
                                   KUV_PAD_AREA(4),
                                   KUV_PAD_AREA(5),
                                   KUV_PAD_AREA(6),
                                   KUV_PAD_AREA(7),
                                   KUV_PAD_AREA(8),
                                   KUV_PAD_AREA(9),
                                   KUV_PAD_AREA(10),
                                   KUV_PAD_AREA(11),
                                   KUV_PAD_AREA(12),
                                   KUV_PAD_AREA(13),
                                   KUV_PAD_AREA(14),
                                   KUV_PAD_AREA(15),
                                   KUV_PAD_AREA(16),
                                   KUV_PAD_AREA(17)};
#undef KUV_PAD_AREA
    for (int i = 2; i <= 17; ++i) {
        m_keyAreas[i] = m_ui->*areas[i].area;
        // Copied so that the lambdas capture the handler itself and not the loop's index.
        const Handler pressed = areas[i].pressed, released = areas[i].released;
        const std::string handler = "NumPadBox::customMouseArea_" + std::to_string(i);
        CkuvConnection::connection(m_keyAreas[i], "pressed()", pad,
                                   std::function<void()>([pad, pressed] { (pad->*pressed)(); }),
                                   kuvConnectionId(pad, (handler + "_onPressed()").c_str()));
        CkuvConnection::connection(m_keyAreas[i], "released()", pad,
                                   std::function<void()>([pad, released] { (pad->*released)(); }),
                                   kuvConnectionId(pad, (handler + "_onReleased()").c_str()));
    }
}

NumPadBox::NumPadBox(CkuvWidget *parent)
    : CkuvFrame(parent), m_ui(new Ui_NumPadBox), m_replace(true), m_typed(false), m_input(nullptr)
{
    storeherits("NumPadBox");
    m_ui->setupUi(this);
    loadConnection();
    m_ui->customMouseArea->setAttribute(KUV::WA_TransparentForMouseEvents);
    // Between the entry line and the keys; shown while an entry is refused.
    m_rangeHint = new CkuvLabel(this);
    m_rangeHint->setName("rangeHint");
    m_rangeHint->setGeometry(RangeHintArea[0], RangeHintArea[1], RangeHintArea[2], RangeHintArea[3]);
    m_rangeHint->setAlignment(KUV::AlignRight | KUV::AlignVCenter);
    CkuvPalette hint = m_rangeHint->palette();
    for (int role : {CkuvPalette::WindowText, CkuvPalette::Text})
        hint.setBrush(role, CkuvBrush(CkuvRgba::fromRgba(0xff000000u | RangeHintColour)));
    m_rangeHint->setPalette(hint);
    m_rangeHint->hide();
}

// The range hint is a child of the pad and goes with it in the base destructor.
NumPadBox::~NumPadBox()
{
    delete m_ui;
}

void NumPadBox::setEdit(const CkuvChar &key, Operator rule)
{
    const char ch = key.toLatin1(); // 0 for what 8 bits cannot hold: nothing to add
    m_rangeHint->hide();
    // The first key after Enter or Close starts afresh: "12", Enter, "3" gives "3", not "123".
    if (m_replace) {
        m_replace = false;
        m_text.clear();
    }
    // Set for Clear and DeleteLast too; if they leave the text empty, commit() finds no number and
    // writes nothing.
    m_typed = true;
    switch (rule) {
    case Clear:
        m_text.clear();
        break;
    case DeleteLast:
        if (!m_text.empty())
            m_text.pop_back();
        break;
    // A second point is ignored, so "1.5" stays "1.5".
    case DecimalPoint:
        if (ch && m_text.find('.') == std::string::npos && m_text.size() < MaxLength)
            m_text += ch;
        break;
    // The sign is taken only as the first character, which is why no length test is needed here.
    case MinusSign:
        if (ch && m_text.empty())
            m_text += ch;
        break;
    default:
        if (ch && m_text.size() < MaxLength)
            m_text += ch;
        break;
    }
    m_ui->edit->setText(m_text);
}

// Empty unless a refusal is being shown; hiding the label does not clear its text, so the text
// alone would not tell.
std::string NumPadBox::rangeHint() const { return m_rangeHint->isHidden() ? std::string() : m_rangeHint->text(); }

// 0 also stands for a text that is no number, so callers cannot tell "-" from "0"; commit() parses
// the text itself for that reason.
double NumPadBox::toDouble() const
{
    double v = 0;
    return parseDouble(m_text, &v) ? v : 0.0;
}

int NumPadBox::toInt() const
{
    long v = 0;
    return parseInt(m_text, &v) ? int(v) : 0;
}

// Parsed as an int first: negative numbers and those above INT_MAX both give 0.
unsigned NumPadBox::toUInt() const
{
    long v = 0;
    return parseInt(m_text, &v) && v >= 0 ? unsigned(v) : 0u;
}

void NumPadBox::keyPressed(int area)
{
    // Entries 0 and 1 of padKeys have null label pointers and must not be reached.
    if (area < 2 || area > 17)
        return;
    const PadKey &k = padKeys[area];
    hmiSetPicture(m_ui->*k.label, padPicture(k.picture, true));
    if (k.rule < 0) {
        // The text itself stays, because commit() still has to read it when Enter is released.
        m_replace = true;
        if (k.rule == -1) {
            // Closing abandons the entry: a later Enter must not write the text left over from
            // before.
            m_typed = false;
            m_rangeHint->hide();
        }
        return;
    }
    setEdit(k.ch, Operator(k.rule));
}

// Close and Enter act on release, after the up picture is back, since the main window hides the
// pad on closeClicked.
void NumPadBox::keyReleased(int area)
{
    if (area < 2 || area > 17)
        return;
    const PadKey &k = padKeys[area];
    hmiSetPicture(m_ui->*k.label, padPicture(k.picture, false));
    if (k.rule == -1)
        transmit<void>("closeClicked");
    else if (k.rule == -2)
        enter();
}

namespace {

// With one decimal, 0 and 99.9 give "0.0 ~ 99.9".
std::string rangeText(double minimum, double maximum, int decimals)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.*f ~ %.*f", decimals, minimum, decimals, maximum);
    return text;
}

} // namespace

// Writes only a number typed since the last Enter or Close that the field
// can take whole: an empty text, a lone sign or a fraction for an integer
// field writes nothing rather than 0 or a cut value. A number outside the
// field's range is refused, wrapping fields included: a set-point nobody
// typed must never reach the machine. The pad then shows the range and keeps
// the text for correcting.
bool NumPadBox::commit()
{
    // Taken and cleared at once, so pressing Enter again without typing writes nothing and only
    // moves on.
    const bool typed = m_typed;
    m_typed = false;
    if (!m_input || !typed)
        return true;
    double minimum = 0, maximum = 0, v = 0;
    int decimals = 0;
    bool number = false;
    // The class test is what makes the static_cast below valid; a field of neither spin box kind
    // is left untouched.
    if (m_input->inherits("CkuvDoubleSpinBox")) {
        const CkuvDoubleSpinBox *box = static_cast<CkuvDoubleSpinBox *>(m_input);
        minimum = box->minimum();
        maximum = box->maximum();
        decimals = box->decimals();
        number = parseDouble(m_text, &v);
    } else if (m_input->inherits("CkuvSpinBox")) {
        const CkuvSpinBox *box = static_cast<CkuvSpinBox *>(m_input);
        minimum = box->minimum();
        maximum = box->maximum();
        long whole = 0;
        number = parseInt(m_text, &whole);
        v = double(whole);
    } else {
        return true;
    }
    if (!number) {
        kuvDebug("NumPadBox::commit: '%s' is no number the field takes; nothing written", m_text.c_str());
        return true;
    }
    // Both limits are themselves allowed. In an integer field from 0 to 100, "100" is written,
    // while "150" shows "0 ~ 100" and returns false.
    if (v < minimum || v > maximum) {
        kuvDebug("NumPadBox::commit: %s lies outside %s; nothing written", m_text.c_str(),
                 rangeText(minimum, maximum, decimals).c_str());
        m_ui->edit->setText(m_text);
        m_rangeHint->setText(rangeText(minimum, maximum, decimals));
        m_rangeHint->show();
        // Pressing Enter cleared m_typed here and set m_replace in keyPressed(). Both are turned
        // back so that the next key edits the refused text and the next Enter checks it again
        // instead of passing it as untyped.
        m_typed = true;
        m_replace = false;
        return false;
    }
    // For the integer field v came from parseInt(), so the cast back to int loses nothing.
    if (m_input->inherits("CkuvDoubleSpinBox"))
        static_cast<CkuvDoubleSpinBox *>(m_input)->setValue(v);
    else
        static_cast<CkuvSpinBox *>(m_input)->setValue(int(v));
    return true;
}

// The order matters: enterClicked lets the listener set the input widget that commit() reads, and
// entered moves the focus to the next field, so it must come after the write. An out-of-range
// number holds the focus where it is.
void NumPadBox::enter()
{
    transmit<void>("enterClicked");
    if (commit())
        transmit<void>("entered");
}

void NumPadBox::customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos)
{
    // Moves by the finger's step, not to its position: from (20, 10) to (25, 8) shifts a pad at
    // (100, 50) to (105, 48), if that lies on the screen. The parameter hides the pos() method,
    // hence this->.
    move(hmiKeepOnScreen(this->pos() + (pos - lastPos), size()));
}

} // namespace Zarvik
