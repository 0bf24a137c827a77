// Items of combo boxes, list and tree widgets, legacy tables and data
// tables, and the action of a menu.
#include "uiconv/kuvwriteinitialization.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"

#include <functional>

namespace Zarvik {

using kuvform::text;
using kuvform::utf8;

static const CkuvString L(const char *s) { return CkuvString::fromLatin1(s); }

// Passes null through, so a missing property and a property without a string both reach trCall as
// a null string.
static CkuvDomString *stringOf(CkuvDomProperty *p) { return p ? p->elementString() : nullptr; }

// Items are added in translateUi, which may run again: the list is emptied
// first so the items are not doubled.
void CkuvWriteInitialization::initializeComboBox(CkuvDomWidget *w)
{
    const std::string var = utf8(m_driver->findOrInsertWidget(w));
    bool cleared = false;
    for (CkuvDomItem *item : w->elementItem()) {
        const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(item->elementProperty());
        CkuvDomProperty *textProperty = properties.value(L("text"));
        CkuvDomProperty *icon = properties.value(L("icon"));
        // An item with neither text nor icon gets no statement. Since the clear below waits for
        // the first usable item, a combo box without such items is not emptied either.
        if (!textProperty && !icon)
            continue;
        if (!cleared) {
            translate(indent() + var + "->clear();\n");
            cleared = true;
        }
        // The icon goes before the text: addItem(icon, text), or just the one that is present. The
        // arguments are complete before the line is added, so a declaration that iconCall adds to
        // translateUi stands above its use.
        std::string args;
        if (icon) {
            args = utf8(iconCall(icon, true));
            if (textProperty)
                args += ", ";
        }
        if (textProperty)
            args += utf8(trCall(stringOf(textProperty)));
        translate(indent() + var + "->addItem(" + args + ");\n");
    }
}

// Items are rebuilt in translateUi, so the list is cleared there first; a list without items in
// the form is left alone. Each item gets the list as constructor argument, and no separate add
// call is written.
void CkuvWriteInitialization::initializeListWidget(CkuvDomWidget *w)
{
    if (w->elementItem().isEmpty())
        return;
    const std::string ind = indent();
    const std::string var = utf8(m_driver->findOrInsertWidget(w));
    translate(ind + var + "->clear();\n");
    for (CkuvDomItem *item : w->elementItem()) {
        // The items are local variables of one function, so each needs its own name.
        const std::string n = utf8(m_driver->unique(L("__item")));
        translate("\n" + ind + "CkuvListWidgetItem *" + n + " = new CkuvListWidgetItem(" + var + ");\n");
        for (CkuvDomProperty *p : item->elementProperty()) {
            if (p->attributeName() == L("text"))
                translate(ind + n + "->setText(" + utf8(trCall(stringOf(p))) + ");\n");
            else if (p->attributeName() == L("icon"))
                translate(ind + n + "->setIcon(" + utf8(iconCall(p, true)) + ");\n");
        }
    }
}

// Header texts and items go to translateUi. The column number counts every column, so one without
// a text still takes its place and gets a setText call.
void CkuvWriteInitialization::initializeTreeWidget(CkuvDomWidget *w)
{
    const std::string ind = indent();
    const std::string var = utf8(m_driver->findOrInsertWidget(w));
    int i = 0;
    for (CkuvDomColumn *column : w->elementColumn()) {
        const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(column->elementProperty());
        CkuvDomProperty *icon = properties.value(L("icon"));
        translate(ind + var + "->headerItem()->setText(" + std::to_string(i) + ", " +
                  utf8(trCall(stringOf(properties.value(L("text"))))) + ");\n");
        if (icon && icon->kind() == CkuvDomProperty::IconSet) {
            out(ind + var + "->headerItem()->setIcon(" + var + "->headerItem()->childCount() - 1, " +
                utf8(iconCall(icon)) + ");\n");
        }
        ++i;
    }
    // Clearing only when the form has items keeps translateUi from emptying a tree that was filled
    // elsewhere.
    if (!w->elementItem().isEmpty()) {
        translate(ind + var + "->clear();\n");
        initializeTreeWidgetItems(w->attributeClass(), text(var), w->elementItem());
    }
}

// Writes each item before its children, because the child's constructor names the parent's
// variable. className is only handed down unchanged.
void CkuvWriteInitialization::initializeTreeWidgetItems(const CkuvString &className, const CkuvString &parentName,
                                                        const CkuvList<CkuvDomItem *> &items)
{
    const std::string ind = indent();
    const std::string parent = utf8(parentName);
    for (CkuvDomItem *item : items) {
        const CkuvString name = m_driver->unique(L("__item"));
        const std::string n = utf8(name);
        translate("\n" + ind + "CkuvTreeWidgetItem *" + n + " = new CkuvTreeWidgetItem(" + parent + ");\n");
        // Texts and icons are counted separately, each from column 0. The properties text A, icon,
        // text B give setText(0, A), setIcon(0, icon) and setText(1, B).
        int texts = 0;
        int icons = 0;
        // Walks the list itself and not a property map: a map keeps one property per name, but
        // here a repeated "text" stands for the next column.
        for (CkuvDomProperty *p : item->elementProperty()) {
            if (p->attributeName() == L("text")) {
                translate(ind + n + "->setText(" + std::to_string(texts++) + ", " + utf8(trCall(stringOf(p))) + ");\n");
            } else if (p->attributeName() == L("icon")) {
                translate(ind + n + "->setIcon(" + std::to_string(icons++) + ", " + utf8(iconCall(p, true)) + ");\n");
            }
        }
        if (!item->elementItem().isEmpty()) {
            translate(ind + parent + "->setExpanded(" + n + ", true);\n");
            // The item's variable becomes the parent for the next level, so the depth of the
            // generated tree follows the form.
            initializeTreeWidgetItems(className, name, item->elementItem());
        }
    }
}

// The header labels of a legacy table, one per column or row.
template <typename Line>
static void tableLabels(const CkuvList<Line *> &lines, const std::function<void(const std::string &)> &write,
                        const CkuvWriteInitialization &writer)
{
    // write receives only the end of a call, since the caller's lambda puts the header and
    // "setLabel(" in front. For the first line without a pixmap that is "0, ", the text and the
    // closing bracket.
    int i = 0;
    for (Line *line : lines) {
        const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(line->elementProperty());
        std::string args = std::to_string(i++) + ", ";
        if (CkuvDomProperty *pixmap = properties.value(L("pixmap")))
            args += utf8(writer.pixCall(pixmap)) + ", ";
        write(args + utf8(writer.trCall(stringOf(properties.value(L("text"))))) + ");\n");
    }
}

// Each count is set before the labels that refer to it. The column count is in setupUi and its
// labels in translateUi, which setupUi calls at its end, so the order holds there too.
void CkuvWriteInitialization::initializeZ3Table(CkuvDomWidget *w)
{
    const std::string ind = indent();
    const std::string var = utf8(m_driver->findOrInsertWidget(w));
    out(ind + var + "->setNumCols(" + std::to_string(w->elementColumn().size()) + ");\n");
    tableLabels(w->elementColumn(),
                [&](const std::string &s) { translate(ind + var + "->horizontalHeader()->setLabel(" + s); }, *this);
    translate(ind + var + "->setNumRows(" + std::to_string(w->elementRow().size()) + ");\n");
    tableLabels(w->elementRow(),
                [&](const std::string &s) { translate(ind + var + "->verticalHeader()->setLabel(" + s); }, *this);
}

// Writes the code that gives a data widget its cursor, unless the form turns it off: a
// frameworkCode property that is false ends here, while a missing one counts as true.
void CkuvWriteInitialization::initializeSqlCursor(CkuvDomWidget *w, bool browser)
{
    const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(w->elementProperty());
    CkuvDomProperty *frameworkCode = properties.value(L("frameworkCode"));
    if (frameworkCode && !toBool(frameworkCode->elementBool()))
        return;
    CkuvDomProperty *db = properties.value(L("database"));
    // The list holds the connection name first and the table second. A missing property or a short
    // list leaves empty texts, which the check below reports.
    const CkuvStringList info =
        db && db->elementStringList() ? db->elementStringList()->elementString() : CkuvStringList();
    const CkuvString connection = info.size() > 0 ? info.at(0) : CkuvString();
    const CkuvString table = info.size() > 1 ? info.at(1) : CkuvString();
    // The connection name becomes part of a variable name.
    const bool defaultConnection = connection == L("(default)");
    // "(default)" is no identifier but is let through because it is never written into the code.
    // The table needs no name check, as it is written as a quoted literal.
    if (connection.isEmpty() || table.isEmpty() || (!defaultConnection && !kuvform::isIdentifier(utf8(connection)))) {
        kuvform::warning("invalid database connection\n");
        return;
    }
    const std::string ind = indent();
    const std::string var = utf8(m_driver->findOrInsertWidget(w));
    // The bracket of the constructor stays open here and is closed by the lines below. For
    // connection sales and table orders, a data table gets setSqlCursor(new
    // CkuvSqlCursor("orders", true, salesConnection), false, true).
    std::string cursor = "new CkuvSqlCursor(" + utf8(fixString(table));
    if (!defaultConnection)
        cursor += ", true, " + utf8(connection) + "Connection";
    // The test is part of the generated code: a widget that already has a cursor when setupUi runs
    // keeps it and is not refreshed here.
    out(ind + "if (!" + var + "->sqlCursor()) {\n");
    if (browser) {
        out(ind + ind + var + "->setSqlCursor(" + cursor + "), true);\n");
        out(ind + ind + var + "->refresh();\n");
    } else {
        out(ind + ind + var + "->setSqlCursor(" + cursor + "), false, true);\n");
        out(ind + ind + var + "->refresh(CkuvDataTable::RefreshAll);\n");
    }
    out(ind + "}\n");
}

void CkuvWriteInitialization::initializeSqlDataTable(CkuvDomWidget *w) { initializeSqlCursor(w, false); }

void CkuvWriteInitialization::initializeSqlDataBrowser(CkuvDomWidget *w) { initializeSqlCursor(w, true); }

// Completes what acceptAction leaves out. The action of a menu is found by name, so the menu
// variable menuFile belongs to the action menuFileAction.
void CkuvWriteInitialization::initializeMenu(CkuvDomWidget *menu, const CkuvString &)
{
    const CkuvString menuVar = m_driver->findOrInsertWidget(menu);
    const CkuvString actionName = menuVar + L("Action");
    CkuvDomAction *action = m_driver->actionByName(actionName);
    // Without a declared action there is no variable to assign to, and an action without the menu
    // attribute has its own constructor statement, so neither gets a line here.
    if (action && action->hasAttributeMenu())
        out(indent() + utf8(actionName) + " = " + utf8(menuVar) + "->menuAction();\n");
}

} // namespace Zarvik
