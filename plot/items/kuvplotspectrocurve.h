#pragma once
#include "plot/items/kuvplotseriesitem.h"
#include "plot/items/kuvplotseriesstore.h"

#include <string>

namespace Zarvik {

class CkuvPlotColorMap;

// 3D points drawn as dots at (x, y), coloured by z through a colour map over a colour range.
class KUV_EXPORT CkuvPlotSpectroCurve : public CkuvPlotSeriesItem, public CkuvPlotSeriesStore<CkuvPlotPoint3D> {
public:
    enum PaintAttribute { ClipDots = 1 };

    explicit CkuvPlotSpectroCurve(const CkuvPlotText &title = CkuvPlotText());
    explicit CkuvPlotSpectroCurve(const std::string &title);
    ~CkuvPlotSpectroCurve() override;

    int rtti() const override;

    void setSamples(const CkuvVector<CkuvPlotPoint3D> &samples);
    void setSamples(CkuvPlotSeriesData<CkuvPlotPoint3D> *series);

    void setPaintAttribute(PaintAttribute attribute, bool on = true);
    bool testPaintAttribute(PaintAttribute attribute) const;
    // Owned; a different map replaces and deletes the previous one.
    void setColorMap(CkuvPlotColorMap *colorMap);
    const CkuvPlotColorMap *colorMap() const;
    void setColorRange(const CkuvPlotInterval &range);
    CkuvPlotInterval colorRange() const;
    // Negative widths become 0.
    void setPenWidth(double width);
    double penWidth() const;

    void drawSeries(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                    const CkuvRectF &canvasRect, int from, int to) const override;

protected:
    virtual void drawDots(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
                          const CkuvRectF &canvasRect, int from, int to) const;

private:
    void init();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
