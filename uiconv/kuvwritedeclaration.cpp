/*
 * Writes the C++ class generated for a form, in one pass over its tree. acceptUI() fixes the
 * namespaces and the class name, then walks the widgets so that the other accept methods write one
 * pointer member for each node they meet, a parent before its children. The set-up code and, for a
 * form with images, the icon enumeration and icon function follow inside the same class body,
 * written by helper passes on the same compiler. The namespaces are closed again in reverse order.
 */
#include "uiconv/kuvwritedeclaration.h"

#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"
#include "uiconv/kuvwriteicondeclaration.h"
#include "uiconv/kuvwriteiconinitialization.h"
#include "uiconv/kuvwriteinitialization.h"

#include <string>
#include <vector>

namespace Zarvik {

using kuvform::utf8;

CkuvWriteDeclaration::CkuvWriteDeclaration(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
}

CkuvWriteDeclaration::~CkuvWriteDeclaration() = default;

// Cuts a name at each "::": "A::B::Form" appends "A" and "B" to namespaces and returns "Form". A
// leading "::" appends an empty string, which acceptUI() keeps in the list but skips when it
// writes.
static std::string splitLast(const std::string &qualified, std::vector<std::string> *namespaces)
{
    size_t start = 0;
    for (;;) {
        const size_t sep = qualified.find("::", start);
        if (sep == std::string::npos)
            return qualified.substr(start);
        namespaces->push_back(qualified.substr(start, sep - start));
        start = sep + 2;
    }
}

void CkuvWriteDeclaration::acceptUI(CkuvDomUI *node)
{
    CkuvTextStream &out = *m_output;
    const std::string indent = utf8(m_option->indent);
    const std::string prefix = utf8(m_option->prefix);
    // The postfix is joined before the split, so it ends up on the class name and not on a
    // namespace.
    const std::string qualified = utf8(node->elementClass() + m_option->postfix);
    const CkuvString formVar = m_driver->findOrInsertWidget(node->elementWidget());

    std::string exportMacro = utf8(node->elementExportMacro());
    if (!exportMacro.empty() && !kuvform::isIdentifier(exportMacro)) {
        kuvform::warning("kuvuic: export macro '%s' is not an identifier; left out\n", exportMacro.c_str());
        exportMacro.clear();
    }
    if (!exportMacro.empty())
        exportMacro += ' ';

    // Names of the form are made identifiers; a form without a class name
    // takes its top-level widget's variable name.
    std::vector<std::string> namespaces;
    std::string className = splitLast(qualified, &namespaces);
    for (std::string &ns : namespaces) {
        if (!ns.empty())
            ns = kuvform::identifier(ns);
    }
    className = className.empty() ? utf8(formVar) : kuvform::identifier(className);

    out << "namespace Zarvik {\n";
    for (const std::string &ns : namespaces) {
        if (!ns.empty())
            out << "namespace " << ns.c_str() << " {\n";
    }
    if (!namespaces.empty())
        out << "\n";
    out << "class " << exportMacro.c_str() << prefix.c_str() << className.c_str() << "\n{\npublic:\n";

    // Calling the base version directly passes by the override below, so the top-level widget gets
    // no member of its own; only what lies under it is declared.
    CkuvTreeWalker::acceptWidget(node->elementWidget());
    out << "\n";

    {
        CkuvWriteInitialization init(m_compiler);
        init.acceptUI(node);
    }

    if (node->elementImages()) {
        out << "\nprotected:\n";
        out << indent.c_str() << "enum IconID\n" << indent.c_str() << "{\n";
        {
            CkuvWriteIconDeclaration decl(m_compiler);
            decl.acceptUI(node);
        }
        // This last enumerator has no comma, so every image line before it can end in one, and the
        // enumeration stays valid when all images are left out.
        out << indent.c_str() << indent.c_str() << "unknown_ID\n" << indent.c_str() << "};\n";
        // Comes after the enumeration, because the function it writes takes an IconID parameter,
        // and the type of a member function's parameter must be declared before it.
        CkuvWriteIconInitialization icons(m_compiler);
        icons.acceptUI(node);
    }

    out << "};\n\n";
    for (auto it = namespaces.rbegin(); it != namespaces.rend(); ++it) {
        if (!it->empty())
            out << "} // namespace " << it->c_str() << "\n";
    }
    if (!namespaces.empty())
        out << "\n";

    // Without a prefix both classes would have one name, and the base named inside Ui would be the
    // class being defined. For A::Form with prefix Ui_ this gives A::Ui::Form, derived from
    // A::Ui_Form.
    if (m_option->uiNamespace && !prefix.empty()) {
        namespaces.push_back("Ui");
        for (const std::string &ns : namespaces) {
            if (!ns.empty())
                out << "namespace " << ns.c_str() << " {\n";
        }
        out << indent.c_str() << "class " << exportMacro.c_str() << className.c_str() << ": public "
            << prefix.c_str() << className.c_str() << " {};\n";
        for (auto it = namespaces.rbegin(); it != namespaces.rend(); ++it) {
            if (!it->empty())
                out << "} // namespace " << it->c_str() << "\n";
        }
    }
    out << "} // namespace Zarvik\n";
    if (!namespaces.empty())
        out << "\n";
}

// The fallback for a missing class goes through the same conversion as a class from the form.
static CkuvString declaredClass(const CkuvString &className, const char *fallback)
{
    const std::string c = className.isEmpty() ? std::string(fallback) : utf8(className);
    return kuvform::text(kuvform::className(kuvform::convertedClass(c)));
}

void CkuvWriteDeclaration::acceptWidget(CkuvDomWidget *node)
{
    const CkuvString className =
        m_compiler->customWidgetsInfo()->realClassName(declaredClass(node->attributeClass(), "ZWidget"));
    *m_output << m_option->indent << className << " *" << m_driver->findOrInsertWidget(node) << ";\n";
    CkuvTreeWalker::acceptWidget(node);
}

void CkuvWriteDeclaration::acceptLayout(CkuvDomLayout *node)
{
    *m_output << m_option->indent << declaredClass(node->attributeClass(), "ZLayout") << " *"
              << m_driver->findOrInsertLayout(node) << ";\n";
    CkuvTreeWalker::acceptLayout(node);
}

void CkuvWriteDeclaration::acceptSpacer(CkuvDomSpacer *node)
{
    *m_output << m_option->indent << "CkuvSpacerItem *" << m_driver->findOrInsertSpacer(node) << ";\n";
    CkuvTreeWalker::acceptSpacer(node);
}

void CkuvWriteDeclaration::acceptAction(CkuvDomAction *node)
{
    *m_output << m_option->indent << "CkuvAction *" << m_driver->findOrInsertAction(node) << ";\n";
    CkuvTreeWalker::acceptAction(node);
}

void CkuvWriteDeclaration::acceptActionGroup(CkuvDomActionGroup *node)
{
    *m_output << m_option->indent << "CkuvActionGroup *" << m_driver->findOrInsertActionGroup(node) << ";\n";
    CkuvTreeWalker::acceptActionGroup(node);
}

} // namespace Zarvik
