/*
 * Supplies the default walk through a form. Each default hands the children to other virtual
 * operations, so an override is reached wherever the defaults above it still run, and elements
 * without further descent have empty bodies. acceptUI visits the top widget, the tab stops and the
 * images; custom widgets, includes and connections are not reached from it, so a pass that needs
 * them must start those visits itself, as CkuvCustomWidgetsInfo does. The walker keeps no state
 * and deletes none of the nodes.
 */
#include "uiconv/kuvtreewalker.h"

#include "uiconv/kuvui.h"

namespace Zarvik {

CkuvTreeWalker::~CkuvTreeWalker() = default;

void CkuvTreeWalker::acceptUI(CkuvDomUI *ui)
{
    if (ui->elementWidget())
        acceptWidget(ui->elementWidget());
    // Passed on without a null test, unlike the widget and the images, so an override has to make
    // that test itself.
    acceptTabStops(ui->elementTabStops());
    if (ui->elementImages())
        acceptImages(ui->elementImages());
}

void CkuvTreeWalker::acceptLayoutDefault(CkuvDomLayoutDefault *) {}
void CkuvTreeWalker::acceptLayoutFunction(CkuvDomLayoutFunction *) {}
void CkuvTreeWalker::acceptTabStops(CkuvDomTabStops *) {}

void CkuvTreeWalker::acceptCustomWidgets(CkuvDomCustomWidgets *customWidgets)
{
    for (CkuvDomCustomWidget *w : customWidgets->elementCustomWidget())
        acceptCustomWidget(w);
}

void CkuvTreeWalker::acceptCustomWidget(CkuvDomCustomWidget *) {}

void CkuvTreeWalker::acceptLayout(CkuvDomLayout *layout)
{
    // Properties come before items, so a pass knows the layout's own settings before it meets the
    // contents.
    for (CkuvDomProperty *p : layout->elementProperty())
        acceptProperty(p);
    for (CkuvDomLayoutItem *item : layout->elementItem())
        acceptLayoutItem(item);
}

// An item holding none of the three is skipped: it has nothing to name.
void CkuvTreeWalker::acceptLayoutItem(CkuvDomLayoutItem *layoutItem)
{
    switch (layoutItem->kind()) {
    case CkuvDomLayoutItem::Widget:
        acceptWidget(layoutItem->elementWidget());
        break;
    case CkuvDomLayoutItem::Layout:
        acceptLayout(layoutItem->elementLayout());
        break;
    case CkuvDomLayoutItem::Spacer:
        acceptSpacer(layoutItem->elementSpacer());
        break;
    default:
        break;
    }
}

void CkuvTreeWalker::acceptWidget(CkuvDomWidget *widget)
{
    // Actions and groups come before the references to them, so a pass that registers them on the
    // way knows this widget's own by the time acceptActionRef runs. Those of child widgets are met
    // only later.
    for (CkuvDomAction *a : widget->elementAction())
        acceptAction(a);
    for (CkuvDomActionGroup *g : widget->elementActionGroup())
        acceptActionGroup(g);
    for (CkuvDomActionRef *r : widget->elementAddAction())
        acceptActionRef(r);
    for (CkuvDomProperty *p : widget->elementProperty())
        acceptProperty(p);
    // Recursive, so the call depth follows the nesting of the form.
    for (CkuvDomWidget *w : widget->elementWidget())
        acceptWidget(w);
    // Only the first layout is visited, after all child widgets; any further one is ignored.
    if (!widget->elementLayout().isEmpty())
        acceptLayout(widget->elementLayout().first());
}

void CkuvTreeWalker::acceptSpacer(CkuvDomSpacer *spacer)
{
    for (CkuvDomProperty *p : spacer->elementProperty())
        acceptProperty(p);
}

void CkuvTreeWalker::acceptColor(CkuvDomColor *) {}
void CkuvTreeWalker::acceptColorGroup(CkuvDomColorGroup *) {}

void CkuvTreeWalker::acceptPalette(CkuvDomPalette *palette)
{
    // The groups always come in this order, and each is passed on without a null test.
    acceptColorGroup(palette->elementActive());
    acceptColorGroup(palette->elementInactive());
    acceptColorGroup(palette->elementDisabled());
}

void CkuvTreeWalker::acceptFont(CkuvDomFont *) {}
void CkuvTreeWalker::acceptPoint(CkuvDomPoint *) {}
void CkuvTreeWalker::acceptRect(CkuvDomRect *) {}
void CkuvTreeWalker::acceptSizePolicy(CkuvDomSizePolicy *) {}
void CkuvTreeWalker::acceptSize(CkuvDomSize *) {}
void CkuvTreeWalker::acceptDate(CkuvDomDate *) {}
void CkuvTreeWalker::acceptTime(CkuvDomTime *) {}
void CkuvTreeWalker::acceptDateTime(CkuvDomDateTime *) {}
// Does not look into the value, so the font, size, date and similar operations above run only when
// a pass calls them.
void CkuvTreeWalker::acceptProperty(CkuvDomProperty *) {}

void CkuvTreeWalker::acceptImages(CkuvDomImages *images)
{
    for (CkuvDomImage *i : images->elementImage())
        acceptImage(i);
}

void CkuvTreeWalker::acceptImage(CkuvDomImage *) {}

void CkuvTreeWalker::acceptIncludes(CkuvDomIncludes *includes)
{
    for (CkuvDomInclude *i : includes->elementInclude())
        acceptInclude(i);
}

void CkuvTreeWalker::acceptInclude(CkuvDomInclude *) {}
void CkuvTreeWalker::acceptAction(CkuvDomAction *) {}

void CkuvTreeWalker::acceptActionGroup(CkuvDomActionGroup *actionGroup)
{
    // The group's own actions come first, then nested groups, to any depth.
    for (CkuvDomAction *a : actionGroup->elementAction())
        acceptAction(a);
    for (CkuvDomActionGroup *g : actionGroup->elementActionGroup())
        acceptActionGroup(g);
}

void CkuvTreeWalker::acceptActionRef(CkuvDomActionRef *) {}

void CkuvTreeWalker::acceptConnections(CkuvDomConnections *connections)
{
    for (CkuvDomConnection *c : connections->elementConnection())
        acceptConnection(c);
}

void CkuvTreeWalker::acceptConnection(CkuvDomConnection *connection)
{
    // Hints are optional; without them a connection has nothing further to visit.
    if (connection->elementHints())
        acceptConnectionHints(connection->elementHints());
}

void CkuvTreeWalker::acceptConnectionHints(CkuvDomConnectionHints *connectionHints)
{
    for (CkuvDomConnectionHint *h : connectionHints->elementHint())
        acceptConnectionHint(h);
}

void CkuvTreeWalker::acceptConnectionHint(CkuvDomConnectionHint *) {}

} // namespace Zarvik
