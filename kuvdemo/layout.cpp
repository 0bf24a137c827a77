/*
 * Builds a demonstration screen of nested layouts and prints the data-sensor events that reach it.
 * The constructor creates all controls under one inner widget, then arranges them in a vertical
 * layout that holds a grid, a row and a column. After that it binds the frame to three sensor ids
 * and writes a value to one of them. Events come back through dataSensorEvent(), which picks the
 * print format by the kind of event.
 */
#include "kuvdemo/layout.h"

#include "database/kuvmemorydataoperator.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"
#include "window/kuvicon.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvradiobutton.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/layouts/kuvboxlayout.h"
#include "window/widgets/layouts/kuvgridlayout.h"

#include <cinttypes>
#include <cstdio>

namespace Zarvik {

Layout::Layout(CkuvWidget *parent) : CkuvFrame(parent, 0), dataOperator(nullptr)
{
    CkuvWidget *inner = new CkuvWidget(this, 0);
    inner->setGeometry(CkuvRect(0, 0, 600, 400));
    inner->setPalette(CkuvPalette(CkuvRgba(106, 106, 255, 255)));
    inner->setBackgroundRole(CkuvPalette::Window);

    // The path is relative, so the picture is looked up from the working folder of the process.
    const CkuvImage icon(std::string("help.png"));
    const char *names[] = {"btn", "btn1", "btn2", "btn3"};
    const char *texts[] = {"网格布局子元素1", "网格布局子元素2", "网格布局子元素3", "网格布局子元素4"};
    CkuvRadioButton *buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new CkuvRadioButton(texts[i], inner);
        buttons[i]->setName(names[i]);
        buttons[i]->setChecked(true);
        buttons[i]->setIcon(CkuvIcon(icon));
        buttons[i]->setIconSize(CkuvSize(24, 24));
        buttons[i]->setCheckable(true);
    }

    CkuvVBoxLayout *parentLayout = new CkuvVBoxLayout(inner);
    parentLayout->setName("vparentLayout");
    // Created without a parent; it becomes part of the inner widget's arrangement through
    // addLayout() on the outer layout.
    CkuvGridLayout *grid = new CkuvGridLayout();
    parentLayout->addLayout(grid);
    grid->setName("gridlayout");
    // Fills two columns row by row: index 1 lands in row 0, column 1, and index 2 in row 1, column
    // 0.
    for (int i = 0; i < 4; ++i)
        grid->addWidget(buttons[i], i / 2, i % 2);
    grid->setSpacing(20);

    CkuvCheckBox *h1 = new CkuvCheckBox("水平布局子元素1", inner);
    CkuvCheckBox *h2 = new CkuvCheckBox("水平布局子元素2", inner);
    CkuvCheckBox *v1 = new CkuvCheckBox("垂直布局子元素1", inner);
    CkuvCheckBox *v2 = new CkuvCheckBox("垂直布局子元素2", inner);
    CkuvLabel *label = new CkuvLabel("HELLO WORLD", inner, 0);
    const CkuvImage picture(std::string("help.png"));
    label->setPixmap(picture.copy());

    CkuvHBoxLayout *hbox = new CkuvHBoxLayout();
    hbox->addWidget(h1);
    hbox->addWidget(h2);
    CkuvVBoxLayout *vbox = new CkuvVBoxLayout();
    vbox->addWidget(v1);
    vbox->addWidget(v2);
    vbox->addWidget(label);
    // Items stack in the order they are added, so the row and then the column come below the grid.
    parentLayout->addLayout(hbox);
    parentLayout->addLayout(vbox);
    parentLayout->setSpacing(15);

    // Binding comes before the write to 1001 at the end, so that this frame is already registered
    // when the value changes.
    CkuvDataSensor *sensor = CkuvApplicationPlus::dataSensor();
    for (int uid : {1, 1001, 1005})
        sensor->bind(uid, this);
    // Lives for the rest of the process, like the values it keeps: one for
    // every layout screen.
    static CkuvMemoryDataOperator *const processOperator = new CkuvMemoryDataOperator(100, nullptr);
    dataOperator = processOperator;
    dataOperator->writeAsDouble(1001, 100.98, CkuvDataSensorEvent::Merge);
}

// Leaves dataOperator alone, since other layout screens use the same object.
Layout::~Layout() = default;

namespace {

// The event's value when it carries one of type T; 0 otherwise (a bare
// event that only names a kind).
template <typename E>
auto valueOf(CkuvDataSensorEvent *event) -> decltype(static_cast<E *>(event)->value())
{
    // The cast checks the real class of the event, because the kind it reports does not prove that
    // it carries a value of that type.
    const E *e = dynamic_cast<const E *>(event);
    // decltype does not evaluate its operand, so the null pointer is never followed; the empty
    // parentheses then give a zero of the value's type.
    return e ? e->value() : decltype(e->value())();
}

} // namespace

// One line per event, each value in the format of its own kind.
void Layout::dataSensorEvent(CkuvDataSensorEvent *event)
{
    if (!event)
        return;
    const int uid = event->uid();
    switch (event->sensorType()) {
    case CkuvDataSensorEvent::Double:
        // Prints six decimals: 100.98 for id 1001 gives "dataSensorEvent uid=1001 100.980000....".
        std::printf("dataSensorEvent uid=%d %lf....\n", uid, valueOf<CkuvDoubleDataSensorEvent>(event));
        break;
    case CkuvDataSensorEvent::UInt:
        std::printf("dataSensorEvent uid=%d %u....\n", uid, valueOf<CkuvUIntDataSensorEvent>(event));
        break;
    case CkuvDataSensorEvent::Bool:
        std::printf("dataSensorEvent uid=%d %d....\n", uid, int(valueOf<CkuvBoolDataSensorEvent>(event)));
        break;
    case CkuvDataSensorEvent::Int64:
        // The cast makes the argument exactly the type that PRId64 stands for, whichever 64-bit
        // type the event itself uses; the unsigned case below does the same.
        std::printf("dataSensorEvent uid=%d %" PRId64 "....\n", uid, std::int64_t(valueOf<CkuvInt64DataSensorEvent>(event)));
        break;
    case CkuvDataSensorEvent::UInt64:
        std::printf("dataSensorEvent uid=%d %" PRIu64 "....\n", uid, std::uint64_t(valueOf<CkuvUInt64DataSensorEvent>(event)));
        break;
    default:
        // Int, and kinds without one number (which print 0).
        std::printf("dataSensorEvent uid=%d %d....\n", uid, valueOf<CkuvIntDataSensorEvent>(event));
        break;
    }
    // Runs after every kind of event, so each line appears at once even when the output is
    // buffered.
    std::fflush(stdout);
}

} // namespace Zarvik
