#pragma once
// What every clickable button shares: text, icon, check state, the
// pressed-down state, auto-repeat while held and exclusivity within a set
// of buttons. Input becomes "pressed", "released", "clicked(bool)" (also
// as "clicked()") and "toggled(bool)". Subclasses paint.
//
// CkuvButtonGroup ties buttons into a set with at most one checked member
// when exclusive.

#include "window/kuvicon.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvAbstractButtonPrivate;
class CkuvButtonGroup;
class CkuvButtonGroupPrivate;

class KUV_EXPORT CkuvAbstractButton : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvAbstractButton)

    explicit CkuvAbstractButton(CkuvWidget *parent = nullptr);
    ~CkuvAbstractButton() override;

    void setText(const std::string &text);
    std::string text() const;
    void setIcon(const CkuvIcon &icon);
    CkuvIcon icon() const;
    void setIconSize(const CkuvSize &size);
    CkuvSize iconSize() const;

    void setCheckable(bool on);
    bool isCheckable() const;
    void setChecked(bool on);
    bool isChecked() const;
    void toggle();
    void setDown(bool down);
    bool isDown() const;

    // The repeat delay and interval are fixed (300 ms, then every 100 ms).
    void setAutoRepeat(bool on);
    bool autoRepeat() const;
    void setAutoRepeatDelay(int) {}
    int autoRepeatDelay() const { return 0; }
    void setAutoRepeatInterval(int) {}
    int autoRepeatInterval() const { return 0; }
    void setAutoExclusive(bool on);
    bool autoExclusive() const;

    CkuvButtonGroup *group() const;

    void click();
    void animateClick(int msec);

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;

protected:
    CkuvAbstractButton(CkuvAbstractButtonPrivate *dd, CkuvWidget *parent);

    // Called after the check state was set.
    virtual void checkStateSet();
    // The step a click takes: a checkable button toggles.
    virtual void nextCheckState();
    virtual bool hitButton(const CkuvPoint &pos) const;

    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void keyReleaseEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override = 0;

private:
    friend class CkuvButtonGroup;
};

class KUV_EXPORT CkuvButtonGroup : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvButtonGroup)

    explicit CkuvButtonGroup(CkuvObject *parent = nullptr);
    ~CkuvButtonGroup() override;

    void setExclusive(bool on);
    bool exclusive() const;
    void addButton(CkuvAbstractButton *button);
    void removeButton(CkuvAbstractButton *button);
    CkuvList<CkuvAbstractButton *> buttons() const;
    CkuvAbstractButton *checkedButton() const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

private:
    friend class CkuvAbstractButton;
    friend class CkuvAbstractButtonPrivate;
};

} // namespace Zarvik
