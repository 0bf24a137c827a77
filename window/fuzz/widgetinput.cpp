// Input records (any same-user process can write the fifo they come from)
// run through the application's translation into a small widget tree:
// hostile coordinates, states, key codes, window ids and operations.
//
// Input: chunks of 12 bytes: kind, window selector, then five little-endian
// 16-bit words (x, y, state or key code, time or character, operation or
// the high half of the state).

#include "kernel/kuvapplicationplus.h"
#include "kernel/kuvpointer.h"
#include "window/fuzz/kuvfuzzapplication.h"
#include "window/kuvscreen.h"
#include "window/kuvwindowevents.h"
#include "window/kuvwindowprotocol.h"
#include "window/widgets/core/kuvwidget.h"

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

using namespace Zarvik;

namespace {

void start() { kuvfuzz::startApplication(0x4b570000); }

// Deletes itself on a press: delivery must not touch it afterwards.
class Fragile : public CkuvWidget {
public:
    using CkuvWidget::CkuvWidget;

protected:
    void mousePressEvent(CkuvMouseEvent *) override { delete this; }
};

int word(const uint8_t *p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// Two words as one 32-bit value, high word first (wraps like the fifo's ints).
int dword(int high, int low) { return int(uint32_t(uint32_t(high) << 16) | uint16_t(low)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start();
    CkuvWidget *main = new CkuvWidget;
    main->setGeometry(10, 10, 200, 150);
    CkuvWidget *a = new Fragile(main);
    a->setGeometry(0, 0, 50, 50);
    CkuvWidget *b = new CkuvWidget(main);
    b->setGeometry(60, 0, 50, 50);
    b->setFocusPolicy(KUV::StrongFocus);
    CkuvPointer<CkuvObject> popup(new CkuvWidget(main, KUV::Popup));
    CkuvPointer<CkuvObject> dialog(new CkuvWidget(nullptr, KUV::Dialog));
    static_cast<CkuvWidget *>(dialog.data())->setAttribute(KUV::WA_ShowModal);
    main->show();
    CkuvPointer<CkuvObject> guard(main);
    CkuvWidget *targets[3] = {main, static_cast<CkuvWidget *>(popup.data()), static_cast<CkuvWidget *>(dialog.data())};
    for (size_t at = 0; at + 12 <= size && !guard.isNull(); at += 12) {
        const uint8_t *c = data + at;
        const int sel = c[1] % 4;
        CkuvWidget *t = sel < 3 ? targets[sel] : nullptr;
        if ((sel == 1 && popup.isNull()) || (sel == 2 && dialog.isNull()))
            t = nullptr;
        const int id = t ? t->winId() : dword(word(c + 2), word(c + 4));
        // The server clamps pointer positions to the screen; 16 bits cover more.
        const int x = word(c + 2), y = word(c + 4);
        switch (c[0] % 6) {
        case 0: {
            CkuvMouseEventData r;
            r.set(id, x, y, dword(word(c + 10), word(c + 6)), 0, word(c + 8));
            kuvfuzz::application()->processEventData(&r);
            break;
        }
        case 1: {
            CkuvKeyEventData r;
            r.set(id, word(c + 6), word(c + 8), dword(word(c + 10), 0), c[11] & 1, c[11] & 2);
            kuvfuzz::application()->processEventData(&r);
            break;
        }
        case 2: {
            CkuvFocusEventData r;
            r.set(id, c[11] & 1);
            kuvfuzz::application()->processEventData(&r);
            break;
        }
        case 3: {
            CkuvWindowOperationEventData r;
            r.set(id, word(c + 10) % 8);
            kuvfuzz::application()->processEventData(&r);
            break;
        }
        case 4:
            if (t)
                t->setVisible(!t->isVisible());
            break;
        default:
            // Sizes stay below 1024 (negative ones kept): a window is painted
            // whole, and screen-sized backing stores per input would make
            // the run measure page clearing instead of input handling.
            if (t)
                t->setGeometry(x, y, word(c + 6) % 1024, word(c + 8) % 1024);
            break;
        }
        for (int i = 0; i < 4 && kuvCurrentThreadPostedEventsCount() > 0; ++i)
            CkuvApplicationPlus::sendPostedEvents();
    }
    delete dialog.data();
    delete guard.data();
    CkuvApplicationPlus::sendPostedEvents();
    return 0;
}
