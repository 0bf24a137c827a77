/*
 * Holds a raster image as one counted reference to a cairo image surface, with the surface's
 * format, size and stride cached beside it. Constructors and PNG loaders hand a surface, or null
 * on failure, to adopt(), which drops the old reference and refreshes the cache. Code that touches
 * pixels flushes the surface first, writes to its memory and then marks it dirty, so that cairo's
 * drawing and direct access agree. Assignment shares the surface and the serial number, while
 * copy() and scaled() fill a new surface that has a new number.
 */
#include "kernel/tools/kuvimage.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Zarvik {

// The format, size and stride repeat what cairo reports for the surface. adopt() sets them
// together; with a null surface they are FormatInvalid and 0.
struct CkuvImageData {
    int format = KUV::FormatInvalid;
    int width = 0;
    int height = 0;
    int stride = 0;
    int serial = 0;
    cairo_surface_t *surface = nullptr;
    CkuvVector<kuint32> colorTable;
};

namespace {

// Images may be made on any thread (decoders, painters).
std::atomic<int> serialCounter(0);

int nextSerial()
{
    // The increment is atomic, so images made at the same moment on two threads get different
    // numbers. The first one given is 1.
    return ++serialCounter;
}

// A surface, or null when cairo refused it (bad size, format or memory).
cairo_surface_t *checked(cairo_surface_t *s)
{
    // cairo reports failure through an error surface, not a null pointer. Turning it into null
    // lets the rest of the code test the pointer alone.
    if (s && cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

cairo_surface_t *newSurface(int format, int width, int height)
{
    // Tested before the cast to cairo's enum: FormatInvalid (-1) and numbers above 4 end here.
    if (format < KUV::FormatArgb32 || format > KUV::FormatRgb16)
        return nullptr;
    return checked(cairo_image_surface_create(cairo_format_t(format), width, height));
}

// Copies the rows of src into dst (same format and height).
void copyRows(cairo_surface_t *src, cairo_surface_t *dst)
{
    // Drawing that cairo still holds back must reach memory before the bytes are read or
    // overwritten.
    cairo_surface_flush(src);
    cairo_surface_flush(dst);
    const unsigned char *from = cairo_image_surface_get_data(src);
    unsigned char *to = cairo_image_surface_get_data(dst);
    // The strides may differ, since the source can lie over caller memory with wider rows. The
    // smaller one bounds each row's copy.
    const int srcStride = cairo_image_surface_get_stride(src);
    const int dstStride = cairo_image_surface_get_stride(dst);
    const int rows = std::min(cairo_image_surface_get_height(src), cairo_image_surface_get_height(dst));
    if (from && to)
        for (int y = 0; y < rows; ++y)
            std::memcpy(to + y * dstStride, from + y * srcStride, size_t(std::min(srcStride, dstStride)));
    cairo_surface_mark_dirty(dst);
}

// PNG files larger than this are refused.
const kint64 maxPngBytes = 64 * 1024 * 1024;

// Reading position for readPngBytes(): at counts the bytes already handed over. The array is
// borrowed and must outlive the decoding.
struct PngBytes {
    const CkuvByteArray *bytes;
    int at;
};

cairo_status_t readPngBytes(void *closure, unsigned char *data, unsigned int length)
{
    PngBytes *in = static_cast<PngBytes *>(closure);
    // cairo wants exactly length bytes or an error, so a request past the end is not cut short.
    // With 10 bytes, at = 8 and length = 4, the test 4 > 2 fails the read.
    if (kint64(length) > kint64(in->bytes->size() - in->at))
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, in->bytes->constData() + in->at, length);
    in->at += int(length);
    return CAIRO_STATUS_SUCCESS;
}

// PNG bytes into a surface of our own, or null. cairo keeps the file's
// bytes with the decoded surface, and such a surface may not be marked
// dirty; flushing it lets them go, so it is kept as it is. Should they stay,
// the pixels go into a plain surface instead.
cairo_surface_t *decodePng(const CkuvByteArray &bytes)
{
    PngBytes in = {&bytes, 0};
    cairo_surface_t *png = checked(cairo_image_surface_create_from_png_stream(readPngBytes, &in));
    if (!png)
        return nullptr;
    const int format = cairo_image_surface_get_format(png);
    cairo_surface_flush(png);
    const unsigned char *kept = nullptr;
    unsigned long keptBytes = 0;
    cairo_surface_get_mime_data(png, CAIRO_MIME_TYPE_PNG, &kept, &keptBytes);
    if (!kept && format >= KUV::FormatArgb32 && format <= KUV::FormatRgb16)
        return png;
    // Also reached when the decoded format is outside the known range; newSurface() then gives
    // null, and so does this function.
    cairo_surface_t *s = newSurface(format, cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    if (s)
        copyRows(png, s);
    cairo_surface_destroy(png);
    return s;
}

// A PNG file is outside input: it is read through the file gate and
// decoded from memory.
cairo_surface_t *loadPng(const std::string &path)
{
    CkuvByteArray bytes;
    std::string why;
    if (!CkuvFileGate::readFile(path, maxPngBytes, &bytes, nullptr, &why)) {
        // A missing picture is the caller's to report.
        if (!CkuvFileGate::missing(why))
            kuvDebug("CkuvImage: cannot read %s: %s", path.c_str(), why.c_str());
        return nullptr;
    }
    return decodePng(bytes);
}

// Halves rounded; 255 and 0 alpha are exact.
inline kuint32 mulDiv255(kuint32 c, kuint32 a)
{
    // Divides by 255 with shifts: c = 200 and a = 128 give t = 25728, then (25728 + 100) >> 8 =
    // 100, where 25600 / 255 is 100.39.
    const kuint32 t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Scales the three colour bytes and keeps alpha: 0x80ff0000 becomes 0x80800000. Alpha 0 gives 0
// whatever the colour was.
inline kuint32 premultiply(kuint32 word)
{
    const kuint32 a = word >> 24;
    if (a == 255)
        return word;
    if (a == 0)
        return 0;
    return a << 24 | mulDiv255(word >> 16 & 0xff, a) << 16 | mulDiv255(word >> 8 & 0xff, a) << 8 |
           mulDiv255(word & 0xff, a);
}

// One word everywhere, in 16-byte stores (four at a time).
void fillWords(kuint32 *p, size_t count, kuint32 word)
{
    // Each round stores sixteen words and the last loop takes the 0 to 15 left over: 35 words are
    // two rounds and three single stores. memcpy allows a p that is not 16-byte aligned.
    typedef kuint32 Words __attribute__((vector_size(16)));
    const Words v = {word, word, word, word};
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        std::memcpy(p + i, &v, sizeof v);
        std::memcpy(p + i + 4, &v, sizeof v);
        std::memcpy(p + i + 8, &v, sizeof v);
        std::memcpy(p + i + 12, &v, sizeof v);
    }
    for (; i < count; ++i)
        p[i] = word;
}

// Draws src scaled to fill a w x h target.
void drawScaled(cairo_surface_t *src, int sw, int sh, cairo_surface_t *target, int w, int h)
{
    // The source size is a divisor below, so 0 must not get through.
    if (!src || !target || sw <= 0 || sh <= 0)
        return;
    cairo_t *cr = cairo_create(target);
    cairo_rectangle(cr, 0, 0, w, h);
    // Clipped before scaling, so the clip is in target pixels. Afterwards one unit is one source
    // pixel: a 100-pixel source on a 50-pixel target is drawn at 0.5, and cairo_paint() fills just
    // the clip.
    cairo_clip(cr);
    cairo_scale(cr, double(w) / sw, double(h) / sh);
    // A pattern of our own: the one cairo_set_source_surface makes, once its
    // extend is changed through cairo_get_source, was never freed.
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(src);
    // The filter reads past the edges: repeat them rather than fade out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this one can go before painting.
    cairo_pattern_destroy(pattern);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

} // namespace

// The other constructors delegate here, so d and a serial number exist before adopt() or
// copyFrom() uses them.
CkuvImage::CkuvImage() : d(new CkuvImageData)
{
    d->serial = nextSerial();
}

CkuvImage::CkuvImage(int width, int height, KUV::ImageFormat format) : CkuvImage()
{
    adopt(newSurface(format, width, height));
}

// cairo refuses a stride that does not suit the format and width, which leaves the image null;
// strideForWidth() gives a fitting one.
CkuvImage::CkuvImage(unsigned char *data, int width, int height, int stride, KUV::ImageFormat format) : CkuvImage()
{
    if (data && format >= KUV::FormatArgb32 && format <= KUV::FormatRgb16)
        adopt(checked(cairo_image_surface_create_for_data(data, cairo_format_t(format), width, height, stride)));
}

CkuvImage::CkuvImage(const std::string &pngPath) : CkuvImage()
{
    adopt(loadPng(pngPath));
}

CkuvImage::CkuvImage(const CkuvImage &other) : CkuvImage()
{
    copyFrom(other);
}

CkuvImage &CkuvImage::operator=(const CkuvImage &other)
{
    copyFrom(other);
    return *this;
}

CkuvImage::~CkuvImage()
{
    // Gives up this image's reference only; images sharing the surface keep it alive.
    if (d->surface)
        cairo_surface_destroy(d->surface);
    delete d;
}

// Takes over the caller's reference without adding one, so a surface that something else still
// uses needs cairo_surface_reference() first, as in copyFrom(). The serial number and colour table
// are left alone.
void CkuvImage::adopt(cairo_surface_t *surface)
{
    if (d->surface)
        cairo_surface_destroy(d->surface);
    d->surface = surface;
    if (surface) {
        d->format = cairo_image_surface_get_format(surface);
        d->width = cairo_image_surface_get_width(surface);
        d->height = cairo_image_surface_get_height(surface);
        d->stride = cairo_image_surface_get_stride(surface);
    } else {
        d->format = KUV::FormatInvalid;
        d->width = d->height = d->stride = 0;
    }
}

void CkuvImage::copyFrom(const CkuvImage &other)
{
    if (&other == this)
        return;
    cairo_surface_t *s = other.d->surface ? cairo_surface_reference(other.d->surface) : nullptr;
    adopt(s);
    // Tells cairo that the shared memory may have been written to directly. A surface still
    // holding its PNG bytes would not allow this call, which is why decodePng() returns none like
    // that.
    if (s)
        cairo_surface_mark_dirty(s);
    d->serial = other.d->serial;
}

int CkuvImage::width() const { return d->width; }
int CkuvImage::height() const { return d->height; }
int CkuvImage::stride() const { return d->stride; }
KUV::ImageFormat CkuvImage::format() const { return KUV::ImageFormat(d->format); }
cairo_surface_t *CkuvImage::surface() const { return d->surface; }
int CkuvImage::serialNumber() const { return d->serial; }

// const covers the handle, not the pixels: writing through the pointer changes them for the images
// that share the surface too.
unsigned char *CkuvImage::dataPtr() const
{
    if (!d->surface)
        return nullptr;
    cairo_surface_flush(d->surface);
    return cairo_image_surface_get_data(d->surface);
}

unsigned char *CkuvImage::scanLine(int y) const
{
    unsigned char *data = dataPtr();
    if (!data || y < 0 || y >= d->height)
        return nullptr;
    // Multiplied as size_t so that the offset into a large image does not overflow an int.
    return data + size_t(y) * size_t(d->stride);
}

void CkuvImage::markDirty()
{
    if (d->surface)
        cairo_surface_mark_dirty(d->surface);
}

bool CkuvImage::isValid() const
{
    // A surface that has been finished still exists but has no pixel memory.
    return d->surface && cairo_image_surface_get_data(d->surface);
}

// Compares identity, not content: copy() of a valid image is unequal to its source, and two null
// images are equal.
bool CkuvImage::operator==(const CkuvImage &other) const
{
    return d->surface == other.d->surface;
}

int CkuvImage::strideForWidth(int width, KUV::ImageFormat format)
{
    // cairo answers -1 for an invalid format or a width that is too large.
    return cairo_format_stride_for_width(cairo_format_t(format), width);
}

bool CkuvImage::fromPng(const std::string &path)
{
    adopt(loadPng(path));
    return d->surface != nullptr;
}

bool CkuvImage::fromPngData(const CkuvByteArray &png)
{
    adopt(decodePng(png));
    return d->surface != nullptr;
}

int CkuvImage::toPng(const std::string &path) const
{
    if (!d->surface)
        return CAIRO_STATUS_NULL_POINTER;
    return cairo_surface_write_to_png(d->surface, path.c_str());
}

void CkuvImage::setPixel(int x, int y, kuint32 value)
{
    if (x < 0 || y < 0 || x >= d->width || y >= d->height)
        return;
    unsigned char *row = scanLine(y);
    if (!row)
        return;
    // ARGB32 and A8 are the formats written. A8 takes the low byte, so 0x80ff0040 stores 0x40. The
    // others return before anything is marked dirty.
    if (d->format == KUV::FormatArgb32)
        reinterpret_cast<kuint32 *>(row)[x] = premultiply(value);
    else if (d->format == KUV::FormatA8)
        row[x] = static_cast<unsigned char>(value);
    else
        return;
    cairo_surface_mark_dirty_rectangle(d->surface, x, y, 1, 1);
}

void CkuvImage::fill(const CkuvRgba &c)
{
    unsigned char *data = dataPtr();
    if (!data)
        return;
    // RGB24 has no alpha to multiply by, so its word goes in unchanged. The count covers whole
    // strides, padding included: 100 x 50 pixels of 4 bytes have a stride of 400 and take 5000
    // words.
    const kuint32 word = d->format == KUV::FormatArgb32 ? premultiply(c.rgba()) : c.rgba();
    fillWords(reinterpret_cast<kuint32 *>(data), size_t(d->height) * size_t(d->stride) / 4, word);
    cairo_surface_mark_dirty(d->surface);
}

void CkuvImage::invertPixels(KUV::InvertMode mode)
{
    // The arithmetic below needs words of four 8-bit channels.
    if (d->format != KUV::FormatArgb32 && d->format != KUV::FormatRgb24)
        return;
    unsigned char *data = dataPtr();
    if (!data)
        return;
    const bool premultiplied = d->format == KUV::FormatArgb32;
    for (int y = 0; y < d->height; ++y) {
        kuint32 *p = reinterpret_cast<kuint32 *>(data + size_t(y) * size_t(d->stride));
        for (int x = 0; x < d->width; ++x) {
            const kuint32 w = p[x];
            if (mode == KUV::InvertRgba) {
                const kuint32 inv = ~w;
                if (!premultiplied) {
                    p[x] = inv;
                    continue;
                }
                // A colour above its alpha is no premultiplied pixel.
                const kuint32 a = inv >> 24;
                // For example, 0x80402010 inverts to 0x7fbfdfef, and the clamp makes that
                // 0x7f7f7f7f.
                p[x] = a << 24 | std::min(inv >> 16 & 0xff, a) << 16 | std::min(inv >> 8 & 0xff, a) << 8 |
                       std::min(inv & 0xff, a);
            } else {
                // Premultiplied colour c of alpha a inverts to a - c.
                const kuint32 a = premultiplied ? w >> 24 : 255;
                // The top byte stays: 0x80402010 becomes 0x80406070, from 128 - 64, 128 - 32 and
                // 128 - 16. This relies on no colour exceeding its alpha, or the unsigned
                // difference would wrap into the neighbouring channels.
                p[x] = (w & 0xff000000u) | (a - (w >> 16 & 0xff)) << 16 | (a - (w >> 8 & 0xff)) << 8 | (a - (w & 0xff));
            }
        }
    }
    cairo_surface_mark_dirty(d->surface);
}

// Porter-Duff compositing of one colour with the whole image: each channel becomes source * fs +
// destination * fd, the factors coming from the two alphas. The formula holds for premultiplied
// values, hence the limit to ARGB32.
void CkuvImage::setColor(const CkuvRgba &c, KUV::FillColorMode mode)
{
    if (d->format != KUV::FormatArgb32 || mode < KUV::FillClear || mode > KUV::FillXor)
        return;
    unsigned char *data = dataPtr();
    if (!data)
        return;
    const kuint32 src = premultiply(c.rgba());
    const float as = c.alpha() / 255.0f;
    for (int y = 0; y < d->height; ++y) {
        kuint32 *p = reinterpret_cast<kuint32 *>(data + size_t(y) * size_t(d->stride));
        for (int x = 0; x < d->width; ++x) {
            const kuint32 dst = p[x];
            const float ad = (dst >> 24) / 255.0f;
            // Both start at 0, so a case names just the factors it needs, and FillClear ends in
            // transparent pixels.
            float fs = 0, fd = 0;
            switch (mode) {
            case KUV::FillClear: break;
            case KUV::FillSource: fs = 1; break;
            case KUV::FillDestination: fd = 1; break;
            case KUV::FillSourceOver: fs = 1; fd = 1 - as; break;
            case KUV::FillDestinationOver: fs = 1 - ad; fd = 1; break;
            case KUV::FillSourceIn: fs = ad; break;
            case KUV::FillDestinationIn: fd = as; break;
            case KUV::FillSourceOut: fs = 1 - ad; break;
            case KUV::FillDestinationOut: fd = 1 - as; break;
            case KUV::FillSourceAtop: fs = ad; fd = 1 - as; break;
            case KUV::FillDestinationAtop: fs = 1 - ad; fd = as; break;
            case KUV::FillXor: fs = 1 - ad; fd = 1 - as; break;
            }
            kuint32 out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Adding 0.5 rounds, and the cap at 255 keeps a sum from spilling into the next
                // channel. Half-opaque red (0x80800000) over opaque white with FillSourceOver has
                // fd = 127/255: red and alpha reach 255, green and blue 127, so the pixel is
                // 0xffff7f7f.
                const float v = (dst >> shift & 0xff) * fd + (src >> shift & 0xff) * fs + 0.5f;
                out |= kuint32(std::min(v, 255.0f)) << shift;
            }
            p[x] = out;
        }
    }
    cairo_surface_mark_dirty(d->surface);
}

void CkuvImage::setNumColors(int n)
{
    const int old = d->colorTable.size();
    d->colorTable.resize(n > 0 ? n : 0);
    // Clears just the entries gained by growing: from 2 to 5 these are indexes 2, 3 and 4. After
    // shrinking the loop does not run.
    for (int i = old; i < d->colorTable.size(); ++i)
        d->colorTable[i] = 0;
}

int CkuvImage::numColors() const
{
    return d->colorTable.size();
}

void CkuvImage::setColor(int index, kuint32 value)
{
    if (index >= 0 && index < d->colorTable.size())
        d->colorTable[index] = value;
}

kuint32 CkuvImage::color(int index) const
{
    return index >= 0 && index < d->colorTable.size() ? d->colorTable.at(index) : 0;
}

CkuvImage CkuvImage::copy() const
{
    // The new image has its own serial number, which adopt() keeps. If cairo refuses the surface,
    // it stays null.
    CkuvImage image;
    if (d->surface) {
        image.adopt(newSurface(d->format, d->width, d->height));
        if (image.d->surface)
            copyRows(d->surface, image.d->surface);
    }
    return image;
}

// The result has the size of r, even where r reaches beyond the image; a null r asks for the whole
// image.
CkuvImage CkuvImage::copy(const CkuvRect &r) const
{
    if (!isValid())
        return CkuvImage();
    if (r.isNull())
        return copy();
    // right() and bottom() are inclusive, hence the + 1. 64-bit sums keep extreme coordinates from
    // overflowing before the size is checked.
    const kint64 w = kint64(r.right()) - r.left() + 1;
    const kint64 h = kint64(r.bottom()) - r.top() + 1;
    CkuvImage image;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767)
        return image;
    image.adopt(newSurface(d->format, int(w), int(h)));
    unsigned char *to = image.dataPtr();
    if (!to)
        return image;
    // Parts of r outside the image stay 0, and the one-bit loop below only ORs bits in, so it
    // needs cleared memory.
    std::memset(to, 0, size_t(image.d->stride) * size_t(image.d->height));
    // A negative left or top moves the destination instead of the source. With a 10-pixel width
    // and r from -3 to 4, w is 8, srcX 0, dstX 3 and cols 5: columns 0-4 land in 3-7.
    const kint64 srcX = std::max<kint64>(r.left(), 0), srcY = std::max<kint64>(r.top(), 0);
    const kint64 dstX = std::max<kint64>(-kint64(r.left()), 0), dstY = std::max<kint64>(-kint64(r.top()), 0);
    // Zero or negative when r misses the image altogether; the copy is then skipped.
    const kint64 rows = std::min(d->height - srcY, h - dstY);
    const kint64 cols = std::min(d->width - srcX, w - dstX);
    const unsigned char *from = dataPtr();
    if (rows > 0 && cols > 0) {
        for (kint64 y = 0; y < rows; ++y) {
            const unsigned char *s = from + size_t(srcY + y) * size_t(d->stride);
            unsigned char *t = to + size_t(dstY + y) * size_t(image.d->stride);
            if (d->format == KUV::FormatA1) {
                // One bit per pixel, in the machine's bit order within 32-bit units.
                for (kint64 x = 0; x < cols; ++x) {
                    const kint64 sx = srcX + x, tx = dstX + x;
                    // Pixel 37, for instance, is bit 5 of unit 1.
                    const kuint32 bit = reinterpret_cast<const kuint32 *>(s)[sx / 32] >> (sx % 32) & 1;
                    reinterpret_cast<kuint32 *>(t)[tx / 32] |= bit << (tx % 32);
                }
                continue;
            }
            const int bpp = d->format == KUV::FormatA8 ? 1 : d->format == KUV::FormatRgb16 ? 2 : 4;
            std::memcpy(t + dstX * bpp, s + srcX * bpp, size_t(cols * bpp));
        }
    }
    image.markDirty();
    return image;
}

// The result is ARGB32 whatever the source format, so a scaled A8 or RGB24 image changes format.
CkuvImage CkuvImage::scaled(const CkuvSize &s) const
{
    CkuvImage image(s.width(), s.height(), KUV::FormatArgb32);
    drawScaled(d->surface, d->width, d->height, image.d->surface, s.width(), s.height());
    return image;
}

// The width stays as it is, so proportions are not kept: 100 x 50 with h = 25 gives 100 x 25.
CkuvImage CkuvImage::scaledToHeight(int h) const
{
    return scaled(CkuvSize(d->width, h));
}

CkuvImage CkuvImage::scaledToWidth(int w) const
{
    return scaled(CkuvSize(w, d->height));
}

// Null without surface or pixels; equal when sharing the surface.
KUV_GEOMETRY_VARIANT(CkuvImage, image, Image, CkuvVariant::Image)
KUV_VARIANT_TYPE_ID(CkuvImage)

} // namespace Zarvik
