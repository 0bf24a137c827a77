#pragma once
#include "kernel/tools/kuvpen.h"
#include "plot/items/kuvplotrasterdata.h"
#include "plot/items/kuvplotrasteritem.h"

#include <string>

namespace Zarvik {

class CkuvPlotColorMap;

// Raster data shown as a colour-mapped image, as contour lines, or both. An indexed-format
// colour map is shown through its colour table (colorTable at colorIndex of each value).
class KUV_EXPORT CkuvPlotSpectrogram : public CkuvPlotRasterItem {
public:
    enum DisplayMode { ImageDisplay = 1, ContourDisplay = 2 };

    explicit CkuvPlotSpectrogram(const std::string &title = std::string());
    ~CkuvPlotSpectrogram() override;

    int rtti() const override;

    // Owned; the previous data is deleted.
    void setData(CkuvPlotRasterData *data);
    const CkuvPlotRasterData *data() const;
    CkuvPlotRasterData *data();
    // Owned; a different map replaces and deletes the previous one.
    void setColorMap(CkuvPlotColorMap *colorMap);
    const CkuvPlotColorMap *colorMap() const;

    void setDisplayMode(DisplayMode mode, bool on = true);
    bool testDisplayMode(DisplayMode mode) const;
    void setDefaultContourPen(const CkuvPen &pen);
    void setDefaultContourPen(const CkuvRgba &color, double width = 0.0, KUV::PenType type = KUV::SolidLine);
    CkuvPen defaultContourPen() const;
    virtual CkuvPen contourPen(double level) const;
    void setConrecFlag(CkuvPlotRasterData::ConrecFlag flag, bool on);
    bool testConrecFlag(CkuvPlotRasterData::ConrecFlag flag) const;
    // Kept in ascending order.
    void setContourLevels(const CkuvList<double> &levels);
    CkuvList<double> contourLevels() const;

    CkuvPlotInterval interval(KUV::Axis axis) const override;
    CkuvRectF pixelHint(const CkuvRectF &area) const override;
    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;

    virtual CkuvSize contourRasterSize(const CkuvRectF &area, const CkuvRect &rect) const;
    virtual CkuvPlotRasterData::ContourLines renderContourLines(const CkuvRectF &rect, const CkuvSize &raster) const;
    virtual void drawContourLines(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                                  const CkuvPlotRasterData::ContourLines &lines) const;

protected:
    CkuvImage renderImage(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRectF &area,
                          const CkuvSize &imageSize) const override;
    void renderTile(const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap, const CkuvRect &tile,
                    CkuvImage &image) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
