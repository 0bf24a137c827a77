// The plot painter's helpers that paint with a widget's palette and style.

#include "plot/scales/kuvplotpainter.h"

#include "kernel/tools/kuvgradient.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"
#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

namespace {

const CkuvBrush &backgroundBrush(const CkuvWidget *widget)
{
    return widget->palette().brush(CkuvPalette::Current, widget->backgroundRole());
}

// Fills the target on a painter of the image; gradients span the whole widget.
void fillWith(CkuvPainter &painter, const CkuvRect &target, const CkuvBrush &brush, const CkuvWidget *widget)
{
    painter.save();
    painter.setPen(CkuvPen(KUV::NoLine));
    painter.setBrush(brush);
    if (brush.brushType() == KUV::GradientBrush) {
        painter.setClipRect(target, KUV::ReplaceClip);
        painter.drawRect(0, 0, widget->width(), widget->height());
    } else {
        painter.drawRect(target.x(), target.y(), target.width(), target.height());
    }
    painter.restore();
}

} // namespace

void CkuvPlotPainter::drawBackgound(CkuvPainter *painter, const CkuvRectF &rect, const CkuvWidget *widget)
{
    painter->save();
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(backgroundBrush(widget));
    painter->drawRect(rect);
    painter->restore();
}

void CkuvPlotPainter::drawFocusRect(CkuvPainter *painter, const CkuvWidget *widget, const CkuvRect &rect)
{
    // The focus-frame record, so the style can pick a frame colour that shows on the background.
    CkuvStyleOptionFocusRect option;
    option.init(widget);
    option.state |= 0x100; // has focus
    option.rect = rect;
    option.backgroundColor = backgroundBrush(widget).color();
    widget->style()->drawPrimitive(CkuvBaseStyle::PrimitiveFrameFocusRect, &option, painter, widget);
}

void CkuvPlotPainter::drawFocusRect(CkuvPainter *painter, const CkuvWidget *widget)
{
    drawFocusRect(painter, widget, CkuvRect(0, 0, widget->width(), widget->height()));
}

void CkuvPlotPainter::fillPixmap(const CkuvWidget *widget, CkuvImage &image, const CkuvPoint &offset)
{
    const CkuvRect target(offset, image.size());
    CkuvPainter painter(&image);
    painter.translate(-offset.x(), -offset.y());
    const CkuvBrush brush = backgroundBrush(widget);
    if (!brush.isOpaque())
        fillWith(painter, target, widget->palette().brush(CkuvPalette::Current, CkuvPalette::Window), widget);
    fillWith(painter, target, brush, widget);
}

} // namespace Zarvik
