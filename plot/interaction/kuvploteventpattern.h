#pragma once
#include "kernel/kuvglobal.h"
#include "kernel/kuvvector.h"
#include "window/kuvwindowevents.h"

namespace Zarvik {

class CkuvMouseEvent;
class CkuvKeyEvent;

// The buttons and keys that mean "select", "abort", "move" and so on for pickers, and the test
// whether an event matches one of them. Modifiers are the bits of the events' modifier word
// (KUV::KeyboardModifier).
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
        explicit MousePattern(int b = 0, int m = NoModifier) : button(b), modifiers(m) {}
        int button;
        int modifiers;
    };
    struct KeyPattern {
        explicit KeyPattern(int k = 0, int m = NoModifier) : key(k), modifiers(m) {}
        int key;
        int modifiers;
    };

    CkuvPlotEventPattern();
    virtual ~CkuvPlotEventPattern();

    void initMousePattern(int numButtons);
    void initKeyPattern();

    void setMousePattern(MousePatternCode code, int button, int modifiers = NoModifier);
    void setKeyPattern(KeyPatternCode code, int key, int modifiers = NoModifier);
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
