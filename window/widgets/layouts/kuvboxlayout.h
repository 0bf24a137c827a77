/*
 * Declares a layout that keeps its items in a list and places them along a row or a column; the
 * horizontal and vertical classes differ from it in starting direction and class name. Items enter
 * through the add and insert methods, and setGeometry() hands each one its share of the space.
 * Size queries are const but work from cached values, so a change in an item's size shows only
 * after invalidate().
 */
#pragma once
// Lines up items in one direction, with the layout's spacing between them.

#include "window/widgets/layouts/kuvlayout.h"

namespace Zarvik {

class CkuvBoxLayoutPrivate;

class KUV_EXPORT CkuvBoxLayout : public CkuvLayout {
public:
    KUV_DECLARE_PRIVATE(CkuvBoxLayout)

    enum Direction { LeftToRight = 0, RightToLeft = 1, TopToBottom = 2, BottomToTop = 3 };

    explicit CkuvBoxLayout(Direction direction, CkuvWidget *parent = nullptr);
    ~CkuvBoxLayout() override;

    void addItem(CkuvLayoutItem *item) override;
    // An index below 0 or past the end appends; this holds for all the insert methods.
    void insertItem(int index, CkuvLayoutItem *item);
    using CkuvLayout::addWidget;
    void addWidget(CkuvWidget *w, int stretch, int alignment = 0);
    void insertWidget(int index, CkuvWidget *w, int stretch = 0, int alignment = 0);
    void addLayout(CkuvLayout *l, int stretch = 0);
    void insertLayout(int index, CkuvLayout *l, int stretch = 0);
    void addSpacing(int size);
    void insertSpacing(int index, int size);
    void addStretch(int stretch = 0);
    void insertStretch(int index, int stretch = 0);
    // Asks for a thickness across the line, not for a length along it.
    void addStrut(int size);
    // Returns false when w is null or not held directly by this layout.
    bool setStretchFactor(CkuvWidget *w, int stretch);
    bool setStretchFactor(CkuvLayout *l, int stretch);
    void setStretch(int index, int stretch);
    int stretch(int index) const;
    void setDirection(Direction direction);
    Direction direction() const;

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

protected:
    CkuvBoxLayout(CkuvBoxLayoutPrivate *dd, Direction direction, CkuvWidget *parent);
};

class KUV_EXPORT CkuvHBoxLayout : public CkuvBoxLayout {
public:
    explicit CkuvHBoxLayout(CkuvWidget *parent = nullptr);
    ~CkuvHBoxLayout() override;
};

class KUV_EXPORT CkuvVBoxLayout : public CkuvBoxLayout {
public:
    explicit CkuvVBoxLayout(CkuvWidget *parent = nullptr);
    ~CkuvVBoxLayout() override;
};

} // namespace Zarvik
