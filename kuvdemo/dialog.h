#pragma once
// The demonstration's dialog (OK and Cancel in a row) and its main window,
// which takes the generated form as central widget and runs the dialog
// modally while it is being built.

#include "window/widgets/containers/kuvmainwindow.h"
#include "window/widgets/dialogs/kuvdialog.h"

namespace Zarvik {

class CkuvDialogButtonBox;
class CkuvTime;

class KUV_EXPORT Dialog : public CkuvDialog {
public:
    explicit Dialog(CkuvWidget *parent = nullptr);
    ~Dialog() override;

    struct Ui {
        CkuvDialogButtonBox *buttonBox = nullptr;
    };
    Ui *ui;

protected:
    void mousePressEvent(CkuvMouseEvent *event) override;
};

class KUV_EXPORT MainWindow : public CkuvMainWindow {
public:
    explicit MainWindow(CkuvWidget *parent = nullptr);
    ~MainWindow() override;

    struct Ui {
        CkuvWidget *centralWidget = nullptr;
    };
    Ui *ui;

protected:
    void mousePressEvent(CkuvMouseEvent *event) override;

private:
    CkuvTime *startTime;
};

} // namespace Zarvik
