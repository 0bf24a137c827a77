#pragma once
#include "kernel/kuvflags.h"
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvrect.h"

#include <string>

namespace Zarvik {

class CkuvImage;
class CkuvPaintDevice;
class CkuvPainter;
class CkuvPlot;
class CkuvPlotScaleMap;
class CkuvWidget;

// Paints a whole plot (background, canvas with its items, title, footer, legend and axes) into
// any painter and rectangle, laid out anew for that rectangle, independent of the plot widget's
// own painting; the plot's layout and margins are put back afterwards.
class KUV_EXPORT CkuvPlotRenderer : public CkuvObject {
public:
    enum DiscardFlag {
        DiscardNone = 0x00,
        NoPlotBackground = 0x01,
        NoTitle = 0x02,
        NoLegend = 0x04,
        NoCanvasBackground = 0x08,
        NoFooter = 0x10,
        NoCanvasFrame = 0x20
    };
    typedef CkuvFlags<DiscardFlag> DiscardFlags;
    enum LayoutFlag { DefaultLayout = 0x00, FrameAroundScales = 0x01 };
    typedef CkuvFlags<LayoutFlag> LayoutFlags;

    explicit CkuvPlotRenderer(CkuvObject *parent = nullptr);
    ~CkuvPlotRenderer() override;

    void setDiscardFlag(DiscardFlag flag, bool on = true);
    bool testDiscardFlag(DiscardFlag flag) const;
    void setDiscardFlags(DiscardFlags flags);
    DiscardFlags discardFlags() const;
    void setLayoutFlag(LayoutFlag flag, bool on = true);
    bool testLayoutFlag(LayoutFlag flag) const;
    void setLayoutFlags(LayoutFlags flags);
    LayoutFlags layoutFlags() const;

    // The whole image is the target rectangle.
    void renderTo(CkuvPlot *plot, CkuvImage &image) const;
    // The whole target of the device: its image, its surface view or its cairo image surface,
    // whichever it holds, gives the size. A device without a target of known size gets nothing.
    void renderTo(CkuvPlot *plot, CkuvPaintDevice &device) const;
    // A widget is the target rectangle at its own size; call it from the widget's paint event.
    void renderTo(CkuvPlot *plot, CkuvWidget &widget) const;
    // Renders into a new image of the given size and writes it as PNG; false when nothing could
    // be rendered or written.
    bool renderDocument(CkuvPlot *plot, const std::string &fileName, const CkuvSize &size) const;

    virtual void render(CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &plotRect) const;
    virtual void renderTitle(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const;
    virtual void renderFooter(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const;
    virtual void renderScale(const CkuvPlot *plot, CkuvPainter *painter, int axisId, int startDist, int endDist,
                             int baseDist, const CkuvRectF &rect) const;
    virtual void renderCanvas(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &canvasRect,
                              const CkuvPlotScaleMap maps[]) const;
    virtual void renderLegend(const CkuvPlot *plot, CkuvPainter *painter, const CkuvRectF &rect) const;

    void buildCanvasMaps(const CkuvPlot *plot, const CkuvRectF &canvasRect, CkuvPlotScaleMap maps[]) const;
    bool updateCanvasMargins(CkuvPlot *plot, const CkuvRectF &canvasRect, const CkuvPlotScaleMap maps[]) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotRenderer::DiscardFlags)
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvPlotRenderer::LayoutFlags)

} // namespace Zarvik
