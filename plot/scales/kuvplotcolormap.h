#pragma once
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrgba.h"
#include "plot/scales/kuvplotinterval.h"

namespace Zarvik {

// Turns a value within an interval into a colour (0xAARRGGBB), either directly (RGB format)
// or as an index into a 256-entry colour table (indexed format).
class KUV_EXPORT CkuvPlotColorMap {
public:
    enum Format { RgbFormat = 0, IndexedFormat = 1 };

    explicit CkuvPlotColorMap(Format format = RgbFormat);
    virtual ~CkuvPlotColorMap();
    CkuvPlotColorMap(const CkuvPlotColorMap &) = delete;
    CkuvPlotColorMap &operator=(const CkuvPlotColorMap &) = delete;

    Format format() const { return m_format; }

    virtual kuint32 rgb(const CkuvPlotInterval &interval, double value) const = 0;
    virtual unsigned char colorIndex(const CkuvPlotInterval &interval, double value) const = 0;
    // rgb() of count values into out; maps override it to hoist the per-call work out of the loop.
    virtual void rgbLine(const CkuvPlotInterval &interval, const double *values, kuint32 *out, int count) const;
    // 256 colours from the minimum to the maximum; all zero for an invalid interval.
    virtual CkuvVector<kuint32> colorTable(const CkuvPlotInterval &interval) const;

private:
    Format m_format;
};

// Colours interpolated (or stepped) between stops at relative positions 0..1.
class KUV_EXPORT CkuvPlotLinearColorMap : public CkuvPlotColorMap {
public:
    enum Mode { StepColors = 0, InterpolatedColors = 1 };

    explicit CkuvPlotLinearColorMap(Format format = RgbFormat);
    CkuvPlotLinearColorMap(const CkuvRgba &color1, const CkuvRgba &color2, Format format = RgbFormat);
    ~CkuvPlotLinearColorMap() override;

    void setMode(Mode mode);
    Mode mode() const;
    void setColorInterval(const CkuvRgba &color1, const CkuvRgba &color2);
    // Positions outside [0, 1] (and NaN) are ignored.
    void addColorStop(double value, const CkuvRgba &color);
    CkuvVector<double> colorStops() const;
    CkuvRgba color1() const;
    CkuvRgba color2() const;

    kuint32 rgb(const CkuvPlotInterval &interval, double value) const override;
    unsigned char colorIndex(const CkuvPlotInterval &interval, double value) const override;
    void rgbLine(const CkuvPlotInterval &interval, const double *values, kuint32 *out, int count) const override;

private:
    struct PrivateData;
    PrivateData *d_data;
};

// One colour whose opacity follows the value: transparent at the minimum, opaque at the maximum.
class KUV_EXPORT CkuvPlotAlphaColorMap : public CkuvPlotColorMap {
public:
    explicit CkuvPlotAlphaColorMap(const CkuvRgba &color = CkuvRgba(128, 128, 128));
    ~CkuvPlotAlphaColorMap() override;

    void setColor(const CkuvRgba &color);
    CkuvRgba color() const;

    kuint32 rgb(const CkuvPlotInterval &interval, double value) const override;
    unsigned char colorIndex(const CkuvPlotInterval &interval, double value) const override;

private:
    CkuvRgba m_color;
    kuint32 m_rgb;    // the colour with alpha 0
    kuint32 m_rgbMax; // the colour with alpha 255
};

} // namespace Zarvik
