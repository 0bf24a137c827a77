/*
 * Builds the widgets of one page: two framed groups holding images, captions and number inputs,
 * made by the moldform helpers. setupUi names and sizes the page, fills the first group, then the
 * second, and calls translateUi last, because that method writes through the pointers setupUi has
 * just stored. The pointers stay public, so the code that owns the object reaches the widgets
 * directly.
 */
#pragma once
// Form of the nozzle carriage page.

#include "moldhmi/pageform.h"

// There is no constructor to null the pointers and no destructor to delete the widgets: nothing
// here may be used before setupUi has run.
class Ui_Nozzle {
public:
    Zarvik::CkuvFrame *ckuvFrame;
    Zarvik::CkuvLabel *ckuvLabel_2, *ckuvLabel_3, *ckuvLabel_4, *ckuvLabel_5, *ckuvLabel_6, *ckuvLabel_7;
    Zarvik::CkuvLabel *ckuvLabel_9, *ckuvLabel_11, *ckuvLabel_12, *ckuvLabel_26;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7, *ckuvDoubleSpinBoxSensor_8;
    Zarvik::CkuvFrame *ckuvFrame_2;
    Zarvik::CkuvLabel *ckuvLabel_14, *ckuvLabel_17, *ckuvLabel_15;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_10;
    Zarvik::CkuvSpinBoxSensor *ckuvSpinBoxSensor, *ckuvSpinBoxSensor_2;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("Nozzle");
        page->resize(696, 436);

        ckuvFrame = group(page, "ckuvFrame", 10, 10, 680, 221, 2, 16);
        // g is the parent handed to the helpers below. It is switched to ckuvFrame_2 halfway down,
        // so a line moved across that switch lands in the other group.
        CkuvFrame *g = ckuvFrame;
        ckuvLabel_2 = image(g, "ckuvLabel_2", 20, 6, 48, 42, "./res/nozzleadv.png");
        ckuvLabel_3 = caption(g, "ckuvLabel_3", 110, 10, 80, 32, 2, Centred);
        ckuvLabel_4 = caption(g, "ckuvLabel_4", 200, 10, 80, 32, 2, Centred);
        ckuvLabel_5 = image(g, "ckuvLabel_5", 320, 6, 48, 42, "./res/nozzleret.png");
        // Numbers do not follow positions: ckuvLabel_6 stands at x 510, to the right of
        // ckuvLabel_7 at 420, which is why translateUi gives 四段 to 7 and 五段 to 6.
        ckuvLabel_6 = caption(g, "ckuvLabel_6", 510, 10, 80, 32, 2, Centred);
        ckuvLabel_7 = caption(g, "ckuvLabel_7", 420, 10, 80, 32, 2, Centred);
        ckuvLabel_9 = caption(g, "ckuvLabel_9", 20, 100, 80, 32, 2);
        ckuvLabel_11 = caption(g, "ckuvLabel_11", 610, 60, 60, 32, 2, Centred);
        ckuvLabel_12 = caption(g, "ckuvLabel_12", 610, 100, 60, 32, 2, Centred);
        ckuvLabel_26 = caption(g, "ckuvLabel_26", 20, 60, 80, 32, 2);
        // The row at y 60 lines up with the speed caption and its mm/s label, the row at y 100
        // with the position caption and mm. Go by the coordinates when binding values: from left
        // to right the upper row is 1, 2, 6, 5 and the lower one 4, 3, 7, 8.
        ckuvDoubleSpinBoxSensor = input(g, "ckuvDoubleSpinBoxSensor", 110, 60);
        ckuvDoubleSpinBoxSensor_2 = input(g, "ckuvDoubleSpinBoxSensor_2", 200, 60);
        ckuvDoubleSpinBoxSensor_3 = input(g, "ckuvDoubleSpinBoxSensor_3", 220, 100);
        ckuvDoubleSpinBoxSensor_4 = input(g, "ckuvDoubleSpinBoxSensor_4", 130, 100);
        ckuvDoubleSpinBoxSensor_5 = input(g, "ckuvDoubleSpinBoxSensor_5", 510, 60);
        ckuvDoubleSpinBoxSensor_6 = input(g, "ckuvDoubleSpinBoxSensor_6", 420, 60);
        ckuvDoubleSpinBoxSensor_7 = input(g, "ckuvDoubleSpinBoxSensor_7", 400, 100);
        ckuvDoubleSpinBoxSensor_8 = input(g, "ckuvDoubleSpinBoxSensor_8", 490, 100);

        ckuvFrame_2 = group(page, "ckuvFrame_2", 10, 240, 680, 171, 2, 16);
        g = ckuvFrame_2;
        ckuvLabel_14 = caption(g, "ckuvLabel_14", 20, 90, 140, 32, 2);
        ckuvLabel_17 = caption(g, "ckuvLabel_17", 20, 50, 140, 32, 2);
        ckuvLabel_15 = caption(g, "ckuvLabel_15", 380, 90, 140, 32, 2);
        ckuvDoubleSpinBoxSensor_10 = input(g, "ckuvDoubleSpinBoxSensor_10", 540, 90, 120, 32);
        // The range is widened before the value is set, so that 19000 fits whatever maximum the
        // helper left.
        ckuvDoubleSpinBoxSensor_10->setMaximum(65535);
        ckuvDoubleSpinBoxSensor_10->setValue(19000);
        ckuvSpinBoxSensor = wholeInput(g, "ckuvSpinBoxSensor", 180, 50, 120, 32, false);
        ckuvSpinBoxSensor_2 = wholeInput(g, "ckuvSpinBoxSensor_2", 180, 90, 120, 32, false);

        translateUi(page);
    }

    // Sets texts only and creates nothing, so it can run again after setupUi, for instance to
    // refresh the captions.
    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_3->setText(tr("一段"));
        ckuvLabel_4->setText(tr("二段"));
        ckuvLabel_5->setText(tr(""));
        ckuvLabel_7->setText(tr("四段"));
        ckuvLabel_6->setText(tr("五段"));
        ckuvLabel_26->setText(tr("速度"));
        ckuvLabel_9->setText(tr("位置"));
        ckuvLabel_11->setText(tr("mm/s"));
        ckuvLabel_12->setText(tr("mm"));
        ckuvLabel_17->setText(tr("座台后退模式"));
        ckuvLabel_14->setText(tr("座台压力保持选项"));
        ckuvLabel_15->setText(tr("座台保持压力"));
        ckuvDoubleSpinBoxSensor_10->setPrefix(tr(""));
        ckuvDoubleSpinBoxSensor_10->setSuffix(tr("bar"));
    }
};
