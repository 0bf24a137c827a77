#pragma once
#include "plot/items/kuvplotitem.h"
#include "plot/items/kuvplotrasterdata.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <string>

namespace Zarvik {

// Base of the items that show a raster of values as an image over the canvas. It works out
// the visible part, the image resolution (screen pixels, or the raster's own grid when that is
// coarser), keeps the last image when asked to, applies a global alpha and paints the image;
// a derived class only renders an image for an area and a size.
class KUV_EXPORT CkuvPlotRasterItem : public CkuvPlotItem {
public:
    enum CachePolicy { NoCache = 0, PaintCache = 1 };
    enum PaintAttribute { PaintInDeviceResolution = 1 };

    explicit CkuvPlotRasterItem(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotRasterItem(const std::string &title);
    ~CkuvPlotRasterItem() override;

    // -1: none; clamped to -1..255. Alpha 0 draws nothing.
    void setAlpha(int alpha);
    int alpha() const;
    void setPaintAttribute(PaintAttribute attribute, bool on = true);
    bool testPaintAttribute(PaintAttribute attribute) const;
    void setCachePolicy(CachePolicy policy);
    CachePolicy cachePolicy() const;
    void invalidateCache();

    // Plot units of one raster pixel at its origin; empty: no grid known.
    virtual CkuvRectF pixelHint(const CkuvRectF &area) const;
    // 0 x, 1 y (2 z for derived items); invalid when unknown.
    virtual CkuvPlotInterval interval(KUV::Axis axis) const;

    CkuvRectF boundingRect() const override;
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;

    // How many images were rendered (cache misses), for callers that watch the cache.
    int renderCount() const;

protected:
    virtual CkuvImage renderImage(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &area,
                                  const CkuvSize &imageSize) const = 0;
    virtual CkuvPlotScaleMap imageMap(KUV::Orientation orientation, const CkuvPlotScaleMap &map,
                                      const CkuvRectF &area, const CkuvSize &imageSize, double pixelSize) const;
    CkuvImage compose(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &imageArea,
                      const CkuvRectF &paintRect, const CkuvSize &imageSize, bool doCache) const;

private:
    void init();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
