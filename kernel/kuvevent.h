#pragma once
// Events delivered to objects, and the kernel's own event classes.

#include "kernel/kuvglobal.h"
#include "kernel/variant/kuvvariant.h"

#include <string>

namespace Zarvik {

class CkuvObject;
class CkuvEventLoop;
class CkuvThreadInfo;

class KUV_EXPORT CkuvEvent {
public:
    // One numbering for every library: the kernel's own types and those
    // the window library delivers to widgets. Numbers are fixed; never renumber.
    enum KUVType {
        None = 0,
        Timer = 1,
        MouseButtonPress = 2,
        MouseButtonRelease = 3,
        MouseButtonDblClick = 4,
        MouseMove = 5,
        KeyPress = 6,
        KeyRelease = 7,
        Wheel = 31,
        Enter = 35,
        Leave = 36,
        Paint = 37,
        Move = 38,
        Resize = 39,
        Create = 40,
        Destroy = 41,
        Show = 42,
        Hide = 43,
        UpdateRequest = 44,
        Close = 45,
        Quit = 46,
        PaintOnScreen = 47,
        SockAct = 50,
        DataSensor = 51,
        ActivationChange = 55,
        WindowActivate = 56,
        WindowDeactivate = 57,
        LayoutDirectionChange = 59,
        WindowTitleChange = 60,
        ApplicationFontChange = 65,
        ApplicationLayoutDirectionChange = 66,
        ApplicationPaletteChange = 67,
        PaletteChange = 68,
        FontChange = 69,
        StyleChange = 70,
        ThreadChange = 71,
        ShowWindowRequest = 73,
        LayoutRequest = 76,
        FocusIn = 100,
        FocusOut = 101,
        EnabledChange = 102,
        ShowToParent = 103,
        HideToParent = 104,
        ZOrderChange = 126,
        WindowBlocked = 127,
        WindowUnblocked = 128,
        WindowStateChange = 130,
        SwipeBegin = 214,
        SwipeUpdate = 215,
        SwipeEnd = 216,
        ChildPolished = 239,
        ChildAdded = 240,
        ChildRemoved = 241,
        ParentChange = 242,
        ParentAboutToChange = 243,
        UpdateLater = 245,
        RepaintSurface = 246,
        InvokeMethod = 252,
        PolishRequest = 253,
        Polish = 254,
        LanguageChange = 255,
        DeferredDelete = 256,
        User = 1000,
        MaxUser = 65535
    };

    explicit CkuvEvent(KUVType type)
        : m_type(type), m_loop(nullptr), m_posted(false), m_spontaneous(false), m_accepted(true)
    {
    }
    explicit CkuvEvent(int type) : CkuvEvent(static_cast<KUVType>(type)) {}
    virtual ~CkuvEvent();
    KUV_DISABLE_COPY(CkuvEvent)

    KUVType type() const { return m_type; }
    bool spontaneous() const { return m_spontaneous; }
    bool isPosted() const { return m_posted; }
    bool isAccepted() const { return m_accepted; }
    void setAccepted(bool a) { m_accepted = a; }
    void accept() { m_accepted = true; }
    void ignore() { m_accepted = false; }

protected:
    KUVType m_type;

private:
    friend class CkuvApplicationPlus;
    friend class CkuvApplicationPlusPrivate;
    friend class CkuvThreadInfo;
    friend class CkuvObjectPrivate;
    CkuvEventLoop *m_loop;
    // The thread record whose queue holds the event while it is posted (set
    // and cleared with m_posted, under that queue's mutex): deleting a posted
    // event takes it out of that queue, whichever thread deletes it.
    CkuvThreadInfo *m_queue = nullptr;
    bool m_posted;
    bool m_spontaneous;
    bool m_accepted;
};

class KUV_EXPORT CkuvTimerEvent : public CkuvEvent {
public:
    explicit CkuvTimerEvent(int timerId) : CkuvEvent(Timer), m_id(timerId) {}
    int timerId() const { return m_id; }

private:
    int m_id;
};

class KUV_EXPORT CkuvChildEvent : public CkuvEvent {
public:
    CkuvChildEvent(KUVType type, CkuvObject *child) : CkuvEvent(type), m_child(child) {}
    CkuvObject *child() const { return m_child; }
    bool added() const { return type() == ChildAdded; }
    bool removed() const { return type() == ChildRemoved; }

private:
    CkuvObject *m_child;
};

// Asynchronous property write. Owns a copy of the name, so the caller's
// text may go away before delivery.
class KUV_EXPORT CkuvInvokeEvent : public CkuvEvent {
public:
    CkuvInvokeEvent(const char *name, const CkuvVariant &value)
        : CkuvEvent(InvokeMethod), m_name(name ? name : ""), m_value(value)
    {
    }
    const std::string &name() const { return m_name; }
    const CkuvVariant &value() const { return m_value; }

private:
    std::string m_name;
    CkuvVariant m_value;
};

class KUV_EXPORT CkuvCustomEvent : public CkuvEvent {
public:
    explicit CkuvCustomEvent(int type, void *data = nullptr) : CkuvEvent(type), m_data(data) {}
    void *data() const { return m_data; }
    void setData(void *data) { m_data = data; }

private:
    void *m_data;
};

} // namespace Zarvik
