#include "plot/widgets/kuvplotlegend.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotpainter.h"
#include "plot/widgets/kuvplotdyngridlayout.h"
#include "plot/widgets/kuvplotlegendlabel.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/layouts/kuvboxlayout.h"

#include <algorithm>
#include <cmath>

namespace Zarvik {

namespace {

bool isA(const CkuvObject *o, const char *name) { return o && (o->className() == name || o->inherits(name)); }

CkuvPlotDynGridLayout *gridOf(const CkuvWidget *w)
{
    CkuvLayout *l = w ? w->layout() : nullptr;
    return isA(l, "CkuvPlotDynGridLayout") ? static_cast<CkuvPlotDynGridLayout *>(l) : nullptr;
}

// The widgets shown for each item, in insertion order.
class LegendMap {
public:
    void insert(const CkuvVariant &info, const CkuvList<CkuvWidget *> &widgets)
    {
        for (Entry &e : m_entries)
            if (e.info == info) {
                e.widgets = widgets;
                return;
            }
        m_entries.push_back(Entry{info, widgets});
    }
    void remove(const CkuvVariant &info)
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].info == info) {
                m_entries.erase(m_entries.begin() + long(i));
                return;
            }
    }
    // By identity only: the child may be half destroyed already.
    void removeWidget(const CkuvObject *child)
    {
        for (Entry &e : m_entries)
            for (int i = e.widgets.size() - 1; i >= 0; --i)
                if (static_cast<const CkuvObject *>(e.widgets[i]) == child)
                    e.widgets.removeAt(i);
    }
    CkuvVariant itemInfo(const CkuvWidget *widget) const
    {
        if (widget)
            for (const Entry &e : m_entries)
                if (e.widgets.contains(const_cast<CkuvWidget *>(widget)))
                    return e.info;
        return CkuvVariant();
    }
    CkuvList<CkuvWidget *> legendWidgets(const CkuvVariant &info) const
    {
        if (info.isValid())
            for (const Entry &e : m_entries)
                if (e.info == info)
                    return e.widgets;
        return CkuvList<CkuvWidget *>();
    }
    bool isEmpty() const { return m_entries.empty(); }

private:
    struct Entry {
        CkuvVariant info;
        CkuvList<CkuvWidget *> widgets;
    };
    std::vector<Entry> m_entries;
};

} // namespace

class CkuvPlotLegend::LegendView : public CkuvScrollArea {
public:
    explicit LegendView(CkuvWidget *parent) : CkuvScrollArea(parent)
    {
        contentsWidget = new CkuvWidget(this);
        contentsWidget->setName("CkuvPlotLegendViewContents");
        setWidget(contentsWidget);
        setWidgetResizable(false);
        viewport()->setName("CkuvPlotLegendViewport");
        setName("CkuvPlotLegendView");
        setFrameStyle(0);
        // The widget base sends its polish request while it is being made, before this
        // class's handler exists: what that request does is done here too.
        setFocusPolicy(0);
    }

    bool event(CkuvEvent *e) override
    {
        if (e->type() == CkuvEvent::PolishRequest)
            setFocusPolicy(0);
        if (e->type() == CkuvEvent::Resize) {
            // Fit the contents to the width before the scroll area places its bars.
            const CkuvRect cr = contentsRect();
            int w = cr.width();
            int h = contentsWidget->heightForWidth(w);
            if (h > w) {
                w -= verticalScrollBar()->sizeHint().width();
                h = contentsWidget->heightForWidth(w);
            }
            contentsWidget->resize(w, h);
        }
        return CkuvScrollArea::event(e);
    }

    bool viewportEvent(CkuvEvent *e) override
    {
        const bool ok = CkuvScrollArea::viewportEvent(e);
        if (e->type() == CkuvEvent::Resize)
            layoutContents();
        return ok;
    }

    void layoutContents()
    {
        const CkuvPlotDynGridLayout *tl = gridOf(contentsWidget);
        if (!tl)
            return;
        const CkuvSize visible = viewport()->contentsRect().size();
        const int minW = int(tl->maxItemWidth()) + 2 * tl->margin();
        int w = std::max(visible.width(), minW);
        int h = std::max(tl->heightForWidth(w), visible.height());
        const CkuvRect cr = contentsRect();
        int width = cr.width(), height = cr.height();
        if (w > width) {
            height -= horizontalScrollBar()->sizeHint().height();
            if (h > height)
                width -= verticalScrollBar()->sizeHint().width();
        }
        if (w > width) {
            w = std::max(width, minW);
            h = std::max(tl->heightForWidth(w), visible.height());
        }
        contentsWidget->resize(w, h);
    }

    CkuvWidget *contentsWidget;
};

struct CkuvPlotLegend::PrivateData {
    int itemMode = CkuvPlotLegendData::ReadOnly;
    LegendMap itemMap;
    LegendView *view = nullptr;
};

CkuvPlotLegend::CkuvPlotLegend(CkuvWidget *parent) : CkuvPlotAbstractLegend(parent)
{
    storeherits("CkuvPlotLegend");
    setFrameStyle(0);
    d_data = new PrivateData;
    d_data->view = new LegendView(this);
    CkuvPlotDynGridLayout *grid = new CkuvPlotDynGridLayout(d_data->view->contentsWidget, 0, -1);
    grid->setAlignment(0x24);
    d_data->view->contentsWidget->installEventFilter(this);
    CkuvVBoxLayout *layout = new CkuvVBoxLayout(this);
    layout->setMargin(0);
    layout->addWidget(d_data->view);
}

CkuvPlotLegend::~CkuvPlotLegend() { delete d_data; }

void CkuvPlotLegend::setMaxColumns(unsigned int columns)
{
    if (CkuvPlotDynGridLayout *tl = gridOf(d_data->view->contentsWidget))
        tl->setMaxColumns(columns);
}

unsigned int CkuvPlotLegend::maxColumns() const
{
    const CkuvPlotDynGridLayout *tl = gridOf(d_data->view->contentsWidget);
    return tl ? tl->maxColumns() : 0;
}

void CkuvPlotLegend::setDefaultItemMode(int mode) { d_data->itemMode = mode; }
int CkuvPlotLegend::defaultItemMode() const { return d_data->itemMode; }
CkuvWidget *CkuvPlotLegend::contentsWidget() { return d_data->view->contentsWidget; }
const CkuvWidget *CkuvPlotLegend::contentsWidget() const { return d_data->view->contentsWidget; }
CkuvScrollBar *CkuvPlotLegend::horizontalScrollBar() const { return d_data->view->horizontalScrollBar(); }
CkuvScrollBar *CkuvPlotLegend::verticalScrollBar() const { return d_data->view->verticalScrollBar(); }

CkuvWidget *CkuvPlotLegend::legendWidget(const CkuvVariant &itemInfo) const
{
    const CkuvList<CkuvWidget *> list = d_data->itemMap.legendWidgets(itemInfo);
    return list.isEmpty() ? nullptr : list.first();
}

CkuvList<CkuvWidget *> CkuvPlotLegend::legendWidgets(const CkuvVariant &itemInfo) const
{
    return d_data->itemMap.legendWidgets(itemInfo);
}

CkuvVariant CkuvPlotLegend::itemInfo(const CkuvWidget *widget) const { return d_data->itemMap.itemInfo(widget); }
bool CkuvPlotLegend::isEmpty() const { return d_data->itemMap.isEmpty(); }

int CkuvPlotLegend::scrollExtent(KUV::Orientation orientation) const
{
    if (orientation == 1)
        return verticalScrollBar()->sizeHint().width();
    return horizontalScrollBar()->sizeHint().height();
}

int CkuvPlotLegend::heightForWidth(int width) const
{
    const int fw = frameWidth();
    const int h = contentsWidget()->heightForWidth(width - 2 * fw);
    return h >= 0 ? h + 2 * fw : h;
}

CkuvSize CkuvPlotLegend::sizeHint() const
{
    const CkuvSize hint = contentsWidget()->sizeHint();
    const int fw = frameWidth();
    return CkuvSize(hint.width() + 2 * fw, hint.height() + 2 * fw);
}

void CkuvPlotLegend::updateLegend(const CkuvVariant &itemInfo, const CkuvList<CkuvPlotLegendData> &data)
{
    CkuvList<CkuvWidget *> widgets = legendWidgets(itemInfo);
    if (widgets.size() != data.size()) {
        CkuvLayout *contentsLayout = contentsWidget()->layout();
        while (widgets.size() > data.size()) {
            // Deleted later: this update may run inside a signal of that very widget.
            CkuvWidget *w = widgets.takeLast();
            if (contentsLayout)
                contentsLayout->removeWidget(w);
            w->hide();
            w->deleteLater();
        }
        for (int i = widgets.size(); i < data.size(); ++i) {
            CkuvWidget *w = createWidget(data[i]);
            if (contentsLayout)
                contentsLayout->addWidget(w);
            if (isVisible())
                w->setVisible(true);
            widgets.append(w);
        }
        if (widgets.isEmpty())
            d_data->itemMap.remove(itemInfo);
        else
            d_data->itemMap.insert(itemInfo, widgets);
        updateTabOrder();
    }
    for (int i = 0; i < data.size(); ++i)
        updateWidget(widgets[i], data[i]);
}

CkuvWidget *CkuvPlotLegend::createWidget(const CkuvPlotLegendData &) const
{
    CkuvPlotLegendLabel *label = new CkuvPlotLegendLabel;
    label->setItemMode(defaultItemMode());
    CkuvPlotLegend *self = const_cast<CkuvPlotLegend *>(this);
    CkuvConnection::connection(label, "clicked()", self, std::function<void()>([self] { self->itemClicked(); }),
                               IID_GEN(self, "CkuvPlotLegend::itemClicked()"));
    CkuvConnection::connection(label, "checked(bool)", self,
                               std::function<void(bool)>([self](bool on) { self->itemChecked(on); }),
                               IID_GEN(self, "CkuvPlotLegend::itemChecked(bool)"));
    return label;
}

void CkuvPlotLegend::updateWidget(CkuvWidget *widget, const CkuvPlotLegendData &data)
{
    if (!isA(widget, "CkuvPlotLegendLabel"))
        return;
    CkuvPlotLegendLabel *label = static_cast<CkuvPlotLegendLabel *>(widget);
    label->setData(data);
    if (!data.value(CkuvPlotLegendData::ModeRole).isValid())
        label->setItemMode(defaultItemMode());
}

void CkuvPlotLegend::updateTabOrder()
{
    CkuvLayout *contentsLayout = contentsWidget()->layout();
    if (!contentsLayout)
        return;
    CkuvWidget *previous = nullptr;
    for (int i = 0; i < contentsLayout->count(); ++i) {
        CkuvLayoutItem *item = contentsLayout->itemAt(i);
        CkuvWidget *w = item ? item->widget() : nullptr;
        if (!w)
            continue;
        if (previous)
            CkuvWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool CkuvPlotLegend::senderEntry(CkuvVariant &info, int &index) const
{
    CkuvObject *s = sender();
    if (!isA(s, "CkuvWidget"))
        return false;
    CkuvWidget *w = static_cast<CkuvWidget *>(s);
    info = itemInfo(w);
    if (!info.isValid())
        return false;
    index = legendWidgets(info).indexOf(w);
    return index >= 0;
}

void CkuvPlotLegend::itemClicked()
{
    CkuvVariant info;
    int index = -1;
    if (senderEntry(info, index))
        transmit<void, const CkuvVariant &, int>(info, index, "clicked(const CkuvVariant&, int)");
}

void CkuvPlotLegend::itemChecked(bool on)
{
    CkuvVariant info;
    int index = -1;
    if (senderEntry(info, index))
        transmit<void, const CkuvVariant &, bool, int>(info, on, index, "checked(const CkuvVariant&, bool, int)");
}

bool CkuvPlotLegend::eventFilter(CkuvObject *object, CkuvEvent *event)
{
    if (object == d_data->view->contentsWidget) {
        if (event->type() == CkuvEvent::LayoutRequest) {
            d_data->view->layoutContents();
            CkuvWidget *p = parentWidget();
            if (p && !p->layout())
                CkuvApplicationPlus::postEvent(p, new CkuvEvent(CkuvEvent::LayoutRequest));
        } else if (event->type() == CkuvEvent::ChildRemoved) {
            CkuvObject *child = static_cast<CkuvChildEvent *>(event)->child();
            if (child && child->isWidget())
                d_data->itemMap.removeWidget(child);
        }
    }
    return CkuvPlotAbstractLegend::eventFilter(object, event);
}

void CkuvPlotLegend::renderLegend(CkuvPainter *painter, const CkuvRectF &rect, bool fillBackground) const
{
    if (d_data->itemMap.isEmpty())
        return;
    if (fillBackground)
        CkuvPlotPainter::drawBackgound(painter, rect, this);
    const CkuvPlotDynGridLayout *tl = gridOf(contentsWidget());
    if (!tl)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const int x1 = int(std::ceil(rect.left())) + left, y1 = int(std::ceil(rect.top())) + top;
    const int x2 = int(std::floor(rect.left() + rect.width())) - right;
    const int y2 = int(std::floor(rect.top() + rect.height())) - bottom;
    const CkuvRect layoutRect(CkuvPoint(x1, y1), CkuvPoint(x2, y2));
    const unsigned int columns = tl->columnsForWidth(layoutRect.width());
    const CkuvList<CkuvRect> itemRects = tl->layoutItems(layoutRect, columns);
    int index = 0;
    for (int i = 0; i < tl->count() && index < itemRects.size(); ++i) {
        CkuvLayoutItem *item = tl->itemAt(i);
        const CkuvWidget *w = item ? item->widget() : nullptr;
        if (!w)
            continue;
        painter->save();
        painter->setClipRect(itemRects[index], KUV::IntersectClip);
        renderItem(painter, w, CkuvRectF(itemRects[index]), fillBackground);
        ++index;
        painter->restore();
    }
}

void CkuvPlotLegend::renderItem(CkuvPainter *painter, const CkuvWidget *widget, const CkuvRectF &rect,
                                bool fillBackground) const
{
    if (fillBackground)
        CkuvPlotPainter::drawBackgound(painter, rect, widget);
    if (!isA(widget, "CkuvPlotLegendLabel"))
        return;
    const CkuvPlotLegendLabel *label = static_cast<const CkuvPlotLegendLabel *>(widget);
    const CkuvImage icon = label->data().icon();
    const CkuvRectF iconRect(rect.x() + label->margin(), rect.y() + rect.height() / 2.0 - icon.height() / 2.0,
                             icon.width(), icon.height());
    if (!icon.isNull())
        painter->drawImage(iconRect, icon, CkuvPainter::FillScaled);
    const CkuvRectF titleRect(iconRect.x() + iconRect.width() + 2 * label->spacing(), rect.y(), rect.width(),
                              rect.height());
    painter->setFont(label->font());
    painter->setPen(CkuvPen(label->palette().brush(CkuvPalette::Current, CkuvPalette::Text).color()));
    const_cast<CkuvPlotLegendLabel *>(label)->drawText(painter, titleRect);
}

} // namespace Zarvik
