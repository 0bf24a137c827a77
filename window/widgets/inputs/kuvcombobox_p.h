#pragma once
// Private data of CkuvComboBox and its drop-down list.

#include <vector>
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <string>

namespace Zarvik {

struct CkuvComboItem {
    CkuvIcon icon;
    std::string text;
    CkuvVariant userData;
};

// The list shown below the box while it is open: one row per item.
class CkuvComboPopup : public CkuvWidget {
public:
    explicit CkuvComboPopup(CkuvComboBox *box);
    int rowHeight() const;
    int rowAt(int y) const;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;

private:
    CkuvComboBox *m_box;
};

class KUV_EXPORT CkuvComboBoxPrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvComboBox)

    // Makes index current and announces it; activated marks a user's choice.
    void choose(int index, bool activated);

    std::vector<CkuvComboItem> items;
    int current = -1;
    bool editable = false;
    bool frame = true;
    CkuvComboPopup *popup = nullptr;
};

} // namespace Zarvik
