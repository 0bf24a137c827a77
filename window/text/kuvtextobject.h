/*
 * Two kinds of types work together here: objects with an identity, which have the document as
 * parent and reach its data through their private part, and handles of a pointer and node numbers
 * that are copied freely. A frame's iterator yields its blocks and direct child frames, and a
 * child is walked with an iterator of its own. A block's iterator in turn yields runs of
 * characters that share one format. Handles are not told of edits, so they should not be kept
 * beyond the node they name.
 */
#pragma once
// Structure of a rich-text document: text objects (block groups such as
// lists, frames such as tables), light block and fragment handles, and the
// frame iterator. Handles stay plain values; an invalid handle answers
// defaults.

#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"
#include "window/text/kuvtextformat.h"

#include <vector>

namespace Zarvik {

class CkuvTextDocument;
class CkuvTextDocumentPrivate;
class CkuvTextCursor;
class CkuvTextLayout;
class CkuvTextList;
class CkuvTextObjectPrivate;
class CkuvTextBlockGroupPrivate;
class CkuvTextFramePrivate;
class CkuvTextBlock;

class KUV_EXPORT CkuvTextBlockUserData {
public:
    // Virtual because the block's record deletes the data through this type, both in free and when
    // setUserData replaces it.
    virtual ~CkuvTextBlockUserData();
};

class KUV_EXPORT CkuvTextFrameLayoutData {
public:
    // Virtual for the same reason: the frame deletes its layout data through this type.
    virtual ~CkuvTextFrameLayoutData();
};

class KUV_EXPORT CkuvTextObject : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTextObject)
    explicit CkuvTextObject(CkuvTextDocument *doc);
    ~CkuvTextObject() override;

    CkuvTextFormat format() const;
    int formatIndex() const;
    void setFormat(const CkuvTextFormat &format);
    int objectIndex() const;
    CkuvTextDocument *document() const;
    CkuvTextDocumentPrivate *docHandle() const;

protected:
    // Lets a subclass hand in its own, larger private object in place of the plain one.
    CkuvTextObject(CkuvTextObjectPrivate *p, CkuvTextDocument *doc);
};

class KUV_EXPORT CkuvTextBlockGroup : public CkuvTextObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTextBlockGroup)
    explicit CkuvTextBlockGroup(CkuvTextDocument *doc);
    ~CkuvTextBlockGroup() override;

    CkuvList<CkuvTextBlock> blockList() const;
    // Overrides of this and blockRemoved need to call the base version, which maintains the member
    // vector that blockList reads.
    virtual void blockInserted(const CkuvTextBlock &block);
    virtual void blockRemoved(const CkuvTextBlock &block);
    virtual void blockFormatChanged(const CkuvTextBlock &block);

protected:
    CkuvTextBlockGroup(CkuvTextBlockGroupPrivate *p, CkuvTextDocument *doc);
};

class KUV_EXPORT CkuvTextFrame : public CkuvTextObject {
public:
    KUV_DECLARE_PRIVATE(CkuvTextFrame)
    explicit CkuvTextFrame(CkuvTextDocument *doc);
    ~CkuvTextFrame() override;

    CkuvTextFrameFormat frameFormat() const { return format().toFrameFormat(); }
    void setFrameFormat(const CkuvTextFrameFormat &f) { setFormat(f); }

    CkuvTextFrame *parentFrame() const;
    CkuvList<CkuvTextFrame *> childFrames() const;
    int firstPosition() const;
    int lastPosition() const;
    CkuvTextCursor firstCursorPosition() const;
    CkuvTextCursor lastCursorPosition() const;
    CkuvTextFrameLayoutData *layoutData() const;
    // Takes ownership of data; null just drops the old object.
    void setLayoutData(CkuvTextFrameLayoutData *data);

    class KUV_EXPORT iterator {
    public:
        iterator() = default;
        CkuvTextFrame *parentFrame() const { return f; }
        CkuvTextFrame *currentFrame() const { return cf; }
        CkuvTextBlock currentBlock() const;
        // The test of cf is needed because cb is 0 on a child frame, which would look like the end
        // whenever e is 0 too.
        bool atEnd() const { return !cf && cb == e; }
        // The bounds b and e are left out, so iterators over different ranges are equal when they
        // stand at the same stop.
        bool operator==(const iterator &o) const { return f == o.f && cf == o.cf && cb == o.cb; }
        bool operator!=(const iterator &o) const { return !(*this == o); }
        iterator &operator++();
        iterator &operator--();

    private:
        friend class CkuvTextFrame;
        // Gives the cell access to the private constructor, which accepts block bounds narrower
        // than the whole frame.
        friend class CkuvTextTableCell;
        iterator(CkuvTextFrame *frame, int block, int begin, int end);
        CkuvTextFrame *f = nullptr;
        // Node of the first block, where the step back stops; e is the first node behind the
        // range.
        int b = 0;
        int e = 0;
        // Set while the iterator stands on a child frame, null while it stands on a block.
        CkuvTextFrame *cf = nullptr;
        int cb = 0;
    };
    iterator begin() const;
    iterator end() const;

protected:
    CkuvTextFrame(CkuvTextFramePrivate *p, CkuvTextDocument *doc);
};

class KUV_EXPORT CkuvTextFragment {
public:
    CkuvTextFragment() = default;
    CkuvTextFragment(const CkuvTextDocumentPrivate *p, int f, int fe) : priv(p), n(f), ne(fe) {}
    bool isValid() const { return priv && n; }
    int position() const;
    int length() const;
    bool contains(int position) const;
    CkuvTextCharFormat charFormat() const;
    int charFormatIndex() const;
    CkuvString text() const;
    // Compares where the run starts and ignores its end.
    bool operator==(const CkuvTextFragment &o) const { return priv == o.priv && n == o.n; }
    bool operator!=(const CkuvTextFragment &o) const { return !(*this == o); }

private:
    const CkuvTextDocumentPrivate *priv = nullptr;
    int n = 0;
    // The fragment behind the run, not part of it.
    int ne = 0;
};

class KUV_EXPORT CkuvTextBlock {
public:
    CkuvTextBlock() = default;
    CkuvTextBlock(CkuvTextDocumentPrivate *priv, int b) : p(priv), n(b) {}

    // Tests the pointer and the number alone, so it does not notice that the block was removed
    // from the document.
    bool isValid() const { return p && n; }
    bool operator==(const CkuvTextBlock &o) const { return p == o.p && n == o.n; }
    bool operator!=(const CkuvTextBlock &o) const { return !(*this == o); }
    // Reads both positions from the map at the time of the call; meaningful for blocks of one
    // document.
    bool operator<(const CkuvTextBlock &o) const { return position() < o.position(); }

    int position() const;
    int length() const;
    bool contains(int position) const;
    CkuvTextLayout *layout() const;
    void clearLayout();
    CkuvTextBlockFormat blockFormat() const;
    int blockFormatIndex() const;
    CkuvTextCharFormat charFormat() const;
    int charFormatIndex() const;
    CkuvString text() const;
    const CkuvTextDocument *document() const;
    CkuvTextList *textList() const;
    CkuvTextBlockUserData *userData() const;
    void setUserData(CkuvTextBlockUserData *data);
    int userState() const;
    void setUserState(int state);
    int revision() const;
    void setRevision(int rev);
    bool isVisible() const;
    void setVisible(bool visible);
    int blockNumber() const;
    CkuvTextBlock next() const;
    CkuvTextBlock previous() const;
    CkuvTextDocumentPrivate *docHandle() const { return p; }
    int fragmentIndex() const { return n; }

    class KUV_EXPORT iterator {
    public:
        iterator() = default;
        CkuvTextFragment fragment() const;
        // True from the start for an empty block; fragment() must not be called then.
        bool atEnd() const { return n == e; }
        bool operator==(const iterator &o) const { return p == o.p && n == o.n; }
        bool operator!=(const iterator &o) const { return !(*this == o); }
        iterator &operator++();
        iterator &operator--();

    private:
        friend class CkuvTextBlock;
        iterator(const CkuvTextDocumentPrivate *priv, int begin, int end, int f) : p(priv), b(begin), e(end), n(f) {}
        const CkuvTextDocumentPrivate *p = nullptr;
        int b = 0;
        int e = 0;
        int n = 0;
    };
    iterator begin() const;
    iterator end() const;

private:
    CkuvTextDocumentPrivate *p = nullptr;
    int n = 0;
};

} // namespace Zarvik
