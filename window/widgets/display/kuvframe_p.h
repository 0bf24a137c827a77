#pragma once
// Private data of CkuvFrame.

#include "window/widgets/display/kuvframe.h"
#include "window/widgets/core/kuvwidget_p.h"

namespace Zarvik {

class KUV_EXPORT CkuvFramePrivate : public CkuvWidgetPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvFrame)

    CkuvFramePrivate();
    ~CkuvFramePrivate() override;

    // The border width for the current shape, shadow and line widths.
    int derivedFrameWidth() const;
    // Recomputes the frame width; the frame rectangle keeps its place.
    void updateFrameWidth();

    kint32 frameStyle = CkuvFrame::Frameless | CkuvFrame::FlatShadow;
    kuint16 lineWidth = 1;
    kuint16 midLineWidth = 0;
    kuint16 frameWidth = 0;
};

} // namespace Zarvik
