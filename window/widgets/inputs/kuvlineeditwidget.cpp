// The widget side of the line edit: construction, properties, keys, the
// pointer, focus and blinking, painting with horizontal scrolling, and the
// size hints.

#include "window/widgets/inputs/kuvlineedit.h"

#include "kernel/kuvevent.h"
#include "kernel/kuvpointer.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "window/kuvcursor.h"
#include "window/kuvwindowevents.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"
#include "window/widgets/inputs/kuvlineedit_p.h"
#include "window/widgets/inputs/kuvvalidator.h"

#include <algorithm>

namespace Zarvik {

namespace {


// Painting passes its painter, while hit testing has none and measures from the font alone.
int measure(CkuvPainter *painter, const CkuvFont &font, const std::string &text)
{
    if (text.empty())
        return 0;
    return painter ? painter->metricsText(text) : CkuvPainter::textWidth(font, text);
}

} // namespace

CkuvLineEdit::CkuvLineEdit(CkuvWidget *parent) : CkuvLineEdit(std::string(), parent) {}

// The private object goes to the base constructor, so d_func() is usable by the time init() runs.
CkuvLineEdit::CkuvLineEdit(const std::string &text, CkuvWidget *parent)
    : CkuvWidget(new CkuvLineEditPrivate, parent, 0)
{
    m_className = "CkuvLineEdit";
    storeherits("CkuvLineEdit");
    init(text);
}

CkuvLineEdit::~CkuvLineEdit()
{
    KUV_D(CkuvLineEdit);
    // A value of -1 means focused without a timer, so there is nothing to kill then.
    if (d->blinkTimer > 0)
        killTimer(d->blinkTimer);
    delete[] m_attributes;
}

void CkuvLineEdit::init(const std::string &text)
{
    KUV_D(CkuvLineEdit);
    setCursor(CkuvCursor(4));
    setFocusPolicy(KUV::StrongFocus);
    setAttribute(KUV::WA_InputMethodEnabled);
    // A size policy already set on the widget is kept; otherwise the edit stretches sideways and
    // keeps its height.
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy))
        d->createWidExtra()->sizePolicy = CkuvSizePolicy(CkuvSizePolicy::Expanding, CkuvSizePolicy::Fixed);
    setBackgroundRole(CkuvPalette::Base);
    setAttribute(KUV::WA_KeyCompression);
    setAttribute(KUV::WA_MouseTracking);
    // Stored directly instead of through setText(), so construction does not run the change
    // handling. The layout has to be refreshed after the text is in place, and the cursor starts
    // behind the last character.
    d->text = CkuvString::fromStdString(text);
    d->updateTextLayout();
    d->cursor = d->text.size();
}

// Reports the style's frame width even when the frame is off; paintEvent() and the size hints work
// out their own width, which is then 0.
CkuvStyleOptionFrame CkuvLineEdit::getStyleOption() const
{
    CkuvStyleOptionFrame opt;
    opt.rect = CkuvRect(0, 0, width(), height());
    opt.palette = kuvControlPalette(this);
    opt.font = kuvControlFont(this);
    opt.lineWidth = kuvControlStyle(this)->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth);
    opt.midLineWidth = 0;
    opt.state = CkuvStyleOption::StateSunken;
    return opt;
}

bool CkuvLineEdit::hasFrame() const { return d_func()->frame; }

void CkuvLineEdit::setFrame(bool on)
{
    d_func()->frame = on;
    update();
    // The size hints include the frame width, so the layout has to ask for them again.
    updateGeometry();
}

KUV::Alignment CkuvLineEdit::alignment() const { return KUV::Alignment(CkuvFlag(int(d_func()->alignment))); }

void CkuvLineEdit::setAlignment(int alignment)
{
    // The field is eight bits wide; higher bits are dropped here on purpose rather than by the
    // assignment.
    d_func()->alignment = unsigned(alignment) & 0xFFu;
    update();
}

int CkuvLineEdit::cursorPositionAt(const CkuvPoint &p) { return xToPos(p.x()); }

// ---------------------------------------------------------------- properties

namespace {

typedef CkuvControlProperty<CkuvLineEdit> Property;
template <class T>
T &v(void *p)
{
    return kuvPropertyValue<T>(p);
}

// Each row gives name, type, getter and setter; a null setter marks a property that can only be
// read. echoMode and alignment travel as int, so callers must supply int storage for them.
const Property lineEditProperties[] = {
    {"inputMask", "std::string", [](CkuvLineEdit *w, void *p) { v<std::string>(p) = w->inputMask(); },
     [](CkuvLineEdit *w, void *p) { w->setInputMask(v<std::string>(p)); }},
    {"text", "std::string", [](CkuvLineEdit *w, void *p) { v<std::string>(p) = w->text(); },
     [](CkuvLineEdit *w, void *p) { w->setText(v<std::string>(p)); }},
    {"maxLength", "int", [](CkuvLineEdit *w, void *p) { v<int>(p) = w->maxLength(); },
     [](CkuvLineEdit *w, void *p) { w->setMaxLength(v<int>(p)); }},
    {"frame", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->hasFrame(); },
     [](CkuvLineEdit *w, void *p) { w->setFrame(v<bool>(p)); }},
    {"echoMode", "EchoMode", [](CkuvLineEdit *w, void *p) { v<int>(p) = int(w->echoMode()); },
     [](CkuvLineEdit *w, void *p) { w->setEchoMode(CkuvLineEdit::EchoMode(v<int>(p))); }},
    {"displayText", "std::string", [](CkuvLineEdit *w, void *p) { v<std::string>(p) = w->displayText(); },
     nullptr},
    {"cursorPosition", "int", [](CkuvLineEdit *w, void *p) { v<int>(p) = w->cursorPosition(); },
     [](CkuvLineEdit *w, void *p) { w->setCursorPosition(v<int>(p)); }},
    {"alignment", "KUV::Alignment", [](CkuvLineEdit *w, void *p) { v<int>(p) = w->alignment(); },
     [](CkuvLineEdit *w, void *p) { w->setAlignment(v<int>(p)); }},
    {"hasSelectedText", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->hasSelectedText(); }, nullptr},
    {"selectedText", "std::string", [](CkuvLineEdit *w, void *p) { v<std::string>(p) = w->selectedText(); },
     nullptr},
    {"readOnly", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->isReadOnly(); },
     [](CkuvLineEdit *w, void *p) { w->setReadOnly(v<bool>(p)); }},
    {"undoAvailable", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->isUndoAvailable(); }, nullptr},
    {"redoAvailable", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->isRedoAvailable(); }, nullptr},
    {"acceptableInput", "bool", [](CkuvLineEdit *w, void *p) { v<bool>(p) = w->hasAcceptableInput(); }, nullptr},
};

} // namespace

bool CkuvLineEdit::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    bool handled = false;
    // The handled flag is kept apart from the result, so that a false result for a property in
    // this table is not mistaken for an unknown name, which goes on to the base class.
    const bool r = kuvControlMetacall(this, lineEditProperties, call, name, argv, &handled);
    return handled ? r : CkuvWidget::kuv_metacall(call, name, argv);
}

// ------------------------------------------------------------------- events

bool CkuvLineEdit::event(CkuvEvent *e)
{
    KUV_D(CkuvLineEdit);
    if (e->type() == CkuvEvent::Timer) {
        const int id = static_cast<CkuvTimerEvent *>(e)->timerId();
        // The test for a positive id keeps the 0 and -1 states of blinkTimer from matching. A tick
        // flips the cursor, except while text is selected and the style does not want blinking
        // then.
        if (id == d->blinkTimer && id > 0) {
            const CkuvStyleOptionFrame opt = getStyleOption();
            if (!(d->hasSelection() &&
                  !kuvControlStyle(this)->styleHint(CkuvBaseStyle::HintBlinkCursorWhenTextSelected, &opt, this)))
                setCursorVisible(!d->cursorVisible);
        } else if (id == d->tripleClickTimer.timerId()) {
            // Makes the timer fire once: after this a press places the cursor again instead of
            // selecting everything.
            d->tripleClickTimer.stop();
        }
    }
    return CkuvWidget::event(e);
}

// Keys handled inside the switch come before the read-only test, so moving the cursor still works
// in a read-only edit. Those that change text check readOnly themselves. Whatever is left is
// inserted if it is a printable character.
void CkuvLineEdit::keyPressEvent(CkuvKeyEvent *e)
{
    KUV_D(CkuvLineEdit);
    // Shows the cursor at once instead of waiting for the next blink tick.
    setCursorVisible(true);
    const int key = e->key();
    const bool rtl = layoutDirection() == 1;
    switch (key) {
    case KUV::KeyBackspace:
        // The key is accepted even when read-only, though nothing is removed.
        if (!d->readOnly)
            backspace();
        e->accept();
        return;
    case KUV::KeyReturn:
    case KUV::KeyEnter: {
        // A slot connected to either signal may delete this widget, so the guard is asked before
        // the widget is used again.
        CkuvPointer<CkuvObject> guard(this);
        if (hasAcceptableInput()) {
            transmit<void>("returnPressed()");
            if (!guard.isNull())
                transmit<void>("editingFinished()");
        } else {
            // The validator works on copies, since it may alter both text and cursor. The edit
            // itself changes only once the repaired text has passed.
            std::string copy = d->text.toStdString();
            int cursorCopy = d->cursor;
            if (d->validator && d->validator->validate(copy, cursorCopy) != CkuvValidator::Acceptable)
                d->validator->fixup(copy);
            const CkuvString fixed = CkuvString::fromStdString(copy);
            // The repaired text is tested again; if it still fails, the edit keeps its text and
            // neither signal is sent.
            if (d->hasAcceptableInput(fixed)) {
                // Skips the write when the validator changed nothing, which avoids a needless text
                // change.
                if (d->validator && (!(fixed == d->text) || cursorCopy != d->cursor))
                    d->setText(fixed, cursorCopy, true);
                if (!guard.isNull())
                    transmit<void>("returnPressed()");
                if (!guard.isNull())
                    transmit<void>("editingFinished()");
            }
        }
        // Return stays ignored even when the signals were sent, unlike the other keys handled
        // here. No member may be used from here on, as the widget can be gone.
        e->ignore();
        return;
    }
    case KUV::KeyInsert:
    case KUV::KeyShift:
        e->accept();
        return;
    case KUV::KeyHome:
        d->moveCursor(0, false);
        e->accept();
        return;
    case KUV::KeyEnd:
        d->moveCursor(d->text.size(), false);
        e->accept();
        return;
    case KUV::KeyLeft:
        // Left means towards the visual left: a count of -1 in left-to-right layout, +1 in
        // right-to-left.
        cursorForward(false, rtl ? 1 : -1);
        e->accept();
        return;
    case KUV::KeyRight:
        cursorForward(false, rtl ? -1 : 1);
        e->accept();
        return;
    case KUV::KeyUndo:
        if (!d->readOnly)
            undo();
        e->accept();
        return;
    case KUV::KeyDirectionL:
    case KUV::KeyDirectionR:
        // Direction 1 is right-to-left, matching the test at the top of this function. The layout
        // is refreshed afterwards because it may depend on the direction.
        setLayoutDirection(key == KUV::KeyDirectionR ? 1 : 0);
        d->updateTextLayout();
        update();
        e->accept();
        return;
    default:
        break;
    }
    if (d->readOnly) {
        e->ignore();
        return;
    }
    // A bare modifier returns without accepting or ignoring, leaving the event's state as it
    // arrived.
    if (key == KUV::KeyControl || key == KUV::KeyAlt)
        return;
    const CkuvChar c(e->character());
    if (!c.isNull() && c.isPrint()) {
        insert(CkuvString(c).toStdString());
        e->accept();
    } else {
        e->ignore();
    }
}

void CkuvLineEdit::mousePressEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvLineEdit);
    // Button 2 leaves the cursor and selection as they are.
    if (e->button() == 2)
        return;
    // The timer runs after a double click, so a press while it is active is the third click and
    // selects the whole text.
    if (d->tripleClickTimer.isActive())
        selectAll();
    else
        d->moveCursor(xToPos(e->x()), false);
}

void CkuvLineEdit::mouseMoveEvent(CkuvMouseEvent *e)
{
    // Mouse tracking is on, so moves arrive with no button down as well; only a drag with button 1
    // may extend the selection.
    if (e->buttons() & 1)
        d_func()->moveCursor(xToPos(e->x()), true);
}

// Selects the word under the pointer by moving to its start and then extending to its end. In "foo
// bar" with a click at 1, the start is 0; if the next word stop is 4, trimming the space gives 3
// and "foo" is selected.
void CkuvLineEdit::mouseDoubleClickEvent(CkuvMouseEvent *e)
{
    KUV_D(CkuvLineEdit);
    if (e->button() != 1)
        return;
    // The old selection must go before the cursor is assigned directly, or the new one would not
    // start at the word.
    deselect();
    d->cursor = xToPos(e->x());
    d->cursor = d->previousCursorPosition(d->cursor, CursorWord);
    int end = d->nextCursorPosition(d->cursor, CursorWord);
    // Steps back over trailing white space. The loop stops at the cursor, so a run of blanks
    // cannot push the end before the start.
    while (end > d->cursor && end - 1 < d->text.size() && d->text.at(end - 1).isSpace())
        --end;
    d->moveCursor(end, true);
    d->tripleClickTimer.start(CkuvApplication::doubleClickInterval(), this);
}

void CkuvLineEdit::mouseReleaseEvent(CkuvMouseEvent *) {}

void CkuvLineEdit::focusInEvent(CkuvFocusEvent *e)
{
    KUV_D(CkuvLineEdit);
    const int r = e->reason();
    if (r == 1 || r == 2 || r == 5) {
        // With a mask the cursor goes to the first position open for input, or to maxLength if
        // findInMask() reports -1. Without one the whole text is selected, unless a selection
        // already exists.
        if (d->maskData) {
            const int first = d->findInMask(0, true, false);
            const int pos = first == -1 ? d->maxLength : first;
            d->moveCursor(pos, false);
            d->separator = pos != 0;
        } else if (!d->hasSelection()) {
            selectAll();
        }
    }
    // This has to come before the cursor is shown, because setCursorVisible() leaves the flag
    // alone while blinkTimer is 0.
    if (d->blinkTimer == 0) {
        const int t = CkuvApplication::cursorTwinkingTime();
        // A full blink is one shown and one hidden phase, so the timer runs at half the period:
        // 1000 gives a tick at 500. A period of 0 stores -1, which still counts as focused.
        d->blinkTimer = t ? startTimer(t / 2) : -1;
    }
    if (d->hasSelection() || !d->display.isEmpty()) {
        const CkuvStyleOptionFrame opt = getStyleOption();
        setCursorVisible(kuvControlStyle(this)->styleHint(CkuvBaseStyle::HintBlinkCursorWhenTextSelected, &opt,
                                                          this) != 0);
    } else {
        setCursorVisible(true);
    }
    update();
}

void CkuvLineEdit::focusOutEvent(CkuvFocusEvent *e)
{
    KUV_D(CkuvLineEdit);
    const int r = e->reason();
    CkuvWidget *popup = CkuvApplication::activePopupWidget();
    const bool ownPopup = popup && popup->parentWidget() == this;
    // Reasons 3 and 4 keep the selection, and so does reason 0 while a popup belonging to this
    // edit is open.
    if (r != 3 && r != 4) {
        if (r != 0 || !ownPopup)
            deselect();
    }
    // Must run before blinkTimer is cleared: with 0 there, the visible flag could no longer be
    // switched off.
    setCursorVisible(false);
    if (d->blinkTimer > 0)
        killTimer(d->blinkTimer);
    d->blinkTimer = 0;
    // Editing is not treated as finished for reason 4 or while the edit's own popup is open, so no
    // signal is sent then.
    if (r != 4 && !ownPopup) {
        CkuvPointer<CkuvObject> guard(this);
        transmit<void>("editingFinished()");
        // A slot may have deleted the widget, in which case update() must not be called.
        if (guard.isNull())
            return;
    }
    update();
}

void CkuvLineEdit::changeEvent(CkuvEvent *e)
{
    if (e->type() == CkuvEvent::ActivationChange) {
        const CkuvPalette pal = kuvControlPalette(this);
        // Activation needs a repaint only if the active and inactive colours differ.
        if (!pal.isEqual(CkuvPalette::Active, CkuvPalette::Inactive))
            update();
    } else if (e->type() == CkuvEvent::FontChange) {
        d_func()->updateTextLayout();
    }
    CkuvWidget::changeEvent(e);
}

void CkuvLineEdit::setCursorVisible(bool visible)
{
    KUV_D(CkuvLineEdit);
    if (bool(d->cursorVisible) == visible)
        return;
    // Without focus blinkTimer is 0 and the flag keeps its value, so the cursor cannot be turned
    // on in an unfocused edit. The value -1 passes, which gives a steady cursor.
    if (d->blinkTimer != 0)
        d->cursorVisible = visible;
    update();
}

// ----------------------------------------------------------------- geometry

int CkuvLineEdit::cursorToX(CkuvPainter *painter, int pos, CursorPosition) const
{
    KUV_D(const CkuvLineEdit);
    if (pos <= 0)
        return 0;
    // Measures the display string rather than the text, so positions match what the echo mode
    // actually shows.
    return measure(painter, kuvControlFont(this), d->display.left(pos).toStdString());
}

// Binary search that relies on widths not shrinking as characters are added. With four characters
// 10 wide and x 25, the middle 1 has its right edge at 20, so lo becomes 2; the edge at 30 lies
// beyond x and the result is 2. It yields the character hit, not the nearest gap, and does not
// return the length of a non-empty text.
int CkuvLineEdit::xToCursor(CkuvPainter *painter, int x, CursorPosition) const
{
    KUV_D(const CkuvLineEdit);
    const int len = d->display.size();
    // The first character whose right edge lies beyond x.
    int lo = 0, hi = len - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cursorToX(painter, mid + 1) > x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int CkuvLineEdit::xToPosInternal(int x, CursorPosition) const
{
    KUV_D(const CkuvLineEdit);
    if (d->display.isEmpty())
        return -1;
    // Distance from the start of the text, with scrolling undone: x 10, left 2 and hscroll 30 give
    // 10 - (3 - 30) = 37.
    const int xx = x - (contentsRect().left() + 1 - d->hscroll);
    if (xx < 0)
        return -1;
    // The search cannot return the position after the last character, so it is handled here.
    if (xx >= cursorToX(nullptr, d->display.size()))
        return d->display.size();
    return xToCursor(nullptr, xx);
}

int CkuvLineEdit::xToPos(int x, CursorPosition cp) const
{
    const int pos = xToPosInternal(x, cp);
    return pos < 0 ? 0 : pos;
}

// ----------------------------------------------------------------- painting

void CkuvLineEdit::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvLineEdit);
    const CkuvBaseStyle *style = kuvControlStyle(this);
    CkuvPainter p(this);
    // The clip and font set below are undone by the matching restore() before the cursor is drawn.
    p.save();
    const int fw = d->frame ? style->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth) : 0;
    if (d->frame) {
        CkuvStyleOptionFrame frameOpt;
        kuvInitOption(&frameOpt, this);
        frameOpt.lineWidth = fw;
        frameOpt.midLineWidth = 0;
        frameOpt.state |= CkuvStyleOption::StateSunken;
        style->drawPrimitive(CkuvBaseStyle::PrimitiveFrameLineEdit, &frameOpt, &p, this);
    }
    CkuvStyleOptionFrame panel = getStyleOption();
    // getStyleOption() sets only the sunken state, so the enabled state is added for the panel.
    if (isEnabled())
        panel.state |= CkuvStyleOption::StateEnabled;
    style->drawPrimitive(CkuvBaseStyle::PrimitivePanelLineEdit, &panel, &p, this);

    CkuvFont font = kuvControlFont(this);
    p.setFont(font);
    const int w = width(), h = height();
    // Room for text: three pixels on the left and one on the right inside the frame. A width of
    // 100 with a frame of 2 gives 92.
    const int A = w - 2 * fw - 4;
    const int H = h - 2 * fw - 2;
    const CkuvRect textRect(fw + 3, fw + 1, A, H);
    const int cix = cursorToX(&p, d->cursor);
    // The extra pixel leaves room for the cursor behind the last character.
    const int W = cursorToX(&p, d->display.size()) + 1;
    // A reference, so the scrolling worked out here is stored for the next paint and for hit
    // testing.
    int &hs = d->hscroll;
    if (W > A) {
        // Scrolls no more than needed to keep the cursor in view. With A 100, cursor at 150 and hs
        // 0, hs becomes 51 and the cursor lands on pixel 99. The last case closes a gap at the
        // right after text was removed: W 121 and hs 60 give 22.
        if (cix - hs >= A)
            hs = cix - A + 1;
        else if (cix - hs < 0)
            hs = cix;
        else if (W - hs < A)
            hs = W - A + 1;
    } else {
        // Text that fits is placed by a negative offset, after the layout direction has been
        // applied to the alignment. With W 31 and A 100, right alignment gives -68 and centring
        // -34.
        const int align = CkuvBaseStyle::visualAlignment(layoutDirection(),
                                                         int(d->alignment)) & ~0x1F0;
        if (align & 0x2)
            hs = W - A + 1;
        else if (align & 0x4)
            hs = (W - A) / 2;
        else
            hs = 0;
    }
    // The text colour travels in the font, so the font has to be set on the painter a second time.
    font.setColor(kuvControlPalette(this).brush(CkuvPalette::Current, CkuvPalette::Text).color());
    p.setFont(font);
    if (!d->display.isEmpty() && A > 0 && H > 0) {
        p.setClipRect(textRect, KUV::IntersectClip);
        // If no vertical alignment bit is set, 0x80 is used instead.
        const int vertical = int(d->alignment) & 0xE0;
        p.drawText(CkuvRectF(fw + 3 - hs, fw + 1, W + 2, H), d->display.toStdString(), 0x1 | (vertical ? vertical : 0x80));
    }
    // Drops the text clip, so the cursor is not cut off at the edge of the text area.
    p.restore();
    if (!d->readOnly && d->cursorVisible) {
        const int x0 = fw + 3 - hs;
        // Centres the cursor on the font size: H 18 and size 12 put it (18 - 12 + 1) / 2 = 3
        // pixels below the top of the text area.
        const int y0 = fw + 1 + (H - font.fontSize() + 1) / 2;
        drawCursor(&p, CkuvPointF(x0, y0), d->cursor);
    }
}

void CkuvLineEdit::drawCursor(CkuvPainter *painter, const CkuvPointF &origin, int pos)
{
    const int x = int(origin.x()) + cursorToX(painter, pos);
    const int size = kuvControlFont(this).fontSize();
    painter->setPen(CkuvPen(CkuvRgba(255, 0, 0), 1));
    // The half pixel puts the one-pixel line on the centre of a pixel column, so it does not
    // straddle two.
    painter->drawLine(x + 0.5, origin.y(), x + 0.5, origin.y() + size);
}

// -------------------------------------------------------------- size hints

CkuvSize CkuvLineEdit::sizeHint() const
{
    const CkuvBaseStyle *style = kuvControlStyle(this);
    const int fs = kuvControlFont(this).fontSize();
    const int fw = d_func()->frame ? style->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth) : 0;
    const CkuvSize strut = CkuvApplication::globalStrut();
    // Nine font sizes wide plus the frame, but not below the global strut: size 12 with frame 2
    // asks for 110.
    const int w = std::max(9 * fs + fw, strut.width());
    // Fonts up to 13 share a height of 16 before the frame; larger ones get their size plus 2.
    const int h = std::max(fw + (fs > 13 ? fs + 2 : 16), strut.height());
    CkuvStyleOptionFrame opt;
    opt.rect = CkuvRect(0, 0, w, h);
    opt.palette = kuvControlPalette(this);
    opt.state = 0;
    // The style has the last word and may change the computed size.
    return style->sizeFromContents(CkuvBaseStyle::ContentsType(14), &opt, CkuvSize(w, h), this);
}

CkuvSize CkuvLineEdit::minimumSizeHint() const
{
    const int fs = kuvControlFont(this).fontSize();
    const int fw = d_func()->frame ? kuvControlStyle(this)->pixelMetric(CkuvBaseStyle::MetricDefaultFrameWidth) : 0;
    // Room for about one character, taken neither through the style nor the strut. Size 12 with
    // frame 2 gives 14 by 17; below size 12 the vertical margin stays at 2.
    return CkuvSize(fs + fw, fs + std::max(fs / 4, 2) + fw);
}

} // namespace Zarvik
