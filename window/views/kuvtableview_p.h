#pragma once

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

    ~CkuvTableViewPrivate() override;

    void connectHeader(CkuvHeaderView *header);
    bool spanContainsSection(const CkuvHeaderView *header, int logical, int start, int count) const;
    int sectionSpanEndLogical(const CkuvHeaderView *header, int logical, int span) const;
    int sectionSpanSize(const CkuvHeaderView *header, int logical, int span) const;
    Span span(int row, int column) const;
    bool hasSpan(int row, int column) const;
    bool spansIntersectRow(int row) const;
    bool spansIntersectColumn(int column) const;
    CkuvRect visualSpanRect(const Span &span) const;
    bool setSpan(int row, int column, int rowSpan, int columnSpan);
    CkuvRect cellRect(int row, int column) const;
    // Selects a whole row or column; anchor false (a drag entering the
    // section) extends from where the selection began.
    void selectSection(bool rows, int section, int modifiers, bool anchor = true);
    void columnsChanged() override {}

    bool showGrid = true;
    int gridStyle = 1;
    bool sortingEnabled = false;
    bool cornerEnabled = true;
    bool wordWrap = true;
    int rowSectionAnchor = -1;
    int columnSectionAnchor = -1;
    CkuvHeaderView *horizontalHeader = nullptr;
    CkuvHeaderView *verticalHeader = nullptr;
    CkuvWidget *cornerWidget = nullptr;
    std::vector<Span> spans; // sorted by (top, left); one per top-left cell
    bool geometryRecursionBlock = false;
};

} // namespace Zarvik
