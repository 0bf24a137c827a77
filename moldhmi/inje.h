#pragma once
// Settings page of injection and holding pressure.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_Inje;

class KUV_EXPORT Inje : public CkuvWidget {
public:
    explicit Inje(CkuvWidget *parent = nullptr);
    ~Inje() override;

private:
    Ui_Inje *ui;
};

} // namespace Zarvik
