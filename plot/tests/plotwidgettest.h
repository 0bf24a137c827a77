#pragma once
// A window system with one shown top-level widget for the plot widget tests; widgets under
// test are its children so that they take any size and hear of resizes.

#include "kernel/kuvapplicationplus.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/core/kuvwidget.h"

#include <gtest/gtest.h>

namespace plottest {

class WidgetTest : public ::testing::Test {
protected:
    kuvtest::WindowSystem ws;
    Zarvik::CkuvWidget top;
    void SetUp() override
    {
        top.resize(400, 300);
        top.show();
    }
    // Hidden widgets hear of a resize only when shown.
    static void place(Zarvik::CkuvWidget &w, int width, int height)
    {
        w.resize(width, height);
        w.show();
        Zarvik::CkuvApplicationPlus::sendPostedEvents();
    }
};

} // namespace plottest
