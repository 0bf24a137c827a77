#pragma once
#include "kernel/tools/kuvrect.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/buttons/kuvtoolbutton.h"

namespace Zarvik {

class CkuvPainter;

// A push button labelled with one to three filled triangles in a row or column; it repeats
// while held and is never an auto-default button. Arrow types: 1 up, 2 down, 3 left, 4 right.
class KUV_EXPORT CkuvPlotArrowButton : public CkuvPushButton {
public:
    explicit CkuvPlotArrowButton(CkuvWidget *parent = nullptr);
    CkuvPlotArrowButton(int num, KUV::ArrowType arrowType, CkuvWidget *parent = nullptr);
    ~CkuvPlotArrowButton() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    void setNum(int num);
    int num() const;
    void setArrowType(KUV::ArrowType arrowType);
    KUV::ArrowType arrowType() const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;

protected:
    void keyPressEvent(CkuvKeyEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    virtual void drawButtonLabel(CkuvPainter *painter);
    virtual void drawArrow(CkuvPainter *painter, const CkuvRect &rect, KUV::ArrowType arrowType) const;

public:
    // Declared after the drawing operations: their table slots follow them.
    virtual CkuvRect labelRect() const;
    virtual CkuvSize arrowSize(KUV::ArrowType arrowType, const CkuvSize &bound) const;

private:
    void init(int num, KUV::ArrowType arrowType);
    void storeArrowType(int arrowType);

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
