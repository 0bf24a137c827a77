/*
 * Keeps a document's content as a text buffer plus two ordered maps over it: fragments, which are
 * runs of one format pointing into the buffer, and blocks, which are paragraphs measured in
 * characters. Both maps always cover the same total length, and each public edit reserves its map
 * nodes first so that it fails before changing anything. Edits go through small primitives that
 * alter both maps, tell frames and block groups, move cursors and widen one pending change range.
 * Each edit also records an undo command that refers to the buffer by offset, and undoRedo() turns
 * such commands into their inverses in place. When the outermost edit block closes, the frame tree
 * is rebuilt and then listeners and the layout hear of the change.
 */
#include "window/text/kuvtextdocument_p.h"

#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextcursor_p.h"
#include "window/text/kuvtextobject.h"
#include "window/text/kuvtextobject_p.h"
#include "window/text/kuvtexttable_p.h"
#include "window/kuvapplication.h"
#include "kernel/kuvcontainertools.h"

#include <algorithm>

namespace Zarvik {

// No block separator in s[from, from + length) (clamped to s).
static inline bool noBlockInRange(const CkuvString &s, int from, int length)
{
    // The range is cut to the string, so with 5 characters, from 3 and length 10 only indices 3
    // and 4 are looked at. A range wholly outside the string counts as free of separators.
    const int end = std::min(s.size(), from + length);
    const CkuvChar *text = s.unicode();
    for (int i = std::max(0, from); i < end; ++i) {
        if (isValidBlockSeparator(text[i]))
            return false;
    }
    return true;
}

// Strings given to insert() must pass this test. A separator has to go through insertBlock(),
// which gives it a fragment of its own and a block to end.
bool noBlockInString(const CkuvString &s)
{
    return noBlockInRange(s, 0, s.size());
}

// Text no fragment refers to any more is dropped once it passes 96 KiB.
static bool enoughGarbage(int unreachableCharacters)
{
    // The limit is 98304 bytes. With two-byte characters 49152 of them are still kept and 49153
    // are enough to pass it.
    return unsigned(unreachableCharacters) * sizeof(CkuvChar) > 96 * 1024;
}

// The condition's own source text is what gets printed, so rewording a condition also changes its
// message.
#define KUV_STORE_ASSERT(cond) KUV_ASSERT_X(cond, "kuvtextdocument_p", #cond)
// A check printed under a fixed condition text where the code words it otherwise.
#define KUV_STORE_ASSERT_AS(cond, text) KUV_ASSERT_X(cond, "kuvtextdocument_p", text)

// The exact class name is tried first and inherits() answers for derived classes. The object must
// not be null; isFrame() below is the form that accepts null.
static bool isFrameObject(const CkuvTextObject *o)
{
    return o->className() == "CkuvTextFrame" || o->inherits("CkuvTextFrame");
}

// Most runs carry no object: that answer takes no call.
static inline bool isFrame(const CkuvTextObject *o)
{
    return o && isFrameObject(o);
}

// Gives null for a null object and for an object of another kind, so callers can pass the result
// of objectForFormat() straight in and test only the answer.
static CkuvTextBlockGroup *asGroup(CkuvTextObject *o)
{
    return o && (o->className() == "CkuvTextBlockGroup" || o->inherits("CkuvTextBlockGroup"))
               ? static_cast<CkuvTextBlockGroup *>(o)
               : nullptr;
}

static CkuvTextFramePrivate *framePrivate(CkuvTextFrame *f)
{
    return f->d_func();
}

// Leaves the store without content: the first block comes from init(). A docChangeFrom of -1 means
// that no change is pending, and an initialBlockCharFormat of -1 holds only until init() interns a
// real format.
CkuvTextDocumentPrivate::CkuvTextDocumentPrivate()
    : initialBlockCharFormat(-1), maximumBlockCount(0), pageSize(-1.0, -1.0), indentWidth(40.0),
      inContentsChange(false), lastUndoAvailable(false), lastRedoAvailable(false), unreachableCharacters(0),
      undoEnabled(true), undoState(0), modifiedState(0), modified(false), editBlock(0), docChangeFrom(-1),
      docChangeOldLength(0), docChangeLength(0), framesDirty(false), rtFrame(nullptr), lout(nullptr),
      lastBlockCount(0), blockCountCheck(false)
{
    // Only blocks are looked up by number.
    fragments.setCounted(false);
    formats.setDefaultFont(CkuvApplication::font());
    defaultTextOption.setTabStop(80.0);
    defaultTextOption.setWrapMode(CkuvTextOption::WrapAtWordBoundaryOrAnywhere);
}

CkuvTextDocumentPrivate::~CkuvTextDocumentPrivate()
{
    // Cursor privates can outlive the store, so their link back to it is cut here.
    for (CkuvTextCursorPrivate *c : cursors)
        c->priv = nullptr;
    cursors.clear();
    changedCursors.clear();
    undoEnabled = true;
    // With undoState at 0 truncateUndoStack() runs over the whole stack and deletes every custom
    // item the stack owns.
    undoState = 0;
    truncateUndoStack();
    // Objects are the document's children and go with it; the maps run the
    // block release hooks as they are destroyed.
}

void CkuvTextDocumentPrivate::removeCursor(CkuvTextCursorPrivate *c)
{
    // Both lists hold plain pointers. A cursor left in changedCursors would be used after its end
    // when the edit block closes and reports the moved cursors.
    cursors.erase(std::remove(cursors.begin(), cursors.end(), c), cursors.end());
    changedCursors.erase(std::remove(changedCursors.begin(), changedCursors.end(), c), changedCursors.end());
}

// Gives the store its smallest valid content, a single paragraph separator, so an empty document
// has length 1 and one block. The maps must be empty when this is called.
void CkuvTextDocumentPrivate::init()
{
    // Undo is off meanwhile, so the separator is not recorded and no undo can take it away.
    const bool undoWasEnabled = undoEnabled;
    undoEnabled = false;
    rtFrame = nullptr;
    framesDirty = false;
    // Interned afresh, because clear() has replaced the format collection and an index from the
    // old one means nothing in the new one.
    initialBlockCharFormat = formats.indexForFormat(CkuvTextCharFormat());
    // This is the one insertion where position 0 equals the length, a case the assertion in
    // insertBlock() admits on purpose.
    insertBlock(CkuvChar(kuvParagraphSeparator), 0, formats.indexForFormat(CkuvTextBlockFormat()),
                formats.indexForFormat(CkuvTextCharFormat()), CkuvTextUndoCommand::CursorMoves);
    undoEnabled = undoWasEnabled;
    // With undo off contentsChanged() counts the document as modified, so the insertion above has
    // set the flag; a fresh document starts unmodified at undo state 0.
    modified = false;
    modifiedState = 0;
}

// Takes the store back to the state after init(). The cursors stay attached and all end up at
// position 0.
void CkuvTextDocumentPrivate::clear()
{
    for (CkuvTextCursorPrivate *c : cursors) {
        c->position = 0;
        c->anchor = 0;
        c->adjusted_anchor = 0;
        c->currentCharFormat = -1;
    }
    // The list is set aside while the content is rebuilt. Otherwise the separator inserted by
    // init() would push the cursors away from 0.
    std::vector<CkuvTextCursorPrivate *> saved = cursors;
    cursors.clear();
    changedCursors.clear();

    std::map<int, CkuvTextObject *> old;
    // Swapped out before the deletions, so that the map holds no pointer to an object that is
    // being destroyed.
    old.swap(objects);
    for (auto &entry : old) {
        // The root frame is kept until both maps are empty and is deleted further down.
        if (entry.second != rtFrame)
            delete entry.second;
    }

    title = CkuvString();
    // Undo commands point into the buffer by offset, so the stack has to go together with the
    // text. State 0 makes the call below drop all of it.
    undoState = 0;
    truncateUndoStack();
    text = CkuvString();
    unreachableCharacters = 0;
    modifiedState = 0;
    modified = false;
    formats = CkuvTextFormatCollection();

    // Read before the maps are emptied; the layout is told this number as the length removed.
    const int oldLength = fragments.length();
    fragments.clear();
    blocks.clear();
    cachedResources.clear();
    delete rtFrame;
    rtFrame = nullptr;
    init();
    cursors = saved;
    inContentsChange = false;
    if (lout)
        lout->documentChanged(0, oldLength, 0);
}

// ---------------------------------------------------------------- reading

CkuvString CkuvTextDocumentPrivate::plainText() const
{
    // Walks the fragments in document order, since the buffer itself holds text in the order it
    // was added. Separators and frame markers come out as the stored characters; nothing is
    // converted here.
    CkuvString result;
    result.reserve(length());
    for (unsigned n = fragments.firstNode(); n; n = fragments.next(n)) {
        const CkuvTextFragmentData *f = fragments.fragment(n);
        result.append(text.unicode() + f->stringPosition, int(fragments.size(n)));
    }
    // The final paragraph separator belongs to the content but not to the text a caller expects: a
    // document holding "ab" has length 3 and yields 2 characters.
    result.chop(1);
    return result;
}

// A block's character format is the format of the separator in front of it. For a block at
// position 8 that is the fragment holding position 7. The first block has no separator before it,
// so initialBlockCharFormat takes that role.
int CkuvTextDocumentPrivate::blockCharFormatIndex(unsigned node) const
{
    const int pos = int(blocks.position(node));
    if (pos == 0)
        return initialBlockCharFormat;
    const unsigned f = fragments.findNode(pos - 1);
    KUV_STORE_ASSERT_AS(f, "!atEnd()");
    return fragments.fragment(f)->format;
}

// ---------------------------------------------------------------- primitives

// Cuts fragment x `offset` characters in (0 < offset < its size).
unsigned CkuvTextDocumentPrivate::splitFragment(unsigned x, unsigned offset)
{
    // No text is copied, both parts go on pointing into the same buffer. A run of 10 characters at
    // buffer offset 100 cut at 4 becomes 100 to 103 in x and 104 to 109 in the new node. The node
    // must have been reserved, as there is no way to fail from here.
    const unsigned n = fragments.splitAt(x, offset);
    KUV_ASSERT_X(n, "kuvtextdocument_p", "split without a reserved node");
    fragments.fragment(n)->stringPosition = fragments.fragment(x)->stringPosition + int(offset);
    fragments.fragment(n)->format = fragments.fragment(x)->format;
    return n;
}

// Makes pos a fragment boundary. The answer is false when it is one already or when no fragment
// holds pos, such as at the end of the document.
bool CkuvTextDocumentPrivate::split(int pos)
{
    unsigned offset;
    const unsigned x = fragments.findNode(pos, &offset);
    if (!x || !offset)
        return false;
    splitFragment(x, offset);
    return true;
}

// Splits at pos and returns the fragment that then ends at pos (0 at the
// start): new text goes right after it, where an insertion at pos would.
unsigned CkuvTextDocumentPrivate::splitBefore(int pos)
{
    if (pos <= 0)
        return 0;
    // The lookup is for pos - 1 so that it finds the run before the gap. With a run at 10 to 14
    // and pos 12, the offset is 1 and the run is cut after 2 characters. With pos 15 the offset is
    // 4, 5 is not below the size 5, and nothing is cut.
    unsigned offset;
    const unsigned x = fragments.findNode(pos - 1, &offset);
    KUV_STORE_ASSERT(x);
    if (offset + 1 < fragments.size(x))
        splitFragment(x, offset + 1);
    return x;
}

// A new fragment at pos after splitBefore(pos) gave `before`.
unsigned CkuvTextDocumentPrivate::insertFragment(unsigned before, int pos, unsigned length)
{
    // A before of 0 means the start of the document, where there is no earlier run to attach the
    // new one to, so it is placed by position.
    return before ? fragments.insertNextTo(before, true, length) : fragments.insert_single(pos, length);
}

// Tries to join f with the run after it; false when f is the last one or the two do not fit.
bool CkuvTextDocumentPrivate::unite(unsigned f)
{
    const unsigned n = fragments.next(f);
    return n && unite(f, n);
}

// Joins n, the fragment right after f, into f when the two are one run.
bool CkuvTextDocumentPrivate::unite(unsigned f, unsigned n)
{
    // Joining keeps the map small when text is typed one character at a time. The caller must pass
    // direct neighbours in document order, as this is not checked.
    const CkuvTextFragmentData *ff = fragments.fragment(f);
    const CkuvTextFragmentData *nf = fragments.fragment(n);
    if (nf->format != ff->format)
        return false;
    // The second run has to go on exactly where the first ends in the buffer: a run of 2 at offset
    // 50 joins one that starts at 52, but not one at 60.
    if (unsigned(nf->stringPosition) != ff->stringPosition + fragments.size(f))
        return false;
    // Separators stay fragments of their own. Testing the first character is enough, because a
    // fragment longer than one character never holds a separator.
    if (isValidBlockSeparator(text.at(ff->stringPosition)) || isValidBlockSeparator(text.at(nf->stringPosition)))
        return false;
    fragments.setSize(f, fragments.size(f) + fragments.size(n));
    // n no longer exists after this, while f stays usable and now covers both runs.
    fragments.erase_single(n);
    return true;
}

// Places text that is already in the buffer at strPos. It records no undo command and cannot fail,
// so the caller must have reserved two fragment nodes and does the recording itself. The text must
// hold no separator, since only an existing block is made longer here.
void CkuvTextDocumentPrivate::insert_string(int pos, unsigned strPos, unsigned length, int format, Op op)
{
    KUV_STORE_ASSERT_AS(noBlockInRange(text, int(strPos), int(length)), "noBlockInString(text.mid(strPos, length))");
    const unsigned prev = splitBefore(pos);
    const unsigned x = insertFragment(prev, pos, length);
    KUV_ASSERT_X(x, "kuvtextdocument_p", "insertion without a reserved node");
    fragments.fragment(x)->stringPosition = int(strPos);
    fragments.fragment(x)->format = format;
    // Consecutive typing ends here as one growing run: its characters follow each other in the
    // buffer and share a format. x may be gone afterwards.
    if (prev)
        unite(prev, x);

    // The block holding pos takes the text. When pos is that block's own separator the text lands
    // in front of it, so typing at the end of a line stays in that line. Until the size is changed
    // the two maps differ by length.
    const unsigned b = blocks.findNode(pos);
    blocks.setSize(b, blocks.size(b) + length);
    blocks.fragment(b)->invalidate();
    KUV_STORE_ASSERT(blocks.length() == fragments.length());

    CkuvTextObject *o = objectForFormat(format);
    if (isFrame(o)) {
        // x may have been merged away; the node holding pos carries the run.
        framePrivate(static_cast<CkuvTextFrame *>(o))->fragmentAdded(text.at(int(strPos)), fragments.findNode(pos));
        framesDirty = true;
    }
    // Runs last, when both maps agree again, because it may send signals to slots that read the
    // document.
    adjustDocumentChangesAndCursors(pos, int(length), op);
}

// Adds one separator, already stored at strPos, and the block that goes with it, and returns the
// separator's fragment. The command decides where the new block goes: after the separator for
// SeparatorRemoved, at the separator itself for EmptyBlockRemoved. The caller reserves the nodes
// and records the undo command.
int CkuvTextDocumentPrivate::insert_block(int pos, unsigned strPos, int format, int blockFormat, Op op, int command)
{
    const unsigned x = insertFragment(splitBefore(pos), pos, 1);
    KUV_ASSERT_X(x, "kuvtextdocument_p", "separator without a reserved node");
    fragments.fragment(x)->stringPosition = int(strPos);
    fragments.fragment(x)->format = format;
    KUV_STORE_ASSERT_AS(isValidBlockSeparator(text.at(int(strPos))), "isValidBlockSeparator(text.at(strPos))");
    KUV_STORE_ASSERT_AS(blocks.length() + 1 == fragments.length(), "blocks.length()+1 == fragments.length()");

    // Normally the separator ends the text before it and the new block starts one further on.
    // Undoing the removal of an empty block instead puts that block, separator included, at pos.
    // In an empty store there is nothing before the separator, so the block starts at 0.
    int block_pos = pos;
    if (command == CkuvTextUndoCommand::SeparatorRemoved && blocks.length() > 0)
        ++block_pos;
    int size = 1;
    // No block is found only when the new one goes behind the last, where block_pos equals the
    // total length.
    const unsigned n = blocks.findNode(block_pos);
    const int key = n ? int(blocks.position(n)) : blocks.length();
    KUV_STORE_ASSERT(n || (!n && block_pos == blocks.length()));
    // The new block starts inside an existing one, which is cut in two. Take a block of 4 at
    // position 0 and a separator put in at 1: block_pos is 2, the old block keeps 2, and the new
    // one gets 4 - 2 + 1 = 3. Together that is 5, one more than before.
    if (key != block_pos) {
        KUV_STORE_ASSERT(key < block_pos);
        const int oldSize = int(blocks.size(n));
        blocks.setSize(n, unsigned(block_pos - key));
        blocks.fragment(n)->invalidate();
        size = oldSize - (block_pos - key) + 1;
    }
    const unsigned b = blocks.insert_single(block_pos, unsigned(size));
    KUV_ASSERT_X(b, "kuvtextdocument_p", "block without a reserved node");
    blocks.fragment(b)->format = blockFormat;
    KUV_STORE_ASSERT(blocks.length() == fragments.length());

    // Told only now, when the maps have the same length again, so that questions about the block's
    // position get correct answers.
    if (CkuvTextBlockGroup *group = asGroup(objectForFormat(blockFormat)))
        group->blockInserted(CkuvTextBlock(this, int(b)));

    CkuvTextObject *o = objectForFormat(format);
    if (isFrame(o)) {
        framePrivate(static_cast<CkuvTextFrame *>(o))->fragmentAdded(text.at(int(strPos)), x);
        framesDirty = true;
    }
    adjustDocumentChangesAndCursors(pos, 1, op);
    return int(x);
}

// x is the fragment at pos and b the block holding it, as the caller found them.
int CkuvTextDocumentPrivate::remove_string(int pos, unsigned length, Op op, unsigned x, unsigned b)
{
    // Removes exactly one whole fragment, which must lie within one block. The caller has already
    // cut the runs to fit. The returned node is what moveReserved() keeps for its final attempt at
    // joining runs.
    KUV_STORE_ASSERT(pos >= 0);
    KUV_STORE_ASSERT(blocks.length() == fragments.length());
    KUV_STORE_ASSERT_AS(blocks.length() >= pos + (int)length, "blocks.length() >= pos+(int)length");
    // The block must be strictly longer than the text removed, because its separator has to
    // remain.
    KUV_STORE_ASSERT_AS(b && blocks.size(b) > length, "blocks.size(b) > length");
    KUV_STORE_ASSERT_AS(x && fragments.size(x) == length, "x && fragments.position(x) == (uint)pos && fragments.size(x) == length");
    KUV_STORE_ASSERT_AS(noBlockInRange(text, fragments.fragment(x)->stringPosition, int(length)), "noBlockInString(text.mid(X->stringPosition, X->size))");

    blocks.setSize(b, blocks.size(b) - length);
    blocks.fragment(b)->invalidate();

    CkuvTextObject *o = objectForFormat(fragments.fragment(x)->format);
    if (isFrame(o)) {
        // The frame is told while x still exists, since its character and format are read from the
        // node.
        framePrivate(static_cast<CkuvTextFrame *>(o))->fragmentRemoved(text.at(fragments.fragment(x)->stringPosition),
                                                                      x);
        framesDirty = true;
    }
    const int w = int(fragments.erase_single(x));
    // With undo on, the recorded command still refers to these characters, so they count as
    // garbage only when undo is off.
    if (!undoEnabled)
        unreachableCharacters += int(length);
    adjustDocumentChangesAndCursors(pos, -int(length), op);
    return w;
}

// Removes the separator at pos and one block with it, and hands that block's format back through
// blockFormat so that the removal can be reversed. Which block goes depends on the command and on
// whether the block before the separator is empty.
int CkuvTextDocumentPrivate::remove_block(int pos, int *blockFormat, int command, Op op)
{
    KUV_STORE_ASSERT(pos >= 0);
    KUV_STORE_ASSERT(blocks.length() == fragments.length());
    KUV_STORE_ASSERT(blocks.length() > pos);
    unsigned offset;
    const unsigned x = fragments.findNode(pos, &offset);
    KUV_STORE_ASSERT_AS(x && offset == 0, "x && (int)fragments.position(x) == pos");
    KUV_STORE_ASSERT(fragments.size(x) == 1);
    const CkuvChar separator = text.at(fragments.fragment(x)->stringPosition);
    KUV_STORE_ASSERT(isValidBlockSeparator(separator));
    unsigned b = blocks.findNode(pos);

    // An empty block goes as a whole and the next block keeps its own format. Any other command
    // joins even an empty block with the one after it.
    if (blocks.size(b) == 1 && command == CkuvTextUndoCommand::EmptyBlockInserted) {
        KUV_STORE_ASSERT((int)blocks.position(b) == pos);
    } else {
        const unsigned n = blocks.next(b);
        KUV_STORE_ASSERT_AS(n && (int)blocks.position(n) == pos + 1, "(int)blocks.position(n) == pos + 1");
        // The block in front survives, with its format, and takes over the next one. Sizes 4 and 3
        // become 4 + 3 - 1 = 6, the one less being the separator; the next block is then the one
        // erased.
        blocks.setSize(b, blocks.size(b) + blocks.size(n) - 1);
        blocks.fragment(b)->invalidate();
        b = n;
    }
    *blockFormat = blocks.fragment(b)->format;

    // The group hears of it before the block is erased, while the handle still names a live node.
    if (CkuvTextBlockGroup *group = asGroup(objectForFormat(blocks.fragment(b)->format)))
        group->blockRemoved(CkuvTextBlock(this, int(b)));

    CkuvTextObject *o = objectForFormat(fragments.fragment(x)->format);
    if (isFrame(o)) {
        framePrivate(static_cast<CkuvTextFrame *>(o))->fragmentRemoved(separator, x);
        framesDirty = true;
    }
    blocks.erase_single(b);
    const int w = int(fragments.erase_single(x));
    adjustDocumentChangesAndCursors(pos, -1, op);
    return w;
}

// ---------------------------------------------------------------- editing

bool CkuvTextDocumentPrivate::reserveMoreNodes(int fragmentNodes, int blockNodes)
{
    // Called before an edit touches anything, so a shortage of memory leaves the document whole.
    // Once it has succeeded, the primitives treat a missing node as a broken rule and not as a
    // failure. Negative counts are taken as 0.
    if (fragments.reserve(unsigned(std::max(0, fragmentNodes))) && blocks.reserve(unsigned(std::max(0, blockNodes))))
        return true;
    kuvDebug("CkuvTextDocumentPrivate: no memory for an edit; the document is left as it was");
    return false;
}

// Inserts text that the buffer already holds at strPos. A length below 1 is a success with nothing
// done; false means that the nodes could not be had and nothing changed.
bool CkuvTextDocumentPrivate::insert(int pos, int strPos, int strLength, int format)
{
    if (strLength < 1)
        return true;
    // A split and the new run.
    if (!reserveNodes(2, 0))
        return false;
    insertReserved(pos, strPos, strLength, format);
    return true;
}

void CkuvTextDocumentPrivate::insertReserved(int pos, int strPos, int strLength, int format)
{
    // pos has to lie below the length, so nothing can be inserted behind the final separator.
    KUV_STORE_ASSERT(pos >= 0 && pos < fragments.length());
    KUV_STORE_ASSERT_AS(isCharFormatIndex(format), "formats.format(format).isCharFormat()");
    insert_string(pos, unsigned(strPos), unsigned(strLength), format, CkuvTextUndoCommand::CursorMoves);
    if (undoEnabled) {
        // The edit block makes this a step of its own when no outer one is open: endEditBlock()
        // then clears the flag that ties the command to the next one.
        beginEditBlock();
        const unsigned b = blocks.findNode(pos);
        CkuvTextUndoCommand c;
        c.command = CkuvTextUndoCommand::TextInserted;
        c.block = 1;
        c.operation = CkuvTextUndoCommand::CursorMoves;
        c.format = format;
        c.strPos = strPos;
        c.pos = pos;
        c.value = strLength;
        // The command keeps the block's revision from before the edit, and undoRedo() writes it
        // back. After the command is appended, the block is stamped with the new undo state.
        c.revision = blocks.fragment(b)->revision;
        appendUndoItem(c);
        blocks.fragment(b)->revision = undoState;
        KUV_STORE_ASSERT_AS(undoState == int(undoStack.size()), "undoState == undoStack.size()");
        endEditBlock();
    }
}

bool CkuvTextDocumentPrivate::insert(int pos, const CkuvString &str, int format)
{
    if (str.isEmpty())
        return true;
    KUV_STORE_ASSERT(noBlockInString(str));
    // Reserved before the buffer grows, so that a failure leaves no stray characters behind in it.
    if (!reserveNodes(2, 0))
        return false;
    insertStringReserved(pos, str, format);
    return true;
}

// New text is appended to the end of the buffer whatever its place in the document. With 20
// characters stored, "hi" goes to offset 20 and the fragment at pos refers to it there. Two
// fragment nodes must have been reserved.
void CkuvTextDocumentPrivate::insertStringReserved(int pos, const CkuvString &str, int format)
{
    if (str.isEmpty())
        return;
    const int strPos = text.size();
    // A single character without the shared copy append takes of a string.
    if (str.size() == 1)
        text.append(str.at(0));
    else
        text.append(str);
    insertReserved(pos, strPos, str.size(), format);
}

// Stores a separator, splits the block at pos and records the step. Returns the separator's
// fragment, or -1 with nothing changed when there is no memory. The block after the separator gets
// blockFormat, while charFormat is kept on the separator and so becomes that block's character
// format.
int CkuvTextDocumentPrivate::insertBlock(CkuvChar separator, int pos, int blockFormat, int charFormat, Op op)
{
    KUV_STORE_ASSERT(formats.format(blockFormat).isBlockFormat());
    KUV_STORE_ASSERT(formats.format(charFormat).isCharFormat());
    KUV_STORE_ASSERT(pos >= 0 && (pos < fragments.length() || (pos == 0 && fragments.length() == 0)));
    KUV_STORE_ASSERT_AS(isValidBlockSeparator(separator), "isValidBlockSeparator(blockSeparator)");
    if (!reserveNodes(2, 1))
        return -1;

    beginEditBlock();
    const int strPos = text.size();
    text.append(separator);
    // Found before the insertion, because the revision to remember is the one from before the
    // edit. In an empty store no block exists yet and 0 is used.
    const int b = blocks.findNode(pos) ? int(blocks.findNode(pos)) : 0;
    const int oldRevision = b ? blocks.fragment(unsigned(b))->revision : 0;
    const int fragment =
        insert_block(pos, unsigned(strPos), charFormat, blockFormat, op, CkuvTextUndoCommand::SeparatorRemoved);

    CkuvTextUndoCommand c;
    c.command = CkuvTextUndoCommand::SeparatorInserted;
    c.block = 1;
    // The cursor rule is kept with the command, so that undo and redo treat cursors by the same
    // rule as the first insertion.
    c.operation = uint8_t(op);
    c.format = charFormat;
    c.strPos = strPos;
    c.pos = pos;
    c.value = blockFormat;
    c.revision = oldRevision;
    appendUndoItem(c);
    if (undoEnabled)
        KUV_STORE_ASSERT_AS(undoState == int(undoStack.size()), "undoState == undoStack.size()");

    // Both halves of the split count as changed: the block that now ends at the separator and the
    // one that follows it.
    const unsigned nb = blocks.findNode(pos);
    if (nb) {
        blocks.fragment(nb)->revision = undoState;
        const unsigned after = blocks.next(nb);
        if (after)
            blocks.fragment(after)->revision = undoState;
    }
    // Separators that carry an object, such as frame markers, do not ask for the block limit to be
    // applied. For plain ones the check waits until the outermost edit block closes.
    if (formats.format(charFormat).objectIndex() == -1)
        blockCountCheck = true;
    endEditBlock();
    return fragment;
}

int CkuvTextDocumentPrivate::insertBlock(int pos, int blockFormat, int charFormat, Op op)
{
    return insertBlock(CkuvChar(kuvParagraphSeparator), pos, blockFormat, charFormat, op);
}

// A removal is a move without a target, and reports failure in the same way.
bool CkuvTextDocumentPrivate::remove(int pos, int length, Op op)
{
    if (length == 0)
        return true;
    return move(pos, -1, length, op);
}

// For callers that have already reserved the two fragment nodes which the cuts at both ends may
// need.
void CkuvTextDocumentPrivate::removeReserved(int pos, int length, Op op)
{
    if (length == 0)
        return;
    KUV_STORE_ASSERT_AS(pos >= 0 && pos + length <= fragments.length(), "pos >= 0 && pos+length <= fragments.length()");
    KUV_STORE_ASSERT(blocks.length() == fragments.length());
    moveReserved(pos, -1, length, op);
}

// Moves the range to an earlier position, or deletes it when to is -1. Moving towards the end is
// not supported, as to must not lie behind pos. Returns false, with the document unchanged, only
// when the nodes cannot be reserved.
bool CkuvTextDocumentPrivate::move(int pos, int to, int length, Op op)
{
    KUV_STORE_ASSERT(to <= fragments.length() && to <= pos);
    KUV_STORE_ASSERT_AS(pos >= 0 && pos + length <= fragments.length(), "pos >= 0 && pos+length <= fragments.length()");
    KUV_STORE_ASSERT(blocks.length() == fragments.length());
    if (pos == to)
        return true;
    const bool needsInsert = to != -1;
    // The two splits; a move also splits at its target and re-inserts each
    // run after removing it (a node freed, one taken).
    if (!reserveNodes(needsInsert ? 4 : 2, needsInsert ? 1 : 0))
        return false;
    moveReserved(pos, to, length, op);
    return true;
}

// move() once checked and reserved (pos != to).
void CkuvTextDocumentPrivate::moveReserved(int pos, int to, int length, Op op)
{
    // Works through the range one fragment at a time: take it out at pos, for a move put it back
    // at dst, and record each half as an undo command.
    const bool needsInsert = to != -1;
    beginEditBlock();
    // Cut at pos and at pos + length; the first run then starts at pos (a
    // lookup saved when the cut at the end falls inside it or at its end).
    unsigned firstRun = 0;
    if (length > 0) {
        unsigned offset;
        firstRun = fragments.findNode(pos, &offset);
        KUV_STORE_ASSERT(firstRun);
        if (offset)
            firstRun = splitFragment(firstRun, offset);
        const unsigned firstSize = fragments.size(firstRun);
        if (firstSize > unsigned(length))
            splitFragment(firstRun, unsigned(length));
        else if (firstSize < unsigned(length))
            split(pos + length);
    } else {
        split(pos);
        split(pos + length);
    }
    int dst = needsInsert ? int(fragments.position(fragments.findNode(to))) : -1;
    int blockPos = -1;
    unsigned lastRemoved = 0;

    int remaining = length;
    // When deleting, pos stays where it is and the rest of the range slides up to it, so every
    // round finds its run at the same place.
    while (remaining > 0) {
        const int key = pos;
        unsigned offset = 0;
        // The run found while cutting serves the first round only; after that the node may be gone
        // and each run is looked up again.
        const unsigned X = firstRun ? firstRun : fragments.findNode(key, &offset);
        firstRun = 0;
        KUV_STORE_ASSERT(X && offset == 0);
        const unsigned xSize = fragments.size(X);
        const int xStrPos = fragments.fragment(X)->stringPosition;
        const int xFormat = fragments.fragment(X)->format;
        const unsigned b = blocks.findNode(key);
        const unsigned nextBlock = blocks.findNode(key + 1);
        CkuvTextUndoCommand c;
        c.block = 1;
        c.operation = uint8_t(op);
        c.format = xFormat;
        c.strPos = xStrPos;
        c.pos = key;
        c.revision = blocks.fragment(b)->revision;

        CkuvTextUndoCommand ins;
        bool haveInsert = false;
        // A block starting right after key means that the character at key is a separator. The
        // lookup in the block map settles this without reading the text.
        if (nextBlock && (int)blocks.position(nextBlock) == key + 1) {
            KUV_STORE_ASSERT_AS(xSize == 1 && isValidBlockSeparator(text.at(xStrPos)), "X->size == 1 && isValidBlockSeparator(text.at(X->stringPosition))");
            const bool emptyBlock = blocks.size(b) == 1;
            // A block of size 1 is nothing but its separator. The two kinds are kept apart because
            // undo has to put an empty block back at key and a joined one behind the separator.
            c.command = emptyBlock ? CkuvTextUndoCommand::EmptyBlockRemoved : CkuvTextUndoCommand::SeparatorRemoved;
            int bf = 0;
            lastRemoved = unsigned(remove_block(key, &bf, CkuvTextUndoCommand::EmptyBlockInserted, op));
            // The removed block's format is stored as the command's value, which insert_block()
            // needs when the step is undone.
            c.value = bf;
            if (needsInsert) {
                insert_block(dst, unsigned(xStrPos), xFormat, bf, op, CkuvTextUndoCommand::SeparatorRemoved);
                // Redone as an empty block only when the new separator stands
                // alone in its block, i.e. it went in at a block start; in the
                // middle of a block that would cut the block off its separator.
                const unsigned holder = blocks.findNode(dst);
                // Buffer offset, formats and revision are the same for both halves of the move;
                // only the command and the position differ.
                ins = c;
                ins.command = (emptyBlock && holder && blocks.size(holder) == 1)
                                  ? CkuvTextUndoCommand::EmptyBlockInserted
                                  : CkuvTextUndoCommand::SeparatorInserted;
                ins.pos = dst;
                haveInsert = true;
                ++dst;
            }
        } else {
            c.command = CkuvTextUndoCommand::TextRemoved;
            c.value = int(xSize);
            lastRemoved = unsigned(remove_string(key, xSize, op, X, b));
            if (needsInsert) {
                insert_string(dst, unsigned(xStrPos), xSize, xFormat, op);
                ins = c;
                ins.command = CkuvTextUndoCommand::TextInserted;
                ins.pos = dst;
                haveInsert = true;
                dst += int(xSize);
            }
            blockPos = key + 1;
        }
        // The removal is recorded before the insertion. Undo runs backwards, so it first takes the
        // moved text out of its new place and then restores the old one.
        appendUndoItem(c);
        if (haveInsert)
            appendUndoItem(ins);
        if (blockPos >= 0) {
            // blockPos - 1 is key again. After a removal, the block that lost the text is stamped
            // with the undo state reached by the commands just appended.
            const unsigned rb = blocks.findNode(std::min(blockPos - 1, blocks.length() - 1));
            if (rb)
                blocks.fragment(rb)->revision = undoState;
            blockPos = -1;
        }
        remaining -= int(xSize);
        if (needsInsert) {
            // Moving text earlier shifts the rest of the source range along.
            pos += int(xSize);
        }
    }
    // Text cut in two by an insertion can become whole again once that insertion is gone. With
    // "ab" at buffer offset 0 and "ef" at 2, the second starts at 0 + 2 and both become one run.
    if (lastRemoved)
        unite(lastRemoved);
    KUV_STORE_ASSERT(blocks.length() == fragments.length());
    endEditBlock();
}

// SetFormat replaces the format of every run. MergeFormat lays the new properties over each run's
// own. SetFormatAndPreserveObjectIndices replaces the format too, but a run that belongs to an
// object stays with it. The text is not touched, so both lengths stay equal.
bool CkuvTextDocumentPrivate::setCharFormat(int pos, int length, const CkuvTextCharFormat &newFormat,
                                            FormatChangeMode mode)
{
    // Only the cuts at the two ends of the range need new nodes; no blocks are added.
    if (!reserveNodes(2, 0))
        return false;
    beginEditBlock();
    KUV_STORE_ASSERT(newFormat.isValid());
    int newFormatIdx = -1;
    if (mode == SetFormat) {
        newFormatIdx = formats.indexForFormat(newFormat);
    } else if (mode == SetFormatAndPreserveObjectIndices) {
        CkuvTextFormat cleanFormat = newFormat;
        // Runs without an object must not gain one from the new format, so the index is taken out
        // here. Runs that do have one get their own index back in the loop.
        cleanFormat.clearProperty(CkuvTextFormat::ObjectIndex);
        newFormatIdx = formats.indexForFormat(cleanFormat);
    }

    // Position -1 stands for the separator that the first block does not have, so its format goes
    // into initialBlockCharFormat. The rest of the range goes on from 0: pos -1 with length 5
    // becomes pos 0 with length 4.
    if (pos == -1) {
        if (mode == MergeFormat) {
            CkuvTextFormat f = formats.format(initialBlockCharFormat);
            f.merge(newFormat);
            initialBlockCharFormat = formats.indexForFormat(f);
        } else if (mode == SetFormatAndPreserveObjectIndices &&
                   formats.format(initialBlockCharFormat).objectIndex() != -1) {
            CkuvTextFormat f = newFormat;
            f.setObjectIndex(formats.format(initialBlockCharFormat).objectIndex());
            initialBlockCharFormat = formats.indexForFormat(f);
        } else {
            initialBlockCharFormat = newFormatIdx;
        }
        ++pos;
        --length;
    }

    if (length > 0) {
        const int startPos = pos;
        const int endPos = pos + length;
        // After both cuts the range consists of whole fragments, so the loop can change a format
        // without touching text outside the range.
        split(startPos);
        split(endPos);
        int p = startPos;
        while (p < endPos) {
            const unsigned n = fragments.findNode(p);
            KUV_STORE_ASSERT_AS(n, "!it.atEnd()");
            CkuvTextFragmentData *fragment = fragments.fragment(n);
            KUV_STORE_ASSERT(formats.format(fragment->format).type() == CkuvTextFormat::CharFormat);
            const int oldFormat = fragment->format;
            const unsigned size = fragments.size(n);
            // newFormatIdx applies unless the run needs a format of its own. In MergeFormat mode
            // it is still -1, and idx is worked out from each run's old format.
            int idx = newFormatIdx;
            if (mode == MergeFormat) {
                CkuvTextFormat f = formats.format(oldFormat);
                f.merge(newFormat);
                idx = formats.indexForFormat(f);
            } else if (mode == SetFormatAndPreserveObjectIndices && formats.format(oldFormat).objectIndex() != -1) {
                CkuvTextFormat f = newFormat;
                f.setObjectIndex(formats.format(oldFormat).objectIndex());
                idx = formats.indexForFormat(f);
            }
            fragments.fragment(n)->format = idx;
            CkuvTextUndoCommand c;
            c.command = CkuvTextUndoCommand::CharFormatSet;
            c.block = 1;
            c.operation = CkuvTextUndoCommand::CursorMoves;
            // The old format is what undo needs. undoRedo() swaps it with the current one, so the
            // same command also serves redo.
            c.format = oldFormat;
            c.pos = p;
            c.value = int(size);
            appendUndoItem(c);
            KUV_STORE_ASSERT_AS(int(fragments.position(n)) == p || p >= endPos,
                                "pos == (int)(it.position() + fragment->size) || pos >= endPos");
            p += int(size);
        }
        // Only the two edges of the range are tried: the run before it with its first run, and its
        // last run with the one after it. Runs inside the range are left as they are.
        const unsigned before = fragments.findNode(startPos - 1);
        if (before)
            unite(before);
        const unsigned last = fragments.findNode(endPos - 1);
        if (last)
            unite(last);
        unsigned b = blocks.findNode(startPos);
        // endPos can equal the document's length, where no block is found, so the lookup is held
        // to the last character.
        const unsigned bEnd = blocks.findNode(std::min(endPos, blocks.length() - 1));
        while (b) {
            blocks.fragment(b)->invalidate();
            if (b == bEnd)
                break;
            b = blocks.next(b);
        }
        documentChange(startPos, length);
    }
    endEditBlock();
    return true;
}

// Gives every block from the first to the last, both included, a new format and moves blocks
// between groups as the formats say. No nodes are needed, so this cannot fail for memory. The mode
// that preserves object indices is not accepted.
void CkuvTextDocumentPrivate::setBlockFormat(const CkuvTextBlock &from, const CkuvTextBlock &to,
                                             const CkuvTextBlockFormat &newFormat, FormatChangeMode mode)
{
    beginEditBlock();
    KUV_STORE_ASSERT(mode != SetFormatAndPreserveObjectIndices);
    KUV_STORE_ASSERT(newFormat.isValid());

    int newFormatIdx = -1;
    if (mode == SetFormat)
        newFormatIdx = formats.indexForFormat(newFormat);
    // Valid for every block when the format is set. When merging, a block's own group can survive
    // in the merged format, so the group is worked out again for each one.
    CkuvTextBlockGroup *group = asGroup(objectForFormat(newFormat));

    unsigned b = unsigned(from.fragmentIndex());
    const unsigned end = unsigned(to.fragmentIndex());
    KUV_STORE_ASSERT_AS(b, "it.isValid()");
    while (b) {
        const int oldFormat = blocks.fragment(b)->format;
        CkuvTextBlockGroup *oldGroup = asGroup(objectForFormat(oldFormat));
        if (mode == MergeFormat) {
            CkuvTextFormat f = formats.format(oldFormat);
            f.merge(newFormat);
            newFormatIdx = formats.indexForFormat(f);
            group = asGroup(objectForFormat(newFormatIdx));
        }
        blocks.fragment(b)->format = newFormatIdx;
        blocks.fragment(b)->invalidate();

        CkuvTextUndoCommand c;
        c.command = CkuvTextUndoCommand::BlockFormatSet;
        c.block = 1;
        c.operation = CkuvTextUndoCommand::CursorMoves;
        c.format = oldFormat;
        c.pos = int(blocks.position(b));
        c.value = 1;
        appendUndoItem(c);

        const CkuvTextBlock block(this, int(b));
        // A block that changes groups leaves the old one before it joins the new one. When the
        // group stays the same it only hears that the format changed.
        if (group != oldGroup) {
            if (oldGroup)
                oldGroup->blockRemoved(block);
            if (group)
                group->blockInserted(block);
        } else if (group) {
            group->blockFormatChanged(block);
        }
        if (b == end)
            break;
        b = blocks.next(b);
    }
    // Reports the full blocks as changed with their length unaltered: a first block at 4 and a
    // last one at 10 with length 5 give 11 characters from 4 on.
    documentChange(from.position(), to.position() + to.length() - from.position());
    endEditBlock();
}

// Puts another format behind the object's index. Formats in the text refer to the object by that
// index and stay as they are, so no fragment or block is rewritten.
void CkuvTextDocumentPrivate::changeObjectFormat(CkuvTextObject *obj, int format)
{
    beginEditBlock();
    const int objectIndex = obj->objectIndex();
    const int oldFormatIndex = formats.objectFormatIndex(objectIndex);
    formats.setObjectFormatIndex(objectIndex, format);

    // The blocks' own formats have not changed, so nothing else would show that the group's blocks
    // need new layout.
    if (CkuvTextBlockGroup *b = asGroup(obj))
        b->d_func()->markBlocksDirty();
    // a table's grid follows its format's column count
    if (obj->className() == "CkuvTextTable" || obj->inherits("CkuvTextTable"))
        static_cast<CkuvTextTable *>(obj)->d_func()->dirty = true;
    if (isFrame(obj)) {
        CkuvTextFrame *f = static_cast<CkuvTextFrame *>(obj);
        documentChange(f->firstPosition(), f->lastPosition() - f->firstPosition());
    }
    CkuvTextUndoCommand c;
    c.command = CkuvTextUndoCommand::ObjectFormatSet;
    c.block = 1;
    c.operation = CkuvTextUndoCommand::CursorMoves;
    c.format = oldFormatIndex;
    // For this command the value holds the object's index and the format holds its previous
    // format; undoRedo() reads both back in that sense.
    c.value = objectIndex;
    appendUndoItem(c);
    endEditBlock();
}

// ---------------------------------------------------------------- frames and objects

CkuvTextObject *CkuvTextDocumentPrivate::createObject(const CkuvTextFormat &f, int objectIndex)
{
    // The document's virtual createObject() picks the class and may return null, in which case
    // nothing is registered. An objectIndex of -1 takes a new index from the format collection,
    // any other value attaches the new object to an existing one.
    CkuvTextObject *obj = mm_func()->createObject(f);
    if (obj) {
        obj->d_func()->pieceTable = this;
        obj->d_func()->objectIndex = objectIndex == -1 ? formats.createObjectIndex(f) : objectIndex;
        objects[obj->d_func()->objectIndex] = obj;
    }
    return obj;
}

void CkuvTextDocumentPrivate::deleteObject(CkuvTextObject *object)
{
    const int idx = object->d_func()->objectIndex;
    // Taken out of the map before the deletion, so no lookup can return the dying object. The
    // format collection still knows the index, so objectForIndex() would build a new object if the
    // index is asked for again.
    objects.erase(idx);
    if (object == rtFrame)
        rtFrame = nullptr;
    delete object;
}

// Objects are made on first use: an index known to the format collection but without an object
// gets one here. That is why a const method may change the store. Negative and unknown indices
// give null.
CkuvTextObject *CkuvTextDocumentPrivate::objectForIndex(int objectIndex) const
{
    if (objectIndex < 0)
        return nullptr;
    auto it = objects.find(objectIndex);
    if (it != objects.end())
        return it->second;
    if (objectIndex >= formats.numObjects())
        return nullptr;
    CkuvTextDocumentPrivate *self = const_cast<CkuvTextDocumentPrivate *>(this);
    return self->createObject(formats.objectFormat(objectIndex), objectIndex);
}

CkuvTextObject *CkuvTextDocumentPrivate::objectForFormat(int formatIndex) const
{
    // Read in place: most runs carry no object, and a copy costs two atomic steps.
    const CkuvVector<CkuvTextFormat> &interned = formats.formats();
    if (formatIndex < 0 || formatIndex >= interned.size())
        return nullptr;
    // The precomputed flag is tested first, so a format without an object needs no property
    // lookup.
    return formats.objectProperties(formatIndex) & CkuvTextFormatCollection::HasObjectIndex
               ? objectForIndex(interned.at(formatIndex).objectIndex())
               : nullptr;
}

CkuvTextObject *CkuvTextDocumentPrivate::objectForFormat(const CkuvTextFormat &f) const
{
    return objectForIndex(f.objectIndex());
}

CkuvTextFrame *CkuvTextDocumentPrivate::makeRootFrame() const
{
    CkuvTextFrameFormat defaultRootFrameFormat;
    defaultRootFrameFormat.setMargin(2);
    CkuvTextObject *o = const_cast<CkuvTextDocumentPrivate *>(this)->createObject(defaultRootFrameFormat);
    // createObject() can be replaced by a derived document, so the result is used only if it
    // really is a frame.
    rtFrame = isFrame(o) ? static_cast<CkuvTextFrame *>(o) : nullptr;
    return rtFrame;
}

// Goes down from the root to the innermost frame that holds pos. A frame's end marker sits at its
// lastPosition() and counts as inside, while its start marker sits just before firstPosition() and
// belongs to the parent. The frame tree must be up to date.
CkuvTextFrame *CkuvTextDocumentPrivate::frameAt(int pos) const
{
    CkuvTextFrame *f = rootFrame();
    for (;;) {
        CkuvTextFrame *next = nullptr;
        for (CkuvTextFrame *c : framePrivate(f)->childFrames) {
            if (pos >= c->firstPosition() && pos <= c->lastPosition()) {
                next = c;
                break;
            }
        }
        if (!next)
            return f;
        f = next;
    }
}

// Unlinks the whole subtree and deletes nothing; the frame objects are linked again by the scan
// that follows.
void CkuvTextDocumentPrivate::clearFrame(CkuvTextFrame *f)
{
    for (CkuvTextFrame *c : framePrivate(f)->childFrames)
        clearFrame(c);
    framePrivate(f)->childFrames.clear();
    framePrivate(f)->parentFrame = nullptr;
}

// Rebuilds the tree from the markers over the whole document; the change range handed in is not
// used. f is the innermost open frame: a start marker goes one level down, an end marker goes back
// up.
void CkuvTextDocumentPrivate::scan_frames(int, int, int)
{
    CkuvTextFrame *root = rootFrame();
    clearFrame(root);
    CkuvTextFrame *f = root;
    for (unsigned n = fragments.firstNode(); n; n = fragments.next(n)) {
        CkuvTextObject *o = objectForFormat(fragments.fragment(n)->format);
        if (!isFrame(o))
            continue;
        CkuvTextFrame *frame = static_cast<CkuvTextFrame *>(o);
        KUV_STORE_ASSERT_AS(fragments.size(n) == 1, "it.size() == 1");
        const unsigned short ch = text.at(fragments.fragment(n)->stringPosition).unicode();
        CkuvTextFramePrivate *fd = framePrivate(frame);
        // A start marker of another frame opens a child. The same frame again is no new level.
        if (ch == kuvFrameStart && frame != f) {
            KUV_STORE_ASSERT_AS(fd->fragment_start == n || fd->fragment_start == 0, "frame->d_func()->fragment_start == it.n || frame->d_func()->fragment_start == 0");
            fd->parentFrame = f;
            framePrivate(f)->childFrames.push_back(frame);
            f = frame;
        } else if (ch == kuvFrameStart) {
            // Further cell markers of the frame itself (tables).
        } else if (ch == kuvFrameEnd) {
            KUV_STORE_ASSERT_AS(frame == f, "f == frame");
            KUV_STORE_ASSERT_AS(fd->fragment_end == n || fd->fragment_end == 0, "frame->d_func()->fragment_end == it.n || frame->d_func()->fragment_end == 0");
            f = fd->parentFrame;
        } else if (ch == kuvObjectReplacement) {
            // An inline frame is a single character, so the same fragment is both its start and
            // its end. It becomes a child of f without being entered.
            KUV_STORE_ASSERT_AS(frame != f, "f != frame");
            KUV_STORE_ASSERT_AS(fd->fragment_start == n || fd->fragment_start == 0, "frame->d_func()->fragment_start == it.n || frame->d_func()->fragment_start == 0");
            KUV_STORE_ASSERT_AS(fd->fragment_end == n || fd->fragment_end == 0, "frame->d_func()->fragment_end == it.n || frame->d_func()->fragment_end == 0");
            fd->parentFrame = f;
            framePrivate(f)->childFrames.push_back(frame);
        } else {
            KUV_ASSERT_X(false, "kuvtextdocument_p", "frame marker of an unknown kind");
        }
    }
    // Back at the root only if every frame that was opened has also been closed.
    KUV_STORE_ASSERT(f == rtFrame);
    framesDirty = false;
}

// The frame tree is rebuilt when the outermost edit block closes. Frames that
// an operation adds inside an enclosing block must not wait for that: later
// edits of the block would not see them and could cut through their markers
// (a selection over a table's edge taking only some of them). So the tree is
// rebuilt as soon as such an operation is done; call only where the markers
// balance again.
void CkuvTextDocumentPrivate::linkFramesInEditBlock()
{
    // Outside an edit block there is nothing to do, as closing the block has already rebuilt the
    // tree.
    if (editBlock && framesDirty)
        scan_frames(docChangeFrom, docChangeOldLength, docChangeLength);
}

// Links a new frame into the existing tree without a scan. Its markers must already be in the
// text, since the positions are taken from them.
void CkuvTextDocumentPrivate::insert_frame(CkuvTextFrame *f)
{
    const int start = f->firstPosition();
    const int end = f->lastPosition();
    CkuvTextFrame *parent = frameAt(start - 1);
    KUV_STORE_ASSERT_AS(parent == frameAt(end + 1), "parent == frameAt(end+1)");
    // Children of the parent that lie wholly inside the new frame move under it, in their old
    // order. A frame whose start and end are the same character can hold none.
    if (start != end) {
        CkuvTextFramePrivate *pd = framePrivate(parent);
        std::vector<CkuvTextFrame *> keep;
        for (CkuvTextFrame *c : pd->childFrames) {
            if (start < c->firstPosition() && end > c->lastPosition()) {
                framePrivate(c)->parentFrame = f;
                framePrivate(f)->childFrames.push_back(c);
            } else {
                keep.push_back(c);
            }
        }
        pd->childFrames.swap(keep);
    }
    std::vector<CkuvTextFrame *> &siblings = framePrivate(parent)->childFrames;
    size_t i = 0;
    // Keeps the siblings in document order: the frame goes in front of the first one that starts
    // behind its end.
    while (i < siblings.size() && siblings[i]->firstPosition() <= end)
        ++i;
    siblings.insert(siblings.begin() + long(i), f);
    framePrivate(f)->parentFrame = parent;
}

// Puts a frame around the range by inserting a marker on either side. Null means that the range
// was not acceptable or memory was short, and the document is unchanged in both cases.
CkuvTextFrame *CkuvTextDocumentPrivate::insertFrame(int start, int end, const CkuvTextFrameFormat &format)
{
    KUV_STORE_ASSERT(start >= 0 && start < length());
    KUV_STORE_ASSERT(end >= 0 && end < length());
    KUV_STORE_ASSERT(start <= end || end == -1);
    // Both ends must lie in the same frame. Otherwise the new markers would cross those of an
    // existing frame and no longer nest.
    if (start != end && frameAt(start) != frameAt(end))
        return nullptr;
    // Two separators, each with a split.
    if (!reserveNodes(4, 2))
        return nullptr;

    beginEditBlock();
    CkuvTextObject *o = createObject(format);
    KUV_ASSERT_X(isFrame(o), "kuvtextdocument_p", "frame");
    CkuvTextFrame *frame = static_cast<CkuvTextFrame *>(o);
    const int idx = formats.indexForFormat(CkuvTextBlockFormat());
    CkuvTextCharFormat cfmt;
    // Both markers carry the new object's index, and that is how scan_frames() later gets from a
    // marker to its frame.
    cfmt.setObjectIndex(frame->objectIndex());
    const int charIdx = formats.indexForFormat(cfmt);

    insertBlock(CkuvChar(kuvFrameStart), start, idx, charIdx, CkuvTextUndoCommand::CursorMoves);
    // The start marker has already moved everything up by one. For start 3 and end 7 the markers
    // stand at 3 and 8.
    insertBlock(CkuvChar(kuvFrameEnd), end + 1, idx, charIdx, CkuvTextUndoCommand::CursorStays);
    // Set before insert_frame(), which asks the frame for its first and last position.
    framePrivate(frame)->fragment_start = fragments.findNode(start);
    framePrivate(frame)->fragment_end = fragments.findNode(end + 1);
    insert_frame(frame);
    endEditBlock();
    return frame;
}

// Removes only the two markers; the content stays and becomes part of the parent. A frame without
// a parent, such as the root, has no markers to remove and is left alone.
void CkuvTextDocumentPrivate::removeFrame(CkuvTextFrame *frame)
{
    CkuvTextFrame *parent = framePrivate(frame)->parentFrame;
    if (!parent)
        return;
    const int start = frame->firstPosition();
    const int end = frame->lastPosition();
    KUV_STORE_ASSERT(end >= start);
    beginEditBlock();
    // The end marker goes first, because removing the start marker would shift it. With markers at
    // 3 and 8, firstPosition() is 4 and lastPosition() is 8, so 8 is removed and then 3.
    move(end, -1, 1, CkuvTextUndoCommand::CursorMoves);
    move(start - 1, -1, 1, CkuvTextUndoCommand::CursorMoves);
    endEditBlock();
}

// ---------------------------------------------------------------- cursor steps

int CkuvTextDocumentPrivate::nextCursorPosition(int pos, int mode) const
{
    // A cursor never goes behind the final separator, so length() - 1 is the last stop.
    if (pos + 1 >= length())
        return length() - 1;
    const unsigned b = blocks.findNode(pos);
    const int bpos = int(blocks.position(b));
    // On the separator the next stop is the start of the next block: for a block at 10 with size
    // 5, position 14 leads to 15.
    if (pos + 1 == bpos + int(blocks.size(b)))
        return pos + 1;
    // Between two characters below the combining marks every position is a
    // stop: no need to lay out the whole block for a character step.
    // A block's separator always starts a cluster of its own.
    if (mode == 0) {
        // Both characters from the fragment at pos and its neighbour, so
        // that the remembered lookup stays at pos for the edit there.
        unsigned offset;
        const unsigned n = fragments.findNode(pos, &offset);
        const int at = n ? fragments.fragment(n)->stringPosition + int(offset) : 0;
        // Combining marks begin at 0x300, so two neighbours below that cannot share a cluster. For
        // "e" followed by 0x301 the test below fails and the block's layout is asked.
        if (!n || text.at(at).unicode() < 0x300) {
            unsigned short following;
            if (n && offset + 1 < fragments.size(n)) {
                following = text.at(at + 1).unicode();
            } else {
                unsigned m = n ? fragments.next(n) : 0;
                // Fragments of size 0 hold no character and are passed over.
                while (m && !fragments.size(m))
                    m = fragments.next(m);
                following = m ? text.at(fragments.fragment(m)->stringPosition).unicode() : characterAt(pos + 1);
            }
            if (following < 0x300 || isValidBlockSeparator(CkuvChar(following)))
                return pos + 1;
        }
    }
    return bpos + kuvBlockNextCursorPosition(CkuvTextBlock(const_cast<CkuvTextDocumentPrivate *>(this), int(b)),
                                             pos - bpos, mode);
}

int CkuvTextDocumentPrivate::previousCursorPosition(int pos, int mode) const
{
    // The mirror of nextCursorPosition(), stopping at 0. From the start of a block it goes to the
    // separator of the block before.
    if (pos <= 0)
        return 0;
    const unsigned b = blocks.findNode(pos);
    const int bpos = int(blocks.position(b));
    if (pos == bpos)
        return pos - 1;
    // The character stepped over and the one before it must both lie below the combining marks. At
    // the first character of a block there is no earlier one to join with, so that one is not
    // read.
    if (mode == 0 && characterAt(pos - 1) < 0x300 && (pos - 1 == bpos || characterAt(pos - 2) < 0x300))
        return pos - 1;
    return bpos + kuvBlockPreviousCursorPosition(CkuvTextBlock(const_cast<CkuvTextDocumentPrivate *>(this), int(b)),
                                                 pos - bpos, mode);
}

unsigned short CkuvTextDocumentPrivate::characterAt(int pos) const
{
    // A position outside the document gives 0.
    unsigned offset;
    const unsigned n = fragments.findNode(pos, &offset);
    return n ? text.at(fragments.fragment(n)->stringPosition + int(offset)).unicode() : 0;
}

// ---------------------------------------------------------------- change tracking

void CkuvTextDocumentPrivate::documentChange(int from, int length)
{
    // Records a change that leaves the length as it is, such as a new format. The pending range is
    // described by its start, the length it replaced and the length it has now.
    if (docChangeFrom < 0) {
        docChangeFrom = from;
        docChangeOldLength = length;
        docChangeLength = length;
        return;
    }
    const int start = std::min(from, docChangeFrom);
    const int end = std::max(from + length, docChangeFrom + docChangeLength);
    // The part not yet covered grows both lengths by the same amount. With 3 characters inserted
    // at 5 pending, a format change of 4 from 2 spans 2 to 8: diff is 6 - 3 = 3, giving old length
    // 3 and new length 6.
    const int diff = std::max(0, end - start - docChangeLength);
    docChangeFrom = start;
    docChangeOldLength += diff;
    docChangeLength += diff;
}

void CkuvTextDocumentPrivate::emitCursorPositionChanged(CkuvTextCursorPrivate *c)
{
    // Asked first, so that no cursor handle is made when nobody listens.
    if (!mm_func()->mayHaveSlots())
        return;
    const CkuvTextCursor cursor(c);
    mm_func()->transmit<void, const CkuvTextCursor &>(cursor, "cursorPositionChanged(const CkuvTextCursor&)");
}

// Every primitive ends here. Positive counts are insertions and negative ones are removals.
// Cursors are moved first, then the change is merged into the pending range.
void CkuvTextDocumentPrivate::adjustDocumentChangesAndCursors(int from, int addedOrRemoved, Op op)
{
    if (editBlock) {
        // Nothing is emitted here, so the list stays as it is.
        for (CkuvTextCursorPrivate *c : cursors) {
            // A cursor moved several times in one edit block is listed once and reported once,
            // when the block closes.
            if (c->adjustPosition(from, addedOrRemoved, op) == CkuvTextCursorPrivate::CursorMoved &&
                std::find(changedCursors.begin(), changedCursors.end(), c) == changedCursors.end())
                changedCursors.push_back(c);
        }
    } else {
        // Copy: a slot may make cursors come and go.
        const std::vector<CkuvTextCursorPrivate *> current = cursors;
        for (CkuvTextCursorPrivate *c : current) {
            if (c->adjustPosition(from, addedOrRemoved, op) == CkuvTextCursorPrivate::CursorMoved)
                emitCursorPositionChanged(c);
        }
    }

    // The first change sets the range directly; later ones go through the merge, so listeners get
    // a single range for the whole edit block.
    if (docChangeFrom < 0) {
        docChangeFrom = from;
        if (addedOrRemoved > 0) {
            docChangeOldLength = 0;
            docChangeLength = addedOrRemoved;
        } else {
            docChangeOldLength = -addedOrRemoved;
            docChangeLength = 0;
        }
    } else {
        kuvMergeTextChange(docChangeFrom, docChangeOldLength, docChangeLength, from, std::max(-addedOrRemoved, 0),
                           std::max(addedOrRemoved, 0));
    }
    contentsChanged();
}

void CkuvTextDocumentPrivate::contentsChanged()
{
    if (editBlock)
        return;
    // With undo off any change counts as a modification. With undo on, the document is unmodified
    // exactly when the undo state is back at the one marked as saved.
    const bool m = !undoEnabled || modifiedState != undoState;
    if (m != modified) {
        modified = m;
        mm_func()->transmit<void, bool>(modified, "modificationChanged(bool)");
    }
    mm_func()->transmit<void>("contentsChanged()");
}

// Marking the document unmodified makes the current undo state the saved one. Marking it modified
// stores -1, a state undo and redo never reach, so they cannot clear the flag.
void CkuvTextDocumentPrivate::setModified(bool m)
{
    if (m == modified)
        return;
    modified = m;
    modifiedState = m ? -1 : undoState;
    mm_func()->transmit<void, bool>(modified, "modificationChanged(bool)");
}

// The store owns its layout and deletes the old one when another is set; setting the same one
// again does nothing. Null is accepted and leaves the document without a layout.
void CkuvTextDocumentPrivate::setLayout(CkuvAbstractTextDocumentLayout *layout)
{
    if (lout == layout)
        return;
    if (lout) {
        delete lout;
        // Each block's layout data and user data belong to the old layout, so they are released
        // and the pointers cleared before the new one is put in place.
        for (unsigned b = blocks.firstNode(); b; b = blocks.next(b)) {
            blocks.fragment(b)->free();
            blocks.fragment(b)->layout = nullptr;
            blocks.fragment(b)->userData = nullptr;
        }
    }
    lout = layout;
    CkuvTextDocument *doc = mm_func();
    doc->transmit<void>("documentLayoutChanged()");
    // Keeps a slot that edits the document from setting off a second contentsChange inside this
    // one.
    inContentsChange = true;
    doc->transmit<void, int, int, int>(0, 0, length(), "contentsChange(int, int, int)");
    inContentsChange = false;
    // To the new layout the whole content is newly inserted text: nothing removed, length() added.
    if (lout)
        lout->documentChanged(0, 0, length());
}

void CkuvTextDocumentPrivate::deleteLayout()
{
    delete lout;
    lout = nullptr;
}

// Copies the text still in use into a new buffer and drops the rest. All buffer offsets change, so
// an offset kept by a caller is worthless afterwards.
void CkuvTextDocumentPrivate::compressPieceTable()
{
    // Undo commands hold buffer offsets and may refer to removed text, so the buffer can be
    // rewritten only while undo is off.
    if (undoEnabled)
        return;
    if (!enoughGarbage(unreachableCharacters))
        return;
    // Waits until the buffer is nearly full: with a capacity of 100000, nothing is done below
    // 90000 characters.
    if (text.size() < 0.9 * text.capacity())
        return;
    CkuvString newText;
    newText.resize(text.size());
    CkuvChar *out = newText.data();
    int newLen = 0;
    // The copy runs in document order and points each fragment at its new place. Afterwards the
    // buffer holds exactly the document's text.
    for (unsigned n = fragments.firstNode(); n; n = fragments.next(n)) {
        CkuvTextFragmentData *f = fragments.fragment(n);
        const int size = int(fragments.size(n));
        std::copy(text.unicode() + f->stringPosition, text.unicode() + f->stringPosition + size, out + newLen);
        f->stringPosition = newLen;
        newLen += size;
    }
    newText.resize(newLen);
    newText.squeeze();
    text = newText;
    unreachableCharacters = 0;
}

// Removes blocks from the start of the document until the limit is met. Returns true when it did
// so; it has then closed an edit block of its own and sent the signals that go with it. A limit of
// 0 or less means none.
bool CkuvTextDocumentPrivate::ensureMaximumBlockCount()
{
    if (maximumBlockCount <= 0)
        return false;
    const int count = int(blocks.numNodes());
    if (count <= maximumBlockCount)
        return false;
    beginEditBlock();
    // With a limit of 100 and 103 blocks, the selection runs from the start of the document to the
    // start of the fourth block.
    const int blocksToRemove = count - maximumBlockCount;
    CkuvTextCursor cursor(mm_func());
    cursor.movePosition(CkuvTextCursor::ToNextBlock, CkuvTextCursor::AnchorStays, blocksToRemove);
    unreachableCharacters += cursor.selectionEnd() - cursor.selectionStart();
    // This is the format of the block that will become the first. After the removal no separator
    // stands before it to hold the format, so it is set again.
    const CkuvTextCharFormat charFmt = cursor.blockCharFormat();
    cursor.removeSelectedText();
    cursor.setBlockCharFormat(charFmt);
    endEditBlock();
    compressPieceTable();
    return true;
}

void CkuvTextDocumentPrivate::mergeCachedResources(const CkuvTextDocumentPrivate *other)
{
    if (!other)
        return;
    for (const auto &entry : other->cachedResources)
        cachedResources.insert(entry);
}

// ---------------------------------------------------------------- edit blocks

void CkuvTextDocumentPrivate::joinPreviousEditBlock()
{
    // Opens an edit block whose commands are undone together with the previous step.
    beginEditBlock();
    if (undoEnabled && undoState) {
        if (undoState > int(undoStack.size()))
            kuv_index_error("CkuvVector<T>::operator[]", "kuvvector", __LINE__);
        // A set flag ties a command to the one after it. Setting it on the last command makes the
        // next one part of the same step.
        undoStack[size_t(undoState - 1)].block = 1;
    }
}

// Nested blocks only count down. The outermost one ends the undo step and then does everything
// that was put off.
void CkuvTextDocumentPrivate::endEditBlock()
{
    if (--editBlock)
        return;
    // The step is complete, so a command merged across its start stays merged.
    crossMerged = false;
    if (undoEnabled && undoState > 0) {
        if (undoState > int(undoStack.size()))
            kuv_index_error("CkuvVector<T>::operator[]", "kuvvector", __LINE__);
        // Clearing the flag on the last command marks the end of the step, which is where
        // undoRedo() stops.
        undoStack[size_t(undoState - 1)].block = 0;
    }
    closeOutermostEditBlock();
}

void CkuvTextDocumentPrivate::closeOutermostEditBlock()
{
    CkuvTextDocument *doc = mm_func();
    // The frame tree comes first, so that slots and the layout do not meet stale frames.
    if (framesDirty)
        scan_frames(docChangeFrom, docChangeOldLength, docChangeLength);
    if (lout && docChangeFrom >= 0) {
        if (!inContentsChange) {
            inContentsChange = true;
            doc->transmit<void, int, int, int>(docChangeFrom, docChangeOldLength, docChangeLength,
                                               "contentsChange(int, int, int)");
            inContentsChange = false;
        }
        lout->documentChanged(docChangeFrom, docChangeOldLength, docChangeLength);
    } else if (docChangeFrom >= 0 && !inContentsChange) {
        // Without a layout the widgets still hear of the change.
        inContentsChange = true;
        doc->transmit<void, int, int, int>(docChangeFrom, docChangeOldLength, docChangeLength,
                                           "contentsChange(int, int, int)");
        inContentsChange = false;
    }
    // The change has been reported, and the next one starts a new range.
    docChangeFrom = -1;

    if (blockCountCheck) {
        // Cleared before the call, because trimming closes an edit block itself and comes through
        // here again.
        blockCountCheck = false;
        // That inner pass has already sent the signals that follow, so they are not sent twice.
        if (ensureMaximumBlockCount())
            return;
    }
    if (!doc->mayHaveSlots()) {
        changedCursors.clear(); // nobody to tell
    } else {
        // Each cursor is taken off the list before its signal goes out. A slot may destroy cursors
        // or move others, and both change this list.
        while (!changedCursors.empty()) {
            CkuvTextCursorPrivate *c = changedCursors.front();
            changedCursors.erase(changedCursors.begin());
            emitCursorPositionChanged(c);
        }
    }
    contentsChanged();
    const int count = int(blocks.numNodes());
    if (count != lastBlockCount) {
        lastBlockCount = count;
        doc->transmit<void, int>(count, "blockCountChanged(int)");
    }
    if (!undoEnabled && enoughGarbage(unreachableCharacters))
        compressPieceTable();
}

// ---------------------------------------------------------------- undo stack

bool CkuvTextUndoCommand::tryMerge(const CkuvTextUndoCommand &other)
{
    // Folds a command into this one when both together are one plain run. Typing, deleting
    // forwards and deleting backwards each have a pattern; other commands never merge.
    if (command != other.command)
        return false;
    // Typing: 2 characters at position 5 from offset 20, then one at 7 from offset 22, become 3
    // characters at 5.
    if (command == TextInserted && pos + value == other.pos && strPos + value == other.strPos &&
        format == other.format) {
        value += other.value;
        return true;
    }
    // Deleting forwards: the position stays while the text comes from further on. One character at
    // 5 from offset 20, then one at 5 from offset 21, make 2 at 5.
    if (command == TextRemoved && pos == other.pos && strPos + value == other.strPos && format == other.format) {
        value += other.value;
        return true;
    }
    // Deleting backwards: one character at 6 from offset 21, then one at 5 from offset 20. The
    // later command has the lower start, so it replaces this one and only the length is added up
    // to 2.
    if (command == TextRemoved && pos == other.pos + other.value && other.strPos + other.value == strPos &&
        format == other.format) {
        const int total = value + other.value;
        *this = other;
        value = total;
        return true;
    }
    return false;
}

// Takes ownership of the item in every case: with undo off it is deleted at once.
void CkuvTextDocumentPrivate::appendUndoItem(CkuvAbstractUndoItem *item)
{
    if (!undoEnabled) {
        delete item;
        return;
    }
    CkuvTextUndoCommand c;
    c.command = CkuvTextUndoCommand::CustomItem;
    // Outside an edit block nothing would clear the flag later, so the item has to be a finished
    // step from the start.
    c.block = editBlock != 0;
    c.operation = CkuvTextUndoCommand::CursorMoves;
    c.custom = item;
    appendUndoItem(c);
}

// All recording goes through here. With undo off nothing is kept, so callers need not test for it.
void CkuvTextDocumentPrivate::appendUndoItem(const CkuvTextUndoCommand &c)
{
    if (!undoEnabled) {
        if (c.command == CkuvTextUndoCommand::CustomItem)
            delete c.custom;
        return;
    }
    // A new edit after an undo makes the commands that could still be redone meaningless, so they
    // are dropped.
    if (undoState < int(undoStack.size()))
        truncateUndoStack();
    // The previous step took in the first command of this block, and now the block turns out to
    // hold more. The old step is put back as it was, and that first command is pushed on its own,
    // tied to the one being added.
    if (crossMerged) {
        crossMerged = false;
        undoStack.back() = crossMergeBefore;
        crossMergeFirst.block = 1;
        pushUndoCommand(crossMergeFirst);
    }
    // Merging leaves undoState as it is. In an unmodified document that would alter the saved
    // state without any sign of it, so the first command after saving always stands alone.
    if (!undoStack.empty() && modified) {
        const CkuvTextUndoCommand before = undoStack.back();
        if (undoStack.back().tryMerge(c)) {
            // A command that ended its block took the first one of a new
            // block; kept only while the new block holds nothing else.
            if (!before.block && editBlock) {
                crossMerged = true;
                crossMergeBefore = before;
                crossMergeFirst = c;
            }
            return;
        }
    }
    pushUndoCommand(c);
}

void CkuvTextDocumentPrivate::pushUndoCommand(const CkuvTextUndoCommand &c)
{
    // The saved state lay among the commands that were dropped. With saved state 5 and the stack
    // now at 3, reaching 5 again would mean other content, so it is marked as unreachable.
    if (modifiedState > undoState)
        modifiedState = -1;
    undoStack.push_back(c);
    ++undoState;
    emitUndoAvailable(true);
    emitRedoAvailable(false);
    mm_func()->transmit<void>("undoCommandAdded()");
}

// Drops everything from undoState on. Callers that want an empty stack set undoState to 0 first.
void CkuvTextDocumentPrivate::truncateUndoStack()
{
    crossMerged = false;
    if (undoState == int(undoStack.size()))
        return;
    // The stack owns custom items only; the other commands are plain values and go with the
    // resize.
    for (size_t i = size_t(undoState); i < undoStack.size(); ++i) {
        if (undoStack[i].command == CkuvTextUndoCommand::CustomItem)
            delete undoStack[i].custom;
    }
    undoStack.resize(size_t(undoState));
}

void CkuvTextDocumentPrivate::emitUndoAvailable(bool available)
{
    if (available != lastUndoAvailable) {
        lastUndoAvailable = available;
        mm_func()->transmit<void, bool>(available, "undoAvailable(bool)");
    }
}

void CkuvTextDocumentPrivate::emitRedoAvailable(bool available)
{
    if (available != lastRedoAvailable) {
        lastRedoAvailable = available;
        mm_func()->transmit<void, bool>(available, "redoAvailable(bool)");
    }
}

// Carries out one whole step backwards or forwards. Each command is turned into its inverse in
// place, so a single stack serves both directions. Returns a position for the cursor, or -1 when
// nothing was done or no range changed.
int CkuvTextDocumentPrivate::undoRedo(bool undo)
{
    if (!undoEnabled || (undo && undoState == 0) || (!undo && undoState == int(undoStack.size())))
        return -1;
    // Every command of the step may split twice and insert a run and a
    // block: room for all of them first, so that a step is done whole or
    // not at all.
    int steps = 1;
    // Flags 0, 1, 1, 0 with undoState 4 give 3 commands: those at 3, 2 and 1, as the flag at 0
    // ends the earlier step. Redoing from state 1 counts the same three.
    if (undo) {
        for (int k = undoState - 1; k > 0 && undoStack[size_t(k - 1)].block; --k)
            ++steps;
    } else {
        for (int k = undoState; k + 1 < int(undoStack.size()) && undoStack[size_t(k)].block; ++k)
            ++steps;
    }
    if (!reserveNodes(3 * steps, steps))
        return -1;
    crossMerged = false;
    // The edits below use the ordinary methods, which must not record anything while the stack is
    // being replayed. This also keeps the reference c valid, since nothing is appended meanwhile.
    undoEnabled = false;
    beginEditBlock();
    for (;;) {
        if (undo)
            --undoState;
        CkuvTextUndoCommand &c = undoStack[size_t(undoState)];
        const Op op = Op(c.operation);
        // The block at this position gets its stored revision back after the command. Cases that
        // did not store one set it to -1.
        int resetBlockRevision = c.pos;
        switch (c.command) {
        case CkuvTextUndoCommand::TextInserted:
            remove(c.pos, c.value, op);
            c.command = CkuvTextUndoCommand::TextRemoved;
            break;
        case CkuvTextUndoCommand::TextRemoved:
            insert_string(c.pos, unsigned(c.strPos), unsigned(c.value), c.format, op);
            c.command = CkuvTextUndoCommand::TextInserted;
            break;
        case CkuvTextUndoCommand::CharFormatSet: {
            const unsigned n = fragments.findNode(c.pos);
            // Read before the format is replaced, because it is what the opposite direction has to
            // restore.
            const int oldFormat = n ? fragments.fragment(n)->format : c.format;
            setCharFormat(c.pos, c.value, formats.format(c.format).toCharFormat(), SetFormat);
            c.format = oldFormat;
            resetBlockRevision = -1;
            break;
        }
        case CkuvTextUndoCommand::BlockFormatSet: {
            const unsigned b = blocks.findNode(c.pos);
            KUV_STORE_ASSERT(b);
            const int oldFormat = blocks.fragment(b)->format;
            // Done directly and not through setBlockFormat(), but with the same group rules: leave
            // the old group, join the new one, or report a changed format.
            blocks.fragment(b)->format = c.format;
            blocks.fragment(b)->invalidate();
            CkuvTextBlockGroup *oldGroup = asGroup(objectForFormat(oldFormat));
            CkuvTextBlockGroup *group = asGroup(objectForFormat(c.format));
            c.format = oldFormat;
            const CkuvTextBlock block(this, int(b));
            if (group != oldGroup) {
                if (oldGroup)
                    oldGroup->blockRemoved(block);
                if (group)
                    group->blockInserted(block);
            } else if (group) {
                group->blockFormatChanged(block);
            }
            documentChange(block.position(), block.length());
            resetBlockRevision = -1;
            break;
        }
        case CkuvTextUndoCommand::SeparatorInserted:
            // This command makes remove_block() join the two blocks even if the first is empty.
            // The format of the block that goes away is written into c.value for the way back.
            remove_block(c.pos, &c.value, CkuvTextUndoCommand::SeparatorInserted, op);
            c.command = CkuvTextUndoCommand::SeparatorRemoved;
            break;
        case CkuvTextUndoCommand::SeparatorRemoved:
            insert_block(c.pos, unsigned(c.strPos), c.format, c.value, op, CkuvTextUndoCommand::SeparatorRemoved);
            c.command = CkuvTextUndoCommand::SeparatorInserted;
            // The restored block starts behind the separator, so the revision belongs to the
            // position after it.
            resetBlockRevision += 1;
            break;
        case CkuvTextUndoCommand::EmptyBlockInserted:
            remove_block(c.pos, &c.value, CkuvTextUndoCommand::EmptyBlockInserted, op);
            c.command = CkuvTextUndoCommand::EmptyBlockRemoved;
            break;
        case CkuvTextUndoCommand::EmptyBlockRemoved:
            // This command puts the block at the separator itself and not behind it, the exact
            // reverse of removing an empty block.
            insert_block(c.pos, unsigned(c.strPos), c.format, c.value, op, CkuvTextUndoCommand::EmptyBlockRemoved);
            c.command = CkuvTextUndoCommand::EmptyBlockInserted;
            resetBlockRevision += 1;
            break;
        case CkuvTextUndoCommand::ObjectFormatSet: {
            CkuvTextObject *object = objectForIndex(c.value);
            KUV_STORE_ASSERT(object);
            const int oldFormat = object->formatIndex();
            changeObjectFormat(object, c.format);
            c.format = oldFormat;
            resetBlockRevision = -1;
            break;
        }
        case CkuvTextUndoCommand::CustomItem:
            if (undo)
                c.custom->undo();
            else
                c.custom->redo();
            resetBlockRevision = -1;
            break;
        default:
            KUV_ASSERT_X(false, "kuvtextdocument_p", "undo command of an unknown kind");
        }
        if (resetBlockRevision >= 0 && resetBlockRevision < blocks.length()) {
            const unsigned b = blocks.findNode(resetBlockRevision);
            if (b)
                blocks.fragment(b)->revision = c.revision;
        }
        // Undo stops at the bottom of the stack or when the command below ends an earlier step.
        // Redo moves on first and then looks at the flag of the command it has just carried out.
        if (undo) {
            if (undoState == 0 || !undoStack[size_t(undoState - 1)].block)
                break;
        } else {
            ++undoState;
            const bool more = undoStack[size_t(undoState - 1)].block;
            if (undoState == int(undoStack.size()) || !more)
                break;
        }
    }
    // Switched on again before the edit block closes, as contentsChanged() would otherwise count
    // the document as modified even back at its saved state.
    undoEnabled = true;
    int editPos = -1;
    // Taken before endEditBlock() resets the range. Undoing the removal of 3 characters at 5 gives
    // 8, the end of the restored text, held to the last valid position.
    if (docChangeFrom >= 0)
        editPos = std::min(docChangeFrom + docChangeLength, length() - 1);
    endEditBlock();
    // When the caller has an edit block open, the call above did not rebuild the frame tree.
    linkFramesInEditBlock();
    emitUndoAvailable(undoState > 0);
    emitRedoAvailable(undoState < int(undoStack.size()));
    return editPos;
}

void CkuvTextDocumentPrivate::enableUndoRedo(bool enable)
{
    // A document with a block limit cannot have undo, so the request is ignored: blocks dropped at
    // the start could not be brought back.
    if (enable && maximumBlockCount > 0)
        return;
    if (!enable) {
        undoState = 0;
        truncateUndoStack();
        emitUndoAvailable(false);
        emitRedoAvailable(false);
    }
    // Worked out after undoState may have been reset to 0, so that the modified flag keeps its
    // meaning with the new numbering.
    modifiedState = modified ? -1 : undoState;
    undoEnabled = enable;
    if (!undoEnabled)
        compressPieceTable();
}

// ---------------------------------------------------------------- invariants

std::string CkuvTextDocumentPrivate::checkInvariants() const
{
    // Returns an empty string when every rule holds, otherwise a text naming the first one broken.
    // The trees are checked first, because all later checks walk them.
    std::string e = fragments.checkTree();
    if (!e.empty())
        return "fragments: " + e;
    e = blocks.checkTree();
    if (!e.empty())
        return "blocks: " + e;
    if (blocks.length() != fragments.length())
        return "block lengths " + std::to_string(blocks.length()) + " differ from fragment total " +
               std::to_string(fragments.length());
    if (fragments.length() < 1)
        return "empty content";
    for (int i = 0; i < formats.numFormats(); ++i) {
        // The flags that objectForFormat() relies on are compared with a fresh computation from
        // each format.
        if (formats.objectProperties(i) != CkuvTextFormatCollection::objectPropertiesOf(formats.formats().at(i)))
            return "object properties of format " + std::to_string(i) + " misread";
    }
    const unsigned last = fragments.lastNode();
    const CkuvTextFragmentData *lf = fragments.fragment(last);
    if (fragments.size(last) != 1 || text.at(lf->stringPosition).unicode() != kuvParagraphSeparator)
        return "content does not end with the final paragraph separator";
    // Every separator is a fragment of its own, and block ends are exactly the separators.
    for (unsigned n = fragments.firstNode(); n; n = fragments.next(n)) {
        // This pass goes from separators to blocks: a separator at 3 must be alone in its
        // fragment, and the block holding it must end at 4.
        const CkuvTextFragmentData *f = fragments.fragment(n);
        const unsigned size = fragments.size(n);
        if (f->stringPosition < 0 || f->stringPosition + int(size) > text.size())
            return "fragment outside the text buffer";
        for (unsigned i = 0; i < size; ++i) {
            if (isValidBlockSeparator(text.at(f->stringPosition + int(i)))) {
                if (size != 1)
                    return "separator inside a longer fragment";
                const int pos = int(fragments.position(n));
                const unsigned b = blocks.findNode(pos);
                if (!b || int(blocks.position(b) + blocks.size(b)) != pos + 1)
                    return "separator at " + std::to_string(pos) + " does not end a block";
            }
        }
    }
    // The opposite direction: the last character of every block must be a separator, so no block
    // can end in the middle of text.
    for (unsigned b = blocks.firstNode(); b; b = blocks.next(b)) {
        const int end = int(blocks.position(b) + blocks.size(b)) - 1;
        const unsigned f = fragments.findNode(end);
        if (!f || !isValidBlockSeparator(text.at(fragments.fragment(f)->stringPosition +
                                                 (end - int(fragments.position(f))))))
            return "block ending at " + std::to_string(end) + " has no separator";
        if (!formats.format(blocks.fragment(b)->format).isBlockFormat())
            return "block without a block format";
    }
    if (undoState > int(undoStack.size()))
        return "undo state beyond the stack";
    // Frame markers nest: an end marker closes the innermost open frame.
    std::vector<const CkuvTextObject *> open;
    for (unsigned n = fragments.firstNode(); n; n = fragments.next(n)) {
        const CkuvTextObject *o = objectForFormat(fragments.fragment(n)->format);
        if (!isFrame(o))
            continue;
        const unsigned short ch = text.at(fragments.fragment(n)->stringPosition).unicode();
        // A start marker of the innermost open frame is a further cell marker of a table and opens
        // nothing. One of a frame open further out would mean crossed frames.
        if (ch == kuvFrameStart && (open.empty() || open.back() != o)) {
            if (std::find(open.begin(), open.end(), o) != open.end())
                return "frame reopened inside itself at " + std::to_string(fragments.position(n));
            open.push_back(o);
        } else if (ch == kuvFrameEnd) {
            if (open.empty() || open.back() != o)
                return "frame end at " + std::to_string(fragments.position(n)) + " closes another frame";
            open.pop_back();
        }
    }
    // Each frame opened must have been closed by the end of the document.
    if (!open.empty())
        return "frame without its end marker";
    for (const auto &entry : objects) {
        std::string te = kuvCheckTextObject(entry.second);
        if (!te.empty())
            return te;
    }
    return std::string();
}

} // namespace Zarvik
