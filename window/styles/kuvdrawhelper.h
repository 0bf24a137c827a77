/*
 * Offers each shape in two forms, one with plain coordinates and one with points or a rectangle,
 * which lead to the same drawing code. Shaded shapes take their colours from the palette's current
 * group, so the caller picks that group in the palette before the call. The default arguments give
 * a one-pixel edge, with no middle line, where a line width can be chosen.
 */
#pragma once
// Three-dimensional lines, rectangles and panels in a palette's light, dark,
// mid and shadow colours, and flat rectangles in one colour. Each function
// hands the painter's pen and brush back as it found them. A null fill
// draws no fill.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "window/styles/kuvpalette.h"

namespace Zarvik {

class CkuvPainter;

// Lines are sunken by default, while the frames, panels and buttons below are raised. The far end
// is not painted: 0 to 10 covers 0 to 9.
KUV_EXPORT void kuvDrawShadeLine(CkuvPainter *p, int x1, int y1, int x2, int y2, const CkuvPalette &pal,
                                 bool sunken = true, int lineWidth = 1, int midLineWidth = 0);
KUV_EXPORT void kuvDrawShadeLine(CkuvPainter *p, const CkuvPoint &p1, const CkuvPoint &p2, const CkuvPalette &pal,
                                 bool sunken = true, int lineWidth = 1, int midLineWidth = 0);
// The border takes 2 * lineWidth + midLineWidth pixels on each side, so widths of 2 and 1 need 5.
KUV_EXPORT void kuvDrawShadeRect(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal,
                                 bool sunken = false, int lineWidth = 1, int midLineWidth = 0,
                                 const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawShadeRect(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken = false,
                                 int lineWidth = 1, int midLineWidth = 0, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawShadePanel(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal,
                                  bool sunken = false, int lineWidth = 1, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawShadePanel(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken = false,
                                  int lineWidth = 1, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawPlainRect(CkuvPainter *p, int x, int y, int w, int h, const CkuvRgba &color,
                                 int lineWidth = 1, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawPlainRect(CkuvPainter *p, const CkuvRect &r, const CkuvRgba &color, int lineWidth = 1,
                                 const CkuvBrush *fill = nullptr);
// The edge has a fixed width of two pixels a side. If either dimension is 4 or less it shrinks to
// one pixel and the fill is left out.
KUV_EXPORT void kuvDrawWinPanel(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal,
                                bool sunken = false, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawWinPanel(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken = false,
                                const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawWinButton(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal,
                                 bool sunken = false, const CkuvBrush *fill = nullptr);
KUV_EXPORT void kuvDrawWinButton(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken = false,
                                 const CkuvBrush *fill = nullptr);

} // namespace Zarvik
