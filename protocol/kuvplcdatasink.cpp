#include "protocol/kuvplcdatasink.h"

namespace Zarvik {

// The base keeps nothing and knows no item: a frame parsed without a place to
// go is still checked, and its result still returned.
CkuvPlcDataSink::~CkuvPlcDataSink() {}
void CkuvPlcDataSink::updateValues(const std::vector<tagPlcValue> &) {}

std::vector<unsigned int> CkuvPlcDataSink::valueTypes(const std::vector<unsigned int> &ids)
{
    return std::vector<unsigned int>(ids.size(), 0);
}

std::vector<tagPlcValue> CkuvPlcDataSink::storedValues(const std::vector<unsigned int> &)
{
    return std::vector<tagPlcValue>();
}

void CkuvPlcDataSink::addAlarm(unsigned int, unsigned short, unsigned short) {}
void CkuvPlcDataSink::addCurveSamples(unsigned int, const std::vector<tagPlcCurveSample> &, bool) {}
void CkuvPlcDataSink::addMonitorRecord() {}

} // namespace Zarvik
