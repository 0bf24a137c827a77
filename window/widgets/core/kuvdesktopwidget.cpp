/*
 * Answers questions about screens from fixed defaults, one screen with number 0, and hands out the
 * desktop widget itself as that screen. The geometry is read from the widget's frame on first
 * request and then kept at file scope, so desktop widgets share one answer.
 */
#include "window/widgets/core/kuvdesktopwidget.h"

#include "window/widgets/core/kuvwidget_p.h"

#include <vector>

namespace Zarvik {

class CkuvDesktopWidgetPrivate : public CkuvWidgetPrivate {
public:
    int primaryScreen = 0;
    int numScreens = 1;
    std::vector<CkuvRect> rects{CkuvRect(0, 0, 0, 0)};
};

namespace {
CkuvRect screen_geometry;
bool screen_geometry_taken = false;
} // namespace

CkuvDesktopWidget::CkuvDesktopWidget() : CkuvWidget(new CkuvDesktopWidgetPrivate, nullptr, KUV::Desktop)
{
    m_className = "CkuvDesktopWidget";
    storeherits("CkuvDesktopWidget");
    setName("desktop");
}

CkuvDesktopWidget::~CkuvDesktopWidget() = default;

int CkuvDesktopWidget::primaryScreen() const { return d_func()->primaryScreen; }
int CkuvDesktopWidget::numScreens() const { return d_func()->numScreens; }
CkuvWidget *CkuvDesktopWidget::screen(int) { return this; }

const CkuvRect &CkuvDesktopWidget::screenGeometry(int) const
{
    // A separate flag marks the value as taken, so even an empty first rectangle is kept and not
    // asked for again.
    if (!screen_geometry_taken) {
        screen_geometry = frameGeometry();
        screen_geometry_taken = true;
    }
    return screen_geometry;
}

int CkuvDesktopWidget::screenNumber(const CkuvWidget *) const { return d_func()->primaryScreen; }
int CkuvDesktopWidget::screenNumber(const CkuvPoint &) const { return d_func()->primaryScreen; }

} // namespace Zarvik
