// The frame: style word, derived border width, contents margins, size
// policy and hint for separator lines, properties, and what it draws.

#include "window/tests/kuvcontroltest.h"
#include "window/widgets/display/kuvframe.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;
using namespace kuvtest;

// Drives a frame through its setters and checks what follows from them: border width, contents
// rectangle, size policy, size hint, properties and drawn pixels. Style, line width and mid-line
// width together decide the border, and the border insets the contents within the frame rectangle.
// The drawing test sets up its frames as children of one host, shows and flushes it, and only then
// reads pixels back. Each test creates its WindowSystem first, so it outlives the widgets.
TEST(Frame, NewFrameAndDerivedWidths)
{
    WindowSystem ws;
    CkuvFrame f;
    f.setGeometry(0, 0, 100, 50);
    EXPECT_EQ(f.frameStyle(), 0x0010);
    EXPECT_EQ(f.lineWidth(), 1);
    EXPECT_EQ(f.midLineWidth(), 0);
    EXPECT_EQ(f.frameWidth(), 0);
    EXPECT_EQ(f.className(), "CkuvFrame");
    EXPECT_TRUE(f.inherits("CkuvWidget"));

    struct Case {
        // Shade panels take the line width alone: 3 with a mid width of 5 still gives 3. The
        // raised box counts two lines and the middle, 2 * 2 + 3 = 7, and the sunken HLine likewise
        // 2 * 1 + 1 = 3. WinPanel and StylePanel give 2 although the line width is 5.
        int style, line, mid, width;
    } cases[] = {
        {CkuvFrame::ShadePanel | CkuvFrame::FlatShadow, 1, 0, 1},
        {CkuvFrame::ShadePanel | CkuvFrame::SunkenShadow, 3, 5, 3},
        {CkuvFrame::BoxFrame | CkuvFrame::RaisedShadow, 2, 3, 7},
        {CkuvFrame::BoxFrame | CkuvFrame::FlatShadow, 2, 3, 2},
        {CkuvFrame::HLine | CkuvFrame::SunkenShadow, 1, 1, 3},
        {CkuvFrame::WinPanel | CkuvFrame::FlatShadow, 5, 0, 2},
        {CkuvFrame::StylePanel | CkuvFrame::SunkenShadow, 5, 0, 2},
        {CkuvFrame::Frameless | CkuvFrame::SunkenShadow, 5, 0, 0},
        // Without shadow bits the border is measured as flat.
        {CkuvFrame::BoxFrame, 4, 0, 4},
        // Undefined combinations get no border.
        {CkuvFrame::BoxFrame | 0x40, 4, 0, 0},
        {9 | CkuvFrame::FlatShadow, 4, 0, 0},
    };
    for (const Case &c : cases) {
        f.setLineWidth(c.line);
        f.setMidLineWidth(c.mid);
        f.setFrameStyle(c.style);
        EXPECT_EQ(f.frameWidth(), c.width) << std::hex << c.style;
        // The border comes off all four sides: a width of 7 leaves (7, 7, 86, 36) of the 100 x 50
        // frame.
        EXPECT_EQ(f.contentsRect(), CkuvRect(0, 0, 100, 50).adjusted(c.width, c.width, -c.width, -c.width))
            << std::hex << c.style;
    }

    // Only the low 16 bits are kept. The last digit, 5, is the shape VLine, and the 4 before it is
    // a shadow with no defined border, hence width 0 although the line width is still 4.
    f.setFrameStyle(0x12345);
    EXPECT_EQ(f.frameStyle(), 0x2345);
    EXPECT_EQ(f.frameShape(), CkuvFrame::VLine);
    EXPECT_EQ(f.frameShadow(), 0x40);
    EXPECT_EQ(f.frameWidth(), 0);
}

TEST(Frame, FrameRectStaysWhileTheBorderChanges)
{
    WindowSystem ws;
    CkuvFrame f;
    f.setGeometry(0, 0, 100, 50);
    f.setFrameShape(CkuvFrame::ShadePanel);
    EXPECT_EQ(f.contentsRect(), CkuvRect(1, 1, 98, 48));
    f.setFrameRect(CkuvRect(5, 5, 80, 30));
    EXPECT_EQ(f.frameRect(), CkuvRect(5, 5, 80, 30));
    // A wider border grows inwards: the contents now start at 5 + 4 = 9 and measure 80 - 8 = 72 by
    // 30 - 8 = 22.
    f.setLineWidth(4);
    EXPECT_EQ(f.frameRect(), CkuvRect(5, 5, 80, 30));
    EXPECT_EQ(f.contentsRect(), CkuvRect(9, 9, 72, 22));
    // An empty rectangle makes the frame fill the widget again.
    f.setFrameRect(CkuvRect());
    EXPECT_EQ(f.contentsRect(), CkuvRect(4, 4, 92, 42));
}

TEST(Frame, SeparatorLinesChooseTheirSizePolicyUntilOneIsSet)
{
    WindowSystem ws;
    CkuvFrame f;
    f.setFrameShape(CkuvFrame::HLine);
    EXPECT_EQ(f.sizePolicy().word(), 0x01u);
    // The line asks for 3 pixels across and leaves its length open with -1.
    EXPECT_EQ(f.sizeHint(), CkuvSize(-1, 3));
    f.setFrameShape(CkuvFrame::VLine);
    EXPECT_EQ(f.sizePolicy().word(), 0x10u);
    EXPECT_EQ(f.sizeHint(), CkuvSize(3, -1));
    f.setFrameShape(CkuvFrame::ShadePanel);
    EXPECT_EQ(f.sizePolicy().word(), 0x55u);

    CkuvFrame own;
    own.setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed));
    const kuint32 chosen = own.sizePolicy().word();
    // An explicit policy must survive both steps, into a separator shape and out of it, since
    // either one changes a policy that was never set.
    own.setFrameShape(CkuvFrame::HLine);
    own.setFrameShape(CkuvFrame::BoxFrame);
    EXPECT_EQ(own.sizePolicy().word(), chosen);
}

TEST(Frame, Properties)
{
    WindowSystem ws;
    CkuvFrame f;
    int v = CkuvFrame::WinPanel;
    void *argv[] = {&v};
    EXPECT_TRUE(f.kuv_metacall(CkuvMetaProperty::WriteProperty, "frameShape", argv));
    EXPECT_EQ(f.frameShape(), CkuvFrame::WinPanel);
    // Zeroed so that the 2 below must come from the read.
    v = 0;
    EXPECT_TRUE(f.kuv_metacall(CkuvMetaProperty::ReadProperty, "frameWidth", argv));
    EXPECT_EQ(v, 2);
    // The width is derived from the style, so a write is refused and changes nothing.
    v = 9;
    EXPECT_FALSE(f.kuv_metacall(CkuvMetaProperty::WriteProperty, "frameWidth", argv));
    EXPECT_EQ(f.frameWidth(), 2);
    std::string type;
    void *targv[] = {&type};
    EXPECT_TRUE(f.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "frameShadow", targv));
    EXPECT_EQ(type, "Shadow");
    // Widget properties are still answered.
    EXPECT_TRUE(f.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "geometry", targv));
    EXPECT_EQ(type, "CkuvRect");
    EXPECT_FALSE(f.kuv_metacall(CkuvMetaProperty::ReadProperty, "frameShape", nullptr));
}

TEST(FrameDraw, BoxesPanelsAndLines)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 200, 120);
    const kuint32 text = paletteColour(CkuvPalette::WindowText);
    CkuvFrame *box = new CkuvFrame(&host);
    box->setGeometry(10, 10, 60, 40);
    // The border takes columns 10 to 12, so the probe at column 14 is already inside.
    box->setLineWidth(3);
    box->setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
    CkuvFrame *panel = new CkuvFrame(&host);
    panel->setGeometry(90, 10, 60, 40);
    panel->setLineWidth(2);
    panel->setFrameStyle(CkuvFrame::ShadePanel | CkuvFrame::SunkenShadow);
    CkuvFrame *line = new CkuvFrame(&host);
    line->setGeometry(10, 80, 150, 9);
    line->setLineWidth(2);
    line->setFrameStyle(CkuvFrame::HLine | CkuvFrame::FlatShadow);
    CkuvFrame *none = new CkuvFrame(&host);
    none->setGeometry(170, 10, 20, 20);
    host.show();
    flush();
    ws.savePng("frame-shapes.png");

    // The flat box: a border in the text colour, the host inside.
    EXPECT_EQ(ws.logicalPixel(10, 10), text);
    EXPECT_EQ(ws.logicalPixel(11, 30), text);
    EXPECT_EQ(ws.logicalPixel(40, 11), text);
    EXPECT_TRUE(isHost(ws.logicalPixel(14, 30)));
    EXPECT_TRUE(isHost(ws.logicalPixel(40, 30)));
    // The sunken panel: its upper-left edge darker than its lower-right.
    const kuint32 upper = ws.logicalPixel(90, 30);
    // Column 149 is the panel's last, 90 + 60 - 1.
    const kuint32 lower = ws.logicalPixel(149, 30);
    EXPECT_FALSE(isHost(upper));
    EXPECT_LT(red(upper) + green(upper) + blue(upper), red(lower) + green(lower) + blue(lower));
    EXPECT_TRUE(isHost(ws.logicalPixel(120, 30)));
    // The line lies across the middle rows only.
    EXPECT_EQ(ws.logicalPixel(80, 84), text);
    EXPECT_TRUE(isHost(ws.logicalPixel(80, 81)));
    EXPECT_TRUE(isHost(ws.logicalPixel(80, 87)));
    // A frameless frame draws nothing.
    EXPECT_TRUE(isHost(ws.logicalPixel(175, 15)));
}
