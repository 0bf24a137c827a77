// Text of CkuvPainter and the process-wide measurement cache. Any thread
// measures and draws text; the cache and the face ids are locked (see
// kuvpainter_p.h), the rest is per painter or per thread.

#include "painting/kuvpainter_p.h"

#include "kernel/platform/kuvperthread_p.h"
#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvstring.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Zarvik {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t utf8SequenceLength(const std::string &s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t len;
    unsigned min;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

const int alignRight = 2;
const int alignHCenter = 4;
const int alignBottom = 0x40;
const int alignVCenter = 0x80;

} // namespace

std::string kuvSafeUtf8(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = utf8SequenceLength(text, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == text.size())
        return text;
    std::string out = text.substr(0, i);
    while (i < text.size()) {
        const std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

namespace {

// Whether the scaled font draws the one character `utf8` with ink: a font may
// map a character to an empty outline (the panel's font does so for U+2103
// and U+2109) or to no glyph at all.
bool hasInk(cairo_scaled_font_t *font, const char *utf8, int len)
{
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, len, &glyphs, &count, nullptr, nullptr, nullptr) !=
        CAIRO_STATUS_SUCCESS)
        return false;
    bool ink = count > 0;
    for (int i = 0; i < count && ink; ++i) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &e);
        ink = glyphs[i].index != 0 && e.width > 0 && e.height > 0;
    }
    cairo_glyph_free(glyphs);
    return ink;
}

kuint32 codePoint(const std::string &s, std::size_t i, std::size_t n)
{
    static const unsigned char lead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    kuint32 cp = static_cast<unsigned char>(s[i]) & lead[n];
    for (std::size_t k = 1; k < n; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

} // namespace

// A character the face draws as nothing is replaced by its compatibility
// decomposition when the face draws that ("\u2103" becomes "\u00b0C"); the
// measurement and the drawing both see the replaced text. The answer per face
// and character is kept, per thread as the painters are.
void CkuvPainterData::appendDrawable(std::string &out, const std::string &safe, std::size_t i, std::size_t n)
{
    const kuint32 cp = codePoint(safe, i, n);
    if (n == 1 || cp > 0xFFFF) {
        out.append(safe, i, n);
        return;
    }
    std::unordered_map<unsigned long long, std::string> &replacements =
        kuvPerThread<std::unordered_map<unsigned long long, std::string>>();
    const unsigned long long key = static_cast<unsigned long long>(fontId) << 32 | cp;
    auto it = replacements.find(key);
    if (it == replacements.end()) {
        std::string use = safe.substr(i, n);
        const CkuvChar ch(static_cast<kuint16>(cp));
        cairo_scaled_font_t *scaled = cairo_get_scaled_font(cr);
        if (!ch.isSpace() && !hasInk(scaled, use.data(), int(n))) {
            const std::string decomposed = ch.decomposition().toStdString();
            if (!decomposed.empty() && hasInk(scaled, decomposed.data(), int(decomposed.size())))
                use = decomposed;
        }
        it = replacements.emplace(key, use).first;
    }
    out += it->second;
}

std::string CkuvPainterData::drawableText(const std::string &text)
{
    std::string safe = kuvSafeUtf8(text);
    if (!cr || std::all_of(safe.begin(), safe.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return safe;
    std::string out;
    std::size_t i = 0;
    while (i < safe.size()) {
        const std::size_t n = utf8SequenceLength(safe, i);
        appendDrawable(out, safe, i, n);
        i += n;
    }
    return out;
}

bool CkuvTextExtentsCache::find(const std::string &key, cairo_text_extents_t *out) const
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    *out = it->second;
    return true;
}

void CkuvTextExtentsCache::insert(const std::string &key, const cairo_text_extents_t &e)
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    if (m_map.size() >= maxEntries)
        clearLocked();
    m_map.emplace(key, e);
}

std::size_t CkuvTextExtentsCache::size() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    return m_map.size();
}

std::size_t CkuvTextExtentsCache::bucketCount() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    return m_map.bucket_count();
}

void CkuvTextExtentsCache::clear()
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    clearLocked();
}

void CkuvTextExtentsCache::clearLocked()
{
    // Swapped out rather than cleared so that the bucket array goes too.
    std::unordered_map<std::string, cairo_text_extents_t>().swap(m_map);
}

// Ids are process-wide: a painter's fontId keys the shared measurement cache.
kuint32 CkuvPainterData::faceId(const CkuvFont &font)
{
    static CkuvMutex lock;
    static std::unordered_map<std::string, kuint32> ids;
    const std::string key = font.key();
    CkuvMutexLocker<CkuvMutex> l(&lock);
    return ids.emplace(key, kuint32(ids.size())).first->second;
}

// Face, size and style are all part of the key: two faces of one size
// measure differently. The face goes in as a small number per font file so
// that keys stay short. Built in one reused buffer per thread: lookups
// allocate nothing.
const std::string &CkuvPainterData::cacheKey(const std::string &text) const
{
    std::string &key = kuvPerThread<std::string>();
    const kuint32 size = kuint32(font.fontSize());
    const unsigned char tail[] = {0,
                                  static_cast<unsigned char>(size),
                                  static_cast<unsigned char>(size >> 8),
                                  static_cast<unsigned char>(size >> 16),
                                  static_cast<unsigned char>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0)),
                                  static_cast<unsigned char>(fontId),
                                  static_cast<unsigned char>(fontId >> 8),
                                  static_cast<unsigned char>(fontId >> 16)};
    key.assign(text);
    key.append(reinterpret_cast<const char *>(tail), sizeof tail);
    return key;
}

cairo_text_extents_t CkuvPainterData::textExtents(const std::string &text)
{
    cairo_text_extents_t e = {0, 0, 0, 0, 0, 0};
    if (!cr)
        return e;
    const std::string &key = cacheKey(text);
    if (font_info_cache.find(key, &e))
        return e;
    cairo_text_extents(cr, drawableText(text).c_str(), &e);
    if (e.width > 0)
        font_info_cache.insert(key, e);
    return e;
}

void CkuvPainterData::setFontSource()
{
    const CkuvRgba c = font.color();
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

int CkuvPainter::metricsText(const std::string &utf8)
{
    if (!d->cr)
        return 0;
    return int(d->textExtents(utf8).x_advance);
}

namespace {
// Extents do not depend on the surface, so one small surface and painter per
// thread serve every measurement made outside painting.
struct Measurer {
    CkuvImage surface{1, 1, KUV::FormatArgb32};
    CkuvPainter painter{&surface};
};

CkuvPainter &measurer(const CkuvFont &font)
{
    CkuvPainter &painter = kuvPerThread<Measurer>().painter;
    painter.setFont(font);
    return painter;
}
} // namespace

int CkuvPainter::textWidth(const CkuvFont &font, const std::string &utf8)
{
    return measurer(font).metricsText(utf8);
}

CkuvRectF CkuvPainter::textBounds(const CkuvFont &font, const CkuvRectF &r, const std::string &utf8, int flags)
{
    return measurer(font).boundingRect(r, utf8, flags);
}

CkuvPainter::FontExtents CkuvPainter::fontExtents(const CkuvFont &font)
{
    FontExtents out = {0, 0, 0, 0, 0};
    CkuvPainterData *d = measurer(font).d;
    if (!d->cr)
        return out;
    cairo_font_extents_t e;
    cairo_font_extents(d->cr, &e);
    out = {e.ascent, e.descent, e.height, e.max_x_advance, e.max_y_advance};
    return out;
}

CkuvPainter::TextExtents CkuvPainter::textExtents(const CkuvFont &font, const std::string &utf8)
{
    const cairo_text_extents_t e = measurer(font).d->textExtents(utf8);
    return TextExtents{e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance, e.y_advance};
}

// The drawable text is built code point by code point, remembering where
// each one starts in it, and turned into glyphs once; each cluster's advance
// (the distance to the next cluster's glyph) goes to the code point whose
// drawable bytes hold it.
void CkuvPainter::codePointAdvances(const CkuvFont &font, const std::string &utf8, std::vector<double> *advances)
{
    advances->clear();
    CkuvPainterData *d = measurer(font).d;
    const std::string safe = kuvSafeUtf8(utf8);
    std::string drawable;
    drawable.reserve(safe.size());
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < safe.size();) {
        starts.push_back(drawable.size());
        if (static_cast<unsigned char>(safe[i]) < 0x80) {
            drawable += safe[i++];
            continue;
        }
        const std::size_t n = utf8SequenceLength(safe, i);
        if (d->cr)
            d->appendDrawable(drawable, safe, i, n);
        else
            drawable.append(safe, i, n);
        i += n;
    }
    advances->assign(starts.size(), 0.0);
    if (!d->cr || starts.empty())
        return;
    cairo_scaled_font_t *scaled = cairo_get_scaled_font(d->cr);
    cairo_glyph_t *glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t *clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t clusterFlags = cairo_text_cluster_flags_t(0);
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, drawable.data(), int(drawable.size()), &glyphs, &glyphCount,
                                         &clusters, &clusterCount, &clusterFlags) != CAIRO_STATUS_SUCCESS)
        return;
    double endX = 0;
    if (glyphCount > 0) {
        cairo_text_extents_t last;
        cairo_scaled_font_glyph_extents(scaled, &glyphs[glyphCount - 1], 1, &last);
        endX = glyphs[glyphCount - 1].x + last.x_advance;
    }
    if (!(clusterFlags & CAIRO_TEXT_CLUSTER_FLAG_BACKWARD)) {
        std::size_t byte = 0;
        int glyph = 0;
        std::size_t cp = 0;
        for (int c = 0; c < clusterCount; ++c) {
            const int nextGlyph = glyph + clusters[c].num_glyphs;
            const double from = glyph < glyphCount ? glyphs[glyph].x : endX;
            const double to = nextGlyph < glyphCount ? glyphs[nextGlyph].x : endX;
            while (cp + 1 < starts.size() && starts[cp + 1] <= byte)
                ++cp;
            (*advances)[cp] += to - from;
            byte += std::size_t(clusters[c].num_bytes);
            glyph = nextGlyph;
        }
    }
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
}

CkuvRectF CkuvPainter::boundingRect(const CkuvRectF &r, const std::string &text, int flags)
{
    const cairo_text_extents_t e = d->textExtents(text);
    double dx = 0;
    double dy = 0;
    if (flags & alignRight)
        dx = r.width() - e.width;
    else if (flags & alignHCenter)
        dx = int(std::ceil((r.width() - e.width) * 0.5));
    if (flags & alignBottom)
        dy = r.height() - e.height;
    else if (flags & alignVCenter)
        dy = int(std::ceil((r.height() - e.height) * 0.5));
    d->textOffset = CkuvPointF(-e.x_bearing, -e.y_bearing);
    return CkuvRectF(r.x() + dx, r.y() + dy, e.width, e.height);
}

void CkuvPainter::drawTextItem(int x, int y, const std::string &text)
{
    if (!d->cr)
        return;
    cairo_save(d->cr);
    d->setFontSource();
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, x, y);
    cairo_show_text(d->cr, d->drawableText(text).c_str());
    cairo_restore(d->cr);
}

void CkuvPainter::drawText(int x, int y, const std::string &text)
{
    if (!d->cr)
        return;
    cairo_save(d->cr);
    d->setFontSource();
    boundingRect(CkuvRectF(0, 0, 65535, 65535), text, 0);
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, x + d->textOffset.x(), y + d->textOffset.y());
    cairo_show_text(d->cr, d->drawableText(text).c_str());
    cairo_restore(d->cr);
}

void CkuvPainter::drawText(const CkuvRectF &r, const std::string &text, int flags, CkuvRectF *br)
{
    if (!d->cr)
        return;
    const CkuvRectF t = boundingRect(r, text, flags);
    if (br)
        *br = t;
    // Only the clip and cairo's source change here, so they alone are kept and put back:
    // the whole painter state (pen, brush, font, fill pattern) would cost more than a
    // short text itself.
    cairo_save(d->cr);
    cairo_region_t *const clip = cairo_region_copy(d->clip);
    const bool clipping = d->clipping, pathClip = d->pathClip;
    // The ink box within r, on whole pixels, one more pixel right and below
    // for the antialiased edge.
    const CkuvRect a = (t & r).toAlignedRect();
    setClipRect(CkuvRect::fromCoords(std::max(a.left(), 0), std::max(a.top(), 0), a.right() + 1, a.bottom() + 1),
                KUV::IntersectClip);
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, t.x() + d->textOffset.x(), t.y() + d->textOffset.y());
    d->setFontSource();
    cairo_show_text(d->cr, d->drawableText(text).c_str());
    cairo_restore(d->cr);
    cairo_region_destroy(d->clip);
    d->clip = clip;
    d->clipping = clipping;
    d->pathClip = pathClip;
}

void CkuvPainter::drawRotateText(const CkuvRectF &r, const std::string &text, int flags)
{
    if (!d->cr || !(r.width() > 0 && r.height() > 0))
        return;
    CkuvImage image(int(r.width()), int(r.height()), KUV::FormatArgb32);
    {
        CkuvPainter p(&image);
        p.setFont(d->font);
        p.drawText(CkuvRectF(0, 0, r.width(), r.height()), text, flags);
    }
    drawImage(r, image, FillNone);
}

} // namespace Zarvik
