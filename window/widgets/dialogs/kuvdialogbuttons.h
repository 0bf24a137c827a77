#pragma once
// The older button row of a dialog: eight button kinds chosen by a mask,
// each shown or hidden, enabled or disabled, one default kind, a question
// mode that turns OK and Cancel into Yes and No, and room for one custom
// widget. Buttons are made when they first become visible. A click emits
// "clicked(Button)" with the kind (its slots take a Button), then the kind's
// own signal ("acceptClicked()", "rejectClicked()", ...).

#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <map>
#include <string>

namespace Zarvik {

class CkuvDialog;

class KUV_EXPORT CkuvDialogButtons : public CkuvWidget {
public:
    enum Button {
        None = 0x00,
        Accept = 0x01,
        Reject = 0x02,
        Help = 0x04,
        Apply = 0x08,
        All = 0x10,
        Abort = 0x20,
        Retry = 0x40,
        Ignore = 0x80
    };

    explicit CkuvDialogButtons(CkuvWidget *parent = nullptr, unsigned buttons = Accept | Reject,
                               KUV::Orientation orientation = KUV::Horizontal);
    CkuvDialogButtons(CkuvDialog *parent, bool connect, unsigned buttons = Accept | Reject,
                      KUV::Orientation orientation = KUV::Horizontal);
    ~CkuvDialogButtons() override;

    virtual void setButtonVisible(Button b, bool on);
    bool isButtonVisible(Button b) const { return (m_visible & b) == b; }
    void setButtonEnabled(Button b, bool on);
    bool isButtonEnabled(Button b) const { return (m_enabled & b) == b; }
    virtual void setDefaultButton(Button b);
    Button defaultButton() const { return m_default; }
    virtual void setButtonText(Button b, const std::string &text);
    std::string buttonText(Button b) const;
    void setQuestionMode(bool on) { m_question = on; }
    bool questionMode() const { return m_question; }
    void setOrientation(KUV::Orientation o);
    KUV::Orientation orientation() const { return m_orientation; }
    void addWidget(CkuvWidget *w);
    virtual CkuvWidget *createButton(Button b);
    // The button of a kind, if made.
    CkuvWidget *button(Button b) const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    virtual CkuvSize sizeHint(Button b) const;

protected:
    void showEvent(CkuvShowEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;

private:
    void init(unsigned buttons, KUV::Orientation orientation);
    void layoutButtons();
    std::string defaultText(Button b) const;
    void handleClicked(Button b);

    std::map<Button, std::string> m_texts;
    mutable std::map<Button, CkuvWidget *> m_buttons;
    CkuvWidget *m_custom = nullptr;
    unsigned m_enabled = 0;
    unsigned m_visible = 0;
    Button m_default = Accept;
    KUV::Orientation m_orientation = KUV::Horizontal;
    bool m_question = false;
};

} // namespace Zarvik
