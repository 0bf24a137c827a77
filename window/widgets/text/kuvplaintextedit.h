#pragma once
// A multi-line editor and viewer of plain text for logs and notes: a scroll
// area over a document laid out one block at a time. With 42 blocks or more
// the view scrolls by whole blocks (the vertical bar counts blocks), with
// fewer by lines; an append while the end is in view keeps the end in view,
// and a maximum block count drops the oldest block on append.
// Signals: "blockCountChanged(int)", "modificationChanged(bool)",
// "textChanged()", "undoAvailable(bool)", "redoAvailable(bool)",
// "copyAvailable(bool)", "selectionChanged()", "cursorPositionChanged()",
// "updateRequest(const CkuvRect&, int)". GUI thread only.

#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextobject.h"
#include "window/text/kuvtextoption.h"
#include "window/widgets/containers/kuvabstractscrollarea.h"
#include "window/widgets/text/kuvtextcontrol.h"

#include <string>

namespace Zarvik {

class CkuvPlainTextEditPrivate;
class CkuvPlainTextEdit;

class KUV_EXPORT CkuvPlainTextEditControl : public CkuvTextControl {
public:
    explicit CkuvPlainTextEditControl(CkuvPlainTextEdit *edit);
    ~CkuvPlainTextEditControl() override;
    void ensureCursorVisible() override;
    int hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const override;
    CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const override;
    CkuvTextBlock firstVisibleBlock() const;

    CkuvPlainTextEdit *textEdit;
    int topBlock = 0;
};

class KUV_EXPORT CkuvPlainTextEdit : public CkuvAbstractScrollArea {
public:
    KUV_DECLARE_PRIVATE(CkuvPlainTextEdit)
    enum LineWrapMode { NoWrap = 0, WidgetWidth = 1 };

    explicit CkuvPlainTextEdit(CkuvWidget *parent = nullptr);
    CkuvPlainTextEdit(const std::string &utf8, CkuvWidget *parent = nullptr);
    ~CkuvPlainTextEdit() override;

    void setPlainText(const std::string &utf8);
    std::string toPlainText() const;
    void insertPlainText(const std::string &utf8);
    void appendPlainText(const std::string &utf8);
    bool find(const std::string &utf8, CkuvFlags<CkuvTextDocument::FindFlag> flags = CkuvFlags<CkuvTextDocument::FindFlag>());
    void clear();
    CkuvTextDocument *document() const;
    void setDocument(CkuvTextDocument *document);
    CkuvTextCursor textCursor() const;
    void setTextCursor(const CkuvTextCursor &cursor);
    void moveCursor(CkuvTextCursor::MoveOperation op, CkuvTextCursor::MoveMode mode = CkuvTextCursor::AnchorFollows);
    void selectAll();
    void undo();
    void redo();
    // There is no clipboard: never true.
    bool canPaste() const;
    CkuvTextCharFormat currentCharFormat() const;
    void setCurrentCharFormat(const CkuvTextCharFormat &format);
    void mergeCurrentCharFormat(const CkuvTextCharFormat &format);
    // The document's title (its meta information), as UTF-8.
    std::string documentTitle() const;
    void setDocumentTitle(const std::string &utf8);

    bool isReadOnly() const;
    void setReadOnly(bool on);
    KUV::TextInteractionFlags textInteractionFlags() const;
    void setTextInteractionFlags(KUV::TextInteractionFlags flags);
    void setTextInteractionFlags(int flags) { setTextInteractionFlags(KUV::TextInteractionFlags(CkuvFlag(flags))); }
    bool overwriteMode() const;
    void setOverwriteMode(bool on);
    int cursorWidth() const;
    void setCursorWidth(int width);
    bool tabChangesFocus() const;
    void setTabChangesFocus(bool on);
    int tabStopWidth() const;
    void setTabStopWidth(int width);
    LineWrapMode lineWrapMode() const;
    void setLineWrapMode(LineWrapMode mode);
    CkuvTextOption::WrapMode wordWrapMode() const;
    void setWordWrapMode(CkuvTextOption::WrapMode mode);
    void setWordWrapMode(int mode) { setWordWrapMode(CkuvTextOption::WrapMode(mode)); }
    bool backgroundVisible() const;
    void setBackgroundVisible(bool on);
    bool centerOnScroll() const;
    void setCenterOnScroll(bool on);
    int maximumBlockCount() const;
    void setMaximumBlockCount(int maximum);

    CkuvTextBlock firstVisibleBlock() const;
    CkuvRectF blockBoundingGeometry(const CkuvTextBlock &block) const;
    CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const;
    int blockCount() const;
    CkuvPointF contentOffset() const;
    CkuvAbstractTextDocumentLayout::PaintContext getPaintContext() const;
    CkuvTextCursor cursorForPosition(const CkuvPoint &pos) const;
    CkuvRect cursorRect(const CkuvTextCursor &cursor) const;
    CkuvRect cursorRect() const;
    void ensureCursorVisible();
    void centerCursor();
    CkuvPlainTextEditControl *control() const;

    void scrollContentsBy(int dx, int dy) override;
    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    CkuvPlainTextEdit(CkuvPlainTextEditPrivate *dd, CkuvWidget *parent);
    void timerEvent(CkuvTimerEvent *e) override;
    void mousePressEvent(CkuvMouseEvent *e) override;
    void mouseReleaseEvent(CkuvMouseEvent *e) override;
    void mouseDoubleClickEvent(CkuvMouseEvent *e) override;
    void mouseMoveEvent(CkuvMouseEvent *e) override;
    void keyPressEvent(CkuvKeyEvent *e) override;
    void keyReleaseEvent(CkuvKeyEvent *e) override;
    void focusInEvent(CkuvFocusEvent *e) override;
    void focusOutEvent(CkuvFocusEvent *e) override;
    void showEvent(CkuvShowEvent *e) override;
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
    void resizeEvent(CkuvResizeEvent *e) override;
    bool focusNextPrevChild(bool next) override;
};

} // namespace Zarvik
