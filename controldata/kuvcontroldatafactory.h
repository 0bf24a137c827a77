#pragma once
// The process-wide registry of the control-data objects, by kind.

#include "controldata/kuvabstractcontroldata.h"

#include <map>

namespace Zarvik {

class KUV_EXPORT CkuvControlDataFactory {
public:
    enum ControlType : int {
        Alarm = 0,
        Moni = 1,
        Curve = 2,
        MoldSet = 3,
        Record = 4,
        User = 5,
        Custom = 128 // registered objects take kinds from here up
    };

    // The factory, with its six objects made on the first call.
    static CkuvControlDataFactory *instance();
    // Destroys the factory and everything it owns, registered objects too,
    // factory or not; a later instance() makes new objects. Called once the
    // threads that use the objects have ended.
    static void shutdown();
    // The same while a factory exists; without one it does nothing, and
    // objects registered meanwhile stay registered.
    static void ruinInstance();
    // The object of a kind; null, with a message, for an unsupported kind.
    static CkuvAbstractControlData *get(ControlType type);
    // Registers (and takes over) an object under a kind of 128 or above.
    static void addCustomControl(ControlType type, CkuvAbstractControlData *control);
    static void removeCustomControl(ControlType type);

    static CkuvControlDataFactory *m_instance;
    static CkuvAbstractControlData *m_alarm;
    static CkuvAbstractControlData *m_moni;
    static CkuvAbstractControlData *m_curve;
    static CkuvAbstractControlData *m_record;
    static CkuvAbstractControlData *m_user;
    static CkuvAbstractControlData *m_moldset;
    static std::map<int, CkuvAbstractControlData *> m_customs;

private:
    CkuvControlDataFactory();
    ~CkuvControlDataFactory();
    static void destroy(bool onlyWithFactory);
    KUV_DISABLE_COPY(CkuvControlDataFactory)
};

} // namespace Zarvik
