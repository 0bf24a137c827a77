// Random edits of a rich-text document through cursors: text, blocks,
// frames, lists, tables (rows, columns, merges, splits), removals, formats,
// copies of selections, undo and redo. A plain character model follows the
// edits whose effect on the content is fixed; after every edit the store's
// invariants hold and the content equals the model; at the end undoing
// everything gives the empty
// document back.
//
// Input: a sequence of edits, each an operation byte and three argument
// bytes; at most 64 edits per input. TEXTEDIT_TRACE=1 prints every edit with
// the content ([n and ]n: frame markers of object n, |: paragraph end), the
// undo stack (^ marks the undo state) and the frames; TEXTEDIT_COUNT=1 the
// running number of edits.

#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextdocument_p.h"
#include "window/text/kuvtextdocumentfragment.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

using namespace Zarvik;

namespace {

// Applies each edit twice, through a cursor on the real document and as a plain insert or erase on
// a UTF-16 string, then compares the two. Document positions serve directly as string indices, so
// paragraph ends and frame markers take one unit each in both. An edit whose effect on the string
// is not worked out here sets a flag, and the string is then read back from the document. The
// document, its undo history and the string live for one input; just the edit counter outlasts it.
typedef std::u16string Model;

// An empty document counts one character yet must match an empty model, so the final paragraph end
// is not part of this string.
Model contentOf(const CkuvTextDocument &doc)
{
    const CkuvString s = doc.docHandle()->plainText();
    return Model(reinterpret_cast<const char16_t *>(s.unicode()), size_t(s.size()));
}

void fail(const char *what, const std::string &detail)
{
    fprintf(stderr, "textedit: %s: %s\n", what, detail.c_str());
    abort();
}

// The invariants come first, so a damaged store is reported as such and not as a mere difference
// in text. The step is the edit's index, from 0.
void check(const CkuvTextDocument &doc, const Model &model, int step)
{
    const std::string e = doc.docHandle()->checkInvariants();
    if (!e.empty())
        fail("invariant", e + " after edit " + std::to_string(step));
    if (contentOf(doc) != model)
        fail("content", "differs from the model after edit " + std::to_string(step));
}

// Gives 1 to 4 characters from the low bits of a, each picked by a three-bit window of b that
// slides by one bit. With a = 3 and b = 0x0b the indices are 3, 5, 2, 1: x, é, space, b.
CkuvString textFor(uint8_t a, uint8_t b)
{
    static const char16_t alphabet[] = {u'a', u'b', u' ', u'x', u'.', 0x00e9, u'\t', 0x2028};
    CkuvString s;
    const int n = 1 + (a & 3);
    for (int i = 0; i < n; ++i)
        s.append(CkuvChar(static_cast<unsigned short>(alphabet[(b >> i) & 7])));
    // A surrogate pair is one character in two units, so the model grows by two here.
    if (a & 0x80) {
        s.append(CkuvChar(static_cast<unsigned short>(0xd83d)));
        s.append(CkuvChar(static_cast<unsigned short>(0xde00)));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CkuvTextDocument doc;
    Model model;
    CkuvTextCursor cursor(&doc);
    CkuvTextCharFormat bold;
    bold.setFontWeight(75);
    // Left-over bytes that do not fill an edit are ignored: 10 bytes make 2 edits. An empty input
    // goes straight to the final checks.
    const size_t edits = std::min<size_t>(size / 4, 64);
    static long long totalEdits = 0;
    totalEdits += (long long)edits;
    if (getenv("TEXTEDIT_COUNT"))
        fprintf(stderr, "textedit: %lld edits so far\n", totalEdits);
    for (size_t i = 0; i < edits; ++i) {
        const uint8_t op = data[4 * i] % 17;
        const uint8_t a = data[4 * i + 1];
        const uint8_t b = data[4 * i + 2];
        const uint8_t c = data[4 * i + 3];
        // The count includes the final paragraph end, so it is 1 for an empty document and the
        // remainders below never divide by zero. The largest position equals the model's size,
        // which is still a valid place to insert.
        const int length = doc.characterCount();
        const int pos = a % length;
        const int other = b % length;
        // Set by every edit that may change the content without a matching change to the model;
        // forgetting it makes the comparison after the edit fail.
        bool resync = false;
        if (getenv("TEXTEDIT_TRACE"))
            fprintf(stderr, "edit %zu: op %d a %d b %d c %d pos %d other %d len %d\n", i, op, a, b, c, pos, other, length);
        switch (op) {
        case 0:
        case 1: {
            cursor.setPosition(pos);
            const CkuvString t = textFor(b, c);
            cursor.insertText(t, op ? bold : CkuvTextCharFormat());
            model.insert(size_t(pos), reinterpret_cast<const char16_t *>(t.unicode()), size_t(t.size()));
            break;
        }
        case 2:
            cursor.setPosition(pos);
            cursor.insertBlock();
            model.insert(size_t(pos), 1, char16_t(0x2029));
            break;
        case 3: {
            cursor.setPosition(pos);
            // The anchor stays at pos, so this selects between the two positions. Either may be
            // the smaller, hence the start and end are asked from the cursor.
            cursor.setPosition(other, CkuvTextCursor::AnchorStays);
            if (getenv("TEXTEDIT_TRACE"))
                fprintf(stderr, "  selection %d..%d complex %d\n", cursor.selectionStart(), cursor.selectionEnd(),
                        int(cursor.hasComplexSelection()));
            // The model must be settled before the removal, because the selection is gone
            // afterwards.
            if (cursor.hasComplexSelection()) {
                resync = true;
            } else {
                const int s = cursor.selectionStart();
                const int e = cursor.selectionEnd();
                model.erase(size_t(s), size_t(e - s));
            }
            cursor.removeSelectedText();
            break;
        }
        case 4: {
            cursor.setPosition(pos);
            const int rows = 1 + b % 3;
            const int cols = 1 + c % 3;
            cursor.insertTable(rows, cols);
            // Each cell opens with one 0xfdd0 and a single 0xfdd1 closes the table. With b = 1 and
            // c = 2 the table is 2 by 3: six openings from pos on, then the end at pos + 6.
            model.insert(size_t(pos), size_t(rows * cols), char16_t(0xfdd0));
            model.insert(size_t(pos + rows * cols), 1, char16_t(0xfdd1));
            break;
        }
        case 5: {
            cursor.setPosition(pos);
            cursor.setPosition(other, CkuvTextCursor::AnchorStays);
            if (cursor.hasComplexSelection())
                break;
            const int s = cursor.selectionStart();
            const int e = cursor.selectionEnd();
            if (cursor.insertFrame(CkuvTextFrameFormat())) {
                model.insert(size_t(s), 1, char16_t(0xfdd0));
                // The opening marker has already moved the text by one, hence e + 1: a selection
                // from 2 to 5 gets its markers at 2 and 6.
                model.insert(size_t(e + 1), 1, char16_t(0xfdd1));
            }
            break;
        }
        case 6:
            cursor.setPosition(pos);
            // A list changes no characters, so the model stays as it is and the check proves it.
            cursor.createList(CkuvTextListFormat::Style(-4 - int(b % 3)));
            break;
        case 7:
        case 8: {
            cursor.setPosition(pos);
            CkuvTextTable *t = cursor.currentTable();
            if (!t)
                break;
            // One more than the row and column counts lets the indices also fall just past the
            // table.
            const int r = b % (t->rows() + 1);
            const int col = c % (t->columns() + 1);
            if (op == 7)
                t->mergeCells(r, col, 1 + (b >> 4) % 3, 1 + (c >> 4) % 3);
            else
                t->splitCell(r, col, (b >> 4) % 3, (c >> 4) % 3);
            resync = true;
            break;
        }
        case 9: {
            cursor.setPosition(pos);
            CkuvTextTable *t = cursor.currentTable();
            if (!t)
                break;
            // Runs from -1 to the row count: with 3 rows, from -1 to 3. Column edits use the same
            // row-based value, so it may lie well outside the columns.
            const int at = b % (t->rows() + 2) - 1;
            const int n = c % 3;
            switch ((b >> 5) & 3) {
            case 0:
                t->insertRows(at, n);
                break;
            case 1:
                t->insertColumns(at, n);
                break;
            case 2:
                t->removeRows(at, n);
                break;
            default:
                t->removeColumns(at, n);
                break;
            }
            resync = true;
            break;
        }
        case 10:
        case 11:
            cursor.setPosition(pos);
            if (op == 10)
                cursor.deleteChar();
            else
                cursor.deletePreviousChar();
            // The neighbour may be a paragraph end or a frame marker, so the outcome is not
            // predicted.
            resync = true;
            break;
        case 12:
            cursor.setPosition(pos);
            cursor.setPosition(other, CkuvTextCursor::AnchorStays);
            cursor.mergeCharFormat(bold);
            break;
        case 13:
            doc.undo();
            // The model keeps no history to step back through.
            resync = true;
            break;
        case 14:
            doc.redo();
            resync = true;
            break;
        case 15: {
            // Copy a selection (plain or cells) to another place.
            cursor.setPosition(pos);
            cursor.setPosition(other, CkuvTextCursor::AnchorStays);
            // Taken before the cursor moves, since the move drops the selection. Copying edits
            // nothing, so length still holds for the target, which may lie inside the copied
            // range.
            const CkuvTextDocumentFragment piece = cursor.selection();
            cursor.setPosition(c % length);
            cursor.insertFragment(piece);
            resync = true;
            break;
        }
        default: {
            cursor.setPosition(pos);
            // A second cursor makes two edits inside one edit block, while the first cursor stays
            // on the document and has to survive them.
            CkuvTextCursor edit(cursor);
            edit.beginEditBlock();
            edit.insertText(CkuvString("ab"));
            edit.insertBlock();
            edit.endEditBlock();
            model.insert(size_t(pos), u"ab\u2029");
            break;
        }
        }
        if (getenv("TEXTEDIT_TRACE")) {
            std::string shown;
            const CkuvTextDocumentPrivate *p = doc.docHandle();
            int at = 0;
            for (char16_t ch : contentOf(doc)) {
                shown += ch == 0x2029 ? '|' : ch == 0xfdd0 ? '[' : ch == 0xfdd1 ? ']' : ch < 128 ? char(ch) : '?';
                // The marker's format holds the index of its object, which tells apart nested
                // frames in the trace.
                if (ch == 0xfdd0 || ch == 0xfdd1)
                    shown += std::to_string(p->formatCollection()->format(p->fragments.fragment(p->fragments.findNode(at))->format).objectIndex());
                ++at;
            }
            fprintf(stderr, "  -> %s\n", shown.c_str());
            {
                std::string u;
                int k = 0;
                for (const CkuvTextUndoCommand &cmd : p->undoCommands()) {
                    // The mark stands before the command whose index equals the undo state; if the
                    // state equals the number of commands, no mark is printed.
                    u += (k++ == p->undoStateValue() ? " ^ " : " ") + std::to_string(cmd.command) + "@" +
                         std::to_string(cmd.pos) + ":" + std::to_string(cmd.value) + (cmd.block ? "+" : "");
                }
                fprintf(stderr, "     undo:%s\n", u.c_str());
            }
            for (const auto &e : p->objects) {
                if (!e.second->inherits("CkuvTextFrame"))
                    continue;
                CkuvTextFrame *fr = static_cast<CkuvTextFrame *>(e.second);
                fprintf(stderr, "     frame %d: %d..%d parent %d\n", e.first, fr->firstPosition(), fr->lastPosition(),
                        fr->parentFrame() ? fr->parentFrame()->objectIndex() : -1);
            }
        }
        // The store is checked before its text becomes the new model. The comparison that follows
        // then sees equal strings, so for these edits it is the invariants that decide.
        if (resync) {
            const std::string e = doc.docHandle()->checkInvariants();
            if (!e.empty())
                fail("invariant", e + " after edit " + std::to_string(i));
            model = contentOf(doc);
        }
        check(doc, model, int(i));
    }
    // Edits already undone by the input are not redone first; the loop starts from whatever state
    // the last edit left.
    while (doc.isUndoAvailable())
        doc.undo();
    const std::string e = doc.docHandle()->checkInvariants();
    if (!e.empty())
        fail("invariant", e + " after undoing everything");
    // The one remaining character is the end of the single empty paragraph.
    if (doc.characterCount() != 1 || doc.blockCount() != 1)
        fail("undo", "undoing everything leaves " + std::to_string(doc.characterCount()) + " characters");
    return 0;
}
