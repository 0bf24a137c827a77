#pragma once
// Private part of CkuvLayout, shared with the layouts derived from it.

#include "kernel/kuvobject_p.h"
#include "window/widgets/kuvlayout.h"

namespace Zarvik {

class CkuvBaseStyle;

class KUV_EXPORT CkuvLayoutPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvLayout)

    CkuvLayoutPrivate();
    ~CkuvLayoutPrivate() override;

    // Side and top-plus-bottom contents margins of the widget; 0 unless top-level.
    void margins(int *side, int *top) const;
    // Height of the menu bar for a width; 0 without a visible one.
    int menuBarHeightForWidth(int w) const;
    void doResize(const CkuvSize &size);
    // Invalidates every item of the tree and marks each layout activated.
    static void activateRecursive(CkuvLayoutItem *item);
    // Takes the first item wrapping w out of the tree below item and deletes it.
    static bool removeWidgetRecursively(CkuvLayoutItem *item, CkuvWidget *w);
    void reparentChildWidgets(CkuvWidget *mw);
    // The style that gives default margins and spacing for a widget.
    static const CkuvBaseStyle *styleFor(const CkuvWidget *w);

    int spacing = -1;
    int margin = -1;
    bool topLevel = false;
    bool enabled = true;
    bool activated = true;
    CkuvLayout::SizeConstraint constraint = CkuvLayout::SetDefaultConstraint;
    CkuvRect rect;
    CkuvWidget *menubar = nullptr;
};

} // namespace Zarvik
