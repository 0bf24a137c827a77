#pragma once
// The interface through which a view paints and edits one item: size and
// painting, an editor widget, and moving data between model and editor.
// Signals: "commitData(CkuvWidget*)" and
// "closeEditor(CkuvWidget*,CkuvAbstractItemDelegate::EndEditHint)".
// GUI thread only.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvfont.h"
#include "window/styles/kuvstyleoption.h"
#include "window/views/kuvabstractitemmodel.h"

#include <string>

namespace Zarvik {

class CkuvPainter;
class CkuvWidget;

class KUV_EXPORT CkuvAbstractItemDelegate : public CkuvObject {
public:
    enum EndEditHint { NoHint = 0, EditNextItem = 1, EditPreviousItem = 2, SubmitModelCache = 3, RevertModelCache = 4 };

    explicit CkuvAbstractItemDelegate(CkuvObject *parent = nullptr);
    ~CkuvAbstractItemDelegate() override;

    virtual void paint(CkuvPainter *painter, const CkuvStyleOptionViewItem &option,
                       const CkuvModelIndex &index) const = 0;
    virtual CkuvSize sizeHint(const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const = 0;
    virtual CkuvWidget *createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &option,
                                     const CkuvModelIndex &index) const;
    virtual void setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const;
    virtual void setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const;
    virtual void updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                                      const CkuvModelIndex &index) const;
    virtual bool editorEvent(CkuvEvent *event, CkuvAbstractItemModel *model, const CkuvStyleOptionViewItem &option,
                             const CkuvModelIndex &index);

    // The UTF-8 text shortened with "..." to fit width pixels in font. Cuts
    // fall between characters, never inside one.
    static std::string elidedText(const CkuvFont &font, int width, int mode, const std::string &text);

protected:
    CkuvAbstractItemDelegate(CkuvObjectPrivate *dd, CkuvObject *parent);
};

} // namespace Zarvik
