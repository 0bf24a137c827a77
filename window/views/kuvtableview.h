/*
 * Presents a grid whose state sits behind a private object: the public calls name rows and
 * columns, while the private class keeps the two headers, the sorted list of spans and the lists
 * of sections waiting for an update. The overrides hook the grid into the abstract item view's
 * work of painting, scrolling, cursor moves and selection. The protected section slots carry
 * changes in the headers back to the view. Spans are set as a start cell plus counts but are kept
 * as inclusive edges.
 */
#pragma once
// The children of one parent index as a grid of rows and columns. Row and
// column geometry lives in a vertical and a horizontal header; spans join
// blocks of cells into one; a corner button selects everything.

#include "kernel/tools/kuvpen.h"
#include "window/views/kuvabstractitemview.h"

namespace Zarvik {

// The class below only uses pointers to these two, so forward declarations are enough.
class CkuvHeaderView;
class CkuvTableViewPrivate;

class KUV_EXPORT CkuvTableView : public CkuvAbstractItemView {
public:
    KUV_DECLARE_PRIVATE(CkuvTableView)

    explicit CkuvTableView(CkuvWidget *parent = nullptr);
    ~CkuvTableView() override;

    CkuvHeaderView *horizontalHeader() const;
    CkuvHeaderView *verticalHeader() const;
    void setHorizontalHeader(CkuvHeaderView *header);
    void setVerticalHeader(CkuvHeaderView *header);

    int rowViewportPosition(int row) const;
    int rowAt(int y) const;
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    int columnViewportPosition(int column) const;
    int columnAt(int x) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The width of the widest item on screen or of the section's title.
    void resizeColumnToContents(int column);
    void resizeRowToContents(int row);
    void resizeRowsToContents();
    void resizeColumnsToContents();
    bool isRowHidden(int row) const;
    void setRowHidden(int row, bool hide);
    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hide);
    void hideRow(int row);
    void showRow(int row);
    void hideColumn(int column);
    void showColumn(int column);
    bool showGrid() const;
    void setShowGrid(bool show);
    CkuvPen::PenType gridStyle() const;
    void setGridStyle(CkuvPen::PenType style);
    bool isSortingEnabled() const;
    void setSortingEnabled(bool enable);
    bool isCornerButtonEnabled() const;
    void setCornerButtonEnabled(bool enable);
    bool wordWrap() const;
    void setWordWrap(bool on);

    // A span that starts at row 2 and covers 3 rows is kept with top 2 and bottom 4, and its
    // height() gives 4 - 2 + 1 = 3 again; a lone cell has equal edges and counts of 1. Code that
    // compares a position with a span must treat bottom and right as part of it.
    void setSpan(int row, int column, int rowSpan, int columnSpan);
    int rowSpan(int row, int column) const;
    int columnSpan(int row, int column) const;
    void clearSpans();

    void selectRow(int row);
    void selectColumn(int column);
    void sortByColumn(int column, KUV::SortOrder order);
    // Sorts by column in the order the column header's indicator shows;
    // -1 sorts nothing.
    void sortByColumn(int column);
    // The index's position in the layout: its row.
    int visualIndex(const CkuvModelIndex &index) const;

    void setModel(CkuvAbstractItemModel *model) override;
    void setSelectionModel(CkuvItemSelectionModel *selectionModel) override;
    void setRootIndex(const CkuvModelIndex &index) override;
    CkuvRect visualRect(const CkuvModelIndex &index) const override;
    void scrollTo(const CkuvModelIndex &index, ScrollHint hint = EnsureVisible) override;
    CkuvModelIndex indexAt(const CkuvPoint &point) const override;
    int sizeHintForRow(int row) const override;
    int sizeHintForColumn(int column) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const CkuvItemSelection &selected, const CkuvItemSelection &deselected) override;
    void currentChanged(const CkuvModelIndex &current, const CkuvModelIndex &previous) override;
    void verticalScrollbarAction(int action) override;
    void horizontalScrollbarAction(int action) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    // For subclasses that bring a private object of their own: dd has to be derived from
    // CkuvTableViewPrivate, because the methods of this class reach their state through that type.
    CkuvTableView(CkuvTableViewPrivate *dd, CkuvWidget *parent);

    void timerEvent(CkuvTimerEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    CkuvModelIndex moveCursor(CursorAction cursorAction, CkuvFlags<KUV::KeyboardModifier> modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const CkuvModelIndex &index) const override;
    void setSelection(const CkuvRect &rect, CkuvFlags<CkuvItemSelectionModel::SelectionFlag> command) override;
    CkuvRegion visualRegionForSelection(const CkuvItemSelection &selection) const override;
    CkuvModelIndexList selectedIndexes() const override;
    CkuvStyleOptionViewItemV4 viewOptions() const override;

    // Header section signals: resizes repaint once per event-loop pass.
    void rowMoved(int row, int oldIndex, int newIndex);
    void columnMoved(int column, int oldIndex, int newIndex);
    // The private class has a timer id and a list of sections for each direction, which is what
    // lets several resizes in one pass share a repaint.
    void rowResized(int row, int oldHeight, int newHeight);
    void columnResized(int column, int oldWidth, int newWidth);
    void rowCountChanged(int oldCount, int newCount);
    void columnCountChanged(int oldCount, int newCount);

private:
    void construct();
};

} // namespace Zarvik
