/*
 * Builds a page from a table entry: one function that sets up the form, and one or two that make
 * the tab pages. An area's constructor passes its entry to the base, which runs the setup and
 * stores the tab widget it returns; initBox() then makes the pages and adds them to that widget.
 * The page keeps a reference to the entry, not a copy, so an entry must outlive its pages, as the
 * namespace-scope constants here do.
 */
#include "moldhmi/combinedpage.h"

#include "moldhmi/chargecurve.h"
#include "moldhmi/clamp.h"
#include "moldhmi/clampcurve.h"
#include "moldhmi/dcharge.h"
#include "moldhmi/eje.h"
#include "moldhmi/inje.h"
#include "moldhmi/injecurve.h"
#include "moldhmi/nozzle.h"
#include "moldhmi/pageform.h"
#include "ui_chargeintergrated.h"
#include "ui_clampintergrated.h"
#include "ui_ejeintergrated.h"
#include "ui_injeintergrated.h"
#include "ui_nozzleintergrated.h"
#include "window/kuvapplication.h"
#include "window/widgets/containers/kuvtabwidget.h"

namespace Zarvik {

namespace {

template <class Ui>
CkuvTabWidget *setupForm(CkuvWidget *page, std::shared_ptr<void> *keep)
{
    // The form types share no base, so the page holds them as shared_ptr<void>; make_shared
    // remembers how to destroy the real Ui.
    std::shared_ptr<Ui> ui = std::make_shared<Ui>();
    ui->setupUi(page);
    *keep = ui;
    return ui->ckuvTabWidget;
}

// A constructor has no address to put in a table, so this wraps the call in a plain function.
template <class Page>
CkuvWidget *makePage()
{
    return new Page();
}

const CombinedPage::Form ClampForm = {&setupForm<Ui_ClampIntergrated>,
                                      {{&makePage<Clamp>, "模座"}, {&makePage<ClampCurve>, "开关模曲线"}}};
const CombinedPage::Form InjectionForm = {&setupForm<Ui_InjeIntergrated>,
                                          {{&makePage<Inje>, "射出"}, {&makePage<InjeCurve>, "射出曲线"}}};
const CombinedPage::Form ChargingForm = {&setupForm<Ui_ChargeIntergrated>,
                                         {{&makePage<DCharge>, "储料"}, {&makePage<ChargeCurve>, "储料曲线"}}};
// The null `make` is what initBox() tests, so this area gets a single tab.
const CombinedPage::Form EjectorForm = {&setupForm<Ui_EjeIntergrated>, {{&makePage<Eje>, "托模"}, {nullptr, nullptr}}};
const CombinedPage::Form NozzleForm = {&setupForm<Ui_NozzleIntergrated>,
                                       {{&makePage<Nozzle>, "座台"}, {nullptr, nullptr}}};

} // namespace

CombinedPage::CombinedPage(const Form &form, CkuvWidget *parent)
    : CkuvWidget(parent, 0), m_formEntry(form), m_tabs(nullptr)
{
    m_tabs = form.setup(this, &m_form);
}

// Needs m_tabs from the constructor. Call it once per page: a second call would make and add
// another set of pages.
void CombinedPage::initBox()
{
    const Tab &settings = m_formEntry.tabs[0];
    const Tab &curve = m_formEntry.tabs[1];
    m_settingsPage = settings.make();
    m_curvePage = curve.make ? curve.make() : nullptr;
    m_tabs->addTab(m_settingsPage, tr(settings.title));
    if (m_curvePage)
        m_tabs->addTab(m_curvePage, tr(curve.title));
}

// The base destructor deletes the tab widget and with it the hosted pages;
// the form object only names widgets and goes with the page.
CombinedPage::~CombinedPage() = default;

ClampIntergrated::ClampIntergrated(CkuvWidget *parent) : CombinedPage(ClampForm, parent) { initBox(); }
InjeIntergrated::InjeIntergrated(CkuvWidget *parent) : CombinedPage(InjectionForm, parent) { initBox(); }
ChargeIntergrated::ChargeIntergrated(CkuvWidget *parent) : CombinedPage(ChargingForm, parent) { initBox(); }
EjeIntergrated::EjeIntergrated(CkuvWidget *parent) : CombinedPage(EjectorForm, parent) { initBox(); }
NozzleIntergrated::NozzleIntergrated(CkuvWidget *parent) : CombinedPage(NozzleForm, parent) { initBox(); }

} // namespace Zarvik
