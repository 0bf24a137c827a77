// The progress bar: range and value rules, the percentage text (wide and
// empty ranges included), when a new value repaints, and drawing.

#include "window/styles/kuvstyleoption.h"
#include "window/tests/kuvcontroltest.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/display/kuvprogressbar.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Zarvik;
using namespace kuvtest;

namespace {
class CountingBar : public CkuvProgressBar {
public:
    using CkuvProgressBar::CkuvProgressBar;
    int paints = 0;

protected:
    void paintEvent(CkuvPaintEvent *e) override
    {
        ++paints;
        CkuvProgressBar::paintEvent(e);
    }
};
} // namespace

TEST(ProgressBar, RangeValueAndText)
{
    WindowSystem ws;
    CkuvProgressBar bar;
    EXPECT_EQ(bar.className(), "CkuvProgressBar");
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), -1);
    EXPECT_EQ(bar.text(), "");
    EXPECT_TRUE(bar.isTextVisible());
    EXPECT_EQ(bar.sizePolicy().word(), 0x07u);

    std::vector<int> changes;
    CkuvConnection::connection(&bar, "valueChanged(int)", nullptr, [&changes](int v) { changes.push_back(v); });
    bar.setValue(50);
    EXPECT_EQ(bar.text(), "50%");
    bar.setValue(150); // outside: ignored
    EXPECT_EQ(bar.value(), 50);
    bar.setValue(50);
    EXPECT_EQ(changes, (std::vector<int>{50}));

    struct Case {
        int min, max, value;
        const char *text;
    } cases[] = {
        {0, 200, 33, "16%"},
        {0, 10000000, 5000000, "50%"},
        {-2000000000, 2000000000, 0, "50%"},      // the span does not fit an int
        {INT_MIN, INT_MAX, INT_MAX, "100%"},
        {7, 7, 7, "100%"},                        // no width: done once reached
        {-10, 0, -5, ""},                         // a maximum of 0 shows nothing
        {0, 0, 150, ""},                          // busy: any value, no text
    };
    for (const Case &c : cases) {
        bar.setRange(c.min, c.max);
        bar.setValue(c.value);
        EXPECT_EQ(bar.value(), c.value) << c.min << ".." << c.max;
        EXPECT_EQ(bar.text(), c.text) << c.min << ".." << c.max;
    }

    // A range that leaves the value out resets it, without a signal.
    bar.setRange(0, 100);
    bar.setValue(5);
    changes.clear();
    bar.setRange(10, 20);
    EXPECT_EQ(bar.value(), 9);
    EXPECT_EQ(bar.text(), "");
    EXPECT_TRUE(changes.empty());
    bar.setRange(30, 20); // the maximum is raised to the minimum
    EXPECT_EQ(bar.maximum(), 30);
    bar.setMinimum(40);
    EXPECT_EQ(bar.maximum(), 40);
    bar.setMaximum(0);
    EXPECT_EQ(bar.minimum(), 0);
    bar.setRange(INT_MIN, 0);
    bar.reset();
    EXPECT_EQ(bar.value(), INT_MIN);
    EXPECT_EQ(bar.text(), "");

    std::string type;
    void *argv[] = {&type};
    EXPECT_TRUE(bar.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "alignment", argv));
    EXPECT_EQ(type, "KUV::Alignment");
    EXPECT_FALSE(bar.kuv_metacall(CkuvMetaProperty::WriteProperty, "text", argv));
}

TEST(ProgressBar, RepaintsOnlyWhenTheChangeShows)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 300, 60);
    CountingBar *bar = new CountingBar(&host);
    bar->setGeometry(10, 10, 200, 24);
    bar->setRange(0, 1000);
    host.show();
    flush();
    bar->paints = 0;
    bar->setValue(0); // the minimum always repaints
    flush();
    EXPECT_EQ(bar->paints, 1);
    bar->setValue(5); // 0.5%: neither the text nor a chunk changes
    flush();
    EXPECT_EQ(bar->paints, 1);
    bar->setValue(10);
    flush();
    EXPECT_EQ(bar->paints, 2);
    bar->setTextVisible(false);
    flush();
    EXPECT_EQ(bar->paints, 3);
    // Without text, a repaint waits for the filled part to grow a chunk.
    CkuvStyleOptionProgressBar opt;
    bar->initStyleOption(&opt);
    const int chunk = bar->style()->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, &opt, bar);
    const int groove = bar->style()->subElementRect(CkuvBaseStyle::ElementProgressBarGroove, &opt, bar).width();
    const int step = chunk * 1000 / groove; // d * groove == chunk * span: not yet
    bar->setValue(10 + step);
    flush();
    EXPECT_EQ(bar->paints, 3);
    bar->setValue(10 + step + 1);
    flush();
    EXPECT_EQ(bar->paints, 4);
    bar->setValue(1000);
    flush();
    EXPECT_EQ(bar->paints, 5);
}

TEST(ProgressBar, SizeHints)
{
    WindowSystem ws;
    CkuvProgressBar bar;
    CkuvStyleOptionProgressBar opt;
    bar.initStyleOption(&opt);
    const int chunk = bar.style()->pixelMetric(CkuvBaseStyle::MetricProgressBarChunkWidth, &opt, &bar);
    const int f = bar.font().fontSize();
    EXPECT_EQ(bar.sizeHint(), bar.style()->sizeFromContents(CkuvBaseStyle::ContentsType(6), &opt,
                                                                         CkuvSize(7 * chunk + 2 * f, f + 8), &bar));
    EXPECT_EQ(bar.minimumSizeHint(), CkuvSize(bar.sizeHint().width(), f + 2));
}

TEST(ProgressBarDraw, FilledPartAndText)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 80);
    CkuvProgressBar *half = new CkuvProgressBar(&host);
    half->setGeometry(10, 10, 200, 24);
    half->setValue(50);
    CkuvProgressBar *empty = new CkuvProgressBar(&host);
    empty->setGeometry(10, 45, 200, 24);
    empty->setTextVisible(false);
    host.show();
    flush();
    ws.savePng("progressbar.png");
    const kuint32 fill = paletteColour(CkuvPalette::Highlight);
    // The left half is filled; the right end and the empty bar are not.
    EXPECT_EQ(ws.logicalPixel(13, 22), fill);
    EXPECT_NE(ws.logicalPixel(200, 22), fill);
    EXPECT_NE(ws.logicalPixel(20, 57), fill);
    EXPECT_TRUE(isHost(ws.logicalPixel(5, 5)));
}
