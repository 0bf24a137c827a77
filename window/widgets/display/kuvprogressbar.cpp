// The progress bar: range and value, the percentage text, and repainting
// only when a change of value shows. Differences of values are taken in 64
// bits: a range may span the whole int.

#include "window/widgets/display/kuvprogressbar.h"
#include "window/widgets/display/kuvprogressbar_p.h"

#include "painting/kuvpainter.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <climits>
#include <cstdlib>

namespace Zarvik {

// Compares with the value last painted, not the value last set, so many small steps add up until
// one of them shows.
bool CkuvProgressBarPrivate::repaintRequired(int v) const
{
    const CkuvProgressBar *m = mm_func();
    if (v == lastPaintedValue)
        return false;
    // Both ends are drawn exactly, however small the last step was.
    if (v == minimum || v == maximum)
        return true;
    const kint64 span = kint64(maximum) - minimum;
    const kint64 d = std::llabs(kint64(v) - lastPaintedValue);
    // The text counts in percent, so a step of a hundredth of the range repaints: 10 in a range of
    // 0 to 1000. Below a span of 100 the quotient is 0 and each change repaints.
    if (textVisible && d >= std::llabs(span / 100))
        return true;
    CkuvStyleOptionProgressBar opt;
    m->initStyleOption(&opt);
    CkuvBaseStyle *style = m->style();
    const kint64 chunk = style->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, &opt, m);
    const kint64 groove = style->subElementRect(CkuvBaseStyle::ElementProgressBarGroove, &opt, m).width();
    // The bar grows by d * groove / span pixels and must gain more than one chunk to repaint. It
    // is multiplied out so that a span of 0 needs no division. With span 1000, groove 200 and
    // chunk 9, a step of 40 gives 8000 against 9000 and is skipped, while 50 gives 10000 and
    // repaints.
    return d * groove > chunk * span;
}

CkuvProgressBar::CkuvProgressBar(CkuvWidget *parent) : CkuvWidget(new CkuvProgressBarPrivate, parent, 0)
{
    m_className = "CkuvProgressBar";
    storeherits("CkuvProgressBar");
    setSizePolicy(CkuvSizePolicy::fromWord(0x07));
}

CkuvProgressBar::~CkuvProgressBar() = default;

int CkuvProgressBar::minimum() const { return d_func()->minimum; }
int CkuvProgressBar::maximum() const { return d_func()->maximum; }
int CkuvProgressBar::value() const { return d_func()->value; }
KUV::Alignment CkuvProgressBar::alignment() const { return KUV::Alignment(CkuvFlag(d_func()->alignment)); }
bool CkuvProgressBar::isTextVisible() const { return d_func()->textVisible; }

void CkuvProgressBar::setRange(int minimum, int maximum)
{
    KUV_D(CkuvProgressBar);
    d->minimum = minimum;
    d->maximum = maximum < minimum ? minimum : maximum;
    // One below the minimum is the reset state and stays allowed; the subtraction needs 64 bits
    // for a minimum of INT_MIN. With a value of 50, a new range of 0 to 40 resets the bar to -1,
    // without valueChanged.
    if (kint64(d->value) < kint64(d->minimum) - 1 || d->value > d->maximum) {
        d->value = d->resetValue();
        repaint();
    }
}

// A limit set past the other one takes it along: setMinimum(150) on 0 to 100 gives 150 to 150, and
// setMaximum(-5) gives -5 to -5.
void CkuvProgressBar::setMinimum(int minimum) { setRange(minimum, minimum > maximum() ? minimum : maximum()); }
void CkuvProgressBar::setMaximum(int maximum) { setRange(minimum() < maximum ? minimum() : maximum, maximum); }

void CkuvProgressBar::reset()
{
    KUV_D(CkuvProgressBar);
    d->value = d->resetValue();
    repaint();
}

void CkuvProgressBar::setValue(int value)
{
    KUV_D(CkuvProgressBar);
    if (d->value == value)
        return;
    const bool busy = d->minimum == 0 && d->maximum == 0;
    // Values outside the range are ignored, not clamped. The reset value just below the minimum is
    // refused too and is reached through reset() or a change of range.
    if (!busy && (value < d->minimum || value > d->maximum))
        return;
    d->value = value;
    // A valueChanged handler may delete the bar, so the guard is checked before the private data
    // is used again.
    CkuvPointer<CkuvProgressBar> guard(this);
    transmit<void, int>(value, "valueChanged(int)");
    if (!guard.isNull() && d->repaintRequired(value))
        repaint();
}

void CkuvProgressBar::setTextVisible(bool visible)
{
    KUV_D(CkuvProgressBar);
    if (d->textVisible == visible)
        return;
    d->textVisible = visible;
    repaint();
}

void CkuvProgressBar::setAlignment(int alignment)
{
    KUV_D(CkuvProgressBar);
    if (d->alignment == alignment)
        return;
    d->alignment = alignment;
    repaint();
}

std::string CkuvProgressBar::text() const
{
    const CkuvProgressBarPrivate *d = d_func();
    // A value below the minimum is the reset state and has no percentage. With a minimum of
    // INT_MIN there is nothing lower, so resetValue() gives the minimum itself and that pair is
    // tested separately.
    if (d->maximum == 0 || d->value < d->minimum || (d->value == INT_MIN && d->minimum == INT_MIN))
        return std::string();
    kint64 total = kint64(d->maximum) - d->minimum;
    kint64 done = kint64(d->value) - d->minimum;
    // A range without width is complete once its only value is reached.
    if (total == 0)
        return "100%";
    // Large ranges are shortened before the percentage is taken: 1500500 of 3000000 becomes 1500
    // of 3000 and gives 50%.
    if (total > 2147483) {
        total /= 1000;
        done /= 1000;
    }
    // The division rounds down: 2 of 3 gives 66% and 199 of 200 gives 99%.
    return std::to_string(done * 100 / total) + "%";
}

void CkuvProgressBar::initStyleOption(CkuvStyleOptionProgressBar *option) const
{
    if (!option)
        return;
    const CkuvProgressBarPrivate *d = d_func();
    option->init(this);
    option->minimum = d->minimum;
    option->maximum = d->maximum;
    option->progress = d->value;
    option->textAlignment = d->alignment;
    option->textVisible = d->textVisible;
    option->direction = KUV::LayoutDirection(layoutDirection());
    // text() is virtual, so the wording of a subclass reaches the style through this field.
    option->text = text();
}

CkuvSize CkuvProgressBar::sizeHint() const
{
    CkuvStyleOptionProgressBar opt;
    initStyleOption(&opt);
    CkuvBaseStyle *style = this->style();
    const int chunk = style->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, &opt, this);
    const int f = font().fontSize();
    // Room for seven chunks and two font sizes: a chunk of 9 and a font size of 12 ask for 87 by
    // 20, which the style may then adjust.
    return style->sizeFromContents(CkuvBaseStyle::ContentsType(6), &opt, CkuvSize(7 * chunk + 2 * f, f + 8), this);
}

CkuvSize CkuvProgressBar::minimumSizeHint() const
{
    return CkuvSize(sizeHint().width(), font().fontSize() + 2);
}

void CkuvProgressBar::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvProgressBar);
    CkuvPainter p(this);
    CkuvStyleOptionProgressBar opt;
    initStyleOption(&opt);
    style()->drawControl(CkuvBaseStyle::ControlProgressBar, &opt, &p, nullptr);
    // The reference for repaintRequired(). It is set here, where the bar is really drawn, since
    // setValue() may skip the repaint.
    d->lastPaintedValue = d->value;
}

bool CkuvProgressBar::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    const std::string n = name;
    typedef std::function<int()> Get;
    typedef std::function<void(const int &)> Set;
    if (n == "minimum")
        return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return minimum(); }),
                                      Set([this](int v) { setMinimum(v); }));
    if (n == "maximum")
        return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return maximum(); }),
                                      Set([this](int v) { setMaximum(v); }));
    if (n == "value")
        return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return value(); }),
                                      Set([this](int v) { setValue(v); }));
    if (n == "alignment")
        return kuvAnswerProperty<int>(call, argv, "KUV::Alignment", Get([this] { return alignment(); }),
                                      Set([this](int v) { setAlignment(v); }));
    // The text is computed from value and range, so an empty setter is passed.
    if (n == "text")
        return kuvAnswerProperty<std::string>(call, argv, "std::string",
                                              std::function<std::string()>([this] { return text(); }),
                                              std::function<void(const std::string &)>());
    if (n == "textVisible")
        return kuvAnswerProperty<bool>(call, argv, "bool",
                                       std::function<bool()>([this] { return isTextVisible(); }),
                                       std::function<void(const bool &)>([this](bool b) { setTextVisible(b); }));
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
