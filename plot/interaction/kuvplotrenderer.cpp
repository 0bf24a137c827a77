/*
 * Draws a plot into a target rectangle that need not have the widget's size. The renderTo
 * overloads and renderDocument only find or create a target and its size; render then has the
 * plot's own layout computed for it, builds scale maps from the result, paints the parts and
 * resets what it changed. Layout and scale widgets belong to the live plot, so they hold the
 * target's geometry while render runs. The maps and the axis painting use the same end distances,
 * which keeps ticks and plotted items in line.
 */
#include "plot/interaction/kuvplotrenderer.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvmatrix.h"
#include "painting/kuvpaintdevice.h"
#include "painting/kuvpainter.h"
#include "painting/kuvsurfaceview.h"
#include "plot/items/kuvplotabstractlegend.h"
#include "plot/items/kuvplottextlabel.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/scales/kuvplotscalemap.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "plot/widgets/kuvplotlayout.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "window/styles/kuvpalette.h"

#include <cmath>

namespace Zarvik {

namespace {
const int AxisCount = CkuvPlot::AxisCount;
// The class is recognised by its name; renderCanvas depends on a true result here before it casts
// to CkuvPlotCanvas.
bool isCanvas(const CkuvWidget *w) { return w && (w->className() == "CkuvPlotCanvas" || w->inherits("CkuvPlotCanvas")); }
CkuvRect roundedRect(const CkuvRectF &r) { return r.toAlignedRect(); }
} // namespace

// Allocated in the constructor and deleted in the destructor, so the renderer is its sole owner.
struct CkuvPlotRenderer::PrivateData {
    DiscardFlags discardFlags;
    LayoutFlags layoutFlags;
};

CkuvPlotRenderer::CkuvPlotRenderer(CkuvObject *parent) : CkuvObject(parent), d_data(new PrivateData)
{
    storeherits("CkuvPlotRenderer");
}

CkuvPlotRenderer::~CkuvPlotRenderer() { delete d_data; }

// Changes one bit and leaves the others. With NoTitle and NoLegend set (0x06), switching NoTitle
// off gives 0x06 & ~0x02 = 0x04, so NoLegend stays.
void CkuvPlotRenderer::setDiscardFlag(DiscardFlag flag, bool on)
{
    if (on)
        d_data->discardFlags |= flag;
    else
        d_data->discardFlags &= ~int(flag);
}

// DiscardNone is 0 and shares no bit with anything, so testing for it gives false even when no
// flag is set.
bool CkuvPlotRenderer::testDiscardFlag(DiscardFlag flag) const { return (int(d_data->discardFlags) & int(flag)) != 0; }
void CkuvPlotRenderer::setDiscardFlags(DiscardFlags flags) { d_data->discardFlags = flags; }
CkuvPlotRenderer::DiscardFlags CkuvPlotRenderer::discardFlags() const { return d_data->discardFlags; }

void CkuvPlotRenderer::setLayoutFlag(LayoutFlag flag, bool on)
{
    if (on)
        d_data->layoutFlags |= flag;
    else
        d_data->layoutFlags &= ~int(flag);
}

// As with DiscardNone, testing for DefaultLayout gives false, since its value is 0.
bool CkuvPlotRenderer::testLayoutFlag(LayoutFlag flag) const { return (int(d_data->layoutFlags) & int(flag)) != 0; }
void CkuvPlotRenderer::setLayoutFlags(LayoutFlags flags) { d_data->layoutFlags = flags; }
CkuvPlotRenderer::LayoutFlags CkuvPlotRenderer::layoutFlags() const { return d_data->layoutFlags; }

void CkuvPlotRenderer::renderTo(CkuvPlot *plot, CkuvImage &image) const
{
    CkuvPaintDevice device(&image);
    renderTo(plot, device);
}

void CkuvPlotRenderer::renderTo(CkuvPlot *plot, CkuvPaintDevice &device) const
{
    int w = 0, h = 0;
    if (const CkuvImage *image = device.paintDevice()) {
        w = image->width();
        h = image->height();
    } else if (const CkuvSurfaceView *view = device.paintEGLDevice()) {
        w = view->width();
        h = view->height();
    } else if (cairo_surface_t *surface = device.cairoSurface()) {
        // For other kinds of cairo surface w and h stay 0, and the size test below ends the call
        // before a painter is opened.
        if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
            w = cairo_image_surface_get_width(surface);
            h = cairo_image_surface_get_height(surface);
        }
    }
    if (w <= 0 || h <= 0)
        return;
    CkuvPainter painter(&device);
    // A device that names no clip region leaves its whole target open.
    if (device.clipRegion().isEmpty())
        painter.setClipRect(CkuvRect(0, 0, w, h), KUV::ReplaceClip);
    render(plot, &painter, CkuvRectF(0, 0, w, h));
}

void CkuvPlotRenderer::renderTo(CkuvPlot *plot, CkuvWidget &widget) const
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return;
    CkuvPainter painter(&widget);
    render(plot, &painter, CkuvRectF(0, 0, widget.width(), widget.height()));
}

bool CkuvPlotRenderer::renderDocument(CkuvPlot *plot, const std::string &fileName, const CkuvSize &size) const
{
    // render draws nothing for a plot of size 0 x 0; without this test a plain white file would be
    // written and reported as a success.
    if (!plot || size.width() <= 0 || size.height() <= 0 || plot->size().isEmpty()) {
        kuvDebug("CkuvPlotRenderer::renderDocument: nothing to render into %s", fileName.c_str());
        return false;
    }
    CkuvImage image(size.width(), size.height(), KUV::FormatArgb32);
    // The white shows wherever nothing is painted over it, for instance around the canvas when
    // NoPlotBackground is set.
    image.fill(CkuvRgba(255, 255, 255));
    renderTo(plot, image);
    if (image.toPng(fileName) != 0) {
        kuvDebug("CkuvPlotRenderer::renderDocument: cannot write %s", fileName.c_str());
        return false;
    }
    return true;
}

// Works in a fixed order: adjust margins, compute the layout, build the maps, paint, put the
// margins back. There is no return between the first margin change and the final loop; a new one
// there would leave the live plot with altered margins.
void CkuvPlotRenderer::render(CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &plotRect) const
{
    // Written as !(x > 0) rather than x <= 0, the tests also turn away a rectangle whose width or
    // height is NaN.
    if (!plot || !painter || !(plotRect.width() > 0) || !(plotRect.height() > 0) ||
        (plot->width() == 0 && plot->height() == 0))
        return;
    CkuvPlotLayout *layout = plot->plotLayout();
    const bool frameAroundScales = testLayoutFlag(FrameAroundScales);

    // The contents margins are taken off only when the background is painted. With margins of 10
    // on each side, a target of 800 x 600 at 0,0 leaves 780 x 580 at 10,10; with NoPlotBackground
    // the layout gets the full target.
    CkuvRectF layoutRect = plotRect;
    if (!testDiscardFlag(NoPlotBackground)) {
        CkuvPlotPainter::drawBackgound(painter, plotRect, plot);
        int left = 0, top = 0, right = 0, bottom = 0;
        plot->getContentsMargins(&left, &top, &right, &bottom);
        layoutRect = CkuvRectF(plotRect.x() + left, plotRect.y() + top, plotRect.width() - left - right,
                               plotRect.height() - top - bottom);
    }

    int canvasMargins[AxisCount];
    int axisMargins[AxisCount] = {0, 0, 0, 0};
    for (int axis = 0; axis < AxisCount; ++axis) {
        // Saved for each axis whatever the flags, because updateCanvasMargins may overwrite the
        // values further down.
        canvasMargins[axis] = layout->canvasMargin(axis);
        if (!frameAroundScales)
            continue;
        if (CkuvPlotScaleWidget *w = plot->axisWidget(axis)) {
            axisMargins[axis] = w->margin();
            // With a margin of 0 the scale sits directly against the frame. This has to happen
            // before the layout is activated, and renderScale later receives the same 0 as its
            // base distance.
            w->setMargin(0);
        }
        if (!plot->axisEnabled(axis)) {
            // The frame is drawn one pixel outside the canvas on that side.
            switch (axis) {
            case CkuvPlot::YLeft: layoutRect = CkuvRectF(layoutRect.x() + 1, layoutRect.y(), layoutRect.width() - 1, layoutRect.height()); break;
            case CkuvPlot::YRight: layoutRect = CkuvRectF(layoutRect.x(), layoutRect.y(), layoutRect.width() - 1, layoutRect.height()); break;
            case CkuvPlot::XTop: layoutRect = CkuvRectF(layoutRect.x(), layoutRect.y() + 1, layoutRect.width(), layoutRect.height() - 1); break;
            case CkuvPlot::XBottom: layoutRect = CkuvRectF(layoutRect.x(), layoutRect.y(), layoutRect.width(), layoutRect.height() - 1); break;
            }
        }
    }

    int options = CkuvPlotLayout::SkipScrollBars;
    // When the frame goes around the scales, renderCanvas draws a line of its own instead of the
    // canvas frame, so the layout must not reserve room for one.
    if (frameAroundScales || testDiscardFlag(NoCanvasFrame))
        options |= CkuvPlotLayout::SkipFrames;
    if (testDiscardFlag(NoLegend))
        options |= CkuvPlotLayout::SkipLegend;
    if (testDiscardFlag(NoTitle))
        options |= CkuvPlotLayout::SkipTitle;
    if (testDiscardFlag(NoFooter))
        options |= CkuvPlotLayout::SkipFooter;
    CkuvPlotLayout::Options layoutOptions;
    layoutOptions |= CkuvPlotLayout::Options(CkuvPlotLayout::SkipScrollBars);
    // The choices were gathered in a plain int; here each set bit is carried over into the typed
    // flags that activate takes.
    for (int flag : {CkuvPlotLayout::SkipFrames, CkuvPlotLayout::SkipLegend, CkuvPlotLayout::SkipTitle, CkuvPlotLayout::SkipFooter})
        if (options & flag)
            layoutOptions |= CkuvPlotLayout::Option(flag);
    layout->activate(plot, layoutRect, layoutOptions);

    CkuvPlotScaleMap maps[AxisCount];
    buildCanvasMaps(plot, layout->canvasRect(), maps);
    // The margin hints need maps, and the maps need a canvas rectangle, so a first layout has to
    // exist before the margins can be known. If a margin was set, layout and maps are computed
    // once more; the hints are not asked again after that.
    if (updateCanvasMargins(plot, layout->canvasRect(), maps)) {
        layout->activate(plot, layoutRect, layoutOptions);
        buildCanvasMaps(plot, layout->canvasRect(), maps);
    }

    painter->save();
    painter->setWorldMatrix(CkuvMatrix(), true);
    // The canvas goes first and the axes last, so an axis ends up on top where the parts overlap.
    renderCanvas(plot, painter, layout->canvasRect(), maps);
    if (!testDiscardFlag(NoTitle) && plot->titleLabel() && !plot->titleLabel()->text().isEmpty())
        renderTitle(plot, painter, layout->titleRect());
    if (!testDiscardFlag(NoFooter) && plot->footerLabel() && !plot->footerLabel()->text().isEmpty())
        renderFooter(plot, painter, layout->footerRect());
    if (!testDiscardFlag(NoLegend) && plot->legend() && !plot->legend()->isEmpty())
        renderLegend(plot, painter, layout->legendRect());
    for (int axis = 0; axis < AxisCount; ++axis) {
        const CkuvPlotScaleWidget *w = plot->axisWidget(axis);
        if (!w)
            continue;
        int start = 0, end = 0;
        // start and end are the distances kept free at the two ends of the scale. buildCanvasMaps
        // asks for the same hint, so both have to stay in step.
        w->getBorderDistHint(start, end);
        renderScale(plot, painter, axis, start, end, w->margin(), layout->scaleRect(axis));
    }
    painter->restore();

    for (int axis = 0; axis < AxisCount; ++axis) {
        // The widget margins were saved and zeroed only for FrameAroundScales; without it
        // axisMargins holds just zeros and must not be written back.
        if (frameAroundScales)
            if (CkuvPlotScaleWidget *w = plot->axisWidget(axis))
                w->setMargin(axisMargins[axis]);
        layout->setCanvasMargin(canvasMargins[axis], axis);
    }
    // The layout still holds rectangles computed for this target, so it is invalidated once the
    // margins are back.
    layout->invalidate();
}

// The label is used without a null test; render calls this only for a label with text. The colour
// comes from the Active group, whatever state the label is in on screen.
void CkuvPlotRenderer::renderTitle(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const
{
    const CkuvPlotTextLabel *label = plot->titleLabel();
    painter->setFont(label->font());
    painter->setPen(CkuvPen(label->palette().brush(CkuvPalette::Active, CkuvPalette::Text).color()));
    label->text().draw(painter, rect);
}

void CkuvPlotRenderer::renderFooter(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const
{
    const CkuvPlotTextLabel *label = plot->footerLabel();
    painter->setFont(label->font());
    painter->setPen(CkuvPen(label->palette().brush(CkuvPalette::Active, CkuvPalette::Text).color()));
    label->text().draw(painter, rect);
}

void CkuvPlotRenderer::renderLegend(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const
{
    // The last argument follows the plot background: it is false when NoPlotBackground is set.
    if (const CkuvPlotAbstractLegend *legend = plot->legend())
        legend->renderLegend(painter, rect, !testDiscardFlag(NoPlotBackground));
}

// Places the axis line at baseDist from the side of rect that faces the canvas and shortens it by
// startDist and endDist. For YLeft with rect.top() 20, height 400 and distances 5 and 7, it starts
// at y 25 with length 388 and so ends at 413, the same two values buildCanvasMaps uses.
void CkuvPlotRenderer::renderScale(const CkuvPlot *plot, CkuvPainter *painter, int axisId, int startDist, int endDist,
                                   int baseDist, const CkuvRectF &rect) const
{
    if (!plot->axisEnabled(axisId))
        return;
    const CkuvPlotScaleWidget *constWidget = plot->axisWidget(axisId);
    CkuvPlotScaleWidget *widget = const_cast<CkuvPlotScaleWidget *>(constWidget);
    if (widget->isColorBarEnabled() && widget->colorBarWidth() > 0) {
        widget->drawColorBar(painter, widget->colorBarRect(rect));
        // The colour bar lies between the canvas and the axis line, so it pushes the line
        // outwards. A margin of 4, a bar of 10 and a spacing of 2 give 16; with rect.right() at
        // 60, a left axis then stands at x = 60 - 1 - 16 = 43.
        baseDist += widget->colorBarWidth() + widget->spacing();
    }
    painter->save();
    double x = 0, y = 0, length = 0;
    CkuvPlotScaleDraw::Alignment align = CkuvPlotScaleDraw::BottomScale;
    switch (axisId) {
    case CkuvPlot::YLeft:
        align = CkuvPlotScaleDraw::LeftScale;
        x = rect.right() - 1.0 - baseDist;
        y = rect.top() + startDist;
        length = rect.height() - startDist - endDist;
        break;
    case CkuvPlot::YRight:
        align = CkuvPlotScaleDraw::RightScale;
        x = rect.left() + baseDist;
        y = rect.top() + startDist;
        length = rect.height() - startDist - endDist;
        break;
    case CkuvPlot::XBottom:
        align = CkuvPlotScaleDraw::BottomScale;
        x = rect.left() + startDist;
        y = rect.top() + baseDist;
        length = rect.width() - startDist - endDist;
        break;
    case CkuvPlot::XTop:
        align = CkuvPlotScaleDraw::TopScale;
        x = rect.left() + startDist;
        y = rect.bottom() - 1.0 - baseDist;
        length = rect.width() - startDist - endDist;
        break;
    // The painter was saved above, so this early way out has to restore it as well.
    default: painter->restore(); return;
    }
    widget->drawTitle(painter, align, rect);
    painter->setFont(widget->font());
    CkuvPlotScaleDraw *sd = widget->scaleDraw();
    // The scale draw is the widget's own object. Its position and length are kept here and set
    // back after drawing, or the axis on screen would take over the target's geometry.
    const CkuvPointF oldPos = sd->pos();
    const double oldLength = sd->length();
    sd->move(x, y);
    sd->setLength(length);
    CkuvPalette palette = widget->palette();
    palette.setCurrentColorGroup(CkuvPalette::Active);
    sd->draw(painter, palette);
    sd->move(oldPos);
    sd->setLength(oldLength);
    painter->restore();
}

// Has two separate paths: a plain black frame line around the canvas for FrameAroundScales,
// otherwise the canvas's own background, clip shape and frame. In both, the items are clipped and
// the clip is removed again by restore.
void CkuvPlotRenderer::renderCanvas(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &canvasRect,
                                    const CkuvPlotScaleMap maps[]) const
{
    const CkuvWidget *canvas = plot->canvas();
    if (!canvas)
        return;
    if (testLayoutFlag(FrameAroundScales)) {
        // The line runs just outside the canvas. A canvas of 400 x 300 at 50,20 gives 401 x 301 at
        // 49,19, so the vertical edges are at x 49 and 450 while the canvas covers columns 50 to
        // 449.
        CkuvRectF r(canvasRect.x() - 1, canvasRect.y() - 1, canvasRect.width() - 1 + 2, canvasRect.height() - 1 + 2);
        painter->save();
        painter->setPen(CkuvPen(CkuvRgba(0, 0, 0), 1));
        if (!testDiscardFlag(NoCanvasBackground))
            painter->setBrush(canvas->palette().brush(CkuvPalette::Current, plot->backgroundRole()));
        else
            painter->setBrush(CkuvBrush());
        CkuvPlotPainter::drawRect(painter, r);
        painter->restore();
        painter->save();
        painter->setClipRect(roundedRect(canvasRect));
        plot->drawItems(painter, canvasRect, maps);
        painter->restore();
        return;
    }
    // Stays 0 when the frame is discarded or the canvas is not a CkuvPlotCanvas; the inner
    // rectangle then equals canvasRect and no frame is drawn at the end.
    int fw = 0;
    CkuvPath clipPath;
    const CkuvPlotCanvas *plotCanvas = isCanvas(canvas) ? static_cast<const CkuvPlotCanvas *>(canvas) : nullptr;
    if (!testDiscardFlag(NoCanvasFrame) && plotCanvas) {
        fw = plotCanvas->frameWidth();
        // Fractional edges are rounded inwards, so the border path does not reach beyond
        // canvasRect: a left edge of 50.4 becomes 51.
        const int left = int(std::ceil(canvasRect.left())), top = int(std::ceil(canvasRect.top()));
        const int right = int(std::floor(canvasRect.right())) - 2, bottom = int(std::floor(canvasRect.bottom())) - 2;
        clipPath = plotCanvas->borderPath(CkuvRect(CkuvPoint(left, top), CkuvPoint(right, bottom)));
    }
    // The frame width comes off on both sides: a width of 2 turns 400 x 300 into 396 x 296.
    const CkuvRectF inner(canvasRect.x() + fw, canvasRect.y() + fw, canvasRect.width() - 2 * fw,
                          canvasRect.height() - 2 * fw);
    painter->save();
    // Without a valid border path, which includes the case that no frame is wanted, the inner
    // rectangle is the clip.
    if (!clipPath.isValid())
        painter->setClipRect(roundedRect(inner));
    else
        painter->setClipPath(clipPath);
    if (!testDiscardFlag(NoCanvasBackground))
        CkuvPlotPainter::drawBackgound(painter, inner, canvas);
    plot->drawItems(painter, inner, maps);
    painter->restore();
    // Drawn after the restore, because the clip for the items would cut into the frame, and after
    // the items, so the frame covers them at the edge.
    if (fw > 0 && plotCanvas) {
        painter->save();
        const int frameStyle = plotCanvas->frameShadow() | plotCanvas->frameShape();
        if (plotCanvas->borderRadius() > 0)
            CkuvPlotPainter::drawRoundedFrame(painter, canvasRect, plotCanvas->borderRadius(),
                                              plotCanvas->borderRadius(), plotCanvas->palette(), fw, frameStyle);
        else
            CkuvPlotPainter::drawFrame(painter, canvasRect, plotCanvas->palette(), plotCanvas->foregroundRole(), fw,
                                       plotCanvas->midLineWidth(), frameStyle);
        painter->restore();
    }
}

// Fills one map per axis, so maps must have room for AxisCount entries. The layout has to be
// activated first, since enabled axes take their range from its scale rectangles.
void CkuvPlotRenderer::buildCanvasMaps(const CkuvPlot *plot, const CkuvRectF &canvasRect, CkuvPlotScaleMap maps[]) const
{
    const CkuvPlotLayout *layout = plot->plotLayout();
    for (int axis = 0; axis < AxisCount; ++axis) {
        CkuvPlotScaleMap &map = maps[axis];
        map.setTransformation(plot->axisScaleEngine(axis)->transformation());
        const CkuvPlotScaleDiv &sd = plot->axisScaleDiv(axis);
        map.setScaleInterval(sd.lowerBound(), sd.upperBound());
        const bool vertical = axis == CkuvPlot::YLeft || axis == CkuvPlot::YRight;
        double from = 0, to = 0;
        if (plot->axisEnabled(axis)) {
            const CkuvPlotScaleWidget *w = plot->axisWidget(axis);
            int s = 0, e = 0;
            w->getBorderDistHint(s, e);
            const CkuvRectF r = layout->scaleRect(axis);
            if (vertical)
                from = r.top() + r.height() - e, to = r.top() + s;
            else
                from = r.left() + s, to = r.left() + r.width() - e;
        } else {
            // A disabled axis has no scale to follow, so its range spans the canvas less the
            // margin, or all of it when the canvas is aligned to the scale. With left 50, width
            // 400 and margin 4, an x axis runs from 54 to 446.
            auto margin = [layout](int a) { return layout->alignCanvasToScale(a) ? 0 : layout->canvasMargin(a); };
            if (vertical)
                from = canvasRect.top() + canvasRect.height() - margin(axis), to = canvasRect.top() + margin(axis);
            else
                from = canvasRect.left() + margin(axis), to = canvasRect.left() + canvasRect.width() - margin(axis);
        }
        map.setPaintInterval(from, to);
    }
}

// Overwrites margins in the plot's live layout, so a caller that wants the old ones back has to
// save them first, as render does.
bool CkuvPlotRenderer::updateCanvasMargins(CkuvPlot *plot, const CkuvRectF &canvasRect,
                                           const CkuvPlotScaleMap maps[]) const
{
    double margins[AxisCount];
    // The hint delivers left, top, right and bottom in that order; naming the axis for each keeps
    // the array indexed by axis id.
    plot->getCanvasMarginsHint(maps, canvasRect, margins[CkuvPlot::YLeft], margins[CkuvPlot::XTop],
                               margins[CkuvPlot::YRight], margins[CkuvPlot::XBottom]);
    bool changed = false;
    for (int axis = 0; axis < AxisCount; ++axis) {
        // A negative hint leaves the layout's margin as it is, while 0 counts as a real value.
        // Fractions are rounded up, so 3.2 becomes 4 and no space is lost. The result is true even
        // if the new margin equals the old one.
        if (margins[axis] >= 0.0) {
            plot->plotLayout()->setCanvasMargin(int(std::ceil(margins[axis])), axis);
            changed = true;
        }
    }
    return changed;
}

} // namespace Zarvik
