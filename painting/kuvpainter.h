#pragma once
// The one drawing interface: every widget, style and plot draws through a
// painter, which draws through a cairo context on an image surface.
// Angles of arcs, chords and pies are sixteenths of a degree (5760 a turn).

#include "kernel/kuvobject.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpath.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"

#include <string>
#include <vector>

namespace KUV {
// How a clip is combined with the painter's clip region.
enum ClipOperation { ReplaceClip = 0, UniteClip = 1, IntersectClip = 2, SubtractClip = 3, XorClip = 4 };
} // namespace KUV

namespace Zarvik {

class CkuvPaintDevice;
class CkuvSurfaceView;
struct CkuvPainterData;

class KUV_EXPORT CkuvPainter : public CkuvNoCopyable {
public:
    // cairo's own numbers, handed over unchanged.
    enum AntialiasMode {
        AntialiasDefault = 0,
        AntialiasNone = 1,
        AntialiasGray = 2,
        AntialiasSubpixel = 3,
        AntialiasFast = 4,
        AntialiasGood = 5,
        AntialiasBest = 6
    };
    enum CompositionOperator {
        CompositionClear = 0,
        CompositionSource = 1,
        CompositionSourceOver = 2,
        CompositionSourceIn = 3,
        CompositionSourceOut = 4,
        CompositionSourceAtop = 5,
        CompositionDestination = 6,
        CompositionDestinationOver = 7,
        CompositionDestinationIn = 8,
        CompositionDestinationOut = 9,
        CompositionDestinationAtop = 10,
        CompositionXor = 11,
        CompositionAdd = 12,
        CompositionSaturate = 13
    };
    // 0 to 3 are cairo's extend modes; 4 scales the image to the rectangle.
    enum ImageFillMode { FillNone = 0, FillRepeat = 1, FillReflect = 2, FillPad = 3, FillScaled = 4 };

    explicit CkuvPainter(const CkuvPaintDevice *device);
    explicit CkuvPainter(const CkuvImage *image);
    virtual ~CkuvPainter();

    bool isValid() const;

    void setPen(const CkuvPen &pen);
    const CkuvPen &pen() const;
    void setBrush(const CkuvBrush &brush);
    const CkuvBrush &brush() const;
    void setFont(const CkuvFont &font);
    const CkuvFont &font() const;

    void setAntialiased(AntialiasMode mode);
    AntialiasMode antialiased() const;
    void setFillRule(KUV::FillRule rule);
    KUV::FillRule fillRule() const;
    void setCompositionOperator(CompositionOperator op);
    CompositionOperator compositionOperator() const;

    void setMatrix(const CkuvMatrix &m);
    void setWorldMatrix(const CkuvMatrix &m, bool combine = false);
    CkuvMatrix matrix() const;
    void rotate(double degrees);
    void translate(double dx, double dy);
    void shear(double sh, double sv);
    void scale(double sx, double sy);
    void setOrigin(const CkuvPointF &p);
    CkuvPointF origin() const;
    void resetMatrix();

    void setClipRegion(const CkuvRegion &r, KUV::ClipOperation op = KUV::ReplaceClip);
    void setClipRect(const CkuvRect &r, KUV::ClipOperation op = KUV::ReplaceClip);
    void setClipPath(const CkuvPath &path);
    void resetClip();

    void save();
    void restore();

    // Pen only.
    void drawPoint(double x, double y);
    void drawPoint(const CkuvPointF &p) { drawPoint(p.x(), p.y()); }
    void drawPoints(const CkuvVector<CkuvPointF> &points);
    void drawPoints(const CkuvPointF *points, int count);
    void drawPoints(const CkuvPoint *points, int count);
    void drawLine(double x1, double y1, double x2, double y2);
    void drawLine(const CkuvLineF &line) { drawLine(line.x1(), line.y1(), line.x2(), line.y2()); }
    void drawLines(const CkuvVector<CkuvLineF> &lines);

    // Filled with the brush and outlined with the pen.
    void drawRect(double x, double y, double w, double h);
    void drawRect(const CkuvRectF &r) { drawRect(r.x(), r.y(), r.width(), r.height()); }
    void drawRects(const CkuvVector<CkuvRectF> &rects);
    void drawPolygon(const CkuvPolygonF &polygon);
    void drawPolygon(const CkuvPointF *points, int count);
    void drawPolygon(const CkuvPoint *points, int count);
    void drawPath(const CkuvPath &path);
    void drawEllipse(double x, double y, double w, double h);
    void drawEllipse(const CkuvRectF &r) { drawEllipse(r.x(), r.y(), r.width(), r.height()); }
    void drawRoundedRect(double x, double y, double w, double h, double xr, double yr,
                         KUV::SizeMode mode = KUV::RelativeSize);
    void drawRoundedRect(const CkuvRectF &r, double xr, double yr, KUV::SizeMode mode = KUV::RelativeSize)
    {
        drawRoundedRect(r.x(), r.y(), r.width(), r.height(), xr, yr, mode);
    }
    void drawArc(const CkuvRectF &r, int start, int span);
    void drawArc(double x, double y, double w, double h, int start, int span)
    {
        drawArc(CkuvRectF(x, y, w, h), start, span);
    }
    void drawChord(const CkuvRectF &r, int start, int span);
    void drawChord(double x, double y, double w, double h, int start, int span)
    {
        drawChord(CkuvRectF(x, y, w, h), start, span);
    }
    void drawPie(const CkuvRectF &r, int start, int span);
    void drawPie(double x, double y, double w, double h, int start, int span)
    {
        drawPie(CkuvRectF(x, y, w, h), start, span);
    }

    // Text, UTF-8. Alignment flags: 1 left, 2 right, 4 horizontal centre,
    // 0x20 top, 0x40 bottom, 0x80 vertical centre.
    int metricsText(const std::string &utf8);
    // The advance of a text in a font, without a device of the caller's.
    static int textWidth(const CkuvFont &font, const std::string &utf8);
    // boundingRect in a font, without a device of the caller's.
    static CkuvRectF textBounds(const CkuvFont &font, const CkuvRectF &r, const std::string &utf8, int flags);
    CkuvRectF boundingRect(const CkuvRectF &r, const std::string &text, int flags);

    // Measuring in a font with the painters' face and measurement cache,
    // without a device of the caller's.
    struct FontExtents {
        double ascent, descent, height, maxXAdvance, maxYAdvance;
    };
    struct TextExtents {
        double xBearing, yBearing, width, height, xAdvance, yAdvance;
    };
    static FontExtents fontExtents(const CkuvFont &font);
    static TextExtents textExtents(const CkuvFont &font, const std::string &utf8);
    // One advance per code point of utf8 (bad bytes count as U+FFFD), the
    // whole text turned into glyphs once: what line breaking needs without
    // a query per character.
    static void codePointAdvances(const CkuvFont &font, const std::string &utf8, std::vector<double> *advances);
    void drawTextItem(int x, int y, const std::string &text);
    void drawText(int x, int y, const std::string &text);
    void drawText(const CkuvRectF &r, const std::string &text, int flags, CkuvRectF *br = nullptr);
    void drawRotateText(const CkuvRectF &r, const std::string &text, int flags);

    void drawImage(const CkuvRectF &r, const CkuvImage &image, ImageFillMode mode);
    void drawImage(double x, double y, const CkuvImage &image);
    void drawImage(const CkuvRectF &target, const CkuvImage &image, const CkuvRectF &source);
    void drawTiledImage(double x, double y, double w, double h, const CkuvImage &image, int sx = 0, int sy = 0);
    void drawTiledImage(const CkuvRectF &r, const CkuvImage &image, const CkuvPointF &offset = CkuvPointF())
    {
        drawTiledImage(r.x(), r.y(), r.width(), r.height(), image, int(offset.x()), int(offset.y()));
    }
    void drawImage(const CkuvRectF &r, const CkuvSurfaceView &view, ImageFillMode mode);
    void drawImage(double x, double y, const CkuvSurfaceView &view);

private:
    CkuvPainterData *d;
};

} // namespace Zarvik
