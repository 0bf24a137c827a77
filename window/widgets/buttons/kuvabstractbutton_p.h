#pragma once
// Private data of the abstract button and the button group.

#include "kernel/kuvbasictimer.h"
#include "kernel/kuvobject_p.h"
#include "kernel/kuvpointer.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvAbstractButtonPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractButton)

    CkuvAbstractButtonPrivate();
    ~CkuvAbstractButtonPrivate() override;

    // The set the button is exclusive within: its group's list, or the
    // auto-exclusive buttons without a group below its parent.
    CkuvList<CkuvAbstractButton *> queryButtonList() const;
    CkuvAbstractButton *queryCheckedButton() const;
    bool exclusiveSet() const;
    void notifyChecked();
    void moveFocus(int key);
    void fixFocusPolicy();
    // What a release over the button, a Space release and an animated
    // click's end do.
    void releaseClick();
    void emitPressed();
    void emitReleased();
    // "clicked(bool)", "clicked()" and the group's "buttonClicked"; stops
    // once a slot deleted the button.
    void emitClicked();
    void emitToggled(bool on);

    std::string text;
    CkuvIcon icon;
    CkuvSize iconSize = CkuvSize(-1, -1);
    bool checkable = false;
    bool checked = false;
    bool autoRepeat = false;
    bool autoExclusive = false;
    bool down = false;
    bool blockRefresh = false;
    CkuvButtonGroup *group = nullptr;
    CkuvBasicTimer repeatTimer;
    CkuvBasicTimer animateTimer;
    CkuvSize sizeHint = CkuvSize(-1, -1);

    static constexpr int RepeatDelay = 300;
    static constexpr int RepeatInterval = 100;
};

class KUV_EXPORT CkuvButtonGroupPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvButtonGroup)

    CkuvList<CkuvAbstractButton *> buttons;
    CkuvPointer<CkuvAbstractButton> checkedButton;
    bool exclusive = true;
};

} // namespace Zarvik
