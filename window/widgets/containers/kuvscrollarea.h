#pragma once
// A scroll area that shows one held widget in its viewport, moved by the
// bars and, when resizable, sized to fill the viewport.

#include "window/widgets/containers/kuvabstractscrollarea.h"

namespace Zarvik {

class CkuvScrollAreaPrivate;

class KUV_EXPORT CkuvScrollArea : public CkuvAbstractScrollArea {
public:
    KUV_DECLARE_PRIVATE(CkuvScrollArea)

    explicit CkuvScrollArea(CkuvWidget *parent = nullptr);
    ~CkuvScrollArea() override;

    CkuvWidget *widget() const;
    void setWidget(CkuvWidget *widget);
    CkuvWidget *takeWidget();
    bool widgetResizable() const;
    void setWidgetResizable(bool on);

    CkuvSize sizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    void scrollContentsBy(int dx, int dy) override;

protected:
    void resizeEvent(CkuvResizeEvent *e) override;
    bool focusNextPrevChild(bool next) override;
};

} // namespace Zarvik
