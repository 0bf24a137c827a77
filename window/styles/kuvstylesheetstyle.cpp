#include "window/styles/kuvstylesheetstyle.h"

#include "window/kuvapplication.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/widgets/core/kuvwidget.h"

#include <cstring>

namespace Zarvik {

CkuvStyleSheetStyle::CkuvStyleSheetStyle(CkuvBaseStyle *base) : m_base(base)
{
    m_className = "CkuvStyleSheetStyle";
    storeherits("CkuvStyleSheetStyle");
}

CkuvStyleSheetStyle::~CkuvStyleSheetStyle() { delete m_fallback; }

void CkuvStyleSheetStyle::deref()
{
    KUV_ASSERT_X(m_refcount > 0, "styles/kuvstylesheetstyle", "refcount>0");
    if (--m_refcount == 0)
        delete this;
}

bool CkuvStyleSheetStyle::isStyleSheetStyle(const CkuvObject *style)
{
    return style && (style->className() == "CkuvStyleSheetStyle" || style->inherits("CkuvStyleSheetStyle"));
}

CkuvBaseStyle *CkuvStyleSheetStyle::baseStyle() const
{
    if (CkuvBaseStyle *base = m_base.data())
        return base;
    CkuvBaseStyle *app = CkuvApplication::instance() ? CkuvApplication::style() : nullptr;
    // The application's own wrapper leads to its plain style; never back here.
    while (app && app != this && isStyleSheetStyle(app))
        app = static_cast<CkuvStyleSheetStyle *>(app)->base();
    if (app && app != this)
        return app;
    if (!m_fallback)
        m_fallback = new CkuvCommonStyle;
    return m_fallback;
}

void CkuvStyleSheetStyle::repolish(CkuvWidget *widget)
{
    if (!widget)
        return;
    polish(widget);
    for (CkuvObject *o : widget->children())
        if (o->isWidget() && static_cast<CkuvWidget *>(o)->style() == this)
            repolish(static_cast<CkuvWidget *>(o));
}

void CkuvStyleSheetStyle::repolish(CkuvApplication *)
{
    for (CkuvWidget *w : std::vector<CkuvWidget *>(CkuvApplication::allWidgets()))
        if (w->style() == this && w->testAttribute(KUV::WA_WState_Polished))
            polish(w);
}

// Fonts from sheets come with the sheet language; until then a widget keeps
// the font it was given.
void CkuvStyleSheetStyle::updateStyleSheetFont(CkuvWidget *) const {}
void CkuvStyleSheetStyle::saveWidgetFont(CkuvWidget *, const CkuvFont &) const {}
void CkuvStyleSheetStyle::clearWidgetFont(CkuvWidget *) const {}

void CkuvStyleSheetStyle::polish(CkuvWidget *widget)
{
    if (!widget)
        return;
    widget->setAttribute(KUV::WA_StyleSheet);
    baseStyle()->polish(widget);
}

void CkuvStyleSheetStyle::unpolish(CkuvWidget *widget)
{
    if (!widget)
        return;
    widget->setAttribute(KUV::WA_StyleSheet, false);
    baseStyle()->unpolish(widget);
}

void CkuvStyleSheetStyle::polish(CkuvPalette &palette) { baseStyle()->polish(palette); }
void CkuvStyleSheetStyle::polish(CkuvApplication *application) { baseStyle()->polish(application); }
void CkuvStyleSheetStyle::unpolish(CkuvApplication *application) { baseStyle()->unpolish(application); }

CkuvRect CkuvStyleSheetStyle::itemTextRect(const CkuvFont &font, const CkuvRect &rect, int alignment, bool enabled,
                                           const std::string &text) const
{
    return baseStyle()->itemTextRect(font, rect, alignment, enabled, text);
}

CkuvRect CkuvStyleSheetStyle::itemPixmapRect(const CkuvRect &rect, int alignment, const CkuvImage &image) const
{
    return baseStyle()->itemPixmapRect(rect, alignment, image);
}

void CkuvStyleSheetStyle::drawItemText(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                       const CkuvPalette &palette, bool enabled, const std::string &text,
                                       int textRole, bool rotate) const
{
    baseStyle()->drawItemText(painter, rect, alignment, palette, enabled, text, textRole, rotate);
}

void CkuvStyleSheetStyle::drawItemPixmap(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                         const CkuvImage &image) const
{
    baseStyle()->drawItemPixmap(painter, rect, alignment, image);
}

CkuvPalette CkuvStyleSheetStyle::standardPalette() const { return baseStyle()->standardPalette(); }

void CkuvStyleSheetStyle::drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option,
                                        CkuvPainter *painter, const CkuvWidget *widget) const
{
    baseStyle()->drawPrimitive(element, option, painter, widget);
}

void CkuvStyleSheetStyle::drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                                      const CkuvWidget *widget) const
{
    baseStyle()->drawControl(element, option, painter, widget);
}

CkuvRect CkuvStyleSheetStyle::subElementRect(SubElement element, const CkuvStyleOption *option,
                                             const CkuvWidget *widget) const
{
    return baseStyle()->subElementRect(element, option, widget);
}

void CkuvStyleSheetStyle::drawComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                             CkuvPainter *painter, const CkuvWidget *widget) const
{
    baseStyle()->drawComplexControl(control, option, painter, widget);
}

CkuvBaseStyle::SubControl CkuvStyleSheetStyle::hitTestComplexControl(ComplexControl control,
                                                                      const CkuvStyleOptionComplex *option,
                                                                      const CkuvPoint &point,
                                                                      const CkuvWidget *widget) const
{
    return baseStyle()->hitTestComplexControl(control, option, point, widget);
}

CkuvRect CkuvStyleSheetStyle::subControlRect(ComplexControl control, const CkuvStyleOptionComplex *option,
                                             SubControl subControl, const CkuvWidget *widget) const
{
    return baseStyle()->subControlRect(control, option, subControl, widget);
}

int CkuvStyleSheetStyle::pixelMetric(PixelMetric metric, const CkuvStyleOption *option,
                                     const CkuvWidget *widget) const
{
    return baseStyle()->pixelMetric(metric, option, widget);
}

CkuvSize CkuvStyleSheetStyle::sizeFromContents(ContentsType type, const CkuvStyleOption *option,
                                               const CkuvSize &contentsSize, const CkuvWidget *widget) const
{
    return baseStyle()->sizeFromContents(type, option, contentsSize, widget);
}

int CkuvStyleSheetStyle::styleHint(StyleHint hint, const CkuvStyleOption *option, const CkuvWidget *widget,
                                   CkuvStyleHintReturn *returnData) const
{
    return baseStyle()->styleHint(hint, option, widget, returnData);
}

CkuvImage CkuvStyleSheetStyle::standardPixmap(StandardPixmap pixmap, const CkuvStyleOption *option,
                                              const CkuvWidget *widget) const
{
    return baseStyle()->standardPixmap(pixmap, option, widget);
}

CkuvImage CkuvStyleSheetStyle::generatedIconPixmap(int iconMode, const CkuvImage &image,
                                                   const CkuvStyleOption *option) const
{
    return baseStyle()->generatedIconPixmap(iconMode, image, option);
}

} // namespace Zarvik
