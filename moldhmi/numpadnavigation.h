#pragma once
// The small number-pad button that stands in for the closed pad: a 64 x 64
// top-level window with the pad's picture; it can be dragged, and a tap
// emits "clicked()".

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {


class Ui_NumPadNavigation;

class KUV_EXPORT NumPadNavigation : public CkuvWidget {
public:
    explicit NumPadNavigation(CkuvWidget *parent = nullptr);
    ~NumPadNavigation() override;

    void customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos);
    void customMouseArea_onMaybeClicked();

    // Keeps the button reachable: it never leaves the screen.
    void moveOnScreen(const CkuvPoint &to);

    Ui_NumPadNavigation *ui() const { return m_ui; }

private:
    void loadConnection();

    Ui_NumPadNavigation *m_ui;
};

} // namespace Zarvik
