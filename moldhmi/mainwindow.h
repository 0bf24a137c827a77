#pragma once
// The panel's one screen: status bar at the top, the page area, a prompt
// strip and a bar of six page buttons at the bottom. It owns the pages, the
// number pad and the pad's navigation button (the overview and the button
// are made with the window; the other pages, always in page order, and the
// pad after its first frame or on their first use), shows the PLC line
// state once a second and echoes every key press and release to standard
// output.

#include "kernel/kuvpointer.h"
#include "window/widgets/containers/kuvmainwindow.h"

namespace Zarvik {

class CkuvToolButton;
class NumPadBox;
class NumPadNavigation;

class Ui_MainWindow;

class KUV_EXPORT MainWindow : public CkuvMainWindow {
public:
    explicit MainWindow(CkuvWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window, then the pad's button (the show event brings it up,
    // so that any way of showing the window does).
    void show() { CkuvMainWindow::show(); }

    // The pages in the order of the page buttons: overview, clamp,
    // injection, charging, ejector, nozzle.
    enum Page { OverviewPage, ClampPage, InjectionPage, ChargingPage, EjectorPage, NozzlePage, PageCount };
    // One row per page: its button on the bottom bar, the title the status
    // bar shows for it (untranslated), how it is made under the page area,
    // and the button's toggled handler with its connection id text.
    struct PageEntry {
        CkuvToolButton *Ui_MainWindow::*button;
        const char *title;
        CkuvWidget *(*make)(CkuvWidget *view);
        void (MainWindow::*handler)(bool checked);
        const char *handlerId;
    };
    static const PageEntry pageTable[PageCount];

    // The page buttons' toggled handlers: checked shows the page and its
    // title, unchecked hides the page.
    void overView_onToggled(bool checked) { pageButton_onToggled(OverviewPage, checked); }
    void moldBtn_onToggled(bool checked) { pageButton_onToggled(ClampPage, checked); }
    void injeBtn_onToggled(bool checked) { pageButton_onToggled(InjectionPage, checked); }
    void nozzleBtn_onToggled(bool checked) { pageButton_onToggled(NozzlePage, checked); }
    void ejeBtn_onToggled(bool checked) { pageButton_onToggled(EjectorPage, checked); }
    void chargeBtn_onToggled(bool checked) { pageButton_onToggled(ChargingPage, checked); }
    void customMouseArea_onSwipeChanged(const CkuvPoint &pos, const CkuvPoint &lastPos);
    void numPadNav_onClicked();
    void numPadBox_onClicked();
    void numPadBox_onEnterClicked();
    void nextInput();

    void setStepVisible(bool visible);
    // Shows in the status bar that the data dictionary and/or the link
    // description could not be read; the reasons are on standard output.
    // Touch input that cannot be read and records that cannot be kept are
    // shown there too, before these (checked every second).
    void showConfigurationFailure(bool dictionary, bool link);
    void setCommonVisible(CkuvWidget *widget, bool visible);

    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;

    // The page, made now when it has not been yet.
    CkuvWidget *page(Page p) const { return const_cast<MainWindow *>(this)->ensurePage(p); }
    Ui_MainWindow *ui() const { return m_ui; }
    // The pad, made now when it has not been yet.
    NumPadBox *numPadBox() const { return const_cast<MainWindow *>(this)->ensureNumPadBox(); }
    NumPadNavigation *numPadNavigation() const { return m_numPadNav; }
    bool lineShownOnline() const { return m_lineOnline; }

    // How far the bottom bar may be pushed sideways: every page button
    // stays whole on the screen.
    static constexpr int BarSlack = 40;

protected:
    void timerEvent(CkuvTimerEvent *e) override;
    // The pad's button comes up with the window.
    void showEvent(CkuvShowEvent *e) override;

private:
    void pageButton_onToggled(Page page, bool checked);
    void initUI();
    void initLineStatus();
    void createConnection();
    void loadConnection();
    void showFailures();
    CkuvWidget *ensurePage(Page p);
    NumPadBox *ensureNumPadBox();
    // Makes the first page or pad not made yet; false when all are.
    bool makeNextDeferred();

    Ui_MainWindow *m_ui;
    CkuvWidget *m_pages[PageCount];
    NumPadBox *m_numPadBox;
    NumPadNavigation *m_numPadNav;
    int m_lineTimer;
    // Makes the pages and the pad not made yet, one per tick, once the
    // first frame is on the screen (0 before that frame, -1 once all are).
    int m_pageTimer;
    // The focus as the last page made (or the first frame) left it.
    CkuvPointer<CkuvWidget> m_focusLeft;
    // Set by the operator's first press: from then on the focus is theirs,
    // also when they tapped the widget a page made had left focused.
    bool m_operatorPressed = false;
    bool m_lineOnline;
    // What the status bar's failure note shows.
    bool m_dictionaryFailed = false;
    bool m_linkFailed = false;
    bool m_inputFailed = false;
    bool m_recordsFailed = false;
};

} // namespace Zarvik
