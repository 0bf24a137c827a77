/*
 * Builds the injection form: an upper frame with six injection stages and the settings for
 * switching to holding pressure, and a lower frame with six holding stages. In both frames the
 * stages run from right to left, stage one being the rightmost column. setupUi creates the frames,
 * then their children, and calls translateUi once all pointers are set. The numbers in the field
 * names follow neither stage nor quantity, so code that binds values must go by the coordinates
 * given here.
 */
#pragma once
// Form of the injection page.

#include "moldhmi/pageform.h"
#include "window/widgets/kuvcombobox.h"

class Ui_Inje {
public:
    Zarvik::CkuvFrame *ckuvFrame;
    Zarvik::CkuvLabel *injeBG, *ckuvLabel_2, *ckuvLabel_3, *ckuvLabel_4, *ckuvLabel_5, *ckuvLabel_6;
    // The digit in these names is the stage number, unlike the digits in the ckuv names.
    Zarvik::CkuvLabel *segInje6, *segInje5, *segInje3, *segInje4, *segInje1, *segInje2;
    Zarvik::CkuvComboBox *turnHoldMode;
    Zarvik::CkuvLabel *ckuvLabel_13, *ckuvLabel_14, *ckuvLabel_15, *ckuvLabel_25, *ckuvLabel_26, *ckuvLabel_27;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7, *ckuvDoubleSpinBoxSensor_8, *ckuvDoubleSpinBoxSensor_9;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_10, *ckuvDoubleSpinBoxSensor_11, *ckuvDoubleSpinBoxSensor_12;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_13, *ckuvDoubleSpinBoxSensor_14, *ckuvDoubleSpinBoxSensor_15;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_16, *ckuvDoubleSpinBoxSensor_17, *ckuvDoubleSpinBoxSensor_18;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_19, *ckuvDoubleSpinBoxSensor_20, *ckuvDoubleSpinBoxSensor_21;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_22;
    Zarvik::CkuvFrame *ckuvFrame_2;
    Zarvik::CkuvLabel *segHold2, *ckuvLabel_17, *segHold1, *ckuvLabel_19, *segHold3, *segHold5, *segHold4, *segHold6;
    Zarvik::CkuvLabel *ckuvLabel_28, *ckuvLabel_29, *ckuvLabel_22;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_45, *ckuvDoubleSpinBoxSensor_46, *ckuvDoubleSpinBoxSensor_47;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_48, *ckuvDoubleSpinBoxSensor_49, *ckuvDoubleSpinBoxSensor_50;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_51, *ckuvDoubleSpinBoxSensor_52, *ckuvDoubleSpinBoxSensor_53;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_54, *ckuvDoubleSpinBoxSensor_55, *ckuvDoubleSpinBoxSensor_56;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("Inje");
        page->resize(696, 436);

        // The frames share one pixel row: this one covers y = 0 to 280 and the lower one starts at
        // 280. Together they fill the page, as 280 + 156 = 436.
        ckuvFrame = group(page, "ckuvFrame", 0, 0, 695, 281, 1, 0);
        CkuvFrame *g = ckuvFrame;
        injeBG = image(g, "injeBG", 10, 10, 51, 41, "./res/inject.png");
        ckuvLabel_2 = caption(g, "ckuvLabel_2", 10, 60, 80, 32, 1);
        ckuvLabel_3 = caption(g, "ckuvLabel_3", 10, 100, 80, 32, 1);
        ckuvLabel_4 = caption(g, "ckuvLabel_4", 10, 200, 100, 32, 1);
        ckuvLabel_5 = caption(g, "ckuvLabel_5", 10, 140, 80, 32, 1);
        ckuvLabel_6 = caption(g, "ckuvLabel_6", 10, 240, 100, 32, 1);
        // Stage n stands at x = 570 - 90 * (n - 1), so stage six is at 570 - 450 = 120. The
        // holding stages in the lower frame use the same columns.
        segInje6 = caption(g, "segInje6", 120, 10, 80, 32, 1, Centred);
        segInje5 = caption(g, "segInje5", 210, 10, 80, 32, 1, Centred);
        segInje3 = caption(g, "segInje3", 390, 10, 80, 32, 1, Centred);
        segInje4 = caption(g, "segInje4", 300, 10, 80, 32, 1, Centred);
        segInje1 = caption(g, "segInje1", 570, 10, 80, 32, 1, Centred);
        segInje2 = caption(g, "segInje2", 480, 10, 80, 32, 1, Centred);
        // No choices are added here; whoever fills this box also decides what each index means.
        turnHoldMode = place(new CkuvComboBox(g), "turnHoldMode", 120, 200, 100, 31);
        turnHoldMode->setFrame(true);
        ckuvLabel_13 = caption(g, "ckuvLabel_13", 240, 200, 100, 32, 1);
        ckuvLabel_14 = caption(g, "ckuvLabel_14", 240, 240, 100, 32, 1);
        ckuvLabel_15 = caption(g, "ckuvLabel_15", 460, 240, 100, 32, 1);
        ckuvLabel_25 = caption(g, "ckuvLabel_25", 652, 60, 32, 32, 1, Centred);
        // Wider than the unit labels above and below, to take the longer mm/s; it ends at 692,
        // just inside the 695 frame.
        ckuvLabel_26 = caption(g, "ckuvLabel_26", 652, 100, 40, 32, 1, Centred);
        ckuvLabel_27 = caption(g, "ckuvLabel_27", 652, 140, 32, 32, 1, Centred);
        // The pressure row is the one row numbered steadily from left to right, which is against
        // the stage order: field k belongs to stage 7 - k, so field 2 at 210 is stage five.
        ckuvDoubleSpinBoxSensor = input(g, "ckuvDoubleSpinBoxSensor", 120, 60);
        ckuvDoubleSpinBoxSensor_2 = input(g, "ckuvDoubleSpinBoxSensor_2", 210, 60);
        ckuvDoubleSpinBoxSensor_3 = input(g, "ckuvDoubleSpinBoxSensor_3", 300, 60);
        ckuvDoubleSpinBoxSensor_4 = input(g, "ckuvDoubleSpinBoxSensor_4", 390, 60);
        ckuvDoubleSpinBoxSensor_5 = input(g, "ckuvDoubleSpinBoxSensor_5", 480, 60);
        ckuvDoubleSpinBoxSensor_6 = input(g, "ckuvDoubleSpinBoxSensor_6", 570, 60);
        // The speed row is numbered out of order. From stage one to stage six the fields are 9,
        // 10, 8, 12, 7, 11.
        ckuvDoubleSpinBoxSensor_7 = input(g, "ckuvDoubleSpinBoxSensor_7", 210, 100);
        ckuvDoubleSpinBoxSensor_8 = input(g, "ckuvDoubleSpinBoxSensor_8", 390, 100);
        ckuvDoubleSpinBoxSensor_9 = input(g, "ckuvDoubleSpinBoxSensor_9", 570, 100);
        ckuvDoubleSpinBoxSensor_10 = input(g, "ckuvDoubleSpinBoxSensor_10", 480, 100);
        ckuvDoubleSpinBoxSensor_11 = input(g, "ckuvDoubleSpinBoxSensor_11", 120, 100);
        ckuvDoubleSpinBoxSensor_12 = input(g, "ckuvDoubleSpinBoxSensor_12", 300, 100);
        // The position row sits 20 to the left of the stage columns, so 550 belongs to the column
        // at 570. From stage one to stage six the fields are 13, 18, 14, 15, 16, 17.
        ckuvDoubleSpinBoxSensor_13 = input(g, "ckuvDoubleSpinBoxSensor_13", 550, 140);
        ckuvDoubleSpinBoxSensor_14 = input(g, "ckuvDoubleSpinBoxSensor_14", 370, 140);
        ckuvDoubleSpinBoxSensor_15 = input(g, "ckuvDoubleSpinBoxSensor_15", 280, 140);
        ckuvDoubleSpinBoxSensor_16 = input(g, "ckuvDoubleSpinBoxSensor_16", 190, 140);
        ckuvDoubleSpinBoxSensor_17 = input(g, "ckuvDoubleSpinBoxSensor_17", 100, 140);
        ckuvDoubleSpinBoxSensor_18 = input(g, "ckuvDoubleSpinBoxSensor_18", 460, 140);
        // The switchover settings pair with captions by row and column: 19 is pressure, 20
        // position, 21 time and 22 speed. They are wider than the stage fields, so width and
        // height are given explicitly.
        ckuvDoubleSpinBoxSensor_19 = input(g, "ckuvDoubleSpinBoxSensor_19", 120, 240, 100, 32);
        ckuvDoubleSpinBoxSensor_20 = input(g, "ckuvDoubleSpinBoxSensor_20", 350, 200, 100, 32);
        // The time field passes 3 as last argument, as the holding times below also do; the
        // neighbouring pressure, position and speed fields leave it at the default.
        ckuvDoubleSpinBoxSensor_21 = input(g, "ckuvDoubleSpinBoxSensor_21", 350, 240, 100, 32, 3);
        ckuvDoubleSpinBoxSensor_22 = input(g, "ckuvDoubleSpinBoxSensor_22", 570, 240, 100, 32);

        ckuvFrame_2 = group(page, "ckuvFrame_2", 0, 280, 695, 156, 1, 0);
        // Later children belong to the lower frame, with y counted from its top edge at 280 on the
        // page.
        g = ckuvFrame_2;
        segHold2 = caption(g, "segHold2", 480, 10, 80, 32, 1, Centred);
        ckuvLabel_17 = caption(g, "ckuvLabel_17", 10, 60, 80, 32, 1);
        segHold1 = caption(g, "segHold1", 570, 10, 80, 32, 1, Centred);
        ckuvLabel_19 = caption(g, "ckuvLabel_19", 10, 100, 80, 32, 1);
        segHold3 = caption(g, "segHold3", 390, 10, 80, 32, 1, Centred);
        segHold5 = caption(g, "segHold5", 210, 10, 80, 32, 1, Centred);
        segHold4 = caption(g, "segHold4", 300, 10, 80, 32, 1, Centred);
        segHold6 = caption(g, "segHold6", 120, 10, 80, 32, 1, Centred);
        ckuvLabel_28 = caption(g, "ckuvLabel_28", 652, 100, 32, 32, 1, Centred);
        ckuvLabel_29 = caption(g, "ckuvLabel_29", 652, 60, 32, 32, 1, Centred);
        ckuvLabel_22 = image(g, "ckuvLabel_22", 10, 10, 51, 41, "./res/hold.png");
        // Holding pressures are at y = 60 and holding times at y = 100, and their creation is
        // interleaved. From stage one to stage six the pressure fields are 49, 51, 47, 54, 45, 52.
        ckuvDoubleSpinBoxSensor_45 = input(g, "ckuvDoubleSpinBoxSensor_45", 210, 60);
        ckuvDoubleSpinBoxSensor_46 = input(g, "ckuvDoubleSpinBoxSensor_46", 570, 100, StageWidth, RowHeight, 3);
        // Width and height are spelled out only because the argument after them is needed; C++
        // cannot skip defaults in the middle. From stage one to stage six the time fields are 46,
        // 56, 48, 50, 53, 55.
        ckuvDoubleSpinBoxSensor_47 = input(g, "ckuvDoubleSpinBoxSensor_47", 390, 60);
        ckuvDoubleSpinBoxSensor_48 = input(g, "ckuvDoubleSpinBoxSensor_48", 390, 100, StageWidth, RowHeight, 3);
        ckuvDoubleSpinBoxSensor_49 = input(g, "ckuvDoubleSpinBoxSensor_49", 570, 60);
        ckuvDoubleSpinBoxSensor_50 = input(g, "ckuvDoubleSpinBoxSensor_50", 300, 100, StageWidth, RowHeight, 3);
        ckuvDoubleSpinBoxSensor_51 = input(g, "ckuvDoubleSpinBoxSensor_51", 480, 60);
        ckuvDoubleSpinBoxSensor_52 = input(g, "ckuvDoubleSpinBoxSensor_52", 120, 60);
        ckuvDoubleSpinBoxSensor_53 = input(g, "ckuvDoubleSpinBoxSensor_53", 210, 100, StageWidth, RowHeight, 3);
        ckuvDoubleSpinBoxSensor_54 = input(g, "ckuvDoubleSpinBoxSensor_54", 300, 60);
        ckuvDoubleSpinBoxSensor_55 = input(g, "ckuvDoubleSpinBoxSensor_55", 120, 100, StageWidth, RowHeight, 3);
        ckuvDoubleSpinBoxSensor_56 = input(g, "ckuvDoubleSpinBoxSensor_56", 480, 100, StageWidth, RowHeight, 3);

        translateUi(page);
    }

    // Needs the widgets made by setupUi, which calls it as its last step. It creates nothing and
    // leaves geometry and field values alone.
    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        segInje6->setText(tr("六段"));
        segInje5->setText(tr("五段"));
        segInje4->setText(tr("四段"));
        segInje3->setText(tr("三段"));
        segInje2->setText(tr("二段"));
        segInje1->setText(tr("一段"));
        ckuvLabel_2->setText(tr("压力"));
        ckuvLabel_3->setText(tr("速度"));
        ckuvLabel_5->setText(tr("位置"));
        ckuvLabel_25->setText(tr("Bar"));
        ckuvLabel_26->setText(tr("mm/s"));
        ckuvLabel_27->setText(tr("mm"));
        ckuvLabel_4->setText(tr("转保压模式"));
        ckuvLabel_13->setText(tr("转保压位置"));
        ckuvLabel_6->setText(tr("转保压压力"));
        ckuvLabel_14->setText(tr("转保压时间"));
        ckuvLabel_15->setText(tr("转保压速度"));
        segHold6->setText(tr("六段"));
        segHold5->setText(tr("五段"));
        segHold4->setText(tr("四段"));
        segHold3->setText(tr("三段"));
        segHold2->setText(tr("二段"));
        segHold1->setText(tr("一段"));
        ckuvLabel_17->setText(tr("压力"));
        ckuvLabel_19->setText(tr("时间"));
        // Label 29 is the upper unit at y = 60 and goes with pressure; label 28 at y = 100 goes
        // with time, so the numbers run upwards.
        ckuvLabel_29->setText(tr("Bar"));
        ckuvLabel_28->setText(tr("s"));
        ckuvDoubleSpinBoxSensor_19->setSuffix(tr(""));
        ckuvDoubleSpinBoxSensor_21->setSuffix(tr(""));
        ckuvDoubleSpinBoxSensor_22->setSuffix(tr(""));
    }
};
