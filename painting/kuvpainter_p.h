#pragma once
// Private state of CkuvPainter and the process-wide text measurement cache.
// A painter is used on one thread; the measurement cache and the face ids
// are shared by all threads and guarded by their own locks.

#include "painting/kuvpainter.h"

#include "kernel/thread/kuvmutex.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace Zarvik {

// Text extents by font and text, shared by the painters of every thread:
// each call takes the lock for the table operation only (measuring happens
// outside it). The table is groups of `ways` places; a key has one group, and
// a new entry takes a free place there or the one used longest ago. It starts
// small and doubles while a full group would otherwise lose an entry, up to
// maxEntries; from then on it neither grows nor allocates (a place reuses its
// key's buffer), so scrolling through ever new texts costs no rehashing.
class KUV_EXPORT CkuvTextExtentsCache {
public:
    static constexpr std::size_t ways = 4;
    static constexpr std::size_t firstGroups = 64;
    static constexpr std::size_t maxGroups = 16384;
    static constexpr std::size_t maxEntries = maxGroups * ways;

    CkuvTextExtentsCache();
    ~CkuvTextExtentsCache();
    CkuvTextExtentsCache(const CkuvTextExtentsCache &) = delete;
    CkuvTextExtentsCache &operator=(const CkuvTextExtentsCache &) = delete;

    // Copies the entry of key into out; false when there is none.
    bool find(const std::string &key, cairo_text_extents_t *out) const;
    void insert(const std::string &key, const cairo_text_extents_t &e);
    std::size_t size() const;
    // Places held (0 until the first entry and after clear()).
    std::size_t capacity() const;
    void clear();

private:
    // One cache line: the hashes and last uses of a group's places (use 0: free).
    struct alignas(64) Group {
        std::size_t hash[ways];
        unsigned long long used[ways];
    };
    struct Entry {
        std::string key;
        cairo_text_extents_t extents;
    };

    int placeOf(const std::string &key, std::size_t hash) const;
    void place(std::string &key, std::size_t hash, const cairo_text_extents_t &e, unsigned long long used);
    void grow();

    mutable CkuvMutex m_lock;
    Group *m_groups = nullptr;
    Entry *m_entries = nullptr;
    std::size_t m_groupCount = 0;
    std::size_t m_size = 0;
    mutable unsigned long long m_clock = 0;
};

struct KUV_EXPORT CkuvPainterData {
    // One saved state; the clip region is owned by the entry.
    struct Saved {
        CkuvPen pen;
        CkuvBrush brush;
        CkuvFont font;
        kuint32 fontId;
        cairo_region_t *clip;
        bool clipping;
        bool pathClip;
        CkuvMatrix clipMatrix;
        CkuvMatrix matrix;
        CkuvPointF origin;
        int antialias;
        int fillRule;
        int op;
    };

    CkuvPen pen;
    CkuvBrush brush;
    CkuvFont font;
    kuint32 fontId = 0; // of font, for the measurement cache
    CkuvMatrix matrix;
    CkuvPointF origin;
    CkuvPointF textOffset;
    std::vector<Saved> stack;
    CkuvVector<double> dashes;
    std::vector<long> directBoxes; // x0, y0, x1, y1 on the device, for writeBoxes
    cairo_pattern_t *fill = nullptr;
    cairo_pattern_t *stroke = nullptr;
    // The clip region counts only while clipping is set: an empty region with
    // clipping set clips everything away, without it nothing is clipped.
    cairo_region_t *clip = nullptr;
    bool clipping = false;
    // A path clip is in force on the context (the region is then unused).
    bool pathClip = false;
    // The matrix the region was last given to cairo under.
    CkuvMatrix clipMatrix;
    cairo_t *cr = nullptr;
    cairo_device_t *device = nullptr;
    const CkuvImage *image = nullptr;
    int antialias = CkuvPainter::AntialiasNone;
    int fillRule = KUV::WindingFill;
    int op = CkuvPainter::CompositionSourceOver;

    static CkuvTextExtentsCache font_info_cache;

    void open(cairo_surface_t *surface);
    void applyPen();
    void applyFont();
    // fontId and cairo's font made to follow font.
    void useFont();
    void applyMatrix();
    void buildFill();
    void applyClip();
    // Whether narrowing cairo's clip to the whole-pixel rectangle r in place
    // gives what intersecting the clip region with r and applying it gives.
    bool narrowsInPlace(const CkuvRect &r) const;
    void combineClip(const CkuvRegion &r, KUV::ClipOperation op);
    void changeMatrix(void (CkuvMatrix::*change)(double, double), double a, double b);
    template <typename P> void strokePoints(const P *points, int count);
    // whole: every coordinate of the path was a whole number (see strokePath).
    void fillAndStroke(bool whole = false);
    void strokePath(bool whole);
    // Writes the pixels the stroke of the lines (one path) would give, where
    // that can be done without cairo; false, nothing drawn, otherwise.
    bool fillOpaqueLines(const CkuvLineF *lines, int count, bool whole);
    // The same for a rectangle the brush alone fills, its corners whole.
    bool fillOpaqueRect(double x, double y, double w, double h);
    bool writableTarget(cairo_matrix_t *m) const;
    bool writeBoxes(const CkuvRgba &c, const cairo_matrix_t &m);
    void setFontSource();
    cairo_text_extents_t textExtents(const std::string &text);
    // What cairo_text_extents and cairo_show_text do with text made drawable.
    void measureDrawable(const std::string &drawable, cairo_text_extents_t *e);
    void showDrawable(const std::string &drawable);
    // The text as the current face can draw it (valid UTF-8, characters the
    // face leaves empty replaced where it can).
    std::string drawableText(const std::string &text);
    // Appends the drawable form of the code point of n bytes at safe[i].
    void appendDrawable(std::string &out, const std::string &safe, std::size_t i, std::size_t n);

    static cairo_pattern_t *makePattern(const CkuvBrush &brush, bool withSpread);
    const std::string &cacheKey(const std::string &text) const;
    static kuint32 faceId(const CkuvFont &font);
};

// Valid UTF-8 unchanged; otherwise a copy with each bad byte replaced by
// U+FFFD (cairo puts a context into a lasting error state on bad UTF-8).
KUV_EXPORT std::string kuvSafeUtf8(const std::string &text);

// One 1 x 1 rectangle per point in one path, one stroke.
template <typename P> void CkuvPainterData::strokePoints(const P *points, int count)
{
    if (!cr || pen.penType() == KUV::NoLine || !points || count <= 0)
        return;
    cairo_new_path(cr);
    for (int i = 0; i < count; ++i)
        cairo_rectangle(cr, points[i].x(), points[i].y(), 1, 1);
    cairo_stroke(cr);
}

} // namespace Zarvik
