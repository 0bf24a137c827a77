#pragma once
// The colour table of a widget: brushes by colour group (the widget's state)
// and colour role (what the brush is for). Implicitly shared; the resolve
// mask remembers the roles set explicitly so that a widget palette can be
// completed from its parent's or the application's palette.

#include "kernel/kuvglobal.h"
#include "kernel/variant/kuvtypeinfo.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvrgba.h"

namespace Zarvik {

struct CkuvPaletteData;

class KUV_EXPORT CkuvPalette {
public:
    enum ColorGroup { Active = 0, Disabled = 1, Inactive = 2, NColorGroups = 3, Current = 4, All = 5 };
    enum ColorRole {
        WindowText = 0,
        Button = 1,
        Light = 2,
        Midlight = 3,
        Dark = 4,
        Mid = 5,
        Text = 6,
        BrightText = 7,
        ButtonText = 8,
        Base = 9,
        Window = 10,
        Shadow = 11,
        Highlight = 12,
        HighlightedText = 13,
        Link = 14,
        LinkVisited = 15,
        AlternateBase = 16,
        NColorRoles = 17
    };

    // Shares the application palette's block.
    CkuvPalette();
    CkuvPalette(const CkuvPalette &other);
    explicit CkuvPalette(const CkuvRgba &button);
    CkuvPalette(const CkuvRgba &button, const CkuvRgba &window);
    CkuvPalette(const CkuvRgba &windowText, const CkuvRgba &button, const CkuvRgba &light, const CkuvRgba &dark,
                const CkuvRgba &mid, const CkuvRgba &text, const CkuvRgba &base);
    CkuvPalette(const CkuvBrush &windowText, const CkuvBrush &button, const CkuvBrush &light, const CkuvBrush &dark,
                const CkuvBrush &mid, const CkuvBrush &text, const CkuvBrush &brightText, const CkuvBrush &base,
                const CkuvBrush &window);
    ~CkuvPalette();

    CkuvPalette &operator=(const CkuvPalette &other);

    const CkuvBrush &brush(int group, int role) const;
    void setBrush(int group, int role, const CkuvBrush &brush);
    const CkuvBrush &brush(int role) const { return brush(Current, role); }
    void setBrush(int role, const CkuvBrush &b) { setBrush(All, role, b); }

    void setColorGroup(int group, const CkuvBrush &windowText, const CkuvBrush &button, const CkuvBrush &light,
                       const CkuvBrush &dark, const CkuvBrush &mid, const CkuvBrush &text,
                       const CkuvBrush &brightText, const CkuvBrush &base, const CkuvBrush &alternateBase,
                       const CkuvBrush &window, const CkuvBrush &midlight, const CkuvBrush &buttonText,
                       const CkuvBrush &shadow, const CkuvBrush &highlight, const CkuvBrush &highlightedText,
                       const CkuvBrush &link, const CkuvBrush &linkVisited);
    void setColorGroup(int group, const CkuvBrush &windowText, const CkuvBrush &button, const CkuvBrush &light,
                       const CkuvBrush &dark, const CkuvBrush &mid, const CkuvBrush &text,
                       const CkuvBrush &brightText, const CkuvBrush &base, const CkuvBrush &window);

    int currentColorGroup() const { return int(m_word & 0xf); }
    void setCurrentColorGroup(int group) { m_word = (m_word & ~0xfu) | (kuint32(group) & 0xf); }
    kuint32 resolveMask() const { return m_word >> 4; }
    void setResolveMask(kuint32 mask) { m_word = (m_word & 0xf) | (mask << 4); }

    // Equal brushes in all groups; masks and current groups are not compared.
    bool operator==(const CkuvPalette &other) const;
    bool operator!=(const CkuvPalette &other) const { return !(*this == other); }
    bool isEqual(int group1, int group2) const;
    bool isCopyOf(const CkuvPalette &other) const { return d == other.d; }
    int serialNumber() const;

    // This palette with the roles it did not set taken from other.
    CkuvPalette resolve(const CkuvPalette &other) const;

    void detach();
    void init() { m_word = 0; }

private:
    CkuvPaletteData *d;
    // Bits 0-3: current group; bits 4 and up: resolve mask (bit 4 + role).
    kuint32 m_word;
};

KUV_DECLARE_ELEMENT_KIND(CkuvPalette, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik

KUV_DECLARE_TYPE_ID_NAMED(Zarvik::CkuvPalette, "CkuvPalette")
