#pragma once
// What the style-sheet style works with: the rules that apply to one widget
// in one state, folded into the values a drawing needs.

#include "kernel/kuvpointer.h"
#include "kernel/tools/kuvimage.h"
#include "window/styles/kuvcssparser.h"
#include "window/widgets/core/kuvwidget.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvik {

struct KUV_EXPORT KuvCssRenderRule {
    bool hasFont = false;
    CkuvFont font;
    bool hasPalette = false;
    CkuvBrush foreground, selectionForeground, selectionBackground, alternateBackground;

    bool hasBackground = false;
    CkuvBrush background;
    CkuvImage backgroundImage;
    int backgroundRepeat = KuvCss::Repeat_XY;
    int backgroundAlignment = 0x21;

    bool hasBorder = false;
    int borderWidths[4] = {0, 0, 0, 0};
    CkuvBrush borderBrushes[4];
    int borderStyles[4] = {KuvCss::BorderNone, KuvCss::BorderNone, KuvCss::BorderNone, KuvCss::BorderNone};
    CkuvSize radii[4];

    // A border image drawn in place of the border; the widths are the
    // border's when the rule gives any, else the cuts.
    bool hasBorderImage = false;
    CkuvImage borderImage;
    int borderImageCuts[4] = {0, 0, 0, 0};
    int borderImageTiles[2] = {KuvCss::TileMode_Stretch, KuvCss::TileMode_Stretch};

    bool hasBox = false;
    int margins[4] = {0, 0, 0, 0};
    int paddings[4] = {0, 0, 0, 0};

    bool hasGeometry = false;
    int width = -1, height = -1, minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;

    bool hasImage = false;
    CkuvImage image;
    int textAlignment = 0;

    // A background or a border to draw.
    bool hasDrawable() const { return hasBackground || hasBorder || hasBorderImage; }
    // The width the box gives the edge (top, right, bottom, left).
    int edgeWidth(int edge) const
    {
        return hasBorderImage || borderStyles[edge] != KuvCss::BorderNone ? borderWidths[edge] : 0;
    }
    bool isEmpty() const { return !hasFont && !hasPalette && !hasDrawable() && !hasBox && !hasGeometry && !hasImage; }
    CkuvRect borderRect(const CkuvRect &r) const;
    CkuvRect paddingRect(const CkuvRect &r) const;
    CkuvRect contentsRect(const CkuvRect &r) const;
    // Background, background image and border into the rectangle.
    void drawBox(CkuvPainter *p, const CkuvRect &r) const;
    // The palette with the rule's colours in every group.
    void applyPalette(CkuvPalette *palette) const;
};

// The rules and derived render rules of one widget.
struct KuvCssWidgetRules {
    CkuvPointer<CkuvObject> guard;
    // Widgets are polished while their base constructor runs: rules read
    // for an earlier class name are read again.
    std::string className;
    // The box is drawn by a style call of the control itself (buttons,
    // inputs, bars), or as a frame's styled panel.
    bool ownBox = false;
    bool frame = false;
    std::vector<KuvCss::StyleRule> rules;
    std::map<std::pair<kuint64, std::string>, KuvCssRenderRule> render;
};

} // namespace Zarvik
