// The document store, its undo stack and edit blocks, the document's text
// conversions and search, and copying fragments between documents. Every
// test checks the store's invariants after its edits.

#include "kernel/kuvconnection.h"
#include "kernel/tests/kuvtestsupport.h"
#include "kernel/text/kuvregexp.h"
#include "window/text/kuvabstracttextdocumentlayout.h"
#include "window/text/kuvfragmentmap_p.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextdocumentfragment.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// Results are compared as UTF-8 std::string, so expected values can be plain literals and a
// failing check prints readable text. A separator character therefore shows up as its three bytes,
// as in the compaction test.
std::string utf8(const CkuvString &s)
{
    return s.toStdString();
}

CkuvString str(const char *s)
{
    return CkuvString::fromUtf8(s);
}

// checkInvariants() returns a description of what it found and an empty string when everything
// holds. Comparing the string itself, not a bool, puts that description into the failure message.
void expectSound(const CkuvTextDocument &doc)
{
    EXPECT_EQ(doc.docHandle()->checkInvariants(), "");
}

// The index counts within this document's own format collection, so it may be passed only to the
// store of the same document.
int charFormatIndex(CkuvTextDocument &doc, const CkuvTextCharFormat &f)
{
    return doc.docHandle()->formatCollection()->indexForFormat(f);
}

CkuvTextCharFormat boldFormat()
{
    CkuvTextCharFormat f;
    f.setFontWeight(75);
    return f;
}

// ---------------------------------------------------------------- store

TEST(TextStore, NewStoreHoldsOneEmptyBlock)
{
    CkuvTextDocument doc;
    CkuvTextDocumentPrivate *p = doc.docHandle();
    // The length counts the final block separator, which even an empty document has. A document of
    // "ab" therefore has length 3, and this new one has length 1, held in one fragment and one
    // block of size 1.
    EXPECT_EQ(p->length(), 1);
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(p->blocks.size(p->blocks.firstNode()), 1u);
    EXPECT_EQ(p->fragments.numNodes(), 1u);
    EXPECT_TRUE(p->plainText().isEmpty());
    EXPECT_TRUE(doc.isEmpty());
    expectSound(doc);
}

// A primitive called against its preconditions stops with the condition's
// text, naming the store.
TEST(TextStoreDeathTest, BrokenPreconditionsStopWithTheirConditionTexts)
{
    typedef CkuvTextUndoCommand C;
    struct Case {
        // The second argument is the index of the plain format. It is worked out per document,
        // because each case runs on a fresh one.
        std::function<void(CkuvTextDocumentPrivate *, int)> call;
        const char *text; // as a pattern
    };
    // Each call breaks one rule on "ab", whose length is 3. The first inserts buffer character 0,
    // which is a block separator, through the call meant for text. The second moves a character
    // from position 5, beyond the end. The third names position 1, which lies inside the run "ab",
    // so no fragment starts there.
    const Case cases[] = {
        {[](CkuvTextDocumentPrivate *p, int f) { p->insert_string(0, 0, 1, f, C::CursorMoves); },
         "noBlockInString\\(text\\.mid\\(strPos, length\\)\\)"},
        {[](CkuvTextDocumentPrivate *p, int) { p->move(5, 0, 1); },
         "pos >= 0 && pos\\+length <= fragments\\.length\\(\\)"},
        {[](CkuvTextDocumentPrivate *p, int) {
             int bf = 0;
             p->remove_block(1, &bf, C::SeparatorRemoved, C::CursorMoves);
         },
         "x && \\(int\\)fragments\\.position\\(x\\) == pos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CkuvTextDocument doc(str("ab"));
        const int plain = charFormatIndex(doc, CkuvTextCharFormat());
        // The call runs in the child process of the death test, so the document in this process
        // stays intact and is destroyed normally. The expected text is a regular expression, which
        // is why the parentheses and the plus sign in the table are escaped.
        KUV_EXPECT_DEATH_OUT(c.call(doc.docHandle(), plain),
                             std::string("in kuvtextdocument_p: \"") + c.text + "\"");
    }
}

// Neighbouring text of one format must share a fragment as long as it also follows on in the
// buffer. "ab" and "c" form one fragment, which with the final separator makes 2. The bold "d"
// cannot join it, so the count rises to 3.
TEST(TextStore, AdjacentRunsOfOneFormatUnite)
{
    CkuvTextDocument doc;
    CkuvTextDocumentPrivate *p = doc.docHandle();
    const int plain = charFormatIndex(doc, CkuvTextCharFormat());
    p->insert(0, str("ab"), plain);
    p->insert(2, str("c"), plain);
    EXPECT_EQ(p->fragments.numNodes(), 2u);
    p->insert(3, str("d"), charFormatIndex(doc, boldFormat()));
    EXPECT_EQ(p->fragments.numNodes(), 3u);
    EXPECT_EQ(utf8(doc.toPlainText()), "abcd");
    EXPECT_FALSE(doc.isEmpty());
    expectSound(doc);
}

// A separator belongs to the block it ends. Splitting "abcd" at 2 gives "ab" and "cd", each of
// length 3 with its separator, and removing the character at 2 joins them into one block of 4
// characters plus separator, length 5.
TEST(TextStore, InsertBlockSplitsAndRemovingTheSeparatorMerges)
{
    CkuvTextDocument doc(str("abcd"));
    CkuvTextDocumentPrivate *p = doc.docHandle();
    const int blockFormat = doc.firstBlock().blockFormatIndex();
    p->insertBlock(2, blockFormat, charFormatIndex(doc, CkuvTextCharFormat()));
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.firstBlock().length(), 3);
    EXPECT_EQ(doc.lastBlock().length(), 3);
    EXPECT_EQ(doc.firstBlock().blockFormatIndex(), blockFormat);
    EXPECT_EQ(utf8(doc.toPlainText()), "ab\ncd");
    expectSound(doc);

    p->remove(2, 1);
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.firstBlock().length(), 5);
    EXPECT_EQ(utf8(doc.toPlainText()), "abcd");
    expectSound(doc);
}

// The undo stack tells the separator of an empty block from one that ends a block with text, since
// undo has to rebuild the blocks differently. The store holds 'a' at 0 and separators at 1, 2 and
// 3, so the blocks start at 0, 2 and 3.
TEST(TextStore, RemovingASeparatorRecordsItsKind)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("a"));
    c.insertBlock();
    c.insertBlock(); // an empty block between 'a' and the last one
    CkuvTextDocumentPrivate *p = doc.docHandle();
    const int before = p->undoStackSize();
    // The empty block goes first, while 'a' still has its own separator at 1. The two removals
    // touch each other but must stay two commands, which is why the stack is expected to grow by 2
    // and each undo brings back one block.
    p->remove(2, 1); // the separator of the empty block
    p->remove(1, 1); // the separator after 'a'
    const auto &stack = p->undoCommands();
    ASSERT_EQ(p->undoStackSize(), before + 2);
    EXPECT_EQ(stack[size_t(before)].command, CkuvTextUndoCommand::EmptyBlockRemoved);
    EXPECT_EQ(stack[size_t(before + 1)].command, CkuvTextUndoCommand::SeparatorRemoved);
    expectSound(doc);
    doc.undo();
    EXPECT_EQ(doc.blockCount(), 2);
    expectSound(doc);
    doc.undo();
    EXPECT_EQ(doc.blockCount(), 3);
    expectSound(doc);
}

// Moving the separator of an empty block in front of another separator:
// undo and redo must give back blocks that each end in their separator.
TEST(TextStore, MovedSeparatorRedoesIntoWholeBlocks)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("ab\n\nc"));
    CkuvTextDocumentPrivate *p = doc.docHandle();
    p->beginEditBlock();
    // The store holds a, b, separators at 2 and 3, then c. Moving the character at 3 to 2 swaps
    // two equal separators, so the plain text does not change and only the invariant checks can
    // show blocks that were put together wrongly.
    p->move(3, 2, 1);
    p->endEditBlock();
    expectSound(doc);
    doc.undo();
    expectSound(doc);
    EXPECT_EQ(utf8(doc.toPlainText()), "ab\n\nc");
    doc.redo();
    expectSound(doc);
    EXPECT_EQ(doc.blockCount(), 3);
}

TEST(TextStore, MaximumBlockCountDropsTheOldestBlocks)
{
    CkuvTextDocument doc;
    // A block limit turns undo off, as the next check shows. The blocks dropped at the front could
    // not be brought back without breaking the limit.
    doc.setMaximumBlockCount(3);
    EXPECT_FALSE(doc.isUndoRedoEnabled());
    CkuvTextCursor c(&doc);
    c.insertText(str("one\ntwo\nthree"));
    EXPECT_EQ(doc.blockCount(), 3);
    c.movePosition(CkuvTextCursor::DocumentEnd);
    // The inserted line break makes a fourth block for a moment. The store then removes from the
    // front until 3 are left, so "one" goes and "two", "three" and "four" remain.
    c.insertText(str("\nfour"));
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(utf8(doc.toPlainText()), "two\nthree\nfour");
    EXPECT_GT(doc.docHandle()->unreachable() + doc.docHandle()->buffer().size(), 0);
    expectSound(doc);
}

// Removed text stays in the buffer and is only counted as unreachable, until a compaction rewrites
// the buffer with the text still in use. This checks both sides of the threshold and the state
// after the rewrite.
TEST(TextStore, CompactionRunsOnlyPastTheThresholdWithUndoOff)
{
    CkuvTextDocument doc;
    doc.setUndoRedoEnabled(false);
    CkuvTextDocumentPrivate *p = doc.docHandle();
    const int plain = charFormatIndex(doc, CkuvTextCharFormat());
    const CkuvString chunk(1000, CkuvChar('x'));
    // 49,152 unreachable characters do not compact.
    for (int i = 0; i < 49; ++i) {
        p->insert(0, chunk, plain);
        p->remove(0, 1000);
    }
    // 49 rounds of 1000 characters make 49,000, and these 152 bring the count to exactly 49,152.
    // It must still stand at that value afterwards, which proves that reaching the threshold is
    // not enough.
    p->insert(0, CkuvString(152, CkuvChar('y')), plain);
    p->remove(0, 152);
    EXPECT_EQ(p->unreachable(), 49152);
    // This text is live during the compaction, so it shows that the rewrite keeps what the
    // document still uses. It fills positions 0 to 3, and the rounds below work at 4, between it
    // and the final separator.
    p->insert(0, str("keep"), plain);
    // Grow the buffer until it is nearly full and push past the threshold.
    while (p->unreachable() != 0) {
        p->insert(4, chunk, plain);
        p->remove(4, 1000);
    }
    // After the rewrite the buffer holds nothing but the document itself: the word and the final
    // separator U+2029, whose UTF-8 form is e2 80 a9.
    EXPECT_EQ(utf8(p->buffer()), std::string("keep") + "\xe2\x80\xa9");
    for (unsigned n = p->fragments.firstNode(); n; n = p->fragments.next(n))
        EXPECT_EQ(p->fragments.fragment(n)->stringPosition, int(p->fragments.position(n)));
    expectSound(doc);
}

// Stands in for a reallocation that fails. Only the node arrays of the fragment maps use it, so
// strings and other objects can still be allocated while the test runs.
void *noRealloc(void *, size_t) { return nullptr; }

// Once the node arrays cannot grow, every edit fails whole: text, blocks,
// tables, frames, formats, removals and undo leave the document as it was.
TEST(TextStore, EditsWithoutMemoryLeaveTheDocumentAsItWas)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    CkuvTextDocumentPrivate *p = doc.docHandle();
    CkuvTextCharFormat plain;
    kuvtest::StdoutCapture out;
    // The function is set for the class, not for one map, so it affects the maps of every document
    // until it is set back to null further down.
    CkuvFragmentMapData::setReallocFunction(&noRealloc);
    // Runs of alternating formats, until one more needs a bigger array.
    for (int i = 0;; ++i) {
        const int before = p->length();
        // Alternating the format keeps the runs from uniting, so each inserted character needs a
        // new node. Inserts succeed while the array has room, and the first that needs a bigger
        // one fails and leaves the length as it was.
        c.insertText(str("x"), i % 2 ? boldFormat() : plain);
        if (p->length() == before)
            break;
        // Keeps the loop finite if the array could still grow after all.
        ASSERT_LT(i, 1000);
    }
    EXPECT_NE(out.text().find("CkuvTextDocumentPrivate: no memory for an edit"), std::string::npos);
    const std::string text = utf8(doc.toPlainText());
    const int stack = p->undoStackSize();
    const int blocks = doc.blockCount();
    // The snapshots were taken after the first failed insert, so each later failure is compared
    // with the same state. An unchanged stack size shows that a failed edit leaves no command
    // behind for undo to replay.
    auto unchanged = [&](const char *what) {
        EXPECT_EQ(utf8(doc.toPlainText()), text) << what;
        EXPECT_EQ(p->undoStackSize(), stack) << what;
        EXPECT_EQ(doc.blockCount(), blocks) << what;
        EXPECT_EQ(p->checkInvariants(), "") << what;
    };
    // This text needs a run, a block and another run. A failure partway must also take back the
    // parts already put in, or the text or the block count would differ.
    c.insertText(str("a\nb"));
    unchanged("text with a break");
    c.insertBlock();
    unchanged("block");
    EXPECT_EQ(c.insertTable(2, 2), nullptr);
    unchanged("table");
    EXPECT_EQ(c.insertFrame(CkuvTextFrameFormat()), nullptr);
    unchanged("frame");
    const int at = c.position();
    // Removing a character needs memory too. Besides the text, the cursor must be as before: at
    // the same position and without a selection left over from the attempt.
    c.deletePreviousChar();
    unchanged("backspace");
    EXPECT_EQ(c.position(), at);
    EXPECT_FALSE(c.hasSelection());
    c.setPosition(1);
    // The range covers two characters of different formats, so both the format change and the
    // removal have to deal with more than one run. Both must fail before the state is compared.
    c.setPosition(3, CkuvTextCursor::AnchorStays);
    c.setCharFormat(boldFormat());
    c.removeSelectedText();
    unchanged("selection");
    // Undo may have to create nodes as well. It returns -1 when it cannot run, the same value as
    // at the end of the stack, and the command stays on the stack.
    EXPECT_EQ(p->undoRedo(true), -1);
    unchanged("undo");
    // With the normal allocation back, the same document must accept edits again, which shows that
    // the failures left nothing behind that blocks later work.
    CkuvFragmentMapData::setReallocFunction(nullptr);

    c.movePosition(CkuvTextCursor::DocumentEnd);
    c.insertText(str("a\nb"));
    EXPECT_EQ(utf8(doc.toPlainText()), text + "a\nb");
    EXPECT_NE(c.insertTable(2, 2), nullptr);
    // The first undo takes back the table and the second the text "a\nb". The result equals the
    // text from before the failures, so no failed edit sits between them on the stack.
    doc.undo();
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), text);
    expectSound(doc);
}

TEST(TextStore, InitialBlockCharFormatAlone)
{
    CkuvTextDocument doc(str("ab"));
    CkuvTextDocumentPrivate *p = doc.docHandle();
    const unsigned fragmentsBefore = p->fragments.numNodes();
    const int firstFormat = p->fragments.fragment(p->fragments.firstNode())->format;
    // Position -1 addresses the character format of the first block, which has no separator in
    // front of it to carry that format. The range from -1 with length 1 ends before position 0, so
    // the format of the text itself must not change and no fragment may be split.
    p->setCharFormat(-1, 1, boldFormat(), CkuvTextDocumentPrivate::SetFormat);
    EXPECT_EQ(doc.firstBlock().charFormat().fontWeight(), 75);
    EXPECT_EQ(p->fragments.numNodes(), fragmentsBefore);
    EXPECT_EQ(p->fragments.fragment(p->fragments.firstNode())->format, firstFormat);
    expectSound(doc);
}

TEST(TextStore, FramesInsertAndRemove)
{
    CkuvTextDocument doc(str("abcdefgh"));
    CkuvTextDocumentPrivate *p = doc.docHandle();
    // Both positions refer to the text before the insertion. The start marker goes in at 3 and
    // pushes the rest along by one, so the end marker lands at 6 and the text reads abc, marker,
    // de, marker, fgh.
    CkuvTextFrame *frame = p->insertFrame(3, 5, CkuvTextFrameFormat());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(p->buffer().at(p->fragments.fragment(p->fragments.findNode(3))->stringPosition).unicode(), 0xfdd0);
    EXPECT_EQ(p->buffer().at(p->fragments.fragment(p->fragments.findNode(6))->stringPosition).unicode(), 0xfdd1);
    EXPECT_EQ(p->frameAt(4), frame);
    EXPECT_EQ(frame->parentFrame(), doc.rootFrame());
    // A frame's first position is the one right after its start marker, here 4. Its last position
    // is that of the end marker, here 6, where a cursor behind "de" still stands inside the frame.
    EXPECT_EQ(frame->firstPosition(), 4);
    EXPECT_EQ(frame->lastPosition(), 6);
    EXPECT_EQ(utf8(doc.toPlainText()), "abc\nde\nfgh");
    expectSound(doc);

    // The root frame's iterator: block before, the child frame, block after.
    CkuvTextFrame::iterator it = doc.rootFrame()->begin();
    EXPECT_EQ(it.currentBlock().position(), 0);
    ++it;
    // The child frame counts as one step: its own blocks do not appear in the parent's iteration.
    // The block after it starts at 7, right behind the end marker.
    EXPECT_EQ(it.currentFrame(), frame);
    ++it;
    EXPECT_EQ(it.currentBlock().position(), 7);
    ++it;
    EXPECT_TRUE(it == doc.rootFrame()->end());
    // Stepping back from the end must visit the same places in reverse, so the iterator cannot
    // rely on having come from the front.
    --it;
    EXPECT_EQ(it.currentBlock().position(), 7);
    --it;
    EXPECT_EQ(it.currentFrame(), frame);

    // Removing a frame takes out its two markers only. The text inside stays and falls to the
    // parent frame.
    p->removeFrame(frame);
    EXPECT_EQ(utf8(doc.toPlainText()), "abcdefgh");
    EXPECT_EQ(p->frameAt(4), doc.rootFrame());
    expectSound(doc);

    // Across two different frames nothing is inserted.
    CkuvTextFrame *f2 = p->insertFrame(1, 2, CkuvTextFrameFormat());
    ASSERT_NE(f2, nullptr);
    const int length = p->length();
    EXPECT_EQ(p->insertFrame(0, 2, CkuvTextFrameFormat()), nullptr);
    EXPECT_EQ(p->length(), length);
    // The root frame has no markers to take out, so the call must change nothing.
    p->removeFrame(doc.rootFrame());
    EXPECT_EQ(p->length(), length);
}

TEST(TextStore, EditBlockSendsOneContentsChangeForTheUnion)
{
    CkuvTextDocument doc(str("hello world"));
    std::vector<std::vector<int>> changes;
    int plainChanges = 0;
    // The signal is found by its signature text, so the string must match the name and argument
    // types of the signal. The three numbers are the start, the characters removed and the
    // characters added.
    CkuvConnection::connection(&doc, "contentsChange(int, int, int)", nullptr,
                               [&](int from, int removed, int added) { changes.push_back({from, removed, added}); });
    CkuvConnection::connection(&doc, "contentsChanged()", nullptr, [&]() { ++plainChanges; });
    CkuvTextCursor c(&doc);
    c.beginEditBlock();
    c.setPosition(6);
    c.movePosition(CkuvTextCursor::ToWordEnd, CkuvTextCursor::AnchorStays);
    // The selection covers "world", 6 to 11, so this replaces five characters by five. The next
    // insertion is at the front, which leaves "hello " untouched between the two changes.
    c.insertText(str("there"));
    c.setPosition(0);
    c.insertText(str("oh "));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(plainChanges, 0);
    c.endEditBlock();
    ASSERT_EQ(changes.size(), 1u);
    // The changes are reported as one range that spans both, with the untouched text in between
    // counted on both sides. The 11 characters of "hello world" became the 14 of "oh hello there",
    // starting at 0.
    EXPECT_EQ(changes[0], (std::vector<int>{0, 11, 14}));
    EXPECT_EQ(plainChanges, 1);
    EXPECT_EQ(utf8(doc.toPlainText()), "oh hello there");
    expectSound(doc);
}

TEST(TextStore, CursorsFollowEditsByOthers)
{
    CkuvTextDocument doc(str("0123456789"));
    CkuvTextCursor watcher(&doc);
    watcher.setPosition(5);
    CkuvTextCursor editor(&doc);
    editor.setPosition(2);
    editor.insertText(str("abc"));
    // Three characters went in at 2, before the watcher, so it moves from 5 to 8.
    EXPECT_EQ(watcher.position(), 8);
    editor.setPosition(3);
    editor.setPosition(8, CkuvTextCursor::AnchorStays);
    editor.removeSelectedText();
    // The watcher stood at 8, the end of the removed range 3 to 8. A cursor within or at the end
    // of a removed range ends up at its start.
    EXPECT_EQ(watcher.position(), 3);

    // Exactly at the edit: stays with CursorStays, moves with CursorMoves.
    CkuvTextDocumentPrivate *p = doc.docHandle();
    watcher.setPosition(1);
    const int plain = charFormatIndex(doc, CkuvTextCharFormat());
    p->insert_string(1, unsigned(p->buffer().size()), 0, plain, CkuvTextUndoCommand::CursorStays);
    CkuvTextCursor other(&doc);
    other.setPosition(1);
    p->beginEditBlock();
    // The insertion is at the cursor's own position, where both answers are possible, so the
    // operation given with the edit decides. With CursorStays the new separator lands behind the
    // cursor, with CursorMoves in front of it.
    p->insertBlock(1, doc.firstBlock().blockFormatIndex(), plain, CkuvTextUndoCommand::CursorStays);
    p->endEditBlock();
    EXPECT_EQ(other.position(), 1);
    p->insertBlock(1, doc.firstBlock().blockFormatIndex(), plain, CkuvTextUndoCommand::CursorMoves);
    EXPECT_EQ(other.position(), 2);
    expectSound(doc);
}

// ---------------------------------------------------------------- blocks

TEST(TextBlock, FragmentsRevisionAndVisibility)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    // Two formats give two fragments in one block, which the iterator visits one after the other.
    // The separator that ends the block is not among them.
    c.insertText(str("a"), CkuvTextCharFormat());
    c.insertText(str("b"), boldFormat());
    const CkuvTextBlock block = doc.firstBlock();
    EXPECT_EQ(utf8(block.text()), "ab");
    CkuvTextBlock::iterator it = block.begin();
    EXPECT_EQ(utf8(it.fragment().text()), "a");
    ++it;
    EXPECT_EQ(utf8(it.fragment().text()), "b");
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), 75);
    ++it;
    EXPECT_TRUE(it.atEnd());
    --it;
    EXPECT_EQ(utf8(it.fragment().text()), "b");
    --it;
    EXPECT_EQ(utf8(it.fragment().text()), "a");
    --it; // a step back from the first fragment stays in the block
    EXPECT_EQ(utf8(it.fragment().text()), "a");

    c.insertBlock();
    const CkuvTextBlock empty = doc.lastBlock();
    // The new block holds only its separator, so it has no fragment to show and its iterator
    // starts at its end.
    EXPECT_TRUE(empty.begin().atEnd());
    EXPECT_EQ(empty.blockNumber(), 1);
    EXPECT_EQ(doc.findBlockByNumber(1), empty);
    // Position 2 is the separator after "ab" and belongs to the block it ends. The empty block
    // starts at 3.
    EXPECT_EQ(doc.findBlock(2), doc.firstBlock());
    EXPECT_EQ(doc.findBlock(3), empty);

    CkuvTextBlock b = doc.firstBlock();
    b.setRevision(-1);
    EXPECT_EQ(b.revision(), -1);
    EXPECT_TRUE(b.isVisible());
    // Hiding the block must leave its revision alone. -1 is tested because it is also the answer
    // of a block without a revision and the one negative value in use here.
    b.setVisible(false);
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(b.revision(), -1);

    // An invalid block answers every query with a fixed value instead of failing, so callers can
    // ask before they check. It counts as visible and has no layout, while a valid block always
    // gives one.
    const CkuvTextBlock invalid;
    EXPECT_EQ(invalid.position(), 0);
    EXPECT_EQ(invalid.blockNumber(), -1);
    EXPECT_EQ(invalid.revision(), -1);
    EXPECT_EQ(invalid.charFormatIndex(), -1);
    EXPECT_TRUE(invalid.isVisible());
    EXPECT_EQ(invalid.layout(), nullptr);
    EXPECT_NE(b.layout(), nullptr);
}

// A block's character-format queries name themselves on standard output:
// the format asks the index, so a valid block writes two lines, an invalid
// one only the first; the cursor's block format goes through the block.
TEST(TextBlock, CharFormatQueriesNameThemselves)
{
    CkuvTextDocument doc(str("ab"));
    const CkuvTextBlock invalid;
    const struct {
        std::function<void()> ask;
        const char *printed;
    } cases[] = {
        {[&] { doc.firstBlock().charFormat(); }, "charFormat\ncharFormatIndex\n"},
        {[&] { doc.firstBlock().charFormatIndex(); }, "charFormatIndex\n"},
        {[&] { invalid.charFormat(); }, "charFormat\n"},
        {[&] { invalid.charFormatIndex(); }, "charFormatIndex\n"},
        {[&] { CkuvTextCursor(&doc).blockCharFormat(); }, "charFormat\ncharFormatIndex\n"},
    };
    for (const auto &c : cases) {
        // A new capture for each case keeps the output of one query out of the next. The capture
        // also covers the calls that fetch the block or the cursor, so these must write nothing
        // themselves.
        kuvtest::StdoutCapture out;
        c.ask();
        EXPECT_EQ(out.text(), c.printed);
    }
}

TEST(TextBlock, SignalsAfterTheOutermostEditBlock)
{
    CkuvTextDocument doc;
    std::vector<int> counts;
    std::vector<int> moved;
    CkuvConnection::connection(&doc, "blockCountChanged(int)", nullptr, [&](int n) { counts.push_back(n); });
    CkuvConnection::connection(&doc, "cursorPositionChanged(const CkuvTextCursor&)", nullptr,
                               [&](const CkuvTextCursor &c) { moved.push_back(c.position()); });
    CkuvTextCursor watcher(&doc);
    CkuvTextCursor editor(&doc);
    editor.beginEditBlock();
    editor.insertText(str("a\nb\nc"));
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(moved.empty());
    editor.endEditBlock();
    // The text adds two blocks, but listeners hear only of the final count of 3, once, and not of
    // 2 in between.
    EXPECT_EQ(counts, std::vector<int>{3});
    // Both cursors stood at the insertion point (inserted with CursorMoves):
    // one signal each, when the block closes.
    EXPECT_EQ(moved, (std::vector<int>{5, 5}));
    EXPECT_EQ(watcher.position(), 5);
}

// ---------------------------------------------------------------- undo

TEST(TextUndo, TypingMergesAndOneUndoRemovesIt)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    // The bold character makes a command of its own that the plain typing cannot join, so the
    // merge is measured from a known stack size and the undo has something to leave standing.
    c.insertText(str("x"), boldFormat());
    const int stack = doc.docHandle()->undoStackSize();
    c.insertText(str("a"), CkuvTextCharFormat());
    c.insertText(str("b"), CkuvTextCharFormat());
    c.insertText(str("c"), CkuvTextCharFormat());
    EXPECT_EQ(doc.docHandle()->undoStackSize(), stack + 1);
    // The merged command's value is the length of its text, so the three insertions show up as 3.
    EXPECT_EQ(doc.docHandle()->undoCommands().back().value, 3);
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), "x");
    doc.redo();
    EXPECT_EQ(utf8(doc.toPlainText()), "xabc");
    expectSound(doc);
}

// Typing right after the clean point starts a new command. If "c" joined the command for "ab", one
// undo would remove all three characters and the unmodified state could never be reached again.
TEST(TextUndo, TypingIntoACleanDocumentDoesNotMergeWithTheCommandBefore)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("ab"));
    doc.setModified(false);
    const int stack = doc.docHandle()->undoStackSize();
    c.insertText(str("c"));
    EXPECT_EQ(doc.docHandle()->undoStackSize(), stack + 1);
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), "ab");
    EXPECT_FALSE(doc.isModified());
}

TEST(TextUndo, BackspacesMergeIntoOneRemoval)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("hello"));
    const int stack = doc.docHandle()->undoStackSize();
    c.deletePreviousChar();
    c.deletePreviousChar();
    c.deletePreviousChar();
    EXPECT_EQ(utf8(doc.toPlainText()), "he");
    ASSERT_EQ(doc.docHandle()->undoStackSize(), stack + 1);
    const CkuvTextUndoCommand &cmd = doc.docHandle()->undoCommands().back();
    EXPECT_EQ(cmd.command, CkuvTextUndoCommand::TextRemoved);
    // Backspace removes the characters at 4, 3 and 2 in turn. Each one lies just before the last,
    // so the merged command starts at the lowest position, 2, and covers 3 characters.
    EXPECT_EQ(cmd.pos, 2);
    EXPECT_EQ(cmd.value, 3);
    CkuvTextCursor back(&doc);
    // The cursor passed to undo is set behind the restored text: 3 characters back at position 2
    // give 5.
    doc.undo(&back);
    EXPECT_EQ(utf8(doc.toPlainText()), "hello");
    EXPECT_EQ(back.position(), 5);
    expectSound(doc);
}

TEST(TextUndo, EditBlocksUndoAsOneStepAndJoin)
{
    CkuvTextDocument doc(str("abc"));
    CkuvTextCursor c(&doc);
    c.beginEditBlock();
    c.setPosition(1);
    c.setPosition(2, CkuvTextCursor::AnchorStays);
    c.removeSelectedText();
    c.insertText(str("XY"));
    c.endEditBlock();
    EXPECT_EQ(utf8(doc.toPlainText()), "aXYc");
    // Reopens the last edit block instead of starting a new one. The insertion is bold, so it
    // could not have merged as ordinary typing, and a single undo back to "abc" shows that the
    // join itself worked.
    c.joinPreviousEditBlock();
    c.insertText(str("Z"), boldFormat());
    c.endEditBlock();
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), "abc");
    doc.redo();
    EXPECT_EQ(utf8(doc.toPlainText()), "aXYZc");
    expectSound(doc);
}

// An edit block whose first command continues the typing before it still
// undoes as one step of its own; a lone command of a block merges as typing.
TEST(TextUndo, EditBlockStartingWithContinuedTypingUndoesAsItsOwnStep)
{
    // The tail tells what the edit block types. For "c" the block holds one command, which joins
    // "ab", so one undo empties the document. For "cd" it holds several, so the undo stops at
    // "ab".
    for (const char *tail : {"c", "cd"}) {
        CkuvTextDocument doc;
        CkuvTextCursor c(&doc);
        c.insertText(str("a"));
        c.insertText(str("b"));
        c.beginEditBlock();
        c.insertText(str("c"));
        // The second character of "c" is the terminating null, so this is true for "cd" only.
        if (tail[1]) {
            c.insertBlock();
            c.insertText(str("d"));
        }
        c.endEditBlock();
        doc.undo();
        EXPECT_EQ(utf8(doc.toPlainText()), tail[1] ? "ab" : "") << tail;
        doc.redo();
        EXPECT_EQ(utf8(doc.toPlainText()), tail[1] ? "abc\nd" : "abc") << tail;
        expectSound(doc);
    }
    // Backward deletion merges the other way round; the block stays whole.
    CkuvTextDocument doc(str("hello"));
    CkuvTextCursor c(&doc);
    c.movePosition(CkuvTextCursor::DocumentEnd);
    c.deletePreviousChar();
    c.beginEditBlock();
    c.deletePreviousChar();
    // Steps so far: "hello", then "hell" outside the block, then "hel" inside it. The block's
    // removal continues the one before it, but merging them would make the first undo go back to
    // "hello" instead of "hell".
    c.insertText(str("P"));
    c.endEditBlock();
    EXPECT_EQ(utf8(doc.toPlainText()), "helP");
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), "hell");
    doc.undo();
    EXPECT_EQ(utf8(doc.toPlainText()), "hello");
    expectSound(doc);
}

TEST(TextUndo, EndsOfTheStackSendNothing)
{
    CkuvTextDocument doc;
    int signals = 0;
    CkuvConnection::connection(&doc, "undoAvailable(bool)", nullptr, [&](bool) { ++signals; });
    CkuvConnection::connection(&doc, "redoAvailable(bool)", nullptr, [&](bool) { ++signals; });
    // The argument true undoes and false redoes. A new document has nothing for either, so both
    // return -1, and since availability does not change, no signal is sent.
    EXPECT_EQ(doc.docHandle()->undoRedo(true), -1);
    EXPECT_EQ(doc.docHandle()->undoRedo(false), -1);
    EXPECT_EQ(signals, 0);
}

TEST(TextUndo, ModifiedFollowsTheCleanState)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("a"));
    // Bold keeps this from merging with "a", so the clean point lies between two separate steps
    // that undo can leave and redo can reach again.
    c.insertText(str("b"), boldFormat());
    doc.setModified(false);
    doc.undo();
    EXPECT_TRUE(doc.isModified());
    doc.redo();
    EXPECT_FALSE(doc.isModified());
}

// An undo item that reports its own deletion through a counter of the caller, which must outlive
// the item. The undo stack owns items once they are appended, so the counter shows when the stack
// lets go of them.
class CountingItem : public CkuvAbstractUndoItem {
public:
    explicit CountingItem(int *deleted) : m_deleted(deleted) {}
    ~CountingItem() override { ++*m_deleted; }
    void undo() override { ++undone; }
    void redo() override {}
    int undone = 0;

private:
    int *m_deleted;
};

TEST(TextUndo, NewCommandsDropTheRedoTailAndItsItems)
{
    CkuvTextDocument doc;
    int deleted = 0;
    CkuvTextCursor c(&doc);
    c.insertText(str("a"));
    doc.appendUndoItem(new CountingItem(&deleted));
    doc.appendUndoItem(new CountingItem(&deleted));
    doc.undo();
    doc.undo();
    EXPECT_TRUE(doc.isRedoAvailable());
    // After two undos both items lie in the redo part of the stack. A new command makes that part
    // unreachable, so the stack drops it and deletes the items at once, not only with the
    // document.
    c.insertText(str("b"), boldFormat());
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(doc.isRedoAvailable());
}

TEST(TextUndo, SwitchingUndoOffEmptiesTheStack)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("ab"));
    doc.undo();
    std::vector<std::string> sent;
    CkuvConnection::connection(&doc, "undoAvailable(bool)", nullptr,
                               [&](bool v) { sent.push_back(std::string("undo ") + (v ? "1" : "0")); });
    CkuvConnection::connection(&doc, "redoAvailable(bool)", nullptr,
                               [&](bool v) { sent.push_back(std::string("redo ") + (v ? "1" : "0")); });
    doc.setUndoRedoEnabled(false);
    // The only command had already been undone, so undo was unavailable and redo available.
    // Emptying the stack changes just the second, and only a change is signalled.
    EXPECT_EQ(sent, (std::vector<std::string>{"redo 0"}));
    EXPECT_EQ(doc.docHandle()->undoStackSize(), 0);
    EXPECT_FALSE(doc.isUndoAvailable());
    // With a maximum block count undo stays off.
    doc.setMaximumBlockCount(5);
    doc.setUndoRedoEnabled(true);
    EXPECT_FALSE(doc.isUndoRedoEnabled());
}

// ---------------------------------------------------------------- document

// Each text-document object names its own class and inherits its bases'.
TEST(TextDocumentText, ObjectsReportTheirClassNames)
{
    CkuvTextDocument doc(str("a"));
    CkuvTextCursor c(&doc);
    CkuvTextList *list = c.insertList(CkuvTextListFormat::ListDisc);
    c.movePosition(CkuvTextCursor::DocumentEnd);
    CkuvTextTable *table = c.insertTable(1, 1);
    c.movePosition(CkuvTextCursor::DocumentEnd);
    CkuvTextFrame *frame = c.insertFrame(CkuvTextFrameFormat());
    // The interface is abstract, so the smallest possible handler is needed to have an object at
    // all. It declares no class name of its own and therefore reports that of the interface.
    struct Handler : CkuvTextObjectInterface {
        CkuvSizeF objectSize(CkuvTextDocument *, int, const CkuvTextFormat &) override { return CkuvSizeF(); }
        void paintObject(CkuvPainter *, const CkuvRectF &, CkuvTextDocument *, int, const CkuvTextFormat &) override {}
    } handler;
    const struct {
        const CkuvObject *object;
        const char *name;
        const char *base;
    } cases[] = {
        {&doc, "CkuvTextDocument", "CkuvObject"},
        {doc.rootFrame(), "CkuvTextFrame", "CkuvTextObject"},
        {frame, "CkuvTextFrame", "CkuvTextObject"},
        {table, "CkuvTextTable", "CkuvTextFrame"},
        {list, "CkuvTextList", "CkuvTextBlockGroup"},
        {doc.documentLayout(), "CkuvTextDocumentLayout", "CkuvAbstractTextDocumentLayout"},
        {&handler, "CkuvTextObjectInterface", "CkuvObject"},
    };
    // The objects differ only in how they were made, so one loop checks them through their common
    // base. The null check has to stop the test, as the next lines use the pointer.
    for (const auto &k : cases) {
        ASSERT_NE(k.object, nullptr) << k.name;
        EXPECT_EQ(k.object->className(), k.name);
        EXPECT_TRUE(k.object->inherits(k.name)) << k.name;
        EXPECT_TRUE(k.object->inherits(k.base)) << k.name;
    }
}

TEST(TextDocumentText, RichTextDetection)
{
    // An entity counts only in the first line: "a &lt; b" is taken as rich text, while the same
    // entity after a line feed is not. A document type is recognised after leading spaces and
    // after an XML declaration.
    const struct {
        const char *text;
        bool rich;
    } cases[] = {{"", false},
                 {"  <!DOCTYPE html>", true},
                 {"<?xml?> <!DOCTYPE x>", true},
                 {"a &lt; b", true},
                 {"a\n&lt;", false},
                 {"<p>hello</p>", false}};
    for (const auto &c : cases)
        EXPECT_EQ(mightBeRichText(str(c.text)), c.rich) << c.text;
}

TEST(TextDocumentText, PlainToRichAndEscape)
{
    // One line feed becomes a line break, two start a new paragraph, and each further one adds a
    // break between the paragraphs. When the text is empty or ends in a line feed, no paragraph
    // end is written.
    const struct {
        const char *plain;
        const char *rich;
    } cases[] = {{"a\nb", "<p>a<br>\nb</p>"},
                 {"a\n\nb", "<p>a</p>\n<p>b</p>"},
                 {"a\n\n\nb", "<p>a</p>\n<br>\n<p>b</p>"},
                 {"", "<p>"},
                 {"a\n", "<p>a<br>\n"},
                 {"x<y", "<p>x&lt;y</p>"}};
    for (const auto &c : cases)
        EXPECT_EQ(utf8(convertFromPlainText(str(c.plain), KUV::WhiteSpaceNormal)), c.rich) << c.plain;
    // In preformatted mode a tab at the start of a line fills up to column 8, giving eight
    // no-break spaces, each c2 a0 in UTF-8.
    std::string nbsp8;
    for (int i = 0; i < 8; ++i)
        nbsp8 += "\xc2\xa0";
    EXPECT_EQ(utf8(convertFromPlainText(str("\tx"), KUV::WhiteSpacePre)), "<p>" + nbsp8 + "x</p>");
    EXPECT_EQ(utf8(escape(str("a<b&c>\"'"))), "a&lt;b&amp;c&gt;\"'");
}

TEST(TextDocumentText, PlainTextShowsFrameBoundariesAsLineFeeds)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("a"));
    c.insertTable(1, 2);
    c.insertText(str("x"));
    // A table of one row and two columns has three markers: one before each cell and one at its
    // end. The cursor is in the first cell after the insertion, so the text is a, marker, x,
    // marker, marker, with line feeds for markers.
    EXPECT_EQ(utf8(doc.toPlainText()), "a\nx\n\n");
    expectSound(doc);
}

TEST(TextDocumentText, SetPlainTextIsNotUndoable)
{
    CkuvTextDocument doc;
    // Setting the text replaces the content and empties the undo stack, but leaves undo switched
    // on for what follows.
    doc.setPlainText(str("one\ntwo"));
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    EXPECT_EQ(doc.docHandle()->undoStackSize(), 0);
    expectSound(doc);
}

TEST(TextDocumentText, SettingsAndMetaInformation)
{
    CkuvTextDocument doc;
    doc.setTextWidth(300);
    EXPECT_EQ(doc.pageSize().width(), 300);
    // Setting a text width fixes only the width of the page. A height of -1 stands for a page
    // without a fixed height.
    EXPECT_EQ(doc.pageSize().height(), -1);
    doc.setMetaInformation(CkuvTextDocument::DocumentTitle, str("t"));
    doc.setMetaInformation(7, str("ignored"));
    EXPECT_EQ(utf8(doc.metaInformation(CkuvTextDocument::DocumentTitle)), "t");
    EXPECT_TRUE(doc.metaInformation(7).isEmpty());
    EXPECT_FALSE(doc.resource(0, CkuvUrl(str("missing.png"))).isValid());
    doc.addResource(0, CkuvUrl(str("a.png")), CkuvVariant(5));
    EXPECT_EQ(doc.resource(0, CkuvUrl(str("a.png"))).toInt(), 5);
    bool undoOn = false;
    // The first entry of the argument array points to the variable that receives the result, so
    // its type must fit the property asked for. The return value tells whether the request was
    // handled, which is false for writing a read-only property and for an unknown name.
    void *argv[] = {&undoOn};
    EXPECT_TRUE(doc.kuv_metacall(CkuvMetaProperty::ReadProperty, "undoRedoEnabled", argv));
    EXPECT_TRUE(undoOn);
    int count = 0;
    void *cargv[] = {&count};
    EXPECT_FALSE(doc.kuv_metacall(CkuvMetaProperty::WriteProperty, "blockCount", cargv));
    EXPECT_FALSE(doc.kuv_metacall(CkuvMetaProperty::ReadProperty, "unknown", cargv));

    // Asking after "size" makes no layout; only reading it does.
    std::string type;
    void *targv[] = {&type};
    EXPECT_TRUE(doc.kuv_metacall(CkuvMetaProperty::ExistsProperty, "size", targv));
    EXPECT_TRUE(doc.kuv_metacall(CkuvMetaProperty::TypeNameProperty, "size", targv));
    EXPECT_EQ(type, "CkuvSizeF");
    // Asking the store returns the layout as it is, null if there is none, whereas asking the
    // document would create one. The check has to go through the store or it would cause what it
    // tests for.
    EXPECT_EQ(doc.docHandle()->documentLayout(), nullptr);
    CkuvSizeF size;
    void *sargv[] = {&size};
    EXPECT_FALSE(doc.kuv_metacall(CkuvMetaProperty::WriteProperty, "size", sargv));
    EXPECT_EQ(doc.docHandle()->documentLayout(), nullptr);
    EXPECT_TRUE(doc.kuv_metacall(CkuvMetaProperty::ReadProperty, "size", sargv));
    EXPECT_NE(doc.docHandle()->documentLayout(), nullptr);
    EXPECT_EQ(size, doc.size());
}

TEST(TextDocumentFind, WorkedExamples)
{
    CkuvTextDocument single(str("x"));
    // A backward search looks only at the text before its start. Nothing lies before 0, while from
    // 1 the "x" at 0 to 1 is found.
    EXPECT_TRUE(single.find(str("x"), 0, CkuvTextDocument::SearchBackward).isNull());
    CkuvTextCursor hit = single.find(str("x"), 1, CkuvTextDocument::SearchBackward);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit.selectionStart(), 0);
    EXPECT_EQ(hit.selectionEnd(), 1);

    CkuvTextDocument doc(str("concat cat\nabc ABC"));
    // The search text is used as a pattern, so the dot matches any character and "a.c" finds
    // "abc".
    hit = doc.find(str("a.c"));
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(utf8(hit.selectedText()), "abc");
    // "cat" also stands at 3 within "concat", but that is not a whole word, so the hit is the one
    // from 7 to 10. The anchor is at its start and the position at its end.
    hit = doc.find(str("cat"), 0, CkuvTextDocument::SearchWholeWords);
    EXPECT_EQ(hit.anchor(), 7);
    EXPECT_EQ(hit.position(), 10);
    hit = doc.find(str("ABC"), 0, CkuvTextDocument::SearchCaseSensitive);
    EXPECT_EQ(hit.selectionStart(), 15);
    // The search goes on from the previous hit at 15 and leaves that hit out, so it reaches the
    // "abc" at 11.
    hit = doc.find(str("abc"), hit, CkuvTextDocument::SearchBackward);
    EXPECT_EQ(hit.selectionStart(), 11);
    hit = doc.find(CkuvRegExp(str("c[a-z]t")), 0);
    EXPECT_EQ(hit.selectionStart(), 3);
    EXPECT_TRUE(doc.find(str("")).isNull());
    EXPECT_TRUE(doc.find(str("zzz")).isNull());
}

// A start past the document lies in no block: nothing is searched, in
// either direction.
TEST(TextDocumentFind, StartPastTheEndFindsNothing)
{
    CkuvTextDocument doc(str("abc\ndef"));
    EXPECT_TRUE(doc.find(str("c"), 50, CkuvTextDocument::SearchBackward).isNull());
    EXPECT_TRUE(doc.find(str("f"), 50).isNull());
    // From the length itself a backward search still starts in the last block.
    EXPECT_EQ(doc.find(str("f"), doc.characterCount(), CkuvTextDocument::SearchBackward).selectionStart(), 6);
}

// A layout that reports a document far larger than 32 bits of area.
class HugeLayout : public CkuvAbstractTextDocumentLayout {
public:
    explicit HugeLayout(CkuvTextDocument *doc) : CkuvAbstractTextDocumentLayout(doc) {}
    void draw(CkuvPainter *, const PaintContext &) override {}
    int hitTest(const CkuvPointF &, KUV::HitTestAccuracy) const override { return -1; }
    CkuvRectF frameBoundingRect(CkuvTextFrame *) const override { return CkuvRectF(); }
    int pageCount() const override { return 1; }
    // The area comes to 1e15, while 32 bits hold about 4.3e9.
    CkuvSizeF documentSize() const override { return CkuvSizeF(1e7, 1e8); }
    CkuvRectF blockBoundingRect(const CkuvTextBlock &) const override { return CkuvRectF(); }
    // Counts the notifications, so the test can tell that installing the layout made it lay out
    // the document exactly once.
    void documentChanged(int, int, int) override { ++changes; }
    int changes = 0;
};

// The area of a huge document must be clamped before it becomes an integer.
TEST(TextDocumentText, AdjustSizeClampsHugeAreas)
{
    EXPECT_EQ(kuvTextAreaRoot(0), 0u);
    EXPECT_EQ(kuvTextAreaRoot(-5), 0u);
    EXPECT_EQ(kuvTextAreaRoot(144), 12u);
    // 65535 is the whole part of the square root of the largest 32-bit value, 4294967295. Larger
    // areas are cut to that value first, and zero or negative ones give 0.
    EXPECT_EQ(kuvTextAreaRoot(1e30), 65535u);
    CkuvTextDocument doc;
    HugeLayout *layout = new HugeLayout(&doc);
    // From here the layout belongs to the document, so the test does not delete it.
    doc.setDocumentLayout(layout);
    EXPECT_EQ(layout->changes, 1);
    doc.adjustSize();
    EXPECT_GT(doc.textWidth(), 0);
    EXPECT_LE(doc.textWidth(), 65535);
}

// ---------------------------------------------------------------- fragments

TEST(TextFragment, EmptyAndWholeDocument)
{
    CkuvTextDocument src;
    CkuvTextCursor none(&src);
    EXPECT_TRUE(CkuvTextDocumentFragment(none).isEmpty());
    EXPECT_TRUE(CkuvTextDocumentFragment(none).toPlainText().isEmpty());

    CkuvTextCursor c(&src);
    CkuvTextBlockFormat centred;
    centred.setAlignment(4);
    // The first block's formats are set before the text, so the second block, split off from it,
    // takes them over. Inserting a whole document into an empty one must bring the formats of its
    // first block along, not just the text.
    c.setBlockFormat(centred);
    c.setBlockCharFormat(boldFormat());
    c.insertText(str("one\ntwo"));
    CkuvTextDocument dst;
    CkuvTextCursor d(&dst);
    d.insertFragment(CkuvTextDocumentFragment(&src));
    EXPECT_EQ(utf8(dst.toPlainText()), "one\ntwo");
    EXPECT_EQ(dst.blockCount(), 2);
    EXPECT_EQ(dst.firstBlock().blockFormat().alignment(), 4);
    EXPECT_EQ(dst.firstBlock().charFormat().fontWeight(), 75);
    expectSound(dst);

    // The caller owns the clone and has to delete it.
    CkuvTextDocument *copy = src.clone();
    EXPECT_EQ(utf8(copy->toPlainText()), "one\ntwo");
    expectSound(*copy);
    delete copy;
}

TEST(TextFragment, EachCopyOfAFrameGetsItsOwnObject)
{
    CkuvTextDocument src(str("abcdef"));
    CkuvTextCursor sel(&src);
    sel.setPosition(2);
    sel.setPosition(4, CkuvTextCursor::AnchorStays);
    ASSERT_NE(sel.insertFrame(CkuvTextFrameFormat()), nullptr);
    CkuvTextCursor all(&src);
    all.select(CkuvTextCursor::WholeDocument);
    const CkuvTextDocumentFragment piece(all);

    CkuvTextDocument dst;
    CkuvTextCursor d(&dst);
    d.insertFragment(piece);
    // The first insertion leaves the cursor behind the pasted text, so the second copy follows it
    // instead of landing inside the first frame. Both frames are then direct children of the root.
    // If they shared one object index, the markers of both copies would refer to a single frame.
    d.insertFragment(piece);
    const CkuvList<CkuvTextFrame *> frames = dst.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_NE(frames[0]->objectIndex(), frames[1]->objectIndex());
    expectSound(dst);
}

TEST(TextFragment, PlainTextTakesTheCursorsFormat)
{
    CkuvTextDocument dst;
    CkuvTextCursor d(&dst);
    d.setCharFormat(boldFormat());
    d.insertFragment(CkuvTextDocumentFragment::fromPlainText(str("hi")));
    EXPECT_EQ(utf8(dst.toPlainText()), "hi");
    // The format is read through a second cursor, because the first one had bold set on it and
    // could report its own format instead of the one stored with the text.
    CkuvTextCursor probe(&dst);
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().fontWeight(), 75);
    expectSound(dst);
}

TEST(TextFragment, ListItemTextBecomesAnItemOfItsOwn)
{
    CkuvTextDocument src;
    CkuvTextCursor s(&src);
    s.insertText(str("item"));
    s.createList(CkuvTextListFormat::ListDecimal);
    s.setPosition(0);
    // The selection holds the text of the item without its separator, yet the fragment must
    // remember that it came from a list. Inserted behind "text", it therefore opens a second block
    // with a list instead of continuing the line.
    s.setPosition(4, CkuvTextCursor::AnchorStays);
    const CkuvTextDocumentFragment piece(s);

    CkuvTextDocument dst(str("text"));
    CkuvTextCursor d(&dst);
    d.movePosition(CkuvTextCursor::DocumentEnd);
    d.insertFragment(piece);
    EXPECT_EQ(dst.blockCount(), 2);
    EXPECT_EQ(dst.lastBlock().textList() != nullptr, true);
    EXPECT_EQ(utf8(dst.lastBlock().text()), "item");
    expectSound(dst);
}

TEST(TextFragment, CellSelectionCopiesIntoASmallerTable)
{
    CkuvTextDocument src;
    CkuvTextCursor s(&src);
    CkuvTextTable *t = s.insertTable(3, 3);
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            CkuvTextCursor cc = t->cellAt(r, col).firstCursorPosition();
            // The cells are numbered row by row from 0 to 8, so the text of a selection shows
            // which cells it covers.
            cc.insertText(CkuvString(std::to_string(r * 3 + col).c_str()));
        }
    }
    CkuvTextCursor sel = t->cellAt(0, 0).firstCursorPosition();
    sel.setPosition(t->cellAt(1, 1).firstPosition(), CkuvTextCursor::AnchorStays);
    ASSERT_TRUE(sel.hasComplexSelection());
    // A selection across cells is a rectangle: rows 0 and 1 by columns 0 and 1 give 0, 1, 3 and 4.
    // A run of text between the two positions would also have taken in the 2.
    EXPECT_EQ(utf8(sel.selectedText()), "0134");

    CkuvTextDocument dst;
    CkuvTextCursor d(&dst);
    d.insertFragment(sel.selection());
    CkuvTextCursor probe(&dst);
    // Position 0 holds the marker that opens the table, so 1 is the first position inside it.
    probe.setPosition(1);
    CkuvTextTable *copy = probe.currentTable();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->columns(), 2);
    EXPECT_EQ(copy->rows(), 2);
    CkuvTextCursor cell = copy->cellAt(1, 1).firstCursorPosition();
    cell.movePosition(CkuvTextCursor::ToBlockEnd, CkuvTextCursor::AnchorStays);
    // Cell (1, 1) of the copy must hold the 4, which shows that the rows were rebuilt for two
    // columns and not filled in the numbering of the source.
    EXPECT_EQ(utf8(cell.selectedText()), "4");
    expectSound(dst);
}

} // namespace

// ---------------------------------------------------------------- frames inside an edit block

namespace {

// The frame tree as text: kind, first and last position, children.
std::string frameTree(CkuvTextFrame *f)
{
    // A table is a frame too, so only the cast tells them apart. The positions and the nesting go
    // into the text, so comparing two strings compares two whole trees.
    std::string s = std::string(dynamic_cast<CkuvTextTable *>(f) ? "table" : "frame") + "(" +
                    std::to_string(f->firstPosition()) + "," + std::to_string(f->lastPosition());
    for (CkuvTextFrame *c : f->childFrames())
        s += " " + frameTree(c);
    return s + ")";
}

// Text, frame tree and cursor in one string. The anchor comes before the position, so a selection
// made backwards differs from the same one made forwards.
std::string state(CkuvTextDocument &doc, const CkuvTextCursor &c)
{
    return utf8(doc.toPlainText()) + " | " + frameTree(doc.rootFrame()) + " | " + std::to_string(c.anchor()) + "-" +
           std::to_string(c.position());
}

void select(CkuvTextCursor &c, int anchor, int position)
{
    // The first call moves both ends of the selection, the second only the position. The cursor
    // may widen the result, as it does at the edge of a table.
    c.setPosition(anchor);
    c.setPosition(position, CkuvTextCursor::AnchorStays);
}

CkuvTextDocumentFragment tableFragment()
{
    CkuvTextDocument src;
    CkuvTextCursor s(&src);
    s.insertTable(1, 2);
    s.insertText(str("p"));
    s.select(CkuvTextCursor::WholeDocument);
    // The source document ends with this function, so the fragment has to hold a copy of its own.
    return CkuvTextDocumentFragment(s);
}

} // namespace

// Tables put in (made, pasted or redone) and floating images inside an open
// edit block are frames at once: each step inside the block leaves the
// document, its frame tree and the cursor as the same step outside a block
// does (a selection over a table's edge takes the whole table, deletions stop
// at its markers), and so does the end of the block. One undo takes the whole
// block back; redo brings it again.
TEST(TextStore, FramesPutInInsideAnEditBlockJoinTheTreeAtOnce)
{
    using Step = std::function<void(CkuvTextCursor &)>;
    const Step table = [](CkuvTextCursor &c) { c.insertTable(1, 2); };
    const Step paste = [](CkuvTextCursor &c) { c.insertFragment(tableFragment()); };
    const struct {
        const char *name;
        // The steps work on "ab cd" with the cursor at 2. An empty table of one row and two
        // columns puts markers at 2, 3 and 4, so 3 and 4 are the positions in its cells and 5 is
        // the first behind it. The positions in the cases follow from that: 0 to 4 ends in the
        // first cell once it holds "x", and 5 to 2 covers the table backwards.
        std::vector<Step> steps;
    } cases[] = {
        {"selection into the table",
         {table, [](CkuvTextCursor &c) { c.insertText(str("x")); }, [](CkuvTextCursor &c) { select(c, 0, 4); },
          [](CkuvTextCursor &c) { c.removeSelectedText(); }}},
        {"selection out of the table",
         {table, [](CkuvTextCursor &c) { select(c, 4, 7); }, [](CkuvTextCursor &c) { c.removeSelectedText(); }}},
        {"deletions at the markers",
         {table, [](CkuvTextCursor &c) { c.deletePreviousChar(); }, [](CkuvTextCursor &c) { c.setPosition(4); },
          [](CkuvTextCursor &c) { c.deleteChar(); }, [](CkuvTextCursor &c) { c.insertText(str("y\nz")); }}},
        {"table in a cell of a new table",
         {table, table, [](CkuvTextCursor &c) { select(c, 4, 1); }, [](CkuvTextCursor &c) { c.removeSelectedText(); }}},
        {"pasted table",
         {paste, [](CkuvTextCursor &c) { select(c, 1, 4); }, [](CkuvTextCursor &c) { c.removeSelectedText(); }}},
        {"floating image",
         {[](CkuvTextCursor &c) { c.insertImage(CkuvTextImageFormat(), CkuvTextFrameFormat::FloatLeft); },
          [](CkuvTextCursor &c) { select(c, 0, 2); }, [](CkuvTextCursor &c) { c.insertText(str("z")); }}},
        {"table between undo and redo",
         {table, [](CkuvTextCursor &c) { c.document()->undo(); }, [](CkuvTextCursor &c) { c.document()->redo(); },
          [](CkuvTextCursor &c) { select(c, 5, 2); }, [](CkuvTextCursor &c) { c.removeSelectedText(); }}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        // The second document is the reference: it gets the same steps without an edit block
        // around them.
        CkuvTextDocument inBlock(str("ab cd")), outside(str("ab cd"));
        const std::string before = state(inBlock, CkuvTextCursor(&inBlock));
        CkuvTextCursor b(&inBlock), o(&outside);
        b.setPosition(2);
        o.setPosition(2);
        b.beginEditBlock();
        for (size_t i = 0; i < t.steps.size(); ++i) {
            t.steps[i](b);
            t.steps[i](o);
            // Comparing after each step finds a frame that joins the tree only when the block
            // closes, which a check at the end would miss. The test stops at the first difference,
            // as later steps would build on it.
            ASSERT_EQ(state(inBlock, b), state(outside, o)) << "step " << i;
        }
        b.endEditBlock();
        const std::string after = state(outside, o);
        EXPECT_EQ(state(inBlock, b), after);
        expectSound(inBlock);

        inBlock.undo(&b);
        // The state from before was taken with a cursor at 0, so the cursor goes there first. Only
        // text and frames are compared, not where undo leaves the cursor.
        b.setPosition(0);
        EXPECT_EQ(state(inBlock, b), before);
        expectSound(inBlock);
        inBlock.redo(&b);
        // Redo places the cursor by its own rule, so it is set to the reference's selection before
        // the comparison. Setting it also exercises the restored table, since the selection
        // depends on the frame tree.
        b.setPosition(o.anchor());
        b.setPosition(o.position(), CkuvTextCursor::AnchorStays);
        EXPECT_EQ(state(inBlock, b), after);
        expectSound(inBlock);
    }
}
