#include "painting/kuvpainter_p.h"
#include "painting/kuvpaintdevice.h"
#include "kernel/tools/kuvcairopath_p.h"
#include "painting/platform/kuvdefaultface_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarvik {

namespace {

// Colours reach cairo as c / 255 in every path (pen, brush, stops, text).
inline double channel(kuint8 c) { return c / 255.0; }

// Stands for "no clip" when a subtraction or xor starts from an unclipped
// painter; well inside cairo's fixed-point range.
const CkuvRect everything(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23);

} // namespace

void CkuvPainterData::open(cairo_surface_t *surface)
{
    fontId = faceId(font);
    clip = cairo_region_create();
    if (surface)
        cr = cairo_create(surface);
    if (cr)
        applyPen();
}

cairo_pattern_t *CkuvPainterData::makePattern(const CkuvBrush &brush, bool withSpread)
{
    cairo_pattern_t *p = nullptr;
    switch (brush.brushType()) {
    case KUV::SolidBrush: {
        const CkuvRgba c = brush.color();
        p = cairo_pattern_create_rgba(channel(c.red()), channel(c.green()), channel(c.blue()), channel(c.alpha()));
        break;
    }
    case KUV::ImageBrush: {
        const CkuvImage image = brush.image();
        if (image.surface()) {
            p = cairo_pattern_create_for_surface(image.surface());
            cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        }
        break;
    }
    case KUV::GradientBrush: {
        const CkuvGradient g = brush.gradient();
        if (g.type() == KUV::LinearGradient)
            p = cairo_pattern_create_linear(g.geometry(0), g.geometry(1), g.geometry(2), g.geometry(3));
        else if (g.type() == KUV::RadialGradient)
            p = cairo_pattern_create_radial(g.geometry(0), g.geometry(1), g.geometry(2), g.geometry(3),
                                            g.geometry(4), g.geometry(5));
        if (!p)
            break;
        for (int i = 0; i < g.size(); ++i) {
            const CkuvGradientStopData s = g.gradientStopDataAt(i);
            cairo_pattern_add_color_stop_rgba(p, s.position, channel(s.color.red()), channel(s.color.green()),
                                              channel(s.color.blue()), channel(s.color.alpha()));
        }
        if (withSpread)
            cairo_pattern_set_extend(p, cairo_extend_t(g.spread()));
        break;
    }
    default:
        break;
    }
    return p;
}

void CkuvPainterData::applyPen()
{
    if (pen.penType() == KUV::NoLine) {
        cairo_set_line_width(cr, 0);
        return;
    }
    if (pen.penType() == KUV::SolidLine) {
        cairo_set_dash(cr, nullptr, 0, 0);
    } else if (pen.penType() == KUV::DashLine) {
        dashes = pen.dashes();
        cairo_set_dash(cr, dashes.constData(), dashes.size(), pen.dashOffset());
    }
    const int cap = pen.penCap();
    if (cap >= KUV::ButtCap && cap <= KUV::SquareCap)
        cairo_set_line_cap(cr, cairo_line_cap_t(cap));
    const int join = pen.penJoin();
    if (join >= KUV::MiterJoin && join <= KUV::BevelJoin)
        cairo_set_line_join(cr, cairo_line_join_t(join));
    cairo_set_line_width(cr, pen.widthF());
    if (pen.isReferenceBrush()) {
        if (stroke)
            cairo_pattern_destroy(stroke);
        stroke = makePattern(pen.brush(), true);
        if (stroke)
            cairo_set_source(cr, stroke);
    } else {
        const CkuvRgba c = pen.color();
        cairo_set_source_rgba(cr, channel(c.red()), channel(c.green()), channel(c.blue()), channel(c.alpha()));
    }
    cairo_set_antialias(cr, cairo_antialias_t(antialias));
}

void CkuvPainterData::buildFill()
{
    if (fill)
        cairo_pattern_destroy(fill);
    fill = makePattern(brush, false);
}

void CkuvPainterData::applyFont()
{
    if (cairo_font_face_t *face = font.styledFace()) {
        cairo_set_font_face(cr, face);
    } else if (cairo_font_face_t *system = kuvDefaultFace(font)) {
        cairo_set_font_face(cr, system);
    } else {
        cairo_select_font_face(cr, "default", font.italic() ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                               font.bold() ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_set_font_size(cr, font.fontSize());
}

void CkuvPainterData::useFont()
{
    fontId = faceId(font);
    if (cr)
        applyFont();
}

void CkuvPainterData::applyMatrix()
{
    if (!cr)
        return;
    cairo_matrix_t m;
    const double *v = matrix.dataPtr();
    cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    cairo_set_matrix(cr, &m);
}

void CkuvPainterData::applyClip()
{
    cairo_reset_clip(cr);
    pathClip = false;
    clipMatrix = matrix;
    if (!clipping)
        return;
    cairo_new_path(cr);
    const int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // An empty path clips everything away.
    cairo_clip(cr);
    cairo_new_path(cr);
}

namespace {

// Coordinates the direct pixel writes take: far inside cairo's fixed-point range.
const double directLimit = 1 << 20;

// Whether a matrix (cairo's order: xx, yx, xy, yy, x0, y0) only moves by whole pixels.
bool wholePixelShift(double xx, double yx, double xy, double yy, double x0, double y0)
{
    return xx == 1 && yx == 0 && xy == 0 && yy == 1 && x0 == std::floor(x0) && y0 == std::floor(y0);
}

} // namespace

// A path clip is narrowed in place anyway, and no clip at all becomes r
// either way. A region is re-applied under the current matrix, which gives
// the same pixels only while that is the matrix it was applied under and a
// whole-pixel shift, so that both clips are the same boxes.
bool CkuvPainterData::narrowsInPlace(const CkuvRect &r) const
{
    if (r.isEmpty())
        return false;
    if (pathClip || !clipping)
        return true;
    const double *m = matrix.dataPtr();
    return std::equal(m, m + 6, clipMatrix.dataPtr()) && wholePixelShift(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void CkuvPainterData::combineClip(const CkuvRegion &r, KUV::ClipOperation op)
{
    cairo_region_t *arg = r.dataPtr();
    if (op == KUV::UniteClip && !clipping)
        return; // everything united with r is still everything
    if (!clipping && (op == KUV::SubtractClip || op == KUV::XorClip)) {
        const cairo_rectangle_int_t all = {everything.x(), everything.y(), everything.width(), everything.height()};
        cairo_region_destroy(clip);
        clip = cairo_region_create_rectangle(&all);
    }
    if (op == KUV::ReplaceClip || (op == KUV::IntersectClip && !clipping)) {
        cairo_region_destroy(clip);
        clip = arg ? cairo_region_copy(arg) : cairo_region_create();
    } else if (arg) {
        switch (op) {
        case KUV::UniteClip: cairo_region_union(clip, arg); break;
        case KUV::IntersectClip: cairo_region_intersect(clip, arg); break;
        case KUV::SubtractClip: cairo_region_subtract(clip, arg); break;
        case KUV::XorClip: cairo_region_xor(clip, arg); break;
        default: break;
        }
    } else if (op == KUV::IntersectClip) {
        cairo_region_destroy(clip);
        clip = cairo_region_create();
    }
    clipping = true;
}

// cairo centres the pen on the path, so a one-pixel pen along whole
// coordinate n would straddle pixels n-1 and n (smeared over both when
// smoothing, on n-1 alone when not). Such a stroke is moved half a pixel right
// and down so that it covers pixel n, ends included. Wider pens and fills
// stay as they are.
void CkuvPainterData::strokePath(bool whole)
{
    const double width = cairo_get_line_width(cr);
    if (!whole || width <= 0 || width > 1) {
        cairo_stroke(cr);
        return;
    }
    cairo_path_t *path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    cairo_append_path(cr, path);
    // A solid line covers both its end pixels, as it does along its length.
    if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_BUTT && cairo_get_dash_count(cr) == 0)
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_path_destroy(path);
}

// A solid one-pixel pen along a row or column of pixels, under a matrix that
// moves by whole pixels only, covers a rectangle of whole pixels exactly (see
// strokePath for whole coordinates; half-pixel ones with butt ends need no
// shift). In an opaque colour over anything that rectangle becomes the
// colour, however often it is covered, so such lines are written straight
// into an image where cairo's clip is whole rectangles; cairo's stroke costs
// several thousand instructions a line even for that.
namespace {

const long patternPixels = 64;

// n pixels from row on; long runs copied from a row of the pixel, which the
// C library does in vector-wide moves.
void fillRow(kuint32 *row, long n, kuint32 pixel, const kuint32 *pattern)
{
    if (n < 8) {
        for (long i = 0; i < n; ++i)
            row[i] = pixel;
        return;
    }
    for (; n > 0; n -= patternPixels, row += patternPixels)
        std::memcpy(row, pattern, std::size_t(std::min(n, patternPixels)) * sizeof(kuint32));
}

} // namespace

// Whether pixels may be written straight into cairo's target: an ARGB32
// image drawn on directly, plain source-over, a matrix moving by whole pixels.
bool CkuvPainterData::writableTarget(cairo_matrix_t *m) const
{
    if (op != CkuvPainter::CompositionSourceOver)
        return false;
    cairo_get_matrix(cr, m);
    if (!wholePixelShift(m->xx, m->yx, m->xy, m->yy, m->x0, m->y0) || std::fabs(m->x0) > directLimit ||
        std::fabs(m->y0) > directLimit)
        return false;
    cairo_surface_t *target = cairo_get_group_target(cr);
    if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double sx, sy, ox, oy;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    return sx == 1 && sy == 1 && ox == 0 && oy == 0;
}

// Writes the opaque colour c on boxes (device space, whole pixels) inside
// cairo's clip; false, nothing written, when the clip is not whole rectangles.
bool CkuvPainterData::writeBoxes(const CkuvRgba &c, const cairo_matrix_t &m)
{
    cairo_rectangle_list_t *clips = cairo_copy_clip_rectangle_list(cr);
    if (clips->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clips);
        return false;
    }
    // The clip comes in user space; whole there means whole on the device.
    for (int k = 0; k < clips->num_rectangles; ++k) {
        const cairo_rectangle_t &r = clips->rectangles[k];
        if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
            r.height != std::floor(r.height)) {
            cairo_rectangle_list_destroy(clips);
            return false;
        }
    }
    cairo_surface_t *target = cairo_get_target(cr);
    cairo_surface_flush(target);
    unsigned char *data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const long width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const kuint32 pixel = 0xff000000u | kuint32(c.red()) << 16 | kuint32(c.green()) << 8 | c.blue();
    const std::vector<long> &boxes = directBoxes;
    kuint32 pattern[patternPixels];
    std::fill_n(pattern, patternPixels, pixel);
    for (int k = 0; k < clips->num_rectangles; ++k) {
        const cairo_rectangle_t &r = clips->rectangles[k];
        const long cx0 = std::max(0L, long(r.x + m.x0)), cy0 = std::max(0L, long(r.y + m.y0));
        const long cx1 = std::min(width, long(r.x + r.width + m.x0));
        const long cy1 = std::min(height, long(r.y + r.height + m.y0));
        for (std::size_t i = 0; i < boxes.size(); i += 4) {
            const long x0 = std::max(cx0, boxes[i]), y0 = std::max(cy0, boxes[i + 1]);
            const long x1 = std::min(cx1, boxes[i + 2]), y1 = std::min(cy1, boxes[i + 3]);
            for (long y = y0; y < y1; ++y)
                fillRow(reinterpret_cast<kuint32 *>(data + y * stride) + x0, x1 - x0, pixel, pattern);
        }
    }
    cairo_rectangle_list_destroy(clips);
    cairo_surface_mark_dirty(target);
    cairo_new_path(cr);
    return true;
}

// A rectangle of whole pixels filled with an opaque solid brush and no pen.
// Large ones stay with cairo, whose fill moves pixels faster than the
// cost of its call.
bool CkuvPainterData::fillOpaqueRect(double x, double y, double w, double h)
{
    const double largest = 8192, limit = directLimit;
    if (std::fabs(w) * std::fabs(h) > largest || pen.penType() != KUV::NoLine || brush.brushType() != KUV::SolidBrush ||
        brush.color().alpha() != 255 || !fill || std::fabs(x) > limit || std::fabs(y) > limit ||
        std::fabs(w) > limit || std::fabs(h) > limit)
        return false;
    cairo_matrix_t m;
    if (!writableTarget(&m))
        return false;
    const double x1 = std::min(x, x + w), y1 = std::min(y, y + h);
    directBoxes.assign({long(x1 + m.x0), long(y1 + m.y0), long(x1 + std::fabs(w) + m.x0),
                        long(y1 + std::fabs(h) + m.y0)});
    return writeBoxes(brush.color(), m);
}

bool CkuvPainterData::fillOpaqueLines(const CkuvLineF *lines, int count, bool whole)
{
    const CkuvRgba c = pen.color();
    if (count <= 0 || pen.isReferenceBrush() || c.alpha() != 255 || cairo_get_line_width(cr) != 1 ||
        cairo_get_dash_count(cr) != 0)
        return false;
    const cairo_line_cap_t cap = cairo_get_line_cap(cr);
    if (cap == CAIRO_LINE_CAP_ROUND || (!whole && cap != CAIRO_LINE_CAP_BUTT))
        return false;
    cairo_matrix_t m;
    if (!writableTarget(&m))
        return false;
    // Each line's pixels in device space: x0, y0, x1, y1 (exclusive).
    const double limit = directLimit;
    std::vector<long> &boxes = directBoxes;
    boxes.clear();
    for (int i = 0; i < count; ++i) {
        const double x1 = lines[i].x1(), y1 = lines[i].y1(), x2 = lines[i].x2(), y2 = lines[i].y2();
        if ((x1 != x2 && y1 != y2) || (x1 == x2 && y1 == y2) || std::fabs(x1) > limit || std::fabs(x2) > limit ||
            std::fabs(y1) > limit || std::fabs(y2) > limit)
            return false;
        double left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2), bottom = std::max(y1, y2);
        if (whole) {
            right += 1;
            bottom += 1;
        } else {
            const bool across = y1 == y2 ? x1 == std::floor(x1) && x2 == std::floor(x2)
                                         : y1 == std::floor(y1) && y2 == std::floor(y2);
            const double centre = y1 == y2 ? y1 : x1;
            if (!across || centre - 0.5 != std::floor(centre))
                return false;
            if (y1 == y2) {
                top -= 0.5;
                bottom = top + 1;
            } else {
                left -= 0.5;
                right = left + 1;
            }
        }
        boxes.insert(boxes.end(), {long(left + m.x0), long(top + m.y0), long(right + m.x0), long(bottom + m.y0)});
    }
    return writeBoxes(c, m);
}

void CkuvPainterData::fillAndStroke(bool whole)
{
    const bool stroking = pen.penType() != KUV::NoLine;
    const bool filling = brush.brushType() != KUV::NoBrush && fill;
    if (filling) {
        cairo_save(cr);
        cairo_set_source(cr, fill);
        if (stroking)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
        cairo_restore(cr);
    }
    if (stroking)
        strokePath(whole);
    else
        cairo_new_path(cr);
}

CkuvTextExtentsCache CkuvPainterData::font_info_cache;

CkuvPainter::CkuvPainter(const CkuvPaintDevice *device) : d(new CkuvPainterData)
{
    if (!device) {
        d->open(nullptr);
        return;
    }
    if (const CkuvImage *image = device->paintDevice()) {
        d->image = image;
        d->open(image->surface());
    } else {
        d->open(device->cairoSurface());
    }
    d->device = device->cairoDevice();
    d->useFont();
    setFont(device->font());
    setOrigin(CkuvPointF(device->origin().x(), device->origin().y()));
    setClipRegion(device->clipRegion(), KUV::ReplaceClip);
}

CkuvPainter::CkuvPainter(const CkuvImage *image) : d(new CkuvPainterData)
{
    d->image = image;
    d->open(image ? image->surface() : nullptr);
    d->useFont();
}

CkuvPainter::~CkuvPainter()
{
    for (CkuvPainterData::Saved &s : d->stack)
        cairo_region_destroy(s.clip);
    if (d->clip)
        cairo_region_destroy(d->clip);
    if (d->fill)
        cairo_pattern_destroy(d->fill);
    if (d->stroke)
        cairo_pattern_destroy(d->stroke);
    if (d->cr)
        cairo_destroy(d->cr);
    delete d;
}

bool CkuvPainter::isValid() const { return d->cr != nullptr; }

void CkuvPainter::setPen(const CkuvPen &pen)
{
    d->pen = pen;
    if (d->cr)
        d->applyPen();
}

const CkuvPen &CkuvPainter::pen() const { return d->pen; }

void CkuvPainter::setBrush(const CkuvBrush &brush)
{
    d->brush = brush;
    if (d->cr)
        d->buildFill();
}

const CkuvBrush &CkuvPainter::brush() const { return d->brush; }

void CkuvPainter::setFont(const CkuvFont &font)
{
    // fontId and cairo's font always follow d->font, so the same face, style and size need
    // neither a new id nor cairo calls: only the colour, read when text is drawn, may differ.
    const CkuvFont &old = d->font;
    const bool sameFace = font.dataPtr() == old.dataPtr() && font.fontSize() == old.fontSize() &&
                          font.bold() == old.bold() && font.italic() == old.italic() && font.key() == old.key();
    d->font = font;
    if (sameFace)
        return;
    d->fontId = CkuvPainterData::faceId(font);
    if (d->cr)
        d->applyFont();
}

const CkuvFont &CkuvPainter::font() const { return d->font; }

void CkuvPainter::setAntialiased(AntialiasMode mode)
{
    if (!d->cr)
        return;
    d->antialias = mode;
    cairo_set_antialias(d->cr, cairo_antialias_t(mode));
}

CkuvPainter::AntialiasMode CkuvPainter::antialiased() const { return AntialiasMode(d->antialias); }

void CkuvPainter::setFillRule(KUV::FillRule rule)
{
    if (!d->cr)
        return;
    d->fillRule = rule;
    cairo_set_fill_rule(d->cr, cairo_fill_rule_t(rule));
}

KUV::FillRule CkuvPainter::fillRule() const { return KUV::FillRule(d->fillRule); }

void CkuvPainter::setCompositionOperator(CompositionOperator op)
{
    if (op == d->op)
        return;
    d->op = op;
    if (d->cr) {
        cairo_set_operator(d->cr, cairo_operator_t(op));
        d->op = cairo_get_operator(d->cr);
    }
}

CkuvPainter::CompositionOperator CkuvPainter::compositionOperator() const { return CompositionOperator(d->op); }

void CkuvPainter::setMatrix(const CkuvMatrix &m)
{
    d->matrix = m;
    d->applyMatrix();
}

void CkuvPainter::setWorldMatrix(const CkuvMatrix &m, bool combine)
{
    d->matrix = combine ? m * d->matrix : m;
    d->applyMatrix();
}

CkuvMatrix CkuvPainter::matrix() const { return d->matrix; }

void CkuvPainterData::changeMatrix(void (CkuvMatrix::*change)(double, double), double a, double b)
{
    if (!cr)
        return;
    (matrix.*change)(a, b);
    applyMatrix();
}

void CkuvPainter::rotate(double degrees)
{
    if (!d->cr)
        return;
    d->matrix.rotate(degrees);
    d->applyMatrix();
}

void CkuvPainter::translate(double dx, double dy) { d->changeMatrix(&CkuvMatrix::translate, dx, dy); }
void CkuvPainter::shear(double sh, double sv) { d->changeMatrix(&CkuvMatrix::shear, sh, sv); }
void CkuvPainter::scale(double sx, double sy) { d->changeMatrix(&CkuvMatrix::scale, sx, sy); }

void CkuvPainter::setOrigin(const CkuvPointF &p)
{
    d->origin = p;
    resetMatrix();
}

CkuvPointF CkuvPainter::origin() const { return d->origin; }

void CkuvPainter::resetMatrix()
{
    d->matrix.reset();
    d->matrix.translate(d->origin.x(), d->origin.y());
    d->applyMatrix();
}

void CkuvPainter::setClipRegion(const CkuvRegion &r, KUV::ClipOperation op)
{
    if (!d->cr || op < KUV::ReplaceClip || op > KUV::XorClip)
        return;
    if (d->pathClip && op == KUV::IntersectClip) {
        // Narrow the path clip in place: cairo intersects a new clip with the old.
        d->combineClip(r, KUV::ReplaceClip);
        cairo_new_path(d->cr);
        for (const CkuvRect &rect : r.rects())
            cairo_rectangle(d->cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(d->cr);
        return;
    }
    d->combineClip(r, op);
    d->applyClip();
}

void CkuvPainter::setClipRect(const CkuvRect &r, KUV::ClipOperation op)
{
    setClipRegion(r.isEmpty() ? CkuvRegion() : CkuvRegion(r), op);
}

void CkuvPainter::setClipPath(const CkuvPath &path)
{
    if (!d->cr)
        return;
    resetClip();
    if (!path.isValid())
        return;
    cairo_new_path(d->cr);
    kuvTraceCairoPath(d->cr, path);
    cairo_clip(d->cr);
    cairo_new_path(d->cr);
    d->pathClip = true;
}

void CkuvPainter::resetClip()
{
    if (!d->cr)
        return;
    cairo_region_destroy(d->clip);
    d->clip = cairo_region_create();
    d->clipping = false;
    d->applyClip();
}

void CkuvPainter::save()
{
    if (!d->cr)
        return;
    cairo_save(d->cr);
    d->stack.push_back(CkuvPainterData::Saved{d->pen, d->brush, d->font, d->fontId, cairo_region_copy(d->clip),
                                              d->clipping, d->pathClip, d->clipMatrix, d->matrix, d->origin,
                                              d->antialias, d->fillRule, d->op});
}

void CkuvPainter::restore()
{
    if (!d->cr || d->stack.empty())
        return;
    cairo_restore(d->cr);
    CkuvPainterData::Saved &s = d->stack.back();
    d->pen = s.pen;
    d->brush = s.brush;
    d->font = s.font;
    d->fontId = s.fontId;
    cairo_region_destroy(d->clip);
    d->clip = s.clip;
    d->clipping = s.clipping;
    d->pathClip = s.pathClip;
    d->clipMatrix = s.clipMatrix;
    d->matrix = s.matrix;
    d->origin = s.origin;
    d->antialias = s.antialias;
    d->fillRule = s.fillRule;
    d->op = s.op;
    d->stack.pop_back();
    d->buildFill();
}

} // namespace Zarvik
