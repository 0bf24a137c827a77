// Style-sheet drawing: border edges, joins, dashes and radii; every control
// under one demanding sheet beside the common style (the contact sheet),
// checked by pixel probes; per-state looks; fonts saved, applied and
// cleared; imports that loop and images that are missing; border images
// in nine parts and their tile modes; font files named by font-path.

#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/styles/kuvcssparser.h"
#include "window/styles/kuvcssutil.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/containers/kuvscrollarea.h"
#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/containers/kuvtabbar.h"
#include "window/widgets/containers/kuvtabwidget.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvprogressbar.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvscrollbar.h"
#include "window/widgets/inputs/kuvslider.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/stat.h>

using namespace Zarvik;
using namespace Zarvik::KuvCss;
using namespace kuvtest;

namespace {

kuint32 rgb(kuint32 c) { return 0xFF000000u | c; }

struct BorderCanvas {
    CkuvImage image{40, 40, KUV::FormatArgb32};
    CkuvPainter painter{&image};
    BorderCanvas()
    {
        painter.setCompositionOperator(CkuvPainter::CompositionSource);
        painter.setPen(CkuvPen(KUV::NoLine));
        painter.setBrush(CkuvBrush(CkuvRgba(255, 255, 255)));
        painter.drawRect(0, 0, 40, 40);
        painter.setCompositionOperator(CkuvPainter::CompositionSourceOver);
        painter.setAntialiased(CkuvPainter::AntialiasNone);
    }
    kuint32 at(int x, int y) { return kuvtest::pixel(image, x, y); }
};

} // namespace

TEST(CssBorder, EdgesJoinsDashesAndRadii)
{
    {
        // Four solid 1-pixel edges: the right one lies on x = right.
        BorderCanvas c;
        const BorderStyle styles[4] = {BorderSolid, BorderSolid, BorderSolid, BorderSolid};
        const int widths[4] = {1, 1, 1, 1};
        const CkuvBrush b[4] = {CkuvBrush(CkuvRgba(0, 0, 0)), CkuvBrush(CkuvRgba(0, 0, 0)),
                                CkuvBrush(CkuvRgba(0, 0, 0)), CkuvBrush(CkuvRgba(0, 0, 0))};
        const CkuvSize radii[4];
        cssDrawBorder(&c.painter, CkuvRect(5, 5, 20, 10), styles, widths, b, radii);
        EXPECT_EQ(c.at(24, 10), rgb(0));
        EXPECT_EQ(c.at(25, 10), rgb(0xffffff));
        EXPECT_EQ(c.at(5, 10), rgb(0));
        EXPECT_EQ(c.at(10, 14), rgb(0));
        EXPECT_EQ(c.at(10, 10), rgb(0xffffff));
    }
    {
        // A 4-pixel top edge meets a left edge of another colour on a
        // 45-degree join; the right edge (style none) gets no join.
        BorderCanvas c;
        const BorderStyle styles[4] = {BorderSolid, BorderNone, BorderNone, BorderSolid};
        const int widths[4] = {4, 4, 4, 4};
        const CkuvBrush b[4] = {CkuvBrush(CkuvRgba(255, 0, 0)), CkuvBrush(CkuvRgba(0, 255, 0)),
                                CkuvBrush(CkuvRgba(0, 255, 0)), CkuvBrush(CkuvRgba(0, 0, 255))};
        const CkuvSize radii[4];
        cssDrawBorder(&c.painter, CkuvRect(0, 0, 30, 30), styles, widths, b, radii);
        c.image.toPng(pngPath("stylesheet-border-join.png"));
        EXPECT_EQ(c.at(3, 0), rgb(0xff0000));
        EXPECT_EQ(c.at(0, 3), rgb(0x0000ff));
        EXPECT_EQ(c.at(29, 2), rgb(0xff0000));
        EXPECT_EQ(c.at(29, 10), rgb(0xffffff));
        EXPECT_EQ(c.at(10, 29), rgb(0xffffff));
    }
    // The dashed pen: dashes 6u and 2u, offset minus the first dash.
    const CkuvPen dashed = cssPenFromStyle(CkuvBrush(CkuvRgba(0, 0, 0)), 2, BorderDashed);
    EXPECT_EQ(dashed.penType(), KUV::DashLine);
    ASSERT_EQ(dashed.dashes().count(), 2);
    EXPECT_EQ(dashed.dashes().at(0), 12.0);
    EXPECT_EQ(dashed.dashes().at(1), 4.0);
    EXPECT_EQ(dashed.dashOffset(), -12.0);
    EXPECT_EQ(cssPenFromStyle(CkuvBrush(CkuvRgba(0, 0, 0)), 2, BorderNone).penType(), KUV::NoLine);

    // Radii that do not fit the width are dropped pairwise.
    const CkuvSize r[4] = {CkuvSize(10, 10), CkuvSize(10, 10), CkuvSize(10, 10), CkuvSize(-3, 2)};
    CkuvSize tl, tr, bl, br;
    cssNormalizeRadii(CkuvRect(0, 0, 15, 100), r, &tl, &tr, &bl, &br);
    EXPECT_EQ(tl, CkuvSize(0, 0));
    EXPECT_EQ(tr, CkuvSize(0, 0));
    EXPECT_EQ(bl, CkuvSize(10, 10));
    EXPECT_EQ(br, CkuvSize(0, 2));
}

namespace {

// Every control, at fixed places inside `parent` starting at x0.
struct Controls {
    CkuvPushButton *button, *pressed, *disabled;
    CkuvLabel *label;
    CkuvFrame *box;
    CkuvCheckBox *check;
    CkuvRadioButton *radio;
    CkuvLineEdit *edit;
    CkuvSpinBox *spin;
    CkuvComboBox *combo;
    CkuvSlider *slider;
    CkuvScrollBar *scroll;
    CkuvProgressBar *progress;
    CkuvTabBar *tabs;
    CkuvTabWidget *tabWidget;
    CkuvSplitter *splitter;
    CkuvScrollArea *area;
    CkuvMainWindow *main;

    explicit Controls(CkuvWidget *parent)
    {
        button = new CkuvPushButton("Start", parent);
        button->setGeometry(10, 10, 100, 32);
        pressed = new CkuvPushButton("On", parent);
        pressed->setCheckable(true);
        pressed->setChecked(true);
        pressed->setGeometry(120, 10, 80, 32);
        disabled = new CkuvPushButton("Off", parent);
        disabled->setEnabled(false);
        disabled->setGeometry(210, 10, 80, 32);
        label = new CkuvLabel("Mould temperature", parent);
        label->setGeometry(10, 50, 180, 26);
        box = new CkuvFrame(parent);
        box->setName("box");
        box->setGeometry(200, 50, 90, 60);
        check = new CkuvCheckBox("Heater", parent);
        check->setChecked(true);
        check->setGeometry(10, 84, 120, 24);
        radio = new CkuvRadioButton("Auto", parent);
        radio->setChecked(true);
        radio->setGeometry(130, 84, 66, 24);
        edit = new CkuvLineEdit(parent);
        edit->setText("Recipe 12");
        edit->setGeometry(10, 118, 130, 30);
        spin = new CkuvSpinBox(parent);
        spin->setValue(42);
        spin->setGeometry(150, 118, 90, 30);
        combo = new CkuvComboBox(parent);
        combo->addItem("Manual");
        combo->setGeometry(10, 158, 130, 28);
        slider = new CkuvSlider(KUV::Horizontal, parent);
        slider->setRange(0, 100);
        slider->setValue(30);
        slider->setGeometry(150, 158, 140, 28);
        scroll = new CkuvScrollBar(KUV::Horizontal, parent);
        scroll->setRange(0, 100);
        scroll->setValue(50);
        scroll->setGeometry(10, 196, 280, 20);
        progress = new CkuvProgressBar(parent);
        progress->setRange(0, 100);
        progress->setValue(60);
        progress->setGeometry(10, 226, 280, 24);
        tabs = new CkuvTabBar(parent);
        tabs->addTab("Inject");
        tabs->addTab("Clamp");
        tabs->setGeometry(10, 260, 200, 30);
        tabWidget = new CkuvTabWidget(parent);
        tabWidget->addTab(new CkuvWidget, "Page");
        tabWidget->setGeometry(10, 300, 140, 90);
        splitter = new CkuvSplitter(KUV::Horizontal, parent);
        splitter->addWidget(new CkuvWidget);
        splitter->addWidget(new CkuvWidget);
        splitter->setGeometry(160, 300, 130, 40);
        area = new CkuvScrollArea(parent);
        area->setGeometry(160, 350, 130, 40);
        // A main window is a window of its own, beside its column.
        main = new CkuvMainWindow;
        main->setGeometry(parent->x() + 10, 400, 280, 40);
    }
};

const char *const demandingSheet =
    "CkuvPushButton { background: lineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #3060c0);"
    "  border: 2px solid #102080; border-radius: 6px; color: white; padding: 3px }"
    "CkuvPushButton:checked { background-color: #c02020; border-color: #600000 }"
    "CkuvPushButton:disabled { background-color: #a0a0a0; border: 2px dashed #606060; color: #606060 }"
    "CkuvLabel { background-color: #ffe080; border: 1px solid #806000; color: #402000 }"
    "CkuvFrame#box { border: 4px double #008040; border-radius: 8px;"
    "  background: radialgradient(cx:0.5, cy:0.5, radius:0.6, fx:0.5, fy:0.5, stop:0 #ffffff, stop:1 #80e080) }"
    "CkuvCheckBox { color: #004080 }"
    "CkuvCheckBox::indicator { width: 14px; height: 14px; border: 2px solid #0060c0; background-color: white }"
    "CkuvCheckBox::indicator:checked { background-color: #00a040; color: white }"
    "CkuvRadioButton::indicator { width: 14px; height: 14px; border: 2px solid #c06000; border-radius: 7px;"
    "  background-color: #fff0e0 }"
    "CkuvRadioButton::indicator:checked { background-color: #c06000; color: #fff0e0 }"
    "CkuvLineEdit { border: 2px solid #8040c0; border-radius: 5px; background-color: #f4e8ff; color: #400080 }"
    "CkuvSpinBox { border: 2px solid #208080; background-color: #e0ffff }"
    "CkuvSpinBox::up-button { background-color: #80e0e0; border: 1px solid #208080 }"
    "CkuvSpinBox::down-button { background-color: #40c0c0; border: 1px solid #208080 }"
    "CkuvComboBox { border: 2px groove #806040; background: lineargradient(x1:0, y1:0, x2:0, y2:1,"
    "  stop:0 #fff8e0, stop:1 #e0c080) }"
    "CkuvComboBox::drop-down { background-color: #c0a060 }"
    "CkuvSlider::groove { height: 6px; background-color: #c0c0c0; border: 1px solid #808080 }"
    "CkuvSlider::handle { width: 14px; background-color: #2060e0; border: 1px solid #103070; border-radius: 4px }"
    "CkuvScrollBar { background-color: #f0f0f0; border: 1px solid #a0a0a0 }"
    "CkuvScrollBar::handle { background-color: #8080ff; border-radius: 4px }"
    "CkuvScrollBar::add-line, CkuvScrollBar::sub-line { background-color: #d0d0ff }"
    "CkuvProgressBar { border: 2px solid #406040; border-radius: 5px; background-color: #e8f0e8; color: #203020 }"
    "CkuvProgressBar::chunk { background-color: #40c040 }"
    "CkuvTabBar::tab { background-color: #d0d8f0; border: 1px solid #6070a0 }"
    "CkuvTabBar::tab:selected { background-color: #ffffff }"
    "CkuvTabWidget::pane { border: 2px solid #6070a0; background-color: #f8f8ff }"
    "CkuvSplitter::handle { background-color: #ff8000; width: 6px }"
    "CkuvScrollArea { border: 2px ridge #a04060; background-color: #ffe0f0 }"
    "CkuvMainWindow { background-color: #202838 }";

} // namespace

TEST(StyleSheetStyle, EveryControlUnderOneSheetBesideTheCommonStyle)
{
    WindowSystem ws;
    Host host(0xf0f0f0);
    host.setGeometry(0, 0, 620, 460);
    CkuvWidget *plain = new CkuvWidget(&host);
    plain->setGeometry(0, 0, 300, 460);
    CkuvWidget *styled = new CkuvWidget(&host);
    styled->setGeometry(310, 0, 300, 460);
    styled->setStyleSheet(demandingSheet);
    Controls common(plain);
    Controls sheet(styled);
    sheet.main->setStyleSheet(demandingSheet);
    host.show();
    common.main->show();
    sheet.main->show();
    flush();
    ws.savePng("stylesheet-contact-sheet.png");

    const int X = 310;
    auto at = [&](int x, int y) { return ws.logicalPixel(X + x, y); };
    // Buttons: border colour per state, white text on the gradient.
    EXPECT_EQ(at(11, 26), rgb(0x102080));
    EXPECT_EQ(at(121, 26), rgb(0x600000));
    EXPECT_EQ(at(160, 14), rgb(0xc02020));
    EXPECT_EQ(at(250, 14), rgb(0xa0a0a0));
    EXPECT_NE(ws.logicalPixel(10, 26), rgb(0x102080));
    // Label: background and border.
    EXPECT_EQ(at(10, 60), rgb(0x806000));
    EXPECT_EQ(at(12, 52), rgb(0xffe080));
    // Double-bordered frame: outer band, gap, inner band.
    EXPECT_EQ(at(200, 80), rgb(0x008040));
    EXPECT_EQ(at(203, 80), rgb(0x008040));
    // Check box and radio indicators in their checked colours.
    const CkuvRect ind(12, 89, 14, 14);
    bool green = false, orange = false;
    for (int y = 86; y < 106; ++y)
        for (int x = 10; x < 40; ++x)
            green = green || at(x, y) == rgb(0x00a040);
    for (int y = 86; y < 106; ++y)
        for (int x = 130; x < 160; ++x)
            orange = orange || at(x, y) == rgb(0xc06000);
    EXPECT_TRUE(green);
    EXPECT_TRUE(orange);
    (void)ind;
    // Line edit: border and background.
    EXPECT_EQ(at(10, 133), rgb(0x8040c0));
    EXPECT_EQ(at(139, 133), rgb(0x8040c0));
    EXPECT_EQ(at(70, 147), rgb(0x8040c0));
    EXPECT_EQ(at(14, 121), rgb(0xf4e8ff));
    // Spin box: frame and its two buttons.
    EXPECT_EQ(at(151, 133), rgb(0x208080));
    bool up = false, down = false;
    for (int y = 120; y < 146; ++y)
        for (int x = 200; x < 238; ++x) {
            up = up || at(x, y) == rgb(0x80e0e0);
            down = down || at(x, y) == rgb(0x40c0c0);
        }
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);
    // Combo box drop-down.
    bool drop = false;
    for (int x = 100; x < 138; ++x)
        drop = drop || at(x, 172) == rgb(0xc0a060);
    EXPECT_TRUE(drop);
    // Slider: groove and handle.
    bool groove = false, handle = false;
    for (int x = 150; x < 290; ++x) {
        groove = groove || at(x, 172) == rgb(0xc0c0c0);
        handle = handle || at(x, 172) == rgb(0x2060e0);
    }
    EXPECT_TRUE(groove);
    EXPECT_TRUE(handle);
    // Scroll bar: background, handle, arrow buttons.
    bool sbHandle = false, sbLine = false;
    for (int x = 10; x < 290; ++x) {
        sbHandle = sbHandle || at(x, 206) == rgb(0x8080ff);
        sbLine = sbLine || at(x, 198) == rgb(0xd0d0ff);
    }
    EXPECT_TRUE(sbHandle);
    EXPECT_TRUE(sbLine);
    bool sbBorder = false;
    for (int y = 190; y < 220; ++y)
        sbBorder = sbBorder || at(60, y) == rgb(0xa0a0a0);
    EXPECT_TRUE(sbBorder);
    // Progress bar: border, chunk on the left, groove on the right.
    EXPECT_EQ(at(11, 238), rgb(0x406040));
    EXPECT_EQ(at(20, 230), rgb(0x40c040));
    EXPECT_EQ(at(280, 230), rgb(0xe8f0e8));
    // Tabs: the selected one white, the other tinted.
    bool tabWhite = false, tabTint = false;
    for (int x = 10; x < 210; ++x) {
        tabWhite = tabWhite || at(x, 275) == rgb(0xffffff);
        tabTint = tabTint || at(x, 275) == rgb(0xd0d8f0);
    }
    EXPECT_TRUE(tabWhite);
    EXPECT_TRUE(tabTint);
    // Tab widget pane, splitter handle, scroll area, main window.
    bool pane = false;
    for (int y = 300; y < 390; ++y)
        pane = pane || at(12, y) == rgb(0x6070a0);
    EXPECT_TRUE(pane);
    const CkuvRect hr = sheet.splitter->handle(1)->geometry().translated(sheet.splitter->x(), sheet.splitter->y());
    EXPECT_EQ(at(hr.x() + hr.width() / 2, hr.y() + hr.height() / 2), rgb(0xff8000)) << hr.x() << "," << hr.y() << " " << hr.width() << "x" << hr.height();
    EXPECT_EQ(at(200, 358), rgb(0xffe0f0));
    EXPECT_EQ(at(150, 420), rgb(0x202838));
    // The common column keeps its look.
    EXPECT_NE(ws.logicalPixel(150, 420), rgb(0x202838));
    delete common.main;
    delete sheet.main;
}

TEST(StyleSheetStyle, ColoursFollowTheStateAndTheSheetChanges)
{
    WindowSystem ws;
    Host host(0xffffff);
    host.setGeometry(0, 0, 200, 100);
    CkuvPushButton *b = new CkuvPushButton("x", &host);
    b->setGeometry(10, 10, 80, 30);
    b->setStyleSheet("background-color: #00ff00; border: none");
    host.show();
    flush();
    EXPECT_EQ(ws.logicalPixel(20, 20) | 0xff000000u, rgb(0x00ff00));
    b->setStyleSheet("CkuvPushButton { background-color: #0000ff } CkuvPushButton:disabled { background-color: #ff0000 }");
    b->repaint();
    flush();
    EXPECT_EQ(ws.logicalPixel(20, 12), rgb(0x0000ff));
    b->setEnabled(false);
    b->repaint();
    flush();
    EXPECT_EQ(ws.logicalPixel(20, 12), rgb(0xff0000));
    // Cleared: the common style draws again.
    b->setStyleSheet("");
    b->setEnabled(true);
    b->repaint();
    flush();
    EXPECT_NE(ws.logicalPixel(20, 12), rgb(0x0000ff));
    EXPECT_FALSE(CkuvStyleSheetStyle::isStyleSheetStyle(b->style()));

    // The palette carries the sheet's text colour for widgets that draw text themselves.
    CkuvLineEdit *e = new CkuvLineEdit(&host);
    e->setStyleSheet("color: #123456; selection-background-color: #654321");
    EXPECT_EQ(e->palette().brush(CkuvPalette::Active, CkuvPalette::Text).color(), CkuvRgba(0x12, 0x34, 0x56));
    EXPECT_EQ(e->palette().brush(CkuvPalette::Active, CkuvPalette::Highlight).color(), CkuvRgba(0x65, 0x43, 0x21));
}

TEST(StyleSheetStyle, ApplicationSheetReachesEveryWidget)
{
    WindowSystem ws;
    CkuvApplication::setStyleSheet("CkuvPushButton { background-color: #00ff00; border: 2px solid #0000ff }");
    Host host(0xffffff);
    host.setGeometry(0, 0, 200, 100);
    CkuvPushButton *b = new CkuvPushButton("x", &host);
    b->setGeometry(10, 10, 80, 30);
    host.show();
    flush();
    // The box covers the whole widget, its last column and row included.
    EXPECT_EQ(ws.logicalPixel(10, 25), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(89, 25), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(50, 39), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(90, 25), rgb(0xffffff));
    EXPECT_EQ(ws.logicalPixel(14, 13), rgb(0x00ff00));
    // A widget's own sheet wins over the application's.
    b->setStyleSheet("background-color: #ff0000");
    b->repaint();
    flush();
    EXPECT_EQ(ws.logicalPixel(14, 13), rgb(0xff0000));
    CkuvApplication::setStyleSheet("");
    b->setStyleSheet("");
    b->repaint();
    flush();
    EXPECT_NE(ws.logicalPixel(14, 13), rgb(0x00ff00));
}

TEST(StyleSheetStyle, FontsAreSavedAppliedAndCleared)
{
    WindowSystem ws;
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("a", &top);
    CkuvFont own;
    own.setFontSize(13);
    l->setFont(own);
    top.setStyleSheet("CkuvLabel { font-weight: bold; font-size: 22px }");
    EXPECT_EQ(l->font().fontSize(), 22);
    EXPECT_TRUE(l->font().bold());
    // A font the program sets meanwhile is kept under the sheet's declarations.
    CkuvFont italic;
    italic.setFontSize(9);
    italic.setItalic(true);
    l->setFont(italic);
    EXPECT_EQ(l->font().fontSize(), 22);
    EXPECT_TRUE(l->font().italic());
    EXPECT_TRUE(l->font().bold());
    // Without the sheet the widget has the program's font again.
    top.setStyleSheet("");
    EXPECT_EQ(l->font().fontSize(), 9);
    EXPECT_FALSE(l->font().bold());
    EXPECT_TRUE(l->font().italic());
}

TEST(StyleSheetStyle, ImportLoopsAndMissingImagesGiveOneLine)
{
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssimport"));
    std::ofstream(dir.dir() + "/a.css") << "@import 'b.css'; CkuvLabel { color: #010203 }";
    std::ofstream(dir.dir() + "/b.css") << "@import \"a.css\"; CkuvLabel { background-color: #040506 }";
    CkuvStyleSheetStyle::clearCaches();
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("x", &top);
    {
        StdoutCapture out;
        top.setStyleSheet("@import url(" + dir.dir() + "/a.css); CkuvLabel { border: 1px solid red }");
        const std::string text = out.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("refused"), std::string::npos) << text;
    }
    CkuvStyleSheetStyle *s = static_cast<CkuvStyleSheetStyle *>(top.style());
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(s));
    const KuvCssRenderRule &r = s->renderRule(l, PseudoClass_Enabled);
    EXPECT_EQ(r.foreground.color(), CkuvRgba(1, 2, 3));
    EXPECT_EQ(r.background.color(), CkuvRgba(4, 5, 6));
    EXPECT_TRUE(r.hasBorder);

    // A missing image: one line, once, and the rest of the rule still applies.
    {
        StdoutCapture out;
        top.setStyleSheet("CkuvLabel { background: url(missing.png) #0a0b0c; color: #0d0e0f }");
        s = static_cast<CkuvStyleSheetStyle *>(top.style());
        const KuvCssRenderRule &m = s->renderRule(l, PseudoClass_Enabled);
        EXPECT_EQ(m.background.color(), CkuvRgba(10, 11, 12));
        EXPECT_EQ(m.foreground.color(), CkuvRgba(13, 14, 15));
        s->renderRule(l, PseudoClass_Disabled);
        EXPECT_EQ(out.text(), "CkuvStyleSheetStyle: cannot load image missing.png\n");
    }
    EXPECT_TRUE(dir.leave());
}

namespace {

// A 10 x 9 border image cut 3 from every side: each corner, edge and the
// middle in a colour of its own; the top edge's 4 columns are two of cyan,
// then two of navy, so its tiling shows.
const kuint32 tlC = 0xff0000, trC = 0x00c000, blC = 0x0000ff, brC = 0xffff00;
const kuint32 leftC = 0x400000, rightC = 0xff00ff, bottomC = 0x808080, middleC = 0x00ff80;
const kuint32 cyanC = 0x00ffff, navyC = 0x000080;

void writeBorderImage(const std::string &path)
{
    CkuvImage img(10, 9, KUV::FormatArgb32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x) {
            const int col = x < 3 ? 0 : x < 7 ? 1 : 2, row = y < 3 ? 0 : y < 6 ? 1 : 2;
            const kuint32 parts[3][3] = {{tlC, x < 5 ? cyanC : navyC, trC}, {leftC, middleC, rightC},
                                         {blC, bottomC, brC}};
            img.setPixel(x, y, rgb(parts[row][col]));
        }
    ASSERT_EQ(img.toPng(path), 0);
}

// Cyan and navy runs along a row, other colours skipped.
int tileRuns(const WindowSystem &ws, int x0, int x1, int y)
{
    int runs = 0;
    kuint32 last = 0;
    for (int x = x0; x <= x1; ++x) {
        const kuint32 c = ws.logicalPixel(x, y);
        if ((c == rgb(cyanC) || c == rgb(navyC)) && c != last) {
            ++runs;
            last = c;
        }
    }
    return runs;
}

} // namespace

TEST(StyleSheetStyle, BorderImageCutsIntoNinePartsAndTiles)
{
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssborderimage"));
    // The sheet file sits in its own folder and names the image relative to
    // it; the working folder has no such image.
    ASSERT_EQ(::mkdir((dir.dir() + "/sheets").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir.dir() + "/sheets/img").c_str(), 0700), 0);
    writeBorderImage(dir.dir() + "/sheets/img/b.png");
    auto sheet = [&](const std::string &rule) {
        std::ofstream(dir.dir() + "/sheets/a.css") << rule;
        CkuvStyleSheetStyle::clearCaches();
        return "@import url(" + dir.dir() + "/sheets/a.css);";
    };
    CkuvStyleSheetStyle::clearCaches();
    Host host(0xffffff);
    host.setGeometry(0, 0, 200, 100);
    CkuvFrame *frame = new CkuvFrame(&host);
    frame->setGeometry(10, 10, 40, 30);
    CkuvPushButton *button = new CkuvPushButton("", &host);
    button->setGeometry(100, 10, 60, 40);
    host.show();
    {
        StdoutCapture out;
        host.setStyleSheet(sheet("CkuvFrame { border-image: url(img/b.png) 3 3 3 3 stretch }"
                                 "CkuvPushButton { border-image: url(img/b.png) 3; border-width: 6px }"));
        frame->repaint();
        button->repaint();
        flush();
        EXPECT_EQ(out.text(), "");
    }
    ws.savePng("stylesheet-border-image.png");
    auto at = [&](int x, int y) { return ws.logicalPixel(x, y); };
    // Frame: widths are the cuts; corners, edges and middle from their parts.
    const struct {
        int x, y;
        kuint32 colour;
    } probes[] = {{10, 10, tlC},    {12, 12, tlC},   {49, 10, trC},    {10, 39, blC},    {49, 39, brC},
                  {11, 25, leftC},  {48, 25, rightC}, {30, 38, bottomC}, {30, 25, middleC}, {18, 11, cyanC},
                  {41, 11, navyC},  {9, 25, 0xffffff}, {50, 25, 0xffffff}};
    for (const auto &p : probes)
        EXPECT_EQ(at(p.x, p.y), rgb(p.colour)) << p.x << "," << p.y;
    // Stretched, the top edge is one run of each colour.
    EXPECT_EQ(tileRuns(ws, 13, 46, 11), 2);
    // Button: border-width 6 scales the 3-pixel corners to 6 x 6.
    EXPECT_EQ(at(105, 15), rgb(tlC));
    EXPECT_EQ(at(105, 30), rgb(leftC));
    EXPECT_EQ(at(154, 44), rgb(brC));
    EXPECT_EQ(at(130, 30), rgb(middleC));
    CkuvStyleSheetStyle *s = static_cast<CkuvStyleSheetStyle *>(frame->style());
    ASSERT_TRUE(CkuvStyleSheetStyle::isStyleSheetStyle(s));
    EXPECT_EQ(s->renderRule(frame, PseudoClass_Enabled).contentsRect(frame->rect()), CkuvRect(3, 3, 34, 24));

    // Repeat: 4-pixel tiles at their own size, one centred on the edge.
    host.setStyleSheet(sheet("CkuvFrame { border-image: url(img/b.png) 3 repeat stretch }"));
    frame->repaint();
    flush();
    ws.savePng("stylesheet-border-image-repeat.png");
    // The 34-pixel edge from x 13: a tile at 28..31 of it is centred (15..18).
    for (int x = 0; x < 34; ++x)
        EXPECT_EQ(at(13 + x, 11), rgb((x + 1) % 4 < 2 ? cyanC : navyC)) << x;
    EXPECT_EQ(at(30, 25), rgb(middleC));
    // Round: a whole number of tiles (nine), scaled: it starts with cyan
    // and ends with navy.
    host.setStyleSheet(sheet("CkuvFrame { border-image: url(img/b.png) 3 round }"));
    frame->repaint();
    flush();
    ws.savePng("stylesheet-border-image-round.png");
    EXPECT_EQ(at(13, 11), rgb(cyanC));
    EXPECT_EQ(at(46, 11), rgb(navyC));
    EXPECT_EQ(tileRuns(ws, 13, 46, 11), 18);
    host.setStyleSheet("");
    EXPECT_TRUE(dir.leave());
}

TEST(StyleSheetStyle, BorderImageThatCannotLoadWarnsOnceAndTheBorderApplies)
{
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssborderimage"));
    // A PNG header that claims 5000 x 5000 pixels is refused before decoding.
    {
        std::ofstream big(dir.dir() + "/big.png", std::ios::binary);
        const unsigned char h[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
        big.write(reinterpret_cast<const char *>(h), sizeof h);
    }
    CkuvStyleSheetStyle::clearCaches();
    Host host(0xffffff);
    host.setGeometry(0, 0, 200, 100);
    CkuvFrame *frame = new CkuvFrame(&host);
    frame->setGeometry(10, 10, 40, 30);
    CkuvFrame *other = new CkuvFrame(&host);
    other->setGeometry(100, 10, 40, 30);
    other->setName("other");
    host.show();
    {
        StdoutCapture out;
        host.setStyleSheet("CkuvFrame { border-image: url(nope.png) 3; border: 2px solid #0000ff;"
                           " background-color: #00ff00 }"
                           "CkuvFrame#other { border-image: url(big.png) 3 }");
        frame->repaint();
        other->repaint();
        flush();
        frame->repaint();
        flush();
        const std::string text = out.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
        EXPECT_NE(text.find("CkuvStyleSheetStyle: cannot load image nope.png\n"), std::string::npos) << text;
        EXPECT_NE(text.find("CkuvStyleSheetStyle: cannot load image big.png: more than 4194304 pixels\n"),
                  std::string::npos)
            << text;
    }
    ws.savePng("stylesheet-border-image-missing.png");
    EXPECT_EQ(ws.logicalPixel(10, 25), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(11, 25), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(30, 25), rgb(0x00ff00));
    EXPECT_EQ(ws.logicalPixel(100, 25), rgb(0x0000ff));
    host.setStyleSheet("");
    EXPECT_TRUE(dir.leave());
}

TEST(StyleSheetStyle, FontPathLoadsTheNamedFileOnly)
{
    const std::string system = CkuvFont::findFile("DejaVuSans.ttf");
    if (system.empty())
        GTEST_SKIP() << "no DejaVuSans.ttf";
    WindowSystem ws;
    ScratchDir dir;
    ASSERT_TRUE(dir.enter("cssfontpath"));
    ASSERT_EQ(::mkdir((dir.dir() + "/sheets").c_str(), 0700), 0);
    {
        std::ifstream in(system, std::ios::binary);
        std::ofstream(dir.dir() + "/sheets/panel.ttf", std::ios::binary) << in.rdbuf();
    }
    std::ofstream(dir.dir() + "/sheets/notafont.ttf") << "plain text";
    std::ofstream(dir.dir() + "/sheets/a.css") << "CkuvLabel { font-path: url(panel.ttf); font-size: 17px }";
    CkuvStyleSheetStyle::clearCaches();
    CkuvWidget top;
    CkuvLabel *l = new CkuvLabel("Ag", &top);
    CkuvFont own;
    own.setBold(true);
    l->setFont(own);
    // Resolved against the sheet file's folder; the size and the program's
    // weight stay with the new face.
    top.setStyleSheet("@import url(" + dir.dir() + "/sheets/a.css);");
    EXPECT_EQ(l->font().key(), dir.dir() + "/sheets/panel.ttf");
    EXPECT_EQ(l->font().fontSize(), 17);
    EXPECT_TRUE(l->font().bold());
    EXPECT_NE(l->font().dataPtr(), nullptr);
    // Only the path named is read: a bare name that is no file in the
    // working folder is not looked for in the font folders. A file that is
    // no font, and a value that is no url(), are refused too. One line each,
    // once, and the rest of the rule applies.
    const struct {
        const char *sheet, *line;
    } refused[] = {
        {"CkuvLabel { font-path: url(DejaVuSans.ttf); font-size: 19px }",
         "CkuvStyleSheetStyle: cannot load font DejaVuSans.ttf: missing\n"},
        {"CkuvLabel { font-path: url(sheets/notafont.ttf); font-size: 19px }",
         "CkuvStyleSheetStyle: cannot load font sheets/notafont.ttf: not a font file\n"},
        {"CkuvLabel { font-path: 'sheets/panel.ttf'; font-size: 19px }",
         "CkuvStyleSheetStyle: cannot load font sheets/panel.ttf: not a url()\n"},
        {"CkuvLabel { font-path: url(sheets); font-size: 19px }",
         "CkuvStyleSheetStyle: cannot load font sheets: not a regular file\n"},
    };
    for (const auto &c : refused) {
        top.setStyleSheet("");
        StdoutCapture out;
        top.setStyleSheet(c.sheet);
        top.setStyleSheet("");
        top.setStyleSheet(c.sheet);
        EXPECT_EQ(out.text(), c.line);
        EXPECT_EQ(l->font().key(), "default") << c.sheet;
        EXPECT_EQ(l->font().fontSize(), 19) << c.sheet;
    }
    top.setStyleSheet("");
    EXPECT_TRUE(dir.leave());
}

// A container's box is drawn in its own paint event only: its filter also
// sees its children's paint events and must leave them to the children.
TEST(StyleSheetStyle, ContainerBoxStaysUnderItsChildren)
{
    WindowSystem ws;
    CkuvWidget box;
    box.setName("box");
    box.setGeometry(0, 0, 200, 100);
    box.setStyleSheet("#box { background-color: #ff0000 } CkuvLabel { background-color: #0000ff }");
    CkuvLabel *first = new CkuvLabel("", &box);
    first->setGeometry(10, 10, 60, 30);
    CkuvLabel *second = new CkuvLabel("", &box);
    second->setGeometry(100, 10, 60, 30);
    box.show();
    flush();
    ws.savePng("stylesheet-container-children.png");
    for (const CkuvPoint &p : {CkuvPoint(11, 11), CkuvPoint(40, 25), CkuvPoint(69, 39), CkuvPoint(101, 11), CkuvPoint(130, 25)})
        EXPECT_EQ(ws.logicalPixel(p.x(), p.y()), rgb(0x0000ff)) << p.x() << "," << p.y();
    for (const CkuvPoint &p : {CkuvPoint(5, 5), CkuvPoint(80, 25), CkuvPoint(190, 90), CkuvPoint(40, 60)})
        EXPECT_EQ(ws.logicalPixel(p.x(), p.y()), rgb(0xff0000)) << p.x() << "," << p.y();
    // A child's own repaint keeps its colour and leaves the container's.
    second->repaint();
    flush();
    EXPECT_EQ(ws.logicalPixel(130, 25), rgb(0x0000ff));
    EXPECT_EQ(ws.logicalPixel(80, 25), rgb(0xff0000));
}

TEST(StyleSheetStyle, ManySheetTextsOverflowTheCacheWhileAWidgetIsMatched)
{
    // Every round brings three texts the cache has not seen: it fills and
    // starts over while the label's rules are matched against the sheets of
    // the application and of each ancestor.
    WindowSystem ws;
    CkuvWidget top;
    top.setGeometry(0, 0, 120, 60);
    CkuvLabel *label = new CkuvLabel("", &top);
    label->setGeometry(10, 10, 60, 30);
    top.show();
    flush();
    for (int round = 0; round < 80; ++round) {
        const std::string n = std::to_string(round);
        const std::string blue = (round % 2) ? "#0000ff" : "#0000fe";
        CkuvApplication::setStyleSheet("CkuvPushButton#app" + n + " { color: #010101 }");
        top.setStyleSheet("CkuvWidget#top" + n + " { color: #020202 } CkuvLabel { background-color: #ff0000 }");
        label->setStyleSheet("CkuvLabel { background-color: " + blue + " } CkuvPushButton#label" + n + " { color: #030303 }");
        top.repaint();
        flush();
        ASSERT_EQ(ws.logicalPixel(40, 25), (round % 2) ? rgb(0x0000ff) : rgb(0x0000fe)) << "round " << round;
    }
    CkuvApplication::setStyleSheet("");
}
