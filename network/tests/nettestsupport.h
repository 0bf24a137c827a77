#pragma once
// The network tests use the shared event-loop fixture.

#include "kernel/tests/kuvlooptest.h"

namespace kuvnettest {
using kuvtest::LoopTest;
} // namespace kuvnettest
