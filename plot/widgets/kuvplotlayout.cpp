#include "plot/widgets/kuvplotlayout.h"

#include "kernel/tools/kuvregion.h"
#include "plot/widgets/kuvplot.h"
#include "plot/items/kuvplotabstractlegend.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "plot/items/kuvplottextlabel.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

enum { YLeft = 0, YRight = 1, XBottom = 2, XTop = 3 };

bool validAxis(int axis) { return axis >= 0 && axis < 4; }

// A floating rectangle by its edges (right = x + width); moving one edge keeps the other.
struct Edges {
    double left, top, right, bottom;
    explicit Edges(const CkuvRectF &r) : left(r.x()), top(r.y()), right(r.x() + r.width()), bottom(r.y() + r.height()) {}
    CkuvRectF rect() const { return CkuvRectF(left, top, right - left, bottom - top); }
};

double defaultRatio(int position) { return position <= CkuvPlot::LegendRight ? 0.5 : 0.33; }

} // namespace

struct CkuvPlotLayout::PrivateData {
    CkuvRectF titleRect, footerRect, legendRect, canvasRect;
    CkuvRectF scaleRect[4];

    struct LayoutData {
        struct {
            int frameWidth = 0, hScrollExtent = 0, vScrollExtent = 0;
            CkuvSize hint = CkuvSize(-1, -1);
        } legend;
        struct Label {
            CkuvPlotText text;
            int frameWidth = 0;
        } title, footer;
        struct Scale {
            bool isEnabled = false;
            const CkuvPlotScaleWidget *scaleWidget = nullptr;
            CkuvFont scaleFont;
            int start = 0, end = 0;
            double tickOffset = 0.0;
            int dimWithoutTitle = 0;
        } scale[4];
        int contentsMargins[4] = {0, 0, 0, 0};

        void init(const CkuvPlot *plot, const CkuvRectF &rect);
    } layoutData;

    CkuvPlot::LegendPosition legendPos = CkuvPlot::LegendBottom;
    double legendRatio = 0.33;
    int spacing = 5;
    int canvasMargin[4] = {4, 4, 4, 4};
    bool alignCanvasToScales[4] = {false, false, false, false};
};

void CkuvPlotLayout::PrivateData::LayoutData::init(const CkuvPlot *plot, const CkuvRectF &rect)
{
    if (const CkuvPlotAbstractLegend *l = plot->legend()) {
        legend.frameWidth = l->frameWidth();
        legend.hScrollExtent = l->scrollExtent(KUV::Horizontal);
        legend.vScrollExtent = l->scrollExtent(KUV::Vertical);
        const CkuvSize hint = l->sizeHint();
        const int w = std::min(hint.width(), int(std::floor(rect.width())));
        int h = l->heightForWidth(w);
        if (h < 1)
            h = hint.height();
        legend.hint = CkuvSize(w, h);
    }
    auto takeLabel = [](Label &out, const CkuvPlotTextLabel *label) {
        out.frameWidth = 0;
        out.text = CkuvPlotText();
        if (!label)
            return;
        out.text = label->text();
        if (!out.text.testPaintAttribute(CkuvPlotText::PaintUsingTextFont))
            out.text.setFont(label->font());
        out.frameWidth = label->frameWidth();
    };
    takeLabel(title, plot->titleLabel());
    takeLabel(footer, plot->footerLabel());
    for (int axis = 0; axis < 4; ++axis) {
        Scale &s = scale[axis];
        s = Scale();
        if (!plot->axisEnabled(axis))
            continue;
        const CkuvPlotScaleWidget *sw = plot->axisWidget(axis);
        s.isEnabled = true;
        s.scaleWidget = sw;
        s.scaleFont = sw->font();
        s.start = sw->startBorderDist();
        s.end = sw->endBorderDist();
        s.tickOffset = sw->margin();
        if (sw->scaleDraw()->hasComponent(CkuvPlotAbstractScaleDraw::Ticks))
            s.tickOffset += sw->scaleDraw()->maxTickLength();
        s.dimWithoutTitle = sw->dimForLength(65535, s.scaleFont);
        if (!sw->title().isEmpty())
            s.dimWithoutTitle -= sw->titleHeightForWidth(65535);
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (const CkuvWidget *canvas = plot->canvas())
        canvas->getContentsMargins(&left, &top, &right, &bottom);
    contentsMargins[YLeft] = left;
    contentsMargins[XTop] = top;
    contentsMargins[YRight] = right;
    contentsMargins[XBottom] = bottom;
}

CkuvPlotLayout::CkuvPlotLayout() : d_data(new PrivateData)
{
    setLegendPosition(CkuvPlot::LegendBottom);
    setCanvasMargin(4);
    setAlignCanvasToScales(false);
    invalidate();
}

CkuvPlotLayout::~CkuvPlotLayout() { delete d_data; }

void CkuvPlotLayout::setCanvasMargin(int margin, int axis)
{
    margin = std::max(margin, -1);
    if (axis == -1) {
        for (int &m : d_data->canvasMargin)
            m = margin;
    } else if (validAxis(axis)) {
        d_data->canvasMargin[axis] = margin;
    }
}

int CkuvPlotLayout::canvasMargin(int axis) const { return validAxis(axis) ? d_data->canvasMargin[axis] : 0; }

void CkuvPlotLayout::setAlignCanvasToScales(bool on)
{
    for (bool &a : d_data->alignCanvasToScales)
        a = on;
}

void CkuvPlotLayout::setAlignCanvasToScale(int axis, bool on)
{
    if (validAxis(axis))
        d_data->alignCanvasToScales[axis] = on;
}

bool CkuvPlotLayout::alignCanvasToScale(int axis) const
{
    return validAxis(axis) && d_data->alignCanvasToScales[axis];
}

void CkuvPlotLayout::setSpacing(int spacing) { d_data->spacing = std::max(spacing, 0); }

int CkuvPlotLayout::spacing() const { return d_data->spacing; }

void CkuvPlotLayout::setLegendPosition(CkuvPlot::LegendPosition position, double ratio)
{
    if (position < CkuvPlot::LegendLeft || position > CkuvPlot::LegendTop)
        return;
    if (ratio > 1.0)
        ratio = 1.0;
    if (!(ratio > 0.0))
        ratio = defaultRatio(position);
    d_data->legendPos = position;
    d_data->legendRatio = ratio;
}

void CkuvPlotLayout::setLegendPosition(CkuvPlot::LegendPosition position) { setLegendPosition(position, 0.0); }

CkuvPlot::LegendPosition CkuvPlotLayout::legendPosition() const { return d_data->legendPos; }

void CkuvPlotLayout::setLegendRatio(double ratio) { setLegendPosition(d_data->legendPos, ratio); }

double CkuvPlotLayout::legendRatio() const { return d_data->legendRatio; }

void CkuvPlotLayout::setTitleRect(const CkuvRectF &rect) { d_data->titleRect = rect; }
CkuvRectF CkuvPlotLayout::titleRect() const { return d_data->titleRect; }
void CkuvPlotLayout::setFooterRect(const CkuvRectF &rect) { d_data->footerRect = rect; }
CkuvRectF CkuvPlotLayout::footerRect() const { return d_data->footerRect; }
void CkuvPlotLayout::setLegendRect(const CkuvRectF &rect) { d_data->legendRect = rect; }
CkuvRectF CkuvPlotLayout::legendRect() const { return d_data->legendRect; }
void CkuvPlotLayout::setCanvasRect(const CkuvRectF &rect) { d_data->canvasRect = rect; }
CkuvRectF CkuvPlotLayout::canvasRect() const { return d_data->canvasRect; }

void CkuvPlotLayout::setScaleRect(int axis, const CkuvRectF &rect)
{
    if (validAxis(axis))
        d_data->scaleRect[axis] = rect;
}

CkuvRectF CkuvPlotLayout::scaleRect(int axis) const
{
    return validAxis(axis) ? d_data->scaleRect[axis] : CkuvRectF();
}

void CkuvPlotLayout::invalidate()
{
    d_data->titleRect = d_data->footerRect = d_data->legendRect = d_data->canvasRect = CkuvRectF();
    for (CkuvRectF &r : d_data->scaleRect)
        r = CkuvRectF();
}

CkuvSize CkuvPlotLayout::minimumSizeHint(const CkuvPlot *plot) const
{
    struct ScaleHint {
        int w = 0, h = 0, minStart = 0, minEnd = 0, tickOffset = 0;
    } hints[4];
    const CkuvWidget *canvas = plot->canvas();
    int left = 0, top = 0, right = 0, bottom = 0;
    if (canvas)
        canvas->getContentsMargins(&left, &top, &right, &bottom);
    const int fw = left;
    int canvasBorder[4];
    for (int axis = 0; axis < 4; ++axis) {
        canvasBorder[axis] = fw + d_data->canvasMargin[axis] + 1;
        if (!plot->axisEnabled(axis))
            continue;
        const CkuvPlotScaleWidget *sw = plot->axisWidget(axis);
        ScaleHint &sh = hints[axis];
        const CkuvSize hint = sw->minimumSizeHint();
        sh.w = hint.width();
        sh.h = hint.height();
        sw->getBorderDistHint(sh.minStart, sh.minEnd);
        if (sw->scaleDraw()->hasComponent(CkuvPlotAbstractScaleDraw::Ticks))
            sh.tickOffset = sw->margin() + int(std::ceil(sw->scaleDraw()->maxTickLength()));
    }
    for (int axis = 0; axis < 4; ++axis) {
        ScaleHint &sh = hints[axis];
        if ((axis == XBottom || axis == XTop) && sh.w != 0) {
            if (sh.minStart > canvasBorder[YLeft] && hints[YLeft].w != 0)
                sh.w -= std::min(sh.minStart - canvasBorder[YLeft], hints[YLeft].w);
            if (sh.minEnd > canvasBorder[YRight] && hints[YRight].w != 0)
                sh.w -= std::min(sh.minEnd - canvasBorder[YRight], hints[YRight].w);
        }
        if ((axis == YLeft || axis == YRight) && sh.h != 0) {
            if (sh.minStart > canvasBorder[XBottom] && hints[XBottom].h != 0)
                sh.h -= std::min(sh.minStart - canvasBorder[XBottom], hints[XBottom].tickOffset);
            if (sh.minEnd > canvasBorder[XTop] && hints[XTop].h != 0)
                sh.h -= std::min(sh.minEnd - canvasBorder[XTop], hints[XTop].tickOffset);
        }
    }
    const CkuvSize canvasMin = canvas ? canvas->minimumSize() : CkuvSize(0, 0);
    int w = hints[YLeft].w + hints[YRight].w +
            std::max(std::max(hints[XBottom].w, hints[XTop].w) + left + right + 2, canvasMin.width());
    int h = hints[XBottom].h + hints[XTop].h +
            std::max(std::max(hints[YLeft].h, hints[YRight].h) + top + bottom + 2, canvasMin.height());

    const bool bothY = plot->axisEnabled(YLeft) && plot->axisEnabled(YRight);
    const int yWidths = hints[YLeft].w + hints[YRight].w;
    for (const CkuvPlotTextLabel *label : {plot->titleLabel(), plot->footerLabel()}) {
        if (!label || label->text().isEmpty())
            continue;
        int labelW = bothY ? w : w - yWidths;
        int labelH = label->heightForWidth(labelW);
        if (labelH > labelW) {
            w = labelW = labelH;
            if (!bothY)
                w += yWidths;
            labelH = label->heightForWidth(labelW);
        }
        h += labelH + d_data->spacing;
    }

    const CkuvPlotAbstractLegend *legend = plot->legend();
    if (legend && !legend->isEmpty()) {
        const double ratio = d_data->legendRatio;
        const bool vertical = d_data->legendPos == CkuvPlot::LegendLeft || d_data->legendPos == CkuvPlot::LegendRight;
        if (vertical) {
            int legendW = legend->sizeHint().width();
            const int legendH = legend->heightForWidth(legendW);
            if (legend->frameWidth() > 0)
                w += d_data->spacing;
            if (legendH > h)
                legendW += legend->scrollExtent(KUV::Horizontal);
            if (ratio < 1.0)
                legendW = std::min(legendW, int(w / (1.0 - ratio)));
            w += legendW + d_data->spacing;
        } else {
            const int legendW = std::min(legend->sizeHint().width(), w);
            int legendH = legend->heightForWidth(legendW);
            if (legend->frameWidth() > 0)
                h += d_data->spacing;
            if (ratio < 1.0)
                legendH = std::min(legendH, int(h / (1.0 - ratio)));
            h += legendH + d_data->spacing;
        }
    }
    return CkuvSize(w, h);
}

CkuvRectF CkuvPlotLayout::layoutLegend(Options options, const CkuvRectF &rect) const
{
    const CkuvSize hint = d_data->layoutData.legend.hint;
    const double ratio = d_data->legendRatio;
    int dim;
    if (d_data->legendPos == CkuvPlot::LegendLeft || d_data->legendPos == CkuvPlot::LegendRight) {
        dim = std::min(hint.width(), int(rect.width() * ratio));
        if (!(options & SkipScrollBars) && hint.height() > rect.height())
            dim += d_data->layoutData.legend.hScrollExtent;
    } else {
        dim = std::min(hint.height(), int(rect.height() * ratio));
        dim = std::max(dim, d_data->layoutData.legend.vScrollExtent);
    }
    CkuvRectF r = rect;
    switch (d_data->legendPos) {
    case CkuvPlot::LegendLeft: r.setWidth(dim); break;
    case CkuvPlot::LegendRight: r = CkuvRectF(rect.x() + rect.width() - dim, rect.y(), dim, rect.height()); break;
    case CkuvPlot::LegendTop: r.setHeight(dim); break;
    default: r = CkuvRectF(rect.x(), rect.y() + rect.height() - dim, rect.width(), dim); break;
    }
    return r;
}

CkuvRectF CkuvPlotLayout::alignLegend(const CkuvRectF &canvasRect, const CkuvRectF &legendRect) const
{
    const CkuvSize hint = d_data->layoutData.legend.hint;
    CkuvRectF r = legendRect;
    if (d_data->legendPos == CkuvPlot::LegendBottom || d_data->legendPos == CkuvPlot::LegendTop) {
        if (hint.width() < canvasRect.width())
            r = CkuvRectF(canvasRect.x(), r.y(), canvasRect.width(), r.height());
    } else {
        if (hint.height() < canvasRect.height())
            r = CkuvRectF(r.x(), canvasRect.y(), r.width(), canvasRect.height());
    }
    return r;
}

void CkuvPlotLayout::expandLineBreaks(Options options, const CkuvRectF &rect, int &dimTitle, int &dimFooter,
                                      int dimAxes[4]) const
{
    const PrivateData::LayoutData &ld = d_data->layoutData;
    dimTitle = dimFooter = 0;
    for (int axis = 0; axis < 4; ++axis)
        dimAxes[axis] = 0;
    int backbone[4];
    for (int axis = 0; axis < 4; ++axis) {
        backbone[axis] = 0;
        if (!(options & SkipFrames))
            backbone[axis] += ld.contentsMargins[axis];
        if (!d_data->alignCanvasToScales[axis])
            backbone[axis] += d_data->canvasMargin[axis];
    }
    const bool oneY = ld.scale[YLeft].isEnabled != ld.scale[YRight].isEnabled;
    auto labelDim = [&](const PrivateData::LayoutData::Label &label, int skip, int &dim) {
        if ((options & skip) || label.text.isEmpty())
            return false;
        double w = rect.width();
        if (oneY)
            w -= dimAxes[YLeft] + dimAxes[YRight];
        int d = int(std::ceil(label.text.heightForWidth(w)));
        if (!(options & SkipFrames))
            d += 2 * label.frameWidth;
        if (d > dim) {
            dim = d;
            return true;
        }
        return false;
    };
    bool done = false;
    while (!done) {
        done = true;
        if (labelDim(ld.title, SkipTitle, dimTitle))
            done = false;
        if (labelDim(ld.footer, SkipFooter, dimFooter))
            done = false;
        for (int axis = 0; axis < 4; ++axis) {
            const PrivateData::LayoutData::Scale &s = ld.scale[axis];
            if (!s.isEnabled)
                continue;
            double length;
            if (axis == XBottom || axis == XTop) {
                length = rect.width() - dimAxes[YLeft] - dimAxes[YRight] - (s.start + s.end);
                if (dimAxes[YRight] > 0)
                    length -= 1;
                length += std::min(dimAxes[YLeft], s.start - backbone[YLeft]);
                length += std::min(dimAxes[YRight], s.end - backbone[YRight]);
            } else {
                length = rect.height() - dimAxes[XTop] - dimAxes[XBottom] - (s.start + s.end) - 1;
                if (dimAxes[XBottom] <= 0)
                    length -= 1;
                if (dimAxes[XTop] <= 0)
                    length -= 1;
                if (dimAxes[XBottom] > 0)
                    length += std::min(ld.scale[XBottom].tickOffset, double(s.start - backbone[XBottom]));
                if (dimAxes[XTop] > 0)
                    length += std::min(ld.scale[XTop].tickOffset, double(s.end - backbone[XTop]));
                if (dimTitle > 0)
                    length -= dimTitle + d_data->spacing;
            }
            int d = s.dimWithoutTitle;
            if (!s.scaleWidget->title().isEmpty())
                d += s.scaleWidget->titleHeightForWidth(int(std::floor(length)));
            if (d > dimAxes[axis]) {
                dimAxes[axis] = d;
                done = false;
            }
        }
    }
}

void CkuvPlotLayout::alignScales(Options options, CkuvRectF &canvasRect, CkuvRectF scaleRect[4]) const
{
    const PrivateData::LayoutData &ld = d_data->layoutData;
    const bool *aligned = d_data->alignCanvasToScales;
    int backbone[4];
    for (int axis = 0; axis < 4; ++axis) {
        backbone[axis] = 0;
        if (!aligned[axis])
            backbone[axis] += d_data->canvasMargin[axis];
        if (!(options & SkipFrames))
            backbone[axis] += ld.contentsMargins[axis];
    }
    auto valid = [](const CkuvRectF &r) { return r.width() > 0 && r.height() > 0; };
    Edges canvas(canvasRect);
    for (int axis = 0; axis < 4; ++axis) {
        if (!valid(scaleRect[axis]))
            continue;
        const double start = ld.scale[axis].start, end = ld.scale[axis].end;
        Edges a(scaleRect[axis]);
        if (axis == XBottom || axis == XTop) {
            const CkuvRectF &leftScale = scaleRect[YLeft];
            const double leftOffset = backbone[YLeft] - start;
            if (valid(leftScale)) {
                const double dx = leftOffset + leftScale.width();
                if (aligned[YLeft] && dx < 0.0)
                    canvas.left = std::max(canvas.left, a.left - dx);
                else
                    a.left = std::max(a.left + leftOffset, leftScale.x());
            } else if (aligned[YLeft] && leftOffset < 0) {
                canvas.left = std::max(canvas.left, a.left - leftOffset);
            } else if (leftOffset > 0) {
                a.left += leftOffset;
            }
            const CkuvRectF &rightScale = scaleRect[YRight];
            const double rightOffset = backbone[YRight] - end + 1;
            if (valid(rightScale)) {
                const double dx = rightOffset + rightScale.width();
                if (aligned[YRight] && dx < 0)
                    canvas.right = std::min(canvas.right, a.right + dx);
                a.right = std::min(a.right - rightOffset, rightScale.x() + rightScale.width());
            } else if (aligned[YRight] && rightOffset < 0) {
                canvas.right = std::min(canvas.right, a.right + rightOffset);
            } else if (rightOffset > 0) {
                a.right -= rightOffset;
            }
        } else {
            const CkuvRectF &bottomScale = scaleRect[XBottom];
            const double bottomOffset = backbone[XBottom] - end + 1;
            if (valid(bottomScale)) {
                const double dy = bottomOffset + bottomScale.height();
                if (aligned[XBottom] && dy < 0)
                    canvas.bottom = std::min(canvas.bottom, a.bottom + dy);
                else
                    a.bottom = std::min(a.bottom - bottomOffset, bottomScale.y() + ld.scale[XBottom].tickOffset);
            } else if (aligned[XBottom] && bottomOffset < 0) {
                canvas.bottom = std::min(canvas.bottom, a.bottom + bottomOffset);
            } else if (bottomOffset > 0) {
                a.bottom -= bottomOffset;
            }
            const CkuvRectF &topScale = scaleRect[XTop];
            const double topOffset = backbone[XTop] - start;
            if (valid(topScale)) {
                const double dy = topOffset + topScale.height();
                if (aligned[XTop] && dy < 0)
                    canvas.top = std::max(canvas.top, a.top - dy);
                else
                    a.top = std::max(a.top + topOffset,
                                     topScale.y() + topScale.height() - ld.scale[XTop].tickOffset);
            } else if (aligned[XTop] && topOffset < 0) {
                canvas.top = std::max(canvas.top, a.top - topOffset);
            } else if (topOffset > 0) {
                a.top += topOffset;
            }
        }
        scaleRect[axis] = a.rect();
    }
    canvasRect = canvas.rect();

    const bool frames = !(options & SkipFrames);
    for (int axis = 0; axis < 4; ++axis) {
        if (!valid(scaleRect[axis]))
            continue;
        const double start = ld.scale[axis].start, end = ld.scale[axis].end;
        Edges a(scaleRect[axis]);
        // The scale's ends follow the canvas edges of the scales it is aligned to.
        auto alignEnds = [&](double &lo, double &hi, double canvasLo, double canvasHi, int loAxis, int hiAxis) {
            if (aligned[loAxis])
                lo = canvasLo - start + (frames ? ld.contentsMargins[loAxis] : 0);
            if (aligned[hiAxis])
                hi = canvasHi - 1 + end - (frames ? ld.contentsMargins[hiAxis] : 0);
        };
        if (axis == XBottom || axis == XTop)
            alignEnds(a.left, a.right, canvas.left, canvas.right, YLeft, YRight);
        else
            alignEnds(a.top, a.bottom, canvas.top, canvas.bottom, XTop, XBottom);
        if (aligned[axis]) {
            switch (axis) {
            case XTop: a.bottom = canvas.top; break;
            case XBottom: a.top = canvas.bottom; break;
            case YLeft: a.right = canvas.left; break;
            default: a.left = canvas.right; break;
            }
        }
        scaleRect[axis] = a.rect();
    }
}

void CkuvPlotLayout::activate(const CkuvPlot *plot, const CkuvRectF &plotRect, Options options)
{
    invalidate();
    CkuvRectF rect = plotRect;
    d_data->layoutData.init(plot, rect);
    const int spacing = d_data->spacing;

    const CkuvPlotAbstractLegend *legend = plot->legend();
    if (!(options & SkipLegend) && legend && !legend->isEmpty()) {
        d_data->legendRect = layoutLegend(options, rect);
        const CkuvRegion region = CkuvRegion(rect.toRect()).subtracted(d_data->legendRect.toRect());
        rect = CkuvRectF(region.boundingRect());
        Edges e(rect);
        switch (d_data->legendPos) {
        case CkuvPlot::LegendLeft: e.left += spacing; break;
        case CkuvPlot::LegendRight: e.right -= spacing; break;
        case CkuvPlot::LegendTop: e.top += spacing; break;
        default: e.bottom -= spacing; break;
        }
        rect = e.rect();
    }

    int dimTitle = 0, dimFooter = 0, dimAxes[4] = {0, 0, 0, 0};
    expandLineBreaks(options, rect, dimTitle, dimFooter, dimAxes);
    const PrivateData::LayoutData &ld = d_data->layoutData;
    const bool oneY = ld.scale[YLeft].isEnabled != ld.scale[YRight].isEnabled;
    auto centre = [&](CkuvRectF r) {
        if (oneY)
            r = CkuvRectF(rect.x() + dimAxes[YLeft], r.y(), rect.width() - dimAxes[YLeft] - dimAxes[YRight], r.height());
        return r;
    };
    if (dimTitle > 0) {
        d_data->titleRect = CkuvRectF(rect.x(), rect.y(), rect.width(), dimTitle);
        Edges e(rect);
        e.top = d_data->titleRect.y() + dimTitle + spacing;
        d_data->titleRect = centre(d_data->titleRect);
        rect = e.rect();
    }
    if (dimFooter > 0) {
        d_data->footerRect = CkuvRectF(rect.x(), rect.y() + rect.height() - dimFooter, rect.width(), dimFooter);
        Edges e(rect);
        e.bottom = d_data->footerRect.y() - spacing;
        d_data->footerRect = centre(d_data->footerRect);
        rect = e.rect();
    }

    d_data->canvasRect = CkuvRectF(rect.x() + dimAxes[YLeft], rect.y() + dimAxes[XTop],
                                   rect.width() - dimAxes[YRight] - dimAxes[YLeft],
                                   rect.height() - dimAxes[XBottom] - dimAxes[XTop]);
    const CkuvRectF &c = d_data->canvasRect;
    for (int axis = 0; axis < 4; ++axis) {
        const int dim = dimAxes[axis];
        if (dim <= 0)
            continue;
        CkuvRectF r = c;
        switch (axis) {
        case YLeft: r = CkuvRectF(c.x() - dim, c.y(), dim, c.height()); break;
        case YRight: r = CkuvRectF(c.x() + c.width(), c.y(), dim, c.height()); break;
        case XBottom: r = CkuvRectF(c.x(), c.y() + c.height(), c.width(), dim); break;
        case XTop: r = CkuvRectF(c.x(), c.y() - dim, c.width(), dim); break;
        }
        d_data->scaleRect[axis] = r.normalized();
    }
    alignScales(options, d_data->canvasRect, d_data->scaleRect);
    if (d_data->legendRect.width() > 0 && d_data->legendRect.height() > 0)
        d_data->legendRect = alignLegend(d_data->canvasRect, d_data->legendRect);
}

} // namespace Zarvik
