#pragma once
// The thin widget between two entries of a dock layout, and along the inner
// edge of a main window's dock area. Dragging it with the left button moves
// the boundary; every move starts again from the arrangement at the press.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class CkuvDockWidgetLayout;
class CkuvMainWindowLayout;

class KUV_EXPORT CkuvDockWidgetSeparator : public CkuvWidget {
public:
    CkuvDockWidgetSeparator(CkuvDockWidgetLayout *layout, CkuvWidget *parent);
    ~CkuvDockWidgetSeparator() override;

    CkuvDockWidgetLayout *dockLayout() const { return m_layout; }
    // A rectangle of the separator's size centred on point along the
    // direction it moves in.
    CkuvRect calcRect(const CkuvPoint &point) const;
    bool isDragging() const { return m_state != nullptr; }
    // Whether it moves along x (a boundary between columns).
    bool movesHorizontally() const;

protected:
    bool event(CkuvEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

private:
    struct SeparatorDragState;
    // The main window layout when this separates a whole area from the
    // centre; null for a separator between entries of its dock layout.
    CkuvMainWindowLayout *areaOwner() const;

    CkuvDockWidgetLayout *m_layout;
    SeparatorDragState *m_state = nullptr;
};

} // namespace Zarvik
