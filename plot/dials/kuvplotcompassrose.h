#pragma once
#include "kernel/tools/kuvpoint.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;

// What a compass draws inside its scale; north is a dial angle (clockwise from 3 o'clock).
class KUV_EXPORT CkuvPlotCompassRose {
public:
    CkuvPlotCompassRose();
    virtual ~CkuvPlotCompassRose();
    CkuvPlotCompassRose(const CkuvPlotCompassRose &) = delete;
    CkuvPlotCompassRose &operator=(const CkuvPlotCompassRose &) = delete;

    virtual void setPalette(const CkuvPalette &palette);
    const CkuvPalette &palette() const;
    virtual void draw(CkuvPainter *painter, const CkuvPointF &center, double radius, double north,
                      CkuvPalette::ColorGroup group = CkuvPalette::Active) const = 0;

private:
    CkuvPalette d_palette;
};

// Thorns from the centre, starting at north; each level doubles the angular step and, with a
// shrink factor below 1, is shorter than the one above it.
class KUV_EXPORT CkuvPlotSimpleCompassRose : public CkuvPlotCompassRose {
public:
    CkuvPlotSimpleCompassRose(int numThorns = 4, int numThornLevels = -1);
    ~CkuvPlotSimpleCompassRose() override;

    void setWidth(double width);
    double width() const;
    void setNumThorns(int count);
    int numThorns() const;
    void setNumThornLevels(int count);
    int numThornLevels() const;
    void setShrinkFactor(double factor);
    double shrinkFactor() const;

    void draw(CkuvPainter *painter, const CkuvPointF &center, double radius, double north,
              CkuvPalette::ColorGroup group = CkuvPalette::Active) const override;

    static void drawRose(CkuvPainter *painter, const CkuvPalette &palette, const CkuvPointF &center, double radius,
                         double north, double width, int numThorns, int numThornLevels, double shrinkFactor);
    // At least 4 and a multiple of 4.
    static int correctedThorns(int count);

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
