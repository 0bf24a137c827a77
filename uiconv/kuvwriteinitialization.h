/*
 * Declares the visitor that writes a form as C++ code. Its accept methods follow the nodes of the
 * form tree, the initialize methods add what certain widget classes need, and the call and write
 * helpers return expressions or variable names to put into statements. They work together through
 * shared state: stacks for the current context, maps from names to what was already generated, and
 * two text buffers for statements that must come later. acceptUI is the entry point and itself
 * empties only the image map of these, so an object is meant for a single form.
 */
#pragma once
// The writer of the generated setupUi and translateUi: one or more
// statements per widget, layout, spacer, action, connection and property.
// Statements for translatable texts go to translateUi, the rest to setupUi.

#include "kernel/kuvhash.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvstack.h"
#include "kernel/text/kuvstring.h"
#include "uiconv/kuvtreewalker.h"
#include "uiconv/kuvformcompilerpass.h"

#include <cstdint>
#include <map>
#include <string>

namespace Zarvik {

class CkuvDomBrush;
class CkuvDomItem;
class CkuvDomString;
class CkuvDomResourceIcon;

// The quoted C++ literal of a text: UTF-8 bytes from 0x80 up as octal
// escapes, so the generated file is plain ASCII.
KUV_EXPORT CkuvString fixString(const CkuvString &text);
// True when the text is "true" in any case.
KUV_EXPORT bool toBool(const CkuvString &text);
// Properties by name; the later of two equal names wins.
KUV_EXPORT CkuvHash<CkuvString, CkuvDomProperty *> propertyMap(const CkuvList<CkuvDomProperty *> &properties);

class KUV_EXPORT CkuvWriteInitialization : public CkuvTreeWalker, private CkuvFormCompilerPass {
public:
    // A label and the widget it stands for, kept as names because the second may not be created
    // yet. acceptUI checks both names before it writes the call.
    struct Buddy {
        CkuvString labelName;
        CkuvString buddyName;
    };

    explicit CkuvWriteInitialization(CkuvFormCompiler *compiler);
    ~CkuvWriteInitialization() override;

    void acceptUI(CkuvDomUI *node) override;
    void acceptWidget(CkuvDomWidget *node) override;
    void acceptLayout(CkuvDomLayout *node) override;
    void acceptSpacer(CkuvDomSpacer *node) override;
    void acceptLayoutItem(CkuvDomLayoutItem *node) override;
    void acceptActionGroup(CkuvDomActionGroup *node) override;
    void acceptAction(CkuvDomAction *node) override;
    void acceptActionRef(CkuvDomActionRef *node) override;
    void acceptConnection(CkuvDomConnection *connection) override;
    void acceptImage(CkuvDomImage *image) override;
    void acceptCustomWidgets(CkuvDomCustomWidgets *node) override;
    void acceptCustomWidget(CkuvDomCustomWidget *node) override;
    void acceptTabStops(CkuvDomTabStops *tabStops) override;
    void acceptLayoutDefault(CkuvDomLayoutDefault *node) override;
    void acceptLayoutFunction(CkuvDomLayoutFunction *node) override;

    CkuvDomWidget *findWidget(const CkuvString &className);
    CkuvDomImage *findImage(const CkuvString &name) const;

    // The second argument is a comment for translators; acceptWidget passes the page's class name
    // there.
    CkuvString trCall(const CkuvString &text, const CkuvString &comment = CkuvString()) const;
    // Callers pass a null string for an item or column that has no text property, so null must
    // stay accepted.
    CkuvString trCall(CkuvDomString *string, const CkuvString &defaultText = CkuvString()) const;
    CkuvString pixCall(CkuvDomProperty *property) const;
    // inTranslate: the icon is used in translateUi and declared there.
    CkuvString iconCall(CkuvDomProperty *property, bool inTranslate = false);
    CkuvString writeIconProperties(const CkuvDomResourceIcon *icon, bool inTranslate = false);

    CkuvString domColor2String(CkuvDomColor *color);
    void writeColorGroup(CkuvDomColorGroup *group, const CkuvString &groupName, const CkuvString &paletteName);
    CkuvString writeBrushInitialization(CkuvDomBrush *brush);
    void writeBrush(CkuvDomBrush *brush, const CkuvString &brushName);
    CkuvString writeSizePolicy(CkuvDomSizePolicy *sizePolicy);

    void writeProperties(const CkuvString &varName, const CkuvString &className,
                         const CkuvList<CkuvDomProperty *> &properties);

    void initializeComboBox(CkuvDomWidget *w);
    void initializeListWidget(CkuvDomWidget *w);
    void initializeTreeWidget(CkuvDomWidget *w);
    // parentName is the variable of the tree itself for top items and that of the parent item
    // below them.
    void initializeTreeWidgetItems(const CkuvString &className, const CkuvString &parentName,
                                   const CkuvList<CkuvDomItem *> &items);
    void initializeZ3Table(CkuvDomWidget *w);
    void initializeSqlDataTable(CkuvDomWidget *w);
    void initializeSqlDataBrowser(CkuvDomWidget *w);
    void initializeMenu(CkuvDomWidget *menu, const CkuvString &parentWidget);
    void initializeTableWidget(CkuvDomWidget *) {}
    void initializeZ3ListBox(CkuvDomWidget *) {}
    void initializeZ3IconView(CkuvDomWidget *) {}
    void initializeZ3ListView(CkuvDomWidget *) {}
    void initializeZ3ListViewItems(const CkuvString &, const CkuvString &, const CkuvList<CkuvDomItem *> &) {}
    void initializeZ3TableItems(const CkuvString &, const CkuvString &, const CkuvList<CkuvDomItem *> &) {}

private:
    // The map treats two icons as the same key when neither sorts before the other, and they then
    // share one variable. The comparison must be a strict weak ordering, as std::map requires.
    struct IconLess {
        bool operator()(const CkuvDomResourceIcon *a, const CkuvDomResourceIcon *b) const;
    };
    // Has the same duty for size policies: those that compare as equivalent share one name in the
    // map.
    struct SizePolicyLess {
        bool operator()(const CkuvDomSizePolicy *a, const CkuvDomSizePolicy *b) const;
    };
    // Icon variables of one generated function.
    struct IconScope {
        // Keys are plain pointers into the form tree, so the tree has to live as long as the map
        // is used.
        std::map<const CkuvDomResourceIcon *, CkuvString, IconLess> names;
        bool firstIconTheme = true;
    };

    void out(const std::string &text);
    void translate(const std::string &text);
    std::string indent() const;
    bool extends(const CkuvString &className, const char *base) const;
    // Shared by the data table and the data browser; browser selects the arguments and the kind of
    // refresh.
    void initializeSqlCursor(CkuvDomWidget *w, bool browser);

    bool m_useSetters = true;
    // The innermost open element is on top of each stack. acceptUI puts a null at the bottom, so
    // top() can be read for the form too.
    CkuvStack<CkuvDomWidget *> m_widgetStack;
    CkuvStack<CkuvDomLayout *> m_layoutStack;
    CkuvStack<CkuvDomActionGroup *> m_actionGroupStack;
    // Waits until the widgets are written; acceptUI then turns it into setBuddy calls.
    CkuvList<Buddy> m_buddyList;
    // From the group name in the form to the variable in the code; an entry means that the
    // variable is already declared.
    CkuvHash<CkuvString, CkuvString> m_buttonGroupNames;
    // Widgets by variable name. Buddies, tab stops, connections and stacking order check their
    // names here before they use them in code.
    CkuvHash<CkuvString, CkuvDomWidget *> m_knownWidgets;
    CkuvHash<CkuvString, CkuvDomImage *> m_knownImages;
    std::map<std::uint32_t, CkuvString> m_solidBrushNames;
    std::map<const CkuvDomSizePolicy *, CkuvString, SizePolicyLess> m_sizePolicyNames;
    // One scope per generated function, since a local icon variable of setupUi cannot be named in
    // translateUi.
    IconScope m_setupIcons;
    IconScope m_translateIcons;
    // INT_MIN in this field or the next means that the form gives no default.
    int m_layoutMargin;
    int m_layoutSpacing;
    // Empty here or in the next field means that the value is written as a number.
    CkuvString m_marginFunctionName;
    CkuvString m_spacingFunctionName;
    CkuvString m_formClass;
    CkuvString m_formVar;
    // The body of translateUi, collected while setupUi is being written.
    std::string m_translateText;
    // addAction and addSeparator lines, written to setupUi after the widget walk.
    std::string m_actionText;
    int m_dpi;
};

} // namespace Zarvik
