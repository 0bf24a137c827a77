#pragma once
// The compiler's entry point and the registry of variable names that every
// pass of one run shares: the same model element always gets the same name.

#include "kernel/kuvglobal.h"
#include "kernel/kuvhash.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvDomUI;
class CkuvBuffer;
class CkuvDomWidget;
class CkuvDomLayout;
class CkuvDomLayoutItem;
class CkuvDomSpacer;
class CkuvDomActionGroup;
class CkuvDomAction;

// Options of one compilation; empty inputFile means standard input, empty
// outputFile standard output.
struct KUV_EXPORT CkuvOption {
    unsigned int headerProtection : 1;
    unsigned int copyrightHeader : 1;
    unsigned int headerInclude : 1;
    unsigned int uiNamespace : 1;
    unsigned int dependencies : 1;
    CkuvString inputFile;
    CkuvString outputFile;
    CkuvString indent;
    CkuvString prefix;
    CkuvString postfix;
    CkuvString translateFunction;

    CkuvOption()
        : headerProtection(1), copyrightHeader(1), headerInclude(0), uiNamespace(1), dependencies(0),
          indent(CkuvString::fromLatin1("    ")), prefix(CkuvString::fromLatin1("Ui_"))
    {
    }
};

class KUV_EXPORT CkuvUIDriver {
public:
    // Larger form files are refused.
    enum { MaxFormBytes = 16 * 1024 * 1024 };

    CkuvUIDriver();
    virtual ~CkuvUIDriver();
    CkuvUIDriver(const CkuvUIDriver &) = delete;
    CkuvUIDriver &operator=(const CkuvUIDriver &) = delete;

    CkuvOption &option() { return m_option; }
    CkuvTextStream *output() const { return m_output; }

    static CkuvString ify(const CkuvString &className);
    CkuvString unique(const CkuvString &instanceName = CkuvString(), const CkuvString &className = CkuvString());

    CkuvString findOrInsertWidget(CkuvDomWidget *node);
    CkuvString findOrInsertLayout(CkuvDomLayout *node);
    CkuvString findOrInsertLayoutItem(CkuvDomLayoutItem *node);
    CkuvString findOrInsertSpacer(CkuvDomSpacer *node);
    CkuvString findOrInsertActionGroup(CkuvDomActionGroup *node);
    CkuvString findOrInsertAction(CkuvDomAction *node);
    CkuvString findOrInsertName(const CkuvString &name);

    static CkuvString headerFileName(const CkuvString &fileName);

    void insertPixmap(const CkuvString &pixmap);
    bool containsPixmap(const CkuvString &pixmap) const;

    CkuvDomWidget *widgetByName(const CkuvString &name) const;
    CkuvDomSpacer *spacerByName(const CkuvString &name) const;
    CkuvDomLayout *layoutByName(const CkuvString &name) const;
    CkuvDomActionGroup *actionGroupByName(const CkuvString &name) const;
    CkuvDomAction *actionByName(const CkuvString &name) const;

    bool printDependencies(const CkuvString &fileName);
    // Why the last compile or printDependencies returned false (empty after
    // a success): one line a user can act on.
    CkuvString errorString() const { return m_error; }
    void setErrorString(const CkuvString &reason) { m_error = reason; }
    // Reads the named file, or standard input for an empty name, into form
    // and opens it for reading; on failure the error string says why.
    bool openInput(CkuvBuffer *form, const CkuvString &fileName);
    bool compile(const CkuvString &fileName, CkuvDomUI *ui, CkuvTextStream *output = nullptr);
    bool compile(const CkuvString &fileName, CkuvTextStream *output = nullptr);

    void reset();

private:
    CkuvOption m_option;
    CkuvTextStream m_stdout;
    CkuvTextStream *m_output;
    CkuvString m_error;

    CkuvHash<CkuvDomWidget *, CkuvString> m_widgets;
    CkuvHash<CkuvDomLayout *, CkuvString> m_layouts;
    CkuvHash<CkuvDomSpacer *, CkuvString> m_spacers;
    CkuvHash<CkuvDomActionGroup *, CkuvString> m_actionGroups;
    CkuvHash<CkuvDomAction *, CkuvString> m_actions;
    CkuvHash<CkuvString, bool> m_nameRepository;
    CkuvHash<CkuvString, bool> m_pixmaps;
    // Per name stem, the number from which the search for a free numbered
    // name starts.
    CkuvHash<CkuvString, int> m_nextNumber;
};

} // namespace Zarvik
