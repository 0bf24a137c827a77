#include "moldhmi/numpadnavigation.h"

#include "moldhmi/custommousearea.h"
#include "moldhmi/hmiform.h"
#include "moldhmi/hmiscreen.h"

namespace Zarvik {

void Ui_NumPadNavigation::setupUi(CkuvWidget *NumPadNavigation)
{
    NumPadNavigation->setName("NumPadNavigation");
    NumPadNavigation->resize(64, 64);
    ckuvLabel = hmiPictureLabel(NumPadNavigation, "ckuvLabel", 0, 0, 64, 64, "./res/numPad.png", false);
    ckuvLabel->setAlignment(132);
    customMouseArea = new CustomMouseArea(NumPadNavigation);
    customMouseArea->setName("customMouseArea");
    customMouseArea->setGeometry(0, 0, 64, 64);
    translateUi(NumPadNavigation);
    loadConnection(NumPadNavigation);
}

void Ui_NumPadNavigation::translateUi(CkuvWidget *NumPadNavigation)
{
    NumPadNavigation->setWindowTitle(tr("Form"));
}

void Ui_NumPadNavigation::loadConnection(CkuvWidget *NumPadNavigation)
{
    Zarvik::NumPadNavigation *w = static_cast<Zarvik::NumPadNavigation *>(NumPadNavigation);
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
    moveOnScreen(this->pos() + (pos - lastPos));
}

void NumPadNavigation::customMouseArea_onMaybeClicked()
{
    transmit<void>("clicked()");
}

} // namespace Zarvik
