/*
 * Builds three pages, a Form and two coloured labels, with two buttons below them that turn the
 * pages. A button's pressed() signal runs a lambda that calls prevClicked or nextClicked, and both
 * pass the neighbouring index to turnTo. Page number and visible page are changed together there,
 * so they stay in step.
 */
#include "kuvdemo/form.h"
#include "kuvdemo/layout.h"

#include "kernel/kuvconnection.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/containers/kuvstackedwidget.h"
#include "window/widgets/display/kuvlabel.h"

#include <functional>

namespace Zarvik {

Stack::Stack(CkuvWidget *parent) : CkuvFrame(parent, 0), pageIndex(0), pages(nullptr)
{
    CkuvFrame *frame = new CkuvFrame(this, 0);
    frame->setGeometry(CkuvRect(0, 0, 800, 400));
    Form *form = new Form(nullptr);
    form->setPalette(CkuvPalette(CkuvRgba(0, 0, 255, 255)));
    form->setName("leftEdt");
    CkuvLabel *right = new CkuvLabel("第二个窗口", nullptr, 0);
    right->setAlignment(0x84);
    right->setName("rightEdt");
    right->setPalette(CkuvPalette(CkuvRgba(100, 10, 121, 240)));
    CkuvLabel *btn = new CkuvLabel("第三个窗口", nullptr, 0);
    btn->setAlignment(0x84);
    btn->setName("btnEdt");
    btn->setPalette(CkuvPalette(CkuvRgba(10, 100, 25, 120)));
    pages = new CkuvStackedWidget(frame);
    pages->setGeometry(CkuvRect(0, 0, 800, 360));
    pages->setName("stacked");
    pages->addWidget(form);
    pages->addWidget(right);
    pages->addWidget(btn);

    CkuvPushButton *prev = new CkuvPushButton(frame);
    prev->setName("pushbtn");
    prev->setText("前翻");
    // The pages end at 360 and the buttons reach from 370 to 400, the full height of the frame.
    prev->setGeometry(CkuvRect(450, 370, 160, 30));
    CkuvPushButton *next = new CkuvPushButton(frame);
    next->setName("pushbtn1");
    next->setText("后翻");
    next->setGeometry(CkuvRect(620, 370, 160, 30));
    Stack *self = this;
    // The lambda holds a bare pointer to this Stack, so it must not run after the object is gone.
    CkuvConnection::connection(prev, "pressed()", this, std::function<void()>([self] { self->prevClicked(); }),
                               IID_GEN(this, "Stack::prevClicked()"));
    CkuvConnection::connection(next, "pressed()", this, std::function<void()>([self] { self->nextClicked(); }),
                               IID_GEN(this, "Stack::nextClicked()"));
}

Stack::~Stack() = default;

void Stack::turnTo(int index)
{
    // Keeps the index within the three pages added in the constructor, without wrapping round: on
    // page 2 the next button asks for 3 and stays at 2, on page 0 the other asks for -1 and stays
    // at 0. The 2 must change with the number of pages.
    pageIndex = index < 0 ? 0 : index > 2 ? 2 : index;
    pages->setCurrentIndex(pageIndex);
}

void Stack::prevClicked() { turnTo(pageIndex - 1); }

void Stack::nextClicked() { turnTo(pageIndex + 1); }

} // namespace Zarvik
