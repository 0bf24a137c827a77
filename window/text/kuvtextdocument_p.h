#pragma once
// The storage core of a rich-text document: a piece table. Every inserted
// text is appended to one buffer and never moved in place; the content is the
// sequence of text fragments (runs of the buffer with one char format), and a
// second fragment map cuts the same positions into blocks, each ending in a
// separator character. Undo records every primitive; edit blocks batch the
// notifications. Used from the document's thread only.
//
// Invariants after every edit (checkInvariants): the two maps have equal
// lengths, every separator is a fragment of its own that ends a block, the
// content ends with the separator init() inserted, both trees are valid.

#include "kernel/kuvobject_p.h"
#include "kernel/settings/kuvurl.h"
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/variant/kuvvariant.h"
#include "window/text/kuvfragmentmap_p.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextformat.h"
#include "window/text/kuvtextformatcollection.h"
#include "window/text/kuvtextobject.h"
#include "window/text/kuvtextoption.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Zarvik {

// Widens the change range [from, from + length) (it covered oldLength
// characters before the changes) by one removal or one insertion at `at`,
// all in today's positions.
inline void kuvMergeTextChange(int &from, int &oldLength, int &length, int at, int removed, int added)
{
    const int oldEnd = at + removed;
    const int end = from + length;
    int gap = 0;
    if (oldEnd < from)
        gap = from - oldEnd;
    else if (end < at)
        gap = at - end;
    const int overlap = std::max(0, std::min(end, oldEnd) - std::max(from, at));
    from = std::min(from, at);
    length = gap + added + length - overlap;
    oldLength = removed + gap + oldLength - overlap;
}

class CkuvTextCursor;
class CkuvTextCursorPrivate;
class CkuvTextFrame;
class CkuvTextObject;
class CkuvTextLayout;
class CkuvTextLayoutSource;
class CkuvTextBlockUserData;
class CkuvAbstractTextDocumentLayout;

const unsigned short kuvParagraphSeparator = 0x2029;
const unsigned short kuvFrameStart = 0xfdd0;
const unsigned short kuvFrameEnd = 0xfdd1;
const unsigned short kuvObjectReplacement = 0xfffc;
const unsigned short kuvLineSeparator = 0x2028;

inline bool isValidBlockSeparator(CkuvChar c)
{
    return c.unicode() == kuvParagraphSeparator || c.unicode() == kuvFrameStart || c.unicode() == kuvFrameEnd;
}
KUV_EXPORT bool noBlockInString(const CkuvString &s);

// Cursor stops inside a block (relative positions); mode 0 characters, 1 words.
int kuvBlockNextCursorPosition(const CkuvTextBlock &block, int pos, int mode);
int kuvBlockPreviousCursorPosition(const CkuvTextBlock &block, int pos, int mode);
// The grid and cell list of a table, checked; empty when sound.
std::string kuvCheckTextObject(const CkuvTextObject *object);

struct CkuvTextFragmentData : CkuvFragmentHeader {
    int stringPosition;
    int format;
    void initialize() {}
    void free() {}
};

struct CkuvTextBlockData : CkuvFragmentHeader {
    int format;
    CkuvTextLayout *layout;
    CkuvTextLayoutSource *layoutSource;
    CkuvTextBlockUserData *userData;
    int userState;
    signed int revision : 31;
    unsigned int hidden : 1;
    void initialize();
    void free();
    void invalidate() const;
};

class KUV_EXPORT CkuvTextUndoCommand {
public:
    enum Command {
        TextInserted = 0,
        TextRemoved = 1,
        CharFormatSet = 2,
        BlockFormatSet = 3,
        SeparatorInserted = 4,
        SeparatorRemoved = 5,
        EmptyBlockInserted = 6,
        EmptyBlockRemoved = 7,
        ObjectFormatSet = 8,
        CustomItem = 256
    };
    enum Operation { CursorStays = 0, CursorMoves = 1 };

    unsigned short command = 0;
    unsigned char block = 0;
    unsigned char operation = 0;
    int format = 0;
    int strPos = 0;
    int pos = 0;
    // Length, block format or object index, by command.
    int value = 0;
    CkuvAbstractUndoItem *custom = nullptr;
    int revision = 0;

    bool tryMerge(const CkuvTextUndoCommand &other);
};

class KUV_EXPORT CkuvTextDocumentPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvTextDocument)
    typedef CkuvFragmentMap<CkuvTextFragmentData> FragmentMap;
    typedef CkuvFragmentMap<CkuvTextBlockData> BlockMap;
    typedef CkuvTextUndoCommand::Operation Op;

    enum FormatChangeMode { MergeFormat = 0, SetFormat = 1, SetFormatAndPreserveObjectIndices = 2 };

    CkuvTextDocumentPrivate();
    ~CkuvTextDocumentPrivate() override;

    void init();
    void clear();

    // Reading.
    int length() const { return fragments.length(); }
    CkuvString plainText() const;
    CkuvTextFormatCollection *formatCollection() { return &formats; }
    const CkuvTextFormatCollection *formatCollection() const { return &formats; }
    const CkuvString &buffer() const { return text; }
    int blockCharFormatIndex(unsigned block) const;
    int nextCursorPosition(int pos, int mode) const;
    int previousCursorPosition(int pos, int mode) const;
    // The content character at pos (0 outside the content).
    unsigned short characterAt(int pos) const;
    CkuvTextDocument *document() { return mm_func(); }
    int undoStateValue() const { return undoState; }
    int undoStackSize() const { return int(undoStack.size()); }
    const std::vector<CkuvTextUndoCommand> &undoCommands() const { return undoStack; }
    bool isUndoRedoEnabled() const { return undoEnabled; }
    int unreachable() const { return unreachableCharacters; }
    bool inEditBlock() const { return editBlock > 0; }

    // Room for that many more fragment and block nodes, so that the edits
    // using them cannot fail half way; false when memory is short (nothing
    // changes then).
    bool reserveNodes(int fragmentNodes, int blockNodes)
    {
        return (fragments.fitsMore(fragmentNodes) && blocks.fitsMore(blockNodes)) ||
               reserveMoreNodes(fragmentNodes, blockNodes);
    }

    // Editing with an edit block of their own. An edit for which the maps
    // cannot get memory changes nothing and reports it: false, or -1 for a
    // block (else its separator's fragment).
    bool insert(int pos, const CkuvString &str, int format);
    bool insert(int pos, int strPos, int strLength, int format);
    int insertBlock(int pos, int blockFormat, int charFormat, Op op = CkuvTextUndoCommand::CursorMoves);
    int insertBlock(CkuvChar separator, int pos, int blockFormat, int charFormat,
                    Op op = CkuvTextUndoCommand::CursorMoves);
    bool remove(int pos, int length, Op op = CkuvTextUndoCommand::CursorMoves);
    bool move(int pos, int to, int length, Op op = CkuvTextUndoCommand::CursorMoves);
    // The same once reserveNodes(2, 0) (or more, as many as the caller's
    // earlier steps take) has said yes: they cannot fail.
    void insertStringReserved(int pos, const CkuvString &str, int format);
    void removeReserved(int pos, int length, Op op = CkuvTextUndoCommand::CursorMoves);
    bool setCharFormat(int pos, int length, const CkuvTextCharFormat &newFormat, FormatChangeMode mode = SetFormat);
    void setBlockFormat(const CkuvTextBlock &from, const CkuvTextBlock &to, const CkuvTextBlockFormat &newFormat,
                        FormatChangeMode mode = SetFormat);
    void changeObjectFormat(CkuvTextObject *group, int format);
    CkuvTextFrame *insertFrame(int start, int end, const CkuvTextFrameFormat &format);
    void removeFrame(CkuvTextFrame *frame);

    // Primitives (undo and redo call them directly); the nodes they take
    // are reserved first.
    void insert_string(int pos, unsigned strPos, unsigned length, int format, Op op);
    int insert_block(int pos, unsigned strPos, int format, int blockFormat, Op op, int command);
    int remove_string(int pos, unsigned length, Op op, unsigned fragment, unsigned block);
    int remove_block(int pos, int *blockFormat, int command, Op op);
    bool split(int pos);
    // The new fragment (the rest of x) is returned.
    unsigned splitFragment(unsigned x, unsigned offset);
    unsigned splitBefore(int pos);
    unsigned insertFragment(unsigned before, int pos, unsigned length);
    bool unite(unsigned f);
    bool unite(unsigned f, unsigned n);

    // Objects and frames.
    CkuvTextObject *createObject(const CkuvTextFormat &newFormat, int objectIndex = -1);
    void deleteObject(CkuvTextObject *object);
    CkuvTextObject *objectForIndex(int objectIndex) const;
    CkuvTextObject *objectForFormat(int formatIndex) const;
    CkuvTextObject *objectForFormat(const CkuvTextFormat &f) const;
    CkuvTextFrame *rootFrame() const { return rtFrame ? rtFrame : makeRootFrame(); }
    CkuvTextFrame *frameAt(int pos) const;
    void insert_frame(CkuvTextFrame *newFrame);
    void scan_frames(int pos, int charsRemoved, int charsAdded);
    void linkFramesInEditBlock();
    static void clearFrame(CkuvTextFrame *f);

    // Change tracking.
    void documentChange(int from, int length);
    void adjustDocumentChangesAndCursors(int from, int addedOrRemoved, Op op);
    void contentsChanged();
    void setModified(bool m);
    bool isModified() const { return modified; }
    void setLayout(CkuvAbstractTextDocumentLayout *layout);
    CkuvAbstractTextDocumentLayout *documentLayout() const { return lout; }
    // Deletes the layout without telling anyone (the document is going).
    void deleteLayout();
    void compressPieceTable();
    bool ensureMaximumBlockCount();
    void mergeCachedResources(const CkuvTextDocumentPrivate *other);
    int changeStart() const { return docChangeFrom; }

    // Undo stack and edit blocks.
    void beginEditBlock() { ++editBlock; }
    void joinPreviousEditBlock();
    void endEditBlock();
    void appendUndoItem(CkuvAbstractUndoItem *item);
    void appendUndoItem(const CkuvTextUndoCommand &c);
    void truncateUndoStack();
    int undoRedo(bool undo);
    void enableUndoRedo(bool enable);
    void emitUndoAvailable(bool available);
    void emitRedoAvailable(bool available);

    // Cursors.
    void addCursor(CkuvTextCursorPrivate *c) { cursors.push_back(c); }
    void removeCursor(CkuvTextCursorPrivate *c);

    // Empty string when every invariant holds, else the first broken one.
    std::string checkInvariants() const;

    FragmentMap fragments;
    BlockMap blocks;
    CkuvTextFormatCollection formats;
    int initialBlockCharFormat;
    std::vector<CkuvTextCursorPrivate *> cursors;
    std::vector<CkuvTextCursorPrivate *> changedCursors;
    mutable std::map<int, CkuvTextObject *> objects;
    std::map<CkuvUrl, CkuvVariant> resources;
    std::multimap<CkuvUrl, CkuvVariant> cachedResources;
    CkuvTextOption defaultTextOption;
    int maximumBlockCount;
    CkuvSizeF pageSize;
    CkuvString title;
    CkuvString url;
    double indentWidth;
    bool inContentsChange;

private:
    CkuvTextFrame *makeRootFrame() const;
    // insert() once the nodes are reserved.
    void insertReserved(int pos, int strPos, int strLength, int format);
    void moveReserved(int pos, int to, int length, Op op);
    bool reserveMoreNodes(int fragmentNodes, int blockNodes);
    bool isCharFormatIndex(int index) const
    {
        return index >= 0 && index < formats.numFormats() && formats.formats().at(index).isCharFormat();
    }
    void emitCursorPositionChanged(CkuvTextCursorPrivate *c);
    void closeOutermostEditBlock();
    void pushUndoCommand(const CkuvTextUndoCommand &c);
    unsigned blockAt(int pos) const { return blocks.findNode(pos); }
    static int fragmentPosition(const FragmentMap &map, unsigned n) { return int(map.position(n)); }

    bool lastUndoAvailable;
    bool lastRedoAvailable;
    CkuvString text;
    int unreachableCharacters;
    std::vector<CkuvTextUndoCommand> undoStack;
    bool undoEnabled;
    int undoState;
    int modifiedState;
    bool modified;
    int editBlock;
    int docChangeFrom;
    int docChangeOldLength;
    int docChangeLength;
    bool framesDirty;
    mutable CkuvTextFrame *rtFrame;
    CkuvAbstractTextDocumentLayout *lout;
    int lastBlockCount;
    bool blockCountCheck;
    // The first command of the open edit block merged into the last command
    // of the block before (typing goes on): what that command was before and
    // what merged into it, so that a second command of the block can take
    // the merge back and the block stays one undo step of its own.
    bool crossMerged = false;
    CkuvTextUndoCommand crossMergeBefore;
    CkuvTextUndoCommand crossMergeFirst;
};

} // namespace Zarvik
