#pragma once
// A framed widget that shows one of its pages at a time: the public face of
// a stacked layout, whose two signals it passes on under the same names.

#include "window/widgets/display/kuvframe.h"

namespace Zarvik {

class CkuvStackedWidgetPrivate;

class KUV_EXPORT CkuvStackedWidget : public CkuvFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvStackedWidget)

    explicit CkuvStackedWidget(CkuvWidget *parent = nullptr);
    ~CkuvStackedWidget() override;

    int addWidget(CkuvWidget *widget);
    int insertWidget(int index, CkuvWidget *widget);
    void removeWidget(CkuvWidget *widget);
    int currentIndex() const;
    CkuvWidget *currentWidget() const;
    void setCurrentIndex(int index);
    void setCurrentWidget(CkuvWidget *widget);
    int indexOf(CkuvWidget *widget) const;
    CkuvWidget *widget(int index) const;
    int count() const;
    void transferCurrentChanged(int index);
    void transferWidgetRemove(int index);

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
};

} // namespace Zarvik
