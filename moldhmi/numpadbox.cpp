#include "moldhmi/numpadbox.h"

#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/kuvspinbox.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Zarvik {

namespace {

struct PadKey {
    int x, y, w, h;
    CkuvLabel *Ui_NumPadBox::*label;
    char ch;
    int rule; // -1: close, -2: enter
    const char *picture;
};

// Indexed by the area number 2 ... 17.
const PadKey padKeys[18] = {
    {},
    {},
    {290, 10, 61, 41, &Ui_NumPadBox::close, 0, -1, "close"},
    {22, 211, 74, 54, &Ui_NumPadBox::num9, '9', 4, "9"},
    {100, 210, 74, 54, &Ui_NumPadBox::num8, '8', 4, "8"},
    {180, 210, 74, 54, &Ui_NumPadBox::num7, '7', 4, "7"},
    {260, 210, 74, 54, &Ui_NumPadBox::backspace, 0, 1, "Backspace"},
    {260, 270, 74, 54, &Ui_NumPadBox::clear, 0, 0, "clear"},
    {22, 271, 74, 54, &Ui_NumPadBox::num6, '6', 4, "6"},
    {180, 270, 74, 54, &Ui_NumPadBox::num4, '4', 4, "4"},
    {100, 270, 74, 54, &Ui_NumPadBox::num5, '5', 4, "5"},
    {22, 331, 74, 54, &Ui_NumPadBox::num3, '3', 4, "3"},
    {100, 330, 74, 54, &Ui_NumPadBox::num2, '2', 4, "2"},
    {180, 330, 74, 54, &Ui_NumPadBox::num1, '1', 4, "1"},
    {22, 391, 74, 54, &Ui_NumPadBox::minus, '-', 3, "minus"},
    {100, 390, 74, 54, &Ui_NumPadBox::num0, '0', 4, "0"},
    {180, 390, 74, 54, &Ui_NumPadBox::dot, '.', 2, "dot"},
    {260, 330, 74, 111, &Ui_NumPadBox::enter, 0, -2, "Enter"},
};

std::string padPicture(const char *key, bool down)
{
    return std::string("./res/pad/") + key + (down ? "_down.png" : ".png");
}

// The whole text as a number; false for an empty text, a lone sign or point,
// or anything trailing.
bool parseDouble(const std::string &text, double *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool parseInt(const std::string &text, long *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *out = v;
    return true;
}

// `window` as the window colour everywhere and as the disabled base colour;
// white base while active.
CkuvPalette padPalette(CkuvPalette palette, const CkuvRgba &window)
{
    for (int group = 0; group < 3; ++group)
        palette.setBrush(group, CkuvPalette::Window, CkuvBrush(window));
    palette.setBrush(CkuvPalette::Active, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 255, 255)));
    palette.setBrush(CkuvPalette::Inactive, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 255, 255)));
    palette.setBrush(CkuvPalette::Disabled, CkuvPalette::Base, CkuvBrush(window));
    return palette;
}

} // namespace

void Ui_NumPadBox::setupUi(CkuvFrame *NumPadBox)
{
    NumPadBox->setName("NumPadBox");
    NumPadBox->resize(360, 480);
    NumPadBox->setPalette(padPalette(CkuvPalette(), CkuvRgba(248, 247, 237)));

    minus = hmiPictureLabel(NumPadBox, "minus", 20, 390, 80, 60, "./res/pad/minus.png", true);
    num9 = hmiPictureLabel(NumPadBox, "num9", 20, 210, 80, 60, "./res/pad/9.png", true);
    num0 = hmiPictureLabel(NumPadBox, "num0", 100, 390, 80, 60, "./res/pad/0.png", true);
    num2 = hmiPictureLabel(NumPadBox, "num2", 100, 330, 80, 60, "./res/pad/2.png", true);
    num4 = hmiPictureLabel(NumPadBox, "num4", 180, 270, 80, 60, "./res/pad/4.png", true);
    num7 = hmiPictureLabel(NumPadBox, "num7", 180, 210, 80, 60, "./res/pad/7.png", true);
    close = hmiPictureLabel(NumPadBox, "close", 290, 10, 61, 41, "./res/pad/close.png", true);
    backspace = hmiPictureLabel(NumPadBox, "backspace", 260, 210, 80, 60, "./res/pad/Backspace.png", true);
    num5 = hmiPictureLabel(NumPadBox, "num5", 100, 270, 80, 60, "./res/pad/5.png", true);
    num3 = hmiPictureLabel(NumPadBox, "num3", 20, 330, 80, 60, "./res/pad/3.png", true);
    num6 = hmiPictureLabel(NumPadBox, "num6", 20, 270, 80, 60, "./res/pad/6.png", true);
    line = new CkuvFrame(NumPadBox);
    line->setName("line");
    line->setGeometry(20, 130, 320, 8);
    CkuvPalette linePalette;
    linePalette.setBrush(CkuvPalette::Active, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(157, 142, 155)));
    linePalette.setBrush(CkuvPalette::Inactive, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(157, 142, 155)));
    linePalette.setBrush(CkuvPalette::Disabled, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(120, 120, 120)));
    line->setPalette(linePalette);
    line->setLineWidth(2);
    line->setFrameShape(CkuvFrame::Shape(4));
    edit = new CkuvLabel(NumPadBox);
    edit->setName("edit");
    edit->setGeometry(20, 80, 320, 48);
    edit->setAlignment(130);
    num8 = hmiPictureLabel(NumPadBox, "num8", 100, 210, 80, 60, "./res/pad/8.png", true);
    dot = hmiPictureLabel(NumPadBox, "dot", 180, 390, 80, 60, "./res/pad/dot.png", true);
    enter = hmiPictureLabel(NumPadBox, "enter", 260, 330, 80, 120, "./res/pad/Enter.png", true);
    clear = hmiPictureLabel(NumPadBox, "clear", 260, 270, 80, 60, "./res/pad/clear.png", true);
    num1 = hmiPictureLabel(NumPadBox, "num1", 180, 330, 80, 60, "./res/pad/1.png", true);

    customMouseArea = new CustomMouseArea(NumPadBox);
    customMouseArea->setName("customMouseArea");
    customMouseArea->setGeometry(0, -1, 360, 481);
    customMouseArea->setPalette(padPalette(CustomMouseArea::transparentPalette(), CkuvRgba(175, 163, 167, 0)));
    for (int i = 2; i <= 17; ++i) {
        const PadKey &k = padKeys[i];
        keyArea[i] = new CustomMouseArea(NumPadBox);
        keyArea[i]->setName("customMouseArea_" + std::to_string(i));
        keyArea[i]->setGeometry(k.x, k.y, k.w, k.h);
    }
    translateUi(NumPadBox);
    loadConnection(NumPadBox);
}

void Ui_NumPadBox::translateUi(CkuvFrame *NumPadBox)
{
    NumPadBox->setWindowTitle(tr("Form"));
}

void Ui_NumPadBox::loadConnection(CkuvFrame *NumPadBox)
{
    Zarvik::NumPadBox *pad = static_cast<Zarvik::NumPadBox *>(NumPadBox);
    CkuvConnection::connection(
        customMouseArea, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", pad,
        std::function<void(const CkuvPoint &, const CkuvPoint &)>(
            [pad](const CkuvPoint &pos, const CkuvPoint &lastPos) { pad->customMouseArea_onSwipeChanged(pos, lastPos); }),
        kuvConnectionId(pad, "NumPadBox::customMouseArea_onSwipeChanged(const CkuvPoint & pos, const CkuvPoint & lastPos)"));
    for (int i = 2; i <= 17; ++i) {
        const std::string handler = "NumPadBox::customMouseArea_" + std::to_string(i);
        CkuvConnection::connection(keyArea[i], "pressed()", pad, std::function<void()>([pad, i] { pad->keyPressed(i); }),
                                   kuvConnectionId(pad, (handler + "_onPressed()").c_str()));
        CkuvConnection::connection(keyArea[i], "released()", pad,
                                   std::function<void()>([pad, i] { pad->keyReleased(i); }),
                                   kuvConnectionId(pad, (handler + "_onReleased()").c_str()));
    }
}

NumPadBox::NumPadBox(CkuvWidget *parent)
    : CkuvFrame(parent), m_ui(new Ui_NumPadBox), m_replace(true), m_typed(false), m_input(nullptr)
{
    storeherits("NumPadBox");
    m_ui->setupUi(this);
    m_ui->customMouseArea->setAttribute(KUV::WA_TransparentForMouseEvents);
}

NumPadBox::~NumPadBox()
{
    delete m_ui;
}

void NumPadBox::setEdit(char ch, Operator rule)
{
    if (m_replace) {
        m_replace = false;
        m_text.clear();
    }
    m_typed = true;
    switch (rule) {
    case Clear:
        m_text.clear();
        break;
    case DeleteLast:
        if (!m_text.empty())
            m_text.pop_back();
        break;
    case DecimalPoint:
        if (m_text.find('.') == std::string::npos && m_text.size() < MaxLength)
            m_text += ch;
        break;
    case MinusSign:
        if (m_text.empty())
            m_text += ch;
        break;
    default:
        if (m_text.size() < MaxLength)
            m_text += ch;
        break;
    }
    m_ui->edit->setText(m_text);
}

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

unsigned NumPadBox::toUInt() const
{
    long v = 0;
    return parseInt(m_text, &v) && v >= 0 ? unsigned(v) : 0u;
}

void NumPadBox::keyPressed(int area)
{
    if (area < 2 || area > 17)
        return;
    const PadKey &k = padKeys[area];
    hmiSetPicture(m_ui->*k.label, padPicture(k.picture, true));
    if (k.rule < 0) {
        m_replace = true;
        if (k.rule == -1)
            m_typed = false;
        return;
    }
    setEdit(k.ch, Operator(k.rule));
}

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

// Writes only a number typed since the last Enter or Close that the field
// can take whole: an empty text, a lone sign or a fraction for an integer
// field writes nothing rather than 0 or a cut value.
void NumPadBox::enter()
{
    transmit<void>("enterClicked");
    const bool typed = m_typed;
    m_typed = false;
    if (!m_input || !typed)
        return;
    if (m_input->inherits("CkuvDoubleSpinBox")) {
        double v;
        if (parseDouble(m_text, &v))
            static_cast<CkuvDoubleSpinBox *>(m_input)->setValue(v);
        else
            kuvDebug("NumPadBox::enter: '%s' is no number; nothing written", m_text.c_str());
    } else if (m_input->inherits("CkuvSpinBox")) {
        long v;
        if (parseInt(m_text, &v))
            static_cast<CkuvSpinBox *>(m_input)->setValue(int(v));
        else
            kuvDebug("NumPadBox::enter: '%s' is no whole number; nothing written", m_text.c_str());
    }
}

void NumPadBox::customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos)
{
    move(hmiKeepOnScreen(this->pos() + (pos - lastPos), size()));
}

} // namespace Zarvik
