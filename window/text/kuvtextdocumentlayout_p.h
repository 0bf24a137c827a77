#pragma once
// What tests read of the document layout's inner work.

#include "kernel/kuvglobal.h"

namespace Zarvik {

// Table cells whose flow the document layouts have laid out so far (a cell
// answered from its cached layout does not count). GUI thread.
KUV_EXPORT long long kuvTextTableCellLayouts();

} // namespace Zarvik
