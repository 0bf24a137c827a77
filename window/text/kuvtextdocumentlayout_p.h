#pragma once
// What tests read of the document layout's inner work.

#include "kernel/kuvglobal.h"

namespace Zarvik {

// Table cells whose flow the document layouts have laid out so far (a cell
// answered from its cached layout does not count). GUI thread.
KUV_EXPORT long long kuvTextTableCellLayouts();

class CkuvTextDocumentLayout;
// With false the layout lays out every change at once (as it did before it
// held changes back): the reference its held-back results are compared with.
KUV_EXPORT void kuvTextLayoutHoldChanges(CkuvTextDocumentLayout *layout, bool hold);

} // namespace Zarvik
