// The label: one content at a time, size hints for text and images,
// refreshes, scaled contents, following a movie, properties and drawing.

#include "kernel/file/kuvbuffer.h"
#include "painting/tests/kuvgifwriter.h"
#include "window/tests/kuvcontroltest.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvlabel_p.h"
#include "window/widgets/display/kuvmovie.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zarvik;
using namespace kuvtest;

namespace {

// Checks a label through its public calls, its private image caches and the pixels it draws. The
// helpers supply solid images and a small two-frame GIF, so a probe's colour tells which image or
// frame is on screen and its position tells whether it was scaled. Tests that count refreshes
// install an event filter after the first flush, which keeps the initial paint out of the count.
// Movie tests step frames with jumps rather than waiting for the timer.
CkuvImage solidImage(int w, int h, const CkuvRgba &c)
{
    CkuvImage img(w, h, KUV::FormatArgb32);
    img.fill(c);
    return img;
}


// A two-frame GIF of 10 x 8 in a buffer.
struct GifSource {
    // Declared before the buffer, which is given its address: members are destroyed in reverse
    // order, so the bytes are still there when the buffer goes.
    CkuvByteArray bytes;
    CkuvBuffer buffer;
    GifSource()
    {
        // Colour 0 is red and colour 1 blue. Each frame is filled with its own index, so frame 0
        // shows red and frame 1 blue.
        GifWriter w(10, 8, {0xff0000, 0x0000ff});
        w.loop(0);
        for (int i = 0; i < 2; ++i) {
            GifFrame f;
            f.width = 10;
            f.height = 8;
            // One index for each of the 10 * 8 = 80 pixels.
            f.pixels.assign(80, uint8_t(i));
            f.control = true;
            f.delay = 10;
            w.add(f);
        }
        const std::string gif = w.finish();
        // The size is passed along because GIF data can contain zero bytes, which would cut a
        // plain C string short.
        bytes = CkuvByteArray(gif.data(), int(gif.size()));
        buffer.setBuffer(&bytes);
        buffer.open(KUV::ReadOnly);
    }
};

} // namespace

TEST(Label, OneContentAtATime)
{
    WindowSystem ws;
    CkuvLabel label;
    EXPECT_EQ(label.className(), "CkuvLabel");
    EXPECT_TRUE(label.inherits("CkuvFrame"));
    // The word combines left, 0x01, with vertically centred, 0x80.
    EXPECT_EQ(label.alignment(), 0x81);
    EXPECT_EQ(label.indent(), 1);
    EXPECT_EQ(label.margin(), 0);
    EXPECT_FALSE(label.hasScaledContents());
    EXPECT_EQ(label.sizePolicy().word(), 0x55u);
    EXPECT_EQ(label.pixmap(), nullptr);

    label.setText("Clamp");
    label.setPixmap(solidImage(5, 5, CkuvRgba(255, 0, 0)));
    // Setting an image drops the text, and setting a text drops the image in turn, so callers
    // never have to clear one before the other.
    EXPECT_EQ(label.text(), "");
    ASSERT_NE(label.pixmap(), nullptr);
    label.setText("Open");
    EXPECT_EQ(label.pixmap(), nullptr);

    label.setNum(2.5);
    // A double is written with six decimals, as printf's %f does.
    EXPECT_EQ(label.text(), "2.500000");
    label.setNum(-7);
    EXPECT_EQ(label.text(), "-7");
    label.clear();
    EXPECT_EQ(label.text(), "");

    // The same image again only refreshes; it is not copied anew.
    const CkuvImage img = solidImage(5, 5, CkuvRgba(0, 255, 0));
    label.setPixmap(img);
    // Kept to compare addresses: the pointer staying the same after the second call shows that the
    // stored image was not replaced.
    const CkuvImage *stored = label.pixmap();
    label.setPixmap(img);
    EXPECT_EQ(label.pixmap(), stored);

    // A null movie just clears.
    label.setMovie(nullptr);
    EXPECT_EQ(label.pixmap(), nullptr);
    EXPECT_EQ(label.movie(), nullptr);
}

TEST(Label, SizeHints)
{
    WindowSystem ws;
    CkuvLabel label;
    label.setMargin(3);
    label.setPixmap(solidImage(50, 20, CkuvRgba(0, 0, 255)));
    // Width is 50 + 2 * 3 = 56. Height is 20 + 2 * 3 + 2 = 28, as the extra 2 goes to the height
    // only. The default indent of 1 adds nothing for an image.
    EXPECT_EQ(label.sizeHint(), CkuvSize(56, 28));
    EXPECT_EQ(label.minimumSizeHint(), CkuvSize(-1, -1));
    label.setContentsMargins(1, 2, 3, 4);
    // The contents margins come on top: 56 + 1 + 3 = 60 and 28 + 2 + 4 = 34.
    EXPECT_EQ(label.sizeHint(), CkuvSize(60, 34));

    // Text: its bounds plus margins, indent on the aligned side, and 2.
    CkuvLabel text("Temperature");
    // The painter needs a device to measure on; nothing is drawn, so one pixel will do.
    CkuvImage scratch(1, 1, KUV::FormatArgb32);
    CkuvPainter p(&scratch);
    p.setFont(text.font());
    // The rectangle is far larger than the text, so it does not limit the measured bounds.
    // Measuring with the label's own font and alignment keeps the test independent of the
    // installed fonts.
    const CkuvRectF br = p.boundingRect(CkuvRectF(0, 0, 10000, 10000), "Temperature", 0x81);
    const int w = int(br.width() + 0.5), h = int(br.height() + 0.5);
    // Left alignment adds the indent of 1 to the width; the vertical centring adds none to the
    // height.
    EXPECT_EQ(text.sizeHint(), CkuvSize(w + 1, h + 2));
    EXPECT_EQ(text.minimumSizeHint(), CkuvSize(-1, -1));
    text.setAlignment(0x84); // centred: the indent counts nowhere
    EXPECT_EQ(text.sizeHint(), CkuvSize(w, h + 2));
    text.setAlignment(0x21); // top left: the indent counts on both
    text.setIndent(5);
    // The height gains the indent as well as the fixed 2: h + 5 + 2.
    EXPECT_EQ(text.sizeHint(), CkuvSize(w + 5, h + 7));

    // A frame adds its width through the contents margins.
    text.setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
    text.setLineWidth(2);
    // A flat box of line width 2 has a border of 2, which counts on both sides and so adds 4 each
    // way.
    EXPECT_EQ(text.sizeHint(), CkuvSize(w + 5 + 4, h + 7 + 4));
}

TEST(Label, RefreshesOnlyOnChanges)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 200, 100);
    CkuvLabel *label = new CkuvLabel("Same", &host);
    label->setGeometry(10, 10, 100, 30);
    host.show();
    flush();
    UpdateCounter counter;
    label->installEventFilter(&counter);
    // Setting the text it already has must not cost a repaint.
    label->setText("Same");
    flush();
    EXPECT_EQ(counter.updates, 0);
    label->setText("Other");
    flush();
    EXPECT_EQ(counter.updates, 1);
    label->setMovie(nullptr);
    flush();
    EXPECT_EQ(counter.updates, 1); // cleared without a repaint
    // The margin is 0 already, so this is no change. The count is never reset here, which is why
    // it stays at 1.
    label->setMargin(0);
    flush();
    EXPECT_EQ(counter.updates, 1);
}

TEST(Label, ScaledContentsKeepAScaledCopy)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 200, 100);
    CkuvLabel *label = new CkuvLabel(&host);
    label->setGeometry(10, 10, 60, 40);
    label->setScaledContents(true);
    label->setPixmap(solidImage(6, 4, CkuvRgba(255, 0, 0)));
    host.show();
    flush();
    // The scaled copy has no public accessor, so the test looks at the private data.
    const CkuvLabelPrivate *d = label->d_func();
    ASSERT_NE(d->scaledImage, nullptr);
    EXPECT_EQ(d->scaledImage->size(), CkuvSize(58, 38)); // contents less one pixel a side
    EXPECT_EQ(ws.logicalPixel(12, 12), 0xffff0000u);
    // The label ends at column 69 and row 49. An unscaled 6 x 4 image would not reach this near
    // its far corner.
    EXPECT_EQ(ws.logicalPixel(67, 47), 0xffff0000u);

    // Another image of the same size is shown at the label's size too.
    label->setPixmap(solidImage(6, 4, CkuvRgba(0, 0, 255)));
    // A scaled copy left over from the red image would still show here; the equal source sizes
    // make sure that size alone cannot tell the two apart.
    flush();
    EXPECT_EQ(ws.logicalPixel(67, 47), 0xff0000ffu);

    label->setScaledContents(false);
    // Switching scaling off frees both cached images at once, without waiting for a paint.
    EXPECT_EQ(d->scaledImage, nullptr);
    EXPECT_EQ(d->cachedImage, nullptr);
    label->setScaledContents(true);
    // The scaled copy is made again during painting, so it exists only after this flush.
    flush();
    EXPECT_NE(d->scaledImage, nullptr);
    ws.savePng("label-scaled.png");
}

TEST(Label, FollowsAMovie)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 200, 100);
    CkuvLabel *label = new CkuvLabel(&host);
    label->setGeometry(10, 10, 60, 40);
    // Top left puts the frame in the label's corner, where the pixel probes look.
    label->setAlignment(0x21);
    label->setText("gone");
    host.show();
    flush();
    GifSource src;
    CkuvMovie *movie = new CkuvMovie(&src.buffer);
    UpdateCounter counter;
    label->installEventFilter(&counter);
    label->setMovie(movie);
    EXPECT_EQ(label->movie(), movie);
    EXPECT_EQ(label->text(), "");
    flush();
    EXPECT_EQ(counter.updates, 1); // not running: refreshed at once
    movie->start();
    flush();
    // The frame shows at the top left, where the movie changed.
    EXPECT_EQ(ws.logicalPixel(12, 12), 0xffff0000u);
    // The hint equals the size worked out with no width given, which is what -1 stands for.
    EXPECT_EQ(label->sizeHint().width(), label->d_func()->sizeForWidth(-1).width());
    ws.savePng("label-movie.png");
    movie->jumpToNextFrame();
    flush();
    EXPECT_EQ(ws.logicalPixel(12, 12), 0xff0000ffu);

    // With scaled contents the frame fills the contents.
    CkuvLabel *scaled = new CkuvLabel(&host);
    scaled->setGeometry(100, 10, 50, 40);
    scaled->setScaledContents(true);
    scaled->setMovie(movie);
    scaled->show();
    // One jump updates both labels, as they follow the same movie.
    movie->jumpToFrame(0);
    flush();
    EXPECT_EQ(ws.logicalPixel(102, 12), 0xffff0000u);
    // The 10 x 8 frame reaches this corner only when it is scaled up to the label.
    EXPECT_EQ(ws.logicalPixel(147, 47), 0xffff0000u);

    // A running movie is not refreshed at once; a deleted one is forgotten.
    CkuvLabel other(&host);
    // The counter still filters the first label too, so the zero below covers both.
    counter.updates = 0;
    other.installEventFilter(&counter);
    other.setMovie(movie);
    flush();
    EXPECT_EQ(counter.updates, 0);
    // The test owns the movie and deletes it while three labels follow it. The repaint afterwards
    // runs the drawing code with no movie left.
    delete movie;
    EXPECT_EQ(label->movie(), nullptr);
    label->repaint();
    flush();
}

// The two connections to the movie go by the names of the label's slots:
// a disconnect by those names leaves the label deaf to the movie.
TEST(Label, MovieConnectionsGoByTheSlotsNames)
{
    WindowSystem ws;
    Host host;
    host.setGeometry(0, 0, 100, 60);
    CkuvLabel *label = new CkuvLabel(&host);
    label->setGeometry(10, 10, 40, 30);
    host.show();
    GifSource src;
    CkuvMovie movie(&src.buffer);
    label->setMovie(&movie);
    // Gives the label a current frame before counting starts.
    movie.jumpToNextFrame();
    flush();
    UpdateCounter counter;
    label->installEventFilter(&counter);
    // Sent by hand, with no frame change behind it. The one update proves that the connection
    // works, without which the zero at the end would mean nothing.
    movie.transmit<void, const CkuvRect &>(CkuvRect(0, 0, 4, 4), "updated(const CkuvRect&)");
    flush();
    EXPECT_EQ(counter.updates, 1);

    CkuvConnection::disconnection<void, const CkuvRect &>(
        &movie, "updated(const CkuvRect&)", label, IID_GEN(label, "CkuvLabelPrivate::_s_movieUpdated(const CkuvRect&)"));
    CkuvConnection::disconnection<void, const CkuvSize &>(
        &movie, "resized(const CkuvSize&)", label, IID_GEN(label, "CkuvLabelPrivate::_s_movieResized(const CkuvSize&)"));
    counter.updates = 0;
    movie.transmit<void, const CkuvRect &>(CkuvRect(0, 0, 4, 4), "updated(const CkuvRect&)");
    movie.transmit<void, const CkuvSize &>(CkuvSize(4, 4), "resized(const CkuvSize&)");
    flush();
    EXPECT_EQ(counter.updates, 0);
    // Detaches the label first, since the movie is a local that is destroyed before the host
    // holding the label.
    label->setMovie(nullptr);
}

TEST(Label, Properties)
{
    WindowSystem ws;
    CkuvLabel label;
    std::string text = "Nozzle";
    void *argv[] = {&text};
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::WriteProperty, "text", argv));
    EXPECT_EQ(label.text(), "Nozzle");
    CkuvImage img = solidImage(3, 3, CkuvRgba(1, 2, 3));
    void *iargv[] = {&img};
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::WriteProperty, "pixmap", iargv));
    EXPECT_NE(label.pixmap(), nullptr);
    // The image can be written as a property but not read back through one.
    EXPECT_FALSE(label.kuv_metacall(CkuvMetaProperty::ReadProperty, "pixmap", iargv));
    int v = CkuvFrame::BoxFrame;
    void *vargv[] = {&v};
    // Names the label does not handle itself reach the frame's properties, with the frame's rules:
    // the width stays read-only.
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::WriteProperty, "frameShape", vargv));
    EXPECT_EQ(label.frameShape(), CkuvFrame::BoxFrame);
    EXPECT_FALSE(label.kuv_metacall(CkuvMetaProperty::WriteProperty, "frameWidth", vargv));
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::ReadProperty, "indent", vargv));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(label.kuv_metacall(CkuvMetaProperty::ReadProperty, "width", vargv));
}

TEST(LabelDraw, TextImageAndDisabledImage)
{
    WindowSystem ws;
    Host host(HostGrey);
    host.setGeometry(0, 0, 300, 100);
    CkuvLabel *text = new CkuvLabel("Injection", &host);
    text->setGeometry(10, 10, 120, 30);
    text->setFrameStyle(CkuvFrame::BoxFrame | CkuvFrame::FlatShadow);
    CkuvLabel *image = new CkuvLabel(&host);
    image->setGeometry(150, 10, 40, 30);
    image->setPixmap(solidImage(20, 10, CkuvRgba(255, 0, 0)));
    CkuvLabel *disabled = new CkuvLabel(&host);
    disabled->setGeometry(200, 10, 40, 30);
    disabled->setPixmap(solidImage(20, 10, CkuvRgba(255, 0, 0)));
    disabled->setEnabled(false);
    host.show();
    flush();
    ws.savePng("labels.png");
    // The frame, then text at the left (after the indent), the host elsewhere.
    for (CkuvPoint edge : {CkuvPoint(10, 20), CkuvPoint(129, 20), CkuvPoint(50, 10), CkuvPoint(50, 39)})
        EXPECT_EQ(ws.logicalPixel(edge.x(), edge.y()), paletteColour(CkuvPalette::WindowText)) << edge.x() << "," << edge.y();
    EXPECT_TRUE(isHost(ws.logicalPixel(11, 20)));
    // Where glyphs fall depends on the font, so any differing pixel in the area counts as text.
    bool inked = false;
    for (int x = 12; x < 60 && !inked; ++x)
        for (int y = 15; y < 35 && !inked; ++y)
            inked = !isHost(ws.logicalPixel(x, y));
    EXPECT_TRUE(inked);
    EXPECT_TRUE(isHost(ws.logicalPixel(125, 25)));
    // The image sits at the left, centred vertically.
    EXPECT_EQ(ws.logicalPixel(152, 25), 0xffff0000u);
    // A 20-pixel image at the left ends well before column 185.
    EXPECT_TRUE(isHost(ws.logicalPixel(185, 25)));
    // The disabled label draws the style's disabled image instead.
    EXPECT_NE(ws.logicalPixel(202, 25), 0xffff0000u);
    // Neither plain red nor the host's background: something is still drawn, only not the original
    // image.
    EXPECT_FALSE(isHost(ws.logicalPixel(202, 25)));
}
