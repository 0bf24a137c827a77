// The text cursor's moves, selections and edits, and the lists and tables it
// creates. Every test checks the store's invariants (table grids included)
// after its edits.

#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace Zarvik;

namespace {

// Decodes UTF-8, so escapes in the test strings become the characters they encode: the three bytes
// of "\xe2\x80\xa8" arrive as the single unit U+2028, and positions count UTF-16 units, not bytes.
CkuvString str(const char *s)
{
    return CkuvString::fromUtf8(s);
}

std::string utf8(const CkuvString &s)
{
    return s.toStdString();
}

// checkInvariants() returns an empty string when the store is consistent and a description
// otherwise, so a failed comparison prints what is broken. Being an EXPECT, it lets the rest of
// the test run on.
void expectSound(const CkuvTextDocument &doc)
{
    EXPECT_EQ(doc.docHandle()->checkInvariants(), "");
}

// Reads a cell through a selection from its first to its last position. For a grid slot covered by
// a span, cellAt() gives the spanning cell, so the text is then that of the whole merged cell.
std::string cellText(CkuvTextTable *t, int row, int column)
{
    const CkuvTextTableCell cell = t->cellAt(row, column);
    CkuvTextCursor c = cell.firstCursorPosition();
    // The anchor has to stay at the first position; if it followed, the selection would be empty
    // and every cell would read as "".
    c.setPosition(cell.lastPosition(), CkuvTextCursor::AnchorStays);
    return utf8(c.selectedText());
}

// ---------------------------------------------------------------- moves and selections

TEST(TextCursorMove, CharactersAndDocumentEnds)
{
    CkuvTextDocument doc(str("ab"));
    CkuvTextCursor c(&doc);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::DocumentEnd));
    EXPECT_EQ(c.position(), 2);
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::ToNextChar));
    c.setPosition(0);
    // A move that runs out of text still goes as far as it can: from 0, three steps reach the end
    // at 2, and the false return reports that the third was not possible.
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::ToNextChar, CkuvTextCursor::AnchorFollows, 3));
    EXPECT_EQ(c.position(), 2);
    // Zero steps count as success and leave the cursor where it was, at the end.
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToPreviousChar, CkuvTextCursor::AnchorFollows, 0));
    EXPECT_TRUE(c.atEnd());
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::DocumentStart));
    EXPECT_TRUE(c.atStart());
}

TEST(TextCursorMove, WordsLinesAndBlocks)
{
    CkuvTextDocument doc(str("hello world"));
    CkuvTextCursor c(&doc);
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::ToWordStart));
    c.setPosition(6);
    // Position 6 is already the start of "world", so the move has nowhere to go and returns false.
    // ToPreviousWord below does leave the word, for position 0.
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::ToWordStart));
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToPreviousWord));
    EXPECT_EQ(c.position(), 0);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToNextWord));
    EXPECT_EQ(c.position(), 6);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToBlockEnd));
    EXPECT_EQ(c.position(), 11);
    EXPECT_TRUE(c.atBlockEnd());

    // An empty document still has one block with an empty line. The cursor is already at that
    // line's end and there is no line above or below, so all three moves fail.
    CkuvTextDocument empty;
    CkuvTextCursor e(&empty);
    EXPECT_FALSE(e.movePosition(CkuvTextCursor::ToLineEnd));
    EXPECT_FALSE(e.movePosition(CkuvTextCursor::LineDown));
    EXPECT_FALSE(e.movePosition(CkuvTextCursor::LineUp));

    CkuvTextDocument two(str("abc\nde"));
    CkuvTextCursor t(&two);
    t.setPosition(2);
    EXPECT_TRUE(t.movePosition(CkuvTextCursor::LineDown));
    // The separator sits at 3 and "de" starts at 4, so column 2 of the second block is 4 + 2 = 6,
    // which is also the end of the document.
    EXPECT_EQ(t.position(), 6);
    EXPECT_TRUE(t.movePosition(CkuvTextCursor::LineUp));
    EXPECT_EQ(t.position(), 2);
    EXPECT_TRUE(t.movePosition(CkuvTextCursor::ToNextBlock));
    EXPECT_EQ(t.blockNumber(), 1);
    EXPECT_FALSE(t.movePosition(CkuvTextCursor::ToNextBlock));
}

// Vertical moves and line ends follow the block's laid-out lines; x is a
// pixel position kept across consecutive vertical moves.
TEST(TextCursorMove, LineMovesFollowTheWrappedLines)
{
    CkuvTextDocument doc;
    // With a fixed-width font the same column means the same x, so vertical moves, which work in
    // pixels, can be checked by column number.
    CkuvFont mono(kuvtest::fontFile("DejaVuSansMono.ttf"));
    mono.setFontSize(12);
    doc.setDefaultFont(mono);
    doc.setTextWidth(200);
    // 120 words of four letters and a blank, less the last blank, give 599 characters: enough to
    // wrap into many lines at the width set above.
    std::string words;
    for (int i = 0; i < 120; ++i)
        words += "abcd ";
    words.pop_back();
    CkuvTextCursor c(&doc);
    c.insertText(str(words.c_str()));
    c.insertBlock();
    c.insertText(str("x"));
    c.insertBlock();
    c.insertText(str(words.c_str()));
    const CkuvTextBlock first = doc.firstBlock();
    // Fetched after the last edit. From here on the test just moves the cursor, so the line starts
    // read from this layout stay right to the end.
    CkuvTextLayout *tl = first.layout();
    c.setPosition(2);
    ASSERT_GE(tl->lineCount(), 20);
    const CkuvTextLine line0 = tl->lineAt(0), line1 = tl->lineAt(1);
    const int perLine = line0.textLength();
    // The checks below use columns 2 and 3 and the place before a trailing blank, so the lines
    // must be longer than that.
    ASSERT_GT(perLine, 4);

    // Down from position 2: the second line of the same paragraph, same x.
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown));
    EXPECT_EQ(c.blockNumber(), 0);
    EXPECT_EQ(c.position(), line1.textStart() + 2);
    EXPECT_EQ(c.columnNumber(), 2);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown, CkuvTextCursor::AnchorFollows, 3));
    EXPECT_EQ(c.position(), tl->lineAt(4).textStart() + 2);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineUp, CkuvTextCursor::AnchorFollows, 4));
    EXPECT_EQ(c.position(), 2);
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::LineUp));

    // Line start and end: the line's own ends, the trailing blank of a
    // wrapped line left out; on the last line the block's end.
    c.setPosition(line1.textStart() + 3);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToLineStart));
    EXPECT_EQ(c.position(), line1.textStart());
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToLineEnd));
    // The line's length counts the blank it was wrapped at. The end is one less, before that
    // blank; the place after it is the start of the next line.
    EXPECT_EQ(c.position(), line1.textStart() + line1.textLength() - 1);
    EXPECT_EQ(c.columnNumber(), line1.textLength() - 1);
    const CkuvTextLine last = tl->lineAt(tl->lineCount() - 1);
    c.setPosition(last.textStart());
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::ToLineEnd));
    EXPECT_TRUE(c.atBlockEnd());

    // x stays over a short block: from column 3 of the last line through
    // "x" (its end) to column 3 of the next paragraph's first line.
    c.setPosition(last.textStart() + 3);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown));
    EXPECT_EQ(c.blockNumber(), 1);
    EXPECT_TRUE(c.atBlockEnd());
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown));
    EXPECT_EQ(c.blockNumber(), 2);
    // The column is 3 again although the cursor stood at column 1 in between: the x kept from the
    // first move is used, not the one of the place it was squeezed into.
    EXPECT_EQ(c.columnNumber(), 3);
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineUp, CkuvTextCursor::AnchorFollows, 2));
    EXPECT_EQ(c.position(), last.textStart() + 3);
    // Another move takes x afresh.
    c.movePosition(CkuvTextCursor::ToPreviousChar);
    c.movePosition(CkuvTextCursor::LineUp);
    // The step back went from column 3 to column 2 and dropped the kept x, so the move up lands in
    // column 2 of the line before the last.
    EXPECT_EQ(c.position(), tl->lineAt(tl->lineCount() - 2).textStart() + 2);
}

TEST(TextCursorMove, RightToLeftBlockSwapsVisualMoves)
{
    CkuvTextDocument doc(str("abc"));
    CkuvTextCursor c(&doc);
    CkuvTextBlockFormat rtl;
    rtl.setLayoutDirection(1);
    c.setBlockFormat(rtl);
    c.setPosition(1);
    // In a right-to-left block the text runs towards the left, so a visual move left goes forward
    // in the text, from 1 to 2.
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::VisualLeft));
    EXPECT_EQ(c.position(), 2);
}

TEST(TextCursorMove, Selections)
{
    CkuvTextDocument words(str("hello world"));
    CkuvTextCursor w(&words);
    w.setPosition(2);
    w.select(CkuvTextCursor::WordAtCursor);
    EXPECT_EQ(utf8(w.selectedText()), "hello");

    CkuvTextDocument blocks(str("a\nb"));
    CkuvTextCursor b(&blocks);
    b.setPosition(2);
    b.select(CkuvTextCursor::BlockAtCursor);
    // In "a\nb" the separator is at 1 and the second block starts at 2. Selecting the block takes
    // in the separator before it, hence 1 to 3 rather than 2 to 3.
    EXPECT_EQ(b.selectionStart(), 1);
    EXPECT_EQ(b.selectionEnd(), 3);

    CkuvTextDocument empty(str("a\n\nb"));
    CkuvTextCursor e(&empty);
    e.setPosition(2);
    e.select(CkuvTextCursor::BlockAtCursor);
    // Position 2 is the empty block between the two separators. Here the separator before the
    // block is not taken in, and the selection stays empty.
    EXPECT_FALSE(e.hasSelection());

    CkuvTextCursor all(&blocks);
    all.select(CkuvTextCursor::WholeDocument);
    EXPECT_EQ(all.selectionEnd(), 3);
}

TEST(TextCursorMove, SetPositionOutOfRangeSaysSo)
{
    CkuvTextDocument doc(str("ab"));
    CkuvTextCursor c(&doc);
    c.setPosition(1);
    // The capture must be in place before the bad calls, as the messages go to standard output.
    // Position 2, after the last character, would be valid; -1 and 3 lie just outside on either
    // side.
    kuvtest::StdoutCapture out;
    c.setPosition(-1);
    c.setPosition(3);
    EXPECT_EQ(out.text(), "CkuvTextCursor::setPosition: Position '-1' out of range\n"
                          "CkuvTextCursor::setPosition: Position '3' out of range\n");
    EXPECT_EQ(c.position(), 1);
}

TEST(TextCursorMove, NullCursorsAndComparison)
{
    CkuvTextCursor null;
    EXPECT_TRUE(null.isNull());
    // A cursor without a document reports -1, refuses to move, and ignores inserted text.
    EXPECT_EQ(null.position(), -1);
    EXPECT_FALSE(null.movePosition(CkuvTextCursor::ToNextChar));
    null.insertText(str("x"));
    CkuvTextDocument doc(str("abc"));
    CkuvTextCursor a(&doc);
    CkuvTextCursor b(&doc);
    b.setPosition(2);
    // A null cursor sorts before every cursor in a document, even one at position 0, and equals
    // none of them.
    EXPECT_TRUE(null < a);
    EXPECT_TRUE(null <= a);
    EXPECT_TRUE(null != a);
    EXPECT_FALSE(null > a);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    CkuvTextDocument other;
    CkuvTextCursor o(&other);
    kuvtest::StdoutCapture out;
    // Cursors in different documents have no order. The comparison gives false and prints a
    // message, which the capture started above picks up.
    EXPECT_FALSE(a < o);
    EXPECT_NE(out.text().find("cannot compare cursors attached to different documents"), std::string::npos);

    // On the heap so that the cursor clearly outlives the document it points into. Once the
    // document is destroyed the cursor must have become null, and both using and deleting it must
    // not reach for the old store.
    CkuvTextCursor *orphan = new CkuvTextCursor;
    {
        CkuvTextDocument gone(str("x"));
        *orphan = CkuvTextCursor(&gone);
    }
    EXPECT_TRUE(orphan->isNull());
    orphan->insertText(str("y"));
    delete orphan;
}

// ---------------------------------------------------------------- edits

TEST(TextCursorEdit, InsertTextBreaksBlocks)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    c.insertText(str("a\r\nb"));
    // A carriage return with its line feed is one break, so there are two blocks and not three.
    EXPECT_EQ(doc.blockCount(), 2);
    CkuvTextDocument ls;
    CkuvTextCursor l(&ls);
    l.insertText(str("a\xe2\x80\xa8" "b"));
    // U+2028 breaks the line but not the paragraph. The single block's length of 4 is "a", the
    // line separator, "b" and the block's own separator.
    EXPECT_EQ(ls.blockCount(), 1);
    EXPECT_EQ(ls.firstBlock().length(), 4);
    // Frame markers in plain input are taken as paragraph breaks.
    l.insertText(str("x\xef\xb7\x90y"));
    // The marker U+FDD0 between "x" and "y" starts a new block like a newline would. Kept as it
    // is, it would be a frame marker with no frame behind it.
    EXPECT_EQ(ls.blockCount(), 2);
    expectSound(doc);
    expectSound(ls);
}

TEST(TextCursorEdit, DeletingAroundSurrogatesAndObjects)
{
    CkuvTextDocument doc(str("a\xf0\x9f\x98\x80" "b"));
    CkuvTextCursor c(&doc);
    // The character outside the basic plane takes two UTF-16 units, at 1 and 2, so 3 is the place
    // after it. Deleting backwards must take both units; taking one would leave half a pair in the
    // text.
    c.setPosition(3);
    c.deletePreviousChar();
    EXPECT_EQ(utf8(doc.toPlainText()), "ab");
    c.setPosition(0);
    c.deleteChar();
    EXPECT_EQ(utf8(doc.toPlainText()), "b");

    CkuvTextDocument withTable(str("a"));
    CkuvTextCursor t(&withTable);
    t.movePosition(CkuvTextCursor::DocumentEnd);
    t.insertTable(1, 1);
    CkuvTextCursor before(&withTable);
    before.setPosition(1);
    before.deleteChar(); // the table's marker is not deleted
    // The 4 characters are "a", the marker of the one cell, the table's end marker and the
    // document's final separator: the same as before the attempt.
    EXPECT_EQ(withTable.characterCount(), 4);
    expectSound(doc);
    expectSound(withTable);
}

TEST(TextCursorEdit, FormatsOverSelectionsAndAtTheCursor)
{
    CkuvTextDocument doc(str("abcd"));
    CkuvTextCursor c(&doc);
    c.setPosition(1);
    c.setPosition(3, CkuvTextCursor::AnchorStays);
    CkuvTextCharFormat bold;
    bold.setFontWeight(75);
    c.mergeCharFormat(bold);
    CkuvTextCursor probe(&doc);
    probe.setPosition(2);
    // charFormat() reports the character before the cursor: at 2 that is the bold "b", at 1 the
    // plain "a".
    EXPECT_EQ(probe.charFormat().fontWeight(), 75);
    probe.setPosition(1);
    EXPECT_EQ(probe.charFormat().fontWeight(), 0);
    // With no selection, setCharFormat() changes no text. The format is kept on the cursor for its
    // next typing, and charFormat() reads it back.
    probe.setCharFormat(bold);
    EXPECT_EQ(probe.charFormat().fontWeight(), 75);
    probe.insertText(str("x"));
    EXPECT_EQ(utf8(doc.toPlainText()), "axbcd");
    expectSound(doc);
}

// Random typing, deleting, selecting and formatting through two cursors
// against a plain model: the characters with a format tag each (font weight
// 60, 70 or 80, or none), and each cursor's position and anchor. Typing takes
// the format at the cursor; a forward delete takes a character with the
// combining marks after it (a break alone). Each step also checks the store;
// with undo on, undoing every step gives the empty document and redoing them
// the model again.
TEST(TextCursorEdit, RandomEditsMatchAModelOfCharactersAndFormats)
{
    const unsigned short sep = kuvParagraphSeparator;
    // The list mixes plain text, breaks at several places and combining marks. The last entry
    // starts with two marks, so they attach to whatever character happens to stand before the
    // cursor.
    const char *words[] = {"x", "ab", "mould ", "\n", "a\nb", "\n\n", "e\xcc\x81", "\xcc\x81\xcc\x80o"};
    auto isMark = [](unsigned short ch) { return ch >= 0x300 && ch <= 0x36f; };
    // Maps weights 60, 70 and 80 to tags 1, 2 and 3, and a format without a weight to 0; for
    // example (70 - 50) / 10 = 2. formatOf() is the inverse, and tag 0 gives a format with no
    // property set.
    auto tagOf = [](const CkuvTextFormat &f) {
        return f.hasProperty(CkuvTextFormat::FontWeight) ? (f.intProperty(CkuvTextFormat::FontWeight) - 50) / 10 : 0;
    };
    auto formatOf = [](int tag) {
        CkuvTextCharFormat f;
        if (tag)
            f.setFontWeight(50 + 10 * tag);
        return f;
    };
    // Each seed gives the same run every time, and the trace names it on failure. Even seeds run
    // with undo on, odd ones with it off, so both ways of editing are covered.
    for (unsigned seed = 1; seed <= unsigned(kuvtest::scaledRuns(24)); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CkuvTextDocument doc;
        doc.setUndoRedoEnabled(seed % 2 == 0);
        // Two cursors share the document, so an edit through one also has to shift the other's
        // position and anchor.
        CkuvTextCursor c[2] = {CkuvTextCursor(&doc), CkuvTextCursor(&doc)};
        struct Char {
            unsigned short ch;
            int tag;
        };
        std::vector<Char> model;
        int pos[2] = {0, 0}, anchor[2] = {0, 0};
        // How a position reacts to an edit. Taking 3 characters out at 2 leaves 1 alone, pulls 4
        // back to 2 and moves 7 to 4. Text put in at a position pushes that position along, so
        // after inserting 2 characters at 4, a cursor at 4 stands at 6 and one at 3 has not moved.
        auto follow = [&](int &v, int at, int removed, int added) {
            if (removed)
                v = v <= at ? v : (v < at + removed ? at : v - removed);
            else if (v >= at)
                v += added;
        };
        // Edits the model and then moves both cursors' positions and anchors the same way, removal
        // first and insertion second, since the insertion point is counted after the removal.
        auto change = [&](int at, int removed, const std::vector<Char> &added) {
            model.erase(model.begin() + at, model.begin() + at + removed);
            model.insert(model.begin() + at, added.begin(), added.end());
            for (int k = 0; k < 2; ++k) {
                if (removed) {
                    follow(pos[k], at, removed, 0);
                    follow(anchor[k], at, removed, 0);
                }
                if (!added.empty()) {
                    follow(pos[k], at, 0, int(added.size()));
                    follow(anchor[k], at, 0, int(added.size()));
                }
            }
        };
        // The format typing takes at the cursor: the character before it,
        // or at a non-empty block's start the one at it; none at the start
        // of an empty document.
        auto tagAt = [&](int p) {
            // A separator belongs to the block it ends, so a position right after one starts a
            // block. In an empty block further down, neither special case holds and the separator
            // before the cursor gives the tag.
            const bool blockStart = p == 0 || model[size_t(p - 1)].ch == sep;
            if (blockStart && p < int(model.size()) && model[size_t(p)].ch != sep)
                return model[size_t(p)].tag;
            return p == 0 ? 0 : model[size_t(p - 1)].tag;
        };
        auto removeSelection = [&](int k) {
            // Both ends are worked out before change() runs, because change() moves pos and
            // anchor. Afterwards both have collapsed onto the start of the removed range.
            const int from = std::min(pos[k], anchor[k]), to = std::max(pos[k], anchor[k]);
            if (from != to)
                change(from, to - from, {});
            anchor[k] = pos[k];
        };
        // The content as the store keeps it, character by character.
        auto expectContent = [&](const std::vector<Char> &expected, int step) {
            // A fragment is a run of characters with one format, pointing into a buffer that need
            // not be in document order. Walking the fragments in order and reading each at its
            // stringPosition gives the text as the document sees it, however the runs were split.
            const CkuvTextDocumentPrivate *p = doc.docHandle();
            std::vector<Char> stored;
            for (unsigned n = p->fragments.firstNode(); n; n = p->fragments.next(n)) {
                const int tag = tagOf(p->formatCollection()->format(p->fragments.fragment(n)->format));
                for (unsigned i = 0; i < p->fragments.size(n); ++i)
                    stored.push_back(
                        Char{p->buffer().at(p->fragments.fragment(n)->stringPosition + int(i)).unicode(), tag});
            }
            // Even an empty document holds its final separator. Checking for it first keeps
            // pop_back() from running on an empty vector.
            ASSERT_FALSE(stored.empty());
            stored.pop_back(); // the document's final separator
            ASSERT_EQ(stored.size(), expected.size()) << "step " << step;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(stored[i].ch, expected[i].ch) << "step " << step << " at " << i;
                ASSERT_EQ(stored[i].tag, expected[i].tag) << "step " << step << " at " << i;
            }
        };
        for (int step = 0; step < 300; ++step) {
            const int k = int(rng() % 2);
            // Both numbers are drawn for every step, whether or not the operation uses them, so
            // the sequence of draws depends on the seed alone.
            const unsigned op = rng() % 9, r = rng();
            const int length = int(model.size());
            switch (op) {
            case 0:
            case 1: {
                const bool stays = op == 1;
                // The modulus is length + 1 because the place after the last character is a valid
                // position too.
                c[k].setPosition(int(r % unsigned(length + 1)),
                                 stays ? CkuvTextCursor::AnchorStays : CkuvTextCursor::AnchorFollows);
                pos[k] = int(r % unsigned(length + 1));
                if (!stays)
                    anchor[k] = pos[k];
                break;
            }
            case 2:
            case 3: {
                // The format at the cursor, or one given.
                const int given = op == 3 ? int(r >> 4) % 4 : -1;
                const char *w = words[r % (sizeof words / sizeof *words)];
                // Must be read before removeSelection(): text typed over a selection takes the
                // format at the cursor as it was while the selection still stood.
                const int tag = given >= 0 ? given : tagAt(pos[k]);
                if (given >= 0)
                    c[k].insertText(str(w), formatOf(given));
                else
                    c[k].insertText(str(w));
                // insertText() replaces a selection, so the model drops it first and then adds the
                // new characters at the place where the cursor ends up.
                removeSelection(k);
                std::vector<Char> added;
                const CkuvString units = str(w);
                // Adds one entry per UTF-16 unit, with newlines turned into the paragraph
                // separator the store keeps.
                for (int q = 0; q < units.size(); ++q)
                    added.push_back(Char{units.at(q).unicode() == '\n' ? sep : units.at(q).unicode(), tag});
                change(pos[k], 0, added);
                break;
            }
            case 4:
            case 5:
                if (op == 4)
                    c[k].deleteChar();
                else
                    c[k].deletePreviousChar();
                // Over a selection both deletes do the same: they take the selected text and
                // nothing more.
                if (pos[k] != anchor[k]) {
                    removeSelection(k);
                } else if (op == 4 && pos[k] < length) {
                    // With the cursor before "e" and its combining accent, end goes from pos + 1
                    // to pos + 2 and both units go. Before a break the loop is skipped, so marks
                    // at the start of the next block survive.
                    int end = pos[k] + 1;
                    if (model[size_t(pos[k])].ch != sep)
                        while (end < length && isMark(model[size_t(end)].ch))
                            ++end;
                    change(pos[k], end - pos[k], {});
                } else if (op == 5 && pos[k] > 0) {
                    // Backwards a single unit goes: after "e" and an accent, the accent alone is
                    // deleted and the "e" stays. The word list has no surrogate pairs, which would
                    // need two.
                    change(pos[k] - 1, 1, {});
                }
                break;
            case 6: {
                // Only over a selection: without one it becomes the cursor's
                // format for its next typing, which the model leaves out.
                if (pos[k] == anchor[k])
                    break;
                const int tag = int(r % 4);
                c[k].setCharFormat(formatOf(tag));
                // The range covers separators as well as letters. That matters later, as typing in
                // an empty block takes the tag of the separator before it.
                for (int i = std::min(pos[k], anchor[k]); i < std::max(pos[k], anchor[k]); ++i)
                    model[size_t(i)].tag = tag;
                break;
            }
            default:
                c[k].removeSelectedText();
                removeSelection(k);
                break;
            }
            ASSERT_EQ(doc.docHandle()->checkInvariants(), "") << "step " << step;
            ASSERT_NO_FATAL_FAILURE(expectContent(model, step));
            // The cursor that made no edit is checked as well; its position follows from the edit
            // made through the other.
            for (int j = 0; j < 2; ++j) {
                ASSERT_EQ(c[j].position(), pos[j]) << "step " << step << " cursor " << j;
                ASSERT_EQ(c[j].anchor(), anchor[j]) << "step " << step << " cursor " << j;
            }
        }
        if (!doc.isUndoRedoEnabled())
            continue;
        // Counted rather than assumed to be 300: many steps change nothing, and one undo may take
        // back several edits.
        int undone = 0;
        for (; doc.isUndoAvailable(); ++undone)
            doc.undo();
        // -1 here and -2 after the redo are labels in the failure message, to tell these checks
        // from those of the numbered steps.
        ASSERT_NO_FATAL_FAILURE(expectContent({}, -1));
        for (int i = 0; i < undone; ++i)
            doc.redo();
        ASSERT_EQ(doc.docHandle()->checkInvariants(), "");
        ASSERT_NO_FATAL_FAILURE(expectContent(model, -2));
    }
}

// ---------------------------------------------------------------- lists

// Lists take and give the style enumeration, not a plain number.
static_assert(std::is_same<decltype(CkuvTextListFormat().style()), CkuvTextListFormat::Style>::value, "");
// A bare number must not compile where a style is wanted, so no implicit conversion from int may
// exist.
static_assert(!std::is_convertible<int, CkuvTextListFormat::Style>::value, "");
static_assert(std::is_same<decltype(&CkuvTextListFormat::setStyle), void (CkuvTextListFormat::*)(CkuvTextListFormat::Style)>::value, "");
// The cast picks the overload of insertList() that takes a style. If that overload is missing or
// returns something else, this does not compile.
static_assert(std::is_same<decltype(static_cast<CkuvTextList *(CkuvTextCursor::*)(CkuvTextListFormat::Style)>(
                                        &CkuvTextCursor::insertList)),
                           CkuvTextList *(CkuvTextCursor::*)(CkuvTextListFormat::Style)>::value,
              "");

// The first block becomes item 0 and each of the 27 inserted blocks joins the list, which gives 28
// items: enough to pass "z." and see the two-letter labels.
TEST(TextList, LabelsFollowStyleAndDirection)
{
    CkuvTextDocument doc;
    CkuvTextCursor c(&doc);
    CkuvTextList *list = c.createList(CkuvTextListFormat::ListDecimal);
    for (int i = 1; i < 28; ++i)
        c.insertBlock();
    ASSERT_EQ(list->count(), 28);
    EXPECT_EQ(utf8(list->itemText(list->item(0))), "1.");
    EXPECT_EQ(utf8(list->itemText(list->item(9))), "10.");
    CkuvTextListFormat lower = list->format();
    lower.setStyle(CkuvTextListFormat::ListLowerAlpha);
    list->setFormat(lower);
    // Letters run out at item 25, "z.", so item 26 is "aa." and item 27 is "ab.", or "AB." in the
    // upper-case style.
    EXPECT_EQ(utf8(list->itemText(list->item(26))), "aa.");
    lower.setStyle(CkuvTextListFormat::ListUpperAlpha);
    list->setFormat(lower);
    EXPECT_EQ(utf8(list->itemText(list->item(27))), "AB.");
    // Indexes below zero and at the count give an invalid block, and removing at such an index
    // leaves the list as it is.
    EXPECT_TRUE(list->item(-1) == CkuvTextBlock());
    EXPECT_FALSE(list->item(list->count()).isValid());
    list->removeItem(list->count());
    EXPECT_EQ(list->count(), 28);

    CkuvTextDocument other(str("x"));
    // A block that is not a member has no number here, so its label is empty.
    EXPECT_TRUE(list->itemText(other.firstBlock()).isEmpty());

    lower.setStyle(CkuvTextListFormat::ListDecimal);
    list->setFormat(lower);
    CkuvTextCursor third(list->item(2));
    CkuvTextBlockFormat rtl = third.blockFormat();
    rtl.setLayoutDirection(1);
    third.setBlockFormat(rtl);
    // In a right-to-left block the dot goes in front of the number. The direction is the item's
    // own, so changing the third block is enough.
    EXPECT_EQ(utf8(list->itemText(list->item(2))), ".3");
    expectSound(doc);
}

TEST(TextList, RemovingMembersKeepsIndentAndDeletesTheEmptyList)
{
    CkuvTextDocument doc(str("a"));
    CkuvTextCursor c(&doc);
    CkuvTextList *list = c.createList(CkuvTextListFormat::ListDisc);
    // Noted while the list exists. Losing its last member removes the list from the document's
    // objects, so afterwards it is looked up by index and the pointer is left alone.
    const int listIndex = list->objectIndex();
    EXPECT_EQ(c.currentList(), list);
    list->remove(doc.firstBlock());
    // Leaving the list must not shift the text: the indent the list gave is now kept in the
    // block's own format.
    EXPECT_EQ(doc.firstBlock().blockFormat().indent(), 1);
    EXPECT_EQ(doc.firstBlock().textList(), nullptr);
    EXPECT_EQ(doc.docHandle()->objects.count(listIndex), 0u);
    expectSound(doc);
}

// ---------------------------------------------------------------- tables

class TextTableTest : public ::testing::Test {
protected:
    // Types the text, notes where the table will start and inserts the table there. The fixture
    // keeps the table and the cursor, which insertTable() has left in the first cell. With the
    // default "ab", p is 2, the position of the first cell's marker.
    CkuvTextTable *makeTable(int rows, int columns, const char *before = "ab")
    {
        CkuvTextCursor c(&doc);
        c.insertText(str(before));
        p = c.position();
        table = c.insertTable(rows, columns);
        cursor = c;
        return table;
    }
    // Writes one letter per cell, row by row: a table of 2 by 3 gets "abc" and "def". The letter
    // follows from the grid slot, so after a merge the covered slots leave gaps in the sequence.
    void fill()
    {
        for (int r = 0; r < table->rows(); ++r) {
            for (int col = 0; col < table->columns(); ++col) {
                const CkuvTextTableCell cell = table->cellAt(r, col);
                // A slot covered by a span gives back the spanning cell, whose row and column are
                // those of its top left corner. Skipping it here keeps that cell from being filled
                // once per slot.
                if (cell.row() != r || cell.column() != col)
                    continue;
                CkuvTextCursor cc = cell.firstCursorPosition();
                cc.insertText(CkuvString(std::string(1, char('a' + r * table->columns() + col)).c_str()));
            }
        }
    }
    CkuvTextDocument doc;
    CkuvTextTable *table = nullptr;
    CkuvTextCursor cursor;
    int p = 0;
};

TEST_F(TextTableTest, InsertTableCountsAndCellPositions)
{
    const int before = doc.characterCount();
    makeTable(2, 3);
    // The 2 taken off is the "ab" that makeTable() typed. The 7 left are one marker for each of
    // the six cells and one that ends the table.
    EXPECT_EQ(doc.characterCount() - before - 2, 7);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    // In an empty table the markers stand side by side. Cell (1, 2) is the sixth, with its marker
    // at p + 5, and its content starts right after that.
    EXPECT_EQ(table->cellAt(1, 2).firstPosition(), p + 6);
    EXPECT_EQ(cursor.position(), p + 1);
    // Position p is before the first marker and so still outside the table; p + 1 is the first
    // place inside.
    EXPECT_FALSE(table->cellAt(p).isValid());
    EXPECT_EQ(table->cellAt(p + 1), table->cellAt(0, 0));
    EXPECT_EQ(table->cellAt(p + 2), table->cellAt(0, 1));
    EXPECT_EQ(cursor.currentTable(), table);
    EXPECT_EQ(table->rowStart(cursor).position(), p);
    // The row's ends are given as the markers of its first and last cells, at p and p + 2, not as
    // places inside those cells.
    EXPECT_EQ(table->rowEnd(cursor).position(), p + 2);
    EXPECT_EQ(cursor.insertTable(0, 3), nullptr);
    expectSound(doc);
}

TEST_F(TextTableTest, MergeAndSplit)
{
    makeTable(1, 2);
    fill();
    table->mergeCells(0, 0, 1, 2);
    // The contents are joined with a blank between them, and both grid slots now lead to the same
    // cell.
    EXPECT_EQ(cellText(table, 0, 0), "a b");
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1), table->cellAt(0, 0));
    expectSound(doc);
    table->splitCell(0, 0, 1, 1);
    EXPECT_NE(table->cellAt(0, 1), table->cellAt(0, 0));
    // Splitting brings the second cell back but not its old text: everything stays in the first
    // cell.
    EXPECT_EQ(cellText(table, 0, 0), "a b");
    EXPECT_EQ(cellText(table, 0, 1), "");
    expectSound(doc);
    // The merge and the split are one undo step each, so the first undo takes back the split and
    // the second the merge.
    doc.undo();
    doc.undo();
    EXPECT_EQ(cellText(table, 0, 1), "b");
    expectSound(doc);
}

// Merging moves a cell's paragraphs; redoing the merge must rebuild the same
// blocks, with every separator ending its block.
TEST_F(TextTableTest, MergeOfParagraphsUndoesAndRedoes)
{
    makeTable(1, 3);
    CkuvTextCursor c1 = table->cellAt(0, 1).firstCursorPosition();
    // The middle cell ends in an empty paragraph, so the merge has to move a separator as well as
    // letters. The second cursor is fetched after this insertion, which shifts the cells behind
    // it.
    c1.insertText(str("ab\n"));
    CkuvTextCursor c2 = table->cellAt(0, 2).firstCursorPosition();
    c2.insertText(str("."));
    const std::string before = utf8(doc.toPlainText());
    table->mergeCells(0, 0, 1, 3);
    expectSound(doc);
    const std::string merged = utf8(doc.toPlainText());
    doc.undo();
    expectSound(doc);
    EXPECT_EQ(utf8(doc.toPlainText()), before);
    doc.redo();
    expectSound(doc);
    EXPECT_EQ(utf8(doc.toPlainText()), merged);
}

TEST_F(TextTableTest, RowsAroundASpanningCell)
{
    makeTable(2, 3);
    fill();
    table->mergeCells(0, 0, 2, 2);
    ASSERT_EQ(table->cellAt(1, 1), table->cellAt(0, 0));
    table->insertRows(1, 1);
    // The row goes in between the two rows the cell spans, so the cell grows over it. Column 2 is
    // not covered, and there the new row gets a cell of its own.
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 3);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_NE(table->cellAt(1, 2), table->cellAt(0, 2));
    expectSound(doc);
    doc.undo();
    EXPECT_EQ(table->rows(), 2);

    table->removeRows(0, 1);
    EXPECT_EQ(table->rows(), 1);
    // The row taken out is the one the spanning cell starts in. The cell moves on to the row that
    // is left, one row high, with its text and its two columns.
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 1);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    // The merged cell holds more than its first letter, so just that letter is compared, to show
    // that the content survived.
    EXPECT_EQ(cellText(table, 0, 0).substr(0, 1), "a");
    expectSound(doc);

    // a column taken out of a spanning cell shrinks it rather than removing it
    table->removeColumns(1, 1);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);
    EXPECT_EQ(cellText(table, 0, 0).substr(0, 1), "a");
    expectSound(doc);
    doc.undo();
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    expectSound(doc);
}

TEST_F(TextTableTest, RemovingARowOnlyShrinksASpanningCell)
{
    makeTable(2, 1);
    fill();
    table->mergeCells(0, 0, 2, 1);
    // Merging does not drop rows from the grid: there is one cell, but still two rows.
    ASSERT_EQ(table->rows(), 2);
    table->removeRows(0, 1);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 1);
    expectSound(doc);
}

TEST_F(TextTableTest, RemovingColumnsRowsAndTheWholeTable)
{
    makeTable(2, 3);
    fill();
    // Three columns are asked for from column 2 on, where there is just one. The count is cut to
    // what exists, and "e" at (1, 1) stays in place.
    table->removeColumns(2, 3);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 1, 1), "e");
    expectSound(doc);
    table->insertColumns(1, 2);
    EXPECT_EQ(table->columns(), 4);
    // Two columns put in before column 1 move "e" from column 1 to column 3.
    EXPECT_EQ(cellText(table, 1, 3), "e");
    expectSound(doc);

    // resize to the current size opens no edit block
    const int revision = doc.revision();
    table->resize(2, 4);
    EXPECT_FALSE(doc.docHandle()->inEditBlock());
    EXPECT_EQ(doc.revision(), revision);
    // Adds a row and takes out two columns in one call, so growing one way and shrinking the other
    // must work together.
    table->resize(3, 2);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    expectSound(doc);

    CkuvTextTableFormat wider = table->format();
    wider.setColumns(9);
    table->setFormat(wider);
    // The number of columns comes from the cells, not from the format, so a format that claims 9
    // changes nothing.
    EXPECT_EQ(table->columns(), 2);

    // Taking out every row removes the table with all its markers and leaves the text before it.
    // The table pointer is not used after this.
    table->removeRows(0, table->rows());
    EXPECT_EQ(utf8(doc.toPlainText()), "ab");
    expectSound(doc);
}

TEST_F(TextTableTest, CellFormatKeepsSpans)
{
    makeTable(2, 2);
    table->mergeCells(0, 0, 1, 2);
    CkuvTextCharFormat f;
    f.setFontItalic(true);
    // A span of 1 asked for through the cell's format must be ignored. Taking it over would change
    // the grid without adding the marker of a second cell.
    f.setTableCellColumnSpan(1);
    table->cellAt(0, 0).setFormat(f);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_TRUE(table->cellAt(0, 0).format().fontItalic());
    EXPECT_EQ(table->cellAt(0, 0).format().intProperty(CkuvTextFormat::ObjectType), 3);
    // Only the object index is taken off: a cell's own format set back keeps
    // its object type on the marker, where the cell's empty block reads it.
    CkuvTextCharFormat own = table->cellAt(0, 0).format();
    own.setFontUnderline(true);
    table->cellAt(0, 0).setFormat(own);
    const CkuvTextCharFormat atCell = table->cellAt(0, 0).firstCursorPosition().charFormat();
    EXPECT_EQ(atCell.intProperty(CkuvTextFormat::ObjectType), 3);
    EXPECT_TRUE(atCell.fontUnderline());
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    expectSound(doc);
}

// Resizing to no rows takes the rows out from the first on, which is the
// whole table; no columns likewise, and then there are no rows left to size.
TEST_F(TextTableTest, ResizingToNothingRemovesTheTable)
{
    // Covers no rows with the columns kept, cut or gone too, and no columns with the row count
    // kept or raised. In the last case no rows may be added to a table that has already gone.
    const int sizes[][2] = {{0, 3}, {0, 1}, {0, 0}, {2, 0}, {4, 0}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        doc.clear();
        makeTable(2, 3);
        fill();
        // Read before the resize, since the table must be gone from the document's objects
        // afterwards and can then be looked up by number alone.
        const int index = table->objectIndex();
        table->resize(size[0], size[1]);
        EXPECT_EQ(utf8(doc.toPlainText()), "ab");
        EXPECT_EQ(doc.docHandle()->objects.count(index), 0u);
        EXPECT_FALSE(doc.docHandle()->inEditBlock());
        expectSound(doc);
    }
    // Below zero nothing is taken out.
    doc.clear();
    makeTable(2, 3);
    table->resize(-1, 3);
    EXPECT_EQ(table->rows(), 2);
    expectSound(doc);
}

// Spans come from formats: bad or overlapping ones must not overfill the grid.
TEST_F(TextTableTest, SpansFromFormatsAreClampedToTheGrid)
{
    makeTable(3, 3);
    CkuvTextDocumentPrivate *priv = doc.docHandle();
    // Writes spans straight into the format of the cell's marker, which stands one position before
    // the cell's content. Starting from the marker's stored format keeps its other properties, and
    // setting one character leaves the cell's text alone.
    auto setSpans = [&](int row, int column, int rows, int columns) {
        const int marker = table->cellAt(row, column).firstPosition() - 1;
        CkuvTextCharFormat f = priv->formatCollection()->charFormat(
            priv->fragments.fragment(priv->fragments.findNode(marker))->format);
        f.setProperty(CkuvTextFormat::TableCellRowSpan, CkuvVariant(rows));
        f.setProperty(CkuvTextFormat::TableCellColumnSpan, CkuvVariant(columns));
        priv->setCharFormat(marker, 1, f, CkuvTextDocumentPrivate::SetFormat);
    };
    // Far larger than the 3 by 3 grid in both directions. The grid must be cut to its own size, so
    // the column count stays 3.
    setSpans(0, 1, 1000, 1000000);
    expectSound(doc);
    EXPECT_EQ(table->columns(), 3);
    // Asks for columns 0 to 2 of row 1, where the cell above already claims the slots from column
    // 1 on, and for more rows than are left.
    setSpans(1, 0, 5, 3);
    expectSound(doc);
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c)
            EXPECT_GE(table->cellAt(r, c).row(), -1);
    }
}

TEST_F(TextTableTest, SplitIntoFewerThanOneIsRefused)
{
    makeTable(2, 2);
    table->mergeCells(0, 0, 2, 2);
    // Compared with the length after each refused call: a split adds one marker per new cell, so
    // an equal length means that no cell was made.
    const int length = doc.characterCount();
    table->splitCell(0, 0, 0, 1);
    table->splitCell(0, 0, 1, -3);
    EXPECT_EQ(doc.characterCount(), length);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    table->splitCell(0, 0, 3, 1); // more rows than it spans
    EXPECT_EQ(doc.characterCount(), length);
    table->splitCell(0, 0, 1, 1);
    // Splitting the 2 by 2 cell into single ones brings back three cells, each with one marker.
    EXPECT_EQ(doc.characterCount(), length + 3);
    expectSound(doc);
}

TEST_F(TextTableTest, CellSelections)
{
    makeTable(2, 2);
    fill();
    CkuvTextCursor c = table->cellAt(0, 1).lastCursorPosition();
    c.setPosition(table->cellAt(0, 1).firstPosition());
    // Growing by characters from the last cell of a row does not wrap.
    c.movePosition(CkuvTextCursor::ToBlockEnd);
    // The next character is the marker of the first cell in the row below. A selection growing one
    // character at a time stops there instead of jumping to the other side of the table.
    EXPECT_FALSE(c.movePosition(CkuvTextCursor::ToNextChar, CkuvTextCursor::AnchorStays));

    CkuvTextCursor s = table->cellAt(0, 0).firstCursorPosition();
    s.setPosition(table->cellAt(1, 1).firstPosition(), CkuvTextCursor::AnchorStays);
    int r0, nr, c0, nc;
    s.selectedTableCells(&r0, &nr, &c0, &nc);
    // First row, number of rows, first column, number of columns: all four cells, although the
    // selection was made from just two positions.
    EXPECT_EQ((std::vector<int>{r0, nr, c0, nc}), (std::vector<int>{0, 2, 0, 2}));
    s.removeSelectedText();
    // Removing a selection of cells empties them but keeps the cells themselves, so the table
    // still has its two rows.
    EXPECT_EQ(cellText(table, 0, 0), "");
    EXPECT_EQ(cellText(table, 1, 1), "");
    EXPECT_EQ(table->rows(), 2);
    expectSound(doc);

    // From a cell to outside the table takes in the whole table.
    CkuvTextCursor out = table->cellAt(0, 0).firstCursorPosition();
    out.setPosition(0, CkuvTextCursor::AnchorStays);
    EXPECT_EQ(out.selectionStart(), 0);
    // One end outside the table means no single block of cells can be selected, so the selection
    // is widened to just past the table's end marker.
    EXPECT_EQ(out.selectionEnd(), table->lastPosition() + 1);
}

// A selection grown from a cell to the end of a table whose last row is
// short must stay inside the table, or removing it takes the end marker alone.
TEST_F(TextTableTest, SelectionToTheEndOfAShortLastRowStaysInTheTable)
{
    makeTable(1, 3);
    CkuvTextDocumentPrivate *priv = doc.docHandle();
    const int end = table->lastPosition();
    const int marker = priv->fragments.fragment(priv->fragments.findNode(end))->format;
    // Puts a fourth cell marker in front of the end marker. It takes that marker's format and so
    // belongs to the same table; with three columns the fourth cell starts a second row that is
    // one cell long.
    priv->insertBlock(CkuvChar(0xfdd0), end, doc.firstBlock().blockFormatIndex(), marker);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->cellAt(1, 0).isValid(), true);
    fill();
    CkuvTextCursor s = table->cellAt(0, 2).firstCursorPosition();
    s.setPosition(table->lastPosition(), CkuvTextCursor::AnchorStays);
    // The end marker stands at lastPosition(), so a selection that ends there leaves it out.
    // Deleting it without the cell markers would break the table's structure.
    EXPECT_LE(s.selectionEnd(), table->lastPosition());
    EXPECT_TRUE(s.hasComplexSelection());
    s.removeSelectedText();
    expectSound(doc);
    EXPECT_EQ(table->rows(), 2);
}

TEST_F(TextTableTest, VerticalMovesWalkCells)
{
    makeTable(2, 2);
    fill();
    CkuvTextCursor c = table->cellAt(0, 1).firstCursorPosition();
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown));
    // Moving down keeps to the column: from (0, 1) to (1, 1), not to the next cell in text order,
    // which is (1, 0).
    EXPECT_EQ(table->cellAt(c), table->cellAt(1, 1));
    EXPECT_TRUE(c.movePosition(CkuvTextCursor::LineDown));
    // Below the last row the move leaves the table and lands on the first position after its end
    // marker.
    EXPECT_EQ(c.position(), table->lastPosition() + 1);
}

} // namespace
