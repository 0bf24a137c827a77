/*
 * Draws a slider in two stored colours, which can also be read and set by name through
 * kuv_metacall(). drawSlider() paints back to front: the trough, the groove, then the handle
 * through drawHandle(). The groove's thickness and end margin derive from handleSize(), while the
 * pixel position of the value comes from the base's transform().
 */
#include "moldhmi/customslider.h"

#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "kernel/kuvintproperty_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

CustomSlider::CustomSlider(CkuvWidget *parent)
    : CkuvPlotSlider(parent), m_sliderColor(173, 216, 230, 255), m_handleColor(0, 0, 139, 255)
{
    storeherits("CustomSlider");
    setHandleSize(CkuvSize(12, 12));
}

CustomSlider::~CustomSlider() = default;

bool CustomSlider::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        if (std::strcmp(name, "sliderColor") == 0)
            return kuvAnswerProperty<CkuvRgba>(call, argv, "CkuvRgba", [this] { return sliderColor(); },
                                               [this](const CkuvRgba &c) { setSliderColor(c); });
        if (std::strcmp(name, "handleColor") == 0)
            return kuvAnswerProperty<CkuvRgba>(call, argv, "CkuvRgba", [this] { return handleColor(); },
                                               [this](const CkuvRgba &c) { setHandleColor(c); });
    }
    // Other names, and calls with a null name or argv, are left to the base.
    return CkuvPlotSlider::kuv_metacall(call, name, argv);
}

void CustomSlider::setSliderColor(const CkuvRgba &color)
{
    // Setting the same colour again asks for no repaint.
    if (color == m_sliderColor)
        return;
    m_sliderColor = color;
    update();
}

void CustomSlider::setHandleColor(const CkuvRgba &color)
{
    if (color == m_handleColor)
        return;
    m_handleColor = color;
    update();
}

void CustomSlider::drawSlider(CkuvPainter *painter, const CkuvRect &sliderRect) const
{
    CkuvRect rect = sliderRect;
    painter->save();
    if (hasTrough()) {
        const int bw = borderWidth();
        rect = CkuvRect(CkuvPoint(rect.left() + bw, rect.top() + bw), CkuvPoint(rect.right() - bw, rect.bottom() - bw));
        // Stays set until restore(), so with a trough the groove and handle have no outline
        // either.
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(CkuvBrush(m_sliderColor));
        painter->drawRoundedRect(CkuvRectF(rect.left(), rect.top(), rect.width(), rect.height()), 5, 5, KUV::AbsoluteSize);
    }
    const CkuvSize hs = handleSize();
    const int hw = hs.width(), hh = hs.height();
    const int pos = transform(value());
    if (hasGroove()) {
        // The handle's smaller side less 8, kept within 4 to 12: the constructor's 12 by 12 handle
        // gives 4.
        const int g = std::min(std::max(std::min(hw, hh) - 8, 4), 12);
        const bool rising = lowerBound() < upperBound();
        CkuvRect groove;
        if (orientation() == 1) {
            const int m = std::max(hw / 2 - 4, 1);
            // The groove is t + 1 thick, so an odd height adds a pixel: with g at 4, a height of
            // 20 gives 4 and a height of 21 gives 5.
            const int t = g - 1 + rect.height() % 2;
            const int top = (rect.top() + rect.bottom()) / 2 - t / 2;
            // For a rising scale with hw 12, rect.left() 0 and pos 53, m is 2, len 51 and centre
            // 27, so the groove starts at 27 - 25 = 2 and covers 51 pixels. A falling scale is
            // measured from the right edge instead.
            const int len = rising ? pos - m : (rect.width() - pos) - m;
            const int centre = rising ? rect.left() + m + len / 2 : rect.right() - m - len / 2;
            groove = CkuvRect(centre - (len - 1) / 2, top, len, t + 1);
        } else {
            const int m = std::max(hh / 2 - 4, 1);
            const int t = g - 1 + rect.width() % 2;
            const int left = (rect.left() + rect.right()) / 2 - t / 2;
            const int len = rising ? (rect.height() - pos) - m : pos - m;
            const int centre = rising ? rect.bottom() - m - len / 2 : rect.top() + m + len / 2;
            groove = CkuvRect(left, centre - (len - 1) / 2, t + 1, len);
        }
        // Close to the scale's start len can drop to zero or below, which leaves nothing to fill.
        if (!groove.isEmpty())
        {
            painter->setBrush(CkuvBrush(m_handleColor.light(150)));
            painter->drawRect(CkuvRectF(groove.left(), groove.top(), groove.width(), groove.height()));
        }
    }
    if (isValid())
        drawHandle(painter, handleRect(), pos);
    painter->restore();
}

void CustomSlider::drawHandle(CkuvPainter *painter, const CkuvRect &rect, int) const
{
    if (!painter || rect.isEmpty())
        return;
    painter->setBrush(CkuvBrush(m_handleColor));
    // The diameter is the rectangle's shorter side, kept within 4 to 16. For a rectangle from 20
    // to 31, s is 12 and x is 25 - 5 = 20.
    const int s = std::min(std::max(std::min(rect.width(), rect.height()), 4), 16);
    const int x = (rect.left() + rect.right()) / 2 - (s - 1) / 2;
    const int y = (rect.top() + rect.bottom()) / 2 - (s - 1) / 2;
    painter->drawEllipse(x, y, s, s);
}

} // namespace Zarvik
