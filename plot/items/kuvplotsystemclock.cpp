/*
 * Forwards to a single elapsed timer; elapsed() divides nanoseconds down to fractional
 * milliseconds, so 1,500,000 ns gives 1.5.
 */
#include "plot/items/kuvplotsystemclock.h"

namespace Zarvik {

CkuvPlotSystemClock::CkuvPlotSystemClock() = default;

CkuvPlotSystemClock::~CkuvPlotSystemClock() = default;

bool CkuvPlotSystemClock::isNull() const { return m_timer.isValid(); }

void CkuvPlotSystemClock::start() { m_timer.start(); }

double CkuvPlotSystemClock::restart() { return double(m_timer.restart()); }

double CkuvPlotSystemClock::elapsed() const { return double(m_timer.nsecsElapsed()) / 1e6; }

} // namespace Zarvik
