#pragma once
// Places items in the cells of a grid of rows and columns; items may span
// several of each. The grid grows as items arrive and never shrinks.

#include "window/widgets/layouts/kuvlayout.h"

namespace Zarvik {

class CkuvGridLayoutPrivate;

class KUV_EXPORT CkuvGridLayout : public CkuvLayout {
public:
    KUV_DECLARE_PRIVATE(CkuvGridLayout)

    explicit CkuvGridLayout(CkuvWidget *parent);
    CkuvGridLayout();
    ~CkuvGridLayout() override;

    using CkuvLayout::addWidget;
    void addWidget(CkuvWidget *w, int row, int column, int alignment = 0);
    // A negative span reaches to the last row or column.
    void addWidget(CkuvWidget *w, int row, int column, int rowSpan, int columnSpan, int alignment = 0);
    void addItem(CkuvLayoutItem *item, int row, int column, int rowSpan = 1, int columnSpan = 1, int alignment = 0);
    // Into the next free cell.
    void addItem(CkuvLayoutItem *item) override;
    void addLayout(CkuvLayout *l, int row, int column, int alignment = 0);
    void addLayout(CkuvLayout *l, int row, int column, int rowSpan, int columnSpan, int alignment = 0);
    // Generated form code adds every kind of item through addElement, in a
    // grid with its cell and spans.
    using CkuvLayout::addElement;
    void addElement(CkuvWidget *w, int row, int column, int rowSpan, int columnSpan);
    void addElement(CkuvLayout *l, int row, int column, int rowSpan, int columnSpan);
    void addElement(CkuvLayoutItem *item, int row, int column, int rowSpan, int columnSpan);

    void setRowStretch(int row, int stretch);
    void setColumnStretch(int column, int stretch);
    void setRowMinimumHeight(int row, int size);
    void setColumnMinimumWidth(int column, int size);
    int rowStretch(int row) const;
    int columnStretch(int column) const;
    int rowMinimumHeight(int row) const;
    int columnMinimumWidth(int column) const;
    void setOriginCorner(KUV::Corner corner);
    KUV::Corner originCorner() const;
    // Items without a position fill rows of n columns (horizontal) or
    // columns of n rows (vertical).
    void setDefaultPositioning(int n, KUV::Orientation orientation);
    int rowCount() const;
    int columnCount() const;
    CkuvRect cellRect(int row, int column) const;
    void getItemPosition(int index, int *row, int *column, int *rowSpan, int *columnSpan) const;

    int count() const override;
    CkuvLayoutItem *itemAt(int index) const override;
    CkuvLayoutItem *takeAt(int index) override;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSize() const override;
    CkuvSize maximumSize() const override;
    CkuvFlags<KUV::Orientation> expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    int minimumHeightForWidth(int w) const override;
    void invalidate() override;
    void setGeometry(const CkuvRect &r) override;
};

} // namespace Zarvik
