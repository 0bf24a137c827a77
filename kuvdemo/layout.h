#pragma once
// The demonstration's three screens: box and grid layouts with a data
// value that comes back through the data sensor (Layout), nested splitters
// (Splitter), and a stack of pages turned by two buttons (Stack).

#include "window/widgets/display/kuvframe.h"

namespace Zarvik {

class CkuvMemoryDataOperator;
class CkuvDataSensorEvent;
class CkuvStackedWidget;

class KUV_EXPORT Layout : public CkuvFrame {
public:
    explicit Layout(CkuvWidget *parent = nullptr);
    ~Layout() override;

    void dataSensorEvent(CkuvDataSensorEvent *event) override;

private:
    CkuvMemoryDataOperator *dataOperator;
};

class Splitter : public CkuvFrame {
public:
    explicit Splitter(CkuvWidget *parent = nullptr);
    ~Splitter() override;
};

class KUV_EXPORT Stack : public CkuvFrame {
public:
    explicit Stack(CkuvWidget *parent = nullptr);
    ~Stack() override;

    void prevClicked();
    void nextClicked();
    int currentPage() const { return pageIndex; }

private:
    void turnTo(int index);

    int pageIndex;
    CkuvStackedWidget *pages;
};

} // namespace Zarvik
