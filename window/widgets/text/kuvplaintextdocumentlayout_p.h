#pragma once
// Private data of CkuvPlainTextDocumentLayout. The plain text edit sets
// drivingView and the two suppression flags directly. GUI thread only.

#include "window/text/kuvabstracttextdocumentlayout_p.h"
#include "window/widgets/text/kuvplaintextdocumentlayout.h"

#include <unordered_map>
#include <utility>

namespace Zarvik {

class CkuvPlainTextEditPrivate;

class CkuvPlainTextDocumentLayoutPrivate : public CkuvAbstractTextDocumentLayoutPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvPlainTextDocumentLayout)

    double textWidth = 0;
    // Widest laid-out block, both margins included, and its number.
    double widestWidth = 0;
    int widestBlockNumber = 0;
    // The block count as documentChanged last saw it.
    int knownBlockCount = 1;
    // The edit whose viewport width sets the text width; of several edits on
    // one document only a wider one takes over. Set and cleared by the edits.
    CkuvPlainTextEditPrivate *drivingView = nullptr;
    // Set by the edit while it changes many blocks at once.
    bool suppressBlockUpdates = false;
    bool suppressSizeSignal = false;
    int cursorWidth = 1;
    // Line count and height of the blocks laid out so far, by block: an
    // edit empties a block's lines before the layout hears of it.
    std::unordered_map<int, std::pair<int, double>> laidOut;
};

} // namespace Zarvik
