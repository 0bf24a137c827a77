/*
 * Stores a header's layout as runs of equal neighbours instead of one record per section, so a
 * million rows of one size and one mode need a single run. Beside the runs stand the maps between
 * logical and visual numbers, the hidden flags and the state of a mouse drag. Inserting, removing,
 * moving or hiding sections has to keep these in step with each other and with sectionCount and
 * length, since lookups in both directions depend on them.
 */
#pragma once

#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvheaderview.h"

#include <unordered_map>
#include <vector>

namespace Zarvik {

class CkuvLabel;

class KUV_EXPORT CkuvHeaderViewPrivate : public CkuvAbstractItemViewPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvHeaderView)

    enum State { NoState = 0, ResizeSection = 1, MoveSection = 2, SelectSections = 3, NoClear = 4 };

    // A run of adjacent visual sections of one size and one resize mode.
    // Sums of section sizes are kept in 64 bits: many large sections pass
    // the int range; the int interfaces see them clamped.
    struct SectionSpan {
        long long size; // of the whole run
        int count;
        CkuvHeaderView::ResizeMode resizeMode;
        // The division is exact while the sections of a run share one size: 300 over 3 sections
        // gives 100. An empty run gives 0 instead of dividing by zero.
        int sectionSize() const { return count > 0 ? int(size / count) : 0; }
    };


    ~CkuvHeaderViewPrivate() override;

    bool horizontal() const { return orientation == KUV::Horizontal; }
    bool reverse() const;
    int viewportLength() const;
    // True as soon as one section stretches or fits its contents, so the two counters must follow
    // each change of a section's mode.
    bool autoSizing() const { return stretchSections || contentsSections || stretchLastSection; }
    void startDelayedResize();
    // Const, which is why the delayedResize timer is mutable.
    void runDelayedResize() const;

    // Runs.
    int headerSectionSize(int visual) const;
    int headerSectionPosition(int visual) const;
    CkuvHeaderView::ResizeMode headerSectionResizeMode(int visual) const;
    int headerVisualIndexAt(int position) const;
    int adjustedVisualIndex(int visual) const;
    int lastVisibleVisualIndex() const;
    void createSectionSpan(int start, int end, long long size, CkuvHeaderView::ResizeMode mode);
    void removeSectionsFromSpans(int start, int end);
    void resizeSectionSpan(int visual, int oldSize, int newSize);
    void clear();
    void initializeSections();
    void initializeSections(int start, int end);
    void sectionsInserted(const CkuvModelIndex &parent, int first, int last);
    void sectionsRemoved(const CkuvModelIndex &parent, int first, int last);
    void layoutAboutToBeChanged();
    void layoutChanged();
    void ensureMaps();
    // Indexed by visual place, so the flags must move with their sections. An index outside the
    // vector reads as not hidden, which lets the vector stay shorter than the section count.
    bool hiddenBit(int visual) const { return visual >= 0 && visual < int(sectionHidden.size()) && sectionHidden[visual]; }
    void resizeSectionsImpl(CkuvHeaderView::ResizeMode mode, bool useGlobal);
    void cascadingResize(int visual, int newSize);
    int viewSectionSizeHint(int logical) const;
    int sectionHandleAt(int position) const;
    // The section's decoration: an icon, or one made from an image.
    CkuvIcon sectionIcon(int logical) const;
    void setupSectionIndicator(int section, int position);
    void updateSectionIndicator(int section, int position);
    bool isSectionSelected(int logical) const;
    void flipSortIndicator(int logical);
    int posOf(const CkuvPoint &p) const { return horizontal() ? p.x() : p.y(); }
    CkuvRect strip(int logical) const;
    // Empty, so the base's own reaction to removed rows does not run for a header;
    // sectionsRemoved() is the header's counterpart.
    void rowsRemoved(const CkuvModelIndex &, int, int) override {}

    int headerState = NoState;
    int offset = 0;
    KUV::Orientation orientation = KUV::Horizontal;
    KUV::SortOrder sortIndicatorOrder = KUV::DescendingOrder;
    int sortIndicatorSection = 0;
    bool sortIndicatorShown = false;
    std::vector<int> visualIndices;
    std::vector<int> logicalIndices;
    mutable std::vector<char> sectionSelected; // 0 unknown, 1 no, 2 yes
    std::vector<bool> sectionHidden;
    std::unordered_map<int, int> hiddenSectionSize;
    std::unordered_map<int, int> cascadingSectionSize;
    mutable CkuvSize cachedSizeHint{-1, -1};
    mutable CkuvBasicTimer delayedResize;
    int firstCascadingSection = 0, lastCascadingSection = 0;
    int lastPos = -1, firstPos = -1;
    int originalSize = -1;
    // Valid sections start at 0, so -1 means none.
    int section = -1, target = -1, pressed = -1;
    long long length = 0;
    int sectionCount = 0;
    bool movable = false, clickable = false, highlightSections = false;
    bool stretchLastSection = false;
    bool cascadingResizing = false;
    bool recalcSectionSizes = false;
    int stretchSections = 0;
    int contentsSections = 0;
    int defaultSectionSize = 100;
    int minimumSectionSize = -1;
    int lastSectionSize = 0;
    int sectionIndicatorOffset = 0;
    // The same value the item delegate calls AlignCenter.
    int defaultAlignment = 0x84;
    CkuvLabel *sectionIndicator = nullptr;
    CkuvHeaderView::ResizeMode globalResizeMode = CkuvHeaderView::Interactive;
    // Persistent indexes follow their rows or columns through a re-sort, where plain section
    // numbers would end up naming others.
    std::vector<CkuvPersistentModelIndex> persistentHiddenSections;
    std::vector<SectionSpan> sectionSpans;
};

} // namespace Zarvik
