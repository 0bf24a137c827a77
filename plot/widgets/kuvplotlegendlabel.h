#pragma once
#include "kernel/tools/kuvimage.h"
#include "plot/items/kuvplotlegenddata.h"
#include "plot/items/kuvplottextlabel.h"

namespace Zarvik {

// One legend entry: an icon and a text that can act as a push button (clickable mode) or a
// check button (checkable mode). Signals: "pressed()", "released()", "clicked()",
// "checked(bool)".
class KUV_EXPORT CkuvPlotLegendLabel : public CkuvPlotTextLabel {
public:
    explicit CkuvPlotLegendLabel(CkuvWidget *parent = nullptr);
    ~CkuvPlotLegendLabel() override;

    void setData(const CkuvPlotLegendData &data);
    const CkuvPlotLegendData &data() const;

    // CkuvPlotLegendData::Mode.
    void setItemMode(int mode);
    int itemMode() const;
    void setSpacing(int spacing);
    int spacing() const;
    void setText(const CkuvPlotText &text) override;
    void setIcon(const CkuvImage &icon);
    CkuvImage icon() const;

    void setChecked(bool on);
    bool isChecked() const;
    void setDown(bool down);
    bool isDown() const;

    CkuvSize sizeHint() const override;

protected:
    void paintEvent(CkuvPaintEvent *event) override;
    void mousePressEvent(CkuvMouseEvent *event) override;
    void mouseReleaseEvent(CkuvMouseEvent *event) override;
    void keyPressEvent(CkuvKeyEvent *event) override;
    void keyReleaseEvent(CkuvKeyEvent *event) override;

private:
    CkuvSize buttonShift() const;
    void updateIndent();

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
