#pragma once
// What a layout arranges: the abstract item, the item that wraps one widget
// and empty space. Items cache nothing; every answer is computed afresh.

#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/tools/kuvsizepolicy.h"

namespace KUV {

enum Orientation { Horizontal = 1, Vertical = 2 };
// Orientations as flags: the directions in which an item may expand.
KUV_DECLARE_OPERATORS_FOR_FLAGS(::Zarvik::CkuvFlags<Orientation>)

enum AlignmentFlag {
    AlignLeft = 0x1,
    AlignRight = 0x2,
    AlignHCenter = 0x4,
    AlignJustify = 0x8,
    AlignAbsolute = 0x10,
    AlignHorizontal_Mask = 0x1f,
    AlignTop = 0x20,
    AlignBottom = 0x40,
    AlignVCenter = 0x80,
    AlignVertical_Mask = 0x1e0,
    AlignCenter = AlignHCenter | AlignVCenter
};

// The alignment flags as one value.
typedef ::Zarvik::CkuvFlags<AlignmentFlag> Alignment;
KUV_DECLARE_OPERATORS_FOR_FLAGS(Alignment)

enum Corner { TopLeftCorner = 0, TopRightCorner = 1, BottomLeftCorner = 2, BottomRightCorner = 3 };

} // namespace KUV

namespace Zarvik {

class CkuvLayout;
class CkuvSpacerItem;
class CkuvWidget;

// The largest layout size in either direction; also "unbounded".
constexpr int KuvLayoutMax = 65535;

// Start of a length placed in a space: at its end, its start, or centred.
KUV_EXPORT int kuvAlignedStart(int start, int space, int length, bool toEnd, bool toStart);

class KUV_EXPORT CkuvLayoutItem {
public:
    explicit CkuvLayoutItem(int alignment = 0) : m_alignment(alignment) {}
    virtual ~CkuvLayoutItem();

    virtual CkuvSize sizeHint() const = 0;
    virtual CkuvSize minimumSize() const = 0;
    virtual CkuvSize maximumSize() const = 0;
    virtual CkuvFlags<KUV::Orientation> expandingDirections() const = 0;
    virtual void setGeometry(const CkuvRect &r) = 0;
    virtual CkuvRect geometry() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool hasHeightForWidth() const;
    virtual int heightForWidth(int w) const;
    virtual int minimumHeightForWidth(int w) const;
    virtual void invalidate();
    virtual CkuvWidget *widget();
    virtual CkuvLayout *layout();
    virtual CkuvSpacerItem *spacerItem();

    KUV::Alignment alignment() const { return KUV::Alignment(CkuvFlag(m_alignment)); }
    // Stored only; nothing is recomputed.
    void setAlignment(int alignment) { m_alignment = alignment; }

private:
    KUV_DISABLE_COPY(CkuvLayoutItem)
    int m_alignment;
};

class KUV_EXPORT CkuvWidgetItem : public CkuvLayoutItem {
public:
    // The widget is not owned: it belongs to its parent widget.
    explicit CkuvWidgetItem(CkuvWidget *w) : m_widget(w) {}
    ~CkuvWidgetItem() override;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSize() const override;
    CkuvSize maximumSize() const override;
    CkuvFlags<KUV::Orientation> expandingDirections() const override;
    void setGeometry(const CkuvRect &r) override;
    CkuvRect geometry() const override;
    // A hidden widget and a window take no part in the layout.
    bool isEmpty() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    CkuvWidget *widget() override { return m_widget; }

    const CkuvWidget *constWidget() const { return m_widget; }

private:
    CkuvWidget *m_widget;
};

class KUV_EXPORT CkuvSpacerItem : public CkuvLayoutItem {
public:
    CkuvSpacerItem(int w, int h, CkuvSizePolicy::Policy horizontal = CkuvSizePolicy::Minimum,
                   CkuvSizePolicy::Policy vertical = CkuvSizePolicy::Minimum);
    ~CkuvSpacerItem() override;

    void changeSize(int w, int h, CkuvSizePolicy::Policy horizontal = CkuvSizePolicy::Minimum,
                    CkuvSizePolicy::Policy vertical = CkuvSizePolicy::Minimum);

    CkuvSize sizeHint() const override { return CkuvSize(m_width, m_height); }
    CkuvSize minimumSize() const override;
    CkuvSize maximumSize() const override;
    CkuvFlags<KUV::Orientation> expandingDirections() const override;
    void setGeometry(const CkuvRect &r) override { m_rect = r; }
    CkuvRect geometry() const override { return m_rect; }
    bool isEmpty() const override { return true; }
    CkuvSpacerItem *spacerItem() override { return this; }

    CkuvSizePolicy sizePolicy() const { return m_policy; }

private:
    int m_width;
    int m_height;
    CkuvSizePolicy m_policy;
    CkuvRect m_rect = CkuvRect(0, 0, 0, 0);
};

} // namespace Zarvik
