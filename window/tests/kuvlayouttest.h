#pragma once
// Widgets with chosen size hints for the layout tests, and a counter of the
// layout requests a widget is posted.

#include "kernel/kuvapplicationplus.h"
#include "window/tests/kuvwindowtest.h"
#include "window/widgets/layouts/kuvlayout.h"
#include "window/widgets/core/kuvwidget.h"

namespace kuvtest {

using namespace Zarvik;

class HintWidget : public CkuvWidget {
public:
    explicit HintWidget(CkuvWidget *parent = nullptr, const CkuvSize &hint = CkuvSize(-1, -1),
                        const CkuvSize &minimumHint = CkuvSize(-1, -1))
        : CkuvWidget(parent), hint(hint), minimumHint(minimumHint)
    {
    }
    CkuvSize sizeHint() const override { return hint.isValid() ? hint : CkuvWidget::sizeHint(); }
    CkuvSize minimumSizeHint() const override
    {
        return minimumHint.isValid() ? minimumHint : CkuvWidget::minimumSizeHint();
    }
    // Height for width: area / width when set.
    int heightForWidth(int w) const override { return area > 0 && w > 0 ? area / w : CkuvWidget::heightForWidth(w); }

    CkuvSize hint;
    CkuvSize minimumHint;
    int area = 0;
};

class RequestCounter : public CkuvObject {
public:
    bool eventFilter(CkuvObject *, CkuvEvent *e) override
    {
        if (e->type() == 76)
            ++requests;
        return false;
    }
    int requests = 0;
};

inline CkuvSizePolicy policy(CkuvSizePolicy::Policy h, CkuvSizePolicy::Policy v, bool hfw = false)
{
    CkuvSizePolicy p(h, v);
    p.setHeightForWidth(hfw);
    return p;
}

// A layout of top without margins whose spacing is s.
template <typename L>
L *bareLayout(CkuvWidget *top, int s)
{
    L *l = new L(top);
    l->setMargin(0);
    l->setSpacing(s);
    return l;
}

// A widget without parent that keeps its hint in both directions.
template <typename W = HintWidget>
W *fixedWidget(const CkuvSize &hint, const CkuvSize &minimumHint = CkuvSize(-1, -1))
{
    W *w = new W(nullptr, hint, minimumHint);
    w->setSizePolicy(policy(CkuvSizePolicy::Fixed, CkuvSizePolicy::Fixed));
    return w;
}

} // namespace kuvtest
