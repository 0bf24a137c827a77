#pragma once
// A drop-down list: items of icon, text and user data, one of them current.
// A press opens the list below the box; Up and Down step through the items.

#include "kernel/variant/kuvvariant.h"
#include "kernel/kuvflags.h"
#include "window/kuvicon.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvComboBoxPrivate;
struct CkuvStyleOptionComboBox;

class KUV_EXPORT CkuvComboBox : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvComboBox)

    // Roles an item answers: its text (0 and 2) and its user data.
    enum { TextRole = 0, EditRole = 2, UserRole = 32 };

    explicit CkuvComboBox(CkuvWidget *parent = nullptr);
    ~CkuvComboBox() override;

    int count() const;
    // Inserts at index; an index outside 0..count() appends.
    void insertItem(int index, const CkuvIcon &icon, const std::string &text,
                    const CkuvVariant &userData = CkuvVariant());
    // Append an item (the form compiler's item writer emits these).
    void addItem(const std::string &text, const CkuvVariant &userData = CkuvVariant());
    void addItem(const CkuvIcon &icon, const std::string &text, const CkuvVariant &userData = CkuvVariant());
    // Removes every item and closes the list; no item is current afterwards.
    void clear();
    std::string itemText(int index) const;
    CkuvVariant itemData(int index, int role = UserRole) const;
    CkuvIcon itemIcon(int index) const;

    int currentIndex() const;
    // -1 clears the choice; other indexes outside the items are ignored.
    void setCurrentIndex(int index);
    std::string currentText() const;
    // The first item whose role value equals data, or -1; texts compare
    // case-sensitively with KUV::MatchCaseSensitive.
    int findData(const CkuvVariant &data, int role = UserRole,
                 CkuvFlags<KUV::MatchFlag> flags = KUV::MatchCaseSensitive) const;

    bool isEditable() const;
    void setEditable(bool on);
    bool hasFrame() const;
    void setFrame(bool on);

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;

    void initStyleOption(CkuvStyleOptionComboBox *option) const;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
};

} // namespace Zarvik
