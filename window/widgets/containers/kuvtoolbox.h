/*
 * Declares the interface of the tool box and the button class used for its titles. Pages are
 * reached by integer index or by their content widget. addItem goes through insertItem, so
 * subclasses and maintainers have one insertion path to follow. The button keeps the selected flag
 * itself, while the tool box declares no data members here and reaches its state through its
 * private class.
 */
#pragma once
// A column of pages, each a title button above its content; one page's
// content shows at a time, in a scroll area. Clicking a title shows that
// page.

#include "window/kuvicon.h"
#include "window/widgets/buttons/kuvabstractbutton.h"
#include "window/widgets/display/kuvframe.h"

#include <string>

namespace Zarvik {

class CkuvToolBoxPrivate;

class KUV_EXPORT CkuvToolBoxButton : public CkuvAbstractButton {
public:
    explicit CkuvToolBoxButton(CkuvWidget *parent);
    ~CkuvToolBoxButton() override;
    bool isSelected() const { return m_selected; }
    // Stores the flag and nothing more: no repaint is requested here, so a caller that wants the
    // change on screen has to ask for one.
    void setSelected(bool on) { m_selected = on; }
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;

private:
    bool m_selected = false;
};

class KUV_EXPORT CkuvToolBox : public CkuvFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvToolBox)
    explicit CkuvToolBox(CkuvWidget *parent = nullptr, int flags = 0);
    ~CkuvToolBox() override;

    // Passes -1 as the position together with an empty icon; the returned index is whatever
    // insertItem reports.
    int addItem(CkuvWidget *widget, const std::string &text) { return insertItem(-1, widget, CkuvIcon(), text); }
    int insertItem(int index, CkuvWidget *widget, const CkuvIcon &icon, const std::string &text);
    void removeItem(int index);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    CkuvWidget *currentWidget() const;
    void setCurrentWidget(CkuvWidget *widget);
    CkuvWidget *widget(int index) const;
    int indexOf(CkuvWidget *widget) const;
    void setItemText(int index, const std::string &text);
    std::string itemText(int index) const;
    void setItemIcon(int index, const CkuvIcon &icon);
    CkuvIcon itemIcon(int index) const;
    void setItemEnabled(int index, bool on);
    bool isItemEnabled(int index) const;
    // Tool tips are not kept.
    void setItemToolTip(int, const std::string &) {}
    std::string itemToolTip(int) const { return std::string(); }
    CkuvToolBoxButton *titleButton(int index) const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    virtual void itemInserted(int index);
    virtual void itemRemoved(int index);
    void showEvent(CkuvShowEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
};

} // namespace Zarvik
