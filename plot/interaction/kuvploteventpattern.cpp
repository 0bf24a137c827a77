/*
 * Keeps one table of mouse buttons and one of keys, each entry with its modifiers, and tells
 * whether an event matches the entry stored under a code. The constructor fills both tables with
 * defaults; the setters replace single entries or a whole table. A lookup by code checks the range
 * and then hands the entry to a virtual overload, so a subclass can change the comparison without
 * touching the tables.
 */
#include "plot/interaction/kuvploteventpattern.h"
#include "window/kuvwindowevents.h"

namespace Zarvik {

namespace {
const int LeftButton = 1, RightButton = 2, MidButton = 4;
}

CkuvPlotEventPattern::CkuvPlotEventPattern() : m_mousePattern(MousePatternCount), m_keyPattern(KeyPatternCount)
{
    initKeyPattern();
    initMousePattern(3);
}

CkuvPlotEventPattern::~CkuvPlotEventPattern() {}

// Picks 1 to 3 differ by button as far as the mouse has enough of them, then by modifier; picks 4
// to 6 repeat them with Shift. With one button, MousePick2 is Ctrl+left, so MousePick5 is
// Ctrl+Shift+left. A count other than 1 or 2 gets the three-button layout.
void CkuvPlotEventPattern::initMousePattern(int numButtons)
{
    // setMousePattern() drops codes past the table's end, so the size must be right before entries
    // are set.
    m_mousePattern.resize(MousePatternCount);
    switch (numButtons) {
    case 1:
        setMousePattern(MousePick1, LeftButton);
        setMousePattern(MousePick2, LeftButton, ControlModifier);
        setMousePattern(MousePick3, LeftButton, AltModifier);
        break;
    case 2:
        setMousePattern(MousePick1, LeftButton);
        setMousePattern(MousePick2, RightButton);
        setMousePattern(MousePick3, LeftButton, AltModifier);
        break;
    default:
        setMousePattern(MousePick1, LeftButton);
        setMousePattern(MousePick2, RightButton);
        setMousePattern(MousePick3, MidButton);
    }
    for (int i = 0; i < 3; ++i)
        setMousePattern(MousePatternCode(MousePick4 + i), m_mousePattern[i].button, m_mousePattern[i].modifiers | ShiftModifier);
}

void CkuvPlotEventPattern::initKeyPattern()
{
    m_keyPattern.resize(KeyPatternCount);
    setKeyPattern(KeyConfirm, KUV::KeyReturn);
    setKeyPattern(KeyConfirmAlt, KUV::KeySpace);
    setKeyPattern(KeyCancel, KUV::KeyEscape);
    setKeyPattern(KeyMoveLeft, KUV::KeyLeft);
    setKeyPattern(KeyMoveRight, KUV::KeyRight);
    setKeyPattern(KeyMoveUp, KUV::KeyUp);
    setKeyPattern(KeyMoveDown, KUV::KeyDown);
    setKeyPattern(KeyForward, '+');
    setKeyPattern(KeyBack, '-');
    // Escape also stands for KeyCancel, so one press matches both codes and the caller's order of
    // tests decides.
    setKeyPattern(KeyReset, KUV::KeyEscape);
}

void CkuvPlotEventPattern::setMousePattern(MousePatternCode code, int button, CkuvFlags<KUV::KeyboardModifier> modifiers)
{
    if (code >= 0 && code < MousePatternCount && code < m_mousePattern.size())
        m_mousePattern[code] = MousePattern(button, modifiers);
}

void CkuvPlotEventPattern::setMousePattern(MousePatternCode code, int button, int modifiers)
{
    setMousePattern(code, button, CkuvFlags<KUV::KeyboardModifier>(CkuvFlag(modifiers)));
}

void CkuvPlotEventPattern::setKeyPattern(KeyPatternCode code, int key, CkuvFlags<KUV::KeyboardModifier> modifiers)
{
    if (code >= 0 && code < KeyPatternCount && code < m_keyPattern.size())
        m_keyPattern[code] = KeyPattern(key, modifiers);
}

void CkuvPlotEventPattern::setKeyPattern(KeyPatternCode code, int key, int modifiers)
{
    setKeyPattern(code, key, CkuvFlags<KUV::KeyboardModifier>(CkuvFlag(modifiers)));
}

// The length is not checked here: codes past the end of a shorter table match nothing, and cannot
// be set singly until initMousePattern() restores the size.
void CkuvPlotEventPattern::setMousePattern(const CkuvVector<MousePattern> &pattern) { m_mousePattern = pattern; }
void CkuvPlotEventPattern::setKeyPattern(const CkuvVector<KeyPattern> &pattern) { m_keyPattern = pattern; }
const CkuvVector<CkuvPlotEventPattern::MousePattern> &CkuvPlotEventPattern::mousePattern() const { return m_mousePattern; }
const CkuvVector<CkuvPlotEventPattern::KeyPattern> &CkuvPlotEventPattern::keyPattern() const { return m_keyPattern; }

bool CkuvPlotEventPattern::mouseMatch(MousePatternCode code, const CkuvMouseEvent *event) const
{
    if (code < 0 || code >= MousePatternCount || code >= m_mousePattern.size())
        return false;
    return mouseMatch(m_mousePattern[code], event);
}

bool CkuvPlotEventPattern::keyMatch(KeyPatternCode code, const CkuvKeyEvent *event) const
{
    if (code < 0 || code >= KeyPatternCount || code >= m_keyPattern.size())
        return false;
    return keyMatch(m_keyPattern[code], event);
}

bool CkuvPlotEventPattern::mouseMatch(const MousePattern &pattern, const CkuvMouseEvent *event) const
{
    if (!event)
        return false;
    // Bits outside ModifierMask are ignored on both sides; the others must be equal, so an extra
    // Ctrl prevents a match.
    return event->button() == pattern.button && (event->modifiers() & ModifierMask) == (pattern.modifiers & ModifierMask);
}

bool CkuvPlotEventPattern::keyMatch(const KeyPattern &pattern, const CkuvKeyEvent *event) const
{
    if (!event || event->key() != pattern.key)
        return false;
    int held = event->modifiers() & ModifierMask;
    // Printable keys (below the special keys) may need Shift to type.
    if (pattern.key < KUV::KeyEscape && !(pattern.modifiers & ShiftModifier))
        held &= ~ShiftModifier;
    // With the default keys, Shift and '+' match KeyForward because Shift was cleared above, but
    // Ctrl and '+' do not.
    return held == (pattern.modifiers & ModifierMask);
}

} // namespace Zarvik
