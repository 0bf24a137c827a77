/*
 * Moves a cell's value between an item model and an editor widget, in two parallel sets of
 * overrides. createEditor builds the widget, setEditorData loads the cell into it,
 * updateEditorGeometry places it and setModelData writes the result back. No state is kept between
 * these calls: both data methods find their widget again through a dynamic_cast and do nothing
 * when it fails.
 */
#include "viewdemo/delegates.h"

#include "window/kuvicon.h"
#include "window/styles/kuvstyleoption.h"
#include "window/views/kuvabstractitemmodel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvspinbox.h"

namespace Zarvik {

namespace {
// Loading and storing share this role, so the next edit starts from the value last written back.
const int EditRole = 2;
} // namespace

SpinBoxDelegate::SpinBoxDelegate(CkuvObject *parent) : CkuvItemDelegate(parent) {}
SpinBoxDelegate::~SpinBoxDelegate() = default;

CkuvWidget *SpinBoxDelegate::createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &,
                                          const CkuvModelIndex &) const
{
    CkuvSpinBox *editor = new CkuvSpinBox(parent);
    editor->setFrame(false);
    // The range also clamps loaded values: a stored 150 shows as 100 and -3 as 0, and setModelData
    // would then store the clamped number.
    editor->setMinimum(0);
    editor->setMaximum(100);
    return editor;
}

void SpinBoxDelegate::setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const
{
    CkuvSpinBox *box = dynamic_cast<CkuvSpinBox *>(editor);
    if (box && index.model())
        box->setValue(index.model()->data(index, EditRole).toInt());
}

void SpinBoxDelegate::setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const
{
    CkuvSpinBox *box = dynamic_cast<CkuvSpinBox *>(editor);
    if (!box || !model)
        return;
    // Text still being typed has to be turned into the value before value() is read, or the edit
    // would be lost.
    box->interpretText();
    model->setData(index, CkuvVariant(box->value()), EditRole);
}

void SpinBoxDelegate::updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                                           const CkuvModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

ComboBoxDelegate::ComboBoxDelegate(CkuvObject *parent) : CkuvItemDelegate(parent) {}
ComboBoxDelegate::~ComboBoxDelegate() = default;

CkuvWidget *ComboBoxDelegate::createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &,
                                           const CkuvModelIndex &) const
{
    CkuvComboBox *editor = new CkuvComboBox(parent);
    // Inserting at count() appends, giving indexes 0 and 1. The labels are also what setModelData
    // stores, so changing one stops cells saved with the old text from matching.
    editor->insertItem(editor->count(), CkuvIcon(), "使用", CkuvVariant());
    editor->insertItem(editor->count(), CkuvIcon(), "不用", CkuvVariant());
    editor->setEditable(false);
    return editor;
}

void ComboBoxDelegate::setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const
{
    CkuvComboBox *box = dynamic_cast<CkuvComboBox *>(editor);
    if (!box || !index.model())
        return;
    const CkuvString text = index.model()->data(index, EditRole).toString();
    // Role 0 matches the entry's text, not the empty user data from createEditor: a cell holding
    // "不用" selects index 1.
    box->setCurrentIndex(box->findData(CkuvVariant(text), 0, KUV::MatchCaseSensitive));
}

void ComboBoxDelegate::setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const
{
    CkuvComboBox *box = dynamic_cast<CkuvComboBox *>(editor);
    if (box && model)
        model->setData(index, CkuvVariant(CkuvString::fromUtf8(box->currentText().c_str())), EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                                            const CkuvModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

} // namespace Zarvik
