#pragma once
#include "kernel/kuvlist.h"
#include "kernel/kuvvector.h"
#include "window/widgets/layouts/kuvlayout.h"

namespace Zarvik {

// A grid of equal-role items (legend entries) with as many columns as fit the width, up to a
// maximum (0: no maximum).
class KUV_EXPORT CkuvPlotDynGridLayout : public CkuvLayout {
public:
    CkuvPlotDynGridLayout(CkuvWidget *parent, int margin = 0, int spacing = -1);
    explicit CkuvPlotDynGridLayout(int spacing = -1);
    ~CkuvPlotDynGridLayout() override;

    void invalidate() override;

    void setMaxColumns(unsigned int maxColumns);
    unsigned int maxColumns() const;
    unsigned int numRows() const;
    unsigned int numColumns() const;

    void addItem(CkuvLayoutItem *item) override;
    CkuvLayoutItem *itemAt(int index) const override;
    CkuvLayoutItem *takeAt(int index) override;
    int count() const override;
    int itemCount() const { return count(); }
    bool isEmpty() const override;

    // Flags of KUV::Orientation.
    void setExpandingDirections(int directions);
    CkuvFlags<KUV::Orientation> expandingDirections() const override;

    virtual int maxItemWidth() const;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    CkuvSize sizeHint() const override;
    virtual unsigned int columnsForWidth(int width) const;

    void setGeometry(const CkuvRect &rect) override;
    // The rectangles of the items laid out in rect with numColumns columns.
    CkuvList<CkuvRect> layoutItems(const CkuvRect &rect, unsigned int numColumns) const;

protected:
    void layoutGrid(unsigned int numColumns, CkuvVector<int> &rowHeight, CkuvVector<int> &colWidth) const;
    void stretchGrid(const CkuvRect &rect, unsigned int numColumns, CkuvVector<int> &rowHeight,
                     CkuvVector<int> &colWidth) const;

private:
    void init();
    void updateLayoutCache() const;
    int maxRowWidth(int numColumns) const;

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
