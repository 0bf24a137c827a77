/*
 * Builds the ejector form: an upper frame with the forward settings on the left and the backward
 * settings on the right, and a lower frame with mode, count and vibration distance. setupUi
 * creates each frame before its children and calls translateUi last, since that writes through the
 * label and field pointers. Choices, limits and values are not set here, so the fields mean
 * nothing until other code fills them.
 */
#pragma once
// Form of the ejector page.

#include "moldhmi/pageform.h"
#include "window/widgets/kuvcombobox.h"

class Ui_Eje {
public:
    Zarvik::CkuvFrame *ckuvFrame;
    Zarvik::CkuvLabel *ckuvLabel_2, *ckuvLabel_3, *ckuvLabel_4, *ckuvLabel_5, *ckuvLabel_6, *ckuvLabel_7, *ckuvLabel_9;
    Zarvik::CkuvLabel *ckuvLabel_10, *ckuvLabel_11, *ckuvLabel_12, *ckuvLabel_26, *ckuvLabel_16, *ckuvLabel_18;
    Zarvik::CkuvLabel *ckuvLabel_13;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7, *ckuvDoubleSpinBoxSensor_8, *ckuvDoubleSpinBoxSensor_9;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_10, *ckuvDoubleSpinBoxSensor_11, *ckuvDoubleSpinBoxSensor_12;
    Zarvik::CkuvFrame *ckuvFrame_2;
    Zarvik::CkuvLabel *ckuvLabel_14, *ckuvLabel_15, *ckuvLabel_17;
    Zarvik::CkuvComboBox *ckuvComboBox;
    Zarvik::CkuvSpinBoxSensor *ckuvSpinBoxSensor;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_13;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace moldform;
        page->setName("Eje");
        page->resize(696, 436);

        ckuvFrame = group(page, "ckuvFrame", 10, 20, 680, 221, 2, 16);
        CkuvFrame *g = ckuvFrame;
        ckuvLabel_2 = image(g, "ckuvLabel_2", 20, 6, 48, 42, "./res/eject_adv.png");
        // The forward half runs from stage two at x = 110 to stage one at x = 200, while the
        // backward half runs from stage one at 420 to stage two at 510. Stage one is therefore the
        // inner column on both sides.
        ckuvLabel_3 = caption(g, "ckuvLabel_3", 110, 10, 80, 32, 2, Centred);
        ckuvLabel_4 = caption(g, "ckuvLabel_4", 200, 10, 80, 32, 2, Centred);
        ckuvLabel_5 = image(g, "ckuvLabel_5", 320, 6, 48, 42, "./res/eject_back.png");
        ckuvLabel_6 = caption(g, "ckuvLabel_6", 510, 10, 80, 32, 2, Centred);
        ckuvLabel_7 = caption(g, "ckuvLabel_7", 420, 10, 80, 32, 2, Centred);
        ckuvLabel_9 = caption(g, "ckuvLabel_9", 20, 100, 80, 32, 2);
        ckuvLabel_10 = caption(g, "ckuvLabel_10", 20, 140, 80, 32, 2);
        ckuvLabel_11 = caption(g, "ckuvLabel_11", 610, 60, 60, 32, 2, Centred);
        ckuvLabel_12 = caption(g, "ckuvLabel_12", 610, 100, 60, 32, 2, Centred);
        ckuvLabel_26 = caption(g, "ckuvLabel_26", 20, 60, 80, 32, 2);
        ckuvLabel_16 = caption(g, "ckuvLabel_16", 20, 180, 80, 32, 2);
        ckuvLabel_18 = caption(g, "ckuvLabel_18", 310, 180, 80, 32, 2);
        ckuvLabel_13 = caption(g, "ckuvLabel_13", 310, 140, 80, 32, 2);
        // Speed row. By column the fields are forward two, forward one, then backward two in field
        // 5 and backward one in field 6, so numbers and stages run in different orders.
        ckuvDoubleSpinBoxSensor = input(g, "ckuvDoubleSpinBoxSensor", 110, 60);
        ckuvDoubleSpinBoxSensor_2 = input(g, "ckuvDoubleSpinBoxSensor_2", 200, 60);
        // The position row is offset by 20 from the speed row, to the right in the forward half
        // and to the left in the backward half. Field 3 at 220 is forward stage one and field 8 at
        // 400 is backward stage one.
        ckuvDoubleSpinBoxSensor_3 = input(g, "ckuvDoubleSpinBoxSensor_3", 220, 100);
        ckuvDoubleSpinBoxSensor_4 = input(g, "ckuvDoubleSpinBoxSensor_4", 130, 100);
        ckuvDoubleSpinBoxSensor_5 = input(g, "ckuvDoubleSpinBoxSensor_5", 510, 60);
        ckuvDoubleSpinBoxSensor_6 = input(g, "ckuvDoubleSpinBoxSensor_6", 420, 60);
        ckuvDoubleSpinBoxSensor_7 = input(g, "ckuvDoubleSpinBoxSensor_7", 490, 100);
        ckuvDoubleSpinBoxSensor_8 = input(g, "ckuvDoubleSpinBoxSensor_8", 400, 100);
        // Delay and time exist once per direction, not per stage, so these fields are wider. They
        // have no unit label beside them; translateUi gives them a suffix in seconds instead.
        // Fields 9 and 10 are forward, 11 and 12 backward.
        ckuvDoubleSpinBoxSensor_9 = input(g, "ckuvDoubleSpinBoxSensor_9", 110, 140, 160, 32, 3);
        ckuvDoubleSpinBoxSensor_10 = input(g, "ckuvDoubleSpinBoxSensor_10", 110, 180, 160, 32, 3);
        ckuvDoubleSpinBoxSensor_11 = input(g, "ckuvDoubleSpinBoxSensor_11", 400, 140, 160, 32, 3);
        ckuvDoubleSpinBoxSensor_12 = input(g, "ckuvDoubleSpinBoxSensor_12", 400, 180, 160, 32, 3);

        ckuvFrame_2 = group(page, "ckuvFrame_2", 10, 280, 680, 151, 2, 16);
        g = ckuvFrame_2;
        ckuvLabel_14 = caption(g, "ckuvLabel_14", 20, 50, 80, 32, 2);
        ckuvLabel_15 = caption(g, "ckuvLabel_15", 20, 90, 80, 32, 2);
        ckuvLabel_17 = caption(g, "ckuvLabel_17", 20, 10, 80, 32, 2);
        ckuvComboBox = place(new CkuvComboBox(g), "ckuvComboBox", 110, 10, 120, 32);
        // The combo box is made with place and not with a field helper, so its focus policy has to
        // be set here.
        ckuvComboBox->setFocusPolicy(InputFocus);
        // The ejection count is a whole number, hence the integer spin box where the other numeric
        // fields on this form are double ones.
        ckuvSpinBoxSensor = wholeInput(g, "ckuvSpinBoxSensor", 110, 50, 120, 32, true);
        ckuvDoubleSpinBoxSensor_13 = input(g, "ckuvDoubleSpinBoxSensor_13", 110, 90, 120, 32, 2);

        translateUi(page);
    }

    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        // Label 3 is the left column and carries stage two; keep these texts in step with the
        // mirrored columns in setupUi.
        ckuvLabel_3->setText(tr("二段"));
        ckuvLabel_4->setText(tr("一段"));
        ckuvLabel_5->setText(tr(""));
        ckuvLabel_7->setText(tr("一段"));
        ckuvLabel_6->setText(tr("二段"));
        ckuvLabel_26->setText(tr("速度"));
        ckuvLabel_9->setText(tr("位置"));
        ckuvLabel_10->setText(tr("延迟"));
        ckuvLabel_13->setText(tr("延迟"));
        ckuvLabel_16->setText(tr("时间"));
        ckuvLabel_18->setText(tr("时间"));
        ckuvLabel_11->setText(tr("mm/s"));
        ckuvLabel_12->setText(tr("mm"));
        ckuvDoubleSpinBoxSensor_9->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_10->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_11->setSuffix(tr("s"));
        ckuvDoubleSpinBoxSensor_12->setSuffix(tr("s"));
        ckuvLabel_17->setText(tr("托模方式"));
        ckuvLabel_14->setText(tr("托模次数"));
        ckuvLabel_15->setText(tr("震动距离"));
        ckuvDoubleSpinBoxSensor_13->setSuffix(tr("mm"));
    }
};
