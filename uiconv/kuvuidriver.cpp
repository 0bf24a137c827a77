/*
 * Runs a compilation and hands out the variable names its passes share. compile() clears the
 * error, sets the input name, points m_output at the chosen stream, lets a CkuvFormCompiler write,
 * then flushes and puts the former stream back. The findOrInsert methods for nodes tie a model
 * node to a name from unique(), and the byName lookups go the other way. Nodes, names and numbers
 * stay registered until reset() empties them.
 */
#include "uiconv/kuvuidriver.h"

#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvfileinfo.h"
#include "uiconv/kuvui.h"
#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuicodetext_p.h"

#include <cstdio>

namespace Zarvik {

CkuvUIDriver::CkuvUIDriver() : m_stdout(stdout, KUV::WriteOnly), m_output(&m_stdout) {}

CkuvUIDriver::~CkuvUIDriver() = default;

CkuvString CkuvUIDriver::ify(const CkuvString &className)
{
    CkuvString name = className;
    if (name.startsWith(CkuvChar('Z')))
        name = name.mid(1);
    // Lowers the leading run of capitals and stops at the first character toLower() leaves alone:
    // "ZHBoxLayout" loses its Z, then H and B change and 'o' ends the loop, giving "hboxLayout".
    for (int i = 0; i < name.size(); ++i) {
        const CkuvChar lower = name.at(i).toLower();
        if (lower == name.at(i))
            break;
        name.replace(i, 1, lower);
    }
    return name;
}

// Names are made valid identifiers here, so every writer gets a valid one:
// characters outside [A-Za-z0-9_] become '_', a leading digit gets a '_'
// before it, and a keyword or a name of the generated class's own members
// one after it.
CkuvString CkuvUIDriver::unique(const CkuvString &instanceName, const CkuvString &className)
{
    CkuvString name;
    if (!instanceName.isEmpty()) {
        std::string stem = kuvform::identifier(kuvform::utf8(instanceName));
        // Members of the generated class cannot take these names.
        for (const char *member : {"setupUi", "translateUi", "IconID", "unknown_ID"}) {
            if (stem == member)
                stem += '_';
        }
        const CkuvString base = kuvform::text(stem);
        name = base;
        // With "label" requested three times, the first gets "label", the second starts at 1 and
        // gets "label1", the third finds 1 taken and gets "label2". A form's own "label1" is
        // stepped over in the same way.
        if (m_nameRepository.contains(name)) {
            // Names are never given back, so numbers below the one last
            // found free for this base are still taken: the search goes on
            // from there and finds what a search from 1 would.
            int n = m_nextNumber.value(base, 1);
            for (name = base + CkuvString::number(n); m_nameRepository.contains(name);)
                name = base + CkuvString::number(++n);
            m_nextNumber.insert(base, n);
        }
    } else if (!className.isEmpty()) {
        // The result goes back in as an instance name and so is escaped and numbered like one.
        // Class "Z" turns into empty text there and ends up as "var".
        name = unique(ify(className));
    } else {
        name = unique(CkuvString::fromLatin1("var"));
    }
    m_nameRepository.insert(name, true);
    return name;
}

CkuvString CkuvUIDriver::findOrInsertWidget(CkuvDomWidget *node)
{
    // The node's address is the key. Without the contains() test a second request would draw a new
    // name from unique(), and two writers would call one widget by different names.
    if (!m_widgets.contains(node))
        m_widgets.insert(node, unique(node->attributeName(), node->attributeClass()));
    return m_widgets.value(node);
}

CkuvString CkuvUIDriver::findOrInsertLayout(CkuvDomLayout *node)
{
    if (!m_layouts.contains(node))
        m_layouts.insert(node, unique(node->attributeName(), node->attributeClass()));
    return m_layouts.value(node);
}

CkuvString CkuvUIDriver::findOrInsertLayoutItem(CkuvDomLayoutItem *node)
{
    switch (node->kind()) {
    case CkuvDomLayoutItem::Widget:
        return findOrInsertWidget(node->elementWidget());
    case CkuvDomLayoutItem::Layout:
        return findOrInsertLayout(node->elementLayout());
    case CkuvDomLayoutItem::Spacer:
        return findOrInsertSpacer(node->elementSpacer());
    default:
        return CkuvString();
    }
}

CkuvString CkuvUIDriver::findOrInsertSpacer(CkuvDomSpacer *node)
{
    // A spacer is named by class alone: the first is "ckuvSpacerItem", the next "ckuvSpacerItem1".
    if (!m_spacers.contains(node))
        m_spacers.insert(node, unique(CkuvString(), CkuvString::fromLatin1("CkuvSpacerItem")));
    return m_spacers.value(node);
}

CkuvString CkuvUIDriver::findOrInsertActionGroup(CkuvDomActionGroup *node)
{
    if (!m_actionGroups.contains(node))
        m_actionGroups.insert(node, unique(node->attributeName(), CkuvString::fromLatin1("CkuvActionGroup")));
    return m_actionGroups.value(node);
}

CkuvString CkuvUIDriver::findOrInsertAction(CkuvDomAction *node)
{
    if (!m_actions.contains(node))
        m_actions.insert(node, unique(node->attributeName(), CkuvString::fromLatin1("CkuvAction")));
    return m_actions.value(node);
}

// Registers anew on each call, with no lookup: asking twice for "x" gives "x" and then "x1".
CkuvString CkuvUIDriver::findOrInsertName(const CkuvString &name) { return unique(name); }

// The guard macro: characters a macro name cannot hold become '_'.
CkuvString CkuvUIDriver::headerFileName(const CkuvString &fileName)
{
    if (fileName.isEmpty())
        return headerFileName(CkuvString::fromLatin1("noname"));
    // For "forms/main-window.ui" this gives "MAIN-WINDOW_H" and the macro "MAIN_WINDOW_H"; an
    // empty name ends as "NONAME_H".
    const CkuvString base = CkuvFileInfo(fileName).baseName().toUpper() + CkuvString::fromLatin1("_H");
    std::string macro = kuvform::identifier(kuvform::utf8(base));
    return kuvform::text(macro);
}

void CkuvUIDriver::insertPixmap(const CkuvString &pixmap) { m_pixmaps.insert(pixmap, true); }

bool CkuvUIDriver::containsPixmap(const CkuvString &pixmap) const { return m_pixmaps.contains(pixmap); }

// Scans for the final name, so a second widget "label" is found as "label1". unique() never
// repeats a name between resets, so at most one node matches; without a match the result is null.
template <typename T>
static T *byName(const CkuvHash<T *, CkuvString> &registry, const CkuvString &name)
{
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return nullptr;
}

CkuvDomWidget *CkuvUIDriver::widgetByName(const CkuvString &name) const { return byName(m_widgets, name); }
CkuvDomSpacer *CkuvUIDriver::spacerByName(const CkuvString &name) const { return byName(m_spacers, name); }
CkuvDomLayout *CkuvUIDriver::layoutByName(const CkuvString &name) const { return byName(m_layouts, name); }
CkuvDomActionGroup *CkuvUIDriver::actionGroupByName(const CkuvString &name) const
{
    return byName(m_actionGroups, name);
}
CkuvDomAction *CkuvUIDriver::actionByName(const CkuvString &name) const { return byName(m_actions, name); }

bool CkuvUIDriver::openInput(CkuvBuffer *form, const CkuvString &fileName)
{
    if (fileName.isEmpty()) {
        CkuvFile in;
        if (!in.open(stdin, KUV::ReadOnly)) {
            const CkuvString why = kuvform::reason(in.errorString());
            m_error = CkuvString::fromLatin1("cannot open it") +
                      (why.isEmpty() ? CkuvString() : CkuvString::fromLatin1(": ") + why);
            return false;
        }
        form->setData(in.readAll());
    } else if (CkuvFileInfo(fileName).isDir()) {
        m_error = CkuvString::fromLatin1("it is a directory");
        return false;
    } else {
        // A form is outside input: a regular file within the size, opened
        // without blocking and read through that one descriptor, so a device
        // or pipe named as one, or put in its place, cannot hold the tool.
        CkuvByteArray bytes;
        std::string why;
        if (!CkuvFileGate::readFile(fileName.toStdString(), MaxFormBytes, &bytes, nullptr, &why)) {
            m_error = CkuvString::fromLatin1("cannot open it: ") + CkuvString::fromStdString(why);
            return false;
        }
        form->setData(bytes);
    }
    return form->open(KUV::ReadOnly);
}

bool CkuvUIDriver::printDependencies(const CkuvString &fileName)
{
    m_error = CkuvString();
    // The input is not opened here; the compiler learns its name from the option, which has to be
    // set before the run.
    m_option.inputFile = fileName;
    CkuvFormCompiler compiler(this);
    return compiler.printDependencies();
}

bool CkuvUIDriver::compile(const CkuvString &fileName, CkuvDomUI *ui, CkuvTextStream *output)
{
    m_error = CkuvString();
    m_option.inputFile = fileName;
    CkuvTextStream *saved = m_output;
    // Switched before the compiler is built, so whatever it takes from output() is this call's
    // stream. The flush comes before the restore because m_output still names that stream then.
    m_output = output ? output : &m_stdout;
    CkuvFormCompiler compiler(this);
    const bool ok = compiler.write(ui);
    m_output->flush();
    m_output = saved;
    return ok;
}

bool CkuvUIDriver::compile(const CkuvString &fileName, CkuvTextStream *output)
{
    m_error = CkuvString();
    CkuvBuffer file;
    if (!openInput(&file, fileName))
        return false;
    m_option.inputFile = fileName;
    CkuvTextStream *saved = m_output;
    CkuvTextStream *made = nullptr;
    if (output) {
        m_output = output;
    } else {
        made = new CkuvTextStream(stdout, KUV::WriteOnly);
        m_output = made;
    }
    bool ok;
    {
        // The inner block ends the compiler's life before the stream it may point to is deleted.
        CkuvFormCompiler compiler(this);
        ok = compiler.write(&file);
    }
    file.close();
    m_output->flush();
    // Null when the caller gave the stream, which stays the caller's.
    delete made;
    m_output = saved;
    return ok;
}

void CkuvUIDriver::reset()
{
    // Options return to their defaults too, so settings made through option() have to be repeated
    // after a reset.
    m_option = CkuvOption();
    m_output = &m_stdout;
    m_widgets.clear();
    m_layouts.clear();
    m_spacers.clear();
    m_actionGroups.clear();
    m_actions.clear();
    m_nameRepository.clear();
    m_pixmaps.clear();
    // Goes with m_nameRepository: a number left from an earlier form would start the next search
    // at, say, 7 though "label1" is free again.
    m_nextNumber.clear();
}

} // namespace Zarvik
