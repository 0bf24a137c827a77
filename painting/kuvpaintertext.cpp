// Text of CkuvPainter and the process-wide measurement cache. Any thread
// measures and draws text; the cache and the face ids are locked (see
// kuvpainter_p.h), the rest is per painter or per thread.

#include "painting/kuvpainter_p.h"

#include "kernel/platform/kuvperthread_p.h"
#include "kernel/text/kuvchar.h"
#include "kernel/text/kuvstring.h"
#include "painting/platform/kuvdefaultface_p.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

namespace {

// Each character's glyph and advance as a scaled font gives them, kept per
// thread for the first few fonts met since the oldest was let go (each held
// by a reference, so that its address cannot come back as another font).
// Turning text into glyphs with them gives what cairo's own conversion gives
// (one glyph a character at the running sum of the advances) without asking
// the face for every character of every text again.
class GlyphTable {
public:
    // The advance and the ink box (from the glyph's origin) as cairo measures one glyph.
    struct Glyph {
        unsigned long index;
        double dx;
        double dy;
        double inkX;
        double inkY;
        double inkWidth;
        double inkHeight;
        bool known;
    };

    ~GlyphTable()
    {
        for (Font &f : m_fonts)
            cairo_scaled_font_destroy(f.font);
    }

    // The glyphs of valid UTF-8 text from (x, y), up to its first NUL as
    // cairo reads it; false where this font needs cairo's own conversion.
    bool convert(cairo_scaled_font_t *font, const std::string &text, double x, double y)
    {
        // Locals and a plain pointer in the loop: the table is thread-local,
        // and every access through it would look its address up again.
        m_glyphs.clear();
        m_ink = Ink();
        Font *f = fontOf(font);
        if (!f)
            return false;
        Ink ink;
        const char *const s = text.data();
        const std::size_t size = text.size();
        m_glyphs.resize(size); // at most one glyph a byte
        cairo_glyph_t *const first = m_glyphs.data();
        cairo_glyph_t *out = first;
        for (std::size_t i = 0; i < size && s[i] != '\0';) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const Glyph *g = &f->latin[c];
            std::size_t n = 1;
            if (c >= 0x80 || !g->known) {
                n = utf8SequenceLength(text, i);
                g = n ? glyphOf(*f, text, i, n) : nullptr;
                if (!g) {
                    m_glyphs.clear();
                    return false;
                }
            }
            out->index = g->index;
            out->x = x;
            out->y = y;
            ++out;
            ink.add(*g, x, y);
            x += g->dx;
            y += g->dy;
            i += n;
        }
        m_glyphs.resize(std::size_t(out - first));
        m_ink = ink;
        m_endX = x;
        m_endY = y;
        return true;
    }

    const std::vector<cairo_glyph_t> &glyphs() const { return m_glyphs; }
    double endX() const { return m_endX; }
    double endY() const { return m_endY; }

    // The extents of the glyphs of the last conversion, as cairo gives them
    // for the same glyphs: the union of the inked boxes from the first
    // glyph's origin, and the distance to the pen after the last glyph.
    cairo_text_extents_t extents() const
    {
        cairo_text_extents_t e = {0, 0, 0, 0, 0, 0};
        if (m_glyphs.empty())
            return e;
        const double x0 = m_glyphs.front().x, y0 = m_glyphs.front().y;
        if (m_ink.inked)
            e = {m_ink.left - x0, m_ink.top - y0, m_ink.right - m_ink.left, m_ink.bottom - m_ink.top, 0, 0};
        e.x_advance = m_endX - x0;
        e.y_advance = m_endY - y0;
        return e;
    }

private:
    static constexpr std::size_t maxFonts = 8;
    static constexpr std::size_t maxOthers = 4096;

    struct Font {
        cairo_scaled_font_t *font;
        unsigned long long used;
        Glyph latin[256];
        std::unordered_map<kuint32, Glyph> others;
    };

    // Only faces without a shaping step of their own convert character by
    // character. When all places are taken, the font used least lately makes
    // room (its place is reused: the others stay where they are).
    Font *fontOf(cairo_scaled_font_t *font)
    {
        ++m_clock;
        for (Font &f : m_fonts)
            if (f.font == font) {
                f.used = m_clock;
                return &f;
            }
        if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS ||
            cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT)
            return nullptr;
        Font *f;
        if (m_fonts.size() < maxFonts) {
            m_fonts.emplace_back();
            f = &m_fonts.back();
        } else {
            f = &*std::min_element(m_fonts.begin(), m_fonts.end(),
                                   [](const Font &a, const Font &b) { return a.used < b.used; });
            cairo_scaled_font_destroy(f->font);
            f->others.clear();
        }
        f->font = cairo_scaled_font_reference(font);
        f->used = m_clock;
        for (Glyph &g : f->latin)
            g.known = false;
        return f;
    }

    // The union of the inked boxes; glyphs without ink (spaces) take no part.
    struct Ink {
        bool inked = false;
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;

        void add(const Glyph &g, double x, double y)
        {
            if (g.inkWidth == 0 || g.inkHeight == 0)
                return;
            const double l = g.inkX + x, t = g.inkY + y;
            const double r = l + g.inkWidth, b = t + g.inkHeight;
            if (!inked) {
                inked = true;
                left = l;
                right = r;
                top = t;
                bottom = b;
                return;
            }
            left = std::min(left, l);
            right = std::max(right, r);
            top = std::min(top, t);
            bottom = std::max(bottom, b);
        }
    };

    static const Glyph *glyphOf(Font &f, const std::string &text, std::size_t i, std::size_t n)
    {
        const kuint32 cp = codePoint(text, i, n);
        Glyph *g;
        if (cp < 256) {
            g = &f.latin[cp];
        } else {
            auto it = f.others.find(cp);
            if (it != f.others.end())
                return &it->second;
            if (f.others.size() >= maxOthers)
                f.others.clear();
            g = &f.others[cp];
            g->known = false;
        }
        if (!g->known && !ask(f.font, text.data() + i, int(n), g)) {
            if (cp >= 256)
                f.others.erase(cp);
            return nullptr;
        }
        return g;
    }

    // The advance cairo adds after a glyph is the one glyph's extents' advance.
    static bool ask(cairo_scaled_font_t *font, const char *utf8, int n, Glyph *g)
    {
        cairo_glyph_t *one = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, n, &one, &count, nullptr, nullptr, nullptr) !=
            CAIRO_STATUS_SUCCESS)
            return false;
        const bool single = count == 1;
        if (single) {
            cairo_text_extents_t e;
            cairo_scaled_font_glyph_extents(font, one, 1, &e);
            *g = Glyph{one[0].index, e.x_advance, e.y_advance, e.x_bearing, e.y_bearing, e.width, e.height, true};
        }
        cairo_glyph_free(one);
        return single && cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS;
    }

    std::vector<Font> m_fonts;
    unsigned long long m_clock = 0;
    std::vector<cairo_glyph_t> m_glyphs;
    double m_endX = 0;
    double m_endY = 0;
    Ink m_ink;
};

// The glyphs of the text from the current point, where cairo's text calls
// start; null where cairo has to convert it.
const GlyphTable *glyphsHere(cairo_t *cr, const std::string &drawable)
{
    GlyphTable &table = kuvPerThread<GlyphTable>();
    double x = 0, y = 0;
    if (cairo_has_current_point(cr))
        cairo_get_current_point(cr, &x, &y);
    return table.convert(cairo_get_scaled_font(cr), drawable, x, y) ? &table : nullptr;
}

// For one text drawn with the default face (a font without a file of its
// own): the system's face that has its characters where the default face
// lacks some. Measuring and drawing take the same face.
class FallbackFace {
public:
    FallbackFace(cairo_t *cr, const CkuvFont &font, const std::string &drawable) : m_cr(cr)
    {
        if (font.styledFace())
            return;
        cairo_font_face_t *face = kuvFallbackFace(font, cairo_get_font_face(cr), drawable);
        if (!face)
            return;
        m_saved = cairo_font_face_reference(cairo_get_font_face(cr));
        cairo_set_font_face(cr, face);
    }
    ~FallbackFace()
    {
        if (!m_saved)
            return;
        cairo_set_font_face(m_cr, m_saved);
        cairo_font_face_destroy(m_saved);
    }
    FallbackFace(const FallbackFace &) = delete;
    FallbackFace &operator=(const FallbackFace &) = delete;

private:
    cairo_t *m_cr;
    cairo_font_face_t *m_saved = nullptr;
};
} // namespace

// As cairo measures text: the extents of its glyphs from the current point.
void CkuvPainterData::measureDrawable(const std::string &drawable, cairo_text_extents_t *e)
{
    const FallbackFace fallback(cr, font, drawable);
    const GlyphTable *table = glyphsHere(cr, drawable);
    if (!table) {
        cairo_text_extents(cr, drawable.c_str(), e);
        return;
    }
    *e = table->extents();
}

// As cairo shows text on a surface that keeps no text: its glyphs from the
// current point, which then moves past the last one.
void CkuvPainterData::showDrawable(const std::string &drawable)
{
    const FallbackFace fallback(cr, font, drawable);
    if (cairo_surface_has_show_text_glyphs(cairo_get_target(cr))) {
        cairo_show_text(cr, drawable.c_str());
        return;
    }
    const GlyphTable *table = glyphsHere(cr, drawable);
    if (!table) {
        cairo_show_text(cr, drawable.c_str());
        return;
    }
    if (table->glyphs().empty())
        return;
    cairo_show_glyphs(cr, table->glyphs().data(), int(table->glyphs().size()));
    cairo_move_to(cr, table->endX(), table->endY());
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

CkuvTextExtentsCache::CkuvTextExtentsCache() = default;

CkuvTextExtentsCache::~CkuvTextExtentsCache()
{
    delete[] m_groups;
    delete[] m_entries;
}

// The place holding key, or -1; with the lock held.
int CkuvTextExtentsCache::placeOf(const std::string &key, std::size_t hash) const
{
    if (!m_groups)
        return -1;
    const std::size_t g = hash & (m_groupCount - 1);
    const Group &group = m_groups[g];
    for (std::size_t w = 0; w < ways; ++w)
        if (group.used[w] && group.hash[w] == hash && m_entries[g * ways + w].key == key)
            return int(g * ways + w);
    return -1;
}

bool CkuvTextExtentsCache::find(const std::string &key, cairo_text_extents_t *out) const
{
    const std::size_t hash = std::hash<std::string>()(key);
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    const int i = placeOf(key, hash);
    if (i < 0)
        return false;
    m_groups[std::size_t(i) / ways].used[std::size_t(i) % ways] = ++m_clock;
    *out = m_entries[i].extents;
    return true;
}

void CkuvTextExtentsCache::insert(const std::string &key, const cairo_text_extents_t &e)
{
    const std::size_t hash = std::hash<std::string>()(key);
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    if (!m_groups)
        grow();
    const int i = placeOf(key, hash); // another thread may have measured it meanwhile
    if (i >= 0) {
        m_groups[std::size_t(i) / ways].used[std::size_t(i) % ways] = ++m_clock;
        m_entries[i].extents = e;
        return;
    }
    for (;;) {
        Group &group = m_groups[hash & (m_groupCount - 1)];
        std::size_t w = 0;
        for (std::size_t k = 1; k < ways; ++k)
            if (group.used[k] < group.used[w])
                w = k;
        if (group.used[w] && m_groupCount < maxGroups) {
            grow();
            continue;
        }
        if (!group.used[w])
            ++m_size;
        group.hash[w] = hash;
        group.used[w] = ++m_clock;
        Entry &entry = m_entries[(hash & (m_groupCount - 1)) * ways + w];
        entry.key.assign(key);
        entry.extents = e;
        return;
    }
}

// Twice the groups; each group's entries split between two, so all fit.
void CkuvTextExtentsCache::grow()
{
    const std::size_t count = m_groupCount ? m_groupCount * 2 : firstGroups;
    Group *groups = new Group[count]();
    Entry *entries = new Entry[count * ways];
    for (std::size_t i = 0; i < m_groupCount * ways; ++i) {
        const Group &from = m_groups[i / ways];
        if (!from.used[i % ways])
            continue;
        const std::size_t hash = from.hash[i % ways];
        Group &to = groups[hash & (count - 1)];
        std::size_t w = 0;
        while (to.used[w])
            ++w;
        to.hash[w] = hash;
        to.used[w] = from.used[i % ways];
        entries[(hash & (count - 1)) * ways + w] = std::move(m_entries[i]);
    }
    delete[] m_groups;
    delete[] m_entries;
    m_groups = groups;
    m_entries = entries;
    m_groupCount = count;
}

std::size_t CkuvTextExtentsCache::size() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    return m_size;
}

std::size_t CkuvTextExtentsCache::capacity() const
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    return m_groupCount * ways;
}

void CkuvTextExtentsCache::clear()
{
    CkuvMutexLocker<CkuvMutex> l(&m_lock);
    delete[] m_groups;
    delete[] m_entries;
    m_groups = nullptr;
    m_entries = nullptr;
    m_groupCount = 0;
    m_size = 0;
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
    // Texts of the faces the character table serves are measured from it at
    // the origin: no lock, and the same answer wherever the pen stands. The
    // shared cache keeps what only cairo can measure.
    const std::string drawable = drawableText(text);
    GlyphTable &table = kuvPerThread<GlyphTable>();
    if (table.convert(cairo_get_scaled_font(cr), drawable, 0, 0))
        return table.extents();
    const std::string &key = cacheKey(text);
    if (font_info_cache.find(key, &e))
        return e;
    measureDrawable(drawable, &e);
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
    d->showDrawable(d->drawableText(text));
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
    d->showDrawable(d->drawableText(text));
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
    // The ink box within r, on whole pixels, one more pixel right and below
    // for the antialiased edge.
    const CkuvRect a = (t & r).toAlignedRect();
    const CkuvRect box =
        CkuvRect::fromCoords(std::max(a.left(), 0), std::max(a.top(), 0), a.right() + 1, a.bottom() + 1);
    // Where cairo's clip can be narrowed in place, the painter's clip stays as it is.
    const bool inPlace = d->narrowsInPlace(box);
    cairo_region_t *const clip = inPlace ? nullptr : cairo_region_copy(d->clip);
    const bool clipping = d->clipping, pathClip = d->pathClip;
    const CkuvMatrix clipMatrix = d->clipMatrix;
    if (inPlace) {
        cairo_new_path(d->cr);
        cairo_rectangle(d->cr, box.x(), box.y(), box.width(), box.height());
        cairo_clip(d->cr);
    } else {
        setClipRect(box, KUV::IntersectClip);
    }
    cairo_new_path(d->cr);
    cairo_move_to(d->cr, t.x() + d->textOffset.x(), t.y() + d->textOffset.y());
    d->setFontSource();
    d->showDrawable(d->drawableText(text));
    cairo_restore(d->cr);
    if (inPlace)
        return;
    cairo_region_destroy(d->clip);
    d->clip = clip;
    d->clipping = clipping;
    d->pathClip = pathClip;
    d->clipMatrix = clipMatrix;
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
