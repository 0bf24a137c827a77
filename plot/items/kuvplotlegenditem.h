/*
 * Declares a legend drawn as a plot item on the canvas itself, together with the layout entries
 * that its grid places. Legend data of a plot item comes in through updateLegend, and a layout
 * entry pairs one such piece of data with the item it belongs to. Sizes are asked per entry from
 * the data, while the position of the whole legend is worked out from the canvas rectangle given
 * to geometry.
 */
#pragma once
#include "kernel/kuvflags.h"
#include "kernel/kuvmap.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpen.h"
#include "plot/items/kuvplotitem.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvPlotDynGridLayout;
class CkuvPlotLegendItem;

// One legend entry of an in-canvas legend, laid out by the legend's grid.
class KUV_EXPORT CkuvPlotLegendLayoutItem : public CkuvLayoutItem {
public:
    CkuvPlotLegendLayoutItem(const CkuvPlotLegendItem *legendItem, const CkuvPlotItem *plotItem);
    ~CkuvPlotLegendLayoutItem() override;

    const CkuvPlotItem *plotItem() const { return m_plotItem; }
    // Only replaces the stored copy; nothing is announced to a layout from here.
    void setData(const CkuvPlotLegendData &data) { m_data = data; }
    const CkuvPlotLegendData &data() const { return m_data; }

    CkuvFlags<KUV::Orientation> expandingDirections() const override;
    CkuvRect geometry() const override { return m_rect; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // An entry always takes up its cell, even when its data holds nothing to show.
    bool isEmpty() const override { return false; }
    CkuvSize maximumSize() const override;
    int minimumHeightForWidth(int width) const override;
    CkuvSize minimumSize() const override;
    CkuvSize sizeHint() const override;
    void setGeometry(const CkuvRect &rect) override { m_rect = rect; }

private:
    // Const, so an entry can read the legend's settings but not change them.
    const CkuvPlotLegendItem *m_legendItem;
    // Tells entries of different plot items apart, since the data alone does not name its source.
    const CkuvPlotItem *m_plotItem;
    CkuvPlotLegendData m_data;
    CkuvRect m_rect;
};

// A legend drawn inside the canvas, in a corner or centred, with one entry per legend entry of
// the plot's items.
class KUV_EXPORT CkuvPlotLegendItem : public CkuvPlotItem {
public:
    enum BackgroundMode { LegendBackground = 0, ItemBackground = 1 };

    explicit CkuvPlotLegendItem();
    ~CkuvPlotLegendItem() override;

    int rtti() const override;

    // Flags of KUV::AlignmentFlag.
    void setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment);
    CkuvFlags<KUV::AlignmentFlag> alignment() const;
    void setMaxColumns(unsigned int columns);
    unsigned int maxColumns() const;
    // Has no effect; the legend has no margin of its own.
    void setMargin(int margin);
    int margin() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setItemMargin(int margin);
    int itemMargin() const;
    void setItemSpacing(int spacing);
    int itemSpacing() const;
    void setFont(const CkuvFont &font);
    CkuvFont font() const;
    void setBorderDistance(int distance);
    int borderDistance() const;
    void setBorderRadius(double radius);
    double borderRadius() const;
    void setBorderPen(const CkuvPen &pen);
    CkuvPen borderPen() const;
    void setBackgroundBrush(const CkuvBrush &brush);
    CkuvBrush backgroundBrush() const;
    // Takes an int, so the values to pass are those of BackgroundMode, 0 or 1.
    void setBackgroundMode(int mode);
    int backgroundMode() const;
    void setTextPen(const CkuvPen &pen);
    CkuvPen textPen() const;

    void draw(CkuvPainter *painter, const CkuvPlotScaleMap &xMap, const CkuvPlotScaleMap &yMap,
              const CkuvRectF &canvasRect) const override;
    void clearLegend();
    // The list may hold several entries for one item, as with a bar chart that has one per bar
    // title.
    void updateLegend(const CkuvPlotItem *item, const CkuvList<CkuvPlotLegendData> &data) override;

    // Depends on the canvas rectangle, so a result is good only for the rectangle it was asked
    // with.
    virtual CkuvRect geometry(const CkuvRectF &canvasRect) const;
    virtual CkuvSize minimumSize(const CkuvPlotLegendData &data) const;
    virtual int heightForWidth(const CkuvPlotLegendData &data, int width) const;

    CkuvList<const CkuvPlotItem *> plotItems() const;
    // A list, because one plot item can own several entries.
    CkuvList<CkuvRect> legendGeometries(const CkuvPlotItem *item) const;

protected:
    virtual void drawLegendData(CkuvPainter *painter, const CkuvPlotItem *item, const CkuvPlotLegendData &data,
                                const CkuvRectF &rect) const;
    virtual void drawBackground(CkuvPainter *painter, const CkuvRectF &rect) const;

private:
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
