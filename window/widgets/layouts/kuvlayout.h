#pragma once
// The base of the box, grid and stacked layouts: margin, spacing, size
// constraint and geometry; adopting widgets; activating the layout tree of a
// widget and tracking when it must be redone. GUI thread only.

#include "kernel/kuvobject.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvEvent;
class CkuvLayoutPrivate;
class CkuvWidget;

class KUV_EXPORT CkuvLayout : public CkuvObject, public CkuvLayoutItem {
public:
    KUV_DECLARE_PRIVATE(CkuvLayout)

    enum SizeConstraint {
        SetDefaultConstraint = 0,
        SetNoConstraint = 1,
        SetMinimumSize = 2,
        SetFixedSize = 3,
        SetMaximumSize = 4,
        SetMinAndMaxSize = 5
    };

    explicit CkuvLayout(CkuvWidget *parent);
    CkuvLayout();
    ~CkuvLayout() override;

    void childEvent(CkuvChildEvent *e) override;

    void invalidate() override;
    CkuvRect geometry() const override;
    virtual void addItem(CkuvLayoutItem *item) = 0;
    CkuvFlags<KUV::Orientation> expandingDirections() const override;
    CkuvSize minimumSize() const override;
    CkuvSize maximumSize() const override;
    // Subclasses place their items and call this to store the rectangle.
    void setGeometry(const CkuvRect &r) override = 0;
    virtual CkuvLayoutItem *itemAt(int index) const = 0;
    virtual CkuvLayoutItem *takeAt(int index) = 0;
    virtual int indexOf(CkuvWidget *w) const;
    virtual int count() const = 0;
    bool isEmpty() const override;
    CkuvLayout *layout() override { return this; }

    int margin() const;
    void setMargin(int margin);
    int spacing() const;
    void setSpacing(int spacing);
    void setSizeConstraint(SizeConstraint c);
    SizeConstraint sizeConstraint() const;
    void setEnabled(bool on);
    bool isEnabled() const;

    using CkuvLayoutItem::setAlignment;
    bool setAlignment(CkuvWidget *w, int alignment);
    bool setAlignment(CkuvLayout *l, int alignment);

    void addWidget(CkuvWidget *w);
    // The one add call of generated form code: a widget, a nested layout
    // (adopted as addLayout does) or any other item, at the layout's next place.
    void addElement(CkuvWidget *w);
    void addElement(CkuvLayout *l);
    void addElement(CkuvLayoutItem *item);
    void removeWidget(CkuvWidget *w);
    void removeItem(CkuvLayoutItem *item);
    void setMenuBar(CkuvWidget *w);
    CkuvWidget *menuBar() const;
    CkuvWidget *parentWidget() const;

    bool activate();
    void update();

    int totalHeightForWidth(int w) const;
    CkuvSize totalMinimumSize() const;
    CkuvSize totalSizeHint() const;
    CkuvSize totalMaximumSize() const;
    CkuvRect alignmentRect(const CkuvRect &r) const;

    // For a widget that passes its events on: layout requests, removed
    // children and resizes.
    void widgetEvent(CkuvEvent *e);

    static CkuvSize closestAcceptableSize(const CkuvWidget *w, const CkuvSize &size);

protected:
    CkuvLayout(CkuvLayoutPrivate *dd, CkuvLayout *parentLayout, CkuvWidget *parentWidget);
    void addChildWidget(CkuvWidget *w);
    void addChildLayout(CkuvLayout *l);

private:
    friend class CkuvWidget;
    friend class CkuvWidgetPrivate;
};

} // namespace Zarvik
