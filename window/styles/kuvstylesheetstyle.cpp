// The style-sheet style: which sheets apply to a widget, matching them over
// the widget tree, folding the matched declarations into render rules
// (cached per widget, state and sub-control until the next polish), and the
// palette and font a sheet gives a widget. Drawing is in
// kuvstylesheetstyledraw.cpp. GUI thread only; no locks.

#include "window/styles/kuvstylesheetstyle.h"

#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvfileinfo.h"
#include "kernel/kuvevent.h"
#include "window/kuvapplication.h"
#include "kernel/tools/kuvfont_p.h"
#include "kernel/tools/kuvpath.h"
#include "painting/kuvpainter.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvcssutil.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/display/kuvframe.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <set>

namespace Zarvik {

using namespace KuvCss;

namespace {

// Imports nested deeper than this are refused, as are cycles.
const int maxImportDepth = 4;
// Parsed sheets kept by text; a panel has a handful of small ones.
const size_t maxCachedSheets = 64;
const size_t maxCachedSheetBytes = 32 * 1024 * 1024;

// One load of a sheet with everything it imports. Each distinct file is
// read and parsed once however often it is imported, its rules are taken
// once (where it is imported last: an earlier copy of the same rules is
// overridden by the later one anyway), and the whole load counts against
// one budget.
class SheetLoad {
public:
    StyleSheet load(const CkuvString &textIn)
    {
        CkuvString text = textIn;
        // A widget's sheet may be declarations only: they apply to the widget.
        // One of @import rules only is a sheet as it stands.
        if (!text.contains(CkuvChar('{')) && !text.trimmed().startsWith(CkuvString("@")))
            text = CkuvString("* { ") + text + CkuvString(" }");
        StyleSheet sheet;
        CkuvCssParser parser;
        parser.setBudget(&m_budget);
        parser.init(text, false);
        parser.parse(&sheet);
        std::vector<StyleRule> rules;
        for (const std::string &key : importOrder(sheet, CkuvString(), 0)) {
            const std::vector<StyleRule> &inner = m_files[key].styleRules;
            rules.insert(rules.end(), inner.begin(), inner.end());
        }
        // Imported rules come first, so the importing sheet overrides them.
        rules.insert(rules.end(), sheet.styleRules.begin(), sheet.styleRules.end());
        sheet.styleRules.swap(rules);
        return sheet;
    }

private:
    struct File {
        std::vector<StyleRule> styleRules;
        std::vector<std::string> imports; // what comes before its rules
    };

    // The files whose rules go before the sheet's own, in order, each once.
    std::vector<std::string> importOrder(const StyleSheet &sheet, const CkuvString &directory, int depth)
    {
        std::vector<std::string> order;
        for (const ImportRule &imp : sheet.importRules) {
            CkuvString path = kuvCssStripQuotes(imp.href);
            if (path.isEmpty())
                continue;
            if (CkuvFileInfo(path).isRelative() && !directory.isEmpty())
                path = directory + path;
            const std::string key = CkuvFileInfo(path).absoluteFilePath().toStdString();
            if (!m_files.count(key) && (depth >= maxImportDepth || m_chain.count(key))) {
                kuvDebug("CkuvStyleSheetStyle: @import of %s refused (a cycle or deeper than %d)", key.c_str(),
                         maxImportDepth);
                continue;
            }
            if (!m_files.count(key) && !read(key, depth + 1))
                continue;
            const File &f = m_files[key];
            order.insert(order.end(), f.imports.begin(), f.imports.end());
            order.push_back(key);
        }
        // Each file once, where it comes last.
        std::set<std::string> seen;
        std::vector<std::string> once;
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (seen.insert(*it).second)
                once.push_back(*it);
        return std::vector<std::string>(once.rbegin(), once.rend());
    }

    bool read(const std::string &key, int depth)
    {
        if (m_budget.spent)
            return false;
        StyleSheet sheet;
        CkuvCssParser parser;
        parser.setBudget(&m_budget);
        parser.init(CkuvString::fromStdString(key), true);
        parser.parse(&sheet);
        m_chain.insert(key);
        File f;
        f.imports = importOrder(sheet, parser.sourceDirectory(), depth);
        m_chain.erase(key);
        f.styleRules.swap(sheet.styleRules);
        m_files[key] = std::move(f);
        return true;
    }

    std::map<std::string, File> m_files;
    std::set<std::string> m_chain;
    LoadBudget m_budget;
};

struct SheetCache {
    std::map<std::string, StyleSheet> sheets;
    size_t bytes = 0; // of the texts kept
    void clear()
    {
        sheets.clear();
        bytes = 0;
    }
};

SheetCache &sheetCache()
{
    static SheetCache cache;
    return cache;
}

const StyleSheet &parsedSheet(const std::string &text)
{
    SheetCache &cache = sheetCache();
    auto it = cache.sheets.find(text);
    if (it != cache.sheets.end())
        return it->second;
    if (cache.sheets.size() >= maxCachedSheets || cache.bytes + text.size() > maxCachedSheetBytes)
        cache.clear();
    cache.bytes += text.size();
    return cache.sheets[text] = SheetLoad().load(CkuvString::fromStdString(text));
}

// At most `limit` entries by key; the least recently used one goes first.
template <typename V>
class LruCache {
public:
    explicit LruCache(size_t limit) : m_limit(limit) {}
    V *find(const std::string &key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return &it->second->second;
    }
    V &insert(const std::string &key, const V &value)
    {
        if (V *old = find(key))
            return *old = value;
        if (m_index.size() >= m_limit) {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, value);
        m_index[key] = m_order.begin();
        return m_order.front().second;
    }
    void clear()
    {
        m_index.clear();
        m_order.clear();
    }

private:
    typedef std::list<std::pair<std::string, V>> Order;
    size_t m_limit;
    Order m_order;
    std::unordered_map<std::string, typename Order::iterator> m_index;
};

// Sheet images and font files in use; a panel's sheets name a few dozen.
const size_t maxCachedImages = 64;
const size_t maxCachedFonts = 16;

// A parsed sheet with its index; the fold reads both in place.
struct IndexedSheetEntry {
    StyleSheet sheet;
    StyleSheetIndex index;
    explicit IndexedSheetEntry(const StyleSheet &parsed) : sheet(parsed), index(sheet) {}
};

// Shared: a fold holds the entries of every sheet it reads while asking
// for the next one, and a full cache starts over meanwhile.
typedef std::shared_ptr<const IndexedSheetEntry> IndexedSheetRef;

std::map<std::string, IndexedSheetRef> &indexedCache()
{
    static std::map<std::string, IndexedSheetRef> cache;
    return cache;
}

IndexedSheetRef indexedSheet(const std::string &text)
{
    std::map<std::string, IndexedSheetRef> &cache = indexedCache();
    auto it = cache.find(text);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= maxCachedSheets)
        cache.clear();
    IndexedSheetRef entry = std::make_shared<const IndexedSheetEntry>(parsedSheet(text));
    cache[text] = entry;
    return entry;
}

LruCache<CkuvImage> &imageCache()
{
    static LruCache<CkuvImage> cache(maxCachedImages);
    return cache;
}

// A sheet is outside input: a file it names is read only when it is a
// regular file within these sizes, and an image is decoded only when its
// header gives at most this many pixels.
const kint64 maxSheetImageBytes = 8 * 1024 * 1024;
const kint64 maxSheetImagePixels = kint64(1) << 22;
const kint64 maxSheetFontBytes = 64 * 1024 * 1024;

// Why a file the sheet names cannot be read, from the gate's reason.
std::string refusal(const std::string &why)
{
    return CkuvFileGate::missing(why) ? std::string("missing") : why;
}

// Why a PNG file's bytes cannot be decoded, read from its signature and
// header; empty when they can.
std::string refusedPng(const CkuvByteArray &bytes)
{
    if (bytes.size() < 24)
        return "unreadable";
    const unsigned char *h = reinterpret_cast<const unsigned char *>(bytes.constData());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(h, signature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return "not a PNG image";
    auto be32 = [h](int at) {
        return kint64(h[at]) << 24 | kint64(h[at + 1]) << 16 | kint64(h[at + 2]) << 8 | kint64(h[at + 3]);
    };
    if (be32(16) * be32(20) > maxSheetImagePixels)
        return "more than " + std::to_string(maxSheetImagePixels) + " pixels";
    return std::string();
}

// Sheet images are loaded once, decoded from the bytes read through the
// gate; one that cannot be used is reported once and the rule applies
// without it.
CkuvImage sheetImage(const CkuvString &path)
{
    const std::string key = path.toStdString();
    LruCache<CkuvImage> &cache = imageCache();
    if (const CkuvImage *cached = cache.find(key))
        return *cached;
    CkuvImage img;
    CkuvByteArray bytes;
    std::string why;
    const bool read = CkuvFileGate::readFile(key, maxSheetImageBytes, &bytes, nullptr, &why);
    why = read ? refusedPng(bytes) : refusal(why);
    if (why.empty())
        img.fromPngData(bytes);
    if (!img.isValid()) {
        if (why.empty() || why == "missing")
            kuvDebug("CkuvStyleSheetStyle: cannot load image %s", key.c_str());
        else
            kuvDebug("CkuvStyleSheetStyle: cannot load image %s: %s", key.c_str(), why.c_str());
        img = CkuvImage();
    }
    return cache.insert(key, img);
}

LruCache<CkuvFont> &fontCache()
{
    static LruCache<CkuvFont> cache(maxCachedFonts);
    return cache;
}

// The face of the last "font-path: url(...)" under font's size, colour,
// weight and slant. The file is opened once; one that cannot be is reported
// once and font keeps its face.
void applyFontPath(const std::vector<Declaration> &decls, CkuvFont *font)
{
    const Declaration *last = nullptr;
    for (const Declaration &d : decls)
        if (d.propertyId == FontPath && !d.values.empty())
            last = &d;
    if (!last)
        return;
    const CkuvString path = last->uriValue();
    const std::string key = path.isEmpty() ? last->values.front().text().toStdString() : path.toStdString();
    LruCache<CkuvFont> &cache = fontCache();
    const CkuvFont *cached = cache.find(key);
    if (!cached) {
        CkuvFont loaded;
        std::string why = "not a url()";
        // The key of a font from a name without a folder keeps it from the
        // font folders when the face is opened again (bold, italic).
        if (!path.isEmpty())
            loaded = kuvFontFromFile(key.find('/') == std::string::npos ? "./" + key : key, maxSheetFontBytes, &why);
        if (loaded.dataPtr() == nullptr)
            kuvDebug("CkuvStyleSheetStyle: cannot load font %s: %s", key.c_str(), refusal(why).c_str());
        cached = &cache.insert(key, loaded);
    }
    if (cached->dataPtr() == nullptr)
        return;
    CkuvFont face = *cached;
    face.setFontSize(font->fontSize());
    face.setColor(font->color());
    face.setBold(font->bold());
    face.setItalic(font->italic());
    face.setMatrix(font->matrix());
    face.resolve(font->resolve());
    *font = face;
}

// The last "border-image" draws in place of the border. "none", or an image
// that does not load, leaves the border the other declarations give.
void readBorderImage(const std::vector<Declaration> &decls, KuvCssRenderRule *rr)
{
    const Declaration *last = nullptr;
    for (const Declaration &d : decls)
        if (d.propertyId == BorderImage && !d.values.empty())
            last = &d;
    if (!last)
        return;
    CkuvString url;
    int cuts[4];
    last->borderImageValue(&url, cuts, &rr->borderImageTiles[0], &rr->borderImageTiles[1]);
    if (url.isEmpty())
        return;
    rr->borderImage = sheetImage(url);
    rr->hasBorderImage = rr->borderImage.isValid();
    if (!rr->hasBorderImage)
        return;
    bool widths = false;
    for (int i = 0; i < 4; ++i) {
        rr->borderImageCuts[i] = std::max(cuts[i], 0);
        widths = widths || rr->borderWidths[i] > 0;
    }
    if (!widths)
        std::copy(rr->borderImageCuts, rr->borderImageCuts + 4, rr->borderWidths);
}

// Whether the states a selector names (after its sub-control) all hold and
// none of its negated ones does; an unknown state name never holds.
bool appliesInState(const Selector &sel, kuint64 state)
{
    if (sel.basicSelectors.empty())
        return false;
    const std::vector<Pseudo> &ps = sel.basicSelectors.back().pseudos;
    size_t i = !ps.empty() && ps[0].type == PseudoClass_Unknown ? 1 : 0;
    kuint64 need = 0, negated = 0;
    for (; i < ps.size(); ++i) {
        if (ps[i].type == PseudoClass_Unknown)
            return false;
        (ps[i].negated ? negated : need) |= ps[i].type;
    }
    return (need & state) == need && (negated & state) == 0;
}

CkuvBrush scaledGradient(const CkuvBrush &brush, const CkuvRectF &r)
{
    if (brush.brushType() == KUV::SolidBrush || !brush.gradient().isValid())
        return brush;
    const CkuvGradient g = brush.gradient();
    auto X = [&](double v) { return r.x() + v * r.width(); };
    auto Y = [&](double v) { return r.y() + v * r.height(); };
    CkuvGradient s;
    if (g.type() == KUV::LinearGradient)
        s = CkuvLinearGradient(X(g.geometry(0)), Y(g.geometry(1)), X(g.geometry(2)), Y(g.geometry(3)));
    else
        s = CkuvRadialGradient(X(g.geometry(0)), Y(g.geometry(1)), g.geometry(2) * r.width(), X(g.geometry(3)),
                               Y(g.geometry(4)), g.geometry(5) * r.width());
    s.setStops(g.stops());
    s.setSpread(g.spread());
    return CkuvBrush(s);
}

} // namespace

// ---- matching over widgets ----

bool KuvCssWidgetSelector::nodeHasName(NodePtr n, const CkuvString &name) const
{
    const std::string s = name.toStdString();
    return w(n)->className() == s || w(n)->inherits(s.c_str());
}

bool KuvCssWidgetSelector::nodeNames(NodePtr n, std::vector<std::string> *names) const
{
    names->push_back(w(n)->className());
    for (const char *c : w(n)->inheritedNames())
        names->push_back(c);
    return true;
}

CkuvString KuvCssWidgetSelector::nodeAttribute(NodePtr n, const CkuvString &name) const
{
    const std::string s = name.toStdString();
    if (s == "class")
        return CkuvString::fromStdString(w(n)->className());
    if (s == "id")
        return CkuvString::fromStdString(w(n)->name());
    return propertyOf(n, s).toString();
}

bool KuvCssWidgetSelector::nodeHasAttribute(NodePtr n, const CkuvString &name) const
{
    const std::string s = name.toStdString();
    return s == "class" || s == "id" || propertyOf(n, s).isValid();
}

const CkuvVariant &KuvCssWidgetSelector::propertyOf(NodePtr n, const std::string &name) const
{
    for (const PropertyRead &r : m_reads)
        if (r.widget == w(n) && r.name == name)
            return r.value;
    m_reads.push_back(PropertyRead{w(n), name, const_cast<CkuvWidget *>(w(n))->property(name)});
    return m_reads.back().value;
}

CkuvStringList KuvCssWidgetSelector::nodeIds(NodePtr n) const
{
    CkuvStringList l;
    l.append(CkuvString::fromStdString(w(n)->name()));
    return l;
}

KuvCssWidgetSelector::NodePtr KuvCssWidgetSelector::nodePreviousSibling(NodePtr n) const
{
    const CkuvWidget *p = w(n)->parentWidget();
    const CkuvWidget *prev = nullptr;
    if (p) {
        for (CkuvObject *o : p->children()) {
            if (o == w(n))
                break;
            if (o->isWidget())
                prev = static_cast<const CkuvWidget *>(o);
        }
    }
    return node(prev);
}

// ---- render rules ----

CkuvRect KuvCssRenderRule::borderRect(const CkuvRect &r) const
{
    return r.adjusted(margins[3], margins[0], -margins[1], -margins[2]);
}

CkuvRect KuvCssRenderRule::paddingRect(const CkuvRect &r) const
{
    return borderRect(r).adjusted(edgeWidth(3), edgeWidth(0), -edgeWidth(1), -edgeWidth(2));
}

CkuvRect KuvCssRenderRule::contentsRect(const CkuvRect &r) const
{
    return paddingRect(r).adjusted(paddings[3], paddings[0], -paddings[1], -paddings[2]);
}

void KuvCssRenderRule::drawBox(CkuvPainter *p, const CkuvRect &r) const
{
    const CkuvRect br = borderRect(r);
    if (!br.isValid())
        return;
    p->save();
    const CkuvRectF bf(br.x(), br.y(), br.width(), br.height());
    const bool paintsBackground = hasBackground && background.isValid()
                                  && !(background.brushType() == KUV::SolidBrush && background.color().alpha() == 0);
    // A uniform solid border with equal round corners around a background:
    // two fills, the border's outline and the background inside it.
    bool uniform = hasBorder && !hasBorderImage && paintsBackground && !backgroundImage.isValid()
                   && borderStyles[0] == BorderSolid && borderWidths[0] > 0
                   && borderBrushes[0].brushType() == KUV::SolidBrush && radii[0].width() == radii[0].height();
    for (int e = 1; uniform && e < 4; ++e)
        uniform = borderStyles[e] == borderStyles[0] && borderWidths[e] == borderWidths[0]
                  && borderBrushes[e] == borderBrushes[0] && radii[e] == radii[0];
    const int r0 = radii[0].width(), bw = borderWidths[0];
    if (uniform && r0 > bw && 2 * r0 <= br.width() && 2 * r0 <= br.height()) {
        p->setPen(CkuvPen(KUV::NoLine));
        p->setBrush(borderBrushes[0]);
        // A rounded outline runs through the last pixel column and row.
        p->drawRoundedRect(CkuvRectF(bf.x(), bf.y(), bf.width() + 1, bf.height() + 1), r0, r0, KUV::AbsoluteSize);
        const CkuvRectF inner(bf.x() + bw, bf.y() + bw, bf.width() - 2 * bw + 1, bf.height() - 2 * bw + 1);
        p->setBrush(scaledGradient(background, inner));
        p->drawRoundedRect(inner, r0 - bw, r0 - bw, KUV::AbsoluteSize);
        p->restore();
        return;
    }
    if (paintsBackground) {
        p->setPen(CkuvPen(KUV::NoLine));
        p->setBrush(scaledGradient(background, bf));
        const CkuvSize &rad = radii[0];
        if (rad.width() > 0 && rad.height() > 0 && 2 * rad.width() <= br.width() && 2 * rad.height() <= br.height())
            p->drawRoundedRect(CkuvRectF(bf.x(), bf.y(), bf.width() + 1, bf.height() + 1), rad.width(), rad.height(),
                               KUV::AbsoluteSize);
        else
            p->drawRect(bf);
    }
    if (hasBackground && backgroundImage.isValid()) {
        p->save();
        p->setClipRect(br);
        const int iw = backgroundImage.width(), ih = backgroundImage.height();
        if (backgroundRepeat == Repeat_XY || backgroundRepeat == Repeat_Unknown) {
            p->drawTiledImage(bf.x(), bf.y(), bf.width(), bf.height(), backgroundImage);
        } else {
            const int a = backgroundAlignment;
            const int x = (a & 0x2) ? br.right() + 1 - iw : (a & 0x4) ? br.x() + (br.width() - iw) / 2 : br.x();
            const int y = (a & 0x40) ? br.bottom() + 1 - ih : (a & 0x80) ? br.y() + (br.height() - ih) / 2 : br.y();
            p->drawImage(x, y, backgroundImage);
        }
        p->restore();
    }
    if (hasBorderImage)
        cssDrawBorderImage(p, br, borderImage, borderImageCuts, borderWidths, borderImageTiles[0],
                           borderImageTiles[1]);
    else if (hasBorder)
        cssDrawBorder(p, br, borderStyles, borderWidths, borderBrushes, radii);
    p->restore();
}

void KuvCssRenderRule::applyPalette(CkuvPalette *pal) const
{
    auto set = [pal](int role, const CkuvBrush &b) {
        if (!b.isValid())
            return;
        for (int g = 0; g < CkuvPalette::NColorGroups; ++g)
            pal->setBrush(g, role, b);
    };
    if (hasPalette) {
        set(CkuvPalette::WindowText, foreground);
        set(CkuvPalette::Text, foreground);
        set(CkuvPalette::ButtonText, foreground);
        set(CkuvPalette::HighlightedText, selectionForeground);
        set(CkuvPalette::Highlight, selectionBackground);
        set(CkuvPalette::AlternateBase, alternateBackground);
    }
    if (hasBackground && background.brushType() == KUV::SolidBrush && background.color().alpha() != 0) {
        set(CkuvPalette::Base, background);
        set(CkuvPalette::Button, background);
    }
}

// ---- the style ----

CkuvStyleSheetStyle::CkuvStyleSheetStyle(CkuvBaseStyle *base) : base(base)
{
    m_className = "CkuvStyleSheetStyle";
    storeherits("CkuvStyleSheetStyle");
}

CkuvStyleSheetStyle::~CkuvStyleSheetStyle()
{
    for (auto &e : m_rules)
        delete e.second;
    delete m_fallback;
}

void CkuvStyleSheetStyle::deref()
{
    KUV_ASSERT_X(refcount > 0, "styles/kuvstylesheet", "refcount>0");
    if (--refcount == 0)
        delete this;
}

bool CkuvStyleSheetStyle::isStyleSheetStyle(const CkuvObject *style)
{
    return style && (style->className() == "CkuvStyleSheetStyle" || style->inherits("CkuvStyleSheetStyle"));
}

CkuvBaseStyle *CkuvStyleSheetStyle::baseStyle() const
{
    if (CkuvBaseStyle *wrapped = base.data())
        return wrapped;
    CkuvBaseStyle *app = CkuvApplication::instance() ? CkuvApplication::style() : nullptr;
    // The application's own wrapper leads to its plain style; never back here.
    while (app && app != this && isStyleSheetStyle(app))
        app = static_cast<CkuvStyleSheetStyle *>(app)->base;
    if (app && app != this)
        return app;
    if (!m_fallback)
        m_fallback = new CkuvCommonStyle;
    return m_fallback;
}

void CkuvStyleSheetStyle::clearCaches()
{
    sheetCache().clear();
    indexedCache().clear();
    imageCache().clear();
    fontCache().clear();
}

const CkuvWidget *CkuvStyleSheetStyle::targetWidget(const CkuvWidget *widget) const
{
    if (widget)
        return widget;
    // The widget in its paint event: the last one the paint filter saw,
    // else the one of this style's widgets that is painting now.
    CkuvObject *o = m_painting.data();
    if (o && o->isWidget() && static_cast<CkuvWidget *>(o)->testAttribute(KUV::WA_WState_InPaintEvent))
        return static_cast<const CkuvWidget *>(o);
    for (const auto &e : m_rules) {
        CkuvObject *g = e.second ? e.second->guard.data() : nullptr;
        if (g && g->isWidget() && static_cast<CkuvWidget *>(g)->testAttribute(KUV::WA_WState_InPaintEvent)) {
            m_painting = g;
            return static_cast<const CkuvWidget *>(g);
        }
    }
    return nullptr;
}

namespace {

// Controls whose box a style call draws; every other widget gets its box
// from the paint filter.
bool drawsOwnBox(const CkuvWidget *w)
{
    static const char *const kinds[] = {"CkuvPushButton", "CkuvToolButton", "CkuvLineEdit", "CkuvAbstractSpinBox",
                                        "CkuvComboBox",   "CkuvSlider",     "CkuvScrollBar", "CkuvProgressBar",
                                        "CkuvTabBar"};
    for (const char *k : kinds)
        if (w->inherits(k))
            return true;
    return false;
}

} // namespace

KuvCssWidgetRules &CkuvStyleSheetStyle::widgetRules(const CkuvWidget *widget) const
{
    KuvCssWidgetRules *&entry = m_rules[widget];
    if (entry && entry->guard.data() == widget && entry->className == widget->className())
        return *entry;
    delete entry;
    entry = new KuvCssWidgetRules;
    entry->guard = const_cast<CkuvWidget *>(widget);
    entry->className = widget->className();
    entry->ownBox = drawsOwnBox(widget);
    entry->frame = widget->inherits("CkuvFrame");
    std::vector<IndexedSheet> sheets;
    std::vector<IndexedSheetRef> held;
    const std::string app = CkuvApplication::instance() ? CkuvApplication::styleSheet() : std::string();
    if (!app.empty()) {
        held.push_back(indexedSheet(app));
        sheets.push_back(IndexedSheet{&held.back()->sheet, &held.back()->index, StyleSheetOrigin_Author, 0});
    }
    std::vector<const CkuvWidget *> chain;
    for (const CkuvWidget *w = widget; w; w = w->parentWidget())
        chain.push_back(w);
    int depth = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string text = (*it)->styleSheet();
        if (text.empty())
            continue;
        held.push_back(indexedSheet(text));
        sheets.push_back(IndexedSheet{&held.back()->sheet, &held.back()->index, StyleSheetOrigin_Inline, ++depth});
    }
    KuvCssWidgetSelector selector;
    entry->rules = selector.styleRulesForNode(KuvCssWidgetSelector::node(widget), sheets);
    return *entry;
}

const KuvCssRenderRule &CkuvStyleSheetStyle::renderRule(const CkuvWidget *widget, unsigned long long state,
                                                        const std::string &subControl) const
{
    static const KuvCssRenderRule none;
    if (!widget)
        return none;
    KuvCssWidgetRules &rules = widgetRules(widget);
    const auto key = std::make_pair(kuint64(state), subControl);
    auto found = rules.render.find(key);
    if (found != rules.render.end())
        return found->second;
    std::vector<Declaration> decls;
    const CkuvString sub = CkuvString::fromStdString(subControl);
    for (const StyleRule &r : rules.rules) {
        const Selector &sel = r.selectors.front();
        if (sel.pseudoElement() != sub || !appliesInState(sel, state))
            continue;
        decls.insert(decls.end(), r.declarations.begin(), r.declarations.end());
    }
    KuvCssRenderRule rr;
    if (!decls.empty()) {
        ValueExtractor v(decls, widget->palette());
        CkuvFont f = widget->font();
        int adjustment = -255;
        rr.hasFont = v.extractFont(&f, &adjustment);
        if (rr.hasFont)
            applyFontPath(decls, &f);
        rr.font = f;
        rr.hasPalette = v.extractPalette(&rr.foreground, &rr.selectionForeground, &rr.selectionBackground,
                                         &rr.alternateBackground);
        CkuvString image;
        int origin = 0, attachment = 0, clip = 0;
        rr.hasBackground = v.extractBackground(&rr.background, &image, &rr.backgroundRepeat,
                                               &rr.backgroundAlignment, &origin, &attachment, &clip);
        if (!image.isEmpty())
            rr.backgroundImage = sheetImage(image);
        rr.hasBorder = v.extractBorder(rr.borderWidths, rr.borderBrushes, rr.borderStyles, rr.radii);
        for (int i = 0; i < 4; ++i) {
            if (rr.borderWidths[i] < 0)
                rr.borderWidths[i] = 0;
            // A width and colour without a style draw solid, as a sheet author expects.
            if (rr.borderStyles[i] == BorderUnknown)
                rr.borderStyles[i] = BorderSolid;
        }
        readBorderImage(decls, &rr);
        rr.hasBox = v.extractBox(rr.margins, rr.paddings);
        rr.hasGeometry =
            v.extractGeometry(&rr.width, &rr.height, &rr.minWidth, &rr.minHeight, &rr.maxWidth, &rr.maxHeight);
        int l = 0, t = 0, r = 0, b = 0, o = 0, pos = 0, mode = 0;
        v.extractPosition(&l, &t, &r, &b, &o, &pos, &mode, &rr.textAlignment);
        for (const Declaration &d : decls) {
            if (d.propertyId == Image && !d.uriValue().isEmpty()) {
                rr.image = sheetImage(d.uriValue());
                rr.hasImage = true;
            }
        }
    }
    return rules.render.emplace(key, rr).first->second;
}

namespace {

kuint64 widgetPseudoState(const CkuvWidget *w, bool enabled)
{
    kuint64 s = enabled ? PseudoClass_Enabled : PseudoClass_Disabled;
    if (w->hasFocus())
        s |= PseudoClass_Focus;
    if (w->testAttribute(KUV::WA_UnderMouse))
        s |= PseudoClass_Hover;
    return s;
}

} // namespace

void CkuvStyleSheetStyle::applyPaletteAndFont(CkuvWidget *widget)
{
    const KuvCssRenderRule &on = renderRule(widget, widgetPseudoState(widget, true));
    const KuvCssRenderRule &off = renderRule(widget, widgetPseudoState(widget, false));
    // A line edit inside a spin box or combo box takes the colours of its owner.
    const CkuvWidget *owner = widget->parentWidget();
    const bool inner = owner && widget->inherits("CkuvLineEdit")
                       && (owner->inherits("CkuvAbstractSpinBox") || owner->inherits("CkuvComboBox"));
    const KuvCssRenderRule &ownerOn = inner ? renderRule(owner, widgetPseudoState(owner, true)) : on;
    const bool colours = on.hasPalette || on.hasBackground || off.hasPalette || off.hasBackground
                         || ownerOn.hasPalette || ownerOn.hasBackground;
    if (colours && !widget->testAttribute(KUV::WA_SetPalette)) {
        CkuvPalette pal = kuv_naturalWidgetPalette(widget);
        CkuvPalette disabled = pal;
        on.applyPalette(&pal);
        if (inner)
            ownerOn.applyPalette(&pal);
        off.applyPalette(&disabled);
        for (int role = 0; role < CkuvPalette::NColorRoles; ++role)
            pal.setBrush(CkuvPalette::Disabled, role, disabled.brush(CkuvPalette::Disabled, role));
        widget->d_func()->setPalette(pal);
    }
    if (on.hasFont)
        updateStyleSheetFont(widget);
    // A frame with a sheet box draws it as its styled panel, in its own
    // paint event; its frame width is then the box's.
    if (widget->inherits("CkuvFrame")) {
        CkuvFrame *frame = static_cast<CkuvFrame *>(widget);
        const char *key = "_kuv_sheet_frame_style";
        const bool stored = frame->property(key).isValid();
        if (on.hasDrawable()) {
            if (!stored)
                frame->setProperty(key, CkuvVariant(frame->frameStyle()));
            frame->setFrameStyle(CkuvFrame::StylePanel | CkuvFrame::FlatShadow);
        } else if (stored) {
            frame->setFrameStyle(frame->property(key).toInt());
            frame->setProperty(key, CkuvVariant());
        }
    }
}

void CkuvStyleSheetStyle::repolish(CkuvWidget *widget)
{
    if (!widget)
        return;
    polish(widget);
    widget->updateGeometry();
    widget->update();
    for (CkuvObject *o : widget->children())
        if (o->isWidget() && static_cast<CkuvWidget *>(o)->style() == this)
            repolish(static_cast<CkuvWidget *>(o));
}

void CkuvStyleSheetStyle::repolish(CkuvApplication *)
{
    for (CkuvWidget *w : std::vector<CkuvWidget *>(CkuvApplication::allWidgets()))
        if (w->style() == this && w->testAttribute(KUV::WA_WState_Polished)) {
            polish(w);
            w->updateGeometry();
            w->update();
        }
}

void CkuvStyleSheetStyle::saveWidgetFont(CkuvWidget *widget, const CkuvFont &font) const
{
    if (widget)
        m_savedFonts[widget] = std::make_pair(CkuvPointer<CkuvObject>(widget), font);
}

void CkuvStyleSheetStyle::clearWidgetFont(CkuvWidget *widget) const
{
    auto it = m_savedFonts.find(widget);
    if (it == m_savedFonts.end())
        return;
    const CkuvFont saved = it->second.second;
    const bool alive = it->second.first.data() == widget;
    m_savedFonts.erase(it);
    // The widget goes back to the font the program gave it.
    if (alive && widget)
        widget->d_func()->setFont(saved);
}

void CkuvStyleSheetStyle::updateStyleSheetFont(CkuvWidget *widget) const
{
    if (!widget)
        return;
    auto saved = m_savedFonts.find(widget);
    if (saved != m_savedFonts.end() && saved->second.first.data() != widget) {
        m_savedFonts.erase(saved);
        saved = m_savedFonts.end();
    }
    KuvCssWidgetRules &rules = widgetRules(widget);
    std::vector<Declaration> decls;
    const kuint64 state = widgetPseudoState(widget, widget->isEnabled());
    for (const StyleRule &r : rules.rules) {
        const Selector &sel = r.selectors.front();
        if (sel.pseudoElement().isEmpty() && appliesInState(sel, state))
            decls.insert(decls.end(), r.declarations.begin(), r.declarations.end());
    }
    CkuvFont font = saved != m_savedFonts.end() ? saved->second.second : widget->font();
    ValueExtractor v(decls);
    int adjustment = -255;
    if (v.extractFont(&font, &adjustment)) {
        // The font the widget had before the sheet first changed it is the
        // one it gets back when the sheet goes.
        if (saved == m_savedFonts.end())
            saveWidgetFont(widget, widget->font());
        applyFontPath(decls, &font);
        widget->d_func()->setFont(font);
    }
}

void CkuvStyleSheetStyle::polish(CkuvWidget *widget)
{
    if (!widget)
        return;
    widget->setAttribute(KUV::WA_StyleSheet);
    baseStyle()->polish(widget);
    auto it = m_rules.find(widget);
    if (it != m_rules.end()) {
        delete it->second;
        m_rules.erase(it);
    }
    widget->removeEventFilter(this);
    applyPaletteAndFont(widget);
    // Only widgets whose box no paint of their own draws need the filter;
    // a filter costs every event the widget gets.
    const KuvCssWidgetRules &rules = widgetRules(widget);
    if (!rules.ownBox && !rules.frame && !rules.rules.empty())
        widget->installEventFilter(this);
}

void CkuvStyleSheetStyle::unpolish(CkuvWidget *widget)
{
    if (!widget)
        return;
    widget->removeEventFilter(this);
    auto it = m_rules.find(widget);
    if (it != m_rules.end()) {
        delete it->second;
        m_rules.erase(it);
    }
    if (widget->inherits("CkuvFrame")) {
        CkuvFrame *frame = static_cast<CkuvFrame *>(widget);
        const CkuvVariant stored = frame->property("_kuv_sheet_frame_style");
        if (stored.isValid()) {
            frame->setFrameStyle(stored.toInt());
            frame->setProperty("_kuv_sheet_frame_style", CkuvVariant());
        }
    }
    widget->setAttribute(KUV::WA_StyleSheet, false);
    if (!widget->testAttribute(KUV::WA_SetPalette))
        widget->d_func()->setPalette(kuv_naturalWidgetPalette(widget));
    baseStyle()->unpolish(widget);
}

void CkuvStyleSheetStyle::forgetWidget(const CkuvWidget *widget)
{
    auto it = m_rules.find(widget);
    if (it != m_rules.end()) {
        delete it->second;
        m_rules.erase(it);
    }
    m_savedFonts.erase(widget);
    if (m_painting.data() == widget)
        m_painting = nullptr;
}

void CkuvStyleSheetStyle::polish(CkuvPalette &palette) { baseStyle()->polish(palette); }
void CkuvStyleSheetStyle::polish(CkuvApplication *application)
{
    for (auto &e : m_rules)
        delete e.second;
    m_rules.clear();
    baseStyle()->polish(application);
}
void CkuvStyleSheetStyle::unpolish(CkuvApplication *application) { baseStyle()->unpolish(application); }


bool CkuvStyleSheetStyle::eventFilter(CkuvObject *watched, CkuvEvent *e)
{
    if (e->type() != CkuvEvent::Paint || !watched || !watched->isWidget())
        return false;
    CkuvWidget *w = static_cast<CkuvWidget *>(watched);
    // The filters of a widget's ancestors see its paint events too: only
    // the watched widget's own paint event (it is in it) draws its box.
    if (!w->testAttribute(KUV::WA_WState_InPaintEvent))
        return false;
    const KuvCssWidgetRules &rules = widgetRules(w);
    // Controls and frames draw their boxes in their own paint events.
    if (rules.ownBox || rules.frame)
        return false;
    const KuvCssRenderRule &r = renderRule(w, widgetPseudoState(w, w->isEnabled()));
    if (r.hasDrawable()) {
        CkuvPainter p(w);
        r.drawBox(&p, w->rect());
    }
    return false;
}

} // namespace Zarvik
