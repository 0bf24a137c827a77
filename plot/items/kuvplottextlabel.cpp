/*
 * Shows one plot text inside a frame and tells layouts how much room it needs. The setters store
 * their value in PrivateData and then go through textChanged, which requests both a repaint and a
 * new layout. For painting, paintEvent draws the frame and calls drawContents, which takes its
 * rectangle from textRect and passes it to drawText; the last two drawing steps are virtual, so a
 * subclass can replace either. kuv_metacall exposes the same getters and setters by property name.
 */
#include "plot/items/kuvplottextlabel.h"
#include "kernel/kuvintproperty_p.h"

#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotpainter.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvpalette.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace Zarvik {

// Owned by the label: created in init, which both constructors call, and freed in the destructor.
struct CkuvPlotTextLabel::PrivateData {
    // A new label has an explicit indent of 4, so defaultIndent comes into play only after
    // setIndent is given 0 or less.
    int indent = 4;
    int margin = 0;
    CkuvPlotText text;
};

namespace {

// Bits looked for in the text's renderFlags. A text with none of them set gets no indent in
// textRect or minimumSizeHint.
const int AlignLeft = 0x1, AlignRight = 0x2, AlignTop = 0x20, AlignBottom = 0x40;

// The frame properties a label answers through the frame; frameWidth is read only.
const char *const frameProperties[] = {"frameShape", "frameShadow", "lineWidth", "midLineWidth", "frameWidth"};

} // namespace

CkuvPlotTextLabel::CkuvPlotTextLabel(CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    init(CkuvPlotText(CkuvString(), CkuvPlotText::AutoText));
}

CkuvPlotTextLabel::CkuvPlotTextLabel(const CkuvPlotText &text, CkuvWidget *parent) : CkuvFrame(parent, 0)
{
    init(text);
}

void CkuvPlotTextLabel::init(const CkuvPlotText &text)
{
    m_className = "CkuvPlotTextLabel";
    storeherits("CkuvPlotTextLabel");
    d_data = new PrivateData;
    d_data->text = text;
    setSizePolicy(CkuvSizePolicy(CkuvSizePolicy::Preferred, CkuvSizePolicy::Preferred));
}

CkuvPlotTextLabel::~CkuvPlotTextLabel()
{
    delete d_data;
}

void CkuvPlotTextLabel::textChanged()
{
    update();
    // Text, indent and margin all feed minimumSizeHint, so a repaint alone would leave the layout
    // working with the old size.
    updateGeometry();
}

void CkuvPlotTextLabel::setText(const CkuvPlotText &text)
{
    d_data->text = text;
    textChanged();
}

void CkuvPlotTextLabel::setText(const std::string &text, CkuvPlotText::TextFormat format)
{
    // Changes the string and format inside the existing text object, whereas the overload taking a
    // CkuvPlotText replaces the whole object, including its font and render flags.
    d_data->text.setText(CkuvString::fromAscii(text.data(), int(text.size())), format);
    textChanged();
}

void CkuvPlotTextLabel::setPlainText(const std::string &text)
{
    // The format is AutoText, not PlainText, in spite of the method's name. The call goes through
    // the virtual setText, so a subclass overriding that one sees this change too.
    setText(CkuvPlotText(CkuvString::fromAscii(text.data(), int(text.size())), CkuvPlotText::AutoText));
}

std::string CkuvPlotTextLabel::plainText() const
{
    const CkuvByteArray bytes = d_data->text.text().toAscii();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

const CkuvPlotText &CkuvPlotTextLabel::text() const
{
    return d_data->text;
}

void CkuvPlotTextLabel::clear()
{
    d_data->text = CkuvPlotText();
    textChanged();
}

void CkuvPlotTextLabel::setIndent(int indent)
{
    // Negative values are stored as 0, the value that selects the default: setIndent(-3) makes
    // indent() return 0 while effectiveIndent returns defaultIndent().
    d_data->indent = indent < 0 ? 0 : indent;
    textChanged();
}

int CkuvPlotTextLabel::indent() const
{
    return d_data->indent;
}

void CkuvPlotTextLabel::setMargin(int margin)
{
    d_data->margin = margin;
    textChanged();
}

int CkuvPlotTextLabel::margin() const
{
    return d_data->margin;
}

int CkuvPlotTextLabel::defaultIndent() const
{
    // Without a frame there is no line to keep away from, so the text may start at the edge.
    if (frameWidth() <= 0)
        return 0;
    // Measure with the text's own font if it asks for that, otherwise with the widget's, so the
    // indent grows with the letters shown.
    const CkuvFont f = d_data->text.testPaintAttribute(CkuvPlotText::PaintUsingTextFont) ? d_data->text.font() : font();
    // Half the width of an x, truncated twice: a width of 9.6 becomes 9 and then 4.
    return int(CkuvPlotText(CkuvString::fromAscii("x"), CkuvPlotText::PlainText).textSize(f).width()) / 2;
}

int CkuvPlotTextLabel::effectiveIndent() const
{
    return d_data->indent > 0 ? d_data->indent : defaultIndent();
}

CkuvSize CkuvPlotTextLabel::sizeHint() const
{
    return minimumSizeHint();
}

// Adds frame and margin on both sides but the indent once, on the aligned side, with horizontal
// alignment taking precedence. A left-aligned text of 40 by 12.3 with frame width 1, margin 2 and
// indent 4 gives mw 10 and mh 6, hence 50 by 19 after rounding up.
CkuvSize CkuvPlotTextLabel::minimumSizeHint() const
{
    const CkuvSizeF sz = d_data->text.textSize(font());
    int mw = 2 * (frameWidth() + d_data->margin);
    int mh = mw;
    const int indent = effectiveIndent();
    const int flags = d_data->text.renderFlags();
    if (indent > 0) {
        if (flags & (AlignLeft | AlignRight))
            mw += indent;
        else if (flags & (AlignTop | AlignBottom))
            mh += indent;
    }
    return CkuvSize(int(std::ceil(sz.width() + mw)), int(std::ceil(sz.height() + mh)));
}

int CkuvPlotTextLabel::heightForWidth(int width) const
{
    const int flags = d_data->text.renderFlags();
    const int indent = effectiveIndent();
    width -= 2 * frameWidth();
    if (flags & (AlignLeft | AlignRight))
        width -= indent;
    int h = int(std::ceil(d_data->text.heightForWidth(width, font())));
    if (flags & (AlignTop | AlignBottom))
        h += indent;
    return h + 2 * frameWidth();
}

// Shrinks the contents rectangle by the margin on all sides, then by the indent on one side.
// Contents of 100 by 20 at (0, 0) with margin 2, indent 4 and left alignment give (6, 2) and 92 by
// 16. A text aligned both left and top is indented from the left only.
CkuvRect CkuvPlotTextLabel::textRect() const
{
    CkuvRect r = contentsRect();
    const int m = d_data->margin;
    if (!r.isEmpty() && m > 0)
        r = CkuvRect(r.x() + m, r.y() + m, r.width() - 2 * m, r.height() - 2 * m);
    // Tested again because the margin may have used up the whole rectangle.
    if (!r.isEmpty()) {
        const int indent = effectiveIndent();
        if (indent > 0) {
            const int flags = d_data->text.renderFlags();
            if (flags & AlignLeft)
                r = CkuvRect(r.x() + indent, r.y(), r.width() - indent, r.height());
            else if (flags & AlignRight)
                r = CkuvRect(r.x(), r.y(), r.width() - indent, r.height());
            else if (flags & AlignTop)
                r = CkuvRect(r.x(), r.y() + indent, r.width(), r.height() - indent);
            else if (flags & AlignBottom)
                r = CkuvRect(r.x(), r.y(), r.width(), r.height() - indent);
        }
    }
    return r;
}

void CkuvPlotTextLabel::paintEvent(CkuvPaintEvent *event)
{
    CkuvPainter painter(this);
    // The frame is drawn only when the damaged area reaches beyond the contents, so a change
    // inside the text area does not redraw it.
    if (!contentsRect().contains(event->rect())) {
        painter.save();
        painter.setClipRegion(event->region().intersected(frameRect()));
        drawFrame(&painter);
        painter.restore();
    }
    // Clipping to the contents keeps a text larger than the label from painting over the frame.
    painter.setClipRegion(event->region().intersected(contentsRect()));
    drawContents(&painter);
}

void CkuvPlotTextLabel::drawContents(CkuvPainter *painter)
{
    const CkuvRect r = textRect();
    // With no room for text the focus rectangle is left out as well.
    if (r.isEmpty())
        return;
    painter->setFont(font());
    // The colour comes from the Active group whatever state the widget is in.
    painter->setPen(CkuvPen(palette().brush(CkuvPalette::Active, CkuvPalette::Text).color()));
    drawText(painter, CkuvRectF(r));
    if (hasFocus()) {
        const CkuvRect c = contentsRect();
        CkuvPlotPainter::drawFocusRect(painter, this,
                                       CkuvRect(CkuvPoint(c.left() + 2, c.top() + 2), CkuvPoint(c.right() - 1, c.bottom() - 1)));
    }
}

void CkuvPlotTextLabel::drawText(CkuvPainter *painter, const CkuvRectF &rect)
{
    d_data->text.draw(painter, rect);
}

bool CkuvPlotTextLabel::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        typedef std::function<int()> Get;
        typedef std::function<void(const int &)> Set;
        if (kuv_strcmp(name, "indent"))
            return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return indent(); }),
                                          Set([this](int v) { setIndent(v); }));
        if (kuv_strcmp(name, "margin"))
            return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return margin(); }),
                                          Set([this](int v) { setMargin(v); }));
        if (kuv_strcmp(name, "plainText"))
            return kuvAnswerProperty<std::string>(call, argv, "std::string", [this] { return plainText(); },
                                                  [this](const std::string &t) { setPlainText(t); });
        // Frame properties are handed on to CkuvFrame under their own names. A write to frameWidth
        // is excluded and falls through to the base call below, like a name not known here.
        for (const char *p : frameProperties)
            if (std::strcmp(p, name) == 0 &&
                !(call == CkuvMetaProperty::WriteProperty && std::strcmp(p, "frameWidth") == 0))
                return CkuvFrame::kuv_static_metacall(this, call, name, argv);
    }
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
