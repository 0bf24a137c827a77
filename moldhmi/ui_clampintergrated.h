/*
 * Lays out a tab area and a column of seven captioned readouts. setupUi creates every widget,
 * stores its pointer and then calls translateUi, which writes the captions and unit suffixes
 * through those pointers, so translateUi must not run first. No tabs are added and no readings are
 * set here; other code reaches the widgets through the public members.
 */
#pragma once
// Form of the combined clamp page.

#include "moldhmi/pageform.h"
#include "window/widgets/kuvtabwidget.h"

class Ui_ClampIntergrated {
public:
    Zarvik::CkuvTabWidget *ckuvTabWidget;
    Zarvik::CkuvLabel *ckuvLabel_28, *ckuvLabel_30, *ckuvLabel_29, *ckuvLabel_31, *ckuvLabel_27;
    Zarvik::CkuvFrame *ckuvFrame_3;
    Zarvik::CkuvLabel *ckuvLabel_8, *ckuvLabel_26;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("ClampIntergrated");
        page->resize(800, 475);
        ckuvTabWidget = place(new CkuvTabWidget(page), "ckuvTabWidget", 2, 2, 696, 468);
        // The number is the vertical position. Each caption stands 30 above its readout, so 210
        // here belongs to the readout at 240; creation order and label numbers do not follow the
        // order on screen.
        ckuvLabel_28 = valueCaption(page, "ckuvLabel_28", 210);
        ckuvLabel_30 = valueCaption(page, "ckuvLabel_30", 330);
        ckuvLabel_29 = valueCaption(page, "ckuvLabel_29", 270);
        ckuvLabel_31 = valueCaption(page, "ckuvLabel_31", 390);
        ckuvLabel_27 = valueCaption(page, "ckuvLabel_27", 150);
        ckuvFrame_3 = separator(page, 30, 408);
        ckuvLabel_8 = valueCaption(page, "ckuvLabel_8", 30);
        ckuvLabel_26 = valueCaption(page, "ckuvLabel_26", 90);
        ckuvDoubleSpinBoxSensor = valueDisplay(page, "ckuvDoubleSpinBoxSensor", 60, 0);
        // The last argument goes with the unit set in translateUi: 0 for cnt, 3 for s, and 2 for
        // mm, mm/s and N. Change the two together.
        ckuvDoubleSpinBoxSensor_2 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_2", 120, 3);
        ckuvDoubleSpinBoxSensor_3 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_3", 180, 2);
        ckuvDoubleSpinBoxSensor_4 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_4", 240, 2);
        ckuvDoubleSpinBoxSensor_5 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_5", 300, 2);
        ckuvDoubleSpinBoxSensor_6 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_6", 360, 3);
        ckuvDoubleSpinBoxSensor_7 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_7", 420, 3);
        translateUi(page);
    }

    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_8->setText(tr("开模总数"));
        ckuvLabel_26->setText(tr("全程计时"));
        ckuvLabel_27->setText(tr("模座位置"));
        ckuvLabel_28->setText(tr("模座速度"));
        ckuvLabel_29->setText(tr("马达施力"));
        ckuvLabel_30->setText(tr("关模时间"));
        ckuvLabel_31->setText(tr("开模时间"));
        // Suffixes pair with captions by position: this readout at 60 belongs to ckuvLabel_8 at
        // 30.
        ckuvDoubleSpinBoxSensor->setSuffix(tr("cnt"));
        ckuvDoubleSpinBoxSensor_2->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_3->setSuffix(tr("mm"));
        ckuvDoubleSpinBoxSensor_4->setSuffix(tr("mm/s"));
        ckuvDoubleSpinBoxSensor_5->setSuffix(tr("N"));
        ckuvDoubleSpinBoxSensor_6->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_7->setSuffix(tr("s"));
    }
};
