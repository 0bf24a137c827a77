/*
 * Arranges the buttons of a dialog in a row or column and turns their clicks into a few signals.
 * Buttons arrive ready made, by text or by standard flag; each ends up in the list of its role,
 * and the layout is rebuilt from those lists. The box is the parent of its buttons until
 * removeButton() hands one back. Lists, layout and connections live in the private class. Showing
 * the box may choose a default button, while changes of language and style renew the texts and the
 * order.
 */
#pragma once
// The buttons of a dialog, sorted by role into the order the style's layout
// policy gives, with ready-made standard buttons whose texts are
// translated. A click is reported as "clicked(CkuvAbstractButton*)" and,
// by role, as "accepted()", "rejected()" or "helpRequested()".

#include "kernel/kuvlist.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <string>

namespace Zarvik {

class CkuvDialogButtonBoxPrivate;
class CkuvPushButton;

class KUV_EXPORT CkuvDialogButtonBox : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvDialogButtonBox)
    enum ButtonRole {
        // The answer of buttonRole() for a button that is not in the box; addButton() refuses it.
        InvalidRole = -1,
        AcceptRole = 0,
        RejectRole = 1,
        DestructiveRole = 2,
        ActionRole = 3,
        HelpRole = 4,
        YesRole = 5,
        NoRole = 6,
        ResetRole = 7,
        ApplyRole = 8,
        // Sizes the array of role lists and bounds the loops over it, so a new role has to be
        // numbered below it.
        NRoles = 9
    };
    // Each button is one bit, so that a set of them fits in one mask. The bits run without a gap
    // from Ok to RestoreDefaults, and the creation loop relies on these two ends.
    enum StandardButton {
        NoButton = 0x0,
        Ok = 0x400,
        Save = 0x800,
        SaveAll = 0x1000,
        Open = 0x2000,
        Yes = 0x4000,
        YesToAll = 0x8000,
        No = 0x10000,
        NoToAll = 0x20000,
        Abort = 0x40000,
        Retry = 0x80000,
        Ignore = 0x100000,
        Close = 0x200000,
        Cancel = 0x400000,
        Discard = 0x800000,
        Help = 0x1000000,
        Apply = 0x2000000,
        Reset = 0x4000000,
        RestoreDefaults = 0x8000000
    };
    KUV_DECLARE_FLAGS(StandardButtons, StandardButton)

    explicit CkuvDialogButtonBox(CkuvWidget *parent = nullptr);
    explicit CkuvDialogButtonBox(KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    explicit CkuvDialogButtonBox(StandardButtons buttons, CkuvWidget *parent = nullptr);
    CkuvDialogButtonBox(StandardButtons buttons, KUV::Orientation orientation, CkuvWidget *parent = nullptr);
    // Accepts a plain int mask and wraps it in the flags type, then leaves the work to the typed
    // constructor.
    explicit CkuvDialogButtonBox(int buttons, CkuvWidget *parent = nullptr)
        : CkuvDialogButtonBox(StandardButtons(CkuvFlag(buttons)), parent)
    {
    }
    CkuvDialogButtonBox(int buttons, KUV::Orientation orientation, CkuvWidget *parent = nullptr)
        : CkuvDialogButtonBox(StandardButtons(CkuvFlag(buttons)), orientation, parent)
    {
    }
    ~CkuvDialogButtonBox() override;

    void addButton(CkuvAbstractButton *button, ButtonRole role);
    CkuvPushButton *addButton(const std::string &text, ButtonRole role);
    CkuvPushButton *addButton(StandardButton which);
    // The button is not deleted; it loses the box as its parent and belongs to the caller.
    void removeButton(CkuvAbstractButton *button);
    void clear();
    CkuvList<CkuvAbstractButton *> buttons() const;
    ButtonRole buttonRole(CkuvAbstractButton *button) const;
    // Replaces the whole set of standard buttons, so pointers to the earlier ones become invalid.
    void setStandardButtons(StandardButtons buttons);
    void setStandardButtons(int buttons) { setStandardButtons(StandardButtons(CkuvFlag(buttons))); }
    StandardButtons standardButtons() const;
    StandardButton standardButton(CkuvAbstractButton *button) const;
    CkuvPushButton *button(StandardButton which) const;
    void setOrientation(KUV::Orientation orientation);
    KUV::Orientation orientation() const;
    void setCenterButtons(bool center);
    bool centerButtons() const;

    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void changeEvent(CkuvEvent *e) override;

private:
    void init(KUV::Orientation orientation);
};
KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvDialogButtonBox::StandardButtons)

} // namespace Zarvik
