#pragma once
// A raster image on a cairo image surface. Copies share the pixels; copy()
// duplicates them. 32-bit pixels are premultiplied by alpha, as cairo reads
// them; the writers take plain colours and premultiply them.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"

#include <cairo.h>

#include <string>

namespace KUV {
// cairo's image formats; any int may be passed, an unknown one gives a null
// image.
enum ImageFormat : int {
    FormatInvalid = -1,
    FormatArgb32 = 0,
    FormatRgb24 = 1,
    FormatA8 = 2,
    FormatA1 = 3,
    FormatRgb16 = 4
};
enum InvertMode { InvertRgb = 0, InvertRgba = 1 };
// How setColor combines a colour (source) with each pixel (destination).
enum FillColorMode {
    FillClear = 0,
    FillSource = 1,
    FillDestination = 2,
    FillSourceOver = 3,
    FillDestinationOver = 4,
    FillSourceIn = 5,
    FillDestinationIn = 6,
    FillSourceOut = 7,
    FillDestinationOut = 8,
    FillSourceAtop = 9,
    FillDestinationAtop = 10,
    FillXor = 11
};
} // namespace KUV

namespace Zarvik {

class CkuvByteArray;
struct CkuvImageData;

class KUV_EXPORT CkuvImage {
public:
    CkuvImage();
    CkuvImage(int width, int height, KUV::ImageFormat format);
    // Over memory that the caller owns and keeps alive.
    CkuvImage(unsigned char *data, int width, int height, int stride, KUV::ImageFormat format);
    explicit CkuvImage(const std::string &pngPath);
    CkuvImage(const CkuvImage &other);
    CkuvImage &operator=(const CkuvImage &other);
    ~CkuvImage();

    // Shares the other's pixels and takes its serial number.
    void copyFrom(const CkuvImage &other);

    int width() const;
    int height() const;
    CkuvSize size() const { return CkuvSize(width(), height()); }
    int stride() const;
    KUV::ImageFormat format() const;
    cairo_surface_t *surface() const;
    // Equal for images that share their pixels.
    int serialNumber() const;
    // Pixel memory, with cairo's pending drawing done; whoever writes to it
    // calls markDirty() afterwards.
    unsigned char *dataPtr() const;
    unsigned char *scanLine(int y) const;
    void markDirty();
    bool isValid() const;
    bool isNull() const { return !isValid(); }
    bool operator==(const CkuvImage &other) const;
    bool operator!=(const CkuvImage &other) const { return !(*this == other); }
    static int strideForWidth(int width, KUV::ImageFormat format);

    // False when the file cannot be read; the image is then null.
    bool fromPng(const std::string &path);
    // The same from a PNG file's bytes that the caller has read.
    bool fromPngData(const CkuvByteArray &png);
    // cairo's status, 0 on success; a null image writes nothing and fails.
    int toPng(const std::string &path) const;

    // value is a plain 0xAARRGGBB word; points outside the image are ignored.
    void setPixel(int x, int y, kuint32 value);
    void fill(const CkuvRgba &c);
    void invertPixels(KUV::InvertMode mode = KUV::InvertRgb);
    void setColor(const CkuvRgba &c, KUV::FillColorMode mode);

    // A colour table kept beside the pixels; indexes outside it are ignored.
    void setNumColors(int n);
    int numColors() const;
    void setColor(int index, kuint32 value);
    kuint32 color(int index) const;

    CkuvImage copy() const;
    CkuvImage copy(const CkuvRect &r) const;
    CkuvImage scaled(const CkuvSize &s) const;
    CkuvImage scaledToHeight(int h) const;
    CkuvImage scaledToWidth(int w) const;

private:
    void adopt(cairo_surface_t *surface);
    CkuvImageData *d;
};

} // namespace Zarvik
