#pragma once
// Drawing of style-sheet borders: four edges with their own widths, styles
// and brushes, and rounded corners, from painter primitives only.

#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "painting/kuvpainter.h"
#include "window/styles/kuvcssparser.h"

namespace Zarvik {

enum KuvCssEdge { EdgeTop = 0, EdgeRight = 1, EdgeBottom = 2, EdgeLeft = 3 };

// styles, widths and brushes in the order top, right, bottom, left; radii
// top-left, top-right, bottom-left, bottom-right.
KUV_EXPORT void cssDrawBorder(CkuvPainter *p, const CkuvRect &rect, const KuvCss::BorderStyle *styles,
                              const int *widths,
                              const CkuvBrush *brushes, const CkuvSize *radii);
KUV_EXPORT void cssNormalizeRadii(const CkuvRect &rect, const CkuvSize *radii, CkuvSize *tl, CkuvSize *tr,
                                  CkuvSize *bl, CkuvSize *br);
KUV_EXPORT void cssDrawEdge(CkuvPainter *p, double x1, double y1, double x2, double y2, double dw1, double dw2,
                            int edge, KuvCss::BorderStyle style, const CkuvBrush &brush);
KUV_EXPORT void cssDrawRoundedCorners(CkuvPainter *p, double x1, double y1, double x2, double y2,
                                      const CkuvSizeF &r1, const CkuvSizeF &r2, int edge,
                                      KuvCss::BorderStyle style,
                                      const CkuvBrush &brush);
// A border image: the image cut into nine parts by cuts (top, right, bottom,
// left, in image pixels), its corners drawn into the corners of rect whose
// sizes widths give (same order), its edges along the edges and its middle
// in the rest. Along an edge the horizontal (top, bottom, middle) or
// vertical (left, right, middle) tile mode applies: TileMode_Stretch scales
// the part to the length, TileMode_Repeat repeats it at the scale the edge's
// width gives, centred, cut at both ends, TileMode_Round repeats it a whole
// number of times, scaled to fit. Across an edge the part fills the width.
KUV_EXPORT void cssDrawBorderImage(CkuvPainter *p, const CkuvRect &rect, const CkuvImage &image, const int *cuts,
                                   const int *widths, int horizontalTile, int verticalTile);
// The pen of a border style; exposed for the tests of the dash patterns.
KUV_EXPORT CkuvPen cssPenFromStyle(const CkuvBrush &brush, double width, KuvCss::BorderStyle style);

} // namespace Zarvik
