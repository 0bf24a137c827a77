/*
 * Builds a page with a tab widget on the left and a column of six captioned, read-only values
 * beside it. setupUi creates the widgets through the moldform helpers and ends with translateUi,
 * which needs all of their pointers to fill in captions and units. No tab is added here, so the
 * tab widget starts empty.
 */
#pragma once
// Form of the combined nozzle carriage page.

#include "moldhmi/pageform.h"
#include "window/widgets/kuvtabwidget.h"

// The pointers hold nothing usable until setupUi has run, and the class deletes none of the
// widgets.
class Ui_NozzleIntergrated {
public:
    Zarvik::CkuvTabWidget *ckuvTabWidget;
    Zarvik::CkuvLabel *ckuvLabel_28, *ckuvLabel_29;
    Zarvik::CkuvFrame *ckuvFrame_3;
    Zarvik::CkuvLabel *ckuvLabel_31, *ckuvLabel_26, *ckuvLabel_8, *ckuvLabel_30;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("NozzleIntergrated");
        page->resize(800, 476);
        ckuvTabWidget = place(new CkuvTabWidget(page), "ckuvTabWidget", 2, 2, 696, 468);
        // Each caption sits 30 above its value and the pairs repeat every 60. The numbers are out
        // of order, so match them by height: ckuvLabel_28 at 160 heads ckuvDoubleSpinBoxSensor_3
        // at 190, and ckuvLabel_29 at 280 heads ckuvDoubleSpinBoxSensor_5 at 310.
        ckuvLabel_28 = valueCaption(page, "ckuvLabel_28", 160);
        ckuvLabel_29 = valueCaption(page, "ckuvLabel_29", 280);
        ckuvFrame_3 = separator(page, 40, 360);
        ckuvLabel_31 = valueCaption(page, "ckuvLabel_31", 340);
        ckuvLabel_26 = valueCaption(page, "ckuvLabel_26", 100);
        ckuvLabel_8 = valueCaption(page, "ckuvLabel_8", 40);
        ckuvLabel_30 = valueCaption(page, "ckuvLabel_30", 220);
        ckuvDoubleSpinBoxSensor = valueDisplay(page, "ckuvDoubleSpinBoxSensor", 70, 0);
        ckuvDoubleSpinBoxSensor_2 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_2", 130, 3);
        ckuvDoubleSpinBoxSensor_3 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_3", 190, -1);
        ckuvDoubleSpinBoxSensor_4 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_4", 250, -1);
        ckuvDoubleSpinBoxSensor_5 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_5", 310, -1);
        ckuvDoubleSpinBoxSensor_6 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_6", 370, 0);
        translateUi(page);
    }

    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_8->setText(tr("开模总数"));
        ckuvLabel_26->setText(tr("全程计时"));
        ckuvLabel_28->setText(tr("座台位置"));
        ckuvLabel_30->setText(tr("座台速度"));
        ckuvLabel_29->setText(tr("马达施力"));
        ckuvLabel_31->setText(tr("座台时间"));
        // The units follow the captions from top to bottom: count, seconds, millimetres,
        // millimetres per second, newtons, seconds.
        ckuvDoubleSpinBoxSensor->setSuffix(tr("cnt"));
        ckuvDoubleSpinBoxSensor_2->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_3->setSuffix(tr("mm"));
        ckuvDoubleSpinBoxSensor_4->setSuffix(tr("mm/s"));
        ckuvDoubleSpinBoxSensor_5->setSuffix(tr("N"));
        ckuvDoubleSpinBoxSensor_6->setSuffix(tr("s"));
    }
};
