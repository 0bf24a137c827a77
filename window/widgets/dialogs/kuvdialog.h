#pragma once
// The top-level window of short interactions: shown modelessly, or run
// modally by exec(), which spins a nested event loop until the dialog is
// hidden and returns its result code. It triggers a default push button,
// moves the focus among buttons with the arrow keys, centres itself over
// its parent's window when first shown, and can grow an extension widget.

#include "window/widgets/core/kuvwidget.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class CkuvDialogPrivate;
class CkuvPushButton;

class KUV_EXPORT CkuvDialog : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvDialog)
    enum DialogCode { Rejected = 0, Accepted = 1 };

    explicit CkuvDialog(CkuvWidget *parent = nullptr, int flags = 0);
    ~CkuvDialog() override;

    int exec();
    virtual void done(int r);
    virtual void accept();
    virtual void reject();
    int result() const;
    void setResult(int r);
    bool isModal() const { return testAttribute(KUV::WA_ShowModal); }
    void setModal(bool on) { setAttribute(KUV::WA_ShowModal, on); }

    void setOrientation(KUV::Orientation o);
    KUV::Orientation orientation() const;
    void setExtension(CkuvWidget *w);
    CkuvWidget *extension() const;
    void showExtension(bool show);

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    void setVisible(bool visible) override;
    bool eventFilter(CkuvObject *watched, CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    CkuvDialog(CkuvDialogPrivate *dd, CkuvWidget *parent, int flags);
    void keyPressEvent(CkuvKeyEvent *e) override;
    void closeEvent(CkuvCloseEvent *e) override;
    void showEvent(CkuvShowEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    void adjustPosition(CkuvWidget *w);

private:
    void init();
};

} // namespace Zarvik
