#include "window/widgets/kuvlayoutengine_p.h"

#include "window/widgets/kuvlayoutitem.h"
#include "window/widgets/kuvwidget.h"

#include <algorithm>
#include <limits>

namespace Zarvik {

namespace {

const int MaxSize = 65535;
const int HorizontalMask = 0x1f;
const int VerticalMask = 0x1e0;

inline int fixedRound(kint64 v)
{
    kint64 q = v / 256;
    kint64 r = v - 256 * q;
    return int(r >= 128 ? q + 1 : q);
}

// Fixes a box at its length and takes it out of the remaining distribution.
void settle(CkuvLayoutStruct &box, int size, int &spaceLeft, int &sumStretch, int &n)
{
    box.size = size;
    box.done = true;
    spaceLeft -= size;
    sumStretch -= box.stretch;
    --n;
}


// One pass of the overdraft sharing: every box not done gives up its share of
// the overdraft, carried in 1/256 units from box to box. The first box that
// would fall below its minimum is held there and taken out; returns whether
// that happened (the caller then shares the new overdraft anew).
bool overdraftPass(CkuvLayoutStruct *boxes, int count, int &n, kint64 &overdraft)
{
    const kint64 share = overdraft * 256 / n;
    kint64 fpW = 0;
    for (int i = 0; i < count; ++i) {
        CkuvLayoutStruct &b = boxes[i];
        if (b.done)
            continue;
        fpW += share;
        const int w = fixedRound(fpW);
        b.size = b.sizeHint - w;
        fpW -= kint64(w) * 256;
        if (b.size < b.minimumSize) {
            b.size = b.minimumSize;
            b.done = true;
            overdraft -= b.sizeHint - b.minimumSize;
            --n;
            return true;
        }
    }
    return false;
}

// Shares the overdraft among the n boxes not done (none of them has stretch).
// The result is that of repeating overdraftPass until no box is clamped; the
// passes are only run in full when few boxes share.
//
// With a non-negative share q per box, the k-th sharing box of a pass gives up
// floor((k q + 128) / 256) - floor(((k - 1) q + 128) / 256), which is q / 256
// or one more. So only boxes that can give at most q / 256 may be clamped, and
// the first clamp of a pass is found among those alone, with the rank of each
// taken from a count of the boxes still sharing.
void shareOverdraft(CkuvLayoutStruct *boxes, int count, int n, kint64 overdraft)
{
    const int SmallChain = 24;
    if (n <= SmallChain) {
        while (overdraftPass(boxes, count, n, overdraft) && n > 0) {
        }
        return;
    }
    // Per thread, so that repeated layout passes do not allocate.
    thread_local std::vector<int> scratch;
    const int m = n;
    scratch.resize(size_t(m) * 5 + 2);
    int *const index = scratch.data(); // chain positions of the sharing boxes
    int *const give = index + m;       // hint - minimum; INT_MAX once clamped
    int *const tree = give + m;        // binary indexed counts of the boxes still sharing
    // Entries that might be clamped, in chain order, as a list linked through
    // next (m ends it) so that clamped ones drop out at once.
    int *const risky = tree + m + 1;
    int *const next = risky + m + 1;
    for (int i = 0, k = 0; i < count; ++i) {
        if (!boxes[i].done) {
            index[k] = i;
            give[k] = boxes[i].sizeHint - boxes[i].minimumSize;
            ++k;
        }
    }
    for (int i = 1; i <= m; ++i)
        tree[i] = i & -i;

    kint64 riskyLimit = -1;
    kint64 q = 0;
    while (n > 0) {
        q = overdraft * 256 / n;
        if (q < 0)
            break;
        const kint64 least = q >> 8;
        if (least > riskyLimit) {
            // risky[0] is the head; entry c + 1 holds box k.
            int last = 0;
            for (int k = 0; k < m; ++k) {
                if (give[k] <= least) {
                    next[last] = last + 1;
                    risky[++last] = k;
                }
            }
            next[last] = m + 1;
            riskyLimit = least;
        }
        int before = 0;
        int hit = next[0];
        for (; hit <= m; before = hit, hit = next[hit]) {
            const int k = risky[hit];
            if (give[k] > least)
                continue;
            int r = 0;
            for (int i = k + 1; i > 0; i -= i & -i)
                r += tree[i];
            const kint64 w = ((r * q + 128) >> 8) - (((r - 1) * q + 128) >> 8);
            if (give[k] < w)
                break;
        }
        if (hit > m)
            break;
        const int k = risky[hit];
        next[before] = next[hit];
        CkuvLayoutStruct &b = boxes[index[k]];
        b.size = b.minimumSize;
        b.done = true;
        overdraft -= give[k];
        --n;
        give[k] = std::numeric_limits<int>::max();
        for (int i = k + 1; i <= m; i += i & -i)
            --tree[i];
    }
    if (n > 0 && q >= 0) {
        // No box clamps at this share: the last pass in closed form.
        kint64 given = 0;
        kint64 r = 0;
        for (int k = 0; k < m; ++k) {
            if (give[k] == std::numeric_limits<int>::max())
                continue;
            const kint64 total = (++r * q + 128) >> 8;
            CkuvLayoutStruct &b = boxes[index[k]];
            b.size = b.sizeHint - int(total - given);
            given = total;
        }
        return;
    }
    // A negative share: the passes in full.
    while (n > 0 && overdraftPass(boxes, count, n, overdraft)) {
    }
}

} // namespace

int kuvFixedRound(kint64 v)
{
    return fixedRound(v);
}

void kuvGeomCalc(std::vector<CkuvLayoutStruct> &chain, int start, int count, int pos, int space, int spacing)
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
    const int spacerCount = nonEmpty > 0 ? nonEmpty - 1 : 0;
    const int sumSpacing = spacing * spacerCount;
    int extraspace = 0;

    if (space < cMin + sumSpacing) {
        // Too little room: spacing shrinks in proportion, the smallest boxes
        // keep their minimum and the larger ones are cut to one length.
        const int minSize = cMin + sumSpacing;
        spacing = minSize >= 1 ? int(kint64(spacing) * space / minSize) : 0;
        std::vector<int> minima;
        minima.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            minima.push_back(boxes[i].minimumSize);
        std::sort(minima.begin(), minima.end());
        const int spaceLeft = space - spacing * spacerCount;
        int idx = -1;
        int current = 0;
        int spaceUsed = 0;
        if (count > 0 && spaceLeft > 0) {
            int sum = 0;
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
        if (n > 0)
            shareOverdraft(boxes, count, n, kint64(cHint) + sumSpacing - space);
    } else {
        // Enough room: the rest goes by stretch (or equally), with boxes held
        // at their hint or their maximum until the trial balances.
        int spaceLeft = space - sumSpacing;
        for (int i = 0; i < count; ++i) {
            CkuvLayoutStruct &b = boxes[i];
            const int hint = b.smartSizeHint();
            if (b.maximumSize <= hint || (wannaGrow && b.stretch == 0 && !b.expanding))
                settle(b, hint, spaceLeft, sumStretch, n);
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
                extraspace = 0;
                if (sumStretch <= 0)
                    fpW += fpSpace / n;
                else
                    fpW += fpSpace * b.stretch / sumStretch;
                const int w = fixedRound(fpW);
                b.size = w;
                fpW -= kint64(w) * 256;
                if (w < b.smartSizeHint())
                    deficit += b.smartSizeHint() - w;
                else if (w > b.maximumSize)
                    surplus += w - b.maximumSize;
            }
            if (deficit > 0 && deficit >= surplus) {
                for (int i = 0; i < count; ++i) {
                    CkuvLayoutStruct &b = boxes[i];
                    if (!b.done && b.size < b.smartSizeHint())
                        settle(b, b.smartSizeHint(), spaceLeft, sumStretch, n);
                }
            }
            if (surplus > 0 && surplus >= deficit) {
                for (int i = 0; i < count; ++i) {
                    CkuvLayoutStruct &b = boxes[i];
                    if (!b.done && b.size > b.maximumSize)
                        settle(b, b.maximumSize, spaceLeft, sumStretch, n);
                }
            }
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

static int smartMinCandidate(CkuvSizePolicy::Policy policy, int minimumHint, int hint)
{
    if (policy == CkuvSizePolicy::Ignored)
        return 0;
    if (policy & CkuvSizePolicy::ShrinkFlag)
        return minimumHint;
    return std::max(minimumHint, hint);
}

CkuvSize kuvSmartMinSize(const CkuvWidgetItem *item)
{
    const CkuvWidget *w = item->constWidget();
    const CkuvSizePolicy policy = w->sizePolicy();
    const CkuvSize hint = w->sizeHint();
    const CkuvSize minimumHint = w->minimumSizeHint();
    const CkuvSize minimum = w->minimumSize();
    const CkuvSize maximum = w->maximumSize();
    const int wc = smartMinCandidate(policy.horizontalPolicy(), minimumHint.width(), hint.width());
    const int hc = smartMinCandidate(policy.verticalPolicy(), minimumHint.height(), hint.height());
    const int width = minimum.width() >= 1 ? minimum.width() : std::min(maximum.width(), wc);
    int height = minimum.height();
    if (height < 1) {
        height = std::min(maximum.height(), hc);
        if (width > 0 && item->hasHeightForWidth())
            height = std::max(height, item->heightForWidth(width));
    }
    return CkuvSize(std::max(width, 0), std::max(height, 0));
}

CkuvSize kuvSmartMinSize(const CkuvWidget *w)
{
    const CkuvWidgetItem item(const_cast<CkuvWidget *>(w));
    return kuvSmartMinSize(&item);
}

CkuvSize kuvSmartMaxSize(const CkuvWidgetItem *item, int alignment)
{
    const bool horizontal = alignment & HorizontalMask;
    const bool vertical = alignment & VerticalMask;
    if (horizontal && vertical)
        return CkuvSize(MaxSize, MaxSize);
    const CkuvWidget *w = item->constWidget();
    const CkuvSizePolicy policy = w->sizePolicy();
    CkuvSize r = w->maximumSize();
    if (r.width() == MaxSize && !horizontal && !(policy.horizontalPolicy() & CkuvSizePolicy::GrowFlag))
        r.setWidth(w->sizeHint().width());
    if (r.height() == MaxSize && !vertical && !(policy.verticalPolicy() & CkuvSizePolicy::GrowFlag))
        r.setHeight(w->sizeHint().height());
    r = r.expandedTo(w->minimumSize());
    if (horizontal)
        r.setWidth(MaxSize);
    if (vertical)
        r.setHeight(MaxSize);
    return r;
}

CkuvSize kuvSmartMaxSize(const CkuvWidget *w, int alignment)
{
    const CkuvWidgetItem item(const_cast<CkuvWidget *>(w));
    return kuvSmartMaxSize(&item, alignment);
}

} // namespace Zarvik
