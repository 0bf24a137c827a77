#pragma once
// A box with a tick, optionally with a third, partly checked state. The
// style draws it and says where a click counts.

#include "window/widgets/buttons/kuvabstractbutton.h"

namespace KUV {
enum CheckState { Unchecked = 0, PartiallyChecked = 1, Checked = 2 };
} // namespace KUV

namespace Zarvik {

class CkuvCheckBoxPrivate;
struct CkuvStyleOptionButton;

class KUV_EXPORT CkuvCheckBox : public CkuvAbstractButton {
public:
    KUV_DECLARE_PRIVATE(CkuvCheckBox)

    explicit CkuvCheckBox(CkuvWidget *parent = nullptr);
    explicit CkuvCheckBox(const std::string &text, CkuvWidget *parent = nullptr);
    ~CkuvCheckBox() override;

    void setTristate(bool on = true);
    bool isTristate() const;
    KUV::CheckState checkState() const;
    void setCheckState(KUV::CheckState state);

    void initStyleOption(CkuvStyleOptionButton *option) const;
    CkuvSize sizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const CkuvPoint &pos) const override;
};

} // namespace Zarvik
