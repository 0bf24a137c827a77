#pragma once
// An invisible touch area: swipe gestures become "swipeChanged(pos, lastPos)"
// and, for a gesture that ends where it began, "maybeClicked()". Press and
// release come from the button base, so the area also serves as a key.

#include "window/widgets/buttons/kuvabstractbutton.h"

namespace Zarvik {

class CkuvSwipeEvent;

class KUV_EXPORT CustomMouseArea : public CkuvAbstractButton {
public:
    explicit CustomMouseArea(CkuvWidget *parent = nullptr);
    ~CustomMouseArea() override;

    // The palette that makes an area (or a window showing only a picture)
    // see-through.
    static CkuvPalette transparentPalette();

protected:
    void swipeEvent(CkuvSwipeEvent *e) override;
    // A key tapped twice in quick succession is pressed twice: the second
    // tap arrives as a double-click.
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

private:
    CkuvPoint m_lastPos;
    CkuvPoint m_pressPos;
};

} // namespace Zarvik
