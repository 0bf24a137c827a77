/*
 * Keeps a palette's brushes as a table of groups by roles in a reference-counted block that copies
 * share. The constructors that take colours or brushes fill it through setColorGroup, which ends
 * in setBrush; that detaches the palette from other holders before it writes and marks the role in
 * the resolve mask. resolve later reads the mask to tell chosen roles from those to take from
 * another palette. As the library loads, the functions that let a variant hold a palette are
 * handed to the kernel.
 */
#include "window/styles/kuvpalette.h"

#include "kernel/tools/kuvgeometryvariant_p.h"
#include "kernel/variant/kuvvariant_p.h"
#include "window/kuvapplication.h"

#include <atomic>

namespace Zarvik {

namespace {
// Serial numbers of new blocks; the first block gets 1.
std::atomic<int> kuv_palette_count{1};

constexpr int kGroups = CkuvPalette::NColorGroups;
constexpr int kRoles = CkuvPalette::NColorRoles;
// One bit for each role, so kRoles has to stay below 32.
constexpr kuint32 kAllRoles = (1u << kRoles) - 1;
} // namespace

struct CkuvPaletteData {
    // Starts at 1 for the palette that creates the block, which therefore takes no reference of
    // its own.
    CkuvRefCount ref{1};
    // Drawn when a block is made: a detach that copies brings a new number, while a write into an
    // unshared block keeps the old one.
    int serial = kuv_palette_count.fetch_add(1);
    CkuvBrush br[kGroups][kRoles];
};

namespace {

// Group rules shared by the readers and the writer: 0-2 themselves, Current the
// palette's current group, anything else group 0 with a message.
int mapGroup(int group, int current, const char *message)
{
    if (group >= 0 && group < kGroups)
        return group;
    if (group == CkuvPalette::Current)
        return current;
    // The message serves as a format string and needs one %d for the group.
    kuvDebug(message, group);
    return 0;
}

void checkRole(int role)
{
    KUV_ASSERT_X(role >= 0 && role < kRoles, "styles/kuvpalette", "color role out of range");
}

// Fills the active, inactive and disabled groups from a button and a window
// colour; the foreground follows the brightness of `shade`.
void fillFromColors(CkuvPalette &p, const CkuvRgba &button, const CkuvRgba &window, const CkuvRgba &shade,
                    const CkuvRgba &disabledText, bool inactiveFirst)
{
    int h, s, v;
    shade.getHsv(h, s, v);
    const CkuvRgba black(0, 0, 0), white(255, 255, 255);
    // A value of 128 still counts as dark: it gives white text on a black base, and 129 gives
    // black on white.
    const CkuvRgba fg = v > 128 ? black : white;
    const CkuvRgba base = v > 128 ? white : black;
    const CkuvBrush light(button.light(150)), dark(button.dark(200)), mid(button.dark(150));
    auto group = [&](int g, const CkuvRgba &text) {
        p.setColorGroup(g, CkuvBrush(text), CkuvBrush(button), light, dark, mid, CkuvBrush(text), CkuvBrush(white),
                        CkuvBrush(base), CkuvBrush(window));
    };
    group(inactiveFirst ? CkuvPalette::Inactive : CkuvPalette::Active, fg);
    group(inactiveFirst ? CkuvPalette::Active : CkuvPalette::Inactive, fg);
    group(CkuvPalette::Disabled, disabledText);
}

} // namespace

CkuvPalette::CkuvPalette() : CkuvPalette(CkuvApplication::palette())
{
    // The delegated copy shares the application palette's block and also brings its word along,
    // which is dropped here.
    m_word = 0;
}

CkuvPalette::CkuvPalette(const CkuvPalette &other) : d(other.d), m_word(other.m_word)
{
    d->ref.ref();
}

CkuvPalette::CkuvPalette(const CkuvRgba &button) : d(new CkuvPaletteData), m_word(0)
{
    fillFromColors(*this, button, button, button, button.dark(200), false);
}

// Text follows the brightness of the window, not of the button, and disabled text is a fixed grey
// instead of a darkened button colour.
CkuvPalette::CkuvPalette(const CkuvRgba &button, const CkuvRgba &window) : d(new CkuvPaletteData), m_word(0)
{
    fillFromColors(*this, button, window, window, CkuvRgba(169, 169, 169), true);
}

// Two roles are derived: light doubles as the bright text and button as the window.
CkuvPalette::CkuvPalette(const CkuvRgba &windowText, const CkuvRgba &button, const CkuvRgba &light,
                         const CkuvRgba &dark, const CkuvRgba &mid, const CkuvRgba &text, const CkuvRgba &base)
    : CkuvPalette(CkuvBrush(windowText), CkuvBrush(button), CkuvBrush(light), CkuvBrush(dark), CkuvBrush(mid),
                  CkuvBrush(text), CkuvBrush(light), CkuvBrush(base), CkuvBrush(button))
{
}

CkuvPalette::CkuvPalette(const CkuvBrush &windowText, const CkuvBrush &button, const CkuvBrush &light,
                         const CkuvBrush &dark, const CkuvBrush &mid, const CkuvBrush &text,
                         const CkuvBrush &brightText, const CkuvBrush &base, const CkuvBrush &window)
    : d(new CkuvPaletteData), m_word(0)
{
    setColorGroup(All, windowText, button, light, dark, mid, text, brightText, base, window);
}

CkuvPalette::~CkuvPalette()
{
    if (!d->ref.deref())
        delete d;
}

CkuvPalette &CkuvPalette::operator=(const CkuvPalette &other)
{
    if (d == other.d)
        return *this;
    // The new block gains its reference before the old one is given up, and the old one is deleted
    // only if this was its last holder.
    other.d->ref.ref();
    if (!d->ref.deref())
        delete d;
    d = other.d;
    m_word = other.m_word;
    return *this;
}

// The result refers into the block, so copy the brush if it must outlast the palette or a later
// write.
const CkuvBrush &CkuvPalette::brush(int group, int role) const
{
    checkRole(role);
    const int g = mapGroup(group, currentColorGroup(), "CkuvPalette::brush: Unkown ColorGroup:%d\n");
    return d->br[g][role];
}

// The mask has one bit for a role, whatever the group: setting Button for Disabled alone marks
// Button as chosen, and resolve then keeps it in all groups.
void CkuvPalette::setBrush(int group, int role, const CkuvBrush &b)
{
    checkRole(role);
    // Has to precede the write, or palettes sharing the block would change too.
    detach();
    if (group == All) {
        for (int g = 0; g < kGroups; ++g)
            d->br[g][role] = b;
    } else {
        const int g = mapGroup(group, currentColorGroup(), "CkuvPalette::setBrush: Unkown ColorGroup:%d\n");
        d->br[g][role] = b;
    }
    setResolveMask(resolveMask() | (1u << role));
}

void CkuvPalette::setColorGroup(int group, const CkuvBrush &windowText, const CkuvBrush &button,
                                const CkuvBrush &light, const CkuvBrush &dark, const CkuvBrush &mid,
                                const CkuvBrush &text, const CkuvBrush &brightText, const CkuvBrush &base,
                                const CkuvBrush &alternateBase, const CkuvBrush &window, const CkuvBrush &midlight,
                                const CkuvBrush &buttonText, const CkuvBrush &shadow, const CkuvBrush &highlight,
                                const CkuvBrush &highlightedText, const CkuvBrush &link,
                                const CkuvBrush &linkVisited)
{
    detach();
    setBrush(group, WindowText, windowText);
    setBrush(group, Button, button);
    setBrush(group, Light, light);
    setBrush(group, Dark, dark);
    setBrush(group, Mid, mid);
    setBrush(group, Text, text);
    setBrush(group, BrightText, brightText);
    setBrush(group, Base, base);
    setBrush(group, AlternateBase, alternateBase);
    setBrush(group, Window, window);
    setBrush(group, Midlight, midlight);
    setBrush(group, ButtonText, buttonText);
    setBrush(group, Shadow, shadow);
    setBrush(group, Highlight, highlight);
    setBrush(group, HighlightedText, highlightedText);
    setBrush(group, Link, link);
    setBrush(group, LinkVisited, linkVisited);
}

void CkuvPalette::setColorGroup(int group, const CkuvBrush &windowText, const CkuvBrush &button,
                                const CkuvBrush &light, const CkuvBrush &dark, const CkuvBrush &mid,
                                const CkuvBrush &text, const CkuvBrush &brightText, const CkuvBrush &base,
                                const CkuvBrush &window)
{
    const CkuvRgba b = button.color(), l = light.color();
    // Midlight is the mean of button and light in each channel, cut to a whole number: 100 and 151
    // give 125. It also serves as AlternateBase, and text as ButtonText.
    auto half = [](int x, int y) { return kuint8((x + y) * 0.5); };
    const CkuvRgba mixed(half(b.red(), l.red()), half(b.green(), l.green()), half(b.blue(), l.blue()),
                         half(b.alpha(), l.alpha()));
    const CkuvBrush midlight(mixed);
    setColorGroup(group, windowText, button, light, dark, mid, text, brightText, base, midlight, window, midlight,
                  text, CkuvBrush(CkuvRgba(0, 0, 0)), CkuvBrush(CkuvRgba(0, 0, 139)),
                  CkuvBrush(CkuvRgba(255, 255, 255)), CkuvBrush(CkuvRgba(0, 0, 255)),
                  CkuvBrush(CkuvRgba(255, 0, 255)));
    // The four defaults above were not chosen by the caller.
    const kuint32 defaults = (1u << Highlight) | (1u << HighlightedText) | (1u << Link) | (1u << LinkVisited);
    // Has to follow the call above, whose setBrush calls set these bits. resolve can then take the
    // four roles from the other palette. Bits set for them earlier are cleared as well.
    setResolveMask(resolveMask() & ~defaults);
}

// Compares brushes alone; the resolve mask is left out, which is why resolve tests it separately.
bool CkuvPalette::operator==(const CkuvPalette &other) const
{
    if (d == other.d)
        return true;
    for (int g = 0; g < kGroups; ++g)
        for (int r = 0; r < kRoles; ++r)
            if (!(d->br[g][r] == other.d->br[g][r]))
                return false;
    return true;
}

bool CkuvPalette::isEqual(int group1, int group2) const
{
    const int g1 = mapGroup(group1, currentColorGroup(), "CkuvPalette::brush: Unkown ColorGroup(1):%d\n");
    const int g2 = mapGroup(group2, currentColorGroup(), "CkuvPalette::brush: Unkown ColorGroup(2):%d\n");
    if (g1 == g2)
        return true;
    for (int r = 0; r < kRoles; ++r)
        if (!(d->br[g1][r] == d->br[g2][r]))
            return false;
    return true;
}

// Identifies the block, not its contents: copies share a number, while equal palettes built
// separately have different ones.
int CkuvPalette::serialNumber() const
{
    return d->serial;
}

// Roles marked in this palette's mask keep their brushes and the rest come from `other`. With only
// Button marked, Button stays in all groups and the other roles are replaced. The result carries
// this palette's mask, not a union of both.
CkuvPalette CkuvPalette::resolve(const CkuvPalette &other) const
{
    const kuint32 mask = resolveMask() & kAllRoles;
    // In both cases the result has the brushes of `other`, so its block is shared and no new one
    // is made.
    if (mask == 0 || (*this == other && resolveMask() == other.resolveMask())) {
        CkuvPalette p(other);
        p.setResolveMask(resolveMask());
        return p;
    }
    CkuvPalette p(*this);
    // p still shares the block of this palette, which the loop would otherwise overwrite. The loop
    // goes round setBrush because that would mark the inherited roles as chosen.
    p.detach();
    for (int r = 0; r < kRoles; ++r) {
        if (mask & (1u << r))
            continue;
        for (int g = 0; g < kGroups; ++g)
            p.d->br[g][r] = other.d->br[g][r];
    }
    return p;
}

void CkuvPalette::detach()
{
    if (d->ref == 1)
        return;
    // The copy is finished before the old block is given up, because deref may find that the other
    // holders have gone meanwhile, and the block is then deleted here.
    CkuvPaletteData *x = new CkuvPaletteData;
    for (int g = 0; g < kGroups; ++g)
        for (int r = 0; r < kRoles; ++r)
            x->br[g][r] = d->br[g][r];
    if (!d->ref.deref())
        delete d;
    d = x;
}

// A palette is 16 bytes: it lives in a shared holder of the variant.
KUV_VARIANT_UNIT(CkuvPalette, palette, Palette, CkuvVariant::Palette)

// Handed to the kernel as the library loads: its weak references to this
// unit stay unbound between Windows DLLs (where it binds them, they serve).
[[maybe_unused]] static const bool paletteUnitProvided =
    (kuvVariantProvideUnit(CkuvVariant::Palette, construct_palette, clear_palette, nullptr, compare_palette), true);

} // namespace Zarvik
