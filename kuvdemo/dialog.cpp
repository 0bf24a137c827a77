/*
 * Sets up a small dialog whose OK and Cancel buttons end it, and a main window that runs this
 * dialog modally inside its own constructor. Both classes create their ui struct on construction
 * and delete it in the destructor, while the widgets get their window as parent. The main window
 * also starts a timer, and its mouse handler turns the readings into a new window size.
 */
#include "kuvdemo/dialog.h"

#include "kernel/kuvconnection.h"
#include "kernel/time/kuvtime.h"
#include "kernel/tools/kuvfont.h"
#include "kuvdemo/form.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/dialogs/kuvdialogbuttonbox.h"

#include <functional>
#include <memory>

namespace Zarvik {

Dialog::Dialog(CkuvWidget *parent) : CkuvDialog(parent, 0), ui(new Ui)
{
    setName("Dialog");
    resize(400, 300);
    ui->buttonBox = new CkuvDialogButtonBox(this);
    ui->buttonBox->setName("buttonBox");
    ui->buttonBox->setGeometry(CkuvRect(30, 140, 341, 32));
    ui->buttonBox->setOrientation(KUV::Horizontal);
    ui->buttonBox->setStandardButtons(CkuvDialogButtonBox::Ok);
    ui->buttonBox->setStandardButtons(CkuvDialogButtonBox::Ok | CkuvDialogButtonBox::Cancel);
    setWindowTitle("Dialog");
    // OK and Cancel end the dialog: a modal run of it would otherwise
    // never return.
    Dialog *self = this;
    CkuvConnection::connection(ui->buttonBox, "accepted()", this, std::function<void()>([self] { self->accept(); }),
                               IID_GEN(this, "Dialog::accept()"));
    CkuvConnection::connection(ui->buttonBox, "rejected()", this, std::function<void()>([self] { self->reject(); }),
                               IID_GEN(this, "Dialog::reject()"));
}

Dialog::~Dialog() { delete ui; }

void Dialog::mousePressEvent(CkuvMouseEvent *) {}

MainWindow::MainWindow(CkuvWidget *parent) : CkuvMainWindow(parent, 0), ui(new Ui), startTime(nullptr)
{
    setFont(CkuvFont(std::string("/usr/local/fonts/wqy-microhei-lite.ttc")));
    setName("MainWindow");
    resize(560, 800);
    CkuvSizePolicy policy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setMinimumSize(100, 100);
    setBaseSize(400, 400);
    ui->centralWidget = new CkuvWidget(this, 0);
    ui->centralWidget->setName("centralWidget");
    setCentralWidget(ui->centralWidget);
    setWindowTitle("MainWindow");
    setCentralWidget(new Form(this));
    // mousePressEvent() reads startTime without a null test, so the timer is created and started
    // before exec() handles events below.
    startTime = new CkuvTime;
    startTime->start();
    // The dialog has no parent; it goes once its modal run has ended.
    std::unique_ptr<Dialog> dialog(new Dialog(nullptr));
    dialog->setPalette(CkuvPalette(CkuvRgba(255, 0, 16, 128)));
    // Blocks until accept() or reject() has ended the dialog, so whoever creates the main window
    // goes on after that.
    dialog->exec();
}

MainWindow::~MainWindow()
{
    delete ui;
    delete startTime;
}

void MainWindow::mousePressEvent(CkuvMouseEvent *)
{
    const int t1 = startTime->elapsed();
    const int t2 = startTime->elapsed();
    // The remainders keep the width within 600 to 799 and the height within 400 to 479. Two
    // readings of 1234 give 634 by 434, as both remainders are 34.
    resize(600 + t1 % 200, 400 + t2 % 80);
}

} // namespace Zarvik
