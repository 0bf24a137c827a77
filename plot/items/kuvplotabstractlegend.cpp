/*
 * Gives legend widgets their class name and a default scroll extent of 0 for both orientations,
 * which scrollable subclasses can override.
 */
#include "plot/items/kuvplotabstractlegend.h"

namespace Zarvik {

CkuvPlotAbstractLegend::CkuvPlotAbstractLegend(CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    m_className = "CkuvPlotAbstractLegend";
    storeherits("CkuvPlotAbstractLegend");
}

CkuvPlotAbstractLegend::~CkuvPlotAbstractLegend() {}

int CkuvPlotAbstractLegend::scrollExtent(KUV::Orientation) const
{
    return 0;
}

} // namespace Zarvik
