// The plain text edit and what it stands on: the plain-text layout, the text
// control's keys, mouse selection and links, scrolling by blocks and lines,
// drag autoscroll, appending with a block limit, and drawing.

#include "window/widgets/text/kuvplaintextdocumentlayout.h"
#include "window/widgets/text/kuvplaintextedit.h"
#include "window/widgets/text/kuvplaintextedit_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuveventloop.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/tests/kuvcontainertest.h"
#include "window/tests/kuvcontroltest.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"
#include "window/widgets/inputs/kuvscrollbar.h"

#include <gtest/gtest.h>

using namespace Zarvik;

namespace {

// The bytes are decoded as UTF-8, so an escaped pair such as \xc3\x9f in a literal becomes one
// character and counts as one cursor position.
CkuvString S(const char *utf8) { return CkuvString::fromUtf8(utf8); }

// The font comes from a file supplied by the test support, so line breaks and widths depend on
// that file and on size 12. Tests below that rely on text wrapping or staying on one line depend
// on both.
CkuvFont testFont()
{
    CkuvFont f(kuvtest::fontFile());
    f.setFontSize(12);
    f.setColor(CkuvRgba(0, 0, 0));
    return f;
}

std::string lines(int n, const char *prefix = "line ")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "\n" : "") + std::string(prefix) + std::to_string(i);
    return s;
}

// A document in the test font with a plain-text layout over ten lines.
struct PlainDoc {
    // The font and the layout are in place before the text arrives, so the ten blocks are created
    // with the plain-text layout already listening.
    explicit PlainDoc(const char *prefix = "line ")
    {
        doc.setDefaultFont(testFont());
        layout = new CkuvPlainTextDocumentLayout(&doc);
        doc.setDocumentLayout(layout);
        doc.setPlainText(S(lines(10, prefix).c_str()));
    }
    // Members are built in the order of declaration and destroyed in reverse: the window system
    // exists before the document and outlives it.
    kuvtest::WindowSystem ws;
    CkuvTextDocument doc;
    CkuvPlainTextDocumentLayout *layout;
};

// Fixture with an edit of 300 by 200 inside a shown host window. The window system is declared
// before the host, so it is still there when the host is destroyed.
struct EditTest : ::testing::Test {
    kuvtest::WindowSystem ws;
    kuvtest::Host host{0x808080};
    CkuvPlainTextEdit *edit = nullptr;
    void SetUp() override
    {
        host.setGeometry(0, 0, 400, 300);
        edit = new CkuvPlainTextEdit(&host);
        edit->setFont(testFont());
        // The document has a default font of its own, so it is set beside the widget's; the layout
        // tests below depend on the document's one.
        edit->document()->setDefaultFont(testFont());
        edit->setGeometry(10, 10, 300, 200);
        host.show();
        // Showing and resizing leave posted events behind. They are delivered here so that a test
        // starts with the viewport at its final size, and tests that change text or geometry
        // repeat this call before they read bars or widths.
        kuvtest::deliverPosted();
    }
    // Gives the tests the internal state that has no public accessor, such as topLine,
    // autoScrollTimer and lineCount().
    CkuvPlainTextEditPrivate *d() { return edit->d_func(); }
    CkuvWidget *vp() { return edit->viewport(); }
    int H() { return vp()->height(); }
    // The viewport point of a document position, in its line's middle.
    CkuvPoint pointOf(int position)
    {
        // A separate cursor is moved, so asking for a point leaves the edit's own cursor and
        // selection alone. The x is the boundary in front of the character at that position, and
        // the result holds only until the view scrolls or is laid out again.
        CkuvTextCursor c(edit->document());
        c.setPosition(position);
        const CkuvRect r = edit->cursorRect(c);
        return CkuvPoint(r.x(), r.y() + r.height() / 2);
    }
};

} // namespace

TEST(PlainTextLayout, ColumnMarginsSizesAndBlockUpdates)
{
    PlainDoc p;
    CkuvTextDocument &doc = p.doc;
    CkuvPlainTextDocumentLayout *l = p.layout;
    // With a column of 200 and a margin of 8 on both sides, a line starts at x 8 and has 200 - 16
    // = 184 to fill, which is what the line checks below expect.
    l->setTextWidth(200);
    const CkuvTextBlock b = doc.findBlockByNumber(3);
    // Asking for the rectangle is what lays the block out, so it has to come before lineAt(0) is
    // read.
    const CkuvRectF r = l->blockBoundingRect(b);
    const CkuvTextLine line = b.layout()->lineAt(0);
    EXPECT_EQ(line.x(), 8);
    EXPECT_EQ(line.width(), 184);
    EXPECT_EQ(r.x(), 0);
    EXPECT_EQ(r.y(), 0);
    EXPECT_EQ(l->blockWidth(b), line.naturalTextWidth() + 8);
    // The height of the document size is counted in lines, not pixels: ten blocks of one line make
    // 10.
    EXPECT_EQ(l->documentSize().height(), 10);
    // The last block is 8 higher.
    const CkuvTextBlock last = doc.lastBlock();
    EXPECT_EQ(l->blockBoundingRect(last).height(), l->blockBoundingRect(b).height() + 8);

    // Records which of the two repaint signals arrives, so the checks can tell a repaint of one
    // block from a repaint of everything.
    std::vector<std::string> seen;
    CkuvConnection::connection(l, "updateBlock(const CkuvTextBlock&)", nullptr,
                               std::function<void(const CkuvTextBlock &)>([&](const CkuvTextBlock &) { seen.push_back("block"); }));
    CkuvConnection::connection(l, "update(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { seen.push_back("all"); }));
    // Block 3 was laid out above and still has one line after the extra character. Its height does
    // not change, so one block update is enough and nothing below it has to be repainted.
    CkuvTextCursor(b).insertText(S("x"));
    EXPECT_EQ(seen, std::vector<std::string>{"block"});
    seen.clear();
    CkuvTextCursor end(&doc);
    end.movePosition(CkuvTextCursor::DocumentEnd);
    // The edit block joins the new block and its text into one change. Appending at the end moves
    // nothing above it, so no full repaint may be requested, though some block update must be.
    end.beginEditBlock();
    end.insertBlock();
    end.insertText(S("appended"));
    end.endEditBlock();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "all"), 0);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(l->hitTest(CkuvPointF(10, 3), KUV::FuzzyHit), -1);
}

// An edit across blocks forgets what was laid out in them: the next typing
// in such a block repaints everything, as the block had no lines.
TEST(PlainTextLayout, EditAcrossBlocksForgetsTheirLayout)
{
    // Without the blank in the prefix a text such as "line2" has five characters, so a block takes
    // six positions with its separator and block 2 starts at 12.
    PlainDoc p("line");
    CkuvTextDocument &doc = p.doc;
    CkuvPlainTextDocumentLayout *l = p.layout;
    l->setTextWidth(200);
    // Lays out all blocks first. Otherwise the line count of 0 checked later would hold without
    // the edit having done anything.
    for (CkuvTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
        l->blockBoundingRect(b);
    CkuvTextCursor c(doc.findBlockByNumber(2));
    // From 12 the anchor goes to 14, behind "li", and the position to 20. The six characters
    // between are "ne2", the paragraph separator and "li" of block 3.
    c.setPosition(c.position() + 2);
    c.setPosition(c.position() + 6, CkuvTextCursor::AnchorStays);
    ASSERT_EQ(c.selectedText(), S("ne2\u2029li"));
    // One separator is removed and one is inserted, so the block count stays at ten although two
    // blocks were touched.
    c.insertText(S("X\nY"));
    ASSERT_EQ(doc.blockCount(), 10);
    EXPECT_EQ(doc.findBlockByNumber(2).layout()->lineCount(), 0);

    std::vector<std::string> seen;
    CkuvConnection::connection(l, "updateBlock(const CkuvTextBlock&)", nullptr,
                               std::function<void(const CkuvTextBlock &)>([&](const CkuvTextBlock &) { seen.push_back("block"); }));
    CkuvConnection::connection(l, "update(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { seen.push_back("all"); }));
    CkuvTextCursor(doc.findBlockByNumber(2)).insertText(S("z"));
    EXPECT_EQ(seen, std::vector<std::string>{"all"});
}

// A block answers its width with one margin; the widest width, the
// document's width, counts both, also when a narrower widest block makes the
// layout search again.
TEST(PlainTextLayout, BlockWidthHasOneMarginTheWidestWidthBoth)
{
    kuvtest::WindowSystem ws;
    CkuvTextDocument doc;
    doc.setDefaultFont(testFont());
    auto *l = new CkuvPlainTextDocumentLayout(&doc);
    doc.setDocumentLayout(l);
    doc.setPlainText(S("mould temperature zone 12\nclamp force\nnozzle"));
    l->setTextWidth(1000);
    for (CkuvTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
        l->blockBoundingRect(b);
    // Reads the line as it is laid out at the time of the call, so the same lambda gives the new
    // width after an edit. The block needs a line by then, which the loop above provides.
    auto natural = [&](int n) { return doc.findBlockByNumber(n).layout()->lineAt(0).naturalTextWidth(); };
    EXPECT_EQ(l->blockWidth(doc.findBlockByNumber(0)), natural(0) + 8);
    // The widest block is the first one. Its text width plus 8 on both sides is the document's
    // width, and the three unbroken lines are its height.
    EXPECT_EQ(l->documentSize(), CkuvSizeF(natural(0) + 16, 3));

    std::vector<double> sizes;
    CkuvConnection::connection(l, "documentSizeChanged(const CkuvSizeF&)", nullptr,
                               std::function<void(const CkuvSizeF &)>([&](const CkuvSizeF &s) { sizes.push_back(s.width()); }));
    // Replacing the whole first text by "m" takes away the widest block. The second one, "clamp
    // force", becomes the widest, which the layout can only learn by looking at the other blocks
    // again.
    CkuvTextCursor c(doc.firstBlock());
    c.movePosition(CkuvTextCursor::ToBlockEnd, CkuvTextCursor::AnchorStays);
    c.insertText(S("m"));
    EXPECT_EQ(l->blockWidth(doc.findBlockByNumber(1)), natural(1) + 8);
    EXPECT_EQ(l->documentSize(), CkuvSizeF(natural(1) + 16, 3));
    ASSERT_FALSE(sizes.empty());
    // Several size signals may arrive during the edit; the last one has to carry the final width.
    EXPECT_EQ(sizes.back(), natural(1) + 16);
}

TEST(PlainTextLayout, ObjectsReportTheirClassNames)
{
    kuvtest::WindowSystem ws;
    CkuvTextDocument doc;
    CkuvPlainTextDocumentLayout layout(&doc);
    CkuvTextControl control;
    // The objects are held through base pointers, so className() and inherits() have to answer for
    // the real type. inherits() is asked for the class itself and for its base.
    const struct {
        const CkuvObject *object;
        const char *name;
        const char *base;
    } cases[] = {
        {&layout, "CkuvPlainTextDocumentLayout", "CkuvAbstractTextDocumentLayout"},
        {&control, "CkuvTextControl", "CkuvObject"},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(k.object->className(), k.name);
        EXPECT_TRUE(k.object->inherits(k.name)) << k.name;
        EXPECT_TRUE(k.object->inherits(k.base)) << k.name;
    }
}

TEST_F(EditTest, DefaultsAndReadOnly)
{
    EXPECT_FALSE(edit->isReadOnly());
    // 19 is 0x13, the set of flags that the link tests further down extend by 0x04 and 0x08.
    // Setting readOnly through the property brings it down to 1.
    EXPECT_EQ(edit->textInteractionFlags(), 19);
    EXPECT_EQ(edit->lineWrapMode(), CkuvPlainTextEdit::WidgetWidth);
    const CkuvTextOption::WrapMode wrap = edit->wordWrapMode();
    EXPECT_EQ(wrap, CkuvTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setWordWrapMode(CkuvTextOption::WrapAnywhere);
    EXPECT_EQ(edit->document()->defaultTextOption().wrapMode(), 3);
    // The setter is also called with a plain number, and the value has to reach the document's
    // text option unchanged.
    edit->setWordWrapMode(4);
    EXPECT_EQ(edit->document()->defaultTextOption().wrapMode(), 4);
    EXPECT_EQ(edit->horizontalScrollBar()->singleStep(), 20);
    EXPECT_EQ(edit->verticalScrollBar()->singleStep(), 1);
    EXPECT_EQ(edit->cursorWidth(), 1);
    EXPECT_TRUE(edit->setProperty("readOnly", CkuvVariant(true)));
    EXPECT_EQ(edit->textInteractionFlags(), 1);
    // Writing the property must not change the document: an empty document still reports its one
    // block.
    edit->setProperty("blockCount", CkuvVariant(3));
    EXPECT_EQ(edit->property("blockCount").toInt(), 1);
}

TEST_F(EditTest, FormatTitleAndPasteReachTheControlAndTheDocument)
{
    EXPECT_FALSE(edit->canPaste());
    EXPECT_EQ(vp()->cursor().shape(), 4);
    CkuvTextCharFormat bold;
    bold.setFontWeight(75);
    edit->setCurrentCharFormat(bold);
    CkuvTextCharFormat underline;
    underline.setFontUnderline(true);
    // Merging adds the underline to the format set before and keeps the weight of 75, where
    // setting the second format would have replaced the first.
    edit->mergeCurrentCharFormat(underline);
    EXPECT_EQ(edit->currentCharFormat().fontWeight(), 75);
    EXPECT_TRUE(edit->currentCharFormat().fontUnderline());
    kuvtest::typeText(edit, "ab");
    CkuvTextCursor c(edit->document());
    // Position 1 stands behind the typed "a", so the format read there shows that typing took over
    // the current format.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().fontWeight(), 75);
    // The title is the document's, through the property as through the accessors.
    EXPECT_EQ(edit->property("documentTitle").toString().toStdString(), "");
    EXPECT_TRUE(edit->setProperty("documentTitle", CkuvVariant(std::string("Schu\xc3\x9f 12"))));
    EXPECT_EQ(edit->document()->metaInformation(CkuvTextDocument::DocumentTitle), S("Schu\xc3\x9f 12"));
    edit->setDocumentTitle("mould 7");
    EXPECT_EQ(edit->property("documentTitle").toString().toStdString(), "mould 7");
}

// One layout can have just one column width, so of two edits on a document one has to decide it.
// The steps take the second edit from 150 to 180 and then 380 against the first one's 300, so the
// lead changes hands once by growing and once by deletion.
TEST_F(EditTest, TheWiderOfTwoEditsDrivesTheSharedLayout)
{
    CkuvPlainTextDocumentLayout *l = d()->layout();
    const double wide = l->textWidth();
    ASSERT_EQ(wide, vp()->width());
    // A narrower edit on the same document leaves the width alone, even when resized.
    CkuvPlainTextEdit *narrow = new CkuvPlainTextEdit(&host);
    narrow->setGeometry(10, 220, 150, 60);
    // The shared document already has a plain-text layout, which is what setDocument() asks of a
    // document before it accepts it.
    narrow->setDocument(edit->document());
    narrow->show();
    kuvtest::deliverPosted();
    EXPECT_EQ(l->textWidth(), wide);
    narrow->resize(180, 60);
    kuvtest::deliverPosted();
    EXPECT_EQ(l->textWidth(), wide);
    // Wider than the driving edit, it takes over; the first edit then follows it.
    narrow->resize(380, 60);
    kuvtest::deliverPosted();
    EXPECT_EQ(l->textWidth(), narrow->viewport()->width());
    // The first edit changes its size while the other one, 380 wide, still drives the layout, so
    // the width must not move.
    edit->resize(250, 200);
    kuvtest::deliverPosted();
    EXPECT_EQ(l->textWidth(), narrow->viewport()->width());
    // Gone, it drives no more: the remaining edit takes over at its next relayout.
    delete narrow;
    edit->resize(240, 200);
    kuvtest::deliverPosted();
    EXPECT_EQ(l->textWidth(), vp()->width());
}

// Without line wrapping the column is still the viewport's width, but no
// line breaks: the horizontal bar reaches the end of the longest line.
TEST_F(EditTest, NoWrapKeepsTheViewportWidthAndLinesWhole)
{
    // Forty pieces of eight characters, from "zone 10 " to "zone 49 ", make 320 characters, many
    // times what fits into the viewport.
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "zone " + std::to_string(10 + i) + " ";
    ASSERT_GE(longLine.size(), 300u);
    edit->setPlainText(longLine + "end\nshort");
    edit->setLineWrapMode(CkuvPlainTextEdit::NoWrap);
    kuvtest::deliverPosted();
    CkuvPlainTextDocumentLayout *l = d()->layout();
    const CkuvTextBlock first = edit->document()->firstBlock();
    // The checks are run again after a resize and after an edit. An ASSERT in a lambda leaves just
    // the lambda, so the test goes on with the next step after a failure.
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(l->textWidth(), vp()->width());
        // The block is laid out anew here if the step before dropped its lines, so the line count
        // and the width read next are current.
        l->blockBoundingRect(first);
        ASSERT_EQ(first.layout()->lineCount(), 1);
        const double natural = first.layout()->lineAt(0).naturalTextWidth();
        EXPECT_GT(natural, vp()->width());
        CkuvScrollBar *bar = edit->horizontalScrollBar();
        EXPECT_EQ(bar->maximum(), int(natural) + 16 - vp()->width());
        // At the end of the line the cursor stands inside the viewport.
        CkuvTextCursor c(first);
        c.movePosition(CkuvTextCursor::ToBlockEnd);
        edit->setTextCursor(c);
        EXPECT_EQ(bar->value(), bar->maximum());
        const CkuvRect r = edit->cursorRect(c);
        EXPECT_GE(r.x(), 0);
        EXPECT_LT(r.x(), vp()->width());
    };
    check("no wrap");
    edit->resize(250, 200);
    kuvtest::deliverPosted();
    check("resized");
    // Backspace at the end of the longest line: it stays the widest block.
    EXPECT_TRUE(kuvtest::key(edit, 0x1003));
    kuvtest::deliverPosted();
    check("shortened");
    edit->setLineWrapMode(CkuvPlainTextEdit::WidgetWidth);
    kuvtest::deliverPosted();
    l->blockBoundingRect(first);
    EXPECT_GT(first.layout()->lineCount(), 1);
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
}

TEST_F(EditTest, KeysEditAndMoveTheCursor)
{
    kuvtest::typeText(edit, "ab");
    EXPECT_EQ(edit->toPlainText(), "ab");
    // The cursor stands at 2 after typing and goes one to the left, between the two letters. The
    // next key therefore splits the text there, and 0x1003 at the start of the second block joins
    // the halves again.
    EXPECT_TRUE(kuvtest::key(edit, 0x1012));
    EXPECT_EQ(edit->textCursor().position(), 1);
    kuvtest::key(edit, 0x1004);
    EXPECT_EQ(edit->toPlainText(), "a\nb");
    kuvtest::key(edit, 0x1003);
    EXPECT_EQ(edit->toPlainText(), "ab");
    // Home is no key of the control: editable, nothing takes it.
    EXPECT_FALSE(kuvtest::key(edit, 0x1010));
    // In a read-only edit typed characters must not reach the document, so the text stays as it
    // was.
    edit->setReadOnly(true);
    kuvtest::typeText(edit, "z");
    EXPECT_EQ(edit->toPlainText(), "ab");
}

TEST_F(EditTest, DragSelectsAndAKeyDropsTheSelection)
{
    // The words lie at 0 to 5, 6 to 10 and 11 to 16. The positions below are taken from this.
    edit->setPlainText("alpha beta gamma");
    std::vector<std::string> seen;
    CkuvConnection::connection(edit, "selectionChanged()", nullptr,
                               std::function<void()>([&]() { seen.push_back("selection"); }));
    const CkuvPoint a = pointOf(0), b = pointOf(10);
    // The press is 3 to the left of the first character and still has to count as position 0. The
    // three events are press, move with the button held, and release, which together make the
    // drag.
    kuvtest::mouse(vp(), 2, a.x() - 3, a.y());
    kuvtest::mouse(vp(), 5, b.x(), b.y(), 0, 1);
    kuvtest::mouse(vp(), 3, b.x(), b.y(), 1, 0);
    EXPECT_EQ(edit->textCursor().selectionStart(), 0);
    EXPECT_EQ(edit->textCursor().selectionEnd(), 10);
    EXPECT_FALSE(seen.empty());
    // A press inside the selection keeps it.
    const CkuvPoint in = pointOf(3);
    kuvtest::mouse(vp(), 2, in.x(), in.y());
    EXPECT_EQ(edit->textCursor().selectionEnd(), 10);
    kuvtest::mouse(vp(), 3, in.x(), in.y(), 1, 0);
    kuvtest::key(edit, 0x1014);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    // A double click selects the word, and a press in the next double-click
    // interval the whole block.
    const CkuvPoint w = pointOf(7);
    kuvtest::mouse(vp(), 4, w.x(), w.y());
    EXPECT_EQ(edit->textCursor().selectionStart(), 6);
    EXPECT_EQ(edit->textCursor().selectionEnd(), 10);
    // This press counts as the third click only while the double-click interval is running, so
    // nothing slow may be put between it and the double click above.
    kuvtest::mouse(vp(), 2, w.x(), w.y());
    kuvtest::mouse(vp(), 3, w.x(), w.y(), 1, 0);
    EXPECT_EQ(edit->textCursor().selectionStart(), 0);
    EXPECT_EQ(edit->textCursor().selectionEnd(), 16);
}

TEST_F(EditTest, LinksHoverAndActivate)
{
    // The flag for links is added to the default set 0x13, so the edit stays editable while links
    // react to the mouse.
    edit->setTextInteractionFlags(0x13 | 0x04);
    CkuvTextCursor c(edit->document());
    c.insertText(S("see "));
    CkuvTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(S("page:alarms"));
    c.insertText(S("alarms"), link);
    // The empty format is passed on purpose: text inserted without one would go on in the format
    // at the cursor and make " now" part of the link. The link covers positions 4 to 10.
    c.insertText(S(" now"), CkuvTextCharFormat());
    std::vector<std::string> seen;
    CkuvConnection::connection(edit->control(), "linkHovered(const CkuvString&)", nullptr,
                               std::function<void(const CkuvString &)>([&](const CkuvString &s) { seen.push_back("hover:" + s.toStdString()); }));
    CkuvConnection::connection(edit->control(), "linkActivated(const CkuvString&)", nullptr,
                               std::function<void(const CkuvString &)>([&](const CkuvString &s) { seen.push_back("go:" + s.toStdString()); }));
    // Position 6 is inside the link and 1 is inside "see".
    const CkuvPoint on = pointOf(6), off = pointOf(1);
    kuvtest::mouse(vp(), 5, on.x(), on.y(), 0, 0);
    kuvtest::mouse(vp(), 5, off.x(), off.y(), 0, 0);
    kuvtest::mouse(vp(), 2, on.x(), on.y());
    kuvtest::mouse(vp(), 3, on.x(), on.y(), 1, 0);
    // Leaving the link is reported by an empty address. The press and release come without a move
    // in front of them and add no second hover, just the activation.
    EXPECT_EQ(seen, (std::vector<std::string>{"hover:page:alarms", "hover:", "go:page:alarms"}));
}

TEST_F(EditTest, BlockModeScrollsByBlocksAndTheBarActionsAreLineExact)
{
    // 60 blocks of three wrapped lines each: block mode.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += (i ? "\n" : "") + std::to_string(i) +
                " the barrel heaters of zone one to zone four reached their set points in time";
    edit->setPlainText(text);
    kuvtest::deliverPosted();
    CkuvScrollBar *bar = edit->verticalScrollBar();
    // The test needs wrapped blocks: with one line in a block a single step would go to the next
    // block and topLine could not become 1.
    ASSERT_GE(edit->document()->findBlockByNumber(0).layout()->lineCount(), 2);
    EXPECT_EQ(bar->pageStep(), H() / 20);
    EXPECT_GT(bar->maximum(), 40);
    // The bar's value is the top block.
    bar->setValue(5);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 5);
    // At the first line of block 5 there is no offset, unlike at the very top of the document,
    // where the margin of 8 is in view.
    EXPECT_EQ(edit->contentOffset().y(), 0);
    // A single step of the bar moves one line within the block.
    bar->triggerAction(CkuvAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 5);
    EXPECT_EQ(d()->topLine, 1);
    bar->triggerAction(CkuvAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(CkuvAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 4);
    EXPECT_GE(d()->topLine, 1);
    // Hits below the top block land in the blocks stacked under it.
    const CkuvTextCursor hit = edit->cursorForPosition(CkuvPoint(20, H() / 2));
    EXPECT_GT(edit->document()->findBlock(hit.position()).blockNumber(), 4);
    // The cursor put at the end is brought into view as the last line.
    CkuvTextCursor end(edit->document());
    end.movePosition(CkuvTextCursor::DocumentEnd);
    edit->setTextCursor(end);
    const CkuvRect cr = edit->cursorRect();
    EXPECT_GE(cr.top(), 0);
    EXPECT_LE(cr.bottom(), H() - 1);
}

TEST_F(EditTest, LineModeScrollsByLines)
{
    edit->setPlainText(lines(30));
    kuvtest::deliverPosted();
    CkuvScrollBar *bar = edit->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // The range ends where the last line stands at the bottom of the viewport, so it is smaller
    // than the number of lines.
    EXPECT_LT(bar->maximum(), 30);
    EXPECT_EQ(edit->contentOffset().y(), 8); // 8 below the top at block 0, line 0
    kuvtest::key(edit, 0x1015); // the cursor moves; the view stays
    bar->triggerAction(CkuvAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 1);
    // Centred scrolling lets the last line reach the top.
    edit->setCenterOnScroll(true);
    edit->appendPlainText("more");
    // There are 31 lines now, numbered 0 to 30. With centred scrolling the last one may become the
    // top line, so the range grows by nearly a page to 30.
    EXPECT_EQ(bar->maximum(), 30);
    EXPECT_EQ(d()->maxTopLineAtEnd, -1);
}

TEST_F(EditTest, LineModeBarMovesOnlyTheTopBlockWhileTheViewportCannotShowIt)
{
    // Twenty blocks of several wrapped lines each: line mode.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += (i ? "\n" : "") + std::to_string(i) +
                " the barrel heaters of zone one to zone four reached their set points in time";
    edit->setPlainText(text);
    kuvtest::deliverPosted();
    ASSERT_GE(edit->document()->findBlockByNumber(0).layout()->lineCount(), 2);
    CkuvScrollBar *bar = edit->verticalScrollBar();
    // Counts repaint requests, to tell a scroll that reaches the screen from one that just stores
    // the new top block.
    int requests = 0;
    CkuvConnection::connection(edit, "updateRequest(const CkuvRect&, int)", nullptr,
                               std::function<void(const CkuvRect &, int)>([&](const CkuvRect &, int) { ++requests; }));
    // Shown and updating: the bar's line becomes the top block and line.
    bar->setValue(d()->lineCount(2) + 1);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 2);
    EXPECT_EQ(d()->topLine, 1);
    EXPECT_EQ(requests, 1);

    // Two ways to keep the viewport from showing a scroll; true stops it and false restores it, so
    // the second way is tested without the first still in force.
    const struct {
        const char *name;
        std::function<void(bool)> stop;
    } ways[] = {
        {"updates off", [this](bool on) { edit->setUpdatesEnabled(!on); }},
        {"hidden", [this](bool on) { edit->setVisible(!on); }},
    };
    // The block goes from 2 to 4 and then to 6, so in both rounds the bar gets a value it did not
    // have and really reports a change.
    int block = 2;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        way.stop(true);
        // Stopping the updates or hiding the edit may itself request a repaint, so the count
        // starts after that.
        requests = 0;
        block += 2;
        bar->setValue(d()->lineCount(block));
        EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), block);
        // The bar was set to the first line of the block, yet topLine keeps the 1 from the first
        // scroll: in this state the block is taken over and the line within it is left alone.
        EXPECT_EQ(d()->topLine, 1);
        EXPECT_EQ(requests, 0);
        way.stop(false);
    }
}

TEST_F(EditTest, AutoscrollIntervalFollowsTheDistanceButNeverGoesBelowTenMs)
{
    // Two hundred lines leave enough to scroll for all the cases, so the view does not reach the
    // end while a case is still waiting.
    edit->setPlainText(lines(200));
    kuvtest::deliverPosted();
    const int top = edit->firstVisibleBlock().blockNumber();
    kuvtest::mouse(vp(), 2, 20, 20);
    struct Case {
        int below;
        int interval;
    };
    // The distance is measured from the lower edge of the viewport. 20 below gives 12 ms, 3 below
    // is so near that the interval stays at 100, and from 200 on the lower limit of 10 applies, as
    // 5000 shows.
    for (const Case &k : {Case{20, 12}, Case{3, 100}, Case{200, 10}, Case{5000, 10}}) {
        kuvtest::mouse(vp(), 5, 20, 20, 0, 1); // back inside: the timer stops
        EXPECT_FALSE(d()->autoScrollTimer.isActive());
        kuvtest::mouse(vp(), 5, 20, H() + k.below, 0, 1);
        EXPECT_TRUE(d()->autoScrollTimer.isActive());
        EXPECT_EQ(d()->autoScrollInterval, 100); // the first step waits 100 ms
        CkuvElapsedTimer t;
        t.start();
        // Waits for the first timer step, which sets the interval from the distance. Where 100 is
        // expected there is no change to wait for, so the loop is skipped. The five seconds keep a
        // timer that does not fire from hanging the test.
        while (d()->autoScrollInterval == 100 && k.interval != 100 && t.elapsed() < 5000)
            CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
        EXPECT_EQ(d()->autoScrollInterval, k.interval) << k.below;
        EXPECT_GE(d()->autoScrollInterval, 10);
    }
    kuvtest::mouse(vp(), 3, 20, H() + 200, 1, 0);
    EXPECT_FALSE(d()->autoScrollTimer.isActive());
    EXPECT_GT(edit->firstVisibleBlock().blockNumber(), top);
    EXPECT_TRUE(edit->textCursor().hasSelection());
}

TEST_F(EditTest, AppendKeepsTheEndInViewAndDropsOldBlocks)
{
    edit->setPlainText(lines(100));
    kuvtest::deliverPosted();
    // Appending follows the end only if the view is there already, so it is scrolled down first.
    edit->verticalScrollBar()->triggerAction(CkuvAbstractSlider::SliderToMaximum);
    edit->appendPlainText("newest");
    const CkuvTextBlock last = edit->document()->lastBlock();
    const CkuvRectF g = edit->blockBoundingGeometry(last);
    EXPECT_LE(g.y() + edit->contentOffset().y(), H());
    // Scrolled away from the end the view stays.
    edit->verticalScrollBar()->setValue(10);
    edit->appendPlainText("another");
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 10);
    // A block limit drops the oldest; the same text stays at the top.
    const std::string atTop = edit->firstVisibleBlock().text().toStdString();
    edit->setMaximumBlockCount(102);
    edit->appendPlainText("one more");
    EXPECT_EQ(edit->blockCount(), 102);
    EXPECT_EQ(edit->document()->firstBlock().text().toStdString(), "line 1");
    EXPECT_EQ(edit->firstVisibleBlock().text().toStdString(), atTop);
}

TEST_F(EditTest, DrawsTheSelectionUnderTheTextScrolledToTheMiddle)
{
    edit->setPlainText(lines(200, "Injection unit log entry "));
    kuvtest::deliverPosted();
    edit->verticalScrollBar()->setValue(100);
    // The selection goes into the second visible block, so the line above it is in view as well
    // and can be compared.
    const int p = edit->firstVisibleBlock().next().position();
    CkuvTextCursor c(edit->document());
    c.setPosition(p);
    c.setPosition(p + 9, CkuvTextCursor::AnchorStays);
    edit->setTextCursor(c);
    // The repaint is posted, so it has to be delivered before pixels are read.
    kuvtest::deliverPosted();
    ws.savePng("plaintextedit.png");
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 100);
    // The rectangle belongs to the moving end of the selection, behind the ninth character. Its x
    // is where the highlighted stretch ends, and the scan starts at the left margin of 8.
    const CkuvRect r = edit->cursorRect(c);
    // The rectangle is in viewport coordinates and the pixels are read from the window, so the
    // viewport's place in the host is added.
    const CkuvPoint origin = vp()->mapTo(&host, CkuvPoint(0, 0));
    const kuint32 highlight = kuvtest::paletteColour(CkuvPalette::Highlight);
    int hl = 0;
    for (int x = 8; x < r.x(); ++x)
        if (ws.logicalPixel(origin.x() + x, origin.y() + r.y() + r.height() / 2) == highlight)
            ++hl;
    // Glyphs are drawn over the highlight and hide part of it along this row, so a few matching
    // pixels are asked for and not the whole stretch.
    EXPECT_GT(hl, 5);
    // The line above carries no selection.
    int above = 0;
    for (int x = 8; x < r.x(); ++x)
        if (ws.logicalPixel(origin.x() + x, origin.y() + r.y() - r.height() / 2) == highlight)
            ++above;
    EXPECT_EQ(above, 0);
}

TEST_F(EditTest, ReadOnlyKeysScrollTheView)
{
    edit->setPlainText(lines(100));
    edit->setReadOnly(true);
    kuvtest::deliverPosted();
    CkuvScrollBar *bar = edit->verticalScrollBar();
    // The same edit that leaves 0x1010 untaken while it is editable uses it for scrolling once it
    // is read-only. Space goes down from the top, 0x1011 to the end and 0x1010 back to the start.
    EXPECT_TRUE(kuvtest::key(edit, 32));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(kuvtest::key(edit, 0x1011));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(kuvtest::key(edit, 0x1010));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(edit->firstVisibleBlock().blockNumber(), 0);
}

TEST_F(EditTest, RefusesADocumentWithAnotherLayout)
{
    edit->setPlainText("kept");
    CkuvTextDocument rich;
    rich.setPlainText(S("rich"));
    (void)rich.documentLayout();
    kuvtest::StdoutCapture out;
    // The refused document stays with its owner, the test, and the edit goes on with the one it
    // had.
    edit->setDocument(&rich);
    EXPECT_EQ(out.text(), "CkuvPlainTextEdit::setDocument: Document set does not support CkuvPlainTextDocumentLayout\n");
    EXPECT_EQ(edit->toPlainText(), "kept");
    // Null is not refused: the edit then shows an empty document.
    edit->setDocument(nullptr);
    EXPECT_EQ(edit->toPlainText(), "");
}

TEST(TextControl, ContentSignalsKeysAndCursorRectangles)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.document()->setDefaultFont(testFont());
    c.document()->setTextWidth(300);
    EXPECT_EQ(c.cursorWidth(), 1);
    EXPECT_TRUE(c.document()->isUndoRedoEnabled());
    kuvtest::Recorder r;
    r.watch0(&c, "textChanged()", "text");
    r.watch0(&c, "cursorPositionChanged()", "cursor");
    CkuvConnection::connection(&c, "updateRequest(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { r.seen.push_back("update"); }));
    c.setPlainText(S("alpha beta\ngamma"));
    // The cursor's signal ends the load; no repaint request follows it.
    ASSERT_FALSE(r.seen.empty());
    EXPECT_EQ(r.seen.back(), "cursor");
    // How many repaint requests a load makes is left open, so they are taken out before the order
    // of the other two signals is compared.
    r.seen.erase(std::remove(r.seen.begin(), r.seen.end(), "update"), r.seen.end());
    EXPECT_EQ(r.seen, (std::vector<std::string>{"text", "cursor"}));
    EXPECT_FALSE(c.loadResource(2, CkuvUrl("mould.png")).isValid());
    // Loading is one edit of the document, the insertion format included.
    int contents = 0;
    // Counts the changes the document announces: clearing, inserting and formatting have to arrive
    // as one.
    CkuvConnection::connection(c.document(), "contentsChanged()", nullptr,
                               std::function<void()>([&contents]() { ++contents; }));
    c.setPlainText(S("delta"));
    EXPECT_EQ(contents, 1);
    c.setPlainText(S("alpha beta\ngamma"));
    EXPECT_EQ(c.textCursor().position(), 0);
    EXPECT_FALSE(c.document()->isModified());
    EXPECT_FALSE(c.document()->isUndoAvailable());

    const CkuvRectF cr = c.cursorRect();
    EXPECT_EQ(cr.width(), 1);
    CkuvRectF visible;
    CkuvConnection::connection(&c, "visibilityRequest(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &v) { visible = v; }));
    c.ensureCursorVisible();
    // The area asked to be visible is 10 wider than the cursor, so the view scrolls a little past
    // it.
    EXPECT_EQ(visible.width(), cr.width() + 10);
    c.setOverwriteMode(true);
    EXPECT_GT(c.cursorRect().width(), 1);
    c.setOverwriteMode(false);

    // A selection inside one line: that line's rectangle grown by one.
    CkuvTextCursor sel = c.textCursor();
    sel.setPosition(1);
    sel.setPosition(4, CkuvTextCursor::AnchorStays);
    const CkuvRectF sr = c.selectionRect(sel);
    const CkuvTextLine line = c.document()->firstBlock().layout()->lineAt(0);
    // Growing by one on both sides adds 2 to the height.
    EXPECT_EQ(sr.height(), line.rect().height() + 2);

    // Return with the modifier inserts a line separator, without it a block.
    auto key = [&](int code, int modifiers, kuint16 ch) {
        // The event goes straight to the control without a widget, and its accepted state tells
        // whether the control took the key or left it to the host.
        CkuvKeyEvent e(6, code, modifiers, ch, false);
        c.processEvent(&e, CkuvPointF(0, 0));
        return e.isAccepted();
    };
    c.moveCursor(CkuvTextCursor::ToBlockEnd);
    EXPECT_TRUE(key(0x1004, 0x04000000, 0));
    // The count is still 2 because a line separator starts a new line within the block; the same
    // key without the modifier then makes it 3.
    EXPECT_EQ(c.document()->blockCount(), 2);
    EXPECT_TRUE(key(0x1004, 0, 0));
    EXPECT_EQ(c.document()->blockCount(), 3);
    EXPECT_TRUE(key(int('x'), 0, kuint16('x')));
    EXPECT_FALSE(key(0x1016, 0, 0)); // Page Up is no key of the control
    EXPECT_TRUE(key(0x1012, 0x02000000, 0)); // Left with a modifier moves without selecting
    EXPECT_FALSE(c.textCursor().hasSelection());
    // Without the editing flags a character is refused, while a cursor key is still taken.
    c.setTextInteractionFlags(KUV::TextSelectableByKeyboard);
    EXPECT_FALSE(key(int('y'), 0, kuint16('y')));
    EXPECT_TRUE(key(0x1014, 0, 0));
}

TEST(TextControl, EditingHelpersForHosts)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.setPlainText(S("item"));
    c.indent();
    EXPECT_EQ(c.textCursor().blockFormat().indent(), 1);
    // The block's indent of 1 moves into the new list, which stands one level deeper at 2, and the
    // block's own goes back to 0 so that it does not count twice.
    c.createAutoBulletList();
    ASSERT_NE(c.textCursor().currentList(), nullptr);
    EXPECT_EQ(c.textCursor().currentList()->format().style(), -1);
    EXPECT_EQ(c.textCursor().currentList()->format().indent(), 2);
    EXPECT_EQ(c.textCursor().blockFormat().indent(), 0);
    // Inside a list the list's indent is reduced, here from 2 to 1, and not the block's.
    c.outdent();
    EXPECT_EQ(c.textCursor().currentList()->format().indent(), 1);

    CkuvTextCursor end = c.textCursor();
    end.movePosition(CkuvTextCursor::DocumentEnd);
    CkuvTextTable *t = end.insertTable(1, 2);
    c.setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    c.gotoNextTableCell();
    EXPECT_EQ(t->cellAt(c.textCursor()).column(), 1);
    c.gotoNextTableCell(); // past the last cell: a new row
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->cellAt(c.textCursor()).row(), 1);
    // From the first cell of the new row, stepping back reaches the last cell of the row above, so
    // it runs across rows in reading order.
    c.gotoPreviousTableCell();
    EXPECT_EQ(t->cellAt(c.textCursor()).row(), 0);
    EXPECT_EQ(t->cellAt(c.textCursor()).column(), 1);
}

TEST(TextControl, ClearGivesTheFirstBlockTheDirectionOfConstructionTime)
{
    kuvtest::WindowSystem ws;
    // The direction belongs to the whole application, so it is saved here and restored before the
    // checks; other tests would otherwise run with the changed one.
    const int before = CkuvApplication::layoutDirection();
    CkuvApplication::setLayoutDirection(1);
    CkuvTextControl rtl;
    CkuvApplication::setLayoutDirection(0);
    CkuvTextControl ltr;
    // Both controls are cleared while the application says 1. The one built under 0 must still
    // give 0, which shows that the value was kept from construction.
    CkuvApplication::setLayoutDirection(1);
    rtl.setPlainText(S("one\ntwo"));
    rtl.clear();
    ltr.clear();
    CkuvApplication::setLayoutDirection(before);
    EXPECT_EQ(rtl.document()->firstBlock().blockFormat().intProperty(CkuvTextFormat::LayoutDirection), 1);
    EXPECT_EQ(ltr.document()->firstBlock().blockFormat().intProperty(CkuvTextFormat::LayoutDirection), 0);
}

// A layout installed on the document after the control took it over is the
// one the control listens to: its repaint and size signals reach the host.
TEST(TextControl, ALayoutInstalledLaterIsFollowed)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.document()->setDefaultFont(testFont());
    int updates = 0, sizes = 0;
    CkuvConnection::connection(&c, "updateRequest(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { ++updates; }));
    CkuvConnection::connection(&c, "documentSizeChanged(const CkuvSizeF&)", nullptr,
                               std::function<void(const CkuvSizeF &)>([&](const CkuvSizeF &) { ++sizes; }));
    c.document()->setDocumentLayout(new CkuvPlainTextDocumentLayout(c.document()));
    // Installing the layout may send signals itself. Starting from zero leaves just those caused
    // by the insertion.
    updates = sizes = 0;
    // Three lines change both the picture and the size of the document, so both signals are due.
    c.insertPlainText(S("one\ntwo\nthree"));
    EXPECT_GT(updates, 0);
    EXPECT_GT(sizes, 0);
}

TEST_F(EditTest, ANewLayoutOnTheDocumentKeepsTheBarsInStep)
{
    edit->document()->setDocumentLayout(new CkuvPlainTextDocumentLayout(edit->document()));
    // The thirty lines do not fit into the viewport. The bar can only learn this from the new
    // layout, so a range of 0 would mean that the edit still listens to the old one.
    edit->setPlainText(lines(30));
    kuvtest::deliverPosted();
    EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
}

TEST(TextControl, SetDocumentLeavesDocumentsWholeAndPlainTextTakesTheCursorFormat)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.setPlainText(S("keep me"));
    // Setting the document the control already has must not delete or clear it.
    c.setDocument(c.document());
    EXPECT_EQ(c.document()->toPlainText().toStdString(), "keep me");

    // A document handed in keeps its text, undo stack and modified state.
    CkuvTextDocument other;
    other.setPlainText(S("theirs"));
    // A new cursor stands at 0, so the text becomes "xtheirs", and the document is now modified
    // and can be undone. These are the states the handover must keep.
    CkuvTextCursor(&other).insertText(S("x"));
    ASSERT_TRUE(other.isModified());
    ASSERT_TRUE(other.isUndoAvailable());
    c.setDocument(&other);
    EXPECT_EQ(c.document(), &other);
    EXPECT_EQ(other.toPlainText().toStdString(), "xtheirs");
    EXPECT_TRUE(other.isModified());
    EXPECT_TRUE(other.isUndoAvailable());

    // No document: a fresh one of the control's own; the other stays as it was.
    c.setDocument(nullptr);
    ASSERT_NE(c.document(), &other);
    EXPECT_EQ(c.document()->parent(), &c);
    EXPECT_EQ(other.toPlainText().toStdString(), "xtheirs");

    // Plain text set afterwards is written in the cursor's format.
    CkuvTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(S("page"));
    c.setCurrentCharFormat(link);
    c.setPlainText(S("abc"));
    CkuvTextCursor at(c.document());
    // Position 2 is inside "abc", so its format comes from the inserted text and not from the
    // block's edge.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().anchorHref().toStdString(), "page");
}

TEST(TextControl, AnEditElsewhereReportsOnlyTheControlsOwnCursorMoving)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.setPlainText(S("abcdef"));
    {
        // The scope ends this helper cursor, so afterwards just the control's cursor and the other
        // one stand at 3.
        CkuvTextCursor k(c.document());
        k.setPosition(3);
        c.setTextCursor(k);
    }
    CkuvTextCursor other(c.document());
    other.setPosition(3);
    kuvtest::Recorder r;
    r.watch0(&c, "cursorPositionChanged()", "cursor");
    r.watch0(&c, "microFocusChanged()", "focus");
    // The insertion at 0 pushes both cursors from 3 to 4. One "cursor" entry in the record shows
    // that the other cursor's move is not reported by the control.
    CkuvTextCursor(c.document()).insertText(S("x"));
    EXPECT_EQ(c.textCursor().position(), 4);
    EXPECT_EQ(other.position(), 4);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"cursor", "focus"}));
}

TEST(TextControl, LoadingAndEditsElsewhereKeepTheSelectionStateTrue)
{
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    c.setPlainText(S("alpha beta"));
    c.selectAll();
    // The recorder is connected after selecting, so the signals of the selection being made are
    // not in the list.
    kuvtest::Recorder r;
    r.watchBool(&c, "copyAvailable(bool)", "copy");
    r.watch0(&c, "selectionChanged()", "selection");
    r.watch0(&c, "textChanged()", "text");
    r.watchInt(&c, "blockCountChanged(int)", "blocks");
    // New content drops the selection, and says so; the block count is passed on.
    c.setPlainText(S("one\ntwo"));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"copy:0", "selection", "blocks:2", "text"}));

    // Text removed through another cursor takes the control's selection with it.
    c.selectAll();
    r.clear();
    CkuvTextCursor other(c.document());
    other.select(CkuvTextCursor::WholeDocument);
    other.removeSelectedText();
    // The order differs from a load: removing text reports the text first and the block count,
    // down from two to one, after it.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"copy:0", "selection", "text", "blocks:1"}));
}

namespace {

// A control over plain text whose [from, to) ranges are links to "t".
struct AnchorDoc {
    kuvtest::WindowSystem ws;
    CkuvTextControl c;
    AnchorDoc(const char *text, const std::vector<std::pair<int, int>> &links)
    {
        // The text goes in first, since the link ranges are positions in it. A separator between
        // blocks counts as one position.
        c.setPlainText(S(text));
        CkuvTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(S("t"));
        for (const auto &l : links) {
            CkuvTextCursor k(c.document());
            k.setPosition(l.first);
            k.setPosition(l.second, CkuvTextCursor::AnchorStays);
            k.setCharFormat(link);
        }
        c.setTextInteractionFlags(0x13 | 0x08);
    }
    // "from-to" of the run a search from a collapsed cursor at p finds, "none" without one.
    std::string search(int p, bool next)
    {
        // The search starts from a cursor of its own and fills another one, so the control's
        // cursor stays where it is. What was found is read only after a successful search.
        CkuvTextCursor start(c.document());
        start.setPosition(p);
        CkuvTextCursor found;
        if (!c.findNextPrevAnchor(start, next, found))
            return "none";
        return std::to_string(found.selectionStart()) + "-" + std::to_string(found.selectionEnd());
    }
};

} // namespace

TEST(TextControl, AnchorSearchesStayInTheirBlockAndStartBeforeTheCursor)
{
    // In "xxxaa\naa yy" the links are 3 to 5 and 6 to 8, with the separator at 5 between them.
    // Both have the same address, so joining them across the separator would give 3 to 8; the
    // cases expect the two runs apart.
    struct Case {
        const char *text;
        std::vector<std::pair<int, int>> links;
        int from;
        bool next;
        const char *expected;
    } cases[] = {
        // backward from the document's start starts at 0
        {"aaaa plain", {{0, 4}}, 0, false, "0-4"},
        // backward from just inside a block starts at the block's first fragment
        {"plain\naaaa rest", {{6, 10}}, 7, false, "6-10"},
        // a run ends at the paragraph separator, both ways
        {"xxxaa\naa yy", {{3, 5}, {6, 8}}, 10, false, "6-8"},
        {"xxxaa\naa yy", {{3, 5}, {6, 8}}, 0, true, "3-5"},
        {"xxxaa\naa yy", {{3, 5}, {6, 8}}, 5, true, "6-8"},
        // a start inside a block's first fragment goes on in the block before
        {"aa x\nplain", {{0, 2}}, 9, false, "0-2"},
        {"aaaa plain", {{0, 4}}, 10, true, "none"},
        {"plain aaaa", {{6, 10}}, 3, false, "none"},
    };
    for (const Case &k : cases) {
        // A new control for each case, so no focus or format is left from the one before.
        AnchorDoc doc(k.text, k.links);
        EXPECT_EQ(doc.search(k.from, k.next), k.expected) << k.text << " from " << k.from << (k.next ? " on" : " back");
    }

    // Backtab from a focused link reaches the link before it, the link in
    // the block before included, and a backward result stands at its start.
    AnchorDoc doc("aa x\naa bb", {{0, 2}, {5, 7}, {8, 10}});
    // With no link focused yet, going backward starts with the last link of the document. The
    // three calls build on each other: 8 to 10, then 5 to 7 in the same block, then 0 to 2 in the
    // block before.
    EXPECT_TRUE(doc.c.setFocusToNextOrPreviousAnchor(false));
    EXPECT_EQ(doc.c.textCursor().position(), 8);
    // The position is 8 and the anchor 10: the selection runs backward, so the next search back
    // starts in front of this link and does not find it again.
    EXPECT_EQ(doc.c.textCursor().anchor(), 10);
    EXPECT_TRUE(doc.c.setFocusToNextOrPreviousAnchor(false));
    EXPECT_EQ(doc.c.textCursor().selectionStart(), 5);
    EXPECT_EQ(doc.c.textCursor().selectionEnd(), 7);
    EXPECT_TRUE(doc.c.setFocusToNextOrPreviousAnchor(false));
    EXPECT_EQ(doc.c.textCursor().selectionStart(), 0);
    EXPECT_EQ(doc.c.textCursor().selectionEnd(), 2);
}

TEST(PlainTextEditAppend, AppendedLinesStayInViewThroughBothBarModes)
{
    // The panel's log: a window of its own, with its default font.
    kuvtest::WindowSystem ws;
    CkuvPlainTextEdit edit;
    edit.resize(300, 300);
    edit.show();
    kuvtest::deliverPosted();
    CkuvScrollBar *bar = edit.verticalScrollBar();
    CkuvPlainTextEditPrivate *d = edit.d_func();
    // The lines are added one by one and checked each time, so the run passes from a view that is
    // not full, through one that scrolls by lines, to one that scrolls by blocks.
    for (int i = 1; i <= 100; ++i) {
        edit.appendPlainText("line " + std::to_string(i));
        const CkuvRectF g = edit.blockBoundingGeometry(edit.document()->lastBlock());
        const double top = g.y() + edit.contentOffset().y();
        // The last block is 8 higher than its text because of the margin below it. That margin may
        // lie outside the viewport, so it is taken off before the comparison.
        ASSERT_LE(top + g.height() - 8, edit.viewport()->height()) << "after " << i << " appends";
        ASSERT_GE(top, 0) << "after " << i << " appends";
        const int topBlock = edit.firstVisibleBlock().blockNumber();
        // The bar's value changes its meaning at 42 blocks in this window. Below that it is a line
        // number, the lines in front of the top block plus the line within it; from 42 on it is
        // the number of the top block.
        ASSERT_EQ(bar->value(), edit.blockCount() >= 42 ? topBlock : d->lineCount(topBlock) + d->topLine)
            << "after " << i << " appends";
    }
}
