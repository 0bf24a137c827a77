/*
 * Holds what the parts of one run share: the driver, the output stream, the options and the facts
 * gathered about databases and custom widgets. Passes are built on a pointer to this object and
 * read driver(), output() and option() once, in their constructor, so those must be set before a
 * pass is made.
 */
#pragma once
// One compilation run: reads a form, checks its format version and writes
// the generated header (banner, guard, then the writers in a fixed order);
// or lists the headers a form depends on.

#include "kernel/text/kuvstring.h"
#include "uiconv/kuvcustomwidgetsinfo.h"
#include "uiconv/kuvuidatabaseinfo.h"
#include "uiconv/kuvuidriver.h"

#include <memory>

namespace Zarvik {

class CkuvDevice;
class CkuvDomUI;

class KUV_EXPORT CkuvFormCompiler {
public:
    explicit CkuvFormCompiler(CkuvUIDriver *driver);
    ~CkuvFormCompiler();
    // Passes keep a pointer to the compiler they were made from, so a copy would not be the object
    // they refer to.
    CkuvFormCompiler(const CkuvFormCompiler &) = delete;
    CkuvFormCompiler &operator=(const CkuvFormCompiler &) = delete;

    CkuvUIDriver *driver() const { return m_driver; }
    CkuvTextStream *output() const { return m_output; }
    // Dereferences the pointer, so m_option must be set before the first call.
    const CkuvOption &option() const { return *m_option; }
    CkuvUIDataBaseInfo *databaseInfo() { return &m_info; }
    const CkuvCustomWidgetsInfo *customWidgetsInfo() const { return &m_customWidgetsInfo; }
    CkuvString pixmapFunction() const { return m_pixmapFunction; }

    bool write(CkuvDevice *in);
    bool write(CkuvDomUI *ui);
    bool printDependencies();

    bool isMainWindow(const CkuvString &className) const;
    bool isToolBar(const CkuvString &className) const;
    bool isButton(const CkuvString &className) const;
    bool isContainer(const CkuvString &className) const;
    bool isStatusBar(const CkuvString &className) const;
    bool isMenuBar(const CkuvString &className) const;
    bool isMenu(const CkuvString &className) const;

    void writeCopyrightHeader(CkuvDomUI *ui);
    void writeHeaderProtectionStart();
    void writeHeaderProtectionEnd();

private:
    // The caller owns the returned form and must keep it alive while m_customWidgetsInfo is
    // consulted, since that holds pointers into it.
    std::unique_ptr<CkuvDomUI> readForm(CkuvDevice *in, const char *tooOldMessage);
    bool extendsAny(const CkuvString &className, std::initializer_list<const char *> bases) const;

    CkuvUIDriver *m_driver;
    CkuvTextStream *m_output;
    const CkuvOption *m_option;
    // Held by value, so the pointers given out by databaseInfo() and customWidgetsInfo() are good
    // only as long as the compiler.
    CkuvUIDataBaseInfo m_info;
    CkuvCustomWidgetsInfo m_customWidgetsInfo;
    CkuvString m_pixmapFunction;
};

} // namespace Zarvik
