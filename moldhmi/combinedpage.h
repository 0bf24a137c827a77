#pragma once
// A machine area of the panel: its compiled form (the actual values down the
// right edge and a tab widget) with the area's settings page and, where it
// has one, its curve page in the tabs. The five areas differ only in the
// entry of the table they are made from.

#include "window/widgets/core/kuvwidget.h"

#include <memory>

namespace Zarvik {

class CkuvTabWidget;

class KUV_EXPORT CombinedPage : public CkuvWidget {
public:
    struct Tab {
        CkuvWidget *(*make)(); // the hosted page; the tab widget owns it
        const char *title;     // untranslated tab text
    };
    struct Form {
        // Builds the compiled form on the page; returns the form's tab widget
        // and keeps the form object in `keep`.
        CkuvTabWidget *(*setup)(CkuvWidget *page, std::shared_ptr<void> *keep);
        Tab tabs[2]; // a second tab without `make` is absent
    };

    ~CombinedPage() override;

    // Makes the hosted pages without a parent and adds them as tabs, the
    // settings page first.
    void initBox();
    CkuvTabWidget *tabs() const { return m_tabs; }

protected:
    // Builds the form only; the area's constructor then calls initBox().
    CombinedPage(const Form &form, CkuvWidget *parent);

private:
    const Form &m_formEntry;
    std::shared_ptr<void> m_form;
    CkuvTabWidget *m_tabs;
    // For reference only: the tab widget owns them.
    CkuvWidget *m_settingsPage = nullptr;
    CkuvWidget *m_curvePage = nullptr;
};

// The five areas, each over its entry of the table.
#define KUV_COMBINED_PAGE(Name)                                                                                        \
    class KUV_EXPORT Name : public CombinedPage {                                                                      \
    public:                                                                                                            \
        explicit Name(CkuvWidget *parent = nullptr);                                                                   \
    };
KUV_COMBINED_PAGE(ClampIntergrated)
KUV_COMBINED_PAGE(InjeIntergrated)
KUV_COMBINED_PAGE(ChargeIntergrated)
KUV_COMBINED_PAGE(EjeIntergrated)
KUV_COMBINED_PAGE(NozzleIntergrated)
#undef KUV_COMBINED_PAGE

} // namespace Zarvik
