#include "plot/interaction/kuvplotwidgetoverlay.h"
#include "kernel/tools/kuvimage.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"

#include <cstdlib>
#include <cstring>

namespace Zarvik {

struct CkuvPlotWidgetOverlay::PrivateData {
    MaskMode maskMode = MaskFromHint;
    RenderMode renderMode = RenderDefault;
    unsigned char *buffer = nullptr;
    CkuvRegion mask;
};

CkuvPlotWidgetOverlay::CkuvPlotWidgetOverlay(CkuvWidget *widget) : CkuvWidget(widget), d_data(new PrivateData)
{
    storeherits("CkuvPlotWidgetOverlay");
    setAttribute(KUV::WA_TransparentForMouseEvents);
    setAttribute(KUV::WA_NoSystemBackground);
    setFocusPolicy(0);
    if (widget) {
        resize(widget->size());
        widget->installEventFilter(this);
    }
}

CkuvPlotWidgetOverlay::~CkuvPlotWidgetOverlay()
{
    freeBuffer();
    delete d_data;
}

void CkuvPlotWidgetOverlay::freeBuffer()
{
    std::free(d_data->buffer);
    d_data->buffer = nullptr;
}

void CkuvPlotWidgetOverlay::setMaskMode(MaskMode mode)
{
    if (mode != d_data->maskMode) {
        d_data->maskMode = mode;
        freeBuffer();
    }
}

CkuvPlotWidgetOverlay::MaskMode CkuvPlotWidgetOverlay::maskMode() const { return d_data->maskMode; }
void CkuvPlotWidgetOverlay::setRenderMode(RenderMode mode) { d_data->renderMode = mode; }
CkuvPlotWidgetOverlay::RenderMode CkuvPlotWidgetOverlay::renderMode() const { return d_data->renderMode; }
const CkuvRegion &CkuvPlotWidgetOverlay::currentMask() const { return d_data->mask; }
bool CkuvPlotWidgetOverlay::hasPixelBuffer() const { return d_data->buffer != nullptr; }
CkuvRegion CkuvPlotWidgetOverlay::maskHint() const { return CkuvRegion(); }

void CkuvPlotWidgetOverlay::updateOverlay()
{
    updateMask();
    update();
}

void CkuvPlotWidgetOverlay::updateMask()
{
    freeBuffer();
    CkuvRegion mask;
    if (d_data->maskMode == MaskFromHint) {
        mask = maskHint();
    } else if (d_data->maskMode == MaskFromAlpha && width() > 0 && height() > 0) {
        CkuvRegion hint = maskHint();
        if (hint.isEmpty())
            hint = CkuvRegion(CkuvRect(0, 0, width(), height()));
        const size_t bytes = size_t(width()) * size_t(height()) * 4;
        d_data->buffer = static_cast<unsigned char *>(std::calloc(bytes, 1));
        if (d_data->buffer) {
            CkuvImage image(d_data->buffer, width(), height(), width() * 4, KUV::FormatArgb32);
            {
                CkuvPainter painter(&image);
                draw(&painter);
            }
            const CkuvRect bounds(0, 0, width(), height());
            for (const CkuvRect &hr : hint.rects()) {
                const CkuvRect r = hr.intersected(bounds);
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const kuint32 *line = reinterpret_cast<const kuint32 *>(d_data->buffer + size_t(y) * size_t(width()) * 4);
                    int x = r.left();
                    while (x <= r.right()) {
                        if ((line[x] >> 24) == 0) {
                            ++x;
                            continue;
                        }
                        const int first = x;
                        while (x <= r.right() && (line[x] >> 24) != 0)
                            ++x;
                        mask += CkuvRect(first, y, x - first, 1);
                    }
                }
            }
            if (d_data->renderMode == RenderDirect)
                freeBuffer();
        }
    }
    d_data->mask = mask;
    // The window system takes a new mask when the widget is shown again.
    const bool visible = isVisible();
    if (visible)
        hide();
    if (mask.isEmpty())
        clearMask();
    else
        setMask(mask);
    if (visible)
        show();
}

void CkuvPlotWidgetOverlay::draw(CkuvPainter *painter) const
{
    if (const CkuvWidget *parent = parentWidget())
        painter->setClipRect(parent->contentsRect());
    drawOverlay(painter);
}

void CkuvPlotWidgetOverlay::paintEvent(CkuvPaintEvent *event)
{
    CkuvPainter painter(this);
    const CkuvRegion &region = event->region();
    if (d_data->renderMode == RenderFromBuffer && d_data->buffer) {
        CkuvImage image(d_data->buffer, width(), height(), width() * 4, KUV::FormatArgb32);
        CkuvVector<CkuvRect> rects;
        if (region.rectCount() > 2000) {
            painter.setClipRegion(region);
            rects.append(region.boundingRect());
        } else {
            rects = region.rects();
        }
        for (const CkuvRect &r : rects)
            painter.drawImage(CkuvRectF(r), image, CkuvRectF(r));
        return;
    }
    painter.setClipRegion(region);
    draw(&painter);
}

void CkuvPlotWidgetOverlay::resizeEvent(CkuvResizeEvent *) { freeBuffer(); }

bool CkuvPlotWidgetOverlay::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    // Resizes of the parent's other children reach this filter too: follow the parent itself.
    if (object == parent() && event->type() == CkuvEvent::Resize && parentWidget())
        resize(parentWidget()->size());
    return CkuvWidget::eventFilter(object, event);
}

} // namespace Zarvik
