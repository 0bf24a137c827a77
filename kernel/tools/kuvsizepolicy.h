/*
 * Packs two resize policies, two stretch factors and a flag into a single 32-bit word. Getters
 * shift and mask their field out, and setters clear only their own bits before writing, so the
 * fields stay independent. Expanding by Fixed with a horizontal stretch of 2 is the word
 * 0x02000007, and transposing it gives 0x00020070.
 */
#pragma once
// How a widget's size may differ from its size hint, packed in one word:
// bits 0-3 horizontal policy, 4-7 vertical policy, bit 8 height-for-width,
// 16-23 vertical stretch, 24-31 horizontal stretch.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class KUV_EXPORT CkuvSizePolicy {
public:
    // Single bits that the policies below combine; all four fit the 4-bit field of one direction.
    enum PolicyFlag { GrowFlag = 1, ExpandFlag = 2, ShrinkFlag = 4, IgnoreFlag = 8 };
    enum Policy {
        Fixed = 0,
        Minimum = GrowFlag,
        Maximum = ShrinkFlag,
        Preferred = GrowFlag | ShrinkFlag,
        MinimumExpanding = GrowFlag | ExpandFlag,
        Expanding = GrowFlag | ShrinkFlag | ExpandFlag,
        Ignored = ShrinkFlag | GrowFlag | IgnoreFlag
    };

    constexpr CkuvSizePolicy() noexcept : data(0) {}
    constexpr CkuvSizePolicy(Policy horizontal, Policy vertical) noexcept
        : data((kuint32(horizontal) & 0xf) | (kuint32(vertical) & 0xf) << 4)
    {
    }
    // Takes the word as it is, including bits 9-15, which have no accessor here but count in
    // word() and in comparisons.
    static constexpr CkuvSizePolicy fromWord(kuint32 word) noexcept { return CkuvSizePolicy(word, 0); }

    constexpr Policy horizontalPolicy() const noexcept { return Policy(data & 0xf); }
    constexpr Policy verticalPolicy() const noexcept { return Policy(data >> 4 & 0xf); }
    void setHorizontalPolicy(Policy p) noexcept { data = (data & ~0xfu) | (kuint32(p) & 0xf); }
    void setVerticalPolicy(Policy p) noexcept { data = (data & ~0xf0u) | (kuint32(p) & 0xf) << 4; }

    constexpr bool hasHeightForWidth() const noexcept { return data & HeightForWidthBit; }
    void setHeightForWidth(bool on) noexcept { data = on ? data | HeightForWidthBit : data & ~HeightForWidthBit; }

    constexpr int horizontalStretch() const noexcept { return int(data >> 24); }
    constexpr int verticalStretch() const noexcept { return int(data >> 16 & 0xff); }
    // Clamped to 0-255.
    void setHorizontalStretch(int s) noexcept { data = (data & 0x00ffffffu) | kuint32(clampStretch(s)) << 24; }
    // Clamping comes before the shift because a larger number would spill into the horizontal
    // stretch: 300 is 0x12c and needs nine bits.
    void setVerticalStretch(int s) noexcept { data = (data & 0xff00ffffu) | kuint32(clampStretch(s)) << 16; }

    // Swaps the two policies and the two stretch factors.
    void transpose() noexcept;

    constexpr kuint32 word() const noexcept { return data; }
    friend constexpr bool operator==(const CkuvSizePolicy &a, const CkuvSizePolicy &b) noexcept
    {
        return a.data == b.data;
    }
    friend constexpr bool operator!=(const CkuvSizePolicy &a, const CkuvSizePolicy &b) noexcept
    {
        return a.data != b.data;
    }

private:
    // The unused int keeps a plain integer from matching this constructor, so raw words enter
    // through fromWord.
    constexpr CkuvSizePolicy(kuint32 word, int) noexcept : data(word) {}
    static constexpr kuint32 HeightForWidthBit = 0x100;
    static constexpr int clampStretch(int s) noexcept { return s < 0 ? 0 : s > 255 ? 255 : s; }

    kuint32 data;
};

KUV_DECLARE_ELEMENT_KIND(CkuvSizePolicy, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
