/*
 * Builds a splash window whose background is its image with the message painted in. Changes to the
 * image or message are stored first, then the private drawContents paints a fresh copy through the
 * virtual drawContents and installs it as the background brush in the palette. The public repaint
 * runs that step before painting the widget and flushing.
 */
#include "window/widgets/core/kuvsplashscreen.h"

#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/widgets/core/kuvdesktopwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class CkuvSplashScreenPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvSplashScreen)
    // Paints the message into a copy of the image and makes it the background.
    void drawContents();

    CkuvImage image;
    std::string message;
    CkuvRgba colour = CkuvRgba(0, 0, 0, 0);
    int alignment = 1;
};

CkuvSplashScreen::CkuvSplashScreen(const CkuvImage &image, int flags) : CkuvSplashScreen(nullptr, image, flags) {}

CkuvSplashScreen::CkuvSplashScreen(CkuvWidget *parent, const CkuvImage &image, int flags)
    : CkuvWidget(new CkuvSplashScreenPrivate, parent, flags | KUV::SplashScreen)
{
    m_className = "CkuvSplashScreen";
    storeherits("CkuvSplashScreen");
    // Virtual calls made from here reach this class's own drawContents; a subclass's override
    // takes part from the first redraw after construction.
    setImage(image);
}

CkuvSplashScreen::~CkuvSplashScreen() = default;

void CkuvSplashScreen::setImage(const CkuvImage &image)
{
    KUV_D(CkuvSplashScreen);
    d->image = image.copy();
    resize(d->image.size());
    const CkuvRect screen = CkuvApplication::instance() ? CkuvApplication::desktop()->screenGeometry()
                                                        : CkuvRect(0, 0, width(), height());
    // With screen edges 0 and 799 and a splash 400 wide, x is 399 - 199 = 200.
    move((screen.left() + screen.right()) / 2 - (width() - 1) / 2,
         (screen.top() + screen.bottom()) / 2 - (height() - 1) / 2);
    // A hidden splash just gets its background prepared, so the image is ready when it is shown.
    if (isVisible())
        repaint();
    else
        d->drawContents();
}

CkuvImage CkuvSplashScreen::image() const { return d_func()->image.copy(); }
std::string CkuvSplashScreen::message() const { return d_func()->message; }

void CkuvSplashScreen::showMessage(const std::string &message, int alignment, const CkuvRgba &colour)
{
    KUV_D(CkuvSplashScreen);
    d->message = message;
    d->alignment = alignment;
    d->colour = colour;
    repaint();
}

void CkuvSplashScreen::clearMessage()
{
    d_func()->message.clear();
    transmit<void, const std::string &>(std::string(), "messageChanged(const std::string&)");
    repaint();
}

void CkuvSplashScreen::repaint()
{
    // The background must hold the new message before the widget paints, otherwise the old text
    // would be shown.
    d_func()->drawContents();
    CkuvWidget::repaint();
    CkuvApplicationPlus::flush();
}

// The argument is ignored: the splash closes at once and does not wait for that window.
void CkuvSplashScreen::finish(CkuvWidget *) { close(); }

void CkuvSplashScreen::mousePressEvent(CkuvMouseEvent *) { setVisible(false); }

bool CkuvSplashScreen::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvSplashScreen::drawContents(CkuvPainter *painter)
{
    KUV_D(CkuvSplashScreen);
    CkuvFont f = font();
    f.setColor(d->colour);
    painter->setFont(f);
    // Leaves a margin of 5 on each side: a 300x200 splash gives the text a 290x190 area.
    painter->drawText(CkuvRectF(5.0, 5.0, width() - 10, height() - 10), d->message, d->alignment);
}

void CkuvSplashScreenPrivate::drawContents()
{
    KUV_M(CkuvSplashScreen);
    // Starting from the untouched image keeps an earlier message from showing through the new one.
    // If the image is not valid, the palette stays as it was.
    CkuvImage canvas = image.copy();
    if (!canvas.isValid())
        return;
    {
        // The inner block ends the painter's life before the canvas is used as a brush.
        const CkuvPalette &pal = m->palette();
        CkuvPainter p(&canvas);
        p.setPen(CkuvPen(pal.brush(CkuvPalette::Current, m->foregroundRole()).color(), 0));
        p.setBrush(pal.brush(CkuvPalette::Current, m->backgroundRole()));
        p.setFont(m->font());
        m->drawContents(&p);
    }
    CkuvPalette pal = m->palette();
    // Set for all colour groups, so the picture does not depend on the window being active.
    pal.setBrush(CkuvPalette::All, m->backgroundRole(), CkuvBrush(canvas));
    m->setPalette(pal);
}

} // namespace Zarvik
