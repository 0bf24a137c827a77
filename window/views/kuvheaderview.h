/*
 * Keeps two numberings of the same sections: the logical number is the model's column or row, the
 * visual number is the place in the strip, and parameters named logical or visual say which is
 * meant. The class is built on the item view base but answers several of the base's questions
 * about items with constants, because it shows sections and not cells. Layout state lives in the
 * private part; the model slots change it, and the views read sizes and positions back. Those come
 * out as int, while the private part sums them in 64 bits.
 */
#pragma once
// The row of column headers above a table or tree view, or the column of
// row headers beside a table: one section per column (or row) of the model
// under the root index, each with a size and a resize mode, in an order the
// user may change. The views ask it where each column or row lies.

#include "window/views/kuvabstractitemview.h"

namespace Zarvik {

class CkuvHeaderViewPrivate;
class CkuvPainter;

class KUV_EXPORT CkuvHeaderView : public CkuvAbstractItemView {
public:
    KUV_DECLARE_PRIVATE(CkuvHeaderView)

    enum ResizeMode { Interactive = 0, Stretch = 1, Fixed = 2, ResizeToContents = 3 };

    explicit CkuvHeaderView(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    ~CkuvHeaderView() override;

    KUV::Orientation orientation() const;
    int offset() const;
    // Clamped to the int range. At the default size of 100, 30,000,000 rows would make
    // 3,000,000,000, past the int limit of 2,147,483,647.
    int length() const;
    int count() const;
    int hiddenSectionCount() const;
    bool sectionsMoved() const;
    bool sectionsHidden() const;
    int stretchSectionCount() const;

    bool isMovable() const;
    void setMovable(bool on);
    bool isClickable() const;
    void setClickable(bool on);
    bool highlightSections() const;
    void setHighlightSections(bool on);
    bool cascadingSectionResizes() const;
    void setCascadingSectionResizes(bool on);
    int defaultSectionSize() const;
    void setDefaultSectionSize(int size);
    int minimumSectionSize() const;
    void setMinimumSectionSize(int size);
    KUV::Alignment defaultAlignment() const;
    // Takes a plain int where the getter returns KUV::Alignment, so a combined value such as 0x84
    // can be passed without a cast.
    void setDefaultAlignment(int alignment);

    // The inverse of logicalIndex(). With three sections shown in the order 1, 2, 0,
    // logicalIndex(0) is 1 and visualIndex(0) is 2.
    int visualIndex(int logical) const;
    int logicalIndex(int visual) const;
    int visualIndexAt(int position) const;
    int logicalIndexAt(int position) const;
    int logicalIndexAt(const CkuvPoint &pos) const;

    int sectionPosition(int logical) const;
    int sectionSize(int logical) const;
    int sectionViewportPosition(int logical) const;
    int sectionSizeHint(int logical) const;
    void setOffset(int offset);
    // Takes a visual index, unlike sectionPosition(), which takes a logical one. With the sections
    // shown as 1, 2, 0, a 0 means section 1 here and section 0 there.
    void setOffsetToSectionPosition(int visualIndex);
    void setOffsetToLastSection();
    void updateSection(int logical);

    bool isSectionHidden(int logical) const;
    void setSectionHidden(int logical, bool hide);
    // Both shorthands go through setSectionHidden(), so the hiding rules have one place.
    void hideSection(int logical) { setSectionHidden(logical, true); }
    void showSection(int logical) { setSectionHidden(logical, false); }
    void resizeSection(int logical, int size);
    void resizeSections();
    void resizeSections(ResizeMode mode);
    void setResizeMode(ResizeMode mode);
    void setResizeMode(int logical, ResizeMode mode);
    ResizeMode resizeMode(int logical) const;
    bool stretchLastSection() const;
    void setStretchLastSection(bool on);
    void moveSection(int from, int to);
    void swapSections(int first, int second);

    void setSortIndicator(int logical, KUV::SortOrder order);
    void setSortIndicatorShown(bool show);
    bool isSortIndicatorShown() const;
    int sortIndicatorSection() const;
    KUV::SortOrder sortIndicatorOrder() const;

    CkuvSize sizeHint() const override;
    void setModel(CkuvAbstractItemModel *model) override;
    CkuvRect visualRect(const CkuvModelIndex &index) const override;
    void scrollTo(const CkuvModelIndex &index, ScrollHint hint = EnsureVisible) override;
    CkuvModelIndex indexAt(const CkuvPoint &point) const override;
    void reset() override;
    void doItemsLayout() override;
    void dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) override;
    void rowsInserted(const CkuvModelIndex &parent, int start, int end) override;
    void currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous) override;
    void updateGeometries() override;
    void headerDataChanged(int orientation, int first, int last);
    // Model slots: sections follow the columns (rows) inserted under the
    // root; nothing is done before a removal.
    void sectionsInserted(const CkuvModelIndex &parent, int first, int last);
    void sectionsAboutToBeRemoved(const CkuvModelIndex &parent, int first, int last);
    void scrollContentsBy(int dx, int dy) override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // This and sectionSizeFromContents() get the logical index, so an override sees the same model
    // column or row wherever the user has moved it.
    virtual void paintSection(CkuvPainter *painter, const CkuvRect &rect, int logicalIndex) const;
    virtual CkuvSize sectionSizeFromContents(int logicalIndex) const;

protected:
    // Lets a derived class pass its own, larger private object in place of the plain one.
    CkuvHeaderView(CkuvHeaderViewPrivate *dd, KUV::Orientation orientation, CkuvWidget *parent);

    // The option every section starts from: the widget's, raised, with the
    // orientation.
    void initStyleOption(CkuvStyleOptionHeader *option) const;

    bool event(CkuvEvent *e) override;
    bool viewportEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    // An invalid index for each action: a header has no current cell for the keys to move.
    CkuvModelIndex moveCursor(CursorAction, CkuvFlags<KUV::KeyboardModifier>) override { return CkuvModelIndex(); }
    int horizontalOffset() const override;
    int verticalOffset() const override;
    // True for each index, since no model item is shown as a cell here.
    bool isIndexHidden(const CkuvModelIndex &) const override { return true; }
    void setSelection(const CkuvRect &, CkuvFlags<CkuvItemSelectionModel::SelectionFlag>) override {}
    CkuvRegion visualRegionForSelection(const CkuvItemSelection &selection) const override;

private:
    void construct(KUV::Orientation orientation);
};

} // namespace Zarvik
