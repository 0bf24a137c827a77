/*
 * Builds the charging form from two framed groups with a loose row of fields between them. setupUi
 * creates the frames first, because they are the parents of the fields inside them, and finishes
 * with translateUi, which needs all the label pointers to be set. Captions, fields and units are
 * tied together only by their coordinates, so moving one means moving its partners. Widget numbers
 * are no guide to meaning; the x and y of a field decide which stage and quantity it stands for.
 */
#pragma once
// Form of the charging page.

#include "moldhmi/pageform.h"

class Ui_DCharge {
public:
    Zarvik::CkuvFrame *ckuvFrame;
    Zarvik::CkuvLabel *ckuvLabel_3, *ckuvLabel_4, *ckuvLabel_5, *ckuvLabel_6, *ckuvLabel_7, *ckuvLabel_9;
    Zarvik::CkuvLabel *ckuvLabel_10, *ckuvLabel_11, *ckuvLabel_12, *ckuvLabel_13, *ckuvLabel_26;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3, *ckuvDoubleSpinBoxSensor_4;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6, *ckuvDoubleSpinBoxSensor_7;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_8, *ckuvDoubleSpinBoxSensor_9, *ckuvDoubleSpinBoxSensor_10;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_11, *ckuvDoubleSpinBoxSensor_12, *ckuvDoubleSpinBoxSensor_13;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_14, *ckuvDoubleSpinBoxSensor_15, *ckuvDoubleSpinBoxSensor_16;
    Zarvik::CkuvFrame *ckuvFrame_2;
    Zarvik::CkuvLabel *ckuvLabel_14, *ckuvLabel_17, *ckuvLabel_19, *ckuvLabel_20, *ckuvLabel_23, *ckuvLabel_24;
    Zarvik::CkuvLabel *ckuvLabel_21, *ckuvLabel_22, *ckuvLabel_25, *ckuvLabel_28;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_19, *ckuvDoubleSpinBoxSensor_20, *ckuvDoubleSpinBoxSensor_21;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_22, *ckuvDoubleSpinBoxSensor_23, *ckuvDoubleSpinBoxSensor_24;
    Zarvik::CkuvLabel *ckuvLabel_15, *ckuvLabel_16, *ckuvLabel_27;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_17, *ckuvDoubleSpinBoxSensor_18;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("DCharge");
        page->resize(696, 436);

        // The vertical bands must not overlap: this frame ends at 2 + 181 = 183, the loose row
        // covers 190 to 222, and the second frame runs from 230 to 431 on a page 436 high.
        ckuvFrame = group(page, "ckuvFrame", 10, 2, 680, 181, 2, 16);
        // Parent for the calls that follow. Child coordinates count from the frame's corner, not
        // from the page, which is why both groups start their rows near 10.
        CkuvFrame *g = ckuvFrame;
        ckuvLabel_3 = caption(g, "ckuvLabel_3", 100, 10, 80, 32, 2, Centred);
        ckuvLabel_4 = caption(g, "ckuvLabel_4", 200, 10, 80, 32, 2, Centred);
        ckuvLabel_5 = caption(g, "ckuvLabel_5", 300, 10, 80, 32, 2, Centred);
        // The numbers are swapped here: ckuvLabel_6 heads the fifth stage at x = 500 and
        // ckuvLabel_7 the fourth at x = 400.
        ckuvLabel_6 = caption(g, "ckuvLabel_6", 500, 10, 80, 32, 2, Centred);
        ckuvLabel_7 = caption(g, "ckuvLabel_7", 400, 10, 80, 32, 2, Centred);
        ckuvLabel_9 = caption(g, "ckuvLabel_9", 10, 100, 80, 32, 2);
        ckuvLabel_10 = caption(g, "ckuvLabel_10", 10, 140, 80, 32, 2);
        ckuvLabel_11 = caption(g, "ckuvLabel_11", 610, 60, 48, 32, 2, Centred);
        ckuvLabel_12 = caption(g, "ckuvLabel_12", 610, 100, 48, 32, 2, Centred);
        ckuvLabel_13 = caption(g, "ckuvLabel_13", 610, 140, 48, 32, 2, Centred);
        ckuvLabel_26 = caption(g, "ckuvLabel_26", 10, 60, 80, 32, 2);
        // Stage fields come in pairs down each column, even numbers for pressure at y = 60 and odd
        // for speed at y = 100. Stage n stands at x = 100 * n, so fields 6 and 7 at 300 belong to
        // stage three.
        ckuvDoubleSpinBoxSensor_2 = input(g, "ckuvDoubleSpinBoxSensor_2", 100, 60);
        ckuvDoubleSpinBoxSensor_3 = input(g, "ckuvDoubleSpinBoxSensor_3", 100, 100);
        ckuvDoubleSpinBoxSensor_4 = input(g, "ckuvDoubleSpinBoxSensor_4", 200, 60);
        ckuvDoubleSpinBoxSensor_5 = input(g, "ckuvDoubleSpinBoxSensor_5", 200, 100);
        ckuvDoubleSpinBoxSensor_6 = input(g, "ckuvDoubleSpinBoxSensor_6", 300, 60);
        ckuvDoubleSpinBoxSensor_7 = input(g, "ckuvDoubleSpinBoxSensor_7", 300, 100);
        ckuvDoubleSpinBoxSensor_8 = input(g, "ckuvDoubleSpinBoxSensor_8", 400, 60);
        ckuvDoubleSpinBoxSensor_9 = input(g, "ckuvDoubleSpinBoxSensor_9", 400, 100);
        ckuvDoubleSpinBoxSensor_10 = input(g, "ckuvDoubleSpinBoxSensor_10", 500, 60);
        ckuvDoubleSpinBoxSensor_11 = input(g, "ckuvDoubleSpinBoxSensor_11", 500, 100);
        // The position row is shifted 20 to the right of the stage columns and is not numbered in
        // order: from left to right it is 15, 16, 14, 12, 13 for stages one to five. Bind values
        // by x, so this field at 420 is the position of stage four.
        ckuvDoubleSpinBoxSensor_12 = input(g, "ckuvDoubleSpinBoxSensor_12", 420, 140);
        ckuvDoubleSpinBoxSensor_13 = input(g, "ckuvDoubleSpinBoxSensor_13", 520, 140);
        ckuvDoubleSpinBoxSensor_14 = input(g, "ckuvDoubleSpinBoxSensor_14", 320, 140);
        ckuvDoubleSpinBoxSensor_15 = input(g, "ckuvDoubleSpinBoxSensor_15", 120, 140);
        ckuvDoubleSpinBoxSensor_16 = input(g, "ckuvDoubleSpinBoxSensor_16", 220, 140);

        ckuvFrame_2 = group(page, "ckuvFrame_2", 10, 230, 680, 201, 2, 16);
        // From here on g means the lower frame. A field added above this line would land in the
        // upper one.
        g = ckuvFrame_2;
        ckuvLabel_14 = caption(g, "ckuvLabel_14", 10, 100, 80, 32, 2);
        ckuvLabel_17 = caption(g, "ckuvLabel_17", 10, 60, 80, 32, 2);
        ckuvLabel_19 = caption(g, "ckuvLabel_19", 120, 10, 80, 32, 2, Centred);
        ckuvLabel_20 = caption(g, "ckuvLabel_20", 220, 10, 80, 32, 2, Centred);
        // The two second-unit labels are numbered against their order on screen: 23 belongs to the
        // lower cooling timer at y = 110 and 24 to the upper one at y = 60.
        ckuvLabel_23 = caption(g, "ckuvLabel_23", 610, 110, 48, 32, 2, Centred);
        ckuvLabel_24 = caption(g, "ckuvLabel_24", 610, 60, 48, 32, 2, Centred);
        ckuvLabel_21 = caption(g, "ckuvLabel_21", 370, 60, 120, 32, 2, LeftCentred);
        ckuvLabel_22 = caption(g, "ckuvLabel_22", 370, 110, 120, 32, 2, LeftCentred);
        ckuvLabel_25 = caption(g, "ckuvLabel_25", 300, 60, 48, 32, 2, Centred);
        ckuvLabel_28 = caption(g, "ckuvLabel_28", 300, 110, 48, 32, 2, Centred);
        // These four fields go round the grid instead of row by row. The front retract column
        // holds speed in 19 and distance in 20; the rear one holds speed in 22 and distance in 21.
        ckuvDoubleSpinBoxSensor_19 = input(g, "ckuvDoubleSpinBoxSensor_19", 120, 60);
        ckuvDoubleSpinBoxSensor_20 = input(g, "ckuvDoubleSpinBoxSensor_20", 120, 100);
        ckuvDoubleSpinBoxSensor_21 = input(g, "ckuvDoubleSpinBoxSensor_21", 210, 100);
        ckuvDoubleSpinBoxSensor_22 = input(g, "ckuvDoubleSpinBoxSensor_22", 210, 60);
        // The cooling timers pass their own size, 100 by 32, instead of relying on the default
        // that the stage fields use.
        ckuvDoubleSpinBoxSensor_23 = input(g, "ckuvDoubleSpinBoxSensor_23", 500, 60, 100, 32);
        ckuvDoubleSpinBoxSensor_24 = input(g, "ckuvDoubleSpinBoxSensor_24", 500, 110, 100, 32);

        // This row has the page itself as parent, so its coordinates are page coordinates and y =
        // 190 falls between the two frames.
        ckuvLabel_15 = caption(page, "ckuvLabel_15", 20, 190, 120, 32, 2);
        ckuvLabel_16 = caption(page, "ckuvLabel_16", 310, 190, 80, 32, 2);
        ckuvLabel_27 = caption(page, "ckuvLabel_27", 510, 190, 60, 32, 2, Centred);
        ckuvDoubleSpinBoxSensor_17 = input(page, "ckuvDoubleSpinBoxSensor_17", 160, 190, 120, 32);
        ckuvDoubleSpinBoxSensor_18 = input(page, "ckuvDoubleSpinBoxSensor_18", 410, 190);

        translateUi(page);
    }

    // Only sets texts and creates nothing, so it can run again on a form that is already set up
    // without disturbing layout or field values.
    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_3->setText(tr("一段"));
        ckuvLabel_4->setText(tr("二段"));
        ckuvLabel_5->setText(tr("三段"));
        ckuvLabel_7->setText(tr("四段"));
        ckuvLabel_6->setText(tr("五段"));
        ckuvLabel_26->setText(tr("压力"));
        ckuvLabel_9->setText(tr("速度"));
        ckuvLabel_10->setText(tr("位置"));
        ckuvLabel_11->setText(tr("Bar"));
        ckuvLabel_12->setText(tr("RPM"));
        ckuvLabel_13->setText(tr("mm"));
        ckuvLabel_19->setText(tr("前射退"));
        ckuvLabel_20->setText(tr("后射退"));
        ckuvLabel_17->setText(tr("速度"));
        ckuvLabel_14->setText(tr("距离"));
        ckuvLabel_25->setText(tr("mm/s"));
        ckuvLabel_28->setText(tr("mm"));
        ckuvLabel_21->setText(tr("冷却计时1"));
        ckuvLabel_22->setText(tr("冷却计时2"));
        ckuvLabel_24->setText(tr("s"));
        ckuvLabel_23->setText(tr("s"));
        ckuvLabel_15->setText(tr("定速退速度"));
        ckuvLabel_16->setText(tr("背压"));
        ckuvLabel_27->setText(tr("mm/s"));
    }
};
