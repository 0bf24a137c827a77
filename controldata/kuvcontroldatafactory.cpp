// Threads: the PLC worker and the GUI thread both reach the factory. Its
// lock guards the factory's pointers only: the objects are made under it
// (lock order: this factory, then the storage factory), and shutdown() and
// removeCustomControl() delete after releasing it.

#include "controldata/kuvcontroldatafactory.h"

#include "controldata/kuvalarmdata.h"
#include "controldata/kuvcurvedata.h"
#include "controldata/kuvmoldsetheader.h"
#include "controldata/kuvmonidata.h"
#include "controldata/kuvrecorddata.h"
#include "controldata/kuvuserdata.h"

#include "kernel/thread/kuvmutex.h"

#include <vector>

namespace Zarvik {

// All state is static, so get() and the custom-control calls work without a factory object; until
// the first instance() the six built-in pointers are null.
CkuvControlDataFactory *CkuvControlDataFactory::m_instance = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_alarm = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_moni = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_curve = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_record = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_user = nullptr;
CkuvAbstractControlData *CkuvControlDataFactory::m_moldset = nullptr;
// Ordered by kind, which is also the order in which destroy() deletes the registered objects.
std::map<int, CkuvAbstractControlData *> CkuvControlDataFactory::m_customs;

namespace {

CkuvMutex &factoryMutex()
{
    // Made on first use and never deleted, so the lock still exists for calls that come from
    // static destructors at process exit.
    static CkuvMutex *mutex = new CkuvMutex;
    return *mutex;
}

} // namespace

// Runs only from instance(), with the factory lock held; destroy() lists the six pointers in this
// same order.
CkuvControlDataFactory::CkuvControlDataFactory()
{
    m_alarm = new CkuvAlarmData(nullptr);
    m_moni = new CkuvMoniData(nullptr);
    m_curve = new CkuvCurveData(nullptr);
    m_record = new CkuvRecordData(nullptr);
    m_user = new CkuvUserData(nullptr);
    m_moldset = new CkuvMoldSetHeader(nullptr);
}

// Deletes none of the six objects; destroy() takes them out of the static pointers and deletes
// them itself.
CkuvControlDataFactory::~CkuvControlDataFactory() = default;

CkuvControlDataFactory *CkuvControlDataFactory::instance()
{
    // The lock covers both the test and the creation, so two threads arriving together cannot each
    // make a factory.
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (!m_instance)
        m_instance = new CkuvControlDataFactory;
    return m_instance;
}

// Takes the factory and everything it owns out under the lock and deletes
// them after releasing it, in the order made, the registered ones by kind.
// With onlyWithFactory, nothing happens while no factory exists: registered
// objects then stay registered.
void CkuvControlDataFactory::destroy(bool onlyWithFactory)
{
    CkuvControlDataFactory *factory;
    std::vector<CkuvAbstractControlData *> made;
    {
        CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
        if (onlyWithFactory && !m_instance)
            return;
        factory = m_instance;
        // The pointers are cleared while the lock is held, so get() hands out none of the objects
        // that are about to be deleted.
        m_instance = nullptr;
        for (CkuvAbstractControlData **object : {&m_alarm, &m_moni, &m_curve, &m_record, &m_user, &m_moldset}) {
            if (*object)
                made.push_back(*object);
            *object = nullptr;
        }
        for (auto &entry : m_customs)
            made.push_back(entry.second);
        m_customs.clear();
    }
    for (CkuvAbstractControlData *object : made)
        delete object;
    // Null when shutdown() runs without a factory; deleting null does nothing.
    delete factory;
}

void CkuvControlDataFactory::shutdown()
{
    destroy(false);
}

void CkuvControlDataFactory::ruinInstance()
{
    destroy(true);
}

// Does not create the factory: for a built-in kind it returns null without a message until
// instance() has run.
CkuvAbstractControlData *CkuvControlDataFactory::get(ControlType type)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    // Compared as an int because registered kinds, such as 130, have no enumerator of their own.
    switch (static_cast<int>(type)) {
    case Alarm:
        return m_alarm;
    case Moni:
        return m_moni;
    case Curve:
        return m_curve;
    case MoldSet:
        return m_moldset;
    case Record:
        return m_record;
    case User:
        return m_user;
    default:
        break;
    }
    if (static_cast<int>(type) >= Custom) {
        const auto found = m_customs.find(static_cast<int>(type));
        if (found != m_customs.end())
            return found->second;
    }
    kuvDebug("CkuvControlDataFactory::get: Not Support Type");
    return nullptr;
}

void CkuvControlDataFactory::addCustomControl(ControlType type, CkuvAbstractControlData *control)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (static_cast<int>(type) < Custom) {
        kuvDebug("CkuvControlDataFactory::addCustomControl: Not Support Type");
        return;
    }
    // emplace leaves an existing entry alone: a second object offered for kind 130 gets only the
    // message, and the first stays registered.
    if (!m_customs.emplace(static_cast<int>(type), control).second)
        kuvDebug("CkuvControlDataFactory::addCustomControl: Alreay Exist");
}

void CkuvControlDataFactory::removeCustomControl(ControlType type)
{
    CkuvMutexLocker<CkuvMutex> locker(&factoryMutex());
    if (static_cast<int>(type) < Custom) {
        kuvDebug("CkuvControlDataFactory::removeCustomControl: Not Support Type");
        return;
    }
    const auto found = m_customs.find(static_cast<int>(type));
    if (found == m_customs.end())
        return;
    // The entry leaves the map before the unlock, so get() can no longer return the object once
    // its deletion begins.
    CkuvAbstractControlData *control = found->second;
    m_customs.erase(found);
    locker.unlock();
    delete control;
}

} // namespace Zarvik
