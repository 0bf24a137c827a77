#pragma once
// The injection area: settings and curve tabs beside the actual values.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_InjeIntergrated;

class Inje;
class InjeCurve;

class InjeIntergrated : public CkuvWidget {
public:
    explicit InjeIntergrated(CkuvWidget *parent = nullptr);
    ~InjeIntergrated() override;

private:
    void initBox();

    Ui_InjeIntergrated *ui;
    // Kept for reference; the tab widget owns the pages.
    Inje *m_settings = nullptr;
    InjeCurve *m_curve = nullptr;
};

} // namespace Zarvik
