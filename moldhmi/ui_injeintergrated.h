/*
 * Lays out a tab area and a column of eight captioned readouts for the injection side. setupUi
 * creates the widgets, and translateUi then gives each caption its text and each readout its unit,
 * so it relies on all pointers being set. The tab area starts without pages and the readouts
 * without values; both are reached through the public members.
 */
#pragma once
// Form of the combined injection page.

#include "moldhmi/pageform.h"
#include "window/widgets/kuvtabwidget.h"

class Ui_InjeIntergrated {
public:
    Zarvik::CkuvFrame *ckuvFrame_3;
    Zarvik::CkuvLabel *ckuvLabel_27, *ckuvLabel_28, *ckuvLabel_8, *ckuvLabel_30, *ckuvLabel_31;
    Zarvik::CkuvTabWidget *ckuvTabWidget;
    Zarvik::CkuvLabel *ckuvLabel_26, *ckuvLabel_29, *ckuvLabel_32;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7, *ckuvDoubleSpinBoxSensor_8;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("InjeIntergrated");
        page->resize(800, 475);
        ckuvFrame_3 = separator(page, 10, 460);
        ckuvLabel_27 = valueCaption(page, "ckuvLabel_27", 120);
        ckuvLabel_28 = valueCaption(page, "ckuvLabel_28", 180);
        // The column begins at 0 and steps by 60, with each readout 30 below its caption. The
        // eighth pair therefore has its caption at 420 and its readout at 450.
        ckuvLabel_8 = valueCaption(page, "ckuvLabel_8", 0);
        // The extra 88 is passed for just the three switchover captions, whose texts have five
        // characters where the others have four.
        ckuvLabel_30 = valueCaption(page, "ckuvLabel_30", 300, 88);
        ckuvLabel_31 = valueCaption(page, "ckuvLabel_31", 360, 88);
        ckuvTabWidget = place(new CkuvTabWidget(page), "ckuvTabWidget", 2, 2, 696, 468);
        ckuvLabel_26 = valueCaption(page, "ckuvLabel_26", 60);
        ckuvLabel_29 = valueCaption(page, "ckuvLabel_29", 240);
        ckuvLabel_32 = valueCaption(page, "ckuvLabel_32", 420, 88);
        // The last argument goes with the unit: 0 for cnt, 3 for s, and 2 for the rest. A changed
        // suffix in translateUi may need a change here.
        ckuvDoubleSpinBoxSensor = valueDisplay(page, "ckuvDoubleSpinBoxSensor", 30, 0);
        ckuvDoubleSpinBoxSensor_2 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_2", 90, 3);
        ckuvDoubleSpinBoxSensor_3 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_3", 150, 2);
        ckuvDoubleSpinBoxSensor_4 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_4", 210, 2);
        ckuvDoubleSpinBoxSensor_5 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_5", 270, 2);
        ckuvDoubleSpinBoxSensor_6 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_6", 330, 3);
        ckuvDoubleSpinBoxSensor_7 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_7", 390, 2);
        ckuvDoubleSpinBoxSensor_8 = valueDisplay(page, "ckuvDoubleSpinBoxSensor_8", 450, 2);
        translateUi(page);
    }

    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_8->setText(tr("开模总数"));
        ckuvLabel_26->setText(tr("全程计时"));
        ckuvLabel_27->setText(tr("射出位置"));
        ckuvLabel_28->setText(tr("射出速度"));
        ckuvLabel_29->setText(tr("马达施力"));
        ckuvLabel_30->setText(tr("转保压时间"));
        ckuvLabel_31->setText(tr("转保压位置"));
        ckuvLabel_32->setText(tr("转保压压力"));
        ckuvDoubleSpinBoxSensor->setSuffix(tr("cnt"));
        ckuvDoubleSpinBoxSensor_2->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_3->setSuffix(tr("mm"));
        ckuvDoubleSpinBoxSensor_4->setSuffix(tr("mm/s"));
        ckuvDoubleSpinBoxSensor_5->setSuffix(tr("N"));
        // The last three readouts describe the switch to holding pressure, in the order time,
        // position, pressure, matching the captions at 300, 360 and 420.
        ckuvDoubleSpinBoxSensor_6->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_7->setSuffix(tr("mm"));
        ckuvDoubleSpinBoxSensor_8->setSuffix(tr("bar"));
    }
};
