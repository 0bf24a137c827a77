/*
 * Implements the plot widget, which arranges a title, a footer, four axis widgets, a canvas and an
 * optional legend, and draws the attached items on the canvas. Changes to items run through
 * attachItem and autoRefresh to replot, which updates the axes, flushes layout requests and
 * repaints the canvas. Geometry comes from one place, updateLayout, which asks the layout object
 * for rectangles and applies them to the widgets. Legend entries travel as a signal the plot sends
 * to itself, received by the legend and by items that watch legends. Private data must exist
 * before children are created, because the event handlers use it.
 */
#include "plot/widgets/kuvplot.h"

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvconnection.h"
#include "kernel/kuvpointer.h"
#include "kernel/variant/kuvtypeinfo.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotabstractlegend.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "plot/widgets/kuvplotlayout.h"
#include "plot/widgets/kuvplotlegend.h"
#include "kernel/kuvintproperty_p.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "plot/items/kuvplottextlabel.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <algorithm>
#include <cmath>

// Gives the item pointer a type id, so that itemToInfo can wrap it in a variant and infoToItem can
// check for it.
KUV_DECLARE_TYPE_ID_NAMED(Zarvik::CkuvPlotItem *, "CkuvPlotItem*")

namespace Zarvik {

namespace {

// The signal is identified by this text, so connecting, disconnecting and transmitting must share
// the same string.
const char *const LegendDataSignal = "legendDataChanged(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &)";
// Names the slot within a connection id. insertLegend uses the same text to drop the connection
// that connectLegendItems made.
const char *const LegendItemsSlot =
    "CkuvPlot::updateLegendItems(const CkuvVariant &, const CkuvList<CkuvPlotLegendData>& )";
const char *const LegendSlot =
    "CkuvPlotAbstractLegend::updateLegend(const CkuvVariant&, const CkuvList<CkuvPlotLegendData>&)";
const int LabelFlags = 0x84; // centred both ways

typedef std::function<void(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &)> LegendSlotFunction;

// Whole pixels, halves up.
CkuvRect roundedRect(const CkuvRectF &r)
{
    // Position and size are rounded separately, so the far edge may differ from its own rounding:
    // x 0.4 and width 10.4 give 0 and 10, although the edge at 10.8 would round to 11.
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    return CkuvRect(round(r.x()), round(r.y()), round(r.width()), round(r.height()));
}

// Links a and b (and with children, b's descendants in its focus chain) into the tab order.
void linkTabOrder(CkuvWidget *first, CkuvWidget *second, bool withChildren)
{
    CkuvList<CkuvWidget *> tabChain;
    tabChain << first << second;
    if (withChildren) {
        // Collects the descendants of the second widget level by level. This is only a membership
        // set; the tab sequence comes from the walk along the focus chain below.
        CkuvList<CkuvWidget *> descendants;
        CkuvList<CkuvObject *> pending;
        pending << second;
        while (!pending.isEmpty()) {
            CkuvObject *o = pending.takeFirst();
            for (CkuvObject *c : o->children())
                if (c->isWidget()) {
                    descendants << static_cast<CkuvWidget *>(c);
                    pending << c;
                }
        }
        // Follows the existing focus chain and stops at the first widget that is not a descendant.
        // Taking each visited widget out of the set also ends the walk if the chain is a ring.
        for (CkuvWidget *w = second->nextInFocusChain(); w && descendants.contains(w); w = w->nextInFocusChain()) {
            if (!w->inherits("CkuvWidget"))
                break;
            tabChain << w;
            descendants.removeAll(w);
        }
    }
    for (int i = 0; i + 1 < tabChain.size(); ++i) {
        CkuvWidget *a = tabChain.at(i), *b = tabChain.at(i + 1);
        // Both widgets take tab focus and have no proxy just while they are linked. The saved
        // policies and proxies go back afterwards, so linking leaves their own focus behaviour
        // unchanged.
        const int policyA = a->focusPolicy(), policyB = b->focusPolicy();
        CkuvWidget *proxyA = a->focusProxy(), *proxyB = b->focusProxy();
        a->setFocusPolicy(KUV::TabFocus);
        a->setFocusProxy(nullptr);
        b->setFocusPolicy(KUV::TabFocus);
        b->setFocusProxy(nullptr);
        CkuvWidget::setTabOrder(a, b);
        a->setFocusPolicy(policyA);
        a->setFocusProxy(proxyA);
        b->setFocusPolicy(policyB);
        b->setFocusProxy(proxyB);
    }
}

} // namespace

// State behind the plot. The labels, canvas and legend may be null, so code that uses them checks
// first.
struct CkuvPlot::PrivateData {
    CkuvPointer<CkuvPlotTextLabel> titleLabel;
    CkuvPointer<CkuvPlotTextLabel> footerLabel;
    CkuvPointer<CkuvWidget> canvas;
    CkuvPointer<CkuvPlotAbstractLegend> legend;
    // Owned by the plot: setPlotLayout deletes the one it replaces and the destructor deletes the
    // last.
    CkuvPlotLayout *layout = nullptr;
    // Lets autoRefresh call replot. replot clears it while it runs.
    bool autoReplot = false;
    // Set by the first polish or show event that leads to a replot. Later show events then no
    // longer cause one.
    bool polishAnswered = false;
};

// A plot without a title still gets a title label with empty text, so that a later setTitle has a
// label to fill.
CkuvPlot::CkuvPlot(CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    m_className = "CkuvPlot";
    storeherits("CkuvPlot");
    initPlot(CkuvPlotText(CkuvString(), CkuvPlotText::AutoText));
}

CkuvPlot::CkuvPlot(const CkuvPlotText &title, CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    m_className = "CkuvPlot";
    storeherits("CkuvPlot");
    initPlot(title);
}

// Shared by both constructors. The order matters: the private data and layout come first, the axes
// before the focus chain that lists their widgets, and the resize after the parts that
// updateLayout places.
void CkuvPlot::initPlot(const CkuvPlotText &title)
{
    d_data = new PrivateData;
    d_data->layout = new CkuvPlotLayout;
    d_data->autoReplot = false;

    CkuvPlotTextLabel *titleLabel = new CkuvPlotTextLabel(this);
    titleLabel->setName("CkuvPlotTitle");
    CkuvFont titleFont = font();
    titleFont.setFontSize(20);
    titleLabel->setFont(titleFont);
    // The caller's title is copied because its render flags are replaced with centred ones.
    CkuvPlotText text = title;
    text.setRenderFlags(LabelFlags);
    titleLabel->setText(text);
    d_data->titleLabel = titleLabel;

    CkuvPlotTextLabel *footerLabel = new CkuvPlotTextLabel(this);
    footerLabel->setName("CkuvPlotFooter");
    CkuvPlotText footer;
    footer.setRenderFlags(LabelFlags);
    footerLabel->setText(footer);
    d_data->footerLabel = footerLabel;

    d_data->legend = nullptr;
    initAxesData();

    CkuvPlotCanvas *canvas = new CkuvPlotCanvas(this);
    canvas->setName("CkuvPlotCanvas");
    // Routes the canvas events through eventFilter, which needs its resize events to recompute the
    // margins.
    canvas->installEventFilter(this);
    d_data->canvas = canvas;

    setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::MinimumExpanding, CkuvSizePolicy::MinimumExpanding));
    resize(200, 200);

    // Tab order from top to bottom: eight widgets, linked as seven neighbouring pairs. A legend is
    // spliced in later by insertLegend.
    CkuvWidget *focusChain[] = {this,         titleLabel,   axisWidget(XTop),   axisWidget(YLeft),
                                canvas,       axisWidget(YRight), axisWidget(XBottom), footerLabel};
    for (size_t i = 0; i + 1 < sizeof focusChain / sizeof focusChain[0]; ++i)
        linkTabOrder(focusChain[i], focusChain[i + 1], false);

    connectLegendItems();
}

// Connects the plot to its own legend signal, so that items watching legends hear of changes. It
// stands apart from initPlot because insertLegend drops this connection for a moment and makes it
// again.
void CkuvPlot::connectLegendItems()
{
    CkuvConnection::connection(this, LegendDataSignal, this,
                               LegendSlotFunction([this](const CkuvVariant &info, const CkuvList<CkuvPlotLegendData> &data) {
                                   updateLegendItems(info, data);
                               }),
                               IID_GEN(this, LegendItemsSlot));
}

// Replotting is switched off first, since detaching an item through attachItem ends in
// autoRefresh. Items go while the layout and axes still exist, and the private data goes last.
CkuvPlot::~CkuvPlot()
{
    d_data->autoReplot = false;
    detachItems(CkuvPlotItem::Rtti_PlotItem, autoDelete());
    delete d_data->layout;
    deleteAxesData();
    delete d_data;
    // autoRefresh and eventFilter test this pointer, so a late call finds null and not freed
    // memory.
    d_data = nullptr;
}

// Answers two properties by name, each through its getter and setter. Other names, and calls
// without a name or arguments, go to the frame class.
bool CkuvPlot::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        // A non-zero result means the names match, the reverse of strcmp.
        if (kuv_strcmp(name, "canvasBackground"))
            return kuvAnswerProperty<CkuvBrush>(call, argv, "CkuvBrush", [this] { return canvasBackground(); },
                                                [this](const CkuvBrush &b) { setCanvasBackground(b); });
        if (kuv_strcmp(name, "autoReplot"))
            return kuvAnswerProperty<bool>(call, argv, "bool", [this] { return autoReplot(); },
                                           [this](bool on) { setAutoReplot(on); });
    }
    return CkuvFrame::kuv_metacall(call, name, argv);
}

// Only stores the flag. Changes made while it was off stay undrawn until the next replot.
void CkuvPlot::setAutoReplot(bool on) { d_data->autoReplot = on; }
bool CkuvPlot::autoReplot() const { return d_data->autoReplot; }

// Takes ownership of the layout. Passing the current one does nothing; without that check it would
// be deleted and then kept in use.
void CkuvPlot::setPlotLayout(CkuvPlotLayout *layout)
{
    if (layout != d_data->layout) {
        delete d_data->layout;
        d_data->layout = layout;
        updateLayout();
    }
}

CkuvPlotLayout *CkuvPlot::plotLayout() { return d_data->layout; }
const CkuvPlotLayout *CkuvPlot::plotLayout() const { return d_data->layout; }

CkuvPlotTextLabel *CkuvPlot::titleLabel() { return d_data->titleLabel; }
const CkuvPlotTextLabel *CkuvPlot::titleLabel() const { return d_data->titleLabel; }
CkuvPlotTextLabel *CkuvPlot::footerLabel() { return d_data->footerLabel; }
const CkuvPlotTextLabel *CkuvPlot::footerLabel() const { return d_data->footerLabel; }

// Gives an empty text when the label no longer exists.
CkuvPlotText CkuvPlot::title() const
{
    return d_data->titleLabel ? d_data->titleLabel->text() : CkuvPlotText();
}

CkuvPlotText CkuvPlot::footer() const
{
    return d_data->footerLabel ? d_data->footerLabel->text() : CkuvPlotText();
}

namespace {
// Reports through changed whether the label took a new text, so that callers lay out again only
// when needed. A missing label counts as unchanged.
void setLabelText(CkuvPlotTextLabel *label, const CkuvPlotText &text, bool &changed)
{
    changed = label && text != label->text();
    if (changed)
        label->setText(text);
}

// The label's text with the string as its content (UTF-8, so non-ASCII titles survive).
void setLabelString(CkuvPlotTextLabel *label, const std::string &s, bool &changed)
{
    changed = label && s != label->text().text().toStdString();
    if (changed) {
        // Edits a copy of the label's current text and not a new one, so that settings which
        // replacing the string leaves alone carry over.
        CkuvPlotText text = label->text();
        text.setText(CkuvString::fromUtf8(s.c_str()), CkuvPlotText::AutoText);
        label->setText(text);
    }
}
} // namespace

// The text reaches the label as given; the centred flags from initPlot are not applied again.
void CkuvPlot::setTitle(const CkuvPlotText &title)
{
    bool changed = false;
    setLabelText(d_data->titleLabel, title, changed);
    if (changed)
        updateLayout();
}

void CkuvPlot::setTitle(const std::string &title)
{
    bool changed = false;
    setLabelString(d_data->titleLabel, title, changed);
    if (changed)
        updateLayout();
}

void CkuvPlot::setFooter(const CkuvPlotText &footer)
{
    bool changed = false;
    setLabelText(d_data->footerLabel, footer, changed);
    if (changed)
        updateLayout();
}

void CkuvPlot::setFooter(const std::string &footer)
{
    bool changed = false;
    setLabelString(d_data->footerLabel, footer, changed);
    if (changed)
        updateLayout();
}

// Deletes the old canvas and takes over the new one as a child. Null is allowed and leaves the
// plot without a canvas, which the layout and map code check for. No layout runs here, so the new
// canvas gets its geometry at the next updateLayout.
void CkuvPlot::setCanvas(CkuvWidget *canvas)
{
    if (canvas == d_data->canvas.data())
        return;
    delete d_data->canvas.data();
    d_data->canvas = canvas;
    if (canvas) {
        canvas->setParent(this);
        canvas->installEventFilter(this);
        // A plot that is already visible must show its new child explicitly.
        if (isVisible())
            canvas->show();
    }
}

CkuvWidget *CkuvPlot::canvas() { return d_data->canvas; }
const CkuvWidget *CkuvPlot::canvas() const { return d_data->canvas; }

// Sets the window brush for all colour groups, while canvasBackground reads back just the active
// one. Without a canvas the brush is dropped, not remembered.
void CkuvPlot::setCanvasBackground(const CkuvBrush &brush)
{
    if (!d_data->canvas)
        return;
    CkuvPalette pal = d_data->canvas->palette();
    pal.setBrush(CkuvPalette::All, CkuvPalette::Window, brush);
    d_data->canvas->setPalette(pal);
}

CkuvBrush CkuvPlot::canvasBackground() const
{
    if (!d_data->canvas)
        return CkuvBrush();
    return d_data->canvas->palette().brush(CkuvPalette::Active, CkuvPalette::Window);
}

CkuvPlotAbstractLegend *CkuvPlot::legend() { return d_data->legend; }
const CkuvPlotAbstractLegend *CkuvPlot::legend() const { return d_data->legend; }

// Position and ratio take effect even when the legend is unchanged or null. Null removes the
// current legend.
void CkuvPlot::insertLegend(CkuvPlotAbstractLegend *legend, LegendPosition pos, double ratio)
{
    d_data->layout->setLegendPosition(pos, ratio);
    if (legend != d_data->legend.data()) {
        // The old legend is deleted only while it is still a child of the plot; one that was moved
        // to another parent belongs to that parent.
        if (d_data->legend && d_data->legend->parent() == this)
            delete d_data->legend.data();
        d_data->legend = legend;
        if (legend) {
            CkuvConnection::connection(
                this, LegendDataSignal, this,
                LegendSlotFunction([this](const CkuvVariant &info, const CkuvList<CkuvPlotLegendData> &data) {
                    // Looks up the current legend on delivery and does not capture the pointer, so
                    // nothing is called after the legend has been removed.
                    if (d_data->legend)
                        d_data->legend->updateLegend(info, data);
                }),
                IID_GEN(this, LegendSlot));
            if (legend->parent() != this)
                legend->setParent(this);
            // The full refresh below reaches the legend only, not items watching legends.
            CkuvConnection::disconnection<void, const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &>(
                this, LegendDataSignal, this, IID_GEN(this, LegendItemsSlot));
            updateLegend();
            // Must come after the refresh, otherwise the watching items would receive it too.
            connectLegendItems();
            // The static_cast is only valid for this class or its subclasses, so other legends
            // keep their own column settings.
            if (legend->className() == "CkuvPlotLegend" || legend->inherits("CkuvPlotLegend")) {
                // The legend widget's column limit: 1 beside the canvas, unlimited below it.
                CkuvPlotLegend *grid = static_cast<CkuvPlotLegend *>(legend);
                if (pos == LegendLeft || pos == LegendRight) {
                    // Only the unlimited value 0 is replaced. A limit the caller chose, such as 3,
                    // stays.
                    if (grid->maxColumns() == 0)
                        grid->setMaxColumns(1);
                } else {
                    grid->setMaxColumns(0);
                }
            }
            CkuvWidget *previous = nullptr;
            // Picks the widget after which the legend joins the tab order from initPlot. A left
            // legend, for example, follows the top axis and so comes before the left axis.
            switch (pos) {
            case LegendLeft: previous = axisWidget(XTop); break;
            case LegendRight: previous = axisWidget(YRight); break;
            case LegendBottom: previous = footerLabel(); break;
            case LegendTop: previous = this; break;
            }
            if (previous)
                linkTabOrder(previous, legend, true);
        }
    }
    // Runs for an unchanged legend as well, because its position or ratio may be new.
    updateLayout();
}

// Sends one signal per attached item, so receivers get a full refresh as a series of single
// updates.
void CkuvPlot::updateLegend()
{
    for (CkuvPlotItem *item : itemList())
        updateLegend(item);
}

void CkuvPlot::updateLegend(const CkuvPlotItem *item)
{
    if (!item)
        return;
    CkuvList<CkuvPlotLegendData> data;
    // An item that is not shown in the legend sends an empty list, which tells receivers to drop
    // its entries.
    if (item->testItemAttribute(CkuvPlotItem::ShowInLegend))
        data = item->legendData();
    transmit<void, const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &>(
        itemToInfo(const_cast<CkuvPlotItem *>(item)), data, LegendDataSignal);
    // A legend hidden while it was empty posts no layout requests: show it here once it has
    // entries again.
    if (d_data->legend && d_data->legend->isHidden() && !d_data->legend->isEmpty())
        updateLayout();
}

// Receives the plot's own legend signal and passes the entries on to items that watch legends.
// Information that does not hold an item pointer is ignored.
void CkuvPlot::updateLegendItems(const CkuvVariant &itemInfo, const CkuvList<CkuvPlotLegendData> &data)
{
    CkuvPlotItem *plotItem = infoToItem(itemInfo);
    if (!plotItem)
        return;
    for (CkuvPlotItem *item : itemList())
        if (item->testItemInterest(CkuvPlotItem::WatchLegends))
            item->updateLegend(plotItem, data);
}

// Wraps the pointer itself, not the item, so the variant serves as the item's identity in legend
// signals. The constructor reads the value through an address, hence the pointer to the parameter.
CkuvVariant CkuvPlot::itemToInfo(CkuvPlotItem *item) const
{
    return CkuvVariant(CkuvTypeId<CkuvPlotItem *>::kuv_type_id(), &item);
}

CkuvPlotItem *CkuvPlot::infoToItem(const CkuvVariant &info) const
{
    // The type is checked before the cast, so a variant holding something else gives null.
    if (info.userType() != CkuvTypeId<CkuvPlotItem *>::kuv_type_id())
        return nullptr;
    return kuvvariant_cast<CkuvPlotItem *>(info);
}

// Handles both attaching and detaching, depending on the flag. The steps are ordered: catch up a
// watching item, change the list, announce it, update the legend, then refresh.
void CkuvPlot::attachItem(CkuvPlotItem *item, bool on)
{
    // An item that watches legends missed the earlier signals, so it is given the entries of the
    // items already attached. On detaching it gets empty lists instead, which clears what it had
    // collected.
    if (item->testItemInterest(CkuvPlotItem::WatchLegends)) {
        for (CkuvPlotItem *other : itemList()) {
            CkuvList<CkuvPlotLegendData> data;
            if (on && other->testItemAttribute(CkuvPlotItem::ShowInLegend))
                data = other->legendData();
            item->updateLegend(other, data);
        }
    }
    // The list changes before the signal goes out, so receivers already see the new set of items.
    if (on)
        insertItem(item);
    else
        removeItem(item);
    transmit<void, CkuvPlotItem *, bool>(item, on, "itemAttached(CkuvPlotItem*, bool)");
    if (item->testItemAttribute(CkuvPlotItem::ShowInLegend)) {
        if (on)
            updateLegend(item);
        else
            transmit<void, const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &>(
                itemToInfo(item), CkuvList<CkuvPlotLegendData>(), LegendDataSignal);
    }
    autoRefresh();
}

// Does nothing while automatic replotting is off, so many changes can be made for the cost of one
// explicit replot.
void CkuvPlot::autoRefresh()
{
    if (d_data && d_data->autoReplot)
        replot();
}

CkuvPlot *CkuvPlot::ownerPlot() const { return const_cast<CkuvPlot *>(this); }

void CkuvPlot::replot()
{
    // Updating the axes or the layout may lead back to autoRefresh. With the flag cleared that
    // cannot start a nested replot; the saved value returns at the end.
    const bool doAutoReplot = d_data->autoReplot;
    d_data->autoReplot = false;
    updateAxes();
    // Axis widgets post layout requests when their hints change; lay out before painting.
    CkuvApplicationPlus::sendPostedEvents(this, 76);
    if (CkuvWidget *c = d_data->canvas) {
        // The plot's own canvas class has a replot of its own. Another widget used as canvas is
        // just asked to repaint its contents.
        if (c->className() == "CkuvPlotCanvas" || c->inherits("CkuvPlotCanvas"))
            static_cast<CkuvPlotCanvas *>(c)->replot();
        else
            c->update(c->contentsRect());
    }
    d_data->autoReplot = doAutoReplot;
}

// The frame class handles the event first and its answer is returned, whatever the plot does in
// addition.
bool CkuvPlot::event(CkuvEvent *e)
{
    const bool ok = CkuvFrame::event(e);
    if (e->type() == CkuvEvent::LayoutRequest)
        updateLayout();
    // The widget base sends its polish request while it is being built, before this class
    // hears events: the first show stands in for it, so a new plot shows divided axes.
    else if (d_data && (e->type() == CkuvEvent::PolishRequest || (e->type() == CkuvEvent::Show && !d_data->polishAnswered))) {
        // Set before replotting, so that a show event arriving during the replot does not start
        // another.
        d_data->polishAnswered = true;
        replot();
    }
    return ok;
}

bool CkuvPlot::eventFilter(CkuvObject *object, CkuvEvent *e)
{
    // A new canvas size changes the mapping from values to pixels, and with it the margins that
    // items ask for. The event is still passed on to the frame class.
    if (d_data && object == d_data->canvas.data() && e->type() == CkuvEvent::Resize)
        updateCanvasMargins();
    return CkuvFrame::eventFilter(object, e);
}

void CkuvPlot::resizeEvent(CkuvResizeEvent *e)
{
    CkuvFrame::resizeEvent(e);
    updateLayout();
}

// Computes the rectangles through the layout object and applies them to the child widgets. Only
// visibility and geometry change here; axis scales are left to updateAxes.
void CkuvPlot::updateLayout()
{
    CkuvPlotLayout *layout = d_data->layout;
    if (!layout)
        return;
    const CkuvRect cr = contentsRect();
    layout->activate(this, CkuvRectF(cr));
    const CkuvRect titleRect = roundedRect(layout->titleRect());
    const CkuvRect footerRect = roundedRect(layout->footerRect());
    const CkuvRect legendRect = roundedRect(layout->legendRect());
    const CkuvRect canvasRect = roundedRect(layout->canvasRect());
    CkuvRect scaleRect[AxisCount];
    for (int axisId = 0; axisId < AxisCount; ++axisId)
        scaleRect[axisId] = roundedRect(layout->scaleRect(axisId));

    // An empty text hides the label. Visibility is tested relative to the plot, so a label counts
    // as shown even while the plot itself is not on screen yet.
    auto placeLabel = [this](CkuvPlotTextLabel *label, const CkuvRect &rect) {
        if (!label)
            return;
        if (!label->text().isEmpty()) {
            label->setGeometry(rect);
            if (!label->isVisibleTo(this))
                label->show();
        } else {
            label->hide();
        }
    };
    placeLabel(d_data->titleLabel, titleRect);
    placeLabel(d_data->footerLabel, footerRect);

    for (int axisId = 0; axisId < AxisCount; ++axisId) {
        CkuvPlotScaleWidget *sw = axisWidget(axisId);
        if (!axisEnabled(axisId)) {
            sw->hide();
            continue;
        }
        sw->setGeometry(scaleRect[axisId]);
        if (axisId == XBottom || axisId == XTop) {
            // The x axes leave the corners shared with shown y axes to them.
            CkuvRegion region(scaleRect[axisId]);
            if (axisEnabled(YLeft))
                region = region.subtracted(scaleRect[YLeft]);
            if (axisEnabled(YRight))
                region = region.subtracted(scaleRect[YRight]);
            // A mask is relative to its own widget, while the rectangles are in plot coordinates.
            // With a bottom axis at (0, 180) sized 200 by 20 and a left axis covering x 0 to 39 at
            // that height, the mask becomes 160 by 20 at (40, 0).
            region.translate(-scaleRect[axisId].x(), -scaleRect[axisId].y());
            sw->setMask(region);
        }
        if (!sw->isVisibleTo(this))
            sw->show();
    }

    if (CkuvPlotAbstractLegend *legend = d_data->legend) {
        // An empty legend is hidden and shown again from here, which is why updateLegend calls
        // this method once entries return.
        if (legend->isEmpty()) {
            legend->hide();
        } else {
            legend->setGeometry(legendRect);
            legend->show();
        }
    }
    // The canvas is placed last because its resize can come back into this method through
    // eventFilter and updateCanvasMargins. By then the other widgets are in place.
    if (d_data->canvas)
        d_data->canvas->setGeometry(canvasRect);
}

// Builds the map from axis values to canvas pixels. A missing canvas or invalid axis gives the
// default map.
CkuvPlotScaleMap CkuvPlot::canvasMap(int axisId) const
{
    CkuvPlotScaleMap map;
    const CkuvWidget *c = d_data->canvas;
    if (!c || !axisValid(axisId))
        return map;
    // The transformation goes in before the interval so that it can bound the limits, as a log
    // scale must do with 0.
    map.setTransformation(axisScaleEngine(axisId)->transformation());
    const CkuvPlotScaleDiv &sd = axisScaleDiv(axisId);
    map.setScaleInterval(sd.lowerBound(), sd.upperBound());
    const bool vertical = axisId == YLeft || axisId == YRight;
    if (axisEnabled(axisId)) {
        const CkuvPlotScaleWidget *s = axisWidget(axisId);
        // The scale line is shorter than its widget by the border distances, and subtracting the
        // canvas position gives canvas coordinates. Widget and canvas at y 20, height 200 and
        // borders of 5 give y = 5 and h = 190. The interval runs from 195 to 5, so larger values
        // lie higher up.
        if (vertical) {
            const double y = s->y() + s->startBorderDist() - c->y();
            const double h = s->height() - s->startBorderDist() - s->endBorderDist();
            map.setPaintInterval(y + h, y);
        } else {
            const double x = s->x() + s->startBorderDist() - c->x();
            const double w = s->width() - s->startBorderDist() - s->endBorderDist();
            map.setPaintInterval(x, x + w);
        }
    } else {
        // A disabled axis has no placed widget to measure, so the contents rectangle is used, less
        // the margins. Margins are stored under the axis on that side, which is why a vertical
        // scale reads those of the bottom and top axes. A side aligned to the scale has none.
        const CkuvRect r = c->contentsRect();
        auto margin = [this](int axis) {
            return d_data->layout->alignCanvasToScale(axis) ? 0 : d_data->layout->canvasMargin(axis);
        };
        if (vertical)
            map.setPaintInterval(r.bottom() - margin(XBottom), r.top() + margin(XTop));
        else
            map.setPaintInterval(r.left() + margin(YLeft), r.right() - margin(YRight));
    }
    return map;
}

// Builds the four maps once per paint and shares them among the items. Without a canvas the
// rectangle is empty.
void CkuvPlot::drawCanvas(CkuvPainter *painter)
{
    CkuvPlotScaleMap maps[AxisCount];
    for (int axisId = 0; axisId < AxisCount; ++axisId)
        maps[axisId] = canvasMap(axisId);
    const CkuvRect cr = d_data->canvas ? d_data->canvas->contentsRect() : CkuvRect();
    drawItems(painter, CkuvRectF(cr), maps);
}

// Draws in list order, so later items cover earlier ones. The axis check also protects the lookup
// in maps, which is indexed by axis id.
void CkuvPlot::drawItems(CkuvPainter *painter, const CkuvRectF &canvasRect, const CkuvPlotScaleMap maps[]) const
{
    for (CkuvPlotItem *item : itemList()) {
        if (!item || !item->isVisible() || !axisValid(item->xAxis()) || !axisValid(item->yAxis()))
            continue;
        // Saving and restoring around each item keeps its painter changes, including antialiasing,
        // from reaching the next one.
        painter->save();
        if (item->testRenderHint(CkuvPlotItem::Antialiased))
            painter->setAntialiased(CkuvPainter::AntialiasFast);
        item->draw(painter, maps[item->xAxis()], maps[item->yAxis()], canvasRect);
        painter->restore();
    }
}

// Finds the largest margin requested per side. -1 means no request, so a side that no item asks
// for stays negative and can be told from a requested 0.
void CkuvPlot::getCanvasMarginsHint(const CkuvPlotScaleMap maps[], const CkuvRectF &canvasRect, double &left,
                                    double &top, double &right, double &bottom) const
{
    left = top = right = bottom = -1.0;
    for (const CkuvPlotItem *item : itemList()) {
        if (!item->testItemAttribute(CkuvPlotItem::HasMargins) || !axisValid(item->xAxis()) ||
            !axisValid(item->yAxis()))
            continue;
        double l = -1.0, t = -1.0, r = -1.0, b = -1.0;
        item->getCanvasMarginHint(maps[item->xAxis()], maps[item->yAxis()], canvasRect, l, t, r, b);
        left = std::max(left, l);
        top = std::max(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
}

// Asks the items for margins under the current maps and stores them in the layout. The new layout
// may resize the canvas, which leads back here through eventFilter.
void CkuvPlot::updateCanvasMargins()
{
    if (!d_data->canvas)
        return;
    CkuvPlotScaleMap maps[AxisCount];
    for (int axisId = 0; axisId < AxisCount; ++axisId)
        maps[axisId] = canvasMap(axisId);
    // Indexed by axis id, so left, top, right and bottom are passed as the slots of the axes on
    // those sides.
    double margins[AxisCount];
    getCanvasMarginsHint(maps, CkuvRectF(d_data->canvas->contentsRect()), margins[YLeft], margins[XTop],
                         margins[YRight], margins[XBottom]);
    bool doUpdate = false;
    for (int axisId = 0; axisId < AxisCount; ++axisId)
        if (margins[axisId] >= 0.0) {
            // Fractions round up so that the request fits: 3.2 becomes 4. Sides without a request
            // keep their stored margin.
            d_data->layout->setCanvasMargin(int(std::ceil(margins[axisId])), axisId);
            doUpdate = true;
        }
    if (doUpdate)
        updateLayout();
}

CkuvSize CkuvPlot::minimumSizeHint() const
{
    CkuvSize hint = d_data->layout->minimumSizeHint(this);
    // The layout's hint does not count the frame, which takes its width on both sides.
    const int fw = 2 * frameWidth();
    return CkuvSize(hint.width() + fw, hint.height() + fw);
}

// Enlarges the minimum size so that major ticks can stand about 40 pixels apart. Eleven ticks on a
// y axis need 10 * 40 = 400 pixels; if its minimum height is 250, the hint grows by 150. The
// neediest axis decides in each direction, and starting from 0 means the hint never falls below
// the minimum.
CkuvSize CkuvPlot::sizeHint() const
{
    int dw = 0, dh = 0;
    for (int axisId = 0; axisId < AxisCount; ++axisId) {
        if (!axisEnabled(axisId))
            continue;
        const int niceDist = 40;
        const int majors = axisScaleDiv(axisId).ticks(CkuvPlotScaleDiv::MajorTick).size();
        const CkuvSize hint = axisWidget(axisId)->minimumSizeHint();
        if (axisId == YLeft || axisId == YRight)
            dh = std::max(dh, (majors - 1) * niceDist - hint.height());
        else
            dw = std::max(dw, (majors - 1) * niceDist - hint.width());
    }
    const CkuvSize min = minimumSizeHint();
    return CkuvSize(min.width() + dw, min.height() + dh);
}

} // namespace Zarvik
