// The axis half of the plot widget: per-axis scale settings, engines and widgets, the
// value-to-pixel transforms and the recomputation of the scale divisions.

#include "plot/widgets/kuvplot.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/widgets/kuvplotscalewidget.h"

#include <algorithm>

namespace Zarvik {

struct CkuvPlot::AxisData {
    bool isEnabled = false;
    bool doAutoScale = true;
    // These limits apply when auto scaling is off, and also when it is on but no item yields a
    // valid interval, so a new axis without data is divided from 0 to 1000.
    double minValue = 0.0;
    double maxValue = 1000.0;
    double stepSize = 0.0;
    int maxMajor = 8;
    int maxMinor = 5;
    // False means scaleDiv is out of date and updateAxes() must compute it again; true makes it
    // use scaleDiv as it stands.
    bool isValid = false;
    CkuvPlotScaleDiv scaleDiv;
    // Owned by the axis: setAxisScaleEngine() replaces it and deleteAxesData() deletes it. The
    // scale widget is created with the plot as parent instead and is not deleted there.
    CkuvPlotScaleEngine *scaleEngine = nullptr;
    CkuvPlotScaleWidget *scaleWidget = nullptr;
};

// The casts let one comparison reject both ends: -1 becomes the largest unsigned value and fails
// the test just as AxisCount does.
bool CkuvPlot::axisValid(int axisId) { return unsigned(axisId) < unsigned(AxisCount); }

void CkuvPlot::initAxesData()
{
    // Row i configures axis id i, so the rows must follow the numbering of the axis ids.
    static const struct {
        CkuvPlotScaleDraw::Alignment alignment;
        const char *name;
        bool enabled;
    } axes[AxisCount] = {{CkuvPlotScaleDraw::LeftScale, "CkuvPlotAxisYLeft", true},
                         {CkuvPlotScaleDraw::RightScale, "CkuvPlotAxisYRight", false},
                         {CkuvPlotScaleDraw::BottomScale, "CkuvPlotAxisXBottom", true},
                         {CkuvPlotScaleDraw::TopScale, "CkuvPlotAxisXTop", false}};
    for (int axisId = 0; axisId < AxisCount; ++axisId) {
        AxisData *d = new AxisData;
        d->isEnabled = axes[axisId].enabled;
        d->scaleEngine = new CkuvPlotLinearScaleEngine(10);
        d->scaleWidget = new CkuvPlotScaleWidget(axes[axisId].alignment, this);
        d->scaleWidget->setName(axes[axisId].name);
        d->scaleWidget->setTransformation(d->scaleEngine->transformation());
        CkuvFont font = this->font();
        font.setFontSize(10);
        d->scaleWidget->setFont(font);
        CkuvPlotText title = d->scaleWidget->title();
        font.setFontSize(12);
        title.setFont(font);
        d->scaleWidget->setTitle(title);
        d->scaleWidget->setMargin(2);
        d_axisData[axisId] = d;
    }
}

void CkuvPlot::deleteAxesData()
{
    // Iterating by reference lets the loop null the array entries, so a second call finds nothing
    // left to delete.
    for (AxisData *&d : d_axisData) {
        if (d)
            delete d->scaleEngine;
        delete d;
        d = nullptr;
    }
}

CkuvPlotScaleWidget *CkuvPlot::axisWidget(int axisId)
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget : nullptr;
}

const CkuvPlotScaleWidget *CkuvPlot::axisWidget(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget : nullptr;
}

// Takes ownership of the engine. With a bad id or a null engine nothing is taken and the caller
// keeps it.
void CkuvPlot::setAxisScaleEngine(int axisId, CkuvPlotScaleEngine *engine)
{
    if (!axisValid(axisId) || !engine)
        return;
    AxisData &d = *d_axisData[axisId];
    // Setting the engine already in use must not delete it, as it is read again below. The
    // division is marked out of date all the same, so an engine whose settings were changed can be
    // set again to have them applied.
    if (engine != d.scaleEngine) {
        delete d.scaleEngine;
        d.scaleEngine = engine;
    }
    d.scaleWidget->setTransformation(engine->transformation());
    d.isValid = false;
    autoRefresh();
}

CkuvPlotScaleEngine *CkuvPlot::axisScaleEngine(int axisId)
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleEngine : nullptr;
}

const CkuvPlotScaleEngine *CkuvPlot::axisScaleEngine(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleEngine : nullptr;
}

bool CkuvPlot::axisAutoScale(int axisId) const { return axisValid(axisId) && d_axisData[axisId]->doAutoScale; }

bool CkuvPlot::axisEnabled(int axisId) const { return axisValid(axisId) && d_axisData[axisId]->isEnabled; }

void CkuvPlot::setAxisFont(int axisId, const CkuvFont &font)
{
    if (axisValid(axisId))
        d_axisData[axisId]->scaleWidget->setFont(font);
}

CkuvFont CkuvPlot::axisFont(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget->font() : CkuvFont();
}

int CkuvPlot::axisMaxMajor(int axisId) const { return axisValid(axisId) ? d_axisData[axisId]->maxMajor : 0; }

int CkuvPlot::axisMaxMinor(int axisId) const { return axisValid(axisId) ? d_axisData[axisId]->maxMinor : 0; }

double CkuvPlot::axisStepSize(int axisId) const { return axisValid(axisId) ? d_axisData[axisId]->stepSize : 0.0; }

// Callers pass valid ids; an invalid one gets an empty division rather than a crash.
const CkuvPlotScaleDiv &CkuvPlot::axisScaleDiv(int axisId) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const CkuvPlotScaleDiv none;
    return axisValid(axisId) ? d_axisData[axisId]->scaleDiv : none;
}

CkuvPlotInterval CkuvPlot::axisInterval(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleDiv.interval() : CkuvPlotInterval();
}

CkuvPlotScaleDraw *CkuvPlot::axisScaleDraw(int axisId)
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget->scaleDraw() : nullptr;
}

const CkuvPlotScaleDraw *CkuvPlot::axisScaleDraw(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget->scaleDraw() : nullptr;
}

// With a bad id the draw is not taken: it stays the caller's.
void CkuvPlot::setAxisScaleDraw(int axisId, CkuvPlotScaleDraw *scaleDraw)
{
    if (!axisValid(axisId))
        return;
    d_axisData[axisId]->scaleWidget->setScaleDraw(scaleDraw);
    autoRefresh();
}

CkuvPlotText CkuvPlot::axisTitle(int axisId) const
{
    return axisValid(axisId) ? d_axisData[axisId]->scaleWidget->title() : CkuvPlotText();
}

// UTF-8, so "°C" survives.
void CkuvPlot::setAxisTitle(int axisId, const std::string &title)
{
    setAxisTitle(axisId, CkuvPlotText(CkuvString::fromUtf8(title.c_str()), CkuvPlotText::AutoText));
}

void CkuvPlot::setAxisTitle(int axisId, const CkuvPlotText &title)
{
    if (axisValid(axisId))
        d_axisData[axisId]->scaleWidget->setTitle(title);
}

// Only the layout is redone. updateAxes() computes divisions for disabled axes too, so items
// attached to a hidden axis still have a scale.
void CkuvPlot::enableAxis(int axisId, bool on)
{
    if (axisValid(axisId) && on != d_axisData[axisId]->isEnabled) {
        d_axisData[axisId]->isEnabled = on;
        updateLayout();
    }
}

void CkuvPlot::setAxisAutoScale(int axisId, bool on)
{
    // isValid stays untouched: switching off keeps the division last computed until something else
    // marks it out of date.
    if (axisValid(axisId) && on != d_axisData[axisId]->doAutoScale) {
        d_axisData[axisId]->doAutoScale = on;
        autoRefresh();
    }
}

void CkuvPlot::setAxisScale(int axisId, double min, double max, double stepSize)
{
    if (!axisValid(axisId))
        return;
    AxisData &d = *d_axisData[axisId];
    d.doAutoScale = false;
    d.isValid = false;
    d.minValue = min;
    d.maxValue = max;
    d.stepSize = stepSize;
    autoRefresh();
}

void CkuvPlot::setAxisScaleDiv(int axisId, const CkuvPlotScaleDiv &scaleDiv)
{
    if (!axisValid(axisId))
        return;
    AxisData &d = *d_axisData[axisId];
    d.doAutoScale = false;
    d.scaleDiv = scaleDiv;
    // Marked valid so that updateAxes() passes this division on unchanged. minValue, maxValue and
    // stepSize are not updated from it, so a later change of maxMajor, maxMinor or the engine
    // yields a division built from those three fields.
    d.isValid = true;
    autoRefresh();
}

void CkuvPlot::setAxisMaxMajor(int axisId, int maxMajor)
{
    if (!axisValid(axisId))
        return;
    // Clamped before the comparison, so 0 on an axis already at 1 counts as no change and causes
    // no refresh.
    maxMajor = std::min(std::max(maxMajor, 1), 10000);
    AxisData &d = *d_axisData[axisId];
    if (maxMajor != d.maxMajor) {
        d.maxMajor = maxMajor;
        d.isValid = false;
        autoRefresh();
    }
}

void CkuvPlot::setAxisMaxMinor(int axisId, int maxMinor)
{
    if (!axisValid(axisId))
        return;
    maxMinor = std::min(std::max(maxMinor, 0), 100);
    AxisData &d = *d_axisData[axisId];
    if (maxMinor != d.maxMinor) {
        d.maxMinor = maxMinor;
        d.isValid = false;
        autoRefresh();
    }
}

void CkuvPlot::setAxisLabelAlignment(int axisId, CkuvFlags<KUV::AlignmentFlag> alignment)
{
    if (axisValid(axisId))
        d_axisData[axisId]->scaleWidget->setLabelAlignment(alignment);
}

void CkuvPlot::setAxisLabelRotation(int axisId, double rotation)
{
    if (axisValid(axisId))
        d_axisData[axisId]->scaleWidget->setLabelRotation(rotation);
}

double CkuvPlot::transform(int axisId, double value) const
{
    return axisValid(axisId) ? canvasMap(axisId).transform(value) : 0.0;
}

double CkuvPlot::invTransform(int axisId, int pos) const
{
    return axisValid(axisId) ? canvasMap(axisId).invTransform(pos) : 0.0;
}

// Works in three passes: gather the data interval of each axis, bring each division and its widget
// up to date, then tell the items. The last pass stands apart because an item needs the divisions
// of both its axes, and these are final only after the second loop.
void CkuvPlot::updateAxes()
{
    CkuvPlotInterval intervals[AxisCount];
    for (CkuvPlotItem *item : itemList()) {
        if (!item->testItemAttribute(CkuvPlotItem::AutoScaled) || !item->isVisible())
            continue;
        const int xAxis = item->xAxis(), yAxis = item->yAxis();
        // One auto-scaled axis is enough to need the bounding rectangle. An interval gathered for
        // a fixed axis is ignored by the doAutoScale test below.
        if (!axisValid(xAxis) || !axisValid(yAxis) || !(axisAutoScale(xAxis) || axisAutoScale(yAxis)))
            continue;
        const CkuvRectF rect = item->boundingRect();
        // A negative width contributes nothing, while zero counts as a single value. An item with
        // left 2 and width 3 gives 2 to 5; joined with another's 4 to 9, the axis gets 2 to 9.
        if (rect.width() >= 0.0)
            intervals[xAxis] |= CkuvPlotInterval(rect.left(), rect.left() + rect.width());
        if (rect.height() >= 0.0)
            intervals[yAxis] |= CkuvPlotInterval(rect.top(), rect.top() + rect.height());
    }
    for (int axisId = 0; axisId < AxisCount; ++axisId) {
        AxisData &d = *d_axisData[axisId];
        // autoScale() works on these local copies, so the stored limits and step survive and apply
        // again once auto scaling goes off.
        double minValue = d.minValue, maxValue = d.maxValue, stepSize = d.stepSize;
        // With a valid interval the division is rebuilt on each call, since the data may have
        // changed. Without one the previous division stays or, if out of date, is built from the
        // stored limits.
        if (d.doAutoScale && intervals[axisId].isValid()) {
            d.isValid = false;
            minValue = intervals[axisId].minValue();
            maxValue = intervals[axisId].maxValue();
            d.scaleEngine->autoScale(d.maxMajor, minValue, maxValue, stepSize);
        }
        if (!d.isValid) {
            d.scaleDiv = d.scaleEngine->divideScale(minValue, maxValue, d.maxMajor, d.maxMinor, stepSize);
            d.isValid = true;
        }
        CkuvPlotScaleWidget *sw = d.scaleWidget;
        sw->setScaleDiv(d.scaleDiv);
        // Asked for after setScaleDiv(), so that the hint belongs to the new division.
        int start = 0, end = 0;
        sw->getBorderDistHint(start, end);
        sw->setBorderDist(start, end);
    }
    for (CkuvPlotItem *item : itemList())
        if (item->testItemInterest(CkuvPlotItem::WatchScales))
            item->updateScaleDiv(axisScaleDiv(item->xAxis()), axisScaleDiv(item->yAxis()));
}

} // namespace Zarvik
