#pragma once
// Cell list and grid of a table. While blockFragmentUpdates is set (an
// operation inserts or removes many markers itself) marker notifications
// only mark the grid dirty.

#include "window/text/kuvtextobject_p.h"
#include "window/text/kuvtexttable.h"

#include <vector>

namespace Zarvik {

class CkuvTextTablePrivate : public CkuvTextFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextTable)
    ~CkuvTextTablePrivate() override;

    static CkuvTextTable *createTable(CkuvTextDocumentPrivate *store, int pos, int rows, int cols,
                                      const CkuvTextTableFormat &tableFormat);
    void fragmentAdded(CkuvChar type, unsigned fragment) override;
    void fragmentRemoved(CkuvChar type, unsigned fragment) override;
    void update() const;
    int findCellIndex(int fragment) const;
    int cellPosition(int fragment) const;

    std::vector<int> cells;
    mutable std::vector<int> cellIndices;
    mutable std::vector<int> grid;
    mutable int nRows = 0;
    mutable int nCols = 0;
    mutable bool dirty = true;
    bool blockFragmentUpdates = false;
};

} // namespace Zarvik
