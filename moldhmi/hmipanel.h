#pragma once
// The panel's start-up in its fixed order: application and screen, font,
// machine data from the dictionary, the PLC link thread, then the main
// window. main() makes one and runs its event loop.

#include "kernel/thread/kuvthread.h"
#include "kernel/tools/kuvfont.h"
#include "window/kuvapplication.h"

#include <memory>

namespace Zarvik {

class MainWindow;

class KUV_EXPORT HmiPanel {
public:
    HmiPanel(int argc, char **argv);
    // The reverse of the start-up: the main window, the PLC link (joined),
    // the control data it made, the storages (their mirror written and
    // joined), the database connections, the font, then the application
    // (input receiver, screen with its exit screenshot).
    ~HmiPanel();

    int exec();
    MainWindow *window() const { return m_window.get(); }

private:
    // Made first, before the application: see hmipanel.cpp.
    struct HeapPolicy {
        HeapPolicy();
    } m_heapPolicy;
    CkuvApplication m_app;
    CkuvFont m_font;
    std::unique_ptr<CkuvThread> m_hinting;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace Zarvik
