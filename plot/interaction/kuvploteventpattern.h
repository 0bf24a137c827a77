#pragma once
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvvector.h"
#include "window/kuvwindowevents.h"

namespace Zarvik {

class CkuvMouseEvent;
class CkuvKeyEvent;

// The buttons and keys that mean "select", "abort", "move" and so on for pickers, and the test
// whether an event matches one of them. Modifiers are flags of the events' modifier word
// (KUV::KeyboardModifier); where an int gives them, its bits are taken as they are.
class KUV_EXPORT CkuvPlotEventPattern {
public:
    enum MousePatternCode : int { MousePick1 = 0, MousePick2, MousePick3, MousePick4, MousePick5, MousePick6, MousePatternCount };
    enum KeyPatternCode : int {
        KeyConfirm = 0,
        KeyConfirmAlt,
        KeyCancel,
        KeyMoveLeft,
        KeyMoveRight,
        KeyMoveUp,
        KeyMoveDown,
        KeyForward,
        KeyBack,
        KeyReset,
        KeyPatternCount
    };
    enum Modifier { NoModifier = KUV::NoModifier, ShiftModifier = KUV::ShiftModifier, ControlModifier = KUV::ControlModifier,
                    AltModifier = KUV::AltModifier,
                    MetaModifier = 0x10000000, ModifierMask = 0x1e000000 };

    struct MousePattern {
        explicit MousePattern(int b = 0, CkuvFlags<KUV::KeyboardModifier> m = CkuvFlags<KUV::KeyboardModifier>())
            : button(b), modifiers(m)
        {
        }
        explicit MousePattern(int b, int m) : button(b), modifiers(CkuvFlag(m)) {}
        int button;
        CkuvFlags<KUV::KeyboardModifier> modifiers;
    };
    struct KeyPattern {
        explicit KeyPattern(int k = 0, CkuvFlags<KUV::KeyboardModifier> m = CkuvFlags<KUV::KeyboardModifier>())
            : key(k), modifiers(m)
        {
        }
        explicit KeyPattern(int k, int m) : key(k), modifiers(CkuvFlag(m)) {}
        int key;
        CkuvFlags<KUV::KeyboardModifier> modifiers;
    };

    CkuvPlotEventPattern();
    virtual ~CkuvPlotEventPattern();

    void initMousePattern(int numButtons);
    void initKeyPattern();

    void setMousePattern(MousePatternCode code, int button,
                         CkuvFlags<KUV::KeyboardModifier> modifiers = CkuvFlags<KUV::KeyboardModifier>());
    void setMousePattern(MousePatternCode code, int button, int modifiers);
    void setKeyPattern(KeyPatternCode code, int key,
                       CkuvFlags<KUV::KeyboardModifier> modifiers = CkuvFlags<KUV::KeyboardModifier>());
    void setKeyPattern(KeyPatternCode code, int key, int modifiers);
    void setMousePattern(const CkuvVector<MousePattern> &pattern);
    void setKeyPattern(const CkuvVector<KeyPattern> &pattern);
    const CkuvVector<MousePattern> &mousePattern() const;
    const CkuvVector<KeyPattern> &keyPattern() const;

    bool mouseMatch(MousePatternCode code, const CkuvMouseEvent *event) const;
    bool keyMatch(KeyPatternCode code, const CkuvKeyEvent *event) const;

protected:
    // An entry matches when button (key) and the held modifiers are the entry's; for printable
    // keys a shift that the entry does not ask for is not counted ('+' needs shift on many
    // keyboards).
    virtual bool mouseMatch(const MousePattern &pattern, const CkuvMouseEvent *event) const;
    virtual bool keyMatch(const KeyPattern &pattern, const CkuvKeyEvent *event) const;

private:
    CkuvVector<MousePattern> m_mousePattern;
    CkuvVector<KeyPattern> m_keyPattern;
};


} // namespace Zarvik
