/*
 * Builds a fixed tree of two splitters in the constructor and adds no behaviour of its own
 * afterwards. A horizontal splitter holds a Form beside a vertical one, which stacks two coloured
 * labels. The inner splitter is filled first and then added to the outer one as a single widget.
 */
#include "kuvdemo/form.h"
#include "kuvdemo/layout.h"

#include "window/styles/kuvpalette.h"
#include "window/widgets/containers/kuvsplitter.h"
#include "window/widgets/display/kuvlabel.h"

namespace Zarvik {

Splitter::Splitter(CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    CkuvSplitter *main = new CkuvSplitter(KUV::Horizontal, this);
    main->setBackgroundRole(CkuvPalette::Window);
    main->setGeometry(CkuvRect(0, 0, 800, 400));
    Form *form = new Form(nullptr);
    CkuvLabel *right = new CkuvLabel("第二个窗口", nullptr, 0);
    right->setName("right");
    right->setAlignment(0x84);
    right->setPalette(CkuvPalette(CkuvRgba(100, 10, 121, 255)));
    CkuvLabel *btn = new CkuvLabel("第三个窗口", nullptr, 0);
    btn->setName("btn");
    btn->setAlignment(0x84);
    btn->setPalette(CkuvPalette(CkuvRgba(100, 100, 11, 255)));
    CkuvSplitter *inner = new CkuvSplitter(KUV::Vertical, nullptr);
    inner->setName("spliter");
    inner->addWidget(right);
    inner->addWidget(btn);
    // Indexes follow the order of addWidget: 0 is right and 1 is btn, in the ratio 1 to 2.
    inner->setStretchFactor(0, 1);
    inner->setStretchFactor(1, 2);
    main->addWidget(form);
    main->addWidget(inner);
    main->setStretchFactor(0, 1);
    main->setStretchFactor(1, 4);
    main->setHandleWidth(10);
    inner->setHandleWidth(10);
}

Splitter::~Splitter() = default;

} // namespace Zarvik
