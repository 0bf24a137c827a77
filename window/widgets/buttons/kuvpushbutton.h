#pragma once
// The command button: bevelled, with a text and an optional icon, drawn by
// the style. Return and Enter click a default or auto-default button.

#include "window/widgets/buttons/kuvabstractbutton.h"

namespace Zarvik {

class CkuvPushButtonPrivate;
struct CkuvStyleOptionButton;

class KUV_EXPORT CkuvPushButton : public CkuvAbstractButton {
public:
    KUV_DECLARE_PRIVATE(CkuvPushButton)

    explicit CkuvPushButton(CkuvWidget *parent = nullptr);
    explicit CkuvPushButton(const std::string &text, CkuvWidget *parent = nullptr);
    CkuvPushButton(const CkuvIcon &icon, const std::string &text, CkuvWidget *parent = nullptr);
    ~CkuvPushButton() override;

    bool autoDefault() const;
    void setAutoDefault(bool on);
    bool isDefault() const;
    void setDefault(bool on);
    bool isFlat() const;
    void setFlat(bool on);

    void initStyleOption(CkuvStyleOptionButton *option) const;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;

protected:
    CkuvPushButton(CkuvPushButtonPrivate *dd, CkuvWidget *parent);
    void keyPressEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
