// Every plot class that records itself in the class-name chain answers its
// own name from className(), whatever it derives from.

#include "plot/items/kuvplotabstractlegend.h"
#include "plot/items/kuvplottextlabel.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplot.h"
#include "plot/widgets/kuvplotabstractscale.h"
#include "plot/widgets/kuvplotcanvas.h"
#include "plot/widgets/kuvplotdyngridlayout.h"
#include "plot/widgets/kuvplotscalewidget.h"
#include "plot/widgets/kuvplotslider.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Zarvik;

namespace {

// The smallest legend: the abstract one's name is the one it answers.
class BareLegend : public CkuvPlotAbstractLegend {
public:
    explicit BareLegend(CkuvWidget *parent) : CkuvPlotAbstractLegend(parent) {}
    void renderLegend(CkuvPainter *, const CkuvRectF &, bool) const override {}
    bool isEmpty() const override { return true; }
    void updateLegend(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &) override {}
};

// An alias rather than a subclass: the suite gets its own name, while `top`, the parent of every
// host widget, comes from the shared fixture.
typedef plottest::WidgetTest PlotClassName;

} // namespace

TEST_F(PlotClassName, IsTheMostDerivedClass)
{
    // Each factory hands its object back as a CkuvObject pointer, so both checks go through the
    // base class and the answer can't come from the static type. The canvas case has to build a
    // whole plot, since it takes the canvas from one.
    struct Case {
        const char *name;
        std::function<CkuvObject *(CkuvWidget *)> make;
    } cases[] = {
        {"CkuvPlot", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlot(h); }},
        {"CkuvPlotCanvas", [](CkuvWidget *h) -> CkuvObject * { return (new CkuvPlot(h))->canvas(); }},
        {"CkuvPlotScaleWidget", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlotScaleWidget(h); }},
        {"CkuvPlotAbstractScale", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlotAbstractScale(h); }},
        {"CkuvPlotSlider", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlotSlider(h); }},
        {"CkuvPlotTextLabel", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlotTextLabel(h); }},
        {"CkuvPlotDynGridLayout", [](CkuvWidget *h) -> CkuvObject * { return new CkuvPlotDynGridLayout(h); }},
        {"CkuvPlotAbstractLegend", [](CkuvWidget *h) -> CkuvObject * { return new BareLegend(h); }},
    };
    for (const Case &c : cases) {
        // A new host for each pass keeps the cases apart: the object is made under this widget,
        // and the host goes out of scope when the pass ends.
        CkuvWidget host(&top);
        CkuvObject *o = c.make(&host);
        // A null ends the whole test here, so the dereferences below are not reached and the later
        // cases do not run.
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->className(), c.name);
        EXPECT_TRUE(o->inherits(c.name)) << c.name;
    }
}
