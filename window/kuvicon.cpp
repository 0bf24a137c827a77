/*
 * Keeps icons as shared, reference-counted data around an engine that supplies the image for a
 * size, mode and state. The default engine holds a list of images and files, picks the entry
 * nearest to the request, lets the style derive a missing mode, scales down and keeps the result
 * in the pixmap cache. Files are decoded only when a request needs their pixels or their size. An
 * icon without data is null: it paints nothing and gives an empty image. The last part lets a
 * variant carry an icon, compared by serial number.
 */
#include "window/kuvicon.h"
#include "window/kuvicon_p.h"
#include "window/kuvpixmapcache.h"

#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/variant/kuvvariant_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvstyleoption.h"

namespace Zarvik {

namespace {

// Serial numbers of icons; GUI thread only.
int g_iconSerial = 0;

// The requested size when the image is larger in both directions, the
// image's own size otherwise.
CkuvSize fittedSize(const CkuvSize &actual, const CkuvSize &requested)
{
    // The aspect ratio is kept, so a 64x32 image asked for at 32x32 becomes 32x16. Asked for at
    // 100x16 it stays 64x32, because only one direction is smaller.
    if (!actual.isNull() && requested.width() < actual.width() && requested.height() < actual.height())
        return actual.scaled(requested, KUV::KeepAspectRatio);
    return actual;
}

int area(const CkuvSize &s)
{
    // An unknown size counts as a single pixel, so a file that could not be read loses to larger
    // entries when the request is larger than that.
    return s == CkuvSize(-1, -1) ? 1 : s.width() * s.height();
}

CkuvIcon::State opposite(CkuvIcon::State s)
{
    return s == CkuvIcon::On ? CkuvIcon::Off : CkuvIcon::On;
}

} // namespace

// Counting up before use makes the first serial number 1, which leaves 0 to stand for the null
// icon.
CkuvIconPrivate::CkuvIconPrivate(CkuvIconEngine *e) : engine(e), serialNum(++g_iconSerial) {}

// ---- engine base ----

CkuvIconEngine::~CkuvIconEngine() = default;

CkuvSize CkuvIconEngine::actualSize(const CkuvSize &size, CkuvIcon::Mode, CkuvIcon::State)
{
    return size;
}

CkuvImage CkuvIconEngine::pixmap(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state)
{
    if (size.isEmpty())
        return CkuvImage();
    CkuvImage img(size.width(), size.height(), KUV::FormatArgb32);
    {
        // The inner scope destroys the painter before the image is returned, so nothing is still
        // drawing on it by then.
        CkuvPainter p(&img);
        paint(&p, CkuvRect(0, 0, size.width(), size.height()), mode, state);
    }
    return img;
}

// The base engine has nowhere to keep images, so both ways of adding them do nothing unless a
// subclass overrides them.
void CkuvIconEngine::addPixmap(const CkuvImage &, CkuvIcon::Mode, CkuvIcon::State) {}

void CkuvIconEngine::addFile(const std::string &, const CkuvSize &, CkuvIcon::Mode, CkuvIcon::State) {}

// ---- engine of image lists ----

void CkuvPixmapIconEngineEntry::load()
{
    // Decoding goes into a local image, so a failure leaves the entry as it was and a later
    // request that needs it tries the file again. On success the real size replaces the one given
    // to addFile().
    CkuvImage img;
    if (img.fromPng(fileName) && img.isValid()) {
        pixmap = img;
        size = img.size();
    } else {
        kuvDebug("CkuvPixmapIconEngine: cannot read image \"%s\"", fileName.c_str());
    }
}

void CkuvPixmapIconEngine::addPixmap(const CkuvImage &image, CkuvIcon::Mode mode, CkuvIcon::State state)
{
    if (!image.isValid())
        return;
    pixmaps.push_back(CkuvPixmapIconEngineEntry{image, std::string(), image.size(), mode, state});
}

// Only the name and the size are noted here; the file is not opened, so a bad name first shows
// when load() runs.
void CkuvPixmapIconEngine::addFile(const std::string &fileName, const CkuvSize &size, CkuvIcon::Mode mode,
                                   CkuvIcon::State state)
{
    if (fileName.empty())
        return;
    pixmaps.push_back(CkuvPixmapIconEngineEntry{CkuvImage(), fileName, size, mode, state});
}

// Compares by area among the entries of exactly this mode and state. With 16x16, 32x32 and 64x64
// entries, a request for 24x24 (576) first moves from 256 up to 1024, then stays there because
// 4096 is larger than needed; a request for 100x100 ends at 64x64. Of equal areas the later entry
// wins. A lone entry is returned whatever its size and without being loaded.
CkuvPixmapIconEngineEntry *CkuvPixmapIconEngine::tryMatch(const CkuvSize &size, CkuvIcon::Mode mode,
                                                          CkuvIcon::State state)
{
    const int requested = area(size);
    CkuvPixmapIconEngineEntry *best = nullptr;
    for (CkuvPixmapIconEngineEntry &e : pixmaps) {
        if (e.mode != mode || e.state != state)
            continue;
        if (!best) {
            best = &e;
            continue;
        }
        // Sizes of files are learnt only when two entries must be compared.
        for (CkuvPixmapIconEngineEntry *x : {best, &e}) {
            if (x->size == CkuvSize(-1, -1) && !x->pixmap.isValid())
                x->load();
        }
        const int a = area(best->size);
        const int b = area(e.size);
        // The smallest that covers the request, else the largest there is.
        if (std::min(a, b) >= requested)
            best = b <= a ? &e : best;
        else
            best = b >= a ? &e : best;
    }
    return best;
}

CkuvPixmapIconEngineEntry *CkuvPixmapIconEngine::bestMatch(const CkuvSize &size, CkuvIcon::Mode mode,
                                                           CkuvIcon::State state, bool sizeOnly)
{
    typedef CkuvIcon I;
    const I::State os = opposite(state);
    std::vector<std::pair<I::Mode, I::State>> order{{mode, state}};
    // Disabled and Selected fall back on Normal and Active images before each other's, while
    // Normal and Active try each other first. Disabled with On, for instance, tries Disabled,
    // Normal and Active with On, the same three with Off, and Selected last. Either list covers
    // all eight pairs of these modes and states, so null means that no entry has any of them.
    if (mode == I::Disabled || mode == I::Selected) {
        const I::Mode other = mode == I::Disabled ? I::Selected : I::Disabled;
        order.insert(order.end(), {{I::Normal, state}, {I::Active, state}, {mode, os}, {I::Normal, os},
                                   {I::Active, os}, {other, state}, {other, os}});
    } else {
        const I::Mode other = mode == I::Normal ? I::Active : I::Normal;
        order.insert(order.end(), {{other, state}, {mode, os}, {other, os}, {I::Disabled, state},
                                   {I::Selected, state}, {I::Disabled, os}, {I::Selected, os}});
    }
    CkuvPixmapIconEngineEntry *pe = nullptr;
    for (const std::pair<I::Mode, I::State> &ms : order) {
        pe = tryMatch(size, ms.first, ms.second);
        if (pe)
            break;
    }
    if (!pe)
        return nullptr;
    const bool sizeKnown = !pe->size.isNull() && pe->size.width() >= 0 && pe->size.height() >= 0;
    // A caller that wants only the size is content with the one given to addFile(), which saves
    // decoding the file. The load may fail, so the returned entry can still lack a valid image.
    if (sizeOnly ? !sizeKnown : !pe->pixmap.isValid())
        pe->load();
    return pe;
}

CkuvSize CkuvPixmapIconEngine::actualSize(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state)
{
    const CkuvPixmapIconEngineEntry *pe = bestMatch(size, mode, state, true);
    // Without an entry the size (-1, -1) comes back, as it does for a file of unknown size that
    // cannot be read.
    return fittedSize(pe ? pe->size : CkuvSize(-1, -1), size);
}

CkuvImage CkuvPixmapIconEngine::pixmap(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state)
{
    const CkuvPixmapIconEngineEntry *pe = bestMatch(size, mode, state, false);
    CkuvImage result;
    if (pe)
        result = pe->pixmap;
    if (!result.isValid())
        return result;

    const CkuvSize actual = fittedSize(result.size(), size);
    // The key names the source image, not the icon, so icons that use the same image share cached
    // results. It is built before the style or the scaling replaces result. Image 7 at 32x16 in
    // mode 0 gives "$kuv_icon_7_32_16_0". The state is left out because it only affects which
    // entry is chosen.
    const std::string key = "$kuv_icon_" + std::to_string(result.serialNumber()) + "_" +
                            std::to_string(actual.width()) + "_" + std::to_string(actual.height()) + "_";
    const std::string modeKey = key + std::to_string(int(mode));
    const CkuvBaseStyle *style = CkuvApplication::style();
    CkuvStyleOption option(0, 0);
    option.palette = CkuvApplication::palette();
    CkuvImage cached;
    // Equal serial numbers below mean that the style handed back the very image it was given, so
    // no separate active copy is needed.
    if (mode == CkuvIcon::Active) {
        if (CkuvPixmapCache::find(modeKey, cached))
            return cached;
        // A style that leaves active images alone: the normal one serves.
        if (CkuvPixmapCache::find(key + "0", cached) &&
            style->generatedIconPixmap(CkuvBaseStyle::IconActive, cached, &option).serialNumber() ==
                cached.serialNumber())
            return cached;
    }
    if (CkuvPixmapCache::find(modeKey, cached))
        return cached;

    // Modes the entries lack are derived from the chosen one before scaling.
    if (mode != CkuvIcon::Normal && mode != pe->mode && pe->mode != CkuvIcon::Disabled) {
        // A Normal request, an entry of the right mode and a Disabled entry are all used as they
        // are. If the style gives no valid image, the source image serves unchanged.
        const CkuvImage generated = style->generatedIconPixmap(mode, result, &option);
        if (generated.isValid())
            result = generated;
    }
    // The target was worked out from the source image, so a generated image of another size is
    // brought to it as well.
    if (result.size() != actual)
        result = result.scaled(actual);
    // A request for no size scales to nothing: there is nothing to keep.
    if (!result.isValid())
        return result;
    CkuvPixmapCache::insert(modeKey, result);
    // Hand out what the cache holds, so that equal requests give one image.
    CkuvPixmapCache::find(modeKey, result);
    return result;
}

void CkuvPixmapIconEngine::paint(CkuvPainter *painter, const CkuvRect &rect, CkuvIcon::Mode mode,
                                 CkuvIcon::State state)
{
    // The image is never enlarged and can be smaller than rect; CkuvIcon::paint() therefore passes
    // a rect already fitted to actualSize().
    const CkuvImage img = pixmap(rect.size(), mode, state);
    if (img.isValid())
        painter->drawImage(CkuvRectF(rect), img, CkuvPainter::FillNone);
}

// ---- icon ----

CkuvIcon::CkuvIcon() : d(nullptr) {}

CkuvIcon::CkuvIcon(const std::string &fileName) : d(nullptr)
{
    // The size is unknown until the file is read. An empty name leaves the icon null.
    addFile(fileName, CkuvSize(-1, -1), Normal, Off);
}

CkuvIcon::CkuvIcon(const CkuvImage &image) : d(nullptr)
{
    addPixmap(image, Normal, Off);
}

// The engine must not be null, since the methods check only d before calling through it.
CkuvIcon::CkuvIcon(CkuvIconEngine *engine) : d(new CkuvIconPrivate(engine)) {}

CkuvIcon::CkuvIcon(const CkuvIcon &other) : d(other.d)
{
    if (d)
        d->ref.fetch_add(1);
}

CkuvIcon &CkuvIcon::operator=(const CkuvIcon &other)
{
    CkuvIconPrivate *x = other.d;
    // The new data is counted before the old is released. When an icon that is the sole owner is
    // assigned to itself, the count goes from 1 to 2 and back to 1, and the data survives.
    if (x)
        x->ref.fetch_add(1);
    release();
    d = x;
    return *this;
}

CkuvIcon::~CkuvIcon()
{
    release();
}

void CkuvIcon::release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last owner.
    if (d && d->ref.fetch_sub(1) == 1)
        delete d;
    d = nullptr;
}

void CkuvIcon::ensureEngine()
{
    if (!d)
        d = new CkuvIconPrivate(new CkuvPixmapIconEngine);
}

void CkuvIcon::addPixmap(const CkuvImage &image, Mode mode, State state)
{
    // Refused before the engine is made, so an invalid image does not turn a null icon into one
    // with data.
    if (!image.isValid())
        return;
    ensureEngine();
    d->engine->addPixmap(image, mode, state);
}

void CkuvIcon::addFile(const std::string &fileName, const CkuvSize &size, Mode mode, State state)
{
    if (fileName.empty())
        return;
    ensureEngine();
    d->engine->addFile(fileName, size, mode, state);
}

CkuvImage CkuvIcon::pixmap(const CkuvSize &size, Mode mode, State state) const
{
    return d ? d->engine->pixmap(size, mode, state) : CkuvImage();
}

CkuvSize CkuvIcon::actualSize(const CkuvSize &size, Mode mode, State state) const
{
    return d ? d->engine->actualSize(size, mode, state) : CkuvSize(-1, -1);
}

void CkuvIcon::paint(CkuvPainter *painter, const CkuvRect &rect, int alignment, Mode mode, State state) const
{
    if (!painter || !d)
        return;
    // The engine gets a rect of the size it will really deliver: a 16x16 image in a 24x24 rect is
    // given a 16x16 place, positioned by alignment.
    const CkuvSize a = d->engine->actualSize(rect.size(), mode, state);
    d->engine->paint(painter, CkuvBaseStyle::alignedRect(0, alignment, a, rect), mode, state);
}

bool CkuvIcon::isDetached() const
{
    // A null icon shares nothing and so counts as detached.
    return !d || d->ref.load() == 1;
}

int CkuvIcon::serialNumber() const
{
    return d ? d->serialNum : 0;
}

// ---- variant ----

// An icon in a variant is a shared copy; equal when they share their data.
KUV_EXPORT void construct_icon(CkuvVariant::Private *d, const void *copy) { KuvGeometryVariant::construct<CkuvIcon>(d, copy); }
KUV_EXPORT void clear_icon(CkuvVariant::Private *d) { KuvGeometryVariant::clear<CkuvIcon>(d); }
// Copies of one icon are equal, and so are two null icons, both having serial number 0. Icons
// built separately from the same file differ.
KUV_EXPORT bool compare_icon(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return KuvGeometryVariant::value<CkuvIcon>(a)->serialNumber() ==
           KuvGeometryVariant::value<CkuvIcon>(b)->serialNumber();
}
// Handed to the kernel as the library loads: its weak references to this
// unit stay unbound between Windows DLLs (where it binds them, they serve).
[[maybe_unused]] static const bool iconUnitProvided =
    (kuvVariantProvideUnit(CkuvVariant::Icon, construct_icon, clear_icon, nullptr, compare_icon), true);
CkuvVariant::CkuvVariant(const CkuvIcon &v) : CkuvVariant(KuvGeometryVariant::typeId<CkuvIcon>("CkuvIcon"), &v) {}
KUV_VARIANT_TYPE_ID(CkuvIcon)
CkuvIcon CkuvVariant::toIcon() const { return KuvGeometryVariant::read<CkuvIcon>(*this, CkuvVariant::Icon); }

} // namespace Zarvik
