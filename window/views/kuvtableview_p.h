#pragma once

#include "kernel/kuvbitarray.h"
#include "window/views/kuvabstractitemview_p.h"
#include "window/views/kuvtableview.h"

#include <vector>

namespace Zarvik {

class CkuvHeaderView;

class KUV_EXPORT CkuvTableViewPrivate : public CkuvAbstractItemViewPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTableView)

    // Model rows and columns under the root, all inclusive.
    struct Span {
        int top, left, bottom, right;
        int height() const { return bottom - top + 1; }
        int width() const { return right - left + 1; }
    };

    CkuvTableViewPrivate();
    ~CkuvTableViewPrivate() override;

    void init();
    bool headersShareTheModel() const;

    // A span of `count` visible sections from `start`, hidden ones skipped.
    bool spanContainsSection(const CkuvHeaderView *header, int logical, int start, int count) const;
    int sectionSpanEndLogical(const CkuvHeaderView *header, int logical, int span) const;
    int sectionSpanSize(const CkuvHeaderView *header, int logical, int span) const;
    Span span(int row, int column) const;
    bool spansIntersectRow(int row) const;
    bool spansIntersectColumn(int column) const;
    bool spansIntersectRows(const std::vector<int> &rows) const;
    bool spansIntersectColumns(const std::vector<int> &columns) const;
    CkuvRect visualSpanRect(const Span &span) const;
    bool setSpan(int row, int column, int rowSpan, int columnSpan);

    // Paints each span meeting `area` once and clips it out of the painter;
    // the answer marks every cell that a span covers.
    CkuvBitArray drawAndClipSpans(const CkuvRect &area, CkuvPainter *painter, const CkuvStyleOptionViewItemV4 &option);
    void drawCell(CkuvPainter *painter, const CkuvStyleOptionViewItemV4 &option, const CkuvModelIndex &index);
    // Shrinks the range to its outermost rows and columns that are shown.
    void trimHiddenSelections(CkuvItemSelectionRange *range) const;
    CkuvRegion changedRegion(const CkuvModelIndex &topLeft, const CkuvModelIndex &bottomRight) const override;

    // Whole rows and columns; anchor false extends from where the last
    // anchored selection began.
    void selectRow(int row, bool anchor);
    void selectColumn(int column, bool anchor);
    void selectRow(int row) { selectRow(row, false); }
    void selectColumn(int column) { selectColumn(column, false); }

    bool showGrid = true;
    KUV::PenType gridStyle = KUV::SolidLine;
    int rowSectionAnchor = -1;
    int columnSectionAnchor = -1;
    int columnResizeTimerID = 0;
    int rowResizeTimerID = 0;
    std::vector<int> columnsToUpdate;
    std::vector<int> rowsToUpdate;
    CkuvHeaderView *horizontalHeader = nullptr;
    CkuvHeaderView *verticalHeader = nullptr;
    CkuvWidget *cornerWidget = nullptr;
    bool sortingEnabled = false;
    bool geometryRecursionBlock = false;
    std::vector<Span> spans; // sorted by (top, bottom, left, right); one per top-left cell

private:
    void selectSection(bool rows, int section, bool anchor);
};

} // namespace Zarvik
