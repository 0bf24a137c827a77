#pragma once
// Private part of the plain text edit: where the view stands (the control's
// top block and the top line of that block), the wrap modes and the drag
// autoscroll. GUI thread only.

#include "kernel/kuvbasictimer.h"
#include "kernel/kuvpointer.h"
#include "window/widgets/containers/kuvabstractscrollarea_p.h"
#include "window/widgets/text/kuvplaintextdocumentlayout.h"
#include "window/widgets/text/kuvplaintextedit.h"

#include <utility>

namespace Zarvik {

class KUV_EXPORT CkuvPlainTextEditPrivate : public CkuvAbstractScrollAreaPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvPlainTextEdit)
    ~CkuvPlainTextEditPrivate() override;

    CkuvPlainTextEditControl *control = nullptr;
    bool tabChangesFocus = false;
    CkuvBasicTimer autoScrollTimer;
    // The interval the autoscroll timer last got; never below 10 ms.
    int autoScrollInterval = 0;
    // Where the last drag event stood, in viewport coordinates.
    CkuvPoint dragPosition;
    int lineWrapMode = 1;
    CkuvTextOption::WrapMode wordWrapMode = CkuvTextOption::WrapAtWordBoundaryOrAnywhere;
    bool showCursorOnInitialShow = true;
    bool backgroundVisible = false;
    bool centerOnScroll = false;
    int topLine = 0;
    int maxTopLineAtEnd = -1;
    CkuvPointer<CkuvPlainTextDocumentLayout> documentLayout;

    void init(const CkuvString &text);
    CkuvPlainTextDocumentLayout *layout() const;
    bool blockMode() const;
    int horizontalValue() const;
    int verticalOffset(int block, int line) const;
    int verticalOffset() const;
    int lineCount(int blocks) const;
    std::pair<int, int> blockForLineNumber(int line) const;
    void setTopBlock(int block, int line);
    void ensureVisible(int position, bool center, bool forceCenter);
    void ensureCursorVisible(bool center);
    void adjustScrollbars();
    void adjustScrollbarsOnce();
    // Set while the ranges are set: a bar that shows or hides resizes the
    // viewport, whose resize must not start another adjustment inside.
    bool adjusting = false;
    void verticalScrollbarActionTriggered(int action, int steps);
    void pageUpDown(bool down);
    void updateDefaultTextOption();
    void relayoutDocument();
    void updateViewport();
    void repaintContents(const CkuvRectF &r);
    void append(const CkuvString &text);
    CkuvPointF eventOffset() const;
    void emitUpdateRequest(const CkuvRect &r, int dy);
};

} // namespace Zarvik
