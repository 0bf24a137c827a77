/*
 * Sets up a dial once in the constructor and afterwards only keeps and paints its label. The
 * palette, scale draw, scale range and needle are handed to the base class, while
 * drawScaleContents adds the label text. setLabel changes that text and asks for a repaint, since
 * the label is read only when drawing.
 */
#include "kuvdemo/speeddial.h"

#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "plot/dials/kuvplotdialneedle.h"
#include "plot/scales/kuvplotroundscaledraw.h"
#include "plot/scales/kuvplotscalediv.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

SpeedDial::SpeedDial(CkuvWidget *parent) : CkuvPlotDial(parent), m_label("km/h")
{
    CkuvPalette p = palette();
    p.setBrush(CkuvPalette::All, CkuvPalette::Base, CkuvBrush(CkuvRgba(10, 120, 0, 100)));
    p.setBrush(CkuvPalette::All, CkuvPalette::WindowText, CkuvBrush(CkuvRgba(100, 20, 0, 100)));
    setPalette(p);

    CkuvPlotRoundScaleDraw *scale = new CkuvPlotRoundScaleDraw();
    scale->setSpacing(8.0);
    scale->setPenWidth(1);
    scale->enableComponent(CkuvPlotAbstractScaleDraw::Backbone, true);
    scale->setTickLength(CkuvPlotScaleDiv::MinorTick, 0.0);
    scale->setTickLength(CkuvPlotScaleDiv::MediumTick, 4.0);
    scale->setTickLength(CkuvPlotScaleDiv::MajorTick, 6.0);
    setScaleDraw(scale);

    setMode(RotateScale);
    setWrapping(false);
    setOrigin(135.0);
    // The arc leaves 360 - 270 = 90 degrees of the circle without scale.
    setScaleArc(0.0, 270.0);
    setNeedle(new CkuvPlotDialSimpleNeedle(CkuvPlotDialSimpleNeedle::Arrow, true, CkuvRgba(255, 0, 0, 255),
                                           CkuvRgba(240, 240, 240, 255).light(130)));
}

SpeedDial::~SpeedDial() = default;

void SpeedDial::setLabel(const CkuvString &label)
{
    m_label = label;
    update();
}

CkuvString SpeedDial::label() const { return m_label; }

void SpeedDial::drawScaleContents(CkuvPainter *painter, const CkuvPointF &center, double radius) const
{
    // The box is centred and 10 shorter than the circle, which leaves 5 free at top and bottom:
    // radius 50 gives height 90, from center.y() - 45 to center.y() + 45.
    const double height = 2 * radius - 10;
    const CkuvRectF rect(center.x() - radius, center.y() - height / 2, 2 * radius, height);
    painter->setPen(CkuvPen(CkuvRgba(244, 0, 12, 255)));
    const CkuvByteArray text = m_label.toAscii();
    painter->drawText(rect, std::string(text.constData(), std::size_t(text.size())), 0x44, nullptr);
}

} // namespace Zarvik
