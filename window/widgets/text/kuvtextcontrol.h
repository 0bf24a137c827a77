#pragma once
// The editing layer over a text document: one editing cursor, keys, mouse
// selection (drag, double and triple click, word-wise extension) and links.
// It never paints or scrolls by itself: it asks its host to repaint
// ("updateRequest(const CkuvRectF&)") and to bring a rectangle into view
// ("visibilityRequest(const CkuvRectF&)"); the host draws with drawContents.
// Other signals: "textChanged()", "undoAvailable(bool)", "redoAvailable(bool)",
// "modificationChanged(bool)", "blockCountChanged(int)",
// "cursorPositionChanged()", "microFocusChanged()",
// "currentCharFormatChanged(const CkuvTextCharFormat&)", "selectionChanged()",
// "copyAvailable(bool)", "documentSizeChanged(const CkuvSizeF&)",
// "linkHovered(const CkuvString&)", "linkActivated(const CkuvString&)".
// GUI thread only.

#include "kernel/kuvbasictimer.h"
#include "kernel/kuvflags.h"
#include "kernel/settings/kuvurl.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvmatrix.h"
#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"

namespace KUV {
enum TextInteractionFlag {
    NoTextInteraction = 0,
    TextSelectableByMouse = 0x01,
    TextSelectableByKeyboard = 0x02,
    LinksAccessibleByMouse = 0x04,
    LinksAccessibleByKeyboard = 0x08,
    TextEditable = 0x10,
    TextEditorInteraction = 0x13
};
typedef ::Zarvik::CkuvFlags<TextInteractionFlag> TextInteractionFlags;
KUV_DECLARE_OPERATORS_FOR_FLAGS(TextInteractionFlags)
}

namespace Zarvik {

class CkuvEvent;
class CkuvWidget;
class CkuvTextDocument;
class CkuvTextControlPrivate;

class KUV_EXPORT CkuvTextControl : public CkuvObject {
public:
    explicit CkuvTextControl(CkuvObject *parent = nullptr);
    CkuvTextControl(const CkuvString &text, CkuvObject *parent);
    CkuvTextControl(CkuvTextDocument *document, CkuvObject *parent);
    ~CkuvTextControl() override;

    CkuvTextDocument *document() const;
    void setDocument(CkuvTextDocument *document);
    CkuvTextCursor textCursor() const;
    void setTextCursor(const CkuvTextCursor &cursor);
    void moveCursor(CkuvTextCursor::MoveOperation op, CkuvTextCursor::MoveMode mode = CkuvTextCursor::AnchorFollows);

    void setPlainText(const CkuvString &text);
    void clear();
    void append(const CkuvString &text);
    void appendHtml(const CkuvString &text);
    void appendPlainText(const CkuvString &text);
    void insertPlainText(const CkuvString &text);
    void undo();
    void redo();
    void selectAll();
    // Editing helpers for hosts: block or list indent, a bullet list at the
    // cursor, table cell steps, and removing the selection when editable.
    void indent();
    void outdent();
    void createAutoBulletList();
    void gotoNextTableCell();
    void gotoPreviousTableCell();
    void _s_deleteSelected();
    bool find(const CkuvString &text, CkuvFlags<CkuvTextDocument::FindFlag> flags = CkuvFlags<CkuvTextDocument::FindFlag>());
    CkuvTextCharFormat currentCharFormat() const;
    void setCurrentCharFormat(const CkuvTextCharFormat &format);
    void mergeCurrentCharFormat(const CkuvTextCharFormat &format);
    void setTextWidth(double width);
    double textWidth() const;
    CkuvSizeF size() const;
    void adjustSize();

    KUV::TextInteractionFlags textInteractionFlags() const;
    void setTextInteractionFlags(KUV::TextInteractionFlags flags);
    void setTextInteractionFlags(int flags) { setTextInteractionFlags(KUV::TextInteractionFlags(CkuvFlag(flags))); }
    bool overwriteMode() const;
    void setOverwriteMode(bool on);
    bool acceptRichText() const;
    void setAcceptRichText(bool on);
    bool openExternalLinks() const;
    void setOpenExternalLinks(bool on);
    bool cursorIsFocusIndicator() const;
    void setCursorIsFocusIndicator(bool on);
    int cursorWidth() const;
    void setCursorWidth(int width);
    CkuvPalette palette() const;
    void setPalette(const CkuvPalette &palette);
    bool canPaste() const { return false; }

    CkuvTextCursor cursorForPosition(const CkuvPointF &pos) const;
    CkuvRectF cursorRect(const CkuvTextCursor &cursor) const;
    CkuvRectF cursorRect() const;
    CkuvRectF selectionRect(const CkuvTextCursor &cursor) const;
    CkuvRectF selectionRect() const;

    CkuvString anchorAt(const CkuvPointF &pos) const;
    CkuvString anchorAtCursor() const;
    // (0, y of the named anchor), (0, 0) when it is not laid out.
    CkuvPointF anchorPosition(const CkuvString &name) const;
    bool setFocusToAnchor(const CkuvTextCursor &cursor);
    bool setFocusToNextOrPreviousAnchor(bool next);
    bool findNextPrevAnchor(const CkuvTextCursor &start, bool next, CkuvTextCursor &result);

    virtual void ensureCursorVisible();
    // The document asks here for resources it does not hold: none.
    virtual CkuvVariant loadResource(int type, const CkuvUrl &name);
    virtual int hitTest(const CkuvPointF &point, KUV::HitTestAccuracy accuracy) const;
    virtual CkuvRectF blockBoundingRect(const CkuvTextBlock &block) const;
    virtual void processEvent(CkuvEvent *event, const CkuvMatrix &matrix, CkuvWidget *widget = nullptr);
    void processEvent(CkuvEvent *event, const CkuvPointF &offset, CkuvWidget *widget = nullptr);
    void setFocus(bool focus, int reason = 0);

    CkuvAbstractTextDocumentLayout::PaintContext getPaintContext(CkuvWidget *widget) const;
    void drawContents(CkuvPainter *painter, const CkuvRectF &clip = CkuvRectF(), CkuvWidget *widget = nullptr);

    bool event(CkuvEvent *e) override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    KUV_DECLARE_PRIVATE(CkuvTextControl)

protected:
    CkuvTextControl(CkuvTextControlPrivate *dd, CkuvObject *parent, const CkuvString &text = CkuvString(),
                    CkuvTextDocument *document = nullptr);
    void timerEvent(CkuvTimerEvent *e) override;
};

} // namespace Zarvik
