/*
 * Turns touches on the button's mouse area into window movement or a tap. The constructor builds
 * the form, then connects the area's two signals to the handlers here. A swipe goes through
 * moveOnScreen, which limits the target position before moving, and a tap is sent on as
 * "clicked()" for whoever listens.
 */
#include "moldhmi/numpadnavigation.h"

#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"
#include "window/widgets/layouts/kuvlayoutitem.h" // the alignment flags the forms use
#include "ui_numpadnavigation.h"

namespace Zarvik {

// The form's connections carry arguments, which the form compiler does not
// write: they are made here.
void NumPadNavigation::loadConnection()
{
    NumPadNavigation *w = this;
    CustomMouseArea *customMouseArea = m_ui->customMouseArea;
    CkuvConnection::connection(
        customMouseArea, "swipeChanged(const CkuvPoint & , const CkuvPoint & )", w,
        std::function<void(const CkuvPoint &, const CkuvPoint &)>(
            [w](const CkuvPoint &pos, const CkuvPoint &lastPos) { w->customMouseArea_onSwipeChanged(pos, lastPos); }),
        kuvConnectionId(w, "NumPadNavigation::customMouseArea_onSwipeChanged(const CkuvPoint & pos, const CkuvPoint & lastPos)"));
    CkuvConnection::connection(customMouseArea, "maybeClicked()", w,
                               std::function<void()>([w] { w->customMouseArea_onMaybeClicked(); }),
                               kuvConnectionId(w, "NumPadNavigation::customMouseArea_onMaybeClicked()"));
}

NumPadNavigation::NumPadNavigation(CkuvWidget *parent) : CkuvWidget(parent), m_ui(new Ui_NumPadNavigation)
{
    storeherits("NumPadNavigation");
    m_ui->setupUi(this);
    // Must follow setupUi, since it reads the form's customMouseArea pointer to connect it.
    loadConnection();
    setFocusPolicy(0);
    setPalette(CustomMouseArea::transparentPalette());
}

NumPadNavigation::~NumPadNavigation()
{
    delete m_ui;
}

void NumPadNavigation::moveOnScreen(const CkuvPoint &to)
{
    move(hmiKeepOnScreen(to, size()));
}

void NumPadNavigation::customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos)
{
    // Adds the finger's travel to the window's position: at (100, 200), a swipe from (25, 10) to
    // (30, 12) asks for (105, 202). The parameter hides the pos() method, hence this->.
    moveOnScreen(this->pos() + (pos - lastPos));
}

void NumPadNavigation::customMouseArea_onMaybeClicked()
{
    transmit<void>("clicked()");
}

} // namespace Zarvik
