/*
 * Divides a length among a run of boxes laid end to end and writes sizes and positions back into
 * them. The space is compared first with the sum of the minima and then with that of the hints,
 * each with spacing added, and this picks one of three ways to set the sizes. A final pass shared
 * by all three turns sizes into positions. Shares are counted in 256ths of a pixel, so that
 * rounding remainders can pass from box to box.
 */
#pragma once
// Reference copy of the straightforward geometry calculation (every clamp
// restarts the pass). Tests only: the optimised calculation must give exactly
// the same pos, size and done for every chain.

#include "window/widgets/layouts/kuvlayoutengine_p.h"

#include <algorithm>
#include <vector>

namespace kuvtest {

using namespace Zarvik;

// Turns 256ths into whole pixels, with halves going up: 384 gives 2 and 383 gives 1. Division
// truncates towards zero, so a negative carry such as -200 gives 0.
inline int referenceRound(kint64 v)
{
    kint64 q = v / 256;
    kint64 r = v - 256 * q;
    return int(r >= 128 ? q + 1 : q);
}

// Fixes one box and takes its size, stretch and place out of the running totals, so that the next
// trial shares only what is left among the open boxes.
inline void referenceSettle(CkuvLayoutStruct &box, int size, int &spaceLeft, int &sumStretch, int &n)
{
    box.size = size;
    box.done = true;
    spaceLeft -= size;
    sumStretch -= box.stretch;
    --n;
}

inline void referenceGeomCalc(std::vector<CkuvLayoutStruct> &chain, int start, int count, int pos, int space, int spacing)
{
    KUV_ASSERT(start >= 0 && count >= 0 && size_t(start) + size_t(count) <= chain.size());
    CkuvLayoutStruct *boxes = chain.data() + start;

    int cHint = 0;
    int cMin = 0;
    int sumStretch = 0;
    int n = count;
    int nonEmpty = 0;
    bool wannaGrow = false;
    for (int i = 0; i < count; ++i) {
        CkuvLayoutStruct &b = boxes[i];
        b.done = false;
        cHint += b.smartSizeHint();
        cMin += b.minimumSize;
        sumStretch += b.stretch;
        if (!b.empty)
            ++nonEmpty;
        wannaGrow = wannaGrow || b.expanding || b.stretch > 0;
    }
    // Empty boxes have no gap of their own, here or in the final pass.
    const int spacerCount = nonEmpty > 0 ? nonEmpty - 1 : 0;
    const int sumSpacing = spacing * spacerCount;
    int extraspace = 0;

    if (space < cMin + sumSpacing) {
        // Too little room: spacing shrinks in proportion, the smallest boxes
        // keep their minimum and the larger ones are cut to one length.
        const int minSize = cMin + sumSpacing;
        // The product is formed in 64 bits so that it cannot overflow. Spacing 6 with 50 pixels
        // for a need of 100 becomes 3, which the final pass uses too.
        spacing = minSize >= 1 ? int(kint64(spacing) * space / minSize) : 0;
        std::vector<int> minima;
        minima.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            minima.push_back(boxes[i].minimumSize);
        std::sort(minima.begin(), minima.end());
        const int spaceLeft = space - spacing * spacerCount;
        // With no boxes or no space the index stays -1, so the divisor after the loop is count + 1
        // and never zero.
        int idx = -1;
        int current = 0;
        int spaceUsed = 0;
        if (count > 0 && spaceLeft > 0) {
            int sum = 0;
            // Finds the first minimum at which cutting all larger boxes to that length would use
            // up the space. Minima 10, 50 and 60 in 90 pixels without spacing stop at 50, which
            // would use 110; the excess of 20 over two boxes lowers the limit to 40, giving 10, 40
            // and 40.
            for (idx = 0;; ++idx) {
                current = minima[size_t(idx)];
                spaceUsed = sum + current * (count - idx);
                if (spaceUsed >= spaceLeft || idx + 1 == count)
                    break;
                sum += current;
            }
        }
        const int deficitPerItem = (spaceUsed - spaceLeft) / (count - idx);
        const int maxval = current - deficitPerItem;
        for (int i = 0; i < count; ++i) {
            boxes[i].size = std::min(boxes[i].minimumSize, maxval);
            boxes[i].done = true;
        }
    } else if (space < cHint + sumSpacing) {
        // Between minima and hints: every box gives up an equal share of the
        // overdraft; a box that would pass its minimum is clamped and the
        // share is worked out anew for the rest.
        for (int i = 0; i < count; ++i) {
            CkuvLayoutStruct &b = boxes[i];
            if (b.stretch > 0) {
                b.size = b.minimumSize;
            } else if (b.sizeHint <= b.minimumSize) {
                b.size = b.sizeHint;
            } else {
                continue;
            }
            b.done = true;
            --n;
        }
        kint64 overdraft = kint64(cHint) + sumSpacing - space;
        // Also guards the division by n below when no box is left open.
        bool clamped = n > 0;
        while (clamped) {
            clamped = false;
            const kint64 fpOver = overdraft * 256;
            kint64 fpW = 0;
            for (int i = 0; i < count; ++i) {
                CkuvLayoutStruct &b = boxes[i];
                if (b.done)
                    continue;
                // The remainder is carried on, so the cuts add up: 10 pixels over three boxes come
                // out as 3, 4 and 3.
                fpW += fpOver / n;
                const int w = referenceRound(fpW);
                b.size = b.smartSizeHint() - w;
                fpW -= kint64(w) * 256;
                if (b.size < b.minimumSize) {
                    b.size = b.minimumSize;
                    b.done = true;
                    // The clamped box has given up only this much. Boxes sized earlier in the pass
                    // are still open and get new sizes when it restarts.
                    overdraft -= b.smartSizeHint() - b.minimumSize;
                    --n;
                    clamped = n > 0;
                    break;
                }
            }
        }
    } else {
        // Enough room: the rest goes by stretch (or equally), with boxes held
        // at their hint or their maximum until the trial balances.
        int spaceLeft = space - sumSpacing;
        for (int i = 0; i < count; ++i) {
            CkuvLayoutStruct &b = boxes[i];
            const int hint = b.smartSizeHint();
            // If some box wants to grow, those that neither stretch nor expand stay at their hint
            // and leave it the room.
            if (b.maximumSize <= hint || (wannaGrow && b.stretch == 0 && !b.expanding))
                referenceSettle(b, hint, spaceLeft, sumStretch, n);
        }
        extraspace = spaceLeft;
        while (n > 0) {
            int deficit = 0;
            int surplus = 0;
            const kint64 fpSpace = kint64(spaceLeft) * 256;
            kint64 fpW = 0;
            for (int i = 0; i < count; ++i) {
                CkuvLayoutStruct &b = boxes[i];
                if (b.done)
                    continue;
                // An open box will absorb the space, so nothing remains for the gaps.
                extraspace = 0;
                if (sumStretch <= 0)
                    fpW += fpSpace / n;
                else
                    fpW += fpSpace * b.stretch / sumStretch;
                const int w = referenceRound(fpW);
                b.size = w;
                fpW -= kint64(w) * 256;
                if (w < b.smartSizeHint())
                    deficit += b.smartSizeHint() - w;
                else if (w > b.maximumSize)
                    surplus += w - b.maximumSize;
            }
            // Only the larger of the two totals is settled, as that changes the shares of the
            // rest. With 100 pixels for two equal boxes, one with a hint of 70 falls 20 short, is
            // fixed at 70 and leaves 30 to the other.
            if (deficit > 0 && deficit >= surplus) {
                for (int i = 0; i < count; ++i) {
                    CkuvLayoutStruct &b = boxes[i];
                    if (!b.done && b.size < b.smartSizeHint())
                        referenceSettle(b, b.smartSizeHint(), spaceLeft, sumStretch, n);
                }
            }
            if (surplus > 0 && surplus >= deficit) {
                for (int i = 0; i < count; ++i) {
                    CkuvLayoutStruct &b = boxes[i];
                    if (!b.done && b.size > b.maximumSize)
                        referenceSettle(b, b.maximumSize, spaceLeft, sumStretch, n);
                }
            }
            // Equal totals cancel out, so the remaining trial sizes still fill the space.
            // Otherwise at least one box was settled, so the loop must end.
            if (surplus == deficit)
                break;
        }
        if (n == 0)
            extraspace = spaceLeft;
    }

    // What nobody wanted is split among the gaps and the two ends.
    const int extra = extraspace / (spacerCount + 2);
    int p = pos + extra;
    for (int i = 0; i < count; ++i) {
        CkuvLayoutStruct &b = boxes[i];
        b.pos = p;
        p += b.size;
        if (!b.empty)
            p += spacing + extra;
    }
}

} // namespace kuvtest
