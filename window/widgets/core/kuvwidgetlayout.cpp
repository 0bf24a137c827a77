// The widget's side of layouts: installing one, the size hints it gives, and
// activating it when the widget shows.

#include "kernel/kuvapplicationplus.h"
#include "window/widgets/layouts/kuvlayout.h"
#include "window/widgets/layouts/kuvlayout_p.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

void CkuvWidget::setLayout(CkuvLayout *l)
{
    KUV_D(CkuvWidget);
    if (!l) {
        kuvDebug("cannot set layout to 0");
        return;
    }
    if (d->layout == l)
        return;
    if (d->layout) {
        kuvDebug("CkuvWidget::setLayout() : already has a layout");
        return;
    }
    // A layout that already belongs elsewhere would be laid out twice.
    if (l->parent() && l->parent()->isWidget() && l->parent() != this) {
        kuvDebug("CkuvWidget::setLayout: layout already has a parent");
        return;
    }
    CkuvLayoutPrivate *ld = l->d_func();
    ld->topLevel = true;
    d->layout = l;
    l->setParent(this);
    ld->reparentChildWidgets(this);
    l->invalidate();
}

CkuvLayout *CkuvWidget::layout() const { return d_func()->layout; }

// Layouts provide the hints; a widget without one has none.
CkuvSize CkuvWidget::sizeHint() const
{
    const CkuvLayout *l = d_func()->layout;
    return l ? l->totalSizeHint() : CkuvSize(-1, -1);
}

CkuvSize CkuvWidget::minimumSizeHint() const
{
    const CkuvLayout *l = d_func()->layout;
    return l ? l->totalMinimumSize() : CkuvSize(-1, -1);
}

int CkuvWidget::heightForWidth(int w) const
{
    const CkuvLayout *l = d_func()->layout;
    return l && l->hasHeightForWidth() ? l->totalHeightForWidth(w) : -1;
}

void CkuvWidgetPrivate::activateLayouts()
{
    KUV_M(CkuvWidget);
    if (!m->isWindow())
        if (CkuvWidget *p = m->parentWidget())
            if (p->layout())
                p->layout()->activate();
    if (layout)
        layout->activate();
}

} // namespace Zarvik
