/*
 * Turns the form tree into the text of two C++ functions, setupUi and translateUi, in one walk.
 * acceptUI drives the walk: it reads the layout defaults and images, lets acceptWidget recurse
 * through widgets, layouts and actions, then writes what needs all widgets to exist, such as
 * buddies, tab order and connections. Setup statements go straight to the output through out,
 * while text statements collect in a buffer that is written once setupUi is closed. Three stacks
 * hold the enclosing widget, layout and action group, which decide the owner of each new object.
 * Each push needs its pop, since the code below reads the top as its context.
 */
#include "uiconv/kuvwriteinitialization.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"
#include "uiconv/kuvwriteicondata.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Zarvik {

using kuvform::text;
using kuvform::utf8;

static const CkuvString L(const char *s) { return CkuvString::fromLatin1(s); }

// KUV_DPI: a decimal number at the start of the text, read as "%d" reads
// it (leading white space and a sign taken, the rest ignored). A number
// that is not positive, or does not fit an int, would size every font
// wrongly; it and anything else (unset, empty, not a number) mean 120, with
// a note on standard output. When the generated header itself goes to
// standard output (no output file), the note goes to standard error
// instead, so that the header stays whole.
static int screenResolution(bool headerOnStdout)
{
    // Examples: "96" and "96dpi" give 96; "0", "-5" and "dpi" give the note and 120.
    const char *env = getenv("KUV_DPI");
    if (env) {
        char *end = nullptr;
        // strtoll leaves errno alone when it succeeds, so an old ERANGE would make a good number
        // look out of range.
        errno = 0;
        const long long v = strtoll(env, &end, 10);
        // end equals env when no digit was read. The ERANGE test catches numbers too long for long
        // long, and the INT_MAX test those that the cast to int would change.
        if (end != env && errno == 0 && v > 0 && v <= INT_MAX)
            return int(v);
    }
    FILE *note = headerOnStdout ? stderr : stdout;
    fprintf(note, "m_dpi=%d\n", 120);
    fflush(note);
    return 120;
}

// INT_MIN stands for "no default given" in both layout fields. The option object is inherited, so
// it is already set when the last initializer reads the output file name.
CkuvWriteInitialization::CkuvWriteInitialization(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler), m_layoutMargin(INT_MIN), m_layoutSpacing(INT_MIN),
      m_dpi(screenResolution(m_option->outputFile.isEmpty()))
{
}

CkuvWriteInitialization::~CkuvWriteInitialization() = default;

// Writes at once, so the order of calls is the order of statements in setupUi. The text passes as
// a C string and would end at an embedded zero byte.
void CkuvWriteInitialization::out(const std::string &s) { *m_output << s.c_str(); }

// Only collects: setupUi is still being written while the walk finds texts, so acceptUI places
// this buffer in translateUi later.
void CkuvWriteInitialization::translate(const std::string &s) { m_translateText += s; }

std::string CkuvWriteInitialization::indent() const { return utf8(m_option->indent); }

bool CkuvWriteInitialization::extends(const CkuvString &className, const char *base) const
{
    return m_compiler->customWidgetsInfo()->extends(className, L(base));
}

// The class a widget is created with: converted, made a valid name; a
// widget without class is a plain widget.
static std::string codeClass(const CkuvString &className)
{
    // Conversion comes first and the name is made valid afterwards, so the result can stand in
    // code after "new".
    return kuvform::className(kuvform::convertedClass(className.isEmpty() ? std::string("ZWidget") : utf8(className)));
}

// Writes both functions for one form. The order of the steps matters: layout defaults and images
// are read before the widget walk that uses them, and statements that name two objects come after
// the walk that creates them.
void CkuvWriteInitialization::acceptUI(CkuvDomUI *node)
{
    // The null entries let top() be read at the outermost level, where null means no parent. They
    // also make a widget stack of size 1 the mark of the form itself.
    m_knownImages.clear();
    m_actionGroupStack.push(nullptr);
    m_widgetStack.push(nullptr);
    m_layoutStack.push(nullptr);

    // Both calls run even when the element is missing, because they reset the fields that
    // acceptLayout reads.
    acceptLayoutDefault(node->elementLayoutDefault());
    acceptLayoutFunction(node->elementLayoutFunction());
    // The base version is named on purpose: the override in this class is empty and would end the
    // walk here.
    if (node->elementCustomWidgets())
        CkuvTreeWalker::acceptCustomWidgets(node->elementCustomWidgets());
    if (node->elementImages())
        acceptImages(node->elementImages());

    const std::string ind = indent();
    // The include names the output file, or the input file when the code goes to standard output.
    if (m_option->headerInclude) {
        const CkuvString header =
            CkuvUIDriver::headerFileName(m_option->outputFile.isEmpty() ? m_option->inputFile : m_option->outputFile);
        out("#include <" + utf8(header) + ">\n\n");
    }

    // Setters are the default; a stdSetDef attribute of 0 turns them off, and any other value
    // keeps them on.
    m_useSetters = true;
    if (node->hasAttributeStdSetDef())
        m_useSetters = node->attributeStdSetDef() != 0;

    CkuvDomWidget *form = node->elementWidget();
    m_formClass = node->elementClass() + m_option->postfix;
    // The form's variable is the parameter name of both generated functions, so it has to be fixed
    // before the first line of setupUi.
    m_formVar = m_driver->findOrInsertWidget(form);
    const std::string var = utf8(m_formVar);
    m_knownWidgets.insert(m_formVar, form);
    const std::string cls = m_compiler->customWidgetsInfo()->realClassName(text(codeClass(form->attributeClass()))).toStdString();

    out(ind + "void setupUi(" + cls + " *" + var + ")\n" + ind + "{\n");
    acceptWidget(form);

    // A label may come before its buddy in the form, so these calls wait until the walk has
    // created both. If either name is unknown, a warning replaces the statement.
    for (const Buddy &b : m_buddyList) {
        if (!m_knownWidgets.contains(b.labelName)) {
            kuvform::warning("'%s' isn't a valid widget\n", b.labelName.toLatin1().constData());
        } else if (!m_knownWidgets.contains(b.buddyName)) {
            kuvform::warning("'%s' isn't a valid widget\n", b.buddyName.toLatin1().constData());
        } else {
            out(ind + utf8(b.labelName) + "->setBuddy(" + utf8(b.buddyName) + ");\n");
        }
    }
    if (node->elementTabStops())
        acceptTabStops(node->elementTabStops());
    // The addAction and addSeparator lines were held back during the walk, because a menu or tool
    // bar can refer to an action that is created later.
    if (!m_actionText.empty())
        out("\n" + m_actionText);
    if (node->elementConnections())
        acceptConnections(node->elementConnections());

    // translateUi is called last in setupUi, when the members it sets texts on have been created.
    out(ind + "translateUi(" + var + ");\n" + ind + "} // setupUi\n\n");
    out(ind + "void translateUi(" + cls + " *" + var + ")\n" + ind + "{\n");
    // The texts are set through the members; the parameter is named once so
    // that the function builds without warnings.
    out(ind + "(void)" + var + ";\n" + m_translateText);
    out(ind + "} // translateUi\n\n");

    m_layoutStack.pop();
    m_widgetStack.pop();
    m_actionGroupStack.pop();
}

// Tells a missing attribute from an empty one: the fallback is for a missing property only, while
// a property without a string element gives an empty text.
static CkuvString attributeText(const CkuvHash<CkuvString, CkuvDomProperty *> &attributes, const char *name,
                                const CkuvString &fallback)
{
    CkuvDomProperty *p = attributes.value(CkuvString::fromLatin1(name));
    if (!p)
        return fallback;
    return p->elementString() ? p->elementString()->text() : CkuvString();
}

// Writes one widget in a fixed order: creation, items, button group, properties, children, then
// the call that hands it to its parent. Children are finished before that last call, and the
// stacking order comes at the very end because it names the children.
void CkuvWriteInitialization::acceptWidget(CkuvDomWidget *node)
{
    const std::string ind = indent();
    const CkuvString className = node->attributeClass().isEmpty() ? L("ZWidget") : node->attributeClass();
    const CkuvString var = m_driver->findOrInsertWidget(node);
    const std::string v = utf8(var);
    m_knownWidgets.insert(var, node);

    CkuvString parent;
    CkuvString parentClass;
    // The top is null for the form, which leaves both parent name and parent class empty, so none
    // of the parent branches below apply.
    if (m_widgetStack.top()) {
        parent = m_driver->findOrInsertWidget(m_widgetStack.top());
        parentClass = m_widgetStack.top()->attributeClass();
    }
    // A container takes its pages through calls such as addTab, so the page is constructed without
    // a parent argument. The name is put back afterwards because those calls need it.
    const CkuvString savedParent = parent;
    if (m_compiler->isContainer(parentClass))
        parent = CkuvString();
    // The form is not created here: it comes in as the parameter of setupUi. With only the null
    // entry on the stack, the current node is the form.
    if (m_widgetStack.size() != 1) {
        const std::string real = utf8(m_compiler->customWidgetsInfo()->realClassName(text(codeClass(className))));
        out(ind + v + " = new " + real + "(" + utf8(parent) + ");\n");
    }
    parent = savedParent;

    // The first match wins, and extends also accepts derived classes, so a custom class based on a
    // combo box gets its items here too.
    if (extends(className, "ZComboBox"))
        initializeComboBox(node);
    else if (extends(className, "ZListWidget"))
        initializeListWidget(node);
    else if (extends(className, "ZTreeWidget"))
        initializeTreeWidget(node);
    else if (extends(className, "ZTableWidget") || extends(className, "Z3ListBox") ||
             extends(className, "Z3ListView") || extends(className, "Z3IconView"))
        ;
    else if (extends(className, "Z3Table"))
        initializeZ3Table(node);
    else if (extends(className, "Z3DataTable"))
        initializeSqlDataTable(node);
    else if (extends(className, "Z3DataBrowser"))
        initializeSqlDataBrowser(node);

    const CkuvHash<CkuvString, CkuvDomProperty *> attributes = propertyMap(node->elementAttribute());
    if (m_compiler->isButton(className) && attributes.contains(L("buttonGroup"))) {
        const CkuvString name = attributeText(attributes, "buttonGroup", CkuvString());
        // The first button of a group declares the group variable and later buttons reuse it. Two
        // buttons naming the same group therefore give one declaration and two addButton calls.
        if (!m_buttonGroupNames.contains(name)) {
            const CkuvString group = m_driver->findOrInsertName(name);
            m_buttonGroupNames.insert(name, group);
            // The group belongs to the form object.
            out(ind + "CkuvButtonGroup *" + utf8(group) + " = new CkuvButtonGroup(" + utf8(m_formVar) + ");\n");
        }
        out(ind + utf8(m_buttonGroupNames.value(name)) + "->addButton(" + v + ");\n");
    }

    writeProperties(var, className, node->elementProperty());

    // A menu that is itself the form has no parent, so it gets no menu action.
    if (extends(className, "ZMenu") && !parent.isEmpty())
        initializeMenu(node, parent);

    const bool noLayout = node->elementLayout().isEmpty();
    if (noLayout)
        m_layoutStack.push(nullptr);
    m_widgetStack.push(node);
    // With null on top, a layout directly inside this widget is constructed with the widget as its
    // owner instead of being taken for a nested layout.
    m_layoutStack.push(nullptr);
    CkuvTreeWalker::acceptWidget(node);
    m_layoutStack.pop();
    m_widgetStack.pop();

    // Page texts come from the attributes of the child, not of the container. A page that gives
    // none is called "Page".
    const CkuvString title = attributeText(attributes, "title", L("Page"));
    const CkuvString label = attributeText(attributes, "label", L("Page"));
    CkuvDomProperty *idProperty = attributes.value(L("id"));
    const int id = idProperty ? idProperty->elementNumber() : -1;
    const std::string p = utf8(parent);

    // The parts of a main window are told apart by class. Only the exact class ZWidget becomes the
    // central widget, so a derived class gets no call here; a Z3MainWindow gets no setMenuBar
    // call.
    if (extends(parentClass, "ZMainWindow") || extends(parentClass, "Z3MainWindow")) {
        if (extends(className, "ZMenuBar")) {
            if (!extends(parentClass, "Z3MainWindow"))
                out(ind + p + "->setMenuBar(" + v + ");\n");
        } else if (extends(className, "ZToolBar")) {
            out(ind + p + "->addToolBar(" + v + ");\n");
        } else if (extends(className, "ZStatusBar")) {
            out(ind + p + "->setStatusBar(" + v + ");\n");
        } else if (className == L("ZWidget")) {
            out(ind + p + "->setCentralWidget(" + v + ");\n");
        }
    }

    // The class name goes along as the comment argument of the translated page texts.
    const std::string cls = utf8(text(codeClass(className)));
    if (extends(parentClass, "ZStackedWidget") || extends(parentClass, "ZToolBar")) {
        out(ind + p + "->addWidget(" + v + ");\n");
    } else if (extends(parentClass, "Z3WidgetStack")) {
        // The id attribute is passed on as the page number, or -1 when the page has none.
        out(ind + p + "->addWidget(" + v + ", " + std::to_string(id) + ");\n");
    } else if (extends(parentClass, "ZDockWidget")) {
        out(ind + p + "->setWidget(" + v + ");\n");
    } else if (extends(parentClass, "ZToolBox")) {
        const std::string tr = utf8(trCall(label, text(cls)));
        out(ind + p + "->addItem(" + v + ", " + tr + ");\n");
        // The title is written twice: with the page in setupUi, and here for translateUi. indexOf
        // looks the page up when the generated code runs, so the line holds even if pages were
        // moved or inserted.
        translate(ind + p + "->setItemText(" + p + "->indexOf(" + v + "), " + tr + ");\n");
    } else if (extends(parentClass, "ZTabWidget")) {
        // The icon is an optional middle argument: addTab(page, title) without it, addTab(page,
        // icon, title) with it. The leading comma belongs to the icon text so that both forms join
        // correctly.
        std::string icon;
        if (CkuvDomProperty *iconProperty = attributes.value(L("icon")))
            icon = ", " + utf8(iconCall(iconProperty));
        const std::string tr = utf8(trCall(title, text(cls)));
        out(ind + p + "->addTab(" + v + icon + ", " + tr + ");\n");
        translate(ind + p + "->setTabText(" + p + "->indexOf(" + v + "), " + tr + ");\n");
        if (attributes.contains(L("toolTip"))) {
            const std::string tip = utf8(trCall(attributeText(attributes, "toolTip", CkuvString()), text(cls)));
            translate(ind + p + "->setTabToolTip(" + p + "->indexOf(" + v + "), " + tip + ");\n");
        }
    } else if (extends(parentClass, "Z3Wizard")) {
        const std::string tr = utf8(trCall(title, text(cls)));
        out(ind + p + "->addPage(" + v + ", " + tr + ");\n");
        translate(ind + p + "->setTitle(" + v + ", " + tr + ");\n");
    }

    // Undoes the push made under the same flag; the two conditions must stay alike or the stack
    // gets out of step.
    if (noLayout)
        m_layoutStack.pop();

    // Each raise puts a widget above those raised before it, so the last name in the list ends on
    // top. Unknown names are reported and skipped, and the rest keep their order.
    for (const CkuvString &name : node->elementZOrder()) {
        if (!m_knownWidgets.contains(name)) {
            kuvform::warning("'%s' isn't a valid widget\n", name.toLatin1().constData());
            continue;
        }
        if (name.isEmpty())
            continue;
        out(ind + utf8(name) + "->raise();\n");
    }
}

// Resets first, so a missing element or attribute leaves INT_MIN and acceptLayout then writes no
// call for that value unless the layout has its own.
void CkuvWriteInitialization::acceptLayoutDefault(CkuvDomLayoutDefault *node)
{
    m_layoutMargin = INT_MIN;
    m_layoutSpacing = INT_MIN;
    if (!node)
        return;
    if (node->hasAttributeMargin())
        m_layoutMargin = node->attributeMargin();
    if (node->hasAttributeSpacing())
        m_layoutSpacing = node->attributeSpacing();
}

// Function names go into code as calls: only identifiers are taken.
static CkuvString functionName(const CkuvString &name)
{
    // An empty name passes without a warning because it means that no function was given. A
    // refused name also turns into empty, and acceptLayout then writes the plain number.
    if (name.isEmpty() || kuvform::isQualifiedName(utf8(name)))
        return name;
    kuvform::warning("kuvuic: layout function '%s' is not a function name; left out\n", utf8(name).c_str());
    return CkuvString();
}

void CkuvWriteInitialization::acceptLayoutFunction(CkuvDomLayoutFunction *node)
{
    m_marginFunctionName = CkuvString();
    m_spacingFunctionName = CkuvString();
    if (!node)
        return;
    if (node->hasAttributeMargin())
        m_marginFunctionName = functionName(node->attributeMargin());
    if (node->hasAttributeSpacing())
        m_spacingFunctionName = functionName(node->attributeSpacing());
}

// Writes the layout, its spacing and margin, its other properties and then its items. The layout
// is pushed only after its own statements, so that during them the top is still the outer layout.
void CkuvWriteInitialization::acceptLayout(CkuvDomLayout *node)
{
    const std::string ind = indent();
    const CkuvString className = node->attributeClass().isEmpty() ? L("ZLayout") : node->attributeClass();
    const std::string v = utf8(m_driver->findOrInsertLayout(node));
    CkuvList<CkuvDomProperty *> properties = node->elementProperty();
    const CkuvHash<CkuvString, CkuvDomProperty *> map = propertyMap(properties);

    // Only an outermost layout gets its widget as constructor argument. A nested one is built
    // without owner, and acceptLayoutItem adds it to the outer layout afterwards.
    const std::string owner = m_layoutStack.top() ? std::string() : utf8(m_driver->findOrInsertWidget(m_widgetStack.top()));
    out(ind + v + " = new " + codeClass(className) + "(" + owner + ");\n");

    // The layout's own property beats the form default. It is taken out of the list so that
    // writeProperties does not handle the same value again.
    int margin = m_layoutMargin;
    int spacing = m_layoutSpacing;
    if (CkuvDomProperty *p = map.value(L("margin"))) {
        margin = p->elementNumber();
        properties.removeAll(p);
    }
    if (CkuvDomProperty *p = map.value(L("spacing"))) {
        spacing = p->elementNumber();
        properties.removeAll(p);
    }
    // The function call replaces the number only where the value equals the form default. With a
    // default of 6 and a function named gap, a layout with 6 gets setSpacing(gap()), while one
    // with 10 gets setSpacing(10).
    if (spacing != INT_MIN) {
        const std::string value = !m_spacingFunctionName.isEmpty() && spacing == m_layoutSpacing
                                      ? utf8(m_spacingFunctionName) + "()"
                                      : std::to_string(spacing);
        out(ind + v + "->setSpacing(" + value + ");\n");
    }
    if (margin != INT_MIN) {
        const std::string value = !m_marginFunctionName.isEmpty() && margin == m_layoutMargin
                                      ? utf8(m_marginFunctionName) + "()"
                                      : std::to_string(margin);
        out(ind + v + "->setMargin(" + value + ");\n");
    }
    writeProperties(text(v), className, properties);

    m_layoutStack.push(node);
    for (CkuvDomLayoutItem *item : node->elementItem())
        acceptLayoutItem(item);
    m_layoutStack.pop();
}

// The base walk comes first because it writes the statement that creates the item; only then can
// the add call name it. By then a nested layout has popped itself, so the top is the layout that
// holds this item.
void CkuvWriteInitialization::acceptLayoutItem(CkuvDomLayoutItem *node)
{
    CkuvTreeWalker::acceptLayoutItem(node);
    CkuvDomLayout *layout = m_layoutStack.top();
    if (!layout || node->kind() == CkuvDomLayoutItem::Empty)
        return;
    const std::string item = utf8(m_driver->findOrInsertLayoutItem(node));
    const std::string l = utf8(m_driver->findOrInsertLayout(layout));
    std::string position;
    // Only a grid takes a position: row, column, row span, column span, with missing spans counted
    // as 1. An item in row 2, column 0 without spans adds ", 2, 0, 1, 1".
    if (layout->attributeClass() == L("ZGridLayout")) {
        position = ", " + std::to_string(node->attributeRow()) + ", " + std::to_string(node->attributeColumn()) +
                   ", " + std::to_string(node->hasAttributeRowSpan() ? node->attributeRowSpan() : 1) + ", " +
                   std::to_string(node->hasAttributeColSpan() ? node->attributeColSpan() : 1);
    }
    // One call for widgets, nested layouts and spacers: every layout class
    // takes addElement with each kind.
    out("\n" + indent() + l + "->addElement(" + item + position + ");\n\n");
}

// A size policy name as code: "ZSizePolicy::X" or "X" become
// "CkuvSizePolicy::X"; anything that is no name falls back to Expanding.
static std::string sizePolicyValue(const std::string &type)
{
    std::string t = type;
    // The prefix is 13 characters long. "ZSizePolicy::Fixed" loses its Z and becomes
    // "CkuvSizePolicy::Fixed"; a bare "Fixed" gives the same result.
    if (t.compare(0, 13, "ZSizePolicy::") == 0)
        t = "Ckuv" + t.substr(1);
    else
        t = "CkuvSizePolicy::" + t;
    // Checked after the prefix is added, so an empty type, which leaves "CkuvSizePolicy::" with
    // nothing behind it, is meant to be caught here as well.
    if (!kuvform::isQualifiedName(t)) {
        kuvform::warning("kuvuic: size type '%s' is not a name; Expanding used\n", type.c_str());
        t = "CkuvSizePolicy::Expanding";
    }
    return t;
}

void CkuvWriteInitialization::acceptSpacer(CkuvDomSpacer *node)
{
    const CkuvHash<CkuvString, CkuvDomProperty *> properties = propertyMap(node->elementProperty());
    const std::string v = utf8(m_driver->findOrInsertSpacer(node));
    CkuvDomProperty *sizeHint = properties.value(L("sizeHint"));
    CkuvDomSize *size = sizeHint ? sizeHint->elementSize() : nullptr;
    CkuvDomProperty *sizeType = properties.value(L("sizeType"));
    const std::string type = sizePolicyValue(sizeType ? utf8(sizeType->elementEnum()) : std::string("Expanding"));
    CkuvDomProperty *orientation = properties.value(L("orientation"));
    // Both spellings of the value are accepted. A missing or different orientation counts as
    // horizontal.
    const bool vertical = orientation && (orientation->elementEnum() == L("Zk::Vertical") ||
                                          orientation->elementEnum() == L("Vertical"));
    std::string s = indent() + v + " = new CkuvSpacerItem(";
    if (size)
        s += std::to_string(size->elementWidth()) + ", " + std::to_string(size->elementHeight()) + ", ";
    // The size type applies along the spacer's direction and Minimum across it. A vertical Fixed
    // spacer of 20 by 40 gives (20, 40, CkuvSizePolicy::Minimum, CkuvSizePolicy::Fixed).
    if (vertical)
        s += "CkuvSizePolicy::Minimum, " + type + ");\n";
    else
        s += type + ", CkuvSizePolicy::Minimum);\n";
    out(s);
    CkuvTreeWalker::acceptSpacer(node);
}

void CkuvWriteInitialization::acceptActionGroup(CkuvDomActionGroup *node)
{
    const CkuvString group = m_driver->findOrInsertActionGroup(node);
    // The owner is the enclosing group, or the enclosing widget when the group stands outside
    // other groups. This group is pushed later, since it must not be found as its own owner.
    const CkuvString owner = m_actionGroupStack.top() ? m_driver->findOrInsertActionGroup(m_actionGroupStack.top())
                                                      : m_driver->findOrInsertWidget(m_widgetStack.top());
    out(indent() + utf8(group) + " = new CkuvActionGroup(" + utf8(owner) + ");\n");
    writeProperties(group, L("CkuvActionGroup"), node->elementProperty());
    m_actionGroupStack.push(node);
    CkuvTreeWalker::acceptActionGroup(node);
    m_actionGroupStack.pop();
}

void CkuvWriteInitialization::acceptAction(CkuvDomAction *node)
{
    // An action that stands for a menu is not constructed: initializeMenu assigns it from the
    // menu's own menuAction().
    if (node->hasAttributeMenu())
        return;
    const CkuvString action = m_driver->findOrInsertAction(node);
    const CkuvString owner = m_actionGroupStack.top() ? m_driver->findOrInsertActionGroup(m_actionGroupStack.top())
                                                      : m_driver->findOrInsertWidget(m_widgetStack.top());
    out(indent() + utf8(action) + " = new CkuvAction(" + utf8(owner) + ");\n");
    writeProperties(action, L("CkuvAction"), node->elementProperty());
}

// Writes into the held-back action text instead of the output. The lines keep the order of the
// references, which is the order of entries in the menu or tool bar.
void CkuvWriteInitialization::acceptActionRef(CkuvDomActionRef *node)
{
    const CkuvString name = node->attributeName();
    if (name.isEmpty() || !m_widgetStack.top())
        return;
    // References to a group are dropped without a warning, before the name is looked up as an
    // action and reported as undeclared.
    if (m_driver->actionGroupByName(name))
        return;
    const bool separator = name == L("separator");
    if (!separator && !m_driver->actionByName(name)) {
        kuvform::warning("Warning: action `%s' not declared\n", name.toLatin1().constData());
        return;
    }
    const std::string widget = utf8(m_driver->findOrInsertWidget(m_widgetStack.top()));
    if (separator)
        m_actionText += indent() + widget + "->addSeparator();\n";
    else
        m_actionText += indent() + widget + "->addAction(" + utf8(name) + ");\n";
}

// A slot is written as a call: only a name followed by "()" is taken.
static bool isSlotCall(const std::string &slot)
{
    // The size test comes first so that the subtraction cannot wrap and the name is not empty.
    // "accept()" passes; "()" and "setValue(int)" do not.
    return slot.size() > 2 && slot.compare(slot.size() - 2, 2, "()") == 0 &&
           kuvform::isIdentifier(slot.substr(0, slot.size() - 2));
}

// Unknown senders or receivers drop the connection silently, a bad slot with a warning. For
// okButton, "clicked()", form and "accept()" the generated call captures form in a lambda that
// runs form->accept(), and its id is built from the text "UI_form::accept()".
void CkuvWriteInitialization::acceptConnection(CkuvDomConnection *connection)
{
    const CkuvString sender = connection->elementSender();
    const CkuvString receiver = connection->elementReceiver();
    if (!m_knownWidgets.contains(sender) || !m_knownWidgets.contains(receiver))
        return;
    const std::string slot = utf8(connection->elementSlot());
    if (!isSlotCall(slot)) {
        kuvform::warning("kuvuic: slot '%s' of '%s' is not a call without arguments; connection left out\n",
                        slot.c_str(), utf8(receiver).c_str());
        return;
    }
    const std::string r = utf8(receiver);
    out(indent() + "CkuvConnection::connection(" + utf8(sender) + ", " + utf8(fixString(connection->elementSignal())) +
        ", " + r + ", [" + r + "](){" + r + "->" + slot + ";},IID_GEN(" + r + ", " +
        utf8(fixString(L("UI_") + receiver + L("::") + connection->elementSlot())) + " ));\n");
}

// Unnamed images are left out because findImage looks them up by name.
void CkuvWriteInitialization::acceptImage(CkuvDomImage *image)
{
    if (image->hasAttributeName() && isEmbeddableImage(image, false))
        m_knownImages.insert(image->attributeName(), image);
}

// This and the next override are empty so that a walk over custom widget declarations writes no
// statements.
void CkuvWriteInitialization::acceptCustomWidgets(CkuvDomCustomWidgets *) {}

void CkuvWriteInitialization::acceptCustomWidget(CkuvDomCustomWidget *) {}

// Links neighbours in pairs: the stops a, b, c give setTabOrder(a, b) and then setTabOrder(b, c).
// An unknown name after the first is reported and skipped, so its neighbours are linked directly.
void CkuvWriteInitialization::acceptTabStops(CkuvDomTabStops *tabStops)
{
    CkuvString previous;
    const CkuvStringList names = tabStops->elementTabStop();
    for (int i = 0; i < names.size(); ++i) {
        const CkuvString name = names.at(i);
        if (!m_knownWidgets.contains(name)) {
            kuvform::warning("'%s' isn't a valid widget\n", name.toLatin1().constData());
            continue;
        }
        if (i == 0) {
            previous = name;
            continue;
        }
        if (name.isEmpty() || previous.isEmpty())
            continue;
        out(indent() + "CkuvWidget::setTabOrder(" + utf8(previous) + ", " + utf8(name) + ");\n");
        previous = name;
    }
}

// Searches from the innermost open widget outwards, so the nearest enclosing match wins. The null
// entry at the bottom is passed over, and null is returned when nothing matches.
CkuvDomWidget *CkuvWriteInitialization::findWidget(const CkuvString &className)
{
    for (int i = m_widgetStack.size() - 1; i >= 0; --i) {
        CkuvDomWidget *w = m_widgetStack.at(i);
        if (w && m_compiler->customWidgetsInfo()->extends(w->attributeClass(), className))
            return w;
    }
    return nullptr;
}

// Gives null for a name that acceptImage did not record.
CkuvDomImage *CkuvWriteInitialization::findImage(const CkuvString &name) const { return m_knownImages.value(name); }

} // namespace Zarvik
