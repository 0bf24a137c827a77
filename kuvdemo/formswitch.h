#pragma once
// The demonstration's top-level window: a bar of four checkable buttons at
// the bottom and, above it, the view that shows one of the three screens.

#include "window/widgets/display/kuvframe.h"

namespace Zarvik {

class CkuvAbstractButton;
class Layout;
class Splitter;
class Stack;

class KUV_EXPORT FormSwitch : public CkuvFrame {
public:
    explicit FormSwitch(CkuvWidget *parent = nullptr);
    ~FormSwitch() override;

    void click(CkuvAbstractButton *button);
    bool eventFilter(CkuvObject *watched, CkuvEvent *event) override;

    Layout *layoutScreen;
    Splitter *splitterScreen;
    Stack *stackScreen;
    CkuvFrame *view;

protected:
    void mousePressEvent(CkuvMouseEvent *event) override;
};

} // namespace Zarvik
