#pragma once
// A round button of which one in a set is chosen: checkable and
// auto-exclusive from the start, drawn by the style.

#include "window/widgets/buttons/kuvabstractbutton.h"

namespace Zarvik {

struct CkuvStyleOptionButton;

class KUV_EXPORT CkuvRadioButton : public CkuvAbstractButton {
public:
    explicit CkuvRadioButton(CkuvWidget *parent = nullptr);
    explicit CkuvRadioButton(const std::string &text, CkuvWidget *parent = nullptr);
    ~CkuvRadioButton() override;

    void initStyleOption(CkuvStyleOptionButton *option) const;
    CkuvSize sizeHint() const override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    bool hitButton(const CkuvPoint &pos) const override;
};

} // namespace Zarvik
