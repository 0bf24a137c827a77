/*
 * Declares the scale draw for the four straight sides. Set side, position and length first, since
 * every coordinate depends on them; then ask for extent(), minLength() and the border hints to
 * reserve room, and draw. Measuring methods take the font as an argument, so it must be the one
 * the painter will use.
 */
#pragma once
#include "kernel/tools/kuvmatrix.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/kuvflags.h"
#include "plot/scales/kuvplotabstractscaledraw.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

// A straight scale along one side of a rectangle; vertical values grow upwards.
class KUV_EXPORT CkuvPlotScaleDraw : public CkuvPlotAbstractScaleDraw {
public:
    // The values index the default label alignment table in labelTransformation(); reorder both
    // together.
    enum Alignment { BottomScale = 0, TopScale = 1, LeftScale = 2, RightScale = 3 };

    CkuvPlotScaleDraw();
    ~CkuvPlotScaleDraw() override;

    void setAlignment(Alignment alignment);
    Alignment alignment() const;
    int orientation() const; // 1 horizontal, 2 vertical

    void move(const CkuvPointF &pos);
    void move(double x, double y) { move(CkuvPointF(x, y)); }
    CkuvPointF pos() const;
    void setLength(double length);
    double length() const;

    void setLabelRotation(double degrees);
    double labelRotation() const;
    void setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> flags);
    CkuvFlags<KUV::AlignmentFlag> labelAlignment() const;

    CkuvPointF labelPosition(double value) const;
    // Expects pos from labelPosition() and the unrotated text size; the matrix maps a box at the
    // origin.
    CkuvMatrix labelTransformation(const CkuvPointF &pos, const CkuvSizeF &size) const;
    CkuvRectF labelRect(const CkuvFont &font, double value) const;
    CkuvRect boundingLabelRect(const CkuvFont &font, double value) const;
    CkuvSizeF labelSize(const CkuvFont &font, double value) const;
    int maxLabelWidth(const CkuvFont &font) const;
    int maxLabelHeight(const CkuvFont &font) const;

    double extent(const CkuvFont &font) const override;
    int minLabelDist(const CkuvFont &font) const;
    // Returns how far the outer labels reach past both ends of the backbone; for vertical scales
    // start is the top.
    void getBorderDistHint(const CkuvFont &font, int &start, int &end) const;
    int minLength(const CkuvFont &font) const;

protected:
    void drawTick(CkuvPainter *painter, double value, double length) const override;
    void drawBackbone(CkuvPainter *painter) const override;
    void drawLabel(CkuvPainter *painter, double value) const override;

private:
    void updateMap();
    bool isVertical() const;

    struct PrivateData;
    // Created in the constructor and deleted in the destructor.
    PrivateData *d_data;
};

} // namespace Zarvik
