#pragma once
// The delegate every view uses unless told otherwise: paints an item as a
// check box, a decoration and a text through the application style, sizes
// it from the same layout, makes editors through an item editor factory,
// moves values between editor and model through the editor's value
// property, toggles check boxes on presses, and watches its editors' keys
// and focus to commit and close them. GUI thread only.

#include "kernel/tools/kuvimage.h"
#include "window/views/kuvabstractitemdelegate.h"

namespace Zarvik {

class CkuvItemEditorFactory;
class CkuvItemDelegatePrivate;

class KUV_EXPORT CkuvItemDelegate : public CkuvAbstractItemDelegate {
public:
    KUV_DECLARE_PRIVATE(CkuvItemDelegate)

    explicit CkuvItemDelegate(CkuvObject *parent = nullptr);
    ~CkuvItemDelegate() override;

    // Not owned; null means the default factory.
    CkuvItemEditorFactory *itemEditorFactory() const;
    void setItemEditorFactory(CkuvItemEditorFactory *factory);

    void paint(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const override;
    CkuvSize sizeHint(const CkuvStyleOptionViewItem &option, const CkuvModelIndex &index) const override;
    CkuvWidget *createEditor(CkuvWidget *parent, const CkuvStyleOptionViewItem &option,
                             const CkuvModelIndex &index) const override;
    void setEditorData(CkuvWidget *editor, const CkuvModelIndex &index) const override;
    void setModelData(CkuvWidget *editor, CkuvAbstractItemModel *model, const CkuvModelIndex &index) const override;
    void updateEditorGeometry(CkuvWidget *editor, const CkuvStyleOptionViewItem &option,
                              const CkuvModelIndex &index) const override;
    bool editorEvent(CkuvEvent *event, CkuvAbstractItemModel *model, const CkuvStyleOptionViewItem &option,
                     const CkuvModelIndex &index) override;
    bool eventFilter(CkuvObject *object, CkuvEvent *event) override;

    virtual void drawDisplay(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                             const std::string &text) const;
    virtual void drawDecoration(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                                const CkuvImage &pixmap) const;
    virtual void drawFocus(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect) const;
    virtual void drawCheck(CkuvPainter *painter, const CkuvStyleOptionViewItem &option, const CkuvRect &rect,
                           int state) const;

    // Places check, decoration and text inside the item (hint: lays out for
    // a size hint instead of inside the item's rectangle).
    void doLayout(const CkuvStyleOptionViewItem &option, CkuvRect *checkRect, CkuvRect *pixmapRect, CkuvRect *textRect,
                  bool hint) const;
    CkuvImage decoration(const CkuvStyleOptionViewItem &option, const CkuvVariant &value) const;
    static CkuvImage selected(const CkuvImage &pixmap, const CkuvPalette &palette, bool enabled);
    CkuvRect check(const CkuvStyleOptionViewItem &option, const CkuvRect &rect, const CkuvVariant &value) const;
};

} // namespace Zarvik
