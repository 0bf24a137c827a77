#pragma once
// The ejector area: its settings tab beside the actual values.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_EjeIntergrated;

class Eje;

class EjeIntergrated : public CkuvWidget {
public:
    explicit EjeIntergrated(CkuvWidget *parent = nullptr);
    ~EjeIntergrated() override;

private:
    void initBox();

    Ui_EjeIntergrated *ui;
    // Kept for reference; the tab widget owns the pages.
    Eje *m_settings = nullptr;
};

} // namespace Zarvik
