// The stacked widget: every page operation goes to its stacked layout.

#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/containers/kuvstackedwidget_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvintproperty_p.h"
#include "window/widgets/layouts/kuvstackedlayout.h"

#include <string>

namespace Zarvik {

CkuvStackedWidgetPrivate::~CkuvStackedWidgetPrivate() {}

CkuvStackedWidget::CkuvStackedWidget(CkuvWidget *parent) : CkuvFrame(new CkuvStackedWidgetPrivate, parent, 0)
{
    KUV_D(CkuvStackedWidget);
    m_className = "CkuvStackedWidget";
    storeherits("CkuvStackedWidget");
    // Has to exist before a page operation is called, because the forwarding methods use
    // stackLayout without a null check.
    d->stackLayout = new CkuvStackedLayout(this);
    // The layout's signal runs the lambda, which calls the transfer method, which sends the signal
    // again from this widget. Naming this widget as the receiver ties both connections to it, so
    // the destructor can drop them with one call.
    CkuvConnection::connection(d->stackLayout, "currentChanged(int)", this, [this](int i) { transferCurrentChanged(i); });
    CkuvConnection::connection(d->stackLayout, "widgetRemoved(int)", this, [this](int i) { transferWidgetRemove(i); });
}

CkuvStackedWidget::~CkuvStackedWidget()
{
    // The pages die after this part of the object: their removal is not
    // passed on any more.
    CkuvConnection::disconnection(this);
}

// The layout's results come back unchanged, so the treatment of bad indexes and unknown widgets is
// the layout's own.
int CkuvStackedWidget::addWidget(CkuvWidget *w) { return d_func()->stackLayout->addWidget(w); }
int CkuvStackedWidget::insertWidget(int index, CkuvWidget *w) { return d_func()->stackLayout->insertWidget(index, w); }
void CkuvStackedWidget::removeWidget(CkuvWidget *w) { d_func()->stackLayout->removeWidget(w); }
int CkuvStackedWidget::currentIndex() const { return d_func()->stackLayout->currentIndex(); }
CkuvWidget *CkuvStackedWidget::currentWidget() const { return d_func()->stackLayout->currentWidget(); }
void CkuvStackedWidget::setCurrentIndex(int index) { d_func()->stackLayout->setCurrentIndex(index); }
void CkuvStackedWidget::setCurrentWidget(CkuvWidget *w) { d_func()->stackLayout->setCurrentWidget(w); }
int CkuvStackedWidget::indexOf(CkuvWidget *w) const { return d_func()->stackLayout->indexOf(w); }
CkuvWidget *CkuvStackedWidget::widget(int index) const { return d_func()->stackLayout->widget(index); }
int CkuvStackedWidget::count() const { return d_func()->stackLayout->count(); }
void CkuvStackedWidget::transferCurrentChanged(int index) { transmit<void, int>(index, "currentChanged(int)"); }
void CkuvStackedWidget::transferWidgetRemove(int index) { transmit<void, int>(index, "widgetRemoved(int)"); }

// Answers currentIndex and count by name and leaves other names to the frame. count gets a null
// setter, as it follows from the pages and has no setter here.
bool CkuvStackedWidget::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // A std::string must not be built from a null pointer, so name is tested first.
    if (name && argv) {
        const std::string n = name;
        if (n == "currentIndex")
            return kuvIntProperty(call, argv, currentIndex(), [this](int v) { setCurrentIndex(v); });
        if (n == "count")
            return kuvIntProperty(call, argv, count(), nullptr);
    }
    return CkuvFrame::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
