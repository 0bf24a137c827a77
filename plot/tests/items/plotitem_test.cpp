// Plot items, their dictionary, series items and legend data.
#include "plot/items/kuvplotdict.h"
#include "plot/items/kuvplotlegenddata.h"
#include "plot/items/kuvplotseriesitem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// A dictionary that records what attached items ask of their plot.
class RecordingDict : public CkuvPlotDict {
public:
    // Logs true for an attach and false for a detach, then lets the base class change the list. A
    // move within the z order therefore shows up as false followed by true.
    void attachItem(CkuvPlotItem *item, bool on) override
    {
        attaches.push_back(on);
        CkuvPlotDict::attachItem(item, on);
    }
    // Only counts, so a test can compare the number before and after a setter.
    void autoRefresh() override { ++refreshes; }
    // Asks the item for its data during the call, so lastLegend holds what the item offered at its
    // latest update.
    void updateLegend(const CkuvPlotItem *item) override
    {
        ++legendUpdates;
        lastLegend = item->legendData();
    }
    std::vector<bool> attaches;
    int refreshes = 0;
    int legendUpdates = 0;
    CkuvList<CkuvPlotLegendData> lastLegend;
};

// Smallest concrete item. kind is what rtti() reports, deaths points to a counter that must
// outlive the item, and withIcon decides whether the legend gets an image. The z value is set in
// the constructor, before any dictionary could be told of it.
class Item : public CkuvPlotItem {
public:
    explicit Item(double z = 0.0, int kind = 0, int *deaths = nullptr) : kind(kind), deaths(deaths) { setZ(z); }
    ~Item() override
    {
        if (deaths)
            ++*deaths;
    }
    int rtti() const override { return kind; }
    void draw(CkuvPainter *, const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &) const override {}
    // The null image returned by default leads to legend data without an icon role.
    CkuvImage legendIcon(int, const CkuvSizeF &size) const override
    {
        return withIcon ? defaultIcon(CkuvBrush(CkuvRgba(255, 0, 0)), size) : CkuvImage();
    }
    // Hands the size straight to defaultIcon, so odd sizes can be tried without going through the
    // legend.
    CkuvImage icon(const CkuvSizeF &s) const { return defaultIcon(CkuvBrush(CkuvRgba(0, 0, 255)), s); }
    int kind;
    int *deaths;
    bool withIcon = false;
};

// Series item with fixed answers: it has no samples but reports a data rectangle, and it stores
// the ranges and the rectangle of interest it is given instead of using them.
class Series : public CkuvPlotSeriesItem {
public:
    using CkuvPlotSeriesItem::CkuvPlotSeriesItem;
    void drawSeries(CkuvPainter *, const CkuvPlotScaleMap &, const CkuvPlotScaleMap &, const CkuvRectF &, int from,
                    int to) const override
    {
        drawn.push_back({from, to});
    }
    void dataChanged() override { CkuvPlotSeriesItem::dataChanged(); }
    void setRectOfInterest(const CkuvRectF &r) override { interest = r; }
    CkuvRectF dataRect() const override { return CkuvRectF(1, 2, 3, 4); }
    unsigned int dataSize() const override { return 0; }
    // Mutable because drawSeries is const but has to record its range.
    mutable std::vector<std::pair<int, int>> drawn;
    CkuvRectF interest;
};

std::vector<double> zs(const CkuvPlotItemList &list)
{
    std::vector<double> out;
    for (CkuvPlotItem *i : list)
        out.push_back(i->z());
    return out;
}

} // namespace

TEST(PlotDict, KeepsItemsSortedByZWithInsertionOrderForTies)
{
    RecordingDict dict;
    dict.setAutoDelete(false);
    // b has the lowest z and goes first although it is attached second. a and c tie at 20, so a
    // stays ahead as the earlier one.
    Item a(20), b(10), c(20);
    a.attach(&dict);
    b.attach(&dict);
    c.attach(&dict);
    ASSERT_EQ(dict.itemList().size(), 3);
    EXPECT_EQ(dict.itemList().at(0), &b);
    EXPECT_EQ(dict.itemList().at(1), &a);
    EXPECT_EQ(dict.itemList().at(2), &c);

    // Same z: nothing at all; new z: out and back in, one refresh.
    const size_t before = dict.attaches.size();
    const int refreshes = dict.refreshes;
    b.setZ(10);
    EXPECT_EQ(dict.attaches.size(), before);
    EXPECT_EQ(dict.refreshes, refreshes);
    // From 10 to 30 b moves from the front to the back. The list is sorted on insertion, so the
    // item has to be taken out and put in again.
    b.setZ(30);
    // Must be an ASSERT, because the next two lines index the new entries.
    ASSERT_EQ(dict.attaches.size(), before + 2);
    EXPECT_FALSE(dict.attaches[before]);
    EXPECT_TRUE(dict.attaches[before + 1]);
    EXPECT_EQ(dict.refreshes, refreshes + 1);
    EXPECT_EQ(zs(dict.itemList()), (std::vector<double>{20, 20, 30}));
    EXPECT_EQ(dict.itemList().at(2), &b);

    // Attaching again to the same plot does nothing.
    a.attach(&dict);
    EXPECT_EQ(dict.attaches.size(), before + 2);
    a.detach();
    b.detach();
    c.detach();
    EXPECT_TRUE(dict.itemList().isEmpty());
}

TEST(PlotDict, FiltersByKindAndDetachesSelectively)
{
    int deaths = 0;
    // Auto-delete is left on here, so the items live on the heap and the dictionary owns those
    // still attached when it dies.
    auto *dict = new CkuvPlotDict;
    auto *curve1 = new Item(1, 5, &deaths);
    auto *grid = new Item(2, 1, &deaths);
    auto *curve2 = new Item(3, 5, &deaths);
    for (Item *i : {curve1, grid, curve2})
        i->attach(dict);
    // Kind 0 stands for every item, 5 matches the two curves, and 10 matches none.
    EXPECT_EQ(dict->itemList(0).size(), 3);
    EXPECT_EQ(dict->itemList(5).size(), 2);
    EXPECT_EQ(dict->itemList(10).size(), 0);

    // With false the matching items are only detached. Both curves now belong to the test, which
    // has to delete them or attach them again.
    dict->detachItems(5, false);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(curve1->dict(), nullptr);
    EXPECT_EQ(curve2->dict(), nullptr);
    EXPECT_EQ(grid->dict(), dict);
    EXPECT_EQ(grid->plot(), nullptr); // a bare dictionary is no plot widget

    // Deleting an attached item detaches it; deleting the dictionary deletes the rest.
    curve1->attach(dict);
    // First death. The list drops from two items to the grid alone, so the dictionary keeps no
    // pointer to the deleted curve.
    delete curve1;
    EXPECT_EQ(dict->itemList().size(), 1);
    // Second death, the grid. curve2 was detached earlier and is not touched, hence the separate
    // delete below.
    delete dict;
    EXPECT_EQ(deaths, 2);
    delete curve2;
}

TEST(PlotDict, WithoutAutoDeleteItemsSurviveTheDictionary)
{
    int deaths = 0;
    // Declared outside the inner block so that it outlives the dictionary. The dictionary's
    // destructor has to reset the item's pointer, or dict() would still point to a dead object.
    Item keep(0, 0, &deaths);
    {
        CkuvPlotDict dict;
        dict.setAutoDelete(false);
        keep.attach(&dict);
    }
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(keep.dict(), nullptr);
}

TEST(PlotItem, AxisIdsOutsideTheirPairAreIgnored)
{
    RecordingDict dict;
    dict.setAutoDelete(false);
    Item item;
    item.attach(&dict);
    // Read after attach, so that only the calls below count.
    int r = dict.refreshes;
    // An x axis is 2 or 3 and a y axis 0 or 1. An id that is valid for the other direction is
    // refused like one out of range, and a refused id causes no refresh.
    for (int bad : {-1, 0, 1, 4, 99}) {
        item.setXAxis(bad);
        EXPECT_EQ(item.xAxis(), 2);
    }
    for (int bad : {-1, 2, 3, 4}) {
        item.setYAxis(bad);
        EXPECT_EQ(item.yAxis(), 0);
    }
    EXPECT_EQ(dict.refreshes, r);
    item.setAxes(0, 1); // x refused, y taken; notified anyway
    EXPECT_EQ(item.xAxis(), 2);
    EXPECT_EQ(item.yAxis(), 1);
    EXPECT_EQ(dict.refreshes, r + 1);
    // The two ids are checked separately: 3 is taken for x while 7 leaves y at 1.
    item.setAxes(3, 7);
    EXPECT_EQ(item.xAxis(), 3);
    EXPECT_EQ(item.yAxis(), 1);
    item.detach();
}

TEST(PlotItem, SettersNotifyOnlyOnChange)
{
    RecordingDict dict;
    dict.setAutoDelete(false);
    Item item;
    item.attach(&dict);
    int r = dict.refreshes;
    // These three calls repeat the values a new item already has.
    item.setVisible(true);
    item.setRenderHint(CkuvPlotItem::Antialiased, false);
    item.setItemInterest(CkuvPlotItem::WatchLegends, false);
    EXPECT_EQ(dict.refreshes, r);
    item.hide();
    item.setRenderHint(CkuvPlotItem::Antialiased, true);
    EXPECT_EQ(dict.refreshes, r + 2);
    EXPECT_TRUE(item.testRenderHint(CkuvPlotItem::Antialiased));
    EXPECT_FALSE(item.isVisible());
    // The thread count is stored without a refresh, so the total stays at r + 2.
    item.setRenderThreadCount(4);
    EXPECT_EQ(item.renderThreadCount(), 4u);
    EXPECT_EQ(dict.refreshes, r + 2);
    item.detach();
}

TEST(PlotItem, LegendOnlyForItemsShownInLegend)
{
    RecordingDict dict;
    dict.setAutoDelete(false);
    Item item;
    item.attach(&dict);
    // A plain item starts with ShowInLegend off. The title and icon size are stored, but neither
    // they nor legendChanged() reach the dictionary.
    item.setTitle(CkuvString::fromAscii("pressure"));
    item.setLegendIconSize(CkuvSize(12, 6));
    item.legendChanged();
    EXPECT_EQ(dict.legendUpdates, 0);

    // Switching the attribute on sends the update itself, with the title set earlier.
    item.setItemAttribute(CkuvPlotItem::ShowInLegend, true);
    EXPECT_EQ(dict.legendUpdates, 1);
    ASSERT_EQ(dict.lastLegend.size(), 1);
    // No icon: only the title.
    EXPECT_TRUE(dict.lastLegend.at(0).hasRole(CkuvPlotLegendData::TitleRole));
    EXPECT_FALSE(dict.lastLegend.at(0).hasRole(CkuvPlotLegendData::IconRole));
    EXPECT_EQ(dict.lastLegend.at(0).title().text(), CkuvString::fromAscii("pressure"));

    // A plain field of the test class, so changing it notifies nobody. The new icon is seen only
    // once legendChanged() asks for the data again.
    item.withIcon = true;
    item.setTitle(CkuvString::fromAscii("pressure")); // unchanged: no update
    EXPECT_EQ(dict.legendUpdates, 1);
    item.legendChanged();
    ASSERT_EQ(dict.lastLegend.size(), 1);
    const CkuvImage icon = dict.lastLegend.at(0).icon();
    ASSERT_FALSE(icon.isNull());
    // The size set while the item was still outside the legend, 12 by 6, is the one passed to
    // legendIcon().
    EXPECT_EQ(icon.width(), 12);
    EXPECT_EQ(icon.height(), 6);
    item.detach();
}

TEST(PlotItem, DefaultIconAndRectangles)
{
    Item item;
    EXPECT_TRUE(item.icon(CkuvSizeF(0, 10)).isNull());
    EXPECT_TRUE(item.icon(CkuvSizeF(10, -1)).isNull());
    EXPECT_TRUE(item.icon(CkuvSizeF(0.5, 4)).isNull()); // truncates to no pixel
    const CkuvImage icon = item.icon(CkuvSizeF(6, 4));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), 6);

    const CkuvRectF none = item.boundingRect();
    // The negative size marks a rectangle that is not valid, meaning the item has no bounds of its
    // own.
    EXPECT_EQ(none, CkuvRectF(1, 1, -2, -2));
    CkuvPlotScaleMap x, y;
    x.setScaleInterval(10, 0);
    x.setPaintInterval(0, 100);
    y.setScaleInterval(0, 5);
    y.setPaintInterval(50, 0);
    // Both rectangles start at the first end of each interval and use the absolute distance as
    // size. Reversed ends are not swapped: scale x from 10 to 0 gives left 10 and width 10, paint
    // y from 50 to 0 gives top 50 and height 50.
    EXPECT_EQ(item.scaleRect(x, y), CkuvRectF(10, 0, 10, 5));
    EXPECT_EQ(item.paintRect(x, y), CkuvRectF(0, 50, 100, 50));
    // Starting at 1 shows that the hint really writes its results.
    double l = 1, t = 1, r = 1, b = 1;
    item.getCanvasMarginHint(x, y, CkuvRectF(), l, t, r, b);
    EXPECT_EQ(l + t + r + b, 0.0);
}

TEST(PlotSeriesItem, DefaultsDrawRangeAndScaleInterest)
{
    Series a(CkuvString::fromAscii("a"));
    Series b(CkuvPlotText(CkuvString::fromAscii("b")));
    for (Series *s : {&a, &b}) {
        EXPECT_EQ(s->orientation(), KUV::Vertical);
        EXPECT_TRUE(s->testItemInterest(CkuvPlotItem::WatchScales));
        EXPECT_EQ(s->boundingRect(), CkuvRectF(1, 2, 3, 4));
    }
    CkuvPlotScaleMap m;
    // A null painter is enough, as drawSeries only records. draw() passes the range on as (0, -1).
    a.draw(nullptr, m, m, CkuvRectF());
    ASSERT_EQ(a.drawn.size(), 1u);
    EXPECT_EQ(a.drawn[0], std::make_pair(0, -1));
    // The two scale divisions become one rectangle: x from 2 to 7 gives width 5, y from -1 to 3
    // gives height 4.
    a.updateScaleDiv(CkuvPlotScaleDiv(2, 7), CkuvPlotScaleDiv(-1, 3));
    EXPECT_EQ(a.interest, CkuvRectF(2, -1, 5, 4));

    RecordingDict dict;
    dict.setAutoDelete(false);
    a.attach(&dict);
    // Needed for legend updates to get through. It sends one itself, so the counters are read
    // afterwards.
    a.setItemAttribute(CkuvPlotItem::ShowInLegend, true);
    const int legend = dict.legendUpdates, r = dict.refreshes;
    a.setOrientation(KUV::Vertical);
    EXPECT_EQ(dict.refreshes, r);
    // A real change of orientation gives one legend update and one refresh, while repeating the
    // old value gives neither.
    a.setOrientation(KUV::Horizontal);
    EXPECT_EQ(dict.legendUpdates, legend + 1);
    EXPECT_EQ(dict.refreshes, r + 1);
    a.detach();
}

TEST(PlotLegendData, RolesAndConversions)
{
    CkuvPlotLegendData empty;
    EXPECT_FALSE(empty.isValid());
    // A role that was not set falls back to a default instead of failing: mode 0, a null icon, an
    // empty title, an invalid value.
    EXPECT_EQ(empty.mode(), 0);
    EXPECT_TRUE(empty.icon().isNull());
    EXPECT_TRUE(empty.title().isEmpty());
    EXPECT_FALSE(empty.value(7).isValid());

    CkuvPlotLegendData a, b;
    // The title may be stored as a standard string or as a CkuvString, and both read back as the
    // same text.
    a.setValue(CkuvPlotLegendData::TitleRole, CkuvVariant(std::string("flow")));
    b.setValue(CkuvPlotLegendData::TitleRole, CkuvVariant(CkuvString::fromAscii("flow")));
    EXPECT_EQ(a.title().text(), b.title().text());
    EXPECT_EQ(a.title().text(), CkuvString::fromAscii("flow"));

    a.setValue(CkuvPlotLegendData::ModeRole, CkuvVariant(2));
    EXPECT_EQ(a.mode(), 2);
    // Replaces the 2. Text that is no number converts to 0, the same result as for a missing mode.
    a.setValue(CkuvPlotLegendData::ModeRole, CkuvVariant(CkuvString::fromAscii("x")));
    EXPECT_EQ(a.mode(), 0);
    // An icon role holding something else than an image gives a null image.
    a.setValue(CkuvPlotLegendData::IconRole, CkuvVariant(3));
    EXPECT_TRUE(a.icon().isNull());
    // Repeated calls have to return the same id, since stored values are recognised by it.
    EXPECT_EQ(CkuvPlotLegendData::textTypeId(), CkuvPlotLegendData::textTypeId());
    EXPECT_GE(CkuvPlotLegendData::textTypeId(), 0);
}
