/*
 * Builds the page's two stacked plots, each with an icon and a caption at its left, and keeps
 * pointers to them that have no value until setupUi has run.
 */
#pragma once
// Form of the charging curve page: the rotation-speed and back-pressure plots.

#include "moldhmi/pageform.h"
#include "plot/kuvplot.h"

class Ui_ChargeCurve {
public:
    Zarvik::CkuvPlot *ckuvPlot;
    Zarvik::CkuvPlot *ckuvPlot_2;
    Zarvik::CkuvLabel *ckuvLabel, *ckuvLabel_2, *ckuvLabel_3, *ckuvLabel_4;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        using Zarvik::tr;
        page->setName("ChargeCurve");
        page->resize(696, 436);
        ckuvPlot = place(new CkuvPlot(page), "ckuvPlot", 80, 40, 521, 171);
        // The second row repeats the first 210 lower: plot 40 to 250, icon 80 to 290, caption 120
        // to 330, so move all three together.
        ckuvPlot_2 = place(new CkuvPlot(page), "ckuvPlot_2", 80, 250, 521, 171);
        ckuvLabel = image(page, "ckuvLabel", 20, 80, 42, 42, "./res/charge.png");
        ckuvLabel_2 = image(page, "ckuvLabel_2", 20, 290, 42, 42, "./res/charge.png");
        ckuvLabel_3 = caption(page, "ckuvLabel_3", 20, 120, 60, 32, 1, Centred);
        ckuvLabel_4 = caption(page, "ckuvLabel_4", 20, 330, 60, 32, 1, Centred);
        page->setWindowTitle(tr("Form"));
        ckuvLabel_3->setText(tr("转速"));
        ckuvLabel_4->setText(tr("背压"));
    }
};
