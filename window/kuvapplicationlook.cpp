// Application-wide palettes, fonts, layout direction, style and style sheet,
// and how their changes reach the widgets.

#include "window/kuvapplication.h"
#include "window/kuvapplicationlook_p.h"

#include "kernel/kuvapplicationplus_p.h"
#include "kernel/tools/kuvfont.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvcommonstyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstylesheetstyle.h"
#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <map>
#include <string>

namespace Zarvik {

namespace {
// Holds the application-wide look as file-level state and passes changes on to the widgets.
// Palette and font setters store through storeValue(), then announce() sends a change event to the
// widgets concerned. The style is made on first use; setting a style or a style sheet ends in
// setStyle(), which swaps styles, reapplies the palette and repolishes. A non-empty style sheet
// lives as a wrapper style around a base style, so both share app_style.
// CkuvApplicationLook::cleanup() returns everything to its starting values.
CkuvPalette *app_palette = nullptr;
CkuvPalette *sys_palette = nullptr;
// The palette as the caller gave it, before any style polished it, so that each new style can
// start from the original. A palette that came from sys_palette is not recorded here.
CkuvPalette *set_palette = nullptr;
std::map<std::string, CkuvPalette> app_palettes;
CkuvFont *app_font = nullptr;
std::map<std::string, CkuvFont> app_fonts;
CkuvBaseStyle *app_style = nullptr;
std::string app_style_sheet;
int app_layout_direction = 0;

bool live() { return CkuvApplicationPlusPrivate::app_running && !CkuvApplicationPlusPrivate::app_closing; }

bool inheritsClass(const CkuvObject *o, const std::string &name)
{
    return o->className() == name || o->inherits(name.c_str());
}

// The entry for the widget's exact class, else the first inherited one in
// name order.
template <typename T>
const T *classEntry(const std::map<std::string, T> &entries, const CkuvWidget *w)
{
    if (!w || entries.empty())
        return nullptr;
    // The map is sorted by name, so the fallback loop goes by name and not by nearness: with
    // entries "A" and "B", a widget of class "C" that inherits both gets "A", even if "B" is its
    // direct base.
    auto exact = entries.find(w->className());
    if (exact != entries.end())
        return &exact->second;
    for (const auto &e : entries)
        if (w->inherits(e.first.c_str()))
            return &e.second;
    return nullptr;
}

// Sends a change event to the widgets an application-wide change touches:
// all of them, the windows, or those of one class.
void announce(int type, bool all, const char *className)
{
    // A copy, because allWidgets() refills one shared vector on every call and an event handler
    // may call it during the loop.
    const std::vector<CkuvWidget *> widgets = CkuvApplication::allWidgets();
    for (CkuvWidget *w : widgets) {
        if (!all && (className ? !inheritsClass(w, className) : !w->isWindow()))
            continue;
        CkuvEvent e(static_cast<CkuvEvent::KUVType>(type));
        CkuvApplicationPlus::sendEvent(w, &e);
    }
}

// A null slot means the value was never set. Later calls assign into the same object, so the
// pointer stays the same.
template <typename T>
T *assignOrCreate(T *&slot, const T &value)
{
    if (slot)
        *slot = value;
    else
        slot = new T(value);
    return slot;
}

// Keeps a value for a class (the first one given stays) or for the whole
// application, which drops the class values (`all` then tells that every
// widget is touched). Answers whether widgets are to hear of it.
template <typename T>
bool storeValue(std::map<std::string, T> &classes, T *&appValue, const T &value, const char *className, bool &all)
{
    all = false;
    if (className) {
        classes.emplace(className, value);
        return live();
    }
    assignOrCreate(appValue, value);
    // Must be read before the clear: widgets that used a class value now fall back to the
    // application's, so more than the windows have to hear of it.
    all = !classes.empty();
    classes.clear();
    return true;
}
} // namespace

CkuvPalette CkuvApplication::palette()
{
    if (!app_palette)
        app_palette = new CkuvPalette(CkuvRgba(0, 0, 0));
    return *app_palette;
}

CkuvPalette CkuvApplication::palette(const CkuvWidget *widget)
{
    const CkuvPalette *p = classEntry(app_palettes, widget);
    return p ? *p : palette();
}

CkuvPalette CkuvApplication::palette(const char *className)
{
    auto it = className ? app_palettes.find(className) : app_palettes.end();
    return it != app_palettes.end() ? it->second : palette();
}

void CkuvApplication::setPalette(const CkuvPalette &palette, const char *className)
{
    CkuvPalette copy = palette;
    if (app_style)
        app_style->polish(copy);
    // Nothing changes here: the class palettes stay and no widget is told.
    if (!className && app_palette && copy.isCopyOf(*app_palette))
        return;
    bool all;
    if (!storeValue(app_palettes, app_palette, copy, className, all))
        return;
    // A class palette gets this far only in a live application. An application palette set earlier
    // than that skips the events but is still recorded below.
    if (className || live())
        announce(CkuvEvent::ApplicationPaletteChange, all, className);
    if (className)
        return;
    if (!(sys_palette && palette.isCopyOf(*sys_palette)))
        assignOrCreate(set_palette, palette);
}

void CkuvApplicationLook::setSystemPalette(const CkuvPalette &palette)
{
    // Stored before the call to setPalette(), which compares against sys_palette to tell a system
    // palette from one set explicitly. An explicit one keeps precedence.
    assignOrCreate(sys_palette, palette);
    if (!set_palette)
        CkuvApplication::setPalette(*sys_palette);
}

CkuvFont CkuvApplication::font(const CkuvWidget *widget)
{
    if (const CkuvFont *f = classEntry(app_fonts, widget))
        return *f;
    if (!app_font)
        app_font = new CkuvFont;
    return *app_font;
}

CkuvFont CkuvApplication::font(const char *className)
{
    auto it = className ? app_fonts.find(className) : app_fonts.end();
    // The cast picks the widget overload; a bare nullptr would fit both overloads equally.
    return it != app_fonts.end() ? it->second : font(static_cast<const CkuvWidget *>(nullptr));
}

void CkuvApplication::setFont(const CkuvFont &font, const char *className)
{
    bool all;
    // storeValue() comes first in the condition because it does the storing, which must happen
    // whether or not events follow.
    if (storeValue(app_fonts, app_font, font, className, all) && (className || live()))
        announce(CkuvEvent::ApplicationFontChange, all, className);
}

int CkuvApplication::layoutDirection() { return app_layout_direction; }

void CkuvApplication::setLayoutDirection(int direction)
{
    if (direction == app_layout_direction)
        return;
    // Stored before the events go out, so handlers that ask for layoutDirection() get the new
    // value.
    app_layout_direction = direction;
    announce(CkuvEvent::ApplicationLayoutDirectionChange, false, nullptr);
}

CkuvBaseStyle *CkuvApplication::style()
{
    if (app_style)
        return app_style;
    // Assigned before the steps below, since setPalette() polishes with app_style and
    // setStyleSheet() calls style() again, which must find it set.
    app_style = new CkuvCommonStyle;
    app_style->setParent(instance());
    if (!sys_palette)
        CkuvApplicationLook::setSystemPalette(app_style->standardPalette());
    // A palette set before there was a style was stored unpolished; setting it again lets the
    // style work on it.
    if (set_palette)
        setPalette(*set_palette);
    if (!app_style_sheet.empty())
        setStyleSheet(app_style_sheet);
    else
        app_style->polish(instance());
    // Read again rather than kept in a local, because setStyleSheet() may have put a wrapper in
    // its place.
    return app_style;
}

void CkuvApplication::setStyle(CkuvBaseStyle *style)
{
    if (!style || style == app_style)
        return;
    CkuvBaseStyle *old = app_style;
    const std::vector<CkuvWidget *> widgets = allWidgets();
    auto polishedWidgets = [&widgets](auto &&fn) {
        for (CkuvWidget *w : widgets)
            if (w->windowType() != KUV::Desktop && w->testAttribute(KUV::WA_WState_Polished))
                fn(w);
    };
    // The old style takes back its changes while it is still the installed one. The application is
    // unpolished in any case, the widgets only while it is live.
    if (old) {
        if (live())
            polishedWidgets([old](CkuvWidget *w) { old->unpolish(w); });
        old->unpolish(instance());
    }
    if (!app_style_sheet.empty() && !CkuvStyleSheetStyle::isStyleSheetStyle(style)) {
        CkuvStyleSheetStyle *wrapper = new CkuvStyleSheetStyle(style);
        style->setParent(wrapper);
        style = wrapper;
    }
    app_style = style;
    // Taking over the parent also frees a base style from its wrapper, so it outlives the wrapper
    // released further down when a style sheet is cleared.
    app_style->setParent(instance());
    if (set_palette)
        setPalette(*set_palette);
    else if (sys_palette)
        setPalette(*sys_palette);
    app_style->polish(instance());
    if (old && live()) {
        polishedWidgets([](CkuvWidget *w) {
            // Widgets with a style of their own get their style sheet set again instead of being
            // polished by the application style.
            if (w->style() == app_style)
                app_style->polish(w);
            else
                w->setStyleSheet(w->styleSheet());
        });
        for (CkuvWidget *w : widgets) {
            if (w->windowType() == KUV::Desktop || w->testAttribute(KUV::WA_SetStyle))
                continue;
            CkuvEvent e(CkuvEvent::StyleChange);
            CkuvApplicationPlus::sendEvent(w, &e);
            w->update();
        }
    }
    // A plain old style is deleted only while the application is its parent. One that has just
    // become the base of a wrapper has that wrapper as parent and stays alive.
    if (CkuvStyleSheetStyle::isStyleSheetStyle(old))
        static_cast<CkuvStyleSheetStyle *>(old)->deref();
    else if (old && old->parent() == instance())
        delete old;
    if (CkuvWidget *f = focusWidget()) {
        CkuvFocusEvent in(CkuvEvent::FocusIn, KUV::OtherFocusReason);
        // The event goes to the style and not to the widget, so the new style learns which focus
        // is current without the widget seeing a second FocusIn.
        CkuvApplicationPlus::sendEvent(f->style(), &in);
        f->update();
    }
}

std::string CkuvApplication::styleSheet() { return app_style_sheet; }

void CkuvApplication::setStyleSheet(const std::string &text)
{
    // Stored first, because setStyle() reads it: with the text empty, the bare base style is
    // installed without being wrapped again.
    app_style_sheet = text;
    CkuvBaseStyle *current = app_style;
    CkuvStyleSheetStyle *sheet =
        CkuvStyleSheetStyle::isStyleSheetStyle(current) ? static_cast<CkuvStyleSheetStyle *>(current) : nullptr;
    if (!text.empty()) {
        if (sheet) {
            sheet->repolish(instance());
            return;
        }
        CkuvBaseStyle *base = style();
        CkuvStyleSheetStyle *wrapper = new CkuvStyleSheetStyle(base);
        base->setParent(wrapper);
        setStyle(wrapper);
    } else if (sheet && sheet->base.data()) {
        setStyle(sheet->base.data());
    }
}

void CkuvApplicationLook::cleanup()
{
    delete app_palette;
    delete sys_palette;
    delete set_palette;
    app_palette = sys_palette = set_palette = nullptr;
    app_palettes.clear();
    CkuvBaseStyle *style = app_style;
    // Cleared before the delete, so code that runs during destruction cannot reach the dying style
    // through app_style.
    app_style = nullptr;
    delete style;
    delete app_font;
    app_font = nullptr;
    app_fonts.clear();
    app_layout_direction = 0;
    app_style_sheet.clear();
}

} // namespace Zarvik
