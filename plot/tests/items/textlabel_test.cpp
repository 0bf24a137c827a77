// The plot's text label (indents, margins, size hints, properties, drawing) and the abstract
// legend widget.
#include "kernel/kuvmetaproperty.h"
#include "painting/kuvpainter.h"
#include "plot/items/kuvplotabstractlegend.h"
#include "plot/items/kuvplottextlabel.h"
#include "plot/tests/plotprobe.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplotlegendlabel.h"

#include <gtest/gtest.h>

using namespace Zarvik;

// Checks where a text label puts its text, how large it asks to be, how its properties answer by
// name and what it paints, then tries the abstract legend through a minimal subclass. The widgets
// are children of the fixture's top-level widget, and a label is given its size before its
// rectangles are compared. Properties go through the metacall, wrapped by two typed helpers. This
// function is called by LeakSanitizer, and the string it returns silences leaks whose stack passes
// through libfontconfig.so.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// TEST_F takes the suite's name from the fixture's, so the alias makes these tests appear as
// TextLabelTest.
typedef plottest::WidgetTest TextLabelTest;

CkuvPlotText aligned(const char *s, int flags)
{
    CkuvPlotText t(CkuvString::fromAscii(s), CkuvPlotText::PlainText);
    t.setRenderFlags(flags);
    return t;
}

// The least legend: counts its entries.
class CountingLegend : public CkuvPlotAbstractLegend {
public:
    using CkuvPlotAbstractLegend::CkuvPlotAbstractLegend;
    void renderLegend(CkuvPainter *, const CkuvRectF &, bool) const override {}
    bool isEmpty() const override { return entries == 0; }
    void updateLegend(const CkuvVariant &, const CkuvList<CkuvPlotLegendData> &data) override
    {
        // Replaces the count rather than adding to it: each update carries the full list of
        // entries.
        entries = data.size();
    }
    int entries = 0;
};

// The value travels as an untyped pointer, so T must be exactly the property's type. That is why
// text is passed as std::string("..."): a bare literal would make T a const char pointer. The
// result is false when the write is refused.
template <typename T>
bool writeProperty(CkuvObject &o, const char *name, T value)
{
    void *argv[] = {&value};
    return o.kuv_metacall(CkuvMetaProperty::WriteProperty, name, argv);
}

// The metacall's result is dropped, so if nothing is written the caller gets T(), for example 0
// for an int.
template <typename T>
T readProperty(CkuvObject &o, const char *name)
{
    T value = T();
    void *argv[] = {&value};
    o.kuv_metacall(CkuvMetaProperty::ReadProperty, name, argv);
    return value;
}

} // namespace

TEST_F(TextLabelTest, IndentAndMargin)
{
    CkuvPlotTextLabel label(&top);
    label.setFont(plottest::sans(12));
    EXPECT_TRUE(label.inherits("CkuvPlotTextLabel"));
    EXPECT_EQ(label.indent(), 4);
    EXPECT_EQ(label.margin(), 0);
    // A negative indent is raised to 0, while a negative margin is kept as given.
    label.setIndent(-5);
    EXPECT_EQ(label.indent(), 0);
    label.setMargin(-5);
    EXPECT_EQ(label.margin(), -5);
    // Back to 0, or the margin would shift the text rectangles compared below.
    label.setMargin(0);

    // Without a frame the default indent is 0: an indent of 0 leaves the text flush.
    place(label, 120, 30);
    label.setText(aligned("Title", 0x1));
    EXPECT_EQ(label.textRect(), label.contentsRect());

    // A right-aligned text with indent 4 loses 4 pixels on the right.
    label.setIndent(4);
    label.setText(aligned("Title", 0x2));
    // Taken once the label has its size; without a frame it serves as the reference for the three
    // checks that follow.
    const CkuvRect c = label.contentsRect();
    EXPECT_EQ(label.textRect(), CkuvRect(c.x(), c.y(), c.width() - 4, c.height()));
    label.setText(aligned("Title", 0x20));
    // With these flags the indent comes off the top: y moves down by 4 and the height shrinks by
    // 4.
    EXPECT_EQ(label.textRect(), CkuvRect(c.x(), c.y() + 4, c.width(), c.height() - 4));
    label.setMargin(3);
    // The margin takes 3 from every side and the indent 4 more from the top: y moves by 3 + 4 = 7
    // and the height loses 3 + 4 + 3 = 10.
    EXPECT_EQ(label.textRect(), CkuvRect(c.x() + 3, c.y() + 7, c.width() - 6, c.height() - 10));
}

TEST_F(TextLabelTest, SizeHintsCountFrameAndDefaultIndent)
{
    CkuvPlotTextLabel plain(&top), framed(&top);
    // Font, indent and text are the same for both labels, so any difference in their hints comes
    // from the frame.
    for (CkuvPlotTextLabel *l : {&plain, &framed}) {
        l->setFont(plottest::sans(12));
        l->setIndent(0);
        l->setText(aligned("Pressure", 0x1));
    }
    framed.setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
    framed.setLineWidth(2);
    ASSERT_GT(framed.frameWidth(), 0);
    EXPECT_EQ(plain.sizeHint(), plain.minimumSizeHint());
    // The framed label adds both frame sides and, its indent being 0, the default indent.
    const int extra = framed.minimumSizeHint().width() - plain.minimumSizeHint().width();
    EXPECT_GT(extra, 2 * framed.frameWidth());
    // The default indent widens the label only; the height grows by just the two frame sides.
    EXPECT_EQ(framed.minimumSizeHint().height() - plain.minimumSizeHint().height(), 2 * framed.frameWidth());
    EXPECT_EQ(framed.heightForWidth(200) - plain.heightForWidth(200), 2 * framed.frameWidth());
}

TEST_F(TextLabelTest, Properties)
{
    CkuvPlotTextLabel label(&top);
    EXPECT_TRUE(writeProperty(label, "indent", 7));
    EXPECT_EQ(label.indent(), 7);
    EXPECT_EQ(readProperty<int>(label, "indent"), 7);
    EXPECT_TRUE(writeProperty(label, "margin", -2));
    EXPECT_EQ(label.margin(), -2);
    EXPECT_TRUE(writeProperty(label, "plainText", std::string("Injection")));
    EXPECT_EQ(label.plainText(), "Injection");
    EXPECT_EQ(readProperty<std::string>(label, "plainText"), "Injection");
    std::string type;
    void *argv[] = {&type};
    // This call asks for the name of the property's type, not its value, so the slot points to a
    // string.
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "frameShape", argv));
    EXPECT_EQ(type, "Shape");
    EXPECT_TRUE(writeProperty(label, "lineWidth", 3));
    EXPECT_EQ(label.lineWidth(), 3);
}

// "frameWidth" reads the frame's width, on the text label and on the legend's label alike; a
// write is refused and changes nothing.
TEST_F(TextLabelTest, FrameWidthPropertyIsReadOnly)
{
    CkuvPlotTextLabel text(&top);
    CkuvPlotLegendLabel legend(&top);
    // The cast gives both list entries one pointer type; the loop could not deduce the list's type
    // from two different ones.
    for (CkuvPlotTextLabel *label : {&text, static_cast<CkuvPlotTextLabel *>(&legend)}) {
        SCOPED_TRACE(label->className());
        label->setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
        label->setLineWidth(2);
        ASSERT_EQ(label->frameWidth(), 2);
        EXPECT_EQ(readProperty<int>(*label, "frameWidth"), 2);
        // An existence query answers through its return value alone, so the slot stays null.
        void *none[] = {nullptr};
        EXPECT_TRUE(label->kuv_metacall(CkuvMetaProperty::ExistsProperty, "frameWidth", none));
        std::string type;
        void *argv[] = {&type};
        EXPECT_TRUE(label->kuv_metacall(CkuvMetaProperty::TypeNameProperty, "frameWidth", argv));
        EXPECT_EQ(type, "int");
        EXPECT_FALSE(writeProperty(*label, "frameWidth", 9));
        // Still the width that follows from the line width of 2, not the refused 9.
        EXPECT_EQ(label->frameWidth(), 2);
    }
}

TEST_F(TextLabelTest, DrawsItsText)
{
    CkuvPlotTextLabel label(aligned("Clamp force", 0x4 | 0x80), &top);
    label.setFont(plottest::sans(14));
    place(label, 160, 40);
    // The image has the label's size, so label and image coordinates are the same. It starts
    // opaque white, against which dark text stands out.
    CkuvImage image(160, 40, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    {
        CkuvPainter p(&image);
        label.drawContents(&p);
    }
    plottest::keepPng(image, "textlabel");
    // Centred text: dark pixels around the middle, none near the edges.
    bool dark = false;
    // Searches the middle of the label and stops at the first pixel whose lowest byte, the blue
    // one, is under 128.
    for (int x = 40; x < 120 && !dark; ++x)
        for (int y = 10; y < 30 && !dark; ++y)
            dark = (kuvtest::pixel(image, x, y) & 0xff) < 128;
    EXPECT_TRUE(dark);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(kuvtest::pixel(image, 2, y), 0xffffffffu);
    label.clear();
    EXPECT_TRUE(label.text().isEmpty());
}

TEST_F(TextLabelTest, AbstractLegendInterface)
{
    CountingLegend legend(&top);
    EXPECT_TRUE(legend.inherits("CkuvPlotAbstractLegend"));
    // CountingLegend does not override scrollExtent, so these zeros come from the base class.
    EXPECT_EQ(legend.scrollExtent(KUV::Horizontal), 0);
    EXPECT_EQ(legend.scrollExtent(KUV::Vertical), 0);
    // Calls go through the base class to show that they reach the subclass's overrides: one entry
    // is passed in, so isEmpty turns false.
    CkuvPlotAbstractLegend &base = legend;
    CkuvList<CkuvPlotLegendData> data;
    data.append(CkuvPlotLegendData());
    base.updateLegend(CkuvVariant(), data);
    EXPECT_FALSE(base.isEmpty());
}

TEST_F(TextLabelTest, PaintsFrameAndTextOnScreen)
{
    CkuvPlotTextLabel label(aligned("Nozzle", 0x4 | 0x80), &top);
    label.setFont(plottest::sans(14));
    label.setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
    label.setLineWidth(2);
    label.setGeometry(20, 20, 150, 40);
    label.show();
    // Showing a widget only queues its painting; the queue has to be worked off before pixels are
    // read.
    kuvtest::flushPosted();
    ws.savePng("plot_textlabel_screen.png");
    const CkuvPoint o = top.geometry().topLeft();
    // Takes coordinates within the label: the label sits at (20, 20) in the top-level widget, so
    // (6, 20) is read at (26, 40) from that widget's corner.
    auto at = [&](int x, int y) { return ws.logicalPixel(o.x() + 20 + x, o.y() + 20 + y); };
    // Past the 2-pixel frame and left of the centred text, so it gives the plain background colour
    // for comparison.
    const kuint32 inside = at(6, 20);
    EXPECT_NE(at(0, 20), inside); // the frame
    EXPECT_NE(at(75, 0), inside);
    // Dark text pixels around the centre.
    int dark = 0;
    for (int x = 40; x < 110; ++x)
        for (int y = 10; y < 30; ++y)
            dark += (at(x, y) & 0xff) < 100 && ((at(x, y) >> 16) & 0xff) < 100;
    EXPECT_GT(dark, 20);
}
