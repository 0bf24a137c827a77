#pragma once
#include "kernel/kuvlist.h"
#include "kernel/variant/kuvvariant.h"
#include "plot/items/kuvplotabstractlegend.h"

namespace Zarvik {

class CkuvScrollBar;

// The legend widget beside a plot's canvas: for every item with legend entries it keeps the
// entry widgets (legend labels by default), made and deleted as the item's legend data changes,
// laid out in a dynamic grid inside a scroll view. Signals: "clicked(const CkuvVariant&, int)",
// "checked(const CkuvVariant&, bool, int)" with the item info and the entry's index.
class KUV_EXPORT CkuvPlotLegend : public CkuvPlotAbstractLegend {
public:
    explicit CkuvPlotLegend(CkuvWidget *parent = nullptr);
    ~CkuvPlotLegend() override;

    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;
    int heightForWidth(int width) const override;
    CkuvSize sizeHint() const override;

    void setMaxColumns(unsigned int columns);
    unsigned int maxColumns() const;
    // CkuvPlotLegendData::Mode given to entries whose data names no mode.
    void setDefaultItemMode(int mode);
    int defaultItemMode() const;

    CkuvWidget *contentsWidget();
    const CkuvWidget *contentsWidget() const;
    CkuvScrollBar *horizontalScrollBar() const;
    CkuvScrollBar *verticalScrollBar() const;

    CkuvWidget *legendWidget(const CkuvVariant &itemInfo) const;
    CkuvList<CkuvWidget *> legendWidgets(const CkuvVariant &itemInfo) const;
    CkuvVariant itemInfo(const CkuvWidget *widget) const;

    void renderLegend(CkuvPainter *painter, const CkuvRectF &rect, bool fillBackground) const override;
    bool isEmpty() const override;
    int scrollExtent(KUV::Orientation orientation) const override;
    void updateLegend(const CkuvVariant &itemInfo, const CkuvList<CkuvPlotLegendData> &data) override;

    virtual void renderItem(CkuvPainter *painter, const CkuvWidget *widget, const CkuvRectF &rect,
                            bool fillBackground) const;

protected:
    virtual CkuvWidget *createWidget(const CkuvPlotLegendData &data) const;
    virtual void updateWidget(CkuvWidget *widget, const CkuvPlotLegendData &data);

private:
    void updateTabOrder();
    void itemClicked();
    // The item and entry index of the legend widget that sent the current signal; false when
    // the sender is no entry of this legend.
    bool senderEntry(CkuvVariant &info, int &index) const;
    void itemChecked(bool on);

    class LegendView;
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
