#include "datatransfer/kuvcommsourcefactory.h"
#include "plccommon/kuvplccommon.h"

#include <mutex>

namespace Zarvik {

CkuvCommSourceFactory *CkuvCommSourceFactory::m_factory = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_plc = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_dsp28 = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_dsp55 = nullptr;
std::map<CkuvCommSourceFactory::CommType, CkuvAbstractCommSource *> CkuvCommSourceFactory::m_customs;

namespace {
// Callers on any thread may ask first; the sources are made once, under this lock.
std::recursive_mutex &factoryMutex()
{
    static std::recursive_mutex *mutex = new std::recursive_mutex;
    return *mutex;
}
} // namespace

CkuvCommSourceFactory *CkuvCommSourceFactory::instance()
{
    std::lock_guard<std::recursive_mutex> locker(factoryMutex());
    if (!m_factory)
        m_factory = new CkuvCommSourceFactory;
    return m_factory;
}

void CkuvCommSourceFactory::ruinInstance(CommType)
{
    std::lock_guard<std::recursive_mutex> locker(factoryMutex());
    delete m_factory;
    m_factory = nullptr;
}

CkuvCommSourceFactory::~CkuvCommSourceFactory()
{
    delete m_plc;
    delete m_dsp28;
    delete m_dsp55;
    m_plc = m_dsp28 = m_dsp55 = nullptr;
    for (auto &e : m_customs)
        delete e.second;
    m_customs.clear();
}

CkuvAbstractCommSource *CkuvCommSourceFactory::get(CommType type)
{
    std::lock_guard<std::recursive_mutex> locker(factoryMutex());
    instance();
    if (type == CkuvAbstractCommSource::PlcType) {
        if (!m_plc)
            m_plc = new CkuvPlcCommon(nullptr);
        return m_plc;
    }
    if (type <= 3)
        return nullptr;
    if (type < CkuvAbstractCommSource::UserType) {
        kuvDebug("CkuvCommSourceFactory::get Unknown Type %u", type);
        return nullptr;
    }
    auto it = m_customs.find(type);
    return it == m_customs.end() ? nullptr : it->second;
}

void CkuvCommSourceFactory::setCommSource(CommType type, CkuvAbstractCommSource *source)
{
    std::lock_guard<std::recursive_mutex> locker(factoryMutex());
    instance();
    if (type < CkuvAbstractCommSource::UserType) {
        kuvDebug("CkuvCommSourceFactory::setCommSource Not Allowed Add Type %u Less Than UserType", type);
        return;
    }
    if (m_customs.count(type)) {
        kuvDebug("CkuvCommSourceFactory::setCommSource %uAlready Exists", type);
        return;
    }
    m_customs[type] = source;
}

} // namespace Zarvik
