/*
 * Draws bevelled lines, frames and panels, and flat frames, out of one-pixel strokes. The forms
 * that take plain coordinates do the work; those that take points or a rectangle unpack them and
 * call the first. The top and left edges are stroked first and the bottom and right ones after
 * them, so the order of the strokes decides who owns a shared corner. Panel and button in the
 * Windows style share one routine and differ in the four colours they pass. A keeper on the stack
 * puts the painter's pen and brush back at the end.
 */
#include "window/styles/kuvdrawhelper.h"

#include "kernel/kuvglobal.h"
#include "painting/kuvpainter.h"

namespace Zarvik {

namespace {

CkuvRgba roleColor(const CkuvPalette &pal, int role) { return pal.brush(CkuvPalette::Current, role).color(); }

// Thick edges are built from several of these strokes set one pixel apart, so a wider pen would
// make neighbouring strokes overlap.
CkuvPen thinPen(const CkuvRgba &c) { return CkuvPen(c, 1, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin); }

// An open path through three points.
void polyline(CkuvPainter *p, double x0, double y0, double x1, double y1, double x2, double y2)
{
    CkuvPointF pts[3] = {CkuvPointF(x0, y0), CkuvPointF(x1, y1), CkuvPointF(x2, y2)};
    p->drawPolygon(pts, 3);
}

// Keeps the painter's pen and brush for the length of one helper.
struct PenBrushKeeper {
    // Dereferences the painter, so a null painter has to be turned away before a keeper is built.
    explicit PenBrushKeeper(CkuvPainter *p) : painter(p), pen(p->pen()), brush(p->brush()) {}
    ~PenBrushKeeper()
    {
        painter->setPen(pen);
        painter->setBrush(brush);
    }
    CkuvPainter *painter;
    CkuvPen pen;
    CkuvBrush brush;
};

// Puts the brush back but leaves a default-constructed pen on the painter, so it runs under a
// PenBrushKeeper and after the strokes that need their own pen.
void fillRect(CkuvPainter *p, const CkuvBrush *fill, double x, double y, double w, double h)
{
    if (!fill)
        return;
    const CkuvBrush old = p->brush();
    p->setPen(CkuvPen());
    p->setBrush(*fill);
    p->drawRect(x, y, w, h);
    p->setBrush(old);
}

// c1 and c2 colour the outer ring, top-left then bottom-right; c3 and c4 do the same one pixel
// further in. At 0,0 with w = 10 and h = 8 the c1 path runs (0,6), (0,0), (8,0) and the c2 path
// (0,7), (9,7), (9,0), so c2 owns the two corners where the edges meet.
void drawWinShades(CkuvPainter *p, int x, int y, int w, int h, const CkuvRgba &c1, const CkuvRgba &c2,
                   const CkuvRgba &c3, const CkuvRgba &c4, const CkuvBrush *fill)
{
    if (w <= 1 || h <= 1)
        return;
    PenBrushKeeper keep(p);
    p->setPen(thinPen(c1));
    polyline(p, x, y + h - 2, x, y, x + w - 2, y);
    p->setPen(thinPen(c2));
    polyline(p, x, y + h - 1, x + w - 1, y + h - 1, x + w - 1, y);
    // The second ring and the fill need 5 pixels each way: at w = 5 the fill is one pixel wide, at
    // w = 4 nothing would be left. Smaller shapes keep the outer ring and get no fill, even if one
    // is passed.
    if (w > 4 && h > 4) {
        p->setPen(thinPen(c3));
        polyline(p, x + 1, y + h - 3, x + 1, y + 1, x + w - 3, y + 1);
        p->setPen(thinPen(c4));
        polyline(p, x + 1, y + h - 2, x + w - 2, y + h - 2, x + w - 2, y + 1);
        fillRect(p, fill, x + 2, y + 2, w - 4, h - 4);
    }
}

} // namespace

// Treats the line as a long thin frame centred on it, with mlw strokes of Mid between the two
// coloured edges. A slanted line matches neither branch and paints nothing. From (0,5) to (10,5)
// with lw 1 and mlw 1, tlw is 3 and y is 4, so rows 4 to 6 and columns 0 to 9 are used.
void kuvDrawShadeLine(CkuvPainter *p, int x1, int y1, int x2, int y2, const CkuvPalette &pal, bool sunken, int lw,
                      int mlw)
{
    if (!p || lw < 0 || mlw < 0) {
        kuvDebug("kuvDrawShadeLine invalid parameters.");
        return;
    }
    PenBrushKeeper keep(p);
    const int tlw = 2 * lw + mlw;
    const CkuvRgba first = roleColor(pal, sunken ? CkuvPalette::Dark : CkuvPalette::Light);
    const CkuvRgba second = roleColor(pal, sunken ? CkuvPalette::Light : CkuvPalette::Dark);
    p->setBrush(CkuvBrush());
    p->setPen(thinPen(first));
    if (y1 == y2) {
        // Integer division puts the odd row above the line when tlw is even: tlw 2 at y1 = 5 gives
        // rows 4 and 5.
        const int y = y1 - tlw / 2;
        if (x1 > x2)
            std::swap(x1, x2);
        // The far end is left out. The swap has to come first, or the wrong end would lose its
        // pixel.
        x2 -= 1;
        for (int i = 0; i < lw; ++i)
            polyline(p, x1 + i, y + tlw - 1 - i, x1 + i, y + i, x2 - i, y + i);
        if (mlw > 0) {
            p->setPen(thinPen(roleColor(pal, CkuvPalette::Mid)));
            for (int i = 0; i < mlw; ++i)
                p->drawLine(x1 + lw, y + lw + i, x2 - lw, y + lw + i);
        }
        p->setPen(thinPen(second));
        for (int i = 0; i < lw; ++i)
            polyline(p, x1 + i, y + tlw - 1 - i, x2 - i, y + tlw - 1 - i, x2 - i, y + 1 + i);
    } else if (x1 == x2) {
        // The same frame turned upright, but with other corners: the first colour crosses the full
        // width at the top, and the second begins lw pixels in and stops lw pixels below the top.
        const int x = x1 - tlw / 2;
        if (y1 > y2)
            std::swap(y1, y2);
        y2 -= 1;
        for (int i = 0; i < lw; ++i)
            polyline(p, x + i, y2, x + i, y1 + i, x + tlw - 1, y1 + i);
        if (mlw > 0) {
            p->setPen(thinPen(roleColor(pal, CkuvPalette::Mid)));
            for (int i = 0; i < mlw; ++i)
                p->drawLine(x + lw + i, y1 + lw, x + lw + i, y2);
        }
        p->setPen(thinPen(second));
        for (int i = 0; i < lw; ++i)
            polyline(p, x + lw, y2 - i, x + tlw - 1 - i, y2 - i, x + tlw - 1 - i, y1 + lw);
    }
}

void kuvDrawShadeLine(CkuvPainter *p, const CkuvPoint &p1, const CkuvPoint &p2, const CkuvPalette &pal, bool sunken,
                      int lw, int mlw)
{
    kuvDrawShadeLine(p, p1.x(), p1.y(), p2.x(), p2.y(), pal, sunken, lw, mlw);
}

// The frame is an outer ring of lw pixels, mlw rings of Mid, and an inner ring of lw with the two
// colours exchanged. With lw 2 and mlw 1, offsets 0 and 1 are the outer ring, 2 is Mid, and 3 and
// 4 are the inner ring.
void kuvDrawShadeRect(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal, bool sunken, int lw,
                      int mlw, const CkuvBrush *fill)
{
    if (w == 0 || h == 0)
        return;
    if (!p || w < 1 || h < 1 || lw < 0 || mlw < 0) {
        kuvDebug("kuvDrawShadeRect(): Invalid parameters");
        return;
    }
    PenBrushKeeper keep(p);
    const CkuvPen second = thinPen(roleColor(pal, sunken ? CkuvPalette::Light : CkuvPalette::Dark));
    p->setPen(thinPen(roleColor(pal, sunken ? CkuvPalette::Dark : CkuvPalette::Light)));
    const int x1 = x, y1 = y, x2 = x + w - 1, y2 = y + h - 1;
    const int m = lw + mlw;
    if (lw == 1 && mlw == 0) {
        p->drawRect(x1, y1, w - 2, h - 2);
        p->setPen(second);
        p->drawLine(x1 + 1, y1 + 1, x2 - 2, y1 + 1);
        p->drawLine(x1 + 1, y1 + 2, x1 + 1, y2 - 2);
        p->drawLine(x1, y2, x2, y2);
        p->drawLine(x2, y1, x2, y2 - 1);
    } else {
        for (int i = 0; i < lw; ++i) {
            const int k = m + i;
            p->drawLine(x1 + i, y2 - i, x1 + i, y1 + i);
            p->drawLine(x1 + i, y1 + i, x2 - i, y1 + i);
            p->drawLine(x1 + k, y2 - k, x2 - k, y2 - k);
            p->drawLine(x2 - k, y2 - k, x2 - k, y1 + k);
        }
        p->setPen(thinPen(roleColor(pal, CkuvPalette::Mid)));
        // The outline of drawRect reaches one pixel past the width it is given, hence the - 1.
        // With w = 20, lw = 2 and i = 0 it runs from offset 2 to offset 17, equally far from both
        // sides.
        for (int i = 0; i < mlw; ++i)
            p->drawRect(x1 + lw + i, y1 + lw + i, w - 2 * lw - 1 - 2 * i, h - 2 * lw - 1 - 2 * i);
        p->setPen(second);
        // On the outer ring these lines start one pixel in and leave the bottom-left and top-right
        // corners in the first colour; on the inner ring they run the full length and take those
        // corners over.
        for (int i = 0; i < lw; ++i) {
            const int k = m + i;
            p->drawLine(x1 + 1 + i, y2 - i, x2 - i, y2 - i);
            p->drawLine(x2 - i, y2 - i, x2 - i, y1 + i + 1);
            p->drawLine(x1 + k, y2 - k, x1 + k, y1 + k);
            p->drawLine(x1 + k, y1 + k, x2 - k, y1 + k);
        }
    }
    fillRect(p, fill, x + m, y + m, w - 2 * m, h - 2 * m);
}

void kuvDrawShadeRect(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken, int lw, int mlw,
                      const CkuvBrush *fill)
{
    kuvDrawShadeRect(p, r.left(), r.top(), r.width(), r.height(), pal, sunken, lw, mlw, fill);
}

void kuvDrawShadePanel(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal, bool sunken, int lw,
                       const CkuvBrush *fill)
{
    if (w == 0 || h == 0 || !p)
        return;
    if (w < 1 || h < 1 || lw < 0)
        kuvDebug("kuvDrawShadePanel() Invalid parameters.");
    PenBrushKeeper keep(p);
    CkuvRgba shade = roleColor(pal, CkuvPalette::Dark);
    CkuvRgba light = roleColor(pal, CkuvPalette::Light);
    // An edge in the same colour as the fill would vanish against it, so the neighbouring shade
    // takes its place.
    if (fill) {
        if (fill->color() == shade)
            shade = roleColor(pal, CkuvPalette::Shadow);
        if (fill->color() == light)
            light = roleColor(pal, CkuvPalette::Midlight);
    }
    CkuvVector<CkuvLineF> lines;
    p->setPen(thinPen(sunken ? shade : light));
    for (int i = 0; i < lw; ++i)
        lines.append(CkuvLineF(x + i, y + i, x + w - 1 - i, y + i));
    // The left edge starts on the outer column like the top edge, so no bare
    // column is left beside it.
    for (int j = 0; j < lw; ++j)
        lines.append(CkuvLineF(x + j, y + j, x + j, y + h - 2 - j));
    p->drawLines(lines);
    // Without this the first two edges would be drawn again in the second colour.
    lines.clear();
    p->setPen(thinPen(sunken ? light : shade));
    for (int i = 0; i < lw; ++i) {
        lines.append(CkuvLineF(x + i, y + h - 1 - i, x + w - 1 - i, y + h - 1 - i));
        lines.append(CkuvLineF(x + w - 1 - i, y + i, x + w - 1 - i, y + h - 1 - i));
    }
    p->drawLines(lines);
    // The fill lies between the edges.
    fillRect(p, fill, x + lw, y + lw, w - 2 * lw, h - 2 * lw);
}

void kuvDrawShadePanel(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken, int lw,
                       const CkuvBrush *fill)
{
    kuvDrawShadePanel(p, r.left(), r.top(), r.width(), r.height(), pal, sunken, lw, fill);
}

void kuvDrawPlainRect(CkuvPainter *p, int x, int y, int w, int h, const CkuvRgba &color, int lw,
                      const CkuvBrush *fill)
{
    if (w == 0 || h == 0 || !p)
        return;
    if (w <= 0 || h <= 0 || lw < 0)
        kuvDebug("kuvDrawPlainRect() Invalid parameters.");
    PenBrushKeeper keep(p);
    p->setPen(CkuvPen(color));
    p->setBrush(CkuvBrush(KUV::NoBrush));
    // Each ring sits one pixel further in and is two pixels smaller: with w = 10 the widths passed
    // are 9 and 7, which cover offsets 0 to 9 and 1 to 8.
    for (int i = 0; i < lw; ++i)
        p->drawRect(x + i, y + i, w - 1 - 2 * i, h - 1 - 2 * i);
    // Inside the lw rings, which cover x..x+w-1 and y..y+h-1.
    fillRect(p, fill, x + lw, y + lw, w - 2 * lw, h - 2 * lw);
}

void kuvDrawPlainRect(CkuvPainter *p, const CkuvRect &r, const CkuvRgba &color, int lw, const CkuvBrush *fill)
{
    kuvDrawPlainRect(p, r.left(), r.top(), r.width(), r.height(), color, lw, fill);
}

void kuvDrawWinPanel(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal, bool sunken,
                     const CkuvBrush *fill)
{
    if (!p)
        return;
    if (sunken)
        drawWinShades(p, x, y, w, h, roleColor(pal, CkuvPalette::Dark), roleColor(pal, CkuvPalette::Light),
                      roleColor(pal, CkuvPalette::Shadow), roleColor(pal, CkuvPalette::Midlight), fill);
    else
        drawWinShades(p, x, y, w, h, roleColor(pal, CkuvPalette::Light), roleColor(pal, CkuvPalette::Shadow),
                      roleColor(pal, CkuvPalette::Midlight), roleColor(pal, CkuvPalette::Dark), fill);
}

void kuvDrawWinPanel(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken, const CkuvBrush *fill)
{
    kuvDrawWinPanel(p, r.left(), r.top(), r.width(), r.height(), pal, sunken, fill);
}

// Unlike the panel, a sunken button has Shadow outside and Dark inside, and Button takes the place
// of Midlight in both states.
void kuvDrawWinButton(CkuvPainter *p, int x, int y, int w, int h, const CkuvPalette &pal, bool sunken,
                      const CkuvBrush *fill)
{
    if (!p)
        return;
    if (sunken)
        drawWinShades(p, x, y, w, h, roleColor(pal, CkuvPalette::Shadow), roleColor(pal, CkuvPalette::Light),
                      roleColor(pal, CkuvPalette::Dark), roleColor(pal, CkuvPalette::Button), fill);
    else
        drawWinShades(p, x, y, w, h, roleColor(pal, CkuvPalette::Light), roleColor(pal, CkuvPalette::Shadow),
                      roleColor(pal, CkuvPalette::Button), roleColor(pal, CkuvPalette::Dark), fill);
}

void kuvDrawWinButton(CkuvPainter *p, const CkuvRect &r, const CkuvPalette &pal, bool sunken, const CkuvBrush *fill)
{
    kuvDrawWinButton(p, r.left(), r.top(), r.width(), r.height(), pal, sunken, fill);
}

} // namespace Zarvik
