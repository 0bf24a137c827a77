#pragma once
// A rich-text document: blocks, frames, lists and tables kept in a store,
// edited through cursors, with undo and redo in edit blocks, plain-text
// conversion and search. Signals: "contentsChange(int, int, int)",
// "contentsChanged()", "undoAvailable(bool)", "redoAvailable(bool)",
// "modificationChanged(bool)", "cursorPositionChanged(const CkuvTextCursor&)",
// "blockCountChanged(int)", "undoCommandAdded()", "documentLayoutChanged()".

#include "kernel/kuvflags.h"
#include "kernel/kuvvector.h"
#include "kernel/kuvobject.h"
#include "kernel/settings/kuvurl.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/variant/kuvvariant.h"


namespace KUV {
enum WhiteSpaceMode { WhiteSpaceNormal = 0, WhiteSpacePre = 1, WhiteSpaceNoWrap = 2 };
}

namespace Zarvik {

class CkuvTextDocumentPrivate;
class CkuvTextCursor;
class CkuvTextBlock;
class CkuvTextFrame;
class CkuvTextObject;
class CkuvTextFormat;
class CkuvTextOption;
class CkuvRegExp;
class CkuvAbstractTextDocumentLayout;
class CkuvPainter;

// An application's own step on the undo stack; the stack owns it.
class KUV_EXPORT CkuvAbstractUndoItem {
public:
    virtual ~CkuvAbstractUndoItem();
    virtual void undo() = 0;
    virtual void redo() = 0;
};

class KUV_EXPORT CkuvTextDocument : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTextDocument)

    enum FindFlag { SearchBackward = 1, SearchCaseSensitive = 2, SearchWholeWords = 4 };
    KUV_DECLARE_FLAGS(FindFlags, FindFlag)
    enum MetaInformation { DocumentTitle = 0, DocumentUrl = 1 };

    explicit CkuvTextDocument(CkuvObject *parent = nullptr);
    explicit CkuvTextDocument(const CkuvString &text, CkuvObject *parent = nullptr);
    ~CkuvTextDocument() override;

    CkuvTextDocument *clone(CkuvObject *parent = nullptr) const;
    bool isEmpty() const;
    virtual void clear();

    CkuvString toPlainText() const;
    void setPlainText(const CkuvString &text);
    CkuvVector<CkuvTextFormat> allFormats() const;

    CkuvTextCursor find(const CkuvString &sub, int from = 0, CkuvFlags<FindFlag> options = CkuvFlags<FindFlag>()) const;
    CkuvTextCursor find(const CkuvString &sub, const CkuvTextCursor &from, CkuvFlags<FindFlag> options = CkuvFlags<FindFlag>()) const;
    CkuvTextCursor find(const CkuvRegExp &expr, int from = 0, CkuvFlags<FindFlag> options = CkuvFlags<FindFlag>()) const;
    CkuvTextCursor find(const CkuvRegExp &expr, const CkuvTextCursor &from, CkuvFlags<FindFlag> options = CkuvFlags<FindFlag>()) const;

    CkuvTextFrame *rootFrame() const;
    CkuvTextFrame *frameAt(int pos) const;
    CkuvTextObject *object(int objectIndex) const;
    CkuvTextObject *objectForFormat(const CkuvTextFormat &f) const;
    CkuvTextBlock findBlock(int pos) const;
    CkuvTextBlock findBlockByNumber(int blockNumber) const;
    CkuvTextBlock begin() const;
    CkuvTextBlock end() const;
    CkuvTextBlock firstBlock() const;
    CkuvTextBlock lastBlock() const;
    int blockCount() const;
    int characterCount() const;

    void undo(CkuvTextCursor *cursor);
    void redo(CkuvTextCursor *cursor);
    void undo();
    void redo();
    void appendUndoItem(CkuvAbstractUndoItem *item);
    void setUndoRedoEnabled(bool enable);
    bool isUndoRedoEnabled() const;
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    int revision() const;
    bool isModified() const;
    void setModified(bool m = true);
    void markContentsDirty(int from, int length);
    void setMaximumBlockCount(int maximum);
    int maximumBlockCount() const;

    void setPageSize(const CkuvSizeF &size);
    CkuvSizeF pageSize() const;
    void setTextWidth(double width);
    double textWidth() const;
    void setIndentWidth(double width);
    double indentWidth() const;
    void setDefaultFont(const CkuvFont &font);
    CkuvFont defaultFont() const;
    void setDefaultTextOption(const CkuvTextOption &option);
    CkuvTextOption defaultTextOption() const;
    void setUseDesignMetrics(bool b);
    bool useDesignMetrics() const;

    CkuvAbstractTextDocumentLayout *documentLayout() const;
    void setDocumentLayout(CkuvAbstractTextDocumentLayout *layout);
    int pageCount() const;
    CkuvSizeF size() const;
    double idealWidth() const;
    void adjustSize();
    // Draws the document through its layout with the default palette, no
    // cursor and no selection; a rect of positive size clips the drawing
    // (the painter's own clip is replaced meanwhile). The painter is left as
    // it was.
    void drawContents(CkuvPainter *painter, const CkuvRectF &rect = CkuvRectF());

    CkuvString metaInformation(int info) const;
    void setMetaInformation(int info, const CkuvString &value);

    void addResource(int type, const CkuvUrl &name, const CkuvVariant &resource);
    CkuvVariant resource(int type, const CkuvUrl &name) const;

    CkuvTextDocumentPrivate *docHandle() const;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    // Document-made objects: lists, tables and frames for their formats.
    virtual CkuvTextObject *createObject(const CkuvTextFormat &f);
    // What resource() falls back to for a name neither map holds: nothing
    // here; derived documents fetch it.
    virtual CkuvVariant loadResource(int type, const CkuvUrl &name);

protected:
    CkuvTextDocument(CkuvTextDocumentPrivate *store, CkuvObject *parent);

    friend class CkuvTextDocumentPrivate;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvTextDocument::FindFlags)

KUV_EXPORT bool mightBeRichText(const CkuvString &text);
KUV_EXPORT CkuvString convertFromPlainText(const CkuvString &plain, KUV::WhiteSpaceMode mode = KUV::WhiteSpacePre);
KUV_EXPORT CkuvString escape(const CkuvString &plain);
// The integer square root of a document area, the rule adjustSize uses;
// values beyond the 32-bit range are clamped first.
KUV_EXPORT unsigned kuvTextAreaRoot(double area);

} // namespace Zarvik
