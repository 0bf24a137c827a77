// The rich-text document layout: block flow and margins, pages, tables and
// their column widths, lazy layout between events, hit tests both ways and
// drawing (checked at pixels, kept as PNGs).

#include "window/text/kuvtextdocumentlayout.h"
#include "window/text/kuvtextdocumentlayout_p.h"

#include "kernel/kuvconnection.h"
#include "kernel/kuvelapsedtimer.h"
#include "kernel/kuveventloop.h"
#include "kernel/tests/kuvtestsupport.h"
#include "painting/kuvpainter.h"
#include "painting/tests/kuvpaintprobe.h"
#include "window/tests/kuvwindowtest.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextcursor.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextlayout.h"
#include "window/text/kuvtextlist.h"
#include "window/text/kuvtexttable.h"

#include <gtest/gtest.h>

#include <random>

using namespace Zarvik;

namespace {

CkuvString S(const char *utf8) { return CkuvString::fromUtf8(utf8); }

// A document in the test font with no root margins, `width` wide.
struct Doc {
    explicit Doc(double width = 400)
    {
        CkuvFont f(kuvtest::fontFile());
        f.setFontSize(12);
        f.setColor(CkuvRgba(0, 0, 0));
        doc.setDefaultFont(f);
        CkuvTextFrameFormat rf = doc.rootFrame()->frameFormat();
        rf.setMargin(0);
        doc.rootFrame()->setFrameFormat(rf);
        doc.setPageSize(CkuvSizeF(width, -1));
    }
    CkuvTextDocumentLayout *layout() { return static_cast<CkuvTextDocumentLayout *>(doc.documentLayout()); }
    CkuvRectF rect(int blockNumber) { return layout()->blockBoundingRect(doc.findBlockByNumber(blockNumber)); }
    CkuvTextDocument doc;
};

// A table format without margins, borders or paddings.
CkuvTextTableFormat bareTableFormat(double spacing = 0)
{
    CkuvTextTableFormat tf;
    tf.setMargin(0);
    tf.setBorder(0);
    tf.setPadding(0);
    tf.setCellSpacing(spacing);
    tf.setCellPadding(0);
    return tf;
}

CkuvTextTable *table2x1(Doc &d, const CkuvVector<CkuvTextLength> &constraints, double spacing = 2)
{
    CkuvTextCursor c(&d.doc);
    CkuvTextTableFormat tf = bareTableFormat(spacing);
    tf.setWidth(400);
    tf.setColumnWidthConstraints(constraints);
    CkuvTextTable *t = c.insertTable(1, 2, tf);
    CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("ab"));
    CkuvTextCursor(t->cellAt(0, 1).firstCursorPosition()).insertText(S("cd"));
    return t;
}

// A white image and a painter writing in the document's font, in black.
struct Canvas {
    Canvas(const CkuvTextDocument &doc, int w, int h) : image(w, h, KUV::FormatArgb32), painter(&image)
    {
        image.fill(CkuvRgba(255, 255, 255));
        CkuvFont f = doc.defaultFont();
        f.setColor(CkuvRgba(0, 0, 0));
        painter.setFont(f);
    }
    CkuvImage image;
    CkuvPainter painter;
};

int columnX(Doc &d, CkuvTextTable *t, int column)
{
    return int(d.layout()->frameBoundingRect(t).x()) == 0
               ? int(d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(0, column).firstPosition())).x())
               : -1;
}

} // namespace

TEST(DocumentLayout, BlocksCollapseMarginsAndIndentOnlyTheFirstLine)
{
    Doc d;
    CkuvTextCursor c(&d.doc);
    CkuvTextBlockFormat a;
    a.setBottomMargin(10);
    c.setBlockFormat(a);
    c.insertText(S("first"));
    CkuvTextBlockFormat b;
    b.setTopMargin(20);
    b.setTextIndent(30);
    c.insertBlock(b);
    for (int i = 0; i < 30; ++i)
        c.insertText(S("word "));
    const CkuvRectF r0 = d.rect(0), r1 = d.rect(1);
    EXPECT_EQ(r1.y() - (r0.y() + r0.height()), 20); // the larger margin, not the sum
    const CkuvTextLayout *l = d.doc.findBlockByNumber(1).layout();
    ASSERT_GE(l->lineCount(), 2);
    EXPECT_EQ(l->lineAt(0).x(), 30);
    EXPECT_EQ(l->lineAt(1).x(), 0);
    EXPECT_EQ(d.layout()->pageCount(), 1);
    // The ideal width is that of the widest line, not the page width.
    EXPECT_GT(d.doc.idealWidth(), 100);
    EXPECT_LE(d.doc.idealWidth(), 400);
    EXPECT_EQ(d.doc.idealWidth(), d.layout()->idealWidth());
}

// A block's own tab positions go into its layout's option; a block
// without them keeps the document's tab distance.
TEST(DocumentLayout, BlocksTakeTheirTabPositions)
{
    Doc d;
    CkuvTextCursor c(&d.doc);
    CkuvTextBlockFormat bf;
    bf.setTabPositions(CkuvList<CkuvTextOption::Tab>() << CkuvTextOption::Tab(150));
    c.setBlockFormat(bf);
    c.insertText(S("a\tb"));
    c.insertBlock(CkuvTextBlockFormat());
    c.insertText(S("a\tb"));
    (void)d.layout()->documentSize();
    const CkuvTextLayout *own = d.doc.firstBlock().layout();
    EXPECT_EQ(own->textOption().tabArray(), CkuvList<double>() << 150.0);
    EXPECT_EQ(own->lineAt(0).cursorToX(2), 150);
    const CkuvTextLayout *plain = d.doc.lastBlock().layout();
    EXPECT_TRUE(plain->textOption().tabArray().isEmpty());
    EXPECT_EQ(plain->lineAt(0).cursorToX(2), d.doc.defaultTextOption().tabStop());
}

TEST(DocumentLayout, LeftFloatNarrowsTheLinesBesideIt)
{
    Doc d(300);
    CkuvTextCursor c(&d.doc);
    CkuvTextFrameFormat ff;
    ff.setPosition(1);
    ff.setWidth(100);
    ff.setHeight(40);
    ff.setMargin(0);
    c.insertFrame(ff);
    c.movePosition(CkuvTextCursor::DocumentEnd);
    for (int i = 0; i < 40; ++i)
        c.insertText(S("word "));
    const CkuvTextBlock b = d.doc.lastBlock();
    (void)d.layout()->documentSize();
    const CkuvTextLayout *l = b.layout();
    ASSERT_GE(l->lineCount(), 3);
    EXPECT_EQ(l->position().x() + l->lineAt(0).x(), 100);
    const CkuvTextLine lastLine = l->lineAt(l->lineCount() - 1);
    EXPECT_GE(l->position().y() + lastLine.y(), 40);
    EXPECT_EQ(l->position().x() + lastLine.x(), 0);
}

TEST(DocumentLayout, PagesCountAndPageHeightsOfZeroOrLessAreUnpaged)
{
    Doc d(200);
    CkuvTextCursor c(&d.doc);
    for (int i = 0; i < 40; ++i) {
        c.insertText(S("line"));
        c.insertBlock();
    }
    const double h = d.layout()->documentSize().height();
    ASSERT_GT(h, 300);
    d.doc.setPageSize(CkuvSizeF(200, 100));
    EXPECT_GE(d.layout()->pageCount(), int(h / 100));
    // A block with a page break before it starts on the next page.
    CkuvTextCursor mid(d.doc.findBlockByNumber(3));
    CkuvTextBlockFormat pb;
    pb.setPageBreakPolicy(1);
    mid.mergeBlockFormat(pb);
    EXPECT_GE(d.rect(3).y(), 100);
    for (double ph : {0.0, -1.0, -50.0}) {
        d.doc.setPageSize(CkuvSizeF(200, ph));
        EXPECT_EQ(d.layout()->pageCount(), 1) << ph;
        EXPECT_GT(d.layout()->documentSize().height(), 300) << ph;
    }
}

TEST(DocumentLayout, TableColumnWidthsFromConstraints)
{
    struct Case {
        CkuvTextLength a, b;
        int x0, x1; // cell content x of both columns; -1: just no crash and in order
    };
    const CkuvTextLength pc30(CkuvTextLength::PercentageLength, 30), pc70(CkuvTextLength::PercentageLength, 70),
        pc0(CkuvTextLength::PercentageLength, 0), fixed50(CkuvTextLength::FixedLength, 50);
    const Case cases[] = {
        // available 400 - 3 * 2 = 394: 394 * 30 / 100 = 118 and 275.
        {pc30, pc70, 2, 2 + 118 + 2},
        // Percentages summing to 0 keep their minimum widths.
        {pc0, pc0, 2, -1},
        {fixed50, CkuvTextLength(), 2, 2 + 50 + 2},
    };
    for (const Case &k : cases) {
        Doc d;
        CkuvVector<CkuvTextLength> cons;
        cons.append(k.a);
        cons.append(k.b);
        CkuvTextTable *t = table2x1(d, cons);
        EXPECT_EQ(columnX(d, t, 0), k.x0);
        if (k.x1 >= 0)
            EXPECT_EQ(columnX(d, t, 1), k.x1);
        else
            EXPECT_GT(columnX(d, t, 1), columnX(d, t, 0));
        if (k.a == pc30) { // 2 + 118 + 2 + 275 + 2
            EXPECT_EQ(d.layout()->frameBoundingRect(t).width(), 399);
        }
    }
}

namespace {

// A one-row table without spacing, borders or paddings; `width` 0: none.
CkuvTextTable *plainTable(Doc &d, const std::vector<CkuvString> &texts, double width)
{
    CkuvTextCursor c(&d.doc);
    CkuvTextTableFormat tf = bareTableFormat();
    if (width > 0)
        tf.setWidth(width);
    CkuvTextTable *t = c.insertTable(1, int(texts.size()), tf);
    for (size_t i = 0; i < texts.size(); ++i)
        CkuvTextCursor(t->cellAt(0, int(i)).firstCursorPosition()).insertText(texts[i]);
    return t;
}

std::vector<int> columnWidths(Doc &d, CkuvTextTable *t)
{
    std::vector<int> x;
    for (int i = 0; i < t->columns(); ++i)
        x.push_back(columnX(d, t, i));
    x.push_back(int(d.layout()->frameBoundingRect(t).width()));
    std::vector<int> w;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        w.push_back(x[i + 1] - x[i]);
    return w;
}

} // namespace

// What is left beyond the minima goes to the variable columns in passes that
// walk all of them: one at its natural width takes nothing but still counts
// among the columns left, so the pixels that do not divide stay unshared.
// Without a table width columns get no more than their natural widths; with
// one, what the passes leave is shared equally.
TEST(DocumentLayout, VariableColumnsShareTheRemainderInPasses)
{
    CkuvString wide;
    for (int i = 0; i < 200; ++i)
        wide += S("a ");
    // The wide column comes first: once the three narrow ones reach their
    // natural widths, every pass hands it a quarter of what is left until 3
    // pixels remain, which do not divide among 4 columns either.
    for (const double width : {0.0, 400.0}) {
        Doc d;
        CkuvTextTable *t = plainTable(d, {wide, S("x"), S("x"), S("x")}, width);
        const std::vector<int> w = columnWidths(d, t);
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 397) << width;
        EXPECT_EQ(w[1], w[2]) << width;
        EXPECT_EQ(w[1], w[3]) << width;
        EXPECT_EQ(d.doc.findBlock(t->cellAt(0, 3).firstPosition()).layout()->lineCount(), 1) << width;
    }
    Doc natural, fixed;
    const std::vector<int> n = columnWidths(natural, plainTable(natural, {S("ab"), S("cd")}, 0));
    const std::vector<int> f = columnWidths(fixed, plainTable(fixed, {S("ab"), S("cd")}, 400));
    EXPECT_LT(n[0] + n[1], 400);
    const int share = (400 - n[0] - n[1]) / 2;
    EXPECT_EQ(f[0], n[0] + share);
    EXPECT_EQ(f[1], n[1] + share);
}

// A column as wide as its cell's content holds that content on one line:
// the width a cell asks for covers the room the line breaker keeps free, and
// a table inside a cell asks for its empty columns too.
TEST(DocumentLayout, CellsOfNaturalWidthKeepTheirWordsWhole)
{
    struct Case {
        bool nested;
        double padding;
        int columns;
        const char *words[2]; // of the first columns; null: empty
    };
    const Case cases[] = {
        {false, 0, 2, {"cell", "i"}},
        {false, 3, 2, {"cell", "i"}},
        {true, 0, 3, {"cell", nullptr}},
    };
    for (const Case &k : cases) {
        Doc d;
        CkuvTextCursor c(&d.doc);
        CkuvTextTableFormat tf;
        tf.setCellPadding(k.padding);
        if (k.nested)
            c = c.insertTable(1, 1, tf)->cellAt(0, 0).firstCursorPosition();
        CkuvTextTable *t = c.insertTable(1, k.columns, tf);
        for (int i = 0; i < 2; ++i)
            if (k.words[i])
                CkuvTextCursor(t->cellAt(0, i).firstCursorPosition()).insertText(S(k.words[i]));
        (void)d.layout()->documentSize();
        for (int i = 0; i < 2; ++i) {
            if (!k.words[i])
                continue;
            const CkuvTextLayout *l = d.doc.findBlock(t->cellAt(0, i).firstPosition()).layout();
            EXPECT_EQ(l->lineCount(), 1) << k.words[i] << " nested " << k.nested << " padding " << k.padding;
        }
        // The table is no wider than it needs.
        EXPECT_LT(d.layout()->frameBoundingRect(t).width(), 100) << k.nested << " " << k.padding;
    }
}

TEST(DocumentLayout, CellPaddingOfAnyNumericKind)
{
    for (const CkuvVariant &padding : {CkuvVariant(10), CkuvVariant(10.0), CkuvVariant(10u)}) {
        Doc d;
        CkuvVector<CkuvTextLength> none;
        CkuvTextTable *t = table2x1(d, none, 0);
        CkuvTextTableCell cell = t->cellAt(0, 1);
        CkuvTextCharFormat f = cell.format();
        f.setProperty(CkuvTextFormat::TableCellLeftPadding, padding);
        f.setProperty(CkuvTextFormat::TableCellTopPadding, padding);
        cell.setFormat(f);
        const CkuvRectF b0 = d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(0, 0).firstPosition()));
        const CkuvRectF b1 = d.layout()->blockBoundingRect(d.doc.findBlock(cell.firstPosition()));
        EXPECT_EQ(b1.y() - b0.y(), 10);
        const CkuvRectF tr = d.layout()->frameBoundingRect(t);
        EXPECT_GE(tr.width(), 400);
    }
}

TEST(DocumentLayout, MergedCellsAndCentredCell)
{
    Doc d;
    CkuvTextCursor c(&d.doc);
    CkuvTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellSpacing(2);
    tf.setCellPadding(2);
    CkuvTextTable *t = c.insertTable(2, 2, tf);
    t->mergeCells(0, 0, 2, 1);
    CkuvTextCursor(t->cellAt(0, 1).firstCursorPosition()).insertText(S("one\xe2\x80\xa8two\xe2\x80\xa8three"));
    CkuvTextTableCell merged = t->cellAt(0, 0);
    CkuvTextCharFormat f = merged.format();
    f.setVerticalAlignment(3);
    merged.setFormat(f);
    CkuvTextCursor(merged.firstCursorPosition()).insertText(S("m"));
    EXPECT_EQ(t->cellAt(1, 0), merged);
    const CkuvRectF m = d.layout()->blockBoundingRect(d.doc.findBlock(merged.firstPosition()));
    const CkuvRectF tall = d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(0, 1).firstPosition()));
    // The merged cell spans both rows and its one line stands in its middle.
    EXPECT_GT(m.y(), tall.y() + 5);
}

TEST(DocumentLayout, HitTestsBothWays)
{
    Doc d;
    CkuvTextCursor c(&d.doc);
    c.insertText(S("alpha beta"));
    c.insertBlock();
    c.insertText(S("gamma"));
    CkuvTextDocumentLayout *l = d.layout();
    const CkuvRectF r1 = d.rect(1);
    const int start1 = d.doc.findBlockByNumber(1).position();
    // Left edge of the second block: its first position, exactly.
    EXPECT_EQ(l->hitTest(CkuvPointF(r1.x() + 1, r1.y() + 3), KUV::ExactHit), start1);
    // Right of the text: nothing exactly, the line's end with the nearest.
    EXPECT_EQ(l->hitTest(CkuvPointF(350, r1.y() + 3), KUV::ExactHit), -1);
    EXPECT_EQ(l->hitTest(CkuvPointF(350, r1.y() + 3), KUV::FuzzyHit), start1 + 5);
    // Below everything and before everything.
    EXPECT_EQ(l->hitTest(CkuvPointF(10, 5000), KUV::FuzzyHit), d.doc.rootFrame()->lastPosition());
    EXPECT_EQ(l->hitTest(CkuvPointF(-5, -5), KUV::FuzzyHit), 0);
    // Right of the document's width, the line's end all the same.
    EXPECT_EQ(l->hitTest(CkuvPointF(450, d.rect(0).y() + 3), KUV::FuzzyHit), 10);
    // And the rectangle of the hit block holds the point.
    const int p = l->hitTest(CkuvPointF(20, r1.y() + 3), KUV::FuzzyHit);
    EXPECT_TRUE(d.doc.findBlock(p) == d.doc.findBlockByNumber(1));
    // An empty table cell answers a position of its own.
    CkuvTextCursor end(&d.doc);
    end.movePosition(CkuvTextCursor::DocumentEnd);
    CkuvTextTable *t = end.insertTable(1, 2);
    const CkuvRectF tr = l->frameBoundingRect(t);
    const int inCell = l->hitTest(CkuvPointF(tr.x() + tr.width() * 3 / 4, tr.y() + tr.height() / 2), KUV::FuzzyHit);
    EXPECT_EQ(t->cellAt(inCell).column(), 1);
}

TEST(DocumentLayout, SignalsOfEdits)
{
    Doc d;
    CkuvTextCursor c(&d.doc);
    for (int i = 0; i < 60; ++i) {
        c.insertText(S("a line of the log"));
        c.insertBlock();
    }
    (void)d.layout()->documentSize();
    int sizes = 0, updates = 0;
    CkuvConnection::connection(d.layout(), "documentSizeChanged(const CkuvSizeF&)", nullptr,
                               std::function<void(const CkuvSizeF &)>([&](const CkuvSizeF &) { ++sizes; }));
    CkuvConnection::connection(d.layout(), "update(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>([&](const CkuvRectF &) { ++updates; }));
    CkuvTextCursor(d.doc.findBlockByNumber(5)).insertText(S("x"));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(sizes, 0);
}

// An edit is laid out as it is made: the size listeners hear of a new line
// during the edit, and the repaint area covers only what moved.
TEST(DocumentLayout, EditsReportSizeAndAreaAsTheyAreMade)
{
    Doc d;
    d.doc.setPlainText(S("aaa\nbbb\nccc"));
    (void)d.layout()->documentSize();
    const CkuvRectF middle = d.rect(1);
    ASSERT_GT(middle.height(), 0);
    std::vector<CkuvRectF> updates;
    std::vector<double> heights;
    CkuvConnection::connection(d.layout(), "update(const CkuvRectF&)", nullptr,
                               std::function<void(const CkuvRectF &)>(
                                   [&](const CkuvRectF &r) { updates.push_back(r); }));
    CkuvConnection::connection(d.layout(), "documentSizeChanged(const CkuvSizeF&)", nullptr,
                               std::function<void(const CkuvSizeF &)>(
                                   [&](const CkuvSizeF &s) { heights.push_back(s.height()); }));
    // One character in the middle block: the blocks above and below stay.
    CkuvTextCursor c(d.doc.findBlockByNumber(1));
    c.movePosition(CkuvTextCursor::ToNextChar);
    c.insertText(S("x"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], CkuvRectF(0, middle.y(), 2147483647, middle.height()));
    EXPECT_TRUE(heights.empty());

    // A new line: its size is reported before the edit returns.
    const double before = d.layout()->documentSize().height();
    c.insertBlock();
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0], before + middle.height());
    ASSERT_EQ(updates.size(), 2u);
    // The block below moved down: the area reaches over it.
    const CkuvRectF moved = d.rect(3);
    EXPECT_LE(updates[1].y(), middle.y());
    EXPECT_GE(updates[1].y() + updates[1].height(), moved.y() + moved.height());
}

TEST(DocumentLayout, LongDocumentIsLaidOutInStepsBetweenEvents)
{
    kuvtest::WindowSystem ws;
    Doc d(600);
    std::string text;
    while (text.size() < 200000)
        text += "Cycle counter, shot weight and cushion were logged for this shot of the mould.\n";
    d.doc.setPlainText(CkuvString::fromUtf8(text.c_str()));
    // A new page width lays out the whole document again, lazily.
    d.doc.setPageSize(CkuvSizeF(500, -1));
    CkuvTextDocumentLayout *l = d.layout();
    std::vector<int> seen{l->layoutStatus()};
    EXPECT_LT(seen.back(), 100);
    CkuvElapsedTimer t;
    t.start();
    while (l->layoutStatus() < 100 && t.elapsed() < 20000) {
        CkuvApplicationPlus::processEvents(CkuvEventLoop::ProcessAllEvents, 20);
        if (l->layoutStatus() != seen.back())
            seen.push_back(l->layoutStatus());
    }
    EXPECT_EQ(l->layoutStatus(), 100);
    // Several steps, each between events, each further on.
    EXPECT_GE(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    // Drawing and hit tests near the top need only the start laid out.
    d.doc.setPageSize(CkuvSizeF(400, -1));
    EXPECT_LT(l->layoutStatus(), 100);
    EXPECT_EQ(l->hitTest(CkuvPointF(1, 3), KUV::FuzzyHit), 0);
    EXPECT_LT(l->layoutStatus(), 100);
    EXPECT_GT(l->documentSize().height(), 20000);
    EXPECT_EQ(l->layoutStatus(), 100);
}

TEST(DocumentLayoutDraw, SelectionListAndTable)
{
    Doc d(400);
    CkuvTextCursor c(&d.doc);
    c.insertText(S("Mould temperatures"));
    CkuvTextListFormat lf;
    lf.setStyle(CkuvTextListFormat::ListDisc);
    lf.setIndent(1);
    c.insertBlock();
    c.createList(lf);
    c.insertText(S("zone one"));
    c.insertBlock();
    c.insertText(S("zone two"));
    CkuvTextListFormat nf;
    nf.setStyle(CkuvTextListFormat::ListDecimal);
    nf.setIndent(1);
    c.insertBlock();
    c.createList(nf);
    c.insertText(S("numbered"));
    c.insertBlock(CkuvTextBlockFormat());
    CkuvTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellSpacing(2);
    tf.setCellPadding(3);
    tf.setBorderBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    CkuvTextTable *t = c.insertTable(2, 3, tf);
    t->mergeCells(0, 0, 1, 2);
    CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("merged cell"));
    CkuvTextCursor(t->cellAt(0, 2).firstCursorPosition()).insertText(S("right"));
    CkuvTextCursor(t->cellAt(1, 0).firstCursorPosition()).insertText(S("left column text"));
    CkuvTextCursor(t->cellAt(1, 1).firstCursorPosition()).insertText(S("second column"));

    CkuvImage image(400, 200, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    CkuvPainter p(&image);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    ctx.palette.setBrush(CkuvPalette::Dark, CkuvBrush(CkuvRgba(0x80, 0x80, 0x80)));
    CkuvAbstractTextDocumentLayout::Selection sel;
    sel.cursor = CkuvTextCursor(&d.doc);
    sel.cursor.setPosition(0);
    sel.cursor.setPosition(5, CkuvTextCursor::AnchorStays);
    sel.format.setBackground(CkuvBrush(CkuvRgba(255, 0, 0)));
    sel.format.setForeground(CkuvBrush(CkuvRgba(255, 255, 255)));
    ctx.selectionList.append(sel);
    {
        // Each block drawn says its flow's offset: the root's blocks at
        // (0, 0), the cells' blocks where their cells are.
        kuvtest::StdoutCapture out;
        d.layout()->draw(&p, ctx);
        EXPECT_EQ(out.text(), "offset: 0 0\noffset: 0 0\noffset: 0 0\noffset: 0 0\noffset: 0 0\n"
                              "offset: 7 63\noffset: 228 63\noffset: 7 87\noffset: 118 87\noffset: 228 87\n"
                              "offset: 0 0\n");
    }
    image.toPng(kuvtest::pngPath("document_layout.png"));

    const CkuvRectF r0 = d.rect(0);
    // Under the selected "Mould" the selection background, once.
    int red = 0;
    for (int x = 0; x < 20; ++x)
        if (kuvtest::pixel(image, x, int(r0.y() + r0.height() / 2)) == 0xffff0000u)
            ++red;
    EXPECT_GT(red, 3);
    // Past the selection no red.
    EXPECT_NE(kuvtest::pixel(image, 150, int(r0.y() + r0.height() / 2)), 0xffff0000u);
    // The bullet left of the first item.
    const CkuvRectF r1 = d.rect(1);
    bool bullet = false;
    for (int x = 0; x < int(d.doc.findBlockByNumber(1).layout()->lineAt(0).x()) - 1; ++x)
        for (int y = int(r1.y()); y < int(r1.y() + r1.height()); ++y)
            bullet = bullet || (kuvtest::pixel(image, x, y) & 0xffffff) < 0x404040;
    EXPECT_TRUE(bullet);
    // The table's blue border.
    const CkuvRectF tr = d.layout()->frameBoundingRect(t);
    bool blue = false;
    for (int y = int(tr.y()); y < int(tr.y() + tr.height()); ++y)
        blue = blue || kuvtest::pixel(image, int(tr.x()) + 2, y) == 0xff0000ffu;
    EXPECT_TRUE(blue);
}

// The empty block before a table shares the table's top: a cursor there is
// drawn over the table's border, not under it.
TEST(DocumentLayoutDraw, CursorInTheEmptyBlockBeforeATableShowsOverIt)
{
    Doc d(200);
    CkuvTextTableFormat tf;
    tf.setMargin(0);
    tf.setBorder(3);
    tf.setBorderBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    CkuvTextTable *t = CkuvTextCursor(&d.doc).insertTable(1, 2, tf);
    CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("cell"));
    const CkuvRectF tr = d.layout()->frameBoundingRect(t);
    ASSERT_EQ(tr.y(), 0);
    Canvas canvas(d.doc, 200, 40);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    ctx.caretPosition = 0;
    d.layout()->draw(&canvas.painter, ctx);
    canvas.image.toPng(kuvtest::pngPath("cursor_before_table.png"));
    // The cursor's column (x 0) is black over the border's band; the
    // border shows beside it.
    EXPECT_EQ(kuvtest::pixel(canvas.image, 0, 6), 0xff000000u);
    EXPECT_EQ(kuvtest::pixel(canvas.image, 2, 6), 0xff0000ffu);
    // Without the cursor the border alone.
    Canvas bare(d.doc, 200, 40);
    ctx.caretPosition = -1;
    d.layout()->draw(&bare.painter, ctx);
    EXPECT_EQ(kuvtest::pixel(bare.image, 0, 6), 0xff0000ffu);
}

// A block draws its cursor in the palette's text colour, whatever pen the
// caller left on the painter, and gives the caller's pen back.
TEST(DocumentLayoutDraw, CursorTakesThePalettesTextColour)
{
    Doc d(200);
    CkuvTextCursor(&d.doc).insertText(S("abc"));
    const CkuvTextLayout *tl = d.doc.firstBlock().layout();
    (void)d.layout()->documentSize();
    Canvas canvas(d.doc, 200, 40);
    canvas.painter.setPen(CkuvPen(CkuvRgba(255, 0, 0)));
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 160, 0)));
    ctx.caretPosition = 1;
    d.layout()->draw(&canvas.painter, ctx);
    canvas.image.toPng(kuvtest::pngPath("cursor_palette_text.png"));
    const int x = int(tl->position().x() + tl->lineAt(0).cursorToX(1));
    const int y = int(tl->position().y() + tl->lineAt(0).y() + tl->lineAt(0).height() / 2);
    bool green = false, red = false;
    for (int dx = -1; dx <= 1; ++dx) {
        const unsigned px = kuvtest::pixel(canvas.image, x + dx, y);
        const unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff;
        green = green || (g > 100 && r < 100);
        red = red || (r > 100 && g < 100);
    }
    EXPECT_TRUE(green);
    EXPECT_FALSE(red);
    EXPECT_EQ(canvas.painter.pen().color(), CkuvRgba(255, 0, 0));
}

// A list marker draws in the foreground of its block's first character, or
// under a selection that reaches into the block from before, in the
// selection's colours.
TEST(DocumentLayoutDraw, ListMarkersTakeTheFirstCharactersOrTheSelectionsColour)
{
    Doc d(300);
    CkuvTextCursor c(&d.doc);
    c.insertText(S("head"));
    c.insertBlock();
    CkuvTextListFormat circle;
    circle.setStyle(CkuvTextListFormat::ListCircle);
    circle.setIndent(2);
    c.createList(circle);
    CkuvTextCharFormat red;
    red.setForeground(CkuvBrush(CkuvRgba(255, 0, 0)));
    c.insertText(S("item"), red);
    c.insertBlock();
    CkuvTextListFormat numbers;
    numbers.setStyle(CkuvTextListFormat::ListDecimal);
    numbers.setIndent(2);
    c.createList(numbers);
    c.insertText(S("numbered"), CkuvTextCharFormat());
    (void)d.layout()->documentSize();

    Canvas canvas(d.doc, 300, 80);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    CkuvAbstractTextDocumentLayout::Selection sel;
    sel.cursor = CkuvTextCursor(&d.doc);
    sel.cursor.setPosition(1);
    sel.cursor.setPosition(d.doc.findBlockByNumber(2).position() + 2, CkuvTextCursor::AnchorStays);
    sel.format.setBackground(CkuvBrush(CkuvRgba(255, 255, 0)));
    sel.format.setForeground(CkuvBrush(CkuvRgba(0, 0, 255)));
    ctx.selectionList.append(sel);
    d.layout()->draw(&canvas.painter, ctx);
    canvas.image.toPng(kuvtest::pngPath("list_marker_colours.png"));

    // Counts the pixels left of a block's text that pass a test.
    auto count = [&](int block, bool (*test)(unsigned, unsigned, unsigned)) {
        const CkuvTextLayout *tl = d.doc.findBlockByNumber(block).layout();
        const int top = int(tl->position().y()), bottom = top + int(tl->lineAt(0).height());
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < int(tl->position().x() + tl->lineAt(0).x()); ++x) {
                const unsigned px = kuvtest::pixel(canvas.image, x, y);
                n += test((px >> 16) & 0xff, (px >> 8) & 0xff, px & 0xff) ? 1 : 0;
            }
        return n;
    };
    // Under the selection the number is blue on yellow.
    EXPECT_GT(count(2, [](unsigned r, unsigned g, unsigned b) { return r < 100 && g < 100 && b > 150; }), 0);
    EXPECT_GT(count(2, [](unsigned r, unsigned g, unsigned b) { return r > 200 && g > 200 && b < 100; }), 0);
    EXPECT_EQ(count(2, [](unsigned r, unsigned g, unsigned b) { return r < 60 && g < 60 && b < 60; }), 0);

    // Without the selection the circle takes its first character's red.
    Canvas plain(d.doc, 300, 80);
    ctx.selectionList.clear();
    d.layout()->draw(&plain.painter, ctx);
    int reds = 0, blacks = 0;
    const CkuvTextLayout *tl = d.doc.findBlockByNumber(1).layout();
    for (int y = int(tl->position().y()); y <= int(tl->position().y() + tl->lineAt(0).height()); ++y)
        for (int x = 0; x < int(tl->position().x() + tl->lineAt(0).x()); ++x) {
            const unsigned px = kuvtest::pixel(plain.image, x, y);
            const unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            reds += r > 150 && g < 100 && b < 100 ? 1 : 0;
            blacks += r < 60 && g < 60 && b < 60 ? 1 : 0;
        }
    EXPECT_GT(reds, 0);
    EXPECT_EQ(blacks, 0);
}

// A numbered marker is drawn in the font of its block's first character.
TEST(DocumentLayoutDraw, ListMarkerTakesTheFirstCharactersFont)
{
    Doc d(300);
    CkuvTextCursor c(&d.doc);
    CkuvTextListFormat numbers;
    numbers.setStyle(CkuvTextListFormat::ListDecimal);
    numbers.setIndent(3);
    c.createList(numbers);
    CkuvTextCharFormat big;
    big.setFontPointSize(36);
    c.insertText(S("big"), big);
    (void)d.layout()->documentSize();
    Canvas canvas(d.doc, 300, 80);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    d.layout()->draw(&canvas.painter, ctx);
    canvas.image.toPng(kuvtest::pngPath("list_marker_font.png"));
    const CkuvTextLayout *tl = d.doc.firstBlock().layout();
    int top = 80, bottom = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < int(tl->position().x() + tl->lineAt(0).x()); ++x)
            if ((kuvtest::pixel(canvas.image, x, y) & 0xff) < 0x80) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The digit's ink is taller than a whole line of the document's font.
    ASSERT_GE(bottom, top);
    EXPECT_GT(bottom - top + 1, CkuvFontMetrics(d.doc.defaultFont()).height());
}

// A numbered marker is its whole label on one line, at every size and in
// both directions: the label's last character (the full stop, or the number
// right to left) has ink where the marker's rectangle puts it.
TEST(DocumentLayoutDraw, NumberedMarkersDrawTheirWholeLabel)
{
    struct Case {
        CkuvTextListFormat::Style style;
        int item; // 1-based
        bool rtl;
        const char *label;
    };
    const Case cases[] = {
        {CkuvTextListFormat::ListDecimal, 1, false, "1."},     {CkuvTextListFormat::ListDecimal, 10, false, "10."},
        {CkuvTextListFormat::ListUpperAlpha, 1, false, "A."},  {CkuvTextListFormat::ListLowerAlpha, 27, false, "aa."},
        {CkuvTextListFormat::ListDecimal, 3, true, ".3"},
    };
    for (int px : {10, 12, 16, 20})
        for (const Case &k : cases) {
            const std::string what = std::string(k.label) + " at " + std::to_string(px) + " px";
            Doc d(300);
            CkuvFont f = d.doc.defaultFont();
            f.setFontSize(px);
            d.doc.setDefaultFont(f);
            CkuvTextCursor c(&d.doc);
            CkuvTextBlockFormat bf;
            bf.setLayoutDirection(k.rtl ? 1 : 0);
            c.setBlockFormat(bf);
            CkuvTextListFormat lf;
            lf.setStyle(k.style);
            lf.setIndent(3);
            CkuvTextList *list = c.createList(lf);
            c.insertText(S("item"));
            for (int i = 1; i < k.item; ++i) {
                c.insertBlock();
                c.insertText(S("item"));
            }
            const CkuvTextBlock block = d.doc.findBlockByNumber(k.item - 1);
            ASSERT_EQ(list->itemText(block), S(k.label)) << what;
            const int height = int(d.layout()->documentSize().height()) + 10;
            Canvas canvas(d.doc, 300, height);
            CkuvAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
            {
                kuvtest::StdoutCapture quiet;
                d.layout()->draw(&canvas.painter, ctx);
            }
            canvas.image.toPng(kuvtest::pngPath("list_marker_whole_" + std::to_string(px) + "_" +
                                                std::to_string(&k - cases) + ".png"));

            // The marker's rectangle: one space from the first line's text,
            // its label's width, the line's height.
            const CkuvTextLayout *tl = block.layout();
            const CkuvTextLine first = tl->lineAt(0);
            const CkuvFontMetrics fm(f);
            const CkuvString label = S(k.label);
            const int w = int(fm.width(label)), space = int(fm.width(CkuvChar(' ')));
            const CkuvRectF nr = first.naturalTextRect();
            const int textX = int(nr.x()) + int(tl->position().x());
            const int left = k.rtl ? textX + int(nr.width()) + space : textX - w - space;
            const int top = int(tl->position().y()) + int(first.y());
            const int lastFrom = left + int(fm.width(label.left(label.size() - 1)));
            auto inkIn = [&](int x0, int x1) {
                for (int y = top; y < top + int(fm.height()); ++y)
                    for (int x = x0; x < x1; ++x)
                        if ((kuvtest::pixel(canvas.image, x, y) & 0xff) < 0xc0)
                            return true;
                return false;
            };
            EXPECT_TRUE(inkIn(left, lastFrom)) << what;
            EXPECT_TRUE(inkIn(lastFrom, left + w)) << what;
        }
}

// A table's header rows are drawn again on each later page, in the band
// the layout keeps above that page's first row: as far above it as on the
// first page. A ruler of half the width lies centred at its block's bottom.
TEST(DocumentLayoutDraw, HeaderRowsRepeatAboveEachPagesRowsAndRulersLieAtTheBottom)
{
    Doc d(200);
    d.doc.setPageSize(CkuvSizeF(200, 100));
    CkuvTextCursor c(&d.doc);
    CkuvTextBlockFormat ruler;
    ruler.setProperty(CkuvTextFormat::HorizontalRulerWidth,
                      CkuvVariant(CkuvTextLength(CkuvTextLength::PercentageLength, 50)));
    c.setBlockFormat(ruler);
    c.insertText(S("ruled"));
    c.insertBlock(CkuvTextBlockFormat());
    CkuvTextTableFormat tf = bareTableFormat(2);
    tf.setBorder(1);
    tf.setBorderBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
    tf.setHeaderRowCount(1);
    CkuvTextTable *t = c.insertTable(9, 1, tf);
    CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("HEAD"));
    for (int r = 1; r < 9; ++r)
        CkuvTextCursor(t->cellAt(r, 0).firstCursorPosition()).insertText(S("row"));
    const int height = int(d.layout()->documentSize().height());
    Canvas canvas(d.doc, 200, height + 10);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setBrush(CkuvPalette::Text, CkuvBrush(CkuvRgba(0, 0, 0)));
    ctx.palette.setBrush(CkuvPalette::Dark, CkuvBrush(CkuvRgba(0, 128, 0)));
    {
        kuvtest::StdoutCapture quiet;
        d.layout()->draw(&canvas.painter, ctx);
    }
    canvas.image.toPng(kuvtest::pngPath("header_rows_and_ruler.png"));

    // The first row of the second page, and the shift from the first page.
    auto rowTop = [&](int r) {
        return int(d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(r, 0).firstPosition())).y());
    };
    int second = 1;
    while (second < 9 && rowTop(second) < 100)
        ++second;
    ASSERT_LT(second, 9);
    const int shift = rowTop(second) - rowTop(1);
    const CkuvRectF head = d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(0, 0).firstPosition()));
    // The header's text (dark; the borders are blue) the same on both pages.
    auto dark = [&](int x, int y) { return (kuvtest::pixel(canvas.image, x, y) & 0xff) < 0x80; };
    int ink = 0, differ = 0;
    for (int y = int(head.y()); y < int(head.y() + head.height()); ++y)
        for (int x = int(head.x()); x < int(head.x() + head.width()); ++x) {
            ink += dark(x, y) ? 1 : 0;
            differ += dark(x, y) != dark(x, y + shift) ? 1 : 0;
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(differ, 0);

    // The ruler: 100 pixels of the 200, from 50, on the block's bottom row.
    const CkuvRectF r0 = d.rect(0);
    const int y = int(r0.y() + r0.height());
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x)
        if (kuvtest::pixel(canvas.image, x, y) == 0xff008000u) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, 150);
}

// The document draws itself through its layout: everything without a
// rectangle, only what lies in the rectangle with one; the painter's pen,
// brush and clip are as before afterwards.
TEST(DocumentLayoutDraw, DrawContentsClipsToItsRectangleAndRestoresThePainter)
{
    Doc d(200);
    CkuvTextCursor c(&d.doc);
    c.insertText(S("MMMM"));
    CkuvTextBlockFormat gap;
    gap.setTopMargin(10);
    c.insertBlock(gap);
    c.insertText(S("MMMM"));
    const CkuvRectF first = d.rect(0), second = d.rect(1);
    ASSERT_GT(second.y(), first.y() + first.height() + 5);
    auto ink = [](const CkuvImage &image, const CkuvRectF &r) {
        for (int y = int(r.y()); y < int(r.y() + r.height()); ++y)
            for (int x = int(r.x()); x < int(r.x() + r.width()); ++x)
                if ((kuvtest::pixel(image, x, y) & 0xffffff) < 0x808080)
                    return true;
        return false;
    };
    const char *names[] = {"draw_contents_whole.png", "draw_contents_clipped.png"};
    for (int clipped = 0; clipped < 2; ++clipped) {
        Canvas canvas(d.doc, 200, 60);
        CkuvImage &image = canvas.image;
        CkuvPainter &p = canvas.painter;
        p.setPen(CkuvPen(CkuvRgba(0, 255, 0)));
        p.setBrush(CkuvBrush(CkuvRgba(0, 0, 255)));
        {
            kuvtest::StdoutCapture out;
            d.doc.drawContents(&p, clipped ? CkuvRectF(0, 0, 200, second.y() - 3) : CkuvRectF());
            EXPECT_EQ(out.text(), "offset: 0 0\noffset: 0 0\n");
        }
        EXPECT_TRUE(ink(image, first)) << clipped;
        EXPECT_EQ(ink(image, second), !clipped) << clipped;
        // Pen, brush and clip as they were: a square drawn over the second
        // line after the call lands whole, blue inside and green around.
        EXPECT_EQ(p.pen().color(), CkuvRgba(0, 255, 0));
        p.drawRect(150, second.y() + 1, 10, 8);
        EXPECT_EQ(kuvtest::pixel(image, 155, int(second.y()) + 5), 0xff0000ffu) << clipped;
        image.toPng(kuvtest::pngPath(names[clipped]));
    }
    // Without a painter nothing happens.
    d.doc.drawContents(nullptr, CkuvRectF(0, 0, 10, 10));
}

TEST(DocumentLayoutDraw, ClipOnTheSecondPageDrawsNothingOfTheFirst)
{
    Doc d(200);
    CkuvTextCursor c(&d.doc);
    for (int i = 0; i < 30; ++i) {
        c.insertText(S("MMMM"));
        c.insertBlock();
    }
    d.doc.setPageSize(CkuvSizeF(200, 100));
    CkuvImage image(200, 400, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    CkuvPainter p(&image);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clipRect = CkuvRectF(0, 100, 200, 100);
    d.layout()->draw(&p, ctx);
    bool ink = false;
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 60; ++x)
            ink = ink || kuvtest::pixel(image, x, y) != 0xffffffffu;
    EXPECT_FALSE(ink);
}

// With a clip at the top of a long document the root flow stops at the
// check point below the clip: the blocks far below are not visited (each
// visited block says its offset on standard output).
TEST(DocumentLayoutDraw, ClipEndsTheRootFlowAtTheCheckPointBelowIt)
{
    Doc d(200);
    CkuvTextCursor c(&d.doc);
    const int blocks = 800;
    for (int i = 1; i < blocks; ++i) {
        c.insertText(S("line"));
        c.insertBlock();
    }
    ASSERT_GT(d.layout()->documentSize().height(), 4 * 2000);
    CkuvImage image(200, 50, KUV::FormatArgb32);
    image.fill(CkuvRgba(255, 255, 255));
    CkuvPainter p(&image);
    CkuvAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clipRect = CkuvRectF(0, 0, 200, 50);
    kuvtest::StdoutCapture out;
    d.layout()->draw(&p, ctx);
    const std::string text = out.text();
    int visited = 0;
    for (size_t at = text.find("offset:"); at != std::string::npos; at = text.find("offset:", at + 1))
        ++visited;
    EXPECT_GT(visited, 3);
    EXPECT_LT(visited, blocks / 2);
}

// Tables nested in a cell of the table above: each level lays its cells out
// a bounded number of times, not twice for every layout of the level above.
TEST(DocumentLayout, NestedTablesCostAboutLinearly)
{
    for (const int size : {1, 4}) {
        Doc d;
        const int depth = size == 1 ? 14 : 10;
        CkuvTextCursor c(&d.doc);
        std::vector<CkuvTextTable *> tables;
        for (int level = 0; level < depth; ++level) {
            CkuvTextTable *t = c.insertTable(size, size);
            ASSERT_NE(t, nullptr);
            tables.push_back(t);
            CkuvTextCursor(t->cellAt(size - 1, size - 1).firstCursorPosition()).insertText(S("x"));
            c = t->cellAt(0, 0).firstCursorPosition();
        }
        c.insertText(S("deepest"));
        const long long before = kuvTextTableCellLayouts();
        const CkuvSizeF size0 = d.layout()->documentSize();
        const long long cells = kuvTextTableCellLayouts() - before;
        EXPECT_LE(cells, 4LL * depth * size * size) << size;
        // Each level sits inside the one above it.
        for (int level = 1; level < depth; ++level) {
            const CkuvRectF outer = d.layout()->frameBoundingRect(tables[size_t(level - 1)]);
            const CkuvRectF inner = d.layout()->frameBoundingRect(tables[size_t(level)]);
            EXPECT_GT(inner.x(), outer.x()) << level;
            EXPECT_GT(inner.y(), outer.y()) << level;
            EXPECT_LT(inner.x() + inner.width(), outer.x() + outer.width()) << level;
        }
        EXPECT_GT(size0.height(), 0);
        // An edit in the deepest cell lays out its own chain again, nothing
        // twice per level.
        const long long beforeEdit = kuvTextTableCellLayouts();
        c.insertText(S("!"));
        d.layout()->documentSize();
        EXPECT_LE(kuvTextTableCellLayouts() - beforeEdit, 4LL * depth * size * size) << size;
        // A new page width lays every level out again, at the same cost.
        const long long beforeWidth = kuvTextTableCellLayouts();
        d.doc.setPageSize(CkuvSizeF(500, -1));
        d.layout()->documentSize();
        EXPECT_LE(kuvTextTableCellLayouts() - beforeWidth, 4LL * depth * size * size) << size;
        EXPECT_GT(kuvTextTableCellLayouts() - beforeWidth, 0) << size;
    }
}

namespace {

// Objects of one type measured and drawn as filled boxes.
struct BoxHandler : CkuvTextObjectInterface {
    CkuvSizeF objectSize(CkuvTextDocument *, int, const CkuvTextFormat &) override { return CkuvSizeF(50, 40); }
    void paintObject(CkuvPainter *p, const CkuvRectF &r, CkuvTextDocument *, int, const CkuvTextFormat &) override
    {
        p->setPen(CkuvPen(KUV::NoLine));
        p->setBrush(CkuvBrush(CkuvRgba(255, 0, 0)));
        p->drawRect(r);
        painted.append(r);
    }
    CkuvVector<CkuvRectF> painted;
};

} // namespace

// Only text object interfaces become handlers; a later one replaces the
// earlier, and one destroyed leaves its objects the size shaping gave them.
TEST(DocumentLayout, HandlersByObjectType)
{
    Doc d(300);
    CkuvTextDocumentLayout *l = d.layout();
    CkuvObject plain;
    l->registerHandler(CkuvTextFormat::ImageObject, &plain);
    EXPECT_EQ(l->handlerForObject(CkuvTextFormat::ImageObject), nullptr);
    BoxHandler first;
    auto *second = new BoxHandler;
    l->registerHandler(CkuvTextFormat::ImageObject, &first);
    l->registerHandler(CkuvTextFormat::ImageObject, second);
    EXPECT_EQ(l->handlerForObject(CkuvTextFormat::ImageObject), second);
    CkuvTextCursor c(&d.doc);
    c.insertImage(CkuvTextImageFormat());
    c.insertText(S("ab"));
    (void)l->documentSize();
    EXPECT_EQ(d.doc.firstBlock().layout()->lineAt(0).cursorToX(1), 50);
    delete second;
    EXPECT_EQ(l->handlerForObject(CkuvTextFormat::ImageObject), nullptr);
    c.insertText(S("c"));
    (void)l->documentSize();
    EXPECT_LT(d.doc.firstBlock().layout()->lineAt(0).cursorToX(1), 50);
    EXPECT_TRUE(first.painted.isEmpty());
}

// An object with a handler takes the handler's size in its line; a floating
// object's frame takes it as its own and floats beside the text, which is
// drawn round it.
TEST(DocumentLayout, InlineObjectsTakeTheHandlersSizeAndFramesFloat)
{
    {
        Doc d(300);
        BoxHandler box;
        d.layout()->registerHandler(CkuvTextFormat::ImageObject, &box);
        CkuvTextCursor c(&d.doc);
        c.insertImage(CkuvTextImageFormat());
        c.insertText(S("ab"));
        (void)d.layout()->documentSize();
        const CkuvTextLayout *l = d.doc.firstBlock().layout();
        ASSERT_EQ(l->lineCount(), 1);
        EXPECT_EQ(l->lineAt(0).cursorToX(1), 50);
        EXPECT_GE(l->lineAt(0).ascent(), 40);
    }
    Doc d(300);
    BoxHandler box;
    d.layout()->registerHandler(CkuvTextFormat::ImageObject, &box);
    CkuvTextCursor c(&d.doc);
    c.insertImage(CkuvTextImageFormat(), CkuvTextFrameFormat::FloatLeft);
    for (int i = 0; i < 40; ++i)
        c.insertText(S("word "));
    (void)d.layout()->documentSize();
    const CkuvList<CkuvTextFrame *> frames = d.doc.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    const CkuvRectF fr = d.layout()->frameBoundingRect(frames[0]);
    EXPECT_EQ(fr, CkuvRectF(0, 0, 50, 40));
    const CkuvTextLayout *l = d.doc.firstBlock().layout();
    ASSERT_GE(l->lineCount(), 4);
    // The float takes no room in its line; lines beside it start right of
    // it, lines below it at the left edge.
    EXPECT_EQ(l->lineAt(0).cursorToX(1), l->lineAt(0).x());
    EXPECT_EQ(l->position().x() + l->lineAt(1).x(), 50);
    const CkuvTextLine last = l->lineAt(l->lineCount() - 1);
    EXPECT_GE(l->position().y() + last.y(), 40);
    EXPECT_EQ(l->position().x() + last.x(), 0);
    // A point on the float is on its object character; beside and below it
    // the text answers.
    const int object = frames[0]->firstPosition() - 1;
    EXPECT_EQ(d.layout()->hitTest(CkuvPointF(25, 20), KUV::ExactHit), object);
    EXPECT_EQ(d.layout()->hitTest(CkuvPointF(25, 20), KUV::FuzzyHit), object);
    EXPECT_GT(d.layout()->hitTest(CkuvPointF(60, 20), KUV::FuzzyHit), object);
    EXPECT_GT(d.layout()->hitTest(CkuvPointF(10, l->position().y() + last.y() + 3), KUV::FuzzyHit), object);

    Canvas canvas(d.doc, 300, 120);
    const CkuvImage &image = canvas.image;
    d.doc.drawContents(&canvas.painter);
    image.toPng(kuvtest::pngPath("inline_object_float.png"));
    ASSERT_EQ(box.painted.size(), 1);
    EXPECT_EQ(box.painted.at(0), fr);
    EXPECT_EQ(kuvtest::pixel(image, 25, 20), 0xffff0000u);
    // Text beside the box, none over it.
    bool ink = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 52; x < 150; ++x)
            ink = ink || (kuvtest::pixel(image, x, y) & 0xffffff) < 0x808080;
    EXPECT_TRUE(ink);
}

// A floating object in a table cell is drawn with the cell's flow, beside
// the cell's text, and a point on it answers its object character.
TEST(DocumentLayout, FloatingObjectInACell)
{
    Doc d(300);
    BoxHandler box;
    d.layout()->registerHandler(CkuvTextFormat::ImageObject, &box);
    CkuvTextTableFormat tf = bareTableFormat();
    tf.setWidth(CkuvTextLength(CkuvTextLength::FixedLength, 300));
    CkuvTextTable *t = CkuvTextCursor(&d.doc).insertTable(1, 1, tf);
    CkuvTextCursor c(t->cellAt(0, 0).firstCursorPosition());
    c.insertImage(CkuvTextImageFormat(), CkuvTextFrameFormat::FloatLeft);
    c.insertText(S("beside"));
    (void)d.layout()->documentSize();
    std::vector<CkuvTextFrame *> floats;
    for (CkuvTextFrame *f : t->childFrames())
        if (f->frameFormat().position() != 0)
            floats.push_back(f);
    ASSERT_EQ(floats.size(), 1u);
    const CkuvRectF tr = d.layout()->frameBoundingRect(t);

    Canvas canvas(d.doc, 300, 80);
    d.doc.drawContents(&canvas.painter);
    canvas.image.toPng(kuvtest::pngPath("cell_float.png"));
    ASSERT_EQ(box.painted.size(), 1);
    EXPECT_EQ(box.painted.at(0).size(), CkuvSizeF(50, 40));
    EXPECT_EQ(box.painted.at(0).x(), tr.x());
    EXPECT_EQ(kuvtest::pixel(canvas.image, int(tr.x()) + 25, int(tr.y()) + 20), 0xffff0000u);
    EXPECT_EQ(d.layout()->hitTest(CkuvPointF(tr.x() + 25, tr.y() + 20), KUV::ExactHit), floats[0]->firstPosition() - 1);
}

// The empty block whose end is a table's start marker takes no height of its
// own, only the larger of the margins around it; a block that shows (a
// background) keeps its line.
TEST(DocumentLayout, EmptyBlockBeforeATableTakesOnlyTheCollapsedMargin)
{
    struct Case {
        const char *text;     // a block before the empty one, when not null
        double bottomMargin;  // of that block
        double topMargin;     // of the empty block
        bool background;      // of the empty block
        int linesAbove;       // lines the table sits below
        int margin;           // and the margin it sits below them
    };
    const Case cases[] = {
        {nullptr, 0, 0, false, 0, 0},
        {"x", 0, 0, false, 1, 0},
        {"x", 10, 6, false, 1, 10},
        {"x", 4, 12, false, 1, 12},
        {nullptr, 0, 0, true, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << (k.text ? k.text : "-") << ' ' << k.bottomMargin << ' ' << k.topMargin
                                        << ' ' << k.background);
        Doc d;
        CkuvTextCursor c(&d.doc);
        if (k.text) {
            CkuvTextBlockFormat above;
            above.setBottomMargin(k.bottomMargin);
            c.setBlockFormat(above);
            c.insertText(S(k.text));
            c.insertBlock(CkuvTextBlockFormat());
        }
        CkuvTextBlockFormat empty;
        empty.setTopMargin(k.topMargin);
        if (k.background)
            empty.setBackground(CkuvBrush(CkuvRgba(0, 0, 255)));
        c.setBlockFormat(empty);
        const int emptyBlock = c.block().blockNumber();
        CkuvTextTable *t = c.insertTable(1, 1);
        CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("cell"));
        ASSERT_EQ(t->firstPosition() - 1, d.doc.findBlockByNumber(emptyBlock).position());
        const int line = int(d.rect(0).height());
        ASSERT_GT(line, 0);
        const CkuvRectF tr = d.layout()->frameBoundingRect(t);
        ASSERT_GT(tr.height(), 0);
        EXPECT_EQ(tr.y(), k.linesAbove * line + k.margin);
        // The empty block after the table takes no height either.
        EXPECT_EQ(d.layout()->documentSize().height(), tr.y() + tr.height());
    }
}

// A new format of the first cell (kept on the table's start marker, before
// the table's own positions) lays the table out again, as a fresh layout
// of the same document does.
TEST(DocumentLayout, FirstCellFormatChangedAfterLayout)
{
    for (const int align : {3, 5}) {
        SCOPED_TRACE(align);
        auto build = [](Doc &d) {
            CkuvTextTableFormat tf;
            tf.setBorder(0);
            tf.setCellSpacing(0);
            tf.setCellPadding(0);
            CkuvTextTable *t = CkuvTextCursor(&d.doc).insertTable(1, 2, tf);
            CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("a"));
            CkuvTextCursor(t->cellAt(0, 1).firstCursorPosition()).insertText(S("one\xe2\x80\xa8two\xe2\x80\xa8three"));
            return t;
        };
        auto setAlignment = [](CkuvTextTable *t, int a) {
            CkuvTextTableCell cell = t->cellAt(0, 0);
            CkuvTextCharFormat f = cell.format();
            f.setVerticalAlignment(a);
            cell.setFormat(f);
        };
        auto cellY = [](Doc &d, CkuvTextTable *t, int column) {
            return d.layout()->blockBoundingRect(d.doc.findBlock(t->cellAt(0, column).firstPosition())).y();
        };
        Doc laidOut, fresh;
        CkuvTextTable *t = build(laidOut);
        const double top = cellY(laidOut, t, 1);
        ASSERT_EQ(cellY(laidOut, t, 0), top);
        setAlignment(t, align);
        CkuvTextTable *ft = build(fresh);
        setAlignment(ft, align);
        const double freshOffset = cellY(fresh, ft, 0) - cellY(fresh, ft, 1);
        EXPECT_GT(freshOffset, 0);
        EXPECT_EQ(cellY(laidOut, t, 0) - top, freshOffset);
    }
}

// A block after a table that starts with a line separator puts the line the
// separator ends beside the table's bottom-right corner; its text follows
// right below the table.
TEST(DocumentLayout, LineSeparatorAfterATableGoesBesideIt)
{
    Doc d(400);
    CkuvTextCursor c(&d.doc);
    CkuvTextTableFormat tf;
    tf.setWidth(CkuvTextLength(CkuvTextLength::FixedLength, 200));
    CkuvTextTable *t = c.insertTable(1, 1, tf);
    CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S("cell"));
    c.movePosition(CkuvTextCursor::DocumentEnd);
    c.insertText(CkuvString(CkuvChar(0x2028)) + S("after"));
    (void)d.layout()->documentSize();
    const CkuvRectF tr = d.layout()->frameBoundingRect(t);
    const CkuvTextLayout *l = d.doc.lastBlock().layout();
    ASSERT_EQ(l->lineCount(), 2);
    const CkuvTextLine sep = l->lineAt(0), text = l->lineAt(1);
    EXPECT_EQ(l->position().x() + sep.x(), tr.x() + tr.width());
    EXPECT_EQ(l->position().y() + sep.y() + int(sep.height()), tr.y() + tr.height());
    EXPECT_EQ(l->position().y() + text.y(), tr.y() + tr.height());
    EXPECT_EQ(l->position().x() + text.x(), 0);
    EXPECT_EQ(d.layout()->documentSize().height(), tr.y() + tr.height() + int(text.height()));
}

// A word wider than the room breaks anywhere when the document wraps at
// words or anywhere (and the lines after it at words again); with plain
// word wrap it overhangs. Tables too wide for their words lay their cells out
// again breaking anywhere.
TEST(DocumentLayout, OverWideWordsBreakAnywhereInWrapMode4)
{
    const std::string word(30, 'M');
    // A width at which the word's first line overhangs with word wrap (the
    // line breaks 7 pixels early, so a character of 8 or more may stick out).
    int width = 100;
    for (; width < 140; ++width) {
        Doc d(width);
        CkuvTextOption o = d.doc.defaultTextOption();
        o.setWrapMode(CkuvTextOption::WordWrap);
        d.doc.setDefaultTextOption(o);
        CkuvTextCursor(&d.doc).insertText(S(word.c_str()));
        (void)d.layout()->documentSize();
        if (d.doc.firstBlock().layout()->lineAt(0).naturalTextWidth() > width)
            break;
    }
    ASSERT_LT(width, 140);
    for (const int wrap : {CkuvTextOption::WrapAtWordBoundaryOrAnywhere, CkuvTextOption::WordWrap}) {
        Doc d(width);
        CkuvTextOption o = d.doc.defaultTextOption();
        o.setWrapMode(wrap);
        d.doc.setDefaultTextOption(o);
        CkuvTextCursor c(&d.doc);
        c.insertText(S((word + " alpha beta gamma delta").c_str()));
        (void)d.layout()->documentSize();
        const CkuvTextLayout *l = d.doc.firstBlock().layout();
        const CkuvString text = d.doc.firstBlock().text();
        double widest = 0;
        for (int i = 0; i < l->lineCount(); ++i) {
            const CkuvTextLine line = l->lineAt(i);
            widest = std::max(widest, line.naturalTextWidth());
            if (line.textStart() > int(word.size())) {
                EXPECT_EQ(text.at(line.textStart() - 1).unicode(), ' ') << wrap << " line " << i;
            }
        }
        if (wrap == CkuvTextOption::WordWrap)
            EXPECT_GT(widest, width);
        else
            EXPECT_LE(widest, width);

        Doc td(width);
        td.doc.setDefaultTextOption(o);
        CkuvTextCursor tc(&td.doc);
        CkuvTextTable *t = tc.insertTable(1, 2);
        CkuvTextCursor(t->cellAt(0, 0).firstCursorPosition()).insertText(S(word.c_str()));
        CkuvTextCursor(t->cellAt(0, 1).firstCursorPosition()).insertText(S(word.c_str()));
        const CkuvRectF tr = td.layout()->frameBoundingRect(t);
        if (wrap == CkuvTextOption::WordWrap)
            EXPECT_GT(tr.width(), width);
        else
            EXPECT_LE(tr.width(), width);
        EXPECT_EQ(td.doc.defaultTextOption().wrapMode(), wrap);
    }
}

// A layout that resumes from a check point, its start included, at the empty
// block before a table (which shares its position with the table's start
// marker) lays that block out again and puts the table at its top, as a layout
// that had seen nothing before does; one that resumes at the table does not
// lay the block out twice. The tables go in after 0 to 200 lines, so that
// check points fall on both.
TEST(DocumentLayout, ResumingAtTheEmptyBlockBeforeATable)
{
    for (int lines = 0; lines <= 200; lines += lines < 120 ? 120 : 1) {
        SCOPED_TRACE(lines);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "l\n";
        auto tableAtTheEnd = [](Doc &d) {
            CkuvTextCursor c(&d.doc);
            c.movePosition(CkuvTextCursor::DocumentEnd);
            CkuvTextTable *t = c.insertTable(1, 2);
            c.movePosition(CkuvTextCursor::DocumentEnd);
            c.insertText(S("after"));
            return t;
        };
        Doc laidOut(300), fresh(300);
        laidOut.doc.setPlainText(S(text.c_str()));
        (void)laidOut.layout()->documentSize();
        CkuvTextTable *t = tableAtTheEnd(laidOut);
        fresh.doc.setPlainText(S(text.c_str()));
        CkuvTextTable *ft = tableAtTheEnd(fresh);

        const CkuvRectF before = laidOut.rect(lines);
        ASSERT_GT(before.height(), 0);
        if (lines > 0) {
            const CkuvRectF above = laidOut.rect(lines - 1);
            ASSERT_EQ(before.y(), above.y() + above.height());
        }
        // The empty block takes no height: the table starts where it does.
        ASSERT_EQ(laidOut.layout()->frameBoundingRect(t).y(), before.y());
        ASSERT_EQ(laidOut.layout()->frameBoundingRect(t), fresh.layout()->frameBoundingRect(ft));
        ASSERT_EQ(laidOut.layout()->documentSize(), fresh.layout()->documentSize());
    }
}

