#pragma once
// A stack of widgets of which only the current one is shown, filling the
// layout's rectangle. Announces "currentChanged(int)" and "widgetRemoved(int)".

#include "window/widgets/layouts/kuvlayout.h"

namespace Zarvik {

class CkuvStackedLayoutPrivate;

class KUV_EXPORT CkuvStackedLayout : public CkuvLayout {
public:
    KUV_DECLARE_PRIVATE(CkuvStackedLayout)

    CkuvStackedLayout();
    explicit CkuvStackedLayout(CkuvWidget *parent);
    explicit CkuvStackedLayout(CkuvLayout *parentLayout);
    ~CkuvStackedLayout() override;

    int addWidget(CkuvWidget *w);
    int insertWidget(int index, CkuvWidget *w);
    void addItem(CkuvLayoutItem *item) override;
    int count() const override;
    CkuvLayoutItem *itemAt(int index) const override;
    CkuvWidget *widget(int index) const;
    using CkuvLayoutItem::widget;
    CkuvLayoutItem *takeAt(int index) override;
    int currentIndex() const;
    CkuvWidget *currentWidget() const;
    void setCurrentIndex(int index);
    void setCurrentWidget(CkuvWidget *w);

    CkuvSize sizeHint() const override;
    CkuvSize minimumSize() const override;
    void setGeometry(const CkuvRect &r) override;
};

} // namespace Zarvik
