#pragma once
// The application object of a program with a user interface: starts the
// in-process window system and the input receiver, and holds the
// application-wide settings.

#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvshmfifo.h"
#include "kernel/tools/kuvsize.h"

#include <string>
#include <vector>

namespace Zarvik {

class CkuvApplicationPrivate;
class CkuvBaseStyle;
class CkuvCursor;
class CkuvDesktopWidget;
class CkuvFont;
class CkuvEventData;
class CkuvPalette;
class CkuvTranslator;
class CkuvTimer;
class CkuvWidget;

class KUV_EXPORT CkuvApplication : public CkuvApplicationPlus {
public:
    // `fifoKey` is the input fifo's key (kuv_shmfifo_key(): KUV_FIFO_KEY or
    // the default the input process uses). One application reads a fifo:
    // when another process owns it, the constructor prints one line naming
    // it and ends the process with status 1, before touching the screen.
    CkuvApplication(int argc, char **argv, int fifoKey = kuv_shmfifo_key());
    ~CkuvApplication() override;

    static CkuvApplication *instance();
    static int exec();

    bool event(CkuvEvent *e) override;
    bool mergeEvent(CkuvEvent *event, CkuvObject *receiver, CkuvPostEventList *list) override;
    // Widgets get their events here: event filters first, then the widget.
    bool notify(CkuvObject *receiver, CkuvEvent *event) override;

    // The widget with the keyboard focus and the active window.
    static CkuvWidget *focusWidget();
    static CkuvWidget *activeWindow();
    static void setActiveWindow(CkuvWidget *window);
    static CkuvWidget *activePopupWidget();
    // Both lists are one vector per function, refilled on every call.
    static const std::vector<CkuvWidget *> &allWidgets();
    static const std::vector<CkuvWidget *> &topLevelWidgets();
    static CkuvWidget *topLevelAt(const CkuvPoint &p);
    static CkuvWidget *widgetAt(const CkuvPoint &p);
    // Closes the modal widgets, then every visible window; stops at a refusal.
    static void closeAllWindows();
    static CkuvWidget *activeModalWidget();
    // The whole screen; made on first use.
    static CkuvDesktopWidget *desktop();

    // Turns one window-system record into application state; 1 asks the
    // dispatcher to end its pass.
    virtual int processEventData(CkuvEventData *record);

    static int doubleClickInterval();
    static void setDoubleClickInterval(int ms);
    static int cursorTwinkingTime();
    static void setCursorTwinkingTime(int ms);
    static int keyboardModifiers();
    static int mouseButtons();
    static int layoutDirection();
    // Sends event 66 to every window when the direction changes.
    static void setLayoutDirection(int direction);
    static CkuvSize globalStrut();
    static void setGlobalStrut(const CkuvSize &size);
    static CkuvSize applicationWindowSize() { return CkuvSize(-1, -1); }
    static void setApplicationWindowSize(const CkuvSize &) {}
    static CkuvPoint lastMousePosition();
    // Made from opaque black on first use; default palettes share its block.
    static CkuvPalette palette();
    // The palette set for the widget's class (exact name first, then the
    // first inherited name in name order), else the application palette.
    static CkuvPalette palette(const CkuvWidget *widget);
    static CkuvPalette palette(const char *className);
    // Without a class name: the application palette. With one: kept for that
    // class; a second palette for a stored class is ignored.
    static void setPalette(const CkuvPalette &palette, const char *className = nullptr);
    static CkuvFont font(const CkuvWidget *widget = nullptr);
    static CkuvFont font(const char *className);
    static void setFont(const CkuvFont &font, const char *className = nullptr);

    // The application style, a common style made on first use. The
    // application owns the installed style.
    static CkuvBaseStyle *style();
    static void setStyle(CkuvBaseStyle *style);
    static std::string styleSheet();
    static void setStyleSheet(const std::string &text);

    // The application owns the installed translator; installing another
    // deletes the one before.
    static void installTranslator(CkuvTranslator *translator);
    static CkuvTranslator *translator();
    // Sets the translator's language and tells every window (event 255).
    static void setCurrentLanguage(const std::string &key);

    // Override cursors for the whole application, newest first.
    static void setOverrideCursor(const CkuvCursor &cursor);
    static void changeOverrideCursor(const CkuvCursor &cursor);
    static void restoreOverrideCursor();
    static const CkuvCursor *overrideCursor();

private:
    CkuvApplicationPrivate *priv() const;
};

// The installed translator's text for text, or text itself without one.
KUV_EXPORT std::string tr(const std::string &text);

// The start of the window system without an application object: the
// mouse-in guard and the screen (the application's constructor does the
// same); kuv_cleanup() deletes the screen. kuv_init_screen() is the hook
// the server calls as it starts; it has nothing to do.
KUV_EXPORT void kuv_init(CkuvApplicationPrivate *priv);
KUV_EXPORT void kuv_cleanup();
KUV_EXPORT void kuv_init_screen();

} // namespace Zarvik
