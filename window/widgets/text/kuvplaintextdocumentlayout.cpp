// Plain-text layout: one column, blocks laid out lazily when asked for their
// rectangle. GUI thread only.

#include "window/widgets/text/kuvplaintextdocumentlayout.h"

#include "kernel/kuvintproperty_p.h"
#include "window/text/kuvfontmetrics.h"
#include "window/text/kuvtextdocument.h"
#include "window/text/kuvtextlayout.h"

#include <algorithm>

namespace Zarvik {

namespace {
// Left and right margin of the text column.
const double Margin = 8;
}

CkuvPlainTextDocumentLayout::CkuvPlainTextDocumentLayout(CkuvTextDocument *document)
    : CkuvAbstractTextDocumentLayout(document)
{
    m_className = "CkuvPlainTextDocumentLayout";
    storeherits("CkuvPlainTextDocumentLayout");
}

CkuvPlainTextDocumentLayout::~CkuvPlainTextDocumentLayout() = default;

CkuvSizeF CkuvPlainTextDocumentLayout::documentSize() const
{
    return CkuvSizeF(m_widestWidth, double(m_knownBlockCount));
}

void CkuvPlainTextDocumentLayout::emitSize() const
{
    if (!suppressSizeSignal)
        const_cast<CkuvPlainTextDocumentLayout *>(this)->transmit<void, const CkuvSizeF &>(
            documentSize(), "documentSizeChanged(const CkuvSizeF&)");
}

double CkuvPlainTextDocumentLayout::blockWidth(const CkuvTextBlock &block) const
{
    const CkuvTextLayout *l = block.layout();
    if (!l || !l->lineCount())
        return 0;
    double w = 0;
    for (int i = 0; i < l->lineCount(); ++i)
        w = std::max(w, l->lineAt(i).naturalTextWidth());
    // The same width the layout of the block records: both margins.
    return w + 2 * Margin;
}

void CkuvPlainTextDocumentLayout::layoutBlock(const CkuvTextBlock &block) const
{
    CkuvTextDocument *doc = document();
    const CkuvFontMetrics fm(doc->defaultFont());
    const double leading = std::max(0.0, double(fm.leading()));
    CkuvTextLayout *tl = block.layout();
    tl->setTextOption(doc->defaultTextOption());
    tl->beginLayout();
    double height = 0, width = 0;
    for (CkuvTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        line.setLineWidth(m_textWidth - 2 * Margin);
        height += leading;
        line.setPosition(CkuvPointF(Margin, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth() + 2 * Margin);
    }
    tl->endLayout();
    m_laidOut[block.fragmentIndex()] = {tl->lineCount(), height};
    if (width > m_widestWidth) {
        m_widestWidth = width;
        m_widestBlockNumber = block.blockNumber();
        emitSize();
    } else if (block.blockNumber() == m_widestBlockNumber && width < m_widestWidth) {
        m_widestWidth = 0;
        bool found = false;
        for (CkuvTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            const double w = blockWidth(b);
            if (w > m_widestWidth) {
                m_widestWidth = w;
                m_widestBlockNumber = b.blockNumber();
                found = true;
            }
        }
        if (found)
            emitSize();
    }
}

void CkuvPlainTextDocumentLayout::ensureBlockLayout(const CkuvTextBlock &block) const
{
    if (block.isValid() && block.layout()->lineCount() == 0)
        layoutBlock(block);
}

CkuvRectF CkuvPlainTextDocumentLayout::blockBoundingRect(const CkuvTextBlock &block) const
{
    if (!block.isValid())
        return CkuvRectF(0, 0, 0, 0);
    ensureBlockLayout(block);
    if (!block.isVisible())
        return CkuvRectF(0, 0, 0, 0);
    const CkuvTextLayout *tl = block.layout();
    const CkuvRectF br = tl->boundingRect();
    double width = br.x() + br.width(), height = br.y() + br.height();
    if (tl->lineCount() == 1)
        width = std::max(width, tl->lineAt(0).naturalTextWidth());
    width += Margin;
    if (block == document()->lastBlock())
        height += Margin;
    return CkuvRectF(0, 0, width, height);
}

void CkuvPlainTextDocumentLayout::setTextWidth(double width)
{
    for (CkuvTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
        b.clearLayout();
    m_laidOut.clear();
    m_textWidth = width;
    m_widestWidth = width;
    transmit<void, const CkuvRectF &>(CkuvRectF(0, 0, 1e9, 1e9), "update(const CkuvRectF&)");
}

void CkuvPlainTextDocumentLayout::requestUpdate()
{
    transmit<void, const CkuvRectF &>(CkuvRectF(0, -4, 1e9, 1e9), "update(const CkuvRectF&)");
}

void CkuvPlainTextDocumentLayout::documentChanged(int from, int, int charsAdded)
{
    CkuvTextDocument *doc = document();
    const int newCount = doc->blockCount(), oldCount = m_knownBlockCount;
    const CkuvTextBlock startBlock = doc->findBlock(from);
    const CkuvTextBlock endBlock = doc->findBlock(std::max(0, from + charsAdded - 1));
    if (startBlock == endBlock && newCount == oldCount) {
        auto known = startBlock.isValid() ? m_laidOut.find(startBlock.fragmentIndex()) : m_laidOut.end();
        if (known != m_laidOut.end()) {
            const double oldWidest = m_widestWidth;
            const int oldLines = known->second.first;
            const double oldHeight = known->second.second;
            layoutBlock(startBlock);
            if ((newCount <= 41 && startBlock.layout()->lineCount() != oldLines) || m_widestWidth != oldWidest)
                emitSize();
            if (m_laidOut[startBlock.fragmentIndex()].second == oldHeight) {
                if (!suppressBlockUpdates)
                    transmit<void, const CkuvTextBlock &>(startBlock, "updateBlock(const CkuvTextBlock&)");
                return;
            }
        }
    } else {
        for (CkuvTextBlock b = startBlock; b.isValid(); b = b.next()) {
            b.clearLayout();
            if (b == endBlock)
                break;
        }
    }
    if (newCount != oldCount) {
        const int changeEnd = endBlock.blockNumber();
        const int diff = newCount - oldCount;
        if (changeEnd - diff < m_widestBlockNumber)
            m_widestBlockNumber += diff;
        m_knownBlockCount = newCount;
        if (newCount == 1)
            m_widestWidth = blockWidth(doc->firstBlock());
        emitSize();
        if (diff == 1 && changeEnd == newCount - 1) {
            if (!suppressBlockUpdates)
                for (CkuvTextBlock b = startBlock; b.isValid(); b = b.next()) {
                    transmit<void, const CkuvTextBlock &>(b, "updateBlock(const CkuvTextBlock&)");
                    if (b == endBlock)
                        break;
                }
            return;
        }
    }
    if (!suppressBlockUpdates)
        transmit<void, const CkuvRectF &>(CkuvRectF(0, 0, 1e9, 1e9), "update(const CkuvRectF&)");
}

bool CkuvPlainTextDocumentLayout::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!name || !argv)
        return false;
    const std::string n = name;
    if (n == "cursorWidth")
        return kuvIntProperty(call, argv, m_cursorWidth, [this](int v) { m_cursorWidth = v; });
    if (n == "reregisterTimers")
        return CkuvObject::kuv_metacall(call, name, argv);
    return false;
}

} // namespace Zarvik
