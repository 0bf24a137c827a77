#pragma once
// The style that applies style sheets to widgets. It wraps a base style: the
// sheets of the application and of a widget and its ancestors decide the
// palette, font (a font file too), boxes (margins, borders with radii or
// border images, backgrounds, padding) and per-state, per-sub-control looks
// of each control; whatever no rule covers is drawn, measured and
// hit-tested by the base. A style without a
// base uses the application's plain style. The style is shared by reference
// count between a widget and the children that inherit it: the last release
// deletes it. GUI thread only.

#include "kernel/kuvpointer.h"
#include "window/styles/kuvbasestyle.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace Zarvik {

struct KuvCssRenderRule;
struct KuvCssWidgetRules;

class KUV_EXPORT CkuvStyleSheetStyle : public CkuvBaseStyle {
public:
    // The count starts at one; `base` may be null.
    explicit CkuvStyleSheetStyle(CkuvBaseStyle *base = nullptr);
    ~CkuvStyleSheetStyle() override;

    // The wrapped style as given (null when none was, or once it is
    // deleted); null stands for the application's style.
    CkuvPointer<CkuvBaseStyle> base;
    // The widgets and applications using the style; users count it up
    // directly and let go through deref().
    int refcount = 1;

    void ref() { ++refcount; }
    // Drops one reference; the last one deletes the style.
    void deref();
    int refCount() const { return refcount; }
    // The style the calls go to: the wrapped one, else the application's.
    CkuvBaseStyle *baseStyle() const;

    // Applies the sheets again after one of them changed.
    void repolish(CkuvWidget *widget);
    void repolish(CkuvApplication *application);
    // The widget's font as its sheet leaves it.
    void updateStyleSheetFont(CkuvWidget *widget) const;
    void saveWidgetFont(CkuvWidget *widget, const CkuvFont &font) const;
    void clearWidgetFont(CkuvWidget *widget) const;

    // True for this class and every class made from it.
    static bool isStyleSheetStyle(const CkuvObject *style);

    void polish(CkuvWidget *widget) override;
    void unpolish(CkuvWidget *widget) override;
    void polish(CkuvPalette &palette) override;
    void polish(CkuvApplication *application) override;
    void unpolish(CkuvApplication *application) override;

    CkuvRect itemTextRect(const CkuvFont &font, const CkuvRect &rect, int alignment, bool enabled,
                          const std::string &text) const override;
    CkuvRect itemPixmapRect(const CkuvRect &rect, int alignment, const CkuvImage &image) const override;
    void drawItemText(CkuvPainter *painter, const CkuvRect &rect, int alignment, const CkuvPalette &palette,
                      bool enabled, const std::string &text, int textRole = NoRole,
                      bool rotate = false) const override;
    void drawItemPixmap(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                        const CkuvImage &image) const override;
    CkuvPalette standardPalette() const override;

    void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                       const CkuvWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                     const CkuvWidget *widget = nullptr) const override;
    CkuvRect subElementRect(SubElement element, const CkuvStyleOption *option,
                            const CkuvWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option, CkuvPainter *painter,
                            const CkuvWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                     const CkuvPoint &point, const CkuvWidget *widget = nullptr) const override;
    CkuvRect subControlRect(ComplexControl control, const CkuvStyleOptionComplex *option, SubControl subControl,
                            const CkuvWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const CkuvStyleOption *option = nullptr,
                    const CkuvWidget *widget = nullptr) const override;
    CkuvSize sizeFromContents(ContentsType type, const CkuvStyleOption *option, const CkuvSize &contentsSize,
                              const CkuvWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr, const CkuvWidget *widget = nullptr,
                  CkuvStyleHintReturn *returnData = nullptr) const override;
    CkuvImage standardPixmap(StandardPixmap pixmap, const CkuvStyleOption *option = nullptr,
                             const CkuvWidget *widget = nullptr) const override;
    CkuvImage generatedIconPixmap(CkuvIcon::Mode iconMode, const CkuvImage &image,
                                  const CkuvStyleOption *option) const override;

    // Paints a widget's own box (background and border) before the widget
    // paints itself, for the widgets whose box no style call draws.
    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;

    // The rule folded for the widget in the pseudo-state set and
    // sub-control (empty for the widget itself); for tests and callers that
    // draw with sheet values themselves.
    const KuvCssRenderRule &renderRule(const CkuvWidget *widget, unsigned long long pseudoState,
                                       const std::string &subControl = std::string()) const;
    // Forgets every cached match; the sheets are read again on next use.
    static void clearCaches();
    // Drops what the style keeps for a widget that goes away.
    void forgetWidget(const CkuvWidget *widget);
    // How many widgets the style keeps rules for; for tests.
    size_t widgetEntryCount() const { return m_rules.size(); }

private:
    const CkuvWidget *targetWidget(const CkuvWidget *widget) const;
    KuvCssWidgetRules &widgetRules(const CkuvWidget *widget) const;
    void applyPaletteAndFont(CkuvWidget *widget);
    bool drawSubBox(const CkuvWidget *w, const CkuvStyleOption *opt, const char *sub, const CkuvRect &r,
                    CkuvPainter *p, int extraState = 0) const;

    mutable std::unordered_map<const CkuvWidget *, KuvCssWidgetRules *> m_rules;
    mutable std::unordered_map<const CkuvWidget *, std::pair<CkuvPointer<CkuvObject>, CkuvFont>> m_savedFonts;
    // The widget whose paint event runs: controls that call the style
    // without naming themselves are found through it.
    mutable CkuvPointer<CkuvObject> m_painting;
    // Made only when neither a base nor an application style is at hand.
    mutable CkuvBaseStyle *m_fallback = nullptr;
};

} // namespace Zarvik
