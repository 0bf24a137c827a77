/*
 * Declares two stateless delegates that override the same four steps of editing a cell: create the
 * editor, load it, place it and store its value. The editor passes between the steps as a plain
 * widget pointer, so each delegate has to be given back the kind of widget that its own
 * createEditor made.
 */
#pragma once
// Item delegates that edit a cell with a spin box (0 to 100) or with a
// two-entry combo box. The demonstration defines them; its view keeps the
// default delegate.

#include "window/views/kuvitemdelegate.h"

namespace Zarvik {

class KUV_EXPORT SpinBoxDelegate : public CkuvItemDelegate {
public:
    explicit SpinBoxDelegate(CkuvObject *parent = nullptr);
    ~SpinBoxDelegate() override;

    CkuvWidget *createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &option,
                             const CkuvModelIndex &index) const override;
    void setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const override;
    // Writes an int, while loading converts with toInt, so a cell that began as the text "70"
    // holds a number after an edit.
    void setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const override;
    void updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                              const CkuvModelIndex &index) const override;
};

// Stores the chosen entry's text rather than its index, so the order of the entries can change
// without altering the meaning of saved cells.
class KUV_EXPORT ComboBoxDelegate : public CkuvItemDelegate {
public:
    explicit ComboBoxDelegate(CkuvObject *parent = nullptr);
    ~ComboBoxDelegate() override;

    CkuvWidget *createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &option,
                             const CkuvModelIndex &index) const override;
    void setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const override;
    void setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const override;
    void updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                              const CkuvModelIndex &index) const override;
};

} // namespace Zarvik
