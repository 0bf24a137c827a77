/*
 * Wraps an editing model in a widget: the model object holds the text, cursor, selection and
 * scroll offset, and the widget itself keeps just the attribute buffer. Event handlers turn
 * pointer pixels into text positions and hand them, with the typed characters, to the model.
 * Painting then reads the display string, cursor and scroll offset back from it. The scroll offset
 * is set while painting and used by later hit tests, so a pointer position is read against the
 * text as last drawn.
 */
#pragma once
// The one-line text editor: text under an echo mode, cursor and selection,
// maximum length, input masks, validation, undo and redo, and the widget
// that takes keys and the pointer and draws the text with a blinking cursor.
// Text crosses this interface as UTF-8.

#include "kernel/kuvflags.h"
#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvLineEditPrivate;
class CkuvPainter;
class CkuvPointF;
struct CkuvStyleOptionFrame;
class CkuvValidator;

class KUV_EXPORT CkuvLineEdit : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvLineEdit)

    enum EchoMode { Normal = 0, NoEcho = 1, Password = 2, PasswordEchoOnEdit = 3 };
    enum CursorMode { CursorStop = 0, CursorWord = 1 };
    // With a single value there is nothing to choose, and the conversion functions leave this
    // parameter unnamed and unused.
    enum CursorPosition { CursorBetween = 0 };

    explicit CkuvLineEdit(CkuvWidget *parent = nullptr);
    CkuvLineEdit(const std::string &text, CkuvWidget *parent = nullptr);
    ~CkuvLineEdit() override;

    std::string text() const;
    void setText(const std::string &text);
    std::string displayText() const;
    int maxLength() const;
    void setMaxLength(int n);
    EchoMode echoMode() const;
    void setEchoMode(EchoMode mode);
    std::string inputMask() const;
    void setInputMask(const std::string &mask);
    const CkuvValidator *validator() const;
    void setValidator(const CkuvValidator *validator);
    bool hasAcceptableInput() const;
    bool isModified() const;
    void setModified(bool modified);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool dragEnabled() const;
    void setDragEnabled(bool on);
    bool hasFrame() const;
    void setFrame(bool on);
    KUV::Alignment alignment() const;
    void setAlignment(int alignment);
    // Takes typed flags without a cast at the call site; the int overload keeps just the low eight
    // bits.
    void setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment) { setAlignment(int(alignment)); }

    int cursorPosition() const;
    void setCursorPosition(int pos);
    // Uses the x coordinate alone; a point left of the text gives 0.
    int cursorPositionAt(const CkuvPoint &p);
    // A negative count moves the other way, which is how the arrow keys share this one call.
    void cursorForward(bool select, int count = 1);
    void cursorBackward(bool select, int count = 1);
    void cursorWordForward(bool select);
    void cursorWordBackward(bool select);
    void home(bool select);
    void end(bool select);

    bool hasSelectedText() const;
    std::string selectedText() const;
    int selectionStart() const;
    void setSelection(int start, int length);
    void selectAll();
    void deselect();

    void insert(const std::string &text);
    void backspace();
    void del();
    void clear();
    void undo();
    void redo();
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

    // One byte per display character: bit 1 white space, bit 2 cursor stop,
    // bit 3 line separator.
    const char *attributes();

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;

private:
    friend class CkuvLineEditPrivate;
    void init(const std::string &text);
    CkuvStyleOptionFrame getStyleOption() const;
    void setCursorVisible(bool visible);
    int cursorToX(CkuvPainter *painter, int pos, CursorPosition = CursorBetween) const;
    int xToCursor(CkuvPainter *painter, int x, CursorPosition = CursorBetween) const;
    // Returns -1 for an empty display or a point left of the text; xToPos() turns that into 0.
    int xToPosInternal(int x, CursorPosition = CursorBetween) const;
    int xToPos(int x, CursorPosition = CursorBetween) const;
    void drawCursor(CkuvPainter *painter, const CkuvPointF &origin, int pos);

    // Owned by the widget and released with delete[], so it has to come from new[].
    char *m_attributes = nullptr;
    int m_attributesLength = 0;
};

} // namespace Zarvik
