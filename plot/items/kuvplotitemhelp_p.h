#pragma once
// Small helpers shared by the plot items: titles from plain strings, pens from colours,
// rounding rules and the plot painter's alignment test.

#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotitem.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/scales/kuvplottext.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace Zarvik {

// The text up to its first zero byte, as an automatic-format plot text.
inline CkuvPlotText kuvPlotTitle(const std::string &title)
{
    const char *s = title.c_str();
    return CkuvPlotText(CkuvString::fromAscii(s, int(std::strlen(s))), CkuvPlotText::AutoText);
}

inline CkuvPen kuvPlotPen(const CkuvRgba &color, double width, KUV::PenType type)
{
    return CkuvPen(color, width, type, KUV::ButtCap, KUV::MiterJoin);
}

// A colour map's 0xAARRGGBB as a colour.
inline CkuvRgba kuvPlotArgb(kuint32 c) { return CkuvRgba(kuint8(c >> 16), kuint8(c >> 8), kuint8(c), kuint8(c >> 24)); }

inline bool kuvPlotAligning(const CkuvPainter *painter) { return CkuvPlotPainter::roundingOn(painter); }

// Nearest integer, halves upwards (-2.5 gives -2).
inline double kuvPlotRoundUp(double v) { return std::floor(v + 0.5); }

// Nearest integer, halves away from zero.
inline double kuvPlotRoundAway(double v) { return std::round(v); }

inline bool kuvPlotDrawsLine(const CkuvPen &pen) { return pen.penType() != KUV::NoLine; }
inline bool kuvPlotFills(const CkuvBrush &brush) { return brush.brushType() != KUV::NoBrush; }

// Halves upwards like kuvPlotRoundUp, computed from the truncated parts as the sliders and the
// wheel always have, so that their step positions stay exactly as they were.
inline double kuvPlotNearestStep(double x)
{
    if (x >= 0.0)
        return std::trunc(x + 0.5);
    return std::trunc(x - 1.0) + std::trunc(x - std::trunc(x - 1.0) + 0.5);
}

// |a - b| within 1e-12 of the smaller magnitude.
inline bool kuvPlotFuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

template <class T>
struct CkuvPlotSameType {
    using type = T;
};

// A setter's common body: store value when it differs and tell the item that both its drawing
// and its legend entry changed.
template <class T>
void kuvPlotChange(CkuvPlotItem *item, T &field, const typename CkuvPlotSameType<T>::type &value)
{
    if (field == value)
        return;
    field = value;
    item->legendChanged();
    item->itemChanged();
}

// A transparent legend icon of the given size, painted by draw() (antialiased when the item
// asks for it); null for an empty size.
inline CkuvImage kuvPlotLegendIcon(const CkuvPlotItem *item, const CkuvSizeF &size,
                                   const std::function<void(CkuvPainter &)> &draw)
{
    if (size.width() <= 0 || size.height() <= 0)
        return CkuvImage();
    CkuvImage icon(int(size.width()), int(size.height()), KUV::FormatArgb32);
    if (icon.isNull())
        return icon;
    icon.fill(CkuvRgba(0, 0, 0, 0));
    CkuvPainter painter(&icon);
    if (item->testRenderHint(CkuvPlotItem::Antialiased))
        painter.setAntialiased(CkuvPainter::AntialiasFast);
    draw(painter);
    return icon;
}

// Swaps an owned object for another, deleting the old one; false (and nothing deleted) when
// it is the same object.
template <class T>
bool kuvPlotReplaceOwned(T *&field, T *value)
{
    if (value == field)
        return false;
    delete field;
    field = value;
    return true;
}

} // namespace Zarvik
