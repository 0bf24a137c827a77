#pragma once
// The dialog's private part: default-button bookkeeping, the extension and
// the nested loop of exec().

#include "window/widgets/core/kuvwidget_p.h"
#include "window/widgets/dialogs/kuvdialog.h"

namespace Zarvik {

class CkuvEventLoop;

class KUV_EXPORT CkuvDialogPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvDialog)
    ~CkuvDialogPrivate() override;

    void setDefault(CkuvPushButton *b);
    void setMainDefault(CkuvPushButton *b);
    void hideDefault();

    CkuvPushButton *mainDefault = nullptr;
    KUV::Orientation orientation = KUV::Horizontal;
    CkuvWidget *extension = nullptr;
    bool doShowExtension = false;
    CkuvSize savedSize = CkuvSize(-1, -1);
    CkuvSize savedMinimumSize = CkuvSize(-1, -1);
    CkuvSize savedMaximumSize = CkuvSize(-1, -1);
    int resultCode = 0;
    CkuvEventLoop *eventLoop = nullptr;
    // Where exec() keeps the result should the dialog be deleted while its
    // loop runs.
    int *resultSink = nullptr;
};

} // namespace Zarvik
