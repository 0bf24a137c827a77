// The widget's property table, read and written by name.

#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/core/kuvwidget_p.h"

#include <cstring>
#include <string>

namespace Zarvik {

namespace {
// Bit flags, so a row can hold both; the calls below test them with & before touching the widget.
enum Access { R = 1, W = 2 };

// One row of the table. The type string is also what the read path branches on, so it must match
// one of the strings compared there exactly.
struct Property {
    const char *name;
    const char *type;
    int access;
};

// A new row needs its own branch in kuv_static_metacall, for reading and, with W, for writing. The
// chains there end in a plain else: a CkuvRect row without a branch would read as childrenRect,
// and a writable one would end up in setLayoutDirection with its value taken as an int.
const Property table[] = {
    {"modal", "bool", R},
    {"enabled", "bool", R | W},
    {"geometry", "CkuvRect", R | W},
    {"frameGeometry", "CkuvRect", R},
    {"x", "int", R},
    {"y", "int", R},
    {"pos", "CkuvPoint", R | W},
    {"frameSize", "CkuvSize", R},
    {"size", "CkuvSize", R | W},
    {"width", "int", R},
    {"height", "int", R},
    {"rect", "CkuvRect", R},
    {"childrenRect", "CkuvRect", R},
    {"childrenRegion", "CkuvRegion", R},
    {"sizePolicy", "CkuvSizePolicy", R | W},
    {"minimumSize", "CkuvSize", R | W},
    {"maximumSize", "CkuvSize", R | W},
    {"minimumWidth", "int", R | W},
    {"minimumHeight", "int", R | W},
    {"maximumWidth", "int", R | W},
    {"maximumHeight", "int", R | W},
    {"sizeIncrement", "CkuvSize", R | W},
    {"baseSize", "CkuvSize", R | W},
    {"palette", "CkuvPalette", R | W},
    {"font", "CkuvFont", R | W},
    {"mouseTracking", "bool", R | W},
    {"isActiveWindow", "bool", R},
    {"focusPolicy", "KUV::FocusPolicy", R | W},
    {"focus", "bool", R},
    {"updatesEnabled", "bool", R | W},
    {"visible", "bool", R | W},
    {"minimized", "bool", R},
    {"maximized", "bool", R},
    {"fullScreen", "bool", R},
    {"sizeHint", "CkuvSize", R},
    {"minimumSizeHint", "CkuvSize", R},
    {"windowTitle", "std::string", R | W},
    {"layoutDirection", "KUV::LayoutDirection", R | W},
};

// Linear search with an exact, case-sensitive match. The result points into the static table, so
// it stays valid and must not be freed; nullptr means the name is unknown.
const Property *lookup(const char *name)
{
    for (const Property &p : table)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

} // namespace

// "reregisterTimers" (a pointer, written only) moves the timers of a widget
// to its new thread; the static table, which the generated tables of
// subclasses share, leaves it out.
bool CkuvWidget::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Caught before the table lookup, which would answer false for this name. On a write argv[0]
    // is itself the pointer handed on, not the address of a value as it is for the table's
    // properties.
    if (argv && name && std::strcmp(name, "reregisterTimers") == 0) {
        switch (call) {
        case CkuvMetaProperty::WriteProperty: reregisterTimers(argv[0]); return true;
        case CkuvMetaProperty::ExistsProperty: return true;
        case CkuvMetaProperty::TypeNameProperty:
            if (!argv[0])
                return false;
            *static_cast<std::string *>(argv[0]) = "void*";
            return true;
        // Reads end here, which is what makes the property write only.
        default: return false;
        }
    }
    return kuv_static_metacall(this, call, name, argv);
}

// Returns true when the call was carried out, and false for a null argument, an unknown name or an
// access the row does not allow. On false neither the widget nor the caller's storage has been
// changed.
bool CkuvWidget::kuv_static_metacall(CkuvWidget *w, CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!w || !name || !argv)
        return false;
    const Property *p = lookup(name);
    if (!p)
        return false;
    // Answered before argv[0] is looked at, so a caller asking only for existence may leave that
    // slot null.
    if (call == CkuvMetaProperty::ExistsProperty)
        return true;
    // Here argv[0] must point to a std::string, whatever the type of the property itself is.
    if (call == CkuvMetaProperty::TypeNameProperty) {
        if (!argv[0])
            return false;
        *static_cast<std::string *>(argv[0]) = p->type;
        return true;
    }
    // For reads and writes argv[0] is the address of a value of the row's type. Nothing checks
    // this, so a caller that is unsure should ask for the type name first. The two KUV:: types
    // travel as int, so the storage behind them must be an int.
    void *v = argv[0];
    if (!v)
        return false;
    const std::string n = name;
    if (call == CkuvMetaProperty::ReadProperty) {
        if (!(p->access & R))
            return false;
        // The type is chosen first and the name second, so each branch makes one cast and stores
        // once.
        const std::string t = p->type;
        if (t == "bool") {
            bool b = false;
            if (n == "modal") b = w->testAttribute(KUV::WA_ShowModal);
            else if (n == "enabled") b = w->isEnabled();
            else if (n == "mouseTracking") b = w->testAttribute(KUV::WA_MouseTracking);
            else if (n == "isActiveWindow") b = w->isActiveWindow();
            else if (n == "focus") b = w->hasFocus();
            else if (n == "updatesEnabled") b = w->updatesEnabled();
            else if (n == "visible") b = w->isVisible();
            else if (n == "minimized") b = w->isMinimized();
            else if (n == "maximized") b = w->isMaximized();
            else if (n == "fullScreen") b = w->isFullScreen();
            *static_cast<bool *>(v) = b;
        } else if (t == "int") {
            // The single dimensions have no getter of their own here: minimumWidth, for example,
            // is the width of minimumSize().
            int i = 0;
            if (n == "x") i = w->x();
            else if (n == "y") i = w->y();
            else if (n == "width") i = w->width();
            else if (n == "height") i = w->height();
            else if (n == "minimumWidth") i = w->minimumSize().width();
            else if (n == "minimumHeight") i = w->minimumSize().height();
            else if (n == "maximumWidth") i = w->maximumSize().width();
            else if (n == "maximumHeight") i = w->maximumSize().height();
            *static_cast<int *>(v) = i;
        } else if (t == "CkuvRect") {
            // The last else stands for childrenRect, the one CkuvRect row not named above it.
            CkuvRect r;
            if (n == "geometry") r = w->geometry();
            else if (n == "frameGeometry") r = w->frameGeometry();
            else if (n == "rect") r = w->rect();
            else r = w->childrenRect();
            *static_cast<CkuvRect *>(v) = r;
        } else if (t == "CkuvSize") {
            // As with the rectangles, the last else stands for the remaining row, minimumSizeHint.
            CkuvSize s;
            if (n == "frameSize") s = w->frameSize();
            else if (n == "size") s = w->size();
            else if (n == "minimumSize") s = w->minimumSize();
            else if (n == "maximumSize") s = w->maximumSize();
            else if (n == "sizeIncrement") s = w->sizeIncrement();
            else if (n == "baseSize") s = w->baseSize();
            else if (n == "sizeHint") s = w->sizeHint();
            else s = w->minimumSizeHint();
            *static_cast<CkuvSize *>(v) = s;
        } else if (t == "CkuvPoint") {
            *static_cast<CkuvPoint *>(v) = w->pos();
        } else if (t == "CkuvRegion") {
            *static_cast<CkuvRegion *>(v) = w->childrenRegion();
        } else if (t == "CkuvPalette") {
            *static_cast<CkuvPalette *>(v) = w->palette();
        } else if (t == "CkuvFont") {
            *static_cast<CkuvFont *>(v) = w->font();
        } else if (t == "CkuvSizePolicy") {
            *static_cast<CkuvSizePolicy *>(v) = w->sizePolicy();
        } else if (t == "std::string") {
            *static_cast<std::string *>(v) = w->windowTitle();
        } else if (n == "focusPolicy") {
            *static_cast<int *>(v) = w->focusPolicy();
        } else {
            *static_cast<int *>(v) = w->layoutDirection();
        }
        return true;
    }
    // Any call other than a write stops here, and so does a write to a row without W, such as
    // "width" or "visible"'s neighbour "focus".
    if (call != CkuvMetaProperty::WriteProperty || !(p->access & W))
        return false;
    // Writes go by name alone, so each cast must agree with the type in the table. Writing one
    // maximum dimension keeps the other: with a maximum of 400 by 300, writing 200 to maximumWidth
    // calls setMaximumSize(200, 300). The closing else is layoutDirection, where 1 stays 1 and any
    // other number, 2 for instance, becomes 0.
    if (n == "enabled") w->setEnabled(*static_cast<bool *>(v));
    else if (n == "geometry") w->setGeometry(*static_cast<CkuvRect *>(v));
    else if (n == "pos") w->move(*static_cast<CkuvPoint *>(v));
    else if (n == "size") w->resize(*static_cast<CkuvSize *>(v));
    else if (n == "sizePolicy") w->setSizePolicy(*static_cast<CkuvSizePolicy *>(v));
    else if (n == "minimumSize") w->setMinimumSize(*static_cast<CkuvSize *>(v));
    else if (n == "maximumSize") w->setMaximumSize(*static_cast<CkuvSize *>(v));
    else if (n == "minimumWidth") w->setMinimumWidth(*static_cast<int *>(v));
    else if (n == "minimumHeight") w->setMinimumHeight(*static_cast<int *>(v));
    else if (n == "maximumWidth") w->setMaximumSize(*static_cast<int *>(v), w->maximumSize().height());
    else if (n == "maximumHeight") w->setMaximumSize(w->maximumSize().width(), *static_cast<int *>(v));
    else if (n == "sizeIncrement") w->setSizeIncrement(static_cast<CkuvSize *>(v)->width(), static_cast<CkuvSize *>(v)->height());
    else if (n == "baseSize") w->setBaseSize(static_cast<CkuvSize *>(v)->width(), static_cast<CkuvSize *>(v)->height());
    else if (n == "palette") w->setPalette(*static_cast<CkuvPalette *>(v));
    else if (n == "font") w->setFont(*static_cast<CkuvFont *>(v));
    else if (n == "mouseTracking") w->setAttribute(KUV::WA_MouseTracking, *static_cast<bool *>(v));
    else if (n == "focusPolicy") w->setFocusPolicy(*static_cast<int *>(v));
    else if (n == "updatesEnabled") w->setUpdateEnables(*static_cast<bool *>(v));
    else if (n == "visible") w->setVisible(*static_cast<bool *>(v));
    else if (n == "windowTitle") w->setWindowTitle(*static_cast<std::string *>(v));
    else w->setLayoutDirection(*static_cast<int *>(v) == 1 ? 1 : 0);
    // True says that the setter was called, not that the widget took the value unchanged.
    return true;
}

} // namespace Zarvik
