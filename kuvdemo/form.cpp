/*
 * Fills a widget from the generated ui class, lets the push button click the radio button, and
 * moves the form when it is pressed, to a place worked out from its name and a running timer.
 */
#include "kuvdemo/form.h"

#include "kernel/kuvconnection.h"
#include "kernel/time/kuvtime.h"

#include "ui_form.h"

#include <functional>

namespace Zarvik {

Form::Form(CkuvWidget *parent) : CkuvWidget(parent, 0), ui(new Ui_Form), startTime(nullptr)
{
    ui->setupUi(this);
    startTime = new CkuvTime;
    startTime->start();
    CkuvRadioButton *radio = ui->radioButton;
    CkuvConnection::connection(ui->pushButton, "pressed()", radio, std::function<void()>([radio] { radio->click(); }),
                               IID_GEN(radio, "CkuvRadioButton::click()"));
}

Form::~Form()
{
    delete ui;
    delete startTime;
}

void Form::mousePressEvent(CkuvMouseEvent *)
{
    const std::string n = name();
    int x = 0, y = 0;
    if (n == "form1") {
        x = 400;
        y = 200;
    } else if (n == "form") {
        x = 100;
        y = 80;
    } else {
        return;
    }
    const int e1 = startTime->elapsed();
    const int e2 = startTime->elapsed();
    // "form" with two readings of 250 goes to x = 100 + 50 and y = 80 + 10.
    move(x + e1 % 200, y + e2 % 80);
    raise();
}

} // namespace Zarvik
