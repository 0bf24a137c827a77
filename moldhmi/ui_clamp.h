/*
 * Lays out the mold closing and opening settings: two framed groups, each a grid of speed,
 * position and time fields under stage captions, with one stroke field above them. setupUi creates
 * the widgets, stores them in the public members, gives two fields the same id and ends by calling
 * translateUi, which fills in the texts. The members have no initial value, so setupUi has to run
 * before anything reads them, translateUi included. The numbers in the names don't follow the
 * order on screen.
 */
#pragma once
// Form of the clamp page.

#include "moldhmi/pageform.h"

class Ui_Clamp {
public:
    Zarvik::CkuvFrame *ckuvFrame;
    Zarvik::CkuvLabel *ckuvLabel_2, *ckuvLabel_3, *ckuvLabel_4, *ckuvLabel_5, *ckuvLabel_6, *ckuvLabel_7;
    Zarvik::CkuvLabel *ckuvLabel_9, *ckuvLabel_10, *ckuvLabel_11, *ckuvLabel_12, *ckuvLabel_13, *ckuvLabel_26;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3, *ckuvDoubleSpinBoxSensor_4;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6, *ckuvDoubleSpinBoxSensor_7;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_8, *ckuvDoubleSpinBoxSensor_9, *ckuvDoubleSpinBoxSensor_10;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_11;
    Zarvik::CkuvFrame *ckuvFrame_2;
    Zarvik::CkuvLabel *ckuvLabel_14, *ckuvLabel_15, *ckuvLabel_16, *ckuvLabel_17, *ckuvLabel_18, *ckuvLabel_19;
    Zarvik::CkuvLabel *ckuvLabel_20, *ckuvLabel_21, *ckuvLabel_22, *ckuvLabel_25, *ckuvLabel_23, *ckuvLabel_24;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_12, *ckuvDoubleSpinBoxSensor_13, *ckuvDoubleSpinBoxSensor_14;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_15, *ckuvDoubleSpinBoxSensor_16, *ckuvDoubleSpinBoxSensor_17;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_18, *ckuvDoubleSpinBoxSensor_19, *ckuvDoubleSpinBoxSensor_20;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_21, *ckuvDoubleSpinBoxSensor_22;
    Zarvik::CkuvLabel *ckuvLabel;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("Clamp");
        page->resize(696, 436);

        ckuvFrame = group(page, "ckuvFrame", 10, 50, 680, 181, 2, 16);
        // g is the parent of the widgets that follow, and their coordinates count from its corner,
        // not the page's: speed box 2 at 120, 60 in a group at 10, 50 stands at 130, 110 on the
        // page.
        CkuvFrame *g = ckuvFrame;
        ckuvLabel_2 = image(g, "ckuvLabel_2", 20, 6, 48, 42, "./res/moldclose.png");
        ckuvLabel_3 = caption(g, "ckuvLabel_3", 120, 10, 80, 32, 2, Centred);
        ckuvLabel_4 = caption(g, "ckuvLabel_4", 220, 10, 80, 32, 2, Centred);
        ckuvLabel_5 = caption(g, "ckuvLabel_5", 320, 10, 80, 32, 2, Centred);
        // Stage five, at x 520, is created before stage four, at x 420, so pair captions with
        // columns by x, not by number.
        ckuvLabel_6 = caption(g, "ckuvLabel_6", 520, 10, 80, 32, 2, Centred);
        ckuvLabel_7 = caption(g, "ckuvLabel_7", 420, 10, 80, 32, 2, Centred);
        ckuvLabel_9 = caption(g, "ckuvLabel_9", 20, 100, 80, 32, 2);
        ckuvLabel_10 = caption(g, "ckuvLabel_10", 20, 140, 80, 32, 2);
        ckuvLabel_11 = caption(g, "ckuvLabel_11", 610, 60, 60, 32, 2, Centred);
        ckuvLabel_12 = caption(g, "ckuvLabel_12", 610, 100, 60, 32, 2, Centred);
        ckuvLabel_13 = caption(g, "ckuvLabel_13", 610, 140, 60, 32, 2, Centred);
        ckuvLabel_26 = caption(g, "ckuvLabel_26", 20, 60, 80, 32, 2);
        ckuvDoubleSpinBoxSensor_2 = input(g, "ckuvDoubleSpinBoxSensor_2", 120, 60);
        ckuvDoubleSpinBoxSensor_3 = input(g, "ckuvDoubleSpinBoxSensor_3", 220, 60);
        ckuvDoubleSpinBoxSensor_4 = input(g, "ckuvDoubleSpinBoxSensor_4", 320, 60);
        ckuvDoubleSpinBoxSensor_5 = input(g, "ckuvDoubleSpinBoxSensor_5", 420, 60);
        ckuvDoubleSpinBoxSensor_6 = input(g, "ckuvDoubleSpinBoxSensor_6", 520, 60);
        // Four positions serve five speeds, so each box starts 60 right of a speed box, between
        // two stages: 180, 280, 380 and 480, which are boxes 7, 10, 8 and 9.
        ckuvDoubleSpinBoxSensor_7 = input(g, "ckuvDoubleSpinBoxSensor_7", 180, 100);
        ckuvDoubleSpinBoxSensor_8 = input(g, "ckuvDoubleSpinBoxSensor_8", 380, 100);
        ckuvDoubleSpinBoxSensor_9 = input(g, "ckuvDoubleSpinBoxSensor_9", 480, 100);
        ckuvDoubleSpinBoxSensor_10 = input(g, "ckuvDoubleSpinBoxSensor_10", 280, 100);
        ckuvDoubleSpinBoxSensor_11 = input(g, "ckuvDoubleSpinBoxSensor_11", 120, 140, 120, 32, 3);

        ckuvFrame_2 = group(page, "ckuvFrame_2", 10, 230, 680, 201, 2, 16);
        // From here on g is the opening group; a widget created above this line lands in the
        // closing group instead.
        g = ckuvFrame_2;
        ckuvLabel_14 = caption(g, "ckuvLabel_14", 20, 100, 80, 32, 2);
        ckuvLabel_15 = caption(g, "ckuvLabel_15", 20, 140, 80, 32, 2);
        ckuvLabel_16 = image(g, "ckuvLabel_16", 20, 6, 48, 42, "./res/moldopen.png");
        ckuvLabel_17 = caption(g, "ckuvLabel_17", 20, 60, 80, 32, 2);
        // Opening runs from right to left: translateUi names the column at x 530 stage one and the
        // one at x 130 stage five, the reverse of the closing group.
        ckuvLabel_18 = caption(g, "ckuvLabel_18", 330, 10, 80, 32, 2, Centred);
        ckuvLabel_19 = caption(g, "ckuvLabel_19", 130, 10, 80, 32, 2, Centred);
        ckuvLabel_20 = caption(g, "ckuvLabel_20", 230, 10, 80, 32, 2, Centred);
        ckuvLabel_21 = caption(g, "ckuvLabel_21", 530, 10, 80, 32, 2, Centred);
        ckuvLabel_22 = caption(g, "ckuvLabel_22", 430, 10, 80, 32, 2, Centred);
        ckuvLabel_25 = caption(g, "ckuvLabel_25", 610, 140, 60, 32, 2, Centred);
        ckuvLabel_23 = caption(g, "ckuvLabel_23", 610, 100, 60, 32, 2, Centred);
        ckuvLabel_24 = caption(g, "ckuvLabel_24", 610, 60, 60, 32, 2, Centred);
        ckuvDoubleSpinBoxSensor_12 = input(g, "ckuvDoubleSpinBoxSensor_12", 230, 60);
        ckuvDoubleSpinBoxSensor_13 = input(g, "ckuvDoubleSpinBoxSensor_13", 430, 60);
        ckuvDoubleSpinBoxSensor_14 = input(g, "ckuvDoubleSpinBoxSensor_14", 130, 60);
        ckuvDoubleSpinBoxSensor_15 = input(g, "ckuvDoubleSpinBoxSensor_15", 530, 60);
        ckuvDoubleSpinBoxSensor_16 = input(g, "ckuvDoubleSpinBoxSensor_16", 330, 60);
        ckuvDoubleSpinBoxSensor_17 = input(g, "ckuvDoubleSpinBoxSensor_17", 210, 100);
        // Here each of the five speeds has its own position, 20 left of the speed box: 110, 210,
        // 310, 410 and 510.
        ckuvDoubleSpinBoxSensor_18 = input(g, "ckuvDoubleSpinBoxSensor_18", 410, 100);
        ckuvDoubleSpinBoxSensor_19 = input(g, "ckuvDoubleSpinBoxSensor_19", 310, 100);
        ckuvDoubleSpinBoxSensor_20 = input(g, "ckuvDoubleSpinBoxSensor_20", 110, 100);
        // The position of the last opening stage takes the same id as the stroke field at the top
        // of the page, so change both calls together.
        bindId(2, ckuvDoubleSpinBoxSensor_20);
        ckuvDoubleSpinBoxSensor_21 = input(g, "ckuvDoubleSpinBoxSensor_21", 510, 100);
        ckuvDoubleSpinBoxSensor_22 = input(g, "ckuvDoubleSpinBoxSensor_22", 130, 140, 120, 32, 3);

        ckuvLabel = caption(page, "ckuvLabel", 10, 10, 120, 32, -1);
        ckuvDoubleSpinBoxSensor = input(page, "ckuvDoubleSpinBoxSensor", 140, 10, 160, 32);
        bindId(2, ckuvDoubleSpinBoxSensor);

        // Comes last because translateUi writes through the label pointers and the stroke field's,
        // which must be set by now.
        translateUi(page);
    }

    // Sets texts and creates nothing, so it can run again on a form that is already built. The two
    // image labels get no text.
    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        ckuvLabel_3->setText(tr("一段"));
        ckuvLabel_4->setText(tr("二段"));
        ckuvLabel_5->setText(tr("三段"));
        ckuvLabel_7->setText(tr("四段"));
        ckuvLabel_6->setText(tr("五段"));
        ckuvLabel_26->setText(tr("速度"));
        ckuvLabel_9->setText(tr("位置"));
        ckuvLabel_10->setText(tr("时间"));
        ckuvLabel_11->setText(tr("mm/s"));
        ckuvLabel_12->setText(tr("mm"));
        ckuvLabel_13->setText(tr("s"));
        ckuvLabel_19->setText(tr("五段"));
        ckuvLabel_20->setText(tr("四段"));
        ckuvLabel_18->setText(tr("三段"));
        ckuvLabel_22->setText(tr("二段"));
        ckuvLabel_21->setText(tr("一段"));
        ckuvLabel_17->setText(tr("速度"));
        ckuvLabel_14->setText(tr("位置"));
        ckuvLabel_15->setText(tr("时间"));
        ckuvLabel_24->setText(tr("mm/s"));
        ckuvLabel_23->setText(tr("mm"));
        ckuvLabel_25->setText(tr("s"));
        ckuvLabel->setText(tr("开模行程"));
        // The stroke field has no unit label beside it as the grid rows do, so its unit goes into
        // the field itself.
        ckuvDoubleSpinBoxSensor->setSuffix(tr("mm"));
    }
};
