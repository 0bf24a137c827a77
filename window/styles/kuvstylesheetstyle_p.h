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
    KuvCss::BorderStyle borderStyles[4] = {KuvCss::BorderNone, KuvCss::BorderNone, KuvCss::BorderNone, KuvCss::BorderNone};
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

// Selector matching over the widget tree: a widget's names are its class
// and the classes it inherits, its id its object name, its attributes its
// properties.
class KUV_EXPORT KuvCssWidgetSelector : public KuvCss::StyleSelector {
public:
    static const CkuvWidget *w(NodePtr n) { return static_cast<const CkuvWidget *>(n.ptr); }
    static NodePtr node(const CkuvWidget *widget)
    {
        NodePtr n;
        n.ptr = const_cast<CkuvWidget *>(widget);
        return n;
    }

    bool nodeHasName(NodePtr n, const CkuvString &name) const override;
    bool nodeNames(NodePtr n, std::vector<std::string> *names) const override;
    CkuvString nodeAttribute(NodePtr n, const CkuvString &name) const override;
    bool nodeHasAttribute(NodePtr n, const CkuvString &name) const override;
    bool nodeHasAnyAttribute(NodePtr) const override { return true; }
    CkuvStringList nodeIds(NodePtr n) const override;
    bool nodeIsNull(NodePtr n) const override { return n.ptr == nullptr; }
    NodePtr nodeParent(NodePtr n) const override { return node(w(n)->parentWidget()); }
    NodePtr nodePreviousSibling(NodePtr n) const override;
    NodePtr copyNode(NodePtr n) const override { return n; }
    void releaseNode(NodePtr) const override {}

private:
    // Properties read during one fold: a sheet names the same few in many
    // rules, and a widget's properties do not change while it is matched.
    struct PropertyRead {
        const CkuvWidget *widget;
        std::string name;
        CkuvVariant value;
    };
    const CkuvVariant &propertyOf(NodePtr n, const std::string &name) const;
    mutable std::vector<PropertyRead> m_reads;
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
