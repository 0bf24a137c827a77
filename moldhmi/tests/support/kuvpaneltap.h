#pragma once
// Taps, drags and keys on the panel in a test's own process, through the
// input fifo of the test's window system: each returns once the window
// system has delivered its release or key (bounded), so a test then waits
// only for what the input should change.

#include "kernel/tests/kuvlooptest.h"
#include "moldhmi/tests/support/kuvpanelinput.h"
#include "window/kuvapplication.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace kuvpanel {

using namespace Zarvik;

class Tapper : public CkuvObject {
public:
    Tapper()
        : m_input(kuvtest::testFifoKey(), [] { CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents); })
    {
        CkuvApplication::instance()->installEventFilter(this);
    }
    ~Tapper() override
    {
        if (CkuvApplication::instance())
            CkuvApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() == 3 || e->type() == 6 || e->type() == 7)
            ++m_delivered;
        return false;
    }

    bool tap(int x, int y) { return settle([&] { return m_input.tap(x, y); }); }
    bool tap(const CkuvPoint &global) { return tap(global.x(), global.y()); }
    // The middle of a widget.
    bool tap(CkuvWidget *w) { return tap(w->mapToGlobal(CkuvPoint(w->width() / 2, w->height() / 2))); }
    // Press at `from`, move in `steps` steps, release at `to`.
    bool drag(const CkuvPoint &from, const CkuvPoint &to, int steps = 8)
    {
        return settle([&] {
            if (!m_input.pointer(from.x(), from.y(), 1))
                return false;
            for (int i = 1; i <= steps; ++i) {
                const CkuvPoint p(from.x() + (to.x() - from.x()) * i / steps, from.y() + (to.y() - from.y()) * i / steps);
                if (!m_input.pointer(p.x(), p.y(), 1))
                    return false;
            }
            return m_input.pointer(to.x(), to.y(), 0);
        });
    }

    // A key press or release.
    bool key(int code, bool press, int character = 0)
    {
        return settle([&] { return m_input.key(code, press, character); });
    }
    // Press and release of one key.
    bool stroke(int code, int character = 0) { return key(code, true, character) && key(code, false, character); }
    // Printable ASCII typed key by key.
    bool type(const std::string &text)
    {
        for (char c : text)
            if (!stroke(c >= 'a' && c <= 'z' ? c - 32 : c, c))
                return false;
        return true;
    }

    FifoInput &input() { return m_input; }

private:
    template <typename F>
    bool settle(F put)
    {
        const int before = m_delivered;
        return put() && kuvtest::pumpUntil([&] { return m_delivered > before; }, 20000);
    }

    FifoInput m_input;
    int m_delivered = 0; // pointer releases and keys
};

} // namespace kuvpanel
