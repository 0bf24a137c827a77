// Saved dock arrangements from elsewhere restored on a main window with four
// dock widgets (two of them split into a nested row). A refused state must
// leave the arrangement exactly as it was; an accepted one must save and
// read back to itself.
//
// Input: byte 0 chooses the form. Even: the rest is the state text, one
// Latin-1 character per byte. Odd: the rest are pairs of a position byte
// and a character byte, written over a valid saved state (position 255
// cuts the state at the next byte's value instead).

#include "kernel/file/kuvtextstream.h"
#include "kernel/text/kuvstring.h"
#include "window/fuzz/kuvfuzzapplication.h"
#include "window/widgets/containers/kuvdockwidget.h"
#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/containers/kuvmainwindowlayout.h"

#include <stdint.h>

#include <string>

using namespace Zarvik;

namespace {

using kuvfuzz::require;

CkuvString save(CkuvMainWindow &w)
{
    CkuvString text;
    CkuvTextStream s(&text, CkuvTextStream::WriteOnly);
    static_cast<CkuvMainWindowLayout *>(w.layout())->saveState(s);
    s.flush();
    return text;
}

bool restore(CkuvMainWindow &w, CkuvString text)
{
    CkuvTextStream s(&text, CkuvTextStream::ReadOnly);
    return static_cast<CkuvMainWindowLayout *>(w.layout())->restoreState(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kuvfuzz::startApplication(0x4b5c0000);
    if (size < 1)
        return 0;
    CkuvMainWindow w;
    w.setGeometry(0, 0, 300, 200);
    w.setCentralWidget(new CkuvWidget);
    const char *names[4] = {"a", "b", "c", "d"};
    CkuvDockWidget *docks[4];
    for (int i = 0; i < 4; ++i) {
        docks[i] = new CkuvDockWidget(names[i], &w);
        docks[i]->setName(names[i]);
    }
    w.addDockWidget(KUV::LeftDockWidgetArea, docks[0]);
    w.addDockWidget(KUV::LeftDockWidgetArea, docks[1]);
    w.splitDockWidget(docks[1], docks[2], KUV::Horizontal);
    w.addDockWidget(KUV::TopDockWidgetArea, docks[3]);
    w.show();
    const CkuvString before = save(w);
    CkuvString state;
    if (data[0] % 2 == 0) {
        for (size_t i = 1; i < size; ++i)
            state.append(CkuvChar(kuint16(data[i])));
    } else {
        state = before;
        for (size_t i = 1; i + 1 < size; i += 2) {
            if (data[i] == 255) {
                state.truncate(data[i + 1] % (state.size() + 1));
                continue;
            }
            if (state.isEmpty())
                break;
            state[data[i] % state.size()] = CkuvChar(kuint16(data[i + 1]));
        }
    }
    if (restore(w, state)) {
        const CkuvString once = save(w);
        require(restore(w, once), "a saved state does not read back");
        require(save(w) == once, "a state read back saves differently");
    } else {
        require(save(w) == before, "a refused state changed the arrangement");
    }
    for (int i = 0; i < 4; ++i)
        require(docks[i]->parentWidget() == &w, "a dock widget left its window");
    return 0;
}
