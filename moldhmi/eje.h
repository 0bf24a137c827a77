#pragma once
// Settings page of the ejector.

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

class Ui_Eje;

class KUV_EXPORT Eje : public CkuvWidget {
public:
    explicit Eje(CkuvWidget *parent = nullptr);
    ~Eje() override;

private:
    Ui_Eje *ui;
};

} // namespace Zarvik
