#pragma once
// Base of every framework object: a tree of owned children, a name, a chain
// of class names, a thread, events, timers, named signals and properties.

#include "kernel/kuvevent.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/kuvmessagebus.h"
#include "kernel/kuvmetaproperty.h"
#include "kernel/variant/kuvvariant.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

namespace Zarvik {

class CkuvObjectPrivate;
class CkuvThread;
class CkuvDataSensorEvent;

// An empty base that forbids copying.
class CkuvNoCopyable {
protected:
    CkuvNoCopyable() = default;
    ~CkuvNoCopyable() = default;

public:
    CkuvNoCopyable(const CkuvNoCopyable &) = delete;
    CkuvNoCopyable &operator=(const CkuvNoCopyable &) = delete;
};

class KUV_EXPORT CkuvObject : public CkuvNoCopyable {
public:
    KUV_DECLARE_PRIVATE(CkuvObject)

    explicit CkuvObject(CkuvObject *parent = nullptr);
    virtual ~CkuvObject();

    virtual void setName(const std::string &name);
    virtual bool event(CkuvEvent *e);
    virtual bool eventFilter(CkuvObject *watched, CkuvEvent *e);
    virtual void timerEvent(CkuvTimerEvent *e);
    virtual void childEvent(CkuvChildEvent *e);
    virtual void customEvent(CkuvCustomEvent *e);
    virtual void dataSensorEvent(CkuvDataSensorEvent *e);
    virtual int winProc(unsigned int message, unsigned short wparam, unsigned int lparam);
    virtual bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv);

    // Tree.
    CkuvObject *parent() const;
    const CkuvList<CkuvObject *> &children() const;
    void setParent(CkuvObject *parent);
    bool isWidget() const;

    // Names.
    std::string name() const;
    std::string className() const { return m_className ? m_className : ""; }
    void storeherits(const char *name);
    bool inherits(const char *name) const;
    // Every name inherits() holds for.
    const CkuvList<const char *> &inheritedNames() const { return m_classNames; }

    // Threads.
    CkuvThread *thread() const;
    void moveToThread(CkuvThread *target);

    // Events.
    void installEventFilter(CkuvObject *filter);
    void removeEventFilter(CkuvObject *filter);
    void deleteLater();
    // Posts an asynchronous property write; the name is copied.
    static void invokeMethod(const CkuvObject *receiver, const char *name, const CkuvVariant &value);

    // Timers.
    int startTimer(int interval);
    bool killTimer(int id);
    void reregisterTimers(void *list);

    // Signals.
    bool blockSignals(bool block);
    bool signalsBlocked() const { return m_signalsBlocked; }
    // False while no slot was ever connected to this object's signals: an
    // emission then reaches nobody, and its arguments need not be built.
    bool mayHaveSlots() const { return m_bus && m_bus->topics.load(std::memory_order_acquire) != 0; }
    // False while no slot of the signal's topic was ever connected.
    bool mayHaveSlots(const CkuvSignal &signal) const
    {
        return m_bus && (m_bus->topics.load(std::memory_order_acquire) & signal.m_topicBit) != 0;
    }
    // False while an emission of the signal would do nothing: no slot of its
    // topic was ever connected, and no receiver has a current sender to set.
    bool emissionMayReach(const CkuvSignal &signal) const
    {
        return mayHaveSlots(signal) || m_hasReceivers.load(std::memory_order_relaxed);
    }
    // The object whose signal is being emitted to this one's slots, if any.
    CkuvObject *sender() const { return m_currentSender.load(std::memory_order_relaxed); }

    // Emits signal with the arguments; slots whose wrapper is exactly
    // std::function<void(A...)> run now, on this thread, in connection order.
    template <typename R, typename... A>
    void transmit(A... args, const char *signal);
    template <typename R, typename... A>
    void transmit(A... args, const std::string &signal)
    {
        transmit<R, A...>(args..., signal.c_str());
    }
    // The same for a signal resolved once (see CkuvSignal).
    template <typename R, typename... A>
    void transmit(A... args, const CkuvSignal &signal);

    // Properties by name through kuv_metacall.
    void setProperty(const std::string &name, void *value);
    bool property(const std::string &name, void **argv);
    bool findProperty(const std::string &name);
    // Typed access: the value is converted to the declared type of the
    // property; a value that cannot be converted is refused (false).
    bool setProperty(const std::string &name, const CkuvVariant &value);
    CkuvVariant property(const std::string &name);
    // Properties no class declares, held per object.
    void setDynamicProperty(const std::string &name, const CkuvVariant &value);
    CkuvVariant dynamicProperty(const std::string &name) const;
    bool findDynamicProperty(const std::string &name) const;

    // Message-bus registry.
    static CkuvMessageBus *installMessageBus(int id);
    static void removeMessageBus(int keep);
    static void setMessageBusInvalid(int id);

protected:
    CkuvObject(CkuvObjectPrivate *dd, CkuvObject *parent);

    CkuvObjectPrivate *d_ptr;
    const char *m_className;

private:
    friend class CkuvConnection;
    friend class CkuvApplicationPlus;
    friend class CkuvApplicationPlusPrivate;
    void construct(CkuvObject *parent, bool widgetLink);
    typedef void (*SlotThunk)(void *ctx, void *slot);
    void transmitCore(const char *signal, const std::type_info &wrapper, SlotThunk thunk, void *ctx);
    void transmitCore(const CkuvSignal &signal, const std::type_info &wrapper, SlotThunk thunk, void *ctx);
    void passReceivers();
    bool typedWrite(const std::string &name, const CkuvVariant &value, bool dynamicFallback);

    CkuvMessageBus *m_bus;
    // The connection graph; guarded by one process-wide lock (see
    // CkuvConnection), as a connection changes lists of two objects.
    CkuvList<CkuvObject *> m_senders;
    CkuvList<CkuvObject *> m_receivers;
    CkuvList<MessageData> m_slotRecords;
    // Whether m_receivers holds an object, so an emission with none skips the graph lock.
    std::atomic<bool> m_hasReceivers;
    CkuvList<const char *> m_classNames;
    bool m_signalsBlocked;
    std::atomic<CkuvObject *> m_currentSender;
};

namespace kuvdetail {
// Runs one slot of an emission: ctx is the emission's call of the slot wrapper.
template <typename Call>
void callSlot(void *ctx, void *slot)
{
    (*static_cast<Call *>(ctx))(slot);
}
// Each call runs a copy of the held wrapper: a slot keeps no state from one
// emission to the next, and the copy stays whole while the slot erases or
// replaces its own connection.
template <typename Wrapper, typename... A>
void callCopy(void *slot, A &...args)
{
    Wrapper copy(*static_cast<const Wrapper *>(slot));
    copy(args...);
}
} // namespace kuvdetail

template <typename R, typename... A>
void CkuvObject::transmit(A... args, const char *signal)
{
    // No slot was ever connected, so there is no receiver either.
    if (!mayHaveSlots())
        return;
    typedef std::function<void(A...)> Wrapper;
    auto call = [&](void *slot) { kuvdetail::callCopy<Wrapper>(slot, args...); };
    transmitCore(signal, typeid(Wrapper), &kuvdetail::callSlot<decltype(call)>, &call);
}

template <typename R, typename... A>
void CkuvObject::transmit(A... args, const CkuvSignal &signal)
{
    if (!emissionMayReach(signal))
        return;
    typedef std::function<void(A...)> Wrapper;
    auto call = [&](void *slot) { kuvdetail::callCopy<Wrapper>(slot, args...); };
    transmitCore(signal, typeid(Wrapper), &kuvdetail::callSlot<decltype(call)>, &call);
}

} // namespace Zarvik
