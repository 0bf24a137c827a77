#pragma once
// A frameless window that shows an image centred on the screen, with a
// one-line message over it, while a program starts. The image with the
// message becomes the window's background, so no paint handler is needed.

#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvrgba.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvPainter;
class CkuvSplashScreenPrivate;

class KUV_EXPORT CkuvSplashScreen : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvSplashScreen)

    explicit CkuvSplashScreen(const CkuvImage &image = CkuvImage(), int flags = 0);
    CkuvSplashScreen(CkuvWidget *parent, const CkuvImage &image = CkuvImage(), int flags = 0);
    ~CkuvSplashScreen() override;

    void setImage(const CkuvImage &image);
    CkuvImage image() const;
    // Alignment 1 is left; the colour is the text's.
    void showMessage(const std::string &message, int alignment = 1, const CkuvRgba &colour = CkuvRgba(0, 0, 0));
    std::string message() const;
    // Announces "messageChanged(const std::string&)" with the empty text.
    void clearMessage();
    // Draws the message again and puts the splash on the screen at once.
    void repaint();
    void finish(CkuvWidget *mainWindow);
    bool event(CkuvEvent *e) override;

protected:
    void mousePressEvent(CkuvMouseEvent *) override;
    virtual void drawContents(CkuvPainter *painter);

private:
    friend class CkuvSplashScreenPrivate;
};

} // namespace Zarvik
