#pragma once
// A hierarchical item model shown as a flat list of the visible rows: the
// rows under the root and, below each expanded row, its own visible rows,
// with indentation, branch lines and columns from a horizontal header.

#include "window/views/kuvabstractitemview.h"

namespace Zarvik {

class CkuvHeaderView;
class CkuvPainter;
class CkuvTreeViewPrivate;

class KUV_EXPORT CkuvTreeView : public CkuvAbstractItemView {
public:
    KUV_DECLARE_PRIVATE(CkuvTreeView)

    explicit CkuvTreeView(CkuvWidget *parent = nullptr);
    ~CkuvTreeView() override;

    CkuvHeaderView *header() const;
    void setHeader(CkuvHeaderView *header);
    int indentation() const;
    void setIndentation(int i);
    bool rootIsDecorated() const;
    void setRootIsDecorated(bool show);
    bool uniformRowHeights() const;
    void setUniformRowHeights(bool uniform);
    bool itemsExpandable() const;
    void setItemsExpandable(bool enable);
    bool expandsOnDoubleClick() const;
    void setExpandsOnDoubleClick(bool enable);
    bool isSortingEnabled() const;
    void setSortingEnabled(bool enable);
    bool allColumnsShowFocus() const;
    void setAllColumnsShowFocus(bool enable);
    bool isHeaderHidden() const;
    void setHeaderHidden(bool hide);
    // Expanding and collapsing slide for 250 ms; the signal follows the end.
    bool isAnimated() const;
    void setAnimated(bool enable);
    // Items wrap their text at word breaks; a change lays the rows out again.
    bool wordWrap() const;
    void setWordWrap(bool on);
    // Milliseconds a drag rests over a row before it opens or closes; -1
    // never.
    int autoExpandDelay() const;
    void setAutoExpandDelay(int delay);

    int columnViewportPosition(int column) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The width of the widest item on screen or of the section's title.
    void resizeColumnToContents(int column);
    int columnAt(int x) const;
    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hide);
    void hideColumn(int column);
    void showColumn(int column);
    bool isRowHidden(int row, const CkuvModelIndex &parent) const;
    void setRowHidden(int row, const CkuvModelIndex &parent, bool hide);
    bool isFirstColumnSpanned(int row, const CkuvModelIndex &parent) const;
    void setFirstColumnSpanned(int row, const CkuvModelIndex &parent, bool span);

    bool isExpanded(const CkuvModelIndex &index) const;
    void setExpanded(const CkuvModelIndex &index, bool expand);
    void expand(const CkuvModelIndex &index);
    void collapse(const CkuvModelIndex &index);
    void expandAll();
    void collapseAll();
    void expandToDepth(int depth);
    void sortByColumn(int column, KUV::SortOrder order);
    // Sorts by column in the order the header's indicator shows; -1 sorts
    // nothing.
    void sortByColumn(int column);
    // The height of the index's row; 0 for a row that is not shown.
    int rowHeight(const CkuvModelIndex &index) const;
    // The position of the index's row among the rows shown, -1 when it is
    // not shown.
    int visualIndex(const CkuvModelIndex &index) const;
    CkuvModelIndex indexAbove(const CkuvModelIndex &index) const;
    CkuvModelIndex indexBelow(const CkuvModelIndex &index) const;

    void setModel(CkuvAbstractItemModel *model) override;
    void setSelectionModel(CkuvItemSelectionModel *selectionModel) override;
    void setRootIndex(const CkuvModelIndex &index) override;
    CkuvRect visualRect(const CkuvModelIndex &index) const override;
    void scrollTo(const CkuvModelIndex &index, ScrollHint hint = EnsureVisible) override;
    CkuvModelIndex indexAt(const CkuvPoint &point) const override;
    int sizeHintForColumn(int column) const override;
    // The height the index's row needs: the tallest cell of its shown
    // columns; -1 when none is shown, 0 for an index of another model.
    int indexRowSizeHint(const CkuvModelIndex &index) const;
    void reset() override;
    void doItemsLayout() override;
    void selectAll() override;
    CkuvModelIndex moveCursor(CursorAction cursorAction, CkuvFlags<KUV::KeyboardModifier> modifiers) override;
    void setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command) override;
    CkuvRegion visualRegionForSelection(const CkuvItemSelection &selection) const override;
    CkuvModelIndexList selectedIndexes() const override;
    void dataChanged(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) override;
    void rowsInserted(const CkuvModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const CkuvModelIndex &parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void horizontalScrollbarAction(int action) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // Slots of the header's signals: a resize repaints the columns from
    // their start edge once the event loop comes round, however many
    // resizes come meanwhile.
    void columnResized(int column, int oldSize, int newSize);
    void columnMoved();
    void columnCountChanged(int oldCount, int newCount);
    // Slot of the model's signal: renumbers the siblings after the rows
    // that went.
    void rowsRemoved(const CkuvModelIndex &parent, int first, int last);

    virtual void drawRow(CkuvPainter *painter, const CkuvStyleOptionViewItem &option,
                         const CkuvModelIndex &index) const;
    virtual void drawBranches(CkuvPainter *painter, const CkuvRect &rect, const CkuvModelIndex &index) const;

protected:
    CkuvTreeView(CkuvTreeViewPrivate *dd, CkuvWidget *parent);

    // The rows that meet the region, each through drawRow.
    void drawTree(CkuvPainter *painter, const CkuvRegion &region) const;

    void paintEvent(CkuvPaintEvent *e) override;
    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const CkuvModelIndex &index) const override;

private:
    void initialize();
};

} // namespace Zarvik
