/*
 * Declares a widget that pairs a scale draw with a title and a colour bar, and keeps its settings
 * behind a pointer to a private struct. Callers configure it through setters for distances,
 * labels, title and colours; the hint and height queries report the space needed, and the const
 * draw methods paint with a painter handed to them. Because the painter is an argument, that
 * drawing can also be called from outside the widget's own paint event.
 */
#pragma once
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplottext.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

// Forward declarations are enough for these, since the header names them only through pointers and
// references; code that uses their members needs their own headers.
class CkuvPainter;
class CkuvPlotColorMap;
class CkuvPlotScaleDiv;
class CkuvPlotTransform;

// The axis widget of a plot: one scale (through a scale draw), an optional title beside it and
// an optional colour bar. Emits "scaleDivChanged()" when a new division is installed.
class KUV_EXPORT CkuvPlotScaleWidget : public CkuvWidget {
public:
    enum LayoutFlag { TitleInverted = 1 };

    explicit CkuvPlotScaleWidget(CkuvWidget *parent = nullptr);
    explicit CkuvPlotScaleWidget(CkuvPlotScaleDraw::Alignment alignment, CkuvWidget *parent = nullptr);
    ~CkuvPlotScaleWidget() override;

    void setScaleDraw(CkuvPlotScaleDraw *scaleDraw);
    const CkuvPlotScaleDraw *scaleDraw() const;
    // The non-const overload hands out the installed draw itself, so a caller can change it
    // without passing through the widget's setters.
    CkuvPlotScaleDraw *scaleDraw();
    void setAlignment(CkuvPlotScaleDraw::Alignment alignment);
    CkuvPlotScaleDraw::Alignment alignment() const;

    void setBorderDist(int start, int end);
    int startBorderDist() const;
    int endBorderDist() const;
    void getBorderDistHint(int &start, int &end) const;
    void setMinBorderDist(int start, int end);
    void getMinBorderDist(int &start, int &end) const;
    void setMargin(int margin);
    int margin() const;
    void setSpacing(int spacing);
    int spacing() const;

    void setLabelAlignment(CkuvFlags<KUV::AlignmentFlag> flags);
    void setLabelRotation(double degrees);
    void setTransformation(CkuvPlotTransform *transform);
    void setScaleDiv(const CkuvPlotScaleDiv &scaleDiv);

    void setTitle(const CkuvPlotText &title);
    void setTitle(const std::string &title);
    CkuvPlotText title() const;
    void setLayoutFlag(int flag, bool on);
    bool testLayoutFlag(int flag) const;

    void setColorBarEnabled(bool on);
    bool isColorBarEnabled() const;
    void setColorBarWidth(int width);
    int colorBarWidth() const;
    void setColorMap(const CkuvPlotInterval &interval, CkuvPlotColorMap *colorMap);
    CkuvPlotInterval colorBarInterval() const;
    const CkuvPlotColorMap *colorMap() const;

    int titleHeightForWidth(int width) const;
    int dimForLength(int length, const CkuvFont &font) const;
    CkuvRectF colorBarRect(const CkuvRectF &rect) const;
    void drawColorBar(CkuvPainter *painter, const CkuvRectF &rect) const;
    void drawTitle(CkuvPainter *painter, CkuvPlotScaleDraw::Alignment alignment, const CkuvRectF &rect) const;
    void draw(CkuvPainter *painter) const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

    void scaleChange();

protected:
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void layoutScale(bool updateGeometry = true);

private:
    void initScale(CkuvPlotScaleDraw::Alignment alignment);
    void applySizePolicy(CkuvPlotScaleDraw::Alignment alignment);
    int colorBarSpace() const;

    // Only named here, so its fields can change without altering the layout of the widget class.
    // Code that deletes it has to see the full definition.
    struct PrivateData;
    PrivateData *d_data = nullptr;
};

} // namespace Zarvik
