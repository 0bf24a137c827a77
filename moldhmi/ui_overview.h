/*
 * Lays out a status page from pictures, disabled progress bars and number fields that all have the
 * page itself as parent, so every coordinate is a page coordinate. setupUi creates them through
 * the private helpers picture, bar and field or directly through moldform::place, sets ranges and
 * starting values, and finishes with translateUi. That last step adds the captions and units and
 * needs every pointer it touches to be set already. A picture and the field that belongs to it are
 * tied only by their positions.
 */
#pragma once
// Form of the overview page: the machine picture with the axis block, the
// barrel temperatures, the step times and the cycle counters.

#include "moldhmi/customslider.h"
#include "moldhmi/pageform.h"
#include "window/styles/kuvpalette.h"

// As with the other forms, the pointers are unset until setupUi has run. The numbers in the field
// names come from no layout order, so check the coordinates before wiring a value to one.
class Ui_OverView {
public:
    Zarvik::CkuvLabel *machine, *layoutBG, *moldBG, *ejeBG, *injeBG, *nozzleBG, *pv, *stickBG, *cycleLabel;
    Zarvik::CkuvLabel *openMoldCLabel, *closeMoldBG, *nozzleAdvBG, *injeAdvBG, *holdBG, *coolBG;
    Zarvik::CkuvLabel *chargeBG, *injeBackBG, *nozzleBackBG, *openMoldBG, *ejeBG_2;
    Zarvik::CustomSlider *modlProgress, *modlProgress_2, *modlProgress_3, *modlProgress_4;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor, *ckuvDoubleSpinBoxSensor_2, *ckuvDoubleSpinBoxSensor_3;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_4, *ckuvDoubleSpinBoxSensor_5, *ckuvDoubleSpinBoxSensor_6;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_7, *ckuvDoubleSpinBoxSensor_8, *ckuvDoubleSpinBoxSensor_9;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_10, *ckuvDoubleSpinBoxSensor_11;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_12, *ckuvDoubleSpinBoxSensor_13;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_14, *ckuvDoubleSpinBoxSensor_15;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_16, *ckuvDoubleSpinBoxSensor_17;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_18, *ckuvDoubleSpinBoxSensor_19;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_20, *ckuvDoubleSpinBoxSensor_21;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_22, *ckuvDoubleSpinBoxSensor_23;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_24, *ckuvDoubleSpinBoxSensor_25;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_26, *ckuvDoubleSpinBoxSensor_27;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_28, *ckuvDoubleSpinBoxSensor_29;
    Zarvik::CkuvDoubleSpinBoxSensor *ckuvDoubleSpinBoxSensor_30, *ckuvDoubleSpinBoxSensor_31;

    void setupUi(Zarvik::CkuvWidget *page)
    {
        using namespace Zarvik;
        using namespace moldform;
        page->setName("OverView");
        page->resize(800, 475);

        machine = picture(page, "machine", 160, 254, 460, 161, "./res/machine.png", true, Centred);
        // The background covers x 100 to 700 and y 0 to 180, the area of the axis block. The
        // icons, bars and fields placed there are its siblings, not its children, so moving the
        // background does not move them.
        layoutBG = picture(page, "layoutBG", 100, 0, 600, 180, "./res/LayoutBg.png", true, Centred);
        // This is a copy: the brushes set on it reach the label only through setPalette below.
        CkuvPalette palette = layoutBG->palette();
        // The fourth component is the alpha, and 0 makes the brush fully transparent.
        const CkuvBrush clear(CkuvRgba(240, 240, 240, 0));
        // The order matters: this sets Base for all groups, and the Disabled call below then
        // replaces it for that one group. Turned round, the white brush would overwrite the
        // transparent one.
        palette.setBrush(CkuvPalette::All, CkuvPalette::Base, CkuvBrush(CkuvRgba(255, 255, 255)));
        palette.setBrush(CkuvPalette::All, CkuvPalette::Window, clear);
        palette.setBrush(CkuvPalette::Disabled, CkuvPalette::Base, clear);
        layoutBG->setPalette(palette);
        // The four axis icons are 40 apart, at y 10, 50, 90 and 130. Each axis row has its icon, a
        // bar and its number fields, with the bars and fields starting 10 below the top of the
        // icon.
        moldBG = picture(page, "moldBG", 230, 10, 42, 34, "./res/clmp_pos.png", false, 0);
        ejeBG = picture(page, "ejeBG", 230, 50, 42, 32, "./res/eject_pos.png", false, 0);
        injeBG = picture(page, "injeBG", 230, 90, 42, 32, "./res/inject_pos.png", true, 0);
        nozzleBG = picture(page, "nozzleBG", 230, 130, 42, 32, "./res/nozzle_pos.png", false, 0);
        pv = place(new CkuvLabel(page), "pv", 120, 190, 48, 32);
        // Ends at x 630, just left of ckuvDoubleSpinBoxSensor_19, the RPM field at x 640.
        stickBG = picture(page, "stickBG", 150, 220, 480, 32, "./res/Temper.png", true, 0);
        cycleLabel = place(new CkuvLabel(page), "cycleLabel", 160, 420, 80, 42);
        openMoldCLabel = place(new CkuvLabel(page), "openMoldCLabel", 400, 420, 80, 42);
        // Step icons, five down the left edge and five down the right, 40 apart. The time field of
        // a step starts 10 below the top of its icon: closeMoldBG at y 260 belongs to
        // ckuvDoubleSpinBoxSensor_20 at y 270.
        closeMoldBG = picture(page, "closeMoldBG", 10, 260, 40, 41, "./res/moldclose.png", true, 0);
        nozzleAdvBG = picture(page, "nozzleAdvBG", 10, 300, 40, 41, "./res/nozzleadv.png", true, 0);
        injeAdvBG = picture(page, "injeAdvBG", 10, 340, 40, 41, "./res/inject.png", true, 0);
        holdBG = picture(page, "holdBG", 10, 380, 40, 41, "./res/hold.png", true, 0);
        coolBG = picture(page, "coolBG", 10, 420, 40, 41, "./res/cool.png", true, 0);
        chargeBG = picture(page, "chargeBG", 730, 260, 40, 41, "./res/charge.png", true, 0);
        injeBackBG = picture(page, "injeBackBG", 730, 300, 40, 41, "./res/inject.png", true, 0);
        nozzleBackBG = picture(page, "nozzleBackBG", 730, 340, 40, 41, "./res/nozzleret.png", true, 0);
        openMoldBG = picture(page, "openMoldBG", 730, 380, 40, 41, "./res/moldopen.png", true, 0);
        ejeBG_2 = picture(page, "ejeBG_2", 730, 420, 40, 41, "./res/eject.png", true, 0);

        modlProgress = bar(page, "modlProgress", 20);
        modlProgress->setLowerBound(380);
        modlProgress->setValue(270);
        modlProgress_2 = bar(page, "modlProgress_2", 60);
        // The scale is given before the value, so that the value is placed on the final range.
        modlProgress_2->setScale(0, 380);
        modlProgress_2->setValue(0);
        modlProgress_3 = bar(page, "modlProgress_3", 100);
        modlProgress_3->setScale(0, 380);
        // On the scale of 0 to 380 this fills about 22 percent of the bar (85 / 380).
        modlProgress_3->setValue(85);
        modlProgress_4 = bar(page, "modlProgress_4", 140);
        modlProgress_4->setScale(0, 380);
        // The same range serves this bar too, so 1.05 is under a third of a percent and hardly
        // shows.
        modlProgress_4->setValue(1.05);

        // First column of the axis block: positions in mm, one field per axis row, showing the
        // same starting number as the bar in that row.
        ckuvDoubleSpinBoxSensor = field(page, "ckuvDoubleSpinBoxSensor", 120, 20, 100, 21);
        // The maximum goes first so that 270 is inside the range when it is set.
        ckuvDoubleSpinBoxSensor->setMaximum(380);
        ckuvDoubleSpinBoxSensor->setValue(270);
        ckuvDoubleSpinBoxSensor_2 = field(page, "ckuvDoubleSpinBoxSensor_2", 120, 60, 100, 21);
        ckuvDoubleSpinBoxSensor_3 = field(page, "ckuvDoubleSpinBoxSensor_3", 120, 100, 100, 21);
        ckuvDoubleSpinBoxSensor_3->setValue(85);
        ckuvDoubleSpinBoxSensor_4 = field(page, "ckuvDoubleSpinBoxSensor_4", 120, 140, 100, 21);
        ckuvDoubleSpinBoxSensor_4->setValue(1.05);
        // Second column: speeds in mm/s. Fields 5, 6 and 7 are limited to 99.99, while field 8
        // keeps the maximum that the display helper gives it.
        ckuvDoubleSpinBoxSensor_5 = field(page, "ckuvDoubleSpinBoxSensor_5", 460, 20, 100, 21);
        ckuvDoubleSpinBoxSensor_5->setMaximum(99.99);
        ckuvDoubleSpinBoxSensor_5->setValue(0);
        // Fields 6 and 7 are swapped against the rows: 6 is in the third row at y 100, 7 in the
        // second at y 60.
        ckuvDoubleSpinBoxSensor_6 = field(page, "ckuvDoubleSpinBoxSensor_6", 460, 100, 100, 21);
        ckuvDoubleSpinBoxSensor_6->setMaximum(99.99);
        ckuvDoubleSpinBoxSensor_7 = field(page, "ckuvDoubleSpinBoxSensor_7", 460, 60, 100, 21);
        ckuvDoubleSpinBoxSensor_7->setMaximum(99.99);
        ckuvDoubleSpinBoxSensor_8 = field(page, "ckuvDoubleSpinBoxSensor_8", 460, 140, 100, 21);
        // Third column: forces in N, all four with a maximum of 65535. Here 11 is in the fourth
        // row and 12 in the third.
        ckuvDoubleSpinBoxSensor_9 = field(page, "ckuvDoubleSpinBoxSensor_9", 590, 20, 100, 21);
        ckuvDoubleSpinBoxSensor_9->setMaximum(65535);
        ckuvDoubleSpinBoxSensor_9->setValue(0);
        ckuvDoubleSpinBoxSensor_10 = field(page, "ckuvDoubleSpinBoxSensor_10", 590, 60, 100, 21);
        ckuvDoubleSpinBoxSensor_10->setMaximum(65535);
        ckuvDoubleSpinBoxSensor_11 = field(page, "ckuvDoubleSpinBoxSensor_11", 590, 140, 100, 21);
        ckuvDoubleSpinBoxSensor_11->setMaximum(65535);
        ckuvDoubleSpinBoxSensor_12 = field(page, "ckuvDoubleSpinBoxSensor_12", 590, 100, 100, 21);
        ckuvDoubleSpinBoxSensor_12->setMaximum(65535);
        // Six temperatures with one decimal, 70 apart from x 210 to 560. From left to right they
        // are 13, 14, 16, 15, 18, 17, so a loop over the numbers would mix up the neighbours.
        ckuvDoubleSpinBoxSensor_13 = field(page, "ckuvDoubleSpinBoxSensor_13", 210, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_14 = field(page, "ckuvDoubleSpinBoxSensor_14", 280, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_15 = field(page, "ckuvDoubleSpinBoxSensor_15", 420, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_16 = field(page, "ckuvDoubleSpinBoxSensor_16", 350, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_17 = field(page, "ckuvDoubleSpinBoxSensor_17", 560, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_18 = field(page, "ckuvDoubleSpinBoxSensor_18", 490, 190, 60, 28, 1);
        ckuvDoubleSpinBoxSensor_19 = field(page, "ckuvDoubleSpinBoxSensor_19", 640, 220, 91, 28, 2);
        // Left column of step times, with three decimals except for ckuvDoubleSpinBoxSensor_21
        // beside nozzleAdvBG, which shows whole seconds.
        ckuvDoubleSpinBoxSensor_20 = field(page, "ckuvDoubleSpinBoxSensor_20", 70, 270, 80, 28, 3);
        ckuvDoubleSpinBoxSensor_21 = field(page, "ckuvDoubleSpinBoxSensor_21", 70, 310, 80, 28, 0);
        ckuvDoubleSpinBoxSensor_22 = field(page, "ckuvDoubleSpinBoxSensor_22", 70, 350, 80, 28, 3);
        // Has to follow the creation of the field, since it hands over the pointer. In this form
        // it is the only field registered through bindId.
        bindId(33, ckuvDoubleSpinBoxSensor_22);
        ckuvDoubleSpinBoxSensor_23 = field(page, "ckuvDoubleSpinBoxSensor_23", 70, 390, 80, 28, 3);
        ckuvDoubleSpinBoxSensor_24 = field(page, "ckuvDoubleSpinBoxSensor_24", 70, 430, 80, 28, 3);
        // The right column is not created from top to bottom: 27, 28 and 29 are the upper three
        // fields and 25 and 26 the lower two. So 25 at y 390 belongs to openMoldBG and 26 at y 430
        // to ejeBG_2.
        ckuvDoubleSpinBoxSensor_25 = field(page, "ckuvDoubleSpinBoxSensor_25", 640, 390, 80, 28, 3);
        ckuvDoubleSpinBoxSensor_26 = field(page, "ckuvDoubleSpinBoxSensor_26", 640, 430, 80, 28, 3);
        ckuvDoubleSpinBoxSensor_27 = field(page, "ckuvDoubleSpinBoxSensor_27", 640, 270, 80, 28, 3);
        ckuvDoubleSpinBoxSensor_28 = field(page, "ckuvDoubleSpinBoxSensor_28", 640, 310, 80, 28, 3);
        // Beside nozzleBackBG, and without decimals like its counterpart 21 on the left.
        ckuvDoubleSpinBoxSensor_29 = field(page, "ckuvDoubleSpinBoxSensor_29", 640, 350, 80, 28, 0);
        // The large fields at the bottom: 30 follows cycleLabel and shows a time with three
        // decimals, 31 follows openMoldCLabel and shows a whole count.
        ckuvDoubleSpinBoxSensor_30 = field(page, "ckuvDoubleSpinBoxSensor_30", 250, 420, 120, 42, 3);
        ckuvDoubleSpinBoxSensor_31 = field(page, "ckuvDoubleSpinBoxSensor_31", 490, 420, 120, 42, 0);

        translateUi(page);
    }

    // Sets only the title, captions and suffixes, so it can be repeated without touching values or
    // ranges. A field added in setupUi needs a place in one of the lists below to get its unit.
    void translateUi(Zarvik::CkuvWidget *page)
    {
        using Zarvik::tr;
        page->setWindowTitle(tr("Form"));
        // Gives the unit once for the whole row of temperature fields to its right.
        pv->setText(tr("PV(℃)"));
        cycleLabel->setText(tr("全程计时"));
        openMoldCLabel->setText(tr("开模总数"));
        // The lists follow the columns of the axis block, 1 to 4, 5 to 8 and 9 to 12. The swapped
        // rows do no harm here, because a whole column shares one unit.
        for (Zarvik::CkuvDoubleSpinBoxSensor *f : {ckuvDoubleSpinBoxSensor, ckuvDoubleSpinBoxSensor_2,
                                                   ckuvDoubleSpinBoxSensor_3, ckuvDoubleSpinBoxSensor_4})
            f->setSuffix(tr("mm"));
        for (Zarvik::CkuvDoubleSpinBoxSensor *f : {ckuvDoubleSpinBoxSensor_5, ckuvDoubleSpinBoxSensor_6,
                                                   ckuvDoubleSpinBoxSensor_7, ckuvDoubleSpinBoxSensor_8})
            f->setSuffix(tr("mm/s"));
        for (Zarvik::CkuvDoubleSpinBoxSensor *f : {ckuvDoubleSpinBoxSensor_9, ckuvDoubleSpinBoxSensor_10,
                                                   ckuvDoubleSpinBoxSensor_11, ckuvDoubleSpinBoxSensor_12})
            f->setSuffix(tr("N"));
        for (Zarvik::CkuvDoubleSpinBoxSensor *f :
             {ckuvDoubleSpinBoxSensor_13, ckuvDoubleSpinBoxSensor_14, ckuvDoubleSpinBoxSensor_15,
              ckuvDoubleSpinBoxSensor_16, ckuvDoubleSpinBoxSensor_17, ckuvDoubleSpinBoxSensor_18,
              ckuvDoubleSpinBoxSensor_31})
            f->setSuffix(tr(""));
        ckuvDoubleSpinBoxSensor_19->setSuffix(tr("RPM"));
        // The ten step times, 20 to 29, and the cycle time, 30. The count in 31 is no time and is
        // handled above.
        for (Zarvik::CkuvDoubleSpinBoxSensor *f :
             {ckuvDoubleSpinBoxSensor_20, ckuvDoubleSpinBoxSensor_21, ckuvDoubleSpinBoxSensor_22,
              ckuvDoubleSpinBoxSensor_23, ckuvDoubleSpinBoxSensor_24, ckuvDoubleSpinBoxSensor_25,
              ckuvDoubleSpinBoxSensor_26, ckuvDoubleSpinBoxSensor_27, ckuvDoubleSpinBoxSensor_28,
              ckuvDoubleSpinBoxSensor_29, ckuvDoubleSpinBoxSensor_30})
            f->setSuffix(tr("s"));
    }

private:
    // Creates a label that shows an image file. With scaled set the image is stretched to w by h;
    // otherwise it keeps its own size.
    static Zarvik::CkuvLabel *picture(Zarvik::CkuvWidget *page, const char *name, int x, int y, int w, int h,
                                      const char *file, bool scaled, int alignment)
    {
        Zarvik::CkuvLabel *l = moldform::place(new Zarvik::CkuvLabel(page), name, x, y, w, h);
        l->setPixmap(Zarvik::CkuvImage(file));
        l->setScaledContents(scaled);
        // Zero means that the label keeps the alignment it was created with.
        if (alignment)
            l->setAlignment(alignment);
        return l;
    }

    // A progress bar of the axis block: read by the operator, never moved.
    static Zarvik::CustomSlider *bar(Zarvik::CkuvWidget *page, const char *name, int y)
    {
        // Position and size are fixed but for y, so the four bars line up under each other and a
        // caller picks just the row.
        Zarvik::CustomSlider *s = moldform::place(new Zarvik::CustomSlider(page), name, 300, y, 131, 16);
        s->setEnabled(false);
        s->setOrientation(1);
        s->setScalePosition(Zarvik::CkuvPlotSlider::NoScale);
        s->setGroove(true);
        return s;
    }

    // A read-only number; decimals < 0 keeps the default.
    static Zarvik::CkuvDoubleSpinBoxSensor *field(Zarvik::CkuvWidget *page, const char *name, int x, int y, int w,
                                                  int h, int decimals = -1)
    {
        return moldform::display(page, name, x, y, w, h, decimals);
    }
};
