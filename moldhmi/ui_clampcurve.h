/*
 * Builds two plots, one above the other, each with an icon to its left; the member pointers are
 * usable only after setupUi has run.
 */
#pragma once
// Form of the clamp curve page: the mould-close and mould-open plots.

#include "moldhmi/pageform.h"
#include "plot/kuvplot.h"

class Ui_ClampCurve {
public:
    Zarvik::CkuvPlot *moldCloseCurve;
    Zarvik::CkuvPlot *moldOpenCurve;
    Zarvik::CkuvLabel *ckuvLabel;
    Zarvik::CkuvLabel *ckuvLabel_2;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("ClampCurve");
        page->resize(696, 436);
        moldCloseCurve = place(new CkuvPlot(page), "moldCloseCurve", 70, 10, 520, 200);
        moldCloseCurve->setAutoReplot(false);
        // Same x and size as the plot above, which ends at 10 + 200 = 210, so 230 leaves a gap of
        // 20.
        moldOpenCurve = place(new CkuvPlot(page), "moldOpenCurve", 70, 230, 520, 200);
        ckuvLabel = image(page, "ckuvLabel", 10, 60, 48, 48, "./res/moldclose.png");
        ckuvLabel_2 = image(page, "ckuvLabel_2", 10, 270, 48, 48, "./res/moldopen.png");
        page->setWindowTitle(Zarvik::tr("Form"));
    }
};
