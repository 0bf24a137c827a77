#pragma once
// Hands out the comm sources by comm type; the PLC link is made on first
// request. shutdown() stops and deletes every source (joining its thread)
// and the factory; a later request makes new ones.

#include "protocol/kuvabstractcommsource.h"

#include <map>

namespace Zarvik {

class KUV_EXPORT CkuvCommSourceFactory {
public:
    typedef CkuvAbstractCommSource::CommType CommType;

    static CkuvCommSourceFactory *instance();
    static void shutdown();
    static void ruinInstance(CommType type = 0); // shutdown(); the type is not used
    static CkuvAbstractCommSource *get(CommType type);
    // Takes ownership; refused below the first user type or when the type is taken.
    static void setCommSource(CommType type, CkuvAbstractCommSource *source);

    virtual ~CkuvCommSourceFactory();

private:
    CkuvCommSourceFactory() {}
    static CkuvCommSourceFactory *instanceLocked(); // under the factory's lock
    static CkuvCommSourceFactory *m_factory;
    static CkuvAbstractCommSource *m_plc;
    static CkuvAbstractCommSource *m_dsp28;
    static CkuvAbstractCommSource *m_dsp55;
    static std::map<CommType, CkuvAbstractCommSource *> m_customs;
};

} // namespace Zarvik
