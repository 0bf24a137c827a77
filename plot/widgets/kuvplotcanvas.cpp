/*
 * Paints the area where a plot's items appear, with square or rounded corners. paintEvent() sets
 * the order: an opaque canvas first fills the corners outside the rounding with what lies behind
 * and paints its background, then drawCanvas() lets the plot draw its items, and the border goes
 * on top. The border radius decides the shape throughout, and borderPath() supplies the outline
 * used for clipping. The plot is not stored but found through the parent, so a canvas without one
 * paints no items.
 */
#include "plot/widgets/kuvplotcanvas.h"

#include "painting/kuvpainter.h"
#include "plot/widgets/kuvplot.h"
#include "plot/scales/kuvplotpainter.h"
#include "kernel/kuvintproperty_p.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>

namespace Zarvik {

struct CkuvPlotCanvas::PrivateData {
    int focusIndicator = NoFocusIndicator;
    double borderRadius = 0.0;
    int paintAttributes = 0;
    CkuvImage *backingStore = nullptr;

    ~PrivateData() { delete backingStore; }
};

CkuvPlotCanvas::CkuvPlotCanvas(CkuvPlot *plot) : CkuvFrame(plot, 0)
{
    m_className = "CkuvPlotCanvas";
    storeherits("CkuvPlotCanvas");
    setFrameStyle(CkuvFrame::ShadePanel | CkuvFrame::SunkenShadow);
    setLineWidth(2);
    // Must exist before the setPaintAttribute() calls, which read and write it. The flags start at
    // 0, so none of those calls returns early, and the one for Opaque also sets the widget
    // attribute that paintEvent() tests.
    d_data = new PrivateData;
    setCursor(CkuvCursor(2));
    setPaintAttribute(BackingStore, true);
    setPaintAttribute(Opaque, true);
    setPaintAttribute(HackStyledBackground, true);
}

CkuvPlotCanvas::~CkuvPlotCanvas() { delete d_data; }

CkuvPlot *CkuvPlotCanvas::plot()
{
    // The class is checked before the cast, so an unrelated parent, or none, gives null and
    // callers must test for it.
    CkuvObject *p = parent();
    return p && (p->className() == "CkuvPlot" || p->inherits("CkuvPlot")) ? static_cast<CkuvPlot *>(p) : nullptr;
}

const CkuvPlot *CkuvPlotCanvas::plot() const { return const_cast<CkuvPlotCanvas *>(this)->plot(); }

bool CkuvPlotCanvas::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Writing goes through setBorderRadius(), so a negative value becomes 0 here as well.
    if (name && argv && kuv_strcmp(name, "borderRadius"))
        return kuvAnswerProperty<double>(call, argv, "double", [this] { return borderRadius(); },
                                         [this](double v) { setBorderRadius(v); });
    return CkuvFrame::kuv_metacall(call, name, argv);
}

void CkuvPlotCanvas::setPaintAttribute(int attribute, bool on)
{
    if (bool(d_data->paintAttributes & attribute) == on)
        return;
    if (on)
        d_data->paintAttributes |= attribute;
    else
        d_data->paintAttributes &= ~attribute;
    if (attribute == BackingStore && !on) {
        delete d_data->backingStore;
        d_data->backingStore = nullptr;
    } else if (attribute == Opaque) {
        // paintEvent() looks at this widget attribute and not at the Opaque flag, so the two have
        // to change together.
        setAttribute(KUV::WA_OpaquePaintEvent, on);
    }
}

bool CkuvPlotCanvas::testPaintAttribute(int attribute) const { return d_data->paintAttributes & attribute; }

const CkuvImage *CkuvPlotCanvas::backingStore() const { return d_data->backingStore; }

void CkuvPlotCanvas::invalidateBackingStore()
{
    if (d_data->backingStore)
        *d_data->backingStore = CkuvImage();
}

void CkuvPlotCanvas::setFocusIndicator(int indicator) { d_data->focusIndicator = indicator; }
int CkuvPlotCanvas::focusIndicator() const { return d_data->focusIndicator; }
void CkuvPlotCanvas::setBorderRadius(double radius) { d_data->borderRadius = std::max(radius, 0.0); }
double CkuvPlotCanvas::borderRadius() const { return d_data->borderRadius; }

bool CkuvPlotCanvas::event(CkuvEvent *e)
{
    // Set again when the widget is polished, so that the attribute matches the Opaque flag even if
    // it was changed in between.
    if (e->type() == CkuvEvent::PolishRequest && testPaintAttribute(Opaque))
        setAttribute(KUV::WA_OpaquePaintEvent, true);
    return CkuvFrame::event(e);
}

void CkuvPlotCanvas::resizeEvent(CkuvResizeEvent *e) { CkuvFrame::resizeEvent(e); }

void CkuvPlotCanvas::replot()
{
    invalidateBackingStore();
    if (testPaintAttribute(ImmediatePaint))
        repaint(contentsRect());
    else
        update(contentsRect());
}

// Gives an empty path when the radius is 0, so callers test the radius before clipping with it.
CkuvPath CkuvPlotCanvas::borderPath(const CkuvRect &rect) const
{
    CkuvPath path;
    if (d_data->borderRadius > 0.0) {
        // A double, so that an odd width halves exactly: a frame of 3 insets by 1.5. With a frame
        // of 2, a 200 by 100 rectangle at the origin gives a path at (1, 1) of size 198 by 98.
        const double fw = frameWidth();
        const CkuvRectF r(rect.x() + fw / 2, rect.y() + fw / 2, rect.width() - fw, rect.height() - fw);
        // The same size mode as the rounded frame, so clip and border coincide.
        path.addRoundedRect(r, d_data->borderRadius, d_data->borderRadius);
    }
    return path;
}

CkuvBrush CkuvPlotCanvas::backgroundBrush() const
{
    return palette().brush(CkuvPalette::Current, backgroundRole());
}

void CkuvPlotCanvas::drawBorder(CkuvPainter *painter)
{
    if (d_data->borderRadius > 0.0) {
        if (frameWidth() > 0) {
            const CkuvRect fr = frameRect();
            CkuvPlotPainter::drawRoundedFrame(painter, CkuvRectF(fr), d_data->borderRadius, d_data->borderRadius,
                                              palette(), frameWidth(), frameStyle());
        }
    } else {
        drawFrame(painter);
    }
}

void CkuvPlotCanvas::drawFocusIndicator(CkuvPainter *painter)
{
    CkuvPlotPainter::drawFocusRect(painter, this, contentsRect().adjusted(1, 1, -1, -1));
}

// Paints the background only on request, since paintEvent() may have done so already, then lets
// the plot draw. Each half has its own save() and restore(), so the background's pen, brush and
// clip do not reach the items.
void CkuvPlotCanvas::drawCanvas(CkuvPainter *painter, bool withBackground)
{
    const CkuvRect widgetRect(0, 0, width(), height());
    if (withBackground) {
        painter->save();
        painter->setPen(CkuvPen(KUV::NoLine));
        painter->setBrush(backgroundBrush());
        // The rounded fill applies only if the frame covers the whole widget; otherwise the plain
        // rectangle is filled.
        if (d_data->borderRadius > 0.0 && frameRect() == widgetRect) {
            if (frameWidth() > 0) {
                painter->setClipPath(borderPath(widgetRect));
                painter->drawRect(CkuvRectF(widgetRect));
            } else {
                // No frame will cover the edge here, so the path itself is drawn antialiased
                // instead of serving as a clip.
                painter->setAntialiased(CkuvPainter::AntialiasFast);
                painter->drawPath(borderPath(widgetRect));
            }
        } else {
            painter->drawRect(CkuvRectF(widgetRect));
        }
        painter->restore();
    }
    painter->save();
    // For square corners, IntersectClip keeps the clip already on the painter, such as the region
    // of the paint event.
    if (d_data->borderRadius > 0.0)
        painter->setClipPath(borderPath(frameRect()));
    else
        painter->setClipRect(contentsRect(), KUV::IntersectClip);
    if (CkuvPlot *p = plot())
        p->drawCanvas(painter);
    painter->restore();
}

void CkuvPlotCanvas::fillRoundedCorners(CkuvPainter *painter)
{
    const double r = d_data->borderRadius;
    // Written as a negation so that a NaN radius returns too.
    if (!(r > 0.0))
        return;
    const double w = width(), h = height();
    // One square of side r at each corner: on a 200 by 100 canvas with radius 10 they start at (0,
    // 0), (190, 0), (190, 90) and (0, 90).
    const CkuvRectF corners[4] = {CkuvRectF(0, 0, r, r), CkuvRectF(w - r, 0, r, r), CkuvRectF(w - r, h - r, r, r),
                                  CkuvRectF(0, h - r, r, r)};
    const CkuvRegion region(contentsRect());
    // The first ancestor whose background shows.
    const CkuvWidget *bg = parentWidget();
    // The walk ends at the topmost widget at the latest, even when its background is transparent
    // as well.
    while (bg && bg->parentWidget() &&
           bg->palette().brush(CkuvPalette::Current, bg->backgroundRole()).color().alpha() == 0)
        bg = bg->parentWidget();
    if (!bg)
        return;
    const CkuvRect cr = contentsRect();
    for (const CkuvRectF &corner : corners) {
        const CkuvRect ir = corner.toAlignedRect();
        if (!region.intersects(ir))
            continue;
        CkuvImage image(ir.width(), ir.height(), KUV::FormatArgb32);
        // The corner's position is mapped into that ancestor, so that a gradient or pattern there
        // lines up with its surroundings.
        CkuvPlotPainter::fillPixmap(bg, image, mapTo(bg, CkuvPoint(int(corner.x()), int(corner.y()))));
        painter->drawImage(CkuvRectF(ir), image, CkuvPainter::FillNone);
        painter->drawRect(CkuvRectF(cr));
    }
}

void CkuvPlotCanvas::paintEvent(CkuvPaintEvent *e)
{
    CkuvPainter painter(this);
    painter.setClipRegion(e->region(), KUV::ReplaceClip);
    if (testPaintAttribute(BackingStore) && d_data->backingStore) {
        CkuvImage &bs = *d_data->backingStore;
        if (bs.size() != size()) {
            bs = CkuvPlotPainter::backingStore(this, size());
            if (d_data->borderRadius <= 0.0) {
                CkuvPlotPainter::fillPixmap(this, bs, CkuvPoint(0, 0));
                CkuvPainter p(&bs);
                drawCanvas(&p, false);
                if (frameWidth() > 0)
                    drawBorder(&p);
            } else {
                CkuvPainter p(&bs);
                fillRoundedCorners(&p);
                drawCanvas(&p, true);
                if (frameWidth() > 0)
                    drawBorder(&p);
            }
        }
        painter.drawImage(0, 0, bs);
        return;
    }
    if (testAttribute(KUV::WA_OpaquePaintEvent)) {
        // Has to come before the clip path is set, which shuts out the very corners filled here.
        fillRoundedCorners(&painter);
        painter.save();
        if (d_data->borderRadius > 0.0)
            painter.setClipPath(borderPath(CkuvRect(0, 0, width(), height())));
        const CkuvBrush bg = backgroundBrush();
        if (bg.brushType() == KUV::GradientBrush) {
            CkuvImage image(width(), height(), KUV::FormatArgb32);
            // Cleared first because a translucent gradient blends with whatever the image already
            // holds.
            image.fill(CkuvRgba(0, 0, 0, 0));
            {
                // The enclosing block ends this painter before the image is drawn below.
                CkuvPainter p(&image);
                p.setPen(CkuvPen(KUV::NoLine));
                p.setBrush(bg);
                p.drawRect(0, 0, width(), height());
            }
            painter.drawImage(0, 0, image);
        } else {
            painter.setPen(CkuvPen(KUV::NoLine));
            painter.setBrush(bg);
            painter.drawRect(0, 0, width(), height());
        }
        painter.restore();
    }
    // The background is left out because an opaque canvas has painted it above. The border follows
    // last so that it lies over the edges of the items.
    drawCanvas(&painter, false);
    if (frameWidth() > 0)
        drawBorder(&painter);
}

} // namespace Zarvik
