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

    CombinedPage(const Form &form, CkuvWidget *parent = nullptr);
    ~CombinedPage() override;

    CkuvTabWidget *tabs() const { return m_tabs; }

private:
    std::shared_ptr<void> m_form;
    CkuvTabWidget *m_tabs;
};

// The table's form entries for the five areas.
extern KUV_EXPORT const CombinedPage::Form ClampForm;
extern KUV_EXPORT const CombinedPage::Form InjectionForm;
extern KUV_EXPORT const CombinedPage::Form ChargingForm;
extern KUV_EXPORT const CombinedPage::Form EjectorForm;
extern KUV_EXPORT const CombinedPage::Form NozzleForm;

} // namespace Zarvik
