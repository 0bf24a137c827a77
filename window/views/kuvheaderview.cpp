// Header view: sections in runs of equal size and mode, the logical/visual
// maps, sizing by resize modes, hiding and moving, mouse interaction and
// painting through the style.

#include "window/views/kuvheaderview.h"
#include "window/views/kuvheaderview_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/views/kuvabstractitemmodel_p.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <algorithm>

namespace Zarvik {

// Stores the sections as runs in visual order and answers questions about size, position and mode
// by walking those runs. Model signals, hiding, moving and resizing edit the runs together with
// the logical/visual maps, the hidden bits and the total length, which have to stay in step.
// Automatic sizing is put off to a zero timer, and lookups such as visualIndexAt() and
// sectionSize() run a pending pass first. A mouse press picks a state, moves act on it and the
// release ends it. Painting turns the exposed area into visual indices and draws section by
// section.
typedef CkuvHeaderView::ResizeMode Mode;

CkuvHeaderViewPrivate::~CkuvHeaderViewPrivate()
{
    // The timer was started on the header object, so it is stopped before the data its handler
    // works on goes away.
    delayedResize.stop();
}

bool CkuvHeaderViewPrivate::reverse() const
{
    // Only horizontal headers are mirrored; a vertical header runs from top to bottom in either
    // layout direction.
    return horizontal() && mm_func()->layoutDirection() == 1;
}

int CkuvHeaderViewPrivate::viewportLength() const
{
    // The extent along the axis in which sections follow each other. resizeSectionsImpl() shares
    // out this length among the stretching sections.
    return horizontal() ? viewportWidget->width() : viewportWidget->height();
}

void CkuvHeaderViewPrivate::startDelayedResize()
{
    // A request made while the timer runs is covered by the pass already due, so many changes in a
    // row lead to one resize. The timer event arrives in CkuvHeaderView::event(), which calls
    // resizeSections().
    if (!delayedResize.isActive())
        delayedResize.start(0, mm_func());
}

void CkuvHeaderViewPrivate::runDelayedResize() const
{
    // Const lookups call this so that they don't answer from sizes that are about to change.
    // During a drag or while setModel() is at work the state is not NoState, and the pass is left
    // to the timer.
    if (delayedResize.isActive() && headerState == NoState) {
        // Stopped before the pass, so that a lookup made from a signal handler during
        // resizeSections() finds nothing pending and doesn't start a nested pass.
        delayedResize.stop();
        const_cast<CkuvHeaderView *>(mm_func())->resizeSections();
    }
}

// ---- runs -------------------------------------------------------------------

int CkuvHeaderViewPrivate::headerSectionSize(int visual) const
{
    // Walks the runs with first as the visual index of each run's first section. With runs of 3
    // sections of 100 and 2 of 40, visual 3 fails 3 < 3, first becomes 3, and 3 < 5 picks the
    // second run: 40. Indices outside the runs give -1.
    if (visual < 0)
        return -1;
    int first = 0;
    for (const SectionSpan &s : sectionSpans) {
        if (visual < first + s.count)
            return s.sectionSize();
        first += s.count;
    }
    return -1;
}

int CkuvHeaderViewPrivate::headerSectionPosition(int visual) const
{
    // Adds the lengths of the runs passed over, then whole sections inside the matching run. With
    // 3 sections of 100 and 2 of 40, visual 4 lies at 300 + (4 - 3) * 40 = 340. Scroll offset and
    // mirroring are not part of the result.
    if (visual < 0)
        return -1;
    int first = 0;
    long long pos = 0;
    for (const SectionSpan &s : sectionSpans) {
        // The product is formed in 64 bits and clamped afterwards; in int, many large sections
        // could overflow before the clamp saw them.
        if (visual < first + s.count)
            return clampToInt(pos + (long long)(visual - first) * s.sectionSize());
        first += s.count;
        pos += s.size;
    }
    return -1;
}

Mode CkuvHeaderViewPrivate::headerSectionResizeMode(int visual) const
{
    int first = 0;
    for (const SectionSpan &s : sectionSpans) {
        if (visual >= first && visual < first + s.count)
            return s.resizeMode;
        first += s.count;
    }
    // An index in no run, -1 included, gets the global mode. resizeMode() relies on this for a
    // logical index that has no visual one.
    return globalResizeMode;
}

int CkuvHeaderViewPrivate::headerVisualIndexAt(int position) const
{
    // Inverse of headerSectionPosition(). With 3 sections of 100 and 2 of 40, position 300 is not
    // below 300, so it belongs to the second run and gives 3; position 340 gives 3 + 40 / 40 = 4.
    // The total length, 380, already lies outside and gives -1.
    if (sectionSpans.empty() || position < 0)
        return -1;
    int first = 0;
    long long start = 0;
    for (const SectionSpan &s : sectionSpans) {
        // A run of zero length can't match here, since a position that got this far is at or past
        // its start. Sections of size 0 are therefore passed over.
        if (position < start + s.size) {
            const int z = s.sectionSize();
            // Guards the division for a run that has length although its section size comes out as
            // 0.
            return z > 0 ? first + int((position - start) / z) : first;
        }
        first += s.count;
        start += s.size;
    }
    return -1;
}

int CkuvHeaderViewPrivate::adjustedVisualIndex(int visual) const
{
    // With nothing hidden, the n-th visible section is visual section n and the walk can be
    // skipped.
    if (hiddenSectionSize.empty())
        return visual;
    // The visual index of the visual-th visible section.
    int seen = 0;
    // With four sections and visual 1 hidden, asking for 1 counts visual 0, skips visual 1 and
    // returns 2. When fewer sections are visible than asked for, the argument comes back
    // unchanged.
    for (int v = 0; v < sectionCount; ++v) {
        if (hiddenBit(v))
            continue;
        if (seen == visual)
            return v;
        ++seen;
    }
    return visual;
}

int CkuvHeaderViewPrivate::lastVisibleVisualIndex() const
{
    // Gives -1 when there are no sections or all are hidden. The stretch-last-section logic takes
    // its section from here, so hiding the last one hands the role to its visible predecessor.
    for (int v = sectionCount - 1; v >= 0; --v)
        if (!hiddenBit(v))
            return v;
    return -1;
}

// Gives visual sections start..end one run; neighbouring runs of the same
// section size and mode are merged so that a uniform header stays one run.
void CkuvHeaderViewPrivate::createSectionSpan(int start, int end, long long size, Mode mode)
{
    // Both ends are inclusive, and size is the length of the whole range, not of one section.
    // Changing visual 2 in a run of 5 sections of 100 to size 40 yields runs of 2, 1 and 2
    // sections and a length of 440.
    const int n = end - start + 1;
    // An empty range would divide by zero below.
    if (n <= 0)
        return;
    std::vector<SectionSpan> out;
    out.reserve(sectionSpans.size() + 2);
    auto push = [&out](int count, int secSize, Mode m) {
        // The splitting code hands over counts that may be zero or negative when there is no piece
        // on that side; they are dropped here.
        if (count <= 0)
            return;
        // The last test admits only a run whose length is an exact multiple of its section size,
        // so that adding count * secSize keeps size and count consistent.
        if (!out.empty() && out.back().sectionSize() == secSize && out.back().resizeMode == m &&
            out.back().size == (long long)out.back().count * secSize) {
            out.back().count += count;
            out.back().size += (long long)count * secSize;
            return;
        }
        out.push_back(SectionSpan{(long long)count * secSize, count, m});
    };
    // Integer division: 101 over 2 sections gives 50 each. The run is then stored with length 100,
    // as lookups assume equal sections throughout a run.
    const int secSize = int(size / n);
    int first = 0;
    bool placed = false;
    for (const SectionSpan &s : sectionSpans) {
        const int last = first + s.count - 1;
        const int z = s.sectionSize();
        // A run that ends before the range is copied as it is, though push() may still merge it
        // with its neighbour.
        if (last < start) {
            push(s.count, z, s.resizeMode);
        } else if (first > end) {
            // The first run behind the range: if no run overlapped the range, the new one must go
            // in before this one to keep visual order.
            if (!placed) {
                push(n, secSize, mode);
                placed = true;
            }
            push(s.count, z, s.resizeMode);
        } else {
            // The run overlaps the range. Its part before start and its part after end survive
            // with their old size and mode; placed makes sure the new run goes in once even when
            // the range spans several old runs.
            push(start - first, z, s.resizeMode);
            if (!placed) {
                push(n, secSize, mode);
                placed = true;
            }
            push(last - end, z, s.resizeMode);
        }
        first = last + 1;
    }
    // The range lies behind the last run. Growing the header and rebuilding the runs from an empty
    // list both end up here.
    if (!placed)
        push(n, secSize, mode);
    sectionSpans.swap(out);
    // Summed afresh from the runs, so length can't drift away from them through repeated small
    // edits.
    length = 0;
    for (const SectionSpan &s : sectionSpans)
        length += s.size;
}

void CkuvHeaderViewPrivate::removeSectionsFromSpans(int start, int end)
{
    std::vector<SectionSpan> out;
    out.reserve(sectionSpans.size());
    int first = 0;
    length = 0;
    for (const SectionSpan &s : sectionSpans) {
        const int last = first + s.count - 1;
        // Takes the overlap of the run with start..end away from its count. A run over 2..5 with
        // 4..7 removed overlaps in min(5, 7) - max(2, 4) + 1 = 2 sections and keeps 2. For a run
        // clear of the range the formula is zero or negative, hence the max().
        const int keep = s.count - std::max(0, std::min(last, end) - std::max(first, start) + 1);
        if (keep > 0) {
            // Equal neighbours left by the cut are not merged here; lookups work with split runs
            // just as well.
            out.push_back(SectionSpan{(long long)keep * s.sectionSize(), keep, s.resizeMode});
            length += (long long)keep * s.sectionSize();
        }
        first = last + 1;
    }
    sectionSpans.swap(out);
}

void CkuvHeaderViewPrivate::resizeSectionSpan(int visual, int oldSize, int newSize)
{
    KUV_M(CkuvHeaderView);
    // The section keeps its mode. Sizes are not compared here, so callers check for a real change
    // first; otherwise a sectionResized signal would go out for nothing.
    createSectionSpan(visual, visual, newSize, headerSectionResizeMode(visual));
    m->transmit<void, int, int, int>(mm_func()->logicalIndex(visual), oldSize, newSize,
                                     "sectionResized(int,int,int)");
}

void CkuvHeaderViewPrivate::clear()
{
    // Drops what is kept per section but leaves modes and default sizes alone. No signal is sent;
    // callers that empty the header report the new count themselves.
    length = 0;
    sectionCount = 0;
    visualIndices.clear();
    logicalIndices.clear();
    sectionSelected.clear();
    sectionHidden.clear();
    hiddenSectionSize.clear();
    sectionSpans.clear();
}

void CkuvHeaderViewPrivate::initializeSections()
{
    KUV_M(CkuvHeaderView);
    const CkuvModelIndex r = root.index();
    // A horizontal header has one section for each column under the root index, a vertical one for
    // each row.
    const int n = horizontal() ? model->columnCount(r) : model->rowCount(r);
    if (n < 1) {
        // While setModel() runs the base class code, the state is NoClear and an empty model
        // leaves the sections standing. setModel() calls this function again in NoState, and the
        // clearing and its signal happen then.
        if (headerState == NoClear)
            return;
        const int old = sectionCount;
        clear();
        if (old != 0)
            m->transmit<void, int, int>(old, 0, "sectionCountChanged(int,int)");
        return;
    }
    if (n != sectionCount) {
        // Growing from 3 to 5 calls (3, 4), so just the new sections are set up. Shrinking from 5
        // to 3 calls (2, 2), where the end tells the new count.
        initializeSections(std::max(0, std::min(sectionCount, n - 1)), n - 1);
        if (stretchLastSection)
            lastSectionSize = headerSectionSize(sectionCount - 1);
    } else if (recalcSectionSizes) {
        // The flag comes from setDefaultSectionSize(). The whole range is laid out again at the
        // default size, which replaces sizes set by hand as well. It must be cleared afterwards,
        // because the call reads it.
        initializeSections(0, sectionCount - 1);
        recalcSectionSizes = false;
    }
}

void CkuvHeaderViewPrivate::initializeSections(int start, int end)
{
    KUV_M(CkuvHeaderView);
    // end is the new last index, so it fixes the section count; start is the first section to be
    // set up.
    KUV_ASSERT(start >= 0 && end >= 0);
    cachedSizeHint = CkuvSize(-1, -1);
    const int old = sectionCount;
    const int n = end + 1;
    if (end < old) {
        // Runs go by visual index, while the hidden sizes are keyed by logical index; both lose
        // what lies at or past the new count.
        removeSectionsFromSpans(n, old - 1);
        for (int l = n; l < old; ++l)
            hiddenSectionSize.erase(l);
    }
    sectionCount = n;
    // Empty maps stand for logical equal to visual, so a header that was never rearranged needs no
    // work here.
    if (!visualIndices.empty()) {
        visualIndices.resize(n);
        logicalIndices.resize(n);
        // New sections go to the end in model order; entries below start keep the arrangement made
        // so far.
        for (int i = start; i < n; ++i)
            visualIndices[i] = logicalIndices[i] = i;
        // A shrink may have cut entries the kept ones pointed at.
        bool ok = true;
        for (int i = 0; i < start && ok; ++i)
            ok = visualIndices[i] < n && logicalIndices[i] < n;
        // Falling back to empty maps gives up the custom order but keeps both maps inverse to each
        // other, which all index lookups depend on.
        if (!ok) {
            visualIndices.clear();
            logicalIndices.clear();
        }
    }
    if (globalResizeMode == CkuvHeaderView::Stretch)
        stretchSections = n;
    else if (globalResizeMode == CkuvHeaderView::ResizeToContents)
        contentsSections = n;
    if (!sectionHidden.empty())
        sectionHidden.resize(n, false);
    // A plain shrink adds no run, so the sections that remain keep their sizes and modes.
    if (n > old || recalcSectionSizes)
        createSectionSpan(start, end, (long long)defaultSectionSize * (end - start + 1), globalResizeMode);
    if (n != old)
        m->transmit<void, int, int>(old, n, "sectionCountChanged(int,int)");
    viewportWidget->update();
}

void CkuvHeaderViewPrivate::sectionsInserted(const CkuvModelIndex &parent, int first, int last)
{
    KUV_M(CkuvHeaderView);
    // Insertions under another parent than the root index don't concern this header.
    if (parent != root.index() || first < 0 || last < first)
        return;
    const int k = last - first + 1;
    const int old = sectionCount;
    // An index past the end is treated as an append.
    first = std::min(first, sectionCount);
    cachedSizeHint = CkuvSize(-1, -1);
    // The new sections take the default size at visual index first.
    std::vector<SectionSpan> out;
    // at is the visual index where the current run begins. Inserting 2 sections of 50 at 1 into a
    // run of 4 sections of 100 gives pieces of 1, 2 and 3 sections.
    int at = 0;
    bool placed = false;
    for (const SectionSpan &s : sectionSpans) {
        if (!placed && first >= at && first < at + s.count) {
            const int before = first - at;
            // Inserting right at a run's start leaves no piece in front; an entry with zero
            // sections must not get into the list.
            if (before > 0)
                out.push_back(SectionSpan{(long long)before * s.sectionSize(), before, s.resizeMode});
            out.push_back(SectionSpan{(long long)defaultSectionSize * k, k, globalResizeMode});
            const int after = s.count - before;
            out.push_back(SectionSpan{(long long)after * s.sectionSize(), after, s.resizeMode});
            placed = true;
        } else {
            out.push_back(s);
        }
        at += s.count;
    }
    if (!placed)
        out.push_back(SectionSpan{(long long)defaultSectionSize * k, k, globalResizeMode});
    // createSectionSpan() edits the current list, so the rebuild has to begin with an empty one
    // and append run after run.
    sectionSpans.clear();
    length = 0;
    sectionCount = 0;
    int v = 0;
    for (const SectionSpan &s : out) {
        // Rebuild through createSectionSpan so that equal neighbours merge.
        createSectionSpan(v, v + s.count - 1, s.size, s.resizeMode);
        v += s.count;
    }
    sectionCount = old + k;
    if (globalResizeMode == CkuvHeaderView::Stretch)
        stretchSections = sectionCount;
    else if (globalResizeMode == CkuvHeaderView::ResizeToContents)
        contentsSections = sectionCount;
    // Shown by default: the new sections get clear bits, and the bits behind them move up by k.
    if (!sectionHidden.empty())
        sectionHidden.insert(sectionHidden.begin() + first, size_t(k), false);
    // The selection cache no longer matches the sections; the next paint sets it up again.
    sectionSelected.clear();
    if (!visualIndices.empty()) {
        // Existing entries at or past first move up by k in both maps, then the new sections are
        // entered as i to i. With both maps {1, 0, 2}, one insertion at 1 gives {2, 0, 3} and then
        // {2, 1, 0, 3}, and the two are still inverse.
        for (int &x : visualIndices)
            if (x >= first)
                x += k;
        for (int &x : logicalIndices)
            if (x >= first)
                x += k;
        for (int i = first; i <= last; ++i) {
            visualIndices.insert(visualIndices.begin() + i, i);
            logicalIndices.insert(logicalIndices.begin() + i, i);
        }
    }
    // Keys are logical indices and have to move with their sections. A second map is filled
    // because shifting keys in place could overwrite entries not yet moved.
    std::unordered_map<int, int> hidden;
    for (const auto &h : hiddenSectionSize)
        hidden[h.first >= first ? h.first + k : h.first] = h.second;
    hiddenSectionSize.swap(hidden);
    startDelayedResize();
    m->transmit<void, int, int>(old, sectionCount, "sectionCountChanged(int,int)");
    // With automatic sizing on, the pass just requested repaints the viewport itself.
    if (!autoSizing())
        viewportWidget->update();
}

void CkuvHeaderViewPrivate::sectionsRemoved(const CkuvModelIndex &parent, int first, int last)
{
    KUV_M(CkuvHeaderView);
    // Ranges that reach outside the known sections are ignored, as the maps and bits below are
    // indexed without further checks.
    if (parent != root.index() || std::min(first, last) < 0 || std::max(first, last) >= sectionCount)
        return;
    const int k = last - first + 1;
    const int old = sectionCount;
    // The bits are indexed by visual section while the removed range is logical, so they are
    // filtered through the old map. This has to come before the maps are rebuilt.
    if (!sectionHidden.empty()) {
        std::vector<bool> bits;
        for (int v = 0; v < sectionCount; ++v) {
            const int l = logicalIndices.empty() ? v : logicalIndices[v];
            if (l < first || l > last)
                bits.push_back(hiddenBit(v));
        }
        sectionHidden.swap(bits);
    }
    std::unordered_map<int, int> hidden;
    // Sizes before the removed range stay, those behind it move down by k, and those inside it are
    // dropped.
    for (const auto &h : hiddenSectionSize)
        if (h.first < first)
            hidden[h.first] = h.second;
        else if (h.first > last)
            hidden[h.first - k] = h.second;
    hiddenSectionSize.swap(hidden);
    if (!visualIndices.empty()) {
        // One walk over the sections in visual order, however many go.
        std::vector<SectionSpan> out;
        std::vector<int> logicals;
        logicals.reserve(size_t(sectionCount - k));
        int v = 0;
        length = 0;
        for (const SectionSpan &s : sectionSpans) {
            for (int j = 0; j < s.count; ++j, ++v) {
                // The range may be scattered over the visual order, so each section is tested by
                // its logical index. With logicals {2, 0, 1, 3} and logical 1 removed, the others
                // become {1, 0, 2}.
                const int l = logicalIndices[v];
                if (l >= first && l <= last)
                    continue;
                logicals.push_back(l > last ? l - k : l);
                const int z = s.sectionSize();
                // Sections that become neighbours are merged at once if size and mode agree, so
                // the list stays short.
                if (!out.empty() && out.back().sectionSize() == z && out.back().resizeMode == s.resizeMode) {
                    ++out.back().count;
                    out.back().size += z;
                } else {
                    out.push_back(SectionSpan{z, 1, s.resizeMode});
                }
                length += z;
            }
        }
        sectionSpans.swap(out);
        logicalIndices.swap(logicals);
        // Filled by inverting the new logical map, which guarantees that the two match: {1, 0, 2}
        // gives visual 1 for logical 0 and visual 0 for logical 1.
        visualIndices.assign(logicalIndices.size(), 0);
        for (size_t i = 0; i < logicalIndices.size(); ++i)
            visualIndices[size_t(logicalIndices[i])] = int(i);
    } else {
        // Without maps visual and logical indices are the same, and the range can be cut out of
        // the runs directly.
        removeSectionsFromSpans(first, last);
    }
    sectionCount -= k;
    // In the NoClear state the remaining bookkeeping is left for initializeSections() to settle.
    if (sectionCount == 0 && headerState != NoClear)
        clear();
    cachedSizeHint = CkuvSize(-1, -1);
    m->transmit<void, int, int>(old, sectionCount, "sectionCountChanged(int,int)");
    viewportWidget->update();
}

void CkuvHeaderViewPrivate::layoutAboutToBeChanged()
{
    // A layout change may move columns or rows around. The hidden ones are kept as persistent
    // indices in the first row or column, which follow the model, and layoutChanged() hides them
    // again where they end up.
    persistentHiddenSections.clear();
    const CkuvModelIndex r = root.index();
    for (int v = 0; v < int(sectionHidden.size()); ++v) {
        if (!sectionHidden[v])
            continue;
        // The bits are in visual order, but the model wants the logical index.
        const int l = mm_func()->logicalIndex(v);
        persistentHiddenSections.push_back(horizontal() ? model->index(0, l, r) : model->index(l, 0, r));
    }
}

void CkuvHeaderViewPrivate::layoutChanged()
{
    KUV_M(CkuvHeaderView);
    viewportWidget->update();
    const CkuvModelIndex r = root.index();
    const int n = horizontal() ? model->columnCount(r) : model->rowCount(r);
    // With nothing hidden there is nothing to carry over; only a changed section count needs work.
    if (persistentHiddenSections.empty()) {
        if (n != sectionCount)
            initializeSections();
        return;
    }
    // All are shown first, which also restores their stored sizes, because the old hidden state
    // belongs to places before the change. Hiding then starts from a clean slate and records those
    // sizes anew.
    for (int l = 0; l < sectionCount; ++l)
        if (m->isSectionHidden(l))
            m->setSectionHidden(l, false);
    for (const CkuvPersistentModelIndex &p : persistentHiddenSections) {
        if (!p.isValid()) {
            if (n != sectionCount)
                initializeSections();
            break;
        }
        m->setSectionHidden(horizontal() ? p.column() : p.row(), true);
    }
    persistentHiddenSections.clear();
}

void CkuvHeaderViewPrivate::ensureMaps()
{
    // The maps exist only once sections have been rearranged. moveSection() and swapSections()
    // call this before they index them; up to then an empty map means the identity.
    if (!visualIndices.empty())
        return;
    visualIndices.resize(sectionCount);
    logicalIndices.resize(sectionCount);
    for (int i = 0; i < sectionCount; ++i)
        visualIndices[i] = logicalIndices[i] = i;
}

int CkuvHeaderViewPrivate::viewSectionSizeHint(int logical) const
{
    const CkuvAbstractItemView *view = dynamic_cast<const CkuvAbstractItemView *>(mm_func()->parentWidget());
    // Outside an item view there is no cell content to measure. The 0 loses against the section's
    // own hint in the max() of resizeSectionsImpl().
    if (!view)
        return 0;
    return horizontal() ? view->sizeHintForColumn(logical) : view->sizeHintForRow(logical);
}

// ---- sizing -----------------------------------------------------------------

void CkuvHeaderViewPrivate::resizeSectionsImpl(Mode mode, bool useGlobal)
{
    KUV_M(CkuvHeaderView);
    // Runs first because a pending layout can change the section count, which sizes the arrays
    // below.
    executePostedLayout();
    if (sectionCount == 0)
        return;
    cachedSizeHint = CkuvSize(-1, -1);
    // The last section stretches only when the sections' own modes count. A call with one mode for
    // all, as from resizeSections(mode), treats the last section like the others.
    const int stretchSection = stretchLastSection && !useGlobal ? lastVisibleVisualIndex() : -1;
    // First pass: sections with a size of their own take it out of the viewport length. What
    // remains is shared by the stretching ones in the second pass.
    long long space = viewportLength();
    int stretching = 0;
    std::vector<int> sizes(sectionCount, 0);
    std::vector<char> stretch(sectionCount, 0);
    for (int v = 0; v < sectionCount; ++v) {
        if (hiddenBit(v))
            continue;
        // The mode comes from one of three places: the argument for a global call, Stretch for the
        // last visible section, or the run the section lies in.
        Mode m2 = useGlobal && v != stretchSection ? mode
                  : v == stretchSection               ? CkuvHeaderView::Stretch
                                                      : headerSectionResizeMode(v);
        if (m2 == CkuvHeaderView::Stretch) {
            ++stretching;
            stretch[v] = 1;
            // The present size is noted as a fallback for the case that no space is left to share.
            sizes[v] = headerSectionSize(v);
            continue;
        }
        int size;
        if (m2 == CkuvHeaderView::Interactive || m2 == CkuvHeaderView::Fixed) {
            size = headerSectionSize(v);
        } else {
            const int l = m->logicalIndex(v);
            // Large enough for both the view's cells and the header's own text and icon, but
            // capped so that a huge hint can't stretch the header without limit.
            size = std::min(std::max(viewSectionSizeHint(l), m->sectionSizeHint(l)), int(MaximumExtent));
        }
        sizes[v] = size;
        space -= size;
    }
    int share = -1, remainder = 0;
    if (stretching > 0 && space > 0) {
        // With 401 left for 2 sections the share is 200 and the remainder 1, so the first gets
        // 201, the second 200, and no gap stays at the end. If the share falls below the minimum,
        // the minimum counts and the header may outgrow the viewport. Without space share stays -1
        // and the present sizes remain.
        share = int(std::max<long long>(space / stretching, m->minimumSectionSize()));
        remainder = int(space % stretching);
    }
    const int lastVisible = lastVisibleVisualIndex();
    std::vector<SectionSpan> out;
    std::vector<std::pair<int, std::pair<int, int>>> changed;
    for (int v = 0; v < sectionCount; ++v) {
        int size = 0;
        if (!hiddenBit(v)) {
            size = sizes[v];
            if (stretch[v] && share >= 0) {
                size = share;
                if (remainder > 0) {
                    ++size;
                    --remainder;
                }
            }
            // The last section doesn't shrink below the size it was last given, so a narrow
            // viewport makes the header scroll rather than squeeze it.
            if (stretch[v] && v == lastVisible && v == stretchSection)
                size = std::max(size, lastSectionSize);
        }
        // Old sizes and modes are still read from the current runs, which is why the new ones are
        // collected in out and swapped in after the loop. Hidden sections come out with size 0.
        const int old = headerSectionSize(v);
        if (old != size)
            changed.push_back({m->logicalIndex(v), {old, size}});
        // The section's own mode is stored, not the one used for sizing; a global pass changes
        // sizes for once and leaves the modes alone.
        const Mode rm = headerSectionResizeMode(v);
        if (!out.empty() && out.back().sectionSize() == size && out.back().resizeMode == rm) {
            ++out.back().count;
            out.back().size += size;
        } else {
            out.push_back(SectionSpan{size, 1, rm});
        }
    }
    sectionSpans.swap(out);
    length = 0;
    for (const SectionSpan &s : sectionSpans)
        length += s.size;
    // Sent after runs and length are in place, so that handlers asking for positions get the new
    // layout.
    for (const auto &c : changed)
        m->transmit<void, int, int, int>(c.first, c.second.first, c.second.second, "sectionResized(int,int,int)");
    viewportWidget->update();
}

void CkuvHeaderViewPrivate::cascadingResize(int visual, int newSize)
{
    KUV_M(CkuvHeaderView);
    // Moves the grip behind visual and lets other interactive sections take up the difference.
    // What each of them lost during the drag is remembered, so dragging back returns it.
    const int minimum = m->minimumSectionSize();
    const int old = headerSectionSize(visual);
    int delta = newSize - old;
    auto setSize = [this](int v, int size) {
        const int o = headerSectionSize(v);
        if (o != size)
            resizeSectionSpan(v, o, size);
    };
    // Keeps the size a section had before its first shrink in this drag; later shrinks don't
    // overwrite it. The two bounds limit the searches below to sections that were touched.
    auto record = [this](int v) {
        if (!cascadingSectionSize.count(v)) {
            cascadingSectionSize[v] = headerSectionSize(v);
            firstCascadingSection = std::min(firstCascadingSection, v);
            lastCascadingSection = std::max(lastCascadingSection, v);
        }
    };
    // True for a section that still has less than the size recorded in this drag.
    auto shrunk = [this](int v) {
        auto it = cascadingSectionSize.find(v);
        return it != cascadingSectionSize.end() && headerSectionSize(v) < it->second;
    };
    if (delta > 0) {
        bool grewOther = false;
        // Growing first pays back a section in front that was squeezed earlier. It takes the whole
        // delta, and the dragged section then keeps its size.
        for (int v = firstCascadingSection; v < visual; ++v) {
            if (shrunk(v)) {
                setSize(v, headerSectionSize(v) + delta);
                grewOther = true;
                break;
            }
        }
        if (!grewOther)
            setSize(visual, std::max(newSize, minimum));
        // The following sections give up the same amount, each down to the minimum. With three
        // sections of 100, a minimum of 30 and the first growing by 90, the second drops to 30 and
        // passes on 20, the third drops to 80, and the total stays 300.
        for (int v = visual + 1; v < sectionCount && delta > 0; ++v) {
            if (headerSectionResizeMode(v) != CkuvHeaderView::Interactive || hiddenBit(v))
                continue;
            const int size = headerSectionSize(v);
            if (size <= minimum)
                continue;
            record(v);
            const int next = std::max(size - delta, minimum);
            delta -= size - next;
            setSize(v, next);
        }
    } else {
        int back = -1;
        // Searched from the far end, so the section that was squeezed last, farthest from the
        // grip, recovers first.
        for (int v = std::min(lastCascadingSection, sectionCount - 1); v > visual; --v)
            if (shrunk(v)) {
                back = v;
                break;
            }
        auto shrinkPreceding = [&]() {
            // The dragged section has reached its minimum: the nearest interactive one in front of
            // it that still can gives way. delta is negative here, so adding it shrinks.
            for (int v = visual - 1; v >= 0; --v) {
                const int size = headerSectionSize(v);
                if (headerSectionResizeMode(v) == CkuvHeaderView::Interactive && !hiddenBit(v) && size > minimum) {
                    record(v);
                    setSize(v, std::max(size + delta, minimum));
                    break;
                }
            }
        };
        if (back >= 0) {
            // The whole give-back goes to that section, even past its recorded
            // size, so the header keeps its length.
            setSize(back, headerSectionSize(back) - delta);
            setSize(visual, std::max(newSize, minimum));
            if (newSize < minimum)
                shrinkPreceding();
        } else {
            setSize(visual, std::max(newSize, minimum));
            if (delta != 0 && newSize < minimum)
                shrinkPreceding();
            // No squeezed section behind: the next interactive one takes the freed space. With
            // sizes 100, 30, 100, a minimum of 30 and the middle section dragged by -10, the first
            // goes to 90, the middle stays and the last grows to 110.
            for (int v = visual + 1; v < sectionCount; ++v)
                if (headerSectionResizeMode(v) == CkuvHeaderView::Interactive && !hiddenBit(v)) {
                    setSize(v, std::max(headerSectionSize(v) - delta, minimum));
                    break;
                }
        }
    }
    // Stretching or contents-sized sections must be fitted again around the new sizes.
    if (autoSizing())
        startDelayedResize();
    viewportWidget->update();
}

// ---- interaction helpers ----------------------------------------------------

CkuvIcon CkuvHeaderViewPrivate::sectionIcon(int logical) const
{
    // A model may supply an image instead of an icon for the decoration; it is then wrapped in
    // one.
    const CkuvVariant v = model->headerData(logical, orientation, KUV::DecorationRole);
    CkuvIcon icon = v.toIcon();
    if (icon.isNull() && v.userType() == CkuvVariant::Image)
        icon = CkuvIcon(v.toImage());
    return icon;
}

int CkuvHeaderViewPrivate::sectionHandleAt(int position) const
{
    KUV_M(const CkuvHeaderView);
    const int v = m->visualIndexAt(position);
    if (v == -1)
        return -1;
    const int l = m->logicalIndex(v);
    const int p = m->sectionViewportPosition(l);
    // A grip reaches this far to both sides of a section border, and it belongs to the section
    // that ends there.
    const int g = m->style()->pixelMetric(CkuvBaseStyle::MetricHeaderGripMargin, nullptr, m);
    if (!reverse()) {
        // Section at 100, size 80, margin 4: positions up to 103 take the grip of the section
        // before, 104 to 176 hit none, and from 177 on it is the section's own. The first section
        // has no predecessor, so its leading edge has no grip.
        if (v == 0 || position >= p + g)
            return position > p + m->sectionSize(l) - g ? l : -1;
        return m->logicalIndex(v - 1);
    }
    // Mirrored, a section ends at its left edge: that side holds its own grip, and the right side
    // the one of its predecessor.
    if (position < p + g)
        return l;
    if (v == 0 || position <= p + m->sectionSize(l) - g)
        return -1;
    return m->logicalIndex(v - 1);
}

CkuvRect CkuvHeaderViewPrivate::strip(int logical) const
{
    KUV_M(const CkuvHeaderView);
    // Along the header the strip covers the section, across it the full viewport. updateSection()
    // and paintEvent() share this rectangle.
    const int p = m->sectionViewportPosition(logical), s = m->sectionSize(logical);
    return horizontal() ? CkuvRect(p, 0, s, viewportWidget->height()) : CkuvRect(0, p, viewportWidget->width(), s);
}

void CkuvHeaderViewPrivate::setupSectionIndicator(int section, int position)
{
    KUV_M(CkuvHeaderView);
    // One label is created on first use as a child of the viewport and reused for later drags.
    if (!sectionIndicator)
        sectionIndicator = new CkuvLabel(viewportWidget);
    const int s = m->sectionSize(section);
    const int w = horizontal() ? s : viewportWidget->width();
    const int h = horizontal() ? viewportWidget->height() : s;
    if (w <= 0 || h <= 0)
        return;
    sectionIndicator->resize(w, h);
    CkuvImage image(w, h, KUV::FormatArgb32);
    // The nearly transparent black stays visible as a shade wherever the style doesn't paint over
    // it.
    image.fill(CkuvRgba(0, 0, 0, 45));
    {
        // The inner block ends the painter before the image is handed to the label.
        CkuvPainter p(&image);
        m->paintSection(&p, CkuvRect(0, 0, w - 1, h - 1), section);
    }
    sectionIndicator->setPixmap(image);
    const int vp = m->sectionViewportPosition(section);
    // Where in the section the press happened, so the label keeps the same spot under the pointer.
    // Pressing at 130 in a section at 100 stores 30, and with the pointer at 200 the label goes to
    // 170.
    sectionIndicatorOffset = vp < 0 ? position : position - vp;
}

void CkuvHeaderViewPrivate::updateSectionIndicator(int sec, int position)
{
    if (!sectionIndicator)
        return;
    // -1 serves as the request to hide: the mouse release sets both indices to -1 and then calls
    // this.
    if (sec == -1 || target == -1) {
        sectionIndicator->hide();
        return;
    }
    if (horizontal())
        sectionIndicator->move(position - sectionIndicatorOffset, 0);
    else
        sectionIndicator->move(0, position - sectionIndicatorOffset);
    sectionIndicator->show();
}

bool CkuvHeaderViewPrivate::isSectionSelected(int logical) const
{
    // The cache is sized by paintEvent() when a selection exists and emptied otherwise, so an
    // empty cache means that nothing is selected.
    if (logical < 0 || logical >= int(sectionSelected.size()))
        return false;
    // 0 stands for not asked yet, 1 for not selected, 2 for selected. The selection model is thus
    // asked at most once per section and paint, although neighbours ask about each other.
    if (sectionSelected[logical])
        return sectionSelected[logical] == 2;
    CkuvItemSelectionModel *s = selectionModel.data();
    const bool on = s && (horizontal() ? s->isColumnSelected(logical, root.index())
                                       : s->isRowSelected(logical, root.index()));
    sectionSelected[logical] = on ? 2 : 1;
    return on;
}

void CkuvHeaderViewPrivate::flipSortIndicator(int logical)
{
    KUV_M(CkuvHeaderView);
    // Only the section that is already sorted ascending turns to descending; a different section
    // starts out ascending.
    const bool ascending = sortIndicatorSection == logical && sortIndicatorOrder == KUV::AscendingOrder;
    m->setSortIndicator(logical, ascending ? KUV::DescendingOrder : KUV::AscendingOrder);
}

// ---- the header ---------------------------------------------------------------

CkuvHeaderView::CkuvHeaderView(KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvAbstractItemView(new CkuvHeaderViewPrivate, parent)
{
    construct(orientation);
}

CkuvHeaderView::CkuvHeaderView(CkuvHeaderViewPrivate *dd, KUV::Orientation orientation, CkuvWidget *parent)
    : CkuvAbstractItemView(dd, parent)
{
    construct(orientation);
}

void CkuvHeaderView::construct(KUV::Orientation orientation)
{
    KUV_D(CkuvHeaderView);
    m_className = "CkuvHeaderView";
    storeherits("CkuvHeaderView");
    d->orientation = orientation;
    // The orientation must be set before this line, as minimumSectionSize() depends on it.
    d->defaultSectionSize = orientation == KUV::Horizontal ? 100 : std::max(30, minimumSectionSize());
    d->defaultAlignment = orientation == KUV::Horizontal ? 0x84 : 0x81;
    // The header has no scroll bars of its own; it is moved through setOffset().
    setHorizontalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(KUV::ScrollBarAlwaysOff);
    setFrameStyle(0);
    // Moves without a button still reach the header: the cursor changes
    // over the grips.
    d->viewportWidget->setAttribute(KUV::WA_MouseTracking);
    d->viewportWidget->setBackgroundRole(CkuvPalette::Button);
    setTextElideMode(3);
    // Sections are painted by paintSection() through the style, not by an item delegate.
    setItemDelegate(nullptr);
    setFocusPolicy(0);
}

CkuvHeaderView::~CkuvHeaderView()
{
    // The connections to the model capture this and the private data. They are cut here, while
    // both still exist.
    setModel(nullptr);
}

KUV::Orientation CkuvHeaderView::orientation() const
{
    return d_func()->orientation;
}
int CkuvHeaderView::offset() const
{
    return d_func()->offset;
}
int CkuvHeaderView::length() const
{
    // The sum is kept in 64 bits and may exceed what an int can hold.
    return CkuvHeaderViewPrivate::clampToInt(d_func()->length);
}
int CkuvHeaderView::count() const
{
    KUV_D(const CkuvHeaderView);
    // A layout still pending may change the number of sections, so it is run before the count is
    // read.
    const_cast<CkuvHeaderViewPrivate *>(d)->executePostedLayout();
    return d->sectionCount;
}
int CkuvHeaderView::hiddenSectionCount() const
{
    return int(d_func()->hiddenSectionSize.size());
}
bool CkuvHeaderView::sectionsMoved() const
{
    // Tells whether the maps exist, not whether the order differs: moving a section away and back
    // again still leaves this true.
    return !d_func()->visualIndices.empty();
}
bool CkuvHeaderView::sectionsHidden() const
{
    return !d_func()->hiddenSectionSize.empty();
}
int CkuvHeaderView::stretchSectionCount() const
{
    return d_func()->stretchSections;
}
bool CkuvHeaderView::isMovable() const
{
    return d_func()->movable;
}
void CkuvHeaderView::setMovable(bool on)
{
    d_func()->movable = on;
}
bool CkuvHeaderView::isClickable() const
{
    return d_func()->clickable;
}
void CkuvHeaderView::setClickable(bool on)
{
    d_func()->clickable = on;
}
bool CkuvHeaderView::highlightSections() const
{
    return d_func()->highlightSections;
}
void CkuvHeaderView::setHighlightSections(bool on)
{
    d_func()->highlightSections = on;
}
bool CkuvHeaderView::cascadingSectionResizes() const
{
    return d_func()->cascadingResizing;
}
void CkuvHeaderView::setCascadingSectionResizes(bool on)
{
    d_func()->cascadingResizing = on;
}
int CkuvHeaderView::defaultSectionSize() const
{
    return d_func()->defaultSectionSize;
}
void CkuvHeaderView::setDefaultSectionSize(int size)
{
    KUV_D(CkuvHeaderView);
    d->defaultSectionSize = size;
    // Existing sections are not touched here. The flag makes the next initializeSections() lay all
    // of them out at the new size.
    d->recalcSectionSizes = true;
}
int CkuvHeaderView::minimumSectionSize() const
{
    KUV_D(const CkuvHeaderView);
    // -1 stands for no explicit minimum; setting -1 brings the computed one back.
    if (d->minimumSectionSize != -1)
        return d->minimumSectionSize;
    const int m = style()->pixelMetric(CkuvBaseStyle::MetricHeaderMargin, nullptr, this);
    const int f = font().fontSize();
    const CkuvSize strut = CkuvApplication::globalStrut();
    // Derived from style margin and font size, with the application's strut as lower bound. A
    // margin of 4 and font size 9 give 13 for a horizontal header and 15 for a vertical one, if
    // the strut is smaller.
    return d->orientation == KUV::Horizontal ? std::max(strut.width(), m + f) : std::max(strut.height(), m + f + 2);
}
void CkuvHeaderView::setMinimumSectionSize(int size)
{
    d_func()->minimumSectionSize = size;
}
KUV::Alignment CkuvHeaderView::defaultAlignment() const
{
    return KUV::Alignment(CkuvFlag(d_func()->defaultAlignment));
}
void CkuvHeaderView::setDefaultAlignment(int alignment)
{
    KUV_D(CkuvHeaderView);
    if (d->defaultAlignment == alignment)
        return;
    // Takes effect for sections whose model data gives no text alignment; see paintSection().
    d->defaultAlignment = alignment;
    viewport()->update();
}

int CkuvHeaderView::visualIndex(int logical) const
{
    KUV_D(const CkuvHeaderView);
    if (logical < 0)
        return -1;
    const_cast<CkuvHeaderViewPrivate *>(d)->executePostedLayout();
    // No maps means the identity, but the index still has to lie within the count. Unknown
    // sections give -1.
    if (d->visualIndices.empty())
        return logical < d->sectionCount ? logical : -1;
    return logical < int(d->visualIndices.size()) ? d->visualIndices[logical] : -1;
}

int CkuvHeaderView::logicalIndex(int visual) const
{
    KUV_D(const CkuvHeaderView);
    // Works on the count as it stands and, unlike visualIndex(), doesn't run a pending layout
    // first.
    if (visual < 0 || visual >= d->sectionCount)
        return -1;
    return d->logicalIndices.empty() ? visual : d->logicalIndices[visual];
}

int CkuvHeaderView::visualIndexAt(int position) const
{
    KUV_D(const CkuvHeaderView);
    // The order matters: the layout settles which sections exist, then the delayed pass settles
    // their sizes, and only after that does a position mean anything.
    const_cast<CkuvHeaderViewPrivate *>(d)->executePostedLayout();
    d->runDelayedResize();
    if (d->sectionCount < 1)
        return -1;
    // From viewport to header coordinates: mirrored first, then shifted by the scroll offset. In a
    // mirrored header 300 wide with offset 50, position 20 becomes 280 and then 330.
    if (d->reverse())
        position = d->viewportWidget->width() - position;
    position += d->offset;
    if (position > d->length || position < 0)
        return -1;
    int v = d->headerVisualIndexAt(position);
    if (v < 0)
        return -1;
    // A section can be hidden while its run still has the old size, until the delayed pass sets it
    // to 0. The hit then goes to the next visible section, or to none if there isn't one.
    while (v < d->sectionCount && d->hiddenBit(v))
        ++v;
    return v < d->sectionCount ? v : -1;
}

int CkuvHeaderView::logicalIndexAt(int position) const
{
    const int v = visualIndexAt(position);
    return v < 0 ? -1 : logicalIndex(v);
}

int CkuvHeaderView::logicalIndexAt(const CkuvPoint &pos) const
{
    return logicalIndexAt(d_func()->posOf(pos));
}

int CkuvHeaderView::sectionPosition(int logical) const
{
    KUV_D(const CkuvHeaderView);
    const int v = visualIndex(logical);
    if (v == -1)
        return -1;
    // visualIndex() has already run a pending layout; with this the sizes in front of the section
    // are up to date as well.
    d->runDelayedResize();
    return d->headerSectionPosition(v);
}

int CkuvHeaderView::sectionSize(int logical) const
{
    KUV_D(const CkuvHeaderView);
    // Hidden sections count as 0 here; the size they return to is kept apart in hiddenSectionSize.
    if (isSectionHidden(logical))
        return 0;
    const int v = visualIndex(logical);
    if (v == -1)
        return 0;
    d->runDelayedResize();
    return std::max(0, d->headerSectionSize(v));
}

int CkuvHeaderView::sectionViewportPosition(int logical) const
{
    KUV_D(const CkuvHeaderView);
    if (logical >= count())
        return -1;
    const int p = sectionPosition(logical);
    // Passes -1 on for an unknown section. A section scrolled partly out of view can have a
    // negative position too, so a negative result alone doesn't mean that the section is missing.
    if (p < 0)
        return p;
    // The left edge in a mirrored header: the section's end counted back from the right. Width
    // 300, offset 0, position 100 and size 80 give 300 - 100 - 80 = 120.
    if (d->reverse())
        return CkuvHeaderViewPrivate::clampCoordinate((long long)d->viewportWidget->width() + d->offset - p -
                                                      sectionSize(logical));
    return CkuvHeaderViewPrivate::clampCoordinate((long long)p - d->offset);
}

int CkuvHeaderView::horizontalOffset() const
{
    KUV_D(const CkuvHeaderView);
    return d->horizontal() ? d->offset : 0;
}

int CkuvHeaderView::verticalOffset() const
{
    KUV_D(const CkuvHeaderView);
    return d->horizontal() ? 0 : d->offset;
}

void CkuvHeaderView::setOffset(int offset)
{
    KUV_D(CkuvHeaderView);
    if (d->offset == offset)
        return;
    // The distance the contents move, opposite to the offset: going from 0 to 30 gives -30. A
    // mirrored header moves the other way.
    const int delta = d->offset - offset;
    d->offset = offset;
    if (d->horizontal())
        d->viewportWidget->scroll(d->reverse() ? -delta : delta, 0);
    else
        d->viewportWidget->scroll(0, delta);
    if (d->headerState == CkuvHeaderViewPrivate::ResizeSection) {
        // The grip stays under the pointer.
        const CkuvPoint p = CkuvCursor::pos();
        if (d->horizontal())
            CkuvCursor::setPos(p.x() + delta, p.y());
        else
            CkuvCursor::setPos(p.x(), p.y() + delta);
        // The remembered positions move along with the pointer; otherwise the next mouse move
        // would take the scrolling for a drag.
        d->firstPos += delta;
        d->lastPos += delta;
    }
}

void CkuvHeaderView::setOffsetToSectionPosition(int visualIndex)
{
    KUV_D(CkuvHeaderView);
    if (visualIndex < 0 || visualIndex >= d->sectionCount)
        return;
    // The argument counts visible sections only, so it is translated past the hidden ones first.
    setOffset(d->headerSectionPosition(d->adjustedVisualIndex(visualIndex)));
}

void CkuvHeaderView::setOffsetToLastSection()
{
    KUV_D(CkuvHeaderView);
    // Brings the end of the last section to the end of the viewport: a length of 900 in a viewport
    // of 300 gives offset 600.
    setOffset(CkuvHeaderViewPrivate::clampToInt(d->length - d->viewportLength()));
}

void CkuvHeaderView::scrollContentsBy(int dx, int dy)
{
    KUV_D(CkuvHeaderView);
    d->scrollDelayOffset = CkuvPoint(-dx, -dy);
    // Hands on the region collected so far and empties it, so that the next scroll doesn't repeat
    // it.
    d->viewportWidget->update(d->updateRegion);
    d->updateRegion = CkuvRegion();
    d->scrollDelayOffset = CkuvPoint(0, 0);
}

void CkuvHeaderView::updateSection(int logical)
{
    KUV_D(CkuvHeaderView);
    d->viewportWidget->update(d->strip(logical));
}

void CkuvHeaderView::updateGeometries()
{
    // With both scroll bars off, what has to follow a changed geometry is the automatic sizing.
    resizeSections();
}

// The base class thinks in items while the header shows sections, so visualRect() and indexAt()
// answer with empty values and scrollTo() does nothing.
CkuvRect CkuvHeaderView::visualRect(const CkuvModelIndex &) const
{
    return CkuvRect(0, 0, -1, -1);
}

void CkuvHeaderView::scrollTo(const CkuvModelIndex &, ScrollHint) {}

CkuvModelIndex CkuvHeaderView::indexAt(const CkuvPoint &) const
{
    return CkuvModelIndex();
}

// Insertions reach the header through the connection to sectionsInserted() made in setModel(), so
// the base class hook has nothing to do.
void CkuvHeaderView::rowsInserted(const CkuvModelIndex &, int, int) {}

int CkuvHeaderView::sectionSizeHint(int logical) const
{
    KUV_D(const CkuvHeaderView);
    if (isSectionHidden(logical))
        return 0;
    if (logical < 0 || logical >= count())
        return -1;
    CkuvSize size;
    // A size from the model takes precedence over measuring text and icon; either way the result
    // is raised to the minimum section size.
    const CkuvVariant v = d->model->headerData(logical, d->orientation, KUV::SizeHintRole);
    if (v.isValid() && v.userType() == CkuvVariant::Size)
        size = v.toSize();
    else
        size = sectionSizeFromContents(logical);
    return std::max(minimumSectionSize(), d->horizontal() ? size.width() : size.height());
}

CkuvSize CkuvHeaderView::sectionSizeFromContents(int logical) const
{
    KUV_D(const CkuvHeaderView);
    if (!model())
        return CkuvSize(-1, -1);
    CkuvStyleOptionHeader opt;
    initStyleOption(&opt);
    CkuvFont f = font();
    // Measured with a font 2 larger than the header's own, which leaves some room around the text.
    f.setFontSize(f.fontSize() + 2);
    opt.font = f;
    opt.text = d->model->headerData(logical, d->orientation, KUV::DisplayRole).toStdString();
    opt.icon = d->sectionIcon(logical);
    CkuvSize size = style()->sizeFromContents(CkuvBaseStyle::ContentsHeaderSection, &opt, CkuvSize(100, 30), this);
    // The section showing the sort indicator needs room for it: a square as high as the contents,
    // plus the margin. Contents of 60 x 20 with a margin of 4 become 84 wide.
    if (d->sortIndicatorShown && d->sortIndicatorSection == logical) {
        const int margin = style()->pixelMetric(CkuvBaseStyle::MetricHeaderMargin, &opt, this);
        if (d->horizontal())
            size.setWidth(size.width() + size.height() + margin);
        else
            size.setHeight(size.height() + size.width() + margin);
    }
    return size;
}

// The header's connections to its model, each under its slot name with the
// header as receiver, so that a view taking one over removes exactly it.
static const char *const SectionsInsertedSlot = "CkuvHeaderView::sectionsInserted(const CkuvModelIndex&,int,int)";
static const char *const SectionsAboutToBeRemovedSlot =
    "CkuvHeaderView::sectionsAboutToBeRemoved(const CkuvModelIndex&,int,int)";
static const char *const SectionsRemovedSlot = "CkuvHeaderView::sectionsRemoved(const CkuvModelIndex&,int,int)";
static const char *const HeaderDataChangedSlot = "CkuvHeaderView::headerDataChanged(KUV::Orientation,int,int)";
static const char *const LayoutAboutToBeChangedSlot = "CkuvHeaderView::layoutAboutToBeChanged()";
static const char *const LayoutChangedSlot = "CkuvHeaderViewPrivate::layoutChanged()";

void CkuvHeaderView::setModel(CkuvAbstractItemModel *model)
{
    KUV_D(CkuvHeaderView);
    CkuvAbstractItemModel *old = d->model;
    typedef const CkuvModelIndex &I;
    // The orientation decides whether the column or the row signals of the model drive the
    // sections.
    const bool h = d->horizontal();
    const char *ins = h ? "columnsInserted(const CkuvModelIndex&,int,int)" : "rowsInserted(const CkuvModelIndex&,int,int)";
    const char *aboutRem = h ? "columnsAboutToBeRemoved(const CkuvModelIndex&,int,int)"
                             : "rowsAboutToBeRemoved(const CkuvModelIndex&,int,int)";
    const char *rem = h ? "columnsRemoved(const CkuvModelIndex&,int,int)" : "rowsRemoved(const CkuvModelIndex&,int,int)";
    auto id = [this](const char *slot) { return kuvConnectionId(this, slot); };
    // The shared empty model was never connected, so there is nothing to take off it.
    if (old && old != CkuvAbstractItemModelPrivate::staticEmptyModel()) {
        CkuvConnection::disconnection<void, I, int, int>(old, ins, this, id(SectionsInsertedSlot));
        CkuvConnection::disconnection<void, I, int, int>(old, aboutRem, this, id(SectionsAboutToBeRemovedSlot));
        CkuvConnection::disconnection<void, I, int, int>(old, rem, this, id(SectionsRemovedSlot));
        CkuvConnection::disconnection<void, KUV::Orientation, int, int>(
            old, "headerDataChanged(KUV::Orientation,int,int)", this, id(HeaderDataChangedSlot));
        CkuvConnection::disconnection<void>(old, "layoutAboutToBeChanged()", this, id(LayoutAboutToBeChangedSlot));
        CkuvConnection::disconnection<void>(old, "layoutChanged()", this, id(LayoutChangedSlot));
    }
    if (model && model != CkuvAbstractItemModelPrivate::staticEmptyModel()) {
        // The ids match those used for disconnecting above; if they differed, the old model would
        // go on calling into this header after a change of models.
        CkuvConnection::connection(model, ins, this, [this](I p, int a, int b) { sectionsInserted(p, a, b); },
                                   id(SectionsInsertedSlot));
        CkuvConnection::connection(model, aboutRem, this,
                                   [this](I p, int a, int b) { sectionsAboutToBeRemoved(p, a, b); },
                                   id(SectionsAboutToBeRemovedSlot));
        CkuvConnection::connection(model, rem, this, [d](I p, int a, int b) { d->sectionsRemoved(p, a, b); },
                                   id(SectionsRemovedSlot));
        CkuvConnection::connection(model, "headerDataChanged(KUV::Orientation,int,int)", this,
                                   [this](KUV::Orientation o, int a, int b) { headerDataChanged(int(o), a, b); },
                                   id(HeaderDataChangedSlot));
        CkuvConnection::connection(model, "layoutAboutToBeChanged()", this, [d]() { d->layoutAboutToBeChanged(); },
                                   id(LayoutAboutToBeChangedSlot));
        CkuvConnection::connection(model, "layoutChanged()", this, [d]() { d->layoutChanged(); }, id(LayoutChangedSlot));
    }
    // NoClear covers the base class call, during which initializeSections() may run against an
    // empty model. Back in NoState, the last call fits the sections to the new model and clears
    // them if it has none.
    d->headerState = CkuvHeaderViewPrivate::NoClear;
    CkuvAbstractItemView::setModel(model);
    d->headerState = CkuvHeaderViewPrivate::NoState;
    d->initializeSections();
}

void CkuvHeaderView::sectionsInserted(const CkuvModelIndex &parent, int first, int last)
{
    d_func()->sectionsInserted(parent, first, last);
}

// Removal is dealt with after the fact in the private class's sectionsRemoved(), so nothing is
// prepared here.
void CkuvHeaderView::sectionsAboutToBeRemoved(const CkuvModelIndex &, int, int) {}

void CkuvHeaderView::reset()
{
    CkuvAbstractItemView::reset();
    d_func()->initializeSections();
}

void CkuvHeaderView::doItemsLayout()
{
    // The sections are matched to the model before the base class does its layout.
    d_func()->initializeSections();
    CkuvAbstractItemView::doItemsLayout();
}

void CkuvHeaderView::dataChanged(const CkuvModelIndex &, const CkuvModelIndex &)
{
    KUV_D(CkuvHeaderView);
    d->cachedSizeHint = CkuvSize(-1, -1);
    // Changed cells can alter the sizes of sections that follow their contents. The check looks at
    // the global mode, not at modes set for single sections.
    if (d->autoSizing() && d->globalResizeMode == ResizeToContents)
        d->startDelayedResize();
}

void CkuvHeaderView::headerDataChanged(int orientation, int first, int last)
{
    KUV_D(CkuvHeaderView);
    if (orientation != d->orientation || first < 0 || last < 0 || first >= count() || last >= count())
        return;
    d->cachedSizeHint = CkuvSize(-1, -1);
    // Neighbours in the model may lie apart on screen, so the repainted strip runs from the lowest
    // to the highest visual index met. Logicals 1 and 2 at visuals 3 and 0 repaint 0 to 3.
    int lo = d->sectionCount, hi = -1;
    for (int l = first; l <= last; ++l) {
        lo = std::min(lo, visualIndex(l));
        hi = std::max(hi, visualIndex(l));
    }
    // Sizes must be settled before the strip is computed from the runs, since the private lookups
    // don't run the pass themselves.
    d->runDelayedResize();
    const int a = d->headerSectionPosition(lo) - d->offset;
    const int b = d->headerSectionPosition(hi) + d->headerSectionSize(hi) - d->offset;
    if (d->horizontal())
        d->viewportWidget->update(CkuvRect(a, 0, b - a, d->viewportWidget->height()));
    else
        d->viewportWidget->update(CkuvRect(0, a, d->viewportWidget->width(), b - a));
}

bool CkuvHeaderView::isSectionHidden(int logical) const
{
    KUV_D(const CkuvHeaderView);
    // The bits are allocated when a section is first hidden, so an empty vector means that all are
    // shown.
    if (logical < 0 || logical >= int(d->sectionHidden.size()) || logical >= d->sectionCount)
        return false;
    // The bits are stored by visual index, hence the translation.
    return d->hiddenBit(visualIndex(logical));
}

void CkuvHeaderView::setSectionHidden(int logical, bool hide)
{
    KUV_D(CkuvHeaderView);
    if (logical < 0 || logical >= count())
        return;
    d->executePostedLayout();
    const int v = visualIndex(logical);
    if (hide && !isSectionHidden(logical)) {
        // Saved under the logical index, so the size follows the section through moves and is
        // there when it is shown again.
        d->hiddenSectionSize[logical] = sectionSize(logical);
        // In automatic sizing the delayed pass gives hidden sections size 0. Otherwise it is set
        // at once, and before the hidden bit: for a hidden section resizeSection() would write the
        // 0 over the size just saved.
        if (d->autoSizing())
            d->startDelayedResize();
        else
            resizeSection(logical, 0);
        if (int(d->sectionHidden.size()) < d->sectionCount)
            d->sectionHidden.resize(d->sectionCount, false);
        d->sectionHidden[v] = true;
        if (!d->autoSizing()) {
            // The section is hidden now: it keeps no size of its own.
            const int old = d->headerSectionSize(v);
            if (old != 0)
                d->resizeSectionSpan(v, old, 0);
        }
        d->viewportWidget->update();
    } else if (!hide && isSectionHidden(logical)) {
        auto it = d->hiddenSectionSize.find(logical);
        // Shown again at the saved size, or at the default size if none was recorded.
        const int size = it != d->hiddenSectionSize.end() ? it->second : d->defaultSectionSize;
        if (it != d->hiddenSectionSize.end())
            d->hiddenSectionSize.erase(it);
        // Entry and bit are removed before resizeSection() runs, which would otherwise take the
        // section for hidden and just store the size. Once nothing is hidden, the bits are dropped
        // altogether.
        if (d->hiddenSectionSize.empty())
            d->sectionHidden.clear();
        else
            d->sectionHidden[v] = false;
        resizeSection(logical, size);
        if (d->autoSizing())
            d->startDelayedResize();
    }
}

void CkuvHeaderView::resizeSection(int logical, int size)
{
    KUV_D(CkuvHeaderView);
    if (logical < 0 || logical >= count())
        return;
    size = std::max(0, std::min(size, int(CkuvHeaderViewPrivate::MaximumExtent))); // no negative or endless size
    // A hidden section stays at 0; the new size is kept for when it is shown, and no signal is
    // sent.
    if (isSectionHidden(logical)) {
        d->hiddenSectionSize[logical] = size;
        return;
    }
    const int v = visualIndex(logical);
    const int old = d->headerSectionSize(v);
    if (old == size)
        return;
    d->executePostedLayout();
    d->cachedSizeHint = CkuvSize(-1, -1);
    // Becomes the lower bound that resizeSectionsImpl() applies when it stretches this section.
    if (d->stretchLastSection && v == d->lastVisibleVisualIndex())
        d->lastSectionSize = size;
    d->createSectionSpan(v, v, size, d->headerSectionResizeMode(v));
    if (d->autoSizing()) {
        d->startDelayedResize();
        d->viewportWidget->update();
    } else {
        // Sections behind this one have shifted, so the repaint runs from here to the end of the
        // header; in a mirrored header that is everything to the left, up to the wider of the two
        // sizes.
        const int p = sectionViewportPosition(logical);
        if (d->horizontal())
            d->viewportWidget->update(d->reverse() ? CkuvRect(0, 0, p + std::max(old, size), height())
                                                   : CkuvRect(p, 0, d->viewportWidget->width() - p, height()));
        else
            d->viewportWidget->update(CkuvRect(0, p, width(), d->viewportWidget->height() - p));
    }
    // Sent last, when runs and length already hold the new size.
    transmit<void, int, int, int>(logical, old, size, "sectionResized(int,int,int)");
}

void CkuvHeaderView::resizeSections()
{
    KUV_D(CkuvHeaderView);
    if (!d->autoSizing())
        return;
    // The mode given here is not used: with useGlobal false each section goes by its own mode.
    d->resizeSectionsImpl(Interactive, false);
}

void CkuvHeaderView::resizeSections(ResizeMode mode)
{
    // Sizes all visible sections once by the given mode, whatever mode they have, and even if
    // automatic sizing is off.
    d_func()->resizeSectionsImpl(mode, true);
}

void CkuvHeaderView::setResizeMode(ResizeMode mode)
{
    KUV_D(CkuvHeaderView);
    // The counters below are taken from the section count, so the sections must match the model
    // first.
    d->initializeSections();
    d->stretchSections = mode == Stretch ? count() : 0;
    d->contentsSections = mode == ResizeToContents ? count() : 0;
    d->globalResizeMode = mode;
    for (auto &s : d->sectionSpans)
        s.resizeMode = mode;
    // Runs of different modes may have become equal: merge them.
    std::vector<CkuvHeaderViewPrivate::SectionSpan> runs;
    // Taken out of the list so that createSectionSpan() can append run by run to an empty one and
    // merge equal neighbours.
    runs.swap(d->sectionSpans);
    int v = 0;
    d->length = 0;
    for (const auto &s : runs) {
        d->createSectionSpan(v, v + s.count - 1, s.size, s.resizeMode);
        v += s.count;
    }
    if (d->autoSizing())
        d->startDelayedResize();
}

void CkuvHeaderView::setResizeMode(int logical, ResizeMode mode)
{
    KUV_D(CkuvHeaderView);
    const int v = visualIndex(logical);
    if (v < 0)
        return;
    const ResizeMode old = d->headerSectionResizeMode(v);
    // The size stays as it is; the section may leave its run or join a neighbouring one because of
    // the new mode.
    d->createSectionSpan(v, v, d->headerSectionSize(v), mode);
    // The counters have to agree with the modes stored in the runs. Each moves by one only when
    // the mode is really entered or left, so setting the same mode twice changes nothing.
    if (old == Stretch && mode != Stretch)
        --d->stretchSections;
    else if (old != Stretch && mode == Stretch)
        ++d->stretchSections;
    if (old == ResizeToContents && mode != ResizeToContents)
        --d->contentsSections;
    else if (old != ResizeToContents && mode == ResizeToContents)
        ++d->contentsSections;
    // During a drag no pass is requested, so that the sizes don't change under the pointer.
    if (d->autoSizing() && d->headerState == CkuvHeaderViewPrivate::NoState)
        d->startDelayedResize();
}

CkuvHeaderView::ResizeMode CkuvHeaderView::resizeMode(int logical) const
{
    KUV_D(const CkuvHeaderView);
    // An unknown section has visual index -1 and yields the global mode.
    return d->headerSectionResizeMode(visualIndex(logical));
}

bool CkuvHeaderView::stretchLastSection() const
{
    return d_func()->stretchLastSection;
}

void CkuvHeaderView::setStretchLastSection(bool on)
{
    KUV_D(CkuvHeaderView);
    if (d->stretchLastSection == on)
        return;
    d->stretchLastSection = on;
    // Outside NoState the flag is stored and takes effect with the next sizing pass.
    if (d->headerState != CkuvHeaderViewPrivate::NoState)
        return;
    if (on) {
        resizeSections();
    } else {
        // The section that stretched was the last visible one.
        const int v = d->lastVisibleVisualIndex();
        // The section goes to the default size, not to the one it had before it stretched.
        if (v >= 0)
            resizeSection(logicalIndex(v), d->defaultSectionSize);
    }
}

void CkuvHeaderView::moveSection(int from, int to)
{
    KUV_D(CkuvHeaderView);
    d->executePostedLayout();
    if (from < 0 || from >= d->sectionCount || to < 0 || to >= d->sectionCount)
        return;
    if (from == to) {
        updateSection(logicalIndex(from));
        return;
    }
    // The section that arrives at the stretching end brings its own size along as the new lower
    // bound.
    if (d->stretchLastSection && to == d->lastVisibleVisualIndex())
        d->lastSectionSize = d->headerSectionSize(from);
    d->ensureMaps();
    // Only the sections between the two places change, so slices over lo..hi are taken out,
    // rotated by one and written back.
    const int lo = std::min(from, to), hi = std::max(from, to);
    std::vector<int> sizes, logicals;
    std::vector<ResizeMode> modes;
    std::vector<bool> hidden;
    for (int v = lo; v <= hi; ++v) {
        sizes.push_back(d->headerSectionSize(v));
        modes.push_back(d->headerSectionResizeMode(v));
        logicals.push_back(d->logicalIndices[v]);
        hidden.push_back(d->hiddenBit(v));
    }
    // Moving 0 to 2 turns {0, 1, 2} into {1, 2, 0}; moving 2 to 0 gives {2, 0, 1}, where the
    // reverse iterators turn the slice the other way. The same rotation for all four slices keeps
    // size, mode, index and hidden bit of a section together.
    auto rotate = [from, to](auto &vec) {
        if (from < to)
            std::rotate(vec.begin(), vec.begin() + 1, vec.end());
        else
            std::rotate(vec.rbegin(), vec.rbegin() + 1, vec.rend());
    };
    rotate(sizes);
    rotate(modes);
    rotate(logicals);
    rotate(hidden);
    // Read before the write-back below replaces the entry at from.
    const int moving = d->logicalIndices[from];
    for (int v = lo; v <= hi; ++v) {
        const int k = v - lo;
        d->createSectionSpan(v, v, sizes[k], modes[k]);
        // Both maps are written in the same step to stay inverse. The hidden sizes need no change,
        // as they are keyed by logical index.
        d->logicalIndices[v] = logicals[k];
        d->visualIndices[logicals[k]] = v;
        if (!d->sectionHidden.empty())
            d->sectionHidden[v] = hidden[k];
    }
    if (d->autoSizing())
        d->startDelayedResize();
    d->viewportWidget->update();
    // Reported once for the section that was moved; those that shifted by one place to make room
    // get no signal of their own.
    transmit<void, int, int, int>(moving, from, to, "sectionMoved(int,int,int)");
}

void CkuvHeaderView::swapSections(int first, int second)
{
    KUV_D(CkuvHeaderView);
    if (first == second)
        return;
    d->executePostedLayout();
    if (first < 0 || first >= d->sectionCount || second < 0 || second >= d->sectionCount)
        return;
    // Sizes and modes of both are read before either is written, since the first write already
    // replaces one of them.
    const int s1 = d->headerSectionSize(first), s2 = d->headerSectionSize(second);
    const ResizeMode m1 = d->headerSectionResizeMode(first), m2 = d->headerSectionResizeMode(second);
    d->createSectionSpan(first, first, s2, m2);
    d->createSectionSpan(second, second, s1, m1);
    // The maps must exist before they are indexed; for a header in model order they are created
    // here as the identity.
    d->ensureMaps();
    const int l1 = d->logicalIndices[first], l2 = d->logicalIndices[second];
    d->logicalIndices[first] = l2;
    d->logicalIndices[second] = l1;
    d->visualIndices[l2] = first;
    d->visualIndices[l1] = second;
    // The hidden bits go by place, so they change places with the sections.
    if (!d->sectionHidden.empty()) {
        const bool h = d->sectionHidden[first];
        d->sectionHidden[first] = d->sectionHidden[second];
        d->sectionHidden[second] = h;
    }
    d->viewportWidget->update();
    transmit<void, int, int, int>(l1, first, second, "sectionMoved(int,int,int)");
    transmit<void, int, int, int>(l2, second, first, "sectionMoved(int,int,int)");
}

void CkuvHeaderView::setSortIndicator(int logical, KUV::SortOrder order)
{
    KUV_D(CkuvHeaderView);
    if (logical < 0)
        return;
    const int old = d->sortIndicatorSection;
    d->sortIndicatorOrder = order;
    d->sortIndicatorSection = logical;
    // Section and order are kept even if there is no such section yet, so the indicator can show
    // up once the model has grown. Repaint and signal are skipped in that case.
    if (logical >= d->sectionCount)
        return;
    if (old == logical) {
        updateSection(logical);
    } else if (resizeMode(logical) == ResizeToContents) {
        // A section sized to its contents includes room for the indicator, so its width may change
        // and not just its look.
        resizeSections();
        d->viewportWidget->update();
    } else {
        // The section that had the indicator must be painted again too, or the old mark would
        // stay.
        if (old >= 0 && old < d->sectionCount)
            updateSection(old);
        updateSection(logical);
    }
    transmit<void, int, KUV::SortOrder>(logical, order, "sortIndicatorChanged(int,KUV::SortOrder)");
}

void CkuvHeaderView::setSortIndicatorShown(bool show)
{
    KUV_D(CkuvHeaderView);
    if (d->sortIndicatorShown == show)
        return;
    d->sortIndicatorShown = show;
    if (d->sortIndicatorSection < 0 || d->sortIndicatorSection >= count())
        return;
    // Showing or hiding the indicator changes the contents size of that section, as
    // sectionSizeFromContents() adds room for it.
    if (d->headerSectionResizeMode(d->sortIndicatorSection) == ResizeToContents)
        resizeSections();
    d->viewportWidget->update();
}

bool CkuvHeaderView::isSortIndicatorShown() const
{
    return d_func()->sortIndicatorShown;
}
int CkuvHeaderView::sortIndicatorSection() const
{
    return d_func()->sortIndicatorSection;
}
KUV::SortOrder CkuvHeaderView::sortIndicatorOrder() const
{
    return d_func()->sortIndicatorOrder;
}

CkuvSize CkuvHeaderView::sizeHint() const
{
    KUV_D(const CkuvHeaderView);
    const int n = count();
    if (n == 0)
        return CkuvSize(0, 0);
    // Measuring asks model and style for each section, so the result is kept until an invalid size
    // is stored in the cache.
    if (d->cachedSizeHint.isValid())
        return d->cachedSizeHint;
    CkuvSize hint(0, 0);
    auto take = [&](int l) {
        if (isSectionHidden(l))
            return;
        const CkuvSize s = sectionSizeFromContents(l);
        hint = CkuvSize(std::max(hint.width(), s.width()), std::max(hint.height(), s.height()));
    };
    // At most 200 sections are measured: the first and the last 100. With 1000 sections these are
    // 0..99 and 900..999; with 150 the second loop starts at 100, so none is measured twice.
    const int firstEnd = std::min(n, 100);
    for (int l = 0; l < firstEnd; ++l)
        take(l);
    for (int l = std::max(n - 100, firstEnd); l < n; ++l)
        take(l);
    d->cachedSizeHint = hint;
    return hint;
}

void CkuvHeaderView::currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous)
{
    KUV_D(CkuvHeaderView);
    const bool h = d->horizontal();
    // Moving within one column doesn't change which section of a horizontal header is current; for
    // a vertical one the same holds for rows.
    if (h ? current.column() == previous.column() : current.row() == previous.row())
        return;
    const CkuvModelIndex r = rootIndex();
    if (previous.isValid() && previous.parent() == r)
        updateSection(h ? previous.column() : previous.row());
    if (current.isValid() && current.parent() == r)
        updateSection(h ? current.column() : current.row());
}

CkuvRegion CkuvHeaderView::visualRegionForSelection(const CkuvItemSelection &selection) const
{
    KUV_D(const CkuvHeaderView);
    const bool h = d->horizontal();
    // Starts with an inverted range. If no selection range counts, lo stays at the section count,
    // logicalIndex() returns -1 for it, and the result is an empty region.
    int lo = h ? d->model->columnCount(rootIndex()) : d->model->rowCount(rootIndex()), hi = 0;
    for (const CkuvItemSelectionRange &r : selection) {
        // Ranges below a child item are left out.
        if (r.parent().isValid() || !r.isValid())
            continue;
        const int a = visualIndex(h ? r.left() : r.top()), b = visualIndex(h ? r.right() : r.bottom());
        if (a >= 0)
            lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    const int l1 = logicalIndex(lo), l2 = logicalIndex(hi);
    if (l1 < 0 || l2 < 0)
        return CkuvRegion();
    // One rectangle spans from the first to the last selected section, including unselected ones
    // between them.
    const int a = sectionViewportPosition(l1), b = sectionViewportPosition(l2) + sectionSize(l2);
    return h ? CkuvRegion(CkuvRect(a, 0, b - a, height())) : CkuvRegion(CkuvRect(0, a, width(), b - a));
}

bool CkuvHeaderView::event(CkuvEvent *e)
{
    KUV_D(CkuvHeaderView);
    if (int(e->type()) == CkuvEvent::Timer &&
        static_cast<CkuvTimerEvent *>(e)->timerId() == d->delayedResize.timerId()) {
        // Stopped before the pass, so that one request leads to one pass.
        d->delayedResize.stop();
        resizeSections();
        return true;
    }
    return CkuvAbstractItemView::event(e);
}

bool CkuvHeaderView::viewportEvent(CkuvEvent *e)
{
    KUV_D(CkuvHeaderView);
    const int t = int(e->type());
    if (t == CkuvEvent::Show || t == CkuvEvent::Hide || t == CkuvEvent::FontChange || t == CkuvEvent::StyleChange ||
        t == CkuvEvent::Resize) {
        // Font, style, visibility and size all bear on the measured sizes, so the cached hint is
        // dropped before the sections are fitted again.
        d->cachedSizeHint = CkuvSize(-1, -1);
        resizeSections();
        // A mere resize is no news for listeners; the other events can change the space the header
        // itself needs.
        if (t != CkuvEvent::Resize)
            transmit<void>("geometriesChanged()");
    }
    return CkuvAbstractItemView::viewportEvent(e);
}

void CkuvHeaderView::paintEvent(CkuvPaintEvent *e)
{
    KUV_D(CkuvHeaderView);
    if (count() == 0)
        return;
    CkuvPainter painter(d->viewportWidget);
    const CkuvRect area = e->rect().translated(d->scrollDelayOffset.x(), d->scrollDelayOffset.y());
    const bool h = d->horizontal();
    // In a mirrored header the right edge of the area holds the lowest visual index, so the edges
    // trade places.
    int a = visualIndexAt(h ? (d->reverse() ? area.right() : area.left()) : area.top());
    int b = visualIndexAt(h ? (d->reverse() ? area.left() : area.right()) : area.bottom());
    // An edge in no section falls back to the first or last one; painting too many sections does
    // no harm, leaving one out would.
    if (a == -1)
        a = 0;
    if (b == -1)
        b = count() - 1;
    if (a > b)
        std::swap(a, b);
    // Starts the selection cache anew for this paint. Without a selection it is left empty, and
    // isSectionSelected() says no without asking the selection model.
    if (d->selectionModel.data() && d->selectionModel->hasSelection())
        d->sectionSelected.assign(d->sectionCount, 0);
    else
        d->sectionSelected.clear();
    const bool rtl = d->reverse();
    // Where the sections end when none is painted: a strip of no width.
    const int sectionsEnd = CkuvHeaderViewPrivate::clampToInt(d->length - d->offset);
    CkuvRect last = !h ? CkuvRect(0, sectionsEnd, d->viewportWidget->width(), 0)
                  : CkuvRect(rtl ? d->viewportWidget->width() - sectionsEnd : sectionsEnd, 0, 0,
                             d->viewportWidget->height());
    for (int v = a; v <= b; ++v) {
        if (d->hiddenBit(v))
            continue;
        const int l = logicalIndex(v);
        last = d->strip(l).translated(d->scrollDelayOffset.x(), d->scrollDelayOffset.y());
        // Saved and restored around each section, so that a font from the model doesn't carry over
        // to the next.
        painter.save();
        const CkuvVariant f = d->model->headerData(l, d->orientation, KUV::FontRole);
        if (f.isValid() && f.userType() == CkuvVariant::Font)
            painter.setFont(f.toFont());
        paintSection(&painter, last, l);
        painter.restore();
    }
    // The area the sections leave: before the last strip in a right-to-left
    // header, after it otherwise.
    CkuvRect gap;
    if (h && rtl) {
        if (area.left() < last.left())
            gap = CkuvRect(area.left(), 0, last.left() - area.left(), d->viewportWidget->height());
    } else if (h) {
        // right() is the last pixel covered. A section ending at 199 in an area ending at 299
        // leaves a gap from 200 that is 100 wide.
        if (area.right() > last.right())
            gap = CkuvRect(last.right() + 1, 0, area.right() - last.right(), d->viewportWidget->height());
    } else if (area.bottom() > last.bottom()) {
        gap = CkuvRect(0, last.bottom() + 1, d->viewportWidget->width(), area.bottom() - last.bottom());
    }
    if (gap.isValid() && !gap.isEmpty()) {
        // The style draws what no section covers (its empty header area).
        CkuvStyleOption opt;
        opt.init(this);
        opt.rect = gap;
        if (h)
            opt.state |= CkuvStyleOption::StateHorizontal;
        else
            opt.state &= ~CkuvStyleOption::StateHorizontal;
        style()->drawControl(CkuvBaseStyle::ControlElement(26), &opt, &painter, this);
    }
}

namespace {

// A brush from a brush or colour value.
bool brushOf(const CkuvVariant &v, CkuvBrush *out)
{
    // For other value types the result is false and *out is left as it was.
    if (v.userType() == CkuvVariant::Brush)
        *out = v.toBrush();
    else if (v.userType() == CkuvVariant::Color)
        *out = CkuvBrush(v.toRgba());
    else
        return false;
    return true;
}

// The brush with its gradient moved by origin.
CkuvBrush anchoredBrush(const CkuvBrush &brush, const CkuvPoint &origin)
{
    const CkuvGradient g = brush.gradient();
    const double x = origin.x(), y = origin.y();
    CkuvGradient moved;
    // Shifting both end points moves the pattern without changing it: a line from (0, 0) to (0,
    // 20) with origin (100, 0) runs from (100, 0) to (100, 20).
    if (g.type() == KUV::LinearGradient)
        moved = CkuvLinearGradient(g.geometry(0) + x, g.geometry(1) + y, g.geometry(2) + x, g.geometry(3) + y);
    else if (g.type() == KUV::RadialGradient)
        moved = CkuvRadialGradient(g.geometry(0) + x, g.geometry(1) + y, g.geometry(2), g.geometry(3) + x,
                                   g.geometry(4) + y, g.geometry(5));
    else
        return brush;
    // The moved gradient is a new object, so colours and spread have to be carried over.
    moved.setStops(g.stops());
    moved.setSpread(g.spread());
    return CkuvBrush(moved);
}

} // namespace

void CkuvHeaderView::initStyleOption(CkuvStyleOptionHeader *option) const
{
    KUV_D(const CkuvHeaderView);
    option->init(this);
    // An assignment, which discards the state flags set by init(); that is why the enabled flag is
    // added again below.
    option->state = CkuvStyleOption::StateRaised;
    if (d->horizontal())
        option->state |= CkuvStyleOption::StateHorizontal;
    if (isEnabled())
        option->state |= CkuvStyleOption::StateEnabled;
    option->orientation = d->orientation;
    option->section = 0;
}

void CkuvHeaderView::paintSection(CkuvPainter *painter, const CkuvRect &rect, int logical) const
{
    KUV_D(const CkuvHeaderView);
    // An empty rectangle comes from a section of no size; there is nothing to draw.
    if (!model() || rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    CkuvStyleOptionHeader opt;
    initStyleOption(&opt);
    if (isEnabled())
        opt.state |= CkuvStyleOption::StateEnabled;
    if (window() == CkuvApplication::activeWindow())
        opt.state |= CkuvStyleOption::StateActive;
    // Pressed and selected looks are for clickable headers only. A section with some selected
    // cells is marked as on, and one that is selected as a whole is drawn sunken like a pressed
    // one.
    if (d->clickable) {
        if (logical == d->pressed)
            opt.state |= CkuvStyleOption::StateSunken;
        CkuvItemSelectionModel *s = d->selectionModel.data();
        if (s && (d->horizontal() ? s->columnIntersectsSelection(logical, rootIndex())
                                  : s->rowIntersectsSelection(logical, rootIndex())))
            opt.state |= CkuvStyleOption::StateOn;
        if (d->isSectionSelected(logical))
            opt.state |= CkuvStyleOption::StateSunken;
    }
    if (d->sortIndicatorShown && d->sortIndicatorSection == logical)
        opt.sortIndicator = d->sortIndicatorOrder == KUV::AscendingOrder ? 2 : 1;
    const CkuvVariant align = d->model->headerData(logical, d->orientation, KUV::TextAlignmentRole);
    // The model's alignment for the section wins; the header's default fills in when there is
    // none.
    opt.textAlignment = align.isValid() ? align.toInt() : d->defaultAlignment;
    opt.iconAlignment = 0x80;
    opt.text = d->model->headerData(logical, d->orientation, KUV::DisplayRole).toStdString();
    opt.icon = d->sectionIcon(logical);
    opt.rect = rect;
    opt.section = logical;
    // The model's colours for the section: the text's and the panel's.
    CkuvBrush brush;
    if (brushOf(d->model->headerData(logical, d->orientation, KUV::ForegroundRole), &brush))
        opt.palette.setBrush(CkuvPalette::All, CkuvPalette::ButtonText, brush);
    if (brushOf(d->model->headerData(logical, d->orientation, KUV::BackgroundRole), &brush)) {
        // A pattern starts at the section's corner, not at the viewport's.
        brush = anchoredBrush(brush, rect.topLeft());
        opt.palette.setBrush(CkuvPalette::All, CkuvPalette::Button, brush);
        opt.palette.setBrush(CkuvPalette::All, CkuvPalette::Window, brush);
    }
    const int v = visualIndex(logical);
    const int n = count();
    // By visual place: 3 for a sole section, 0 for the first, 2 for the last, 1 for those between.
    // With 3 sections, visual 2 gets 2.
    opt.position = n == 1 ? 3 : v == 0 ? 0 : v == n - 1 ? 2 : 1;
    const bool prev = v > 0 && d->isSectionSelected(logicalIndex(v - 1));
    const bool next = v + 1 < n && d->isSectionSelected(logicalIndex(v + 1));
    // Which neighbours in visual order are selected: 3 for both, 2 for the one before, 1 for the
    // one after, 0 for none.
    opt.selectedPosition = prev && next ? 3 : prev ? 2 : next ? 1 : 0;
    opt.orientation = d->orientation;
    style()->drawControl(CkuvBaseStyle::ControlHeader, &opt, painter, this);
}

void CkuvHeaderView::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvHeaderView);
    // A press during an interaction that is still going on is ignored, as are other buttons.
    if (d->headerState != CkuvHeaderViewPrivate::NoState || e->button() != 1)
        return;
    const int pos = d->posOf(e->pos());
    int handle = d->sectionHandleAt(pos);
    d->originalSize = -1;
    // The grip found may belong to a hidden section of no width. What the user sees there is the
    // end of the nearest visible section in front, so the search steps back to it; at the start
    // logicalIndex(-1) gives -1 and ends the loop.
    while (handle > -1 && isSectionHidden(handle))
        handle = logicalIndex(visualIndex(handle) - 1);
    if (handle != -1) {
        // A grip of a section with another mode starts nothing, and the state stays NoState.
        if (resizeMode(handle) == Interactive) {
            d->originalSize = sectionSize(handle);
            d->section = handle;
            d->headerState = CkuvHeaderViewPrivate::ResizeSection;
        }
    } else {
        d->pressed = logicalIndexAt(pos);
        if (d->clickable)
            transmit<void, int>(d->pressed, "sectionPressed(int)");
        // On a movable header a press always prepares a move. Whether it was a click is decided at
        // release, by comparing positions.
        if (d->movable) {
            d->section = d->target = d->pressed;
            if (d->section == -1)
                return;
            d->headerState = CkuvHeaderViewPrivate::MoveSection;
            d->setupSectionIndicator(d->section, pos);
        } else if (d->clickable && d->pressed != -1) {
            updateSection(d->pressed);
            d->headerState = CkuvHeaderViewPrivate::SelectSections;
        }
    }
    d->firstPos = d->lastPos = pos;
    // An empty range: with first at the count and last at 0, the searches in cascadingResize()
    // find nothing until a section is recorded, and min() and max() then set real bounds.
    d->firstCascadingSection = d->sectionCount;
    d->lastCascadingSection = 0;
    d->cascadingSectionSize.clear();
}

void CkuvHeaderView::mouseMoveEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvHeaderView);
    const int pos = d->posOf(e->pos());
    if (pos < 0)
        return;
    // No button is down, so a release was missed or there was no press; any leftover state is
    // dropped before it is acted upon.
    if (e->buttons() == 0) {
        d->headerState = CkuvHeaderViewPrivate::NoState;
        d->pressed = -1;
    }
    switch (d->headerState) {
    case CkuvHeaderViewPrivate::ResizeSection:
        if (d->cascadingResizing) {
            // Works step by step from the last position, because each step may change sizes of
            // several sections.
            const int delta = d->reverse() ? d->lastPos - pos : pos - d->lastPos;
            const int v = visualIndex(d->section);
            d->cascadingResize(v, d->headerSectionSize(v) + delta);
        } else {
            // Measured from the press and the original size, so nothing is lost when the pointer
            // goes past the minimum and returns. Size 100, pressed at 200 and now at 230 gives
            // 130; in a mirrored header the sign is turned.
            const int delta = d->reverse() ? d->firstPos - pos : pos - d->firstPos;
            resizeSection(d->section, std::max(minimumSectionSize(), d->originalSize + delta));
        }
        d->lastPos = pos;
        return;
    case CkuvHeaderViewPrivate::MoveSection: {
        const int v = visualIndexAt(pos);
        // Outside the sections the last target is kept, and the indicator stays where it was.
        if (v == -1)
            return;
        d->target = logicalIndex(v);
        d->updateSectionIndicator(d->section, pos);
        return;
    }
    case CkuvHeaderViewPrivate::SelectSections: {
        const int l = logicalIndexAt(pos);
        // The pressed section follows the pointer, so the click at release goes to the section the
        // pointer ended on. Both the one left and the one entered are repainted.
        if (l != d->pressed) {
            if (d->pressed != -1)
                updateSection(d->pressed);
            d->pressed = l;
            if (d->clickable && l != -1) {
                transmit<void, int>(l, "sectionEntered(int)");
                updateSection(l);
            }
        }
        return;
    }
    default: break;
    }
    // Reached when no drag is going on, as the other states return above. The cursor shows whether
    // the border under the pointer can be dragged, which only the interactive mode allows.
    const int handle = d->sectionHandleAt(pos);
    if (handle != -1 && resizeMode(handle) == Interactive) {
        if (!testAttribute(38))
            setCursor(CkuvCursor(d->horizontal() ? 12 : 11));
    } else if (testAttribute(38)) {
        unsetCursor();
    }
}

void CkuvHeaderView::mouseReleaseEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvHeaderView);
    const int pos = d->posOf(e->pos());
    bool clicks = false;
    switch (d->headerState) {
    case CkuvHeaderViewPrivate::ResizeSection:
        // The record of squeezed sections is valid for one drag; the next one starts from the
        // sizes as they are now. clicks stays false, so a resize doesn't count as a click.
        d->originalSize = -1;
        d->firstCascadingSection = d->sectionCount;
        d->lastCascadingSection = 0;
        d->cascadingSectionSize.clear();
        break;
    case CkuvHeaderViewPrivate::MoveSection:
        // While moving, lastPos still holds the place of the press, so this tells a real move from
        // a plain click on a movable header.
        if (pos != d->lastPos) {
            const int from = visualIndex(d->section), to = visualIndex(d->target);
            // Either index is -1 if the section vanished or there was no target during the drag;
            // then nothing is moved.
            if (from >= 0 && to >= 0)
                moveSection(from, to);
            d->section = d->target = -1;
            d->updateSectionIndicator(d->section, pos);
            break;
        }
        d->section = d->target = -1;
        d->updateSectionIndicator(d->section, pos);
        clicks = true;
        break;
    case CkuvHeaderViewPrivate::SelectSections:
        if (!d->clickable)
            updateSection(logicalIndexAt(pos));
        clicks = true;
        break;
    default: clicks = true; break;
    }
    if (clicks && d->clickable) {
        const int l = logicalIndexAt(pos);
        // A click needs the release over the section that counts as pressed.
        if (l != -1 && l == d->pressed)
            transmit<void, int>(l, "sectionClicked(int)");
        if (d->pressed != -1)
            updateSection(d->pressed);
    }
    // Reset on all paths, so that the next press finds NoState; otherwise mousePressEvent() would
    // ignore it.
    d->headerState = CkuvHeaderViewPrivate::NoState;
    d->pressed = -1;
}

void CkuvHeaderView::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvHeaderView);
    const int pos = d->posOf(e->pos());
    int handle = d->sectionHandleAt(pos);
    while (handle > -1 && isSectionHidden(handle))
        handle = logicalIndex(visualIndex(handle) - 1);
    // The border of a section that isn't interactive counts as part of the section and is reported
    // as a double click on it.
    if (handle > -1 && resizeMode(handle) == Interactive) {
        transmit<void, int>(handle, "sectionHandleDoubleClicked(int)");
        // The handlers may have resized or hidden the section: the split
        // cursor stays only over a grip that still resizes.
        const int split = d->horizontal() ? 12 : 11;
        if (cursor().shape() == split) {
            // Looked up afresh, since section positions and the hidden state may have changed in
            // the handlers.
            int h = d->sectionHandleAt(pos);
            while (h > -1 && isSectionHidden(h))
                h = logicalIndex(visualIndex(h) - 1);
            if (h <= -1 || resizeMode(h) != Interactive)
                setCursor(CkuvCursor(0));
        }
    } else {
        transmit<void, int>(logicalIndexAt(pos), "sectionDoubleClicked(int)");
    }
}

bool CkuvHeaderView::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    KUV_D(CkuvHeaderView);
    // Properties are matched by name and anything else goes on to the base class. Values whose
    // change has effects on layout or painting are written through their setters; the two plain
    // flags are stored directly.
    if (name && argv) {
        const std::string n = name;
        if (n == "showSortIndicator")
            return kuvBoolProperty(call, argv, d->sortIndicatorShown, [this](bool v) { setSortIndicatorShown(v); });
        if (n == "highlightSections")
            return kuvBoolProperty(call, argv, d->highlightSections, [d](bool v) { d->highlightSections = v; });
        if (n == "stretchLastSection")
            return kuvBoolProperty(call, argv, d->stretchLastSection, [this](bool v) { setStretchLastSection(v); });
        if (n == "cascadingSectionResizes")
            return kuvBoolProperty(call, argv, d->cascadingResizing, [d](bool v) { d->cascadingResizing = v; });
        if (n == "defaultSectionSize")
            return kuvIntProperty(call, argv, d->defaultSectionSize, [this](int v) { setDefaultSectionSize(v); });
        // Read through the getter, so an unset minimum shows up as the computed size and not as
        // -1.
        if (n == "minimumSectionSize")
            return kuvIntProperty(call, argv, minimumSectionSize(), [this](int v) { setMinimumSectionSize(v); });
        if (n == "defaultAlignment")
            return kuvIntProperty(call, argv, d->defaultAlignment,
                                  [this](int v) { setDefaultAlignment(v); }, "KUV::Alignment");
    }
    return CkuvAbstractItemView::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
