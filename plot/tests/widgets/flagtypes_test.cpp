// Plot values that are sets of flags read back as their flag-set types, and a
// caller that keeps them in an int still gets the bits.
#include "kernel/tests/kuvflagsettest.h"
#include "plot/dials/kuvplothandwheel.h"
#include "plot/dials/kuvplotthermo.h"
#include "plot/interaction/kuvplotmagnifier.h"
#include "plot/interaction/kuvplotrenderer.h"
#include "plot/items/kuvplotlegenditem.h"
#include "plot/items/kuvplotmarker.h"
#include "plot/items/kuvplotpointmapper.h"
#include "plot/scales/kuvplotinterval.h"
#include "plot/scales/kuvplotscaledraw.h"
#include "plot/scales/kuvplotscaleengine.h"
#include "plot/tests/plotwidgettest.h"
#include "plot/widgets/kuvplotdyngridlayout.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Zarvik;

using kuvtest::obj;

// Checks that getters of flag sets hand back the typed set rather than a bare number, and that
// callers storing the result in an int still get the same bits. The KUV_READS_AS_SET lines each
// pair a getter with the set type it must read as. The test then writes flags, reads them back
// through testFlag() and through an int, and for the magnifier does so through reference
// parameters as well. The aliases here name sets used more than once.
typedef CkuvFlags<KUV::Orientation> Orientations;
typedef CkuvFlags<KUV::KeyboardModifier> Modifiers;

// The thermo describes its range with the interval's own border flags, so it has to read as the
// same set type as CkuvPlotInterval itself.
KUV_READS_AS_SET(obj<CkuvPlotThermo>().rangeFlags(), CkuvFlags<CkuvPlotInterval::BorderFlag>);
KUV_READS_AS_SET(obj<CkuvPlotDynGridLayout>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvPlotLegendLayoutItem>().expandingDirections(), Orientations);
KUV_READS_AS_SET(obj<CkuvPlotInterval>().borderFlags(), CkuvFlags<CkuvPlotInterval::BorderFlag>);
KUV_READS_AS_SET(obj<CkuvPlotScaleEngine>().attributes(), CkuvFlags<CkuvPlotScaleEngine::Attribute>);
KUV_READS_AS_SET(obj<CkuvPlotScaleDraw>().labelAlignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvPlotPointMapper>().flags(), CkuvFlags<CkuvPlotPointMapper::TransformationFlag>);
KUV_READS_AS_SET(obj<CkuvPlotRenderer>().discardFlags(), CkuvFlags<CkuvPlotRenderer::DiscardFlag>);
KUV_READS_AS_SET(obj<CkuvPlotRenderer>().layoutFlags(), CkuvFlags<CkuvPlotRenderer::LayoutFlag>);
KUV_READS_AS_SET(obj<CkuvPlotLegendItem>().alignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvPlotMarker>().labelAlignment(), KUV::Alignment);
KUV_READS_AS_SET(obj<CkuvPlotHandWheel>().alignment(), KUV::Alignment);

namespace {
// Makes rescale() do nothing: the test reads and writes button and key settings and needs no
// zooming.
class Magnifier : public CkuvPlotMagnifier {
public:
    explicit Magnifier(CkuvWidget *parent) : CkuvPlotMagnifier(parent) {}
    void rescale(double) override {}
};

typedef plottest::WidgetTest FlagTypes;
} // namespace

TEST_F(FlagTypes, SetsReadBackWhatWasWrittenAndIntsStillTakeThem)
{
    CkuvPlotThermo thermo(&top);
    thermo.setRangeFlags(CkuvPlotInterval::ExcludeMaximum);
    const CkuvPlotInterval::BorderFlags range = thermo.rangeFlags();
    EXPECT_TRUE(range.testFlag(CkuvPlotInterval::ExcludeMaximum));
    // Asks the returned temporary directly; a getter returning int would not compile here.
    EXPECT_FALSE(thermo.rangeFlags().testFlag(CkuvPlotInterval::ExcludeMinimum));
    // The setter also takes a bare number, and the two border flags together come back as 3.
    thermo.setRangeFlags(3);
    const int rangeBits = thermo.rangeFlags();
    EXPECT_EQ(rangeBits, 3);

    CkuvPlotDynGridLayout grid;
    grid.setExpandingDirections(KUV::Vertical);
    const Orientations directions = grid.expandingDirections();
    EXPECT_TRUE(directions.testFlag(KUV::Vertical));
    EXPECT_FALSE(grid.expandingDirections().testFlag(KUV::Horizontal));
    grid.setExpandingDirections(KUV::Horizontal | KUV::Vertical);
    const int directionBits = grid.expandingDirections();
    EXPECT_EQ(directionBits, 3);

    Magnifier magnifier(&top);
    // button and key start at 0, so the default RightButton has to be written by the getter.
    int button = 0, key = 0, bits = 0;
    Modifiers modifiers;
    magnifier.getMouseButton(button, modifiers);
    EXPECT_EQ(button, int(KUV::RightButton));
    EXPECT_EQ(int(modifiers), 0);
    magnifier.setMouseButton(KUV::LeftButton, KUV::ShiftModifier | KUV::ControlModifier);
    magnifier.getMouseButton(button, modifiers);
    EXPECT_TRUE(modifiers.testFlag(KUV::ControlModifier));
    // The same getter must accept an int for the modifiers. A non-const reference cannot bind to a
    // converted temporary, so the set's conversion to int does not help here.
    magnifier.getMouseButton(button, bits);
    // Shift gives 0x02000000, as the zoom-out key shows below, and Control adds 0x04000000.
    EXPECT_EQ(bits, 0x06000000);
    magnifier.setZoomInKey('i', KUV::AltModifier);
    magnifier.getZoomInKey(key, modifiers);
    EXPECT_EQ(key, int('i'));
    EXPECT_TRUE(modifiers.testFlag(KUV::AltModifier));
    // The other way round: a raw number goes in and is recognised as ShiftModifier when read as a
    // set.
    magnifier.setZoomOutKey('o', 0x02000000);
    magnifier.getZoomOutKey(key, modifiers);
    EXPECT_TRUE(modifiers.testFlag(KUV::ShiftModifier));
    magnifier.getZoomOutKey(key, bits);
    EXPECT_EQ(bits, 0x02000000);
}
