#pragma once
// A compact button showing an icon, a text, both, or an arrow; flat until
// the pointer is over it when auto-raise is on. Drawn by the style as a
// complex control.

#include "window/styles/kuvstyleoption.h"
#include "window/widgets/buttons/kuvabstractbutton.h"

namespace Zarvik {

class CkuvToolButtonPrivate;
struct CkuvStyleOptionToolButton;

class KUV_EXPORT CkuvToolButton : public CkuvAbstractButton {
public:
    KUV_DECLARE_PRIVATE(CkuvToolButton)

    enum ToolButtonPopupMode { DelayedPopup = 0, MenuButtonPopup = 1, InstantPopup = 2 };

    explicit CkuvToolButton(CkuvWidget *parent = nullptr);
    ~CkuvToolButton() override;

    KUV::ToolButtonStyle toolButtonStyle() const;
    void setToolButtonStyle(KUV::ToolButtonStyle style);
    KUV::ArrowType arrowType() const;
    void setArrowType(KUV::ArrowType type);
    ToolButtonPopupMode popmode() const;
    void setPopupMode(ToolButtonPopupMode mode);
    bool autoRaise() const;
    void setAutoRaise(bool on);

    void initStyleOption(CkuvStyleOptionToolButton *option) const;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;

protected:
    void timerEvent(CkuvTimerEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void nextCheckState() override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void enterEvent(CkuvEvent *e) override;
    void leaveEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    bool hitButton(const CkuvPoint &pos) const override;
};

} // namespace Zarvik
