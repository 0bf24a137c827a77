#pragma once
// The clamp area: settings and curve tabs beside the actual values.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_ClampIntergrated;

class Clamp;
class ClampCurve;

class ClampIntergrated : public CkuvWidget {
public:
    explicit ClampIntergrated(CkuvWidget *parent = nullptr);
    ~ClampIntergrated() override;

private:
    void initBox();

    Ui_ClampIntergrated *ui;
    // Kept for reference; the tab widget owns the pages.
    Clamp *m_settings = nullptr;
    ClampCurve *m_curve = nullptr;
};

} // namespace Zarvik
