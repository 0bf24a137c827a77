#include "window/widgets/layouts/kuvlayoutengine_p.h"

#include "kernel/platform/kuvperthread_p.h"
#include "window/widgets/layouts/kuvlayoutitem.h"
#include "window/widgets/core/kuvwidget.h"

#include <algorithm>
#include <functional>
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

// Integers for one calculation (chain positions, sorted minima): on the stack
// for short chains, else in a per-thread buffer reused between calls.
class ScratchInts {
public:
    explicit ScratchInts(int size)
    {
        if (size <= LocalSize) {
            m_data = m_local;
        } else {
            std::vector<int> &heap = kuvPerThread<std::vector<int>>();
            heap.resize(size_t(size));
            m_data = heap.data();
        }
    }
    int *data() { return m_data; }

private:
    static const int LocalSize = 64;
    int m_local[LocalSize];
    int *m_data;
};

// fpSpace * stretch / sumStretch, truncated toward zero. While the product is
// below 2^32, a multiplication by floor((2^32 - 1) / sumStretch) gives the
// quotient or at most two less, and the remainder check corrects it; so a
// trial needs one 32-bit division instead of one per box. Long chains share
// a few small stretch factors among many boxes, and wide rooms take the
// product past 2^32 (a 64-bit division per box): for them the shares of the
// small factors are worked out once per trial.
class StretchShare {
public:
    StretchShare(kint64 fpSpace, int sumStretch, int boxes)
        : m_space(fpSpace), m_sum(sumStretch), m_inverse(sumStretch > 0 ? 0xffffffffU / kuint32(sumStretch) : 0),
          m_kept(boxes >= KeptMinBoxes && (fpSpace < 0 || fpSpace * (KeptStretches - 1) > 0xffffffffLL) ? KeptStretches : 0)
    {
        for (int s = 0; s < m_kept; ++s)
            m_keptShares[s] = compute(s);
    }
    kint64 operator()(int stretch) const
    {
        if (kuint32(stretch) < kuint32(m_kept))
            return m_keptShares[stretch];
        return compute(stretch);
    }

private:
    static const int KeptStretches = 16;
    static const int KeptMinBoxes = 64;

    kint64 compute(int stretch) const
    {
        const kint64 num = m_space * stretch;
        if (num < 0 || num > 0xffffffffLL || m_sum <= 0)
            return num / m_sum;
        kuint64 q = (kuint64(num) * m_inverse) >> 32;
        kuint64 r = kuint64(num) - q * kuint32(m_sum);
        while (r >= kuint32(m_sum)) {
            ++q;
            r -= kuint32(m_sum);
        }
        return kint64(q);
    }

    kint64 m_space;
    int m_sum;
    kuint64 m_inverse;
    int m_kept;
    kint64 m_keptShares[KeptStretches];
};

// One trial distribution of the room left over the open boxes: each gets
// the integer part of its share plus the carried 1/256 remainder, and the
// shortfall below the hints and the excess over the maxima are summed.
// With shares that are never negative the carried value stays at -128 or
// above, where rounding is floor((v + 128) / 256), so each length follows
// from the running total alone instead of from the previous rounding.
template <bool NonNegative, typename Share>
void trialPass(CkuvLayoutStruct *boxes, const int *open, int n, Share share, int &deficit, int &surplus)
{
    kint64 fpW = 0;
    kint64 total = 128;
    kint64 given = 0;
    for (int j = 0; j < n; ++j) {
        CkuvLayoutStruct &b = boxes[open[j]];
        int w;
        if (NonNegative) {
            total += share(b);
            const kint64 upTo = total >> 8;
            w = int(upTo - given);
            given = upTo;
        } else {
            fpW += share(b);
            w = fixedRound(fpW);
            fpW -= kint64(w) * 256;
        }
        b.size = w;
        const int hint = b.smartSizeHint();
        deficit += w < hint ? hint - w : 0;
        surplus += w >= hint && w > b.maximumSize ? w - b.maximumSize : 0;
    }
}

// One pass of the overdraft sharing: every box not done gives up its share of
// the overdraft, carried in 1/256 units from box to box. The first box that
// would fall below its minimum is held there and taken out; returns whether
// that happened (the caller then shares the new overdraft anew).
bool overdraftPass(CkuvLayoutStruct *boxes, int count, int &n, kint64 &overdraft)
{
    const kint64 share = overdraft * 256 / n;
    kint64 fpW = 0;
    kint64 total = 128;
    kint64 given = 0;
    for (int i = 0; i < count; ++i) {
        CkuvLayoutStruct &b = boxes[i];
        if (b.done)
            continue;
        int w;
        if (share >= 0) {
            // As in trialPass: a non-negative share rounds from the running total.
            total += share;
            w = int((total >> 8) - given);
            given = total >> 8;
        } else {
            fpW += share;
            w = fixedRound(fpW);
            fpW -= kint64(w) * 256;
        }
        b.size = b.sizeHint - w;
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

// A set of indices below size, as bits with a summary bit per nonzero word,
// so that the next member after a removed first one is found in a few words.
class BitSet {
public:
    BitSet(int size, std::vector<kuint64> &storage)
        : m_size(size)
    {
        const size_t words = size_t(size) / 64 + 1;
        storage.assign(words + words / 64 + 1, 0);
        m_words = storage.data();
        m_summary = m_words + words;
        m_summaryCount = words / 64 + 1;
    }
    void insert(int i)
    {
        m_words[i >> 6] |= kuint64(1) << (i & 63);
        m_summary[i >> 12] |= kuint64(1) << ((i >> 6) & 63);
    }
    // Removes first, the smallest member; returns the next one (size: none).
    int takeFirst(int first)
    {
        const int w = first >> 6;
        m_words[w] &= m_words[w] - 1;
        if (m_words[w] != 0)
            return w * 64 + ctz(m_words[w]);
        size_t s = size_t(w) >> 6;
        m_summary[s] &= ~(kuint64(1) << (w & 63));
        for (; s < m_summaryCount; ++s) {
            if (m_summary[s] != 0) {
                const size_t word = s * 64 + size_t(ctz(m_summary[s]));
                return int(word * 64) + ctz(m_words[word]);
            }
        }
        return m_size;
    }

private:
    static int ctz(kuint64 v) { return __builtin_ctzll(v); }

    int m_size;
    kuint64 *m_words;
    kuint64 *m_summary;
    size_t m_summaryCount;
};

// Shares the overdraft among the n boxes not done (none of them has stretch).
// The result is that of repeating overdraftPass until no box is clamped; the
// passes are only run in full when few boxes share.
//
// With a non-negative share q per box, the k-th sharing box of a pass gives up
// floor((k q + 128) / 256) - floor(((k - 1) q + 128) / 256), which is q / 256
// or one more. So a box that can give less than q / 256 clamps whatever its
// rank, one that can give exactly q / 256 clamps where its rank gets the one
// more, and any other box does not clamp at this share. The share never falls
// (a clamped box gives up less than the share it leaves to the others), so a
// box, once it can clamp, stays able to, and the boxes are taken in by what
// they can give, each once: a pass looks at the first of the first kind and at
// the boxes of the second kind before it, with the rank of each taken from a
// count of the boxes still sharing.
void shareOverdraft(CkuvLayoutStruct *boxes, int count, int n, kint64 overdraft)
{
    const int SmallChain = 24;
    if (n <= SmallChain) {
        while (overdraftPass(boxes, count, n, overdraft) && n > 0) {
        }
        return;
    }
    // Per thread, so that repeated layout passes do not allocate.
    struct Buffers {
        std::vector<int> ints;
        std::vector<kuint64> far;
        std::vector<kuint64> bits;
    };
    Buffers &buffers = kuvPerThread<Buffers>();
    std::vector<int> &scratch = buffers.ints;
    std::vector<kuint64> &far = buffers.far;
    const int m = n;
    scratch.resize(size_t(m) * 9 + 5);
    int *const index = scratch.data(); // chain positions of the sharing boxes
    int *const give = index + m;       // hint - minimum; INT_MAX once clamped
    int *const tree = give + m;        // binary indexed counts of the boxes still sharing
    // The boxes giving exactly the least share, in chain order, as a list
    // linked through next (m + 1 ends it) so that clamped ones drop out at once.
    int *const tied = tree + m + 1;
    int *const next = tied + m + 1;
    // For each list entry, the boxes still sharing after the entry before it
    // up to and including its own box: a walk adds them up to the rank. A
    // clamp takes the first box that clamps, which lies just before the
    // entry the walk stopped at, and is taken off that entry's count.
    int *const gap = next + m + 1;
    // The boxes not yet taken in, by what they give and then in chain order:
    // those giving less than the smallest give + nearSpan (at most 2m) sorted
    // by counting, the others (far) in a heap made once the share reaches them.
    int *const near = gap + m + 1;
    int *const counts = near + m;
    int gMin = std::numeric_limits<int>::max();
    int gMax = std::numeric_limits<int>::min();
    for (int i = 0, k = 0; i < count; ++i) {
        if (!boxes[i].done) {
            index[k] = i;
            give[k] = boxes[i].sizeHint - boxes[i].minimumSize;
            gMin = std::min(gMin, give[k]);
            gMax = std::max(gMax, give[k]);
            ++k;
        }
    }
    const int nearSpan = int(std::min(kint64(2) * m, kint64(gMax) - gMin + 1));
    const kint64 nearEnd = kint64(gMin) + nearSpan;
    std::fill(counts, counts + nearSpan + 1, 0);
    far.clear();
    for (int k = 0; k < m; ++k) {
        if (give[k] < nearEnd)
            ++counts[give[k] - gMin + 1];
        else
            far.push_back(kuint64(kuint32(give[k])) << 32 | kuint32(k));
    }
    for (int g = 0; g < nearSpan; ++g)
        counts[g + 1] += counts[g];
    const int nearCount = counts[nearSpan];
    for (int k = 0; k < m; ++k) {
        if (give[k] < nearEnd)
            near[counts[give[k] - gMin]++] = k;
    }
    int nearTaken = 0;
    bool farHeaped = false;
    // The boxes giving less than the least share, as bits by chain order
    // with a summary bit per word; firstBelow is the first of them (m: none).
    BitSet below(m, buffers.bits);
    int firstBelow = m;

    for (int i = 1; i <= m; ++i)
        tree[i] = i & -i;
    next[0] = m + 1;

    kint64 least = -1;
    kint64 q = 0;
    // A pass at the same share as the one before needs not look again at the
    // entries that one passed: their ranks and so their lengths are the same.
    // It starts after walkFrom (0, the head, whenever the share changed),
    // whose box has rank walkRank.
    kint64 walkedShare = -1;
    int walkFrom = 0;
    kint64 walkRank = 0;
    while (n > 0) {
        q = overdraft * 256 / n;
        if (q < 0)
            break;
        if (q != walkedShare) {
            walkFrom = 0;
            walkRank = 0;
        }
        walkedShare = q;
        if ((q >> 8) > least) {
            least = q >> 8;
            for (int c = next[0]; c <= m; c = next[c]) {
                below.insert(tied[c]);
                firstBelow = std::min(firstBelow, tied[c]);
            }
            // tied[0] is the head; entry c + 1 holds box k.
            int last = 0;
            int lastRank = 0;
            for (;;) {
                int k;
                if (nearTaken < nearCount) {
                    k = near[nearTaken];
                    if (give[k] > least)
                        break;
                    ++nearTaken;
                } else if (!far.empty()) {
                    if (!farHeaped) {
                        std::make_heap(far.begin(), far.end(), std::greater<kuint64>());
                        farHeaped = true;
                    }
                    if (kint64(far.front() >> 32) > least)
                        break;
                    k = int(far.front() & 0xffffffffU);
                    std::pop_heap(far.begin(), far.end(), std::greater<kuint64>());
                    far.pop_back();
                } else {
                    break;
                }
                if (give[k] < least) {
                    below.insert(k);
                    firstBelow = std::min(firstBelow, k);
                } else {
                    int rank = 0;
                    for (int i = k + 1; i > 0; i -= i & -i)
                        rank += tree[i];
                    next[last] = last + 1;
                    tied[++last] = k;
                    gap[last] = rank - lastRank;
                    lastRank = rank;
                }
            }
            next[last] = m + 1;
        }
        int before = walkFrom;
        kint64 rank = walkRank; // of the box of before
        int hit = next[walkFrom];
        for (; hit <= m; before = hit, hit = next[hit]) {
            if (tied[hit] > firstBelow)
                break;
            const kint64 r = rank + gap[hit];
            const kint64 w = ((r * q + 128) >> 8) - (((r - 1) * q + 128) >> 8);
            if (least < w)
                break;
            rank = r;
        }
        int k;
        if (hit <= m && tied[hit] < firstBelow) {
            k = tied[hit];
            next[before] = next[hit];
            if (next[hit] <= m)
                gap[next[hit]] += gap[hit] - 1;
        } else if (firstBelow < m) {
            k = firstBelow;
            firstBelow = below.takeFirst(k);
            if (hit <= m)
                --gap[hit];
        } else {
            break;
        }
        walkFrom = before;
        walkRank = rank;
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
            const bool open = give[k] != std::numeric_limits<int>::max();
            r += open;
            const kint64 total = (r * q + 128) >> 8;
            CkuvLayoutStruct &b = boxes[index[k]];
            b.size = open ? b.sizeHint - int(total - given) : b.size;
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
        nonEmpty += !b.empty;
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
        ScratchInts buffer(count);
        int *const minima = buffer.data();
        for (int i = 0; i < count; ++i)
            minima[i] = boxes[i].minimumSize;
        std::sort(minima, minima + count);
        const int spaceLeft = space - spacing * spacerCount;
        int idx = -1;
        int current = 0;
        int spaceUsed = 0;
        if (count > 0 && spaceLeft > 0) {
            int sum = 0;
            for (idx = 0;; ++idx) {
                current = minima[idx];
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
        // (The length written to a box left open is replaced by the sharing.)
        for (int i = 0; i < count; ++i) {
            CkuvLayoutStruct &b = boxes[i];
            const bool settled = b.stretch > 0 || b.sizeHint <= b.minimumSize;
            b.size = b.stretch > 0 ? b.minimumSize : b.sizeHint;
            b.done = settled;
            n -= settled;
        }
        if (n > 0)
            shareOverdraft(boxes, count, n, kint64(cHint) + sumSpacing - space);
    } else {
        // Enough room: the rest goes by stretch (or equally), with boxes held
        // at their hint or their maximum until the trial balances.
        ScratchInts buffer(count);
        int *const open = buffer.data(); // boxes not done, in chain order
        int spaceLeft = space - sumSpacing;
        int opened = 0;
        bool negativeStretch = false;
        // (Open boxes get their length from the trials that follow.)
        for (int i = 0; i < count; ++i) {
            CkuvLayoutStruct &b = boxes[i];
            const int hint = b.smartSizeHint();
            const bool settled = b.maximumSize <= hint || (wannaGrow && b.stretch == 0 && !b.expanding);
            b.size = hint;
            b.done = settled;
            spaceLeft -= settled ? hint : 0;
            sumStretch -= settled ? b.stretch : 0;
            n -= settled;
            open[opened] = i;
            opened += !settled;
            negativeStretch = negativeStretch || (!settled && b.stretch < 0);
        }
        while (n > 0) {
            int deficit = 0;
            int surplus = 0;
            const kint64 fpSpace = kint64(spaceLeft) * 256;
            if (sumStretch <= 0) {
                const kint64 each = fpSpace / n;
                auto share = [each](const CkuvLayoutStruct &) { return each; };
                if (each >= 0)
                    trialPass<true>(boxes, open, n, share, deficit, surplus);
                else
                    trialPass<false>(boxes, open, n, share, deficit, surplus);
            } else {
                const StretchShare byStretch(fpSpace, sumStretch, n);
                auto share = [&byStretch](const CkuvLayoutStruct &b) { return byStretch(b.stretch); };
                if (fpSpace >= 0 && !negativeStretch)
                    trialPass<true>(boxes, open, n, share, deficit, surplus);
                else
                    trialPass<false>(boxes, open, n, share, deficit, surplus);
            }
            const bool holdHints = deficit > 0 && deficit >= surplus;
            const bool holdMaxima = surplus > 0 && surplus >= deficit;
            const int trial = n;
            int kept = 0;
            for (int j = 0; j < trial; ++j) {
                CkuvLayoutStruct &b = boxes[open[j]];
                const int hint = b.smartSizeHint();
                const bool atHint = holdHints && b.size < hint;
                const bool atMaximum = !atHint && holdMaxima && b.size > b.maximumSize;
                const bool settled = atHint || atMaximum;
                b.size = atHint ? hint : atMaximum ? b.maximumSize : b.size;
                b.done = settled;
                spaceLeft -= settled ? b.size : 0;
                sumStretch -= settled ? b.stretch : 0;
                n -= settled;
                open[kept] = open[j];
                kept += !settled;
            }
            if (surplus == deficit)
                break;
        }
        extraspace = n == 0 ? spaceLeft : 0;
    }

    // What nobody wanted is split among the gaps and the two ends.
    const int extra = extraspace / (spacerCount + 2);
    int p = pos + extra;
    for (int i = 0; i < count; ++i) {
        CkuvLayoutStruct &b = boxes[i];
        b.pos = p;
        p += b.size + (b.empty ? 0 : spacing + extra);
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
