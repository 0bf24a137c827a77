// Threads: callers on any thread may ask for a source first. The factory's
// lock guards its pointers only: a source is made under it, and shutdown()
// takes the sources out under it and deletes them (joining the PLC threads)
// after releasing it.

#include "datatransfer/kuvcommsourcefactory.h"
#include "kernel/thread/kuvmutex.h"
#include "plccommon/kuvplccommon.h"

#include <vector>

namespace Zarvik {

CkuvCommSourceFactory *CkuvCommSourceFactory::m_factory = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_plc = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_dsp28 = nullptr;
CkuvAbstractCommSource *CkuvCommSourceFactory::m_dsp55 = nullptr;
std::map<CkuvCommSourceFactory::CommType, CkuvAbstractCommSource *> CkuvCommSourceFactory::m_customs;

namespace {
CkuvMutex &factoryMutex()
{
    static CkuvMutex *mutex = new CkuvMutex;
    return *mutex;
}
} // namespace

CkuvCommSourceFactory *CkuvCommSourceFactory::instanceLocked()
{
    if (!m_factory)
        m_factory = new CkuvCommSourceFactory;
    return m_factory;
}

CkuvCommSourceFactory *CkuvCommSourceFactory::instance()
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    return instanceLocked();
}

void CkuvCommSourceFactory::shutdown()
{
    CkuvCommSourceFactory *factory;
    std::vector<CkuvAbstractCommSource *> made;
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        factory = m_factory;
        m_factory = nullptr;
        for (CkuvAbstractCommSource **source : {&m_plc, &m_dsp28, &m_dsp55}) {
            if (*source)
                made.push_back(*source);
            *source = nullptr;
        }
        for (auto &e : m_customs)
            made.push_back(e.second);
        m_customs.clear();
    }
    // Each source stops and joins its thread in its destructor: unlocked, so
    // a thread that asks the factory meanwhile is not waited on under it.
    for (CkuvAbstractCommSource *source : made)
        delete source;
    delete factory;
}

void CkuvCommSourceFactory::ruinInstance(CommType)
{
    shutdown();
}

CkuvCommSourceFactory::~CkuvCommSourceFactory() = default;

CkuvAbstractCommSource *CkuvCommSourceFactory::get(CommType type)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    instanceLocked();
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
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    instanceLocked();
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
